// Inserting a generated character: the layer tree of the views, their
// skeletons and walks, the saved document read back, and its picture.
#include "characterwizard.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "m_style.h"
#include "meshlayer.h"
#include "patchlayer.h"
#include "pf_baseimage.h"
#include "pf_documentformat.h"
#include "pf_font.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "zavodoc.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The order matters: the switch layer holds its views in this sequence, so index 2 is "Side". The
// part document below also names its groups after these strings, one for each view.
const char* const kViews[] = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};

// The process id keeps test processes running at the same time from writing to one another's
// files. Within one process the same name gives the same path, so the callers remove the file when
// they are done.
std::string TempPath(const char* name)
{
    return std::string(testing::TempDir()) + "/charins-" + std::to_string(getpid()) + "-" + name;
}

bool HasAction(ZavoLayer* layer, const char* name)
{
    for (int i = 0; i < layer->CountActions(); ++i)
        if (std::string(layer->ActionName(i)) == name)
            return true;
    return false;
}

// Every layer below `layer`, depth first.
void Walk(ZavoLayer* layer, const std::function<void(ZavoLayer*)>& visit)
{
    // The starting layer is visited too, before its children. This fixed parent-first order lets
    // two walks over equal trees be compared element by element.
    visit(layer);
    // The group check guards the cast. Bone and switch layers are groups as well, so a walk from
    // the switch reaches the drawings inside each view.
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            Walk(group->Layer(i), visit);
    }
}

// Every point position and width of the character, to compare two builds.
std::vector<float> Numbers(ZavoLayer* top)
{
    // The result is a flat run of triples x, y, width. Index 2, 5, 8 and so on are therefore
    // widths, which the seed test relies on when it steps through by three.
    std::vector<float> numbers;
    Walk(top, [&numbers](ZavoLayer* layer) {
        // Other layer kinds are skipped before the cast, because the mesh is read through
        // MeshLayer.
        if (layer->LayerType() != LT_VECTOR)
            return;
        const M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            numbers.push_back(mesh->Point(i)->fPos.x);
            numbers.push_back(mesh->Point(i)->fPos.y);
            numbers.push_back(mesh->Point(i)->fWidth.value);
        }
    });
    return numbers;
}

// Every bone matrix of a view and every point of its drawings, where the
// frame's evaluation leaves them.
std::vector<float> Evaluated(ZavoLayer* view)
{
    // The view must be a bone layer, since the cast below is unchecked. Each bone adds two
    // matrices of 16 floats after the point numbers, so 19 bones add 19 * 2 * 16 = 608 values.
    std::vector<float> numbers = Numbers(view);
    const M_Skeleton* skeleton = static_cast<BoneLayer*>(view)->Skeleton();
    for (int b = 0; b < skeleton->CountBones(); ++b)
        for (const PF_Matrix* m : {&skeleton->Bone(b)->fMovedMatrix, &skeleton->Bone(b)->fPtMatrix})
            numbers.insert(numbers.end(), m->m, m->m + 16);
    return numbers;
}

// GoogleTest builds a new fixture for each test, so a changed wizard field or an inserted layer
// does not carry over to the next one.
class CharacterInsertTest : public testing::Test {
protected:
    void SetUp() override { fDoc.SetShape(640, 480); }
    // With these arguments the result is a switch layer around five views, and the walk is stored
    // as an action. Tests that want a single view, a walk on the main timeline or action documents
    // call InsertCharacter themselves.
    ZavoLayer* InsertAll() { return fWizard.InsertCharacter(&fDoc, true, DIRECTION_ALL, true, false, true, nullptr); }

    ZavoDoc fDoc;
    CharacterWizard fWizard;
};

}  // namespace

