// The File, Scripts and Help commands around the current document and the
// custom content folder: project settings, reveal, media refresh, comments
// and tags, workspaces, script installation, the manuals, the maker's pages
// and the autosave backups. Alerts run for real and are answered from the
// queue; the desktop and the browser are recorded.
#include "desktoprequests.h"
#include "filesizelimit.h"
#include "imagelayer.h"
#include "documenttabwnd.h"
#include "launchproducturl.h"
#include "layerwnd.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_contentview_qt.h"
#include "pf_dynamictext.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_openurl.h"
#include "pf_pathlist.h"
#include "pf_progressdialog.h"
#include "pf_smartalertlayer.h"
#include "pf_table.h"
#include "zavocommands.h"
#include "zavowndpanelstandins.h"
#include "zavoworkspacedialog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

// What an alert showed: its texts, its buttons and its default button.
struct ShownAlert {
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    // Stays -1 unless a button at index 0 to 3 carries the default flag, so a test can tell "no
    // default button" from "button 0 is the default".
    int defaultButton = -1;
};
// Filled by AnswerAlertWith alone, one entry per alert in the order they ran. Tests that read
// gAlerts look at a separate list, so an alert answered there does not count here.
std::vector<ShownAlert> gShown;
// One line per desktop request, the request's word then its path, such as "reveal " followed by
// the document's path. The word is checked too, so opening a folder and revealing it are told
// apart.
std::vector<std::string> gDesktop;
std::vector<std::string> gAddresses;
int gBeeps = 0;

// The button of the dialog's tree with this label; null for none.
const PF_Button* ButtonLabelled(const PF_View* view, const char* label)
{
    // The view itself is tried before its children, so the search runs depth first and the first
    // button with the label wins. A view that is no button makes the cast null and the search goes
    // on below it. The view must not be null, as its children are read next.
    if (const auto* button = dynamic_cast<const PF_Button*>(view); button && button->Label() == label)
        return button;
    for (const PF_View* child : view->Children())
        if (const PF_Button* found = ButtonLabelled(child, label))
            return found;
    return nullptr;
}

// The middle of the modal dialog's button with this label, in its window's pixels.
QPoint ButtonMiddle(const PF_Wnd& window, const char* label)
{
    // The dialog is taken to be the window's layer 0, as AnswerAlertWith does too. The search
    // starts from that layer's top views, so a button on another layer is not found.
    const PF_Layer* dialog = window.LayerAt(0);
    for (const PF_View* view : dialog->Views())
        if (const PF_Button* button = ButtonLabelled(view, label)) {
            // The button's frame is relative to its layer, while a click needs window pixels, so
            // the layer's own offset is added. With the layer at left 100 and the button from 20
            // to 60, x is 100 + (20 + 60) / 2 = 140.
            const PF_Rect frame = button->LayerFrame();
            return QPoint(dialog->Frame().left + (frame.left + frame.right) / 2,
                          dialog->Frame().top + (frame.top + frame.bottom) / 2);
        }
    // This marks the test as failed but does not stop it: the caller still gets a point, the
    // window's corner at 0, 0, and clicks there.
    ADD_FAILURE() << "no button " << label;
    return QPoint();
}

// Walks parent before children, so the texts keep the order of the view tree. The installer test
// relies on that order when it takes the last text as the explanation. Texts with an empty value
// are left out.
void CollectTexts(const PF_View* view, ShownAlert& alert)
{
    if (const auto* text = dynamic_cast<const PF_DynamicText*>(view); text && !text->Value().IsEmpty())
        alert.texts.emplace_back(text->Value().Buffer());
    for (const PF_View* child : view->Children())
        CollectTexts(child, alert);
}

// The application of the program as far as these commands ask it: its
// custom content folder.
class ContentApp : public RecordingApp {
public:
    // An empty content folder stays empty whatever kind is asked for, because appending a kind to
    // it would give a path that looks usable. A null kind gives the content folder itself.
    PF_Path UserSupportFilesFolder(const char* kind) override
    {
        PF_Path folder = fContent;
        if (kind && !folder.IsEmpty())
            folder.Append(kind);
        return folder;
    }
    // Empty until a test sets it, which stands for a user who has chosen no content folder. The
    // installer's first test depends on this starting state.
    PF_Path fContent;
};

// A timeline that notes the document it is given and its refreshes.
class RangeTimeline : public RecordingPanel {
public:
    // A null document is logged as ending at -1. The suffix " bound" shows the binding flag, so an
    // expectation without it also checks that the flag was false.
    void SetDoc(ZavoDoc* doc, bool binding) override
    {
        gLog.push_back("timeline doc ends at " + std::to_string(doc ? doc->EndFrame() : -1) +
                       (binding ? " bound" : ""));
    }
    void Refresh(int command) override { gLog.push_back("timeline refresh " + std::to_string(command)); }
};

}  // namespace

class ZavoWndMenuCommandsTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        // The program's application in place of the bare one, before the window.
        ZavoDocControllerHost::Install(nullptr);
        // The host was built on the application, so it has to go first, and it is uninstalled
        // before that so nothing reaches it while it is replaced. The new pair is made in the
        // opposite order: application, host, then the install.
        fHost.reset();
        fApp.reset();
        fApp = std::make_unique<ContentApp>();
        fHost = std::make_unique<ZavoDocHost>(*fApp);
        ZavoDocControllerHost::Install(fHost.get());
        // The window opens after the new host is installed, so it meets ContentApp from its start.
        // What follows needs the window to exist.
        Open();
        Window()->fParts = StandInParts();
        // The logs are emptied after the window has opened, so what its creation recorded does not
        // count in a test's expectations.
        gShown.clear();
        gDesktop.clear();
        gAddresses.clear();
        gBeeps = 0;
        gLog.clear();
        // Returning true tells the caller that the request was served, so no "nothing could show
        // it" alert follows. Tests of that alert install a hook that returns false, or remove the
        // hook to reach the real launcher.
        DesktopRequests::SetHook([](const char* request, const char* path) {
            gDesktop.push_back(std::string(request) + " " + path);
            return true;
        });
        PF_SetURLOpener([](const char* address) { gAddresses.emplace_back(address); });
        // The hook that was set before is kept, so TearDown can put it back instead of leaving
        // this one counting for later tests.
        fPreviousBeep = PF_SetBeepHook([] { ++gBeeps; });
    }
    void TearDown() override
    {
        // The hooks are process-wide, so they are undone even though the next test sets its own.
        // This comes before the base class takes the window down, so the recording ends with the
        // test body. A test that changed the desktop hook itself need not restore it.
        PF_SetBeepHook(fPreviousBeep);
        PF_SetURLOpener(nullptr);
        DesktopRequests::SetHook(nullptr);
        ZavoWndLifeTest::TearDown();
    }
    // The cast holds because SetUp replaces the base fixture's application with a ContentApp
    // before a test body runs.
    ContentApp& App() { return static_cast<ContentApp&>(*fApp); }
    // Answers the next alert with `button`, noting what it showed.
    static void AnswerAlertWith(int button)
    {
        // This only queues the answer; the callback runs when an alert comes up. Queued answers
        // are used in order, so calls must follow the order of the questions, mixed with those for
        // save and folder panels. The button number is captured by value because the callback
        // outlives this call.
        Answer(PF_ModalAnswer::Callback("alert", [button](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            const auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            ShownAlert alert;
            for (const PF_View* view : layer->Views())
                CollectTexts(view, alert);
            // Four button places are tried and empty ones skipped, so the labels are packed
            // together while defaultButton keeps the place's index. With places 0 and 2 filled and
            // 2 the default, there are two labels and defaultButton is 2.
            for (int i = 0; i < 4; ++i) {
                if (const PF_Button* shown = layer->Button(i)) {
                    alert.buttons.emplace_back(shown->Label().Buffer());
                    if (shown->fDefaultButton)
                        alert.defaultButton = i;
                }
            }
            // The record is stored before the button is pressed: pressing ends the alert, and with
            // it the layer the texts were read from.
            gShown.push_back(alert);
            run.fPressButton(button);
        }));
    }
    static bool Shows(const ShownAlert& alert, const std::string& text)
    {
        // Compares whole texts, not parts of them. For a piece of a longer text, search within the
        // entry, as the installer test does.
        return std::find(alert.texts.begin(), alert.texts.end(), text) != alert.texts.end();
    }
    std::string MakeFolder(const std::string& name)
    {
        // Creates missing parents as well and does not mind a folder that is already there, so
        // nested names such as "content/Workspace Templates/Comic" work in one call.
        std::filesystem::create_directories(At(name));
        return At(name);
    }

    PF_BeepHook fPreviousBeep = nullptr;
};

