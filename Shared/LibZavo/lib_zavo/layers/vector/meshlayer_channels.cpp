// The vector layer's channel table: the base's two marker rows, 23 rows of the
// drawing, then the base's rows 2 to 31.
#include "meshlayer.h"

#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "zavodoc.h"

#include <cstring>

namespace {

// Row numbers are positions in the combined table: the base's rows 0 and 1 come first, the 23
// drawing rows take 2 to 24, and the base's remaining rows follow from 25. The last row is written
// out, not derived from the table, so adding a row means changing it together with
// kVectorRowCount.
constexpr int kFirstVectorRow = 2;
constexpr int kLastVectorRow = 24;
// Count and lookup both multiply and divide by this, and CurveEntryChannel's switch gives each
// value from 0 to 4 its channel, so the three have to change together.
constexpr int kCurvatureChannels = 5;  // curvature, two weights, two offsets per curve entry
// This row and kEffectsRow must match the positions of their entries in kRows, because
// VisitSubChannels picks its one-pass walks by these numbers.
constexpr int kCurvatureRow = 3;
constexpr int kEffectsRow = 6;

// How a row counts its sub-channels.
enum class Count {
    kPoints,            // every point, or the visible ones under skipHidden
    kCurvature,         // 5 per curve through each counted point
    kShapes,
    kShapeTransforms,   // 3 per shape
    kEffects,           // the effect channels of every shape
    kCurveExposure,     // 2 per curve
    kSelectedPoints,
    kSelectedCurvature,
    kSelectedShapes,
    // Counts the selected shapes, or 1 when no shape is selected but gSelectedStyle is set.
    kSelectedStyleOrShapes,
    kSelectedTransforms,
    kSelectedEffects,
    kSelectedCurves,    // 2 per curve whose points are all selected
    kOne,
};

// The values are separate bits so that a row can combine them with |. Graphable is stored
// inverted, so a row with flags 0 is graphable.
enum RowFlag : unsigned {
    kNotGraphable = 1,
    kSelection = 2,
    kSeparable = 4,
    kGroupEnd = 8,
};

// One entry of the channel table. A row is found by its position, not by its id; the ids do not
// follow the row order.
struct Row {
    int id;
    const char* name;
    // Set on the first row of a group and null on the rows that continue it; kGroupEnd marks the
    // closing row.
    const char* group;
    const char* icon;
    Count count;
    unsigned flags;
};

constexpr const char* kVectorsGroup = "/Animation/Channels/VectorsGroup=Vectors";
constexpr const char* kSelectedGroup = "/Animation/Channels/SelectedVectorsGroup=Selected Vectors";

// The order here is a contract with Channel, whose case labels are the same positions plus 2: the
// entry at index 3, Shape Effect Transforms, is row 5 there. Moving an entry without renumbering
// the cases would show one channel's name over another's data.
const Row kRows[] = {
    {10030, "/Animation/Channels/PointMotion=Point Motion", kVectorsGroup, "lib_zavo/channel_point", Count::kPoints, kNotGraphable},
    {10032, "/Animation/Channels/PointCurvature=Point Curvature", nullptr, "lib_zavo/channel_curve", Count::kCurvature, kNotGraphable},
    {10034, "/Animation/Channels/FillColor=Fill Color", nullptr, "lib_zavo/channel_fill", Count::kShapes, kNotGraphable},
    {10044, "/Animation/Channels/ShapeEffectTransforms=Shape Effect Transforms", nullptr, "lib_zavo/channel_shapefxxform", Count::kShapeTransforms, kNotGraphable},
    {10042, "/Animation/Channels/ShapeEffects=Shape Effects", nullptr, "lib_zavo/channel_shapefx", Count::kEffects, kNotGraphable},
    {10046, "/Animation/Channels/ShapeThickness=Shape Thickness", nullptr, "lib_zavo/channel_thickness", Count::kShapes, 0},
    {10036, "/Animation/Channels/LineColor=Line Color", nullptr, "lib_zavo/channel_line", Count::kShapes, kNotGraphable},
    {10038, "/Animation/Channels/LineWidth=Line Width", nullptr, "lib_zavo/channel_width", Count::kPoints, kNotGraphable},
    {10040, "/Animation/Channels/CurveExposure=Curve Exposure", nullptr, "lib_zavo/channel_exposure", Count::kCurveExposure, kNotGraphable},
    {10048, "/Animation/Channels/PointColor=Point Color", nullptr, "lib_zavo/channel_pointcol", Count::kPoints, kNotGraphable},
    {10050, "/Animation/Channels/PointColorStrength=Point Color Strength", nullptr, "lib_zavo/channel_pointstrength", Count::kPoints, kNotGraphable},
    {10031, "/Animation/Channels/SelectedPointMotion=Selected Point Motion", kSelectedGroup, "lib_zavo/channel_point_sel", Count::kSelectedPoints, kSelection | kSeparable},
    {10033, "/Animation/Channels/SelectedPointCurvature=Selected Point Curvature", nullptr, "lib_zavo/channel_curve_sel", Count::kSelectedCurvature, kSelection},
    {10035, "/Animation/Channels/SelectedFillColor=Selected Fill Color", nullptr, "lib_zavo/channel_fill_sel", Count::kSelectedStyleOrShapes, kSelection | kNotGraphable},
    {10045, "/Animation/Channels/SelectedShapeEffectTransform=Selected Shape Effect Transform", nullptr, "lib_zavo/channel_shapefxxform_sel", Count::kSelectedTransforms, kSelection | kNotGraphable},
    {10043, "/Animation/Channels/SelectedShapeEffects=Selected Shape Effects", nullptr, "lib_zavo/channel_shapefx_sel", Count::kSelectedEffects, kSelection | kNotGraphable},
    {10047, "/Animation/Channels/SelectedShapeThickness=Selected Shape Thickness", nullptr, "lib_zavo/channel_thickness_sel", Count::kSelectedShapes, kSelection},
    {10037, "/Animation/Channels/SelectedLineColor=Selected Line Color", nullptr, "lib_zavo/channel_line_sel", Count::kSelectedStyleOrShapes, kSelection | kNotGraphable},
    {10039, "/Animation/Channels/SelectedLineWidth=Selected Line Width", nullptr, "lib_zavo/channel_width_sel", Count::kSelectedPoints, kSelection},
    {10041, "/Animation/Channels/SelectedCurveExposure=Selected Curve Exposure", nullptr, "lib_zavo/channel_exposure_sel", Count::kSelectedCurves, kSelection},
    {10049, "/Animation/Channels/SelectedPointColor=Selected Point Color", nullptr, "lib_zavo/channel_pointcol_sel", Count::kSelectedPoints, kSelection},
    {10051, "/Animation/Channels/SelectedPointColorStrength=Selected Point Color Strength", nullptr, "lib_zavo/channel_pointstrength_sel", Count::kSelectedPoints, kSelection},
    {10052, "/Animation/Channels/ShapeOrder=Shape Order", nullptr, "lib_zavo/channel_shape_order", Count::kOne, kGroupEnd | kNotGraphable},
};
// This catches a missing or extra entry, but not two entries that have swapped places.
static_assert(sizeof kRows / sizeof kRows[0] == MeshLayer::kVectorRowCount);

// The effects of a shape's own style in channel order: fill, second fill, line.
template <typename Visit>
bool ForEachEffect(const M_Shape& shape, Visit visit)
{
    // A null slot is skipped and takes up no sub-channel numbers. Counting, lookup and the
    // one-pass walk all go through this order, so changing it renumbers the effect channels in all
    // three at once. The visitor returns true to stop and false to go on to the next effect.
    for (M_ShapeStyle* effect : {shape.fMyStyle.fFillStyle, shape.fMyStyle.fFillStyle2, shape.fMyStyle.fLineStyle})
        if (effect && visit(effect))
            return true;
    return false;
}

// A curve without points passes, since no point fails the test.
bool CurveFullySelected(const M_Curve& curve)
{
    for (int i = 0; i < curve.CountPoints(); ++i)
        if (!curve.Point(i)->fSelected)
            return false;
    return true;
}

}  // namespace

