// Referenced groups: the outdated test, the refresh that adds and removes
// children to follow the source group, and the source lookup that bone
// layers share.
#include "grouplayer.h"

#include "meshlayer.h"
#include "pf_regularfile.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool FileReadable(const PF_Path& path)
{
    // Opening the file is the whole test: a null handle means unreadable, and a handle that was
    // obtained is closed again at once.
    FILE* file = PF_RegularFile::OpenForReading(path.Buffer());
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

uint32_t ModificationTime(const PF_Path& path)
{
    struct stat info {};
    // A failed stat gives 0, so a missing file can't be told apart from one whose time is 0.
    return stat(path.Buffer(), &info) == 0 ? static_cast<uint32_t>(info.st_mtime) : 0;
}

// A switch layer in frame-by-frame mode: its children are the drawings.
bool IsDrawingSwitch(const ZavoLayer* layer)
{
    return layer->LayerType() == LT_SWITCH && static_cast<const SwitchLayer*>(layer)->IsFBFLayer();
}

bool HoldsChildren(const ZavoLayer* layer)
{
    // Accepts null, so callers can test a source lookup directly. The casts to GroupLayer in this
    // file rely on this test having passed.
    return layer && layer->IsGroupType();
}

// The items of a layer-order value: UUIDs each followed by "|", up to the first empty one.
std::vector<std::string> OrderItems(const char* value)
{
    // value must not be null. For example "a|b||c" gives a and b, because the empty item ends the
    // list, while "a|b" also gives both, since a last item without its bar is still taken.
    std::vector<std::string> items;
    std::string item;
    for (const char* c = value; *c; ++c) {
        if (*c != '|') {
            item += *c;
            continue;
        }
        if (item.empty())
            break;
        items.push_back(item);
        item.clear();
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

// A layer script running in the layer or below it goes on with its layer
// once the call that would delete it returns.
bool RunsALayerScript(ZavoLayer* layer)
{
    if (ZavoLayer::ScriptIsRunning(layer))
        return true;
    if (!layer->IsGroupType())
        return false;
    // Searches the whole subtree, because deleting a group takes its descendants along and the
    // running script may belong to one of them.
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        if (RunsALayerScript(group->Layer(i)))
            return true;
    return false;
}

}  // namespace

// Works through a reference to the cached pointer, so a new lookup also updates fLayerRef. The
// cached layer is reused while it is still in the document, or when there is no document to check
// against. Otherwise it is looked up again by UUID and fModDate drops to 0. The result can be
// null.
ZavoLayer* GroupLayer::ResolveSameDocumentSource()
{
    ZavoLayer*& source = fLayerRef.fSourceLayer;
    if (source && (!fDoc || IsInDocument(source)))
        return source;
    if (fDoc)
        source = fDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
    fLayerRef.fModDate = 0;
    return source;
}

// When no layer is found, result is what UpdateReferencedLayer returns to its caller. A missing
// source or an unreadable path passes baseFlag through; a source that is an ancestor, or a file
// that opens but gives no document, turns it to false.
GroupLayer::ReferenceSource GroupLayer::FindReferenceSource(bool baseFlag)
{
    ReferenceSource found;
    found.result = baseFlag;
    if (fLayerRef.fSameDoc) {
        ZavoLayer* source = ResolveSameDocumentSource();
        if (!source)
            return found;
        // A group that refers to one of its own ancestors gets no layer, so the refresh stops
        // before it copies children or settings from a group that contains it.
        for (const ZavoLayer* a = Parent(); a; a = a->Parent())
            if (a == source) {
                found.result = false;
                return found;
            }
        // The cached source may exist without a document, but it isn't handed out then: callers
        // use doc without a test once layer is set, so the two are filled in together.
        if (!fDoc)
            return found;
        found.layer = source;
        found.doc = fDoc;
        return found;
    }
    if (fLayerRef.fDocPath.IsEmpty() || !FileReadable(fLayerRef.fDocPath))
        return found;
    ZavoDoc* doc = ReferenceSourceDocument(fLayerRef.fDocPath, found.loaded);
    if (!doc) {
        found.result = false;
        return found;
    }
    found.layer = doc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
    found.doc = found.layer ? doc : nullptr;
    return found;
}

// The base test comes first. For a source in the same document the child counts are compared too,
// so a source with 4 children against 3 here is outdated. The source lookup may refresh the cached
// pointer on the way.
bool GroupLayer::IsReferenceOutdated()
{
    if (!IsReferencedLayer())
        return false;
    if (ZavoLayer::IsReferenceOutdated())
        return true;
    if (!fLayerRef.fSameDoc)
        return false;
    const ZavoLayer* source = ResolveSameDocumentSource();
    return HoldsChildren(source) && static_cast<const GroupLayer*>(source)->CountLayers() != CountLayers();
}

// With null options, as RenderMe passes, the work goes on only if the base refresh returned true,
// and no children are added or removed. With options it goes on either way. Children are brought
// up to date before FollowSourceGroup, which needs them to translate the layer order.
bool GroupLayer::UpdateReferencedLayer(ZavoLayerRefSyncOptions* options)
{
    const bool flag = ZavoLayer::UpdateReferencedLayer(options);
    if ((!options && !flag) || !IsReferencedLayer())
        return flag;
    ReferenceSource source = FindReferenceSource(flag);
    if (!source.layer)
        return source.result;
    if (options) {
        if (options->fAddNewLayers && HoldsChildren(source.layer))
            AddNewReferencedChildren(static_cast<GroupLayer*>(source.layer), source.doc);
        // Runs from the last child down, so a removal doesn't shift the indices still to be
        // visited. Children that are not references were added here and stay.
        if (options->fRemoveMissingLayers)
            for (int i = CountLayers() - 1; i >= 0; --i) {
                ZavoLayer* child = Layer(i);
                if (child->IsReferencedLayer() && !source.doc->LayerByUUID(child->fLayerRef.fLayerUUID.Buffer()))
                    DeleteChildGoneFromSource(i);
            }
        for (int i = 0; i < CountLayers(); ++i)
            (void)Layer(i)->UpdateReferencedLayer(options);
    }
    if (HoldsChildren(source.layer))
        FollowSourceGroup(static_cast<GroupLayer*>(source.layer));
    // Settings, children and layer order may have changed above, so the group is evaluated again
    // at the document's current frame.
    if (fDoc)
        SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    return flag;
}

// The document's current layer may be the child or lie inside it: the group
// takes its place rather than leave the document pointing at a deleted layer.
// A child whose script is running stays until a later update.
void GroupLayer::DeleteChildGoneFromSource(int index)
{
    ZavoLayer* child = Layer(index);
    if (RunsALayerScript(child))
        return;
    // The selection has to move before the delete, while the child can still be asked whether it
    // contains the current layer.
    if (ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr; current == child || child->IsMyChild(current))
        fDoc->SetSelLayer(this, false, true);
    delete RemoveLayer(index);
}

void GroupLayer::AddNewReferencedChildren(GroupLayer* source, ZavoDoc* sourceDoc)
{
    for (int i = 0; i < source->CountLayers(); ++i) {
        ZavoLayer* c = source->Layer(i);
        bool skip = false;
        // Skips this group and its ancestors: a copy of one of them would contain a copy of this
        // group.
        for (const ZavoLayer* a = this; a && !skip; a = a->Parent())
            skip = a == c;
        // A source child counts as present if a child here refers to it or, when it is a reference
        // itself, to the same layer it refers to.
        for (int k = 0; k < CountLayers() && !skip; ++k) {
            const PF_String& uuid = Layer(k)->fLayerRef.fLayerUUID;
            skip = uuid == c->fUUID || (c->IsReferencedLayer() && uuid == c->fLayerRef.fLayerUUID);
        }
        if (skip)
            continue;
        ZavoLayer* d = c->DuplicateLayer();
        ZavoLayerRef ref;
        ref.fLayerUUID = c->fUUID;
        const bool sameDoc = sourceDoc == fDoc;
        if (sameDoc) {
            ref.fSameDoc = true;
            ref.fSourceLayer = c;
            ref.fModDate = static_cast<uint32_t>(std::clock());
            // A new drawing of a frame-by-frame switch starts blank; it takes
            // its source's drawing when mismatched drawings are replaced.
            if (IsDrawingSwitch(this) && d->LayerType() == LT_VECTOR)
                static_cast<MeshLayer*>(d)->fMesh.Empty();
        } else {
            // For another document the reference keeps the path and the file's modification time,
            // and no pointer to the source layer is stored in it.
            ref.fDocPath = fLayerRef.fDocPath;
            ref.fModDate = ModificationTime(fLayerRef.fDocPath);
        }
        d->SetLayerRefInfo(ref);
        if (HoldsChildren(c) && HoldsChildren(d))
            MarkFullGroupAsReferenced(static_cast<GroupLayer*>(c), static_cast<GroupLayer*>(d), sameDoc,
                                      sameDoc ? "" : fLayerRef.fDocPath.Buffer());
        // Aims for the same position as in the source. If the source has three children and only
        // the first exists here, the second and third both go through AddLayer, as i equals the
        // count each time.
        if (i < CountLayers())
            InsertLayer(d, Layer(i), false, true);
        else
            AddLayer(d, true);
    }
}

// The source's group settings, and its animated layer order told in this
// group's children (the base refresh copied it with the source's UUIDs).
void GroupLayer::FollowSourceGroup(GroupLayer* source)
{
    fGroupMask = source->fGroupMask;
    fDepthSort = source->fDepthSort;
    fDistanceSort = source->fDistanceSort;
    fLayerOrderingEnabled = source->fLayerOrderingEnabled;
    fGravity = source->fGravity;
    fUseBakedPhysics = source->fUseBakedPhysics;
    const PF_String action = fLayerOrdering.fActiveAction ? fLayerOrdering.fActiveAction->fName : PF_String();
    // The action and this flag are read before the loops below switch poses and write keys, and
    // are put back afterwards, so the translation leaves both as they were.
    const bool clean = fLayerOrdering.fRefClean;
    const auto translate = [&] {
        AnimChannel* keys = fLayerOrdering.EditedChannel();
        for (int k = 0; k < keys->fNumKeys; ++k) {
            const int frame = keys->fWhen[k];
            std::string value;
            for (const std::string& item : OrderItems(fLayerOrdering.GetValue(frame))) {
                std::string mine = item;
                // An item that already names a layer in this group is kept, so a second
                // translation changes nothing. With children M1 and M2 referring to S1 and S2,
                // "S1|S2|" becomes "M1|M2|". An item with no match is written back unchanged.
                if (!LayerByUUID(item.c_str(), false))
                    for (int i = 0; i < CountLayers(); ++i)
                        if (Layer(i)->IsReferencedLayer() && item == Layer(i)->fLayerRef.fLayerUUID.Buffer()) {
                            mine = Layer(i)->fUUID.Buffer();
                            break;
                        }
                value += mine + "|";
            }
            fLayerOrdering.SetValue(frame, value.c_str());
        }
    };
    fLayerOrdering.SetActivePose("");
    translate();
    // translate works on the pose that is active, so each action is made active in turn before its
    // keys are rewritten.
    for (int a = 0; a < fLayerOrdering.CountActions(); ++a) {
        fLayerOrdering.SetActivePose(fLayerOrdering.ActionAt(a)->fName.Buffer());
        translate();
    }
    fLayerOrdering.SetActivePose(action.Buffer());
    fLayerOrdering.SetRefClean(clean);
    // Comes last, so the channel's current value is taken from the translated keys of the restored
    // action.
    fLayerOrdering.SetCurFrame(fLayerOrdering.fCurFrame, kMuteHonoured);
}
