// The canvas of the main layer on an X server with OpenGL: a read-back has
// the native view draw again, and the tool's script that runs in that pass
// may make a new document and so rebuild the canvas; the views of a split
// layout draw offscreen, the tools' marks with the rest; a tool samples the
// colours the canvas shows.
#include "mainlayertest.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoview.h"

#include <lua.hpp>

#include <QImage>
#include <QOpenGLWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const char* kRenewingTool = R"(ScriptName = "Renewer"
Renewer = {}
function Renewer:Description() return "Renewer makes a new document as it draws" end
function Renewer:OnMouseDown(si, mouseEvent) end
function Renewer:DrawMe(si) if renew then renew = false si:FileNew() end end
)";

}  // namespace

// The read-back then gives no picture instead of going on in the view that
// went, and the save that asked for it goes on without a thumbnail.
TEST_F(MainLayerTest, AReadBackThroughOpenGLWhosePassRebuildsTheCanvasGivesNoPicture)
{
    ZavoGlobals::DisableAllOpenGL = false;
    ZavoGlobals::OpenGLEnabled = true;
    Write(At("scripts/factory/Tool/a.lua"), kRenewingTool);
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    for (const bool throughSave : {false, true}) {
        SCOPED_TRACE(throughSave);
        Layer()->UpdateRelevantTools();
        Layer()->ActivateTool(Layer()->RelevantTools()[0]);
        ProcessEvents();
        ZavoView* view = Layer()->fViews[0];
        ZavoDoc* doc = Window()->CurrentDocument();
        ASSERT_TRUE(view && doc);
        view->fGPUMode = true;
        ASSERT_TRUE(view->GPUMode());
        const int documents = Window()->DocumentCount();
        ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "renew = true"), LUA_OK);
        if (throughSave) {
            EXPECT_EQ(Window()->CanvasThumbnail(), nullptr);
        } else {
            PF_BaseImage shown;
            view->CapturePixels(shown, false);
            EXPECT_FALSE(shown.HasPixels());
        }
        EXPECT_EQ(Window()->DocumentCount(), documents + 1);
        EXPECT_NE(Window()->CurrentDocument(), doc);
        ProcessEvents();
    }
}

// A tool's marks that ask the view where its pixels lie as they draw (Select
// Points sizes its handles so) are drawn with the rest of the pass: in a split
// layout, into the picture the OpenGL view shows. Here the selection's box,
// its top edge midway between two points that no curve joins.
TEST_F(MainLayerTest, AToolsMarksShowInTheViewsOfASplitLayout)
{
    ZavoGlobals::DisableAllOpenGL = false;
    ZavoGlobals::OpenGLEnabled = true;
    OpenWindow();
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = new MeshLayer();
    doc->AddLayer(layer);
    for (PF_Vector2 at : {PF_Vector2(-0.5f, 0.5f), PF_Vector2(0.5f, -0.5f)})
        layer->Mesh()->AddPoint(at, -1, 0);
    for (int i = 0; i < layer->Mesh()->CountPoints(); ++i)
        layer->Mesh()->Point(i)->fSelected = true;
    doc->DepthSort();
    doc->SetSelLayer(layer, false, true);
    Layer()->OnLayerChange();
    SendToLayer(MainCommand::kSideBySideView);
    Layer()->ActivateToolByName("PF_SelectPoints");
    ZavoView* view = Layer()->fViews[0];
    ASSERT_TRUE(view && view->NativeView());
    view->ResetView(2);
    for (int i = 0; i < 10 && view->fGPUMode; ++i) {  // from the second pass on, offscreen
        view->DrawViewContents();
        ProcessEvents();
    }
    ASSERT_FALSE(view->fGPUMode);
    view->DrawViewContents();
    PF_BaseImage shown;
    view->CapturePixels(shown, false);
    ASSERT_TRUE(shown.HasPixels());
    view->Graphics()->BeginDraw();
    PF_Point edge, corner;
    ASSERT_TRUE(view->Graphics()->WorldToScreen(PF_Vector2(0.0f, 0.5f), edge));
    ASSERT_TRUE(view->Graphics()->WorldToScreen(PF_Vector2(-doc->AspectRatio(), 1.0f), corner));
    corner.x = std::max(0, corner.x), corner.y = std::max(0, corner.y);  // the capture's crop
    bool blue = false;
    for (int y = edge.y - 1; y <= edge.y + 1; ++y) {
        const uint8_t* p = shown.fPixels + static_cast<ptrdiff_t>(y - corner.y) * shown.fRowBytes +
                           4 * static_cast<ptrdiff_t>(edge.x - corner.x);
        blue = blue || (p[3] > p[1] + 60 && p[3] > p[2] + 30);
    }
    EXPECT_TRUE(blue) << "the selection's box";
}

