// The script interface's fields and its application, frame, clipboard and
// tool-state calls, made by scripts.
#include "pf_messageids.h"
#include "scriptapitest.h"

#include "meshlayer.h"
#include "pf_mainthreadqueue.h"
#include "zavoscripthost.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <thread>

namespace {

class ScriptAppTest : public ScriptApiTest {
protected:
    MeshLayer* AddVector(const char* name, int offset = 0)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        layer->fTimingOffset = offset;
        fDoc.AddLayer(layer);
        fDoc.SetSelLayer(layer, false, true);
        return layer;
    }
};

}  // namespace

// A move to or from frame 0 also redraws every panel; without updateUI
// nothing is sent; the layer frame then counts the offset even at frame 0.
TEST_F(ScriptAppTest, SetCurFrameTellsTheWindowAsAsked)
{
    AddVector("a", 4);
    const struct {
        int from;
        const char* call;
        std::vector<int> sent;
        int fullRedraws;
        int layerFrame;
    } cases[] = {
        {5, "si:SetCurFrame(0)", {1004}, 1, 4},
        {5, "si:SetCurFrame(7)", {1004}, 0, 11},
        {5, "si:SetCurFrame(7, false)", {}, 0, 11},
        {5, "si:SetCurFrame(7, nil)", {}, 0, 11},
        {0, "si:SetCurFrame(3, true)", {1004}, 1, 7},
    };
    for (const auto& c : cases) {
        fDoc.SetCurFrame(c.from, false, kMuteHonoured);
        fWindow.fReceived.clear();
        fShell.fFullRedraws = 0;
        const auto context = Run(c.call);
        EXPECT_EQ(fWindow.Whats(), c.sent) << c.call;
        EXPECT_EQ(fShell.fFullRedraws, c.fullRedraws) << c.call;
        EXPECT_EQ(context->fLayerFrame, c.layerFrame) << c.call;
        EXPECT_EQ(fDoc.CurrentFrame(), context->fFrame);
    }
}

// The layer frame is held to the int range at either end of it.
TEST_F(ScriptAppTest, SetCurFrameHoldsTheLayerFrameToTheIntRange)
{
    const struct {
        int offset;
        const char* call;
        int layerFrame;
    } cases[] = {
        {INT_MAX, "si:SetCurFrame(1, false)", INT_MAX},
        {INT_MAX - 1, "si:SetCurFrame(1, false)", INT_MAX},
        {INT_MIN, "si:SetCurFrame(-1, false)", INT_MIN},
    };
    for (const auto& c : cases) {
        AddVector("a", c.offset);
        EXPECT_EQ(Run(c.call)->fLayerFrame, c.layerFrame) << c.offset;
    }
}

// Writing a field changes that field alone.
TEST_F(ScriptAppTest, FieldsAreReadAndWrittenAsTheyStand)
{
    MeshLayer* layer = AddVector("a", 2);
    fDoc.SetCurFrame(5, false, kMuteHonoured);
    const auto context = Run(R"(
before = si.frame .. " " .. si.layerFrame .. " " .. si.layer:Name()
si.frame = 12
si.gridOn = true
si.gridSize = 0.25)");
    EXPECT_EQ(Text("before"), "5 7 a");
    EXPECT_EQ(context->fFrame, 12);
    EXPECT_EQ(context->fLayerFrame, 7);
    EXPECT_EQ(fDoc.CurrentFrame(), 5);
    EXPECT_TRUE(context->fGridOn);
    EXPECT_FLOAT_EQ(context->fGridSize, 0.25f);
    EXPECT_EQ(context->fLayer, layer);
}

