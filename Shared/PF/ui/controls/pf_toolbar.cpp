#include "pf_toolbar.h"

#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_image.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// One axis of a cell: [first, last] for cell `index` of `count` cells of
// `size` pixels cut from a picture `extent` pixels long.
void CellSpan(int index, int count, int size, int extent, int& first, int& last)
{
    first = index * size;
    last = first + size - 1;
    if (count >= 2 && count * size < extent)
        last = std::min(first + size, extent - 1);  // the remainder widens every cell by one shared pixel
    else
        last = std::min(last, extent - 1);
}

} // namespace

PF_ToolBar::PF_ToolBar(const PF_image* normal, const PF_image* pressed, const PF_image* disabled,
                       const PF_image* rollOver, unsigned int followFlags)
    : PF_BaseWidget(followFlags, true), fNormal(normal), fPressed(pressed), fDisabled(disabled), fRollOver(rollOver)
{
    const PF_Point size = PreferredSize();
    SetShape(size.x, size.y);
}

PF_ToolBar::~PF_ToolBar() = default;

const char* PF_ToolBar::ClassName() const { return "PF_ToolBar"; }

bool PF_ToolBar::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PF_ToolBar") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_ToolBar::Clone()
{
    auto* clone = new PF_ToolBar(fNormal, fPressed, fDisabled, fRollOver, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fRollOverTarget = fRollOverTarget;
    clone->fRollOverCode = fRollOverCode;
    clone->fActOnMouseDown = fActOnMouseDown;
    clone->fColumns = fColumns;
    clone->fRows = fRows;
    clone->fButtonWidth = fButtonWidth;
    clone->fButtonHeight = fButtonHeight;
    std::copy(std::begin(fButtons), std::end(fButtons), std::begin(clone->fButtons));
    return clone;
}

PF_Point PF_ToolBar::PreferredSize()
{
    return fNormal ? PF_Point(fNormal->fWidth, fNormal->fHeight) : PF_Point(0, 0);
}

void PF_ToolBar::SetGrid(int columns, int rows)
{
    fColumns = std::max(columns, 0);
    fRows = std::max(rows, 0);
    fButtonWidth = fNormal && fColumns > 0 ? fNormal->fWidth / fColumns : 0;
    fButtonHeight = fNormal && fRows > 0 ? fNormal->fHeight / fRows : 0;
    RedrawWidget();
}

void PF_ToolBar::SetButton(int column, int row, int messageId, const char* toolTip, int kind)
{
    // Counted wide: a far row or column must not wrap around into the table.
    const std::int64_t wide = static_cast<std::int64_t>(column) + static_cast<std::int64_t>(row) * fColumns;
    if (wide < 0 || wide >= kMaxButtons)
        return;
    const int index = static_cast<int>(wide);
    fButtons[index].fMessageId = messageId;
    fButtons[index].fToolTip = toolTip ? toolTip : "";
    fButtons[index].fKind = kind;
    RedrawWidget();  // a changed kind shows or hides the button's on state
}

void PF_ToolBar::SetButtonOn(int messageId, bool on)
{
    bool changed = false;
    for (int i = 0; i < CellCount(); ++i) {
        if (fButtons[i].fMessageId == messageId && fButtons[i].fOn != on) {
            fButtons[i].fOn = on;
            changed = true;
        }
    }
    if (changed)
        RedrawWidget();
}

void PF_ToolBar::SetButtonEnabled(int messageId, bool enabled)
{
    bool changed = false;
    for (int i = 0; i < CellCount(); ++i) {
        if (fButtons[i].fMessageId == messageId && fButtons[i].fEnabled != enabled) {
            fButtons[i].fEnabled = enabled;
            changed = true;
        }
    }
    if (changed)
        RedrawWidget();
}

void PF_ToolBar::SetRolloverTarget(PF_Handler* target, int code)
{
    fRollOverTarget = target;
    fRollOverCode = code;
}

void PF_ToolBar::ActivateButton(int index)
{
    if (InTable(index) && index < CellCount())
        Complete(index);
}

int PF_ToolBar::CellCount() const
{
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(fColumns) * fRows, kMaxButtons));
}

PF_Rect PF_ToolBar::CellRect(int index) const
{
    PF_Rect rect;
    if (fColumns <= 0 || !fNormal)
        return rect;
    CellSpan(index % fColumns, fColumns, fButtonWidth, fNormal->fWidth, rect.left, rect.right);
    CellSpan(index / fColumns, fRows, fButtonHeight, fNormal->fHeight, rect.top, rect.bottom);
    return rect;
}

int PF_ToolBar::SelectButton(PF_Point where) const
{
    if (!IsInside(where))
        return -1;
    for (int i = 0; i < CellCount(); ++i) {
        const PF_Rect cell = CellRect(i);
        if (fButtons[i].fMessageId != 0 && where.x >= cell.left && where.x <= cell.right && where.y >= cell.top &&
            where.y <= cell.bottom)
            return i;
    }
    return -1;
}

int PF_ToolBar::StateOf(int index) const
{
    const Button& button = fButtons[index];
    // A cell emptied while on or under the pointer keeps those flags, but shows as a gap.
    if (button.fMessageId == 0)
        return kNormal;
    if ((index == fPressedButton && index == fTrackedButton) || (button.fKind != kPush && button.fOn))
        return kDown;
    return index == fRollOverButton ? kRollOver : kNormal;
}

