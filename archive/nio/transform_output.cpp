/*
 * Turns a codec into a writable stream: written bytes go into the pipe, and the codec, on the
 * thread started by begin(), reads them and writes its result to the sink. Writes outside a run
 * are ignored.
 */
#include "nio/transform_output.h"

#include "basic/exception.h"

namespace nio {

transform_output::transform_output(output& sink, std::unique_ptr<transform> codec)
    : filter_output(sink), _pipe(pipe_size), _codec(std::move(codec))
{
    _codec->set_source(_pipe);
    _codec->set_sink(sink);
}

transform_output::~transform_output()
{
    abandon();
}

void transform_output::attach(output& sink)
{
    filter_output::attach(sink);
    _codec->set_sink(sink);
}

void transform_output::begin()
{
    if (_started) return;
    _started = true;
    _ended = false;
    _pipe.begin();
    _thread.start(*_codec);
}

void transform_output::end()
{
    if (_ended) return;
    _ended = true;
    _started = false;
    // The codec drains what is left before it sees the end of input, so after the join it has
    // finished with the sink.
    _pipe.finish();
    _thread.join();
    _thread.raise();
}

void transform_output::abandon()
{
    if (_ended) return;
    _ended = true;
    _started = false;
    _pipe.abandon();
    _thread.join();
}

void transform_output::write(const char* bytes, std::size_t n)
{
    if (!_started) return;
    try {
        _pipe.write(bytes, n);
        // Counts bytes accepted by the pipe, not bytes that reached the sink.
        _position += n;
    } catch (const basic::cancel_exception&) {
        // Joins the codec and raises the failure that made it abandon the pipe, ahead of this
        // cancellation.
        end();
        throw;
    }
}

}  // namespace nio
