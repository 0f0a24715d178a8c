#pragma once
#include <cstdint>

class BMediaFile;

// A video or audio stream of a media file.
class BMediaStream {
public:
    virtual ~BMediaStream() = default;
    virtual bool Connect() { return false; }
    virtual bool Disconnect() { return false; }
    virtual void PrepareForRender(void* /*context*/) {}
    virtual bool Valid() { return fValid; }
    virtual long Index() { return fIndex; }

protected:
    BMediaFile* fFile = nullptr;  // the owning file, not owned
    long fIndex = 0;
    double fDuration = 0.0;  // seconds
    bool fValid = false;
};
