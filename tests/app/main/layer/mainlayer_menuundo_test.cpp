// Every command of the Edit, Draw, Bone and Animation menus, of the frame
// controls and of the layers panel's menus, on a small document of every kind
// of layer: Undo gives back the document saved before the command, Redo the
// one saved after it.
#include "mainlayercommandstest.h"

#include "animval.h"
#include "animvec3.h"
#include "copyframedlog.h"
#include "imagelayer.h"
#include "layerwnd.h"
#include "m_bonegroup.h"
#include "m_shape.h"
#include "pf_checkbox.h"
#include "pf_dialog.h"
#include "pf_menubar.h"
#include "pf_modalanswers.h"
#include "pf_textcontrol.h"
#include "savedtextdates.h"
#include "shippedresources.h"
#include "textlayer.h"
#include "trackingpoint.h"
#include "zavodocwriter.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// How a command is run: the layer made current, the frame, the answers to the
// questions it asks, a command run first (at `firstFrame`) that gives it
// something to work on, and whether a tracked movie lies beside the top layers.
struct Preparation {
    // Looked up with LayerNamed in the document just built, so it has to be a name the fixture
    // gives a layer; an unknown name ends the whole test at the null check, not just this command.
    const char* layer = "Drawing";
    int frame = 7;
    // Queued after the `first` command has run and just before the command itself, so `first`
    // can't use them up.
    std::vector<PF_ModalAnswer> answers = {};
    // 0 means that nothing runs first.
    int first = 0;
    // Read when `first` is set. Duplicate Marked Frames needs the two frames apart: it marks at
    // frame 10 and is run at frame 20.
    int firstFrame = 7;
    bool movie = false;
};

// Presses the dialog's OK.
PF_ModalAnswer PressOK()
{
    // The message goes to the window holding the panel, without asking for a dialog class, so this
    // one answer serves the text, trace, line width, smart bone and tracking dialogs alike.
    return PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    });
}

// Copies the whole document's current frame to frame 30.
PF_ModalAnswer CopyDocumentFrame()
{
    return PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        // The dialog is layer 0 of its window. The checked cast makes a different dialog fail
        // here; ASSERT_NE then returns from this callback alone, and the test body carries on.
        auto* dialog = dynamic_cast<CopyFrameDlog*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
        ASSERT_NE(dialog, nullptr);
        dialog->EntireDocumentBox()->SetValue(true, false, true);
        // The command runs at frame 7, and the keys BuildFixture sets itself end at frame 20, so
        // frame 30 lies past them and the copy has something new to write.
        dialog->TargetField()->SetValue("30", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    });
}

// Commands that record no undo step, and why.
const std::map<int, const char*> kSkipped = {
    {MainCommand::kEditUndo, "the undo history itself"},
    {MainCommand::kEditRedo, "the undo history itself"},
    {MainCommand::kEditCut, "the deletion is the current tool's, a script"},
    {MainCommand::kEditClear, "the deletion is the current tool's, a script"},
    {MainCommand::kEditCopy, "fills the clipboard only"},
    {MainCommand::kEditCopyLayer, "fills the clipboard only"},
    {PF_MessageId::kEditSelectAll, "a selection, which takes no undo step"},
    {MainCommand::kEditSelectNone, "a selection, which takes no undo step"},
    {MainCommand::kEditSelectInverse, "a selection, which takes no undo step"},
    {MainCommand::kEditSelectConnected, "a selection, which takes no undo step"},
    {MainCommand::kDrawShowAllPoints, "hidden marks of points stay out of saved documents"},
    {MainCommand::kDrawHideShape, "hidden marks of shapes stay out of saved documents"},
    {MainCommand::kDrawShowAllShapes, "hidden marks of shapes stay out of saved documents"},
    {MainCommand::kAnimationAllowFrameSkipping, "a playback setting"},
    {MainCommand::kAnimationEnableBoneDynamics, "a playback setting"},
    {MainCommand::kAnimationConsolidateLayerChannels, "a timeline setting"},
    {MainCommand::kAnimationAutoFreezeKeyframes, "a timeline setting"},
    {MainCommand::kAnimationRescaleKeyframes, "rescales the keys selected in the timeline panel"},
    {MainCommand::kAnimationSelectAllKeyframes, "a selection, which takes no undo step"},
    {MainCommand::kAnimationMarkCurrentFrame, "marks frames to paste"},
    {MainCommand::kAnimationMarkFrameRange, "marks frames to paste"},
    {MainCommand::kAnimationNudgePhysicsObject, "nudges a physics simulation while it plays"},
    {MainCommand::kAnimationMuteAudio, "a playback setting"},
    {MainCommand::kAnimationAudioLevel, "edits a sound layer"},
    {MainCommand::kAnimationRestartAudioTrack, "edits a sound layer"},
    {MainCommand::kAnimationRestartMovie, "edits a movie layer"},
    {LayerCommand::kQuickSettingsForLayer, "opens a pop-up of settings"},
    {LayerCommand::kAddTags, "opens a pop-up of tags"},
    {LayerCommand::kRemoveTags, "opens a pop-up of tags"},
    {LayerCommand::kNewPatchLayer, "its dialog picks the shape to patch"},
    {LayerCommand::kNewImageLayer, "asks for a picture file"},
    {LayerCommand::kNewImageSequence, "asks for picture files"},
    {LayerCommand::kNewAudioLayer, "asks for a sound file"},
};

