// Conversions: a group into a bone or switch layer in its place, an image
// sequence into a switch of its distinct runs, text into vector, and grouping
// the selection.
#include "layerpaneltest.h"

#include "imagelayer.h"
#include "particlelayer.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_contentview_qt.h"
#include "pf_dialog.h"
#include "pf_messageids.h"
#include "pf_modalanswers.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "zavolayerfactory.h"
#include "zavocommands.h"
#include "zavodoclimits.h"
#include "zavolayerref.h"

#include <QColor>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <vector>

class LayerConvertTest : public LayerPanelTest {
protected:
    // The current layer after the panel duplicated `original` as a reference to it.
    ZavoLayer* ReferenceTo(MeshLayer* original)
    {
        fDoc->SetSelLayer(original, false, true);
        MakePanel();
        fPanel->LayerDuplicate(true);
        return fDoc->SelLayer();
    }
    void TearDown() override
    {
        for (const std::string& path : fFiles)
            unlink(path.c_str());
        if (!fFolder.empty())
            rmdir(fFolder.c_str());
        LayerPanelTest::TearDown();
    }
    // A current image layer playing the files in `shown` order, one a frame,
    // each distinct file a small picture of its own.
    ImageLayer* AddSequence(const std::vector<const char*>& shown, GroupLayer* group = nullptr)
    {
        if (fFolder.empty()) {
            std::string pattern = testing::TempDir() + "zavo_panels_seq_XXXXXX";
            fFolder = mkdtemp(pattern.data());
        }
        std::vector<PF_String> files;
        for (const char* name : shown) {
            const std::string path = fFolder + "/" + name;
            if (std::find(fFiles.begin(), fFiles.end(), path) == fFiles.end()) {
                QImage image(4, 4, QImage::Format_ARGB32);
                image.fill(QColor(name[1] * 40 % 256, 0, 0));
                image.save(QString::fromStdString(path));
                fFiles.push_back(path);
            }
            files.emplace_back(path.c_str());
        }
        auto* sequence = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
        sequence->SetName("seq");
        if (group)
            group->AddLayer(sequence);
        else
            fDoc->AddLayer(sequence);
        sequence->SetSourceSequence(files);
        fDoc->SetSelLayer(sequence, false, true);
        return sequence;
    }
    SwitchLayer* ConvertToSwitch()
    {
        MakePanel();
        PF_Message toSwitch(LayerCommand::kConvertToSwitch);
        fPanel->HandleMessage(&toSwitch);
        EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_SWITCH);
        return static_cast<SwitchLayer*>(fDoc->SelLayer());
    }
    std::string fFolder;
    std::vector<std::string> fFiles;
};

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

// A sequence that is a particle layer's template, converted, is deleted: no
// particle may go on showing it, and the particles draw and step on.
TEST_F(LayerConvertTest, ParticlesShowingAConvertedSequenceForgetIt)
{
    auto* particles = static_cast<ParticleLayer*>(ZavoLayer::CreateLayer(LT_PARTICLE));
    fDoc->AddLayer(particles);
    ImageLayer* sequence = AddSequence({"f1.png", "f2.png"}, particles);
    particles->SetNumParticles(30, 30);
    particles->FinalizeSettings();
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    const auto shows = [&](const ZavoLayer* t) {
        int n = 0;
        for (int i = 0; i < particles->NumParticles(); ++i)
            n += particles->ParticleAt(i).fTemplate == t ? 1 : 0;
        return n;
    };
    ASSERT_EQ(shows(sequence), 30);
    SwitchLayer* made = ConvertToSwitch();
    ASSERT_EQ(made->Parent(), particles);
    EXPECT_EQ(shows(sequence), 0) << "the sequence is deleted";
    for (int frame = 6; frame <= 40; ++frame)
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
    EXPECT_GT(shows(made), 0) << "born again as the switch";
}

// Each single image keeps the sequence's sampling, quality, unwrapping and
// toon look.
TEST_F(LayerConvertTest, AnImageSequenceHeldOnAFrameBecomesASwitchOfItsDistinctImages)
{
    ImageLayer* sequence = AddSequence({"f1.png", "f2.png", "f2.png", "f3.png"});
    sequence->SetSamplingMode(1);
    sequence->SetQualityLevel(2);
    sequence->SetUnwrap(true);
    sequence->SetToonEffect(true, 200, 210, 90, 30, 50, 5, 4);
    SwitchLayer* made = ConvertToSwitch();
    EXPECT_EQ(std::string(made->Name()), "seq");
    ASSERT_EQ(made->CountLayers(), 3);
    const char* shown[] = {"f1.png", "f2.png", "f2.png", "f3.png"};
    for (int frame = 1; frame <= 4; ++frame)
        EXPECT_STREQ(made->GetValue(frame), shown[frame - 1]) << frame;
    for (int i = 0; i < made->CountLayers(); ++i) {
        auto* still = static_cast<ImageLayer*>(made->Layer(i));
        SCOPED_TRACE(still->Name());
        EXPECT_EQ(still->SamplingMode(), 1);
        EXPECT_EQ(still->QualityLevel(), 2);
        EXPECT_TRUE(still->IsUnwrapped());
        ImageLayer::ToonSettings toon {};
        EXPECT_TRUE(still->HasToonEffect(&toon));
        EXPECT_EQ(toon.minEdge, 200);
        EXPECT_EQ(toon.quantize, 4);
    }
}

