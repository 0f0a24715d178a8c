// The main layer on the offscreen harness: the routing of every command, the
// command context, the viewports and their dividers, docked panels, tools,
// playback on the harness clock, the Scripts and Window menus.
#include "mainlayertest.h"

#include "../../../Shared/LibZavo/lib_zavo/channels/channeltestsupport.h"
#include "bonelayer.h"
#include "bindingmemory.h"
#include "bindingruntime.h"
#include "canvasshapes.h"
#include "commandcontext.h"
#include "contentlisting.h"
#include "gridsettingsdlog.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_skeleton.h"
#include "ctrlview.h"
#include "statusbar.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_audiomixer.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_clock.h"
#include "pf_contentview_qt.h"
#include "pf_colorswatch.h"
#include "pf_crossthreadmessages.h"
#include "pf_cursor.h"
#include "pf_dockingwnd.h"
#include "pf_font.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_keys.h"
#include "pf_lua.h"
#include "pf_luaconsole.h"
#include "pf_mainthreadhandoff_qt.h"
#include "pf_mainthreadqueue.h"
#include "pf_nativetextfield_qt.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_scrollbar.h"
#include "pf_simpledialog.h"
#include "pf_staticpicture.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "scriptlock.h"
#include "scriptinterface.h"
#include "shippedresources.h"
#include "scriptshell.h"
#include "stylewnd.h"
#include "switchlayer.h"
#include "textdlog.h"
#include "textoptionsview.h"
#include "pf_toolbar.h"
#include "toolwnd.h"
#include "layerwnd.h"
#include "pf_table.h"
#include "zavocommands.h"
#include "zavomessageids.h"
#include "zavoconsole.h"
#include "zavoscripthost.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

PF_Rect FrameOf(const PF_View* view)
{
    return view->Frame();
}

std::string Describe(const PF_Rect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")..(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

std::string MenuText(const PF_Menu& menu, const std::string& indent = "")
{
    std::string text;
    for (int i = 0; i < menu.CountItems(); ++i) {
        const PF_MenuItem& item = *menu.ItemAt(i);
        text += indent + (item.fSubmenu ? ">" : std::to_string(item.fCommand) + " ") + item.fText.Buffer() + "\n";
        if (item.fSubmenu)
            text += MenuText(*item.fSubmenu, indent + "  ");
    }
    return text;
}

// Stands in for a share that is slow to list: notes the thread each folder is
// listed on, and holds the first listing until let go.
struct SlowLibrary {
    static inline std::mutex sLock;
    static inline std::condition_variable sLetGo;
    static inline bool sGoing = false;
    static inline std::vector<std::thread::id> sListers;

    static void List(const char*)
    {
        std::unique_lock<std::mutex> hold(sLock);
        sListers.push_back(std::this_thread::get_id());
        sLetGo.wait_for(hold, std::chrono::seconds(10), [] { return sGoing; });
    }
    static void LetGo()
    {
        const std::lock_guard<std::mutex> hold(sLock);
        sGoing = true;
        sLetGo.notify_all();
    }
};

}  // namespace

// --- Dispatch ---

TEST_F(MainLayerTest, EachRangeIsTakenOrPassedOnAsItsListsAllow)
{
    DispatchWnd* window = OpenDispatchWindow();
    Layer()->fTemplatePaths = {"/nowhere/T0.zavo", "/nowhere/T1.zavo"};
    Layer()->fContentMenuPaths = {"/nowhere/a.zavo", "/nowhere/b.png", "/nowhere/c.mp4", "/nowhere/d.wav",
                                  "/nowhere/e.zavostyle"};
    window->fRecording = true;
    const struct {
        int what;
        const char* reaches;  // what the window sees, in order
    } kCases[] = {
        {21001, "wnd 3111 /nowhere/T1.zavo template, wnd 21001"},
        {21002, "wnd 21002"},
        {11000, "wnd 3141 /nowhere/a.zavo"},
        {11001, "wnd 3142 /nowhere/b.png"},
        {11002, "wnd 3144 /nowhere/c.mp4"},
        {11003, "wnd 3149 /nowhere/d.wav"},
        {11004, "wnd 3154 /nowhere/e.zavostyle"},
        {11005, ""},
        {19999, ""},
        {3400, "wnd 3400"},  // no document: the script does not run
        {-30000, ""},
        {-30001, ""},
        {-40000, ""},
        {-29999, "wnd -29999"},
        {-40001, "wnd -40001"},
        {21980, ""},
        {21981, "wnd 21981"},
        {ZavoMessageId::kAudioFileSet, ""},
        {AppMessage::kRedrawViews, "wnd 1001"},
        {AppMessage::kNextMarker, ""},
        {MainCommand::kGoToFrameField, ""},
        {MainCommand::kFilePreviewAnimation, ""},
        {MainCommand::kAnimationSpareA, "wnd 3385"},
        {MainCommand::kToggleDocumentTabs, "wnd 3681"},
        {AppNotice::kLayerSettingsChanged, "wnd -100987"},
        {AppNotice::kKeyBindingsChanged, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        SendToLayer(c.what);
        std::vector<std::string> reached;
        std::copy_if(gLog.begin(), gLog.end(), std::back_inserter(reached),
                     [](const std::string& line) { return line.rfind("wnd ", 0) == 0; });
        EXPECT_EQ(Joined(reached), c.reaches);
    }
}

// However many templates the folders hold, each entry opens its own file.
TEST_F(MainLayerTest, EveryTemplateEntryOpensItsOwnTemplate)
{
    DispatchWnd* window = OpenDispatchWindow();
    const std::string folder = At("resources/Support/Common/Templates");
    for (int i = 1000; i < 1301; ++i)
        Write(folder + "/T" + std::to_string(i) + ".zavo", "x");
    const char* shipped = std::getenv("ZAVO_RESOURCES");
    const std::string saved = shipped ? shipped : "";
    setenv("ZAVO_RESOURCES", At("resources").c_str(), 1);
    Layer()->fTemplatePaths.clear();
    PF_Menu menu("Templates");
    Layer()->FillTemplateMenu(&menu);
    setenv("ZAVO_RESOURCES", saved.c_str(), 1);
    ASSERT_GT(menu.CountItems(), 0);
    window->fRecording = true;
    gLog.clear();
    SendToLayer(menu.ItemAt(menu.CountItems() - 1)->fCommand);
    std::vector<std::string> reached;
    std::copy_if(gLog.begin(), gLog.end(), std::back_inserter(reached),
                 [](const std::string& line) { return line.rfind("wnd ", 0) == 0; });
    ASSERT_FALSE(reached.empty());
    EXPECT_EQ(reached[0], "wnd 3111 " + std::string(Layer()->fTemplatePaths.back().Buffer()) + " template");
}

// Documents, pictures and movies are templates, each under its base name and
// a blank; a name that is all extension reads whole rather than blank.
TEST_F(MainLayerTest, TemplateItemsReadTheirBaseNameAndABlank)
{
    OpenDispatchWindow();
    const std::string folder = At("named/Support/Common/Templates");
    for (const char* name : {".zavo", "walk.zavo", "still.png", "clip.mp4", "notes.txt", "sub/inside.zavo"})
        Write(folder + "/" + name, "x");
    const char* shipped = std::getenv("ZAVO_RESOURCES");
    const std::string saved = shipped ? shipped : "";
    setenv("ZAVO_RESOURCES", At("named").c_str(), 1);
    Layer()->fTemplatePaths.clear();
    PF_Menu menu("Templates");
    Layer()->FillTemplateMenu(&menu);
    setenv("ZAVO_RESOURCES", saved.c_str(), 1);
    std::vector<std::string> texts;
    for (int i = 0; i < menu.CountItems(); ++i)
        texts.emplace_back(menu.ItemAt(i)->fText.Buffer());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{".zavo ", "clip ", "inside ", "still ", "walk "}));
}

// The template folders are walked with their sub-folders, each folder once:
// links back up to a folder already walked add nothing and end the walk. A
// template deep down opens its own file.
TEST_F(MainLayerTest, TemplatesInSubFoldersAreOfferedOnceEach)
{
    DispatchWnd* window = OpenDispatchWindow();
    const std::string folder = At("linked/Support/Common/Templates");
    for (const char* name : {"top.zavo", "walks/side.zavo", "walks/run/deep.png", "walks/run/notes.txt"})
        Write(folder + "/" + name, "x");
    for (const char* link : {"walks/up", "walks/run/up", "walks/run/again"})
        std::filesystem::create_directory_symlink(folder, folder + "/" + link);
    std::filesystem::create_directory_symlink(folder + "/walks", folder + "/walks/run/back");
    const char* shipped = std::getenv("ZAVO_RESOURCES");
    const std::string saved = shipped ? shipped : "";
    setenv("ZAVO_RESOURCES", At("linked").c_str(), 1);
    Layer()->fTemplatePaths.clear();
    PF_Menu menu("Templates");
    Layer()->FillTemplateMenu(&menu);
    setenv("ZAVO_RESOURCES", saved.c_str(), 1);
    std::vector<std::string> texts;
    int deep = 0;
    for (int i = 0; i < menu.CountItems(); ++i) {
        texts.emplace_back(menu.ItemAt(i)->fText.Buffer());
        deep = texts.back() == "deep " ? menu.ItemAt(i)->fCommand : deep;
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"deep ", "side ", "top "}));
    ASSERT_NE(deep, 0);
    window->fRecording = true;
    gLog.clear();
    SendToLayer(deep);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.front(), "wnd 3111 " + folder + "/walks/run/deep.png template");
    // A template folder leading into a big tree is looked into 200 folders deep at most.
    const std::string wide = At("wide/Support/Common/Templates");
    for (int i = 0; i < 250; ++i)
        Write(wide + "/f" + std::to_string(i) + "/t.zavo", "x");
    setenv("ZAVO_RESOURCES", At("wide").c_str(), 1);
    Layer()->fTemplatePaths.clear();
    PF_Menu widely("Templates");
    Layer()->FillTemplateMenu(&widely);
    setenv("ZAVO_RESOURCES", saved.c_str(), 1);
    EXPECT_EQ(widely.CountItems(), 199);
}

// The ids between the menus' ranges have no handler in the layer.
TEST_F(MainLayerTest, IdsBetweenTheHandledRangesGoOnToTheWindow)
{
    DispatchWnd* window = OpenDispatchWindow();
    Send(MainCommand::kFileNew);
    window->fRecording = true;
    for (int what : {3023,
                     MainCommand::kFileExportAnimation,
                     MainCommand::kFileExportAnimationWithPreviousSettings,
                     3249,
                     3268,
                     3279,
                     3302,
                     3319,
                     3321,
                     3343,
                     3359,
                     MainCommand::kAnimationSpareA,
                     MainCommand::kAnimationSpareB,
                     MainCommand::kAnimationSpareC,
                     3392,
                     3619,
                     3655,
                     MainCommand::kWindowLayerSettings,
                     MainCommand::kRedrawBackground,
                     1099}) {
        SCOPED_TRACE(what);
        gLog.clear();
        SendToLayer(what);
        EXPECT_EQ(Joined(gLog), "wnd " + std::to_string(what));
    }
}

TEST_F(MainLayerTest, ASoundFileChangeEmptiesTheMixerEvenWithoutADocument)
{
    OpenWindow();
    Layer()->fAudioMixer = std::make_unique<PF_AudioMixer>();
    ASSERT_TRUE(Layer()->fAudioMixer->AddTrack(nullptr, 0, 1, 0, 1, nullptr));
    SendToLayer(ZavoMessageId::kAudioFileSet);
    EXPECT_EQ(Layer()->fAudioMixer->TrackCount(), 0);
}

// --- What scripts ask of the window ---

TEST_F(MainLayerTest, ScriptsReadTheWindowsStateThroughItsShellWhileItExists)
{
    OpenWindow();
    ScriptShell* shell = ScriptShell::Current();
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->IsPlaying());
    Layer()->fPlaying = true;
    EXPECT_TRUE(shell->IsPlaying());
    Layer()->fPlaying = false;
    EXPECT_EQ(std::string(shell->CurrentTool().Buffer()), "");
    EXPECT_EQ(shell->Document(), Layer()->fDoc);

    EXPECT_FALSE(shell->HasLayersPanel());
    EXPECT_EQ(std::string(shell->SearchContextValue().Buffer()), "");
    RecordingLayers layers("layers");
    Window()->fLayerWnd = &layers;
    EXPECT_TRUE(shell->HasLayersPanel());
    shell->SetSearchContextValue("arm");
    EXPECT_EQ(std::string(layers.fFilter.Buffer()), "arm");
    EXPECT_EQ(std::string(shell->SearchContextValue().Buffer()), "arm");
    gLog.clear();
    shell->SendToLayersPanel(AppMessage::kRefreshLayersPanel);
    EXPECT_EQ(Joined(gLog), "layers refresh 1014");
    Window()->fLayerWnd = nullptr;

    delete Window();
    fWindow = nullptr;
    EXPECT_EQ(ScriptShell::Current(), nullptr);
}

// --- Command context ---

TEST_F(MainLayerTest, TheCommandContextFollowsTheCurrentLayer)
{
    ZavoDoc doc;
    auto* bones = new BoneLayer();
    bones->SetDoc(&doc);
    doc.Root()->AddLayer(bones, true);
    bones->Skeleton()->AddBone(0);
    auto* arm = new MeshLayer();
    arm->SetDoc(&doc);
    bones->AddLayer(arm, true);
    auto* group = new GroupLayer();
    group->SetDoc(&doc);
    bones->AddLayer(group, true);
    auto* nested = new MeshLayer();
    nested->SetDoc(&doc);
    group->AddLayer(nested, true);
    auto* frames = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    frames->SetDoc(&doc);
    frames->SetFBFLayer(true);
    doc.Root()->AddLayer(frames, true);
    auto* drawing = new MeshLayer();
    drawing->SetDoc(&doc);
    frames->AddLayer(drawing, true);
    auto* particles = new ParticleLayer();
    particles->SetDoc(&doc);
    bones->AddLayer(particles, true);
    auto* spark = new MeshLayer();
    spark->SetDoc(&doc);
    particles->AddLayer(spark, true);

    EXPECT_EQ(CommandContext::FromDocument(nullptr).CurrentLayer(), nullptr);
    const struct {
        const char* name;
        ZavoLayer* current;
        ZavoLayer* drawingLayer;
        bool mesh;
        bool ownSkeleton;
        bool parentSkeleton;
        bool grandpa;
    } kCases[] = {
        {"bound to its bone layer", arm, arm, true, false, true, true},
        {"a grandchild of a lending bone layer", nested, nested, true, false, true, true},
        {"a grandchild of a keeping bone layer", nested, nested, true, false, false, false},
        {"the bone layer itself", bones, bones, false, true, false, true},
        {"a frame-by-frame switch draws into its child", frames, drawing, true, true, false, true},
        {"a particle child that is not passed through", spark, spark, true, false, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        bones->SetGrandpaBone(c.grandpa);
        doc.SetSelLayer(c.current, false, true);
        const CommandContext context = CommandContext::FromDocument(&doc);
        EXPECT_EQ(context.CurrentLayer(), c.current);
        EXPECT_EQ(context.DrawingLayer(), c.drawingLayer);
        EXPECT_EQ(context.Mesh() != nullptr, c.mesh);
        EXPECT_EQ(context.LayerSkeleton() != nullptr, c.ownSkeleton);
        EXPECT_EQ(context.ParentSkeleton() == bones->Skeleton(), c.parentSkeleton);
    }
}

// --- Viewports and geometry ---

TEST_F(MainLayerTest, LayoutsBuiltAfreshSplitTheBoundsWithFivePixelGaps)
{
    const PF_Rect bounds(0, 0, 999, 599);
    const struct {
        int layout;
        int slot;
        PF_Rect frame;
    } kCases[] = {
        {1, 0, PF_Rect(0, 0, 999, 599)},   {2, 0, PF_Rect(0, 0, 498, 599)},   {2, 1, PF_Rect(504, 0, 999, 599)},
        {3, 0, PF_Rect(0, 0, 999, 298)},   {3, 1, PF_Rect(0, 304, 999, 599)}, {4, 0, PF_Rect(0, 0, 498, 298)},
        {4, 1, PF_Rect(504, 0, 999, 298)}, {4, 2, PF_Rect(0, 304, 498, 599)}, {4, 3, PF_Rect(504, 304, 999, 599)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.layout) + " slot " + std::to_string(c.slot));
        EXPECT_EQ(Describe(MainLayer::LayoutFrames(c.layout, bounds)[static_cast<size_t>(c.slot)]), Describe(c.frame));
    }
}

TEST_F(MainLayerTest, DividersKeepEveryViewportAtLeastItsMinimum)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kSideBySideView);
    ASSERT_EQ(Layer()->Layout(), 2);
    const PF_Rect b = Layer()->ViewportBounds();
    ASSERT_EQ(b.left, 0);
    Layer()->ResizeViewPorts(PF_Point(10, b.top + 50), 1);
    EXPECT_EQ(Layer()->fViews[0]->Width(), 62);
    EXPECT_EQ(Layer()->fViews[1]->Frame().left, 67);
    EXPECT_EQ(Layer()->fViews[1]->Frame().right, b.right);

    // The first viewport keeps its size when the bounds shrink, until the
    // second would fall under the minimum.
    Layer()->ResizeViewPorts(PF_Point(b.right - 100, b.top + 50), 1);
    const int firstWidth = Layer()->fViews[0]->Width();
    Window()->SetContentSize(Window()->ContentBounds().right - 60 + 1, Window()->ContentBounds().bottom + 1);
    const PF_Rect shrunk = Layer()->ViewportBounds();
    const int W = shrunk.right - shrunk.left + 1;
    ASSERT_LT(W - firstWidth - 5, 64);
    EXPECT_EQ(Layer()->fViews[1]->Width(), 64);
    EXPECT_EQ(Layer()->fViews[0]->Width(), W - 69);
}

// A divider dragged past the window on any side leaves every viewport inside
// the bounds, the gap between them kept.
TEST_F(MainLayerTest, ADividerDraggedPastTheWindowKeepsTheViewportsInside)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    const struct {
        int command;
        int layout;
        int which;
    } kLayouts[] = {{MainCommand::kSideBySideView, 2, 1},
                    {MainCommand::kOverUnderView, 3, 2},
                    {MainCommand::kFourWayView, 4, 1},
                    {MainCommand::kFourWayView, 4, 2},
                    {MainCommand::kFourWayView, 4, 3}};
    for (const auto& l : kLayouts) {
        SendToLayer(l.command);
        ASSERT_EQ(Layer()->Layout(), l.layout);
        const PF_Rect b = Layer()->ViewportBounds();
        for (const PF_Point& divider : {PF_Point(b.right + 400, b.bottom + 400), PF_Point(b.left - 400, b.top - 400),
                                       PF_Point(b.right + 1, b.top - 1), PF_Point(b.left, b.bottom)}) {
            SCOPED_TRACE(std::to_string(l.layout) + " which " + std::to_string(l.which) + " at " +
                         std::to_string(divider.x) + "," + std::to_string(divider.y));
            Layer()->ResizeViewPorts(divider, l.which);
            for (int i = 0; i < MainLayer::ViewportCount(l.layout); ++i) {
                const PF_Rect f = FrameOf(Layer()->fViews[static_cast<size_t>(i)]);
                EXPECT_GE(f.left, b.left) << i;
                EXPECT_GE(f.top, b.top) << i;
                EXPECT_LE(f.right, b.right) << i;
                EXPECT_LE(f.bottom, b.bottom) << i;
            }
            if (l.which & 1) {
                EXPECT_EQ(FrameOf(Layer()->fViews[1]).left - FrameOf(Layer()->fViews[0]).right, 6);
            }
        }
    }
}

// Over a gap between viewports the pointer shows which way it resizes them;
// a press there drags the divider, the gap centred on the pointer.
TEST_F(MainLayerTest, TheGapsBetweenViewportsShowTheirCursorAndDragTheDividers)
{
    PF_Cursor across("curs_hresize", 7, 7), upDown("curs_vresize", 7, 7), both("curs_resize", 7, 7);
    PF_Cursor* const saved[] = {ZavoGlobals::Curs_hresize, ZavoGlobals::Curs_vresize, ZavoGlobals::Curs_resize};
    ZavoGlobals::Curs_hresize = &across;
    ZavoGlobals::Curs_vresize = &upDown;
    ZavoGlobals::Curs_resize = &both;
    OpenWindow();
    Send(MainCommand::kFileNew);
    const struct {
        int command;
        bool inColumnGap, inRowGap;
        PF_Cursor* cursor;
    } kCases[] = {
        {MainCommand::kSideBySideView, true, false, &across}, {MainCommand::kOverUnderView, false, true, &upDown},
        {MainCommand::kFourWayView, true, false, &across},    {MainCommand::kFourWayView, false, true, &upDown},
        {MainCommand::kFourWayView, true, true, &both},
    };
    for (const auto& c : kCases) {
        SendToLayer(c.command);
        SCOPED_TRACE(std::to_string(Layer()->Layout()) + (c.inColumnGap ? " column gap" : "") +
                     (c.inRowGap ? " row gap" : ""));
        const PF_Rect first = FrameOf(Layer()->fViews[0]);
        const PF_Point origin = PF_View::Origin(Layer()->Frame());
        const QPoint gap(origin.x + (c.inColumnGap ? first.right + 3 : first.left + 20),
                         origin.y + (c.inRowGap ? first.bottom + 3 : first.top + 20));
        Window()->SetViewCursor(nullptr);
        Move(CanvasWidget(), gap);
        EXPECT_EQ(Window()->ViewCursor(), c.cursor);
        Press(CanvasWidget(), gap);
        const QPoint to = gap + QPoint(40, 30);
        Move(CanvasWidget(), to, Qt::LeftButton);
        Release(CanvasWidget(), to);
        const PF_Rect moved = FrameOf(Layer()->fViews[0]);
        EXPECT_EQ(moved.right, c.inColumnGap ? to.x() - origin.x - 3 : first.right);
        EXPECT_EQ(moved.bottom, c.inRowGap ? to.y() - origin.y - 3 : first.bottom);
        const ZavoView* beside = Layer()->fViews[1];
        if (c.inColumnGap)
            EXPECT_EQ(FrameOf(beside).left, to.x() - origin.x + 3);
        SendToLayer(MainCommand::kSingleView);
    }
    ZavoGlobals::Curs_hresize = saved[0];
    ZavoGlobals::Curs_vresize = saved[1];
    ZavoGlobals::Curs_resize = saved[2];
}

// The play controls stand centred under the viewports, and in a window too
// narrow for that they end 8 pixels before the layout buttons.
TEST_F(MainLayerTest, ThePlayControlsCentreUnderTheViewportsClearOfTheLayoutButtons)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    const int height = Window()->ContentBounds().bottom + 1;
    for (const int width : {1600, 700, 380}) {
        SCOPED_TRACE(width);
        Window()->SetContentSize(width, height);
        const PF_Rect controls = FrameOf(Layer()->fPlaybackBar);
        const PF_Rect buttons = FrameOf(Layer()->fViewportBar);
        const PF_Rect b = Layer()->ViewportBounds();
        const int room = buttons.left - 8 - (controls.right - controls.left + 1);
        const int centred = (b.left + b.right) / 2 - (controls.right - controls.left) / 2;
        if (centred <= room) {
            EXPECT_LE(std::abs((controls.left + controls.right) - (b.left + b.right)), 2);
        } else {
            EXPECT_EQ(controls.right, buttons.left - 9);
        }
        EXPECT_LT(controls.right, buttons.left - 8) << "clear of the layout buttons";
    }
}

// A layout chosen from another keeps each viewport's tracing picture and
// stereo mode in the slots both layouts have; the slots it drops lose theirs.
TEST_F(MainLayerTest, ALayoutChangeKeepsTheTracingAndStereoOfTheSlotsThatStay)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetStereoSeparation(0.1f);
    SendToLayer(MainCommand::kFourWayView);
    ASSERT_EQ(Layer()->Layout(), 4);
    std::vector<std::string> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(At("tracing" + std::to_string(i) + ".png"));
        std::ofstream(pictures.back()) << "x";
        ZavoView* view = Layer()->fViews[static_cast<size_t>(i)];
        view->SetTracingImage(pictures.back().c_str());
        view->TurnTracingOn(i == 1);
        view->TurnStereoOn(true);
        ASSERT_TRUE(view->IsStereoOn());
    }
    const auto kept = [this](int slot) {
        const ZavoView* view = Layer()->fViews[static_cast<size_t>(slot)];
        return std::string(view->fTracingImagePath.Buffer()) + (view->IsTracingOn() ? " shown" : "") +
               (view->IsStereoOn() ? " stereo" : "");
    };
    SendToLayer(MainCommand::kSideBySideView);
    ASSERT_EQ(Layer()->Layout(), 2);
    EXPECT_EQ(kept(0), pictures[0] + " stereo");
    EXPECT_EQ(kept(1), pictures[1] + " shown stereo");
    SendToLayer(MainCommand::kFourWayView);
    EXPECT_EQ(kept(0), pictures[0] + " stereo");
    EXPECT_EQ(kept(1), pictures[1] + " shown stereo");
    EXPECT_EQ(kept(2), "");
    EXPECT_EQ(kept(3), "");
}

