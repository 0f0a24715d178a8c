/*
 * Feeds small drawings, written to a temporary folder, through ImportIllustrator and checks what
 * becomes of the points, layers, selection, dirty flag, progress reports and alerts. The fixture
 * owns a document, the folder and the list of progress calls. The progress callback and the alert
 * hooks are plain functions without a context argument, so they reach the running test through
 * file-level pointers, which have to be set before an import and must not outlive what they point
 * to. Two tests build documents of their own, one for each case they loop over.
 */
#include "zavodoc.h"

#include "grouplayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "switchlayer.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A 400 by 200 drawing: a filled rectangle from (100, 50) to (500, 250).
constexpr const char* kDrawing = "%!PS-Adobe-3.0\n%%BoundingBox: 100 50 500 250\n0 0 1 0 k\n"
                                 "100 50 m\n500 50 l\n500 250 l\n100 250 l\nf\n";

// Keeps the reports in the order they came, as done flag and fraction, so back() is the last thing
// an import reported.
struct Progress {
    std::vector<std::pair<bool, float>> calls;
};
// Null outside a running fixture. RecordProgress dereferences it unchecked, so it can be handed to
// an import only between SetUp and TearDown.
Progress* gProgress = nullptr;
void RecordProgress(bool done, float fraction) { gProgress->calls.emplace_back(done, fraction); }
int QuietAlert(PF_AlertInfo&) { return 0; }

class DocumentImport : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the six X's, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zavo-import-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        gProgress = &fProgress;
        // The hook holds for the whole process; the earlier one is kept so that TearDown can put
        // it back for other tests.
        fOldHook = PF_SetAlertHook(QuietAlert);
    }
    void TearDown() override
    {
        PF_SetAlertHook(fOldHook);
        gProgress = nullptr;
        std::filesystem::remove_all(fFolder);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = fFolder + "/" + name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // an import opens the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void Import(const std::string& path, bool newLayer, bool fit, rgb_color* fill = nullptr)
    {
        // A test may import several times; emptying the list first makes its checks judge the
        // latest import alone.
        fProgress.calls.clear();
        doc.ImportIllustrator(path.c_str(), newLayer, fill, false, fit, RecordProgress, false);
    }
    // Starts from an inverted box, so the first point replaces both corners. A mesh without points
    // keeps that inverted box. The positions are the mesh's own, without the layer's translation.
    static void Bounds(const M_Mesh& mesh, PF_Vector2* low, PF_Vector2* high)
    {
        *low = PF_Vector2(1e30f, 1e30f);
        *high = PF_Vector2(-1e30f, -1e30f);
        for (int i = 0; i < mesh.CountPoints(); ++i) {
            const PF_Vector2 p = mesh.Point(i)->fPos;
            *low = PF_Vector2(std::min(low->x, p.x), std::min(low->y, p.y));
            *high = PF_Vector2(std::max(high->x, p.x), std::max(high->y, p.y));
        }
    }

    ZavoDoc doc;
    std::string fFolder;
    Progress fProgress;
    PF_AlertHook fOldHook = nullptr;
};

}  // namespace

