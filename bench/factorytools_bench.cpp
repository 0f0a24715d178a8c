// The factory tools through their scripts: a pointer move of each dragging
// drawing tool on a 10,000-point drawing beside the same move with Select
// Points; a Paint Bucket click on a drawing of 2,000 edges beside Cairo's
// cairo_in_fill over the same outlines; a Transform Bone drag step on a
// 95-bone character with 5,000 bound points beside one frame evaluation of
// that document; and a drag step of Track Camera, Pan and Rotate Workspace
// on a 1280 x 720 canvas of 1,000 filled and outlined shapes drawing in
// software beside one plain redraw of that canvas (real times: the drawing
// may share its work among threads).
#include "benchratio.h"
#include "canvasshapes.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "mouseevent.h"
#include "scriptinterface.h"
#include "m_skeleton.h"
#include "scriptmanager.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <cairo.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Closed squares of four points each, in rows across the document; none
// filled, the first selected.
struct Drawing {
    explicit Drawing(int squares)
    {
        doc.SetShape(640, 480);
        layer = new MeshLayer;
        doc.AddLayer(layer);
        doc.SetSelLayer(layer, false, false);
        M_Mesh& mesh = *layer->Mesh();
        const int across = 50;
        for (int i = 0; i < squares; ++i) {
            const float x = -1.2f + 2.4f * static_cast<float>(i % across) / across;
            const float y = -0.9f + 1.8f * static_cast<float>(i / across) / (squares / across + 1);
            const float h = 0.015f;
            PF_Vector2 corners[4] = {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
            mesh.AddLonePoint(corners[0], 0);
            for (int k = 1; k < 4; ++k)
                mesh.AppendPoint(corners[k], 0);
            M_Curve* curve = mesh.Curve(mesh.CountCurves() - 1);
            curve->fClosed = true;
            for (int k = 0; k < 4; ++k)
                curve->SetCurvature(k, 0, 0);
        }
        mesh.SelectNone();
        for (int k = 0; k < 4; ++k)
            mesh.Point(k)->fSelected = true;
    }
    ZavoDoc doc;
    MeshLayer* layer;  // the document's
};

ScriptManager& Scripts()
{
    static ScriptManager* scripts = [] {
        auto* manager = new ScriptManager;
        manager->SetScriptFolders(ZAVO_FACTORY_SCRIPTS, "");
        manager->ReloadScripts();
        return manager;
    }();
    return *scripts;
}

void Call(const char* tool, const char* method, ZavoDoc& doc, MouseEvent& event, PF_Vector2 at)
{
    ScriptInterface context(&doc, nullptr);
    event.vec = event.drawingVec = at;
    Scripts().CallMethod(tool, method, context, event, "MouseEvent");
}

// One pointer move of a drag begun on the first square, to and fro.
void BM_DragMove(benchmark::State& state, const char* tool)
{
    Drawing drawing(2500);
    MouseEvent event;
    event.penPressure = 1;
    const PF_Vector2 start(-1.2f, -0.9f);
    event.startVec = event.drawingStartVec = start;
    Call(tool, "OnMouseDown", drawing.doc, event, start);
    int step = 0;
    for (auto _ : state) {
        const float offset = 0.001f * static_cast<float>(step++ % 20);
        Call(tool, "OnMouseMoved", drawing.doc, event, PF_Vector2(start.x + offset, start.y + offset / 2));
    }
    Call(tool, "OnMouseUp", drawing.doc, event, start);
}
BENCHMARK_CAPTURE(BM_DragMove, SelectPoints, "PF_SelectPoints")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, TransformPoints, "PF_TransformPoints")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, AddPoint, "PF_AddPoint")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, DrawShape, "PF_DrawShape")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, Freehand, "PF_Freehand")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, DeleteEdge, "PF_DeleteEdge")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, Curvature, "PF_Curvature")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, Magnet, "PF_Magnet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, LineWidth, "PF_LineWidth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DragMove, StrokeExposure, "PF_StrokeExposure")->Unit(benchmark::kMillisecond);

constexpr int kBucketSquares = 500;  // 2,000 edges

