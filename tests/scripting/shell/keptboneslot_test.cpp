// A script's kept-slot bone deletion leaves an empty slot for the rest of its
// call; whatever else the call asks of the document, the canvas or the shell
// meets the empty slot as no bone.
#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "scriptapitest.h"
#include "switchlayer.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

namespace {

// Bones 0 <- 1 <- 2 and 3 <- 4; bone 2 aims at bone 0, bone 4 switches to
// bone 0 as its parent at frame 10 and is locked there; bone 1 ("B2") is a
// smart bone of the layer's action "B2". A group holds bones 0, 3 and 4.
// "bound" follows bone 0; the points of "points" follow bones 0, 1 and 4,
// bone 0 in its flexible-binding subset. The bone layer lies in the group
// "world"; beside it the switch layer "mouth" has bones of its own, its child
// "mouth1" bound to its bone 0.
struct Rig {
    // Layers, bones, group, mesh bindings and keys are set up first, then the matrices, the
    // selected layer and the view. The constructor leaves its raw pointers in the members so that
    // the test can hand each object to the script by name; Rig itself deletes none of the layers
    // it creates.
    Rig()
    {
        doc.SetShape(320, 180);
        doc.fEnableBoneDynamics = true;
        world = new GroupLayer;
        doc.AddLayer(world);
        bones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
        world->AddLayer(bones);
        M_Skeleton& sk = *bones->Skeleton();
        // A row's place in the table is the ID its bone gets, so `parent` can only refer to an
        // earlier row and -1 marks a root. The third row {1, 0.5f, 0} becomes bone 2, a child of
        // bone 1, which is itself a child of bone 0.
        const struct {
            int parent;
            float x, y;
        } placed[] = {{-1, 0, 0}, {0, 0.5f, 0}, {1, 0.5f, 0}, {-1, 0, 0.5f}, {3, 0.5f, 0}};
        for (const auto& p : placed) {
            M_Bone* b = sk.AddBone(0);
            b->fParent = p.parent;
            // The parent is stored twice, as the plain field and as a key at frame 0 of the
            // animated parent. Both have to agree at the start; only bone 4 gets a different
            // animated parent later.
            b->fAnimParent.SetValue(0, static_cast<float>(p.parent));
            b->fAnimPos.SetValue(0, PF_Vector2(p.x, p.y));
            b->fLength = 0.5f;
        }
        // Bone 2 really does aim at bone 0 before the script runs, so the case that expects
        // TargetOfBone(2, 0) to be -1 sees the effect of the deletion and not a bone that never
        // had a target.
        sk.Bone(2)->fTargetBone.SetValue(0, 0);
        // The key set in the loop above gives bone 4 parent 3 at frame 0, and this one gives it
        // parent 0 at frame 10. The emptied slot is thus also met as an animated parent, by the
        // cases that move to frame 10 or beyond.
        sk.Bone(4)->fAnimParent.SetValue(10, 0);
        sk.Bone(4)->fIKLock.SetValue(10, true);
        sk.Bone(4)->fBoneDynamics.SetValue(0, true);
        // Bone 1 is the one bone selected here. Two cases rest on it: CountSelectedBones(true)
        // must give 1, and UpdateBonePointSelection must select point 1, which follows bone 1, and
        // leave out point 0, which follows the deleted bone.
        sk.Bone(1)->fSelected = true;
        M_BoneGroup* group = sk.AddGroup();
        for (int id : {0, 3, 4})
            group->AddBone(id);
        group->fActiveBone.SetValue(0, 1);
        bound = new MeshLayer;
        bones->AddLayer(bound);
        bound->fParentBone = 0;
        points = new MeshLayer;
        bones->AddLayer(points);
        AddCurve(*points->Mesh(), {{0.0f, 0.2f}, {0.1f, 0.2f}, {0.4f, 0.2f}, {0.6f, 0.2f}}, false, {});
        // The entries pair up with the four curve points by index: point 0 follows bone 0, point 1
        // bone 1, point 2 bone 4, and -1 leaves point 3 without a bone. Changing the number of
        // curve points means changing this array and the loop bound with it.
        const int parents[] = {0, 1, 4, -1};
        for (int k = 0; k < 4; ++k)
            points->Mesh()->Point(k)->fParent = parents[k];
        points->AddToFlexiBoneSubset(0);
        points->AddToFlexiBoneSubset(2);
        // The two keys at frame 10 are set between the calls that activate "B2" and leave it
        // again, so they are made while the action is active. One is on bone 1 and the other on
        // the layer bound to bone 0, so the action too involves a layer whose bone is deleted.
        bones->ActivatePose("B2", true);
        sk.Bone(1)->fAnimAngle.SetValue(10, 1.0f);
        bound->fRotationZ.SetValue(10, 1.0f);
        bones->ActivatePose(nullptr, false);
        // The matrices are brought up to date after the last change to the bones, so that the
        // script starts from a settled skeleton. The switch layer has its own skeleton and needs
        // its own call further down.
        sk.UpdateBoneMatrix(-1);
        mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        world->AddLayer(mouth);
        // Each pass adds one bone and one child layer, so the switch skeleton still has bone 1
        // after a case deletes its bone 0, to which the first child is bound.
        for (int i = 0; i < 2; ++i) {
            mouth->Skeleton()->AddBone(0)->fLength = 0.5f;
            mouth->AddLayer(new MeshLayer);
        }
        mouth1 = mouth->Layer(0);
        mouth1->fParentBone = 0;
        mouth->Skeleton()->UpdateBoneMatrix(-1);
        // With `points` selected, si:Mesh() in the cases is the mesh whose points follow bones 0,
        // 1 and 4. Cases that need another layer select it themselves.
        doc.SetSelLayer(points, false, false);
        // The view is built last because it takes the finished document's address. The rectangle
        // names its last pixel, so 0 to 319 by 0 to 179 covers the 320 by 180 document.
        view = std::make_unique<ZavoView>(PF_Rect(0, 0, 319, 179), &doc, 0, false);
        view->SetQualityFlags(view->QualityFlags() | LDQ_WIREFRAME | LDQ_LABELS);  // the canvas draws the bones
    }

