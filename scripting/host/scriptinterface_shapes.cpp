// The script interface's point keys, shape creation and the style new
// shapes receive.
#include "scriptinterface.h"
#include "scriptinterface_p.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_colorvector.h"
#include "pf_graphics.h"
#include "pf_lua.h"
#include "pf_mainthreadhandoff.h"
#include "pf_matrix.h"
#include "pf_rgbcolor.h"
#include "switchlayer.h"
#include "workersettings.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <vector>

using namespace ScriptInterfacePrivate;

namespace {

constexpr int kFillColorChannel = 10034;
constexpr int kLineColorChannel = 10036;

PF_ColorVector ColorOf(rgb_color color)
{
    PF_ColorVector c;
    c.Set(color);
    return c;
}

// The index wraps, so callers can pass s + 1 for the last segment of a closed curve. The curve
// must have at least one point, or the remainder divides by zero.
bool IsDeadEnd(const M_Curve* curve, int k)
{
    const M_Point* p = curve->Point(k % curve->CountPoints());
    return p && p->fDeadEnd;
}

bool SegmentSelected(const M_Curve* curve, int s)
{
    const M_Point* a = curve->Point(s);
    const M_Point* b = curve->Point((s + 1) % curve->CountPoints());
    return a && b && a->fSelected && b->fSelected;
}

// AddEdge takes no flag, so the edge is looked up afterwards by curve and segment. A flag of 1
// makes DrawShape leave the edge out.
void AddEdgeWithFlag(M_Shape* shape, int curve, int segment, bool deadEnd)
{
    shape->AddEdge(curve, segment);
    for (int i = 0; i < shape->CountEdges(); ++i)
        if (shape->fEdgeCurveIDs[i] == curve && shape->fEdgeSegments[i] == segment)
            shape->fEdgeFlags[i] = deadEnd ? 1 : 0;
}

// Compares position by position, so the same edges in another order do not match. Both shapes must
// have their edges sorted first, which is why CreateShape calls SortEdges before comparing. Edge
// flags are ignored.
bool SameEdges(const M_Shape* a, const M_Shape* b)
{
    if (a->CountEdges() != b->CountEdges())
        return false;
    for (int i = 0; i < a->CountEdges(); ++i)
        if (a->fEdgeCurveIDs[i] != b->fEdgeCurveIDs[i] || a->fEdgeSegments[i] != b->fEdgeSegments[i])
            return false;
    return true;
}

// The bone layer above `layer` whose skeleton controls it, by the walk of
// the parent skeleton; null when none.
BoneLayer* SkeletonOwnerAbove(ZavoLayer* layer)
{
    for (GroupLayer* a = layer->Parent(); a; a = a->Parent()) {
        if (a->LayerType() == LT_PARTICLE &&
            (!a->UsesBaseAsSource() || a->CountLayers() == 0 || a->Layer(0) != layer))
            return nullptr;
        if (a->IsBoneType() && static_cast<BoneLayer*>(a)->fSkeleton.CountBones() > 0) {
            auto* bones = static_cast<BoneLayer*>(a);
            return a == layer->Parent() || bones->fGrandpaBone ? bones : nullptr;
        }
        if (a->LayerParentBone() != -1)
            return nullptr;
    }
    return nullptr;
}

// A style value taken from the first of the template's own style, its first
// and second inherited styles and the selected style that defines it.
template <typename Value, typename Defines, typename Read>
Value FromTemplate(const M_Shape* shape, Value value, Defines defines, Read read)
{
    if (defines(shape->fMyStyle))
        return value;
    for (M_Style* style : {shape->fInheritedStyle, shape->fInheritedStyle2, WorkerSettings::SelectedStyle()})
        if (style && defines(*style))
            value = read(*style);
    return value;
}

// `to` takes the look of `from` and stays the style it was: a document
// style keeps the name it is listed by and the key its shapes find it by,
// a shape's own style stays unnamed.
void CopyLook(M_Style& to, const M_Style& from)
{
    // Held by value and taken before the copy, which would otherwise replace both.
    const PF_String name = to.fName, uuid = to.fUUID;
    to.Copy(from);
    to.fName = name;
    to.fUUID = uuid;
}

}  // namespace

