// TimelineWnd: the interpolation settings of the selected keys, set and read.
#include "timelinewnd.h"

#include "animchannel.h"
#include "pf_numbertext.h"
#include "saturatedframe.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Half away from zero, held within the int range: a parameter read from a
// file or set by a script may be of any size, or not a number (0).
int RoundHalfAway(double v)
{
    return PF_NumberText::SaturatedInt(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5));
}

InterpSetting Scratch()
{
    InterpSetting s;
    s.interpMode = INTERP_SMOOTH;
    s.val1 = 0.1f;
    s.val2 = 0.5f;
    s.interval = ZavoGlobals::DefaultInterval;
    s.hold = 0;
    s.stagger = false;
    s.tags = 0;
    return s;
}

// The second parameter of a relative cycle standing in for an absolute one:
// an additive cycle keeps its mark, which the relative form carries there.
float RelativeCycleMark(float absoluteVal1)
{
    InterpSetting absolute;
    absolute.interpMode = INTERP_CYCLE;
    absolute.val1 = absoluteVal1;
    absolute.val2 = 1.0f;
    InterpSetting relative;
    relative.interpMode = INTERP_CYCLE;
    relative.val2 = -1.0f;
    if (absolute.IsAdditiveCycle())
        relative.SetAdditiveCycle();
    return relative.val2;
}

}  // namespace

// Every selected key of every row, then every sub-channel of it:
// visit(row, document frame F, channel, channel frame f). The queries
// (keysOutside) visit only the sub-channels keyed there: in a row gathering
// several channels most have no key at a selected frame, and their defaults
// would blur the settings of the keys that are there.
static void ForEachSelected(TimelineWnd& wnd, bool keysOutside,
                            const std::function<void(int, int, AnimChannel*, int)>& visit)
{
    for (int r = 0; r < wnd.RowCount(); ++r) {
        TimelineChannelData& row = *wnd.Row(r);
        AnimVal& track = row.fKeys;
        const auto visitKey = [&](int i, int sub) {
            AnimChannel* channel = row.Channel(sub, wnd.fDoc, true);
            const int f = Saturated(static_cast<long long>(track.GetKeyWhen(i)) + wnd.RowOffset(r));
            if (channel && (!keysOutside || channel->HasKey(f)))
                visit(r, track.GetKeyWhen(i), channel, f);
        };
        if (keysOutside) {
            for (int i = 0; i < track.CountKeys(); ++i) {
                if (!track.IsKeySelectedByID(i))
                    continue;
                row.GetChannelInfo(wnd.fDoc, true);
                for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub)
                    visitKey(i, sub);
            }
        } else {
            for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
                for (int i = 0; i < track.CountKeys(); ++i) {
                    if (track.IsKeySelectedByID(i))
                        visitKey(i, sub);
                }
            }
        }
    }
}

int TimelineWnd::CountSelectedKeys() const
{
    int count = 0;
    for (const auto& row : fRows) {
        auto& track = const_cast<AnimVal&>(row->fKeys);
        for (int i = 0; i < track.CountKeys(); ++i)
            count += track.IsKeySelectedByID(i) ? 1 : 0;
    }
    return count;
}

bool TimelineWnd::SelectedKeyRange(int* first, int* last) const
{
    bool found = false;
    for (const auto& row : fRows) {
        auto& track = const_cast<AnimVal&>(row->fKeys);
        for (int i = 0; i < track.CountKeys(); ++i) {
            if (!track.IsKeySelectedByID(i))
                continue;
            const int frame = track.GetKeyWhen(i);
            if (!found)
                *first = frame;
            *last = found ? std::max(*last, frame) : frame;
            found = true;
        }
    }
    return found;
}