// A frame's file name may hold a bar, which also parts the files of a sequence.
TEST_F(LayerConvertTest, AConvertedSequenceKeepsFramesWhoseNamesHoldABar)
{
    AddSequence({"f1.png", "f|2.png"});
    SwitchLayer* made = ConvertToSwitch();
    ASSERT_EQ(made->CountLayers(), 2);
    std::vector<std::string> sources;
    for (int i = 0; i < made->CountLayers(); ++i)
        sources.emplace_back(static_cast<ImageLayer*>(made->Layer(i))->SourceImage().Buffer());
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{fFolder + "/f1.png", fFolder + "/f|2.png"}));
}

// A sequence that starts on frame 3 either shows its first image from frame 1
// on, or nothing before it starts.
TEST_F(LayerConvertTest, ALateSequenceShowsItsFirstImageEarlyOnlyWhenItPersists)
{
    for (const bool persists : {true, false}) {
        SCOPED_TRACE(persists ? "first frame persists" : "first frame does not persist");
        ImageLayer* sequence = AddSequence({"f1.png", "f2.png"});
        sequence->SetTimingOffset(-2);
        sequence->fPersistFirstFrame = persists;
        sequence->fPersistLastFrame = true;
        SwitchLayer* made = ConvertToSwitch();
        EXPECT_STREQ(made->GetValue(3), "f1.png");
        EXPECT_STREQ(made->GetValue(4), "f2.png");
        EXPECT_STREQ(made->GetValue(1), persists ? "f1.png" : "");
        EXPECT_EQ(made->fVisibility.GetValue(made->DocToLayerFrame(1)), persists);
        EXPECT_TRUE(made->fVisibility.GetValue(made->DocToLayerFrame(3)));
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
    }
}

// A sequence inside a group shifted in time: the switch that takes its place
// there shows, frame for frame, the images the sequence showed.
TEST_F(LayerConvertTest, ASequenceInAShiftedGroupBecomesASwitchShowingTheSameFrames)
{
    GroupLayer* group = AddGroup("G");
    group->SetTimingOffset(-2);
    ImageLayer* sequence = AddSequence({"f1.png", "f2.png", "f3.png"}, group);
    sequence->fPersistFirstFrame = false;
    sequence->fPersistLastFrame = false;
    std::vector<std::string> before;
    for (int frame = 1; frame <= 7; ++frame) {
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
        const int index = sequence->CurMovieFrame();
        before.push_back(index >= 0 && index < 3 ? sequence->fImageSequence[static_cast<size_t>(index)].Name().Buffer()
                                                 : "");
    }
    ASSERT_EQ(before, (std::vector<std::string>{"", "", "f1.png", "f2.png", "f3.png", "", ""}));
    SwitchLayer* made = ConvertToSwitch();
    ASSERT_EQ(made->Parent(), group);
    for (int frame = 1; frame <= 7; ++frame) {
        SCOPED_TRACE(frame);
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
        ZavoLayer* shown = made->fVisibility.value ? made->ActiveChild(frame) : nullptr;
        EXPECT_EQ(shown ? std::string(shown->Name()) : "", before[static_cast<size_t>(frame - 1)]);
    }
}

