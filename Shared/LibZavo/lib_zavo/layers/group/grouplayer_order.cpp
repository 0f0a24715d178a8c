// The drawing order of a group: depth and distance sorts, the animated layer
// order and the rewrites of its values ("UUID|UUID|...", or child indexes in
// the legacy text format).
#include "grouplayer.h"

#include "saturatedframe.h"
#include "zavodoc.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_set>

namespace {

// Keeps fDepthList, the children in sorted order, and the text keys that the animated order is
// read from. FullDepthSort refills the list from fLayers, and DepthSort then arranges it by camera
// or by the animated order, or leaves it and passes the call on to nested groups. The list holds
// plain pointers, so it has to be rebuilt when children come or go. Changes to the order text go
// through RewriteLayerOrdering, which covers the channel's own keys and those of its actions.
constexpr float kSortTolerance = 0.000001f;

// The fields of a value up to the first empty one.
std::vector<std::string> Fields(const char* value)
{
    // A null value gives no fields; "a|b|" and "a|b||c" both give a and b, so a closing bar adds
    // nothing.
    std::vector<std::string> fields;
    const std::string text(value ? value : "");
    size_t start = 0;
    while (start < text.size()) {
        const size_t bar = text.find('|', start);
        std::string field = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (field.empty())
            break;
        fields.push_back(std::move(field));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return fields;
}

// Field i of a value split at "|" (empty fields included); empty when absent.
std::string FieldAt(const std::string& text, int i)
{
    size_t start = 0;
    for (int k = 0; k < i; ++k) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            return {};
        start = bar + 1;
    }
    // Without a further bar, find returns npos and the length runs past the end, where substr
    // clips it; "a||c" has c as field 2.
    return text.substr(start, text.find('|', start) - start);
}

bool IsSortedGroupType(const ZavoLayer* layer)
{
    return layer->LayerType() == LT_GROUP || layer->LayerType() == LT_BONE;
}

}  // namespace

void GroupLayer::RebuildDepthList()
{
    fDepthList.clear();
    for (auto& child : fLayers)
        fDepthList.push_back(child.get());
}

// DepthSort alone starts from the list as last arranged; refilling first is what returns the group
// to child order when depth sorting is switched off.
void GroupLayer::FullDepthSort(ZavoDoc* doc)
{
    RebuildDepthList();
    DepthSort(doc);
}

void GroupLayer::SetDepthSorted(bool on)
{
    fDepthSort = on;
    FullDepthSort(nullptr);
}

void GroupLayer::EnableLayerOrdering(bool on)
{
    fLayerOrderingEnabled = on;
    if (!on)
        fLayerOrdering.ClearOwnKeys(TotalTimingOffset());
}

// A second key in an unused order would turn the option on when the group is
// read again.
bool GroupLayer::IsUnusedLayerOrder(const ZavoLayer* layer, const AnimChannel* channel)
{
    if (!layer || !layer->IsGroupType())
        return false;
    const auto* group = static_cast<const GroupLayer*>(layer);
    return channel == &group->fLayerOrdering && !group->fLayerOrderingEnabled;
}

bool GroupLayer::IsLayerOrdered() const
{
    if (fDepthSort || !fLayerOrderingEnabled || !IsSortedGroupType(this))
        return false;
    if (fLayerOrdering.CountKeys() == 0) {
        (void)fLayerOrdering.GetKeyWhen(0);  // reports the empty channel
        return false;
    }
    return true;
}

void GroupLayer::SetDepthSortDoc(ZavoDoc* doc)
{
    // DepthSort falls back on this document when called with null; passing null here clears it
    // throughout the nested groups.
    fDepthSortDoc = doc;
    for (auto& child : fLayers)
        if (child->IsGroupType())
            static_cast<GroupLayer*>(child.get())->SetDepthSortDoc(doc);
}

// Another document (one a script loaded, say) lends its camera to this sort
// only: the group keeps no pointer that would outlive that document.
void GroupLayer::DepthSort(ZavoDoc* doc)
{
    if (doc && doc == Doc())
        fDepthSortDoc = doc;
    if (!doc)
        doc = fDepthSortDoc;
    if (fDepthSort) {
        SortByCamera(doc);
    } else if (fLayerOrderingEnabled) {
        ApplyAnimatedOrder();
    } else {
        for (ZavoLayer* child : fDepthList)
            if (IsSortedGroupType(child))
                static_cast<GroupLayer*>(child)->DepthSort(doc);
    }
}

