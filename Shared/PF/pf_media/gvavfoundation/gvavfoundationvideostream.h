#pragma once
#include "gvavfoundationfile.h"
#include "gvavfoundationstream.h"
#include "gvmediavideostream.h"

#include <memory>

class GVAVFoundationSerialVideoReader;

// A video track of a movie, decoded frame by frame through a serial reader and
// copied into the owning file's output bitmap.
class GVAVFoundationVideoStream : public GVMediaVideoStream, public GVAVFoundationStream {
public:
    // `index` is the track's stream index, `duration` its length in seconds.
    GVAVFoundationVideoStream(GVAVFoundationFile* file, long index, double duration);
    ~GVAVFoundationVideoStream() override;

    // Decodes the frame; true when the reader then shows one. The frame is copied
    // into the file's bitmap either way the copy goes.
    bool GotoFrame(int frame) override;
    // The current picture into the file's bitmap, turned upside down, in the byte
    // order the file's channel format asks for and clipped to the bitmap.
    bool CopyFrame(void* context) override;
    void PrepareForRender(void*) override {}

    void SetReader(std::unique_ptr<GVAVFoundationSerialVideoReader> reader);
    GVAVFoundationSerialVideoReader* Reader() const { return fReader.get(); }
    void SetValid(bool valid) { fValid = valid; }
    BMediaVideoStreamInfo& MutableInfo() { return fInfo; }
    int CurrentFrameNumber() const { return fCurrentFrameNumber; }

private:
    int32_t fCurrentFrameNumber = -1;
    std::unique_ptr<GVAVFoundationSerialVideoReader> fReader;
};
