// The previews scripts put into their dialogs, and the package's module
// functions.
#include "scriptapitest.h"

#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "pf_baseimage.h"
#include "pf_fontpreview.h"
#include "pf_meshpreview.h"
#include "xgraphics.h"
#include "meshlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"
#include "workersettings.h"
#include "zavoscripthost.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>

namespace {

class PreviewsTest : public ScriptApiTest {
protected:
    // The preview the script left in the global `name`, owned by the test.
    template <typename Preview>
    std::unique_ptr<Preview> Take(const char* name)
    {
        return std::unique_ptr<Preview>(static_cast<Preview*>(Object(name)));
    }
};

}  // namespace

// A font preview of the size asked, its texts set and emptied by nil.
TEST_F(PreviewsTest, FontPreviewsKeepTheirTexts)
{
    Run(R"(
preview = ZAVO.FontPreview(200, 40)
preview:SetPreviewText("Sample")
preview:SetFontName("DejaVu Sans")
preview:SetFontName(nil)
kind = tolua.type(preview))");
    const auto preview = Take<PF_FontPreview>("preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(Text("kind"), "PF_FontPreview");
    EXPECT_EQ(preview->Width(), 200);
    EXPECT_EQ(preview->Height(), 40);
    EXPECT_STREQ(preview->PreviewText().Buffer(), "Sample");
    EXPECT_STREQ(preview->FontName().Buffer(), "");
    preview->Refresh();  // in no window: nothing to draw into

    Give("preview", preview.get(), "PF_FontPreview");
    Run(R"(
preview:SetPreviewText(12)
preview:SetFontName("DejaVu Sans")
preview:SetFontName({}))");
    EXPECT_STREQ(preview->PreviewText().Buffer(), "12");
    EXPECT_STREQ(preview->FontName().Buffer(), "");
    Run("preview:SetPreviewText(true)");
    EXPECT_STREQ(preview->PreviewText().Buffer(), "");
}

// One selected segment makes no filled shape but an outline; a new shape
// deselects the others; an empty preview is framed at zoom 0.9.
TEST_F(PreviewsTest, MeshPreviewsMakeShapesAndFrameTheirDrawing)
{
    Run("preview = ZAVO.MeshPreview(100, 50) mesh = preview:Mesh()");
    const auto preview = Take<PF_MeshPreview>("preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(Object("mesh"), preview->Mesh());
    M_Mesh* mesh = preview->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}, {1, 1}}, false, {0, 1});
    Give("preview", preview.get(), "PF_MeshPreview");
    Run("filled = preview:CreateShape(true) outline = preview:CreateShape(false)");
    EXPECT_EQ(Text("filled"), "false");
    EXPECT_EQ(Text("outline"), "true");
    ASSERT_EQ(mesh->CountShapes(), 1);
    EXPECT_FALSE(mesh->Shape(0)->fHasFill);
    EXPECT_TRUE(mesh->Shape(0)->fHasOutline);
    ASSERT_EQ(mesh->Shape(0)->CountEdges(), 1);
    EXPECT_EQ(mesh->Shape(0)->fEdgeFlags[0], 1);  // it starts at the curve's open end
    mesh->Shape(0)->fSelected = true;
    AddCurve(*mesh, {{2, 0}, {3, 0}, {3, 1}}, true, {0, 1, 2});
    for (int i = 0; i < 3; ++i)
        mesh->Point(i)->fSelected = false;
    Run("again = preview:CreateShape(true)");
    EXPECT_EQ(Text("again"), "true");
    EXPECT_FALSE(mesh->Shape(0)->fSelected);
    EXPECT_TRUE(mesh->Shape(1)->fHasFill);

    Run("empty = ZAVO.MeshPreview(100, 50) empty:AutoZoom()");
    const auto empty = Take<PF_MeshPreview>("empty");
    EXPECT_FLOAT_EQ(empty->Graphics()->ViewZoom(), 1.0f);  // no image yet: unchanged
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(100, 50, 32), PF_BaseImage::kOK);
    empty->Graphics()->AttachToImage(&image);
    empty->Graphics()->SetViewRotation(0.5f);
    Run("empty:AutoZoom() empty:Refresh()");
    EXPECT_FLOAT_EQ(empty->Graphics()->ViewZoom(), 0.9f);
    EXPECT_FLOAT_EQ(empty->Graphics()->ViewOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(empty->Graphics()->ViewOffset().y, 0.0f);
    EXPECT_FLOAT_EQ(empty->Graphics()->ViewRotation(), 0.0f);
}

