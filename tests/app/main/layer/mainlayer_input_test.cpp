// The main layer's keys, pointer and drops, on the harness clock.
#include "mainlayercommandstest.h"

#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_clock.h"
#include "pf_dragiteminfo.h"
#include "pf_keys.h"
#include "pf_modalanswers.h"
#include "pf_smartalert.h"
#include "pf_stringlist.h"
#include "pf_textcontrol.h"
#include "scriptmanager.h"
#include "squaretone.h"
#include "toolscript.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

PF_Point InsideFirstViewport(MainLayer* layer)
{
    const PF_Rect frame = layer->fViews[0]->Frame();
    return PF_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
}

bool Logged(const std::string& line)
{
    return std::find(gLog.begin(), gLog.end(), line) != gLog.end();
}

// Gives `layer` its first action, the pose "Smile" (a turn at frame 1), keyed by "s".
void GiveSmilePose(MeshLayer* layer)
{
    layer->ActivatePose("Smile", true);
    layer->fRotationZ.SetValue(1, 10.0f);
    layer->ActivatePose(nullptr, false);
    layer->fActionPoses[0] = 'S';
}

}  // namespace

TEST_F(MainLayerCommandsTest, ASpaceTapTogglesPlaybackAndAHoldDoesNot)
{
    const struct {
        const char* name;
        double held;
        bool click;
        bool plays;
    } kCases[] = {
        {"tap", 0.5, false, true},
        {"hold", 1.5, false, false},
        {"tap with a click", 0.2, true, false},
    };
    OpenCommandWindow();
    NewDocument();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        gLog.clear();
        Layer()->OnKeyDown(' ', 0, ' ');
        if (entry.click)
            Layer()->OnMouseDown(InsideFirstViewport(Layer()), 1, 0, nullptr);
        Advance(entry.held);
        Layer()->OnKeyUp(' ', 0, ' ');
        EXPECT_EQ(Logged("layer 1104"), entry.plays);
        EXPECT_FALSE(Layer()->fSpaceDown);
        if (Layer()->fPlaying) {
            // The press during playback stops it; its release starts nothing.
            gLog.clear();
            Layer()->OnKeyDown(' ', 0, ' ');
            Layer()->OnKeyUp(' ', 0, ' ');
            EXPECT_TRUE(Logged("layer 1103"));
            EXPECT_FALSE(Logged("layer 1104"));
        }
    }
}

