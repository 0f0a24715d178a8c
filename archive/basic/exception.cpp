/*
 * Carries an error from a worker thread to the thread that waits for it. capture_current_exception
 * turns the exception in flight into a heap clone, wrapping a standard one in std_exception under
 * a kind number. Later raise() maps that number back to the standard type, so handlers written for
 * that type still match.
 */
#include "basic/exception.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace basic {

// The base keeps only a pointer, so it gets an empty literal and what() reads the copied _text
// instead; a null message becomes an empty text.
std_exception::std_exception(int kind, const char* message)
    : exception(""), _kind(kind), _text(message ? message : "")
{
}

void std_exception::raise() const
{
    switch (_kind) {
    case std_type::bad_alloc: throw std::bad_alloc();
    case std_type::bad_exception: throw std::bad_exception();
    case std_type::bad_cast: throw std::bad_cast();
    case std_type::bad_typeid: throw std::bad_typeid();
    case std_type::length_error: throw std::length_error(_text);
    case std_type::domain_error: throw std::domain_error(_text);
    case std_type::out_of_range: throw std::out_of_range(_text);
    case std_type::invalid_argument: throw std::invalid_argument(_text);
    case std_type::range_error: throw std::range_error(_text);
    case std_type::overflow_error: throw std::overflow_error(_text);
    case std_type::underflow_error: throw std::underflow_error(_text);
    default: throw std_exception(std_type::other, _text.c_str());
    }
}

namespace {

// Derived classes match too: std::bad_array_new_length counts as bad_alloc. A type outside the
// list, such as a plain std::runtime_error, becomes other and keeps just its text.
int standard_kind(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e)) return std_type::bad_alloc;
    if (dynamic_cast<const std::bad_exception*>(&e)) return std_type::bad_exception;
    if (dynamic_cast<const std::bad_cast*>(&e)) return std_type::bad_cast;
    if (dynamic_cast<const std::bad_typeid*>(&e)) return std_type::bad_typeid;
    if (dynamic_cast<const std::length_error*>(&e)) return std_type::length_error;
    if (dynamic_cast<const std::domain_error*>(&e)) return std_type::domain_error;
    if (dynamic_cast<const std::out_of_range*>(&e)) return std_type::out_of_range;
    if (dynamic_cast<const std::invalid_argument*>(&e)) return std_type::invalid_argument;
    if (dynamic_cast<const std::range_error*>(&e)) return std_type::range_error;
    if (dynamic_cast<const std::overflow_error*>(&e)) return std_type::overflow_error;
    if (dynamic_cast<const std::underflow_error*>(&e)) return std_type::underflow_error;
    return std_type::other;
}

}  // namespace

cloneable_exception* capture_current_exception()
{
    try {
        // Rethrows to learn the type; with no exception in flight this would end in
        // std::terminate.
        throw;
    } catch (const cancel_exception&) {
        // A cancellation is cloneable too, so this handler must stand before the general one.
        return nullptr;
    } catch (const cloneable_exception& e) {
        return e.clone();
    } catch (const std::exception& e) {
        return new std_exception(standard_kind(e), e.what());
    } catch (...) {
        return new thread_exception("unknown thread error");
    }
}

}  // namespace basic
