// The document window on an X server with OpenGL: a new document shows its
// frame on the canvas, which stays clear in the window's backing store while
// the controls around it are redrawn, and the canvas of the next document
// reuses the native view of the last.
#include "zavowndtest.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "scriptmanager.h"
#include "zavocommands.h"

#include <QBackingStore>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QOpenGLWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

namespace {

QOpenGLWidget* Native(const ZavoView* view)
{
    return static_cast<QOpenGLWidget*>(view->NativeView());
}

// A tool script in `folder` whose "DrawMe" runs `body`, with the view as `view`.
std::string WriteTool(const QTemporaryDir& folder, const char* body)
{
    const QString path = folder.filePath("tool.lua");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::string();
    file.write("Tool = {}\nfunction Tool:DrawMe(si, view) ");
    file.write(body);
    file.write(" end\n");
    return path.toStdString();
}

}  // namespace

TEST_F(ZavoWndTest, ANewDocumentShowsItsFrameOnTheCanvas)
{
    ZavoGlobals::DisableAllOpenGL = false;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoView* view = Layer()->fViews[0];
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Native(view), nullptr);
    const QImage image = Native(view)->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    const rgb_color back = Window()->CurrentDocument()->BackCol();  // inside the frame, as the render has it
    EXPECT_EQ(image.pixelColor(image.width() / 4, image.height() / 4), QColor(back.r, back.g, back.b));
    // The camera frame's outline crosses the column a quarter in, above the centre.
    bool outlined = false;
    for (int y = 0; y < image.height() / 2; ++y)
        outlined = outlined || image.pixelColor(image.width() / 4, y) == QColor(152, 152, 203);
    EXPECT_TRUE(outlined);
}

// A tool's key redraws controls all around the canvas (the panels' refresh it
// sends), and nothing of the canvas itself: here two spots at the window's
// opposite corners. The canvas's picture shows through the clear area that
// the toolkit keeps for it in the window's backing store; drawn over, the
// screen would show what lies under the canvas until its next redraw.
TEST_F(ZavoWndTest, TheCanvasStaysClearInTheBackingStoreWhileControlsAroundItAreRedrawn)
{
    ZavoGlobals::DisableAllOpenGL = false;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoView* view = Layer()->fViews[0];
    ASSERT_NE(Native(view), nullptr);
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    const QPoint inside = Native(view)->geometry().center();
    const auto stored = [&] {
        ProcessEvents();
        QEvent paintNow(QEvent::UpdateRequest);  // the window paints what waits, as at its next frame
        QCoreApplication::sendEvent(content, &paintNow);
        const auto* image = dynamic_cast<const QImage*>(content->backingStore()->paintDevice());
        return image ? qAlpha(image->pixel(inside)) : -1;
    };
    ASSERT_EQ(stored(), 0);
    const int right = Layer()->Width() - 1, bottom = Layer()->Height() - 1;
    Layer()->Refresh(PF_Rect(0, 0, 3, 3));
    Layer()->Refresh(PF_Rect(right - 3, bottom - 3, right, bottom));
    EXPECT_EQ(stored(), 0);
}

TEST_F(ZavoWndTest, TheNextDocumentsCanvasReusesTheNativeView)
{
    ZavoGlobals::DisableAllOpenGL = false;
    OpenWindow();
    Send(MainCommand::kFileNew);
    QOpenGLWidget* first = Native(Layer()->fViews[0]);
    ASSERT_NE(first, nullptr);
    Send(MainCommand::kFileClose);
    Send(MainCommand::kFileNew);
    EXPECT_EQ(Native(Layer()->fViews[0]), first);
    EXPECT_TRUE(first->isVisible());
}

// A drag with the zoom box on shows its box over an OpenGL canvas too, whose
// passes draw over whatever the view's own picture holds: a pass drawn while
// the box is dragged shows it, darker than the frame's colour under it.
TEST_F(ZavoWndTest, TheZoomBoxShowsOnAnOpenGLCanvas)
{
    ZavoGlobals::DisableAllOpenGL = false;
    ZavoGlobals::OpenGLEnabled = true;
    const bool zoomBox = ZavoGlobals::ZoomBox;
    ZavoGlobals::ZoomBox = true;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoView* view = Layer()->fViews[0];
    ASSERT_NE(Native(view), nullptr);
    view->fGPUMode = true;
    const int w = view->Width(), h = view->Height();
    const auto darkest = [&] {
        const QImage image = Native(view)->grabFramebuffer();
        int value = 255;
        for (int y = h / 4 - 1; y <= h / 4 + 1; ++y)
            value = std::min(value, image.pixelColor(3 * w / 8, y).value());
        return value;
    };
    const int before = darkest();
    view->ZoomDown(PF_Point(w / 4, h / 4));
    view->ZoomMoved(PF_Point(w / 2, h / 2));
    EXPECT_LT(darkest(), before - 20) << "the box's top edge";
    view->ZoomUp(PF_Point(w / 2, h / 2));
    // A box whose setting a script turned off before the release goes too,
    // and the view keeps its zoom.
    const float zoom = view->Zoom();
    const int unboxed = darkest();
    view->ZoomDown(PF_Point(w / 4, h / 4));
    view->ZoomMoved(PF_Point(w / 2, h / 2));
    ZavoGlobals::ZoomBox = false;
    view->ZoomUp(PF_Point(w / 2, h / 2));
    EXPECT_GT(darkest(), unboxed - 20) << "no box's top edge";
    EXPECT_FLOAT_EQ(view->Zoom(), zoom);
    ZavoGlobals::ZoomBox = zoomBox;
}

