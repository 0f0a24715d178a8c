// The common keywords of a layer block in the legacy text format, with the
// readings that older format versions need.
#include "zavolayer.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer_legacymetadata_p.h"

#include <cstdio>
#include <cstring>
#include <utility>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/zavolayer.cpp";

namespace {

// LoadGeneric switches shape effects and animated layer effects on for files up to this version.
constexpr int kLastVersionWithPlainEffects = 15;
// From this version on an action line carries a pose number after the name. LoadLegacyAction
// derives the number for older files, and must not try to read one there.
constexpr int kFirstVersionWithPoseNumbers = 20;
// Up to this version motor speed and force vector were plain numbers; later files hold animation
// channels under the same keywords.
constexpr int kLastVersionWithFloatPhysics = 24;
// Blur radii in files up to this version are converted after reading. Version 37 is still
// converted, 38 is not.
constexpr int kLastVersionWithOldBlur = 37;

// Compares the whole keyword and minds the case, so blur does not match layer_shadow_blur, and the
// order of the tests is free where keywords share a beginning.
bool Is(const char* keyword, const char* name)
{
    return std::strcmp(keyword, name) == 0;
}

// The three plain readers share one pattern: a successful read gives true at once, and only a
// failed one goes on to the error macro, whose value becomes the result.
bool ReadPlainBool(PF_IoStream* stream, bool* out)
{
    return stream->ReadBool(out) || CHANNEL_READ_ERROR(stream);
}

bool ReadPlainInt(PF_IoStream* stream, int* out)
{
    return stream->ReadInt(out) || CHANNEL_READ_ERROR(stream);
}

bool ReadPlainFloat(PF_IoStream* stream, float* out)
{
    return stream->ReadFloat(out) || CHANNEL_READ_ERROR(stream);
}

// Two floats; the vector is assigned only when both were read.
bool ReadPlainVector(PF_IoStream* stream, PF_Vector2* out)
{
    float x = 0.0f;
    float y = 0.0f;
    // The second number is not attempted when the first fails, and the caller's vector then keeps
    // its former value.
    if (!stream->ReadFloat(&x) || !stream->ReadFloat(&y))
        return CHANNEL_READ_ERROR(stream);
    *out = PF_Vector2(x, y);
    return true;
}

// Passes the channel the same two switches that the JSON reader uses, and reports a failed read
// like the plain readers do.
bool ReadLegacyChannel(PF_IoStream* stream, AnimChannel* channel)
{
    return channel->Load(stream, true, false) || CHANNEL_READ_ERROR(stream);
}

}  // namespace

// Reads keywords until the closing brace of the block and lets LoadGeneric consume the values of
// each. Lines take effect in file order, which matters for the metadata and motion-blur lines.
bool ZavoLayer::Load(PF_IoStream* stream)
{
    ClearActions();
    char token[256];
    while (stream->ReadString(sizeof token, token)) {
        // An opening brace is passed over wherever it turns up, so it makes no difference whether
        // the caller has already consumed the one that starts the block.
        if (std::strcmp(token, "{") == 0)
            continue;
        // An empty token ends the block as successfully as a closing brace does. Running out of
        // input, where ReadString itself fails, is an error instead.
        if (token[0] == '\0' || std::strcmp(token, "}") == 0)
            return true;
        // A comment runs to the end of its line. The rest must be skipped here, or its words would
        // be taken for keywords.
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        if (!LoadGeneric(stream, token))
            return ChannelTextIo::UnknownKeyword(stream, token);
    }
    return CHANNEL_READ_ERROR(stream);
}