// A window made smaller or larger keeps its status bar on its last rows and
// the bottom bar right above it, as a layer made at the new size has them.
TEST_F(MainLayerTest, AResizedWindowKeepsTheStatusBarOnItsLastRows)
{
    OpenWindow();
    const int width = Window()->ContentBounds().right + 1, height = Window()->ContentBounds().bottom + 1;
    for (const int newHeight : {height - 19, height + 40, height}) {
        SCOPED_TRACE(newHeight);
        Window()->SetContentSize(width, newHeight);
        EXPECT_EQ(FrameOf(Layer()->fStatusBar).bottom, Layer()->Height() - 1);
        EXPECT_EQ(Layer()->fBottomBar->Frame().bottom, Layer()->fStatusBar->Frame().top - 1);
    }
}

// Four viewports in a low window, as the window is made lower step by step
// and as the layout is chosen in it: every viewport lies within the bounds.
TEST_F(MainLayerTest, FourViewportsInALowWindowStayWithinTheBounds)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    const int width = Window()->ContentBounds().right + 1;
    for (const bool chosenThere : {false, true}) {
        SendToLayer(MainCommand::kSingleView);
        SendToLayer(MainCommand::kFourWayView);
        for (int height = 260; height >= 150; --height) {
            SCOPED_TRACE(std::to_string(height) + (chosenThere ? " chosen there" : " resized"));
            Window()->SetContentSize(width, height);
            if (chosenThere) {
                SendToLayer(MainCommand::kSingleView);
                SendToLayer(MainCommand::kFourWayView);
            }
            const PF_Rect b = Layer()->ViewportBounds();
            if (b.bottom - b.top + 1 < 2 * MainLayer::kMinViewportSize - 16)
                break;  // well below two minimum viewports
            for (int i = 0; i < 4; ++i) {
                const PF_Rect f = FrameOf(Layer()->fViews[static_cast<size_t>(i)]);
                ASSERT_GE(f.top, b.top) << i;
                ASSERT_LE(f.bottom, b.bottom) << i;
                ASSERT_GE(f.left, b.left) << i;
                ASSERT_LE(f.right, b.right) << i;
            }
        }
    }
}

// A window narrower than two minimum viewports still gives every viewport a
// positive size within the bounds.
TEST_F(MainLayerTest, ATinyLayerGivesNoNegativeSizes)
{
    ZavoDoc doc;
    MainLayer layer(PF_Rect(0, 0, 119, 399));
    layer.fDoc = &doc;
    for (int layout : {2, 3, 4}) {
        SCOPED_TRACE(layout);
        layer.CreateViewports(layout, false, false);
        layer.ResizeViewPorts(PF_Point(30, 30), 3);
        for (ZavoView* view : layer.fViews) {
            if (view) {
                EXPECT_GE(view->Width(), 1);
                EXPECT_GE(view->Height(), 1);
            }
        }
        // The second column keeps the minimum, the first gives way: all stay
        // within the bounds.
        layer.HandleViewportResize();
        const PF_Rect b = layer.ViewportBounds();
        for (ZavoView* view : layer.fViews) {
            if (view) {
                EXPECT_GE(view->Width(), 1);
                EXPECT_LE(view->Frame().right, b.right);
            }
        }
        if (layout != 3) {
            EXPECT_EQ(layer.fViews[1]->Width(), MainLayer::kMinViewportSize);
        }
    }
    layer.fDoc = nullptr;
    layer.CreateViewports(1, false, false);
}

TEST_F(MainLayerTest, NothingDockedParksTheGroupsAndLeavesTheTimelineUnlimited)
{
    OpenWindow();
    EXPECT_EQ(PF_Lua::gMainLayer, Layer());  // scripts reach the shown layer and its window
    EXPECT_EQ(PF_Lua::gMainWnd, Window());
    Layer()->DockView(nullptr);
    EXPECT_EQ(FrameOf(Layer()->fTopBar).top, Layer()->fMenuBar->Height()) << "under the window's menu bar";
    for (PF_TabView* group : {Layer()->fToolGroupTabs, Layer()->fStyleGroupTabs, Layer()->fLayerGroupTabs}) {
        EXPECT_EQ(group->Frame().left, 10000);
        EXPECT_EQ(group->Frame().top, 10000);
    }
    EXPECT_EQ(Layer()->fBottomBar->Width(), Layer()->Width());
    EXPECT_EQ(Layer()->fBottomBar->Frame().bottom, Layer()->fStatusBar->Frame().top - 1);
    EXPECT_EQ(Layer()->MaxTimelineHeight(), 10000);
    EXPECT_EQ(Describe(Layer()->LayerResizeBounds()), Describe(PF_Rect(-1000, -1000, -900, -900)));
}

// --- Docking ---

TEST_F(MainLayerTest, TheStyleColumnTakesItsPanelsAsTabsOwnPanelFirst)
{
    OpenWindow();
    DockPanel style("StyleWnd", "kDockingTabGroupName_StyleWnd", 200, 300);
    DockPanel actions("ActionWnd", "kDockingTabGroupName_StyleWnd", 180, 250);
    DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 100, 200);
    Window()->fStyleWnd = &style;
    Window()->fActionWnd = &actions;
    Window()->fLayerWnd = &layers;
    PF_TabView* group = Layer()->fStyleGroupTabs;

    actions.fView->Dock(Layer(), 0);
    ASSERT_EQ(group->TabCount(), 1);
    EXPECT_EQ(group->ContentView(0), actions.fView);
    EXPECT_EQ(actions.fView->Width(), gStyleWndW);

    style.fView->Dock(Layer(), 0);
    ASSERT_EQ(group->TabCount(), 2);
    EXPECT_EQ(group->ContentView(0), style.fView);
    EXPECT_EQ(group->ActiveTab(), 1);
    EXPECT_EQ(group->Frame().right, Layer()->Width() - 1);

    layers.fView->Dock(Layer(), 0);
    EXPECT_EQ(layers.fView->Width(), gStyleWndW);
    EXPECT_EQ(style.fView->Width(), gStyleWndW);
    EXPECT_EQ(Layer()->fLayerGroupTabs->Frame().top, group->Frame().bottom + 1);
    EXPECT_EQ(Layer()->fLayerGroupTabs->Frame().bottom, Layer()->fBottomBar->Frame().top - 1);
    EXPECT_EQ(Layer()->ViewportBounds().right, Layer()->fLayerGroupTabs->Frame().left - 6);

    // A wider layers panel keeps its width, and the style panels follow it.
    layers.fView->SetShape(300, layers.fView->Height());
    Layer()->DockView(nullptr);
    EXPECT_EQ(layers.fView->Width(), 300);
    EXPECT_EQ(style.fView->Width(), 300);
    EXPECT_EQ(actions.fView->Width(), 300);
}

TEST_F(MainLayerTest, ADockedTimelineAndKeyframePanelShareTopAndHeightFivePixelsApart)
{
    OpenWindow();
    DockTimeline timeline(600, 20000);
    DockPanel keyframe("KeyframeDlog", "", 100, 100);
    keyframe.fContent = PF_Point(210, 180);
    timeline.fKeyframe = &keyframe;
    DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 250, 200);
    Window()->fTimelineWnd = &timeline;
    Window()->fLayerWnd = &layers;
    layers.fView->Dock(Layer(), 0);
    timeline.fPanel.fView->Dock(Layer(), 0);
    keyframe.fView->Dock(Layer(), 0);

    const PF_Rect t = timeline.fPanel.fView->Frame(), k = keyframe.fView->Frame();
    EXPECT_EQ(t.bottom - t.top + 1, Layer()->MaxTimelineHeight());
    EXPECT_EQ(k.top, t.top);
    EXPECT_EQ(k.bottom, t.bottom);
    EXPECT_EQ(k.left, t.right + 5);
    EXPECT_EQ(k.right - k.left + 1, 210);
    EXPECT_EQ(t.right, Layer()->Width() - 1 - (250 + 5) - (210 + 5));
    EXPECT_EQ(Layer()->fBottomBar->Frame().bottom, t.top - 6);
    EXPECT_EQ(Layer()->fBottomBar->Width(), Layer()->Width() - 250 - 5);
    EXPECT_GT(Layer()->fBottomBar->Frame().top, Layer()->fTopBar->Frame().bottom) << "the tallest timeline leaves the "
                                                                                     "bars under the menu bar apart";
}

// The rows above the keyframe panel drag the timeline's edge as the rows above
// the timeline do; both panels keep one top.
TEST_F(MainLayerTest, TheEdgeAboveTheKeyframePanelDragsTheTimelinesTop)
{
    OpenWindow();
    DockTimeline timeline(600, 20000);
    DockPanel keyframe("KeyframeDlog", "", 100, 100);
    keyframe.fContent = PF_Point(210, 180);
    timeline.fKeyframe = &keyframe;
    Window()->fTimelineWnd = &timeline;
    timeline.fPanel.fView->Dock(Layer(), 0);
    keyframe.fView->Dock(Layer(), 0);
    const PF_Rect before = timeline.fPanel.fView->Frame();
    const PF_Rect k = keyframe.fView->Frame();
    const PF_Point press(k.left + 20, k.top - 3);
    Layer()->OnMouseDown(press, 1, 0, nullptr);
    Layer()->OnMouseMove(PF_Point(press.x, press.y + 40), 0, nullptr);
    Layer()->OnMouseUp(PF_Point(press.x, press.y + 40), 1, 0, nullptr);
    EXPECT_EQ(timeline.fPanel.fView->Frame().top, before.top + 40);
    EXPECT_EQ(keyframe.fView->Frame().top, before.top + 40);
    EXPECT_EQ(keyframe.fView->Frame().bottom, before.bottom);
}

// However far the edges are dragged, the timeline's top stays 100 rows from
// the layer's top and from its last row, and the right column's left edge
// stops where the bottom bar's controls end and where the column would be
// narrower than the style panel needs.
TEST_F(MainLayerTest, DraggedPanelEdgesStopAtTheirLimits)
{
    OpenWindow();
    DockTimeline timeline(600, 150);
    DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 300, 200);
    Window()->fTimelineWnd = &timeline;
    Window()->fLayerWnd = &layers;
    layers.fView->Dock(Layer(), 0);
    timeline.fPanel.fView->Dock(Layer(), 0);
    const auto drag = [this](PF_Point from, PF_Point to) {
        Layer()->OnMouseDown(from, 1, 0, nullptr);
        Layer()->OnMouseMove(to, 0, nullptr);
        Layer()->OnMouseUp(to, 1, 0, nullptr);
    };
    const int lastRow = Layer()->Height() - 1;
    for (const int dy : {-5000, 5000}) {
        SCOPED_TRACE(dy);
        const PF_Rect t = timeline.fPanel.fView->Frame();
        const PF_Point press(t.left + 20, t.top - 3);
        drag(press, PF_Point(press.x, press.y + dy));
        const int top = timeline.fPanel.fView->Frame().top;
        EXPECT_GE(top, 100);
        EXPECT_LE(top, lastRow - 100);
        EXPECT_EQ(top, dy < 0 ? std::max(100, timeline.fPanel.fView->Frame().bottom + 1 - Layer()->MaxTimelineHeight())
                              : lastRow - 100);
    }
    const int leftmost = Layer()->fPlaybackBar->Width() + (Layer()->fQualityButton->Width() - 1) +
                         (Layer()->fViewportBar->Width() - 1) + (Layer()->fShowCurvesCheck->Width() - 1) +
                         (Layer()->fCurvesPicture->Width() - 1) + 44;
    for (const int dx : {-5000, 5000}) {
        SCOPED_TRACE(dx);
        const PF_Rect strip = Layer()->LayerResizeBounds();
        const PF_Point press(strip.left + 2, strip.top + 10);
        drag(press, PF_Point(press.x + dx, press.y));
        const PF_Rect group = Layer()->fLayerGroupTabs->Frame();
        EXPECT_EQ(group.right, Layer()->Width() - 1);
        EXPECT_EQ(group.left, dx < 0 ? leftmost : Layer()->Width() - gStyleWndW);
        EXPECT_EQ(layers.fView->Width(), group.right - group.left + 1);
    }
}

// A question that comes up during a drag of the timeline's edge takes its
// release: the next press, in the canvas, starts no drag of the edge.
TEST_F(MainLayerTest, APressAfterALostReleaseDragsNoEdge)
{
    OpenWindow();
    DockTimeline timeline(600, 20000);
    Window()->fTimelineWnd = &timeline;
    timeline.fPanel.fView->Dock(Layer(), 0);
    const PF_Rect before = timeline.fPanel.fView->Frame();
    Layer()->OnMouseDown(PF_Point(before.left + 20, before.top - 3), 1, 0, nullptr);
    const PF_Rect canvas = Layer()->ViewportBounds();
    const PF_Point inside((canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2);
    Layer()->OnMouseDown(inside, 1, 0, nullptr);
    Layer()->OnMouseMove(PF_Point(inside.x, inside.y + 40), 0, nullptr);
    Layer()->OnMouseUp(PF_Point(inside.x, inside.y + 40), 1, 0, nullptr);
    EXPECT_EQ(timeline.fPanel.fView->Frame().top, before.top);
}

// The resize cursor over the right column's edge promises a drag of the
// layers panel's width; beside the style panels alone nothing would move.
TEST_F(MainLayerTest, TheColumnsEdgeShowsTheResizeCursorOnlyBesideTheLayersPanel)
{
    OpenWindow();
    PF_Cursor resize("curs_hresize", 7, 7);
    PF_Cursor* const saved = ZavoGlobals::Curs_hresize;
    ZavoGlobals::Curs_hresize = &resize;
    DockPanel style("StyleWnd", "kDockingTabGroupName_StyleWnd", 200, 300);
    DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 250, 200);
    Window()->fStyleWnd = &style;
    Window()->fLayerWnd = &layers;
    style.fView->Dock(Layer(), 0);
    const auto onEdge = [this] {
        const PF_Rect strip = Layer()->LayerResizeBounds();
        return PF_Point(strip.left + 2, strip.top + 10);
    };
    Window()->SetViewCursor(nullptr);
    Layer()->OnMouseMove(onEdge(), 0, nullptr);
    EXPECT_EQ(Window()->ViewCursor(), nullptr) << "the style panel alone";
    layers.fView->Dock(Layer(), 0);
    Layer()->OnMouseMove(onEdge(), 0, nullptr);
    EXPECT_EQ(Window()->ViewCursor(), &resize) << "with the layers panel";
    ZavoGlobals::Curs_hresize = saved;
}

// --- Tools ---

namespace {

const char* kToolScript = R"(ScriptName = "%s"
%s = {}
function %s:Description() return "%s does things" end
function %s:OnMouseDown(si, mouseEvent) end
function %s:DoLayout(si, layout) calls = (calls or "") .. "%s layout;" end
function %s:UpdateWidgets(si) calls = (calls or "") .. "%s widgets;" end
function %s:HandleMessage(si, view, msg) received = msg end
)";

std::string ToolScriptText(const std::string& name, const std::string& extra = "")
{
    std::string text = kToolScript;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + name.size()))
        text.replace(at, 2, name);
    return text + extra;
}

}  // namespace

ToolScript* MainLayerTest::ActivateUserTool(const char* file, const std::string& name, const std::string& extra)
{
    ZavoGlobals::EditableFilesDir = At("content").c_str();
    Write(std::string(fZavo->UserSupportFilesFolder("Scripts").Buffer()) + "/Tool/" + file, ToolScriptText(name, extra));
    OpenWindow();
    fZavo->fScriptManager = std::make_unique<ScriptManager>();
    fZavo->SetScriptFolders();
    fZavo->fScriptManager->ReloadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    const std::vector<ToolScript*>& tools = Layer()->RelevantTools();
    const auto found = std::find_if(tools.begin(), tools.end(), [&](ToolScript* t) { return t->fTableName == name.c_str(); });
    if (found == tools.end())
        return nullptr;
    Layer()->ActivateTool(*found);
    return *found;
}

TEST_F(MainLayerTest, ActivatingToolsKeepsThePreviousNameAndRebuildsTheOptions)
{
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("ToolA"));
    Write(At("scripts/factory/Tool/b.lua"), ToolScriptText("ToolB"));
    Write(At("scripts/factory/Tool/c.lua"), "ScriptName = 'OneClick'\nOneClick = {}\n"
                                            "function OneClick:Run(si) ran = (ran or 0) + 1 end\n");
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    const std::vector<ToolScript*>& tools = Layer()->RelevantTools();
    ASSERT_EQ(tools.size(), 3u);
    auto named = [&tools](const char* name) {
        return std::find_if(tools.begin(), tools.end(), [name](ToolScript* t) { return t->fTableName == name; });
    };
    ToolScript* a = *named("ToolA");
    ToolScript* b = *named("ToolB");
    const int oneClick = 21400 + static_cast<int>(named("OneClick") - tools.begin());

    Layer()->ActivateTool(a);
    Layer()->ActivateTool(b);
    EXPECT_STREQ(Layer()->fPreviousToolName.Buffer(), "ToolA");
    EXPECT_STREQ(Layer()->fStatusBar->TextLeft().Buffer(), "ToolB does things");
    Layer()->ActivateTool(b);  // the same again: the previous name stays
    EXPECT_STREQ(Layer()->fPreviousToolName.Buffer(), "ToolA");
    EXPECT_NE(Global("calls").find("ToolB layout;ToolB widgets;ToolB layout;ToolB widgets;"), std::string::npos);
    EXPECT_GT(Layer()->fTopBar->Children().size(), 1u);

    Layer()->ActivateTool(nullptr);
    EXPECT_STREQ(Layer()->fPreviousToolName.Buffer(), "ToolB");
    EXPECT_STREQ(Layer()->fStatusBar->TextLeft().Buffer(), "");
    ASSERT_EQ(Layer()->fTopBar->Children().size(), 1u);
    EXPECT_EQ(Layer()->fTopBar->Children()[0], static_cast<PF_View*>(Layer()->fLibraryButton));

    // A button tool by name runs as its command; the current tool stays.
    gLog.clear();
    Layer()->ActivateToolByName("OneClick");
    EXPECT_EQ(Joined(gLog), "layer " + std::to_string(oneClick));
    EXPECT_EQ(Global("ran"), "1");
    EXPECT_EQ(Layer()->fCurTool, nullptr);
    Layer()->ActivateToolByName("NoSuchTool");
    EXPECT_EQ(Layer()->fCurTool, nullptr);
}

// A tool whose layout opens a document: the window activates the tool it
// remembers for the new document meanwhile, and the bar keeps only what that
// activation built.
TEST_F(MainLayerTest, AToolWhoseLayoutOpensADocumentLeavesTheBarToTheToolActivatedMeanwhile)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Opener", "function Opener:DoLayout(si, layout)\n"
                                   "  if not opened then opened = true si:FileNew() end\n"
                                   "end\n"));
    ScriptManager& scripts = LoadScripts();
    OpenWindow();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    ToolScript* opener = Layer()->RelevantTools().at(0);
    const struct {
        ToolScript* remembered;
        ToolScript* current;
    } cases[] = {{nullptr, nullptr}, {opener, opener}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remembered ? "remembered" : "none remembered");
        ASSERT_EQ(luaL_dostring(scripts.State(), "opened = false"), LUA_OK);
        const int documents = Window()->DocumentCount();
        Window()->fLastTool = c.remembered;
        Layer()->ActivateTool(opener);
        EXPECT_EQ(Window()->DocumentCount(), documents + 1);
        EXPECT_EQ(Layer()->fCurTool, c.current);
        const std::vector<PF_View*> bar = Layer()->fTopBar->Children();
        EXPECT_EQ(std::count_if(bar.begin(), bar.end(),
                                [](PF_View* view) { return view->IsSubClassOf("PF_LayoutView"); }),
                  c.current ? 1 : 0);
    }
}

// Reset Tool puts back the current tool's settings and Reset All Tools those of
// every loaded tool, a failing script keeping none of the others from theirs;
// the current tool's controls then show what was put back.
TEST_F(MainLayerTest, ResetToolsPutsBackTheCurrentOrEveryToolsSettings)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("ToolA", "function ToolA:ResetPrefs() resetA = (resetA or 0) + 1 end\n"));
    Write(At("scripts/factory/Tool/b.lua"), ToolScriptText("ToolB", "function ToolB:ResetPrefs() error('broken') end\n"));
    Write(At("scripts/factory/Tool/c.lua"),
          ToolScriptText("ToolC", "function ToolC:ResetPrefs() resetC = (resetC or 0) + 1 end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->ActivateToolByName("ToolC");
    ASSERT_NE(Layer()->fCurTool, nullptr);
    const struct {
        const char* name;
        bool withTool;
        int command;
        const char* resetA;
        const char* resetC;
        const char* widgets;
    } kCases[] = {
        {"the current tool", true, MainCommand::kResetTool, "0", "1", "ToolC widgets;"},
        {"every tool", true, MainCommand::kResetAllTools, "1", "1", "ToolC widgets;"},
        {"no current tool", false, MainCommand::kResetTool, "0", "0", ""},
        {"every tool, none current", false, MainCommand::kResetAllTools, "1", "1", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (!c.withTool)
            Layer()->ActivateTool(nullptr);
        ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "resetA = 0 resetC = 0 calls = ''"), LUA_OK);
        SendToLayer(c.command);
        EXPECT_EQ(Global("resetA"), c.resetA);
        EXPECT_EQ(Global("resetC"), c.resetC);
        EXPECT_EQ(Global("calls"), c.widgets);
    }
}

// A tool's table may keep the controls it laid out; when another tool takes
// the bar they go, and a script still using one gets an error, not freed memory.
TEST_F(MainLayerTest, AToolsControlsKeptByItsScriptAreDeadOnceItsOptionsGo)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Keeper") + "function Keeper:DoLayout(si, layout)\n"
                                     "  Keeper.field = PF.GUI.TextControl(60, 'kept', 0, PF.GUI.FIELD_TEXT)\n"
                                     "  layout:AddChild(Keeper.field)\nend\n");
    Write(At("scripts/factory/Tool/b.lua"), ToolScriptText("Other"));
    Write(At("scripts/factory/Tool/c.lua"), "ScriptName = 'Touch'\nTouch = {}\n"
                                            "function Touch:Run(si) touched = tostring(pcall(function() "
                                            "return Keeper.field:Value() end)) end\n");
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("Keeper");
    Layer()->ActivateToolByName("Touch");
    EXPECT_EQ(Global("touched"), "true") << "alive while its tool holds the bar";
    Layer()->ActivateToolByName("Other");
    Layer()->ActivateToolByName("Touch");
    EXPECT_EQ(Global("touched"), "false");
}

// The scripts stay loaded when a window closes: a tool's table still holding
// the controls of that window's options finds them dead, not freed.
TEST_F(MainLayerTest, AToolsControlsKeptByItsScriptAreDeadOnceTheirWindowCloses)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Keeper") + "function Keeper:DoLayout(si, layout)\n"
                                     "  local field = PF.GUI.TextControl(60, 'kept', 0, PF.GUI.FIELD_TEXT)\n"
                                     "  Keeper.first = Keeper.first or field\n"
                                     "  layout:AddChild(field)\nend\n");
    Write(At("scripts/factory/Tool/c.lua"), "ScriptName = 'Touch'\nTouch = {}\n"
                                            "function Touch:Run(si) touched = tostring(pcall(function() "
                                            "return Keeper.first:Value() end)) end\n");
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("Keeper");
    ClearPanels();
    CloseWindow();
    OpenWindow();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("Touch");
    EXPECT_EQ(Global("touched"), "false");
}

// However many tool files the folders hold, every tool the palette offers
// is chosen by its own command: one past the range would raise a window.
TEST_F(MainLayerTest, EveryOfferedToolKeepsToTheToolCommands)
{
    for (int i = 1000; i < 1400; ++i) {
        const std::string name = "T" + std::to_string(i);
        Write(At("scripts/factory/Tool/" + name + ".lua"), ToolScriptText(name));
    }
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    const std::vector<ToolScript*>& tools = Layer()->RelevantTools();
    ASSERT_FALSE(tools.empty());
    Window()->fTools = tools;  // as the window's own palette list
    gLog.clear();
    Send(ToolWnd::kFirstToolCommand + static_cast<int>(tools.size()) - 1);
    EXPECT_EQ(Joined(gLog), "tool " + std::string(tools.back()->fTableName.Buffer()));
}

namespace {

// The views under `view` that are of `kind`, depth first.
void CollectViews(PF_View* view, const char* kind, std::vector<PF_View*>& out)
{
    for (PF_View* child : view->Children()) {
        if (child->IsSubClassOf(kind))
            out.push_back(child);
        CollectViews(child, kind, out);
    }
}

}  // namespace

