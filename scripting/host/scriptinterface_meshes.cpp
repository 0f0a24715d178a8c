// The script interface's mesh, shape, style, skeleton and count calls.
#include "scriptinterface.h"
#include "scriptinterface_p.h"
#include "scriptshell.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "workersettings.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <vector>

using namespace ScriptInterfacePrivate;

namespace {

// A mesh lives inside its layer: handed to scripts, the layer must cut them
// loose from it when it dies, however it is deleted.
M_Mesh* HandedMeshOf(ZavoLayer* layer)
{
    if (!IsVector(layer))
        return nullptr;
    layer->MarkHandedToScripts();
    return static_cast<MeshLayer*>(layer)->Mesh();
}

// Points into the layer itself, so the result lives no longer than the layer does. Null for no
// layer or one that is not a bone layer; a bone layer without bones still yields its empty
// skeleton.
M_Skeleton* OwnSkeleton(ZavoLayer* layer)
{
    return layer && layer->IsBoneType() ? &static_cast<BoneLayer*>(layer)->fSkeleton : nullptr;
}

// A segment's end points: j and j + 1, wrapping on a closed curve.
bool SegmentSelected(const M_Curve* curve, int segment)
{
    const M_Point* a = curve->Point(segment);
    const M_Point* b = curve->Point((segment + 1) % curve->CountPoints());
    return a && b && a->fSelected && b->fSelected;
}

// A null mesh counts as zero shapes, because the loop condition tests the mesh first. Callers can
// therefore pass DrawingMesh() on unchecked.
template <typename Test>
int CountShapesWhere(const M_Mesh* mesh, Test test)
{
    int n = 0;
    for (int i = 0; mesh && i < mesh->CountShapes(); ++i)
        n += test(mesh->Shape(i)) ? 1 : 0;
    return n;
}

}  // namespace

M_Mesh* ScriptInterface::Mesh() const
{
    return HandedMeshOf(fLayer);
}

M_Mesh* ScriptInterface::DrawingMesh() const
{
    return HandedMeshOf(fDrawingLayer);
}

// With several shapes selected, the one with the lowest index wins. Null when none is selected or
// the drawing layer is not a vector layer.
M_Shape* ScriptInterface::SelectedShape() const
{
    const M_Mesh* mesh = DrawingMesh();
    for (int i = 0; mesh && i < mesh->CountShapes(); ++i)
        if (mesh->Shape(i)->fSelected)
            return mesh->Shape(i);
    return nullptr;
}

void ScriptInterface::DeselectShapes()
{
    const M_Mesh* mesh = DrawingMesh();
    if (!mesh)
        return;
    for (int i = 0; i < mesh->CountShapes(); ++i)
        mesh->Shape(i)->fSelected = false;
    // Off the main thread this sends nothing, since there is no window to reach, but the shapes
    // have still been deselected.
    SendToMainWindow(AppMessage::kRefreshPanels);
}

// Hands out the shared template and not a copy: what a script changes on it shows up in the shapes
// CreateShape makes afterwards.
M_Shape* ScriptInterface::NewShapeProperties()
{
    return WorkerSettings::NewShapeTemplate();
}

// Looks in order at the style being edited in the shell, the selected shape's own style and the
// template for new shapes. Without a main window, and so on every thread but the main one, the
// answer is null before any of them is tried.
M_Style* ScriptInterface::CurrentEditStyle() const
{
    if (!MainWindow())
        return nullptr;
    if (const ScriptShell* shell = ScriptShell::Current())
        if (M_Style* edited = shell->EditedStyle())
            return edited;
    if (M_Shape* selected = SelectedShape())
        return &selected->fMyStyle;
    M_Shape* shape = WorkerSettings::NewShapeTemplate();
    return shape ? &shape->fMyStyle : nullptr;
}

M_Skeleton* ScriptInterface::Skeleton() const
{
    return OwnSkeleton(fLayer);
}

