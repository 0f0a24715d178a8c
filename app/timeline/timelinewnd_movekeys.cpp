// TimelineWnd: moving and scaling the selected keys, and keeping the
// channels consistent and undoable around such edits.
#include "timelinewnd.h"

#include "animbool.h"
#include "animchannel.h"
#include "animcolor.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "pf_scrollbar.h"
#include "saturatedframe.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Held to the int range: the frames scaled may come from anywhere in it.
int RoundHalfAway(double v)
{
    const double r = v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5);
    return static_cast<int>(std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

// The first selected key of the channel on `frame`, in index order; -1 when
// none. Keys may sit side by side on one frame while a drag goes on.
int SelectedKeyAt(AnimChannel* channel, int frame)
{
    const int count = channel->CountKeys();
    int i = channel->GetClosestKeyID(frame);
    while (i > 0 && channel->GetKeyWhen(i - 1) >= frame)
        --i;
    for (; i < count && channel->GetKeyWhen(i) <= frame; ++i) {
        if (channel->GetKeyWhen(i) == frame && channel->IsKeySelectedByID(i))
            return i;
    }
    return -1;
}

// The keys of a channel by frame while a scale writes it back. The keys
// leave their order on the way, so a sorted look-up on the channel would miss
// some, and a scan per key would hold the window for long. A key is known by
// its index before the scale began; among keys on one frame the first in
// index order comes first, as a scan would find it.
class KeysByFrame {
public:
    explicit KeysByFrame(AnimChannel* channel)
        : fGone(static_cast<size_t>(channel->CountKeys()), 0), fGoneTree(fGone.size() + 1, 0)
    {
        for (int i = 0; i < channel->CountKeys(); ++i)
            fKeys.emplace(channel->GetKeyWhen(i), i);
    }
    // -1 when no key but `skip` is on the frame.
    int First(int frame, int skip) const
    {
        auto it = fKeys.lower_bound({frame, std::numeric_limits<int>::min()});
        if (it != fKeys.end() && it->second == skip)
            ++it;
        return it != fKeys.end() && it->first == frame ? it->second : -1;
    }
    void Move(int key, int from, int to)
    {
        fKeys.erase({from, key});
        fKeys.emplace(to, key);
    }
    void Remove(int key, int frame)
    {
        fKeys.erase({frame, key});
        fGone[static_cast<size_t>(key)] = 1;
        for (size_t i = static_cast<size_t>(key) + 1; i < fGoneTree.size(); i += i & (~i + 1))
            ++fGoneTree[i];
    }
    // The key's index on a channel from which the removed keys went at once.
    int IndexAfterRemovals(int key) const
    {
        int gone = 0;
        for (size_t i = static_cast<size_t>(key); i > 0; i -= i & (~i + 1))
            gone += fGoneTree[i];
        return key - gone;
    }
    const std::vector<char>& Gone() const { return fGone; }

private:
    std::set<std::pair<int, int>> fKeys;  // (frame, key)
    std::vector<char> fGone;
    std::vector<int> fGoneTree;  // counts of removed keys, summed by prefix
};

// Drops the marked keys and keeps the others in their order, in one pass
// where a deletion per key would shift the arrays each time.
void RemoveMarkedKeys(AnimChannel* channel, const std::vector<char>& marked)
{
    const int count = channel->CountKeys();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (marked[static_cast<size_t>(i)])
            continue;
        if (kept != i)
            channel->SwapKeys(kept, i);
        ++kept;
    }
    for (int i = count - 1; i >= kept; --i)
        channel->DeleteKeyByID(i);
}

void ScalePercentages(InterpSetting& s, double ratio)
{
    for (int d = 0; d < 3; ++d) {
        s.bezierOutPercentage[d] = static_cast<float>(std::min(1.0, std::max(0.05, std::fabs(s.bezierOutPercentage[d] / ratio))));
        s.bezierInPercentage[d] = static_cast<float>(std::min(1.0, std::max(0.05, std::fabs(s.bezierInPercentage[d] / ratio))));
    }
}