// The centre (300, 150) moves to the origin and the longer side, 400, becomes 2, a scale of 0.005.
// So x = 100 gives -200 * 0.005 = -1 and y = 50 gives -100 * 0.005 = -0.5.
TEST_F(DocumentImport, FitTurnsA400By200DrawingIntoTheUnitSquare)
{
    auto* existing = new MeshLayer();
    doc.AddLayer(existing);
    doc.SetSelLayer(existing, false, true);
    Import(Write("drawing.ai", kDrawing), true, true);

    ASSERT_EQ(doc.CountLayers(), 2);
    auto* layer = dynamic_cast<MeshLayer*>(doc.Layer(1));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::string(layer->Name()), "drawing.ai");
    EXPECT_EQ(doc.SelLayer(), layer);
    EXPECT_EQ(layer->Parent(), nullptr);
    EXPECT_EQ(layer->fQualityFlags & 2, 0);
    // Both noise sizes are divided by the document's height: at a height of 480 they would be
    // 0.0125 and 0.1.
    EXPECT_FLOAT_EQ(layer->fNoiseAmp, 6.0f / doc.Height());
    EXPECT_FLOAT_EQ(layer->fNoiseScale, 48.0f / doc.Height());
    PF_Vector2 low, high;
    Bounds(layer->fMesh, &low, &high);
    EXPECT_NEAR(low.x, -1.0f, 1e-6f);
    EXPECT_NEAR(high.x, 1.0f, 1e-6f);
    EXPECT_NEAR(low.y, -0.5f, 1e-6f);
    EXPECT_NEAR(high.y, 0.5f, 1e-6f);
    for (int i = 0; i < layer->fMesh.CountPoints(); ++i) {
        const M_Point* p = layer->fMesh.Point(i);
        EXPECT_FALSE(p->fSelected);
        // The key at frame 0 has to move with fPos; had the fit changed fPos alone, the key would
        // still hold the unfitted place.
        const PF_Vector2 keyed = const_cast<M_Point*>(p)->fAnimPos.GetValue(0);
        EXPECT_EQ(keyed.x, p->fPos.x);
        EXPECT_EQ(keyed.y, p->fPos.y);
    }
    EXPECT_TRUE(doc.fDirty);
    ASSERT_FALSE(fProgress.calls.empty());
    EXPECT_EQ(fProgress.calls.back(), std::make_pair(true, 1.0f));
}

// A file that cannot be opened, or that yields no point, changes nothing.
TEST_F(DocumentImport, NothingImportedLeavesTheDocumentClean)
{
    auto* existing = new MeshLayer();
    doc.AddLayer(existing);
    doc.SetSelLayer(existing, false, true);
    // In order: no text at all, comments without a path, path operators behind a PDF header, and
    // path operators in a prolog that is not closed. The last two hold drawable operators that
    // must still yield no point.
    const std::string cases[] = {
        Write("empty.ai", ""),
        Write("comments.ai", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\n%%EOF\n"),
        Write("pdf.ai", "%PDF-1.4\n0 0 m\n10 0 l\n10 10 l\nf\n"),
        Write("prolog.ai", "%%BeginProlog\n0 0 m\n10 0 l\n10 10 l\nf\n"),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // With true, no empty new layer may stay behind; with false, the selected layer must stay
        // empty.
        for (const bool newLayer : {false, true}) {
            Import(path, newLayer, true);
            EXPECT_EQ(doc.CountLayers(), 1);
            EXPECT_EQ(existing->fMesh.CountPoints(), 0);
            EXPECT_FALSE(doc.fDirty);
            EXPECT_EQ(doc.SelLayer(), existing);
            ASSERT_FALSE(fProgress.calls.empty());
            EXPECT_EQ(fProgress.calls.back(), std::make_pair(true, 1.0f));
        }
    }
    // A file that cannot be opened ends with a single report at fraction 0, while the files above
    // were read to their end and finish at 1.
    Import(fFolder + "/missing.ai", true, true);
    EXPECT_EQ(fProgress.calls, (std::vector<std::pair<bool, float>>{{true, 0.0f}}));
    EXPECT_EQ(doc.CountLayers(), 1);
    EXPECT_FALSE(doc.fDirty);
}

// An existing vector layer keeps its shapes; the fit rescales its old points
// together with the new ones; the fill colour goes to the new shapes only.
TEST_F(DocumentImport, IntoTheCurrentVectorLayer)
{
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, true);
    Import(Write("first.ai", "0 0 m\n100 0 l\n100 100 l\nf\n"), false, false);
    ASSERT_EQ(layer->fMesh.CountShapes(), 1);
    rgb_color fill{255, 0, 0, 128};
    Import(Write("second.ai", "300 0 m\n400 0 l\n400 50 l\nf\n"), false, true, &fill);
    EXPECT_EQ(doc.CountLayers(), 1);
    ASSERT_EQ(layer->fMesh.CountShapes(), 2);
    const PF_ColorVector untouched = layer->fMesh.Shape(0)->fMyStyle.fFillCol.GetValue(0);
    EXPECT_FLOAT_EQ(untouched.a, 1.0f);
    const PF_ColorVector coloured = layer->fMesh.Shape(1)->fMyStyle.fFillCol.GetValue(0);
    EXPECT_FLOAT_EQ(coloured.r, 1.0f);
    EXPECT_FLOAT_EQ(coloured.g, 0.0f);
    // The alpha byte 128 becomes 128 / 255 = 0.50196.
    EXPECT_NEAR(coloured.a, 0.50196f, 1e-5f);
    // Both triangles together span 0 to 400 by 0 to 100. The width 400 becomes 2, so the height
    // 100 becomes 0.5, from -0.25 to 0.25.
    PF_Vector2 low, high;
    Bounds(layer->fMesh, &low, &high);
    EXPECT_NEAR(low.x, -1.0f, 1e-6f);
    EXPECT_NEAR(high.x, 1.0f, 1e-6f);
    EXPECT_NEAR(low.y, -0.25f, 1e-6f);
    EXPECT_NEAR(high.y, 0.25f, 1e-6f);
}

