/*
 * Writes a file's new content under a temporary name and moves it to the target on commit. The
 * constructor picks between that route and writing in place, the caller fills the file, and then
 * commit() publishes it or discard() removes it. _pending ties these together: it is true exactly
 * while a temporary file exists that this object must rename or delete.
 */
#include "fs/replacement.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/filesystem_exception.h"
#include "fs/functions.h"

namespace fs {

namespace {

// Yields "." for "a", "/" for "/a" and "d" for "d/a", so the result can always be opened as a
// folder.
std::string folder_of(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void flush_folder(const std::string& path)
{
    int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw filesystem_exception("cannot open the folder of", path);
    int result = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    int error = errno;
    ::close(fd);
    // EINVAL means that this descriptor does not support fsync(), which is tolerated; other errors
    // are reported.
    if (result != 0 && error != EINVAL) throw filesystem_exception("cannot flush the folder of", path, error);
}

}  // namespace

replacement::replacement(const std::string& target, bool overwrite, flush when) : _target(target), _overwrite(overwrite)
{
    struct stat st;
    // lstat() looks at the link itself, so a dangling symbolic link at the target also counts as
    // existing.
    bool exists = ::lstat(target.c_str(), &st) == 0;
    _flush = when == kAlwaysFlush || exists;
    if (exists && !overwrite) throw filesystem_exception("cannot create", target, EEXIST);
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        _in_place = true;
        _file.set_path(target);
        _file.open_rw();
        return;
    }
    // A fresh name beside the target, opened exclusively and never through a link.
    create_parents(target);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && !_pending; ++attempt) {
        std::string name = target + ".tmp" + std::to_string(random() % 1000000000);
        _pending = _file._open(name, fs::file::create_new) >= 0;
        // EEXIST means the random name is taken and another is worth trying. Other errors would
        // recur with each name, so the loop ends.
        if (!_pending && errno != EEXIST) break;
        _file.set_path(name);
    }
    if (!_pending) throw filesystem_exception("cannot create", target);
    // A replaced file keeps its mode; a new one has the mode open() gave it.
    if (exists && S_ISREG(st.st_mode)) ::fchmod(_file.descriptor(), st.st_mode & 07777);
}

replacement::~replacement()
{
    discard();
}

void replacement::discard()
{
    try {
        _file.close();
    } catch (...) {
        // The file is thrown away: how its close went does not matter.
    }
    // Without the _pending test, a failed or finished replacement could delete a file it does not
    // own.
    if (_pending) ::unlink(_file.path().c_str());
    _pending = false;
}

void replacement::commit()
{
    if (_in_place) {
        _file.close();
        return;
    }
    if (!_pending) throw filesystem_exception("cannot replace", _target, ENOENT);
    // The data must reach the disk before the rename; otherwise a power cut could leave the
    // target's name on incomplete content.
    if (_flush && ::fsync(_file.descriptor()) != 0) throw filesystem_exception("cannot flush", _file.path());
    _file.close();
    if (_overwrite) {
        if (::rename(_file.path().c_str(), _target.c_str()) != 0) throw filesystem_exception("cannot replace", _target);
    } else {
        // link() refuses an existing name, where rename() would replace it.
        if (::link(_file.path().c_str(), _target.c_str()) != 0) throw filesystem_exception("cannot create", _target);
        ::unlink(_file.path().c_str());
    }
    // Cleared only after the move succeeded: if a step above throws, the destructor still removes
    // the temporary file. A failure in flush_folder() below leaves the new file in place.
    _pending = false;
    if (_flush) flush_folder(_target);
}

}  // namespace fs
