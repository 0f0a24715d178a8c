// The bone's JSON object and legacy text record.
#include "m_bone.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <climits>

namespace {

// These masks repeat the ones in m_bone.cpp and must stay equal to them, since both places read
// and write the same packed integer.
constexpr int kTagBits = 0xff;
constexpr int kLabelBit = 1 << 8;
constexpr int kArcSolverBit = 1 << 9;

// The first legacy version holding each optional token; the writer and the
// reader share this table so that a record reads back at every version.
constexpr int kBoolDynamicsChannel = 13;
// Moving any of these numbers changes which tokens are expected in existing records, and every
// token after the affected one would then be read from the wrong place.
constexpr int kPhysicsRadius = 21;
constexpr int kPhysicsBasics = 22;  // return to zero, motor speed, torque
constexpr int kPhysicsLockTip = 24;
// Versions 22 to 24 store the motor speed as a single number; from this version on it is a whole
// channel.
constexpr int kMotorSpeedChannel = 25;
constexpr int kHidden = 39;
constexpr int kFixedAngle = 41;
constexpr int kTargetBone = 42;
constexpr int kScalingMode = 43;  // also the largest auto scaling
constexpr int kSquashStretch = 44;
constexpr int kShy = 46;
constexpr int kAnimParent = 49;
constexpr int kFlips = 53;
constexpr int kWindDynamics = 57;

// Shifts a real index and leaves negative "no bone" values alone: with offset 5, reference 3
// becomes 8 and -1 stays -1. A reference whose sum would pass INT_MAX is also returned unchanged,
// so the addition cannot overflow upwards.
int WithOffset(int reference, int boneOffset)
{
    return reference >= 0 && reference <= INT_MAX - boneOffset ? reference + boneOffset : reference;
}

// Stored bone indices of a channel and its actions, rounded and shifted by the
// offset; the rewrite does not count as a local change of a referenced channel.
void OffsetBoneReferences(AnimVal& channel, int boneOffset)
{
    // The keys of the channel's actions name bones as its own keys do.
    for (int i = 0; i < channel.CountActions(); ++i)
        OffsetBoneReferences(*static_cast<AnimVal*>(channel.ActionAt(i)), boneOffset);
    // The flag is saved before the keys are rewritten and put back afterwards, because the rewrite
    // itself may change it.
    const bool clean = channel.fRefClean;
    for (int k = 0; k < channel.CountKeys(); ++k) {
        // Indices are stored as floats, so each is rounded to a whole number before it is shifted:
        // a key of 2.0 with offset 4 becomes 6.0.
        const int n = InterpSetting::Nearest(channel.GetValueByID(k));
        channel.SetValueByID(k, static_cast<float>(WithOffset(n, boneOffset)));
    }
    channel.SetRefClean(clean);
}

// Each token carries its own trailing space, so callers can write tokens one after another and
// leave optional ones out without handling separators.
void WriteToken(PF_IoStream* stream, int value)
{
    ChannelTextIo::WriteInt(stream, value);
    ChannelTextIo::WriteText(stream, " ");
}

void WriteToken(PF_IoStream* stream, float value)
{
    ChannelTextIo::WriteFloat(stream, value);
    ChannelTextIo::WriteText(stream, " ");
}

// Flags need this overload of their own. Without it a bool would be promoted to int and written as
// a number instead of a word.
void WriteToken(PF_IoStream* stream, bool value)
{
    ChannelTextIo::WriteText(stream, value ? "true " : "false ");
}

void EndLine(PF_IoStream* stream)
{
    ChannelTextIo::WriteText(stream, "\n");
}

bool ReadVector(PF_IoStream* stream, PF_Vector2* v)
{
    return stream->ReadFloat(&v->x) && stream->ReadFloat(&v->y);
}

// Serves the channels that need no work after loading. Those that must refresh a cached value or
// shift bone indices call readObject directly and act on its result.
template <class Channel>
void ReadChannel(const ZavoDocReader& reader, const char* key, Channel& channel)
{
    reader.readObject(key, false, [&] { channel.Load(reader, true, false); });
}

// The key has to come first, since the channel then writes its own value behind it. The two flags
// match those passed when reading.
template <class Channel>
void WriteChannel(ZavoDocWriter& writer, const char* key, Channel& channel)
{
    writer.writeKey(key);
    channel.Save(writer, true, false);
}

}  // namespace

