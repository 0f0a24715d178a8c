#include "scalekeysdlog.h"
#include "dialogtext.h"

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_scrollingview.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "saturatedframe.h"
#include "scriptinterface.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavolayerchannel.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// Halves away from zero.
int Nearest(float t)
{
    return t > 0 ? static_cast<int>(t + 0.5f) : -static_cast<int>(0.5f - t);
}

// The per-colour bone channels (angle, translation, scale of eleven colours).
bool IsBoneColourChannel(int id)
{
    return (id >= 10055 && id <= 10065) || (id >= 10068 && id <= 10078) || (id >= 10081 && id <= 10091);
}

// A key's value, read before the key goes and written where it lands.
float ReadKey(AnimVal* c, int f) { return c->GetValue(f); }
PF_Vector2 ReadKey(AnimVec2* c, int f) { return c->GetValue(f); }
PF_Vector3 ReadKey(AnimVec3* c, int f) { return c->GetValue(f); }
rgb_color ReadKey(AnimColor* c, int f) { return c->GetValue(f).AsColorStruct(); }
bool ReadKey(AnimBool* c, int f) { return c->GetValue(f); }
std::string ReadKey(AnimString* c, int f) { return c->GetValue(f); }

template <class Channel, class Value>
void WriteKey(Channel* c, int f, const Value& v)
{
    c->SetValue(f, v);
}
void WriteKey(AnimString* c, int f, const std::string& v)
{
    c->SetValue(f, v.c_str());
}

// Runs `work` with the channel as its own class; false for an unknown class.
template <class Work>
bool WithTypedChannel(AnimChannel* channel, Work&& work)
{
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        work(static_cast<AnimVal*>(channel));
        return true;
    case CHANNEL_VEC2:
        work(static_cast<AnimVec2*>(channel));
        return true;
    case CHANNEL_COLOR:
        work(static_cast<AnimColor*>(channel));
        return true;
    case CHANNEL_BOOL:
        work(static_cast<AnimBool*>(channel));
        return true;
    case CHANNEL_STRING:
        work(static_cast<AnimString*>(channel));
        return true;
    case CHANNEL_VEC3:
        work(static_cast<AnimVec3*>(channel));
        return true;
    default:
        return false;
    }
}

// The key at `from` goes to `to` (in `target`, which may be the same channel)
// with its value and its interpolation.
template <class Channel>
void MoveKey(Channel* source, int from, Channel* target, int to)
{
    InterpSetting interp;
    source->GetKeyInterp(from, interp);
    const auto value = ReadKey(source, from);
    source->DeleteKey(from);
    WriteKey(target, to, value);
    target->SetKeyInterp(to, interp);
}

// The frames of the keys from `first` to `last`, in order: the moves walk the
// keys, not every frame between them. The key at frame 0 holds the channel's
// rest and never moves, even where a layer's time offset puts it among them.
std::vector<int> MovableKeyFrames(const AnimChannel* channel, long long first, long long last = INT_MAX)
{
    std::vector<int> frames;
    for (int k = 0; k < channel->CountKeys(); ++k) {
        const int f = channel->GetKeyWhen(k);
        if (f != 0 && f >= first && f <= last)
            frames.push_back(f);
    }
    return frames;
}

void MoveOrDrop(AnimChannel* channel, int from, int to)
{
    if (to == 0) {
        channel->DeleteKey(from);
        return;
    }
    WithTypedChannel(channel, [&](auto* typed) { MoveKey(typed, from, typed, to); });
}

}  // namespace

