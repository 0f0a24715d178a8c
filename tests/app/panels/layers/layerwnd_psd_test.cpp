// Layered Photoshop files become a group of image layers, their folders
// groups or switches; other files one image layer.
#include "layerpaneltest.h"

#include "imagelayer.h"
#include "pf_alert.h"
#include "psd_builder.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoclimits.h"

#include <QImage>

#include <fstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

PsdLayerSpec Pixel(const char* name, bool hidden)
{
    PsdLayerSpec layer;
    layer.top = 0;
    layer.left = 0;
    layer.bottom = 1;
    layer.right = 1;
    for (int16_t id : {-1, 0, 1, 2})
        layer.channels.push_back({id, {200}});
    layer.name = name;
    layer.flags = hidden ? 2 : 0;
    return layer;
}

PsdLayerSpec Section(const char* name, int type)
{
    PsdLayerSpec layer;
    layer.name = name;
    layer.sectionType = type;
    return layer;
}

}  // namespace

class PsdImportTest : public LayerPanelTest {
protected:
    void SetUp() override
    {
        LayerPanelTest::SetUp();
        std::string pattern = "/tmp/zavo_panels_psd_" + std::to_string(getpid()) + "_XXXXXX";
        fFolder = mkdtemp(pattern.data());
        fPath = fFolder + "/scene.psd";
        MeshLayer* base = AddVectorLayer("base");
        fDoc->SetSelLayer(base, false, true);
        MakePanel();
    }
    void TearDown() override
    {
        PF_SetAlertHook(fPreviousHook);
        LayerPanelTest::TearDown();
        unlink(fPath.c_str());
        rmdir(fFolder.c_str());
    }
    // Alerts are answered with `button`, the check box set as given; they are counted.
    void AlertAnswer(int button, bool ticked)
    {
        sButton = button;
        sTicked = ticked;
        sAlerts = 0;
        fPreviousHook = PF_SetAlertHook([](PF_AlertInfo& info) {
            ++sAlerts;
            info.fCheckBoxValue = sTicked;
            return sButton;
        });
    }
    void Write(const std::vector<PsdLayerSpec>& layers)
    {
        PsdBuilder builder;
        builder.layers = layers;
        std::ofstream(fPath, std::ios::binary) << builder.Bytes();
        // An old file: the group does not wait for a writer to finish it.
        const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
        utimes(fPath.c_str(), old);
    }
    std::string fFolder, fPath;
    PF_AlertHook fPreviousHook = nullptr;
    static inline int sButton = 0;
    static inline bool sTicked = false;
    static inline int sAlerts = 0;
};

