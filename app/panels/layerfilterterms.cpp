/*
 * Decides whether a text passes a filter line such as "arm,-left|leg". Parse splits the line at
 * "|" into alternatives and each of those at "," into terms, and Matches accepts a text as soon as
 * one alternative holds. Both sides are lowered the same way, and before a Parse no text matches.
 */
#include "layerfilterterms.h"

#include "pf_stringlist.h"

#include <memory>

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

// An empty pattern or an empty text is never found.
bool Found(const PF_String& text, const PF_String& pattern)
{
    return !pattern.IsEmpty() && !text.IsEmpty() && text.Contains_Unicode(pattern.Buffer(), true);
}

}  // namespace

PF_String LayerFilterTerms::Lowered(const char* text)
{
    std::string lowered(text ? text : "");
    // Only A to Z change; the bytes of a multi-byte letter pass through untouched.
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return PF_String(lowered.c_str());
}

void LayerFilterTerms::Parse(const char* text)
{
    fGroups.clear();
    const PF_String whole(text ? text : "");
    std::unique_ptr<PF_StringList> alternatives = whole.ComponentsSeparatedByString("|");
    for (int i = 0; alternatives && i < alternatives->Count(); ++i) {
        const PF_String alternative((*alternatives)[i]);
        std::unique_ptr<PF_StringList> terms = alternative.ComponentsSeparatedByString(",");
        std::vector<PF_String> group;
        // Blank pieces stay in the group as empty terms, and GroupMatches skips them.
        for (int j = 0; terms && j < terms->Count(); ++j)
            group.push_back(Trimmed(Lowered((*terms)[j])));
        fGroups.push_back(std::move(group));
    }
}

bool LayerFilterTerms::Matches(const char* text, Rule rule) const
{
    const PF_String lowered = Lowered(text);
    for (const std::vector<PF_String>& group : fGroups)
        if (GroupMatches(group, lowered, rule))
            return true;
    return false;
}

bool LayerFilterTerms::GroupMatches(const std::vector<PF_String>& group, const PF_String& text, Rule rule) const
{
    // Stays false for a group of blanks, so the empty alternative after the bar in "arm|" does not
    // match everything.
    bool anyTerm = false;
    for (const PF_String& term : group) {
        if (term.IsEmpty())
            continue;
        anyTerm = true;
        const char first = term.Buffer()[0];
        // A leading "~" excludes only under kCompName; elsewhere it is part of the text to find.
        const bool excludes = first == '-' || (rule == Rule::kCompName && first == '~');
        if (!excludes) {
            if (!Found(text, term))
                return false;
            continue;
        }
        const PF_String pattern = rule == Rule::kCompName ? PF_String(term.Buffer() + 1) : term.RightAfter('-');
        if (Found(text, pattern))
            return false;
    }
    // A group of excluding terms alone accepts whatever contains none of them: "-left" accepts
    // "right arm" and an empty text too.
    return anyTerm;
}
