#pragma once
#include "pf_string.h"
#include "pf_view.h"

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

// The main layer's status bar: a text at the left and one at the right.
class MainLayerStatusBar : public MainLayerBar {
public:
    explicit MainLayerStatusBar(unsigned int followFlags);
    const char* ClassName() const override { return "MainLayerStatusBar"; }
    void InitBackground() override;

    void SetTextLeft(const char* text);
    void SetTextRight(const char* text);
    const PF_String& TextLeft() const { return fLeft; }
    const PF_String& TextRight() const { return fRight; }

private:
    PF_String fLeft;
    PF_String fRight;
};
