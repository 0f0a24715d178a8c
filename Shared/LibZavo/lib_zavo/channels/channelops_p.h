#pragma once
// The key and evaluation algorithms that the six channel classes share, written
// once over the class's value type. Only the channel sources include this.
#include "animchannel.h"
#include "animval.h"
#include "pf_math.h"
#include "pf_vector2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

// Recursion through cycle and pose keys is bounded by the data of a consistent
// channel; this bounds it for keys left out of order as well. Pose keys inside
// actions inside actions, each playing its own and its neighbours' actions,
// would double the work at every level: past so many steps in all, one
// evaluation takes the keys' own values, as it does past the depth.
inline thread_local int gChannelEvalDepth = 0;
inline thread_local int gChannelEvalSteps = 0;  // since the outermost step began
constexpr int kMaxChannelEvalDepth = 200;
constexpr int kMaxChannelEvalSteps = 1024;

struct ChannelEvalDepth {
    ChannelEvalDepth() { gChannelEvalSteps = gChannelEvalDepth++ == 0 ? 1 : gChannelEvalSteps + 1; }
    ~ChannelEvalDepth() { --gChannelEvalDepth; }
    ChannelEvalDepth(const ChannelEvalDepth&) = delete;
    ChannelEvalDepth& operator=(const ChannelEvalDepth&) = delete;
    bool TooDeep() const
    {
        return gChannelEvalDepth > kMaxChannelEvalDepth || gChannelEvalSteps > kMaxChannelEvalSteps;
    }
};

struct ChannelOps {
    template <class C>
    using Value = typename C::ValueType;

