// New layers and duplicates: names, places, one undo step, the timing of
// movies, and the files of image sequences.
#include "layerpaneltest.h"

#include "imagelayer.h"
#include "particlelayer.h"
#include "notelayer.h"
#include "patchlayer.h"
#include "scriptinterface.h"
#include "switchlayer.h"
#include "pf_contentview_qt.h"
#include "pf_beep.h"
#include "pf_dialog.h"
#include "pf_imageio.h"
#include "pf_modalanswers.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "textdlog.h"
#include "textlayer.h"
#include "textoptionsview.h"
#include "zavocommands.h"
#include "zavodoclimits.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scratch folder of this process that goes with the test.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = "/tmp/zavo_panels_" + std::to_string(getpid()) + "_XXXXXX";
        fPath = mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        for (const std::string& file : fFiles)
            std::remove(file.c_str());  // an empty folder too
        rmdir(fPath.c_str());
    }
    std::string Touch(const std::string& name)
    {
        const std::string path = fPath + "/" + name;
        std::ofstream(path) << "x";
        fFiles.push_back(path);
        return path;
    }
    std::string fPath;
    std::vector<std::string> fFiles;
};

std::vector<std::string> Strings(const std::vector<PF_String>& list)
{
    std::vector<std::string> out;
    for (const PF_String& item : list)
        out.emplace_back(item.Buffer());
    return out;
}

}  // namespace

using NewLayerTest = LayerPanelTest;

TEST_F(NewLayerTest, ANewLayerIsNamedAfterTheCountOfItsGroupAndGoesAboveTheCurrentLayer)
{
    GroupLayer* group = AddGroup("G");
    MeshLayer* a = AddVectorLayer("a", group);
    AddVectorLayer("Layer 4", group);
    AddVectorLayer("c", group);
    fDoc->SetSelLayer(a, false, true);
    MakePanel();
    fPanel->LayerNew(LayerCommand::kNewVectorLayer, nullptr);
    ASSERT_EQ(group->CountLayers(), 4);
    EXPECT_EQ(std::string(group->Layer(1)->Name()), "Layer 4") << "named by the count, not made unique";
    EXPECT_EQ(fDoc->SelLayer(), group->Layer(1));
    EXPECT_TRUE(fDoc->IsUndoable());
}

TEST_F(NewLayerTest, EachContainerCommandMakesItsKindOfLayer)
{
    const struct {
        int command;
        int type;
        bool expanded;
    } kinds[] = {{LayerCommand::kNewGroupLayer, LT_GROUP, true},
                 {LayerCommand::kNewBoneLayer, LT_BONE, true},
                 {LayerCommand::kNewSwitchLayer, LT_SWITCH, true},
                 {LayerCommand::kNewFrameByFrameLayer, LT_SWITCH, false},
                 {LayerCommand::kNewParticleLayer, LT_PARTICLE, true}};
    MakePanel();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.command);
        fPanel->LayerNew(kind.command, nullptr);
        ZavoLayer* made = fDoc->SelLayer();
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->LayerType(), kind.type);
        EXPECT_EQ(static_cast<GroupLayer*>(made)->IsExpanded(), kind.expanded);
        if (kind.command != LayerCommand::kNewFrameByFrameLayer)
            continue;
        // A frame-by-frame layer starts with one drawing, shown from the current frame.
        auto* frames = static_cast<SwitchLayer*>(made);
        EXPECT_TRUE(frames->IsFBFLayer());
        ASSERT_EQ(frames->CountLayers(), 1);
        EXPECT_EQ(frames->Layer(0)->LayerType(), LT_VECTOR);
        EXPECT_EQ(std::string(frames->Layer(0)->Name()), "Layer 1");
    }
}

