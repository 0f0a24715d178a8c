// MainLayer: the pointer, the keys and what is dropped on the main window.
#include "mainlayer.h"

#include "apptext.h"
#include "keyevent.h"
#include "pf_app.h"
#include "pf_audiomixer.h"
#include "pf_beep.h"
#include "pf_deletionwatch.h"
#include "pf_messageids.h"
#include "toolwnd.h"
#include "zavocommands.h"
#include "zavopanel.h"
#include "pf_toolbar.h"
#include "pf_tabview.h"
#include "pf_staticpicture.h"
#include "pf_popupdialog.h"
#include "pf_layoutview.h"
#include "pf_checkbox.h"
#include "pf_clock.h"
#include "pf_dragdata.h"
#include "pf_dragiteminfo.h"
#include "pf_keys.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_path.h"
#include "pf_regularfile.h"
#include "pf_stringlist.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kSpace = ' ';
constexpr int kBindKey = -50;
constexpr int kDeselectKey = -51;
constexpr char kBindKeyText[] = "\xCE";  // the bind key's code's low byte: it is no character
constexpr float kSpaceTapSeconds = 1.0f;
constexpr double kToolKeyHoldSeconds = 2.0;
constexpr double kClickedWhileHeld = 1.0;
constexpr int kTimelineStrip = 5;  // rows above a docked timeline or keyframe panel that drag its edge

// Seconds on the framework clock, to the fraction: counted in whole seconds, a
// key held just over one second could pass for two. The clock of a test may
// start at 0, and 0 and 1 are marks of their own: real times start at 3, so
// that a mark of 1 lies two seconds or more in the past of every one of them.
double NowSeconds()
{
    return PF_ClockNow() + 3.0;
}

bool Contains(const PF_Rect& r, PF_Point p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool HasItem(const PFDragItemInfo& info, int kind)
{
    for (const PFDragItem& item : info.fItems) {
        if (item.fKind == kind)
            return true;
    }
    return false;
}

ScriptManager* Scripts()
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    return app ? app->fScriptManager.get() : nullptr;
}

const char* const kBindingTools[] = {"PF_AddPoint", "PF_TransformPoints", "PF_CreateShape", "PF_BindPoints"};

// The layers the document holds, at any depth.
std::set<ZavoLayer*> LayersOf(const ZavoDoc& doc)
{
    std::set<ZavoLayer*> layers;
    for (int id = 0; ZavoLayer* layer = doc.LayerByAbsoluteID(id); ++id)
        layers.insert(layer);
    return layers;
}

// The view of the canvas under a point of the layer, or none.
ZavoView* CanvasViewAt(const std::array<ZavoView*, MainLayer::kMaxViews>& views, PF_Point where)
{
    for (ZavoView* view : views) {
        if (view && view->Frame().Contains(where))
            return view;
    }
    return nullptr;
}

// What a drop brought into the document stands where it was dropped: each
// new layer, with all its keys, moves by the place of the drop point in its
// parent, whose origin the layer stood at. A new layer inside another new one
// moves with it. A drop beside the canvas moves nothing.
void PlaceDroppedLayers(ZavoDoc& doc, ZavoView* view, PF_Point where, const std::set<ZavoLayer*>& before)
{
    if (!view)
        return;
    const PF_Point inView(where.x - view->Frame().left, where.y - view->Frame().top);
    std::set<ZavoLayer*> added;
    for (ZavoLayer* layer : LayersOf(doc)) {
        if (!before.count(layer))
            added.insert(layer);
    }
    if (added.empty())
        return;
    for (ZavoLayer* layer : added) {
        if (added.count(layer->Parent()))
            continue;
        PF_Matrix parent;
        layer->GetParentTransform(doc.CurrentFrame(), &parent, &doc);
        const PF_Vector2 at = view->Point2Vec(inView, &parent);
        AnimVec3& translation = layer->fTranslation;
        for (int key = 0; key < translation.CountKeys(); ++key) {
            const PF_Vector3 v = translation.GetValueByID(key);
            translation.SetValueByID(key, PF_Vector3(v.x + at.x, v.y + at.y, v.z));
        }
        // The canvas draws the values of the current frame, taken before the move.
        layer->SetCurFrame(doc.CurrentFrame(), false, kMuteHonoured);
    }
    doc.SetDirty();
}

}  // namespace

