// Lookups over the layer tree, selection, gathering by kind, durations and
// time codes.
#include "zavodoc.h"

#include "grouplayer.h"
#include "imagelayer.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// LayerAbsoluteID and LayerByAbsoluteID both treat the root apart from the index under this id, so
// the two stay inverse to each other for it.
constexpr int kRootID = -100;

GroupLayer* AsGroup(ZavoLayer* layer)
{
    // The type test is what makes the static_cast valid. `layer` must not be null.
    return layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

// Each layer below `group` in depth-first order, a group before its children.
void VisitPreOrder(GroupLayer* group, const std::function<void(ZavoLayer*)>& visit)
{
    // `group` itself is not visited, so callers that care about it handle it on their own. For a
    // group G holding A and B, followed by C, the order is G, A, B, C. The walk goes by index, so
    // `visit` must not add or remove layers.
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        visit(layer);
        if (GroupLayer* inner = AsGroup(layer))
            VisitPreOrder(inner, visit);
    }
}

// The same with every group's descendants before the group itself.
void VisitPostOrder(GroupLayer* group, const std::function<void(ZavoLayer*)>& visit)
{
    // For the same tree the order is A, B, G, C. The selection and timeline lists are built this
    // way, so their first entry can be a child and not its group.
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (GroupLayer* inner = AsGroup(layer))
            VisitPostOrder(inner, visit);
        visit(layer);
    }
}

// Half away from zero, saturating at the ends of int; NaN gives 0.
int RoundSaturating(float x)
{
    // NaN has to go first: it fails both range tests below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(x))
        return 0;
    // 2.5 becomes 3.0 and -2.5 becomes -3.0, while 2.4 becomes 2.9 and is cut to 2.
    const float r = x > 0.0f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
    // INT_MAX has no exact float; the nearest is 2147483648, already one too many for int, hence
    // `>=` against that value before the cast.
    if (r >= 2147483648.0f)
        return INT_MAX;
    if (r <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(r);
}

int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Reads up to `max` decimal integers separated by white space; stops at the
// first text that is no number. Values beyond int saturate.
int ReadIntegers(const char* text, int* values, int max)
{
    int count = 0;
    const char* p = text;
    while (count < max) {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(p, &end, 10);
        // strtoll leaves `end` at the start when it finds no digits, which covers both the end of
        // the text and a word. Without this test the loop would store zeros until `max`. Entries
        // of `values` past the returned count are not written, so the caller presets them.
        if (end == p)
            break;
        // strtoll itself stops at the ends of long long, and the clamp then narrows that to the
        // ends of int.
        values[count++] = ClampToInt(value);
        p = end;
    }
    return count;
}

}  // namespace

// Checks the root, then each top-level layer before the layers inside it, and returns the first
// match. A null `uuid` finds nothing. The unnamed flag has no effect.
ZavoLayer* ZavoDoc::LayerByUUID(const char* uuid, bool) const
{
    if (!uuid)
        return nullptr;
    if (std::strcmp(fRoot->UUID(), uuid) == 0)
        return fRoot.get();
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* layer = fRoot->Layer(i);
        if (std::strcmp(layer->UUID(), uuid) == 0)
            return layer;
        if (const GroupLayer* group = AsGroup(layer))
            if (ZavoLayer* found = group->LayerByUUID(uuid, true))
                return found;
    }
    return nullptr;
}

// Looks at top-level layers only, unlike LayerByUUID. With duplicate names the lowest index wins,
// and a null name is searched for as the empty name.
ZavoLayer* ZavoDoc::LayerByName(const char* name) const
{
    const char* wanted = name ? name : "";
    for (int i = 0; i < CountLayers(); ++i)
        if (std::strcmp(fRoot->Layer(i)->Name(), wanted) == 0)
            return fRoot->Layer(i);
    return nullptr;
}

int ZavoDoc::LayerAbsoluteID(const ZavoLayer* layer) const
{
    if (layer == fRoot.get())
        return kRootID;
    return fLayerIndex.IdOf(fRoot.get(), layer);
}

void ZavoDoc::NumberLayers()
{
    fLayerIndex.Renumber(fRoot.get());
}

ZavoLayer* ZavoDoc::LayerByAbsoluteID(int id) const
{
    if (id == kRootID)
        return fRoot.get();
    return fLayerIndex.LayerAt(fRoot.get(), id);
}

