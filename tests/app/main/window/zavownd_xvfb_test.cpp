// The document window on an X server with OpenGL: a new document shows its
// frame on the canvas, and the canvas of the next document reuses the
// native view of the last.
#include "zavowndtest.h"

#include "zavocommands.h"

#include <QColor>
#include <QImage>
#include <QOpenGLWidget>

namespace {

QOpenGLWidget* Native(const ZavoView* view)
{
    return static_cast<QOpenGLWidget*>(view->NativeView());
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
