// The colour swatch: alpha kept or forced, the checkerboard of a
// transparent colour drawn through the rounded rectangle's coverage, where
// a release opens the picker, the eyedropper's cancelled drag, and the
// messages a receiver sees with modal messages.
#include "pf_colorswatch.h"

#include "pf_controls_fixture.h"
#include "pf_colorpicker.h"
#include "pf_cursor.h"
#include "pf_dialog.h"
#include "pf_imageops.h"
#include "pf_button.h"
#include "pf_textcontrol.h"
#include "pf_tooltip.h"
#include "pf_staticpicture.h"

#include <QCursor>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// The swatch under test sends kColour. The other ids mark the start and end of a picker's run and
// the text field's message, so the receiver can tell them apart.
constexpr int kColour = 300, kBegin = 301, kEnd = 302, kTyped = 303;

// Every message that climbs out of the swatch, as text.
class Receiver : public PF_View {
public:
    Receiver() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) { SetShape(200, 100); }
    // Writes the log entry before it deletes anything, so a message that closes its own sender is
    // still recorded. Messages stop here and are not passed on to the parent. Any id other than
    // the three named ones is logged as a colour, but only kColour adds the red value.
    void HandleMessage(PF_Message* message) override
    {
        std::string entry = message->fWhat == kBegin ? "begin"
                            : message->fWhat == kEnd ? "end"
                            : message->fWhat == kTyped ? "typed"
                                                       : "color";
        if (message->fWhat == kColour)
            entry += " " + std::to_string(message->GetColor("color").r);
        fLog.push_back(entry);
        // Deletes the swatch while it is still sending this very message, so the swatch must not
        // touch its own members after the send returns unless it knows that it survived.
        if (message->fWhat == kBegin && fCloseOnBegin)
            CloseChild();
        // Here the view that goes is not the sender. The pointer is cleared afterwards so that a
        // second typed message does not delete it again.
        if (message->fWhat == kTyped && fCloses) {
            fCloses->Parent()->RemoveChild(fCloses);
            delete fCloses;
            fCloses = nullptr;
        }
    }
    // Deletes the child as closing what holds it would.
    void CloseChild()
    {
        // Takes the first child, so there must be one. The child is removed before it is deleted,
        // and the flag is reset so that the closing happens once.
        PF_View* child = Children().front();
        RemoveChild(child);
        delete child;
        fCloseOnBegin = false;
    }
    std::vector<std::string> fLog;
    bool fCloseOnBegin = false;
    PF_View* fCloses = nullptr;  // deleted by the next typed text
};

// What the picker does while it is open, for one test.
std::function<int(PF_ColorSwatch&, rgb_color)> gPicker;
// Counts the runs of both test pickers below. The framework's own picker does not pass through
// them and leaves the count alone.
int gPickerRuns = 0;

// Stands in for the picker dialog and returns at once with an end code. Without a function for the
// test it gives -1008, the code the cancel cases below use.
int FakePicker(PF_ColorSwatch& swatch, rgb_color start)
{
    ++gPickerRuns;
    return gPicker ? gPicker(swatch, start) : -1008;
}

// The framework's picker, kept at hand for the test's answer.
PF_ColorPicker* gOpenPicker = nullptr;

int RealPicker(PF_ColorSwatch& swatch, rgb_color start)
{
    ++gPickerRuns;
    // The pointer is kept because DoModal returns only when the dialog has ended, so a queued
    // answer needs another way to reach the open picker. It is of use only during that run.
    gOpenPicker = new PF_ColorPicker(nullptr, start, swatch.HasAlpha(), &swatch, swatch.MessageId());
    gOpenPicker->SetConstantMessages(swatch.SendsConstantMessages());
    return gOpenPicker->DoModal();
}

