#pragma once
#include "pf_view.h"

enum : unsigned int {
    ALIGN_LEFT = 0,
    ALIGN_TOP = 0,
    ALIGN_CENTER = 1,
    ALIGN_RIGHT = 2,
    ALIGN_BOTTOM = 2,
    ALIGN_FILL = 3,
};
enum : int { DEFAULT_PADDING = 8, DEFAULT_INDENT = 16 };

// A row (direction 0) or column (any other direction) that places its
// children from their preferred sizes: one after another along the direction,
// `spacing` apart, inside `margins`, aligned or stretched across it. Push opens
// a nested row or column that receives every later child until Pop; a flexible
// child of a nested container absorbs the room that container gains from its
// parent. Layout is explicit: call DoLayout after adding the children.
class PF_LayoutView : public PF_View {
public:
    static constexpr int kMaxOpenLevels = 16;

    PF_LayoutView(unsigned int direction, int spacing, PF_Point margins, unsigned int followFlags);
    ~PF_LayoutView() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // The same row or column with clones of the children; nothing is left open.
    PF_View* Clone() override;

    void AddChild(PF_View* view) override;  // takes ownership; ALIGN_LEFT, offset 0
    void RemoveChild(PF_View* view) override;
    bool IsLayoutView() const override { return true; }
    PF_Point MinSize() override;
    PF_Point PreferredSize() override;
    PF_Point MaxSize() override;
    void DoLayout() override;
    void DoReLayout() override;

    // Takes ownership. Lands in the innermost open container; the indents of
    // every container on the way are added to the offset. A view in a tree
    // already (a child, a layer's view, this container or one around it) is
    // refused with a warning.
    virtual void AddChildWithOptions(PF_View* view, unsigned int alignment, int offset);

    // False, with a warning and nothing changed, when 16 containers are
    // already open (Push) or none is (Pop).
    bool Push(unsigned int direction, unsigned int alignment, int spacing, PF_Point margins);
    bool Pop();
    // A negative spacing takes this container's own.
    bool PushH(unsigned int alignment = ALIGN_LEFT, int spacing = -1);
    bool PushV(unsigned int alignment = ALIGN_LEFT, int spacing = -1);
    void Indent(int amount = DEFAULT_INDENT);
    void Unindent(int amount = DEFAULT_INDENT);
    // A fixed gap in the current target: 1 x size in a column, size x 1 in a row.
    void AddPadding(int size = DEFAULT_PADDING);

    bool IsRow() const { return fDirection == 0; }
    int OpenLevel() const { return fOpenLevel; }

private:
    PF_LayoutView* CurrentTarget() const;
    bool Encloses(const PF_View* view) const;  // this container or one around it
    void MyLayoutRoutine(bool relayout);
    void AlignChildren(int available, bool relayout);
    void ApplyFlexibleViewAdjustments(bool outermost);
    int TargetSizeFromParent() const;
    bool IsOutermost() const;

    unsigned int fDirection;
    int fSpacing;
    int fIndent = 0;
    PF_Point fMargins;
    int fOpenLevel = -1;
    PF_LayoutView* fOpen[kMaxOpenLevels] = {};  // nested containers, owned through the view tree
};
