/*
 * Checks a document in memory: what a new one holds, how its setters treat awkward values, how
 * layers are found by UUID, and what a copy takes over or starts afresh. Whole copies are judged
 * by their saved text, which ProjectText produces and ExpectSameText compares, so a setting lost
 * in copying shows without a check of its own. AddEveryKindEdited builds the document for those
 * comparisons. Each test makes its own documents; the one global changed here, the preferred file
 * format, is put back at once.
 */
#include "zavodoc.h"

#include "grouplayer.h"
#include "layercomp.h"
#include "layertestsupport.h"
#include "m_style.h"
#include "interpsetting.h"
#include "pf_error.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavolayerfactory.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// 8-4-4-4-12 upper-case hexadecimal digits.
bool IsUpperCaseUUID(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The dash positions follow from the group lengths: 8, then 8+1+4 = 13, 18 and 23, which
        // leaves 12 digits up to the length of 36.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        // The condition is true for a wrong character. The ranges are spelled out because isxdigit
        // would also accept lower-case digits.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// With a document given, the layer goes in through the document at the top level and the group
// argument is ignored; without one it goes straight into the group. The returned pointer lets a
// test set further fields or compare identities.
TestLayer* AddTestLayer(GroupLayer* group, const char* name, ZavoDoc* doc = nullptr)
{
    auto* layer = new TestLayer;
    layer->SetName(name);
    if (doc)
        doc->AddLayer(layer);
    else
        group->AddLayer(layer);
    return layer;
}

// The project text a save writes, without thumbnail.
std::string ProjectText(ZavoDoc& doc)
{
    ZavoDocWriter writer(false);
    doc.SaveToWriter(writer, nullptr, false, nullptr, 0);
    // The text is copied out by its length, since the writer that holds it is gone once this
    // returns.
    return std::string(writer.text(), writer.length());
}

// Reports where the texts part and a little of both there: whole project
// texts would bury the difference.
void ExpectSameText(const std::string& copy, const std::string& source)
{
    if (copy == source)
        return;
    // The form of mismatch with both ends stops at the shorter text. If one text is the beginning
    // of the other, the offset is the shorter length, which is still a valid start for substr.
    const size_t at = static_cast<size_t>(std::mismatch(copy.begin(), copy.end(), source.begin(), source.end()).first -
                                          copy.begin());
    // For a difference at offset 250 the excerpt starts at 150 and covers 200 characters, half
    // before the difference and half from it on. Near the start of the text it begins at 0
    // instead.
    const size_t from = at > 100 ? at - 100 : 0;
    ADD_FAILURE() << "the copy's text departs at offset " << at << "\n copy:   ..." << copy.substr(from, 200)
                  << "\n source: ..." << source.substr(from, 200);
}

// One layer of every kind in a group, each with keys, an eased key, an action,
// a split channel, effects and metadata that differ from a new layer's; and
// stored dates, since a document without them writes the time of each save.
void AddEveryKindEdited(ZavoDoc& doc)
{
    doc.fCreatedDate = "Thu Dec 31 09:00:00 2026";
    doc.fModifiedDate = "Thu Dec 31 10:00:00 2026";
    static const char* const kKinds[] = {"SwitchLayer", "GroupLayer",  "ImageLayer",    "AudioLayer",
                                         "TextLayer",   "MeshLayer",   "Mesh3DLayer",   "ParticleLayer",
                                         "PatchLayer",  "BoneLayer",   "NoteLayer"};
    auto* group = new GroupLayer;
    group->fName = "every kind";
    doc.AddLayer(group);
    int i = 0;
    for (const char* kind : kKinds) {
        ZavoLayer* layer = ZavoLayerFactory::createObject(kind);
        layer->fName = kind;
        // The counter is raised first, so x runs from 0.1 for the first kind to 1.1 for the
        // eleventh. Every layer thus has its own value, and keys mixed up between layers would
        // change the text.
        layer->fTranslation.SetValue(12, PF_Vector3(0.1f * ++i, -0.2f, 0.0f));
        // Changes the key that the line above has just made at frame 12, so the two calls cannot
        // be swapped.
        layer->fTranslation.SetKeyInterp(12, INTERP_EASE, 0.1f, 0.5f);
        layer->fScale.SplitDimensions(true);
        layer->fAlpha.SetValue(6, 0.5f);
        layer->fLayerShadow.SetValue(0, true);
        layer->fShadowColor.SetValue(3, PF_ColorVector{0.2f, 0.4f, 0.6f, 0.8f});
        layer->fTimelineMarkers.SetValue(8, "beat");
        layer->fActions.emplace_back("wave");
        // The rotation key at frame 10 is set while the pose is active, so that it lands in the
        // action and not in the layer's ordinary channel. The call with null ends this before the
        // remaining fields are set.
        layer->ActivatePose("wave", true);
        layer->fRotationZ.SetValue(10, 1.5f);
        layer->ActivatePose(nullptr, false);
        layer->fMetadata.Set("note", kind);
        layer->fLabelCol = 3;
        layer->fBlendMode = 2;
        group->AddLayer(layer);
    }
}

}  // namespace

