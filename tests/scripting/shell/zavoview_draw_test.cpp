// The canvas drawing pass in software: the order and draw modes of the layer
// calls, the editing pass, the draw status, the quality flags the layers see,
// stereo, the tool's say on OpenGL and the choice of OpenGL for the next frame.
#include "zavoviewtest.h"

#include "imagelayer.h"
#include "meshlayer.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "switchlayer.h"
#include "toolscript.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using ZavoViewDrawTest = ZavoViewTest;

}  // namespace

// A group, bone, switch or particle layer that is current draws as a layer
// before it; only the layers after it learn that they lie above it.
TEST_F(ZavoViewDrawTest, LayersDrawInDepthOrderWithTheirPlaceAgainstTheCurrentLayer)
{
    enum Kind { kNone, kVector, kImage, kGroup, kSwitch };
    const struct {
        Kind kind;
        int current;  // index of a, b, c
        const char* expected;
    } cases[] = {
        {kNone, 0, "a0 b0 c0"},
        {kVector, 1, "a0 b1 c3 b2"},
        {kImage, 0, "a1 b3 c3 a2"},
        {kVector, 2, "a0 b0 c1 c2"},
        {kGroup, 1, "a0 b0 c3 b2"},
        {kSwitch, 1, "a0 c3"},  // the switch layer itself draws unrecorded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        NewDocumentAndView(kViewWidth, kViewHeight);
        ZavoLayer* current = nullptr;
        for (int i = 0; i < 3; ++i) {
            const char name[2] = {static_cast<char>('a' + i), 0};
            ZavoLayer* layer = nullptr;
            if (i != c.current || c.kind == kNone || c.kind == kVector) {
                layer = new RecordingLayer(name, LT_VECTOR);
            } else if (c.kind == kImage) {
                layer = new RecordingLayer(name, LT_IMAGE);
            } else if (c.kind == kGroup) {
                layer = new RecordingGroup(name);
            } else {
                layer = SwitchLayer::newSwitchLayer();
                layer->SetName(name);
            }
            fDoc->AddLayer(layer);
            if (i == c.current && c.kind != kNone)
                current = layer;
        }
        fDoc->DepthSort();
        fDoc->SetSelLayer(current, false, false);
        EXPECT_EQ(Modes(Pass()), c.expected);
    }
}

TEST_F(ZavoViewDrawTest, HiddenLayersAreLeftOut)
{
    Add("a");
    RecordingLayer* hidden = Add("b");
    hidden->SetVisible(false);
    Add("c");
    EXPECT_EQ(Modes(Pass()), "a0 c0");
}

// The editing pass runs once for the switch layer's top-level group with the
// switch layer current, once more with the child it shows frame by frame.
TEST_F(ZavoViewDrawTest, AFrameByFrameSwitchLayerGetsTwoEditingPasses)
{
    auto* top = new RecordingGroup("top");
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("switch");
    switchLayer->SetFBFLayer(true);
    // A vector child is a real vector layer: a group looks into its mesh.
    auto* drawing = new MeshLayer();
    drawing->SetName("drawing");
    switchLayer->AddLayer(drawing);
    top->AddLayer(switchLayer);
    fDoc->AddLayer(top);
    fDoc->DepthSort();
    fDoc->SetSelLayer(switchLayer, false, false);
    std::vector<std::string> editing;
    for (const DrawCall& call : Pass()) {
        if (call.mode == 2)
            editing.push_back(call.layer + " with " + call.current);
    }
    EXPECT_EQ(editing, (std::vector<std::string>{"top with switch", "top with drawing"}));

    switchLayer->SetFBFLayer(false);
    editing.clear();
    for (const DrawCall& call : Pass()) {
        if (call.mode == 2)
            editing.push_back(call.layer + " with " + call.current);
    }
    EXPECT_EQ(editing, (std::vector<std::string>{"top with switch"}));
}