// Handles one keyword together with its values. Each branch must consume exactly what follows its
// keyword, because the next token read is taken as a keyword again. Channels, physics, actions and
// metadata are passed to helpers.
bool ZavoLayer::LoadGeneric(PF_IoStream* stream, const char* k)
{
    MarkModified();
    // Missing media are searched from the file being read when the stream is a disk file,
    // otherwise from the path of the owning document, and from an empty path when there is none.
    const PF_String documentPath =
        stream->IsDiskFile() ? PF_String(stream->Path()) : (fDoc ? PF_String(fDoc->Path()) : PF_String());
    // Runs for each keyword and not once per layer. A quality_flags line replaces the whole set of
    // flags, and the next keyword then puts the shape-effects bit back.
    if (stream->fVersion <= kLastVersionWithPlainEffects) {
        fQualityFlags |= LDQ_SHAPE_EFFECTS;
        fAnimatedLayerEffects = true;
    }

    if (Is(k, "name"))
        return stream->ReadQuoteString(&fName) || CHANNEL_READ_ERROR(stream);
    if (Is(k, "uuid"))
        return stream->ReadQuoteString(&fUUID) || CHANNEL_READ_ERROR(stream);
    if (Is(k, "secondary_selection"))
        return ReadPlainBool(stream, &fSecondarySelection);
    if (Is(k, "quality_flags"))
        return ReadPlainInt(stream, &fQualityFlags);
    if (Is(k, "animated_layer_effects"))
        return ReadPlainBool(stream, &fAnimatedLayerEffects);
    if (Is(k, "origin"))
        return ReadPlainVector(stream, &fOrigin);
    if (Is(k, "parent_bone"))
        return ReadPlainInt(stream, &fParentBone);
    // A small table for switches that need nothing beyond the read. Keywords with further work to
    // do have their own branch.
    const std::pair<const char*, bool*> flags[] = {
        {"visible", &fVisible},
        {"render_only", &fRenderOnly},
        {"edit_only", &fEditOnly},
        {"scale_compensation", &fScaleCompensation},
    };
    for (const auto& [keyword, flag] : flags)
        if (Is(k, keyword))
            return ReadPlainBool(stream, flag);
    if (Is(k, "scale_normalization"))
        return ReadPlainFloat(stream, &fScaleNormalization);
    if (Is(k, "rotate_to_follow"))
        return ReadPlainBool(stream, &fRotateToFollow);
    if (Is(k, "face_camera"))
        return ReadPlainBool(stream, &fFaceCamera);
    if (Is(k, "masking"))
        return ReadPlainInt(stream, &fMasking);
    if (Is(k, "mask_expansion"))
        return ReadPlainBool(stream, &fMaskExpansion);
    if (Is(k, "blend_mode"))
        return ReadPlainInt(stream, &fBlendMode);
    if (Is(k, "camera_immune"))
        return ReadPlainBool(stream, &fCameraImmune);
    if (Is(k, "dof_immune"))
        return ReadPlainBool(stream, &fDofImmune);
    if (Is(k, "hsv_image")) {
        if (!stream->ReadPath(&fHsvImagePath, false))
            return CHANNEL_READ_ERROR(stream);
        ZavoGlobals::LocateMissingMedia(fHsvImagePath, documentPath.Buffer(), fDoc);
        return true;
    }
    if (Is(k, "timing_offset"))
        return ReadPlainInt(stream, &fTimingOffset);
    // This format can name the followed layer by number as well as by UUID. The two lines fill
    // separate members and neither clears the other.
    if (Is(k, "follow_layer"))
        return ReadPlainInt(stream, &fFollowLayerID);
    if (Is(k, "follow_layer_uuid"))
        return stream->ReadQuoteString(&fFollowLayerUUID) || CHANNEL_READ_ERROR(stream);
    if (Is(k, "follow_curve"))
        return ReadPlainInt(stream, &fFollowCurve);
    if (Is(k, "follow_bending"))
        return ReadPlainBool(stream, &fFollowBending);
    if (Is(k, "random_num"))
        return ReadPlainInt(stream, &fRandomNum);
    if (Is(k, "layer_script")) {
        if (!stream->ReadPath(&fLayerScriptPath, false))
            return CHANNEL_READ_ERROR(stream);
        // As in the JSON reader, a new script path also drops the loaded state and the remembered
        // function.
        ZavoGlobals::LocateMissingMedia(fLayerScriptPath, documentPath.Buffer(), fDoc);
        fLayerScriptLoaded = false;
        ForgetLayerScriptFunction();
        return true;
    }
    // The helpers answer two questions: handled says whether the keyword was theirs, and the
    // result says whether the read worked. Handled has to be tested first, as a false result alone
    // could also mean that the keyword is unknown to them.
    bool handled = false;
    const bool channelRead = LoadLegacyChannel(stream, k, &handled);
    if (handled)
        return channelRead;
    const bool physicsRead = LoadLegacyPhysics(stream, k, &handled);
    if (handled)
        return physicsRead;
    if (Is(k, "action"))
        return LoadLegacyAction(stream);
    if (Is(k, "locked"))
        return ReadPlainBool(stream, &fLocked);
    if (Is(k, "layer_ref_uuid"))
        return stream->ReadQuoteString(&fLayerRef.fLayerUUID) || CHANNEL_READ_ERROR(stream);
    if (Is(k, "layer_ref_path")) {
        if (!stream->ReadPath(&fLayerRef.fDocPath, false))
            return CHANNEL_READ_ERROR(stream);
        ZavoGlobals::LocateMissingMedia(fLayerRef.fDocPath, documentPath.Buffer(), fDoc);
        return true;
    }
    // The date and this switch may come in either order. Both branches work out the stamp again,
    // so the later of the two lines sees both values.
    if (Is(k, "layer_ref_same_doc")) {
        if (!ReadPlainBool(stream, &fLayerRef.fSameDoc))
            return false;
        StartSameDocumentStamp();
        return true;
    }
    if (Is(k, "layer_ref_mod_date")) {
        if (!stream->ReadUint(&fLayerRef.fModDate))
            return CHANNEL_READ_ERROR(stream);
        StartSameDocumentStamp();
        return true;
    }
    if (Is(k, "metadata"))
        return LoadLegacyMetadata(stream);
    return ChannelTextIo::UnknownKeyword(stream, k);
}

