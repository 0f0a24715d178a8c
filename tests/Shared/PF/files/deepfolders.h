#pragma once
// Folders made one inside the other, each by its parent's descriptor (a path
// grows past what mkdir -p may take), until the next would pass `length`.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The deepest folder made below `top`, an existing folder; "" when one could not be made.
inline std::string MakeFoldersDownTo(const std::string& top, size_t length)
{
    const std::string folderName(200, 'd');
    std::string deep = top;
    int parent = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (parent >= 0 && deep.size() + 1 + folderName.size() < length) {
        const int child = mkdirat(parent, folderName.c_str(), 0700) == 0
                              ? openat(parent, folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        close(parent);
        parent = child;
        deep += "/" + folderName;
    }
    if (parent < 0)
        return std::string();
    close(parent);
    return deep;
}
