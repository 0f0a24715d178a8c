#pragma once
// The code-length code of a dynamic deflate block: run-length coding of the
// literal/length and distance code lengths with symbols 16, 17 and 18.
#include "huffman/encoder.h"
#include "nio/bit_output.h"

namespace deflate {

class secondary_encoder {
public:
    secondary_encoder();

    void begin() { _code.begin(); }
    void acquire(const unsigned char* lengths, unsigned count);  // counts the run-length symbols
    void make_preamble();                                         // builds the code and HCLEN
    void write_preamble(nio::bit_output& out) const;
    void write(const unsigned char* lengths, unsigned count, nio::bit_output& out) const;
    unsigned hclen() const { return _hclen; }
    std::uint64_t cost() const { return _code.cost(); }

private:
    template <class Emit>
    static void runs(const unsigned char* lengths, unsigned count, Emit emit);

    huffman::encoder _code;
    unsigned _hclen = 4;
};

}  // namespace deflate
