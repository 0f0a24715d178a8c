// MainLayer: the View menu and the Blend Morphs item of the Window menu.
#include "mainlayer.h"

#include "apptext.h"
#include "commandcontext.h"
#include "gridsettingsdlog.h"
#include "ctrlview.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "poseblenddlog.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <numbers>

namespace {

// Turns command ids from the View menu into changes of the current view, the document or the
// application-wide ZavoGlobals switches. RunViewCommand() is the entry: it tries the table of
// directions first, then a switch that acts in place or hands over to one of the helpers below.
// Its result says whether the id was taken, not whether anything changed, so a command that finds
// no view or document still reports true. Where the picture has to follow a flipped switch, the
// redraw is asked for after the flip, so that drawing reads the new value.
constexpr int kShowCurvesBit = 2;
// Like the constant above, a mask with a single bit set, so FlipQualityBit() can toggle it with an
// exclusive or and leave the other flags as they are.
constexpr int kFadeUnselectedBit = 4096;
constexpr float kPi = std::numbers::pi_v<float>;

// One row of the table below: the command id and the two angles, in radians, that SetOutsideView()
// takes as pitch and then yaw.
struct Direction {
    int command;
    float pitch;
    float yaw;
};

// Rows are found by id, so their order does not matter. Another fixed direction needs only a row
// here, not a case in the switch.
constexpr Direction kDirections[] = {
    {MainCommand::kViewDirectionFront, 0.0f, 0.0f},    {MainCommand::kViewDirectionTop, -kPi / 2, kPi},
    {MainCommand::kViewDirectionRight, 0.0f, kPi / 2}, {MainCommand::kViewDirectionBack, 0.0f, kPi},
    {MainCommand::kViewDirectionBottom, kPi / 2, kPi}, {MainCommand::kViewDirectionLeft, 0.0f, -kPi / 2},
};

}  // namespace