// Climbs from the layer's parent to the first ancestor whose skeleton has bones; that one settles
// the answer and the climb goes no further. SkeletonOwnerAbove in the shapes source follows the
// same walk, so the two must change together.
M_Skeleton* ScriptInterface::ParentSkeleton() const
{
    if (!fLayer)
        return nullptr;
    for (GroupLayer* a = fLayer->Parent(); a; a = a->Parent()) {
        // Inside a particle layer only its base, the first child, is controlled by bones, and only
        // if the base serves as source. The test compares with the layer itself, so a layer nested
        // deeper below the particle layer gets no skeleton.
        if (a->LayerType() == LT_PARTICLE) {
            if (a->CountLayers() == 0)
                PF_Lua::PrintError("GroupLayer:Layer - out of range");
            if (!a->UsesBaseAsSource() || a->CountLayers() == 0 || a->Layer(0) != fLayer)
                return nullptr;
        }
        M_Skeleton* skeleton = OwnSkeleton(a);
        // A direct parent always controls its child. A bone layer further up does so only with
        // fGrandpaBone set; without it the result is null, even if a higher bone layer would
        // qualify.
        if (skeleton && skeleton->CountBones() > 0)
            return a == fLayer->Parent() || static_cast<BoneLayer*>(a)->fGrandpaBone ? skeleton : nullptr;
        // An ancestor bound to a bone ends the climb: skeletons above it do not reach the points
        // below. The test comes after the skeleton check, so the ancestor's own bones still count.
        if (a->LayerParentBone() != -1)
            return nullptr;
    }
    return nullptr;
}

// An own skeleton is preferred even when it has no bones. CountBones therefore gives 0 for an
// empty bone layer, though a bone layer above it may have some.
M_Skeleton* ScriptInterface::AnySkeleton() const
{
    M_Skeleton* own = Skeleton();
    return own ? own : ParentSkeleton();
}

// Selects the points bound to the selected bone. Only the first selected bone counts, and with
// none selected the points are all deselected.
void ScriptInterface::UpdateBonePointSelection()
{
    M_Skeleton* skeleton = ParentSkeleton();
    M_Mesh* mesh = DrawingMesh();
    if (!skeleton || !mesh)
        return;
    int bone = -1;
    for (int i = 0; i < skeleton->CountBones() && bone < 0; ++i)
        if (const M_Bone* b = skeleton->Bone(i); b && b->fSelected)
            bone = i;
    if (bone < 0) {
        mesh->SelectNone();
        return;
    }
    // Each flag is written either way, so the earlier selection is replaced, not extended. For
    // bone 2, points with parents 2, -1 and 2 end up selected, unselected and selected.
    for (int i = 0; i < mesh->CountPoints(); ++i)
        mesh->Point(i)->fSelected = mesh->Point(i)->fParent == bone;
}

M_Mesh3D* ScriptInterface::Mesh3D() const
{
    return fLayer && fLayer->LayerType() == LT_3D ? static_cast<Mesh3DLayer*>(fLayer)->Mesh() : nullptr;
}

// The list keeps what the first count found; a layer the script deleted since
// then leaves it, since nothing tells the list that its pointer died.
std::vector<ZavoLayer*> ScriptInterface::AudioLayersStillThere() const
{
    std::vector<ZavoLayer*> there;
    if (fAudioLayers.empty() || !fDoc)
        return there;
    std::vector<ZavoLayer*> now;
    fDoc->GatherAudioLayers(now, nullptr);
    // Old entries are only compared by address and not dereferenced, since their layers may be
    // gone. The order of the first count is kept.
    for (ZavoLayer* layer : fAudioLayers)
        if (std::find(now.begin(), now.end(), layer) != now.end())
            there.push_back(layer);
    return there;
}

// Gathers anew only when nothing of the old list is left. If three layers were found and one was
// deleted, the count is 2, and an audio layer added meanwhile stays out.
int ScriptInterface::CountAudioLayers()
{
    fAudioLayers = AudioLayersStillThere();
    if (fAudioLayers.empty() && fDoc)
        fDoc->GatherAudioLayers(fAudioLayers, nullptr);
    return static_cast<int>(fAudioLayers.size());
}

// The index refers to the list after deleted layers have dropped out. With A, B and C counted and
// A deleted since, index 0 gives B.
AudioLayer* ScriptInterface::GetAudioLayer(int index) const
{
    const std::vector<ZavoLayer*> there = AudioLayersStillThere();
    if (index < 0 || index >= static_cast<int>(there.size()))
        return nullptr;
    return static_cast<AudioLayer*>(there[static_cast<size_t>(index)]);
}

// Document units measure in document heights: at a height of 1080, 540 pixels are 0.5. A missing
// document or zero height gives 0 instead of a division by zero.
float ScriptInterface::PixelToDoc(float pixels) const
{
    return fDoc && fDoc->Height() != 0 ? pixels / static_cast<float>(fDoc->Height()) : 0.0f;
}