// The same 400 by 200 drawing fits the unit square wherever it lies, also
// wholly beyond a million units on either side.
TEST_F(DocumentImport, FitCentresADrawingFarFromTheOriginAsANearOne)
{
    // The large offsets put every coordinate above a million or below minus a million, so a box
    // started from fixed limits of that size would come out wrong. Whole numbers up to 16777216
    // are exact in a float, so 5000100 loses nothing before the fit.
    for (const double offset : {0.0, 5e6, -5e6}) {
        SCOPED_TRACE(offset);
        const auto at = [offset](double v) { return std::to_string(static_cast<long long>(v + offset)); };
        const std::string drawing = at(100) + " " + at(50) + " m\n" + at(500) + " " + at(50) + " l\n" + at(500) +
                                    " " + at(250) + " l\n" + at(100) + " " + at(250) + " l\nf\n";
        ZavoDoc fresh;
        const std::string path = Write("far.ai", drawing);
        fresh.ImportIllustrator(path.c_str(), true, nullptr, false, true, nullptr, false);
        ASSERT_EQ(fresh.CountLayers(), 1);
        PF_Vector2 low, high;
        Bounds(static_cast<MeshLayer*>(fresh.Layer(0))->fMesh, &low, &high);
        EXPECT_NEAR(low.x, -1.0f, 1e-5f);
        EXPECT_NEAR(high.x, 1.0f, 1e-5f);
        EXPECT_NEAR(low.y, -0.5f, 1e-5f);
        EXPECT_NEAR(high.y, 0.5f, 1e-5f);
    }
}

// Points that all coincide have no size: the fit centres them without a
// division by zero.
TEST_F(DocumentImport, FittingCoincidentPointsLeavesThemUnscaled)
{
    Import(Write("dot.ai", "7 9 m\n7 9 l\nS\n"), true, true);
    ASSERT_EQ(doc.CountLayers(), 1);
    const M_Mesh& mesh = static_cast<MeshLayer*>(doc.Layer(0))->fMesh;
    // Without this check a mesh with no points would pass the loop untested.
    ASSERT_GT(mesh.CountPoints(), 0);
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        EXPECT_EQ(mesh.Point(i)->fPos.x, 0.0f);
        EXPECT_EQ(mesh.Point(i)->fPos.y, 0.0f);
    }
}

// The selected layer is the switch, not a vector layer. In frame-by-frame mode the shapes go into
// its child, and the selection stays on the switch.
TEST_F(DocumentImport, IntoTheActiveChildOfAFrameByFrameSwitch)
{
    auto* group = new GroupLayer();
    doc.AddLayer(group);
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    group->AddLayer(switchLayer);
    auto* child = new MeshLayer();
    child->SetName("pose");
    switchLayer->AddLayer(child);
    switchLayer->SetFBFLayer(true);
    doc.SetSelLayer(switchLayer, false, true);
    Import(Write("pose.ai", kDrawing), false, false);
    EXPECT_EQ(child->fMesh.CountShapes(), 1);
    EXPECT_EQ(switchLayer->CountLayers(), 1);
    EXPECT_EQ(doc.SelLayer(), switchLayer);

    // Without frame-by-frame mode, a new layer goes above the switch in its group.
    switchLayer->SetFBFLayer(false);
    // newLayer is false here too, yet a layer is made, because with the mode off the child is no
    // longer the target.
    Import(Write("beside.ai", kDrawing), false, false);
    ASSERT_EQ(group->CountLayers(), 2);
    EXPECT_EQ(group->Layer(1), doc.SelLayer());
    EXPECT_EQ(doc.SelLayer()->Parent(), group);
    EXPECT_EQ(child->fMesh.CountShapes(), 1);
}

