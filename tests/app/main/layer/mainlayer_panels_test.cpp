// The main layer's background and panel details on the harness: the floating
// keyframe panel, dividers and drop highlights, Preferences, document notices,
// the menus' key bindings, the shortcut-only actions, the frame-by-frame controls
// and tool icons.
#include "mainlayertest.h"

#include "actionlist.h"
#include "actionwnd.h"
#include "ctrlview.h"
#include "displaypopup.h"
#include "layercompsview.h"
#include "layerdlog.h"
#include "newactiondlog.h"
#include "pf_audiomixer.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_contentview_qt.h"
#include "pf_font.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "pf_popupdialog.h"
#include "pf_progressdialog.h"
#include "pf_shippedkeybindings_fixture.h"
#include "pf_slider.h"
#include "pf_staticpicture.h"
#include "pf_tabview.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "meshlayer.h"
#include "prefsdlog.h"
#include "zavoglobals.h"
#include "zavocommands.h"
#include "zavomessageids.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

// Takes x and y in the layer's units and multiplies by PixelScale to reach the picture's own
// pixels. Alpha is fixed at 255, as in Pixel(), so comparisons rest on red, green and blue. A read
// outside the picture fails the expectation.
PF_TestPixel LayerPixel(const MainLayer* layer, int x, int y)
{
    rgb_color color{};
    EXPECT_TRUE(layer->Image().ReadColor(x * layer->PixelScale(), y * layer->PixelScale(), &color));
    return PF_TestPixel{255, color.r, color.g, color.b};
}

// A pixel of the view as its layer holds it for the screen.
PF_TestPixel ViewPixel(const PF_View* view, int x, int y)
{
    // The view's place in its layer is added before scaling: for a view at left 50 and a scale of
    // 2, x = 2 reads picture column 104. The picture is that of whichever layer holds the view, so
    // this works for floating and docked panels.
    const PF_Layer* layer = view->Layer();
    const PF_Rect frame = view->LayerFrame();
    const int scale = layer->PixelScale();
    rgb_color color{};
    EXPECT_TRUE(layer->Image().ReadColor((frame.left + x) * scale, (frame.top + y) * scale, &color));
    return PF_TestPixel{255, color.r, color.g, color.b};
}

// Gives a colour the same alpha as the two readers above, so the results can be compared as
// wholes.
PF_TestPixel Pixel(rgb_color color)
{
    return PF_TestPixel{255, color.r, color.g, color.b};
}

// Remembers the tab Preferences were asked for and ends with a chosen code.
class PrefsLayer : public RecordingLayer {
public:
    using RecordingLayer::RecordingLayer;
    // Takes the place of the modal dialog: it notes the tab, changes the settings as a user would
    // while the dialog is up, and returns at once.
    int RunPreferencesDialog(int tab) override
    {
        fTabs.push_back(tab);
        // The setting is flipped, not set, so a second run puts it back; the timecode test uses
        // this to go there and back.
        if (fTurnOpenGL)
            ZavoGlobals::DisableAllOpenGL = !ZavoGlobals::DisableAllOpenGL;
        if (fTurnTimecode)
            ZavoGlobals::UseSMPTE = !ZavoGlobals::UseSMPTE;
        return fEndCode;
    }
    // The tabs asked for, in the order of the calls.
    std::vector<int> fTabs;
    // The OpenGL test keeps this value; the timecode test puts PF_Dialog::kOK in its place.
    int fEndCode = -1008;
    bool fTurnOpenGL = false;
    bool fTurnTimecode = false;
};

class PrefsWnd : public TestWnd {
public:
    using TestWnd::TestWnd;

protected:
    // Makes the window's main layer a PrefsLayer, which is what the tests' static_cast of Layer()
    // relies on. Such tests create the window themselves in place of calling OpenWindow.
    MainLayer* MakeMainLayer(PF_Rect rect) override { return new PrefsLayer(rect); }
};

// The New Action dialog's answer: the action named `name`, or Cancel when no
// dialog came up.
PF_ModalAnswer NameTheNewAction(std::string name)
{
    // The name is moved into the callback because the answer is run after this function has
    // returned.
    return PF_ModalAnswer::Callback("dialog", [name = std::move(name)](PF_ModalRun& run) {
        NewActionDlog* dialog = NewActionDlog::Current();
        // Without a dialog nothing else would end the modal run, so it is ended by hand; the
        // action is then missing and the caller's checks on the list fail.
        if (!dialog) {
            run.fEnd(PF_Dialog::kCancel);
            return;
        }
        dialog->NameField()->SetValue(name.c_str(), false, false);
        // Sent after the name is in the field, since OK is when the dialog takes it.
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    });
}

}  // namespace

// The keyframe panel is handed to the timeline but not docked, and DockView(nullptr) then lays the
// panels out again without docking another one.
TEST_F(MainLayerTest, AFloatingKeyframePanelGivesUpTheDocksFrameWidth)
{
    OpenWindow();
    DockTimeline timeline(600, 150);
    DockPanel keyframe("KeyframeDlog", "", 100, 100);
    keyframe.fContent = PF_Point(300, 180);
    timeline.fKeyframe = &keyframe;
    Window()->fTimelineWnd = &timeline;
    Layer()->DockView(nullptr);
    const int h = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    // The frame's width grows with the font. At a font height of 11 the unit is 20 and the width
    // lost is lround(17.78) = 18, so a content width of 300 leaves 282; at 22 it is 40 and 36,
    // leaving 264. The height isn't reduced.
    const long unit = std::lround(h / 11.0 * 20.0);
    EXPECT_EQ(keyframe.fView->Width(), 300 - std::lround(unit * 0.889));
    EXPECT_EQ(keyframe.fView->Height(), 180);
}

// A docking view of a group the layer does not know is an ordinary child.
TEST_F(MainLayerTest, AnUnknownDockingGroupMakesAnOrdinaryChild)
{
    OpenWindow();
    auto* stranger = new NamedPanel("Stranger", "kDockingTabGroupName_Elsewhere");
    stranger->Dock(Layer(), 0);
    // The view has no parent view but is listed among the layer's own views, so it hangs from the
    // layer directly, and none of the three tab groups took it.
    EXPECT_EQ(stranger->Parent(), nullptr);
    EXPECT_NE(std::find(Layer()->Views().begin(), Layer()->Views().end(), stranger), Layer()->Views().end());
    for (PF_TabView* group : {Layer()->fToolGroupTabs, Layer()->fStyleGroupTabs, Layer()->fLayerGroupTabs})
        EXPECT_EQ(group->TabCount(), 0);
}

