#include "fs/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/filesystem_exception.h"
#include "fs/functions.h"
#include "nio/paths.h"
#include "nio/streams.h"
#include "basic/number.h"
#include <chrono>

namespace fs {

file::file(const std::string& path, int mode) : _path(path)
{
    _open(path, mode);
}

file::~file()
{
    try {
        close();
    } catch (...) {
    }
}

namespace {

// Only a regular file is read: opening a FIFO would wait for a writer for ever, and
// the type is checked on the opened file, so a FIFO renamed over a file that was
// looked at before is refused too.
int regular_or_closed(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

int file::_open(const std::string& path, int mode)
{
    close();
    int flags;
    switch (mode) {
    case closed: return -1;
    case read_only: flags = O_RDONLY; break;
    case read_write: flags = O_RDWR; break;
    case create_new: flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case create_or_truncate: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    default: throw nio::exception("unknown file open mode");
    }
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | (mode == read_only ? O_NONBLOCK : 0), 0666);
    if (fd >= 0 && mode == read_only) fd = regular_or_closed(fd);
    if (fd < 0 && (mode == read_only || mode == read_write)) throw filesystem_exception("cannot open file", path);
    _descriptor = fd;
    input::_position = 0;
    output::_position = 0;
    drop_pushed_back();
    return fd;
}

bool file::create(bool overwrite)
{
    create_parents(_path);
    int mode = overwrite ? create_or_truncate : create_new;
    if (_open(_path, mode) >= 0) return false;
    int error = errno;
    std::string normalised = normalize(_path);
    if (normalised != _path && _open(normalised, mode) >= 0) {
        _path = normalised;
        return true;
    }
    throw filesystem_exception("cannot create", _path, error);
}

void file::create_temp(const std::string& folder)
{
    // Named after the microsecond clock; a name taken meanwhile moves on to the next one.
    std::uint64_t stamp = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    for (int attempt = 0; attempt < 1000; ++attempt, ++stamp) {
        _path = nio::concatenate(folder, basic::write_unsigned(stamp, 16, 1, '0'));
        if (_open(_path, create_new) >= 0) return;
        if (errno != EEXIST) break;
    }
    throw filesystem_exception("cannot create", _path);
}

void file::close()
{
    if (_descriptor < 0) return;
    int fd = _descriptor;
    _descriptor = -1;
    // Some file systems report a failed write only here; a save must hear of it.
    if (::close(fd) != 0 && errno != EINTR) throw filesystem_exception("cannot close", _path);
}

std::size_t file::_read(char* buffer, std::size_t n)
{
    if (n == 0) return 0;
    std::size_t got = 0;
    // The stream contract wants short reads only at the end, so a short system read is continued.
    while (got < n) {
        ssize_t r = ::read(_descriptor, buffer + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw filesystem_exception("cannot read", _path);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    input::_position += got;
    return got;
}

void file::write(const char* bytes, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(_descriptor, bytes + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw filesystem_exception("cannot write", _path);
        }
        done += static_cast<std::size_t>(w);
    }
    output::_position += n;
}

std::uint64_t file::_tell() const
{
    if (_descriptor < 0) return ~std::uint64_t(0);
    off_t at = ::lseek(_descriptor, 0, SEEK_CUR);
    if (at < 0) throw filesystem_exception("cannot get position", _path);
    return static_cast<std::uint64_t>(at);
}

bool file::_seek(std::uint64_t position)
{
    if (_descriptor < 0) return false;
    return ::lseek(_descriptor, static_cast<off_t>(position), SEEK_SET) >= 0;
}

std::int64_t file::size() const
{
    if (_descriptor < 0) return -1;
    struct stat st;
    if (::fstat(_descriptor, &st) != 0) throw filesystem_exception("cannot determine the size", _path);
    return static_cast<std::int64_t>(st.st_size);
}

bool file::resize(std::uint64_t length)
{
    if (_descriptor < 0) return false;
    return ::ftruncate(_descriptor, static_cast<off_t>(length)) == 0;
}

bool file::unlink(bool throw_on_failure)
{
    if (::unlink(_path.c_str()) == 0) return true;
    if (throw_on_failure) throw filesystem_exception("cannot delete", _path);
    return false;
}

bool file::move(const std::string& to) const
{
    return ::rename(_path.c_str(), to.c_str()) == 0;
}

bool file::copy(const std::string& to) const
{
    try {
        file from(_path, read_only);
        file target;
        if (target._open(to, create_new) < 0) return false;
        nio::copy(from, target, nio::all_bytes);
        return true;
    } catch (const basic::exception&) {
        return false;
    }
}

}  // namespace fs