// ---- Pointer ----

void MainLayer::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (fToolKeyTime != 0)
        fToolKeyTime = kClickedWhileHeld;
    fSpaceStopwatch.Stop();
    fLastMousePoint = where;
    // A drag whose release went to a window that came up meanwhile has ended.
    fDividerDrag = false;
    const int kind = DividerAt(where);
    if (kind != 0) {
        fDividerDrag = true;
        fDividerKind = kind;
        return;
    }
    PF_Layer::OnMouseDown(where, button, modifiers, details);
    PF_View* focused = FocusView();
    for (ZavoView* view : fViews) {
        if (view && view == focused && view != fCurView) {
            fCurView = view;
            if (PF_Wnd* window = Window())
                window->UpdateTouchHitRects(false);
            RedrawViewports();
            break;
        }
    }
}

// What a press at the point drags: 4 the docked timeline's top edge, 8 the
// right panel column's left edge, 1 and 2 the dividers between viewports; 0
// nothing.
int MainLayer::DividerAt(PF_Point where) const
{
    if (InTimelineStrip(where))
        return 4;
    if (const PF_Rect column = LayerResizeBounds(); column.right > column.left && Contains(column, where))
        return 8;
    if (!fViews[0] || fLayout <= 1 || !Contains(ViewportBounds(), where))
        return 0;
    const PF_Rect first = fViews[0]->Frame();
    int kind = 0;
    if (fLayout != 3 && fViews[1] && where.x > first.right && where.x < fViews[1]->Frame().left)
        kind |= 1;
    const ZavoView* below = fLayout == 4 ? fViews[2] : fViews[1];
    if (fLayout != 2 && below && where.y > first.bottom && where.y < below->Frame().top)
        kind |= 2;
    return kind;
}

// The rows just above the docked timeline, and above the keyframe panel
// docked beside it: both drag the timeline's top edge.
bool MainLayer::InTimelineStrip(PF_Point where) const
{
    const DockedPanels docked = FindDockedPanels();
    if (!docked.timeline)
        return false;
    for (const PF_View* view : {docked.timeline, docked.keyframe}) {
        if (!view)
            continue;
        const PF_Rect frame = view->Frame();
        if (Contains(PF_Rect(frame.left, frame.top - kTimelineStrip, frame.right, frame.top - 1), where))
            return true;
    }
    return false;
}

void MainLayer::ShowCursor(PF_Cursor* cursor)
{
    if (!PF_App::gDisableCursors && Window())
        Window()->SetViewCursor(cursor);
}

void MainLayer::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_Wnd* window = Window();
    if (!fDividerDrag) {
        if (!(window && window->AnyButtonHeld()) && fLayout > 1 && Contains(ViewportBounds(), where)) {
            const int kind = DividerAt(where);
            if (kind == 1)
                ShowCursor(ZavoGlobals::Curs_hresize);
            else if (kind == 2)
                ShowCursor(ZavoGlobals::Curs_vresize);
            else if (kind == 3)
                ShowCursor(ZavoGlobals::Curs_resize);
        }
        if (InTimelineStrip(where))
            ShowCursor(ZavoGlobals::Curs_vresize);
        // Only the layers panel's edge moves the column: beside the style
        // panels alone the strip drags nothing.
        if (FindDockedPanels().layers && Contains(LayerResizeBounds(), where))
            ShowCursor(ZavoGlobals::Curs_hresize);
        PF_Layer::OnMouseMove(where, modifiers, details);
    } else if (fDividerKind == 4) {
        DragTimelineEdge(where.y - fLastMousePoint.y);
    } else if (fDividerKind == 8) {
        DragPanelColumnEdge(where.x - fLastMousePoint.x);
    } else {
        ResizeViewPorts(where, fDividerKind);
    }
    fLastMousePoint = where;
}

// The timeline's top edge follows, keeping 100 rows above and below it.
void MainLayer::DragTimelineEdge(int dy)
{
    const DockedPanels docked = FindDockedPanels();
    if (!docked.timeline)
        return;
    for (PF_View* view : {docked.timeline, docked.keyframe}) {
        if (!view)
            continue;
        const PF_Rect frame = view->Frame();
        int top = std::max(frame.top + dy, kSmallestPanel);
        top = std::min(top, (Height() - 1) - kSmallestPanel);
        view->MoveTo(frame.left, top);
        view->SetShape(frame.right - frame.left + 1, frame.bottom - top + 1);
    }
    DockView(nullptr);
    InitBackground();
    RefreshWhole();
}

