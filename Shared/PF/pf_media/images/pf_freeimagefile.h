#pragma once
// FreeImage reading a file the caller opened and checked, instead of opening the
// path itself, which may name another file or a FIFO by then.
#include <FreeImage.h>

#include <cstdint>
#include <cstdio>

class PF_FreeImageFile {
public:
    // The calls for a FILE* opened for reading, passed as the handle; they live
    // as long as the program.
    static FreeImageIO* ReadCalls();

    // A file being decoded, with the bytes the decoder asked for that the file
    // did not hold: a decoder fills the rows a short file lacks with blank.
    struct Reading {
        FILE* file;
        uint64_t missing = 0;
    };
    // The calls for a Reading*, passed as the handle.
    static FreeImageIO* CountingReadCalls();
};
