// The control bar and frame-by-frame commands, and the Draw, Bone, Animation
// and View menus of the main window.
#include "mainlayercommandstest.h"

#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "audiolayer.h"
#include "audioleveldlog.h"
#include "commandcontext.h"
#include "copyframedlog.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_bonegroup.h"
#include "m_shape.h"
#include "patchlayer.h"
#include "pf_audiomixer.h"
#include "pf_beep.h"
#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_dialog.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_textcontrol.h"
#include "randomthickness.h"
#include "scalekeysdlog.h"
#include "scriptinterface.h"
#include "shippedresources.h"
#include "smartdialdlog.h"
#include "tracedlog.h"
#include "trackingpoint.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavoview.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Builds one line of text from the switch channel so that a test can compare every key at once:
// each key gives its frame, a space and the drawing it names, with a comma and a space between
// keys. A flip-book with "Layer 1" at 0 and "Layer 2" at 14 reads "0 Layer 1, 14 Layer 2". A key
// that names no drawing leaves its value blank, so a lone one at frame 0 reads "0 " with the space
// kept.
std::string Keys(SwitchLayer* book)
{
    AnimString* keys = book->SwitchValues();
    // The channel belongs to the book and follows its active action. After ActivatePose the same
    // call lists the keys of that action, and after ActivatePose(nullptr, false) it lists the main
    // timeline again.
    std::string text;
    for (int i = 0; i < keys->CountKeys(); ++i) {
        text += (text.empty() ? "" : ", ") + std::to_string(keys->GetKeyWhen(i)) + " " +
                keys->GetValueByID(i);
    }
    return text;
}

// A new group at the top of the document, the current layer.
GroupLayer* AddCurrentGroup(ZavoDoc* doc)
{
    auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    // The document is set before the layer is added, the same order the tests below use for the
    // layers they make by hand. AddLayer hands the group to the document; the returned pointer is
    // only for the test to look at it and must not be deleted.
    group->SetDoc(doc);
    doc->AddLayer(group);
    doc->SetSelLayer(group, false, true);
    return group;
}

}  // namespace

// Covers both ways a new frame finds its place. Frame 12 has a key, so the command jumps by the
// interval, 12 + 2 = 14; "Layer 2" already sits there and is pushed on by the same interval to 16.
// Frame 20 has no key, so the second command stays where it is and puts the new drawing there.
TEST_F(MainLayerCommandsTest, NewFrameMakesRoomAndShowsTheNewDrawing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    // The interval is a global setting, so each test that depends on it sets its own value before
    // the command and does not count on what an earlier test left.
    ZavoGlobals::FBFInterval = 2;
    doc->SetCurFrame(12, true, kMuteHonoured);
    Command(MainCommand::kNewFrame);
    EXPECT_EQ(doc->CurrentFrame(), 14);
    EXPECT_EQ(Keys(book), "0 Layer 1, 12 Layer 1, 14 Layer 3, 16 Layer 2");
    EXPECT_EQ(book->CountLayers(), 3);
    // A frame without a key keeps its frame and gains one.
    doc->SetCurFrame(20, true, kMuteHonoured);
    Command(MainCommand::kNewFrame);
    EXPECT_EQ(doc->CurrentFrame(), 20);
    EXPECT_EQ(Keys(book), "0 Layer 1, 12 Layer 1, 14 Layer 3, 16 Layer 2, 20 Layer 4");
}

// The target is 12 + 12 = 24, which lies past the last key at 14, so there is nothing to push on.
// The log is cleared after the frame has been set, because only the entries the command itself
// causes are to be searched.
TEST_F(MainLayerCommandsTest, ALongIntervalIsOneJump)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    FlipBook(doc);
    ZavoGlobals::FBFInterval = 12;
    doc->SetCurFrame(12, true, kMuteHonoured);
    gLog.clear();
    Command(MainCommand::kNewFrame);
    EXPECT_EQ(doc->CurrentFrame(), 24);
    EXPECT_EQ(Joined(gLog).find("layer 1105"), std::string::npos);
}

// Keys cannot move past the last int frame: a new or copied drawing there
// would take the place of the one keyed on that frame, so the command beeps
// and changes nothing. Short of the end, the jump and the keys stop at it.
TEST_F(MainLayerCommandsTest, NewFramesStopAtTheLastFrame)
{
    OpenCommandWindow();
    // Each row keys "Layer 2" at `key`, stands at `from` and runs the command. From INT_MAX - 5 a
    // jump of 12 would overflow, so the command beeps and stays at 2147483642. From INT_MAX - 24
    // the same jump fits: 2147483623 + 12 = 2147483635, where the new "Layer 3" is keyed without a
    // beep.
    const struct {
        const char* name;
        int command;
        int key;
        int from;
        int interval;
        int to;
        const char* keys;
        bool beeps;
    } kCases[] = {
        {"new on the last key", MainCommand::kNewFrame, INT_MAX, INT_MAX, 2, INT_MAX,
         "0 Layer 1, 12 Layer 1, 14 Layer 2, 2147483647 Layer 2", true},
        {"copy on the last key", MainCommand::kDuplicateFrame, INT_MAX, INT_MAX, 2, INT_MAX,
         "0 Layer 1, 12 Layer 1, 14 Layer 2, 2147483647 Layer 2", true},
        {"a jump past the end", MainCommand::kNewFrame, INT_MAX - 5, INT_MAX - 5, 12, INT_MAX - 5,
         "0 Layer 1, 12 Layer 1, 14 Layer 2, 2147483642 Layer 2", true},
        {"a jump to the end", MainCommand::kNewFrame, INT_MAX - 24, INT_MAX - 24, 12, INT_MAX - 12,
         "0 Layer 1, 12 Layer 1, 14 Layer 2, 2147483623 Layer 2, 2147483635 Layer 3", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZavoDoc* doc = NewDocument();
        SwitchLayer* book = FlipBook(doc);
        book->SwitchValues()->SetValue(c.key, "Layer 2");
        ZavoGlobals::FBFInterval = c.interval;
        doc->SetCurFrame(c.from, true, kMuteHonoured);
        // The hook is a lambda without captures, which can reach a static variable but not an
        // ordinary local one. A static initializer runs only once, so the count has to be set back
        // to zero by hand in each pass of the loop.
        static int beeps;
        beeps = 0;
        // The earlier hook is put back directly after the command, before any check, so that beeps
        // from elsewhere are not counted and no later test runs with this one's hook.
        const PF_BeepHook previous = PF_SetBeepHook([] { ++beeps; });
        Command(c.command);
        PF_SetBeepHook(previous);
        EXPECT_EQ(beeps > 0, c.beeps);
        EXPECT_EQ(doc->CurrentFrame(), c.to);
        EXPECT_EQ(Keys(book), c.keys);
    }
}

// A copy that would take the document past the layers it may hold is not
// made: the document would no longer open.
TEST_F(MainLayerCommandsTest, DuplicateFrameCopiesOnlyWhatTheDocumentHasRoomFor)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    auto* drawing = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    drawing->SetDoc(doc);
    drawing->SetName("Big");
    // With n as the limit, the drawing and its n / 2 children make n / 2 + 1 layers. A copy would
    // bring two such trees into the document, n + 2 layers for an even n, before the other layers
    // are even counted. The original alone still fits.
    for (size_t i = 0; i < ZavoDocLimits::kMaxLayers / 2; ++i) {
        ZavoLayer* child = ZavoLayer::CreateLayer(LT_GROUP);
        child->SetDoc(doc);
        drawing->AddLayer(child);
    }
    book->AddLayer(drawing);
    book->SwitchValues()->SetValue(20, "Big");
    doc->SetSelLayer(book, false, true);
    ZavoGlobals::FBFInterval = 1;
    doc->SetCurFrame(20, true, kMuteHonoured);
    static int beeps;
    beeps = 0;
    const PF_BeepHook previous = PF_SetBeepHook([] { ++beeps; });
    Command(MainCommand::kDuplicateFrame);
    PF_SetBeepHook(previous);
    // The refusal must show in three ways: one beep, no fourth drawing in the book (it holds its
    // two own drawings and "Big"), and a document that still gives no reason why its file would
    // not open again.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(book->CountLayers(), 3);
    EXPECT_TRUE(doc->ReasonAFileWouldNotReopen(false).IsEmpty());
    // A small drawing still goes.
    doc->SetCurFrame(14, true, kMuteHonoured);
    Command(MainCommand::kDuplicateFrame);
    EXPECT_EQ(book->CountLayers(), 4);
}

// A locked flip-book says so and keeps its drawings and keys.
TEST_F(MainLayerCommandsTest, ALockedFlipBookKeepsItsDrawings)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    book->fLocked = true;
    doc->SetCurFrame(12, true, kMuteHonoured);
    for (int command : {MainCommand::kNewFrame, MainCommand::kDuplicateFrame, MainCommand::kDeleteFrame}) {
        SCOPED_TRACE(command);
        // The lock check remembers which layer it alerted for last. Without this reset the second
        // and third commands could pass without an alert, and their queued answers would stay
        // unused and fail the Pending check.
        ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
        // The answer is queued before the command because the alert runs inside the command. The
        // later check that no answers are pending is what proves that the alert really came up.
        Answer(PF_ModalAnswer::Button("alert", 0));
        Command(command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(book->CountLayers(), 2);
        EXPECT_EQ(doc->CurrentFrame(), 12);
        EXPECT_EQ(Keys(book), "0 Layer 1, 12 Layer 1, 14 Layer 2");
    }
    book->fLocked = false;
}

// A patch of the deleted drawing is unlinked before the drawing goes, so the
// next layer made where the drawing lay in memory is not taken for it.
TEST_F(MainLayerCommandsTest, DeleteFrameUnlinksPatchesOfTheDrawing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    auto* patch = static_cast<PatchLayer*>(ZavoLayer::CreateLayer(LT_PATCH));
    patch->SetDoc(doc);
    doc->AddLayer(patch);
    // The patch lies at the top level of the document, outside the book, so it outlives the
    // drawing it points at. The target is "Layer 2", the drawing keyed at frame 14, which is the
    // frame the command is run on.
    patch->SetTargetLayer(book->Layer(1));
    ASSERT_EQ(patch->TargetLayer(), book->Layer(1));
    // The book is made current again after the patch has been added, since the frame-by-frame
    // commands act on the current layer.
    doc->SetSelLayer(book, false, true);
    doc->SetCurFrame(14, true, kMuteHonoured);
    Command(MainCommand::kDeleteFrame);
    ASSERT_EQ(book->CountLayers(), 1);
    EXPECT_EQ(patch->TargetLayer(), nullptr);
}

// "Layer 1" is keyed at 0, 12 and 20 when the command runs at 12. Deleting it takes away the
// drawing and the keys at 12 and 20, while the key at 0 stays even though it still names the
// deleted drawing. A switch channel keeps its first key whatever it says, and code that reads it
// must cope with a name that matches no layer.
TEST_F(MainLayerCommandsTest, DeleteFrameNeverRemovesTheFirstKey)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    book->SwitchValues()->SetValue(20, "Layer 1");
    doc->SetCurFrame(12, true, kMuteHonoured);
    Command(MainCommand::kDeleteFrame);
    EXPECT_EQ(Keys(book), "0 Layer 1, 14 Layer 2");
    EXPECT_EQ(book->CountLayers(), 1);
}

// The deleted drawing is gone for good: neither the main timeline nor any
// action keeps a key that names it.
TEST_F(MainLayerCommandsTest, DeleteFrameInAnActionLeavesNoTimelineNamingTheDrawing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    // From here on the book's channel works on the action "Wave", so the two SetValue calls below
    // key the action at 3 and 5 and leave the main timeline's 0, 12 and 14 as they were.
    book->ActivatePose("Wave", true);
    doc->SetCurrentDocAction("Wave");
    book->SwitchValues()->SetValue(3, "Layer 1");
    book->SwitchValues()->SetValue(5, "Layer 2");
    doc->SetCurFrame(5, true, kMuteHonoured);
    Command(MainCommand::kDeleteFrame);
    EXPECT_EQ(book->CountLayers(), 1);
    // Inside the action the key at 5 named the deleted "Layer 2" and is gone. Keys must be read
    // before the pose is switched off, because afterwards it lists the main timeline, where the
    // key at 14 has to be gone as well although the command ran in the action.
    EXPECT_EQ(Keys(book), "0 Layer 1, 3 Layer 1");
    book->ActivatePose(nullptr, false);
    doc->SetCurrentDocAction("");
    EXPECT_EQ(Keys(book), "0 Layer 1, 12 Layer 1");
}

// With no drawing in the book there is nothing to copy, so the command falls back to making a new
// one at the current frame. The expected text "0 , 3 Layer 1" shows the first key still there with
// a blank name, and the new drawing keyed at 3.
TEST_F(MainLayerCommandsTest, DuplicateFrameWithoutADrawingMakesANewOne)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* book = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    book->SetDoc(doc);
    book->SetFBFLayer(true);
    doc->AddLayer(book);
    doc->SetSelLayer(book, false, true);
    doc->SetCurFrame(3, true, kMuteHonoured);
    gLog.clear();
    Command(MainCommand::kDuplicateFrame);
    EXPECT_NE(Joined(gLog).find("layer 3007"), std::string::npos);
    ASSERT_EQ(book->CountLayers(), 1);
    EXPECT_EQ(Keys(book), "0 , 3 Layer 1");
}