// Brings the plain current values in line with freshly loaded channels, so it must run after
// position, angle and scale have all been read.
void M_Bone::SetTransformFromFrameZero()
{
    fPos = fAnimPos.GetValue(0);
    fAngle = fAnimAngle.GetValue(0);
    fScale = fAnimScale.GetValue(0);
}

void M_Bone::FixAnimParentAtFrameZero()
{
    // More than one key means that the parent is really animated, and then the channel is left
    // alone. Otherwise its frame-0 value is only a mirror of fParent and is refreshed here: with
    // fParent 4 it becomes 4.0.
    if (fAnimParent.CountKeys() > 1)
        return;
    // Refreshing the mirror must not look like a local edit of a referenced channel, so the clean
    // mark is restored after the write.
    const bool clean = fAnimParent.fRefClean;
    fAnimParent.SetValue(0, static_cast<float>(fParent));
    fAnimParent.SetRefClean(clean);
}

// Tags packed by the legacy path move into the plain fields; the tag bits of
// the record are cleared.
void M_Bone::UnpackMotorSpeedTags()
{
    // The packed record is read directly, whatever fLegacyTagStorage says; the JSON reader has
    // already cleared that flag when it gets here.
    const int w = PackedTags();
    // A tag already read into the plain field wins, and the packed one only fills a zero. With 259
    // in the record and no plain tag, fTags becomes 3.
    if (fTags == 0 && (w & kTagBits) != 0)
        fTags = w & kTagBits;
    if (w != 0) {
        if (!fShowLabel)
            fShowLabel = (w & kLabelBit) != 0;
        if (!fArcSolver)
            fArcSolver = (w & kArcSolverBit) != 0;
    }
    SetPackedTags(w & ~kTagBits);
}

// ---- JSON -------------------------------------------------------------------

void M_Bone::Load(const ZavoDocReader& reader, int boneOffset)
{
    // The JSON form keeps tags in plain fields, so the mode is switched before they are read, and
    // the accessors look there afterwards.
    fLegacyTagStorage = false;
    reader.readValue("name", fName, false);
    // The offset is applied only when the value was really read. Otherwise a value the bone held
    // before would be shifted although the document never supplied it.
    if (reader.readValue("parent", fParent, false))
        fParent = WithOffset(fParent, boneOffset);
    if (reader.readValue("angle_control_parent", fAngleControlParent, false))
        fAngleControlParent = WithOffset(fAngleControlParent, boneOffset);
    reader.readValue("angle_control_scale", fAngleControlScale, false);
    if (reader.readValue("pos_control_parent", fPosControlParent, false))
        fPosControlParent = WithOffset(fPosControlParent, boneOffset);
    reader.readValue("pos_control_scale", fPosControlScale, false);
    if (reader.readValue("scale_control_parent", fScaleControlParent, false))
        fScaleControlParent = WithOffset(fScaleControlParent, boneOffset);
    reader.readValue("scale_control_scale", fScaleControlScale, false);
    reader.readValue("selected", fSelected, false);
    reader.readValue("hidden", fHidden, false);
    reader.readValue("shy", fShy, false);
    reader.readValue("length", fLength, false);
    reader.readValue("strength", fStrength, false);
    reader.readValue("ignored_by_ik", fIgnoredByIK, false);
    reader.readValue("physics_radius", fPhysicsRadius, false);
    reader.readValue("physics_return_to_zero", fPhysicsReturnToZero, false);
    reader.readValue("bone_tags", fTags, false);
    reader.readValue("bone_label_showing", fShowLabel, false);
    reader.readValue("bone_enable_arc_solver", fArcSolver, false);
    // This must follow the three plain tag values above, because unpacking looks at what they
    // already hold before it fills anything in.
    if (reader.readObject("physics_motor_speed", false, [&] { fPhysicsMotorSpeed.Load(reader, true, false); }))
        UnpackMotorSpeedTags();
    reader.readValue("physics_torque", fPhysicsTorque, false);
    reader.readValue("physics_lock_tip", fPhysicsLockTip, false);
    reader.readValue("offset", fOffset, false);
    reader.readValue("fixed_angle", fFixedAngle, false);
    reader.readValue("scaling_mode", fScalingMode, false);
    reader.readValue("squash_stretch_scaling", fSquashStretchScaling, false);
    reader.readValue("max_auto_scaling", fMaxAutoScaling, false);
    reader.readValue("constraints", fConstraints, false);
    reader.readValue("min_constraint", fMinConstraint, false);
    reader.readValue("max_constraint", fMaxConstraint, false);
    ReadChannel(reader, "bone_dynamics", fBoneDynamics);
    reader.readValue("wind_dynamics", fWindDynamics, false);
    reader.readValue("torque_force", fTorqueForce, false);
    reader.readValue("spring_force", fSpringForce, false);
    reader.readValue("damping_force", fDampingForce, false);
    // The plain position follows the channel's frame-0 value only if the document had the channel,
    // and the angle and scale below work the same way.
    if (reader.readObject("anim_pos", false, [&] { fAnimPos.Load(reader, true, false); }))
        fPos = fAnimPos.GetValue(0);
    if (reader.readObject("anim_angle", false, [&] { fAnimAngle.Load(reader, true, false); }))
        fAngle = fAnimAngle.GetValue(0);
    if (reader.readObject("anim_scale", false, [&] { fAnimScale.Load(reader, true, false); }))
        fScale = fAnimScale.GetValue(0);
    ReadChannel(reader, "flip_h", fFlipH);
    ReadChannel(reader, "flip_v", fFlipV);
    // Stored keys count bones from the start of their own skeleton, so they are shifted just like
    // the plain references.
    if (reader.readObject("target_bone", false, [&] { fTargetBone.Load(reader, true, false); }))
        OffsetBoneReferences(fTargetBone, boneOffset);
    if (reader.readObject("anim_parent", false, [&] { fAnimParent.Load(reader, true, false); }))
        OffsetBoneReferences(fAnimParent, boneOffset);
    ReadChannel(reader, "ik_lock", fIKLock);
    ReadChannel(reader, "ik_parent_target", fIKParentTarget);
    ReadChannel(reader, "ik_global_angle", fIKGlobalAngle);
    // Runs last because it needs the shifted fParent and the loaded key count. An animated parent
    // with a single key is overwritten by fParent here.
    FixAnimParentAtFrameZero();
}

