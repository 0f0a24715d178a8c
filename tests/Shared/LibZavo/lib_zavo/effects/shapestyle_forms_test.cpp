// The effects' own JSON objects and legacy values, their older versions and damaged input.
#include "m_shapestyle.h"

#include "animcolor.h"
#include "animval.h"
#include "effecttestsupport.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshtestsupport.h"
#include "m_curve.h"
#include "m_point.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "ss_angledpen.h"
#include "ss_crayon.h"
#include "ss_gradient.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_shadow.h"
#include "ss_sketchy.h"
#include "ss_soft.h"
#include "ss_splotchy.h"
#include "ss_spots.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <string>

using namespace EffectTest;

namespace {

// Puts the value in a one-key channel, converts the channel in place and reads the key back, so
// expected values in the tests come from AnimVal's own conversion and not from a second copy of
// its formula.
float OldBlurToNew(float value)
{
    AnimVal channel;
    channel.SetValue(0, value);
    channel.ConvertOldBlurToNew();
    return channel.GetValue(0);
}

// The opposite direction, by the same one-key detour. The two conversions are only nearly inverse,
// so a test of a value that is both written and read in older units applies both helpers and does
// not expect the starting value back.
float NewBlurToOld(float value)
{
    AnimVal channel;
    channel.SetValue(0, value);
    channel.ConvertNewBlurToOld();
    return channel.GetValue(0);
}

// Gives the exact text one channel has inside an effect's legacy block. Tests put such pieces
// together with handwritten values to build the text of an older version, or measure them to find
// where the plain values begin.
std::string ChannelText(AnimChannel& channel, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    channel.Save(&stream, true, false);
    return std::string(stream.Data(), stream.FileSize());
}

}  // namespace

// ---- JSON ----------------------------------------------------------------------------------

TEST(ShapeStyleJSON, EveryEffectNamesItsClassButTheAngledPen)
{
    // Indexed by effect id, so the order must follow the ids. A null entry means the object has no
    // "type" member: id 8, the angled pen, and id 13, the vertex gradient, which has nothing to
    // store.
    const char* names[kShapeStyleCount] = {"SS_Shaded",  "SS_Splotchy",   "SS_Soft",    "SS_Spots",    "SS_Halo",
                                           "SS_Gradient", "SS_Texture",   "SS_Sketchy", nullptr,       "SS_Gradient2",
                                           "SS_Texture2", "SS_Shadow",    "SS_Crayon",  nullptr};
    for (int id = 0; id < kShapeStyleCount; ++id) {
        SCOPED_TRACE(id);
        const std::string text = JSON(*Make(id));
        // With a start position of 0, rfind can match only at the very beginning, so "type" has to
        // be the first member of the object and not merely be present.
        if (names[id])
            EXPECT_EQ(text.rfind(std::string(R"({"type":")") + names[id] + "\"", 0), 0u) << text;
        else
            EXPECT_EQ(text.find("\"type\""), std::string::npos) << text;
    }
    // The angled pen's angle is stored under the class name itself, here the default of a quarter
    // of pi. That key takes the place of a "type" member.
    EXPECT_EQ(JSON(*Make(kShapeStyleAngledPen)), R"({"blur_radius":0.016667,"SS_AngledPen":0.785398})");
}

