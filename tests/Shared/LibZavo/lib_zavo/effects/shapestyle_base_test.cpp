// The effect table, the base's operations and what every effect answers.
#include "m_shapestyle.h"

#include "animcolor.h"
#include "animval.h"
#include "effecttestsupport.h"
#include "m_style.h"
#include "pf_image.h"
#include "pf_secureaccess.h"
#include "ss_angledpen.h"
#include "ss_crayon.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_shadow.h"
#include "ss_sketchy.h"
#include "ss_spots.h"
#include "ss_texture.h"
#include "ss_texture2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace EffectTest;

// A row ties an id to the answers of the effect Make builds for it. StyleID has to give the same
// id back, so an id wired to the wrong class shows up here first.
TEST(ShapeStyleTable, EachIdMakesItsKindWithItsAnswers)
{
    const struct {
        int id;
        bool positionDependent;
        bool onCanvas;
        int channels;  // in the default settings
    } table[] = {
        {0, false, true, 4},  {1, false, false, 0}, {2, false, false, 1}, {3, false, false, 0},
        {4, false, false, 3}, {5, false, false, 0}, {6, false, false, 0}, {7, false, false, 0},
        {8, false, false, 0}, {9, true, true, 4},   {10, true, true, 0},  {11, false, false, 4},
        {12, false, false, 2}, {13, true, true, 0},
    };
    // A new effect id stops this from compiling until it has a row. It also fixes the count at 14,
    // which is why 14 is the first id past the end in the last loop.
    static_assert(std::size(table) == kShapeStyleCount);
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        auto effect = Make(row.id);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->StyleID(), row.id);
        EXPECT_EQ(effect->IsPositionDependent(), row.positionDependent);
        EXPECT_EQ(effect->CanDisplayOnCanvas(), row.onCanvas);
        EXPECT_EQ(effect->CountChannels(), row.channels);
        // Valid channel indices run from 0 to channels - 1, and both neighbours must answer null
        // instead of reading out of range. For an effect without channels, index 0 is already past
        // the end and the loop below does nothing.
        EXPECT_EQ(effect->GetChannel(-1), nullptr);
        EXPECT_EQ(effect->GetChannel(row.channels), nullptr);
        for (int i = 0; i < row.channels; ++i)
            EXPECT_NE(effect->GetChannel(i), nullptr) << i;
        // The soft edge reaches twice its blur radius, the shaded effect as far as
        // its offset, the shadow its offset and twice its blur, the crayon twice
        // its line width; the rest stay inside.
        const float padding = row.id == kShapeStyleSoft     ? 2.0f * 0.016460905f
                              : row.id == kShapeStyleShaded ? 0.033333335f
                              : row.id == kShapeStyleShadow ? 0.008230452f + 2.0f * 0.002057613f
                              : row.id == kShapeStyleCrayon ? 2.0f * 0.020576132f
                                                            : 0.0f;
        // The shadow, for example, expects 0.008230452 + 2 * 0.002057613 = 0.012345678, and the
        // crayon 2 * 0.020576132 = 0.041152264. An effect whose reach depends on a setting needs
        // its own branch above, or it is held to 0.
        EXPECT_FLOAT_EQ(effect->Padding(), padding);
        EXPECT_EQ(effect->Duration(), 0);
        const bool textured = row.id == kShapeStyleTexture || row.id == kShapeStyleTexture2;
        // Null means that the effect has no file at all. A texture without a path still answers
        // with a string, so callers can tell the two apart. The access argument is optional.
        EXPECT_EQ(effect->Path(nullptr) != nullptr, textured);
    }
    for (int id : {-1, 14, 10203})
        EXPECT_EQ(Make(id), nullptr) << id;
}