// --- Project settings, reveal and media ---

TEST_F(ZavoWndMenuCommandsTest, ProjectSettingsConfirmedGiveTheTimelineTheNewRangeAtOnce)
{
    Send(MainCommand::kFileNew);
    RangeTimeline timeline;
    // The timeline lives on this test's stack, and the window only holds a pointer to it. The
    // pointer is cleared at the end of the body, before the fixture's TearDown takes the window
    // down.
    Window()->fTimelineWnd = &timeline;
    for (const int end : {-1007, -1006}) {
        SCOPED_TRACE(end);
        gLog.clear();
        Window()->fParts.projectSettings = [end](ZavoWnd*, ZavoDoc* doc) {
            doc->SetEndFrame(doc->EndFrame() + 24);
            return end;
        };
        // Read before the command, since the dialog adds its 24 frames during it. If the document
        // ends at 240, the confirmed round must log "timeline doc ends at 264" followed by the
        // refresh.
        const int before = Window()->CurrentDocument()->EndFrame();
        Send(MainCommand::kFileProjectSettings);
        const std::string rebound = "timeline doc ends at " + std::to_string(before + 24);
        if (end == -1007)
            EXPECT_EQ(Joined(gLog), rebound + ", timeline refresh 1006");
        else
            EXPECT_EQ(Joined(gLog), "timeline refresh 1006") << "a cancelled dialog still refreshes";
    }
    Window()->fTimelineWnd = nullptr;
}

TEST_F(ZavoWndMenuCommandsTest, ShowInFolderRevealsOnlyADocumentWhoseFileIsThere)
{
    const std::string alert = "The document could not be revealed because the file was not found.";
    Send(MainCommand::kFileNew);
    // The alert runs inside Send, so its answer is queued first. The unsaved document has no file
    // on disk, which gives the same message as a file that has vanished.
    AnswerAlertWith(0);
    Send(MainCommand::kFileShowInFinder);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_TRUE(Shows(gShown[0], alert));
    EXPECT_TRUE(gDesktop.empty()) << "an unsaved document is never handed to the file browser";

    const std::string path = SavedDocument("walk.zavo");
    Send(MainCommand::kFileShowInFinder);
    EXPECT_EQ(gDesktop, std::vector<std::string>{"reveal " + path});
    EXPECT_EQ(gShown.size(), 1u);

    // The document stays open and keeps its path; only its file goes. The command therefore has to
    // look at the disk each time and cannot rely on the document having been saved once.
    std::filesystem::remove(path);
    AnswerAlertWith(0);
    Send(MainCommand::kFileShowInFinder);
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_TRUE(Shows(gShown[1], alert));
    EXPECT_EQ(gDesktop.size(), 1u);
}

TEST_F(ZavoWndMenuCommandsTest, RefreshMediaWithoutExternalFilesOnlyRedraws)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    // Starting from a clean document makes any change visible: if the refresh marked the document
    // as modified with no media to reload, the next check would catch it.
    doc->fDirty = false;
    Send(MainCommand::kFileRefreshMedia);
    EXPECT_FALSE(doc->fDirty);
    EXPECT_TRUE(gShown.empty());
    // From here there is no current document. No answers are queued, so the three commands must
    // return without asking anything.
    Window()->OnFileClose();
    Send(MainCommand::kFileRefreshMedia);
    Send(MainCommand::kFileProjectSettings);
    Send(MainCommand::kFileShowInFinder);
    EXPECT_TRUE(gShown.empty()) << "without a document nothing happens";
}

// --- Comments and tags ---

TEST_F(ZavoWndMenuCommandsTest, EachRemovalChoiceLeavesTheOtherKind)
{
    // The index is the button's place in the alert, in the order of the labels checked below.
    // Button 1 is Cancel and keeps both kinds; button 2 removes comments, so the tags stay; button
    // 3 is the reverse.
    const struct {
        int button;
        bool commentsStay, tagsStay;
    } cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {3, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        gShown.clear();
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->SetUserComments("draft");
        doc->SetUserTags("walk");
        // The layer gets its own comment and tag beside the document's, since the command has to
        // clear both levels. Clearing the document's alone would pass half of the checks below.
        doc->Layer(0)->SetUserComments("arm");
        doc->Layer(0)->SetUserTags("limb");
        AnswerAlertWith(c.button);
        Send(MainCommand::kFileRemoveCommentsAndTags);
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].buttons,
                  (std::vector<std::string>{"Remove All", "Cancel", "Remove Comments", "Remove Tags"}));
        EXPECT_EQ(gShown[0].defaultButton, -1) << "no button is the default";
        const std::string asked = std::string("Are you sure you want to remove comments and tags from the document: ") +
                                  doc->Name().Buffer() + "?";
        EXPECT_TRUE(Shows(gShown[0], asked));
        EXPECT_TRUE(Shows(gShown[0], "Warning: This action is not Undoable."));
        EXPECT_EQ(doc->UserComments() == PF_String("draft"), c.commentsStay);
        EXPECT_EQ(std::string(doc->Layer(0)->UserComments()) == "arm", c.commentsStay);
        EXPECT_EQ(doc->UserTags() == PF_String("walk"), c.tagsStay);
        EXPECT_EQ(std::string(doc->Layer(0)->UserTags()) == "limb", c.tagsStay);
        // The edits above left the document modified. Clearing the mark lets it close without a
        // save question, for which no answer is queued.
        doc->fDirty = false;
        Window()->OnFileClose();
    }
    gBeeps = 0;
    Send(MainCommand::kFileRemoveCommentsAndTags);
    EXPECT_EQ(gBeeps, 1) << "without a document only the beep";
    // Still the one alert of the last round, as the list is emptied at the start of each round. A
    // second entry would mean the command had asked without a document.
    EXPECT_EQ(gShown.size(), 1u);
}