// ---- Counting --------------------------------------------------------------------

int MeshLayer::CountedPoints(bool skipHidden) const
{
    const int n = fMesh.CountPoints();
    // Above kMaxCountedPoints the hidden points are counted too, even under skipHidden.
    // CountedPoint makes the same size test; if the two differed, a sub-channel number below the
    // count could name the wrong point.
    return skipHidden && n <= kMaxCountedPoints ? fMesh.CountVisiblePoints() : n;
}

M_Point* MeshLayer::CountedPoint(int sub, bool skipHidden) const
{
    // Under skipHidden, sub numbers the visible points alone: with point 0 hidden, sub 0 is point
    // 1. Beyond the size limit, sub is the plain point index again.
    if (skipHidden && fMesh.CountPoints() <= kMaxCountedPoints)
        return sub < 0 ? nullptr : fMesh.VisiblePoint(sub);
    return fMesh.Point(sub);
}

int MeshLayer::CurvatureSubChannels(bool selectedOnly, bool skipHidden) const
{
    // Selection takes precedence over visibility: a selected point counts even when it is hidden.
    // There is no size test here, because GetChannelInfo asks for this count only up to
    // kMaxCountedPoints; CurvatureChannel, which can be called for any size, tests it itself.
    const bool visibleOnly = skipHidden && !selectedOnly;
    int total = 0;
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        const M_Point& point = *fMesh.fPoints[p];
        if ((selectedOnly && !point.fSelected) || (visibleOnly && point.fHidden))
            continue;
        total += kCurvatureChannels * point.CountCurves();
    }
    return total;
}

