/*
 * Reads and writes action files, and copies the keys of a loaded action onto a layer of an open
 * document. A load unpacks the file, parses it and lets ReadContent build the layer and make the
 * named action active; copyChannels then works from that layer and does nothing without one. It
 * copies in two passes, first the channel rows both layers have in common, then the bones, and
 * both passes end in CopyKeys. Saving takes its layer and channels from the given document, not
 * from this object's own members.
 */
#include "zavoactiondocument.h"

#include "bonelayer.h"
#include "channelvalue.h"
#include "pf_datetime.h"
#include "pf_documentwrapper.h"
#include "pf_error.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavodocpathresolver.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayer.h"
#include "zavolayerchannel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr unsigned kNewestVersion = 1;
// Atomic, because the observer may be exchanged while another thread is loading.
std::atomic<ZavoActionDocument::ReadObserver> sReadObserver{nullptr};
constexpr int kFirstBoneRowID = 10053;
constexpr int kLastBoneRowID = 10105;
// The rows every layer class shares sit at the end of its list; only they pair
// across classes.
constexpr int kSharedRows = 33;

// The model has no string tables of its own: a key's text is its default, the part after "=".
PF_String DefaultText(const char* key)
{
    // Cuts at the first "=", so the text itself may contain more of them; a key without one is
    // returned whole.
    const char* equals = std::strchr(key, '=');
    return PF_String(equals ? equals + 1 : key);
}

// The result is false in every case, so a caller can report and fail in one return statement. No
// record is made when the caller passed no place for it.
bool SetError(PF_Error** error, int code, const char* textKey)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, DefaultText(textKey), ZavoActionDocument::kErrorDomain);
    return false;
}

bool IsOffsetType(int type)
{
    return type == CHANNEL_VAL || type == CHANNEL_VEC2 || type == CHANNEL_VEC3;
}

// Copies the keys of the source's innermost active key list into `target`,
// frame 0 left out. With `relative`, number values are moved by the target's
// value at `frame` less the source's value at 0.
void CopyKeys(AnimChannel* source, AnimChannel* target, int frame, bool relative)
{
    AnimChannel* keys = source->EditedChannel();
    // Only the source's type is asked, since callers pass pairs of equal type. Other types, such
    // as text, keep their values even in a relative copy.
    const bool offset = relative && IsOffsetType(source->ChannelType());
    ChannelValue shift;
    if (offset) {
        // Taken once before the loop, because the keys written below can change the target's value
        // at `frame`. With 10 in the source at frame 0 and 25 in the target at `frame`, the shift
        // is 15, and a source key of 12 arrives as 27.
        const ChannelValue base = ChannelValue::At(keys, 0);
        shift = ChannelValue::At(target, frame);
        for (int i = 0; i < 4; ++i)
            shift.n[i] -= base.n[i];
    }
    for (int id = 0; id < keys->CountKeys(); ++id) {
        const int when = keys->GetKeyWhen(id);
        if (when == 0)
            continue;
        if (relative)
            target->AddKey(when);
        ChannelValue value = ChannelValue::At(keys, when);
        if (offset)
            for (int i = 0; i < 4; ++i)
                value.n[i] += shift.n[i];
        value.KeyAt(target, when);
        InterpSetting interp;
        keys->GetKeyInterpByID(id, interp);
        target->SetKeyInterp(when, interp);
        target->SetKeySelected(when, false);
    }
}

// Both id ranges include their ends. Bone rows stay out because CopyBonePairs handles bones by
// pairing them, which a row position cannot do.
bool RowTakesPart(const ZavoLayerChannel& row)
{
    const int id = row.channelID;
    return row.subChannelCount > 0 && id != ZavoLayerChannel::kAllChannelsID &&
           !(id >= kFirstBoneRowID && id <= kLastBoneRowID) &&
           !(id >= ZavoLayerChannel::kFirstDocumentID && id <= ZavoLayerChannel::kLastDocumentID);
}

// A failed stat gives 0 instead of an error, so a file that vanishes after it was read still
// counts as loaded.
double ModificationTime(const char* path)
{
    struct stat status{};
    return stat(path, &status) == 0 ? static_cast<double>(status.st_mtime) : 0.0;
}

}  // namespace