TEST_F(ZavoViewDrawTest, APassAskedForWhileDrawingReturnsAtOnce)
{
    RecordingLayer* a = Add("a");
    Add("b");
    int nested = 0;
    a->fOnDraw = [&](XGraphics*) {
        ++nested;
        fView->DrawViewContents();
    };
    EXPECT_EQ(Modes(Pass()), "a0 b0");
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(fView->fDrawing);
}

TEST_F(ZavoViewDrawTest, TheDrawStatusSaysWhetherTheUserInteractsOrTheAnimationPlays)
{
    static bool playing = false;
    static bool timelineHeld = false;
    ZavoView::sPlaying = [](const ZavoView&) { return playing; };
    ZavoView::sTimelineHeld = [](const ZavoView&) { return timelineHeld; };
    Add("a");
    const struct {
        bool ZavoView::*drag;
        bool timeline, play;
        int expected;
    } cases[] = {
        {nullptr, false, false, 0},
        {&ZavoView::fToolMouseDown, false, false, 1},
        {&ZavoView::fPanDrag, false, true, 1},
        {&ZavoView::fZoomDrag, false, false, 1},
        {&ZavoView::fRotateDrag, false, false, 1},
        {nullptr, true, true, 1},
        {nullptr, false, true, 2},
    };
    for (const auto& c : cases) {
        fView->fToolMouseDown = fView->fPanDrag = fView->fZoomDrag = fView->fRotateDrag = false;
        if (c.drag)
            (*fView).*c.drag = true;
        timelineHeld = c.timeline;
        playing = c.play;
        const std::vector<DrawCall> calls = Pass();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].status, c.expected) << c.timeline << c.play;
    }
}

TEST_F(ZavoViewDrawTest, LayersSeeTheViewsQualityFlagsAdjustedForTheTool)
{
    Add("a");
    const struct {
        bool highlight;
        unsigned int flags;
        const char* tool;
        bool hidesCurves, automaticHiding;
        int expected;
    } cases[] = {
        {false, LDQ_WIREFRAME, "", false, true, 1676},
        {true, LDQ_WIREFRAME, "", false, true, LDQ_WIREFRAME},
        {false, LDQ_WIREFRAME | LDQ_LABELS, "", false, true, 1676 | LDQ_LABELS},
        {true, LDQ_FILLS | LDQ_GRAY_UNSELECTED, "PF_SelectShape", false, true, LDQ_FILLS},
        {true, LDQ_FILLS | LDQ_GRAY_UNSELECTED, "PF_Eyedropper", false, true, LDQ_FILLS},
        {true, LDQ_FILLS | LDQ_GRAY_UNSELECTED, "PF_TranslatePoints", false, true, LDQ_FILLS | LDQ_GRAY_UNSELECTED},
        {true, LDQ_WIREFRAME | LDQ_FILLS, "", true, true, LDQ_FILLS},
        {true, LDQ_WIREFRAME | LDQ_FILLS, "", true, false, LDQ_WIREFRAME | LDQ_FILLS},
    };
    for (const auto& c : cases) {
        ZavoGlobals::CurToolHidesCurves = c.hidesCurves;
        ZavoGlobals::AutomaticCurveHiding = c.automaticHiding;
        ZavoGlobals::HighlightSelectedShapes = c.highlight;
        ZavoGlobals::QualityFlags = 77;
        fView->fQualityFlags = c.flags;
        fDoc->fCurrentTool = c.tool;
        const std::vector<DrawCall> calls = Pass();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].flags, c.expected) << c.flags << " " << c.tool;
        EXPECT_EQ(ZavoGlobals::QualityFlags, 77);  // the application's flags come back
    }
    ZavoGlobals::CurToolHidesCurves = false;
}

TEST_F(ZavoViewDrawTest, StereoDrawsBothEyesOnlyWithASeparation)
{
    Add("a");
    const struct {
        float separation;
        std::vector<int> eyes;
        bool software;
    } cases[] = {
        {0.0f, {0}, false},
        {1e-7f, {0}, false},
        {0.05f, {1, 2}, true},
    };
    for (const auto& c : cases) {
        fDoc->SetStereoSeparation(c.separation);
        fView->fStereoOn = true;  // as if turned on before the separation changed
        std::vector<int> eyes;
        for (const DrawCall& call : Pass())
            eyes.push_back(call.eye);
        EXPECT_EQ(eyes, c.eyes) << c.separation;
        EXPECT_EQ(ZavoGlobals::OpenGLDrawingFailed.load(), c.software) << c.separation;
        EXPECT_EQ(fDoc->fStereoEye, 0);
    }
}

