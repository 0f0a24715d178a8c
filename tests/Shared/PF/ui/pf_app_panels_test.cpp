/*
 * Drives the open, save and folder panels of PF_App without a user, and checks what the asking
 * handler receives and in which folder a panel starts. The panel tests first register an answer
 * with AnswerNextPanel and then make the dialog call, which returns once the answer has confirmed
 * or rejected the panel, so the order of the two matters. TypeAndAccept does the confirming, and
 * RecordingHandler keeps the resulting message. Whatever a test wants to know about the panel
 * itself is read inside the answer, while the panel still exists.
 */
#include "pf_app.h"

#include "pf_handler.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_savedialog.h"
#include "pf_view.h"

#include <QDir>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps a copy of what arrives, so the contents can be examined after the dialog call has
// returned, whatever became of the message it was handed.
class RecordingHandler : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override { fMessages.push_back(*message); }
    std::vector<PF_Message> fMessages;
};

class PF_AppPanelsTest : public PF_QtApplicationTest {
protected:
    // Types `text` into the panel's name field and confirms.
    static void TypeAndAccept(QFileDialog* panel, const QString& text)
    {
        // Qt's own file dialog gives its name field this object name; a native system panel would
        // have no such child. ASSERT_NE leaves just this helper, not the calling test.
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
        // going through the base class still runs the file dialog's version.
        static_cast<QDialog*>(panel)->accept();  // the panel's own check runs as for its button
    }

    RecordingHandler fHandler;
};

TEST_F(PF_AppPanelsTest, OpenPanelSendsTheChosenFile)
{
    const std::string picture = WriteFile("picture.PNG", "x");
    QStringList filters;
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        filters = panel->nameFilters();
        TypeAndAccept(panel, QString::fromStdString(picture));
    });
    EXPECT_TRUE(PF_App::OpenFileDialog(nullptr, "Import", &fHandler, 77, "*.png;*.JPG", nullptr, nullptr, false));
    // The semicolon turns into a space and `*.JPG` into lower case, which makes a single filter
    // entry. `picture.PNG` still passes it, so the extension is matched without regard to case.
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.png *.jpg")});
    ASSERT_EQ(fHandler.fMessages.size(), 1u);
    EXPECT_EQ(fHandler.fMessages[0].fWhat, 77);
    EXPECT_STREQ(fHandler.fMessages[0].GetString("path"), picture.c_str());
}

TEST_F(PF_AppPanelsTest, AChosenLinkGivesItsOriginal)
{
    std::filesystem::create_directories(At("originals"));
    const std::string original = WriteFile("originals/scene.zavo", "x");
    std::filesystem::create_symlink(original, At("link.zavo"));
    AnswerNextPanel("open", [&](QFileDialog* panel) { TypeAndAccept(panel, QString::fromStdString(At("link.zavo"))); });
    EXPECT_TRUE(PF_App::OpenFileDialog(nullptr, "Open", &fHandler, 3111, "*.zavo", nullptr, nullptr, false));
    ASSERT_EQ(fHandler.fMessages.size(), 1u);
    // The expected path is made canonical as well, because the scratch folder may itself lie
    // behind a link that resolving the choice would follow.
    EXPECT_STREQ(fHandler.fMessages[0].GetString("path"),
                 std::filesystem::canonical(original).string().c_str());
}

TEST_F(PF_AppPanelsTest, MultipleSelectionSendsOneSubMessageOfPaths)
{
    const std::vector<std::string> files = {WriteFile("a.zavo", "a"), WriteFile("b.zavo", "b"), WriteFile("c.zavo", "c")};
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        // The quoted names carry no folder, so they are looked up in the panel's directory, which
        // has to be set first.
        panel->setDirectory(QString::fromStdString(fFolder));
        TypeAndAccept(panel, QStringLiteral("\"a.zavo\" \"b.zavo\" \"c.zavo\""));
    });
    EXPECT_TRUE(PF_App::OpenFileDialog(nullptr, "Open", &fHandler, 3, nullptr, nullptr, nullptr, true));
    ASSERT_EQ(fHandler.fMessages.size(), 1u);
    // All the paths travel in one message: `path` holds a sub-message in which each path is a key
    // name and its value is an empty string.
    const PF_Message* chosen = fHandler.fMessages[0].GetMessage("path");
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->CountKeys(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(chosen->GetKeyName(i), files[i].c_str());
        EXPECT_STREQ(chosen->GetString(files[i].c_str()), "");
    }
}

