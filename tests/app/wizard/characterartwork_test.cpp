// The body-part layers of each view, with and without part documents, and
// actions copied from action documents.
#include "characterwizard.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_skeleton.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "patchlayer.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavodoclimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A part document: one empty vector layer per name.
std::unique_ptr<ZavoDoc> PartDocument(const std::vector<const char*>& names)
{
    // Layers keep the order of the names, so Layer(i) carries names[i]; tests rely on this to mark
    // or find a layer by index. Names are stored as given, white space included.
    auto doc = std::make_unique<ZavoDoc>();
    for (const char* name : names) {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        doc->AddLayer(layer);
    }
    return doc;
}

// Runs the wizard's steps for one view in the order they depend on each other: measures, bones,
// pose, constraints, and only then the artwork, which is placed on the posed bones. Tests read the
// result through the wizard's fBones and fPartLayers while the view and its document live here, so
// the BuiltView has to stay alive as long as those are read.
struct BuiltView {
    BuiltView(CharacterWizard& wizard, CharacterDirection d)
    {
        doc.SetShape(640, 480);
        wizard.ComputeMeasures(&doc);
        wizard.BuildBoneHierarchy(view.Skeleton());
        wizard.PoseView(d);
        wizard.ConstrainView(d);
        // Front and back have a builder of their own. The side view and both three-quarter views
        // share one, which therefore needs the direction as well.
        if (d == DIRECTION_BACK)
            wizard.CreateBackArtworkLayers(&view);
        else if (d == DIRECTION_FRONT)
            wizard.CreateFrontArtworkLayers(&view);
        else
            wizard.CreateSideArtworkLayers(&view, d);
    }
    // Collects names depth first: a group comes before its contents, siblings come in index order
    // and duplicates are kept. The view itself is not listed. A layer that `keep` refuses is still
    // entered if it is a group, so matches inside it are found.
    std::vector<std::string> Names(const std::function<bool(ZavoLayer*)>& keep)
    {
        std::vector<std::string> names;
        // The lambda calls itself, which is why it is held in a std::function and captured by
        // reference.
        std::function<void(GroupLayer*)> walk = [&](GroupLayer* group) {
            for (int i = 0; i < group->CountLayers(); ++i) {
                ZavoLayer* layer = group->Layer(i);
                if (keep(layer))
                    names.push_back(layer->Name());
                if (layer->IsGroupType())
                    walk(static_cast<GroupLayer*>(layer));
            }
        };
        walk(&view);
        return names;
    }
    // Counts exact names at any depth, so a group "Head" with a drawing "Head" inside it gives 2.
    int Count(const char* name)
    {
        const auto names = Names([](ZavoLayer*) { return true; });
        return static_cast<int>(std::count(names.begin(), names.end(), std::string(name)));
    }
    ZavoDoc doc;
    BoneLayer view;
};

}  // namespace

TEST(CharacterArtwork, WithoutPartDocumentsEveryViewHoldsGeneratedLayersOnly)
{
    for (CharacterDirection d : {DIRECTION_FRONT, DIRECTION_FRONT_34, DIRECTION_SIDE, DIRECTION_BACK_34, DIRECTION_BACK}) {
        SCOPED_TRACE(d);
        CharacterWizard wizard;
        BuiltView built(wizard, d);
        const auto holders = built.Names([](ZavoLayer* l) { return l->LayerType() == LT_SWITCH; });
        std::vector<std::string> sorted = holders;
        // Which hand comes first depends on the view (the back view starts with the right arm, the
        // front view has the left one first), so the names are sorted before they are compared.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"Hand L", "Hand R"}));
        // Generated drawings are entered in fPartLayers for every role, which is what the body
        // tests further down read them from.
        for (int part = 0; part < CharacterWizard::kPartRoles; ++part)
            EXPECT_NE(wizard.fPartLayers[part], nullptr) << part;
        EXPECT_EQ(built.Count("Belt"), 1);
        EXPECT_EQ(built.Count("Head"), 2);  // the group and its drawing
        // Only a lower bound: the next test lists the exact stacks, which hold 13 patches, or 14
        // in the three-quarter views.
        EXPECT_GT(built.Names([](ZavoLayer* l) { return l->LayerType() == LT_PATCH; }).size(), 8u);
    }
}

