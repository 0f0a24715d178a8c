// Tracing the white areas of a view image into shapes.
#include "scriptapitest.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "offscreenwindowapplication.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "scriptlock.h"
#include "toolscript.h"
#include "pf_colorvector.h"
#include "pf_point.h"
#include "interpsetting.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavoscripthost.h"
#include "zavoview.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

class ScriptTraceTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        fDoc.SetShape(kWidth, kHeight);
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
        fDoc.SetSelLayer(fLayer, false, true);
        ASSERT_EQ(fImage.Initialize(kWidth, kHeight, 32), PF_BaseImage::kOK);
        Fill([](int, int) { return false; });
    }
    void TearDown() override
    {
        gSelectedStyle = nullptr;
        ZavoGlobals::NewShapeProperties = nullptr;
        ScriptApiTest::TearDown();
    }
    // White where `white` says so, opaque black elsewhere.
    template <typename White>
    void Fill(White white)
    {
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(fImage.fPixels + y * fImage.fRowBytes);
            for (int x = 0; x < kWidth; ++x)
                row[x] = white(x, y) ? 0xFFFFFFFFu : 0x000000FFu;
        }
    }
    void Disc(int cx, int cy, int r)
    {
        Fill([=](int x, int y) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            return dx * dx + dy * dy <= r * r;
        });
    }
    int Trace(ScriptInterface& context, int frame, int radius)
    {
        // View pixels as layer units, y up.
        return context.TraceImage(&fImage, 1, frame, radius, [](PF_Point at, const PF_Matrix*) {
            return PF_Vector2(static_cast<float>(at.x), static_cast<float>(kHeight - at.y));
        });
    }
    // The area inside a closed curve of the mesh, its pieces sampled.
    static double Area(const M_Curve* curve)
    {
        double twice = 0;
        for (int s = 0; s < curve->CountSegments(); ++s) {
            PF_Vector2 c[4];
            curve->GetControlPoints(s, c, true, true);
            PF_Vector2 at = c[0];
            for (int k = 1; k <= 32; ++k) {
                const float t = k / 32.0f, u = 1 - t;
                const PF_Vector2 next(u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x,
                                      u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y);
                twice += at.x * next.y - next.x * at.y;
                at = next;
            }
        }
        return std::fabs(twice) / 2;
    }

    MeshLayer* fLayer = nullptr;
    PF_BaseImage fImage;
};

}  // namespace

// A white disc becomes one shape of about its area; grown by 3 pixels, the
// area of a disc 3 pixels wider.
TEST_F(ScriptTraceTest, WhiteDiscsBecomeShapesOfTheirArea)
{
    const struct {
        int radius;
        double expectedRadius;
    } cases[] = {{0, 50}, {3, 53}};
    for (const auto& c : cases) {
        fLayer->Mesh()->Empty();
        Disc(400, 300, 50);
        ScriptInterface context(&fDoc, nullptr);
        EXPECT_EQ(Trace(context, 0, c.radius), 0);
        M_Mesh* mesh = fLayer->Mesh();
        ASSERT_EQ(mesh->CountShapes(), 1);
        ASSERT_EQ(mesh->CountCurves(), 1);
        const double disc = std::numbers::pi * c.expectedRadius * c.expectedRadius;
        EXPECT_NEAR(Area(mesh->Curve(0)), disc, 0.02 * disc) << c.radius;
        for (int i = 0; i < mesh->CountPoints(); ++i)
            EXPECT_TRUE(mesh->Point(i)->fSelected);
        M_Shape* shape = mesh->Shape(0);
        EXPECT_TRUE(shape->fHasOutline);
        EXPECT_EQ(shape->fMyStyle.fFillCol.CountKeys(), 1);
        EXPECT_TRUE(fDoc.fDirty);
    }
    // The image is left masked: the traced area black, the rest white.
    const auto* row = reinterpret_cast<const uint32_t*>(fImage.fPixels + 300 * fImage.fRowBytes);
    EXPECT_EQ(row[400], 0x000000FFu);
    EXPECT_EQ(row[10], 0xFFFFFFFFu);
}