// A duplicate's name is ready to be typed, except a note's: a note goes by
// its text, which its row shows and no name edit changes.
TEST_F(NewLayerTest, ADuplicateIsNamedInItsRowUnlessItIsANote)
{
    MeshLayer* arm = AddVectorLayer("Arm");
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->SetName("Reminder");
    note->SetNoteText("Fix the arm");
    fDoc->AddLayer(note);
    MakePanel();
    const struct {
        ZavoLayer* original;
        bool named;
    } cases[] = {{arm, true}, {note, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original->Name());
        fDoc->SetSelLayer(c.original, false, true);
        fPanel->LayerDuplicate(false);
        ZavoLayer* copy = fDoc->SelLayer();
        ASSERT_NE(copy, c.original);
        ASSERT_EQ(copy->LayerType(), c.original->LayerType());
        PF_Table* table = fPanel->Table();
        PF_TableColumn* name = table->ColumnWithID("Name");
        PF_TextControl* field = nullptr;
        for (int j = 0; j < table->PreparedRowCount(); ++j)
            if (table->PreparedRowIndex(j) == table->RowForItem(copy))
                if (auto* picture = dynamic_cast<PF_StaticPicture*>(name->WidgetAt(j)))
                    field = picture->TextField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->HasFocus(), c.named);
        EXPECT_STREQ(field->Value(), ImageLayer::NameOf(*copy).Buffer());
        PF_View::LoseFocus(field);
    }
}

TEST_F(NewLayerTest, DuplicatesCountFromTwoAndTwoOfThemAreOneUndoStep)
{
    MeshLayer* first = AddVectorLayer("Layer 1");
    fDoc->SetSelLayer(first, false, true);
    MakePanel();
    fPanel->LayerDuplicate(false);
    fDoc->SetSelLayer(fDoc->LayerByName("Layer 1"), false, true);
    fPanel->LayerDuplicate(false);
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"Layer 1", "Layer 3", "Layer 2"}));
    // Numbering restarts at 2 whatever number the name ends in.
    GroupLayer* group = AddGroup("G");
    const struct {
        const char* name;
        const char* duplicate;
    } names[] = {{"Bob", "Bob 2"}, {"Layer 5", "Layer 2"}, {"Arm 3b", "Arm 2"}, {"Solo", "Solo 2"},
               {"Leg -4", "Leg 2"},  {"Tail +1", "Tail 2"}, {"Fin -", "Fin - 2"}};
    for (const auto& test : names)
        AddVectorLayer(test.name, group);
    for (const auto& test : names) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(std::string(LayerWnd::UniqueDuplicateName(test.name, group, fDoc.get()).Buffer()),
                  test.duplicate);
    }
    EXPECT_EQ(std::string(LayerWnd::UniqueDuplicateName("Layer 1", nullptr, fDoc.get()).Buffer()), "Layer 4");

    fDoc = std::make_unique<ZavoDoc>();
    MeshLayer* x = AddVectorLayer("x");
    MeshLayer* y = AddVectorLayer("y");
    fDoc->SetSelLayer(x, false, true);
    fDoc->SetSelLayer(y, true, true);
    MakePanel();
    fPanel->LayerDuplicate(false);
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"x", "x 2", "y", "y 2"}));
    EXPECT_EQ(fDoc->CountSelectedLayers(nullptr), 2);
    fDoc->Undo();
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"x", "y"}));
    fPanel->RefreshLayersTable();
}

TEST_F(NewLayerTest, AMovieImportedAtFrameTwelveStartsThereAndIsHiddenBefore)
{
    MeshLayer* base = AddVectorLayer("base");
    fDoc->SetSelLayer(base, false, true);
    MakePanel();
    for (int frame : {1, 12}) {
        SCOPED_TRACE(frame);
        fDoc->SetCurFrame(frame, false, kMuteHonoured);
        fPanel->LayerNew(LayerCommand::kNewImageLayer, "/nonexistent/clip.mp4");
        ZavoLayer* movie = fDoc->SelLayer();
        ASSERT_EQ(movie->LayerType(), LT_IMAGE);
        EXPECT_EQ(std::string(movie->Name()), "clip.mp4");
        EXPECT_EQ(movie->TotalTimingOffset(), frame == 12 ? -11 : 0);
        EXPECT_EQ(movie->fVisibility.CountKeys(), frame == 12 ? 2 : 1) << "hidden at 0, shown from 1";
    }
}

