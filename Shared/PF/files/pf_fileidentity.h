#pragma once
// What makes two path texts the same file: the device and inode of an existing
// file, else the resolved folder with the name, so that links, "." and doubled
// slashes cannot disguise one document as another.
#include <string>

#include <sys/types.h>

class PF_FileIdentity {
public:
    explicit PF_FileIdentity(const char* path);

    bool operator==(const PF_FileIdentity& other) const;

private:
    bool fExists = false;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    std::string fPlace;
};