// The switch lasts as long as the sequence plays at the document's rate: a
// loop starts over after its last frame, a sequence that ends goes.
TEST_F(LayerConvertTest, AConvertedSequenceLoopsOrEndsWhereItPlayedItsLastFrame)
{
    const struct {
        const char* what;
        std::vector<const char*> files;
        float rate;  // of the sequence, per document frame rate
        bool loops;
        std::vector<const char*> shown;  // frames 1 on; "" hidden
    } cases[] = {
        {"loop", {"a1.png", "a2.png", "a3.png"}, 1.0f, true, {"a1.png", "a2.png", "a3.png", "a1.png", "a2.png"}},
        {"loop ending on a held image", {"b1.png", "b2.png", "b2.png"}, 1.0f, true,
         {"b1.png", "b2.png", "b2.png", "b1.png", "b2.png"}},
        {"end at twice the rate", {"d1.png", "d2.png", "d3.png", "d4.png"}, 2.0f, false, {"d1.png", "d3.png", ""}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ImageLayer* sequence = AddSequence(test.files);
        sequence->fInterpretedFps = fDoc->Fps() * test.rate;
        sequence->SetMovieLooping(test.loops);
        SwitchLayer* made = ConvertToSwitch();
        for (size_t i = 0; i < test.shown.size(); ++i) {
            const int frame = static_cast<int>(i) + 1;
            const bool visible = *test.shown[i] != '\0';
            EXPECT_EQ(made->fVisibility.GetValue(frame), visible) << "frame " << frame;
            if (visible) {
                EXPECT_STREQ(made->GetValue(frame), test.shown[i]) << "frame " << frame;
            }
        }
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
    }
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

// Syncing a referenced group's channels to its original is one undo step,
// however many layers the group holds: the steps before it stay undoable.
TEST_F(LayerConvertTest, SyncingAReferencedGroupsChannelsIsOneUndoStep)
{
    GroupLayer* original = AddGroup("rig");
    for (int i = 0; i < ZavoDoc::kUndoLevels + 8; ++i)
        AddVectorLayer("part", original);
    fDoc->SetSelLayer(original, false, true);
    MakePanel();
    fPanel->LayerDuplicate(true);
    ASSERT_TRUE(fDoc->SelLayer()->IsReferencedLayer());
    ASSERT_EQ(fDoc->CountLayers(), 2);
    const int steps = fDoc->fUndoCount;
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kResyncAllChannels).get());
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    EXPECT_TRUE(fDoc->fDirty);
    fDoc->Undo();
    fDoc->Undo();
    EXPECT_EQ(fDoc->CountLayers(), 1) << "the duplicate is undone after the sync";
    fPanel->RefreshLayersTable();
}

// A panel of no window has nothing to refresh it: after a sync it shows the
// layers as they are.
TEST_F(LayerConvertTest, APanelOfNoWindowShowsTheLayersAfterASync)
{
    MeshLayer* original = AddVectorLayer("original");
    ZavoLayer* reference = ReferenceTo(original);
    ASSERT_TRUE(reference->IsReferencedLayer());
    fHolder->RemoveChild(fPanel);
    delete fPanel;
    fPanel = new LayerWnd(nullptr, fDoc.get());
    fPanel->SetShape(320, 400);
    fHolder->AddChild(fPanel);
    fPanel->RefreshLayersTable();
    AddVectorLayer("added meanwhile");
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kResyncAllChannels).get());
    EXPECT_EQ(ShownNames().size(), 3u);
}

// 5002 asks how to resolve conflicts; OK brings the reference up to date in
// one undo step, Cancel changes nothing.
TEST_F(LayerConvertTest, UpdatingAReferenceFollowsTheOriginalAfterTheOptions)
{
    MeshLayer* original = AddVectorLayer("original");
    ZavoLayer* reference = ReferenceTo(original);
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

// The panel keeps working under the options dialog: a reference deleted
// meanwhile is not brought up to date, and no undo step is made for it.
TEST_F(LayerConvertTest, AReferenceDeletedUnderItsOptionsIsLeftAlone)
{
    MeshLayer* original = AddVectorLayer("original");
    ASSERT_TRUE(ReferenceTo(original)->IsReferencedLayer());
    const int layers = fDoc->CountLayers();
    int steps = -1;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kDeleteLayer).get());
        steps = fDoc->fUndoCount;
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    }));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kUpdateLayerReferences).get());
    EXPECT_EQ(fDoc->CountLayers(), layers - 1);
    EXPECT_EQ(fDoc->fUndoCount, steps);
    EXPECT_EQ(fDoc->SelLayer(), original);
}

// A panel closed under the options or under the missing-source question
// takes no answer: nothing is brought up to date, searched for or opened.
TEST_F(LayerConvertTest, AReferenceQuestionAnsweredAfterItsPanelClosedDoesNothing)
{
    MeshLayer* original = AddVectorLayer("original");
    ZavoLayer* reference = ReferenceTo(original);
    ASSERT_TRUE(reference->IsReferencedLayer());
    original->fAlpha.SetValue(0, 0.3f);
    const auto closePanel = [this] {
        fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
    };
    const int steps = fDoc->fUndoCount;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        closePanel();
        PF_Message ok(PF_Dialog::kOK);
        window->HandleMessage(&ok);
    }));
    LayerWnd* panel = fPanel;
    panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kUpdateLayerReferences).get());
    EXPECT_FLOAT_EQ(reference->fAlpha.GetValue(0), 1.0f);
    EXPECT_EQ(fDoc->fUndoCount, steps);

    ZavoLayerRef missing;
    missing.fDocPath = PF_Path((testing::TempDir() + "gone.zavo").c_str());
    missing.fLayerUUID = "source-uuid";
    reference->SetLayerRefInfoSilent(missing);
    fDoc->SetSelLayer(reference, false, true);
    for (const int command : {LayerCommand::kLocateOriginalLayer, LayerCommand::kUpdateLayerReferences}) {
        SCOPED_TRACE(command);
        MakePanel();
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            closePanel();
            run.fPressButton(0);  // Yes: locate it
        }));
        panel = fPanel;
        PanelLoggingWnd* window = fWindow.get();
        panel->HandleMessage(std::make_unique<PF_Message>(command).get());
        EXPECT_EQ(std::count(window->fCodes.begin(), window->fCodes.end(), PF_MessageId::kFileOpen), 0);
        ZavoLayerRef now;
        reference->GetLayerRefInfo(now);
        EXPECT_STREQ(now.fDocPath.Buffer(), missing.fDocPath.Buffer());
    }
}