float ScriptInterface::DocToPixel(float units) const
{
    return fDoc ? units * static_cast<float>(fDoc->Height()) : 0.0f;
}

// A negative entry means not counted yet, so a count of 0 is cached like any other. Changes to the
// mesh or selection do not show until the entry is negative again or the caller passes `update`.
template <typename Counter>
int ScriptInterface::Cached(Count kind, bool update, Counter count)
{
    if (update || fCounts[kind] < 0)
        fCounts[kind] = count();
    return fCounts[kind];
}

int ScriptInterface::CountPoints()
{
    return Cached(kPoints, false, [&] { return DrawingMesh() ? DrawingMesh()->CountPoints() : 0; });
}

int ScriptInterface::CountSelectedPoints(bool update)
{
    return Cached(kSelectedPoints, update, [&] {
        const M_Mesh* mesh = DrawingMesh();
        int n = 0;
        for (int i = 0; mesh && i < mesh->CountPoints(); ++i)
            n += mesh->Point(i)->fSelected ? 1 : 0;
        return n;
    });
}

int ScriptInterface::CountCurves()
{
    return Cached(kCurves, false, [&] { return DrawingMesh() ? DrawingMesh()->CountCurves() : 0; });
}

int ScriptInterface::CountSelectedCurves(bool update)
{
    return Cached(kSelectedCurves, update, [&] {
        const M_Mesh* mesh = DrawingMesh();
        int n = 0;
        for (int i = 0; mesh && i < mesh->CountCurves(); ++i)
            n += mesh->Curve(i)->IsSelected() ? 1 : 0;
        return n;
    });
}

int ScriptInterface::CountEdges()
{
    return Cached(kEdges, false, [&] {
        const M_Mesh* mesh = DrawingMesh();
        int n = 0;
        for (int i = 0; mesh && i < mesh->CountCurves(); ++i)
            n += std::max(mesh->Curve(i)->CountSegments(), 0);  // an open curve without points has none
        return n;
    });
}

// An edge counts when both its end points are selected. On a closed curve of four points with 0
// and 3 selected, segment 3 wraps to point 0 and the result is 1.
int ScriptInterface::CountSelectedEdges(bool update)
{
    return Cached(kSelectedEdges, update, [&] {
        const M_Mesh* mesh = DrawingMesh();
        int n = 0;
        for (int i = 0; mesh && i < mesh->CountCurves(); ++i) {
            const M_Curve* curve = mesh->Curve(i);
            for (int s = 0; s < curve->CountSegments(); ++s)
                n += SegmentSelected(curve, s) ? 1 : 0;
        }
        return n;
    });
}

int ScriptInterface::CountShapes()
{
    return Cached(kShapes, false, [&] { return DrawingMesh() ? DrawingMesh()->CountShapes() : 0; });
}

int ScriptInterface::CountSelectedShapes(bool update)
{
    return Cached(kSelectedShapes, update,
                  [&] { return CountShapesWhere(DrawingMesh(), [](const M_Shape* s) { return s->fSelected; }); });
}

// Unlike the counts that go through Cached, this one walks the shapes on each call and so reflects
// the mesh as it is.
int ScriptInterface::CountFilledShapes() const
{
    return CountShapesWhere(DrawingMesh(), [](const M_Shape* s) { return s->fHasFill; });
}

int ScriptInterface::CountSelectedFilledShapes() const
{
    return CountShapesWhere(DrawingMesh(), [](const M_Shape* s) { return s->fSelected && s->fHasFill; });
}

int ScriptInterface::CountBones()
{
    return Cached(kBones, false, [&] {
        const M_Skeleton* skeleton = fLayer ? AnySkeleton() : nullptr;
        return skeleton ? skeleton->CountBones() : 0;
    });
}

int ScriptInterface::CountSelectedBones(bool update)
{
    return Cached(kSelectedBones, update, [&] {
        const M_Skeleton* skeleton = fLayer ? AnySkeleton() : nullptr;
        int n = 0;
        for (int i = 0; skeleton && i < skeleton->CountBones(); ++i)
            if (const M_Bone* bone = skeleton->Bone(i); bone && bone->fSelected)
                ++n;
        return n;
    });
}
