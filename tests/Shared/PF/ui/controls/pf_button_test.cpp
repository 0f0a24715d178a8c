// Push buttons: sizes, clicks, toggles, the alternate message, repeating on
// the harness clock, timers stopped with the button, the look, and clicks made
// by the program.
#include "pf_button.h"

#include "pf_controls_fixture.h"
#include "pf_imageops.h"
#include "pf_shortbutton.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A 4 x 4 opaque image of one colour.
class SolidImage : public PF_BaseImage {
public:
    // Initialize must come first, since it provides the pixels Clear fills. A failure is only
    // recorded with EXPECT, as a fatal ASSERT can't be used in a constructor.
    SolidImage(int size, rgb_color colour)
    {
        EXPECT_EQ(Initialize(size, size, 32), kOK);
        PF_ImageOps::Clear(this, colour);
    }
};

}  // namespace

using PF_ButtonTest = PF_ControlsTest;

TEST_F(PF_ButtonTest, TextButtonsSizeFromTheBoldFontAndTheirMinimumWidth)
{
    PF_Button ok("OK", -1007, 64, true, FOLLOW_LEFT | FOLLOW_TOP);
    EXPECT_EQ(ok.Width(), 64);
    EXPECT_EQ(ok.Height(), 24) << "round(1.222 x 20)";
    // Resizing for a new label measures differently from the constructor: text width plus 8 and 8
    // more in height, where the constructor adds 24 to the text, as the next button shows.
    ok.SetLabel("A much longer label", true);
    EXPECT_EQ(ok.Width(), PF_App::gBoldFont->StringWidth("A much longer label", false) + 8);
    EXPECT_EQ(ok.Height(), 24 + 8);
    PF_Button plain("Go", 1, 0, false, FOLLOW_LEFT | FOLLOW_TOP);
    EXPECT_EQ(plain.Width(), PF_App::gBoldFont->StringWidth("Go", false) + 24);
    PF_ShortButton shortButton("Go", 1, 0, FOLLOW_LEFT);
    EXPECT_EQ(PF_Point(shortButton.Width(), shortButton.Height()),
              PF_Point(20 + PF_App::gBoldFont->StringWidth("Go", false), 20));
}

TEST_F(PF_ButtonTest, AClickSendsOnlyWhenReleasedInsideAndOptionSendsTheAlternate)
{
    auto* button = Add(new PF_Button("Go", 31, 0, false, FOLLOW_LEFT | FOLLOW_TOP));
    Down(InWindow(button, 3, 3));
    EXPECT_TRUE(button->IsPressed());
    // Negative x lies left of the button. The pressed state follows the pointer: dragged out, the
    // button is let go, but the click isn't over, and coming back before the release still sends,
    // as the second press shows.
    MoveHeld(InWindow(button, -3, 3));
    EXPECT_FALSE(button->IsPressed());
    Up(InWindow(button, -3, 3));
    EXPECT_TRUE(fLayer->fCodes.empty());
    Down(InWindow(button, 3, 3));
    MoveHeld(InWindow(button, -3, 3));
    MoveHeld(InWindow(button, 3, 3));
    Up(InWindow(button, button->Width() - 1, button->Height() - 1));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({31})) << "back inside; the far edge pixels count";
    EXPECT_TRUE(button->HasValueChanged());
    // The second argument holds the modifier keys. With 4 the alternate message goes out, once
    // there is one; with 1 the ordinary id 31 stays.
    ClickAt(InWindow(button, 3, 3), 4);
    EXPECT_EQ(fLayer->fCodes.back(), 31) << "no alternate set: the message id either way";
    button->SetAlternateMessage(32);
    ClickAt(InWindow(button, 3, 3), 4);
    ClickAt(InWindow(button, 3, 3), 1);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({31, 31, 32, 31}));
    button->Enable(false);
    ClickAt(InWindow(button, 3, 3));
    EXPECT_EQ(fLayer->fCodes.size(), 4u);
}