    static int Saturate(long long v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v)); }

    template <class C>
    static C* Action(const C& ch, int index)
    {
        return static_cast<C*>(ch.ActionAt(index));
    }
    template <class C>
    static C* Active(const C& ch)
    {
        return static_cast<C*>(ch.fActiveAction);
    }
    template <class C>
    static bool ValidAction(const C& ch, int p)
    {
        return p >= 0 && p < ch.CountActions();
    }

    // --- Ordering ---

    // One pass however many keys there are: a stable sort by frame (keys on one
    // frame keep their order), then of each run of keys on one frame the last
    // selected one, or the last one when none is selected. A loaded channel may
    // hold any number of keys on one frame, and deleting them one at a time was
    // quadratic.
    static void ConsolidateKeys(AnimChannel& ch, bool removeDuplicates)
    {
        const int n = ch.fNumKeys;
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[static_cast<size_t>(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&ch](int a, int b) { return ch.fWhen[a] < ch.fWhen[b]; });
        std::vector<int> kept;
        kept.reserve(order.size());
        for (const int k : order) {
            if (!removeDuplicates || kept.empty() || ch.fWhen[kept.back()] != ch.fWhen[k]) {
                kept.push_back(k);
                continue;
            }
            const bool survivorSelected = (ch.fInterp[kept.back()].flags & KEY_SELECTED) != 0;
            const bool selected = (ch.fInterp[k].flags & KEY_SELECTED) != 0;
            if (!survivorSelected || selected)
                kept.back() = k;
        }
        bool changed = static_cast<int>(kept.size()) != n;
        for (size_t i = 0; i < kept.size() && !changed; ++i)
            changed = kept[i] != static_cast<int>(i);
        if (!changed)
            return;
        const bool firstMoved = kept.front() != 0;
        GatherKeySlots(ch, kept);
        ch.fRefClean = false;
        if (firstMoved)
            ch.MirrorFirstValueIntoActions();
    }

    // Slot i takes the key that was in slot from[i], by swaps, so that every
    // class's values travel with their keys; the slots after the gathered ones
    // are dropped. `from` holds distinct slots.
    static void GatherKeySlots(AnimChannel& ch, const std::vector<int>& from)
    {
        const size_t n = static_cast<size_t>(ch.fNumKeys);
        std::vector<int> slotOf(n);  // where each original key is now
        std::vector<int> keyIn(n);   // which original key a slot holds
        for (size_t i = 0; i < n; ++i)
            slotOf[i] = keyIn[i] = static_cast<int>(i);
        for (size_t i = 0; i < from.size(); ++i) {
            const int target = static_cast<int>(i);
            const int source = slotOf[static_cast<size_t>(from[i])];
            if (source == target)
                continue;
            std::swap(ch.fWhen[target], ch.fWhen[source]);
            std::swap(ch.fInterp[target], ch.fInterp[source]);
            ch.SwapValueSlots(target, source);
            const int displaced = keyIn[i];
            keyIn[i] = from[i];
            keyIn[static_cast<size_t>(source)] = displaced;
            slotOf[static_cast<size_t>(from[i])] = target;
            slotOf[static_cast<size_t>(displaced)] = source;
        }
        ch.fNumKeys = static_cast<int>(from.size());
    }

    // --- Value slots ---

    // The value slots follow the key arrays: the channel's own fFirstVal while
    // its keys live in the channel (AnimChannel::KeysInline), else an owned array.
    template <class C>
    static void ReleaseValues(C& ch)
    {
        if (ch.fVals != &ch.fFirstVal)
            delete[] ch.fVals;
        ch.fVals = &ch.fFirstVal;
    }

    template <class C>
    static void ResizeValues(C& ch, int capacity)
    {
        using T = typename C::ValueType;
        T* values = new T[capacity];
        std::fill(values, values + capacity, C::NewSlotValue());
        const int keep = std::min(ch.fNumKeys, capacity);
        std::copy(ch.fVals, ch.fVals + keep, values);
        ReleaseValues(ch);
        ch.fVals = values;
    }

    template <class C>
    static void RemoveValue(C& ch, int id)
    {
        std::copy(ch.fVals + id + 1, ch.fVals + ch.fNumKeys, ch.fVals + id);
    }

    template <class C>
    static void SwapValues(C& ch, int a, int b)
    {
        typename C::ValueType held = ch.fVals[a];
        ch.fVals[a] = ch.fVals[b];
        ch.fVals[b] = held;
    }

    // The class part of copying: the value array at the copied capacity.
    template <class C>
    static void CopyValues(C& dst, const C& src)
    {
        ReleaseValues(dst);
        dst.fFirstVal = C::NewSlotValue();
        const int n = dst.fNumKeys;
        if (!dst.KeysInline()) {
            dst.fNumKeys = 0;
            ResizeValues(dst, dst.fMaxKeys);
            dst.fNumKeys = n;
        }
        std::copy(src.fVals, src.fVals + n, dst.fVals);
        dst.value = src.value;
    }

    template <class C>
    static void MirrorFirstValue(C& ch)
    {
        for (int i = 0; i < ch.CountActions(); ++i)
            Action(ch, i)->fVals[0] = ch.fVals[0];
    }

    // Key values by index, for scripts: an index outside the keys prints
    // "<className>:GetValueByID - out of range" (or SetValueByID).
    template <class C>
    static Value<C> ValueByID(const C& ch, int id, const char* className)
    {
        const C* e = static_cast<const C*>(ch.EditedChannel());
        if (id < 0 || id >= e->fNumKeys) {
            AnimChannel::ReportOutOfRange(className, "GetValueByID");
            return C::EmptyValue();
        }
        return e->fVals[id];
    }

    // Index 0 is the channel's own first key, which every action mirrors: writing
    // it in one action alone would let the next save or pose evaluation undo it.
    template <class C>
    static void StoreValueByID(C& ch, int id, const Value<C>& v, const char* className)
    {
        C* e = static_cast<C*>(ch.EditedChannel());
        if (id < 0 || id >= e->fNumKeys) {
            AnimChannel::ReportOutOfRange(className, "SetValueByID");
            return;
        }
        if (id == 0)
            e = &ch;
        e->fRefClean = false;
        e->fVals[id] = v;
        if (id == 0)
            MirrorFirstValue(ch);
    }

    // --- Keying ---

    template <class C>
    static void InsertValue(C& ch, int index, int frame, const typename C::ValueType& v)
    {
        static_cast<AnimChannel&>(ch).MakeRoomForKey();
        const int n = ch.fNumKeys;
        std::copy_backward(ch.fWhen + index, ch.fWhen + n, ch.fWhen + n + 1);
        std::copy_backward(ch.fInterp + index, ch.fInterp + n, ch.fInterp + n + 1);
        std::copy_backward(ch.fVals + index, ch.fVals + n, ch.fVals + n + 1);
        ch.fWhen[index] = frame;
        ch.fVals[index] = v;
        ch.fNumKeys = n + 1;
        ch.PrepareDefaultInterp(frame, ch.fInterp[index]);
        if (index == 0)
            MirrorFirstValue(ch);
    }

    // Keys v at frame in the channel's own key list (the steps of SetValue after
    // the cached value and the active action).
    template <class C>
    static void StoreKeyValue(C& ch, int frame, const typename C::ValueType& v)
    {
        ch.fRefClean = false;
        const int n = ch.fNumKeys;
        if (n <= 0) {
            InsertValue(ch, 0, frame, v);
            ch.fInterp[0].interpMode = INTERP_SMOOTH;
        } else if (frame > ch.fWhen[n - 1]) {
            InsertValue(ch, n, frame, v);
        } else if (frame == ch.fWhen[0]) {
            ch.fVals[0] = v;
            MirrorFirstValue(ch);
        } else if (frame < ch.fWhen[0]) {
            InsertValue(ch, 0, frame, v);
        } else {
            const int k = ch.FindKey(frame);
            if (ch.fWhen[k] == frame)
                ch.fVals[k] = v;
            else
                InsertValue(ch, k + 1, frame, v);
        }
    }

    // The cached value after keying: steps shared by every SetValue.
    template <class C>
    static bool SetValueLead(C& ch, int frame, const typename C::ValueType& v)
    {
        if (frame == ch.fCurFrame && !ch.fMuted)
            ch.value = C::CacheOf(v);
        if (C* active = Active(ch)) {
            active->SetValue(frame, v);
            if (frame != 0)
                return false;
        }
        return true;
    }

    template <class C>
    static void AddKey(C& ch, int frame)
    {
        if (C* active = Active(ch)) {
            active->AddKey(frame);
            return;
        }
        if (frame != 0 && frame == ch.fCurFrame) {
            const typename C::ValueType v = C::ValueOfCache(ch.value);
            ch.SetValue(frame, v);
        } else {
            const typename C::ValueType v = ch.GetValue(frame);
            ch.SetValue(frame, v);
        }
    }

    template <class C>
    static void ResetKey(C& ch, int frame)
    {
        if (C* active = Active(ch)) {
            active->Reset(frame);
            return;
        }
        if (frame != 0)
            ch.fRefClean = false;
        const typename C::ValueType v = ch.GetValue(0);
        ch.SetValue(frame, v);
    }

    // --- Current frame ---

    template <class C>
    static void SetCurFrame(C& ch, int frame, handleMuted muted)
    {
        if (C* active = Active(ch)) {
            active->SetCurFrame(frame, muted);
            ch.value = active->value;
        } else if (SplitCurFrame(ch, frame, muted)) {
        } else {
            const int at = (muted == kMuteHonoured && ch.fMuted) ? 0 : frame;
            ch.value = C::CacheOf(ch.GetValue(at));
        }
        ch.fCurFrame = frame;
    }

    // A split channel takes its value from its dimension channels.
    template <class C>
    static bool SplitCurFrame(C& ch, int frame, handleMuted muted)
    {
        if constexpr (C::kSplittable) {
            const int dims = ch.SplitCount();
            if (dims == 0)
                return false;
            typename C::ValueType v = C::NewSlotValue();
            for (int d = 0; d < dims; ++d) {
                AnimVal* dim = ch.OwnDimension(d);
                dim->SetCurFrame(frame, muted);
                C::SetComponent(v, d, dim->value);
            }
            ch.value = C::CacheOf(v);
            return true;
        }
        return false;
    }

    template <class C>
    static void SetCurFrame(C& ch, int frame, bool reuse, handleMuted muted)
    {
        if (!reuse) {
            ch.fAnimatedState = -1;
            ch.SetCurFrame(frame, muted);
            return;
        }
        if (ch.fAnimatedState == -1) {
            const bool mutedNow = muted == kMuteHonoured && ch.fMuted;
            const int mode = ch.fNumKeys == 1 ? ch.fInterp[0].interpMode : INTERP_NOISY;
            const bool constant = mutedNow || (mode != INTERP_NOISY && mode != INTERP_POSE);
            ch.fAnimatedState = constant ? 0 : 1;
        }
        if (ch.fAnimatedState == 0) {
            ch.value = C::CacheOf(ch.fNumKeys > 0 ? ch.fVals[0] : C::EmptyValue());
            ch.fCurFrame = frame;
        } else {
            ch.SetCurFrame(frame, muted);
        }
    }

    // --- Numeric evaluation (float, vector and colour channels) ---

    template <class C>
    static Value<C> Blend(const Value<C>& a, const Value<C>& b, float f)
    {
        Value<C> r = a;
        for (int c = 0; c < C::kComponents; ++c)
            C::SetComponent(r, c, C::Component(a, c) + f * (C::Component(b, c) - C::Component(a, c)));
        return r;
    }

    // The channel that evaluates for `ch`: the end of its active action chain.
    template <class C>
    static C* Playing(C& ch)
    {
        return static_cast<C*>(ch.EditedChannel());
    }

    template <class C>
    static bool SameValue(const Value<C>& a, const Value<C>& b)
    {
        static_assert(std::is_trivially_copyable_v<Value<C>>);
        return std::memcmp(&a, &b, sizeof(Value<C>)) == 0;
    }

    // Pose key j plays its action from action frame a; the key's own value is the
    // action's start meanwhile. An action whose keys are shown through an active
    // action or split dimensions plays as it stands; one whose first value differs
    // from the key's plays as a copy holding the key's value.
    template <class C>
    [[gnu::noinline]] static Value<C> PoseValue(C& ch, int j, int a)
    {
        const int p = InterpSetting::Nearest(ch.fInterp[j].val1);
        const ChannelEvalDepth depth;
        if (!ValidAction(ch, p) || depth.TooDeep())
            return ch.fVals[j];
        C* action = Action(ch, p);
        if (action->fActiveAction || ShownThroughDimensions(*action) || SameValue<C>(action->fVals[0], ch.fVals[j]))
            return action->GetValue(a);
        C copy(*action);  // private: the action itself is never written
        copy.fVals[0] = ch.fVals[j];
        return copy.GetValue(a);
    }

    template <class C>
    static bool ShownThroughDimensions(const C& ch)
    {
        if constexpr (C::kSplittable)
            return ch.SplitCount() > 0;
        return false;
    }

    // The evaluated value of key j for the neighbour points: a pose key plays.
    template <class C>
    static Value<C> KeyValueAt(C& ch, int j, int frame)
    {
        if (ch.fInterp[j].interpMode != INTERP_POSE)
            return ch.fVals[j];
        const ChannelEvalDepth depth;
        return depth.TooDeep() ? ch.fVals[j] : ch.GetValue(frame);
    }

    // m repetitions completed: the integer part of q, one less for negative q.
    static float Repetitions(long long from, int cycleStart, int keyFrame)
    {
        const long long span = static_cast<long long>(keyFrame) - cycleStart + 1;
        if (span <= 0)
            return 0.0f;
        const float q = static_cast<float>(from - cycleStart) / static_cast<float>(span);
        float m = std::trunc(q);
        if (q < 0.0f)
            m -= 1.0f;
        return m;
    }

    template <class C>
    [[gnu::noinline]] static Value<C> CycleValue(C& ch, int frame, int t, int k, long long countFrom)
    {
        const InterpSetting& s = ch.fInterp[k];
        const int keyFrame = ch.fWhen[k];
        const int c = s.CycleStart(keyFrame);
        const int vt = ch.VirtualTime(t, keyFrame, c);
        const ChannelEvalDepth depth;
        if (vt >= frame || depth.TooDeep())  // only keys out of order map forward
            return ch.fVals[k];
        Value<C> r = ch.GetValue(vt);
        if (C::kAdditiveCycles && s.IsAdditiveCycle()) {
            const float m = Repetitions(countFrom, c, keyFrame);
            if (m != 0.0f) {
                const Value<C> before = ch.GetValue(Saturate(static_cast<long long>(c) - 1));
                for (int i = 0; i < C::kComponents; ++i) {
                    const float rise = C::Component(ch.fVals[k], i) - C::Component(before, i);
                    C::SetComponent(r, i, C::Component(r, i) + m * rise);
                }
            }
        }
        return r;
    }

    template <class C>
    static Value<C> AfterLastKey(C& ch, int frame)
    {
        const int last = ch.fNumKeys - 1;
        const int keyFrame = ch.fWhen[last];
        const InterpSetting& s = ch.fInterp[last];
        const long long since = static_cast<long long>(frame) - keyFrame;
        if (since <= s.hold)
            return ch.fVals[last];
        switch (s.interpMode) {
        case INTERP_POSE:
            return PoseValue(ch, last, Saturate(since + 1));
        case INTERP_CYCLE: {
            const int t = ch.IntervalTime(frame, keyFrame, s);
            return CycleValue(ch, frame, t, last, t);
        }
        case INTERP_NOISY:
            if (!ch.InterpEnabled())
                return ch.fVals[last];
            return ch.AddNoise(ch.fVals[last], static_cast<float>(ch.IntervalTime(frame, keyFrame, s)), s);
        default:
            return ch.fVals[last];
        }
    }

    // A frame counted from a key's frame. The spline and the fractions take
    // their times this way: single precision holds every frame near the key
    // exactly, while frames themselves beyond 2^24 would round together, and
    // the difference of two ints may not fit one.
    static float FromKey(long long frame, int keyFrame)
    {
        return static_cast<float>(frame - keyFrame);
    }

    // The four points of one component for the smooth spline.
    struct Neighbours {
        float xPrev, x0, x1, xNext;
    };

    template <class C>
    static Value<C> Spline(const Neighbours& x, const Value<C>& prev, const Value<C>& y0, const Value<C>& y1,
                           const Value<C>& next, float t)
    {
        Value<C> r = y0;
        for (int c = 0; c < C::kComponents; ++c) {
            C::SetComponent(r, c,
                            PF_Math::SplineInterp4(t, PF_Vector2(x.xPrev, C::Component(prev, c)),
                                                   PF_Vector2(x.x0, C::Component(y0, c)),
                                                   PF_Vector2(x.x1, C::Component(y1, c)),
                                                   PF_Vector2(x.xNext, C::Component(next, c))));
        }
        return r;
    }

    template <class C>
    [[gnu::noinline]] static Value<C> Bezier(const InterpSetting& s, float x0, float x1, const Value<C>& y0,
                                             const Value<C>& y1, float t)
    {
        const float dx = x1 - x0;
        Value<C> r = y0;
        for (int c = 0; c < C::kComponents; ++c) {
            const int slot = C::BezierSlot(c);
            const PF_Vector2 p0(x0, C::Component(y0, c));
            const PF_Vector2 p1(x1, C::Component(y1, c));
            const float a = s.bezierOutPercentage[slot] * dx;
            const float b = -dx * s.bezierInPercentage[slot];
            const float angleOut = s.bezierOutAngle[slot];
            const float angleIn = s.bezierInAngle[slot];
            const PF_Vector2 c1(p0.x + a * std::cos(angleOut), p0.y + a * std::sin(angleOut));
            const PF_Vector2 c2(p1.x + b * std::cos(angleIn), p1.y + b * std::sin(angleIn));
            C::SetComponent(r, c, PF_Math::SplineInterp(t, p0, c1, c2, p1));
        }
        return r;
    }

    template <class C>
    [[gnu::noinline]] static Value<C> PoseBetween(C& ch, int k, int t, long long x0, const Value<C>& y1, float u)
    {
        const int p = InterpSetting::Nearest(ch.fInterp[k].val1);
        if (!ValidAction(ch, p))
            return Blend<C>(ch.fVals[k], y1, u);
        C* action = Action(ch, p);
        if (static_cast<long long>(t) - x0 < action->Duration())
            return PoseValue(ch, k, Saturate(static_cast<long long>(t) - ch.fWhen[k] + 1));
        // The action has ended: a copy of it leads into the next key through one
        // more key.
        const int m = Saturate(static_cast<long long>(ch.fWhen[k + 1]) - x0 + 1);
        const int at = Saturate(static_cast<long long>(t) - x0 + 1);
        const ChannelEvalDepth depth;
        if (depth.TooDeep())
            return ch.fVals[k];
        C* playing = Playing(*action);
        if (playing->HasKey(m))
            return playing->GetValue(at);
        C copy(*playing);  // private: the action itself is never written
        copy.SetValue(m, y1);
        return copy.GetValue(at);
    }

    // The modes built on the smooth spline through the neighbouring keys. Kept out
    // of line so that the common modes evaluate with little stack.
    template <class C>
    [[gnu::noinline]] static Value<C> SmoothFamily(C& ch, int k, int t, float u, const Value<C>& y1)
    {
        const InterpSetting& s = ch.fInterp[k];
        const int h = s.hold;
        const int keyFrame = ch.fWhen[k];
        const int nextFrame = ch.fWhen[k + 1];
        const Value<C>& y0 = ch.fVals[k];
        const long long x0 = static_cast<long long>(keyFrame) + h;
        Neighbours x;
        Value<C> prev = ch.fVals[0];
        x.xPrev = FromKey(h, keyFrame);
        if (k > 0) {
            const long long xp = static_cast<long long>(ch.fWhen[k - 1]) + h;
            x.xPrev = FromKey(xp, keyFrame);
            prev = KeyValueAt(ch, k - 1, Saturate(xp));
        }
        x.x0 = FromKey(x0, keyFrame);
        x.x1 = FromKey(nextFrame, keyFrame);
        Value<C> next = y1;
        if (k + 2 < ch.fNumKeys) {
            x.xNext = FromKey(ch.fWhen[k + 2], keyFrame);
            next = KeyValueAt(ch, k + 2, ch.fWhen[k + 2]);
        } else {
            const long long mirror = 2LL * nextFrame - keyFrame;
            x.xNext = FromKey(mirror, keyFrame);
            next = ch.fInterp[k + 1].interpMode == INTERP_POSE ? KeyValueAt(ch, k + 1, Saturate(mirror)) : y1;
        }
        const Value<C> smooth = Spline<C>(x, prev, y0, y1, next, FromKey(t, keyFrame));
        if (s.interpMode == INTERP_SMOOTH)
            return smooth;
        if (s.interpMode == INTERP_NOISY)
            return ch.AddNoiseBetween(smooth, static_cast<float>(t), s);
        const Value<C> eased = Blend<C>(y0, y1, InterpSetting::Ease(u));
        const float w = InterpSetting::Smoothstep(u);
        if (s.interpMode == INTERP_EASE_IN)
            return Blend<C>(eased, smooth, w);
        return Blend<C>(smooth, eased, w);
    }

    template <class C>
    static Value<C> BetweenKeys(C& ch, int frame, int k)
    {
        const InterpSetting& s = ch.fInterp[k];
        const int h = s.hold;
        const int keyFrame = ch.fWhen[k];
        const int nextFrame = ch.fWhen[k + 1];
        long long start = keyFrame;
        int t = 0;
        if (h <= 0 || s.interpMode == INTERP_CYCLE) {
            t = s.interval <= 1 && !s.stagger ? frame : ch.IntervalTime(frame, keyFrame, s);
        } else {
            start = static_cast<long long>(keyFrame) + h;
            if (start >= frame || start >= nextFrame)
                return ch.fVals[k];
            t = ch.IntervalTime(frame, static_cast<int>(start), s);
        }
        if (t == keyFrame)
            return ch.fVals[k];
        const Value<C>& y0 = ch.fVals[k];
        const Value<C> y1 = KeyValueAt(ch, k + 1, nextFrame);
        if (!ch.InterpEnabled())
            return y0;
        const long long x0 = static_cast<long long>(keyFrame) + h;
        const float tf = static_cast<float>(t);
        const float u = static_cast<float>(t - start) / static_cast<float>(nextFrame - start);
        switch (s.interpMode) {
        case INTERP_SMOOTH:
        case INTERP_NOISY:
        case INTERP_EASE_IN:
        case INTERP_EASE_OUT:
            return SmoothFamily(ch, k, t, u, y1);
        case INTERP_EASE:
            return Blend<C>(y0, y1, InterpSetting::Ease(u));
        case INTERP_STEP:
            return y0;
        case INTERP_CYCLE:
            return CycleValue(ch, frame, t, k, frame);
        case INTERP_POSE:
            return PoseBetween(ch, k, t, x0, y1, u);
        case INTERP_BEZIER:
            return Bezier<C>(s, static_cast<float>(x0), static_cast<float>(nextFrame), y0, y1, tf);
        case INTERP_BOUNCE:
            return Blend<C>(y0, y1, s.Bounce(u));
        case INTERP_ELASTIC:
            return Blend<C>(y0, y1, s.Elastic(u));
        default:
            return Blend<C>(y0, y1, u);
        }
    }

    // The commonest motions need none of BetweenKeys' general steps: linear,
    // smooth, ease or step from key k with no hold, interval or stagger, on a
    // channel without actions (so no key plays a pose). True when key k's segment
    // may take the plain forms; the general steps give the same numbers for it.
    template <class C>
    static bool PlainSegment(const C& ch, const InterpSetting& s)
    {
        return s.hold <= 0 && s.interval <= 1 && !s.stagger && ch.InterpEnabled() && ch.CountActions() == 0;
    }

    // The smooth spline of SmoothFamily for a plain key: the same points, so the
    // same numbers. At either end of the keys the nearest key stands in for the
    // missing neighbour: its value equals the key's, so the spline's flat-tangent
    // rule applies and its frame is never read.
    template <class C>
    static Value<C> PlainSmooth(C& ch, int k, int frame)
    {
        if (k == 0 || k + 2 == ch.fNumKeys) [[unlikely]]
            return PlainSmoothAtEnd(ch, k, frame);
        return SmoothThrough(ch, k - 1, k + 2, k, frame);
    }

    template <class C>
    [[gnu::noinline]] static Value<C> PlainSmoothAtEnd(C& ch, int k, int frame)
    {
        return SmoothThrough(ch, std::max(k - 1, 0), std::min(k + 2, ch.fNumKeys - 1), k, frame);
    }

    template <class C>
    static Value<C> SmoothThrough(C& ch, int before, int after, int k, int frame)
    {
        const int keyFrame = ch.fWhen[k];
        Neighbours x;
        x.xPrev = FromKey(ch.fWhen[before], keyFrame);
        x.x0 = 0.0f;
        x.x1 = FromKey(ch.fWhen[k + 1], keyFrame);
        x.xNext = FromKey(ch.fWhen[after], keyFrame);
        return Spline<C>(x, ch.fVals[before], ch.fVals[k], ch.fVals[k + 1], ch.fVals[after], FromKey(frame, keyFrame));
    }

    // The value at a frame outside the span strictly before the last key: before
    // or on the first key, on the last key, after it, or with no keys at all.
    template <class C>
    [[gnu::noinline]] static Value<C> OutsideKeys(C& ch, int frame)
    {
        const int n = ch.fNumKeys;
        if (n <= 0)
            return C::EmptyValue();
        if (frame <= ch.fWhen[0])
            return ch.fVals[0];
        if (frame > ch.fWhen[n - 1])
            return AfterLastKey(ch, frame);
        return OnKey(ch, n - 1);
    }

    template <class C>
    static Value<C> OnKey(C& ch, int k)
    {
        return ch.fInterp[k].interpMode == INTERP_POSE ? PoseValue(ch, k, 1) : ch.fVals[k];
    }

    template <class C>
    [[gnu::noinline]] static Value<C> OnOrBetweenKeys(C& ch, int frame, int k)
    {
        return ch.fWhen[k] == frame ? OnKey(ch, k) : BetweenKeys(ch, frame, k);
    }

    // The value at a frame from the channel's own keys (no active action, not split).
    // Inline and small for the plain segments; everything else is out of line.
    template <class C>
    static Value<C> EvaluateKeys(C& ch, int frame)
    {
        const int n = ch.fNumKeys;
        if (n <= 1 || frame <= ch.fWhen[0] || frame >= ch.fWhen[n - 1])
            return OutsideKeys(ch, frame);
        const int k = ch.KeyBefore(frame);
        const InterpSetting& s = ch.fInterp[k];
        // On key k itself (u = 0) the plain forms give its value, so they need no
        // test for it, which would be mispredicted on every key frame.
        if (PlainSegment(ch, s)) [[likely]] {
            const auto fraction = [&] {
                return FromKey(frame, ch.fWhen[k]) / FromKey(ch.fWhen[k + 1], ch.fWhen[k]);
            };
            switch (s.interpMode) {
            case INTERP_LINEAR:
                return Blend<C>(ch.fVals[k], ch.fVals[k + 1], fraction());
            case INTERP_SMOOTH:
                return PlainSmooth(ch, k, frame);
            case INTERP_EASE:
                return Blend<C>(ch.fVals[k], ch.fVals[k + 1], InterpSetting::Ease(fraction()));
            case INTERP_STEP:
                return ch.fVals[k];
            default:
                break;
            }
        }
        return OnOrBetweenKeys(ch, frame, k);
    }

    // --- Boolean and string evaluation ---

    template <class C>
    static int NextDiscreteFrame(C& ch, int frame, int k, bool afterLast)
    {
        const InterpSetting& s = ch.fInterp[k];
        const int keyFrame = ch.fWhen[k];
        const int c = s.CycleStart(keyFrame);
        const int sampled = (afterLast && C::kCycleInterval) ? ch.IntervalTime(frame, keyFrame, s) : frame;
        return ch.VirtualTime(sampled, keyFrame, c);
    }

    // Returns the key index whose value is the answer, or -1 with the pose
    // evaluation asked for through poseKey/poseFrame.
    template <class C>
    static int DiscreteKey(C& ch, int frame, int& poseKey, int& poseFrame)
    {
        for (int guard = 0;; ++guard) {
            const int n = ch.fNumKeys;
            if (frame <= ch.fWhen[0])
                return 0;
            const int last = n - 1;
            if (frame > ch.fWhen[last]) {
                const InterpSetting& s = ch.fInterp[last];
                const long long since = static_cast<long long>(frame) - ch.fWhen[last];
                if (since <= s.hold)
                    return last;
                if (s.interpMode == INTERP_POSE) {
                    poseKey = last;
                    poseFrame = Saturate(since + 1);
                    return -1;
                }
                if (s.interpMode != INTERP_CYCLE)
                    return last;
                const int next = NextDiscreteFrame(ch, frame, last, true);
                if (next >= frame || guard > kMaxChannelEvalDepth)
                    return last;
                frame = next;
                continue;
            }
            const int k = ch.FindKey(frame);
            const InterpSetting& s = ch.fInterp[k];
            if (ch.fWhen[k] == frame) {
                if (s.interpMode != INTERP_POSE)
                    return k;
                poseKey = k;
                poseFrame = 1;
                return -1;
            }
            if (s.interpMode == INTERP_POSE) {
                poseKey = k;
                poseFrame = Saturate(static_cast<long long>(frame) - ch.fWhen[k] + 1);
                return -1;
            }
            if (s.interpMode != INTERP_CYCLE)
                return k;
            const int next = NextDiscreteFrame(ch, frame, k, false);
            if (next >= frame || guard > kMaxChannelEvalDepth)
                return k;
            frame = next;
        }
    }

    // The value at a frame of a boolean or string channel, with `first` standing
    // for its first key's value (a pose key's value while its action plays); null
    // when the channel has no keys. Points into the channel's or an action's keys.
    template <class C>
    static const Value<C>* DiscreteValue(C& ch, int frame, const Value<C>& first)
    {
        if (C* active = Active(ch))
            return DiscreteValue(*active, frame, active->fVals[0]);
        if (ch.fNumKeys <= 0)
            return nullptr;
        int poseKey = 0;
        int poseFrame = 0;
        const int k = DiscreteKey(ch, frame, poseKey, poseFrame);
        if (k >= 0)
            return k == 0 ? &first : &ch.fVals[k];
        const Value<C>& keyValue = poseKey == 0 ? first : ch.fVals[poseKey];
        const int p = InterpSetting::Nearest(ch.fInterp[poseKey].val1);
        const ChannelEvalDepth depth;
        if (!ValidAction(ch, p) || depth.TooDeep())
            return &keyValue;
        return DiscreteValue(*Action(ch, p), poseFrame, keyValue);
    }

    // --- Actions into the timeline ---

    // The action named `name` (the channel itself for an empty name) and the
    // target of an insertion.
    template <class C>
    static C* PoseSource(C& ch, const char* name)
    {
        if (!name || !*name)
            return &ch;
        const int index = ch.FindAction(name);
        return index >= 0 ? Action(ch, index) : nullptr;
    }

    // Frames and settings of the source's keys after its frame-0 key.
    static std::vector<std::pair<int, InterpSetting>> SourceKeys(AnimChannel* source)
    {
        const AnimChannel* keys = source->EditedChannel();
        std::vector<std::pair<int, InterpSetting>> list;
        for (int j = 1; j < keys->fNumKeys; ++j)
            list.emplace_back(keys->fWhen[j], keys->fInterp[j]);
        return list;
    }

    template <class C>
    static void InsertPose(C& ch, const char* name, int frame)
    {
        C* source = PoseSource(ch, name);
        C* target = Active(ch) ? Active(ch) : &ch;
        if (!source)
            return;
        const int d = source->Duration();
        if (d <= 0)
            return;
        ch.fRefClean = false;
        if constexpr (C::kSplittable)
            source->SyncSplitDimensionsBack();
        AnimChannel* saved = ch.fActiveAction;
        ch.fActiveAction = nullptr;
        const long long first = static_cast<long long>(frame) + 1;
        const long long last = static_cast<long long>(frame) + d - 2;
        AnimChannel* edited = target->EditedChannel();
        for (int i = edited->fNumKeys - 1; i >= 0; --i) {
            if (i < edited->fNumKeys && edited->fWhen[i] >= first && edited->fWhen[i] <= last)
                target->DeleteKey(edited->fWhen[i]);
        }
        if (frame >= 2 && d >= 2)
            target->AddKey(frame - 1);
        // The keys are taken first: the source may be the target itself.
        const std::vector<std::pair<int, InterpSetting>> keys = SourceKeys(source);
        for (const auto& [w, setting] : keys) {
            const int at = Saturate(static_cast<long long>(frame) + w - 1);
            const Value<C> v = source->GetValue(w);
            target->SetValue(at, v);
            target->SetKeyInterp(at, setting);
        }
        ch.fActiveAction = saved;
    }

    // Adds weight times the action's values; `combine` makes the new value from
    // the target's value and the action's.
    template <class C, class Combine>
    static void AddPose(C& ch, const char* name, int frame, Combine combine)
    {
        C* source = PoseSource(ch, name);
        C* target = Active(ch) ? Active(ch) : &ch;
        ch.fRefClean = false;
        if (!source)
            return;
        if (source->Duration() <= 0)
            return;
        AnimChannel* saved = ch.fActiveAction;
        ch.fActiveAction = nullptr;
        if (source == &ch) {
            const Value<C> add = ch.GetValue(0);
            target->SetValue(frame, combine(target->GetValue(frame), add));
        } else {
            for (const auto& key : SourceKeys(source)) {
                const int w = key.first;
                const int at = Saturate(static_cast<long long>(frame) + w - 1);
                const Value<C> add = source->GetValue(w);
                target->SetValue(at, combine(target->GetValue(at), add));
            }
        }
        ch.fActiveAction = saved;
    }
};