// Keys the selected points at their present positions. What is on screen includes the distortion
// mesh, smart bone actions and bone movement, so these are taken off in that order before the
// value goes into the channel; left in, they would be applied a second time on playback. With
// `propagate`, the other selected keys of each point shift by the same move.
void ScriptInterface::AddPointKeyframe(int frame, ZavoLayer* layer, bool propagate)
{
    ZavoLayer* target = layer ? layer : fDrawingLayer;
    if (!IsVector(target))
        return;
    auto* vector = static_cast<MeshLayer*>(target);
    M_Mesh* mesh = vector->Mesh();
    const int n = mesh->CountPoints();
    const int layerFrame = target->DocToLayerFrame(frame);
    // At frame 0 no owner is looked up, so the positions are keyed without undoing any bone
    // movement.
    BoneLayer* owner = frame > 0 ? SkeletonOwnerAbove(target) : nullptr;
    M_Skeleton* skeleton = owner ? &owner->fSkeleton : nullptr;
    if (skeleton)
        skeleton->UpdateBoneMatrix(-1);
    PF_Matrix toBones;
    // toBones carries a point from the layer's space into the space the bone matrices work in, and
    // fromBones carries it back. Each undoing of a bone below is wrapped in this pair.
    target->GetControllingBoneAncestorTransform(frame, &toBones, fDoc);
    PF_Matrix fromBones = toBones;
    fromBones.Invert();

    ZavoLayer* distortion = target->GetDistortionMeshLayer();
    // Takes the distortion off: the undistorted positions are distorted again, and the difference
    // from where the points now stand is the user's move, which is added to the undistorted
    // position. With 1.0 undistorted, 1.4 distorted and the point at 1.5, the result is 1.1.
    if (IsVector(distortion) && frame != 0) {
        std::vector<PF_Vector2> kept(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            M_Point* p = mesh->Point(i);
            kept[static_cast<size_t>(i)] = p->fPos;
            p->fPos = p->fPreDistortionPos;
        }
        vector->ApplyDistortionMesh();
        for (int i = 0; i < n; ++i) {
            M_Point* p = mesh->Point(i);
            p->fPos = p->fPreDistortionPos + (kept[static_cast<size_t>(i)] - p->fPos);
        }
    }

    std::vector<PF_Vector2> smartOffsets;
    // Measures what the smart bone actions add to each point. The points are set to their keyed
    // values, the actions are blended in, and the difference is kept as the offset. The blend
    // works on fPos itself, so the positions to be keyed are saved first and put back afterwards.
    if (skeleton && owner->CountActions() > 0) {
        std::vector<PF_Vector2> kept(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            M_Point* p = mesh->Point(i);
            kept[static_cast<size_t>(i)] = p->fPos;
            p->fPos = p->fAnimPos.GetValue(layerFrame);
        }
        target->BlendSmartBoneActions(frame, 3);
        smartOffsets.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            M_Point* p = mesh->Point(i);
            smartOffsets[static_cast<size_t>(i)] = p->fPos - p->fAnimPos.GetValue(layerFrame);
            p->fPos = kept[static_cast<size_t>(i)];
        }
    }
    // Limits flexible binding to the bones chosen for this layer while the matrices are used. The
    // set belongs to the skeleton, not to this call, so it must be reset before leaving the
    // method.
    if (skeleton && target->FlexiBoneIds())
        skeleton->EnableFlexiBoneSet(target->FlexiBoneIds(), target->fFlexiBoneElbow);

    const bool layerBound = target->LayerParentBone() != -1;
    int keyed = 0;
    for (int i = 0; i < n; ++i) {
        M_Point* point = mesh->Point(i);
        if (!point->fSelected)
            continue;
        // p is the position to key and q the one in fTempPos. Both go through the same steps, so
        // that their difference is a move in the channel's own space.
        PF_Vector2 p = point->fPos;
        PF_Vector2 q = point->fTempPos;
        if (skeleton && !layerBound) {
            // Points with parent -2 follow several bones at once. Their matrix is found from the
            // position at frame 0, not from the moved one, so dragging a point does not change how
            // the bones act on it.
            if (point->fParent == -2) {
                toBones.Transform(p);
                toBones.Transform(q);
                PF_Vector2 rest = point->fAnimPos.GetValue(0);
                toBones.Transform(rest);
                PF_Matrix flexi;
                skeleton->FlexiMatrix(rest, &flexi);
                flexi.Invert();
                flexi.Transform(p);
                flexi.Transform(q);
                fromBones.Transform(p);
                fromBones.Transform(q);
            } else if (M_Bone* bone = skeleton->Bone(point->fParent)) {
                // Inverts a copy; the bone's own matrix stays as it is for the next point bound to
                // it.
                PF_Matrix unbend = bone->fPtMatrix;
                unbend.Invert();
                for (PF_Vector2* v : {&p, &q}) {
                    toBones.Transform(*v);
                    unbend.Transform(*v);
                    fromBones.Transform(*v);
                }
            }
        }
        // With a smart bone offset of 0.3, a point wanted at 2.5 is keyed at 2.2, and the action
        // brings it back to 2.5. The offset is taken from q too and so cancels out in the
        // propagated move.
        if (!smartOffsets.empty()) {
            p = p - smartOffsets[static_cast<size_t>(i)];
            q = q - smartOffsets[static_cast<size_t>(i)];
        }
        point->fAnimPos.SetValue(layerFrame, p);
        ++keyed;
        if (!propagate)
            continue;
        const PF_Vector2 moved = p - q;
        // For a point bound to bones, the key at frame 0 is its rest position, from which the
        // binding is worked out. Propagation leaves that key alone, or the point would shift in
        // the whole animation.
        const bool keepRest = skeleton && skeleton->CountBones() > 0 && point->fParent != -1 && !layerBound;
        AnimVec2& keys = point->fAnimPos;
        for (int id = keys.CountKeys() - 1; id >= 0; --id) {
            const int when = keys.GetKeyWhen(id);
            // The key just set already holds the move and must not receive it twice. For the
            // others the move is added: with p at 5 and q at 3, a selected key of 7 becomes 9.
            if (when == layerFrame || !keys.IsKeySelectedByID(id) || (keepRest && when == 0))
                continue;
            keys.SetValueByID(id, keys.GetValueByID(id) + moved);
        }
    }
    // Undoes the flexible bone set chosen above and brings the bone matrices up to date without
    // it. A return added between the two places would leave the skeleton limited to this layer's
    // bones.
    if (skeleton) {
        skeleton->EnableFlexiBoneSet(nullptr, false);
        skeleton->UpdateBoneMatrix(-1);
    }
    // With no point keyed, the layer is not evaluated again. Otherwise it is set to frame 0 and
    // then to `frame`, so that the points take their positions from the new keys.
    if (keyed > 0) {
        target->SetCurFrame(0, false, kMuteHonoured);
        if (frame != 0)
            target->SetCurFrame(frame, false, kMuteHonoured);
    }
    vector->SetNeedsWarpMeshUpdate();
}

