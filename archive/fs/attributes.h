#pragma once
// What the archive records of a file or folder and restores on extraction.
#include <cstdint>
#include <string>

#include "fs/time.h"

namespace fs {

class attributes {
public:
    attributes() = default;
    explicit attributes(const std::string& path) { load(path); }

    void load(const std::string& path);
    void apply(const std::string& path) const;

    bool read_only = false;
    time modification;
    time status_change;
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

}  // namespace fs