TEST(ZavoDocObject, NewDocumentHasTheDefaults)
{
    ZavoDoc doc;
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_EQ(doc.CountStyles(), 0);
    EXPECT_EQ(doc.CountLayerComps(), 0);
    EXPECT_EQ(doc.Width(), 872);
    EXPECT_EQ(doc.Height(), 486);
    EXPECT_FLOAT_EQ(doc.AspectRatio(), 872.0f / 486.0f);
    EXPECT_FLOAT_EQ(doc.Fps(), 24.0f);
    EXPECT_EQ(doc.StartFrame(), 1);
    EXPECT_EQ(doc.EndFrame(), 240);
    const rgb_color back = doc.BackCol();
    EXPECT_EQ(back.r, 255);
    EXPECT_EQ(back.g, 255);
    EXPECT_EQ(back.b, 255);
    EXPECT_EQ(back.a, 255);
    EXPECT_TRUE(IsUpperCaseUUID(doc.fDocUUID.Buffer())) << doc.fDocUUID.Buffer();
    EXPECT_STREQ(doc.Name().Buffer(), "Untitled.zavo");
    EXPECT_TRUE(doc.Path().IsEmpty());
    EXPECT_EQ(doc.fVersion, 1040);
    EXPECT_EQ(doc.fLegacyVersion, 56);
    EXPECT_TRUE(doc.fAntialiasing);
    EXPECT_TRUE(doc.Allow3D());
    EXPECT_FLOAT_EQ(doc.fFocusDistance, 2.0f);
    EXPECT_FLOAT_EQ(doc.fFocusRange, 1.0f);
    EXPECT_FLOAT_EQ(doc.fFocusBlur, 0.024691358f);
    EXPECT_FLOAT_EQ(doc.StereoSeparation(), -1.0f);
    ASSERT_NE(doc.GlobalRenderStyle(), nullptr);
    EXPECT_TRUE(doc.GlobalRenderStyle()->fMinimizeRandomness);
    EXPECT_EQ(doc.fPreviewTop, -1);
    EXPECT_EQ(doc.fUndoCount, 0);
    EXPECT_EQ(doc.fOnionFrames[7], -100000);
    EXPECT_EQ(doc.SelLayer(), nullptr);

    // The markers hold one hidden key at -1000000 and nothing at frame 0.
    ASSERT_EQ(doc.fTimelineMarkers.CountKeys(), 1);
    EXPECT_EQ(doc.fTimelineMarkers.GetKeyWhen(0), -1000000);
    EXPECT_STREQ(doc.fTimelineMarkers.GetValue(0), "");
    EXPECT_FLOAT_EQ(doc.fCameraTrack.GetValue(0).z, 3.7320509f);
    EXPECT_FLOAT_EQ(doc.fCameraZoom.GetValue(0), 2.0f);

    // A second document shows that the UUID is made for each one and is not a constant that merely
    // has the right form.
    ZavoDoc other;
    EXPECT_STRNE(doc.fDocUUID.Buffer(), other.fDocUUID.Buffer());
}

TEST(ZavoDocObject, NameFollowsThePreferredDocumentType)
{
    const int saved = ZavoGlobals::ZavoDocumentFileFormat;
    ZavoGlobals::ZavoDocumentFileFormat = 3;
    ZavoDoc doc;
    // The global is put back before anything is checked. The name must therefore have been settled
    // in the constructor, and a failing check cannot leave the changed format behind for other
    // tests.
    ZavoGlobals::ZavoDocumentFileFormat = saved;
    EXPECT_STREQ(doc.Name().Buffer(), "Untitled.zavoproj");
}

TEST(ZavoDocObject, EndFrameZeroAnswersTheAnimationDuration)
{
    ZavoDoc doc;
    // A stored end of 0 means that the end is worked out from the keys. The only key added is the
    // zoom key at frame 96, so 96 is the answer.
    doc.SetEndFrame(0);
    doc.fCameraZoom.SetValue(96, 3.0f);
    EXPECT_EQ(doc.EndFrame(), 96);
}

