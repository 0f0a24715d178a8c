#pragma once
#include "pf_view.h"
#include "statusbar.h"  // the main layer's status bar, beside its other bars

// A control bar of the main layer: a vertical gradient with an edge line
// along its bottom edge (or its top edge).
class MainLayerBar : public PF_View {
public:
    MainLayerBar(unsigned int followFlags, bool edgeAtBottom);
    const char* ClassName() const override { return "MainLayerBar"; }
    void InitBackground() override;

private:
    bool fEdgeAtBottom;
};
