#include "pf_datetime.h"

#include <cstdint>
#include <ctime>

// Ticks times numerator divided by denominator gives nanoseconds. Our tick
// counter is the monotonic clock read in nanoseconds, so the ratio is 1/1.
struct PF_DateTime::Timebase {
    uint32_t fNumerator;
    uint32_t fDenominator;
};

namespace {

unsigned long long MonotonicTicks()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + static_cast<unsigned long long>(now.tv_nsec);
}

// The C library's idea of white space; bytes of 128 and above never count.
bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

PF_DateTime::PF_DateTime() : fTimebase(new Timebase {1, 1}) {}

PF_DateTime::~PF_DateTime() = default;

PF_DateTime* PF_DateTime::dateTime()
{
    // A function-local static is made exactly once even when threads race here.
    static PF_DateTime instance;
    return &instance;
}

double PF_DateTime::TicksToMilliseconds(unsigned long long ticks) const
{
    // 128 bits: ticks times the numerator must not wrap before the division.
    const unsigned __int128 nanoseconds =
        static_cast<unsigned __int128>(ticks) * fTimebase->fNumerator / fTimebase->fDenominator;
    return static_cast<double>(static_cast<unsigned long long>(nanoseconds / 1000000u));
}

double PF_DateTime::currentTime()
{
    return static_cast<double>(std::time(nullptr));
}

double PF_DateTime::currentTimeInMilliseconds()
{
    return dateTime()->TicksToMilliseconds(MonotonicTicks());
}

PF_String PF_DateTime::asString()
{
    const time_t now = std::time(nullptr);
    char buffer[64];
    if (!ctime_r(&now, buffer))
        return PF_String();
    const char* begin = buffer;
    while (IsAsciiSpace(*begin))
        ++begin;
    const char* end = begin;
    while (*end)
        ++end;
    while (end > begin && IsAsciiSpace(end[-1]))
        --end;
    PF_String text;
    text.Set(begin, static_cast<int>(end - begin));
    return text;
}