void PF_ToolBar::DrawButton(PF_Graphics* graphics, int index, int state)
{
    if (!graphics || !InTable(index))
        return;
    const PF_image* picture = nullptr;
    if (!fButtons[index].fEnabled)
        picture = fDisabled;
    else if (state == kRollOver)
        picture = fRollOver;
    else if (state == kDown)
        picture = fPressed;
    else if (state == kNormal)
        picture = fNormal;
    if (!picture)
        return;
    const PF_Rect cell = CellRect(index);
    PF_image part;
    PF_ImageOps::FillImage(picture, cell, &part, true);
    PF_image hiResPart;
    if (picture->fHiRes) {
        const PF_Rect doubled(2 * cell.left, 2 * cell.top, 2 * cell.left + 2 * fButtonWidth - 1,
                              2 * cell.top + 2 * fButtonHeight - 1);
        PF_ImageOps::FillImage(picture->fHiRes, doubled, &hiResPart, true);
        part.fHiRes = &hiResPart;
    }
    graphics->BlitAlpha(&part, cell.left, cell.top, false);
}

void PF_ToolBar::RedrawMe(PF_Graphics* graphics)
{
    for (int i = 0; i < CellCount(); ++i)
        DrawButton(graphics, i, StateOf(i));
}

void PF_ToolBar::Complete(int index)
{
    Button& clicked = fButtons[index];
    if (clicked.fKind == kToggle)
        clicked.fOn = !clicked.fOn;
    else if (clicked.fKind == kRadio)
        clicked.fOn = true;
    RedrawWidget();
    if (clicked.fKind == kRadio) {
        for (int i = 0; i < CellCount(); ++i) {
            if (fButtons[i].fKind == kRadio)
                fButtons[i].fOn = fButtons[i].fMessageId == clicked.fMessageId;
        }
        RedrawWidget();
    }
    SendMessage(clicked.fMessageId);
}

// The event climbs to the parent first, and the tools palette there may
// rebuild or close itself, deleting this bar: nothing of it is touched after.
void PF_ToolBar::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    const PF_DeletionWatch self(this);
    PF_BaseWidget::OnMouseDown(where, button, modifiers, details);
    if (self.Gone() || !IsEnabled())
        return;
    const int index = SelectButton(where);
    fPressedButton = fTrackedButton = index;
    if (index < 0)
        return;
    const Button& pressed = fButtons[index];
    if (!pressed.fEnabled || (pressed.fKind == kRadio && pressed.fOn)) {
        fPressedButton = -1;
        return;
    }
    if (fActOnMouseDown && pressed.fKind != kPush) {
        fPressedButton = -1;
        Complete(index);
        return;
    }
    RedrawWidget();
}

void PF_ToolBar::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    const PF_DeletionWatch self(this);
    PF_BaseWidget::OnMouseMove(where, modifiers, details);
    if (self.Gone())
        return;
    if (fPressedButton >= 0) {
        const int under = SelectButton(where);
        if (under != fTrackedButton) {
            fTrackedButton = under;
            RedrawWidget();
        }
        return;
    }
    if (!Window())
        return;
    const int under = SelectButton(where);
    SetRollOver(under);
    if (self.Gone())
        return;  // the roll-over target rebuilt the bar's panel
    if (under >= 0 && !fButtons[under].fToolTip.IsEmpty()) {
        SetToolTip(fButtons[under].fToolTip.Buffer());
        _DisplayToolTipIfNeeded(where);
    } else if (!ToolTip().IsEmpty()) {
        SetToolTip(nullptr);  // a gap or an untitled button shows no other button's tip
    }
}

// A pointer that leaves the window straight from a button leaves the button:
// it is no longer lit and its owner hears of it, as on a move into a gap.
void PF_ToolBar::OnMouseExitedWnd()
{
    PF_BaseWidget::OnMouseExitedWnd();
    if (fPressedButton < 0)
        SetRollOver(-1);
}

void PF_ToolBar::SetRollOver(int index)
{
    if (!fRollOver || index == fRollOverButton || (index < 0 && fRollOverButton < 0))
        return;
    fRollOverButton = index;
    RedrawWidget();
    if (!fRollOverTarget)
        return;
    PF_Message message(fRollOverCode);
    if (index >= 0)
        message.Set("rollover_msg", fButtons[index].fMessageId);
    fRollOverTarget->SendMessage(&message);
}

void PF_ToolBar::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    const PF_DeletionWatch self(this);
    PF_BaseWidget::OnMouseUp(where, button, modifiers, details);
    if (self.Gone() || fPressedButton < 0)
        return;
    const int pressed = fPressedButton;
    fPressedButton = -1;
    // A bar disabled while a button was held lets it go: it would otherwise
    // stay drawn down and keep the pointer from rolling over other buttons.
    if (!IsEnabled()) {
        RedrawWidget();
        return;
    }
    // A button disabled while it was held (its tool no longer applies) does not act.
    if (SelectButton(where) == pressed && fButtons[pressed].fEnabled)
        Complete(pressed);
    else
        RedrawWidget();
}