// A command and where it goes: the main layer, or the layers panel.
struct MenuCommand {
    // The command's id, sent as the message's code and used as the key into kSkipped and the
    // preparations.
    int what;
    bool toPanel;
    // Compares both fields, so the same id reached through the main menus and through the layers
    // panel counts as two commands and is run on both handlers.
    bool operator==(const MenuCommand&) const = default;
};

// Walks the menu depth first and appends in menu order. An item with a submenu contributes the
// submenu's commands and not its own id, an id of 0 is dropped, and a command already in the list
// isn't added again, so the callers can share one list across menus.
void CollectCommands(const PF_Menu* menu, bool toPanel, std::vector<MenuCommand>* commands)
{
    for (int i = 0; i < menu->CountItems(); ++i) {
        const PF_MenuItem* item = menu->ItemAt(i);
        const MenuCommand command{item->fCommand, toPanel};
        if (item->fSubmenu)
            CollectCommands(item->fSubmenu, toPanel, commands);
        else if (command.what != 0 && std::find(commands->begin(), commands->end(), command) == commands->end())
            commands->push_back(command);
    }
}

// Empty for equal texts, else the two texts around where they first differ.
std::string Difference(const std::string& got, const std::string& wanted)
{
    // The form of std::mismatch with both ends stops at the end of the shorter text, so texts of
    // different lengths are compared without reading past either.
    const auto [at, unused] = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
    // Reaching the end of `got` is not enough: with "ab" against "abc" the mismatch is at the end
    // of `got` too, and the lengths tell them apart.
    if (at == got.end() && got.size() == wanted.size())
        return "";
    // Starts 120 characters before the difference, or at 0 when it comes earlier, as the unsigned
    // subtraction would wrap. A difference at 500 shows characters 380 to 579, one at 50 shows 0
    // to 199. The start is never past the end of either text, so substr doesn't throw.
    const size_t from = static_cast<size_t>(at - got.begin()) < 120 ? 0 : static_cast<size_t>(at - got.begin()) - 120;
    return got.substr(from, 200) + "\n    wanted: " + wanted.substr(from, 200);
}

// Searches depth first and returns the first match, or null. A group's own name is tested before
// its contents. The descent is needed for "Drawing", which lies in the bone layer, and "Inner",
// which lies in "Group".
ZavoLayer* LayerNamed(GroupLayer* group, const std::string& name)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (layer->Name() == name)
            return layer;
        // IsGroupType is what makes the static_cast below valid.
        if (layer->IsGroupType())
            if (ZavoLayer* found = LayerNamed(static_cast<GroupLayer*>(layer), name))
                return found;
    }
    return nullptr;
}

}  // namespace