// A traced outline closes on the point it began at: its last piece used to
// end a thousandth of a pixel short of it, and the outline took a point
// there, which the view's whole pixels put on the first one, denting the
// shape at that corner.
TEST_F(ScriptTraceTest, ATracedOutlineClosesWhereItBegan)
{
    for (const int r : {50, 80, 120}) {
        SCOPED_TRACE(r);
        fLayer->Mesh()->Empty();
        Disc(400, 300, r);
        ScriptInterface context(&fDoc, nullptr);
        ASSERT_EQ(Trace(context, 0, 0), 0);
        M_Mesh* mesh = fLayer->Mesh();
        ASSERT_EQ(mesh->CountCurves(), 1);
        const M_Curve* curve = mesh->Curve(0);
        EXPECT_EQ(curve->CountPoints(), mesh->CountPoints());
        for (int i = 0; i < curve->CountPoints(); ++i) {
            const PF_Vector2 a = curve->Point(i)->fPos, b = curve->Point((i + 1) % curve->CountPoints())->fPos;
            EXPECT_FALSE(a.x == b.x && a.y == b.y) << i;
        }
        const double disc = std::numbers::pi * r * r;
        EXPECT_NEAR(Area(curve), disc, 0.02 * disc);
    }
}

// A white area of a pixel or two becomes a shape where it is, as a larger
// one does: the tracer used to leave such an area out as a speck, and the
// call found nothing to trace.
TEST_F(ScriptTraceTest, AWhiteAreaOfAPixelOrTwoIsTraced)
{
    for (const int width : {1, 2}) {
        SCOPED_TRACE(width);
        fLayer->Mesh()->Empty();
        Fill([width](int x, int y) { return y == 300 && x >= 400 && x < 400 + width; });
        ScriptInterface context(&fDoc, nullptr);
        EXPECT_EQ(Trace(context, 0, 0), 0);
        M_Mesh* mesh = fLayer->Mesh();
        EXPECT_EQ(mesh->CountShapes(), 1);
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            const PF_Vector2 p = mesh->Point(i)->fPos;
            EXPECT_NEAR(p.x, 400 + width / 2.0, 1.5) << i;
            EXPECT_NEAR(p.y, kHeight - 300.5, 1.5) << i;
        }
    }
}

// A view on a screen of two pixels per point has an image of twice its size
// in points: the whole image is traced, and the outlines come back in view
// points. A white area in the image's lower right used to be left out, or
// placed at twice its distance from the view's corner.
TEST_F(ScriptTraceTest, AViewOfTwoPixelsPerPointIsTracedWhole)
{
    Disc(600, 450, 40);
    ScriptInterface context(&fDoc, nullptr);
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    const int first = context.TraceImage(&fImage, 2, 0, 0, [&](PF_Point at, const PF_Matrix*) {
        left = std::min(left, at.x);
        right = std::max(right, at.x);
        top = std::min(top, at.y);
        bottom = std::max(bottom, at.y);
        return PF_Vector2(static_cast<float>(at.x), static_cast<float>(at.y));
    });
    ASSERT_EQ(first, 0);
    EXPECT_EQ(fLayer->Mesh()->CountShapes(), 1);
    EXPECT_NEAR(left, 280, 1);
    EXPECT_NEAR(right, 320, 1);
    EXPECT_NEAR(top, 205, 1);
    EXPECT_NEAR(bottom, 245, 1);
}

// The white areas grow exactly as the alpha minimum filter grows them, and a
// radius far beyond the view's size takes the whole view at no greater cost:
// the growth used to visit every pixel of the disc around every pixel.
TEST_F(ScriptTraceTest, WhiteAreasGrowByTheirDisc)
{
    const auto white = [](int x, int y) {
        const int dx = x - 500, dy = y - 200;
        return (x * 7 + y * 13) % 97 == 0 || dx * dx + dy * dy <= 900;
    };
    for (const int radius : {1, 4, 9}) {
        Fill(white);
        PF_BaseImage mask, grown;
        ASSERT_EQ(mask.Initialize(kWidth, kHeight, 32), PF_BaseImage::kOK);
        ASSERT_EQ(grown.Initialize(kWidth, kHeight, 32), PF_BaseImage::kOK);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reinterpret_cast<uint32_t*>(mask.fPixels + y * mask.fRowBytes)[x] = white(x, y) ? 0 : 0xFFFFFFFFu;
        PF_ImageOps::AlphaMinFilter(&mask, &grown, radius);
        fLayer->Mesh()->Empty();
        ScriptInterface context(&fDoc, nullptr);
        EXPECT_EQ(Trace(context, 0, radius), 0);
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t expected = grown.fPixels[y * grown.fRowBytes + x * 4] >= 128 ? 0xFFFFFFFFu : 0x000000FFu;
                differing += reinterpret_cast<const uint32_t*>(fImage.fPixels + y * fImage.fRowBytes)[x] != expected;
            }
        EXPECT_EQ(differing, 0) << radius;
    }
    Disc(10, 10, 2);
    ScriptInterface context(&fDoc, nullptr);
    fLayer->Mesh()->Empty();
    EXPECT_EQ(Trace(context, 0, INT_MAX), 0);
    const auto* corner = reinterpret_cast<const uint32_t*>(fImage.fPixels + (kHeight - 1) * fImage.fRowBytes);
    EXPECT_EQ(corner[kWidth - 1], 0x000000FFu);
}