TEST_F(MainLayerTest, PanelsInAWindowShorterThanThemKeepPositiveSizes)
{
    OpenWindow();
    // The two panels of the right column ask for 700 and 200 and the timeline for 400, far more
    // height than there is to share.
    DockPanel style("StyleWnd", "kDockingTabGroupName_StyleWnd", 200, 700);
    DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 250, 200);
    DockTimeline timeline(600, 400);
    Window()->fStyleWnd = &style;
    Window()->fLayerWnd = &layers;
    Window()->fTimelineWnd = &timeline;
    style.fView->Dock(Layer(), 0);
    layers.fView->Dock(Layer(), 0);
    timeline.fPanel.fView->Dock(Layer(), 0);
    // The limits are low on purpose: what matters is that no height comes out as zero or negative
    // once the room is used up.
    EXPECT_GE(layers.fView->Height(), 1);
    EXPECT_GE(timeline.Height(), 1);
    EXPECT_GE(Layer()->MaxTimelineHeight(), 1);
}

// The layers column shrinks when the style panel docks above it; the layers
// panel keeps filling its group instead of being dragged along by it.
TEST_F(MainLayerTest, ALayersPanelDockedBeforeTheStylePanelFillsTheRoomLeftBelowIt)
{
    OpenWindow();
    DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 250, 200);
    DockPanel style("StyleWnd", "kDockingTabGroupName_StyleWnd", 250, 300);
    DockTimeline timeline(600, 150);
    Window()->fLayerWnd = &layers;
    Window()->fTimelineWnd = &timeline;
    // The follow flags tie the panel to the top and the bottom of what holds it, so a change of
    // the group's height has to stretch or shrink it and not shift it.
    layers.fView->Dock(Layer(), FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);  // as the window docks it
    timeline.fPanel.fView->Dock(Layer(), 0);
    // The height while the layers panel has the column to itself; the style panel is handed to the
    // window after this.
    const int fullColumn = Layer()->fLayerGroupTabs->Height();
    Window()->fStyleWnd = &style;
    style.fView->Dock(Layer(), 0);

    const PF_TabView* group = Layer()->fLayerGroupTabs;
    // If the column had not shrunk, the checks on the panel inside it would prove nothing.
    ASSERT_LT(group->Height(), fullColumn);
    EXPECT_GT(group->Frame().top, Layer()->fStyleGroupTabs->Frame().top);
    EXPECT_GT(layers.fView->Height(), 1);
    // A frame's bottom edge is inclusive: a group 400 high ends at row 399.
    EXPECT_EQ(layers.fView->Frame().bottom, group->Height() - 1) << "the panel fills its group to the bottom";
}

// Docking beside split viewports refits them: the first keeps its size, so
// the user's split stays, and every viewport keeps its own zoom.
TEST_F(MainLayerTest, DockingAPanelKeepsTheSplitAndEachViewportsZoom)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kFourWayView);
    const PF_Rect before = Layer()->ViewportBounds();
    // Moves the split off the middle, so a refit that fell back to equal parts would show.
    Layer()->ResizeViewPorts(PF_Point(before.left + 200, before.top + 150), 3);
    const PF_Point first(Layer()->fViews[0]->Width(), Layer()->fViews[0]->Height());
    // Zooms the last viewport alone, so a refit that copied one zoom to all viewports would show
    // as well.
    Layer()->fViews[3]->ZoomAt(PF_Point(10, 10), 3.0f);
    // Reads back the zoom in effect instead of expecting the 3.0 asked for.
    const float zoom = Layer()->fViews[3]->Zoom();
    DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 250, 200);
    Window()->fLayerWnd = &layers;
    layers.fView->Dock(Layer(), 0);

    const PF_Rect after = Layer()->ViewportBounds();
    // Confirms that docking took width from the viewports before the sizes are judged.
    ASSERT_LT(after.right, before.right);
    EXPECT_EQ(Layer()->fViews[0]->Width(), first.x);
    EXPECT_EQ(Layer()->fViews[0]->Height(), first.y);
    EXPECT_FLOAT_EQ(Layer()->fViews[3]->Zoom(), zoom);
    // The first viewport kept its size, so the last one takes up the loss and has to end at the
    // new right and bottom edges.
    EXPECT_EQ(Layer()->fViews[3]->Frame().right, after.right);
    EXPECT_EQ(Layer()->fViews[3]->Frame().bottom, after.bottom);
}

// --- Background ---

TEST_F(MainLayerTest, TheBackgroundOutlinesTheViewportsAndHighlightsADrop)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kSideBySideView);
    Layer()->InitBackground();
    const PF_Rect left = Layer()->fViews[0]->Frame(), right = Layer()->fViews[1]->Frame();
    // Forty rows below the top is well clear of the corners, where the lines of different edges
    // meet.
    const int y = left.top + 40;
    // Reads the gap between the two viewports from both sides: outline then highlight after the
    // left one, shadow then outline before the right one.
    EXPECT_EQ(LayerPixel(Layer(), left.right + 1, y), Pixel(PF_ColorOps::WidgetOutline));
    EXPECT_EQ(LayerPixel(Layer(), left.right + 2, y), Pixel(PF_ColorOps::WidgetHighlight));
    EXPECT_EQ(LayerPixel(Layer(), right.left - 2, y), Pixel(PF_ColorOps::WidgetShadow));
    EXPECT_EQ(LayerPixel(Layer(), right.left - 1, y), Pixel(PF_ColorOps::WidgetOutline));

    SendToLayer(MainCommand::kFourWayView);
    Layer()->fDropHighlight = true;
    Layer()->InitBackground();
    // Each mask is one of the bits 1 and 2 plus one of 4 and 8: 5 = 1 + 4, 9 = 1 + 8, 6 = 2 + 4,
    // 10 = 2 + 8. No two viewports get the same pair.
    const unsigned kMasks[] = {5, 9, 6, 10};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Layer()->fViews[i]->fHighlightEdges, kMasks[i]) << i;
    // The flag alone changes nothing in the views; InitBackground passes it on to them, so it has
    // to run again after the flag is cleared.
    Layer()->fDropHighlight = false;
    Layer()->InitBackground();
    for (ZavoView* view : Layer()->fViews)
        EXPECT_EQ(view->fHighlightEdges, 0u);
}

// A saved single view restored over two: placing the split redraws the
// background, so no divider is left between the old viewports.
TEST_F(MainLayerTest, RestoringASingleViewRedrawsTheBackground)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kSideBySideView);
    const PF_Rect left = Layer()->fViews[0]->Frame();
    const int x = left.right + 1, y = left.top + 40;
    // The divider has to be there first, or its absence at the end would say nothing.
    ASSERT_EQ(LayerPixel(Layer(), x, y), Pixel(PF_ColorOps::WidgetOutline));
    Layer()->CreateViewports(1, true, false);
    // No InitBackground is called between here and the check: the redraw has to come from placing
    // the split.
    Layer()->ResizeViewPorts(PF_Point(x, y), 3);
    EXPECT_EQ(LayerPixel(Layer(), x, y), Pixel(PF_ColorOps::WindowBackground));
}