void GroupLayer::SortByCamera(ZavoDoc* doc)
{
    PF_Vector3 eye(0.0f, 0.0f, 3.732051f);
    PF_Vector3 direction(0.0f, 0.0f, -1.0f);
    if (doc)
        doc->DepthEye(&eye, &direction);
    const int frame = Saturated(static_cast<long long>(CurFrame()) - TotalTimingOffset());
    std::vector<float> keys(fDepthList.size());
    for (size_t i = 0; i < fDepthList.size(); ++i) {
        ZavoLayer* child = fDepthList[i];
        PF_Matrix m;
        child->GetFullTransform(frame, &m, nullptr);
        const PF_BBox box = child->Bounds(frame, false);
        const PF_Vector3 c((box.fMin.x + box.fMax.x) * 0.5f, (box.fMin.y + box.fMax.y) * 0.5f,
                           (box.fMin.z + box.fMax.z) * 0.5f);
        PF_Vector3 p = c;
        m.Transform(p);
        const PF_Vector3 v = p - eye;
        // Distance counts the sideways offset, depth does not: with the eye at (0, 0, 3) looking
        // down -z, a centre at (4, 0, 0) has distance 5 but depth 3.
        keys[i] = fDistanceSort ? v.Mag() : v.Dot(direction);
        if (IsSortedGroupType(child))
            static_cast<GroupLayer*>(child)->DepthSort(doc);
    }
    // Insertion sort towards descending keys: stable within the tolerance, and
    // linear when nothing moved since the last frame.
    for (size_t k = 1; k < fDepthList.size(); ++k)
        for (size_t p = k; p > 0 && keys[p] > keys[p - 1] + kSortTolerance; --p) {
            // Key and child move together so that keys[p] stays the key of fDepthList[p]; keys 1,
            // 3, 2 become 3, 1, 2 and then 3, 2, 1, farthest first.
            std::swap(keys[p], keys[p - 1]);
            std::swap(fDepthList[p], fDepthList[p - 1]);
        }
}

void GroupLayer::ApplyAnimatedOrder()
{
    const std::string value(fLayerOrdering.value.Buffer());
    fDepthList.clear();
    std::unordered_set<const ZavoLayer*> placed;
    // Looks at no more fields than there are children, and skips an empty field instead of
    // stopping there.
    for (int i = 0; i < CountLayers(); ++i) {
        const std::string field = FieldAt(value, i);
        if (field.empty())
            continue;
        ZavoLayer* child = LayerByUUID(field.c_str(), false);
        if (child && placed.insert(child).second)
            fDepthList.push_back(child);
    }
    // Children the value does not name follow in child order, so none is lost: with A, B and C,
    // "C|A|" gives C, A, B.
    if (fDepthList.size() < fLayers.size())
        for (auto& child : fLayers)
            if (!placed.count(child.get()))
                fDepthList.push_back(child.get());
}

// Hands the fields of a key to rewrite and stores the text it returns as the whole new value, so
// whatever rewrite leaves out is gone, as are fields after the first empty one.
void GroupLayer::RewriteLayerOrdering(
    const std::function<std::string(const std::vector<std::string>&)>& rewrite, bool skipActionFrame0)
{
    const auto rewriteKeys = [&](AnimString& channel, bool isAction) {
        for (int id = 0; id < channel.fNumKeys; ++id) {
            if (isAction && skipActionFrame0 && channel.fWhen[id] == 0)
                continue;
            PF_String& slot = channel.fVals[id];
            slot = rewrite(Fields(slot.Buffer())).c_str();
        }
    };
    rewriteKeys(fLayerOrdering, false);
    for (int i = 0; i < fLayerOrdering.CountActions(); ++i)
        rewriteKeys(*static_cast<AnimString*>(fLayerOrdering.ActionAt(i)), true);
    // Evaluates the channel again at its present frame, as ApplyAnimatedOrder reads its current
    // value and not the keys changed here.
    fLayerOrdering.SetCurFrame(fLayerOrdering.fCurFrame, kMuteHonoured);
}