// Types into a field of the open picker as a person would: a click, select
// all, the keys.
void TypeInto(PF_TextControl* field, const char* keys)
{
    const PF_Rect f = field->LayerFrame();
    const PF_Point centre((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    PF_Wnd* window = field->Layer()->Window();
    window->OnMouseDown(centre, 1, 0, nullptr);
    window->OnMouseUp(centre, 1, 0, nullptr);
    // Selecting the whole text first makes the typed keys replace the old number; otherwise they
    // would be added to it.
    field->OnKeyDown('a', 2, 'a');
    // The keys go in one at a time, so a field that reports while it is edited reports each stage:
    // "40" passes through 4.
    for (const char* k = keys; *k; ++k)
        field->Layer()->OnKeyDown(*k, 0, *k);
}

// Sends a colour as the picker would, through the swatch and under the swatch's own id. Only red
// varies, because the receiver's log shows nothing else.
void Report(PF_ColorSwatch& swatch, uint8_t red)
{
    PF_Message message(swatch.MessageId());
    message.Set("color", rgb_color {red, 0, 0, 255});
    swatch.SendMessage(&message);
}

}  // namespace

class PF_ColorSwatchTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since Add below needs the fixture it builds. The picker
        // function and the counter are globals and would otherwise carry over from the test
        // before.
        PF_ControlsTest::SetUp();
        PF_ColorSwatch::SetColorPickerRunner(FakePicker);
        gPicker = nullptr;
        gPickerRuns = 0;
        fReceiver = Add(new Receiver(), 0, 0);
    }
    void TearDown() override
    {
        // The runner is static and would stay in force for later tests. Null puts the framework's
        // own picker back.
        PF_ColorSwatch::SetColorPickerRunner(nullptr);
        PF_ControlsTest::TearDown();
    }
    PF_ColorSwatch* Swatch(rgb_color colour, bool withAlpha = true)
    {
        // The receiver becomes the parent, so the swatch's messages climb into its log. A test
        // that wants the swatch gone earlier removes it from the receiver and deletes it itself.
        auto* swatch = new PF_ColorSwatch(colour, kColour, withAlpha);
        fReceiver->AddChild(swatch);
        // The receiver lies at the layer's origin, so this is also the swatch's place in the
        // layer's image. It is moved before the background is set up and the first drawing is
        // made, which both depend on the place.
        swatch->MoveTo(10, 10);
        swatch->InitBackground();
        swatch->RedrawWidget();
        return swatch;
    }
    // A window of one colour, 40 pixels square at (100, 100) on the screen,
    // shown with the pointer over its middle.
    static std::unique_ptr<QWidget> ShowAPatchUnderThePointer()
    {
        auto patch = std::make_unique<QWidget>();
        patch->setGeometry(100, 100, 40, 40);
        patch->setAutoFillBackground(true);
        QPalette palette = patch->palette();
        palette.setColor(QPalette::Window, QColor(0x33, 0x66, 0x99));
        patch->setPalette(palette);
        patch->show();
        // Lets the window be shown and painted before anyone reads its colour from the screen.
        QCoreApplication::processEvents();
        QCursor::setPos(120, 120);
        // The caller has to hold on to the window for as long as the colour is to be read; once it
        // is destroyed nothing lies under the pointer.
        return patch;
    }
    Receiver* fReceiver = nullptr;
};

TEST_F(PF_ColorSwatchTest, WithoutAlphaTheColourIsOpaqueAndThePreviousValueKeepsItsAlpha)
{
    PF_ColorSwatch* swatch = Swatch(rgb_color {10, 20, 30, 40}, false);
    EXPECT_EQ(swatch->Value().a, 255);
    EXPECT_EQ(swatch->Value().r, 10);
    // Only the current value is made opaque. The previous value still holds the colour as it was
    // passed in, with its alpha of 40.
    EXPECT_EQ(swatch->PreviousValue().a, 40);
    EXPECT_EQ(PF_Point(swatch->Width(), swatch->Height()), PF_Point(56, 32));
    // The rule holds for later values as well, not just for the one given at construction.
    swatch->SetValue(rgb_color {1, 2, 3, 4}, false, false);
    EXPECT_EQ(swatch->Value().a, 255);
    PF_ColorSwatch* clear = Swatch(rgb_color {10, 20, 30, 40}, true);
    EXPECT_EQ(clear->Value().a, 40);
}

