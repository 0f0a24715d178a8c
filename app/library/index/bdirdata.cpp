/*
 * Lists folders and filters the result. BDirListFolder reads a whole folder into a sorted list,
 * which BDirData fetches on its first Read and then hands out name by name, applying flags and
 * pattern as it goes. Flags and pattern may therefore change between reads, but the listing itself
 * is taken once.
 */
#include "bdirdata.h"

#include "bdirlisting_p.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

bool IsUtf8(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int extra;
        uint32_t code;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if ((*p & 0xE0) == 0xC0) {
            extra = 1;
            code = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            extra = 2;
            code = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            extra = 3;
            code = *p & 0x07;
        } else {
            return false;
        }
        ++p;
        // A sequence cut short by the end of the text fails here, since the closing zero is no
        // continuation byte; the scan cannot run past the end.
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*p & 0x3F);
        }
        // Smallest code that needs each number of extra bytes. The bytes C0 80 decode to 0, below
        // 0x80, and are refused as overlong; surrogates and codes above 0x10FFFF are refused too.
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool BDirListFolder(const std::string& path, std::vector<BDirListedEntry>& entries, bool followLink)
{
    const int opened = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (opened < 0)
        return false;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(opened));
    if (!dir) {
        // The stream owns the descriptor only once fdopendir succeeds; until then it must be
        // closed here.
        close(opened);
        return false;
    }
    const int fd = dirfd(dir.get());
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            // A read that failed midway lists nothing rather than part of the folder.
            if (errno == 0)
                break;
            entries.clear();
            return false;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || !IsUtf8(name))
            continue;
        unsigned char type = entry->d_type;
        // Some file systems do not report the type, so it is looked up, without following a link.
        // An entry that cannot be examined, such as one deleted meanwhile, is left out.
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = IFTODT(status.st_mode);
        }
        // Pipes, sockets and devices hold no content, and reading one may wait for ever.
        if (type != DT_DIR && type != DT_LNK && type != DT_REG)
            continue;
        entries.push_back({name, type == DT_DIR, type == DT_LNK});
    }
    std::sort(entries.begin(), entries.end(), [](const BDirListedEntry& a, const BDirListedEntry& b) {
        return std::strcmp(a.fName.c_str(), b.fName.c_str()) < 0;
    });
    return true;
}

BDirData::BDirData(const char* path)
{
    std::string folder = path ? path : "";
    // "/a/b//" becomes "/a/b"; a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    fFolderPath = folder.c_str();
}

bool BDirData::List()
{
    // Set before the attempt, so a folder that failed to list is not tried again: later reads find
    // no entries and return false.
    fListed = true;
    std::vector<BDirListedEntry> listed;
    if (!BDirListFolder(fFolderPath.String(), listed))
        return false;
    if (fFlags & kDots) {
        fEntries.push_back({".", true});
        fEntries.push_back({"..", true});
    }
    for (BDirListedEntry& entry : listed)
        fEntries.push_back({std::move(entry.fName), entry.fFolder});
    return true;
}

bool BDirData::Read(BString& name)
{
    if (!fListed && !List())
        return false;
    while (fNext < fEntries.size()) {
        const Entry& entry = fEntries[fNext++];
        const bool dots = entry.fName == "." || entry.fName == "..";
        // The dot entries depend on kDots, not kHidden. They are stored as folders, so they must
        // pass kFolders below as well.
        if (dots ? !(fFlags & kDots) : (entry.fName[0] == '.' && !(fFlags & kHidden)))
            continue;
        if (entry.fFolder ? !(fFlags & kFolders) : !(fFlags & kFiles))
            continue;
        const char* pattern = fPattern.String();
        // An empty pattern, "*" and "*.*" let every name through, for "*.*" even names without a
        // dot, which Matches would refuse.
        if (*pattern && std::strcmp(pattern, "*") != 0 && std::strcmp(pattern, "*.*") != 0 &&
            !Matches(entry.fName.c_str(), pattern))
            continue;
        name = entry.fName.c_str();
        return true;
    }
    return false;
}

// Matches without recursion by remembering only the latest star. On a mismatch that star takes one
// more character and the rest is tried again: "*ab" on "aab" fails with the star empty, then
// succeeds once it covers the first "a".
bool BDirData::Matches(const char* name, const char* pattern)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
            continue;
        }
        // A backslash at the very end of the pattern has nothing to escape and stands for itself.
        const bool escaped = *pattern == '\\' && pattern[1];
        const char wanted = escaped ? pattern[1] : *pattern;
        if (*pattern && ((!escaped && wanted == '?') || wanted == *name)) {
            pattern += escaped ? 2 : 1;
            ++name;
            continue;
        }
        if (!starPattern)
            return false;
        pattern = starPattern;
        name = ++starName;
    }
    // The name is used up; stars left over match the empty rest, anything else means no match.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}