// A factory tool lays its options out in the bar; the bar's messages reach
// the tool, which takes the values and shows them again.
TEST_F(MainLayerTest, AFactoryToolsOptionsLiveInTheBar)
{
    OpenWindow();
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("PF_DrawShape");
    ASSERT_NE(Layer()->fCurTool, nullptr);
    std::vector<PF_View*> popups, checks, fields;
    CollectViews(Layer()->fTopBar, "PF_PopupMenu", popups);
    CollectViews(Layer()->fTopBar, "PF_CheckBox", checks);
    CollectViews(Layer()->fTopBar, "PF_TextControl", fields);
    ASSERT_EQ(popups.size(), 1u);  // the kind of shape
    ASSERT_EQ(checks.size(), 2u);  // even, from the centre
    ASSERT_EQ(fields.size(), 2u);  // points, inner radius

    constexpr int kStar = -40000 + 3;  // the fourth kind
    const auto option = [this](const char* key) {
        {
            ScriptLock lock;
            const std::string code = std::string("chosen = tostring(PF_DrawShape.options.") + key + ")";
            EXPECT_EQ(luaL_dostring(fZavo->fScriptManager->State(), code.c_str()), 0);
        }
        return Global("chosen");
    };
    SendToLayer(kStar);
    EXPECT_EQ(option("shape"), "4");
    EXPECT_EQ(static_cast<PF_PopupMenu*>(popups[0])->Menu()->FirstCheckedMsg(), kStar);

    auto* even = static_cast<PF_CheckBox*>(checks[0]);
    even->SetValue(true, false, false);
    SendToLayer(-40000 + 8);  // after six kinds, points and the inner radius
    EXPECT_EQ(option("even"), "true");
}

// Select Bone's Angle field shows a bone's angle whole, four decimals and a
// sign included, with room left for the caret while it is typed in.
TEST_F(MainLayerTest, SelectBonesAngleFieldShowsTheWholeAngle)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    static const std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    ASSERT_NE(font, nullptr) << "the DejaVu fonts are needed";
    struct KeptFont {
        PF_Font* fSaved = PF_App::gRegularFont;
        ~KeptFont() { PF_App::gRegularFont = fSaved; }
    } kept;
    PF_App::gRegularFont = font.get();
    OpenWindow();
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* bones = new BoneLayer();
    bones->SetDoc(doc);
    doc->Root()->AddLayer(bones, true);
    bones->Skeleton()->AddBone(0);
    doc->SetSelLayer(bones, false, true);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("PF_SelectBone");
    ASSERT_NE(Layer()->fCurTool, nullptr);
    std::vector<PF_View*> fields;
    CollectViews(Layer()->fTopBar, "PF_TextControl", fields);
    ASSERT_EQ(fields.size(), 2u);  // name, angle
    auto* angle = static_cast<PF_TextControl*>(fields[1]);
    for (const float degrees : {-179.9999f, -123.4567f, 359.1234f}) {
        SCOPED_TRACE(degrees);
        angle->SetValue(degrees, false, false);
        const PF_Rect inner = angle->InnerRect();
        const int shown = font->StringWidth(angle->Value(), false);
        EXPECT_LE(shown + 8, inner.right - inner.left + 1) << angle->Value();
    }
}

namespace {

// The window as the program makes it: its palette's commands count in the
// main layer's relevant tools.
class PaletteWnd : public TestWnd {
public:
    using TestWnd::TestWnd;
    const std::vector<ToolScript*>& PaletteTools() const override { return ZavoWnd::PaletteTools(); }
};

}  // namespace

void MainLayerTest::OpenPaletteWindow()
{
    fWindow = new PaletteWnd(PF_Rect(0, 0, 1023, 767));
    fWindow->Show();
    DropTimeline();
}

// Whatever makes another layer current asks every tool of the palette again
// whether it applies: bone tools light up on a bone layer, drawing tools on a
// drawing, and both on a drawing inside a bone layer.
TEST_F(MainLayerTest, ThePaletteFollowsEveryChangeOfTheCurrentLayer)
{
    const ShippedResources resources;
    OpenPaletteWindow();
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    if (!Window()->fToolWnd)
        Send(MainCommand::kWindowTools);
    if (!Window()->fLayerWnd)
        Send(MainCommand::kWindowLayers);
    auto* palette = dynamic_cast<ToolWnd*>(Window()->fToolWnd);
    ASSERT_NE(palette, nullptr);
    // The palette's button of a tool, as the window resolves its command.
    const auto button = [&](const char* table) -> std::pair<PF_ToolBar*, int> {
        const std::vector<ToolScript*>& tools = Layer()->RelevantTools();
        const auto found = std::find_if(tools.begin(), tools.end(), [&](ToolScript* t) { return t->fTableName == table; });
        const int command = ToolWnd::kFirstToolCommand + static_cast<int>(found - tools.begin());
        for (PF_ToolBar* bar : palette->fToolBars) {
            for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i) {
                if (found != tools.end() && bar->ButtonMessageId(i) == command)
                    return {bar, i};
            }
        }
        return {nullptr, -1};
    };
    const auto shown = [&] {
        std::string text;
        for (const char* table : {"PF_SelectBone", "PF_TransformBone", "PF_ManipulateBones", "PF_BindPoints",
                                  "PF_DrawShape"}) {
            const auto [bar, i] = button(table);
            text += bar ? (bar->IsButtonEnabled(i) ? "+" : "-") : "?";
        }
        return text;
    };
    const auto press = [&](const char* table) {
        PF_Message message(button(table).first->ButtonMessageId(button(table).second));
        palette->HandleMessage(&message);
    };
    ZavoView* canvas = Layer()->fViews[0];
    ASSERT_NE(canvas, nullptr);
    const PF_Rect frame = canvas->Frame();
    const PF_Point middle((frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2);
    const auto drag = [&](PF_Point from, PF_Point to) {
        canvas->OnMouseDown(from, 1, 0, nullptr);
        canvas->OnMouseMove(to, 0, nullptr);
        canvas->OnMouseUp(to, 1, 0, nullptr);
    };
    // The bone layer and the drawing inside it as they are now: an undo
    // replaces the layers.
    ZavoDoc* first = Window()->CurrentDocument();
    const auto bones = [&] { return static_cast<GroupLayer*>(first->Layer(0)); };
    const auto drawing = [&] { return bones()->Layer(0); };
    auto* layers = dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
    ASSERT_NE(layers, nullptr);
    const auto click = [&](ZavoLayer* layer) { layers->Table()->SelectItem(layer, false, true); };
    const auto toPanel = [&](int what) {
        PF_Message message(what);
        layers->HandleMessage(&message);
    };
    const std::string path = At("rig.zavo");
    constexpr const char* kDrawing = "----+";
    constexpr const char* kBones = "+++--";
    constexpr const char* kBoth = "+++++";
    const struct {
        const char* step;
        std::function<void()> action;
        const char* expected;
    } kSteps[] = {
        {"a new document", [] {}, kDrawing},
        {"Add Bone dragged on the canvas",
         [&] {
             press("PF_AddBone");
             drag(PF_Point(middle.x - 60, middle.y), middle);
             ASSERT_EQ(bones()->LayerType(), LT_BONE);
         },
         kBoth},
        {"undo", [&] { SendToLayer(MainCommand::kEditUndo); }, kDrawing},
        {"redo", [&] { SendToLayer(MainCommand::kEditRedo); }, kBoth},
        {"a click on the bone layer in the Layers panel", [&] { click(bones()); }, kBones},
        {"a click on the drawing", [&] { click(drawing()); }, kBoth},
        {"the drawing deleted", [&] { toPanel(LayerCommand::kDeleteLayer); }, kBones},
        {"a new vector layer", [&] { toPanel(LayerCommand::kNewVectorLayer); }, kDrawing},
        {"a second document",
         [&] {
             click(bones());
             Send(MainCommand::kFileNew);
             ASSERT_TRUE(SaveCurrentDocument(path));  // one vector layer
         },
         kDrawing},
        {"back to the first document's tab", [&] { Window()->OnFileActivate(0, true); }, kBones},
        {"the second document's tab", [&] { Window()->OnFileActivate(1, true); }, kDrawing},
        {"a new bone layer", [&] { toPanel(LayerCommand::kNewBoneLayer); }, kBones},
        {"a copy of the saved document opened",
         [&] {
             const std::string copy = At("copy.zavo");
             std::filesystem::copy_file(path, copy);
             Window()->OpenFile(copy.c_str(), false);
             ASSERT_EQ(Window()->DocumentCount(), 3);
         },
         kDrawing},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.step);
        step.action();
        EXPECT_EQ(shown(), step.expected);
    }
    // Every enabled button chooses the tool it names, also past the tools
    // that do not apply to the layer.
    for (PF_ToolBar* bar : palette->fToolBars) {
        for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i) {
            if (bar->ButtonKind(i) != PF_ToolBar::kRadio || !bar->IsButtonEnabled(i) || !bar->ButtonMessageId(i))
                continue;
            const std::string tip = bar->ButtonToolTip(i).Buffer();
            SCOPED_TRACE(tip);
            bar->ActivateButton(i);
            ASSERT_NE(Layer()->fCurTool, nullptr);
            const std::string label = Layer()->fCurTool->fLabel.Buffer();
            EXPECT_EQ(tip.substr(0, label.size()), label);
        }
    }
}

// After the layout the options bar lies below the in-window menu bar, so a
// click on one of its widgets reaches the widget, not the menu bar.
TEST_F(MainLayerTest, APressOnAnOptionInTheBarReachesIt)
{
    OpenWindow();
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("PF_DrawShape");
    Layer()->DockView(nullptr);
    EXPECT_GT(FrameOf(Layer()->fTopBar).top, FrameOf(Layer()->fMenuBar).bottom);
    std::vector<PF_View*> checks;
    CollectViews(Layer()->fTopBar, "PF_CheckBox", checks);
    ASSERT_FALSE(checks.empty());
    auto* check = static_cast<PF_CheckBox*>(checks[0]);
    const bool before = check->Value();
    PF_Point middle(check->Width() / 2, check->Height() / 2);
    check->ViewToLayer(middle);
    Layer()->OnMouseDown(middle, 1, 0, nullptr);
    Layer()->OnMouseUp(middle, 1, 0, nullptr);
    EXPECT_NE(check->Value(), before);
}

// The tool's picture in the top bar opens the Reset Tool menu, whose items go
// to the main layer.
TEST_F(MainLayerTest, APressOnTheToolsPictureOpensTheResetToolMenu)
{
    OpenWindow();
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("PF_DrawShape");
    Layer()->DockView(nullptr);
    CtrlView* bar = Layer()->fTopBar;
    ASSERT_GT(bar->Children().size(), 2u);
    PF_View* picture = bar->Children()[1];
    PF_Point middle(picture->Width() / 2, picture->Height() / 2);
    picture->ViewToLayer(middle);
    Layer()->OnMouseDown(middle, 1, 0, nullptr);
    ASSERT_NE(bar->ResetMenu(), nullptr);
    EXPECT_TRUE(bar->ResetMenu()->IsShown());
    EXPECT_EQ(bar->ResetMenu()->ItemAt(0)->fCommand, MainCommand::kResetTool);
    EXPECT_EQ(bar->ResetMenu()->Target(), static_cast<PF_Handler*>(Layer()));
}

// The brush tool leaves the shape it drew selected: a colour chosen in the
// style panel then goes to the defaults for new shapes, not to that shape.
TEST_F(MainLayerTest, WithTheBrushToolAStyleColourGoesToTheDefaultsAndDropsTheBrushesShape)
{
    const ShippedResources resources;
    Write(At("scripts/factory/Tool/brush.lua"),
          ToolScriptText("PF_Brush", "function PF_Brush:Name() return \"Brush\" end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("PF_Brush");
    ASSERT_NE(Layer()->fCurTool, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    M_Mesh& mesh = *static_cast<MeshLayer*>(doc->Layer(0))->Mesh();
    PF_Vector2 corners[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}};
    mesh.AddLonePoint(corners[0], 0);
    mesh.AppendPoint(corners[1], 0);
    mesh.AppendPoint(corners[2], 0);
    mesh.Curve(mesh.CountCurves() - 1)->fClosed = true;
    auto* stroke = new M_Shape(0);
    for (int segment = 0; segment < 3; ++segment)
        stroke->AddEdge(mesh.CountCurves() - 1, segment);
    stroke->fSelected = true;
    stroke->fHasOutline = true;
    mesh.AddShape(stroke);
    if (!Window()->fStyleWnd)
        Send(MainCommand::kWindowStyle);
    auto* style = dynamic_cast<StyleWnd*>(Window()->fStyleWnd);
    ASSERT_NE(style, nullptr);
    style->Refresh(AppMessage::kRefreshPanels);
    ASSERT_EQ(style->CurShape(), stroke);
    const rgb_color before = stroke->fMyStyle.fFillCol.value;
    const rgb_color red{255, 0, 0, 255};
    style->fFillSwatch->SetValue(red, false, false);
    PF_Message chosen(StyleCommand::kFillColor);
    style->HandleMessage(&chosen);
    EXPECT_FALSE(stroke->fSelected);
    EXPECT_NE(style->CurShape(), stroke);
    const rgb_color defaults = ZavoGlobals::NewShapeProperties->fMyStyle.fFillCol.value;
    EXPECT_EQ(defaults.r, 255);
    EXPECT_EQ(defaults.g, 0);
    const rgb_color after = stroke->fMyStyle.fFillCol.value;
    EXPECT_EQ(after.r, before.r);
    EXPECT_EQ(after.g, before.g);
}

// A step through time shows a keyed fill or line colour of the shape in the
// style panel at the new frame.
TEST_F(MainLayerTest, TheStylePanelsSwatchesFollowKeyedColoursFrameByFrame)
{
    const ShippedResources resources;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = static_cast<MeshLayer*>(doc->Layer(0));
    M_Mesh& mesh = *layer->Mesh();
    PF_Vector2 corners[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}};
    mesh.AddLonePoint(corners[0], 0);
    mesh.AppendPoint(corners[1], 0);
    mesh.AppendPoint(corners[2], 0);
    mesh.Curve(mesh.CountCurves() - 1)->fClosed = true;
    auto* shape = new M_Shape(0);
    for (int segment = 0; segment < 3; ++segment)
        shape->AddEdge(mesh.CountCurves() - 1, segment);
    shape->fSelected = true;
    shape->fHasOutline = true;
    mesh.AddShape(shape);
    if (!Window()->fStyleWnd)
        Send(MainCommand::kWindowStyle);
    auto* style = dynamic_cast<StyleWnd*>(Window()->fStyleWnd);
    ASSERT_NE(style, nullptr);
    const struct {
        const char* channel;
        AnimColor M_Style::*colour;
        PF_ColorSwatch* StyleWnd::*swatch;
    } kCases[] = {{"fill", &M_Style::fFillCol, &StyleWnd::fFillSwatch},
                  {"line", &M_Style::fLineCol, &StyleWnd::fLineSwatch}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.channel);
        AnimColor& keys = shape->fMyStyle.*c.colour;
        keys.SetValue(0, rgb_color{255, 0, 0, 255});
        keys.SetValue(8, rgb_color{0, 0, 255, 255});
        doc->SetCurFrame(4, true, kMuteHonoured);
        SendToLayer(AppMessage::kCurrentFrameChanged);
        style->Refresh(AppMessage::kRefreshPanels);
        ASSERT_EQ(style->CurShape(), shape);
        const rgb_color atFour = (style->*c.swatch)->Value();
        SendToLayer(MainCommand::kPlayStepForward);
        ASSERT_EQ(doc->CurrentFrame(), 5);
        const rgb_color shown = (style->*c.swatch)->Value();
        const rgb_color atFive = keys.value;
        EXPECT_NE(atFive.b, atFour.b) << "the key does not change the colour between the frames";
        EXPECT_EQ(shown.r, atFive.r);
        EXPECT_EQ(shown.b, atFive.b);
        keys.DeleteKey(8);
    }
}

// A tool script's edit style is the one the style panel edits: a document
// style chosen in its pop-up, until that style leaves the document.
TEST_F(MainLayerTest, ScriptsEditTheStyleTheStylePanelEdits)
{
    const ShippedResources resources;
    const bool advanced = ZavoGlobals::AdvancedStyleWnd;
    ZavoGlobals::AdvancedStyleWnd = true;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* named = new M_Style(0);
    named->fName = "Named";
    doc->AddStyle(named);
    if (!Window()->fStyleWnd)
        Send(MainCommand::kWindowStyle);
    auto* panel = dynamic_cast<StyleWnd*>(Window()->fStyleWnd);
    ASSERT_NE(panel, nullptr);
    panel->SendMessage(StyleCommand::kNoStyle + 1);
    ASSERT_EQ(panel->CurStyle(), named);
    const ScriptInterface context(doc, nullptr);
    EXPECT_EQ(context.CurrentEditStyle(), named);
    doc->RemoveStyle(named, nullptr);
    EXPECT_EQ(context.CurrentEditStyle(), &ZavoGlobals::NewShapeProperties->fMyStyle)
        << "a style gone from the document is edited no more";
    gSelectedStyle = nullptr;
    delete named;
    ZavoGlobals::AdvancedStyleWnd = advanced;
}

TEST_F(MainLayerTest, NoToolChangesWhileTheButtonIsHeldInTheCurrentView)
{
    const QPoint inside = PressTheCanvasWithATool(ToolScriptText("ToolA"), false);
    ASSERT_TRUE(Layer()->fCurView->IsButtonHeld(1));
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    EXPECT_EQ(Layer()->fCurTool, nullptr);
    Release(CanvasWidget(), inside);
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    EXPECT_EQ(Layer()->fCurTool, Layer()->RelevantTools()[0]);
}

// The tool of a drag is not freed by Reload Scripts chosen (by its shortcut)
// while the button is held: the release still reaches a loaded tool.
TEST_F(MainLayerTest, NoReloadFreesTheToolOfADrag)
{
    const QPoint inside = PressTheCanvasWithATool(ToolScriptText("ToolA"), true);
    ZavoView* view = Layer()->fCurView;
    ASSERT_TRUE(view->IsButtonHeld(1));
    SendToLayer(MainCommand::kReloadToolsAndBrushes);
    const auto loaded = [this](const ToolScript* tool) {
        for (const auto& each : fZavo->fScriptManager->ToolScripts())
            if (each.get() == tool)
                return true;
        return false;
    };
    EXPECT_TRUE(loaded(Layer()->fCurTool));
    EXPECT_TRUE(loaded(view->fTool));
    Release(CanvasWidget(), inside);
    EXPECT_FALSE(view->IsButtonHeld(1));
}

// A layout chosen (by its key, say) while a drag runs in a viewport would
// delete the viewport under the drag: the viewports stay until it ends.
TEST_F(MainLayerTest, NoLayoutChangeDeletesTheViewportOfADrag)
{
    const QPoint inside = PressTheCanvasWithATool(ToolScriptText("ToolA"), true);
    ZavoView* view = Layer()->fCurView;
    ASSERT_TRUE(view->IsButtonHeld(1));
    SendToLayer(MainCommand::kFourWayView);
    ASSERT_EQ(Layer()->fLayout, 1);
    EXPECT_EQ(Layer()->fViews[0], view);
    Release(CanvasWidget(), inside);
    EXPECT_FALSE(view->IsButtonHeld(1));
    SendToLayer(MainCommand::kFourWayView);
    EXPECT_EQ(Layer()->fLayout, 4);
}

// Option-Tab makes the viewport anew for the next document: while a drag runs
// in the canvas it beeps, and the drag's tool still hears its release.
TEST_F(MainLayerTest, NoDocumentTabKeyDeletesTheViewportOfADrag)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("ToolA", "function ToolA:OnMouseUp(si, ev) ups = (ups or 0) + 1 end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    ZavoDoc* pressed = Window()->CurrentDocument();
    ZavoView* view = Layer()->fCurView;
    const QPoint inside = MiddleOfTheCurrentView();
    Press(CanvasWidget(), inside);
    ASSERT_TRUE(view->IsButtonHeld(1));
    static int beeps = 0;
    const PF_BeepHook previous = PF_SetBeepHook([] { ++beeps; });
    Key(CanvasWidget(), Qt::Key_Tab, Qt::AltModifier);
    PF_SetBeepHook(previous);
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(Window()->CurrentDocument(), pressed);
    EXPECT_EQ(Layer()->fViews[0], view);
    Release(CanvasWidget(), inside);
    EXPECT_EQ(Global("ups"), "1");
    Key(CanvasWidget(), Qt::Key_Tab, Qt::AltModifier);
    EXPECT_NE(Window()->CurrentDocument(), pressed);
}

// New, Open and Close chosen by their keys while a drag runs in the canvas
// beep: the dragged viewport stays, and its tool hears the release.
TEST_F(MainLayerTest, NoDocumentCommandDeletesTheViewportOfADrag)
{
    const QPoint inside = PressTheCanvasWithATool(ToolScriptText("ToolA"), true);
    Release(CanvasWidget(), inside);
    ZavoView* view = Layer()->fCurView;
    const int documents = Window()->DocumentCount();
    for (const int command : {int(MainCommand::kFileNew), int(PF_MessageId::kFileOpen), int(MainCommand::kFileClose)}) {
        SCOPED_TRACE(command);
        Press(CanvasWidget(), inside);
        ASSERT_TRUE(view->IsButtonHeld(1));
        static int beeps = 0;
        beeps = 0;
        const PF_BeepHook previous = PF_SetBeepHook([] { ++beeps; });
        SendToLayer(command);
        PF_SetBeepHook(previous);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(Window()->DocumentCount(), documents);
        ASSERT_EQ(Layer()->fViews[0], view);
        Release(CanvasWidget(), inside);
        EXPECT_FALSE(view->IsButtonHeld(1));
    }
    SendToLayer(MainCommand::kFileNew);
    EXPECT_EQ(Window()->DocumentCount(), documents + 1);
}

// Option-Tab goes to the next document, Shift-Option-Tab to the previous one,
// round the order of the document tabs when they show, else of the window.
TEST_F(MainLayerTest, OptionTabStepsRoundTheDocumentsInTheirTabsOrder)
{
    OpenWindow();
    auto* content = CanvasWidget();
    const auto NewCleanDocument = [this] {
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->fDirty = false;
    };
    const auto step = [&](Qt::KeyboardModifiers modifiers) {
        Key(content, Qt::Key_Tab, modifiers);
        return Window()->CurrentIndex();
    };
    const Qt::KeyboardModifiers next = Qt::AltModifier, previous = Qt::AltModifier | Qt::ShiftModifier;
    NewCleanDocument();
    EXPECT_EQ(step(previous), 0) << "one document has no previous one";
    EXPECT_EQ(step(next), 0);
    NewCleanDocument();
    NewCleanDocument();
    ASSERT_EQ(Window()->CurrentIndex(), 2);
    EXPECT_EQ(step(next), 0);
    EXPECT_EQ(step(previous), 2);
    EXPECT_EQ(step(previous), 1);
    RecordingTabs tabs;
    for (int i = 0; i < 3; ++i)
        tabs.AddDocument(Window()->DocumentAt(i));
    tabs.fOrder = {2, 0, 1};
    Window()->fDocumentTabWnd = &tabs;
    Window()->OnFileActivate(0, false);
    EXPECT_EQ(step(next), 1);
    EXPECT_EQ(step(next), 2);
    EXPECT_EQ(step(next), 0);
    EXPECT_EQ(step(previous), 2);
    EXPECT_EQ(step(previous), 1);
    Window()->fDocumentTabWnd = nullptr;
}