void GroupLayer::RemoveFromOrdering(const char* uuid)
{
    const std::string removed(uuid ? uuid : "");
    RewriteLayerOrdering(
        [&](const std::vector<std::string>& fields) {
            std::string out;
            for (const std::string& field : fields)
                if (field != removed)
                    out += field + "|";
            return out;
        },
        false);
}

// Places a new child in the order keys, right after the child below it where a key names that one,
// else by position. The index is the layer's place in fLayers, so index - 1 is the child below.
void GroupLayer::InsertNewLayerIntoOrdering(ZavoLayer* layer, int index)
{
    if (fDepthSort || !fLayerOrderingEnabled || !IsSortedGroupType(this) || fLoading)
        return;
    if (fLayerOrdering.CountKeys() == 0) {
        (void)fLayerOrdering.GetKeyWhen(0);  // reports the empty channel
        return;
    }
    const std::string added(layer->UUID());
    std::string anchor;
    if (index > 0 && index - 1 < CountLayers()) {
        const std::string below(fLayers[static_cast<size_t>(index - 1)]->UUID());
        if (below != added && LayerByUUID(below.c_str(), false))
            anchor = below;
    }
    // Fields that name no child are dropped, and so is the added UUID itself, so the layer cannot
    // end up listed twice.
    const auto names = [&](const std::string& field) {
        return field != added && LayerByUUID(field.c_str(), false) != nullptr;
    };
    RewriteLayerOrdering(
        [&](const std::vector<std::string>& fields) {
            std::string out;
            bool anchored = false;
            for (const std::string& field : fields)
                anchored |= !anchor.empty() && field == anchor;
            // With B as anchor and N added, "C|B|A|" becomes "C|B|N|A|".
            if (anchored) {
                for (const std::string& field : fields) {
                    if (!names(field))
                        continue;
                    out += field + "|";
                    if (field == anchor)
                        out += added + "|";
                }
                return out;
            }
            // The position counts kept fields: index 1 turns "A|B|" into "A|N|B|". A key with
            // fewer kept fields than index stays without the layer, which ApplyAnimatedOrder then
            // appends.
            int count = 0;
            for (const std::string& field : fields) {
                if (!names(field))
                    continue;
                if (count == index) {
                    out += added + "|";
                    ++count;
                }
                out += field + "|";
                ++count;
            }
            if (count == index)
                out += added + "|";
            return out;
        },
        false);
    MarkModified();
}

// Turns UUIDs into places in fLayers: with children A, B and C, "C|A|" becomes "2|0|". Action keys
// at frame 0 are skipped here and on the way back, so they keep their text.
void GroupLayer::ConvertLayerOrderingToIDs()
{
    RewriteLayerOrdering(
        [&](const std::vector<std::string>& fields) {
            std::string out;
            std::unordered_set<const ZavoLayer*> written;
            for (const std::string& field : fields) {
                ZavoLayer* layer = LayerByUUID(field.c_str(), true);
                if (!layer || !written.insert(layer).second)
                    continue;
                int index = -1;
                for (int i = 0; i < CountLayers(); ++i)
                    if (fLayers[static_cast<size_t>(i)].get() == layer)
                        index = i;
                out += std::to_string(index) + "|";
            }
            return out;
        },
        true);
    MarkModified();
}

void GroupLayer::ConvertLayerOrderingToUUIDs()
{
    RewriteLayerOrdering(
        [&](const std::vector<std::string>& fields) {
            std::string out;
            std::unordered_set<int> written;
            for (const std::string& field : fields) {
                char* end = nullptr;
                const long parsed = std::strtol(field.c_str(), &end, 10);
                // The whole field has to be a number: "2x" gives -1 and is dropped below, like a
                // repeated index or one past the last child.
                const int index = end != field.c_str() && *end == '\0' ? static_cast<int>(parsed) : -1;
                if (index < 0 || index >= CountLayers() || !written.insert(index).second)
                    continue;
                out += std::string(fLayers[static_cast<size_t>(index)]->UUID()) + "|";
            }
            return out;
        },
        true);
    MarkModified();
}