// The test builds this document anew for each command it runs, so no command works on a document
// that an earlier one changed. BuildFixture reads fSketchPath and AddTrackedMovie reads
// fMoviePath, so WriteSketch and WriteMovie have to run before them.
class MainLayerMenuUndoTest : public MainLayerCommandsTest {
protected:
    // A rig of three bones (one shy and controlled, in a bone group) holding a
    // drawing of an open and a closed curve with three shapes, the middle one
    // selected, some points bound and selected; a group holding a drawing
    // shifted in time with a muted channel; a switch of two drawings; a picture
    // of a dark square; a text.
    // Bones, layers and switch keys are keyed.
    void BuildFixture(ZavoDoc* doc)
    {
        MeshLayer* drawing = VectorLayerInBoneLayer(doc, "Rig");
        auto* rig = static_cast<BoneLayer*>(drawing->Parent());
        M_Skeleton* skeleton = rig->Skeleton();
        // This pointer and `lower` are used again after further AddBone calls, which holds as long
        // as adding a bone doesn't move the existing ones.
        M_Bone* upper = skeleton->Bone(0);
        M_Bone* lower = skeleton->AddBone(0);
        lower->fParent = 0;
        M_Bone* loose = skeleton->AddBone(0);
        loose->fPos = PF_Vector2(-0.5f, 0.2f);
        // Gives the commands on selected bones, such as Hide Selected Bones and Freeze Selected
        // Bones, a bone to change.
        lower->fSelected = true;
        upper->SetName("Upper");
        lower->SetName("Lower");
        loose->SetName("Loose");
        // The bone keys lie at frames 10 and 20, so the reset commands run at frame 15 meet bones
        // that are away from their rest pose.
        upper->fAnimAngle.SetValue(10, 0.5f);
        lower->fAnimAngle.SetValue(20, 1.0f);
        loose->fAnimPos.SetValue(10, PF_Vector2(-0.4f, 0.3f));
        loose->fShy = true;
        // Bone 0 now controls this bone's angle, which makes it the one that Hide Controlled Bones
        // acts on; the shy mark above does the same for the shy bones' command.
        loose->fAngleControlParent = 0;
        skeleton->AddGroup()->SetName("Arm");

        M_Mesh& mesh = *drawing->Mesh();
        // These three points get the ids 0 to 2, and the four of the closed curve below the ids 3
        // to 6. The ids used further down count on this order.
        AddCurve(mesh, {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}}, false);
        AddCurve(mesh, {{-0.5f, -0.5f}, {-0.2f, -0.5f}, {-0.2f, -0.2f}, {-0.5f, -0.2f}}, true);
        // With the selected shape in the middle there is a neighbour on either side, so a change
        // of order has room in both directions.
        for (bool selected : {false, true, false}) {
            auto* shape = new M_Shape(0);
            // Curve 1 is the closed one; its four points give the four segments 0 to 3.
            for (int segment = 0; segment < 4; ++segment)
                shape->AddEdge(1, segment);
            shape->fSelected = selected;
            mesh.AddShape(shape);
        }
        // Binds the open curve to bone 1, "Lower", and leaves the closed curve as it was, so
        // binding and releasing points both find something to change.
        for (int id : {0, 1, 2})
            mesh.Point(id)->fParent = 1;
        mesh.Point(1)->fAnimPos.SetValue(10, PF_Vector2(0.6f, 0.1f));
        // Takes two points of each curve: 1 and 2 are bound, 3 and 4 are not.
        SelectPoints(mesh, {1, 2, 3, 4});
        drawing->fTranslation.SetValue(15, PF_Vector3(0.2f, 0, 0));
        // Together with the key at 15 above this puts keys on both sides of frame 12, where the
        // animation before the current frame is cleared: the one at 10 lies before it, the one at
        // 15 after.
        drawing->fAlpha.SetValue(10, 0.5f);

        auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        group->SetDoc(doc);
        group->SetName("Group");
        group->fLayerOrderingEnabled = true;  // keying the order turns it on when read back
        doc->AddLayer(group);
        auto* inner = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
        inner->SetDoc(doc);
        inner->SetName("Inner");
        group->AddLayer(inner);
        AddCurve(*inner->Mesh(), {{0, 0}, {0.3f, 0.3f}}, false);
        inner->fAlpha.SetValue(8, 0.25f);
        inner->fRotationZ.SetValue(12, 0.75f);
        // The mute on this child is what Un-Mute All Channels, run with "Group" current, has to
        // lift.
        inner->fRotationZ.Mute(true);
        inner->SetTimingOffset(4);
        group->fTranslation.SetValue(5, PF_Vector3(0, 0.3f, 0));

        SwitchLayer* book = FlipBook(doc);
        book->SetName("Switch");
        // The frame commands run at frame 12 with this layer current, thus after the switch key at
        // 10.
        book->SwitchValues()->SetValue(10, "Layer 2");