ScaleKeysDlog::ScaleKeysDlog(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* layer)
    : PF_Dialog(DialogText("/Dialogs/ScaleKeys/Title=Rescale Keyframes"), owner), fDoc(doc), fLayer(doc, layer)
{
    fWindowName = "ScaleKeysDlog";
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fWholeDocument = new PF_CheckBox(DialogText("/Dialogs/ScaleKeys/RescaleEntireDocument=Rescale entire document"),
                                     kWholeDocument, kFollow);
    column->AddChild(fWholeDocument);
    const auto field = [] { return new PF_TextControl(48, "", 0, PF_TextControl::FIELD_UINT, kFollow); };
    const auto label = [](const char* text) { return new PF_StaticText(DialogText(text), TEXT_LEFT, kFollow); };
    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    column->AddChild(label("/Dialogs/ScaleKeys/StartFrame=Start frame"));
    column->AddChild(label("/Dialogs/ScaleKeys/NewStartFrame=New start frame"));
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    column->AddChild(fStart = field());
    column->AddChild(fNewStart = field());
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    column->AddChild(label("/Dialogs/ScaleKeys/EndFrame=End frame"));
    column->AddChild(label("/Dialogs/ScaleKeys/NewEndFrame=New end frame"));
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    column->AddChild(fEnd = field());
    column->AddChild(fNewEnd = field());
    column->Pop();
    column->Pop();
    column->AddChild(label("/Dialogs/ScaleKeys/RescaleFollowingChannels=Rescale the following channels:"));
    BuildChannelList(column);
    AddStandardOKAndCancelButtons(column);
    AddChild(column);
}

ScaleKeysDlog::~ScaleKeysDlog() = default;

// One column of ticks per channel group, each beside the channel's icon.
void ScaleKeysDlog::BuildChannelList(PF_View* parent)
{
    auto* scroller = new PF_ScrollingView(620, 400, kFollow, PF_ScrollingView::kBothBars);
    auto* row = new PF_LayoutView(0, 24, PF_Point(0, 0), kFollow);
    ZavoLayer* layer = fLayer.Get();
    const int count = layer ? std::min(layer->NumChannels(), kMaxChannelBoxes) : 0;
    bool newGroup = false;
    for (int i = 0; i < count; ++i) {
        ZavoLayerChannel info;
        layer->GetChannelInfo(i, &info, false);
        if (i == 0 || newGroup)
            row->PushV(ALIGN_LEFT, 8);
        row->PushH(ALIGN_LEFT, 8);
        const PF_image* icon = PF_App::gApp && info.icon ? PF_App::gApp->ResourceImage(info.icon, false, nullptr) : nullptr;
        if (icon)
            row->AddChild(new PF_StaticPicture(icon, info.name.Buffer(), kFollow, nullptr));
        else
            row->AddChild(new PF_StaticText(info.name.Buffer(), TEXT_LEFT, kFollow));
        fChannelBoxes[static_cast<size_t>(i)] = new PF_CheckBox("", 0, kFollow);
        row->AddChild(fChannelBoxes[static_cast<size_t>(i)]);
        row->Pop();
        newGroup = info.lastInGroup;
        if (newGroup || i == count - 1)
            row->Pop();
    }
    row->DoLayout();
    scroller->fScrolledView = row;
    scroller->fClipView->AddChild(row);
    scroller->UpdateScrollbars();
    static_cast<PF_LayoutView*>(parent)->AddChild(scroller);
}

PF_CheckBox* ScaleKeysDlog::ChannelBox(int index) const
{
    return index >= 0 && index < kMaxChannelBoxes ? fChannelBoxes[static_cast<size_t>(index)] : nullptr;
}

bool ScaleKeysDlog::IsChannelTicked(int index) const
{
    const PF_CheckBox* box = ChannelBox(index);
    return box && box->Value();
}

int ScaleKeysDlog::ReadFrame(const char* text, bool* parsed)
{
    const std::optional<int> value = PF_NumberText::ReadTypedInt(text);
    if (parsed)
        *parsed = value.has_value();
    return value ? std::clamp(*value, -kFrameLimit, kFrameLimit) : 0;
}

int ScaleKeysDlog::Duration() const
{
    if (fWholeDocument->Value())
        return fDoc ? fDoc->AnimDuration() : 0;
    ZavoLayer* layer = fLayer.Get();
    return layer ? layer->AnimDuration() : 0;
}

void ScaleKeysDlog::HandleMessage(PF_Message* message)
{
    if (message->fWhat != kWholeDocument) {
        PF_Dialog::HandleMessage(message);
        return;
    }
    fEnd->SetValue(std::max(2, Duration()), true, false);
    fNewEnd->SetValue(fEnd->Value(), true, false);
    const bool whole = fWholeDocument->Value();
    for (PF_CheckBox* box : fChannelBoxes)
        if (box)
            box->Enable(!whole);
}

