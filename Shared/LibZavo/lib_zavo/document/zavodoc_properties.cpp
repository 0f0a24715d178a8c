// The project properties and the other document-level sections that undo
// snapshots carry: their JSON form under "project_data", "metadata",
// "animated_values", "layercomps" and "styles".
#include "zavodoc.h"

#include "layercomp.h"
#include "m_style.h"
#include "missingmedialog.h"
#include "pf_message.h"
#include "pf_regularfile.h"
#include "zavodoclimits.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavorenderoptions.h"

#include <utility>

namespace {

// Each component on its own: an absent one keeps its value.
void ReadColor(const ZavoDocReader& reader, const char* key, rgb_color& color)
{
    reader.readObject(key, false, [&] {
        reader.readValue("r", color.r, false);
        reader.readValue("g", color.g, false);
        reader.readValue("b", color.b, false);
        reader.readValue("a", color.a, false);
    });
}

}  // namespace

// Gives the path that style files are resolved against: the path of the stream in use if it has
// one, else the document's own. WriteStyles and ReadStyles both call it, so a style is saved and
// loaded by the same rule. The string is returned by value, so a caller that uses Buffer() has to
// keep it in a local.
PF_String ZavoDoc::StyleBasePath(const PF_Path& streamPath) const
{
    return streamPath.IsEmpty() ? PF_String(fPath) : PF_String(streamPath);
}

// SaveToWriter passes `whole` as true, the undo snapshot as false. A snapshot therefore holds only
// size, frame range, rate and background color, and undo leaves the settings in the `whole` block
// as they are. Each key here has its counterpart in ReadProjectData; change both together.
void ZavoDoc::WriteProjectData(ZavoDocWriter& w, bool whole) const
{
    w.writeKey("project_data");
    w.startObject();
    w.writeValue("width", fWidth);
    w.writeValue("height", fHeight);
    w.writeValue("start_frame", fStartFrame);
    w.writeValue("end_frame", fEndFrame);
    w.writeValue("fps", fFps);
    w.writeValue("back_color", fBackCol);
    if (whole) {
        const ZavoRenderStyle& style = *fGlobalRenderStyle;
        w.writeValue("noise_grain", fNoiseGrain);
        w.writeValue("pixelation", fPixelation);
        w.writeValue("antialiasing", fAntialiasing);
        w.writeValue("depth_sort", fDepthSort);
        w.writeValue("distance_sort", fDistanceSort);
        w.writeValue("depth_of_field", fDepthOfField);
        w.writeValue("focus_distance", fFocusDistance);
        w.writeValue("focus_range", fFocusRange);
        w.writeValue("focus_blur", fFocusBlur);
        w.writeValue("global_render_style_fill_style", style.fFillStyle);
        w.writeValue("global_render_style_line_style", style.fLineStyle);
        w.writeValue("global_render_style_layer_style", style.fLayerStyle);
        w.writeValue("global_render_style_minimize_randomness", style.fMinimizeRandomness);
        w.writeValue("stereo_mode", fStereoMode);
        w.writeValue("stereo_separation", fStereoSeparation);
        w.writeValue("extra_swf_frame", fExtraSWFFrame);
        w.writeValue("color_palette", fColorPalette.Buffer());
        w.writeValue("soundtrack", fSoundtrack);
    }
    w.endObject();
}

// A key that is absent leaves its member unchanged, so a short or older section loads over the
// present values. Nothing is range-checked here; HasValidFrame judges size and rate separately.
void ZavoDoc::ReadProjectData(const ZavoDocReader& r, bool whole)
{
    r.readObject("project_data", false, [&] {
        r.readValue("width", fWidth, false);
        r.readValue("height", fHeight, false);
        r.readValue("start_frame", fStartFrame, false);
        r.readValue("end_frame", fEndFrame, false);
        r.readValue("fps", fFps, false);
        ReadColor(r, "back_color", fBackCol);
        // This return leaves only the lambda. The soundtrack test after the block still runs for a
        // snapshot, on the path the document already holds.
        if (!whole)
            return;
        ZavoRenderStyle& style = *fGlobalRenderStyle;
        r.readValue("noise_grain", fNoiseGrain, false);
        r.readValue("pixelation", fPixelation, false);
        r.readValue("antialiasing", fAntialiasing, false);
        r.readValue("depth_sort", fDepthSort, false);
        r.readValue("distance_sort", fDistanceSort, false);
        r.readValue("depth_of_field", fDepthOfField, false);
        r.readValue("focus_distance", fFocusDistance, false);
        r.readValue("focus_range", fFocusRange, false);
        r.readValue("focus_blur", fFocusBlur, false);
        r.readValue("global_render_style_fill_style", style.fFillStyle, false);
        r.readValue("global_render_style_line_style", style.fLineStyle, false);
        r.readValue("global_render_style_layer_style", style.fLayerStyle, false);
        r.readValue("global_render_style_minimize_randomness", style.fMinimizeRandomness, false);
        r.readValue("stereo_mode", fStereoMode, false);
        r.readValue("stereo_separation", fStereoSeparation, false);
        r.readValue("extra_swf_frame", fExtraSWFFrame, false);
        r.readValue("color_palette", fColorPalette, false);
        r.readValue("soundtrack", fSoundtrack, false, false);
    });
    // A soundtrack that is not there plays as silence; the user hears of it.
    if (!fSoundtrack.IsEmpty() && !PF_RegularFile::Exists(fSoundtrack.Buffer()))
        MissingMediaLog::Record(fSoundtrack.Buffer());
}

