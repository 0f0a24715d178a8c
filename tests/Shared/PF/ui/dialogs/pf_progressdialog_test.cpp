// The progress dialog: its message from a path, a run that returns at once
// with a bar that moves on the window's timer, and its end.
#include "pf_progressdialog.h"

#include "pf_controls_fixture.h"
#include "pf_modalfilter_qt.h"
#include "pf_modalruns_qt.h"
#include "pf_progressbar.h"
#include "pf_progressdialogwnd.h"
#include "pf_spinner.h"
#include "pf_statictext.h"

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Drives a progress dialog the way a working caller does: StartModal shows the window and returns,
// the caller sets messages or values and calls Pump while it works, and EndModal closes the
// window. Closing completes in ProcessEvents, which is why the visible-window checks come after
// it. Messages from the dialog's window and its owner go into one shared log, so their order can
// be compared, and a test that reads the log clears it before each case. Other tests ask the
// modal-run list and the modal filter whether the run is open and who may take input.
std::vector<std::string> gEvents;  // what the dialog and its owner went through

// A progress dialog whose validation refuses `refusals` times, logging its ending.
class LoggingProgressDialog : public PF_ProgressDialog {
public:
    LoggingProgressDialog(PF_Wnd* owner, int refusals) : PF_ProgressDialog("Rendering", owner), fRefusals(refusals) {}
    bool ValidateData() override
    {
        gEvents.push_back("validate");
        // The count is compared before it is lowered. With one refusal the first call compares 1
        // and refuses, the second compares 0 and accepts, and later calls go on accepting as the
        // count turns negative.
        return fRefusals-- <= 0;
    }
    void UpdateData(bool save) override
    {
        // Only the storing direction is logged, so a call that loads data into the dialog leaves
        // no entry in the expected lists.
        if (save)
            gEvents.push_back("store");
    }
    void OnEndDialog(int code) override { gEvents.push_back("end " + std::to_string(code)); }

private:
    int fRefusals;
};

// An owner window that logs the messages reaching it.
class OwnerWnd : public PF_Wnd {
public:
    // The edges are inclusive, so 100 to 699 by 100 to 399 makes a window 600 wide and 300 high.
    OwnerWnd() : PF_Wnd("Owner", PF_Rect(100, 100, 699, 399), false, 1, nullptr) {}
    // The message is logged and not passed on to the base class, so nothing an owner receives has
    // a further effect in these tests.
    void HandleMessage(PF_Message* message) override { gEvents.push_back("owner " + std::to_string(message->fWhat)); }
};

class PF_ProgressDialogTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // The fonts are pinned after the base has set up the toolkit and released in TearDown
        // before the base takes it down, so they exist only while the toolkit does.
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
    }
    void TearDown() override
    {
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    static int VisibleWindows(const char* title)
    {
        int count = 0;
        // Adds one for a window that is both visible and has the title. A closed dialog whose
        // widget still exists is therefore not counted.
        for (QWidget* window : QApplication::topLevelWidgets())
            count += window->isVisible() && window->windowTitle() == QString::fromUtf8(title);
        return count;
    }
    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
};

}  // namespace

TEST_F(PF_ProgressDialogTest, TheMessageEndsWithTheFileNameAlone)
{
    const struct {
        const char* message;
        const char* path;
        const char* shown;
    } cases[] = {
        {"Opening ", "a/b/c d.zavo", "Opening c d.zavo"},
        {nullptr, "/home/me/scene.zavo", "scene.zavo"},
        {"Saving", "dir/x.zavo", "Savingx.zavo"},  // no separator is added
    };
    for (const auto& c : cases) {
        // This dialog is never started, so the test owns it and frees it. Those that are started
        // are made with plain new, and the test neither deletes them nor touches them after
        // EndModal.
        auto dialog = std::make_unique<PF_ProgressDialog>("Progress", nullptr);
        dialog->SetWindowMessageWithPath(c.message, c.path);
        EXPECT_STREQ(dialog->fProgressMessage->Buffer(), c.shown);
    }
}

