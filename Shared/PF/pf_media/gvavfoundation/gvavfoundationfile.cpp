#include "gvavfoundationfile.h"

#include "pf_mediabaseio.h"
#include "pf_moviefileinput.h"

extern "C" {
#include <libavformat/avformat.h>
}

GVAVFoundationFile::GVAVFoundationFile(const char* path, const char* options, bool probe)
    : GVMediaFile(path, options), fURL(path ? path : "")
{
    if (!path || !probe)
        return;
    PF_MediaBaseIO::RouteLibraryLog();
    if (PF_MovieFileInput::Open(&fMovie, path) < 0) {
        fMovie = nullptr;
        return;
    }
    if (avformat_find_stream_info(fMovie, nullptr) < 0)
        PF_MovieFileInput::Close(&fMovie);
}

GVAVFoundationFile::~GVAVFoundationFile()
{
    // The streams may hold decoders of the movie: they go before it.
    Clear();
    PF_MovieFileInput::Close(&fMovie);
}