// A size or rate a file made up would reach divisions and image allocations.
bool ZavoDoc::HasValidFrame() const
{
    // The start and end frames take no part in this test; only the two sides and the rate do.
    return ZavoDocLimits::FrameSideFits(fWidth) && ZavoDocLimits::FrameSideFits(fHeight) &&
           ZavoDocLimits::FpsFits(fFps);
}

void ZavoDoc::WriteAnimatedValues(ZavoDocWriter& w)
{
    w.writeKey("animated_values");
    w.startObject();
    // Keys and channels come from the table in AnimatedValues, which ReadAnimatedValues walks too,
    // so the two directions can't drift apart.
    for (const auto& [key, channel] : AnimatedValues()) {
        w.writeKey(key);
        channel->Save(w, true, false);
    }
    w.endObject();
}

void ZavoDoc::ReadAnimatedValues(const ZavoDocReader& r)
{
    r.readObject("animated_values", false, [&] {
        // The loop goes over the known channels, not over the keys found in the data: an unknown
        // key is passed over and a missing one leaves its channel as it was. The flags given to
        // Load are the same pair that WriteAnimatedValues gives to Save. `channel = channel`
        // copies the pointer because C++17 does not let a lambda capture a structured binding
        // directly.
        for (const auto& [key, channel] : AnimatedValues())
            r.readObject(key, false, [&r, channel = channel] { channel->Load(r, true, false); });
    });
}

std::array<std::pair<const char*, AnimChannel*>, 5> ZavoDoc::AnimatedValues()
{
    // The pointers lead into this document and are good only while it lives. A new channel needs
    // an entry here and a larger array size in the signature and the header; writing and reading
    // then follow. The strings are the stored keys, so renaming one makes existing data under the
    // old key go unread.
    return {{{"camera_track", &fCameraTrack},
             {"camera_zoom", &fCameraZoom},
             {"camera_roll", &fCameraRoll},
             {"camera_pan_tilt", &fCameraPanTilt},
             {"timeline_markers", &fTimelineMarkers}}};
}

void ZavoDoc::WriteLayerComps(ZavoDocWriter& w) const
{
    w.writeKey("layercomps");
    w.startArray();
    for (const auto& comp : fLayerComps)
        comp->Save(w);
    w.endArray();
}

void ZavoDoc::ReadLayerComps(const ZavoDocReader& r)
{
    // Entries are appended to fLayerComps, so a caller that wants to replace the list clears it
    // first, as LoadDocUndoableProperties does.
    r.readArray("layercomps", false, [&](unsigned) {
        r.readObject(true, [&] {
            auto comp = std::make_unique<LayerComp>();
            comp->Load(r);
            fLayerComps.push_back(std::move(comp));
        });
    });
}

void ZavoDoc::WriteStyles(ZavoDocWriter& w)
{
    // Held in a local for the whole loop, since each Save gets a bare pointer into it.
    const PF_String basePath = StyleBasePath(w.fDocPath);
    w.writeKey("styles");
    w.startArray();
    for (const auto& style : fStyles)
        style->Save(w, false, false, basePath.Buffer());
    w.endArray();
}

void ZavoDoc::ReadStyles(const ZavoDocReader& r)
{
    const PF_String basePath = StyleBasePath(r.fDocPath);
    r.readArray("styles", false, [&](unsigned) {
        r.readObject(true, [&] {
            auto style = std::make_unique<M_Style>(0);
            // A style that fails to load is destroyed with its unique_ptr and skipped; the entries
            // after it are still read.
            if (!style->Load(r, false, false, basePath.Buffer(), this))
                return;
            // release() gives up ownership here, so from this call on the style is AddStyle's to
            // keep.
            AddStyle(style.release());
        });
    });
}

// Counterpart of LoadDocUndoableProperties. Empty metadata gets no key at all, and the loader
// takes the missing key to mean empty. Action references go out with `stampNow` false, so taking a
// snapshot does not alter their times.
void ZavoDoc::SaveDocUndoableProperties(ZavoDocWriter& writer)
{
    WriteProjectData(writer, false);
    if (fMetadata.CountKeys() > 0) {
        writer.writeKey("metadata");
        writer.writeItem(fMetadata);
    }
    WriteAnimatedValues(writer);
    WriteLayerComps(writer);
    WriteActionReferences(writer, false);
    WriteStyles(writer);
}

// Puts the document back to what SaveDocUndoableProperties wrote. The lists are emptied before
// they are read because their readers append; without that, an undo would double the layer comps.
void ZavoDoc::LoadDocUndoableProperties(const ZavoDocReader& reader, bool keepStyles)
{
    ReadProjectData(reader, false);
    CutScriptsLooseFromMetadata();
    // Reading an absent key changes nothing, so the message is reset first. Otherwise metadata
    // added after a snapshot with no metadata would survive the undo.
    fMetadata = PF_Message();
    reader.readValue("metadata", fMetadata, false);
    ReadAnimatedValues(reader);
    fLayerComps.clear();
    ReadLayerComps(reader);
    fActionRefs.clear();
    ReadActionReferenceList(reader);
    // With `keepStyles` the present style objects stay alive, and so pointers to them,
    // gSelectedStyle included, stay valid.
    if (keepStyles)
        return;
    // gSelectedStyle is a plain pointer, so it has to be dropped before clear() destroys its
    // target. It is compared with this document's styles only; a selection that belongs elsewhere
    // is left alone.
    for (const auto& style : fStyles)
        if (gSelectedStyle == style.get())
            gSelectedStyle = nullptr;
    fStyles.clear();
    ReadStyles(reader);
}
