#pragma once
// Compresses a whole input into one deflate stream: zip deflate (extent 15),
// zip deflate64 (extent 16), or the own form with a leading extent byte.
#include "nio/transform.h"

namespace deflate {

class compressor : public nio::transform {
public:
    // extent -1 means 15 (clamped to 10..25); level -1 means 6, 0 and below -1 mean 1, above 15 means 15.
    compressor(nio::input* source, nio::output* sink, int extent, int level, bool zip);

    static constexpr unsigned _buffer_size = 8192;
    static constexpr unsigned _max_uncompressed_block_size = 65535;

protected:
    void _run() override;

private:
    int _extent;
    int _level;
    bool _zip;
};

}  // namespace deflate
