// Questions the window asks while or after a document opens: a file the
// loader misses is asked for on the main thread while the load waits, and
// nothing re-enters the open or quits meanwhile; scripts that came with a
// document or a handed-over file run with every library only once trusted, and
// an opened script file runs on the document made for it.
#include "zavowndlifecycletest.h"

#include "../../../Shared/LibZavo/lib_zavo/channels/channeltestsupport.h"

#include "grouplayer.h"
#include "imagelayer.h"
#include "pf_messageids.h"
#include "scriptmanager.h"
#include "scriptwatch.h"
#include "pf_mainthreadhandoff_qt.h"
#include "zavocommands.h"

#include <filesystem>
#include <functional>

#include <sys/stat.h>

// The program's hand-off of a worker's question to the main thread, for as
// long as it lives.
class HandOff {
public:
    HandOff() { PF_MainThreadHandoff::Install(&fHandOff); }
    ~HandOff() { PF_MainThreadHandoff::Install(nullptr); }
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;

private:
    PFi_QtMainThreadHandoff fHandOff;
};

class ZavoWndQuestionTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        Open();
        fScripts.SetUserPrefs(&PF_App::gApp->fPrefs);
        ZavoScriptHost::Install(&fScripts);
    }
    void TearDown() override
    {
        ZavoWndLifeTest::TearDown();
        ZavoScriptHost::Install(nullptr);
    }
    // A saved document whose one layer uses `script`; its path.
    std::string DocumentWithScript(const std::string& name, const std::string& script)
    {
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->Layer(0)->SetLayerScript(script.c_str());
        const std::string path = At(name);
        EXPECT_TRUE(SaveCurrentDocument(path));
        Send(MainCommand::kFileCloseAll);
        return path;
    }
    ScriptManager fScripts;
};

TEST_F(ZavoWndQuestionTest, AFileTheLoaderMissesIsAskedForWhileTheOpenWaits)
{
    if (system(("convert -size 4x4 xc:red '" + At("walk.png") + "'").c_str()) != 0)
        GTEST_SKIP() << "needs ImageMagick";
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = new ImageLayer();
    layer->SetDoc(doc);
    doc->Root()->AddLayer(layer, true);
    layer->SetSourceImage(At("walk.png").c_str());
    const std::string walk = At("walk.zavo");
    ASSERT_TRUE(SaveCurrentDocument(walk));
    const std::string other = SavedDocument("other.zavo");
    Send(MainCommand::kFileCloseAll);
    std::filesystem::remove(At("walk.png"));
    const HandOff handOff;

    bool quitRefused = false;
    gWhileAlertShows = [&] {
        // A file handed over meanwhile waits for the open; quitting is refused.
        SendWithPath(PF_MessageId::kFileOpen, other);
        quitRefused = !Window()->CloseOK();
        EXPECT_EQ(Window()->DocumentCount(), 0);
    };
    AnswerAlert(1);  // No
    Window()->OnFileOpen(walk.c_str(), false);
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts[0].fMessage, "There is a file missing. Would you like to locate it manually?");
    EXPECT_EQ(gAlerts[0].fDetail, "walk.png");
    EXPECT_TRUE(quitRefused);
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk.zavo", "other.zavo"}));
    EXPECT_EQ(CurrentName(), "other.zavo");
}

TEST_F(ZavoWndQuestionTest, ADocumentsScriptsAreAskedForOnceAndRunRestrictedUntilTrusted)
{
    const std::string script = At("layer.lua");
    Write(script, "function LayerScript(si) end\n");
    const std::string doc = DocumentWithScript("scripted.zavo", script);
    const std::string plain = SavedDocument("plain.zavo");
    Send(MainCommand::kFileCloseAll);
    const struct {
        std::string path;
        int answer;  // 0 Trust, 1 Don't Trust; -1 no question
        bool trusted;
    } kOpens[] = {
        {plain, -1, false},
        {doc, 1, false},   // not trusted
        {doc, -1, false},  // asked once in a run
    };
    for (const auto& entry : kOpens) {
        SCOPED_TRACE(entry.path);
        gAlerts.clear();
        if (entry.answer >= 0)
            AnswerAlert(entry.answer);
        Window()->OnFileOpen(entry.path.c_str(), false);
        EXPECT_EQ(gAlerts.size(), entry.answer >= 0 ? 1u : 0u) << Messages();
        EXPECT_EQ(fScripts.IsTrusted(script.c_str()), entry.trusted);
        Send(MainCommand::kFileCloseAll);
    }
    // Another document with the same script: trusted now, by path and digest.
    const std::string second = DocumentWithScript("second.zavo", script);
    gAlerts.clear();
    AnswerAlert(0);
    Window()->OnFileOpen(second.c_str(), false);
    EXPECT_EQ(Messages(), "Do you trust the scripts of 'second.zavo'?");
    EXPECT_TRUE(fScripts.IsTrusted(script.c_str()));
    EXPECT_NE(std::string(PF_App::gApp->fPrefs.GetString(("TrustedScript:" + script).c_str()).Buffer()), "");
    // A changed file is no longer trusted.
    Write(script, "function LayerScript(si) print(1) end\n");
    EXPECT_FALSE(fScripts.IsTrusted(script.c_str()));
}