// A Bezier segment keeps its handles' length in frames while it stretches,
// within 5 and 100 percent of the segment. The neighbours may lie anywhere
// in the int range, so their distances are taken in floating point.
void KeepBezierHandles(AnimChannel* channel, int k, int from, int to)
{
    const int count = channel->CountKeys();
    if (k + 1 < count && channel->GetKeyInterpModeByID(k) == INTERP_BEZIER && !channel->IsKeySelectedByID(k + 1)) {
        const int next = channel->GetKeyWhen(k + 1);
        if (next != from) {
            const double ratio = (static_cast<double>(next) - to) / (static_cast<double>(next) - from);
            if (std::fabs(ratio) > 1e-6 && std::fabs(ratio - 1) > 1e-6) {
                InterpSetting s;
                channel->GetKeyInterpByID(k, s);
                ScalePercentages(s, ratio);
                channel->SetKeyInterpByID(k, s);
            }
        }
    }
    if (k > 0 && channel->GetKeyInterpModeByID(k - 1) == INTERP_BEZIER && !channel->IsKeySelectedByID(k - 1)) {
        const int previous = channel->GetKeyWhen(k - 1);
        if (from != previous) {
            const double ratio = (static_cast<double>(to) - previous) / (static_cast<double>(from) - previous);
            if (std::fabs(ratio) > 1e-6 && std::fabs(ratio - 1) > 1e-6) {
                InterpSetting s;
                channel->GetKeyInterpByID(k - 1, s);
                ScalePercentages(s, ratio);
                channel->SetKeyInterpByID(k - 1, s);
            }
        }
    }
}

void OffsetValue(AnimChannel* channel, int k, float offset, bool curveIsX, bool curveIsZ)
{
    switch (channel->ChannelType()) {
    case CHANNEL_VAL: {
        auto* c = static_cast<AnimVal*>(channel);
        c->SetValueByID(k, c->GetValueByID(k) + offset);
        break;
    }
    case CHANNEL_VEC2: {
        auto* c = static_cast<AnimVec2*>(channel);
        PF_Vector2 v = c->GetValueByID(k);
        (curveIsX ? v.x : v.y) += offset;
        c->SetValueByID(k, v);
        break;
    }
    case CHANNEL_VEC3: {
        auto* c = static_cast<AnimVec3*>(channel);
        PF_Vector3 v = c->GetValueByID(k);
        (curveIsX ? v.x : (curveIsZ ? v.z : v.y)) += offset;
        c->SetValueByID(k, v);
        break;
    }
    case CHANNEL_BOOL: {
        auto* c = static_cast<AnimBool*>(channel);
        c->SetValueByID(k, (c->GetValueByID(k) ? 1.0f : 0.0f) + offset >= 0.5f);
        break;
    }
    default:
        break;
    }
}

// The first row frame among keys that move in time (those at frame 0 never
// do); a large number when there are none.
int EarliestMovable(const std::vector<std::pair<int, int>>& keys)
{
    int earliest = std::numeric_limits<int>::max();
    for (const auto& key : keys) {
        if (key.first > 0)
            earliest = std::min(earliest, key.first);
    }
    return earliest;
}

// The last channel frame among the keys, in the int range whatever their
// rows' offsets; the smallest int when there are none.
int LatestChannelFrame(const std::vector<std::pair<int, int>>& keys, const std::function<int(int)>& rowOffset)
{
    int latest = std::numeric_limits<int>::min();
    for (const auto& key : keys)
        latest = std::max(latest, Saturated(static_cast<long long>(key.first) + rowOffset(key.second)));
    return latest;
}