// The layers panel lists layers by their tags: once they are removed, a
// layer no longer passes a tags filter it passed before.
TEST_F(ZavoWndMenuCommandsTest, TheLayersPanelFollowsTheRemovedTags)
{
    Window()->fParts.layers = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoLayersPanel* {
        return new LayerWnd(window, doc);
    };
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->Layer(0)->SetUserTags("limb");
    Send(MainCommand::kWindowLayers);
    auto* panel = dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
    ASSERT_NE(panel, nullptr);
    // Chooses the tags filter before the search word is set, so "limb" is matched against tags.
    // The message is owned by a temporary that lives until the end of this statement, long enough
    // for the call.
    panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kTagsContain).get());
    panel->SetSearchContextValue("limb", false);
    // Checked before the removal, so that the zero rows afterwards come from the removed tag and
    // not from a filter that never matched.
    ASSERT_EQ(panel->Table()->CountVisibleRows(), 1);
    AnswerAlertWith(3);  // Remove Tags
    Send(MainCommand::kFileRemoveCommentsAndTags);
    EXPECT_EQ(panel->Table()->CountVisibleRows(), 0);
    doc->fDirty = false;
    Window()->OnFileClose();
}

// A floating tab bar takes clicks while a dialog or an alert runs; a close
// from it must not take the document the question is about. It is asked once
// the question has ended, and refused here at its save question.
TEST_F(ZavoWndMenuCommandsTest, ADocumentClosedFromItsTabWhileAskedAboutStaysOpen)
{
    bool openWhileAsked = false;
    // Posts the notice a tab's close sends, then runs the event loop at once, while the question
    // is still up. A close that was merely put on the queue without regard to the question would
    // happen here, and the flag would record that the document had gone.
    const auto closeFromTab = [this, &openWhileAsked](ZavoDoc* doc) {
        PF_Message notice(AppNotice::kDocumentClosed);
        notice.SetPtr("ZavoDoc", doc);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
        ProcessEvents();
        openWhileAsked = Window()->DocumentCount() == 1 && Window()->CurrentDocument() == doc;
    };
    const struct {
        int command;
        const char* kind;  // of the modal run that asks, or none for the stand-in dialog
        bool canvasCommand;  // one the main layer takes first
    } cases[] = {{MainCommand::kFileProjectSettings, nullptr, false},
                 {MainCommand::kFileRemoveCommentsAndTags, "alert", false},
                 {MainCommand::kFileExportAnimation, "dialog", false},
                 {MainCommand::kDrawRandomLineWidth, "dialog", true},
                 {MainCommand::kDrawTraceImage, "dialog", true},
                 {MainCommand::kFileExportAsVersion9File, "save", false},
                 {MainCommand::kFileExportAsVersion11File, "save", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        // Tracing needs a picture to work on, so an image layer of 8 by 8 pixels is added and
        // selected. Initialize returns 0 when it succeeds; the const_cast is there because Image()
        // hands out a const picture.
        if (c.command == MainCommand::kDrawTraceImage) {
            auto* picture = new ImageLayer;
            doc->AddLayer(picture);
            ASSERT_EQ(const_cast<PF_BaseImage*>(picture->Image())->Initialize(8, 8, 32), 0);
            doc->SetSelLayer(picture, false, true);
        }
        doc->SetUserTags("walk");
        // Makes the postponed close raise its save question. That question is the proof that the
        // close was put off and not dropped.
        doc->fDirty = true;
        openWhileAsked = false;
        Window()->fParts.projectSettings = [&](ZavoWnd*, ZavoDoc* asked) {
            closeFromTab(asked);
            return -1007;
        };
        if (c.kind)
            Answer(PF_ModalAnswer::Callback(c.kind, [&](PF_ModalRun& run) {
                closeFromTab(doc);
                // Each kind of question ends in its own way: an alert by its button 0, a save
                // panel by a chosen path, and another dialog by the end code -1006. The close is
                // posted before this, while the question is still open.
                if (run.fPressButton)
                    run.fPressButton(0);
                else if (run.fChoosePath)
                    run.fChoosePath(At("earlier").c_str());
                else
                    run.fEnd(-1006);
            }));
        // This answer goes to a different queue from the one used for the question itself, so the
        // order of the two calls does not matter. It must still be unused until the question has
        // ended.
        AnswerAlert(2);  // Cancel, when the close asks to save the document
        if (c.canvasCommand)
            SendToLayer(c.command);
        else
            Send(c.command);
        // Gives the postponed close its turn. Without it the save question might not have come yet
        // and its answer would still be waiting.
        ProcessEvents();
        // The flag was reset to false before the command, so true also proves that the question
        // really ran and did not get skipped.
        EXPECT_TRUE(openWhileAsked);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(gAlertAnswers.empty()) << "the close asked to save once the question had ended";
        ASSERT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(Window()->CurrentDocument(), doc);
        if (c.command == MainCommand::kFileRemoveCommentsAndTags) {
            // Button 0 was pressed, which is Remove All. The close posted in the middle must not
            // stop the command from finishing its work on the same document.
            EXPECT_TRUE(doc->UserTags().IsEmpty()) << "the document asked about lost its tags";
        }
        if (c.command == MainCommand::kFileExportAsVersion9File) {
            // The path chosen above has no extension, yet the file found has one: the export adds
            // it. The next case checks the same for its own extension.
            EXPECT_TRUE(std::filesystem::exists(At("earlier.orva"))) << "the document asked about was written";
        }
        if (c.command == MainCommand::kFileExportAsVersion11File) {
            EXPECT_TRUE(std::filesystem::exists(At("earlier.orvia"))) << "the document asked about was written";
        }
        doc->fDirty = false;
        Window()->OnFileClose();
    }
}

// --- Content folder and workspaces ---

TEST_F(ZavoWndMenuCommandsTest, OpenContentFolderShowsOnlyAFolderThatIsThere)
{
    // Three failures come before the one success: no content folder set, a path where nothing
    // exists, and a path that is a plain file. The last one shows that existence is not enough; it
    // has to be a folder.
    Send(MainCommand::kFileOpenContentFolder);
    App().fContent = PF_Path(At("missing").c_str());
    Send(MainCommand::kFileOpenContentFolder);
    Write(At("file"), "x");
    App().fContent = PF_Path(At("file").c_str());
    Send(MainCommand::kFileOpenContentFolder);
    EXPECT_TRUE(gDesktop.empty());
    App().fContent = PF_Path(MakeFolder("content").c_str());
    Send(MainCommand::kFileOpenContentFolder);
    EXPECT_EQ(gDesktop, std::vector<std::string>{"open " + At("content")});
}

// Adds a content folder with one template, Comic, holding a nested page and a text file. The tests
// drive the New Workspace command through two questions, the dialog for the template and the save
// panel for the place.
class ZavoWndWorkspaceTest : public ZavoWndMenuCommandsTest {
protected:
    void SetUp() override
    {
        ZavoWndMenuCommandsTest::SetUp();
        fTemplate = MakeFolder("content/Workspace Templates/Comic");
        MakeFolder("content/Workspace Templates/Comic/Pages/Inks");
        Write(fTemplate + "/Pages/Inks/page1.png", "png bytes");
        Write(fTemplate + "/notes.txt", "notes");
        App().fContent = PF_Path(At("content").c_str());
    }
    // The dialog ends with `end`, the template chosen and the box as given.
    void ChooseInDialog(int end, bool createProject)
    {
        // The choice is filled in only for -1007, so a cancelled dialog hands it back untouched.
        // The template path is read when the dialog runs, not when this is called, so the fixture
        // must outlive the command.
        Window()->fParts.workspaceDialog = [this, end, createProject](ZavoWnd*, WorkspaceChoice& choice) {
            if (end == -1007) {
                choice.templatePath = PF_Path(fTemplate.c_str());
                choice.createProject = createProject;
            }
            return end;
        };
    }
    std::string fTemplate;
};

TEST_F(ZavoWndWorkspaceTest, CancellingTheDialogOrTheSavePanelCopiesNothing)
{
    ChooseInDialog(-1006, true);
    Send(MainCommand::kFileNewWorkspace);  // no save panel: none is answered
    ChooseInDialog(-1007, true);
    // The first round queued no save answer because none should be asked for; this one queues a
    // cancel. An empty queue afterwards shows that the save panel really came up in the second
    // round.
    Answer(PF_ModalAnswer::Cancel("save"));
    Send(MainCommand::kFileNewWorkspace);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(std::filesystem::exists(At("Comic")));
    EXPECT_EQ(Window()->DocumentCount(), 0);
}

TEST_F(ZavoWndWorkspaceTest, WithoutAProjectTheFolderIsCopiedAndNothingOpens)
{
    ChooseInDialog(-1007, false);
    Answer(PF_ModalAnswer::Path("save", At("My Comic").c_str()));
    Send(MainCommand::kFileNewWorkspace);
    EXPECT_EQ(Read(At("My Comic/Pages/Inks/page1.png")), "png bytes");
    EXPECT_EQ(Read(At("My Comic/notes.txt")), "notes");
    EXPECT_FALSE(std::filesystem::exists(At("My Comic/My Comic.zavo")));
    EXPECT_EQ(Window()->DocumentCount(), 0);
}

// A big template takes a while to copy: the progress it copies behind has a
// Cancel, which ends the command with no alert.
TEST_F(ZavoWndWorkspaceTest, TheCopyCanBeCancelledFromItsProgress)
{
    ChooseInDialog(-1007, false);
    Answer(PF_ModalAnswer::Path("save", At("Cancelled").c_str()));
    bool cancellable = false;
    // With an interval of 0 the timer fires again on every turn of the event loop, so it keeps
    // looking until the progress dialog is there. It stops itself then, so the cancel is sent
    // once.
    QTimer watch;  // the save panel runs the loop first: the progress is waited for
    QObject::connect(&watch, &QTimer::timeout, [&] {
        PF_ProgressDialog* progress = ShownProgressDialog();
        if (!progress)
            return;
        watch.stop();
        cancellable = progress->fCancellable;
        PF_Message cancel(PF_ProgressDialog::kCancelRequested);  // what its Cancel button sends
        progress->HandleMessage(&cancel);
    });
    watch.start(0);
    gAlerts.clear();
    Send(MainCommand::kFileNewWorkspace);
    EXPECT_TRUE(cancellable);
    // The text after << is built only when the check fails, so gAlerts[0] is not read from an
    // empty list.
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0].fMessage;
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// A quit asked for and a file handed over while the template copies wait
// for the copy, then follow it, whether it made a project or not.
TEST_F(ZavoWndWorkspaceTest, AQuitOrAFileHandedOverDuringTheCopyFollowsIt)
{
    for (const bool createProject : {false, true}) {
        SCOPED_TRACE(createProject ? "with a project" : "without a project");
        const std::string handedOver = SavedDocument(createProject ? "second.zavo" : "first.zavo");
        // SavedDocument leaves its document open, so it is closed here; otherwise finding it open
        // at the end would prove nothing. The count is taken after this, because the document
        // opened in the first round is still there in the second.
        Send(MainCommand::kFileClose);
        const int before = Window()->DocumentCount();
        ChooseInDialog(-1007, createProject);
        Answer(PF_ModalAnswer::Path("save", At(createProject ? "With" : "Without").c_str()));
        QuitRequests quits;
        bool refused = false;
        QTimer watch;  // the save panel runs the loop first: the progress is waited for
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!ShownProgressDialog())
                return;
            watch.stop();
            // A false answer means the window refuses to close while the copy runs. The request is
            // not lost: the count of quits has to reach 1 after the command.
            refused = !Window()->CloseOK();
            Window()->OpenFile(handedOver.c_str(), false);
        });
        watch.start(0);
        Send(MainCommand::kFileNewWorkspace);
        EXPECT_TRUE(refused);
        EXPECT_EQ(quits.fCount, 1);
        // One more document for the file handed over, and another when the workspace made a
        // project. With one document open before, the round with a project ends at 3.
        EXPECT_EQ(Window()->DocumentCount(), before + (createProject ? 2 : 1));
        EXPECT_GE(Window()->DocumentIsOpen(handedOver.c_str()), 0);
    }
}