// At frame 24 the shapes are hidden by a transparent step key at 0; inside a
// switch layer they are keyed at 0 whatever the frame.
TEST_F(ScriptTraceTest, ShapesAppearAtTheFrameAsked)
{
    Disc(200, 200, 40);
    ZavoGlobals::FillCol = rgb_color{10, 200, 30, 255};
    ScriptInterface context(&fDoc, nullptr);
    ASSERT_EQ(Trace(context, 24, 0), 0);
    M_Shape* shape = fLayer->Mesh()->Shape(0);
    for (AnimColor* channel : {&shape->fMyStyle.fFillCol, &shape->fMyStyle.fLineCol}) {
        ASSERT_EQ(channel->CountKeys(), 2);
        EXPECT_EQ(channel->GetKeyWhen(0), 0);
        EXPECT_EQ(channel->GetKeyWhen(1), 24);
        EXPECT_FLOAT_EQ(channel->GetValue(0).a, 0.0f);
        EXPECT_FLOAT_EQ(channel->GetValue(24).a, 1.0f);
        EXPECT_EQ(channel->GetKeyInterpMode(0), INTERP_STEP);
    }
    EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(24).AsColorStruct(), (rgb_color{10, 200, 30, 255}));

    auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    fDoc.AddLayer(switcher);
    auto* child = new MeshLayer;
    switcher->AddLayer(child);
    switcher->SetFBFLayer(true);
    fDoc.SetSelLayer(switcher, false, true);
    Disc(200, 200, 40);
    ScriptInterface inSwitch(&fDoc, nullptr);
    ASSERT_EQ(Trace(inSwitch, 24, 0), 0);
    ASSERT_EQ(child->Mesh()->CountShapes(), 1);
    EXPECT_EQ(child->Mesh()->Shape(0)->fMyStyle.fFillCol.CountKeys(), 1);
    EXPECT_EQ(child->Mesh()->Shape(0)->fMyStyle.fFillCol.GetKeyWhen(0), 0);
}

// A traced shape is drawn as new shapes are: a hairline of one pixel in the
// new-shape colours, or the new-shape template's style with the selected
// style inherited after the template's own; each point keyed where it lies.
TEST_F(ScriptTraceTest, TracedShapesTakeTheStyleOfNewShapes)
{
    const rgb_color lineColour = ZavoGlobals::LineCol;
    ZavoGlobals::LineCol = rgb_color{200, 20, 40, 255};
    Disc(200, 200, 40);
    ScriptInterface context(&fDoc, nullptr);
    ASSERT_EQ(Trace(context, 0, 0), 0);
    M_Mesh* mesh = fLayer->Mesh();
    ASSERT_EQ(mesh->CountShapes(), 1);
    M_Shape* plain = mesh->Shape(0);
    EXPECT_FLOAT_EQ(plain->fMyStyle.fLineWidth, 1.0f / kHeight);
    EXPECT_EQ(plain->fMyStyle.fLineCol.GetValue(0).AsColorStruct(), (rgb_color{200, 20, 40, 255}));
    EXPECT_EQ(plain->fHasFill, plain->fFillAllowed);
    EXPECT_EQ(plain->fInheritedStyle, nullptr);
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        ASSERT_EQ(point->fAnimPos.CountKeys(), 1);
        EXPECT_EQ(point->fAnimPos.GetKeyWhen(0), 0);
        EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(0).x, point->fPos.x);
        EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(0).y, point->fPos.y);
    }

    auto* base = new M_Style(0);
    base->fName = "Base";
    fDoc.AddStyle(base);
    auto* ink = new M_Style(0);
    ink->fName = "Ink";
    fDoc.AddStyle(ink);
    M_Shape templ(0);
    templ.fMyStyle.fDefineLineWidth = true;
    templ.fMyStyle.fLineWidth = 0.01f;
    templ.fInheritedStyle = base;
    templ.fInheritedStyleName = base->fUUID;
    ZavoGlobals::NewShapeProperties = &templ;
    gSelectedStyle = ink;
    Disc(500, 300, 40);
    ScriptInterface styled(&fDoc, nullptr);
    ASSERT_EQ(Trace(styled, 0, 0), 1);
    ASSERT_EQ(mesh->CountShapes(), 2);
    const M_Shape* shape = mesh->Shape(1);
    EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 0.01f);
    EXPECT_EQ(shape->fInheritedStyle, base);
    EXPECT_EQ(shape->fInheritedStyle2, ink);
    EXPECT_STREQ(shape->fInheritedStyleName2.Buffer(), ink->fUUID.Buffer());
    ZavoGlobals::LineCol = lineColour;
}

