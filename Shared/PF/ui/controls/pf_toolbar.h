#pragma once
#include "pf_basewidget.h"

struct PF_image;

// A grid of image buttons cut out of four pictures of the whole bar (normal,
// pressed or on, disabled, pointer over). Each cell is a push button, a radio
// button or a toggle that sends its message id when clicked; owners address
// buttons by message id. With a roll-over picture the bar reports the button
// under the pointer to its roll-over target.
class PF_ToolBar : public PF_BaseWidget {
public:
    enum Kind : int { kPush = 0, kRadio = 1, kToggle = 2 };
    enum State : int { kNormal = 0, kDown = 1, kRollOver = 2 };
    static constexpr int kMaxButtons = 128;

    // The pictures are not owned and must outlive the bar; rollOver may be null.
    PF_ToolBar(const PF_image* normal, const PF_image* pressed, const PF_image* disabled, const PF_image* rollOver,
               unsigned int followFlags);
    ~PF_ToolBar() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    PF_Point PreferredSize() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseExitedWnd() override;
    void RedrawMe(PF_Graphics* graphics) override;

    void SetGrid(int columns, int rows);
    void SetButton(int column, int row, int messageId, const char* toolTip, int kind);
    void SetButtonOn(int messageId, bool on);
    void SetButtonEnabled(int messageId, bool enabled);
    void SetActOnMouseDown(bool flag) { fActOnMouseDown = flag; }
    void SetRolloverTarget(PF_Handler* target, int code);  // target not owned
    void ActivateButton(int index);

    // The button under a point in view coordinates, or -1.
    int SelectButton(PF_Point where) const;
    void DrawButton(PF_Graphics* graphics, int index, int state);
    // Edges inclusive; neighbouring cells share one pixel column or row.
    PF_Rect CellRect(int index) const;

    bool IsButtonOn(int index) const { return InTable(index) && fButtons[index].fOn; }
    bool IsButtonEnabled(int index) const { return InTable(index) && fButtons[index].fEnabled; }
    int ButtonMessageId(int index) const { return InTable(index) ? fButtons[index].fMessageId : 0; }
    int ButtonKind(int index) const { return InTable(index) ? fButtons[index].fKind : kPush; }
    PF_String ButtonToolTip(int index) const { return InTable(index) ? fButtons[index].fToolTip : PF_String(); }
    int Columns() const { return fColumns; }
    int Rows() const { return fRows; }
    int ButtonWidth() const { return fButtonWidth; }
    int ButtonHeight() const { return fButtonHeight; }
    int RollOverButton() const { return fRollOverButton; }

private:
    struct Button {
        int fMessageId = 0;  // 0: an empty cell
        PF_String fToolTip;
        int fKind = kPush;
        bool fOn = false;
        bool fEnabled = true;
    };

    bool InTable(int index) const { return index >= 0 && index < kMaxButtons; }
    int CellCount() const;
    int StateOf(int index) const;
    // A click that completes: the flags change, the radio group follows, the message goes.
    void Complete(int index);
    void SetRollOver(int index);

    const PF_image* fNormal;
    const PF_image* fPressed;
    const PF_image* fDisabled;
    const PF_image* fRollOver;
    PF_Handler* fRollOverTarget = nullptr;
    int fRollOverCode = -1000;
    bool fActOnMouseDown = false;
    int fColumns = 0;
    int fRows = 0;
    int fButtonWidth = 0;
    int fButtonHeight = 0;
    int fPressedButton = -1;
    int fTrackedButton = -1;
    int fRollOverButton = -1;
    Button fButtons[kMaxButtons];
};