ZavoActionDocument::ZavoActionDocument()
{
    fCameraZoom.SetValue(0, 0.0f);
    fCameraRoll.SetValue(0, 0.0f);
}

ZavoActionDocument::~ZavoActionDocument() = default;

ZavoActionDocument::ReadObserver ZavoActionDocument::SetReadObserver(ReadObserver observer)
{
    return sReadObserver.exchange(observer);
}

bool ZavoActionDocument::load(const char* path, PF_Error** error)
{
    // The pointer is fetched once, so the one tested is the one called even if another thread
    // exchanges it in between.
    if (const ReadObserver observer = sReadObserver.load(); observer && path)
        observer(path);
    PF_DocumentWrapper wrapper;
    if (!wrapper.load(path, error))
        return false;
    ZavoDocReader reader;
    if (!reader.load(reinterpret_cast<const char*>(wrapper.data()), static_cast<size_t>(wrapper.size()), error))
        return false;
    if (!ReadContent(reader, error))
        return false;
    fFileTime = ModificationTime(path);
    return true;
}

bool ZavoActionDocument::save(const char* path, ZavoDoc* document, const char* actionName, PF_Error** error)
{
    ZavoLayer* layer = document ? document->SelLayer() : nullptr;
    if (!layer)
        return SetError(error, kErrNoLayer, "/Zavo/Action/ActionLayerUnknown=The Action document is invalid.");
    // Declared before the writer that takes its address, so it is destroyed after it.
    const ZavoDocPathResolver noSources;
    ZavoDocWriter writer(path, &noSources, false);
    PF_DocumentWrapper wrapper;
    return wrapper.save(path, false, nullptr, writer, error, [&](ZavoDocWriter& w) {
        w.startObject();
        w.writeValue("version", static_cast<int>(kNewestVersion));
        w.writeValue("created", PF_DateTime::asString().Buffer());
        w.writeValue("comment", fComment.Buffer());
        // ReadContent refuses a file whose action name is empty, so a usable file needs a name
        // here.
        w.writeValue("action", actionName);
        // ReadContent creates the layer from this number before it can load the "layer" object
        // into it.
        w.writeValue("type", layer->LayerType());
        layer->Save(w, "layer");
        // The five keys, and the two flags given to Save below, match those ReadContent uses; a
        // change on one side needs the same change on the other.
        const std::pair<const char*, AnimChannel*> channels[] = {
            {"camera_track", &document->fCameraTrack},      {"camera_zoom", &document->fCameraZoom},
            {"camera_roll", &document->fCameraRoll},        {"camera_pan_tilt", &document->fCameraPanTilt},
            {"timeline_markers", &document->fTimelineMarkers},
        };
        for (const auto& [key, channel] : channels) {
            w.writeKey(key);
            channel->Save(w, true, false);
        }
        w.endObject();
        return 0;
    });
}

