// Style documents in and out, locating missing files by hand, gathering a
// document with its media, and writing it for earlier versions.
#include "zavowndlifecycletest.h"

#include "filesizelimit.h"
#include "imagelayer.h"
#include "pf_mainthreadhandoff_qt.h"

#include "bonelayer.h"
#include "m_style.h"
#include "textlayer.h"
#include "pf_beep.h"
#include "pf_notificationcenter.h"
#include "zavocommands.h"
#include "zavomessageids.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

// The entries of an archive as Python's zipfile lists them, comma-separated.
std::string ArchiveEntries(const std::string& archive)
{
    setenv("ZAVO_SCRIPT", "import sys, zipfile\nprint(','.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))\n",
           1);
    std::FILE* pipe = popen(("python3 -c \"$ZAVO_SCRIPT\" '" + archive + "' 2>&1").c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (pipe)
        pclose(pipe);
    return output;
}

// The wildcards of a panel's filters, their descriptions ("All Files (*)") left out.
QStringList FilterPatterns(const QStringList& filters)
{
    QStringList patterns;
    for (QString filter : filters) {
        const qsizetype open = filter.indexOf('('), close = filter.lastIndexOf(')');
        if (open >= 0 && close > open)
            filter = filter.mid(open + 1, close - open - 1);
        patterns += filter.split(' ', Qt::SkipEmptyParts);
    }
    return patterns;
}

// The panel's choice of an existing file, with its question whether to
// replace it answered Yes.
PF_ModalAnswer ReplacingAnswer(const std::string& path)
{
    return PF_ModalAnswer::Callback("save", [path](PF_ModalRun& run) {
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        run.fChoosePath(path.c_str());
    });
}

}  // namespace

class ZavoWndFilesTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        Open();
    }
    // A style document holding styles of these names; its path.
    std::string StyleDocument(const std::string& name, const std::vector<const char*>& styles)
    {
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        for (const char* styleName : styles) {
            auto* style = new M_Style(0);
            style->fName = styleName;
            doc->AddStyle(style);
        }
        const std::string path = At(name);
        if (styles.empty())  // the export refuses a document without styles
            EXPECT_EQ(doc->Save(path.c_str(), 4, "Zavo Style Document", false, nullptr, 1040, false, false), 0);
        else
            Window()->HandleExportStylesToDocument(doc, path.c_str(), false, true);
        doc->fDirty = false;
        Window()->OnFileClose();
        return path;
    }
    std::vector<std::string> StyleNames() const
    {
        std::vector<std::string> names;
        ZavoDoc* doc = Window()->CurrentDocument();
        for (int i = 0; i < doc->CountStyles(); ++i)
            names.emplace_back(doc->Style(i)->fName.Buffer());
        return names;
    }
    // Asks the window to locate `missing` the way the loader does.
    PF_String Locate(const char* missing, const char* suffix = "")
    {
        PF_Path path(missing);
        PF_String located("unchanged");
        PF_Message request(ZavoMessageId::kLocateMissingMediaRequest);
        request.SetPtr("path", &path);
        request.SetPtr("locatePath", &located);
        request.Set("suffix", suffix);
        Window()->HandleMessage(&request);
        return located;
    }
};

TEST_F(ZavoWndFilesTest, ImportingAStyleDocumentTwiceAddsItsStylesOnce)
{
    const std::string styles = StyleDocument("walk.zavostyle", {"Red", "Blue", "Red"});
    const std::string empty = StyleDocument("empty.zavostyle", {});
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->fDirty = false;
    Window()->HandleImportOrviaStyleDocument(styles.c_str(), false);
    EXPECT_EQ(StyleNames(), (std::vector<std::string>{"Red", "Blue"}));
    EXPECT_TRUE(doc->fDirty);
    doc->fDirty = false;
    Window()->HandleImportOrviaStyleDocument(styles.c_str(), false);
    EXPECT_EQ(StyleNames().size(), 2u);
    EXPECT_FALSE(doc->fDirty);
    EXPECT_TRUE(gAlerts.empty()) << Messages();

    const struct {
        std::string path;
        int answer;
        const char* message;
        const char* explanation;
    } kAlerts[] = {
        {At("none.zavostyle"), 0, "The file does not exist.", ""},
        {empty, 0, "No styles were found to import in the document 'empty.zavostyle'", ""},
        {styles, 1, "Import styles from 'walk.zavostyle' ?", "The document contains 3 styles"},
    };
    for (const auto& entry : kAlerts) {
        SCOPED_TRACE(entry.path);
        gAlerts.clear();
        AnswerAlert(entry.answer);
        Window()->OnFileOpen(entry.path.c_str(), false);  // asks first
        ASSERT_EQ(gAlerts.size(), 1u) << Messages();
        EXPECT_EQ(gAlerts[0].fMessage, entry.message);
        EXPECT_EQ(gAlerts[0].fExplanation, entry.explanation);
        EXPECT_EQ(Window()->DocumentCount(), 1);
    }
    Send(MainCommand::kFileCloseAll);
    gAlerts.clear();
    Window()->HandleImportOrviaStyleDocument(styles.c_str(), true);
    EXPECT_EQ(Messages(),
              "Styles from the document 'walk.zavostyle' cannot be imported because there is no open project");
}

