// The operations of PF_Path that ask the operating system.
#include "pf_path.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kUuidBytes = 16;

// getcwd and realpath return malloc memory here, which must go back through free, not delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

// For the current user a non-empty HOME wins over the password database; the result is empty when
// the lookup fails or finds no entry.
PF_String HomeFolderOf(const char* user)  // null: the current user
{
    if (!user) {
        const char* home = std::getenv("HOME");
        if (home && *home)
            return PF_String(home);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when there is no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    const int status = user ? getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found)
                            : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    return (status == 0 && found && found->pw_dir) ? PF_String(found->pw_dir) : PF_String();
}

// "~" and "~/..." name the current user's home folder, "~name/..." that user's;
// when the home folder is unknown the text stays as it is.
PF_String ExpandTilde(const PF_String& path)
{
    // For "~/Music" the slash is at 1, so the user part is empty and "/Music" is added to the home
    // folder.
    const int slash = path.Find('/');
    const PF_String user = path.Slice(1, slash);
    const PF_String home = HomeFolderOf(user.IsEmpty() ? nullptr : user.Buffer());
    if (home.IsEmpty())
        return path;
    return slash >= 0 ? home + path.Slice(slash, -1) : home;
}

// Removes empty and "." components and a trailing "/"; in an absolute path a ".."
// also removes the component before it.
PF_String Standardise(const PF_String& path)
{
    // As an example, "/a/./b//../c/" becomes "/a/c". A ".." with nothing before it is dropped in
    // an absolute path, so "/.." gives "/", while a relative path keeps it as a component.
    const bool absolute = path.BeginsWith("/");
    std::vector<PF_String> parts;
    int start = 0;
    while (start <= path.Length()) {
        int end = start;
        while (end < path.Length() && path.GetAt(end) != '/')
            ++end;
        const PF_String part = path.Slice(start, end);
        if (part == ".." && absolute) {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.IsEmpty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    PF_String result(absolute ? "/" : "");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    return result;
}

PF_String CurrentFolder()
{
    const MallocText cwd(getcwd(nullptr, 0));
    return PF_String(cwd ? cwd.get() : "");
}

char HexDigit(unsigned value)
{
    // The mask lets a caller pass a whole byte for its low digit: 0x3F gives F.
    return "0123456789ABCDEF"[value & 0xF];
}

} // namespace

// A link whose target is missing counts as absent, because stat follows it.
bool PF_Path::ItemExists() const
{
    struct stat status;
    return !IsEmpty() && stat(Buffer(), &status) == 0;
}

bool PF_Path::IsSymbolicLink() const
{
    struct stat status;
    return !IsEmpty() && lstat(Buffer(), &status) == 0 && S_ISLNK(status.st_mode);
}

PF_Path PF_Path::UniqueFileName()
{
    unsigned char bytes[kUuidBytes];
    // A short read counts as failure, since the remaining bytes would be uninitialised.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return PF_Path();
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the standard variant
    char text[37];
    int at = 0;
    for (size_t i = 0; i < kUuidBytes; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 group the digits 8-4-4-4-12; 32 digits, 4 dashes and
        // the closing zero fill the 37 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = HexDigit(bytes[i] >> 4);
        text[at++] = HexDigit(bytes[i]);
    }
    text[at] = 0;
    return PF_Path(text);
}

void PF_Path::AbsolutePath()
{
    // A "~name" whose home is unknown stays relative here and is then joined to the current folder
    // like any relative path.
    if (BeginsWith("~"))
        *this = Standardise(ExpandTilde(*this));
    if (BeginsWith("/"))
        return;
    PF_Path absolute(CurrentFolder());
    // Without a current folder the path stays relative.
    if (absolute.IsEmpty())
        return;
    if (!IsEmpty())
        absolute.Append(Buffer());
    *this = absolute;
}

PF_Path PF_Path::OriginalFile() const
{
    if (IsEmpty())
        return *this;
    const MallocText resolved(realpath(Buffer(), nullptr));
    return resolved ? PF_Path(resolved.get()) : *this;
}

PF_String PF_Path::DisplayName() const
{
    PF_String name(*this);
    // At least one character is kept, so "/" and "//" both end as "/".
    while (name.Length() > 1 && name.EndsWith("/"))
        name.TruncateFromEnd(1);
    if (name == "/")
        return name;
    return name.Find('/') >= 0 ? name.RightAfter('/') : name;
}