// The version is checked before anything else is taken from the file, and the action name before a
// layer is created.
bool ZavoActionDocument::ReadContent(const ZavoDocReader& reader, PF_Error** error)
{
    unsigned version = kNewestVersion;
    reader.readValue("version", version, false);
    if (version > kNewestVersion)
        return SetError(error, kErrNewerVersion,
                        "/Zavo/Action/VersionMismatch=This action is newer than Zavo can work with.");
    int type = 0;
    reader.readValue("type", type, false);
    reader.readValue("action", fActionName, false);
    // A file without an action name would be read into the main timeline.
    if (fActionName.IsEmpty())
        return SetError(error, kErrNoLayer, "/Zavo/Action/ActionLayerUnknown=The Action document is invalid.");
    fLayer.reset(ZavoLayer::CreateLayer(type));
    bool withinBounds = true;
    if (fLayer)
        reader.readObject("layer", false, [&] {
            // The layer and its children, bounded as a document's layers are.
            const ZavoDocReader::TreeShape shape = reader.measureNestedArrays("layers");
            // The added 1 counts the action's own layer on top of what was measured beneath it.
            // The test comes before Load, so a tree over the limits is never built.
            withinBounds = 1 + shape.depth <= ZavoDocLimits::kMaxLayerDepth && 1 + shape.count <= ZavoDocLimits::kMaxLayers;
            if (!withinBounds || !fLayer->Load(reader))
                fLayer.reset();
        });
    // Comes before the null test because fLayer has been reset in this case too, and the general
    // message would hide the real reason.
    if (!withinBounds)
        return SetError(error, kErrNoLayer,
                        "/Zavo/Action/LayersTooDeep=The Action's layer nests or holds more layers than a document may.");
    if (!fLayer)
        return SetError(error, kErrNoLayer, "/Zavo/Action/ActionLayerUnknown=The Action document is invalid.");
    const std::pair<const char*, AnimChannel*> channels[] = {
        {"camera_track", &fCameraTrack}, {"camera_zoom", &fCameraZoom}, {"camera_roll", &fCameraRoll},
        {"camera_pan_tilt", &fCameraPanTilt}, {"timeline_markers", &fTimelineMarkers},
    };
    for (const auto& [key, channel] : channels)
        reader.readObject(key, false, [&, channel = channel] { channel->Load(reader, true, false); });
    // Done after the layer has loaded, since CopyKeys later takes its keys from whichever key list
    // is active in each source channel.
    fLayer->ActivatePose(fActionName.Buffer(), true);
    return true;
}

void ZavoActionDocument::copyChannels(ZavoLayer* layer, bool relative)
{
    if (!layer || !fLayer)
        return;
    CopyChannelRows(layer, relative);
    CopyBonePairs(layer, relative);
}

void ZavoActionDocument::CopyChannelRows(ZavoLayer* target, bool relative)
{
    ZavoLayer* source = fLayer.get();
    const int nA = source->NumChannels();
    const int nL = target->NumChannels();
    const bool sameClass = source->LayerType() == target->LayerType();
    // Gives the row at which the walk stops, itself not visited. Layers of one class get -1 and
    // are walked down to row 0. For different classes, a list of 40 rows gives 7, so rows 38 to 8
    // are visited; a list of fewer than 32 rows also gives -1.
    const auto low = [sameClass](int n) { return !sameClass && n >= kSharedRows - 1 ? n - kSharedRows : -1; };
    const int lowA = low(nA);
    const int lowL = low(nL);
    const int frame = target->CurFrame();
    // Counting from the end lines up the shared rows of lists that differ in length: with 40 and
    // 50 rows, 38 meets 48, then 37 meets 47. The last row of each list is left out.
    for (int iA = nA - 2, iL = nL - 2; iA > lowA && iL > lowL; --iA, --iL) {
        ZavoLayerChannel rowA;
        ZavoLayerChannel rowL;
        source->GetChannelInfo(iA, &rowA, false);
        target->GetChannelInfo(iL, &rowL, false);
        // Equal distance from the end is not enough; the ids must agree as well. That also spares
        // a second RowTakesPart call for the target's id.
        if (!RowTakesPart(rowA) || rowA.channelID != rowL.channelID)
            continue;
        for (int j = 0; j < rowA.subChannelCount && j < rowL.subChannelCount; ++j) {
            AnimChannel* from = source->Channel(iA, j, nullptr, false);
            AnimChannel* to = target->Channel(iL, j, nullptr, false);
            if (from && to && from->ChannelType() == to->ChannelType())
                CopyKeys(from, to, frame, relative);
        }
    }
}