TEST_F(PF_ButtonTest, AShortButtonSendsWhenReleasedInsideAndNothingWhenDisabled)
{
    auto* button = Add(new PF_ShortButton("Go", 12, 0, FOLLOW_LEFT | FOLLOW_TOP));
    Down(InWindow(button, 3, 3));
    Up(InWindow(button, button->Width() + 5, 3));
    ClickAt(InWindow(button, button->Width() - 1, button->Height() - 1));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({12}));
    EXPECT_FALSE(button->HasValueChanged()) << "a short button has no value";
    button->Enable(false);
    ClickAt(InWindow(button, 3, 3));
    EXPECT_EQ(fLayer->fCodes.size(), 1u);
}

TEST_F(PF_ButtonTest, AToggleFlipsOnReleaseInsideAndTellsItsObservers)
{
    SolidImage image(16, PF_ColorOps::Blue);
    auto* toggle = Add(new PF_Button(&image, "tip", true, 40, false, FOLLOW_LEFT | FOLLOW_TOP));
    EXPECT_EQ(PF_Point(toggle->Width(), toggle->Height()), PF_Point(16, 16));
    EXPECT_EQ(toggle->ToolTip(), PF_String("tip"));
    // Notify is off, yet the previous value is kept: the button went from false to true, and
    // asking for the previous value gives false. The message returned belongs to the caller.
    toggle->SetValue(true, true, false);
    std::unique_ptr<PF_Message> previous(toggle->PreviousValueForKey("WidgetValue"));
    EXPECT_FALSE(previous->GetBool("WidgetValue"));
    PF_ValueObserver observer(toggle, "t", &fLog);
    ClickAt(InWindow(toggle, 8, 8));
    EXPECT_FALSE(toggle->Value());
    EXPECT_EQ(fLog, std::vector<std::string>({"t prior TRUE", "t after FALSE"}));
    Down(InWindow(toggle, 8, 8));
    Up(InWindow(toggle, 30, 8));
    EXPECT_FALSE(toggle->Value()) << "released outside: unchanged";

    PF_Message imageOnly;
    imageOnly.SetPtr(PF_Button::ImageKey, static_cast<PF_image*>(&image));
    // Set to true first, so the fall to false is visible: a message that carries only an image has
    // nothing under the value key and reads as false.
    toggle->SetValue(true, false, false);
    toggle->TakeObjectValueFrom(&imageOnly, true, false);
    EXPECT_NE(toggle->Image(), &image) << "a copy of its own";
    EXPECT_EQ(toggle->Image()->fWidth, 16);
    EXPECT_FALSE(toggle->Value());
    PF_String on("true");
    toggle->TakeObjectValueFrom(&on, false, false);
    EXPECT_TRUE(toggle->Value());
}

TEST_F(PF_ButtonTest, SetImageScalesIntoItsOwnCopyAndReusesThatSize)
{
    SolidImage big(32, PF_ColorOps::Red), other(8, PF_ColorOps::Green);
    auto* button = Add(new PF_Button(&big, nullptr, false, 1, false, FOLLOW_LEFT | FOLLOW_TOP));
    // Asked for a size other than the image's, the button scales into a copy of its own, 32 down
    // to 16, and takes that as its own size.
    button->SetImage(&big, 16, 16, true);
    ASSERT_NE(button->Image(), &big);
    EXPECT_EQ(button->Image()->fWidth, 16);
    EXPECT_EQ(button->Width(), 16);
    // Width and height 0 ask for no particular size. As the button already holds a scaled copy,
    // the 8 pixel image is scaled up to its 16 instead of shrinking the button.
    button->SetImage(&other, 0, 0, true);
    EXPECT_EQ(button->Image()->fWidth, 16) << "the new image scaled to the size of the copy";
    EXPECT_EQ(ImagePixel(*button->Image(), 8, 8), Opaque(PF_ColorOps::Green));
    EXPECT_EQ(button->Width(), 16);
    std::unique_ptr<PF_BaseWidget> clone(button->Clone());
    const PF_image* cloned = static_cast<PF_Button*>(clone.get())->Image();
    EXPECT_NE(cloned, button->Image()) << "a clone keeps a copy of its own";
    EXPECT_EQ(cloned->fWidth, 16);
}

