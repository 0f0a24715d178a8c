#pragma once
#include <string>

// One file-system entry handed to a traverser: its full path, valid while the report runs.
class BFSRef {
public:
    explicit BFSRef(std::string path) : fPath(std::move(path)) {}
    virtual ~BFSRef() = default;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};