TEST(CharacterArtwork, EachViewStacksItsPartsAndJointPatchesSoTheyOverlapAsSeenFromThere)
{
    using W = CharacterWizard;
    // A layer of the view by name, or a patch by its target and the bone it sits on.
    struct Entry {
        const char* name;
        // -1 marks a plain drawing; any role from 0 up makes the entry a patch. {"Forearm R",
        // W::kHandR} is a patch that redraws the right forearm at the base of the hand bone.
        int bone = -1;
    };
    using Stack = std::vector<Entry>;
    // Concatenates partial stacks in the order given, so that the side and three-quarter views can
    // share the runs they have in common.
    const auto join = [](std::initializer_list<Stack> parts) {
        Stack all;
        for (const Stack& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Entry i is compared with Layer(i) of the view. In this view the joint patches redraw the
    // outer part: the shin at the knee, the foot at the ankle, the forearm at the elbow and the
    // upper arm at the shoulder.
    const Stack back = {
        {"Forearm R"}, {"Hand R"}, {"Forearm R", W::kHandR}, {"Upper Arm R"}, {"Forearm R", W::kForearmR},
        {"Forearm L"}, {"Hand L"}, {"Forearm L", W::kHandL}, {"Upper Arm L"}, {"Forearm L", W::kForearmL},
        {"Head"},
        {"Foot R"}, {"Shin R"}, {"Foot R", W::kFootR}, {"Thigh R"}, {"Shin R", W::kShinR},
        {"Foot L"}, {"Shin L"}, {"Foot L", W::kFootL}, {"Thigh L"}, {"Shin L", W::kShinL},
        {"Pelvis"}, {"Torso"}, {"Thigh R", W::kThighR}, {"Thigh L", W::kThighL}, {"Pelvis", W::kTorso}, {"Belt"},
        {"Upper Arm R", W::kUpperArmR}, {"Upper Arm L", W::kUpperArmL},
    };
    // Seen from the front, the patches redraw the inner part at most joints: the thigh at the
    // knee, the shin at the ankle, the upper arm at the elbow and the torso at the shoulder. The
    // hips are the exception, where the thigh itself is redrawn over the pelvis.
    const Stack front = {
        {"Thigh L"}, {"Shin L"}, {"Thigh L", W::kShinL}, {"Foot L"}, {"Shin L", W::kFootL},
        {"Thigh R"}, {"Shin R"}, {"Thigh R", W::kShinR}, {"Foot R"}, {"Shin R", W::kFootR},
        {"Pelvis"}, {"Torso"}, {"Thigh L", W::kThighL}, {"Thigh R", W::kThighR}, {"Pelvis", W::kTorso}, {"Belt"},
        {"Head"},
        {"Upper Arm L"}, {"Torso", W::kUpperArmL}, {"Forearm L"}, {"Upper Arm L", W::kForearmL}, {"Hand L"},
        {"Forearm L", W::kHandL},
        {"Upper Arm R"}, {"Torso", W::kUpperArmR}, {"Forearm R"}, {"Upper Arm R", W::kForearmR}, {"Hand R"},
        {"Forearm R", W::kHandR},
    };
    // The upper arm is not part of this run, nor the thigh of the next, because the shoulder and
    // hip patches of the left side sit at different places in the side and the three-quarter
    // stacks.
    const Stack leftArm = {{"Forearm L"}, {"Upper Arm L", W::kForearmL}, {"Hand L"}, {"Forearm L", W::kHandL}};
    const Stack leftLeg = {{"Shin L"}, {"Thigh L", W::kShinL}, {"Foot L"}, {"Shin L", W::kFootL}};
    // The nearer half of the figure, from the head on; it ends both the side stack and the
    // three-quarter stack.
    const Stack rightSide = {
        {"Head"}, {"Thigh R"}, {"Pelvis", W::kThighR}, {"Pelvis", W::kTorso}, {"Belt"},
        {"Shin R"}, {"Thigh R", W::kShinR}, {"Foot R"}, {"Shin R", W::kFootR},
        {"Upper Arm R"}, {"Torso", W::kUpperArmR}, {"Forearm R"}, {"Upper Arm R", W::kForearmR}, {"Hand R"},
        {"Forearm R", W::kHandR},
    };
    // Here the left shoulder and hip patches follow their limb directly and redraw the torso and
    // the pelvis, before the trunk itself is added.
    const Stack side = join({{{"Upper Arm L"}, {"Torso", W::kUpperArmL}}, leftArm, {{"Thigh L"}, {"Pelvis", W::kThighL}},
                             leftLeg, {{"Pelvis"}, {"Torso"}}, rightSide});
    // In the three-quarter views the left shoulder and hip patches come after the trunk instead,
    // and redraw the upper arm and the thigh.
    const Stack turned = join({{{"Upper Arm L"}}, leftArm, {{"Thigh L"}}, leftLeg,
                               {{"Pelvis"}, {"Torso"}, {"Thigh L", W::kThighL}, {"Pelvis", W::kTorso},
                                {"Upper Arm L", W::kUpperArmL}},
                               rightSide});
    const std::pair<CharacterDirection, Stack> cases[] = {
        {DIRECTION_FRONT, front}, {DIRECTION_FRONT_34, turned}, {DIRECTION_SIDE, side},
        {DIRECTION_BACK_34, turned}, {DIRECTION_BACK, back},
    };
    for (const auto& [d, expected] : cases) {
        SCOPED_TRACE(d);
        CharacterWizard wizard;
        BuiltView built(wizard, d);
        // The sizes must agree before the loop, since it indexes `expected` with the layer's own
        // index.
        ASSERT_EQ(built.view.CountLayers(), static_cast<int>(expected.size()));
        for (int i = 0; i < built.view.CountLayers(); ++i) {
            SCOPED_TRACE(i);
            ZavoLayer* layer = built.view.Layer(i);
            const Entry& entry = expected[i];
            // A fatal check, because the cast to PatchLayer further down depends on the layer
            // really being a patch when the entry names a bone.
            ASSERT_EQ(layer->LayerType() == LT_PATCH, entry.bone >= 0) << layer->Name();
            if (entry.bone < 0) {
                EXPECT_STREQ(layer->Name(), entry.name);
                continue;
            }
            const ZavoLayer* target = static_cast<PatchLayer*>(layer)->TargetLayer();
            ASSERT_NE(target, nullptr);
            EXPECT_STREQ(target->Name(), entry.name);
            // Elements 12 and 13 of a rest matrix are the position of the bone's base. A patch
            // must sit exactly there, so the comparison allows no tolerance.
            const float* base = wizard.fBones[entry.bone]->fRestMatrix.m;
            EXPECT_EQ(layer->fTranslation.GetValue(0).x, base[12]);
            EXPECT_EQ(layer->fTranslation.GetValue(0).y, base[13]);
        }
    }
}

TEST(CharacterArtwork, NoClothesNoBeltAndTheCreaturesHeadHangsOnItsTorso)
{
    CharacterWizard naked;
    // Both types have to be 0 for a naked figure; no belt layer is made then, and its entry in
    // fPartLayers stays null.
    naked.PantsType = naked.ShirtType = 0;
    BuiltView plain(naked, DIRECTION_FRONT);
    EXPECT_EQ(plain.Count("Belt"), 0);
    EXPECT_EQ(naked.fPartLayers[CharacterWizard::kPartBelt], nullptr);

    CharacterWizard creature;
    creature.InitializePreset(CharacterWizard::kCreaturePreset);
    BuiltView built(creature, DIRECTION_SIDE);
    // A creature has no head drawing, yet the "Head" group is still made, as the single group of
    // the view, to carry the face.
    EXPECT_EQ(creature.fPartLayers[CharacterWizard::kPartHead], nullptr);
    const auto groups = built.Names([](ZavoLayer* l) { return l->LayerType() == LT_GROUP; });
    ASSERT_EQ(groups.size(), 1u);
    for (int i = 0; i < built.view.CountLayers(); ++i) {
        if (built.view.Layer(i)->LayerType() == LT_GROUP) {
            // Layers refer to bones by id, not by role, so the role is translated through fBoneIDs
            // before the comparison.
            EXPECT_EQ(built.view.Layer(i)->LayerParentBone(), creature.fBoneIDs[CharacterWizard::kTorso]);
        }
    }
}

TEST(CharacterArtwork, PartDocumentsGiveCopiesByViewWithTheirFallbacks)
{
    auto hands = PartDocument({"Left Side", "Left Front", "Right Front"});
    // The origins become x = 1, 2 and 3. They survive the copying, while the copy itself is named
    // "Hand L" or "Hand R" and no longer shows which layer it came from.
    for (int i = 0; i < hands->CountLayers(); ++i)  // each copy tells its source by its origin
        hands->Layer(i)->SetOrigin(PF_Vector2(static_cast<float>(i + 1), 0));
    auto eyes = PartDocument({"Left Front", "Right Front", "Right Side", "Left Side"});
    // The spaces around "Mouth" are deliberate: the head's own mouth must be recognised in spite
    // of them.
    auto head = PartDocument({"  Mouth  ", "Front", "Hair Front"});
    struct Case {
        CharacterDirection d;
        int handCopies, eyeCopies;
        float leftSource, rightSource;  // 1 "Left Side", 2 "Left Front", 3 "Right Front"
    } const cases[] = {
        {DIRECTION_FRONT, 2, 2, 2, 3},
        {DIRECTION_FRONT_34, 2, 2, 1, 3},  // "Left Front 3/4" falls back to "Left Side", the right to "Right Front"
        {DIRECTION_SIDE, 2, 1, 1, 3},      // no left eye in the side view
        {DIRECTION_BACK, 0, 0, 0, 0},      // no "Left Back" or "Right Back" layers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        CharacterWizard wizard;
        // The wizard gets plain pointers and the unique_ptrs above keep the ownership, so one set
        // of part documents serves all the cases.
        wizard.fHandDoc = hands.get();
        wizard.fEyesDoc = eyes.get();
        BuiltView built(wizard, c.d);
        // A hand document replaces the generated hands altogether. In the back view, where it
        // offers no fitting layer, the figure has no hands rather than drawn ones.
        EXPECT_EQ(wizard.fPartLayers[CharacterWizard::kPartHandL], nullptr);
        EXPECT_EQ(built.Count("Hand L") + built.Count("Hand R"), c.handCopies);
        EXPECT_EQ(built.Count("Eye L") + built.Count("Eye R"), c.eyeCopies);
        // Returns 0 for a hand that isn't there, which can't be mistaken for a source because the
        // origins start at 1.
        const auto source = [&](const char* name) {
            const ZavoLayer* hand = built.view.LayerByName(name);
            return hand ? hand->Origin().x : 0.0f;
        };
        EXPECT_EQ(source("Hand L"), c.leftSource);
        EXPECT_EQ(source("Hand R"), c.rightSource);
    }
    // A head that brings its own mouth keeps the separate mouth out.
    CharacterWizard wizard;
    auto mouth = PartDocument({"Front"});
    wizard.fHeadDoc = head.get();
    wizard.fMouthDoc = mouth.get();
    ZavoDoc doc;
    // This rule is checked through the complete insertion, not through BuiltView's single steps.
    // The wizard only drops its pointer to the mouth document; `mouth` still owns it.
    wizard.InsertCharacter(&doc, true, DIRECTION_FRONT, false, false, false, nullptr);
    EXPECT_EQ(wizard.fMouthDoc, nullptr);
    EXPECT_EQ(wizard.fPartLayers[CharacterWizard::kPartHead], nullptr);
}

TEST(CharacterArtwork, PartLayersAreFoundByNameWithAsciiWhiteSpaceAtEitherEndIgnored)
{
    struct Case {
        const char* stored;
        const char* wanted;
        bool found;
    } const cases[] = {
        {"Left Front", "Left Front", true},
        {"  Left Front  ", "Left Front", true},
        {"\tLeft Front\r\n", "Left Front", true},
        {"\v\fNose ", "Nose", true},
        {"left front", "Left Front", false},             // names are case-sensitive
        {"Left Front\xC2\xA0", "Left Front", false},     // a no-break space is no ASCII white space
        {"Left  Front", "Left Front", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // "Other" comes first, so a search that simply took the first layer would return the wrong
        // one, and a match must be the layer at index 1.
        auto doc = PartDocument({"Other", c.stored});
        // The copy belongs to no document, so the caller has to delete it; the unique_ptr does
        // that here.
        std::unique_ptr<ZavoLayer> copy(CharacterWizard::DuplicateLayer(doc.get(), c.wanted));
        EXPECT_EQ(copy != nullptr, c.found);
        if (copy) {
            // White space is ignored only while searching: the copy keeps the stored name, spaces
            // and all.
            EXPECT_STREQ(copy->Name(), doc->Layer(1)->Name());
        }
    }
}

TEST(CharacterActions, OnlyABoneLayerOfTheViewWithARootBoneIsCopied)
{
    // Makes an action document with a single layer named "Front". Only a bone layer has a
    // skeleton, so for the other types `root` goes unused and the type alone has to rule them out.
    const auto source = [](int type, const char* root) {
        auto doc = std::make_unique<ZavoDoc>();
        ZavoLayer* layer = ZavoLayer::CreateLayer(type);
        layer->SetName("Front");
        if (type == LT_BONE) {
            M_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
            M_Bone* bone = skeleton->AddBone(0);
            bone->SetName(root);
            // The key at frame 10 is the marker: the wizard's root bone has one there afterwards
            // only if the action was copied.
            bone->fAnimAngle.SetValue(10, 1.0f);
        }
        doc->AddLayer(layer);
        return doc;
    };
    // Each refused case breaks one condition: the first two have the wrong layer type, the third a
    // bone layer whose bone is not called "Root".
    struct Case {
        int type;
        const char* root;
        bool copied;
    } const cases[] = {{LT_VECTOR, "Root", false}, {LT_GROUP, "Root", false}, {LT_BONE, "Hips", false},
                       {LT_BONE, "Root", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.root);
        CharacterWizard wizard;
        ZavoDoc doc;
        BoneLayer view;
        // Copying an action works on the bones, so the view is measured, built and posed here but
        // gets no artwork.
        wizard.ComputeMeasures(&doc);
        wizard.BuildBoneHierarchy(view.Skeleton());
        wizard.PoseView(DIRECTION_FRONT);
        auto action = source(c.type, c.root);
        wizard.InsertAction(action.get(), DIRECTION_FRONT);
        EXPECT_EQ(wizard.fBones[CharacterWizard::kRoot]->fAnimAngle.HasKey(10), c.copied);
        EXPECT_FALSE(wizard.fBones[CharacterWizard::kPelvis]->fAnimAngle.HasKey(10));  // the source has one bone
    }
}

// An action made for a figure with longer legs moves the character's legs
// proportionally less; the root's later keys are rescaled to the character's hips
// and legs, its rest kept.
TEST(CharacterActions, CopiedMovesFollowTheBoneLengthsAndTheRootFollowsTheHipsAndLegs)
{
    using Role = CharacterWizard::BoneRole;
    CharacterWizard author;
    // The only difference between the author's figure and a default one, so the length ratio below
    // comes from the legs.
    author.LegLength.value *= 2;
    ZavoDoc authorDoc;
    auto* front = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    front->SetName("Front");
    author.ComputeMeasures(&authorDoc);
    author.BuildBoneHierarchy(front->Skeleton());
    author.PoseView(DIRECTION_FRONT);
    M_Bone* theirThigh = author.fBones[Role::kThighL];
    // The move is authored as an offset of (0.1, 0.2) from the thigh's own rest key at frame 0,
    // because copying scales that offset and not the absolute position.
    theirThigh->fAnimPos.SetValue(10, theirThigh->fAnimPos.GetValue(0) + PF_Vector2(0.1f, 0.2f));
    M_Bone* theirRoot = author.fBones[Role::kRoot];
    // The author's root also has a rest of its own, different from the character's, so that a
    // copied rest would be noticed.
    theirRoot->fAnimPos.SetValue(0, PF_Vector2(0.05f, 0.1f));
    theirRoot->fAnimPos.SetValue(10, PF_Vector2(0.25f, 0.4f));
    ZavoDoc source;
    // The author's thigh lies in this layer and its length is read again below, so the source
    // document has to live until then.
    source.AddLayer(front);

    CharacterWizard wizard;
    wizard.HipWidth.value = 0.25f;  // wider hips than the actions are made for
    ZavoDoc doc;
    BoneLayer view;
    wizard.ComputeMeasures(&doc);
    wizard.BuildBoneHierarchy(view.Skeleton());
    wizard.PoseView(DIRECTION_FRONT);
    // The root's height is scaled by 2 * fLegFraction. If that were close to 1, the check at the
    // end would pass even without any scaling.
    ASSERT_GT(std::fabs(2 * wizard.fLegFraction - 1), 0.05f) << "the legs rescale the root's height";
    M_Bone* thigh = wizard.fBones[Role::kThighL];
    // Own length over authored length: with a ratio of 0.5 the move (0.1, 0.2) would arrive as
    // (0.05, 0.1) from the character's own rest.
    const float ratio = thigh->fLength / theirThigh->fLength;
    ASSERT_LT(ratio, 0.9f) << "the author's legs are longer";
    const PF_Vector2 thighRest = thigh->fAnimPos.GetValue(0);
    // Set before the action is inserted, so the character has a rest that the copying could
    // overwrite.
    wizard.fBones[Role::kRoot]->fAnimPos.SetValue(0, PF_Vector2(0.02f, 0.03f));
    wizard.InsertAction(&source, DIRECTION_FRONT);
    EXPECT_NEAR(thigh->fAnimPos.GetValue(10).x - thighRest.x, 0.1f * ratio, 1e-6f);
    EXPECT_NEAR(thigh->fAnimPos.GetValue(10).y - thighRest.y, 0.2f * ratio, 1e-6f);
    AnimVec2& root = wizard.fBones[Role::kRoot]->fAnimPos;
    // Frame 0 keeps the character's (0.02, 0.03) and does not take the author's (0.05, 0.1).
    EXPECT_FLOAT_EQ(root.GetValue(0).x, 0.02f);
    EXPECT_FLOAT_EQ(root.GetValue(0).y, 0.03f);
    // The root's later keys are scaled as whole positions, not as offsets from the rest. Sideways
    // the factor is half the hip width over 0.075: 0.125 / 0.075 is about 1.667, so 0.25 becomes
    // about 0.417.
    EXPECT_NEAR(root.GetValue(10).x, 0.25f * (0.5f * 0.25f / 0.075f), 1e-6f);
    // Upwards the factor is 2 * fLegFraction: a leg fraction of 0.6 would turn 0.4 into 0.48.
    EXPECT_NEAR(root.GetValue(10).y, 0.4f * 2 * wizard.fLegFraction, 1e-6f);
}

// A damaged action file may give a bone no usable length: its moves keep their
// authored size instead of growing without bound or vanishing.
TEST(CharacterActions, AnActionBoneWithoutAUsableLengthMovesByItsAuthoredOffsets)
{
    using Role = CharacterWizard::BoneRole;
    // Dividing by these lengths would go wrong in different ways: 0 gives infinity, -0.2 reverses
    // the move, 1e-7 enlarges it millions of times, infinity shrinks it to nothing and NaN spoils
    // every sum it enters.
    for (const float length : {0.0f, -0.2f, 1e-7f, INFINITY, NAN}) {
        SCOPED_TRACE(length);
        CharacterWizard author;
        ZavoDoc authorDoc;
        auto* front = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        front->SetName("Front");
        author.ComputeMeasures(&authorDoc);
        author.BuildBoneHierarchy(front->Skeleton());
        author.PoseView(DIRECTION_FRONT);
        M_Bone* theirThigh = author.fBones[Role::kThighL];
        // Overwritten only after the skeleton is built and posed, so the bad length reaches
        // nothing but the copying of the action.
        theirThigh->fLength = length;
        theirThigh->fAnimPos.SetValue(10, theirThigh->fAnimPos.GetValue(0) + PF_Vector2(0.1f, 0.2f));
        ZavoDoc source;
        source.AddLayer(front);

        CharacterWizard wizard;
        ZavoDoc doc;
        BoneLayer view;
        wizard.ComputeMeasures(&doc);
        wizard.BuildBoneHierarchy(view.Skeleton());
        wizard.PoseView(DIRECTION_FRONT);
        M_Bone* thigh = wizard.fBones[Role::kThighL];
        const PF_Vector2 rest = thigh->fAnimPos.GetValue(0);
        wizard.InsertAction(&source, DIRECTION_FRONT);
        // The key must exist first: a move that was dropped should fail as such, not as a wrong
        // position.
        ASSERT_TRUE(thigh->fAnimPos.HasKey(10));
        // The full offset of 0.1 and 0.2 arrives, as if the length ratio were 1.
        EXPECT_NEAR(thigh->fAnimPos.GetValue(10).x - rest.x, 0.1f, 1e-6f);
        EXPECT_NEAR(thigh->fAnimPos.GetValue(10).y - rest.y, 0.2f, 1e-6f);
    }
}

TEST(CharacterManBody, ThePelvisIsSplitByTheClothingAndFrontAndBackShareTheTrunk)
{
    // Builds one clothed or naked figure and returns plain values, because the wizard and its
    // layers are gone when the lambda ends. `trunk` may be null; otherwise the pelvis and torso
    // points are appended to it as x, y, x, y.
    const auto build = [](int pants, int shirt, CharacterDirection d, std::vector<float>* trunk) {
        CharacterWizard wizard;
        wizard.PantsType = pants;
        wizard.ShirtType = shirt;
        BuiltView built(wizard, d);
        // The man's body is drawn by a direct call, and the part layers are read only after it, so
        // the checks concern what this call made.
        wizard.CreateManBody(&built.view, d);
        const M_Mesh* pelvis = wizard.fPartLayers[CharacterWizard::kPartPelvis]->Mesh();
        MeshLayer* belt = wizard.fPartLayers[CharacterWizard::kPartBelt];
        if (trunk) {
            for (int part : {CharacterWizard::kPartPelvis, CharacterWizard::kPartTorso}) {
                const M_Mesh* mesh = wizard.fPartLayers[part]->Mesh();
                for (int i = 0; i < mesh->CountPoints(); ++i) {
                    trunk->push_back(mesh->Point(i)->fPos.x);
                    trunk->push_back(mesh->Point(i)->fPos.y);
                }
            }
        }
        // A missing belt is reported as -1 points. The last value is the fill of the belt's shape,
        // and is true as well when there is no belt or not exactly one shape, so only a single
        // unfilled shape gives false.
        return std::tuple{pelvis->CountShapes(), belt ? belt->Mesh()->CountPoints() : -1,
                          belt && belt->Mesh()->CountShapes() == 1 ? belt->Mesh()->Shape(0)->fHasFill : true};
    };
    const auto [nakedShapes, nakedBelt, unused] = build(0, 0, DIRECTION_FRONT, nullptr);
    (void)unused;
    // Bare skin needs one pelvis shape; with clothes the outline is divided at the waist and fills
    // two.
    EXPECT_EQ(nakedShapes, 1);
    EXPECT_EQ(nakedBelt, -1);
    const auto [shapes, beltPoints, beltFilled] = build(2, 1, DIRECTION_FRONT, nullptr);
    EXPECT_EQ(shapes, 2);
    // Two points and no fill: the belt is a line across the waist, not an area.
    EXPECT_EQ(beltPoints, 2);
    EXPECT_FALSE(beltFilled);
    std::vector<float> front, back;
    build(2, 1, DIRECTION_FRONT, &front);
    build(2, 1, DIRECTION_BACK, &back);
    // Two empty lists would compare equal, so the trunk must have been read before the comparison
    // means anything.
    ASSERT_FALSE(front.empty());
    EXPECT_EQ(front, back);
}

namespace {

// Searches depth first and returns the first exact match, or null. It is needed for parts that lie
// inside the "Head" group rather than directly in the view.
ZavoLayer* FindLayer(GroupLayer* group, const char* name)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (std::string(layer->Name()) == name)
            return layer;
        if (layer->IsGroupType())
            if (ZavoLayer* inside = FindLayer(static_cast<GroupLayer*>(layer), name))
                return inside;
    }
    return nullptr;
}

}  // namespace

TEST(CharacterArtwork, TheFaceShiftsSidewaysOnlyInTurnedViewsAndUpInEveryView)
{
    auto mouths = PartDocument({"Front", "Front 3/4", "Side", "Back 3/4", "Back"});
    // Every call builds a new figure with one pair of corrections, so the results differ by the
    // corrections alone. The position is returned by value because the view ends with the call;
    // the head's length comes back through the pointer.
    const auto mouthAt = [&](CharacterDirection d, float horizontal, float vertical, float* headLength) {
        CharacterWizard wizard;
        wizard.fMouthDoc = mouths.get();
        wizard.FacialHorizontalCorrection.value = horizontal;
        wizard.FacialVerticalCorrection.value = vertical;
        BuiltView built(wizard, d);
        *headLength = wizard.fBones[CharacterWizard::kHead]->fLength;
        ZavoLayer* mouth = FindLayer(&built.view, "Mouth");
        // NaN stands for a missing mouth. Comparisons with it are false, so the caller tests for
        // it before it compares positions.
        return mouth ? mouth->fTranslation.GetValue(0) : PF_Vector3(NAN, NAN, NAN);
    };
    for (CharacterDirection d : {DIRECTION_FRONT, DIRECTION_FRONT_34, DIRECTION_SIDE, DIRECTION_BACK_34, DIRECTION_BACK}) {
        SCOPED_TRACE(d);
        const bool turned = d == DIRECTION_FRONT_34 || d == DIRECTION_SIDE || d == DIRECTION_BACK_34;
        float length = 0;
        const PF_Vector3 plain = mouthAt(d, 0, 0, &length);
        ASSERT_FALSE(std::isnan(plain.x)) << "a mouth for every view";
        const PF_Vector3 sideways = mouthAt(d, 0.5f, 0, &length);
        // In the front and back views the comparison must be false, so there the correction may
        // not move the mouth to the right; in the turned views it has to.
        EXPECT_EQ(sideways.x > plain.x, turned);
        EXPECT_FLOAT_EQ(sideways.y, plain.y);
        const PF_Vector3 raised = mouthAt(d, 0, 0.5f, &length);
        EXPECT_FLOAT_EQ(raised.x, plain.x);
        // The vertical correction is a share of the head's length: 0.5 on a head of 0.2 raises the
        // mouth by 0.1, whatever the view.
        EXPECT_NEAR(raised.y - plain.y, 0.5f * length, 1e-5f);
    }
}

TEST(CharacterArtwork, ACreaturesFaceSitsOnItsTorsoInTheViewsThatShowItAndItHasNoHeadOrHair)
{
    using W = CharacterWizard;
    const std::vector<const char*> views = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};
    // Heads and hair are on offer for every view, so their absence from the creature comes from
    // its type and not from a missing layer.
    auto heads = PartDocument({"Front", "Front 3/4", "Side", "Back 3/4", "Back", "Hair Front", "Hair Front 3/4",
                               "Hair Side", "Hair Back 3/4", "Hair Back"});
    auto mouths = PartDocument(views);
    auto noses = PartDocument(views);
    auto eyes = PartDocument({"Left Front", "Right Front", "Left Front 3/4", "Right Front 3/4", "Left Side",
                              "Right Side", "Left Back 3/4", "Right Back 3/4", "Left Back", "Right Back"});
    struct Case {
        CharacterDirection d;
        // Four parts are two eyes, the nose and the mouth. The side view lacks one eye, and the
        // views from behind show no face, although the documents have layers for them.
        int faceParts;
    } const cases[] = {
        {DIRECTION_FRONT, 4}, {DIRECTION_FRONT_34, 4}, {DIRECTION_SIDE, 3}, {DIRECTION_BACK_34, 0},
        {DIRECTION_BACK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        CharacterWizard wizard;
        wizard.InitializePreset(W::kCreaturePreset);
        wizard.fHeadDoc = heads.get();
        wizard.fMouthDoc = mouths.get();
        wizard.fNoseDoc = noses.get();
        wizard.fEyesDoc = eyes.get();
        BuiltView built(wizard, c.d);
        auto* group = static_cast<GroupLayer*>(built.view.LayerByName("Head"));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->LayerType(), LT_GROUP);
        // In the back views this is 0: the group stays even when nothing goes into it.
        EXPECT_EQ(group->CountLayers(), c.faceParts);
        EXPECT_EQ(built.Count("Head"), 1) << "the group only";
        EXPECT_EQ(built.Count("Hair"), 0);
        // The placement below is worked out for the front view only; the other views are checked
        // for their layer counts.
        if (c.d != DIRECTION_FRONT)
            continue;
        // Straight up the torso, its reach raised by the head share.
        const M_Bone* torso = wizard.fBones[W::kTorso];
        const float* m = torso->fRestMatrix.m;
        // The face is placed along the torso bone as if the bone were longer by the head's share:
        // a length of 0.4 and a share of 0.2 make a reach of 0.6.
        const float reach = torso->fLength + wizard.fHeadFraction, h = wizard.MouthHeight.value;
        ZavoLayer* mouth = group->LayerByName("Mouth");
        ASSERT_NE(mouth, nullptr);
        // m[12] and m[13] are the bone's base, m[0] and m[1] its direction. On an upright torso
        // with a reach of 0.6, a mouth height of 0.5 lies 0.3 above the base, and the vertical
        // correction adds its own share of the reach.
        EXPECT_NEAR(mouth->fTranslation.GetValue(0).x, m[12] + h * m[0] * reach, 1e-5f);
        EXPECT_NEAR(mouth->fTranslation.GetValue(0).y,
                    m[13] + h * m[1] * reach + reach * wizard.FacialVerticalCorrection.value, 1e-5f);
        // Without a head bone to size it, the mouth is scaled by the torso's share of the figure.
        EXPECT_NEAR(mouth->fScale.GetValue(0).x, wizard.MouthSize.value * wizard.fTorsoFraction, 1e-6f);
    }
}