TEST_F(PF_ColorSwatchTest, ATransparentColourShowsEightPixelSquaresOfWhiteAndGrey)
{
    // The two types order their parts differently: the colour is red, green, blue, alpha, while
    // the test pixel has alpha first. {200, 10, 10, 255} thus becomes {255, 200, 10, 10}.
    const struct {
        rgb_color colour;
        PF_TestPixel light, dark;
    } cases[] = {
        {{200, 10, 10, 0}, {255, 255, 255, 255}, {255, 128, 128, 128}},
        {{200, 10, 10, 255}, {255, 200, 10, 10}, {255, 200, 10, 10}},
        {{0, 0, 0, 255}, {255, 0, 0, 0}, {255, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.colour.a));
        PF_ColorSwatch* swatch = Swatch(c.colour);
        // Squares follow the image: the swatch sits at (10, 10) of the layer.
        const int lightX = 16 - 10, darkX = 24 - 10, y = 16 - 10;
        EXPECT_EQ(PixelOf(swatch, lightX + 3, y + 3), c.light);
        EXPECT_EQ(PixelOf(swatch, darkX + 3, y + 3), c.dark);
        // Image pixel (23, 23), the last of the white square that starts at (16, 16). With smaller
        // squares it could already be in another one.
        EXPECT_EQ(PixelOf(swatch, lightX + 7, y + 7), c.light);
        fReceiver->RemoveChild(swatch);
        delete swatch;
    }
    // Column 8 lies in square 1 and row 0 in square 0, an odd sum, so the result is grey. It is
    // opaque although the colour passed in has an alpha of 0.
    EXPECT_EQ(PF_ColorSwatch::CheckerColor(rgb_color {0, 0, 0, 0}, 8, 0), (rgb_color {128, 128, 128, 255}));
}

TEST_F(PF_ColorSwatchTest, ADarkBackgroundAroundTheCornersStaysDark)
{
    // Black behind the swatch, as a dark theme has it: only what the rounded
    // rectangle covers takes the checkerboard.
    PF_ImageOps::Clear(&fLayer->Image(), rgb_color {0, 0, 0, 255});
    // Fully transparent white: inside the shape the checkerboard shows, and whatever shows outside
    // it is the black put there beforehand. That clearing has to come first, because the helper
    // draws the swatch at once.
    PF_ColorSwatch* swatch = Swatch(rgb_color {255, 255, 255, 0});
    EXPECT_EQ(PixelOf(swatch, 0, 0), PF_TestPixel({255, 0, 0, 0}));
    EXPECT_EQ(PixelOf(swatch, 0, swatch->Height() - 1), PF_TestPixel({255, 0, 0, 0}));
    // Image pixel (20, 20), in square 2 both ways, hence white and not grey.
    EXPECT_EQ(PixelOf(swatch, 10, 10), PF_TestPixel({255, 255, 255, 255})) << "inside: the checker";
    EXPECT_EQ(PixelOf(swatch, swatch->ColorArea().right + 2, 2), PF_TestPixel({255, 0, 0, 0})) << "the gap";
}

TEST_F(PF_ColorSwatchTest, OnlyAReleaseOnTheColourAreaOpensThePicker)
{
    PF_ColorSwatch* swatch = Swatch(rgb_color {1, 2, 3, 255});
    const PF_Rect area = swatch->ColorArea();
    // Points on either side of the colour area's right edge, all at the same height. The last
    // column gives how many runs the click adds to the total.
    const struct {
        int x, y;
        int runs;
    } releases[] = {
        {area.right - 1, 5, 1},
        {area.right + 2, 5, 0},  // the gap
        {area.right + 1, 5, 0},
    };
    int runs = 0;
    for (const auto& r : releases) {
        ClickAt(InWindow(swatch, r.x, r.y));
        runs += r.runs;
        EXPECT_EQ(gPickerRuns, runs) << r.x;
    }
    // The eyedropper without a drag opens nothing.
    const PF_Rect dropper = swatch->EyedropperRect();
    ClickAt(InWindow(swatch, dropper.left, dropper.top));
    EXPECT_EQ(gPickerRuns, runs);
    EXPECT_FALSE(swatch->IsTracking());
    EXPECT_TRUE(swatch->HasValueChanged()) << "the picker ran";
}

TEST_F(PF_ColorSwatchTest, AnEyedropperDragReleasedOverTheSwatchRestoresTheColour)
{
    PF_ColorSwatch* swatch = Swatch(rgb_color {1, 2, 3, 77});
    const PF_Rect dropper = swatch->EyedropperRect();
    Down(InWindow(swatch, dropper.left, dropper.top));
    EXPECT_TRUE(swatch->IsTracking());
    // The swatch is 56 by 32, so (100, 60) is well outside it. The release then comes back over
    // the swatch, which cancels the drag instead of taking a colour.
    MoveHeld(InWindow(swatch, 100, 60));
    Up(InWindow(swatch, 5, 5));
    EXPECT_FALSE(swatch->IsTracking());
    EXPECT_EQ(swatch->Value().r, 1);
    EXPECT_EQ(swatch->Value().a, 77);
    EXPECT_TRUE(fReceiver->fLog.empty());
    EXPECT_EQ(gPickerRuns, 0);
}

