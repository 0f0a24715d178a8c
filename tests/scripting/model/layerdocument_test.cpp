// Layers, layer comps and the document as scripts see them.
#include "modelscripttest.h"

#include "audiolayer.h"
#include "bindingruntime.h"
#include "bonelayer.h"
#include "layercomp.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_style.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_handler.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_secureaccess.h"
#include "scriptlock.h"
#include "zavodocwriter.h"
#include "zavomessageids.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using LayerBindingTest = ModelScriptTest;
using DocumentBindingTest = ModelScriptTest;

// Counts the notifications the default centre delivers for one message code while the object
// lives. It registers under its own address and takes that registration back when destroyed, so a
// test declares it as a local before the script step it measures; messages posted earlier are not
// counted.
class Counter : public PF_Handler {
public:
    explicit Counter(int code) { PF_NotificationCenter::DefaultCenter()->AddObserver(this, code); }
    ~Counter() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message*) override { ++fCount; }
    int fCount = 0;
};

// Scripts see the name the layers panel shows: a note's text, not the name it keeps.
TEST_F(LayerBindingTest, ANoteIsNamedByItsText)
{
    // The factory's result is cast down because the note's text can only be set through NoteLayer.
    // Once the note is added to the document, the test never deletes it itself.
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->SetName("Own name");
    note->SetNoteText("Fix the hand");
    fDoc->AddLayer(note);
    {
        // The lock is held while the test works on the Lua state directly, and its block ends
        // before Texts is called to evaluate a script expression.
        ScriptLock lock;
        // tolua stores a bare void pointer next to the type name, so the pointer must first be
        // converted to exactly the class that is named. Passing the NoteLayer pointer as it is
        // would be wrong wherever the base does not sit at the start of the object.
        tolua_pushusertype(State(), static_cast<ZavoLayer*>(note), "ZavoLayer");
        lua_setglobal(State(), "note");
    }
    EXPECT_EQ(Texts("note:Name()"), (std::vector<std::string>{"Fix the hand"}));
}

// Covers what a script can read and set on a layer alone: name, type, quality flags and camera
// facing, on layers of the document and on one that belongs to no document.
TEST_F(LayerBindingTest, IdentityNamesAndFlags)
{
    // After C++ unescaping, the script's name is a, a double quote, b, a line break and c. The
    // quote is dropped and everything from the line break on is cut, which leaves ab.
    ASSERT_EQ(Run("l = doc:Layer(0)  l:SetName('a\"b\\nc')"), "");
    // Texts shows a boolean only as a placeholder for its type. This call therefore proves that
    // the results are real booleans, and the Numbers call after it reads the same expressions
    // again for their values.
    EXPECT_EQ(Texts("l:Name(), l:LayerType(), l:IsGroupType(), doc:Layer(1):IsGroupType(), doc:Layer(2):IsBoneType()"),
              (std::vector<std::string>{"ab", "1", "<boolean>", "<boolean>", "<boolean>"}));
    EXPECT_EQ(Numbers("l:IsGroupType(), doc:Layer(1):IsGroupType(), doc:Layer(2):IsBoneType(), #l:UUID()"),
              (std::vector<double>{0, 1, 1, 36}));
    ASSERT_EQ(Run("l:SetName(nil)"), "");
    EXPECT_EQ(Texts("l:Name()"), (std::vector<std::string>{""}));
    // The construction curve switch is one bit of the quality flags. 12 is binary 1100, and
    // turning the curves on adds the bit worth 2, giving 14. The call without an argument counts
    // as false and clears that bit again, giving 12.
    ASSERT_EQ(Run("l:SetQualityFlags(12)  l:ShowConstructionCurves(true)  a = l:QualityFlags()  "
                  "l:ShowConstructionCurves()  b = l:QualityFlags()"),
              "");
    EXPECT_EQ(Numbers("a, b"), (std::vector<double>{14, 12}));
    // Mode 0 turns facing off even when the first argument is true, and a layer that does not face
    // the camera reports mode 2 whatever mode was passed. A fractional mode is cut, so 5.7 is kept
    // as 5.
    const struct {
        const char* call;
        double on, mode;
    } faces[] = {{"true, 0", 0, 2}, {"false, 5", 0, 2}, {"true, 5.7", 1, 5}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.call);
        // Numbers evaluates an expression, so the setter and the two getters are wrapped in a
        // function called on the spot. The same idiom serves throughout these tests wherever a
        // statement must come before a value.
        EXPECT_EQ(Numbers("(function() l:SetFaceCamera(" + std::string(f.call) +
                          ") return l:DoesFaceCamera(), l:FaceCameraMode() end)()"),
                  (std::vector<double>{f.on, f.mode}));
    }
    // A layer made by a script has type 0, frame 0 and no parent until it joins a document. The
    // results are gathered into a table before the delete, because the layer can no longer be
    // asked afterwards.
    EXPECT_EQ(Numbers("(function() local n = ZAVO.ZavoLayer:new()  local r = {n:LayerType(), n:CurFrame(), "
                      "n:Parent() == nil}  n:delete()  return table.unpack(r) end)()"),
              (std::vector<double>{0, 0, 1}));
}

// The switch keys that showed the child go on showing it under its new name,
// also those of an action inside an action.
TEST_F(LayerBindingTest, ARenamedSwitchChildKeepsItsKeysInNestedActions)
{
    // Each key lands in whichever action is active when it is set: frame 2 in the main timeline,
    // frame 4 in talk, frame 6 in shout inside talk. The actions are closed from the inside out
    // before the rename, so the rename has to reach keys that are not being edited at that moment.
    // Action returns a general channel, hence the casts to AnimString.
    ASSERT_EQ(Run("keys = mouth:SwitchValues()  keys:SetValue(2, 'Mouth 1')  keys:ActivateAction('talk')  "
                  "talk = tolua.cast(keys:Action(0), 'AnimString')  keys:SetValue(4, 'Mouth 1')  "
                  "talk:ActivateAction('shout')  talk:SetValue(6, 'Mouth 1')  talk:ActivateAction(nil)  "
                  "keys:ActivateAction(nil)  shout = tolua.cast(talk:Action(0), 'AnimString')  "
                  "mouth1:SetName('Open')"),
              "");
    EXPECT_EQ(Texts("keys:GetValue(2), talk:GetValue(4), shout:GetValue(6)"),
              (std::vector<std::string>{"Open", "Open", "Open"}));
}

// Covers a layer's relations: its parent and switch ancestors, a selected ancestor, the set of
// bones that bend it, and the transform its parents give it.
TEST_F(LayerBindingTest, HierarchyAndSelection)
{
    ASSERT_EQ(Run("arm = doc:LayerByAbsoluteID(2)  mouth1 = doc:LayerByAbsoluteID(5)"), "");
    // The search for a switch child starts at the layer itself, so mouth1 is its own answer. The
    // last value shows that the switch reaches the script as a SwitchLayer and not merely as the
    // base layer class.
    EXPECT_EQ(Texts("arm:Parent():Name(), mouth1:AncestorSwitchChild():Name(), mouth1:AncestorSwitchLayer():Name(), "
                    "tolua.type(mouth1:AncestorSwitchLayer())"),
              (std::vector<std::string>{"Group", "Mouth 1", "Mouth", "SwitchLayer"}));
    EXPECT_EQ(Numbers("doc:Layer(0):AncestorSwitchChild(), doc:Layer(0):IsAncestorSelected(), arm:IsAncestorSelected()"),
              (std::vector<double>{kNil, 0, 0}));
    // Selecting the group makes arm a layer with a selected ancestor, while the group does not
    // count as an ancestor of itself.
    fDoc->SetSelLayer(fGroup, false, true);
    EXPECT_EQ(Numbers("arm:IsAncestorSelected(), doc:Layer(1):IsAncestorSelected()"), (std::vector<double>{1, 0}));
    // Bone 1 is added twice but held once, so the subset is 1 and 2. Removing bone 5, which was
    // never in it, changes nothing and leaves the elbow mark in place.
    ASSERT_EQ(Run("arm:AddToFlexiBoneSubset(1)  arm:AddToFlexiBoneSubset(2)  arm:AddToFlexiBoneSubset(1)  "
                  "arm:MarkFlexiBoneSubsetAsElbow(true)  arm:RemoveFromFlexiBoneSubset(5)"),
              "");
    EXPECT_EQ(fArm->FlexiBoneCount(), 2);
    EXPECT_TRUE(fArm->fFlexiBoneElbow);
    // Taking out a bone that really was in the subset drops the elbow mark, although bone 2
    // remains.
    ASSERT_EQ(Run("arm:RemoveFromFlexiBoneSubset(1)"), "");
    EXPECT_FALSE(fArm->fFlexiBoneElbow);
    EXPECT_EQ(Numbers("arm:IsIncludedInFlexiBoneSubset(2), arm:IsIncludedInFlexiBoneSubset(1)"),
              (std::vector<double>{1, 0}));
    // Emptying the subset drops its elbow mark too, so a new subset starts plain.
    ASSERT_EQ(Run("arm:MarkFlexiBoneSubsetAsElbow(true)  arm:ClearFlexiBoneSubset()"), "");
    EXPECT_EQ(fArm->FlexiBoneCount(), 0);
    EXPECT_FALSE(fArm->fFlexiBoneElbow);
    // A top-level layer's parents contribute nothing, whatever the matrix held.
    ASSERT_EQ(Run("m = PF.Matrix:new()  m:Translate(3, 4, 5)  doc:Layer(0):GetParentTransform(0, m)  "
                  "p = PF.Vector3:new()  p:Set(1, 2, 3)  m:Transform(p)"),
              "");
    // The point must come back unchanged. Had the call left the earlier translation by 3, 4, 5 in
    // the matrix, the result would be 4, 6, 8.
    EXPECT_EQ(Numbers("p.x, p.y, p.z"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Run("m:delete()  p:delete()"), "");
}

// The translation makes up for a new origin in the layer's own space: a group
// that scales and turns its layers must not make the layer jump.
TEST_F(LayerBindingTest, AnOriginMovedWithCorrectionKeepsTheLayerInPlaceInAGroup)
{
    // The group and the arm both scale and turn, by different amounts. A correction worked out in
    // the wrong space would then give a visibly different translation, which with plain parents it
    // might not.
    fGroup->fScale.SetValue(0, PF_Vector3(2.0f, 2.0f, 1.0f));
    fGroup->fRotationZ.SetValue(0, 0.5f);
    fArm->fScale.SetValue(0, PF_Vector3(1.5f, 1.5f, 1.0f));
    fArm->fRotationZ.SetValue(0, 1.0f);
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    // Follows the point 1, 1 through the layer's full transform. A point away from the centre is
    // used so that a wrong turn or scale moves it too, not just a wrong translation.
    const auto corner = [&] {
        PF_Matrix m;
        fArm->GetFullTransform(0, &m, nullptr);
        PF_Vector3 p(1.0f, 1.0f, 0.0f);
        m.Transform(p);
        return p;
    };
    const PF_Vector3 before = corner();
    ASSERT_EQ(Run("o = PF.Vector2:new_local()  o:Set(0.5, -0.25)  arm:SetOriginWithTransformCorrection(o)"), "");
    // Checks that the origin really changed. Without this, a method that did nothing at all would
    // satisfy the comparison of positions below.
    EXPECT_EQ(Numbers("arm:Origin().x, arm:Origin().y"), (std::vector<double>{0.5, -0.25}));
    const PF_Vector3 after = corner();
    EXPECT_NEAR(after.x, before.x, 1e-4);
    EXPECT_NEAR(after.y, before.y, 1e-4);
}

// A bone that binds the layer turns the layer's own space as a group does.
TEST_F(LayerBindingTest, AnOriginMovedWithCorrectionKeepsABoneBoundLayerInPlace)
{
    auto* bones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    fDoc->AddLayer(bones);
    bones->fSkeleton.AddBone(0);
    auto* bound = new MeshLayer;
    bones->AddLayer(bound);
    bound->SetLayerParentBone(0);
    bound->fScale.SetValue(0, PF_Vector3(1.5f, 0.5f, 1.0f));
    bound->fRotationZ.SetValue(0, 0.3f);
    // Frame 5 is used because at frame 0 a parent bone contributes nothing unless a bone tool is
    // in use, and the test would then pass without touching the bone's matrix.
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    M_Bone* bone = bones->fSkeleton.Bone(0);
    // The bone's matrix is written by hand after the frame change, so nothing that change computes
    // can replace it before the layer is measured.
    bone->fPtMatrix.Identity();
    bone->fPtMatrix.Translate(1, 2, 0);
    bone->fPtMatrix.Rotate(2, 1.2f);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), bound, "ZavoLayer");
        lua_setglobal(State(), "bound");
    }
    const auto corner = [&] {
        PF_Matrix m;
        bound->GetFullTransform(5, &m, nullptr);
        PF_Vector3 p(1.0f, 1.0f, 0.0f);
        m.Transform(p);
        return p;
    };
    const PF_Vector3 before = corner();
    ASSERT_EQ(Run("o = PF.Vector2:new_local()  o:Set(0.5, -0.25)  bound:SetOriginWithTransformCorrection(o)"), "");
    const PF_Vector3 after = corner();
    EXPECT_NEAR(after.x, before.x, 1e-4);
    EXPECT_NEAR(after.y, before.y, 1e-4);
}

