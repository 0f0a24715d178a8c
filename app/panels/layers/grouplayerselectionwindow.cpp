#include "grouplayerselectionwindow.h"

#include "apptext.h"
#include "layerpreview.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_dockingwnd.h"
#include "pf_graphics.h"
#include "pf_layoutview.h"
#include "pf_notificationcenter.h"
#include "pf_screen.h"
#include "pf_slider.h"
#include "pf_space.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kNotifications[] = {ZavoMessageId::kLayerChanged, ZavoMessageId::kCurrentFrameChanged,
                                  AppNotice::kDocumentChanged, AppNotice::kDocumentClosed,
                                  AppNotice::kDocumentActivated};
constexpr const char* kTitle = "/Windows/SwitchLayerSelection/Title=Switch Selection";
constexpr const char* kEmptySwitch = "/Windows/SwitchLayerSelection/EmptySwitch=The selected switch layer is empty.";

int IndexOf(const SwitchLayer* layer, const ZavoLayer* child)
{
    for (int i = 0; i < layer->CountLayers(); ++i)
        if (layer->Layer(i) == child)
            return i;
    return -1;
}

// The floating window first stands 548 units in from the right edge and 317
// up from the bottom of the usable area of the owner's screen.
PF_Point FloatingOrigin(PF_Wnd* owner)
{
    PFScreenInfo screen;
    if (!(owner && PF_Screen::ScreenInfoForWnd(owner, &screen)) && !PF_Screen::ScreenInfoAtIndex(0, &screen))
        return PF_Point(32, 32);
    return PF_Point(screen.visibleFrame.right - 548, screen.visibleFrame.bottom - 317);
}

// The panel's two texts only show what it tells them.
PF_TextControl* ShownText(int width, const char* text, PF_Font* font)
{
    PF_TextControlConfig config;
    config.fWidth = width;
    config.fText = text;
    config.fFont = font;
    config.fEditable = false;
    config.fBordered = false;
    config.fTextColor = PF_ColorOps::Text;
    config.fDisabledTextColor = PF_ColorOps::DisabledText;
    return new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_RIGHT);
}

}  // namespace

GroupLayerSelectionWindow::GroupLayerSelectionWindow(PF_Wnd* owner, ZavoDoc* doc)
    : PF_DockingView(AppText(kTitle), PF_Rect(0, 0, 307, 283), false, FOLLOW_TOP | FOLLOW_RIGHT, owner,
                     "SwitchLayerSelectionWindow")
{
    BuildSelectionView();
    BuildMessageView();
    SetFloatingOrigin(FloatingOrigin(owner));
    SetDoc(doc);
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    for (int code : kNotifications)
        center->AddObserver(this, code);
    UpdatePreviewFromTimeline(fDoc);
}

// The page in the panel goes with the panel's children; the other is ours.
GroupLayerSelectionWindow::~GroupLayerSelectionWindow()
{
    // Closed under a held slider (the Window menu's key): the document is
    // still there, as the document window closes its panels before its
    // documents and unbinds a document before closing it.
    AbandonGesture();
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    delete (fShownView == fSelectionView ? fMessageView : fSelectionView);
}

// Kept, the panel would still be checked in the Window menu and reopen at the
// next start.
void GroupLayerSelectionWindow::OnClose()
{
    if (!FloatingWindow())
        return;
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->FloaterClosed(this);
    Discard();
}

// --- The two pages ---

void GroupLayerSelectionWindow::BuildSelectionView()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fPreview = new LayerPreview;
    fPreview->fDrawOutline = false;
    fPreview->fLayerOnWorker = true;  // the child is a layer of the live document, of any weight
    fPreview->SetShapeForced(300, 200);
    column->AddChildWithOptions(fPreview, ALIGN_CENTER, 0);
    fChildNameText = ShownText(300, AppText(kTitle), nullptr);
    column->AddChild(fChildNameText);
    fSlider = new PF_Slider(300, false, false, kSliderMessage, FOLLOW_LEFT | FOLLOW_RIGHT);
    fSlider->SetRange(0, 1);
    fSlider->fMessageTarget = this;
    column->AddChild(fSlider);
    column->Push(0, ALIGN_CENTER, 8, PF_Point(0, 0));
    fCenterCheckBox = new PF_CheckBox(AppText("/Windows/SwitchLayerSelection/CenterCheckbox=Center Preview"),
                                      kCenterMessage, FOLLOW_LEFT | FOLLOW_TOP);
    fCenterCheckBox->fMessageTarget = this;
    column->AddChild(fCenterCheckBox);
    auto* clear = new PF_Button(AppText("/Windows/SwitchLayerSelection/ClearButton=Clear"), kClearMessage, 50, false,
                                kFollow);
    clear->fMessageTarget = this;
    column->AddChild(clear);
    column->Pop();
    column->DoLayout();
    fSelectionView = column;
}