    // Members are destroyed in reverse order, so with `doc` declared first the view goes away
    // before the document it points to.
    ZavoDoc doc;
    GroupLayer* world = nullptr;
    BoneLayer* bones = nullptr;
    MeshLayer* bound = nullptr;
    MeshLayer* points = nullptr;
    SwitchLayer* mouth = nullptr;
    ZavoLayer* mouth1 = nullptr;
    std::unique_ptr<ZavoView> view;
};

class KeptBoneSlotTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The numeric locale is fixed so that a decimal point is read and written as "." whatever
        // the environment sets.
        std::setlocale(LC_NUMERIC, "C");
        // This has to be in place before a Rig is made, since its constructor already creates a
        // view.
        ZavoGlobals::DisableAllOpenGL = true;
        fConsoleExpected = true;  // some calls name the empty slot out of range
    }
    void TearDown() override
    {
        ZavoGlobals::AssignFreshValues();
        ScriptApiTest::TearDown();
    }
};

// This text is put in front of every case. V, M and P make a vector, a matrix and a point and pass
// them to Lua's garbage collector through takeownership, so the cases can use them as throwaway
// arguments. The last line empties bone 0's slot in the same chunk as the case's own call, which
// is what keeps the slot empty while that call runs.
const char* const kPrelude =
    "local function V(x, y) local v = PF.Vector2:new() v:Set(x, y) tolua.takeownership(v) return v end\n"
    "local function M() local m = PF.Matrix:new() tolua.takeownership(m) return m end\n"
    "local function P(x, y) local p = PF.Point:new() p.x = x p.y = y tolua.takeownership(p) return p end\n"
    "sk:DeleteBone(0, 1)\n";

