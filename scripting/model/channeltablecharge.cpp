/*
 * Counts a layer's channels, bones and mesh elements once, in the constructor, then prices a look
 * at its channel table from those totals. A null layer leaves them at zero, so a row then costs
 * 16.
 */
#include "channeltablecharge.h"

#include "bonelayer.h"
#include "m_bonegroup.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "zavolayer.h"

#include <climits>

ChannelTableCharge::ChannelTableCharge(ZavoLayer* layer)
{
    if (!layer)
        return;
    fRows = layer->NumChannels();
    if (layer->IsBoneType()) {
        const M_Skeleton& skeleton = static_cast<BoneLayer*>(layer)->fSkeleton;
        long long groupEntries = 0;
        for (int g = 0; g < skeleton.CountGroups(); ++g)
            if (const M_BoneGroup* group = skeleton.Group(g))
                groupEntries += group->CountBones();
        // Each bone may be sought through every group and its list: 10 bones with 2 groups holding
        // 6 entries give 10 * (1 + 2 + 6) = 90.
        fBoneSteps = static_cast<long long>(skeleton.CountBones()) * (1 + skeleton.CountGroups() + groupEntries);
    }
    if (auto* vector = dynamic_cast<MeshLayer*>(layer)) {
        const M_Mesh* mesh = vector->Mesh();
        fMeshSteps = static_cast<long long>(mesh->CountPoints()) + mesh->CountShapes();
        for (int i = 0; i < mesh->CountCurves(); ++i)
            fMeshSteps += mesh->Curve(i)->CountPoints();
    }
}

long long ChannelTableCharge::RowSteps() const
{
    return 16 + fBoneSteps + fMeshSteps;
}

long long ChannelTableCharge::TableSteps() const
{
    long long steps = 0;
    // The extra row keeps a charge of one row for a layer without channels.
    return __builtin_mul_overflow(fRows + 1, RowSteps(), &steps) ? LLONG_MAX : steps;
}
