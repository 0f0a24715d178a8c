/*
 * Runs a frame-by-frame animation on a repeating window timer. Start obtains the timer and calls
 * BeginAnimation; each tick arrives in HandleMessage, which calls DrawFrame, redraws the widget
 * and updates the measured rate; Stop kills the timer and calls StopAnimation. The hooks draw into
 * the private frame image when it has pixels, else into the view's graphics, and RedrawMe copies
 * the frame image to the screen layer. Start works only inside a window, and Stop has to run while
 * that window can still be reached.
 */
#include "pf_animatedwidget.h"

#include "pf_graphics.h"
#include "pf_message.h"

#include <cstring>
#include <memory>

PF_AnimatedWidget::PF_AnimatedWidget(unsigned int followFlags, bool keepsBackImage, float framesPerSecond,
                                     bool startWhenAttached)
    : PF_BaseWidget(followFlags, keepsBackImage),
      fFramesPerSecond(framesPerSecond),
      fStartWhenAttached(startWhenAttached)
{
}

// The base arguments and the false start flag are placeholders that the assignment replaces. The
// running state and timer id keep their defaults, since operator= does not copy them.
PF_AnimatedWidget::PF_AnimatedWidget(const PF_AnimatedWidget& other)
    : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false),
      fFramesPerSecond(other.fFramesPerSecond),
      fStartWhenAttached(false)
{
    *this = other;
}

PF_AnimatedWidget::~PF_AnimatedWidget()
{
    // A timer left running would tick into freed memory.
    StopTickTimer(fTimerId);
    fRunning = false;
}

const char* PF_AnimatedWidget::ClassName() const { return "PF_AnimatedWidget"; }

bool PF_AnimatedWidget::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_AnimatedWidget") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

// The timer, the running flag and the clock are left out: a timer id belongs to the widget that
// started it, and two widgets holding one id would each try to kill it.
PF_AnimatedWidget& PF_AnimatedWidget::operator=(const PF_AnimatedWidget& other)
{
    if (&other == this)
        return *this;
    PF_BaseWidget::operator=(other);
    fFramesPerSecond = other.fFramesPerSecond;
    fStartWhenAttached = other.fStartWhenAttached;
    fUsesFrameImage = other.fUsesFrameImage;
    fFrameImageHasAlpha = other.fFrameImageHasAlpha;
    if (other.fFrameImage.HasPixels())
        fFrameImage = other.fFrameImage;
    else
        fFrameImage.Free();
    fFrame = other.fFrame;
    fMeasuredRate = other.fMeasuredRate;
    return *this;
}

PF_BaseWidget* PF_AnimatedWidget::Clone() { return new PF_AnimatedWidget(*this); }

template <typename Hook>
void PF_AnimatedWidget::WithAnimationGraphics(Hook hook)
{
    // The graphics lives only for the call, so a hook must not keep the pointer.
    if (fFrameImage.HasPixels()) {
        PF_Graphics graphics(&fFrameImage);
        graphics.BeginDraw();
        hook(&graphics);
    } else {
        hook(ViewGraphics());
    }
}

void PF_AnimatedWidget::Start()
{
    if (fRunning || (fUsesFrameImage && !fFrameImage.HasPixels()))
        return;
    // The period is the inverse of the rate: 25 frames per second ask for a tick every 0.04
    // seconds.
    const unsigned int id = StartTickTimer(1.0f / fFramesPerSecond);
    if (id == 0)
        return;
    fTimerId = id;
    fRunning = true;
    fFrame = 0;
    fClock.Start();
    // The nominal rate stands in until the first tick has measured a real one.
    fMeasuredRate = fFramesPerSecond;
    WithAnimationGraphics([this](PF_Graphics* graphics) { BeginAnimation(graphics); });
    fClock.Start();  // the time BeginAnimation took does not count
}

void PF_AnimatedWidget::Stop()
{
    if (!fRunning)
        return;
    StopTickTimer(fTimerId);
    // Cleared before the hook runs, so a StopAnimation that calls Stop again returns at once.
    fRunning = false;
    WithAnimationGraphics([this](PF_Graphics* graphics) { StopAnimation(graphics); });
}

void PF_AnimatedWidget::HandleMessage(PF_Message* message)
{
    if (message->fWhat != kWidgetTickCode) {
        PF_BaseWidget::HandleMessage(message);
        return;
    }
    // Taken before drawing, so DrawFrame gets the time at which its frame began; the rate below
    // uses a second reading that includes the drawing.
    const float seconds = fClock.ElapsedTime();
    if (fFrameImage.HasPixels() && (fFrameImage.fWidth != Width() || fFrameImage.fHeight != Height())) {
        fFrameImage.Free();
        (void)fFrameImage.Initialize(Width(), Height(), 32);
    }
    WithAnimationGraphics([&](PF_Graphics* graphics) { DrawFrame(graphics, fFrame, seconds, fMeasuredRate); });
    RedrawWidget();
    ++fFrame;
    const float elapsed = fClock.ElapsedTime();
    // An average since Start, not the speed of the last frame: 50 frames in 2.5 seconds give 20.
    // The test avoids dividing by zero when the clock has not advanced yet.
    if (elapsed > 0)
        fMeasuredRate = static_cast<float>(fFrame) / elapsed;
}

void PF_AnimatedWidget::AttachedToWindow()
{
    PF_BaseWidget::AttachedToWindow();
    if (fStartWhenAttached)
        Start();
}

void PF_AnimatedWidget::DetachedFromWindow()
{
    // Before the base call, while the window can still be found: without one, StopTickTimer only
    // forgets the id and kills nothing.
    Stop();
    PF_BaseWidget::DetachedFromWindow();
}

void PF_AnimatedWidget::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_BaseWidget::OnResize(oldSize, newSize);
    if (!fUsesFrameImage)
        return;
    // The old frame is dropped, not scaled; the next DrawFrame has to fill the new image.
    fFrameImage.Free();
    (void)fFrameImage.Initialize(newSize.x, newSize.y, 32);
}

void PF_AnimatedWidget::RedrawMe(PF_Graphics* graphics)
{
    if (!fFrameImage.HasPixels())
        return;
    if (fFrameImageHasAlpha)
        graphics->BlitAlpha(&fFrameImage, 0, 0, false);
    else
        graphics->Blit(&fFrameImage, 0, 0);
}

// The hooks do nothing by default, so a subclass overrides just those it needs.
void PF_AnimatedWidget::BeginAnimation(PF_Graphics*) {}
void PF_AnimatedWidget::DrawFrame(PF_Graphics*, int, float, float) {}
void PF_AnimatedWidget::StopAnimation(PF_Graphics*) {}