// Resolves the layer as AddPointKeyframe does, so the result is the number of points that call
// would key. Anything but a vector layer gives 0.
int ScriptInterface::SelectedPointsToKey(ZavoLayer* layer) const
{
    ZavoLayer* target = layer ? layer : fDrawingLayer;
    if (!IsVector(target))
        return 0;
    const M_Mesh* mesh = static_cast<MeshLayer*>(target)->Mesh();
    int selected = 0;
    for (int i = 0; i < mesh->CountPoints(); ++i)
        selected += mesh->Point(i)->fSelected ? 1 : 0;
    return selected;
}

int ScriptInterface::SegmentsOfDrawingMesh() const
{
    const M_Mesh* mesh = DrawingMesh();
    return mesh ? mesh->CountPoints() : 0;  // a curve has no more segments than points
}

// Builds a shape from the mesh's selected segments and returns its index, or -1 when none can be
// made. If a shape with the same edges exists, that one is restyled and selected instead, and its
// index is returned. `frame` and `hideFrame` are layer frames.
int ScriptInterface::CreateShape(bool filled, MeshLayer* layer, M_Mesh* mesh, bool lowerBelowOutlines, int frame,
                                 int docHeight, int hideFrame, bool matchAnyShape, bool withActions,
                                 bool actionsOnly)
{
    if (!mesh)
        return -1;
    mesh->EvaluateDeadEnds(false);
    // Each return from here on goes through this, so that the dead ends are evaluated again after
    // the work. A new exit has to do the same.
    const auto finish = [mesh](int result) {
        mesh->EvaluateDeadEnds(false);
        return result;
    };
    int selectedSegments = 0;
    int liveSegments = 0;
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        const M_Curve* curve = mesh->Curve(c);
        for (int s = 0; s < curve->CountSegments(); ++s) {
            if (!SegmentSelected(curve, s))
                continue;
            ++selectedSegments;
            // A segment is live when neither end is a dead end. Of three selected segments in a
            // row whose outer ends are dead, only the middle one is live, so an outline can be
            // made but a fill is refused.
            liveSegments += !IsDeadEnd(curve, s) && !IsDeadEnd(curve, s + 1) ? 1 : 0;
        }
    }
    if (selectedSegments == 0 || (filled && liveSegments < 2))
        return finish(-1);

    // Belongs to this method until AddShape takes it; each path that does not reach that call must
    // delete it.
    auto* shape = new M_Shape(frame);
    shape->fMyStyle.fFillCol.SetValue(frame, ColorOf(ZavoGlobals::FillCol));
    shape->fMyStyle.fLineWidth = docHeight != 0 ? 1.0f / static_cast<float>(docHeight) : 0.0f;
    shape->fMyStyle.fLineCol.SetValue(frame, ColorOf(ZavoGlobals::LineCol));
    if (M_Shape* style = WorkerSettings::NewShapeTemplate()) {
        // Changes the shared template itself, so its poses are gone for later shapes as well.
        DropTemplatePoses(style);
        shape->CopyStyleProperties(style, withActions, actionsOnly, nullptr, nullptr);
    }
    InheritSelectedStyle(shape);
    shape->SetCurFrame(frame, false, kMuteHonoured);
    // The copied style may bring keys from other frames. They must go before HideUntil, since a
    // later call would also remove the transparent key it sets.
    KeepOnlyKeyAt(shape->fMyStyle.fFillCol, frame);
    KeepOnlyKeyAt(shape->fMyStyle.fLineCol, frame);
    shape->fHasFill = filled;
    shape->fFillAllowed = liveSegments >= 2;
    shape->fHasOutline = true;
    // With frame 10 and hideFrame 0, the colours are transparent from 0 and appear at 10. At frame
    // 0 there is no earlier time to hide.
    if (frame != 0) {
        HideUntil(shape->fMyStyle.fFillCol, frame, hideFrame);
        HideUntil(shape->fMyStyle.fLineCol, frame, hideFrame);
    }
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        const M_Curve* curve = mesh->Curve(c);
        for (int s = 0; s < curve->CountSegments(); ++s)
            if (SegmentSelected(curve, s))
                AddEdgeWithFlag(shape, c, s, IsDeadEnd(curve, s) || IsDeadEnd(curve, s + 1));
    }
    // The mesh keeps its shapes' edges in walking order round the outline:
    // the new shape takes that order before it is compared with them.
    shape->fMesh = mesh;
    shape->SortEdges();
    // Closedness is asked of the layer, so a filled shape made without one skips this test.
    if (shape->CountEdges() == 0 || (filled && layer && !layer->IsShapeClosed(shape))) {
        delete shape;
        return finish(-1);
    }

    // The canvas's preview of the shape marks an outline it cannot fill; only
    // the main thread draws it, and a render thread's script has no canvas.
    const bool badFill = filled && PF_MainThreadHandoff::IsMainThread() && gBadSelectedShape;
    if (mesh->CountShapes() == 0) {
        if (badFill) {
            delete shape;
            return finish(-1);
        }
    } else {
        // Only a matched shape is selected again below, so a script sees which existing shape was
        // taken.
        for (int i = 0; i < mesh->CountShapes(); ++i)
            mesh->Shape(i)->fSelected = false;
        M_Shape* match = nullptr;
        // With matchAnyShape an unfilled shape can match too; otherwise only filled ones are
        // compared. If the canvas has marked the outline as unfillable, just the first shape in
        // the mesh is tried in both cases.
        if (matchAnyShape) {
            for (int i = 0; i < mesh->CountShapes() && !match; ++i) {
                if (SameEdges(mesh->Shape(i), shape))
                    match = mesh->Shape(i);
                else if (badFill)
                    break;
            }
        } else if (!badFill) {
            for (int i = 0; i < mesh->CountShapes() && !match; ++i)
                if (mesh->Shape(i)->fHasFill && SameEdges(mesh->Shape(i), shape))
                    match = mesh->Shape(i);
        } else if (mesh->Shape(0)->fHasFill && SameEdges(mesh->Shape(0), shape)) {
            match = mesh->Shape(0);
        }
        // An outline that cannot be filled may still restyle an existing shape, but must not
        // become a new one.
        if (!match && badFill) {
            delete shape;
            return finish(-1);
        }
        if (match) {
            match->fSelected = true;
            const char* path = layer && layer->Doc() ? layer->Doc()->Path().Buffer() : nullptr;
            // The new shape serves only as carrier of the style here: its look goes to the match,
            // and it is then deleted.
            match->CopyStyleProperties(shape, withActions, actionsOnly, path, nullptr);
            KeepOwnDocumentStyles(layer ? layer->Doc() : nullptr, match);
            delete shape;
            return finish(mesh->ShapeID(match));
        }
    }
    mesh->AddShape(shape);
    // Comes after AddShape, because the style links are settled by whether the document holds the
    // shape's mesh.
    KeepOwnDocumentStyles(layer ? layer->Doc() : nullptr, shape);
    int result = mesh->CountShapes() - 1;
    if (lowerBelowOutlines && shape->fHasFill && shape->fHasOutline)
        result = LowerBelowOutlines(mesh, result);
    return finish(result);
}