// The right column's left edge follows, never over the bottom bar's controls
// and never narrowing the column below the style panel's width.
void MainLayer::DragPanelColumnEdge(int dx)
{
    ZavoWnd* window = DocumentWindow();
    PF_View* layers = window && window->fLayerWnd ? window->fLayerWnd->View() : nullptr;
    if (!layers || fLayerGroupTabs->TabCount() == 0)
        return;
    const PF_Rect group = fLayerGroupTabs->Frame();
    int left = std::max(group.left + dx, PanelColumnLeftmost());
    left = std::min(left, (Width() - 1) - gStyleWndW + 1);
    layers->SetShape(group.right - left + 1, layers->Height());
    DockView(nullptr);
    InitBackground();
    RefreshWhole();
}

// The column's left edge keeps clear of the bottom bar's controls.
int MainLayer::PanelColumnLeftmost() const
{
    return fPlaybackBar->Width() + (fQualityButton->Width() - 1) + (fViewportBar->Width() - 1) +
           (fShowCurvesCheck->Width() - 1) + (fCurvesPicture->Width() - 1) + 44;
}

void MainLayer::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (fDividerDrag) {
        fDividerDrag = false;
        return;
    }
    PF_Layer::OnMouseUp(where, button, modifiers, details);
}

// ---- Key presses ----

void MainLayer::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    const double saved = fToolKeyTime;
    fToolKeyTime = 0;
    if (fPlaying) {
        if (InsertPoseForKey(key))
            return;
        SendMessage(MainCommand::kPlayStop);
        if (key == kSpace) {
            fSpaceDown = true;
            fSpaceStopwatch.Stop();
            return;
        }
    } else if (key == kSpace && !fSpaceDown && !fSpaceStopwatch.IsRunning() && fDoc) {
        fSpaceDown = true;
        fSpaceStopwatch.Start();
        for (ZavoView* view : fViews) {
            if (view)
                view->SetCursor(ZavoGlobals::Curs_hand);
        }
    }
    if (KeyGoesToFocusedView(key, modifiers, plainKey))
        return;
    if (fDoc && (modifiers & (PF_Modifier::Command | PF_Modifier::Option)) == 0)
        SelectToolForKey(key, modifiers, saved);
    if ((key == PF_Key::Delete || key == PF_Key::Backspace) && fDoc && ZavoGlobals::ActiveSelectionIsKeyframes) {
        ZavoWnd* window = DocumentWindow();
        if (window && window->fTimelineWnd && window->fTimelineWnd->CountSelectedKeys() > 0) {
            window->fTimelineWnd->HandleCommand(MainCommand::kEditClear);
            return;
        }
    }
    if (!RunFixedKey(key, modifiers, plainKey))
        return;
    KeyToTool(key, modifiers);
    PF_Layer::OnKeyDown(key, modifiers, plainKey);
}

// During playback a key that names a pose of the current layer inserts it.
bool MainLayer::InsertPoseForKey(int key)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || key <= 0 || key > 255)
        return false;
    const int upper = std::toupper(key);
    const int count = std::min(layer->CountActions(), ZavoLayer::kMaxActionPoses);
    for (int i = 0; i < count; ++i) {
        if (layer->ActionPose(i) != 0 && layer->ActionPose(i) == upper) {
            layer->InsertPose(layer->ActionName(i), HeardFrame(), true);
            MarkDocumentChanged();
            return true;
        }
    }
    return false;
}

// The frame the soundtrack plays now, a little behind the drawing; the
// current frame while no soundtrack plays. Just after the sound starts, or at
// a slow (or damaged) play rate, the lag reaches back past the frames played:
// the pose goes on the first frame played, never on the rest frame or before.
int MainLayer::HeardFrame() const
{
    if (!fAudioMixer || !fAudioMixer->IsPlaying())
        return fDoc->CurrentFrame();
    const double samplesPerSecond = PF_AudioMixer::kSampleRate * PF_AudioMixer::kChannels;
    const double seconds =
        fAudioMixer->TrackCount() > 0 ? static_cast<double>(fAudioMixer->Position()) / samplesPerSecond : 0.0;
    const double lag = fPlayRate > 0.0f ? 0.5 / fPlayRate : 0.0;
    // A damaged document's frame rate may put the frame past the int range.
    return std::max(PlayStartFrame(), PF_NumberText::SaturatedInt(std::round(seconds * fDoc->Fps() - lag)));
}

