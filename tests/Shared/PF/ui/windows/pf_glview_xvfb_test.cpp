// The OpenGL view in a real X server (Xvfb, software OpenGL): what it draws
// reads back, its viewport follows the pixel scale, the start-up marker
// guards the first context, and a secondary click on it reaches the view.
#include "pf_glview.h"

#include "pf_app.h"
#include "pf_glviewstate.h"
#include "pf_layer.h"
#include "pf_wnd.h"
#include "pf_xvfb_fixture.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QProcess>
#include <QWidget>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Clears itself to one colour and notes the state its drawing ran in.
class ClearView : public PF_GLView {
public:
    explicit ClearView(PF_Rect frame) : PF_GLView(frame) {}
    void OnGLDraw() override
    {
        glGetIntegerv(GL_VIEWPORT, fViewport);
        glGetFloatv(GL_PROJECTION_MATRIX, fProjection);
        fScaling = PF_GL_PixelScaling;
        glClearColor(0.0f, 128.0f / 255.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ++fDraws;
    }
    void OnMouseDown(PF_Point where, int button, unsigned int, PF_Message*) override
    {
        fPresses.push_back({where, button});
    }
    GLint fViewport[4] = {};
    GLfloat fProjection[16] = {};
    int fScaling = 0;
    int fDraws = 0;
    std::vector<std::pair<PF_Point, int>> fPresses;
};

class GLViewTest : public PF_XvfbTest {
protected:
    void SetUp() override
    {
        PF_XvfbTest::SetUp();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        fMarker = std::string(fApp->PrefsDir().Buffer()) + "/" + PF_GLView::kMarkerName;
    }
    void TearDown() override
    {
        fWindow.reset();
        fApp.reset();
        PF_XvfbTest::TearDown();
    }

    // A 600 x 400 window at the screen's top left with a 400 x 300 view at
    // (50, 40), OpenGL on unless asked; shown when asked.
    ClearView* MakeWindow(bool show, bool openGL = true)
    {
        fWindow = std::make_unique<PF_Wnd>("gl", PF_Rect(0, 0, 599, 399), false, 0, nullptr);
        auto* layer = new PF_Layer;
        layer->SetShape(600, 400);
        auto* view = new ClearView(PF_Rect(50, 40, 449, 339));
        view->SetUseOpenGL(openGL);
        layer->AddChild(view);
        fWindow->AddLayer(layer);
        if (show)
            ShowWindow();
        return view;
    }
    void ShowWindow() { ShowAt(*fWindow, QPoint(0, 0)); }
    QWidget* Content() const { return static_cast<QWidget*>(fWindow->fSystemWindow); }
    static QOpenGLWidget* Native(const PF_GLView* view) { return static_cast<QOpenGLWidget*>(view->NativeView()); }
    bool MarkerExists() const { return std::filesystem::exists(fMarker); }