// Away from frame 0, with drawing tools kept to frame 0, the commands that
// make drawing layers make none; a picture, a text and a note still come, and
// back at frame 0 the drawing layers do too.
TEST_F(NewLayerTest, AwayFromFrameZeroOnlyTheDrawingLayerCommandsAreRefused)
{
    ScratchFolder folder;
    const std::string picture = folder.fPath + "/still.png";
    QImage pixels(2, 2, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    ASSERT_TRUE(pixels.save(QString::fromStdString(picture)));
    folder.fFiles.push_back(picture);
    fDoc->SetSelLayer(AddVectorLayer("Back"), false, true);
    MakePanel();
    ZavoGlobals::DisableDrawingToolsNonZero = true;
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    for (int command : {LayerCommand::kNewVectorLayer, LayerCommand::kNewGroupLayer, LayerCommand::kNewBoneLayer,
                        LayerCommand::kNewSwitchLayer, LayerCommand::kNewFrameByFrameLayer,
                        LayerCommand::kNewParticleLayer, LayerCommand::kNew3DLayer, LayerCommand::kNewPatchLayer}) {
        SCOPED_TRACE(command);
        fPanel->HandleMessage(std::make_unique<PF_Message>(command).get());
        EXPECT_EQ(fDoc->CountLayers(), 1);
    }
    PF_Message chosen(LayerCommand::kNewImageLayer);
    chosen.Set("path", picture.c_str());
    fPanel->HandleMessage(&chosen);
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_IMAGE);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<TextDlog*>(window->LayerAt(window->LayerCount() - 1));
        ASSERT_NE(dialog, nullptr);
        PF_Message end(PF_Dialog::kOK);
        dialog->Options()->HandleMessage(&end);
    }));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNewTextLayer).get());
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_TEXT);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNewNoteLayer).get());
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_NOTE);
    EXPECT_EQ(fDoc->CountLayers(), 4);
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNewVectorLayer).get());
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_VECTOR);
    EXPECT_EQ(fDoc->CountLayers(), 5);
}