TEST(CharacterArtwork, OnlyABackViewFootCopiedFromADrawingIsPatchedAtItsAnkle)
{
    auto feet = PartDocument({"Left Front", "Right Front", "Left Back", "Right Back"});
    for (CharacterDirection d : {DIRECTION_FRONT, DIRECTION_SIDE, DIRECTION_BACK}) {
        SCOPED_TRACE(d);
        CharacterWizard wizard;
        wizard.fFeetDoc = feet.get();
        BuiltView built(wizard, d);
        // Names of the drawings that patches redraw, gathered from all levels; a name appears once
        // for each patch that uses it.
        std::vector<std::string> targets;
        std::function<void(GroupLayer*)> walk = [&](GroupLayer* group) {
            for (int i = 0; i < group->CountLayers(); ++i) {
                ZavoLayer* layer = group->Layer(i);
                if (layer->LayerType() == LT_PATCH && static_cast<PatchLayer*>(layer)->TargetLayer())
                    targets.push_back(static_cast<PatchLayer*>(layer)->TargetLayer()->Name());
                if (layer->IsGroupType())
                    walk(static_cast<GroupLayer*>(layer));
            }
        };
        walk(&built.view);
        const bool back = d == DIRECTION_BACK;
        for (const char* foot : {"Foot L", "Foot R"}) {
            ASSERT_NE(FindLayer(&built.view, foot), nullptr) << foot;
            // Each copied foot must be there in every view, but only the back view redraws it with
            // a patch.
            EXPECT_EQ(std::count(targets.begin(), targets.end(), foot), back ? 1 : 0) << foot;
        }
        // Copied feet are entered in fPartLayers in the back view alone, where the ankle patch
        // needs them as its target.
        EXPECT_EQ(wizard.fPartLayers[CharacterWizard::kPartFootL] != nullptr, back);
        // Elsewhere the ankle patch redraws the shin (in the back view the knee patch does).
        EXPECT_EQ(std::count(targets.begin(), targets.end(), "Shin L"), 1);
    }
}

