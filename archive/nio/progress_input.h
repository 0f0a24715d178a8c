/*
 * Passes reads straight to the source and adds up what comes back, calling the listener on the
 * reading thread once enough bytes have gathered. begin() resets the counts, and end() delivers
 * the final total unless the last read already did. The listener is held by reference and must
 * outlive the input.
 */
#pragma once
// Counts the bytes read through it and tells a listener every so often.
#include "nio/direct_input.h"

namespace nio {

class progress_listener {
public:
    virtual ~progress_listener() = default;
    virtual void progress(std::uint64_t bytes) = 0;
};

class progress_input : public direct_input {
public:
    progress_input(input& source, progress_listener& listener, std::uint64_t interval)
        : direct_input(source), _listener(listener), _interval(interval)
    {
    }

    void begin() override
    {
        direct_input::begin();
        _total = _since_report = 0;
        _reported_at_end = false;
    }
    void end() override
    {
        if (!_reported_at_end) _listener.progress(_total);
    }
    std::size_t _read(char* buffer, std::size_t n) override
    {
        std::size_t got = _source->read(buffer, n);
        _position += got;
        _total += got;
        _since_report += got;
        _reported_at_end = false;
        // Reads are not split, so the interval is a minimum: with 100 and reads of 64 bytes,
        // reports come at 128 and 256.
        if (_since_report >= _interval) {
            _listener.progress(_total);
            _since_report = 0;
            // A short read means the source has ended, so end() need not repeat this total.
            _reported_at_end = got < n;
        }
        return got;
    }

private:
    progress_listener& _listener;
    std::uint64_t _interval;
    std::uint64_t _total = 0;
    std::uint64_t _since_report = 0;
    bool _reported_at_end = false;
};

}  // namespace nio
