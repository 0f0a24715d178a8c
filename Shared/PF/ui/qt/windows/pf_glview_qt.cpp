// PF_GLView's toolkit side and its native view.
#include "pf_glview_qt.h"

#include "pf_baseimage.h"
#include "pf_glview.h"
#include "pf_glviewstate.h"
#include "pf_paintunderway.h"
#include "pf_wnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>

namespace {

// Hosts a framework GL view's drawing in a toolkit OpenGL widget laid over its frame. Creation
// first looks among the window's child widgets for a spare and adopts it, else makes a new widget;
// destruction only detaches and hides the widget, so its context lives on. A toolkit paint calls
// back into the framework view, which may draw its antialiased passes into a multisampled surface
// that is then resolved into the widget's own. Apart from creation, the Platform methods use
// fNativeView unchecked, so they need a native view to exist.
constexpr int kAntialiasingSamples = 4;

// A PF_Rect includes its right and bottom edges, hence the added one: left 10 and right 19 make a
// width of 10.
QRect ToQt(PF_Rect r)
{
    return QRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

PFi_GLView* Native(void* view)
{
    return static_cast<PFi_GLView*>(view);
}

}  // namespace

PFi_GLView::PFi_GLView(QWidget* contentView, const QRect& frame, PF_GLView* view)
    : QOpenGLWidget(contentView), fView(view)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    // Unsmoothed passes, the usual ones, fill a single sample a pixel;
    // antialiased ones draw into a multisampled surface of their own.
    format.setSamples(0);
    // Set before show(), because the context is made from the format the widget has by then.
    setFormat(format);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(frame);
    show();
}

PFi_GLView::~PFi_GLView()
{
    // A spare has no framework view left to tell.
    if (fView)
        fView->NativeViewGone();
    // The surface's GL objects belong to this context, so they are released while it is current
    // instead of in the member's own destruction later.
    if (fMultisampled && context()) {
        makeCurrent();
        fMultisampled.reset();
        doneCurrent();
    }
}

bool PFi_GLView::BindMultisampled()
{
    // The surface is sized in device pixels: a 400 x 300 widget at ratio 1.5 gets 600 x 450.
    const QSize size = (QSizeF(this->size()) * devicePixelRatioF()).toSize();
    if (!context() || size.isEmpty())
        return false;
    if (!fMultisampled || fMultisampled->size() != size) {
        QOpenGLFramebufferObjectFormat format;
        format.setSamples(kAntialiasingSamples);
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        // The old surface goes first, so two are not held at once. If the new one fails, none is
        // left: resolving then does nothing and the next bind tries again.
        fMultisampled.reset();
        auto surface = std::make_unique<QOpenGLFramebufferObject>(size, format);
        if (!surface->isValid())
            return false;
        fMultisampled = std::move(surface);
    }
    return fMultisampled->bind();
}

void PFi_GLView::ResolveMultisampled()
{
    if (!fMultisampled || !context())
        return;
    QOpenGLExtraFunctions* gl = context()->extraFunctions();
    const int width = fMultisampled->width(), height = fMultisampled->height();
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fMultisampled->handle());
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    // Blitting from a multisampled to a single-sampled surface averages the samples; both
    // rectangles must have the same size for that. Depth and stencil are not carried over.
    gl->glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

// The first context is made just before this runs.
void PFi_GLView::initializeGL()
{
    if (fView)
        fView->ContextReady();
}

void PFi_GLView::paintGL()
{
    if (!fView)
        return;
    const PF_PaintUnderWay painting;
    // The first paint repeats the call initializeGL has just made, so ContextReady must bear being
    // called again.
    fView->ContextReady();  // a spare's context was made for an earlier view
    fView->MakeCurrentContext();
    PF_GL_PrepareViewDrawing(fView->Width(), fView->Height(), true);
    fView->OnGLDraw();
    glFinish();
}

// The offscreen platform has no OpenGL: views there draw in software.
void* PF_GLView::PlatformCreateNativeView(PF_Wnd* window, PF_Rect frame)
{
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    if (!content || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return nullptr;
    // The window's other OpenGL children (its placeholder) are no views: the
    // native view class has no meta-object of its own to tell them apart by.
    for (QOpenGLWidget* child : content->findChildren<QOpenGLWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* spare = dynamic_cast<PFi_GLView*>(child);
        if (spare && spare->IsSpare()) {
            // Adopted before it is shown, since paintGL draws nothing without a framework view.
            spare->Adopt(this);
            spare->setGeometry(ToQt(frame));
            spare->show();
            spare->update();
            return spare;
        }
    }
    return new PFi_GLView(content, ToQt(frame), this);
}

void PF_GLView::PlatformPlaceNativeView(PF_Rect frame)
{
    Native(fNativeView)->setGeometry(ToQt(frame));
}

// The native view stays as a spare of its window; the window deletes it.
void PF_GLView::PlatformDestroyNativeView()
{
    PFi_GLView* view = Native(fNativeView);
    // From here the widget counts as a spare, and neither a late paint nor its destructor reaches
    // the departing framework view.
    view->Forget();
    view->hide();
}

bool PF_GLView::PlatformMakeCurrent()
{
    PFi_GLView* view = Native(fNativeView);
    // The widget has no context until the toolkit has first initialized it.
    if (!view->context())
        return false;
    view->makeCurrent();
    return true;
}

bool PF_GLView::PlatformHasContext() const
{
    return Native(fNativeView)->context() != nullptr;
}

void PF_GLView::PlatformRequestDisplay()
{
    Native(fNativeView)->update();
}

bool PF_GLView::PlatformBindMultisampled()
{
    return Native(fNativeView)->BindMultisampled();
}

void PF_GLView::PlatformResolveMultisampled()
{
    Native(fNativeView)->ResolveMultisampled();
}

double PF_GLView::PlatformBackingScale() const
{
    return Native(fNativeView)->devicePixelRatioF();
}

bool PF_GLView::PlatformGrabFramebuffer(PF_BaseImage& image)
{
    // Grabbing renders the view afresh, through paintGL, and gives device pixels.
    const QImage grabbed = Native(fNativeView)->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    if (grabbed.isNull() || image.Initialize(grabbed.width(), grabbed.height(), 32) != PF_BaseImage::kOK)
        return false;
    for (int y = 0; y < grabbed.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(grabbed.constScanLine(y));
        // Bytes go out as a, r, g, b whatever the host's order: 0x80112233 becomes 80 11 22 33.
        uint8_t* out = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes;
        for (int x = 0; x < grabbed.width(); ++x, out += 4) {
            out[0] = static_cast<uint8_t>(qAlpha(in[x]));
            out[1] = static_cast<uint8_t>(qRed(in[x]));
            out[2] = static_cast<uint8_t>(qGreen(in[x]));
            out[3] = static_cast<uint8_t>(qBlue(in[x]));
        }
    }
    return true;
}
