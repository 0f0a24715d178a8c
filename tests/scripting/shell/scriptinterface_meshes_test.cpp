// The script interface's mesh, shape, style, skeleton, count and coordinate
// calls, made by scripts.
#include "scriptapitest.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "pf_notificationcenter.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavoscripthost.h"

#include <gtest/gtest.h>

namespace {

class ScriptMeshesTest : public ScriptApiTest {
protected:
    static void Curve(MeshLayer* layer, std::vector<PF_Vector2> points, bool closed, std::vector<int> selected)
    {
        AddCurve(*layer->Mesh(), points, closed, selected);
    }
    MeshLayer* Selected(const char* name)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        fDoc.AddLayer(layer);
        fDoc.SetSelLayer(layer, false, true);
        return layer;
    }
};

}  // namespace

// Edges of closed and open curves, selected ones by both end points; counts
// stay as first counted until asked to count again.
TEST_F(ScriptMeshesTest, CountsFollowTheDrawingMeshAndAreCached)
{
    MeshLayer* layer = Selected("a");
    Curve(layer, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, {0, 1, 3});
    Curve(layer, {{2, 0}, {3, 0}, {3, 1}, {2, 1}}, false, {0, 1, 2, 3});
    M_Mesh* mesh = layer->Mesh();
    auto* shape = new M_Shape(0);
    shape->AddEdge(0, 0);
    shape->fSelected = true;
    mesh->AddShape(shape);
    auto* outline = new M_Shape(0);
    outline->AddEdge(1, 0);
    outline->fHasFill = false;
    mesh->AddShape(outline);
    const auto context = Run(R"(
counts = table.concat({si:CountPoints(), si:CountSelectedPoints(), si:CountCurves(), si:CountSelectedCurves(),
  si:CountEdges(), si:CountSelectedEdges(), si:CountShapes(), si:CountSelectedShapes(), si:CountFilledShapes(),
  si:CountSelectedFilledShapes(), si:CountBones(), si:CountSelectedBones()}, " ")
)");
    EXPECT_EQ(Text("counts"), "8 7 2 1 7 5 2 1 1 1 0 0");
    mesh->Point(4)->fSelected = false;
    RunWith(*context, R"(
stale = si:CountSelectedCurves() .. " " .. si:CountSelectedPoints() .. " " .. si:CountSelectedEdges()
fresh = si:CountSelectedCurves(true) .. " " .. si:CountSelectedPoints(true) .. " " .. si:CountSelectedEdges(true))");
    EXPECT_EQ(Text("stale"), "1 7 5");
    EXPECT_EQ(Text("fresh"), "0 6 4");
}

// A curve without points, which scripts can make, has no edges: an open one
// used to take one off the count.
TEST_F(ScriptMeshesTest, CurvesWithoutPointsHaveNoEdges)
{
    MeshLayer* layer = Selected("a");
    Curve(layer, {{0, 0}, {1, 0}, {1, 1}}, false, {});
    layer->Mesh()->AddCurve();
    Run("edges = si:CountEdges() .. ' ' .. si:CountSelectedEdges()");
    EXPECT_EQ(Text("edges"), "2 0");
}

// Without a vector drawing layer every mesh count is 0 and the meshes nil;
// a switch drawn frame by frame has no mesh of its own but draws into its child's.
TEST_F(ScriptMeshesTest, MeshesComeFromTheLayers)
{
    auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    fDoc.AddLayer(switcher);
    auto* child = new MeshLayer;
    switcher->AddLayer(child);
    switcher->SetFBFLayer(true);
    Curve(child, {{0, 0}, {1, 0}}, false, {});
    fDoc.SetSelLayer(switcher, false, true);
    Run(R"(
drawing = si:DrawingMesh()
answers = tostring(si:Mesh()) .. " " .. tolua.type(drawing) .. " " .. tostring(si:Mesh3D())
  .. " " .. tostring(si:SelectedShape()))");
    EXPECT_EQ(Text("answers"), "nil M_Mesh nil nil");
    EXPECT_EQ(Object("drawing"), child->Mesh());
    ScriptInterface none(&fDoc, nullptr);
    none.fLayer = none.fDrawingLayer = nullptr;
    RunWith(none, "answers = si:CountPoints() .. ' ' .. si:CountEdges() .. ' ' .. si:CountBones() .. ' ' .. tostring(si:DrawingMesh())");
    EXPECT_EQ(Text("answers"), "0 0 0 nil");
}