// Nothing white traces nothing; no vector layer or no image refuses.
TEST_F(ScriptTraceTest, NothingToTrace)
{
    ScriptInterface context(&fDoc, nullptr);
    EXPECT_EQ(Trace(context, 0, 0), -1);
    EXPECT_EQ(fLayer->Mesh()->CountShapes(), 0);
    PF_image empty;
    EXPECT_EQ(context.TraceImage(&empty, 1, 0, 0, nullptr), 0);
    fDoc.AddLayer(ZavoLayer::CreateLayer(LT_IMAGE));
    fDoc.SetSelLayer(fDoc.Layer(1), false, true);
    Disc(100, 100, 30);
    EXPECT_EQ(Trace(context, 0, 0), -1);
}

// Where the outline file's place is taken by a pipe, a folder or a link,
// the trace adds nothing and returns at once; a pipe without a reader used
// to hold the window forever, and a link had the outlines written through it.
TEST_F(ScriptTraceTest, AnOutlineFileThatIsNoPlainFileTracesNothing)
{
    const std::string eps = std::string(PF_App::TempDir().Buffer()) + "/tracing_image.eps";
    const std::string target = std::string(PF_App::TempDir().Buffer()) + "/trace-link-target";
    const struct {
        const char* what;
        bool (*make)(const std::string& at, const std::string& target);
    } cases[] = {
        {"pipe", [](const std::string& at, const std::string&) { return mkfifo(at.c_str(), 0600) == 0; }},
        {"folder", [](const std::string& at, const std::string&) { return mkdir(at.c_str(), 0700) == 0; }},
        {"link", [](const std::string& at, const std::string& to) { return symlink(to.c_str(), at.c_str()) == 0; }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.make(eps, target)) << c.what;
        Disc(400, 300, 50);
        ScriptInterface context(&fDoc, nullptr);
        EXPECT_EQ(Trace(context, 0, 0), -1) << c.what;
        EXPECT_EQ(fLayer->Mesh()->CountShapes(), 0) << c.what;
        struct stat info {};
        EXPECT_NE(lstat(target.c_str(), &info), 0) << c.what;
        std::error_code ignored;
        std::filesystem::remove(eps, ignored);
    }
    // With the place free again the same image traces.
    Disc(400, 300, 50);
    ScriptInterface context(&fDoc, nullptr);
    EXPECT_EQ(Trace(context, 0, 0), 0);
}