// Each frame-by-frame command edits the drawings the document saves: a saved
// document asks to be saved again.
TEST_F(MainLayerCommandsTest, FrameByFrameCommandsMarkTheDocumentChanged)
{
    OpenCommandWindow();
    for (int command : {MainCommand::kNewFrame, MainCommand::kDuplicateFrame, MainCommand::kDeleteFrame}) {
        SCOPED_TRACE(command);
        ZavoDoc* doc = NewDocument();
        const int drawings = FlipBook(doc)->CountLayers();
        // Frame 14 has a key and a drawing, "Layer 2", so all three commands have something to
        // work on there. The changed flag is cleared only after the set-up, which may itself mark
        // the document.
        doc->SetCurFrame(14, true, kMuteHonoured);
        doc->fDirty = false;
        Command(command);
        // The drawing count must differ, two becoming three or one; otherwise a command that did
        // nothing could not be told from one that forgot to mark the document. The cast relies on
        // FlipBook leaving the book as the document's layer 0.
        EXPECT_NE(static_cast<SwitchLayer*>(doc->Layer(0))->CountLayers(), drawings) << "the command ran";
        EXPECT_TRUE(doc->fDirty);
    }
}

// An interval written by hand into the preferences is held as the field holds
// a typed one: a negative one moved the later drawings over the earlier ones.
TEST_F(MainLayerCommandsTest, AStoredIntervalIsHeldAsATypedOne)
{
    // All rows start at frame 12 with "Layer 2" at 14. Values below 1, and one far below the int
    // range, count as 1 and give frame 13. An interval of 2 lands on 14 and pushes "Layer 2" to
    // 16, while 3 lands on the free frame 15 and moves nothing. The largest int is held to
    // 1000000, which gives 12 + 1000000 = 1000012.
    const struct {
        const char* stored;
        int frame;
        const char* keys;
    } kCases[] = {
        {"-5", 13, "0 Layer 1, 12 Layer 1, 13 Layer 3, 14 Layer 2"},
        {"0", 13, "0 Layer 1, 12 Layer 1, 13 Layer 3, 14 Layer 2"},
        {"-99999999999", 13, "0 Layer 1, 12 Layer 1, 13 Layer 3, 14 Layer 2"},
        {"2", 14, "0 Layer 1, 12 Layer 1, 14 Layer 3, 16 Layer 2"},
        {"3", 15, "0 Layer 1, 12 Layer 1, 14 Layer 2, 15 Layer 3"},
        {"2147483647", 1000012, "0 Layer 1, 12 Layer 1, 14 Layer 2, 1000012 Layer 3"},
    };
    OpenCommandWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.stored);
        // The stream is a temporary, so it is closed and its text written out at the end of this
        // statement. The Load below needs that, as it reads the same file.
        std::ofstream(At("user.settings"), std::ios::binary)
            << "\"FBFInterval\"\t\"" << entry.stored << "\"\n\"PF_Message_end\"\t\"TRUE\"\n";
        PF_Message prefs;
        ASSERT_TRUE(prefs.Load(At("user.settings").c_str()));
        ZavoGlobals::LoadGlobals(&prefs);
        // Set again in each pass, after LoadGlobals, because the settings just loaded come from a
        // file that names only the interval and the load may have put another value here.
        ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
        ZavoDoc* doc = NewDocument();
        SwitchLayer* book = FlipBook(doc);
        doc->SetCurFrame(12, true, kMuteHonoured);
        Command(MainCommand::kNewFrame);
        EXPECT_EQ(doc->CurrentFrame(), entry.frame);
        EXPECT_EQ(Keys(book), entry.keys);
    }
}

TEST_F(MainLayerCommandsTest, AnIntervalThatIsNotAPositiveNumberBecomesOne)
{
    // The number is read from the start of the text, blanks around it are skipped and what follows
    // the digits is dropped, so "7abc" and "7,5" both give 7. Text without a usable number, zero
    // and negative values give 1, and "0x10" is not read as sixteen. Values above 1000000 are held
    // to that.
    const struct {
        const char* text;
        int interval;
    } kCases[] = {{"0", 1}, {"-3", 1}, {"x", 1}, {"", 1}, {"4", 4}, {"+7", 7}, {"99999999999", 1000000},
                   {" 7 ", 7}, {"+", 1},  {"-", 1},  {"+-7", 1}, {"7abc", 7}, {"1e400", 1},  {"0x10", 1},
                   {"inf", 1}, {"nan", 1}, {"-99999999999", 1}, {"7,5", 7}};
    OpenCommandWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.text);
        // The text goes to the layer in the message itself, so this test covers how the text is
        // read without needing the field; the next test goes through the field.
        PF_Message message(MainCommand::kFrameIntervalField);
        message.Set("text", entry.text);
        Layer()->HandleMessage(&message);
        EXPECT_EQ(ZavoGlobals::FBFInterval, entry.interval);
    }
}

TEST_F(MainLayerCommandsTest, TheIntervalFieldShowsTheIntervalItSets)
{
    const struct {
        const char* typed;
        const char* shown;
    } kCases[] = {{"99999999999", "1000000"}, {"0", "1"}, {"x", "1"}, {"4", "4"}, {" 7 ", "7"}};
    OpenCommandWindow();
    FlipBook(NewDocument());
    Layer()->Disenable();
    // The interval's text field is the fourth of the frame-by-frame controls. The cast is checked
    // so that a changed order of the controls fails here and not through a null pointer in the
    // loop.
    auto* field = dynamic_cast<PF_TextControl*>(Layer()->fFBFControls[3]);
    ASSERT_NE(field, nullptr);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.typed);
        // The field is filled first and its command sent by hand afterwards. The handler then has
        // to write the value it settled on back into the field: "99999999999" turns into "1000000"
        // and " 7 " loses its blanks.
        field->SetValue(entry.typed, false, false);
        Command(MainCommand::kFrameIntervalField);
        EXPECT_STREQ(field->Value(), entry.shown);
    }
}

// Each turn is a seventy-second of a circle, 5 degrees. Two checks are needed: the remainder
// modulo a full turn must be near zero, which a view that never turned would also pass, and the
// size of the turn must be near two pi, which that view would fail. The tolerances leave room for
// the rounding that 72 float additions gather.
TEST_F(MainLayerCommandsTest, SeventyTwoLeftTurnsMakeAFullTurn)
{
    OpenCommandWindow();
    NewDocument();
    ZavoView* view = Layer()->fCurView;
    ASSERT_NE(view, nullptr);
    const float start = view->Rotation();
    for (int i = 0; i < 72; ++i)
        Command(MainCommand::kRotateViewLeft);
    const float turned = view->Rotation() - start;
    EXPECT_NEAR(std::remainder(turned, 2.0f * std::numbers::pi_v<float>), 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(turned), 2.0f * std::numbers::pi_v<float>, 1e-3f);
}

// The command is a switch, so running it twice must bring back the start. The last check looks at
// the mesh as well as the layer, because both carry the setting and a layer that is off over a
// mesh that is on would keep triangulating.
TEST_F(MainLayerCommandsTest, TriangulatingTwiceLeavesTheLayerAsItWas)
{
    OpenCommandWindow();
    NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    Command(MainCommand::kDrawTriangulate2DMesh);
    EXPECT_TRUE(layer->ContinuousTriangulation());
    Command(MainCommand::kDrawTriangulate2DMesh);
    EXPECT_FALSE(layer->ContinuousTriangulation());
    EXPECT_FALSE(layer->Mesh()->ContinuousTriangulation());
}

TEST_F(MainLayerCommandsTest, ResetLineWidthAwayFromFrameZeroKeysTheRestWidth)
{
    // At frame 0 the width itself is set back to 1, and the channel keeps its single key. At frame
    // 10 the rest width is what frame 0 holds, 2.5, so the command adds a second key there with
    // that value and leaves frame 0 alone.
    const struct {
        int frame;
        float width;
        int keys;
    } kCases[] = {{0, 1.0f, 1}, {10, 2.5f, 2}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.frame);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        M_Mesh* mesh = FirstVectorLayer()->Mesh();
        AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
        SelectPoints(*mesh, {0});
        mesh->Point(0)->fWidth.SetValue(0, 2.5f);
        doc->SetCurFrame(entry.frame, true, kMuteHonoured);
        Command(MainCommand::kDrawResetLineWidth);
        EXPECT_EQ(mesh->Point(0)->fWidth.CountKeys(), entry.keys);
        EXPECT_FLOAT_EQ(mesh->Point(0)->fWidth.GetValue(entry.frame), entry.width);
        // Point 1 is not selected, so its channel must keep the one key it started with.
        EXPECT_EQ(mesh->Point(1)->fWidth.CountKeys(), 1);
        // The window is opened anew for each case, so this one is deleted first. The pointer is
        // cleared because the fixture owns it and would otherwise be left holding the address of a
        // deleted window.
        delete fWindow;
        fWindow = nullptr;
    }
}

TEST_F(MainLayerCommandsTest, SmoothAndPeakSetTheCurvatureAtTheLayerFrame)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}, {2, 1}}, false);
    // The middle of three points on an open curve is used, a point with a neighbour on both sides.
    // Curvature is read at frame 5, the frame the commands ran on; smoothing gives 0.3 there and a
    // peak gives 0.
    SelectPoints(*mesh, {1});
    doc->SetCurFrame(5, true, kMuteHonoured);
    Command(MainCommand::kDrawSmooth);
    EXPECT_FLOAT_EQ(mesh->Curve(0)->GetCurvature(1, 5), 0.3f);
    Command(MainCommand::kDrawPeak);
    EXPECT_FLOAT_EQ(mesh->Curve(0)->GetCurvature(1, 5), 0.0f);
}

// Playback picks its pace when it starts: a change of frame skipping while it
// runs stops it and starts it again at the new pace, and the item shows it.
TEST_F(MainLayerCommandsTest, AllowFrameSkippingDuringPlaybackRestartsPlayback)
{
    OpenCommandWindow();
    NewDocument();
    Command(MainCommand::kPlayOrStop);
    ASSERT_TRUE(Layer()->fPlaying);
    // Two passes try the change in both directions and bring the setting back to where it was. The
    // wanted value is worked out before the command, since the command flips the global.
    for (int toggle = 0; toggle < 2; ++toggle) {
        const bool skipping = !ZavoGlobals::FrameSkipping;
        SCOPED_TRACE(skipping);
        // Cleared while playback is running, so that the first and last entries belong to this
        // command. Their order is what shows that the old run ended before the new one began.
        gLog.clear();
        Command(MainCommand::kAnimationAllowFrameSkipping);
        EXPECT_EQ(ZavoGlobals::FrameSkipping, skipping);
        ASSERT_FALSE(gLog.empty());
        EXPECT_EQ(gLog.front(), "layer 1103");
        EXPECT_EQ(gLog.back(), "layer 1104");
        EXPECT_TRUE(Layer()->fPlaying);
        // The check mark is only brought up to date by UpdateMenus, so it has to be called before
        // the item is looked at.
        Layer()->UpdateMenus();
        const PF_MenuItem* item = Layer()->fMenuBar->FindItem(MainCommand::kAnimationAllowFrameSkipping);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->fChecked, skipping);
    }
    Command(MainCommand::kPlayStop);
    gLog.clear();
    Command(MainCommand::kAnimationAllowFrameSkipping);
    EXPECT_TRUE(gLog.empty()) << "stopped, it stays stopped: " << Joined(gLog);
    EXPECT_FALSE(Layer()->fPlaying);
}

// Muting while a soundtrack plays silences the mixer at once, and un-muting
// brings it back; the menu item shows the setting.
TEST_F(MainLayerCommandsTest, MuteAudioSilencesTheMixerThatPlays)
{
    OpenCommandWindow();
    NewDocument();
    const bool muted = ZavoGlobals::MuteSoundtrack;
    ZavoGlobals::MuteSoundtrack = false;
    // No soundtrack is loaded here; a bare mixer in the layer's field stands for one that is
    // playing. The command must reach it directly through that field, and the flag is read with
    // load() because it is atomic.
    Layer()->fAudioMixer = std::make_unique<PF_AudioMixer>();
    for (bool mute : {true, false}) {
        SCOPED_TRACE(mute);
        Command(MainCommand::kAnimationMuteAudio);
        EXPECT_EQ(ZavoGlobals::MuteSoundtrack, mute);
        EXPECT_EQ(Layer()->fAudioMixer->fMute.load(), mute);
        Layer()->UpdateMenus();
        const PF_MenuItem* item = Layer()->fMenuBar->FindItem(MainCommand::kAnimationMuteAudio);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->fChecked, mute);
    }
    // The mixer is taken down and the global setting put back, since the setting is shared with
    // the tests that run after this one.
    Layer()->fAudioMixer.reset();
    ZavoGlobals::MuteSoundtrack = muted;
}

TEST_F(MainLayerCommandsTest, SetLayerStartTimeGivesOneOffsetAtFramesZeroAndOne)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    // The offset is 1 minus the current frame, so that frame 1 is the one without a shift. Frame 0
    // is treated like frame 1 and gives 0, not 1, and frame 24 gives 1 - 24 = -23.
    for (int frame : {0, 1}) {
        SCOPED_TRACE(frame);
        doc->SetCurFrame(frame, true, kMuteHonoured);
        Command(MainCommand::kAnimationSetLayerStartTime);
        EXPECT_EQ(layer->TimingOffset(), 0);
    }
    doc->SetCurFrame(24, true, kMuteHonoured);
    Command(MainCommand::kAnimationSetLayerStartTime);
    EXPECT_EQ(layer->TimingOffset(), -23);
}