// With the space bar held a press on the canvas navigates instead of reaching
// the tool.
TEST_F(MainLayerCommandsTest, AHeldSpaceBarMakesACanvasPressPan)
{
    OpenCommandWindow();
    NewDocument();
    ZavoView* canvas = Layer()->fViews[0];
    ASSERT_NE(canvas, nullptr);
    const PF_Rect frame = canvas->Frame();
    const PF_Point where((frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2);
    Layer()->OnKeyDown(' ', 0, ' ');
    Advance(1.5);
    canvas->OnMouseDown(where, 1, 0, nullptr);
    EXPECT_TRUE(canvas->fPanDrag);
    EXPECT_FALSE(canvas->fToolMouseDown);
    canvas->OnMouseUp(where, 1, 0, nullptr);
    Layer()->OnKeyUp(' ', 0, ' ');
    EXPECT_FALSE(canvas->fPanDrag);
}

// Each canvas asks its own window: with a second document window opened
// after it, the first window's held space bar still pans its canvas, and it
// plays and shows its viewports by itself.
TEST_F(MainLayerCommandsTest, EachCanvasHearsItsOwnWindowsSpaceBarAndPlayback)
{
    OpenCommandWindow();
    NewDocument();
    TestWnd* first = Window();
    OpenCommandWindow();
    NewDocument();
    TestWnd* second = Window();
    Advance(0.5);  // the windows settle which of them is in front
    fWindow = first;
    ZavoView* canvas = Layer()->fViews[0];
    ASSERT_NE(canvas, nullptr);
    const PF_Rect frame = canvas->Frame();
    const PF_Point where((frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2);
    const auto pressHoldingSpace = [&] {
        Layer()->OnKeyDown(' ', 0, ' ');
        canvas->OnMouseDown(where, 1, 0, nullptr);
        const bool panned = canvas->fPanDrag && !canvas->fToolMouseDown;
        canvas->OnMouseUp(where, 1, 0, nullptr);
        Layer()->ForgetHeldSpaceBar();
        return panned;
    };
    EXPECT_TRUE(pressHoldingSpace());

    second->fMainLayer->fPlaying = true;
    EXPECT_FALSE(ZavoView::sPlaying(*canvas));
    EXPECT_TRUE(ZavoView::sPlaying(*second->fMainLayer->fViews[0]));
    canvas->DrawPendingPass();
    const int drawn = canvas->PassesDrawn();
    PF_Message redraw(ZavoView::kRedrawMessage);
    canvas->HandleMessage(&redraw);  // not held back by the other window's playback
    canvas->DrawPendingPass();
    EXPECT_GT(canvas->PassesDrawn(), drawn);
    second->fMainLayer->fPlaying = false;

    fWindow = second;
    CloseWindow();
    fWindow = first;
    EXPECT_TRUE(pressHoldingSpace());  // the window opened last has gone
}

// The space bar's release goes to another window when the user switches
// away holding it: the canvas goes back to the tool, not on panning.
TEST_F(MainLayerCommandsTest, ASpaceBarHeldAsTheWindowGoesToTheBackPansNoMore)
{
    OpenCommandWindow();
    NewDocument();
    ZavoView* canvas = Layer()->fViews[0];
    ASSERT_NE(canvas, nullptr);
    const PF_Rect frame = canvas->Frame();
    const PF_Point where((frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2);
    Layer()->OnKeyDown(' ', 0, ' ');
    Window()->OnDeactivateWindow();
    EXPECT_FALSE(Layer()->fSpaceDown);
    canvas->OnMouseDown(where, 1, 0, nullptr);
    EXPECT_FALSE(canvas->fPanDrag);
    canvas->OnMouseUp(where, 1, 0, nullptr);
}

TEST_F(MainLayerCommandsTest, AToolKeyHeldTwoSecondsOrForAClickOnlyBorrowsItsTool)
{
    OpenCommandWindow();
    NewDocument();
    ScriptManager scripts;  // tools without tables: their keys reach no script
    std::vector<std::unique_ptr<ToolScript>> tools;
    for (const char* name : {"PF_Select", "PF_Pan"}) {
        tools.push_back(std::make_unique<ToolScript>(&scripts));
        tools.back()->fTableName = name;
        tools.back()->fKey = name[3] == 'S' ? 's' : 'p';
        Layer()->fRelevantTools.push_back(tools.back().get());
    }
    // A key held two seconds or more, or held for a click, only borrows its
    // tool. The holds start 0.9 s into a second: in whole seconds, 1.5 s
    // held from there would count as two.
    const struct {
        const char* name;
        double held;
        bool click;
        bool back;
    } kCases[] = {
        {"tap", 0.1, false, false},
        {"held 1.5 s", 1.5, false, false},
        {"held 2.5 s", 2.5, false, true},
        {"held with a click", 0.1, true, true},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        Layer()->ActivateTool(tools[0].get());
        Advance(std::ceil(PF_ClockNow()) + 0.9 - PF_ClockNow());
        gLog.clear();
        Layer()->OnKeyDown('p', 0, 'p');
        EXPECT_TRUE(Logged("tool PF_Pan"));
        if (entry.click)
            Layer()->OnMouseDown(InsideFirstViewport(Layer()), 1, 0, nullptr);
        Advance(entry.held);
        Layer()->OnKeyUp('p', 0, 'p');
        EXPECT_EQ(Logged("layer 3019"), entry.back);
        if (entry.click)
            Layer()->OnMouseUp(InsideFirstViewport(Layer()), 1, 0, nullptr);
    }
    Layer()->ActivateTool(nullptr);
}

TEST_F(MainLayerCommandsTest, SelectedTimelineKeysTakeDeleteAndEscape)
{
    OpenCommandWindow();
    NewDocument();
    KeyTimeline timeline;
    Window()->fTimelineWnd = &timeline;
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    const struct {
        int key;
        int selected;
        const char* expected;
    } kCases[] = {
        {PF_Key::Delete, 2, "timeline 3256"},
        {PF_Key::Backspace, 2, "timeline 3256"},
        {PF_Key::Escape, 2, "timeline deselect, timeline 1006"},
        {PF_Key::Escape, 0, "layer 3262"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.key);
        timeline.fSelectedKeys = entry.selected;
        gLog.clear();
        Layer()->OnKeyDown(entry.key, 0, entry.key);
        EXPECT_EQ(Joined(gLog), entry.expected);
    }
    Window()->fTimelineWnd = nullptr;
}

TEST_F(MainLayerCommandsTest, ReturnDeselectsOnlyInTheClassicLayout)
{
    const struct {
        bool classic;
        bool deselects;
    } kCases[] = {{false, false}, {true, true}};
    OpenCommandWindow();
    NewDocument();
    for (const auto& entry : kCases) {
        ZavoGlobals::ClassicPointEditingKeys = entry.classic;
        gLog.clear();
        Layer()->OnKeyDown(PF_Key::Return, 0, PF_Key::Return);
        EXPECT_EQ(Logged("layer 3262"), entry.deselects);
        gLog.clear();
        Layer()->OnKeyDown(-51, 0, -51);
        EXPECT_TRUE(Logged("layer 3262"));
    }
}

// Return binds points in the standard layout; in the classic one a space tap
// does, with the add-point tool on frame 0, and plays nothing.
TEST_F(MainLayerCommandsTest, TheBindKeyReachesTheToolFromReturnOrASpaceTap)
{
    OpenCommandWindow();
    NewDocument();
    ScriptManager scripts;
    const std::string path = "/tmp/zavo_bindtool_" + std::to_string(getpid()) + ".lua";
    std::ofstream(path) << "ScriptName = \"PF_AddPoint\"\nPF_AddPoint = {}\nheard = ''\n"
                           "function PF_AddPoint:OnMouseDown(si, ev) end\n"
                           "function PF_AddPoint:OnKeyDown(si, ev)\n"
                           "  heard = heard .. ev.keyCode .. ':' .. string.byte(ev.key .. '\\0') .. ' '\n"
                           "  return true\nend\n";
    const std::unique_ptr<ToolScript> tool = scripts.LoadToolScript(path.c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(tool);
    Layer()->ActivateTool(tool.get());
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    const struct {
        const char* name;
        bool classic;
        int key;
        const char* heard;
        bool plays;
    } kCases[] = {
        {"Return, standard", false, Qt::Key_Return, "-50:206 ", false},
        {"space tap, classic", true, Qt::Key_Space, "-50:206 ", false},
        {"space tap, standard", false, Qt::Key_Space, "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZavoGlobals::ClassicPointEditingKeys = c.classic;
        lua_pushstring(scripts.State(), "");
        lua_setglobal(scripts.State(), "heard");
        gLog.clear();
        const QString text = c.key == Qt::Key_Space ? QString(" ") : QString("\r");
        Key(content, c.key, Qt::NoModifier, text);
        Advance(0.2);
        KeyUp(content, c.key, Qt::NoModifier, text);
        lua_getglobal(scripts.State(), "heard");
        EXPECT_STREQ(lua_tostring(scripts.State(), -1), c.heard);
        lua_pop(scripts.State(), 1);
        EXPECT_EQ(Logged("layer 1104"), c.plays);
        EXPECT_FALSE(Logged("layer 3262")) << "nothing is deselected";
        if (Layer()->fPlaying)
            Command(MainCommand::kPlayStop);
    }
    Layer()->ActivateTool(nullptr);
}

TEST_F(MainLayerCommandsTest, ArrowsStepThroughTime)
{
    const struct {
        int key;
        unsigned modifiers;
        const char* expected;
    } kCases[] = {
        {PF_Key::Right, 0, "layer 1105"}, {PF_Key::Right, PF_Modifier::Shift, ""},
        {PF_Key::Left, 0, ""},            {PF_Key::Tab, 0, "layer 3264"},
    };
    OpenCommandWindow();
    NewDocument();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.key);
        gLog.clear();
        Layer()->OnKeyDown(entry.key, entry.modifiers, entry.key);
        std::vector<std::string> watched;
        for (const std::string& line : gLog) {
            if (line == "layer 1105" || line == "layer 3264")
                watched.push_back(line);
        }
        EXPECT_EQ(Joined(watched), entry.expected);
    }
}

// Tab typed in the window reaches a tool that takes it (Select Shape passes
// its pick down through overlapping shapes); only a tool that leaves it
// has Tab select the connected points.
TEST_F(MainLayerCommandsTest, TabGoesToAToolThatTakesItElseSelectsConnected)
{
    OpenCommandWindow();
    NewDocument();
    ScriptManager scripts;
    const std::string path = "/tmp/zavo_tabtool_" + std::to_string(getpid()) + ".lua";
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        std::ofstream(path) << "ScriptName = \"TabTool\"\nTabTool = {}\ntabs = 0\n"
                               "function TabTool:OnMouseDown(si, ev) end\n"
                               "function TabTool:OnKeyDown(si, ev)\n"
                               "  if ev.keyCode == PF.GUI.KEY_TAB then tabs = tabs + 1 end\n"
                               "  return "
                            << (takes ? "true" : "false") << "\nend\n";
        const std::unique_ptr<ToolScript> tool = scripts.LoadToolScript(path.c_str());
        std::remove(path.c_str());
        ASSERT_TRUE(tool);
        Layer()->ActivateTool(tool.get());
        gLog.clear();
        Key(static_cast<QWidget*>(Window()->fSystemWindow), Qt::Key_Tab);
        lua_getglobal(scripts.State(), "tabs");
        EXPECT_EQ(lua_tointeger(scripts.State(), -1), 1) << "the tool hears Tab";
        lua_pop(scripts.State(), 1);
        EXPECT_EQ(Logged("layer 3264"), !takes);
        Layer()->ActivateTool(nullptr);
    }
}

// A tool's key may close the document (or the user may, from the document
// tabs, while the tool waits on a question): the layer then asks nothing of it.
TEST_F(MainLayerCommandsTest, AToolKeyThatClosesTheDocumentLeavesTheLayerWithoutOne)
{
    OpenCommandWindow();
    NewDocument()->fDirty = false;
    static PF_Wnd* window = nullptr;
    window = Window();
    const lua_CFunction closeDocument = [](lua_State*) {
        PF_Message close(MainCommand::kFileClose);
        return window->HandleMessage(&close), 0;
    };
    ScriptManager scripts;
    lua_register(scripts.State(), "closeDocument", closeDocument);
    const std::string path = "/tmp/zavo_closingtool_" + std::to_string(getpid()) + ".lua";
    std::ofstream(path) << "ScriptName = \"ClosingTool\"\nClosingTool = {}\n"
                           "function ClosingTool:OnMouseDown(si, ev) end\n"
                           "function ClosingTool:OnKeyDown(si, ev) closeDocument() return true end\n";
    const std::unique_ptr<ToolScript> tool = scripts.LoadToolScript(path.c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(tool);
    Layer()->ActivateTool(tool.get());
    Key(static_cast<QWidget*>(Window()->fSystemWindow), Qt::Key_Tab);
    EXPECT_EQ(Window()->CurrentDocument(), nullptr);
    EXPECT_EQ(Layer()->fDoc, nullptr);
    Layer()->ActivateTool(nullptr);
}

TEST_F(MainLayerCommandsTest, DroppedFilesOpenTheFirstOrImportAll)
{
    OpenCommandWindow();
    PF_StringList paths;
    for (const char* path : {"/nowhere/a.zavo", "/nowhere/b.png", "/nowhere/c.wav"})
        paths.Add(path);
    gLog.clear();
    Layer()->MainLayer::OnFileDrop(paths, PF_Point(10, 10), 0);
    EXPECT_EQ(Joined(gLog), "layer 3111 /nowhere/a.zavo");
    NewDocument();
    // Without a layers panel the imports stop before they look for the files.
    Window()->fParts = ZavoWndParts();
    gLog.clear();
    Logger()->fMessages.clear();
    Layer()->MainLayer::OnFileDrop(paths, PF_Point(10, 10), 0);
    EXPECT_EQ(Joined(gLog), "layer 3685, layer 3140");
    const PF_Message* files = Logger()->fMessages.back().GetMessage("path");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->CountKeys(), 3);
}

TEST_F(MainLayerCommandsTest, ImagesAreTakenOverTheViewportsOnly)
{
    OpenCommandWindow();
    NewDocument();
    PFDragItemInfo drag;
    drag.fOperations = kPFDragOperationCopy;
    drag.fItems.push_back(PFDragItem{PFDragItem::kImage, ""});
    const PF_Point inside = InsideFirstViewport(Layer());
    EXPECT_EQ(Layer()->DropTargetDragOpForPoint(drag, inside, 0), kPFDragOperationCopy);
    EXPECT_TRUE(Layer()->fDropHighlight);
    EXPECT_EQ(Layer()->DropTargetDragOpForPoint(drag, PF_Point(inside.x, 1), 0), 0);
    EXPECT_FALSE(Layer()->fDropHighlight);
    EXPECT_FALSE(Layer()->DropTargetDoDrop(drag, PF_Point(inside.x, 1), 0));
    gLog.clear();
    ZavoGlobals::EditableFilesDir = "";
    Answer(PF_ModalAnswer::Button("alert", 0));  // the report that the drag holds no picture
    EXPECT_TRUE(Layer()->DropTargetDoDrop(drag, inside, 0));
    EXPECT_EQ(Joined(gLog), "layer 3022 clipboard 1");
    // Files need a link.
    PFDragItemInfo files;
    files.fOperations = kPFDragOperationCopy;
    files.fItems.push_back(PFDragItem{PFDragItem::kFiles, ""});
    EXPECT_EQ(Layer()->DropTargetDragOpForPoint(files, inside, 0), 0);
    files.fOperations = kPFDragOperationLink;
    EXPECT_EQ(Layer()->DropTargetDragOpForPoint(files, inside, 0), kPFDragOperationLink);
}

// A drag over the viewports when a question comes up is refused its drop
// there, and the viewports lose the drop highlight it gave them.
TEST_F(MainLayerCommandsTest, ADropRefusedWhileAQuestionIsUpClearsTheHighlight)
{
    OpenCommandWindow();
    NewDocument();
    const PF_Point inside = InsideFirstViewport(Layer());
    const QPoint canvas(Layer()->Frame().left + inside.x, Layer()->Frame().top + inside.y);
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(At("picture.png")))});
    QDragEnterEvent enter(canvas, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &enter);
    ASSERT_TRUE(Layer()->fDropHighlight);
    Logger()->fMessages.clear();
    bool accepted = true, highlighted = true;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        QDropEvent drop(QPointF(canvas), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &drop);
        accepted = drop.isAccepted();
        highlighted = Layer()->fDropHighlight;
        run.fPressButton(0);
    }));
    PF_SmartAlert::QuickAlert(Window(), "A question", 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(highlighted);
    EXPECT_TRUE(Logger()->fMessages.empty()) << "nothing is imported";
}