// A disk too full for the template's files, or for the new project, is
// reported with what could not be written, the project also with why; nothing
// is opened.
TEST_F(ZavoWndWorkspaceTest, AWorkspaceThatCannotBeWrittenIsReported)
{
    // The room is a limit on a file's size in bytes. With 4, neither the 9 bytes of the page nor
    // the 5 of the notes fit, so copying the template fails. With 64 both fit and the copy
    // succeeds, but the new project does not, which leads to the other message.
    const struct {
        const char* folder;
        rlim_t room;
        const char* message;
        std::string explanation;
        std::string because;  // a part of the detail
    } kCases[] = {{"Too Small", 4, "The workspace could not be created.", At("Too Small"), ""},
                  {"No Project", 64, "This document could not be saved!", At("No Project/No Project.zavo"),
                   std::strerror(EFBIG)}};
    for (const auto& c : kCases) {
        gAlerts.clear();
        ChooseInDialog(-1007, true);
        Answer(PF_ModalAnswer::Path("save", At(c.folder).c_str()));
        {
            // The inner block keeps the limit to this one command. It is lifted before the checks,
            // so later writes by the test have their full room.
            FileSizeLimit full(c.room);
            Send(MainCommand::kFileNewWorkspace);
        }
        ASSERT_EQ(gAlerts.size(), 1u) << c.folder;
        EXPECT_EQ(gAlerts[0].fMessage, c.message) << c.folder;
        EXPECT_EQ(gAlerts[0].fExplanation, c.explanation) << c.folder;
        EXPECT_NE(gAlerts[0].fDetail.find(c.because), std::string::npos) << gAlerts[0].fDetail;
        EXPECT_EQ(Window()->DocumentCount(), 0) << c.folder;
    }
}

