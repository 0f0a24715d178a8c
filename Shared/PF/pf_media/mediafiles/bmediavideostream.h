/*
 * Adds a description and frame-by-frame access to the base stream for video.
 */
#pragma once
#include "bmediastream.h"
#include "bmediavideostreaminfo.h"

class BMediaVideoStream : public BMediaStream {
public:
    virtual BMediaVideoStreamInfo* Info() = 0;
    virtual bool CopyFrame(void* context) = 0;
    virtual bool GotoFrame(int frame) = 0;
};
