#pragma once
// Opens the data of one entry of a zip archive, given the position of its
// local header, as a stream of decoded bytes.
#include <memory>

#include "generic/decoder.h"
#include "zip/input.h"

namespace zip {

class decoder : public generic::decoder {
public:
    explicit decoder(nio::input& in) : generic::decoder(in) {}
    ~decoder() override;

    nio::input* open(const generic::data& data) override;  // owned by the decoder until the next open or close
    void close() override;                                  // ends the entry: the CRC and size checks run here
    void discard() { _entry.reset(); }                      // ends the entry without its checks

private:
    std::unique_ptr<zip::input> _entry;
};

}  // namespace zip
