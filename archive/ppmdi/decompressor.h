#pragma once
// Decompresses one PPMd variant I stream from its source into its sink. A
// stream whose parameters no encoder writes, or whose code points outside every
// interval, is a data error; one cut short is, once the coder runs dry.
#include "nio/transform.h"

namespace ppmdi {

class decompressor : public nio::transform {
public:
    decompressor(nio::input* source, nio::output* sink) : transform(source, sink) {}

protected:
    void _run() override;
};

}  // namespace ppmdi