TEST_F(MainLayerTest, ADockedKeyframePanelHasBevelsAboveAndBesideIt)
{
    OpenWindow();
    DockTimeline timeline(600, 150);
    DockPanel keyframe("KeyframeDlog", "", 100, 100);
    // A height of 150 equals the timeline's, beside which the panel is docked next.
    keyframe.fContent = PF_Point(200, 150);
    timeline.fKeyframe = &keyframe;
    Window()->fTimelineWnd = &timeline;
    timeline.fPanel.fView->Dock(Layer(), 0);
    keyframe.fView->Dock(Layer(), 0);
    Layer()->InitBackground();
    const PF_Rect k = keyframe.fView->Frame();
    // The five rows above the panel from top to bottom: entry 0 is at k.top - 5 and entry 4 at
    // k.top - 1, right above the panel.
    const rgb_color rows[] = {PF_ColorOps::WidgetOutline, PF_ColorOps::WidgetHighlight, PF_ColorOps::WidgetFill,
                              PF_ColorOps::WidgetShadow, PF_ColorOps::WidgetOutline};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LayerPixel(Layer(), k.left - 1, k.top - 5 + i), Pixel(rows[i])) << i;
    // The left side has three lines, at 4, 3 and 2 columns before the panel, read 20 rows down to
    // keep clear of the bevel above.
    EXPECT_EQ(LayerPixel(Layer(), k.left - 4, k.top + 20), Pixel(PF_ColorOps::WidgetOutline));
    EXPECT_EQ(LayerPixel(Layer(), k.left - 3, k.top + 20), Pixel(PF_ColorOps::WidgetHighlight));
    EXPECT_EQ(LayerPixel(Layer(), k.left - 2, k.top + 20), Pixel(PF_ColorOps::WidgetShadow));
}

// --- Preferences and notices ---

TEST_F(MainLayerTest, PreferencesOpenAtTheAskedTabAndViewportsFollowOpenGL)
{
    fWindow = new PrefsWnd(PF_Rect(0, 0, 1023, 767));
    fWindow->Show();
    Send(MainCommand::kFileNew);
    auto* layer = static_cast<PrefsLayer*>(Layer());
    PF_Message open(PF_MessageId::kPreferences);
    // The second message carries no tab, and the layer then passes -1 on to the dialog.
    open.Set("ActivateTab", 2);
    layer->HandleMessage(&open);
    SendToLayer(PF_MessageId::kPreferences);
    EXPECT_EQ(layer->fTabs, (std::vector<int>{2, -1}));
    // Cancelled or not, a changed OpenGL setting reaches the viewports.
    ZavoGlobals::DisableAllOpenGL = false;
    // Starting from OpenGL allowed and in use, the flip in the dialog forbids it, and the viewport
    // has to stop using it although the dialog did not end with OK.
    layer->fViews[0]->SetUseOpenGL(true);
    layer->fTurnOpenGL = true;
    SendToLayer(PF_MessageId::kPreferences);
    EXPECT_TRUE(ZavoGlobals::DisableAllOpenGL);
    EXPECT_FALSE(layer->fViews[0]->UsesOpenGL());
    // Turned on by hand while the global setting still forbids it. A layer that applied the
    // setting again after an unchanged run would turn it off here.
    layer->fViews[0]->SetUseOpenGL(true);
    layer->fTurnOpenGL = false;
    layer->HandleMessage(&open);
    EXPECT_TRUE(layer->fViews[0]->UsesOpenGL());  // an unchanged setting leaves the views alone
}

// The interface colours that Preferences change show in the main window
// while the dialog is up, and go back with Cancel.
TEST_F(MainLayerTest, ThePreferencesColoursShowInTheMainWindowWhileTheDialogIsUp)
{
    // The dialog's controls draw the program's own pictures.
    std::filesystem::create_directories(At("resources"));
    // Links the pictures of the source tree into the test's own folder, where the program looks
    // for its resources.
    std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images", At("resources/Images"));
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoGlobals::UILightness = 0.088f;
    // Starts from a known lightness and redraws, so the count taken next is of pixels painted in
    // this colour.
    PF_ColorOps::SetUILightness(0.088f);
    Layer()->InitBackground();
    // Counts the pixels of the layer's picture that match a colour exactly. It walks the picture's
    // own pixels, so no scale is applied.
    const auto shown = [this](rgb_color colour) {
        const PF_image& image = Layer()->Image();
        int count = 0;
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x) {
                rgb_color pixel{};
                if (image.ReadColor(x, y, &pixel) && pixel.r == colour.r && pixel.g == colour.g && pixel.b == colour.b)
                    ++count;
            }
        return count;
    };
    const rgb_color dark = PF_ColorOps::WindowBackground;
    const int darkBefore = shown(dark);
    // The later limits are half of this count, and with none to start from they would hold for any
    // picture.
    ASSERT_GT(darkBefore, 0);
    rgb_color light{};
    int lightWhileUp = 0;
    // Captures the locals by reference, which is sound because SendToLayer below returns after the
    // dialog has ended.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<PrefsDlog*>(window->LayerAt(0));
        ASSERT_NE(dialog, nullptr);
        dialog->BrightnessSlider()->SetValue(800, false, false);
        // Tells the dialog about the new slider value, which was set from code and not by
        // dragging.
        PF_Message moved(PrefsDlog::kBrightness);
        dialog->HandleMessage(&moved);
        // Taken while the dialog is up, as Cancel brings the old colour back.
        light = PF_ColorOps::WindowBackground;
        lightWhileUp = shown(light);
        PF_Message cancel(PF_Dialog::kCancel);
        dialog->HandleMessage(&cancel);
    }));
    SendToLayer(PF_MessageId::kPreferences);
    // Half of the earlier count is enough, since other parts of the window may be painted
    // differently by then: of 10000 background pixels at least 5000 have to be in the new colour.
    EXPECT_GE(lightWhileUp, darkBefore / 2) << "the window's background in the new colour";
    EXPECT_GE(shown(dark), darkBefore / 2);
    // Not one pixel of the new colour may remain. This also proves that the slider changed the
    // colour at all, since an unchanged one would still be found.
    EXPECT_EQ(shown(light), 0);
}