TEST_F(MainLayerTest, BeginnerModeRefusesToolsThatAreNoBeginnerScripts)
{
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("Plain"));
    Write(At("scripts/factory/Tool/b.lua"),
          ToolScriptText("Easy", "function Easy:IsBeginnerScript() return true end\n"));
    Write(At("scripts/factory/Tool/c.lua"),
          ToolScriptText("Hard", "function Hard:IsBeginnerScript() return false end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    ZavoGlobals::BeginnerMode = true;
    Layer()->UpdateRelevantTools();
    const struct {
        const char* name;
        bool taken;
    } kCases[] = {{"Plain", false}, {"Hard", false}, {"Easy", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Layer()->ActivateTool(nullptr);
        Layer()->ActivateToolByName(c.name);
        EXPECT_EQ(Layer()->fCurTool != nullptr, c.taken);
        for (ToolScript* tool : Layer()->RelevantTools()) {
            if (tool->fTableName == c.name) {
                Layer()->ActivateTool(tool);
                EXPECT_EQ(Layer()->fCurTool == tool, c.taken);
            }
        }
    }
}

// The beginner-mode command switches the mode and rebuilds the open palette
// for it: its title and the tools it shows, and the list the
// window resolves a button's command in.
TEST_F(MainLayerTest, SwitchingTheBeginnerModeRebuildsThePalette)
{
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("Plain"));
    Write(At("scripts/factory/Tool/b.lua"),
          ToolScriptText("Easy", "function Easy:IsBeginnerScript() return true end\n"));
    Write(At("scripts/factory/Tool/c.lua"),
          ToolScriptText("Never", "function Never:IsRelevant() return false end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Send(MainCommand::kWindowTools);
    Layer()->UpdateRelevantTools();
    auto* palette = dynamic_cast<ToolWnd*>(Window()->fToolWnd);
    ASSERT_NE(palette, nullptr);
    const auto buttons = [&] {
        int count = 0;
        for (PF_ToolBar* bar : palette->fToolBars) {
            for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i)
                count += bar->ButtonMessageId(i) != 0 ? 1 : 0;
        }
        return count;
    };
    const struct {
        bool beginner;
        const char* title;
        int buttons;
        size_t relevant;
    } kSteps[] = {{true, "Beginner's Mode Tools", 1, 3}, {false, "Tools", 2, 2}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.title);
        SendToLayer(MainCommand::kSwitchBeginnerMode);
        EXPECT_EQ(ZavoGlobals::BeginnerMode, step.beginner);
        EXPECT_STREQ(palette->Title().Buffer(), step.title);
        EXPECT_EQ(buttons(), step.buttons);
        EXPECT_EQ(Layer()->RelevantTools().size(), step.relevant);
    }
}

// When the chosen tool stops applying, the palette marks the tool it picks
// instead: the last used one, or the layer transform on an image layer.
TEST_F(MainLayerTest, ThePaletteMarksTheToolPickedWhenTheChosenOneGoesGrey)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Draw", "function Draw:IsEnabled(si) return not grey end\n"));
    Write(At("scripts/factory/Tool/b.lua"), ToolScriptText("Other"));
    Write(At("scripts/factory/Tool/c.lua"), ToolScriptText("PF_TransformLayer"));
    OpenPaletteWindow();
    ScriptManager& scripts = LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    if (!Window()->fToolWnd)
        Send(MainCommand::kWindowTools);
    auto* palette = dynamic_cast<ToolWnd*>(Window()->fToolWnd);
    ASSERT_NE(palette, nullptr);
    const std::vector<ToolScript*>& tools = Layer()->RelevantTools();
    const auto named = [&](const char* table) {
        return std::find_if(tools.begin(), tools.end(), [table](ToolScript* t) { return t->fTableName == table; });
    };
    // The tool whose button the palette marks, by the window's numbering.
    const auto marked = [&]() -> std::string {
        for (PF_ToolBar* bar : palette->fToolBars) {
            for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i) {
                const size_t index = static_cast<size_t>(bar->ButtonMessageId(i) - ToolWnd::kFirstToolCommand);
                if (bar->IsButtonOn(i) && index < tools.size())
                    return tools[index]->fTableName.Buffer();
            }
        }
        return "none";
    };
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* drawing = doc->Layer(0);
    const struct {
        const char* lastUsed;
        bool imageLayer;
        const char* picked;
    } cases[] = {{"Other", false, "Other"}, {nullptr, true, "PF_TransformLayer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        doc->SetSelLayer(drawing, false, false);
        ASSERT_EQ(luaL_dostring(scripts.State(), "grey = false"), LUA_OK);
        PF_Message press(ToolWnd::kFirstToolCommand + static_cast<int>(named("Draw") - tools.begin()));
        palette->HandleMessage(&press);
        ASSERT_EQ(marked(), "Draw");
        ZavoView::sLastUsedTool = c.lastUsed ? *named(c.lastUsed) : nullptr;
        if (c.imageLayer) {
            auto* image = new ImageLayer;
            doc->AddLayer(image);
            doc->SetSelLayer(image, false, false);
        }
        ASSERT_EQ(luaL_dostring(scripts.State(), "grey = true"), LUA_OK);
        Layer()->Disenable();
        ASSERT_NE(Layer()->fCurTool, nullptr);
        EXPECT_STREQ(Layer()->fCurTool->fTableName.Buffer(), c.picked);
        EXPECT_EQ(marked(), c.picked);
    }
    ZavoView::sLastUsedTool = nullptr;
}

// A tool asked whether it is enabled may change the current layer, and with
// it the tools the palette shows: the tool chosen by name is then found in
// the palette as it is now.
TEST_F(MainLayerTest, AToolByNameWhoseAnswerChangesTheLayerIsChosenInThePaletteAsItIsNow)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Draw", "function Draw:IsRelevant(si) return not hide end\n"));
    Write(At("scripts/factory/Tool/b.lua"),
          ToolScriptText("Picker", "function Picker:IsEnabled(si)\n"
                                   "  if armed then armed = false hide = true si:DeleteLayer(si.layer) end\n"
                                   "  return true\n"
                                   "end\n"));
    Write(At("scripts/factory/Tool/c.lua"), ToolScriptText("Other"));
    OpenPaletteWindow();
    ScriptManager& scripts = LoadScripts();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* doomed = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
    doomed->SetDoc(doc);
    doc->AddLayer(doomed);
    doc->SetSelLayer(doomed, false, true);
    Layer()->UpdateRelevantTools();
    if (!Window()->fToolWnd)
        Send(MainCommand::kWindowTools);
    ASSERT_NE(dynamic_cast<ToolWnd*>(Window()->fToolWnd), nullptr);
    ASSERT_EQ(Layer()->RelevantTools().size(), 3u);
    Layer()->ActivateToolByName("Other");
    ASSERT_EQ(luaL_dostring(scripts.State(), "armed = true"), LUA_OK);
    Layer()->ActivateToolByName("Picker");
    ASSERT_EQ(doc->CountLayers(), 1);
    ASSERT_EQ(Layer()->RelevantTools().size(), 2u);
    ASSERT_NE(Layer()->fCurTool, nullptr);
    EXPECT_STREQ(Layer()->fCurTool->fTableName.Buffer(), "Picker");
    EXPECT_EQ(Window()->fLastTool, Layer()->fCurTool);
}

// The text's preview is a layer of its own, on which the drawing tools go
// grey and the palette picks another; Cancel takes the layer away and gives
// the window back the tool chosen before.
TEST_F(MainLayerTest, CancellingInsertTextKeepsTheToolChosenBefore)
{
    const ShippedResources resources;
    OpenPaletteWindow();
    fZavo->fMainWnd = fWindow;
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    if (!Window()->fToolWnd)
        Send(MainCommand::kWindowTools);
    const auto current = [this] { return std::string(Layer()->fCurTool ? Layer()->fCurTool->fTableName.Buffer() : ""); };
    Layer()->ActivateToolByName("PF_SelectPoints");
    ASSERT_EQ(current(), "PF_SelectPoints");
    std::string whilePreviewed;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        TextOptionsView* view = static_cast<TextDlog*>(window->LayerAt(0))->Options();
        window->BringToFront();
        ProcessEvents();
        PF_Message typed(TextOptionsView::kText);
        view->HandleMessage(&typed);
        whilePreviewed = view->PreviewLayer() ? current() : "no preview";
        PF_Message cancel(PF_Dialog::kCancel);
        view->HandleMessage(&cancel);
    }));
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_NE(whilePreviewed, "no preview");
    EXPECT_NE(whilePreviewed, "PF_SelectPoints") << "the drawing tools are grey on the text";
    EXPECT_EQ(current(), "PF_SelectPoints");
    fZavo->fMainWnd = nullptr;
}

TEST_F(MainLayerTest, ToolsHearTheirWidgetsAndMenuScriptsRun)
{
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("ToolA"));
    Write(At("scripts/factory/Menu/Edit/m.lua"), "ScriptName = 'MenuOne'\nMenuOne = {}\n"
                                                 "function MenuOne:UILabel() return 'Menu One' end\n"
                                                 "function MenuOne:Run(si) menuRan = (menuRan or 0) + 1 end\n");
    Write(At("scripts/factory/Menu/Edit/n.lua"), "ScriptName = 'NoRun'\nNoRun = {}\n");
    DispatchWnd* window = OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    window->fRecording = true;
    SendToLayer(-39999);
    EXPECT_EQ(Global("received"), "-39999");
    gLog.clear();
    SendToLayer(3400);
    EXPECT_EQ(Global("menuRan"), "1");
    EXPECT_EQ(Joined(gLog), "wnd 1001, wnd 1006, wnd 3400");
    gLog.clear();
    SendToLayer(3401);  // no "Run": still redrawn and passed on
    EXPECT_EQ(Joined(gLog), "wnd 1001, wnd 1006, wnd 3401");
    gLog.clear();
    SendToLayer(3402);  // beyond the list
    EXPECT_EQ(Joined(gLog), "wnd 3402");
}

// The frame-by-frame commands step on before they add the drawing, and the
// tool's widgets hear of each step: a tool that deletes the flip book there,
// or puts another document in front, leaves the command nothing to add to.
// It adds no drawing then, to neither document.
TEST_F(MainLayerTest, AFlipBookTheToolTakesAwayOnTheStepGetsNoDrawing)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Taker", "function Taker:UpdateWidgets(si)\n"
                                  "  if armed == 'delete' then armed = nil si:DeleteLayer(si.layer)\n"
                                  "  elseif armed == 'new' then armed = nil si:FileNew() end\n"
                                  "end\n"));
    OpenWindow();
    LoadScripts();
    const int savedInterval = ZavoGlobals::FBFInterval;
    ZavoGlobals::FBFInterval = 1;
    const struct {
        const char* name;
        int command;
        const char* taking;
    } kCases[] = {
        {"new drawing, book deleted", MainCommand::kNewFrame, "delete"},
        {"copied drawing, book deleted", MainCommand::kDuplicateFrame, "delete"},
        {"new drawing, another document", MainCommand::kNewFrame, "new"},
        {"copied drawing, another document", MainCommand::kDuplicateFrame, "new"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        auto* book = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
        book->SetDoc(doc);
        book->SetFBFLayer(true);
        doc->AddLayer(book);
        ZavoLayer* drawing = ZavoLayer::CreateLayer(LT_VECTOR);
        drawing->SetDoc(doc);
        drawing->SetName("Layer 1");
        book->AddLayer(drawing);
        book->SwitchValues()->SetValue(0, "Layer 1");
        book->SwitchValues()->SetValue(12, "Layer 1");
        doc->SetSelLayer(book, false, true);
        doc->SetCurFrame(12, true, kMuteHonoured);
        Layer()->UpdateRelevantTools();
        ASSERT_FALSE(Layer()->RelevantTools().empty());
        Layer()->ActivateTool(Layer()->RelevantTools()[0]);
        const int layersBefore = doc->CountLayers();
        ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), (std::string("armed = '") + c.taking + "'").c_str()),
                  LUA_OK);
        SendToLayer(c.command);
        EXPECT_EQ(Global("armed"), "") << "the tool heard of the step";
        if (std::string(c.taking) == "delete") {
            EXPECT_FALSE(doc->IsLayerValid(book));
            EXPECT_EQ(doc->CountLayers(), layersBefore - 1);
        } else {
            EXPECT_NE(Window()->CurrentDocument(), doc);
            EXPECT_EQ(book->CountLayers(), 1);
            EXPECT_EQ(book->SwitchValues()->CountKeys(), 2);
            EXPECT_EQ(Window()->CurrentDocument()->CountLayers(), 1);
        }
    }
    ZavoGlobals::FBFInterval = savedInterval;
}

// Jumping to the end stops the play first, and the tool hears of the frame
// the stop shows: a tool that deletes the layer editing an action there
// leaves the jump the document's end to go to, and nothing of the deleted
// layer to read (freed memory, shown by valgrind).
TEST_F(MainLayerTest, AJumpToTheEndAfterTheToolDeletesTheActionLayerGoesToTheDocumentEnd)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Taker", "function Taker:UpdateWidgets(si)\n"
                                  "  if armed then armed = nil si:DeleteLayer(si.layer) end\n"
                                  "end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* acting = ZavoLayer::CreateLayer(LT_VECTOR);
    acting->SetDoc(doc);
    doc->AddLayer(acting);
    doc->SetSelLayer(acting, false, true);
    acting->ActivatePose("Walk", true);
    doc->SetEndFrame(48);
    Layer()->UpdateRelevantTools();
    ASSERT_FALSE(Layer()->RelevantTools().empty());
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_TRUE(Layer()->fPlaying);
    ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "armed = true"), LUA_OK);
    SendToLayer(MainCommand::kPlayJumpToEnd);
    EXPECT_EQ(Global("armed"), "") << "the tool heard of the stop";
    ASSERT_FALSE(doc->IsLayerValid(acting));
    EXPECT_EQ(doc->CurrentFrame(), 48);
}

// Stepping off frame 0 refreshes the controls, and the tool hears of it: a
// tool that opens a new document there leaves the frame field and the
// status showing the new document's frame, not the one stepped to before.
TEST_F(MainLayerTest, ANewDocumentTheToolOpensOnAStepShowsItsOwnFrame)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Opener", "function Opener:UpdateWidgets(si)\n"
                                   "  if armed then armed = nil si:FileNew() end\n"
                                   "end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    ZavoDoc* stepped = Window()->CurrentDocument();
    Layer()->UpdateRelevantTools();
    ASSERT_FALSE(Layer()->RelevantTools().empty());
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    ASSERT_EQ(stepped->CurrentFrame(), 0);
    ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "armed = true"), LUA_OK);
    SendToLayer(MainCommand::kPlayStepForward);
    EXPECT_EQ(Global("armed"), "") << "the tool heard of the step";
    ZavoDoc* opened = Window()->CurrentDocument();
    ASSERT_NE(opened, stepped);
    EXPECT_EQ(stepped->CurrentFrame(), 1);
    EXPECT_EQ(opened->CurrentFrame(), 0);
    EXPECT_STREQ(Layer()->fFrameField->Value(), "0");
    EXPECT_EQ(Layer()->fLastFrameSeen, 0);
}

namespace {

// Time that passes as the clock is read, as it does while a script works.
class SteppingClock final : public PF_ClockSource {
public:
    double Now() override { return fNow.fetch_add(0.05) + 0.05; }
    void Pass(double seconds) { fNow.fetch_add(seconds); }

private:
    std::atomic<double> fNow{1000.0};
};

constexpr const char* kScriptProgressTitle = "Script Running";

// The shown progress window of a running script, or null.
PFi_ContentView* ScriptProgress()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* view = dynamic_cast<PFi_ContentView*>(top);
        if (view && view->isVisible() && view->windowTitle() == kScriptProgressTitle && view->Window())
            return view;
    }
    return nullptr;
}

// While it lives, time passes as scripts work and the Cancel button of a
// script's progress window is pressed once, as soon as the window takes
// input, after `meanwhile` ran there. fPresses = 0 lets it press again.
class CancellingUser {
public:
    using Click = std::function<void(QWidget*, QPoint)>;
    explicit CancellingUser(Click click, std::function<void()> meanwhile = [] {})
        : fHarnessClock(PF_SetClockSource(&fClock))
    {
        QObject::connect(&fTimer, &QTimer::timeout, [this, click, meanwhile] {
            PFi_ContentView* view = fPresses == 0 ? ScriptProgress() : nullptr;
            if (view) {
                meanwhile();
                PressCancel(*view, click);
            }
        });
        fTimer.start(0);
    }
    ~CancellingUser() { PF_SetClockSource(fHarnessClock); }
    // The user takes this long over a question of the script's.
    void Think(double seconds) { fClock.Pass(seconds); }
    CancellingUser(const CancellingUser&) = delete;
    CancellingUser& operator=(const CancellingUser&) = delete;

    int fPresses = 0;

private:
    void PressCancel(PFi_ContentView& view, const Click& click)
    {
        std::vector<PF_View*> buttons;
        for (int i = 0; i < view.Window()->LayerCount(); ++i)
            for (PF_View* root : view.Window()->LayerAt(i)->Views())
                CollectViews(root, "PF_Button", buttons);
        if (buttons.empty())
            return;
        PF_Point middle(buttons[0]->Width() / 2, buttons[0]->Height() / 2);
        buttons[0]->ViewToLayer(middle);
        click(&view, QPoint(middle.x, middle.y));
        ++fPresses;
    }

    SteppingClock fClock;
    PF_ClockSource* fHarnessClock;
    QTimer fTimer;
};

}  // namespace

// Trusted scripts run without bounds, so a menu or button script that runs on
// shows a progress window after a moment, also after a bounded document
// script ran inside it; its Cancel stops the script, even through the script's
// own pcall, and leaves the document as the script left it. While the window
// is up a document script could not be bounded, so a drawing leaves it out.
// The loop's end stands in for a script that never ends.
TEST_F(MainLayerTest, AScriptThatRunsOnShowsAProgressWhoseCancelStopsIt)
{
    const std::string run = "(si) si.layer:SetName(si.layer:Name() .. '+') RunLayerScript()\n"
                            "  pcall(function() local n = 0 while n < 100000000 do n = n + 1 end end)\n"
                            "  finished = (finished or 0) + 1\nend\n";
    Write(At("scripts/factory/Menu/Long/m.lua"), "ScriptName = 'LongMenu'\nLongMenu = {}\n"
                                                 "function LongMenu:UILabel() return 'Long' end\n"
                                                 "function LongMenu:Run" + run);
    Write(At("scripts/factory/Tool/b.lua"), "ScriptName = 'LongButton'\nLongButton = {}\n"
                                            "function LongButton:Run" + run);
    DispatchWnd* window = OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
    ZavoLayer* layer = Layer()->fDoc->SelLayer();
    const std::string name = layer->Name();
    Write(At("untrusted.lua"), "function LayerScript(si) si.layer:SetName(si.layer:Name() .. '#') end\n");
    layer->SetLayerScript(At("untrusted.lua").c_str());
    ZavoScriptHost::Install(fZavo->fScriptManager.get());
    static ZavoLayer* sLayer = layer;
    lua_register(fZavo->fScriptManager->State(), "RunLayerScript", [](lua_State*) {
        sLayer->RunLayerScript();
        return 0;
    });
    CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); }, [] { sLayer->RunLayerScript(); });
    window->fRecording = true;
    const struct {
        const char* what;
        int command;
        const char* named;     // what the script and the document scripts after it added
        const char* followUp;  // the redraws after the script, then what goes on
    } cases[] = {{"menu script", 3400, "+##", "wnd 1001, wnd 1006, wnd 3400"},  // evaluated again after it
                 {"button tool", 21400, "+#", "wnd 1001, wnd 1006"}};
    std::string expectedName = name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        user.fPresses = 0;
        SendToLayer(c.command);
        expectedName += c.named;
        EXPECT_EQ(user.fPresses, 1);
        EXPECT_EQ(Global("finished"), "") << "Cancel stopped the script";
        EXPECT_EQ(layer->Name(), expectedName) << "what the script did stays";
        const std::string log = Joined(gLog);
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), std::strlen(c.followUp))), c.followUp) << log;
        ProcessEvents();
        EXPECT_EQ(ScriptProgress(), nullptr) << "the progress went";
    }
    ZavoScriptHost::Install(nullptr);
}

// Time a script spends away from its work, as in a dialog it shows, does not
// count: a short script that asked the user a question shows no progress.
TEST_F(MainLayerTest, ATimeInTheScriptsOwnDialogShowsNoProgressAfterIt)
{
    Write(At("scripts/factory/Menu/Asking/m.lua"), "ScriptName = 'Asking'\nAsking = {}\n"
                                                   "function Asking:UILabel() return 'Asking' end\n"
                                                   "function Asking:Run(si) Ask() local n = 0 "
                                                   "while n < 30000 do n = n + 1 end finished = 1 end\n");
    OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
    static CancellingUser* sUser = &user;
    lua_register(fZavo->fScriptManager->State(), "Ask", [](lua_State*) {
        sUser->Think(60);
        return 0;
    });
    SendToLayer(3400);
    EXPECT_EQ(user.fPresses, 0);
    EXPECT_EQ(Global("finished"), "1");
}

// A script asleep in PF.Snooze is bounded as one that runs on: a long sleep
// of a menu script shows the progress, whose Cancel wakes and stops it; a
// tool's drawing wakes at its time limit; an untrusted document script's
// sleep counts against its instructions.
TEST_F(MainLayerTest, AScriptAsleepIsBoundedAsOneThatRunsOn)
{
    const std::string sleep = "PF.Snooze(4000000) finished = 1";
    Write(At("scripts/factory/Menu/Sleep/m.lua"), "ScriptName = 'Sleep'\nSleep = {}\n"
                                                  "function Sleep:UILabel() return 'Sleep' end\n"
                                                  "function Sleep:Run(si) " + sleep + " end\n");
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("Dozy", "function Dozy:DrawMe(si, view) " + sleep + " end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
    ToolScript* tool = Layer()->RelevantTools()[0];
    // Its globals are its own: its layer's name tells how far it came.
    Write(At("untrusted.lua"), "function LayerScript(si) si.layer:SetName('asleep') PF.Snooze(4000000) "
                               "si.layer:SetName('awake') end\n");
    ZavoScriptHost::Install(fZavo->fScriptManager.get());
    const struct {
        const char* what;
        std::function<void()> run;
        int presses;  // of Cancel in the progress window
        const char* error;
    } cases[] = {{"menu script", [&] { SendToLayer(3400); }, 1, "cancelled"},
                 {"tool drawing",
                  [&] {
                      Layer()->ActivateTool(tool);
                      PF_BaseImage shown;
                      Layer()->fCurView->CapturePixels(shown, false);
                  },
                  0, "took too long"},
                 {"untrusted layer script",
                  [&] {
                      Layer()->fDoc->SelLayer()->SetLayerScript(At("untrusted.lua").c_str());
                      Send(MainCommand::kPlayStepForward);
                  },
                  0, "ran too long"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ScriptLock lock;
            ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "finished = nil"), LUA_OK);
        }
        const ChannelConsoleCapture errors;
        {
            CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
            c.run();
            ProcessEvents();
            EXPECT_EQ(user.fPresses, c.presses);
        }
        EXPECT_EQ(Global("finished"), "");
        EXPECT_EQ(ScriptProgress(), nullptr);
        const std::string error = c.error;
        EXPECT_TRUE(std::any_of(errors.Lines().begin(), errors.Lines().end(), [&](const std::string& line) {
            return line.find(error) != std::string::npos;
        })) << Joined(errors.Lines());
    }
    EXPECT_EQ(std::string(Layer()->fDoc->SelLayer()->Name()), "asleep");
    ZavoScriptHost::Install(nullptr);
}

// A tool file that runs on as it loads is stopped the same way: it is left
// out, and the scripts after it load.
TEST_F(MainLayerTest, CancelLeavesOutAToolFileThatRunsOnAsItLoads)
{
    Write(At("scripts/factory/Tool/a.lua"), "local n = 0 while n < 100000000 do n = n + 1 end\n"
                                            "ScriptName = 'Slow'\nSlow = {}\nfunction Slow:Run(si) end\n");
    Write(At("scripts/factory/Tool/b.lua"), ToolScriptText("ToolB"));
    OpenWindow();
    int presses = 0;
    {
        CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
        LoadScripts();
        presses = user.fPresses;
    }
    EXPECT_EQ(presses, 1);
    std::vector<std::string> loaded;
    for (const auto& tool : fZavo->fScriptManager->ToolScripts())
        if (tool && !tool->fTableName.IsEmpty())
            loaded.emplace_back(tool->fTableName.Buffer());
    EXPECT_EQ(loaded, std::vector<std::string>{"ToolB"});
    ProcessEvents();
    EXPECT_EQ(ScriptProgress(), nullptr);
}

// The questions the program asks a script as it loads it or chooses it, its
// preferences and the utility files run on the same watch: Cancel stops one
// that runs on.
// A utility script that runs on as a reload runs it shows a progress, beside
// which a floating palette still takes presses: they choose none of the tools
// the reload freed.
TEST_F(MainLayerTest, APalettePressWhileAReloadRunsChoosesNoFreedTool)
{
    ZavoGlobals::EditableFilesDir = At("content").c_str();
    const std::string folder = fZavo->UserSupportFilesFolder("Scripts").Buffer();
    Write(folder + "/Tool/draw.lua", ToolScriptText("Draw"));
    OpenPaletteWindow();
    fZavo->fScriptManager = std::make_unique<ScriptManager>();
    fZavo->SetScriptFolders();
    fZavo->fScriptManager->ReloadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    if (!Window()->fToolWnd)
        Send(MainCommand::kWindowTools);
    ASSERT_NE(dynamic_cast<ToolWnd*>(Window()->fToolWnd), nullptr);
    const std::vector<ToolScript*>& tools = Window()->PaletteTools();
    const auto draw = std::find_if(tools.begin(), tools.end(), [](ToolScript* t) { return t->fTableName == "Draw"; });
    ASSERT_NE(draw, tools.end());
    const int command = ToolWnd::kFirstToolCommand + static_cast<int>(draw - tools.begin());
    Write(folder + "/Utility/slow.lua", "local n = 0 while n < 100000000 do n = n + 1 end\n");
    int presses = 0;
    size_t loadedMeanwhile = 0;
    ToolScript* chosenMeanwhile = nullptr;
    {
        CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); }, [&] {
            PF_Message press(command);
            Window()->fToolWnd->View()->HandleMessage(&press);
            loadedMeanwhile = fZavo->fScriptManager->ToolScripts().size();
            chosenMeanwhile = Layer()->fCurTool;
        });
        SendToLayer(MainCommand::kReloadToolsAndBrushes);
        presses = user.fPresses;
    }
    ASSERT_EQ(presses, 1);
    ASSERT_EQ(loadedMeanwhile, 0u);
    EXPECT_EQ(chosenMeanwhile, nullptr);
    ProcessEvents();
}