TEST_F(ZavoWndQuestionTest, ADocumentClosedWhileItsFoundFilesAreReportedIsNotAskedAboutAnyMore)
{
    if (system(("mkdir -p '" + At("away") + "' && convert -size 4x4 xc:red '" + At("away/walk.png") + "'").c_str()) != 0)
        GTEST_SKIP() << "needs ImageMagick";
    const std::string script = At("layer.lua");
    Write(script, "function LayerScript(si) end\n");
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = new ImageLayer();
    layer->SetDoc(doc);
    doc->Root()->AddLayer(layer, true);
    layer->SetSourceImage(At("away/walk.png").c_str());
    layer->SetLayerScript(script.c_str());
    const std::string walk = At("walk.zavo");
    ASSERT_TRUE(SaveCurrentDocument(walk));
    Send(MainCommand::kFileCloseAll);
    // The image now stands beside the document, where the loader finds it.
    std::filesystem::rename(At("away/walk.png"), At("walk.png"));
    gAlerts.clear();
    gWhileAlertShows = [this] {
        Window()->CurrentDocument()->fDirty = false;  // closed without a question
        (void)Window()->OnFileClose();
    };
    AnswerAlert(0);
    AnswerAlert(0);  // would trust the scripts of the closed document
    Window()->OnFileOpen(walk.c_str(), false);
    EXPECT_EQ(Window()->DocumentCount(), 0);
    ASSERT_EQ(gAlerts.size(), 1u) << Messages();
    EXPECT_EQ(gAlerts[0].fMessage, "File paths used in this project were updated because the referenced items were "
                                   "not found in the original location.");
    EXPECT_FALSE(fScripts.IsTrusted(script.c_str()));
}

TEST_F(ZavoWndQuestionTest, AHandedOverScriptFileIsAskedForBeforeItRuns)
{
    const std::string script = At("run.lua");
    Write(script, "function ZavoScript(si) end\n");
    AnswerAlert(0);
    const std::string data = std::string(ZavoWnd::kOpenFilesMarker) + "\t" + script;
    Window()->OnCopyData(data.c_str(), static_cast<int>(data.size()));
    EXPECT_EQ(Messages(), "Do you trust the scripts of 'run.lua'?");
    EXPECT_TRUE(fScripts.IsTrusted(script.c_str()));
    EXPECT_EQ(Window()->DocumentCount(), 1);
    // Trusted files run without a question.
    gAlerts.clear();
    Window()->OnCopyData(data.c_str(), static_cast<int>(data.size()));
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

TEST_F(ZavoWndQuestionTest, AnOpenedScriptFileWorksOnTheCurrentViewport)
{
    const std::string script = At("fit.lua");
    Write(script, "function ZavoScript(si) si.view:ResetView(2) si.layer:SetName('fitted') end\n");
    AnswerAlert(0);
    Window()->OnFileOpen(script.c_str(), false);
    ASSERT_EQ(Window()->DocumentCount(), 1);
    Advance(2.1);
    EXPECT_EQ(Window()->fLuaScriptTimer, 0u);
    EXPECT_STREQ(Window()->CurrentDocument()->Layer(0)->Name(), "fitted");
}

// A script file gone, or a pipe in its place, by the time it would run is said
// in the console, and the file is forgotten.
TEST_F(ZavoWndQuestionTest, AnOpenedScriptFileGoneBeforeItRunsIsReported)
{
    const std::string script = At("gone.lua");
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe in its place" : "removed");
        Write(script, "function ZavoScript(si) si.layer:SetName('ran') end\n");
        AnswerAlert(0);
        Window()->OnFileOpen(script.c_str(), false);
        std::filesystem::remove(script);
        if (pipe) {
            ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
        }
        const ChannelConsoleCapture errors;
        Advance(2.1);
        EXPECT_EQ(Window()->fLuaScriptTimer, 0u);
        ASSERT_EQ(ChannelConsoleCapture::Lines().size(), 1u);
        EXPECT_NE(ChannelConsoleCapture::Lines()[0].find("cannot open " + script), std::string::npos);
        EXPECT_STRNE(Window()->CurrentDocument()->Layer(0)->Name(), "ran");
        std::filesystem::remove(script);
    }
}

