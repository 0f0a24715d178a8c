// Menu commands on a document with bones, an action, a switch and a group:
// Undo gives back the document saved before the command and Redo the one
// saved after it.
#include "mainlayercommandstest.h"

#include "animval.h"
#include "animvec3.h"
#include "pf_modalanswers.h"
#include "savedtextdates.h"
#include "zavodocwriter.h"

#include <functional>
#include <string>

class MainLayerUndoTest : public MainLayerCommandsTest {
protected:
    // A rig of two bones holding a bound drawing, with an action "walk" keyed
    // on the rig and the drawing; a group holding a keyed drawing; a switch of
    // two drawings keyed at 0 and 10. The rig is current.
    BoneLayer* BuildFixture(ZavoDoc* doc)
    {
        MeshLayer* arm = VectorLayerInBoneLayer(doc, "Rig");
        auto* rig = static_cast<BoneLayer*>(arm->Parent());
        M_Bone* upper = rig->Skeleton()->Bone(0);
        M_Bone* lower = rig->Skeleton()->AddBone(0);
        lower->fParent = 0;
        lower->fSelected = true;
        upper->fAnimAngle.SetValue(10, 0.5f);
        lower->fAnimAngle.SetValue(20, 1.0f);
        AddCurve(*arm->Mesh(), {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}}, false);
        for (int i = 0; i < arm->Mesh()->CountPoints(); ++i)
            arm->Mesh()->Point(i)->fParent = 1;
        arm->fTranslation.SetValue(15, PF_Vector3(0.2f, 0, 0));
        rig->ActivatePose("walk", true);
        upper->fAnimAngle.SetValue(6, 1.2f);
        arm->fAlpha.SetValue(4, 0.5f);
        rig->ActivatePose(nullptr, true);

        auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        group->SetDoc(doc);
        group->SetName("Group");
        // Resetting keys the layer order, which turns this on when read back.
        group->fLayerOrderingEnabled = true;
        doc->AddLayer(group);
        ZavoLayer* inner = ZavoLayer::CreateLayer(LT_VECTOR);
        inner->SetDoc(doc);
        inner->SetName("Inner");
        group->AddLayer(inner);
        inner->fAlpha.SetValue(8, 0.25f);
        inner->fRotationZ.SetValue(12, 0.75f);
        inner->fRotationZ.Mute(true);
        group->fTranslation.SetValue(5, PF_Vector3(0, 0.3f, 0));

        SwitchLayer* book = FlipBook(doc);
        book->SetName("Switch");
        book->SwitchValues()->SetValue(10, "Layer 2");
        doc->SetSelLayer(rig, false, true);
        return rig;
    }
    // As a save writes the document: no selection marks.
    std::string SavedJSON(ZavoDoc* doc)
    {
        ZavoDocWriter writer("/tmp/undo.zavo", nullptr, false);
        doc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        return WithDatesPinned(std::string(writer.text(), writer.length()));
    }
    const char* LastStepName(ZavoDoc* doc) { return doc->fUndoStates[doc->fUndoCount - 1].fName.Buffer(); }
};


TEST_F(MainLayerUndoTest, UndoAndRedoGiveTheDocumentsBeforeAndAfterTheCommand)
{
    OpenCommandWindow();
    const struct {
        const char* name;
        const char* layer;  // the current layer, a top-level one
        int frame;
        bool inAction;      // "walk" is edited
        std::vector<int> alerts;  // the buttons pressed in the alerts it shows
        int command;
        int marked = -1;  // the frame marked first, if any
    } cases[] = {
        {"add a key to a rig and its layers", "Rig", 7, false, {0}, MainCommand::kAnimationAddKeyframe},
        {"add a key to a rig in an action", "Rig", 3, true, {0}, MainCommand::kAnimationAddKeyframe},
        {"clear the group's animation", "Group", 9, false, {0}, MainCommand::kClearAnimationFromLayer},
        {"clear the document after the frame", "Group", 9, false, {}, MainCommand::kClearAnimationFromDocumentAfterCurrentFrame},
        {"reset all bones", "Rig", 12, false, {}, MainCommand::kBoneResetAllBones},
        {"reset all bones in an action", "Rig", 3, true, {}, MainCommand::kBoneResetAllBones},
        {"freeze the pose", "Rig", 14, false, {}, MainCommand::kBoneFreezePose},
        {"unmute all channels", "Group", 0, false, {}, MainCommand::kAnimationUnMuteAllChannels},
        {"reset the group and its layers", "Group", 9, false, {0}, MainCommand::kAnimationResetAllChannels},
        {"delete the group's keys at the frame", "Group", 8, false, {0}, MainCommand::kClearAnimationFromLayerAtCurrentFrame},
        {"delete the document's keys at the frame", "Group", 10, false, {}, MainCommand::kClearAnimationFromDocumentAtCurrentFrame},
        {"clear the rig's action", "Rig", 3, true, {0}, MainCommand::kClearAnimationFromLayer},
        {"duplicate the group's marked frame", "Group", 20, false, {}, MainCommand::kAnimationDuplicateMarkedFrames, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZavoDoc* doc = NewDocument();
        BoneLayer* rig = BuildFixture(doc);
        if (c.inAction) {
            rig->ActivatePose("walk", false);
            doc->SetCurrentDocAction("walk");
        }
        ZavoLayer* current = doc->LayerByName(c.layer);
        ASSERT_NE(current, nullptr);
        doc->SetSelLayer(current, false, true);
        if (c.marked >= 0) {
            doc->SetCurFrame(c.marked, true, kMuteHonoured);
            Command(MainCommand::kAnimationMarkCurrentFrame);
        }
        doc->SetCurFrame(c.frame, true, kMuteHonoured);
        const std::string before = SavedJSON(doc);
        for (int button : c.alerts)
            Answer(PF_ModalAnswer::Button("alert", button));
        const int steps = doc->fUndoCount;
        Command(c.command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        ASSERT_EQ(doc->fUndoCount, steps + 1);
        EXPECT_STREQ(LastStepName(doc), "");
        const std::string after = SavedJSON(doc);
        EXPECT_NE(after, before);
        Command(MainCommand::kEditUndo);
        EXPECT_EQ(SavedJSON(doc), before);
        Command(MainCommand::kEditRedo);
        EXPECT_EQ(SavedJSON(doc), after);
    }
}
