#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "animvec2.h"
#include "interpsetting.h"
#include "pf_point.h"
#include "pf_string.h"
#include "pf_vector2.h"

struct PF_image;
class PF_IoStream;
class ZavoDocReader;
class ZavoDocWriter;

// A point of a movie that an image layer follows from frame to frame: its
// positions (image pixels) are keys of fAnimPos, written as tracking finds them.
class TrackingPoint {
public:
    // The radii are clamped to what a compare window row can hold.
    static constexpr int kMaxRadius = 511;
    static constexpr int kLinearInterpolation = INTERP_LINEAR;  // the interpolation mode of tracked keys
    static constexpr int kUnlimitedFrames = 1000000;  // tracking from the start frame, without end
    // The last frame of tracking without end from `frame`, held to the int range.
    static int UnlimitedFrom(int frame);

    explicit TrackingPoint(int startFrame);
    ~TrackingPoint();

    // Legacy text record and JSON object; false (legacy) as soon as a value cannot be read.
    [[nodiscard]] bool Load(PF_IoStream* stream);
    void Save(PF_IoStream* stream);
    void Load(const ZavoDocReader& reader);
    void Save(ZavoDocWriter& writer);
    void CopyFrom(TrackingPoint& other);

    // The name shown to the user; double quotes are dropped.
    const PF_String& Name() const { return fName; }
    void SetName(const char* name);
    int StartFrame() const { return fStartFrame; }

    // Starts tracking from the current position at `frame` up to `lastFrame`.
    void BeginTracking(int frame, int lastFrame);
    void SetRadii(int compare, int search);
    // The weighted mean absolute red, green and blue difference of the (2R + 1)²
    // windows of `a` centred on (ax, ay) and of `b` centred on (bx, by); pairs
    // with a pixel outside its image are left out; 20 when none is compared.
    static float DiffImages(const PF_image& a, int ax, int ay, const PF_image& b, int bx, int by, int radius,
                            const float* weights);
    // The pixel a position stands for, rounded half away from zero or cut
    // towards it. Positions come from scripts and files and can be anything:
    // one beyond kFarPixel, or no number, is held there, so that the search
    // arithmetic around it and between two of them stays within an int.
    static constexpr int kFarPixel = 1 << 29;
    static int PixelOf(float v, bool rounded);

    PF_String fName;
    int fCompareRadius = 8;
    int fSearchRadius = 16;
    int fLastFrame;
    bool fSelected = false;
    bool fIsTracking = false;
    int fLastTrackedFrame = -1000000;
    int fStartFrame;
    int fLastUpdateFrame;
    PF_Point fStartPoint;
    PF_Point fCurrentPoint;
    PF_Point fLastPoint;
    AnimVec2 fAnimPos;
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object
    // Run-time state of the search, not stored.
    PF_Vector2 fVelocity;
    float fLastDifference = -1.0f;
    bool fLost = false;

private:
    void ClampRadii();
    // Holds positions read from a file within kFarPixel, as PixelOf does.
    void ClampPoints();
};