// --- Split dimensions of the vector channels ---

struct SplitOps {
    template <class C>
    static typename C::ValueType GetValue(C& ch, int frame)
    {
        if (ch.fActiveAction)
            return static_cast<C*>(ch.fActiveAction)->GetValue(frame);
        if (const int dims = ch.SplitCount()) {
            typename C::ValueType v;
            for (int d = 0; d < dims; ++d)
                C::SetComponent(v, d, ch.OwnDimension(d)->GetValue(frame));
            return v;
        }
        return ChannelOps::EvaluateKeys(ch, frame);
    }

    template <class C>
    static void SetValue(C& ch, int frame, const typename C::ValueType& v)
    {
        if (!ChannelOps::SetValueLead(ch, frame, v))
            return;
        ch.fRefClean = false;
        if (const int dims = ch.SplitCount()) {
            // A component within 0.001 of what its dimension shows is not keyed.
            for (int d = 0; d < dims; ++d) {
                AnimVal* dim = ch.OwnDimension(d);
                const float component = C::Component(v, d);
                if (std::fabs(component - dim->value) >= 0.001f)
                    dim->SetValue(frame, component);
            }
            if (frame != 0)
                return;
        }
        ChannelOps::StoreKeyValue(ch, frame, v);
    }

    template <class C>
    static int Duration(C& ch)
    {
        if (ch.fActiveAction)
            return ch.fActiveAction->Duration();
        if (const int dims = ch.SplitCount()) {
            int longest = ch.OwnDimension(0)->Duration();
            for (int d = 1; d < dims; ++d)
                longest = std::max(longest, ch.OwnDimension(d)->Duration());
            return longest;
        }
        return ch.AnimChannel::Duration();
    }