// The options were asked for one document: when another comes forward under
// the dialog, OK brings neither document's layers up to date.
TEST_F(LayerConvertTest, AnUpdateAskedForOneDocumentTouchesNoOtherBroughtForward)
{
    MeshLayer* original = AddVectorLayer("original");
    ASSERT_TRUE(ReferenceTo(original)->IsReferencedLayer());
    ZavoDoc second;
    MeshLayer* other = new MeshLayer;
    second.AddLayer(other);
    second.SetSelLayer(other, false, true);
    const int steps = fDoc->fUndoCount;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        fPanel->SetDoc(&second, true);
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    }));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kUpdateLayerReferences).get());
    EXPECT_EQ(fDoc->fUndoCount, steps);
    EXPECT_EQ(second.fUndoCount, 0);
    EXPECT_FALSE(second.fDirty);
    fPanel->SetDoc(fDoc.get(), true);
}

// Locating or updating a reference whose source document is gone, or is a
// folder or a FIFO where the document was, first asks whether to look for it;
// No ends the command with nothing opened and nothing read.
TEST_F(LayerConvertTest, AMissingSourceDocumentIsOfferedToBeLocated)
{
    std::string pattern = testing::TempDir() + "zavo_panels_missing_XXXXXX";
    fFolder = mkdtemp(pattern.data());
    const std::string folder = fFolder + "/folder.zavo", fifo = fFolder + "/fifo.zavo";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fFiles.push_back(fifo);
    MeshLayer* layer = AddVectorLayer("copy");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    for (const std::string& source : {fFolder + "/gone.zavo", folder, fifo})
    for (const int command : {LayerCommand::kLocateOriginalLayer, LayerCommand::kUpdateLayerReferences}) {
        SCOPED_TRACE(source + " " + std::to_string(command));
        ZavoLayerRef reference;
        reference.fDocPath = PF_Path(source.c_str());
        reference.fLayerUUID = "source-uuid";
        layer->SetLayerRefInfoSilent(reference);
        int asked = 0;
        Answer(PF_ModalAnswer::Callback("alert", [&asked](PF_ModalRun& run) {
            ++asked;
            run.fPressButton(1);
        }));
        fWindow->fCodes.clear();
        fPanel->HandleMessage(std::make_unique<PF_Message>(command).get());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), PF_MessageId::kFileOpen), 0);
        EXPECT_TRUE(layer->IsReferencedLayer());
    }
    rmdir(folder.c_str());
}

// A source document that is there but cannot be read is reported after the
// options, and the document is left as it was: not marked changed.
TEST_F(LayerConvertTest, AnUnreadableSourceDocumentIsReportedAndChangesNothing)
{
    std::string pattern = testing::TempDir() + "zavo_panels_damaged_XXXXXX";
    fFolder = mkdtemp(pattern.data());
    const std::string damaged = fFolder + "/damaged.zavo";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "PK\x03\x04 not the rest of an archive";
    }
    fFiles.push_back(damaged);
    MeshLayer* layer = AddVectorLayer("copy");
    ZavoLayerRef reference;
    reference.fDocPath = PF_Path(damaged.c_str());
    reference.fLayerUUID = "source-uuid";
    layer->SetLayerRefInfoSilent(reference);
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    fDoc->fDirty = false;
    int told = 0;
    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kOK));
    Answer(PF_ModalAnswer::Callback("alert", [&told](PF_ModalRun& run) {
        ++told;
        run.fPressButton(0);
    }));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kUpdateLayerReferences).get());
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(fDoc->fDirty);
    EXPECT_TRUE(layer->IsReferencedLayer());
}