// A caller that names each file in turn sees the name while the dialog is up,
// in a window widened to it.
TEST_F(PF_ProgressDialogTest, AMessageSetWhileUpShowsInAWindowThatFitsIt)
{
    auto* dialog = new PF_ProgressDialog("Import", nullptr);
    dialog->StartModal();
    PF_Wnd* window = dialog->DialogWindow();
    ASSERT_NE(window, nullptr);
    // Remembered before the long message arrives: the window may grow to the right, but its top
    // left corner has to stay where the user saw it.
    const PF_Point at = window->GetLocation();
    const std::string name(120, 'n');
    dialog->SetWindowMessageWithPath("Importing: ", ("/pictures/" + name + ".png").c_str());
    // The first row of the dialog's layout holds the message and the second the indicator, so the
    // text is the first child of the first row. A change in that nesting breaks the cast here.
    const auto* text = static_cast<PF_StaticText*>(dialog->Views().front()->Children().front()->Children().front());
    const std::string shown = "Importing: " + name + ".png";
    EXPECT_STREQ(text->Text().Buffer(), shown.c_str());
    ASSERT_NE(text->Font(), nullptr);
    // The text view is 4 pixels wider than its string, and the dialog below leaves at least 16
    // more around it.
    EXPECT_EQ(text->Width(), text->Font()->StringWidth(shown.c_str(), false) + 4);
    const PF_Rect content = window->ContentBounds();
    EXPECT_EQ(content.right - content.left + 1, dialog->Width());
    EXPECT_GE(dialog->Width(), text->Width() + 16);
    EXPECT_EQ(window->GetLocation().x, at.x);
    EXPECT_EQ(window->GetLocation().y, at.y);
    const PF_Rect f = text->LayerFrame();
    // Column 3 lies left of the text at half its height, so this pixel gives the plain background
    // to compare with.
    const PF_TestPixel background = ImagePixel(dialog->Image(), 3, (f.top + f.bottom) / 2);
    int inked = 0;
    // Only the right half of the text is searched. If the image had kept its old width, or the
    // text had not been redrawn, no ink would be found there.
    for (int y = f.top; y <= f.bottom; ++y)
        for (int x = (f.left + f.right) / 2; x <= f.right; ++x)
            inked += !(ImagePixel(dialog->Image(), x, y) == background);
    EXPECT_GT(inked, 0) << "the end of the new text is drawn";
    dialog->EndModal();
    ProcessEvents();
    EXPECT_EQ(VisibleWindows("Import"), 0);
}

// A name read from a document may be of any length; the window still stays
// one a screen can show, the message cut in its middle.
TEST_F(PF_ProgressDialogTest, AMessageFarWiderThanAnyScreenIsCutInItsMiddle)
{
    const std::string name(200000, 'W');
    // The message is set once before the window exists and once while it is up, because both
    // orders have to end in the same limit.
    for (const bool whileUp : {false, true}) {
        SCOPED_TRACE(whileUp);
        auto* dialog = new PF_ProgressDialog("Import", nullptr);
        if (!whileUp)
            dialog->SetWindowMessageWithPath("Importing: ", ("/pictures/" + name + ".png").c_str());
        dialog->StartModal();
        if (whileUp)
            dialog->SetWindowMessageWithPath("Importing: ", ("/pictures/" + name + ".png").c_str());
        const auto* text = static_cast<PF_StaticText*>(dialog->Views().front()->Children().front()->Children().front());
        const std::string shown = text->Text().Buffer();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with these characters.
        EXPECT_EQ(shown.rfind("Importing: WWW", 0), 0u);
        // These three bytes are the ellipsis in UTF-8, which marks the cut. The start of the
        // message and the file's extension both survive around it.
        EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos);
        EXPECT_EQ(shown.substr(shown.size() - 8), "WWWW.png");
        // The string itself may take 4096 pixels and the view adds its usual 4. The lower bound of
        // 4000 shows that no more is cut away than needed.
        EXPECT_LE(text->Width(), 4096 + 4);
        EXPECT_GT(text->Width(), 4000) << "as long as fits";
        const PF_Rect content = dialog->DialogWindow()->ContentBounds();
        EXPECT_LT(content.right - content.left + 1, 4200);
        dialog->EndModal();
        ProcessEvents();
    }
}

