#pragma once
// Writes a zip archive on the generic writer's worker thread: each entry's
// local header and data as the user supplies them, then the central directory.
#include <vector>

#include "generic/writer.h"
#include "zip/records.h"

namespace zip {

class writer : public generic::writer {
public:
    explicit writer(nio::output& out) : generic::writer(out) {}
    ~writer() override { stop(); }

protected:
    void _run() override;

private:
    void write_folder(const generic::item& folder);
    void write_file(const generic::item& file, bool seekable);
    item_header header_for(const generic::item& item, bool folder);
    void write_directory_and_end();

    std::vector<item_header> _headers;
};

}  // namespace zip