// A table sends its cells' images in a message it reuses; the image named
// there may be changed or freed before the button draws again.
TEST_F(PF_ButtonTest, AnImageNamedByAMessageIsCopiedAndOutlivesItsSender)
{
    const rgb_color green = PF_ColorOps::RgbColor(0, 200, 0);
    SolidImage first(16, PF_ColorOps::Red);
    auto* button = Add(new PF_Button(&first, nullptr, false, 1, false, FOLLOW_LEFT | FOLLOW_TOP));
    auto sent = std::make_unique<SolidImage>(16, green);
    PF_Message value;
    value.SetPtr(PF_Button::ImageKey, static_cast<PF_image*>(sent.get()));
    button->TakeObjectValueFrom(&value, true, false);
    EXPECT_EQ(PixelOf(button, 8, 8), Opaque(green));
    // Recoloured blue and then freed: the next redraw would show blue, or read freed memory, if
    // the button still used the sender's image.
    PF_ImageOps::Clear(sent.get(), PF_ColorOps::RgbColor(0, 0, 255));
    sent.reset();
    button->RedrawWidget();
    EXPECT_EQ(PixelOf(button, 8, 8), Opaque(green)) << "the sender's image changed and went";
    std::unique_ptr<PF_BaseWidget> clone(button->Clone());
    EXPECT_EQ(ImagePixel(*static_cast<PF_Button*>(clone.get())->Image(), 8, 8), Opaque(green));
    SolidImage small(8, PF_ColorOps::Red);
    // The clone's image is a copy, but one taken at its full size, so unlike a scaled copy it sets
    // no size for the next image. The clone then points at the caller's image itself and shrinks
    // to 8.
    static_cast<PF_Button*>(clone.get())->SetImage(&small, 0, 0, false);
    EXPECT_EQ(static_cast<PF_Button*>(clone.get())->Image(), &small) << "a copy that was not scaled lends no size";
    EXPECT_EQ(clone->Width(), 8);

    PF_Message none;
    // A null pointer under the key takes the image away rather than being passed over.
    none.SetPtr(PF_Button::ImageKey, static_cast<PF_image*>(nullptr));
    button->TakeObjectValueFrom(&none, true, false);
    EXPECT_EQ(button->Image(), nullptr);
}

TEST_F(PF_ButtonTest, ARepeatingButtonSendsEveryIntervalWhileHeldInsideAndOnceAtRelease)
{
    auto* button = Add(new PF_Button("Step", 77, 0, false, FOLLOW_LEFT | FOLLOW_TOP));
    button->SetContinuousMessages(0.1f);
    Down(InWindow(button, 3, 3));
    EXPECT_TRUE(button->IsRepeating());
    std::vector<size_t> counts;
    double now = 0;
    // Advance takes a step, not a point in time, so each turn moves on by the difference from the
    // last sample. The samples lie between the ticks, such as 0.05 and 0.11 around the one at 0.1,
    // so small rounding of the sums can't change a count.
    for (double at : {0.05, 0.11, 0.15, 0.21, 0.25, 0.31, 0.35}) {
        Advance(at - now);
        now = at;
        counts.push_back(fLayer->fCodes.size());
    }
    EXPECT_EQ(counts, std::vector<size_t>({0, 1, 1, 2, 2, 3, 3})) << "at 0.1, 0.2 and 0.3 seconds";
    Up(InWindow(button, 3, 3));
    // Three ticks and the release make four. The press itself sends nothing, as the 0 at 0.05
    // seconds shows.
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({77, 77, 77, 77}));
    EXPECT_FALSE(button->IsRepeating());
    EXPECT_TRUE(fWindow->Timers().empty());

    fLayer->fCodes.clear();
    Down(InWindow(button, 3, 3));
    MoveHeld(InWindow(button, -10, 3));
    Advance(0.35);
    EXPECT_TRUE(fLayer->fCodes.empty()) << "held outside, the ticks send nothing";
    Up(InWindow(button, -10, 3));
}

