/*
 * Presents three kinds of movie source, an image sequence, an animated GIF and a video file,
 * through one set of calls. Open picks the reader from the file's type, while OpenImageSequence
 * takes a ready-made reader. Both begin with Close, so at most one of the three source pointers is
 * set. The reading and size methods test those pointers in the same order and forward to the one
 * that is set. A reader that fails to open goes to fRefused, where GetError can still reach it.
 */
#include "pf_moviereader.h"

#include "ffmpegreader.h"
#include "gifreader.h"
#include "pf_imagesequencereader.h"
#include "pf_path.h"
#include "pf_regularfile.h"

#include <cstring>

// Defined here and not in the header, where the reader classes are only declared: unique_ptr needs
// their full types to destroy them.
PF_MovieReader::PF_MovieReader() = default;

PF_MovieReader::~PF_MovieReader()
{
    Close();
}

// Also drops the refused reader, so GetError returns null after a Close.
void PF_MovieReader::Close()
{
    if (fImageSequence)
        fImageSequence->Close();
    fImageSequence.reset();
    fGIF.reset();
    fVideo.reset();
    fRefused.reset();
    fOpen = false;
}

// A type that is neither GIF nor video, such as image/png, returns false without creating a
// reader, so GetError then gives null.
bool PF_MovieReader::Open(const char* path)
{
    Close();
    // Only a regular file is a movie: a FIFO would hold its reader for ever.
    if (!PF_RegularFile::Exists(path))
        return false;
    const PF_Path file(path);
    if (std::strcmp(file.Type().Buffer(), "image/gif") == 0) {
        auto gif = std::make_unique<GIFReader>();
        if (!gif->Open(path)) {
            // fGIF and fVideo are set only after a successful open; a failed reader must stay out
            // of them, or ReadFrame would use it.
            fRefused = std::move(gif);
            return false;
        }
        fGIF = std::move(gif);
    } else if (std::strcmp(file.Supertype().Buffer(), "video") == 0) {
        auto video = std::make_unique<FFMPEGReader>();
        if (!video->Open(path, true, false)) {
            fRefused = std::move(video);
            return false;
        }
        fVideo = std::move(video);
    } else {
        return false;
    }
    fOpen = true;
    return true;
}

// A null sequence leaves the reader closed.
void PF_MovieReader::OpenImageSequence(std::unique_ptr<PF_ImageSequenceReader> sequence)
{
    Close();
    fImageSequence = std::move(sequence);
    fOpen = fImageSequence != nullptr;
}

// With no source open, `target` is left untouched.
void PF_MovieReader::ReadFrame(int frame, PF_image* target, bool keepInCache)
{
    if (fImageSequence)
        fImageSequence->ReadFrame(frame, target, keepInCache);
    else if (fGIF)
        fGIF->ReadFrame(frame, target);
    else if (fVideo)
        fVideo->ReadFrame(frame, target);
}

PF_Error* PF_MovieReader::GetError() const
{
    if (fImageSequence)
        return fImageSequence->GetError();
    if (fGIF)
        return fGIF->GetError();
    if (fVideo)
        return fVideo->GetError();
    return fRefused ? fRefused->GetError() : nullptr;
}

int PF_MovieReader::FrameCount() const
{
    if (fImageSequence)
        return fImageSequence->fFrameCount;
    if (fGIF)
        return fGIF->PageCount();
    return fVideo ? fVideo->fFrameCount : 0;
}

// An image sequence leaves both pointers null and so falls through to 0.
float PF_MovieReader::FrameRate() const
{
    if (fGIF)
        return fGIF->FrameRate();
    return fVideo ? fVideo->fFrameRate : 0.0f;
}

int PF_MovieReader::FrameWidth() const
{
    if (fImageSequence)
        return fImageSequence->fFrameWidth;
    if (fGIF)
        return fGIF->Width();
    return fVideo ? fVideo->fVideoWidth : 0;
}

int PF_MovieReader::FrameHeight() const
{
    if (fImageSequence)
        return fImageSequence->fFrameHeight;
    if (fGIF)
        return fGIF->Height();
    return fVideo ? fVideo->fVideoHeight : 0;
}
