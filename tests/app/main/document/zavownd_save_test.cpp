// Saving and closing documents and the File commands around them: the save
// question, Save As with its panel and in-use check, the hand-over after a
// close, numbered autosave files, Close All, Save All and Revert; a save that
// fails on a full disk keeps the previous file and says so.
#include "deepfolders.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "pf_jsonreader.h"
#include "pf_mainthreadqueue.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_progresswnd.h"
#include "scriptinterface.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavowndlifecycletest.h"

#include <QFileDialog>
#include <QImage>
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

namespace {

constexpr const char* kFailedSave = "The document wasn't saved properly.";

// A window that tells when it is gone: closing one may delete it at once.
class WatchedWnd : public PF_Wnd {
public:
    explicit WatchedWnd(bool* gone, unsigned int kind = 0)
        : PF_Wnd("Floating", PF_Rect(0, 0, 199, 99), true, kind, nullptr), fGone(gone)
    {
    }
    ~WatchedWnd() override { *fGone = true; }

private:
    bool* fGone;
};

// The longer side of the preview a saved container holds, 0 when it holds none.
int PreviewSide(const std::string& archive, const std::string& extracted)
{
    setenv("ZAVO_SCRIPT",
           "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
           "if 'preview.jpg' in z.namelist(): open(sys.argv[2], 'wb').write(z.read('preview.jpg'))\n",
           1);
    std::filesystem::remove(extracted);
    if (std::system(("python3 -c \"$ZAVO_SCRIPT\" '" + archive + "' '" + extracted + "'").c_str()) != 0)
        return -1;
    const QImage preview(QString::fromStdString(extracted));
    return preview.isNull() ? 0 : std::max(preview.width(), preview.height());
}

// Lowers the longest JSON text the program accepts, so a small document counts as too large.
class JSONTextLimit {
public:
    explicit JSONTextLimit(size_t bytes) : fPrevious(PF_JSONReader::MaximumTextSize())
    {
        PF_JSONReader::SetMaximumTextSize(bytes);
    }
    ~JSONTextLimit() { PF_JSONReader::SetMaximumTextSize(fPrevious); }
    JSONTextLimit(const JSONTextLimit&) = delete;
    JSONTextLimit& operator=(const JSONTextLimit&) = delete;

private:
    size_t fPrevious;
};

}  // namespace