// A style the document renamed since it went into a style document comes in
// again under its old name as a style of its own: the renamed one still
// answers to its identifier, which the imported one does not share.
TEST_F(ZavoWndFilesTest, AStyleRenamedSinceItsExportComesBackWithAnIdentifierOfItsOwn)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* red = new M_Style(0);
    red->fName = "Red";
    doc->AddStyle(red);
    const std::string styles = At("walk.zavostyle");
    Window()->HandleExportStylesToDocument(doc, styles.c_str(), false, true);
    red->fName = "Crimson";
    Window()->HandleImportOrviaStyleDocument(styles.c_str(), false);
    ASSERT_EQ(StyleNames(), (std::vector<std::string>{"Crimson", "Red"}));
    M_Style* imported = doc->Style(1);
    EXPECT_STRNE(imported->fUUID.Buffer(), red->fUUID.Buffer());
    EXPECT_EQ(doc->Style(red->fUUID.Buffer()), red);
    EXPECT_EQ(doc->Style(imported->fUUID.Buffer()), imported);
}

// A big style document takes seconds to read: it is read on a worker while a
// progress dialog names it, and the main loop is served meanwhile.
// A style document that cannot be read says so, not that it has no styles.
TEST_F(ZavoWndFilesTest, ADamagedStyleDocumentIsReportedAsUnreadable)
{
    const std::string styles = StyleDocument("walk.zavostyle", {"Red"});
    const std::string empty = StyleDocument("empty.zavostyle", {});
    const std::string bytes = Read(styles);
    const struct {
        const char* what;
        std::string contents;
        const char* message;
    } kCases[] = {{"cut short", bytes.substr(0, bytes.size() / 2), "Could not open file."},
                  {"garbage", std::string(4096, '\xff'), "Could not open file."},
                  {"no styles", Read(empty), "No styles were found to import in the document 'walk.zavostyle'"}};
    Send(MainCommand::kFileNew);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        gAlerts.clear();
        Write(styles, entry.contents);
        Window()->HandleImportOrviaStyleDocument(styles.c_str(), false);
        EXPECT_EQ(Messages(), entry.message);
        EXPECT_EQ(Window()->CurrentDocument()->CountStyles(), 0);
        EXPECT_FALSE(Window()->CurrentDocument()->fDirty);
    }
    // A pipe or a folder in a style document's place is refused without
    // waiting for a writer.
    const std::string pipe = At("pipe.zavostyle"), folder = At("folder.zavostyle");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        std::string path;
        const char* message;
    } kPlaces[] = {{pipe, "Could not open file."}, {folder, "The file does not exist."}};
    for (const auto& entry : kPlaces) {
        SCOPED_TRACE(entry.path);
        gAlerts.clear();
        Window()->HandleImportOrviaStyleDocument(entry.path.c_str(), false);
        EXPECT_EQ(Messages(), entry.message);
        EXPECT_EQ(Window()->CurrentDocument()->CountStyles(), 0);
    }
}

TEST_F(ZavoWndFilesTest, AStyleDocumentIsReadBehindAProgressDialog)
{
    const std::string styles = StyleDocument("walk.zavostyle", {"Red"});
    Send(MainCommand::kFileNew);
    EXPECT_EQ(ProgressMessageDuring([&] { Window()->HandleImportOrviaStyleDocument(styles.c_str(), false); }),
              "Reading: walk.zavostyle");
    EXPECT_EQ(StyleNames(), (std::vector<std::string>{"Red"}));
}

// A document handed over while the styles are read opens once they are in the
// document they were asked for.
TEST_F(ZavoWndFilesTest, ADocumentHandedOverDuringAStyleImportOpensAfterIt)
{
    const std::string styles = StyleDocument("walk.zavostyle", {"Red"});
    const std::string other = StyleDocument("other.zavo", {});
    Send(MainCommand::kFileNew);
    ZavoDoc* asked = Window()->CurrentDocument();
    QTimer::singleShot(0, [&] { Window()->OnFileOpen(other.c_str(), false); });
    Window()->HandleImportOrviaStyleDocument(styles.c_str(), false);
    EXPECT_EQ(Window()->DocumentCount(), 2);
    ASSERT_EQ(asked->CountStyles(), 1);
    EXPECT_EQ(std::string(asked->Style(0)->fName.Buffer()), "Red");
    EXPECT_NE(Window()->CurrentDocument(), asked);
    EXPECT_EQ(Window()->CurrentDocument()->CountStyles(), 0);
}