// Another program may drop names of files that are gone, folders, FIFOs or
// devices: only the regular files among them are imported, and a drop of none
// is refused without a question about missing media.
TEST_F(MainLayerCommandsTest, OnlyRegularFilesDroppedFromAnotherProgramAreImported)
{
    OpenCommandWindow();
    NewDocument();
    Window()->fParts = ZavoWndParts();  // the import is only asked for, with no layers panel to open
    const std::string picture = At("picture.png");
    std::ofstream(picture) << "not read: the import is the window's";
    std::filesystem::create_directory(At("folder.png"));
    ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", At("zero.png"));
    std::filesystem::create_symlink(picture, At("link.png"));
    const auto local = [](const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); };
    const struct {
        const char* name;
        QList<QUrl> urls;
        bool imports;
    } kCases[] = {
        {"a missing file", {local(At("gone.png"))}, false},
        {"a folder", {local(At("folder.png"))}, false},
        {"a FIFO", {local(At("pipe.png"))}, false},
        {"a link to a device", {local(At("zero.png"))}, false},
        {"a file on another machine", {QUrl("file://elsewhere/share/picture.png")}, false},
        {"a name too long for any file", {local("/" + std::string(100000, 'a') + ".png")}, false},
        {"a name with a NUL byte after an existing file's",
         {QUrl::fromEncoded(("file://" + picture + "%00.txt").c_str())}, false},
        {"a file among missing ones", {local(At("gone.png")), local(picture), local(At("pipe.png"))}, true},
        {"a link to a file, imported as the file", {local(At("link.png"))}, true},
    };
    const PF_Point inside = InsideFirstViewport(Layer());
    const QPoint canvas(Layer()->Frame().left + inside.x, Layer()->Frame().top + inside.y);
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        Logger()->fMessages.clear();
        QMimeData data;
        data.setUrls(entry.urls);
        QDragEnterEvent enter(canvas, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &enter);
        QDropEvent drop(QPointF(canvas), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &drop);
        EXPECT_EQ(drop.isAccepted(), entry.imports);
        std::vector<const PF_Message*> imports;
        for (const PF_Message& message : Logger()->fMessages) {
            if (message.fWhat == MainCommand::kImportAny)
                imports.push_back(&message);
        }
        EXPECT_EQ(imports.size(), entry.imports ? 1u : 0u);
        if (!entry.imports || imports.size() != 1)
            continue;
        const PF_Message* files = imports[0]->GetMessage("path");
        ASSERT_NE(files, nullptr);
        ASSERT_EQ(files->CountKeys(), 1);
        EXPECT_EQ(std::string(files->GetKeyName(0)), picture);
    }
}