TEST_F(PF_ProgressDialogTest, StartModalReturnsAtOnceAndEndModalClosesTheWindow)
{
    auto* dialog = new PF_ProgressDialog("Opening", nullptr);
    dialog->SetWindowMessageWithPath("Opening ", "a/b/c d.zavo");
    dialog->StartModal();
    EXPECT_EQ(VisibleWindows("Opening"), 1);
    ASSERT_NE(dialog->fIndicator, nullptr);
    EXPECT_TRUE(dialog->fIndicator->IsRunning()) << "the indeterminate bar moves on the window's timer";
    const rgb_color before = dialog->fIndicator->BackgroundColor();
    // Half a second moves the pulse part of the way from its first colour to the theme's, so the
    // colour must differ. Pump has to follow, since the window's timer gets its turn there and not
    // when the clock is moved.
    Advance(0.5);
    dialog->Pump();
    EXPECT_NE(dialog->fIndicator->BackgroundColor(), before);
    dialog->EndModal();
    ProcessEvents();
    EXPECT_EQ(VisibleWindows("Opening"), 0);
}

// The indicator row holds a spinner for the spinning style; a determinate bar
// fills from the minimum to the maximum, an indeterminate one takes no value.
TEST_F(PF_ProgressDialogTest, TheIndicatorSpinsOrFillsFromTheMinimumToTheMaximum)
{
    auto IndicatorOf = [](PF_ProgressDialog* dialog) {
        return dialog->Views().front()->Children()[1]->Children().front();
    };
    auto* spinning = new PF_ProgressDialog("Gathering", nullptr);
    spinning->fStyle = PF_ProgressDialog::kSpinning;
    spinning->StartModal();
    EXPECT_STREQ(IndicatorOf(spinning)->ClassName(), "PF_Spinner");
    EXPECT_TRUE(static_cast<PF_Spinner*>(IndicatorOf(spinning))->IsRunning());
    EXPECT_EQ(spinning->fIndicator, nullptr);
    // With the spinning style there is no bar and fIndicator is null, so a progress value has to
    // be taken without effect.
    spinning->SetProgressValue(50);
    spinning->EndModal();

    // The share shown is the value less the minimum, divided by the range from 10 to 30. So 20
    // gives 10 / 20 = 0.5, and 40 gives 30 / 20 = 1.5, which the dialog hands to the bar without
    // holding it to 1.
    const struct {
        bool determinate;
        double value;
        float shown;
    } cases[] = {
        {true, 10, 0.0f}, {true, 20, 0.5f}, {true, 40, 1.5f}, {false, 20, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.determinate ? " determinate" : " indeterminate"));
        auto* dialog = new PF_ProgressDialog("Gathering", nullptr);
        dialog->fDeterminate = c.determinate;
        dialog->fMinimum = 10;
        dialog->fMaximum = 30;
        dialog->StartModal();
        ASSERT_EQ(IndicatorOf(dialog), dialog->fIndicator);
        dialog->SetProgressValue(c.value);
        EXPECT_FLOAT_EQ(dialog->fIndicator->Value(), c.shown);
        dialog->EndModal();
    }
    // The dialogs ended in the loop finish closing here, so a single pass of events has to clear
    // every window of that title.
    ProcessEvents();
    EXPECT_EQ(VisibleWindows("Gathering"), 0);
}

TEST_F(PF_ProgressDialogTest, WhileItRunsOnlyItTakesInputAndItStandsAThirdDownItsOwner)
{
    PF_Wnd owner("Document", PF_Rect(100, 100, 699, 399), false, 1, nullptr);
    owner.Show();
    ProcessEvents();
    auto* dialog = new PF_ProgressDialog("Saving", &owner);
    dialog->StartModal();
    PF_Wnd* window = dialog->DialogWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->InModalSession());
    const PF_Point at = window->GetLocation();
    const PF_Point ownerAt = owner.GetLocation();
    // The dialog's middle stands over the owner's middle, 300 pixels in, and a third of the way
    // down, at 100. For example, a dialog 90 high starts 100 - 45 = 55 pixels below the owner's
    // top.
    EXPECT_EQ(at.x, ownerAt.x + 600 / 2 - dialog->Width() / 2);
    EXPECT_EQ(at.y, ownerAt.y + 300 / 3 - dialog->Height() / 2);
    auto* ownerView = static_cast<QWidget*>(owner.fSystemWindow);
    EXPECT_FALSE(PFi_ModalFilter::Allows(ownerView)) << "the owner waits";
    EXPECT_TRUE(PFi_ModalFilter::Allows(static_cast<QWidget*>(window->fSystemWindow)));
    PF_Message cancel(PF_Dialog::kCancel);
    window->HandleMessage(&cancel);
    // Closing the window here would pull it from under a caller that is still working. Cancel only
    // ends the run, and EndModal remains the caller's duty.
    EXPECT_EQ(VisibleWindows("Saving"), 1) << "Cancel ends the run; the caller closes it";
    dialog->EndModal();
    ProcessEvents();
    EXPECT_EQ(VisibleWindows("Saving"), 0);
    EXPECT_TRUE(PFi_ModalFilter::Allows(ownerView));
}

