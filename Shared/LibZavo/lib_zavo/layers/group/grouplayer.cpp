// The group's child list: adding, inserting and removing children, lookups in
// the tree, requests passed on to the children, and UUID upkeep.
#include "grouplayer.h"

#include "bonelayer.h"
#include "groupcontactlistener.h"
#include "layercomp.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavophysicsworld.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <iterator>
#include <unordered_map>

namespace {

// While a group's copy clones its children, on this thread: a group cloned
// inside another is evaluated by the outermost copy.
class CloningChildren {
public:
    CloningChildren() { ++sDepth; }
    ~CloningChildren() { --sDepth; }
    // A copied guard would lower the depth on destruction without ever having raised it.
    CloningChildren(const CloningChildren&) = delete;
    CloningChildren& operator=(const CloningChildren&) = delete;
    // The outermost copy runs at depth 1. When one of its children is a group, that child's copy
    // constructor raises the depth to 2, so its AddLayer calls skip the evaluation; back at depth
    // 1, the outer AddLayer evaluates the finished clone.
    static bool InsideAnotherClone() { return sDepth > 1; }

private:
    // One counter per thread, so a copy running on another thread does not look like an enclosing
    // one.
    static inline thread_local int sDepth = 0;
};

// Gives null for a null layer as well as for one that is no group, so callers can test just the
// result.
GroupLayer* AsGroup(ZavoLayer* layer)
{
    return layer && layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

const GroupLayer* AsGroup(const ZavoLayer* layer)
{
    return layer && layer->IsGroupType() ? static_cast<const GroupLayer*>(layer) : nullptr;
}

// Appends the comma-separated pieces of `tags` (untrimmed, duplicates kept).
void SplitTags(const PF_String& tags, std::vector<PF_String>& list)
{
    // Without this test an empty string would yield one empty tag. Empty pieces inside a text are
    // kept: "a,,b" gives "a", "" and "b".
    if (tags.IsEmpty())
        return;
    const std::string text(tags.Buffer());
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last piece comma is npos, and the huge count that results is cut off by substr
        // at the end of the text. With "a,b" the first pass takes one character from 0, the second
        // everything from 2.
        list.emplace_back(text.substr(start, comma - start).c_str());
        if (comma == std::string::npos)
            return;
        start = comma + 1;
    }
}

// Hands out tree generations: unique across every tree, so that an index can
// never take another tree's numbering (or a new tree's at a reused address) for
// its own.
std::atomic<uint64_t> gNextTreeGeneration{1};

}  // namespace

// Relaxed ordering is enough, as the number just has to be unique and no other data is published
// through it.
GroupLayer::GroupLayer()
    : fTreeGeneration(gNextTreeGeneration.fetch_add(1, std::memory_order_relaxed))
{
    SetGroupDefaults();
}

// Run by both constructors; the copy constructor then overwrites the camera and physics values
// with those of its source.
void GroupLayer::SetGroupDefaults()
{
    fCameraTrack.SetValue(0, PF_Vector3(0.0f, 0.0f, 3.7320508f));
    fCameraZoom.SetValue(0, 2.0f);
    fCameraRoll.SetValue(0, 0.0f);
    fEnablePhysics.SetValue(0, false);
    // Room for a few children up front; both lists still grow beyond it.
    fLayers.reserve(4);
    fDepthList.reserve(4);
}

ZavoLayer* GroupLayer::newGroupLayer()
{
    return new GroupLayer();
}

GroupLayer::~GroupLayer()
{
    CutScriptsLoose(this, sizeof(*this));
    // The depth list holds plain pointers to the children, so it is emptied before fLayers, which
    // owns them, destroys them.
    fDepthList.clear();
    while (!fLayers.empty())
        fLayers.pop_back();  // the last child first
}

