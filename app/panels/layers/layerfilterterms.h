#pragma once
#include "pf_string.h"

#include <vector>

// The parsed search text of the layers panel's filter: alternatives split at
// "|", each a list of terms split at ",", lower-cased and trimmed. A comma
// means and, a bar or, a leading minus not. Parsed once per change of the
// text, evaluated once per row.
class LayerFilterTerms {
public:
    // Which terms exclude: names and other texts take the text after the last
    // '-' of a term starting with '-'; comp names take a term starting with
    // '-' or '~' without that first character.
    enum class Rule { kText, kCompName };

    // One term with what it looks for under each rule.
    struct Term {
        PF_String text;  // as typed, lower-cased and trimmed; empty terms are kept
        PF_String textPattern;
        PF_String compPattern;
        bool textExcludes = false;
        bool compExcludes = false;
    };

    // Every term is looked for in the text of every row, and a pasted or a
    // stored search text may be of any length: only its first characters count.
    static constexpr int kMostCharacters = 1000;

    void Parse(const char* text);
    void Clear() { fGroups.clear(); }
    bool IsEmpty() const { return fGroups.empty(); }
    const std::vector<std::vector<Term>>& Groups() const { return fGroups; }
    // True when some alternative matches `text`.
    bool Matches(const char* text, Rule rule) const;

    // Lower-cases ASCII letters only, as the terms were.
    static PF_String Lowered(const char* text);

private:
    static bool GroupMatches(const std::vector<Term>& group, const char* text, bool asciiText, Rule rule);

    std::vector<std::vector<Term>> fGroups;
};
