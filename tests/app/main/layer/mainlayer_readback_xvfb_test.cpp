// The canvas read back through OpenGL on an X server: the read-back has the
// native view draw again, and the tool's script that runs in that pass may
// make a new document and so rebuild the canvas.
#include "mainlayertest.h"

#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoview.h"

#include <lua.hpp>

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