namespace {

// Half the width of the points [first, first + count) of a mesh.
float HalfWidth(const M_Mesh* mesh, int first, int count)
{
    // The first point starts both extremes, so `count` must be at least 1. Only x is measured,
    // which is enough for discs, as they are equally wide in all directions.
    float low = mesh->Point(first)->fPos.x, high = low;
    for (int i = first; i < first + count; ++i) {
        low = std::min(low, mesh->Point(i)->fPos.x);
        high = std::max(high, mesh->Point(i)->fPos.x);
    }
    return (high - low) / 2;
}

}  // namespace

TEST(CharacterMannequinBody, TheHipAndNeckDiscsFollowTheLimbWidthsUpToAFixedSize)
{
    // One width below the limit of 0.05 and one above it, so both the following and the limiting
    // are seen.
    for (float width : {0.03f, 0.2f}) {
        SCOPED_TRACE(width);
        CharacterWizard wizard;
        BuiltView built(wizard, DIRECTION_FRONT);
        // Set after the view is built, because its measuring step would otherwise come later and
        // could replace them, and before the body is drawn from them.
        wizard.fLegWidths[0] = wizard.fArmWidths[0] = width;
        wizard.CreateMannequinBody(&built.view, DIRECTION_FRONT);
        // A width of 0.03 is used as it is, while 0.2 is cut to 0.05.
        const float expected = std::min(width, 0.05f);
        // The pelvis ends with its hip disc and its belly disc, the torso with its neck disc.
        const M_Mesh* pelvis = wizard.fPartLayers[CharacterWizard::kPartPelvis]->Mesh();
        // The last eight points are the hip disc and then the belly disc, so the hip disc starts
        // eight from the end.
        EXPECT_NEAR(HalfWidth(pelvis, pelvis->CountPoints() - 8, 4), expected, 1e-6f);
        const M_Mesh* torso = wizard.fPartLayers[CharacterWizard::kPartTorso]->Mesh();
        EXPECT_NEAR(HalfWidth(torso, torso->CountPoints() - 4, 4), expected, 1e-6f);
    }
}

