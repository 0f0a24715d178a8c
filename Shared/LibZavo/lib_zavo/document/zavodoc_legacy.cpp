// The document level of the legacy text format: writing it in any version.
#include "zavodoc.h"

#include "channeltextio.h"
#include "audiolayer.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "m_style.h"
#include "pf_datetime.h"
#include "pf_iostream.h"
#include "zavolayer.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kNewestLegacyVersion = 56;
constexpr const char* kMarkerPose = "__ZavoDoc_Timeline_Markers__";

// The frame of the key in force at frame 0: the key at 0, else the last one
// before it, else the first key.
int KeyFrameInForceAtZero(const AnimChannel& channel)
{
    int found = channel.CountKeys() > 0 ? channel.GetKeyWhen(0) : 0;
    for (int id = 0; id < channel.CountKeys() && channel.GetKeyWhen(id) <= 0; ++id)
        found = channel.GetKeyWhen(id);
    return found;
}

// Taking the marker pose on and off adds a key at frame 0 to the layer's own
// markers; a channel whose key in force at 0 was elsewhere gets its old shape back.
void RestoreKeyInForce(AnimString& markers, int inForce)
{
    if (inForce == 0)
        return;
    markers.SetValue(ZavoLayer::kMarkerDefaultFrame, "");
    markers.DeleteKey(0);
}

void CopyMarker(AnimString& from, int id, AnimString& to, int shift)
{
    const int when = from.GetKeyWhen(id);
    InterpSetting interp;
    from.GetKeyInterpByID(id, interp);
    to.SetValue(when + shift, from.GetValue(when));
    to.SetKeyInterp(when + shift, interp);
}

// Files of version 46 and before kept the document's markers as a pose of the
// first layer's markers, one frame later. Written with the layer; the caller
// removes the pose after the layers.
void PutMarkersIntoFirstLayer(ZavoDoc& doc)
{
    if (doc.CountLayers() == 0)
        return;
    AnimString& markers = doc.Layer(0)->fTimelineMarkers;
    const int inForce = KeyFrameInForceAtZero(markers);
    markers.SetActivePose(kMarkerPose);
    markers.Clear(0);
    auto* pose = static_cast<AnimString*>(markers.ActionAt(markers.FindAction(kMarkerPose)));
    // The pose holds markers after its own start at frame 0 only: the hidden key
    // before every frame and markers before frame 0 have no place in it, nor has
    // one on the last frame, which would move past the end of the frames.
    for (int id = 0; pose && id < doc.fTimelineMarkers.CountKeys(); ++id) {
        const int when = doc.fTimelineMarkers.GetKeyWhen(id);
        if (when >= 0 && when < std::numeric_limits<int>::max())
            CopyMarker(doc.fTimelineMarkers, id, *pose, 1);
    }
    markers.SetActivePose(nullptr);
    RestoreKeyInForce(markers, inForce);
}

void TakeMarkersFromFirstLayer(ZavoDoc& doc)
{
    if (doc.CountLayers() == 0)
        return;
    AnimString& markers = doc.Layer(0)->fTimelineMarkers;
    const int inForce = KeyFrameInForceAtZero(markers);
    markers.SetActivePose(kMarkerPose);
    // The pose starts with its own key at frame 0; the markers follow it.
    if (auto* pose = static_cast<AnimString*>(markers.ActionAt(markers.FindAction(kMarkerPose))))
        for (int id = 0; id < pose->CountKeys(); ++id)
            if (pose->GetKeyWhen(id) > 0)
                CopyMarker(*pose, id, doc.fTimelineMarkers, -1);
    markers.Clear(0);
    markers.SetActivePose(nullptr);
    markers.DeletePose(kMarkerPose);
    RestoreKeyInForce(markers, inForce);
}

constexpr int kFirstVersionWithRenderSwitches = 47;  // also comp UUIDs and document markers
constexpr int kFirstVersionWithMetadata = 38;
constexpr int kOldBlurVersion = 37;
constexpr int kFirstVersionWithMinimizeRandomness = 29;