TEST_F(PF_ColorSwatchTest, ASwatchTakenOutDuringAnEyedropperDragTakesTheEyedropperCursorWithIt)
{
    PF_ColorSwatch* swatch = Swatch(rgb_color {1, 2, 3, 77});
    const PF_Rect dropper = swatch->EyedropperRect();
    Down(InWindow(swatch, dropper.left, dropper.top));
    ASSERT_EQ(fWindow->ViewCursor(), PF_Cursor::eyedropperCursor);
    // Removal in mid-drag has to end the drag itself, since no release will reach this swatch any
    // more. Cursor, tracking and value are all checked before the swatch is deleted.
    fReceiver->RemoveChild(swatch);
    EXPECT_EQ(fWindow->ViewCursor(), nullptr);
    EXPECT_FALSE(swatch->IsTracking());
    EXPECT_EQ(swatch->Value().r, 1);
    delete swatch;
    // The button is still held from the window's point of view. This release must find no pointer
    // to the deleted swatch.
    Up(PF_Point(150, 150));
    EXPECT_TRUE(fReceiver->fLog.empty());
}

TEST_F(PF_ColorSwatchTest, ADisabledSwatchOpensNothingAndStartsNoDrag)
{
    PF_ColorSwatch* swatch = Swatch(rgb_color {1, 2, 3, 255});
    swatch->Enable(false);
    EXPECT_NE(PixelOf(swatch, 1, swatch->Height() / 2), Opaque(PF_ColorOps::WidgetOutline)) << "no outline";
    ClickAt(InWindow(swatch, 5, 5));
    const PF_Rect dropper = swatch->EyedropperRect();
    Down(InWindow(swatch, dropper.left, dropper.top));
    EXPECT_FALSE(swatch->IsTracking());
    Up(InWindow(swatch, dropper.left, dropper.top));
    EXPECT_EQ(gPickerRuns, 0);
}