// A workspace placed in its own template, directly or through a link, would
// copy its own copy again and again: it is refused before anything is copied.
TEST_F(ZavoWndWorkspaceTest, AWorkspaceInsideItsTemplateIsRefused)
{
    std::filesystem::create_directory_symlink(fTemplate, At("link to comic"));
    // The second place names the template only through the link, so comparing the paths as text
    // would not notice it. The command has to compare where the paths really lead.
    for (const std::string& place : {fTemplate + "/Pages/Comic", At("link to comic/Comic")}) {
        SCOPED_TRACE(place);
        gAlerts.clear();
        ChooseInDialog(-1007, true);
        Answer(PF_ModalAnswer::Path("save", place.c_str()));
        Send(MainCommand::kFileNewWorkspace);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].fMessage, "The workspace could not be created.");
        EXPECT_EQ(gAlerts[0].fDetail, "A workspace cannot be placed inside the template it copies.");
        EXPECT_FALSE(std::filesystem::exists(fTemplate + "/Pages/Comic"));
        // This is where the place given through the link really lies, so the checks on the
        // template's own folder cover both places.
        EXPECT_FALSE(std::filesystem::exists(fTemplate + "/Comic"));
        EXPECT_FALSE(std::filesystem::exists(fTemplate + "/Comic.zavo"));
        EXPECT_EQ(Window()->DocumentCount(), 0);
    }
    // Beside the template, under a name that begins as its name does, is elsewhere.
    ChooseInDialog(-1007, false);
    Answer(PF_ModalAnswer::Path("save", (fTemplate + " 2").c_str()));
    Send(MainCommand::kFileNewWorkspace);
    EXPECT_EQ(Read(fTemplate + " 2/notes.txt"), "notes");
}

TEST_F(ZavoWndWorkspaceTest, ANewProjectIsNamedAfterTheWorkspaceAndOpened)
{
    ChooseInDialog(-1007, true);
    std::string proposed;
    Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
        auto* panel = static_cast<QFileDialog*>(run.fPanel);
        // The name is read while the panel is open and before a path is chosen, as it is the
        // panel's own proposal. value(0) gives an empty string if nothing is selected, and the
        // check below then fails without a crash.
        proposed = panel->selectedFiles().value(0).toStdString();
        run.fChoosePath(At("Comic").c_str());
    }));
    Send(MainCommand::kFileNewWorkspace);
    EXPECT_EQ(std::filesystem::path(proposed).filename(), "Comic") << "the template's name is proposed";
    const std::string project = At("Comic/Comic.zavo");
    ASSERT_TRUE(std::filesystem::exists(project));
    EXPECT_EQ(Read(At("Comic/notes.txt")), "notes");
    ASSERT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(std::string(Window()->CurrentDocument()->Path().Buffer()), project);
    // A layer with the default name shows that the project is a fresh document. The next test uses
    // a layer named "Cover" to recognise one that was already there.
    EXPECT_EQ(std::string(Window()->CurrentDocument()->Layer(0)->Name()), "Layer 1");
}

// A template may bring its project already, and a workspace may go into a
// folder that holds one: the document there, or the one a link there names,
// is opened as it is, never saved over with an empty one.
TEST_F(ZavoWndWorkspaceTest, AProjectAlreadyInTheWorkspaceIsOpenedNotReplaced)
{
    const auto saveStarter = [this](const std::string& path) {
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->Layer(0)->SetName("Cover");
        // The assertion returns from this lambda and not from the test, which is why the lambda
        // must return nothing. A failed save therefore marks the test as failed but lets it go on.
        ASSERT_TRUE(SaveCurrentDocument(path));
        Window()->CurrentDocument()->fDirty = false;
        Window()->OnFileClose();
    };
    saveStarter(At("starter.zavo"));
    const struct {
        const char* name;
        std::function<void(const std::string&)> place;  // the starter at this path
        bool linked;  // opened as the file the link names
    } cases[] = {
        {"a document", saveStarter, false},
        {"a link", [this](const std::string& path) { std::filesystem::create_symlink(At("starter.zavo"), path); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("Comic with ") + c.name;
        // The document in the template is named after the workspace to be made, such as "Comic
        // with a link.zavo". Its copy thus lands exactly where the command would write the new
        // project, which is the clash being tested.
        const std::string brought = fTemplate + "/" + folder + ".zavo";
        c.place(brought);
        ChooseInDialog(-1007, true);
        Answer(PF_ModalAnswer::Path("save", At(folder).c_str()));
        Send(MainCommand::kFileNewWorkspace);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        // For the link the document's path must be the file it points to, so a later save reaches
        // that file and does not replace the link.
        EXPECT_EQ(std::string(Window()->CurrentDocument()->Path().Buffer()),
                  c.linked ? At("starter.zavo") : At(folder + "/" + folder + ".zavo"));
        EXPECT_EQ(std::string(Window()->CurrentDocument()->Layer(0)->Name()), "Cover");
        Window()->OnFileClose();
        // Opens the original afresh from disk. Had the command written an empty project through
        // the link, the layer would no longer be called "Cover".
        SendWithPath(PF_MessageId::kFileOpen, At("starter.zavo"));
        ASSERT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(std::string(Window()->CurrentDocument()->Layer(0)->Name()), "Cover") << "the linked file stays";
        Window()->OnFileClose();
        // The template is shared by the cases, so what this one put there is removed before the
        // next copies it.
        std::filesystem::remove(brought);
    }
}

// Without templates the New Workspace dialog offers to show where they go:
// its button opens the custom content folder, and Close ends the command.
TEST_F(ZavoWndMenuCommandsTest, TheEmptyWorkspaceDialogShowsTheContentFolder)
{
    App().fContent = PF_Path(MakeFolder("content").c_str());
    Window()->fParts.workspaceDialog = [](ZavoWnd* window, WorkspaceChoice& choice) {
        return ZavoWorkspaceDialog::Run(window, choice) ? PF_Dialog::kOK : PF_Dialog::kCancel;
    };
    std::vector<std::string> shown;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        auto* view = static_cast<PFi_ContentView*>(run.fPanel);
        Click(view, ButtonMiddle(*view->Window(), "Reveal Workspaces Folder"));
        // Copied between the two clicks, so the request is tied to the reveal button and cannot
        // have come from Close.
        shown = gDesktop;
        Click(view, ButtonMiddle(*view->Window(), "Close"));
    }));
    Send(MainCommand::kFileNewWorkspace);
    EXPECT_EQ(shown, std::vector<std::string>{"open " + At("content")});
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // The test made only the content folder, so the templates folder inside it was created by the
    // command. The one shown to the user is still the content folder.
    EXPECT_TRUE(std::filesystem::is_directory(At("content/Workspace Templates")));
    EXPECT_EQ(Window()->DocumentCount(), 0);
}

// --- Script installation ---