void GroupLayerSelectionWindow::BuildMessageView()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_Space(300, 50));
    column->Push(0, ALIGN_CENTER, 8, PF_Point(0, 0));
    fMessage = AppText("/Windows/SwitchLayerSelection/NoSwitch=The current selection is not a switch layer.");
    fMessageText = ShownText(0, fMessage.Buffer(), PF_App::gRegularLargeFont);
    column->AddChild(fMessageText);
    column->Pop();
    column->AddChild(new PF_Space(300, 50));
    column->DoLayout();
    fMessageView = column;
}

void GroupLayerSelectionWindow::SetView(PF_View* view)
{
    if (!view || fShownView == view)
        return;
    if (fShownView)
        RemoveChild(fShownView);
    AddChild(view);
    view->MoveTo(0, 0);
    fShownView = view;
    const int width = view->Width(), height = view->Height();
    if (PF_DockingWnd* window = FloatingWindow()) {
        window->SetContentSize(width, height);
        if (PF_Layer* layer = Layer())
            layer->SetShape(width, height);
    }
    SetShape(width, height);
}

void GroupLayerSelectionWindow::SwitchToMessageView(const char* text)
{
    fMessage = text ? text : AppText("/Windows/SwitchLayerSelection/NoSwitch=The current selection is not a switch layer.");
    fMessageText->SetValue(fMessage.Buffer(), true, true);
    SetView(fMessageView);
}

int GroupLayerSelectionWindow::PreviewAlignment() const
{
    if (fSwitchLayer->fPreviewAlignment != 0)
        return fSwitchLayer->fPreviewAlignment;
    return fSwitchLayer->IsFBFLayer() ? 2 : 1;
}

// Centred, the child fills the preview; in place, it stands where it does
// in the document.
void GroupLayerSelectionWindow::ShowInPreview(ZavoLayer* child)
{
    fPreview->fDoc = child ? fDoc : nullptr;
    fPreview->fLayer = child;
    if (child && fSwitchLayer)
        fPreview->fFitMode = PreviewAlignment() == 1 ? LayerPreview::kFitLayer : LayerPreview::kActualSize;
    fPreview->Refresh();
}

const ZavoLayer* GroupLayerSelectionWindow::PreviewedLayer() const
{
    return fPreview->fLayer;
}

bool GroupLayerSelectionWindow::PreviewCentred() const
{
    return fPreview->fFitMode == LayerPreview::kFitLayer;
}