void M_Bone::Save(ZavoDocWriter& writer)
{
    // The JSON form keeps the three values in the plain fields; a bone that held
    // them packed moves them there first, so it still reports them afterwards.
    if (fLegacyTagStorage) {
        // All three values are taken from one reading of the record, before its bits are cleared
        // below.
        const int w = PackedTags();
        fTags = w & kTagBits;
        fShowLabel = (w & kLabelBit) != 0;
        fArcSolver = (w & kArcSolverBit) != 0;
        // Clearing the bits keeps the motor-speed channel, written further down, from carrying a
        // second copy of values that now have keys of their own.
        SetPackedTags(w & ~(kTagBits | kLabelBit | kArcSolverBit));
        fLegacyTagStorage = false;
    }
    // fParent may have changed since the last load, so the mirrored key is refreshed before either
    // of them is written.
    FixAnimParentAtFrameZero();
    writer.startObject();
    writer.writeValue("type", "Bone");
    // The key strings here and in the JSON reader have to match exactly; a renamed key must be
    // changed in both places.
    writer.writeValue("name", fName.Buffer());
    writer.writeValue("parent", fParent);
    writer.writeValue("angle_control_parent", fAngleControlParent);
    writer.writeValue("angle_control_scale", fAngleControlScale);
    writer.writeValue("pos_control_parent", fPosControlParent);
    writer.writeKey("pos_control_scale");
    writer.write(fPosControlScale);
    writer.writeValue("scale_control_parent", fScaleControlParent);
    writer.writeValue("scale_control_scale", fScaleControlScale);
    writer.writeValue("selected", fSelected);
    writer.writeValue("hidden", fHidden);
    writer.writeValue("shy", fShy);
    writer.writeValue("length", fLength);
    writer.writeValue("strength", fStrength);
    writer.writeValue("ignored_by_ik", fIgnoredByIK);
    writer.writeValue("physics_radius", fPhysicsRadius);
    writer.writeValue("physics_return_to_zero", fPhysicsReturnToZero);
    WriteChannel(writer, "physics_motor_speed", fPhysicsMotorSpeed);
    writer.writeValue("bone_tags", fTags);
    writer.writeValue("bone_label_showing", fShowLabel);
    writer.writeValue("bone_enable_arc_solver", fArcSolver);
    writer.writeValue("physics_torque", fPhysicsTorque);
    writer.writeValue("physics_lock_tip", fPhysicsLockTip);
    writer.writeKey("offset");
    writer.write(fOffset);
    writer.writeValue("fixed_angle", fFixedAngle);
    writer.writeValue("scaling_mode", fScalingMode);
    writer.writeValue("squash_stretch_scaling", fSquashStretchScaling);
    writer.writeValue("max_auto_scaling", fMaxAutoScaling);
    writer.writeValue("constraints", fConstraints);
    writer.writeValue("min_constraint", fMinConstraint);
    writer.writeValue("max_constraint", fMaxConstraint);
    WriteChannel(writer, "bone_dynamics", fBoneDynamics);
    writer.writeValue("wind_dynamics", fWindDynamics);
    writer.writeValue("torque_force", fTorqueForce);
    writer.writeValue("spring_force", fSpringForce);
    writer.writeValue("damping_force", fDampingForce);
    WriteChannel(writer, "anim_pos", fAnimPos);
    WriteChannel(writer, "anim_angle", fAnimAngle);
    WriteChannel(writer, "anim_scale", fAnimScale);
    WriteChannel(writer, "flip_h", fFlipH);
    WriteChannel(writer, "flip_v", fFlipV);
    WriteChannel(writer, "target_bone", fTargetBone);
    WriteChannel(writer, "anim_parent", fAnimParent);
    WriteChannel(writer, "ik_lock", fIKLock);
    WriteChannel(writer, "ik_parent_target", fIKParentTarget);
    WriteChannel(writer, "ik_global_angle", fIKGlobalAngle);
    writer.endObject();
}

