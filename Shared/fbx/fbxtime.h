/*
 * Stores time as a signed whole number of ticks, so comparison is exact, and goes through double
 * only to convert to and from seconds.
 */
#pragma once
#include <cstdint>

namespace zfbx {

// A point in time counted in FBX ticks (46,186,158,000 a second).
class FbxTime {
public:
    // Divides evenly by common frame rates: at 24 frames a second one frame is 1,924,423,250
    // ticks.
    static constexpr int64_t kTicksPerSecond = 46186158000LL;
    static constexpr int64_t kInfinite = 0x7fffffffffffffffLL;

    constexpr FbxTime() = default;
    constexpr explicit FbxTime(int64_t ticks) : fTicks(ticks) {}

    void SetSecondDouble(double seconds);
    double GetSecondDouble() const { return double(fTicks) / double(kTicksPerSecond); }
    int64_t Get() const { return fTicks; }
    void Set(int64_t ticks) { fTicks = ticks; }
    bool operator==(const FbxTime&) const = default;

private:
    int64_t fTicks = 0;
};

inline constexpr FbxTime FBXSDK_TIME_INFINITE{FbxTime::kInfinite};

}  // namespace zfbx
