#include "fs/directory.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "fs/filesystem_exception.h"
#include "fs/functions.h"
#include "nio/paths.h"

namespace fs {

struct directory::iterator::stream {
    DIR* handle = nullptr;
    ~stream()
    {
        if (handle) closedir(handle);
    }
};

bool directory::create()
{
    if (_path.empty() || exists(_path)) return false;
    create_parents(_path);
    return ::mkdir(_path.c_str(), 0777) == 0;
}

directory::iterator directory::begin() const
{
    iterator it;
    DIR* handle = ::opendir(_path.c_str());
    if (!handle) throw filesystem_exception("cannot open directory", _path);
    it._stream = std::make_shared<iterator::stream>();
    it._stream->handle = handle;
    it._folder = _path;
    ++it;
    return it;
}

directory::iterator& directory::iterator::operator++()
{
    while (_stream) {
        errno = 0;
        dirent* entry = ::readdir(_stream->handle);
        if (!entry) {
            int error = errno;
            _stream.reset();
            _current.clear();
            if (error) throw filesystem_exception("cannot open directory", _folder, error);
            break;
        }
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        _current = nio::concatenate(_folder, name);
        break;
    }
    return *this;
}

}  // namespace fs
