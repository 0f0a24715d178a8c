/*
 * Runs a modal dialog that reads channel values at the document's current frame and writes them as
 * keys at a typed target frame. Run builds it with one tick box per channel row of the current
 * layer. ValidateData vets the target and UpdateData(true) does the copying: CopyLayer picks the
 * rows of a layer and CopyChannel moves one value. The document and the layer can both go away
 * while the dialog is up, so each is looked up again before it is used.
 */
#include "copyframedlog.h"

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "apptext.h"
#include "fieldnumbers.h"
#include "grouplayer.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_scrollingview.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "saturatedframe.h"
#include "scriptinterface.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavownd.h"

#include <algorithm>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kEntireDocumentMessage = 6701;

// The per-colour rows of the bone angle, translation and scale channels,
// which repeat what the all-bones rows hold.
bool IsPerColourBoneRow(int id)
{
    // Three blocks of eleven ids, both ends included. The ids between the blocks (10066, 10067,
    // 10079 and 10080) give false.
    return (id >= 10055 && id <= 10065) || (id >= 10068 && id <= 10078) || (id >= 10081 && id <= 10091);
}

}  // namespace

int CopyFrameDlog::Run(ZavoDoc* doc, PF_Wnd* owner)
{
    // Without a current layer there are no rows to offer, so the caller gets a cancel and no
    // dialog appears.
    if (!doc || !doc->SelLayer())
        return kCancel;
    auto* dialog = new CopyFrameDlog(owner, doc, doc->SelLayer());
    const int result = dialog->DoModal();
    // An OK counts as a cancel once the document has closed, so the caller does not go on with a
    // stale pointer. IsOpenIn only compares addresses, which is why a dead document may be passed
    // to it.
    return IsOpenIn(owner, doc) ? result : kCancel;
}

CopyFrameDlog::CopyFrameDlog(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* layer)
    : PF_Dialog(AppText("/Dialogs/CopyFrame/Title=Copy Current Frame"), owner), fDoc(doc), fLayer(doc, layer)
{
    BuildControls();
}

void CopyFrameDlog::BuildControls()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fEntireDocument = new PF_CheckBox(AppText("/Dialogs/CopyFrame/CopyEntireDocument=Copy entire document"),
                                      kEntireDocumentMessage, kFollow);
    column->AddChild(fEntireDocument);
    column->PushH(ALIGN_CENTER, 8);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/CopyFrame/CopyToFrame=Copy to frame"), TEXT_LEFT, kFollow));
    fTarget = new PF_TextControl(48, "0", 0, PF_TextControl::FIELD_UINT, kFollow);
    column->AddChild(fTarget);
    column->Pop();
    column->AddChild(
        new PF_StaticText(AppText("/Dialogs/CopyFrame/CopyChannels=Copy the following channels:"), TEXT_LEFT, kFollow));

    auto* rows = new PF_LayoutView(1, 8, PF_Point(4, 4), kFollow);
    ZavoLayer* layer = fLayer.Get();
    // A layer with 300 channels shows 250 rows. The rest have no box and so count as unticked, but
    // the whole-document mode still reaches them, because CopyLayer loops over the layer's own
    // count.
    const int count = layer ? std::min(layer->NumChannels(), kMaxRows) : 0;
    rows->PushH(ALIGN_TOP, 12);
    bool groupEnded = false;  // the channel before closed its group: this one starts a new line
    for (int i = 0; i < count; ++i) {
        ZavoLayerChannel info;
        ZavoLayer::InitChannelInfo(&info);
        layer->GetChannelInfo(i, &info, false);
        // The line is broken when the next channel arrives, not when the group ends, so a final
        // group leaves no empty line behind. With five channels whose groups close at 2 and 4, the
        // lines hold 0-2 and 3-4, and the Pop after the loop closes the second.
        if (groupEnded) {
            rows->Pop();
            rows->PushH(ALIGN_TOP, 12);
        }
        groupEnded = info.lastInGroup;
        rows->PushV(ALIGN_LEFT, 2);
        // The channel's icon, named by its tool tip; its name where it has none.
        const PF_image* icon = PF_App::gApp && info.icon ? PF_App::gApp->ResourceImage(info.icon, false, nullptr) : nullptr;
        if (icon)
            rows->AddChild(new PF_StaticPicture(icon, info.name.Buffer(), kFollow, nullptr));
        else
            rows->AddChild(new PF_StaticText(info.name.Buffer(), TEXT_LEFT, kFollow));
        auto* box = new PF_CheckBox("", 0, kFollow);
        rows->AddChild(box);
        // One box is pushed for each channel with none skipped, so the index in fRowBoxes is the
        // channel's row number. CopyLayer relies on that match.
        fRowBoxes.push_back(box);
        rows->Pop();
    }
    rows->Pop();
    rows->DoLayout();
    auto* scroller = new PF_ScrollingView(620, 400, kFollow, PF_ScrollingView::kBothBars);
    scroller->fScrolledView = rows;
    scroller->fClipView->AddChild(rows);
    scroller->UpdateScrollbars();
    column->AddChild(scroller);

    AddStandardOKAndCancelButtons(column);
    column->DoLayout();
    AddChild(column);
}

