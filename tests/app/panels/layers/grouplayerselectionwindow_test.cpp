// The switch selection panel: a message for anything but a switch with
// children, a preview of the child shown under the switch's name, slider
// drags that preview without undo, a release that records one step, and
// Clear, which never removes the key at the layer's start.
#include "layerpaneltest.h"

#include "grouplayerselectionwindow.h"
#include "layerpreview.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "pf_slider.h"
#include "savedtextdates.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodocwriter.h"
#include "zavomessageids.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class SwitchWindowTest : public LayerPanelTest {
protected:
    void SetUp() override
    {
        LayerPanelTest::SetUp();
        fSwitch = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        fSwitch->SetName("S");
        fDoc->AddLayer(fSwitch);
        for (const char* name : {"a", "b", "c"})
            AddVectorLayer(name, fSwitch);
        fSwitch->SetValue(0, "a");
        fDoc->SetSelLayer(fSwitch, false, true);
        fWindow = std::make_unique<PanelLoggingWnd>();
        fPanel2 = std::make_unique<GroupLayerSelectionWindow>(fWindow.get(), fDoc.get());
    }
    void TearDown() override
    {
        fPanel2.reset();
        LayerPanelTest::TearDown();
    }
    void Slide(int index, bool held)
    {
        fPanel2->Slider()->SetButtonHeld(1, held);
        fPanel2->Slider()->SetValue(index, false, false);
        PF_Message message(GroupLayerSelectionWindow::kSliderMessage);
        fPanel2->HandleMessage(&message);
    }
    // The current frame moves as the timeline moves it: the panel hears of it.
    void GoToFrame(int frame)
    {
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
        PF_Message moved(ZavoMessageId::kCurrentFrameChanged);
        moved.SetPtr("ZavoDoc", fDoc.get());
        fPanel2->HandleMessage(&moved);
    }
    // As a save writes the document: no selection marks.
    std::string SavedJSON()
    {
        ZavoDocWriter writer("/tmp/switch.zavo", nullptr, false);
        fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        return WithDatesPinned(std::string(writer.text(), writer.length()));
    }
    SwitchLayer* fSwitch = nullptr;
    std::unique_ptr<GroupLayerSelectionWindow> fPanel2;
};

TEST_F(SwitchWindowTest, ADragPreviewsWithoutUndoAndTheReleaseRecordsOneStep)
{
    ASSERT_TRUE(fPanel2->ShowsSelection());
    Slide(1, true);
    Slide(2, true);
    EXPECT_EQ(fSwitch->ActiveChild(0), fSwitch->Layer(2)) << "the drag shows each child";
    EXPECT_FALSE(fDoc->IsUndoable());
    Slide(2, false);
    EXPECT_TRUE(fDoc->IsUndoable());
    EXPECT_EQ(std::string(fSwitch->GetValue(0)), "c");
    fDoc->Undo();
    auto* restored = static_cast<SwitchLayer*>(fDoc->LayerByName("S"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::string(restored->GetValue(0)), "a") << "the step holds the value from before the drag";
}

// Any pointer button drags the slider; whichever it is, the drag previews
// and the release records the one step.
TEST_F(SwitchWindowTest, ADragWithAnyButtonRecordsOneStepAtTheRelease)
{
    PF_Slider* slider = fPanel2->Slider();
    const PF_Point middle(slider->Width() / 2, slider->Height() / 2);
    const PF_Point end(slider->Width() - 1, slider->Height() / 2);
    for (const int button : {1, 2, 4}) {
        SCOPED_TRACE(button);
        fSwitch->SetValue(0, "a");
        fPanel2->UpdateLayer(fDoc.get());
        const int steps = fDoc->fUndoCount;
        slider->_OnMouseDown(middle, button, 0, nullptr);
        slider->_OnMouseMove(end, 0, nullptr);
        EXPECT_EQ(fSwitch->ActiveChild(0), fSwitch->Layer(2)) << "the drag shows each child";
        EXPECT_EQ(fDoc->fUndoCount, steps) << "nothing is recorded while the button is down";
        slider->_OnMouseUp(end, button, 0, nullptr);
        EXPECT_EQ(fDoc->fUndoCount, steps + 1);
        EXPECT_EQ(std::string(fSwitch->GetValue(0)), "c");
    }
}

TEST_F(SwitchWindowTest, UndoingAChoiceGivesTheDocumentBeforeItAndRedoTheOneAfter)
{
    // "a" keyed at 0, "b" at 10; the panel was last shown at frame 0.
    const struct {
        const char* name;
        int frame;
        std::vector<int> slides;  // the last one is the release
    } cases[] = {
        {"a click on another key's frame", 10, {2}},
        {"a click between keys", 5, {2}},
        {"a drag between keys", 7, {1, 2, 2}},
    };
    fSwitch->SetValue(10, "b");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GoToFrame(0);
        fPanel2->UpdateLayer(fDoc.get());
        GoToFrame(c.frame);
        const std::string before = SavedJSON();
        for (size_t i = 0; i < c.slides.size(); ++i)
            Slide(c.slides[i], i + 1 < c.slides.size());
        const std::string after = SavedJSON();
        ASSERT_NE(after, before);
        fDoc->Undo();
        EXPECT_EQ(SavedJSON(), before);
        fDoc->Redo();
        EXPECT_EQ(SavedJSON(), after);
        fDoc->Undo();
        fSwitch = static_cast<SwitchLayer*>(fDoc->LayerByName("S"));
        ASSERT_NE(fSwitch, nullptr);
        fDoc->SetSelLayer(fSwitch, false, true);
    }
}

