#pragma once
// Decodes one deflate stream: zip deflate (extent 15), zip deflate64
// (extent 16), or the own stream form whose first byte is the extent (extent 0).
#include "nio/transform.h"

namespace deflate {

class decompressor : public nio::transform {
public:
    decompressor(nio::input* source, nio::output* sink, int extent);

protected:
    void _run() override;

private:
    int _extent;
};

}  // namespace deflate