GroupLayer::GroupLayer(const GroupLayer& other)
    : ZavoLayer(other),
      fTreeGeneration(gNextTreeGeneration.fetch_add(1, std::memory_order_relaxed))
{
    // The flags are copied ahead of the children because AddLayer depends on them: fDocumentRoot
    // decides which parent a clone gets, and fDepthSort and fLayerOrderingEnabled decide where it
    // lands in the depth list.
    SetGroupDefaults();
    fExpanded = other.fExpanded;
    fGroupMask = other.fGroupMask;
    fDepthSort = other.fDepthSort;
    fDistanceSort = other.fDistanceSort;
    fLayerOrderingEnabled = other.fLayerOrderingEnabled;
    fEnablePhysics = other.fEnablePhysics;
    fGravity = other.fGravity;
    fUseBakedPhysics = other.fUseBakedPhysics;
    fDocumentRoot = other.fDocumentRoot;
    // One sort for all the clones (the same order as sorting after each).
    {
        const CloningChildren cloning;
        for (const auto& child : other.fLayers)
            AddLayer(child->Clone(), false);
    }
    // The clones were added without sorting, so until here the depth list is just provisional.
    FullDepthSort(nullptr);
    // Copied after the children, since AddLayer enters each clone into the ordering; the
    // assignment replaces those entries with the source's keys.
    fLayerOrdering = other.fLayerOrdering;
    fShallowSnapshot = other.fShallowSnapshot;
    // Sorted again, now that the copied ordering and the snapshot flag are in place.
    if (fShallowSnapshot)
        FullDepthSort(nullptr);
    // More than one ordering key switches the animated order on, whatever the copied flag said.
    if (fLayerOrdering.CountKeys() > 1)
        fLayerOrderingEnabled = true;
    fCameraTrack = other.fCameraTrack;
    fCameraZoom = other.fCameraZoom;
    fCameraRoll = other.fCameraRoll;
    LoadNewPSDLayers(true, true);
}

bool GroupLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "GroupLayer") == 0 || ZavoLayer::IsSubClassOf(name));
}

ZavoLayer* GroupLayer::Clone() const
{
    return new GroupLayer(*this);
}

// An index outside the list is reported on the console and gives null, so loops should stay within
// CountLayers.
ZavoLayer* GroupLayer::Layer(int i) const
{
    if (i < 0 || i >= CountLayers()) {
        ZavoConsole::PrintError("GroupLayer:Layer - out of range");
        return nullptr;
    }
    return fLayers[static_cast<size_t>(i)].get();
}

ZavoLayer* GroupLayer::LayerByDepth(int i) const
{
    if (i < 0 || i >= CountDepthLayers()) {
        ZavoConsole::PrintError("GroupLayer:LayerByDepth - out of range");
        return nullptr;
    }
    return fDepthList[static_cast<size_t>(i)];
}

// Takes ownership of the layer and puts it last in the child list. Without fullDepthSort the
// caller has to sort later if the drawing order differs from the child order.
bool GroupLayer::AddLayer(ZavoLayer* layer, bool fullDepthSort)
{
    layer->SetDoc(Doc());
    // Children of the document root get no parent; ChildListChanged therefore finds their tree
    // through the document instead.
    layer->SetParent(fDocumentRoot ? nullptr : this);
    fLayers.emplace_back(layer);
    ChildListChanged();
    if (fullDepthSort)
        FullDepthSort(nullptr);
    else
        PutIntoDepthList(layer, CountLayers() - 1);
    // A group loaded or cloned inside another is evaluated, with all it holds,
    // when the outermost group takes it in: evaluating at every level as well
    // would cost the cube of the depth.
    if (!(fLoading && IsLoadedInsideAnotherLoad()) && !IsCopiedInsideAnotherCopy())
        layer->SetCurFrame(EvaluatedDocFrame(), false, kMuteHonoured);
    InsertNewLayerIntoOrdering(layer, CountLayers() - 1);
    AutoAddToLayerComps();
    return true;
}

bool GroupLayer::IsCopiedInsideAnotherCopy()
{
    return CloningChildren::InsideAnotherClone();
}

// True while the direct parent is loading. Nested loads keep fLoading set at each level above
// them, so this also holds deep inside a tree.
bool GroupLayer::IsLoadedInsideAnotherLoad() const
{
    return Parent() && Parent()->fLoading;
}

