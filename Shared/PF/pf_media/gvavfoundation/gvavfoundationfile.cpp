#include "gvavfoundationfile.h"

#include "pf_mediabaseio.h"
#include "pf_regularfile.h"

extern "C" {
#include <libavformat/avformat.h>
}

GVAVFoundationFile::GVAVFoundationFile(const char* path, const char* options, bool probe)
    : GVMediaFile(path, options), fURL(path ? path : "")
{
    // Only a regular file is a movie or a sound: opening a FIFO would wait for a
    // writer for ever.
    if (!path || !probe || !PF_RegularFile::Exists(path))
        return;
    PF_MediaBaseIO::RouteLibraryLog();
    if (avformat_open_input(&fMovie, path, nullptr, nullptr) < 0) {
        fMovie = nullptr;
        return;
    }
    if (avformat_find_stream_info(fMovie, nullptr) < 0)
        avformat_close_input(&fMovie);
}

GVAVFoundationFile::~GVAVFoundationFile()
{
    // The streams may hold decoders of the movie: they go before it.
    Clear();
    avformat_close_input(&fMovie);
}
