#include "grouplayerselectionwindow.h"

#include "apptext.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_notificationcenter.h"
#include "pf_slider.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavomessageids.h"

#include <memory>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kNotifications[] = {ZavoMessageId::kLayerChanged, ZavoMessageId::kCurrentFrameChanged,
                                  AppNotice::kDocumentChanged, AppNotice::kDocumentClosed,
                                  AppNotice::kDocumentActivated};

int IndexOf(const SwitchLayer* layer, const ZavoLayer* child)
{
    for (int i = 0; i < layer->CountLayers(); ++i)
        if (layer->Layer(i) == child)
            return i;
    return -1;
}

}  // namespace

GroupLayerSelectionWindow::GroupLayerSelectionWindow(PF_Wnd* owner, ZavoDoc* doc)
    : PF_DockingView(AppText("/Windows/SwitchLayerSelection/Title=Switch Selection"), PF_Rect(0, 0, 307, 283), false,
                     FOLLOW_TOP | FOLLOW_RIGHT, owner, "SwitchLayerSelectionWindow")
{
    fChildNameText = new PF_TextControl(300, AppText("/Windows/SwitchLayerSelection/Title=Switch Selection"), 0,
                                        PF_TextControl::FIELD_NODIGITS, kFollow);
    AddChild(fChildNameText);
    fChildNameText->MoveTo(8, 216);
    fSlider = new PF_Slider(300, false, false, kSliderMessage, kFollow);
    fSlider->SetRange(0, 1);
    fSlider->fMessageTarget = this;
    AddChild(fSlider);
    fSlider->MoveTo(8, 236);
    fCenterCheckBox = new PF_CheckBox(AppText("/Windows/SwitchLayerSelection/CenterCheckbox=Center Preview"),
                                      kCenterMessage, kFollow);
    fCenterCheckBox->fMessageTarget = this;
    AddChild(fCenterCheckBox);
    fCenterCheckBox->MoveTo(8, 260);
    fClearButton = new PF_Button(AppText("/Windows/SwitchLayerSelection/ClearButton=Clear"), kClearMessage, 50,
                                 false, kFollow);
    fClearButton->fMessageTarget = this;
    AddChild(fClearButton);
    fClearButton->MoveTo(200, 258);
    fMessageText = new PF_TextControl(300, "", 0, PF_TextControl::FIELD_NODIGITS, kFollow);
    AddChild(fMessageText);
    fMessageText->MoveTo(8, 100);
    SetDoc(doc);
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    for (int code : kNotifications)
        center->AddObserver(this, code);
    UpdatePreviewFromTimeline(fDoc);
}

GroupLayerSelectionWindow::~GroupLayerSelectionWindow()
{
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
}

void GroupLayerSelectionWindow::SetDoc(ZavoDoc* doc)
{
    if (doc != fDoc)
        fSwitchLayer = nullptr;
    fDoc = doc;
    UpdateLayer(fDoc);
}

// Only one of the two faces shows: the other's controls hide away.
void GroupLayerSelectionWindow::ShowMessage(const char* text)
{
    fMessage = text ? text : AppText("/Windows/SwitchLayerSelection/NoSwitch=The current selection is not a switch layer.");
    fMessageText->SetValue(fMessage.Buffer(), true, true);
    fShowsSelection = false;
    for (PF_View* view : {static_cast<PF_View*>(fSlider), static_cast<PF_View*>(fChildNameText),
                          static_cast<PF_View*>(fCenterCheckBox), static_cast<PF_View*>(fClearButton)})
        view->Enable(false);
    fMessageText->Enable(true);
}

int GroupLayerSelectionWindow::PreviewAlignment() const
{
    if (fSwitchLayer->fPreviewAlignment != 0)
        return fSwitchLayer->fPreviewAlignment;
    return fSwitchLayer->IsFBFLayer() ? 2 : 1;
}

