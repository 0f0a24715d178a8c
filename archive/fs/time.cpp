/*
 * Converts between a tick count and the time formats stored in archives. set() turns each known
 * format into _ticks, and get() derives a requested format from it. Formats 1 and 5 also fill
 * _utc_date_time, which get() prefers for those two so that the stored value comes back without
 * rounding; zero there means it must be computed from the ticks. The DOS and readable forms go
 * through the C library's local time.
 */
#include "fs/time.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace fs {

namespace {
constexpr std::uint64_t ticks_per_second = 10000000ull;

// The C library's local-time conversions share the time-zone state; reader
// threads convert dates while the caller does too.
std::mutex& local_time_lock()
{
    static std::mutex lock;
    return lock;
}

// Subtracts as signed numbers, so a time before 1970 gives a negative count instead of wrapping:
// one second before the epoch gives -1.
std::int64_t unix_seconds_of(std::uint64_t ticks)
{
    return (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(time::epoch_1970)) / static_cast<std::int64_t>(ticks_per_second);
}
}  // namespace

// Only the low 32 bits count for the Mac and Unix formats. An unknown format leaves the object
// unchanged.
void time::set(std::uint64_t value, int format)
{
    switch (format) {
    case ticks: _ticks = value, _utc_date_time = 0; break;
    case mac_seconds:
        _ticks = (value & 0xFFFFFFFFull) * ticks_per_second + epoch_1904;
        _utc_date_time = (value & 0xFFFFFFFFull) << 16;
        break;
    case unix_seconds: _ticks = (value & 0xFFFFFFFFull) * ticks_per_second + epoch_1970, _utc_date_time = 0; break;
    case dos: set_dos(static_cast<unsigned>(value >> 16) & 0xFFFF, static_cast<unsigned>(value) & 0xFFFF); break;
    case seconds_since_2000:
        // The value is read as a signed 32-bit number: 0xFFFFFFFF is -1, one second before the
        // start of 2000. The unsigned addition wraps back to the right tick count.
        _ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)) * static_cast<std::int64_t>(ticks_per_second)) + epoch_2000;
        _utc_date_time = 0;
        break;
    case utc_date_time:
        // The low 16 bits are a fraction in 65536ths of a second, each taken as 152 whole ticks,
        // and the bits above are seconds. For 0x18000 that is 1 second plus 32768 * 152, or
        // 14980736 ticks after the 1904 epoch; get() divides by the same 152 and returns 0x18000.
        _ticks = (value & 0xFFFF) * 152 + (value >> 16) * ticks_per_second + epoch_1904;
        _utc_date_time = value;
        break;
    default: break;
    }
}

std::uint64_t time::get(int format) const
{
    switch (format) {
    case ticks: return _ticks;
    case mac_seconds: return _utc_date_time ? (_utc_date_time >> 16) & 0xFFFFFFFF : ((_ticks - epoch_1904) / ticks_per_second) & 0xFFFFFFFF;
    case unix_seconds: return static_cast<std::uint64_t>(unix_seconds_of(_ticks)) & 0xFFFFFFFF;
    case dos: return get_dos();
    case seconds_since_2000:
        return static_cast<std::uint32_t>(static_cast<std::int32_t>((static_cast<std::int64_t>(_ticks) - static_cast<std::int64_t>(epoch_2000)) / static_cast<std::int64_t>(ticks_per_second)));
    case utc_date_time:
        if (_utc_date_time) return _utc_date_time;
        return ((_ticks - epoch_1904) / ticks_per_second) * 65536 + ((_ticks - epoch_1904) % ticks_per_second) / 152;
    default: return 0;
    }
}

// Unpacks bit fields: date 0x5821 holds year 44, month 1 and day 1, so 2024-01-01, and time 0x6000
// is 12:00:00. Seconds are stored halved, and tm counts months from 0 and years from 1900.
void time::set_dos(unsigned date, unsigned time_of_day)
{
    std::tm t{};
    t.tm_sec = 2 * (time_of_day & 0x1F);
    t.tm_min = (time_of_day >> 5) & 0x3F;
    t.tm_hour = (time_of_day >> 11) & 0x1F;
    t.tm_mday = date & 0x1F;
    t.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    t.tm_year = 80 + static_cast<int>((date >> 9) & 0x7F);
    t.tm_isdst = -1;
    // The fields as if they were UTC, less the zone's offset at that moment.
    // Unlike mktime(), which reads the zone file again on every call (a
    // system call per entry of an archive), this reads it once.
    static const bool zone_read = (tzset(), true);
    (void)zone_read;
    std::time_t as_utc = timegm(&t);
    std::time_t seconds = static_cast<std::time_t>(-1);
    std::tm local{};
    if (as_utc != static_cast<std::time_t>(-1) && localtime_r(&as_utc, &local)) {
        // The first offset is looked up at the wrong moment and may be off by the change. Say the
        // zone goes from +1 to +2 hours at 01:00 UTC and the local time is 01:30: the first pass
        // subtracts 2 and gets 23:30, where the offset is +1, so the second pass gives 00:30.
        seconds = as_utc - local.tm_gmtoff;
        // Near a change of the offset, the offset at the result is the right one.
        if (localtime_r(&seconds, &local)) seconds = as_utc - local.tm_gmtoff;
    }
    _ticks = seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<std::uint64_t>(seconds) * ticks_per_second + epoch_1970;
    // A value left from an earlier set() would otherwise be returned by get() in place of the new
    // time.
    _utc_date_time = 0;
}

std::uint32_t time::get_dos() const
{
    std::int64_t seconds = _ticks ? unix_seconds_of(_ticks) : 0;
    // DOS time has two-second steps, so odd seconds round up. Doing it before the conversion lets
    // the carry reach minutes, hours and date: 12:59:59 becomes 13:00:00.
    seconds += seconds & 1;
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm t{};
    {
        std::lock_guard<std::mutex> hold(local_time_lock());
        if (!localtime_r(&when, &t)) return 0x00210000u;
    }
    std::uint32_t low = static_cast<std::uint32_t>(t.tm_sec / 2 | t.tm_min << 5 | t.tm_hour << 11);
    if (t.tm_year < 80) return low;
    std::uint32_t high = static_cast<std::uint32_t>(t.tm_mday | (t.tm_mon + 1) << 5 | (t.tm_year - 80) << 9);
    return high << 16 | low;
}

std::string time::readable() const
{
    if (_ticks == 0) return std::string();
    std::time_t when = static_cast<std::time_t>(unix_seconds_of(_ticks));
    std::tm t{};
    {
        std::lock_guard<std::mutex> hold(local_time_lock());
        if (!localtime_r(&when, &t)) return "out of range";
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d.%H%M%S", &t);
    return text;
}

// Fractions of a second are dropped, so the result is a whole number of seconds.
std::uint64_t time::_current()
{
    auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_1970).count()) * ticks_per_second + epoch_1970;
}

}  // namespace fs
