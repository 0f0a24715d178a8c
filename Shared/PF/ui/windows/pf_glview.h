#pragma once
#include "pf_path.h"
#include "pf_view.h"

class PF_BaseImage;
class PF_Wnd;

// A view that draws through OpenGL instead of into its layer's image: it
// places a native OpenGL view over its frame in the window's content view,
// which calls OnGLDraw with the context current, one unit per view point,
// origin top left. Pointer and key events take the normal framework path.
//
// Making a context can crash on some systems. The marker file
// "PF_OpenGLInitTest" in the preference folder exists from just before the
// first context is made until it is ready; a marker found at the next attach
// means that launch crashed there, and the view then runs without OpenGL once.
// Main thread only.
class PF_GLView : public PF_View {
public:
    static constexpr const char* kMarkerName = "PF_OpenGLInitTest";

    // Its size is the frame's and stays so unless the owner changes it.
    explicit PF_GLView(PF_Rect frame, unsigned int followFlags = 0);
    ~PF_GLView() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    PF_Point MinSize() override;
    PF_Point PreferredSize() override;
    PF_Point MaxSize() override;
    void OnFrameChange() override;  // the native view follows; children are not told
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    bool BlitMyself() override;  // false: the native view covers the area
    // Draws the scene; the base draws nothing.
    virtual void OnGLDraw();

    // With OpenGL on, makes the native view (once), the marker standing until
    // its first context is ready: what attaching does, for an owner that
    // switches OpenGL on later.
    void StartOpenGL();
    // Answers false, and leaves OpenGL off, when a marker was left over;
    // otherwise writes the marker and answers true.
    bool PreCreateContext();
    // Makes the native view, once; without one OpenGL stays off.
    void CreateOpenGLContext();
    // Removes the marker.
    void PostCreateContext();
    // Makes the context current with the viewport over the view in device
    // pixels, and sets the drawing backend's pixel scaling.
    void MakeCurrentContext();
    // Removes and releases the native view (OpenGL switched off); the view
    // then draws into its layer's image.
    void DestroyNativeView();
    // Asks the native view to draw again soon (OnGLDraw); nothing without one.
    void RequestDisplay();
    // The native view has one sample a pixel. An antialiased pass draws
    // between these into a multisampled surface of the native view's size,
    // which the end resolves into the native view; false when there is none.
    bool BeginMultisampledPass();
    void EndMultisampledPass();
    // The native view drawn afresh and read back into `image` (bytes a, r, g,
    // b) at width x height view pixels; false without a native view or context.
    bool GrabFramebuffer(PF_BaseImage& image, int width, int height);

    bool UsesOpenGL() const { return fUseOpenGL; }
    void SetUseOpenGL(bool use) { fUseOpenGL = use; }  // the owner switching OpenGL off
    bool IsContextCurrent() const { return fContextCurrent; }
    void* NativeView() const { return fNativeView; }  // the toolkit's widget, or null
    // The native view's first context is ready (its initialisation returned).
    void ContextReady();
    // The native view went with its window.
    void NativeViewGone()
    {
        ContextReady();
        fNativeView = nullptr;
        fContextCurrent = false;
    }

private:
    PF_Wnd* Window() const;
    PF_Rect NativeFrame() const;  // the view's frame in window coordinates
    PF_Path MarkerPath() const;

    // The toolkit side (pf_glview_qt.cpp).
    void* PlatformCreateNativeView(PF_Wnd* window, PF_Rect frame);
    void PlatformPlaceNativeView(PF_Rect frame);
    void PlatformDestroyNativeView();
    // Makes the native view's context current; false without one.
    bool PlatformMakeCurrent();
    bool PlatformHasContext() const;
    void PlatformRequestDisplay();
    bool PlatformBindMultisampled();
    void PlatformResolveMultisampled();
    // Into `image` at the surface's size in device pixels.
    bool PlatformGrabFramebuffer(PF_BaseImage& image);
    double PlatformBackingScale() const;  // 0 outside a toolkit window

    PF_Point fSize;
    bool fUseOpenGL = true;
    void* fNativeView = nullptr;
    bool fContextCurrent = false;
    bool fMarkerAwaitsContext = false;  // a new native view has not made its context yet
};