    // Slot `to` of `target`'s handles from slot `from` of `source`, limited.
    static void CopyHandles(InterpSetting& target, int to, const InterpSetting& source, int from)
    {
        target.bezierOutAngle[to] = InterpSetting::LimitAngle(source.BezierOutAngle(from));
        target.bezierInAngle[to] = InterpSetting::LimitAngle(source.BezierInAngle(from));
        target.bezierOutPercentage[to] = InterpSetting::LimitPercentage(source.BezierOutPercentage(from));
        target.bezierInPercentage[to] = InterpSetting::LimitPercentage(source.BezierInPercentage(from));
    }

    template <class C>
    static void Split(C& ch, bool split)
    {
        if (ch.fActiveAction) {
            static_cast<C*>(ch.fActiveAction)->SplitDimensions(split);
            return;
        }
        if (ch.fSplit == split)
            return;
        if (!split)
            ch.SyncSplitDimensionsBack();
        ch.fSplit = split;
        for (int d = 0; d < C::kComponents; ++d) {
            AnimVal*& dim = ch.DimSlot(d);
            if (split && !dim) {
                dim = new AnimVal();
            } else if (!split && dim) {
                delete dim;
                dim = nullptr;
            }
        }
        if (!split)
            return;
        const int n = ch.fNumKeys;
        for (int d = 0; d < C::kComponents; ++d) {
            ch.DimSlot(d)->Mute(ch.fMuted);
            ch.DimSlot(d)->SetRefClean(ch.fRefClean);
        }
        for (int i = 0; i < n; ++i) {
            const int w = ch.GetKeyWhen(i);
            const typename C::ValueType v = ch.GetValueByID(i);
            InterpSetting s;
            ch.GetKeyInterpByID(i, s);
            for (int d = 0; d < C::kComponents; ++d)
                ch.DimSlot(d)->SetValue(w, C::Component(v, d));
            for (int d = 0; d < C::kComponents; ++d) {
                InterpSetting t = s;
                if (t.interpMode == INTERP_BEZIER)
                    CopyHandles(t, 0, s, d);
                ch.DimSlot(d)->SetKeyInterp(w, t);
            }
        }
    }