// Covers the layer's summary of its keys, its list of actions, the lock notification, and the text
// and origin setters.
TEST_F(LayerBindingTest, KeysActionsLockAndTexts)
{
    // The stored key count is cleared after the edit so that the count taken next includes frame
    // 12. Entries run from 0 to n - 1 in frame order: the last is 12, the one before it 0, and an
    // index past either end reads as -1.
    ASSERT_EQ(Run("l = doc:Layer(0)  l.fAlpha:SetValue(12, 0.5)  l:ClearLayerKeyCount()  n = l:CountLayerKeys()"), "");
    EXPECT_EQ(Numbers("l:GetLayerKeyWhen(n - 1), l:GetLayerKeyWhen(n - 2), l:GetLayerKeyWhen(-1), l:GetLayerKeyWhen(n)"),
              (std::vector<double>{12, 0, -1, -1}));
    ASSERT_EQ(Run("l:ActivateAction('walk')  l:ActivateAction('run')  l:ActivateAction(nil)"), "");
    // Activating a name that does not exist yet creates the action. Ids follow the order of
    // creation, not the alphabet: walk is 0 and run is 1. An unknown name gives -1, and an index
    // outside the list gives nil.
    EXPECT_EQ(Numbers("l:CountActions(), l:ActionID('run'), l:ActionID('swim'), l:HasAction(''), l:ActionName(2), "
                      "l:ActionName(-1)"),
              (std::vector<double>{2, 1, -1, 0, kNil, kNil}));
    Counter locks(ZavoMessageId::kLayerLockChanged);
    ASSERT_EQ(Run("l:SetLocked(true)  l:SetLocked(true)"), "");
    // The notification is sent for each call and not just for a change, so locking a layer that is
    // already locked still counts.
    EXPECT_EQ(locks.fCount, 2);
    EXPECT_EQ(Numbers("l:IsLocked()"), (std::vector<double>{1}));
    // Both texts lose the spaces at their ends. In comments each comma also gives way to a single
    // space, so the text becomes a b c, whereas tags keep their commas as separators.
    ASSERT_EQ(Run("l:SetUserComments('  a, b,c  ')  l:SetUserTags('  x, y ')"), "");
    EXPECT_EQ(Texts("l:UserComments(), l:UserTags()"), (std::vector<std::string>{"a b c", "x, y"}));
    // The vector is altered after the call to show that the layer took a copy of it: the origin
    // stays at 0.25 and does not become 9. The script made the vector with new, so it deletes it
    // as well.
    ASSERT_EQ(Run("o = PF.Vector2:new()  o:Set(0.25, -1)  l:SetOrigin(o)  o.x = 9"), "");
    EXPECT_EQ(Numbers("l:Origin().x, l:Origin().y"), (std::vector<double>{0.25, -1}));
    EXPECT_EQ(Run("o:delete()"), "");
    // The bounds are read after their layer has been deleted, so they must be a value of their own
    // and not a view into the layer. A bare layer gives a box reaching half a unit to each side.
    EXPECT_EQ(Numbers("(function() local n = ZAVO.ZavoLayer:new()  local b = n:Bounds(0)  n:delete()  "
                      "return b.fMin.x, b.fMax.y end)()"),
              (std::vector<double>{-0.5, 0.5}));
}

// Only a document can tell when a followed or distorting layer goes, and a
// curve is followed only on the layer that holds it.
TEST_F(LayerBindingTest, LayersFollowAndDistortOnlyWithinTheirDocument)
{
    M_Mesh& takeMesh = static_cast<MeshLayer*>(fTake)->fMesh;
    PF_Vector2 start(0, 0), end(1, 0);
    // A curve takes two points here: a lone point to start it and a second one appended to it. The
    // check that follows stops the test if there is no curve to hand to the script.
    takeMesh.AddLonePoint(start, 0);
    takeMesh.AppendPoint(end, 0);
    ASSERT_EQ(takeMesh.CountCurves(), 1);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), takeMesh.Curve(0), "M_Curve");
        lua_setglobal(State(), "takeCurve");
    }
    // Links are tried from a loose layer to another loose one, from a loose layer into the
    // document, and from the document out to a loose layer. The layer called gone is deleted at
    // once, so a link kept to it would leave loose pointing at freed memory when the getters run.
    ASSERT_EQ(Run("loose = ZAVO.ZavoLayer:new()  gone = ZAVO.ZavoLayer:new()  loose:SetFollowingCurve(gone, nil, 0.5)  "
                  "gone:delete()  loose:SetFollowingCurve(layer3)  loose:SetDistortionMeshLayer(layer3)  "
                  "layer3:SetFollowingCurve(loose)  layer3:SetDistortionMeshLayer(loose)"),
              "");
    EXPECT_EQ(Numbers("loose:GetFollowingLayer(), loose:GetDistortionMeshLayer(), layer3:GetFollowingLayer(), "
                      "layer3:GetDistortionMeshLayer()"),
              (std::vector<double>{kNil, kNil, kNil, kNil}));
    // The curve belongs to take. When arm follows layer3 with it, the layer link is kept and the
    // curve is left out, while layer3 following take accepts both.
    ASSERT_EQ(Run("arm:SetFollowingCurve(layer3, takeCurve, 0.5)  layer3:SetFollowingCurve(take, takeCurve, 0.5)"), "");
    EXPECT_EQ(Texts("arm:GetFollowingLayer():Name(), arm:GetFollowingCurve(), tolua.type(layer3:GetFollowingCurve())"),
              (std::vector<std::string>{"Layer 3", "<nil>", "M_Curve"}));
    EXPECT_EQ(Run("loose:delete()"), "");
}

// The document's camera and markers share the layer's channel table, but their
// keys are not the layer's.
TEST_F(LayerBindingTest, LayerKeysLeaveOutTheDocumentsChannels)
{
    // The document's keys at 20, 25 and 30 all lie after the layer's last key at 12. If they were
    // counted, both the total and the frame of the last entry would change, and the two are
    // checked together.
    ASSERT_EQ(Run("l = doc:Layer(0)  l.fAlpha:SetValue(12, 0.5)  l:ClearLayerKeyCount()  own = l:CountLayerKeys()  "
                  "doc.fCameraZoom:SetValue(20, 2)  doc.fCameraRoll:SetValue(25, 1)  "
                  "doc.fTimelineMarkers:SetValue(30, 'cut')  l:ClearLayerKeyCount()"),
              "");
    EXPECT_EQ(Numbers("l:CountLayerKeys() - own, l:GetLayerKeyWhen(own - 1)"), (std::vector<double>{0, 12}));
}

