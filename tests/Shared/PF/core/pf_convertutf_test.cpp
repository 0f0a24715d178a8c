#include "pf_convertutf.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Conversion {
    ConversionResult result;
    std::vector<UTF32> codePoints;
    long consumed;  // bytes the source cursor moved
};

Conversion Convert(const std::string& bytes, size_t room)
{
    std::vector<UTF32> target(room + 1, 0xDEADBEEF);
    const UTF8* source = reinterpret_cast<const UTF8*>(bytes.data());
    const UTF8* const begin = source;
    UTF32* out = target.data();
    const ConversionResult result = ConvertUTF8toUTF32(&source, begin + bytes.size(), &out, target.data() + room);
    EXPECT_EQ(target[room], 0xDEADBEEFu) << "wrote past the target end";
    return {result, std::vector<UTF32>(target.data(), out), source - begin};
}

struct Case {
    const char* name;
    std::string bytes;
    ConversionResult result;
    std::vector<UTF32> codePoints;
    long consumed;
};

TEST(ConvertUTF8toUTF32, LegalAndIllegalSequences)
{
    const Case cases[] = {
        {"empty", "", conversionOK, {}, 0},
        {"ascii", "Ab\t", conversionOK, {0x41, 0x62, 0x09}, 3},
        {"nul byte is a character", std::string("a\0b", 3), conversionOK, {0x61, 0, 0x62}, 3},
        {"two bytes", "\xC3\xA9", conversionOK, {0xE9}, 2},
        {"smallest two bytes", "\xC2\x80", conversionOK, {0x80}, 2},
        {"three bytes", "\xE2\x82\xAC", conversionOK, {0x20AC}, 3},
        {"smallest three bytes", "\xE0\xA0\x80", conversionOK, {0x800}, 3},
        {"just below surrogates", "\xED\x9F\xBF", conversionOK, {0xD7FF}, 3},
        {"just above surrogates", "\xEE\x80\x80", conversionOK, {0xE000}, 3},
        {"largest three bytes", "\xEF\xBF\xBF", conversionOK, {0xFFFF}, 3},
        {"four bytes", "\xF0\x9F\x98\x80", conversionOK, {0x1F600}, 4},
        {"largest code point", "\xF4\x8F\xBF\xBF", conversionOK, {0x10FFFF}, 4},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", conversionOK, {0x61, 0xE9, 0x20AC, 0x1F600, 0x7A}, 11},

        {"overlong nul", "a\xC0\x80", sourceIllegal, {0x61}, 1},
        {"overlong slash", "\xC1\xAF", sourceIllegal, {}, 0},
        {"overlong three bytes", "\xE0\x9F\xBF", sourceIllegal, {}, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", sourceIllegal, {}, 0},
        {"high surrogate", "x\xED\xA0\x80", sourceIllegal, {0x78}, 1},
        {"encoded surrogate alone", "\xED\xA0\x80", sourceIllegal, {}, 0},
        {"overlong three-byte slash", "\xE0\x80\xAF", sourceIllegal, {}, 0},
        {"letter after a three-byte lead", "\xED\x41\x80", sourceIllegal, {}, 0},
        {"lead 0xC0 at the very end", "A\xC0", sourceIllegal, {0x41}, 1},
        {"lead 0xF5 at the very end", "A\xF5", sourceIllegal, {0x41}, 1},
        {"a truncated surrogate is illegal, not short", "\xED\xA0", sourceIllegal, {}, 0},
        {"low surrogate", "\xED\xBF\xBF", sourceIllegal, {}, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", sourceIllegal, {}, 0},
        {"lead 0xF5", "\xF5\x80\x80\x80", sourceIllegal, {}, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", sourceIllegal, {}, 0},
        {"lead 0xFF", "ab\xFF", sourceIllegal, {0x61, 0x62}, 2},
        {"stray trailing byte", "a\x80" "b", sourceIllegal, {0x61}, 1},
        {"trailing byte missing mid-text", "\xC3" "A", sourceIllegal, {}, 0},
        {"bad third byte", "\xE2\x82" "A", sourceIllegal, {}, 0},
        {"bad byte inside a truncated sequence", "\xE2" "A", sourceIllegal, {}, 0},

        {"truncated two bytes", "ab\xC3", sourceExhausted, {0x61, 0x62}, 2},
        {"lone lead byte after a letter", "A\xC3", sourceExhausted, {0x41}, 1},
        {"letter and e acute", "A\xC3\xA9", conversionOK, {0x41, 0xE9}, 3},
        {"truncated three bytes", "a\xE2\x82", sourceExhausted, {0x61}, 1},
        {"truncated four bytes", "\xF0\x9F\x98", sourceExhausted, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion got = Convert(c.bytes, 16);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.codePoints, c.codePoints);
        EXPECT_EQ(got.consumed, c.consumed);
    }
}

TEST(ConvertUTF8toUTF32, FullTargetStopsBeforeTheCharacterThatDoesNotFit)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";
    const Conversion none = Convert(text, 0);
    EXPECT_EQ(none.result, targetExhausted);
    EXPECT_EQ(none.consumed, 0);

    const Conversion two = Convert(text, 2);
    EXPECT_EQ(two.result, targetExhausted);
    EXPECT_EQ(two.codePoints, (std::vector<UTF32>{0x61, 0xE9}));
    EXPECT_EQ(two.consumed, 3);

    const Conversion exact = Convert(text, 3);
    EXPECT_EQ(exact.result, conversionOK);
    EXPECT_EQ(exact.consumed, 6);
}

TEST(ConvertUTF8toUTF32, RoomForOneStopsOnTheSecondLetter)
{
    const Conversion one = Convert("AB", 1);
    EXPECT_EQ(one.result, targetExhausted);
    EXPECT_EQ(one.codePoints, (std::vector<UTF32>{0x41}));
    EXPECT_EQ(one.consumed, 1);
}

TEST(ConvertUTF8toUTF32, CodePointsTakeSixtyFourBits)
{
    static_assert(sizeof(UTF32) == 8, "code points are stored as the reference header's unsigned long");
}

// Python's strict UTF-8 decoder's verdict on each line of hexadecimal bytes:
// the result code, the bytes it took and the code points before the stop.
constexpr const char* kPythonDecoder = R"(
import sys
for line in open(sys.argv[1]):
    data = bytes.fromhex(line.strip())
    try:
        code, stop = 0, len(data)
        text = data.decode('utf-8')
    except UnicodeDecodeError as e:
        code = 1 if e.reason == 'unexpected end of data' else 3
        stop = e.start
        text = data[:stop].decode('utf-8')
    print(code, stop, *[ord(c) for c in text])
)";

struct Verdict {
    int result;
    long consumed;
    std::vector<UTF32> codePoints;
};

std::vector<Verdict> DecodeWithPython(const std::vector<std::string>& texts)
{
    char folder[] = "/tmp/pf_convertutf_XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string input = std::string(folder) + "/texts.hex";
    const std::string script = std::string(folder) + "/decode.py";
    {
        std::ofstream(script) << kPythonDecoder;
        std::ofstream lines(input);
        static const char kHex[] = "0123456789abcdef";
        for (const std::string& text : texts) {
            for (unsigned char byte : text)
                lines << kHex[byte >> 4] << kHex[byte & 15];
            lines << "\n";
        }
    }
    std::vector<Verdict> verdicts;
    // The paths are ours (mkdtemp), so the command line holds no outside text.
    if (FILE* pipe = popen(("python3 " + script + " " + input).c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, pipe)) {
            std::istringstream words(line);
            Verdict verdict;
            words >> verdict.result >> verdict.consumed;
            for (unsigned long point; words >> point;)
                verdict.codePoints.push_back(point);
            verdicts.push_back(verdict);
        }
        pclose(pipe);
    }
    std::filesystem::remove_all(folder);
    return verdicts;
}