TEST_F(MainLayerCommandsTest, APoseKeyDuringPlaybackKeepsItPlaying)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    layer->fActions.emplace_back("Smile");
    layer->fActionPoses[0] = 'S';
    doc->SetCurFrame(5, true, kMuteHonoured);
    const struct {
        int key;
        bool stops;
    } kCases[] = {{'s', false}, {'S', false}, {'x', true}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.key);
        Layer()->fPlaying = true;
        gLog.clear();
        Layer()->OnKeyDown(entry.key, 0, entry.key);
        EXPECT_EQ(Logged("layer 1103"), entry.stops);
        Layer()->fPlaying = false;
    }
}

// The pose a key inserts while playing is keyed into the layer: the document
// asks to be saved; a key that names no pose only stops the playback.
TEST_F(MainLayerCommandsTest, APoseKeyDuringPlaybackMarksTheDocumentChanged)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    layer->fActions.emplace_back("Smile");
    layer->fActionPoses[0] = 'S';
    for (const auto& [key, changed] : {std::pair{'x', false}, std::pair{'s', true}}) {
        SCOPED_TRACE(key);
        Layer()->fPlaying = true;
        doc->fDirty = false;
        Layer()->OnKeyDown(key, 0, key);
        EXPECT_EQ(doc->fDirty, changed);
        Layer()->fPlaying = false;
    }
}