// Playback may move the frame while the button is held: the release
// leaves nothing of the live steps at the frame the drag began on.
TEST_F(SwitchWindowTest, ADragWhileTheFrameMovesIsUndoneWhole)
{
    Slide(1, true);
    GoToFrame(5);
    Slide(2, true);
    Slide(2, false);
    EXPECT_EQ(std::string(fSwitch->GetValue(5)), "c");
    fDoc->Undo();
    auto* restored = static_cast<SwitchLayer*>(fDoc->LayerByName("S"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::string(restored->GetValue(0)), "a") << "no live step stays at the frame the drag began on";
    EXPECT_EQ(restored->SwitchValues()->CountKeys(), 1);
}

// Another layer or document may become current while the slider is held (a
// key, a script, an undo, a tab): the drag was never recorded, so the switch
// shows again what it showed before it, and the release records nothing. A
// switch deleted meanwhile is left alone.
TEST_F(SwitchWindowTest, ADragLeftForAnotherLayerTakesItsLiveStepsBack)
{
    MeshLayer* other = AddVectorLayer("other");
    ZavoDoc otherDoc;
    PF_Slider* slider = fPanel2->Slider();
    const PF_Point middle(slider->Width() / 2, slider->Height() / 2);
    const PF_Point end(slider->Width() - 1, slider->Height() / 2);
    enum class Left { kForLayer, kForDocument, kDeleted };
    const struct {
        const char* what;
        int frame;  // 0 holds a key, 4 none
        Left left;
    } cases[] = {{"another layer, on a key", 0, Left::kForLayer},
                 {"another layer, between keys", 4, Left::kForLayer},
                 {"another document", 4, Left::kForDocument},
                 {"switch deleted", 4, Left::kDeleted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fPanel2->SetDoc(fDoc.get());
        GoToFrame(c.frame);
        fDoc->SetSelLayer(fSwitch, false, true);
        fPanel2->UpdateLayer(fDoc.get());
        slider->_OnMouseDown(middle, 1, 0, nullptr);
        slider->_OnMouseMove(end, 0, nullptr);
        ASSERT_EQ(fSwitch->ActiveChild(c.frame), fSwitch->Layer(2)) << "the drag shows the last child";
        if (c.left == Left::kDeleted) {
            fDoc->Root()->RemoveLayer(fSwitch, true);
            delete fSwitch;
            fSwitch = nullptr;
        }
        PF_Message changed(c.left == Left::kForDocument ? AppNotice::kDocumentActivated : ZavoMessageId::kLayerChanged);
        if (c.left == Left::kForDocument) {
            changed.SetPtr("ZavoDoc", &otherDoc);
        } else {
            fDoc->SetSelLayer(other, false, true);
            changed.SetPtr("ZavoDoc", fDoc.get());
        }
        fPanel2->HandleMessage(&changed);
        slider->_OnMouseUp(end, 1, 0, nullptr);
        if (fSwitch) {
            EXPECT_EQ(std::string(fSwitch->GetValue(c.frame)), "a");
            EXPECT_EQ(fSwitch->SwitchValues()->CountKeys(), 1) << "no live key stays";
        }
        EXPECT_FALSE(fDoc->IsUndoable());
        EXPECT_FALSE(otherDoc.IsUndoable());
        EXPECT_FALSE(fPanel2->ShowsSelection());
    }
    fPanel2->SetDoc(fDoc.get());
}

// The panel closed while the slider is held (the Window menu's key) leaves
// the switch as it was before the drag.
TEST_F(SwitchWindowTest, APanelClosedUnderADragPutsTheSwitchBack)
{
    GoToFrame(4);
    PF_Slider* slider = fPanel2->Slider();
    slider->_OnMouseDown(PF_Point(slider->Width() / 2, slider->Height() / 2), 1, 0, nullptr);
    slider->_OnMouseMove(PF_Point(slider->Width() - 1, slider->Height() / 2), 0, nullptr);
    ASSERT_EQ(fSwitch->ActiveChild(4), fSwitch->Layer(2)) << "the drag shows the last child";
    fPanel2.reset();
    EXPECT_EQ(std::string(fSwitch->GetValue(4)), "a");
    EXPECT_EQ(fSwitch->SwitchValues()->CountKeys(), 1) << "no live key stays";
    EXPECT_FALSE(fDoc->IsUndoable());
}

TEST_F(SwitchWindowTest, OtherLayersAndEmptySwitchesShowAMessage)
{
    fDoc->SetSelLayer(fSwitch->Layer(0), false, true);
    fPanel2->UpdateLayer(fDoc.get());
    EXPECT_FALSE(fPanel2->ShowsSelection());
    EXPECT_EQ(std::string(fPanel2->MessageText().Buffer()), "The current selection is not a switch layer.");
    auto* empty = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    fDoc->AddLayer(empty);
    fDoc->SetSelLayer(empty, false, true);
    fPanel2->UpdateLayer(fDoc.get());
    EXPECT_EQ(std::string(fPanel2->MessageText().Buffer()), "The selected switch layer is empty.");
    GoToFrame(5);
    EXPECT_FALSE(fPanel2->ShowsSelection());
    EXPECT_EQ(std::string(fPanel2->MessageText().Buffer()), "The selected switch layer is empty.")
        << "moving the frame leaves it a switch";
}

// A script may delete the switch shown, and make another layer current,
// before the panels hear of it: a frame change or a control of the panel
// then shows the current layer and reaches nothing of the switch that went.
TEST_F(SwitchWindowTest, ASwitchDeletedUnderThePanelIsLeftAloneAndTheCurrentLayerShown)
{
    MeshLayer* other = AddVectorLayer("other");
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"frame", [&] { GoToFrame(3); }},
        {"slider", [&] { Slide(1, false); }},
        {"clear", [&] {
             PF_Message clear(GroupLayerSelectionWindow::kClearMessage);
             fPanel2->HandleMessage(&clear);
         }},
        {"centre", [&] {
             PF_Message centre(GroupLayerSelectionWindow::kCenterMessage);
             fPanel2->HandleMessage(&centre);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* doomed = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        fDoc->AddLayer(doomed);
        AddVectorLayer("x", doomed);
        AddVectorLayer("y", doomed);
        doomed->SetValue(0, "x");
        doomed->SetValue(2, "y");
        fDoc->SetSelLayer(doomed, false, true);
        fPanel2->UpdateLayer(fDoc.get());
        ASSERT_TRUE(fPanel2->ShowsSelection());
        fDoc->Root()->RemoveLayer(doomed, true);
        fDoc->SetSelLayer(other, false, true);
        delete doomed;
        c.act();
        EXPECT_FALSE(fPanel2->ShowsSelection());
        EXPECT_EQ(fPanel2->ShownSwitchLayer(), nullptr);
        EXPECT_EQ(fPanel2->PreviewedLayer(), nullptr);
        EXPECT_EQ(std::string(fPanel2->MessageText().Buffer()), "The current selection is not a switch layer.");
        EXPECT_FALSE(fDoc->IsUndoable());
        EXPECT_FALSE(fDoc->fDirty);
    }
}

// The switch stays current while a script deletes the child the preview
// shows: Center Preview shows the child the switch shows now.
TEST_F(SwitchWindowTest, CenterPreviewAfterTheShownChildWasDeletedShowsTheSwitchsChild)
{
    fSwitch->SetValue(0, "b");
    fPanel2->UpdateLayer(fDoc.get());
    ZavoLayer* shown = fSwitch->Layer(1);
    ASSERT_EQ(fPanel2->PreviewedLayer(), shown);
    fSwitch->SetValue(0, "c");
    fSwitch->RemoveLayer(shown, true);
    delete shown;
    PF_Message centre(GroupLayerSelectionWindow::kCenterMessage);
    fPanel2->HandleMessage(&centre);
    EXPECT_NE(fPanel2->PreviewedLayer(), shown);
    EXPECT_EQ(fPanel2->PreviewedLayer(), fSwitch->Layer(1)) << "c, the child the switch shows now";
}

TEST_F(SwitchWindowTest, ClearRemovesTheKeyBeforeTheFrameButNeverTheFirst)
{
    fSwitch->SetValue(10, "b");
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    PF_Message clear(GroupLayerSelectionWindow::kClearMessage);
    fPanel2->HandleMessage(&clear);
    EXPECT_EQ(fSwitch->SwitchValues()->CountKeys(), 1);
    fPanel2->HandleMessage(&clear);
    EXPECT_EQ(fSwitch->SwitchValues()->CountKeys(), 1) << "the key at the start stays";
}

// The keys lie in the switch's own time: Clear takes away the key the switch
// shows at the document's frame, and never the one at its own frame 0.
TEST_F(SwitchWindowTest, ClearOnASwitchShiftedInTimeRemovesTheKeyItShows)
{
    const struct {
        int offset;
        int docFrame;  // the switch's frame is this plus the offset
        std::vector<int> keysLeft;
    } cases[] = {
        {5, 10, {0, 12}},    // frame 15: the key at 15
        {-20, 32, {0, 15}},  // frame 12: the key at 12
        {5, 0, {0, 12, 15}},  // frame 0: the key at the start stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        AnimString* keys = fSwitch->SwitchValues();
        keys->Clear(0);
        keys->SetValue(0, "a");
        keys->SetValue(12, "b");
        keys->SetValue(15, "c");
        fSwitch->SetTimingOffset(c.offset);
        fDoc->SetCurFrame(c.docFrame, false, kMuteHonoured);
        PF_Message clear(GroupLayerSelectionWindow::kClearMessage);
        fPanel2->HandleMessage(&clear);
        std::vector<int> left;
        for (int i = 0; i < keys->CountKeys(); ++i)
            left.push_back(keys->GetKeyWhen(i));
        EXPECT_EQ(left, c.keysLeft);
    }
}

TEST_F(SwitchWindowTest, ThePreviewShowsTheChosenChildUnderTheSwitchsName)
{
    ASSERT_TRUE(fPanel2->ShowsSelection());
    EXPECT_EQ(std::string(fPanel2->Title().Buffer()), "S");
    EXPECT_EQ(fPanel2->PreviewedLayer(), fSwitch->Layer(0));
    EXPECT_TRUE(fPanel2->PreviewCentred()) << "a plain switch starts centred";
    fWindow->fCodes.clear();
    Slide(1, false);
    EXPECT_EQ(fPanel2->PreviewedLayer(), fSwitch->Layer(1));
    EXPECT_NE(std::find(fWindow->fCodes.begin(), fWindow->fCodes.end(), 1006), fWindow->fCodes.end())
        << "the window refreshes the timeline with the other panels";

    // In place: no undo step, the document is changed.
    const int steps = fDoc->fUndoCount;
    fPanel2->CenterBox()->SetValue(false, false, false);
    PF_Message center(GroupLayerSelectionWindow::kCenterMessage);
    fPanel2->HandleMessage(&center);
    EXPECT_FALSE(fPanel2->PreviewCentred());
    EXPECT_EQ(fSwitch->fPreviewAlignment, 2);
    EXPECT_EQ(fDoc->fUndoCount, steps);

    fDoc->SetSelLayer(fSwitch->Layer(0), false, true);
    fPanel2->UpdateLayer(fDoc.get());
    EXPECT_FALSE(fPanel2->ShowsSelection());
    EXPECT_EQ(std::string(fPanel2->Title().Buffer()), "Switch Selection");
    EXPECT_EQ(fPanel2->PreviewedLayer(), nullptr);
}


// The panel stands on the tab colour wherever its pages leave room.
TEST_F(SwitchWindowTest, ThePanelIsPaintedInTheTabColour)
{
    const rgb_color saved = PF_ColorOps::TabBackground;
    PF_ColorOps::TabBackground = PF_ColorOps::RgbColor(30, 140, 90);
    auto window = std::make_unique<PF_Wnd>();
    auto* holder = new PF_Layer;
    holder->SetShape(400, 400);
    window->AddLayer(holder);
    holder->AddChild(fPanel2.get());
    holder->InitBackground();
    const uint8_t* pixel = holder->Image().PixelAddress(2, 2);  // a, r, g, b
    EXPECT_EQ(std::vector<int>({pixel[1], pixel[2], pixel[3]}), std::vector<int>({30, 140, 90}))
        << "the corner left by the page's inset";
    holder->RemoveChild(fPanel2.get());
    PF_ColorOps::TabBackground = saved;
}

// The child is drawn on a worker from a copy of the live document: the panel
// answers meanwhile, and a switch deleted under it stops and joins the worker
// when the panel turns to its message.
TEST_F(SwitchWindowTest, ThePreviewDrawsOnAWorkerAndASwitchDeletedMeanwhileIsSafe)
{
    struct SeamReset {
        ~SeamReset() { LayerPreview::sBetweenRenderSteps = nullptr; }
    } const resetSeam;
    std::atomic<bool> released{false};
    LayerPreview::sBetweenRenderSteps = [&released](const std::atomic<bool>& cancelled) {
        while (!released && !cancelled)
            std::this_thread::yield();
    };
    MeshLayer* other = AddVectorLayer("other");
    auto window = std::make_unique<PF_Wnd>();
    auto* holder = new PF_Layer;
    holder->SetShape(400, 400);
    window->AddLayer(holder);
    holder->AddChild(fPanel2.get());
    holder->InitBackground();
    LayerPreview* preview = fPanel2->Preview();
    ASSERT_TRUE(preview->Rendering());

    Slide(1, false);
    EXPECT_EQ(std::string(fSwitch->GetValue(0)), "b") << "the panel answers while the child draws";
    EXPECT_EQ(fPanel2->PreviewedLayer(), fSwitch->Layer(1));
    EXPECT_TRUE(preview->Rendering());

    fDoc->Root()->RemoveLayer(fSwitch, true);
    fDoc->SetSelLayer(other, false, true);
    delete fSwitch;
    fSwitch = nullptr;
    GoToFrame(3);
    EXPECT_FALSE(fPanel2->ShowsSelection());
    EXPECT_FALSE(preview->Rendering());
    EXPECT_TRUE(window->Timers().empty()) << "no timer is left for the preview";
    holder->RemoveChild(fPanel2.get());
}

// A script deletes the child the preview draws, and the picture comes in
// before the panels hear of it: the child is never reached again.
TEST_F(SwitchWindowTest, AChildDeletedWhileThePreviewDrawsItIsLetGo)
{
    struct SeamReset {
        ~SeamReset() { LayerPreview::sBetweenRenderSteps = nullptr; }
    } const resetSeam;
    std::atomic<bool> released{false};
    LayerPreview::sBetweenRenderSteps = [&released](const std::atomic<bool>& cancelled) {
        while (!released && !cancelled)
            std::this_thread::yield();
    };
    auto window = std::make_unique<PF_Wnd>();
    auto* holder = new PF_Layer;
    holder->SetShape(400, 400);
    window->AddLayer(holder);
    holder->AddChild(fPanel2.get());
    holder->InitBackground();
    LayerPreview* preview = fPanel2->Preview();
    ZavoLayer* shown = fSwitch->ActiveChild(fDoc->CurrentFrame());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(fPanel2->PreviewedLayer(), shown);
    ASSERT_TRUE(preview->Rendering());

    ASSERT_TRUE(fSwitch->RemoveLayer(shown, true));
    delete shown;
    released = true;
    // The window's loop looks for the picture.
    while (preview->Rendering()) {
        const std::vector<PF_WndTimer> timers = window->Timers();
        for (const PF_WndTimer& timer : timers)
            window->TimerTick(timer.fID);
        std::this_thread::yield();
    }
    EXPECT_EQ(fPanel2->PreviewedLayer(), nullptr);
    holder->InitBackground();  // the window laid out again
    EXPECT_EQ(fPanel2->PreviewedLayer(), nullptr);
    EXPECT_FALSE(preview->Rendering());
    holder->RemoveChild(fPanel2.get());
}

// The frame moving across a key shows the child keyed there, its name and
// its place on the slider; the slider still spans every child.
TEST_F(SwitchWindowTest, MovingTheFrameAcrossAKeyShowsTheChildKeyedThere)
{
    fSwitch->SetValue(10, "c");
    GoToFrame(12);
    EXPECT_EQ(fPanel2->PreviewedLayer(), fSwitch->Layer(2));
    EXPECT_EQ(std::string(fPanel2->ChildName()->Value()), "c");
    EXPECT_EQ(fPanel2->Slider()->Value(), 2);
    GoToFrame(3);
    EXPECT_EQ(fPanel2->PreviewedLayer(), fSwitch->Layer(0));
    EXPECT_EQ(std::string(fPanel2->ChildName()->Value()), "a");
    EXPECT_EQ(fPanel2->Slider()->Value(), 0);
    EXPECT_EQ(fPanel2->Slider()->Minimum(), 0);
    EXPECT_EQ(fPanel2->Slider()->Maximum(), 2);
    EXPECT_FALSE(fDoc->IsUndoable());
}

// A switch that never chose shows a frame-by-frame one in place and any
// other centred; a choice once made holds for either kind.
TEST_F(SwitchWindowTest, CenterPreviewStartsOffOnlyForAFrameByFrameSwitch)
{
    const struct {
        bool frameByFrame;
        int alignment;  // as stored with the switch; 0 not chosen yet
        bool centred;
    } cases[] = {{false, 0, true}, {true, 0, false}, {true, 1, true}, {false, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameByFrame << " " << c.alignment);
        fSwitch->SetFBFLayer(c.frameByFrame);
        fSwitch->fPreviewAlignment = c.alignment;
        fPanel2->UpdateLayer(fDoc.get());
        EXPECT_EQ(fPanel2->CenterBox()->Value(), c.centred);
        EXPECT_EQ(fPanel2->PreviewCentred(), c.centred);
        EXPECT_EQ(fSwitch->fPreviewAlignment, c.alignment) << "showing it chooses nothing";
        EXPECT_FALSE(fDoc->fDirty);
    }
}