// Each counted point owns 5 channels per curve entry; its groups of five take
// the entries first, last, the one before the last, and so on.
AnimChannel* MeshLayer::CurvatureChannel(int sub, bool selectedOnly, bool skipHidden) const
{
    // The filter has to select the same points as CurvatureSubChannels, or the blocks below would
    // start at other numbers than the count implies.
    const bool visibleOnly = skipHidden && !selectedOnly && fMesh.CountPoints() <= kMaxCountedPoints;
    if (sub < 0)
        return nullptr;
    int start = 0;
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        const M_Point& point = *fMesh.fPoints[p];
        if ((selectedOnly && !point.fSelected) || (visibleOnly && point.fHidden))
            continue;
        const int block = kCurvatureChannels * point.CountCurves();
        // Whole blocks are skipped until sub falls inside one. With points on one and two curves
        // the blocks are 5 and 10 long, so sub 12 skips the first, leaves 7 in the second and
        // gives group 1, channel 2. A point on no curve has an empty block and is passed over.
        if (sub >= start + block) {
            start += block;
            continue;
        }
        return CurveEntryChannel(point, (sub - start) / kCurvatureChannels, (sub - start) % kCurvatureChannels);
    }
    return nullptr;
}

AnimChannel* MeshLayer::CurveEntryChannel(const M_Point& point, int group, int which)
{
    int index = 0;
    // Curve reports through index where the point sits on that curve. The negated group produces
    // the order described above: groups 0, 1 and 2 of a point with three entries take the first,
    // the last and the middle one.
    M_Curve* curve = point.Curve(-group, &index);
    // The five numbers of such an entry stay reserved although they yield null, so callers must
    // expect null below the reported count.
    if (!curve || index < 0 || index >= curve->CountPoints())
        return nullptr;
    switch (which) {
    case 0: return curve->Curvature(index);
    // Weights and offsets are stored in pairs per curve point: for index 3 they are elements 6 and
    // 7 of each array. The curve keeps ownership of the channels returned.
    case 1: return curve->fWeights[2 * index].get();
    case 2: return curve->fWeights[2 * index + 1].get();
    case 3: return curve->fOffsets[2 * index].get();
    default: return curve->fOffsets[2 * index + 1].get();
    }
}

int MeshLayer::EffectSubChannels(bool selectedOnly) const
{
    int total = 0;
    for (int s = 0; s < fMesh.CountShapes(); ++s) {
        const M_Shape& shape = *fMesh.fShapes[s];
        if (selectedOnly && !shape.fSelected)
            continue;
        // Returning false keeps the visit going, so each non-null effect of the shape adds to the
        // total.
        ForEachEffect(shape, [&](M_ShapeStyle* effect) {
            total += effect->CountChannels();
            return false;
        });
    }
    return total;
}