    // Rebuilds the channel's own keys from its dimension channels: the union of
    // their key frames (and frame 0), each component from its own dimension.
    template <class C>
    static void SyncBack(C& ch)
    {
        if (ch.fActiveAction) {
            ch.fActiveAction->SyncSplitDimensionsBack();
            return;
        }
        if (!ch.fSplit)
            return;
        ch.fSplit = false;
        ch.Clear(0);
        bool firstPass = true;
        for (int d = C::kComponents - 1; d >= 0; --d) {
            AnimVal* dim = ch.DimSlot(d);
            if (!dim)
                continue;
            const int count = dim->CountKeys();
            for (int k = 0; k < count; ++k) {
                const int w = dim->GetKeyWhen(k);
                typename C::ValueType v = ch.GetValue(w);
                for (int e = 0; e < C::kComponents; ++e) {
                    if (AnimVal* other = ch.DimSlot(e))
                        C::SetComponent(v, e, e == d ? dim->GetValueByID(k) : other->GetValue(w));
                }
                const bool prior = !firstPass && ch.HasKey(w) && ch.IsKeySelected(w);
                InterpSetting s;
                dim->GetKeyInterpByID(k, s);
                ch.SetValue(w, v);
                if (s.interpMode == INTERP_BEZIER) {
                    InterpSetting written;
                    ch.GetKeyInterp(w, written);
                    const InterpSetting own = s;
                    CopyHandles(s, d, own, 0);
                    for (int j = d + 1; j < C::kComponents; ++j)
                        CopyHandles(s, j, written, j);
                }
                ch.SetKeyInterp(w, s);
                if (prior)
                    ch.SetKeySelected(w, true);
            }
            firstPass = false;
        }
        bool muted = true;
        bool clean = true;
        for (int d = 0; d < C::kComponents; ++d) {
            if (AnimVal* dim = ch.DimSlot(d)) {
                muted = muted && dim->fMuted;
                clean = clean && dim->fRefClean;
            }
        }
        ch.Mute(muted);
        ch.SetRefClean(clean);
        ch.fSplit = true;
    }

