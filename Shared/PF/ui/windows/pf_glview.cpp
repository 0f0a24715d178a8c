#include "pf_glview.h"

#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_wnd.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// New native views of this process whose first context is still to come:
// while there are any, the marker is this run's own, not one a crash left.
int sContextsAwaited = 0;

}  // namespace

PF_GLView::PF_GLView(PF_Rect frame, unsigned int followFlags)
    : PF_View(followFlags), fSize(frame.right - frame.left + 1, frame.bottom - frame.top + 1)
{
    MoveTo(frame.left, frame.top);
    SetShapeEventless(fSize.x, fSize.y);
}

PF_GLView::~PF_GLView()
{
    ContextReady();  // a context never made cannot have crashed
    if (fNativeView)
        PlatformDestroyNativeView();
}

// The plain view's steps follow: its children, and on leaving, its tool tip,
// which would otherwise stay up in the window left and reach it after it went.
void PF_GLView::AttachedToWindow()
{
    StartOpenGL();
    PF_View::AttachedToWindow();
}

void PF_GLView::StartOpenGL()
{
    if (!fUseOpenGL || !PreCreateContext())
        return;
    CreateOpenGLContext();
    // A new native view makes its context later, when it is first shown;
    // the marker stays until then, and until every other new view's.
    if (!fMarkerAwaitsContext && sContextsAwaited == 0)
        PostCreateContext();
}

void PF_GLView::DestroyNativeView()
{
    if (!fNativeView)
        return;
    PlatformDestroyNativeView();
    fNativeView = nullptr;
    fContextCurrent = false;
    if (fMarkerAwaitsContext)
        ContextReady();  // no context was made, so none can have crashed
}

void PF_GLView::DetachedFromWindow()
{
    DestroyNativeView();
    PF_View::DetachedFromWindow();
}

PF_Point PF_GLView::MinSize()
{
    return fSize;
}

PF_Point PF_GLView::PreferredSize()
{
    return fSize;
}

PF_Point PF_GLView::MaxSize()
{
    return fSize;
}

void PF_GLView::OnFrameChange()
{
    if (fNativeView && Window())
        PlatformPlaceNativeView(NativeFrame());
}

void PF_GLView::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseDown(where, button, modifiers, details);
}

void PF_GLView::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseMove(where, modifiers, details);
}

void PF_GLView::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseUp(where, button, modifiers, details);
}

bool PF_GLView::BlitMyself()
{
    return false;
}

void PF_GLView::OnGLDraw() {}

PF_Path PF_GLView::MarkerPath() const
{
    if (!PF_App::gApp)
        return PF_Path();
    PF_Path path = PF_App::gApp->PrefsDir();
    path.Append(kMarkerName);
    return path;
}

bool PF_GLView::PreCreateContext()
{
    const PF_Path marker = MarkerPath();
    if (marker.IsEmpty())
        return true;
    struct stat info;
    if (sContextsAwaited > 0)
        return true;  // the marker stands for a view of this run
    if (stat(marker.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        std::remove(marker.Buffer());
        fUseOpenGL = false;
        return false;
    }
    // Made new or not at all: whatever else lies in its place (a link, a pipe
    // put there since) is neither followed, waited on nor written through.
    // A marker that cannot be made does not stop OpenGL.
    const int file = open(marker.Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (file >= 0)
        close(file);
    return true;
}

void PF_GLView::CreateOpenGLContext()
{
    PF_Wnd* window = Window();
    if (!window || fNativeView)
        return;
    fNativeView = PlatformCreateNativeView(window, NativeFrame());
    if (!fNativeView)
        fUseOpenGL = false;
    else if (!PlatformHasContext()) {  // a spare of the window comes with its context made
        fMarkerAwaitsContext = true;
        ++sContextsAwaited;
    }
}

void PF_GLView::PostCreateContext()
{
    const PF_Path marker = MarkerPath();
    if (!marker.IsEmpty())
        unlink(marker.Buffer());  // not remove(), which would also take a folder of that name
}

void PF_GLView::ContextReady()
{
    if (!fMarkerAwaitsContext)
        return;
    fMarkerAwaitsContext = false;
    if (--sContextsAwaited == 0)
        PostCreateContext();
}

void PF_GLView::MakeCurrentContext()
{
    if (!fNativeView)
        return;
    const double backing = Window() ? PlatformBackingScale() : 0.0;
    PF_GL_PixelScaling = PF_GL_PixelScalingForBackingScale(backing);
    if (PlatformMakeCurrent()) {
        fContextCurrent = true;
        PF_GL_SetViewport(Width(), Height(), backing);
    }
}

void PF_GLView::RequestDisplay()
{
    if (fNativeView)
        PlatformRequestDisplay();
}

bool PF_GLView::BeginMultisampledPass()
{
    return fNativeView && fContextCurrent && PlatformBindMultisampled();
}

void PF_GLView::EndMultisampledPass()
{
    if (fNativeView && fContextCurrent)
        PlatformResolveMultisampled();
}

bool PF_GLView::GrabFramebuffer(PF_BaseImage& image, int width, int height)
{
    PF_BaseImage surface;
    if (!fNativeView || !PlatformGrabFramebuffer(surface) || image.Initialize(width, height, 32) != PF_BaseImage::kOK)
        return false;
    if (surface.fWidth == width && surface.fHeight == height)
        PF_ImageOps::Blit(&surface, &image, 0, 0);
    else
        PF_ImageOps::StretchBlit(&surface, &image, 0, 0, width, height, true);
    return true;
}

PF_Wnd* PF_GLView::Window() const
{
    PF_Layer* layer = Layer();
    return layer ? layer->Window() : nullptr;
}

PF_Rect PF_GLView::NativeFrame() const
{
    PF_Rect frame(0, 0, Width() - 1, Height() - 1);
    ViewToWnd(frame);
    return frame;
}