TEST(ShapeStyleJSON, MissingMembersKeepTheDefaults)
{
    SS_AngledPen pen;
    ASSERT_TRUE(ReadJSON(pen, R"({"blur_radius":0.05})"));
    EXPECT_FLOAT_EQ(pen.fRadius, 0.05f);
    EXPECT_FLOAT_EQ(pen.fAngle, 0.7853982f);

    // Only "radial" is given, so the angle stays at three quarters of a turn (4.712389) and the
    // colors stay white and black.
    SS_Gradient gradient;
    ASSERT_TRUE(ReadJSON(gradient, R"({"type":"SS_Gradient","radial":true})"));
    EXPECT_TRUE(gradient.fRadial);
    EXPECT_FLOAT_EQ(gradient.fAngle.GetValue(0), 4.712389f);
    EXPECT_EQ(gradient.fColor1.value, (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(gradient.fColor2.value, (rgb_color{0, 0, 0, 255}));

    SS_Spots spots;
    ASSERT_TRUE(ReadJSON(spots, R"({"angle":1.5})"));
    EXPECT_EQ(spots.fSpotColor, (rgb_color{255, 0, 0, 255}));
    // A second read into the same object. Red becomes 10, then the missing "g" ends the color, so
    // "b":3 and "a":4 are not taken and the old 0, 0 and 255 remain. The angle from the first read
    // survives, because this text does not mention it.
    ASSERT_TRUE(ReadJSON(spots, R"({"spot_color":{"r":10,"b":3,"a":4}})"));
    EXPECT_EQ(spots.fSpotColor, (rgb_color{10, 0, 0, 255}));  // read up to the first member missing
    EXPECT_FLOAT_EQ(spots.fAngle, 1.5f);

    // Stops do not follow the rule of kept defaults: a new gradient has two, yet an object without
    // "gradients" leaves none.
    SS_Gradient2 none;
    ASSERT_TRUE(ReadJSON(none, R"({"type":"SS_Gradient2","gradient_type":2})"));
    EXPECT_EQ(none.CountStops(), 0);
    EXPECT_EQ(none.fGradientType, 2);
    // An empty entry still counts as a stop and gets opaque black, so the number of stops equals
    // the number of array entries.
    ASSERT_TRUE(ReadJSON(none, R"({"gradients":[{},{"location":{"type":"Val","when":[0],"val":[0.5]}}]})"));
    ASSERT_EQ(none.CountStops(), 2);
    EXPECT_EQ(none.fStops[0]->fColor.value, (rgb_color{0, 0, 0, 255}));
}

TEST(ShapeStyleJSON, TextureFileReferencesWinOverPlainPaths)
{
    // The order of preference, one case each: a file reference beats a plain path, a plain path is
    // used when there is no reference, and with neither the path set before the load stays. The
    // bookmark in the second case does not affect the path.
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {R"({"SS_Texture2FileRef":{"relativeTo":"Absolute","path":"/a/ref.png"},"path":"/a/plain.png"})", "/a/ref.png"},
        {R"({"path":"/a/plain.png","bookmark":"AAAA","fill_mode":1})", "/a/plain.png"},
        {R"({"fill_mode":1})", "/old/kept.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SS_Texture2 texture;
        texture.fTexturePath = "/old/kept.png";
        ASSERT_TRUE(ReadJSON(texture, c.text));
        EXPECT_STREQ(texture.fTexturePath.Buffer(), c.path);
    }
    // The older texture class has a reference key of its own, and fill mode 1 means kStretch here,
    // whereas SS_Texture2 stores 1 for kDontRepeat. The two enums must not be exchanged.
    SS_Texture old;
    ASSERT_TRUE(ReadJSON(old, R"({"SS_TextureFileRef":{"relativeTo":"Absolute","path":"/t/x.png"},"fill_mode":1})"));
    EXPECT_STREQ(old.fTexturePath.Buffer(), "/t/x.png");
    EXPECT_EQ(old.fFillMode, SS_Texture::kStretch);
}

TEST(ShapeStyleJSON, StylesReadEffectsByTheirIds)
{
    // The id alone decides whether there is an effect. Id 4 without an object gives an effect with
    // its defaults, -1 gives none even though an object follows, and 14, one past the last known
    // id, makes Load answer false.
    const struct {
        const char* text;
        bool answer;
        int line;  // the line effect's id, -1 for none
    } cases[] = {
        {R"({"line_style_id":8,"line_style":{"blur_radius":0.05,"SS_AngledPen":1.0}})", true, 8},
        {R"({"line_style_id":13,"line_style":{}})", true, 13},
        {R"({"line_style_id":4})", true, 4},
        {R"({"line_style_id":-1,"line_style":{"x":1}})", true, -1},
        {R"({"line_style_id":14,"line_style":{}})", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        M_Style style(0);
        ZavoDocReader reader;
        const std::string text = c.text;
        ASSERT_TRUE(reader.load(text.data(), text.size(), nullptr));
        // Starts as the opposite of the expected answer, so the check below fails if the load
        // never gets as far as assigning it. An unknown id is a false answer at this level, not a
        // read failure, hence the ASSERT_TRUE around every case.
        bool answer = !c.answer;
        ASSERT_TRUE(ZavoDocReader::catchReadFailures(
            [&] { answer = style.Load(reader, false, false, nullptr, nullptr); }, nullptr));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(style.fLineStyle ? style.fLineStyle->StyleID() : -1, c.line);
    }
    M_Style style(0);
    // The style's field is a raw pointer, so release() keeps the temporary unique_ptr from
    // deleting the effect at the end of the statement.
    style.fFillStyle = Make(kShapeStyleVertexGradient).release();
    // An effect with nothing to store still leaves its place in both forms: an empty object in
    // JSON, and in legacy text an empty line of values after the id.
    EXPECT_NE(StyleJSON(style).find(R"("fill_style_id":13,"fill_style":{})"), std::string::npos);
    EXPECT_NE(StyleLegacy(style, 56).find("\t13\n\t\t\n"), std::string::npos) << StyleLegacy(style, 56);
}

// A shape whose style names an effect this version does not know fails the
// load with an error record.
TEST(ShapeStyleJSON, UnknownEffectIdFailsTheDrawingsLoad)
{
    // The smallest drawing with a filled shape: points at heights 0, 1 and 0 joined by one closed
    // curve, whose three segments become the shape's edges.
    M_Mesh source;
    for (int i = 0; i < 3; ++i)
        AddTestPoint(source, float(i), float(i % 2));
    AddTestCurve(source, {0, 1, 2}, true);
    M_Shape* shape = new M_Shape(0);
    source.TakeShape(shape);
    for (int s = 0; s < 3; ++s)
        shape->AddEdge(0, s);
    // Menu commands number the effects from a common base, so base plus id creates the effect with
    // that id.
    shape->fMyStyle.fFillStyle = CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleGradient2);
    ZavoDocWriter writer(true);
    source.Save(writer, nullptr);
    std::string text(writer.text(), writer.length());
    const size_t id = text.find(R"("fill_style_id":9)");
    ASSERT_NE(id, std::string::npos);
    // The 17 characters are the whole of "fill_style_id":9 with its quotes. Only the id changes,
    // and the rest of the document stays as the writer made it, so the failure can come from
    // nothing else.
    text.replace(id, 17, R"("fill_style_id":14)");

    M_Mesh read;
    ZavoDocReader reader;
    ASSERT_TRUE(reader.load(text.data(), text.size(), nullptr));
    PF_Error* error = nullptr;
    // The style itself only answers false for an unknown id. The mesh load turns that answer into
    // a read failure, which is what makes the drawing fail with a reason.
    EXPECT_FALSE(ZavoDocReader::catchReadFailures([&] { read.Load(reader, false, nullptr, nullptr); }, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error->Reason().Buffer()).find("Bad value of style"), std::string::npos)
        << error->Reason().Buffer();
    // The error record belongs to the caller once catchReadFailures has filled the pointer.
    delete error;
}

TEST(ShapeStyleJSON, ValuesOfTheWrongKindAreErrors)
{
    // No value is coerced. Whole numbers refuse strings and fractions (2.5 for "amp", 1.5 for
    // "rand_seed"), flags refuse 0, 1 and null, and animated settings such as "blur" and "density"
    // refuse a bare number, since they need a channel object.
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {kShapeStyleShaded, R"({"blur":0.5})"},
        {kShapeStyleShaded, R"({"color":{"type":"Color","when":[0],"val":[3]}})"},
        {kShapeStyleShaded, R"({"shadow_only":1})"},
        {kShapeStyleSplotchy, R"({"amp":"24"})"},
        {kShapeStyleSplotchy, R"({"amp":2.5})"},
        {kShapeStyleSplotchy, R"({"scale":"2"})"},
        {kShapeStyleSoft, R"({"blur_radius":[1]})"},
        {kShapeStyleSpots, R"({"spot_color":[255,0,0,255]})"},
        {kShapeStyleSpots, R"({"spot_color":{"r":"x"}})"},
        {kShapeStyleHalo, R"({"halo_only":null})"},
        {kShapeStyleGradient, R"({"angle":"north"})"},
        {kShapeStyleTexture, R"({"SS_TextureFileRef":"/a.png"})"},
        {kShapeStyleTexture, R"({"path":5})"},
        {kShapeStyleSketchy, R"({"blur_radius":{}})"},
        {kShapeStyleAngledPen, R"({"SS_AngledPen":true})"},
        {kShapeStyleGradient2, R"({"gradients":{}})"},
        {kShapeStyleGradient2, R"({"gradients":[1]})"},
        {kShapeStyleGradient2, R"({"gradients":[{"color":7}]})"},
        {kShapeStyleTexture2, R"({"through_alpha":"yes"})"},
        {kShapeStyleTexture2, R"({"bookmark":[]})"},
        {kShapeStyleShadow, R"({"threshold":0})"},
        {kShapeStyleCrayon, R"({"rand_seed":1.5})"},
        {kShapeStyleCrayon, R"({"density":0.9})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new effect for each case, so a partly finished load cannot influence the next one.
        auto effect = Make(c.id);
        std::string reason;
        EXPECT_FALSE(ReadJSON(*effect, c.text, &reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(ShapeStyleJSON, ActionsTakeTheEditsOfTheChannelsRead)
{
    for (int id : {kShapeStyleShaded, kShapeStyleSoft, kShapeStyleHalo, kShapeStyleGradient, kShapeStyleGradient2,
                   kShapeStyleShadow, kShapeStyleCrayon}) {
        SCOPED_TRACE(id);
        auto effect = MakeAnimated(id);
        auto fromJSON = Make(id);
        ASSERT_TRUE(ReadJSON(*fromJSON, JSON(*effect), nullptr, "Walk"));
        auto fromText = Make(id);
        ASSERT_TRUE(ReadLegacy(*fromText, Legacy(*effect, 56), 56, "Walk"));
        for (M_ShapeStyle* read : {fromJSON.get(), fromText.get()}) {
            // The gradient is loaded in both forms with the action name, but its channels are left
            // out of the check of active actions.
            const int count = id == kShapeStyleGradient ? 0 : read->CountChannels();
            for (int i = 0; i < count; ++i) {
                AnimChannel* channel = read->GetChannel(i);
                ASSERT_NE(channel->fActiveAction, nullptr) << i;
                EXPECT_STREQ(channel->fActiveAction->fName.Buffer(), "Walk");
            }
        }
        // The same text without an action name must leave the channels with no active action,
        // which shows that the action comes from the caller and not from the stored channels.
        auto plain = Make(id);
        ASSERT_TRUE(ReadLegacy(*plain, Legacy(*effect, 56), 56));
        for (int i = 0; i < plain->CountChannels(); ++i)
            EXPECT_EQ(plain->GetChannel(i)->fActiveAction, nullptr);
    }
}

// ---- Legacy text --------------------------------------------------------------------------

TEST(ShapeStyleLegacy, EveryEffectGoesRoundAtTheCurrentVersion)
{
    for (int id = 0; id < kShapeStyleCount; ++id) {
        SCOPED_TRACE(id);
        auto source = MakeAnimated(id);
        auto read = Make(id);
        // The comparison is made in JSON and not in legacy text, so a setting that the legacy form
        // drops on both writing and reading still shows up as a difference.
        ASSERT_TRUE(ReadLegacy(*read, Legacy(*source, 56), 56));
        EXPECT_EQ(JSON(*read), JSON(*source));
    }
}

// Cut anywhere before its last value, an effect's text fails to load; no cut crashes.
TEST(ShapeStyleLegacy, TruncatedValuesFail)
{
    for (int id = 0; id < kShapeStyleCount; ++id) {
        SCOPED_TRACE(id);
        const std::string text = Legacy(*MakeAnimated(id), 56);
        size_t lastToken = text.find_last_not_of(" \t\n");
        if (lastToken == std::string::npos)
            continue;  // the vertex gradient stores nothing
        // Walks back to the first character of the last value. In "0.5 12 " the search above stops
        // at index 5 and this loop at 4, so cuts 0 to 4 leave out "12" entirely.
        while (lastToken > 0 && !std::isspace(static_cast<unsigned char>(text[lastToken - 1])))
            --lastToken;
        for (size_t cut = 0; cut < text.size(); ++cut) {
            auto effect = Make(id);
            const bool read = ReadLegacy(*effect, text.substr(0, cut), 56);
            // A cut inside the last value can leave a shorter one that still parses, such as "1"
            // from "12", so beyond this point only surviving the load is tested, not its answer.
            if (cut <= lastToken) {
                ASSERT_FALSE(read) << cut;
            }
        }
    }
}

TEST(ShapeStyleLegacy, StopCountsBeyondTheDataEndTheLoad)
{
    SS_Gradient2 gradient;
    // The count promises two billion stops but no data follows. At most one stop may exist
    // afterwards, so stops have to be added as they are read and not allocated from the count.
    EXPECT_FALSE(ReadLegacy(gradient, "0 true 2000000000\n", 56));
    EXPECT_LE(gradient.CountStops(), 1);
    // A negative count is no error: it reads as an empty list and removes the stops held before.
    ASSERT_TRUE(ReadLegacy(gradient, "1 false -3\n", 56));
    EXPECT_EQ(gradient.CountStops(), 0);
}

TEST(ShapeStyleLegacy, PlainNumbersOfTheEarliestVersions)
{
    SS_Shaded shaded;
    // In order: angle, offset, blur, four color parts and shadow only. Color parts are clamped to
    // 0 to 255, so 300 becomes 255 and -4 becomes 0. There is no threshold value, and the flag
    // stays false.
    ASSERT_TRUE(ReadLegacy(shaded, "0.5 0.02 0.01 300 -4 20 128 true", 15));
    EXPECT_FLOAT_EQ(shaded.fAngle.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(shaded.fOffset.GetValue(0), 0.02f);
    EXPECT_FLOAT_EQ(shaded.fBlur.GetValue(0), OldBlurToNew(0.01f));
    EXPECT_EQ(shaded.fColor.GetValue(0).AsColorStruct(), (rgb_color{255, 0, 20, 128}));
    EXPECT_TRUE(shaded.fShadowOnly);
    EXPECT_FALSE(shaded.fThreshold);

    SS_Halo halo;
    // Of the two sizes only the second, the blur, converts from the older units; the halo radius
    // is taken as stored.
    ASSERT_TRUE(ReadLegacy(halo, "0.03 0.02 0 255 0 64 true", 15));
    EXPECT_FLOAT_EQ(halo.fHaloRadius.GetValue(0), 0.03f);
    EXPECT_FLOAT_EQ(halo.fBlurRadius.GetValue(0), OldBlurToNew(0.02f));
    EXPECT_EQ(halo.fHaloColor.GetValue(0).AsColorStruct(), (rgb_color{0, 255, 0, 64}));
    EXPECT_TRUE(halo.fHaloOnly);

    SS_Soft soft;
    ASSERT_TRUE(ReadLegacy(soft, "0.04", 15));
    EXPECT_FLOAT_EQ(soft.fBlurRadius.GetValue(0), OldBlurToNew(0.04f));
    EXPECT_FALSE(ReadLegacy(soft, "0.04", 16));  // a channel from version 16 on
}

// Blur sizes are in the older units up to version 37 and written so at exactly 37;
// threshold flags come at 38.
TEST(ShapeStyleLegacy, BlurUnitsAndThresholdsByVersion)
{
    SS_Shaded shaded;
    shaded.fBlur.SetValue(0, 0.02f);
    shaded.fBlur.SetValue(10, 0.3f);
    shaded.fThreshold = true;
    // Holds the same blur already converted by hand. Saving at 36 does not convert, so its text
    // must equal what the first effect writes at 37, where the writer converts by itself.
    SS_Shaded inOldUnits;
    inOldUnits.fBlur.SetValue(0, NewBlurToOld(0.02f));
    inOldUnits.fBlur.SetValue(10, NewBlurToOld(0.3f));
    inOldUnits.fThreshold = true;
    EXPECT_EQ(Legacy(shaded, 37), Legacy(inOldUnits, 36));
    EXPECT_FLOAT_EQ(shaded.fBlur.GetValue(0), 0.02f);  // the effect keeps its own units
    EXPECT_NE(Legacy(shaded, 38), Legacy(inOldUnits, 38));  // only 37 is written in the older units
    for (int version : {30, 37, 38, 56}) {
        SCOPED_TRACE(version);
        const std::string text = Legacy(shaded, version);
        EXPECT_EQ(text.substr(text.size() - 5) == "true ", version >= 38) << text;  // shadow only is false
        SS_Shaded read;
        ASSERT_TRUE(ReadLegacy(read, text, version));
        EXPECT_EQ(read.fThreshold, version >= 38);
        // Writing converts only at 37 but reading converts up to 37. At 30 the text therefore
        // holds 0.3 and is read as an older value, at 37 both conversions apply, and from 38 on
        // 0.3 comes back as it was.
        const float stored = version == 37 ? NewBlurToOld(0.3f) : 0.3f;
        EXPECT_NEAR(read.fBlur.GetValue(10), version <= 37 ? OldBlurToNew(stored) : stored, 1e-6f);
    }
    // The two sides of the change for the other effects with blur. The expected sizes are their
    // defaults, 1/486 for the shadow and 4/486 for the halo.
    for (int version : {37, 38}) {
        SCOPED_TRACE(version);
        SS_Soft soft;
        soft.fThreshold = true;
        SS_Soft readSoft;
        ASSERT_TRUE(ReadLegacy(readSoft, Legacy(soft, version), version));
        EXPECT_EQ(readSoft.fThreshold, version >= 38);
        SS_Shadow shadow;
        shadow.fThreshold = true;
        SS_Shadow readShadow;
        ASSERT_TRUE(ReadLegacy(readShadow, Legacy(shadow, version), version));
        EXPECT_EQ(readShadow.fThreshold, version >= 38);
        EXPECT_NEAR(readShadow.fBlur.GetValue(0),
                    version == 37 ? OldBlurToNew(NewBlurToOld(0.002057613f)) : 0.002057613f, 1e-6f);
        SS_Halo halo;
        SS_Halo readHalo;
        ASSERT_TRUE(ReadLegacy(readHalo, Legacy(halo, version), version));
        EXPECT_NEAR(readHalo.fBlurRadius.GetValue(0),
                    version == 37 ? OldBlurToNew(NewBlurToOld(0.008230452f)) : 0.008230452f, 1e-6f);
    }
}

TEST(ShapeStyleLegacy, SketchyRadiusUnits)
{
    SS_Sketchy sketchy;
    // The same text means different sizes by version: at 37 this stretch of the map multiplies by
    // 0.6 and gives 1.2/486, while at 38 the number is taken as it is.
    const std::string twoUnits = "0.0041152263";  // 2 / 486
    ASSERT_TRUE(ReadLegacy(sketchy, twoUnits, 37));
    EXPECT_NEAR(sketchy.fBlurRadius, 0.6f * 2.0f / 486.0f, 1e-9f);
    ASSERT_TRUE(ReadLegacy(sketchy, twoUnits, 38));
    EXPECT_NEAR(sketchy.fBlurRadius, 2.0f / 486.0f, 1e-9f);
    // Beyond the last breakpoint the older radius was four times ours.
    ASSERT_TRUE(ReadLegacy(sketchy, "1", 37));
    EXPECT_FLOAT_EQ(sketchy.fBlurRadius, 0.25f);

    sketchy.fBlurRadius = 1.0f / 486.0f;
    const std::string text = Legacy(sketchy, 37);
    float written = 0.0f;
    // from_chars stops at the first character that is not part of the number, so the separator
    // after the value does no harm.
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), written).ec, std::errc());
    EXPECT_NEAR(written, 4.8f / 486.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sketchy.fBlurRadius, 1.0f / 486.0f);
    // Shows why this radius does not survive a trip through version 37: 1/486 is written as
    // 4.8/486, which reads back as 1.008/486. For large radii the factor of four holds in both
    // directions.
    EXPECT_NEAR(SS_Sketchy::OldRadiusToNew(4.8f / 486.0f), 1.008f / 486.0f, 1e-8f);
    EXPECT_FLOAT_EQ(SS_Sketchy::NewRadiusToOld(0.2f), 0.8f);
}

TEST(ShapeStyleLegacy, CrayonSettingsByVersion)
{
    SS_Crayon source;
    source.fClearBackground = true;
    source.fReduceRandomization = true;
    source.fRandSeed = 4242;
    // Written once and used for all three versions, so the cases differ only in the plain values
    // that follow the two channels.
    const std::string channels =
        ChannelText(source.fLineWidth, 28) + "\t\t" + ChannelText(source.fDensity, 28) + "\t\t";
    const struct {
        int version;
        const char* tail;
        bool reduce;
        int seed;
    } cases[] = {
        {28, "true ", false, 77},
        {30, "true true ", true, 77},
        {31, "true true 4242 ", true, 4242},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SS_Crayon read;
        // Both start at values that reveal what the load does with a missing setting: at 28 the
        // flag is reset to false, while a seed missing before 31 keeps its 77.
        read.fReduceRandomization = true;
        read.fRandSeed = 77;
        ASSERT_TRUE(ReadLegacy(read, channels + c.tail, c.version));
        EXPECT_TRUE(read.fClearBackground);
        EXPECT_EQ(read.fReduceRandomization, c.reduce);
        EXPECT_EQ(read.fRandSeed, c.seed);
    }
    // Writing does not depend on the version here, unlike reading: a text saved at 28 carries two
    // values that a reader at 28 does not take.
    EXPECT_EQ(Legacy(source, 28).substr(channels.size()), "true true 4242 ");  // always every value
    // The stored seed is the one of the next draws.
    SS_Crayon seeded;
    ASSERT_TRUE(ReadLegacy(seeded, Legacy(source, 56), 56));
    EXPECT_EQ(seeded.fRandSeed, 4242);
}

TEST(ShapeStyleLegacy, GradientTransparencyAndTextureBookmarksByVersion)
{
    SS_Gradient2 gradient;
    gradient.fThroughAlpha = true;
    const std::string stops = ChannelText(gradient.fStops[0]->fLocation, 27) + "\t\t" +
                              ChannelText(gradient.fStops[0]->fColor, 27) + "\t\t";
    SS_Gradient2 read;
    read.fThroughAlpha = true;
    // At 27 the type is followed directly by the stop count. The missing transparency flag is
    // reset to false, not kept from before, and the single stop replaces the two defaults.
    ASSERT_TRUE(ReadLegacy(read, "3 1\n" + stops, 27));
    EXPECT_FALSE(read.fThroughAlpha);
    EXPECT_EQ(read.fGradientType, SS_Gradient2::kAngle);
    EXPECT_EQ(read.CountStops(), 1);
    // Reading into the same gradient replaces its stop: the count becomes 2, not 3.
    ASSERT_TRUE(ReadLegacy(read, Legacy(gradient, 28), 28));
    EXPECT_TRUE(read.fThroughAlpha);
    EXPECT_EQ(read.CountStops(), 2);
    EXPECT_EQ(Legacy(gradient, 56).substr(0, 9), "0 true 2\n");

    SS_Texture2 texture;
    texture.fTexturePath = "/t/grain.png";
    texture.fFillMode = SS_Texture2::kDontRepeat;
    texture.fThroughAlpha = true;
    // Version 38 adds two values at once, the transparency flag and the bookmark, which is written
    // as an empty quoted string.
    EXPECT_EQ(Legacy(texture, 37), "\"/t/grain.png\" 1 ");
    EXPECT_EQ(Legacy(texture, 38), "\"/t/grain.png\" 1 true \"\" ");
    SS_Texture2 readTexture;
    ASSERT_TRUE(ReadLegacy(readTexture, "\"/t/grain.png\" 1 ", 37));
    EXPECT_FALSE(readTexture.fThroughAlpha);
    EXPECT_EQ(readTexture.fFillMode, 1);
    // The bookmark has to be consumed even though it does not change the path. Without it the same
    // values fail at 38, as the last check on this texture shows.
    ASSERT_TRUE(ReadLegacy(readTexture, "\"/t/x.png\" 0 true \"ignored bookmark\" ", 38));
    EXPECT_STREQ(readTexture.fTexturePath.Buffer(), "/t/x.png");
    EXPECT_TRUE(readTexture.fThroughAlpha);
    EXPECT_FALSE(ReadLegacy(readTexture, "\"/t/x.png\" 0 true ", 38));

    // The older texture has no transparency flag, so at 38 it gains only the bookmark. Here too
    // the bookmark is required: a text with just path and mode loads at 37 and fails at 38.
    SS_Texture old;
    old.fTexturePath = "/t/grain.png";
    EXPECT_EQ(Legacy(old, 37), "\"/t/grain.png\" 0 ");
    EXPECT_EQ(Legacy(old, 38), "\"/t/grain.png\" 0 \"\" ");
    ASSERT_TRUE(ReadLegacy(old, "\"/t/y.png\" 1 ", 37));
    EXPECT_STREQ(old.fTexturePath.Buffer(), "/t/y.png");
    EXPECT_FALSE(ReadLegacy(old, "\"/t/y.png\" 1 ", 38));
}
