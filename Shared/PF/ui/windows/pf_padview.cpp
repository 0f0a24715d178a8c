#include "pf_padview.h"

#include <algorithm>

namespace {

// A gap is never less than nothing nor longer than a view may be.
int GapLength(int length)
{
    return std::clamp(length, 0, 1 << 20);
}

}  // namespace

PF_PadView::PF_PadView(PF_Point size)
    : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fSize(GapLength(size.x), GapLength(size.y))
{
    SetShapeEventless(fSize.x, fSize.y);
}

PF_PadView::~PF_PadView() = default;

PF_View* PF_PadView::Clone()
{
    auto* clone = new PF_PadView(fSize);
    clone->CopyViewState(*this);
    return clone;
}
