/*
 * Checks the two stored forms of a style, the JSON document and the older token stream, along with
 * copying, comparison, effect creation, the fill menu and the brush lookup. StyleJSON and
 * LegacyText turn a style into text, and ReadStyle and ReadLegacy turn text back into a style.
 * MakeDistinct moves values off their defaults first, so that one lost on the way cannot hide
 * behind a default. The legacy helpers set the version on the stream by hand, so writer and reader
 * must be given the same number. The brush test changes global state and has to put it back.
 */
#include "m_style.h"

#include "m_brush.h"
#include "m_shapestyle.h"
#include "pf_memstream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string StyleJSON(M_Style& style, bool omitFill = false, bool omitLine = false)
{
    ZavoDocWriter writer(true);
    style.Save(writer, omitFill, omitLine, nullptr);
    return std::string(writer.text(), writer.length());
}

// Reads `text` into `style`; false when the text does not parse or the read throws.
bool ReadStyle(M_Style& style, const std::string& text, bool* answer = nullptr, bool omitFill = false,
               bool omitLine = false)
{
    ZavoDocReader reader;
    if (!reader.load(text.data(), text.size(), nullptr))
        return false;
    // Two outcomes are kept apart: the return value says whether the text parsed and the read ran
    // without throwing, while `answer` says what Load itself returned. An unknown effect id, for
    // instance, gives true and false.
    bool result = false;
    const bool read = ZavoDocReader::catchReadFailures(
        [&] { result = style.Load(reader, omitFill, omitLine, nullptr, nullptr); }, nullptr);
    if (answer)
        *answer = result;
    return read;
}

std::string LegacyText(M_Style& style, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    style.Save(&stream, false, false, nullptr, nullptr);
    return std::string(stream.Data(), stream.FileSize());
}

bool ReadLegacy(M_Style& style, const std::string& text, int version)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    return style.Load(&stream, false, false, nullptr, nullptr);
}

// A style whose every stored value differs from the defaults.
void MakeDistinct(M_Style& style)
{
    style.fName = "Ink";
    style.fDefineFillCol = false;
    // Two keys, at 0 and 24, let the round trips see whether the whole channel came through, not
    // just its first value.
    style.fFillCol.SetValue(0, PF_ColorVector{0.2f, 0.4f, 0.6f, 1.0f});
    style.fFillCol.SetValue(24, PF_ColorVector{1.0f, 0.0f, 0.0f, 0.5f});
    style.fDefineLineWidth = false;
    style.fLineWidth = 0.015f;
    style.fDefineLineCol = false;
    style.fLineCol.SetValue(0, PF_ColorVector{0.0f, 1.0f, 0.0f, 1.0f});
    style.fLineCaps = 0;
    style.fBrushName = "Brush5Pencil";
    style.fBrushAlign = true;
    style.fBrushJitter = 1.5f;
    style.fBrushSpacing = 0.5f;
    style.fBrushAngleDrift = 0.25f;
    style.fBrushRandomize = false;
    style.fBrushTint = false;
    style.fBrushRandomOrder = false;
    style.fBrushMergedAlpha = true;
}

TEST(MStyle, NewStyleDefaults)
{
    const rgb_color fill = ZavoGlobals::FillCol;
    for (int frame : {0, 12}) {
        SCOPED_TRACE(frame);
        M_Style style(frame);
        EXPECT_TRUE(style.fDefineFillCol && style.fDefineLineWidth && style.fDefineLineCol);
        EXPECT_EQ(style.fLineCaps, 1);
        EXPECT_FLOAT_EQ(style.fBrushSpacing, 0.25f);
        EXPECT_EQ(style.fBrushJitter, 6.2831855f);
        EXPECT_TRUE(style.fBrushRandomize && style.fBrushTint && style.fBrushRandomOrder);
        EXPECT_FALSE(style.fBrushMergedAlpha || style.fBrushIsColor);
        EXPECT_EQ(style.fFillStyle, nullptr);
        EXPECT_EQ(style.fLineStyle, nullptr);
        EXPECT_EQ(style.fLineWidth, ZavoGlobals::LineWidth);
        EXPECT_EQ(style.fUUID.Length(), 36);
        ASSERT_EQ(style.fFillCol.CountKeys(), 1);
        EXPECT_EQ(style.fFillCol.GetKeyWhen(0), frame);
        EXPECT_EQ(style.fLineCol.GetKeyWhen(0), frame);
        EXPECT_EQ(style.fFillCol.value.r, fill.r);
    }
    EXPECT_STRNE(M_Style(0).fUUID.Buffer(), M_Style(0).fUUID.Buffer());
}