TEST_F(CharacterInsertTest, BoySpikyBecomesASwitchOfFiveRiggedWalkingViews)
{
    ZavoLayer* top = InsertAll();
    // A fatal assertion, because the cast that follows would be invalid on another layer type.
    ASSERT_EQ(top->LayerType(), LT_SWITCH);
    auto* holder = static_cast<SwitchLayer*>(top);
    EXPECT_STREQ(holder->Name(), "Boy");
    EXPECT_TRUE(holder->IsExpanded());
    EXPECT_NEAR(holder->Origin().y, -fWizard.fLegFraction, 1e-6f);
    // The switch opens on "Front 3/4", although "Front" is its first child.
    EXPECT_STREQ(holder->GetValue(0), "Front 3/4");
    EXPECT_EQ(fDoc.CountLayers(), 1);
    ASSERT_EQ(holder->CountLayers(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kViews[i]);
        ZavoLayer* view = holder->Layer(i);
        EXPECT_STREQ(view->Name(), kViews[i]);
        ASSERT_EQ(view->LayerType(), LT_BONE);
        M_Skeleton* skeleton = static_cast<BoneLayer*>(view)->Skeleton();
        ASSERT_EQ(skeleton->CountBones(), 19);
        for (int b = 0; b < 19; ++b)
            EXPECT_GT(skeleton->Bone(b)->Name().Length(), 0);
        EXPECT_TRUE(HasAction(view, "Walk"));
        // An empty action name means the main timeline is current: inserting the walk must not
        // leave the view inside its action.
        EXPECT_STREQ(view->CurrentAction(), "");
        EXPECT_GT(static_cast<GroupLayer*>(view)->CountLayers(), 16);
    }
    EXPECT_TRUE(HasAction(holder, "Walk"));
    // The confirmed walk lives in the action; the main timeline holds the rest pose.
    M_Bone* abdomen = static_cast<BoneLayer*>(holder->Layer(0))->Skeleton()->Bone(2);
    // One key is the rest pose. When the walk goes on the main timeline instead, the same bone
    // index has more than four keys, as a later test expects.
    EXPECT_EQ(abdomen->fAnimAngle.CountKeys(), 1);
}

// For a lone view without a switch around it, the layer name joins the character's name and the
// view's: "Hero" and "Side" give "Hero - Side".
TEST_F(CharacterInsertTest, ASingleUnwrappedViewIsOneNamedBoneLayer)
{
    fWizard.Name = "Hero";
    ZavoLayer* top = fWizard.InsertCharacter(&fDoc, true, DIRECTION_SIDE, true, false, false, nullptr);
    EXPECT_EQ(top->LayerType(), LT_BONE);
    EXPECT_STREQ(top->Name(), "Hero - Side");
    // The bare view stays at height 0, while the switch in the test above is shifted by the leg
    // fraction.
    EXPECT_FLOAT_EQ(top->Origin().y, 0.0f);
    // With no holder above it, the view itself must carry the character's scale.
    EXPECT_FLOAT_EQ(top->fScale.GetValue(0).x, fWizard.Scale.value);
    EXPECT_EQ(fDoc.Layer(0), top);
}

TEST_F(CharacterInsertTest, TheCreatureLosesItsHeadBoneAndWearsNothing)
{
    // The preset has to be chosen before the insertion, which builds the layers from the wizard's
    // current fields.
    fWizard.InitializePreset(CharacterWizard::kCreaturePreset);
    auto* holder = static_cast<SwitchLayer*>(InsertAll());
    for (int i = 0; i < holder->CountLayers(); ++i) {
        auto* view = static_cast<BoneLayer*>(holder->Layer(i));
        SCOPED_TRACE(view->Name());
        M_Skeleton* skeleton = view->Skeleton();
        // One fewer than the 19 bones of the default character. The loop below checks that the
        // bone left out is the head and not some other.
        EXPECT_EQ(skeleton->CountBones(), 18);
        for (int b = 0; b < skeleton->CountBones(); ++b)
            EXPECT_STRNE(skeleton->Bone(b)->Name().Buffer(), "Head");
        Walk(view, [](ZavoLayer* layer) { EXPECT_STRNE(layer->Name(), "Belt"); });
    }
}

TEST_F(CharacterInsertTest, WalkingOnTheMainTimelineMakesNoAction)
{
    // The false after the document puts the walk on the main timeline, so no "Walk" action may
    // appear and the keys must show up directly on the bone.
    ZavoLayer* top = fWizard.InsertCharacter(&fDoc, false, DIRECTION_FRONT, true, true, true, nullptr);
    auto* view = static_cast<BoneLayer*>(static_cast<GroupLayer*>(top)->Layer(0));
    EXPECT_FALSE(HasAction(view, "Walk"));
    EXPECT_GT(view->Skeleton()->Bone(2)->fAnimAngle.CountKeys(), 4);
    // Only the front view was inserted, so the switch has to start on it and not on "Front 3/4",
    // which does not exist here.
    EXPECT_STREQ(static_cast<SwitchLayer*>(top)->GetValue(0), "Front");
}

TEST_F(CharacterInsertTest, ACharacterInsideAGroupGoesRightAfterTheCurrentLayer)
{
    // The tree is built from the outside in: the group enters the document, the drawing enters the
    // group, and then the drawing is selected. That selection is what steers the character into
    // the group.
    auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    group->SetDoc(&fDoc);
    fDoc.AddLayer(group);
    auto* drawing = new MeshLayer;
    drawing->SetDoc(&fDoc);
    group->AddLayer(drawing);
    fDoc.SetSelLayer(drawing, false, true);
    ZavoLayer* top = InsertAll();
    EXPECT_EQ(top->Parent(), group);
    // The two are the drawing and the character as one layer; its views sit below the switch and
    // are not counted here.
    EXPECT_EQ(group->CountLayers(), 2);
}