TEST(CharacterMannequinBody, EveryLimbIsABarBetweenDiscsAtItsJointsAndTheHandsAndFeetEndInADisc)
{
    using W = CharacterWizard;
    for (CharacterDirection d : {DIRECTION_FRONT, DIRECTION_SIDE, DIRECTION_BACK}) {
        SCOPED_TRACE(d);
        CharacterWizard wizard;
        wizard.CharacterType = W::kMannequin;
        BuiltView built(wizard, d);
        wizard.CreateMannequinBody(&built.view, d);
        const float* a = wizard.fArmWidths;
        const float* l = wizard.fLegWidths;
        // The disc whose four points start at `first`: its radius and its centre.
        const auto expectDisc = [&](const M_Mesh* mesh, int first, float radius, int bone, float fraction) {
            // The first point of a disc is its top and the second its right end. The radius is
            // therefore the difference in x, and the centre takes x from the top and y from the
            // right end: (0.5, 0.3) and (0.6, 0.2) mean radius 0.1 around (0.5, 0.2).
            const PF_Vector2 top = mesh->Point(first)->fPos, right = mesh->Point(first + 1)->fPos;
            const M_Bone* b = wizard.fBones[bone];
            const float* e = b->fRestMatrix.m;
            // A fraction of 0 puts the centre at the bone's base and 1 at its tip.
            const float along = fraction * b->fLength;
            EXPECT_NEAR(right.x - top.x, radius, 1e-6f);
            EXPECT_NEAR(top.x, e[0] * along + e[12], 1e-6f);
            EXPECT_NEAR(right.y, e[1] * along + e[13], 1e-6f);
        };
        struct Limb {
            W::PartRole part;
            int bone;
            // Sizes at the base and at the tip of the bone. Neighbouring limbs share the one at
            // their joint: the upper arm ends with a[1] and the forearm begins with it, so their
            // discs coincide in size at the elbow.
            float from, to;
        } const limbs[] = {
            {W::kPartUpperArmL, W::kUpperArmL, a[0], a[1]}, {W::kPartForearmL, W::kForearmL, a[1], a[2]},
            {W::kPartUpperArmR, W::kUpperArmR, a[0], a[1]}, {W::kPartForearmR, W::kForearmR, a[1], a[2]},
            {W::kPartThighL, W::kThighL, l[0], l[1]},       {W::kPartShinL, W::kShinL, l[1], l[2]},
            {W::kPartThighR, W::kThighR, l[0], l[1]},       {W::kPartShinR, W::kShinR, l[1], l[2]},
        };
        for (const Limb& limb : limbs) {
            SCOPED_TRACE(limb.part);
            const M_Mesh* mesh = wizard.fPartLayers[limb.part]->Mesh();
            // One bar and two discs of four points each make three shapes and twelve points: 0 to
            // 3 the bar, 4 to 7 the disc at the base, 8 to 11 the disc at the tip.
            ASSERT_EQ(mesh->CountShapes(), 3);
            ASSERT_EQ(mesh->CountPoints(), 12);
            // First the bar, half as wide as the discs at either end.
            const auto across = [mesh](int i, int j) {
                const PF_Vector2 p = mesh->Point(i)->fPos, q = mesh->Point(j)->fPos;
                return std::hypot(p.x - q.x, p.y - q.y);
            };
            // Points 0 and 3 are the bar's corners at the base, 1 and 2 those at the tip. Their
            // distance equals the disc's radius, and so half its diameter.
            EXPECT_NEAR(across(0, 3), limb.from, 1e-5f);
            EXPECT_NEAR(across(1, 2), limb.to, 1e-5f);
            expectDisc(mesh, 4, limb.from, limb.bone, 0);
            expectDisc(mesh, 8, limb.to, limb.bone, 1);
        }
        // Hands and feet take over the last width of their limb, so the disc at the wrist or ankle
        // matches the one the forearm or shin ends with.
        const std::tuple<W::PartRole, int, float> ends[] = {
            {W::kPartHandL, W::kHandL, a[2]}, {W::kPartHandR, W::kHandR, a[2]},
            {W::kPartFootL, W::kFootL, l[2]}, {W::kPartFootR, W::kFootR, l[2]},
        };
        for (const auto& [part, bone, radius] : ends) {
            SCOPED_TRACE(part);
            const M_Mesh* mesh = wizard.fPartLayers[part]->Mesh();
            ASSERT_EQ(mesh->CountShapes(), 2) << "the hand or foot, then its disc";
            // The disc is drawn last, so it is found by counting back four points, however many
            // the hand or foot itself has.
            expectDisc(mesh, mesh->CountPoints() - 4, radius, bone, 0);
        }
        EXPECT_EQ(wizard.fPartLayers[W::kPartPelvis]->Mesh()->CountShapes(), 5);
        EXPECT_EQ(wizard.fPartLayers[W::kPartTorso]->Mesh()->CountShapes(), 5);
        EXPECT_EQ(wizard.fPartLayers[W::kPartHead]->Mesh()->CountShapes(), 1);
    }
}

TEST(CharacterMannequinBody, TheHeadIsAnUnturnedOctagonHalfwayAlongTheHeadBoneWithScaledSides)
{
    for (CharacterDirection d : {DIRECTION_FRONT, DIRECTION_SIDE, DIRECTION_BACK}) {
        SCOPED_TRACE(d);
        CharacterWizard wizard;
        // Three different scales, so a corner drawn with its neighbour's scale would be off by a
        // visible amount.
        wizard.TopHeadScale.value = 1.5f;
        wizard.MiddleHeadScale.value = 1.0f;
        wizard.BottomHeadScale.value = 0.5f;
        BuiltView built(wizard, d);
        // A tilted head moves the outline's centre but never turns it.
        wizard.fBones[CharacterWizard::kHead]->fRestMatrix.Rotate(2, 0.3f);
        wizard.CreateMannequinBody(&built.view, d);
        const M_Bone* bone = wizard.fBones[CharacterWizard::kHead];
        const float* e = bone->fRestMatrix.m;
        // Half the bone's length serves twice: as the radius of the octagon and as the distance of
        // its centre from the bone's base.
        const float r = bone->fLength / 2;
        const PF_Vector2 centre(e[0] * r + e[12], e[1] * r + e[13]);
        const M_Mesh* head = wizard.fPartLayers[CharacterWizard::kPartHead]->Mesh();
        ASSERT_EQ(head->CountPoints(), 8) << "the ninth point closes the outline on the first";
        ASSERT_EQ(head->CountShapes(), 1);
        // Corners run counter-clockwise from the top, so the first two and the last belong to the
        // top of the head, the third and seventh to the middle and the other three to the bottom.
        const float scales[8] = {1.5f, 1.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.5f};  // from 90 degrees on
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const double angle = (90.0 + 45.0 * i) * M_PI / 180.0;
            // Scaling applies to x only. With r = 0.1 the corner at 135 degrees has x = -0.0707 *
            // 1.5, about -0.106, and y = 0.0707. At 90 and 270 degrees the cosine is practically
            // 0, so the scale has no effect there.
            EXPECT_NEAR(head->Point(i)->fPos.x - centre.x, r * std::cos(angle) * scales[i], 1e-5);
            EXPECT_NEAR(head->Point(i)->fPos.y - centre.y, r * std::sin(angle), 1e-5);
        }
    }
}

