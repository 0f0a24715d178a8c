#pragma once
// Runs a codec on the calling thread, decoding its whole source into memory
// at the first read, for streams known to be small: a worker thread and its
// pipe would cost more than the decoding itself. Output beyond the expected
// size is refused, so a stream that lies about its size cannot grow memory.
#include <memory>
#include <string>

#include "nio/filter_input.h"
#include "nio/transform.h"

namespace nio {

class inline_transform_input : public filter_input {
public:
    // The codec reads `source`; its output must not pass `expected_size` bytes.
    inline_transform_input(input& source, std::unique_ptr<transform> codec, std::size_t expected_size);

    std::size_t _read(char* buffer, std::size_t n) override;

private:
    void decode();

    std::unique_ptr<transform> _codec;
    std::size_t _expected_size;
    std::string _decoded;
    std::size_t _taken = 0;
    bool _decoded_all = false;
};

}  // namespace nio
