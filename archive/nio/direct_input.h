#pragma once
// A filter whose position is the source's position.
#include "nio/filter_input.h"

namespace nio {

class direct_input : public filter_input {
public:
    direct_input() = default;
    explicit direct_input(input& source) : filter_input(source) {}

    void attach(input& source) override
    {
        filter_input::attach(source);
        _position = source.tell();
    }
    void begin() override { _position = _source->tell(); }
    std::int64_t size() const override { return _source->size(); }
    bool _seek(std::uint64_t position) override
    {
        if (!_source->seek(position)) return false;
        _position = position;
        return true;
    }
};

}  // namespace nio