void ScaleKeysDlog::UpdateData(bool fromControls)
{
    if (!fromControls) {
        fStart->SetValue("1", true, false);
        fNewStart->SetValue(fStart->Value(), true, false);
        fEnd->SetValue(std::max(2, Duration()), true, false);
        fNewEnd->SetValue(fEnd->Value(), true, false);
        FocusFromKeyboard(fStart);
        return;
    }
    const int startPair[2] = {ReadFrame(fStart->Value()), ReadFrame(fNewStart->Value())};
    const int endPair[2] = {ReadFrame(fEnd->Value()), ReadFrame(fNewEnd->Value())};
    // The layers panel stays usable while the dialog is up and may have locked the layer.
    if (!fDoc || ScriptInterface::CheckIfLocked(fLayer.Get(), true))
        return;
    fRescaled.clear();
    if (fWholeDocument->Value()) {
        fDoc->PrepUndo(nullptr, nullptr, false);
        fDoc->SetDirty();
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            RescaleLayer(fDoc->Layer(i), startPair, endPair, true, true);
        for (AnimChannel* channel : DocumentChannels())
            RescaleOnce(channel, startPair, endPair, 0);
        return;
    }
    // A layer deleted while the dialog ran keeps nothing to rescale.
    ZavoLayer* layer = fLayer.Get();
    if (!layer)
        return;
    fDoc->PrepUndo(nullptr, layer, false);
    fDoc->SetDirty();
    RescaleLayer(layer, startPair, endPair, false, false);
}

// Every step runs and may correct its field; any correction refuses OK.
bool ScaleKeysDlog::ValidateData()
{
    bool accepted = true;
    const auto correct = [&](PF_TextControl* field, int value) {
        field->SetValue(value, true, false);
        accepted = false;
    };
    // Frame 1 stays acceptable without keys after frame 0, or OK would swap
    // the start between 0 and 1 for ever. Both starts keep a frame after them
    // within the fields' range, or the end set after one would read as too
    // early at every press.
    const int lastStart = std::min(std::max(1, Duration()), kFrameLimit - 1);
    bool parsed = false;
    const int start = ReadFrame(fStart->Value(), &parsed);
    if (!parsed || start < 1)
        correct(fStart, 1);
    else if (start > lastStart)
        correct(fStart, lastStart);
    const int startNow = ReadFrame(fStart->Value(), &parsed);
    const int lowestEnd = (parsed ? startNow : 1) + 1;
    if (ReadFrame(fEnd->Value()) < lowestEnd)
        correct(fEnd, lowestEnd);
    if (ReadFrame(fNewStart->Value()) > kFrameLimit - 1)
        correct(fNewStart, kFrameLimit - 1);
    const int lowestNewEnd = ReadFrame(fNewStart->Value()) + 1;
    if (ReadFrame(fNewEnd->Value()) < lowestNewEnd)
        correct(fNewEnd, lowestNewEnd);
    return accepted;
}

bool ScaleKeysDlog::SkipsChannel(ZavoLayer* layer, int index, bool wholeDocument) const
{
    ZavoLayerChannel info;
    layer->GetChannelInfo(index, &info, false);
    if (!wholeDocument && !IsChannelTicked(index))
        return true;
    if (wholeDocument && info.channelID == ZavoLayerChannel::kAllChannelsID)
        return true;
    // A selection's entry follows its whole channel's: never both.
    if (info.selectionBased && (wholeDocument || (index > 0 && IsChannelTicked(index - 1))))
        return true;
    return !info.selectionBased && wholeDocument && IsBoneColourChannel(info.channelID);
}

void ScaleKeysDlog::RescaleLayer(ZavoLayer* layer, const int* startPair, const int* endPair, bool wholeDocument,
                                 bool recurse)
{
    if (!layer)
        return;
    const int offset = layer->TotalTimingOffset();
    for (int i = 0; i < layer->NumChannels(); ++i) {
        if (SkipsChannel(layer, i, wholeDocument))
            continue;
        ZavoLayerChannel info;
        layer->GetChannelInfo(i, &info, false);
        for (int j = 0; j < info.subChannelCount; ++j) {
            // One layer: a selection's entry gives the channels of the selected items.
            AnimChannel* channel = layer->Channel(i, j, wholeDocument ? nullptr : fDoc, false);
            RescaleOnce(channel, startPair, endPair, IsDocumentChannel(channel) ? 0 : offset);
        }
    }
    layer->MarkModified();  // the whole document's step names none of the layers
    const int type = layer->LayerType();
    if (!recurse || type < LT_GROUP || type > LT_PARTICLE)
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        RescaleLayer(group->Layer(i), startPair, endPair, wholeDocument, true);
}