    std::unique_ptr<PF_App> fApp;
    std::unique_ptr<PF_Wnd> fWindow;
    std::string fMarker;
};

TEST_F(GLViewTest, AClearedViewReadsItsColourAndTheMarkerBracketsTheFirstContext)
{
    ClearView* view = MakeWindow(false);
    ASSERT_NE(Native(view), nullptr);
    EXPECT_TRUE(view->UsesOpenGL());
    EXPECT_TRUE(MarkerExists()) << "the marker stands until the first context is ready";
    ShowWindow();
    const QImage image = Native(view)->grabFramebuffer();
    EXPECT_FALSE(MarkerExists());
    ASSERT_EQ(image.size(), QSize(400, 300));
    for (const QPoint& p : {QPoint(0, 0), QPoint(200, 150), QPoint(399, 299)}) {
        SCOPED_TRACE(p.x());
        const QColor colour = image.pixelColor(p);
        EXPECT_EQ(colour.red(), 0);
        EXPECT_EQ(colour.green(), 128);
        EXPECT_EQ(colour.blue(), 255);
    }
    EXPECT_TRUE(view->IsContextCurrent());
    EXPECT_EQ(view->fViewport[2], 400);
    EXPECT_EQ(view->fViewport[3], 300);
    EXPECT_EQ(view->fScaling, 1);
    EXPECT_EQ(Native(view)->geometry(), QRect(50, 40, 400, 300));
}

TEST_F(GLViewTest, AttachingAgainKeepsTheNativeViewAndLeavesNoMarker)
{
    ClearView* view = MakeWindow(true);
    Native(view)->grabFramebuffer();
    QOpenGLWidget* first = Native(view);
    view->AttachedToWindow();
    EXPECT_EQ(Native(view), first);
    EXPECT_EQ(Content()->findChildren<QOpenGLWidget*>().size(), 1);
    EXPECT_FALSE(MarkerExists());
    // Moving the view moves the native view.
    view->MoveTo(10, 20);
    view->OnFrameChange();
    EXPECT_EQ(first->geometry(), QRect(10, 20, 400, 300));
}

TEST_F(GLViewTest, ALeftOverMarkerSwitchesOpenGLOffOnceAndIsConsumed)
{
    { std::ofstream(fMarker).put('\0'); }
    ASSERT_TRUE(MarkerExists());
    ClearView* view = MakeWindow(true);
    EXPECT_FALSE(view->UsesOpenGL());
    EXPECT_EQ(Native(view), nullptr);
    EXPECT_FALSE(MarkerExists());
    // The next launch tries again.
    ClearView* next = MakeWindow(true);
    ASSERT_NE(Native(next), nullptr);
    EXPECT_EQ(Native(next)->grabFramebuffer().pixelColor(5, 5), QColor(0, 128, 255));
    EXPECT_FALSE(MarkerExists());
}

// A folder of the marker's name is no marker: OpenGL stays on, and the
// folder, which is not ours, stays too.
TEST_F(GLViewTest, AFolderInTheMarkersPlaceIsLeftAloneAndOpenGLStaysOn)
{
    std::filesystem::create_directory(fMarker);
    ClearView* view = MakeWindow(true);
    ASSERT_NE(Native(view), nullptr);
    EXPECT_EQ(Native(view)->grabFramebuffer().pixelColor(5, 5), QColor(0, 128, 255));
    EXPECT_TRUE(view->UsesOpenGL());
    EXPECT_TRUE(std::filesystem::is_directory(fMarker));
    std::filesystem::remove(fMarker);
}

// A link in the marker's place that leads nowhere is no marker of a crash;
// the marker is not written through it, so nothing appears where it leads.
TEST_F(GLViewTest, ALinkInTheMarkersPlaceIsNotWrittenThrough)
{
    const std::filesystem::path target = std::filesystem::path(fApp->PrefsDir().Buffer()) / "elsewhere";
    std::filesystem::create_symlink(target, fMarker);
    ClearView* view = MakeWindow(true);
    ASSERT_NE(Native(view), nullptr);
    EXPECT_EQ(Native(view)->grabFramebuffer().pixelColor(5, 5), QColor(0, 128, 255));
    EXPECT_TRUE(view->UsesOpenGL());
    EXPECT_FALSE(std::filesystem::exists(target));
    std::filesystem::remove(fMarker);
}

// The marker of the first new view is no crash to the second, made before
// the first context: both draw through OpenGL, and the marker goes once the
// contexts are made.
TEST_F(GLViewTest, ViewsMadeTogetherAllGetOpenGL)
{
    ClearView* first = MakeWindow(false);
    auto* second = new ClearView(PF_Rect(460, 40, 559, 139));
    fWindow->LayerAt(0)->AddChild(second);
    ASSERT_NE(Native(first), nullptr);
    ASSERT_NE(Native(second), nullptr);
    EXPECT_TRUE(second->UsesOpenGL());
    EXPECT_TRUE(MarkerExists());
    ShowWindow();
    EXPECT_EQ(Native(first)->grabFramebuffer().pixelColor(5, 5), QColor(0, 128, 255));
    EXPECT_EQ(Native(second)->grabFramebuffer().pixelColor(5, 5), QColor(0, 128, 255));
    EXPECT_FALSE(MarkerExists());
}

// OpenGL switched on in the preferences after the view was attached without
// it: the marker guards the new view's first context as at start-up, so that
// a crash there does not come back at every launch.
TEST_F(GLViewTest, OpenGLSwitchedOnLaterKeepsTheMarkerUntilTheContextIsReady)
{
    ClearView* view = MakeWindow(false, false);
    ASSERT_EQ(Native(view), nullptr);
    EXPECT_FALSE(MarkerExists());
    view->SetUseOpenGL(true);
    view->StartOpenGL();
    ASSERT_NE(Native(view), nullptr);
    EXPECT_TRUE(MarkerExists());
    ShowWindow();
    EXPECT_EQ(Native(view)->grabFramebuffer().pixelColor(5, 5), QColor(0, 128, 255));
    EXPECT_FALSE(MarkerExists());
}

// A view that takes over the native view a gone one left behind makes no
// context, so no marker waits for one.
TEST_F(GLViewTest, AViewTakingOverALeftNativeViewLeavesNoMarker)
{
    ClearView* first = MakeWindow(true);
    QOpenGLWidget* native = Native(first);
    native->grabFramebuffer();
    fWindow->LayerAt(0)->RemoveChild(first);
    delete first;
    auto* second = new ClearView(PF_Rect(50, 40, 449, 339));
    fWindow->LayerAt(0)->AddChild(second);
    EXPECT_EQ(Native(second), native);
    EXPECT_FALSE(MarkerExists());
    EXPECT_EQ(Native(second)->grabFramebuffer().pixelColor(5, 5), QColor(0, 128, 255));
}

TEST_F(GLViewTest, ADetachedViewNeverDrawnLeavesNoMarker)
{
    ClearView* view = MakeWindow(false);
    EXPECT_TRUE(MarkerExists());
    view->DetachedFromWindow();
    EXPECT_EQ(Native(view), nullptr);
    EXPECT_FALSE(view->IsContextCurrent());
    EXPECT_FALSE(MarkerExists());
}

// A real secondary click from the X server, on the native view's area.
TEST_F(GLViewTest, ASecondaryClickOnTheViewReachesItAsButtonTwo)
{
    ClearView* view = MakeWindow(true);
    ASSERT_TRUE(WaitFor([&] { return view->fDraws > 0; }));
    const QPoint global = Content()->mapToGlobal(QPoint(150, 140));
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(global.x()),
                                            QString::number(global.y()), "click", "3"}),
              0);
    ASSERT_TRUE(WaitFor([&] { return !view->fPresses.empty(); }));
    EXPECT_EQ(view->fPresses[0].second, 2);
    EXPECT_EQ(view->fPresses[0].first.x, 100);
    EXPECT_EQ(view->fPresses[0].first.y, 100);
}

// The same view at a pixel scale of 2.
class GLViewScaledTest : public GLViewTest {
protected:
    void SetUp() override
    {
        setenv("QT_SCALE_FACTOR", "2", 1);
        GLViewTest::SetUp();
    }
    void TearDown() override
    {
        GLViewTest::TearDown();
        unsetenv("QT_SCALE_FACTOR");
    }
};

TEST_F(GLViewScaledTest, AViewOf400By300PointsHasAViewportOf800By600Pixels)
{
    ClearView* view = MakeWindow(true);
    ASSERT_EQ(fWindow->PixelScale(), 2);
    const QImage image = Native(view)->grabFramebuffer();
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(image.pixelColor(799, 599), QColor(0, 128, 255));
    EXPECT_EQ(view->fViewport[2], 800);
    EXPECT_EQ(view->fViewport[3], 600);
    EXPECT_EQ(view->fScaling, 2);
    EXPECT_FLOAT_EQ(view->fProjection[0], 2.0f / 400.0f);  // still in points
    EXPECT_FLOAT_EQ(view->fProjection[5], -2.0f / 300.0f);
}

}  // namespace