// A layer script keeps its state in the layer's script data; a new script
// finds the key there that tells it so, and no grant of the old file.
TEST_F(LayerBindingTest, SettingALayerScriptMarksItNew)
{
    ASSERT_EQ(Run("l = doc:Layer(0)  before = l:ScriptData():GetBool('NewLayerScript')  l:SetLayerScript('walk.lua')"),
              "");
    // LayerScript returns the path and then the grant, and select picks the second, which is nil
    // for a script set by name alone.
    EXPECT_EQ(Numbers("before, l:ScriptData():GetBool('NewLayerScript'), select(2, l:LayerScript())"),
              (std::vector<double>{0, 1, kNil}));
    // The mark is cleared first so that its return can only come from the second call. Setting no
    // script marks the layer as well, and the path then reads as an empty string rather than nil.
    ASSERT_EQ(Run("l:ScriptData():Set('NewLayerScript', false)  l:SetLayerScript(nil)"), "");
    EXPECT_EQ(Numbers("l:ScriptData():GetBool('NewLayerScript'), #l:LayerScript()"), (std::vector<double>{1, 0}));
}

// A layer a script made runs its script file on the first run; the run goes
// on with the layer afterwards, so the file may not delete it.
TEST_F(LayerBindingTest, ALayerOutlivesTheRunOfItsScript)
{
    // The body of the file is the test itself. It tries to delete the layer it is running for and
    // leaves the outcome in the globals kept and why; pcall turns the refusal into values, so the
    // run ends normally.
    const std::string file = Write("deleter.lua", "kept, why = pcall(function() made:delete() end)\n");
    ASSERT_TRUE(fHost.TrustFile(file.c_str()));
    ASSERT_EQ(Run("made = ZAVO.ZavoLayer:new()  made:SetLayerScript('" + file + "')  made:RunLayerScript()"), "");
    EXPECT_EQ(Texts("tostring(kept), tostring(why):match('in use$')"), (std::vector<std::string>{"false", "in use"}));
    // A frame update also runs the layer's script, so the same protection must hold on that path.
    // The script is set again beforehand to give the update a first run of the file.
    ASSERT_EQ(Run("made:SetLayerScript('" + file + "')  made:UpdateCurFrame()"), "");
    EXPECT_EQ(Numbers("kept, made:CurFrame()"), (std::vector<double>{0, 0}));
    EXPECT_EQ(Run("made:delete()"), "") << "once its script is done the layer is the script's to delete";
}

// Without options a script's update of a referenced layer changes nothing,
// also for a source within the document.
TEST_F(LayerBindingTest, AReferenceIsUpdatedOnlyWithOptions)
{
    ZavoLayer* copy = fLayer3->DuplicateLayerByReference();
    fDoc->AddLayer(copy);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), copy, "ZavoLayer");
        lua_setglobal(State(), "copy");
    }
    // The source is changed from native code and marked as modified, so an update is really due.
    // That way the first call, which gets no options, has something it must leave alone: the copy
    // still reads 1 there and takes 0.25 only once options are given.
    fLayer3->fAlpha.SetValue(0, 0.25f);
    fLayer3->MarkModified();
    EXPECT_EQ(Numbers("copy:UpdateReferencedLayer(), copy.fAlpha:GetValue(0)"), (std::vector<double>{0, 1}));
    EXPECT_EQ(Numbers("(function() local o = ZAVO.ZavoLayerRefSyncOptions:new()  local updated = "
                      "copy:UpdateReferencedLayer(o)  o:delete()  return updated, copy.fAlpha:GetValue(0) end)()"),
              (std::vector<double>{1, 0.25}));
}

// An update that drops a child whose source is gone must not leave the
// document's current layer on the deleted child.
TEST_F(LayerBindingTest, AReferenceUpdateDroppingTheCurrentLayerSelectsTheGroup)
{
    auto* copy = static_cast<GroupLayer*>(fGroup->DuplicateLayerByReference());
    fDoc->AddLayer(copy);
    ASSERT_EQ(copy->CountLayers(), 2);
    // RemoveLayer hands the child back and the caller deletes it. The selection is then put on the
    // copy's child 0, whose source has just gone, so the update has to delete the very layer the
    // document points to.
    delete fGroup->RemoveLayer(0);
    fDoc->SetSelLayer(copy->Layer(0), false, true);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), static_cast<ZavoLayer*>(copy), "ZavoLayer");
        lua_setglobal(State(), "copy");
    }
    ASSERT_EQ(Run("o = ZAVO.ZavoLayerRefSyncOptions:new()  o.fRemoveMissingLayers = true  "
                  "updated = copy:UpdateReferencedLayer(o)  o:delete()"),
              "");
    EXPECT_EQ(copy->CountLayers(), 1);
    EXPECT_EQ(fDoc->SelLayer(), copy);
    EXPECT_EQ(Texts("doc:GetSelectedLayer(0):Name()"), (std::vector<std::string>{copy->Name()}));
}

// A child's own script that updates its group: the run goes on with the child
// afterwards, so the child stays until an update outside its run.
TEST_F(LayerBindingTest, AReferenceUpdateKeepsAChildWhoseScriptRuns)
{
    auto* copy = static_cast<GroupLayer*>(fGroup->DuplicateLayerByReference());
    fDoc->AddLayer(copy);
    delete fGroup->RemoveLayer(0);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), copy->Layer(0), "ZavoLayer");
        lua_setglobal(State(), "kid");
    }
    // The function runs with the child as moho.layer and asks the child's parent for the update.
    // The child to be dropped is therefore the one whose script is still on the call stack.
    const std::string file = Write("update.lua",
                                   "function LayerScript(moho)\n"
                                   "  local o = ZAVO.ZavoLayerRefSyncOptions:new()  o.fRemoveMissingLayers = true\n"
                                   "  moho.layer:Parent():UpdateReferencedLayer(o)  o:delete()\n"
                                   "end\n");
    ASSERT_TRUE(fHost.TrustFile(file.c_str()));
    ASSERT_EQ(Run("kid:SetLayerScript('" + file + "')  kid:RunLayerScript()"), "");
    // Both children are still there although removal was asked for. The same update made after the
    // run takes the count down to 1, so the child was only kept for the time being.
    EXPECT_EQ(copy->CountLayers(), 2);
    ASSERT_EQ(Run("o = ZAVO.ZavoLayerRefSyncOptions:new()  o.fRemoveMissingLayers = true  "
                  "kid:Parent():UpdateReferencedLayer(o)  o:delete()"),
              "");
    EXPECT_EQ(copy->CountLayers(), 1);
}

// Walks the channel fields a script can reach on a layer and keys each one at frame 7. A field
// bound to a temporary copy would show the key through the script's variable and lose it on the
// layer itself.
TEST_F(LayerBindingTest, EveryChannelFieldIsTheLayersOwn)
{
    const char* const fields[] = {
        "fTranslation", "fScale", "fRotationX", "fRotationY", "fRotationZ", "fFlipH", "fFlipV", "fShear",
        "fFollowing", "fPhysicsNudge", "fVisibility", "fBlur", "fAlpha", "fAmbientOcclusionRadius", "fThreshold",
        "fNoise", "fPixelation", "fLayerShadow", "fShadowAngle", "fShadowOffset", "fShadowBlur",
        "fShadowExpansion", "fShadowColor", "fShadowNoiseAmp", "fShadowNoiseScale", "fLayerShading",
        "fShadingAngle", "fShadingOffset", "fShadingBlur", "fShadingContraction", "fShadingColor",
        "fShadingNoiseAmp", "fShadingNoiseScale", "fPerspectiveShadow", "fPerspectiveBlur", "fPerspectiveScale",
        "fPerspectiveShear", "fPerspectiveColor", "fMotionBlur", "fMotionBlurSubframes", "fMotionBlurFrames",
        "fMotionBlurSkip", "fMotionBlurAlphaStart", "fMotionBlurAlphaEnd", "fMotionBlurRadius",
        "fMotionBlurFramePercentage", "fMotionBlurExtendedFrames", "fLayerOutline", "fOutlineWidth",
        "fOutlineColor", "fLayerColorOn", "fLayerColor", "fTimelineMarkers",
    };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        // Keying through the field keys the layer of any kind.
        EXPECT_EQ(Numbers("(function() local c = doc:Layer(2)." + std::string(field) +
                          "  local n = c:CountKeys()  c:AddKey(7)  return c:CountKeys() - n, c:HasKey(7) end)()"),
                  (std::vector<double>{1, 1}));
    }
    // Looks at the native switch layer directly, after the last field has been keyed. It proves
    // that the script wrote into the layer's own channel and that doc:Layer(2) is that switch.
    EXPECT_EQ(fSwitch->fTimelineMarkers.HasKey(7), true);
}