// A document whose project text the program could not open again is not
// saved, by Save or through the Save As panel: the alert says it is too
// large, the document stays changed and unrenamed, and the file saved before
// is untouched.
TEST_F(ZavoWndLifeTest, ADocumentTooLargeToSaveIsRefusedWithItsReasonAndStaysChanged)
{
    Open();
    Send(MainCommand::kFileNew);
    const std::string path = At("walk.zavo");
    Answer(PF_ModalAnswer::Path("save", path.c_str()));
    Send(MainCommand::kFileSave);
    ASSERT_STREQ(Window()->CurrentDocument()->Path().Buffer(), path.c_str());
    const std::string saved = Read(path);
    ASSERT_FALSE(saved.empty());
    const struct {
        const char* name;
        bool untitled;  // a new document, whose Save opens the panel
        std::string expectedPath;
    } cases[] = {
        {"Save", false, path},
        {"Save As", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gAlerts.clear();
        if (c.untitled) {
            Send(MainCommand::kFileNew);
            Answer(PF_ModalAnswer::Path("save", At("run.zavo").c_str()));
        }
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->SetDirty();
        {
            const JSONTextLimit limit(64);
            Send(MainCommand::kFileSave);
        }
        ASSERT_EQ(gAlerts.size(), 1u) << Messages();
        EXPECT_EQ(gAlerts[0].fMessage, kFailedSave);
        EXPECT_NE(gAlerts[0].fExplanation.find("too large to save"), std::string::npos) << gAlerts[0].fExplanation;
        EXPECT_TRUE(doc->fDirty);
        EXPECT_EQ(doc->Path().Buffer(), c.expectedPath);
        EXPECT_EQ(Read(path), saved);
        EXPECT_FALSE(std::filesystem::exists(At("run.zavo")));
    }
}

// A document its readers would refuse is not saved: the alert gives the
// document's reason, and the file saved before stays.
TEST_F(ZavoWndLifeTest, ADocumentThatWouldNotReopenIsRefusedWithItsReason)
{
    Open();
    Send(MainCommand::kFileNew);
    const std::string path = At("walk.zavo");
    Answer(PF_ModalAnswer::Path("save", path.c_str()));
    Send(MainCommand::kFileSave);
    const std::string saved = Read(path);
    ASSERT_FALSE(saved.empty());
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->fFps = 2.0e6f;
    doc->SetDirty();
    gAlerts.clear();
    Send(MainCommand::kFileSave);
    ASSERT_EQ(gAlerts.size(), 1u) << Messages();
    EXPECT_EQ(gAlerts[0].fMessage, kFailedSave);
    EXPECT_NE(gAlerts[0].fExplanation.find("rates above 0 up to 1000000 frames per second. The file saved before is "
                                           "kept."),
              std::string::npos)
        << gAlerts[0].fExplanation;
    EXPECT_TRUE(doc->fDirty);
    EXPECT_EQ(Read(path), saved);
}

TEST_F(ZavoWndLifeTest, SaveAsNamesTheDocumentAfterItsFileAndAFullDiskKeepsThePreviousFile)
{
    Open();
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetDirty();
    const std::string path = At("walk.zavo");
    Answer(PF_ModalAnswer::Path("save", path.c_str()));
    Send(MainCommand::kFileSave);
    ZavoDoc* doc = Window()->CurrentDocument();
    EXPECT_STREQ(doc->Path().Buffer(), path.c_str());
    EXPECT_EQ(CurrentName(), "walk.zavo");
    EXPECT_FALSE(doc->fDirty);
    EXPECT_EQ(Title(), "walk.zavo - Zavo");
    EXPECT_STREQ(Window()->fRecentFiles[0], path.c_str());
    EXPECT_STREQ(ZavoGlobals::LastSavedDocument.Buffer(), path.c_str());
    const std::string saved = Read(path);
    ASSERT_FALSE(saved.empty());

    // The full disk: the save fails, is reported, and the file stays whole.
    doc->SetDirty();
    {
        const FileSizeLimit limit(64);
        Send(MainCommand::kFileSave);
    }
    EXPECT_EQ(Messages(), kFailedSave);
    EXPECT_TRUE(doc->fDirty);
    EXPECT_EQ(Read(path), saved);
    for (const auto& entry : std::filesystem::directory_iterator(At("")))
        EXPECT_EQ(entry.path().filename().string().find(".temp"), std::string::npos) << entry.path();
}

// A Save As given up on a document that has a file is no failure: nothing is
// shown, the document keeps its file and title, and the file comes back to
// the top of the recent files.
TEST_F(ZavoWndLifeTest, ACancelledSaveAsPutsTheDocumentsFileAtTheTopOfTheRecentFiles)
{
    Open();
    const std::string walk = At("walk.zavo"), run = At("run.zavo");
    for (const std::string& path : {walk, run}) {
        Send(MainCommand::kFileNew);
        Answer(PF_ModalAnswer::Path("save", path.c_str()));
        Send(MainCommand::kFileSave);
    }
    ASSERT_STREQ(Window()->fRecentFiles[0], run.c_str());
    Window()->OnFileActivate(0, false);
    Answer(PF_ModalAnswer::Cancel("save"));
    Send(MainCommand::kFileSaveAs);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Messages(), "");
    EXPECT_STREQ(Window()->CurrentDocument()->Path().Buffer(), walk.c_str());
    EXPECT_EQ(Title(), "walk.zavo - Zavo");
    EXPECT_STREQ(Window()->fRecentFiles[0], walk.c_str());
    EXPECT_STREQ(Window()->fRecentFiles[1], run.c_str());
}