TEST_F(NewLayerTest, ASequenceRunsFromTheChosenFileToTheFirstMissingNumber)
{
    ScratchFolder folder;
    for (int i = 6; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img_%04d.png", i);
        folder.Touch(name);
    }
    folder.Touch("img9.png");
    folder.Touch("img10.png");
    folder.Touch("100%d 7.png");
    folder.Touch("100%d 8.png");
    folder.Touch("a|b1.png");
    folder.Touch("a|b2.png");
    folder.Touch("big1999999999.png");
    folder.Touch("big2000000000.png");
    // A FIFO or a folder is no frame: the run ends before it.
    folder.Touch("pipe_1.png");
    folder.Touch("pipe_3.png");
    folder.Touch("dir_1.png");
    folder.Touch("dir_3.png");
    const std::string base = folder.fPath + "/";
    ASSERT_EQ(mkfifo((base + "pipe_2.png").c_str(), 0600), 0);
    folder.fFiles.push_back(base + "pipe_2.png");
    ASSERT_EQ(mkdir((base + "dir_2.png").c_str(), 0700), 0);
    folder.fFiles.push_back(base + "dir_2.png");
    std::vector<std::string> six;
    for (int i = 7; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img_%04d.png", i);
        six.push_back(base + name);
    }
    const struct {
        std::string first;
        std::vector<std::string> files;
    } cases[] = {
        {base + "img_0007.png", six},
        {base + "img9.png", {base + "img9.png", base + "img10.png"}},
        {base + "100%d 7.png", {base + "100%d 7.png", base + "100%d 8.png"}},
        {base + "a|b1.png", {base + "a|b1.png", base + "a|b2.png"}},
        {base + "pipe_1.png", {base + "pipe_1.png"}},
        {base + "dir_1.png", {base + "dir_1.png"}},
        {base + "plain.png", {}},
        {base + "img_0013.png", {}},
        // More digits than an int holds, of a file that is not there.
        {base + "x99999999999999999999.png", {}},
        // The number carries past its last nine digits.
        {base + "big1999999999.png", {base + "big1999999999.png", base + "big2000000000.png"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first);
        EXPECT_EQ(Strings(LayerWnd::SequenceFrom(test.first.c_str())), test.files);
    }
    // A name with the path separator of the old form stays one file of the sequence.
    AddVectorLayer("base");
    fDoc->SetSelLayer(fDoc->Layer(0), false, true);
    MakePanel();
    PF_Message chosen(LayerCommand::kNewImageSequence);
    chosen.Set("path", (base + "a|b1.png").c_str());
    fPanel->HandleMessage(&chosen);
    auto* sequence = static_cast<ImageLayer*>(fDoc->SelLayer());
    ASSERT_EQ(sequence->LayerType(), LT_IMAGE);
    EXPECT_TRUE(sequence->IsImageSequenceLayer());
    EXPECT_EQ(std::string(sequence->SourceImage().Buffer()), base + "a|b1.png");
    EXPECT_EQ(std::string(sequence->Name()), "Layer 2") << "a sequence keeps the numbered name";
}

// A new patch asks for its target: OK keeps the patch drawing the chosen
// vector sibling, Cancel takes the patch away again in a step that undoes.
// The image and sequence panels offer every picture the image reader takes
// (the list set at start-up), then the kinds read on their own paths; only
// the image panel offers movies.
TEST_F(NewLayerTest, TheImagePanelsOfferEveryPictureTheReaderTakes)
{
    const PF_String savedList = PF_ImageIo::_ReadFormatList;
    PF_ImageIo::_ReadFormatList = "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.webp;*.gif";
    MakePanel();
    const struct {
        int command;
        bool movies;
    } cases[] = {{LayerCommand::kNewImageLayer, true}, {LayerCommand::kNewImageSequence, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string filter;
        AnswerNextPanel("open", [&](QFileDialog* panel) {
            filter = panel->nameFilters().join(";").toStdString();
            panel->reject();
        });
        fPanel->HandleMessage(std::make_unique<PF_Message>(c.command).get());
        for (const char* pattern : {"*.tga", "*.webp", "*.png", "*.psd", "*.exr"})
            EXPECT_NE(filter.find(pattern), std::string::npos) << pattern << " in " << filter;
        EXPECT_EQ(filter.find("*.mov") != std::string::npos, c.movies) << filter;
    }
    PF_ImageIo::_ReadFormatList = savedList;
}

TEST_F(NewLayerTest, ANewPatchAsksForItsTargetAndCancelTakesItAwayUndoably)
{
    MeshLayer* arm = AddVectorLayer("Arm");
    fDoc->SetSelLayer(arm, false, true);
    MakePanel();
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    }));
    fPanel->LayerNew(LayerCommand::kNewPatchLayer, nullptr);
    ASSERT_EQ(fDoc->CountLayers(), 2);
    auto* patch = dynamic_cast<PatchLayer*>(fDoc->SelLayer());
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->TargetLayer(), arm);

    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kCancel));
    fPanel->LayerNew(LayerCommand::kNewPatchLayer, nullptr);
    EXPECT_EQ(fDoc->CountLayers(), 2) << "the cancelled patch is gone";
    EXPECT_EQ(ShownNames().size(), 2u);
    fDoc->Undo();
    EXPECT_EQ(fDoc->CountLayers(), 3) << "and comes back with an undo";
}

// A patch needs a vector layer beside it: without one, none is made, no
// dialog asks and the undo history is left as it was.
TEST_F(NewLayerTest, NoPatchIsMadeWithoutAVectorLayerBesideIt)
{
    GroupLayer* group = AddGroup("Body");
    AddVectorLayer("Inside", group);  // not beside the patch
    fDoc->SetSelLayer(group, false, true);
    MakePanel();
    const int steps = fDoc->fUndoCount;
    fPanel->LayerNew(LayerCommand::kNewPatchLayer, nullptr);  // a dialog would find no answer queued
    EXPECT_EQ(fDoc->CountLayers(), 1);
    EXPECT_EQ(fDoc->fUndoCount, steps);
}