// Covers how a duplicate is named, where it is placed and that it becomes the selected layer, for
// layers at the top level, in a group and in a switch.
TEST_F(DocumentBindingTest, DuplicatesTakeTheNextNumber)
{
    fLayer3->SetName("Layer 3");
    // The number is read with its sign and raised by one: -1 gives 0 and -1000 gives -999. It is
    // not bound to an int or to 64 bits, as the twenty nines show. A plus sign, leading zeros and
    // letters after the digits are lost, so +007x gives 8. Without any digit, as in a lone minus,
    // a space and 2 are appended.
    const struct {
        const char* name;  // renamed before the copy; empty keeps the layer's name
        const char* layer;
        const char* copy;
    } cases[] = {
        {"", "layer3", "Layer 4"},
        {"Layer", "layer3", "Layer 2"},
        {"Shot -1", "layer3", "Shot 0"},
        {"Shot 2147483647", "layer3", "Shot 2147483648"},
        {"Shot 99999999999999999999", "layer3", "Shot 100000000000000000000"},
        {"Shot -2147483649", "layer3", "Shot -2147483648"},
        {"Shot +007x", "layer3", "Shot 8"},
        {"Shot -0", "layer3", "Shot 1"},
        {"Shot -1000", "layer3", "Shot -999"},
        {"Shot -", "layer3", "Shot - 2"},
        {"", "arm", "Arm left 2"},
        {"", "take", "Take 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        // An empty rename leaves the layer's name as it is. The first case relies on the name set
        // at the top of the test, and later cases rename layer3 again before copying it.
        const std::string rename = *c.name ? "original:SetName('" + std::string(c.name) + "')  " : "";
        ASSERT_EQ(Run("original = " + std::string(c.layer) + "  " + rename + "copy = doc:DuplicateLayer(original)"), "");
        EXPECT_EQ(Texts("copy:Name(), doc:GetSelectedLayer(0):Name()"), (std::vector<std::string>{c.copy, c.copy}));
        // The copy must belong to the document, carry a UUID of its own and sit under the same
        // parent as the original.
        EXPECT_EQ(Numbers("doc:IsLayerValid(copy), copy:UUID() ~= original:UUID(), copy:Parent() == original:Parent()"),
                  (std::vector<double>{1, 1, 1}));
    }
    // In this switch the copy of Mouth 1 is called Mouth 2 2, not Mouth 2. The switch chooses its
    // child by name, and its key at frame 0 then holds the new name, so the copy is the child
    // being shown.
    ASSERT_EQ(Run("copy = doc:DuplicateLayer(mouth1)"), "");
    EXPECT_EQ(Texts("copy:Name(), copy:Parent():Name()"), (std::vector<std::string>{"Mouth 2 2", "Mouth"}));
    EXPECT_STREQ(fSwitch->SwitchKeys()->GetValue(0), "Mouth 2 2");
    // The root group has no place beside it: nothing is copied.
    const int count = fDoc->CountLayers();
    EXPECT_EQ(Texts("doc:DuplicateLayer(doc:LayerByAbsoluteID(-100))"), (std::vector<std::string>{"<nil>"}));
    EXPECT_EQ(fDoc->CountLayers(), count);
}

// Covers finding layers by index, absolute id, UUID and name, and the list of selected layers with
// its index rules.
TEST_F(DocumentBindingTest, LookupsAndAbsoluteIds)
{
    // Plain indices reach only the top level: the nested arm has no LayerID and gives -1, though
    // its absolute id 2 finds it. The root group answers to -100. An unknown absolute id and an
    // index past the end both give nil.
    EXPECT_EQ(Numbers("doc:CountLayers(), doc:LayerID(doc:Layer(2)), doc:LayerID(doc:LayerByAbsoluteID(2)), "
                      "doc:LayerAbsoluteID(doc:LayerByAbsoluteID(-100)), doc:LayerByAbsoluteID(99), doc:Layer(3)"),
              (std::vector<double>{3, 2, -1, -100, kNil, kNil}));
    // Only the index past the end leaves a line on the console. The absolute id that was not found
    // stays silent.
    EXPECT_EQ(Console(), (std::vector<std::string>{"ZavoDoc:Layer - out of range"}));
    EXPECT_EQ(Numbers("(function() for id = -1, 6 do local l = doc:LayerByAbsoluteID(id)  if id >= 0 and "
                      "doc:LayerAbsoluteID(l) ~= id then return id end end return 0 end)()"),
              (std::vector<double>{0}));
    // IsLayerValid accepts a layer or its UUID as text. The name lookup gives nil for arm, which
    // sits inside the group, although its name is exactly Arm left.
    EXPECT_EQ(Numbers("doc:IsLayerValid(doc:LayerByAbsoluteID(6)), doc:IsLayerValid(doc:LayerByAbsoluteID(6):UUID()), "
                      "doc:IsLayerValid('nope'), doc:LayerByName('Arm left')"),
              (std::vector<double>{1, 1, 0, kNil}));
    // The selection list: the current layer alone, then three layers.
    EXPECT_EQ(Texts("doc:CountSelectedLayers(), doc:GetSelectedLayer(7):Name(), doc:CountSelectedLayers(group)"),
              (std::vector<std::string>{"1", "Layer 3", "-1"}));
    // With only the current layer selected, any index answered with it, even 7. Once layers carry
    // the secondary flag there is a real list of three, and index 3 past its end gives nil.
    ASSERT_EQ(Run("doc:Layer(1):SetSecondarySelection(true)"), "");
    fArm->fSecondarySelection = true;
    fLayer3->fSecondarySelection = true;
    EXPECT_EQ(Texts("doc:CountSelectedLayers(), doc:GetSelectedLayer(0):Name(), doc:GetSelectedLayer(3)"),
              (std::vector<std::string>{"3", "Layer 3", "<nil>"}));
}

// Covers the document's frame settings, its texts, and a rename taken through undo and redo.
TEST_F(DocumentBindingTest, FrameSettingsTextsAndUndo)
{
    ASSERT_EQ(Run("doc:SetShape(1920, 1080)  a = doc:AspectRatio()  doc:SetEndFrame(0)  doc:SetAllow3D(false)"), "");
    // The ratio is kept in single precision, so the expected value is a float widened to double.
    // Comparing with 16/9 worked out in double would fail in the last digits.
    EXPECT_EQ(Numbers("a")[0], static_cast<double>(1.7777778f));
    // An end frame of 0 is settled by the document so that it agrees with the animation's
    // duration. Turning 3D off has no effect: the document still reports it as allowed.
    EXPECT_EQ(Numbers("doc:EndFrame() == doc:AnimDuration(), doc:Allow3D()"), (std::vector<double>{1, 1}));
    // A height of 0 is taken as it is, and the ratio becomes infinite instead of raising an error.
    ASSERT_EQ(Run("doc:SetShape(1920, 0)"), "");
    EXPECT_TRUE(std::isinf(Numbers("doc:AspectRatio()")[0]));
    ASSERT_EQ(Run("doc:SetUserComments('  a, b,c  ')  doc:SetUserTags('  x, y ')"), "");
    EXPECT_EQ(Texts("doc:UserComments(), doc:UserTags()"), (std::vector<std::string>{"a b c", "x, y"}));
    // PrepUndo must come before the change, since it records the state that Undo goes back to.
    // Called after SetName it would record the new name.
    ASSERT_EQ(Run("doc:PrepUndo('Rename', doc:Layer(0))  doc:Layer(0):SetName('Renamed')"), "");
    EXPECT_EQ(Numbers("doc:IsUndoable(), doc:IsRedoable()"), (std::vector<double>{1, 0}));
    ASSERT_EQ(Run("doc:Undo()"), "");
    EXPECT_EQ(Texts("doc:Layer(0):Name()"), (std::vector<std::string>{"Layer 3"}));
    EXPECT_EQ(Numbers("doc:IsRedoable()"), (std::vector<double>{1}));
    ASSERT_EQ(Run("doc:Redo()"), "");
    EXPECT_EQ(Texts("doc:Layer(0):Name()"), (std::vector<std::string>{"Renamed"}));
    EXPECT_EQ(Numbers("(function() local d = doc:GetCameraDirection() return d.x, d.y, d.z end)()"),
              (std::vector<double>{0, 0, -1}));
}

// A script's step that makes a layer follow another: Undo takes the following
// back and Redo makes it again.
TEST_F(DocumentBindingTest, FollowingALayerIsUndoneAndRedone)
{
    // The expression looks the layer up again each time it is evaluated, so it does not depend on
    // the layer object surviving an undo. It gives nil when nothing is followed.
    const char* followed = "(function() local l = doc:Layer(0):GetFollowingLayer() return l and l:Name() end)()";
    const std::string path = Texts("doc:Layer(1):Name()")[0];
    ASSERT_EQ(Run("doc:PrepUndo('Follow', doc:Layer(0))  doc:Layer(0):SetFollowingCurve(doc:Layer(1), nil, 0.5)"), "");
    EXPECT_EQ(Texts(followed), (std::vector<std::string>{path}));
    ASSERT_EQ(Run("doc:Undo()"), "");
    EXPECT_EQ(Texts(followed), (std::vector<std::string>{"<nil>"}));
    ASSERT_EQ(Run("doc:Redo()"), "");
    EXPECT_EQ(Texts(followed), (std::vector<std::string>{path}));
}

// The document takes back only a style RemoveStyle gave away: one it owns, or
// one taken back already, would be deleted twice.
TEST_F(DocumentBindingTest, AddStyleTakesOnlyADetachedStyle)
{
    fDoc->AddStyle(new M_Style(0));
    const std::string refused = "error in function 'AddStyle': the style belongs to another owner";
    ASSERT_EQ(Run("style = doc:StyleByID(0)"), "");
    // The document still owns the style here, so adding it is refused. The same call succeeds once
    // RemoveStyle has detached the style, and is refused again after the document has it back.
    EXPECT_EQ(Run("doc:AddStyle(style)"), refused);
    ASSERT_EQ(Run("doc:RemoveStyle(style)"), "");
    EXPECT_EQ(Numbers("doc:CountStyles()"), (std::vector<double>{0}));
    ASSERT_EQ(Run("doc:AddStyle(style)"), "");
    // Removing a style did not destroy it: the script's old handle is the same object the document
    // lists after taking it back.
    EXPECT_EQ(Numbers("doc:CountStyles(), doc:StyleByID(0) == style"), (std::vector<double>{1, 1}));
    EXPECT_EQ(Run("doc:AddStyle(style)"), refused);
    EXPECT_NE(Run("doc:AddStyle(doc)"), "");
}

// Covers the list of layer comps and what applying a comp does to visibility and to the timeline,
// with the whole document or a single branch as its range.
TEST_F(DocumentBindingTest, CompsStayInNameOrderAndApply)
{
    Counter comps(ZavoMessageId::kLayerCompsChanged);
    // An empty name and a missing one both give nil and add nothing, so these calls must not be
    // counted as changes either.
    EXPECT_EQ(Numbers("doc:AddLayerCompWithName(''), doc:AddLayerCompWithName(), doc:CountLayerComps()"),
              (std::vector<double>{kNil, kNil, 0}));
    ASSERT_EQ(Run("for _, n in ipairs({'b', 'a', 'c'}) do doc:AddLayerCompWithName(n) end"), "");
    EXPECT_EQ(Texts("doc:GetLayerComp(0):Name(), doc:GetLayerComp(1):Name(), doc:GetLayerComp(2):Name(), "
                    "doc:GetLayerComp(3)"),
              (std::vector<std::string>{"a", "b", "c", "<nil>"}));
    ASSERT_EQ(Run("doc:DeleteLayerComp(2)  doc:DeleteLayerComp(7)"), "");
    // Three comps added and one deleted make four notifications. The refused names and the
    // deletion at index 7, which does not exist, send none.
    EXPECT_EQ(comps.fCount, 4);
    ASSERT_EQ(Run("comp = doc:GetLayerComp(0)  arm = doc:LayerByAbsoluteID(2)  comp:AddLayer(arm)  comp:AddLayer(arm)"), "");
    EXPECT_EQ(Numbers("comp:CountLayers(), comp:ContainsLayer(arm), comp:ContainsLayer(doc:Layer(1))"),
              (std::vector<double>{1, 1, 0}));
    // Set: only the member shows, its group included in the hiding.
    ASSERT_EQ(Run("doc:ApplyLayerComp(comp, LAYER_COMP_SET)"), "");
    // Arm is shown although its group is hidden, because the group is not a member of the comp. A
    // layer's visibility is thus its own setting and says nothing about its parents.
    EXPECT_EQ(Numbers("arm:IsVisible(), doc:Layer(1):IsVisible(), doc:Layer(0):IsVisible()"),
              (std::vector<double>{1, 0, 0}));
    // Activating shows the members and leaves other layers alone, which is why layer 0 stays
    // hidden from the step before.
    ASSERT_EQ(Run("comp:AddLayer(doc:Layer(1))  doc:ApplyLayerComp(comp, LAYER_COMP_ACTIVATE)"), "");
    EXPECT_EQ(Numbers("arm:IsVisible(), doc:Layer(1):IsVisible(), doc:Layer(0):IsVisible()"),
              (std::vector<double>{1, 1, 0}));
    // Deactivate hides members but not groups.
    ASSERT_EQ(Run("doc:ApplyLayerComp(comp, LAYER_COMP_DEACTIVATE)"), "");
    EXPECT_EQ(Numbers("arm:IsVisible(), doc:Layer(1):IsVisible()"), (std::vector<double>{0, 1}));
    // The timeline modes, and the form for one branch.
    ASSERT_EQ(Run("doc:ApplyLayerComp(comp, 3)"), "");
    EXPECT_EQ(Numbers("arm:IsShownOnTimeline(), doc:Layer(0):IsShownOnTimeline()"), (std::vector<double>{1, 0}));
    // With arm given as the branch, only arm leaves the timeline. Its group is a member of the
    // comp too but lies outside the branch, so it stays.
    ASSERT_EQ(Run("doc:ApplyLayerComp(comp, 4, arm)"), "");
    EXPECT_EQ(Numbers("arm:IsShownOnTimeline(), doc:Layer(1):IsShownOnTimeline()"), (std::vector<double>{0, 1}));
    // Layer 0 is put back on the timeline first, so that finding it gone afterwards is the work of
    // this call and not a leftover from mode 3.
    ASSERT_EQ(Run("doc:Layer(0):SetShownOnTimeline(true)  doc:ApplyLayerComp(comp, 5)"), "");
    EXPECT_EQ(Numbers("arm:IsShownOnTimeline(), doc:Layer(0):IsShownOnTimeline()"), (std::vector<double>{1, 0}));
}

// Whole numbers past an int keep their low 32 bits; those past 64 bits and
// not-a-number read as 0, so a huge index names the first entry.
TEST_F(DocumentBindingTest, WholeNumbersPastAnIntKeepTheirLowBits)
{
    // 2^32 + 7 keeps only the 7 of its low 32 bits, and 2^31 turns into the lowest int. One below
    // the lowest int wraps round to the highest. Fractions are cut towards zero, so -2.9 reads as
    // -2.
    const std::vector<std::pair<const char*, double>> cases = {
        {"2^31", -2147483648.0}, {"2^32", 0}, {"2^32 + 7", 7}, {"-2^31 - 1", 2147483647.0},
        {"-2.9", -2},            {"1e20", 0}, {"0/0", 0},      {"-1e300", 0},
    };
    for (const auto& [number, read] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Numbers("(function() doc:SetStartFrame(" + std::string(number) + ") return doc:StartFrame() end)()"),
                  (std::vector<double>{read}));
    }
    ASSERT_EQ(Run("doc:AddLayerCompWithName('a')  doc:AddLayerCompWithName('b')"), "");
    EXPECT_EQ(Numbers("doc:Layer(1e20) == doc:Layer(0)"), (std::vector<double>{1}));
    // Not-a-number reads as index 0, so it is comp a that is deleted and b that moves to the
    // front.
    ASSERT_EQ(Run("doc:DeleteLayerComp(0/0)"), "");
    EXPECT_EQ(Texts("doc:CountLayerComps(), doc:GetLayerComp(0):Name()"), (std::vector<std::string>{"1", "b"}));
}