// Every save and earlier-version export that fails on a full disk names the
// file and the system's reason in its alert, in the words of the running locale.
TEST_F(ZavoWndLifeTest, AFailedSaveNamesTheFileAndTheSystemsReason)
{
    Open();
    const std::string reason = std::strerror(EFBIG);
    const struct {
        const char* name;
        const char* saved;  // the document's own file, saved before the disk fills
        std::function<void()> command;
        const char* written;
    } kCases[] = {
        {"Save compressed", "walk.zavo", [&] { Send(MainCommand::kFileSave); }, "walk.zavo"},
        {"Save project", "run.zavoproj", [&] { Send(MainCommand::kFileSave); }, "run.zavoproj"},
        {"Version 10", "hop.zavo", [&] { SendWithPath(MainCommand::kFileExportAsVersion10File, At("ten")); },
         "ten.orva"},
        {"Version 11", "skip.zavo",
         [&] {
             Answer(PF_ModalAnswer::Path("save", At("eleven.orvia").c_str()));
             Send(MainCommand::kFileExportAsVersion11File);
         },
         "eleven.orvia"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SavedDocument(c.saved);
        Window()->CurrentDocument()->SetDirty();
        gAlerts.clear();
        {
            const FileSizeLimit limit(64);
            c.command();
        }
        // A legacy text file's stream gives its own short-write alert first.
        ASSERT_FALSE(gAlerts.empty());
        EXPECT_EQ(gAlerts.back().fMessage, kFailedSave) << Messages();
        const std::string& detail = gAlerts.back().fDetail;
        EXPECT_NE(detail.find(std::string("\"") + c.written + "\""), std::string::npos) << detail;
        EXPECT_NE(detail.find(reason), std::string::npos) << detail;
    }
}

// A document handed over while a failed save is reported opens once the
// alert is gone.
TEST_F(ZavoWndLifeTest, ADocumentHandedOverWhileAFailedSaveIsReportedOpensAfterIt)
{
    Open();
    const std::string other = SavedDocument("other.zavo");
    Window()->OnFileClose();
    SavedDocument("walk.zavo");
    Window()->CurrentDocument()->SetDirty();
    int openWhileShown = -1;
    gWhileAlertShows = [&] {
        Window()->OnFileOpen(other.c_str(), false);
        openWhileShown = Window()->DocumentCount();
    };
    AnswerAlert(0);  // OK
    {
        const FileSizeLimit limit(64);
        Send(MainCommand::kFileSave);
    }
    EXPECT_EQ(Messages(), kFailedSave);
    EXPECT_EQ(openWhileShown, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk.zavo", "other.zavo"}));
}

// A copy in another format written by a Save As message holds a file handed
// over meanwhile as the save of the document's own file does.
TEST_F(ZavoWndLifeTest, ADocumentHandedOverWhileACopyFailsToSaveOpensAfterIt)
{
    Open();
    const std::string other = SavedDocument("other.zavo");
    Window()->OnFileClose();
    SavedDocument("walk.zavo");
    int openWhileShown = -1;
    gWhileAlertShows = [&] {
        Window()->OnFileOpen(other.c_str(), false);
        openWhileShown = Window()->DocumentCount();
    };
    AnswerAlert(0);  // OK
    PF_Message message(MainCommand::kFileSaveAs);
    message.Set("path", At("copy.orva").c_str());
    message.Set("documentformat", 2);
    {
        const FileSizeLimit limit(64);
        Window()->HandleMessage(&message);
    }
    EXPECT_EQ(gAlerts.size(), 1u) << Messages();
    EXPECT_EQ(openWhileShown, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk.zavo", "other.zavo"}));
}

// A Save As by message in the document's own format that fails on a full
// disk leaves the document naming the file it had, which stays whole, with
// its title and its changes.
// The progress window of a write from the document names the file written.
TEST_F(ZavoWndLifeTest, TheProgressOfAnExportNamesItsFile)
{
    Open();
    Send(MainCommand::kFileNew);
    static std::string shown;
    const PF_ProgressWnd::PlatformMaker previous =
        PF_ProgressWnd::SetPlatformMaker([](PF_ProgressWnd& window) -> PFi_ProgressWindow* {
            shown = window.fText.Buffer();
            return nullptr;
        });
    SendWithPath(MainCommand::kFileExportPOV, At("scene.pov"));
    PF_ProgressWnd::SetPlatformMaker(previous);
    EXPECT_EQ(shown, "Writing: scene.pov");
    EXPECT_TRUE(std::filesystem::exists(At("scene.pov")));
}

TEST_F(ZavoWndLifeTest, AFailedSaveAsByMessageKeepsThePreviousFileAndName)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    const std::string saved = Read(walk);
    ZavoDoc* doc = Window()->CurrentDocument();
    const struct {
        const char* name;
        bool changed;
    } kCases[] = {{"changed", true}, {"unchanged", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        gAlerts.clear();
        doc->fDirty = c.changed;
        const std::string title = Title();
        {
            const FileSizeLimit limit(64);
            SendWithPath(MainCommand::kFileSaveAs, At("run.zavo"));
        }
        EXPECT_EQ(Messages(), kFailedSave);
        EXPECT_STREQ(doc->Path().Buffer(), walk.c_str());
        EXPECT_EQ(CurrentName(), "walk.zavo");
        EXPECT_EQ(Title(), title);
        EXPECT_EQ(doc->fDirty, c.changed);
        EXPECT_EQ(Read(walk), saved);
        EXPECT_FALSE(std::filesystem::exists(At("run.zavo")));
    }
}

// A script's Save As without a path asks for one, as the menu's does: the
// window used to be handed an empty path, and the document's title and the
// recent files took the emptiness on while the panel was up.
TEST_F(ZavoWndLifeTest, AScriptsSaveAsWithoutAPathAsksAndKeepsTheDocumentsFile)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    ZavoDoc* doc = Window()->CurrentDocument();
    Answer(PF_ModalAnswer::Cancel("save"));
    ScriptInterface::FileSaveAs(nullptr);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(doc->Path().Buffer(), walk.c_str());
    EXPECT_EQ(CurrentName(), "walk.zavo");
    EXPECT_EQ(Title(), "walk.zavo - Zavo");
    EXPECT_STRNE(ZavoGlobals::LastSavedDocument.Buffer(), "");
    for (int i = 0; i < Window()->fRecentFiles.Count(); ++i)
        EXPECT_STRNE(Window()->fRecentFiles[i], "") << i;
}

// A script's Save As to a name relative to the folder the program runs in
// writes the file there, and the document, the last saved document that the
// next start may open and the recent files name it whole: a relative name
// would stand for another file in the next start's folder.
TEST_F(ZavoWndLifeTest, AScriptsSaveAsToARelativeNameKeepsTheWholeName)
{
    Open();
    std::filesystem::create_directories(At("scripts"));
    const std::string whole = At("scripts/rel.zavo");
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(At("scripts"));
    ScriptInterface::FileSaveAs("rel.zavo");
    std::filesystem::current_path(started);
    ASSERT_TRUE(std::filesystem::exists(whole)) << Messages();
    EXPECT_STREQ(doc->Path().Buffer(), whole.c_str());
    EXPECT_EQ(CurrentName(), "rel.zavo");
    EXPECT_STREQ(ZavoGlobals::LastSavedDocument.Buffer(), whole.c_str());
    ASSERT_GT(Window()->fRecentFiles.Count(), 0);
    EXPECT_STREQ(Window()->fRecentFiles[0], whole.c_str());
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// A thumbnail size written by hand into the preferences beyond what the
// Preferences dialog offers makes previews of the factory size, not pictures
// of any size a save would have to allocate.
TEST_F(ZavoWndLifeTest, AStoredThumbnailSizeBeyondTheMenuGivesTheFactorySize)
{
    const struct {
        const char* stored;
        int side;
    } kCases[] = {{"4096", 512}, {"-128", 512}, {"2147483647", 512}, {"1024", 1024}, {"128", 128}, {"0", 0}};
    Open();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.stored);
        std::ofstream(At("user.settings"), std::ios::binary)
            << "\"DocumentThumbnailSize\"\t\"" << entry.stored << "\"\n\"PF_Message_end\"\t\"TRUE\"\n";
        PF_Message prefs;
        ASSERT_TRUE(prefs.Load(At("user.settings").c_str()));
        ZavoGlobals::LoadGlobals(&prefs);
        ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
        Send(MainCommand::kFileNew);
        const std::string path = At(std::string("thumb") + entry.stored + ".zavo");
        SendWithPath(MainCommand::kFileSaveAs, path);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(PreviewSide(path, At("preview.jpg")), entry.side);
    }
}

// After Save As the autosave copy carries the document's new name, and the
// copy under the old name is gone.
TEST_F(ZavoWndLifeTest, AfterSaveAsTheAutosaveCopyTakesTheNewName)
{
    Open();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    Answer(PF_ModalAnswer::Path("save", At("walk.zavo").c_str()));
    Send(MainCommand::kFileSave);
    const std::string old = Window()->AutosavePath().Buffer();
    ASSERT_NE(old.find("Autosave_walk_"), std::string::npos) << old;
    std::ofstream(old) << "autosaved";
    doc->SetDirty();
    SendWithPath(MainCommand::kFileSaveAs, At("run.zavo"));
    ASSERT_STREQ(doc->Path().Buffer(), At("run.zavo").c_str());
    const std::string renamed = Window()->AutosavePath().Buffer();
    EXPECT_NE(renamed.find("Autosave_run_"), std::string::npos) << renamed;
    EXPECT_FALSE(std::filesystem::exists(old)) << old;
}

// Reopened, a document has the layer that was current when it was saved as its
// current layer, not the last one added.
TEST_F(ZavoWndLifeTest, AReopenedDocumentKeepsTheLayerThatWasCurrent)
{
    Open();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* first = doc->SelLayer();
    ASSERT_NE(first, nullptr);
    auto* second = new MeshLayer();
    second->SetDoc(doc);
    second->SetName("Layer 2");
    doc->Root()->AddLayer(second, true);
    doc->SetSelLayer(first, false, false);
    const std::string uuid = first->UUID();
    const std::string path = At("walk.zavo");
    Answer(PF_ModalAnswer::Path("save", path.c_str()));
    Send(MainCommand::kFileSave);
    ASSERT_STREQ(doc->Path().Buffer(), path.c_str());
    Send(MainCommand::kFileClose);
    ASSERT_EQ(Window()->CurrentDocument(), nullptr);
    Window()->OnFileOpen(path.c_str(), false);
    ASSERT_NE(Window()->CurrentDocument(), nullptr);
    ASSERT_NE(Window()->CurrentDocument()->SelLayer(), nullptr);
    EXPECT_EQ(Window()->CurrentDocument()->SelLayer()->UUID(), uuid);
}

TEST_F(ZavoWndLifeTest, ACancelledSaveAsInTheCloseQuestionKeepsTheDocumentOpen)
{
    Open();
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetDirty();
    AnswerAlert(0);  // Save
    Answer(PF_ModalAnswer::Cancel("save"));
    EXPECT_FALSE(Window()->OnFileClose());
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(CurrentName(), "Untitled.zavo");
    ASSERT_EQ(gAlerts.size(), 1u) << Messages();
    EXPECT_EQ(gAlerts[0].fMessage, "Save changes to the document \"Untitled.zavo\"?");
}

// Save in the close question, on closing or quitting, that cannot write the
// document, because the disk is full or its file or folder became something
// else since, keeps it open, current and changed with its autosave copy, and
// leaves what stood at its path.
TEST_F(ZavoWndLifeTest, ASaveThatFailsInTheCloseQuestionKeepsTheDocumentAndWhatWasOnDisk)
{
    Open();
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        bool fullDisk;
        bool quit = false;  // the question comes from quitting
    } kCases[] = {
        {"full disk", [](const std::string&) {}, true},
        {"full disk at quit", [](const std::string&) {}, true, true},
        {"file became a folder",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
             Write(path + "/kept", "kept");
         },
         false},
        {"folder went", [](const std::string& path) { std::filesystem::remove_all(PF_Path(path.c_str()).Parent().Buffer()); },
         false},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        std::filesystem::create_directories(At("close"));
        const std::string path = SavedDocument("close/walk.zavo");
        const std::string saved = Read(path);
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->SetDirty();
        const std::string autosave = Window()->AutosavePath().Buffer();
        std::filesystem::create_directories(std::filesystem::path(autosave).parent_path());
        Write(autosave, "autosaved work");
        entry.change(path);
        gAlerts.clear();
        AnswerAlert(0);  // Save
        bool closed = true;
        {
            const FileSizeLimit limit(entry.fullDisk ? 64 : RLIM_INFINITY);
            closed = entry.quit ? Window()->CloseOK() : Window()->OnFileClose();
        }
        EXPECT_FALSE(closed);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(Window()->CurrentDocument(), doc);
        EXPECT_TRUE(doc->fDirty);
        EXPECT_EQ(Messages(), std::string("Save changes to the document \"walk.zavo\"? | ") + kFailedSave);
        EXPECT_EQ(Read(autosave), "autosaved work");
        if (entry.fullDisk)
            EXPECT_EQ(Read(path), saved);
        else if (std::filesystem::is_directory(path))
            EXPECT_EQ(Read(path + "/kept"), "kept");
        else
            EXPECT_FALSE(std::filesystem::exists(path));
        AnswerAlert(1);  // Don't Save
        EXPECT_TRUE(Window()->OnFileClose());
        std::filesystem::remove_all(At("close"));
    }
}

