/*
 * Turns a codec into a readable stream: begin() starts a thread on which the codec reads the
 * source and fills the pipe, and reads drain that pipe. Before begin() and after end() or
 * abandon(), reads return nothing. The two flags make repeated calls do nothing and allow a new
 * run after an end.
 */
#include "nio/transform_input.h"

#include "basic/exception.h"

namespace nio {

transform_input::transform_input(input& source, std::unique_ptr<transform> codec)
    : filter_input(source), _pipe(pipe_size), _codec(std::move(codec))
{
    _codec->set_source(source);
    _codec->set_sink(_pipe);
}

transform_input::~transform_input()
{
    abandon();
}

void transform_input::attach(input& source)
{
    filter_input::attach(source);
    _codec->set_source(source);
}

void transform_input::begin()
{
    if (_started) return;
    _started = true;
    _ended = false;
    _pipe.begin();
    _thread.start(*_codec);
}

void transform_input::end()
{
    if (_ended) return;
    _ended = true;
    _started = false;
    // The pipe must be stopped before the join: a codec waiting for room in it would otherwise
    // never return.
    _pipe.finish();
    _thread.join();
    _thread.raise();
}

void transform_input::abandon()
{
    if (_ended) return;
    _ended = true;
    _started = false;
    _pipe.abandon();
    _thread.join();
}

std::size_t transform_input::_read(char* buffer, std::size_t n)
{
    if (!_started) return 0;
    try {
        std::size_t got = _pipe.read(buffer, n);
        _position += got;
        return got;
    } catch (const basic::cancel_exception&) {
        // A failing codec abandons the pipe, so the cancellation is only a symptom; end() raises
        // the codec's own failure, and the rethrow applies if there is none.
        end();
        throw;
    }
}

int transform_input::_read_char()
{
    char c;
    return _read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
}

}  // namespace nio