// Finds the channel for a keyword and reads it, then applies the adjustments that certain channels
// need. For an unknown keyword it leaves handled as the caller set it and consumes nothing.
bool ZavoLayer::LoadLegacyChannel(PF_IoStream* stream, const char* k, bool* handled)
{
    // This format is flat: where JSON has an object layer_shadow with a key blur, the keyword here
    // is layer_shadow_blur. The channels behind them are the same members.
    const std::pair<const char*, AnimChannel*> channels[] = {
        {"translation", &fTranslation}, {"scale", &fScale},
        {"rotation_x", &fRotationX}, {"rotation_y", &fRotationY},
        {"rotation_z", &fRotationZ}, {"flip_h", &fFlipH}, {"flip_v", &fFlipV},
        {"shear", &fShear}, {"following", &fFollowing},
        {"physics_nudge", &fPhysicsNudge}, {"visibility", &fVisibility},
        {"blur", &fBlur}, {"alpha", &fAlpha},
        {"ambient_occlusion", &fAmbientOcclusionRadius}, {"threshold", &fThreshold},
        {"noise", &fNoise}, {"pixelation", &fPixelation},
        {"layer_shadow_on", &fLayerShadow}, {"layer_shadow_angle", &fShadowAngle},
        {"layer_shadow_offset", &fShadowOffset}, {"layer_shadow_blur", &fShadowBlur},
        {"layer_shadow_expansion", &fShadowExpansion},
        {"layer_shadow_color", &fShadowColor},
        {"layer_shadow_noise_amp", &fShadowNoiseAmp},
        {"layer_shadow_noise_scale", &fShadowNoiseScale},
        {"layer_shadow_threshold", &fShadowThreshold},
        {"layer_shading_on", &fLayerShading}, {"layer_shading_angle", &fShadingAngle},
        {"layer_shading_offset", &fShadingOffset}, {"layer_shading_blur", &fShadingBlur},
        {"layer_shading_contraction", &fShadingContraction},
        {"layer_shading_color", &fShadingColor},
        {"layer_shading_noise_amp", &fShadingNoiseAmp},
        {"layer_shading_noise_scale", &fShadingNoiseScale},
        {"layer_shading_threshold", &fShadingThreshold},
        {"perspective_shadow_on", &fPerspectiveShadow},
        {"perspective_shadow_blur", &fPerspectiveBlur},
        {"perspective_shadow_scale", &fPerspectiveScale},
        {"perspective_shadow_shear", &fPerspectiveShear},
        {"perspective_shadow_color", &fPerspectiveColor},
        {"perspective_shadow_threshold", &fPerspectiveThreshold},
        {"motion_blur_on", &fMotionBlur}, {"motion_blur_frames", &fMotionBlurFrames},
        {"motion_blur_skip", &fMotionBlurSkip},
        {"motion_blur_alpha_start", &fMotionBlurAlphaStart},
        {"motion_blur_alpha_end", &fMotionBlurAlphaEnd},
        {"motion_blur_radius", &fMotionBlurRadius},
        {"layer_outline_on", &fLayerOutline}, {"layer_outline_width", &fOutlineWidth},
        {"layer_outline_color", &fOutlineColor}, {"layer_color_on", &fLayerColorOn},
        {"layer_color", &fLayerColor}, {"timeline_markers", &fTimelineMarkers},
    };
    // The one keyword of the shadow family that holds a plain switch and not a channel, so it
    // cannot be part of the table.
    if (Is(k, "layer_shadow_clip_to_group")) {
        *handled = true;
        return ReadPlainBool(stream, &fShadowClipToGroup);
    }
    for (const auto& [keyword, channel] : channels) {
        if (!Is(k, keyword))
            continue;
        *handled = true;
        // Files from before sub-frame motion blur drew frame copies; newer ones
        // carried the switch in the metadata, read before this line.
        if (channel == &fMotionBlur) {
            // A missing entry means the file knew no sub-frame blur, so the switch is set to off
            // at frame 0. If the entry is there, LoadLegacyMetadata has already read it into the
            // channel.
            if (!fMetadata.HasKey(zavolayer_legacy::kSubFramesKey))
                fMotionBlurSubframes.SetValue(0, false);
            // The entry has now done its work and is removed, so it is not kept as metadata next
            // to the channel that replaced it.
            RemoveMetadataKey(zavolayer_legacy::kSubFramesKey);
        }
        if (!ReadLegacyChannel(stream, channel))
            return false;
        // The five blur radii need the conversion. The cast below relies on each of them being an
        // AnimVal, so a channel of another type must not be added to this test.
        const bool isBlur = channel == &fBlur || channel == &fAmbientOcclusionRadius || channel == &fShadowBlur ||
                            channel == &fShadingBlur || channel == &fPerspectiveBlur;
        // Must follow the read, since it converts the values that have just arrived. The JSON
        // reader has no such step.
        if (isBlur && stream->fVersion <= kLastVersionWithOldBlur)
            static_cast<AnimVal*>(channel)->ConvertOldBlurToNew();
        if (channel == &fTimelineMarkers)
            ApplyMarkerFixUp();
        return true;
    }
    return false;
}