// A file handed over while the save question is up opens once the close is
// over: the close goes on with its own document and its autosave copy.
TEST_F(ZavoWndLifeTest, AFileHandedOverDuringTheCloseQuestionOpensAfterTheClose)
{
    Open();
    const std::string other = SavedDocument("other.zavo");
    ASSERT_TRUE(Window()->OnFileClose());
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetDirty();
    const std::string autosave = Window()->AutosavePath().Buffer();
    std::filesystem::create_directories(std::filesystem::path(autosave).parent_path());
    std::ofstream(autosave) << "x";
    gWhileAlertShows = [&] { Window()->OnFileOpen(other.c_str(), false); };
    AnswerAlert(1);  // Don't Save
    EXPECT_TRUE(Window()->OnFileClose());
    EXPECT_FALSE(std::filesystem::exists(autosave));
    EXPECT_EQ(Names(), std::vector<std::string>{"other.zavo"});
    EXPECT_EQ(CurrentName(), "other.zavo");
}

TEST_F(ZavoWndLifeTest, ClosingHandsOverToTheDocumentThatMovesInOrToTheLeft)
{
    Open();
    const struct {
        int close;               // the index made current and closed
        const char* remaining;   // the names left, then the current one
    } kCases[] = {
        {1, "Untitled.zavo Untitled 3.zavo > Untitled 3.zavo"},
        {2, "Untitled.zavo Untitled 2.zavo > Untitled 2.zavo"},
        {0, "Untitled 2.zavo Untitled 3.zavo > Untitled 2.zavo"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.close);
        for (int i = 0; i < 3; ++i)
            Send(MainCommand::kFileNew);
        Window()->OnFileActivate(entry.close, false);
        EXPECT_TRUE(Window()->OnFileClose());
        std::string seen;
        for (const std::string& name : Names())
            seen += name + " ";
        EXPECT_EQ(seen + "> " + CurrentName(), entry.remaining);
        while (Window()->CurrentDocument())
            Window()->OnFileClose();
    }
    // Without a document the window only clears its title.
    EXPECT_TRUE(Window()->OnFileClose());
    EXPECT_EQ(Title(), "Zavo");
}