namespace {

// CopyBonePairs casts to BoneLayer on the strength of this test, so a layer type may be added here
// only if its class derives from BoneLayer.
bool HasSkeleton(const ZavoLayer* layer)
{
    return layer->LayerType() == LT_BONE || layer->LayerType() == LT_SWITCH;
}

// A list of bone indices as one chain, parent first: false when it is not one
// (more than one bone whose parent lies outside it, or a bone with more than
// one child). Such a list is one unbroken chain, so it is rebuilt by walking
// down from its top bone, whatever order the bones came in.
bool OrderAsChain(const M_Skeleton& skeleton, std::vector<int>& list)
{
    const auto inList = [&](int id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    int score = 0;
    int top = -1;
    // A bone whose parent is not in the list scores 1, and one with several children scores 2,
    // which alone exceeds the limit. For the list 5, 3, 4 with parents 4, 2, 3, only bone 3
    // scores, so it becomes the top and the walk gives 3, 4, 5.
    for (int id : list) {
        if (!inList(skeleton.Bone(id)->fParent)) {
            ++score;
            top = id;
        }
        score += skeleton.CountBoneChildren(id, false) > 1 ? 2 : 0;
    }
    // An empty list has no top and fails here, so two empty selections are paired by name.
    if (score > 1 || top < 0)
        return false;
    std::vector<int> chain{top};
    while (chain.size() < list.size()) {
        const auto child = std::find_if(list.begin(), list.end(),
                                        [&](int id) { return skeleton.Bone(id)->fParent == chain.back(); });
        if (child == list.end())
            return false;
        chain.push_back(*child);
    }
    list = std::move(chain);
    return true;
}

// The twelve animated channels of a bone, in the order of their keys in files.
std::vector<AnimChannel*> BoneChannels(M_Bone& b)
{
    // CopyBonePairs matches source and target channels by their position in this list.
    return {&b.fPhysicsMotorSpeed, &b.fAnimPos,    &b.fAnimAngle,      &b.fAnimScale,
            &b.fFlipH,             &b.fFlipV,      &b.fTargetBone,     &b.fAnimParent,
            &b.fIKLock,            &b.fIKParentTarget, &b.fIKGlobalAngle, &b.fBoneDynamics};
}

}  // namespace

void ZavoActionDocument::CopyBonePairs(ZavoLayer* target, bool relative)
{
    if (!HasSkeleton(fLayer.get()) || !HasSkeleton(target))
        return;
    M_Skeleton& from = static_cast<BoneLayer*>(fLayer.get())->fSkeleton;
    M_Skeleton& to = static_cast<BoneLayer*>(target)->fSkeleton;
    std::vector<int> a, l;
    for (int i = 0; i < from.CountBones(); ++i)
        if (from.Bone(i) && from.Bone(i)->HasSelectedKeys())
            a.push_back(i);
    for (int i = 0; i < to.CountBones(); ++i)
        if (to.Bone(i) && to.Bone(i)->fSelected)
            l.push_back(i);
    // Unequal counts cannot be paired one to one, so names decide. A single bone on each side
    // needs no ordering and skips OrderAsChain, which would reject it if it had several children.
    // If only the second list fails, the first has already been reordered, but the pairing by name
    // uses neither.
    bool byName = a.size() != l.size();
    if (!byName && a.size() != 1)
        byName = !OrderAsChain(from, a) || !OrderAsChain(to, l);
    std::vector<std::pair<M_Bone*, M_Bone*>> pairs;
    if (!byName) {
        for (size_t i = 0; i < a.size(); ++i)
            pairs.emplace_back(from.Bone(a[i]), to.Bone(l[i]));
    } else {
        // Selection no longer matters here: the whole source skeleton is searched for named bones.
        // The first target bone with exactly the same name is taken, so two source bones of one
        // name both write to it, the later one last.
        for (int i = 0; i < from.CountBones(); ++i) {
            M_Bone* bone = from.Bone(i);
            if (!bone || bone->fName.IsEmpty())
                continue;
            for (int j = 0; j < to.CountBones(); ++j)
                if (to.Bone(j) && std::strcmp(to.Bone(j)->fName.Buffer(), bone->fName.Buffer()) == 0) {
                    pairs.emplace_back(bone, to.Bone(j));
                    break;
                }
        }
    }
    const int frame = target->CurFrame();
    for (auto& [source, dest] : pairs) {
        const std::vector<AnimChannel*> fromChannels = BoneChannels(*source);
        const std::vector<AnimChannel*> toChannels = BoneChannels(*dest);
        // Both lists come from BoneChannels and have the same length, so one index serves both.
        for (size_t k = 0; k < fromChannels.size(); ++k)
            if (fromChannels[k]->ChannelType() == toChannels[k]->ChannelType())
                CopyKeys(fromChannels[k], toChannels[k], frame, relative);
    }
}