// A view that asks for a file may be deleted while the panel runs: the choice
// then goes nowhere.
TEST_F(PF_AppPanelsTest, AChoiceOutlivedByTheViewThatAskedIsSentNowhere)
{
    class AskingView : public PF_View {
    public:
        explicit AskingView(std::vector<int>& received) : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fReceived(received) {}
        void HandleMessage(PF_Message* message) override { fReceived.push_back(message->fWhat); }
        // Refers to a list outside the view, so the result can be read after the view is gone.
        std::vector<int>& fReceived;
    };
    const std::string picture = WriteFile("picture.png", "x");
    // In the same order as `runs`. The index also picks what is typed: the picture for 0, the
    // folder for 1 and a new file name for 2.
    const std::function<void(PF_Handler*)> asks[] = {
        [](PF_Handler* h) { PF_App::OpenFileDialog(nullptr, "Import", h, 77, "*.png", nullptr, nullptr, false); },
        [](PF_Handler* h) { PF_App::ChooseFolderDialog(nullptr, "Where?", h, 77); },
        [&](PF_Handler* h) { PF_App::SaveFileDialog(nullptr, "Save", h, 77, "Scene.zavo", fFolder.c_str()); },
    };
    const char* const runs[] = {"open", "folder", "save"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(runs[i]);
        // The round with a living view comes first as a control: it receives 77, which shows that
        // the silence in the second round is due to the deletion.
        for (const bool deleted : {false, true}) {
            std::vector<int> received;
            auto* view = new AskingView(received);
            AnswerNextPanel(runs[i], [&](QFileDialog* panel) {
                if (deleted) {
                    delete view;
                    // Cleared so that the delete at the end of the loop body does nothing and the
                    // view is not freed twice.
                    view = nullptr;
                }
                TypeAndAccept(panel, QString::fromStdString(i == 0 ? picture : i == 1 ? fFolder : At("Scene.zavo")));
            });
            asks[i](view);
            EXPECT_EQ(received, deleted ? std::vector<int>{} : std::vector<int>{77});
            delete view;
        }
    }
}

TEST_F(PF_AppPanelsTest, CancelledOrFilteredOutChoicesSendNothing)
{
    AnswerNextPanel("open", [](QFileDialog* panel) { panel->reject(); });
    EXPECT_FALSE(PF_App::OpenFileDialog(nullptr, "Open", &fHandler, 3, nullptr, nullptr, nullptr, false));

    // A name typed past the filter is not of an allowed kind.
    const std::string text = WriteFile("notes.txt", "x");
    AnswerNextPanel("open", [&](QFileDialog* panel) { TypeAndAccept(panel, QString::fromStdString(text)); });
    EXPECT_FALSE(PF_App::OpenFileDialog(nullptr, "Open", &fHandler, 3, "*.png", nullptr, nullptr, false));

    AnswerNextPanel("folder", [](QFileDialog* panel) { panel->reject(); });
    EXPECT_FALSE(PF_App::ChooseFolderDialog(nullptr, "Where?", &fHandler, 5));
    AnswerNextPanel("save", [](QFileDialog* panel) { panel->reject(); });
    PF_App::SaveFileDialog(nullptr, "Save", &fHandler, 6, "Scene.zavo", fFolder.c_str());
    EXPECT_TRUE(fHandler.fMessages.empty());
}

TEST_F(PF_AppPanelsTest, SavePanelOffersTheDefaultNameAndAddsItsExtension)
{
    QString proposed;
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        // Read before anything is typed, so it is the proposal itself. The typed name has no
        // extension and takes `.zavo` from the proposed `Untitled.zavo`.
        proposed = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        EXPECT_EQ(panel->directory().absolutePath(), QString::fromStdString(fFolder));
        TypeAndAccept(panel, QStringLiteral("Walk cycle"));
    });
    PF_App::SaveFileDialog(nullptr, "Save As", &fHandler, 3112, "Untitled.zavo", fFolder.c_str());
    EXPECT_EQ(proposed, QStringLiteral("Untitled.zavo"));
    ASSERT_EQ(fHandler.fMessages.size(), 1u);
    EXPECT_EQ(fHandler.fMessages[0].fWhat, 3112);
    EXPECT_STREQ(fHandler.fMessages[0].GetString("path"), At("Walk cycle.zavo").c_str());
}