// The numbered files take the autosave extension whatever form documents are
// saved in, the legacy and exchange forms included.
TEST_F(ZavoWndLifeTest, ClosingTheSecondOfFourMovesTheNumberedAutosavesDown)
{
    const struct {
        int format;
        const char* extension;
    } kCases[] = {{1, ".zavo"}, {3, ".zavoproj"}, {10, ".zavo"}, {2, ".zavo"}};
    Open();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.format);
        ZavoGlobals::ZavoDocumentFileFormat = entry.format;
        for (int i = 0; i < 4; ++i)
            Send(MainCommand::kFileNew);
        const std::string folder = std::string(Window()->AutosavePath().Parent().Buffer()) + "/";
        const auto name = [&entry](int number) { return "Autosave" + std::to_string(number) + entry.extension; };
        for (int number = 2; number <= 4; ++number)
            Write(folder + name(number), name(number));
        Window()->OnFileActivate(1, false);
        ASSERT_TRUE(Window()->OnFileClose());
        EXPECT_EQ(Read(folder + name(2)), name(3));
        EXPECT_EQ(Read(folder + name(3)), name(4));
        EXPECT_FALSE(std::filesystem::exists(folder + name(4)));
        while (Window()->CurrentDocument())
            Window()->OnFileClose();
        for (int number = 1; number <= 4; ++number)
            std::filesystem::remove(folder + name(number));
    }
    ZavoGlobals::ZavoDocumentFileFormat = 1;
}