// The frame heard from a soundtrack that has played a tenth of a second lies
// far past the int range at a frame rate a damaged document may carry: the
// pose goes on the last frame there is, not on a wrapped one.
TEST_F(MainLayerCommandsTest, APoseKeyAtAHugeFrameRateGoesOnTheLastFrame)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    GiveSmilePose(layer);
    ASSERT_EQ(layer->ActionID("Smile"), 0);
    const std::string tone = At("tone.wav");
    WriteSquareTone(tone, 44100);
    const PF_AudioExtractor sound(tone.c_str(), false);
    for (const float fps : {1e11f, 1e30f}) {
        SCOPED_TRACE(fps);
        layer->fRotationZ.ClearAfter(0);
        doc->SetFps(fps);
        Layer()->fAudioMixer = std::make_unique<PF_AudioMixer>();
        PF_AudioMixer& mixer = *Layer()->fAudioMixer;
        ASSERT_TRUE(mixer.AddTrack(&sound, 0, 1.0f, 0, 1.0f, nullptr));
        mixer.CommitTracks();
        mixer.Play();
        std::vector<float> out(4410 * PF_AudioMixer::kChannels);
        PF_AudioMixer::AudioCallback(nullptr, out.data(), 4410, nullptr, 0, &mixer);
        ASSERT_TRUE(mixer.IsPlaying());
        Layer()->fPlaying = true;
        Layer()->OnKeyDown('s', 0, 's');
        Layer()->fPlaying = false;
        const AnimChannel& rotation = layer->fRotationZ;
        ASSERT_GT(rotation.fNumKeys, 1);
        EXPECT_EQ(rotation.fWhen[rotation.fNumKeys - 1], INT_MAX);
        Layer()->fAudioMixer.reset();
    }
}