TEST_F(PF_ButtonTest, RepeatTicksStayWithTheButtonWhenAMessageTargetIsSet)
{
    PF_MessageLog target;
    auto* button = Add(new PF_Button("Step", 77, 0, false, FOLLOW_LEFT | FOLLOW_TOP));
    button->fMessageTarget = &target;
    button->SetContinuousMessages(0.1f);
    Down(InWindow(button, 3, 3));
    Advance(0.11);
    Advance(0.1);
    Up(InWindow(button, 3, 3));
    // Ticks at 0.1 and 0.2 and the release give three 77s. Had the timer's own tick code gone to
    // the target like an ordinary message, it would stand among them.
    EXPECT_EQ(target.fCodes, std::vector<int>({77, 77, 77}));
}

// A handler whose first message asks a question: the loop runs on, with its
// timers, until the question is answered 0.35 seconds later.
class PF_AskingHandler : public PF_Handler {
public:
    explicit PF_AskingHandler(std::function<void()> runLoopAWhile) : fRunLoopAWhile(std::move(runLoopAWhile)) {}
    void HandleMessage(PF_Message* message) override
    {
        // The code is stored before the size is tested, so the loop runs only for the first
        // message; later ones return at once.
        fCodes.push_back(message->fWhat);
        // The depth counts calls still under way. A message that arrives while the first is being
        // handled would raise it to 2, which fDeepest keeps after both have returned.
        fDeepest = std::max(fDeepest, ++fDepth);
        if (fCodes.size() == 1)
            fRunLoopAWhile();
        --fDepth;
    }
    std::vector<int> fCodes;
    int fDeepest = 0;

private:
    std::function<void()> fRunLoopAWhile;
    int fDepth = 0;
};

TEST_F(PF_ButtonTest, ARepeatingButtonSendsNoMoreWhileItsLastMessageIsStillHandled)
{
    PF_AskingHandler handler([this] {
        for (int i = 0; i < 4; ++i)
            Advance(0.1);
    });
    auto* button = Add(new PF_Button("Step", 77, 0, false, FOLLOW_LEFT | FOLLOW_TOP));
    button->fMessageTarget = &handler;
    button->SetContinuousMessages(0.1f);
    Down(InWindow(button, 3, 3));
    // The tick at 0.1 runs the handler, which moves the clock on by another 0.4 before it returns,
    // so this one step covers about half a second, and still only one message may arrive.
    Advance(0.11);
    EXPECT_EQ(handler.fCodes.size(), 1u) << "no message while the question is up";
    Advance(0.1);
    EXPECT_EQ(handler.fCodes.size(), 2u) << "answered: the repeat goes on";
    Up(InWindow(button, 3, 3));
    EXPECT_EQ(handler.fCodes, std::vector<int>({77, 77, 77}));
    EXPECT_EQ(handler.fDeepest, 1);
}

TEST_F(PF_ButtonTest, ARepeatingButtonWhoseMessageIsTheRepeatTicksSendsItOnceAnInterval)
{
    // The button's id equals the code of its own timer ticks. One tick and the release must give
    // two entries; a raw tick climbing to the layer would look the same and show as a third.
    auto* button = Add(new PF_Button("Step", kWidgetTickCode, 0, false, FOLLOW_LEFT | FOLLOW_TOP));
    button->SetContinuousMessages(0.1f);
    Down(InWindow(button, 3, 3));
    Advance(0.11);
    Up(InWindow(button, 3, 3));
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({kWidgetTickCode, kWidgetTickCode}));
}

TEST_F(PF_ButtonTest, ATimerNeverOutlivesItsButton)
{
    auto* removed = Add(new PF_Button("A", 1, 0, false, FOLLOW_LEFT | FOLLOW_TOP));
    removed->SetContinuousMessages(0.1f);
    Down(InWindow(removed, 3, 3));
    ASSERT_EQ(fWindow->Timers().size(), 1u);
    // Taken out while still pressed, with no release to stop the timer, so detaching itself has to
    // stop it.
    fPanel->RemoveChild(removed);
    EXPECT_TRUE(fWindow->Timers().empty()) << "detached: stopped";
    delete removed;
    Advance(0.3);

    auto* held = Add(new PF_Button("B", 2, 0, false, FOLLOW_LEFT | FOLLOW_TOP), 10, 50);
    held->SetContinuousMessages(0.1f);
    Down(InWindow(held, 3, 3));
    ASSERT_EQ(fWindow->Timers().size(), 1u);
    // Destroying the window with a press still held is the second way to lose a button. From here
    // the held pointer is dangling, so the test goes on only with the clock.
    fWindow.reset();  // the window, its layer and the held button go together
    Advance(0.3);
}

