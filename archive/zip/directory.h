#pragma once
// The central directory of a zip archive, read whole on the calling thread and
// checked against the end records: the entry count, the directory's size and
// position must agree, every record must be a central header and every entry
// must start before the directory. Data in front of the archive (a
// self-extractor's program) is found by where the directory really ends; its
// length is added to every offset, as the recorded ones count from the archive.
#include <vector>

#include "nio/input.h"
#include "zip/records.h"

namespace zip {

class directory {
public:
    void read(nio::input& archive);  // throws basic::format_exception on damage
    const std::vector<item_header>& items() const { return _items; }
    std::uint64_t front_bytes() const { return _front; }  // bytes before the archive proper

private:
    std::vector<item_header> _items;
    std::uint64_t _front = 0;
};

}  // namespace zip
