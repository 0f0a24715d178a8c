#include "pf_padview.h"

PF_PadView::PF_PadView(PF_Point size) : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fSize(size)
{
    SetShapeEventless(size.x, size.y);
}

PF_PadView::~PF_PadView() = default;
