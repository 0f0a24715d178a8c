/*
 * Shows a set of images as a turning button and sends fMessageId when the mouse is released
 * inside. While the animation runs, DrawFrame moves fValue on by the elapsed time and RedrawMe
 * shows the image of that number; at rest it uses image 0. SetValue sets the frame from outside
 * and can tell observers, which DrawFrame's own steps don't.
 */
#include "pf_refreshbutton.h"

#include "pf_app.h"
#include "pf_graphics.h"

#include <algorithm>
#include <cstring>
#include <string>

PF_RefreshButton::PF_RefreshButton(int messageId, const char* toolTip, unsigned int followFlags)
    : PF_AnimatedWidget(followFlags, true, 30, false), fMessageId(messageId)
{
    // The images come first because the width is taken from image 0; without it the button is as
    // wide as it is high.
    LoadImages();
    const PF_image* first = fImages[0];
    const int width = first ? std::max(first->fWidth, first->fHeight) : StandardHeight();
    SetShape(width, StandardHeight());
    if (toolTip)
        SetToolTip(toolTip);
}

PF_RefreshButton::~PF_RefreshButton() = default;

const char* PF_RefreshButton::ClassName() const { return "PF_RefreshButton"; }

bool PF_RefreshButton::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_RefreshButton") == 0) || PF_AnimatedWidget::IsSubClassOf(name);
}

void PF_RefreshButton::LoadImages()
{
    if (!PF_App::gApp)
        return;
    for (int i = 0; i < kFrames; ++i) {
        const std::string name = "pf_widgets/refreshButtonImage_" + std::to_string(i + 1);
        fImages[i] = PF_App::gApp->ResourceImage(name.c_str(), false, nullptr);
    }
}

PF_BaseWidget* PF_RefreshButton::Clone()
{
    auto* clone = new PF_RefreshButton(fMessageId, nullptr, FollowFlags());
    static_cast<PF_AnimatedWidget&>(*clone) = *this;
    clone->fFrameInterval = fFrameInterval;
    clone->fValue = fValue;
    clone->fPreviousValue = fPreviousValue;
    clone->fShowWhenIdle = fShowWhenIdle;
    return clone;
}

void PF_RefreshButton::SetValue(int value, bool redraw, bool notify)
{
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    // 15 becomes 11 and -1 becomes 0, so fValue stays a valid index into fImages.
    fValue = std::clamp(value, 0, kFrames - 1);
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_RefreshButton::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(IntFromObject(value), redraw, notify);
}

void PF_RefreshButton::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (fMessageId != 0 && IsInside(where))
        SendMessage(fMessageId);
}

void PF_RefreshButton::BeginAnimation(PF_Graphics*)
{
    // Kept from the last run, it would hold the animation still until the new
    // clock passed it.
    fLastFrameTime = 0;
}

void PF_RefreshButton::DrawFrame(PF_Graphics*, int, float seconds, float)
{
    // 0 means that no time has been noted yet, so the first call only notes it. After a step at
    // 1.000 s, a call at 1.033 is 33 ms later and too early for 41.67; one at 1.067 moves on.
    if (fLastFrameTime == 0) {
        fLastFrameTime = seconds;
        return;
    }
    if ((seconds - fLastFrameTime) * 1000 < fFrameInterval)
        return;
    fPreviousValue = fValue;
    fValue = fValue == kFrames - 1 ? 0 : fValue + 1;
    fLastFrameTime = seconds;
}

void PF_RefreshButton::RedrawMe(PF_Graphics* graphics)
{
    const PF_image* image = fImages[IsRunning() ? fValue : 0];
    if (!image || !(fShowWhenIdle || IsRunning() || IsTableSelItem()))
        return;
    const int width = Width(), height = Height();
    // An image smaller than the button is centred, 16 in 20 starting at 2; a larger one starts at
    // 0.
    const int x = image->fWidth < width ? (width - image->fWidth) / 2 : 0;
    const int y = image->fHeight < height ? (height - image->fHeight) / 2 : 0;
    graphics->BlitAlpha(image, static_cast<float>(x), static_cast<float>(y), false);
}