TEST_F(CharacterInsertTest, WithoutACurrentLayerTheCharacterGoesFirstInTheDocument)
{
    auto* ground = new MeshLayer;
    ground->SetDoc(&fDoc);
    fDoc.AddLayer(ground);
    // Checks the precondition: adding a layer by hand has not selected it, so the insertion finds
    // no current layer to go by.
    ASSERT_EQ(fDoc.SelLayer(), nullptr);
    ZavoLayer* top = fWizard.InsertCharacter(&fDoc, true, DIRECTION_FRONT, true, false, false, nullptr);
    ASSERT_EQ(fDoc.CountLayers(), 2);
    // The character takes index 0 and pushes the existing layer to index 1. A layer at the top of
    // the document has no parent.
    EXPECT_EQ(fDoc.Layer(0), top);
    EXPECT_EQ(fDoc.Layer(1), ground);
    EXPECT_EQ(top->Parent(), nullptr);
}

// A part's text inherits a style of its part document, and its drawing
// follows and is distorted by a guide there that is not a part: the character
// keeps no link into that document, which the wizard frees when it closes.
TEST_F(CharacterInsertTest, ACopiedPartKeepsNoLinkIntoItsPartDocument)
{
    // FreeType has to be ready before UpdateMesh turns the text into glyph shapes further down.
    ASSERT_TRUE(PF_Font::InitFreeType());
    auto part = std::make_unique<ZavoDoc>();
    auto* ink = new M_Style(0);
    ink->fName = "Ink";
    part->AddStyle(ink);
    auto* guide = new MeshLayer;
    guide->SetName("Guide");
    part->AddLayer(guide);
    // One group per view name, so that whichever view is built finds a matching prop to copy.
    for (const char* view : kViews) {
        auto* text = static_cast<TextLayer*>(TextLayer::newTextLayer());
        InsertTextParams params = text->TextParams();
        params.FontName = "DejaVu Sans";
        params.Text = "A";
        // The text names its style by UUID. UpdateMesh, called once the text is in the document
        // that holds the style, turns this into a direct pointer on the glyph shapes.
        params.InheritedStyle1 = ink->fUUID;
        text->SetTextParams(&params);
        auto* drawing = new MeshLayer;
        drawing->fFollowLayerUUID = guide->fUUID;
        drawing->fDistortionLayerUUID = guide->fUUID;
        auto* prop = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        prop->SetName(view);
        part->AddLayer(prop);
        prop->AddLayer(text);
        prop->AddLayer(drawing);
        text->UpdateMesh();
        // These two assertions prove that the source has glyphs and that they do point at the
        // style. Without them, the null checks on the copies could pass simply because there was
        // no link to drop.
        ASSERT_GT(text->InnerLayer()->Mesh()->CountShapes(), 0);
        ASSERT_EQ(text->InnerLayer()->Mesh()->Shape(0)->fInheritedStyle, ink);
    }
    // The wizard gets a plain pointer while `part` keeps ownership, so the document has to live
    // until the insertion has returned.
    fWizard.fHeadPropDoc = part.get();
    ZavoLayer* top = InsertAll();
    int texts = 0, drawings = 0;
    Walk(top, [&](ZavoLayer* layer) {
        SCOPED_TRACE(layer->Name());
        // A link may be null or may lead to a layer of the receiving document. A negative id marks
        // a layer that is not found there, such as the guide.
        for (const ZavoLayer* linked : {layer->fFollowingLayer, layer->fDistortionMeshLayer})
            EXPECT_TRUE(!linked || fDoc.LayerAbsoluteID(linked) >= 0);
        // The comparison adds 0 or 1. It counts vector layers directly inside a group named "Head
        // Prop", which shows that the drawings of the part were copied.
        drawings += layer->LayerType() == LT_VECTOR && layer->Parent() && std::strcmp(layer->Parent()->Name(), "Head Prop") == 0;
        if (layer->LayerType() != LT_TEXT)
            return;
        ++texts;
        const M_Mesh* glyphs = static_cast<TextLayer*>(layer)->InnerLayer()->Mesh();
        for (int i = 0; i < glyphs->CountShapes(); ++i) {
            EXPECT_EQ(glyphs->Shape(i)->fInheritedStyle, nullptr);
            EXPECT_EQ(glyphs->Shape(i)->fInheritedStyle2, nullptr);
        }
    });
    // Both counts must be positive, or the checks inside the walk would have had nothing to look
    // at.
    EXPECT_GT(texts, 0);
    EXPECT_GT(drawings, 0);
    // The part document is destroyed before the save, so saving has to work from the character
    // alone. A pointer left into the part would now dangle.
    part.reset();
    const std::string path = TempPath("parts.zavo");
    EXPECT_EQ(fDoc.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavo"), "", false, nullptr, 0, true, false),
              0);
    std::remove(path.c_str());
}