// ---- Legacy text ------------------------------------------------------------

bool M_Bone::Load(PF_IoStream* stream, int boneOffset)
{
    // A legacy record has no tokens for tag, label and arc solver. They arrive inside the
    // motor-speed channel, so the bone reads them from there from now on.
    fLegacyTagStorage = true;
    // The record may bring a new parent, so an answer worked out for the old one must not be
    // reused.
    fGroupVisibility = -1;
    const int v = stream->fVersion;
    // The order of the calls is the order of the tokens in the record, and || stops at the first
    // failure. Fields read before that point keep their new values, so a bone whose load returned
    // false is only partly filled.
    if (!stream->ReadQuoteString(&fName) || !stream->ReadInt(&fParent) || !stream->ReadInt(&fAngleControlParent) ||
        !stream->ReadFloat(&fAngleControlScale) || !stream->ReadInt(&fPosControlParent) ||
        !ReadVector(stream, &fPosControlScale) || !stream->ReadInt(&fScaleControlParent) ||
        !stream->ReadFloat(&fScaleControlScale) || !stream->ReadBool(&fSelected))
        return false;
    // Optional fields get their defaults first, so that an older record does not leave values from
    // the bone's earlier state in place.
    fHidden = false;
    fShy = false;
    // A version below the threshold skips the read and does not count as a failure. At version 40
    // the hidden flag is read, while the shy flag, which begins at 46, keeps its default.
    if ((v >= kHidden && !stream->ReadBool(&fHidden)) || (v >= kShy && !stream->ReadBool(&fShy)))
        return false;
    if (!stream->ReadFloat(&fLength) || !stream->ReadFloat(&fStrength))
        return false;
    fPhysicsRadius = -1.0f;
    fPhysicsReturnToZero = false;
    fPhysicsTorque = 10.0f;
    fPhysicsLockTip = false;
    if (v >= kPhysicsRadius && !stream->ReadFloat(&fPhysicsRadius))
        return false;
    if (v >= kPhysicsBasics && !stream->ReadBool(&fPhysicsReturnToZero))
        return false;
    // A record without a wind token of its own leaves the wind on, as every
    // bone of those versions had it.
    fWindDynamics = true;
    // The speed has three forms: a channel from version 25, one number for 22 to 24, and no token
    // before that, where it becomes 0.
    if (v >= kMotorSpeedChannel) {
        if (!fPhysicsMotorSpeed.Load(stream, true, false))
            return false;
    } else {
        float speed = 0.0f;
        if (v >= kPhysicsBasics && !stream->ReadFloat(&speed))
            return false;
        // The channel is cleared before it takes the single value, so that keys from an earlier
        // load do not remain beside it.
        fPhysicsMotorSpeed.Clear(0);
        fPhysicsMotorSpeed.SetValue(0, speed);
    }
    if (v >= kPhysicsBasics && !stream->ReadFloat(&fPhysicsTorque))
        return false;
    if (v >= kPhysicsLockTip && !stream->ReadBool(&fPhysicsLockTip))
        return false;
    if (!ReadVector(stream, &fOffset))
        return false;
    fFixedAngle = false;
    fScalingMode = 0;
    fSquashStretchScaling = 1.0f;
    fMaxAutoScaling = 1.0f;
    // The largest auto scaling comes after the squash-stretch token although it is the older of
    // the two. Version 43 therefore has mode then maximum, and version 44 puts the squash-stretch
    // value between them.
    if ((v >= kFixedAngle && !stream->ReadBool(&fFixedAngle)) ||
        (v >= kScalingMode && !stream->ReadInt(&fScalingMode)) ||
        (v >= kSquashStretch && !stream->ReadFloat(&fSquashStretchScaling)) ||
        (v >= kScalingMode && !stream->ReadFloat(&fMaxAutoScaling)))
        return false;
    if (!stream->ReadBool(&fConstraints) || !stream->ReadFloat(&fMinConstraint) ||
        !stream->ReadFloat(&fMaxConstraint))
        return false;
    // Older records hold one flag in place of the channel, and it becomes the value at frame 0.
    if (v >= kBoolDynamicsChannel) {
        if (!fBoneDynamics.Load(stream, true, false))
            return false;
    } else {
        bool on = false;
        if (!stream->ReadBool(&on))
            return false;
        fBoneDynamics.SetValue(0, on);
    }
    // From version 57 the record's own token replaces the default set above.
    if (v >= kWindDynamics && !stream->ReadBool(&fWindDynamics))
        return false;
    if (!stream->ReadFloat(&fTorqueForce) || !stream->ReadFloat(&fSpringForce) ||
        !stream->ReadFloat(&fDampingForce))
        return false;
    // The shift has to happen before the channels are read, because records without an animated
    // parent build that channel from fParent.
    fParent = WithOffset(fParent, boneOffset);
    fAngleControlParent = WithOffset(fAngleControlParent, boneOffset);
    fPosControlParent = WithOffset(fPosControlParent, boneOffset);
    fScaleControlParent = WithOffset(fScaleControlParent, boneOffset);
    if (!ReadLegacyChannels(stream, v, boneOffset))
        return false;
    FixAnimParentAtFrameZero();
    return true;
}

