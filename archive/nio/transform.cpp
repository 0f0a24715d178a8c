/*
 * Runs a codec step and then stops both its streams, with finish() on success and abandon() on
 * failure, so that a thread waiting at the other end of a pipe wakes up.
 */
#include "nio/transform.h"

#include <exception>

#include "basic/exception.h"

namespace nio {

void transform::run()
{
    try {
        _run();
    } catch (const basic::cloneable_exception&) {
        _source->abandon();
        _sink->abandon();
        throw;
    } catch (const std::exception&) {
        _source->abandon();
        _sink->abandon();
        throw;
    } catch (...) {
        // Other thrown types are replaced by an algorithm_exception; the handlers above rethrow
        // theirs unchanged.
        _source->abandon();
        _sink->abandon();
        throw basic::algorithm_exception("transform failure (algorithm error or bad input)");
    }
    _source->finish();
    _sink->finish();
}

}  // namespace nio