PF_CheckBox* CopyFrameDlog::RowBox(int i) const
{
    // Rows past the cap, and row -1, give null instead of reading outside the vector.
    return i >= 0 && i < static_cast<int>(fRowBoxes.size()) ? fRowBoxes[static_cast<size_t>(i)] : nullptr;
}

bool CopyFrameDlog::RowTicked(int i) const
{
    const PF_CheckBox* box = RowBox(i);
    return box && box->Value();
}

void CopyFrameDlog::HandleMessage(PF_Message* message)
{
    if (message->fWhat != kEntireDocumentMessage) {
        PF_Dialog::HandleMessage(message);
        return;
    }
    const bool entire = fEntireDocument->Value();
    // The boxes are only disabled and nothing clears their ticks. CopiesRow ignores ticks in
    // whole-document mode, so they do no harm there.
    for (PF_CheckBox* box : fRowBoxes)
        box->Enable(!entire);
}

void CopyFrameDlog::UpdateData(bool save)
{
    if (!save) {
        fTarget->SetValue("0", true, false);
        FocusFromKeyboard(fTarget);
        return;
    }
    // The layers panel stays usable while the dialog is up and may have locked the layer.
    if (!IsOpenIn(OwnerOfDialog(), fDoc) || ScriptInterface::CheckIfLocked(fLayer.Get(), true))
        return;
    const int target = FieldNumbers::IntOf(fTarget);
    if (fEntireDocument->Value()) {
        // The undo step is prepared before the first key is written. It gets a null layer because
        // the changes spread over all of them.
        fDoc->PrepUndo(nullptr, nullptr, false);
        fDoc->SetDirty();
        // These are the top-level layers; the last argument makes CopyLayer descend into groups
        // for the others.
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            CopyLayer(fDoc->Layer(i), target, true, true);
        // The document's own channels belong to no layer, so no layer timing shifts them and their
        // offset is 0.
        for (AnimChannel* channel : std::initializer_list<AnimChannel*>{
                 &fDoc->fCameraTrack, &fDoc->fCameraZoom, &fDoc->fCameraRoll, &fDoc->fCameraPanTilt,
                 &fDoc->fTimelineMarkers})
            CopyChannel(channel, target, 0);
        return;
    }
    // A layer deleted while the dialog ran gets nothing.
    ZavoLayer* layer = fLayer.Get();
    if (!layer)
        return;
    fDoc->PrepUndo(nullptr, layer, false);
    fDoc->SetDirty();
    // Without recursion a group layer copies its own ticked channels and leaves the layers inside
    // it alone.
    CopyLayer(layer, target, false, false);
}

// The floating document tabs stay usable while the dialog runs: by the time
// OK is pressed the document may have closed, and nothing is copied then.
bool CopyFrameDlog::IsOpenIn(const PF_Wnd* owner, const ZavoDoc* doc)
{
    // An owner of another window type has no document list to search, so a document that is not
    // null then counts as open.
    const auto* window = dynamic_cast<const ZavoWnd*>(owner);
    if (!doc || !window)
        return doc != nullptr;
    for (int i = 0; i < window->DocumentCount(); ++i)
        if (window->DocumentAt(i) == doc)
            return true;
    return false;
}

