// A group in JSON documents (its own keys and the child layer objects) and its
// exports.
#include "grouplayer.h"

#include "pendingseparatorstream.h"
#include "pf_iostream.h"
#include "svgtext.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayerfactory.h"

#include <algorithm>
#include <string>

namespace {

void WriteChannel(ZavoDocWriter& writer, const char* key, AnimChannel& channel)
{
    writer.writeKey(key);
    channel.Save(writer, true, false);
}

// Both results are dropped: a channel that cannot be read does not stop the rest of the group from
// loading.
void ReadChannel(const ZavoDocReader& reader, const char* key, AnimChannel& channel)
{
    (void)reader.readObject(key, false, [&] { (void)channel.Load(reader, true, false); });
}

void WriteText(PF_IoStream* stream, const std::string& text)
{
    if (!stream->fReadOnly)
        (void)stream->WriteBytes(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// One animated channel is enough to have all three written: two zoom keys save track and roll as
// well, while a single key on each saves none of them.
bool GroupLayer::CameraChannelsAnimated() const
{
    return fCameraTrack.CountKeys() > 1 || fCameraZoom.CountKeys() > 1 || fCameraRoll.CountKeys() > 1;
}

void GroupLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "GroupLayer");
    writer.writeValue("expanded", fExpanded);
    writer.writeValue("group_mask", fGroupMask);
    writer.writeValue("depth_sort", fDepthSort);
    writer.writeValue("distance_sort", fDistanceSort);
    // Written only when on, so a document without the key leaves the decision to the number of
    // order keys that LoadCommon finds.
    if (fLayerOrderingEnabled)
        writer.writeValue("animated_layer_order", true);
    WriteChannel(writer, "layer_ordering", fLayerOrdering);
    WriteChannel(writer, "enable_physics", fEnablePhysics);
    writer.writeKey("gravity");
    writer.write(fGravity);
    writer.writeValue("use_baked_physics", fUseBakedPhysics);
    writer.writeValue("modification_date", fModificationDate);
    if (CameraChannelsAnimated()) {
        WriteChannel(writer, "camera_track", fCameraTrack);
        WriteChannel(writer, "camera_zoom", fCameraZoom);
        WriteChannel(writer, "camera_roll", fCameraRoll);
    }
    SaveChildren(writer);
}

void GroupLayer::SaveChildren(ZavoDocWriter& writer)
{
    // No "layers" key is written at all, and LoadChildren under the same flag leaves the present
    // children in place.
    if (fShallowSnapshot)
        return;
    writer.writeKey("layers");
    writer.startArray();
    for (auto& child : fLayers)
        child->Save(writer, nullptr);
    writer.endArray();
}

bool GroupLayer::LoadSelf(const ZavoDocReader& reader)
{
    fLoading = true;
    LoadCommon(reader);
    // LoadCommon clears the flag on its way out, so it is raised again for the camera channels.
    fLoading = true;
    ReadChannel(reader, "camera_track", fCameraTrack);
    ReadChannel(reader, "camera_zoom", fCameraZoom);
    ReadChannel(reader, "camera_roll", fCameraRoll);
    fLoading = false;
    return true;
}

void GroupLayer::LoadCommon(const ZavoDocReader& reader)
{
    fLoading = true;
    (void)reader.readValue("expanded", fExpanded, false);
    (void)reader.readValue("group_mask", fGroupMask, false);
    (void)reader.readValue("depth_sort", fDepthSort, false);
    (void)reader.readValue("distance_sort", fDistanceSort, false);
    (void)reader.readValue("animated_layer_order", fLayerOrderingEnabled, false);
    ReadChannel(reader, "layer_ordering", fLayerOrdering);
    ReadChannel(reader, "enable_physics", fEnablePhysics);
    (void)reader.readValue("modification_date", fModificationDate, false);
    (void)reader.readValue("gravity", fGravity, false);
    (void)reader.readValue("use_baked_physics", fUseBakedPhysics, false);
    LoadChildren(reader);
    // More than one order key enables the animated order whatever the stored switch said; with one
    // key or none the switch stays as read.
    if (fLayerOrdering.CountKeys() > 1)
        fLayerOrderingEnabled = true;
    fLoading = false;
}

void GroupLayer::LoadChildren(const ZavoDocReader& reader)
{
    // The earlier value is put back at the end instead of false, because LoadCommon is still
    // loading when this returns.
    const bool wasLoading = fLoading;
    fLoading = true;
    // The drawing order holds plain pointers to the children, so it is emptied before their owners
    // are destroyed.
    fDepthList.clear();
    if (!fShallowSnapshot) {
        while (!fLayers.empty())
            fLayers.pop_back();
        ChildListChanged();
    }
    (void)reader.readArray("layers", false, [&](unsigned int) {
        (void)reader.readObject(false, [&] {
            const char* type = nullptr;
            (void)reader.readValue("type", type, false);
            // The factory reports an unknown type on standard error.
            std::unique_ptr<ZavoLayer> child(ZavoLayerFactory::createObject(type));
            // An entry the factory cannot make is skipped, and the remaining children still load.
            if (!child)
                return;
            // Document and parent are set before Load, so the child can consult them while it
            // reads; IsLoadedInsideAnotherLoad, for one, depends on the parent. Children of the
            // document's root get no parent.
            child->SetDoc(Doc());
            child->SetParent(fDocumentRoot ? nullptr : this);
            // Ownership passes to AddLayer only after a successful load; a child that fails is
            // deleted here by its unique_ptr.
            if (child->Load(reader))
                AddLayer(child.release(), false);
        });
    });
    // One sort for the whole list: sorting after every child would make the
    // load quadratic in the number of children.
    FullDepthSort(nullptr);
    fLoading = wasLoading;
}

// HTML5 and FBX have writers of their own that walk the child list from the bottom. SVG wraps the
// children in a g element and the other types write the children alone, both in drawing order. The
// group's own fVisible is not tested here; for a nested group the parent's child filter does that.
void GroupLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    if (fEditOnly)
        return;
    const auto exports = [type](ZavoLayer* child) {
        return child->SupportsExportType(type) && child->fVisible && !child->fEditOnly;
    };
    if (type == ET_HTML5) {
        ExportHTML5(stream, message);
        return;
    }
    if (type == ET_FBX) {
        ExportFBX(stream, message);
        return;
    }
    if (type != ET_SVG) {
        for (ZavoLayer* child : fDepthList)
            if (exports(child))
                child->Export(stream, type, message);
        return;
    }
    WriteText(stream, "<g id=\"" + SVGText::Id(Name(), UUID()) + "\"" + SVGText::OpacityAttribute(fAlpha.value) + ">\n");
    ++stream->fIndent;
    for (ZavoLayer* child : fDepthList)
        if (exports(child))
            child->Export(stream, type, message);
    // Clamped at 0, so the indent cannot turn negative even if a child's export left it lower than
    // it was.
    stream->fIndent = std::max(stream->fIndent - 1, 0);
    WriteText(stream, "</g>\n");
}

