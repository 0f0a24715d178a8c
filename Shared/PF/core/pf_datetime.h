#pragma once
#include "pf_string.h"  // returned by value

#include <memory>

// The process's clocks: calendar seconds, a steady millisecond clock for
// measuring intervals, and the local time as text for document dates.
class PF_DateTime {
public:
    // The current calendar time in whole seconds.
    static double currentTime();
    // Milliseconds of a steady clock that never jumps while the program runs.
    // Only differences between two results mean anything; the values are not
    // comparable with currentTime() * 1000.
    static double currentTimeInMilliseconds();
    // The local time as the 24-character ctime text without its line feed;
    // empty when the time cannot be formatted.
    static PF_String asString();
    // The one process-wide instance, made on first use and kept until exit.
    static PF_DateTime* dateTime();

    ~PF_DateTime();
    PF_DateTime(const PF_DateTime&) = delete;
    PF_DateTime& operator=(const PF_DateTime&) = delete;

private:
    struct Timebase;

    PF_DateTime();
    double TicksToMilliseconds(unsigned long long ticks) const;

    std::unique_ptr<Timebase> fTimebase;  // owned, read once at construction
};