bool CopyFrameDlog::ValidateData()
{
    // A typed -5 is refused and the field goes back to 0. Text that starts with no number reads as
    // 0 and passes, and 5000000 is held to 1000000 by the reader.
    if (FieldNumbers::IntOf(fTarget) >= 0)
        return true;
    fTarget->SetValue("0", true, false);
    return false;
}

// A row that only gathers other channels is never copied, nor the selected
// items' row after a copied all-items row, nor in whole-document mode the
// rows that repeat others.
bool CopyFrameDlog::CopiesRow(const ZavoLayerChannel& info, int i, bool entireDocument, bool ticked,
                              bool previousTicked)
{
    if (!entireDocument && !ticked)
        return false;
    if (!info.clickEditable)
        return false;
    // Say row 4 is the all-items row and row 5 the selected items' row: with both ticked only row
    // 4 is copied, with row 4 unticked row 5 is. The whole-document mode skips row 5 in either
    // case.
    if (info.selectionBased && (entireDocument || (i > 0 && previousTicked)))
        return false;
    return !(entireDocument && IsPerColourBoneRow(info.channelID));
}

void CopyFrameDlog::CopyLayer(ZavoLayer* layer, int toFrame, bool entireDocument, bool recurse)
{
    if (!layer)
        return;
    const int offset = layer->TotalTimingOffset();
    for (int i = 0; i < layer->NumChannels(); ++i) {
        ZavoLayerChannel info;
        ZavoLayer::InitChannelInfo(&info);
        info.infoOnly = true;
        layer->GetChannelInfo(i, &info, false);
        if (!CopiesRow(info, i, entireDocument, RowTicked(i), i > 0 && RowTicked(i - 1)))
            continue;
        for (int j = 0; j < info.subChannelCount; ++j) {
            AnimChannel* channel = layer->Channel(i, j, entireDocument ? nullptr : fDoc, false);
            if (channel && !GroupLayer::IsUnusedLayerOrder(layer, channel))
                CopyChannel(channel, toFrame, offset);
        }
    }
    layer->MarkModified();  // the whole document's step names none of the layers
    // The static_cast below is valid only because of this type test.
    if (!recurse || !layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        CopyLayer(group->Layer(i), toFrame, entireDocument, true);
}

void CopyFrameDlog::CopyChannel(AnimChannel* channel, int toFrame, int offset)
{
    if (!channel || !fDoc)
        return;
    // Adding in 64 bits and then saturating avoids int overflow. With the current frame 10, target
    // 30 and layer offset 5, the value is read at 15 and keyed at 35.
    const int from = Saturated(static_cast<long long>(fDoc->CurrentFrame()) + offset);
    const int to = Saturated(static_cast<long long>(toFrame) + offset);
    // The type tag decides which downcast is valid. A channel type without a case here is left
    // unchanged.
    switch (channel->ChannelType()) {
    case CHANNEL_VAL: {
        auto* c = static_cast<AnimVal*>(channel);
        c->SetValue(to, c->GetValue(from));
        return;
    }
    case CHANNEL_VEC2: {
        auto* c = static_cast<AnimVec2*>(channel);
        c->SetValue(to, c->GetValue(from));
        return;
    }
    case CHANNEL_VEC3: {
        auto* c = static_cast<AnimVec3*>(channel);
        c->SetValue(to, c->GetValue(from));
        return;
    }
    case CHANNEL_BOOL: {
        auto* c = static_cast<AnimBool*>(channel);
        c->SetValue(to, c->GetValue(from));
        return;
    }
    case CHANNEL_COLOR: {
        auto* c = static_cast<AnimColor*>(channel);
        c->SetValue(to, c->GetValue(from).AsColorStruct());
        return;
    }
    case CHANNEL_STRING: {
        auto* c = static_cast<AnimString*>(channel);
        const char* text = c->GetValue(from);
        // The text is copied before SetValue runs, since the pointer may lead into the channel's
        // own storage, which SetValue changes. A null text becomes an empty one.
        const PF_String copy(text ? text : "");
        c->SetValue(to, copy.Buffer());
        return;
    }
    default:
        return;
    }
}
