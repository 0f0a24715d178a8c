// Stored effects of every kind go through both document forms unchanged.
#include "effecttestsupport.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "pf_memstream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace EffectTest;

namespace {

using Styles = std::vector<std::unique_ptr<M_Style>>;

// The fixtures hold {"styles": [...]} and, in legacy text, the style count
// followed by the style blocks.
bool ReadStylesJSON(const std::string& text, Styles& styles)
{
    styles.clear();
    ZavoDocReader reader;
    if (!reader.load(text.data(), text.size(), nullptr))
        return false;
    bool complete = true;
    const bool read = ZavoDocReader::catchReadFailures(
        [&] {
            reader.readArray("styles", true, [&](unsigned int) {
                styles.push_back(std::make_unique<M_Style>(0));
                reader.readObject(true, [&] { complete = styles.back()->Load(reader, false, false, nullptr, nullptr) && complete; });
            });
        },
        nullptr);
    return read && complete;
}

std::string WriteStylesJSON(Styles& styles, bool indented = false)
{
    ZavoDocWriter writer(nullptr, nullptr, indented);
    writer.startObject();
    writer.writeKey("styles");
    writer.startArray();
    for (auto& style : styles)
        style->Save(writer, false, false, nullptr);
    writer.endArray();
    writer.endObject();
    return std::string(writer.text(), writer.length());
}

bool ReadStylesLegacy(const std::string& text, int version, Styles& styles)
{
    styles.clear();
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    int count = 0;
    if (!stream.ReadInt(&count))
        return false;
    for (int i = 0; i < count; ++i) {
        styles.push_back(std::make_unique<M_Style>(0));
        if (!styles.back()->Load(&stream, false, false, nullptr, nullptr))
            return false;
    }
    return true;
}

std::string WriteStylesLegacy(Styles& styles, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    const std::string count = std::to_string(styles.size()) + "\n";
    stream.WriteBytes(count.data(), static_cast<int>(count.size()));
    for (auto& style : styles)
        EXPECT_TRUE(style->Save(&stream, false, false, nullptr, nullptr));
    return std::string(stream.Data(), stream.FileSize());
}

std::set<int> EffectIds(Styles& styles)
{
    std::set<int> ids;
    for (auto& style : styles) {
        for (M_ShapeStyle* effect : {style->fFillStyle, style->fFillStyle2, style->fLineStyle}) {
            if (effect)
                ids.insert(effect->StyleID());
        }
    }
    return ids;
}

// Every effect with channels has at least one channel keyed at several frames.
void ExpectAnimated(Styles& styles)
{
    for (auto& style : styles) {
        for (M_ShapeStyle* effect : {style->fFillStyle, style->fFillStyle2, style->fLineStyle}) {
            if (!effect || effect->CountChannels() == 0)
                continue;
            int keys = 0;
            for (int i = 0; i < effect->CountChannels(); ++i)
                keys = std::max(keys, effect->GetChannel(i)->CountKeys());
            EXPECT_GT(keys, 1) << effect->StyleID();
        }
    }
}

// The fixtures hold every effect kind, animated where it has channels.
void ExpectEveryKind(Styles& styles)
{
    const std::set<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(EffectIds(styles), all);
    ExpectAnimated(styles);
}

// Saved, read back and saved again at the current version: the same text.
void ExpectStableLegacy(Styles& styles)
{
    const std::string first = WriteStylesLegacy(styles, 56);
    Styles again;
    ASSERT_TRUE(ReadStylesLegacy(first, 56, again));
    EXPECT_EQ(WriteStylesLegacy(again, 56), first);
}

}  // namespace

TEST(ShapeStyleFixtures, JSONLoadSaveLoadSaveIsStable)
{
    Styles styles;
    ASSERT_TRUE(ReadStylesJSON(ReadFile(FixturePath("styles.json")), styles));
    ExpectEveryKind(styles);
    const std::string first = WriteStylesJSON(styles);
    Styles again;
    ASSERT_TRUE(ReadStylesJSON(first, again));
    EXPECT_EQ(WriteStylesJSON(again), first);
}

TEST(ShapeStyleFixtures, LegacyLoadSaveLoadSaveIsStable)
{
    Styles styles;
    ASSERT_TRUE(ReadStylesLegacy(ReadFile(FixturePath("styles-56.txt")), 56, styles));
    ExpectEveryKind(styles);
    ExpectStableLegacy(styles);
}

// A version-37 document (older blur units, no threshold flags, no texture
// bookmarks) reads whole and then goes round at the current version. Its blur
// units convert through a piecewise map that is only nearly its own inverse, so
// it is not written back at 37 for comparison.
TEST(ShapeStyleFixtures, OlderDocumentReadsWhole)
{
    Styles styles;
    ASSERT_TRUE(ReadStylesLegacy(ReadFile(FixturePath("styles-37.txt")), 37, styles));
    ExpectEveryKind(styles);
    ExpectStableLegacy(styles);
}

// The two forms carry the same settings: JSON to legacy text and back changes nothing.
TEST(ShapeStyleFixtures, BothFormsHoldTheSameSettings)
{
    Styles styles;
    ASSERT_TRUE(ReadStylesJSON(ReadFile(FixturePath("styles.json")), styles));
    const std::string json = WriteStylesJSON(styles);
    Styles legacy;
    ASSERT_TRUE(ReadStylesLegacy(WriteStylesLegacy(styles, 56), 56, legacy));
    EXPECT_EQ(WriteStylesJSON(legacy), json);
}