// The same while the import asks whether to go on: the styles still go into
// the document they were asked for.
TEST_F(ZavoWndFilesTest, ADocumentHandedOverWhileTheImportAsksOpensAfterIt)
{
    const std::string styles = StyleDocument("walk.zavostyle", {"Red"});
    const std::string other = StyleDocument("other.zavo", {});
    Send(MainCommand::kFileNew);
    ZavoDoc* asked = Window()->CurrentDocument();
    gWhileAlertShows = [&] { Window()->OnFileOpen(other.c_str(), false); };
    AnswerAlert(0);  // OK
    Window()->HandleImportOrviaStyleDocument(styles.c_str(), true);
    EXPECT_EQ(Messages(), "Import styles from 'walk.zavostyle' ?");
    EXPECT_EQ(Window()->DocumentCount(), 2);
    ASSERT_EQ(asked->CountStyles(), 1);
    EXPECT_EQ(std::string(asked->Style(0)->fName.Buffer()), "Red");
    EXPECT_NE(Window()->CurrentDocument(), asked);
    EXPECT_EQ(Window()->CurrentDocument()->CountStyles(), 0);
}

// A document handed over while the export asks which styles opens after the
// export, which writes the styles of the document it asked about.
TEST_F(ZavoWndFilesTest, ADocumentHandedOverWhileTheExportAsksOpensAfterIt)
{
    const std::string other = StyleDocument("other.zavo", {});
    Send(MainCommand::kFileNew);
    ZavoDoc* asked = Window()->CurrentDocument();
    auto* red = new M_Style(0);
    red->fName = "Red";
    asked->AddStyle(red);
    gWhileAlertShows = [&] { Window()->OnFileOpen(other.c_str(), false); };
    AnswerAlert(0);  // Export All
    SendWithPath(MainCommand::kFileExportStyles, At("out.zavostyle"));
    EXPECT_EQ(Messages(), "Which styles would you like to export to a file?");
    EXPECT_EQ(Window()->DocumentCount(), 2);
    EXPECT_NE(Window()->CurrentDocument(), asked);
    ASSERT_TRUE(std::filesystem::exists(At("out.zavostyle")));
    ZavoDoc written;
    ASSERT_TRUE(written.Load(At("out.zavostyle").c_str(), true, false, nullptr));
    ASSERT_EQ(written.CountStyles(), 1);
    EXPECT_STREQ(written.Style(0)->fName.Buffer(), "Red");
}

TEST_F(ZavoWndFilesTest, ExportingStylesProposesTheDocumentsNameAndCancelWritesNothing)
{
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetName("Walk.zavo");
    std::string proposed;
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        proposed = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString();
        static_cast<QDialog*>(panel)->reject();
    });
    Send(MainCommand::kFileExportStyles);
    EXPECT_EQ(proposed, "Walk.zavostyle");
    AnswerAlert(2);  // Cancel
    SendWithPath(MainCommand::kFileExportStyles, At("out.zavostyle"));
    EXPECT_FALSE(std::filesystem::exists(At("out.zavostyle")));
    EXPECT_EQ(Messages(), "Which styles would you like to export to a file?");
    Send(MainCommand::kFileCloseAll);
    static int beeps = 0;
    const PF_BeepHook previous = PF_SetBeepHook([] { ++beeps; });
    Send(MainCommand::kFileExportStyles);
    PF_SetBeepHook(previous);
    EXPECT_EQ(beeps, 1);
}

// A floating tab bar takes clicks while a question is up: a close from the
// document's tab must not take the document whose styles are asked about; it
// is asked once the export is done (and refused here at its save question).
TEST_F(ZavoWndFilesTest, ADocumentClosedFromItsTabWhileTheExportAsksStaysAndIsExported)
{
    const std::string target = At("look.zavostyle");
    for (const int question : {0, 1}) {  // which styles; overwrite the existing file
        SCOPED_TRACE(question);
        Write(target, "an older export");
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        auto* style = new M_Style(0);
        style->fName = "Red";
        doc->AddStyle(style);
        doc->fDirty = true;
        const auto closeFromTab = [doc] {
            PF_Message notice(AppNotice::kDocumentClosed);
            notice.SetPtr("ZavoDoc", doc);
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
        };
        gAlerts.clear();
        if (question == 0)
            gWhileAlertShows = closeFromTab;
        else
            gWhileAlertShows = [&] { gWhileAlertShows = closeFromTab; };
        AnswerAlert(0);  // Export All
        AnswerAlert(0);  // Continue
        AnswerAlert(2);  // Cancel, when the close asks to save the document
        SendWithPath(MainCommand::kFileExportStyles, At("look"));
        EXPECT_EQ(Messages(), "Which styles would you like to export to a file? | look.zavostyle already exists! | "
                              "Save changes to the document \"" + std::string(doc->Name().Buffer()) + "\"?");
        ASSERT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(Window()->CurrentDocument(), doc);
        ZavoDoc written;  // a style document has no layer, which its reading reports
        (void)written.Load(target.c_str(), true, false, nullptr);
        ASSERT_EQ(written.CountStyles(), 1);
        EXPECT_EQ(std::string(written.Style(0)->fName.Buffer()), "Red");
        doc->fDirty = false;
        Window()->OnFileClose();
    }
}

