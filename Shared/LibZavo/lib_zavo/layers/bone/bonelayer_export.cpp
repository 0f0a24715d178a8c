// A bone layer in the interchange exports: HTML5 JSON with its skeleton (angles
// of IK and dynamics bones baked from the evaluated motion), the skeleton JSON
// of export type 4, the SVG group and the pass-on of every other type.
#include "bonelayer.h"

#include "zavoexporttype.h"

#include "animval.h"
#include "pendingseparatorstream.h"
#include "pf_iostream.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kExportHTML5 = 3;
constexpr int kExportSkeleton = 4;
// In a JavaScript string literal a backslash before a line break continues the line, so JSON
// broken this way can sit inside one. The separator also carries the comma, while kContinuation
// breaks the line without one, after an opening bracket or a last element.
constexpr const char* kSeparator = ",\\\n";
constexpr const char* kContinuation = "\\\n";
constexpr const char* kSkeletonStart = "{\n\"bones\": [\n";
constexpr const char* kSkeletonEnd = "]\n}\n";
// Message keys of a joined skeleton: the bones written so far, and whether
// the skeleton's opening was written.
constexpr const char* kJoinedBonesKey = "skeletonBones";
constexpr const char* kJoinedOpenKey = "skeletonOpen";

// Writes nothing to a stream marked read-only. The length is passed explicitly, so no terminator
// reaches the output.
void Text(PF_IoStream* stream, const std::string& text)
{
    if (!stream->fReadOnly)
        (void)stream->WriteBytes(text.data(), static_cast<int>(text.size()));
}

// Ends with a separator, so another member has to follow. A last member needs its own ending, as
// animScale gets in ExportBoneHTML5.
void Float(PF_IoStream* stream, const char* key, float value)
{
    Text(stream, std::string("\"") + key + "\":");
    stream->WriteFloat(value);
    Text(stream, kSeparator);
}

// A JSON string in standard escaping: quotes, backslashes and control characters.
std::string JSONString(const char* text)
{
    // The text must not be null, since the loop reads it up to its terminator. An empty text gives
    // just the two quotes.
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the control
        // character test below. As unsigned they stay above it and are copied unchanged, which
        // keeps UTF-8 text whole.
        const unsigned char u = static_cast<unsigned char>(*c);
        switch (*c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", u);
                out += code;
            } else {
                out += *c;
            }
        }
    }
    return out + "\"";
}

bool LockUsed(M_Bone& b)
{
    // A lock counts as used when it is on at frame 0 or when its channel has a second key, which
    // may switch it on later. One key with the lock off at frame 0 does not count.
    return b.fIKLock.GetValue(0) || b.fIKLock.EditedChannel()->fNumKeys >= 2;
}

bool DynamicsUsed(M_Bone& b)
{
    return b.fBoneDynamics.GetValue(0) || b.fBoneDynamics.EditedChannel()->fNumKeys >= 2;
}

// What evaluating the layer at other frames changes in a bone, kept by value.
struct BoneState {
    // Holds evaluated results only. The keys of the angle channel are not among them, so
    // ExportBoneHTML5 copies that channel separately. A field added here needs its line in both
    // the constructor and Restore.
    PF_Vector2 pos, dynBase, dynTip, prevDynBase, prevDynTip;
    float angle, scale, dynAngle, dynTorque, dynVelocity, dynFlip;
    float prevDynAngle, prevDynTorque, prevDynVelocity, prevDynFlip, prevAngle;