TEST_F(PF_ProgressDialogTest, TheFinishedMessageEndsTheRunAsOKDoesAndThenReachesTheOwner)
{
    // An accepted finish validates, stores, ends as OK and then tells the owner. A refusal beeps
    // and skips storing and ending, yet the owner still hears of the finish. OK takes the same
    // path but is not passed on to the owner.
    const struct {
        int what;
        int refusals;
        int beeps;
        std::vector<std::string> events;
    } cases[] = {
        {PF_ProgressDialogWnd::kFinished, 0, 0, {"validate", "store", "end -1007", "owner -1025"}},
        {PF_ProgressDialogWnd::kFinished, 1, 1, {"validate", "owner -1025"}},
        {PF_Dialog::kOK, 0, 0, {"validate", "store", "end -1007"}},
    };
    OwnerWnd owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.what) + " after " + std::to_string(c.refusals) + " refusals");
        gEvents.clear();
        auto* dialog = new LoggingProgressDialog(&owner, c.refusals);
        dialog->StartModal();
        const int beeps = BeepCount();
        PF_Message message(c.what);
        dialog->DialogWindow()->HandleMessage(&message);
        // Counted from the number of beeps before the message, because the count is not reset
        // between cases.
        EXPECT_EQ(BeepCount(), beeps + c.beeps);
        EXPECT_EQ(gEvents, c.events);
        // Needed in every case, also after a refusal, where nothing else would close the window.
        dialog->EndModal();
        ProcessEvents();
    }
}

// A quit asked for from outside (a termination signal) while the caller works
// behind the dialog must not close what the caller still uses: it waits for
// the dialog's end, and presses Cancel of a cancellable one meanwhile.
TEST_F(PF_ProgressDialogTest, AQuitAskedForMeanwhileWaitsForTheEndAndPressesCancel)
{
    for (const bool cancellable : {true, false}) {
        SCOPED_TRACE(cancellable);
        auto* dialog = new PF_ProgressDialog("Saving", nullptr);
        dialog->fCancellable = cancellable;
        dialog->StartModal();
        EXPECT_TRUE(PFi_ModalRuns::Running());
        bool quit = false;
        // The callback stands for the quit itself. It may run only once no modal run is left, so
        // it stays pending through the three Pump calls and fires after EndModal.
        PFi_ModalRuns::EndAll([&quit] { quit = true; });
        for (int i = 0; i < 3; ++i)
            dialog->Pump();
        // Only a dialog with a Cancel button turns the request into a cancel. One without it
        // reports nothing, and its caller works on to the end.
        EXPECT_EQ(dialog->Cancelled(), cancellable);
        EXPECT_FALSE(quit) << "the work still runs";
        dialog->EndModal();
        ProcessEvents();
        EXPECT_TRUE(quit);
        EXPECT_FALSE(PFi_ModalRuns::Running());
    }
}

// An owner window that goes while the caller still works behind the dialog
// takes the dialog's window along, not the dialog the caller goes on using.
TEST_F(PF_ProgressDialogTest, AnOwnerThatGoesMeanwhileLeavesTheCallerADialogToEnd)
{
    auto owner = std::make_unique<OwnerWnd>();
    owner->Show();
    auto* dialog = new PF_ProgressDialog("Saving", owner.get());
    // Determinate, so that the value set after the owner has gone is not simply ignored, as an
    // indeterminate bar would ignore it.
    dialog->fDeterminate = true;
    dialog->StartModal();
    ProcessEvents();
    // Destroying the owner takes the dialog's window away. The dialog object stays valid, so
    // setting a value, pumping and ending it must all work without a window.
    owner.reset();
    ProcessEvents();
    dialog->SetProgressValue(50);
    dialog->Pump();
    // Losing the window does not count as a cancel: the caller is not told to stop work that
    // nobody asked to stop.
    EXPECT_FALSE(dialog->Cancelled());
    dialog->EndModal();
    ProcessEvents();
    EXPECT_EQ(VisibleWindows("Saving"), 0);
    EXPECT_FALSE(PFi_ModalRuns::Running());
}
