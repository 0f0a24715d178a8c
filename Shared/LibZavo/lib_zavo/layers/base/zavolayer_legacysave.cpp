// The common section of a layer block in the legacy text format, as each
// format version wants it. The reader for these lines is LoadGeneric.
#include "zavolayer.h"

#include "channeltextio.h"
#include "grouplayer.h"
#include "pf_iostream.h"
#include "zavodoc.h"
#include "zavolayer_legacymetadata_p.h"

#include <cstdio>
#include <utility>

namespace {

// These numbers decide what the save methods below write; for an older target the newer lines are
// simply left out. A save at version 46 has the threshold lines but no reference, noise or
// pixelation lines, one at 47 has both, and one at 37 has neither and puts its blurs on the older
// scale.
constexpr int kFirstVersionWithReferences = 47;  // also follow-layer UUIDs, noise, pixelation
constexpr int kFirstVersionWithThresholds = 38;  // also layer colour and timeline markers
constexpr int kOldBlurVersion = 37;

// The temporary metadata entries that carry properties without keywords of their own.
constexpr const char* kTemporaryMetadata[] = {"label_col", "PF_FaceCameraMode", "FlexiBoneSubset", "FlexiBoneElbow"};

// Builds one text line per call: indent, keyword, a blank, the value, a line break. The indent
// level is kept with the stream, through ChannelTextIo, and not in the writer, so several methods
// can build their own writer on one stream and still indent alike. The stream is borrowed and has
// to outlive the writer.
class LineWriter {
public:
    explicit LineWriter(PF_IoStream* stream) : fStream(stream) {}

    // A comment, or a keyword whose value follows on the next lines.
    void Comment(const char* text) { Line(text, nullptr); }
    void Bool(const char* keyword, bool value) { Line(keyword, value ? "true" : "false"); }
    void Int(const char* keyword, int value) { Formatted(keyword, "%d", value); }
    void Unsigned(const char* keyword, unsigned value) { Formatted(keyword, "%u", value); }
    // Floats go through the stream's WriteFloat and not through snprintf, so the line is put
    // together from Head, the value and End instead of Line.
    void Number(const char* keyword, float value)
    {
        Head(keyword);
        fStream->WriteFloat(value);
        End();
    }
    void Pair(const char* keyword, float x, float y)
    {
        Head(keyword);
        fStream->WriteFloat(x);
        ChannelTextIo::WriteText(fStream, " ");
        fStream->WriteFloat(y);
        End();
    }
    void Text(const char* keyword, const char* text)
    {
        Head(keyword);
        fStream->WriteQuoteString(text);
        End();
    }
    void Path(const char* keyword, const char* path)
    {
        Head(keyword);
        fStream->WritePath(path);
        End();
    }
    // Version 37 files keep blur on the older scale: a converted copy is written
    // and the layer's own channel stays as it is.
    void Blur(const char* keyword, AnimVal& channel, bool oldScale)
    {
        if (!oldScale)
            return Channel(keyword, channel);
        AnimVal copy(channel);
        copy.ConvertNewBlurToOld();
        Channel(keyword, copy);
    }
    // `keyword` may end in a blank, as two physics keywords always have.
    void Channel(const char* keyword, AnimChannel& channel)
    {
        Line(keyword, nullptr);
        channel.Save(fStream, true, false);
    }

private:
    void Head(const char* keyword)
    {
        ChannelTextIo::WriteIndent(fStream);
        ChannelTextIo::WriteText(fStream, keyword);
        ChannelTextIo::WriteText(fStream, " ");
    }
    void End() { ChannelTextIo::WriteText(fStream, "\n"); }
    // A null value gives the bare keyword with no trailing blank, which is what Comment and
    // Channel ask for. Bool passes a value and gets, for instance, "visible true".
    void Line(const char* keyword, const char* value)
    {
        ChannelTextIo::WriteIndent(fStream);
        ChannelTextIo::WriteText(fStream, keyword);
        if (value) {
            ChannelTextIo::WriteText(fStream, " ");
            ChannelTextIo::WriteText(fStream, value);
        }
        End();
    }
    template <typename T>
    void Formatted(const char* keyword, const char* format, T value)
    {
        // The formats passed in are %d and %u. The longest 32-bit result, -2147483648, takes 11
        // characters and the terminator, so 32 are ample.
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        Line(keyword, text);
    }

