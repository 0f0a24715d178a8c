#pragma once
// An output that passes its bytes on to another output.
#include "nio/output.h"

namespace nio {

class filter_output : public output {
public:
    filter_output() = default;
    explicit filter_output(output& sink) : _sink(&sink) {}

    virtual void attach(output& sink) { _sink = &sink; }
    output* sink() const { return _sink; }

    void write(const char* bytes, std::size_t n) override
    {
        _sink->write(bytes, n);
        _position += n;
    }
    void flush() override {}
    void flush_through() override
    {
        flush();
        _sink->flush_through();
    }

protected:
    output* _sink = nullptr;
};

}  // namespace nio