TEST_F(MainLayerCommandsTest, CancellingTheSubLayerQuestionChangesNothing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    GroupLayer* group = AddCurrentGroup(doc);
    // With the key at frame 0 this makes two keys, so a command that went ahead would show at
    // once: clearing the animation leaves one.
    group->fTranslation.SetValue(10, PF_Vector3(1, 0, 0));
    doc->SetCurFrame(12, true, kMuteHonoured);
    const int undo = doc->fUndoCount;
    // Both ways out of the question are tried, closing it without choosing and pressing its third
    // button. Neither may add an undo step, so the step has to be prepared after the answer and
    // not before the question.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        if (escape)
            Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) { run.fDismiss(); }));
        else
            Answer(PF_ModalAnswer::Button("alert", 2));
        Command(MainCommand::kClearAnimationFromLayer);
        EXPECT_EQ(doc->fUndoCount, undo);
        EXPECT_EQ(group->fTranslation.CountKeys(), 2);
    }
    // The same command with the first button goes ahead. Without this part the checks above would
    // also hold for a command that never does anything.
    Answer(PF_ModalAnswer::Button("alert", 0));
    Command(MainCommand::kClearAnimationFromLayer);
    EXPECT_EQ(doc->fUndoCount, undo + 1);
    EXPECT_EQ(group->fTranslation.CountKeys(), 1);
}

TEST_F(MainLayerCommandsTest, AddKeyframeKeysOnlyAnimatedCameraChannels)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    doc->fCameraZoom.SetValue(10, 2.0f);  // two keys: animated
    doc->SetCurFrame(24, true, kMuteHonoured);
    Command(MainCommand::kAnimationAddKeyframe);
    // The zoom has two keys and gains a third at frame 24. Track and roll have one key each, which
    // counts as not animated, so they stay at one; a key there would turn a still camera channel
    // into an animated one. The layer's own translation is keyed although the test never animated
    // it.
    EXPECT_EQ(doc->fCameraZoom.CountKeys(), 3);
    EXPECT_EQ(doc->fCameraTrack.CountKeys(), 1);
    EXPECT_EQ(doc->fCameraRoll.CountKeys(), 1);
    EXPECT_TRUE(FirstVectorLayer()->fTranslation.HasKey(24));
}

TEST_F(MainLayerCommandsTest, ADeepFrameRangeNeedsASelectedKey)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    KeyTimeline timeline;
    Window()->fTimelineWnd = &timeline;
    Command(MainCommand::kAnimationMarkFrameRange);
    EXPECT_TRUE(Layer()->fDeepFrameLayerUUID.IsEmpty());
    timeline.fSelectedKeys = 2;
    timeline.fFirst = 3;
    timeline.fLast = 7;
    Command(MainCommand::kAnimationMarkFrameRange);
    // The range runs from the first to the last selected key, and the id of the current layer is
    // stored with it. Keeping the id and not a pointer is what lets the paste find out later that
    // the layer has gone.
    EXPECT_EQ(Layer()->fDeepFrameStart, 3);
    EXPECT_EQ(Layer()->fDeepFrameEnd, 7);
    EXPECT_EQ(std::string(Layer()->fDeepFrameLayerUUID.Buffer()), FirstVectorLayer()->UUID());
    // The source layer gone: no undo step.
    Layer()->fDeepFrameLayerUUID = "no such layer";
    const int undo = doc->fUndoCount;
    Command(MainCommand::kAnimationDuplicateMarkedFrames);
    EXPECT_EQ(doc->fUndoCount, undo);
}

// Marks and the current frame at the end of the int range: the paste ends, and
// frames that would land beyond the range are left out.
TEST_F(MainLayerCommandsTest, DeepFramesPastedNearTheLastFrameStayInRange)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    layer->fTranslation.SetValue(3, PF_Vector3(3, 0, 0));
    layer->fTranslation.SetValue(7, PF_Vector3(7, 0, 0));
    KeyTimeline timeline;
    Window()->fTimelineWnd = &timeline;
    timeline.fSelectedKeys = 2;
    timeline.fFirst = 3;
    timeline.fLast = 7;
    Command(MainCommand::kAnimationMarkFrameRange);
    // The range 3 to 7 is five frames long, but from INT_MAX - 1 only two fit. Keys land on
    // INT_MAX - 1 and INT_MAX, and the other three are dropped, not wrapped round to negative
    // frames. With 0, 3 and 7 that makes five keys.
    doc->SetCurFrame(INT_MAX - 1, true, kMuteHonoured);
    Command(MainCommand::kAnimationDuplicateMarkedFrames);
    EXPECT_TRUE(layer->fTranslation.HasKey(INT_MAX - 1));
    EXPECT_TRUE(layer->fTranslation.HasKey(INT_MAX));
    EXPECT_EQ(layer->fTranslation.CountKeys(), 5) << "frames 0, 3, 7 and the two pasted";
    doc->SetCurFrame(INT_MAX, true, kMuteHonoured);
    // Marks the single frame INT_MAX and pastes it onto itself. A loop over the range cannot test
    // for its end by stepping past it here, since INT_MAX + 1 overflows. The key is there already,
    // so the count stays at five.
    Command(MainCommand::kAnimationMarkCurrentFrame);
    Command(MainCommand::kAnimationDuplicateMarkedFrames);
    EXPECT_EQ(Layer()->fDeepFrameEnd, INT_MAX);
    EXPECT_EQ(layer->fTranslation.CountKeys(), 5);
}

// Pasted onto its own layer over frames the range still reads from, each
// frame takes the value the marked frame had before the paste.
TEST_F(MainLayerCommandsTest, DeepFramesPastedOverTheirOwnRangeKeepTheMarkedMotion)
{
    OpenCommandWindow();
    KeyTimeline timeline;
    Window()->fTimelineWnd = &timeline;
    timeline.fSelectedKeys = 2;
    // Frames 2 to 6 pasted at 5 overlap at 5 and 6, and frames 5 to 9 pasted at 2 overlap there
    // too. Copying frame by frame upwards would spoil the first case, because frame 5 is
    // overwritten before it is read, and copying downwards would spoil the second. Every value has
    // to be read before the first one is written.
    for (const auto& [first, at] : {std::pair{2, 5}, std::pair{5, 2}}) {
        SCOPED_TRACE(testing::Message() << "frames " << first << "-" << first + 4 << " pasted at " << at);
        ZavoDoc* doc = NewDocument();
        MeshLayer* layer = FirstVectorLayer();
        layer->fTranslation.SetValue(10, PF_Vector3(10, 0, 0));
        // Linear keys make the value change from frame to frame between 0 and 10, so a frame read
        // too late gives a different number. Most of the marked frames have no key of their own
        // and depend on the keys around them, which the paste changes.
        layer->fTranslation.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
        layer->fTranslation.SetKeyInterp(10, INTERP_LINEAR, 0.1f, 0.5f);
        // The expected values are taken before the command runs, as the paste changes the very
        // channel they come from.
        std::vector<float> marked;
        for (int f = first; f <= first + 4; ++f)
            marked.push_back(layer->fTranslation.GetValue(f).x);
        timeline.fFirst = first;
        timeline.fLast = first + 4;
        Command(MainCommand::kAnimationMarkFrameRange);
        doc->SetCurFrame(at, true, kMuteHonoured);
        Command(MainCommand::kAnimationDuplicateMarkedFrames);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(at + i).x, marked[i]) << "frame " << at + i;
    }
}

// A range marked between keys far apart would key every frame between: past
// 10,000 frames the paste is refused with a warning and nothing changes.
TEST_F(MainLayerCommandsTest, ADeepFrameRangeTooLongIsRefused)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    layer->fTranslation.SetValue(1, PF_Vector3(1, 0, 0));
    layer->fTranslation.SetValue(INT_MAX - 10, PF_Vector3(7, 0, 0));
    KeyTimeline timeline;
    Window()->fTimelineWnd = &timeline;
    timeline.fSelectedKeys = 2;
    // The count includes both ends. Frames 1 to 10000 are exactly 10000 frames and are pasted; 1
    // to 10001 is one too many. The last row is a length close to the int limit, which must be
    // refused without trying to key it.
    const struct {
        int last;
        bool pasted;
    } kCases[] = {{10000, true}, {10001, false}, {INT_MAX - 10, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.last);
        timeline.fFirst = 1;
        timeline.fLast = c.last;
        Command(MainCommand::kAnimationMarkFrameRange);
        // The paste starts at 20000, well past the longest range that is allowed, so it meets no
        // key already there and each of the 10000 pasted frames adds one.
        doc->SetCurFrame(20000, true, kMuteHonoured);
        const int keys = layer->fTranslation.CountKeys();
        const int undo = doc->fUndoCount;
        // An answer is queued only where the warning is expected. In the case that goes through,
        // an unused answer would stay pending and fail the check below, so this also proves that
        // no warning shows at exactly 10000.
        if (!c.pasted)
            Answer(PF_ModalAnswer::Button("alert", 0));
        Command(MainCommand::kAnimationDuplicateMarkedFrames);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        if (c.pasted) {
            EXPECT_EQ(layer->fTranslation.CountKeys(), keys + 10000);
        } else {
            EXPECT_EQ(layer->fTranslation.CountKeys(), keys);
            EXPECT_EQ(doc->fUndoCount, undo);
        }
    }
}

TEST_F(MainLayerCommandsTest, LayerStartTimeHoldsToTheIntRange)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    group->SetDoc(doc);
    doc->AddLayer(group);
    auto* inner = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
    inner->SetDoc(doc);
    group->AddLayer(inner);
    // The inner layer's offset has to make up for its parent's as well: 1 - frame - parentOffset,
    // which for 5 and 10 is -14. With INT_MIN above it the result would be 2147483648 at frame 1,
    // one more than an int holds, and is held to INT_MAX. With INT_MAX twice it would be
    // -4294967293 and is held to INT_MIN.
    const struct {
        int parentOffset;
        int frame;
        int expected;
    } cases[] = {
        {INT_MIN, 0, INT_MAX},
        {INT_MIN, 1, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN},
        {5, 10, -14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parentOffset);
        SCOPED_TRACE(c.frame);
        group->SetTimingOffset(c.parentOffset);
        doc->SetCurFrame(c.frame, true, kMuteHonoured);
        // The inner layer is selected again in each pass, after the parent's offset and the frame
        // have been set, because the command works on the current layer.
        doc->SetSelLayer(inner, false, true);
        Command(MainCommand::kAnimationSetLayerStartTime);
        EXPECT_EQ(inner->TimingOffset(), c.expected);
    }
}

// A floating layers panel stays usable while the sub-layer question is up:
// a group deleted there before the answer is left alone.
TEST_F(MainLayerCommandsTest, AGroupDeletedWhileTheSubLayerQuestionIsUpIsLeftAlone)
{
    OpenCommandWindow();
    for (int command : {MainCommand::kAnimationResetAllChannels, MainCommand::kAnimationAddKeyframe,
                        MainCommand::kClearAnimationFromLayer, MainCommand::kClearAnimationFromLayerAtCurrentFrame}) {
        SCOPED_TRACE(command);
        ZavoDoc* doc = NewDocument();
        GroupLayer* group = AddCurrentGroup(doc);
        doc->SetCurFrame(12, true, kMuteHonoured);
        const int layers = doc->CountLayers();
        // Starts at a value that the undo count is not expected to have, so the comparison at the
        // end cannot pass by chance when the callback never ran.
        int steps = -1;
        // The group is deleted while the command waits for its answer. The delete is an edit of
        // its own, so the undo count is taken after it, and only then is the first button pressed,
        // the one that lets the command go on. The command must check that its group is still in
        // the document before it touches it.
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            ScriptInterface(doc, nullptr).DeleteLayer(group);
            steps = doc->fUndoCount;
            run.fPressButton(0);
        }));
        Command(command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(doc->CountLayers(), layers - 1);
        EXPECT_EQ(doc->fUndoCount, steps) << "nothing was done, so nothing is undone";
    }
}

// With the grid shown, the selected points go to the nearest grid crossing
// (the grid's spacing is in pixels of the document's half height) and are
// keyed there; without it nothing moves.
TEST_F(MainLayerCommandsTest, SnapToGridMovesTheSelectedPointsOntoTheShownGrid)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Mesh& mesh = *FirstVectorLayer()->Mesh();
    // One grid step in document units, where half the height counts as 1: 20 pixels divided by
    // half the height in pixels. Writing the points as multiples of it keeps the test independent
    // of the document's size.
    const float spacing = 20.0f / static_cast<float>(doc->Height() / 2);
    AddCurve(mesh, {{2.4f * spacing, -0.6f * spacing}, {0.4f * spacing, 0}}, false);
    SelectPoints(mesh, {0});
    doc->SetSelLayer(FirstVectorLayer(), false, true);
    const bool gridOn = ZavoGlobals::GridOn;
    const int gridSize = ZavoGlobals::GridSize, gridStyle = ZavoGlobals::GridStyle;
    // The grid settings are global, so all three are fixed here and put back at the end. The first
    // run with the grid off must leave the point at 2.4 steps.
    ZavoGlobals::GridSize = 20;
    ZavoGlobals::GridStyle = 0;
    ZavoGlobals::GridOn = false;
    Command(MainCommand::kDrawSnapToGrid);
    EXPECT_FLOAT_EQ(mesh.Point(0)->fAnimPos.GetValue(0).x, 2.4f * spacing);
    ZavoGlobals::GridOn = true;
    Command(MainCommand::kDrawSnapToGrid);
    // From 2.4 and -0.6 steps the nearest crossing is 2 and -1. The negative coordinate matters:
    // rounding towards zero would give 0 there and not -1.
    const PF_Vector2 snapped = mesh.Point(0)->fAnimPos.GetValue(0);
    EXPECT_NEAR(snapped.x, 2.0f * spacing, 1e-6f);
    EXPECT_NEAR(snapped.y, -1.0f * spacing, 1e-6f);
    EXPECT_FLOAT_EQ(mesh.Point(1)->fAnimPos.GetValue(0).x, 0.4f * spacing);  // not selected
    ZavoGlobals::GridOn = gridOn;
    ZavoGlobals::GridSize = gridSize;
    ZavoGlobals::GridStyle = gridStyle;
}