AnimChannel* MeshLayer::EffectChannel(int sub, bool selectedOnly) const
{
    if (sub < 0)
        return nullptr;
    // start is the number of the first channel of the effect being visited. With effects of 4 and
    // 3 channels, sub 5 passes the first, moves start to 4 and asks the second effect for its
    // channel 1.
    int start = 0;
    AnimChannel* found = nullptr;
    for (int s = 0; s < fMesh.CountShapes() && !found; ++s) {
        const M_Shape& shape = *fMesh.fShapes[s];
        if (selectedOnly && !shape.fSelected)
            continue;
        ForEachEffect(shape, [&](M_ShapeStyle* effect) {
            const int count = effect->CountChannels();
            if (sub < start + count) {
                found = effect->GetChannel(sub - start);
                return true;
            }
            start += count;
            return false;
        });
        if (found)
            break;
    }
    return found;
}

int MeshLayer::SelectedShapeCount() const
{
    int count = 0;
    for (int s = 0; s < fMesh.CountShapes(); ++s)
        count += fMesh.fShapes[s]->fSelected ? 1 : 0;
    return count;
}

// sub counts down on selected shapes alone, because the && tests fSelected before decrementing.
// With shapes 1 and 4 selected, sub 1 drops to 0 at shape 1 and matches at shape 4. A negative or
// too large sub gives null. SelectedPoint and FullySelectedCurve work the same way.
M_Shape* MeshLayer::SelectedShape(int sub) const
{
    for (int s = 0; s < fMesh.CountShapes() && sub >= 0; ++s)
        if (fMesh.fShapes[s]->fSelected && sub-- == 0)
            return fMesh.fShapes[s];
    return nullptr;
}

int MeshLayer::SelectedPointCount() const
{
    int count = 0;
    for (int p = 0; p < fMesh.CountPoints(); ++p)
        count += fMesh.fPoints[p]->fSelected ? 1 : 0;
    return count;
}

M_Point* MeshLayer::SelectedPoint(int sub) const
{
    for (int p = 0; p < fMesh.CountPoints() && sub >= 0; ++p)
        if (fMesh.fPoints[p]->fSelected && sub-- == 0)
            return fMesh.fPoints[p];
    return nullptr;
}

int MeshLayer::FullySelectedCurveCount() const
{
    // Selection is judged by the curve's points, so changing a point's fSelected can renumber the
    // curves that FullySelectedCurve returns.
    int count = 0;
    for (int c = 0; c < fMesh.CountCurves(); ++c)
        count += CurveFullySelected(*fMesh.fCurves[c]) ? 1 : 0;
    return count;
}

M_Curve* MeshLayer::FullySelectedCurve(int sub) const
{
    for (int c = 0; c < fMesh.CountCurves() && sub >= 0; ++c)
        if (CurveFullySelected(*fMesh.fCurves[c]) && sub-- == 0)
            return fMesh.fCurves[c];
    return nullptr;
}

// ---- The table -------------------------------------------------------------------