    PF_IoStream* fStream;
};

}  // namespace

// The braces stand at the caller's level and the contents one level deeper. LevelUp and LevelDown
// have to stay paired, because the level belongs to the stream and an unmatched call would shift
// the indent of what is written after this layer.
void ZavoLayer::Save(PF_IoStream* stream)
{
    LineWriter out(stream);
    out.Comment("{");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::LevelDown(stream);
    out.Comment("}");
}

// Writes the common section in a fixed order: values, links, channels. Properties with no keyword
// of their own are lent to fMetadata during the save: they are set here, written with the rest of
// the metadata by SaveGenericLinks, and removed at the end so that they do not stay in the layer.
// A new entry of this kind has to be set before SaveGenericLinks and have its key listed in
// kTemporaryMetadata.
void ZavoLayer::SaveGenerics(PF_IoStream* stream)
{
    // Comes before SaveGenericValues because that method writes the reference's UUID and path, so
    // a change made by this refresh still reaches the stream.
    if (RefreshSameDocumentReference())
        MarkModified();
    fMetadata.Set("label_col", fLabelCol);
    fMetadata.Set("PF_FaceCameraMode", fFaceCameraMode);
    SaveGenericValues(stream);
    fMetadata.Set("FlexiBoneSubset", FlexiBoneSubsetText().c_str());
    // When FlexiBoneCount() is 0 the entry is false, whatever the flag says.
    fMetadata.Set("FlexiBoneElbow", FlexiBoneCount() > 0 && fFlexiBoneElbow);
    for (const auto& [key, channel] : zavolayer_legacy::CarriedChannels(*this))
        fMetadata.Set(key, zavolayer_legacy::ChannelText(*channel).c_str());
    SaveGenericLinks(stream);
    SaveGenericChannels(stream);
    for (const char* key : kTemporaryMetadata)
        RemoveMetadataKey(key);
    // Walks the same list that set the entries, so a channel added to CarriedChannels is also
    // removed here.
    for (const auto& carried : zavolayer_legacy::CarriedChannels(*this))
        RemoveMetadataKey(carried.first);
}

void ZavoLayer::SaveGenericValues(PF_IoStream* stream)
{
    const int version = stream->fVersion;
    LineWriter out(stream);
    out.Comment("### generic layer values");
    // The secondary selection goes into streams that are not disk files, so a file on disk gets no
    // such line.
    if (!stream->IsDiskFile())
        out.Bool("secondary_selection", fSecondarySelection);
    out.Text("name", fName.Buffer());
    out.Text("uuid", fUUID.Buffer());
    out.Int("quality_flags", fQualityFlags);
    out.Bool("animated_layer_effects", fAnimatedLayerEffects);
    out.Pair("origin", fOrigin.x, fOrigin.y);
    out.Int("parent_bone", fParentBone);
    out.Bool("visible", fVisible);
    out.Bool("render_only", fRenderOnly);
    out.Bool("edit_only", fEditOnly);
    out.Bool("scale_compensation", fScaleCompensation);
    if (version >= kFirstVersionWithReferences)
        out.Number("scale_normalization", fScaleNormalization);
    out.Bool("rotate_to_follow", fRotateToFollow);
    out.Bool("face_camera", fFaceCamera);
    out.Int("masking", fMasking);
    out.Bool("mask_expansion", fMaskExpansion);
    out.Int("blend_mode", fBlendMode);
    out.Bool("camera_immune", fCameraImmune);
    out.Bool("dof_immune", fDofImmune);
    // An unlocked layer gets no line, so a missing line means that the layer was not locked.
    if (fLocked)
        out.Bool("locked", true);
    if (version >= kFirstVersionWithReferences) {
        out.Text("layer_ref_uuid", fLayerRef.fLayerUUID.Buffer());
        out.Bool("layer_ref_same_doc", fLayerRef.fSameDoc);
        // A source in the same document is named by its UUID alone. Path and modification date
        // describe another file and are left out when fSameDoc is true.
        if (!fLayerRef.fSameDoc) {
            out.Path("layer_ref_path", fLayerRef.fDocPath.Buffer());
            out.Unsigned("layer_ref_mod_date", fLayerRef.fModDate);
        }
    }
}