class DocLines {
public:
    explicit DocLines(PF_IoStream* stream) : fStream(stream) {}

    void Text(const char* text) { ChannelTextIo::WriteText(fStream, text); }
    void Line(const char* text)
    {
        ChannelTextIo::WriteIndent(fStream);
        Text(text);
        Text("\n");
    }
    void Head(const char* keyword)
    {
        ChannelTextIo::WriteIndent(fStream);
        Text(keyword);
        Text(" ");
    }
    void Ints(const char* keyword, std::initializer_list<int> values)
    {
        Head(keyword);
        bool first = true;
        for (int value : values) {
            if (!first)
                Text(" ");
            ChannelTextIo::WriteInt(fStream, value);
            first = false;
        }
        Text("\n");
    }
    void Bool(const char* keyword, bool value)
    {
        Head(keyword);
        Text(value ? "true\n" : "false\n");
    }
    void Number(const char* keyword, float value)
    {
        Head(keyword);
        fStream->WriteFloat(value);
        Text("\n");
    }
    void Quoted(const char* keyword, const char* text)
    {
        Head(keyword);
        fStream->WriteQuoteString(text);
        Text("\n");
    }
    void Path(const char* keyword, const char* path)
    {
        Head(keyword);
        fStream->WritePath(path);
        Text("\n");
    }
    void Channel(const char* keyword, AnimChannel& channel)
    {
        Line(keyword);
        channel.Save(fStream, true, false);
    }

private:
    PF_IoStream* fStream;
};

// Version 37 stored the focus blur on an older scale.
float OldScaleBlur(float blur)
{
    AnimVal channel;
    channel.SetValue(0, blur);
    channel.ConvertNewBlurToOld();
    return channel.GetValue(0);
}

}  // namespace

void ZavoDoc::SaveToStream(PF_IoStream* stream, const char* comment, bool withThumbnail, PF_BaseImage* image,
                           int version)
{
    if (version < 1 || version > kNewestLegacyVersion)
        version = kNewestLegacyVersion;
    ZavoDoc* const previous = gFileSaveDoc;
    gFileSaveDoc = this;
    stream->fVersion = version;
    RemoveThumbnailFromMetadata();
    if (withThumbnail && stream->IsDiskFile()) {
        const PF_String thumbnail = EncodeThumbnailAsBase64(image);
        if (!thumbnail.IsEmpty())
            fMetadata.Set("DocumentThumbnail", thumbnail.Buffer());
    }
    const int frame = fFrame;
    SetCurFrame(0, false, kMuteHonoured);
    WriteLegacyHeader(stream, comment, version);
    WriteLegacyStaticValues(stream, version);
    WriteLegacyStylesAndComps(stream, version);
    WriteLegacyAnimatedValues(stream, version);
    DocLines out(stream);
    out.Text("\n### layers\n");
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* layer = fRoot->Layer(i);
        out.Ints("layer_type", {layer->LayerType()});
        layer->Save(stream);
    }
    if (CountLayers() > 0)
        fRoot->Layer(0)->fTimelineMarkers.DeletePose(kMarkerPose);
    SetCurFrame(frame, false, kMuteHonoured);
    gFileSaveDoc = previous;
    RemoveThumbnailFromMetadata();
}

void ZavoDoc::WriteLegacyHeader(PF_IoStream* stream, const char* comment, int version)
{
    DocLines out(stream);
    out.Line("application/x-vnd.pf_zavodoc");
    out.Ints("version", {version});
    if (comment) {
        out.Head("###");
        out.Text(comment);
        out.Text("\n");
        out.Head("### Created:");
        out.Text(PF_DateTime::asString().Buffer());
        out.Text("\n");
    }
    out.Line("#escaped_quotes");
    stream->fEscapes = true;
    out.Text("\n### static values\n");
}