// Both frame fields follow a timecode turned on or off in Preferences at
// once, not at the next change of frame.
TEST_F(MainLayerTest, TheFrameFieldsShowTheTimecodeThePreferencesTurnOnOrOff)
{
    fWindow = new PrefsWnd(PF_Rect(0, 0, 1023, 767));
    fWindow->Show();
    Send(MainCommand::kFileNew);
    auto* layer = static_cast<PrefsLayer*>(Layer());
    layer->fEndCode = PF_Dialog::kOK;
    layer->fTurnTimecode = true;
    ZavoDoc* doc = layer->fDoc;
    ASSERT_NE(doc, nullptr);
    doc->SetCurFrame(30, true, kMuteHonoured);
    // The frame was set from code, so the layer is told of it by hand to bring the field to 30.
    SendToLayer(AppMessage::kCurrentFrameChanged);
    ASSERT_STREQ(layer->fFrameField->Value(), "30");
    // A document with no end frame of its own is taken to end at its duration.
    const int endFrame = doc->EndFrame() > 0 ? doc->EndFrame() : doc->AnimDuration();
    // The dialog flips the setting, so it has to be off now for the first run to turn it on.
    ASSERT_FALSE(ZavoGlobals::UseSMPTE);
    SendToLayer(PF_MessageId::kPreferences);
    PF_String now, end;
    doc->FrameToSMPTE(30, now);
    doc->FrameToSMPTE(endFrame, end);
    // No frame change lies between the dialog and these checks, so the fields were refreshed by
    // the dialog's end itself.
    EXPECT_STREQ(layer->fFrameField->Value(), now.Buffer());
    EXPECT_STREQ(layer->fEndFrameField->Value(), end.Buffer());
    // The second run flips the setting back, and both fields have to return to plain frame
    // numbers.
    SendToLayer(PF_MessageId::kPreferences);
    EXPECT_STREQ(layer->fFrameField->Value(), "30");
    EXPECT_STREQ(layer->fEndFrameField->Value(), std::to_string(endFrame).c_str());
}

TEST_F(MainLayerTest, AnUndoSilencesTheSoundAndMakesAnIdleMixerWhenThereIsNone)
{
    OpenWindow();
    // Takes the mixer away to show that silencing the sound makes a new one, with no tracks and
    // not playing.
    Layer()->fAudioMixer.reset();
    SendToLayer(ZavoMessageId::kUndoAboutToApply);
    ASSERT_NE(Layer()->fAudioMixer, nullptr);
    EXPECT_EQ(Layer()->fAudioMixer->TrackCount(), 0);
    EXPECT_FALSE(Layer()->fAudioMixer->IsPlaying());
    // A renamed document renames its entry and silences the mixer the same way.
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetName("Renamed.zavo");
    // The first half of the test left a mixer behind; without this the check at the end would hold
    // whatever the notice did.
    Layer()->fAudioMixer.reset();
    PF_Message renamed(AppNotice::kTitleChanged);
    // The notice carries the document, by which the layer finds the menu entry to rename.
    renamed.SetPtr("ZavoDoc", doc);
    Layer()->HandleMessage(&renamed);
    EXPECT_STREQ(Layer()->fViewMenu->FindItem(21300)->fText.Buffer(), "Renamed.zavo");
    EXPECT_NE(Layer()->fAudioMixer, nullptr);
}

// The layer settings dialog may change or free the sounds the mixer plays:
// opening it takes them all out, and makes the mixer when there is none.
TEST_F(MainLayerTest, OpeningTheLayerSettingsEmptiesTheSoundMixer)
{
    const ShippedResources resources;
    // The opener is a static shared by all tests in the process, so it is kept here and put back
    // at the end.
    const auto savedOpener = LayerWnd::sOpenLayerSettings;
    LayerWnd::sOpenLayerSettings = &LayerDlog::OpenFromPanel;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    // Once with a mixer that holds a track, once with none: both have to end with an empty mixer
    // in place.
    for (const bool withMixer : {true, false}) {
        SCOPED_TRACE(withMixer);
        Layer()->fAudioMixer.reset();
        if (withMixer) {
            Layer()->fAudioMixer = std::make_unique<PF_AudioMixer>();
            // A track without a sound is enough, as the test counts tracks and plays nothing.
            ASSERT_TRUE(Layer()->fAudioMixer->AddTrack(nullptr, 0, 1.0f, 0, 1.0f, nullptr));
            Layer()->fAudioMixer->CommitTracks();
        }
        PF_Message open(LayerCommand::kLayerSettings);
        layers->HandleMessage(&open);
        // Lets queued work run, so the dialog is up before the checks; the same goes for the
        // closing below, before the next round opens it again.
        ProcessEvents();
        ASSERT_TRUE(layers->IsLayerSettingsOpen());
        ASSERT_NE(Layer()->fAudioMixer, nullptr);
        EXPECT_EQ(Layer()->fAudioMixer->TrackCount(), 0);
        PF_Message close(LayerCommand::kCloseLayerSettings);
        layers->HandleMessage(&close);
        ProcessEvents();
    }
    LayerWnd::sOpenLayerSettings = savedOpener;
}

// Brought to the front while the document plays, the dialog stops the play
// and takes the tracks out of the mixer, as at opening; while the document is
// idle it leaves the mixer alone.
TEST_F(MainLayerTest, TheLayerSettingsComingForwardDuringPlayStopsItAndEmptiesTheSoundMixer)
{
    const ShippedResources resources;
    const auto savedOpener = LayerWnd::sOpenLayerSettings;
    LayerWnd::sOpenLayerSettings = &LayerDlog::OpenFromPanel;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    PF_Message open(LayerCommand::kLayerSettings);
    layers->HandleMessage(&open);
    ProcessEvents();
    auto* dialog = dynamic_cast<LayerDlog*>(layers->LayerSettingsDialog());
    ASSERT_NE(dialog, nullptr);
    // The idle round comes first. It shows that activation alone leaves the track in place, so the
    // empty mixer of the second round is the effect of playing.
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        ASSERT_NE(Layer()->fAudioMixer, nullptr);
        ASSERT_TRUE(Layer()->fAudioMixer->AddTrack(nullptr, 0, 1.0f, 0, 1.0f, nullptr));
        Layer()->fAudioMixer->CommitTracks();
        // The play state is held by the layer and by the document; both are set so that they
        // agree.
        Layer()->fPlaying = playing;
        Layer()->fDoc->fPlaying = playing;
        // Called directly, as a real change of the active window depends on the desktop.
        dialog->OnActivateWindow();
        EXPECT_FALSE(Layer()->fPlaying);
        EXPECT_EQ(Layer()->fAudioMixer->TrackCount(), playing ? 0 : 1);
        // The idle round leaves its track in the mixer; without this the next round would start
        // with two.
        Layer()->fAudioMixer->ClearTracks();
    }
    PF_Message close(LayerCommand::kCloseLayerSettings);
    layers->HandleMessage(&close);
    ProcessEvents();
    LayerWnd::sOpenLayerSettings = savedOpener;
}

// --- Menu key bindings ---