// The panel keeps working under the target dialog: a new patch deleted
// meanwhile is neither deleted again on Cancel nor given a target on OK.
TEST_F(NewLayerTest, ANewPatchDeletedUnderItsTargetDialogIsLeftAlone)
{
    for (const int endCode : {PF_Dialog::kOK, PF_Dialog::kCancel}) {
        SCOPED_TRACE(endCode);
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        MeshLayer* arm = AddVectorLayer("Arm");
        fDoc->SetSelLayer(arm, false, true);
        MakePanel();
        int steps = -1;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kDeleteLayer).get());
            steps = fDoc->fUndoCount;
            PF_Message end(endCode);
            static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&end);
        }));
        fPanel->LayerNew(LayerCommand::kNewPatchLayer, nullptr);
        EXPECT_EQ(fDoc->CountLayers(), 1);
        EXPECT_EQ(fDoc->SelLayer(), arm);
        EXPECT_EQ(fDoc->fUndoCount, steps);
        EXPECT_EQ(ShownNames().size(), 1u);
    }
}

// An undo and a redo under the target dialog put a new copy of the patch in
// the document: the panel then leaves the patch it made, which is gone.
TEST_F(NewLayerTest, ANewPatchUndoneAndRedoneUnderItsTargetDialogIsNotTouchedAgain)
{
    MeshLayer* arm = AddVectorLayer("Arm");
    fDoc->SetSelLayer(arm, false, true);
    MakePanel();
    ZavoLayer* made = nullptr;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        made = fDoc->SelLayer();
        fDoc->Undo();
        fDoc->Redo();
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    }));
    fPanel->LayerNew(LayerCommand::kNewPatchLayer, nullptr);
    // The redo's copy may take the freed patch's address, so only a sanitizer
    // build can tell a touch of the patch made: it stops there.
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(fDoc->CountLayers(), 2);
}

// New Layer > Text asks for the text first: OK makes the layer from what the
// dialog holds, Cancel makes none.
TEST_F(NewLayerTest, ANewTextLayerTakesItsTextFromTheInsertTextDialog)
{
    fDoc->SetSelLayer(AddVectorLayer("Back"), false, true);
    MakePanel();
    ZavoGlobals::InsertText.Text = "Before";
    const struct {
        int endCode;
        int layersAfter;
    } cases[] = {{PF_Dialog::kCancel, 1}, {PF_Dialog::kOK, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endCode);
        bool asked = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            asked = true;
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<TextDlog*>(window->LayerAt(window->LayerCount() - 1));
            ASSERT_NE(dialog, nullptr);
            dialog->Options()->TextEntry()->SetValue("Typed", false, false);
            PF_Message typed(TextOptionsView::kText);
            dialog->Options()->HandleMessage(&typed);
            PF_Message end(c.endCode);
            dialog->Options()->HandleMessage(&end);
        }));
        fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNewTextLayer).get());
        EXPECT_TRUE(asked);
        ASSERT_EQ(fDoc->CountLayers(), c.layersAfter);
    }
    auto* text = dynamic_cast<TextLayer*>(fDoc->SelLayer());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->TextParams().Text.Buffer(), "Typed");
}

// The text is asked for one document: when another comes forward under the
// dialog, OK adds the text layer to neither.
TEST_F(NewLayerTest, ATextAskedForOneDocumentGoesToNoOtherBroughtForward)
{
    fDoc->SetSelLayer(AddVectorLayer("Back"), false, true);
    MakePanel();
    ZavoDoc second;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        fPanel->SetDoc(&second, true);
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<TextDlog*>(window->LayerAt(window->LayerCount() - 1));
        ASSERT_NE(dialog, nullptr);
        PF_Message end(PF_Dialog::kOK);
        dialog->Options()->HandleMessage(&end);
    }));
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNewTextLayer).get());
    EXPECT_EQ(fDoc->CountLayers(), 1);
    EXPECT_EQ(second.CountLayers(), 0);
    fPanel->SetDoc(fDoc.get(), true);
}

