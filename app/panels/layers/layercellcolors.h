#pragma once
#include "pf_rgbcolor.h"

class PF_Table;
class PF_Object;

// Colours the layer table's cell controls share.
namespace LayerCellColors {

// The label colour table's entry; an index outside 0..11 reads entry 0.
rgb_color Label(int index);
// The background of the row that shows `item`: odd rows are tinted.
rgb_color RowColor(const PF_Table* table, PF_Object* item);
// 65 % label, 35 % row, with the label's alpha.
rgb_color Mixed(rgb_color label, rgb_color row);
// The corner radius of the swatches, from the interface font.
int CornerRadius();

}  // namespace LayerCellColors