// The shape moved is the selected one highest up; the others keep their order.
TEST_F(MainLayerCommandsTest, TheShapeOrderCommandsMoveTheHighestSelectedShape)
{
    // The shapes are added A to E from the bottom up, with A and C selected. Only C, the higher of
    // the two, moves: one place up or down, to the top, or to the bottom. "CABDE" shows that A and
    // the rest keep their order among themselves.
    const struct {
        int command;
        const char* order;
    } kCases[] = {
        {MainCommand::kDrawRaiseShape, "ABDCE"},
        {MainCommand::kDrawLowerShape, "ACBDE"},
        {MainCommand::kDrawRaiseToFront, "ABDEC"},
        {MainCommand::kDrawLowerToBack, "CABDE"},
    };
    OpenCommandWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.order);
        NewDocument();
        M_Mesh& mesh = *FirstVectorLayer()->Mesh();
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            AddCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
            auto* shape = new M_Shape(0);
            // A closed curve through three points has three segments, and the shape takes all of
            // them from the curve just added, which is the last one of the mesh.
            for (int segment = 0; segment < 3; ++segment)
                shape->AddEdge(mesh.CountCurves() - 1, segment);
            shape->fName = name;
            shape->fSelected = *name == 'A' || *name == 'C';
            mesh.AddShape(shape);
        }
        Command(entry.command);
        std::string order;
        for (int i = 0; i < mesh.CountShapes(); ++i)
            order += mesh.Shape(i)->fName.Buffer();
        EXPECT_EQ(order, entry.order);
    }
}

// A hidden point is let go, and so are its keys: its position, its width and
// the curvature of the curve through it.
TEST_F(MainLayerCommandsTest, HideSelectedPointsHidesThemWithTheirKeysDeselected)
{
    OpenCommandWindow();
    NewDocument();
    M_Mesh& mesh = *FirstVectorLayer()->Mesh();
    AddCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    for (int i = 0; i < 3; ++i) {
        M_Point* point = mesh.Point(i);
        point->fAnimPos.SetValue(5, PF_Vector2(static_cast<float>(i), 1));
        point->fWidth.SetValue(5, 2.0f);
        point->SetCurvature(0.5f, 5);
        // The curvature channel belongs to the curve and not to the point. Curve(0, &slot) gives
        // the first curve through the point and writes the point's place on it to slot, and that
        // place picks the channel.
        int slot = -1;
        AnimVal* curvature = point->Curve(0, &slot)->Curvature(slot);
        // The element type is written out because the three pointers have different types, and a
        // plain braced list of them would not let the compiler find a common one.
        for (AnimChannel* channel : std::initializer_list<AnimChannel*>{&point->fAnimPos, &point->fWidth, curvature})
            channel->SetKeySelected(5, true);
    }
    SelectPoints(mesh, {0, 1});
    Command(MainCommand::kDrawHideSelectedPoints);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        M_Point* point = mesh.Point(i);
        const bool hidden = i < 2;
        EXPECT_EQ(point->fHidden, hidden);
        EXPECT_FALSE(point->fSelected && hidden);
        int slot = -1;
        AnimVal* curvature = point->Curve(0, &slot)->Curvature(slot);
        // Points 0 and 1 are hidden, so all three of their keys at frame 5 must have been let go.
        // Point 2 is the control: it was not selected, stays visible, and its keys are still
        // selected.
        for (AnimChannel* channel : std::initializer_list<AnimChannel*>{&point->fAnimPos, &point->fWidth, curvature})
            EXPECT_EQ(channel->IsKeySelected(5), !hidden);
    }
    Command(MainCommand::kDrawShowAllPoints);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(mesh.Point(i)->fHidden) << i;
}

// At a later frame of the current layer the points go back to where they rest:
// the selected ones, or all of them.
TEST_F(MainLayerCommandsTest, ResetPointsKeysThePointsAtTheirRestPositions)
{
    const struct {
        int command;
        bool unselectedToo;
    } kCases[] = {{MainCommand::kDrawResetPoints, false}, {MainCommand::kDrawResetAllPoints, true}};
    OpenCommandWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.command);
        ZavoDoc* doc = NewDocument();
        M_Mesh& mesh = *FirstVectorLayer()->Mesh();
        AddCurve(mesh, {{0, 0}, {1, 0}}, false);
        // Both points are moved to (5, 5) at frame 9, away from their places at frame 0, so a
        // point that was reset can be told from one that was not.
        for (int i = 0; i < 2; ++i)
            mesh.Point(i)->fAnimPos.SetValue(9, PF_Vector2(5, 5));
        doc->SetSelLayer(FirstVectorLayer(), false, true);
        doc->SetCurFrame(9, true, kMuteHonoured);
        SelectPoints(mesh, {0});
        Command(entry.command);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const bool reset = i == 0 || entry.unselectedToo;
            const PF_Vector2 at9 = mesh.Point(i)->fAnimPos.GetValue(9);
            // A point that is reset must have at frame 9 the value it has at frame 0, and any
            // other still has (5, 5). The second row of the table runs with only point 0 selected
            // too, which shows that the command for all points pays no heed to the selection.
            const PF_Vector2 wanted = reset ? mesh.Point(i)->fAnimPos.GetValue(0) : PF_Vector2(5, 5);
            EXPECT_EQ(at9.x, wanted.x);
            EXPECT_EQ(at9.y, wanted.y);
            EXPECT_EQ(mesh.Point(i)->fPos.x, wanted.x);  // the frame shown follows
        }
    }
}

// The layers panel may lock the group while the question is up: the answer
// then changes nothing, and the lock is told.
TEST_F(MainLayerCommandsTest, AGroupLockedWhileTheSubLayerQuestionIsUpIsLeftAlone)
{
    OpenCommandWindow();
    for (int command : {MainCommand::kAnimationResetAllChannels, MainCommand::kAnimationAddKeyframe,
                        MainCommand::kClearAnimationFromLayer, MainCommand::kClearAnimationFromLayerAtCurrentFrame}) {
        SCOPED_TRACE(command);
        ZavoDoc* doc = NewDocument();
        GroupLayer* group = AddCurrentGroup(doc);
        group->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
        group->fTranslation.SetValue(24, PF_Vector3(2, 0, 0));
        doc->SetCurFrame(12, true, kMuteHonoured);
        const int steps = doc->fUndoCount;
        // The lock is set while the question is up, after the command could have checked for it at
        // its start. The check has to be made again once the answer is in, before the undo step is
        // prepared.
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            group->fLocked = true;
            run.fPressButton(0);
        }));
        // The second queued answer is for the lock alert that follows the question. Answers are
        // used up in the order they are queued, so the question's callback must come first.
        Answer(PF_ModalAnswer::Button("alert", 0));  // the object is locked
        Command(command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        // Keys at 0, 12 and 24 must all be there. The value 1 at the current frame 12 would change
        // under a reset, and clearing the animation would remove keys. Adding a keyframe would
        // leave these numbers alone, so for that command the undo count is the check that tells.
        EXPECT_EQ(group->fTranslation.CountKeys(), 3);
        EXPECT_EQ(group->fTranslation.GetValue(12).x, 1.0f);
        EXPECT_EQ(doc->fUndoCount, steps) << "nothing was done, so nothing is undone";
        group->fLocked = false;
    }
}

