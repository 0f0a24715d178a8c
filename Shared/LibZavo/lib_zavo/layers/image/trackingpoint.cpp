/*
 * Keeps one tracked movie point: its settings, the state of its tracking run and its animated
 * position, along with the comparison that tells how far two image windows differ. BeginTracking
 * prepares a run by turning the animated position at a frame into whole pixels and deleting later
 * keys that are not linear. A legacy text record and a JSON object carry the same fields; the text
 * record goes by position alone, so its Save and Load must change together. Both Load functions
 * clamp radii and points afterwards, whatever was read.
 */
#include "trackingpoint.h"

#include "channeltextio.h"
#include "pf_image.h"
#include "pf_iostream.h"
#include "saturatedframe.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSourceFile = "lib_zavo/trackingpoint";
constexpr int kLinear = TrackingPoint::kLinearInterpolation;

// The blank goes in front, so that a value can follow the quoted name or another value without
// running into it.
void WriteInt(PF_IoStream* stream, int value)
{
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteInt(stream, value);
}

void WriteBool(PF_IoStream* stream, bool value)
{
    ChannelTextIo::WriteText(stream, value ? " true" : " false");
}

void WritePoint(PF_IoStream* stream, const PF_Point& p)
{
    ChannelTextIo::WriteText(stream, " ");
    stream->Write(p);
}

// Leaves *p untouched unless both numbers could be read.
bool ReadPoint(PF_IoStream* stream, PF_Point* p)
{
    int x = 0;
    int y = 0;
    if (!ChannelTextIo::ReadInt(stream, &x) || !ChannelTextIo::ReadInt(stream, &y))
        return false;
    *p = PF_Point(x, y);
    return true;
}

// Reads into a copy that starts at the present position, so a key that is not read leaves the
// point as it was.
void ReadJSONPoint(const ZavoDocReader& reader, const char* key, PF_Point& point)
{
    PF_Point read(point.x, point.y);
    if (reader.readValue(key, read, false))
        point = read;
}

}  // namespace

TrackingPoint::~TrackingPoint()
{
    // The body of a destructor runs before the members go, so the mark is released while the
    // object is still whole.
    fScriptMark.Release(this, sizeof(*this));
}

// fLastFrame is declared before fStartFrame and is therefore initialised first, so the
// initialisers use the parameter and not the member. A point starting at frame 10 gets 1000010 as
// its last frame and the position (0, 0) at frame 10.
TrackingPoint::TrackingPoint(int startFrame)
    : fLastFrame(UnlimitedFrom(startFrame)), fStartFrame(startFrame), fLastUpdateFrame(startFrame)
{
    fAnimPos.SetCurFrame(startFrame, kMuteIgnored);
    fAnimPos.SetValue(startFrame, PF_Vector2(0.0f, 0.0f));
}

// A null name becomes the empty name.
void TrackingPoint::SetName(const char* name)
{
    std::string text = name ? name : "";
    std::erase(text, '"');
    fName = PF_String(text.c_str());
}

void TrackingPoint::ClampRadii()
{
    // A radius of 0 is allowed and leaves a window of one pixel; 511 gives one 1023 pixels wide.
    fCompareRadius = std::clamp(fCompareRadius, 0, kMaxRadius);
    fSearchRadius = std::clamp(fSearchRadius, 0, kMaxRadius);
}

void TrackingPoint::ClampPoints()
{
    for (PF_Point* p : {&fStartPoint, &fCurrentPoint, &fLastPoint})
        *p = PF_Point(std::clamp(p->x, -kFarPixel, kFarPixel), std::clamp(p->y, -kFarPixel, kFarPixel));
}

void TrackingPoint::SetRadii(int compare, int search)
{
    fCompareRadius = compare;
    fSearchRadius = search;
    ClampRadii();
}

int TrackingPoint::PixelOf(float v, bool rounded)
{
    constexpr float far = static_cast<float>(kFarPixel);
    // Written as a negated comparison so that a NaN, which compares false with everything, ends
    // here too; v <= -far would let it through to the casts below, where converting it to int is
    // undefined.
    if (!(v > -far))
        return -kFarPixel;
    if (v > far)
        return kFarPixel;
    if (!rounded)
        return static_cast<int>(v);
    // Each sign is rounded by its size, since the cast cuts towards zero: 2.5 becomes 3 and -2.5
    // becomes -3, while -0.4 gives 0.
    return v > 0.0f ? static_cast<int>(v + 0.5f) : -static_cast<int>(0.5f - v);
}