// A tool's answer that runs on shows a progress, beside which the floating
// palette takes a press for another tool: that tool, activated meanwhile, is
// the one the views, the document, the status bar and the curve setting keep.
TEST_F(MainLayerTest, AToolChosenWhileAnotherToolsAnswerRunsOnIsTheOneKept)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Slow", "local function RunOn(method)\n"
                                 "  if slow ~= method then return end\n"
                                 "  slow = nil pressed = false\n"
                                 "  local n = 0 while not pressed and n < 100000000 do n = n + 1 end\n"
                                 "end\n"
                                 "function Slow:Description() RunOn('Description') return 'slow' end\n"
                                 "function Slow:HideConstructionCurves() RunOn('HideConstructionCurves') return true end\n"
                                 "function Slow:IsBeginnerScript() RunOn('IsBeginnerScript') return true end\n"
                                 "function Slow:IsEnabled() RunOn('IsEnabled') return true end\n"));
    Write(At("scripts/factory/Tool/b.lua"),
          ToolScriptText("Quick", "function Quick:IsBeginnerScript() return true end\n"));
    OpenPaletteWindow();
    ScriptManager& scripts = LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    if (!Window()->fToolWnd)
        Send(MainCommand::kWindowTools);
    ASSERT_NE(dynamic_cast<ToolWnd*>(Window()->fToolWnd), nullptr);
    const std::vector<ToolScript*>& tools = Layer()->RelevantTools();
    ASSERT_EQ(tools.size(), 2u);
    ToolScript* const slow = tools[0];
    ToolScript* const quick = tools[1];
    enum Action { kActivate, kByName, kUpdate };  // kUpdate: the current tool's widgets brought up to date
    const struct {
        const char* method;
        Action action;
        bool beginner;
    } cases[] = {{"Description", kActivate, false},
                 {"HideConstructionCurves", kActivate, false},
                 {"HideConstructionCurves", kUpdate, false},
                 {"IsBeginnerScript", kActivate, true},
                 {"IsEnabled", kByName, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.action == kUpdate ? " on an update" : " on activation"));
        ZavoGlobals::BeginnerMode = c.beginner;
        Layer()->ActivateTool(c.action == kUpdate ? slow : nullptr);
        ASSERT_EQ(luaL_dostring(scripts.State(), ("slow = '" + std::string(c.method) + "'").c_str()), LUA_OK);
        int presses = 0;
        {
            // The user presses the palette, not Cancel: the answer comes all the same.
            CancellingUser user([](QWidget*, QPoint) {}, [&] {
                PF_Message press(ToolWnd::kFirstToolCommand + 1);
                Window()->fToolWnd->View()->HandleMessage(&press);
                ASSERT_EQ(luaL_dostring(scripts.State(), "pressed = true"), LUA_OK);
            });
            if (c.action == kActivate)
                Layer()->ActivateTool(slow);
            else if (c.action == kByName)
                Layer()->ActivateToolByName("Slow");
            else
                Layer()->Disenable();
            presses = user.fPresses;
        }
        ASSERT_EQ(presses, 1);
        EXPECT_EQ(Layer()->fCurTool, quick);
        for (ZavoView* view : Layer()->fViews) {
            if (view) {
                EXPECT_EQ(view->fTool, quick);
            }
        }
        EXPECT_STREQ(Window()->CurrentDocument()->fCurrentTool.Buffer(), "Quick");
        EXPECT_STREQ(Layer()->fStatusBar->TextLeft().Buffer(), "Quick does things");
        EXPECT_FALSE(ZavoGlobals::CurToolHidesCurves);
        ProcessEvents();
    }
    ZavoGlobals::BeginnerMode = false;
}

// A layer chosen in the floating Layers panel while a tool's "IsRelevant"
// runs on works the tools out for itself: the palette then shows the tools
// of the layer chosen, not those the slow answer was asked for.
TEST_F(MainLayerTest, ALayerChosenWhileTheToolsAreAskedGetsItsOwnTools)
{
    const ShippedResources resources;
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Slow", "function Slow:IsRelevant(si)\n"
                                 "  if slow then slow = false pressed = false\n"
                                 "    local n = 0 while not pressed and n < 100000000 do n = n + 1 end\n"
                                 "  end\n"
                                 "  return true\n"
                                 "end\n"));
    Write(At("scripts/factory/Tool/b.lua"),
          ToolScriptText("Vector", "function Vector:IsRelevant(si) return si.layer ~= nil and si.layer:LayerType() == 1 end\n"));
    OpenPaletteWindow();
    ScriptManager& scripts = LoadScripts();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* group = ZavoLayer::CreateLayer(LT_GROUP);
    group->SetDoc(doc);
    doc->AddLayer(group);
    doc->FullDepthSort();
    Layer()->UpdateRelevantTools();
    if (!Window()->fToolWnd)
        Send(MainCommand::kWindowTools);
    if (!Window()->fLayerWnd)
        Send(MainCommand::kWindowLayers);
    auto* layers = dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
    ASSERT_NE(layers, nullptr);
    const auto names = [this] {
        std::vector<std::string> shown;
        for (ToolScript* tool : Layer()->RelevantTools())
            shown.emplace_back(tool->fTableName.Buffer());
        return shown;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"Slow", "Vector"}));
    ASSERT_EQ(luaL_dostring(scripts.State(), "slow = true"), LUA_OK);
    int presses = 0;
    {
        // The user clicks the layer, not Cancel: the answer comes all the same.
        CancellingUser user([](QWidget*, QPoint) {}, [&] {
            layers->Table()->SelectItem(group, false, true);
            ASSERT_EQ(luaL_dostring(scripts.State(), "pressed = true"), LUA_OK);
        });
        Layer()->UpdateRelevantTools();
        presses = user.fPresses;
    }
    ASSERT_EQ(presses, 1);
    ASSERT_EQ(doc->SelLayer(), group);
    EXPECT_EQ(names(), std::vector<std::string>{"Slow"});
    ProcessEvents();
}

TEST_F(MainLayerTest, CancelStopsAToolsAnswerOrPreferencesThatRunOn)
{
    const std::string spin = " local n = 0 while n < 100000000 do n = n + 1 end finished = 1 ";
    const char* tool = "scripts/factory/Tool/a.lua";
    const auto slow = [](const std::string& method) { return ToolScriptText("Slow", method); };
    const struct {
        const char* what;
        const char* file;
        std::string text;
        bool whenChosen;  // asked as the tool is chosen, not as it loads
    } cases[] = {
        {"utility file", "scripts/factory/Utility/u.lua", spin, false},
        {"preferences", tool, slow("function Slow:LoadPrefs(prefs)" + spin + "end\n"), false},
        {"label", tool, slow("function Slow:UILabel()" + spin + "return 'Slow' end\n"), false},
        {"beginner switch", tool, slow("function Slow:IsBeginnerScript()" + spin + "return true end\n"), false},
        {"description", tool,
         slow("function Slow:Description() if asked then" + spin + "end asked = 1 return '' end\n"), true},
    };
    OpenWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(At("scripts"));
        Write(At(c.file), c.text);
        std::unique_ptr<CancellingUser> user;
        if (!c.whenChosen)
            user = std::make_unique<CancellingUser>([](QWidget* view, QPoint at) { Click(view, at); });
        LoadScripts();
        if (c.whenChosen) {
            Send(MainCommand::kFileNew);
            Layer()->UpdateRelevantTools();
            ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
            user = std::make_unique<CancellingUser>([](QWidget* view, QPoint at) { Click(view, at); });
            Layer()->ActivateTool(Layer()->RelevantTools()[0]);
        }
        EXPECT_EQ(user->fPresses, 1);
        EXPECT_EQ(Global("finished"), "");
        user.reset();
        ProcessEvents();
        EXPECT_EQ(ScriptProgress(), nullptr);
    }
}

// A coroutine made outside any watch (here: by one that dropped its hook)
// runs under the watch of the call that resumes it, also through
// coroutine.wrap.
TEST_F(MainLayerTest, CancelStopsACoroutineMadeBeforeTheScriptsCall)
{
    const char* prelude = "local function spin() local n = 0 while n < 100000000 do n = n + 1 end finished = 1 end\n"
                          "maker = coroutine.create(function() debug.sethook()\n"
                          "  co = coroutine.create(spin) wrapped = coroutine.wrap(spin) end)\n"
                          "coroutine.resume(maker)\n";
    const struct {
        const char* what;
        const char* run;
    } cases[] = {{"resumed", "coroutine.resume(co)"}, {"wrapped", "pcall(wrapped)"}};
    OpenDispatchWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(At("scripts/factory/Menu/Co/m.lua"), std::string(prelude) + "ScriptName = 'Co'\nCo = {}\n"
                                                   "function Co:UILabel() return 'Co' end\n"
                                                   "function Co:Run(si) " + c.run + " end\n");
        LoadScripts();
        Send(MainCommand::kFileNew);
        CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
        SendToLayer(3400);
        EXPECT_EQ(user.fPresses, 1);
        EXPECT_EQ(Global("finished"), "");
    }
}

// A modeless dialog of a script calls its handlers from the event loop, after
// the script's call has returned: one that runs on shows the progress too,
// whose Cancel stops it.
TEST_F(MainLayerTest, CancelStopsAModelessDialogsHandlerThatRunsOn)
{
    const char* spin = " local n = 0 while n < 100000000 do n = n + 1 end finished = 1 ";
    Write(At("scripts/factory/Menu/Ask/m.lua"),
          std::string("ScriptName = 'Ask'\nAsk = {}\nfunction Ask:UILabel() return 'Ask' end\n"
                      "Handler = {}\nfunction Handler:HandleMessage(what) if what == -39999 then") + spin + "end end\n"
              "function Handler:OnOK() if spinning then" + spin + "end end\n"
              "function Handler:OnValidate() if spinning then" + spin + "end return true end\n"
              "function Ask:Run(si) dlog = PF.GUI.SimpleDialog('Ask', Handler) dlog:DoModeless()\n"
              "  spinning = true end\n");
    OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    SendToLayer(3400);
    lua_State* state = fZavo->fScriptManager->State();
    PF_SimpleDialog* dialog = nullptr;
    {
        ScriptLock lock;
        lua_getglobal(state, "dlog");
        dialog = static_cast<PF_SimpleDialog*>(tolua_tousertype(state, -1));
        lua_pop(state, 1);
    }
    ASSERT_NE(dialog, nullptr);
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {{"a message", [dialog] {
                      PF_Message message(-39999);
                      dialog->HandleMessage(&message);
                  }},
                 {"OK", [dialog] { dialog->UpdateData(true); }},
                 {"validation", [dialog] { (void)dialog->ValidateData(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
        c.call();
        EXPECT_EQ(user.fPresses, 1);
        EXPECT_EQ(Global("finished"), "");
        ProcessEvents();
        EXPECT_EQ(ScriptProgress(), nullptr);
    }
    ScriptLock lock;
    ASSERT_EQ(luaL_dostring(state, "dlog:delete()"), LUA_OK);
}

// A tool's drawing runs inside a paint, where no progress window can take
// Cancel: one that runs on is stopped after a while with a script error, even
// through its own pcall, and the canvas leaves it out until the tool is chosen
// again. The loop's end stands in for a drawing that never ends.
TEST_F(MainLayerTest, AToolDrawingThatRunsOnIsStoppedAndLeftOutUntilTheToolIsChosenAgain)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Slow", "function Slow:DrawMe(si, view) drawn = (drawn or 0) + 1\n"
                                 "  pcall(function() local n = 0 while n < 100000000 do n = n + 1 end end)\n"
                                 "  finished = 1\nend\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
    ToolScript* tool = Layer()->RelevantTools()[0];
    ZavoView* view = Layer()->fCurView;
    const ChannelConsoleCapture errors;
    SteppingClock clock;
    PF_ClockSource* harnessClock = PF_SetClockSource(&clock);
    const struct {
        const char* what;
        std::function<void()> step;
        const char* drawn;
    } cases[] = {{"chosen", [&] { Layer()->ActivateTool(tool); }, "1"},
                 {"drawn again", [&] { view->DrawMe(); }, "1"},
                 {"chosen again", [&] { Layer()->ActivateTool(tool); }, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        PF_BaseImage shown;
        view->CapturePixels(shown, false);
        ProcessEvents();
        EXPECT_EQ(Global("drawn"), c.drawn);
        EXPECT_EQ(Global("finished"), "");
    }
    PF_SetClockSource(harnessClock);
    ASSERT_EQ(errors.Lines().size(), 2u);
    const std::regex stopped(".*/a\\.lua:[0-9]+: took too long");
    for (const std::string& error : errors.Lines())
        EXPECT_TRUE(std::regex_match(error, stopped)) << error;
}

// A dialog inside a tool's drawing would let the canvas paint again behind
// it and draw the tool again, dialog after dialog: the script gets none, and
// a message says why.
TEST_F(MainLayerTest, AToolDrawingShowsNoDialog)
{
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {{"PF.GUI.Alert(0, 'Hello')", "-1"},
                 {"PF.GUI.OpenFile('Pick')", ""},
                 {"PF.GUI.SimpleDialog('Ask', {}):DoModal()", "-1008"},
                 {"(function() si.layer:SetLocked(true) return si:CheckIfLocked(si.layer, true) end)()", "true"}};
    OpenWindow();
    static int sAlerts = 0;
    const PF_AlertHook harnessAlerts = PF_SetAlertHook([](PF_AlertInfo&) { return ++sAlerts, 0; });
    const ChannelConsoleCapture errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        sAlerts = 0;
        errors.Lines().clear();
        Write(At("scripts/factory/Tool/a.lua"),
              ToolScriptText("Asks", std::string("function Asks:DrawMe(si, view) answer = tostring(") + c.call +
                                         ") end\n"));
        LoadScripts();
        Send(MainCommand::kFileNew);
        Layer()->UpdateRelevantTools();
        ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
        Layer()->ActivateTool(Layer()->RelevantTools()[0]);
        PF_BaseImage shown;
        Layer()->fCurView->CapturePixels(shown, false);
        ProcessEvents();
        EXPECT_EQ(sAlerts, 0);
        EXPECT_EQ(Global("answer"), c.answer);
        EXPECT_FALSE(errors.Lines().empty());
        for (const std::string& error : errors.Lines())
            EXPECT_NE(error.find(": no dialog while a tool draws"), std::string::npos) << error;
        Layer()->ActivateTool(nullptr);
    }
    PF_SetAlertHook(harnessAlerts);
}

// A trusted script has a bound on its memory too (half the machine's, here
// made small), so that it cannot take the system down: past it the script
// stops with a message, and the program goes on.
TEST_F(MainLayerTest, AScriptPastTheMemoryBoundStopsWithAMessage)
{
    Write(At("scripts/factory/Menu/Big/m.lua"), "ScriptName = 'Big'\nBig = {}\n"
                                                "function Big:UILabel() return 'Big' end\n"
                                                "function Big:Run(si) runs = (runs or 0) + 1\n"
                                                "  local s = string.rep('x', 100000000) kept = #s end\n");
    OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    lua_State* state = fZavo->fScriptManager->State();
    tolua_setmemorylimit(state, tolua_memoryinuse(state) + (std::size_t(64) << 20));
    const ChannelConsoleCapture errors;
    SendToLayer(3400);
    EXPECT_EQ(Global("runs"), "1");
    EXPECT_EQ(Global("kept"), "");
    EXPECT_EQ(errors.Lines(), std::vector<std::string>{"The script ran out of memory and was stopped."});
}

// os.exit would end the program without asking about unsaved documents: a
// script that calls it gets a script error, and the program goes on.
TEST_F(MainLayerTest, AScriptCannotEndTheProgram)
{
    Write(At("scripts/factory/Menu/Quit/m.lua"), "ScriptName = 'Quit'\nQuit = {}\n"
                                                 "function Quit:UILabel() return 'Quit' end\n"
                                                 "function Quit:Run(si) os.exit(3) after = 1 end\n");
    OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    const ChannelConsoleCapture errors;
    SendToLayer(3400);
    EXPECT_EQ(Global("after"), "");
    ASSERT_EQ(errors.Lines().size(), 1u);
    EXPECT_NE(errors.Lines()[0].find("m.lua:4: scripts cannot end the program (os.exit)"), std::string::npos) << errors.Lines()[0];
}

// A script cannot drop the program's bound on its call through the debug
// library: the hook stays and the console says so, and a loop after it is
// stopped, by Cancel in a menu script or by time in a tool's drawing. Nor
// does a hook of its own, set before the call, keep the watch away.
TEST_F(MainLayerTest, AScriptCannotDropTheBoundOnItsCall)
{
    const std::string spin = "debug.sethook(nil)\n"
                             "  pcall(function() local n = 0 while n < 100000000 do n = n + 1 end end) finished = 1\n";
    Write(At("scripts/factory/Menu/Spin/m.lua"), "ScriptName = 'Spin'\nSpin = {}\n"
                                                 "function Spin:UILabel() return 'Spin' end\n"
                                                 "function Spin:Run(si) " + spin + "end\n");
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("Slow", "function Slow:DrawMe(si, view) " + spin + "end\n"));
    OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
    const struct {
        const char* what;
        std::function<void()> run;
        const char* where;
    } cases[] = {{"menu script",
                  [&] {
                      CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
                      SendToLayer(3400);
                      EXPECT_EQ(user.fPresses, 1);
                  },
                  "m.lua:4"},
                 {"menu script under a hook it set where nothing bounded it",
                  [&] {
                      lua_State* state = fZavo->fScriptManager->State();
                      {
                          ScriptLock lock;
                          ASSERT_EQ(luaL_dostring(state, "debug.sethook(function() end, '', 1000000000)"), LUA_OK);
                      }
                      CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
                      SendToLayer(3400);
                      EXPECT_EQ(user.fPresses, 1);
                      ScriptLock lock;
                      ASSERT_EQ(luaL_dostring(state, "ownHook = tostring(debug.gethook() ~= nil) debug.sethook()"), LUA_OK);
                      EXPECT_EQ(Global("ownHook"), "true") << "the script's own hook is back after the call";
                  },
                  "m.lua:4"},
                 {"tool drawing",
                  [&] {
                      SteppingClock clock;
                      PF_ClockSource* harnessClock = PF_SetClockSource(&clock);
                      Layer()->ActivateTool(Layer()->RelevantTools()[0]);
                      PF_BaseImage shown;
                      Layer()->fCurView->CapturePixels(shown, false);
                      PF_SetClockSource(harnessClock);
                  },
                  "a.lua:8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ScriptLock lock;
            ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "finished = nil"), LUA_OK);
        }
        const ChannelConsoleCapture errors;
        c.run();
        ProcessEvents();
        EXPECT_EQ(Global("finished"), "");
        const std::string first = errors.Lines().empty() ? "" : errors.Lines()[0];
        EXPECT_NE(first.find(std::string(c.where) + ": debug.sethook: the program's bound on the script's call stays"),
                  std::string::npos)
            << first;
    }
}

// A trusted document script has no bound of its own: as the document moves to
// a frame, or a script file opened runs, one that runs on shows the long
// script's progress, whose Cancel stops it; inside a paint, which cannot wait
// for Cancel, it stops after a while. Its file is then left out until it
// changes, so the window goes on working without it.
TEST_F(MainLayerTest, ATrustedDocumentScriptThatRunsOnIsStoppedAndLeftOut)
{
    const std::string spin = "pcall(function() local n = 0 while n < 100000000 do n = n + 1 end end) finished = 1\n";
    const std::string renaming = "(si) si.layer:SetName(si.layer:Name() .. '+') ";
    OpenWindow();
    ScriptManager& scripts = LoadScripts();
    ZavoScriptHost::Install(&scripts);
    const auto useLayerScript = [&](const std::string& path) {
        Window()->CurrentDocument()->SelLayer()->SetLayerScript(path.c_str());
    };
    const struct {
        const char* what;
        std::string text;
        std::function<void(const std::string&)> run;
        bool cancelled;       // else stopped by time, nobody pressing
        const char* renamed;  // what the script added to its layer's name
    } cases[] = {
        {"layer script as it loads", spin + "function LayerScript" + renaming + "end\n",
         [&](const std::string& path) {
             useLayerScript(path);
             Send(MainCommand::kPlayStepForward);
         },
         true, ""},
        {"layer script's call as the document moves to a frame", "function LayerScript" + renaming + spin + "end\n",
         [&](const std::string& path) {
             useLayerScript(path);
             Send(MainCommand::kPlayStepForward);
         },
         true, "+"},
        {"layer script's call as the canvas paints", "function LayerScript" + renaming + spin + "end\n",
         [&](const std::string& path) {
             useLayerScript(path);
             Layer()->fCurView->DrawMe();
             ProcessEvents();
         },
         false, "+"},
        {"opened script file", "function ZavoScript" + renaming + spin + "end\n",
         [&](const std::string& path) {
             Window()->OnFileOpen(path.c_str(), false);
             Send(MainCommand::kRunOpenedScript);
         },
         true, "+"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = At("trusted" + std::to_string(++row) + ".lua");
        Write(path, c.text);
        ASSERT_TRUE(scripts.TrustFile(path.c_str()));
        {
            ScriptLock lock;
            ASSERT_EQ(luaL_dostring(scripts.State(), "finished = nil"), LUA_OK);
        }
        Send(MainCommand::kFileNew);
        const std::string name = Window()->CurrentDocument()->SelLayer()->Name();
        const ChannelConsoleCapture errors;
        {
            CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
            user.fPresses = c.cancelled ? 0 : 1;  // 1: no press
            c.run(path);
            ProcessEvents();
            EXPECT_EQ(user.fPresses, 1);
        }
        EXPECT_EQ(Global("finished"), "");
        EXPECT_EQ(ScriptProgress(), nullptr);
        ZavoDoc* doc = Window()->CurrentDocument();
        const std::string left = doc->SelLayer()->Name();
        EXPECT_EQ(left, name + c.renamed);
        const std::string error = c.cancelled ? "cancelled" : "took too long";
        const auto saysWhy = [&](const std::string& line) {
            return line.size() >= error.size() && line.compare(line.size() - error.size(), error.size(), error) == 0;
        };
        EXPECT_TRUE(std::any_of(errors.Lines().begin(), errors.Lines().end(), saysWhy)) << Joined(errors.Lines());

        // The window goes on, without the script.
        const int frame = doc->CurrentFrame();
        CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); });
        Send(MainCommand::kPlayStepForward);
        Layer()->fCurView->DrawMe();
        ProcessEvents();
        EXPECT_EQ(user.fPresses, 0);
        EXPECT_EQ(doc->CurrentFrame(), frame + 1);
        EXPECT_EQ(doc->SelLayer()->Name(), left) << "the stopped file is left out";
        EXPECT_EQ(Global("finished"), "");
    }
    ZavoScriptHost::Install(nullptr);
}

// A script that closes its document goes on with it, and so does the command
// that ran the script: the document closes after the call.
TEST_F(MainLayerTest, ADocumentAScriptClosesGoesAfterTheScript)
{
    Write(At("scripts/factory/Menu/Close/m.lua"), "ScriptName = 'Close'\nClose = {}\n"
                                                  "function Close:UILabel() return 'Close' end\n"
                                                  "function Close:Run(si) si:FileClose()\n"
                                                  "  layers = si.document:CountLayers() end\n");
    OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    PF_MainThreadHandoff* harnessLoop = PF_MainThreadHandoff::Installed();
    PF_MainThreadQueue loop;
    PF_MainThreadHandoff::Install(&loop);
    SendToLayer(3400);
    EXPECT_EQ(Global("layers"), "1");
    EXPECT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(loop.Drain(), 1);
    PF_MainThreadHandoff::Install(harnessLoop);
    EXPECT_EQ(Window()->DocumentCount(), 0);
}

// A script that closes its document and then runs on past the moment its
// progress window shows keeps the document while that window serves the
// loop: the close comes once the call has returned.
TEST_F(MainLayerTest, ADocumentAScriptClosesStaysWhileTheScriptRunsOn)
{
    Write(At("scripts/factory/Menu/Close/m.lua"), "ScriptName = 'Close'\nClose = {}\n"
                                                  "function Close:UILabel() return 'Close' end\n"
                                                  "function Close:Run(si) si:FileClose()\n"
                                                  "  local n = 0 while n < 3000000 do n = n + 1 end\n"
                                                  "  open = DocumentsOpen() layers = si.document:CountLayers() end\n");
    OpenDispatchWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    static ZavoWnd* sWindow = nullptr;
    sWindow = Window();
    lua_register(fZavo->fScriptManager->State(), "DocumentsOpen", [](lua_State* state) {
        lua_pushinteger(state, sWindow->DocumentCount());
        return 1;
    });
    PF_MainThreadHandoff* harnessLoop = PF_MainThreadHandoff::Installed();
    PFi_QtMainThreadHandoff loop;
    PF_MainThreadHandoff::Install(&loop);
    bool progressShown = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] { progressShown = progressShown || ScriptProgress(); });
    watcher.start(0);
    SteppingClock clock;
    PF_ClockSource* harnessClock = PF_SetClockSource(&clock);
    SendToLayer(3400);
    PF_SetClockSource(harnessClock);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(Global("open"), "1");
    EXPECT_EQ(Global("layers"), "1");
    ProcessEvents();
    PF_MainThreadHandoff::Install(harnessLoop);
    EXPECT_EQ(Window()->DocumentCount(), 0);
}

