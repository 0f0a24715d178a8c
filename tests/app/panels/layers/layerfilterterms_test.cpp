// The search text of the layers panel: "," and, "|" or, a leading "-" not;
// comp names also take "~", and exclude by the whole term.
#include "layerfilterterms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FilterCase {
    const char* search;
    LayerFilterTerms::Rule rule;
    std::vector<std::string> names;
    std::vector<std::string> matching;
};

std::vector<std::string> Matching(const FilterCase& test)
{
    LayerFilterTerms terms;
    terms.Parse(test.search);
    std::vector<std::string> found;
    for (const std::string& name : test.names)
        if (terms.Matches(name.c_str(), test.rule))
            found.push_back(name);
    return found;
}

}  // namespace

TEST(LayerFilterTerms, MatchesByTheTermsOfEachAlternative)
{
    using Rule = LayerFilterTerms::Rule;
    const std::vector<std::string> sky = {"sky", "night sky", "moon", "Sky2", "skynight"};
    const FilterCase cases[] = {
        {"sky, -night | moon", Rule::kText, sky, {"sky", "moon", "Sky2"}},
        {"SKY", Rule::kText, sky, {"sky", "night sky", "Sky2", "skynight"}},
        // The pattern of an exclusion is the text after its last minus.
        {"-a-b", Rule::kText, {"ab", "a", "b", "cd"}, {"a", "cd"}},
        {"-ab", Rule::kCompName, {"ab", "abc", "walk"}, {"walk"}},
        {"~ab", Rule::kCompName, {"ab", "abc", "walk"}, {"walk"}},
        // Separators and blanks alone leave no term: nothing matches.
        {",,", Rule::kText, sky, {}},
        {" | , ", Rule::kText, sky, {}},
        {"   ", Rule::kText, sky, {}},
        // A lone minus has an empty pattern, which is never found.
        {"-", Rule::kText, {"x", ""}, {"x", ""}},
        {"  moon  ", Rule::kText, sky, {"moon"}},
        // Precomposed and decomposed accents match each other.
        {"caf\xc3\xa9", Rule::kText, {"Cafe\xcc\x81 noir", "cafe"}, {"Cafe\xcc\x81 noir"}},
    };
    for (const FilterCase& test : cases) {
        SCOPED_TRACE(test.search);
        EXPECT_EQ(Matching(test), test.matching);
    }
}

TEST(LayerFilterTerms, KeepsEveryAlternativeAndItsEmptyTerms)
{
    LayerFilterTerms terms;
    terms.Parse(" A ,| b,,C ");
    ASSERT_EQ(terms.Groups().size(), 2u);
    EXPECT_EQ(terms.Groups()[0].size(), 2u);
    EXPECT_EQ(terms.Groups()[1].size(), 3u);
    EXPECT_EQ(std::string(terms.Groups()[1][2].text.Buffer()), "c");
}

// Only the first thousand characters of a search text count, however many
// bytes they take.
TEST(LayerFilterTerms, ReadsOnlyTheFirstThousandCharacters)
{
    std::string accents;
    for (int i = 0; i < 993; ++i)
        accents += "\xc3\xa9";
    const struct {
        std::string search;
        const char* lastTerm;
    } cases[] = {
        {accents + ",q|moon", "moon"},              // 1,000 characters
        {"\xc3\xa9" + accents + ",q|moon", "moo"},  // one more: the last goes
    };
    for (const auto& test : cases) {
        LayerFilterTerms terms;
        terms.Parse(test.search.c_str());
        ASSERT_EQ(terms.Groups().size(), 2u);
        EXPECT_EQ(std::string(terms.Groups()[1].back().text.Buffer()), test.lastTerm);
    }
}