        auto* sketch = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
        sketch->SetDoc(doc);
        sketch->SetName("Sketch");
        doc->AddLayer(sketch);
        // The path must be filled by now; WriteSketch does that once for the whole test.
        sketch->SetSourceImage(fSketchPath.c_str());

        auto* text = static_cast<TextLayer*>(ZavoLayer::CreateLayer(LT_TEXT));
        text->SetDoc(doc);
        InsertTextParams params;
        params.Text = "Hello";
        // The layer gets no SetName; the preparations look it up by its text, "Hello".
        text->SetTextParams(&params);
        doc->AddLayer(text);
        // Two keys with scales other than 1 give Normalize Layer Scale animated values to work on,
        // not just a single one.
        text->fScale.SetValue(0, PF_Vector3(2, 2, 1));
        text->fScale.SetValue(6, PF_Vector3(3, 3, 1));
    }
    // The document's JSON text as a save writes it.
    std::string SavedJSON(ZavoDoc* doc)
    {
        // The same path serves all saves, so nothing in the text that depends on it can differ
        // between two of them.
        ZavoDocWriter writer("/tmp/menuundo.zavo", nullptr, false);
        doc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        // Without pinned dates two saves of an unchanged document could differ by the clock alone
        // and fail the comparison.
        return WithDatesPinned(std::string(writer.text(), writer.length()));
    }
    // A white picture with a black square, for the picture layer.
    void WriteSketch()
    {
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        // The square covers pixels 10 to 29 both ways, 20 by 20, with a white margin of 10 on all
        // sides, so Trace Image finds a complete outline.
        for (int y = 10; y < 30; ++y) {
            for (int x = 10; x < 30; ++x)
                picture.setPixelColor(x, y, Qt::black);
        }
        // The process id keeps test processes running at the same time from sharing a file. The
        // path is stored before the save, so TearDown also clears up after a failed one.
        fSketchPath = ::testing::TempDir() + "/menuundo_sketch_" + std::to_string(getpid()) + ".png";
        ASSERT_TRUE(picture.save(QString::fromStdString(fSketchPath)));
    }
    // A movie of eight frames, made by ffmpeg.
    void WriteMovie()
    {
        fMoviePath = ::testing::TempDir() + "/menuundo_clip_" + std::to_string(getpid()) + ".mp4";
        // Eight frames a second for one second. -nostdin keeps ffmpeg from reading the terminal
        // and -y from asking before overwriting; the single quotes let the folder's path hold
        // spaces.
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=16x16:rate=8:duration=1 "
                                    "-c:v mpeg4 -pix_fmt yuv420p '" + fMoviePath + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The movie as a top layer, with a point already tracked over frames 1 to 6.
    void AddTrackedMovie(ZavoDoc* doc)
    {
        auto* clip = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
        clip->SetDoc(doc);
        clip->SetName("Clip");
        doc->AddLayer(clip);
        clip->SetSourceImage(fMoviePath.c_str());
        TrackingPoint* point = clip->AddTrackingPoint(PF_Vector2(4, 4), 1);
        ASSERT_NE(point, nullptr);
        // Marks the point as done with tracking up to frame 6, so the tracking commands can use
        // the path below without a tracker having run.
        point->fIsTracking = false;
        point->fLastFrame = 6;
        // The path is a straight slant: (5, 4.5) at frame 1 and (10, 7) at frame 6.
        for (int frame = 1; frame <= 6; ++frame)
            point->fAnimPos.SetValue(frame, PF_Vector2(4.0f + frame, 4.0f + 0.5f * frame));
    }
    // An empty path means the file was never asked for. The files go before the base class takes
    // its own things down.
    void TearDown() override
    {
        if (!fSketchPath.empty())
            std::filesystem::remove(fSketchPath);
        if (!fMoviePath.empty())
            std::filesystem::remove(fMoviePath);
        MainLayerCommandsTest::TearDown();
    }
    // A new document in place of the last one: the window holds only so many.
    ZavoDoc* FreshDocument()
    {
        if (ZavoDoc* last = Window()->CurrentDocument()) {
            // Closing comes with no unsaved changes to ask about, which would otherwise need an
            // answer of its own.
            last->fDirty = false;
            Send(MainCommand::kFileClose);
        }
        return NewDocument();
    }
    // The commands of the menus that edit the document, the layers panel's
    // those of its New Layer menu and of its context menu on the drawing.
    std::vector<MenuCommand> EditingMenuCommands(LayerWnd* panel)
    {
        // Needs a current document with a layer "Drawing", as the panel's context menu is made for
        // that item. The result holds plain ids, so it stays valid after that document is closed.
        std::vector<MenuCommand> commands;
        const PF_MenuBar* bar = Layer()->fMenuBar;
        for (int i = 0; i < bar->CountMenus(); ++i) {
            // Menus are picked by their title, so one that is renamed has to be renamed here as
            // well to stay covered.
            const std::string title = bar->MenuAt(i)->Title().Buffer();
            if (title == "Edit" || title == "Draw" || title == "Bone" || title == "Animation")
                CollectCommands(bar->MenuAt(i), false, &commands);
        }
        for (int what : {MainCommand::kNewFrame, MainCommand::kDuplicateFrame, MainCommand::kDeleteFrame})
            commands.push_back({what, false});
        CollectCommands(panel->NewLayerMenu(), true, &commands);
        ZavoDoc* doc = Window()->CurrentDocument();
        CollectCommands(panel->ContextMenuForItem(panel->Table(), LayerNamed(doc->Root(), "Drawing"), nullptr), true,
                        &commands);
        return commands;
    }

    std::string fSketchPath;
    std::string fMoviePath;
};

