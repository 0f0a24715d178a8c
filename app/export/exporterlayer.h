#pragma once
#include "pf_layer.h"

#include <atomic>

class ExportQueueTable;
class PF_Button;
class PF_Menu;
class PF_MenuBar;
class ZavoExportSettingsDatabase;

// The exporter window's content: the tool bar, the queue table and, in the
// exporter process, the menu bar. It keeps the queue's state, which the
// render thread reads: 0 idle, 1 rendering, 2 paused.
class ExporterLayer : public PF_Layer {
public:
    enum { kIdle = 0, kRendering = 1, kPaused = 2 };

    ExporterLayer(PF_Point size, bool ownMenus, const char* columnOrder);

    void InitBackground() override;
    // Tab moves the focus through the window's controls.
    bool TabAdvance() override { return true; }
    void UpdateMenus() override;
    // A recent profile removed since shows as gone when a menu opens.
    void OpenedMenu() override;
    // Enables the buttons for the queue and its state.
    void UpdateActionButtonState();
    // The play button reads Start, Pause or Continue by the queue's state.
    void UpdatePlayPauseButton();
    // The ten recent-profile slots from the database's recent profiles.
    void UpdateRecentProfilesMenu();
    ZavoExportSettingsDatabase* fDatabase = nullptr;  // not owned

    ExportQueueTable* Table() const { return fTable; }
    PF_Menu* RecentMenu() const { return fRecentMenu; }
    PF_Button* Button(int command) const;
    // The narrowest window that shows the whole tool bar, taken from the
    // buttons as first laid out, so that relabelling them moves no limit.
    int MinimumWindowWidth();
    std::atomic<int> fState{kIdle};

private:
    void AddToolBar();
    void AddMenus();
    void FillRecentProfileSlots();

    ExportQueueTable* fTable = nullptr;  // a view of the layer
    PF_Button* fButtons[8] = {};
    PF_MenuBar* fMenuBar = nullptr;
    PF_Menu* fRecentMenu = nullptr;  // in the File menu
    int fMinimumWindowWidth = 0;     // 0 until first asked
};