// The file found for a missing source becomes the source of the referenced
// group and of every referenced layer in it, and the original then opens; a
// cancelled search changes nothing and opens nothing.
TEST_F(LayerConvertTest, ALocatedSourceRelinksTheWholeReferencedGroup)
{
    std::string pattern = testing::TempDir() + "zavo_panels_relink_XXXXXX";
    fFolder = mkdtemp(pattern.data());
    const std::string moved = fFolder + "/moved.zavo";
    std::fclose(std::fopen(moved.c_str(), "w"));
    fFiles.push_back(moved);
    const std::string fifo = fFolder + "/fifo.zavo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fFiles.push_back(fifo);
    const std::string gone = testing::TempDir() + "gone.zavo";
    GroupLayer* group = AddGroup("group");
    MeshLayer* child = AddVectorLayer("child", group);
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(group), static_cast<ZavoLayer*>(child)}) {
        ZavoLayerRef reference;
        reference.fDocPath = PF_Path(gone.c_str());
        reference.fLayerUUID = layer == group ? "group-uuid" : "child-uuid";
        layer->SetLayerRefInfoSilent(reference);
    }
    fDoc->SetSelLayer(group, false, true);
    MakePanel();
    const struct {
        PF_ModalAnswer search;
        std::string source;
        long opened;
    } cases[] = {{PF_ModalAnswer::Cancel("open"), gone, 0},
                 {PF_ModalAnswer::Path("open", fifo.c_str()), gone, 0},
                 {PF_ModalAnswer::Path("open", moved.c_str()), moved, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Answer(PF_ModalAnswer::Button("alert", 0));
        Answer(c.search);
        fWindow->fCodes.clear();
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kLocateOriginalLayer).get());
        for (ZavoLayer* layer : {static_cast<ZavoLayer*>(group), static_cast<ZavoLayer*>(child)}) {
            ZavoLayerRef reference;
            layer->GetLayerRefInfo(reference);
            EXPECT_STREQ(reference.fDocPath.Buffer(), c.source.c_str()) << layer->Name();
        }
        EXPECT_EQ(std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), PF_MessageId::kFileOpen), c.opened);
    }
}

// The layers panel stays usable under the Find panel: a layer deleted there
// before a file is chosen is neither relinked nor followed to a document.
TEST_F(LayerConvertTest, ALayerDeletedWhileItsSourceIsSoughtIsLeftAlone)
{
    std::string pattern = testing::TempDir() + "zavo_panels_gone_XXXXXX";
    fFolder = mkdtemp(pattern.data());
    const std::string moved = fFolder + "/moved.zavo";
    std::fclose(std::fopen(moved.c_str(), "w"));
    fFiles.push_back(moved);
    AddVectorLayer("kept");
    MakePanel();
    for (const int command : {LayerCommand::kLocateOriginalLayer, LayerCommand::kUpdateLayerReferences}) {
        SCOPED_TRACE(command);
        MeshLayer* layer = AddVectorLayer("copy");
        ZavoLayerRef reference;
        reference.fDocPath = PF_Path((fFolder + "/gone.zavo").c_str());
        reference.fLayerUUID = "source-uuid";
        layer->SetLayerRefInfoSilent(reference);
        fDoc->SetSelLayer(layer, false, true);
        const int layers = fDoc->CountLayers();
        Answer(PF_ModalAnswer::Button("alert", 0));
        Answer(PF_ModalAnswer::Callback("open", [&](PF_ModalRun& run) {
            fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kDeleteLayer).get());
            run.fChoosePath(moved.c_str());
        }));
        fWindow->fCodes.clear();
        fPanel->HandleMessage(std::make_unique<PF_Message>(command).get());
        EXPECT_EQ(fDoc->CountLayers(), layers - 1);
        EXPECT_EQ(std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), PF_MessageId::kFileOpen), 0);
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            EXPECT_FALSE(fDoc->Layer(i)->IsReferencedLayer()) << fDoc->Layer(i)->Name();
    }
}

// The layers panel stays usable under the question about a missing source:
// another referenced layer made current there is not the one asked about, and
// a Yes then relinks neither layer and opens nothing.
TEST_F(LayerConvertTest, AnotherLayerMadeCurrentUnderTheMissingSourceQuestionIsNotRelinked)
{
    std::string pattern = testing::TempDir() + "zavo_panels_other_XXXXXX";
    fFolder = mkdtemp(pattern.data());
    const std::string gone = fFolder + "/gone.zavo";
    MakePanel();
    for (const int command : {LayerCommand::kLocateOriginalLayer, LayerCommand::kUpdateLayerReferences}) {
        SCOPED_TRACE(command);
        MeshLayer* asked = AddVectorLayer("asked");
        MeshLayer* other = AddVectorLayer("other");
        ZavoLayerRef reference;
        reference.fDocPath = PF_Path(gone.c_str());
        reference.fLayerUUID = "source-uuid";
        asked->SetLayerRefInfoSilent(reference);
        other->SetLayerRefInfoSilent(reference);
        fDoc->SetSelLayer(asked, false, true);
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            fDoc->SetSelLayer(other, false, true);
            run.fPressButton(0);
        }));
        // No Find panel is answered: one that opens is reported.
        fWindow->fCodes.clear();
        fPanel->HandleMessage(std::make_unique<PF_Message>(command).get());
        for (const MeshLayer* layer : {asked, other}) {
            ZavoLayerRef after;
            layer->GetLayerRefInfo(after);
            EXPECT_STREQ(after.fDocPath.Buffer(), gone.c_str()) << layer->Name();
        }
        EXPECT_EQ(std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), PF_MessageId::kFileOpen), 0);
        EXPECT_FALSE(fDoc->IsUndoable());
    }
}