// Reads the block of channels that ends a record, in the same order in which the text writer emits
// it. A channel that the version lacks is reset to one key at frame 0.
bool M_Bone::ReadLegacyChannels(PF_IoStream* stream, int v, int boneOffset)
{
    if (!fAnimPos.Load(stream, true, false) || !fAnimAngle.Load(stream, true, false) ||
        !fAnimScale.Load(stream, true, false))
        return false;
    SetTransformFromFrameZero();
    if (v >= kFlips) {
        if (!fFlipH.Load(stream, true, false) || !fFlipV.Load(stream, true, false))
            return false;
    } else {
        fFlipH.Clear(0);
        fFlipH.SetValue(0, false);
        fFlipV.Clear(0);
        fFlipV.SetValue(0, false);
    }
    if (v >= kTargetBone) {
        if (!fTargetBone.Load(stream, true, false))
            return false;
        // Only indices that came from the record are shifted. The -1 set for older versions means
        // no target and needs no offset.
        OffsetBoneReferences(fTargetBone, boneOffset);
    } else {
        fTargetBone.Clear(0);
        fTargetBone.SetValue(0, -1.0f);
    }
    if (v >= kAnimParent) {
        if (!fAnimParent.Load(stream, true, false))
            return false;
        OffsetBoneReferences(fAnimParent, boneOffset);
    } else {
        fAnimParent.Clear(0);
        // fParent already includes the offset at this point, so shifting this channel as well
        // would add it twice.
        fAnimParent.SetValue(0, static_cast<float>(fParent));
    }
    // These three channels are present at every version, so they have no threshold.
    return fIKLock.Load(stream, true, false) && fIKParentTarget.Load(stream, true, false) &&
           fIKGlobalAngle.Load(stream, true, false);
}