TEST_F(ZavoWndMenuCommandsTest, WithoutAContentFolderTheInstallerNeverAsksForAPackage)
{
    AnswerAlertWith(1);  // No
    Send(MainCommand::kScriptsInstallScript);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_TRUE(Shows(gShown[0], "To install a script you must first set up a folder for your custom content."));
    EXPECT_EQ(gShown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    // Yes: the folder panel chooses the content folder, and that is all.
    AnswerAlertWith(0);
    Answer(PF_ModalAnswer::Path("folder", MakeFolder("chosen").c_str()));
    Send(MainCommand::kScriptsInstallScript);
    // The whole log has to be this one entry: the choice is passed on to the application and no
    // installation follows in the same command.
    EXPECT_EQ(Joined(gLog), "app 1011") << "the application makes the chosen folder the content folder";
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

TEST_F(ZavoWndMenuCommandsTest, WithAContentFolderTheInstallerExplainsAndAsksForThePackage)
{
    App().fContent = PF_Path(MakeFolder("content").c_str());
    std::vector<std::string> installs;
    Window()->fParts.installScript = [&](const char* path, bool overwrite, const std::atomic<bool>*) {
        installs.push_back(std::string(path) + (overwrite ? " overwrite" : ""));
        return 0;
    };
    AnswerAlertWith(0);
    Answer(PF_ModalAnswer::Path("folder", MakeFolder("package").c_str()));
    AnswerAlertWith(0);  // Installation Complete!
    Send(MainCommand::kScriptsInstallScript);
    ASSERT_EQ(gShown.size(), 2u);
    const std::string layout = "Your Script Folder\n--> menu\n--> ScriptResources\n--> tool\n--> utility\n\n";
    ASSERT_FALSE(gShown[0].texts.empty());
    // The explanation is the last text in the alert's tree. It is longer than the layout, so the
    // test searches inside it instead of comparing it whole.
    EXPECT_NE(gShown[0].texts.back().find(layout), std::string::npos) << gShown[0].texts.back();
    EXPECT_NE(gShown[0].texts.back().find("to designate the hierarchy for display"), std::string::npos);
    EXPECT_EQ(gShown[0].buttons, (std::vector<std::string>{"Select A Script Folder", "Cancel"}));
    EXPECT_EQ(installs, std::vector<std::string>{At("package")});
    EXPECT_TRUE(Shows(gShown[1], "Installation Complete!"));
}

TEST_F(ZavoWndMenuCommandsTest, AnInstallationEndsInOneAlertAndOnlyAConflictIsTriedAgain)
{
    const struct {
        std::vector<int> codes;    // what the installer answers, call by call
        std::vector<int> answers;  // the buttons pressed, alert by alert
        int calls;
        const char* message;  // of the last alert
        const char* explanation;
    } cases[] = {
        {{0}, {0}, 1, "Installation Complete!", nullptr},
        {{-12, 0}, {0, 0}, 2, "Installation Complete!", nullptr},
        {{-12}, {1}, 1, "There is a conflict with one or more existing items already installed!",
         "Do you want to overwrite the existing files and install anyway?"},
        {{-6}, {0}, 1, "No files were found to install!",
         "The folder you selected is missing the files to install or does not have the required structure for "
         "identifying the files to install."},
        {{-7}, {0}, 1, "Installation failed!", "An error occurred copying files to their destination."},
        {{-14}, {0}, 1, "Installation failed!",
         "An existing item could not be removed in order to replace it."},
        {{-3}, {0}, 1, "Installation failed!", "An error (-3) caused the failure."},
        // An installer that still finds a conflict when told to overwrite
        // fails instead of asking for ever.
        {{-12, -12}, {0, 0}, 2, "Installation failed!", "An error (-12) caused the failure."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codes.front()) + " then " + std::to_string(c.codes.back()));
        gShown.clear();
        std::vector<bool> overwrites;
        Window()->fParts.installScript = [&](const char*, bool overwrite, const std::atomic<bool>*) {
            overwrites.push_back(overwrite);
            // Gives the codes call by call and repeats the last one if there are more calls than
            // codes. For {-12, 0} the first call has size 1 and takes index 0, a conflict; the
            // second takes index 1, success. The index cannot run past the end, so an extra call
            // shows up in the count.
            return c.codes[std::min(overwrites.size(), c.codes.size()) - 1];
        };
        for (int answer : c.answers)
            AnswerAlertWith(answer);
        // The package's path travels with the command, so neither the content folder question, the
        // explanation nor the folder panel comes up. That is why the number of alerts can equal
        // the number of answers listed.
        SendWithPath(MainCommand::kScriptsInstallScript, At("package"));
        EXPECT_EQ(static_cast<int>(overwrites.size()), c.calls);
        if (c.calls == 2) {
            // Files may be overwritten only after the user has agreed, so the first call must say
            // false and the second true.
            EXPECT_EQ(overwrites, (std::vector<bool>{false, true}));
        }
        // This stops the test when the counts differ, which also keeps back() below from reading
        // an empty list.
        ASSERT_EQ(gShown.size(), c.answers.size());
        EXPECT_TRUE(Shows(gShown.back(), c.message));
        if (c.explanation) {
            EXPECT_TRUE(Shows(gShown.back(), c.explanation));
        }
    }
}

// A big package takes a while to copy: the copying runs on a worker behind a
// progress dialog naming the package, and its Cancel ends the install with
// no alert and no reload.
TEST_F(ZavoWndMenuCommandsTest, APackageIsCopiedOnAWorkerBehindAProgressDialogWithCancel)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "installed");
        gShown.clear();
        const std::thread::id mainThread = std::this_thread::get_id();
        bool onWorker = false, served = false;
        std::string named;
        Window()->fParts.installScript = [&](const char*, bool, const std::atomic<bool>* cancel) {
            // Written on the copying thread and read on the main one after the command has
            // returned, when the copying has ended.
            onWorker = std::this_thread::get_id() != mainThread;
            if (!cancelled)
                return 0;
            // Bounded, so that a dialog that never cancels fails the test instead of hanging it.
            for (int i = 0; i < 10000 && !(cancel && cancel->load()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The code -15 reports a cancelled copy. It must end the command quietly, unlike the
            // other negative codes, which lead to an alert.
            return cancel && cancel->load() ? -15 : 0;
        };
        // Fires on the first turn of the event loop after the command starts. The dialog has to be
        // up by then, even in the round where the copying returns at once.
        QTimer::singleShot(0, [&] {
            PF_ProgressDialog* progress = ShownProgressDialog();
            served = progress && progress->fCancellable;
            if (progress)
                named = progress->fProgressMessage->Buffer();
            if (progress && cancelled) {
                PF_Message cancel(PF_ProgressDialog::kCancelRequested);  // what its Cancel button sends
                // Sets off the cancel that the worker polls for through its atomic flag. The flag
                // is the one thing the two threads share for this, so the worker notices it on its
                // next check, about a millisecond later.
                progress->HandleMessage(&cancel);
            }
        });
        if (!cancelled)
            AnswerAlertWith(0);  // Installation Complete!
        SendWithPath(MainCommand::kScriptsInstallScript, At("My Package"));
        EXPECT_TRUE(onWorker);
        EXPECT_TRUE(served) << "the main loop waited for the copying";
        EXPECT_EQ(named, "Reading: My Package");
        EXPECT_EQ(gShown.size(), cancelled ? 0u : 1u);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
}

// --- Help ---

TEST_F(ZavoWndMenuCommandsTest, TheMakersPagesOpenInTheBrowser)
{
    const std::pair<int, const char*> cases[] = {
        {MainCommand::kHelpOnlineTutorials, "tutorials"},
        {MainCommand::kHelpCommunityForums, "forum"},
        {MainCommand::kHelpTechnicalSupport, "support"},
        {MainCommand::kHelpOnlineVideoGallery, "gallery"},
        {MainCommand::kHelpDownloadBonusContentPack, "free_content"},
        {MainCommand::kHelpBuyContent, "buy_content"},
        {MainCommand::kScriptsOtherPopularScripts, "scripts"},
        {MainCommand::kScriptsScriptingDocumentation, "scripting_docs"},
    };
    std::vector<std::string> expected;
    for (const auto& [command, kind] : cases) {
        Send(command);
        // The expected address is taken from the same function the program uses, so the test
        // checks which page belongs to which command and not the addresses themselves.
        expected.push_back(ProductBaseURL(kind).Buffer());
    }
    EXPECT_EQ(gAddresses, expected);
    // The update check goes to the application, which owns the feed.
    Send(MainCommand::kHelpCheckForUpdates);
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "app 3723"), gLog.end());
}