bool ZavoDoc::IsInTree(const ZavoLayer* layer) const
{
    // Asks the index directly; an id of zero or more counts as being in the tree. SetSelLayer
    // relies on this before it follows fSelLayer.
    return fLayerIndex.IdOf(fRoot.get(), layer) >= 0;
}

// Makes `layer` the primary selection, fSelLayer, and marks it selected. Without `multiple` the
// other marks are cleared first; with it they stay. `toggle` matters only together with `multiple`
// and on a layer already marked, which it can deselect.
void ZavoDoc::SetSelLayer(ZavoLayer* layer, bool multiple, bool toggle)
{
    if (!layer)
        return;
    if (!multiple)
        ClearSecondarySelection(nullptr);
    if (multiple && toggle && layer->fSecondarySelection) {
        if (layer != fSelLayer) {
            layer->fSecondarySelection = false;
            return;
        }
        // This call also rebuilds fSelectedLayers, which the loop below reads. A primary layer can
        // be toggled off only if another selected layer can take its place. If it is the only one,
        // control falls through and it stays selected.
        if (CountSelectedLayers(nullptr) >= 2) {
            for (ZavoLayer* other : fSelectedLayers)
                if (other != layer) {
                    fSelLayer = other;
                    break;
                }
            layer->fSecondarySelection = false;
            return;
        }
    }
    // fSelLayer may point to a layer that is no longer in the tree, so it is followed only after
    // IsInTree has found it.
    if (fSelLayer && IsInTree(fSelLayer)) {
        ZavoLayer* old = fSelLayer;
        if (!multiple)
            old->fSecondarySelection = false;
        // When both layers are on the same action, the selection moves and that action stays open.
        // When they differ, both go back to the null pose and are set to the current frame again,
        // so neither keeps showing the other action's state.
        if (std::strcmp(old->fCurrentAction.Buffer(), layer->fCurrentAction.Buffer()) != 0) {
            fCurrentDocAction = "";
            old->ActivatePose(nullptr, true);
            layer->ActivatePose(nullptr, true);
            old->SetCurFrame(fFrame, false, kMuteHonoured);
            layer->SetCurFrame(fFrame, false, kMuteHonoured);
        }
        fSelLayer = layer;
        layer->fSecondarySelection = true;
        return;
    }
    // With no usable previous selection there is no action to compare, so the new layer is put on
    // the null pose in any case.
    fSelLayer = layer;
    layer->fSecondarySelection = true;
    layer->ActivatePose(nullptr, true);
    fCurrentDocAction = "";
    layer->SetCurFrame(fFrame, false, kMuteHonoured);
}

void ZavoDoc::ClearSecondarySelection(GroupLayer* group)
{
    // Neither the starting group nor the root has its own mark cleared, since the walk begins
    // below it. fSelLayer is not changed.
    VisitPreOrder(group ? group : fRoot.get(), [](ZavoLayer* layer) { layer->fSecondarySelection = false; });
}

// Rebuilds fSelectedLayers as well as counting. With a group, its marked layers are added to the
// existing list and the result is -1, not a count.
int ZavoDoc::CountSelectedLayers(GroupLayer* group)
{
    if (!group)
        fSelectedLayers.clear();
    VisitPostOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        if (layer->fSecondarySelection)
            fSelectedLayers.push_back(layer);
    });
    // A group's layers may come from outside the tree: the list is then checked again.
    fSelectedLayersGeneration = group ? 0 : fRoot->TreeGeneration();
    if (group)
        return -1;  // a group's layers only add to the list
    // The result and the list size agree only above one. At one or none the answer depends on
    // fSelLayer: a primary layer without a mark gives 1 with an empty list, so do not index the
    // list by the returned count.
    if (fSelectedLayers.size() > 1)
        return static_cast<int>(fSelectedLayers.size());
    return fSelLayer ? 1 : 0;
}

int ZavoDoc::CountTimelineLayers(GroupLayer* group)
{
    if (!group)
        fTimelineLayers.clear();
    VisitPostOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        if (layer == fSelLayer || layer->fShownInTimeline)
            fTimelineLayers.push_back(layer);
    });
    // With one entry or none the selection count is returned instead, so the result need not be
    // the size of fTimelineLayers. That call also rebuilds fSelectedLayers.
    if (fTimelineLayers.size() > 1)
        return static_cast<int>(fTimelineLayers.size());
    return CountSelectedLayers(nullptr);
}

