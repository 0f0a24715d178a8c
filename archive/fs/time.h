#pragma once
// A point in time as 100 ns ticks since 1601-01-01 UTC (0: no time), with
// conversions to the time formats of archive headers.
#include <cstdint>
#include <string>

namespace fs {

class time {
public:
    enum format_type { ticks = 0, mac_seconds = 1, unix_seconds = 2, dos = 3, seconds_since_2000 = 4, utc_date_time = 5 };
    static constexpr std::uint64_t epoch_1970 = 116444736000000000ull;
    static constexpr std::uint64_t epoch_1904 = 95616288000000000ull;
    static constexpr std::uint64_t epoch_2000 = 125911584000000000ull;

    time() = default;
    explicit time(std::uint64_t t) : _ticks(t) {}

    void set(std::uint64_t value, int format);
    std::uint64_t get(int format) const;
    void set_dos(unsigned date, unsigned time_of_day);  // local time
    std::uint32_t get_dos() const;                     // date high, time low; 1980-01-01 when out of range
    std::string readable() const;                      // "YYYYMMDD.hhmmss" local; empty for no time
    std::uint64_t value() const { return _ticks; }
    static std::uint64_t _current();                   // now

private:
    std::uint64_t _ticks = 0;
    std::uint64_t _utc_date_time = 0;  // kept only when set from formats 1 or 5
};

}  // namespace fs