// Mode 3: a block of a stepped row exchanged with its neighbours; no block
// starts before channel frame `lowest`. Returns the key's new frame (its old
// one when nothing was exchanged).
int MoveBlock(AnimChannel* channel, int k, int delta, int lowest)
{
    const int count = channel->CountKeys();
    const int K = channel->GetKeyWhen(k);
    if (delta > 0) {
        if (k == count - 1) {
            channel->SetKeyWhenNoRestriction(k, K + delta);
            return K + delta;
        }
        int p = K, r = delta;
        std::vector<int> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            frames[static_cast<size_t>(i)] = channel->GetKeyWhen(i);
        for (int j = k + 1; j < count && r > 0; ++j) {
            if (p + r < frames[static_cast<size_t>(j)])
                break;
            const int g = j + 1 < count ? frames[static_cast<size_t>(j + 1)] - frames[static_cast<size_t>(j)] : r;
            channel->SetKeyWhenNoRestriction(j, p);
            channel->SetKeyWhenNoRestriction(k, p + g);
            r -= g;
            p += g;
        }
        return p;
    }
    if (k == 0 || k == count - 1)
        return K;
    // As to the right: the block swaps with each block it reaches, the rest of
    // the movement carried on. No key goes onto frame 0 or before it, so the
    // key at frame 0 is never swapped, nor one the rows do not show.
    const int length = channel->GetKeyWhen(k + 1) - K;
    int p = K, r = delta;
    for (int e = k - 1; e >= 0; --e) {
        const int frame = channel->GetKeyWhen(e);
        if (frame < lowest || p + r > frame)
            break;
        channel->SetKeyWhenNoRestriction(k, frame);
        channel->SetKeyWhenNoRestriction(e, frame + length);
        r += p - frame;
        p = frame;
    }
    return p;
}

}  // namespace

int TimelineWnd::RowOffset(int row) const
{
    if (row < 0 || row >= RowCount())
        return 0;
    return Row(row)->IsDocumentRow() ? 0 : Row(row)->fTimeOffset;
}

