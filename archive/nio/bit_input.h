#pragma once
// Reads bits from a byte source. LsbFirst takes bits from the low end of each
// byte (deflate); Mirror lets Huffman codes be read most significant bit first
// from such a stream; Strict makes reads past the end fail (-1) instead of
// padding with zeros.
#include <cstring>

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
        if (!_refill(n)) {
            _bits = 0;
            _count = 0;
            return -1;
        }
        std::uint64_t v;
        if constexpr (LsbFirst) {
            v = _bits & low_mask(n);
            _bits >>= n;
        } else {
            v = (_bits >> (_count - n)) & low_mask(n);
        }
        _count -= n;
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
            append(static_cast<std::uint64_t>(c));
        }
        return true;
    }

    // The next n bits as a number whose first bit is the most significant
    // (missing bits of a strict input read as zeros). Needs _refill(n) first.
    std::uint32_t peek_msb_first(int n) const
    {
        if constexpr (Mirror) {
            // Bits above the valid ones are zero, so missing bits come out as zeros.
            return reversed24(static_cast<std::uint32_t>(_bits & low_mask(n))) >> (24 - n);
        } else {
            return static_cast<std::uint32_t>(_count >= n ? (_bits >> (_count - n)) & low_mask(n)
                                                          : (_bits << (n - _count)) & low_mask(n));
        }
    }
    // The next n bits, first bit lowest (LSB-first inputs). Needs _refill(n) first.
    std::uint32_t peek_bits(int n) const { return static_cast<std::uint32_t>(_bits & low_mask(n)); }
    int available_bits() const { return _count; }
    // True once bits beyond the end of the source have been consumed (padding form).
    bool overrun() const { return _padding * 8 > static_cast<std::uint64_t>(_count); }
    void consume(int n)
    {
        if constexpr (LsbFirst) _bits >>= n;
        _count -= n;
    }
    void align() { consume(_count & 7); }

    // Direct access for decoders that keep the bit state in locals (LSB-first
    // only): the register, its valid bits and the read-ahead not yet taken in.
    struct cursor {
        std::uint64_t bits;
        int count;
        const unsigned char* next;
        const unsigned char* end;

        // Tops the register up to at least 56 bits; needs 8 bytes at next.
        void refill()
        {
            std::uint64_t word;
            std::memcpy(&word, next, sizeof word);  // the format is little-endian, as is the host
            bits |= word << count;
            next += (63 - count) >> 3;
            count |= 56;
        }
        void consume(int n)
        {
            bits >>= n;
            count -= n;
        }
    };
    cursor take_cursor() const;
    void return_cursor(cursor c);  // by value, so the caller's copy can live in registers
    // Moves the unused read-ahead to the front and fills the rest from the
    // source; false when no more than what was held could be had.
    bool top_up();

    // Whole bytes; a padding input delivers zeros past the end of its source.
    std::size_t _read(char* buffer, std::size_t n) override;
    std::uint64_t _tell() const override;

private:
    static constexpr std::uint64_t low_mask(int n) { return (std::uint64_t(1) << n) - 1; }
    void append(std::uint64_t byte)
    {
        if constexpr (LsbFirst) {
            _bits |= byte << _count;
        } else {
            _bits = (_bits << 8) | byte;
        }
        _count += 8;
    }
    static std::uint32_t reversed24(std::uint32_t v);  // the low 24 bits in reverse order
    int read_ahead();  // refills the read-ahead from the source; -1 at its end
    std::size_t take_register_bytes(char* buffer, std::size_t n);

    // Bytes are taken from the source in pieces; end() gives back what was not used.
    static constexpr std::size_t ahead_size = 4096;
    unsigned char _ahead[ahead_size];
    std::size_t _ahead_index = 0;
    std::size_t _ahead_fill = 0;

    // LSB-first: the next bit is bit 0 and the bits above _count are zero.
    // MSB-first: the next bit is bit _count - 1.
    std::uint64_t _bits = 0;
    int _count = 0;
    std::uint64_t _padding = 0;
};

using deflate_bit_input = bit_input<true, true, false>;

}  // namespace nio