// The document walks or draws its layers while their scripts run: a paste
// from one would add to a layer being walked, and with a picture on the
// clipboard would ask for the new layer's name inside a paint. Both of a
// script's pastes are refused there.
TEST_F(MainLayerTest, ALayerScriptMayNotPaste)
{
    OpenWindow();
    ScriptManager& scripts = LoadScripts();
    ZavoScriptHost::Install(&scripts);
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* drawing = static_cast<MeshLayer*>(doc->SelLayer());
    M_Mesh* mesh = drawing->Mesh();
    PF_Vector2 a(0.0f, 0.0f), b(1.0f, 0.0f);
    mesh->AddLonePoint(a, 0);
    mesh->AppendPoint(b, 0);
    mesh->Point(0)->fSelected = mesh->Point(1)->fSelected = true;
    SendToLayer(MainCommand::kEditCopy);
    PF_Message copy(MainCommand::kEditCopy);
    copy.Set("alternate", true);
    Layer()->HandleMessage(&copy);
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const struct {
        const char* call;
        bool picture;
    } kCases[] = {{"Paste", false}, {"PasteAlternate", false}, {"Paste", true}};
    int frame = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.call) + (c.picture ? " with a picture" : ""));
        if (c.picture)
            QGuiApplication::clipboard()->setImage(picture);
        const std::string path = At(std::string(c.call) + ".lua");
        Write(path, std::string("function LayerScript(si) si:") + c.call + "() end\n");
        drawing->SetLayerScript(path.c_str());
        doc->SetCurFrame(++frame, true, kMuteHonoured);
        SendToLayer(AppMessage::kRedrawViews);
        ProcessEvents();
        EXPECT_EQ(mesh->CountPoints(), 2);
        EXPECT_EQ(doc->CountLayers(), 1);
        drawing->SetLayerScript("");
    }
    QGuiApplication::clipboard()->clear();
    ZavoScriptHost::Install(nullptr);
}

// A docked palette that no longer fits takes height from a docked timeline
// down to 100 pixels and makes the window taller by the rest.
TEST_F(MainLayerTest, AGrowingPaletteShortensTheTimelineThenTheWindowGrows)
{
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("ToolA"));
    OpenWindow();
    DockPanel palette("ToolWnd", "kDockingTabGroupName_ToolWnd", 60, 300);
    DockTimeline timeline(600, 150);
    Window()->fToolWnd = &palette;
    Window()->fTimelineWnd = &timeline;
    palette.fView->Dock(Layer(), 0);
    timeline.fPanel.fView->Dock(Layer(), 0);
    ASSERT_EQ(timeline.Height(), 150);
    const int statusHeight = Layer()->fStatusBar->Height();
    const int needed = palette.fView->LayerFrame().bottom + 5 + 150 + Layer()->fBottomBar->Height() + statusHeight;
    const int height = needed - 80;
    Window()->SetContentSize(Layer()->Width(), height);
    ASSERT_EQ(Layer()->Height(), height);
    LoadScripts();
    Layer()->UpdateRelevantTools();
    EXPECT_EQ(timeline.Height(), 100);
    EXPECT_EQ(Layer()->Height(), height + 30);
    EXPECT_EQ(timeline.fPanel.fView->Frame().top, palette.fView->LayerFrame().bottom + Layer()->fBottomBar->Height() + 5);
}

// A floating palette that grows with the tool list takes its window with it.
TEST_F(MainLayerTest, AFloatingPalettesWindowFollowsItsNewSize)
{
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("ToolA"));
    OpenWindow();
    DockPanel palette("ToolWnd", "kDockingTabGroupName_ToolWnd", 60, 300);
    Window()->fToolWnd = &palette;
    palette.fView->Float();
    ASSERT_NE(palette.fView->FloatingWindow(), nullptr);
    palette.fView->SetShape(90, 420);  // as a palette that has rebuilt its buttons
    LoadScripts();
    Layer()->UpdateRelevantTools();
    const PF_Layer* content = palette.fView->FloatingWindow()->LayerAt(0);
    EXPECT_EQ(content->Width(), 90);
    EXPECT_EQ(content->Height(), 420);
    palette.fView->Dock(Layer(), 0);
}

// Reload Scripts closes the script console, which keeps its place.
TEST_F(MainLayerTest, ReloadingScriptsClosesTheConsole)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    LoadScripts();
    PF_LuaConsole::AddMessage("before the reload", rgb_color{0, 0, 0, 255});
    ASSERT_NE(PF_LuaConsole::gConsole.load(), nullptr);
    SendToLayer(MainCommand::kReloadToolsAndBrushes);
    ProcessEvents();
    EXPECT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
    EXPECT_FALSE(fZavo->fPrefs.GetString("LuaConsole_location").IsEmpty());
}

// Reload Scripts makes every tool anew: the tool last chosen, which the next
// document takes up, and the one last used come back by name, or go with
// their script; the tools palette, closed here, opens on the new tools alone.
// A reload frees every tool, the one dragging in the view too, whose release
// would then reach a freed tool: while the button is held the reload waits
// for another press, and the tool stays what it was.
TEST_F(MainLayerTest, NoReloadWhileTheButtonIsHeldInTheCurrentView)
{
    ToolScript* const tool = ActivateUserTool("held.lua", "HeldTool", "loads = (loads or 0) + 1\n");
    ASSERT_NE(tool, nullptr);
    ZavoView* view = Layer()->fCurView;
    ASSERT_NE(view, nullptr);
    QWidget* widget = CanvasWidget();
    const QPoint inside = MiddleOfTheCurrentView();
    Press(widget, inside);
    ASSERT_TRUE(view->IsButtonHeld(1));
    SendToLayer(MainCommand::kReloadToolsAndBrushes);
    EXPECT_EQ(Global("loads"), "1");
    const auto& loaded = fZavo->fScriptManager->ToolScripts();
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [&](const auto& t) { return t.get() == tool; }));
    EXPECT_EQ(Layer()->fCurTool, tool);
    EXPECT_EQ(view->fTool, tool);
    Release(widget, inside);
    SendToLayer(MainCommand::kReloadToolsAndBrushes);
    EXPECT_EQ(Global("loads"), "2");
    ASSERT_NE(Layer()->fCurTool, nullptr);
    EXPECT_EQ(Layer()->fCurTool->fTableName, "HeldTool");
}

// While a script's call runs on, its progress (or a dialog it shows) lets the
// floating panels work, and the brush picker may ask for a reload there: the
// reload would free the script that runs, so it beeps and does nothing.
TEST_F(MainLayerTest, NoReloadWhileAScriptsCallRuns)
{
    ToolScript* const tool =
        ActivateUserTool("busy.lua", "BusyTool",
                         "loads = (loads or 0) + 1\n"
                         "function BusyTool:UpdateWidgets(si)\n"
                         "  if busy then busy = false local n = 0 while n < 100000000 do n = n + 1 end end\n"
                         "end\n");
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "busy = true"), LUA_OK);
    static int beeps;
    beeps = 0;
    const PF_BeepHook previousBeep = PF_SetBeepHook([] { ++beeps; });
    int presses = 0;
    {
        CancellingUser user([](QWidget* view, QPoint at) { Click(view, at); },
                            [this] { SendToLayer(MainCommand::kReloadToolsAndBrushes); });
        Layer()->Disenable();
        presses = user.fPresses;
    }
    PF_SetBeepHook(previousBeep);
    ASSERT_EQ(presses, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Global("loads"), "1");
    EXPECT_EQ(Layer()->fCurTool, tool);
    SendToLayer(MainCommand::kReloadToolsAndBrushes);
    EXPECT_EQ(Global("loads"), "2");
    ProcessEvents();
}

// A tool's script may keep the mesh of the drawing it drags on from one event
// to the next: the drawing is not deleted under the drag.
TEST_F(MainLayerTest, NoFrameIsDeletedWhileTheButtonIsHeldInTheCurrentView)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Dragger", "function Dragger:OnMouseDown(si) self.mesh = si:DrawingMesh() end\n"
                                    "function Dragger:OnMouseMoved(si) points = self.mesh and self.mesh:CountPoints() end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* book = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    book->SetDoc(doc);
    book->SetFBFLayer(true);
    doc->AddLayer(book);
    for (const char* name : {"Layer 1", "Layer 2"}) {
        ZavoLayer* drawing = ZavoLayer::CreateLayer(LT_VECTOR);
        drawing->SetDoc(doc);
        drawing->SetName(name);
        book->AddLayer(drawing);
    }
    book->SwitchValues()->SetValue(0, "Layer 1");
    book->SwitchValues()->SetValue(12, "Layer 2");
    doc->SetSelLayer(book, false, true);
    doc->SetCurFrame(12, true, kMuteHonoured);
    Layer()->UpdateRelevantTools();
    Layer()->ActivateToolByName("Dragger");
    ASSERT_NE(Layer()->fCurTool, nullptr);
    ZavoView* view = Layer()->fCurView;
    ASSERT_NE(view, nullptr);
    QWidget* widget = CanvasWidget();
    const QPoint inside = MiddleOfTheCurrentView();
    Press(widget, inside);
    ASSERT_TRUE(view->IsButtonHeld(1));
    SendToLayer(MainCommand::kDeleteFrame);
    EXPECT_EQ(book->CountLayers(), 2);
    Move(widget, inside + QPoint(3, 3), Qt::LeftButton);
    EXPECT_EQ(Global("points"), "0");
    Release(widget, inside + QPoint(3, 3));
    SendToLayer(MainCommand::kDeleteFrame);
    EXPECT_EQ(book->CountLayers(), 1);
}

TEST_F(MainLayerTest, AReloadKeepsTheLastChosenToolByName)
{
    ZavoGlobals::EditableFilesDir = At("content").c_str();
    const std::string script = std::string(fZavo->UserSupportFilesFolder("Scripts").Buffer()) + "/Tool/chosen.lua";
    Write(script, ToolScriptText("ChosenTool"));
    OpenPaletteWindow();
    fZavo->fScriptManager = std::make_unique<ScriptManager>();
    fZavo->SetScriptFolders();
    fZavo->fScriptManager->ReloadScripts();
    const auto named = [this]() -> ToolScript* {
        for (const auto& tool : fZavo->fScriptManager->ToolScripts())
            if (tool->fTableName == "ChosenTool")
                return tool.get();
        return nullptr;
    };
    for (const bool scriptStays : {true, false}) {
        SCOPED_TRACE(scriptStays ? "script kept" : "script removed");
        Send(MainCommand::kFileNew);
        Layer()->UpdateRelevantTools();
        const std::vector<ToolScript*>& tools = Window()->PaletteTools();
        const auto chosen = std::find(tools.begin(), tools.end(), named());
        ASSERT_NE(chosen, tools.end());
        Send(ToolWnd::kFirstToolCommand + static_cast<int>(chosen - tools.begin()));
        ASSERT_EQ(Window()->fLastTool, *chosen);
        ZavoView::sLastUsedTool = *chosen;
        if (!scriptStays)
            std::filesystem::remove(script);
        SendToLayer(MainCommand::kReloadToolsAndBrushes);
        ToolScript* const reloaded = named();
        EXPECT_EQ(ZavoView::sLastUsedTool, reloaded);
        ASSERT_EQ(Window()->fLastTool, reloaded);
        Send(MainCommand::kFileNew);
        EXPECT_EQ(Layer()->fCurTool, reloaded);
    }
    ZavoView::sLastUsedTool = nullptr;
}

// A cursor picture no cursor can show (here one beyond any cursor's size)
// gives the tool no cursor, so that the canvas shows the tools' crosshair
// rather than the arrow; one of a cursor's size is made.
TEST_F(MainLayerTest, ACursorTheToolkitCannotMakeLeavesTheToolWithoutOne)
{
    Write(At("scripts/factory/Tool/big.lua"), ToolScriptText("BigCursorTool"));
    ScriptManager manager;
    manager.SetScriptFolders(At("scripts/factory").c_str(), nullptr);
    for (const int side : {64, 1024}) {
        const bool made = side == 64;
        SCOPED_TRACE(side);
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        ASSERT_TRUE(picture.save(At("scripts/factory/Tool/big_cursor.png").c_str()));
        const auto tool = manager.LoadToolScript(At("scripts/factory/Tool/big.lua").c_str());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->fCursor != nullptr, made);
    }
}

// --- Playback and time ---

// A refresh of the controls gives the canvas the keyboard, but never takes it
// from a text field of the layers panel, docked or floating.
TEST_F(MainLayerTest, ARefreshLeavesTheFocusInTheLayersPanelsTextField)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ASSERT_NE(Layer()->fCurView, nullptr);
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        DockPanel layers("LayerWnd", "kDockingTabGroupName_LayerWnd", 200, 300);
        auto* field = new PF_TextControl(120, "", 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
        layers.fView->AddChild(field);
        Window()->fLayerWnd = &layers;
        if (floating)
            layers.fView->Float();
        else
            layers.fView->Dock(Layer(), 0);
        field->Layer()->SetFocus(field);
        ASSERT_EQ(gFocusedTextControl, field);
        SendToLayer(AppMessage::kRefreshMainLayer);
        EXPECT_EQ(gFocusedTextControl, field);
        field->Layer()->SetFocus(nullptr);
        SendToLayer(AppMessage::kRefreshMainLayer);
        EXPECT_EQ(Layer()->FocusView(), Layer()->fCurView);
        if (floating)
            layers.fView->Dock(Layer(), 0);
        Window()->fLayerWnd = nullptr;
    }
}

// Select All, by the menu or by Ctrl+A, with the frame field focused by a
// click selects the field's text: the field keeps the focus, the drawing's
// points stay as they were and the frame stays.
TEST_F(MainLayerTest, SelectAllInTheFocusedFrameFieldSelectsItsText)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* mesh = static_cast<MeshLayer*>(doc->Layer(0))->Mesh();
    PF_Vector2 first(0, 0), second(0.2f, 0.1f);
    mesh->AddLonePoint(first, 0);
    mesh->AppendPoint(second, 0);
    mesh->SelectNone();
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    PF_TextControl* field = Layer()->fFrameField;
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+A" : "Edit > Select All");
        doc->SetCurFrame(24, true, kMuteHonoured);
        Layer()->SetFocus(nullptr);
        const PF_Rect r = field->LayerFrame();
        Click(content, QPoint(r.right - 4, (r.top + r.bottom) / 2));
        ASSERT_EQ(gFocusedTextControl, field);
        field->OnKeyDown(PF_Key::Right, 0, 0);  // the caret at the end, nothing selected
        ASSERT_EQ(field->Anchor(), field->Caret());
        if (byKey)
            Key(content, Qt::Key_A, Qt::ControlModifier, QString::fromLatin1("\x01"));
        else
            SendToLayer(PF_MessageId::kEditSelectAll);
        ProcessEvents();
        EXPECT_EQ(gFocusedTextControl, field);
        EXPECT_EQ(Layer()->FocusView(), field);
        EXPECT_EQ(field->Anchor(), 0);
        EXPECT_EQ(field->Caret(), static_cast<int>(std::strlen(field->Value())));
        EXPECT_GT(field->Caret(), 0);
        EXPECT_FALSE(mesh->Point(0)->fSelected);
        EXPECT_EQ(doc->CurrentFrame(), 24);
    }
    Layer()->SetFocus(nullptr);
}

// A text field of a tool's options is edited in the toolkit's own editor;
// Edit > Cut, Copy and Paste act on that editor's selection as in a field
// edited in place, instead of emptying the clipboard.
TEST_F(MainLayerTest, EditCommandsReachAFieldEditedNatively)
{
    const struct {
        int command;
        const char* clipboard;
        const char* text;
    } cases[] = {
        {MainCommand::kEditCopy, "right", "left right"},
        {MainCommand::kEditCut, "right", "left "},
        {MainCommand::kEditPaste, "kept", "left kept"},
    };
    OpenWindow();
    Send(MainCommand::kFileNew);
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    auto* field = new PF_TextControl(150, "", 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    Layer()->fTopBar->AddChild(field);
    field->MoveTo(300, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        field->SetValue("left right", false, false);
        const PF_Rect r = field->LayerFrame();
        Click(content, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        PFi_NativeTextField* native = field->NativeField();
        auto* editor = native ? qobject_cast<QLineEdit*>(static_cast<QWidget*>(native->Widget())) : nullptr;
        ASSERT_NE(editor, nullptr);
        editor->setSelection(5, 5);
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        SendToLayer(c.command);
        ProcessEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.clipboard));
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.text));
        Layer()->SetFocus(nullptr);
        ProcessEvents();
    }
    Layer()->fTopBar->RemoveChild(field);
    delete field;
}

// A script copies and pastes points of its drawing even while the user left
// the keyboard in a text field: the field keeps its text, and the system
// clipboard its own.
TEST_F(MainLayerTest, AScriptsCopyAndPasteLeaveAFocusedFieldAlone)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    M_Mesh* mesh = static_cast<MeshLayer*>(doc->SelLayer())->Mesh();
    PF_Vector2 a(0.0f, 0.0f), b(1.0f, 0.0f);
    mesh->AddLonePoint(a, 0);
    mesh->AppendPoint(b, 0);
    mesh->Point(0)->fSelected = mesh->Point(1)->fSelected = true;
    SendToLayer(MainCommand::kEditCopy);  // the user's points, for the script's plain paste
    auto* field = new PF_TextControl(150, "", 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP);
    Layer()->fTopBar->AddChild(field);
    field->MoveTo(300, 2);
    field->SetValue("left right", false, false);
    const PF_Rect r = field->LayerFrame();
    Click(static_cast<QWidget*>(Window()->fSystemWindow), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    PFi_NativeTextField* native = field->NativeField();
    auto* editor = native ? qobject_cast<QLineEdit*>(static_cast<QWidget*>(native->Widget())) : nullptr;
    ASSERT_NE(editor, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    ScriptInterface script(doc, Layer()->fCurView);
    const struct {
        const char* name;
        std::function<void()> run;
    } kCases[] = {
        {"its own clipboard", [&] { script.CopyAlternate(mesh); script.PasteAlternate(); }},
        {"the user's points", [&] { script.Paste(); }},
    };
    int points = mesh->CountPoints();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        c.run();
        ProcessEvents();
        EXPECT_EQ(mesh->CountPoints(), points + 2);
        points = mesh->CountPoints();
        EXPECT_EQ(editor->text(), QStringLiteral("left right"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }
    Layer()->SetFocus(nullptr);
    ProcessEvents();
    Layer()->fTopBar->RemoveChild(field);
    delete field;
    QGuiApplication::clipboard()->clear();
}

TEST_F(MainLayerTest, TimeCommandsMoveTheCurrentFrameWithinItsLimits)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoGlobals::DefaultInterval = 5;
    const struct {
        const char* name;
        int from;
        int command;
        const char* typed;
        int to;
    } kCases[] = {
        {"step back by the interval stops at 0", 3, MainCommand::kStepBackInterval, nullptr, 0},
        {"step back at 0 stays", 0, MainCommand::kPlayStepBack, nullptr, 0},
        {"step forward has no end", 5000, MainCommand::kPlayStepForward, nullptr, 5001},
        {"step forward on the last frame stays", INT_MAX, MainCommand::kPlayStepForward, nullptr, INT_MAX},
        {"forward by the interval stops at the last frame", INT_MAX - 2, MainCommand::kStepForwardInterval, nullptr, INT_MAX},
        {"back by the interval from the first frame", INT_MIN, MainCommand::kStepBackInterval, nullptr, 0},
        {"forward by the interval", 2, MainCommand::kStepForwardInterval, nullptr, 7},
        {"rewind", 9, MainCommand::kPlayRewind, nullptr, 0},
        {"typed beyond the limit", 4, MainCommand::kGoToFrameField, "2000000", 1000000},
        {"typed text that does not read", 4, MainCommand::kGoToFrameField, "abc", 0},
        {"typed negative", 4, MainCommand::kGoToFrameField, "-4", 0},
        {"typed with a plus", 4, MainCommand::kGoToFrameField, "+7 ", 7},
        {"typed with a plus and a minus", 4, MainCommand::kGoToFrameField, "+-5", 0},
        {"typed with letters after", 4, MainCommand::kGoToFrameField, "12abc", 12},
        {"typed with an exponent", 4, MainCommand::kGoToFrameField, "1e400", 1},
        {"typed in hexadecimal", 4, MainCommand::kGoToFrameField, "0x10", 0},
        {"typed infinite", 4, MainCommand::kGoToFrameField, "inf", 0},
        {"typed not a number", 4, MainCommand::kGoToFrameField, "nan", 0},
        {"typed", 4, MainCommand::kGoToFrameField, " 17", 17},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        doc->SetCurFrame(c.from, true, kMuteHonoured);
        if (c.typed)
            Layer()->fFrameField->SetValue(c.typed, false, false);
        SendToLayer(c.command);
        EXPECT_EQ(doc->CurrentFrame(), c.to);
    }
    EXPECT_STREQ(Layer()->fFrameField->Value(), "17");
    doc->SetStartFrame(10);
    Layer()->fEndFrameField->SetValue("3", false, false);
    SendToLayer(MainCommand::kEndFrameField);
    EXPECT_EQ(doc->EndFrame(), 10);
    Layer()->fEndFrameField->SetValue("99999999", false, false);
    SendToLayer(MainCommand::kEndFrameField);
    EXPECT_EQ(doc->EndFrame(), 1000000);
    doc->SetEndFrame(48);
    SendToLayer(MainCommand::kPlayJumpToEnd);
    EXPECT_EQ(doc->CurrentFrame(), 48);
}

// The end frame is saved with the document; the current frame is not.
TEST_F(MainLayerTest, OnlyANewEndFrameMarksTheDocumentChanged)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetEndFrame(24);
    const struct {
        const char* name;
        int command;
        PF_TextControl* field;
        const char* typed;
        bool changed;
    } kCases[] = {
        {"a frame typed", MainCommand::kGoToFrameField, Layer()->fFrameField, "17", false},
        {"a step forward", MainCommand::kPlayStepForward, nullptr, nullptr, false},
        {"a jump to the end", MainCommand::kPlayJumpToEnd, nullptr, nullptr, false},
        {"a new end frame typed", MainCommand::kEndFrameField, Layer()->fEndFrameField, "48", true},
        {"the same end frame typed", MainCommand::kEndFrameField, Layer()->fEndFrameField, "48", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.field)
            c.field->SetValue(c.typed, false, false);
        doc->fDirty = false;
        SendToLayer(c.command);
        EXPECT_EQ(doc->fDirty, c.changed);
    }
    EXPECT_EQ(doc->EndFrame(), 48);
}

TEST_F(MainLayerTest, PlaybackFollowsTheHarnessClockAndLoops)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetStartFrame(1);
    doc->SetEndFrame(24);
    ZavoGlobals::FrameSkipping = false;
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_TRUE(Layer()->fPlaying);
    EXPECT_TRUE(doc->fPlaying);
    for (int frame = 1; frame <= 24; ++frame) {
        Advance(1.0 / 24.0 + 1e-4);
        ASSERT_EQ(doc->CurrentFrame(), frame);
    }
    Advance(1.0 / 24.0 + 1e-4);
    EXPECT_EQ(doc->CurrentFrame(), 1);  // the range loops
    SendToLayer(MainCommand::kPlayOrStop);
    EXPECT_FALSE(Layer()->fPlaying);
    EXPECT_FALSE(doc->fPlaying);
    // The canvas draws the redraw it held back while playing at its next tick,
    // and then no timer is left.
    Advance(0.02);
    EXPECT_EQ(Window()->Timers().size(), 0u);
}

// The right of the status bar tells the frame; while playing it tells the
// rate achieved, here one frame every twelfth of a second of the clock.
TEST_F(MainLayerTest, TheStatusBarTellsTheFrameAndWhilePlayingTheRateAchieved)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetStartFrame(1);
    doc->SetEndFrame(24);
    ASSERT_EQ(doc->Fps(), 24.0f);
    ZavoGlobals::FrameSkipping = false;
    const auto status = [this] { return std::string(Layer()->fStatusBar->TextRight().Buffer()); };
    SendToLayer(MainCommand::kPlayStepForward);
    EXPECT_EQ(status(), "Frame: 1");
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_TRUE(Layer()->fPlaying);
    for (int tick = 0; tick < 3; ++tick)
        Advance(1.0 / 12.0 + 1e-4);
    ASSERT_EQ(doc->CurrentFrame(), 4);
    EXPECT_EQ(status(), "12 fps");
    SendToLayer(MainCommand::kPlayOrStop);
    EXPECT_EQ(status(), "Frame: 4");
}

// A play range at the end of the int range, or of a single frame, loops like
// any other. The clock cannot tell frames that far out apart, so with frames
// skipped the shown frames only stay within the range.
TEST_F(MainLayerTest, PlaybackLoopsAtTheLastFrameAndOnASingleFrame)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    const struct {
        const char* name;
        int start;
        int end;
        bool skipping;
        std::vector<int> shown;
    } kCases[] = {
        {"last frames", INT_MAX - 1, INT_MAX, false, {INT_MAX, INT_MAX - 1, INT_MAX, INT_MAX - 1}},
        {"last frames skipping", INT_MAX - 1, INT_MAX, true, {INT_MAX, INT_MAX - 1, INT_MAX, INT_MAX - 1}},
        {"one frame", 5, 5, false, {5, 5, 5}},
        {"one frame skipping", 5, 5, true, {5, 5, 5}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        doc->SetStartFrame(c.start);
        doc->SetEndFrame(c.end);
        doc->SetCurFrame(c.start, true, kMuteHonoured);
        ZavoGlobals::FrameSkipping = c.skipping;
        SendToLayer(MainCommand::kPlayOrStop);
        ASSERT_TRUE(Layer()->fPlaying);
        for (int frame : c.shown) {
            Advance(1.0 / 24.0 + 1e-4);
            if (c.skipping) {
                EXPECT_GE(doc->CurrentFrame(), c.start);
                EXPECT_LE(doc->CurrentFrame(), c.end);
            } else {
                EXPECT_EQ(doc->CurrentFrame(), frame);
            }
        }
        SendToLayer(MainCommand::kPlayOrStop);
        EXPECT_FALSE(Layer()->fPlaying);
    }
}

