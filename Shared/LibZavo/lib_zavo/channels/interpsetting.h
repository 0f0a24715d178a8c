#pragma once
#include <cstdint>

class AnimChannel;  // the owner of a key, for the action index of pose keys
class PF_IoStream;
class ZavoDocReader;
class ZavoDocWriter;

// Interpolation modes of a key: how the value travels from this key to the next.
enum {
    INTERP_LINEAR = 0,
    INTERP_SMOOTH = 1,
    INTERP_EASE = 2,
    INTERP_STEP = 3,
    INTERP_NOISY = 4,
    INTERP_CYCLE = 5,
    INTERP_POSE = 6,
    INTERP_EASE_IN = 7,
    INTERP_EASE_OUT = 8,
    INTERP_BEZIER = 9,
    INTERP_BOUNCE = 10,
    INTERP_ELASTIC = 11,
};

// Bits of InterpSetting::flags.
enum { KEY_SELECTED = 1 };

// The interpolation record of one key. A plain value, copied whole. Both Bezier
// handles of a segment belong to its left key; index 0, 1, 2 of the handle arrays
// is the x, y, z dimension.
class InterpSetting {
public:
    InterpSetting() { Reset(); }

    // The default record; `interval` from ZavoGlobals::DefaultInterval.
    void Reset();

    bool IsAdditiveCycle() const;
    void SetAdditiveCycle();  // cycle mode only

    // Handles as evaluation reads them: outside Bezier mode an angle reads 0 and a
    // percentage 0.25.
    float BezierOutAngle(int dim) const;
    float BezierInAngle(int dim) const;
    float BezierOutPercentage(int dim) const;
    float BezierInPercentage(int dim) const;
    // Bezier mode only. Angles are limited to -pi/2..pi/2 (not-a-number gives 0),
    // percentages to |p| <= 1; dim -1 sets all three dimensions.
    void SetBezierOutAngle(int dim, float angle);
    void SetBezierInAngle(int dim, float angle);
    void SetBezierOutPercentage(int dim, float percentage);
    void SetBezierInPercentage(int dim, float percentage);

    static float LimitAngle(float angle);
    static float LimitPercentage(float percentage);
    // Every handle brought into those limits, as a read from a file needs.
    void LimitHandles();
    // A key parameter taken to an integer: nearest, halves away from zero,
    // saturating at the int range (NaN gives 0).
    static int Nearest(float v);

    // The fraction of the value change reached at fraction u of a segment.
    static float Smoothstep(float u);  // 3u^2 - 2u^3
    static float Ease(float u);        // the smoothstep applied twice
    float Bounce(float u) const;       // falls onto the target and bounces back from it
    float Elastic(float u) const;      // overshoots and settles (or, reversed, starts so)
    // The first frame a cycle key replays.
    int CycleStart(int keyFrame) const;

    // Legacy text form: the tokens of one record. `dimensions` is the number of
    // handle sets the channel class stores. Load records the first failure on the stream.
    bool Load(PF_IoStream* stream, int dimensions);
    // `channel` owns the key (pose keys name its actions); with `skipEmptyActions`
    // pose indices count only the actions that are written, and a pose key whose
    // action is empty is turned into a smooth key.
    void Save(PF_IoStream* stream, int dimensions, AnimChannel* channel, bool skipEmptyActions);

    // JSON object of one record; `dims` handle objects in Bezier mode, and with
    // `fileSave` pose indices renumbered as for the text form.
    void Save(ZavoDocWriter& writer, int dims, AnimChannel* channel, bool fileSave);
    // Members absent leave their fields; "f" only from a snapshot reader.
    void Load(const ZavoDocReader& reader);

    float bezierOutAngle[3];
    float bezierInAngle[3];
    float bezierOutPercentage[3];
    float bezierInPercentage[3];
    // Last, because evaluation reads these of every channel and the handles of
    // Bezier keys only: a channel's own first setting ends where the members
    // evaluation reads next begin (see AnimChannel::fWhen).
    int interpMode;
    float val1;
    float val2;
    int interval;
    int hold;
    bool stagger;
    int tags;
    uint8_t flags;
};