// Takes ownership and places the layer next to `reference`. With children A, B, C and reference B,
// index 1 puts it below B, and `above` makes that 2, between B and C.
void GroupLayer::InsertLayer(ZavoLayer* layer, ZavoLayer* reference, bool above, bool fullDepthSort)
{
    layer->SetDoc(Doc());
    int index = -1;
    for (int i = 0; i < CountLayers(); ++i)
        if (fLayers[static_cast<size_t>(i)].get() == reference)
            index = i;
    if (above)
        ++index;
    // Above the last child the index equals the count, so the layer is appended. An unknown
    // reference leaves -1, which also appends, or 0 with `above`, which puts the layer at the
    // bottom.
    if (index < 0 || index >= CountLayers())
        fLayers.emplace_back(layer);
    else
        fLayers.emplace(fLayers.begin() + index, layer);
    ChildListChanged();
    layer->SetParent(fDocumentRoot ? nullptr : this);
    // The list has grown by one here: after an append above the last of three children the index
    // is 3 and the count 4, so 3 is used as it stands. An index of -1 is turned into the last
    // place.
    if (fullDepthSort)
        FullDepthSort(nullptr);
    else
        PutIntoDepthList(layer, index < 0 || index >= CountLayers() ? CountLayers() - 1 : index);
    InsertNewLayerIntoOrdering(layer, index);
    MarkModified();
    AutoAddToLayerComps();
}

void GroupLayer::AutoAddToLayerComps()
{
    ZavoDoc* doc = Doc();
    // While the group or its document loads, the comps are left as they are, and
    // fNoLayerCompAutoAdd lets a caller suppress the update.
    if (fLoading || fNoLayerCompAutoAdd || !doc || doc->fLoading)
        return;
    for (int i = 0; i < doc->CountLayerComps(); ++i)
        doc->Comp(i)->AutoAddChildLayers(doc, this);
}

// Searched from the top: a group emptied from its last child back finds each
// at once. A child is listed once, so any direction finds the same one.
bool GroupLayer::RemoveLayer(ZavoLayer* layer, bool fullDepthSort)
{
    for (int i = CountLayers() - 1; i >= 0; --i) {
        if (fLayers[static_cast<size_t>(i)].get() != layer)
            continue;
        (void)fLayers[static_cast<size_t>(i)].release();
        // The pointer was released just before, so erasing the slot does not destroy the layer,
        // which now belongs to the caller.
        fLayers.erase(fLayers.begin() + i);
        ChildListChanged();
        layer->SetParent(nullptr);
        // The caller owns the layer now and may delete it before it rebuilds the
        // drawing order: no pointer to it may stay behind.
        TakeOutOfDepthList(layer);
        // A load first empties the group with fLoading set and reads the ordering anew, so the
        // removed children need not be taken out of it one by one.
        if (!fLoading)
            RemoveFromOrdering(layer->UUID());
        if (fullDepthSort)
            FullDepthSort(nullptr);
        MarkModified();
        return true;
    }
    return false;
}

// The caller owns the returned layer. An index out of range gives null without a message, and the
// depth list loses the child but is not sorted again.
ZavoLayer* GroupLayer::RemoveLayer(int i)
{
    if (i < 0 || i >= CountLayers())
        return nullptr;
    ZavoLayer* layer = fLayers[static_cast<size_t>(i)].get();
    RemoveLayer(layer, false);
    return layer;
}

// Every way of building the list names a child once; the search starts at the
// top, where the child removed last usually lies.
void GroupLayer::TakeOutOfDepthList(const ZavoLayer* layer)
{
    // A reverse iterator's base() lies one element further on. For B in A, B, C, found.base()
    // points at C, so the step with next is needed to erase B itself.
    const auto found = std::find(fDepthList.rbegin(), fDepthList.rend(), layer);
    if (found != fDepthList.rend())
        fDepthList.erase(std::next(found).base());
}

// An index makes sense in the depth list just while drawing follows the child order. With depth
// sorting or an animated order the layer goes to the end, and a full sort has to give it its real
// place.
void GroupLayer::PutIntoDepthList(ZavoLayer* layer, int index)
{
    const bool inChildOrder = !fDepthSort && !fLayerOrderingEnabled;
    if (inChildOrder && index >= 0 && index <= static_cast<int>(fDepthList.size()))
        fDepthList.insert(fDepthList.begin() + index, layer);
    else
        fDepthList.push_back(layer);
}

// Lists the children from the top down, one description per line, with the contents of a group
// directly after the group itself.
PF_String GroupLayer::LayersDescription()
{
    PF_String text;
    for (int i = CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        text += child->Description();
        text += "\n";
        if (GroupLayer* group = AsGroup(child))
            text += group->LayersDescription();
    }
    return text;
}