TEST_F(ZavoWndMenuCommandsTest, HelpAndTheTutorialOpenTheManualsFirstPage)
{
    Send(MainCommand::kHelpHelp);
    Send(MainCommand::kHelpTutorials);
    const std::string index = std::string(PF_App::ResourcesDir().Buffer()) + "/manual/index.html";
    // Both commands lead to the same file, and each must make its own request.
    EXPECT_EQ(gDesktop, (std::vector<std::string>{"open " + index, "open " + index}));
}

// Where nothing can show the manual (no launcher, or a launcher that finds no
// browser and says so only by its status, later), an alert says so and names
// the manual's file.
TEST_F(ZavoWndMenuCommandsTest, HelpWithNothingToShowTheManualSaysWhereItLies)
{
    const std::string index = std::string(PF_App::ResourcesDir().Buffer()) + "/manual/index.html";
    const std::string bin = MakeFolder("bin");
    Write(bin + "/xdg-open", "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    // The script has to be executable, or the search along PATH would pass over it.
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    for (const bool launcher : {false, true}) {
        SCOPED_TRACE(launcher ? "xdg-open finds no browser" : "no launcher at all");
        gAlerts.clear();
        if (launcher) {
            // Without the hook the request takes the real route to xdg-open. The folder of the
            // fake one stands first in PATH, so it is found before an installed one.
            DesktopRequests::SetHook(nullptr);
            setenv("PATH", (bin + ":" + path).c_str(), 1);
        } else {
            DesktopRequests::SetHook([](const char*, const char*) { return false; });
        }
        Send(MainCommand::kHelpHelp);
        QElapsedTimer waited;
        waited.start();
        // The launcher's failure is known only when its process ends, and that news arrives
        // through the event loop, so events are handled while waiting. The 30 seconds are an upper
        // bound; the loop leaves as soon as the alert is there.
        while (gAlerts.empty() && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Put back before the assertion, which could leave the test early and pass the changed
        // PATH on to the tests after it.
        setenv("PATH", path.c_str(), 1);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].fMessage, "No program to show the manual was found.");
        EXPECT_EQ(gAlerts[0].fExplanation, "Open this file in a web browser:");
        EXPECT_EQ(gAlerts[0].fDetail, index);
    }
}

TEST_F(ZavoWndMenuCommandsTest, ShowAutosaveFilesMakesTheBackupsFolderAndShowsIt)
{
    Send(MainCommand::kFileNew);
    Window()->UpdateAutosavePath();
    const std::string backups = At("autosave/Backups");
    // Confirms that the folder is not there yet, so finding it after the command proves that the
    // command made it. UpdateAutosavePath sets the path without creating Backups.
    ASSERT_FALSE(std::filesystem::exists(backups));
    Send(MainCommand::kHelpShowAutosaveFiles);
    EXPECT_TRUE(std::filesystem::is_directory(backups));
    EXPECT_EQ(gDesktop, std::vector<std::string>{"reveal " + backups});
    Send(MainCommand::kHelpShowAutosaveFiles);
    EXPECT_EQ(gDesktop.size(), 2u) << "a folder that is there is shown again";
}

// A file or a pipe where the folder belongs is never shown as the backups.
TEST_F(ZavoWndMenuCommandsTest, ShowAutosaveFilesWithSomethingElseInTheFoldersPlaceSaysSo)
{
    Send(MainCommand::kFileNew);
    Window()->UpdateAutosavePath();
    const std::string backups = At("autosave/Backups");
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a file");
        // Does nothing in the first round, when the path is still free, and clears away the plain
        // file in the second so that the pipe can take its name.
        std::filesystem::remove(backups);
        if (pipe)
            ASSERT_EQ(mkfifo(backups.c_str(), 0600), 0);
        else
            Write(backups, "not a folder");
        gAlerts.clear();
        gDesktop.clear();
        Send(MainCommand::kHelpShowAutosaveFiles);
        EXPECT_TRUE(gDesktop.empty());
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].fMessage, "The folder of autosave backups could not be made.");
        EXPECT_EQ(gAlerts[0].fDetail, backups);
    }
    std::filesystem::remove(backups);
}

// Where nothing can show the folder, an alert says so and names it.
TEST_F(ZavoWndMenuCommandsTest, ShowAutosaveFilesWithNothingToShowThemSaysWhereTheyLie)
{
    Send(MainCommand::kFileNew);
    Window()->UpdateAutosavePath();
    DesktopRequests::SetHook([](const char*, const char*) { return false; });
    gAlerts.clear();
    Send(MainCommand::kHelpShowAutosaveFiles);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage, "No file browser to show the autosave backups was found.");
    EXPECT_EQ(gAlerts[0].fExplanation, "The backups are in this folder:");
    EXPECT_EQ(gAlerts[0].fDetail, At("autosave/Backups"));
}

// --- The file manager on the session bus ---

namespace {

// The freedesktop file manager interface: the items it was asked to show.
class StubFileManager : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves other calls to Qt's bus code, which answers them with an error.
        // ShowItems is recorded and answered here, and true says that it has been dealt with.
        if (message.member() != QStringLiteral("ShowItems"))
            return false;
        fItems = message.arguments().value(0).toStringList();
        fStartup = message.arguments().value(1).toString();
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }
    QStringList fItems;
    // The starting value differs from an empty string, so the test can tell a call that passed an
    // empty second argument from no call at all.
    QString fStartup = QStringLiteral("(none)");
};

}  // namespace