bool MainLayer::RunViewCommand(int32_t what, PF_Message*, const CommandContext&)
{
    for (const Direction& direction : kDirections) {
        if (direction.command == what) {
            // Without a view the id still counts as handled; it must not fall through to the
            // switch below.
            if (fCurView)
                fCurView->SetOutsideView(direction.pitch, direction.yaw, nullptr, nullptr);
            return true;
        }
    }
    switch (what) {
    case MainCommand::kViewShowDocumentTabs:
        SendMessage(MainCommand::kToggleDocumentTabs);
        return true;
    // Five commands share one call and differ only in the mode passed: 1 for the selection, 0 for
    // the layer and smart magnify, 2 for a plain reset and the camera direction.
    case MainCommand::kViewReset:
    case MainCommand::kViewDirectionCamera:
    case MainCommand::kSmartMagnify:
    case MainCommand::kViewZoomToLayer:
    case MainCommand::kViewZoomToSelection:
        if (fCurView)
            fCurView->ResetView(
                what == MainCommand::kViewZoomToSelection
                    ? 1
                    : (what == MainCommand::kSmartMagnify || what == MainCommand::kViewZoomToLayer ? 0 : 2));
        return true;
    case MainCommand::kViewZoomIn:
    case MainCommand::kViewZoomOut:
        // The two factors are reciprocal, so one step in and one step out give the old zoom back
        // unless the range cut one of them short.
        Zoom(what == MainCommand::kViewZoomIn ? 2.0f : 0.5f);
        return true;
    case MainCommand::kViewEnableGrid:
        ZavoGlobals::GridOn = !ZavoGlobals::GridOn;
        SendMessage(AppMessage::kRedrawViews);
        SendMessage(AppMessage::kRefreshMainLayer);
        return true;
    case MainCommand::kViewGridSettings:
        GridSettingsDlog::Run(Window());
        SendMessage(AppMessage::kRedrawViews);
        return true;
    case MainCommand::kViewDisableGridSnapping:
        ZavoGlobals::GridSnapping = !ZavoGlobals::GridSnapping;
        return true;
    case MainCommand::kViewShow3DAxes:
        Toggle3DAxes();
        return true;
    case MainCommand::kViewVideoSafeZones:
    case MainCommand::kViewShowRuleOfThirds:
    case MainCommand::kViewShowOutputOnly:
    case MainCommand::kViewActiveSwitchLayerOnly:
        ToggleViewSetting(what);
        return true;
    case MainCommand::kViewShowPlayViewControls:
        TogglePlayViewControls();
        return true;
    case MainCommand::kViewShowTimelineOptionsToolbar:
    case MainCommand::kViewTimelineChannels:
    case MainCommand::kViewEnableOnionSkins:
        // The timeline does the work. Two of the ids are translated into the timeline's own
        // command ids, while the options toolbar id is passed on unchanged. Without a document
        // window or a timeline the command does nothing.
        if (ZavoWnd* window = DocumentWindow(); window && window->fTimelineWnd)
            window->fTimelineWnd->HandleCommand(what == MainCommand::kViewShowTimelineOptionsToolbar
                                                    ? MainCommand::kViewShowTimelineOptionsToolbar
                                                    : (what == MainCommand::kViewTimelineChannels ? TimelineCommand::kTimelineChannelsDialog : TimelineCommand::kEnableOnionSkins));
        return true;
    case MainCommand::kViewSelectTracingImage:
        SendMessage(MainCommand::kImportTracingImage);
        return true;
    case MainCommand::kViewShowTracingImage:
        if (fCurView)
            fCurView->TurnTracingOn(!fCurView->IsTracingOn());  // which redraws the view
        return true;
    case MainCommand::kViewShowCurves:
    case MainCommand::kViewFadeUnselectedLayers:
        // The bit is flipped before either kind of redraw. Curves need only the redraw and refresh
        // messages; fading also drops the document's GPU textures first, so that the viewports are
        // not redrawn from textures made under the old setting.
        FlipQualityBit(what == MainCommand::kViewShowCurves ? kShowCurvesBit : kFadeUnselectedBit);
        if (what == MainCommand::kViewShowCurves) {
            SendMessage(AppMessage::kRedrawViews);
            SendMessage(AppMessage::kRefreshMainLayer);
        } else {
            ReleaseDocumentTextures();
            RedrawViewports();
        }
        return true;
    case MainCommand::kViewAutoHideCurves:
        ZavoGlobals::AutomaticCurveHiding = !ZavoGlobals::AutomaticCurveHiding;
        SendMessage(AppMessage::kRedrawViews);
        SendMessage(AppMessage::kRefreshMainLayer);
        return true;
    case MainCommand::kViewDesignMode:
        ToggleDesignMode();
        return true;
    case MainCommand::kViewReturnToMainline:
        ReturnToMainline();
        return true;
    case MainCommand::kViewFBXPreviewMode:
        ZavoGlobals::FBXPreviewMode = !ZavoGlobals::FBXPreviewMode;
        if (fDoc) {
            // The frame is read before the jump, because CurrentFrame() would answer 0 afterwards.
            // Going to frame 0 and back makes the document set its frame anew under the new mode
            // and leaves it where it was.
            const int frame = fDoc->CurrentFrame();
            fDoc->SetCurFrame(0, true, kMuteHonoured);
            fDoc->SetCurFrame(frame, true, kMuteHonoured);
        }
        SendMessage(AppMessage::kRedrawViews);
        return true;
    case MainCommand::kViewStereo:
        if (fCurView)
            fCurView->TurnStereoOn(!fCurView->IsStereoOn());
        return true;
    case MainCommand::kWindowBlendMorphs:
        // An open pose blend panel comes forward; otherwise one is made, floating.
        if (ZavoWnd* window = DocumentWindow(); fDoc && window && window->fPoseBlendDlog) {
            PF_View* panel = window->fPoseBlendDlog->View();
            PF_Layer* layer = panel ? panel->Layer() : nullptr;
            if (layer && layer->Window())
                layer->Window()->Show();
        } else if (fDoc && window) {
            // The panel is given the address of the window's pointer as well as being stored in
            // it. That pointer is what the branch above tests, so a second use of the command
            // shows this panel instead of making another.
            auto* panel = new PoseBlendDlog(window, fDoc, &window->fPoseBlendDlog);
            window->fPoseBlendDlog = panel;
            panel->Float();
            RedrawViewports();
            // The message is handled by the window directly, within this call, so a local object
            // is enough.
            PF_Message refresh(AppMessage::kRefreshPanels);
            window->HandleMessage(&refresh);
        }
        return true;
    default:
        // Ids in this range without a case of their own are claimed too, with no effect. The test
        // depends on the numeric order of the ids: a new View command numbered outside the two
        // ends is reported as unhandled unless it gets a case.
        return what >= MainCommand::kViewShowDocumentTabs && what <= MainCommand::kViewReturnToMainline;
    }
}

void MainLayer::Zoom(float factor)
{
    if (!fCurView)
        return;
    // Held within the view's own zoom range: doubled past it the zoom would
    // reach infinity, and halved to 0 it could never be doubled back.
    fCurView->SetZoomWithin(fCurView->Zoom() * factor);
    // The saved canvas was made at the old zoom, so it goes before the view draws again.
    fCurView->DiscardSavedCanvas();
    fCurView->DrawMe();  // the OpenGL view as well: it draws only when asked
}

// The item's text names what the next click will do, so it is chosen after the flip: with the axes
// now shown it reads "Hide 3D Axes". The text is kept in two places, the View menu and the menu
// bar, and both must change before RebuildMainMenu() runs.
void MainLayer::Toggle3DAxes()
{
    ZavoGlobals::Show3DAxes = !ZavoGlobals::Show3DAxes;
    const char* text = ZavoGlobals::Show3DAxes ? AppItemText("/Menus/View/Hide3DAxes=Hide 3D Axes")
                                               : AppItemText("/Menus/View/Show3DAxes=Show 3D Axes");
    if (fViewMenu) {
        for (int i = 0; i < fViewMenu->CountItems(); ++i) {
            if (PF_MenuItem* item = fViewMenu->ItemAt(i); item && item->fCommand == MainCommand::kViewShow3DAxes)
                item->fText = text;
        }
    }
    if (PF_MenuItem* item = fMenuBar ? fMenuBar->FindItem(MainCommand::kViewShow3DAxes) : nullptr)
        item->fText = text;
    RebuildMainMenu();  // the window's menu bar shows the new text
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshMainLayer);
}

