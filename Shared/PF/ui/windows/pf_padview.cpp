#include "pf_padview.h"

PF_PadView::PF_PadView(PF_Point size) : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fSize(size)
{
    SetShapeEventless(size.x, size.y);
}

PF_PadView::~PF_PadView() = default;

PF_View* PF_PadView::Clone()
{
    auto* clone = new PF_PadView(fSize);
    clone->CopyViewState(*this);
    return clone;
}
