#pragma once
// The media cache of the texture effects; only their sources see it, so that
// the model's headers need no media library.
#include "pf_cachedimage.h"
#include "pf_moviereader.h"
#include "ss_texturefile.h"

#include <cstdint>
#include <vector>

class PF_Raster;

struct SS_TextureFile::Media {
    PF_CachedImage image;    // the file's pixels (shared through the image cache) or the movie frame
    bool isMovie = false;    // the file was opened as a movie
    int movieFrame = -1;     // the frame in `image`; -1 none
    PF_MovieReader movie;
};

// One grid corner of a textured grid: its place for the rasteriser
// (normalised) and its texture position; unusable behind the viewer.
struct TextureCorner {
    float px = 0.0f, py = 0.0f;
    float u = 0.0f, v = 0.0f;
    bool usable = false;
};

// Draws the columns x rows cells of a grid of (columns + 1) x (rows + 1)
// corners, each cut along A (s, t) - B (s + 1, t + 1) into the triangles ABC and
// ABD; a cell whose A or B is unusable is left out, as is a triangle whose third
// corner is. `floatWalk` takes the rasteriser's floating-point edge walk.
void DrawTextureCells(PF_Raster& raster, const std::vector<TextureCorner>& corners, int columns, int rows,
                      uint8_t type, bool floatWalk);