// A tool's preview of the shape its selection would make, on an OpenGL
// canvas: a closed outline of selected segments is filled; an outline left
// open (one corner of a square unselected) crosses some scan lines an odd
// number of times, and the filler that finds so keeps OpenGL from filling it.
TEST_F(ZavoWndTest, ThePreviewShapeFillsOnlyAClosedOutlineOnAnOpenGLCanvas)
{
    ZavoGlobals::DisableAllOpenGL = false;
    ZavoGlobals::OpenGLEnabled = true;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoView* view = Layer()->fViews[0];
    ASSERT_NE(Native(view), nullptr);
    view->fGPUMode = true;
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = new MeshLayer;
    doc->AddLayer(layer);
    doc->SetSelLayer(layer, false, false);
    M_Mesh& mesh = *layer->Mesh();
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    for (const PF_Vector2& at : {PF_Vector2(-0.5f, -0.5f), PF_Vector2(0.5f, -0.5f), PF_Vector2(0.5f, 0.5f),
                                 PF_Vector2(-0.5f, 0.5f)}) {
        auto* point = new M_Point(0);
        point->SetPos(at, 0);
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
        curve->SetCurvature(curve->CountPoints() - 1, 0.0f, 0);
    }
    QTemporaryDir folder;
    ScriptManager host;
    ASSERT_EQ(host.PF_Lua::DoFile(WriteTool(folder, "view:DrawPreviewShape(true, false)").c_str()), 0);
    ToolScript tool(&host);
    tool.fTableName = "Tool";
    view->fTool = &tool;
    const int w = view->Width(), h = view->Height();
    const QColor selection(ZavoGlobals::SelCol.r, ZavoGlobals::SelCol.g, ZavoGlobals::SelCol.b);
    const auto selectionColouredAtCentre = [&] {
        const QImage image = Native(view)->grabFramebuffer();
        int painted = 0;
        for (int y = h / 2 - 4; y < h / 2 + 4; ++y)
            for (int x = w / 2 - 4; x < w / 2 + 4; ++x)
                painted += image.pixelColor(x, y) == selection ? 1 : 0;
        return painted;
    };
    for (const int unselected : {-1, 3}) {
        for (int i = 0; i < 4; ++i)
            mesh.Point(i)->fSelected = i != unselected;
        view->DrawMe();
        EXPECT_EQ(selectionColouredAtCentre() > 0, unselected < 0) << unselected;
    }
    view->fTool = nullptr;
}

// Display quality a tool chooses as its overlay is drawn on an OpenGL canvas
// stays chosen after the pass.
TEST_F(ZavoWndTest, DisplayQualityAToolChoosesAsItDrawsOnAnOpenGLCanvasStays)
{
    ZavoGlobals::DisableAllOpenGL = false;
    ZavoGlobals::OpenGLEnabled = true;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoView* view = Layer()->fViews[0];
    ASSERT_NE(Native(view), nullptr);
    view->fGPUMode = true;
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = new MeshLayer;
    doc->AddLayer(layer);
    doc->SetSelLayer(layer, false, false);
    QTemporaryDir folder;
    ScriptManager host;
    ASSERT_EQ(host.PF_Lua::DoFile(WriteTool(folder, "view:SetQualityFlags(22)").c_str()), 0);
    ToolScript tool(&host);
    tool.fTableName = "Tool";
    view->SetQualityFlags(1774);
    view->fTool = &tool;
    view->DrawMe();
    ASSERT_FALSE(Native(view)->grabFramebuffer().isNull());
    EXPECT_EQ(view->QualityFlags(), 22u);
    EXPECT_EQ(ZavoGlobals::QualityFlags, 22);
    view->fTool = nullptr;
}