namespace {

// A layer point back in the frame of a bone (the rest matrices here are affine).
PF_Vector2 InFrame(const M_Bone* bone, PF_Vector2 p)
{
    // Inverts the 2x2 part of the matrix after taking off the base, so x becomes the distance
    // along the bone and y the distance across it. For a bone pointing straight up from (1, 2) the
    // point (1, 5) gives (3, 0). The matrix must not be flat, or the determinant would be 0.
    const float* e = bone->fRestMatrix.m;
    const float x = p.x - e[12], y = p.y - e[13], det = e[0] * e[5] - e[4] * e[1];
    return PF_Vector2((e[5] * x - e[4] * y) / det, (e[0] * y - e[1] * x) / det);
}

}  // namespace

// The trunk's outline points, read back in the frames of the Abdomen (pelvis)
// and Torso bones, against the proportions they are drawn from; a belly wider
// than the hips widens the hips to three eighths of it.
TEST(CharacterManBody, TheTrunkOutlinesFollowTheProportionsInTheirBonesFrames)
{
    // One point of one outline: x is expected along the part's bone and y across it, both in the
    // frame that InFrame() reads.
    struct Case {
        CharacterDirection view;
        float belly;  // 0 keeps the preset's
        int part, point;
        float x, y;
    };
    CharacterWizard preset;
    // The expected values come from an unchanged wizard, while every case builds its own, so a
    // wider belly in one case can't alter the proportions used for the others.
    BuiltView measured(preset, DIRECTION_FRONT);
    const float La = preset.fBones[CharacterWizard::kAbdomen]->fLength,
                Lt = preset.fBones[CharacterWizard::kTorso]->fLength,
                Lh = preset.fBones[CharacterWizard::kHead]->fLength;
    const float Hw = preset.HipWidth.value, Bw = preset.BellyWidth.value, Sw = preset.ShoulderWidth.value,
                Aw = preset.ArmWidth.value, Lw = preset.LegWidth.value;
    // c is half the belly and dH half the hips, which widen to 0.75 * c once the belly demands it:
    // a belly of 0.4 gives c = 0.2 and dH = 0.15, the -0.15 in the fifth case. gP is held to the
    // torso's length, and xN lies above the torso's tip.
    const float c = Bw / 2, dH = std::max(Hw / 2 + Lw, 0.75f * c), gP = std::min(c, Lt), xN = 1.25f * Lt + 0.1f * Lh;
    // gx and sx are small shifts along the bone that tilt the hips and shoulders in the
    // three-quarter views. Both are negative, and front and back use them with opposite signs:
    // point 0 of the pelvis has -gx from the front and gx from behind.
    const float k = 0.5f * 0.1736482f, gx = -0.5f * Hw * k, sx = -0.5f * Sw * k, s = 0.8660254f * Sw / 2;
    const float cR = std::max((dH + s) / 2, dH), R1 = 0.5f * (Lw * 0.175f + Lw + Sw * 0.25f + Aw);
    // Were the hips wider than 0.15 anyway, the wide-belly case would no longer show the widening.
    ASSERT_GT(0.375f * 0.4f, Hw / 2 + Lw) << "the wide belly below must be wider than the hips";
    const int P = CharacterWizard::kPartPelvis, T = CharacterWizard::kPartTorso;
    const Case cases[] = {
        {DIRECTION_FRONT, 0, P, 0, 0, -dH},
        {DIRECTION_FRONT, 0, P, 7, La + gP, 0},
        {DIRECTION_FRONT, 0, T, 7, Lt, Sw / 2 + Aw},
        {DIRECTION_FRONT, 0, T, 8, xN, 0},
        {DIRECTION_FRONT, 0.4f, P, 0, 0, -0.15f},
        {DIRECTION_FRONT_34, 0, P, 0, -gx, -dH},
        {DIRECTION_FRONT_34, 0, P, 2, gx, dH},
        {DIRECTION_FRONT_34, 0, P, 7, La + std::max(gP, cR), 0},
        {DIRECTION_FRONT_34, 0, T, 7, Lt + sx + Aw, s},
        {DIRECTION_FRONT_34, 0, T, 9, Lt - sx + 0.75f * Aw, -s},
        {DIRECTION_BACK_34, 0, P, 0, gx, -dH},
        {DIRECTION_BACK_34, 0, T, 7, Lt - sx + Aw, s},
        {DIRECTION_BACK_34, 0, T, 10, 0.75f * (Lt + sx + 0.75f * Aw), -(c + 0.75f * (s - c))},
        {DIRECTION_SIDE, 0, P, 0, La + R1, 0},
        {DIRECTION_SIDE, 0, P, 5, -Lw, 0},
        {DIRECTION_SIDE, 0, T, 0, xN, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "view " << t.view << " part " << t.part << " point " << t.point);
        CharacterWizard wizard;
        if (t.belly > 0)
            wizard.BellyWidth.value = t.belly;
        BuiltView built(wizard, t.view);
        wizard.CreateManBody(&built.view, t.view);
        const M_Bone* bone = wizard.fBones[t.part == P ? CharacterWizard::kAbdomen : CharacterWizard::kTorso];
        const M_Mesh* mesh = wizard.fPartLayers[t.part]->Mesh();
        // The point numbers in the table hold only for outlines of these sizes. Seen from the side
        // the pelvis has 10 points instead of 12 and the torso 20.
        ASSERT_EQ(mesh->CountPoints(), t.part == P ? (t.view == DIRECTION_SIDE ? 10 : 12)
                                                   : (t.view == DIRECTION_SIDE ? 20 : 12));
        const PF_Vector2 at = InFrame(bone, mesh->Point(t.point)->fPos);
        EXPECT_NEAR(at.x, t.x, 1e-5f);
        EXPECT_NEAR(at.y, t.y, 1e-5f);
        if (t.part == P) {
            // The clothing split joins the two waist points.
            ASSERT_EQ(mesh->CountCurves(), 2);
            // Curve 0 is the outline and curve 1 the split across it.
            const M_Curve* split = mesh->Curve(1);
            ASSERT_EQ(split->CountPoints(), 2);
            // Pointers are compared, not positions: the split must use the outline's own points,
            // since a second point at the same place would not divide the shape.
            EXPECT_EQ(split->Point(0), mesh->Point(t.view == DIRECTION_SIDE ? 7 : 11));
            EXPECT_EQ(split->Point(1), mesh->Point(3));
        }
    }
}

// The creature's pelvis and torso are one skin-coloured outline each, the same
// in every view; the torso's round top reaches the Torso bone's tip or, with a
// large head share, rises past it to the body's half-width above the head share.
TEST(CharacterCreatureBody, TheTrunkIsTheSameInEveryViewAndItsTopClearsTheHeadShare)
{
    // The two builds are chosen to reach the two kinds of top: the slim one ends at the bone's
    // tip, the other rises past it.
    for (const bool slim : {true, false}) {
        SCOPED_TRACE(slim);
        std::vector<PF_Vector2> firstView;
        for (CharacterDirection d :
             {DIRECTION_FRONT, DIRECTION_FRONT_34, DIRECTION_SIDE, DIRECTION_BACK_34, DIRECTION_BACK}) {
            SCOPED_TRACE(d);
            CharacterWizard wizard;
            wizard.InitializePreset(CharacterWizard::kCreaturePreset);
            if (slim) {  // a long thin torso under a small head
                wizard.HeadHeight.value = 0.1f;
                wizard.TorsoHeight.value = 1.0f;
                wizard.ShoulderWidth.value = wizard.ShoulderWidth.minimum;
                wizard.ArmWidth.value = wizard.ArmWidth.minimum;
                wizard.BellyWidth.value = wizard.BellyWidth.minimum;
            } else {
                // A head of this size takes a large share of the figure, which pushes the top of
                // the torso above its bone.
                wizard.HeadHeight.value = 1.0f;
            }
            BuiltView built(wizard, d);
            wizard.CreateCreatureBody(&built.view, d);
            const M_Mesh* pelvis = wizard.fPartLayers[CharacterWizard::kPartPelvis]->Mesh();
            const M_Mesh* torso = wizard.fPartLayers[CharacterWizard::kPartTorso]->Mesh();
            ASSERT_EQ(pelvis->CountPoints(), 10);
            ASSERT_EQ(torso->CountPoints(), 8);
            for (const M_Mesh* mesh : {pelvis, torso}) {
                ASSERT_EQ(mesh->CountShapes(), 1);
                EXPECT_TRUE(mesh->Shape(0)->fHasFill);
                // Red, green and blue are compared with the skin colour; the alpha value is left
                // out.
                const rgb_color fill = mesh->Shape(0)->fMyStyle.fFillCol.value;
                EXPECT_EQ(std::tie(fill.r, fill.g, fill.b),
                          std::tie(wizard.SkinColor.r, wizard.SkinColor.g, wizard.SkinColor.b));
            }
            const M_Bone* bone = wizard.fBones[CharacterWizard::kTorso];
            // Raw positions differ between views because the bones are posed differently. Read in
            // the bone's own frame, the same outline gives the same numbers.
            std::vector<PF_Vector2> outline;  // each in its own bone's frame
            for (int i = 0; i < pelvis->CountPoints(); ++i)
                outline.push_back(InFrame(wizard.fBones[CharacterWizard::kAbdomen], pelvis->Point(i)->fPos));
            for (int i = 0; i < torso->CountPoints(); ++i)
                outline.push_back(InFrame(bone, torso->Point(i)->fPos));
            // The first direction supplies the reference and is compared with itself; the other
            // four are the real test.
            if (firstView.empty())
                firstView = outline;
            for (size_t i = 0; i < outline.size(); ++i) {
                EXPECT_NEAR(outline[i].x, firstView[i].x, 1e-5f) << i;
                EXPECT_NEAR(outline[i].y, firstView[i].y, 1e-5f) << i;
            }
            // Half the body's width, taken from the shoulders with an arm or from the belly,
            // whichever is wider.
            const float cC = std::max(wizard.ShoulderWidth.value / 2 + wizard.ArmWidth.value,
                                      wizard.BellyWidth.value / 2);
            const PF_Vector2 top = InFrame(bone, torso->Point(6)->fPos);
            // With a half-width of 0.2, a head share of 0.3 and a bone of 0.4 the top lies at 0.5;
            // with 0.1 and 0.1 it stays at the tip, 0.4.
            EXPECT_NEAR(top.x, std::max(cC + wizard.fHeadFraction, bone->fLength), 1e-5f);
            EXPECT_NEAR(top.y, 0, 1e-5f);
            // Keeps the two builds honest: if the measures changed so that both took the same
            // branch, this would fail instead of quietly testing one branch twice.
            EXPECT_EQ(cC + wizard.fHeadFraction > bone->fLength, !slim) << "both kinds of top are seen";
        }
    }
}