TEST(MStyle, CopyClonesEffectsAndDropsTheBrushLookup)
{
    M_Style source(0);
    MakeDistinct(source);
    source.fFillStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleGradient2);
    source.fLineStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleSketchy);
    M_Style copy(source);
    EXPECT_STREQ(copy.fUUID.Buffer(), source.fUUID.Buffer());
    EXPECT_EQ(StyleJSON(copy), StyleJSON(source));
    ASSERT_NE(copy.fFillStyle, nullptr);
    EXPECT_NE(copy.fFillStyle, source.fFillStyle);
    EXPECT_EQ(copy.fFillStyle->StyleID(), kShapeStyleGradient2);
    EXPECT_EQ(copy.fFillStyle2, nullptr);
    EXPECT_EQ(copy.fBrush, nullptr);
    EXPECT_TRUE(copy.ArePropertiesEqual(&source));

    // Copying a style onto itself must not drop the effects before they have been cloned; the text
    // before and after shows any loss.
    const std::string before = StyleJSON(source);
    source.Copy(source);
    EXPECT_EQ(StyleJSON(source), before);
}

TEST(MStyle, PropertyComparison)
{
    M_Style a(0), b(0);
    EXPECT_TRUE(a.ArePropertiesEqual(&b));  // names, UUIDs and effects do not count
    b.fName = "other";
    b.fFillStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase);
    EXPECT_TRUE(a.ArePropertiesEqual(&b));
    b.fBrushSpacing = 0.9f;  // brush settings count only with a brush
    EXPECT_TRUE(a.ArePropertiesEqual(&b));
    a.fBrushName = b.fBrushName = "B";
    EXPECT_FALSE(a.ArePropertiesEqual(&b));

    const std::function<void(M_Style&)> changes[] = {
        [](M_Style& s) { s.fDefineFillCol = false; },
        [](M_Style& s) { s.fFillCol.SetValue(0, PF_ColorVector{0.5f, 0.5f, 0.5f, 1.0f}); },
        [](M_Style& s) { s.fFillCol.SetValue(10, ZavoGlobals::FillCol); },
        [](M_Style& s) { s.fLineWidth += 1e-5f; },
        [](M_Style& s) { s.fLineCaps = 0; },
        [](M_Style& s) { s.fDefineLineCol = false; },
    };
    // Each change is applied to a new pair, so no earlier change can hide one that is ignored. The
    // third adds a second key of the default colour: the value stays the same, yet the extra key
    // counts.
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        M_Style x(0), y(0);
        changes[i](y);
        EXPECT_FALSE(x.ArePropertiesEqual(&y));
    }
    M_Style x(0), y(0);
    // A width difference of 1e-7 is passed over while 1e-5 above is not, so the tolerance lies
    // between them.
    y.fLineWidth += 1e-7f;
    EXPECT_TRUE(x.ArePropertiesEqual(&y));
}

TEST(MStyle, JSONRoundTripKeepsEffectsByteForByte)
{
    M_Style source(0);
    MakeDistinct(source);
    source.fFillStyle2 = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleGradient2);
    PrepareShapeStyleWithColor(source.fFillStyle2, rgb_color{10, 20, 30, 255});
    const std::string text = StyleJSON(source);
    EXPECT_NE(text.find(R"("fill_style2_id":9,"fill_style2":{"type":"SS_Gradient2")"), std::string::npos) << text;

    // Starting at frame 5 gives the target a key that the source lacks. Loading has to replace it,
    // leaving the two stored keys at 0 and 24.
    M_Style read(5);
    bool answer = false;
    ASSERT_TRUE(ReadStyle(read, text, &answer));
    EXPECT_TRUE(answer);
    EXPECT_EQ(StyleJSON(read), text);
    EXPECT_STREQ(read.fUUID.Buffer(), source.fUUID.Buffer());
    EXPECT_EQ(read.fFillStyle, nullptr);
    EXPECT_EQ(read.fFillCol.CountKeys(), 2);
    ASSERT_NE(read.fFillStyle2, nullptr);
    EXPECT_EQ(read.fFillStyle2->CountChannels(), 6);  // white, the style's colour, black
}