// The frame heard lags the sound by half a frame at the play rate: at the
// sound's first sample, or at a play rate a damaged document or a slow
// machine brings near 0, the lag reaches back before the first frame played.
// The pose goes on that first frame; the rest frame keeps its value.
TEST_F(MainLayerCommandsTest, APoseKeyAsTheSoundStartsGoesOnTheFirstFramePlayed)
{
    OpenCommandWindow();
    NewDocument();
    MeshLayer* layer = FirstVectorLayer();
    GiveSmilePose(layer);
    ASSERT_EQ(layer->ActionID("Smile"), 0);
    const std::string tone = At("tone.wav");
    WriteSquareTone(tone, 44100);
    const PF_AudioExtractor sound(tone.c_str(), false);
    const struct {
        float playRate;
        unsigned long samplesPlayed;
    } cases[] = {{24.0f, 0}, {1e-30f, 4410}, {0.25f, 4410}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playRate);
        layer->fRotationZ.ClearAfter(0);
        Layer()->fAudioMixer = std::make_unique<PF_AudioMixer>();
        PF_AudioMixer& mixer = *Layer()->fAudioMixer;
        ASSERT_TRUE(mixer.AddTrack(&sound, 0, 1.0f, 0, 1.0f, nullptr));
        mixer.CommitTracks();
        mixer.Play();
        std::vector<float> out(4410 * PF_AudioMixer::kChannels);
        PF_AudioMixer::AudioCallback(nullptr, out.data(), c.samplesPlayed, nullptr, 0, &mixer);
        ASSERT_TRUE(mixer.IsPlaying());
        Layer()->fPlayRate = c.playRate;
        Layer()->fPlaying = true;
        Layer()->OnKeyDown('s', 0, 's');
        Layer()->fPlaying = false;
        Layer()->fPlayRate = 24.0f;
        const AnimChannel& rotation = layer->fRotationZ;
        ASSERT_EQ(rotation.fNumKeys, 2);
        EXPECT_EQ(rotation.fWhen[0], 0);
        EXPECT_EQ(rotation.fWhen[1], 1);
        EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(0), 0.0f);
        Layer()->fAudioMixer.reset();
    }
}