// A filled, outlined shape goes beneath the earlier shapes that outline all
// its edges, and shows no outline of its own.
int ScriptInterface::LowerBelowOutlines(M_Mesh* mesh, int index)
{
    // Each edge must be outlined by an earlier shape, and the nearest one below that contains the
    // edge decides. If it has no outline, or no shape contains the edge, the new shape stays where
    // it is.
    M_Shape* shape = mesh->Shape(index);
    int lowest = index;
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int curve = 0, segment = 0;
        shape->GetEdge(e, curve, segment);
        int top = -1;
        for (int i = index - 1; i >= 0 && top < 0; --i)
            if (mesh->Shape(i)->ContainsEdge(curve, segment))
                top = i;
        if (top < 0 || !mesh->Shape(top)->fHasOutline)
            return index;
        lowest = std::min(lowest, top);
    }
    if (lowest >= index)
        return index;
    // Each step moves the shape down one place. With index 5 and covering shapes at 3 and 2, it is
    // lowered from 5, 4 and 3 and ends at 2, beneath both.
    for (int at = index; at > lowest; --at)
        mesh->LowerShape(at, false);
    shape->fHasOutline = false;
    return lowest;
}

int ScriptInterface::ScriptCreateShape(bool filled, bool lowerBelowOutlines, int frame, bool redraw,
                                       bool matchAnyShape, bool withActions, bool actionsOnly)
{
    if (!IsVector(fDrawingLayer))
        return -1;
    auto* layer = static_cast<MeshLayer*>(fDrawingLayer);
    int hideFrame = layer->TotalTimingOffset();
    // Must be cleared before the redraw, whose preview can set it again for the present selection.
    // CreateShape then reads the new mark; without a redraw it finds the 0 set here.
    if (PF_MainThreadHandoff::IsMainThread())
        gBadSelectedShape = 0;
    if (redraw)
        SendToMainWindow(AppMessage::kRedrawViews);
    // A negative frame stands for the current drawing frame, which is a document frame and has to
    // be converted. Any other value is used as a layer frame unchanged.
    if (frame < 0)
        frame = layer->DocToLayerFrame(fDrawingFrame);
    // Directly inside a switch layer the colours get their key at frame 0, whatever frame was
    // passed, and so no hiding key is made.
    if (layer->Parent() && layer->Parent()->LayerType() == LT_SWITCH)
        frame = hideFrame = 0;
    const int result = CreateShape(filled, layer, layer->Mesh(), lowerBelowOutlines, frame,
                                   fDoc ? fDoc->Height() : 0, hideFrame, matchAnyShape, withActions, actionsOnly);
    if (result >= 0 && fDoc)
        fDoc->SetDirty();
    if (frame != 0) {
        NewKeyframe(kFillColorChannel);
        NewKeyframe(kLineColorChannel);
    }
    return result;
}