    explicit BoneState(const M_Bone& b)
        : pos(b.fPos), dynBase(b.fDynBase), dynTip(b.fDynTip), prevDynBase(b.fPrevDynBase),
          prevDynTip(b.fPrevDynTip), angle(b.fAngle), scale(b.fScale), dynAngle(b.fDynAngle),
          dynTorque(b.fDynTorque), dynVelocity(b.fDynVelocity), dynFlip(b.fDynFlip), prevDynAngle(b.fPrevDynAngle),
          prevDynTorque(b.fPrevDynTorque), prevDynVelocity(b.fPrevDynVelocity), prevDynFlip(b.fPrevDynFlip),
          prevAngle(b.fPrevAngle)
    {
    }
    void Restore(M_Bone& b) const
    {
        b.fPos = pos;
        b.fDynBase = dynBase;
        b.fDynTip = dynTip;
        b.fPrevDynBase = prevDynBase;
        b.fPrevDynTip = prevDynTip;
        b.fAngle = angle;
        b.fScale = scale;
        b.fDynAngle = dynAngle;
        b.fDynTorque = dynTorque;
        b.fDynVelocity = dynVelocity;
        b.fDynFlip = dynFlip;
        b.fPrevDynAngle = prevDynAngle;
        b.fPrevDynTorque = prevDynTorque;
        b.fPrevDynVelocity = prevDynVelocity;
        b.fPrevDynFlip = prevDynFlip;
        b.fPrevAngle = prevAngle;
    }
};

}  // namespace

// Tells whether the angle keys alone fail to describe the bone's motion. A bone's own lock or
// dynamics decides at once; further down the chain only locks are looked for. With bones A, B and
// C in a row and a lock on C, all three are baked, but a second child on A ends the walk there and
// leaves A unbaked.
bool BoneLayer::BakesAngles(int index)
{
    M_Bone* b = fSkeleton.Bone(index);
    if (!b)
        return false;
    if (LockUsed(*b) || DynamicsUsed(*b))
        return true;
    // Each round uses up one step, so the walk ends after as many rounds as there are bones, even
    // if the parent links formed a loop.
    int steps = fSkeleton.CountBones();
    for (int id = index; fSkeleton.CountBoneChildren(id, false) == 1 && steps-- > 0;) {
        int child = -1;
        for (int k = 0; k < fSkeleton.CountBones() && child < 0; ++k)
            if (fSkeleton.Bone(k) && fSkeleton.Bone(k)->fParent == id)
                child = k;
        if (child < 0)
            break;
        if (LockUsed(*fSkeleton.Bone(child)))
            return true;
        id = child;
    }
    return false;
}

// The angles a bone shows at the odd frames of the layer's duration, as keys
// of its angle channel, up to the farthest frame renders reach. The caller
// restores the channel.
void BoneLayer::BakeAngles(M_Bone& bone)
{
    AnimVal samples;
    // This first key is a placeholder at frame 0. The copy loop at the end stops at k = 1, so its
    // zero never reaches the bone.
    samples.SetValue(0, 0.0f);
    const int duration = std::min(AnimDuration(), ZavoDoc::kFarthestBakedFrame);
    SetCurFrame(0, false, kMuteHonoured);
    for (int f = 1; f < duration; ++f) {
        // Even frames are evaluated too, though not sampled, because dynamics carry state from one
        // frame to the next. A duration of 6 visits frames 1 to 5 in order and samples 1, 3 and 5.
        SetCurFrame(f, false, kMuteHonoured);
        if (f % 2 == 1)
            samples.SetValue(DocToLayerFrame(f), bone.fAngle);
    }
    // The samples go into the bone's channel only after the last frame is evaluated; written
    // earlier, they would change the channel while the motion is still being read from it.
    const AnimChannel* keys = samples.EditedChannel();
    for (int k = keys->fNumKeys - 1; k >= 1; --k)
        bone.fAnimAngle.SetValue(keys->fWhen[k], samples.GetValue(keys->fWhen[k]));
}

