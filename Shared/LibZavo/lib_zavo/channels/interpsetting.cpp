/*
 * Holds how one key leads to the next: it computes the eased, bouncing, elastic and cycling curves
 * and stores the record as text tokens or as JSON. The meaning of val1 and val2 depends on
 * interpMode, so the mode is read first in both forms. Bezier handles pass through the same limits
 * whether they come from a setter or a load. Both Save methods get a pose key's index from one
 * helper, which can change the record itself, so saving is not free of side effects.
 */
#include "interpsetting.h"

#include "animchannel.h"
#include "channeltextio.h"
#include "pf_iostream.h"
#include "pf_numbertext.h"
#include "workersettings.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/interpsetting.cpp";

namespace {

constexpr float kHalfPi = 1.5707964f;
// An additive cycle is marked by this value in whichever of val1 and val2 the cycle leaves unused.
// It is tested against the looser bound below, so a value that is slightly off still counts.
constexpr float kAdditiveMark = -1000000.0f;
constexpr float kAdditiveBelow = -900000.0f;
// Slightly below zero, so that a start frame of 0 with a small rounding error still counts as an
// absolute start.
constexpr float kAbsoluteStartAbove = -1e-6f;
constexpr float kDefaultPercentage = 0.25f;

// Legacy text: the first version that carries each field.
constexpr int kVersionHandles = 37;
constexpr int kVersionInterval = 35;
constexpr int kVersionHold = 34;
constexpr int kVersionTags = 36;
// Stagger came in after tags by version but stands before them in the stream, so the order of the
// tokens cannot be derived from these numbers.
constexpr int kVersionStagger = 40;

// Dimensions other than -1, 0, 1 and 2 are ignored, which keeps writes inside the three-element
// arrays.
template <typename Setter>
void ForDimensions(int dim, Setter set)
{
    if (dim == -1) {
        for (int d = 0; d < 3; ++d)
            set(d);
    } else if (dim >= 0 && dim < 3) {
        set(dim);
    }
}

// Reading has no "all dimensions" form: -1 is invalid here, and the getters answer it with their
// defaults.
bool ValidDim(int dim)
{
    return dim >= 0 && dim < 3;
}

// The action index a pose key writes: with `skipEmptyActions`, empty actions are
// left out of the stream, so the index counts only the written ones; a key whose
// own action is empty becomes a smooth key.
int WrittenPoseIndex(InterpSetting& s, AnimChannel* channel, bool skipEmptyActions)
{
    // A negative index names no action and is returned as it is, as is any index when there is no
    // channel or nothing is skipped.
    int p = InterpSetting::Nearest(s.val1);
    if (!channel || !skipEmptyActions || p < 0)
        return p;
    const int count = channel->CountActions();
    if (p < count && channel->ActionAt(p)->Duration() < 1) {
        // Changes the caller's record, not a copy, so the key stays smooth after the save.
        s.interpMode = INTERP_SMOOTH;
        return p;
    }
    if (p > 0) {
        int empty = 0;
        // With action durations 10, 0 and 5, a key on index 2 has one empty action before it and
        // is written as 1. The test against count covers an index past the last action.
        for (int i = 0; i < p && i < count; ++i) {
            if (channel->ActionAt(i)->Duration() < 1)
                ++empty;
        }
        p -= empty;
    }
    return p;
}

// The trailing space ends the token; without it the digits of two neighbouring numbers would run
// together.
void WriteIntToken(PF_IoStream* stream, int value)
{
    ChannelTextIo::WriteInt(stream, value);
    ChannelTextIo::WriteText(stream, " ");
}

void WriteFloatToken(PF_IoStream* stream, float value)
{
    ChannelTextIo::WriteFloat(stream, value);
    ChannelTextIo::WriteText(stream, " ");
}

}  // namespace