std::array<AnimChannel*, 5> ScaleKeysDlog::DocumentChannels() const
{
    if (!fDoc)
        return {};
    return {&fDoc->fCameraTrack, &fDoc->fCameraZoom, &fDoc->fCameraRoll, &fDoc->fCameraPanTilt,
            &fDoc->fTimelineMarkers};
}

// The document's markers and camera, listed among a layer's rows, keep
// document frames whatever the layer's start time.
bool ScaleKeysDlog::IsDocumentChannel(const AnimChannel* channel) const
{
    const auto own = DocumentChannels();
    return channel && std::find(own.begin(), own.end(), channel) != own.end();
}

void ScaleKeysDlog::RescaleOnce(AnimChannel* channel, const int* startPair, const int* endPair, int offset)
{
    if (channel && fRescaled.insert(channel).second)
        RescaleChannel(channel, startPair, endPair, offset);
}

void ScaleKeysDlog::RescaleChannel(AnimChannel* channel, const int* startPair, const int* endPair, int offset)
{
    if (!channel)
        return;
    // Split dimensions hold the keys, the whole channel's own keys lag behind
    // them: each dimension is rescaled, then the whole channel rebuilt from them.
    if (channel->AreDimensionsSplit()) {
        for (int d = 0; AnimVal* dimension = channel->DimensionChannel(d); ++d)
            RescaleChannel(dimension, startPair, endPair, offset);
        channel->SyncSplitDimensionsBack();
        return;
    }
    if (channel->CountKeys() < 1)
        return;
    if (channel->CountKeys() < 2 && channel->GetKeyWhen(0) == 0)
        return;
    const int s = startPair[0], ns = startPair[1], e = endPair[0], ne = endPair[1];
    const long long off = offset;
    if (e < ne) {
        // Later keys first, so that none lands on one still to move.
        const std::vector<int> later = MovableKeyFrames(channel, e + 1 + off);
        for (auto f = later.rbegin(); f != later.rend(); ++f)
            MoveOrDrop(channel, *f, Saturated(*f + static_cast<long long>(ne - e)));
    }
    if (s <= e) {
        const float scale = static_cast<float>(ne - ns + 1) / static_cast<float>(e - s + 1);
        WithTypedChannel(channel, [&](auto* typed) {
            using Channel = std::remove_pointer_t<decltype(typed)>;
            auto scratch = std::make_unique<Channel>();
            for (const int f : MovableKeyFrames(typed, s + off, e + off)) {
                const long long u = f - off;
                const float t = static_cast<float>(ns - 1) + static_cast<float>(u - s + 1) * scale;
                const int target = Saturated(Nearest(t) + off);
                if (target == 0) {
                    typed->DeleteKey(f);
                    continue;
                }
                InterpSetting interp;
                typed->GetKeyInterp(f, interp);
                WriteKey(scratch.get(), target, ReadKey(typed, f));
                typed->DeleteKey(f);
                if (interp.interpMode == INTERP_CYCLE && interp.val2 < -0.000001f)
                    // A length read from a file may be NaN or huge: it saturates.
                    interp.val1 = static_cast<float>(std::max(1, InterpSetting::Nearest(interp.val1 * scale)));
                scratch->SetKeyInterp(target, interp);
            }
            for (int k = 0; k < scratch->CountKeys(); ++k) {
                const int g = scratch->GetKeyWhen(k);
                if (g == 0)
                    continue;
                InterpSetting interp;
                scratch->GetKeyInterp(g, interp);
                WriteKey(typed, g, ReadKey(scratch.get(), g));
                typed->SetKeyInterp(g, interp);
            }
        });
    }
    if (ne < e) {
        // Earlier keys first, each to the left of the keys still to move.
        for (const int f : MovableKeyFrames(channel, e + off))
            MoveOrDrop(channel, f, Saturated(f + static_cast<long long>(ne - e)));
    }
}
