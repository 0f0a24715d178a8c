// The locked-layer alert of the script interface stands over the main window,
// also while another window, a floating panel say, is the key window.
#include "scriptinterface.h"

#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_lua.h"
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>
#include <new>

namespace {

PF_Wnd* gShownOver = nullptr;

class ScriptInterfaceAlertTest : public PF_QtApplicationTest {};

}  // namespace

TEST_F(ScriptInterfaceAlertTest, ALockedLayerAlertStandsOverTheMainWindow)
{
    PF_Wnd main("Document", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    PF_Wnd panel("Layers", PF_Rect(600, 100, 799, 299), false, 1, nullptr);
    main.Show();
    panel.Show();
    static_cast<QWidget*>(panel.fSystemWindow)->activateWindow();
    ProcessEvents();
    PF_Handler* const previousMain = PF_Lua::gMainWnd;
    PF_Lua::gMainWnd = &main;
    const PF_AlertHook previousHook = PF_SetAlertHook([](PF_AlertInfo&) {
        gShownOver = PF_AlertParent();
        return 0;
    });
    ScriptInterface::CheckIfLocked(nullptr, false);  // no layer refused before
    MeshLayer locked;
    locked.fLocked = true;
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(&locked, true));
    EXPECT_EQ(gShownOver, &main);
    ScriptInterface::CheckIfLocked(nullptr, false);
    PF_SetAlertHook(previousHook);
    PF_Lua::gMainWnd = previousMain;
}

// Floating panels and scripts stay usable while the alert is up: the locked
// layer may be gone when it is answered. Its memory is overwritten here, so
// that a read of it after the alert fails at once.
TEST_F(ScriptInterfaceAlertTest, ALayerDeletedWhileItsLockAlertIsUpIsNotReadAgain)
{
    alignas(MeshLayer) static unsigned char storage[sizeof(MeshLayer)];
    static MeshLayer* doomed = nullptr;
    doomed = new (storage) MeshLayer;
    doomed->fLocked = true;
    const PF_AlertHook previousHook = PF_SetAlertHook([](PF_AlertInfo&) {
        doomed->~MeshLayer();
        std::memset(storage, 0xAA, sizeof(storage));
        return 0;
    });
    ScriptInterface::CheckIfLocked(nullptr, false);
    EXPECT_TRUE(ScriptInterface::CheckIfLocked(doomed, true));
    ScriptInterface::CheckIfLocked(nullptr, false);
    PF_SetAlertHook(previousHook);
}
