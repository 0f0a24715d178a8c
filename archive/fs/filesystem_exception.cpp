#include "fs/filesystem_exception.h"

#include <cerrno>
#include <cstring>

namespace fs {

filesystem_exception::filesystem_exception(const char* message, const std::string& path, int error_number)
    : nio::exception(message), _path(path), _error(error_number ? error_number : errno)
{
    char description[256];
    const char* text = strerror_r(_error, description, sizeof description);
    _text = std::string(message) + " (" + _path + ") " + std::to_string(_error) + " " + text;
}

}  // namespace fs