void ZavoDoc::WriteLegacyStaticValues(PF_IoStream* stream, int version)
{
    DocLines out(stream);
    const ZavoRenderStyle& style = *fGlobalRenderStyle;
    out.Ints("dimensions", {fWidth, fHeight});
    out.Ints("frame_range", {fStartFrame, fEndFrame});
    out.Number("fps", fFps);
    out.Ints("back_color", {fBackCol.r, fBackCol.g, fBackCol.b, fBackCol.a});
    out.Ints("noise_grain", {fNoiseGrain});
    if (version >= kFirstVersionWithRenderSwitches) {
        out.Ints("pixelation", {fPixelation});
        out.Bool("antialiasing", fAntialiasing);
    }
    out.Bool("allow_3d", fAllow3D);
    out.Bool("depth_sort", fDepthSort);
    out.Bool("distance_sort", fDistanceSort);
    out.Head("depth_of_field");
    out.Text(fDepthOfField ? "true " : "false ");
    stream->WriteFloat(fFocusDistance);
    out.Text(" ");
    stream->WriteFloat(fFocusRange);
    out.Text(" ");
    stream->WriteFloat(version == kOldBlurVersion ? OldScaleBlur(fFocusBlur) : fFocusBlur);
    out.Text("\n");
    out.Head("global_render_style");
    char styles[64];
    std::snprintf(styles, sizeof styles, "%d %d %d", style.fFillStyle, style.fLineStyle, style.fLayerStyle);
    out.Text(styles);
    if (version >= kFirstVersionWithMinimizeRandomness)
        out.Text(style.fMinimizeRandomness ? " true" : " false");
    out.Text("\n");
    out.Ints("stereo_mode", {fStereoMode});
    out.Number("stereo_separation", fStereoSeparation);
    out.Bool("extra_swf_frame", fExtraSWFFrame);
    out.Quoted("color_palette", fColorPalette.Buffer());
    out.Path("soundtrack", fSoundtrack.Buffer());
}

void ZavoDoc::WriteLegacyStylesAndComps(PF_IoStream* stream, int version)
{
    DocLines out(stream);
    const PF_String basePath = stream->IsDiskFile() ? PF_String(stream->Path()) : PF_String(fPath);
    out.Text("\n### styles\n");
    for (const auto& style : fStyles) {
        out.Line("style");
        (void)style->Save(stream, false, false, basePath.Buffer(), this);
    }
    out.Text("\n### layer comps\n");
    for (const auto& comp : fLayerComps) {
        out.Line("layercomp");
        out.Line("### layer comp");
        out.Quoted("name", comp->fName.Buffer());
        if (version >= kFirstVersionWithRenderSwitches)
            out.Quoted("uuid", comp->fUUID.Buffer());
        out.Line("{");
        for (const PF_String& uuid : comp->fLayerUUIDs) {
            out.Text("\t");
            out.Quoted("layer_id", uuid.Buffer());
        }
        out.Line("}");
    }
    if (version < kFirstVersionWithMetadata)
        return;
    out.Text("\n### document metadata\n");
    if (fMetadata.CountKeys() > 0) {
        out.Line("metadata");
        ChannelTextIo::LevelUp(stream);
        fMetadata.Save(stream, false);
        ChannelTextIo::LevelDown(stream);
    }
}

void ZavoDoc::WriteLegacyAnimatedValues(PF_IoStream* stream, int version)
{
    DocLines out(stream);
    out.Text("\n### animated values\n");
    out.Channel("camera_track", fCameraTrack);
    out.Channel("camera_zoom", fCameraZoom);
    out.Channel("camera_roll", fCameraRoll);
    out.Channel("camera_pan_tilt", fCameraPanTilt);
    if (!stream->IsDiskFile() || version >= kFirstVersionWithRenderSwitches)
        out.Channel("timeline_markers", fTimelineMarkers);
    else
        PutMarkersIntoFirstLayer(*this);
}

