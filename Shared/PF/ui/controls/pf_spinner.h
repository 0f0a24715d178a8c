#pragma once
#include "pf_animatedwidget.h"

#include <vector>

// The busy spinner: twelve fading spokes whose brightest one moves a place
// clockwise every 41.67 ms, two turns a second. `size` times the standard
// control height square.
class PF_Spinner : public PF_AnimatedWidget {
public:
    static constexpr int kSpokes = 12;

    PF_Spinner(unsigned int size, bool startWhenAttached);
    ~PF_Spinner() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void RedrawMe(PF_Graphics* graphics) override;
    // The clock starts again from 0: so does the time of the last step.
    void BeginAnimation(PF_Graphics* graphics) override;
    void DrawFrame(PF_Graphics* graphics, int frame, float seconds, float rate) override;
    void StopAnimation(PF_Graphics* graphics) override;

    // The opacity of each spoke (0 up, 3 right, 6 down, 9 left).
    const std::vector<float>& Intensities() const { return fIntensities; }
    float InnerRadius() const { return fInnerRadius; }
    float OuterRadius() const { return fOuterRadius; }
    int PenWidth() const { return fPenWidth; }

    rgb_color fColor;
    bool fDrawWhenIdle = true;

private:
    struct Spoke {
        float x0, y0, x1, y1;  // from the centre
    };

    unsigned int fSize;
    int fTurnsPerSecond = 2;
    float fStepInterval;  // milliseconds
    int fPenWidth;
    float fInnerRadius;
    float fOuterRadius;
    float fRadius;
    std::vector<Spoke> fSpokes;
    std::vector<float> fIntensities;
    float fLastStepTime = 0;
};