int TimelineWnd::Int32Comparator(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void TimelineWnd::ScrollFrameIntoView(int frame)
{
    if (!fHScroll)
        return;
    int first = 0, last = 0;
    VisibleFrameRange(&first, &last);
    // The document's frame may lie anywhere in the int range: the scroll bar
    // keeps the value within its own.
    const auto scrollBy = [this](int64_t by) { fHScroll->SetValue(Saturated(fHScroll->Value() + by), true, true); };
    if (frame < first)
        scrollBy(int64_t{frame} - first);
    else if (frame >= int64_t{last} - 2)
        scrollBy(int64_t{frame} - last + 2);
}

void TimelineWnd::MoveKeys(int start, int frame, float valueOffset, int mode)
{
    if (!fDoc)
        return;
    const int target = std::max(frame, 1);
    int delta = target - start;
    if (delta == 0 && fMode != 2)
        return;
    ScrollFrameIntoView(target);
    // The selected keys themselves, whatever the frame array's length: each
    // as (row frame, row), visited so that moved keys are not met again.
    // Keys before the document's first frame (a layer shifted in time, its
    // first key among them) are never shown and stay where they are, and so
    // does the markers' placeholder key that a file or a script left
    // selected, wherever a layer's shift shows it.
    std::vector<std::pair<int, int>> keys;
    int selected = 0;
    for (int r = 0; r < RowCount(); ++r) {
        if (fMode == 2 ? r != fGraphRow : !IsChannelVisible(r))
            continue;
        AnimVal& track = Row(r)->fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            if (!track.IsKeySelectedByID(i))
                continue;
            ++selected;
            if (track.GetKeyWhen(i) >= 0 && !IsHiddenKey(r, track.GetKeyWhen(i)))
                keys.emplace_back(track.GetKeyWhen(i), r);
        }
    }
    if (delta != 0 && selected >= 2)
        mode = 0;
    if (mode == 0) {
        delta = std::max(delta, 1 - EarliestMovable(keys));  // none lands on frame 0 or before it
        // Nor does any go past the last frame a key can take.
        const int latest = LatestChannelFrame(keys, [this](int r) { return RowOffset(r); });
        if (latest > 0)
            delta = std::min(delta, std::numeric_limits<int>::max() - latest);
        fDragFrame = start + delta;
    }
    if (fUndoPending) {
        fUndoPending = false;
        fDoc->SetDirty();
        PrepTimelineUndo(true);
        SendToWindow(AppMessage::kRefreshMainLayer);
    }
    std::stable_sort(keys.begin(), keys.end(), [delta](const auto& a, const auto& b) {
        return delta >= 0 ? a.first > b.first : a.first < b.first;
    });
    // Channels made consistent in this move: one key moving between its
    // neighbours leaves them in order, without another sort of all their keys.
    std::unordered_set<AnimChannel*> settled;
    for (const auto& [F, r] : keys) {
        TimelineChannelData& row = *Row(r);
        for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
            AnimChannel* channel = row.Channel(sub, fDoc, true);
            if (!channel)
                continue;
            const int K = Saturated(static_cast<long long>(F) + RowOffset(r));
            const int k = SelectedKeyAt(channel, K);
            if (k < 0)
                continue;
            if (mode == 0) {
                if (fMode == 2)
                    OffsetValue(channel, k, valueOffset, fCurveIsX, fCurveIsZ);
                if (F != 0) {
                    KeepBezierHandles(channel, k, K, K + delta);
                    channel->SetKeyWhenNoRestriction(k, K + delta);
                }
            } else if (F != 0 && delta != 0) {
                const int count = channel->CountKeys();
                // Keys that move right stop at the last frame a key can take.
                const int room = Saturated(std::numeric_limits<int>::max() -
                                           static_cast<long long>(mode == 2 ? channel->GetKeyWhen(count - 1) : K));
                int d = delta > 0 ? std::min(delta, room) : delta;
                // The neighbours may lie at the other end of the int range.
                const auto gap = [&](int to, int by) { return Saturated(static_cast<long long>(to) - K + by); };
                if (mode == 1) {
                    if (d > 0 && k + 1 < count)
                        d = std::min(d, gap(channel->GetKeyWhen(k + 1), -1));
                    // Its neighbour before may be a key a layer's shift hides
                    // before frame 0: the key stops at frame 1 all the same.
                    if (d < 0)
                        d = std::max(d, 1 - F);
                    if (d < 0 && k > 0)
                        d = std::max(d, gap(channel->GetKeyWhen(k - 1), 1));
                    channel->SetKeyWhenNoRestriction(k, K + d);
                    fDragFrame = target;
                } else if (mode == 2) {
                    if (d < 0 && k + 1 < count)
                        d = std::max(d, -gap(channel->GetKeyWhen(k + 1), -1));
                    for (int j = count - 1; j > k; --j)
                        channel->SetKeyWhenNoRestriction(j, channel->GetKeyWhen(j) + d);
                    fDragFrame = target;
                } else {
                    const int moved = MoveBlock(channel, k, d, Saturated(std::max(1LL, 1LL + RowOffset(r))));
                    if (moved != K)
                        fDragFrame = start + (moved - K);
                }
            }
            if (mode != 0 || !settled.contains(channel) || !channel->MovedKeyKeepsOrder(k)) {
                channel->MakeKeyframesConsistent(false);
                settled.insert(channel);
            }
            if (row.fInfo.separableDimensions && row.fSplit) {
                AnimChannel* whole = row.fOwner->Channel(row.fChannelIndex, sub, fDoc, true);
                if (whole && (whole->ChannelType() == CHANNEL_VEC2 || whole->ChannelType() == CHANNEL_VEC3) &&
                    whole->AreDimensionsSplit()) {
                    whole->SyncSplitDimensionsBack();
                    settled.erase(whole);
                }
            }
        }
    }
    JiggleLayerTime();
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    UpdatePalette(false);
    DrawMe(false);
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
}