TEST_F(PF_ColorSwatchTest, ModalMessagesBracketEveryChange)
{
    // Each picker function plays one course of a dialog: what it reports while open and the code
    // it ends with. The log wanted is given next to it.
    const struct {
        const char* name;
        bool constant;
        std::function<int(PF_ColorSwatch&, rgb_color)> picker;
        std::vector<std::string> seen;
    } cases[] = {
        {"OK",
         true,
         [](PF_ColorSwatch& swatch, rgb_color) {
             // Reports made while the picker runs pass straight to the receiver. After OK the
             // swatch adds the start colour 9, then the end message, then the chosen 60. A
             // receiver that records the state at the end message finds the old colour and sees
             // the change as a single step from 9 to 60.
             Report(swatch, 40);  // live
             Report(swatch, 50);  // live
             Report(swatch, 60);  // chosen with OK
             return PF_Dialog::kOK;
         },
         {"begin", "color 40", "color 50", "color 60", "color 9", "end", "color 60"}},
        {"Cancel",
         true,
         [](PF_ColorSwatch& swatch, rgb_color start) {
             // After a cancel nothing follows the end message. The 9 in the log comes from the
             // picker's own report here, not from the swatch, as the case without live updates
             // shows.
             Report(swatch, 40);
             Report(swatch, start.r);  // the picker restores the start colour
             return -1008;
         },
         {"begin", "color 40", "color 9", "end"}},
        {"Cancel without live updates", false, [](PF_ColorSwatch&, rgb_color) { return -1008; }, {"begin", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_ColorSwatch* swatch = Swatch(rgb_color {9, 0, 0, 255});
        swatch->SetModalMessages(kBegin, kEnd);
        swatch->SetConstantMessages(c.constant);
        // The receiver is shared by the passes, so the entries of the case before are dropped.
        fReceiver->fLog.clear();
        gPicker = c.picker;
        ClickAt(InWindow(swatch, 5, 5));
        EXPECT_EQ(fReceiver->fLog, c.seen);
        fReceiver->RemoveChild(swatch);
        delete swatch;
    }
}

TEST_F(PF_ColorSwatchTest, TheColourPickerReportsThroughTheSwatch)
{
    // The framework's own picker, answered through the queue.
    PF_ColorSwatch::SetColorPickerRunner(nullptr);
    // The picker is ended without an edit, so with OK the chosen colour is the start colour and 9
    // appears twice: once before the end message as the start, once after it as the result.
    const struct {
        const char* name;
        int end;
        std::vector<std::string> seen;
    } cases[] = {
        // Ended from outside, the picker reports nothing itself.
        {"OK", PF_Dialog::kOK, {"begin", "color 9", "end", "color 9"}},
        {"Cancel", -1008, {"begin", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_ColorSwatch* swatch = Swatch(rgb_color {9, 0, 0, 255});
        swatch->SetModalMessages(kBegin, kEnd);
        fReceiver->fLog.clear();
        // Has to be queued before the click. The click opens the dialog, which then waits for an
        // answer.
        Answer(PF_ModalAnswer::EndCode("dialog", c.end));
        ClickAt(InWindow(swatch, 5, 5));
        ProcessEvents();
        EXPECT_EQ(fReceiver->fLog, c.seen);
        // Holds for both rows: a cancelled run also marks the swatch as changed.
        EXPECT_TRUE(swatch->HasValueChanged());
        fReceiver->RemoveChild(swatch);
        delete swatch;
    }
}

TEST_F(PF_ColorSwatchTest, ASwatchClosedOnItsBeginMessageOrWhileItsPickerIsOpenIsToldNothingMore)
{
    PF_ColorSwatch::SetColorPickerRunner(nullptr);
    for (const bool onBegin : {true, false}) {
        SCOPED_TRACE(onBegin ? "closed on the begin message" : "closed while the picker is open");
        PF_ColorSwatch* swatch = Swatch(rgb_color {9, 0, 0, 255});
        swatch->SetModalMessages(kBegin, kEnd);
        swatch->SetConstantMessages(true);
        fReceiver->fLog.clear();
        // In the first pass the receiver deletes the swatch while it handles the begin message,
        // and no answer is queued because no dialog should open. In the second pass the deletion
        // waits for the dialog.
        fReceiver->fCloseOnBegin = onBegin;
        if (!onBegin) {
            // Deletes the swatch first and then ends the dialog with OK, the course in which the
            // picker has a colour to deliver and nobody left to take it.
            Answer(PF_ModalAnswer::Callback("dialog", [this](PF_ModalRun& run) {
                fReceiver->CloseChild();
                run.fEnd(PF_Dialog::kOK);  // the picker reports its colour to nothing
            }));
        }
        // Aimed through the receiver: the swatch sits at (10, 10) in it, so (15, 15) is the point
        // (5, 5) of the swatch, on its colour area.
        ClickAt(InWindow(fReceiver, 15, 15));
        ProcessEvents();
        // No end message follows, so a receiver that closes the swatch has to finish what it began
        // on its own.
        EXPECT_EQ(fReceiver->fLog, std::vector<std::string>({"begin"}));
        EXPECT_TRUE(fReceiver->Children().empty());
    }
}

TEST_F(PF_ColorSwatchTest, LiveColoursFromThePickerComeBeforeTheStartAndTheFinalColour)
{
    PF_ColorSwatch::SetColorPickerRunner(RealPicker);
    PF_ColorSwatch* swatch = Swatch(rgb_color {9, 0, 0, 255});
    swatch->SetModalMessages(kBegin, kEnd);
    swatch->SetConstantMessages(true);
    fReceiver->fLog.clear();
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun&) {
        // Field 0 is the red one, as the log shows. With constant messages on, each key sends a
        // colour, first 4 and then 40.
        TypeInto(gOpenPicker->NumberField(0), "40");
        PF_Message ok(PF_Dialog::kOK);
        gOpenPicker->fDefaultButton->SendMessage(&ok);
    }));
    ClickAt(InWindow(swatch, 5, 5));
    ProcessEvents();
    // The entries in order: 4 and 40 from the two keys, 40 again from OK, then the swatch's own
    // closing sequence of start colour 9, end and final colour 40.
    EXPECT_EQ(fReceiver->fLog,
              std::vector<std::string>({"begin", "color 4", "color 40", "color 40", "color 9", "end", "color 40"}));
    EXPECT_EQ(swatch->Value().r, 40);
}

TEST_F(PF_ColorSwatchTest, ValuesComeFromMessagesOrBecomeOpaqueBlack)
{
    PF_ColorSwatch* swatch = Swatch(rgb_color {9, 9, 9, 9});
    PF_Message widget;
    widget.Set("WidgetValue", rgb_color {1, 2, 3, 4});
    PF_Message plain;
    plain.Set("rgb_color", rgb_color {5, 6, 7, 8});
    PF_Message neither;
    neither.Set("other", 1);
    // A colour is looked for under two keys, "WidgetValue" and "rgb_color". A message with neither
    // gives opaque black, not the value held before.
    const struct {
        PF_Message* message;
        rgb_color want;
    } cases[] = {{&widget, {1, 2, 3, 4}}, {&plain, {5, 6, 7, 8}}, {&neither, {0, 0, 0, 255}}};
    for (const auto& c : cases) {
        swatch->TakeObjectValueFrom(c.message, true, true);
        EXPECT_EQ(swatch->Value(), c.want);
    }
    // Text is not parsed as a colour, even if it holds four numbers; it ends in opaque black like
    // an unusable message.
    PF_String notAMessage("1 2 3 4");
    swatch->TakeObjectValueFrom(&notAMessage, true, true);
    EXPECT_EQ(swatch->Value(), (rgb_color {0, 0, 0, 255}));
    // A message with the swatch's id but no colour is dropped.
    fReceiver->fLog.clear();
    // Such a message must not climb on to the receiver, which would take it for a colour change
    // and read a colour that is not there.
    PF_Message empty(kColour);
    swatch->HandleMessage(&empty);
    EXPECT_TRUE(fReceiver->fLog.empty());
    // The caller owns the copy, which carries the current value over.
    std::unique_ptr<PF_BaseWidget> copy(swatch->Clone());
    EXPECT_EQ(static_cast<PF_ColorSwatch*>(copy.get())->Value(), swatch->Value());
}

TEST_F(PF_ColorSwatchTest, TheEyedropperTipWaitsTheUsualPause)
{
    PF_ColorSwatch* swatch = Swatch(rgb_color {255, 0, 0, 255});
    std::unique_ptr<PF_BaseWidget> copy(swatch->Clone());
    // The copy is checked too, because it has its own eyedropper picture, and the tip and its
    // delay must be set up there as well.
    const PF_ColorSwatch* swatches[] = {swatch, static_cast<PF_ColorSwatch*>(copy.get())};
    for (const PF_ColorSwatch* s : swatches) {
        SCOPED_TRACE(s == swatch ? "the swatch" : "its copy");
        PF_StaticPicture* eyedropper = s->Eyedropper();
        ASSERT_NE(eyedropper, nullptr);
        EXPECT_STREQ(eyedropper->ToolTip().Buffer(), "Drag and release over a color on the screen to set the current color");
        ASSERT_NE(eyedropper->ToolTipLayer(), nullptr);
        EXPECT_EQ(eyedropper->ToolTipDelay(), 0.75f);
        // The delay is held in two places, the picture and the layer that shows the tip, and both
        // must agree. 0.75 is exact in binary, so comparing for equality is fine.
        EXPECT_EQ(eyedropper->ToolTipLayer()->fShowDelay, 0.75f);
    }
}

TEST_F(PF_ColorSwatchTest, TheSwatchsWindowTakesTheKeyboardBackWhenThePickerCloses)
{
    // Uses a window of its own in place of the fixture's, since the test is about which of two
    // windows has the keyboard.
    PF_Wnd home("swatch", PF_Rect(100, 100, 399, 199), false, 1, nullptr);
    auto* layer = new PF_Layer(FOLLOW_LEFT | FOLLOW_TOP);
    layer->SetShape(300, 100);
    auto* swatch = new PF_ColorSwatch(rgb_color {1, 2, 3, 255}, kColour, true);
    layer->AddChild(swatch);
    home.AddLayer(layer);
    home.Show();
    ProcessEvents();

    PF_Wnd picker("picker", PF_Rect(500, 100, 599, 199), false, 1, nullptr);
    // The second window takes the keyboard and is still shown when the function returns, so the
    // keyboard does not come back by that window closing; the swatch's side has to reclaim it. The
    // function refers to locals of this test and must not be called after it; the next SetUp
    // clears it.
    gPicker = [&](PF_ColorSwatch&, rgb_color) {
        picker.Show();
        ProcessEvents();
        EXPECT_TRUE(picker.IsKeyWindow());
        return PF_Dialog::kOK;
    };
    const PF_Rect area = swatch->ColorArea();
    // Neither the layer nor the swatch has been moved, so the swatch's own coordinates are used as
    // window coordinates.
    const PF_Point at(area.left + 2, area.top + 2);
    home.OnMouseDown(at, 1, 0, nullptr);
    home.OnMouseUp(at, 1, 0, nullptr);
    ProcessEvents();
    EXPECT_EQ(gPickerRuns, 1);
    EXPECT_TRUE(home.IsKeyWindow());
    EXPECT_EQ(PF_Wnd::KeyWindow(), &home);
}

// The offscreen screen reads the colour of a shown window under the pointer
// and nothing where no window lies.
TEST_F(PF_ColorSwatchTest, AnEyedropperReleasedWhereTheScreenCannotBeReadTakesNothing)
{
    // The pointer belongs to the whole process, so its place is noted and put back at the end.
    const QPoint keptPointer = QCursor::pos();
    const std::unique_ptr<QWidget> patch = ShowAPatchUnderThePointer();

    PF_ColorSwatch* swatch = Swatch(rgb_color {200, 10, 10, 90});
    const PF_Rect dropper = swatch->EyedropperRect();
    Down(InWindow(swatch, dropper.left, dropper.top));
    MoveHeld(InWindow(swatch, 100, 60));
    // The colour comes from the screen at the pointer, (120, 120) over the patch, and not from the
    // position in the event. Red, green and blue are replaced; the swatch's alpha of 90 stays.
    EXPECT_EQ(swatch->Value(), (rgb_color {0x33, 0x66, 0x99, 90})) << "previewed";
    QCursor::setPos(5000, 5000);  // no screen there
    // The move after the pointer has left is the one that fails to read a colour. The swatch must
    // then drop the preview, so that the release neither sends it nor keeps it.
    MoveHeld(InWindow(swatch, 110, 60));
    Up(InWindow(swatch, 110, 60));
    QCursor::setPos(keptPointer);
    // Each move of the pointer queues a mouse event, which must not outlive this application.
    QCoreApplication::processEvents();
    EXPECT_FALSE(swatch->IsTracking());
    EXPECT_EQ(swatch->Value(), (rgb_color {200, 10, 10, 90})) << "the preview was never sent";
    EXPECT_TRUE(fReceiver->fLog.empty());
}

// A press on the swatch ends the edit of a field in another panel of the
// window, whose message may close what holds the swatch: the press then
// starts nothing.
TEST_F(PF_ColorSwatchTest, ASwatchClosedByTheFieldItTakesTheKeyboardFromStartsNoDrag)
{
    // A second layer below the swatch's own, so that the field losing the keyboard is in another
    // panel and reports to another receiver.
    auto* panel = new PF_Layer(FOLLOW_LEFT | FOLLOW_TOP);
    panel->SetShape(300, 40);
    panel->SetLocation(0, 200);
    fWindow->AddLayer(panel);
    auto* other = new Receiver();
    panel->AddChild(other);
    for (const bool onEyedropper : {true, false}) {
        SCOPED_TRACE(onEyedropper ? "pressed on the eyedropper" : "pressed on the colour");
        PF_ColorSwatch* swatch = Swatch(rgb_color {9, 0, 0, 255});
        auto* field = new PF_TextControl(40, "1", kTyped, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
        field->SetNoNativeEditing(true);
        other->AddChild(field);
        PF_View::GainFocus(field);
        ASSERT_EQ(gFocusedTextControl, field);
        // Leaves the field with an edit not yet reported. Its message goes out when the field
        // loses the keyboard, which is what the press on the swatch causes.
        panel->OnKeyDown('2', 0, '2');
        // Set only after the typing, so that the swatch is closed by the press and not by anything
        // the key sends.
        other->fCloses = swatch;
        const PF_Rect dropper = swatch->EyedropperRect();
        // Worked out before the press, because the swatch no longer exists when the release needs
        // the same point.
        const PF_Point at = onEyedropper ? InWindow(swatch, dropper.left, dropper.top) : InWindow(swatch, 5, 5);
        Down(at);
        EXPECT_EQ(other->fLog, std::vector<std::string>({"typed"}));
        EXPECT_TRUE(fReceiver->Children().empty()) << "the swatch has gone";
        EXPECT_EQ(fWindow->ViewCursor(), nullptr);
        Up(at);
        EXPECT_EQ(gPickerRuns, 0);
        EXPECT_TRUE(fReceiver->fLog.empty());
        other->fLog.clear();
        // Removes the field, so the next pass starts with an empty receiver and a field of its
        // own.
        other->CloseChild();
    }
}

// A second press on the eyedropper during its drag (another button, with the
// pointer back over it) is part of that drag: a release over the swatch still
// brings back the colour from before it, not the preview its receiver never got.
TEST_F(PF_ColorSwatchTest, ASecondPressDuringAnEyedropperDragKeepsTheColourFromBeforeIt)
{
    const QPoint keptPointer = QCursor::pos();
    const std::unique_ptr<QWidget> patch = ShowAPatchUnderThePointer();

    PF_ColorSwatch* swatch = Swatch(rgb_color {200, 10, 10, 90});
    const PF_Rect dropper = swatch->EyedropperRect();
    const PF_Point onDropper = InWindow(swatch, dropper.left, dropper.top);
    Down(onDropper);
    MoveHeld(InWindow(swatch, 100, 60));
    ASSERT_EQ(swatch->Value(), (rgb_color {0x33, 0x66, 0x99, 90})) << "previewed";
    // The screen pointer has not moved off the patch, so the value is still the preview when the
    // second press arrives.
    MoveHeld(onDropper);
    // If this press began a new drag, it would note the preview as the colour to go back to, and
    // the release would leave 0x33, 0x66, 0x99 in place of 200, 10, 10.
    fWindow->OnMouseDown(onDropper, 2, 0, nullptr);
    fWindow->OnMouseUp(InWindow(swatch, 5, 5), 2, 0, nullptr);
    QCursor::setPos(keptPointer);
    QCoreApplication::processEvents();
    EXPECT_FALSE(swatch->IsTracking());
    EXPECT_EQ(swatch->Value(), (rgb_color {200, 10, 10, 90}));
    EXPECT_TRUE(fReceiver->fLog.empty());
}

// Swatches in a floating panel stay usable while a picker is up, but the
// picker has the colour: neither the swatch it belongs to nor another one
// starts an eyedropper drag or a picker of its own meanwhile, so the receiver
// sees only that picker's begin and end.
TEST_F(PF_ColorSwatchTest, WhileAPickerIsOpenNoSwatchStartsADragOrAnotherPicker)
{
    const QPoint keptPointer = QCursor::pos();
    const std::unique_ptr<QWidget> patch = ShowAPatchUnderThePointer();

    PF_ColorSwatch* opened = Swatch(rgb_color {9, 0, 0, 255});
    PF_ColorSwatch* other = Swatch(rgb_color {7, 0, 0, 255});
    // The first swatch covers rows 10 to 41, so at 50 the two do not overlap and each press
    // reaches the one it is meant for.
    other->MoveTo(10, 50);
    for (PF_ColorSwatch* swatch : {opened, other})
        swatch->SetModalMessages(kBegin, kEnd);
    for (PF_ColorSwatch* pressed : {opened, other}) {
        SCOPED_TRACE(pressed == opened ? "its own swatch" : "another swatch");
        fReceiver->fLog.clear();
        gPickerRuns = 0;
        // Starts as true so that the check below passes only if the picker function ran and found
        // no drag.
        bool tracked = true, open = false;
        gPicker = [&](PF_ColorSwatch&, rgb_color) {
            // Ends a nested run at once. Without this, a swatch that did open a second picker
            // would come back in here without end; with it, the test fails on a count of 2.
            if (std::exchange(open, true))
                return -1008;  // a second picker answers at once
            const PF_Rect dropper = pressed->EyedropperRect();
            // Tries both ways in while the first picker is still running: a complete eyedropper
            // drag, then a click on the colour area.
            Down(InWindow(pressed, dropper.left, dropper.top));
            tracked = pressed->IsTracking();
            MoveHeld(InWindow(pressed, 100, 60));
            Up(InWindow(pressed, 100, 60));
            ClickAt(InWindow(pressed, 5, 5));
            return -1008;
        };
        ClickAt(InWindow(opened, 5, 5));
        EXPECT_FALSE(tracked);
        EXPECT_EQ(gPickerRuns, 1);
        EXPECT_EQ(fReceiver->fLog, std::vector<std::string>({"begin", "end"}));
        // The patch under the pointer has a red of 0x33, which is 51, so a preview that slipped
        // through would differ from both 9 and 7.
        EXPECT_EQ(pressed->Value().r, pressed == opened ? 9 : 7);
        EXPECT_EQ(fWindow->ViewCursor(), nullptr);
    }
    QCursor::setPos(keptPointer);
    QCoreApplication::processEvents();
}
