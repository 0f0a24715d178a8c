#pragma once
#include "pf_animatedwidget.h"

// A reload button that turns while its owner works: twelve frames at 24 a
// second on the 30-a-second tick. A click sends its message.
class PF_RefreshButton : public PF_AnimatedWidget {
public:
    static constexpr int kFrames = 12;

    PF_RefreshButton(int messageId, const char* toolTip, unsigned int followFlags);
    ~PF_RefreshButton() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;
    // The clock starts again from 0: so does the time of the last step.
    void BeginAnimation(PF_Graphics* graphics) override;
    void DrawFrame(PF_Graphics* graphics, int frame, float seconds, float rate) override;

    // "pf_widgets/refreshButtonImage_1" to "_12" from the application's resources.
    void LoadImages();
    // Clamped to the frames 0 to 11.
    void SetValue(int value, bool redraw, bool notify);
    int Value() const { return fValue; }
    const PF_image* Image(int index) const { return fImages[index]; }

    bool fShowWhenIdle = true;

private:
    const PF_image* fImages[kFrames] = {};  // the application's; not owned
    float fFrameInterval = 41.666668f;    // milliseconds
    float fLastFrameTime = 0;
    int fValue = 0;
    int fPreviousValue = 0;
    int fMessageId;
};