// An opened script file is for the document made for it: it waits while
// another one is in front, and goes unrun with that document.
TEST_F(ZavoWndQuestionTest, AnOpenedScriptFileRunsOnlyOnTheDocumentMadeForIt)
{
    const std::string script = At("fit.lua");
    Write(script, "function ZavoScript(si) si.layer:SetName('fitted') end\n");
    AnswerAlert(0);
    ZavoWnd& window = *Window();
    const auto fitted = [&window] {
        int count = 0;
        for (int i = 0; i < window.DocumentCount(); ++i)
            count += std::string(window.DocumentAt(i)->Layer(0)->Name()) == "fitted";
        return count;
    };
    struct Case {
        const char* what;
        std::function<void()> meanwhile;  // within its two seconds
        bool waits;                       // it runs once its document is in front again
    };
    const Case cases[] = {
        {"another document comes to the front",
         [&window] { window.OnFileActivate(window.DocumentCount() - 2, false); }, true},
        {"its document is closed", [&window] { (void)window.OnFileClose(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(MainCommand::kFileNew);
        const int fittedBefore = fitted();
        window.OnFileOpen(script.c_str(), false);
        ZavoDoc* made = window.CurrentDocument();
        c.meanwhile();
        Advance(2.1);
        EXPECT_EQ(fitted(), fittedBefore);
        if (c.waits) {
            EXPECT_NE(window.fLuaScriptTimer, 0u);
            for (int i = 0; i < window.DocumentCount(); ++i)
                if (window.DocumentAt(i) == made)
                    window.OnFileActivate(i, false);
            Advance(2.1);
            EXPECT_STREQ(made->Layer(0)->Name(), "fitted");
            EXPECT_EQ(fitted(), fittedBefore + 1);
        }
        EXPECT_EQ(window.fLuaScriptTimer, 0u);
        Send(MainCommand::kFileNew);
        Advance(2.1);
        EXPECT_EQ(fitted(), fittedBefore + (c.waits ? 1 : 0));
    }
}

// A script file without "ZavoScript" of its own calls nothing, even after an
// earlier opened file defined one: that earlier function, perhaps a restricted
// one, does not run again, let alone with every library.
TEST_F(ZavoWndQuestionTest, AnOpenedScriptFileWithoutItsFunctionCallsNoneLeftByAnother)
{
    const struct {
        const char* what;
        int firstAnswer;  // 0 Trust, 1 Don't Trust
    } kCases[] = {{"after a trusted file", 0}, {"after a restricted file", 1}};
    int run = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string first = At("first" + std::to_string(++run) + ".lua");
        const std::string second = At("second" + std::to_string(run) + ".lua");
        Write(first, "function ZavoScript(si) si.layer:SetName('first') end\n");
        Write(second, "marker = 1\n");
        AnswerAlert(c.firstAnswer);
        Window()->OnFileOpen(first.c_str(), false);
        Advance(2.1);
        ASSERT_STREQ(Window()->CurrentDocument()->Layer(0)->Name(), "first");
        AnswerAlert(0);
        Window()->OnFileOpen(second.c_str(), false);
        Advance(2.1);
        EXPECT_EQ(Window()->fLuaScriptTimer, 0u);
        EXPECT_STRNE(Window()->CurrentDocument()->Layer(0)->Name(), "first");
    }
}

// Script files opened together each run once on the document made for it, as
// that document comes to the front; a later one does not cancel an earlier.
TEST_F(ZavoWndQuestionTest, ScriptFilesOpenedTogetherEachRunOnTheirOwnDocument)
{
    const std::string first = At("a.lua"), second = At("b.lua");
    Write(first, "function ZavoScript(si) si.layer:SetName('a') end\n");
    Write(second, "function ZavoScript(si) si.layer:SetName('b') end\n");
    AnswerAlert(0);
    AnswerAlert(0);
    Window()->OnFileOpen(first.c_str(), false);
    ZavoDoc* madeFirst = Window()->CurrentDocument();
    Window()->OnFileOpen(second.c_str(), false);
    ZavoDoc* madeSecond = Window()->CurrentDocument();
    ASSERT_EQ(Window()->DocumentCount(), 2);
    Advance(2.1);
    EXPECT_STREQ(madeSecond->Layer(0)->Name(), "b");
    EXPECT_NE(Window()->fLuaScriptTimer, 0u);
    Window()->OnFileActivate(0, false);
    ASSERT_EQ(Window()->CurrentDocument(), madeFirst);
    Advance(2.1);
    EXPECT_STREQ(madeFirst->Layer(0)->Name(), "a");
    EXPECT_STREQ(madeSecond->Layer(0)->Name(), "b");
    EXPECT_EQ(Window()->fLuaScriptTimer, 0u);
}

// Another script's call that lets the window's loop run (its dialog, its
// progress window) is not interrupted by an opened script file: the file
// waits for the call to end and then runs, rather than being dropped unrun.
TEST_F(ZavoWndQuestionTest, AnOpenedScriptFileWaitsForAnotherScriptsCallToEnd)
{
    const std::string script = At("fit.lua");
    Write(script, "function ZavoScript(si) si.layer:SetName('fitted') end\n");
    AnswerAlert(0);
    Window()->OnFileOpen(script.c_str(), false);
    ZavoDoc* made = Window()->CurrentDocument();
    {
        // The call runs on past its moment: its progress window turns the loop.
        const ScriptWatch running(fScripts.State());
        for (int step = 0; step < 30; ++step) {
            fClock.Advance(0.1);
            (void)ScriptWatch::ServeWhileWaiting();
        }
        EXPECT_STRNE(made->Layer(0)->Name(), "fitted");
        EXPECT_NE(Window()->fLuaScriptTimer, 0u);
    }
    Advance(2.1);
    EXPECT_STREQ(made->Layer(0)->Name(), "fitted");
    EXPECT_EQ(Window()->fLuaScriptTimer, 0u);
}
