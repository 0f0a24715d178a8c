#pragma once
// Internals shared by the font files.
#include "pf_font.h"

#include <memory>

using PFi_FaceHandle = std::unique_ptr<FT_FaceRec_, PF_Font::FaceCloser>;

// Opens face `index` of a font file on PF_Font::gFTLibrary; null when FreeType
// is not started or cannot read the file. The face keeps the library alive.
PFi_FaceHandle PFi_OpenFace(const char* path, long index);
