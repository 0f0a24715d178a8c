#include "pf_app.h"

#include "pf_alert.h"

#include "pf_ui_fixture.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

class PF_AppStrings : public PF_UiFolderTest {
protected:
    void WriteTable(const char* code, const std::string& text, const char* folder = "resources")
    {
        std::filesystem::create_directories(At(folder) + "/Strings");
        WriteFile(std::string(folder) + "/Strings/Strings." + code + ".txt", text);
    }
};

// Answers with a custom content folder, as the application class does.
class CustomApp : public PF_App {
public:
    explicit CustomApp(std::string folder) : PF_App("Zavo", nullptr, false), fFolder(std::move(folder)) {}
    PF_Path UserSupportFilesFolder(const char* name) override
    {
        PF_Path path(fFolder.c_str());
        return path.Append(name);
    }
    std::string fFolder;
};

TEST_F(PF_AppStrings, WithoutATableEveryRequestGetsItsDefault)
{
    PF_App app("Zavo", nullptr, false);
    EXPECT_STREQ(app.AppString("/Strings/OK=OK"), "OK");
    EXPECT_STREQ(app.AppString("/Strings/OK"), "");
    EXPECT_STREQ(app.AppString("/A/B=x=y"), "x=y");
    const char* key = "/Strings/OK";
    EXPECT_EQ(app.AppStringFromKey(key), key);
    EXPECT_STREQ(app.Locale(), "EN");
    EXPECT_STREQ(app.LocaleEnglishName(), "English");
}

TEST_F(PF_AppStrings, ATableOverridesLineByLineAndMissingKeysFallBack)
{
    WriteTable("FR", "/Strings/Locale=FR\n/Strings/OK=Bien\r\n/Application/kbstring=Ko\n");
    PF_App app("Zavo", nullptr, false);
    app.fPrefs.Set("Locale", "FR");
    app.LoadAppStrings();
    EXPECT_STREQ(app.AppString("/Strings/OK=OK"), "Bien");
    EXPECT_STREQ(app.AppString("/Strings/Cancel=Cancel"), "Cancel");
    EXPECT_STREQ(app.AppStringFromKey("/Strings/OK"), "Bien");
    EXPECT_STREQ(app.Locale(), "FR");
    EXPECT_STREQ(app.LocaleEnglishName(), "French");
    EXPECT_STREQ(PF_App::fKBString, "Ko");
    EXPECT_STREQ(PF_App::fBytesString, "%zu bytes");
    // A key path of one component looks straight into the table.
    EXPECT_STREQ(app.AppString("/Strings=none"), "msg");
}

TEST_F(PF_AppStrings, LineForms)
{
    WriteTable("EN",
               "/A/B=x=y\n"
               "/A/C=\n"
               "comment line without equals\n"
               "/A/D = spaced\n"
               "/P=1\n/P/Q=2\n"
               "/R/S=2\n/R=1\n"
               "/Last=no line end");
    PF_App app("Zavo", nullptr, false);
    app.LoadAppStrings();
    struct Case {
        const char* request;
        const char* expected;
    } cases[] = {
        {"/A/B=default", "x=y"},
        {"/A/C=default", "default"},
        {"/A/D =default", " spaced"},
        {"/A/D=default", "default"},
        {"/P=default", "msg"},
        {"/P/Q=default", "2"},
        {"/R=default", "1"},
        {"/R/S=default", "2"},
        {"/Last=default", "no line end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_STREQ(app.AppString(c.request), c.expected);
    }
}

// Texts are handed to printf as formats, so a strings file may reword them but
// never make printf read other arguments than the English text does.
TEST_F(PF_AppStrings, ATranslationThatWouldReadOtherArgumentsIsNotTaken)
{
    struct Case {
        const char* english;
        const char* translation;
        bool taken;
    } cases[] = {
        {"%d frames", "%d Bilder", true},
        {"%zu bytes", "%zu octets", true},
        {"%5.2f%% done", "%.1f %% fertig", true},
        {"%-*d rows", "%*d Zeilen", true},
        {"%1$s of %2$d", "%2$d de %1$s", false},
        {"%1$s of %2$d", "%1$s von %2$d", true},
        {"%d frames", "%s Bilder", false},
        {"%d frames", "%d %s %n", false},
        {"%ld frames", "%d Bilder", false},
        {"%*d rows", "%d Zeilen", false},
        {"Save", "Sichern %s", false},
        {"Save", "100%% sicher", true},
        {"%s", "%", false},
    };
    std::string table;
    for (size_t i = 0; i < std::size(cases); ++i)
        table += "/T/" + std::to_string(i) + "=" + cases[i].translation + "\n";
    WriteTable("EN", table);
    PF_App app("Zavo", nullptr, false);
    app.LoadAppStrings();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].translation);
        const std::string request = "/T/" + std::to_string(i) + "=" + cases[i].english;
        EXPECT_STREQ(app.AppString(request.c_str()), cases[i].taken ? cases[i].translation : cases[i].english);
    }
}

