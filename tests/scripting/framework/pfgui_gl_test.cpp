// The drawing interface of PF.GUI on an OpenGL backend drawing into a
// headless context: what scripts draw reaches the framebuffer.
#include "gl_drawing_fixture.h"

#include "bindingruntime.h"
#include "luachunks.h"
#include "scriptlock.h"
#include "scriptmanager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

class PFGuiOpenGLTest : public GLDrawing {
protected:
    void SetUp() override
    {
        GLDrawing::SetUp();
        std::setlocale(LC_NUMERIC, "C");
        ScriptLock lock;
        tolua_pushusertype(fHost.State(), &fG, "PF_Graphics_OpenGL_Fixed");
        lua_setglobal(fHost.State(), "g");
    }
    std::string Run(const std::string& code) { return RunChunk(fHost.State(), code); }

    ScriptManager fHost;
};

TEST_F(PFGuiOpenGLTest, AScriptFillsACircleAndAShapeInTheFramebuffer)
{
    ASSERT_EQ(Run(R"(
opengl = g:OpenGLMode()
g:SetColor(255, 0, 0, 255)
local centre = PF.Vector2:new_local() centre:Set(24, 32)
g:FillCirclePixelRadius(centre, 10.9)
g:SetColor(PF.ColorOps:RgbColor(0, 0, 255, 255))
local a, b, c = PF.Vector2:new_local(), PF.Vector2:new_local(), PF.Vector2:new_local()
a:Set(60, 20) b:Set(90, 20) c:Set(90, 50)
g:BeginShape() g:AddLine(a, b) g:AddLine(b, c) g:AddLine(c, a) g:EndShape()
g:EndDraw()
centre:delete() a:delete() b:delete() c:delete()
)"),
              "");
    EXPECT_EQ(EvalToText(fHost.State(), "opengl"), "true");
    EXPECT_EQ(PixelAt(24, 32), (rgb_color {255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(24, 32 + 13), (rgb_color {255, 255, 255, 255}));  // the radius reads as 10
    EXPECT_EQ(PixelAt(85, 25), (rgb_color {0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(65, 45), (rgb_color {255, 255, 255, 255}));  // beside the triangle's long side
    // The circle's area comes within a few percent of pi r^2 beside the triangle's.
    const int covered = Covered().Count();
    const double expected = M_PI * 10 * 10 + 30.0 * 30.0 / 2;
    EXPECT_NEAR(covered, expected, expected * 0.06);
}

}  // namespace