TEST(ZavoDocObject, SettersKeepTheOldRateForRatesThatCannotDivide)
{
    ZavoDoc doc;
    doc.SetFps(29.97f);
    // NaN compares false with everything and infinity is greater than zero, so a plain test for
    // fps <= 0 would let both of them through.
    const float rejected[] = {0.0f, -24.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    for (float fps : rejected) {
        SCOPED_TRACE(fps);
        doc.SetFps(fps);
        // Compared with 29.97, not the default 24, so a setter that fell back to the default would
        // fail here.
        EXPECT_FLOAT_EQ(doc.Fps(), 29.97f);
    }
}

TEST(ZavoDocObject, UserCommentsAndTagsAreTrimmed)
{
    ZavoDoc doc;
    doc.SetUserComments("  a, b,c  ");
    // More than the ends change: the comma with its blank and the comma alone both become a single
    // blank.
    EXPECT_STREQ(doc.UserComments().Buffer(), "a b c");
    doc.SetUserComments(" \t\n ");
    EXPECT_STREQ(doc.UserComments().Buffer(), "");
    // Null counts as empty text and clears the comments.
    doc.SetUserComments(nullptr);
    EXPECT_STREQ(doc.UserComments().Buffer(), "");
    // Bytes from 128 up are text, never white space.
    doc.SetUserComments("\xC2\xA0x\xC2\xA0");
    // These two bytes are the UTF-8 no-break space. Where char is signed they are negative, so a
    // white space test has to treat them as unsigned to leave them alone.
    EXPECT_STREQ(doc.UserComments().Buffer(), "\xC2\xA0x\xC2\xA0");
    doc.SetUserTags("  walk cycle ");
    EXPECT_STREQ(doc.UserTags().Buffer(), "walk cycle");
}

TEST(ZavoDocObject, SetDirtyStampsTheTime)
{
    ZavoDoc doc;
    EXPECT_FALSE(doc.fDirty);
    doc.SetDirty();
    EXPECT_TRUE(doc.fDirty);
    EXPECT_GT(doc.fModTime, 0.0);
}

TEST(ZavoDocObject, LayerByUUIDSearchesTheRootAndEveryGroupKind)
{
    ZavoDoc doc;
    // A plain layer comes before the groups, so the search has to pass over something that has no
    // children.
    AddTestLayer(doc.Root(), "a", &doc);
    // The tree is root, switch group, particle group, "deep". Finding the last one means going
    // down through both group kinds, not only through the root.
    auto* switchLayer = new TypedGroup(LT_SWITCH);
    doc.AddLayer(switchLayer);
    auto* particles = new TypedGroup(LT_PARTICLE);
    switchLayer->AddLayer(particles);
    TestLayer* deep = AddTestLayer(particles, "deep");

    EXPECT_EQ(doc.LayerByUUID(doc.Root()->UUID()), doc.Root());
    EXPECT_EQ(doc.LayerByUUID(deep->UUID()), deep);
    EXPECT_EQ(doc.LayerByUUID(particles->UUID()), particles);
    EXPECT_EQ(doc.LayerByUUID("no such layer"), nullptr);
    // An unknown UUID and a null one both give null.
    EXPECT_EQ(doc.LayerByUUID(nullptr), nullptr);
}

TEST(ZavoDocObject, CopyKeepsUUIDsAndSettingsButStartsAfresh)
{
    // Every value set on the source differs from what a new document holds. The checks can
    // therefore tell a value that was copied from one that was reset, such as frame 10 against 0
    // or undo count 3 against 0.
    ZavoDoc src;
    src.SetPath("/tmp/source.zavo");
    src.SetName("source.zavo");
    src.fAntialiasing = false;
    src.fPixelation = 4;
    src.SetFps(30.0f);
    src.fCameraZoom.SetValue(10, 4.0f);
    src.fTimelineMarkers.SetValue(12, "beat");
    src.SetUserComments("notes");
    src.fMetadata.Set("author", "me");
    src.AddStyle(new M_Style(0));
    src.Style(0)->fName = "Skin";
    auto* comp = new LayerComp;
    comp->fName = "Pose";
    comp->fLayerUUIDs.push_back("L1");
    src.AddLayerComp(comp);
    TestLayer* a = AddTestLayer(src.Root(), "a", &src);
    AddTestLayer(src.Root(), "b", &src);
    src.SetCurFrame(10, false, kMuteHonoured);
    src.fOnionFrames[2] = 7;
    src.fUndoCount = 3;
    src.SetDirty();

    ZavoDoc copy(src, true);
    EXPECT_STREQ(copy.fDocUUID.Buffer(), src.fDocUUID.Buffer());
    ASSERT_EQ(copy.CountLayers(), 2);
    // The layer is a different object with the same UUID, so references by UUID, like those in a
    // layer comp, still fit inside the copy.
    EXPECT_NE(copy.Layer(0), a);
    EXPECT_STREQ(copy.Layer(0)->UUID(), a->UUID());
    // The copied layer must point to the copy. A pointer to the source would dangle once the
    // source is destroyed.
    EXPECT_EQ(copy.Layer(0)->Doc(), &copy);
    // A top-level layer reports no parent, although it is held by the root group.
    EXPECT_EQ(copy.Layer(0)->Parent(), nullptr);
    EXPECT_EQ(copy.CurrentFrame(), 0);
    EXPECT_STREQ(copy.Name().Buffer(), "Untitled.zavo");
    EXPECT_TRUE(copy.Path().IsEmpty());
    EXPECT_EQ(copy.fUndoCount, 0);
    EXPECT_FALSE(copy.fDirty);
    EXPECT_FALSE(copy.fAntialiasing);
    EXPECT_EQ(copy.fPixelation, 4);
    EXPECT_FLOAT_EQ(copy.Fps(), 30.0f);
    EXPECT_FLOAT_EQ(copy.fCameraZoom.GetValue(10), 4.0f);
    EXPECT_STREQ(copy.fTimelineMarkers.GetValue(12), "beat");
    EXPECT_EQ(copy.fOnionFrames[2], 7);
    EXPECT_STREQ(copy.UserComments().Buffer(), "notes");
    EXPECT_STREQ(copy.fMetadata.GetString("author").Buffer(), "me");
    ASSERT_EQ(copy.CountStyles(), 1);
    EXPECT_NE(copy.Style(0), src.Style(0));
    EXPECT_STREQ(copy.Style(0)->fName.Buffer(), "Skin");
    ASSERT_EQ(copy.CountLayerComps(), 1);
    EXPECT_NE(copy.Comp(0), src.Comp(0));
    EXPECT_STREQ(copy.Comp(0)->fUUID.Buffer(), comp->fUUID.Buffer());
    ASSERT_EQ(copy.Comp(0)->fLayerUUIDs.size(), 1u);

    // With false only the layers stay behind, and with them the current layer; styles and camera
    // keys still come across.
    ZavoDoc bare(src, false);
    EXPECT_EQ(bare.CountLayers(), 0);
    EXPECT_EQ(bare.SelLayer(), nullptr);
    EXPECT_EQ(bare.CountStyles(), 1);
    EXPECT_FLOAT_EQ(bare.fCameraZoom.GetValue(10), 4.0f);
}

// A copy writes the very text its source writes: every layer kind, channel,
// action and setting comes across, in made and in shipped documents.
TEST(ZavoDocObject, CopyWritesTheSameProjectTextAsItsSource)
{
    {
        // The texts can be equal only because a copy keeps the UUIDs and the stored dates; a fresh
        // UUID anywhere would already make them differ.
        ZavoDoc src;
        AddEveryKindEdited(src);
        ZavoDoc copy(src, true);
        ExpectSameText(ProjectText(copy), ProjectText(src));
    }
    const char* const kShipped[] = {"/resources/samples/sample.zavoproj",
                                    "/resources/Support/Character Wizard/Heads/Boy Spiky.orva"};
    for (const char* name : kShipped) {
        SCOPED_TRACE(name);
        ZavoDoc src;
        PF_Error* raw = nullptr;
        // The result is kept in a variable so that the error record has an owner before
        // ASSERT_TRUE can leave the test.
        const bool loaded = src.Load((std::string(ZAVO_SOURCE_DIR) + name).c_str(), true, false, &raw);
        std::unique_ptr<PF_Error> error(raw);
        ASSERT_TRUE(loaded);
        ZavoDoc copy(src, true);
        ExpectSameText(ProjectText(copy), ProjectText(src));
    }
}

// The copy owns its keys: edits of the source's keys, settings and actions
// after the copy was made leave the copy's text as it was.
TEST(ZavoDocObject, EditsOfTheSourceAfterTheCopyLeaveTheCopyAlone)
{
    ZavoDoc src;
    AddEveryKindEdited(src);
    // Adds eight mesh layers with 30 keys each, at frames 3, 6 and so on up to 90, so that long
    // key lists are covered as well as the single keys made above.
    for (int i = 0; i < 8; ++i) {
        ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
        for (int frame = 1; frame <= 30; ++frame)
            layer->fTranslation.SetValue(frame * 3, PF_Vector3(0.5f * frame, 0.1f * i, 0.0f));
        src.AddLayer(layer);
    }
    ZavoDoc copy(src, true);
    // Taken before any edit of the source. The next line makes sure it is a true copy, so the
    // later comparison starts from a known state.
    const std::string before = ProjectText(copy);
    ExpectSameText(before, ProjectText(src));

    std::vector<ZavoLayer*> layers;
    src.Root()->GetAllLayers(layers);
    for (ZavoLayer* layer : layers) {
        // The edits change keys in different ways: a value set at frame 0, forty keys added from
        // 100 to 139, a new interpolation and a deleted key. Storage shared with the copy would
        // show up in the copy's text through one of them.
        layer->fTranslation.SetValue(0, PF_Vector3(9.0f, 9.0f, 9.0f));
        for (int frame = 100; frame < 140; ++frame)
            layer->fTranslation.SetValue(frame, PF_Vector3(1.0f, 2.0f, 3.0f));
        layer->fTranslation.SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
        layer->fTranslation.DeleteKey(12);
        layer->fAlpha.SetValue(6, 0.25f);
        layer->fScale.SetValue(4, PF_Vector3(2.0f, 2.0f, 2.0f));
        layer->fTimelineMarkers.SetValue(8, "moved");
        // Only the layers from AddEveryKindEdited were given the "wave" action; the plain mesh
        // layers have none to activate.
        if (layer->fRotationZ.CountActions() > 0) {
            layer->ActivatePose("wave", true);
            layer->fRotationZ.SetValue(20, -1.0f);
            layer->ActivatePose(nullptr, false);
        }
    }
    ExpectSameText(ProjectText(copy), before);
    // Shows that the edits did reach the source. Without this the unchanged copy would prove
    // nothing.
    EXPECT_NE(ProjectText(src), before);
}

TEST(ZavoDocObject, CopyChoosesItsCurrentLayer)
{
    // The source's current layer, found by UUID at any depth.
    {
        ZavoDoc src;
        auto* group = new GroupLayer;
        src.AddLayer(group);
        // No document is passed, so the layer lands inside the group and not at the top level,
        // where a search of the top level alone would find it.
        TestLayer* nested = AddTestLayer(group, "nested");
        src.SetSelLayer(nested, false, true);
        ZavoDoc copy(src, true);
        ASSERT_NE(copy.SelLayer(), nullptr);
        // The choice has to be the copy's own layer with the same UUID, never a pointer into the
        // source.
        EXPECT_NE(copy.SelLayer(), nested);
        EXPECT_STREQ(copy.SelLayer()->UUID(), nested->UUID());
    }
    // Without one: the last visible layer above the first ...
    {
        ZavoDoc src;
        AddTestLayer(src.Root(), "0", &src);
        AddTestLayer(src.Root(), "1", &src);
        // Layer "2" is last but hidden, so the choice falls back to "1"; a rule that simply took
        // the last layer would give "2".
        AddTestLayer(src.Root(), "2", &src)->fVisible = false;
        ZavoDoc copy(src, true);
        EXPECT_STREQ(copy.SelLayer()->Name(), "1");
    }
    // ... else the first, which is made visible.
    {
        ZavoDoc src;
        AddTestLayer(src.Root(), "0", &src)->fVisible = false;
        AddTestLayer(src.Root(), "1", &src)->fVisible = false;
        ZavoDoc copy(src, true);
        ASSERT_EQ(copy.SelLayer(), copy.Layer(0));
        EXPECT_TRUE(copy.Layer(0)->fVisible);
        // Only the chosen layer is made visible; the other hidden layer stays as it was in the
        // source.
        EXPECT_FALSE(copy.Layer(1)->fVisible);
    }
}

// Copies own their action references: a copy's changes and its destruction
// leave the source's records alone.
TEST(ZavoDocObject, CopiesOwnTheirActionReferences)
{
    auto src = std::make_unique<ZavoDoc>();
    src->fActionRefs.push_back({"walk", PF_Path("/tmp/walk.zavoaction"), "L1", 100});
    {
        // The inner scope destroys the copy before the source is looked at again, so the checks
        // below cover both the changed time and the copy's destructor.
        ZavoDoc copy(*src, true);
        ASSERT_EQ(copy.fActionRefs.size(), 1u);
        EXPECT_STREQ(copy.fActionRefs[0].fActionName.Buffer(), "walk");
        copy.fActionRefs[0].fModTime = 200;
    }
    ASSERT_EQ(src->fActionRefs.size(), 1u);
    // Still 100 and not the 200 written through the copy, so the two documents do not share the
    // record.
    EXPECT_EQ(src->fActionRefs[0].fModTime, 100);
    EXPECT_STREQ(src->fActionRefs[0].fLayerUUID.Buffer(), "L1");
}