// A text field that holds the keyboard (also as a native field, which the
// layer's focus does not know) counts as a focus elsewhere; Return and Escape
// end its editing there before the current viewport takes the focus. With
// several viewports the current one need not be the first: given to the
// first, the focus would stay elsewhere and no shortcut would work.
bool MainLayer::KeyGoesToFocusedView(int key, unsigned int modifiers, int plainKey)
{
    PF_View* focused = FocusView();
    const bool editing = gFocusedTextControl != nullptr || gFocusedNativeTextControl != nullptr;
    const bool elsewhere = focused ? focused != fCurView || editing : editing;
    if (!elsewhere)
        return false;
    const bool leave = key == PF_Key::Escape || key == PF_Key::Return;
    // Read again after the field's editing ended, which may change the viewports.
    const auto canvas = [this] { return fCurView ? fCurView : fViews[0]; };
    if (!leave || !canvas() || editing)
        PF_Layer::OnKeyDown(key, modifiers, plainKey);
    if (leave && canvas() && canvas()->AcceptsFocus())
        SetFocus(canvas());
    fSpaceStopwatch.Stop();
    return true;
}

bool MainLayer::IsToolEnabled(ToolScript* tool)
{
    ScriptManager* scripts = Scripts();
    bool enabled = true;
    if (scripts) {
        ScriptInterface context(fDoc, fCurView);
        scripts->CallMethod(tool->fTableName.Buffer(), "IsEnabled", context, &enabled);
    }
    return enabled;
}

// A tool's shortcut selects it; held, its repeats keep the first press's time.
void MainLayer::SelectToolForKey(int key, unsigned int modifiers, double saved)
{
    const int k = key > 0 && key < 256 ? std::tolower(key) : key;
    // A key without a character comes as 0, the key of every tool without a
    // shortcut: it is no shortcut.
    if (k == 0)
        return;
    if (fCurTool && fCurTool->fKey == k && static_cast<unsigned>(fCurTool->fModifiers) == modifiers) {
        fToolKeyTime = saved;
        return;
    }
    const bool buttonHeld = ViewHoldsMouse();
    const std::vector<ToolScript*>& tools = RelevantTools();
    for (size_t i = 0; i < tools.size(); ++i) {
        ToolScript* tool = tools[i];
        if (!tool || tool->fKey != k || static_cast<unsigned>(tool->fModifiers) != modifiers || !IsToolEnabled(tool))
            continue;
        const int command = ToolWnd::kFirstToolCommand + static_cast<int>(i);
        if (tool->fButton) {
            if (!buttonHeld)
                SendMessage(command);
        } else if ((saved != 0 && tool == fCurTool) || buttonHeld) {
            fToolKeyTime = saved;
        } else {
            fToolKeyTime = NowSeconds();
            ZavoWnd* documentWindow = DocumentWindow();
            PF_View* palette = documentWindow && documentWindow->fToolWnd ? documentWindow->fToolWnd->View() : nullptr;
            if (palette) {
                PF_Message select(command);
                palette->HandleMessage(&select);
            } else {
                ActivateTool(tool);
            }
        }
        return;
    }
}

void MainLayer::Deselect()
{
    if (!fDoc)
        return;
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    if (ZavoGlobals::ActiveSelectionIsKeyframes && timeline && timeline->CountSelectedKeys() > 0) {
        timeline->DeselectAllKeys();
        timeline->HandleCommand(AppMessage::kRefreshPanels);
        return;
    }
    SendMessage(MainCommand::kEditSelectNone);
}

void MainLayer::ResetCurrentView(unsigned int modifiers)
{
    if (!fCurView)
        return;
    const bool option = (modifiers & PF_Modifier::Option) != 0;
    fCurView->ResetView((modifiers & PF_Modifier::Shift) || !option ? 0 : 1);
}