// The native mirror shows a bound item's shortcut as the binding holds it:
// the Control flag (the desktop's Meta key) without the command modifier.
// The application's commands that only the native menus hold take theirs too.
TEST_F(MainLayerTest, UserKeyBindingsReachBothMenus)
{
    OpenWindow();
    PF_MenuItem* item = Layer()->fMenuBar->FindItem(MainCommand::kFileNew);
    ASSERT_NE(item, nullptr);
    const char keyBefore = item->fKey;
    Layer()->UpdateMenuKeyBindings();  // no bindings loaded: nothing changes
    EXPECT_EQ(item->fKey, keyBefore);

    // Builds a small set of bindings in code. The root and its children all get a platform mask
    // and an empty product name.
    PF_KeyBindingManager manager("Zavo", 1);
    manager.fRoot = new PF_KeyBinding(true);
    manager.fRoot->SetPlatform(0, manager.fPlatformMask);
    manager.fRoot->SetIsSupportedProduct(PF_String());
    auto* action = new PF_KeyBinding(false);
    action->fActionKey = "/Menus/File/New";
    action->SetPlatform(0, manager.fPlatformMask);
    action->SetIsSupportedProduct(PF_String());
    // The binding holds a lower-case 'k', while the menu item is expected to show the capital 'K'.
    action->fKey = 'k';
    action->fModifiers = 8;
    manager.fRoot->AddChild(action);
    // Quit and Edit Keyboard Shortcuts live in the native menus alone.
    const struct {
        const char* path;
        char key;
        unsigned modifiers;
    } kApplicationBindings[] = {{"/Menus/Application/Quit", 'w', 3}, {"/Menus/Application/EditKeyBindings", 'j', 6}};
    // By the texts expected below, modifiers 3 show as Ctrl+Shift and 6 as Ctrl+Alt, so bit 2
    // stands for Ctrl, bit 1 for Shift and bit 4 for Alt; the 8 used above shows as Meta.
    for (const auto& b : kApplicationBindings) {
        auto* binding = new PF_KeyBinding(false);
        binding->fActionKey = b.path;
        binding->SetPlatform(0, manager.fPlatformMask);
        binding->SetIsSupportedProduct(PF_String());
        binding->fKey = b.key;
        binding->fModifiers = b.modifiers;
        manager.fRoot->AddChild(binding);
    }
    // The shared pointer refers to a local object, so it is set just for the one message that
    // reads the bindings and cleared right after.
    PF_KeyBindingManager::sSharedMgr = &manager;
    SendToLayer(AppNotice::kKeyBindingsChanged);
    PF_KeyBindingManager::sSharedMgr = nullptr;
    EXPECT_EQ(item->fKey, 'K');
    EXPECT_EQ(item->fModifiers, 8u);
    // The program's own menu item is up to date at once; the native menus are looked at after the
    // queued events have run.
    ProcessEvents();
    QAction* native = FindNative(NativeBar()->actions().at(0)->menu(), MainCommand::kFileNew);
    ASSERT_NE(native, nullptr);
    // The expected text is made by Qt in the platform's own notation, so the test doesn't depend
    // on how a desktop writes its keys.
    EXPECT_EQ(native->text(), "New\t" + QKeySequence(QString("Meta+K")).toString(QKeySequence::NativeText));
    QAction* quit = FindNative(NativeBar()->actions().at(0)->menu(), PF_MessageId::kQuit);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text().toStdString(),
              ("Quit\t" + QKeySequence(QString("Ctrl+Shift+W")).toString(QKeySequence::NativeText)).toStdString());
    QAction* shortcuts = FindNative(NativeBar()->actions().at(1)->menu(), MainCommand::kEditKeyBindings);
    ASSERT_NE(shortcuts, nullptr);
    // Compares the end of the text alone: the shortcut matters here, not the item's wording.
    EXPECT_TRUE(shortcuts->text().endsWith(QKeySequence(QString("Ctrl+Alt+J")).toString(QKeySequence::NativeText)))
        << shortcuts->text().toStdString();
}

// The shipped shortcuts list the main layer's shortcut-only actions under
// Main, by their names and without keys; a key the user gives one reaches the
// layer.
TEST_F(MainLayerTest, TheLayersShortcutOnlyActionsMayBeGivenShortcuts)
{
    ShippedKeyBindings shipped;
    ASSERT_TRUE(shipped.Loaded());
    OpenWindow();
    const ShippedKeyBindings::ListedAction kActions[] = {
        {"/Windows/MainLayer/ReloadToolsAndBrushes", "Reload Tools And Brushes", MainCommand::kReloadToolsAndBrushes},
        {"/Windows/MainLayer/ActivatePreviousTool", "Activate Previous Tool", MainCommand::kActivatePreviousTool},
        {"/Windows/MainLayer/StepBackInterval", "Step Back By Interval", MainCommand::kStepBackInterval},
        {"/Windows/MainLayer/StepForwardInterval", "Step Forward By Interval", MainCommand::kStepForwardInterval},
        {"/Windows/MainLayer/NewFrame", "New Frame", MainCommand::kNewFrame},
        {"/Windows/MainLayer/DuplicateFrame", "Duplicate Frame", MainCommand::kDuplicateFrame},
        {"/Windows/MainLayer/DeleteFrame", "Delete Frame", MainCommand::kDeleteFrame},
    };
    shipped.ExpectListed("/Windows/MainLayer", "Main", kActions, Layer());
    const ShippedKeyBindings::ListedAction kViewActions[] = {
        {"/Windows/MainLayer/CurrentEditView/RotateViewLeft", "Rotate View Left", MainCommand::kRotateViewLeft},
        {"/Windows/MainLayer/CurrentEditView/RotateViewRight", "Rotate View Right", MainCommand::kRotateViewRight},
    };
    shipped.ExpectListed("/Windows/MainLayer/CurrentEditView", "Current Edit View", kViewActions, Layer());
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    // The interval is global, so the old value is kept and put back once the step is checked.
    const int interval = ZavoGlobals::DefaultInterval;
    ZavoGlobals::DefaultInterval = 5;
    // With an interval of 5, stepping forward from frame 2 has to reach frame 7.
    doc->SetCurFrame(2, true, kMuteHonoured);
    shipped.GiveKey(shipped.Action("/Windows/MainLayer/StepForwardInterval"), 'j', 3u);
    // Goes through the manager as a key press would, so the whole way from the key to the layer is
    // tested, not just the command.
    EXPECT_TRUE(shipped.Manager().HandleKeyDown('j', 3u));
    EXPECT_EQ(doc->CurrentFrame(), 7);
    ZavoGlobals::DefaultInterval = interval;
    ZavoView* view = Layer()->fCurView;
    ASSERT_NE(view, nullptr);
    // The turn is measured as a difference, whatever rotation the view started with.
    const float before = view->Rotation();
    shipped.GiveKey(shipped.Action("/Windows/MainLayer/CurrentEditView/RotateViewLeft"), 'u', 3u);
    EXPECT_TRUE(shipped.Manager().HandleKeyDown('u', 3u));
    EXPECT_NEAR(view->Rotation() - before, 0.08726647f, 1e-6f);  // five degrees
    // A set read afresh, as the shortcut editor switches sets, is named again.
    ASSERT_TRUE(shipped.Reload());
    // The names are expected to be filled in when the layer hears this notice, after the set was
    // read again.
    SendToLayer(AppNotice::kKeyBindingsChanged);
    EXPECT_STREQ(shipped.Action("/Windows/MainLayer/DeleteFrame")->fActionName.Buffer(), "Delete Frame");
    EXPECT_STREQ(shipped.Group("/Windows/MainLayer/CurrentEditView")->fGroupName.Buffer(), "Current Edit View");
}

