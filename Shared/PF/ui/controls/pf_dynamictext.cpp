#include "pf_dynamictext.h"

#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool IsBreak(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void StripWhite(std::string& line)
{
    size_t first = 0, last = line.size();
    while (first < last && IsWhite(line[first]))
        ++first;
    while (last > first && IsWhite(line[last - 1]))
        --last;
    line = line.substr(first, last - first);
}

class LineMeasure {
public:
    LineMeasure(const PF_Font* font, bool hiRes) : fFont(font), fHiRes(hiRes) {}
    int operator()(const std::string& text) const { return fFont->StringWidth(text.c_str(), fHiRes); }
    int Plain(const std::string& text) const { return fFont->StringWidth(text.c_str(), false); }

private:
    const PF_Font* fFont;
    bool fHiRes;
};

// The head of an over-wide word that fits `width`: a share of its characters
// by width, then one character less at a time. Never empty, so that a view
// narrower than one character still ends.
std::string CutWord(const LineMeasure& measure, const std::string& word, int width)
{
    PF_String cut(word.c_str());
    const int characters = cut.VisibleCharLength();
    const int wordWidth = std::max(1, measure(word));
    const long long share = static_cast<long long>(characters) * std::max(width, 0) / wordWidth;
    cut.TruncateVisibleCharsToLength(static_cast<int>(share), false, PFTextTruncationEnd);
    std::string kept(cut.Buffer(), static_cast<size_t>(cut.Length()));
    while (!kept.empty() && measure.Plain(kept) > width) {
        const int end = PF_String::BackupOneUTF8Character(reinterpret_cast<const unsigned char*>(kept.c_str()),
                                                          static_cast<int>(kept.size()));
        kept.resize(static_cast<size_t>(end));
    }
    if (kept.empty()) {
        const int one = PF_String::AdvanceOneUTF8Character(reinterpret_cast<const unsigned char*>(word.c_str()), 0);
        kept = word.substr(0, std::clamp<size_t>(static_cast<size_t>(one), 1, word.size()));
    }
    return kept;
}

}  // namespace

PF_DynamicText::PF_DynamicText(const char* text, int width, PF_textAlignment alignment, unsigned int followFlags,
                               bool multiLine, PF_Font* font)
    : PF_BaseWidget(followFlags, true),
      fCustomColor(PF_ColorOps::Text),
      fValue(text),
      fPreviousValue(text),
      fAlignment(alignment),
      fMultiLine(multiLine)
{
    if (font)
        SetFont(font);
    const int textWidth = (Font() ? Font()->StringWidth(fValue, false) : 0) + 4;
    SetShape(std::max(textWidth, width), StandardHeight());
}

PF_DynamicText::~PF_DynamicText() = default;

const char* PF_DynamicText::ClassName() const { return "PF_DynamicText"; }

bool PF_DynamicText::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_DynamicText") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_DynamicText::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_DynamicText::ValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fValue.Buffer()) : nullptr;
}

PF_Message* PF_DynamicText::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fPreviousValue.Buffer()) : nullptr;
}

PF_BaseWidget* PF_DynamicText::Clone()
{
    auto* clone = new PF_DynamicText(fValue, 0, fAlignment, FollowFlags(), fMultiLine, Font());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fPreviousValue = "";
    clone->fSendsClickMessage = fSendsClickMessage;
    clone->fClickMessage = fClickMessage;
    clone->fUsesCustomColor = fUsesCustomColor;
    clone->fCustomColor = fCustomColor;
    return clone;
}

void PF_DynamicText::OnMouseUp(PF_Point, int, unsigned int, PF_Message*)
{
    if (fSendsClickMessage)
        PF_BaseWidget::SendMessage(fClickMessage);
}

void PF_DynamicText::SetValue(const char* text, bool redraw, bool notify)
{
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    fValue = text;
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_DynamicText::SetValue(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetValue(text, true, true);
}

void PF_DynamicText::SetValue(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", value);
    SetValue(text, true, true);
}

void PF_DynamicText::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(TextFromObject(value), redraw, notify);
}

void PF_DynamicText::RedrawMe(PF_Graphics* graphics)
{
    if (!IsEnabled())
        graphics->SetColor(PF_ColorOps::DisabledText);
    else
        graphics->SetColor(fUsesCustomColor ? fCustomColor : PF_ColorOps::Text);
    if (!graphics->fFont)
        return;
    if (!fMultiLine) {
        graphics->DrawString(fValue, Bounds(), fAlignment, TEXT_CENTER);
        return;
    }
    const int lineHeight = graphics->fFont->LineToLineHeight();
    int y = 0;
    for (const std::string& line : WrapText(graphics->fFont, fValue, Width(), PixelScale() > 1)) {
        graphics->MoveTo(0, static_cast<float>(y));
        graphics->DrawString(line.c_str(), TEXT_RIGHT, TEXT_BOTTOM);
        y += lineHeight;
    }
}

std::vector<std::string> PF_DynamicText::WrapText(const PF_Font* font, const char* text, int width, bool hiRes)
{
    const LineMeasure measure(font, hiRes);
    const std::string all(text ? text : "");
    const int n = static_cast<int>(all.size());
    std::vector<std::string> lines;
    int p = 0;
    do {
        std::string line;
        int s = p, next = n;
        while (true) {
            if (s >= n) {
                next = n;
                break;
            }
            // An empty line is never full: every line takes at least one character.
            if (s > p && measure(line) >= width) {
                next = s;
                break;
            }
            int e = s;
            while (e < n && !IsBreak(all[static_cast<size_t>(e)]))
                ++e;
            e = std::min(e + 1, n);
            const std::string candidate = all.substr(static_cast<size_t>(p), static_cast<size_t>(e - p));
            if (measure(candidate) <= width) {
                line = candidate;
                if (line.find_first_of("\r\n") != std::string::npos) {
                    next = e;
                    break;
                }
                StripWhite(line);
                s = e;
                continue;
            }
            if (p < s) {
                next = s;
                break;
            }
            line = CutWord(measure, candidate, width);
            next = p + static_cast<int>(line.size());
            break;
        }
        StripWhite(line);
        lines.push_back(line);
        p = next;
    } while (p < n);
    return lines;
}