TEST_F(ZavoWndLifeTest, SaveAsOntoAnOpenDocumentsPathIsRefusedAndSavesNothing)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    const std::string before = Read(walk);
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetDirty();
    SendWithPath(MainCommand::kFileSaveAs, walk);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage, "This document could not be saved!");
    EXPECT_EQ(gAlerts[0].fExplanation,
              "An existing document named \"walk.zavo\" is currently open. Close the open document or choose a "
              "different name and try again.");
    EXPECT_TRUE(Window()->CurrentDocument()->Path().IsEmpty());
    EXPECT_EQ(Read(walk), before);
}

// A name or path the system cannot hold fails the save with an alert that
// says so, not one that blames the disk; nothing is written anywhere.
TEST_F(ZavoWndLifeTest, SaveAsPastTheSystemsNameLimitsSaysTheNameIsTooLong)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    const std::string before = Read(walk);
    std::filesystem::create_directory(At("deep"));
    const std::string deep = MakeFoldersDownTo(At("deep"), 4000);
    ASSERT_FALSE(deep.empty());
    for (const std::string& target : {At(std::string(251, 'n') + ".zavo"),
                                      deep + "/" + std::string(4096 - deep.size(), 'p') + ".zavo"}) {
        SCOPED_TRACE(target.size());
        gAlerts.clear();
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->SetDirty();
        SendWithPath(MainCommand::kFileSaveAs, target);
        ASSERT_EQ(gAlerts.size(), 1u) << Messages();
        EXPECT_EQ(gAlerts[0].fMessage, "The document wasn't saved properly.");
        EXPECT_EQ(gAlerts[0].fExplanation, "The file name is longer than the system allows (255 bytes, or 4096 for "
                                           "the whole path). Choose a shorter name or folder.");
        EXPECT_TRUE(doc->fDirty);
        EXPECT_TRUE(doc->Path().IsEmpty());
        doc->fDirty = false;
        Send(MainCommand::kFileClose);
    }
    EXPECT_EQ(Read(walk), before);
    for (const std::string& folder : {At(""), deep})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().substr(0, 8), folder == deep ? "pppppppp" : "nnnnnnnn");
}

TEST_F(ZavoWndLifeTest, SaveAsByMessageTakesThePathOnlyInTheDocumentsOwnFormats)
{
    Open();
    const struct {
        int format;
        const char* file;
        bool takesPath;
    } kCases[] = {{1, "own.zavo", true}, {0, "zero.zavo", true}, {3, "project.zavoproj", true}, {2, "old.orva", false}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.file);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        const std::string name = doc->Name().Buffer();
        PF_Message message(MainCommand::kFileSaveAs);
        message.Set("path", At(entry.file).c_str());
        message.Set("documentformat", entry.format);
        Window()->HandleMessage(&message);
        EXPECT_TRUE(std::filesystem::exists(At(entry.file)));
        EXPECT_EQ(doc->Path().IsEmpty(), !entry.takesPath);
        EXPECT_EQ(CurrentName(), entry.takesPath ? entry.file : name);
    }
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