void ZavoDoc::GatherVideoLayers(std::vector<ZavoLayer*>& list, GroupLayer* group)
{
    // Only a whole-document search empties the list. With a group the matches are appended, so a
    // caller can collect from several groups. The other Gather methods follow the same rule.
    if (!group)
        list.clear();
    VisitPreOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        if (layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->IsMovieLayer())
            list.push_back(layer);
    });
}

void ZavoDoc::Gather3DLayers(std::vector<ZavoLayer*>& list, GroupLayer* group)
{
    if (!group)
        list.clear();
    VisitPreOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        // The type test stands before the cast to MeshLayer; a vector layer counts as 3D once its
        // f3DMode is not zero.
        if (layer->LayerType() == LT_3D ||
            (layer->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(layer)->f3DMode != 0))
            list.push_back(layer);
    });
}

void ZavoDoc::GatherImageLayers(std::vector<ZavoLayer*>& list, GroupLayer* group)
{
    if (!group)
        list.clear();
    VisitPreOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        if (layer->LayerType() == LT_IMAGE)
            list.push_back(layer);
    });
}

// Picks vector layers with at least one filled shape whose filled shapes all have three or four
// edges. Filled shapes of 3 and 4 edges plus an unfilled one of 7 qualify; one more filled shape
// of 5 edges rules the layer out.
void ZavoDoc::GatherSmartWarpLayers(std::vector<ZavoLayer*>& list, GroupLayer* group)
{
    if (!group)
        list.clear();
    VisitPreOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        if (layer->LayerType() != LT_VECTOR)
            return;
        const M_Mesh& mesh = static_cast<MeshLayer*>(layer)->fMesh;
        int filled = 0;
        for (int i = 0; i < mesh.CountShapes(); ++i) {
            const M_Shape* shape = mesh.Shape(i);
            if (!shape->fHasFill)
                continue;
            // Returns from the lambda only: this layer is rejected and the walk goes on.
            if (shape->CountEdges() < 3 || shape->CountEdges() > 4)
                return;
            ++filled;
        }
        if (filled > 0)
            list.push_back(layer);
    });
}

namespace {

// A group on baked physics does not simulate, whatever its keys say. A frame of 0 or more, given
// in document time, is converted to the group's own time and tested there; a negative one asks
// whether any key turns physics on.
bool GroupSimulates(GroupLayer* group, int frame)
{
    if (group->fUseBakedPhysics)
        return false;
    AnimBool& enabled = group->fEnablePhysics;
    if (frame >= 0)
        return enabled.GetValue(group->DocToLayerFrame(frame));
    for (int i = 0; i < enabled.CountKeys(); ++i)
        if (enabled.GetValue(enabled.GetKeyWhen(i)))
            return true;
    return false;
}

}  // namespace

bool ZavoDoc::UsesPhysics(int frame, GroupLayer* group)
{
    // The walk leaves out its starting group, so that one is tested here. The root is not tested
    // in either place.
    bool uses = group && group != fRoot.get() && GroupSimulates(group, frame);
    VisitPreOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        if (GroupLayer* inner = AsGroup(layer))
            uses = uses || GroupSimulates(inner, frame);
    });
    return uses;
}

bool ZavoDoc::PrepPhysicsRecordingUndo()
{
    std::vector<ZavoLayer*> worlds;
    const auto insideOne = [&](ZavoLayer* layer) {
        return std::any_of(worlds.begin(), worlds.end(),
                           [&](ZavoLayer* world) { return static_cast<GroupLayer*>(world)->IsMyChild(layer); });
    };
    VisitPreOrder(fRoot.get(), [&](ZavoLayer* layer) {
        GroupLayer* group = AsGroup(layer);
        // Only outermost simulating groups are collected. The pre-order walk reaches an outer
        // group before those inside it, so insideOne can already find it in `worlds`. Returning
        // false below means that no undo step was prepared.
        if (group && GroupSimulates(group, -1) && !insideOne(group))
            worlds.push_back(group);
    });
    if (worlds.empty())
        return false;
    PrepMultiUndo(worlds, false);
    return true;
}

void ZavoDoc::UseBakedPhysics(bool use, GroupLayer* group)
{
    // As in UsesPhysics, the starting group is handled apart from the walk and the root's own flag
    // is not touched.
    if (group && group != fRoot.get())
        group->fUseBakedPhysics = use;
    VisitPreOrder(group ? group : fRoot.get(), [&](ZavoLayer* layer) {
        if (GroupLayer* inner = AsGroup(layer))
            inner->fUseBakedPhysics = use;
    });
}