void TimelineWnd::SetInterp(int mode, float val1, float val2)
{
    if (!fDoc)
        return;
    DropRowsOfRemovedLayers();
    if (CountSelectedKeys() == 0)
        return;
    PrepTimelineUndo(true);
    fDoc->SetDirty();
    const bool absoluteCycle = mode == INTERP_CYCLE && val2 > 0.000001f;
    ForEachSelected(*this, false, [&](int r, int F, AnimChannel* channel, int f) {
        TimelineChannelData& row = *Row(r);
        if (row.IsDocumentRow() || !absoluteCycle)
            channel->SetKeyInterp(f, mode, val1, val2);
        else if (row.fTimeOffset + val2 > -0.000001f)
            channel->SetKeyInterp(f, INTERP_CYCLE, val1, row.fTimeOffset + val2);
        else
            channel->SetKeyInterp(f, INTERP_CYCLE, static_cast<float>(F) - val2, RelativeCycleMark(val1));
        InterpSetting s;
        row.fKeys.GetKeyInterp(F, s);
        s.interpMode = mode;
        row.fKeys.SetKeyInterp(F, s);
    });
    FinishKeyEdit(true);
}

// The record of every selected key, changed by `edit` in each channel.
void TimelineWnd::EditSelectedSettings(const std::function<void(InterpSetting&)>& edit)
{
    if (!fDoc)
        return;
    DropRowsOfRemovedLayers();
    if (CountSelectedKeys() == 0)
        return;
    PrepTimelineUndo(true);
    fDoc->SetDirty();
    ForEachSelected(*this, false, [&](int, int, AnimChannel* channel, int f) {
        InterpSetting s = Scratch();
        channel->GetKeyInterp(f, s);
        edit(s);
        channel->SetKeyInterp(f, s);
    });
    FinishKeyEdit(true);
}

void TimelineWnd::SetInterval(int interval)
{
    EditSelectedSettings([interval](InterpSetting& s) { s.interval = interval; });
}

void TimelineWnd::SetStagger(bool stagger)
{
    EditSelectedSettings([stagger](InterpSetting& s) { s.stagger = stagger; });
}

// What every setting edit ends with: the layers evaluated again (unless only
// labels changed), the rows rebuilt and the window told.
void TimelineWnd::FinishKeyEdit(bool reevaluate)
{
    if (reevaluate)
        JiggleLayerTime();
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
    SendToWindow(AppMessage::kRefreshMainLayer);
}

void TimelineWnd::SetLabel(int value, bool asIndex)
{
    if (!fDoc)
        return;
    const long long v = asIndex ? value + (TimelineCommand::kFirstLabel + 1LL) : value;
    const long long offered = v - TimelineCommand::kFirstLabel;
    const int label = offered > 0 && offered < TimelineCommand::kLabelCount ? static_cast<int>(offered) : 0;
    DropRowsOfRemovedLayers();
    if (CountSelectedKeys() == 0)
        return;
    PrepTimelineUndo(true);
    fDoc->SetDirty();
    ForEachSelected(*this, false, [&](int r, int F, AnimChannel* channel, int f) {
        InterpSetting t;
        Row(r)->fKeys.GetKeyInterp(F, t);
        t.tags = (t.tags & ~15) | label;
        Row(r)->fKeys.SetKeyInterp(F, t);
        InterpSetting s = Scratch();
        channel->GetKeyInterp(f, s);
        s.tags = (s.tags & ~15) | label;
        channel->SetKeyInterp(f, s);
    });
    FinishKeyEdit(false);
}

int TimelineWnd::SelectedKeysInterpType()
{
    DropRowsOfRemovedLayers();
    int result = -1;
    bool mixed = false;
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        if (mixed)
            return;
        const int mode = channel->GetKeyInterpMode(f);
        if (mode < 0)
            return;
        if (result < 0)
            result = mode;
        else if (mode != result)
            mixed = true;
    });
    return mixed ? -1 : result;
}

int TimelineWnd::SelectedKeysIntervalValues()
{
    DropRowsOfRemovedLayers();
    long long sum = 0;
    int count = 0;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        sum += s.interval;
        ++count;
    });
    const int mean = count > 0 ? RoundHalfAway(static_cast<double>(sum) / count) : 1;
    return mean < 1 ? 1 : mean;
}

bool TimelineWnd::SelectedKeysStaggerValues()
{
    DropRowsOfRemovedLayers();
    bool stagger = false;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        stagger = stagger || s.stagger;
    });
    return stagger;
}

int TimelineWnd::SelectedKeysLabel()
{
    DropRowsOfRemovedLayers();
    int result = TimelineCommand::kFirstLabel;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        const int label = s.tags & 15;
        if (label >= 1 && label <= 11)
            result = TimelineCommand::kFirstLabel + label;
    });
    return result;
}