// Hands and feet start as plain bars along their bones; the thumb's side and
// the foot's shaping depend on the view and the side, corner by corner.
TEST(CharacterManBody, HandsGetAThumbAndFeetTheirShapeByViewAndSide)
{
    // Puts corner `target` at the fraction t of the way from corner `from` to where it was: below
    // 1 shortens that side, above 1 lengthens it.
    struct Move {
        int target, from;
        float t;
    };
    // One factor shortens a side to two thirds, the other lengthens it by 15 percent.
    constexpr float t = 0.666667f, u = 1.15f;
    const std::vector<Move> frontL = {{2, 3, t}}, frontR = {{1, 0, t}};
    // Order matters in these lists. Corner 1 of front34 is first drawn towards corner 2, and the
    // second move then stretches from corner 0 to that new place.
    const std::vector<Move> front34 = {{1, 2, t}, {1, 0, u}, {2, 3, t}}, back34 = {{2, 1, t}, {2, 3, u}, {1, 0, t}};
    struct Case {
        CharacterDirection view;
        bool left;
        int thumbSide;  // the long side of the bar that is shortened: 0 (p2 moves) or 2 (p1 moves)
        std::vector<Move> foot;
    };
    // From the front the left hand is shortened on side 2 and from the back on side 0, with the
    // right hand the other way round. In the turned and side views both hands use side 0, and in
    // the side view the feet stay plain bars.
    const Case cases[] = {
        {DIRECTION_FRONT, true, 2, frontL},   {DIRECTION_FRONT, false, 0, frontR},
        {DIRECTION_BACK, true, 0, frontL},    {DIRECTION_BACK, false, 2, frontR},
        {DIRECTION_FRONT_34, true, 0, front34}, {DIRECTION_FRONT_34, false, 0, front34},
        {DIRECTION_BACK_34, true, 0, back34}, {DIRECTION_BACK_34, false, 0, back34},
        {DIRECTION_SIDE, true, 0, {}},        {DIRECTION_SIDE, false, 0, {}},
    };
    const auto lerp = [](PF_Vector2 a, PF_Vector2 b, float f) {
        return PF_Vector2(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << (c.left ? " left" : " right"));
        CharacterWizard wizard;
        BuiltView built(wizard, c.view);
        wizard.CreateManBody(&built.view, c.view);
        // Draws the unshaped bar with the wizard's own CreateBoneBar(), into a layer that is not
        // part of the view, and returns its corners. The expected shapes thus start from the same
        // bar and only the changes to it are worked out here.
        const auto bar = [&](int bone, float w1, float w2) {
            MeshLayer plain;
            wizard.CreateBoneBar(&plain, w1, w2, &built.view, wizard.fBoneIDs[bone], 0, wizard.fBoneIDs[bone], 1, 0.1f);
            std::vector<PF_Vector2> corners;
            for (int i = 0; i < 4; ++i)
                corners.push_back(plain.Mesh()->Point(i)->fPos);
            return corners;
        };
        const int handPart = c.left ? CharacterWizard::kPartHandL : CharacterWizard::kPartHandR;
        const M_Mesh* hand = wizard.fPartLayers[handPart]->Mesh();
        std::vector<PF_Vector2> expected = bar(c.left ? CharacterWizard::kHandL : CharacterWizard::kHandR,
                                               0.5f * wizard.fArmWidths[2], 0.3f * wizard.HandLength.value);
        // The shortened side keeps three quarters of its length: with corner 0 at 0 and corner 1
        // at 4, corner 1 moves to 3. On the other side corner 2 moves towards corner 3 in the same
        // way.
        if (c.thumbSide == 2)
            expected[1] = lerp(expected[0], expected[1], 0.75f);
        else
            expected[2] = lerp(expected[3], expected[2], 0.75f);
        ASSERT_EQ(hand->CountPoints(), 6) << "four corners, the side's midpoint and the thumb's tip";
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(hand->Point(i)->fPos.x, expected[i].x, 1e-6f) << "hand corner " << i;
            EXPECT_NEAR(hand->Point(i)->fPos.y, expected[i].y, 1e-6f) << "hand corner " << i;
        }
        const PF_Vector2 middle = hand->Point(4)->fPos, tip = hand->Point(5)->fPos;
        // Point 4 is the foot of the thumb and point 5 its tip, a fifth of the hand's length away.
        EXPECT_NEAR(std::hypot(tip.x - middle.x, tip.y - middle.y), 0.2f * wizard.HandLength.value, 1e-6f);
        // The thumb points away from the hand, beyond the shortened side.
        const PF_Vector2 centre =
            lerp(lerp(expected[0], expected[2], 0.5f), lerp(expected[1], expected[3], 0.5f), 0.5f);
        // The length alone would also allow a thumb that points into the palm, so the tip has to
        // be farther from the hand's centre than its foot.
        EXPECT_GT(std::hypot(tip.x - centre.x, tip.y - centre.y), std::hypot(middle.x - centre.x, middle.y - centre.y));

        const float ankle = wizard.fLegWidths[2];
        const int footPart = c.left ? CharacterWizard::kPartFootL : CharacterWizard::kPartFootR;
        const M_Mesh* foot = wizard.fPartLayers[footPart]->Mesh();
        // Starts at half the ankle's width. The far end depends on the view: 0.75 of the ankle
        // from the side, 0.3 of the foot's length in all the others.
        expected = bar(c.left ? CharacterWizard::kFootL : CharacterWizard::kFootR, 0.5f * ankle,
                       c.view == DIRECTION_SIDE ? 0.75f * ankle : 0.3f * wizard.FootLength.value);
        // Applied one after the other to the same corners, so a later move sees the result of an
        // earlier one.
        for (const Move& m : c.foot)
            expected[m.target] = lerp(expected[m.from], expected[m.target], m.t);
        ASSERT_EQ(foot->CountPoints(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(foot->Point(i)->fPos.x, expected[i].x, 1e-6f) << "foot corner " << i;
            EXPECT_NEAR(foot->Point(i)->fPos.y, expected[i].y, 1e-6f) << "foot corner " << i;
        }
    }
}