namespace {

// Per component: every key at the frames moves away from (or towards) the
// mean of those keys by the factor; a spread past the float range stops at
// its ends, as keys that were infinite would leave no number between them.
template <typename Value, typename Channel>
void ScaleValues(Channel* channel, const std::vector<int>& frames, int offset, float factor,
                 const std::function<float&(Value&, int)>& component, int components)
{
    std::vector<int> ids;
    for (int x : frames) {
        if (channel->HasKey(x + offset))
            ids.push_back(channel->GetClosestKeyID(x + offset));
    }
    if (ids.empty())
        return;
    constexpr double kLargest = std::numeric_limits<float>::max();
    for (int c = 0; c < components; ++c) {
        double sum = 0;
        for (int id : ids) {
            Value v = channel->GetValueByID(id);
            sum += component(v, c);
        }
        const double mean = sum / static_cast<double>(ids.size());
        for (int id : ids) {
            Value v = channel->GetValueByID(id);
            float& value = component(v, c);
            value = static_cast<float>(std::clamp((value - mean) * factor + mean, -kLargest, kLargest));
            channel->SetValueByID(id, v);
        }
    }
}

}  // namespace

void TimelineWnd::ScaleKeys(int start, int current, int pivot, bool commit)
{
    if (!fDoc)
        return;
    if (fUndoPending) {
        fUndoPending = false;
        fDoc->SetDirty();
        if (fMode == 2)
            fDoc->BeginPreviewingChanges(GraphScaleLayer());
        else
            PrepTimelineUndo(true);
    }
    const bool byValue = fMode == 2 && std::abs(fLastPoint.x - fPressPoint.x) < std::abs(fLastPoint.y - fPressPoint.y);
    if (byValue) {
        const float factor = static_cast<float>(fLastPoint.y - fPressPoint.y) * -5.0f /
                                 static_cast<float>(RowsAreaHeight()) + 1.0f;
        for (int r = 0; commit && r < RowCount(); ++r) {
            TimelineChannelData& row = *Row(r);
            if (!IsChannelVisible(r) || row.fScratchFrames.empty())
                continue;
            for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
                AnimChannel* ch = row.Channel(sub, fDoc, true);
                if (!ch)
                    continue;
                const int off = RowOffset(r);
                switch (ch->ChannelType()) {
                case CHANNEL_VAL:
                    ScaleValues<float>(static_cast<AnimVal*>(ch), row.fScratchFrames, off, factor,
                                       [](float& v, int) -> float& { return v; }, 1);
                    break;
                case CHANNEL_VEC2:
                    ScaleValues<PF_Vector2>(static_cast<AnimVec2*>(ch), row.fScratchFrames, off, factor,
                                            [](PF_Vector2& v, int c) -> float& { return c == 0 ? v.x : v.y; }, 2);
                    break;
                case CHANNEL_VEC3:
                    ScaleValues<PF_Vector3>(
                        static_cast<AnimVec3*>(ch), row.fScratchFrames, off, factor,
                        [](PF_Vector3& v, int c) -> float& { return c == 0 ? v.x : (c == 1 ? v.y : v.z); }, 3);
                    break;
                case CHANNEL_COLOR:
                    ScaleValues<PF_ColorVector>(
                        static_cast<AnimColor*>(ch), row.fScratchFrames, off, factor,
                        [](PF_ColorVector& v, int c) -> float& { return c == 0 ? v.r : (c == 1 ? v.g : v.b); }, 3);
                    break;
                default:
                    break;
                }
            }
        }
    } else {
        const double f = start == pivot ? 1.0 : static_cast<double>(current - pivot) / (start - pivot);
        // As in a move, keys at frame 0 (or before it) keep their frame and no
        // other key lands there: the key at frame 0 holds the layer's rest.
        const auto scale = [&](int x) {
            return x <= 0 ? x : std::max(1, RoundHalfAway((static_cast<double>(x) - pivot) * f + pivot));
        };
        std::set<AnimChannel*> done;
        for (int r = 0; r < RowCount(); ++r) {
            TimelineChannelData& row = *Row(r);
            if (!IsChannelVisible(r))
                continue;
            AnimVal& track = row.fKeys;
            // The selected keys leave the row; when all are selected, the
            // first stays, as the row always keeps a key.
            std::vector<char> selected(static_cast<size_t>(track.CountKeys()), 0);
            bool anyUnselected = false;
            for (int i = 0; i < track.CountKeys(); ++i) {
                selected[static_cast<size_t>(i)] = track.IsKeySelectedByID(i);
                anyUnselected = anyUnselected || !selected[static_cast<size_t>(i)];
            }
            if (!anyUnselected && !selected.empty())
                selected.front() = 0;
            RemoveMarkedKeys(&track, selected);
            // The row shows the scaled keys, selected, also when the channels
            // are scaled at each step (the motion graph): a row left without
            // them is hidden from the next step, and the release would find
            // no selected key to record the undo step for.
            for (int x : row.fScratchFrames) {
                const int to = scale(x);
                track.SetValue(to, track.GetValue(to));
                InterpSetting s;
                track.GetKeyInterp(to, s);
                s.interpMode = INTERP_SMOOTH;
                s.val1 = s.val2 = 0.0f;
                s.hold = 0;
                s.flags |= KEY_SELECTED;
                track.SetKeyInterp(to, s);
            }
            if (!commit)
                continue;
            std::vector<int> frames = row.fScratchFrames;
            std::sort(frames.begin(), frames.end());
            if (current >= start)
                std::reverse(frames.begin(), frames.end());
            const int off = RowOffset(r);
            for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
                AnimChannel* ch = row.Channel(sub, fDoc, true);
                if (!ch || !done.insert(ch).second)
                    continue;
                KeysByFrame keys(ch);
                // Key 0 of a channel with actions answers for the channel
                // itself: there a removal goes at once, so that the key taking
                // index 0 is the one the channel answers for.
                const bool removeAtEnd = ch->CountActions() == 0 && ch->EditedChannel() == ch;
                const auto index = [&](int key) { return removeAtEnd ? key : keys.IndexAfterRemovals(key); };
                for (size_t n = 0; n < frames.size(); ++n) {
                    const int x = frames[n];
                    const int K = Saturated(static_cast<long long>(x) + off);
                    const int key = keys.First(K, -1);
                    if (key < 0)
                        continue;
                    const int k = index(key);
                    InterpSetting s;
                    ch->GetKeyInterpByID(k, s);
                    if (s.interpMode == INTERP_CYCLE && s.val2 < -1e-6f) {
                        const long long T = static_cast<long long>(K) - InterpSetting::Nearest(s.val1);
                        const auto sc = [&](long long y) {
                            return RoundHalfAway((static_cast<double>(y) - pivot - off) * f + pivot);
                        };
                        const auto keyAt = [&](long long y) {
                            return y == Saturated(y) && keys.First(static_cast<int>(y), -1) >= 0;
                        };
                        long long moved = sc(T);
                        if (!keyAt(T)) {
                            if (keyAt(T - 1))
                                moved = sc(T - 1) + 1LL;
                            else if (keyAt(T + 1))
                                moved = sc(T + 1) - 1LL;
                        }
                        s.val1 = static_cast<float>(std::max(1LL, scale(x) - moved));
                    }
                    if (s.interpMode == INTERP_BEZIER && std::fabs(f) > 1e-6 && std::fabs(f - 1) > 1e-6) {
                        for (int d = 0; d < 3; ++d) {
                            s.bezierOutPercentage[d] = static_cast<float>(std::min(1.0, std::fabs(s.bezierOutPercentage[d] / f)));
                            s.bezierInPercentage[d] = static_cast<float>(std::min(1.0, std::fabs(s.bezierInPercentage[d] / f)));
                        }
                    }
                    if (s.hold > 0) {
                        // Ascending order puts the next snapshot frame after x;
                        // descending order before it.
                        const bool ascending = current < start;
                        const bool hasNext = ascending ? n + 1 < frames.size() : n > 0;
                        const int next = hasNext ? frames[ascending ? n + 1 : n - 1] : 0;
                        if (hasNext && static_cast<long long>(x) + s.hold >= next - 1LL)
                            s.hold = Saturated(static_cast<long long>(scale(next)) - scale(x) - 1);
                        else
                            s.hold = RoundHalfAway(s.hold * f);
                        s.hold = std::max(0, s.hold);
                    }
                    ch->SetKeyInterpByID(k, s);
                    const int to = Saturated(static_cast<long long>(scale(x)) + off);
                    const int occupant = keys.First(to, key);
                    if (occupant >= 0) {
                        if (!removeAtEnd)
                            ch->DeleteKeyByID(index(occupant));
                        keys.Remove(occupant, to);
                    }
                    keys.Move(key, K, to);
                    ch->SetKeyWhenNoRestriction(index(key), to);
                }
                if (removeAtEnd)
                    RemoveMarkedKeys(ch, keys.Gone());
                ch->MakeKeyframesConsistent(false);
            }
        }
    }
    if (commit) {
        JiggleLayerTime();
        ZavoGlobals::ActiveSelectionIsKeyframes = true;
        SendToWindow(AppMessage::kRedrawViews);
    }
    DrawMe(false);
    RefreshPanel();
}

