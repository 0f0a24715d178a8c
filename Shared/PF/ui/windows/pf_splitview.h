#pragma once
#include "pf_view.h"

#include <vector>

// Panes in one row or one column, divided by splitter bars the user drags.
// The split is kept as the splitters' near edges in percent of the view's
// extent (its width side by side, else its height), so it survives resizing.
// Panes keep within their MinSize and MaxSize along the extent; a pane marked
// as a split view (SetIsSplitView) is collapsible: when room is short it is
// moved out of sight to (10000, 10000). Adding or removing a pane resets the
// split to equal panes. Main thread only.
class PF_SplitView : public PF_View {
public:
    explicit PF_SplitView(unsigned int followFlags);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // The same panes (cloned), split and splitter style; not dragging.
    PF_View* Clone() override;
    // Takes the other's view state, style and split (not its panes); not dragging.
    PF_SplitView& operator=(const PF_SplitView& other);
    void AddChild(PF_View* child) override;
    void RemoveChild(PF_View* child) override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;

    // Replaces the split with `count` positions in percent, checks them against
    // the panes and lays the panes out.
    void SetSplitPositions(const float* positions, int count);
    // Brings the positions within the panes' bounds and places panes and splitters.
    void AdjustSubviews();

    bool IsSideBySide() const { return fSideBySide; }
    void SetSideBySide(bool sideBySide) { fSideBySide = sideBySide; }
    int Bevelled() const { return fBevelled; }
    void SetBevelled(int bevelled) { fBevelled = bevelled; }
    bool IsFramed() const { return fFramed; }
    void SetFramed(bool framed) { fFramed = framed; }
    int Thickness() const { return fThickness; }
    void SetThickness(int thickness)
    {
        fThickness = thickness;
        fHalfThickness = thickness / 2;
    }
    int SplitCount() const { return static_cast<int>(fPositions.size()); }
    const std::vector<float>& SplitPositions() const { return fPositions; }  // percent
    const std::vector<PF_Rect>& SplitterRects() const { return fSplitterRects; }  // view coordinates
    int DraggedSplitter() const { return fDragged; }

    // The application's splitter cursors, side by side (both ways, left only,
    // right only) and stacked (both ways, up only, down only). Not owned;
    // while one is null the framework's own cursor stands in.
    static PF_Cursor* gHResizeCursor;
    static PF_Cursor* gHResizeLeftCursor;
    static PF_Cursor* gHResizeRightCursor;
    static PF_Cursor* gVResizeCursor;
    static PF_Cursor* gVResizeUpCursor;
    static PF_Cursor* gVResizeDownCursor;

private:
    struct DragRange {
        int min = 0, max = 0;
        bool minFixed = false, maxFixed = false;
    };

    void _SetDefaultSplit();
    void _ValidateSplitPositions();
    bool _AllViewsCollapsed(int first, int count) const;
    DragRange _GetDragRangeForSplitter(int index) const;
    void _SetDragCursor(PF_Point where, const DragRange& range);

    int Extent() const { return fSideBySide ? Width() : Height(); }
    float Scale() const { return static_cast<float>(Extent()) / 100.0f; }
    int Along(PF_Point p) const { return fSideBySide ? p.x : p.y; }
    int NearEdge(const PF_Rect& r) const { return fSideBySide ? r.left : r.top; }
    int FarEdge(const PF_Rect& r) const { return fSideBySide ? r.right : r.bottom; }
    int PaneCount() const { return static_cast<int>(Children().size()); }
    PF_View* Pane(int index) const { return Children()[static_cast<size_t>(index)]; }
    int PaneMin(int index) const { return Along(Pane(index)->MinSize()); }
    int PaneMax(int index) const { return Along(Pane(index)->MaxSize()); }
    int PaneSize(int index) const;
    void LowerToPaneMax(int splitter, float previous);
    void CollapseTowardsStart(int splitter, std::vector<int>& minimums, std::vector<bool>& collapsed);
    void FitPositionsToPanes();  // AdjustSubviews' positions within the panes' bounds
    void CoverShortfalls(const std::vector<bool>& collapsed);
    void CollapseAtEnd(const std::vector<bool>& collapsedTowardsStart);
    void PlaceSplitters();
    void PlacePanes();
    void DragTo(PF_Point where);
    void DrawSplitter(PF_Graphics* g, const PF_Rect& r);

    bool fSideBySide = false;
    int fBevelled = 0;
    bool fFramed = false;
    std::vector<float> fPositions;      // near edges of the splitters, percent of the extent
    std::vector<PF_Rect> fSplitterRects;
    int fThickness = 2;
    int fHalfThickness = 1;
    int fDragged = -1;
    float fDragOverflow = 0;  // percent, the forward part of the drag step under way
};
