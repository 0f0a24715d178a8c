#include "pf_segmentedbutton.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"

#include <algorithm>
#include <cstring>

namespace {

// The average of a colour with the selection colour, keeping its alpha.
rgb_color WithSelection(rgb_color c)
{
    const rgb_color s = PF_ColorOps::Selection;
    return {static_cast<uint8_t>(c.r / 2 + s.r / 2), static_cast<uint8_t>(c.g / 2 + s.g / 2),
            static_cast<uint8_t>(c.b / 2 + s.b / 2), c.a};
}

}  // namespace

PF_SegmentedButton::PF_SegmentedButton(int messageId, int, unsigned int)
    : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true), fMessageId(messageId)
{
    std::fill(std::begin(fSegmentEnabled), std::end(fSegmentEnabled), true);
    SetFont(PF_App::gBoldFont);
}

PF_SegmentedButton::~PF_SegmentedButton() = default;

const char* PF_SegmentedButton::ClassName() const { return "PF_SegmentedButton"; }

bool PF_SegmentedButton::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_SegmentedButton") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_SegmentedButton::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_SegmentedButton::ValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fValue) : nullptr;
}

PF_Message* PF_SegmentedButton::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fPreviousValue) : nullptr;
}

PF_BaseWidget* PF_SegmentedButton::Clone()
{
    auto* clone = new PF_SegmentedButton(fMessageId, 0, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fCount = fCount;
    std::copy(std::begin(fWidths), std::end(fWidths), clone->fWidths);
    std::copy(std::begin(fTexts), std::end(fTexts), clone->fTexts);
    std::copy(std::begin(fImages), std::end(fImages), clone->fImages);
    std::copy(std::begin(fSegmentEnabled), std::end(fSegmentEnabled), clone->fSegmentEnabled);
    clone->fValue = clone->fPreviousValue = fValue;
    clone->fPressedSegment = fPressedSegment;
    return clone;
}

void PF_SegmentedButton::AddImage(const PF_image* image, const char* text)
{
    if (fCount >= kMaxSegments)
        return;
    fTexts[fCount] = text;
    fImages[fCount] = image ? *image : PF_image();
    ++fCount;
    const int base = Round(1.222f * static_cast<float>(StandardHeight()));
    int sum = 0;
    for (int i = 0; i < fCount; ++i) {
        const int content = fImages[i].HasPixels() ? fImages[i].fWidth
                                                   : (Font() ? Font()->StringWidth(fTexts[i], false) : 0);
        fWidths[i] = base + content;
        sum += fWidths[i];
    }
    fPreferredSize = PF_Point(sum, base);
    SetShape(sum, base);
}

int PF_SegmentedButton::SegmentLeft(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += fWidths[i];
    return left;
}

int PF_SegmentedButton::SegmentIndexAt(int x) const
{
    int left = 0;
    for (int i = 0; i < fCount; ++i) {
        const int right = left + fWidths[i];
        if (x < right)
            return i;  // left of 0 counts as the first segment
        left = right;
    }
    return -1;
}

int PF_SegmentedButton::SegmentAt(int x) const
{
    const int segment = SegmentIndexAt(x);
    return segment >= 0 && fSegmentEnabled[segment] ? segment : -1;
}

void PF_SegmentedButton::SetValue(int value, bool redraw, bool notify)
{
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    fValue = value;
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

// The pressed segment is forgotten first: a pointer resting over the control
// would otherwise be drawn as the choice, and an observer told of the value
// may delete the control.
void PF_SegmentedButton::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    fPressedSegment = -1;
    SetValue(IntFromObject(value), redraw, notify);
}

void PF_SegmentedButton::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    RemoveToolTip();
    if (!IsEnabled())
        return;
    fPressClock.Start();
    fPressedInside = true;
    fPressedSegment = SegmentAt(where.x);
    RedrawWidget();
}

