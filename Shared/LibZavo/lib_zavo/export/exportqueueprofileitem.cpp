/*
 * Turns one document's render settings into a JSON object and back. The boolean options run
 * through two tables that pair a key with a member, so reading and writing cannot drift apart in
 * their keys; the other members are spelled out in both methods. The layer comp choice is a single
 * index in memory but takes one of two forms in the file.
 */
#include "exportqueueprofileitem.h"

#include "exportqueueprofile.h"
#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "zavoexportformat.h"
#include "zavorendermgr.h"

ExportQueueProfileItem::ExportQueueProfileItem()
{
    // Defaults come first, so Read works on a filled set of options.
    ZavoRenderMgr::InitRenderOptions(&fOptions);
}

namespace {

// The switches in the order both the reader and the writer take them.
struct Switch {
    const char* fKey;
    // A pointer to member, applied as o.*s.fMember, lets one loop serve reading and writing on
    // whichever options object is at hand.
    bool ZavoRenderOptions::*fMember;
};

// A row added here is both read and written, and its position sets its place in the written
// object.
constexpr Switch kLeadingSwitches[] = {
    {"antialiasing", &ZavoRenderOptions::antialiasing},
    {"shapeEffects", &ZavoRenderOptions::shapeEffects},
    {"layerEffects", &ZavoRenderOptions::layerEffects},
    {"halfSize", &ZavoRenderOptions::halfSize},
    {"halfFps", &ZavoRenderOptions::halfFps},
    {"reducedParticles", &ZavoRenderOptions::reducedParticles},
    {"renderMutedChannels", &ZavoRenderOptions::renderMutedChannels},
    {"extraImageQuality", &ZavoRenderOptions::extraImageQuality},
    {"useNTSCColors", &ZavoRenderOptions::useNTSCColors},
    {"dontPremultiply", &ZavoRenderOptions::dontPremultiply},
    {"variableWidths", &ZavoRenderOptions::variableWidths},
};

// A table of its own because animGIF_numColors, which is no switch, is handled between the two
// groups. The key enableMultiThreading differs in case from its member, and the key is what
// profiles contain.
constexpr Switch kGIFSwitches[] = {
    {"animGIF_dithering", &ZavoRenderOptions::animGIF_dithering},
    {"animGIF_transparency", &ZavoRenderOptions::animGIF_transparency},
    {"animGIF_frameDifferencing", &ZavoRenderOptions::animGIF_frameDifferencing},
    {"overwriteExistingFiles", &ZavoRenderOptions::overwriteExistingFiles},
    {"enableMultiThreading", &ZavoRenderOptions::enableMultithreading},
};

// The index may not fit the list, which can be empty: index 3 in a list of three gives the empty
// text, as does a negative one.
const char* EntryOrEmpty(const PF_StringList& list, int index)
{
    return index >= 0 && index < list.Count() ? list[index] : "";
}

// A text member must be a JSON string, as the bools must be true or false: a
// path read takes strings only, where a text read would take any value.
bool ReadString(const PF_JSONReader& reader, const char* key, PF_String& out)
{
    PF_Path text;
    if (!reader.readValue(key, text, false))
        return false;
    // Reached only after a successful read, so a missing member leaves the caller's text as it
    // was.
    out = text;
    return true;
}

}  // namespace

void ExportQueueProfileItem::Read(const PF_JSONReader& reader)
{
    ZavoRenderOptions& o = fOptions;
    reader.readValue("docPath", fDocPath, false);
    for (const Switch& s : kLeadingSwitches) {
        // Profiles always carry this one; its absence marks a file of another kind.
        const bool required = s.fMember == &ZavoRenderOptions::renderMutedChannels;
        reader.readValue(s.fKey, o.*s.fMember, required);
    }
    reader.readValue("animGIF_numColors", o.animGIF_numColors, false);
    for (const Switch& s : kGIFSwitches)
        reader.readValue(s.fKey, o.*s.fMember, false);
    PF_String format;
    ReadString(reader, "outputFormatName", format);
    o.outputFormat = ZavoExportFormat::FromString(format.Buffer());
    ReadString(reader, "mediaPluginOptions", o.mediaPluginOptions);
    reader.readValue("exportEntireAnimation", o.exportEntireAnimation, false);
    reader.readValue("startFrame", o.startFrame, false);
    reader.readValue("endFrame", o.endFrame, false);
    // The fallback is built from the document's path and the output format, so docPath and
    // outputFormatName must be read before this point.
    if (!reader.readValue("savePath", o.savePath, false))
        o.savePath = ZavoExportFormat::CorrectPathForFormat(fDocPath, o.outputFormat);
    // When exportAllLayerComps is present it decides alone: true gives kAllLayerComps, false gives
    // -1, and an index beside it is ignored.
    bool all = false;
    if (reader.readValue("exportAllLayerComps", all, false))
        o.exportLayerCompIndex = all ? ExportQueueProfile::kAllLayerComps : -1;
    else
        reader.readValue("exportLayerCompIndex", o.exportLayerCompIndex, false);
}

void ExportQueueProfileItem::Write(PF_JSONWriter& writer) const
{
    const ZavoRenderOptions& o = fOptions;
    writer.startObject();
    writer.writeFileName("docPath", fDocPath.Buffer());
    writer.writeFileName("savePath", o.savePath.Buffer());
    for (const Switch& s : kLeadingSwitches)
        writer.writeValue(s.fKey, o.*s.fMember);
    writer.writeValue("animGIF_numColors", o.animGIF_numColors);
    for (const Switch& s : kGIFSwitches)
        writer.writeValue(s.fKey, o.*s.fMember);
    writer.writeValue("outputFormatName", ZavoExportFormat::ToString(o.outputFormat).Buffer());
    writer.writeValue("mediaPluginOptions", o.mediaPluginOptions.Buffer());
    writer.writeValue("exportEntireAnimation", o.exportEntireAnimation);
    writer.writeValue("startFrame", o.startFrame);
    writer.writeValue("endFrame", o.endFrame);
    const int comp = o.exportLayerCompIndex;
    // An index of -1 writes exportAllLayerComps as false and 20000 writes it as true, which Read
    // turns back into the same values. An index of 2 is written as itself with the ID and name of
    // that comp.
    if (comp < 0 || comp == ExportQueueProfile::kAllLayerComps) {
        writer.writeValue("exportAllLayerComps", comp == ExportQueueProfile::kAllLayerComps);
    } else {
        writer.writeValue("exportLayerCompIndex", comp);
        // Read takes back only the index; the ID and the name are written from the lists and are
        // empty when the lists do not reach that far.
        writer.writeValue("exportLayerCompID", EntryOrEmpty(fLayerCompIDs, comp));
        writer.writeValue("exportLayerCompName", EntryOrEmpty(fLayerCompNames, comp));
    }
    writer.endObject();
}