void InterpSetting::Reset()
{
    interpMode = INTERP_SMOOTH;
    val1 = 0.1f;
    val2 = 0.5f;
    // Taken from the settings at the moment of the reset, so records made at different times can
    // differ here.
    interval = WorkerSettings::NewKeyInterval();
    hold = 0;
    stagger = false;
    tags = 0;
    flags = 0;
    // Handles are set although the mode is smooth, so a key later switched to Bezier starts with
    // valid flat handles.
    for (int d = 0; d < 3; ++d) {
        bezierOutAngle[d] = 0.0f;
        bezierInAngle[d] = 0.0f;
        bezierOutPercentage[d] = kDefaultPercentage;
        bezierInPercentage[d] = kDefaultPercentage;
    }
}

// With an absolute start in val2, val1 is free to hold the mark. With a relative start, val2 only
// has to be negative, so the mark sits there.
bool InterpSetting::IsAdditiveCycle() const
{
    if (interpMode != INTERP_CYCLE)
        return false;
    return val2 > kAbsoluteStartAbove ? val1 < kAdditiveBelow : val2 < kAdditiveBelow;
}

void InterpSetting::SetAdditiveCycle()
{
    if (interpMode != INTERP_CYCLE)
        return;
    // The mark replaces the unused parameter and keeps the kind of start: with val1 12 and val2
    // -1, val2 becomes -1000000, which is still negative, so the start remains 12 frames before
    // the key.
    if (val2 > kAbsoluteStartAbove)
        val1 = kAdditiveMark;
    else
        val2 = kAdditiveMark;
}

// The stored angle survives a change to another mode and is only masked here, so returning to
// Bezier brings it back.
float InterpSetting::BezierOutAngle(int dim) const
{
    return interpMode == INTERP_BEZIER && ValidDim(dim) ? bezierOutAngle[dim] : 0.0f;
}

float InterpSetting::BezierInAngle(int dim) const
{
    return interpMode == INTERP_BEZIER && ValidDim(dim) ? bezierInAngle[dim] : 0.0f;
}

float InterpSetting::BezierOutPercentage(int dim) const
{
    return interpMode == INTERP_BEZIER && ValidDim(dim) ? bezierOutPercentage[dim] : kDefaultPercentage;
}

float InterpSetting::BezierInPercentage(int dim) const
{
    return interpMode == INTERP_BEZIER && ValidDim(dim) ? bezierInPercentage[dim] : kDefaultPercentage;
}

// Outside Bezier mode the call does nothing, so the mode must be set before the handles.
void InterpSetting::SetBezierOutAngle(int dim, float angle)
{
    if (interpMode == INTERP_BEZIER)
        ForDimensions(dim, [&](int d) { bezierOutAngle[d] = LimitAngle(angle); });
}

void InterpSetting::SetBezierInAngle(int dim, float angle)
{
    if (interpMode == INTERP_BEZIER)
        ForDimensions(dim, [&](int d) { bezierInAngle[d] = LimitAngle(angle); });
}

void InterpSetting::SetBezierOutPercentage(int dim, float percentage)
{
    if (interpMode == INTERP_BEZIER)
        ForDimensions(dim, [&](int d) { bezierOutPercentage[d] = LimitPercentage(percentage); });
}

void InterpSetting::SetBezierInPercentage(int dim, float percentage)
{
    if (interpMode == INTERP_BEZIER)
        ForDimensions(dim, [&](int d) { bezierInPercentage[d] = LimitPercentage(percentage); });
}

float InterpSetting::LimitAngle(float angle)
{
    // A handle without a direction lies flat, as a saved one reads back.
    if (std::isnan(angle))
        return 0.0f;
    if (angle < -kHalfPi)
        return -kHalfPi;
    if (angle > kHalfPi)
        return kHalfPi;
    return angle;
}

// The sign is dropped, so -0.4 becomes 0.4. NaN fails the comparison and becomes 1.
float InterpSetting::LimitPercentage(float percentage)
{
    const float p = std::fabs(percentage);
    return p < 1.0f ? p : 1.0f;
}

