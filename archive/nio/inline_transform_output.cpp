#include "nio/inline_transform_output.h"

#include "nio/block.h"

namespace nio {

inline_transform_output::inline_transform_output(output& sink, std::unique_ptr<transform> codec, std::size_t threshold)
    : filter_output(sink), _codec(std::move(codec)), _threshold(threshold)
{
}

inline_transform_output::~inline_transform_output()
{
    abandon();
}

void inline_transform_output::begin()
{
    _held.clear();
}

void inline_transform_output::write(const char* bytes, std::size_t n)
{
    if (!_worker && _held.size() + n <= _threshold) {
        _held.append(bytes, n);
    } else {
        if (!_worker) {
            if (!_codec) throw nio::exception("the codec has already run");
            _worker = std::make_unique<transform_output>(*_sink, std::move(_codec));
            _worker->begin();
            _worker->write(_held.data(), _held.size());
            _held.clear();
        }
        _worker->write(bytes, n);
    }
    _position += n;
}

void inline_transform_output::end()
{
    if (_worker) {
        _worker->end();
        return;
    }
    if (!_codec) return;
    std::unique_ptr<transform> codec = std::move(_codec);
    block source(_held.data(), _held.size());
    codec->set_source(source);
    codec->set_sink(*_sink);
    codec->run();
}

void inline_transform_output::abandon()
{
    if (_worker) _worker->abandon();
}

}  // namespace nio
