// The canvas of the main layer on an X server with OpenGL: a read-back has
// the native view draw again, and the tool's script that runs in that pass
// may make a new document and so rebuild the canvas; the views of a split
// layout draw offscreen, the tools' marks with the rest.
#include "mainlayertest.h"

#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoview.h"

#include <lua.hpp>

#include <algorithm>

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