void InterpSetting::LimitHandles()
{
    for (int d = 0; d < 3; ++d) {
        bezierOutAngle[d] = LimitAngle(bezierOutAngle[d]);
        bezierInAngle[d] = LimitAngle(bezierInAngle[d]);
        bezierOutPercentage[d] = LimitPercentage(bezierOutPercentage[d]);
        bezierInPercentage[d] = LimitPercentage(bezierInPercentage[d]);
    }
}

// Both signs round by adding a half to a positive amount: 2.5 gives 3 and -2.5 gives -3. The sum
// is made in double because in float the value just below 0.5 would round up to 1.
int InterpSetting::Nearest(float v)
{
    const double d = v;
    return d > 0.0 ? PF_NumberText::SaturatedInt(d + 0.5) : -PF_NumberText::SaturatedInt(0.5 - d);
}

float InterpSetting::Smoothstep(float u)
{
    return 3.0f * u * u - 2.0f * u * u * u;
}

// Flatter at both ends than a single pass: at u = 0.25 one smoothstep gives 0.156 and the second
// about 0.066.
float InterpSetting::Ease(float u)
{
    return Smoothstep(Smoothstep(u));
}

// Bounce counts come from documents; beyond this many the bounces are far below
// anything visible, and the count bounds the loop.
static constexpr int kMaxBounces = 1000;

// val1 is the number of bounces, 3 if not positive, and val2 the height kept by each bounce. The
// curve is a half-width fall to the target followed by arcs that shrink in width and height.
float InterpSetting::Bounce(float u) const
{
    int bounces = Nearest(val1);
    if (bounces <= 0)
        bounces = 3;
    bounces = std::min(bounces, kMaxBounces);
    // A height that is no number or infinite (a script's) bounces as an unset one.
    const float r = val2 >= 1e-6f && std::isfinite(val2) ? val2 : 0.5f;
    // With 4 bounces w is 0.5, so the fall ends at u = 0.25. Only a single bounce gives w = 1, and
    // then the loop does not run, so its division by 1 - w never meets zero.
    const float w = std::sqrt(1.0f / static_cast<float>(bounces));
    if (u <= w / 2.0f) {
        const float fall = 2.0f * u / w;
        return fall * fall;
    }
    // Rescales the time after the fall to 0..1. Each turn of the loop either finds the arc that
    // holds v or removes that arc, stretches the remainder back to 0..1 and lowers the height;
    // what is left after the last turn is the final arc.
    float v = (u - w / 2.0f) / (1.0f - w / 2.0f);
    float a = r;
    for (int i = 0; i < bounces - 1; ++i) {
        if (v <= w) {
            v = v / w;
            break;
        }
        v = (v - w) / (1.0f - w);
        a = a * r;
    }
    // A parabola that touches the target at both ends. With 4 bounces and height 0.5, u = 0.4375
    // gives v = 0.25, the middle of the first arc, and the result is 0.5; the middle of the second
    // arc gives 0.75.
    const float arc = 2.0f * v - 1.0f;
    return 1.0f - a * (1.0f - arc * arc);
}

// val1 is the oscillation count, with 10000 added for the reversed form: 10003 means 3, reversed.
// A count of zero or less becomes 4. val2 sets how slowly the swing dies away.
float InterpSetting::Elastic(float u) const
{
    constexpr float kPi = 3.14159265358979f;
    constexpr int kReversed = 10000;
    const int m = Nearest(val1);
    int c = m > kReversed ? m - kReversed : m;
    if (c <= 0)
        c = 4;
    const float cf = static_cast<float>(c);
    // Both branches come to c * pi + pi / 2, which makes the sine zero at u = 1, so the curve ends
    // on the target. At u = 0 the sine is -1 and the curve starts at 0.
    const float w = (c % 2 != 0) ? (cf + 1.0f) * kPi + kPi / 2.0f - kPi : cf * kPi + kPi / 2.0f;
    const float d = val2 < 1e-6f ? 3.0f : 3.0f * val2;
    float base = 2.0f;
    if (d > 1.0001f)
        base = 2.0f - d / 10.0f;
    else if (d < 0.9999f)
        base = 3.0f - d;
    // A large val2 would take the base below 1, and the swing would then grow with u instead of
    // fading.
    base = std::max(base, 1.0f);
    // The reversed form runs time backwards here and flips the result in the return, so it still
    // goes from 0 to 1.
    if (m > kReversed)
        u = 1.0f - u;
    const float g = 1.0f + std::pow(base, -10.0f * u) * std::sin(w * u + 3.0f * kPi / 2.0f);
    return m > kReversed ? 1.0f - g : g;
}