TEST_F(PsdImportTest, FoldersBecomeSwitchesWhenOneOfTheirLayersShowsElseGroups)
{
    // File order runs from the bottom; a folder's end marker comes before its layers.
    Write({Section("", 3), Pixel("p1", true), Pixel("p2", false), Pixel("p3", true), Section("Sw", 1),
           Section("", 3), Pixel("q1", false), Pixel("q2", false), Pixel("q3", true), Section("Gr", 2),
           Pixel("Top", false)});
    AlertAnswer(0, false);
    fPanel->NewImageLayer(fPath.c_str(), nullptr);
    auto* top = static_cast<GroupLayer*>(fDoc->SelLayer());
    ASSERT_EQ(top->LayerType(), LT_GROUP);
    EXPECT_EQ(std::string(top->Name()), "scene.psd");
    ASSERT_EQ(top->CountLayers(), 3);
    auto* sw = top->Layer(0);
    auto* gr = top->Layer(1);
    ASSERT_EQ(sw->LayerType(), LT_SWITCH);
    ASSERT_EQ(gr->LayerType(), LT_GROUP);
    EXPECT_EQ(std::string(sw->Name()), "Sw");
    EXPECT_EQ(std::string(gr->Name()), "Gr");
    auto* switchLayer = static_cast<SwitchLayer*>(sw);
    ASSERT_EQ(switchLayer->CountLayers(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(switchLayer->Layer(i)->IsVisible()) << "switch children are all visible";
    EXPECT_EQ(switchLayer->ActiveChild(0), switchLayer->Layer(1)) << "the visible PSD layer shows";
    auto* group = static_cast<GroupLayer*>(gr);
    ASSERT_EQ(group->CountLayers(), 3);
    EXPECT_FALSE(group->Layer(2)->IsVisible()) << "a hidden layer of a group stays hidden";
    EXPECT_TRUE(switchLayer->IsExpanded());
    EXPECT_FALSE(group->IsExpanded());
    const std::string list = top->Metadata()->GetString("psd_layers").Buffer();
    for (const char* name : {"Sw/p1", "Sw/p2", "Sw/p3", "Gr/q1", "Gr/q2", "Gr/q3", "Top"})
        EXPECT_NE(list.find(name), std::string::npos) << name << " in " << list;
    // Each layer shows its own PSD layer, not the unnamed folder marker nearest
    // to it; the switch's children keep their names as their own.
    const auto shows = [](ZavoLayer* layer) {
        const std::string identifier = static_cast<ImageLayer*>(layer)->fPSDLayerIdentifier.Buffer();
        return identifier.substr(identifier.rfind('|') + 1);
    };
    for (int i = 0; i < 3; ++i) {
        const std::string name = "p" + std::to_string(i + 1);
        EXPECT_EQ(shows(switchLayer->Layer(i)), "Sw/" + name);
        EXPECT_EQ(switchLayer->Layer(i)->Name(), name);
        EXPECT_EQ(shows(group->Layer(i)), "Gr/q" + std::to_string(i + 1));
    }
    EXPECT_EQ(shows(top->Layer(2)), "Top");
}

// The question is answered after another document came forward: the answer
// was for the first one, so neither document takes a layer from it.
TEST_F(PsdImportTest, AnAnswerGivenAfterAnotherDocumentCameForwardImportsNothing)
{
    Write({Pixel("a", false), Pixel("b", false)});
    ZavoDoc second;
    static LayerWnd* sPanel;
    static ZavoDoc* sSecond;
    sPanel = fPanel;
    sSecond = &second;
    fPreviousHook = PF_SetAlertHook([](PF_AlertInfo&) {
        sPanel->SetDoc(sSecond, true);
        return 0;  // individually
    });
    const int before = fDoc->CountLayers();
    fPanel->NewImageLayer(fPath.c_str(), nullptr);
    EXPECT_EQ(fDoc->CountLayers(), before);
    EXPECT_EQ(second.CountLayers(), 0);
    fPanel->SetDoc(fDoc.get(), true);
}

TEST_F(PsdImportTest, ARememberedCompositeChoiceOrAOneLayerFileImportsOneImage)
{
    Write({Pixel("a", false), Pixel("b", false)});
    PSDImportMethod method = 2;
    fPanel->NewImageLayer(fPath.c_str(), &method);
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_IMAGE);
    Write({Pixel("only", false)});
    method = 1;
    fPanel->NewImageLayer(fPath.c_str(), &method);
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_IMAGE);
    // "Apply to all" keeps the choice for the next file.
    Write({Pixel("a", false), Pixel("b", false)});
    method = 0;
    AlertAnswer(0, true);
    fPanel->NewImageLayer(fPath.c_str(), &method);
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_GROUP);
    EXPECT_EQ(method, 1);
    fPanel->NewImageLayer(fPath.c_str(), &method);
    EXPECT_EQ(sAlerts, 1) << "the second file is not asked about";
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_GROUP);
}

// Folders nested past the depth a document holds would have their layers
// refused part way: the file comes in whole, as its composite.
TEST_F(PsdImportTest, FoldersNestedPastTheDocumentsDepthComeInAsTheComposite)
{
    std::vector<PsdLayerSpec> layers(ZavoDocLimits::kMaxLayerDepth, Section("", 3));
    layers.push_back(Pixel("deep", false));
    Write(layers);
    AlertAnswer(0, false);
    const int before = fDoc->CountLayers();
    fPanel->NewImageLayer(fPath.c_str(), nullptr);
    EXPECT_EQ(sAlerts, 1);
    EXPECT_EQ(fDoc->CountLayers(), before + 1);
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_IMAGE);
    EXPECT_EQ(fDoc->SelLayer()->Parent(), nullptr);
}

