/*
 * Works out the colours and corner radius that the layer table's cells draw with, keeping no state
 * of its own.
 */
#include "layercellcolors.h"

#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_labellayercolor.h"
#include "pf_table.h"

#include <cmath>

namespace LayerCellColors {

rgb_color Label(int index)
{
    const bool known = index >= 0 && index < PF_LabelLayerColor::kLabelCount;
    return PF_LabelLayerColor::Shared()->ColorAt(known ? index : 0);
}

rgb_color RowColor(const PF_Table* table, PF_Object* item)
{
    // A missing table or item gives -1, which takes the untinted background.
    const int row = table && item ? table->RowForItem(item) : -1;
    return row >= 0 && row % 2 == 1 ? PF_ColorOps::WidgetFill : PF_ColorOps::WindowBackground;
}

rgb_color Mixed(rgb_color label, rgb_color row)
{
    // Label 200 over row 100 gives 165 / 255, about 0.65.
    auto channel = [](uint8_t l, uint8_t r) { return (0.65f * l + 0.35f * r) / 255.0f; };
    const PF_ColorVector mixed{channel(label.r, row.r), channel(label.g, row.g),
                               channel(label.b, row.b), label.a / 255.0f};
    return mixed.AsColorStruct();
}

int CornerRadius()
{
    // Font height 11 and roundness 2 give radius 5; height 22 gives 10.
    const float scale = PF_BaseWidget::RegularFontHeight() / 11.0f;
    return static_cast<int>(std::lround(scale * (2.0f * PF_BaseWidget::gWidgetRoundness + 1.0f)));
}

}  // namespace LayerCellColors
