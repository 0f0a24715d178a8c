#pragma once
// Writes bits least significant first to a byte sink. Whole bytes gather in a
// small buffer of its own and reach the sink in pieces of a few kilobytes, or
// at drain(), align() and flush().
#include "nio/filter_output.h"

namespace nio {

class bit_output : public filter_output {
public:
    explicit bit_output(output& sink) : filter_output(sink) {}

    void begin() override { _bits = 0, _count = 0, _fill = 0; }
    void end() override { align(); }
    void write_bits(std::uint32_t value, int n)  // n <= 32
    {
        if (_count + n > 64) spill();
        _bits |= static_cast<std::uint64_t>(value & (n == 32 ? ~0u : ((1u << n) - 1))) << _count;
        _count += n;
    }
    void write_bit(bool b) { write_bits(b ? 1 : 0, 1); }
    void write(const char* bytes, std::size_t n) override;
    void drain();  // moves whole bytes to the sink
    void align();  // pads with zero bits to a byte boundary and drains
    void flush() override { align(); }
    std::uint64_t tell() const override { return _sink->tell() + _fill + static_cast<std::uint64_t>(_count + 7) / 8; }

private:
    static constexpr std::size_t _capacity = 4096;

    void spill();  // moves whole bytes from the bit register to the byte buffer

    std::uint64_t _bits = 0;
    int _count = 0;
    std::size_t _fill = 0;
    unsigned char _bytes[_capacity];
};

}  // namespace nio