// Adds one Bezier piece for each drawable edge between BeginShape and EndShape. Edges flagged when
// the shape was made are left out, as are those that touch a dead end now.
void ScriptInterface::DrawShape(PF_Graphics* graphics, M_Mesh* mesh, int shapeID)
{
    if (!graphics || !mesh)
        return;
    const M_Shape* shape = mesh->Shape(shapeID);
    if (!shape)
        return;
    graphics->BeginShape();
    for (int e = 0; e < shape->CountEdges(); ++e) {
        if (shape->fEdgeFlags[e] & 1)
            continue;
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        const M_Curve* curve = mesh->Curve(c);
        // A missing curve ends the loop but not the method, so EndShape still closes what was
        // begun.
        if (!curve)
            break;
        // An edge a script or a damaged file made past its curve's points has no piece to draw.
        if (s < 0 || s >= curve->CountPoints())
            continue;
        if (IsDeadEnd(curve, s) || IsDeadEnd(curve, s + 1))
            continue;
        PF_Vector2 points[4];
        curve->GetControlPoints(s, points, true, true);
        graphics->AddBezier(points);
    }
    graphics->EndShape();
}

// Colours are read at the drawing layer's frame, as the channels may be animated. Without a
// template the global fill colour stands in.
rgb_color ScriptInterface::NewShapeFillColor() const
{
    M_Shape* shape = WorkerSettings::NewShapeTemplate();
    if (!shape)
        return ZavoGlobals::FillCol;
    const int frame = fDrawingLayerFrame;
    const PF_ColorVector own = shape->fMyStyle.fFillCol.GetValue(frame);
    const PF_ColorVector colour = FromTemplate(
        shape, own, [](const M_Style& s) { return s.fDefineFillCol; },
        [frame](M_Style& s) { return s.fFillCol.GetValue(frame); });
    return colour.AsColorStruct();
}

