#pragma once
// A failed file-system call: the message, the path and the system error number.
#include <string>

#include "basic/exception.h"

namespace fs {

class filesystem_exception : public nio::exception {
public:
    filesystem_exception(const char* message, const std::string& path, int error_number = 0);
    filesystem_exception* clone() const override { return new filesystem_exception(*this); }
    [[noreturn]] void raise() const override { throw *this; }
    const char* what() const override { return _text.c_str(); }
    const std::string& path() const { return _path; }
    int error_number() const { return _error; }

private:
    std::string _path;
    int _error;
    std::string _text;  // "message (path) number description"
};

}  // namespace fs