// --- Controls ---

TEST_F(MainLayerTest, FrameByFrameControlsShowForAFrameByFrameSwitchLayer)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* frames = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    frames->SetDoc(doc);
    doc->Root()->AddLayer(frames, true);
    auto* plain = new MeshLayer();
    plain->SetDoc(doc);
    doc->Root()->AddLayer(plain, true);
    // The last case leaves the switch layer frame-by-frame but makes the plain layer current, so
    // the controls have to follow the current layer and not the mere presence of such a layer.
    const struct {
        const char* name;
        ZavoLayer* current;
        bool fbf;
        bool shown;
    } kCases[] = {
        {"a plain layer", plain, false, false},
        {"a switch layer", frames, false, false},
        {"a frame-by-frame switch layer", frames, true, true},
        {"back to a plain layer", plain, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        frames->SetFBFLayer(c.fbf);
        doc->SetSelLayer(c.current, false, true);
        // This call makes the controls or takes them away; setting the flag and the current layer
        // does not show them by itself.
        Layer()->Disenable();
        // The controls come and go together: all the pointers are set or all are null.
        for (PF_View* control : Layer()->fFBFControls)
            EXPECT_EQ(control != nullptr, c.shown);
    }
    // The last case left no controls, so the positions checked next are those of newly made ones.
    ASSERT_EQ(Layer()->fFBFControls[0], nullptr);
    frames->SetFBFLayer(true);
    doc->SetSelLayer(frames, false, true);
    Layer()->Disenable();
    EXPECT_EQ(Layer()->fFBFControls[0]->Frame().left, 4);
    EXPECT_EQ(Layer()->fFBFControls[1]->Frame().left, Layer()->fFBFControls[0]->Frame().right + 3);
    EXPECT_EQ(Layer()->fFBFControls[3]->Width(), 32);
}

TEST_F(MainLayerTest, AToolIconSitsInTheMiddleOfTheOptionsBar)
{
    Write(At("scripts/factory/Tool/a.lua"), "ScriptName = 'Iconic'\nIconic = {}\n"
                                            "function Iconic:OnMouseDown(si, mouseEvent) end\n");
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    // Fills the list that the next line takes its first entry from; the script written above is
    // the only tool in it.
    Layer()->UpdateRelevantTools();
    ToolScript* tool = Layer()->RelevantTools()[0];
    // The icon is made in code, since the test's script comes without a picture.
    ASSERT_EQ(tool->fIcon.Initialize(24, 24, 32), PF_BaseImage::kOK);
    Layer()->ActivateTool(tool);
    // A reference to the bar's own list, so the second search below sees the views made by the
    // second activation. The iterator found first isn't used after that.
    const std::vector<PF_View*>& children = Layer()->fTopBar->Children();
    const auto icon = std::find_if(children.begin(), children.end(),
                                   [](PF_View* view) { return view->IsSubClassOf("PF_StaticPicture"); });
    ASSERT_NE(icon, children.end());
    // Both halves are rounded down on their own: a bar of 40 and an icon of 24 give 20 - 12 = 8.
    // The same distance is used from the left, so the icon has equal margins there and above.
    const int at = Layer()->fTopBar->Height() / 2 - (*icon)->Height() / 2;
    EXPECT_EQ((*icon)->Frame().left, at);
    EXPECT_EQ((*icon)->Frame().top, at);
    // Without an icon the tool's options take the free room and start 8 from the left.
    tool->fIcon.Free();
    Layer()->ActivateTool(tool);
    const auto options = std::find_if(children.begin(), children.end(),
                                      [](PF_View* view) { return view->IsSubClassOf("PF_LayoutView"); });
    ASSERT_NE(options, children.end());
    EXPECT_EQ((*options)->Frame().left, 8);
}

// Without a document the tools are asked about a stand-in, which goes again.
TEST_F(MainLayerTest, RelevantToolsWithoutADocumentAreAskedAboutAStandIn)
{
    Write(At("scripts/factory/Tool/a.lua"), "ScriptName = 'Always'\nAlways = {}\n"
                                            "function Always:OnMouseDown(si, mouseEvent) end\n");
    // IsRelevant counts its calls in a Lua global, which the test reads back, and then refuses.
    Write(At("scripts/factory/Tool/b.lua"), "ScriptName = 'Never'\nNever = {}\n"
                                            "function Never:OnMouseDown(si, mouseEvent) end\n"
                                            "function Never:IsRelevant(si) asked = (asked or 0) + 1 return false end\n");
    OpenWindow();
    LoadScripts();
    // Runs with no document opened, which is the case under test.
    Layer()->UpdateRelevantTools();
    EXPECT_EQ(Layer()->fDoc, nullptr);
    ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
    EXPECT_STREQ(Layer()->RelevantTools()[0]->fTableName.Buffer(), "Always");
    // Exactly one call: the script was really asked, and not asked twice.
    EXPECT_EQ(Global("asked"), "1");
}

// With one viewport the global display quality follows the viewport's.
TEST_F(MainLayerTest, OnlyASingleViewportSetsTheGlobalQuality)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    // Differs from the value set next, so the following check sees a real change.
    ZavoGlobals::QualityFlags = 0x4;
    Layer()->fViews[0]->SetQualityFlags(0x2 | 0x8);
    EXPECT_EQ(ZavoGlobals::QualityFlags, 0x2 | 0x8);
    SendToLayer(MainCommand::kSideBySideView);
    // With two viewports the same call changes this view alone, and the global setting keeps the
    // 0x2 and 0x8 from before.
    Layer()->fViews[0]->SetQualityFlags(0x4);
    EXPECT_EQ(ZavoGlobals::QualityFlags, 0x2 | 0x8);
}