// The keys the main window answers itself. False when the key press ends
// here; true sends the key (possibly changed) on to the tool.
bool MainLayer::RunFixedKey(int& key, unsigned int modifiers, int plainKey)
{
    const bool classic = ZavoGlobals::ClassicPointEditingKeys;
    switch (key) {
    case PF_Key::Return:
        if (!classic) {
            key = kBindKey;
            return true;
        }
        Deselect();
        return false;
    case kDeselectKey:
        Deselect();
        return false;
    case PF_Key::Escape:
        if (modifiers == 0 && !classic)
            Deselect();
        else
            ResetCurrentView(modifiers);
        return false;
    case PF_Key::Right:
    case PF_Key::Left:
        return !StepWithArrow(key == PF_Key::Right, modifiers);
    case PF_Key::End:
    case PF_Key::PageUp:
    case PF_Key::PageDown:
        if (ZavoWnd* window = DocumentWindow(); window && window->fTimelineWnd)
            window->fTimelineWnd->HandleKey(key, modifiers, plainKey);
        return false;
    case PF_Key::Home:
        if (fCurView)
            fCurView->ResetView((modifiers & PF_Modifier::Shift) ? 0 : ((modifiers & PF_Modifier::Option) ? 1 : 2));
        return false;
    case PF_Key::Tab:
        if (modifiers == 0 && !KeyToTool(key, modifiers))  // a tool may step through what it picks
            SendMessage(MainCommand::kEditSelectConnected);
        else if (modifiers == (PF_Modifier::Shift | PF_Modifier::Option) || modifiers == PF_Modifier::Option)
            ActivateNeighbourDocument(modifiers == PF_Modifier::Option);
        return false;
    default:
        return true;
    }
}

// True when the arrow moved in time.
bool MainLayer::StepWithArrow(bool forward, unsigned int modifiers)
{
    if (!fDoc)
        return false;
    int command = 0;
    if (modifiers == PF_Modifier::Shift)
        command = forward ? MainCommand::kPlayJumpToEnd : MainCommand::kPlayRewind;
    else if (modifiers == 0)
        command = forward ? MainCommand::kPlayStepForward : MainCommand::kPlayStepBack;
    else if (modifiers & PF_Modifier::Option)
        command = forward ? AppMessage::kNextKeyframe : AppMessage::kPreviousKeyframe;
    if (command == 0)
        return false;
    SendMessage(command);
    return true;
}

// The next (or previous) document in the order of the tabs, else of the window.
void MainLayer::ActivateNeighbourDocument(bool next)
{
    ZavoWnd* window = DocumentWindow();
    if (!window || !fDoc)
        return;
    // The other document gets viewports of its own: the one under a drag
    // would go with the drag still running.
    if (ViewHoldsMouse()) {
        PF_Beep();
        return;
    }
    const int count = window->DocumentCount();
    std::vector<int> order;  // document indices in tab order
    if (ZavoDocumentTabsPanel* tabs = window->fDocumentTabWnd) {
        std::vector<std::pair<int, int>> shown;
        for (int i = 0; i < count; ++i) {
            const int tab = tabs->TabShowing(tabs->DocumentPosition(window->DocumentAt(i)));
            if (tab >= 0)
                shown.emplace_back(tab, i);
        }
        std::sort(shown.begin(), shown.end());
        for (const auto& entry : shown)
            order.push_back(entry.second);
    } else {
        for (int i = 0; i < count; ++i)
            order.push_back(i);
    }
    const auto here = std::find(order.begin(), order.end(), window->CurrentIndex());
    if (here == order.end() || (!next && order.size() < 2) || order.empty())
        return;
    const size_t position = static_cast<size_t>(here - order.begin());
    const size_t target = next ? (position + 1) % order.size() : (position + order.size() - 1) % order.size();
    window->OnFileActivate(order[target], false);
}

// The current tool's own key handling, and what it changed. True when the
// tool took the key.
bool MainLayer::KeyToTool(int key, unsigned int modifiers)
{
    if (!fDoc || !fCurView || !fCurTool || key == kSpace)
        return false;
    if ((key == PF_Key::Delete || key == PF_Key::Backspace) && fDoc->CurrentFrame() != 0 &&
        ZavoGlobals::DisableDrawingToolsNonZero) {
        ZavoLayer* layer = fDoc->SelLayer();
        const bool frameByFrame = layer && layer->LayerType() == LT_SWITCH &&
                                  static_cast<SwitchLayer*>(layer)->IsFBFLayer();
        if (!frameByFrame && fCurTool->fTableName != "PF_VideoTracking")
            return false;
    }
    // From Return as from the space bar, the bind key carries the same text.
    return SendKeyToTool(key, key == kBindKey ? kBindKeyText : nullptr, modifiers);
}

