// The pose blend panel: its morph list, the enabling by frame and lock, the
// clamped percentage fields, and the preview that Apply turns into one undo
// step.
#include "grouplayer.h"
#include "pf_button.h"
#include "pf_dockingwnd.h"
#include "pf_keys.h"
#include "pf_messageids.h"
#include "pf_radiobutton.h"
#include "pf_slider.h"
#include "pf_textcontrol.h"
#include "poseblenddlog.h"
#include "timelinetest.h"
#include "zavocommands.h"
#include "zavomessageids.h"

#include <algorithm>
#include <vector>

// Drives the pose blend panel by handing it command messages, then reads back its sliders and
// fields, the saved text of the document and the undo state. The fixture gives one layer two
// one-frame morphs that key the blur, and starts in relative mode. A test sets a slider or field,
// sends the message that makes the panel take it up as a preview, and then applies or discards
// that preview. The later tests float the panel, or take its layer away, to reach the same preview
// by other routes.
class PoseBlendDlogTest : public TimelineTest {
protected:
    void SetUp() override
    {
        TimelineTest::SetUp();
        // The mode is static and outlives each panel, so it is set here to give every test the
        // same start, the one that shows the relative radio button on.
        PoseBlendDlog::gPoseBlendingMode = 2;
        AddMorph("smile", 4.0f);
        AddMorph("frown", 8.0f);
        // At frame 0 the panel keeps its sliders and Apply disabled, so the fixture moves off it.
        fDoc->SetCurFrame(5, false, kMuteHonoured);
    }
    void TearDown() override
    {
        // The panel was given a bare pointer to the document, and its end may still take a preview
        // back, so it goes while the document is there.
        fBlend.reset();
        TimelineTest::TearDown();
    }
    // A one-frame action whose pose sets the blur.
    void AddMorph(const char* name, float blur, ZavoLayer* layer = nullptr)
    {
        layer = layer ? layer : fLayer;
        // Between the two calls the layer's channels are those of the named action, so the key
        // lands there and not on the main timeline. Without the second call the morph would stay
        // the current action, which the panel leaves out of its list.
        layer->ActivatePose(name, true);
        layer->fBlur.SetValue(1, blur);
        layer->ActivatePose(nullptr, true);
    }
    PoseBlendDlog* Panel()
    {
        // Built on first use, so a test can change layers and selection beforehand, or put a panel
        // of its own into fBlend.
        if (!fBlend)
            fBlend = std::make_unique<PoseBlendDlog>(nullptr, fDoc.get(), nullptr);
        return fBlend.get();
    }
    void Send(int what)
    {
        PF_Message message(what);
        Panel()->HandleMessage(&message);
    }
    std::unique_ptr<PoseBlendDlog> fBlend;
};

TEST_F(PoseBlendDlogTest, EveryBlendableMorphGetsASliderAfterTheDefaultPose)
{
    // Two morphs and the default pose, which has index 0 and an empty name; the morph sliders
    // therefore start at 1.
    ASSERT_EQ(Panel()->EntryCount(), 3);
    EXPECT_STREQ(Panel()->PoseNames()[0].Buffer(), "");
    EXPECT_STREQ(Panel()->PoseNames()[1].Buffer(), "smile");
    EXPECT_STREQ(Panel()->PoseNames()[2].Buffer(), "frown");
    EXPECT_EQ(Panel()->Slider(1)->Minimum(), -200);
    EXPECT_EQ(Panel()->Slider(1)->Maximum(), 200);
    EXPECT_FALSE(Panel()->Slider(0)->IsEnabled());  // relative: no default entry
    EXPECT_TRUE(Panel()->RelativeRadio()->Value());
}

TEST_F(PoseBlendDlogTest, TheCurrentActionAndTheLongerActionsAreNotBlendable)
{
    // The key at frame 9 makes walk longer than one frame, which rules it out; smile is ruled out
    // below by being the current action. The default pose and frown are left, hence 2 entries.
    fLayer->ActivatePose("walk", true);
    fLayer->fBlur.SetValue(1, 1.0f);
    fLayer->fBlur.SetValue(9, 1.0f);
    fLayer->ActivatePose("smile", false);
    Panel()->HandleLayerChange();
    ASSERT_EQ(Panel()->EntryCount(), 2);
    EXPECT_STREQ(Panel()->PoseNames()[1].Buffer(), "frown");
}