void MeshLayer::GetChannelInfo(int row, ZavoLayerChannel* info, bool skipHidden)
{
    if (row < kFirstVectorRow || row > kLastVectorRow) {
        // Rows past the drawing are shifted back by 23 to the base's own numbering: row 25 becomes
        // the base's row 2. Channel applies the same shift, and both must agree for a row's
        // description to fit its data.
        ZavoLayer::GetChannelInfo(row > kLastVectorRow ? row - kVectorRowCount : row, info, skipHidden);
        return;
    }
    // The reset comes before the fields are filled in. infoOnly and noTotal are read after it, as
    // the caller's requests.
    info->ResetOutputs();
    const Row& entry = kRows[row - kFirstVectorRow];
    info->channelID = entry.id;
    // With infoOnly the icon and the texts are not filled in; the flags and the count still are.
    if (!info->infoOnly) {
        info->icon = entry.icon;
        info->name = ZavoLayerChannel::Text(entry.name);
        info->groupName = ZavoLayerChannel::Text(entry.group);
    }
    info->selectionBased = entry.flags & kSelection;
    info->iconInKeySelectionColour = info->selectionBased;
    info->graphable = !(entry.flags & kNotGraphable);
    info->lastInGroup = entry.flags & kGroupEnd;
    // The field is only ever switched on here; a row without the flag keeps what ResetOutputs
    // left.
    if (entry.flags & kSeparable)
        info->separableDimensions = true;

    // The rows that walk every point or every shape's effects count nothing for
    // large meshes or when the caller wants no costly counts.
    const bool costly = info->noTotal || fMesh.CountPoints() > kMaxCountedPoints;
    int count = 0;
    switch (entry.count) {
    case Count::kPoints: count = CountedPoints(skipHidden); break;
    case Count::kCurvature: count = costly ? 0 : CurvatureSubChannels(false, skipHidden); break;
    case Count::kShapes: count = fMesh.CountShapes(); break;
    // Three per shape for scale, rotation and offset, in the order in which Channel lists them.
    case Count::kShapeTransforms: count = 3 * fMesh.CountShapes(); break;
    case Count::kEffects: count = costly ? 0 : EffectSubChannels(false); break;
    case Count::kCurveExposure: count = 2 * fMesh.CountCurves(); break;
    case Count::kSelectedPoints: count = costly ? 0 : SelectedPointCount(); break;
    case Count::kSelectedCurvature: count = costly ? 0 : CurvatureSubChannels(true, false); break;
    case Count::kSelectedShapes: count = costly ? 0 : SelectedShapeCount(); break;
    case Count::kSelectedStyleOrShapes:
        if (!costly) {
            // This count has a side effect: asking about row 15 or 19 clears the global
            // gSelectedStyle once a shape is selected. Channel looks at that style first, so
            // without the clearing it would go on returning the style's colour instead of the
            // shapes'.
            count = SelectedShapeCount();
            // A selected shape takes over from the style chosen in the style panel.
            if (count > 0)
                gSelectedStyle = nullptr;
            else if (gSelectedStyle)
                count = 1;
        }
        break;
    case Count::kSelectedTransforms: count = costly ? 0 : 3 * SelectedShapeCount(); break;
    case Count::kSelectedEffects: count = costly ? 0 : EffectSubChannels(true); break;
    case Count::kSelectedCurves: count = costly ? 0 : 2 * FullySelectedCurveCount(); break;
    case Count::kOne: count = 1; break;
    }
    info->subChannelCount = count;
}

AnimChannel* MeshLayer::Channel(int row, int sub, ZavoDoc* doc, bool skipHidden)
{
    if (row < kFirstVectorRow || row > kLastVectorRow)
        return ZavoLayer::Channel(row > kLastVectorRow ? row - kVectorRowCount : row, sub, doc, skipHidden);
    // Bounds-checks sub against the shape list, so a stale or negative number gives null instead
    // of reading past the array.
    auto shape = [&](int i) { return i >= 0 && i < fMesh.CountShapes() ? fMesh.fShapes[i] : nullptr; };
    // Negative sub-channels must not round towards the first item.
    auto pairIndex = [](int i, int per) { return i < 0 ? -1 : i / per; };
    switch (row) {
    case 2: {
        M_Point* point = CountedPoint(sub, skipHidden);
        return point ? &point->fAnimPos : nullptr;
    }
    case 3: return CurvatureChannel(sub, false, skipHidden);
    case 4: {
        M_Shape* s = shape(sub);
        return s ? &s->fMyStyle.fFillCol : nullptr;
    }
    case 5:
    case 16: {
        // sub 7 gives shape 2 and remainder 1, its rotation. Row 16 divides the same way but
        // numbers the selected shapes alone.
        M_Shape* s = row == 5 ? shape(pairIndex(sub, 3)) : SelectedShape(pairIndex(sub, 3));
        if (!s)
            return nullptr;
        AnimChannel* transforms[] = {&s->fEffectScale, &s->fEffectRotation, &s->fEffectOffset};
        return transforms[sub % 3];
    }
    case 6: return EffectChannel(sub, false);
    case 7: {
        M_Shape* s = shape(sub);
        return s ? &s->f3DThickness : nullptr;
    }
    case 8: {
        M_Shape* s = shape(sub);
        return s ? &s->fMyStyle.fLineCol : nullptr;
    }
    case 9: {
        M_Point* point = CountedPoint(sub, skipHidden);
        return point ? &point->fWidth : nullptr;
    }
    case 10:
    case 21: {
        // Two channels per curve: sub 5 is the end percentage of curve 2, and sub 4 its start
        // percentage.
        M_Curve* curve = row == 10 ? fMesh.Curve(pairIndex(sub, 2)) : FullySelectedCurve(pairIndex(sub, 2));
        if (!curve)
            return nullptr;
        return sub % 2 == 0 ? &curve->fStartPercent : &curve->fEndPercent;
    }
    case 11: {
        M_Point* point = CountedPoint(sub, skipHidden);
        return point ? &point->fColor : nullptr;
    }
    case 12: {
        M_Point* point = CountedPoint(sub, skipHidden);
        return point ? &point->fColorStrength : nullptr;
    }
    case 13: {
        M_Point* point = SelectedPoint(sub);
        return point ? &point->fAnimPos : nullptr;
    }
    case 14: return CurvatureChannel(sub, true, false);
    case 15:
    case 19: {
        // The chosen style answers for any sub, which fits the single sub-channel GetChannelInfo
        // reports for it.
        if (gSelectedStyle)
            return row == 15 ? &gSelectedStyle->fFillCol : &gSelectedStyle->fLineCol;
        M_Shape* s = SelectedShape(sub);
        if (!s)
            return nullptr;
        return row == 15 ? &s->fMyStyle.fFillCol : &s->fMyStyle.fLineCol;
    }
    case 17: return EffectChannel(sub, true);
    case 18: {
        M_Shape* s = SelectedShape(sub);
        return s ? &s->f3DThickness : nullptr;
    }
    case 20: {
        M_Point* point = SelectedPoint(sub);
        return point ? &point->fWidth : nullptr;
    }
    case 22: {
        M_Point* point = SelectedPoint(sub);
        return point ? &point->fColor : nullptr;
    }
    case 23: {
        M_Point* point = SelectedPoint(sub);
        return point ? &point->fColorStrength : nullptr;
    }
    // Just row 24, the shape order, gets here: the range test above limits the rows, and 2 to 23
    // have their own cases. It has one channel for the whole mesh, so sub is ignored.
    default: return &fMesh.fShapeOrder;
    }
}

