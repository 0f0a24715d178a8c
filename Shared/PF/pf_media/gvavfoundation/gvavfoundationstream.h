#pragma once

class GVAVFoundationFile;

// Mix-in of the plug-in's streams: the file they belong to.
class GVAVFoundationStream {
public:
    explicit GVAVFoundationStream(GVAVFoundationFile* file) : fOwner(file) {}
    virtual ~GVAVFoundationStream() = default;

    GVAVFoundationFile* Owner() const { return fOwner; }

private:
    GVAVFoundationFile* fOwner;  // not owned
};