// val2 holds the start frame itself unless it is negative; then val1 counts frames back from the
// key, so key frame 30 with val1 12 starts at 18.
int InterpSetting::CycleStart(int keyFrame) const
{
    if (val2 > kAbsoluteStartAbove)
        return Nearest(val2);
    // The difference of two ints can leave the int range, so it is taken in 64 bits and limited
    // afterwards.
    const long long start = static_cast<long long>(keyFrame) - Nearest(val1);
    return PF_NumberText::SaturatedInt(static_cast<double>(start));
}

// Tokens carry no names, so this order and these conditions must match the text Save exactly. A
// failure leaves the fields read so far changed.
bool InterpSetting::Load(PF_IoStream* stream, int dimensions)
{
    const int version = stream->fVersion;
    if (!ChannelTextIo::ReadInt(stream, &interpMode) || !ChannelTextIo::ReadFloat(stream, &val1) ||
        !ChannelTextIo::ReadFloat(stream, &val2))
        return CHANNEL_READ_ERROR(stream);
    if (version >= kVersionHandles && interpMode == INTERP_BEZIER) {
        // Dimensions the channel does not store keep the values the record had before.
        for (int d = 0; d < dimensions && d < 3; ++d) {
            if (!ChannelTextIo::ReadFloat(stream, &bezierOutAngle[d]) ||
                !ChannelTextIo::ReadFloat(stream, &bezierInAngle[d]) ||
                !ChannelTextIo::ReadFloat(stream, &bezierOutPercentage[d]) ||
                !ChannelTextIo::ReadFloat(stream, &bezierInPercentage[d]))
                return CHANNEL_READ_ERROR(stream);
        }
        LimitHandles();
    }
    if (version >= kVersionInterval && !ChannelTextIo::ReadInt(stream, &interval))
        return CHANNEL_READ_ERROR(stream);
    if (version >= kVersionHold && !ChannelTextIo::ReadInt(stream, &hold))
        return CHANNEL_READ_ERROR(stream);
    if (version >= kVersionStagger) {
        int on = 0;
        if (!ChannelTextIo::ReadInt(stream, &on))
            return CHANNEL_READ_ERROR(stream);
        stagger = on != 0;
    }
    if (version >= kVersionTags && !ChannelTextIo::ReadInt(stream, &tags))
        return CHANNEL_READ_ERROR(stream);
    if (!stream->IsDiskFile()) {
        int bits = 0;
        if (!ChannelTextIo::ReadInt(stream, &bits))
            return CHANNEL_READ_ERROR(stream);
        // Limited before the narrowing, since a cast alone would wrap 300 to 44.
        flags = static_cast<uint8_t>(bits < 0 ? 0 : (bits > 255 ? 255 : bits));
    }
    return true;
}