TEST_F(MainLayerMenuUndoTest, UndoAndRedoGiveBackTheDocumentsBeforeAndAfterEachCommand)
{
    const ShippedResources resources;  // the layers panel's pictures
    WriteSketch();
    WriteMovie();
    OpenCommandWindow();
    ZavoGlobals::GridOn = true;  // for Snap To Grid
    // Commands missing here run with "Drawing" current and without answers, at frame 7, or at
    // frame 0 when they go to the panel.
    std::map<int, Preparation> preparations = {
        {MainCommand::kEditPaste, {.first = MainCommand::kEditCopy}},
        {MainCommand::kEditPasteRelative, {.first = MainCommand::kEditCopy}},
        {MainCommand::kEditPasteLayer, {.first = MainCommand::kEditCopyLayer}},
        {MainCommand::kEditNormalizeLayerScale, {.layer = "Hello"}},
        {MainCommand::kEditResetLayerScaleNormalization,
         {.layer = "Hello", .first = MainCommand::kEditNormalizeLayerScale}},
        {MainCommand::kDrawInsertText, {.answers = {PressOK()}}},
        {MainCommand::kDrawTraceImage, {.layer = "Sketch", .answers = {PressOK()}}},
        {MainCommand::kDrawCreateSmartWarpLayer, {.layer = "Sketch"}},
        {MainCommand::kDrawRandomLineWidth, {.answers = {PressOK()}}},
        {MainCommand::kBoneReleaseLayer, {.first = MainCommand::kBoneFlexiBindLayer}},
        {MainCommand::kBoneUseAllBonesForFlexiBinding, {.first = MainCommand::kBoneUseSelectedBonesForFlexiBinding}},
        {MainCommand::kBoneResetAllBoneRigging, {.layer = "Rig"}},
        {MainCommand::kBoneHideSelectedBones, {.layer = "Rig"}},
        {MainCommand::kBoneHideShowShyBones, {.layer = "Rig"}},
        {MainCommand::kBoneHideControlledBones, {.layer = "Rig"}},
        {MainCommand::kBoneShowAllBones, {.layer = "Rig", .first = MainCommand::kBoneHideShowShyBones}},
        {MainCommand::kBoneEnableAllKestrianBones, {.layer = "Rig", .first = MainCommand::kBoneDisableAllKestrianBones}},
        {MainCommand::kBoneDisableAllKestrianBones, {.layer = "Rig"}},
        {MainCommand::kBoneFreezePose, {.layer = "Rig"}},
        {MainCommand::kBoneFreezeSelectedBones, {.layer = "Rig"}},
        {MainCommand::kBoneFreezeVisibleBones, {.layer = "Rig"}},
        {MainCommand::kBoneResetBone, {.layer = "Rig", .frame = 15}},
        {MainCommand::kBoneResetAllBones, {.layer = "Rig", .frame = 15}},
        {MainCommand::kBoneMakeSmartBoneDial, {.layer = "Rig", .answers = {PressOK()}}},
        {MainCommand::kBoneTrackBoneToVideo, {.layer = "Rig", .answers = {PressOK()}, .movie = true}},
        {MainCommand::kAnimationTrackLayerToVideo, {.layer = "Group", .answers = {PressOK()}, .movie = true}},
        {MainCommand::kAnimationSetLayerStartTime, {.layer = "Inner"}},
        {MainCommand::kClearAnimationFromLayerBeforeCurrentFrame, {.frame = 12}},
        {MainCommand::kClearAnimationFromLayerAtCurrentFrame, {.frame = 10}},
        {MainCommand::kClearAnimationFromDocumentAtCurrentFrame, {.frame = 10}},
        {MainCommand::kAnimationUnMuteAllChannels, {.layer = "Group"}},
        {MainCommand::kAnimationDuplicateMarkedFrames,
         {.frame = 20, .first = MainCommand::kAnimationMarkCurrentFrame, .firstFrame = 10}},
        {MainCommand::kAnimationCopyCurrentFrame, {.answers = {CopyDocumentFrame()}}},
        {MainCommand::kNewFrame, {.layer = "Switch", .frame = 12}},
        {MainCommand::kDuplicateFrame, {.layer = "Switch", .frame = 12}},
        {MainCommand::kDeleteFrame, {.layer = "Switch", .frame = 12}},
        {LayerCommand::kNewTextLayer, {.frame = 0, .answers = {PressOK()}}},
    };
    // This first document serves to collect the commands; the loop closes it and builds one of its
    // own for each command.
    BuildFixture(NewDocument());
    Send(MainCommand::kWindowLayers);
    auto* panel = dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
    ASSERT_NE(panel, nullptr);
    for (const auto [command, toPanel] : EditingMenuCommands(panel)) {
        if (kSkipped.count(command))
            continue;
        // Names the command's id in a failure, since the checks below are the same for all
        // commands.
        SCOPED_TRACE(command);
        // New layers are made at frame 0: drawing at other frames may be turned off.
        const Preparation preparation =
            preparations.count(command) ? preparations[command] : Preparation{.frame = toPanel ? 0 : 7};
        ZavoDoc* doc = FreshDocument();
        ASSERT_NE(doc, nullptr);
        BuildFixture(doc);
        if (preparation.movie)
            AddTrackedMovie(doc);
        ZavoLayer* current = LayerNamed(doc->Root(), preparation.layer);
        ASSERT_NE(current, nullptr);
        doc->SetSelLayer(current, false, true);
        panel->Refresh(AppMessage::kRefreshPanels);  // the layers built in code
        // Runs before `before` is saved and the steps are counted, so the first command's own
        // changes and undo step stay out of the comparison.
        if (preparation.first) {
            doc->SetCurFrame(preparation.firstFrame, true, kMuteHonoured);
            Command(preparation.first);
        }
        doc->SetCurFrame(preparation.frame, true, kMuteHonoured);
        const std::string before = SavedJSON(doc);
        for (const PF_ModalAnswer& answer : preparation.answers)
            Answer(answer);
        const int steps = doc->fUndoCount;
        // The cast below gives both handlers a common type, which the conditional operator needs.
        PF_Message message(command);
        (toPanel ? static_cast<PF_Handler*>(panel) : Layer())->HandleMessage(&message);
        // An answer left over means that an expected dialog did not come up; it would otherwise be
        // given to a later command's dialog.
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        // Exactly one step is wanted. With none, the Undo below would take back something older,
        // such as the `first` command, so the rest is skipped for this command.
        if (doc->fUndoCount != steps + 1) {
            ADD_FAILURE() << "no undo step";
            continue;
        }
        const std::string after = SavedJSON(doc);
        // Keeps the test from passing emptily: a command without effect would satisfy all the
        // comparisons that follow.
        EXPECT_NE(Difference(after, before), "") << "the command changed nothing";
        Command(MainCommand::kEditUndo);
        EXPECT_EQ(Difference(SavedJSON(doc), before), "") << "undone";
        Command(MainCommand::kEditRedo);
        EXPECT_EQ(Difference(SavedJSON(doc), after), "") << "redone";
        // A second Undo shows that Redo left the step fit to be undone again, not just the
        // document right.
        Command(MainCommand::kEditUndo);
        EXPECT_EQ(Difference(SavedJSON(doc), before), "") << "undone again";
    }
}