// The anaglyph: red from the first eye, green and blue from the second.
TEST_F(ZavoViewDrawTest, StereoCombinesTheEyesIntoRedAndCyan)
{
    RecordingLayer* a = Add("a");
    a->fOnDraw = [&](XGraphics* g) {
        g->SetColor(fDoc->fStereoEye == 1 ? rgb_color{200, 10, 20, 255} : rgb_color{30, 150, 250, 255});
        g->FillRect(PF_Rect(-1, 1, 1, -1));
    };
    fDoc->SetStereoSeparation(0.05f);
    fView->fStereoOn = true;
    Pass();
    EXPECT_EQ(Pixel(kViewWidth / 2, kViewHeight / 2), (rgb_color{200, 150, 250, 255}));
}

TEST_F(ZavoViewDrawTest, ATheToolsAnswerDecidesWhetherTheNextFramesMayUseOpenGL)
{
    const struct {
        const char* script;
        bool gpu;
    } cases[] = {
        {"Tool = {}", true},
        {"Tool = {} function Tool:SupportsGPUMode(si) return true end", true},
        {"Tool = {} function Tool:SupportsGPUMode(si) return false end", false},
        {"Tool = {} function Tool:SupportsGPUMode(si) error('broken') end", true},
    };
    for (const auto& c : cases) {
        ScriptManager host;
        ASSERT_EQ(host.PF_Lua::DoFile(Write("tool.lua", c.script).c_str()), 0);
        ToolScript tool(&host);
        tool.fTableName = "Tool";
        fView->fTool = &tool;
        fView->fGPUMode = false;
        Add("a");
        Pass();
        EXPECT_EQ(fView->fGPUMode, c.gpu) << c.script;
        fView->fTool = nullptr;
    }
}

TEST_F(ZavoViewDrawTest, TheToolDrawsItsOverlayAfterTheEditingPass)
{
    ScriptManager host;
    ASSERT_EQ(host.PF_Lua::DoFile(Write("tool.lua", "Tool = {} overlays = 0\n"
                                                    "function Tool:DrawMe(si, view) overlays = overlays + 1 end")
                                      .c_str()),
              0);
    ToolScript tool(&host);
    tool.fTableName = "Tool";
    fView->fTool = &tool;
    Pass();  // without a current layer there is no editing pass and no overlay
    EXPECT_EQ(Global(host.State(), "overlays"), 0);
    fDoc->SetSelLayer(Add("a"), false, false);
    Pass();
    EXPECT_EQ(Global(host.State(), "overlays"), 1);
    fView->fTool = nullptr;
}

// Display quality a tool chooses as it draws its overlay stays chosen after
// the pass: for the view, and with a single viewport for the application.
TEST_F(ZavoViewDrawTest, DisplayQualityAToolChoosesAsItDrawsStays)
{
    ScriptManager host;
    ASSERT_EQ(host.PF_Lua::DoFile(Write("tool.lua", "Tool = {}\n"
                                                    "function Tool:DrawMe(si, view) view:SetQualityFlags(22) end")
                                      .c_str()),
              0);
    ToolScript tool(&host);
    tool.fTableName = "Tool";
    fView->fTool = &tool;
    fDoc->SetSelLayer(Add("a"), false, false);
    static bool single = true;
    ZavoView::sSingleViewport = [](const ZavoView&) { return single; };
    for (const bool oneViewport : {true, false}) {
        single = oneViewport;
        ZavoGlobals::QualityFlags = 77;
        fView->SetQualityFlags(1774);
        ZavoGlobals::QualityFlags = 77;
        Pass();
        EXPECT_EQ(fView->QualityFlags(), 22u) << oneViewport;
        EXPECT_EQ(ZavoGlobals::QualityFlags, oneViewport ? 22 : 77);
    }
    fView->fTool = nullptr;
}