// Matches at any depth, because each child is asked in turn through its own IsMyChild.
bool GroupLayer::IsMyChild(ZavoLayer* layer)
{
    for (auto& child : fLayers)
        if (child.get() == layer || child->IsMyChild(layer))
            return true;
    return false;
}

// Compares pointers without reading through `layer`, so the contact listener can ask this before
// it uses the owner of a body.
bool GroupLayer::IsLayerValid(const ZavoLayer* layer) const
{
    for (int i = CountLayers() - 1; i >= 0; --i) {
        const ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        if (child == layer)
            return true;
        if (const GroupLayer* group = AsGroup(child); group && group->IsLayerValid(layer))
            return true;
    }
    return false;
}

// The same search by UUID, through all nested groups; a null UUID matches nothing.
bool GroupLayer::IsLayerValid(const char* uuid) const
{
    if (!uuid)
        return false;
    for (int i = CountLayers() - 1; i >= 0; --i) {
        const ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        if (std::strcmp(child->UUID(), uuid) == 0)
            return true;
        if (const GroupLayer* group = AsGroup(child); group && group->IsLayerValid(uuid))
            return true;
    }
    return false;
}

// Looks at direct children alone and returns the lowest one if several share the name. A null name
// is treated as the empty name.
ZavoLayer* GroupLayer::LayerByName(const char* name) const
{
    const char* wanted = name ? name : "";
    for (const auto& child : fLayers)
        if (std::strcmp(child->Name(), wanted) == 0)
            return child.get();
    return nullptr;
}

// Goes from the bottom up and enters a group before moving to its next sibling, so with duplicate
// UUIDs the first in that order wins.
ZavoLayer* GroupLayer::LayerByUUID(const char* uuid, bool recursive) const
{
    if (!uuid)
        return nullptr;
    for (const auto& child : fLayers) {
        if (std::strcmp(child->UUID(), uuid) == 0)
            return child.get();
        if (const GroupLayer* group = AsGroup(child.get()); recursive && group)
            if (ZavoLayer* found = group->LayerByUUID(uuid, true))
                return found;
    }
    return nullptr;
}

// Numbers the tree with a counter shared by all levels, a group before its contents. Starting from
// 0 with A, a group G holding B, and then C, the numbers are A 1, G 2, B 3 and C 4. The result is
// -1 if the layer is not below this group, and the counter has then passed over the whole subtree.
int GroupLayer::LayerAbsoluteID(const ZavoLayer* layer, int& counter) const
{
    for (const auto& child : fLayers) {
        ++counter;
        if (child.get() == layer)
            return counter;
        if (const GroupLayer* group = AsGroup(child.get())) {
            const int id = group->LayerAbsoluteID(layer, counter);
            if (id >= 0)
                return id;
        }
    }
    return -1;
}

// Walks in the same order as LayerAbsoluteID, so it finds the right layer just if the counter
// starts at the same value. Both walks have to change together.
ZavoLayer* GroupLayer::LayerByAbsoluteID(int id, int& counter) const
{
    for (const auto& child : fLayers) {
        if (++counter == id)
            return child.get();
        if (const GroupLayer* group = AsGroup(child.get()))
            if (ZavoLayer* found = group->LayerByAbsoluteID(id, counter))
                return found;
    }
    return nullptr;
}