bool MainLayer::SendKeyToTool(int key, const char* text, unsigned int modifiers)
{
    const ZavoDoc* doc = fDoc;
    ZavoLayer* layerBefore = fDoc->SelLayer();
    const int frameBefore = fDoc->CurrentFrame();
    ScriptInterface context(fDoc, fCurView);
    KeyEvent event(fCurView, key, static_cast<int>(modifiers));
    if (text)
        event.key = text;
    const PF_DeletionWatch self(this);
    const bool taken = fCurTool->OnKeyDown(&context, &event);
    // The tool, or the user from the document tabs while the tool asked a
    // question, may have closed the document: there is nothing left to compare.
    if (self.Gone())
        return taken;
    if (fDoc != doc) {
        SendMessage(AppMessage::kRefreshPanels);
        return taken;
    }
    // A key the tool took may have changed the drawing (the selection
    // deleted): the canvas shows it now, as after a drag's release.
    if (taken)
        RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
    if (fDoc->SelLayer() != layerBefore) {
        if (PF_Wnd* main = PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr) {
            PF_Message changed(AppMessage::kCurrentLayerChanged);
            main->HandleMessage(&changed);
        }
    }
    if (fDoc->CurrentFrame() != frameBefore)
        SendMessage(AppMessage::kCurrentFrameChanged);
    return taken;
}

// ---- Key releases ----

void MainLayer::OnKeyUp(int key, unsigned int modifiers, int plainKey)
{
    if (key != kSpace) {
        if (fToolKeyTime != 0) {
            if (NowSeconds() >= fToolKeyTime + kToolKeyHoldSeconds)
                SendMessage(MainCommand::kActivatePreviousTool);
            fToolKeyTime = 0;
            return;
        }
        // A focused view that no longer holds the keyboard is forgotten.
        PF_View* focused = FocusView();
        if (focused && !focused->HasFocus()) {
            SetFocusView(nullptr);
            return;
        }
        if (!focused) {
            for (PF_View* view : Views()) {
                if (view->HasFocus()) {
                    focused = view;
                    SetFocusView(view);
                    break;
                }
            }
        }
        if (focused)
            focused->OnKeyUp(key, modifiers, plainKey);
        return;
    }
    SpaceReleased(modifiers);
}

bool MainLayer::SpaceBindsPoints() const
{
    if (!ZavoGlobals::ClassicPointEditingKeys || !fCurTool || !fDoc)
        return false;
    bool bindingTool = false;
    for (const char* name : kBindingTools)
        bindingTool = bindingTool || fCurTool->fTableName == name;
    return bindingTool && (ZavoGlobals::DisableDrawingToolsNonZero || fDoc->CurrentFrame() == 0);
}

// A tap plays or stops; a hold (or a hold with a click) only showed the hand.
void MainLayer::SpaceReleased(unsigned int modifiers)
{
    if (fDoc) {
        bool done = false;
        if (!fPlaying && fSpaceStopwatch.IsRunning()) {
            const float held = fSpaceStopwatch.ElapsedTime();
            if (!SpaceBindsPoints() && held < kSpaceTapSeconds) {
                SendMessage(MainCommand::kPlayOrStop);
                done = true;
            }
        }
        if (!done && fCurView && fCurTool && ZavoGlobals::ClassicPointEditingKeys && fSpaceStopwatch.IsRunning()) {
            SendKeyToTool(kBindKey, kBindKeyText, modifiers);
        }
    }
    EndSpaceHold();
}

void MainLayer::ForgetHeldSpaceBar()
{
    if (fSpaceDown || fSpaceStopwatch.IsRunning())
        EndSpaceHold();
}

// The viewports take the tool back from the hand.
void MainLayer::EndSpaceHold()
{
    fSpaceStopwatch.Stop();
    fSpaceDown = false;
    for (ZavoView* view : fViews) {
        if (!view)
            continue;
        view->fTool = fCurTool;
        view->SetCursor(!fCurTool ? nullptr : fCurTool->fCursor ? fCurTool->fCursor.get() : ZavoGlobals::Curs_crosshair);
    }
}