namespace {

// A current drawing in a group with physics, the play range 1 to 48 played
// frame by frame: each play records its fall.
MeshLayer* AddFallingLayer(ZavoDoc& doc)
{
    doc.SetStartFrame(1);
    doc.SetEndFrame(48);
    auto* group = new GroupLayer();
    doc.AddLayer(group);
    group->fEnablePhysics.SetValue(0, true);
    auto* layer = new MeshLayer();
    AddCanvasShapes(doc, *layer, 1, 7);
    group->AddLayer(layer);
    doc.SetSelLayer(layer, false, true);
    doc.SetCurFrame(0, true, kMuteHonoured);
    ZavoGlobals::FrameSkipping = false;
    return layer;
}

}  // namespace

// A play records the falling layer's motion on the frames it plays, with the
// canvas drawing every one of them, and Undo takes the whole recording back.
TEST_F(MainLayerTest, APhysicsPlayRecordsThePlayedFramesAsOneUndoStep)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    MeshLayer* layer = AddFallingLayer(*doc);
    const int stepsBefore = doc->fUndoCount;
    SendToLayer(MainCommand::kPlayOrStop);
    constexpr int kPlayed = 12;
    for (int frame = 1; frame <= kPlayed; ++frame)
        Advance(1.0 / 24.0 + 1e-4);
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_EQ(doc->CurrentFrame(), kPlayed);
    Advance(0.02);
    EXPECT_EQ(layer->fTranslation.CountKeys(), kPlayed + 1);  // frame 0 and each frame played
    EXPECT_LT(layer->fTranslation.GetValue(kPlayed).y, -0.01f);
    EXPECT_EQ(doc->fUndoCount, stepsBefore + 1);
    // Undo rebuilds the layers: only the identity outlives the old one.
    const std::string uuid = layer->UUID();
    doc->Undo();
    ZavoLayer* restored = doc->LayerByUUID(uuid.c_str());
    ASSERT_NE(restored, nullptr);
    EXPECT_LE(restored->fTranslation.CountKeys(), 1);
}

// Each play of a simulation is its own step: Undo takes back exactly that
// play's recording and Redo brings exactly it back, also when an earlier play
// recorded into the same layer and no other edit came between.
TEST_F(MainLayerTest, EachPhysicsPlayUndoesAndRedoesExactlyItsOwnRecording)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    MeshLayer* layer = AddFallingLayer(*doc);
    const std::string uuid = layer->UUID();
    const auto keys = [&] { return doc->LayerByUUID(uuid.c_str())->fTranslation.CountKeys(); };
    const auto play = [&](int frames) {
        SendToLayer(MainCommand::kPlayRewind);
        SendToLayer(MainCommand::kPlayOrStop);
        for (int frame = 1; frame <= frames; ++frame)
            Advance(1.0 / 24.0 + 1e-4);
        SendToLayer(MainCommand::kPlayOrStop);
        Advance(0.02);
    };
    const int before = keys();
    play(12);
    const int afterFirst = keys();
    ASSERT_EQ(afterFirst, 13);
    SendToLayer(MainCommand::kEditUndo);
    EXPECT_EQ(keys(), before);
    SendToLayer(MainCommand::kEditRedo);
    EXPECT_EQ(keys(), afterFirst);

    play(20);
    const int afterSecond = keys();
    ASSERT_EQ(afterSecond, 21);
    const struct {
        int command;
        int keys;
    } kSteps[] = {{MainCommand::kEditUndo, afterFirst}, {MainCommand::kEditRedo, afterSecond},
                  {MainCommand::kEditUndo, afterFirst}, {MainCommand::kEditUndo, before},
                  {MainCommand::kEditRedo, afterFirst}, {MainCommand::kEditRedo, afterSecond}};
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        SendToLayer(kSteps[i].command);
        EXPECT_EQ(keys(), kSteps[i].keys) << "step " << i;
    }
    EXPECT_FALSE(doc->IsRedoable());
}

// A document made while another plays stops that play first: its clock, its
// timer and its playing mark do not go on behind the new document, where a
// press on Play would start a second timer beside the first.
TEST_F(MainLayerTest, ANewDocumentStopsThePlayOfTheDocumentBefore)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* playing = Window()->CurrentDocument();
    playing->SetEndFrame(240);
    SendToLayer(MainCommand::kPlayOrStop);
    ASSERT_TRUE(Layer()->fPlaying);
    const size_t timersWhilePlaying = Window()->Timers().size();
    Send(MainCommand::kFileNew);
    ASSERT_NE(Window()->CurrentDocument(), playing);
    EXPECT_FALSE(Layer()->fPlaying);
    EXPECT_FALSE(playing->fPlaying);
    EXPECT_EQ(Layer()->fPlayTimerID, 0u);
    EXPECT_EQ(Window()->Timers().size(), timersWhilePlaying - 1);
    SendToLayer(MainCommand::kPlayOrStop);
    EXPECT_EQ(Window()->Timers().size(), timersWhilePlaying);
    SendToLayer(MainCommand::kPlayStop);
}

TEST_F(MainLayerTest, WithFrameSkippingATickWithoutANewFrameRedrawsNothing)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetStartFrame(1);
    doc->SetEndFrame(240);
    ZavoGlobals::FrameSkipping = true;
    SendToLayer(MainCommand::kPlayOrStop);
    gLog.clear();
    Advance(0.25 / 24.0);  // a tick, but not yet the next frame
    EXPECT_EQ(Joined(gLog), "");
    EXPECT_EQ(doc->CurrentFrame(), 0);
    Advance(0.5);  // the clock passed many frames: they are skipped
    EXPECT_EQ(doc->CurrentFrame(), 12);
    EXPECT_EQ(Joined(gLog), "layer 1004");
    // With the current frame ahead of the clock, the clock starts again there.
    doc->SetCurFrame(100, true, kMuteHonoured);
    Advance(0.25 / 24.0);
    EXPECT_EQ(doc->CurrentFrame(), 101);
    SendToLayer(MainCommand::kPlayStop);
}

TEST_F(MainLayerTest, ThePlayTimerTicksSeveralTimesAFrameWhileFramesMaySkip)
{
    const struct {
        float fps;
        bool skipping;
        bool recording;
        float interval;
    } kCases[] = {{24, false, false, 1.0f / 24}, {24, true, false, 0.25f / 24}, {10, true, false, 0.5f / 10},
                  {11, true, false, 0.5f / 11}, {12, true, false, 0.25f / 12}, {24, true, true, 0.01f}};
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(MainLayer::PlayTimerInterval(c.fps, c.skipping, c.recording), c.interval);
}

// --- Canvas redraws ---

namespace {

bool SamePixels(const PF_BaseImage& a, const PF_BaseImage& b)
{
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight || !a.fPixels || !b.fPixels)
        return false;
    for (int y = 0; y < a.fHeight; ++y) {
        if (!std::equal(a.fPixels + y * a.fRowBytes, a.fPixels + y * a.fRowBytes + 4 * a.fWidth,
                        b.fPixels + y * b.fRowBytes))
            return false;
    }
    return true;
}

}  // namespace

// A frame change, a layer change and a tool change in a row ask the software
// canvas for one pass, which the window's paint draws; a read-back before the
// paint draws them at once and shows their final state.
TEST_F(MainLayerTest, ChangesInARowDrawTheCanvasOnceAndAReadBackShowsTheirFinalState)
{
    Write(At("scripts/factory/Tool/a.lua"), ToolScriptText("ToolA"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    Layer()->UpdateRelevantTools();
    ASSERT_EQ(Layer()->RelevantTools().size(), 1u);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* still = new MeshLayer;
    AddCanvasShapes(*doc, *still, 6, 1);
    doc->AddLayer(still);
    auto* moving = new MeshLayer;
    AddCanvasShapes(*doc, *moving, 6, 2);
    moving->fTranslation.SetValue(12, PF_Vector3(0.4f, 0.2f, 0.0f));
    doc->AddLayer(moving);
    doc->DepthSort();
    doc->SetSelLayer(moving, false, true);
    Layer()->OnLayerChange();
    ZavoView* view = Layer()->fCurView;
    ProcessEvents();
    PF_BaseImage before;
    view->CapturePixels(before, false);
    const int passes = view->PassesDrawn();

    const auto change = [&](int frame, ZavoLayer* current, ToolScript* tool) {
        doc->SetCurFrame(frame, true, kMuteHonoured);
        SendToLayer(AppMessage::kCurrentFrameChanged);
        doc->SetSelLayer(current, false, true);
        Layer()->OnLayerChange();
        Layer()->ActivateTool(tool);
    };
    change(12, still, Layer()->RelevantTools()[0]);
    EXPECT_EQ(view->PassesDrawn(), passes) << "the changes wait for the paint";
    PF_BaseImage shown;
    view->CapturePixels(shown, false);
    EXPECT_EQ(view->PassesDrawn(), passes + 1);
    ProcessEvents();
    EXPECT_EQ(view->PassesDrawn(), passes + 1) << "the read-back left the paint nothing to draw";
    view->DrawViewContents();
    PF_BaseImage fresh;
    view->CapturePixels(fresh, false);
    EXPECT_TRUE(SamePixels(shown, fresh)) << "the read-back shows what a pass drawn afresh shows";
    EXPECT_FALSE(SamePixels(before, shown)) << "the changes show";

    change(0, moving, nullptr);
    ProcessEvents();
    EXPECT_EQ(view->PassesDrawn(), passes + 3);
    view->CapturePixels(shown, false);
    EXPECT_TRUE(SamePixels(before, shown));
}

// The read-back draws the waiting pass, whose tool may make a new document
// and so rebuild the canvas: the read-back then gives no picture instead of
// going on in the view that went, and the save that asked for it goes on.
TEST_F(MainLayerTest, AReadBackWhosePassRebuildsTheCanvasGivesNoPicture)
{
    Write(At("scripts/factory/Tool/a.lua"),
          ToolScriptText("Renewer", "function Renewer:DrawMe(si) if renew then renew = false si:FileNew() end end\n"));
    OpenWindow();
    LoadScripts();
    Send(MainCommand::kFileNew);
    for (const bool throughSave : {false, true}) {
        SCOPED_TRACE(throughSave);
        Layer()->UpdateRelevantTools();
        Layer()->ActivateTool(Layer()->RelevantTools()[0]);
        ProcessEvents();
        ZavoView* view = Layer()->fCurView;
        ZavoDoc* doc = Window()->CurrentDocument();
        ASSERT_TRUE(view && doc);
        ASSERT_EQ(view, Layer()->fViews[0]);  // the one the save reads back
        view->DrawMe();
        const int documents = Window()->DocumentCount();
        ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "renew = true"), LUA_OK);
        if (throughSave) {
            EXPECT_EQ(Window()->CanvasThumbnail(), nullptr);
        } else {
            PF_BaseImage shown;
            view->CapturePixels(shown, false);
            EXPECT_FALSE(shown.HasPixels());
        }
        EXPECT_EQ(Window()->DocumentCount(), documents + 1);
        EXPECT_NE(Window()->CurrentDocument(), doc);
        ProcessEvents();
    }
}

// A tool that takes a key and changes the drawing with it (the selection
// deleted) has the canvas show the change at once, as a drag's release does.
TEST_F(MainLayerTest, AKeyThatDeletesTheSelectionRedrawsTheCanvas)
{
    const ShippedResources resources;
    OpenPaletteWindow();
    LoadFactoryScripts();
    const struct {
        const char* tool;
        int key;  // 0: Edit > Clear
    } kCases[] = {
        {"PF_SelectPoints", PF_Key::Delete},
        {"PF_SelectPoints", PF_Key::Backspace},
        {"PF_SelectPoints", 0},
        {"PF_SelectShape", PF_Key::Delete},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.key));
        Send(MainCommand::kFileNew);
        ZavoView* canvas = Layer()->fViews[0];
        const PF_Rect frame = canvas->Frame();
        const PF_Point m((frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2);
        Layer()->ActivateToolByName("PF_DrawShape");
        canvas->OnMouseDown(PF_Point(m.x - 80, m.y - 80), 1, 0, nullptr);
        canvas->OnMouseMove(m, 0, nullptr);
        canvas->OnMouseUp(PF_Point(m.x + 80, m.y + 80), 1, 0, nullptr);
        Layer()->ActivateToolByName(c.tool);
        if (std::string(c.tool) == "PF_SelectShape") {  // a click on the fill picks the shape
            canvas->OnMouseDown(m, 1, 0, nullptr);
            canvas->OnMouseUp(m, 1, 0, nullptr);
        }
        ProcessEvents();
        PF_BaseImage drawn;
        canvas->CapturePixels(drawn, false);
        if (c.key)
            Layer()->OnKeyDown(c.key, 0, c.key);
        else
            SendToLayer(MainCommand::kEditClear);
        ProcessEvents();
        ZavoDoc* doc = Window()->CurrentDocument();
        const M_Mesh* mesh = static_cast<MeshLayer*>(doc->Layer(0))->Mesh();
        ASSERT_EQ(mesh->CountShapes(), 0) << "the key deleted the selection";
        PF_BaseImage shown;
        canvas->CapturePixels(shown, false);
        canvas->DrawViewContents();
        PF_BaseImage fresh;
        canvas->CapturePixels(fresh, false);
        EXPECT_FALSE(SamePixels(drawn, shown)) << "the deletion shows";
        EXPECT_TRUE(SamePixels(shown, fresh)) << "the canvas shows what a pass drawn afresh shows";
        doc->fDirty = false;
        Send(MainCommand::kFileClose);
    }
}

// --- Preview movies ---

TEST_F(MainLayerTest, PreviewMoviesAreAtMost720HighInMultiplesOfEight)
{
    const struct {
        int w, h, scale;
        PF_Point size;
    } kCases[] = {
        {1280, 1000, 1, PF_Point(928, 728)}, {333, 101, 1, PF_Point(344, 104)}, {400, 400, 2, PF_Point(720, 720)},
        {400, 400, 1, PF_Point(400, 400)},   {1280, 720, 1, PF_Point(1280, 720)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const PF_Point size = MainLayer::PreviewMovieSize(c.w, c.h, c.scale);
        EXPECT_EQ(size.x, c.size.x);
        EXPECT_EQ(size.y, c.size.y);
    }
}

TEST_F(MainLayerTest, PreviewMoviesAreNumberedUnlessTheyMayBeOverwritten)
{
    const std::string folder = At("renders");
    std::filesystem::create_directories(folder);
    Write(folder + "/Doc Preview 1.mp4", "1");
    Write(folder + "/Doc Preview 2.mp4", "2");
    EXPECT_EQ(std::string(MainLayer::PreviewMoviePath(folder.c_str(), "Doc", false).Buffer()),
              folder + "/Doc Preview 3.mp4");
    // Not hidden, so that the render cache's cleaning counts it.
    EXPECT_EQ(std::string(MainLayer::PreviewMoviePath(folder.c_str(), "..Doc", false).Buffer()),
              folder + "/Doc Preview 3.mp4");
    Write(folder + "/Doc Preview.mp4", "old");
    EXPECT_EQ(std::string(MainLayer::PreviewMoviePath(folder.c_str(), "Doc", true).Buffer()),
              folder + "/Doc Preview.mp4");
    EXPECT_FALSE(std::filesystem::exists(folder + "/Doc Preview.mp4"));
}

TEST_F(MainLayerTest, APreviewMovieNeverTakesTheNameOfAFolderOrALink)
{
    const std::string folder = At("renders");
    for (const char* taken : {"/Doc Preview 1.mp4", "/Doc Preview.mp4"})
        std::filesystem::create_directories(folder + taken);
    std::filesystem::create_symlink(folder + "/nowhere", folder + "/Doc Preview 2.mp4");
    EXPECT_EQ(std::string(MainLayer::PreviewMoviePath(folder.c_str(), "Doc", false).Buffer()),
              folder + "/Doc Preview 3.mp4");
    const std::string kept = MainLayer::PreviewMoviePath(folder.c_str(), "Doc", true).Buffer();
    EXPECT_NE(kept, folder + "/Doc Preview.mp4");
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/Doc Preview.mp4"));
}

// --- Menus ---

// The library may lie on a share that is slow to list: the window comes up
// while its folders are listed off the main thread, and the menu shows them
// once listed, as a listing on the spot would.
TEST_F(MainLayerTest, TheLibraryMenuIsListedOffTheMainThreadAndFilledOnceListed)
{
    ZavoGlobals::EditableFilesDir = At("content").c_str();
    const std::string library = At("content/Library");
    for (const char* file : {"run.zavo", "Walks/walk.zavo", "Walks/walk.png", "Props/Hats/hat.png", "notes.txt"})
        Write(library + "/" + file, "x");
    fZavo->fPrefs.Set("LibraryShowsFactoryContent", false);
    const ContentListing::Observer previous = ContentListing::SetObserver(SlowLibrary::List);
    OpenWindow();
    PF_Menu& menu = *Layer()->fLibraryMenu;
    EXPECT_EQ(MenuText(menu), "0 Looking for Files...\n");
    SlowLibrary::LetGo();
    for (int turn = 0; turn < 10000 && MenuText(menu).find("Looking") != std::string::npos; ++turn) {
        ProcessEvents();
        PF_CrossThreadMessages::Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        const std::lock_guard<std::mutex> hold(SlowLibrary::sLock);
        EXPECT_EQ(SlowLibrary::sListers.size(), 4u);
        EXPECT_EQ(std::count(SlowLibrary::sListers.begin(), SlowLibrary::sListers.end(), std::this_thread::get_id()), 0);
    }
    ContentListing::SetObserver(previous);
    const std::string filled = MenuText(menu);
    Layer()->fContentMenuPaths.clear();
    PF_Menu listedHere("");
    Layer()->BuildContentMenu(&listedHere, library.c_str());
    EXPECT_EQ(filled, MenuText(listedHere));
    EXPECT_NE(filled.find("  >Hats\n    110"), std::string::npos) << filled;
}

// A script that names itself with an empty label is listed by its name,
// not as a separator that runs nothing.
TEST_F(MainLayerTest, AMenuScriptWithAnEmptyLabelIsListedByItsName)
{
    Write(At("scripts/user/Menu/blank.lua"), "ScriptName = 'Blank'\nBlank = {}\n"
                                              "function Blank:UILabel() return '' end\n");
    ScriptManager& scripts = LoadScripts();
    ASSERT_EQ(scripts.MenuScripts().size(), 1u);
    PF_Menu menu("Scripts");
    MainLayer::BuildScriptMenu(&menu);
    const PF_MenuItem* item = menu.FindItem(3400);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->fText.Buffer(), "Blank");
}

// A script folder named only by backslashes gives no name to its submenu:
// its scripts are listed in the submenu around it, not behind a separator.
TEST_F(MainLayerTest, AScriptFolderWithoutANameAddsNoSubmenu)
{
    Write(At("scripts/user/Menu/Draw/\\/odd.lua"), "ScriptName = 'Odd'\nOdd = {}\n"
                                                   "function Odd:UILabel() return 'Odd' end\n");
    ScriptManager& scripts = LoadScripts();
    ASSERT_EQ(scripts.MenuScripts().size(), 1u);
    PF_Menu menu("Scripts");
    MainLayer::BuildScriptMenu(&menu);
    std::function<std::string(PF_Menu&)> outline = [&](PF_Menu& m) {
        std::string text;
        for (int i = 0; i < m.CountItems(); ++i) {
            const PF_MenuItem* item = m.ItemAt(i);
            if (item->fSubmenu)
                text += "[" + std::string(item->fText.Buffer()) + ": " + outline(*item->fSubmenu) + "] ";
            else if (item->fCommand >= 3400 && item->fCommand <= 3596)
                text += std::string(item->fText.Buffer()) + " ";
        }
        return text;
    };
    EXPECT_EQ(outline(menu), "[Draw: Odd ] ");
}

TEST_F(MainLayerTest, MenuScriptsShareTheirGroupSubmenusAndStopAtTheLastId)
{
    Write(At("scripts/user/Menu/Draw/Shapes/a.lua"), "ScriptName = 'ShapeA'\nShapeA = {}\n"
                                                        "function ShapeA:UILabel() return 'Shape A' end\n");
    Write(At("scripts/user/Menu/Draw/Shapes/b.lua"), "ScriptName = 'ShapeB'\nShapeB = {}\n"
                                                        "function ShapeB:UILabel() return 'Shape B' end\n");
    Write(At("scripts/user/Menu/Draw/c.lua"), "ScriptName = 'DrawC'\nDrawC = {}\n"
                                                 "function DrawC:UILabel() return 'Draw C' end\n");
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Many" + std::to_string(1000 + i);
        Write(At("scripts/factory/Menu/Zzz/" + name + ".lua"),
              "ScriptName = '" + name + "'\n" + name + " = {}\nfunction " + name + ":UILabel() return '" + name +
                  "' end\n");
    }
    ScriptManager& scripts = LoadScripts();
    ASSERT_EQ(scripts.MenuScripts().size(), 203u);
    PF_Menu menu("Scripts");
    MainLayer::BuildScriptMenu(&menu);
    int draws = 0;
    PF_Menu* draw = nullptr;
    for (int i = 0; i < menu.CountItems(); ++i) {
        if (menu.ItemAt(i)->fText == "Draw") {
            ++draws;
            draw = menu.ItemAt(i)->fSubmenu;
        }
    }
    ASSERT_EQ(draws, 1);
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(draw->CountItems(), 2);
    EXPECT_STREQ(draw->ItemAt(0)->fText.Buffer(), "Draw C");
    ASSERT_NE(draw->ItemAt(1)->fSubmenu, nullptr);
    EXPECT_EQ(draw->ItemAt(1)->fSubmenu->CountItems(), 2);
    for (int i = 0; i < 197; ++i)
        EXPECT_NE(menu.FindItem(3400 + i), nullptr) << i;
    EXPECT_EQ(menu.FindItem(MainCommand::kScriptsInstallScript)->fText, "Install Script...");
    int scriptItems = 0;
    std::function<void(PF_Menu&)> count = [&](PF_Menu& m) {
        for (int i = 0; i < m.CountItems(); ++i) {
            if (m.ItemAt(i)->fSubmenu)
                count(*m.ItemAt(i)->fSubmenu);
            else if (m.ItemAt(i)->fCommand >= 3400 && m.ItemAt(i)->fCommand <= 3596)
                ++scriptItems;
        }
    };
    count(menu);
    EXPECT_EQ(scriptItems, 197);
}

// Hiding a listed window renumbers the entries after it in the menu and its
// native mirror, so that each id still names its own window.
TEST_F(MainLayerTest, TheWindowListKeepsItsIdsInStepWithBothMenus)
{
    OpenWindow();
    std::vector<std::unique_ptr<PF_Wnd>> windows;
    for (const char* title : {"First", "Second", "Third"}) {
        windows.push_back(std::make_unique<PF_Wnd>(title, PF_Rect(10, 10, 209, 109), true, 0, nullptr));
        windows.back()->Show();
    }
    windows[0]->Show();  // shown again: still listed once
    ProcessEvents();
    ASSERT_EQ(Layer()->fWindowMenuWindows.size(), 3u);
    auto nativeEntries = [this] {
        std::vector<std::string> entries;
        for (QAction* action : NativeBar()->actions().at(7)->menu()->actions()) {
            const int command = action->property("pfCommand").toInt();
            if (command >= 21800 && command <= 21980)
                entries.push_back(std::to_string(command) + " " + action->text().toStdString());
        }
        return Joined(entries);
    };
    EXPECT_EQ(nativeEntries(), "21800 First, 21801 Second, 21802 Third");
    windows[1]->Hide();
    EXPECT_EQ(nativeEntries(), "21800 First, 21801 Third");
    EXPECT_STREQ(Layer()->fWindowMenu->FindItem(21801)->fText.Buffer(), "Third");
    EXPECT_EQ(Layer()->fWindowMenuWindows[1], windows[2].get());
    windows[2]->SetTitle("Renamed");
    EXPECT_EQ(nativeEntries(), "21800 First, 21801 Renamed");
    windows[0]->Hide();
    windows[2]->Hide();
    EXPECT_EQ(nativeEntries(), "");
    const PF_Menu* menu = Layer()->fWindowMenu;
    EXPECT_FALSE(menu->ItemAt(menu->CountItems() - 1)->fText.IsEmpty());  // no separator left behind
}