TEST(MStyle, UnknownMembersOfEffectObjectsAreSkipped)
{
    // 200 nested arrays stand as the value of the unknown member "a". The reader has to pass over
    // them and still pick up "amp" behind them.
    const std::string nested = std::string(200, '[') + std::string(200, ']');
    M_Style style(0);
    bool answer = false;
    EXPECT_TRUE(ReadStyle(style, R"({"fill_style_id":1,"fill_style":{"a":)" + nested + R"(,"amp":7}})", &answer));
    EXPECT_TRUE(answer);
    ASSERT_NE(style.fFillStyle, nullptr);
    EXPECT_NE(StyleJSON(style).find(R"("amp":7)"), std::string::npos);
}

TEST(MStyle, JSONGroupsCanBeLeftOut)
{
    M_Style source(0);
    MakeDistinct(source);
    source.fLineStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleSketchy);
    const std::string fillOnly = StyleJSON(source, false, true);
    for (const char* key : {"define_line_width", "line_color", "brush_name", "brush_rand_order", "line_style"})
        EXPECT_EQ(fillOnly.find(key), std::string::npos) << key;

    M_Style target(0);
    target.fLineStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleAngledPen);
    // The pointer is kept to show that the very same effect object survives a read without the
    // line group, not a replacement of the same kind.
    const M_ShapeStyle* lineEffect = target.fLineStyle;
    ASSERT_TRUE(ReadStyle(target, fillOnly, nullptr, false, true));
    EXPECT_FALSE(target.fDefineFillCol);
    EXPECT_TRUE(target.fDefineLineWidth);
    EXPECT_EQ(target.fLineCaps, 1);
    EXPECT_EQ(target.fLineStyle, lineEffect);
    EXPECT_EQ(target.fBrushName.Length(), 0);
}