// Fields follow the reader's version thresholds exactly, so every version written
// here reads back.
void InterpSetting::Save(PF_IoStream* stream, int dimensions, AnimChannel* channel, bool skipEmptyActions)
{
    const int version = stream->fVersion;
    if (interpMode == INTERP_POSE) {
        // Must run before the mode is written, because it may turn this key into a smooth one.
        const int index = WrittenPoseIndex(*this, channel, skipEmptyActions);
        WriteIntToken(stream, interpMode);
        // Written as an integer although Load reads this token as a float, which accepts integers
        // too.
        WriteIntToken(stream, index);
    } else {
        WriteIntToken(stream, interpMode);
        WriteFloatToken(stream, val1);
    }
    WriteFloatToken(stream, val2);
    if (version >= kVersionHandles && interpMode == INTERP_BEZIER) {
        for (int d = 0; d < dimensions && d < 3; ++d) {
            WriteFloatToken(stream, bezierOutAngle[d]);
            WriteFloatToken(stream, bezierInAngle[d]);
            WriteFloatToken(stream, bezierOutPercentage[d]);
            WriteFloatToken(stream, bezierInPercentage[d]);
        }
    }
    if (version >= kVersionInterval)
        WriteIntToken(stream, interval);
    if (version >= kVersionHold)
        WriteIntToken(stream, hold);
    if (version >= kVersionStagger)
        WriteIntToken(stream, stagger ? 1 : 0);
    if (version >= kVersionTags)
        WriteIntToken(stream, tags);
    if (!stream->IsDiskFile())
        WriteIntToken(stream, flags);
}

// --- JSON ---

void InterpSetting::Save(ZavoDocWriter& writer, int dims, AnimChannel* channel, bool fileSave)
{
    writer.startObject();
    if (interpMode == INTERP_POSE) {
        // The index comes first here as well, so that "im" shows the mode after a possible change
        // to smooth.
        const int index = WrittenPoseIndex(*this, channel, fileSave);
        writer.writeValue("im", interpMode);
        writer.writeValue("v1", static_cast<float>(index));
    } else {
        writer.writeValue("im", interpMode);
        writer.writeValue("v1", val1);
    }
    writer.writeValue("v2", val2);
    if (interpMode == INTERP_BEZIER) {
        writer.writeKey("b");
        writer.startArray();
        for (int d = 0; d < dims && d < 3; ++d) {
            writer.startObject();
            writer.writeValue("ao", bezierOutAngle[d]);
            writer.writeValue("ai", bezierInAngle[d]);
            writer.writeValue("po", bezierOutPercentage[d]);
            writer.writeValue("pi", bezierInPercentage[d]);
            writer.endObject();
        }
        writer.endArray();
    }
    writer.writeValue("in", interval);
    writer.writeValue("h", hold);
    writer.writeValue("s", stagger);
    writer.writeValue("t", tags);
    // Load makes the same test on the reader's path, so flags such as the selection stay out of
    // documents that have one.
    if (writer.fDocPath.IsEmpty())
        writer.writeValue("f", static_cast<int>(flags));
    writer.endObject();
}

void InterpSetting::Load(const ZavoDocReader& reader)
{
    // The mode comes first because it decides whether the handles are read; if "im" is absent, the
    // mode already in the record decides.
    reader.readValue("im", interpMode, false);
    reader.readValue("v1", val1, false);
    reader.readValue("v2", val2, false);
    if (interpMode == INTERP_BEZIER) {
        reader.readArray("b", false, [&](unsigned int i) {
            // Surplus elements are skipped, as the index goes straight into arrays of three.
            if (i >= 3)
                return;
            reader.readObject(true, [&] {
                reader.readValue("ao", bezierOutAngle[i], false);
                reader.readValue("ai", bezierInAngle[i], false);
                reader.readValue("po", bezierOutPercentage[i], false);
                reader.readValue("pi", bezierInPercentage[i], false);
            });
        });
        // Runs after the whole array, so handles missing from the JSON are limited along with
        // those just read.
        LimitHandles();
    }
    reader.readValue("in", interval, false);
    reader.readValue("h", hold, false);
    reader.readValue("s", stagger, false);
    reader.readValue("t", tags, false);
    if (reader.fDocPath.IsEmpty())
        reader.readValue("f", flags, false);
}