// A script may point the reference elsewhere while the Find panel is up: the
// file found then becomes the source of the reference the layer has by then.
TEST_F(LayerConvertTest, AReferenceChangedWhileItsSourceIsSoughtKeepsItsNewOriginal)
{
    std::string pattern = testing::TempDir() + "zavo_panels_changed_XXXXXX";
    fFolder = mkdtemp(pattern.data());
    const std::string moved = fFolder + "/moved.zavo";
    std::fclose(std::fopen(moved.c_str(), "w"));
    fFiles.push_back(moved);
    const std::string gone = fFolder + "/gone.zavo";
    MakePanel();
    for (const bool sameDoc : {false, true}) {
        SCOPED_TRACE(sameDoc ? "now in this document" : "now another layer of the missing file");
        MeshLayer* layer = AddVectorLayer("copy");
        ZavoLayerRef reference;
        reference.fDocPath = PF_Path(gone.c_str());
        reference.fLayerUUID = "source-uuid";
        layer->SetLayerRefInfoSilent(reference);
        fDoc->SetSelLayer(layer, false, true);
        Answer(PF_ModalAnswer::Button("alert", 0));
        Answer(PF_ModalAnswer::Callback("open", [&](PF_ModalRun& run) {
            ZavoLayerRef changed;
            changed.fSameDoc = sameDoc;
            changed.fDocPath = PF_Path(sameDoc ? "" : gone.c_str());
            changed.fLayerUUID = "other-uuid";
            layer->SetLayerRefInfoSilent(changed);
            run.fChoosePath(moved.c_str());
        }));
        fWindow->fCodes.clear();
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kLocateOriginalLayer).get());
        ZavoLayerRef after;
        layer->GetLayerRefInfo(after);
        EXPECT_STREQ(after.fLayerUUID.Buffer(), "other-uuid");
        EXPECT_EQ(after.fSameDoc, sameDoc);
        EXPECT_STREQ(after.fDocPath.Buffer(), sameDoc ? "" : moved.c_str());
        EXPECT_EQ(std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), PF_MessageId::kFileOpen),
                  sameDoc ? 0 : 1);
    }
}

// A floating layers panel takes clicks under its questions: closed under the
// question about a missing source or under the Find panel, it is gone when
// the answer comes, which then opens nothing.
TEST_F(LayerConvertTest, ALayersPanelClosedWhileASourceIsSoughtIsNotTouchedByTheAnswer)
{
    std::string pattern = testing::TempDir() + "zavo_panels_closed_XXXXXX";
    fFolder = mkdtemp(pattern.data());
    const std::string moved = fFolder + "/moved.zavo";
    std::fclose(std::fopen(moved.c_str(), "w"));
    fFiles.push_back(moved);
    const auto closePanel = [this] {
        fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
    };
    for (const int command : {LayerCommand::kLocateOriginalLayer, LayerCommand::kUpdateLayerReferences})
        for (const bool underFind : {false, true}) {
            SCOPED_TRACE(std::to_string(command) + (underFind ? " under the Find panel" : " under the question"));
            MeshLayer* layer = AddVectorLayer("copy");
            ZavoLayerRef reference;
            reference.fDocPath = PF_Path((fFolder + "/gone.zavo").c_str());
            reference.fLayerUUID = "source-uuid";
            layer->SetLayerRefInfoSilent(reference);
            fDoc->SetSelLayer(layer, false, true);
            MakePanel();
            int searched = 0;
            Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
                run.fPressButton(0);  // Yes, look for it
                if (!underFind)
                    closePanel();
            }));
            if (underFind)
                Answer(PF_ModalAnswer::Callback("open", [&](PF_ModalRun& run) {
                    ++searched;
                    run.fChoosePath(moved.c_str());
                    closePanel();
                }));
            fWindow->fCodes.clear();
            fPanel->HandleMessage(std::make_unique<PF_Message>(command).get());
            EXPECT_EQ(fPanel, nullptr);
            EXPECT_EQ(searched, underFind ? 1 : 0);
            EXPECT_EQ(std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), PF_MessageId::kFileOpen), 0);
        }
}