TEST_F(ZavoWndFilesTest, AMissingFileIsAskedByItsNameUntilTheUserFindsItOrGivesUp)
{
    Write(At("found.png"), "x");
    // From another system: the name after the last backslash.
    AnswerAlert(1);
    EXPECT_STREQ(Locate("C:\\Media\\walk.png").Buffer(), "unchanged");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fDetail, "walk.png");
    // A cancelled panel brings the question back; a file ends it.
    gAlerts.clear();
    AnswerAlert(0);
    Answer(PF_ModalAnswer::Cancel("open"));
    AnswerAlert(0);
    Answer(PF_ModalAnswer::Path("open", At("found.png").c_str()));
    ZavoGlobals::AdditionalSearchPaths = 0;
    EXPECT_EQ(std::string(Locate("/gone/walk.png", "*1*").Buffer()), At("found.png") + "*1*");
    EXPECT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(ZavoGlobals::AdditionalSearchPaths, 1);
    EXPECT_STREQ(ZavoGlobals::SearchPaths[0].Buffer(), At("").substr(0, At("").size() - 1).c_str());
    // No with the box ticked: no more questions this run.
    ZavoGlobals::AllowMissingMediaAlerts = true;
    AnswerAlert(1, true);
    Locate("/gone/other.png");
    EXPECT_FALSE(ZavoGlobals::AllowMissingMediaAlerts);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// Only a file ends the question: a pipe or a device, which would hold the
// loader waiting, brings it back, and nothing is located. (The panel itself
// opens a folder rather than choosing it.)
TEST_F(ZavoWndFilesTest, APipeOrDeviceChosenForAMissingFileAsksAgain)
{
    ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
    for (const std::string& chosen : {At("pipe.png"), std::string("/dev/null")}) {
        SCOPED_TRACE(chosen);
        gAlerts.clear();
        const int searchFolders = ZavoGlobals::AdditionalSearchPaths;
        AnswerAlert(0);
        Answer(PF_ModalAnswer::Path("open", chosen.c_str()));
        AnswerAlert(1);
        EXPECT_STREQ(Locate("/gone/walk.png").Buffer(), "unchanged");
        EXPECT_EQ(gAlerts.size(), 2u);
        EXPECT_EQ(ZavoGlobals::AdditionalSearchPaths, searchFolders);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
}

// The panel shows the files of the missing one's type; a name without an
// extension, or with one a filter would split or read as a wildcard, narrows
// nothing, or no file could be seen to choose.
TEST_F(ZavoWndFilesTest, ThePanelShowsTheFilesTheMissingOneCouldBe)
{
    const struct {
        const char* missing;
        const char* found;
        const char* hidden;
    } kCases[] = {{"/gone/walk.png", "walk.png", "take1"},
                  {"/gone/take1", "take1", nullptr},
                  {"C:\\Media\\walk.png", "walk.png", "take1"},
                  {"C:\\Media.Old\\take1", "take1", nullptr},
                  {"/gone/Mr. Smith", "Mr. Smith", nullptr},
                  {"/gone/walk.png;1", "walk.png;1", nullptr},
                  {"/gone/take.[1]", "take.[1]", nullptr}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.missing);
        Write(At(c.found), "x");
        QStringList filters;
        AnswerAlert(0);
        Answer(PF_ModalAnswer::Callback("open", [&](PF_ModalRun& run) {
            filters = FilterPatterns(static_cast<QFileDialog*>(run.fPanel)->nameFilters());
            run.fChoosePath(At(c.found).c_str());
        }));
        AnswerAlert(1);  // ends the question should the choice be refused
        EXPECT_EQ(std::string(Locate(c.missing).Buffer()), At(c.found));
        EXPECT_EQ(gAlertAnswers.size(), 1u) << "the chosen file ended the question";
        gAlertAnswers.clear();
        const QString shown = filters.join(' ');
        EXPECT_TRUE(QDir::match(filters, c.found)) << shown.toStdString();
        if (c.hidden) {
            EXPECT_FALSE(QDir::match(filters, c.hidden)) << shown.toStdString();
        }
    }
}

TEST_F(ZavoWndFilesTest, TheThirtyThirdSearchFolderTakesTheFirstSlot)
{
    ZavoGlobals::AdditionalSearchPaths = 0;
    for (int i = 1; i <= 33; ++i) {
        const std::string folder = At("f" + std::to_string(i));
        std::filesystem::create_directories(folder);
        Write(folder + "/x.png", "x");
        AnswerAlert(0);
        Answer(PF_ModalAnswer::Path("open", (folder + "/x.png").c_str()));
        Locate("/gone/x.png");
    }
    EXPECT_EQ(ZavoGlobals::AdditionalSearchPaths, 1);
    EXPECT_EQ(std::string(ZavoGlobals::SearchPaths[0].Buffer()), At("f33"));
    EXPECT_EQ(std::string(ZavoGlobals::SearchPaths[1].Buffer()), At("f2"));
}