void TimelineWnd::SelectedKeysCycleValues(int& back, int& target)
{
    back = -1;
    target = 2;
    if (SelectedKeysInterpType() != INTERP_CYCLE)
        return;
    long long backSum = 0, targetSum = 0;
    int n = 0;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int r, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        if (s.interpMode != INTERP_CYCLE)
            return;
        backSum += RoundHalfAway(s.val1);
        // Only a target frame moves into document frames: the relative form's
        // -1, or its additive mark, is no frame and stays as it is.
        const bool absolute = s.val2 > -0.000001f;
        targetSum += absolute && !Row(r)->IsDocumentRow()
                         ? RoundHalfAway(static_cast<double>(s.val2) - Row(r)->fTimeOffset)
                         : RoundHalfAway(s.val2);
        ++n;
    });
    if (n > 0 && (targetSum >= 1 || backSum > 0)) {
        backSum = RoundHalfAway(static_cast<double>(backSum) / n);
        targetSum = RoundHalfAway(static_cast<double>(targetSum) / n);
    }
    back = PF_NumberText::SaturatedInt(static_cast<double>(backSum));
    target = PF_NumberText::SaturatedInt(static_cast<double>(targetSum));
    if (back < 1 && target < 1) {
        back = -1;
        target = 2;
    }
}

// The mean val1 and val2 of the visited sub-channels with the mode that
// `counts` accepts; false when there is none.
bool TimelineWnd::MeanParameters(int mode, const std::function<bool(const InterpSetting&)>& counts, double* val1,
                                 double* val2, double* sum2)
{
    double sum1 = 0;
    *sum2 = 0;
    int n = 0;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        if (s.interpMode != mode || !counts(s))
            return;
        sum1 += s.val1;
        *sum2 += s.val2;
        ++n;
    });
    // Keys whose parameters are not numbers (or overflow the sum) leave the
    // defaults standing rather than showing as such.
    if (n == 0 || !std::isfinite(sum1) || !std::isfinite(*sum2))
        return false;
    *val1 = sum1 / n;
    *val2 = *sum2 / n;
    return true;
}

void TimelineWnd::SelectedKeysNoiseValues(float& amplitude, float& period)
{
    amplitude = 0.1f;
    period = 2.0f;
    double a = 0, b = 0, rates = 0;
    if (SelectedKeysInterpType() != INTERP_NOISY ||
        !MeanParameters(INTERP_NOISY, [](const InterpSetting&) { return true; }, &a, &b, &rates))
        return;
    amplitude = static_cast<float>(a);
    // Noisy keys keep the rate, the period's reciprocal; a zero rate, or one
    // too small for a period a float holds, has no finite period, so the
    // default stands.
    if (rates != 0.0 && std::fabs(1.0 / b) <= std::numeric_limits<float>::max())
        period = static_cast<float>(1.0 / b);
}

void TimelineWnd::SelectedKeysBounceValues(float& a, float& b)
{
    a = 3.0f;
    b = 0.5f;
    double mean1 = 0, mean2 = 0, sum2 = 0;
    if (SelectedKeysInterpType() != INTERP_BOUNCE ||
        !MeanParameters(INTERP_BOUNCE, [](const InterpSetting&) { return true; }, &mean1, &mean2, &sum2))
        return;
    a = static_cast<float>(mean1);
    b = static_cast<float>(mean2);
}

void TimelineWnd::SelectedKeysElasticValues(float& a, float& b)
{
    a = 4.0f;
    b = 0.5f;
    if (SelectedKeysInterpType() != INTERP_ELASTIC)
        return;
    // val1 above 10000 marks the second variant: only keys of the first
    // key's kind (below 0, 0 to 10000, above 10000) are averaged.
    const auto kind = [](float v) { return v > 10000.0f ? 2 : (v < 0.0f ? 0 : 1); };
    int first = -1;
    double mean1 = 0, mean2 = 0, sum2 = 0;
    const bool any = MeanParameters(INTERP_ELASTIC, [&](const InterpSetting& s) {
        if (first < 0)
            first = kind(s.val1);
        return kind(s.val1) == first;
    }, &mean1, &mean2, &sum2);
    if (!any)
        return;
    a = static_cast<float>(mean1);
    b = static_cast<float>(mean2);
}
