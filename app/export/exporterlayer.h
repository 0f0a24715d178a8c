#pragma once
#include "pf_layer.h"

#include <atomic>

class ExportQueueTable;
class PF_Button;
class PF_MenuBar;

// The exporter window's content: the tool bar, the queue table and, in the
// exporter process, the menu bar. It keeps the queue's state, which the
// render thread reads: 0 idle, 1 rendering, 2 paused.
class ExporterLayer : public PF_Layer {
public:
    enum { kIdle = 0, kRendering = 1, kPaused = 2 };

    ExporterLayer(PF_Point size, bool ownMenus, const char* columnOrder);

    void InitBackground() override;
    void UpdateMenus() override;
    // Enables the buttons for the queue and its state.
    void UpdateActionButtonState();

    ExportQueueTable* Table() const { return fTable; }
    PF_Button* Button(int command) const;
    std::atomic<int> fState{kIdle};

private:
    void AddToolBar();
    void AddMenus();

    ExportQueueTable* fTable = nullptr;  // a view of the layer
    PF_Button* fButtons[7] = {};
    PF_MenuBar* fMenuBar = nullptr;
};
