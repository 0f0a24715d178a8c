// TimelineWnd: the interpolation settings of the selected keys, set and read.
#include "timelinewnd.h"

#include "animchannel.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cmath>
#include <functional>

namespace {

int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5)); }

bool IsSelected(AnimVal& track, int index)
{
    InterpSetting s;
    track.GetKeyInterpByID(index, s);
    return (s.flags & KEY_SELECTED) != 0;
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

}  // namespace

// Every selected key of every row, then every sub-channel of it:
// visit(row, document frame F, channel, channel frame f).
static void ForEachSelected(TimelineWnd& wnd, bool keysOutside,
                            const std::function<void(int, int, AnimChannel*, int)>& visit)
{
    for (int r = 0; r < wnd.RowCount(); ++r) {
        TimelineChannelData& row = *wnd.Row(r);
        AnimVal& track = row.fKeys;
        const auto visitKey = [&](int i, int sub) {
            AnimChannel* channel = row.Channel(sub, wnd.fDoc, true);
            if (channel)
                visit(r, track.GetKeyWhen(i), channel, track.GetKeyWhen(i) + wnd.RowOffset(r));
        };
        if (keysOutside) {
            for (int i = 0; i < track.CountKeys(); ++i) {
                if (!IsSelected(track, i))
                    continue;
                row.GetChannelInfo(wnd.fDoc, true);
                for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub)
                    visitKey(i, sub);
            }
        } else {
            for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
                for (int i = 0; i < track.CountKeys(); ++i) {
                    if (IsSelected(track, i))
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
            count += IsSelected(track, i) ? 1 : 0;
    }
    return count;
}

bool TimelineWnd::SelectedKeyRange(int* first, int* last) const
{
    bool found = false;
    for (const auto& row : fRows) {
        auto& track = const_cast<AnimVal&>(row->fKeys);
        for (int i = 0; i < track.CountKeys(); ++i) {
            if (!IsSelected(track, i))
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
    if (!fDoc || CountSelectedKeys() == 0)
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
            channel->SetKeyInterp(f, INTERP_CYCLE, static_cast<float>(F) - val2, -1.0f);
        InterpSetting s;
        row.fKeys.GetKeyInterp(F, s);
        s.interpMode = mode;
        row.fKeys.SetKeyInterp(F, s);
    });
    JiggleLayerTime();
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(1001);
    SendToWindow(1000);
}

void TimelineWnd::SetInterval(int interval)
{
    if (!fDoc)
        return;
    PrepTimelineUndo(true);
    fDoc->SetDirty();
    ForEachSelected(*this, false, [&](int, int, AnimChannel* channel, int f) {
        InterpSetting s = Scratch();
        channel->GetKeyInterp(f, s);
        s.interval = interval;
        channel->SetKeyInterp(f, s);
    });
    JiggleLayerTime();
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(1001);
    SendToWindow(1000);
}

void TimelineWnd::SetStagger(bool stagger)
{
    if (!fDoc)
        return;
    PrepTimelineUndo(true);
    fDoc->SetDirty();
    ForEachSelected(*this, false, [&](int, int, AnimChannel* channel, int f) {
        InterpSetting s = Scratch();
        channel->GetKeyInterp(f, s);
        s.stagger = stagger;
        channel->SetKeyInterp(f, s);
    });
    JiggleLayerTime();
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(1001);
    SendToWindow(1000);
}

void TimelineWnd::SetLabel(int value, bool asIndex)
{
    if (!fDoc)
        return;
    const int v = asIndex ? value + 7046 : value;
    const int label = v >= 7046 && v <= 7056 ? v - 7045 : 0;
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
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(1001);
    SendToWindow(1000);
}

int TimelineWnd::SelectedKeysInterpType()
{
    int result = -1;
    bool mixed = false;
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        if (mixed || !channel->HasKey(f))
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
    int result = 7045;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        const int label = s.tags & 15;
        if (label >= 1 && label <= 11)
            result = 7045 + label;
    });
    return result;
}

void TimelineWnd::SelectedKeysCycleValues(int& back, int& target)
{
    back = -1;
    target = 2;
    if (SelectedKeysInterpType() != INTERP_CYCLE)
        return;
    back = target = 0;
    int n = 0;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int r, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        if (s.interpMode != INTERP_CYCLE)
            return;
        back += RoundHalfAway(s.val1);
        if (std::fabs(s.val2 + 1.0f) < 0.000001f)
            target += -1;
        else
            target += Row(r)->IsDocumentRow() ? RoundHalfAway(s.val2) : RoundHalfAway(s.val2 - Row(r)->fTimeOffset);
        ++n;
    });
    if (n > 0 && (target >= 1 || back > 0)) {
        back = RoundHalfAway(static_cast<double>(back) / n);
        target = RoundHalfAway(static_cast<double>(target) / n);
    }
    if (back < 1 && target < 1) {
        back = -1;
        target = 2;
    }
}

void TimelineWnd::SelectedKeysNoiseValues(float& amplitude, float& period)
{
    amplitude = 0.1f;
    period = 2.0f;
    if (SelectedKeysInterpType() != INTERP_NOISY)
        return;
    double sum1 = 0, sum2 = 0;
    int n = 0;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        if (s.interpMode != INTERP_NOISY)
            return;
        sum1 += s.val1;
        sum2 += s.val2;
        ++n;
    });
    if (n == 0)
        return;
    amplitude = static_cast<float>(sum1 / n);
    // A zero rate has no finite period: the default stands.
    if (sum2 != 0.0)
        period = static_cast<float>(n / sum2);
}

void TimelineWnd::SelectedKeysBounceValues(float& a, float& b)
{
    a = 3.0f;
    b = 0.5f;
    if (SelectedKeysInterpType() != INTERP_BOUNCE)
        return;
    double sum1 = 0, sum2 = 0;
    int n = 0;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        if (s.interpMode != INTERP_BOUNCE)
            return;
        sum1 += s.val1;
        sum2 += s.val2;
        ++n;
    });
    if (n > 0) {
        a = static_cast<float>(sum1 / n);
        b = static_cast<float>(sum2 / n);
    }
}

void TimelineWnd::SelectedKeysElasticValues(float& a, float& b)
{
    a = 4.0f;
    b = 0.5f;
    if (SelectedKeysInterpType() != INTERP_ELASTIC)
        return;
    const auto kind = [](float v) { return v > 10000.0f ? 2 : (v < 0.0f ? 0 : 1); };
    double sum1 = 0, sum2 = 0;
    int n = 0, first = -1;
    InterpSetting s = Scratch();
    ForEachSelected(*this, true, [&](int, int, AnimChannel* channel, int f) {
        channel->GetKeyInterp(f, s);
        if (s.interpMode != INTERP_ELASTIC)
            return;
        if (first < 0)
            first = kind(s.val1);
        if (kind(s.val1) != first)
            return;
        sum1 += s.val1;
        sum2 += s.val2;
        ++n;
    });
    if (n > 0) {
        a = static_cast<float>(sum1 / n);
        b = static_cast<float>(sum2 / n);
    }
}
