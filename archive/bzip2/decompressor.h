#pragma once
// Decodes bzip2 streams, one after the other, from its source into its sink.
// Input that does not start with a stream header decodes to nothing.
#include <cstdint>
#include <vector>

#include "nio/bit_input.h"
#include "nio/transform.h"

namespace bzip2 {

class decompressor : public nio::transform {
public:
    decompressor(nio::input* source, nio::output* sink) : transform(source, sink) {}

protected:
    void _run() override;

private:
    using bits = nio::bit_input<false, false, true>;
    bool read_stream_header(bits& in);
    void decode_block(bits& in);
    std::size_t read_symbols(bits& in);
    void write_block(std::size_t length, std::uint32_t original_pointer);
    void put(unsigned char byte);
    void flush();

    std::size_t _block_limit = 0;
    std::vector<std::uint32_t> _tt;
    std::uint32_t _crc = 0;
    std::vector<char> _out;
};

}  // namespace bzip2