// With new layers centred, the imported drawing's centre lands on the camera's axis.
TEST_F(DocumentImport, NewLayersAreCentredWhenAskedFor)
{
    const bool saved = ZavoGlobals::AutoCenterNewLayers;
    ZavoGlobals::AutoCenterNewLayers = true;
    Import(Write("drawing.ai", kDrawing), true, false);
    // Restored before the first ASSERT, which could leave the test early and pass the changed
    // global on to later tests.
    ZavoGlobals::AutoCenterNewLayers = saved;

    ASSERT_EQ(doc.CountLayers(), 1);
    auto* layer = static_cast<MeshLayer*>(doc.Layer(0));
    PF_Vector2 low, high;
    Bounds(layer->fMesh, &low, &high);
    ASSERT_GT(std::fabs(low.x + high.x), 0.1f);  // the drawing is off centre
    // Without the fit the mesh stays off centre and the layer's translation does the centring: a
    // box from 0.2 to 1.0 would need -0.6.
    const PF_Vector3 at = layer->fTranslation.GetValue(doc.CurrentFrame());
    EXPECT_NEAR(at.x, -(low.x + high.x) / 2, 1e-4f);
    EXPECT_NEAR(at.y, -(low.y + high.y) / 2, 1e-4f);
}

namespace {

// What the document looked like when the import's alert came up.
struct AtAlert {
    ZavoDoc* doc = nullptr;
    int alerts = 0, layers = 0;
    bool progressEnded = false, dirty = false;
};
AtAlert* gAtAlert = nullptr;

// Copies the state while the import is still running. Once it has returned, the document would
// look the same whether the alert came first or last.
int NoteDocumentAtAlert(PF_AlertInfo&)
{
    AtAlert& seen = *gAtAlert;
    ++seen.alerts;
    seen.layers = seen.doc->CountLayers();
    seen.dirty = seen.doc->fDirty;
    seen.progressEnded = !gProgress->calls.empty() && gProgress->calls.back().first;
    return 0;
}

}  // namespace

// The alert is the import's last act: the part read is in the document and
// the progress has ended when it comes.
TEST_F(DocumentImport, AlertsComeAfterTheDocumentIsDone)
{
    // One path of 10003 points, then the start of a second that is not finished. The import must
    // raise one alert and still keep one layer.
    std::string many = "0 0 m\n";
    for (int i = 1; i <= 10002; ++i)
        many += std::to_string(i) + " 0 l\n";
    many += "f\n0 0 m\n";
    struct Case {
        const char* name;
        std::string text;
        int layers;
    };
    const Case cases[] = {
        {"pdf.ai", "%PDF-1.4\n", 0},
        {"large.ai", many, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZavoDoc fresh;
        AtAlert seen;
        seen.doc = &fresh;
        gAtAlert = &seen;
        PF_SetAlertHook(NoteDocumentAtAlert);
        fProgress.calls.clear();
        fresh.ImportIllustrator(Write(c.name, c.text).c_str(), true, nullptr, false, true, RecordProgress, false);
        // The pointer is cleared before seen goes out of scope at the end of this round, and the
        // quiet hook is back before the checks.
        PF_SetAlertHook(QuietAlert);
        gAtAlert = nullptr;
        EXPECT_EQ(seen.alerts, 1);
        EXPECT_TRUE(seen.progressEnded);
        EXPECT_EQ(seen.layers, c.layers);
        EXPECT_EQ(seen.dirty, c.layers > 0);
        EXPECT_EQ(fresh.CountLayers(), c.layers);
    }
}