TEST(MStyle, JSONEffectIdsAndNullTexts)
{
    // An id alone is enough to make an effect, -1 means none even if an object follows, and 42,
    // which is outside the table, makes Load answer false without throwing.
    const struct {
        const char* text;
        bool answer;
        int fillID;  // -1 for none
    } cases[] = {
        {R"({"fill_style_id":9})", true, 9},
        {R"({"fill_style_id":-1,"fill_style":{"x":1}})", true, -1},
        {R"({"fill_style_id":42})", false, -1},
        {R"({"fill_style_id":13,"fill_style":{}})", true, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        M_Style style(0);
        bool answer = !c.answer;
        ASSERT_TRUE(ReadStyle(style, c.text, &answer));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(style.fFillStyle ? style.fFillStyle->StyleID() : -1, c.fillID);
    }
    M_Style style(0);
    style.fBrushName = "B";
    // A null clears the text, even the UUID the new style came with, whereas a value of the wrong
    // type, as in the next two reads, makes the read fail.
    ASSERT_TRUE(ReadStyle(style, R"({"name":null,"uuid":null,"brush_name":null})"));
    EXPECT_EQ(style.fName.Length() + style.fUUID.Length() + style.fBrushName.Length(), 0);
    EXPECT_FALSE(ReadStyle(style, R"({"name":3})"));
    EXPECT_FALSE(ReadStyle(style, R"({"line_width":"1"})"));
    ASSERT_TRUE(ReadStyle(style, R"({"line_width":1})"));  // a whole number is a float too
    EXPECT_EQ(style.fLineWidth, 1.0f);
}

TEST(MStyle, LegacyRoundTripAtEveryVersionGate)
{
    for (int version : {16, 17, 25, 26, 27, 37, 47, 48, 49, 50, 56}) {
        SCOPED_TRACE(version);
        M_Style source(0);
        MakeDistinct(source);
        M_Style read(0);
        ASSERT_TRUE(ReadLegacy(read, LegacyText(source, version), version));
        EXPECT_STREQ(read.fName.Buffer(), "Ink");
        // Before 48 the text brings no UUID over, so the reading style does not share the
        // source's.
        EXPECT_EQ(read.fUUID == source.fUUID, version >= 48);
        EXPECT_FALSE(read.fDefineFillCol || read.fDefineLineWidth || read.fDefineLineCol);
        EXPECT_EQ(read.fFillCol.CountKeys(), 2);
        EXPECT_FLOAT_EQ(read.fLineWidth, 0.015f);
        // The source's 0 comes back from version 27 on; at 26 the result is 1, and at the older
        // versions listed it is 0.
        EXPECT_EQ(read.fLineCaps, version >= 27 ? 0 : version == 26 ? 1 : 0);
        EXPECT_STREQ(read.fBrushName.Buffer(), "Brush5Pencil");
        EXPECT_TRUE(read.fBrushAlign);
        EXPECT_FLOAT_EQ(read.fBrushJitter, 1.5f);
        EXPECT_FALSE(read.fBrushRandomize);
        EXPECT_EQ(read.fBrushTint, version < 17);
        EXPECT_FLOAT_EQ(read.fBrushAngleDrift, version >= 50 ? 0.25f : 0.0f);
        EXPECT_TRUE(read.fBrushMergedAlpha);
        EXPECT_TRUE(read.fBrushRandomOrder);  // not part of the legacy form
    }
}

TEST(MStyle, LegacyBrushNamesOfOldDocuments)
{
    M_Style style(0);
    style.fBrushName = "Brush5Pencil";
    // Version 37 swaps Brush5 for Brush0 in the written text only; the style itself keeps its
    // name. Version 38 writes the name as it is.
    const std::string text = LegacyText(style, 37);
    EXPECT_NE(text.find("\"Brush0Pencil\""), std::string::npos) << text;
    EXPECT_STREQ(style.fBrushName.Buffer(), "Brush5Pencil");
    EXPECT_NE(LegacyText(style, 38).find("\"Brush5Pencil\""), std::string::npos);

    M_Style read(0);
    std::string old = LegacyText(style, 30);
    // At version 30 the writer leaves Brush5 in place, so the other name is put in by hand.
    // Reading at 30 turns Brush0 into Brush5, while reading at 38 keeps Brush0.
    old.replace(old.find("Brush5"), 6, "Brush0");
    ASSERT_TRUE(ReadLegacy(read, old, 30));
    EXPECT_STREQ(read.fBrushName.Buffer(), "Brush5Pencil");
    style.fBrushName = "Brush0Pencil";
    ASSERT_TRUE(ReadLegacy(read, LegacyText(style, 38), 38));
    EXPECT_STREQ(read.fBrushName.Buffer(), "Brush0Pencil");
}

TEST(MStyle, LegacyEffectsAndDamagedEffectIds)
{
    M_Style style(0);
    style.fFillStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleShaded);
    style.fLineStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleVertexGradient);
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = 56;
    EXPECT_TRUE(style.Save(&stream, false, false, nullptr, nullptr));
    const std::string text(stream.Data(), stream.FileSize());
    M_Style read(0);
    ASSERT_TRUE(ReadLegacy(read, text, 56));
    ASSERT_NE(read.fFillStyle, nullptr);
    EXPECT_EQ(read.fFillStyle->StyleID(), kShapeStyleShaded);
    EXPECT_EQ(read.fFillStyle2, nullptr);
    ASSERT_NE(read.fLineStyle, nullptr);
    EXPECT_EQ(read.fLineStyle->StyleID(), kShapeStyleVertexGradient);

    // The search finds the -1 of the missing second fill effect, followed by the 13 of the line
    // effect. Adding 1 to `ids` skips the tab, so that just the two characters of -1 give way to
    // another id.
    const size_t ids = text.rfind("\t-1\n\t13\n");
    ASSERT_NE(ids, std::string::npos) << text;
    for (const char* id : {"4", "77"}) {  // a halo whose values cannot be read; no effect at all
        SCOPED_TRACE(id);
        std::string withEffect = text;
        withEffect.replace(ids + 1, 2, id);
        EXPECT_FALSE(ReadLegacy(read, withEffect, 56));
    }
}

TEST(MStyle, DamagedLegacyStylesFail)
{
    M_Style source(0);
    const std::string text = LegacyText(source, 56);
    // The cuts range from no text at all to one that lacks just the last four characters, since a
    // loss at the very end must be noticed too.
    for (size_t cut : {size_t(0), size_t(5), text.size() / 2, text.size() - 4}) {
        SCOPED_TRACE(cut);
        M_Style read(0);
        EXPECT_FALSE(ReadLegacy(read, text.substr(0, cut), 56));
    }
}