// The folders located for one document are not searched for the next one's
// missing files: a picture of the same name there belongs to the other work.
TEST_F(ZavoWndFilesTest, FoldersLocatedForOneDocumentAreNotSearchedForTheNext)
{
    const auto document = [this](const std::string& name, const std::vector<std::string>& pictures) {
        std::string layers;
        for (const std::string& picture : pictures)
            layers += (layers.empty() ? "" : ",") + std::string("{\"type\":\"ImageLayer\",\"image_path\":\"") +
                      picture + "\"}";
        std::filesystem::create_directories(std::filesystem::path(At(name)).parent_path());
        Write(At(name), "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
                        "\"layers\":[" + layers + "]}");
        return At(name);
    };
    for (const char* picture : {"x/first.png", "w/second.png", "w/bg.png", "y/own.png"}) {
        std::filesystem::create_directories(std::filesystem::path(At(picture)).parent_path());
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(Qt::white);
        ASSERT_TRUE(pixel.save(QString::fromStdString(At(picture)), "PNG"));
    }
    // The loader's worker hands its questions to the main thread, as in the program.
    struct InstalledHandOff {
        InstalledHandOff() { PF_MainThreadHandoff::Install(&fHandOff); }
        ~InstalledHandOff() { PF_MainThreadHandoff::Install(nullptr); }
        PFi_QtMainThreadHandoff fHandOff;
    } const handOff;
    const std::string first = document("a/first.zavoproj", {"/gone/first.png", "/gone/second.png"});
    const std::string second = document("b/second.zavoproj", {"/gone/own.png", "/gone/bg.png"});
    // Each load that changed a path ends in a notice saying so, answered OK.
    const char* const kLocated[] = {"x/first.png", "w/second.png", nullptr, "y/own.png"};
    for (const char* located : kLocated) {
        AnswerAlert(0);
        if (located)
            Answer(PF_ModalAnswer::Path("open", At(located).c_str()));
    }
    AnswerAlert(1);  // the second document's own bg.png is not at hand
    AnswerAlert(0);
    Window()->OnFileOpen(first.c_str(), false);
    Window()->OnFileOpen(second.c_str(), false);
    ASSERT_EQ(Window()->DocumentCount(), 2);
    std::vector<std::string> asked;
    for (const AlertRecord& alert : gAlerts) {
        if (alert.fMessage == "There is a file missing. Would you like to locate it manually?")
            asked.push_back(alert.fDetail);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"first.png", "second.png", "own.png", "bg.png"}));
    EXPECT_EQ(gAlerts.size(), 6u);
    std::vector<ZavoLayer*> layers;
    Window()->CurrentDocument()->GatherImageLayers(layers, nullptr);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(std::string(static_cast<ImageLayer*>(layers[0])->fImagePath.Buffer()), At("y/own.png"));
    EXPECT_EQ(std::string(static_cast<ImageLayer*>(layers[1])->fImagePath.Buffer()), "/gone/bg.png");
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

TEST_F(ZavoWndFilesTest, GatheringAsksOnceAndMaySwitchToTheGatheredCopy)
{
    // Untitled: the panel's proposed name is no file yet.
    Send(MainCommand::kFileNew);
    bool answerStoredFirst = false;
    AnswerAlert(0);  // Yes: switch
    Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
        answerStoredFirst = Read(PF_App::gApp->UserPrefsFile().Buffer()).find("OpenNewGathers") != std::string::npos;
        run.fChoosePath(At("out.zavo").c_str());
    }));
    Send(MainCommand::kFileGatherMedia);
    EXPECT_TRUE(answerStoredFirst);
    ASSERT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(std::string(Window()->CurrentDocument()->Path().Buffer()), At("out/out.zavo"));
    ASSERT_EQ(gAlerts.size(), 1u) << Messages();
    // The gathered copy carries the canvas as its preview, as a saved document does.
    EXPECT_NE(ArchiveEntries(At("out/out.zavo")).find("preview.jpg"), std::string::npos)
        << ArchiveEntries(At("out/out.zavo"));

    // Asked no more; with 0 the document stays; a cancelled panel says nothing.
    PF_App::gApp->fPrefs.Set("OpenNewGathers", "0");
    Send(MainCommand::kFileNew);
    Answer(PF_ModalAnswer::Path("save", At("again.zavo").c_str()));
    Send(MainCommand::kFileGatherMedia);
    Answer(PF_ModalAnswer::Cancel("save"));
    Send(MainCommand::kFileGatherMedia);
    EXPECT_EQ(Window()->CurrentIndex(), 1);
    EXPECT_TRUE(Window()->CurrentDocument()->Path().IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(At("again/again.zavo")));
    EXPECT_EQ(gAlerts.size(), 1u) << Messages();
}