// Has to follow each change of fLayers. The new number goes to the top of the tree alone, so a
// change deep inside is noticed by whoever compares the generation there.
void GroupLayer::ChildListChanged()
{
    GroupLayer* top = this;
    while (top->Parent())
        top = top->Parent();
    // Top-level layers name no parent: the tree they belong to is the document's.
    if (!top->fDocumentRoot && top->Doc() && top->Doc()->Root())
        top = top->Doc()->Root();
    top->fTreeGeneration = gNextTreeGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Appends to the list without clearing it. Each group comes before its contents, and this group
// itself is not included.
void GroupLayer::GetAllLayers(std::vector<ZavoLayer*>& list) const
{
    for (const auto& child : fLayers) {
        list.push_back(child.get());
        if (const GroupLayer* group = AsGroup(child.get()))
            group->GetAllLayers(list);
    }
}

void GroupLayer::SetDoc(ZavoDoc* doc)
{
    ZavoLayer::SetDoc(doc);
    // Each group below takes the document in its own SetDoc: handing it down
    // through the whole subtree here as well would cost the square of the depth
    // at every level.
    fDepthSortDoc = doc;
    for (auto& child : fLayers)
        child->SetDoc(doc);
}

// A bone layer that has bones keeps the call from its children, since the ID refers to bones of an
// outer skeleton; one with an empty skeleton passes it on like a plain group.
void GroupLayer::DeleteParentBone(int boneID)
{
    ZavoLayer::DeleteParentBone(boneID);
    if (const auto* bones = dynamic_cast<const BoneLayer*>(this); bones && bones->fSkeleton.CountBones() > 0)
        return;  // the children hang on the group's own skeleton
    for (auto& child : fLayers)
        child->DeleteParentBone(boneID);
}

// The children first: whether the holder moves them still depends on the
// group's own binding as it was.
void GroupLayer::RenumberBones(const BoneLayer& holder, const std::function<int(int)>& renumber)
{
    for (auto& child : fLayers)
        child->RenumberBones(holder, renumber);
    ZavoLayer::RenumberBones(holder, renumber);
}

// The group lasts as long as the longest of its own animation and that of its children, which in
// nested groups covers the whole subtree.
int GroupLayer::AnimDuration()
{
    int last = ZavoLayer::AnimDuration();
    for (auto& child : fLayers)
        last = std::max(last, child->AnimDuration());
    return last;
}

bool GroupLayer::UpdateExternalDependencies(bool locate)
{
    const int before = CountLayers();
    bool changed = false;
    for (auto& child : fLayers) {
        if (child->IsReferenceExternal()) {
            ZavoLayerRefSyncOptions options;
            // `|=` evaluates its right side every time, so the remaining children are still
            // updated after one has reported a change.
            changed |= child->UpdateReferencedLayer(&options);
        }
        changed |= child->UpdateExternalDependencies(locate);
    }
    LoadNewPSDLayers(locate, true);
    // LoadNewPSDLayers reports nothing here, so layers it adds or takes away are noticed through
    // the count.
    return changed || CountLayers() != before;
}

// Works in three steps that depend on each other: the children get new UUIDs, references are
// brought up to date, and the ordering is translated with the old-to-new map. Nested groups do the
// same for their own children.
void GroupLayer::ResetChildLayerUUIDs()
{
    std::unordered_map<std::string, std::string> renamed;
    for (int i = CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        const PF_String fresh = NewUUID();
        // Without a new UUID the child is left with an empty one and gets no map entry, so it also
        // drops out of the rewritten ordering.
        if (fresh.IsEmpty()) {
            child->fUUID = "";
        } else {
            renamed[child->UUID()] = fresh.Buffer();
            child->fUUID = fresh;
        }
        if (GroupLayer* group = AsGroup(child))
            group->ResetChildLayerUUIDs();
    }
    // A separate pass, because a reference may name a sibling that the first loop reaches later
    // and that still has its old UUID at that point.
    for (int i = CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        if (!child->IsReferencedLayer())
            continue;
        ZavoLayerRef ref;
        ZavoLayer* source = child->GetLayerRefInfo(ref);
        if (ref.fSameDoc && source) {
            ref.fLayerUUID = source->UUID();
            child->SetLayerRefInfoSilent(ref);
        }
    }
    // The flag is put back after the rewrite, so that renaming alone does not alter it.
    const bool clean = fLayerOrdering.fRefClean;
    RewriteLayerOrdering(
        [&](const std::vector<std::string>& fields) {
            // Joins the translated fields, each followed by "|". With a renamed to p and b to q,
            // the fields a, x, b become "p|q|"; x has no entry and is left out.
            std::string out;
            for (const std::string& field : fields)
                if (auto it = renamed.find(field); it != renamed.end())
                    out += it->second + "|";
            return out;
        },
        false);
    fLayerOrdering.SetRefClean(clean);
}

// Gives a new UUID to any child whose own is already in `seen`. The list is shared with the nested
// groups, so duplicates are found across levels, and the layer met first, from the top down, keeps
// its UUID.
void GroupLayer::RepairInvalidLayerUUIDs(std::vector<PF_String>& seen)
{
    const auto byBytes = [](const PF_String& a, const PF_String& b) { return std::strcmp(a.Buffer(), b.Buffer()) < 0; };
    // The binary search below needs this order. A caller may pass an unsorted list, while the
    // nested calls receive one that is already sorted.
    if (!std::is_sorted(seen.begin(), seen.end(), byBytes))
        std::sort(seen.begin(), seen.end(), byBytes);
    for (int i = CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        // Finds the first entry not less than the UUID: if it is equal, the UUID is a duplicate,
        // and otherwise this is the place where inserting keeps the list sorted.
        const auto place = std::lower_bound(seen.begin(), seen.end(), child->fUUID, byBytes);
        if (place != seen.end() && *place == child->fUUID)
            child->fUUID = NewUUID();
        else
            seen.insert(place, child->fUUID);
        if (GroupLayer* group = AsGroup(child))
            group->RepairInvalidLayerUUIDs(seen);
    }
}

// The counterpart of RefPointersToUUIDs: looks up the stored UUIDs below `root` and points the
// layers at what it finds there. An empty UUID leaves the pointer alone, but one that is not found
// sets it to null.
void GroupLayer::RefUUIDsToPointers(GroupLayer* root)
{
    for (auto& child : fLayers) {
        if (!child->fFollowLayerUUID.IsEmpty())
            child->fFollowingLayer = root->LayerByUUID(child->fFollowLayerUUID.Buffer(), true);
        if (!child->fDistortionLayerUUID.IsEmpty())
            child->fDistortionMeshLayer = root->LayerByUUID(child->fDistortionLayerUUID.Buffer(), true);
        ZavoLayerRef ref;
        (void)child->GetLayerRefInfo(ref);
        if (child->IsReferencedLayer() && ref.fSameDoc) {
            // A source outside the copied tree is looked up again later.
            ref.fSourceLayer = root->LayerByUUID(ref.fLayerUUID.Buffer(), true);
            // The changed reference is a local copy, so it has to be handed back to the child.
            child->SetLayerRefInfoSilent(ref);
        }
        if (GroupLayer* group = AsGroup(child.get()))
            group->RefUUIDsToPointers(root);
    }
}

// Brings the stored UUIDs in line with the layers the pointers name now, so a later lookup by UUID
// can find them. Where a pointer is null the stored UUID stays as it was.
void GroupLayer::RefPointersToUUIDs()
{
    for (auto& child : fLayers) {
        if (child->fFollowingLayer)
            child->fFollowLayerUUID = child->fFollowingLayer->fUUID;
        if (child->fDistortionMeshLayer)
            child->fDistortionLayerUUID = child->fDistortionMeshLayer->fUUID;
        ZavoLayerRef ref;
        (void)child->GetLayerRefInfo(ref);
        if (child->IsReferencedLayer() && ref.fSameDoc && ref.fSourceLayer) {
            ref.fLayerUUID = ref.fSourceLayer->fUUID;
            child->SetLayerRefInfoSilent(ref);
        }
        if (GroupLayer* group = AsGroup(child.get()))
            group->RefPointersToUUIDs();
    }
}

// Collects the group's own tags, then those of its children from the top down, and appends them
// with duplicates kept.
void GroupLayer::GetAllUserTags(std::vector<PF_String>& list) const
{
    SplitTags(fLayerUserTags, list);
    for (int i = CountLayers() - 1; i >= 0; --i) {
        const ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        // A nested group adds its own tags in its call; splitting them here as well would list
        // them twice.
        if (const GroupLayer* group = AsGroup(child))
            group->GetAllUserTags(list);
        else
            SplitTags(child->fLayerUserTags, list);
    }
}

// Clears the tags of this group and of everything below it; a nested group clears its own in the
// recursive call.
void GroupLayer::StripUserTags()
{
    fLayerUserTags = "";
    for (int i = CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        if (GroupLayer* group = AsGroup(child))
            group->StripUserTags();
        else
            child->fLayerUserTags = "";
    }
}

// Works through the subtree in the same way for the comments and leaves the tags alone.
void GroupLayer::StripUserComments()
{
    fLayerUserComments = "";
    for (int i = CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        if (GroupLayer* group = AsGroup(child))
            group->StripUserComments();
        else
            child->fLayerUserComments = "";
    }
}