// A script's changes survive a save, as an outside JSON reader finds them, and
// read back the same once the document is opened again.
TEST_F(DocumentBindingTest, ScriptChangesAreSavedAndReadBack)
{
    // The density 2.5 is exact in binary, so it can be compared as text in the file. The quote in
    // the name is dropped when the name is set, so the file is expected to hold ab.
    ASSERT_EQ(Run("local l = doc:Layer(0)  l:PhysicsOptions().fDensity = 2.5  l:SetName('a\"b')  "
                  "doc:AddLayerCompWithName('x'):AddLayer(l)"),
              "");
    const std::string path = fFolder + "/saved.zavoproj";
    ASSERT_EQ(fDoc->Save(path.c_str(), PF_DocumentFormat::TypeForPath(path.c_str()), nullptr, false, nullptr, 0, true,
                         false),
              0);
    // The query takes the first layer of the first object that has layers, and joins its name, its
    // density and the names of all comps with bars. It needs jq on the machine; errors are sent to
    // the same output, so a failing query shows up in the compared line.
    const std::string query =
        "jq -r '(first(.. | objects | select(has(\"layers\"))) | .layers[0]) as $l | [$l.name, "
        "($l.physics.density | tostring), ([.. | objects | select(has(\"layercomps\")) | .layercomps[].name] "
        "| join(\",\"))] | join(\"|\")' '" + path + "' 2>&1";
    // Closing the pipe is left to the smart pointer, so it also happens when the assertion on the
    // next read ends the test early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(query.c_str(), "r"), pclose);
    char line[256] = "";
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    EXPECT_EQ(std::string(line), "ab|2.5|x\n");

    ZavoDoc opened;
    PF_Error* raw = nullptr;
    const bool loaded = opened.Load(path.c_str(), true, false, &raw);
    // Load hands its error out as a raw pointer. It is taken into a smart pointer before the
    // assertion, which could otherwise leave the test without freeing it.
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_TRUE(loaded);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), &opened, "ZavoDoc");
        lua_setglobal(State(), "opened");
    }
    EXPECT_EQ(Texts("opened:Layer(0):Name(), opened:GetLayerComp(0):Name()"), (std::vector<std::string>{"ab", "x"}));
    // Membership must hold for the layer of the newly opened document, which is a different object
    // from the one that was added to the comp before the save.
    EXPECT_EQ(Numbers("opened:Layer(0):PhysicsOptions().fDensity, opened:GetLayerComp(0):ContainsLayer(opened:Layer(0))"),
              (std::vector<double>{2.5, 1}));
}

}  // namespace

