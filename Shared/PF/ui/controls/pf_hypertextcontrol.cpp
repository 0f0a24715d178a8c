/*
 * Turns a text control into a clickable link: a press followed by a release inside the control
 * sends its message. OnMouseDown, OnMouseMove and OnMouseUp share fPressed and fInside, and
 * TextColour reads both, so the highlight follows the pointer during a press. RedrawMe draws the
 * label, then the value either as one line or as the lines BreakLines returns, with an underline
 * below each. The configuration and the rest of the state come from the text control it derives
 * from.
 */
#include "pf_hypertextcontrol.h"

#include "pf_colorops.h"
#include "pf_cursor.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_tooltip.h"

#include <cstring>
#include <string>

namespace {

// Zero alpha marks a custom colour as not given, so a fully transparent one falls back to the
// standard colour.
bool IsSet(rgb_color colour) { return colour.a != 0; }

bool IsBreak(char c) { return c == ' ' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int WidthIn(const PF_Font* font, const std::string& text)
{
    return font ? font->StringWidth(text.c_str(), false) : 0;
}

}  // namespace

PF_Cursor* PF_HyperTextControl::gLinkCursor = nullptr;

PF_HyperTextControl::PF_HyperTextControl(PF_TextControlConfig& config, unsigned int followFlags)
    : PF_TextControl(config, followFlags)
{
}

PF_HyperTextControl::~PF_HyperTextControl() = default;

const char* PF_HyperTextControl::ClassName() const { return "PF_HyperTextControl"; }

bool PF_HyperTextControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PF_HyperTextControl") == 0) || PF_TextControl::IsSubClassOf(name);
}

PF_BaseWidget* PF_HyperTextControl::Clone()
{
    PF_TextControlConfig config = ConfigForCopy();
    auto* clone = new PF_HyperTextControl(config, FollowFlags());
    CopyStateTo(*clone);
    clone->fLinkTarget = fLinkTarget;
    return clone;
}

bool PF_HyperTextControl::Inside(PF_Point where) const
{
    return where.x >= 0 && where.x <= Width() - 1 && where.y >= 0 && where.y <= Height() - 1;
}

void PF_HyperTextControl::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    // Runs before the enabled test, so a press on a disabled link also dismisses its tool tip.
    if (ToolTipLayer())
        ToolTipLayer()->RemoveMe();
    if (!IsEnabled())
        return;
    fPressed = fInside = true;
    BeginPlainPress(where);
    RedrawWidget();
}

void PF_HyperTextControl::OnMouseMove(PF_Point where, unsigned int, PF_Message*)
{
    _DisplayToolTipIfNeeded(where);
    const bool inside = Inside(where);
    if (inside)
        SetCursor(gLinkCursor ? gLinkCursor : PF_Cursor::handPointingCursor);
    // Past here the pointer has crossed the edge. Moves that stay on one side cost no redraw, and
    // without a press the text colour does not depend on fInside.
    if (inside == fInside)
        return;
    fInside = inside;
    if (fPressed)
        RedrawWidget();
}

void PF_HyperTextControl::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    // Only a press the link took counts, and only while it is still enabled:
    // a disabled link, or one disabled while held, never acts.
    const bool tracked = fPressed && IsEnabled();
    // This clears fPressed, so tracked has to be taken first. The message goes out last, after the
    // state is reset and with no member used afterwards.
    fPressed = fInside = false;
    RedrawWidget();
    if (tracked && MessageId() != 0 && Inside(where))
        SendMessage(MessageId());
}

// --- Drawing ---

rgb_color PF_HyperTextControl::TextColour(bool useCustomDisabled) const
{
    if (!IsEnabled())
        return useCustomDisabled && IsSet(CustomDisabledTextColor()) ? CustomDisabledTextColor()
                                                                      : PF_ColorOps::DisabledText;
    // Dragging out while the button is held drops the highlight, matching OnMouseUp, which sends
    // nothing for a release there.
    if (fPressed && fInside)
        return PF_ColorOps::Selection;
    return IsSet(CustomTextColor()) ? CustomTextColor() : PF_ColorOps::Text;
}

// On a sharp screen the width comes from the double-resolution font.
int PF_HyperTextControl::MeasuredWidth(PF_Graphics* g, const char* text) const
{
    const PF_Font* font = Font();
    return font ? font->StringWidth(text, g->ViewPixelScaling() > 1) : 0;
}