// A layers panel docked at a stored width wider than the window comes back
// no wider than its column's edge can be dragged: the edge lies in the window
// and the canvas keeps room. A stored width that fits is kept.
TEST_F(MainLayerTest, ALayersPanelStoredWiderThanTheWindowDocksWithItsEdgeInReach)
{
    const ShippedResources resources;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    // The stored shape is a width and a height in one text. 300 fits and must come back as it is;
    // the other widths are too large and are checked by the limits alone.
    const struct {
        const char* stored;
        int width;  // 0: narrowed to fit
    } cases[] = {{"300 400", 300}, {"1100 400", 0}, {"4096 400", 0}, {"99999 99999", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The command toggles docking, so a panel docked by the round before is taken out first.
        if (layers->DockedLayer())
            Send(MainCommand::kWindowDockingLayers);
        ASSERT_EQ(layers->DockedLayer(), nullptr);
        // Written after the undocking and before the docking, so this is the shape the docking
        // finds.
        fZavo->fPrefs.Set("LayerWnd_docked_shape", c.stored);
        Send(MainCommand::kWindowDockingLayers);
        ASSERT_EQ(layers->DockedLayer(), Layer());
        // The strip by which the column is dragged wider or narrower; both its sides have to lie
        // inside the layer to be reachable.
        const PF_Rect edge = Layer()->LayerResizeBounds();
        EXPECT_GE(edge.left, 0);
        EXPECT_LT(edge.right, Layer()->Width());
        const PF_Rect canvas = Layer()->ViewportBounds();
        EXPECT_GT(canvas.right - canvas.left, 0);
        if (c.width) {
            EXPECT_EQ(layers->Width(), c.width);
        }
    }
}

// A docked actions panel stored taller than the window heads the right column
// without running past the window: the layers panel below keeps room.
TEST_F(MainLayerTest, AnActionsPanelStoredTallerThanTheWindowLeavesTheLayersPanelRoom)
{
    const ShippedResources resources;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    Send(MainCommand::kWindowActions);
    auto* actions = dynamic_cast<PF_DockingView*>(Window()->fActionWnd->View());
    ASSERT_NE(actions, nullptr);
    const struct {
        const char* stored;
        int height;  // 0: shortened to fit
    } cases[] = {{"300 200", 200}, {"300 700", 0}, {"300 4096", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // As with the layers panel, the command toggles: undock, store the shape, then dock again
        // to have it read.
        if (actions->DockedLayer())
            Send(MainCommand::kWindowDockingActions);
        fZavo->fPrefs.Set("ActionWnd_docked_shape", c.stored);
        Send(MainCommand::kWindowDockingActions);
        ASSERT_EQ(actions->DockedLayer(), Layer());
        // The actions panel sits in the upper group, and this group has to end before the one of
        // the layers panel begins.
        EXPECT_LT(Layer()->fStyleGroupTabs->Frame().bottom, Layer()->fLayerGroupTabs->Frame().top);
        // At least 40 rows are left to the layers panel, however tall the stored height of the
        // other is.
        EXPECT_GE(layers->Height(), 40);
        EXPECT_LT(Layer()->fLayerGroupTabs->Frame().bottom, Layer()->Height());
        if (c.height) {
            EXPECT_EQ(actions->Height(), c.height);
        }
    }
}

// The action a user has just named shows in the actions list, highlighted as
// the one being edited, whether the panel floats or is docked.
TEST_F(MainLayerTest, ANewActionShowsHighlightedInTheActionsList)
{
    const ShippedResources resources;
    ASSERT_NE(LayersPanelOfANewDocument(), nullptr);
    // Both rounds use the same document, so the second adds "Jump" to a list that already holds
    // "Wave".
    for (const bool docked : {false, true}) {
        SCOPED_TRACE(docked ? "docked" : "floating");
        // Set before the panel is opened, as this decides whether it comes up docked or floating.
        fZavo->fPrefs.Set("ActionWnd_Docked", docked);
        Send(MainCommand::kWindowActions);
        auto* panel = dynamic_cast<ActionWnd*>(Window()->fActionWnd);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->DockedLayer() != nullptr, docked);
        const std::string name = docked ? "Jump" : "Wave";
        // The answer is queued before the button's message, because the dialog comes up while that
        // message is handled.
        Answer(NameTheNewAction(name));
        PF_Message press(ActionCommand::kNewAction);
        panel->HandleMessage(&press);
        ProcessEvents();
        PF_Table* table = panel->List()->Table();
        // The mainline and "Wave" make two rows in the first round; "Jump" makes three in the
        // second.
        ASSERT_EQ(table->CountVisibleRows(), docked ? 3 : 2);
        const PF_Rect mainline = table->RectForRow(0), added = table->RectForRow(table->CountVisibleRows() - 1);
        // The newest action is the last row. Two columns in from the left at mid-height is close
        // to the row's edge, where its background shows.
        EXPECT_EQ(ViewPixel(table, added.left + 2, (added.top + added.bottom) / 2), Pixel(PF_ColorOps::Selection));
        EXPECT_NE(ViewPixel(table, mainline.left + 2, (mainline.top + mainline.bottom) / 2),
                  Pixel(PF_ColorOps::Selection));
        // The same command closes the panel, so the next round opens it afresh with the other
        // setting.
        Send(MainCommand::kWindowActions);
    }
}

// An action exported from the document window's panel is written behind the
// window's progress, during which the window holds back its document commands:
// a new document asked for meanwhile would take the panel from the layer written.
TEST_F(MainLayerTest, AnExportedActionIsWrittenWhileTheWindowHoldsItsDocuments)
{
    const ShippedResources resources;
    ASSERT_NE(LayersPanelOfANewDocument(), nullptr);
    Send(MainCommand::kWindowActions);
    auto* panel = dynamic_cast<ActionWnd*>(Window()->fActionWnd);
    ASSERT_NE(panel, nullptr);
    Answer(NameTheNewAction("Wave"));
    PF_Message press(ActionCommand::kNewAction);
    panel->HandleMessage(&press);
    ProcessEvents();
    ASSERT_TRUE(panel->List()->SetSelItem("Wave"));
    // The count to compare with after the export; a new document let through would raise it by
    // one.
    const int documents = Window()->DocumentCount();
    const std::string folder = std::filesystem::temp_directory_path().string() + "/zavo-export-" +
                               std::to_string(getpid());
    std::filesystem::create_directories(folder);
    PF_Path target(folder.c_str());
    std::string progress;
    // A single shot with no delay fires when events are next processed, which happens behind the
    // progress inside HandleExport. It thus acts in the middle of the export.
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // If no progress dialog is shown then, the text stays empty and the comparison below
        // fails.
        if (const PF_ProgressDialog* shown = ShownProgressDialog(); shown && shown->fProgressMessage)
            progress = shown->fProgressMessage->Buffer();
        // Asked for while the export is running, this has to be held back.
        Send(MainCommand::kFileNew);
    });
    probe.start(0);
    EXPECT_TRUE(panel->HandleExport(&target));
    ProcessEvents();
    EXPECT_EQ(progress, "Writing: Wave.zavoaction");
    EXPECT_EQ(Window()->DocumentCount(), documents);
    // file_size throws for a missing file, so this checks that the file exists as well as that it
    // isn't empty.
    EXPECT_GT(std::filesystem::file_size(folder + "/Wave.zavoaction"), 0u);
    std::filesystem::remove_all(folder);
}

