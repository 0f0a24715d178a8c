// ZavoWnd: the view state of each open document, saved when it stops being
// current and restored when it becomes current again.
#include "zavownd.h"

#include "gridsettingsdlog.h"
#include "imagelayer.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_toolbar.h"
#include "toolscript.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavopanel.h"
#include "zavoview.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The document's outside-view slot that holds the view, else its active one.
int SlotOf(const ZavoDoc* doc, const ZavoView* view)
{
    // Scans the document's slots in order, so the lowest slot holding the view wins.
    for (int i = 0; i < ZavoDoc::kViewports; ++i) {
        if (doc->fViewportViews[static_cast<size_t>(i)] == view)
            return i;
    }
    // A view in no slot gets the active slot's number, so the caller must keep fCurViewport a
    // valid index; RestoreDocumentState wraps it back to 0 for that reason.
    return doc->fCurViewport;
}

// The share of the first of two extents, as the single-precision division the
// stored fractions were always made with.
float Fraction(int first, int second)
{
    // Two zero extents would divide zero by zero and give NaN. They count as the first taking
    // everything, which is also the result for layouts whose views are absent.
    if (first + second == 0)
        return 1.0f;
    // Equals first / (first + second): 300 and 100 give 1 / (400 / 300) = 0.75. A first extent of
    // 0 beside a positive second divides to infinity, whose reciprocal is 0.
    return 1.0f / (static_cast<float>(first + second) / static_cast<float>(first));
}

// A stored share beyond the viewport bounds, or none, would place the divider
// past what an int holds.
float HeldFraction(float fraction)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0; `fraction < 0.0f` would let it through.
    if (!(fraction >= 0.0f))
        return 0.0f;
    return std::min(fraction, 1.0f);
}

// The zooms a view's own navigation reaches; a file may hold any number.
bool IsReachableZoom(float zoom)
{
    constexpr float kMinZoom = 0.01f, kMaxZoom = 10000.0f;
    // NaN fails both comparisons, so it is rejected here without a test of its own.
    return zoom >= kMinZoom && zoom <= kMaxZoom;
}