// A key that gives no character (Insert, Print, a media key) has code 0, as
// every tool without a shortcut has: it selects none of them.
TEST_F(MainLayerCommandsTest, AKeyWithoutACharacterSelectsNoToolWithoutAShortcut)
{
    OpenCommandWindow();
    NewDocument();
    ScriptManager scripts;
    std::vector<std::unique_ptr<ToolScript>> tools;
    for (const char* name : {"PF_Select", "PF_Unbound"}) {
        tools.push_back(std::make_unique<ToolScript>(&scripts));
        tools.back()->fTableName = name;
        tools.back()->fKey = name[3] == 'S' ? 's' : 0;
        Layer()->fRelevantTools.push_back(tools.back().get());
    }
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    for (const int key : {Qt::Key_Insert, Qt::Key_Print, Qt::Key_MediaPlay}) {
        SCOPED_TRACE(key);
        Layer()->ActivateTool(tools[0].get());
        Key(content, key);
        KeyUp(content, key);
        EXPECT_EQ(Layer()->fCurTool, tools[0].get());
    }
    Layer()->ActivateTool(nullptr);
}

// Escape or Return leaves a field of the window for the current viewport,
// whichever of four it is: the keys then reach the canvas again.
TEST_F(MainLayerCommandsTest, EscapeOrReturnInAFieldGivesTheKeysBackToTheCurrentViewport)
{
    OpenCommandWindow();
    NewDocument();
    Command(MainCommand::kFourWayView);
    ASSERT_EQ(Layer()->Layout(), 4);
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    const auto middle = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        Click(content, middle(Layer()->fViews[2]->LayerFrame()));
        ASSERT_EQ(Layer()->fCurView, Layer()->fViews[2]);
        Click(content, middle(Layer()->fFrameField->LayerFrame()));
        ASSERT_EQ(Layer()->FocusView(), static_cast<PF_View*>(Layer()->fFrameField));
        Key(content, key);
        EXPECT_EQ(Layer()->FocusView(), Layer()->fViews[2]);
        gLog.clear();
        Key(content, Qt::Key_Right);
        EXPECT_TRUE(Logged("layer 1105")) << "the arrow steps in time";
    }
}
