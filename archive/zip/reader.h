#pragma once
// Walks a zip archive on the generic reader's worker thread: the central
// directory in its order, or (sequential) the local headers as they come.
#include "generic/reader.h"
#include "zip/records.h"

namespace zip {

class reader : public generic::reader {
public:
    reader(nio::input& in, bool sequential, bool second_flag) : generic::reader(in, sequential, second_flag) {}
    ~reader() override { stop(); }

protected:
    void _run() override;

private:
    void _read_item(item_header& header);
    void run_directory();
    void run_sequential();
};

}  // namespace zip