// Ticking Sort paints the rows in their new order: the action being edited,
// made last, moves up to right under the mainline.
TEST_F(MainLayerTest, SortingTheActionsListShowsTheRowsInTheirNewOrder)
{
    const ShippedResources resources;
    ASSERT_NE(LayersPanelOfANewDocument(), nullptr);
    Send(MainCommand::kWindowActions);
    auto* panel = dynamic_cast<ActionWnd*>(Window()->fActionWnd);
    ASSERT_NE(panel, nullptr);
    // "Jump" is made last but sorts before "Wave", so sorting has to move it from row 2 to row 1,
    // under the mainline in row 0.
    for (const char* name : {"Wave", "Jump"}) {
        Answer(NameTheNewAction(name));
        PF_Message press(ActionCommand::kNewAction);
        panel->HandleMessage(&press);
        ProcessEvents();
    }
    PF_Table* table = panel->List()->Table();
    ASSERT_EQ(table->CountVisibleRows(), 3);
    // Judges a row by the painted pixel and not by the table's data, because the repaint is what
    // is tested.
    const auto highlighted = [&](int row) {
        const PF_Rect rect = table->RectForRow(row);
        return ViewPixel(table, rect.left + 2, (rect.top + rect.bottom) / 2) == Pixel(PF_ColorOps::Selection);
    };
    // Shows that the edited action starts in the last row; otherwise its move could not be told.
    ASSERT_TRUE(highlighted(2));
    PF_CheckBox* sort = panel->SortBox();
    // The corner of this square is the point clicked: for a box 20 high it lies 10 across and 10
    // down, at mid-height near the left end. ViewToWnd turns it into window coordinates.
    PF_Rect box(0, 0, sort->Height() / 2, sort->Height() / 2);
    sort->ViewToWnd(box);
    // A real mouse click on the native window, so the tick, the sorting and the repaint run as
    // they do for a user.
    Click(static_cast<QWidget*>(sort->Layer()->Window()->fSystemWindow), QPoint(box.right, box.bottom));
    ProcessEvents();
    ASSERT_TRUE(table->SortEnabled());
    EXPECT_TRUE(highlighted(1));
    EXPECT_FALSE(highlighted(2));
}

// The display quality pop-up under its button edits the current view's flags;
// with two views the application-wide setting keeps its own. Cancel closes it.
TEST_F(MainLayerTest, TheDisplayQualityPopupEditsTheCurrentViewAndCancelClosesIt)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kSideBySideView);
    // Sets both globals to known values, so the quality flags read at the end depend on this test
    // alone.
    ZavoGlobals::OpenGLEnabled = false;
    ZavoGlobals::QualityFlags = 0x4;
    PF_PopupDialog* button = Layer()->fQualityButton;
    // The press opens the pop-up under the button, and its dialog can be fetched afterwards.
    button->OnMouseDown(PF_Point(1, 1), 1, 0, nullptr);
    auto* popup = static_cast<DisplayPopup*>(button->Dialog());
    ASSERT_TRUE(popup->IsAttached());
    // It opens as big as the presets and boxes it shows.
    const PF_View* content = popup->QualityBox(0);
    // Climbs from one box to the outermost view, whose frame covers all that the pop-up shows.
    while (content->Parent())
        content = content->Parent();
    // The right edge is inclusive, so the width needed is one more than its position.
    EXPECT_GE(popup->Width(), content->Frame().right + 1);
    EXPECT_GE(popup->Height(), content->Frame().bottom + 1);
    PF_Message high(4004);
    popup->HandleMessage(&high);
    // Changes the box without a message, so the one below has to be sent by hand to have it
    // applied.
    popup->QualityBox(4)->SetValue(true, false, false);  // Images
    PF_Message box(4006);
    popup->HandleMessage(&box);
    // The preset gives 1774, in which the bit 16 is not set, so adding it is the same as turning
    // it on: 1790.
    EXPECT_EQ(Layer()->fCurView->QualityFlags(), 1774u + 16u);
    // Two viewports are open, so the edit must not reach the global flags.
    EXPECT_EQ(ZavoGlobals::QualityFlags, 0x4);
    PF_Message cancel(PF_Dialog::kCancel);
    popup->HandleMessage(&cancel);
    EXPECT_FALSE(popup->IsAttached());
    EXPECT_FALSE(button->IsOpen());
}

// A docked layer comps panel that closes leaves its room to the layers panel,
// as every other docked panel that goes does.
TEST_F(MainLayerTest, ClosingTheDockedLayerCompsPanelGivesItsRoomToTheLayersPanel)
{
    const ShippedResources resources;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    if (!layers->DockedLayer())
        Send(MainCommand::kWindowDockingLayers);
    ASSERT_EQ(layers->DockedLayer(), Layer());
    // These commands toggle, so they are sent just for panels that are open. With both closed the
    // upper group is empty, and the layers group starts as high as it can.
    if (Window()->fStyleWnd)
        Send(MainCommand::kWindowStyle);
    if (Window()->fActionWnd)
        Send(MainCommand::kWindowActions);
    ASSERT_EQ(Window()->fStyleWnd, nullptr);
    ASSERT_EQ(Window()->fActionWnd, nullptr);
    const int top = Layer()->fLayerGroupTabs->Frame().top;
    // Read when the panel opens on the next line, so it comes up docked.
    fZavo->fPrefs.Set("LayerCompsView_Docked", true);
    Send(MainCommand::kWindowLayerComps);
    ASSERT_NE(layers->LayerComps(), nullptr);
    ASSERT_NE(layers->LayerComps()->DockedLayer(), nullptr);
    // The layer comps panel goes into the upper group, which pushes the layers group down.
    EXPECT_EQ(Layer()->fStyleGroupTabs->TabCount(), 1);
    EXPECT_GT(Layer()->fLayerGroupTabs->Frame().top, top);

    Send(MainCommand::kWindowLayerComps);
    ASSERT_EQ(layers->LayerComps(), nullptr);
    EXPECT_EQ(Layer()->fStyleGroupTabs->TabCount(), 0);
    // An empty group is moved far to the right, beyond the window, instead of being destroyed.
    EXPECT_EQ(Layer()->fStyleGroupTabs->Frame().left, 10000);
    // Back at exactly the height noted at the start, so no gap is left where the panel was.
    EXPECT_EQ(Layer()->fLayerGroupTabs->Frame().top, top);
}