int ZavoDoc::CountMovies(GroupLayer* group)
{
    std::vector<ZavoLayer*> movies;
    // Movies are gathered from the whole document, and a group then only filters that list.
    GatherVideoLayers(movies, nullptr);
    if (!group)
        return static_cast<int>(movies.size());
    return static_cast<int>(std::count_if(movies.begin(), movies.end(),
                                          [&](ZavoLayer* layer) { return group->IsLayerValid(layer); }));
}

// The latest end among the top-level layers and the four camera channels, never below 0. Document
// timeline markers do not lengthen it.
int ZavoDoc::AnimDuration()
{
    int last = 0;
    for (int i = 0; i < CountLayers(); ++i)
        last = std::max(last, fRoot->Layer(i)->AnimDuration());
    last = std::max({last, fCameraTrack.Duration(), fCameraZoom.Duration(), fCameraRoll.Duration(),
                     fCameraPanTilt.Duration()});
    return last;
}

void ZavoDoc::FrameToSMPTE(int frame, PF_String& out) const
{
    const float fps = fFps;
    // Rounding to the nearest second can overshoot, which shows as a negative remainder and is
    // then corrected by one second. At 24 fps frame 36 gives 1.5, rounded to 2, and 36 - 48 = -12;
    // with 1 second the remainder is 12, so the text is 00:00:01:12.
    int seconds = RoundSaturating(static_cast<float>(frame) / fps);
    int frames = ClampToInt(static_cast<long long>(frame) - RoundSaturating(static_cast<float>(seconds) * fps));
    if (frames < 0) {
        --seconds;
        frames = ClampToInt(static_cast<long long>(frame) - RoundSaturating(static_cast<float>(seconds) * fps));
    }
    // Minutes first hold the total, and whole hours are taken out after. 3725 seconds give 62
    // minutes and 1 hour, then 2 minutes and 5 seconds.
    int minutes = seconds / 60;
    int hours = 0;
    if (seconds >= 60) {
        hours = seconds / 3600;
        if (seconds >= 3600)
            minutes -= 60 * hours;
        seconds %= 60;
    }
    // Four ints of up to 11 characters, three colons and the terminator need at most 48 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", hours, minutes, seconds, frames);
    out = text;
}

// Inverse of FrameToSMPTE. Colons become spaces, so either separates the fields. Null text, or
// text that does not start with a number, gives -1.
void ZavoDoc::SMPTEToFrame(const char* text, int& frame) const
{
    std::string copy(text ? text : "");
    std::replace(copy.begin(), copy.end(), ':', ' ');
    int read[4] = {0, 0, 0, 0};
    const int count = ReadIntegers(copy.c_str(), read, 4);
    if (count == 0) {
        frame = -1;
        return;
    }
    // The fields read are the last ones: hours and minutes may be left out.
    int fields[4] = {0, 0, 0, 0};
    // Shifts the numbers to the right end. "1:12" has a count of 2, so 1 lands in seconds and 12
    // in frames; at 24 fps that is 24 + 12 = 36.
    for (int i = 0; i < count; ++i)
        fields[4 - count + i] = read[i];
    const int frames = fields[3];
    // A negative last field is handed back as it is and the other fields are ignored.
    if (frames < 0) {
        frame = frames;
        return;
    }
    // Computed in long long because hours times 3600 can exceed int; RoundSaturating then limits
    // the result.
    const long long seconds = (static_cast<long long>(fields[0]) * 60 + fields[1]) * 60 + fields[2];
    frame = RoundSaturating(static_cast<float>(seconds) * fFps + static_cast<float>(frames));
}

// Clears the document's own tags and those of each layer below the root. The document is marked
// dirty even if there was nothing to clear.
void ZavoDoc::StripUserTags()
{
    fUserTags = "";
    VisitPreOrder(fRoot.get(), [](ZavoLayer* layer) { layer->fLayerUserTags = ""; });
    SetDirty();
}

void ZavoDoc::StripUserComments()
{
    fUserComments = "";
    VisitPreOrder(fRoot.get(), [](ZavoLayer* layer) { layer->fLayerUserComments = ""; });
    SetDirty();
}