// Raising the top shape, lowering the bottom one, the shy bones of a skeleton
// without any and the start time of a layer in an action change nothing, but
// each is still a step to undo and a change to the document.
TEST_F(MainLayerCommandsTest, CommandsWithNothingToChangeStillPrepareAnUndoStep)
{
    OpenCommandWindow();
    // Puts two closed shapes into the document's first layer, index 0 at the bottom and 1 at the
    // top, and selects the one asked for, so a case can place the selected shape at the end where
    // the command cannot move it.
    const auto twoShapes = [](ZavoDoc* doc, int selected) {
        auto* layer = static_cast<MeshLayer*>(doc->Layer(0));
        M_Mesh& mesh = *layer->Mesh();
        for (const char* name : {"bottom", "top"}) {
            AddCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
            auto* shape = new M_Shape(0);
            for (int segment = 0; segment < 3; ++segment)
                shape->AddEdge(mesh.CountCurves() - 1, segment);
            shape->fName = name;
            mesh.AddShape(shape);
        }
        mesh.Shape(selected)->fSelected = true;
        doc->SetSelLayer(layer, false, true);
    };
    // Each row builds its own document with `make`, runs one command and looks with `check` at
    // what must not have changed. The names of the layers' types in the casts hold only because
    // each check runs on the document its own `make` has just set up.
    const struct {
        const char* name;
        int command;
        std::function<void(ZavoDoc*)> make;
        std::function<void(ZavoDoc*)> check;
    } cases[] = {
        {"raise the top shape", MainCommand::kDrawRaiseShape, [&](ZavoDoc* doc) { twoShapes(doc, 1); },
         [](ZavoDoc* doc) {
             EXPECT_EQ(std::string(static_cast<MeshLayer*>(doc->Layer(0))->Mesh()->Shape(1)->fName.Buffer()), "top");
         }},
        {"lower the bottom shape", MainCommand::kDrawLowerShape, [&](ZavoDoc* doc) { twoShapes(doc, 0); },
         [](ZavoDoc* doc) {
             EXPECT_EQ(std::string(static_cast<MeshLayer*>(doc->Layer(0))->Mesh()->Shape(0)->fName.Buffer()), "bottom");
         }},
        {"shy bones of a skeleton without any", MainCommand::kBoneHideShowShyBones,
         [](ZavoDoc* doc) {
             auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
             bones->SetDoc(doc);
             doc->AddLayer(bones);
             // A single ordinary bone, so the skeleton is not empty but has no shy bone to hide.
             // The check that it stays visible shows that the command does not take the other
             // bones along.
             bones->Skeleton()->AddBone(0);
             doc->SetSelLayer(bones, false, true);
         },
         [](ZavoDoc* doc) { EXPECT_FALSE(static_cast<BoneLayer*>(doc->SelLayer())->Skeleton()->Bone(0)->fHidden); }},
        {"the start time of a layer in an action", MainCommand::kAnimationSetLayerStartTime,
         [](ZavoDoc* doc) {
             // Puts the layer into an action. At frame 24 the command would set the offset to -23
             // on the main timeline; in an action it must stay 0.
             doc->Layer(0)->fCurrentAction = "Walk";
             doc->SetSelLayer(doc->Layer(0), false, true);
             doc->SetCurFrame(24, true, kMuteHonoured);
         },
         [](ZavoDoc* doc) { EXPECT_EQ(doc->Layer(0)->fTimingOffset, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZavoDoc* doc = NewDocument();
        c.make(doc);
        // The flag and the undo count are taken after `make`, so the edits made while building the
        // case are not mistaken for the command's own.
        doc->fDirty = false;
        const int steps = doc->fUndoCount;
        Command(c.command);
        EXPECT_EQ(doc->fUndoCount, steps + 1);
        EXPECT_TRUE(doc->fDirty);
        c.check(doc);
    }
}

// On a locked layer only the locked-layer alert shows: no keys dialog opens.
TEST_F(MainLayerCommandsTest, TheKeyDialogsStayClosedOnALockedLayer)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    ZavoLayer* audio = ZavoLayer::CreateLayer(LT_AUDIO);
    audio->SetDoc(doc);
    doc->AddLayer(audio);
    const struct {
        int command;
        ZavoLayer* layer;
    } cases[] = {
        {MainCommand::kAnimationRescaleKeyframes, FirstVectorLayer()},
        {MainCommand::kAnimationCopyCurrentFrame, FirstVectorLayer()},
        {MainCommand::kAnimationAudioLevel, audio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
        doc->SetSelLayer(c.layer, false, true);
        c.layer->fLocked = true;
        // Only an alert is given an answer and none is queued for a dialog, as the lock has to be
        // found before any dialog is built.
        Answer(PF_ModalAnswer::Button("alert", 0));
        Command(c.command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        c.layer->fLocked = false;
    }
}

// The layers panel stays usable while a key dialog is up: a layer it locks
// meanwhile is left alone at OK, the lock is told, and there is nothing to undo.
TEST_F(MainLayerCommandsTest, ALayerLockedWhileAKeyDialogIsUpIsLeftAloneAtOK)
{
    const ShippedResources resources;  // the dialogs' channel icons
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* audio = static_cast<AudioLayer*>(ZavoLayer::CreateLayer(LT_AUDIO));
    audio->SetDoc(doc);
    doc->AddLayer(audio);
    ZavoLayer* drawing = FirstVectorLayer();
    drawing->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    // The dialog is reached from the run itself: the panel is the content view, and the first
    // layer of its window is the dialog. The cast to the exact dialog class is then made and
    // checked in each case.
    const auto dialogOf = [](PF_ModalRun& run) { return static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0); };
    const struct {
        int command;
        ZavoLayer* layer;
        std::function<void(PF_Layer*)> fill;  // the whole document, or the level
    } cases[] = {
        {MainCommand::kAnimationRescaleKeyframes, drawing,
         [](PF_Layer* layer) {
             auto* dialog = dynamic_cast<ScaleKeysDlog*>(layer);
             ASSERT_NE(dialog, nullptr);
             dialog->WholeDocumentBox()->SetValue(true, false, true);
             // Doubles the end frame of the whole document, which would move the key at 12 further
             // out. The old end is read back through the dialog's own ReadFrame, so it is
             // understood in the same way as the dialog understands it.
             dialog->NewEndField()->SetValue(2 * ScaleKeysDlog::ReadFrame(dialog->EndField()->Value()), true, false);
         }},
        {MainCommand::kAnimationCopyCurrentFrame, drawing,
         [](PF_Layer* layer) {
             auto* dialog = dynamic_cast<CopyFrameDlog*>(layer);
             ASSERT_NE(dialog, nullptr);
             dialog->EntireDocumentBox()->SetValue(true, false, true);
             // Copying to frame 30 would add a key there, so the count of two on the drawing's
             // translation is what shows that the copy was not made.
             dialog->TargetField()->SetValue("30", false, false);
         }},
        {MainCommand::kAnimationAudioLevel, audio,
         [](PF_Layer* layer) {
             auto* dialog = dynamic_cast<AudioLevelDlog*>(layer);
             ASSERT_NE(dialog, nullptr);
             dialog->LevelField()->SetValue("5", false, false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        doc->SetSelLayer(c.layer, false, true);
        doc->SetCurFrame(12, true, kMuteHonoured);
        doc->fDirty = false;
        const int steps = doc->fUndoCount;
        // The order inside the callback matters: the dialog is filled in with a change that would
        // show, the layer is locked, and only then is OK sent. The lock must be found when OK is
        // handled, because it was not there when the dialog opened.
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Layer* dialog = dialogOf(run);
            c.fill(dialog);
            c.layer->fLocked = true;
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        Answer(PF_ModalAnswer::Button("alert", 0));  // the object is locked
        Command(c.command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(doc->fUndoCount, steps) << "nothing was done, so nothing is undone";
        EXPECT_FALSE(doc->fDirty);
        ASSERT_EQ(drawing->fTranslation.CountKeys(), 2);
        EXPECT_EQ(drawing->fTranslation.GetKeyWhen(1), 12);
        EXPECT_EQ(audio->fAudioLevel.CountKeys(), 1);
        // The first two cases use the same drawing, so it is unlocked and the remembered alert is
        // dropped. Otherwise the next dialog would not open, or its lock alert would be left out.
        c.layer->fLocked = false;
        ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
    }
}

// Random Line Width shows its widths on the layer while it is up; a lock
// the layers panel puts on the layer meanwhile stops further widths (with
// the lock alert) and OK then gives the layer back the widths it had.
TEST_F(MainLayerCommandsTest, ALayerLockedWhileRandomLineWidthIsUpGetsItsWidthsBack)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* drawing = FirstVectorLayer();
    for (const float x : {0.0f, 0.4f, 1.0f}) {
        PF_Vector2 at(x, x / 2);
        drawing->Mesh()->AddPoint(at, -1, 0);
    }
    // Reads the width of each point at frame 0 afresh, so the same lambda can be called before the
    // dialog, twice while it is up and once after it.
    const auto widths = [drawing] {
        std::vector<float> shown;
        for (int i = 0; i < drawing->Mesh()->CountPoints(); ++i)
            shown.push_back(drawing->Mesh()->Point(i)->fWidth.GetValue(0));
        return shown;
    };
    for (int i = 0; i < drawing->Mesh()->CountPoints(); ++i)
        drawing->Mesh()->Point(i)->fSelected = true;
    const std::vector<float> before = widths();
    doc->SetSelLayer(drawing, false, true);
    doc->fDirty = false;
    const int steps = doc->fUndoCount;
    std::vector<float> previewed, afterLockedEdit;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        auto* dialog = dynamic_cast<RandomThickness*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
        ASSERT_NE(dialog, nullptr);
        // The dialog has already put random widths on the layer when the callback begins, so this
        // takes the preview. The lock comes next, then an edit that would give new widths if it
        // got through; the widths read after it must equal the preview.
        previewed = widths();
        drawing->fLocked = true;
        dialog->MaximumField()->SetValue("400", false, false);
        PF_Message edited(6601);
        dialog->HandleMessage(&edited);
        afterLockedEdit = widths();
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    // One answer is queued for the whole run, the lock alert that the edit or OK brings up.
    Answer(PF_ModalAnswer::Button("alert", 0));  // the object is locked
    Command(MainCommand::kDrawRandomLineWidth);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // This comparison gives the others their worth: if the preview had not changed the widths,
    // finding them unchanged at the end would say nothing about giving them back.
    EXPECT_NE(previewed, before) << "the preview shows on the canvas";
    EXPECT_EQ(afterLockedEdit, previewed);
    EXPECT_EQ(widths(), before);
    EXPECT_EQ(doc->fUndoCount, steps) << "nothing was done, so nothing is undone";
    EXPECT_FALSE(doc->fDirty);
    drawing->fLocked = false;
    ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
}

// Show 3D Axes says what choosing it does next, in the window's menu bar too,
// also where a damaged strings file translates both texts to nothing.
TEST_F(MainLayerCommandsTest, TheAxesItemNamesWhatItWillDo)
{
    // The strings are defined before the window opens so that its menus are built with them. The
    // item must then fall back on the built-in English text, which the loop compares with.
    PF_App::gApp->DefineAppString("/Menus/View/Hide3DAxes", "");
    PF_App::gApp->DefineAppString("/Menus/View/Show3DAxes", "");
    OpenCommandWindow();
    NewDocument();
    for (const char* expected : {"Hide 3D Axes", "Show 3D Axes"}) {
        SCOPED_TRACE(expected);
        Command(MainCommand::kViewShow3DAxes);
        // The native item is looked up again after each command, in the seventh menu of the bar,
        // so that the text checked is what the user sees and not the program's own menu data. Only
        // the start of the text is compared, as more may follow the name.
        QAction* item = FindNative(NativeBar()->actions().at(6)->menu(), MainCommand::kViewShow3DAxes);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->text().startsWith(QString::fromUtf8(expected))) << item->text().toStdString();
    }
}

TEST_F(MainLayerCommandsTest, DesignModeRemembersTheFrameItLeft)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    // The first use is at frame 0, where there is no earlier frame to go back to, so it must stay
    // there. From 9 the command then goes to 0 and remembers 9, and the next one returns to it.
    // The remembered frame is kept after the return.
    Command(MainCommand::kViewDesignMode);
    EXPECT_EQ(doc->CurrentFrame(), 0);  // nothing remembered yet
    doc->SetCurFrame(9, true, kMuteHonoured);
    Command(MainCommand::kViewDesignMode);
    EXPECT_EQ(doc->CurrentFrame(), 0);
    Command(MainCommand::kViewDesignMode);
    EXPECT_EQ(doc->CurrentFrame(), 9);
    EXPECT_EQ(Layer()->fDesignModeFrame, 9);
}


// Leaving an action stays at the frame, shows the main timeline's keys again,
// clears the timeline's key selection and tells the panels which document changed.
TEST_F(MainLayerCommandsTest, ReturnToMainlineLeavesTheActionAtTheSameFrame)
{
    // Collects the document pointer that comes with each notice. The final comparison with a list
    // of exactly one entry checks both that the notice names the right document and that it is
    // sent only once.
    class LayerNotices : public PF_Handler {
    public:
        void HandleMessage(PF_Message* message) override { fDocs.push_back(message->GetPtr("ZavoDoc")); }
        std::vector<void*> fDocs;
    };
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    book->ActivatePose("Wave", true);
    doc->SetCurrentDocAction("Wave");
    // Keyed inside the action at frame 3. Since Keys follows the active action, its absence from
    // the text at the end shows that the book is really back on the main timeline.
    book->SwitchValues()->SetValue(3, "Layer 2");
    doc->SetCurFrame(5, true, kMuteHonoured);
    KeyTimeline timeline;
    Window()->fTimelineWnd = &timeline;
    LayerNotices notices;
    PF_NotificationCenter::DefaultCenter()->AddObserver(&notices, ZavoMessageId::kLayerChanged);
    gLog.clear();
    Command(MainCommand::kViewReturnToMainline);
    // The observer and the timeline are locals of this test, so both are taken out of the objects
    // that point at them before the checks, some of which could leave the test early.
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&notices, nullptr);
    Window()->fTimelineWnd = nullptr;
    EXPECT_STREQ(doc->CurrentDocAction().Buffer(), "");
    EXPECT_STREQ(book->CurrentAction(), "");
    EXPECT_EQ(doc->CurrentFrame(), 5);
    EXPECT_EQ(Keys(book), "0 Layer 1, 12 Layer 1, 14 Layer 2");
    EXPECT_NE(Joined(gLog).find("timeline deselect"), std::string::npos);
    EXPECT_EQ(notices.fDocs, (std::vector<void*>{doc}));
}
TEST_F(MainLayerCommandsTest, FlexiBindAndReleaseTouchOnlySelectedPoints)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = VectorLayerInBoneLayer(doc, "Rig");
    AddCurve(*layer->Mesh(), {{0, 0}, {1, 0}, {2, 0}}, false);
    M_Mesh* mesh = layer->Mesh();
    // All points start bound to bone 0. Flexible binding is stored as -2 and no binding as -1, so
    // point 2, which is not selected, must still read 0 after both commands.
    for (int i = 0; i < 3; ++i)
        mesh->Point(i)->fParent = 0;
    SelectPoints(*mesh, {0, 1});
    auto* rig = static_cast<BoneLayer*>(layer->Parent());
    rig->Skeleton()->Bone(0)->fSelected = true;
    Command(MainCommand::kBoneFlexiBindPoints);
    EXPECT_EQ(mesh->Point(0)->fParent, -2);
    EXPECT_EQ(mesh->Point(2)->fParent, 0);
    // Binding lets the bone selection go. The bone was selected in the layer above the drawing, so
    // the command has to reach the parent's skeleton and not only the mesh.
    EXPECT_FALSE(rig->Skeleton()->Bone(0)->fSelected);
    Command(MainCommand::kBoneReleasePoints);
    EXPECT_EQ(mesh->Point(1)->fParent, -1);
    EXPECT_EQ(mesh->Point(2)->fParent, 0);
}

TEST_F(MainLayerCommandsTest, BoneVisibilityFromADrawingActsOnTheBonesThatBindIt)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = VectorLayerInBoneLayer(doc, "Rig");
    auto* rig = static_cast<BoneLayer*>(layer->Parent());
    M_Skeleton* skeleton = rig->Skeleton();
    // VectorLayerInBoneLayer has already made bone 0, so this one gets index 1. The drawing stays
    // the current layer; the commands have to find the skeleton through its parent.
    skeleton->AddBone(0);
    skeleton->Bone(1)->fSelected = true;
    Command(MainCommand::kBoneHideSelectedBones);
    EXPECT_TRUE(skeleton->Bone(1)->fHidden);
    EXPECT_FALSE(skeleton->Bone(1)->fSelected);
    EXPECT_FALSE(skeleton->Bone(0)->fHidden);
    Command(MainCommand::kBoneShowAllBones);
    EXPECT_FALSE(skeleton->Bone(1)->fHidden);
}

TEST_F(MainLayerCommandsTest, AnImageLayerTakesTheSelectedBonesAsItsFlexiSubset)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* drawing = VectorLayerInBoneLayer(doc, "Rig");
    auto* rig = static_cast<BoneLayer*>(drawing->Parent());
    auto* image = ZavoLayer::CreateLayer(LT_IMAGE);
    image->SetDoc(doc);
    rig->AddLayer(image);
    doc->SetSelLayer(image, false, true);
    M_Skeleton* skeleton = rig->Skeleton();
    skeleton->AddBone(0);
    skeleton->AddBone(0);
    // The bones are selected as 2 and then 0, yet the ids are expected as 0 and 2: the list
    // follows the order of the skeleton and not the order of selecting. Bone 1 is left out.
    skeleton->Bone(2)->fSelected = true;
    skeleton->Bone(0)->fSelected = true;
    Command(MainCommand::kBoneCreateSmoothJointForBonePair);
    ASSERT_EQ(image->FlexiBoneCount(), 2);
    EXPECT_EQ(image->FlexiBoneIds()[0], 0);
    EXPECT_EQ(image->FlexiBoneIds()[1], 2);
    EXPECT_EQ(image->LayerParentBone(), -3);
    for (int i = 0; i < skeleton->CountBones(); ++i)
        skeleton->Bone(i)->fSelected = false;
    // Set back to "no bone" first, so that finding -3 afterwards shows that the second command
    // wrote it. With nothing selected the list of bones becomes empty, but the layer still counts
    // as bound to a subset.
    image->SetLayerParentBone(-1);
    Command(MainCommand::kBoneUseSelectedBonesForFlexiBinding);
    EXPECT_EQ(image->FlexiBoneCount(), 0);
    EXPECT_EQ(image->LayerParentBone(), -3);
}