// The group's object of the HTML5 layer array, its children in list order.
void GroupLayer::ExportHTML5(PF_IoStream* stream, PF_Message& message)
{
    // Comma, backslash and line feed: a backslash at the end of a line continues a JavaScript
    // string literal over the break, and each line break written in this method has one.
    static constexpr char kSeparator[] = ",\\\n";
    if (!fVisible)
        return;
    WriteText(stream, "{\"_pfType_\":");
    stream->WriteJSQuoteString("GroupLayer");
    WriteText(stream, kSeparator);
    ExportGenerics(stream, ET_HTML5, message);
    stream->JSONWrite("groupMask", fGroupMask, true);
    if (fMetadata.HasKey("page_ending"))
        stream->JSONWrite("pageEnding", fMetadata.GetInt("page_ending"), true);
    // The array is the object's last member, so only the closing bracket and brace follow the
    // children.
    WriteText(stream, "\"layers\":[\\\n");
    // A child with nothing to write leaves no empty element in the array.
    PendingSeparatorStream children(stream, kSeparator);
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* child = Layer(i);
        if (!child->SupportsExportType(ET_HTML5) || !child->fVisible || child->fEditOnly)
            continue;
        // Reached only by children that passed the filter, so a hidden or edit-only child begins
        // no piece and takes no part in the separators.
        children.BeginPiece();
        child->Export(&children, ET_HTML5, message);
    }
    WriteText(stream, "\\\n]}");
}