TEST_F(LayerConvertTest, TextBecomesAVectorLayerWhereTheTextStood)
{
    auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params = text->TextParams();
    params.FontName = "DejaVu Sans";
    params.Text = "Hi";
    text->SetTextParams(&params);
    fDoc->AddLayer(text);
    text->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.25f, 0.0f));
    text->fTranslation.SetValue(24, PF_Vector3(-0.5f, 0.0f, 0.0f));
    text->fRotationZ.SetValue(0, 0.3f);
    text->fAlpha.SetValue(0, 0.5f);
    text->UpdateMesh();
    const int points = text->InnerLayer()->Mesh()->CountPoints();
    fDoc->SetSelLayer(text, false, true);
    MakePanel();
    PF_Message convert(LayerCommand::kConvertToVector);
    fPanel->HandleMessage(&convert);
    ZavoLayer* made = fDoc->SelLayer();
    ASSERT_EQ(made->LayerType(), LT_VECTOR);
    EXPECT_EQ(std::string(made->Name()), "Hi");
    EXPECT_EQ(static_cast<MeshLayer*>(made)->Mesh()->CountPoints(), points);
    EXPECT_GT(points, 0);
    EXPECT_FLOAT_EQ(made->fTranslation.GetValue(0).x, 0.5f);
    EXPECT_FLOAT_EQ(made->fTranslation.GetValue(0).y, 0.25f);
    EXPECT_FLOAT_EQ(made->fTranslation.GetValue(24).x, -0.5f) << "the keys come along";
    EXPECT_FLOAT_EQ(made->fRotationZ.GetValue(0), 0.3f);
    EXPECT_FLOAT_EQ(made->fAlpha.GetValue(0), 0.5f);
    fDoc->Undo();
    ASSERT_EQ(fDoc->CountLayers(), 1);
    EXPECT_EQ(fDoc->Root()->Layer(0)->LayerType(), LT_TEXT) << "one undo step";
    fPanel->RefreshLayersTable();
}

// The switch stands where the sequence stood, frame for frame, its moves
// kept in step with the sequence's own timing.
TEST_F(LayerConvertTest, AConvertedSequenceStaysWhereItStood)
{
    for (const int offset : {0, -1}) {
        SCOPED_TRACE(offset);
        ImageLayer* sequence = AddSequence({"p1.png", "p2.png", "p3.png"});
        sequence->SetTimingOffset(offset);
        sequence->fPersistFirstFrame = true;
        sequence->fPersistLastFrame = true;
        sequence->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.25f, 0.0f));
        sequence->fTranslation.SetValue(3, PF_Vector3(-0.5f, 0.0f, 0.0f));
        sequence->fScale.SetValue(0, PF_Vector3(2.0f, 2.0f, 1.0f));
        sequence->fRotationZ.SetValue(0, 0.3f);
        std::vector<PF_Matrix> before;
        for (int frame = 1; frame <= 5; ++frame) {
            fDoc->SetCurFrame(frame, false, kMuteHonoured);
            before.emplace_back();
            sequence->GetFullTransform(frame, &before.back(), fDoc.get());
        }
        SwitchLayer* made = ConvertToSwitch();
        for (int frame = 1; frame <= 5; ++frame) {
            SCOPED_TRACE(frame);
            fDoc->SetCurFrame(frame, false, kMuteHonoured);
            PF_Matrix after;
            made->ActiveChild(frame)->GetFullTransform(frame, &after, fDoc.get());
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(after.m[i], before[static_cast<size_t>(frame - 1)].m[i], 1e-5f) << i;
        }
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
    }
}

