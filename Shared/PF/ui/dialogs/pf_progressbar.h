#pragma once
#include "pf_animatedwidget.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"

// A self-drawn bar from 0 (empty) to 1 (full) with an optional centred label;
// its empty part pulses slowly while it is in a window. Setting the value never
// redraws: owners redraw when they want the change seen.
class PF_ProgressBar : public PF_AnimatedWidget {
public:
    PF_ProgressBar(int width, unsigned int followFlags);
    ~PF_ProgressBar() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    PF_BaseWidget* Clone() override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;
    void DrawFrame(PF_Graphics* graphics, int frame, float seconds, float rate) override;

    void SetValue(float value, bool redraw);
    float Value() const { return fValue; }
    rgb_color BackgroundColor() const { return fBackground; }
    // The right edge of the filled part in a bar of `width` pixels.
    static int FillEdge(float value, int width);

    PF_String fBarLabel;

private:
    float fValue = 0;
    float fPreviousValue = 0;
    rgb_color fBackground;
};
