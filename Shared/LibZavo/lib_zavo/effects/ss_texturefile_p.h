#pragma once
// The media cache of the texture effects; only their sources see it, so that
// the model's headers need no media library.
#include "pf_cachedimage.h"
#include "pf_moviereader.h"
#include "ss_texturefile.h"

struct SS_TextureFile::Media {
    PF_CachedImage image;    // the file's pixels (shared through the image cache) or the movie frame
    bool isMovie = false;    // the file was opened as a movie
    int movieFrame = -1;     // the frame in `image`; -1 none
    PF_MovieReader movie;
};