// Picking draws into the view's drawing context: a tool that picks while it
// draws its overlay keeps its colour and the pass its target; the pick finds
// nothing.
TEST_F(ZavoViewDrawTest, APickDuringThePassLeavesTheToolsDrawingAlone)
{
    ScriptManager host;
    ASSERT_EQ(host.PF_Lua::DoFile(Write("tool.lua", R"(Tool = {}
function Tool:DrawMe(si, view)
  local g = view:Graphics()
  g:SetColor(255, 0, 0, 255)
  local p = PF.Point:new_local()
  p:Set(160, 90)
  picked = view:PickGlobalLayer(p) ~= nil and 1 or 0
  g:FillCircle(PF.Vector2:new_local(), 0.2)
end)")
                                      .c_str()),
              0);
    ToolScript tool(&host);
    tool.fTableName = "Tool";
    fView->fTool = &tool;
    fDoc->SetSelLayer(Add("a", LT_IMAGE), false, false);
    Pass();
    const rgb_color centre = Pixel(kViewWidth / 2, kViewHeight / 2);
    EXPECT_EQ((std::vector<int>{centre.r, centre.g, centre.b}), (std::vector<int>{255, 0, 0})) << centre;
    EXPECT_EQ(Global(host.State(), "picked"), 0);
    fView->fTool = nullptr;
}

// A view drawn in software takes OpenGL up after a pass only when it is the
// single viewport, OpenGL is on and nothing in the pass ruled it out; without
// a native view it still draws in software.
TEST_F(ZavoViewDrawTest, OpenGLIsTakenUpOnlyForASingleViewport)
{
    static bool single = true;
    ZavoView::sSingleViewport = [](const ZavoView&) { return single; };
    Add("a");
    const struct {
        bool single, enabled, gpu;
    } cases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
    };
    for (const auto& c : cases) {
        single = c.single;
        ZavoGlobals::OpenGLEnabled = c.enabled;
        fView->fGPUMode = false;
        const std::vector<DrawCall> calls = Pass();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].openGL);
        EXPECT_EQ(fView->fGPUMode, c.gpu) << c.single << c.enabled;
        EXPECT_EQ(ZavoGlobals::OpenGLDrawingFailed.load(), c.gpu);  // no native view to draw through
        EXPECT_FALSE(fView->GPUMode());
    }
}

// The frame shows the document's background, as the render does, on the
// canvas colour around it.
TEST_F(ZavoViewDrawTest, TheFrameInTheDocumentsColourOnTheCanvasColourIsOutlined)
{
    ZavoGlobals::BackCol = rgb_color{10, 20, 30, 255};
    fDoc->SetBackCol(rgb_color{170, 200, 240, 255});
    fView->ResetView(2);
    EXPECT_EQ(Pixel(2, 2), ZavoGlobals::BackCol);
    EXPECT_EQ(Pixel(kViewWidth / 2, kViewHeight / 2), fDoc->BackCol());
    // The frame fills 0.9 of the height, centred: its top edge near row 9.
    bool outlined = false;
    for (int y = 6; y <= 12; ++y)
        outlined = outlined || Pixel(kViewWidth / 2, y) == (rgb_color{152, 152, 203, 255});
    EXPECT_TRUE(outlined);
}