// The layer whose keys a motion-graph scale changes: the graph row's, which
// need not be the current layer when the timeline lists several.
ZavoLayer* TimelineWnd::GraphScaleLayer()
{
    return fGraphRow >= 0 && fGraphRow < RowCount() ? Row(fGraphRow)->fOwner : fDoc->SelLayer();
}

void TimelineWnd::MakeKeyframesConsistent()
{
    if (!fDoc)
        return;
    for (int r = 0; r < RowCount(); ++r) {
        if (!IsChannelVisible(r))
            continue;
        TimelineChannelData& row = *Row(r);
        for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
            if (AnimChannel* channel = row.Channel(sub, fDoc, true))
                channel->MakeKeyframesConsistent(true);
        }
        row.fOwner->MarkModified();
    }
    fDoc->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
}

void TimelineWnd::PrepTimelineUndo(bool selectedOnly)
{
    if (!fDoc)
        return;
    std::vector<ZavoLayer*> owners;
    for (int r = 0; r < RowCount(); ++r) {
        TimelineChannelData& row = *Row(r);
        if (!row.fOwner || std::find(owners.begin(), owners.end(), row.fOwner) != owners.end())
            continue;
        bool take = !selectedOnly;
        for (int i = 0; !take && i < row.fKeys.CountKeys(); ++i)
            take = row.fKeys.IsKeySelectedByID(i);
        if (take)
            owners.push_back(row.fOwner);
    }
    RecordTimelineUndo(owners);
}

void TimelineWnd::RecordTimelineUndo(const std::vector<ZavoLayer*>& layers)
{
    if (!layers.empty())
        fDoc->PrepMultiUndo(layers, true);
}

// While a press goes on, the detour through frame 0 would run every layer's
// bone dynamics from the start again at each step of the drag: they wait.
void TimelineWnd::JiggleLayerTime()
{
    if (!fDoc)
        return;
    if (fMouseDown)
        fDoc->fEnableBoneDynamics = false;
    const int frame = fDoc->CurrentFrame();
    ZavoLayer* previous = nullptr;
    for (int r = 0; r < RowCount(); ++r) {
        ZavoLayer* owner = Row(r)->fOwner;
        if (!owner || owner == previous)
            continue;
        previous = owner;
        owner->SetCurFrame(0, false, kMuteHonoured);
        owner->SetCurFrame(frame, false, kMuteHonoured);
        owner->MarkModified();
    }
    fDoc->fEnableBoneDynamics = true;
}