bool IsFinite(const PF_Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool IsFinite(const PF_Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An orbit the view's own navigation reaches: a file may hold any numbers,
// and an endless distance or angle shows an empty canvas.
struct Orbit {
    float fPitch, fYaw, fRadius;
    PF_Vector3 fTarget;
};

std::optional<Orbit> ReachableOrbit(float pitch, float yaw, float radius, const PF_Vector3& target)
{
    constexpr float kMinRadius = 0.01f, kPitchLimit = 1.5607964f;
    // This must come before the limits below: clamp hands a NaN pitch straight back, and max keeps
    // an infinite radius.
    if (!std::isfinite(pitch) || !std::isfinite(yaw) || !std::isfinite(radius) || !IsFinite(target))
        return std::nullopt;
    // Finite values out of range are pulled in, not refused: a radius of -5 becomes 0.01 and a
    // pitch of 2 becomes 1.5607964. The yaw has no limit and passes unchanged.
    return Orbit{std::clamp(pitch, -kPitchLimit, kPitchLimit), yaw, std::max(kMinRadius, radius), target};
}

// The marks the timeline's ruler sets: none before frame 1 and no end before
// the start. A file may hold any numbers, or none; a range of frame 0 alone
// played nothing else.
void RestorePlayRange(int start, int end)
{
    // -1 stands for no mark. The start is settled first because the end is judged against the
    // corrected value, not the one passed in.
    ZavoGlobals::PlayStart = start >= 1 ? start : -1;
    // With no start mark, an end from frame 1 on is accepted. So 10 and 5 give 10 and -1, while 0
    // and 5 give -1 and 5.
    const bool endAfterStart = ZavoGlobals::PlayStart < 0 || end >= ZavoGlobals::PlayStart;
    ZavoGlobals::PlayEnd = end >= 1 && endAfterStart ? end : -1;
}

// The spacings the grid settings offer: of none or a negative one the grid
// drew no line while shown, and of a wider one only those through its centre.
int HeldGridSize(int size)
{
    constexpr int kDefaultGridSize = 20;
    // A size outside the limits is replaced by the default, not moved to the nearest limit.
    return size >= GridSettingsDlog::kMinSpacing && size <= GridSettingsDlog::kMaxSpacing ? size : kDefaultGridSize;
}

}  // namespace

// Copies the live settings into two records: doc->fViewState, and the window's OpenDocumentState
// for this document, which holds the tool, panel filter, focus, quality and tracing.
// RestoreDocumentState reads them back. An early return leaves both records and their flags as
// they were.
void ZavoWnd::SaveDocumentViewState(bool thenAutosave)
{
    if (fCurDocIndex < 0 || !fMainLayer)
        return;
    ZavoDoc* doc = DocumentAt(fCurDocIndex);
    OpenDocumentState* state = DocumentState(fCurDocIndex);
    if (!doc || !state)
        return;
    DocumentViewState& view = doc->fViewState;
    state->fToolName = fMainLayer->fCurTool ? fMainLayer->fCurTool->fTableName : PF_String();
    const int layout = fMainLayer->Layout();
    view.fViewportSetting = layout;
    view.fGridOn = ZavoGlobals::GridOn;
    view.fGridSize = ZavoGlobals::GridSize;
    view.fGridStyle = ZavoGlobals::GridStyle;
    view.fGridSnappingOn = ZavoGlobals::GridSnapping;
    view.fShowOutputOnly = ZavoGlobals::HideOffscreen;
    view.fShowVideoSafeZones = ZavoGlobals::NTSCSafe;
    view.fShowRuleOfThirds = ZavoGlobals::ShowRuleOfThirds;
    view.fCurrentLayer = doc->SelLayer() ? PF_String(doc->SelLayer()->UUID()) : PF_String();
    if (fLayerWnd) {
        state->fLayerFilterKind = fLayerWnd->FilterKind();
        state->fLayerFilterText = fLayerWnd->FilterText();
        state->fLayerFilterToggle = fLayerWnd->FilterToggle();
        state->fLayerColumnID = fLayerWnd->ActiveColumn();
    } else {
        // The empty column ID is what RestoreDocumentState tests: it then leaves the panel's
        // filter alone, and the other three values here are not applied.
        state->fLayerFilterKind = -1;
        state->fLayerFilterText = "";
        state->fLayerFilterToggle = false;
        state->fLayerColumnID = "";
    }
    state->fFBXPreviewMode = ZavoGlobals::FBXPreviewMode;
    const int count = MainLayer::ViewportCount(layout);
    // Counts the views that exist; the loop below then looks at that many slots from the front, so
    // it relies on views filling fViews without gaps.
    int existing = 0;
    for (ZavoView* v : fMainLayer->fViews)
        existing += v ? 1 : 0;
    // Stays -1 when there is no current view, and restoring then leaves the focus alone.
    state->fFocusView = -1;
    for (int i = 0; i < existing; ++i) {
        if (fMainLayer->fCurView && fMainLayer->fViews[static_cast<size_t>(i)] == fMainLayer->fCurView)
            state->fFocusView = i;
    }
    // Zeroed because a missing view is skipped below; its extents then enter Fraction as 0.
    int widths[MainLayer::kMaxViews] = {}, heights[MainLayer::kMaxViews] = {};
    for (int i = 0; i < count; ++i) {
        const auto slot = static_cast<size_t>(i);
        ZavoView* v = fMainLayer->fViews[slot];
        if (!v)
            continue;
        widths[i] = v->Width();
        heights[i] = v->Height();
        state->fViewQualityFlags[slot] = v->QualityFlags();
        view.fZoom[slot] = v->Zoom();
        view.fViewOffset[slot] = v->Pan();
        view.fRotation[slot] = v->Rotation();
        view.fStereo[slot] = v->IsStereoOn();
        state->fViewTracingOn[slot] = v->IsTracingOn();
        state->fViewTracingImage[slot] = v->fTracingImagePath;
        // The record is indexed by the view's position in the window, the document's outside views
        // by its own slots, and the two may differ. A view at position 0 held in slot 2 has its
        // pitch copied from [2] to [0].
        const auto from = static_cast<size_t>(SlotOf(doc, v));
        view.fEnableOutsideView[slot] = doc->fOutsideViewEnabled[from];
        view.fOutsideViewPitch[slot] = doc->fOutsideViewPitch[from];
        view.fOutsideViewYaw[slot] = doc->fOutsideViewYaw[from];
        view.fOutsideViewRadius[slot] = doc->fOutsideViewRadius[from];
        view.fOutsideViewAttn[slot] = doc->fOutsideViewTarget[from];
    }
    // A share of 1 means no division in that direction. Layouts 2 to 4 compare the widths of views
    // 0 and 1; for the height, layout 3 compares views 0 and 1, and layout 4 views 0 and 3.
    view.fViewPortLeftWidthPct = 1.0f;
    view.fViewPortTopWidthPct = 1.0f;
    if (layout >= 2 && layout <= 4)
        view.fViewPortLeftWidthPct = Fraction(widths[0], widths[1]);
    if (layout == 3)
        view.fViewPortTopWidthPct = Fraction(heights[0], heights[1]);
    else if (layout == 4)
        view.fViewPortTopWidthPct = Fraction(heights[0], heights[3]);
    view.fPlayStart = ZavoGlobals::PlayStart;
    view.fPlayEnd = ZavoGlobals::PlayEnd;
    // The flags are raised once both records are filled. Restoring needs fHasViewState to do
    // anything, and fValid to use most of the window's own record.
    doc->fHasViewState = true;
    state->fValid = true;
    // Sent last, so that the view state is already complete when the autosave is asked for.
    if (thenAutosave)
        SendMessage(MainCommand::kAutosaveTick);
}

// A tracing picture is read on a worker, not by the view's first draw.
void ZavoWnd::RestoreTracingImage(ZavoView* view, const PF_Path& path)
{
    if (path.FileExists())
        view->TakeTracingImage(path.Buffer(), ReadTracingImage(path.Buffer()));
    else
        view->SetTracingImage(path.Buffer());
}

// Rebuilds the viewports first, then the shared grid and display settings, then each view, and the
// focus and panel filter at the end. The views have to exist before anything can be set on them.
void ZavoWnd::RestoreDocumentState(int index)
{
    OpenDocumentState* state = DocumentState(index);
    ZavoDoc* doc = DocumentAt(index);
    if (!state || !doc || !fMainLayer) {
        SendMessage(AppMessage::kRefreshPanels);
        return;
    }
    const bool keepsViewports = PF_App::gApp && PF_App::gApp->fPrefs.GetBool("SaveViewportState");
    // Without a state saved by this window, the view state in the document is used only if the
    // preference asks for it. In that case fValid is false, and the steps guarded by it below are
    // skipped.
    if (!state->fValid && !keepsViewports)
        return;
    if (!doc->fHasViewState) {
        SendMessage(AppMessage::kRefreshPanels);
        return;
    }
    const DocumentViewState& view = doc->fViewState;
    if (state->fValid)
        fMainLayer->ActivateToolByName(state->fToolName.Buffer());
    fMainLayer->CreateViewports(view.fViewportSetting, true, false);
    // Both shares are limited to 0 to 1 before they become a divider position.
    fMainLayer->ResizeViewPorts(
        fMainLayer->DividerAt(HeldFraction(view.fViewPortLeftWidthPct), HeldFraction(view.fViewPortTopWidthPct)), 3);
    ZavoGlobals::GridOn = view.fGridOn;
    ZavoGlobals::GridSize = HeldGridSize(view.fGridSize);
    // A style no menu item names drew a square grid that nothing snapped to.
    ZavoGlobals::GridStyle = view.fGridStyle >= 0 && view.fGridStyle <= 2 ? view.fGridStyle : 0;
    ZavoGlobals::GridSnapping = view.fGridSnappingOn;
    ZavoGlobals::HideOffscreen = view.fShowOutputOnly;
    ZavoGlobals::NTSCSafe = view.fShowVideoSafeZones;
    ZavoGlobals::ShowRuleOfThirds = view.fShowRuleOfThirds;
    if (state->fValid)
        ZavoGlobals::FBXPreviewMode = state->fFBXPreviewMode;
    doc->fCurView = nullptr;
    // Finds the first free slot, counting from the front: with slots 0 and 1 taken, fCurViewport
    // becomes 2.
    int filled = 0;
    while (filled < ZavoDoc::kViewports && doc->fViewportViews[static_cast<size_t>(filled)])
        ++filled;
    doc->fCurViewport = filled;
    // With every slot taken, `filled` is one past the last and no valid index. All slots are
    // emptied and filling starts over at 0, whose outside view is switched off.
    if (filled == ZavoDoc::kViewports) {
        doc->fViewportViews.fill(nullptr);
        doc->fOutsideViewEnabled[0] = false;
        doc->fCurViewport = 0;
    }
    // Counts by the layout now in force, not the stored number, which may come from a file.
    const int count = MainLayer::ViewportCount(fMainLayer->Layout());
    for (int i = 0; i < count; ++i) {
        const auto slot = static_cast<size_t>(i);
        ZavoView* v = fMainLayer->fViews[slot];
        if (!v)
            continue;
        // Empty when the outside view was off or one of its numbers is not finite; SetOutsideView
        // is then not called for this view.
        const std::optional<Orbit> orbit =
            view.fEnableOutsideView[slot] ? ReachableOrbit(view.fOutsideViewPitch[slot], view.fOutsideViewYaw[slot],
                                                           view.fOutsideViewRadius[slot], view.fOutsideViewAttn[slot])
                                          : std::nullopt;
        if (orbit)
            v->SetOutsideView(orbit->fPitch, orbit->fYaw, &orbit->fRadius, &orbit->fTarget);
        if (state->fValid) {
            v->fQualityFlags = state->fViewQualityFlags[slot];
            // A single view's quality also becomes the application-wide setting; with several
            // views there is no one value to take.
            if (count == 1)
                ZavoGlobals::QualityFlags = static_cast<int>(state->fViewQualityFlags[slot]);
        }
        // Each part falls back by itself: a stored zoom of 0 keeps the view's present zoom while a
        // finite offset and rotation are still applied.
        v->SetViewTransform(IsReachableZoom(view.fZoom[slot]) ? view.fZoom[slot] : v->Zoom(),
                            IsFinite(view.fViewOffset[slot]) ? view.fViewOffset[slot] : v->Pan(),
                            std::isfinite(view.fRotation[slot]) ? view.fRotation[slot] : v->Rotation());
        v->DiscardSavedCanvas();
        v->TurnStereoOn(view.fStereo[slot]);
        if (state->fValid) {
            RestoreTracingImage(v, state->fViewTracingImage[slot]);
            v->fTracingOn = state->fViewTracingOn[slot];
            v->DrawMe();
        }
        v->fDrawingEnabled = true;
    }
    RestorePlayRange(view.fPlayStart, view.fPlayEnd);
    fMainLayer->SelectLayoutButton(fMainLayer->Layout());
    fMainLayer->UpdateMenus();
    // The upper bound matters because the focus index was saved separately from the layout and
    // must name a view of the present one.
    if (state->fValid && state->fFocusView >= 0 && state->fFocusView < count) {
        ZavoView* focus = fMainLayer->fViews[static_cast<size_t>(state->fFocusView)];
        if (focus) {
            fMainLayer->fCurView = focus;
            fMainLayer->SetFocus(focus);
        }
    }
    if (fLayerWnd && !state->fLayerColumnID.IsEmpty()) {
        fLayerWnd->SetActiveColumn(state->fLayerColumnID.Buffer());
        fLayerWnd->SetFilterToggle(state->fLayerFilterToggle);
        fLayerWnd->SetFilterKind(state->fLayerFilterKind);
        fLayerWnd->SetFilterText(state->fLayerFilterText.Buffer());
    }
    SendMessage(AppMessage::kRefreshPanels);
}