// Each call runs in the script's call that emptied bone 0's slot; an assert
// states what an empty slot answers where the call reports about bones.

TEST_F(KeptBoneSlotTest, CallsAfterTheDeletionMeetNoBoneInTheEmptySlot)
{
    // Rows are independent, because each gets a new Rig, so one may delete layers, undo or add
    // bones freely. Most calls have no result to check and pass when the chunk runs to its end; a
    // failed Lua assert stops the chunk and fails the row.
    const struct {
        // The tool is put into the document before the script runs, and an empty string stands for
        // no tool. The same view:DrawMe() is repeated under several tools because the drawing may
        // depend on the one in use.
        const char* tool;
        const char* call;
    } cases[] = {
        {"", "sk:CountVisibleBones()"},
        {"", "sk:BoneByName('B9')"},
        {"", "sk:BoneID(sk:Bone(2))"},
        {"", "sk:SelectedBoneID()"},
        {"", "sk:SelectNone()  sk:SelectAll()  sk:SelectInverse()  sk:SelectConnected()"},
        {"", "sk:UpdateBoneMatrix(-1)  sk:UpdateBoneMatrix(0)  sk:UpdateBoneMatrix(4)"},
        {"", "sk:AddBone(0)  sk:UpdateBoneMatrix(-1)"},
        {"", "sk:DeleteBone(2, 1)  sk:DeleteBone(0, 1)  sk:DeleteBone(3, 0)"},
        {"", "sk:MakeBoneNameUnique(0)  sk:MakeBoneNameUnique(1)"},
        {"", "sk:CountBoneChildren(0, false)  sk:CountBoneChildren(1, true)  sk:GetFirstChildBone(0, false)  "
             "sk:GetFirstChildBone(3, true)"},
        {"", "sk:IsBoneChild(0, 2)  sk:IsBoneChild(2, 0)  sk:IsBoneIKChild(0, 2)  sk:IsBoneParent(2, 0)"},
        {"", "sk:IsAncestorSelected(0)  sk:IsAncestorSelected(2)  sk:NearestBone(V(0, 0))"},
        {"", "assert(sk:TargetOfBone(2, 0) == -1 and not sk:IsBoneATarget(0, 0))  sk:IsBoneATarget(2, 0)  "
             "sk:TargetOfBoneChain(1, 0)  sk:TargetOfBoneChain(0, 0)"},
        {"", "sk:FirstSelectedGroup()  sk:GroupForBone(0)  sk:GroupForBone(4)  sk:IsBoneInAGroup(0)  "
             "sk:IsBoneActiveInAGroup(3)  sk:IsBoneActiveInAGroup(0)  sk:MarkGroupVisibilityUnknown()"},
        {"", "local g = sk:Group(0)  g:AddBone(0)  g.fActiveBone:SetValue(0, 0)  g:ActiveBone()  g:Bone(0)  "
             "sk:IsBoneActiveInAGroup(3)  sk:CountVisibleBones()"},
        {"", "sk:AddGroup():AddBone(0)  sk:DeleteGroupByID(0)  sk:CountVisibleBones()"},
        {"", "sk:LockBone(0, 5)  sk:LockBone(1, 5)  sk:LockBone(4, 5)  sk:UnlockBone(4, 10)"},
        {"", "sk:FlipBone(0)  sk:FlipBone(1, true)  sk:FlipBone(3)"},
        {"", "sk:IKAngleSolver(0, V(1, 1), 4)  sk:IKAngleSolver(2, V(1, 1), 4)  sk:IKAngleSolver(4, V(1, 1), 4)"},
        {"", "sk:Bone(2):ParentalFlipFactor()  sk:Bone(4):IsGroupVisible()"},
        {"", "sk:Bone(2).fParent = 0  sk:Bone(4).fAngleControlParent = 0  sk:Bone(4).fPosControlParent = 0  "
             "sk:Bone(4).fScaleControlParent = 0  sk:UpdateBoneMatrix(-1)  sk:IsBoneChild(0, 2)"},
        {"", "bones:EvaluateWindTurbulentAngle(V(0, 0))  bones:EvaluateWindTurbulentStrength(V(0, 0))"},
        {"", "bones:UpdateCurFrame()  points:UpdateCurFrame()  bound:UpdateCurFrame()"},
        {"", "for _, f in ipairs({1, 10, 11, 30, 0}) do bones:GetLayerTransform(f, M(), doc)  "
             "bound:GetFullTransform(f, M(), doc)  bound:GetParentTransform(f, M(), doc)  "
             "bound:GetParentBoneTransform(f, M(), doc)  points:GetFullTransform(f, M(), doc) end"},
        {"", "bound:ControllingSkeleton()  points:IsIncludedInFlexiBoneSubset(0)  points:AddToFlexiBoneSubset(0)  "
             "bound:SetLayerParentBone(0)  bound:DeleteParentBone(0)  points:RemoveFromFlexiBoneSubset(0)"},
        {"", "bones:Bounds(10)  bound:Bounds(10)  points:Bounds(10)"},
        {"", "bones:AddKey(10, true)  bones:CopyFrame(10, 20, true)  bones:DeleteFrame(20, true)  "
             "bones:DeleteKeysAtFrame(true, 10)"},
        {"", "bones:ClearAnimation(true, 5, false)  bones:ResetAnimation(true)"},
        {"", "for c = 0, bones:CountChannels() - 1 do local info = ZAVO.ZavoLayerChannel:new_local()  "
             "bones:GetChannelInfo(c, info)  for s = 0, info.subChannelCount - 1 do bones:Channel(c, s, doc) end end"},
        {"", "bones:CountLayerKeys()  bones:AnimDuration()  bones:LayerDuration()  doc:AnimDuration()"},
        {"", "bones:ActivateAction('B2')  bones:ActivateAction(nil)  bones:InsertAction('B2', 5)  "
             "bones:ActionDuration('B2')  assert(bones:IsSmartBoneAction('B2'))"},
        {"", "bones:IsPhysicsInEffect(10)  bones:AlignWithCamera(10, doc)  bones:SetGrandpaBone(true)"},
        {"", "doc:Refresh()  doc:DepthSort()  doc:ClearAnimation(5, false)  doc:DeleteKeysAtFrame(10)"},
        {"", "doc:DuplicateLayer(bones)"},
        {"", "doc:PrepUndo(bones)  doc:SetDirty()  doc:Undo()  doc:Redo()"},
        {"", "doc:ApplyLayerComp(doc:AddLayerCompWithName('c'), 0)"},
        {"", "for _, f in ipairs({1, 10, 11, 30, 0}) do si:SetCurFrame(f, false) end"},
        {"", "si:SetCurFrame(10)  si:SetCurFrame(0)"},
        {"", "si:CountBones()  assert(si:CountSelectedBones(true) == 1)  si:Skeleton()  si:ParentSkeleton()"},
        {"", "si:UpdateBonePointSelection()  "
             "assert(si:Mesh():Point(1).fSelected and not si:Mesh():Point(0).fSelected)"},
        {"", "si:DuplicateLayer(bones)  si:DuplicateLayer(bones, true)"},
        {"", "si:SetSelLayer(bound)  si:AlignLayers(0)  si:AddPointKeyframe(10, points, true)"},
        {"", "si:PlaceLayerInGroup(bound, bones, false, false)  si:DeleteLayer(bound)"},
        {"", "view:DrawMe()"},
        {"PF_ManipulateBones", "view:DrawMe()"},
        {"PF_BoneStrength", "view:DrawMe()"},
        {"PF_OffsetBone", "view:DrawMe()"},
        {"PF_SelectBone", "view:DrawMe()"},
        {"PF_BindLayer", "view:DrawMe()"},
        {"PF_SketchBones", "si:SetCurFrame(10, false)  view:DrawMe()"},
        {"", "si:SetSelLayer(bones)  view:DrawMe()  si:SetCurFrame(10, false)  view:DrawMe()"},
        {"PF_ManipulateBones", "si:SetSelLayer(bones)  view:DrawMe()"},
        {"PF_BindLayer",
         "si:SetSelLayer(mouth)  si:Skeleton():DeleteBone(0, 1)  si:SetSelLayer(mouth1)  view:DrawMe()"},
        {"PF_ManipulateBones", "si:SetSelLayer(mouth)  si:Skeleton():DeleteBone(0, 1)  view:DrawMe()  "
                               "si:SetCurFrame(10, false)  view:DrawMe()"},
        {"", "points:SetLayerParentBone(-2)  for _, f in ipairs({1, 10, 0}) do si:SetCurFrame(f, false)  "
             "view:DrawMe() end  sk.fBindingMode = ZAVO.REGION_BINDING  si:SetCurFrame(10, false)  view:DrawMe()"},
        {"", "points:ClearFlexiBoneSubset()  points:AddToFlexiBoneSubset(0)  points:SetLayerParentBone(-2)  "
             "si:SetCurFrame(10, false)  view:DrawMe()"},
        {"", "si:UpdateUI()  si:CreateShape(true)  si:SetSelLayer(bound)  si:CreateShape(false)"},
        {"", "world:EnablePhysics(0, true)  bones:PhysicsOptions().fPhysicsEnabled = true  "
             "for f = 1, 12 do si:SetCurFrame(f, false) end  view:DrawMe()"},
        {"", "assert(view:PickBone(P(160, 90), V(0, 0), bones) > 0)  view:PickBone(P(160, 90), V(0, 0), bones, true)  "
             "view:PickGlobalLayer(P(160, 90))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + ": " + c.call);
        Rig rig;
        rig.doc.fCurrentTool = c.tool;
        // The shell must refer to the row's document while the script runs. It is pointed back at
        // the fixture's own document at the end of the pass, because rig.doc is destroyed there
        // and the shell would otherwise keep its address.
        fShell.fDocument = &rig.doc;
        // The type name given with each pointer decides which methods the script finds on it. The
        // names are all given again in each pass, before the script runs, since the objects of the
        // preceding row no longer exist.
        Give("doc", &rig.doc, "ZavoDoc");
        Give("view", rig.view.get(), "ZavoView");
        Give("bones", rig.bones, "BoneLayer");
        Give("sk", rig.bones->Skeleton(), "M_Skeleton");
        Give("bound", rig.bound, "ZavoLayer");
        Give("points", rig.points, "ZavoLayer");
        Give("world", rig.world, "GroupLayer");
        Give("mouth", rig.mouth, "SwitchLayer");
        Give("mouth1", rig.mouth1, "ZavoLayer");
        ScriptInterface si(&rig.doc, rig.view.get());
        // Prelude, call and flag form a single chunk. The flag on the last line is set only if
        // nothing before it raised an error, so it proves that the whole case ran.
        RunWith(si, std::string(kPrelude) + c.call + "\nfinished = true");
        EXPECT_EQ(Text("finished"), "true") << (Console().empty() ? "" : Console().back());
        // Left at true, the flag would let the next row pass even if its script stopped halfway.
        Give("finished", nullptr, "ZavoDoc");  // nil again for the next row
        // The empty slot may last only as long as the script's call, so none may be left once
        // RunWith has returned. The switch layer is checked as well because two of the cases
        // delete its bone 0.
        EXPECT_FALSE(rig.bones->Skeleton()->HasEmptySlots());
        EXPECT_FALSE(rig.mouth->Skeleton()->HasEmptySlots());
        fShell.fDocument = &fDoc;
    }
}

}  // namespace