// A tool's colour sample is the colour the canvas shows, as the toolkit reads
// it back from the screen: in a single view that OpenGL draws, and in a split
// layout whose views OpenGL shows from pictures drawn offscreen; outside the
// view it is white. Here a square over the frame's centre, filled in a colour
// that changes before the pass sampled, so that no earlier picture can pass.
TEST_F(MainLayerTest, AToolSamplesTheColourTheCanvasShows)
{
    ZavoGlobals::DisableAllOpenGL = false;
    ZavoGlobals::OpenGLEnabled = true;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = new MeshLayer();
    doc->AddLayer(layer);
    M_Mesh& mesh = *layer->Mesh();
    PF_Vector2 corners[] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    mesh.AddLonePoint(corners[0], 0);
    for (int i = 1; i < 4; ++i)
        mesh.AppendPoint(corners[i], 0);
    mesh.Curve(0)->fClosed = true;
    auto* shape = new M_Shape(0);
    for (int segment = 0; segment < 4; ++segment)
        shape->AddEdge(0, segment);
    shape->fHasOutline = false;
    mesh.AddShape(shape);
    doc->DepthSort();
    doc->SetSelLayer(layer, false, true);
    Layer()->OnLayerChange();
    const auto fillWith = [shape, layer](rgb_color fill) {
        shape->fMyStyle.fFillCol.value = fill;
        shape->fMyStyle.fFillCol.SetValue(0, fill);
        layer->MarkModified();
    };
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split);
        if (split)
            SendToLayer(MainCommand::kSideBySideView);
        ZavoView* view = Layer()->fViews[0];
        ASSERT_TRUE(view && view->NativeView());
        view->ResetView(2);
        ProcessEvents();
        fillWith(rgb_color{200, 40, 60, 255});
        if (split) {
            for (int i = 0; i < 10 && view->fGPUMode; ++i) {  // from the second pass on, offscreen
                view->DrawViewContents();
                ProcessEvents();
            }
            ASSERT_FALSE(view->fGPUMode);
        } else {
            view->fGPUMode = true;
            ASSERT_TRUE(view->GPUMode());
        }
        view->DrawViewContents();
        ProcessEvents();
        fillWith(rgb_color{30, 90, 220, 255});
        view->DrawViewContents();
        ProcessEvents();
        // Beside the layer's origin marker at the centre.
        const PF_Point inside(view->Width() / 2 - view->Width() / 10, view->Height() / 2 + view->Height() / 10);
        const rgb_color got = view->SampleColor(inside);
        auto* native = static_cast<QOpenGLWidget*>(view->NativeView());
        const QImage screen = native->grabFramebuffer();
        const double scale = screen.devicePixelRatio();
        const QColor shown = screen.pixelColor(static_cast<int>(inside.x * scale), static_cast<int>(inside.y * scale));
        EXPECT_GT(shown.blue(), shown.red() + 60) << "the new fill shows";
        for (const auto& [channel, expected] :
             {std::pair{got.r, shown.red()}, std::pair{got.g, shown.green()}, std::pair{got.b, shown.blue()}})
            EXPECT_NEAR(channel, expected, 3) << int(got.r) << " " << int(got.g) << " " << int(got.b);
        EXPECT_EQ(got.a, 255);
        const rgb_color outside = view->SampleColor(PF_Point(-1, 0));
        EXPECT_EQ((std::vector<int>{outside.r, outside.g, outside.b, outside.a}), (std::vector<int>{255, 255, 255, 255}));
    }
}