// The curvature and effect rows are walked in one pass over the points or
// shapes, whatever the drawing's size: looking each sub-channel up by number
// would make the walk quadratic.
void MeshLayer::VisitSubChannels(int row, const ZavoLayerChannel& info, ZavoDoc* doc,
                                 const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit)
{
    // With noTotal set, GetChannelInfo reports a count of 0 for this row and the effects row, so a
    // loop up to that count would visit nothing. The walks need no count.
    if (info.noTotal && row == kCurvatureRow) {
        VisitCurvatureChannels(info, visit);
        return;
    }
    if (info.noTotal && row == kEffectsRow) {
        VisitEffectChannels(info, visit);
        return;
    }
    if (!info.noTotal) {
        ZavoLayer::VisitSubChannels(row, info, doc, visit);
        return;
    }
    // The remaining rows do need a count, so it is taken now on a copy, with noTotal off; the
    // caller's info is const and stays as it was. Hidden points are included, as they are in the
    // two walks.
    ZavoLayerChannel counted = info;
    counted.noTotal = false;
    GetChannelInfo(row, &counted, false);
    ZavoLayer::VisitSubChannels(row, counted, doc, visit);
}

void MeshLayer::VisitCurvatureChannels(const ZavoLayerChannel& info,
                                       const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit)
{
    // sub also advances over entries that yield null, so the number passed to visit is the one
    // CurvatureChannel accepts when neither filter is set.
    int sub = 0;
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        const M_Point& point = *fMesh.fPoints[p];
        for (int group = 0; group < point.CountCurves(); ++group)
            for (int which = 0; which < kCurvatureChannels; ++which, ++sub)
                if (AnimChannel* channel = CurveEntryChannel(point, group, which))
                    visit(channel, info, sub);
    }
}

void MeshLayer::VisitEffectChannels(const ZavoLayerChannel& info,
                                    const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit)
{
    int sub = 0;
    for (int s = 0; s < fMesh.CountShapes(); ++s)
        ForEachEffect(*fMesh.fShapes[s], [&](M_ShapeStyle* effect) {
            // As in the curvature walk, a null channel still uses up its number, which keeps sub
            // in step with EffectChannel.
            for (int c = 0; c < effect->CountChannels(); ++c, ++sub)
                if (AnimChannel* channel = effect->GetChannel(c))
                    visit(channel, info, sub);
            return false;
        });
}

void MeshLayer::ActivatePose(const char* name, bool create)
{
    ZavoLayer::ActivatePose(name, create);
    // Reset after the base call, so that a value stored while the pose was being activated is
    // dropped as well.
    fAnimatedChannelsCache = -1;
}