// Away from frame 0, with drawing layers refused there, the import still
// makes the folders it fills, as it makes its image layers.
TEST_F(PsdImportTest, ALaterFrameWhereDrawingLayersAreRefusedStillGetsTheWholeTree)
{
    Write({Section("", 3), Pixel("a", false), Pixel("b", true), Section("Folder", 1), Pixel("Top", false)});
    const bool refused = ZavoGlobals::DisableDrawingToolsNonZero;
    ZavoGlobals::DisableDrawingToolsNonZero = true;
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    AlertAnswer(0, false);
    fPanel->NewImageLayer(fPath.c_str(), nullptr);
    ZavoGlobals::DisableDrawingToolsNonZero = refused;
    ZavoLayer* top = fDoc->SelLayer();
    ASSERT_EQ(top->LayerType(), LT_GROUP);
    EXPECT_EQ(std::string(top->Name()), "scene.psd");
    auto* group = static_cast<GroupLayer*>(top);
    ASSERT_EQ(group->CountLayers(), 2);
    ASSERT_EQ(group->Layer(0)->LayerType(), LT_SWITCH) << "one of its two layers shows";
    EXPECT_EQ(std::string(group->Layer(0)->Name()), "Folder");
    EXPECT_EQ(static_cast<GroupLayer*>(group->Layer(0))->CountLayers(), 2);
    EXPECT_EQ(group->Layer(1)->LayerType(), LT_IMAGE);
}