TEST_F(PoseBlendDlogTest, FrameZeroAndALockedLayerKeepTheControlsDisabled)
{
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    Panel()->HandleLayerChange();
    EXPECT_FALSE(Panel()->Slider(1)->IsEnabled());
    EXPECT_FALSE(Panel()->ApplyButton()->IsEnabled());
    fDoc->SetCurFrame(1, false, kMuteHonoured);
    // The notice carries the document but no frame number, so the same message can be sent again
    // after each move and the panel has to ask the document where it is.
    PF_Message frame(ZavoMessageId::kCurrentFrameChanged);
    frame.SetPtr("ZavoDoc", fDoc.get());
    Panel()->HandleMessage(&frame);
    EXPECT_TRUE(Panel()->Slider(1)->IsEnabled());
    EXPECT_TRUE(Panel()->ApplyButton()->IsEnabled());

    fLayer->SetLocked(true);
    PF_Message lock(ZavoMessageId::kLayerLockChanged);
    lock.SetPtr("ZavoLayer", fLayer);
    Panel()->HandleMessage(&lock);
    EXPECT_FALSE(Panel()->Slider(1)->IsEnabled());
    // A frame notice alone must not enable the controls again: frame 1 is fine, but the layer is
    // still locked.
    Panel()->HandleMessage(&frame);
    EXPECT_FALSE(Panel()->Slider(1)->IsEnabled());

    // The reverse order: the lock goes while the frame is 0, so the controls wait for the move to
    // frame 1.
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    Panel()->HandleMessage(&frame);
    fLayer->SetLocked(false);
    Panel()->HandleMessage(&lock);
    EXPECT_FALSE(Panel()->Slider(1)->IsEnabled()) << "unlocked at frame 0";
    EXPECT_FALSE(Panel()->ApplyButton()->IsEnabled());
    fDoc->SetCurFrame(1, false, kMuteHonoured);
    Panel()->HandleMessage(&frame);
    EXPECT_TRUE(Panel()->Slider(1)->IsEnabled());
}

TEST_F(PoseBlendDlogTest, TypedPercentagesKeepToTheSliderRange)
{
    // The limits depend on the mode: 250 is cut to 200 in relative mode, -5 is raised to 0 in
    // absolute mode. The text is rewritten only when its number was out of range, which is why x
    // stays in the field while the slider reads 0.
    const struct {
        int mode;
        const char* typed;
        const char* shown;
        int slider;
    } cases[] = {{9102, "250", "200", 200}, {9103, "-5", "0", 0}, {9103, "40", "40", 40}, {9102, "x", "x", 0}};  // unreadable reads as 0, which is in range
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The mode goes first, because it sets the limits the typed text is held to.
        Send(c.mode);
        Panel()->Field(1)->SetValue(c.typed, false, false);
        Send(9107);
        EXPECT_STREQ(Panel()->Field(1)->Value(), c.shown);
        EXPECT_EQ(Panel()->Slider(1)->Value(), c.slider);
        Send(9105);
    }
}

// Every change that previews a blend shows it in the document's views: a
// typed percentage and a change of mode redraw them as a moved slider does.
TEST_F(PoseBlendDlogTest, EveryPreviewRedrawsTheDocumentViews)
{
    // Takes the place of the main window and keeps the code of each message the panel sends to its
    // owner.
    struct OwnerWnd : PF_Wnd {
        void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
        std::vector<int> fCodes;
    } owner;
    fBlend = std::make_unique<PoseBlendDlog>(&owner, fDoc.get(), nullptr);
    // The test starts in relative mode, so choosing absolute and then relative makes each of the
    // two a real change.
    const struct {
        const char* change;
        int what;
    } changes[] = {{"slider", 9104}, {"field", 9107}, {"absolute", 9103}, {"relative", 9102}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // Field and slider both hold 40, so whichever of them a message makes the panel read,
        // there is a blend to preview.
        Panel()->Field(1)->SetValue("40", false, false);
        Panel()->Slider(1)->SetValue(40, false, false);
        // Cleared right before the message, so that the count of 1 covers this change alone and
        // also catches a second redraw.
        owner.fCodes.clear();
        Send(c.what);
        EXPECT_TRUE(Panel()->IsPreviewing());
        EXPECT_EQ(std::count(owner.fCodes.begin(), owner.fCodes.end(), static_cast<int>(AppMessage::kRedrawViews)), 1);
    }
    // The owner is a local, while fBlend would last until TearDown and be left pointing at a
    // window that is gone.
    fBlend.reset();
}

TEST_F(PoseBlendDlogTest, ApplyKeepsTheBlendAsOneStepThatUndoRestores)
{
    const std::string before = SavedJSON();
    Panel()->Slider(1)->SetValue(100, false, false);
    Send(9104);
    EXPECT_TRUE(Panel()->IsPreviewing());
    Send(9106);
    EXPECT_FALSE(Panel()->IsPreviewing());
    // The blend now lies in the document's keys, so the slider starts over from 0.
    EXPECT_EQ(Panel()->Slider(1)->Value(), 0);
    const std::string applied = SavedJSON();
    EXPECT_NE(applied, before);
    ASSERT_TRUE(fDoc->IsUndoable());
    fDoc->Undo();
    EXPECT_EQ(SavedJSON(), before);
}

TEST_F(PoseBlendDlogTest, ResetAndLeavingTheWindowDiscardTheBlend)
{
    const std::string before = SavedJSON();
    Panel()->Slider(1)->SetValue(100, false, false);
    Send(9104);
    Send(9105);
    EXPECT_FALSE(Panel()->IsPreviewing());
    EXPECT_EQ(SavedJSON(), before);
    EXPECT_FALSE(fDoc->IsUndoable());
}