// Fills each line greedily at spaces and line breaks and never cuts a word: one wider than the
// view gets a line to itself and overflows. With 10-pixel characters and a width of 35, "ab cd"
// gives "ab", since the whole would take 50, and then "cd". Empty text still yields one empty
// line, because the loop body runs before its test.
std::vector<PF_String> PF_HyperTextControl::BreakLines(const PF_String& value, const PF_Font* font, int width)
{
    const std::string text = value.Buffer();
    const size_t n = text.size();
    std::vector<PF_String> lines;
    size_t p = 0;
    do {
        std::string line;
        size_t s = p, next = n;
        while (true) {
            // A line is full only once it holds a word, so that a view too
            // narrow for any text still moves on by a word a line.
            if (s >= n || (p < s && WidthIn(font, line) >= width)) {
                next = s;
                break;
            }
            size_t e = s;
            while (e < n && !IsBreak(text[e]))
                ++e;
            e = std::min(e + 1, n);
            // Sliced from the text and not joined to the trimmed line, which has lost the space
            // between the words.
            const std::string candidate = text.substr(p, e - p);
            if (p < s && WidthIn(font, candidate) > width) {
                next = s;
                break;
            }
            line = candidate;
            // Tested before the trimming below, which would remove the break. The break is
            // consumed with its line, so "a\n" gives one line and no empty one after it.
            if (line.find_first_of("\r\n") != std::string::npos) {
                next = e;
                break;
            }
            line = Trimmed(line);
            s = e;
        }
        lines.push_back(Trimmed(line).c_str());
        p = next;
    } while (p < n);
    return lines;
}

void PF_HyperTextControl::RedrawMe(PF_Graphics* g)
{
    if (!g)
        return;
    PF_Rect area(0, 0, Width() - 1, Height() - 1);
    const PF_Rect wholeClip = g->fClipRect;
    const int blur = IsEnabled() ? TextBlur() : gTextBlur;
    const int opacity = IsEnabled() ? TextBlurOpacity() : gTextBlurOpacity;
    PF_Font* font = Font();
    g->fFont = font;
    const int fontHeight = font ? font->FontHeight() : 11;
    if (!LabelText().IsEmpty()) {
        // With a label width of 80 and a gap of 10, the label is clipped at 75 while the area left
        // for the value starts at 80.
        const PF_Rect column(area.left, area.top, area.left + LabelWidth() - LabelGap() / 2, area.bottom);
        g->SetClipRect(column);
        g->SetColor(PF_ColorOps::Text);
        g->DrawString(LabelText().Buffer(), column, TEXT_LEFT, TEXT_CENTER);
        area.left += LabelWidth();
        g->SetClipRect(wholeClip);
    }
    PF_String shown = IsEditable() && HasFocus() ? Text() : DisplayText();
    // Masked before the single-line branch, so both the drawn text and the underline's measured
    // width come from the asterisks.
    if (FieldKind() == FIELD_PASSWORD)
        shown = std::string(static_cast<size_t>(shown.Length()), '*').c_str();
    const PF_Rect inner = InnerRect();
    if (FieldKind() == FIELD_MULTILINE) {
        g->SetClipRect(inner);
        float y = static_cast<float>(inner.top);
        const int lineHeight = font ? font->LineToLineHeight() : 14;
        for (const PF_String& line : BreakLines(Text(), font, inner.right - inner.left + 1)) {
            g->SetColor(TextColour(false));
            g->fPenPos = PF_Vector2(static_cast<float>(inner.left), y);
            g->DrawStringWithDropShadow(blur, opacity, line.Buffer(), TEXT_BOTTOM, TEXT_BOTTOM);
            const float underline = y + static_cast<float>(fontHeight + 1);
            g->SetSmoothing(false);
            g->DrawLine(static_cast<float>(inner.left), underline,
                        static_cast<float>(inner.left + MeasuredWidth(g, line.Buffer())), underline);
            y += static_cast<float>(lineHeight);
        }
    } else if (!IsEditable() && !IsMouseEditable()) {
        g->SetColor(TextColour(true));
        g->SetClipRect(area);
        g->DrawStringWithDropShadow(blur, opacity, shown.Buffer(), area, static_cast<PF_textAlignment>(Alignment()),
                                    TEXT_CENTER);
        const float underline = static_cast<float>(inner.top + fontHeight + 1);
        g->SetSmoothing(false);
        g->DrawLine(static_cast<float>(area.left), underline,
                    static_cast<float>(area.left + MeasuredWidth(g, shown.Buffer())), underline);
    }
    g->SetClipRect(wholeClip);
}
