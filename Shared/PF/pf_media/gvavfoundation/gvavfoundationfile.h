#pragma once
#include "gvmediafile.h"  // the base

#include <string>

struct AVFormatContext;

// A media file of the plug-in: its path and, for reading, the movie's container
// opened and probed through libavformat (its streams are the movie's tracks).
class GVAVFoundationFile : public GVMediaFile {
public:
    // `probe` opens the container at `path`; a writer's destination is not read.
    GVAVFoundationFile(const char* path, const char* options, bool probe);
    ~GVAVFoundationFile() override;

    // The probed container, owned by the file; null when none could be read.
    virtual AVFormatContext* Movie() const { return fMovie; }
    // The path as given; empty without one.
    virtual const std::string& URL() const { return fURL; }
    virtual const std::string& Path() const { return fURL; }
    virtual bool Valid() const { return fValid; }

protected:
    void SetValid(bool valid) { fValid = valid; }

private:
    AVFormatContext* fMovie = nullptr;
    std::string fURL;
    bool fValid = false;
};