rgb_color ScriptInterface::NewShapeLineColor() const
{
    M_Shape* shape = WorkerSettings::NewShapeTemplate();
    if (!shape)
        return ZavoGlobals::LineCol;
    const int frame = fDrawingLayerFrame;
    const PF_ColorVector own = shape->fMyStyle.fLineCol.GetValue(frame);
    const PF_ColorVector colour = FromTemplate(
        shape, own, [](const M_Style& s) { return s.fDefineLineCol; },
        [frame](M_Style& s) { return s.fLineCol.GetValue(frame); });
    return colour.AsColorStruct();
}

// Without a template the width is one pixel in document units, for example 1/1080 at a height of
// 1080, or 0 if there is no usable height. CreateShape starts its shapes with the same width.
float ScriptInterface::NewShapeLineWidth() const
{
    const M_Shape* shape = WorkerSettings::NewShapeTemplate();
    if (!shape)
        return fDoc && fDoc->Height() != 0 ? 1.0f / static_cast<float>(fDoc->Height()) : 0.0f;
    return FromTemplate(
        shape, shape->fMyStyle.fLineWidth, [](const M_Style& s) { return s.fDefineLineWidth; },
        [](M_Style& s) { return s.fLineWidth; });
}

void ScriptInterface::SetNewShapeLineWidth(float width)
{
    M_Shape* shape = WorkerSettings::NewShapeTemplate();
    if (!shape)
        return;
    M_Style* selected = WorkerSettings::SelectedStyle();
    // The width goes to the selected style only if that style defines one and the template's own
    // style does not. Otherwise the template receives it, and the selected style stays unchanged.
    if (selected && selected->fDefineLineWidth && !shape->fMyStyle.fDefineLineWidth)
        selected->fLineWidth = width;
    else
        shape->fMyStyle.fLineWidth = width;
}