// Both pages stand on the tab colour, floating as docked.
void GroupLayerSelectionWindow::InitBackground()
{
    if (PF_Graphics* graphics = ViewGraphics()) {
        graphics->SetColor(PF_ColorOps::TabBackground);
        graphics->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    PF_DockingView::InitBackground();
}

void GroupLayerSelectionWindow::RedrawPanel()
{
    if (PF_Layer* layer = Layer()) {
        layer->InitBackground();
        layer->Refresh(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    }
}

// --- Following the document ---

void GroupLayerSelectionWindow::SetDoc(ZavoDoc* doc)
{
    Rebind(doc);
    UpdateLayer(fDoc);
}

// The document left is still open (the document window unbinds one before it
// closes it): a gesture on its switch ends there.
void GroupLayerSelectionWindow::Rebind(ZavoDoc* doc)
{
    if (doc == fDoc)
        return;
    AbandonGesture();
    fSwitchLayer = nullptr;
    fDoc = doc;
}

void GroupLayerSelectionWindow::UpdateLayer(ZavoDoc* doc)
{
    if (doc != fDoc)
        return;
    ZavoLayer* current = doc ? doc->SelLayer() : nullptr;
    if (current != fSwitchLayer)
        AbandonGesture();  // a gesture ends with its layer
    if (!current || current->LayerType() != LT_SWITCH) {
        fSwitchLayer = nullptr;
        ShowInPreview(nullptr);
        SwitchToMessageView(nullptr);
        SetTitle(AppText(kTitle));
        RedrawPanel();
        return;
    }
    auto* layer = static_cast<SwitchLayer*>(current);
    fSwitchLayer = layer;
    if (layer->CountLayers() < 1) {
        ShowInPreview(nullptr);
        SwitchToMessageView(AppText(kEmptySwitch));
        SetTitle(layer->Name());
        RedrawPanel();
        return;
    }
    SetView(fSelectionView);
    fSlider->Enable(true);
    fSlider->SetRange(0, layer->CountLayers() - 1);
    ZavoLayer* child = layer->ActiveChild(doc->CurrentFrame());
    fSlider->SetValue(IndexOf(layer, child), true, false);
    ShowInPreview(child);
    fChildNameText->SetValue(child ? child->Name() : "", true, false);
    fCenterCheckBox->SetValue(PreviewAlignment() == 1, true, false);
    SetTitle(layer->Name());
    RedrawPanel();
}

// The switch shown is the document's current layer as the last update found
// it; once another layer is current (a script selected or deleted layers
// without the panels hearing of it yet) the panel shows that one afresh and
// never reaches into the switch it held.
bool GroupLayerSelectionWindow::ShowsCurrentLayer()
{
    if (!fDoc || !fSwitchLayer || fDoc->SelLayer() == fSwitchLayer)
        return true;
    AbandonGesture();
    fSwitchLayer = nullptr;
    UpdateLayer(fDoc);
    return false;
}

void GroupLayerSelectionWindow::UpdatePreviewFromTimeline(ZavoDoc* doc)
{
    if (!doc || !fSwitchLayer || doc != fDoc || !ShowsCurrentLayer())
        return;
    ZavoLayer* child = fSwitchLayer->ActiveChild(doc->CurrentFrame());
    // Only a switch without children shows none; it stays a switch at every
    // frame.
    if (!child) {
        ShowInPreview(nullptr);
        SwitchToMessageView(AppText(kEmptySwitch));
        return;
    }
    ShowInPreview(child);
    fSlider->SetValue(IndexOf(fSwitchLayer, child), true, false);
    fChildNameText->SetValue(child->Name(), true, false);
    SetView(fSelectionView);
}

// --- Commands ---

// Dragging previews each child without an undo step; the release puts the
// value from before the drag back, takes the step and sets the chosen child.
void GroupLayerSelectionWindow::ChooseChild()
{
    if (!fDoc || !fSwitchLayer || !ShowsCurrentLayer())
        return;
    const int index = fSlider->Value();
    if (index < 0 || index >= fSwitchLayer->CountLayers())
        return;
    ZavoLayer* child = fSwitchLayer->Layer(index);
    const PF_String name(child->Name());
    const int frame = fDoc->CurrentFrame();
    // The frame may have moved under a held button (playback): the live
    // steps at the old frame are taken back before the gesture follows it.
    if (fGestureOpen && frame != fGestureFrame)
        PutValueBefore(fGestureFrame);
    if (!fGestureOpen || frame != fGestureFrame)
        RememberValueBefore(frame);
    fSwitchLayer->SetValue(frame, name.Buffer());
    ShowInPreview(child);
    fChildNameText->SetValue(name.Buffer(), true, false);
    fGestureOpen = fSlider->IsMouseButtonHeld();  // any button drags the slider
    if (fGestureOpen)
        return;
    PutValueBefore(frame);
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, fSwitchLayer, true);
    fSwitchLayer->SetValue(frame, name.Buffer());
    NotifyEdited();
}

// The frame may have had no key of its own, which the live steps added.
void GroupLayerSelectionWindow::RememberValueBefore(int frame)
{
    fGestureFrame = frame;
    fGestureUUID = fSwitchLayer->UUID();
    fKeyedBefore = fSwitchLayer->SwitchValues()->HasKey(fSwitchLayer->DocToLayerFrame(frame));
    fValueBefore = fSwitchLayer->GetValue(frame);
}

void GroupLayerSelectionWindow::PutValueBefore(int frame)
{
    if (fKeyedBefore)
        fSwitchLayer->SetValue(frame, fValueBefore.Buffer());
    else
        fSwitchLayer->SwitchValues()->DeleteKey(fSwitchLayer->DocToLayerFrame(frame));
}

// Another layer or document became current under the held button: the live
// steps were never recorded, so they are taken back from the switch while it
// is still the document's (a script or an undo may have deleted it meanwhile).
void GroupLayerSelectionWindow::AbandonGesture()
{
    if (!std::exchange(fGestureOpen, false) || !fDoc || !fSwitchLayer)
        return;
    std::vector<ZavoLayer*> layers;
    if (fDoc->Root())
        fDoc->Root()->GetAllLayers(layers);
    const auto held = std::find(layers.begin(), layers.end(), fSwitchLayer);
    if (held != layers.end() && fGestureUUID == (*held)->UUID())
        PutValueBefore(fGestureFrame);
}

void GroupLayerSelectionWindow::ClearKey()
{
    if (!fSwitchLayer || !fDoc || !ShowsCurrentLayer())
        return;
    AnimString* keys = fSwitchLayer->SwitchValues();
    if (keys->CountKeys() < 2)
        return;
    // The keys lie in the switch's own time; the key at its frame 0 stays.
    const int frame = fSwitchLayer->DocToLayerFrame(fDoc->CurrentFrame());
    int k = 0;
    for (int i = 0; i < keys->CountKeys(); ++i)
        if (keys->GetKeyWhen(i) <= frame)
            k = i;
    if (keys->GetKeyWhen(k) <= 0)
        return;
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, fSwitchLayer, true);
    keys->DeleteKeyByID(k);
    NotifyEdited();
    UpdatePreviewFromTimeline(fDoc);
}

