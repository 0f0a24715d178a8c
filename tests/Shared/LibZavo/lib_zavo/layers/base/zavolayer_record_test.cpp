/*
 * Checks the state a single layer carries: its defaults, UUID, random numbers, change stamps and
 * what Clone takes along. The random generator and the stamp counter are shared by layers, so
 * those cases compare sequences or order and not fixed values. The random cases reseed before
 * drawing, because constructing layers elsewhere may have moved the shared generator on.
 */
#include "zavolayer.h"

#include "layertestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

TEST(ZavoLayerRecord, NewLayerHasTheDocumentedDefaults)
{
    TestLayer layer;
    EXPECT_TRUE(layer.fVisible);
    EXPECT_TRUE(layer.fVisibility.value);
    EXPECT_FLOAT_EQ(layer.fAlpha.value, 1.0f);
    EXPECT_VEC3(layer.fScale.value, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(layer.fParentBone, -1);
    EXPECT_EQ(layer.fFaceCameraMode, FC_CAMERA_Y);
    EXPECT_EQ(layer.fQualityFlags, 0xFFE);
    EXPECT_FLOAT_EQ(layer.fMotionBlurFrames.value, 20.0f);
    EXPECT_TRUE(layer.fMotionBlurSubframes.value);
    EXPECT_FLOAT_EQ(layer.fShadowAngle.value, 5.497787f);
    // The offset is a fraction of the document height: at 200 pixels, 1/30 is about 6.7 pixels.
    EXPECT_FLOAT_EQ(layer.fShadowOffset.value, 1.0f / 30.0f);
    EXPECT_EQ(layer.fShadowColor.value.a, 128);
    EXPECT_FLOAT_EQ(layer.fPhysicsOptions.fMotorSpeed.value, 3.1415927f);
    EXPECT_VEC2(layer.fPhysicsOptions.fForceVector.value, 0.0f, 1.0f);
    // No marker: no key at frame 0 and the empty text everywhere.
    EXPECT_FALSE(layer.fTimelineMarkers.HasKey(0));
    EXPECT_STREQ(layer.fTimelineMarkers.GetValue(0), "");
    EXPECT_STREQ(layer.fTimelineMarkers.GetValue(500), "");
}

TEST(ZavoLayerRecord, LayersGetTheirOwnUUIDs)
{
    TestLayer a;
    TestLayer b;
    // The text form of a UUID is 32 hex digits and four hyphens.
    EXPECT_EQ(std::string(a.UUID()).size(), 36u);
    EXPECT_STRNE(a.UUID(), b.UUID());
}

// The per-layer random numbers follow the C library's random() algorithm from
// a generator of their own: the same sequence for the same seed, and the
// process-wide generator stays untouched.
TEST(ZavoLayerRecord, RandomNumbersFollowTheCLibraryAlgorithm)
{
    for (unsigned int seed : {1u, 7u, 123456789u}) {
        SCOPED_TRACE(seed);
        srandom(seed);
        // Both generators start from the same seed, so the loop can compare them draw by draw. The
        // values of random() lie below 2^31 and fit an int32_t.
        ZavoLayer::SeedRandomNum(seed);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(ZavoLayer::NextRandomNum(), static_cast<int32_t>(random()));
    }
    // The first value after seed 99 is noted, then the seed is set again and a layer is built. If
    // the constructor drew from the process-wide generator, the next value would be the second
    // one.
    srandom(99);
    const long expected = random();
    srandom(99);
    TestLayer layer;
    EXPECT_EQ(random(), expected);
}

TEST(ZavoLayerRecord, RandomNumbersStayDistinctAcrossThreads)
{
    ZavoLayer::SeedRandomNum(5);
    std::vector<int32_t> drawn(4 * 500);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&drawn, t] {
            // Each thread writes its own 500 slots, thread 2 for instance 1000 to 1499, so the
            // vector needs no lock.
            for (int i = 0; i < 500; ++i)
                drawn[t * 500 + i] = ZavoLayer::NextRandomNum();
        });
    for (auto& thread : threads)
        thread.join();
    // Which thread gets which number is up to the scheduler, so both lists are sorted. Equality
    // then shows that no draw was lost or handed out twice among the 2000.
    std::sort(drawn.begin(), drawn.end());
    srandom(5);
    std::vector<int32_t> expected(drawn.size());
    for (auto& v : expected)
        v = static_cast<int32_t>(random());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);
}

TEST(ZavoLayerRecord, ChangeStampsAreSixtyFourBitAndOnlyGrow)
{
    TestLayer layer;
    const uint64_t first = layer.ModifiedStamp();
    layer.MarkModified();
    EXPECT_GT(layer.ModifiedStamp(), first);
    EXPECT_EQ(sizeof(layer.ModifiedStamp()), 8u);
    TestLayer later;
    // A new layer's stamp exceeds that of an older, already modified one, so stamps come from one
    // counter and can be compared between layers.
    EXPECT_GT(later.ModifiedStamp(), layer.ModifiedStamp());
}

TEST(ZavoLayerRecord, CopyKeepsIdentityAndSettingsButNoLinks)
{
    ZavoDoc doc;
    auto* followed = new TestLayer;
    doc.AddLayer(followed);
    auto* source = new TestLayer;
    doc.AddLayer(source);
    source->SetName("Tree");
    // The link is set as a pointer and the UUID field is left alone. Clone has to take the UUID
    // from the pointer, since the copy drops the pointer itself.
    source->fFollowingLayer = followed;
    source->fOrigin = PF_Vector2(0.25f, -1.0f);
    source->fTranslation.SetValue(12, PF_Vector3(1.0f, 2.0f, 3.0f));
    source->fCurrentAction = "walk";
    for (int id : {4, 9, 2})
        source->AddToFlexiBoneSubset(id);
    // There are more actions than pose slots: 130 names against 128 poses. The check keeps the
    // writes inside the array, and ActionPose must answer 0 for indices 128 and 129 instead of
    // reading past it.
    for (int i = 0; i < 130; ++i) {
        source->fActions.push_back(PF_String("a") + i);
        if (i < ZavoLayer::kMaxActionPoses)
            source->fActionPoses[i] = i + 1;
    }

    std::unique_ptr<ZavoLayer> copy(source->Clone());
    // Clone keeps the UUID, unlike DuplicateLayer, which gives the copy a new one.
    EXPECT_STREQ(copy->UUID(), source->UUID());
    EXPECT_STREQ(copy->Name(), "Tree");
    EXPECT_VEC2(copy->fOrigin, 0.25f, -1.0f);
    EXPECT_VEC3(copy->fTranslation.GetValue(12), 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(copy->Doc(), nullptr);
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_TRUE(copy->fCurrentAction.IsEmpty());
    EXPECT_EQ(copy->fFollowingLayer, nullptr);
    EXPECT_STREQ(copy->fFollowLayerUUID.Buffer(), followed->UUID());
    ASSERT_EQ(copy->FlexiBoneCount(), 3);
    EXPECT_EQ(copy->FlexiBoneIds()[2], 2);
    EXPECT_EQ(copy->FlexiBoneIds()[3], -1);
    ASSERT_EQ(copy->CountActions(), 130);
    EXPECT_EQ(copy->ActionPose(127), 128);
    EXPECT_EQ(copy->ActionPose(128), 0);
    EXPECT_EQ(copy->ActionPose(129), 0);
}