TEST_F(MainLayerCommandsTest, AFlipBookBindsItsDrawingsPointsToItsOwnBonesAndUndoes)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    SwitchLayer* book = FlipBook(doc);
    // Here the bones are the book's own: a switch layer carries a skeleton too, and the drawing
    // shown inside it is bound to that one. The current layer is the book, so the command has to
    // find both the drawing's points and the bones from there.
    book->Skeleton()->AddBone(0);
    book->Skeleton()->Bone(0)->fSelected = true;
    auto* drawing = static_cast<MeshLayer*>(book->ActiveChild(0));
    ASSERT_NE(drawing, nullptr);
    AddCurve(*drawing->Mesh(), {{0, 0}, {1, 0}}, false);
    drawing->Mesh()->Point(0)->fParent = 0;
    SelectPoints(*drawing->Mesh(), {0});
    Layer()->UpdateMenus();
    const PF_MenuItem* item = Layer()->fMenuBar->FindItem(MainCommand::kBoneFlexiBindPoints);
    EXPECT_TRUE(item && item->fEnabled);
    Command(MainCommand::kBoneFlexiBindPoints);
    EXPECT_EQ(drawing->Mesh()->Point(0)->fParent, -2);
    EXPECT_FALSE(book->Skeleton()->Bone(0)->fSelected);
    Command(MainCommand::kEditUndo);
    // The layers are fetched again from the document after the undo, and no pointer from before it
    // is used, since undoing may put other layer objects in place of the old ones. The layer type
    // is checked before the result is used as a switch layer.
    auto* restored = static_cast<SwitchLayer*>(doc->SelLayer());
    ASSERT_TRUE(restored && restored->LayerType() == LT_SWITCH);
    ASSERT_EQ(restored->CountLayers(), 2);
    EXPECT_EQ(static_cast<MeshLayer*>(restored->ActiveChild(0))->Mesh()->Point(0)->fParent, 0);
    EXPECT_TRUE(restored->Skeleton()->Bone(0)->fSelected);
}

TEST_F(MainLayerCommandsTest, HideControlledBonesTogglesTheSettingWithoutASkeleton)
{
    OpenCommandWindow();
    NewDocument();
    const bool before = ZavoGlobals::HideControlledBones;
    Command(MainCommand::kBoneHideControlledBones);
    EXPECT_NE(ZavoGlobals::HideControlledBones, before);
    ZavoGlobals::HideControlledBones = before;  // the setting outlives the window
}

// The controlled bones hide and show with the setting, as the canvas hides
// them: bones driven in angle or position, or with dynamics on.
TEST_F(MainLayerCommandsTest, HideControlledBonesHidesTheBonesTheCanvasCountsAsControlled)
{
    // A bone counts as controlled when its angle or position follows another bone or its dynamics
    // are on. Following another bone in scale alone does not count. The first row is a free bone
    // with index 0, the one the others name as their control.
    const struct {
        const char* name;
        std::function<void(M_Bone*)> control;
        bool controlled;
    } kBones[] = {
        {"free", [](M_Bone*) {}, false},
        {"angle from bone 0", [](M_Bone* bone) { bone->fAngleControlParent = 0; }, true},
        {"position from bone 0", [](M_Bone* bone) { bone->fPosControlParent = 0; }, true},
        {"only its scale from bone 0", [](M_Bone* bone) { bone->fScaleControlParent = 0; }, false},
        {"dynamics on",
         [](M_Bone* bone) {
             // Both the key at frame 0 and the channel's current value are set, so the bone counts
             // as dynamic whichever of the two is read.
             bone->fBoneDynamics.SetValue(0, true);
             bone->fBoneDynamics.value = true;
         },
         true},
    };
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    auto* rig = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    rig->SetDoc(doc);
    doc->AddLayer(rig);
    M_Skeleton& skeleton = *rig->Skeleton();
    for (size_t i = 0; i < std::size(kBones); ++i) {
        M_Bone* bone = skeleton.AddBone(0);
        kBones[i].control(bone);
    }
    // All bones start selected, so letting one go can be seen. After the second pass, which shows
    // the bones again, the controlled ones must still be unselected: showing does not bring the
    // selection back.
    for (int i = 0; i < skeleton.CountBones(); ++i)
        skeleton.Bone(i)->fSelected = true;
    doc->SetSelLayer(rig, false, true);
    const bool before = ZavoGlobals::HideControlledBones;
    ZavoGlobals::HideControlledBones = false;
    for (const bool hidden : {true, false}) {
        Command(MainCommand::kBoneHideControlledBones);
        ASSERT_EQ(ZavoGlobals::HideControlledBones, hidden);
        for (size_t i = 0; i < std::size(kBones); ++i) {
            SCOPED_TRACE(kBones[i].name);
            const M_Bone* bone = skeleton.Bone(static_cast<int>(i));
            EXPECT_EQ(bone->fHidden, hidden && kBones[i].controlled);
            EXPECT_EQ(bone->fSelected, !kBones[i].controlled);  // a controlled bone is let go
        }
    }
    ZavoGlobals::HideControlledBones = before;  // the setting outlives the window
}

TEST_F(MainLayerCommandsTest, FreezingAtTheRestFrameKeysNothing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    SelectPoints(*mesh, {0, 1});
    // At frame 0 the position already has its key, so freezing there only writes over it and the
    // count stays at one. At frame 6 the same points get a second key.
    Command(MainCommand::kDrawFreezePoints);
    EXPECT_EQ(mesh->Point(0)->fAnimPos.CountKeys(), 1);
    doc->SetCurFrame(6, true, kMuteHonoured);
    Command(MainCommand::kDrawFreezeSelectedPoints);
    EXPECT_EQ(mesh->Point(0)->fAnimPos.CountKeys(), 2);
    EXPECT_EQ(mesh->Point(0)->fWidth.CountKeys(), 1);  // width 1 is left alone
}

// Point 0 is selected, point 1 shown and not selected, point 2 hidden.
TEST_F(MainLayerCommandsTest, EachFreezeCommandKeysItsOwnPoints)
{
    // The three flags in a row are for the three points in order. Freezing all points includes the
    // hidden one, freezing the visible ones leaves it out, and a point that is keyed has two keys
    // at the end, the one at frame 0 and the new one at 6.
    const struct {
        int command;
        bool keyed[3];
    } kCases[] = {
        {MainCommand::kDrawFreezePoints, {true, true, true}},
        {MainCommand::kDrawFreezeSelectedPoints, {true, false, false}},
        {MainCommand::kDrawFreezeVisiblePoints, {true, true, false}},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.command);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        M_Mesh* mesh = FirstVectorLayer()->Mesh();
        AddCurve(*mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
        SelectPoints(*mesh, {0});
        mesh->Point(2)->fHidden = true;
        doc->SetCurFrame(6, true, kMuteHonoured);
        Command(entry.command);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mesh->Point(i)->fAnimPos.CountKeys(), entry.keyed[i] ? 2 : 1) << "point " << i;
        delete fWindow;
        fWindow = nullptr;
    }
}

// Inside a frame-by-frame switch layer the freeze commands key the drawing's
// points: a locked drawing refuses them with the locked-layer alert.
TEST_F(MainLayerCommandsTest, FreezingPointsOfALockedDrawingIsRefused)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    FlipBook(doc);
    doc->SetCurFrame(12, true, kMuteHonoured);
    // The current layer is the book, and the context finds the drawing that is shown at frame 12
    // inside it. The lock is put on that drawing and not on the book, so a command that checks
    // only the current layer would miss it.
    ZavoLayer* drawing = CommandContext::FromDocument(doc).DrawingLayer();
    M_Mesh* mesh = CommandContext::FromDocument(doc).Mesh();
    ASSERT_NE(mesh, nullptr);
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    SelectPoints(*mesh, {0, 1});
    drawing->fLocked = true;
    for (int command : {MainCommand::kDrawFreezePoints, MainCommand::kDrawFreezeSelectedPoints,
                        MainCommand::kDrawFreezeVisiblePoints}) {
        SCOPED_TRACE(command);
        ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
        const int undo = doc->fUndoCount;
        Answer(PF_ModalAnswer::Button("alert", 0));
        Command(command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(doc->fUndoCount, undo);
        EXPECT_EQ(mesh->Point(0)->fAnimPos.CountKeys(), 1);
    }
    drawing->fLocked = false;
}

// Triangulating a drawing, switching a rig's bone groups, making a smart
// dial and pasting deep frames change the layer: a locked one refuses them with the locked-layer alert.
TEST_F(MainLayerCommandsTest, LayerCommandsLeaveALockedLayerAlone)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* drawing = FirstVectorLayer();
    auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    bones->SetDoc(doc);
    doc->AddLayer(bones);
    M_Bone* knob = bones->Skeleton()->AddBone(0);
    knob->SetName("Knob");
    knob->fSelected = true;
    M_BoneGroup* group = bones->Skeleton()->AddGroup();
    group->fEnabled = false;
    drawing->fTranslation.SetValue(10, PF_Vector3(10, 0, 0));
    const int keys = drawing->fTranslation.CountKeys();
    doc->SetSelLayer(drawing, false, true);
    // The frame is marked while the drawing is still unlocked and at frame 0, so the paste at
    // frame 5 has something to put down. Without a mark the last case would stop for want of one,
    // and the lock would not be tested.
    Command(MainCommand::kAnimationMarkCurrentFrame);
    doc->SetCurFrame(5, true, kMuteHonoured);
    const struct {
        int command;
        ZavoLayer* layer;
        // Tells whether the command got through in spite of the lock. For the drawing's keys it
        // compares with the count taken above, and for the dial either a constraint or a new name
        // would give it away.
        std::function<bool()> changed;
    } cases[] = {
        {MainCommand::kDrawTriangulate2DMesh, drawing, [&] { return drawing->ContinuousTriangulation(); }},
        {MainCommand::kBoneEnableAllKestrianBones, bones, [&] { return group->fEnabled; }},
        {MainCommand::kBoneMakeSmartBoneDial, bones, [&] { return knob->fConstraints || knob->Name() != "Knob"; }},
        {MainCommand::kAnimationDuplicateMarkedFrames, drawing,
         [&] { return drawing->fTranslation.CountKeys() != keys; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        doc->SetSelLayer(c.layer, false, true);
        c.layer->fLocked = true;
        ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
        const int undo = doc->fUndoCount;
        Answer(PF_ModalAnswer::Button("alert", 0));
        Command(c.command);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the lock is told";
        EXPECT_EQ(doc->fUndoCount, undo);
        EXPECT_FALSE(c.changed());
        c.layer->fLocked = false;
    }
}

// Binding the selected layers leaves a locked one among them as it was.
TEST_F(MainLayerCommandsTest, BindingSelectedLayersSkipsALockedOne)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* open = FirstVectorLayer();
    auto* locked = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
    locked->SetDoc(doc);
    doc->AddLayer(locked);
    locked->fLocked = true;
    // The last argument but one adds to the selection when true. The locked layer is selected
    // alone first and the open one added, which leaves both selected and the open one current.
    doc->SetSelLayer(locked, false, false);
    doc->SetSelLayer(open, true, false);
    ASSERT_EQ(doc->CountSelectedLayers(nullptr), 2);
    ASSERT_EQ(doc->SelLayer(), open);
    Command(MainCommand::kBoneFlexiBindLayer);
    EXPECT_EQ(open->LayerParentBone(), -2);
    EXPECT_EQ(locked->LayerParentBone(), -1);
}

// Release Layer lets the layer go of its bone; Release Layer And Points lets
// its points go of theirs too.
TEST_F(MainLayerCommandsTest, ReleasingALayerAndItsPointsUnbindsBoth)
{
    // Each row starts with the layer and both points bound to bone 0. A value of 0 for the points
    // therefore means they were left alone, as the commands for the layer only must do, while -1
    // and -2 are the values written for no binding and flexible binding.
    const struct {
        int command;
        int layerBone, pointBone;
    } kCases[] = {
        {MainCommand::kBoneReleaseLayer, -1, 0},
        {MainCommand::kBoneFlexiBindLayer, -2, 0},
        {MainCommand::kBoneReleaseLayerAndPoints, -1, -1},
    };
    OpenCommandWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.command);
        MeshLayer* drawing = VectorLayerInBoneLayer(NewDocument(), "Rig");
        drawing->SetLayerParentBone(0);
        AddCurve(*drawing->Mesh(), {{0, 0}, {1, 0}}, false);
        for (int i = 0; i < 2; ++i)
            drawing->Mesh()->Point(i)->fParent = 0;
        Command(entry.command);
        EXPECT_EQ(drawing->LayerParentBone(), entry.layerBone);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(drawing->Mesh()->Point(i)->fParent, entry.pointBone) << i;
    }
}

TEST_F(MainLayerCommandsTest, BonesAreFrozenAndResetAtTheLayerFrame)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Skeleton* skeleton = CurrentBoneLayersSkeleton(doc);
    skeleton->AddBone(0);
    skeleton->AddBone(0);
    // The second bone takes its angle from the first. Freezing must not key that angle, as a
    // controlled angle is not the bone's own, but its position is not controlled and does get a
    // key.
    skeleton->Bone(1)->fAngleControlParent = 0;
    doc->SetCurFrame(24, true, kMuteHonoured);
    Command(MainCommand::kBoneFreezePose);
    EXPECT_TRUE(skeleton->Bone(0)->fAnimAngle.HasKey(24));
    EXPECT_FALSE(skeleton->Bone(1)->fAnimAngle.HasKey(24));  // its angle follows another bone
    EXPECT_TRUE(skeleton->Bone(1)->fAnimPos.HasKey(24));
    skeleton->Bone(0)->fSelected = true;
    // Moved away from the rest angle on purpose after the freeze, so that the reset has something
    // to undo. Reset at frame 24 keys the value of frame 0 there.
    skeleton->Bone(0)->fAnimAngle.SetValue(24, 1.0f);
    Command(MainCommand::kBoneResetBone);
    EXPECT_FLOAT_EQ(skeleton->Bone(0)->fAnimAngle.GetValue(24), skeleton->Bone(0)->fAnimAngle.GetValue(0));
}

