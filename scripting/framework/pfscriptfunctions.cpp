#include "pfscriptfunctions.h"

#include <cmath>

#include <unistd.h>

namespace PFScript {

void Snooze(double milliseconds)
{
    if (!(milliseconds >= 1))
        return;
    const double whole = std::trunc(milliseconds);
    usleep(static_cast<useconds_t>(whole < 4e6 ? whole * 1000 : 4e9));
}

float Round(float x)
{
    return x > 0 ? std::trunc(x + 0.5f) : -std::trunc(0.5f - x);
}

float Clamp(float x, float min, float max)
{
    if (x < min)
        return min;
    return x > max ? max : x;
}

float Lerp(float t, float a, float b)
{
    return a + (b - a) * t;
}

float Slerp(float t, float a, float b)
{
    return a + (b - a) * (3 * t * t - 2 * t * t * t);
}

}  // namespace PFScript
