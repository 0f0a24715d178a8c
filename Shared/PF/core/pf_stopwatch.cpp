/*
 * Measures seconds as the difference of two clock readings: Start stores the first, ElapsedTime
 * takes the second, and Stop keeps the result.
 */
#include "pf_stopwatch.h"

#include "pf_clock.h"

#include <cstring>

PF_Stopwatch::PF_Stopwatch() : fRunning(false), fElapsed(0.0f) {}

PF_Stopwatch::~PF_Stopwatch() = default;

const char* PF_Stopwatch::ClassName() const
{
    return "PF_Stopwatch";
}

bool PF_Stopwatch::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Stopwatch") == 0 || PF_Object::IsSubClassOf(name));
}

void PF_Stopwatch::Start()
{
    fStartDate = PF_ClockNow();
    fElapsed = 0.0f;
    fRunning = true;
}

float PF_Stopwatch::ElapsedTime()
{
    if (!fRunning)
        return fElapsed;
    fElapsed = fStartDate ? static_cast<float>(PF_ClockNow() - *fStartDate) : 0.0f;
    return fElapsed;
}

void PF_Stopwatch::Stop()
{
    // Read before the flag falls: once fRunning is false, ElapsedTime only returns the remembered
    // value.
    fElapsed = ElapsedTime();
    fRunning = false;
}