// Each action document becomes an action named after its file on the switch
// layer and on every view; its keys land in that action, not on the main timeline.
TEST_F(CharacterInsertTest, EveryActionDocumentBecomesAnActionOfItsFileNameOnEveryLayer)
{
    // This vector owns the documents, while `actions` below holds bare pointers to them. It must
    // therefore outlive the insertion.
    std::vector<std::unique_ptr<ZavoDoc>> sources;
    for (const char* path : {"/actions/Wave.zavo", "/actions/Jump Twice.zavoproj"}) {
        auto source = std::make_unique<ZavoDoc>();
        // The path is set just for its file name; nothing is loaded from it. Folder and extension
        // are dropped and spaces stay, so "/actions/Jump Twice.zavoproj" gives the action "Jump
        // Twice".
        source->SetPath(path);
        auto* side = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        // The source has a side view and no other, yet the test expects the action on all the
        // layers. That keeps the switch and its views in step when an action is chosen by name.
        side->SetName("Side");
        M_Bone* root = side->Skeleton()->AddBone(0);
        root->SetName("Root");
        // Frame 10 serves as a marker that is looked for again at the end of the test.
        root->fAnimAngle.SetValue(10, 1.0f);
        source->AddLayer(side);
        sources.push_back(std::move(source));
    }
    const std::vector<ZavoDoc*> actions = {sources[0].get(), sources[1].get()};
    auto* holder = static_cast<GroupLayer*>(fWizard.InsertCharacter(&fDoc, true, DIRECTION_ALL, true, false, true,
                                                                    &actions));
    ASSERT_EQ(holder->CountLayers(), 5);
    // The holder comes first and the five views follow, so six layers are checked alike.
    std::vector<ZavoLayer*> layers = {holder};
    for (int i = 0; i < 5; ++i)
        layers.push_back(holder->Layer(i));
    for (ZavoLayer* layer : layers) {
        SCOPED_TRACE(layer->Name());
        // Three actions: the generated "Walk" plus one for each of the two documents.
        EXPECT_EQ(layer->CountActions(), 3);
        EXPECT_TRUE(HasAction(layer, "Walk"));
        EXPECT_TRUE(HasAction(layer, "Wave"));
        EXPECT_TRUE(HasAction(layer, "Jump Twice"));
        EXPECT_STREQ(layer->CurrentAction(), "");
    }
    auto* side = static_cast<BoneLayer*>(holder->Layer(2));
    ASSERT_STREQ(side->Name(), "Side");
    // No action is current, so the bone's angle is read on the main timeline, where the marker key
    // must be absent.
    EXPECT_FALSE(side->Skeleton()->Bone(0)->fAnimAngle.HasKey(10)) << "the copied key stays in its action";
}

// A side view action keying the root's angle at the frame.
std::unique_ptr<ZavoDoc> SideAction(const char* path, int frame)
{
    auto source = std::make_unique<ZavoDoc>();
    source->SetPath(path);
    auto* side = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    side->SetName("Side");
    M_Bone* root = side->Skeleton()->AddBone(0);
    root->SetName("Root");
    // The single key identifies the document: callers pass different frames and later ask which of
    // them arrived in the character.
    root->fAnimAngle.SetValue(frame, 1.0f);
    source->AddLayer(side);
    return source;
}

// The factory's and the user's content folders may both hold an action of one
// file name: the character gets the later one, not one action of both.
TEST_F(CharacterInsertTest, OfTwoActionDocumentsOfOneNameTheLaterIsCopied)
{
    std::vector<std::unique_ptr<ZavoDoc>> sources;
    // Both paths reduce to the action name "Wave" and differ in their key frame, 10 against 20, so
    // the surviving key tells which document was used.
    for (const auto& [path, frame] : {std::pair{"/factory/Wave.zavo", 10}, {"/user/Wave.zavo", 20}}) {
        sources.push_back(SideAction(path, frame));
    }
    const std::vector<ZavoDoc*> actions = {sources[0].get(), sources[1].get()};
    ZavoLayer* view = fWizard.InsertCharacter(&fDoc, true, DIRECTION_SIDE, true, false, false, &actions);
    // "Walk" and a single "Wave"; two separate actions of the same name would make three.
    EXPECT_EQ(view->CountActions(), 2);
    // Activating the action makes the bone's angle show the keys of "Wave". The assertion after it
    // makes sure the keys are not read from the main timeline by mistake.
    view->ActivatePose("Wave", false);
    ASSERT_STREQ(view->CurrentAction(), "Wave");
    const AnimVal& angle = static_cast<BoneLayer*>(view)->Skeleton()->Bone(0)->fAnimAngle;
    EXPECT_TRUE(angle.HasKey(20));
    EXPECT_FALSE(angle.HasKey(10)) << "the earlier document's key is no part of the action";
}

