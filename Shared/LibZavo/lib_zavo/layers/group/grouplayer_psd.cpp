// Groups that mirror a layered Photoshop file: the "psd_layers" metadata lists
// the file's layers the group has turned into image-layer children; a check
// adds children for new layers, next to the child of the layer below, and
// deletes the children of layers the file no longer has. Children of layers
// still in the file stay as the user arranged them.
#include "grouplayer.h"

#include "imagelayer.h"
#include "pf_mainthreadhandoff.h"
#include "pf_psdlayeridentifier.h"
#include "pf_psdreader.h"
#include "ytpsd.h"
#include "zavodoc.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kPsdLayersKey = "psd_layers";
constexpr char kItemSeparator = '~';  // the current form; the old form joins layer ids by "|"

bool IsPSDPath(const PF_Path& path)
{
    return path.Type() == "image/x-photoshop";
}

ImageLayer* AsImageLayer(ZavoLayer* layer)
{
    return layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer) : nullptr;
}

std::vector<std::string> SplitItems(const char* text, char separator)
{
    std::vector<std::string> items(1);
    for (const char* p = text; *p; ++p) {
        if (*p == separator)
            items.emplace_back();
        else
            items.back() += *p;
    }
    return items;
}

// Whole seconds; 0 when the file's status cannot be read.
unsigned int ModificationSeconds(const PF_Path& path)
{
    struct stat status;
    return stat(path.Buffer(), &status) == 0 ? static_cast<unsigned int>(status.st_mtime) : 0;
}

PF_PsdLayerIdentifier ItemIdentifier(const std::string& item, bool currentForm)
{
    PF_PsdLayerIdentifier identifier;
    if (currentForm) {
        identifier.FromString(item.c_str());
    } else {
        int id = 0;
        identifier.fLayerID = std::sscanf(item.c_str(), "%d", &id) == 1 ? id : 0;
    }
    return identifier;
}

PF_PsdLayerIdentifier ChildIdentifier(const ImageLayer* child)
{
    PF_PsdLayerIdentifier identifier;
    identifier.FromString(child->fPSDLayerIdentifier.Buffer());
    return identifier;
}

// The old list's identifiers by the PSD layer each names now, refreshed by the
// reader; the first item to name a layer wins, and the list ends at its first
// empty item. Each item is resolved once, so that a file of thousands of
// layers is not searched once per layer and item.
std::map<int, PF_PsdLayerIdentifier> ListedLayers(PF_PsdReader& reader, const std::vector<std::string>& items,
                                                  bool currentForm)
{
    std::map<int, PF_PsdLayerIdentifier> listed;
    for (const std::string& item : items) {
        if (item.empty())
            break;
        PF_PsdLayerIdentifier identifier = ItemIdentifier(item, currentForm);
        if (const int index = reader.IdentifierToIndex(identifier); index >= 0)
            listed.emplace(index, identifier);
    }
    return listed;
}

}  // namespace

ZavoLayer* GroupLayer::FindPSDChildLayer() const
{
    for (const auto& child : fLayers) {
        if (ImageLayer* image = AsImageLayer(child.get()); image && IsPSDPath(image->SourceImage()))
            return image;
        if (child->IsGroupType())
            if (ZavoLayer* found = static_cast<GroupLayer*>(child.get())->FindPSDChildLayer())
                return found;
    }
    return nullptr;
}

ZavoLayer* GroupLayer::FindPSDLayerWithIndex(const PF_Path& path, PF_PsdReader& reader, int index) const
{
    for (const auto& child : fLayers) {
        if (ImageLayer* image = AsImageLayer(child.get());
            image && image->SourceImage() == path && ChildIdentifier(image).fIndex == index)
            return image;
        if (child->IsGroupType())
            if (ZavoLayer* found = static_cast<GroupLayer*>(child.get())->FindPSDLayerWithIndex(path, reader, index))
                return found;
    }
    return nullptr;
}

void GroupLayer::DeleteMissingPSDLayers(PF_PsdReader& reader)
{
    for (int i = CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* child = fLayers[static_cast<size_t>(i)].get();
        if (child->IsGroupType())
            static_cast<GroupLayer*>(child)->DeleteMissingPSDLayers(reader);
        ImageLayer* image = AsImageLayer(child);
        if (!image || !(image->SourceImage() == reader.fPath))
            continue;
        PF_PsdLayerIdentifier identifier = ChildIdentifier(image);
        if (reader.IdentifierToIndex(identifier) < 0) {
            RemoveLayer(image, true);
            delete image;
        }
    }
}

