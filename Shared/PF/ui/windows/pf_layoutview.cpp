#include "pf_layoutview.h"

#include "pf_padview.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Scripts give any int as a padding, spacing, indent or offset, and any
// number of children: sums are taken in 64 bits and places kept within the
// longest span a view may have (as its lengths are), so that no place or size
// wraps round past the int range.
constexpr int kLongestSpan = 1 << 20;

int Bounded(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, -kLongestSpan, kLongestSpan));
}

// A pen and an extent moving along a row or column, in 64 bits.
struct Reach {
    int64_t x, y;
    explicit Reach(PF_Point p) : x(p.x), y(p.y) {}
    int64_t& Along(bool row) { return row ? x : y; }
    PF_Point Kept() const { return PF_Point(Bounded(x), Bounded(y)); }
};

void GrowToCover(Reach& extent, int64_t right, int64_t bottom)
{
    extent.x = std::max(extent.x, right + 1);
    extent.y = std::max(extent.y, bottom + 1);
}

// Along and across a row or column: x and y of a row, y and x of a column.
int& Along(PF_Point& p, bool row) { return row ? p.x : p.y; }
int& Across(PF_Point& p, bool row) { return row ? p.y : p.x; }

PF_Point SizeOf(const PF_View* view) { return PF_Point(view->Width(), view->Height()); }

void Warn(const char* what)
{
    std::fprintf(stderr, "PF_LayoutView: %s\n", what);
}

}  // namespace

PF_LayoutView::PF_LayoutView(unsigned int direction, int spacing, PF_Point margins, unsigned int followFlags)
    : PF_View(followFlags),
      fDirection(direction),
      fSpacing(Bounded(spacing)),
      fMargins(Bounded(margins.x), Bounded(margins.y))
{
}

PF_LayoutView::~PF_LayoutView() = default;

const char* PF_LayoutView::ClassName() const { return "PF_LayoutView"; }

bool PF_LayoutView::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_LayoutView") == 0) || PF_View::IsSubClassOf(name);
}

PF_View* PF_LayoutView::Clone()
{
    auto* clone = new PF_LayoutView(fDirection, fSpacing, fMargins, FollowFlags());
    clone->CopyViewState(*this);
    clone->fIndent = fIndent;
    clone->CloneChildrenFrom(*this);
    return clone;
}

void PF_LayoutView::AddChild(PF_View* view) { AddChildWithOptions(view, ALIGN_LEFT, 0); }

void PF_LayoutView::RemoveChild(PF_View* view)
{
    // A removed container takes every container opened inside it along.
    for (int level = 0; level <= fOpenLevel; ++level) {
        if (fOpen[level] == view) {
            std::fill(fOpen + level, fOpen + kMaxOpenLevels, nullptr);
            fOpenLevel = level - 1;
            break;
        }
    }
    PF_View::RemoveChild(view);
}

void PF_LayoutView::AddChildWithOptions(PF_View* view, unsigned int alignment, int offset)
{
    if (!view)
        return;
    // Scripts can hand over a view that is in a tree already, or this
    // container or one around it: a second parent would delete the view
    // twice, and a container inside itself would lay itself out without end.
    if (view->Parent() || view->Layer() || Encloses(view)) {
        Warn("AddChild refused: the view is in a row or column already");
        return;
    }
    offset = Bounded(int64_t{offset} + fIndent);
    if (fOpenLevel >= 0) {
        fOpen[fOpenLevel]->AddChildWithOptions(view, alignment, offset);
        return;
    }
    PF_View::AddChild(view);
    view->SetLayoutOptions(alignment, offset);
}

bool PF_LayoutView::Encloses(const PF_View* view) const
{
    for (const PF_View* up = this; up; up = up->Parent()) {
        if (up == view)
            return true;
    }
    return false;
}

PF_LayoutView* PF_LayoutView::CurrentTarget() const
{
    return fOpenLevel >= 0 ? fOpen[fOpenLevel] : const_cast<PF_LayoutView*>(this);
}

bool PF_LayoutView::Push(unsigned int direction, unsigned int alignment, int spacing, PF_Point margins)
{
    // Scripts reach this: an unpaired Push must not write past the table.
    if (fOpenLevel + 1 >= kMaxOpenLevels) {
        Warn("Push refused: 16 rows and columns are open already");
        return false;
    }
    auto* nested = new PF_LayoutView(direction, spacing, margins, FOLLOW_LEFT | FOLLOW_TOP);
    CurrentTarget()->AddChildWithOptions(nested, alignment, 0);
    fOpen[++fOpenLevel] = nested;
    return true;
}

bool PF_LayoutView::Pop()
{
    if (fOpenLevel < 0) {
        Warn("Pop refused: no row or column is open");
        return false;
    }
    fOpen[fOpenLevel--] = nullptr;
    return true;
}

void PF_LayoutView::Indent(int amount)
{
    fIndent = Bounded(int64_t{fIndent} + amount);
}

void PF_LayoutView::Unindent(int amount)
{
    fIndent = Bounded(int64_t{fIndent} - amount);
}

bool PF_LayoutView::PushH(unsigned int alignment, int spacing)
{
    return Push(0, alignment, spacing < 0 ? fSpacing : spacing, PF_Point(0, 0));
}

bool PF_LayoutView::PushV(unsigned int alignment, int spacing)
{
    return Push(1, alignment, spacing < 0 ? fSpacing : spacing, PF_Point(0, 0));
}

void PF_LayoutView::AddPadding(int size)
{
    const bool row = CurrentTarget()->IsRow();
    AddChild(new PF_PadView(row ? PF_Point(size, 1) : PF_Point(1, size)));
}

