/*
 * Smooths pen pressure by limiting how far one reported value may move from the one before it.
 */
#include "mouseevent.h"

#include <algorithm>

namespace {

constexpr float kMaxPressureStep = 0.05f;

}  // namespace

// From 0.2 a reading of 0.9 gives 0.25, and the following moves climb on by 0.05 each if that
// result is passed as the next `last`.
float MouseEvent::LimitedPressure(float last, float pressure)
{
    if (pressure > last + kMaxPressureStep)
        pressure = last + kMaxPressureStep;
    else if (pressure < last - kMaxPressureStep)
        pressure = last - kMaxPressureStep;
    // Needed after the step limit, which can leave the range: 0.98 with a reading of 1.5 becomes
    // 1.03 and then 1.
    return std::clamp(pressure, 0.0f, 1.0f);
}