// Takes the shape's look for further use: it goes to the selected style or, when there is none, to
// the template for new shapes. In both cases the other selected shapes of the current layer
// receive it too.
void ScriptInterface::PickStyleProperties(M_Shape* shape)
{
    if (!shape)
        return;
    const char* path = fDoc ? fDoc->Path().Buffer() : nullptr;
    if (M_Style* selected = WorkerSettings::SelectedStyle())
        CopyLook(*selected, shape->fMyStyle);
    else if (WorkerSettings::NewShapeTemplate())
        WorkerSettings::NewShapeTemplate()->CopyStyleProperties(shape, false, false, path, nullptr);
    M_Mesh* mesh = fDoc ? DrawingMeshOfCurrentLayer() : nullptr;
    for (int i = 0; mesh && i < mesh->CountShapes(); ++i) {
        M_Shape* other = mesh->Shape(i);
        // The picked shape may itself be selected in this mesh and must not be copied onto itself.
        if (other != shape && other->fSelected) {
            other->CopyStyleProperties(shape, false, false, path, nullptr);
            KeepOwnDocumentStyles(fDoc, other);
        }
    }
}

// The reverse of PickStyleProperties, for this one shape. A selected style gives only its look, so
// the shape's links to inherited styles stay; the template goes through CopyStyleProperties, after
// which links to other documents' styles must be settled.
void ScriptInterface::PushStyleProperties(M_Shape* shape)
{
    if (!shape)
        return;
    if (const M_Style* selected = WorkerSettings::SelectedStyle()) {
        CopyLook(shape->fMyStyle, *selected);
    } else if (M_Shape* style = WorkerSettings::NewShapeTemplate()) {
        DropTemplatePoses(style);
        shape->CopyStyleProperties(style, false, false, fDoc ? fDoc->Path().Buffer() : nullptr, nullptr);
        KeepOwnDocumentStyles(fDoc, shape);
    }
}

// Goes by the document's current layer, which may differ from the drawing layer DrawingMesh()
// uses. The layer is not marked as handed to scripts, so the pointer is meant for use within a
// call.
M_Mesh* ScriptInterface::DrawingMeshOfCurrentLayer() const
{
    ZavoLayer* layer = ResolvedCurrentLayer();
    return IsVector(layer) ? static_cast<MeshLayer*>(layer)->Mesh() : nullptr;
}