// Random texts, mostly well-formed with damage mixed in, decoded by Python's
// strict decoder as well: the same code points, and the same stop at the same
// byte for illegal and for cut-short input.
TEST(ConvertUTF8toUTF32, RandomTextsAgreeWithPython)
{
    const unsigned seed = 20261217;
    std::mt19937 random(seed);
    const std::vector<std::string> pieces = {"a", "Z", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                             "\xED\x9F\xBF", "\xEE\x80\x80", "\xF4\x8F\xBF\xBF"};
    std::vector<std::string> texts;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % pieces.size()];
        }
        if (random() % 3 == 0 && !text.empty())
            text.pop_back();  // often cuts the last character short
        texts.push_back(text);
    }
    const std::vector<Verdict> verdicts = DecodeWithPython(texts);
    ASSERT_EQ(verdicts.size(), texts.size()) << "python3 did not answer";
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string hex;
        for (unsigned char byte : texts[i])
            hex += " " + std::to_string(byte);
        SCOPED_TRACE("seed " + std::to_string(seed) + " text " + std::to_string(i) + ":" + hex);
        const Conversion got = Convert(texts[i], texts[i].size() + 1);
        EXPECT_EQ(got.result, verdicts[i].result);
        EXPECT_EQ(got.consumed, verdicts[i].consumed);
        EXPECT_EQ(got.codePoints, verdicts[i].codePoints);
        if (HasFailure())
            break;
    }
}

TEST(ConvertUTF8toUTF32, ContinuesFromWhereTheCursorsWereLeft)
{
    const std::string text = "\xE2\x82\xAC\xE2\x82\xAC";
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    const UTF8* end = source + text.size();
    UTF32 buffer[2] = {};
    UTF32* out = buffer;
    EXPECT_EQ(ConvertUTF8toUTF32(&source, end, &out, buffer + 1), targetExhausted);
    EXPECT_EQ(ConvertUTF8toUTF32(&source, end, &out, buffer + 2), conversionOK);
    EXPECT_EQ(source, end);
    EXPECT_EQ(buffer[0], 0x20ACu);
    EXPECT_EQ(buffer[1], 0x20ACu);
}

}  // namespace