// Make Smart Bone Dial turns the selected bone into a dial on OK, and every
// viewport draws labels from then on, so the dial's own label shows.
TEST_F(MainLayerCommandsTest, MakeSmartBoneDialTurnsTheSelectedBoneAndLabelsEveryViewport)
{
    // The dialog keeps its last settings in static fields and writes them on OK, so they are saved
    // here and put back at the end for the tests that come after.
    const float minimum = SmartDialDlog::gMin, maximum = SmartDialDlog::gMax;
    const int duration = SmartDialDlog::gDuration;
    const bool separate = SmartDialDlog::gSeparateActions;
    const ShippedResources resources;  // the actions panel it shows
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Skeleton* skeleton = CurrentBoneLayersSkeleton(doc);
    skeleton->AddBone(0)->SetName("Arm");
    M_Bone* knob = skeleton->AddBone(0);
    knob->SetName("Knob");
    knob->fParent = 0;
    knob->fSelected = true;
    Layer()->CreateViewports(4, false, false);
    const auto views = [this] {
        return std::vector<ZavoView*>(Layer()->fViews.begin(), Layer()->fViews.begin() + MainLayer::ViewportCount(4));
    };
    // The label flag is taken off every viewport first. Otherwise the check at the end could pass
    // only because labels had been on from the start.
    for (ZavoView* view : views())
        view->SetQualityFlags(view->QualityFlags() & ~LDQ_LABELS);
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    }));
    Command(MainCommand::kBoneMakeSmartBoneDial);
    // The knob was a child of bone 0 and must have been cut loose. The command also limits its
    // turning, makes an action with the bone's name and makes that action current, while the other
    // bone gets no limits.
    EXPECT_EQ(knob->fParent, -1);
    EXPECT_TRUE(knob->fConstraints);
    EXPECT_NE(knob->fAnimAngle.ActionByName("Knob"), nullptr);
    EXPECT_FALSE(skeleton->Bone(0)->fConstraints);
    EXPECT_STREQ(doc->CurrentDocAction().Buffer(), "Knob");
    for (ZavoView* view : views())
        EXPECT_TRUE(view->QualityFlags() & LDQ_LABELS);
    SmartDialDlog::gMin = minimum;
    SmartDialDlog::gMax = maximum;
    SmartDialDlog::gDuration = duration;
    SmartDialDlog::gSeparateActions = separate;
}

TEST_F(MainLayerCommandsTest, ShowCurvesChangesTheSavedSettingOnlyWithOneViewport)
{
    OpenCommandWindow();
    NewDocument();
    ZavoGlobals::QualityFlags |= 2;
    // The flag is set both in the saved setting and in the view, so the first command turns it off
    // in both. With two viewports open, the second command may change only the view and has to
    // leave the saved value as it is.
    Layer()->fCurView->SetQualityFlags(Layer()->fCurView->QualityFlags() | 2);
    Command(MainCommand::kViewShowCurves);
    EXPECT_EQ(ZavoGlobals::QualityFlags & 2, 0);
    Command(MainCommand::kSideBySideView);
    ASSERT_NE(Layer()->fViews[1], nullptr);
    const int saved = ZavoGlobals::QualityFlags;
    Command(MainCommand::kViewShowCurves);
    EXPECT_EQ(ZavoGlobals::QualityFlags, saved);
}

TEST_F(MainLayerCommandsTest, ZoomNeedsAView)
{
    OpenCommandWindow();
    Command(MainCommand::kViewZoomIn);  // no document, no view: nothing happens
    NewDocument();
    ZavoView* view = Layer()->fCurView;
    const float zoom = view->Zoom();
    // Drawing that is still waiting is done before the passes are counted. After that each zoom
    // must cause exactly one more pass: none would mean a stale canvas and two a wasted redraw.
    ProcessEvents();
    const int passes = view->PassesDrawn();
    Command(MainCommand::kViewZoomIn);
    EXPECT_FLOAT_EQ(view->Zoom(), zoom * 2.0f);
    ProcessEvents();
    EXPECT_EQ(view->PassesDrawn(), passes + 1) << "the canvas shows the new zoom";
    Command(MainCommand::kViewZoomOut);
    EXPECT_FLOAT_EQ(view->Zoom(), zoom);
    ProcessEvents();
    EXPECT_EQ(view->PassesDrawn(), passes + 2);

    // At its ends the zoom stays within the view's own range: doubled for ever it
    // would become infinite, and halved to 0 it could not be doubled back.
    for (int i = 0; i < 200; ++i)
        Command(MainCommand::kViewZoomIn);
    // From the upper end 20 halvings are enough to reach the lower one: 10000 / 2^19 is about
    // 0.019 and 10000 / 2^20 about 0.0095, which is held to 0.01. The one step back up to 0.02
    // shows that the view did not get stuck there.
    EXPECT_FLOAT_EQ(view->Zoom(), 10000.0f);
    for (int i = 0; i < 400; ++i)
        Command(MainCommand::kViewZoomOut);
    EXPECT_FLOAT_EQ(view->Zoom(), 0.01f);
    Command(MainCommand::kViewZoomIn);
    EXPECT_FLOAT_EQ(view->Zoom(), 0.02f);
}

// A picture with an opaque square in its top left quarter on a clear ground:
// the smart warp layer outlines the square where the picture shows it and
// becomes the picture's warp mesh; a second time it does nothing.
TEST_F(MainLayerCommandsTest, ASmartWarpLayerOutlinesTheOpaquePartOfThePicture)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    // The process id in the name keeps test programs that run side by side from writing over each
    // other's picture.
    const std::string path = ::testing::TempDir() + "/warp_source_" + std::to_string(getpid()) + ".png";
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            picture.setPixelColor(x, y, QColor(200, 40, 40));
    }
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    auto* image = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
    image->SetDoc(doc);
    image->SetName("Face");
    doc->AddLayer(image);
    image->SetSourceImage(path.c_str());
    ASSERT_NE(image->Image(), nullptr);
    doc->SetSelLayer(image, false, true);
    const int layers = doc->CountLayers();
    Command(MainCommand::kDrawCreateSmartWarpLayer);
    ASSERT_EQ(doc->CountLayers(), layers + 1);
    auto* warp = dynamic_cast<MeshLayer*>(doc->SelLayer());
    ASSERT_NE(warp, nullptr);
    EXPECT_STREQ(warp->Name(), "Face (Warp)");
    EXPECT_TRUE(warp->IsEditOnly());
    EXPECT_TRUE(warp->ContinuousTriangulation());
    EXPECT_EQ(image->GetDistortionMeshLayer(), warp);
    EXPECT_TRUE(image->IsVisible());
    // The outline lies on the square: half the picture's width and height, up and left.
    PF_Vector2 low(1e6f, 1e6f), high(-1e6f, -1e6f);
    M_Mesh* mesh = warp->Mesh();
    ASSERT_GT(mesh->CountPoints(), 0);
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        const PF_Vector2 p = mesh->Point(i)->fAnimPos.GetValue(0);
        low = PF_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = PF_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    EXPECT_NEAR(high.x - low.x, image->fWidth / 2, image->fWidth * 0.05f);
    EXPECT_NEAR(high.y - low.y, image->fHeight / 2, image->fHeight * 0.05f);
    // The picture is centred on the origin with y pointing up. A square in the top left quarter
    // therefore has its middle a quarter of the width to the left and a quarter of the height up,
    // although the pixel rows are counted from the top.
    EXPECT_NEAR((high.x + low.x) / 2, -image->fWidth / 4, image->fWidth * 0.05f);
    EXPECT_NEAR((high.y + low.y) / 2, image->fHeight / 4, image->fHeight * 0.05f);
    // The trace dialog's alpha tracing grows the 32-pixel square by a pixel on
    // each side before it traces, and gives its remembered settings back.
    EXPECT_GT(high.x - low.x, image->fWidth * 33.0f / 64.0f);
    EXPECT_EQ(TraceDlog::gTraceMode, TraceDlog::kBlackAndWhite);
    EXPECT_EQ(TraceDlog::gThreshold, 128);
    // The first run left the new warp layer current, so the picture has to be selected again. The
    // command must then see that the picture has a warp mesh already and add nothing.
    doc->SetSelLayer(image, false, true);
    Command(MainCommand::kDrawCreateSmartWarpLayer);
    EXPECT_EQ(doc->CountLayers(), layers + 1);
}

// A picture with nothing opaque traces to no outline: the document stays as it was.
TEST_F(MainLayerCommandsTest, ASmartWarpOfAClearPictureChangesNothing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    const std::string path = ::testing::TempDir() + "/clear_source_" + std::to_string(getpid()) + ".png";
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    auto* image = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
    image->SetDoc(doc);
    doc->AddLayer(image);
    image->SetSourceImage(path.c_str());
    // The picture is hidden beforehand because tracing needs to work with it either way. When no
    // outline is found, the command must leave its visibility as it was and not simply show it.
    image->SetVisible(false);
    doc->SetSelLayer(image, false, true);
    doc->fDirty = false;
    const int layers = doc->CountLayers();
    Command(MainCommand::kDrawCreateSmartWarpLayer);
    EXPECT_EQ(doc->CountLayers(), layers);
    EXPECT_EQ(image->GetDistortionMeshLayer(), nullptr);
    EXPECT_FALSE(image->IsVisible()) << "left as the user had it";
    EXPECT_FALSE(doc->fDirty);
}

// Trace Image traces the dark parts into a layer named after the picture and
// hides the picture.
TEST_F(MainLayerCommandsTest, TraceImageTracesTheDarkPartsAndHidesThePicture)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    const std::string path = ::testing::TempDir() + "/trace_source_" + std::to_string(getpid()) + ".png";
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // A black square of 20 by 20 pixels in the middle of a white ground, clear of the edges, gives
    // the trace one closed outline and so at least one shape.
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 30; ++x)
            picture.setPixelColor(x, y, Qt::black);
    }
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    auto* image = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
    image->SetDoc(doc);
    image->SetName("Sketch");
    doc->AddLayer(image);
    image->SetSourceImage(path.c_str());
    doc->SetSelLayer(image, false, true);
    const int layers = doc->CountLayers();
    // The trace dialog traces when its OK is pressed.
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    }));
    Command(MainCommand::kDrawTraceImage);
    ASSERT_EQ(doc->CountLayers(), layers + 1);
    auto* traced = dynamic_cast<MeshLayer*>(doc->SelLayer());
    ASSERT_NE(traced, nullptr);
    EXPECT_STREQ(traced->Name(), "Sketch (Traced)");
    EXPECT_GE(traced->Mesh()->CountShapes(), 1);
    EXPECT_FALSE(image->IsVisible());
}

// Floating panels and scripts keep working while an editing dialog runs: a
// layer it works on that is deleted meanwhile is left alone when OK is
// pressed, and nothing is done (so nothing is undone).
// A document asked for while the tracking dialog holds the documents opens
// once it has ended, with its own frame, not the tracked one's.
TEST_F(MainLayerCommandsTest, ADocumentOpenedWhileTrackingKeepsItsFrame)
{
    const ShippedResources resources;
    OpenCommandWindow();
    const std::string other = ::testing::TempDir() + "/tracking_other_" + std::to_string(getpid()) + ".zavo";
    Send(MainCommand::kFileNew);
    // Save returns 0 when it succeeds. The changed flag is cleared afterwards so that the close
    // below does not stop to ask about saving.
    ASSERT_EQ(Window()->CurrentDocument()->Save(other.c_str(), 1, {}), 0);
    Window()->CurrentDocument()->fDirty = false;
    Send(MainCommand::kFileClose);
    ZavoDoc* doc = NewDocument();
    auto* movie = new ImageLayer;
    doc->AddLayer(movie);
    movie->fImagePath = PF_Path("/media/clip.mov");
    // The path only names a movie; no such file is read. The layer's image is given 8 by 8 pixels
    // at 32 bits by hand, and the size is set, so the layer has a picture for the dialog to work
    // with.
    ASSERT_EQ(const_cast<PF_BaseImage*>(movie->Image())->Initialize(8, 8, 32), 0);
    movie->SetSize(2, 2);
    TrackingPoint* point = movie->AddTrackingPoint(PF_Vector2(3, 4), 0);
    // The tracked stretch is frames 1 to 5 with a second position at 5, which gives the track some
    // motion. The document stands at frame 10, so a frame carried over to the newly opened
    // document would not be its own 0.
    point->fStartFrame = 1;
    point->fLastFrame = 5;
    point->fAnimPos.SetValue(5, PF_Vector2(5, 6));
    doc->SetSelLayer(doc->Layer(0), false, true);
    doc->SetCurFrame(10, false, kMuteHonoured);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        Window()->OnFileOpen(other.c_str(), false);  // as the library hands one over
        // The open is asked for while the dialog still works with the tracked document, so that
        // one has to stay current until the dialog has ended. The new document is looked for only
        // after the command has returned.
        EXPECT_EQ(Window()->CurrentDocument(), doc);
        PF_Message ok(PF_Dialog::kOK);
        static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
    }));
    Command(MainCommand::kAnimationTrackLayerToVideo);
    ZavoDoc* opened = Window()->CurrentDocument();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, doc);
    EXPECT_EQ(opened->CurrentFrame(), 0);
    std::remove(other.c_str());
}