// What the sequence shared with every kind of layer goes on to the switch: its
// look, its keys, its flags, its script and the comps that show it.
TEST_F(LayerConvertTest, AConvertedSequenceKeepsWhatEveryLayerHas)
{
    ImageLayer* sequence = AddSequence({"q1.png", "q2.png"});
    sequence->fAlpha.SetValue(0, 0.5f);
    sequence->fAlpha.SetValue(2, 0.75f);
    sequence->fBlur.SetValue(0, 0.1f);
    sequence->fLayerShadow.SetValue(0, true);
    sequence->fMotionBlur.SetValue(0, true);
    sequence->SetMaskingMode(MM_ADD_MASK);
    sequence->SetLabelColor(3);
    sequence->SetLocked(true);
    sequence->fLayerScriptPath = PF_Path("/nowhere/layer.lua");
    LayerComp* comp = fDoc->AddLayerCompWithName("Comp");
    comp->AddLayer(*sequence);
    SwitchLayer* made = ConvertToSwitch();
    EXPECT_EQ(std::string(made->Name()), "seq");
    EXPECT_FLOAT_EQ(made->fAlpha.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(made->fAlpha.GetValue(2), 0.75f) << "the keys come along";
    EXPECT_FLOAT_EQ(made->fBlur.GetValue(0), 0.1f);
    EXPECT_TRUE(made->fLayerShadow.GetValue(0));
    EXPECT_TRUE(made->fMotionBlur.GetValue(0));
    EXPECT_EQ(made->MaskingMode(), MM_ADD_MASK);
    EXPECT_EQ(made->LabelColor(), 3);
    EXPECT_TRUE(made->IsLocked());
    EXPECT_STREQ(made->fLayerScriptPath.Buffer(), "/nowhere/layer.lua");
    EXPECT_TRUE(comp->ContainsLayer(*made));
    EXPECT_EQ(made->CountLayers(), 2) << "one child a file";
    fDoc->Undo();
    ASSERT_EQ(fDoc->CountLayers(), 1);
    EXPECT_EQ(fDoc->Layer(0)->LayerType(), LT_IMAGE) << "one step undoes it";
}

// At a million frames a second each image of a 24-frame sequence lasts
// 41,666.7 frames; the switch changes images where the sequence does, on the
// first frame whose time rounds to the next image.
TEST_F(LayerConvertTest, ASequenceInAMillionFramesASecondBecomesASwitchChangingWhereItDid)
{
    ImageLayer* sequence = AddSequence({"f1.png", "f2.png", "f2.png", "f3.png"});
    fDoc->SetFps(1.0e6f);
    ASSERT_EQ(sequence->MovieDuration(), 166667);
    SwitchLayer* made = ConvertToSwitch();
    ASSERT_EQ(made->CountLayers(), 3);
    const struct {
        int frame;
        const char* shown;
    } cases[] = {{1, "f1.png"}, {20833, "f1.png"}, {20837, "f2.png"}, {104166, "f2.png"}, {104170, "f3.png"}, {166667, "f3.png"}};
    for (const auto& c : cases)
        EXPECT_STREQ(made->GetValue(c.frame), c.shown) << c.frame;
    EXPECT_EQ(made->SwitchValues()->CountKeys(), 4);
}
// A sequence shifted to the end of the frame range keeps the images that fit
// before its last frame; none is keyed past it and the switch is never empty.
TEST_F(LayerConvertTest, ASequenceAtTheEndOfTheFrameRangeKeepsTheImagesThatFit)
{
    const struct {
        int offset;
        std::vector<std::pair<int, const char*>> keys;  // document frame, file shown
    } cases[] = {
        {-(INT_MAX - 2), {{INT_MAX - 1, "f1.png"}, {INT_MAX, "f2.png"}}},
        {INT_MIN, {{INT_MAX, "f1.png"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.offset);
        ImageLayer* sequence = AddSequence({"f1.png", "f2.png", "f3.png"});
        sequence->SetTimingOffset(test.offset);
        sequence->fPersistFirstFrame = false;
        sequence->fPersistLastFrame = false;
        SwitchLayer* made = ConvertToSwitch();
        EXPECT_EQ(made->CountLayers(), static_cast<int>(test.keys.size()));
        for (const auto& [frame, file] : test.keys) {
            EXPECT_STREQ(made->GetValue(frame), file) << frame;
            EXPECT_TRUE(made->fVisibility.GetValue(frame)) << frame;
        }
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
    }
}

// A sequence at the deepest level a document opens has no room for the
// switch's stills below it: it stays as it was, and the user is told.
TEST_F(LayerConvertTest, ASequenceAtTheDeepestLevelStaysASequence)
{
    std::vector<GroupLayer*> chain = {AddGroup("D")};
    while (chain.size() < ZavoDocLimits::kMaxLayerDepth - 1)
        chain.push_back(AddGroup(("D" + std::to_string(chain.size())).c_str(), chain.back()));
    ImageLayer* sequence = AddSequence({"f1.png", "f2.png"}, chain.back());
    MakePanel();
    fDoc->fDirty = false;
    const int steps = fDoc->fUndoCount;
    struct ShownAlerts {
        PF_AlertHook previous = PF_SetAlertHook(nullptr);
        ShownAlerts() { PFi_InstallQtAlerts(); }
        ~ShownAlerts() { PF_SetAlertHook(previous); }
    } shown;
    int told = 0;
    Answer(PF_ModalAnswer::Callback("alert", [&told](PF_ModalRun& run) {
        ++told;
        run.fPressButton(0);
    }));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kConvertToSwitch).get());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(fDoc->SelLayer(), sequence);
    EXPECT_EQ(chain.back()->Layer(0), sequence);
    EXPECT_FALSE(fDoc->fDirty);
    EXPECT_EQ(fDoc->fUndoCount, steps);
}
