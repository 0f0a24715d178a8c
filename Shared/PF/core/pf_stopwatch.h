#pragma once
#include "pf_object.h"

#include <optional>

// Elapsed real time in seconds, for progress estimates, time-outs and hold
// times. It reads the framework clock (steady, so changes of the system time do
// not disturb it; tests move it themselves).
class PF_Stopwatch : public PF_Object {
public:
    PF_Stopwatch();  // stopped, elapsed 0, no start time
    ~PF_Stopwatch() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Starts (again) from 0.
    void Start();
    // Seconds since Start while running (remembered for later reads); the
    // remembered value while stopped.
    float ElapsedTime();
    // Freezes the elapsed time.
    void Stop();
    bool IsRunning() const { return fRunning; }

private:
    bool fRunning;
    float fElapsed;                     // seconds
    std::optional<double> fStartDate;   // steady-clock seconds at the last Start
};