TEST_F(ZavoWndLifeTest, OpenTakesThePanelsFilesInOrderOrTheMessagesPaths)
{
    Open();
    std::vector<std::string> files;
    for (const char* name : {"c.zavo", "a.zavo", "b.zavo"})
        files.push_back(SavedDocument(name));
    Send(MainCommand::kFileCloseAll);
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        panel->setDirectory(QString::fromStdString(At("")));
        panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("\"c.zavo\" \"a.zavo\" \"b.zavo\"");
        static_cast<QDialog*>(panel)->accept();
    });
    Send(PF_MessageId::kFileOpen);
    EXPECT_EQ(Names(), (std::vector<std::string>{"c.zavo", "a.zavo", "b.zavo"}));
    Send(MainCommand::kFileCloseAll);

    // An empty list opens nothing and shows no panel; a template opens untitled.
    PF_Message empty(PF_MessageId::kFileOpen);
    empty.Set("path", new PF_Message);
    Window()->HandleMessage(&empty);
    EXPECT_EQ(Window()->DocumentCount(), 0);
    PF_Message templated(PF_MessageId::kFileOpen);
    templated.Set("path", files[0].c_str());
    templated.Set("template", true);
    Window()->HandleMessage(&templated);
    EXPECT_EQ(CurrentName(), "Untitled.zavo");
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// With the most documents open, files chosen together are refused once: the
// rest are not asked about one by one.
TEST_F(ZavoWndLifeTest, FilesChosenPastTheDocumentLimitAreRefusedOnce)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    for (int i = 1; i < ZavoWnd::kMaxDocuments; ++i)
        Send(MainCommand::kFileNew);
    for (const char* copy : {"c1.zavo", "c2.zavo", "c3.zavo"})
        std::filesystem::copy_file(walk, At(copy));
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        panel->setDirectory(QString::fromStdString(At("")));
        panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("\"c1.zavo\" \"c2.zavo\" \"c3.zavo\"");
        static_cast<QDialog*>(panel)->accept();
    });
    Send(PF_MessageId::kFileOpen);
    EXPECT_EQ(Window()->DocumentCount(), ZavoWnd::kMaxDocuments);
    EXPECT_EQ(Messages(), "The document c1.zavo could not be opened");
}

TEST_F(ZavoWndLifeTest, RevertReloadsTheFileOrLeavesANewUntitledDocument)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetName("changed.zavo");
    doc->SetDirty();
    ZavoGlobals::ConfirmRevertDocument = true;
    AnswerAlert(1);  // Cancel
    Send(MainCommand::kFileRevert);
    EXPECT_EQ(CurrentName(), "changed.zavo");
    AnswerAlert(0, true);  // Revert, and do not ask again
    Send(MainCommand::kFileRevert);
    EXPECT_EQ(CurrentName(), "walk.zavo");
    EXPECT_FALSE(Window()->CurrentDocument()->fDirty);
    EXPECT_FALSE(ZavoGlobals::ConfirmRevertDocument);
    EXPECT_EQ(gAlerts.size(), 2u) << Messages();

    Send(MainCommand::kFileCloseAll);
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetDirty();
    Send(MainCommand::kFileRevert);
    EXPECT_EQ(Window()->DocumentCount(), 2);
    EXPECT_FALSE(Window()->CurrentDocument()->fDirty);
    EXPECT_EQ(gAlerts.size(), 2u) << Messages();
}

// The file is read before the document goes: one that can no longer be read
// keeps the document with its changes.
TEST_F(ZavoWndLifeTest, RevertKeepsTheDocumentWhenItsFileCanNoLongerBeRead)
{
    Open();
    const bool confirm = ZavoGlobals::ConfirmRevertDocument;
    ZavoGlobals::ConfirmRevertDocument = false;
    const struct {
        const char* damage;
        std::function<void(const std::string&)> apply;
    } kCases[] = {
        {"cut short", [](const std::string& path) {
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         }},
        {"not a document", [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "{\"layers\": [1"; }},
        {"a FIFO", [](const std::string& path) {
             std::filesystem::remove(path);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         }},
        {"gone", [](const std::string& path) { std::filesystem::remove(path); }},
        {"a folder now", [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         }},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.damage);
        gAlerts.clear();
        const std::string walk = SavedDocument(std::string("walk ") + entry.damage + ".zavo");
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->SetName("changed.zavo");
        doc->SetDirty();
        const int count = Window()->DocumentCount();
        entry.apply(walk);
        Send(MainCommand::kFileRevert);
        EXPECT_EQ(Messages(), "Could not open file.");
        EXPECT_EQ(Window()->DocumentCount(), count);
        ASSERT_EQ(Window()->CurrentDocument(), doc);
        EXPECT_EQ(CurrentName(), "changed.zavo");
        EXPECT_TRUE(doc->fDirty);
    }
    ZavoGlobals::ConfirmRevertDocument = confirm;
}

// A document handed over while Revert asks opens after it; the revert goes on
// with the document it was asked for.
TEST_F(ZavoWndLifeTest, ADocumentHandedOverWhileRevertAsksOpensAfterIt)
{
    Open();
    const std::string other = SavedDocument("other.zavo");
    Window()->OnFileClose();
    SavedDocument("walk.zavo");
    ZavoDoc* asked = Window()->CurrentDocument();
    asked->SetName("changed.zavo");
    asked->SetDirty();
    ZavoGlobals::ConfirmRevertDocument = true;
    gWhileAlertShows = [&] { Window()->OnFileOpen(other.c_str(), false); };
    AnswerAlert(0);  // Revert
    Send(MainCommand::kFileRevert);
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk.zavo", "other.zavo"}));
    EXPECT_EQ(CurrentName(), "other.zavo");
    for (int i = 0; i < Window()->DocumentCount(); ++i)
        EXPECT_FALSE(Window()->DocumentAt(i)->fDirty) << i;
    EXPECT_EQ(gAlerts.size(), 1u) << Messages();
}