// A panel closed while its text dialog is open adds nothing when the dialog
// is then accepted.
TEST_F(NewLayerTest, ATextDialogAcceptedAfterItsPanelClosedAddsNothing)
{
    fDoc->SetSelLayer(AddVectorLayer("Back"), false, true);
    MakePanel();
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<TextDlog*>(window->LayerAt(window->LayerCount() - 1));
        ASSERT_NE(dialog, nullptr);
        PF_Message end(PF_Dialog::kOK);
        dialog->Options()->HandleMessage(&end);
    }));
    LayerWnd* panel = fPanel;
    panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNewTextLayer).get());
    EXPECT_EQ(fDoc->CountLayers(), 1);
}

// The sequence panel lets several files be chosen; one chosen file starts the
// run of numbered files after it.
TEST_F(NewLayerTest, OneFileChosenInTheSequencePanelStartsItsNumberedRun)
{
    ScratchFolder folder;
    for (const char* name : {"walk_01.png", "walk_02.png", "walk_03.png"})
        folder.Touch(name);
    MakePanel();
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        panel->setDirectory(QString::fromStdString(folder.fPath));
        panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("walk_01.png");
        static_cast<QDialog*>(panel)->accept();
    });
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNewImageSequence).get());
    auto* layer = dynamic_cast<ImageLayer*>(fDoc->SelLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->IsImageSequenceLayer());
    EXPECT_EQ(std::string(layer->SourceImage().Buffer()), folder.fPath + "/walk_01.png");
}

// Of several files chosen at once, a FIFO or a folder with a picture's
// extension is left out of the sequence.
TEST_F(NewLayerTest, ASequenceOfChosenFilesLeavesOutWhatIsNoFile)
{
    ScratchFolder folder;
    const std::string first = folder.Touch("a_1.png");
    const std::string last = folder.Touch("a_4.png");
    const std::string fifo = folder.fPath + "/a_2.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    folder.fFiles.push_back(fifo);
    const std::string dir = folder.fPath + "/a_3.png";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    folder.fFiles.push_back(dir);
    MakePanel();
    auto chosen = std::make_unique<PF_Message>();
    for (const std::string& file : {first, fifo, dir, last})
        chosen->Set(file.c_str(), "");
    PF_Message message(LayerCommand::kNewImageSequence);
    message.Set("path", chosen.release());
    fPanel->HandleMessage(&message);
    auto* layer = dynamic_cast<ImageLayer*>(fDoc->SelLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->IsImageSequenceLayer());
    std::vector<std::string> files;
    for (const PF_Path& file : layer->fImageSequence)
        files.emplace_back(file.Buffer());
    EXPECT_EQ(files, (std::vector<std::string>{first, last}));
}

// One Undo takes a new image sequence away, and the next Undo the edit before it.
TEST_F(NewLayerTest, ANewImageSequenceIsOneUndoStep)
{
    ScratchFolder folder;
    for (const char* name : {"run_1.png", "run_2.png"})
        folder.Touch(name);
    AddVectorLayer("base");
    fDoc->SetSelLayer(fDoc->Layer(0), false, true);
    MakePanel();
    fDoc->PrepUndo(nullptr, fDoc->Layer(0), false);
    fDoc->Layer(0)->SetName("renamed");
    const int steps = fDoc->fUndoCount;
    PF_Message chosen(LayerCommand::kNewImageSequence);
    chosen.Set("path", (folder.fPath + "/run_1.png").c_str());
    fPanel->HandleMessage(&chosen);
    ASSERT_EQ(fDoc->CountLayers(), 2);
    EXPECT_EQ(fDoc->fUndoCount, steps + 1);
    fDoc->Undo();
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"renamed"}));
    fDoc->Undo();
    EXPECT_EQ(ChildNames(fDoc->Root()), (std::vector<std::string>{"base"}));
    fPanel->RefreshLayersTable();
}

namespace {

int gRefusalBeeps = 0;

}  // namespace