// An action document named like the generated walk is the character's walk.
TEST_F(CharacterInsertTest, AnActionDocumentNamedWalkWalksInsteadOfTheGeneratedWalk)
{
    const std::unique_ptr<ZavoDoc> source = SideAction("/user/Walk.zavo", 7);
    const std::vector<ZavoDoc*> actions = {source.get()};
    // WalkKeyFrames fills five frames from the step rate and the document's frame rate, which
    // tells the test where the generated walk would have put its keys.
    int keys[5];
    CharacterWizard::WalkKeyFrames(fWizard.StepsPerSecond.value, fDoc.Fps(), keys);
    // If the first generated key fell on frame 7 as well, the two key checks at the end would
    // contradict each other.
    ASSERT_NE(keys[0], 7);
    ZavoLayer* view = fWizard.InsertCharacter(&fDoc, true, DIRECTION_SIDE, true, false, false, &actions);
    // The document takes the place of the generated walk, so the count stays at one.
    EXPECT_EQ(view->CountActions(), 1);
    view->ActivatePose("Walk", false);
    ASSERT_STREQ(view->CurrentAction(), "Walk");
    const AnimVal& angle = static_cast<BoneLayer*>(view)->Skeleton()->Bone(0)->fAnimAngle;
    EXPECT_TRUE(angle.HasKey(7));
    EXPECT_FALSE(angle.HasKey(keys[0])) << "no generated step is mixed in";
}

TEST_F(CharacterInsertTest, TheSameSeedGivesTheSameCharacter)
{
    // Random line widths are switched on for both wizards, so that the seed has a visible effect
    // on the numbers being compared.
    fWizard.RandomizeLineWidth = true;
    // The seed is set again right before each insertion. Any random draw between the two would
    // shift the sequence and make the builds differ.
    srandom(11);
    const std::vector<float> first = Numbers(InsertAll());
    ZavoDoc other;
    other.SetShape(640, 480);
    CharacterWizard again;
    again.RandomizeLineWidth = true;
    srandom(11);
    const std::vector<float> second = Numbers(again.InsertCharacter(&other, true, DIRECTION_ALL, true, false, true, nullptr));
    // Guards against two empty or nearly empty lists comparing equal. With three numbers per
    // point, more than 500 means at least 167 points.
    ASSERT_GT(first.size(), 500u);
    EXPECT_EQ(first, second);
    bool varied = false;
    // Starts at the first width and steps over x and y. A width other than 0 or 1 shows that the
    // randomizing took place.
    for (size_t i = 2; i < first.size(); i += 3)
        varied |= first[i] != 0 && first[i] != 1;
    EXPECT_TRUE(varied);
}

// Playing the walk evaluates only the view the switch shows; the shown view,
// also one that comes into sight, moves bit for bit as in a twin whose hidden
// views are evaluated at every frame too.
TEST_F(CharacterInsertTest, PlayingLeavesTheHiddenViewsAloneAndTheShownViewAsItWas)
{
    ZavoDoc twinDoc;
    twinDoc.SetShape(640, 480);
    CharacterWizard again;
    // Both characters carry the walk on the main timeline, so stepping the document's frame moves
    // their bones without activating an action.
    auto* played = static_cast<SwitchLayer*>(fWizard.InsertCharacter(&fDoc, false, DIRECTION_ALL, true, true, false, nullptr));
    auto* twin = static_cast<SwitchLayer*>(again.InsertCharacter(&twinDoc, false, DIRECTION_ALL, true, true, false, nullptr));
    for (SwitchLayer* character : {played, twin})
        character->SetValue(12, "Side");
    // Remembers the frame at which each view stands before playback, so that views which are not
    // shown can be proved untouched.
    std::vector<int> before;
    for (int i = 0; i < played->CountLayers(); ++i)
        before.push_back(played->Layer(i)->CurFrame());
    for (int frame = 1; frame <= 24; ++frame) {
        SCOPED_TRACE(frame);
        fDoc.SetCurFrame(frame, false, kMuteHonoured);
        twinDoc.SetCurFrame(frame, false, kMuteHonoured);
        ZavoLayer* shown = twin->ActiveChild(frame);
        // The twin's hidden views are moved by hand after its document has been stepped. Its side
        // view has therefore been evaluated on frames 1 to 11 too, unlike the one in the played
        // document.
        for (int i = 0; i < twin->CountLayers(); ++i)
            if (twin->Layer(i) != shown)
                twin->Layer(i)->SetCurFrame(frame, false, kMuteHonoured);
        ASSERT_STREQ(played->ActiveChild(frame)->Name(), shown->Name());
        // The floats are compared exactly and without a tolerance, so a difference left by the
        // skipped frames would fail the test.
        EXPECT_EQ(Evaluated(played->ActiveChild(frame)), Evaluated(shown));
    }
    for (int i = 0; i < played->CountLayers(); ++i) {
        ZavoLayer* view = played->Layer(i);
        const bool side = std::strcmp(view->Name(), "Side") == 0, front = std::strcmp(view->Name(), "Front 3/4") == 0;
        // "Side" ends on the last frame, 24. "Front 3/4" stops at 11, the last frame before the
        // switch changed at 12. The other three keep the frame they had before playback.
        EXPECT_EQ(view->CurFrame(), side ? 24 : front ? 11 : before[static_cast<size_t>(i)]) << view->Name();
    }
}

