// The main layer's keys in the real window on an X server: a space tap on the
// canvas plays and a second one stops, and a tool's shortcut key selects it.
#include "mainlayercommandstest.h"
#include "realinput.h"

#include "scriptmanager.h"
#include "toolscript.h"
#include "zavodoc.h"
#include "zavoview.h"

#include <QWidget>

#include <cstdlib>
#include <string>

using real_input::HasXdotool;
using real_input::RunUntil;

TEST_F(MainLayerCommandsTest, KeysTypedOnTheCanvasPlayAndChooseTools)
{
    if (!HasXdotool())
        GTEST_SKIP() << "needs xdotool";
    OpenCommandWindow();
    NewDocument();
    ScriptManager scripts;  // a tool without a table: its key reaches no script
    ToolScript pan(&scripts);
    pan.fTableName = "PF_Pan";
    pan.fKey = 'p';
    Layer()->fRelevantTools = {&pan};
    auto* widget = static_cast<QWidget*>(Window()->fSystemWindow);
    widget->raise();
    widget->activateWindow();
    RunUntil(nullptr, 200);
    const PF_Rect canvas = Layer()->fViews[0]->LayerFrame();
    const QPoint centre = widget->mapToGlobal(QPoint((canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2));
    const std::string move = "xdotool mousemove --sync " + std::to_string(centre.x()) + " " + std::to_string(centre.y());
    ASSERT_EQ(system(move.c_str()), 0);
    RunUntil(nullptr, 100);

    ASSERT_EQ(system("xdotool key space"), 0);
    EXPECT_TRUE(RunUntil([this] { return Layer()->fPlaying; }, 3000));
    ASSERT_EQ(system("xdotool key space"), 0);
    EXPECT_TRUE(RunUntil([this] { return !Layer()->fPlaying; }, 3000));

    gLog.clear();
    ASSERT_EQ(system("xdotool key p"), 0);
    EXPECT_TRUE(RunUntil([this] { return Layer()->fCurTool != nullptr; }, 3000)) << Joined(gLog);
    EXPECT_EQ(Layer()->fCurTool, &pan);
    Layer()->ActivateTool(nullptr);
    Layer()->fRelevantTools.clear();
}

// A menu shortcut with Shift names its key: Ctrl+Shift+2 turns Stereo on and
// off although the X server types "@" for Shift+2.
TEST_F(MainLayerCommandsTest, AShiftShortcutOfADigitKeyReachesItsMenuItem)
{
    if (!HasXdotool())
        GTEST_SKIP() << "needs xdotool";
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    doc->SetStereoSeparation(0.1f);
    ZavoView* view = Layer()->fCurView;
    ASSERT_NE(view, nullptr);
    auto* widget = static_cast<QWidget*>(Window()->fSystemWindow);
    widget->raise();
    widget->activateWindow();
    RunUntil(nullptr, 200);

    ASSERT_EQ(system("xdotool key ctrl+shift+2"), 0);
    EXPECT_TRUE(RunUntil([view] { return view->IsStereoOn(); }, 3000));
    ASSERT_EQ(system("xdotool key ctrl+shift+2"), 0);
    EXPECT_TRUE(RunUntil([view] { return !view->IsStereoOn(); }, 3000));
}