// Copy and Paste go to the content layer as the Edit menu's commands.
TEST_F(ScriptAppTest, CopyAndPasteAreTheEditMenusCommands)
{
    MeshLayer* layer = AddVector("a");
    (void)layer;
    Run("si:Copy() si:CopyAlternate(si:Mesh()) si:Paste() si:PasteAlternate()");
    ASSERT_EQ(fMainLayer.fReceived.size(), 4u);
    EXPECT_EQ(fMainLayer.fReceived[0].what, MainCommand::kEditCopy);
    EXPECT_EQ(fMainLayer.fReceived[0].entries, (std::vector<std::string>{"activateTool=FALSE"}));
    EXPECT_EQ(fMainLayer.fReceived[1].entries.size(), 3u);
    EXPECT_EQ(fMainLayer.fReceived[1].entries[0], "alternate=TRUE");
    EXPECT_EQ(fMainLayer.fReceived[1].entries[2].rfind("mesh=", 0), 0u);
    EXPECT_EQ(fMainLayer.fReceived[2].what, MainCommand::kEditPaste);
    EXPECT_EQ(fMainLayer.fReceived[2].entries, (std::vector<std::string>{"abbreviatedPaste=TRUE"}));
    EXPECT_EQ(fMainLayer.fReceived[3].entries,
              (std::vector<std::string>{"alternate=TRUE", "abbreviatedPaste=TRUE"}));
    PF_Lua::gMainWnd = nullptr;
    fMainLayer.fReceived.clear();
    Run("si:Copy() si:Paste()");
    EXPECT_TRUE(fMainLayer.fReceived.empty());
}

// The window's answers, and neutral ones without a window.
TEST_F(ScriptAppTest, StateQuestionsAskTheWindow)
{
    AddVector("a");
    fShell.fPlaying = fShell.fPasteable = true;
    fShell.fTool = "LM_Freehand";
    Run(R"(
answers = tostring(si:IsPlaying()) .. tostring(si:IsCopyable()) .. tostring(si:IsPasteable()) .. si:CurrentTool()
version = si:AppVersion()
si:UpdateSelectedChannels()
si:Click())");
    EXPECT_EQ(Text("answers"), "truefalsetrueLM_Freehand");
    EXPECT_NE(Text("version").find('.'), std::string::npos);
    EXPECT_EQ(fShell.fChannelUpdates, 1);
    EXPECT_EQ(fShell.fClicks, 1);
    ZavoGlobals::DisableAudioFeedback = true;
    ScriptShell::Install(nullptr);
    Run("answers = tostring(si:IsPlaying()) .. tostring(si:IsPasteable()) .. '[' .. si:CurrentTool() .. ']' si:Click()");
    ZavoGlobals::DisableAudioFeedback = false;
    EXPECT_EQ(Text("answers"), "falsefalse[]");
    EXPECT_EQ(fShell.fClicks, 1);
}

// Drawing tools are kept to frame 0 only where the settings say so, and
// never while drawing into a switch layer's child.
TEST_F(ScriptAppTest, DisableDrawingToolsFollowsTheSetting)
{
    AddVector("a");
    auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    fDoc.AddLayer(switcher);
    switcher->AddLayer(new MeshLayer);
    switcher->SetFBFLayer(true);
    const struct {
        bool setting;
        int frame;
        bool onSwitch;
        const char* expected;
    } cases[] = {{true, 0, false, "false"}, {true, 3, false, "true"}, {false, 3, false, "false"},
                 {true, 3, true, "false"}};
    for (const auto& c : cases) {
        ZavoGlobals::DisableDrawingToolsNonZero = c.setting;
        fDoc.SetCurFrame(c.frame, false, kMuteHonoured);
        fDoc.SetSelLayer(c.onSwitch ? static_cast<ZavoLayer*>(switcher) : fDoc.Layer(0), false, true);
        Run("answer = tostring(si:DisableDrawingTools())");
        EXPECT_EQ(Text("answer"), c.expected) << c.frame << c.onSwitch;
    }
    ZavoGlobals::DisableDrawingToolsNonZero = false;
}

// Quit drops the document's changes and hands the window the Quit command
// once the main loop runs again, not during the script's call.
TEST_F(ScriptAppTest, QuitDropsTheUnsavedChanges)
{
    AddVector("a");
    fDoc.SetDirty();
    Run("si:Quit()");  // no main loop: nothing more
    EXPECT_FALSE(fDoc.fDirty);
    PF_MainThreadQueue loop;
    PF_MainThreadHandoff::Install(&loop);
    Run("si:Quit()");
    EXPECT_TRUE(fWindow.fReceived.empty());
    EXPECT_EQ(loop.Drain(), 1);
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{PF_MessageId::kQuit}));
}