// Points far out still frame the drawing with a finite pan and zoom; a
// point that is not a number is passed over.
TEST_F(PreviewsTest, FarPointsFrameTheDrawingFinitely)
{
    Run("preview = ZAVO.MeshPreview(100, 50)");
    const auto preview = Take<PF_MeshPreview>("preview");
    ASSERT_NE(preview, nullptr);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(100, 50, 32), PF_BaseImage::kOK);
    preview->Graphics()->AttachToImage(&image);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AddCurve(*preview->Mesh(), {{3e38f, 0}, {2e38f, 2}, {nan, nan}}, false, {});
    preview->AutoZoom();
    const PF_Vector2 offset = preview->Graphics()->ViewOffset();
    EXPECT_FLOAT_EQ(offset.x, -1e30f);
    EXPECT_FLOAT_EQ(offset.y, -1.0f);
    EXPECT_FLOAT_EQ(preview->Graphics()->ViewZoom(), 0.9f);  // no width left
}

// A new shape takes the look of new shapes, but no link to a style of the
// user's document: closing that document leaves the preview's drawing whole.
TEST_F(PreviewsTest, PreviewShapesKeepNoLinkToTheUsersStyles)
{
    auto user = std::make_unique<ZavoDoc>();
    auto* layer = new MeshLayer;
    user->AddLayer(layer);
    auto* style = new M_Style(0);
    user->AddStyle(style);
    auto* look = new M_Shape(0);
    layer->Mesh()->AddShape(look);
    look->fMyStyle.fLineWidth = 0.25f;
    ASSERT_EQ(look->InheritStyle(style), nullptr);
    ZavoGlobals::NewShapeProperties = look;
    Run("preview = ZAVO.MeshPreview(100, 50)");
    const auto preview = Take<PF_MeshPreview>("preview");
    ASSERT_NE(preview, nullptr);
    AddCurve(*preview->Mesh(), {{0, 0}, {1, 0}, {1, 1}}, true, {0, 1, 2});
    Give("preview", preview.get(), "PF_MeshPreview");
    Run("made = preview:CreateShape(true)");
    user.reset();
    EXPECT_EQ(Text("made"), "true");
    ASSERT_EQ(preview->Mesh()->CountShapes(), 1);
    const M_Shape* made = preview->Mesh()->Shape(0);
    EXPECT_FLOAT_EQ(made->fMyStyle.fLineWidth, 0.25f);
    EXPECT_EQ(made->fInheritedStyle, nullptr);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(100, 50, 32), PF_BaseImage::kOK);
    preview->Graphics()->AttachToImage(&image);
    preview->Refresh();
    ZavoGlobals::NewShapeProperties = nullptr;
}

// Brushes and images resolve as in the user's documents; a preview that a
// render worker's script makes never reads the sources the main thread edits.
TEST_F(PreviewsTest, MeshPreviewsTakeTheUsersSourcesOnTheMainThreadOnly)
{
    ZavoDocPathResolver& shared = ZavoDocController::sharedController()->fPathResolver;
    const char* const folder = "/previews-test-source";
    shared.addSource(folder, ZavoDocPathResolver::kCustom, nullptr);
    const auto madeOnMain = std::make_unique<PF_MeshPreview>(10, 10);
    std::unique_ptr<PF_MeshPreview> madeOnWorker;
    std::thread([&] { madeOnWorker = std::make_unique<PF_MeshPreview>(10, 10); }).join();
    shared.removeSource(folder, ZavoDocPathResolver::kCustom, nullptr);
    EXPECT_TRUE(madeOnMain->PreviewLayer()->Doc()->fPathSources.sourceExists(folder, ZavoDocPathResolver::kCustom,
                                                                               nullptr));
    EXPECT_FALSE(madeOnWorker->PreviewLayer()->Doc()->fPathSources.sourceExists(
        folder, ZavoDocPathResolver::kCustom, nullptr));
}

