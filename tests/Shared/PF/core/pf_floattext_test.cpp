#include "pf_floattext.h"

#include "pf_rapidjson_p.h"  // the reader's own number reading

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

namespace {

// printf in the C locale: the formatting the float text has always matched.
std::string Printf(const char* format, double value)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(c);
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    uselocale(previous);
    freelocale(c);
    return text;
}

std::string WithoutTrailingZeros(std::string text)
{
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    return text;
}

// Finite values only; whole numbers within the tolerance are written as such.
std::string ExpectedJSON(float value)
{
    const double whole = std::round(static_cast<double>(value)) + 0.0;
    if (std::fabs(value - static_cast<float>(whole)) < 0.000001f)
        return Printf("%.0f", whole) + ".0";
    std::string text = WithoutTrailingZeros(Printf("%.6f", value));
    return text.back() == '.' ? text + "0" : text;
}

std::string ExpectedLegacy(float value)
{
    std::string text = ExpectedJSON(value);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

std::vector<float> SampleValues()
{
    std::vector<float> values {0.1f, -0.1f, 0.5f, -2.5f, 1234.5677f, 0.0000015f, -0.0000015f, 0.0000025f,
                               8388607.5f, -8388607.5f, 8388608.0f, 3e9f, 1e30f, -3.4e38f, 0.999999f, 1.0000011f};
    // Exact ties at the seventh decimal (odd multiples of 1/128, 1/2^20): printf rounds them to even.
    for (int k = 1; k < 400; k += 2) {
        values.push_back(static_cast<float>(k) / 128.0f);
        values.push_back(-static_cast<float>(k) / 128.0f);
        values.push_back(static_cast<float>(k) / 1048576.0f);
    }
    std::mt19937 random(20261216);
    for (float limit : {0.00001f, 0.01f, 1.0f, 100.0f, 10000.0f, 1000000.0f, 8388608.0f}) {
        std::uniform_real_distribution<float> value(-limit, limit);
        for (int i = 0; i < 3000; ++i)
            values.push_back(value(random));
    }
    return values;
}

} // namespace

// The float text formats without printf; over many values it must give printf's digits.
TEST(PF_FloatText, MatchesCLocalePrintfOverManyValues)
{
    for (float value : SampleValues()) {
        SCOPED_TRACE(Printf("%.9g", value));
        char json[PF_FloatText::kMaxLength];
        PF_FloatText::FormatJSON(value, 6, json);
        EXPECT_EQ(ExpectedJSON(value), json);
        char legacy[PF_FloatText::kMaxLength];
        PF_FloatText::FormatLegacy(value, legacy);
        EXPECT_EQ(ExpectedLegacy(value), legacy);
    }
}

TEST(PF_FloatText, FewerPlacesRoundLikePrintf)
{
    const struct {
        double value;
        int places;
        const char* expected;
    } cases[] = {
        {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {-1.25, 1, "-1.2"}, {2.5, 0, "2"}, {0.3, 0, "0"}, {-0.3, 0, "-0"},
        {0.1, 9, "0.100000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        char text[PF_FloatText::kMaxLength];
        PF_FloatText::FormatJSON(c.value, c.places, text);
        EXPECT_STREQ(c.expected, text);
    }
}

// Snapshots skip the text: the value worked out without it must be exactly what
// rapidjson reads from the text, over the same values plus doubles, non-numbers
// and large whole numbers.
TEST(PF_FloatText, JSONValueIsWhatTheReaderReadsFromTheText)
{
    const std::vector<float> samples = SampleValues();
    std::vector<double> values(samples.begin(), samples.end());
    for (double extra : {0.1, -0.0, 1e-7, -2.9999995, 0.0000015, -0.0000015, 1.0 / 3.0, 123456.789012345, 1e300,
                         -1e300, std::nan(""), HUGE_VAL, -HUGE_VAL, 4e14, -5.6e14, 3.4e38, 1e20, 562949953421311.0})
        values.push_back(extra);
    for (double value : values) {
        SCOPED_TRACE(Printf("%.17g", value));
        char text[PF_FloatText::kMaxLength];
        PF_FloatText::FormatJSON(value, 6, text);
        rapidjson::Document read;
        read.Parse(text);
        ASSERT_TRUE(read.IsDouble()) << text;
        double quick = 0.0;
        if (PF_FloatText::JSONValue(value, &quick)) {
            const double parsed = read.GetDouble();
            EXPECT_EQ(std::memcmp(&quick, &parsed, sizeof quick), 0) << text << " gave " << quick;
        } else {
            EXPECT_GE(std::fabs(read.GetDouble()), 562949953421312.0) << text;
        }
    }
}

namespace {

// strtof in the C locale, the C library's own reading of a decimal.
float CReadFloat(const std::string& text)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const float value = strtof_l(text.c_str(), nullptr, c);
    freelocale(c);
    return value;
}

// The fewest significant digits with which printf's "%.*g" gives a text that
// reads back as `value`.
int FewestDigits(float value)
{
    for (int digits = 1; digits < 9; ++digits)
        if (CReadFloat(Printf(("%." + std::to_string(digits) + "g").c_str(), value)) == value)
            return digits;
    return 9;
}

int SignificantDigits(const std::string& text)
{
    std::string digits;
    for (char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9')
            digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits.empty() ? 1 : static_cast<int>(digits.size());
}

} // namespace

TEST(PF_FloatText, ShortestJSONFormOfSpecialValues)
{
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {2.0f, "2.0"}, {-3.0f, "-3.0"}, {0.0f, "0.0"}, {-0.0f, "0.0"}, {0.1f, "0.1"}, {1.5707964f, "1.5707964"},
        {1e-7f, "1e-07"}, {3e9f, "3e+09"}, {1234567.0f, "1234567.0"}, {-2.5e-5f, "-2.5e-05"},
        {std::nanf(""), "0.0"}, {HUGE_VALF, "1e+06"}, {-HUGE_VALF, "1e+06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        char text[PF_FloatText::kMaxLength];
        PF_FloatText::FormatShortestJSON(c.value, text);
        EXPECT_STREQ(c.expected, text);
    }
}

// Every float, the smallest and largest included, gives a JSON number that the C
// library and the reader both read back as the very same float, in no more digits
// than printf needs for it.
TEST(PF_FloatText, ShortestJSONReadsBackAsTheSameFloat)
{
    std::vector<float> values = SampleValues();
    for (float extra : {1.4e-45f, -1.4e-45f, 1.17549435e-38f, 3.4028235e38f, -3.4028235e38f, 16777217.0f,
                        6.2831855f, 0.017453292f, 89.99998f})
        values.push_back(extra);
    for (float value : values) {
        SCOPED_TRACE(Printf("%.9g", value));
        char text[PF_FloatText::kMaxLength];
        PF_FloatText::FormatShortestJSON(value, text);
        EXPECT_EQ(CReadFloat(text), value) << text;
        rapidjson::Document read;
        read.Parse(text);
        ASSERT_TRUE(read.IsDouble()) << text;
        EXPECT_EQ(static_cast<float>(read.GetDouble()), value) << text;
        EXPECT_EQ(SignificantDigits(text), FewestDigits(value)) << text;
    }
}
