#pragma once
// The stream a font face reads its file through.
#include <ft2build.h>
#include FT_SYSTEM_H

// The library maps a font file it opens by path, and a file cut short while
// mapped (a font reinstalled in place) kills the process at its next glyph. This
// stream reads the file through its descriptor instead, a piece at a time, each
// piece once: the library asks for a glyph's few bytes at every use. A piece the
// file no longer holds is a failed read, so a short file is a failed glyph.
// Null when `path` is not a regular file; the face that takes the stream closes it.
FT_Stream PFi_OpenFontFileStream(const char* path);
