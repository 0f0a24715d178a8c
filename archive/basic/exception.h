#pragma once
// The library's error family. Every failure inside the archive library is one
// of these; a worker thread stores a clone and the waiting thread raises it.
// The kinds are tiny and only differ by type, so they share one header.
#include <string>

namespace basic {

class cloneable_exception {
public:
    virtual ~cloneable_exception() = default;
    virtual cloneable_exception* clone() const = 0;  // caller owns the copy
    [[noreturn]] virtual void raise() const = 0;
};

class exception : public cloneable_exception {
public:
    explicit exception(const char* message) : _message(message) {}
    exception* clone() const override { return new exception(*this); }
    [[noreturn]] void raise() const override { throw *this; }
    virtual const char* what() const { return _message; }

private:
    const char* _message;  // a literal that lives as long as the program
};

#define BASIC_EXCEPTION_KIND(ns_kind, base)                                        \
    class ns_kind : public base {                                                 \
    public:                                                                       \
        explicit ns_kind(const char* message) : base(message) {}                  \
        ns_kind* clone() const override { return new ns_kind(*this); }            \
        [[noreturn]] void raise() const override { throw *this; }                 \
    };

BASIC_EXCEPTION_KIND(algorithm_exception, exception)
BASIC_EXCEPTION_KIND(hopeless_exception, algorithm_exception)
BASIC_EXCEPTION_KIND(digest_exception, exception)
BASIC_EXCEPTION_KIND(format_exception, exception)
BASIC_EXCEPTION_KIND(version_exception, format_exception)
BASIC_EXCEPTION_KIND(passphrase_exception, exception)
BASIC_EXCEPTION_KIND(thread_exception, exception)
BASIC_EXCEPTION_KIND(timeout_exception, exception)
BASIC_EXCEPTION_KIND(cancel_exception, exception)

namespace std_type {
enum type {
    other = 0,
    bad_alloc = 1,
    bad_exception = 2,
    bad_cast = 3,
    bad_typeid = 4,
    length_error = 11,
    domain_error = 12,
    out_of_range = 13,
    invalid_argument = 14,
    range_error = 21,
    overflow_error = 22,
    underflow_error = 23,
};
}

// A standard exception caught on a worker thread. It keeps its own copy of the
// message because the caught exception dies with its handler.
class std_exception : public exception {
public:
    std_exception(int kind, const char* message);
    std_exception* clone() const override { return new std_exception(*this); }
    [[noreturn]] void raise() const override;
    const char* what() const override { return _text.c_str(); }
    int kind() const { return _kind; }

private:
    int _kind;
    std::string _text;
};

// Turns whatever a worker's body threw into a stored clone (null for a
// cancellation). Must be called from inside a catch handler.
cloneable_exception* capture_current_exception();

}  // namespace basic

namespace nio {
BASIC_EXCEPTION_KIND(exception, basic::exception)
}

#undef BASIC_EXCEPTION_KIND
