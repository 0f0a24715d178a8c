#pragma once
#include "pf_stopwatch.h"  // held by value
#include "ss_gradient2.h"
#include "styledlog.h"

class PF_CheckBox;
class PF_ColorSwatch;
class PF_PadView;
class PF_PopupMenu;

// The multi-stop gradient's settings: the gradient's form, "Allow transparency",
// the selected stop's colour and the gradient bar, on whose marker strip a press
// picks a stop (Alt copies it), a press away from every marker adds one, a drag
// moves the picked stop, a double click opens the colour picker and Delete or
// Backspace removes the selected stop while more than two remain.
class SS_Gradient2Dlog final : public StyleDlog {
public:
    static constexpr int kLinearType = 8000;  // 8000 to 8003: the type menu's commands
    static constexpr int kStopColor = 8004;   // the swatch's message
    static constexpr int kMarkerReach = 5;    // pixels from a marker that pick it

    SS_Gradient2Dlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override { return true; }
    void ApplyStyle() override;
    void InitBackground() override;
    void HandleMessage(PF_Message* message) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;

    void DrawGradient();

    // The bar's geometry in the dialog layer: a location's marker position and
    // the location under a pointer position.
    PF_Rect BarFrame() const;
    int MarkerPosition(float location) const;
    float PointerLocation(int x) const;

    PF_PopupMenu* TypePopup() const { return fTypePopup; }
    PF_CheckBox* TransparencyBox() const { return fTransparencyCheck; }
    PF_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
    PF_PadView* GradientBar() const { return fGradientBar; }
    int DragStop() const { return fDragStop; }

    // The drag state comes before the working copy, as the editor keeps it.
    int fDragStop = -1;
    int fLastClickStop = -1;
    int fClickCount = 0;
    PF_Stopwatch fClickTimer;
    SS_Gradient2 fEditStyle;

private:
    int EditFrame() const;
    int StopNear(int x) const;  // the first stop whose marker lies within reach; -1 when none
    int AppendStop(float location, rgb_color colour);  // selected, sorted in; its index
    void SortStops();
    void ShowStopColour(int index);
    void CountClick(int index);
    void StopsChanged(bool preview);

    PF_PopupMenu* fTypePopup = nullptr;
    PF_CheckBox* fTransparencyCheck = nullptr;
    PF_ColorSwatch* fColorSwatch = nullptr;
    PF_PadView* fGradientBar = nullptr;
};
