/*
 * Stores render settings as JSON members and reads them back, with the same tables driving both
 * directions. A table row pairs a key with a pointer to a field, so one loop handles a whole
 * group. The tables are split where a member of another type comes between, because the write
 * order is the order of the tables and the single calls around them. A new bool or int setting
 * therefore needs only a row, while a text setting needs a call in both functions.
 */
#include "zavorenderoptionsjson.h"

#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "zavorenderoptions.h"

#include <cstring>

namespace {

// The members after "outputFormat" and "savePath", in file order.
struct BoolMember {
    // The row holds no value, only which field to use; `o.*m.fField` applies it to the options at
    // hand.
    const char* fKey;
    bool ZavoRenderOptions::*fField;
};
// A pointer to member carries the field's type, so int fields cannot share a table with bool ones.
struct IntMember {
    const char* fKey;
    int ZavoRenderOptions::*fField;
};

// The keys are the stored names. After renaming one, files written earlier simply lack the member,
// and the field silently keeps its value.
constexpr BoolMember kBoolsBeforeGIF[] = {
    {"useDrawMode", &ZavoRenderOptions::useDrawMode},
    {"antialiasing", &ZavoRenderOptions::antialiasing},
    {"shapeEffects", &ZavoRenderOptions::shapeEffects},
    {"layerEffects", &ZavoRenderOptions::layerEffects},
    {"variableWidths", &ZavoRenderOptions::variableWidths},
    {"halfSize", &ZavoRenderOptions::halfSize},
    {"halfFps", &ZavoRenderOptions::halfFps},
    {"reducedParticles", &ZavoRenderOptions::reducedParticles},
    {"renderMutedChannels", &ZavoRenderOptions::renderMutedChannels},
    {"extraImageQuality", &ZavoRenderOptions::extraImageQuality},
    {"useNTSCColors", &ZavoRenderOptions::useNTSCColors},
    {"dontPremultiply", &ZavoRenderOptions::dontPremultiply},
    {"enableMultithreading", &ZavoRenderOptions::enableMultithreading},
    {"excludeFills", &ZavoRenderOptions::excludeFills},
    {"excludeLines", &ZavoRenderOptions::excludeLines},
    {"excludePatchLayers", &ZavoRenderOptions::excludePatchLayers},
    {"exportLayersIndividually", &ZavoRenderOptions::exportLayersIndividually},
    {"overwriteExistingFiles", &ZavoRenderOptions::overwriteExistingFiles},
    {"exportEntireAnimation", &ZavoRenderOptions::exportEntireAnimation},
};

constexpr IntMember kGIFColours = {"animGIF_numColors", &ZavoRenderOptions::animGIF_numColors};

constexpr BoolMember kGIFSwitches[] = {
    {"animGIF_dithering", &ZavoRenderOptions::animGIF_dithering},
    {"animGIF_transparency", &ZavoRenderOptions::animGIF_transparency},
    {"animGIF_frameDifferencing", &ZavoRenderOptions::animGIF_frameDifferencing},
};

constexpr IntMember kFrameInts[] = {
    {"exportLayerCompIndex", &ZavoRenderOptions::exportLayerCompIndex},
    {"startFrame", &ZavoRenderOptions::startFrame},
    {"endFrame", &ZavoRenderOptions::endFrame},
    {"frameInc", &ZavoRenderOptions::frameInc},
    {"masterStartFrame", &ZavoRenderOptions::masterStartFrame},
    {"imgFormat", &ZavoRenderOptions::imgFormat},
    {"bufferPadding", &ZavoRenderOptions::bufferPadding},
};

// Kept apart from kFrameInts because the two codec names are written between them.
constexpr IntMember kMovieInts[] = {
    {"quality", &ZavoRenderOptions::quality},
    {"depth", &ZavoRenderOptions::depth},
};

// This must equal a key in kBoolsBeforeGIF, the one table whose read loop compares against it.
// Moving that row to another table would quietly make the member optional.
constexpr const char* kRequired = "renderMutedChannels";

}  // namespace

void WriteZavoRenderOptions(PF_JSONWriter& w, const ZavoRenderOptions& o)
{
    // The format is stored as text and not as its number, so files do not depend on how the
    // formats are numbered.
    w.writeValue("outputFormat", ZavoExportFormat::ToString(o.outputFormat).Buffer());
    w.writeFileName("savePath", o.savePath.Buffer());
    for (const BoolMember& m : kBoolsBeforeGIF)
        w.writeValue(m.fKey, o.*m.fField);
    w.writeValue(kGIFColours.fKey, o.*kGIFColours.fField);
    for (const BoolMember& m : kGIFSwitches)
        w.writeValue(m.fKey, o.*m.fField);
    for (const IntMember& m : kFrameInts)
        w.writeValue(m.fKey, o.*m.fField);
    w.writeValue("videoCodec", o.videoCodec.Buffer());
    w.writeValue("audioCodec", o.audioCodec.Buffer());
    for (const IntMember& m : kMovieInts)
        w.writeValue(m.fKey, o.*m.fField);
    w.writeValue("mediaPluginOptions", o.mediaPluginOptions.Buffer());
    w.writeValue("renderingForParentMovie", o.renderingForParentMovie);
}

// A failed read ends the reader's walk by itself (inside readRoot), so the
// members after it are never read.
bool ReadZavoRenderOptions(const PF_JSONReader& r, ZavoRenderOptions& o)
{
    PF_String format;
    (void)r.readValue("outputFormat", format, false);
    // Assigned even when the member is missing, so the format the caller had set does not survive
    // a read.
    o.outputFormat = ZavoExportFormat::FromString(format.Buffer());
    (void)r.readValue("savePath", o.savePath, false);
    // The comparison is true for a single row, which makes that member required and leaves the
    // rest optional.
    for (const BoolMember& m : kBoolsBeforeGIF)
        (void)r.readValue(m.fKey, o.*m.fField, strcmp(m.fKey, kRequired) == 0);
    (void)r.readValue(kGIFColours.fKey, o.*kGIFColours.fField, false);
    for (const BoolMember& m : kGIFSwitches)
        (void)r.readValue(m.fKey, o.*m.fField, false);
    for (const IntMember& m : kFrameInts)
        (void)r.readValue(m.fKey, o.*m.fField, false);
    (void)r.readValue("videoCodec", o.videoCodec, false);
    (void)r.readValue("audioCodec", o.audioCodec, false);
    for (const IntMember& m : kMovieInts)
        (void)r.readValue(m.fKey, o.*m.fField, false);
    (void)r.readValue("mediaPluginOptions", o.mediaPluginOptions, false);
    (void)r.readValue("renderingForParentMovie", o.renderingForParentMovie, false);
    // The result is true in every case and the single read results are discarded, so it does not
    // tell whether a member was found.
    return true;
}