// A mesh handed to a script is cut loose when its layer is deleted, also a
// layer the interface only reached by moving to another frame: the script
// used to keep the freed mesh.
TEST_F(ScriptMeshesTest, AMeshIsCutLooseWhenItsLayerIsDeleted)
{
    ZavoScriptHost::Install(fHost.get());  // as the program does; the manager takes itself out when it goes
    Selected("first");
    const auto context = Run("");
    MeshLayer* later = Selected("later");
    RunWith(*context, "si:SetCurFrame(0, false) mesh = si:Mesh() drawing = si:DrawingMesh()");
    ASSERT_EQ(Object("mesh"), later->Mesh());
    fDoc.Root()->RemoveLayer(later, true);
    delete later;
    EXPECT_EQ(Object("mesh"), nullptr);
    EXPECT_EQ(Object("drawing"), nullptr);
}

// Stands in for a click the user answers by deleting a layer.
class DeletingShell : public FakeShell {
public:
    void PlayClick() override
    {
        GroupLayer* parent = fDoomed->Parent();
        (parent ? parent : fDocument->Root())->RemoveLayer(fDoomed, true);
        delete fDoomed;
    }
    ZavoLayer* fDoomed = nullptr;
};

// The layer the interface moved to, by the frame or by selecting a switch
// drawn frame by frame, deleted while a script still runs with the interface,
// is left: the interface used to keep it and handed the freed layer to the
// script.
TEST_F(ScriptMeshesTest, TheLayerMovedToIsForgottenWhenDeleted)
{
    ZavoScriptHost::Install(fHost.get());  // as the program does
    const struct {
        const char* name;
        const char* move;
        bool intoSwitch;
    } kCases[] = {
        {"moving to the frame", "si:SetCurFrame(0, false)", false},
        {"selecting a switch", "si:SetSelLayer(switcher)", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Selected("first");
        ScriptInterface context(&fDoc, nullptr);
        DeletingShell shell;
        shell.fDocument = &fDoc;
        auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
        fDoc.AddLayer(switcher);
        Give("switcher", switcher, "ZavoLayer");
        if (c.intoSwitch) {
            shell.fDoomed = new MeshLayer;
            switcher->AddLayer(shell.fDoomed);
            switcher->SetFBFLayer(true);
        } else {
            shell.fDoomed = Selected("later");
        }
        ScriptShell::Install(&shell);
        const std::string path = Write("probe.lua", (std::string("Probe = {}\nfunction Probe:Run(si)\n") + c.move +
                                                     "\nsi:Click()\ndrawing = tostring(si:DrawingMesh())\nend\n").c_str());
        ASSERT_EQ(fHost->PF_Lua::DoFile(path.c_str()), 0);
        EXPECT_TRUE(fHost->CallMethod("Probe", "Run", context));
        ScriptShell::Install(&fShell);
        EXPECT_NE(context.fLayer, shell.fDoomed);
        EXPECT_EQ(context.fDrawingLayer, nullptr);
        EXPECT_EQ(Text("drawing"), "nil");
        EXPECT_TRUE(Console().empty()) << Console().front();
    }
}

// The first selected shape; deselecting tells the style panel.
TEST_F(ScriptMeshesTest, SelectedShapeAndTheStyleBeingEdited)
{
    MeshLayer* layer = Selected("a");
    Curve(layer, {{0, 0}, {1, 0}, {1, 1}}, true, {});
    for (int i = 0; i < 3; ++i) {
        auto* shape = new M_Shape(0);
        shape->AddEdge(0, i);
        shape->fSelected = i > 0;
        layer->Mesh()->AddShape(shape);
    }
    M_Shape* second = layer->Mesh()->Shape(1);
    M_Style edited(0);
    Run("first = si:SelectedShape() editing = si:CurrentEditStyle()");
    EXPECT_EQ(Object("first"), second);
    EXPECT_EQ(Object("editing"), &second->fMyStyle);
    fShell.fEditedStyle = &edited;
    const auto context = Run("si:DeselectShapes()");
    EXPECT_EQ(context->CurrentEditStyle(), &edited);
    EXPECT_FALSE(second->fSelected);
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{AppMessage::kRefreshPanels}));
    fShell.fEditedStyle = nullptr;
    EXPECT_EQ(context->CurrentEditStyle(), ZavoGlobals::NewShapeProperties ? &ZavoGlobals::NewShapeProperties->fMyStyle
                                                                             : nullptr);
    PF_Lua::gMainWnd = nullptr;
    EXPECT_EQ(context->CurrentEditStyle(), nullptr);

    fWindow.fReceived.clear();
    PF_Lua::gMainWnd = &fWindow;
    fDoc.AddLayer(ZavoLayer::CreateLayer(LT_IMAGE));
    fDoc.SetSelLayer(fDoc.Layer(1), false, true);
    Run("si:DeselectShapes()");
    EXPECT_TRUE(fWindow.fReceived.empty());
}