void M_Bone::Save(PF_IoStream* stream)
{
    // Leaving before the two calls below means that a read-only stream also leaves the bone's tag
    // storage and animated parent unchanged.
    if (stream->fReadOnly)
        return;
    // The tags must be packed before the motor-speed channel is written, since its frame-0 key is
    // their only place in this format. Saving therefore switches a plain bone to packed storage,
    // and it stays so until the JSON code unpacks it.
    PackPlainTags();
    FixAnimParentAtFrameZero();
    // From here on, each condition must mirror the one in the text reader, with the tokens in the
    // same order. One token too many or too few shifts everything behind it.
    const int v = stream->fVersion;
    ChannelTextIo::WriteIndent(stream);
    stream->WriteQuoteString(fName.Buffer());
    ChannelTextIo::WriteText(stream, " ");
    WriteToken(stream, fParent);
    WriteToken(stream, fAngleControlParent);
    WriteToken(stream, fAngleControlScale);
    WriteToken(stream, fPosControlParent);
    WriteToken(stream, fPosControlScale.x);
    WriteToken(stream, fPosControlScale.y);
    WriteToken(stream, fScaleControlParent);
    WriteToken(stream, fScaleControlScale);
    WriteToken(stream, fSelected);
    if (v >= kHidden)
        WriteToken(stream, fHidden);
    if (v >= kShy)
        WriteToken(stream, fShy);
    WriteToken(stream, fLength);
    WriteToken(stream, fStrength);
    if (v >= kPhysicsRadius)
        WriteToken(stream, fPhysicsRadius);
    if (v >= kPhysicsBasics)
        WriteToken(stream, fPhysicsReturnToZero);
    if (v >= kMotorSpeedChannel) {
        // The channel starts on a line of its own, so the current line is closed first and the
        // indent is written again for the tokens that follow.
        EndLine(stream);
        fPhysicsMotorSpeed.Save(stream, true, false);
        ChannelTextIo::WriteIndent(stream);
    } else if (v >= kPhysicsBasics) {
        // The single-number form carries only the value at frame 0. Later keys and the key's
        // interpolation, and with it the packed tags, have no place in it.
        WriteToken(stream, fPhysicsMotorSpeed.GetValue(0));
    }
    if (v >= kPhysicsBasics)
        WriteToken(stream, fPhysicsTorque);
    if (v >= kPhysicsLockTip)
        WriteToken(stream, fPhysicsLockTip);
    WriteToken(stream, fOffset.x);
    WriteToken(stream, fOffset.y);
    if (v >= kFixedAngle)
        WriteToken(stream, fFixedAngle);
    if (v >= kScalingMode)
        WriteToken(stream, fScalingMode);
    if (v >= kSquashStretch)
        WriteToken(stream, fSquashStretchScaling);
    // Placed after the squash-stretch value to match the reader, even though this token shares its
    // threshold with the scaling mode.
    if (v >= kScalingMode)
        WriteToken(stream, fMaxAutoScaling);
    EndLine(stream);
    ChannelTextIo::WriteIndent(stream);
    WriteToken(stream, fConstraints);
    WriteToken(stream, fMinConstraint);
    WriteToken(stream, fMaxConstraint);
    EndLine(stream);
    if (v >= kBoolDynamicsChannel) {
        fBoneDynamics.Save(stream, true, false);
        // Both branches must leave the stream on an indented line, because the wind flag and the
        // three forces continue there. The channel form writes the indent after itself, the single
        // flag before itself.
        ChannelTextIo::WriteIndent(stream);
    } else {
        ChannelTextIo::WriteIndent(stream);
        WriteToken(stream, fBoneDynamics.GetValue(0));
    }
    if (v >= kWindDynamics)
        WriteToken(stream, fWindDynamics);
    WriteToken(stream, fTorqueForce);
    WriteToken(stream, fSpringForce);
    WriteToken(stream, fDampingForce);
    EndLine(stream);
    fAnimPos.Save(stream, true, false);
    fAnimAngle.Save(stream, true, false);
    fAnimScale.Save(stream, true, false);
    if (v >= kFlips) {
        fFlipH.Save(stream, true, false);
        fFlipV.Save(stream, true, false);
    }
    // A target that the version cannot hold is left out, and the reader then sets it to -1. A
    // left-out animated parent comes back as the plain parent.
    if (v >= kTargetBone)
        fTargetBone.Save(stream, true, false);
    if (v >= kAnimParent)
        fAnimParent.Save(stream, true, false);
    fIKLock.Save(stream, true, false);
    fIKParentTarget.Save(stream, true, false);
    fIKGlobalAngle.Save(stream, true, false);
}