namespace {

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/zavodoc.cpp";

bool Is(const char* token, const char* keyword)
{
    return std::strcmp(token, keyword) == 0;
}

bool Fail(PF_IoStream* stream, const char* message)
{
    if (stream->fError.IsEmpty())
        stream->fError = message;
    return false;
}

// Versions before 38 stored the focus blur on an older scale.
float NewScaleBlur(float blur)
{
    AnimVal channel;
    channel.SetValue(0, blur);
    channel.ConvertOldBlurToNew();
    return channel.GetValue(0);
}

}  // namespace

bool ZavoDoc::ReadLegacyDocumentValue(PF_IoStream* s, const char* k, int* selected)
{
    const auto readInt = [s](int* out) { return s->ReadInt(out) || CHANNEL_READ_ERROR(s); };
    const auto readBool = [s](bool* out) { return s->ReadBool(out) || CHANNEL_READ_ERROR(s); };
    const auto readFloat = [s](float* out) { return s->ReadFloat(out) || CHANNEL_READ_ERROR(s); };
    if (Is(k, "dimensions"))
        return readInt(&fWidth) && readInt(&fHeight);
    if (Is(k, "frame_range"))
        return readInt(&fStartFrame) && readInt(&fEndFrame);
    if (Is(k, "fps"))
        return readFloat(&fFps);
    if (Is(k, "back_color"))
        return s->Read(&fBackCol) || CHANNEL_READ_ERROR(s);
    if (Is(k, "noise_grain"))
        return readInt(&fNoiseGrain);
    if (Is(k, "pixelation"))
        return readInt(&fPixelation);
    if (Is(k, "antialiasing"))
        return readBool(&fAntialiasing);
    if (Is(k, "allow_3d"))
        return readBool(&fAllow3D);
    if (Is(k, "depth_sort"))
        return readBool(&fDepthSort);
    if (Is(k, "distance_sort"))
        return readBool(&fDistanceSort);
    if (Is(k, "depth_of_field")) {
        if (!readBool(&fDepthOfField) || !readFloat(&fFocusDistance) || !readFloat(&fFocusRange) ||
            !readFloat(&fFocusBlur))
            return false;
        if (s->fVersion < kFirstVersionWithMetadata)
            fFocusBlur = NewScaleBlur(fFocusBlur);
        return true;
    }
    if (Is(k, "global_render_style")) {
        ZavoRenderStyle& style = *fGlobalRenderStyle;
        if (!readInt(&style.fFillStyle) || !readInt(&style.fLineStyle) || !readInt(&style.fLayerStyle))
            return false;
        if (s->fVersion < kFirstVersionWithMinimizeRandomness) {
            style.fMinimizeRandomness = true;
            return true;
        }
        return readBool(&style.fMinimizeRandomness);
    }
    if (Is(k, "stereo_mode"))
        return readInt(&fStereoMode);
    if (Is(k, "stereo_separation"))
        return readFloat(&fStereoSeparation);
    if (Is(k, "extra_swf_frame"))
        return readBool(&fExtraSWFFrame);
    if (Is(k, "color_palette"))
        return s->ReadQuoteString(&fColorPalette) || CHANNEL_READ_ERROR(s);
    if (Is(k, "soundtrack")) {
        // A second soundtrack line adds nothing.
        if (!fSoundtrack.IsEmpty())
            return s->SkipLine() || CHANNEL_READ_ERROR(s);
        PF_String path;
        if (!s->ReadPath(&path, false))
            return CHANNEL_READ_ERROR(s);
        if (!path.IsEmpty())
            AddSoundtrackLayer(PF_Path(path.Buffer()));
        return true;
    }
    if (Is(k, "render_scale")) {
        int unused = 0;
        return readInt(&unused);
    }
    if (Is(k, "selected_layer"))
        return readInt(selected);
    if (Is(k, "style"))
        return ReadLegacyStyle(s);
    if (Is(k, "layercomp"))
        return ReadLegacyLayerComp(s);
    if (Is(k, "metadata")) {
        CutScriptsLooseFromMetadata();
        fMetadata = PF_Message();
        fMetadata.Load(s);
        return true;
    }
    const std::pair<const char*, AnimChannel*> channels[] = {
        {"camera_track", &fCameraTrack}, {"camera_zoom", &fCameraZoom}, {"camera_roll", &fCameraRoll},
        {"camera_pan_tilt", &fCameraPanTilt}, {"timeline_markers", &fTimelineMarkers},
    };
    for (const auto& [keyword, channel] : channels)
        if (Is(k, keyword))
            return channel->Load(s, true, false) || CHANNEL_READ_ERROR(s);
    return ChannelTextIo::UnknownKeyword(s, k);
}

