// The update feed: which addresses are fetched, how a feed reads, which update
// is offered, a fetch that fails offline offers nothing, and a check the user
// asks for answers in every case.
#include "autoupdater.h"

#include "pf_alert.h"
#include "pf_message.h"
#include "zavo.h"
#include "zavoapptest.h"
#include "zavobuild.h"
#include "zavocommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

namespace {

UpdateConfig Version(int major, int minor, int patch, int build)
{
    UpdateConfig config;
    config.fMajor = major;
    config.fMinor = minor;
    config.fPatch = patch;
    config.fBuild = build;
    return config;
}

std::string Feed(std::initializer_list<std::pair<const char*, bool>> items)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                      "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>\n";
    for (const auto& [version, paid] : items) {
        xml += std::string("<item><title>Zavo ") + version + "</title>";
        xml += std::string("<enclosure url=\"https://example.invalid/z.tgz\" sparkle:version=\"") + version + "\"/>";
        if (paid)
            xml += "<sparkle:paidUpdate/>";
        xml += "</item>\n";
    }
    return xml + "</channel></rss>\n";
}

std::vector<UpdateItem> Items(const std::string& xml)
{
    return AutoUpdater::ParseFeed(xml.data(), xml.size());
}

}  // namespace

TEST(AutoUpdaterAddresses, OnlyHttpsAndLocalFilesAreFetched)
{
    const struct {
        const char* address;
        bool allowed;
    } kCases[] = {
        {"https://updates.example.org/appcasts/a.xml", true}, {"file:///tmp/feed.xml", true},
        {"http://updates.example.org/a.xml", false},           {"https://", false},
        {"https:///path", false},                              {"ftp://example.org/a.xml", false},
        {"file://host/feed.xml", false},                       {"", false},
        {nullptr, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(AutoUpdater::IsAllowedAddress(c.address), c.allowed) << (c.address ? c.address : "null");
    EXPECT_STREQ(AutoUpdater::VersionCheckAddress("https://h.example", false).Buffer(),
                 "https://h.example/cgi-bin/cscgi.pl?f=vchk");
    // The private check goes over HTTPS too.
    EXPECT_STREQ(AutoUpdater::VersionCheckAddress("https://h.example", true).Buffer(),
                 "https://h.example/cgi-bin/appcast.cgi.pl?f=vchk");
    EXPECT_STREQ(AutoUpdater::VersionCheckAddress("http://h.example", true).Buffer(), "");
    EXPECT_STREQ(AutoUpdater::VersionCheckAddress("", false).Buffer(), "");
    EXPECT_STREQ(AutoUpdater::FeedAddress("https://h.example", "0").Buffer(),
                 "https://h.example/appcasts/zavocast_0_mac.xml");
    EXPECT_STREQ(AutoUpdater::FeedAddress("", "0").Buffer(), "");
}

TEST(AutoUpdaterFeed, ItemsReadTheirVersionTitleAndPaidMark)
{
    const std::vector<UpdateItem> items = Items(Feed({{"1.2.3.20260101", false}, {"2.0", true}}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].fVersion.Buffer(), "1.2.3.20260101");
    EXPECT_STREQ(items[0].fTitle.Buffer(), "Zavo 1.2.3.20260101");
    EXPECT_FALSE(items[0].fPaid);
    EXPECT_STREQ(items[1].fVersion.Buffer(), "2.0");
    EXPECT_TRUE(items[1].fPaid);
    for (const char* bad : {"", "<rss><channel><item>", "not xml at all", "<rss><item><title>x</item></rss>"})
        EXPECT_TRUE(Items(bad).empty()) << bad;
}

TEST(AutoUpdaterFeed, NewerComparesMajorMinorPatchThenBuild)
{
    PF_Message prefs;
    AutoUpdater updater(Version(1, 2, 3, 20250101), prefs);
    const struct {
        const char* version;
        bool newer;
    } kCases[] = {
        {"1.2.3.20250101", false}, {"1.2.2.20990101", false}, {"1.2.3.20250102", true}, {"1.2.4", true},
        {"1.3", true},             {"2", true},               {"1", false},            {"1.x.9", false},
        {"", false},               {"0.9.9.99999999", false}, {"1.4294967296", true}, {"1.2.3.99999999999999999999", true},
        {"1.-4294967296", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(updater.IsNewer(c.version), c.newer) << c.version;
}

class AutoUpdaterChoice : public ZavoAppTest {};

TEST_F(AutoUpdaterChoice, TheFirstNewerFreeItemIsOfferedAfterAskingAboutPaidOnes)
{
    PF_Message prefs;
    AutoUpdater updater(Version(1, 2, 3, 20250101), prefs);
    UpdateFeedDelegate& delegate = *updater.fDelegate;
    int pagesShown = 0;
    delegate.fShowUpdatesPage = [&] { ++pagesShown; };

    EXPECT_EQ(delegate.bestValidUpdate(Items(Feed({{"1.2.3.20250101", false}, {"1.2.2", false}}))), nullptr);
    const std::vector<UpdateItem> mixed = Items(Feed({{"1.3.0", true}, {"1.2.4", false}}));

    Answer(PF_ModalAnswer::Button("alert", 1));  // Remind Me Later
    const UpdateItem* offered = delegate.bestValidUpdate(mixed);
    ASSERT_NE(offered, nullptr);
    EXPECT_STREQ(offered->fVersion.Buffer(), "1.2.4");

    Answer(PF_ModalAnswer::Button("alert", 0));  // Learn More: nothing offered
    EXPECT_EQ(delegate.bestValidUpdate(mixed), nullptr);
    EXPECT_EQ(pagesShown, 1);

    Answer(PF_ModalAnswer::Button("alert", 2));  // Skip Version
    EXPECT_STREQ(delegate.bestValidUpdate(mixed)->fVersion.Buffer(), "1.2.4");
    EXPECT_STREQ(prefs.GetString("SkipPaidUpgradeVersion").Buffer(), "1.3.0");
    EXPECT_STREQ(delegate.bestValidUpdate(mixed)->fVersion.Buffer(), "1.2.4");  // no question now
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

TEST_F(AutoUpdaterChoice, ALocalFeedIsReadAndAFetchThatFailsOfflineOffersNothing)
{
    Write(At("feed.xml"), Feed({{"1.2.4", false}}));
    PF_Message prefs;
    AutoUpdater updater(Version(1, 2, 3, 0), prefs);
    std::vector<std::string> announced;
    auto announce = [&](const UpdateItem& item) { announced.emplace_back(item.fVersion.Buffer()); };
    ASSERT_TRUE(updater.CheckForUpdates(("file://" + At("feed.xml")).c_str(), announce));
    const auto wait = [&](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (announced.empty() && std::chrono::steady_clock::now() < end) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    wait(10);
    EXPECT_EQ(announced, std::vector<std::string>({"1.2.4"}));

    announced.clear();
    EXPECT_FALSE(updater.CheckForUpdates("http://127.0.0.1:9/feed.xml", announce));
    ASSERT_TRUE(updater.CheckForUpdates("https://127.0.0.1:9/feed.xml", announce));  // nothing listens there
    wait(2);
    EXPECT_TRUE(announced.empty());
}

// "Automatically check for updates" in Preferences (stored under this key)
// decides whether a start checks the feed; turned off, a start fetches nothing.
TEST_F(AutoUpdaterChoice, AStartChecksTheFeedOnlyWhileAutomaticChecksAreOn)
{
    const std::string server = "file://" + At("server");
    const struct {
        const char* stored;  // null: never set
        bool checks;
    } kCases[] = {{nullptr, true}, {"true", true}, {"false", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "unset");
        fWindows.Reset();
        Zavo& app = MakeApp();
        app.fPrefs.Set("ZavoVersion", "20200101");  // settings of an earlier run, kept
        app.fPrefs.Set("UpdateServer", server.c_str());
        if (c.stored)
            app.fPrefs.Set("AutomaticallyCheckForUpdates", std::string(c.stored) == "true");
        ZavoGlobals::AskToCopyAppFiles = false;
        ZavoGlobals::WelcomeScreen = false;
        ZavoGlobals::StartupFile = "NoDocument";
        app.ReadyToRun(nullptr);
        ASSERT_NE(app.fAutoUpdater, nullptr);
        EXPECT_EQ(!app.fAutoUpdater->fFeedAddress.IsEmpty(), c.checks) << app.fAutoUpdater->fFeedAddress.Buffer();
        fApp.reset();
    }
}

// A feed read while a start-up question is up would announce over it and hold
// it on screen: the start's check begins once the questions are answered.
TEST_F(AutoUpdaterChoice, TheStartChecksTheFeedOnceItsQuestionsAreAnswered)
{
    Zavo& app = MakeApp();
    app.fPrefs.Set("ZavoVersion", "20200101");
    app.fPrefs.Set("UpdateServer", ("file://" + At("server")).c_str());
    ZavoGlobals::AskToCopyAppFiles = true;  // no content folder: the start asks where to make one
    ZavoGlobals::WelcomeScreen = false;
    ZavoGlobals::StartupFile = "NoDocument";
    static Zavo* asking;
    static std::vector<std::string> checkedWhileAsked;
    asking = &app;
    checkedWhileAsked.clear();
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo&) {
        checkedWhileAsked.emplace_back(asking->fAutoUpdater ? asking->fAutoUpdater->fFeedAddress.Buffer() : "");
        return 1;  // Not Now
    });
    app.ReadyToRun(nullptr);
    PF_SetAlertHook(previous);
    EXPECT_EQ(checkedWhileAsked, std::vector<std::string>({""}));
    ASSERT_NE(app.fAutoUpdater, nullptr);
    EXPECT_FALSE(app.fAutoUpdater->fFeedAddress.IsEmpty());
}

// Help > Check For Updates always tells how the check ended: the newer
// version, none newer, a feed that cannot be read, or no server to ask.
TEST_F(AutoUpdaterChoice, CheckingNowTellsTheUserHowTheCheckEnded)
{
    Zavo& app = MakeApp();
    static std::vector<std::string> told;
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        told.emplace_back(info.fMessage.Buffer());
        return 0;
    });
    const std::string server = "file://" + At("server");
    const std::string feed = At("server/appcasts/zavocast_") + ZavoBuild::MajorVersionText().Buffer() + "_mac.xml";
    const struct {
        std::string server;
        std::string feed;  // none written when empty
        const char* told;
    } kCases[] = {
        {"", "", "Updates cannot be checked: no update server is set up."},
        {"http://updates.example.org", "", "Updates cannot be checked: no update server is set up."},
        {server, Feed({{"9999.0", false}}), "Version 9999.0 of this application is available."},
        {server, Feed({{"0.0.1", false}}), "This is the latest version of this application."},
        {server, "not a feed", "The list of updates could not be read."},
        {"file://" + At("nowhere"), "", "The list of updates could not be read."},
        {"file://" + At("piped"), "", "The list of updates could not be read."},
        {"file://" + At("folder"), "", "The list of updates could not be read."},
    };
    // Where the feed should be, a FIFO that nobody writes and a folder.
    const std::string feedName =
        std::string("/appcasts/zavocast_") + ZavoBuild::MajorVersionText().Buffer() + "_mac.xml";
    std::filesystem::create_directories(At("piped/appcasts"));
    ASSERT_EQ(mkfifo((At("piped") + feedName).c_str(), 0600), 0);
    std::filesystem::create_directories(At("folder") + feedName);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.server + " " + c.feed);
        told.clear();
        app.fPrefs.Set("UpdateServer", c.server.c_str());
        if (!c.feed.empty())
            Write(feed, c.feed);
        PF_Message check(MainCommand::kHelpCheckForUpdates);
        app.HandleMessage(&check);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (told.empty() && std::chrono::steady_clock::now() < end) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(told, std::vector<std::string>({c.told}));
    }
    PF_SetAlertHook(previous);
}