namespace {

std::thread RefuseThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

// Without a thread to hand the quit over, nothing quits and the changes stay.
TEST_F(ScriptAppTest, QuitWithoutAThreadKeepsTheChangesAndGoesOn)
{
    AddVector("a");
    fDoc.SetDirty();
    PF_MainThreadQueue loop;
    PF_MainThreadHandoff::Install(&loop);
    ScriptInterface::SetQuitThreadStarter(RefuseThread);
    testing::internal::CaptureStderr();
    Run("si:Quit()");
    const std::string logged = testing::internal::GetCapturedStderr();
    ScriptInterface::SetQuitThreadStarter(nullptr);
    EXPECT_TRUE(fDoc.fDirty);
    EXPECT_EQ(loop.Drain(), 0);
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_TRUE(fWindow.fReceived.empty());
    EXPECT_EQ(logged, "zavo: the script's Quit found no thread to hand it over; Zavo goes on\n");
}

// Each click waits till it has sounded: a document's script that keeps
// clicking is stopped after a few clicks instead of holding the window.
TEST_F(ScriptAppTest, AnUntrustedScriptClicksOnlyAFewTimes)
{
    ZavoScriptHost::Install(fHost.get());
    MeshLayer* layer = AddVector("clicking");
    const std::string clicking = "function LayerScript(si) for i = 1, 1e9 do si:Click() end end";
    layer->SetLayerScript(ScriptTest::Write("click.lua", clicking.c_str()).c_str());
    fConsoleExpected = true;
    layer->RunLayerScript();
    ZavoScriptHost::Install(nullptr);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("the script ran too long and was stopped"), std::string::npos) << Console()[0];
    EXPECT_GT(fShell.fClicks, 0);
    EXPECT_LE(fShell.fClicks, 20);
}

// Each frame change evaluates the whole document: a document's script that
// keeps changing frames is stopped like any other long run.
TEST_F(ScriptAppTest, AnUntrustedScriptChangingFramesIsStopped)
{
    ZavoScriptHost::Install(fHost.get());
    MeshLayer* layer = AddVector("turning");
    for (int i = 0; i < 50; ++i)
        AddVector("other");
    const std::string turning = "frames = 0 function LayerScript(si) "
                                "for f = 1, 1e9 do si:SetCurFrame(f % 2, false) frames = frames + 1 end end";
    layer->SetLayerScript(ScriptTest::Write("turning.lua", turning.c_str()).c_str());
    fConsoleExpected = true;
    layer->RunLayerScript();
    ZavoScriptHost::Install(nullptr);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("the script ran too long and was stopped"), std::string::npos) << Console()[0];
    EXPECT_LE(Number("frames"), 200000000.0 / (51 * 1000));
}

// Texts and colours reach the system clipboard and come back.
TEST_F(ScriptAppTest, TheClipboardCarriesTextsAndColours)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    AddVector("a");
    Run(R"(
local c = PF.rgb_color:new() c.r, c.g, c.b, c.a = 255, 128, 0, 7
si:CopyColor(c)
c:delete()
colour = si:ClipboardText()
si:CopyText("Grüße")
text = si:ClipboardText()
si:CopyText()
empty = "[" .. si:ClipboardText() .. "]"
si:CopyColor(nil)
still = "[" .. si:ClipboardText() .. "]")");
    EXPECT_EQ(Text("colour"), "ff8000");
    EXPECT_EQ(Text("text"), "Grüße");
    EXPECT_EQ(Text("empty"), "[]");
    EXPECT_EQ(Text("still"), "[]");
    // A layer script on a worker leaves the clipboard to the main thread.
    ScriptInterface worker(&fDoc, nullptr);
    const rgb_color red{255, 0, 0, 255};
    std::thread([&] {
        worker.CopyText("from a worker");
        worker.CopyColor(&red);
    }).join();
    Run("after = '[' .. si:ClipboardText() .. ']'");
    EXPECT_EQ(Text("after"), "[]");
    PF_Lua::gMainWnd = nullptr;
    Run("none = '[' .. si:ClipboardText() .. ']'");
    EXPECT_EQ(Text("none"), "[]");
}