// ---- Drops ----

int MainLayer::DropTargetDragOpForPoint(const PFDragItemInfo& item, PF_Point where, unsigned)
{
    const PF_Point local(where.x - Frame().left, where.y - Frame().top);
    int operation = 0;
    if (Contains(ViewportBounds(), local)) {
        if ((item.fOperations & kPFDragOperationLink) && HasItem(item, PFDragItem::kFiles))
            operation = kPFDragOperationLink;
        else if ((item.fOperations & kPFDragOperationCopy) && HasItem(item, PFDragItem::kImage))
            operation = kPFDragOperationCopy;
    }
    SetDropHighlight(operation != 0);
    return operation;
}

bool MainLayer::DropTargetValidateDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags)
{
    return DropTargetDragOpForPoint(item, where, flags) != 0;
}

void MainLayer::SetDropHighlight(bool on)
{
    if (fDropHighlight == on)
        return;
    fDropHighlight = on;
    InitBackground();
    RefreshWhole();
}

bool MainLayer::DropTargetDoDrop(const PFDragItemInfo& item, PF_Point where, unsigned)
{
    SetDropHighlight(false);
    const PF_Point local(where.x - Frame().left, where.y - Frame().top);
    if (!Contains(ViewportBounds(), local))
        return false;
    PF_Wnd* window = Window();
    if (item.fOperations & kPFDragOperationLink) {
        ShowCursor(nullptr);
        if (HasItem(item, PFDragItem::kFiles) && DropFiles(local))
            return true;
    }
    if ((item.fOperations & kPFDragOperationCopy) && HasItem(item, PFDragItem::kImage)) {
        if (window)
            window->BeginEvent();
        PF_Message paste(MainCommand::kPasteImage);  // the image paste of the control bar
        paste.Set("clipboard", 1);
        SendMessage(&paste);
        if (window)
            window->EndEvent();
        return true;
    }
    return false;
}

// The dragged files, read under the window's lock; false when none could be
// read. Another program may offer names of files that are gone, folders, FIFOs
// or devices: only regular files are imported, so none of them becomes a layer
// of missing media or a question about it.
bool MainLayer::DropFiles(PF_Point where)
{
    PF_Wnd* window = Window();
    if (window)
        window->BeginEvent();
    PFClipboardDataTypeInfo files;
    files.fType = PF_DragData::kFileNames;
    std::unique_ptr<PF_DragData> data(PF_App::GetDataFromClipboardForType(1, files, nullptr));
    PF_StringList paths;
    for (const PFDataDescriptor* item = data ? &data->fFirst : nullptr; item; item = item->fNext) {
        const auto* path = static_cast<PF_String*>(item->fData);
        if (path && PF_RegularFile::Exists(path->Buffer()))
            paths.Add(path->Buffer());
    }
    if (paths.Count() > 0)
        OnFileDrop(paths, where, 0);
    if (window)
        window->EndEvent();
    return paths.Count() > 0;
}

void MainLayer::OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int)
{
    if (paths.Count() == 0)
        return;
    if (!fDoc) {
        PF_Message open(PF_MessageId::kFileOpen);
        open.Set("path", paths[0]);
        SendMessage(&open);
        return;
    }
    if (ZavoWnd* window = DocumentWindow(); window && !window->fLayerWnd)
        SendMessage(MainCommand::kWindowLayers);
    auto* files = new PF_Message;  // the import message takes it
    std::vector<PF_String> keys;
    keys.reserve(static_cast<size_t>(paths.Count()));
    for (int i = 0; i < paths.Count(); ++i)
        keys.emplace_back(PF_Path(paths[i]).OriginalFile().Buffer());
    files->SetAll(keys, "");
    PF_Message import(MainCommand::kImportAny);
    import.Set("path", files);
    // An import dialog may be answered after another document came forward,
    // or after this one closed: only this document's new layers are placed.
    // The layers are placed within the import's undo step.
    const ZavoDoc::UndoGesture gesture;
    const ZavoDoc* dropped = fDoc;
    const std::set<ZavoLayer*> before = LayersOf(*fDoc);
    SendMessage(&import);
    if (fDoc && fDoc == dropped)
        PlaceDroppedLayers(*fDoc, CanvasViewAt(fViews, where), where, before);
}