// A user asked about a paid upgrade knows of a newer version: whatever the
// answer, the check they asked for does not tell them after it that theirs is
// the latest.
TEST_F(AutoUpdaterChoice, CheckingNowAfterAPaidUpgradeQuestionClaimsNoLatestVersion)
{
    Zavo& app = MakeApp();
    setenv("ZAVO_DESKTOP_LOG", At("desktop.log").c_str(), 1);  // Learn More opens no browser
    static std::vector<std::string> told;
    static int answer;
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        told.emplace_back(info.fMessage.Buffer());
        return answer;
    });
    app.fPrefs.Set("UpdateServer", ("file://" + At("server")).c_str());
    Write(At("server/appcasts/zavocast_") + ZavoBuild::MajorVersionText().Buffer() + "_mac.xml",
          Feed({{"9999.0", true}}));
    for (const int button : {0, 1, 2}) {  // Learn More, Remind Me Later, Skip Version
        SCOPED_TRACE(button);
        told.clear();
        answer = button;
        PF_Message check(MainCommand::kHelpCheckForUpdates);
        app.HandleMessage(&check);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (told.empty() && std::chrono::steady_clock::now() < end) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(told, std::vector<std::string>({"There is a new paid upgrade available for this application."}));
    }
    PF_SetAlertHook(previous);
    unsetenv("ZAVO_DESKTOP_LOG");
}