TEST_F(CharacterInsertTest, ASavedCharacterReadsBackWithItsViewsBonesAndWalk)
{
    for (int preset : {CharacterWizard::kBoySpiky, CharacterWizard::kCreaturePreset}) {
        SCOPED_TRACE(preset);
        // Each preset gets its own document and wizard instead of the fixture's, so the second
        // pass does not add to the first character.
        ZavoDoc doc;
        doc.SetShape(640, 480);
        CharacterWizard wizard;
        wizard.InitializePreset(preset);
        wizard.InsertCharacter(&doc, true, DIRECTION_ALL, true, false, true, nullptr);
        const std::string path = TempPath("character.zavo");
        ASSERT_EQ(doc.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavo"), "", false, nullptr, 0, true,
                           false),
                  0);
        ZavoDoc loaded;
        ASSERT_TRUE(loaded.Load(path.c_str(), true, false, nullptr));
        // The loaded document is in memory by now, so the file can go before the remaining checks
        // run.
        std::remove(path.c_str());
        ASSERT_EQ(loaded.CountLayers(), 1);
        auto* holder = static_cast<GroupLayer*>(loaded.Layer(0));
        ASSERT_EQ(holder->CountLayers(), 5);
        auto* front = static_cast<BoneLayer*>(holder->Layer(0));
        EXPECT_STREQ(front->Name(), "Front");
        EXPECT_EQ(front->Skeleton()->CountBones(), preset == CharacterWizard::kBoySpiky ? 19 : 18);
        EXPECT_TRUE(HasAction(front, "Walk"));
        bool finite = true;
        // A single non-finite coordinate turns the flag false and it stays so. This gives one
        // verdict for the whole tree instead of a message per point.
        Walk(holder, [&finite](ZavoLayer* layer) {
            if (layer->LayerType() != LT_VECTOR)
                return;
            const M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
            for (int i = 0; i < mesh->CountPoints(); ++i)
                finite &= std::isfinite(mesh->Point(i)->fPos.x) && std::isfinite(mesh->Point(i)->fPos.y);
        });
        EXPECT_TRUE(finite);
    }
}

TEST_F(CharacterInsertTest, TheRenderedCharacterShowsSkinShirtAndPantsAboveItsFeet)
{
    fWizard.InsertCharacter(&fDoc, true, DIRECTION_FRONT, true, false, false, nullptr);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(300, 500, 32), 0);
    // The document takes the image's size after the insertion, so the frame and the target picture
    // have the same dimensions when rendering starts.
    fDoc.SetShape(300, 500);
    ZavoRenderOptions options;
    // The defaults are filled in first; the fields set afterwards would otherwise be overwritten.
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &fDoc;
    options.targetImage = &image;
    options.startFrame = options.endFrame = 0;
    ZavoRenderMgr manager;
    manager.SetFrameHandOver([](int, const PF_image&) { return true; });
    manager.SetOptions(&options);
    // Tick does the work and returns true while there is more to do, so the loop body stays empty.
    // The image is complete after the loop.
    while (manager.Tick()) {
    }
    int skin = 0, shirt = 0, pants = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 300; ++x) {
            // Bytes 1, 2 and 3 of a pixel are red, green and blue; byte 0 is not compared.
            const uint8_t* p = image.PixelAddress(x, y);
            const auto near = [p](rgb_color c) {
                // Each channel may be off by at most 2, which allows for rounding in the renderer.
                // The bytes are promoted to int, so the subtraction can go below zero before abs.
                return std::abs(p[1] - c.r) < 3 && std::abs(p[2] - c.g) < 3 && std::abs(p[3] - c.b) < 3;
            };
            skin += near(fWizard.SkinColor);
            shirt += near(fWizard.ShirtColor);
            pants += near(fWizard.PantsColor);
        }
    // 500 pixels are about a third of a percent of the 150,000 in the picture: enough to rule out
    // stray matches without fixing the character's exact shape.
    EXPECT_GT(skin, 500);
    EXPECT_GT(shirt, 500);
    EXPECT_GT(pants, 500);
}

