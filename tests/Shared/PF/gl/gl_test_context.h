#pragma once
// A headless desktop OpenGL context for tests: EGL on Mesa's surfaceless
// platform with the compatibility API bound, drawing into a framebuffer object
// with colour, depth and stencil. Software rendering is forced so that every
// machine draws the same pixels. Tests that need a context create one and fail
// (never skip) when it cannot be had, reporting why.
//
// Header only, so that every GL suite can include it without a library of its own.
#include "pf_baseimage.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class GLTestContext {
public:
    GLTestContext() = default;
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;
    ~GLTestContext() { Destroy(); }

    // Makes the context current with a width x height framebuffer bound (device
    // pixels). False with Error() set when any step fails.
    [[nodiscard]] bool Create(int width, int height)
    {
        // Keep what the caller set; CI sets it as well.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return Fail("EGL has no eglGetPlatformDisplayEXT");
        fDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (fDisplay == EGL_NO_DISPLAY)
            return Fail("no EGL surfaceless display (is libegl-mesa0 installed?)");
        EGLint major = 0, minor = 0;
        if (!eglInitialize(fDisplay, &major, &minor))
            return Fail("eglInitialize failed");
        fInitialized = true;
        if (!eglBindAPI(EGL_OPENGL_API))
            return Fail("EGL cannot bind the desktop OpenGL API");
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(fDisplay, configAttributes, &config, 1, &count) || count < 1)
            config = nullptr;  // surfaceless contexts may do without a config
        const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        fContext = eglCreateContext(fDisplay, config, EGL_NO_CONTEXT, contextAttributes);
        if (fContext == EGL_NO_CONTEXT)
            return Fail("eglCreateContext failed for a compatibility-profile context");
        if (!eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, fContext))
            return Fail("eglMakeCurrent without a surface failed");
        return MakeFramebuffer(width, height);
    }

    const std::string& Error() const { return fError; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }

    // The framebuffer as a 32-bit image in the system's layout (bytes a, r, g,
    // b), top row first.
    void ReadPixels(PF_BaseImage* out) const
    {
        if (out->Initialize(fWidth, fHeight, 32) != PF_BaseImage::kOK)
            return;
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, out->fRowBytes / 4);
        for (int y = 0; y < fHeight; ++y)
            glReadPixels(0, fHeight - 1 - y, fWidth, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8,
                         out->fPixels + static_cast<size_t>(y) * static_cast<size_t>(out->fRowBytes));
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }

    // Stencil values, one byte per pixel, top row first.
    std::string ReadStencil() const
    {
        std::string bytes(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight), '\0');
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int y = 0; y < fHeight; ++y)
            glReadPixels(0, fHeight - 1 - y, fWidth, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE,
                         bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(fWidth));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return bytes;
    }

private:
    bool Fail(const char* what)
    {
        fError = std::string("OpenGL test context: ") + what + " (EGL error 0x";
        char code[16];
        std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(eglGetError()));
        fError += code;
        fError += ")";
        return false;
    }

    // The framebuffer functions are core since OpenGL 3.0; fetched through EGL
    // because the GL library exports only 1.x entry points.
    template <typename F>
    static F Proc(const char* name)
    {
        return reinterpret_cast<F>(eglGetProcAddress(name));
    }

    bool MakeFramebuffer(int width, int height)
    {
        auto genFramebuffers = Proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        auto bindFramebuffer = Proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        auto genRenderbuffers = Proc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
        auto bindRenderbuffer = Proc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
        auto storage = Proc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
        auto attach = Proc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
        auto status = Proc<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
        if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer || !storage || !attach ||
            !status)
            return Fail("the context has no framebuffer objects");
        fWidth = width;
        fHeight = height;
        genFramebuffers(1, &fFramebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
        genRenderbuffers(2, fRenderbuffers);
        bindRenderbuffer(GL_RENDERBUFFER, fRenderbuffers[0]);
        storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fRenderbuffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, fRenderbuffers[1]);
        storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fRenderbuffers[1]);
        attach(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fRenderbuffers[1]);
        if (status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Fail("the framebuffer object is incomplete");
        glViewport(0, 0, width, height);
        return true;
    }

    void Destroy()
    {
        if (fContext != EGL_NO_CONTEXT) {
            if (fFramebuffer) {
                auto deleteFramebuffers = Proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
                auto deleteRenderbuffers = Proc<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
                if (deleteFramebuffers)
                    deleteFramebuffers(1, &fFramebuffer);
                if (deleteRenderbuffers)
                    deleteRenderbuffers(2, fRenderbuffers);
            }
            eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(fDisplay, fContext);
            fContext = EGL_NO_CONTEXT;
        }
        if (fInitialized) {
            eglTerminate(fDisplay);
            fInitialized = false;
        }
    }

    EGLDisplay fDisplay = EGL_NO_DISPLAY;
    EGLContext fContext = EGL_NO_CONTEXT;
    bool fInitialized = false;
    GLuint fFramebuffer = 0;
    GLuint fRenderbuffers[2] = {0, 0};
    int fWidth = 0;
    int fHeight = 0;
    std::string fError;
};
