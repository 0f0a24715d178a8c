/*
 * Turns a search text into groups of terms and tests other texts against them. Parse rebuilds the
 * groups and works out, for each term and rule, what to look for and whether finding it counts
 * against the text. Matches then lowers the given text and walks the groups, stopping at the first
 * that fits. Both sides are lowered by the same ASCII rule, so letters beyond ASCII keep their
 * case until Found hands them to the Unicode search.
 */
#include "layerfilterterms.h"

#include "pf_stringlist.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// White space is judged byte by byte in the C locale, and only below 128, so
// that the bytes of a multi-byte letter are never taken for blanks.
bool IsBlank(unsigned char c)
{
    return c < 128 && (c == ' ' || (c >= '\t' && c <= '\r'));
}

PF_String Trimmed(const PF_String& text)
{
    const char* begin = text.Buffer();
    const char* end = begin + text.Length();
    while (begin < end && IsBlank(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && IsBlank(static_cast<unsigned char>(end[-1])))
        --end;
    return PF_String(std::string(begin, end).c_str());
}

bool IsAscii(const char* text)
{
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 128)
            return false;
    return true;
}

// An empty pattern or an empty text is never found. Both are lower-cased
// already, so plain ASCII needs no Unicode decomposition.
bool Found(const char* text, bool asciiText, const PF_String& pattern)
{
    if (pattern.IsEmpty() || !*text)
        return false;
    // The byte search needs plain ASCII on both sides; one accented letter on either side sends
    // the pair through the Unicode search, which builds a PF_String per test.
    if (asciiText && IsAscii(pattern.Buffer()))
        return std::strstr(text, pattern.Buffer()) != nullptr;
    return PF_String(text).Contains_Unicode(pattern.Buffer(), true);
}

// The text up to its first `most` UTF-8 characters.
std::string Leading(const char* text, int most)
{
    const char* end = text;
    for (int characters = 0; *end; ++end) {
        // Continuation bytes (10xxxxxx) are not counted, so the cut falls just before the first
        // byte of a character and never inside one.
        const bool starts = (static_cast<unsigned char>(*end) & 0xC0) != 0x80;
        if (starts && ++characters > most)
            break;
    }
    return std::string(text, end);
}

}  // namespace

PF_String LayerFilterTerms::Lowered(const char* text)
{
    std::string lowered(text ? text : "");
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return PF_String(lowered.c_str());
}

void LayerFilterTerms::Parse(const char* text)
{
    fGroups.clear();
    const PF_String whole(Leading(text ? text : "", kMostCharacters).c_str());
    std::unique_ptr<PF_StringList> alternatives = whole.ComponentsSeparatedByString("|");
    for (int i = 0; alternatives && i < alternatives->Count(); ++i) {
        const PF_String alternative((*alternatives)[i]);
        std::unique_ptr<PF_StringList> terms = alternative.ComponentsSeparatedByString(",");
        std::vector<Term> group;
        for (int j = 0; terms && j < terms->Count(); ++j) {
            Term term;
            term.text = Trimmed(Lowered((*terms)[j]));
            const char first = term.text.IsEmpty() ? '\0' : term.text.Buffer()[0];
            // For "-old-draft" the text rule excludes "draft" and the comp rule "old-draft". For
            // "~tmp" the text rule looks for "~tmp" itself, while the comp rule excludes "tmp".
            term.textExcludes = first == '-';
            term.compExcludes = first == '-' || first == '~';
            term.textPattern = term.textExcludes ? term.text.RightAfter('-') : term.text;
            term.compPattern = term.compExcludes ? PF_String(term.text.Buffer() + 1) : term.text;
            group.push_back(std::move(term));
        }
        fGroups.push_back(std::move(group));
    }
}

// Names are lowered into a buffer on the stack: no allocation per row.
bool LayerFilterTerms::Matches(const char* text, Rule rule) const
{
    char buffer[256];
    std::string longer;
    const char* source = text ? text : "";
    const size_t length = std::strlen(source);
    char* lowered = buffer;
    // A text of 255 bytes still fits with its terminator; from 256 on the string takes over, and
    // it must outlive the loops below because `lowered` points into it.
    if (length >= sizeof buffer) {
        longer.resize(length + 1);
        lowered = longer.data();
    }
    for (size_t i = 0; i < length; ++i)
        lowered[i] = source[i] >= 'A' && source[i] <= 'Z' ? static_cast<char>(source[i] - 'A' + 'a') : source[i];
    lowered[length] = '\0';
    const bool ascii = IsAscii(lowered);
    for (const std::vector<Term>& group : fGroups)
        if (GroupMatches(group, lowered, ascii, rule))
            return true;
    return false;
}

// An alternative made of empty terms alone matches nothing, so the bar at the end of "sky|" does
// not let every row through.
bool LayerFilterTerms::GroupMatches(const std::vector<Term>& group, const char* text, bool asciiText, Rule rule)
{
    bool anyTerm = false;
    for (const Term& term : group) {
        if (term.text.IsEmpty())
            continue;
        anyTerm = true;
        const bool excludes = rule == Rule::kCompName ? term.compExcludes : term.textExcludes;
        const PF_String& pattern = rule == Rule::kCompName ? term.compPattern : term.textPattern;
        // A term fails when it is found but excludes, or is missing but required. With
        // "sky,-blue", "Sky photo" passes and "Blue sky" fails at the second term. A lone "-" has
        // an empty pattern, is never found, and so rejects no text.
        if (Found(text, asciiText, pattern) == excludes)
            return false;
    }
    return anyTerm;
}