// Every pass paints each pixel of the view afresh: nothing of what was there
// before shows, under the frame's background or around it, whether the frame
// fills the view, stands inside it, turns, or lets the canvas show through.
TEST_F(ZavoViewDrawTest, APassLeavesNoPixelOfTheOneBefore)
{
    const struct {
        const char* name;
        float zoom, rotation;
        uint8_t backgroundAlpha;
    } cases[] = {
        {"frame inside the view", 0.8f, 0.0f, 255},
        {"frame beyond the view", 2.5f, 0.0f, 255},
        {"turned frame", 1.0f, 0.3f, 255},
        {"translucent background", 1.0f, 0.0f, 128},
    };
    ZavoGlobals::BackCol = rgb_color{10, 20, 30, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc->SetBackCol(rgb_color{170, 200, 240, c.backgroundAlpha});
        fView->SetViewTransform(c.zoom, PF_Vector2(0.1f, -0.05f), c.rotation);
        fView->DrawViewContents();
        const PF_image& image = fView->Graphics()->fImage;
        ASSERT_NE(image.fPixels, nullptr);
        const size_t bytes = static_cast<size_t>(image.fRowBytes) * static_cast<size_t>(image.fHeight);
        const std::vector<uint8_t> fresh(image.fPixels, image.fPixels + bytes);
        PF_ImageOps::Clear(&image, rgb_color{255, 0, 255, 77});
        fView->DrawViewContents();
        EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), image.fPixels));
    }
}

// The snapshot a tool keeps of the canvas lasts through redraws while the
// tool stays, and goes when another tool comes.
TEST_F(ZavoViewDrawTest, TheToolsCanvasSnapshotLastsWhileTheToolStays)
{
    fDoc->fCurrentTool = "PF_DrawShape";
    fView->DrawMe();
    ASSERT_EQ(fView->fSavedCanvas.Initialize(4, 4, 32), PF_BaseImage::kOK);
    fView->DrawMe();
    fView->DrawMe();
    EXPECT_NE(fView->fSavedCanvas.fPixels, nullptr);
    fDoc->fCurrentTool = "PF_SelectPoints";
    fView->DrawMe();
    EXPECT_EQ(fView->fSavedCanvas.fPixels, nullptr);
}

// The tracing picture stands behind nothing but the guides, as tall as the
// frame; a missing file, a folder, a pipe or a device shows nothing, not a
// placeholder, and is not taken as enabled.
TEST_F(ZavoViewDrawTest, TheTracingImageFillsTheFramesHeight)
{
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(40, 20, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&picture, rgb_color{200, 30, 40, 255});
    const std::string path = fFolder + "/trace.png";
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
    const std::string barred = fFolder + "/sketch|v2.png";  // a bar also parts the frames of a sequence
    ASSERT_EQ(PF_ImageIo::SaveImage(barred.c_str(), &picture), 0);
    fDoc->SetShape(1280, 720);
    fView->ResetView(2);
    fView->SetViewTransform(1.0f, PF_Vector2(0.0f, 0.0f), 0.0f);  // the frame is the view's height
    const struct {
        std::string path;
        bool shown;
    } cases[] = {{fFolder + "/missing.png", false},
                 {fFolder, false},
                 {fFolder + "/pipe.png", false},
                 {"/dev/zero", false},
                 {path, true},
                 {barred, true}};
    ASSERT_EQ(mkfifo((fFolder + "/pipe.png").c_str(), 0600), 0);
    fView->TurnTracingOn(false);
    Pass();
    const PF_Point centre(kViewWidth / 2, kViewHeight / 2);
    const rgb_color untraced = Pixel(centre.x, centre.y);
    for (const auto& c : cases) {
        fView->SetTracingImage(c.path.c_str());
        Pass();
        EXPECT_EQ(fView->IsTracingEnabled(), c.shown) << c.path;
        for (const PF_Point& p : {PF_Point(kViewWidth / 2, 5), PF_Point(5, kViewHeight / 2)})
            EXPECT_EQ(Pixel(p.x, p.y) == (rgb_color{200, 30, 40, 255}), c.shown) << c.path << " " << p.x;
        if (!c.shown) {
            EXPECT_EQ(Pixel(centre.x, centre.y), untraced) << c.path;
        }
    }
}