void PF_SegmentedButton::OnMouseMove(PF_Point where, unsigned int, PF_Message*)
{
    // A disabled segment still names itself.
    if (!IsMouseButtonHeld() && Window()) {
        const int segment = SegmentIndexAt(where.x);
        if (segment >= 0 && fTexts[segment].Length() > 0) {
            SetToolTip(fTexts[segment]);
            _DisplayToolTipIfNeeded(where);
        }
    }
    if (!IsEnabled())
        return;
    fPressedSegment = SegmentAt(where.x);
    fPressedInside = IsInside(where);
    if (IsMouseButtonHeld())
        RedrawWidget();
}

// A release ends the press even on a control disabled while it was held, so
// that the pressed segment is not left showing as the chosen one.
void PF_SegmentedButton::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    fPressClock.Stop();
    const int segment = fPressedSegment;
    fPressedInside = false;
    fPressedSegment = -1;
    if (IsEnabled() && IsInside(where) && segment != -1 && segment != fValue) {
        const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
        SetValue(segment, true, true);
        if (!self.Gone())
            SendMessage(fMessageId);
        return;
    }
    RedrawWidget();
}

// A pointer that left the window over the control rests over no segment: the
// next redraw shows the choice, not the segment it last passed.
void PF_SegmentedButton::OnMouseExitedWnd()
{
    PF_BaseWidget::OnMouseExitedWnd();
    if (IsMouseButtonHeld())
        return;
    fPressedInside = false;
    fPressedSegment = -1;
}

void PF_SegmentedButton::RedrawMe(PF_Graphics* graphics)
{
    const int radius = 2 * FontScaled(4 * gWidgetRoundness + 1);
    const PF_Rect all = Bounds();
    graphics->SetSmoothing(true);
    graphics->RoundedGradientFill(all, radius, true, PF_ColorOps::ButtonGradient1, PF_ColorOps::ButtonGradient2);
    const int shown = fPressedInside && fPressedSegment != -1 ? fPressedSegment : fValue;
    if (shown >= 0 && shown < fCount) {
        const rgb_color top = WithSelection(PF_ColorOps::ButtonGradient2);
        const rgb_color bottom = WithSelection(PF_ColorOps::ButtonGradient1);
        const int left = SegmentLeft(shown);
        const PF_Rect segment(left, all.top, left + fWidths[shown], all.bottom);
        if (shown == 0) {
            graphics->RoundedGradientFill(segment, radius, true, top, bottom);
            graphics->RoundedGradientFill(PF_Rect(segment.left + radius, segment.top, segment.right, segment.bottom), 0,
                                          true, top, bottom);
        } else if (shown == fCount - 1) {
            graphics->RoundedGradientFill(segment, radius, true, top, bottom);
            graphics->RoundedGradientFill(PF_Rect(segment.left, segment.top, segment.right - radius, segment.bottom), 0,
                                          true, top, bottom);
        } else {
            graphics->RoundedGradientFill(segment, 0, true, top, bottom);
        }
    }
    if (IsEnabled()) {
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->FrameRoundedRect(all, radius);
        for (int i = 1; i < fCount; ++i) {
            const float x = static_cast<float>(SegmentLeft(i));
            graphics->DrawLine(x, static_cast<float>(all.top), x, static_cast<float>(all.bottom));
        }
    }
    for (int i = 0, left = 0; i < fCount; left += fWidths[i], ++i) {
        PF_Rect r(left, all.top, left + fWidths[i] - 1, all.bottom);
        if (i == shown)
            r.Set(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1);
        const bool enabled = IsEnabled() && fSegmentEnabled[i];
        if (fImages[i].HasPixels()) {
            const float x = static_cast<float>(r.left + (r.right - r.left + 1) / 2 - fImages[i].fWidth / 2);
            const float y = static_cast<float>(r.top + (r.bottom - r.top + 1) / 2 - fImages[i].fHeight / 2);
            if (enabled)
                graphics->BlitAlpha(&fImages[i], x, y, false);
            else
                graphics->BlitAlphaMod(&fImages[i], x, y, -160);
            continue;
        }
        graphics->SetColor(enabled ? PF_ColorOps::Text : PF_ColorOps::DisabledText);
        if (graphics->fFont)
            graphics->DrawString(fTexts[i], r, TEXT_CENTER, TEXT_CENTER);
    }
}