void GroupLayerSelectionWindow::ChangeAlignment()
{
    if (!fSwitchLayer || !fDoc || !ShowsCurrentLayer())
        return;
    fSwitchLayer->fPreviewAlignment = fCenterCheckBox->Value() ? 1 : 2;
    fDoc->SetDirty();
    // The child shown may have been deleted since (a script, an undo) while
    // the switch stayed current: the switch tells which child it shows now.
    ShowInPreview(fSwitchLayer->ActiveChild(fDoc->CurrentFrame()));
    PF_Message redraw(AppMessage::kRedrawViews);
    PF_DockingView::HandleMessage(&redraw);
}

// The canvas redraws; the window's panel refresh shows this panel afresh and
// the new or removed key in the timeline.
void GroupLayerSelectionWindow::NotifyEdited()
{
    PF_Message redraw(AppMessage::kRedrawViews);
    PF_DockingView::HandleMessage(&redraw);
    UpdateLayer(fDoc);
    PF_Message panels(AppMessage::kRefreshPanels);
    PF_DockingView::HandleMessage(&panels);
    PF_Message refresh(AppMessage::kRefreshMainLayer);
    PF_DockingView::HandleMessage(&refresh);
}

void GroupLayerSelectionWindow::Refresh(int command)
{
    PF_Message message(command);
    HandleMessage(&message);
}

void GroupLayerSelectionWindow::HandleMessage(PF_Message* message)
{
    auto* doc = static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc"));
    switch (message->fWhat) {
    case AppMessage::kRefreshPanels:
        UpdateLayer(fDoc);
        return;
    case kSliderMessage:
        ChooseChild();
        return;
    case kClearMessage:
        ClearKey();
        return;
    case kCenterMessage:
        ChangeAlignment();
        return;
    case AppNotice::kDocumentChanged:
    case AppNotice::kDocumentActivated:
        Rebind(message->HasKey("ZavoDoc") ? doc : nullptr);
        if (!fDoc)
            fSwitchLayer = nullptr;
        UpdateLayer(fDoc);
        return;
    case ZavoMessageId::kLayerChanged:
        UpdateLayer(doc);
        return;
    case ZavoMessageId::kCurrentFrameChanged:
        UpdatePreviewFromTimeline(doc);
        return;
    case AppNotice::kDocumentClosed:
        if (message->HasKey("ZavoDoc") ? doc == fDoc : !fDoc)
            UpdateLayer(fDoc);
        return;
    default:
        PF_DockingView::HandleMessage(message);
    }
}