namespace {

// At frame 0 a bound layer takes its bone's transform only while a bone tool is in use, and the
// tool is known only through the document passed in.
TEST_F(LayerBindingTest, ParentBoneTransformAtFrameZeroNeedsABoneTool)
{
    auto* bones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    fDoc->AddLayer(bones);
    M_Bone* bone = bones->fSkeleton.AddBone(0);
    bone->fPtMatrix.Identity();
    bone->fPtMatrix.Translate(1, 2, 0);
    auto* bound = new MeshLayer;
    bones->AddLayer(bound);
    bound->SetLayerParentBone(0);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), bound, "ZavoLayer");
        lua_setglobal(State(), "bound");
    }
    // The matrix starts out translated by 7, 7, 7, so a result of 0, 0, 0 shows that the call
    // reset it and did not simply leave it alone. The text ends with an uncalled function, and
    // each check appends its own argument.
    const char* const where = "(function(d) local m = PF.Matrix:new_local()  m:Translate(7, 7, 7)  "
                              "bound:GetParentBoneTransform(0, m, d)  local p = PF.Vector3:new_local()  m:Transform(p)  "
                              "local x, y, z = p.x, p.y, p.z  m:delete()  p:delete()  return x, y, z end)";
    EXPECT_EQ(Numbers(std::string(where) + "(nil)"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Numbers(std::string(where) + "(doc)"), (std::vector<double>{0, 0, 0}));
    // The same call with the same document now gives the bone's translation 1, 2, 0, so the tool's
    // name alone makes the difference.
    fDoc->fCurrentTool = "PF_ManipulateBones";
    EXPECT_EQ(Numbers(std::string(where) + "(doc)"), (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(Texts("tolua.type(bound:ControllingBoneLayer()), tolua.type(bound:ControllingSkeleton())"),
              (std::vector<std::string>{"BoneLayer", "M_Skeleton"}));
}

// The binding reads the script's tables into native values, blends, and writes the values back
// into the same tables. It accepts mixed entries on the way in but leaves uniform types behind.
TEST_F(LayerBindingTest, BlendActionsReadsAndRewritesItsTables)
{
    // The tables mix types on purpose: a PF_String beside a plain Lua string, and a weight given
    // as text beside a number. Garbage collection owns walk, which the test still deletes by hand
    // at the end.
    ASSERT_EQ(Run("l = doc:Layer(0)  l:ActivateAction('walk')  l.fAlpha:SetValue(1, 0.5)  l:ActivateAction('run')  "
                  "l:ActivateAction(nil)  walk = PF.String:new('walk')  tolua.takeownership(walk)  names = {walk, 'run'}  weights = {'0.5', 1}"),
              "");
    // The form with a flag; a count beyond the tables is cut to them.
    ASSERT_EQ(Run("l:BlendActions(1, true, 5, names, weights)"), "");
    // A count of 5 is cut to the two entries there are, so nothing is written at index 3. Both
    // names come back as PF_String, and the weight given as text comes back as a number.
    EXPECT_EQ(Texts("tolua.type(names[1]), names[1]:Buffer(), names[2]:Buffer(), type(weights[1]), names[3]"),
              (std::vector<std::string>{"PF_String", "walk", "run", "number", "<nil>"}));
    // The first name is a new object and not the script's own walk, which stays the script's to
    // delete.
    EXPECT_EQ(Numbers("rawequal(names[1], walk), weights[1], weights[2]"), (std::vector<double>{0, 0.5, 1}));
    // The form with action frames, chosen by its tables.
    ASSERT_EQ(Run("frames = {'3', 4.7}  l:BlendActions(1, 0, 2, names, weights, frames)"), "");
    // Action frames are whole numbers: the text 3 is converted and 4.7 is cut to 4.
    EXPECT_EQ(Numbers("frames[1], frames[2]"), (std::vector<double>{3, 4}));
    // Nothing below one, and no text is an error.
    ASSERT_EQ(Run("before = names[1]  l:BlendActions(1, true, 0, names, weights)  l:BlendActions(1, true, -3, names, weights)"),
              "");
    // A count of 0 or less leaves the tables untouched. Had they been written back, the first name
    // would be a fresh object again.
    EXPECT_EQ(Numbers("rawequal(before, names[1])"), (std::vector<double>{1}));
    // Lua would quietly turn the number 7 into text, but a name has to be text already, so it is
    // refused.
    EXPECT_NE(Run("l:BlendActions(1, true, 1, {7}, {1})").find("is no text"), std::string::npos);
    EXPECT_NE(Run("l:BlendActions(1, true, 1, nil, {1})").find("table expected"), std::string::npos);
    EXPECT_EQ(Run("walk:delete()"), "");
}

// A table's metamethods would run script code in the middle of the blend: one
// could answer another value than the one checked, or delete the layer.
TEST_F(LayerBindingTest, BlendActionsRunsNoCodeOfItsTables)
{
    // The __index function answers a valid name on its first call and the number 7 from then on.
    // It would pass a check and then hand over something else on the real read, and the counter
    // betrays any call at all.
    ASSERT_EQ(Run("l = doc:Layer(0)  l:ActivateAction('walk')  l.fAlpha:SetValue(1, 0.5)  l:ActivateAction(nil)  "
                  "calls = 0  mt = {__index = function() calls = calls + 1  return calls == 1 and 'walk' or 7 end, "
                  "__newindex = function() calls = calls + 1 end}"),
              "");
    EXPECT_NE(Run("l:BlendActions(1, true, 2, setmetatable({nil, 'walk'}, mt), {1, 1})").find("names[1] is no text"),
              std::string::npos);
    // The missing weight is read as 0 without asking the metatable, and is written back raw. That
    // is why rawget finds 0 there and __newindex was never called.
    ASSERT_EQ(Run("weights = setmetatable({nil, 1}, mt)  l:BlendActions(1, true, 2, {'walk', 'walk'}, weights)"), "");
    EXPECT_EQ(Numbers("calls, rawget(weights, 1), weights[2]"), (std::vector<double>{0, 0, 1}));
}

}  // namespace

namespace {

// A comp can take in the children of its member groups and switches by itself, with a separate
// flag for each kind. Both flags start out off, so the first call adds nothing.
TEST_F(DocumentBindingTest, CompsTakeInChildrenAsTheirFlagsSay)
{
    ASSERT_EQ(Run("comp = doc:AddLayerCompWithName('kids')  comp:AddLayer(group)  comp:AddLayer(mouth)"), "");
    EXPECT_EQ(Numbers("comp:AutoAddChildLayers(doc), comp:CountLayers()"), (std::vector<double>{0, 2}));
    ASSERT_EQ(Run("comp:SetAutoAddsSwitchLayerChildren(true)"), "");
    // No document: nothing is taken in.
    EXPECT_EQ(Numbers("comp:AutoAddChildLayers(nil), comp:AutoAddChildLayers(nil, group), comp:CountLayers()"),
              (std::vector<double>{0, 0, 2}));
    EXPECT_EQ(Numbers("comp:AutoAddChildLayers(doc), comp:ContainsLayer(mouth1), comp:ContainsLayer(arm)"),
              (std::vector<double>{1, 1, 0}));
    ASSERT_EQ(Run("comp:SetAutoAddsSwitchLayerChildren(false)  comp:SetAutoAddsGroupLayerChildren(true)"), "");
    // The result says whether anything was added, not how much: arm and take both join but the
    // answer is 1, and repeating the call gives 0. The six members are the group, the switch, the
    // switch's two children, arm and take.
    EXPECT_EQ(Numbers("comp:AutoAddChildLayers(doc), comp:ContainsLayer(arm), comp:ContainsLayer(take), "
                      "comp:AutoAddChildLayers(doc), comp:AutoAddChildLayers(doc, group), comp:CountLayers()"),
              (std::vector<double>{1, 1, 1, 0, 0, 6}));
    // Removing layer3, which was never a member, changes nothing, so only arm leaves. The flags
    // are settings of the comp and stay as they were.
    ASSERT_EQ(Run("comp:RemoveLayer(layer3)  comp:RemoveLayer(arm)"), "");
    EXPECT_EQ(Numbers("comp:CountLayers(), comp:AutoAddsGroupLayerChildren(), comp:AutoAddsSwitchLayerChildren()"),
              (std::vector<double>{5, 1, 0}));
    ASSERT_EQ(Run("comp:RemoveAllLayers()"), "");
    EXPECT_EQ(Numbers("comp:CountLayers(), comp:ContainsLayer(group)"), (std::vector<double>{0, 0}));
}

// Comps know their layers by id: one deleted stays counted until the comp list
// is cleaned, and the script's own reference to it is no layer any more.
TEST_F(DocumentBindingTest, ACompCountsADeletedMemberUntilCleaned)
{
    ASSERT_EQ(Run("comp = doc:AddLayerCompWithName('arm')  comp:AddLayer(arm)  comp:AddLayer(arm)  comp:AddLayer(take)"),
              "");
    EXPECT_EQ(Numbers("comp:CountLayers()"), (std::vector<double>{2}));
    // Deletes arm natively while the comp and the script still refer to it. The comp goes on
    // counting two, whereas the script's handle is recognised as belonging to a deleted object.
    delete fGroup->RemoveLayer(0);
    EXPECT_EQ(Numbers("comp:CountLayers(), comp:ContainsLayer(take)"), (std::vector<double>{2, 1}));
    EXPECT_NE(Run("comp:ContainsLayer(arm)").find("deleted object"), std::string::npos);
    ASSERT_EQ(Run("doc:CleanLayerComps()"), "");
    EXPECT_EQ(Numbers("comp:CountLayers(), comp:ContainsLayer(take)"), (std::vector<double>{1, 1}));
}

// Interpolation can be exchanged in two ways: through an InterpSetting record that the call fills,
// or through placeholder numbers whose values come back as several results.
TEST_F(DocumentBindingTest, KeyInterpolationGoesIntoAndOutOfRecords)
{
    ASSERT_EQ(Run("a = layer3.fAlpha  a:SetValue(10, 0.5)  r = ZAVO.InterpSetting:new()  r.interpMode = ZAVO.INTERP_STEP  "
                  "r.val1 = 0.25  r.flags = ZAVO.KEY_SELECTED  a:SetKeyInterp(10, r)  back = ZAVO.InterpSetting:new()  "
                  "a:GetKeyInterp(10, back)"),
              "");
    // The flags travel with the record, so storing KEY_SELECTED on the key makes the channel
    // report that key as selected.
    EXPECT_EQ(Numbers("back.interpMode, back.val1, back.flags, a:IsKeySelected(10), a:GetKeyInterpMode(10)"),
              (std::vector<double>{3, 0.25, 1, 1, 3}));
    // Id 1 is the key at frame 10, since the key at frame 0 comes first. The zeros only hold
    // places for results. The record's second value was never set by the script and comes back as
    // 0.5.
    EXPECT_EQ(Numbers("a:GetKeyInterpByID(1, 0, 0, 0)"), (std::vector<double>{3, 0.25, 0.5}));
    ASSERT_EQ(Run("a:SetKeyInterpByID(1, ZAVO.INTERP_LINEAR, 0.5, 0.75)"), "");
    EXPECT_EQ(Numbers("a:GetKeyInterp(10, 0, 0, 0)"), (std::vector<double>{0, 0.5, 0.75}));
    EXPECT_NE(Run("a:GetKeyInterp(10)").find("InterpSetting"), std::string::npos);
    ASSERT_EQ(Run("r:delete()  back:delete()"), "");
}

}  // namespace

namespace {

// The layer owns the grant that goes with its image path. A script can hold it only as long as the
// layer does, and its handle must fail cleanly after that.
TEST_F(LayerBindingTest, AGrantTheLayerDropsCutsItsScriptValueLoose)
{
    PF_Path path("/tmp/hsv.png");
    fLayer3->fHsvImagePath = path;
    fLayer3->fHsvImageBookmark = std::make_unique<PF_SecureAccess>(path, nullptr, true);
    ASSERT_EQ(Run("p, grant = layer3:HsvImage()  grant:RemoveUser()"), "");
    EXPECT_EQ(Texts("p, tolua.type(grant)"), (std::vector<std::string>{"/tmp/hsv.png", "PF_SecureAccess"}));
    // Setting the path the layer already has keeps the same grant object, so the handle goes on
    // working. A different path drops the grant, and the new path comes without one.
    ASSERT_EQ(Run("layer3:SetHsvImage('/tmp/hsv.png')"), "");
    EXPECT_EQ(Run("grant:RemoveUser()"), "") << "the same path keeps the grant";
    ASSERT_EQ(Run("layer3:SetHsvImage('/tmp/other.png')"), "");
    EXPECT_NE(Run("grant:AddUser()").find("PF_SecureAccess"), std::string::npos);
    EXPECT_EQ(Texts("layer3:HsvImage()"), (std::vector<std::string>{"/tmp/other.png", "<nil>"}));
}

// Key edits refresh the layer at the document's next frame and back; the last
// frame of the int range has no next one (a fault the undefined-behaviour
// sanitizer reports).
TEST_F(LayerBindingTest, FrameEditsAtTheLastFrameOfTheIntRange)
{
    fDoc->SetCurFrame(INT_MAX, false, kMuteHonoured);
    ASSERT_EQ(Run("l = doc:Layer(0)  l.fAlpha:SetValue(5, 0.5)  l:CopyFrame(5, 7)  l:DeleteFrame(5)"), "");
    // The key at 5 was copied to 7 and then deleted, so the keys left are 0 and 7, with the value
    // 0.5 carried along.
    EXPECT_EQ(Numbers("l.fAlpha:CountKeys(), l.fAlpha:GetKeyWhen(1), l.fAlpha:GetValue(7)"),
              (std::vector<double>{2, 7, 0.5}));
}

// The action a field's channel holds, assigned to that field: the action goes
// with the field's old contents, so it is copied before they are dropped.
TEST_F(LayerBindingTest, AFieldTakesACopyOfOneOfItsOwnActions)
{
    // One field for each channel class, because each class makes its own copy on assignment. The
    // key is a script expression whose value suits that class.
    const struct {
        const char* field;
        const char* type;
        const char* key;
    } cases[] = {{"fAlpha", "AnimVal", "0.25"}, {"fScale", "AnimVec3", "PF.Vector3:new_local()"},
                 {"fFlipH", "AnimBool", "true"}, {"fLayerColor", "AnimColor", "l.fLayerColor:GetValue(0)"},
                 {"fTimelineMarkers", "AnimString", "'cut'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string f = std::string("l.") + c.field;
        ASSERT_EQ(Run("l = doc:Layer(0)  l:ActivateAction('walk')  " + f + ":SetValue(3, " + c.key +
                      ")  l:ActivateAction(nil)  " + f + " = tolua.cast(" + f + ":Action(0), '" + c.type + "')"),
                  "");
        // The field now holds the action's keys, 0 and 3, as its main timeline. No action hangs
        // below it any more, since the old contents were dropped together with the one just
        // copied.
        EXPECT_EQ(Numbers(f + ":CountKeys(), " + f + ":GetKeyWhen(1), " + f + ":Action(0)"),
                  (std::vector<double>{2, 3, kNil}));
        ASSERT_EQ(Run("l:DeleteAction('walk')"), "");
    }
}

// Native code hands actions out as channels of no particular class: cast to
// another class than their own they are refused, not read as that class.
TEST_F(LayerBindingTest, AFieldRefusesAChannelCastToAnotherClass)
{
    ASSERT_EQ(Run("l = doc:Layer(0)  l:ActivateAction('walk')  l.fAlpha:SetValue(3, 0.25)  l:ActivateAction(nil)  "
                  "walk = l.fAlpha:Action(0)"),
              "");
    const struct {
        const char* field;
        const char* type;
    } cases[] = {{"fTimelineMarkers", "AnimString"}, {"fScale", "AnimVec3"}, {"fLayerColor", "AnimColor"},
                 {"fPhysicsNudge", "AnimVec2"},      {"fFlipH", "AnimBool"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The message names AnimVal, the channel's real class, so the check looks at the object
        // itself and not at the type given to the cast.
        EXPECT_NE(Run(std::string("l.") + c.field + " = tolua.cast(walk, '" + c.type + "')").find("value is 'AnimVal'"),
                  std::string::npos);
        EXPECT_EQ(Numbers(std::string("l.") + c.field + ":CountKeys()"), (std::vector<double>{1}));
    }
    // Cast to its true class, the action may go into any field of that class, here a rotation
    // instead of the opacity it came from.
    ASSERT_EQ(Run("l.fRotationZ = tolua.cast(walk, 'AnimVal')"), "");
    EXPECT_EQ(Numbers("l.fRotationZ:CountKeys(), l.fRotationZ:GetValue(3)"), (std::vector<double>{2, 0.25}));
}

// A layer cast to a kind it is not would be read as that kind.
TEST_F(LayerBindingTest, ALayerCastToAKindItIsNotIsRefused)
{
    EXPECT_NE(Run("tolua.cast(layer3, 'GroupLayer'):CountLayers()").find("is 'MeshLayer'; 'GroupLayer' expected"),
              std::string::npos);
    EXPECT_NE(Run("tolua.cast(doc:Layer(1), 'SwitchLayer'):SwitchValues()").find("'SwitchLayer' expected"),
              std::string::npos);
    // Casting to the layer's own class or to a base of it is accepted. The switch may be read as a
    // BoneLayer, in line with its answer to IsBoneType.
    EXPECT_EQ(Numbers("tolua.cast(doc:Layer(1), 'GroupLayer'):CountLayers(), "
                      "tolua.cast(doc:Layer(2), 'BoneLayer'):CountLayers(), tolua.cast(arm, 'MeshLayer'):LayerType()"),
              (std::vector<double>{2, 2, 1}));
}

// However the layer comes to drop its sound's grant (a new source picture, a
// new sound), a script that held the grant is cut loose.
TEST_F(LayerBindingTest, ASoundGrantTheLayerDropsCutsItsScriptValueLoose)
{
    auto* sound = new AudioLayer;
    fDoc->AddLayer(sound);
    sound->fAudioPath = PF_Path("/tmp/voice.wav");
    sound->fAudioAccess = std::make_unique<PF_SecureAccess>(sound->fAudioPath, nullptr, true);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), sound, "AudioLayer");
        lua_setglobal(State(), "sound");
    }
    ASSERT_EQ(Run("p, grant = sound:AudioFile()  grant:AddUser()  grant:RemoveUser()"), "");
    sound->SetAudioFile("/tmp/other.wav", false, false, nullptr);
    EXPECT_NE(Run("grant:AddUser()").find("PF_SecureAccess"), std::string::npos);
    sound->fAudioAccess = std::make_unique<PF_SecureAccess>(sound->fAudioPath, nullptr, true);
    // The first call sets the path the sound already has, so the grant stays usable. Only the
    // change to a third file drops it.
    ASSERT_EQ(Run("p, grant = sound:AudioFile()  sound:SetAudioFile('/tmp/other.wav')  grant:AddUser()  "
                  "grant:RemoveUser()  sound:SetAudioFile('/tmp/third.wav')"),
              "");
    EXPECT_NE(Run("grant:AddUser()").find("PF_SecureAccess"), std::string::npos);
    // Media gathered into a folder, and the layer's end, drop the grant too.
    const std::pair<const char*, std::function<void()>> drops[] = {
        {"gathered", [&] { sound->GatherMediaFiles(fFolder.c_str(), {}, false); }},
        {"deleted", [&] {
             // The layer is detached from the root before it is deleted, so the document is not
             // left holding a freed child.
             ASSERT_TRUE(fDoc->Root()->RemoveLayer(sound, false));
             delete sound;
         }},
    };
    for (const auto& [how, drop] : drops) {
        sound->fAudioAccess = std::make_unique<PF_SecureAccess>(sound->fAudioPath, nullptr, true);
        ASSERT_EQ(Run("p, grant = sound:AudioFile()  grant:AddUser()  grant:RemoveUser()"), "") << how;
        drop();
        EXPECT_NE(Run("grant:AddUser()").find("PF_SecureAccess"), std::string::npos) << how;
    }
}

}  // namespace