// The last arm takes whatever id is left, so callers may pass only the four ids grouped in
// RunViewCommand(); any other would flip SwitchLayerShowTwoLayers.
void MainLayer::ToggleViewSetting(int what)
{
    bool* setting = what == MainCommand::kViewVideoSafeZones     ? &ZavoGlobals::NTSCSafe
                    : what == MainCommand::kViewShowRuleOfThirds ? &ZavoGlobals::ShowRuleOfThirds
                    : what == MainCommand::kViewShowOutputOnly   ? &ZavoGlobals::HideOffscreen
                                                                 : &ZavoGlobals::SwitchLayerShowTwoLayers;
    *setting = !*setting;
    RedrawViewports();
}

// The bit of the current view; with one viewport the saved setting follows.
void MainLayer::FlipQualityBit(int bit)
{
    // With no view the saved setting is the only place to keep the change.
    if (!fCurView) {
        ZavoGlobals::QualityFlags ^= bit;
        return;
    }
    // Exclusive or toggles: flags 6 with bit 2 become 4, and the next call makes them 6 again.
    const unsigned flags = fCurView->QualityFlags() ^ static_cast<unsigned>(bit);
    fCurView->SetQualityFlags(flags);
    // An empty second slot means a single viewport. With several, each keeps its own flags and the
    // saved setting is left alone.
    if (!fViews[1])
        ZavoGlobals::QualityFlags = static_cast<int>(flags);
}

void MainLayer::ReleaseDocumentTextures()
{
    if (fDoc)
        fDoc->ReleaseGPUTextures();
}

void MainLayer::TogglePlayViewControls()
{
    ZavoGlobals::ShowPlayContolsAndViewSettings = !ZavoGlobals::ShowPlayContolsAndViewSettings;
    // The bar is put in or taken out before the docking and background calls, since
    // ViewportBounds() takes its lower edge from BottomBarShown().
    ShowBottomBar(ZavoGlobals::ShowPlayContolsAndViewSettings);
    DockView(nullptr);
    InitBackground();
    RefreshWhole();
}

// Added once and removed once: a bar listed twice would be deleted twice.
void MainLayer::ShowBottomBar(bool show)
{
    // The list of child views is the only record of the bar's state, so asking for the state it
    // already has changes nothing. Removal does not delete the bar: ViewportBounds() goes on
    // reading its frame while it is hidden.
    if (show == BottomBarShown())
        return;
    if (show)
        AddChild(fBottomBar);
    else
        RemoveChild(fBottomBar);
}

bool MainLayer::BottomBarShown() const
{
    return std::find(Views().begin(), Views().end(), fBottomBar) != Views().end();
}

// Frame 0 and back: the frame left is remembered, and never forgotten.
void MainLayer::ToggleDesignMode()
{
    if (!fDoc)
        return;
    const int frame = fDoc->CurrentFrame();
    // From frame 24 the first call stores 24 and goes to 0, and the next one returns to 24. At
    // frame 0 with nothing stored the method leaves without sending messages.
    if (frame != 0) {
        fDesignModeFrame = frame;
        fDoc->SetCurFrame(0, true, kMuteHonoured);
    } else if (fDesignModeFrame > 0) {
        fDoc->SetCurFrame(fDesignModeFrame, true, kMuteHonoured);
    } else {
        return;
    }
    SendMessage(AppMessage::kCurrentFrameChanged);
    SendMessage(AppMessage::kRefreshMainLayer);
}

void MainLayer::ReturnToMainline()
{
    if (!fDoc)
        return;
    // Selection and frame are read first, while the document is still where the user left it. The
    // pose and the action are then changed at frame 0, and only after that is the old frame set
    // again, so it is evaluated with the new state.
    ZavoLayer* layer = fDoc->SelLayer();
    const int frame = fDoc->CurrentFrame();
    fDoc->SetCurFrame(0, true, kMuteHonoured);
    if (layer)
        layer->ActivatePose(nullptr, false);
    fDoc->SetCurrentDocAction("");
    fDoc->SetCurFrame(frame, true, kMuteHonoured);
    SendMessage(AppMessage::kRedrawViews);
    ZavoWnd* window = DocumentWindow();
    if (window && window->fTimelineWnd) {
        // This must follow the return to the old frame, or the timeline would reveal frame 0.
        window->fTimelineWnd->RevealFrame(fDoc->CurrentFrame());
        window->fTimelineWnd->DeselectAllKeys();
    }
    if (window) {
        PF_Message panels(AppMessage::kRefreshPanels);
        window->HandleMessage(&panels);
        PF_Message frameChanged(AppMessage::kCurrentFrameChanged);
        window->HandleMessage(&frameChanged);
    }
    // Posted even when there is no document window, so observers elsewhere hear of the change; the
    // document pointer tells them which one it concerns.
    PF_Message notice(ZavoMessageId::kLayerChanged);
    notice.SetPtr("ZavoDoc", fDoc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}
