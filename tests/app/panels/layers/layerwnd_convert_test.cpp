// Conversions: a group into a bone or switch layer in its place, an image
// sequence into a switch of its distinct runs, and grouping the selection.
#include "layerpaneltest.h"

#include "imagelayer.h"
#include "pf_dialog.h"
#include "switchlayer.h"
#include "zavocommands.h"

#include <QColor>
#include <QImage>

#include <unistd.h>

using LayerConvertTest = LayerPanelTest;

TEST_F(LayerConvertTest, AGroupBecomesABoneOrSwitchLayerInItsPlace)
{
    AddVectorLayer("back");
    GroupLayer* group = AddGroup("G");
    AddVectorLayer("child", group);
    AddVectorLayer("front");
    fDoc->SetSelLayer(group, false, true);
    MakePanel();
    PF_Message toBone(LayerCommand::kConvertToBone);
    fPanel->HandleMessage(&toBone);
    ZavoLayer* bone = fDoc->Layer(1);
    EXPECT_EQ(bone->LayerType(), LT_BONE);
    EXPECT_EQ(std::string(bone->Name()), "G");
    EXPECT_EQ(fDoc->SelLayer(), bone);
    ASSERT_EQ(static_cast<GroupLayer*>(bone)->CountLayers(), 1);
    PF_Message toSwitch(LayerCommand::kConvertToSwitch);
    fPanel->HandleMessage(&toSwitch);
    EXPECT_EQ(fDoc->Layer(1)->LayerType(), LT_SWITCH);
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"back", "G", "front"}));
}

TEST_F(LayerConvertTest, AnImageSequenceHeldOnAFrameBecomesASwitchOfItsDistinctImages)
{
    std::string pattern = "/tmp/zavo_panels_seq_" + std::to_string(getpid()) + "_XXXXXX";
    const std::string folder = mkdtemp(pattern.data());
    std::vector<PF_String> files;
    for (const char* name : {"f1.png", "f2.png", "f3.png"}) {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(QColor(name[1] * 40 % 256, 0, 0));
        image.save(QString::fromStdString(folder + "/" + name));
    }
    for (const char* name : {"f1.png", "f2.png", "f2.png", "f3.png"})
        files.emplace_back((folder + "/" + name).c_str());
    auto* sequence = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
    sequence->SetName("seq");
    fDoc->AddLayer(sequence);
    sequence->SetSourceSequence(files);
    fDoc->SetSelLayer(sequence, false, true);
    MakePanel();
    PF_Message toSwitch(LayerCommand::kConvertToSwitch);
    fPanel->HandleMessage(&toSwitch);
    auto* made = static_cast<SwitchLayer*>(fDoc->SelLayer());
    ASSERT_EQ(made->LayerType(), LT_SWITCH);
    EXPECT_EQ(std::string(made->Name()), "seq");
    EXPECT_EQ(made->CountLayers(), 3);
    const char* shown[] = {"f1.png", "f2.png", "f2.png", "f3.png"};
    for (int frame = 1; frame <= 4; ++frame)
        EXPECT_STREQ(made->GetValue(frame), shown[frame - 1]) << frame;
    for (const char* name : {"f1.png", "f2.png", "f3.png"})
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

TEST_F(LayerConvertTest, GroupingTheSelectionPutsItInANewGroupInOrder)
{
    MeshLayer* a = AddVectorLayer("a");
    AddVectorLayer("b");
    MeshLayer* c = AddVectorLayer("c");
    fDoc->SetSelLayer(a, false, true);
    fDoc->SetSelLayer(c, true, true);
    MakePanel();
    PF_Message group(LayerCommand::kGroupWithSelection);
    fPanel->HandleMessage(&group);
    auto* made = static_cast<GroupLayer*>(fDoc->SelLayer());
    ASSERT_EQ(made->LayerType(), LT_GROUP);
    EXPECT_EQ(ChildNames(made), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"b", "Layer 4"}));
    fDoc->Undo();
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"a", "b", "c"})) << "one undo step";
    fPanel->RefreshLayersTable();
}

TEST_F(LayerConvertTest, AReferenceLeadsToItsOriginalAndCanBeBroken)
{
    MeshLayer* original = AddVectorLayer("original");
    AddVectorLayer("other");
    fDoc->SetSelLayer(original, false, true);
    MakePanel();
    fPanel->LayerDuplicate(true);
    ZavoLayer* reference = fDoc->SelLayer();
    ASSERT_NE(reference, original);
    ASSERT_TRUE(reference->IsReferencedLayer());
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kLocateOriginalLayer).get());
    EXPECT_EQ(fDoc->SelLayer(), original);
    fDoc->SetSelLayer(reference, false, true);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kBreakLayerReference).get());
    EXPECT_FALSE(reference->IsReferencedLayer());
}

// 5002 asks how to resolve conflicts; OK brings the reference up to date in
// one undo step, Cancel changes nothing.
TEST_F(LayerConvertTest, UpdatingAReferenceFollowsTheOriginalAfterTheOptions)
{
    MeshLayer* original = AddVectorLayer("original");
    fDoc->SetSelLayer(original, false, true);
    MakePanel();
    fPanel->LayerDuplicate(true);
    ZavoLayer* reference = fDoc->SelLayer();
    ASSERT_TRUE(reference->IsReferencedLayer());
    original->fAlpha.SetValue(0, 0.3f);

    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kCancel));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kUpdateLayerReferences).get());
    EXPECT_FLOAT_EQ(reference->fAlpha.GetValue(0), 1.0f);

    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kOK));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kUpdateLayerReferences).get());
    EXPECT_FLOAT_EQ(reference->fAlpha.GetValue(0), 0.3f);
    const std::string uuid = reference->UUID();
    fDoc->Undo();
    EXPECT_FLOAT_EQ(fDoc->LayerByUUID(uuid.c_str())->fAlpha.GetValue(0), 1.0f);
}