// Claims the keyword at the start and withdraws the claim at the end if no test matched. That
// keeps handled true on the early returns, including those where a read fails.
bool ZavoLayer::LoadLegacyPhysics(PF_IoStream* stream, const char* k, bool* handled)
{
    ZavoPhysicsOptions& p = fPhysicsOptions;
    *handled = true;
    if (Is(k, "physics_enabled"))
        return ReadPlainBool(stream, &p.fPhysicsEnabled);
    if (Is(k, "physics_static"))
        return ReadPlainBool(stream, &p.fStaticBody);
    if (Is(k, "physics_sleeping"))
        return ReadPlainBool(stream, &p.fSleeping);
    if (Is(k, "physics_respawn"))
        return ReadPlainInt(stream, &p.fRespawnInterval);
    if (Is(k, "physics_velocity"))
        return ReadPlainVector(stream, &p.fInitialVelocity);
    if (Is(k, "physics_density"))
        return ReadPlainFloat(stream, &p.fDensity);
    if (Is(k, "physics_friction"))
        return ReadPlainFloat(stream, &p.fFriction);
    if (Is(k, "physics_restitution"))
        return ReadPlainFloat(stream, &p.fRestitution);
    if (Is(k, "physics_pivot"))
        return ReadPlainBool(stream, &p.fPivotOnOrigin);
    if (Is(k, "physics_enable_motor"))
        return ReadPlainBool(stream, &p.fEnableMotor);
    if (Is(k, "physics_motor_torque"))
        return ReadPlainFloat(stream, &p.fMotorTorque);
    if (Is(k, "physics_force_field"))
        return ReadPlainBool(stream, &p.fForceObject);
    const bool plainNumbers = stream->fVersion <= kLastVersionWithFloatPhysics;
    // Newer files are read as a channel. For an old file the channel is cleared and the single
    // number becomes its value at frame 0: a speed of 2.5 turns into a channel that holds 2.5
    // there.
    if (Is(k, "physics_motor_speed")) {
        if (!plainNumbers)
            return ReadLegacyChannel(stream, &p.fMotorSpeed);
        float speed = 0.0f;
        if (!ReadPlainFloat(stream, &speed))
            return false;
        // The clear comes first so that keys already in the channel do not survive beside the one
        // value from the file. It happens only after a successful read.
        p.fMotorSpeed.Clear(TotalTimingOffset());
        p.fMotorSpeed.SetValue(0, speed);
        return true;
    }
    if (Is(k, "physics_force_field_vector")) {
        if (!plainNumbers)
            return ReadLegacyChannel(stream, &p.fForceVector);
        // The two numbers of an old file are read only to move the stream past them. The channel
        // is set to a zero vector whatever they were.
        PF_Vector2 unused;
        if (!ReadPlainVector(stream, &unused))
            return false;
        p.fForceVector.Clear(TotalTimingOffset());
        p.fForceVector.SetValue(0, PF_Vector2(0.0f, 0.0f));
        return true;
    }
    *handled = false;
    return false;
}