TEST(CharacterArtwork, CopiesAreTurnedPlacedAndScaledOnTheirBones)
{
    using W = CharacterWizard;
    // Part layers with their own turn, scale, origin and a stray later key.
    const auto partDocument = [](const char* name) {
        // Each value differs from the default, so a copy that replaced the drawing's own turn,
        // scale or origin instead of combining it with the bone's would be noticed.
        auto doc = PartDocument({name});
        ZavoLayer* layer = doc->Layer(0);
        layer->fRotationZ.SetValue(0, 0.1f);
        layer->fScale.SetValue(0, PF_Vector3(2, 2, 2));
        layer->SetOrigin(PF_Vector2(0.01f, 0.02f));
        // A later key like this would make the part wander off its bone, so the copy must not keep
        // it.
        layer->fTranslation.SetValue(10, PF_Vector3(5, 5, 5));
        return doc;
    };
    auto hands = partDocument("Left Front");
    auto prop = partDocument("Front");
    for (int type : {W::kBoy, W::kCreature}) {
        SCOPED_TRACE(type);
        CharacterWizard wizard;
        wizard.CharacterType = type;
        wizard.fHandDoc = hands.get();
        wizard.fHeadPropDoc = prop.get();
        BuiltView built(wizard, DIRECTION_FRONT);

        ZavoLayer* hand = built.view.LayerByName("Hand L");
        ASSERT_NE(hand, nullptr);
        ASSERT_EQ(hand->LayerType(), LT_VECTOR);
        const M_Bone* bone = wizard.fBones[W::kHandL];
        const float* m = bone->fRestMatrix.m;
        // The bone's angle measured from straight up: a bone pointing up gives 0, one pointing
        // left a quarter turn. The length is a common factor of both arguments and doesn't change
        // the result.
        const float turn = std::atan2(-(m[0] * bone->fLength), m[1] * bone->fLength);
        // The drawing's own 0.1 is added to the bone's turn.
        EXPECT_NEAR(hand->fRotationZ.GetValue(0), 0.1f + turn, 1e-5f);
        EXPECT_EQ(hand->fTranslation.CountKeys(), 1);
        // The origin is subtracted, so that the drawing's origin, not its zero point, comes to lie
        // on the base of the bone.
        EXPECT_NEAR(hand->fTranslation.GetValue(0).x, m[12] - 0.01f, 1e-6f);
        EXPECT_NEAR(hand->fTranslation.GetValue(0).y, m[13] - 0.02f, 1e-6f);
        // The drawing's scale of 2 is kept as a factor on half the hand's length.
        EXPECT_NEAR(hand->fScale.GetValue(0).x, 2 * 0.5f * wizard.HandLength.value, 1e-6f);
        EXPECT_EQ(hand->LayerParentBone(), wizard.fBoneIDs[W::kHandL]);

        // The head prop stands on the head, or above the creature's raised torso.
        auto* head = static_cast<GroupLayer*>(built.view.LayerByName("Head"));
        ASSERT_NE(head, nullptr);
        ZavoLayer* hat = head->LayerByName("Head Prop");
        ASSERT_NE(hat, nullptr);
        const bool creature = type == W::kCreature;
        // A creature's prop goes by the torso bone, since its head is not drawn.
        const M_Bone* under = wizard.fBones[creature ? W::kTorso : W::kHead];
        const float* p = under->fRestMatrix.m;
        float size = wizard.fHeadFraction, reach = under->fLength;
        if (creature) {
            const float r = std::max(0.5f * wizard.ShoulderWidth.value + wizard.ArmWidth.value,
                                     0.5f * wizard.BellyWidth.value);
            // The size is the height of the creature's raised top. With a torso of 0.4, a head
            // share of 0.3 and r = 0.2 it is 0.5, and the reach below becomes 0.5 - (0.3 - 0.1) =
            // 0.3.
            size = std::max(under->fLength, wizard.fHeadFraction + r);
            reach = size - (wizard.fHeadFraction - 0.25f * under->fLength);
        }
        const float h = wizard.HeadPropHeight.value;
        // The prop stands at its height's share of the reach along the bone, again with the
        // drawing's origin taken off.
        EXPECT_NEAR(hat->fTranslation.GetValue(0).x, p[12] + h * p[0] * reach - 0.01f, 1e-5f);
        EXPECT_NEAR(hat->fTranslation.GetValue(0).y, p[13] + h * p[1] * reach - 0.02f, 1e-5f);
        EXPECT_NEAR(hat->fScale.GetValue(0).x, 2 * wizard.HeadPropSize.value * size, 1e-5f);
    }
}

TEST(CharacterArtwork, APartTooLargeOrTooDeepForTheDocumentIsLeftOutAndTheDocumentStillOpens)
{
    // Hands of many layers: every view copies two, more than a document holds.
    const auto wideHand = [](const char* name) {
        auto* group = new GroupLayer;
        group->SetName(name);
        // The added layers are empty, as only their number counts here; with the group itself one
        // hand comes to 3001.
        for (int i = 0; i < 3000; ++i)
            group->InsertLayer(new MeshLayer, nullptr, false, false);
        return group;
    };
    auto hands = std::make_unique<ZavoDoc>();
    hands->AddLayer(wideHand("Left Front"));
    hands->AddLayer(wideHand("Right Front"));
    {
        CharacterWizard wizard;
        wizard.fHandDoc = hands.get();
        ZavoDoc doc;
        doc.SetShape(640, 480);
        wizard.InsertCharacter(&doc, true, DIRECTION_ALL, false, false, true, nullptr);
        EXPECT_STREQ(doc.ReasonAFileWouldNotReopen(false).Buffer(), "");
        // More than 12000 layers must remain: leaving out every hand would also keep the document
        // small enough, but is not what is wanted.
        EXPECT_GT(ZavoDoc::MeasureLayerTree(*doc.Root()).count, 4 * 3000u);  // the hands that fit are kept
    }
    // A head prop nested as deep as the Head group leaves room for, and one level deeper.
    for (const auto& [depth, kept] : {std::pair{998, true}, {999, false}}) {
        SCOPED_TRACE(depth);
        auto* prop = new GroupLayer;
        prop->SetName("Front");
        GroupLayer* inner = prop;
        // The outer group is level 1 and the drawing added after the loop is the last level. For a
        // depth of 998 the loop adds 996 groups, and 1 + 996 + 1 = 998.
        for (int level = 2; level < depth; ++level) {
            auto* child = new GroupLayer;
            inner->InsertLayer(child, nullptr, false, false);
            inner = child;
        }
        inner->InsertLayer(new MeshLayer, nullptr, false, false);
        auto props = std::make_unique<ZavoDoc>();
        props->AddLayer(prop);
        // Confirms the nesting before the wizard sees it, as the limit is tested to the exact
        // level.
        ASSERT_EQ(ZavoDoc::MeasureLayerTree(*prop).height, static_cast<size_t>(depth));
        CharacterWizard wizard;
        wizard.fHeadPropDoc = props.get();
        ZavoDoc doc;
        doc.SetShape(640, 480);
        // With one direction the returned layer is the view itself, so the "Head" group is looked
        // up directly in it.
        ZavoLayer* character = wizard.InsertCharacter(&doc, true, DIRECTION_FRONT, false, false, false, nullptr);
        auto* head = static_cast<GroupLayer*>(static_cast<GroupLayer*>(character)->LayerByName("Head"));
        ASSERT_NE(head, nullptr);
        // A prop that is too deep is left out whole, while the head and the rest of the character
        // are still made.
        EXPECT_EQ(head->LayerByName("Head Prop") != nullptr, kept);
        EXPECT_STREQ(doc.ReasonAFileWouldNotReopen(false).Buffer(), "");
    }
}

// A copy that fits only if no view made anything after it must still be left
// out: the layers every view goes on to make would carry the document past
// what its file may hold.
TEST(CharacterArtwork, ACopyLeavesRoomForTheLayersTheViewsStillMake)
{
    // The first half checks the number that the wizard reserves for each view. If a preset made
    // more layers than kMostLayersOfAView, the room kept free while copying would be too small;
    // raise the constant when a view gains layers.
    for (int preset : {CharacterWizard::kBoySpiky, CharacterWizard::kCreaturePreset,
                       CharacterWizard::kMannequinPreset}) {
        CharacterWizard wizard;
        wizard.InitializePreset(preset);
        // Without these documents the head, hands and feet are generated, and with clothes on, the
        // belt is made too, so the views are counted with those layers in them.
        wizard.fHeadDoc = wizard.fHandDoc = wizard.fFeetDoc = nullptr;
        wizard.PantsType = wizard.ShirtType = 1;
        ZavoDoc doc;
        doc.SetShape(640, 480);
        // With all directions the result is a group that holds one child per view, and each child
        // is measured by itself.
        auto* holder = static_cast<GroupLayer*>(
            wizard.InsertCharacter(&doc, true, DIRECTION_ALL, false, false, true, nullptr));
        for (int i = 0; i < holder->CountLayers(); ++i)
            EXPECT_LE(ZavoDoc::MeasureLayerTree(*holder->Layer(i)).count, CharacterWizard::kMostLayersOfAView)
                << preset << " " << holder->Layer(i)->Name();
    }
    auto* hand = new GroupLayer;
    hand->SetName("Left Front");
    // With its group this hand has 99 layers fewer than a document may hold. It would fit into a
    // nearly empty document, but not together with everything the views add later.
    for (size_t i = 0; i < ZavoDocLimits::kMaxLayers - 100; ++i)
        hand->InsertLayer(new MeshLayer, nullptr, false, false);
    auto hands = std::make_unique<ZavoDoc>();
    hands->AddLayer(hand);
    CharacterWizard wizard;
    wizard.fHandDoc = hands.get();
    ZavoDoc doc;
    doc.SetShape(640, 480);
    wizard.InsertCharacter(&doc, true, DIRECTION_ALL, false, false, true, nullptr);
    EXPECT_STREQ(doc.ReasonAFileWouldNotReopen(false).Buffer(), "");
}