// The parent skeleton: the direct bone parent's, an outer one only through
// a bone layer without bones and with "grandpa_bone" on, never past a bound
// ancestor; points follow the first selected bone.
TEST_F(ScriptMeshesTest, SkeletonsAndBonePointSelection)
{
    auto* outer = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    auto* inner = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    auto* layer = new MeshLayer;
    fDoc.AddLayer(outer);
    outer->AddLayer(inner);
    inner->AddLayer(layer);
    outer->fSkeleton.AddBone(0);
    outer->fSkeleton.AddBone(0)->fSelected = true;
    Curve(layer, {{0, 0}, {1, 0}, {2, 0}}, false, {0});
    layer->Mesh()->Point(1)->fParent = 1;
    layer->Mesh()->Point(2)->fParent = 1;
    fDoc.SetSelLayer(layer, false, true);
    const struct {
        bool innerBone;
        bool grandpa;
        int innerBound;
        const char* expected;
    } cases[] = {{false, true, -1, "outer 2 1"}, {false, false, -1, "none 0 0"}, {false, true, 0, "none 0 0"},
                 {true, true, -1, "inner 1 0"}};
    for (const auto& c : cases) {
        while (inner->fSkeleton.CountBones() > 0)
            inner->fSkeleton.DeleteBone(0);
        if (c.innerBone)
            inner->fSkeleton.AddBone(0);
        outer->fGrandpaBone = c.grandpa;
        inner->SetLayerParentBone(c.innerBound);
        Run(R"(
parent = si:ParentSkeleton()
answer = si:CountBones() .. " " .. si:CountSelectedBones() .. (si:Skeleton() and " own" or ""))");
        const void* parent = Object("parent");
        const std::string name = !parent ? "none" : parent == &outer->fSkeleton ? "outer" : "inner";
        EXPECT_EQ(name + " " + Text("answer"), c.expected) << c.innerBone << c.grandpa << c.innerBound;
    }
    inner->fSkeleton.DeleteBone(0);
    inner->SetLayerParentBone(-1);
    Run("si:UpdateBonePointSelection()");
    M_Mesh* mesh = layer->Mesh();
    EXPECT_FALSE(mesh->Point(0)->fSelected);
    EXPECT_TRUE(mesh->Point(1)->fSelected);
    EXPECT_TRUE(mesh->Point(2)->fSelected);
    outer->fSkeleton.Bone(1)->fSelected = false;
    Run("si:UpdateBonePointSelection()");
    EXPECT_FALSE(mesh->Point(1)->fSelected);
    fDoc.SetSelLayer(outer, false, true);
    Run("own = si:Skeleton() answer = si:CountBones()");
    EXPECT_EQ(Object("own"), &outer->fSkeleton);
    EXPECT_EQ(Text("answer"), "2");
}

