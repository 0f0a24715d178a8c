// Reads the input as a legacy skeleton block at several format versions, into an
// empty skeleton and appended to the result of the first read, then runs the
// walks that follow bone references over whatever was read: pose, visibility,
// binding, inverse kinematics and deletion.
#include "m_skeleton.h"
#include "pf_memstream.h"

#include <climits>
#include <cstdint>

namespace {

void Exercise(M_Skeleton& skeleton)
{
    skeleton.EvaluateFixedAngleBones();
    skeleton.UpdateBoneMatrix(-1);
    skeleton.EnableFlexiBoneSet(nullptr, true);
    PF_Vector2 point(0.5f, 0.5f);
    skeleton.FlexiTransform(point, point);
    skeleton.FirstSelectedGroup();
    const int count = skeleton.CountBones() < 8 ? skeleton.CountBones() : 8;
    for (int i = 0; i < count; ++i) {
        skeleton.Bone(i)->IsGroupVisible(true);
        skeleton.IKAngleSolver(i, PF_Vector2(1.0f, 1.0f), 1, true, true);
        skeleton.HasTargetedChildren(i, 0);
    }
    if (count > 0)
        skeleton.DeleteBone(0);
    PF_MemStream out;
    out.OpenWrite(256);
    skeleton.Save(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    for (int version : {12, 24, 45, 56, 57}) {
        M_Skeleton skeleton;
        for (int pass = 0; pass < 2; ++pass) {
            PF_MemStream stream;
            stream.OpenRead(data, static_cast<int>(size));
            stream.fVersion = version;
            if (skeleton.Load(&stream))
                Exercise(skeleton);
        }
    }
    return 0;
}
