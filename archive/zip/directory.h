#pragma once
// The central directory of a zip archive, read whole on the calling thread and
// checked against the end records: the entry count, the directory's size and
// position must agree, every record must be a central header and every entry
// must start before the directory. Data in front of the archive (a
// self-extractor's program) is found by where the directory really ends; its
// length is added to every offset, as the recorded ones count from the archive.
#include <functional>

#include "nio/input.h"
#include "zip/records.h"

namespace zip {

class directory {
public:
    // Hands each central header to `each` in directory order, with the offset
    // of its local header from the start of the file. The count is checked at
    // the end: a walk that throws basic::format_exception may have handed out
    // some headers already. `expect`, when given, first hears the count the
    // end record promises (never more than the directory's size can hold).
    void read(nio::input& archive, const std::function<void(const item_header&)>& each,
              const std::function<void(std::uint64_t)>& expect = {});
    std::uint64_t front_bytes() const { return _front; }  // bytes before the archive proper

private:
    std::uint64_t _front = 0;
};

}  // namespace zip