void ZavoLayer::SaveGenericLinks(PF_IoStream* stream)
{
    const int version = stream->fVersion;
    LineWriter out(stream);
    if (fMetadata.CountKeys() > 0) {
        out.Comment("metadata");
        ChannelTextIo::LevelUp(stream);
        fMetadata.Save(stream, false);
        ChannelTextIo::LevelDown(stream);
    }
    if (!fHsvImagePath.IsEmpty())
        out.Path("hsv_image", fHsvImagePath.Buffer());
    out.Int("timing_offset", fTimingOffset);
    // The stored ID and UUID are brought in line with the pointer right before one of them is
    // written. Without a followed layer or a document, the stored values go out as they are.
    if (fFollowingLayer && fDoc) {
        fFollowLayerID = fDoc->LayerAbsoluteID(fFollowingLayer);
        // The layer is marked as modified here just when the UUID really differs. Versions below
        // 47 write the numeric ID instead, so for them the UUID is left alone.
        if (version >= kFirstVersionWithReferences && fFollowLayerUUID != fFollowingLayer->fUUID) {
            fFollowLayerUUID = fFollowingLayer->fUUID;
            MarkModified();
        }
    }
    if (version >= kFirstVersionWithReferences)
        out.Text("follow_layer_uuid", fFollowLayerUUID.Buffer());
    else
        out.Int("follow_layer", fFollowLayerID);
    out.Int("follow_curve", fFollowCurve);
    out.Bool("follow_bending", fFollowBending);
    out.Int("random_num", fRandomNum);
    if (!fLayerScriptPath.IsEmpty())
        out.Path("layer_script", fLayerScriptPath.Buffer());
}

void ZavoLayer::SaveGenericChannels(PF_IoStream* stream)
{
    const int version = stream->fVersion;
    const bool thresholds = version >= kFirstVersionWithThresholds;
    const bool references = version >= kFirstVersionWithReferences;
    LineWriter out(stream);

    // True at exactly version 37. It is handed to Blur for the layer, occlusion, shadow, shading
    // and perspective blurs, which then write converted copies.
    const bool oldBlur = version == kOldBlurVersion;
    out.Comment("### transforms");
    // The table holds pointers to the layer's own channels, and its order is the order of the
    // lines in the stream.
    const std::pair<const char*, AnimChannel*> transforms[] = {
        {"translation", &fTranslation}, {"scale", &fScale}, {"rotation_x", &fRotationX},
        {"rotation_y", &fRotationY}, {"rotation_z", &fRotationZ}, {"flip_h", &fFlipH},
        {"flip_v", &fFlipV}, {"shear", &fShear}, {"following", &fFollowing},
        {"physics_nudge", &fPhysicsNudge},
    };
    for (const auto& [keyword, channel] : transforms)
        out.Channel(keyword, *channel);

    out.Comment("### layer effects");
    out.Channel("visibility", fVisibility);
    out.Blur("blur", fBlur, oldBlur);
    out.Channel("alpha", fAlpha);
    out.Blur("ambient_occlusion", fAmbientOcclusionRadius, oldBlur);
    if (thresholds)
        out.Channel("threshold", fThreshold);
    if (references) {
        out.Channel("noise", fNoise);
        out.Channel("pixelation", fPixelation);
    }

    out.Comment("### layer shadow");
    out.Channel("layer_shadow_on", fLayerShadow);
    out.Channel("layer_shadow_angle", fShadowAngle);
    out.Channel("layer_shadow_offset", fShadowOffset);
    out.Blur("layer_shadow_blur", fShadowBlur, oldBlur);
    out.Channel("layer_shadow_expansion", fShadowExpansion);
    out.Channel("layer_shadow_color", fShadowColor);
    out.Channel("layer_shadow_noise_amp", fShadowNoiseAmp);
    out.Channel("layer_shadow_noise_scale", fShadowNoiseScale);
    if (thresholds)
        out.Channel("layer_shadow_threshold", fShadowThreshold);
    if (references)
        out.Bool("layer_shadow_clip_to_group", fShadowClipToGroup);

    out.Comment("### layer shading");
    out.Channel("layer_shading_on", fLayerShading);
    out.Channel("layer_shading_angle", fShadingAngle);
    out.Channel("layer_shading_offset", fShadingOffset);
    out.Blur("layer_shading_blur", fShadingBlur, oldBlur);
    out.Channel("layer_shading_contraction", fShadingContraction);
    out.Channel("layer_shading_color", fShadingColor);
    out.Channel("layer_shading_noise_amp", fShadingNoiseAmp);
    out.Channel("layer_shading_noise_scale", fShadingNoiseScale);
    if (thresholds)
        out.Channel("layer_shading_threshold", fShadingThreshold);

    out.Comment("### perspective shadow");
    out.Channel("perspective_shadow_on", fPerspectiveShadow);
    out.Blur("perspective_shadow_blur", fPerspectiveBlur, oldBlur);
    out.Channel("perspective_shadow_scale", fPerspectiveScale);
    out.Channel("perspective_shadow_shear", fPerspectiveShear);
    out.Channel("perspective_shadow_color", fPerspectiveColor);
    if (thresholds)
        out.Channel("perspective_shadow_threshold", fPerspectiveThreshold);

    out.Comment("### motion blur");
    const std::pair<const char*, AnimChannel*> motionBlur[] = {
        {"motion_blur_on", &fMotionBlur}, {"motion_blur_frames", &fMotionBlurFrames},
        {"motion_blur_skip", &fMotionBlurSkip}, {"motion_blur_alpha_start", &fMotionBlurAlphaStart},
        {"motion_blur_alpha_end", &fMotionBlurAlphaEnd}, {"motion_blur_radius", &fMotionBlurRadius},
    };
    for (const auto& [keyword, channel] : motionBlur)
        out.Channel(keyword, *channel);

    out.Comment("### layer outline");
    out.Channel("layer_outline_on", fLayerOutline);
    out.Channel("layer_outline_width", fOutlineWidth);
    out.Channel("layer_outline_color", fOutlineColor);
    // The whole group, its comment line included, is left out below version 38.
    if (thresholds) {
        out.Comment("### layer color");
        out.Channel("layer_color_on", fLayerColorOn);
        out.Channel("layer_color", fLayerColor);
        out.Channel("timeline_markers", fTimelineMarkers);
    }
    SaveGenericPhysicsAndActions(stream);
}