// A document handed over while the gather asks opens after it; the gather
// goes on with the document it was asked for.
TEST_F(ZavoWndFilesTest, ADocumentHandedOverWhileTheGatherAsksOpensAfterIt)
{
    const std::string other = StyleDocument("other.zavo", {});
    Send(MainCommand::kFileNew);
    ZavoDoc* asked = Window()->CurrentDocument();
    auto* style = new M_Style(0);
    style->fName = "Red";
    asked->AddStyle(style);
    gWhileAlertShows = [&] { Window()->OnFileOpen(other.c_str(), false); };
    AnswerAlert(1);  // No: gather only
    Answer(PF_ModalAnswer::Path("save", At("gathered.zavo").c_str()));
    Send(MainCommand::kFileGatherMedia);
    ZavoDoc gathered;
    ASSERT_TRUE(gathered.Load(At("gathered/gathered.zavo").c_str(), true, false, nullptr));
    EXPECT_EQ(gathered.CountStyles(), 1);
    EXPECT_EQ(Window()->DocumentCount(), 2);
    EXPECT_EQ(CurrentName(), "other.zavo");
    EXPECT_EQ(gAlerts.size(), 1u) << Messages();
}

// A gather whose copy cannot be written is no cancelled one: it is reported,
// and the window stays on the document it gathered.
TEST_F(ZavoWndFilesTest, AGatherOnAFullDiskIsReported)
{
    PF_App::gApp->fPrefs.Set("OpenNewGathers", "1");
    Send(MainCommand::kFileNew);
    Answer(PF_ModalAnswer::Path("save", At("full.zavo").c_str()));
    {
        FileSizeLimit full(64);
        Send(MainCommand::kFileGatherMedia);
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(gAlerts.size(), 1u) << Messages();
    EXPECT_EQ(gAlerts[0].fMessage, "Unknown error gathering media");
    EXPECT_EQ(gAlerts[0].fExplanation,
              "The file may be marked read-only, or you may be trying to save to a read-only disk.");
    // The detail names the gathered file and the system's reason.
    EXPECT_NE(gAlerts[0].fDetail.find("\"full.zavo\""), std::string::npos) << gAlerts[0].fDetail;
    EXPECT_NE(gAlerts[0].fDetail.find(std::strerror(EFBIG)), std::string::npos) << gAlerts[0].fDetail;
    ASSERT_EQ(Window()->DocumentCount(), 1);
    EXPECT_TRUE(Window()->CurrentDocument()->Path().IsEmpty());
}

// A gather into an earlier gather's folder writes over the file it names:
// that of an open document is refused as Save As refuses it; the document's
// own file is gathered again.
TEST_F(ZavoWndFilesTest, AGatherOntoAnotherOpenDocumentsFileIsRefused)
{
    PF_App::gApp->fPrefs.Set("OpenNewGathers", "1");
    Send(MainCommand::kFileNew);
    Answer(PF_ModalAnswer::Path("save", At("first.zavo").c_str()));
    Send(MainCommand::kFileGatherMedia);
    const std::string gathered = At("first/first.zavo");
    ASSERT_EQ(std::string(Window()->CurrentDocument()->Path().Buffer()), gathered);
    const std::string before = Read(gathered);
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetShape(321, 240);
    const std::string other = CurrentName();
    Answer(ReplacingAnswer(gathered));
    Send(MainCommand::kFileGatherMedia);
    EXPECT_EQ(Messages(), "This document could not be saved!");
    EXPECT_TRUE(Read(gathered) == before);  // a zip: its bytes are not worth printing
    EXPECT_EQ(Names(), (std::vector<std::string>{"first.zavo", other}));

    gAlerts.clear();
    Window()->OnFileActivate(0, false);
    Window()->CurrentDocument()->SetShape(123, 240);
    Answer(ReplacingAnswer(gathered));
    Send(MainCommand::kFileGatherMedia);
    ZavoDoc again;
    ASSERT_TRUE(again.Load(gathered.c_str(), true, false, nullptr));
    EXPECT_EQ(again.Width(), 123);
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// The gather's panel proposes the document's own name, a saved document's in
// the preferred format and in its folder.
TEST_F(ZavoWndFilesTest, TheGatherPanelProposesTheDocumentsNameInThePreferredFormat)
{
    ASSERT_EQ(ZavoGlobals::ZavoDocumentFileFormat, 1);
    PF_App::gApp->fPrefs.Set("OpenNewGathers", "0");
    Send(MainCommand::kFileNew);
    const std::string untitled = CurrentName();
    const std::string folder = std::filesystem::path(At("Scene.zavoproj")).parent_path().string();
    const struct {
        const char* savedAs;  // null: never saved
        int format;
        std::string name;
        std::string folder;  // empty: not looked at
    } kCases[] = {{nullptr, 0, untitled, ""}, {"Scene.zavoproj", 3, "Scene.zavo", folder}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        if (entry.savedAs) {
            PF_Message saveAs(MainCommand::kFileSaveAs);
            saveAs.Set("path", At(entry.savedAs).c_str());
            saveAs.Set("documentformat", entry.format);
            Window()->HandleMessage(&saveAs);
            ASSERT_EQ(CurrentName(), entry.savedAs);
        }
        std::string proposed, shown;
        AnswerNextPanel("save", [&](QFileDialog* panel) {
            proposed = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString();
            shown = panel->directory().absolutePath().toStdString();
            static_cast<QDialog*>(panel)->reject();
        });
        Send(MainCommand::kFileGatherMedia);
        EXPECT_EQ(proposed, entry.name);
        if (!entry.folder.empty()) {
            EXPECT_EQ(shown, entry.folder);
        }
    }
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

TEST_F(ZavoWndFilesTest, EarlierVersionsAreWrittenWithoutTouchingTheDocument)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetDirty();
    std::string proposed;
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        proposed = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString();
        static_cast<QDialog*>(panel)->reject();
    });
    Send(MainCommand::kFileExportAsVersion9File);
    EXPECT_EQ(proposed, "Untitled.orva");
    const struct {
        int command;
        const char* chosen;
        const char* written;
        int legacyVersion;
    } kCases[] = {{MainCommand::kFileExportAsVersion9File, "nine", "nine.orva", 37},
                  {MainCommand::kFileExportAsVersion10File, "ten.orva", "ten.orva", 46}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.command);
        SendWithPath(entry.command, At(entry.chosen));
        ZavoDoc written;
        ASSERT_TRUE(written.Load(At(entry.written).c_str(), true, false, nullptr));
        EXPECT_EQ(written.fLegacyVersion, entry.legacyVersion);
    }
    Answer(PF_ModalAnswer::Path("save", At("eleven.orvia").c_str()));
    Send(MainCommand::kFileExportAsVersion11File);
    EXPECT_TRUE(std::filesystem::exists(At("eleven.orvia")));
    EXPECT_TRUE(doc->Path().IsEmpty());
    EXPECT_EQ(CurrentName(), "Untitled.zavo");
    EXPECT_TRUE(doc->fDirty);
    EXPECT_EQ(Title(), "Untitled.zavo - Zavo");
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// A Version 11 file is a compressed document whatever name is typed: a
// legacy extension is replaced rather than choosing the legacy text writer.
TEST_F(ZavoWndFilesTest, AVersion11FileNamedAsALegacyFileIsWrittenCompressed)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    const int legacyVersion = doc->fLegacyVersion;
    Answer(PF_ModalAnswer::Path("save", At("eleven.orva").c_str()));
    Send(MainCommand::kFileExportAsVersion11File);
    EXPECT_FALSE(std::filesystem::exists(At("eleven.orva")));
    EXPECT_EQ(Read(At("eleven.orvia")).substr(0, 2), "PK");
    EXPECT_EQ(doc->fLegacyVersion, legacyVersion);
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// A file for an earlier version says that its texts are escaped: a text
// layer's backslashes and quotes read back as they were.
TEST_F(ZavoWndFilesTest, TextsWrittenForEarlierVersionsReadBackAsTheyWere)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* text = static_cast<TextLayer*>(TextLayer::newTextLayer());
    InsertTextParams params = text->TextParams();
    params.Text = "C:\\dir\\ \"quoted\"\nend\\";
    text->SetTextParams(&params);
    doc->AddLayer(text);
    for (const int command : {MainCommand::kFileExportAsVersion9File, MainCommand::kFileExportAsVersion10File}) {
        SCOPED_TRACE(command);
        SendWithPath(command, At("earlier.orva"));
        ZavoDoc written;
        ASSERT_TRUE(written.Load(At("earlier.orva").c_str(), true, false, nullptr));
        ZavoLayer* read = written.LayerByUUID(text->fUUID.Buffer());
        ASSERT_TRUE(read && read->LayerType() == LT_TEXT);
        EXPECT_EQ(std::string(static_cast<TextLayer*>(read)->TextParams().Text.Buffer()),
                  "C:\\dir\\ \"quoted\"\nend\\");
    }
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// The write runs on a worker while the main thread answers only the worker:
// a timer due meanwhile, which could edit the document, waits until it ends.
TEST_F(ZavoWndFilesTest, EarlierVersionsAreWrittenWhileNoTimerRuns)
{
    Send(MainCommand::kFileNew);
    const struct {
        int command;
        const char* written;
    } kCases[] = {{MainCommand::kFileExportAsVersion9File, "nine.orva"},
                  {MainCommand::kFileExportAsVersion10File, "ten.orva"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.written);
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        SendWithPath(entry.command, At(entry.written));
        EXPECT_FALSE(fired);
        EXPECT_TRUE(std::filesystem::exists(At(entry.written)));
        ProcessEvents();
        EXPECT_TRUE(fired);
    }
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// A document handed over while an export's panel is up opens after the
// export, which writes the document the panel was opened for.
TEST_F(ZavoWndFilesTest, ADocumentHandedOverWhileAnEarlierVersionsPanelIsUpOpensAfterIt)
{
    const std::string other = StyleDocument("other.zavo", {});
    const struct {
        int command;
        const char* written;
    } kCases[] = {{MainCommand::kFileExportAsVersion9File, "nine.orva"},
                  {MainCommand::kFileExportAsVersion10File, "ten.orva"},
                  {MainCommand::kFileExportAsVersion11File, "eleven.orvia"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.written);
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->SetShape(321, 240);
        bool openedUnderThePanel = true;
        Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
            Window()->OnFileOpen(other.c_str(), false);
            openedUnderThePanel = Window()->DocumentCount() > 1;
            run.fChoosePath(At(entry.written).c_str());
        }));
        Send(entry.command);
        EXPECT_FALSE(openedUnderThePanel);
        ZavoDoc written;
        ASSERT_TRUE(written.Load(At(entry.written).c_str(), true, false, nullptr));
        EXPECT_EQ(written.Width(), 321);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Untitled.zavo", "other.zavo"}));
        EXPECT_EQ(CurrentName(), "other.zavo");
        Send(MainCommand::kFileCloseAll);
    }
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// The same for the exports of the document and of its skeleton: the file
// handed over comes forward only once the export has written the document
// whose panel it was.
TEST_F(ZavoWndFilesTest, ADocumentHandedOverWhileAnExportsPanelIsUpOpensAfterIt)
{
    const std::string other = StyleDocument("other.zavo", {});
    const struct {
        int command;
        const char* written;
    } kCases[] = {{MainCommand::kFileExportFrameToSVG, "frame.svg"},
                  {MainCommand::kFileExportOBJ, "scene.obj"},
                  {MainCommand::kFileExportPOV, "scene.pov"},
                  {MainCommand::kFileExportSpine, "rig.anim"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.written);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->SetShape(321, 240);
        auto* rig = new BoneLayer;
        doc->AddLayer(rig);
        doc->SetSelLayer(rig, false, true);
        bool openedUnderThePanel = true;
        Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
            Window()->OnFileOpen(other.c_str(), false);
            openedUnderThePanel = Window()->DocumentCount() > 1;
            run.fChoosePath(At(entry.written).c_str());
        }));
        Send(entry.command);
        EXPECT_FALSE(openedUnderThePanel);
        EXPECT_TRUE(std::filesystem::exists(At(entry.written)));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Untitled.zavo", "other.zavo"}));
        EXPECT_EQ(CurrentName(), "other.zavo");
        Send(MainCommand::kFileCloseAll);
    }
    EXPECT_NE(Read(At("frame.svg")).find("width=\"321px\""), std::string::npos);
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// Files chosen in an import's panel all go into the document the panel was
// opened for; one handed over meanwhile comes forward after the last of them.
TEST_F(ZavoWndFilesTest, ADocumentHandedOverWhileAnImportPanelIsUpOpensAfterTheImport)
{
    const std::string other = StyleDocument("other.zavo", {});
    for (const char* name : {"a.svg", "b.svg"})
        std::ofstream(At(name)) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                   "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/></svg>";
    for (const char* name : {"a.obj", "b.obj"})
        std::ofstream(At(name)) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (const char* name : {"a.png", "b.png"}) {
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString(At(name))));
    }
    const struct {
        int command;
        const char* files;
    } cases[] = {
        {MainCommand::kImportAny, "\"a.svg\" \"b.svg\""},
        {MainCommand::kImportSVGFile, "\"a.svg\" \"b.svg\""},
        {MainCommand::kImportImage, "\"a.png\" \"b.png\""},
        {MainCommand::kImport3DModel, "\"a.obj\" \"b.obj\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        const int layers = doc->CountLayers();
        const int documents = Window()->DocumentCount();
        bool openedUnderThePanel = true;
        AnswerNextPanel("open", [&](QFileDialog* panel) {
            Window()->OnFileOpen(other.c_str(), false);
            openedUnderThePanel = Window()->DocumentCount() > documents;
            panel->setDirectory(QString::fromStdString(At("")));
            panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.files);
            static_cast<QDialog*>(panel)->accept();
        });
        Send(c.command);
        EXPECT_FALSE(openedUnderThePanel);
        EXPECT_EQ(doc->CountLayers(), layers + 2);
        EXPECT_EQ(CurrentName(), "other.zavo");
        EXPECT_EQ(Window()->CurrentDocument()->CountLayers(), layers);
        doc->fDirty = false;
        Send(MainCommand::kFileCloseAll);
    }
}

TEST_F(ZavoWndFilesTest, EarlierVersionsRefuseAnOpenDocumentsFileAndReportFailures)
{
    const std::string open = SavedDocument("open.orva");
    const std::string before = Read(open);
    Send(MainCommand::kFileNew);
    SendWithPath(MainCommand::kFileExportAsVersion9File, At("open"));  // written as open.orva: the open document's file
    EXPECT_EQ(Messages(), "This document could not be saved!");
    EXPECT_EQ(Read(open), before);
    gAlerts.clear();
    SendWithPath(MainCommand::kFileExportAsVersion10File, "/nowhere/at/all.orva");
    EXPECT_EQ(Messages(), "The document wasn't saved properly.");
}