// In a document holding as many layers as a document may, the commands that
// add one beep and add nothing, so the document still saves and opens again.
TEST_F(NewLayerTest, CommandsAddingALayerToAFullDocumentBeepAndAddNothing)
{
    MeshLayer* current = AddVectorLayer("Layer 1");
    while (fDoc->CountLayers() < static_cast<int>(ZavoDocLimits::kMaxLayers))
        AddVectorLayer("filler");
    fDoc->SetSelLayer(current, false, true);
    MakePanel();
    const struct {
        const char* name;
        std::function<void(LayerWnd&)> run;
    } commands[] = {
        {"New Layer", [](LayerWnd& panel) { panel.LayerNew(LayerCommand::kNewVectorLayer, nullptr); }},
        {"New Frame by Frame Layer",
         [](LayerWnd& panel) { panel.LayerNew(LayerCommand::kNewFrameByFrameLayer, nullptr); }},
        {"Duplicate", [](LayerWnd& panel) { panel.LayerDuplicate(false); }},
        {"Group Selected Layers", [](LayerWnd& panel) { panel.GroupWithSelection(); }},
    };
    const PF_BeepHook previous = PF_SetBeepHook([] { ++gRefusalBeeps; });
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        gRefusalBeeps = 0;
        command.run(*fPanel);
        EXPECT_EQ(gRefusalBeeps, 1);
        EXPECT_EQ(fDoc->CountLayers(), static_cast<int>(ZavoDocLimits::kMaxLayers));
        EXPECT_EQ(current->Parent(), nullptr);
        EXPECT_FALSE(fDoc->IsUndoable());
    }
    PF_SetBeepHook(previous);
}

// Where a new layer goes: the bottom of the list without a current layer (a
// 3D layer too, which only a binding makes); beside a switch's current child
// it is the switch's active child from the current frame on, under a name of
// its own there.
TEST_F(NewLayerTest, WithoutACurrentLayerANewLayerGoesToTheBottomAndBesideASwitchChildItBecomesTheActiveChild)
{
    MeshLayer* bottom = AddVectorLayer("bottom");
    AddVectorLayer("top");
    MakePanel();
    fDoc->SetSelLayer(nullptr, false, true);
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNew3DLayer).get());
    ASSERT_EQ(fDoc->CountLayers(), 3);
    EXPECT_EQ(fDoc->Root()->Layer(0)->LayerType(), LT_3D);
    EXPECT_EQ(fDoc->Root()->Layer(1), bottom);

    auto* sw = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    sw->SetName("sw");
    fDoc->AddLayer(sw);
    MeshLayer* a = AddVectorLayer("a", sw);
    AddVectorLayer("Layer 3", sw);
    fDoc->SetCurFrame(5, true, kMuteHonoured);
    fDoc->SetSelLayer(a, false, true);
    fPanel->RefreshLayersTable();
    fPanel->LayerNew(LayerCommand::kNewVectorLayer, nullptr);
    ZavoLayer* made = fDoc->SelLayer();
    ASSERT_EQ(made->Parent(), sw);
    EXPECT_STRNE(made->Name(), "Layer 3");
    EXPECT_STREQ(sw->GetValue(5), made->Name());
    EXPECT_EQ(sw->ActiveChild(5), made);
}

// A new layer's name is ready to be typed in its row, unless the layer goes
// by something else: an image or a sound by its file, a note by its text.
TEST_F(NewLayerTest, ANewLayerIsNamedInItsRowUnlessAFileOrItsTextNamesIt)
{
    MakePanel();
    ASSERT_TRUE(ZavoGlobals::InlineLayerNaming);
    const struct {
        int command;
        const char* path;
        bool named;
    } cases[] = {{LayerCommand::kNewVectorLayer, nullptr, true},
                 {LayerCommand::kNewGroupLayer, nullptr, true},
                 {LayerCommand::kNewNoteLayer, nullptr, false},
                 {LayerCommand::kNewImageLayer, "/nonexistent/clip.mp4", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const int before = fDoc->CountLayers();
        fPanel->LayerNew(c.command, c.path);
        ASSERT_EQ(fDoc->CountLayers(), before + 1);
        ZavoLayer* made = fDoc->SelLayer();
        PF_Table* table = fPanel->Table();
        PF_TableColumn* name = table->ColumnWithID("Name");
        PF_TextControl* field = nullptr;
        for (int j = 0; j < table->PreparedRowCount(); ++j)
            if (table->PreparedRowIndex(j) == table->RowForItem(made))
                if (auto* picture = dynamic_cast<PF_StaticPicture*>(name->WidgetAt(j)))
                    field = picture->TextField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->HasFocus(), c.named);
        PF_View::LoseFocus(field);
    }
}