TEST_F(PF_ButtonTest, TheDefaultButtonIsFramedInTheHighlightColourUnlessDisabled)
{
    PF_ColorOps::HighlightColor = PF_ColorOps::RgbColor(255, 0, 0);
    PF_ColorOps::WidgetOutline = PF_ColorOps::RgbColor(0, 0, 255);
    auto* ok = Add(new PF_Button("OK", -1007, 64, true, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    auto* cancel = Add(new PF_Button("Cancel", -1008, 64, false, FOLLOW_LEFT | FOLLOW_TOP), 10, 50);
    const int mid = ok->Width() / 2;
    // The test pixel lists alpha, red, green, blue, so this is opaque red, the highlight, and
    // {255, 0, 0, 255} below is opaque blue, the outline. Halfway along the row keeps clear of the
    // corners.
    EXPECT_EQ(PixelOf(ok, mid, 0), PF_TestPixel({255, 255, 0, 0}));
    EXPECT_EQ(PixelOf(ok, mid, ok->Height() - 1), PF_TestPixel({255, 255, 0, 0}));
    EXPECT_EQ(PixelOf(cancel, mid, 0), PF_TestPixel({255, 0, 0, 255}));
    Down(InWindow(cancel, 5, 5));
    EXPECT_EQ(PixelOf(cancel, mid, 0), PF_TestPixel({255, 255, 0, 0})) << "pressed: highlighted";
    Up(InWindow(cancel, 5, 5));
    ok->Enable(false);
    EXPECT_NE(PixelOf(ok, mid, 0), PF_TestPixel({255, 255, 0, 0})) << "disabled: no frame";
}

// The short button's face and frame: the outline colour while up, the
// highlight and the down colour while a held press is inside it, no frame
// once it is disabled.
TEST_F(PF_ButtonTest, AShortButtonIsFramedInTheHighlightColourOnlyWhilePressed)
{
    const rgb_color face = PF_ColorOps::RgbColor(230, 230, 230), down = PF_ColorOps::RgbColor(40, 40, 40);
    // Equal ends make the gradient one flat colour, so a single pixel can be compared exactly.
    PF_ColorOps::ButtonGradient1 = PF_ColorOps::ButtonGradient2 = face;
    PF_ColorOps::ButtonDownBackground = down;
    PF_ColorOps::HighlightColor = PF_ColorOps::RgbColor(255, 0, 0);
    PF_ColorOps::WidgetOutline = PF_ColorOps::RgbColor(0, 0, 255);
    auto* button = Add(new PF_ShortButton("Go", 12, 0, FOLLOW_LEFT | FOLLOW_TOP));
    // Row 0 is the top line of the frame, row 5 the face below it.
    const PF_Point edge(3, 0), inner(3, 5);  // left of the label
    EXPECT_EQ(PixelOf(button, edge.x, edge.y), Opaque(PF_ColorOps::WidgetOutline));
    EXPECT_EQ(PixelOf(button, inner.x, inner.y), Opaque(face));
    Down(InWindow(button, 3, 3));
    EXPECT_EQ(PixelOf(button, edge.x, edge.y), Opaque(PF_ColorOps::HighlightColor));
    EXPECT_EQ(PixelOf(button, inner.x, inner.y), Opaque(down));
    MoveHeld(InWindow(button, -5, 3));
    EXPECT_EQ(PixelOf(button, edge.x, edge.y), Opaque(PF_ColorOps::WidgetOutline)) << "dragged out";
    Up(InWindow(button, -5, 3));
    button->Enable(false);
    EXPECT_EQ(PixelOf(button, edge.x, edge.y), Opaque(face)) << "disabled: no frame";
    EXPECT_TRUE(fLayer->fCodes.empty());
}

TEST_F(PF_ButtonTest, AProgramClickWaitsWithoutHandlingQueuedInput)
{
    auto* button = Add(new PF_Button("OK", -1007, 64, true, FOLLOW_LEFT | FOLLOW_TOP));
    int pressesDuringTheClick = 0;
    // A second Return queued while the first click runs must not press again inside it.
    QTimer::singleShot(0, [&] {
        ++pressesDuringTheClick;
        button->SimulateMouseDownInButton(false);
    });
    // The zero timer is due at once but can only fire when the event loop runs. The click waits
    // without letting it fire, so the count is still 0 afterwards; ProcessEvents below lets the
    // second press through, which gives the second -1007.
    button->SimulateMouseDownInButton(false);
    EXPECT_EQ(pressesDuringTheClick, 0);
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({-1007}));
    EXPECT_FALSE(button->IsPressed());
    ProcessEvents();
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({-1007, -1007}));
}