namespace {

// Checks which layers may be followed and which are refused, and that layers of other kinds do not
// pass for audio.
TEST_F(LayerBindingTest, FollowingAnotherLayerAndAudioKinds)
{
    ASSERT_EQ(Run("take:SetFollowingCurve(take)  arm:SetFollowingCurve(take, nil, 0.5)"), "");
    EXPECT_EQ(Texts("tolua.type(take:GetFollowingLayer()), arm:GetFollowingLayer():Name()"),
              (std::vector<std::string>{"nil", "Take 2b"}));
    // A layer that follows this one, and a group's own child, are refused.
    ASSERT_EQ(Run("take:SetFollowingCurve(arm)  group:SetFollowingCurve(arm)"), "");
    EXPECT_EQ(Numbers("take:GetFollowingLayer(), group:GetFollowingLayer(), arm.fFollowing:GetValue(0)"),
              (std::vector<double>{kNil, kNil, 0.5}));
    ASSERT_EQ(Run("arm:SetFollowingCurve(nil)"), "");
    EXPECT_EQ(Numbers("arm:GetFollowingLayer(), layer3:IsAudioType(), group:IsAudioType()"),
              (std::vector<double>{kNil, 0, 0}));
}

// The followed curve belongs to the layer, not to an action: following anew while
// an action is edited starts the main timeline over and keeps the action's keys.
TEST_F(LayerBindingTest, FollowingAnewInAnActionKeepsTheActionsKeys)
{
    // Sets one key in the main timeline and, once the pose is active, another in the action. The
    // two can then be told apart after the following is started over.
    fArm->fFollowing.SetValue(5, 0.75);
    fArm->ActivatePose("Wave", true);
    fDoc->SetCurrentDocAction("Wave");
    fArm->fFollowing.SetValue(3, 0.25);
    ASSERT_EQ(Run("arm:SetFollowingCurve(take, nil, 0.5)"), "");
    const AnimChannel* wave = fArm->fFollowing.ActionByName("Wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->HasKey(3));
    // The action is closed before counting, so that the channel is read as the main timeline. Its
    // old key at 5 is gone, and frame 5 now reads the new starting value.
    fArm->ActivatePose(nullptr, false);
    fDoc->SetCurrentDocAction("");
    EXPECT_EQ(fArm->fFollowing.CountKeys(), 1);
    EXPECT_EQ(fArm->fFollowing.GetValue(5), 0.5) << "the main timeline follows at the new position";
}

}  // namespace

namespace {

// A layer deleted since the script took it is refused where a left-out layer
// would stand for the whole document: nothing outside that layer changes.
TEST_F(DocumentBindingTest, ADeletedLayerIsNoStandInForTheWholeDocument)
{
    auto* inner = new GroupLayer;
    fGroup->AddLayer(inner);
    // These flags serve as witnesses: a call that treated the deleted layer as the whole document
    // would clear them. The undo state and the visibility of layer3 serve the same purpose for the
    // other calls.
    fArm->fSecondarySelection = true;
    fLayer3->fSecondarySelection = true;
    ASSERT_EQ(Run("inner = group:Layer(2)  comp = doc:AddLayerCompWithName('only arm')  comp:AddLayer(arm)"), "");
    delete fGroup->RemoveLayer(2);
    const char* const calls[] = {
        "doc:CountSelectedLayers(inner)",
        "doc:ClearSecondarySelection(inner)",
        "doc:PrepUndo('step', inner)",
        "doc:PrepUndo(inner, true)",
        "doc:ApplyLayerComp(comp, LAYER_COMP_SET, inner)",
        "doc:RelinkStyles(inner)",
        "doc:RenameStyle('a', 'b', inner)",
        "comp:AutoAddChildLayers(doc, inner)",
        "group:IsLayerValid(inner)",
    };
    for (const char* call : calls)
        EXPECT_NE(Run(call).find("deleted object"), std::string::npos) << call;
    EXPECT_TRUE(fArm->fSecondarySelection);
    EXPECT_TRUE(fLayer3->fSecondarySelection);
    EXPECT_FALSE(fDoc->IsUndoable());
    EXPECT_TRUE(fLayer3->IsVisible());
}

// Messages nested in a document's or a layer's messages live apart from it,
// but go when it goes: scripts holding one are cut loose with it.
TEST_F(DocumentBindingTest, NestedMessagesGoWithTheirDocumentAndLayer)
{
    // The document's message sits two levels deep, so its end has to be noticed through the outer
    // one as well. The arm gets one in its script data and one in its metadata, which are separate
    // stores.
    ASSERT_EQ(Run("local outer = PF.GUI.PF_Message:new()  outer:Set('inner', PF.GUI.PF_Message:new())  "
                  "doc:Metadata():Set('outer', outer)  inDoc = doc:Metadata():GetMessage('outer'):GetMessage('inner')  "
                  "arm:ScriptData():Set('m', PF.GUI.PF_Message:new())  inArm = arm:ScriptData():GetMessage('m')  "
                  "arm:Metadata():Set('m', PF.GUI.PF_Message:new())  inArmMeta = arm:Metadata():GetMessage('m')"),
              "");
    for (int i = 0; i < fGroup->CountLayers(); ++i)
        if (fGroup->Layer(i) == fArm)
            delete fGroup->RemoveLayer(i);
    EXPECT_NE(Run("inArm:CountKeys()").find("deleted object"), std::string::npos);
    EXPECT_NE(Run("inArmMeta:CountKeys()").find("deleted object"), std::string::npos);
    // Deleting the arm must cut loose only the messages that belonged to it; the document's own is
    // still usable.
    EXPECT_EQ(Run("inDoc:CountKeys()"), "");
    ASSERT_EQ(Run("doc:PrepUndo(nil)  doc:Undo()"), "");
    EXPECT_NE(Run("inDoc:CountKeys()").find("deleted object"), std::string::npos) << "an undo reads the metadata anew";
    ASSERT_EQ(Run("inDoc = doc:Metadata():GetMessage('outer')"), "");
    fDoc.reset();
    EXPECT_NE(Run("inDoc:CountKeys()").find("deleted object"), std::string::npos);
}

// A save writes the document's preview anew under its own metadata key: a
// message a script stored there goes, and the script's hold on it with it.
TEST_F(DocumentBindingTest, AMessageUnderThePreviewKeyGoesWithASave)
{
    // Both save formats are tried, since each writes the preview on its own path through the
    // document.
    const std::vector<std::pair<const char*, std::function<void()>>> saves = {
        {"project", [&] {
             ZavoDocWriter writer(false);
             fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
         }},
        {"legacy", [&] {
             PF_MemStream memory;
             memory.OpenWrite(1 << 16);
             fDoc->SaveToStream(&memory, nullptr, false, nullptr, 56);
         }},
    };
    for (const auto& [name, save] : saves) {
        // The message is stored anew in each pass, because the save before it has removed the key.
        // The nested message is held as well, to show that what lies inside goes too.
        ASSERT_EQ(Run("local preview = PF.GUI.PF_Message:new()  preview:Set('inner', PF.GUI.PF_Message:new())  "
                      "doc:Metadata():Set('DocumentThumbnail', preview)  "
                      "held = doc:Metadata():GetMessage('DocumentThumbnail')  inner = held:GetMessage('inner')"),
                  "");
        save();
        for (const char* value : {"held", "inner"})
            EXPECT_NE(Run(std::string(value) + ":CountKeys()").find("deleted object"), std::string::npos)
                << name << ", " << value;
        EXPECT_EQ(Run("assert(not doc:Metadata():HasKey('DocumentThumbnail'))"), "") << name;
    }
}

// A legacy save carries a layer's settings in its metadata under keys of its
// own and drops them afterwards: a message a script stored under one goes,
// and the script's hold on it with it.
TEST_F(DocumentBindingTest, AMessageUnderALayersSaveKeyGoesWithALegacySave)
{
    // The script hands over the message object it made and keeps its handle, so after the call
    // kept refers to what now lies in the metadata. The inner handle is taken beforehand because
    // kept can no longer be asked after the save.
    ASSERT_EQ(Run("kept = PF.GUI.PF_Message:new()  kept:Set('inner', PF.GUI.PF_Message:new())  "
                  "inner = kept:GetMessage('inner')  arm:Metadata():Set('label_col', kept)"),
              "");
    PF_MemStream memory;
    memory.OpenWrite(1 << 16);
    fDoc->SaveToStream(&memory, nullptr, false, nullptr, 56);
    for (const char* value : {"kept", "inner"})
        EXPECT_NE(Run(std::string(value) + ":CountKeys()").find("deleted object"), std::string::npos) << value;
}

// A group may be sorted once with another document's camera; it goes on
// sorting with its own, and the other document may close meanwhile.
TEST_F(DocumentBindingTest, AnotherDocumentsCameraSortsAGroupOnce)
{
    // Take is at depth 1 and arm at 0. A camera looking along -z finds arm the farthest, while one
    // looking back along +z finds take, so the name at depth index 0 tells which camera did the
    // sorting.
    fTake->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, 1.0f));
    auto other = std::make_unique<ZavoDoc>();
    other->fCameraPanTilt.SetValue(0, PF_Vector2(0.0f, 3.1415927f));  // looking back along +z
    // The current value is set along with the key, because nothing in this test moves the other
    // document to a frame that would work it out from the key.
    other->fCameraPanTilt.value = PF_Vector2(0.0f, 3.1415927f);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), other.get(), "ZavoDoc");
        lua_setglobal(State(), "other");
    }
    const std::string farthest = "group:LayerByDepth(0):Name()";
    ASSERT_EQ(Run("group:SetDepthSorted(true)"), "");
    EXPECT_EQ(Texts(farthest), (std::vector<std::string>{"Arm left"}));
    ASSERT_EQ(Run("group:DepthSort(other)"), "");
    EXPECT_EQ(Texts(farthest), (std::vector<std::string>{"Take 2b"}));
    // The other document closes before the group sorts again. If the group had kept that camera,
    // the next sort would read freed memory.
    other.reset();
    ASSERT_EQ(Run("group:SetDepthSorted(true)"), "");
    EXPECT_EQ(Texts(farthest), (std::vector<std::string>{"Arm left"}));
    EXPECT_NE(Run("group:FullDepthSort(other)").find("deleted object"), std::string::npos);
}

}  // namespace
namespace {

// A document binds only its own layers' shapes to its styles: a shape of
// another document bound to them would hold them after this one closes.
TEST_F(DocumentBindingTest, ALayerOfAnotherDocumentKeepsItsStyleLinks)
{
    auto other = std::make_unique<ZavoDoc>();
    auto* own = new M_Style(0);
    own->fName = "Ink";
    other->AddStyle(own);
    auto* layer = new MeshLayer;
    auto* shape = new M_Shape(0);
    shape->fInheritedStyleName = "Ink";
    layer->fMesh.AddShape(shape);
    other->AddLayer(layer);
    other->RelinkStyles(nullptr, false, false);
    ASSERT_EQ(shape->fInheritedStyle, own);
    // The second style has the same name as the other document's. The name alone would match the
    // foreign shape to it, so only the check of which document owns the layer keeps them apart.
    auto* here = new M_Style(0);
    here->fName = "Ink";
    fDoc->AddStyle(here);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), other.get(), "ZavoDoc");
        lua_setglobal(State(), "other");
    }
    // This shape is the counterpart: it belongs to the document, so the same call must bind it.
    // Without it, a RelinkStyles that did nothing would pass.
    auto* mine = new M_Shape(0);
    mine->fInheritedStyleName = "Ink";
    static_cast<MeshLayer*>(fArm)->fMesh.AddShape(mine);
    ASSERT_EQ(Run("doc:RelinkStyles(other:Layer(0))  doc:RelinkStyles(arm)"), "");
    EXPECT_EQ(mine->fInheritedStyle, here);
    // Closing the document frees its style. The foreign shape must still point to the style of its
    // own document, which is alive until the end of the test.
    fDoc.reset();
    EXPECT_EQ(shape->fInheritedStyle, own);
}

}  // namespace