namespace {

// A shortcut as the keyboard gives it: the lower-case key and the modifier
// mask (a menu item's always holds Command). Each names the commands it fires.
using ShortcutOwners = std::map<std::pair<int, unsigned>, std::vector<std::string>>;

void CollectMenuShortcuts(const PF_Menu& menu, ShortcutOwners& owners, std::set<std::string>& paths)
{
    for (int i = 0; i < menu.CountItems(); ++i) {
        const PF_MenuItem& item = *menu.ItemAt(i);
        if (item.fSubmenu) {
            CollectMenuShortcuts(*item.fSubmenu, owners, paths);
            continue;
        }
        if (!item.fBindingPath.IsEmpty())
            paths.insert(item.fBindingPath.Buffer());
        if (item.fKey > ' ')
            owners[{std::tolower(item.fKey), 2u | (item.fModifiers & 5u)}].push_back(item.fText.Buffer());
    }
}

// The actions of the binding tree that no menu item shows.
void CollectBindingShortcuts(const PF_KeyBinding& node, const std::set<std::string>& menuPaths,
                             ShortcutOwners& owners)
{
    if (!node.IsVisible())
        return;
    if (!node.fIsGroup) {
        if (node.fKey != 0 && !menuPaths.count(node.fActionKey.Buffer()))
            owners[{node.fKey < 0x80 ? std::tolower(node.fKey) : node.fKey, node.fModifiers}].push_back(
                node.fActionKey.Buffer());
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        CollectBindingShortcuts(*node.ChildAt(i), menuPaths, owners);
}

// The shipped key bindings, loaded for one test and forgotten at its end.
class ShippedKeyBindings {
public:
    // `folder`: the resources' text folder the program reads its bindings from.
    ShippedKeyBindings(Zavo& zavo, const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/Text/KeyBindings.json",
                                   folder + "/KeyBindings.json", std::filesystem::copy_options::overwrite_existing);
        zavo.LoadKeyBindings();
    }
    ~ShippedKeyBindings()
    {
        delete PF_KeyBindingManager::sSharedMgr;
        PF_KeyBindingManager::sSharedMgr = nullptr;
    }
    ShippedKeyBindings(const ShippedKeyBindings&) = delete;
    ShippedKeyBindings& operator=(const ShippedKeyBindings&) = delete;
};

}  // namespace

// Over the shipped binding tree and every menu of the bar with those bindings
// applied: a key combination fires one command only.
TEST_F(MainLayerTest, NoTwoCommandsShareAShortcut)
{
    const ShippedKeyBindings shipped(*fZavo, At("resources/Text"));
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    ASSERT_TRUE(manager && manager->fRoot);
    OpenWindow();
    Layer()->UpdateMenuKeyBindings();
    ShortcutOwners owners;
    std::set<std::string> menuPaths;
    for (int i = 0; i < Layer()->fMenuBar->CountMenus(); ++i)
        CollectMenuShortcuts(*Layer()->fMenuBar->MenuAt(i), owners, menuPaths);
    CollectBindingShortcuts(*manager->fRoot, menuPaths, owners);
    EXPECT_TRUE(owners.count({'c', 3u})) << "Show Curves keeps Ctrl+Shift+C";
    EXPECT_TRUE(owners.count({'t', 0u})) << "the tools' keys are part of the tree";
    for (const auto& [shortcut, names] : owners)
        EXPECT_EQ(names.size(), 1u) << "key " << shortcut.first << " modifiers " << shortcut.second << ": "
                                    << Joined(names);
}

// Every menu command of the bar has its row in the shipped binding tree,
// named by its menu titles and holding the menu's key; a new binding reaches
// the menu.
TEST_F(MainLayerTest, EveryMenuCommandIsListedByItsMenuTitlesAndMayBeRebound)
{
    const ShippedKeyBindings shipped(*fZavo, At("resources/Text"));
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    ASSERT_TRUE(manager && manager->fRoot);
    OpenWindow();
    Layer()->UpdateMenuKeyBindings();
    PF_KeyBinding& root = *manager->fRoot;
    const struct {
        int command;
        const char* path;
        int key;
        unsigned modifiers;
    } kCommands[] = {{MainCommand::kFileNew, "/Menus/File/New", 'n', 2u},
                     {MainCommand::kFileSave, "/Menus/File/Save", 's', 2u},
                     {MainCommand::kFileExportAnimation, "/Menus/File/ExportAnimation", 'e', 2u},
                     {MainCommand::kFileExportAnimationWithPreviousSettings,
                      "/Menus/File/ExportAnimationWithPreviousSettings", 'e', 3u},
                     {MainCommand::kEditUndo, "/Menus/Edit/Undo", 'z', 2u},
                     {MainCommand::kFileExportAsVersion9File, "/Menus/File/ExportAsVersion9File", 0, 0u}};
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.path);
        const PF_MenuItem* item = Layer()->fMenuBar->FindItem(c.command);
        ASSERT_NE(item, nullptr);
        const PF_KeyBinding* binding = PF_KeyBindingManager::BindingForAction(c.path, root);
        ASSERT_NE(binding, nullptr);
        EXPECT_STREQ(binding->fActionName.Buffer(), item->fText.Buffer());
        EXPECT_EQ(binding->fKey, c.key);
        EXPECT_EQ(binding->fModifiers, c.modifiers);
        EXPECT_EQ(binding->GetKeyBindingGroup(), 1);
    }
    EXPECT_STREQ(PF_KeyBindingManager::BindingForAction("/Menus/Application/Quit", root)->fActionName.Buffer(), "Quit");
    const PF_KeyBinding* file = PF_KeyBindingManager::BindingForGroup("/Menus/File", &root);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->fGroupName.Buffer(), Layer()->fMenuBar->MenuAt(0)->Title().Buffer());
    const PF_KeyBinding* edit = PF_KeyBindingManager::BindingForGroup("/Menus/Edit", &root);
    ASSERT_NE(edit, nullptr);
    EXPECT_STREQ(edit->fGroupName.Buffer(), Layer()->fMenuBar->MenuAt(1)->Title().Buffer());

    PF_KeyBinding* save = PF_KeyBindingManager::BindingForAction("/Menus/File/Save", root);
    save->SetCustomBinding('j', 3u);
    save->fKey = 'j';
    save->fModifiers = 3u;
    Layer()->UpdateMenuKeyBindings();
    const PF_MenuItem* item = Layer()->fMenuBar->FindItem(MainCommand::kFileSave);
    EXPECT_EQ(item->fKey, 'J');
    EXPECT_EQ(item->fModifiers, 3u);
    EXPECT_NE(save->DescriptionWithIndent(0, false).Find("\"boundKey_User\": \"j\""), -1) << "the new key goes into the set's file";
}

// A shortcut set may bind a menu command to a letter beyond ASCII, as the
// shortcut editor captures it: the menu item takes that letter in place of its
// own key. A control character beyond ASCII keeps the item's key.
TEST_F(MainLayerTest, AMenuCommandMayBeBoundToALetterBeyondAscii)
{
    const ShippedKeyBindings shipped(*fZavo, At("resources/Text"));
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    ASSERT_TRUE(manager && manager->fRoot);
    OpenWindow();
    const struct {
        int command;
        const char* path;
        int bound;
        unsigned modifiers;
        int shown;  // the item's key afterwards
    } kCases[] = {
        {MainCommand::kFileSave, "/Menus/File/Save", 0xF6, 2u, 0xF6},
        {MainCommand::kFileNew, "/Menus/File/New", 0x436, 3u, 0x436},
        {MainCommand::kEditUndo, "/Menus/Edit/Undo", 0x9B, 2u, 'Z'},
    };
    for (const auto& c : kCases) {
        PF_KeyBinding* binding = PF_KeyBindingManager::BindingForAction(c.path, *manager->fRoot);
        ASSERT_NE(binding, nullptr) << c.path;
        binding->SetCustomBinding(c.bound, c.modifiers);
        binding->fKey = c.bound;
        binding->fModifiers = c.modifiers;
    }
    Layer()->UpdateMenuKeyBindings();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const PF_MenuItem* item = Layer()->fMenuBar->FindItem(c.command);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->fKey, c.shown);
        EXPECT_EQ(item->fModifiers, c.shown == c.bound ? c.modifiers : 2u);
    }
}

// The menus show the loaded set's bindings from the moment the window is built,
// before any change of the set is announced.
TEST_F(MainLayerTest, TheMenusShowTheLoadedBindingsOnceTheWindowIsBuilt)
{
    const ShippedKeyBindings shipped(*fZavo, At("resources/Text"));
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    ASSERT_TRUE(manager && manager->fRoot);
    PF_KeyBinding* open = PF_KeyBindingManager::BindingForAction("/Menus/File/Open", *manager->fRoot);
    ASSERT_NE(open, nullptr);
    open->SetCustomBinding('j', 3u);
    open->fKey = 'j';
    open->fModifiers = 3u;
    OpenWindow();
    const PF_MenuItem* item = Layer()->fMenuBar->FindItem(PF_MessageId::kFileOpen);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->fKey, 'J');
    EXPECT_EQ(item->fModifiers, 3u);
}

// The keyframe and marker steps go on to the timeline panel, each as a new
// message of its own id that carries nothing of the one received, with or
// without a document.
TEST_F(MainLayerTest, KeyframeAndMarkerStepsReachTheTimelineEvenWithoutADocument)
{
    struct Heard : PF_View {
        void HandleMessage(PF_Message* message) override
        {
            ids.push_back(message->fWhat);
            keys += message->CountKeys();
        }
        std::vector<int> ids;
        int keys = 0;
    };
    struct Timeline : RecordingPanel {
        PF_View* View() override { return &heard; }
        Heard heard;
    } timeline;
    const std::vector<int> kSteps = {AppMessage::kPreviousKeyframe, AppMessage::kNextKeyframe,
                                     AppMessage::kPreviousSelectedKeyframe, AppMessage::kNextSelectedKeyframe,
                                     AppMessage::kPreviousMarker, AppMessage::kNextMarker};
    OpenWindow();
    Window()->fTimelineWnd = &timeline;
    for (const bool withDocument : {false, true}) {
        SCOPED_TRACE(withDocument ? "with a document" : "without a document");
        if (withDocument)
            Send(MainCommand::kFileNew);
        ASSERT_EQ(Window()->CurrentDocument() != nullptr, withDocument);
        timeline.heard.ids.clear();
        for (const int step : kSteps) {
            PF_Message message(step);
            message.Set("frame", 12);
            Layer()->HandleMessage(&message);
        }
        EXPECT_EQ(timeline.heard.ids, kSteps);
        EXPECT_EQ(timeline.heard.keys, 0);
    }
    Window()->fTimelineWnd = nullptr;
}

TEST_F(MainLayerTest, TheBoneGroupRelayIsSkippedWhilePlaying)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = new MeshLayer();
    layer->SetDoc(doc);
    doc->Root()->AddLayer(layer, true);
    doc->SetSelLayer(layer, false, true);
    int refreshes = 0;
    struct Counting : RecordingPanel {
        int* count;
        void Refresh(int command) override { *count += command == AppMessage::kRefreshPanels; }
    } counting;
    counting.count = &refreshes;
    Window()->fTimelineWnd = &counting;
    SendToLayer(ZavoMessageId::kActiveBoneChanged);
    EXPECT_EQ(refreshes, 1);
    SendToLayer(MainCommand::kPlayOrStop);
    SendToLayer(ZavoMessageId::kActiveBoneChanged);
    EXPECT_EQ(refreshes, 1);
    SendToLayer(MainCommand::kPlayStop);
}

// Three bones drawn apart on the canvas, then Reparent Bone as a user works
// it, a click on the bone to move and one on its new parent, pressed and
// released in the view: B2 under B1, then B3 under B2, and every other pair.
TEST_F(MainLayerTest, ReparentBoneOnTheCanvasLinksEveryPairOfThreeBones)
{
    const ShippedResources resources;
    OpenPaletteWindow();
    LoadFactoryScripts();
    Send(MainCommand::kFileNew);
    ZavoView* canvas = Layer()->fViews[0];
    const PF_Rect frame = canvas->Frame();
    const PF_Point m((frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2);
    const auto drag = [&](const char* tool, PF_Point from, PF_Point to) {
        Layer()->ActivateToolByName(tool);
        canvas->OnMouseDown(from, 1, 0, nullptr);
        if (from.x != to.x || from.y != to.y) {
            canvas->OnMouseMove(PF_Point((from.x + to.x) / 2, (from.y + to.y) / 2), 0, nullptr);
            canvas->OnMouseMove(to, 0, nullptr);
        }
        canvas->OnMouseUp(to, 1, 0, nullptr);
    };
    const int rows[] = {m.y - 100, m.y, m.y + 100};
    for (int y : rows)
        drag("PF_AddBone", PF_Point(m.x - 100, y), PF_Point(m.x + 100, y));
    ZavoDoc* doc = Window()->CurrentDocument();
    const auto parents = [&] {
        std::vector<int> ids;
        M_Skeleton* skeleton = static_cast<BoneLayer*>(doc->Layer(0))->Skeleton();
        for (int i = 0; i < skeleton->CountBones(); ++i)
            ids.push_back(skeleton->Bone(i)->fParent);
        return ids;
    };
    ASSERT_EQ(parents(), (std::vector<int>{-1, -1, -1})) << "drawn apart";
    const auto reparent = [&](int child, int parent) {
        for (int id : {child, parent})
            drag("PF_ReparentBone", PF_Point(m.x + 30, rows[id]), PF_Point(m.x + 30, rows[id]));
    };
    reparent(1, 0);
    EXPECT_EQ(parents(), (std::vector<int>{-1, 0, -1})) << "B2 under B1";
    reparent(2, 1);
    EXPECT_EQ(parents(), (std::vector<int>{-1, 0, 1})) << "then B3 under B2";
    SendToLayer(MainCommand::kEditUndo);
    SendToLayer(MainCommand::kEditUndo);
    ASSERT_EQ(parents(), (std::vector<int>{-1, -1, -1}));
    for (int child = 0; child < 3; ++child)
        for (int parent = 0; parent < 3; ++parent) {
            if (child == parent)
                continue;
            SCOPED_TRACE("B" + std::to_string(child + 1) + " under B" + std::to_string(parent + 1));
            std::vector<int> expected{-1, -1, -1};
            expected[child] = parent;
            reparent(child, parent);
            EXPECT_EQ(parents(), expected);
            SendToLayer(MainCommand::kEditUndo);
        }
    doc->fDirty = false;
}

// A drawing bound to a bone follows it at once, whichever comes first, the
// binding or the pose, and however the points are bound: where the points
// stand equals where the saved document, read afresh, puts them at that frame.
TEST_F(MainLayerTest, ABoundDrawingFollowsItsBoneAtOnce)
{
    const ShippedResources resources;
    OpenPaletteWindow();
    LoadFactoryScripts();
    const auto drag = [&](const char* tool, PF_Point from, PF_Point to) {
        Layer()->ActivateToolByName(tool);
        ZavoView* canvas = Layer()->fViews[0];
        canvas->OnMouseDown(from, 1, 0, nullptr);
        canvas->OnMouseMove(PF_Point((from.x + to.x) / 2, (from.y + to.y) / 2), 0, nullptr);
        canvas->OnMouseMove(to, 0, nullptr);
        canvas->OnMouseUp(to, 1, 0, nullptr);
    };
    const auto toFrame = [&](int frame) {
        Window()->CurrentDocument()->SetCurFrame(frame, true, kMuteHonoured);
        SendToLayer(AppMessage::kCurrentFrameChanged);
    };
    const struct {
        const char* name;
        bool bindFirst;
        bool flexibly;
    } kCases[] = {
        {"bound at frame 0, posed at frame 24", true, false},
        {"posed at frame 24, then bound there", false, false},
        {"posed at frame 24, then bound flexibly there", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Send(MainCommand::kFileNew);
        ZavoView* canvas = Layer()->fViews[0];
        const PF_Rect frame = canvas->Frame();
        const PF_Point m((frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2);
        drag("PF_DrawShape", PF_Point(m.x - 80, m.y - 80), PF_Point(m.x + 80, m.y + 80));
        drag("PF_AddBone", PF_Point(m.x - 100, m.y), PF_Point(m.x + 100, m.y));
        drag("PF_SelectPoints", PF_Point(m.x - 150, m.y - 150), PF_Point(m.x + 150, m.y + 150));
        // A click on the bone: along it from its base, as it lies at rest or posed.
        const auto bind = [&] {
            const double a = c.bindFirst ? 0.0 : std::atan2(90.0, 100.0);
            const PF_Point on(m.x - 100 + static_cast<int>(std::lround(70 * std::cos(a))),
                              m.y + static_cast<int>(std::lround(70 * std::sin(a))));
            if (c.flexibly)
                SendToLayer(MainCommand::kBoneFlexiBindPoints);
            else
                drag("PF_BindPoints", on, on);
        };
        if (c.bindFirst)
            bind();
        toFrame(24);
        drag("PF_ManipulateBones", PF_Point(m.x + 90, m.y), PF_Point(m.x, m.y + 90));
        if (!c.bindFirst)
            bind();
        ZavoDoc* doc = Window()->CurrentDocument();
        const auto points = [](ZavoDoc& d) {
            return static_cast<MeshLayer*>(static_cast<GroupLayer*>(d.Layer(0))->Layer(0))->Mesh();
        };
        ASSERT_EQ(points(*doc)->CountPoints(), 4);
        std::vector<PF_Vector2> shown;
        for (int i = 0; i < 4; ++i)
            shown.push_back(points(*doc)->Point(i)->fPos);
        const std::string path = At("bound.zavo");
        ASSERT_TRUE(SaveCurrentDocument(path));
        ZavoDoc saved;
        ASSERT_TRUE(saved.Load(path.c_str(), true, false, nullptr));
        saved.SetCurFrame(24, false, kMuteHonoured);
        ASSERT_EQ(points(saved)->CountPoints(), 4);
        for (int i = 0; i < 4; ++i) {
            const PF_Vector2 expected = points(saved)->Point(i)->fPos;
            EXPECT_NEAR(shown[i].x, expected.x, 1e-4) << i;
            EXPECT_NEAR(shown[i].y, expected.y, 1e-4) << i;
        }
        // The pose moved the drawing: the saved document's points are off their rest.
        EXPECT_GT(std::fabs(points(saved)->Point(0)->fPos.x - points(saved)->Point(0)->fAnimPos.GetValue(0).x), 0.05);
        doc->fDirty = false;
        Send(MainCommand::kFileClose);  // closed
    }
}

// A script shows a layer in the Layers panel: the groups above it open and
// the panel scrolls down to its row.
TEST_F(MainLayerTest, ScriptsScrollTheLayersPanelToTheLayerTheyShow)
{
    const ShippedResources resources;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* group = new GroupLayer;
    group->SetName("Folded");
    auto* inside = new MeshLayer;
    inside->SetName("Inside");
    group->AddLayer(inside, true);
    doc->Root()->InsertLayer(group, nullptr, false, true);
    for (int i = 0; i < 60; ++i)
        doc->AddLayer(new MeshLayer);
    doc->SetSelLayer(doc->Layer(doc->CountLayers() - 1), false, false);
    Window()->PaletteRedraw(false);
    PF_Table* table = layers->Table();
    ASSERT_NE(table->VerticalScrollBar(), nullptr) << "the rows must not fit the panel";
    table->VerticalScrollBar()->SetValue(0, false, true);
    ASSERT_EQ(table->RowForItem(inside), -1) << "the folded group hides the layer";

    ScriptInterface context(doc, nullptr);
    context.ShowLayerInLayersPalette(inside);
    EXPECT_TRUE(group->IsExpanded());
    EXPECT_GT(table->RowForItem(inside), 0);
    EXPECT_GT(table->VerticalScrollBar()->Value(), 0) << "the panel scrolled down to the layer";
}

// A comps panel closed from the Window menu comes back with its layers panel
// when the secondary windows come back, as every panel closed since does.
TEST_F(MainLayerTest, ToggleSecondaryWindowsBringsBackACompsPanelClosedBeforeItsLayersPanel)
{
    const ShippedResources resources;
    ASSERT_NE(LayersPanelOfANewDocument(), nullptr);
    Send(MainCommand::kWindowLayerComps);
    ASSERT_TRUE(Window()->fLayerWnd->IsLayerCompsOpen());
    Send(MainCommand::kWindowLayerComps);
    ASSERT_FALSE(Window()->fLayerWnd->IsLayerCompsOpen());
    Send(MainCommand::kWindowLayers);
    const std::pair<ZavoPanel* ZavoWnd::*, int> others[] = {{&ZavoWnd::fToolWnd, MainCommand::kWindowTools},
                                                            {&ZavoWnd::fStyleWnd, MainCommand::kWindowStyle},
                                                            {&ZavoWnd::fActionWnd, MainCommand::kWindowActions}};
    for (const auto& [panel, command] : others) {
        if (Window()->*panel)
            Send(command);
    }
    ASSERT_EQ(Window()->fLayerWnd, nullptr);

    Send(MainCommand::kWindowToggleSecondaryWindows);
    ASSERT_NE(Window()->fLayerWnd, nullptr);
    EXPECT_TRUE(Window()->fLayerWnd->IsLayerCompsOpen());
}

// Scripts read and choose the Layers panel's search context in the panel's own
// filter menu, and its value as the panel's field or, for the label and
// visibility filters, the index of the choice.
TEST_F(MainLayerTest, ScriptsReachTheLayersPanelsSearchContext)
{
    const ShippedResources resources;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    constexpr unsigned kLabelColour = LayerCommand::kLabelColorIs - LayerCommand::kNoFilter;
    EXPECT_EQ(ScriptInterface::LayersWindowGetSearchContext(), 1u);  // "Name contains..."
    ScriptInterface::LayersWindowSetSearchContextValue("arm");
    EXPECT_EQ(std::string(layers->SearchField()->Value()), "arm");
    EXPECT_EQ(std::string(ScriptInterface::LayersWindowGetSearchContextValue().Buffer()), "arm");

    ScriptInterface::LayersWindowSetSearchContext(static_cast<int>(kLabelColour));
    EXPECT_EQ(layers->FilterKind(), LayerCommand::kLabelColorIs);
    EXPECT_EQ(ScriptInterface::LayersWindowGetSearchContext(), kLabelColour);
    ScriptInterface::LayersWindowSetSearchContextValue("3");
    PF_String command;
    layers->GetSearchContextValue(command, false);
    EXPECT_EQ(std::string(command.Buffer()), std::to_string(LayerCommand::kFirstLabelFilterColor + 3));
    EXPECT_EQ(std::string(ScriptInterface::LayersWindowGetSearchContextValue().Buffer()), "3");

    ScriptInterface::LayersWindowSetSearchContext(10);
    EXPECT_EQ(ScriptInterface::LayersWindowGetSearchContext(), kLabelColour);
    const PF_Menu* kinds = layers->FilterPopup()->Menu();
    int checked = 0;
    for (int i = 0; i < kinds->CountItems(); ++i)
        checked += kinds->ItemAt(i)->fChecked ? 1 : 0;
    EXPECT_EQ(checked, 1);
}

// Going back to a document brings back its Layers filter: the kind with its
// value, also for the kinds a document's own record does not bring back, so a
// visibility choice never turns into a name to look for.
TEST_F(MainLayerTest, ADocumentChosenAgainGetsItsLayerFilterBack)
{
    const ShippedResources resources;
    LayerWnd* layers = LayersPanelOfANewDocument();
    ASSERT_NE(layers, nullptr);
    layers->SendMessage(LayerCommand::kVisibilityIs);
    layers->SetSearchContextValue(std::to_string(LayerCommand::kIsNotVisible).c_str(), false);
    Send(MainCommand::kFileNew);
    ASSERT_EQ(layers->FilterKind(), LayerCommand::kNameContains);
    layers->SetSearchContextValue("arm", false);

    Window()->ChooseDocument(0);
    EXPECT_EQ(layers->FilterKind(), LayerCommand::kVisibilityIs);
    PF_String value;
    layers->GetSearchContextValue(value, false);
    EXPECT_EQ(std::string(value.Buffer()), std::to_string(LayerCommand::kIsNotVisible));
    EXPECT_EQ(std::string(layers->SearchField()->Value()), "");

    Window()->ChooseDocument(1);
    EXPECT_EQ(layers->FilterKind(), LayerCommand::kNameContains);
    EXPECT_EQ(std::string(layers->SearchField()->Value()), "arm");
}

// View > Grid Settings... shows the stored grid over the window; OK keeps the
// choice, switches the grid on and redraws the views, Cancel changes nothing.
TEST_F(MainLayerTest, GridSettingsOpenOverTheWindowAndOKRedrawsTheViews)
{
    DispatchWnd* window = OpenDispatchWindow();
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ZavoGlobals::GridOn = false;
        ZavoGlobals::GridStyle = 1;
        ZavoGlobals::GridSize = 30;
        std::string shown;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* shownIn = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<GridSettingsDlog*>(shownIn->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            shown = std::to_string(dialog->StylePopup()->Menu()->FirstCheckedMsg()) + " " +
                    dialog->SpacingField()->Value();
            dialog->StylePopup()->Menu()->UncheckAll();
            dialog->StylePopup()->Menu()->SetChecked(GridSettingsDlog::kSquare + 2, true);
            dialog->SpacingField()->SetValue("48", false, false);
            PF_Message end(ok ? PF_Dialog::kOK : PF_Dialog::kCancel);
            dialog->HandleMessage(&end);
        }));
        window->fRecording = true;
        gLog.clear();
        SendToLayer(MainCommand::kViewGridSettings);
        window->fRecording = false;
        EXPECT_EQ(shown, "5702 30");
        EXPECT_EQ(ZavoGlobals::GridOn, ok);
        EXPECT_EQ(ZavoGlobals::GridStyle, ok ? 2 : 1);
        EXPECT_EQ(ZavoGlobals::GridSize, ok ? 48 : 30);
        EXPECT_NE(std::find(gLog.begin(), gLog.end(), "wnd 1001"), gLog.end());
    }
}