// A field that, as it loses the focus, commits and takes the button out of
// the panel, deleting it or not, as a rebuilt or closed panel does.
class PF_CommittingField : public PF_View {
public:
    PF_CommittingField(PF_View* button, bool deletes)
        : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fButton(button), fDeletes(deletes)
    {
        SetShape(40, 20);
    }
    // Where OnFocus only takes the button out, the panel no longer owns it, so the field frees it.
    // In the other case it is already gone.
    ~PF_CommittingField() override
    {
        if (!fDeletes)
            delete fButton;
    }
    bool AcceptsFocus() override { return true; }
    void OnFocus(bool hasFocus) override
    {
        if (hasFocus || !fButton->Parent())
            return;
        fButton->Parent()->RemoveChild(fButton);
        if (fDeletes)
            delete fButton;
    }

private:
    PF_View* fButton;
    bool fDeletes;
};

TEST_F(PF_ButtonTest, AProgramClickOnAButtonTheFocusChangeTakesAwaySendsNothing)
{
    for (const bool deletes : {true, false}) {
        SCOPED_TRACE(deletes ? "deleted" : "taken out");
        fLayer->fCodes.clear();
        auto* ok = Add(new PF_Button("OK", -1007, 64, true, FOLLOW_LEFT | FOLLOW_TOP));
        auto* field = Add(new PF_CommittingField(ok, deletes), 10, 60);
        PF_View::GainFocus(field);
        // An ASSERT, because without the focus in the field the click would cause no focus loss
        // there and the rest would prove nothing.
        ASSERT_EQ(fLayer->FocusView(), field);
        // The click moves the focus to the button, which makes the field lose it and remove the
        // button in the middle of this very call. In the first round ok is deleted by the time it
        // returns, so it is not used again.
        ok->SimulateMouseDownInButton(false);
        EXPECT_TRUE(fLayer->fCodes.empty());
        fPanel->RemoveChild(field);
        delete field;
    }
}

TEST_F(PF_ButtonTest, AToggleThatIsOnLooksDownAndLooksUpWhilePressed)
{
    PF_ColorOps::ButtonDownBackground = PF_ColorOps::RgbColor(40, 40, 40);
    PF_ColorOps::ButtonGradient1 = PF_ColorOps::ButtonGradient2 = PF_ColorOps::RgbColor(230, 230, 230);
    auto* toggle = Add(new PF_Button("T", 40, 64, false, FOLLOW_LEFT | FOLLOW_TOP));
    // This constructor takes no toggle argument, so the field is set directly and the button
    // redrawn by hand.
    toggle->fToggle = true;
    toggle->RedrawWidget();
    const PF_Point corner(5, 12);  // the face left of the label
    EXPECT_EQ(PixelOf(toggle, corner.x, corner.y), Opaque(PF_ColorOps::ButtonGradient1)) << "off: up";
    toggle->SetValue(true, true, false);
    EXPECT_EQ(PixelOf(toggle, corner.x, corner.y), Opaque(PF_ColorOps::ButtonDownBackground)) << "on: down";
    Down(InWindow(toggle, 12, 12));
    EXPECT_EQ(PixelOf(toggle, corner.x, corner.y), Opaque(PF_ColorOps::ButtonGradient1)) << "pressed: the look it will get";
    Up(InWindow(toggle, 12, 12));
    EXPECT_FALSE(toggle->Value());
    EXPECT_EQ(PixelOf(toggle, corner.x, corner.y), Opaque(PF_ColorOps::ButtonGradient1));
}

