#include "fs/attributes.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "fs/filesystem_exception.h"

namespace fs {

namespace {
mode_t creation_mask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
}  // namespace

void attributes::load(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) throw filesystem_exception("cannot access timestamps", path);
    modification.set(static_cast<std::uint64_t>(st.st_mtime) * 10000000ull + time::epoch_1970, time::ticks);
    status_change.set(static_cast<std::uint64_t>(st.st_ctime) * 10000000ull + time::epoch_1970, time::ticks);
    mode = st.st_mode;
    owner = st.st_uid;
    group = st.st_gid;
    read_only = (st.st_mode & 0222) == 0;
}

void attributes::apply(const std::string& path) const
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;  // never through a symbolic link
    if (modification.value()) {
        struct timeval times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>((static_cast<std::int64_t>(modification.value()) - static_cast<std::int64_t>(time::epoch_1970)) / 10000000);
        times[0].tv_usec = times[1].tv_usec = 0;
        ::utimes(path.c_str(), times);
    }
    mode_t bits = mode & 07777;
    if (S_ISDIR(st.st_mode)) bits |= 0111;
    if (read_only) bits &= ~0222;
    bits &= ~creation_mask();
    if (bits) ::chmod(path.c_str(), bits);
    // Giving the file back its owner takes a privilege most users lack: the
    // file then stays the user's, as any file the user makes.
    if (owner && group && ::chown(path.c_str(), owner, group) != 0) return;
}

}  // namespace fs