bool ZavoDoc::ReadLegacyStyle(PF_IoStream* stream)
{
    const PF_String basePath = stream->IsDiskFile() ? PF_String(stream->Path()) : PF_String(fPath);
    auto style = std::make_unique<M_Style>(0);
    if (!style->Load(stream, false, false, basePath.Buffer(), this))
        return false;
    style->fHolder = this;
    fStyles.push_back(std::move(style));
    return true;
}

bool ZavoDoc::ReadLegacyLayerComp(PF_IoStream* stream)
{
    auto comp = std::make_unique<LayerComp>();
    std::vector<PF_String> uuids;
    char token[256];
    while (stream->ReadString(sizeof token, token) && token[0] != '\0' && !Is(token, "}")) {
        bool ok = true;
        if (Is(token, "{"))
            continue;
        if (token[0] == '#') {
            stream->SkipLine();
        } else if (Is(token, "name")) {
            ok = stream->ReadQuoteString(&comp->fName) || CHANNEL_READ_ERROR(stream);
        } else if (Is(token, "uuid")) {
            ok = stream->ReadQuoteString(&comp->fUUID) || CHANNEL_READ_ERROR(stream);
        } else if (Is(token, "layer_id")) {
            PF_String uuid;
            ok = stream->ReadQuoteString(&uuid) || CHANNEL_READ_ERROR(stream);
            if (ok)
                uuids.push_back(uuid);
        } else {
            ok = ChannelTextIo::UnknownKeyword(stream, token);
        }
        if (!ok)
            return false;
    }
    comp->SetLayerUUIDs(std::move(uuids));
    fLayerComps.push_back(std::move(comp));
    return true;
}

bool ZavoDoc::FinishLegacyLoad(PF_IoStream* stream, int selected)
{
    if (!HasValidFrame())
        return Fail(stream, "The frame size or frame rate of this document is out of range.");
    if (stream->IsDiskFile() && stream->fVersion < kFirstVersionWithRenderSwitches)
        TakeMarkersFromFirstLayer(*this);
    fAllow3D = true;
    if (CountLayers() > 0)
        ChooseCurrentLayer(selected);
    if (fStereoSeparation > 0.0f && fStereoMode == 0)
        fStereoMode = 1;
    RelinkStyles(nullptr, stream->fVersion < kFirstVersionWithMetadata, false);
    CleanAndSortLayerComps();
    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->RelinkLayerReferences(nullptr);
    std::vector<ZavoLayer*> layers;
    fRoot->GetAllLayers(layers);
    for (ZavoLayer* layer : layers) {
        layer->DropRepeatedActions();
        layer->DropFollowingLoop();
    }
    return true;
}

// The soundtrack of older documents becomes an audio layer on top, named after
// its file, playing from the document's first frame.
void ZavoDoc::AddSoundtrackLayer(const PF_Path& path)
{
    auto* layer = new AudioLayer;
    layer->SetAudioFile(path.Buffer(), false, false, nullptr);
    layer->fName = path.Name();
    layer->fTimingOffset = 1 - fStartFrame;
    layer->SetDoc(this);
    fRoot->AddLayer(layer, true);
    FullDepthSort();
    layer->SetCurFrame(fFrame, false, kMuteHonoured);
    fSoundtrack = PF_Path();
}