TEST_F(PF_AppPanelsTest, SaveDialogWithoutAnExtensionKeepsTheTypedName)
{
    std::unique_ptr<PF_SaveDialog> dialog(PF_SaveDialog::saveDialog());
    // `README` has no dot, so the accepted type gets an empty extension, and `notes` is then kept
    // as typed with nothing added.
    dialog->addAcceptedType("", PF_Path("README").Extension(), 0);
    EXPECT_STREQ(dialog->fAcceptedTypes[0].fExtension, "");
    dialog->fStartFolder = fFolder.c_str();
    AnswerNextPanel("save", [](QFileDialog* panel) { TypeAndAccept(panel, QStringLiteral("notes")); });
    ASSERT_TRUE(dialog->runModal());
    EXPECT_STREQ(dialog->fChosenPath, At("notes").c_str());
}

// An application whose document lies in `fDocumentFolder` (none when empty).
class DocumentApp : public PF_App {
public:
    DocumentApp() : PF_App("Zavo", nullptr, false) {}
    PF_Path CurrentDocumentFolder() override { return PF_Path(fDocumentFolder.c_str()); }
    std::string fDocumentFolder;
};

// Where each kind of panel starts: the current document's folder, else the
// last choice's folder, else the documents folder; never the working folder.
TEST_F(PF_AppPanelsTest, PanelsStartInTheDocumentsThenTheLastThenTheDocumentFolder)
{
    for (const char* folder : {"config", "home/Papers", "work", "picked", "docs", "exports"})
        std::filesystem::create_directories(At(folder));
    WriteFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(At("work"));
    // The dialog calls are static and are never given this object, yet setting its document folder
    // further down moves their start folder. It has to stay alive for the whole test.
    DocumentApp app;
    // Opens one panel of the given kind and returns the folder it started in, read before the
    // answer can change it. An empty `choose` cancels; otherwise that path is confirmed and
    // decides where later panels start.
    const auto startOf = [&](const char* kind, const std::string& choose = std::string()) {
        QString start;
        AnswerNextPanel(kind, [&](QFileDialog* panel) {
            start = panel->directory().absolutePath();
            if (choose.empty())
                panel->reject();
            else
                TypeAndAccept(panel, QString::fromStdString(choose));
        });
        if (std::string(kind) == "open")
            PF_App::OpenFileDialog(nullptr, "Open", &fHandler, 1, nullptr, nullptr, nullptr, false);
        else if (std::string(kind) == "folder")
            PF_App::ChooseFolderDialog(nullptr, "Choose", &fHandler, 2);
        else
            PF_App::SaveFileDialog(nullptr, "Save", &fHandler, 3, "Scene.zavo", nullptr);
        return start.toStdString();
    };
    for (const char* kind : {"open", "save", "folder"})
        EXPECT_EQ(startOf(kind), At("home/Papers")) << kind;
    // This panel still starts in `home/Papers`, because the start is read before the choice is
    // made. The chosen file's folder shows up in the next loop, for all three kinds alike.
    EXPECT_EQ(startOf("open", WriteFile("picked/tree.png", "x")), At("home/Papers"));
    for (const char* kind : {"open", "save", "folder"})
        EXPECT_EQ(startOf(kind), At("picked")) << kind;
    // A chosen file leaves its parent as the last folder, while a chosen folder leaves itself.
    EXPECT_EQ(startOf("folder", At("exports")), At("picked"));
    EXPECT_EQ(startOf("save"), At("exports")) << "a chosen folder is the last folder";
    app.fDocumentFolder = At("docs");
    for (const char* kind : {"open", "save", "folder"})
        EXPECT_EQ(startOf(kind), At("docs")) << kind;
    // A caller's own folder comes first.
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        EXPECT_EQ(panel->directory().absolutePath().toStdString(), At("exports"));
        panel->reject();
    });
    PF_App::SaveFileDialog(nullptr, "Save", &fHandler, 3, "Scene.zavo", At("exports").c_str());
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(working);
}