// Ends the common section: SaveGenericChannels calls it last and without a version test, so these
// lines do not depend on the target version.
void ZavoLayer::SaveGenericPhysicsAndActions(PF_IoStream* stream)
{
    ZavoPhysicsOptions& p = fPhysicsOptions;
    LineWriter out(stream);
    out.Comment("### physics");
    out.Bool("physics_enabled", p.fPhysicsEnabled);
    out.Bool("physics_static", p.fStaticBody);
    out.Bool("physics_sleeping", p.fSleeping);
    out.Int("physics_respawn", p.fRespawnInterval);
    out.Pair("physics_velocity", p.fInitialVelocity.x, p.fInitialVelocity.y);
    out.Number("physics_density", p.fDensity);
    out.Number("physics_friction", p.fFriction);
    out.Number("physics_restitution", p.fRestitution);
    out.Bool("physics_pivot", p.fPivotOnOrigin);
    out.Bool("physics_enable_motor", p.fEnableMotor);
    out.Channel("physics_motor_speed ", p.fMotorSpeed);
    out.Number("physics_motor_torque", p.fMotorTorque);
    out.Bool("physics_force_field", p.fForceObject);
    out.Channel("physics_force_field_vector ", p.fForceVector);

    // Without actions there is no heading either, and the section ends after the physics lines.
    if (fActions.empty())
        return;
    out.Comment("### actions");
    for (int i = 0; i < CountActions(); ++i) {
        // Put together by hand because the line has two values: an action Walk at pose 12 gives
        // the word action, the quoted name, a blank and 12. LineWriter::Text would end the line
        // after the name.
        ChannelTextIo::WriteIndent(stream);
        ChannelTextIo::WriteText(stream, "action ");
        stream->WriteQuoteString(ActionName(i));
        ChannelTextIo::WriteText(stream, " ");
        ChannelTextIo::WriteInt(stream, ActionPose(i));
        ChannelTextIo::WriteText(stream, "\n");
    }
}
