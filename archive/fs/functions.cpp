/*
 * Asks the system about paths with stat() and lstat(), derives names, and creates or removes
 * directory entries. No state is kept between calls. The functions lean on each other:
 * create_parents() and unlink() consult is_directory() before acting, and make_unique() probes
 * names with exists().
 */
#include "fs/functions.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "basic/tokenizer.h"
#include "fs/filesystem_exception.h"
#include "nio/paths.h"

namespace fs {

// stat() follows links, so a symbolic link whose target is missing counts as absent, as does a
// path that stat() fails on for another reason.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_link(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Recurses upwards until a parent is a directory or empty, then creates the missing ones on the
// way back, outermost first. The last component of path itself is not created.
void create_parents(const std::string& path)
{
    std::string parent = nio::stem(path);
    if (parent.empty() || is_directory(parent)) return;
    create_parents(parent);
    // EEXIST is accepted because another thread or process may create the folder between the test
    // above and this call.
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) throw filesystem_exception("cannot create", parent);
}

std::string normalize(const std::string& path)
{
    std::string trimmed = path;
    nio::trim(trimmed, ' ');
    basic::tokenizer parts(trimmed, '/');
    std::string result;
    for (std::size_t i = 0; i < parts.count(); ++i) {
        const std::string& part = parts[i];
        if (i > 0) result.push_back('/');
        if (i == 0 && part.size() == 2 && part[1] == ':') {
            result += part;
            continue;
        }
        // Consecutive odd characters share one pair of brackets: "a", two NUL bytes and "b" become
        // "a[0000]b".
        bool in_run = false;
        for (char c : part) {
            bool odd = c == '\0' || c == '/';
            if (odd && !in_run) result.push_back('[');
            if (!odd && in_run) result.push_back(']');
            in_run = odd;
            if (odd) {
                static const char hex[] = "0123456789abcdef";
                result.push_back(hex[(static_cast<unsigned char>(c) >> 4) & 15]);
                result.push_back(hex[static_cast<unsigned char>(c) & 15]);
            } else {
                result.push_back(c);
            }
        }
        if (in_run) result.push_back(']');
    }
    return result;
}

// Tries the suffixes _1 to _limit between leaf name and extension. It only tests names and creates
// nothing; a limit of 0 throws as soon as path exists.
std::string make_unique(const std::string& path, unsigned limit)
{
    if (!exists(path)) return path;
    for (unsigned i = 1; i <= limit; ++i) {
        std::string candidate = nio::stem(path);
        nio::append(candidate, nio::leaf_name(path) + "_" + std::to_string(i) + nio::leaf_ext(path));
        if (!exists(candidate)) return candidate;
    }
    throw filesystem_exception("cannot resolve a name conflict", path, EEXIST);
}

std::string temp_directory()
{
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
        if (const char* value = std::getenv(name)) return value;
    return "/tmp";
}

bool unlink(const std::string& path, bool throw_on_failure)
{
    // rmdir() removes only empty directories, so a folder with contents is a failure here.
    int rc = is_directory(path) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (rc == 0) return true;
    if (throw_on_failure) throw filesystem_exception("cannot delete", path);
    return false;
}

}  // namespace fs
