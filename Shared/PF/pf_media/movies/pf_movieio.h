#pragma once

class PF_Error;

// Common base of the movie reader and writer.
class PF_MovieIO {
public:
    PF_MovieIO() = default;
    virtual ~PF_MovieIO();
    PF_MovieIO(const PF_MovieIO&) = delete;
    PF_MovieIO& operator=(const PF_MovieIO&) = delete;

    // The last error of the open source or encoder; not to be deleted; null when none.
    virtual PF_Error* GetError() const = 0;

    // Copied by the owners from the preferences before opening; FFmpeg reading
    // and writing do not consult it.
    bool fHardwareAcceleration = false;
};
