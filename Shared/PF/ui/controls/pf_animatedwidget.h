#pragma once
#include "pf_basewidget.h"
#include "pf_stopwatch.h"

// A control that changes its look over time on its own: while it runs, a
// repeating window timer asks it for its next frame (DrawFrame) and redraws
// it. It runs from Start to Stop; when asked, it starts whenever it enters a
// window. Leaving the window or being destroyed stops it. The hooks draw
// into the layer, or into a private frame image that RedrawMe composites.
class PF_AnimatedWidget : public PF_BaseWidget {
public:
    PF_AnimatedWidget(unsigned int followFlags, bool keepsBackImage, float framesPerSecond, bool startWhenAttached);
    // A copy that is not running and owns no timer.
    PF_AnimatedWidget(const PF_AnimatedWidget& other);
    ~PF_AnimatedWidget() override;  // stops the timer of a running widget

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;  // the frame tick; the rest climbs
    PF_BaseWidget* Clone() override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Not for a running widget: stop it first.
    PF_AnimatedWidget& operator=(const PF_AnimatedWidget& other);
    virtual void BeginAnimation(PF_Graphics* graphics);
    // `graphics` is null when the widget has nowhere to draw.
    virtual void DrawFrame(PF_Graphics* graphics, int frame, float seconds, float rate);
    virtual void StopAnimation(PF_Graphics* graphics);

    // Does nothing while running, outside a window, without a needed frame
    // image, or when the window gives no timer.
    void Start();
    void Stop();
    bool IsRunning() const { return fRunning; }
    unsigned int TimerId() const { return fTimerId; }
    int Frame() const { return fFrame; }
    float MeasuredRate() const { return fMeasuredRate; }

protected:
    float fFramesPerSecond;
    bool fStartWhenAttached;
    bool fUsesFrameImage = false;
    bool fFrameImageHasAlpha = true;
    PF_BaseImage fFrameImage;  // 32 bits, the control's size (not scaled)

private:
    // Calls `hook` with a graphics on the frame image when it has pixels,
    // else with the view's graphics (or null).
    template <typename Hook>
    void WithAnimationGraphics(Hook hook);

    bool fRunning = false;
    unsigned int fTimerId = 0;
    int fFrame = 0;
    float fMeasuredRate = 0;
    PF_Stopwatch fClock;
};