// The documents folder as `xdg-user-dir DOCUMENTS` reads it, and the home
// folder when the list names none or a folder that is not there.
TEST_F(PF_AppPanelsTest, TheDocumentsFolderComesFromTheUserDirsList)
{
    for (const char* folder : {"config", "home/Docs", "home/My \"Work\"", "elsewhere", "home/Last"})
        std::filesystem::create_directories(At(folder));
    // Of two entries the later one counts, giving `home/Last`. An escaped quote inside the value
    // stands for a plain quote. `$HOMEDocs` has no slash after `$HOME` and is not expanded, so
    // like a relative path it ends at the home folder.
    const struct {
        std::string list;  // "" for no list at all
        std::string documents;
    } cases[] = {
        {"", At("home")},
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", At("home/Docs")},
        {"XDG_DOCUMENTS_DIR=\"" + At("elsewhere") + "\"\n", At("elsewhere")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Work\\\"\"\n", At("home/My \"Work\"")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DOCUMENTS_DIR=\"$HOME/Last\"\n", At("home/Last")},
        {"XDG_DESKTOP_DIR=\"$HOME/Docs\"\n", At("home")},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", At("home")},
        {"XDG_DOCUMENTS_DIR=\"$HOMEDocs\"\n", At("home")},
        {"XDG_DOCUMENTS_DIR=\"relative/Docs\"\n", At("home")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n", At("home")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Each case starts without a list, so one left by an earlier case cannot decide the
        // result.
        std::filesystem::remove(At("config/user-dirs.dirs"));
        if (!c.list.empty())
            WriteFile("config/user-dirs.dirs", c.list);
        EXPECT_EQ(std::string(PF_App::PanelStartFolder(nullptr).Buffer()), c.documents);
    }
}

TEST_F(PF_AppPanelsTest, FolderChooserSendsTheFolder)
{
    std::filesystem::create_directories(At("Exports"));
    QString confirmTitle;
    // Starts at the value the test rejects, so an answer that never ran would fail the check.
    bool showsFiles = true;
    AnswerNextPanel("folder", [&](QFileDialog* panel) {
        confirmTitle = panel->labelText(QFileDialog::Accept);
        showsFiles = panel->fileMode() != QFileDialog::Directory;
        TypeAndAccept(panel, QString::fromStdString(At("Exports")));
    });
    EXPECT_TRUE(PF_App::ChooseFolderDialog(nullptr, "Choose a destination folder", &fHandler, 100002));
    EXPECT_EQ(confirmTitle, QStringLiteral("Choose"));
    EXPECT_FALSE(showsFiles);
    ASSERT_EQ(fHandler.fMessages.size(), 1u);
    EXPECT_EQ(fHandler.fMessages[0].fWhat, 100002);
    EXPECT_STREQ(fHandler.fMessages[0].GetString("path"), At("Exports").c_str());
}

}  // namespace

namespace {

// A panel shown before any window (the first start's content-folder question)
// leaves the program running when it closes: the main loop ends only when
// the test ends it.
TEST_F(PF_AppPanelsTest, AClosingPanelNeverEndsTheProgram)
{
    const std::function<void()> kPanels[] = {
        [&] { PF_App::OpenFileDialog(nullptr, "Import", &fHandler, 1, "*.png", nullptr, nullptr, false); },
        [&] { PF_App::SaveFileDialog(nullptr, "Save As", &fHandler, 2, "Untitled.zavo", fFolder.c_str()); },
        [&] { PF_App::ChooseFolderDialog(nullptr, "Choose", &fHandler, 3); },
    };
    const char* kKinds[] = {"open", "save", "folder"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kKinds[i]);
        AnswerNextPanel(kKinds[i], [](QFileDialog* panel) { panel->reject(); });
        // The zero timer fires once exec() is running, so the panel opens and closes inside the
        // main loop.
        QTimer::singleShot(0, [&, i] {
            kPanels[i]();
            // Starts counting after the panel has closed. An application that quits when its last
            // window closes would leave exec() with 0 during these 100 ms, so getting 7 shows that
            // the loop went on until it was told to end.
            QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
        });
        EXPECT_EQ(QApplication::exec(), 7) << "the program ended when the panel closed";
    }
}

}  // namespace