// Looking at a blend and discarding it changes nothing: an unmodified
// document is not left asking to be saved.
TEST_F(PoseBlendDlogTest, ADiscardedBlendLeavesAnUnmodifiedDocumentUnmodified)
{
    const struct {
        const char* discard;
        bool byLeavingTheWindow;
    } cases[] = {{"Reset", false}, {"leaving the window", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discard);
        auto* panel = new PoseBlendDlog(nullptr, fDoc.get(), nullptr);
        // Floating gives the panel the window that the activation message below has to name.
        panel->Float();
        ASSERT_NE(panel->FloatingWindow(), nullptr);
        // Setting up the morphs may have marked the document as changed; cleared here, the flag
        // tells of the preview and its discarding only.
        fDoc->fDirty = false;
        panel->Slider(1)->SetValue(100, false, false);
        PF_Message moved(9104);
        panel->HandleMessage(&moved);
        ASSERT_TRUE(panel->IsPreviewing());
        if (c.byLeavingTheWindow) {
            PF_Message left(PF_MessageId::kWindowActivation);
            left.SetPtr("Window", panel->FloatingWindow());
            left.Set("Activate", false);
            panel->HandleMessage(&left);
        } else {
            // A simulated press instead of message 9105, so the button's own link to the panel is
            // tested too.
            panel->ResetButton()->SimulateMouseDownInButton(false);
        }
        EXPECT_FALSE(panel->IsPreviewing());
        EXPECT_FALSE(fDoc->fDirty);
        panel->Close();
        ProcessEvents();
    }
    // The opposite case. No slider message comes first: Apply on its own takes up the slider's 100
    // and keeps the blend.
    fDoc->fDirty = false;
    Panel()->Slider(1)->SetValue(100, false, false);
    Send(9106);
    EXPECT_TRUE(fDoc->fDirty) << "an applied blend is a change";
}

// The floating panel answers the dialog keys, as the Apply and Reset buttons do.
TEST_F(PoseBlendDlogTest, ReturnAppliesTheBlendAndEscapeOrCommandPeriodResetsIt)
{
    const std::string before = SavedJSON();
    const struct {
        int key;
        unsigned int modifiers;
        bool applied;
    } cases[] = {{PF_Key::Return, 0, true}, {PF_Key::Escape, 0, false}, {'.', PF_Modifier::Command, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto* panel = new PoseBlendDlog(nullptr, fDoc.get(), nullptr);
        panel->Float();
        ASSERT_NE(panel->FloatingWindow(), nullptr);
        panel->Slider(1)->SetValue(100, false, false);
        PF_Message moved(9104);
        panel->HandleMessage(&moved);
        ASSERT_TRUE(panel->IsPreviewing());
        // The key enters at the window, so the way from there to the panel is part of the test.
        panel->FloatingWindow()->OnKeyDown(c.key, c.modifiers, c.key);
        EXPECT_FALSE(panel->IsPreviewing());
        EXPECT_EQ(fDoc->IsUndoable(), c.applied);
        EXPECT_EQ(SavedJSON() != before, c.applied);
        // Only Return leaves a step. Undoing it brings back the text in before, which the next
        // case compares with.
        if (fDoc->IsUndoable())
            fDoc->Undo();
        panel->Close();
        ProcessEvents();
    }
}

// A script may take the panel's layer out of the document before the panel
// hears of it: the next slider move or command blends the current layer, never
// the one that went.
TEST_F(PoseBlendDlogTest, ALayerTakenAwayUnderThePanelIsNotBlended)
{
    const int commands[] = {9104, 9103, 9106};  // a slider moved, a mode chosen, Apply
    for (int command : commands) {
        SCOPED_TRACE(command);
        fBlend.reset();  // its blend of the layer before is taken back
        // Once RemoveLayer has taken the layer out of the document, this pointer is its owner, so
        // its keys can still be read after the command.
        std::unique_ptr<ZavoLayer> gone(AddVectorLayer("Gone"));
        AddMorph("wink", 6.0f, gone.get());
        fDoc->SetSelLayer(gone.get(), false, true);
        // The default pose and wink. The count of 3 at the end therefore shows that the list was
        // rebuilt for the fixture's layer, with smile and frown.
        ASSERT_EQ(Panel()->EntryCount(), 2);
        ASSERT_EQ(Panel()->ShownLayer(), gone.get());
        fDoc->Root()->RemoveLayer(gone.get(), true);
        // No layer notice is sent, so the panel still shows the removed layer when the command
        // reaches it.
        fDoc->SetSelLayer(fLayer, false, true);
        Panel()->Slider(1)->SetValue(50, false, false);
        Send(command);
        // One key is the untouched state; a blend at frame 5 would have added another there and
        // changed the value read below.
        EXPECT_EQ(gone->fBlur.CountKeys(), 1) << "the removed layer was keyed";
        EXPECT_FLOAT_EQ(gone->fBlur.GetValue(5), 0.0f);
        EXPECT_EQ(Panel()->ShownLayer(), fLayer);
        EXPECT_EQ(Panel()->EntryCount(), 3);
    }
}