// Through the canvas view: its image is traced and its points become layer
// points; a saved copy of the image comes back only for the same layer and size.
TEST_F(ScriptTraceTest, TheCanvasViewsImageIsTracedAndKept)
{
    ZavoView view(PF_Rect(0, 0, kWidth - 1, kHeight - 1), &fDoc, 15, false);
    PF_image& image = view.Graphics()->fImage;
    ASSERT_NE(image.fPixels, nullptr);
    const auto paint = [&](uint32_t colour) {
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                reinterpret_cast<uint32_t*>(image.fPixels + y * image.fRowBytes)[x] = colour;
    };
    paint(0x000000FFu);
    for (int y = 250; y < 350; ++y)
        for (int x = 350; x < 450; ++x)
            reinterpret_cast<uint32_t*>(image.fPixels + y * image.fRowBytes)[x] = 0xFFFFFFFFu;
    ScriptInterface context(&fDoc, &view);
    RunWith(context, "saved = si:SaveTracingImage() first = si:TraceWhitePixels()");
    EXPECT_EQ(Number("first"), 0);
    ASSERT_EQ(fLayer->Mesh()->CountShapes(), 1);
    // The square's centre lies under the view's centre, as the view shows it.
    PF_Vector2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
    for (int i = 0; i < fLayer->Mesh()->CountPoints(); ++i) {
        const PF_Vector2 p = fLayer->Mesh()->Point(i)->fPos;
        low = PF_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = PF_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    const PF_Vector2 centre = view.Point2Vec(PF_Point(400, 300), nullptr);
    EXPECT_NEAR((low.x + high.x) / 2, centre.x, 0.02f);
    EXPECT_NEAR((low.y + high.y) / 2, centre.y, 0.02f);

    RunWith(context, "back = si:RestoreTracingImage()");
    EXPECT_EQ(Text("back"), "true");
    EXPECT_EQ(reinterpret_cast<uint32_t*>(image.fPixels + 300 * image.fRowBytes)[400], 0xFFFFFFFFu);
    auto* other = new MeshLayer;
    fDoc.AddLayer(other);
    fDoc.SetSelLayer(other, false, true);
    RunWith(context, "otherLayer = si:RestoreTracingImage()");
    EXPECT_EQ(Text("otherLayer"), "false");
    fDoc.SetSelLayer(fLayer, false, true);
    // A layer made where a deleted one lay is another layer too: here the
    // saved layer's key changes as a new layer's would.
    const PF_String key = fLayer->fUUID;
    fLayer->fUUID = ZavoLayer::NewUUID();
    RunWith(context, "newLayer = si:RestoreTracingImage()");
    EXPECT_EQ(Text("newLayer"), "false");
    fLayer->fUUID = key;
    RunWith(context, "si:PurgeTracingImage() purged = si:RestoreTracingImage()");
    EXPECT_EQ(Text("purged"), "false");

    ScriptInterface noView(&fDoc, nullptr);
    RunWith(noView, "none = si:TraceWhitePixels(0, 0) kept = si:RestoreTracingImage() si:SaveTracingImage() si:PurgeTracingImage()");
    EXPECT_EQ(Number("none"), -1);
    EXPECT_EQ(Text("kept"), "false");
}

// The calls draw the pass the canvas asked for before they read its image; a
// tool whose script closes the canvas window, and the view with it, while that
// pass draws its overlay leaves them no view: they used to read the image of
// the view that had gone.
TEST_F(ScriptTraceTest, APassThatClosesTheViewLeavesNoImage)
{
    const OffscreenWindowApplication application("trace");
    static PF_Wnd* window = nullptr;
    {
        ScriptLock lock;
        const lua_CFunction closeWindow = [](lua_State*) {
            delete window;
            window = nullptr;
            return 0;
        };
        lua_register(fHost->State(), "closeWindow", closeWindow);
        ASSERT_EQ(luaL_dostring(fHost->State(), R"(Tool = {}
function Tool:DrawMe(si) closeWindow() end
function Tool:Trace(si) traced = si:TraceWhitePixels(0, 0) end
function Tool:Save(si) si:SaveTracingImage() end
function Tool:Restore(si) restored = tostring(si:RestoreTracingImage()) end)"),
                  0);
    }
    ToolScript tool(fHost.get());
    tool.fTableName = "Tool";
    // As in the application: a view that goes leaves the calls under way.
    ZavoScriptHost* const installed = ZavoScriptHost::Installed();
    ZavoScriptHost::Install(fHost.get());
    for (const char* call : {"Trace", "Save", "Restore"}) {
        SCOPED_TRACE(call);
        window = new PF_Wnd("canvas", PF_Rect(0, 0, kWidth - 1, kHeight - 1), false, 0, nullptr);
        auto* layer = new PF_Layer();
        layer->SetShape(kWidth, kHeight);
        auto* view = new ZavoView(PF_Rect(0, 0, kWidth - 1, kHeight - 1), &fDoc, 0, false);
        layer->AddChild(view);
        window->AddLayer(layer);
        view->ResetView(2);
        view->fTool = &tool;
        view->DrawMe();  // waits for the window's paint
        ScriptInterface context(&fDoc, view);
        fHost->CallMethod("Tool", call, context);
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(context.fView, nullptr);
    }
    ZavoScriptHost::Install(installed);
    EXPECT_EQ(Number("traced"), -1);
    EXPECT_EQ(Text("restored"), "false");
    EXPECT_EQ(fLayer->Mesh()->CountShapes(), 0);
}