// The key is added first and the position read back from it, so the run starts where the animation
// stands at that frame. All three points begin at that one pixel, which goes with a velocity of
// zero.
void TrackingPoint::BeginTracking(int frame, int lastFrame)
{
    fIsTracking = true;
    fLastTrackedFrame = frame;
    fLastUpdateFrame = frame;
    fLastFrame = lastFrame;
    fAnimPos.AddKey(frame);
    fAnimPos.SetKeyInterp(frame, kLinear, -1.0f, -1.0f);
    fAnimPos.SetCurFrame(frame, kMuteIgnored);
    const PF_Vector2 at = fAnimPos.GetValue(frame);
    fStartPoint = PF_Point(PixelOf(at.x, true), PixelOf(at.y, true));
    fCurrentPoint = fStartPoint;
    fLastPoint = fStartPoint;
    fVelocity = PF_Vector2(0.0f, 0.0f);
    fLost = false;
    fLastDifference = -1.0f;
    // Key by key from the last: a script may key frames far apart, up to the
    // end of the int range, which a walk over the frames would never finish.
    for (int id = fAnimPos.CountKeys() - 1; id >= 0; --id) {
        const int when = fAnimPos.GetKeyWhen(id);
        if (when <= frame)
            break;
        // Going down through the ids, a deletion does not shift the keys still to be visited.
        // Linear keys stay: with tracking begun at frame 10, a linear key at 20 survives and one
        // of another mode at 30 is deleted.
        if (fAnimPos.GetKeyInterpModeByID(id) != kLinear)
            fAnimPos.DeleteKey(when);
    }
}

int TrackingPoint::UnlimitedFrom(int frame)
{
    // Added in long long because the int sum could overflow before it is limited: 2147000000 +
    // 1000000 is held at 2147483647.
    return Saturated(static_cast<long long>(frame) + kUnlimitedFrames);
}

// Both images must have four bytes per pixel, and weights must hold 2 * radius + 1 entries, used
// for rows and columns alike. The sum is divided by the number of channels compared, not by the
// sum of the weights, so scaling the weights scales the result. With radius 0, weight 1 and
// channel differences 3, 6 and 9 it is 18 / 3 = 6.
float TrackingPoint::DiffImages(const PF_image& a, int ax, int ay, const PF_image& b, int bx, int by, int radius,
                                const float* weights)
{
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i <= 2 * radius; ++i) {
        const int ya = ay - radius + i;
        const int yb = by - radius + i;
        // Rows are tested before their addresses are formed. The weight index i still counts from
        // the window's edge, so skipped rows do not shift the weights of the others.
        if (ya < 0 || ya >= a.fHeight || yb < 0 || yb >= b.fHeight)
            continue;
        const uint8_t* rowA = a.fPixels + static_cast<size_t>(ya) * a.fRowBytes;
        const uint8_t* rowB = b.fPixels + static_cast<size_t>(yb) * b.fRowBytes;
        for (int j = 0; j <= 2 * radius; ++j) {
            const int xa = ax - radius + j;
            const int xb = bx - radius + j;
            if (xa < 0 || xa >= a.fWidth || xb < 0 || xb >= b.fWidth)
                continue;
            const uint8_t* pa = rowA + static_cast<size_t>(xa) * 4;
            const uint8_t* pb = rowB + static_cast<size_t>(xb) * 4;
            const float w = weights[i] * weights[j];
            for (int c = 1; c <= 3; ++c)  // bytes a, r, g, b: colour only
                sum += w * static_cast<float>(std::abs(pa[c] - pb[c]));
            count += 3;
        }
    }
    // Windows without a common pixel leave count at 0, which must not reach the division.
    return count == 0 ? 20.0f : sum / static_cast<float>(count);
}

// The script mark and the run-time search state (fVelocity, fLastDifference, fLost) are not
// copied; this point keeps its own.
void TrackingPoint::CopyFrom(TrackingPoint& other)
{
    fName = other.fName;
    fCompareRadius = other.fCompareRadius;
    fSearchRadius = other.fSearchRadius;
    fLastFrame = other.fLastFrame;
    fSelected = other.fSelected;
    fIsTracking = other.fIsTracking;
    fLastTrackedFrame = other.fLastTrackedFrame;
    fStartFrame = other.fStartFrame;
    fLastUpdateFrame = other.fLastUpdateFrame;
    fStartPoint = other.fStartPoint;
    fCurrentPoint = other.fCurrentPoint;
    fLastPoint = other.fLastPoint;
    fAnimPos = other.fAnimPos;
}

// ---- Legacy text ---------------------------------------------------------------------------

