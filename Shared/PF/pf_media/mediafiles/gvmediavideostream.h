#pragma once
#include "bmediavideostream.h"

// A video stream describing itself through an embedded record.
class GVMediaVideoStream : public BMediaVideoStream {
public:
    BMediaVideoStreamInfo* Info() override { return &fInfo; }

protected:
    BMediaVideoStreamInfo fInfo;
};