PF_Path GroupLayer::PSDSourcePath() const
{
    for (const auto& child : fLayers)
        if (ImageLayer* image = AsImageLayer(child.get()); image && IsPSDPath(image->SourceImage()))
            return image->SourceImage();
    if (ZavoLayer* found = FindPSDChildLayer())
        return static_cast<ImageLayer*>(found)->SourceImage();
    return PF_Path();
}

bool GroupLayer::MayCheckPSDSource() const
{
    ZavoDoc* doc = Doc();
    if (!doc || !(PF_MainThreadHandoff::IsMainThread() || doc->fLoading))
        return false;
    return fLayerRef.fLayerUUID.IsEmpty() || fLayerRef.fSameDoc;
}

void GroupLayer::LoadNewPSDLayers(bool force, bool markDocChanged)
{
    if (!MayCheckPSDSource())
        return;
    const PF_String list = fMetadata.GetString(kPsdLayersKey);
    if (list.IsEmpty())
        return;
    const bool currentForm = std::strchr(list.Buffer(), kItemSeparator) != nullptr;
    const std::vector<std::string> items = SplitItems(list.Buffer(), currentForm ? kItemSeparator : '|');
    const PF_Path path = PSDSourcePath();
    if (path.IsEmpty())
        return;
    if (!force && static_cast<unsigned int>(path.WaitForFileWritingToFinish(0)) == fModificationDate)
        return;
    PF_PsdReader reader;
    if (reader.Open(path.Buffer()) != PF_PsdReader::kOK)
        return;
    fModificationDate = ModificationSeconds(path);

    std::vector<PF_String> written;
    const std::map<int, PF_PsdLayerIdentifier> listedLayers = ListedLayers(reader, items, currentForm);
    const int count = reader.fPSD->fLayerCount;
    // Named in one pass: a file of thousands of layers would otherwise walk its
    // records once for each of them.
    const std::vector<PF_String> fullNames = reader.FullLayerNames();
    for (int g = 0; g < count; ++g) {
        const ytPSDLayer& record = reader.fPSD->fLayers[static_cast<size_t>(g)];
        if (record.fSectionType != 0)
            continue;  // a folder of the file
        const auto entry = listedLayers.find(g);
        const bool listed = entry != listedLayers.end();
        PF_PsdLayerIdentifier identifier = listed ? entry->second : PF_PsdLayerIdentifier();
        if (!listed) {
            identifier.fLayerID = record.fLayerID >= 0 ? record.fLayerID : PF_PsdLayerIdentifier::kNoLayerID;
            identifier.fFullName = fullNames[static_cast<size_t>(g)];
            identifier.fName = reader.LayerName(g);
            identifier.fIndex = g;
        }
        written.push_back(identifier.ToString());
        if (!listed)
            AddPSDChild(path, reader, g, count, markDocChanged);
    }
    fMetadata.Set(kPsdLayersKey, JoinPSDList(written).Buffer());
    DeleteMissingPSDLayers(reader);
}

PF_String GroupLayer::JoinPSDList(const std::vector<PF_String>& items)
{
    PF_String text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += kItemSeparator;
        text += items[i];
    }
    // One item holds no separator and would read back as old-form layer ids:
    // the closing separator keeps it in the current form.
    if (items.size() == 1)
        text += kItemSeparator;
    return text;
}

void GroupLayer::AddPSDChild(const PF_Path& path, PF_PsdReader& reader, int g, int count, bool markDocChanged)
{
    ZavoDoc* doc = Doc();
    if (markDocChanged)
        doc->SetDirty();
    const ytPSDLayer& record = reader.fPSD->fLayers[static_cast<size_t>(g)];
    auto* layer = new ImageLayer;
    layer->fBlendMode = PSDToZavoBlendMode(PF_String(record.fBlendKey));
    layer->SetDoc(doc);
    layer->SetName("");  // shows the name of its PSD layer
    PF_String source(path.Buffer());
    source += "*";
    source += g;
    source += "*";
    layer->SetSourceImage(source.Buffer());
    layer->fWidth = layer->fHeight = -1.0f;
    (void)layer->LoadImage(32, doc);  // a picture that fails to load shows its placeholder
    if (record.fFlags & 2)
        layer->fVisible = false;
    if (g == count - 1 || fLayers.empty()) {
        AddLayer(layer, true);
    } else if (g > 0) {
        ZavoLayer* below = FindPSDLayerWithIndex(path, reader, g - 1);
        if (below && below->Parent())
            below->Parent()->InsertLayer(layer, below, true, true);
        else
            AddLayer(layer, true);
    } else {
        InsertLayer(layer, fLayers.front().get(), false, true);
    }
}