TEST_F(CharacterInsertTest, ProportionsOfNothingGiveAFiniteCharacter)
{
    // Zero heights and a zero step rate would give infinities or NaN if one of them ended up as a
    // divisor, which is what the walk over the points looks for.
    fWizard.HeadHeight.value = fWizard.TorsoHeight.value = fWizard.LegLength.value = 0;
    fWizard.StepsPerSecond.value = 0;
    ZavoLayer* top = InsertAll();
    bool finite = true;
    Walk(top, [&finite](ZavoLayer* layer) {
        if (layer->LayerType() == LT_VECTOR) {
            const M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
            for (int i = 0; i < mesh->CountPoints(); ++i)
                finite &= std::isfinite(mesh->Point(i)->fPos.x) && std::isfinite(mesh->Point(i)->fPos.y);
        }
    });
    EXPECT_TRUE(finite);
}

namespace {

// How much outline colour each row crosses, run by run: the red coverage of
// every stretch of red-tinted pixels, in pixels.
std::vector<float> OutlineCrossings(const PF_BaseImage& image)
{
    // Works on an outline of pure red over white. Widths are summed from partial coverage and not
    // counted in whole pixels, so antialiased edges are measured too.
    std::vector<float> crossings;
    for (int y = 0; y < image.fHeight; ++y) {
        float run = 0.0f;
        for (int x = 0; x < image.fWidth; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            // Blending red with white keeps green and blue equal, so other hues drop out. The
            // limit of 250 excludes white and nearly white pixels.
            const bool tinted = p[1] > 150 && p[2] < 250 && p[2] == p[3];
            if (tinted) {
                // Pure red adds 1 and a half-covered pixel about 0.5. An edge of 127, three pixels
                // of 0 and another edge of 127 add up to roughly 4.
                run += 1.0f - p[2] / 255.0f;
            } else if (run > 0.0f) {
                // A run is recorded when an untinted pixel ends it within the same row; the sum
                // then starts again from zero.
                crossings.push_back(run);
                run = 0.0f;
            }
        }
    }
    // Sorted in ascending order so that the caller can pick a quantile by index.
    std::sort(crossings.begin(), crossings.end());
    return crossings;
}

}  // namespace

// The stroke width is in pixels of the document's frame: a row crosses an
// upright outline over that many pixels, whatever the character's height and
// whether its layers compensate for scaling. The narrower crossings are the
// upright ones; slanted and level outlines only widen the rest.
TEST(CharacterStrokes, OutlinesAreTheStrokeWidthInFramePixels)
{
    // The last two cases halve the character's scale with compensation on and off. Both still
    // expect 4 pixels, not 2.
    const struct {
        float lineWidth;
        float scale;
        bool compensation;
    } cases[] = {{4, 1, true}, {12, 1, true}, {4, 0.5f, true}, {4, 0.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lineWidth << " px, scale " << c.scale << ", compensation "
                                        << c.compensation);
        ZavoDoc doc;
        doc.SetShape(640, 480);
        CharacterWizard wizard;
        // Comes before the field assignments, so the initializer cannot undo them.
        wizard.InitializeMannequin();
        wizard.LineWidth = c.lineWidth;
        wizard.Scale.value = c.scale;
        wizard.ScaleCompensation = c.compensation;
        // Red lines on white skin are what OutlineCrossings can measure; a skin colour with
        // unequal green and blue would break its test for tinted pixels.
        wizard.LineColor = {255, 0, 0, 255};
        wizard.SkinColor = {255, 255, 255, 255};
        wizard.InsertCharacter(&doc, true, DIRECTION_FRONT, false, false, false, nullptr);
        PF_BaseImage image;
        // The image has the same size as the document's frame, so one image pixel is one frame
        // pixel and the widths need no conversion.
        ASSERT_EQ(image.Initialize(640, 480, 32), 0);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = &doc;
        options.targetImage = &image;
        options.startFrame = options.endFrame = 0;
        ZavoRenderMgr manager;
        manager.SetFrameHandOver([](int, const PF_image&) { return true; });
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
        const std::vector<float> crossings = OutlineCrossings(image);
        ASSERT_GT(crossings.size(), 100u);
        // A quarter of the way up the sorted list lie the narrow, upright crossings: with 400 of
        // them, index 100 is read. A tolerance of one pixel accepts 11 to 13 for the 12 pixel
        // case.
        EXPECT_NEAR(crossings[crossings.size() / 4], c.lineWidth, 1.0f);
    }
}