// Pixels and document units by the frame height; audio layers only after counting.
TEST_F(ScriptMeshesTest, CoordinatesAndAudioLayers)
{
    fDoc.SetShape(640, 480);
    fDoc.AddLayer(ZavoLayer::CreateLayer(LT_AUDIO));
    Run(R"(
coords = si:PixelToDoc(240) .. " " .. si:DocToPixel(0.25) .. " " .. si:PixelToDoc()
before = tostring(si:GetAudioLayer(0))
count = si:CountAudioLayers()
after = tolua.type(si:GetAudioLayer(0)) .. " " .. tostring(si:GetAudioLayer(1)) .. " " .. tostring(si:GetAudioLayer(-1)))");
    EXPECT_EQ(Text("coords"), "0.5 120 0");
    EXPECT_EQ(Text("before"), "nil");
    EXPECT_EQ(Number("count"), 1);
    EXPECT_EQ(Text("after"), "AudioLayer nil nil");
}

// Audio layers counted before the script deleted them are no longer handed
// out: the list used to keep their pointers and gave the script freed layers.
TEST_F(ScriptMeshesTest, DeletedAudioLayersAreNotHandedOut)
{
    const struct {
        const char* name;
        const char* deletion;
    } kCases[] = {
        {"the audio layer itself, deleted with the others selected", "si:DeleteMultipleLayers()"},
        {"the group that holds it", "si:DeleteLayer(group)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZavoLayer* kept = Selected("kept");
        auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        fDoc.AddLayer(group);
        ZavoLayer* sound = ZavoLayer::CreateLayer(LT_AUDIO);
        group->AddLayer(sound);
        fDoc.SetSelLayer(sound, false, true);
        fDoc.SetSelLayer(kept, true, true);
        Give("group", group, "ZavoLayer");
        Run(std::string("before = si:CountAudioLayers() ") + c.deletion +
            " after = si:CountAudioLayers() .. ' ' .. tostring(si:GetAudioLayer(0))");
        EXPECT_EQ(Number("before"), 1);
        EXPECT_EQ(Text("after"), "0 nil");
    }
}

// Stands in for a main window's mixer, which still holds a track of every
// sound it last played: it lets go when told, before the sound goes.
class SoundReleases : public PF_Handler {
public:
    SoundReleases() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kAudioFileSet); }
    ~SoundReleases() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message*) override { fStillThere = fSound && fSound->LayerType() == LT_AUDIO; }
    const ZavoLayer* fSound = nullptr;
    bool fStillThere = false;
};

// Deleting a sound, also inside a group, tells the mixers while the sound is
// still there, and the mixer gathers the sounds left: the mixers used to keep
// its track and read the freed sound on the next scrub.
TEST_F(ScriptMeshesTest, DeletingASoundTellsTheMixersFirst)
{
    const char* const kDeletions[] = {"si:DeleteMultipleLayers()", "si:DeleteLayer(group)"};
    for (const char* deletion : kDeletions) {
        SCOPED_TRACE(deletion);
        ZavoLayer* kept = Selected("kept");
        auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        fDoc.AddLayer(group);
        ZavoLayer* sound = ZavoLayer::CreateLayer(LT_AUDIO);
        group->AddLayer(sound);
        fDoc.SetSelLayer(sound, false, true);
        fDoc.SetSelLayer(kept, true, true);
        Give("group", group, "ZavoLayer");
        SoundReleases mixer;
        mixer.fSound = sound;
        const int updates = fShell.fSoundMixerUpdates;
        Run(deletion);
        EXPECT_TRUE(mixer.fStillThere);
        EXPECT_GT(fShell.fSoundMixerUpdates, updates) << "the sounds left play on when scrubbed";
    }
}