// These values are what a new effect starts with, before any frame is evaluated. The casts are
// unchecked and rely on Make returning the class that belongs to the id.
TEST(ShapeStyleTable, DefaultSettings)
{
    auto shaded = Make(kShapeStyleShaded);
    auto& s = static_cast<SS_Shaded&>(*shaded);
    // The angle is in radians: 2.3561945 is three quarters of pi, or 135 degrees.
    EXPECT_FLOAT_EQ(s.fAngle.value, 2.3561945f);
    EXPECT_FLOAT_EQ(s.fOffset.value, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(s.fBlur.value, 4.0f / 243.0f);
    EXPECT_EQ(s.fColor.value, (rgb_color{0, 0, 0, 128}));
    // -1 matches no real frame, so the first SetCurFrame, even for frame 0, evaluates the channels
    // instead of taking them as up to date.
    EXPECT_EQ(s.fLastFrame, -1);

    auto gradient = Make(kShapeStyleGradient2);
    auto& g = static_cast<SS_Gradient2&>(*gradient);
    ASSERT_EQ(g.CountStops(), 2);
    EXPECT_EQ(g.fStops[0]->fLocation.value, 0.0f);
    EXPECT_EQ(g.fStops[0]->fColor.value, (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(g.fStops[1]->fLocation.value, 1.0f);
    EXPECT_EQ(g.fStops[1]->fColor.value, (rgb_color{0, 0, 0, 255}));

    // The scripts' constructors key their arguments at frame 0.
    SS_Halo halo(0.1f, 0.2f, rgb_color{1, 2, 3, 4}, true);
    // Some checks read the key at frame 0 and others the current value. The constructor has to
    // fill both, since no SetCurFrame runs in between.
    EXPECT_FLOAT_EQ(halo.fHaloRadius.GetValue(0), 0.1f);
    EXPECT_FLOAT_EQ(halo.fBlurRadius.value, 0.2f);
    EXPECT_EQ(halo.fHaloColor.value, (rgb_color{1, 2, 3, 4}));
    EXPECT_TRUE(halo.fHaloOnly);
    SS_Shadow shadow(1.0f, 0.5f, 0.25f, rgb_color{9, 8, 7, 6});
    EXPECT_FLOAT_EQ(shadow.fOffset.value, 0.5f);
    EXPECT_EQ(shadow.fColor.GetValue(0).AsColorStruct(), (rgb_color{9, 8, 7, 6}));
    EXPECT_FALSE(shadow.fThreshold);
    EXPECT_EQ(shadow.fLastFrame, -1);
    EXPECT_EQ(SS_Halo().fHaloColor.value, (rgb_color{255, 255, 0, 255}));

    // Whole strings are compared, so the field order, the six decimals and the space after the
    // last field are all part of the format. A colour is written as four numbers in the order red,
    // green, blue, alpha.
    EXPECT_EQ(Legacy(*Make(kShapeStyleSplotchy), 56), "24 0.133333 true ");
    EXPECT_EQ(Legacy(*Make(kShapeStyleSpots), 56), "0.066667 0.016667 0.133333 0.033333 0.785398 255 0 0 255 ");
    EXPECT_EQ(Legacy(*Make(kShapeStyleAngledPen), 56), "0.016667 0.785398 ");
    // An effect without settings writes nothing in the old format, but still an empty object in
    // JSON.
    EXPECT_EQ(Legacy(*Make(kShapeStyleVertexGradient), 56), "");
    EXPECT_EQ(JSON(*Make(kShapeStyleVertexGradient)), "{}");
}

// An effect that draws through Process only, recording what reaches it.
class ProcessOnly final : public M_ShapeStyle {
public:
    M_ShapeStyle* Clone() const override { return new ProcessOnly(); }
    int StyleID() const override { return 99; }
    // The shape image is kept as a pointer because the test checks its identity. The scratch
    // record is copied, since the one passed in is not the caller's own and need not outlive the
    // call.
    void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc*, float scale) override
    {
        fShape = shapeImage;
        fArea = area;
        fScratch = *scratch;
        fScale = scale;
    }
    const PF_image* fShape = nullptr;
    PF_Rect fArea;
    PF_image fScratch;
    float fScale = 0.0f;
};

// The base's Process2 is the bridge for effects that only implement Process. It moves the area to
// the origin and narrows the scratch image to the area's size before passing both on.
TEST(ShapeStyleBase, Process2HandsProcessTheAreaAtTheOrigin)
{
    uint8_t shapePixels[4 * 6 * 5] = {};
    uint8_t scratchPixels[4 * 40 * 30] = {};
    PF_image shapeImage{shapePixels, 6, 5, 32, 4, 24};
    PF_image scratch{scratchPixels, 40, 30, 32, 4, 160};
    ProcessOnly effect;
    // Both edges belong to the rectangle: columns 5 to 10 are 6 pixels and rows 7 to 11 are 5, the
    // size of the shape image. Moved to the origin, its right and bottom become 5 and 4.
    const PF_Rect area(5, 7, 10, 11);
    effect.Process2(nullptr, &shapeImage, area, PF_BBox(), &scratch, nullptr, nullptr, 2.0f, nullptr, true, nullptr);
    EXPECT_EQ(effect.fShape, &shapeImage);
    EXPECT_EQ(effect.fArea.left, 0);
    EXPECT_EQ(effect.fArea.top, 0);
    EXPECT_EQ(effect.fArea.right, 5);
    EXPECT_EQ(effect.fArea.bottom, 4);
    EXPECT_EQ(effect.fScratch.fPixels, scratchPixels);  // its top-left corner
    EXPECT_EQ(effect.fScratch.fWidth, 6);
    EXPECT_EQ(effect.fScratch.fHeight, 5);
    // The narrowed record shares the caller's pixels, so a row step still covers the full 40
    // pixels of 4 bytes. A step of 24 would make the rows overlap.
    EXPECT_EQ(effect.fScratch.fRowBytes, 160);
    EXPECT_EQ(effect.fScratch.fDepth, 32);
    EXPECT_EQ(effect.fScale, 2.0f);
    EXPECT_EQ(scratch.fWidth, 40);  // the caller's record stays
}

// Both written forms must match, so a setting that Clone forgets is noticed as soon as either
// format stores it.
TEST(ShapeStyleBase, ClonesAreEqualAndIndependent)
{
    for (int id = 0; id < kShapeStyleCount; ++id) {
        SCOPED_TRACE(id);
        auto source = MakeAnimated(id);
        std::unique_ptr<M_ShapeStyle> copy(source->Clone());
        ASSERT_NE(copy.get(), source.get());
        EXPECT_EQ(copy->StyleID(), id);
        EXPECT_EQ(JSON(*copy), JSON(*source));
        EXPECT_EQ(Legacy(*copy, 56), Legacy(*source, 56));
        if (copy->CountChannels() > 0) {
            auto* channel = copy->GetChannel(0);
            EXPECT_NE(channel, source->GetChannel(0));
            // If the clone shared this channel with its source, the edit would change both texts
            // alike and the comparison below would fail.
            channel->DeleteKey(12);
            channel->AddKey(7);
            EXPECT_NE(JSON(*copy), JSON(*source));
        }
    }
}

// The effect owns its access object, so a clone needs one of its own for the same path. The file
// does not have to exist, as only the path and the objects are compared.
TEST(ShapeStyleBase, TextureClonesCopyTheAccessObject)
{
    SS_Texture2 texture;
    PF_Path file("/nonexistent/clouds.png");
    texture.fTexturePath = file;
    texture.fTextureAccess = std::make_unique<PF_SecureAccess>(file, nullptr, true);
    std::unique_ptr<M_ShapeStyle> copy(texture.Clone());
    PF_SecureAccess* access = nullptr;
    EXPECT_STREQ(copy->Path(&access), "/nonexistent/clouds.png");
    ASSERT_NE(access, nullptr);
    EXPECT_NE(access, texture.fTextureAccess.get());
    EXPECT_STREQ(access->Path().Buffer(), "/nonexistent/clouds.png");

    // A new path drops the access object, which belonged to the old file. A null path is stored as
    // an empty string, so Path never turns null for a texture.
    copy->SetPath("/elsewhere/b.png");
    EXPECT_STREQ(copy->Path(&access), "/elsewhere/b.png");
    EXPECT_EQ(access, nullptr);
    copy->SetPath(nullptr);
    EXPECT_STREQ(copy->Path(nullptr), "");
    SS_Texture plain;
    // The temporary clone lives until the comparison is done, so the returned text is still valid.
    // The std::string makes this a comparison of contents, not of addresses.
    EXPECT_EQ(std::unique_ptr<M_ShapeStyle>(plain.Clone())->Path(&access), std::string(""));
    EXPECT_EQ(access, nullptr);
}

TEST(ShapeStyleBase, FrameEvaluationIsCachedPerFrame)
{
    auto effect = MakeAnimated(kShapeStyleShaded);
    auto& shaded = static_cast<SS_Shaded&>(*effect);
    shaded.SetCurFrame(12, kMuteHonoured);
    EXPECT_FLOAT_EQ(shaded.fAngle.value, 1.25f);
    EXPECT_EQ(shaded.fColor.value, (rgb_color{200, 100, 50, 64}));
    // The key now says 3 and the current value 99. Whichever one shows after the next call tells
    // whether the channel was evaluated. Editing a key therefore does not show until another frame
    // has been visited.
    shaded.fAngle.SetValue(12, 3.0f);
    shaded.fAngle.value = 99.0f;
    shaded.SetCurFrame(12, kMuteHonoured);
    EXPECT_FLOAT_EQ(shaded.fAngle.value, 99.0f);  // the same frame is not evaluated again
    shaded.SetCurFrame(30, kMuteHonoured);
    shaded.SetCurFrame(12, kMuteHonoured);
    EXPECT_FLOAT_EQ(shaded.fAngle.value, 3.0f);

    // Each step from here also changes the frame, so the cache cannot hide the effect of muting.
    // With kMuteIgnored the muted channel gives its key at frame 12 again.
    shaded.fAngle.Mute(true);
    shaded.SetCurFrame(30, kMuteHonoured);
    EXPECT_FLOAT_EQ(shaded.fAngle.value, 0.5f);  // a muted channel shows frame 0
    shaded.SetCurFrame(12, kMuteIgnored);
    EXPECT_FLOAT_EQ(shaded.fAngle.value, 3.0f);

    // A style evaluates its effects with its own colours.
    M_Style style(0);
    style.fFillStyle = MakeAnimated(kShapeStyleSoft).release();
    style.SetCurFrame(12, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(static_cast<AnimVal*>(style.fFillStyle->GetChannel(0))->value, 0.05f);
}

TEST(ShapeStyleBase, DurationsOfTheTwoGradients)
{
    EXPECT_EQ(MakeAnimated(kShapeStyleGradient)->Duration(), 30);
    EXPECT_EQ(MakeAnimated(kShapeStyleGradient2)->Duration(), 30);
    EXPECT_EQ(MakeAnimated(kShapeStyleShaded)->Duration(), 0);  // the timeline counts its channels itself
    // With no stops there is no last key to look for and index 0 is already out of range, so all
    // three calls must cope with an empty list.
    SS_Gradient2 empty;
    empty.fStops.clear();
    EXPECT_EQ(empty.Duration(), 0);
    EXPECT_EQ(empty.CountChannels(), 0);
    EXPECT_EQ(empty.GetChannel(0), nullptr);
}

// SetCurFrame reorders fStops itself by the locations at that frame. An index into the list, or a
// channel number, may therefore mean another stop after a frame change.
TEST(ShapeStyleGradient2, StopsFollowTheirLocationsInOrder)
{
    SS_Gradient2 gradient;
    gradient.fStops.clear();
    const float locations[] = {0.75f, 0.25f, 0.5f, 0.25f, 0.0f};
    for (size_t i = 0; i < std::size(locations); ++i) {
        gradient.fStops.push_back(std::make_unique<GradientStop>());
        gradient.fStops[i]->fLocation.SetValue(0, locations[i]);
        gradient.fStops[i]->fLocation.SetValue(10, 1.0f - locations[i]);
        // The red value holds the index at which the stop was added, so the digits read back below
        // show where each stop went. Its only key is at frame 0 and holds at frame 10 too.
        gradient.fStops[i]->fColor.SetValue(0, rgb_color{uint8_t(i), 0, 0, 255});
    }
    gradient.SetCurFrame(0, kMuteHonoured);
    std::string order;
    for (const auto& stop : gradient.fStops)
        order += std::to_string(stop->fColor.value.r);
    EXPECT_EQ(order, "41320");  // the two stops at 0.25 keep their order
    // Each stop takes two channels in the current order, location at 2k and colour at 2k + 1.
    // Channel 8 is thus the location of stop 4, and 10 is the first index past five stops.
    EXPECT_EQ(gradient.GetChannel(1), &gradient.fStops[0]->fColor);
    EXPECT_EQ(gradient.GetChannel(8), &gradient.fStops[4]->fLocation);
    EXPECT_EQ(gradient.GetChannel(10), nullptr);

    // Locations are now 0.25, 0.75, 0.5, 0.75 and 1 for stops 0 to 4. Sorting starts from the
    // order left by frame 0, so the sort has to be stable for equal locations to give a fixed
    // result.
    gradient.SetCurFrame(10, kMuteHonoured);
    order.clear();
    for (const auto& stop : gradient.fStops)
        order += std::to_string(stop->fColor.value.r);
    EXPECT_EQ(order, "02134");  // 1 and 3 meet at 0.75 in their current order
}

// A gradient made from the menu has three stops, unlike the two of a plain one, and only the
// middle one takes the style's colour. Effects of other kinds, like the shaded one here, stay as
// they were, and a null effect is accepted.
TEST(ShapeStyleGradient2, MenuGradientsTakeTheStyleColour)
{
    std::unique_ptr<M_ShapeStyle> effect(CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleGradient2));
    PrepareShapeStyleWithColor(effect.get(), rgb_color{10, 20, 30, 255});
    auto& gradient = static_cast<SS_Gradient2&>(*effect);
    ASSERT_EQ(gradient.CountStops(), 3);
    EXPECT_EQ(gradient.fStops[1]->fLocation.GetValue(0), 0.5f);
    EXPECT_EQ(gradient.fStops[1]->fColor.value, (rgb_color{10, 20, 30, 255}));
    EXPECT_EQ(gradient.fStops[2]->fColor.value, (rgb_color{0, 0, 0, 255}));

    std::unique_ptr<M_ShapeStyle> shaded(CreateShapeStyleFromMenu(kShapeStyleCommandBase + kShapeStyleShaded));
    const std::string before = JSON(*shaded);
    PrepareShapeStyleWithColor(shaded.get(), rgb_color{10, 20, 30, 255});
    EXPECT_EQ(JSON(*shaded), before);
    PrepareShapeStyleWithColor(nullptr, rgb_color{});
}

// Round half away from zero of (i - low) * 255 / span, in exact arithmetic.
TEST(ShapeStyleLevelTables, SharpenTheBlurredAlpha)
{
    const struct {
        const char* name;
        const uint8_t* table;
        int low, span;
        std::vector<std::pair<int, int>> samples;  // the values the effects' descriptions give
    } tables[] = {
        {"angled pen", SS_AngledPen::LevelTable(), 15, 25, {{15, 0}, {20, 51}, {28, 133}, {40, 255}}},
        {"sketchy", SS_Sketchy::LevelTable(), 56, 64, {{56, 0}, {88, 128}, {120, 255}}},
        {"spots", SS_Spots::LevelTable(), 64, 64, {{64, 0}, {65, 4}, {80, 64}, {96, 128}, {112, 191}, {128, 255}}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        for (const auto& [in, out] : t.samples)
            EXPECT_EQ(t.table[in], out) << in;
        for (int i = 0; i < 256; ++i) {
            // Doubling keeps the half in whole numbers. For sketchy at 88, twice is 2 * 32 * 255 =
            // 16320, and (16320 + 64) / 128 = 128, the exact 127.5 rounded up. Values at or below
            // low are set to 0 first, because integer division would round negatives towards zero.
            const long twice = 2L * (i - t.low) * 255;  // twice the exact value, times span
            long expected = twice <= 0 ? 0 : (twice + t.span) / (2L * t.span);
            expected = std::min(expected, 255L);
            ASSERT_EQ(t.table[i], expected) << i;
        }
    }
}

// The first number after srandom(7) is noted, then the generator is reset and effects are made.
// Had a constructor called random, the next call would return a later number of the sequence.
TEST(ShapeStyleCrayon, SeedsComeFromTheirOwnSourceNotFromRandom)
{
    srandom(7);
    const long expected = random();
    srandom(7);
    SS_Crayon::SeedNewEffects(2024);
    SS_Crayon first;
    SS_Crayon second;
    EXPECT_EQ(random(), expected);  // the process's generator was not drawn from

    // Seeding again restarts the shared source, so the next effect gets the seed the first one
    // got. Each effect's own generator starts from its seed, so their first draws agree as well.
    SS_Crayon::SeedNewEffects(2024);
    SS_Crayon again;
    EXPECT_EQ(again.fRandSeed, first.fRandSeed);
    EXPECT_EQ(again.fRandom.genrand_int32(), first.fRandom.genrand_int32());
    EXPECT_NE(second.fRandSeed, first.fRandSeed);
    EXPECT_GE(first.fRandSeed, 0);

    // A clone keeps the seed of its source instead of taking the next one from the shared source,
    // but starts with no frame evaluated.
    std::unique_ptr<M_ShapeStyle> copy(first.Clone());
    auto& crayon = static_cast<SS_Crayon&>(*copy);
    EXPECT_EQ(crayon.fRandSeed, first.fRandSeed);
    EXPECT_EQ(crayon.fLastFrame, -1);
}

TEST(ShapeStyleCrayon, EffectsAreMadeOnSeveralThreadsAtOnce)
{
    SS_Crayon::SeedNewEffects(99);
    std::mutex lock;
    std::set<int> seeds;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                // The effect is made before the lock is taken, so constructors really overlap and
                // the shared seed source has to guard itself. The mutex only protects the set.
                SS_Crayon crayon;
                std::lock_guard<std::mutex> hold(lock);
                seeds.insert(crayon.fRandSeed);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four threads make 100 effects each. A smaller set would mean that two constructors were
    // handed the same seed. Reading the set without the lock is fine here, since the threads have
    // been joined.
    EXPECT_EQ(seeds.size(), 400u);
}