TEST_F(PF_AppStrings, ATooLongLineEndsTheReading)
{
    WriteTable("EN", "/A=kept\n/B=" + std::string(5000, 'b') + "\n/C=lost\n");
    PF_App app("Zavo", nullptr, false);
    app.LoadAppStrings();
    EXPECT_STREQ(app.AppString("/A=d"), "kept");
    EXPECT_STREQ(app.AppString("/B=d"), "d");
    EXPECT_STREQ(app.AppString("/C=d"), "d");
}

TEST_F(PF_AppStrings, TheCustomFolderWinsAndAMissingLanguageKeepsEnglish)
{
    WriteTable("DE", "/Strings/OK=Gut\n");
    WriteTable("DE", "/Strings/OK=Eigenes\n", "custom/Custom App Resources");
    CustomApp app(At("custom"));
    app.fPrefs.Set("Locale", "DE");
    app.LoadAppStrings();
    EXPECT_STREQ(app.AppString("/Strings/OK=OK"), "Eigenes");

    app.fPrefs.Set("Locale", "RU");
    app.LoadAppStrings();
    EXPECT_STREQ(app.AppString("/Strings/OK=OK"), "OK");
    EXPECT_STREQ(app.Locale(), "EN");
}

// A FIFO or a folder in the custom table's place is passed over for the
// shipped table: the FIFO held the start for ever, the folder read as empty.
TEST_F(PF_AppStrings, ACustomTableThatIsNoFileLeavesTheShippedOne)
{
    WriteTable("DE", "/Strings/OK=Gut\n");
    const std::string custom = At("custom/Custom App Resources/Strings");
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } kCases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directories(path); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(custom);
        std::filesystem::create_directories(custom);
        c.make(custom + "/Strings.DE.txt");
        CustomApp app(At("custom"));
        app.fPrefs.Set("Locale", "DE");
        app.LoadAppStrings();
        EXPECT_STREQ(app.AppString("/Strings/OK=OK"), "Gut");
    }
}

TEST_F(PF_AppStrings, TheRingKeepsAResultThrough127FurtherCalls)
{
    PF_App app("Zavo", nullptr, false);
    const char* first = app.AppString("/X=first");
    for (int i = 2; i <= 128; ++i)
        app.AppString("/X=other");
    EXPECT_STREQ(first, "first");
    const char* reused = app.AppString("/X=129th");
    EXPECT_EQ(reused, first);
}

TEST_F(PF_AppStrings, AKeysTextOutlivesTheTableItCameFrom)
{
    PF_App app("Zavo", nullptr, false);
    app.DefineAppString("/Tools/Group/Mine", "MyTools");
    const char* text = app.AppStringFromKey("/Tools/Group/Mine");
    app.DefineAppString("/Tools/Group/Mine", "Others");
    app.LoadAppStrings();
    EXPECT_STREQ(text, "MyTools");
}

TEST_F(PF_AppStrings, WorkerThreadsGetTheirOwnTexts)
{
    WriteTable("EN", "/T/0=zero\n/T/1=one\n/T/2=two\n/T/3=three\n");
    PF_App app("Zavo", nullptr, false);
    app.LoadAppStrings();
    const char* expected[] = {"zero", "one", "two", "three"};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            const std::string request = "/T/" + std::to_string(t) + "=default";
            for (int i = 0; i < 20000; ++i) {
                if (std::string(app.AppString(request.c_str())) != expected[t])
                    ++wrong;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(PF_AppStrings, TheFrameworksAlertsSpeakTheApplicationsLanguage)
{
    WriteTable("FR", "/Strings/OK=D'accord\n");
    {
        PF_App app("Zavo", nullptr, false);
        app.fPrefs.Set("Locale", "FR");
        app.LoadAppStrings();
        EXPECT_STREQ(PF_AlertString("/Strings/OK=OK"), "D'accord");
        EXPECT_STREQ(PF_AlertString("/Strings/Cancel=Cancel"), "Cancel");
    }
    EXPECT_STREQ(PF_AlertString("/Strings/OK=OK"), "OK");
}

}  // namespace
