#pragma once
#include "pf_basewidget.h"
#include "pf_rgbcolor.h"

class PF_ScrollBar;

// Shows part of a larger view, the scrolled view, through a clip view, with a
// horizontal bar along the bottom edge, a vertical one along the right edge,
// or both. The bars' ranges follow the scrolled view's size; moving a bar,
// turning the wheel or pressing an arrow key moves the scrolled view. Owners
// install the scrolled view themselves: store it in fScrolledView, add it to
// fClipView and call UpdateScrollbars. Main thread only.
class PF_ScrollingView : public PF_BaseWidget {
public:
    static constexpr int kVerticalMessage = -1013;
    static constexpr int kHorizontalMessage = -1014;
    static constexpr int kWheelStep = 32;
    // Bar options.
    enum : unsigned int { kHorizontalBar = 0, kVerticalBar = 1, kBothBars = 2, kNoBars = 3 };

    PF_ScrollingView(int width, int height, unsigned int followFlags, unsigned int option);
    ~PF_ScrollingView() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    PF_BaseWidget* Clone() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void DoLayout() override;
    void OnMouseWheel(float distance, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;
    bool AcceptsFocus() override { return fAcceptsFocus; }
    void RedrawMe(PF_Graphics* graphics) override;

    void UpdateScrollbars();

    // The bar thickness, corner radius and inset, from the regular font and the
    // controls' roundness.
    static int BarThickness();
    static int CornerRadius();
    static int Inset();

    PF_View* fClipView = nullptr;      // first child
    PF_View* fScrolledView = nullptr;  // in the clip view
    rgb_color fBackColor;
    bool fDrawsBackground = false;
    bool fAcceptsFocus = false;
    bool fDrawsFrame = true;
    bool fHidesDisabledScrollBars = false;
    int fScrollX = 0;
    int fScrollY = 0;
    PF_ScrollBar* fHScrollBar = nullptr;  // children
    PF_ScrollBar* fVScrollBar = nullptr;

protected:
    // Ends the editing of a text field inside the view before it moves. False:
    // the field's commit deleted this view.
    bool ReleaseTextFocus();
    void ScrollBarBy(PF_ScrollBar* bar, int delta, int message);

private:
    void DrawRoundedBackground(PF_Graphics* graphics);
    // Sets a bar's range for `range` pixels to scroll; the scrolled view's
    // coordinate on that axis, clamped, comes back. False: nothing to scroll.
    bool ApplyRange(PF_ScrollBar* bar, int range, int page, int position, int* clamped);
    void RedrawBar(PF_ScrollBar* bar);
};