void TrackingPoint::Save(PF_IoStream* stream)
{
    ChannelTextIo::WriteIndent(stream);
    stream->WriteQuoteString(fName.Buffer());
    WriteInt(stream, fCompareRadius);
    WriteInt(stream, fSearchRadius);
    WriteInt(stream, fLastFrame);
    WriteBool(stream, fSelected);
    // The record holds the compare radius a second time, and Load reads a value at this place;
    // leaving it out would shift every value after it.
    WriteInt(stream, fCompareRadius);
    WriteBool(stream, fIsTracking);
    WriteInt(stream, fLastTrackedFrame);
    WriteInt(stream, fStartFrame);
    WriteInt(stream, fLastUpdateFrame);
    WritePoint(stream, fStartPoint);
    WritePoint(stream, fCurrentPoint);
    WritePoint(stream, fLastPoint);
    ChannelTextIo::WriteText(stream, "\n");
    fAnimPos.Save(stream, true, false);
}

bool TrackingPoint::Load(PF_IoStream* stream)
{
    // The chain stops at the first value that fails, so the fields before it already hold what was
    // read. The second compare radius overwrites the first.
    const bool read = stream->ReadQuoteString(&fName) && ChannelTextIo::ReadInt(stream, &fCompareRadius) &&
                      ChannelTextIo::ReadInt(stream, &fSearchRadius) && ChannelTextIo::ReadInt(stream, &fLastFrame) &&
                      ChannelTextIo::ReadBool(stream, &fSelected) && ChannelTextIo::ReadInt(stream, &fCompareRadius) &&
                      ChannelTextIo::ReadBool(stream, &fIsTracking) &&
                      ChannelTextIo::ReadInt(stream, &fLastTrackedFrame) &&
                      ChannelTextIo::ReadInt(stream, &fStartFrame) && ChannelTextIo::ReadInt(stream, &fLastUpdateFrame) &&
                      ReadPoint(stream, &fStartPoint) && ReadPoint(stream, &fCurrentPoint) &&
                      ReadPoint(stream, &fLastPoint) && fAnimPos.Load(stream, true, false);
    // Done after a failed read as well, so a half-read point also has its radii and points in
    // range.
    ClampRadii();
    ClampPoints();
    return read || CHANNEL_READ_ERROR(stream);
}

// ---- JSON ----------------------------------------------------------------------------------

void TrackingPoint::Save(ZavoDocWriter& writer)
{
    writer.writeValue("type", "TrackingPoint");
    writer.writeValue("name", fName.Buffer());
    writer.writeValue("compare_radius", fCompareRadius);
    writer.writeValue("search_radius", fSearchRadius);
    writer.writeValue("last_frame", fLastFrame);
    writer.writeValue("selected", fSelected);
    writer.writeValue("is_tracking", fIsTracking);
    writer.writeValue("last_tracked_frame", fLastTrackedFrame);
    writer.writeValue("start_frame", fStartFrame);
    writer.writeValue("last_update_frame", fLastUpdateFrame);
    writer.writeValue("start_point", fStartPoint);
    writer.writeValue("current_point", fCurrentPoint);
    writer.writeValue("last_point", fLastPoint);
    // The key must come directly before the position's own Save, which supplies its value.
    writer.writeKey("point");
    fAnimPos.Save(writer, true, false);
}

void TrackingPoint::Load(const ZavoDocReader& reader)
{
    const char* name = nullptr;
    // A missing or null name clears the old one.
    fName = reader.readNullableValue("name", name, false) && name ? PF_String(name) : PF_String();
    reader.readValue("compare_radius", fCompareRadius, false);
    reader.readValue("search_radius", fSearchRadius, false);
    reader.readValue("last_frame", fLastFrame, false);
    reader.readValue("selected", fSelected, false);
    reader.readValue("is_tracking", fIsTracking, false);
    reader.readValue("last_tracked_frame", fLastTrackedFrame, false);
    // Has to be read before fLastUpdateFrame, which starts from its value.
    reader.readValue("start_frame", fStartFrame, false);
    // A record without it counts as updated where tracking started.
    fLastUpdateFrame = fStartFrame;
    reader.readValue("last_update_frame", fLastUpdateFrame, false);
    ReadJSONPoint(reader, "start_point", fStartPoint);
    ReadJSONPoint(reader, "current_point", fCurrentPoint);
    ReadJSONPoint(reader, "last_point", fLastPoint);
    reader.readObject("point", false, [&] { fAnimPos.Load(reader, true, false); });
    ClampRadii();
    ClampPoints();
}