PF_Point PF_LayoutView::MinSize() { return PF_Point(1, 1); }
PF_Point PF_LayoutView::MaxSize() { return PF_Point(1, 1); }

PF_Point PF_LayoutView::PreferredSize()
{
    if (Children().empty())
        return PF_View::PreferredSize();
    const bool row = IsRow();
    Reach pen(fMargins), extent(fMargins);
    for (PF_View* child : Children()) {
        const PF_Point preferred = child->PreferredSize();
        Reach size(preferred);
        (row ? size.y : size.x) += child->LayoutOffset();
        GrowToCover(extent, pen.x + size.x - 1, pen.y + size.y - 1);
        pen.Along(row) += size.Along(row) + fSpacing;
    }
    extent.x += fMargins.x;
    extent.y += fMargins.y;
    return extent.Kept();
}

void PF_LayoutView::DoLayout()
{
    MyLayoutRoutine(false);
    const PF_Point size = PreferredSize();
    SetShapeEventless(size.x, size.y);
    if (IsOutermost())
        ApplyFlexibleViewAdjustments(true);
}

void PF_LayoutView::DoReLayout() { MyLayoutRoutine(true); }

bool PF_LayoutView::IsOutermost() const
{
    for (const PF_View* up = Parent(); up; up = up->Parent()) {
        if (up->IsLayoutView())
            return false;
    }
    return true;
}

void PF_LayoutView::MyLayoutRoutine(bool relayout)
{
    if (Children().empty())
        return;
    for (PF_View* child : Children()) {
        if (relayout)
            child->DoReLayout();
        else
            child->DoLayout();
    }
    const bool row = IsRow();
    Reach pen(fMargins), extent(fMargins);
    for (PF_View* child : Children()) {
        if (!relayout) {
            const PF_Point at = pen.Kept();
            if (row)
                child->MoveTo(at.x, Bounded(int64_t{fMargins.y} + child->LayoutOffset()));
            else
                child->MoveTo(Bounded(int64_t{fMargins.x} + child->LayoutOffset()), at.y);
            child->OnFrameChange();
            const PF_Point size = child->PreferredSize();
            child->SetShapeEventless(size.x, size.y);
            pen.Along(row) += int64_t{row ? size.x : size.y} + fSpacing;
        }
        GrowToCover(extent, child->Frame().right, child->Frame().bottom);
    }
    PF_Point margins = fMargins;
    int64_t available;
    if (relayout)
        available = int64_t{row ? fFrame.bottom - fFrame.top : fFrame.right - fFrame.left} - 2 * Across(margins, row);
    else
        available = (row ? extent.y : extent.x) - Across(margins, row);
    AlignChildren(Bounded(available), relayout);
}

void PF_LayoutView::AlignChildren(int available, bool relayout)
{
    const bool row = IsRow();
    PF_Point margins = fMargins;
    const int margin = Across(margins, row);
    for (PF_View* child : Children()) {
        const unsigned int alignment = child->LayoutAlignment();
        PF_Point size = SizeOf(child);
        const int s = Across(size, row);
        if (alignment == ALIGN_LEFT || s >= available)
            continue;
        const PF_Rect& f = child->Frame();
        if (alignment == ALIGN_CENTER || alignment == ALIGN_RIGHT) {
            const int near = margin + (alignment == ALIGN_CENTER ? (available - s) / 2 : available - s);
            child->MoveTo(row ? f.left : near, row ? near : f.top);
            child->OnFrameChange();
        } else if (alignment == ALIGN_FILL) {
            Across(size, row) = Bounded(int64_t{available} - child->LayoutOffset());
            child->SetShapeEventless(size.x, size.y);
            if (!relayout)
                child->DoReLayout();
        }
    }
}

// The room from this container's near edge to its parent's far content edge:
// a container that starts further in (indented, or after its siblings in a
// row) grows only to that edge, not past it over the margin.
int PF_LayoutView::TargetSizeFromParent() const
{
    const PF_View* parent = Parent();
    const bool row = IsRow();
    int64_t target = row ? parent->Width() : parent->Height();
    if (const auto* layout = dynamic_cast<const PF_LayoutView*>(parent)) {
        const int margin = row ? layout->fMargins.x : layout->fMargins.y;
        const int nearEdge = row ? fFrame.left : fFrame.top;
        target -= int64_t{margin} + std::max(margin, nearEdge);
    }
    return Bounded(target);
}

void PF_LayoutView::ApplyFlexibleViewAdjustments(bool outermost)
{
    if (Children().empty())
        return;
    const bool row = IsRow();
    // The outermost container has no size to grow to; only nested ones stretch.
    const bool stretches = !outermost && Parent();
    const int target = stretches ? TargetSizeFromParent() : 0;
    int shift = 0;
    for (PF_View* child : Children()) {
        if (stretches && shift == 0 && child->IsFlexibleView()) {
            PF_Point own = SizeOf(this);
            shift = target - Along(own, row);
            PF_Point size = SizeOf(child);
            Along(size, row) += shift;
            child->SetShapeEventless(size.x, size.y);
            Along(own, row) = target;
            SetShapeEventless(own.x, own.y);
            continue;
        }
        if (shift != 0) {
            const PF_Rect& f = child->Frame();
            child->MoveTo(f.left + (row ? shift : 0), f.top + (row ? 0 : shift));
            child->OnFrameChange();
        }
        if (auto* nested = dynamic_cast<PF_LayoutView*>(child))
            nested->ApplyFlexibleViewAdjustments(false);
    }
}
