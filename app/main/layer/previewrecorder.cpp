/*
 * Writes a preview movie through one reusable frame buffer: Open sizes it and starts the writer,
 * AddFrame scales each capture into it for the encoder, and Close finishes the file. The writer
 * exists only between a successful Open and Close, and the other calls test for it.
 */
#include "previewrecorder.h"

#include "ffmpegwriter.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_moviewriter.h"
#include "zavothreadedrendermgr.h"

#include <limits>

PreviewRecorder::PreviewRecorder() = default;

PreviewRecorder::~PreviewRecorder()
{
    // After Close or a failed Open the writer is gone, so only an unfinished movie is abandoned.
    if (fWriter && fWriter->Encoder())
        fWriter->Encoder()->Abandon();
}

bool PreviewRecorder::Open(const PF_Path& path, float fps, int width, int height, const PF_Path& soundtrack,
                           bool hardware)
{
    if (fFrame.Initialize(width, height, 32) != PF_BaseImage::kOK)
        return false;
    fWriter = std::make_unique<PF_MovieWriter>();
    fWriter->fSoundtrackPath = soundtrack;
    fWriter->fHardwareAcceleration = hardware;
    // Frames are added on the main thread while the preview plays: the
    // encoder spreads each one over the cores the render settings allow.
    fWriter->fEncoderThreads = ZavoThreadedRenderMgr::EncoderThreadsFor(true, std::numeric_limits<int>::max());
    if (!fWriter->Open(path.Buffer(), fps, 1, &fFrame, kPreset)) {
        // The reason is read through the writer, so it must be copied before the reset.
        KeepFailure();
        fWriter.reset();
        return false;
    }
    return true;
}

void PreviewRecorder::KeepFailure()
{
    if (const PF_Error* error = fWriter ? fWriter->GetError() : nullptr)
        fFailure = error->Reason();
}

void PreviewRecorder::AddFrame(const PF_image& capture)
{
    if (!fWriter || !fWriter->Encoder() || !capture.HasPixels())
        return;
    // Proportions are not kept: a 500 by 500 capture fills a 1920 by 1080 frame.
    PF_ImageOps::StretchBlit(&capture, &fFrame, 0, 0, fFrame.fWidth, fFrame.fHeight, true);
    fWriter->Encoder()->AddFrame(&fFrame);
    ++fFramesAdded;
}

bool PreviewRecorder::Failed() const
{
    return fWriter && fWriter->Encoder() && fWriter->Encoder()->Failed();
}

bool PreviewRecorder::Close()
{
    const bool finished = fWriter && fWriter->Encoder() && fWriter->Encoder()->Close();
    // Taken before the reset below, as in Open.
    if (!finished)
        KeepFailure();
    fWriter.reset();
    return finished;
}
