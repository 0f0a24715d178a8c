#include "pf_dynamictext.h"

#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

bool IsBreak(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The widths of every slice of one text, as the font measures them: each
// character's advance plus the kerning of each neighbouring pair, found once
// per distinct character and pair, so that a slice costs two subtractions
// instead of a pass over its glyphs. Slices start and end on characters.
class SliceWidths {
public:
    SliceWidths(const PF_Font* font, const std::string& text, bool hiRes)
        : fFont(hiRes && font->fDoubleFont ? font->fDoubleFont.get() : font), fHalved(fFont != font)
    {
        const char* bytes = text.c_str();
        const int n = static_cast<int>(text.size());
        fAsciiAdvance.fill(kUnknown);
        fCharAt.assign(static_cast<size_t>(n) + 1, -1);
        fPairKerning.reserve(static_cast<size_t>(n));
        fPrefix.reserve(static_cast<size_t>(n) + 1);
        fPrefix.push_back(0);
        fCharStart.reserve(static_cast<size_t>(n) + 1);
        Character previous{};
        for (int i = 0; i < n;) {
            const int next = std::min(
                n, std::max(i + 1, PF_String::AdvanceOneUTF8Character(reinterpret_cast<const unsigned char*>(bytes), i)));
            const Character character{bytes + i, next - i};
            fCharAt[static_cast<size_t>(i)] = static_cast<int>(fPairKerning.size());
            fCharStart.push_back(i);
            const int kerning = previous.length ? Kerning(previous, character) : 0;
            fPairKerning.push_back(kerning);  // with the character before
            fPrefix.push_back(fPrefix.back() + Advance(character) + kerning);
            previous = character;
            i = next;
        }
        fCharAt[static_cast<size_t>(n)] = static_cast<int>(fPairKerning.size());
        fCharStart.push_back(n);
    }

    // How many characters the bytes [from, to) hold.
    int Characters(int from, int to) const
    {
        return to <= from ? 0 : fCharAt[static_cast<size_t>(to)] - fCharAt[static_cast<size_t>(from)];
    }
    // Where the character `count` characters after the one at `from` starts
    // (the end of the text past its last).
    int Advanced(int from, int count) const
    {
        const int index = std::min(fCharAt[static_cast<size_t>(from)] + std::max(count, 0),
                                   static_cast<int>(fCharStart.size()) - 1);
        return fCharStart[static_cast<size_t>(index)];
    }

    // The width of the bytes [from, to), as StringWidth gives it.
    int operator()(int from, int to) const
    {
        if (to <= from)
            return 0;
        const int a = fCharAt[static_cast<size_t>(from)], b = fCharAt[static_cast<size_t>(to)];
        const int width = fPrefix[static_cast<size_t>(b)] - fPrefix[static_cast<size_t>(a)] -
                          fPairKerning[static_cast<size_t>(a)];
        return fHalved ? width / 2 : width;
    }

    // Whether a slice drawn whole can come out wider than measured here: a
    // native font places glyphs at fractional advances; the bitmap and
    // FreeType fonts add up whole pixels, as the slices do.
    bool MayFallShort() const { return fFont->fType == PF_Font::kNativeType; }
    // Whether a slice measures exactly as the font gives it at screen resolution.
    bool MeasuresAsFont() const { return !fHalved && !MayFallShort(); }

private:
    static constexpr int kUnknown = std::numeric_limits<int>::min();

    // One character's bytes (at most four, never a zero byte), packed into a
    // key that tells every such sequence apart.
    struct Character {
        const char* bytes = nullptr;
        int length = 0;
        uint32_t Key() const
        {
            uint32_t key = 0;
            std::memcpy(&key, bytes, static_cast<size_t>(std::min(length, 4)));
            return key;
        }
    };

    // The width of one character, or of two drawn together.
    int Width(const Character& first, const Character* second = nullptr) const
    {
        char piece[9] = {};
        std::memcpy(piece, first.bytes, static_cast<size_t>(first.length));
        if (second)
            std::memcpy(piece + first.length, second->bytes, static_cast<size_t>(second->length));
        return fFont->StringWidth(piece, false);
    }
    int Advance(const Character& character)
    {
        const auto lead = static_cast<unsigned char>(character.bytes[0]);
        int& ascii = fAsciiAdvance[lead & 0x7F];
        if (lead < 0x80 && ascii != kUnknown)
            return ascii;
        if (lead < 0x80)
            return ascii = Width(character);
        const auto [found, added] = fAdvances.try_emplace(character.Key(), 0);
        if (added)
            found->second = Width(character);
        return found->second;
    }
    int Kerning(const Character& first, const Character& second)
    {
        const uint64_t pair = uint64_t{first.Key()} << 32 | second.Key();
        const auto [found, added] = fKerning.try_emplace(pair, 0);
        if (added)
            found->second = Width(first, &second) - Advance(first) - Advance(second);
        return found->second;
    }

    const PF_Font* fFont;
    bool fHalved;  // high-resolution widths are the double font's, halved
    std::vector<int> fCharAt;       // byte offset -> character index; -1 inside a character
    std::vector<int> fPairKerning;  // of each character with the one before it
    std::vector<int> fPrefix;       // width of the characters before each index
    std::vector<int> fCharStart;    // character index -> byte offset, then the text's end
    std::array<int, 128> fAsciiAdvance;
    std::unordered_map<uint32_t, int> fAdvances;  // of the other characters
    std::unordered_map<uint64_t, int> fKerning;
};

// The bytes [from, to) without white space at either end.
void Strip(const std::string& text, int& from, int& to)
{
    while (from < to && IsWhite(text[static_cast<size_t>(from)]))
        ++from;
    while (to > from && IsWhite(text[static_cast<size_t>(to - 1)]))
        --to;
}

// A line drawn at once can come out a little wider than its characters'
// widths added up (a native font places glyphs at fractional advances), so a
// line of such a font is measured whole before it is taken, and one too wide
// gives back its last words. A single word was already cut to fit.
void FitLine(const PF_Font* font, const SliceWidths& widths, const std::string& text, int p, int& lineStart,
             int& lineEnd, int& next, int width, bool hiRes)
{
    if (!widths.MayFallShort())
        return;
    auto wholeWidth = [&] {
        const std::string line = text.substr(static_cast<size_t>(lineStart), static_cast<size_t>(lineEnd - lineStart));
        return font->StringWidth(line.c_str(), hiRes);
    };
    while (lineEnd > lineStart && wholeWidth() > width) {
        int lastWord = lineEnd - 1;
        while (lastWord > p && !IsBreak(text[static_cast<size_t>(lastWord - 1)]))
            --lastWord;
        if (lastWord <= lineStart)
            return;
        next = lastWord;
        lineEnd = lastWord;
        Strip(text, lineStart, lineEnd);
    }
}

// How many bytes of the over-wide word [from, to) one line keeps: a share of
// its characters by width, then one character less at a time while it is
// still too wide. Never none, so that a view narrower than one character
// still ends. Only the kept share is copied and measured, so that a word of
// any length costs a line no more than the line itself.
int CutWord(const PF_Font* font, const SliceWidths& widths, const std::string& text, int from, int to, int width)
{
    const int characters = widths.Characters(from, to);
    const int wordWidth = std::max(1, widths(from, to));
    const long long share = static_cast<long long>(characters) * std::max(width, 0) / wordWidth;
    int kept = static_cast<int>(std::min<long long>(share, characters));
    auto keptEnd = [&] { return std::min(widths.Advanced(from, kept), to); };
    auto keptWidth = [&] {
        if (widths.MeasuresAsFont())
            return widths(from, keptEnd());
        const std::string piece = text.substr(static_cast<size_t>(from), static_cast<size_t>(keptEnd() - from));
        return font->StringWidth(piece.c_str(), false);
    };
    while (kept > 0 && keptWidth() > width)
        --kept;
    kept = std::max(kept, 1);
    return std::clamp(keptEnd() - from, 1, to - from);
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
    if (fSendsClickMessage && IsEnabled())  // a disabled read-out is not clickable
        PF_BaseWidget::SendMessage(fClickMessage);
}

void PF_DynamicText::SetValue(const char* text, bool redraw, bool notify)
{
    // The text may be one this read-out keeps (going back to its previous
    // text): it is taken before either is overwritten.
    const PF_String value(text);
    fPreviousValue = fValue;
    // An observer told before the change may delete this text.
    const PF_DeletionWatch self(this);
    const bool announced = WillChangeValue(notify);
    if (self.Gone())
        return;
    fValue = value;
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
    // "%0.2f" in the C locale, whatever the user's.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 2);
    *written.ptr = '\0';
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
    const std::string all(text ? text : "");
    const SliceWidths widths(font, all, hiRes);
    const int n = static_cast<int>(all.size());
    std::vector<std::string> lines;
    int p = 0;
    // The word end last found, and where its search began: a long word is
    // scanned once, not once for every line it is cut into.
    int scannedFrom = -1, wordEnd = -1;
    do {
        int lineStart = p, lineEnd = p;  // the line so far, without its outer white space
        int s = p, next = n;
        while (true) {
            if (s >= n) {
                next = n;
                break;
            }
            // An empty line is never full: every line takes at least one character.
            if (s > p && widths(lineStart, lineEnd) >= width) {
                next = s;
                break;
            }
            if (s < scannedFrom || s >= wordEnd) {
                scannedFrom = wordEnd = s;
                while (wordEnd < n && !IsBreak(all[static_cast<size_t>(wordEnd)]))
                    ++wordEnd;
                wordEnd = std::min(wordEnd + 1, n);
            }
            const int e = wordEnd;
            if (widths(p, e) <= width) {
                lineStart = p;
                lineEnd = e;
                const char last = all[static_cast<size_t>(e - 1)];
                if (last == '\r' || last == '\n') {
                    next = e;
                    break;
                }
                Strip(all, lineStart, lineEnd);
                s = e;
                continue;
            }
            if (p < s) {
                next = s;
                break;
            }
            lineStart = p;
            lineEnd = next = p + CutWord(font, widths, all, p, e, width);
            break;
        }
        Strip(all, lineStart, lineEnd);
        FitLine(font, widths, all, p, lineStart, lineEnd, next, width, hiRes);
        lines.push_back(all.substr(static_cast<size_t>(lineStart), static_cast<size_t>(lineEnd - lineStart)));
        p = next;
    } while (p < n);
    return lines;
}