TEST_F(ZavoWndLifeTest, CloseAllGoesOnPastACancelledDocument)
{
    Open();
    for (int i = 0; i < 3; ++i) {
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->SetDirty();
    }
    AnswerAlert(1);  // the first: don't save
    AnswerAlert(2);  // the second: cancel
    AnswerAlert(1);  // the third: don't save
    Send(MainCommand::kFileCloseAll);
    EXPECT_EQ(Names(), std::vector<std::string>{"Untitled 2.zavo"});
    EXPECT_EQ(gAlerts.size(), 3u);
}

// A script's Quit takes its document's changes off unasked; when the user
// cancels the quit at another document's question, the script's document is
// changed again and closing it asks.
TEST_F(ZavoWndLifeTest, AScriptsQuitCancelledAtAnotherDocumentLeavesItsDocumentChanged)
{
    Open();
    Send(MainCommand::kFileNew);
    ZavoDoc* scripts = Window()->CurrentDocument();
    scripts->SetDirty();
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetDirty();
    bool quitAllowed = true;
    struct AskedAsTheDelegateAsks {
        std::function<void()> fPrevious = ZavoWnd::sPostQuitRequest;
        ~AskedAsTheDelegateAsks() { ZavoWnd::sPostQuitRequest = fPrevious; }
    } asked;
    ZavoWnd::sPostQuitRequest = [&] { quitAllowed = Window()->CloseOK(); };
    PF_MainThreadQueue loop;
    PF_MainThreadHandoff::Install(&loop);
    ScriptInterface(scripts, nullptr).Quit();
    EXPECT_FALSE(scripts->fDirty);
    AnswerAlert(2);  // Cancel
    EXPECT_EQ(loop.Drain(), 1);
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_FALSE(quitAllowed);
    EXPECT_EQ(Messages(), "Save changes to the document \"Untitled 2.zavo\"?");
    ASSERT_EQ(Window()->DocumentCount(), 2);
    EXPECT_TRUE(scripts->fDirty);
    Window()->OnFileActivate(0, false);
    AnswerAlert(1);  // Don't Save
    EXPECT_TRUE(Window()->OnFileClose());
    EXPECT_EQ(Messages(), "Save changes to the document \"Untitled 2.zavo\"? | "
                          "Save changes to the document \"Untitled.zavo\"?");
}

TEST_F(ZavoWndLifeTest, SaveAllSavesEachDocumentAndMakesTheFirstCurrentAgain)
{
    Open();
    const std::string a = SavedDocument("a.zavo");
    const std::string b = SavedDocument("b.zavo");
    Send(MainCommand::kFileNew);
    Window()->DocumentAt(0)->SetDirty();
    Window()->DocumentAt(1)->SetDirty();
    Window()->OnFileActivate(1, false);
    std::filesystem::remove(a);
    Answer(PF_ModalAnswer::Path("save", At("c.zavo").c_str()));  // the untitled one
    Send(MainCommand::kFileSaveAll);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(At("c.zavo")));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Window()->DocumentAt(i)->fDirty) << i;
    EXPECT_EQ(Window()->CurrentIndex(), 1);
    EXPECT_EQ(CurrentName(), "b.zavo");
}

TEST_F(ZavoWndLifeTest, CloseTakesAnotherKeyWindowOfTheApplicationBeforeTheDocument)
{
    Open();
    Send(MainCommand::kFileNew);
    bool gone = false;
    auto* floating = new WatchedWnd(&gone);
    floating->Show();
    auto* widget = static_cast<QWidget*>(floating->fSystemWindow);
    QApplication::setActiveWindow(widget);
    ProcessEvents();
    if (PF_Wnd::KeyWindow() != floating)
        GTEST_SKIP() << "the platform gives no window the keyboard";
    Send(MainCommand::kFileClose);
    ProcessEvents();
    EXPECT_EQ(Window()->DocumentCount(), 1);
    EXPECT_TRUE(gone || floating->IsClosing() || !widget->isVisible());
    // A progress window has no close box: it stays, and the document closes.
    bool progressGone = false;
    auto* progress = new WatchedWnd(&progressGone, 7);
    progress->Show();
    QApplication::setActiveWindow(static_cast<QWidget*>(progress->fSystemWindow));
    ProcessEvents();
    ASSERT_EQ(PF_Wnd::KeyWindow(), progress);
    Send(MainCommand::kFileClose);
    ProcessEvents();
    EXPECT_FALSE(progressGone || progress->IsClosing());
    EXPECT_EQ(Window()->DocumentCount(), 0);
    progress->CloseWhenIdle();
    ProcessEvents();
    // With the document window itself key, the document closes.
    Send(MainCommand::kFileNew);
    QApplication::setActiveWindow(static_cast<QWidget*>(Window()->fSystemWindow));
    ProcessEvents();
    Send(MainCommand::kFileClose);
    EXPECT_EQ(Window()->DocumentCount(), 0);
}