// A switch folder imported away from frame 0 is keyed at frame 0 alone, with
// its visible PSD layer: the children made beside one another inside it key
// nothing of their own, so the same child shows at every frame.
TEST_F(PsdImportTest, ASwitchFolderImportedAtALaterFrameIsKeyedAtFrameZeroAlone)
{
    Write({Section("", 3), Pixel("p1", true), Pixel("p2", false), Pixel("p3", true), Section("Sw", 1)});
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    AlertAnswer(0, false);
    fPanel->NewImageLayer(fPath.c_str(), nullptr);
    auto* top = static_cast<GroupLayer*>(fDoc->SelLayer());
    ASSERT_EQ(top->LayerType(), LT_GROUP);
    ASSERT_EQ(top->CountLayers(), 1);
    ASSERT_EQ(top->Layer(0)->LayerType(), LT_SWITCH);
    auto* folder = static_cast<SwitchLayer*>(top->Layer(0));
    ASSERT_EQ(ChildNames(folder), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(folder->SwitchValues()->CountKeys(), 1);
    EXPECT_STREQ(folder->SwitchValues()->GetValue(0), "p2");
    for (int frame : {0, 12, 30})
        EXPECT_EQ(folder->ActiveChild(frame), folder->Layer(1)) << "frame " << frame;
}

// A file of many layers is listed once it is in, not again for each layer it
// brings: the rows are asked for a bounded number of times per layer, and the
// whole tree shows at the end.
TEST_F(PsdImportTest, AManyLayeredFileIsListedOnceItIsIn)
{
    class CountingPanel : public LayerWnd {
    public:
        using LayerWnd::LayerWnd;
        PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override
        {
            ++fChildrenAsked;
            return LayerWnd::ChildOfItem(table, index, item);
        }
        long fChildrenAsked = 0;
    };
    DropPanel();
    fWindow = std::make_unique<PanelLoggingWnd>();
    fHolder = new PF_Layer;
    fHolder->SetShape(320, 400);
    fWindow->AddLayer(fHolder);
    auto* panel = new CountingPanel(fWindow.get(), fDoc.get());
    panel->SetShape(320, 400);
    fHolder->AddChild(panel);
    fPanel = panel;
    constexpr int kLayers = 80;
    std::vector<PsdLayerSpec> layers = {Section("", 3)};
    for (int i = 0; i < kLayers; ++i)
        layers.push_back(Pixel(("p" + std::to_string(i)).c_str(), false));
    layers.push_back(Section("Folder", 1));
    Write(layers);
    AlertAnswer(0, false);
    fPanel->NewImageLayer(fPath.c_str(), nullptr);
    EXPECT_LE(panel->fChildrenAsked, 10L * kLayers);
    const std::vector<std::string> shown = ShownNames();
    ASSERT_EQ(shown.size(), static_cast<size_t>(kLayers + 3)) << "the file, its folder, its layers and the base";
    EXPECT_EQ(shown[0], "scene.psd");
    EXPECT_EQ(shown[1], "Folder");
}

TEST_F(PsdImportTest, SelectLayersHandsTheFileToTheWindowAndMakesNoLayerItself)
{
    Write({Pixel("a", false), Pixel("b", false)});
    AlertAnswer(2, false);
    const int before = fDoc->CountLayers();
    fWindow->fCodes.clear();
    fPanel->NewImageLayer(fPath.c_str(), nullptr);
    EXPECT_EQ(fDoc->CountLayers(), before);
    EXPECT_EQ(fWindow->fCodes, (std::vector<int>{MainCommand::kImportZavoObject}));
}

// A picture or movie that cannot be read adds no layer and says which file it
// was, imported or chosen in the New Layer > Image panel; a FIFO is not
// opened, so the import never waits for a writer.
TEST_F(PsdImportTest, AFileThatIsNoPictureOrMovieAddsNothingAndNamesItself)
{
    static std::vector<std::string> sExplanations;
    sExplanations.clear();
    fPreviousHook = PF_SetAlertHook([](PF_AlertInfo& info) {
        sExplanations.push_back(info.fMessage.Buffer() + std::string(" ") + info.fExplanation.Buffer());
        return 0;
    });
    const std::string pipe = fFolder + "/pipe.png";
    const std::string folder = fFolder + "/folder.mov";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::vector<std::string> garbage;
    for (const char* name : {"junk.png", "junk.mp4", "junk.psd", "empty.jpg"}) {
        garbage.push_back(fFolder + "/" + name);
        std::ofstream(garbage.back(), std::ios::binary) << (std::string(name) == "empty.jpg" ? "" : "not a picture");
    }
    std::vector<std::string> paths = {pipe, folder};
    paths.insert(paths.end(), garbage.begin(), garbage.end());
    for (const bool chosen : {false, true})
    for (const std::string& path : paths) {
        SCOPED_TRACE(path + (chosen ? " chosen" : " imported"));
        const int before = fDoc->Root()->CountLayers();
        sExplanations.clear();
        if (chosen) {
            PF_Message answer(LayerCommand::kNewImageLayer);
            answer.Set("path", path.c_str());
            fPanel->HandleMessage(&answer);
        } else {
            fPanel->NewImageLayer(path.c_str(), nullptr);
        }
        EXPECT_EQ(fDoc->Root()->CountLayers(), before);
        EXPECT_FALSE(fDoc->IsUndoable()) << "an undo step that would undo nothing";
        EXPECT_EQ(sExplanations, std::vector<std::string>({"Could not open file. " + path}));
    }
    for (const std::string& path : garbage)
        unlink(path.c_str());
    unlink(pipe.c_str());
    rmdir(folder.c_str());
}

// A picture chosen in the New Layer > Image panel becomes one image layer
// named after its file, above the current layer.
TEST_F(PsdImportTest, AChosenPictureBecomesOneImageLayerNamedAfterItsFile)
{
    const std::string path = fFolder + "/pic 1#.png";
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    AlertAnswer(0, false);
    PF_Message answer(LayerCommand::kNewImageLayer);
    answer.Set("path", path.c_str());
    fPanel->HandleMessage(&answer);
    ZavoLayer* made = fDoc->SelLayer();
    ASSERT_EQ(made->LayerType(), LT_IMAGE);
    EXPECT_STREQ(made->Name(), "pic 1#.png");
    EXPECT_EQ(fDoc->CountLayers(), 2);
    EXPECT_EQ(sAlerts, 0);
    unlink(path.c_str());
}

// However many layers and folders a layered file makes, one Undo takes the
// whole import back, as chosen from the panel's New Layer menu.
TEST_F(PsdImportTest, ALayeredImportChosenInThePanelIsOneUndoStep)
{
    Write({Section("", 3), Pixel("p1", false), Pixel("p2", false), Section("Gr", 1), Pixel("Top", false)});
    AlertAnswer(0, false);
    fDoc->PrepUndo(nullptr, fDoc->Layer(0), false);
    fDoc->Layer(0)->SetName("renamed");
    const int steps = fDoc->fUndoCount;
    PF_Message chosen(LayerCommand::kNewImageLayer);
    chosen.Set("path", fPath.c_str());
    fPanel->HandleMessage(&chosen);
    ASSERT_EQ(fDoc->CountLayers(), 2);
    ASSERT_EQ(std::string(fDoc->SelLayer()->Name()), "scene.psd");
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    fDoc->Undo();
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"renamed"}));
    fPanel->RefreshLayersTable();
}
