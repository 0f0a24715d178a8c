#pragma once
// FreeImage reading a file the caller opened and checked, instead of opening the
// path itself, which may name another file or a FIFO by then.
#include <FreeImage.h>

#include <cstdio>

class PF_FreeImageFile {
public:
    // The calls for a FILE* opened for reading, passed as the handle; they live
    // as long as the program.
    static FreeImageIO* ReadCalls();
};