// A click inside the last square; the undo between clicks is not timed.
void BM_PaintBucket(benchmark::State& state)
{
    Drawing drawing(kBucketSquares);
    const PF_Vector2 corner = drawing.layer->Mesh()->Point(4 * (kBucketSquares - 1))->fPos;
    const PF_Vector2 inside(corner.x + 0.01f, corner.y + 0.01f);
    MouseEvent event;
    event.startVec = event.drawingStartVec = inside;
    for (auto _ : state) {
        Call("PF_PaintBucket", "OnMouseDown", drawing.doc, event, inside);
        state.PauseTiming();
        drawing.doc.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaintBucket)->Unit(benchmark::kMillisecond);

// Cairo's even-odd inside test of the same point against every square.
void BM_CairoInFill(benchmark::State& state)
{
    Drawing drawing(kBucketSquares);
    const M_Mesh& mesh = *drawing.layer->Mesh();
    const PF_Vector2 corner = mesh.Point(4 * (kBucketSquares - 1))->fPos;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 4096, 4096);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        int hit = -1;
        for (int c = 0; c < mesh.CountCurves(); ++c) {
            cairo_new_path(cr);
            for (int s = 0; s < 4; ++s) {
                PF_Vector2 p[4];
                mesh.Curve(c)->GetControlPoints(s, p, true, true);
                if (s == 0)
                    cairo_move_to(cr, p[0].x, p[0].y);
                cairo_curve_to(cr, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            }
            cairo_close_path(cr);
            if (cairo_in_fill(cr, corner.x + 0.01, corner.y + 0.01))
                hit = c;
        }
        benchmark::DoNotOptimize(hit);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoInFill)->Unit(benchmark::kMillisecond);

// --- Bones ---

constexpr int kChains = 5, kChainBones = 19;  // 95 bones
constexpr int kBoundPoints = 5000;
constexpr float kBoneLength = 0.08f;

// A character: five chains of 19 bones standing side by side, every bone
// turned a little at frame 24; its drawing's 5,000 points each bound to one
// bone, spread along the chains.
struct Character {
    Character()
    {
        doc.SetShape(640, 480);
        rig = new BoneLayer;
        M_Skeleton& skeleton = *rig->Skeleton();
        for (int c = 0; c < kChains; ++c) {
            for (int i = 0; i < kChainBones; ++i) {
                M_Bone* bone = skeleton.AddBone(0);
                const bool root = i == 0;
                bone->fParent = root ? -1 : skeleton.CountBones() - 2;
                bone->fAnimParent.SetValue(0, static_cast<float>(bone->fParent));
                bone->fLength = kBoneLength;
                bone->fAnimPos.SetValue(0, root ? PF_Vector2(-0.8f + 0.4f * c, -0.75f) : PF_Vector2(kBoneLength, 0));
                bone->fAnimAngle.SetValue(0, root ? static_cast<float>(M_PI / 2) : 0.0f);
                bone->fAnimAngle.SetValue(24, (root ? static_cast<float>(M_PI / 2) : 0.0f) + 0.02f);
            }
        }
        drawing = new MeshLayer;
        rig->AddLayer(drawing);
        doc.AddLayer(rig);
        M_Mesh& mesh = *drawing->Mesh();
        for (int k = 0; k < kBoundPoints; ++k) {
            const int bone = k % (kChains * kChainBones);
            const int c = bone / kChainBones, i = bone % kChainBones;
            PF_Vector2 at(-0.8f + 0.4f * c + 0.01f * static_cast<float>(k % 7 - 3),
                          -0.75f + kBoneLength * (static_cast<float>(i) + static_cast<float>(k % 11) / 11.0f));
            if (k % 4 == 0)
                mesh.AddLonePoint(at, 0);  // made by the next point appended
            else
                mesh.AppendPoint(at, 0);
        }
        for (int k = 0; k < mesh.CountPoints(); ++k)
            mesh.Point(k)->fParent = k % (kChains * kChainBones);
        doc.SetSelLayer(rig, false, false);
        doc.SetCurFrame(0, false, kMuteHonoured);
        doc.SetCurFrame(24, false, kMuteHonoured);
    }
    // Bone `id`'s tip where it is posed now.
    PF_Vector2 Tip(int id)
    {
        M_Skeleton& skeleton = *rig->Skeleton();
        skeleton.UpdateBoneMatrix(-1);
        PF_Vector2 tip(skeleton.Bone(id)->fLength, 0);
        skeleton.Bone(id)->fMovedMatrix.Transform(tip);
        return tip;
    }
    ZavoDoc doc;
    BoneLayer* rig;       // the document's
    MeshLayer* drawing;   // the rig's
};

// One pointer step of a Transform Bone drag at frame 24, turning a bone in
// the middle of a chain to and fro, and the document evaluated at the frame
// again to show the pose, as the canvas has it evaluated.
void BM_TransformBoneStep(benchmark::State& state)
{
    Character character;
    const int id = 2 * kChainBones + kChainBones / 2;
    const PF_Vector2 tip = character.Tip(id);
    MouseEvent event;
    event.startVec = event.drawingStartVec = tip;
    Call("PF_TransformBone", "OnMouseDown", character.doc, event, tip);
    bool out = false;
    for (auto _ : state) {
        out = !out;
        Call("PF_TransformBone", "OnMouseMoved", character.doc, event,
             PF_Vector2(tip.x + (out ? 0.05f : -0.05f), tip.y));
        character.doc.SetCurFrame(24, false, kMuteHonoured);
    }
    Call("PF_TransformBone", "OnMouseUp", character.doc, event, tip);
}
BENCHMARK(BM_TransformBoneStep)->Unit(benchmark::kMillisecond);

// One evaluation of the character at a frame: bones posed, points bound.
void BM_CharacterFrame(benchmark::State& state)
{
    Character character;
    int frame = 24;
    for (auto _ : state) {
        frame = frame == 24 ? 23 : 24;
        character.doc.SetCurFrame(frame, false, kMuteHonoured);
    }
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMillisecond);

// --- The canvas under the camera and workspace tools ---

// A 1280 x 720 canvas drawing in software, showing the frame of a document
// of 1,000 filled and outlined shapes.
struct Canvas {
    Canvas()
    {
        ZavoGlobals::DisableAllOpenGL = true;
        doc.SetShape(1280, 720);
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        AddCanvasShapes(doc, *layer, 1000, 20);
        doc.SetCurFrame(0, false, kMuteHonoured);
        view = std::make_unique<ZavoView>(PF_Rect(0, 0, 1279, 719), &doc, 0, false);
        view->ResetView(2);
        view->DrawMe();
    }
    ZavoDoc doc;
    std::unique_ptr<ZavoView> view;
};

// One pointer step of a drag of `tool` to and fro, which redraws the canvas.
void BM_CanvasDragStep(benchmark::State& state, const char* tool)
{
    Canvas canvas;
    MouseEvent event;
    event.view = canvas.view.get();
    event.startPt = PF_Point(300, 200);
    const auto call = [&](const char* method, PF_Point pt) {
        ScriptInterface context(&canvas.doc, canvas.view.get());
        event.pt = pt;
        event.vec = event.drawingVec = canvas.view->Point2Vec(pt, nullptr);
        Scripts().CallMethod(tool, method, context, event, "MouseEvent");
    };
    call("OnMouseDown", event.startPt);
    bool out = false;
    for (auto _ : state) {
        out = !out;
        call("OnMouseMoved", PF_Point(out ? 320 : 300, 200));
    }
    call("OnMouseUp", event.startPt);
}
BENCHMARK_CAPTURE(BM_CanvasDragStep, TrackCamera, "PF_TrackCamera")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CanvasDragStep, Pan, "PF_Pan")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CanvasDragStep, RotateWorkspace, "PF_RotateWorkspace")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One plain redraw of the same canvas.
void BM_CanvasFrame(benchmark::State& state)
{
    Canvas canvas;
    for (auto _ : state)
        canvas.view->DrawMe();
}
BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* tool : {"TransformPoints", "AddPoint", "DrawShape", "Freehand", "DeleteEdge", "Curvature", "Magnet",
                             "LineWidth", "StrokeExposure"})
        reporter.PrintRatio(std::string(tool) + " / Select Points, a drag move on 10,000 points",
                            std::string("BM_DragMove/") + tool, "BM_DragMove/SelectPoints", 2.0);
    reporter.PrintRatio("Paint Bucket / cairo_in_fill, 2,000 edges", "BM_PaintBucket", "BM_CairoInFill");
    reporter.PrintSeconds("Paint Bucket on 2,000 edges", "BM_PaintBucket", 0.050);
    reporter.PrintRatio("Transform Bone drag step / frame evaluation, 95 bones and 5,000 bound points",
                        "BM_TransformBoneStep", "BM_CharacterFrame", 2.0);
    // A drag step redraws once; the goal leaves room for the tool's own work.
    for (const char* tool : {"TrackCamera", "Pan", "RotateWorkspace"})
        reporter.PrintRatio(std::string(tool) + " drag step / one canvas redraw, 1,000 shapes",
                            std::string("BM_CanvasDragStep/") + tool, "BM_CanvasFrame", 1.1,
                            RatioReporter::Clock::Real);
    benchmark::Shutdown();
    return 0;
}