void BoneLayer::ExportBoneHTML5(PF_IoStream* stream, PF_Message& message, int index)
{
    // The index must name an existing bone, as it is dereferenced without a test.
    M_Bone& b = *fSkeleton.Bone(index);
    const bool bake = BakesAngles(index);
    // Baking evaluates the layer at other frames: everything it touches is kept
    // by value and put back, so that the export leaves the document as it was.
    std::unique_ptr<AnimVal> angles;
    std::vector<BoneState> states;
    // The frame and both counters have to be read before BakeAngles, which moves the layer through
    // its duration.
    const int docFrame = EvaluatedDocFrame();
    const int steps = fDynamicsStepCount, iterations = fIKIterations;
    if (bake) {
        // Baking writes keys to this bone's channel alone, so one channel copy is enough. Changing
        // the frame evaluates the whole skeleton, so the state of every bone is kept.
        angles = std::make_unique<AnimVal>(b.fAnimAngle);
        for (int i = 0; i < fSkeleton.CountBones(); ++i)
            states.emplace_back(*fSkeleton.Bone(i));
        BakeAngles(b);
    }
    Text(stream, "{\"_pfType_\":");
    stream->WriteJSQuoteString("M_Bone");
    Text(stream, kSeparator);
    stream->JSONWrite("parent", b.fParent, true);
    stream->JSONWrite("angleControlParent", b.fAngleControlParent, true);
    Float(stream, "angleControlScale", b.fAngleControlScale);
    stream->JSONWrite("posControlParent", b.fPosControlParent, true);
    stream->JSONWrite("posControlScale", b.fPosControlScale, true);
    stream->JSONWrite("scaleControlParent", b.fScaleControlParent, true);
    Float(stream, "scaleControlScale", b.fScaleControlScale);
    Float(stream, "length", b.fLength);
    Float(stream, "strength", b.fStrength);
    stream->JSONWrite("offset", b.fOffset, true);
    stream->JSONWrite("constraints", b.fConstraints, true);
    Float(stream, "minConstraint", b.fMinConstraint);
    Float(stream, "maxConstraint", b.fMaxConstraint);
    Text(stream, "\"animPos\":");
    b.fAnimPos.ExportHTML5(stream, message);
    Text(stream, kSeparator);
    Text(stream, "\"animAngle\":");
    b.fAnimAngle.ExportHTML5(stream, message);
    Text(stream, kSeparator);
    Text(stream, "\"animScale\":");
    b.fAnimScale.ExportHTML5(stream, message);
    Text(stream, kContinuation);
    Text(stream, "}");
    if (!bake)
        return;
    // The order matters. The original keys come back first, so that returning to the old frame
    // evaluates them and not the baked ones. The saved bone values then replace what that
    // evaluation produced, the matrices are rebuilt from them, and the counters go last, after
    // everything that could change them.
    b.fAnimAngle = *angles;
    SetCurFrame(docFrame, false, kMuteHonoured);
    for (int i = 0; i < fSkeleton.CountBones(); ++i)
        states[static_cast<size_t>(i)].Restore(*fSkeleton.Bone(i));
    fSkeleton.EvaluateFixedAngleBones();
    fSkeleton.UpdateBoneMatrix(-1);
    fDynamicsStepCount = steps;
    fIKIterations = iterations;
}

void BoneLayer::ExportHTML5(PF_IoStream* stream, PF_Message& message)
{
    if (!fVisible)
        return;
    Text(stream, "{\"_pfType_\":");
    stream->WriteJSQuoteString("BoneLayer");
    Text(stream, kSeparator);
    // No separator is written between this call and groupMask, so the generics have to end with
    // one.
    ExportGenerics(stream, kExportHTML5, message);
    stream->JSONWrite("groupMask", fGroupMask, true);
    message.SetPtr("boneLayer", this);
    Text(stream, std::string("\"skeleton\":") + kContinuation + "{\"_pfType_\":");
    stream->WriteJSQuoteString("M_Skeleton");
    Text(stream, kSeparator);
    stream->JSONWrite("bindingMode", fSkeleton.fBindingMode, true);
    Text(stream, std::string("\"bones\":[") + kContinuation);
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        ExportBoneHTML5(stream, message, i);
        // The last bone gets a line break without a comma, since JSON allows no trailing comma. A
        // skeleton without bones gives an empty array.
        Text(stream, i + 1 < fSkeleton.CountBones() ? kSeparator : kContinuation);
    }
    Text(stream, std::string("]") + kContinuation + "}");
    Text(stream, std::string(kSeparator) + "\"layers\":[" + kContinuation);
    // A child with nothing to write leaves no empty element in the array.
    PendingSeparatorStream children(stream, kSeparator);
    for (int i = 0; i < CountLayers(); ++i) {
        ZavoLayer* child = Layer(i);
        if (!child->SupportsExportType(kExportHTML5) || !child->fVisible || child->fEditOnly)
            continue;
        // Called only for children that pass the tests above and before their export, so that the
        // separator can go ahead of a child's first output.
        children.BeginPiece();
        child->Export(&children, kExportHTML5, message);
    }
    Text(stream, std::string(kContinuation) + "]}");
}