// A particle layer shows copies of its children: one made or duplicated in it
// is among them at once, where the user stands, not only after a rewind.
TEST_F(NewLayerTest, ALayerMadeOrDuplicatedInAParticleLayerJoinsItsParticles)
{
    auto* particles = static_cast<ParticleLayer*>(ZavoLayer::CreateLayer(LT_PARTICLE));
    particles->SetName("P");
    fDoc->AddLayer(particles);
    MeshLayer* first = AddVectorLayer("a", particles);
    particles->SetNumParticles(40, 40);
    fDoc->SetCurFrame(0, false, kMuteHonoured);
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    fDoc->SetSelLayer(first, false, true);
    MakePanel();
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {{"new", [&] { fPanel->LayerNew(LayerCommand::kNewVectorLayer, nullptr); }},
                 {"duplicate", [&] { fPanel->LayerDuplicate(false); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = particles->CountLayers();
        c.make();
        ZavoLayer* made = fDoc->SelLayer();
        ASSERT_EQ(particles->CountLayers(), before + 1);
        ASSERT_EQ(made->Parent(), particles);
        int copies = 0;
        for (int i = 0; i < particles->ParticleCapacity(); ++i)
            copies += particles->ParticleAt(i).fTemplate == made ? 1 : 0;
        EXPECT_GT(copies, 0);
    }
}

// The window asks its tools about the new current layer, and a tool's script
// may delete that layer there: the command ends with the layer, touching it no
// more (its name edit, a patch's target dialog).
TEST_F(NewLayerTest, ANewLayerOrCopyThatAToolDeletesOnArrivalIsLeftAlone)
{
    MeshLayer* base = AddVectorLayer("base");
    AddVectorLayer("other");
    fDoc->SetSelLayer(base, false, true);
    MakePanel();
    ASSERT_TRUE(ZavoGlobals::InlineLayerNaming);
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {{"new vector", [&] { fPanel->LayerNew(LayerCommand::kNewVectorLayer, nullptr); }},
                 {"new patch", [&] { fPanel->LayerNew(LayerCommand::kNewPatchLayer, nullptr); }},
                 {"duplicate", [&] { fPanel->LayerDuplicate(false); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fDoc->SetSelLayer(base, false, true);
        const int before = fDoc->CountLayers();
        bool deleted = false;
        fWindow->fOnMessage = [&](int what) {
            if (what != AppMessage::kCurrentLayerChanged || deleted)
                return;
            deleted = true;
            ScriptInterface script(fDoc.get(), nullptr);
            script.DeleteLayer(fDoc->SelLayer());
        };
        c.make();
        fWindow->fOnMessage = nullptr;
        EXPECT_TRUE(deleted);
        EXPECT_EQ(fDoc->CountLayers(), before);
        EXPECT_EQ(ShownNames().size(), static_cast<size_t>(before));
    }
}

// A tool's script may bring another document forward as the window learns of
// the new patch: no target dialog then asks about the patch in that document.
TEST_F(NewLayerTest, ANewPatchWhoseArrivalBringsAnotherDocumentForwardAsksNothing)
{
    AddVectorLayer("base");
    fDoc->SetSelLayer(fDoc->Layer(0), false, true);
    MakePanel();
    ZavoDoc other;
    auto* lone = new MeshLayer;
    lone->SetName("lone");
    other.AddLayer(lone);
    fWindow->fOnMessage = [&](int what) {
        if (what == AppMessage::kCurrentLayerChanged && fPanel->Doc() == fDoc.get())
            fPanel->SetDoc(&other);
    };
    fPanel->LayerNew(LayerCommand::kNewPatchLayer, nullptr);
    fWindow->fOnMessage = nullptr;
    EXPECT_EQ(fPanel->Doc(), &other);
    ASSERT_EQ(fDoc->CountLayers(), 2);
    EXPECT_EQ(fDoc->SelLayer()->LayerType(), LT_PATCH);
    EXPECT_EQ(other.CountLayers(), 1);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    fPanel->SetDoc(fDoc.get());
}