    template <class C>
    static AnimVal* DimensionChannel(C& ch, int d)
    {
        C* e = static_cast<C*>(ch.EditedChannel());
        if (!e->fSplit || d < 0 || d >= C::kComponents)
            return nullptr;
        return e->DimSlot(d);
    }

    // Keys at frame - 1 and frame, so that the pose starts from the motion as it
    // is; setting each value one up and back makes split dimensions key it too.
    template <class C>
    static void LeadIntoPose(C& ch, const char* name, int frame)
    {
        AnimChannel* source = (name && *name) ? nullptr : &ch;
        if (name && *name) {
            const int index = ch.FindAction(name);
            source = index >= 0 ? ch.ActionAt(index) : nullptr;
        }
        if (!source || source->Duration() <= 0)
            return;
        source->SyncSplitDimensionsBack();
        const int before = ChannelOps::Saturate(static_cast<long long>(frame) - 1);
        const typename C::ValueType b = ch.GetValue(before);
        const typename C::ValueType c = ch.GetValue(frame);
        if (frame >= 2) {
            ch.SetValue(before, Raised<C>(b));
            ch.SetValue(before, b);
        }
        ch.SetValue(frame, Raised<C>(c));
        ch.SetValue(frame, c);
    }

    template <class C>
    static typename C::ValueType Raised(typename C::ValueType v)
    {
        for (int d = 0; d < C::kComponents; ++d)
            C::SetComponent(v, d, C::Component(v, d) + 1.0f);
        return v;
    }