// A tracing file that gives no picture is read once, not again at every
// draw; choosing it again tries once more.
TEST_F(ZavoViewDrawTest, ATracingFileThatGivesNoPictureIsReadOnce)
{
    static int reads = 0;
    reads = 0;
    const ZavoView::TracingReadObserver before = ZavoView::SetTracingReadObserver([](const char*) { ++reads; });
    const std::string path = fFolder + "/damaged.png";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("\x89PNG\r\n not a picture", file);
    std::fclose(file);
    fView->SetTracingImage(path.c_str());
    for (int i = 0; i < 3; ++i)
        Pass();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(fView->IsTracingEnabled());  // the file is there, whatever it holds
    fView->SetTracingImage(path.c_str());
    Pass();
    EXPECT_EQ(reads, 2);
    ZavoView::SetTracingReadObserver(before);
}

// Choosing the tracing image again shows the file as it is now, even while
// an image layer of the document still shows the picture it read before.
TEST_F(ZavoViewDrawTest, ATracingImageChosenAgainShowsTheFileAsItIsNow)
{
    const std::string path = fFolder + "/reference.png";
    auto save = [&](rgb_color colour) {
        PF_BaseImage picture;
        ASSERT_EQ(picture.Initialize(40, 20, 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&picture, colour);
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
    };
    save(rgb_color{200, 30, 40, 255});
    ImageLayer shown;
    shown.SetDoc(fDoc.get());
    shown.SetSourceImage(path.c_str());
    ASSERT_TRUE(shown.Image() && shown.Image()->fPixels);
    fView->SetViewTransform(1.0f, PF_Vector2(0.0f, 0.0f), 0.0f);
    fView->SetTracingImage(path.c_str());
    Pass();
    ASSERT_EQ(Pixel(kViewWidth / 2, kViewHeight / 2), (rgb_color{200, 30, 40, 255}));
    save(rgb_color{20, 160, 90, 255});
    fView->SetTracingImage(path.c_str());
    Pass();
    EXPECT_EQ(Pixel(kViewWidth / 2, kViewHeight / 2), (rgb_color{20, 160, 90, 255}));
}

// A tool whose script closes the document window, and the view with it,
// while the view asks it about OpenGL or has it draw its overlay: the pass
// stops there and the quality flags it changed are put back.
TEST_F(ZavoViewDrawTest, APassStopsWhenTheToolClosesItsView)
{
    static std::unique_ptr<ZavoView>* closing = nullptr;
    closing = &fView;
    for (const char* method : {"SupportsGPUMode", "DrawMe"}) {
        SCOPED_TRACE(method);
        ScriptManager host;
        const lua_CFunction closeView = [](lua_State*) { return closing->reset(), 0; };
        lua_register(host.State(), "closeView", closeView);
        const std::string script = std::string("Tool = {} function Tool:") + method + "(si) closeView() return true end";
        ASSERT_EQ(host.PF_Lua::DoFile(Write("tool.lua", script.c_str()).c_str()), 0);
        ToolScript tool(&host);
        tool.fTableName = "Tool";
        fView = std::make_unique<ZavoView>(PF_Rect(0, 0, 99, 99), fDoc.get(), 0, false);
        fView->fTool = &tool;
        fView->fQualityFlags = LDQ_FILLS;
        fDoc->SetSelLayer(Add("a"), false, false);
        const int flags = ZavoGlobals::QualityFlags;
        fView->DrawViewContents();
        EXPECT_EQ(fView, nullptr);
        EXPECT_EQ(ZavoGlobals::QualityFlags, flags);
    }
}

// Views of no size, of a single pixel and of a size no picture can take all
// draw their passes without touching a pixel they do not have.
TEST_F(ZavoViewDrawTest, PassesOfViewsOfAnySizeComeToTheirEnd)
{
    fDoc->SetSelLayer(Add("a"), false, false);
    for (const PF_Rect& frame : {PF_Rect(0, 0, -1, -1), PF_Rect(0, 0, 0, 0), PF_Rect(5, 5, 2, 2),
                                 PF_Rect(0, 0, (1 << 20) - 1, (1 << 20) - 1)}) {
        SCOPED_TRACE(frame.right);
        fView = std::make_unique<ZavoView>(frame, fDoc.get(), 0, false);
        fView->DrawViewContents();
        EXPECT_FALSE(fView->fDrawing);
    }
}