TEST(MStyle, FactoryMakesEffectsOfTheTableOnly)
{
    // The range runs past the table on both sides: the first valid command is the base, the last
    // is base + 13. The unique_ptr frees the effect made in each round.
    for (int command = kShapeStyleCommandPlain - 1; command <= kShapeStyleCommandBase + 14; ++command) {
        SCOPED_TRACE(command);
        std::unique_ptr<M_ShapeStyle> effect(CreateShapeStyleFromMenu(command));
        const bool inTable = command >= kShapeStyleCommandBase && command <= kShapeStyleCommandBase + 13;
        ASSERT_EQ(effect != nullptr, inTable);
        if (effect) {
            EXPECT_EQ(effect->StyleID(), command - kShapeStyleCommandBase);
        }
    }
}

TEST(MStyle, FillMenuItems)
{
    const std::vector<M_ShapeStyleMenuItem> items = FillStyleMenuItems();
    const int commands[] = {10202, 0, 10203, 10205, 10207, 10212, 10213, 10214, 10215, 0, -1000, 10204, 10206};
    ASSERT_EQ(items.size(), std::size(commands));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].fCommand, commands[i]);
        EXPECT_EQ(items[i].fText == nullptr, commands[i] == 0);
        EXPECT_EQ(items[i].fEnabled, commands[i] != -1000);
        EXPECT_EQ(items[i].fChecked, i == 0);
    }
    EXPECT_STREQ(items[7].fText, "/Menus/FillStyle/DropShadow=Drop Shadow");
}

// ---- Brush lookup -----------------------------------------------------------------------

struct FakeTextures {
    // Takes the place of the graphics side with static functions, since M_BrushTextureMaker is
    // filled with function pointers. `live` counts loads less releases, so 0 at the end means that
    // what was loaded has been given back.
    static inline bool current = false;
    static inline int live = 0;
    static inline const PF_image* lastSource = nullptr;
    static bool ContextIsCurrent() { return current; }
    static PF_TextureObject* Load(const PF_image* image)
    {
        ++live;
        lastSource = image;
        // The handle is just the image's address, good for null checks and comparisons; it must
        // never be dereferenced as a texture.
        return reinterpret_cast<PF_TextureObject*>(const_cast<PF_image*>(image));
    }
    static void Release(PF_TextureObject*) { --live; }
    static bool IsValid(const PF_TextureObject*) { return true; }
};

TEST(MStyle, BrushLookupAndTextures)
{
    M_Brush brush("/nonexistent/Dab.png", 0);  // draws a solid square
    // The global list gets the address of a local brush, so the entry has to be taken out again
    // before the test returns.
    ZavoGlobals::BrushList.Add(&brush);
    const M_BrushTextureMaker maker = {FakeTextures::ContextIsCurrent, FakeTextures::Load, FakeTextures::Release,
                                       FakeTextures::IsValid};
    M_Style::SetBrushTextureMaker(&maker);
    {
        // The style lives in this block so that its destructor gives the texture back while the
        // fake functions are still installed.
        M_Style style(0);
        style.fBrushName = "Missing.png";
        style.UpdateBrush(false);
        EXPECT_EQ(style.fBrush, nullptr);

        style.fBrushName = "Dab.png";
        style.UpdateBrush(true);  // no context: no texture, but the images
        EXPECT_EQ(style.fBrush, &brush);
        EXPECT_EQ(style.fBrushMaskImage, &brush.fMaskImage);
        EXPECT_EQ(style.fBrushTexture, nullptr);
        EXPECT_EQ(brush.fMaskImage.fWidth, 64);

        FakeTextures::current = true;
        style.UpdateBrush(true);
        EXPECT_NE(style.fBrushTexture, nullptr);
        EXPECT_EQ(FakeTextures::lastSource, &brush.fMaskImage);
        style.UpdateBrush(true);  // a valid texture is kept
        EXPECT_EQ(FakeTextures::live, 1);

        // The copy starts without texture and images. If it shared the texture and released it
        // too, `live` would end at -1.
        M_Style copy(style);
        EXPECT_EQ(copy.fBrushTexture, nullptr);
        EXPECT_EQ(copy.fBrushMaskImage, nullptr);
    }
    EXPECT_EQ(FakeTextures::live, 0);
    // From here the global state is undone: the flag, the maker, whose table is a local, and the
    // list entry. Index 0 is the right one only if the list was empty before the test.
    FakeTextures::current = false;
    M_Style::SetBrushTextureMaker(nullptr);
    ZavoGlobals::BrushList.RemoveAt(0);
}

}  // namespace