// The bone entries, each after a separator when `written` bones came before;
// `written` counts on.
void BoneLayer::WriteSkeletonJSONBones(PF_IoStream* stream, int* written)
{
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone& b = *fSkeleton.Bone(i);
        // The count is tested before it is raised, so only the very first bone goes without a
        // separator. If one layer wrote 2 bones, the next starts at 2 and its first bone gets a
        // comma.
        Text(stream, std::string((*written)++ > 0 ? ",\n" : "") + "\t{\"name\":" + JSONString(b.fName.Buffer()));
        // A bone whose parent index yields no bone is a root, and its parent key is left out.
        if (const M_Bone* parent = fSkeleton.Bone(b.fParent))
            Text(stream, ",\"parent\":" + JSONString(parent->fName.Buffer()));
        Text(stream, ",\"length\":");
        stream->WriteFloat(b.fLength);
        // Position and rotation are the channel values at frame 0, not the pose at the current
        // frame.
        const PF_Vector2 p = b.fAnimPos.GetValue(0);
        Text(stream, ",\"x\":");
        stream->WriteFloat(p.x);
        Text(stream, ",\"y\":");
        stream->WriteFloat(p.y);
        Text(stream, ",\"rotation\":");
        // Radians become degrees: 1.5708 is written as about 90.
        stream->WriteFloat(b.fAnimAngle.GetValue(0) * 180.0f / 3.1415927f);
        Text(stream, "}");
    }
}

void BoneLayer::BeginJoinedSkeletonJSON(PF_Message& message)
{
    // The presence of this key, even at 0, is what switches ExportSkeletonJSON to joined output.
    // Call this before the first layer is exported and EndJoinedSkeletonJSON after the last.
    message.Set(kJoinedBonesKey, 0);
    message.Set(kJoinedOpenKey, false);
}

void BoneLayer::EndJoinedSkeletonJSON(PF_IoStream* stream, PF_Message& message)
{
    // If no layer opened the skeleton, nothing is written at all. If layers opened it but had no
    // bones, the array is closed empty, without the extra line break.
    if (message.GetBool(kJoinedOpenKey))
        Text(stream, std::string(message.GetInt(kJoinedBonesKey) > 0 ? "\n" : "") + kSkeletonEnd);
    // A later export of a single layer with the same message writes a whole skeleton again.
    message.Remove(kJoinedBonesKey);
    message.Remove(kJoinedOpenKey);
}

void BoneLayer::ExportSkeletonJSON(PF_IoStream* stream, PF_Message& message)
{
    int written = 0;
    if (!message.Get(kJoinedBonesKey, &written)) {
        Text(stream, kSkeletonStart);
        WriteSkeletonJSONBones(stream, &written);
        Text(stream, std::string(written > 0 ? "\n" : "") + kSkeletonEnd);
        return;
    }
    // The first layer to arrive writes the opening, and later ones find the flag set and only add
    // their bones. The closing is left to EndJoinedSkeletonJSON.
    if (!message.GetBool(kJoinedOpenKey)) {
        Text(stream, kSkeletonStart);
        message.Set(kJoinedOpenKey, true);
    }
    WriteSkeletonJSONBones(stream, &written);
    // Stored back so that the next layer continues the count and so begins with a separator.
    message.Set(kJoinedBonesKey, written);
}

void BoneLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    // An edit-only layer writes nothing in any type, and its children are skipped with it.
    // Visibility is not tested here; ExportHTML5 does that for its own type.
    if (fEditOnly)
        return;
    if (type == kExportHTML5)
        ExportHTML5(stream, message);
    else if (type == kExportSkeleton)
        ExportSkeletonJSON(stream, message);
    else if (type == ET_FBX)
        ExportFBX(stream, message);
    else
        GroupLayer::Export(stream, type, message);
}