// A check asked for while another is under way (the start's, or one asked for
// just before) answers for both: the newer version is announced once.
TEST_F(AutoUpdaterChoice, ASecondCheckWhileOneIsUnderWayAnnouncesOnce)
{
    Zavo& app = MakeApp();
    static std::vector<std::string> told;
    told.clear();
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        told.emplace_back(info.fMessage.Buffer());
        return 0;
    });
    app.fPrefs.Set("UpdateServer", ("file://" + At("server")).c_str());
    const std::string feed = At("server/appcasts/zavocast_") + ZavoBuild::MajorVersionText().Buffer() + "_mac.xml";
    const auto check = [&](size_t answers) {
        PF_Message message(MainCommand::kHelpCheckForUpdates);
        app.HandleMessage(&message);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (told.size() < answers && std::chrono::steady_clock::now() < end) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    Write(feed, Feed({{"9999.0", false}}));
    check(0);
    check(1);
    // Local feeds answer in the order asked: once this one has, so had those.
    Write(feed, Feed({{"0.0.1", false}}));
    check(2);
    PF_SetAlertHook(previous);
    EXPECT_EQ(told, std::vector<std::string>({"Version 9999.0 of this application is available.",
                                              "This is the latest version of this application."}));
}

// Learn More on a paid upgrade opens the maker's "updates" page through the
// product's web links, as every other link to the maker's site does.
TEST_F(AutoUpdaterChoice, LearnMoreOpensTheMakersUpdatesPage)
{
    Zavo& app = MakeApp();
    const std::string log = At("desktop.log");
    setenv("ZAVO_DESKTOP_LOG", log.c_str(), 1);
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo&) { return 0; });
    PF_Message check(MainCommand::kHelpCheckForUpdates);
    app.HandleMessage(&check);
    ASSERT_NE(app.fAutoUpdater, nullptr);
    app.fAutoUpdater->fDelegate->fShowUpdatesPage();
    PF_SetAlertHook(previous);
    unsetenv("ZAVO_DESKTOP_LOG");
    const std::string opened = Read(log);
    EXPECT_EQ(opened.rfind("url ", 0), 0u) << opened;
    EXPECT_NE(opened.find("&redirect=updates"), std::string::npos) << opened;
}