    // The "split" array of the JSON form: one dimension channel per component;
    // entries past the channel's components are read over and dropped.
    template <class C, class Reader>
    static void ReadSplit(C& ch, const Reader& reader, bool withActions)
    {
        ch.fSplit = false;
        ch.DeleteDimensions();
        // The callbacks go by reference: std::function allocates nothing for them
        // (most channels have no "split").
        const auto readEntry = [&](unsigned int i) {
            const auto readDimension = [&] {
                if (i >= static_cast<unsigned int>(C::kComponents))
                    return;
                ch.SplitDimensions(true);
                ch.DimSlot(static_cast<int>(i))->Load(reader, withActions, false);
            };
            reader.readObject(true, std::cref(readDimension));
        };
        reader.readArray("split", false, std::cref(readEntry));
    }

    template <class C>
    static void CopySplit(C& dst, const C& src)
    {
        for (int d = 0; d < C::kComponents; ++d) {
            delete dst.DimSlot(d);
            dst.DimSlot(d) = nullptr;
        }
        dst.fSplit = src.fSplit;
        if (!src.fSplit)
            return;
        for (int d = 0; d < C::kComponents; ++d) {
            AnimVal* dim = const_cast<C&>(src).DimSlot(d);
            dst.DimSlot(d) = dim ? static_cast<AnimVal*>(dim->Clone()) : nullptr;
        }
    }
};