// A flat button draws neither face nor frame, only its image over what lies
// behind it; disabled, the image is composited with its alpha lowered by 160,
// at 95/255 (source over: colour x alpha + behind x (1 - alpha)).
TEST_F(PF_ButtonTest, AFlatButtonDrawsOnlyItsImageAndADisabledOneDimsIt)
{
    const rgb_color behind = PF_ColorOps::RgbColor(10, 200, 90), red = PF_ColorOps::RgbColor(255, 0, 0);
    // The layer is painted before the button is added, because the button takes its picture of
    // what lies behind it at that time.
    PF_ImageOps::Clear(&fLayer->Image(), behind);
    const SolidImage image(8, red);
    auto* button = new PF_Button(&image, nullptr, false, 40, false, FOLLOW_LEFT | FOLLOW_TOP);
    button->fFlat = true;
    button->SetShape(20, 20);
    Add(button);
    // An 8 x 8 image centred in 20 x 20: columns and rows 6 to 13.
    EXPECT_EQ(PixelOf(button, 0, 0), Opaque(behind)) << "no frame";
    EXPECT_EQ(PixelOf(button, 3, 10), Opaque(behind)) << "no face";
    EXPECT_EQ(PixelOf(button, 9, 9), Opaque(red));
    button->Enable(false);
    // 95 is 255 - 160, the alpha left to the image, and 160 the share of what lies behind. Red:
    // (255 x 95 + 10 x 160) / 255 = 101.27, so 101; green: 200 x 160 / 255 = 125.49, so 125. The
    // checks allow one step either way for rounding.
    const auto over = [](uint8_t colour, uint8_t under) {
        return static_cast<int>(std::lround((colour * 95.0 + under * 160.0) / 255.0));
    };
    const PF_TestPixel p = PixelOf(button, 9, 9);
    EXPECT_NEAR(p.r, over(red.r, behind.r), 1);
    EXPECT_NEAR(p.g, over(red.g, behind.g), 1);
    EXPECT_NEAR(p.b, over(red.b, behind.b), 1);
    EXPECT_EQ(PixelOf(button, 3, 10), Opaque(behind));
}

// An image alone is centred across the face: pressed, it sinks a pixel but
// does not move sideways; beside a label it moves with the face.
TEST_F(PF_ButtonTest, APressedImageSinksWithoutMovingSidewaysUnlessALabelIsBesideIt)
{
    const rgb_color red = PF_ColorOps::RgbColor(255, 0, 0);
    const SolidImage image(4, red);
    // A 4 pixel image centred in a 12 pixel button starts at (12 - 4) / 2 = 4 across and down, so
    // without a label both columns are 4. With a label it starts at the left edge, 0, and moves to
    // 1 when pressed. The tops only keep the two buttons apart in the panel.
    const struct {
        const char* label;
        int upLeft;
        int downLeft;
        int top;
    } cases[] = {
        {"", 4, 4, 10},
        {"T", 0, 1, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* button = new PF_Button(&image, nullptr, false, 40, false, FOLLOW_LEFT | FOLLOW_TOP);
        button->fFlat = true;
        button->SetLabel(c.label, false);
        button->SetShape(12, 12);
        Add(button, 10, c.top)->RedrawWidget();
        EXPECT_EQ(PixelOf(button, c.upLeft, 4), Opaque(red));
        EXPECT_NE(PixelOf(button, c.upLeft, 8), Opaque(red));
        Down(InWindow(button, 6, 6));
        // Row 5 is red and row 4 no longer, so the image sank by one. The column at downLeft + 4
        // is the first to its right; a shift sideways in the case without a label would turn it
        // red.
        EXPECT_EQ(PixelOf(button, c.downLeft, 5), Opaque(red));
        EXPECT_NE(PixelOf(button, c.downLeft + 4, 5), Opaque(red));
        EXPECT_NE(PixelOf(button, c.downLeft, 4), Opaque(red));
        Up(InWindow(button, 6, 6));
    }
}
