#pragma once
#include "pf_view.h"

class BrushDlog;

// The grid of loaded brushes in the brush settings dialog: cells of 32 x 32
// pixels, 15 to a row; the first cell stands for no brush, cell i for brush
// i - 1 of the application's brush list. A click chooses that brush for the
// dialog and fills the dialog's controls with the brush's own settings.
class BrushPicker : public PF_View {
public:
    static constexpr int kCell = 32;
    static constexpr int kColumns = 15;

    explicit BrushPicker(BrushDlog* dialog);
    ~BrushPicker() override;

    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;

    // The cell under a point in the picker's coordinates, -1 outside the
    // cells of `brushes` brushes and the none cell.
    static int CellAt(PF_Point where, int brushes);
    // The picker's size for `brushes` brushes: always room for one cell more.
    static PF_Point SizeFor(int brushes);

private:
    BrushDlog* fDialog;  // not owned: the dialog owns the picker through its layout
};