// The DISABLED_ prefix keeps this out of a normal run, where it would claim the file manager's
// name on the user's own session bus. It runs in the child process started by
// ShowInFolderAsksTheFileManagerOnAPrivateSessionBus.
TEST_F(ZavoWndMenuCommandsTest, DISABLED_OnABusTheFileManagerIsAskedToShowTheFile)
{
    DesktopRequests::SetHook(nullptr);
    // A second connection of its own, named "stub", makes the fake file manager a separate peer on
    // the bus from the program's connection.
    QDBusConnection stubBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stub"));
    ASSERT_TRUE(stubBus.isConnected());
    StubFileManager fileManager;
    ASSERT_TRUE(stubBus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    // The name is claimed after the object is in place, so a caller that sees the service can
    // already reach it.
    ASSERT_TRUE(stubBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    const std::string path = SavedDocument("walk run.zavo");
    Send(MainCommand::kFileShowInFinder);
    QElapsedTimer waited;
    waited.start();
    // The stub lives in this same process, so the call reaches it only while events are being
    // handled. Sleeping alone would never let it arrive.
    while (fileManager.fItems.isEmpty() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The item has to be a file URL with special characters encoded, so the space in "walk
    // run.zavo" becomes %20.
    EXPECT_EQ(fileManager.fItems, QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString(
                                      QUrl::FullyEncoded)});
    EXPECT_EQ(fileManager.fStartup, QString());
    EXPECT_TRUE(gShown.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("stub"));
}

// Without a file manager on the bus, xdg-open gets the folder as its one
// argument: a name that a shell would split or run stays whole.
TEST_F(ZavoWndMenuCommandsTest, DISABLED_OnABusWithoutAFileManagerXdgOpenShowsTheFolder)
{
    DesktopRequests::SetHook(nullptr);
    const std::string bin = MakeFolder("bin");
    const std::string record = At("xdg-open.args");
    // The fake xdg-open writes its argument count and arguments to a ".part" file and renames it
    // when done. The record therefore appears complete or not at all, and the wait below cannot
    // read half of it.
    Write(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record + ".part' && mv '" + record +
                                 ".part' '" + record + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    MakeFolder("scenes; touch pwned $(id)");
    const std::string document = SavedDocument("scenes; touch pwned $(id)/walk.zavo");
    Send(MainCommand::kFileShowInFinder);
    // PATH is restored straight after the command, so xdg-open has to be looked up within Send and
    // not at some later turn of the loop.
    setenv("PATH", path.c_str(), 1);
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(record) && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The first line is the number of arguments, the second the folder. A name split at its spaces
    // would give a larger count and more lines.
    EXPECT_EQ(Read(record), "1\n" + std::filesystem::path(document).parent_path().string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(At("pwned")));
}

// xdg-open that finds no program to show the folder with tells so only when
// it ends; the window says then that the document could not be revealed,
// from the File menu and from the document tab bar's menu alike.
TEST_F(ZavoWndMenuCommandsTest, DISABLED_OnABusWithoutAFileManagerAFailedXdgOpenIsReported)
{
    DesktopRequests::SetHook(nullptr);
    const std::string bin = MakeFolder("bin");
    Write(bin + "/xdg-open", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // A document of the test's own, not the window's, stands behind the tab. It shares the path of
    // the one saved in the window, so both ways of asking concern the same file.
    ZavoDoc tabbed;
    tabbed.SetPath(SavedDocument("walk.zavo").c_str());
    DocumentTabWnd tabs(Window());
    tabs.AddDocument(&tabbed);
    const struct {
        const char* from;
        std::function<void()> reveal;
    } kCases[] = {
        {"the File menu", [this] { Send(MainCommand::kFileShowInFinder); }},
        {"the tab bar",
         [&tabs] {
             // The context click comes first because it settles which tab the menu belongs to; the
             // reveal message carries no tab number itself.
             PF_Message context(DocumentTabWnd::kContextClick);
             context.Set("tab", 0);
             tabs.HandleMessage(&context);
             PF_Message reveal(DocumentTabWnd::kRevealThis);
             tabs.HandleMessage(&reveal);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.from);
        gShown.clear();
        const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
        setenv("PATH", (bin + ":" + path).c_str(), 1);
        // Queued before the reveal, although the alert comes later, from within the event loop
        // below, once the script has ended with status 3.
        AnswerAlertWith(0);
        c.reveal();
        setenv("PATH", path.c_str(), 1);
        QElapsedTimer waited;
        waited.start();
        while (gShown.empty() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_TRUE(Shows(gShown[0], "The document could not be revealed because the file was not found."));
    }
}

// xdg-open that finds nothing to show the backups with tells so only when it
// ends; the alert comes then.
TEST_F(ZavoWndMenuCommandsTest, DISABLED_OnABusWithoutAFileManagerAFailedXdgOpenOfTheBackupsIsReported)
{
    DesktopRequests::SetHook(nullptr);
    const std::string bin = MakeFolder("bin");
    Write(bin + "/xdg-open", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    Send(MainCommand::kFileNew);
    Window()->UpdateAutosavePath();
    gAlerts.clear();
    const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    Send(MainCommand::kHelpShowAutosaveFiles);
    setenv("PATH", path.c_str(), 1);
    QElapsedTimer waited;
    waited.start();
    // No answer is queued here: this alert is recorded in gAlerts, unlike the reveal alert of the
    // test above, which is read from gShown.
    while (gAlerts.empty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage, "No file browser to show the autosave backups was found.");
    EXPECT_EQ(gAlerts[0].fDetail, At("autosave/Backups"));
}

TEST_F(ZavoWndMenuCommandsTest, ShowInFolderAsksTheFileManagerOnAPrivateSessionBus)
{
    // Gives an empty string if the program is not on PATH. The test then fails with a hint about
    // the package and does not pass without having checked anything.
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    ASSERT_FALSE(busRunner.isEmpty()) << "dbus-run-session (package dbus-daemon) is needed";
    QProcess run;
    // On Linux this link names the running test program, so the child is the same build, wherever
    // it lies.
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    // The child sees a fresh session bus, where no real file manager holds the name the stub wants
    // to claim. Disabled tests have to be allowed explicitly, and the filter picks them by their
    // prefix: a new bus test needs a name that starts with DISABLED_OnABus to be run here.
    run.start(busRunner, {QStringLiteral("--"), self, QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=ZavoWndMenuCommandsTest.DISABLED_OnABus*")});
    ASSERT_TRUE(run.waitForFinished(60000));
    // The child returns 0 only if its tests passed. Its output is added to the message, as the
    // failures themselves are reported there and not in this process.
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().constData();
}

TEST_F(ZavoWndMenuCommandsTest, AboutRunsTheAboutWindowOverTheWindow)
{
    bool ranOverTheWindow = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* about = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        // Compared while the About window is still running, because the window may be gone once
        // the run has ended.
        ranOverTheWindow = about->ParentWnd() == Window();
        run.fEnd(-1007);
    }));
    Send(PF_MessageId::kAbout);
    EXPECT_TRUE(ranOverTheWindow);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}