TEST_F(MainLayerCommandsTest, EditingDialogsLeaveALayerDeletedWhileTheyRanAlone)
{
    const ShippedResources resources;  // the dialogs' channel icons
    OpenCommandWindow();
    const std::string picture = ::testing::TempDir() + "/deleted_trace_" + std::to_string(getpid()) + ".png";
    QImage dark(16, 16, QImage::Format_ARGB32);
    dark.fill(Qt::black);
    ASSERT_TRUE(dark.save(QString::fromStdString(picture)));
    // Each case makes its layers in a new document, makes one current and
    // names the layer the dialog loses; another layer stays.
    const auto vectorLayer = [](ZavoDoc* doc) {
        ZavoLayer* layer = doc->Layer(0);
        // A second blur key at 10 gives the copy and rescale dialogs something to act on. The
        // remaining layer's blur is counted at the end, to show that the change was not made to it
        // in place of the deleted layer.
        layer->fBlur.SetValue(10, 3.0f);
        doc->SetSelLayer(layer, false, true);
        return layer;
    };
    const auto boneLayer = [](ZavoDoc* doc) {
        auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        bones->SetDoc(doc);
        doc->AddLayer(bones);
        M_Bone* bone = bones->Skeleton()->AddBone(0);
        bone->SetName("Knob");
        bone->fSelected = true;
        doc->SetSelLayer(bones, false, true);
        return static_cast<ZavoLayer*>(bones);
    };
    const auto imageLayer = [&picture](ZavoDoc* doc) {
        auto* image = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
        image->SetDoc(doc);
        doc->AddLayer(image);
        image->SetSourceImage(picture.c_str());
        doc->SetSelLayer(image, false, true);
        return static_cast<ZavoLayer*>(image);
    };
    // A movie with a tracking point beside the current vector layer: the movie goes.
    const auto movieLayer = [](ZavoDoc* doc) {
        auto* movie = new ImageLayer;
        doc->AddLayer(movie);
        movie->fImagePath = PF_Path("/media/clip.mov");
        EXPECT_EQ(const_cast<PF_BaseImage*>(movie->Image())->Initialize(8, 8, 32), 0);
        movie->SetSize(2, 2);
        TrackingPoint* point = movie->AddTrackingPoint(PF_Vector2(3, 4), 0);
        point->fStartFrame = 1;
        point->fLastFrame = 5;
        point->fAnimPos.SetValue(5, PF_Vector2(5, 6));
        doc->SetSelLayer(doc->Layer(0), false, true);
        return static_cast<ZavoLayer*>(movie);
    };
    const struct {
        const char* name;
        int command;
        std::function<ZavoLayer*(ZavoDoc*)> make;
    } cases[] = {
        {"copy current frame", MainCommand::kAnimationCopyCurrentFrame, vectorLayer},
        {"rescale keyframes", MainCommand::kAnimationRescaleKeyframes, vectorLayer},
        {"smart bone dial", MainCommand::kBoneMakeSmartBoneDial, boneLayer},
        {"trace image", MainCommand::kDrawTraceImage, imageLayer},
        {"track layer to video", MainCommand::kAnimationTrackLayerToVideo, movieLayer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZavoDoc* doc = NewDocument();
        // A layer that is never named to the dialog and outlives it. If the dialog went by
        // position or fell back on another layer, the keys would turn up on this one.
        auto* kept = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
        kept->SetDoc(doc);
        doc->AddLayer(kept);
        ZavoLayer* doomed = c.make(doc);
        doc->SetCurFrame(10, false, kMuteHonoured);
        const int layers = doc->CountLayers();
        int steps = -1;
        bool opened = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            opened = true;
            // The delete comes before OK and is an undo step of its own, so the count is taken
            // between the two. The dialog has to notice at OK that its layer is gone, before it
            // prepares a step.
            ScriptInterface(doc, nullptr).DeleteLayer(doomed);
            steps = doc->fUndoCount;
            PF_Message ok(PF_Dialog::kOK);
            static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
        }));
        Command(c.command);
        ASSERT_TRUE(opened);
        EXPECT_EQ(doc->CountLayers(), layers - 1);
        EXPECT_EQ(doc->fUndoCount, steps) << "nothing was done, so nothing is undone";
        EXPECT_EQ(kept->fTranslation.CountKeys(), 1);
        EXPECT_EQ(kept->fBlur.CountKeys(), 1);
    }
    std::remove(picture.c_str());
}


// A group whose animated layer order is off keeps it off through a save and
// reopen when a command keys its channels all at once: a second key in the
// unused order would turn the option on when the file is read.
TEST_F(MainLayerCommandsTest, KeyingAllChannelsLeavesAnUnusedLayerOrderOffOnReopen)
{
    const ShippedResources resources;  // the copy dialog's channel icons
    OpenCommandWindow();
    // Queues the answer for one copy dialog: the whole document, or one layer with every row
    // ticked. RowBox returns null after the last row, which ends the loop. The target frame is 30,
    // where no channel has a key, so each copied channel gains one.
    const auto answerCopyFrame = [](bool entireDocument) {
        Answer(PF_ModalAnswer::Callback("dialog", [entireDocument](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<CopyFrameDlog*>(window->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            dialog->EntireDocumentBox()->SetValue(entireDocument, false, true);
            for (int i = 0; !entireDocument && dialog->RowBox(i); ++i)
                dialog->RowBox(i)->SetValue(true, false, false);
            dialog->TargetField()->SetValue("30", false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
    };
    const struct {
        const char* name;
        std::function<void(ZavoDoc*, GroupLayer* group, GroupLayer* ordered)> run;
    } cases[] = {
        {"reset all channels",
         [&](ZavoDoc*, GroupLayer*, GroupLayer*) {
             Answer(PF_ModalAnswer::Button("alert", 1));
             Command(MainCommand::kAnimationResetAllChannels);
         }},
        {"copy frame, entire document",
         [&](ZavoDoc*, GroupLayer*, GroupLayer*) {
             answerCopyFrame(true);
             Command(MainCommand::kAnimationCopyCurrentFrame);
         }},
        {"copy frame, every row of the layer",
         [&](ZavoDoc*, GroupLayer*, GroupLayer*) {
             answerCopyFrame(false);
             Command(MainCommand::kAnimationCopyCurrentFrame);
         }},
        {"duplicate marked frames from an ordered group",
         [&](ZavoDoc* doc, GroupLayer* group, GroupLayer* ordered) {
             // The source group uses its layer order and has a key for it at 12, the target group
             // does not. The paste must not carry that channel over to a group where the option is
             // off.
             doc->SetSelLayer(ordered, false, true);
             Command(MainCommand::kAnimationMarkCurrentFrame);
             doc->SetSelLayer(group, false, true);
             doc->SetCurFrame(30, true, kMuteHonoured);
             Command(MainCommand::kAnimationDuplicateMarkedFrames);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZavoDoc* doc = NewDocument();
        const auto addGroup = [doc](const char* name) {
            auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
            group->SetName(name);
            group->SetDoc(doc);
            doc->AddLayer(group);
            return group;
        };
        GroupLayer* ordered = addGroup("Ordered");
        ordered->EnableLayerOrdering(true);
        ordered->GetLayerOrdering()->SetValue(12, "");
        GroupLayer* group = addGroup("Group");
        group->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
        doc->SetSelLayer(group, false, true);
        doc->SetCurFrame(12, true, kMuteHonoured);
        c.run(doc, group, ordered);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        // Being off in memory is not enough. The file does not need to hold more than the extra
        // key for the option to come back on, so the document is also saved, loaded into a second
        // one and checked there.
        EXPECT_FALSE(group->IsLayerOrderingEnabled());
        const std::string path = At("order.zavoproj");
        ASSERT_EQ(doc->Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
        ZavoDoc reopened;
        ASSERT_TRUE(reopened.Load(path.c_str(), false, false, nullptr));
        // "Group" was added after "Ordered", so it is the last layer of the document that was
        // read. The name is checked before the cast to be sure that the right layer is looked at.
        const ZavoLayer* read = reopened.Layer(reopened.CountLayers() - 1);
        ASSERT_STREQ(read->Name(), "Group");
        EXPECT_FALSE(static_cast<const GroupLayer*>(read)->IsLayerOrderingEnabled());
    }
}

// A layer shifted in time still shows the document's frame after a command
// that keys it and evaluates it again, not that frame shifted twice.
TEST_F(MainLayerCommandsTest, KeyingAShiftedLayerLeavesItAtTheDocumentsFrame)
{
    const struct {
        int command;
        bool bones;
    } kCases[] = {
        {MainCommand::kDrawFreezePoints, false},         {MainCommand::kDrawFreezeSelectedPoints, false},
        {MainCommand::kDrawFreezeVisiblePoints, false},  {MainCommand::kAnimationAddKeyframe, false},
        {MainCommand::kAnimationResetAllChannels, false}, {MainCommand::kBoneFreezePose, true},
        {MainCommand::kBoneFreezeSelectedBones, true},    {MainCommand::kBoneFreezeVisibleBones, true},
        {MainCommand::kBoneResetBone, true},              {MainCommand::kBoneResetAllBones, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        ZavoLayer* layer = FirstVectorLayer();
        if (c.bones) {
            auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
            bones->SetDoc(doc);
            doc->AddLayer(bones);
            doc->SetSelLayer(bones, false, true);
            bones->Skeleton()->AddBone(0);
            bones->Skeleton()->Bone(0)->fSelected = true;
            layer = bones;
        } else {
            M_Mesh* mesh = FirstVectorLayer()->Mesh();
            AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
            SelectPoints(*mesh, {0, 1});
        }
        layer->SetTimingOffset(5);
        // The layer's own frame is the document's plus the offset, 10 + 5 = 15. A command that
        // passed this result on as if it were the document's frame would leave the layer at 20.
        doc->SetCurFrame(10, false, kMuteHonoured);
        ASSERT_EQ(layer->CurFrame(), 15);
        Command(c.command);
        EXPECT_EQ(layer->CurFrame(), 15);
        delete fWindow;
        fWindow = nullptr;
    }
}

// At the document's frame 0 a layer shifted in time shows its own frame 0:
// the commands key it there and leave it there, not at its offset.
TEST_F(MainLayerCommandsTest, AtFrameZeroAShiftedLayerIsKeyedAndShownAtItsFrameZero)
{
    // A negative curvature in the table stands for "as it was before", since setting the start
    // time has no business with the points. For the peak the value must be 0 at the layer's frame
    // 0, not at frame 5.
    const struct {
        int command;
        float curvature;  // of the middle point at frame 0 afterwards
    } kCases[] = {
        {MainCommand::kDrawPeak, 0.0f},
        {MainCommand::kAnimationSetLayerStartTime, -1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        OpenCommandWindow();
        ZavoDoc* doc = NewDocument();
        MeshLayer* layer = FirstVectorLayer();
        M_Mesh* mesh = layer->Mesh();
        AddCurve(*mesh, {{0, 0}, {1, 0}, {2, 1}}, false);
        SelectPoints(*mesh, {1});
        const float before = mesh->Curve(0)->GetCurvature(1, 0);
        layer->SetTimingOffset(5);
        // The offset of 5 is not added at the document's frame 0: frame 0 is the rest frame for
        // every layer, shifted or not.
        doc->SetCurFrame(0, false, kMuteHonoured);
        Command(c.command);
        EXPECT_FLOAT_EQ(mesh->Curve(0)->GetCurvature(1, 0), c.curvature < 0.0f ? before : c.curvature);
        EXPECT_EQ(layer->CurFrame(), 0);
        delete fWindow;
        fWindow = nullptr;
    }
}

// A document closed from its tab while an editing dialog over it is up
// stays open while the dialog goes on with it; the close follows once it has
// ended, with its save question (Cancel keeps the document here).
TEST_F(MainLayerCommandsTest, ADocumentClosedFromItsTabWhileAnEditingDialogIsUpWaitsForTheDialog)
{
    OpenCommandWindow();
    const std::string picture = ::testing::TempDir() + "/held_trace_" + std::to_string(getpid()) + ".png";
    QImage dark(8, 8, QImage::Format_ARGB32);
    dark.fill(Qt::black);
    ASSERT_TRUE(dark.save(QString::fromStdString(picture)));
    const struct {
        int command;
        int layerType;
    } kCases[] = {{MainCommand::kAnimationAudioLevel, LT_AUDIO},
                  {MainCommand::kDrawTraceImage, LT_IMAGE},
                  {MainCommand::kDrawRandomLineWidth, LT_VECTOR}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        ZavoDoc* doc = NewDocument();
        ZavoLayer* layer = ZavoLayer::CreateLayer(c.layerType);
        layer->SetDoc(doc);
        doc->AddLayer(layer);
        if (c.layerType == LT_IMAGE)
            static_cast<ImageLayer*>(layer)->SetSourceImage(picture.c_str());
        doc->SetSelLayer(layer, false, true);
        doc->fDirty = false;
        const int documents = Window()->DocumentCount();
        // The close is asked for in the same way as from a tab, by a notice with the document in
        // it. Events are then served while the dialog is still up, which gives a close that was
        // merely put off a chance to come too early; OK is sent only after that.
        Answer(PF_ModalAnswer::Callback("dialog", [doc](PF_ModalRun& run) {
            PF_Message notice(AppNotice::kDocumentClosed);
            notice.SetPtr("ZavoDoc", doc);
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
            ProcessEvents();
            PF_Message ok(PF_Dialog::kOK);
            static_cast<PFi_ContentView*>(run.fPanel)->Window()->HandleMessage(&ok);
        }));
        Answer(PF_ModalAnswer::Button("alert", 2));  // Cancel, when the close asks to save the edited document
        Command(c.command);
        // Serves the events once more now that the dialog has ended, so that the waiting close can
        // run. The dialog has edited the document, so the close asks about saving and uses up the
        // queued Cancel.
        ProcessEvents();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(Window()->DocumentCount(), documents);
        EXPECT_EQ(Window()->CurrentDocument(), doc);
    }
    std::remove(picture.c_str());
}