void GroupLayerSelectionWindow::UpdateLayer(ZavoDoc* doc)
{
    if (doc != fDoc)
        return;
    ZavoLayer* current = doc ? doc->SelLayer() : nullptr;
    if (!current || current->LayerType() != LT_SWITCH) {
        fSwitchLayer = nullptr;
        ShowMessage(nullptr);
        return;
    }
    auto* layer = static_cast<SwitchLayer*>(current);
    fSwitchLayer = layer;
    if (layer->CountLayers() < 1) {
        ShowMessage(AppText("/Windows/SwitchLayerSelection/EmptySwitch=The selected switch layer is empty."));
        return;
    }
    fShowsSelection = true;
    for (PF_View* view : {static_cast<PF_View*>(fSlider), static_cast<PF_View*>(fChildNameText),
                          static_cast<PF_View*>(fCenterCheckBox), static_cast<PF_View*>(fClearButton)})
        view->Enable(true);
    fMessageText->Enable(false);
    fSlider->SetRange(0, layer->CountLayers() - 1);
    ZavoLayer* child = layer->ActiveChild(doc->CurrentFrame());
    fSlider->SetValue(IndexOf(layer, child), true, false);
    fChildNameText->SetValue(child ? child->Name() : "", true, false);
    fCenterCheckBox->SetValue(PreviewAlignment() == 1, true, false);
    fActiveChildName = child ? child->Name() : "";
}

void GroupLayerSelectionWindow::UpdatePreviewFromTimeline(ZavoDoc* doc)
{
    if (!doc || !fSwitchLayer || doc != fDoc)
        return;
    ZavoLayer* child = fSwitchLayer->ActiveChild(doc->CurrentFrame());
    if (!child) {
        ShowMessage(nullptr);
        return;
    }
    fSlider->SetValue(IndexOf(fSwitchLayer, child), true, false);
    fChildNameText->SetValue(child->Name(), true, false);
}

// Dragging previews each child without an undo step; the release puts the
// value from before the drag back, takes the step and sets the chosen child.
void GroupLayerSelectionWindow::ChooseChild()
{
    if (!fDoc || !fSwitchLayer)
        return;
    const int index = fSlider->Value();
    if (index < 0 || index >= fSwitchLayer->CountLayers())
        return;
    const PF_String name(fSwitchLayer->Layer(index)->Name());
    const int frame = fDoc->CurrentFrame();
    fSwitchLayer->SetValue(frame, name.Buffer());
    fChildNameText->SetValue(name.Buffer(), true, false);
    if (fSlider->IsButtonHeld(1))
        return;
    if (!fActiveChildName.IsEmpty())
        fSwitchLayer->SetValue(frame, fActiveChildName.Buffer());
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, fSwitchLayer, true);
    fSwitchLayer->SetValue(frame, name.Buffer());
    NotifyEdited();
}

void GroupLayerSelectionWindow::ClearKey()
{
    if (!fSwitchLayer || !fDoc)
        return;
    AnimString* keys = fSwitchLayer->SwitchValues();
    if (keys->CountKeys() < 2)
        return;
    const int frame = fDoc->CurrentFrame();
    int k = 0;
    for (int i = 0; i < keys->CountKeys(); ++i)
        if (keys->GetKeyWhen(i) <= frame)
            k = i;
    if (keys->GetKeyWhen(k) + fSwitchLayer->TimingOffset() <= 0)
        return;
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, fSwitchLayer, true);
    keys->DeleteKeyByID(k);
    NotifyEdited();
    UpdatePreviewFromTimeline(fDoc);
}

void GroupLayerSelectionWindow::ChangeAlignment()
{
    if (!fSwitchLayer || !fDoc)
        return;
    fSwitchLayer->fPreviewAlignment = fCenterCheckBox->Value() ? 1 : 2;
    fDoc->SetDirty();
    PF_DockingView::HandleMessage(std::make_unique<PF_Message>(AppMessage::kRedrawViews).get());
}

void GroupLayerSelectionWindow::NotifyEdited()
{
    PF_Message redraw(AppMessage::kRedrawViews);
    PF_DockingView::HandleMessage(&redraw);
    UpdateLayer(fDoc);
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
        if (message->HasKey("ZavoDoc")) {
            if (doc != fDoc)
                fSwitchLayer = nullptr;
            fDoc = doc;
        } else {
            fDoc = nullptr;
            fSwitchLayer = nullptr;
        }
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