namespace {

// Each patch of the character with the name of its target, "" for none.
std::vector<std::pair<std::string, std::string>> PatchTargets(ZavoLayer* top)
{
    // Names are collected instead of pointers, because a loaded or copied document has layers of
    // its own. The pairs keep the order of the walk, so two lists also differ if the patches are
    // arranged differently.
    std::vector<std::pair<std::string, std::string>> targets;
    Walk(top, [&targets](ZavoLayer* layer) {
        if (layer->LayerType() != LT_PATCH)
            return;
        auto* patch = static_cast<PatchLayer*>(layer);
        // The target is brought up to date before it is read, so the pointer and the name below
        // come from the same state.
        patch->UpdateTargetLayer();
        const ZavoLayer* target = patch->TargetLayer();
        targets.emplace_back(patch->RefreshName(), target ? target->Name() : "");
    });
    return targets;
}

// What Python's json finds in a saved document: how many patch layers it holds
// and how many of them are named after a layer of the file that their stored
// target UUID names.
std::string PatchesPythonReads(const std::string& path)
{
    // The script first indexes the file's objects that have both a type and a UUID, at any depth.
    // It then counts a patch as named when its stored target is in that index and its name is the
    // target's name plus "-Patch".
    const std::string script =
        "import json, sys\n"
        "layers = {}\n"
        "def walk(o):\n"
        "    if isinstance(o, dict):\n"
        "        if 'type' in o and 'uuid' in o:\n"
        "            layers[o['uuid']] = o\n"
        "        for v in o.values():\n"
        "            walk(v)\n"
        "    elif isinstance(o, list):\n"
        "        for v in o:\n"
        "            walk(v)\n"
        "walk(json.load(open(sys.argv[1])))\n"
        "patches = [l for l in layers.values() if l['type'] == 'PatchLayer']\n"
        "named = [p for p in patches if p['target_layer_uuid'] in layers\n"
        "         and p['name'] == layers[p['target_layer_uuid']]['name'] + '-Patch']\n"
        "print('%d patches, %d named after a target of the file' % (len(patches), len(named)))\n";
    // Passing the script through the environment spares it from shell quoting: the shell expands
    // the variable inside double quotes and does not interpret the quotes and line breaks in its
    // value.
    setenv("ZAVO_PATCH_SCRIPT", script.c_str(), 1);
    // The error stream is merged into the output, so a Python failure shows up in the caller's
    // comparison. The smart pointer closes the pipe on return and does nothing if popen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("python3 -c \"$ZAVO_PATCH_SCRIPT\" '" + path + "' 2>&1").c_str(), "r"), pclose);
    std::string output;
    char buffer[256];
    // Output arrives in pieces of up to 255 characters and is joined. Without a pipe the loop is
    // skipped and the empty result fails the caller's check.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

}  // namespace

// The patches keep their targets wherever the document goes: saved and read
// back, and copied as the export and the renderers copy it, straight after the
// insertion, before anything has asked a patch for its name.
TEST_F(CharacterInsertTest, PatchesKeepTheirTargetsThroughSavesAndCopies)
{
    ZavoLayer* top = InsertAll();
    // Copy and save come before PatchTargets touches the original. That helper updates targets and
    // names, and so could hide a patch that was incomplete right after the insertion.
    ZavoDoc copy(fDoc, true);
    const std::string path = TempPath("patches.zavoproj");
    ASSERT_EQ(fDoc.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0, true,
                        false),
              0);
    int patches = 0;
    Walk(top, [&patches](ZavoLayer* layer) { patches += layer->LayerType() == LT_PATCH; });
    ASSERT_GT(patches, 10);
    const std::string count = std::to_string(patches);
    // With 12 patches the expected text is "12 patches, 12 named after a target of the file", plus
    // the line break that print adds. The count comes from the live tree, so the file must hold
    // the same number.
    EXPECT_EQ(PatchesPythonReads(path), count + " patches, " + count + " named after a target of the file\n");
    ZavoDoc loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), true, false, nullptr));
    std::remove(path.c_str());

    // The original's list is the reference for both others, so its names are checked on their own
    // first: three equally wrong lists would otherwise agree.
    const auto targets = PatchTargets(top);
    ASSERT_EQ(targets.size(), static_cast<size_t>(patches));
    for (const auto& [name, target] : targets) {
        ASSERT_FALSE(target.empty()) << name;
        EXPECT_EQ(name, target + "-Patch");
    }
    ASSERT_EQ(loaded.CountLayers(), 1);
    EXPECT_EQ(PatchTargets(loaded.Layer(0)), targets);
    ASSERT_EQ(copy.CountLayers(), 1);
    EXPECT_EQ(PatchTargets(copy.Layer(0)), targets);
}