// A render worker's script takes the look of new shapes its job began with
// for a preview's shape, never the application's template, which the main
// thread replaces (and may free) meanwhile.
TEST_F(PreviewsTest, AWorkersPreviewShapesTakeTheLookOfItsJob)
{
    M_Shape jobLook(0);
    jobLook.fMyStyle.fLineWidth = 0.25f;
    ZavoGlobals::NewShapeProperties = &jobLook;
    WorkerSettings job;
    M_Shape laterLook(0);
    laterLook.fMyStyle.fLineWidth = 0.5f;
    ZavoGlobals::NewShapeProperties = &laterLook;
    bool made = false;
    float width = 0;
    std::thread([&] {
        const WorkerSettings::Scope scope(job);
        PF_MeshPreview preview(10, 10);
        AddCurve(*preview.Mesh(), {{0, 0}, {1, 0}, {1, 1}}, true, {0, 1, 2});
        made = preview.CreateShape(true);
        if (made)
            width = preview.Mesh()->Shape(0)->fMyStyle.fLineWidth;
    }).join();
    ZavoGlobals::NewShapeProperties = nullptr;
    ASSERT_TRUE(made);
    EXPECT_FLOAT_EQ(width, 0.25f);
}

// A dialog that goes takes its preview with it, and the preview its drawing:
// a script that kept the preview's mesh gets a script error, not freed memory.
TEST_F(PreviewsTest, APreviewsMeshGoesWithItsDialog)
{
    ZavoScriptHost::Install(fHost.get());  // as the program does
    Run(R"(
local dialog = PF.GUI.PF_SimpleDialog:new("Preview")
local preview = ZAVO.MeshPreview(100, 50)
dialog:GetLayout():AddChild(preview)
local mesh = preview:Mesh()
before = mesh:CountPoints()
dialog:delete()
ok, message = pcall(function() return mesh:CountPoints() end))");
    ZavoScriptHost::Install(nullptr);
    EXPECT_EQ(Number("before"), 0);
    EXPECT_EQ(Text("ok"), "false");
    EXPECT_NE(Text("message").find("CountPoints"), std::string::npos) << Text("message");
}

// Keys reach the main window only within the timeline's ids, also for
// numbers beyond the int range; texts fall back
// to what follows "=" in their key.
TEST_F(PreviewsTest, ModuleFunctions)
{
    Run(R"(
ZAVO.Redraw()
ZAVO.NewKeyframe(10000) ZAVO.NewKeyframe(10134.9) ZAVO.NewKeyframe(10135) ZAVO.NewKeyframe(9999)
ZAVO.NewKeyframe(2^32 + 10001) ZAVO.NewKeyframe(0/0)
text = ZAVO.Localize("/Scripting/Enter=enter") .. "[" .. ZAVO.Localize() .. ZAVO.Localize({}) .. "]"
key = ZAVO.BindingKeyName())");
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{AppMessage::kRedrawViews, 10000, 10134}));
    EXPECT_EQ(Text("text"), "enter[]");
    EXPECT_EQ(Text("key"), "enter");
    ZavoGlobals::ClassicPointEditingKeys = true;
    Run("key = ZAVO.BindingKeyName()");
    ZavoGlobals::ClassicPointEditingKeys = false;
    EXPECT_EQ(Text("key"), "space");
    PF_Lua::gMainWnd = nullptr;
    fWindow.fReceived.clear();
    Run("ZAVO.Redraw() ZAVO.NewKeyframe(10001)");
    EXPECT_TRUE(fWindow.fReceived.empty());
}