bool ZavoLayer::LoadLegacyAction(PF_IoStream* stream)
{
    PF_String name;
    if (!stream->ReadQuoteString(&name))
        return CHANNEL_READ_ERROR(stream);
    // Worked out before the action is added, so it counts from 1: with two actions already present
    // the new one gets place 3.
    const int n = CountActions() + 1;  // the place the action takes
    int pose = 0;
    // The stored number is the character code of the digit. The third action gets the code of 3,
    // which is 51, the tenth gets the code of 0, which is 48, and from the eleventh on the pose is
    // 0.
    if (stream->fVersion < kFirstVersionWithPoseNumbers) {
        // The digit key that used to call up the action: 1 to 9, then 0.
        if (n <= 9)
            pose = '0' + n;
        else if (n == 10)
            pose = '0';
    } else if (!ReadPlainInt(stream, &pose)) {
        return false;
    }
    // An empty name (a damaged file) names no action: ActivatePose takes it for
    // the main timeline. Repeated names go once the whole document is read
    // (finding each again here would make a long list quadratic to read).
    if (name.IsEmpty())
        return true;
    // Comes after the pose has been read, so a failed read adds no action. The empty-name test
    // also stands behind that read, which leaves the stream at the next keyword when a nameless
    // action is dropped.
    fActions.push_back(name);
    // Place n goes to index n - 1. Actions past the end of the pose table are kept without a pose
    // number.
    if (n <= kMaxActionPoses)
        fActionPoses[n - 1] = pose;
    return true;
}

// The label colour, face-camera mode and flexible-binding subset used to travel
// inside the metadata; they move into their members.
bool ZavoLayer::LoadLegacyMetadata(PF_IoStream* stream)
{
    // Scripts are cut loose while the old message still exists; the new content is loaded into an
    // empty message, so entries from before do not mix with it.
    CutScriptsLooseFromMessages(fMetadata);
    fMetadata = PF_Message();
    fMetadata.Load(stream);
    PF_String text;
    PF_String subset;
    // The subset decides for both values, as in the JSON reader: without it an elbow entry is
    // ignored and the binding is cleared. The two entries are removed afterwards in either case.
    if (fMetadata.Get("FlexiBoneSubset", &subset)) {
        bool elbow = false;
        fMetadata.Get("FlexiBoneElbow", &elbow);
        ReplaceFlexiBoneSubset(subset.Buffer());
        fFlexiBoneElbow = elbow;
    } else {
        ClearFlexiBoneSubset();
        fFlexiBoneElbow = false;
    }
    RemoveMetadataKey("FlexiBoneSubset");
    RemoveMetadataKey("FlexiBoneElbow");
    // The sub-frame switch's entry stays until the motion-blur line has seen it.
    for (const auto& [key, channel] : zavolayer_legacy::CarriedChannels(*this)) {
        // Channels that travelled as text are read into their members. A channel without an entry
        // is left as it is.
        if (fMetadata.Get(key, &text))
            zavolayer_legacy::ReadChannelText(*channel, text);
        if (key != zavolayer_legacy::kSubFramesKey)
            RemoveMetadataKey(key);
    }
    // Set to 0 first, because sscanf leaves its target alone when the text does not begin with a
    // number. The text 3 gives 3, while a missing entry or unreadable text gives 0.
    fLabelCol = 0;
    if (fMetadata.Get("label_col", &text)) {
        std::sscanf(text.Buffer(), "%d", &fLabelCol);
        RemoveMetadataKey("label_col");
    }
    // The same pattern with the camera Y mode as the default. The entry is removed even if its
    // text held no number, so the member is the only place that keeps the mode.
    fFaceCameraMode = FC_CAMERA_Y;
    if (fMetadata.Get("PF_FaceCameraMode", &text)) {
        std::sscanf(text.Buffer(), "%d", &fFaceCameraMode);
        RemoveMetadataKey("PF_FaceCameraMode");
    }
    return true;
}
