#pragma once
// Reads bits from a byte source. LsbFirst takes bits from the low end of each
// byte (deflate); Mirror keeps a second register with the bits reversed so
// Huffman codes can be read most significant bit first from such a stream;
// Strict makes reads past the end fail (-1) instead of padding with zeros.
#include "nio/filter_input.h"

namespace nio {

template <bool LsbFirst, bool Mirror, bool Strict>
class bit_input : public filter_input {
public:
    explicit bit_input(input& source) : filter_input(source) {}

    void begin() override;
    void end() override;  // drops a partly used byte, gives whole bytes back to the source

    // The next n bits (n <= 24), or -1 when a strict input runs out (the bits are consumed all the same).
    int read_bits(int n)
    {
        bool complete = _refill(n);
        std::uint32_t v;
        if constexpr (LsbFirst) {
            v = _bits & ((1u << n) - 1);
            _bits >>= n;
        } else {
            v = (_bits >> (_count - n)) & ((1u << n) - 1);
        }
        _count -= n;
        if (!complete) {
            _count = 0;
            return -1;
        }
        return static_cast<int>(v);
    }

    // Makes n bits available (n <= 24); false when a strict input cannot.
    bool _refill(int n)
    {
        while (_count < n) {
            int c = _ahead_index < _ahead_fill ? _ahead[_ahead_index++] : read_ahead();
            if (c < 0) {
                if constexpr (Strict) return false;
                c = 0;
                ++_padding;
            }
            append(static_cast<std::uint32_t>(c));
        }
        return true;
    }

    // The next n bits as a number whose first bit is the most significant
    // (missing bits of a strict input read as zeros). Needs _refill(n) first.
    std::uint32_t peek_msb_first(int n) const
    {
        if constexpr (Mirror) {
            return _count >= n ? (_mirror >> (_count - n)) & ((1u << n) - 1)
                               : (_mirror << (n - _count)) & ((1u << n) - 1);
        } else {
            return _count >= n ? (_bits >> (_count - n)) & ((1u << n) - 1)
                               : (_bits << (n - _count)) & ((1u << n) - 1);
        }
    }
    int available_bits() const { return _count; }
    // True once bits beyond the end of the source have been consumed (padding form).
    bool overrun() const { return _padding * 8 > static_cast<std::uint64_t>(_count); }
    void consume(int n)
    {
        if constexpr (LsbFirst) _bits >>= n;
        _count -= n;
    }
    void align() { consume(_count & 7); }

    std::size_t _read(char* buffer, std::size_t n) override;
    std::uint64_t _tell() const override;

private:
    void append(std::uint32_t byte)
    {
        if constexpr (LsbFirst) {
            _bits |= byte << _count;
        } else {
            _bits = (_bits << 8) | byte;
        }
        if constexpr (Mirror) _mirror = (_mirror << 8) | reversed(byte);
        _count += 8;
    }
    static std::uint32_t reversed(std::uint32_t byte);
    int read_ahead();  // refills the read-ahead from the source; -1 at its end

    // Bytes are taken from the source in pieces; end() gives back what was not used.
    static constexpr std::size_t ahead_size = 4096;
    unsigned char _ahead[ahead_size];
    std::size_t _ahead_index = 0;
    std::size_t _ahead_fill = 0;

    std::uint32_t _bits = 0;
    std::uint32_t _mirror = 0;
    int _count = 0;
    std::uint64_t _padding = 0;
};

using deflate_bit_input = bit_input<true, true, false>;

}  // namespace nio
