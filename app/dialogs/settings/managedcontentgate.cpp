/*
 * Looks through the system configuration folders in order for one settings file and turns its
 * lines into a gate: a folder, a group and whether a folder is set. The first file that opens
 * decides, and later folders are not consulted even when its mode bits rule it out. Its text is
 * read only after the mode check, through the same descriptor. Membership is looked up separately,
 * on request, from the stored group name.
 */
#include "managedcontentgate.h"

#include "pf_regularfile.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ConfigFolders()
{
    const char* dirs = getenv("XDG_CONFIG_DIRS");
    std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    std::vector<std::string> folders;
    size_t start = 0;
    // For "/a:/b" the colon at 2 yields "/a" and start becomes 3; the rest, "/b", is added after
    // the loop. "/a::/b" also gives an empty entry, which Read() skips.
    for (size_t colon; (colon = list.find(':', start)) != std::string::npos; start = colon + 1)
        folders.push_back(list.substr(start, colon - start));
    folders.push_back(list.substr(start));
    return folders;
}

bool WritableByOthers(const struct stat& info)
{
    // Mode 0664 has the group bit and 0646 the other bit, so both count; 0644 does not.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// No file, or no regular one (a FIFO, a folder): the next folder is looked at.
bool IsAbsent(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EINVAL;
}

std::string ReadAll(int descriptor)
{
    std::string text;
    char block[4096];
    ssize_t got = 0;
    while ((got = ::read(descriptor, block, sizeof(block))) > 0)
        text.append(block, static_cast<size_t>(got));
    return text;
}

}  // namespace

ManagedContentGate ManagedContentGate::Read()
{
    for (const std::string& folder : ConfigFolders()) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + kFileName;
        // The modes and the lines come from the one file opened, whatever is
        // renamed over the path meanwhile.
        const int descriptor = PF_RegularFile::OpenDescriptorForReading(path.c_str());
        if (descriptor < 0) {
            // Only absence lets the search go on; an open that fails for another reason ends it.
            if (IsAbsent(errno))
                continue;
            return FromLines("");
        }
        struct stat info {};
        const bool trusted = fstat(descriptor, &info) == 0 && !WritableByOthers(info);
        const std::string text = trusted ? ReadAll(descriptor) : std::string();
        ::close(descriptor);
        return trusted ? FromLines(text) : ManagedContentGate();
    }
    return ManagedContentGate();
}

ManagedContentGate ManagedContentGate::FromLines(const std::string& text)
{
    ManagedContentGate gate;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A file saved with CRLF line ends names the same folder and group.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A repeated key overwrites the earlier value, so its last line wins; lines with neither
        // prefix are ignored.
        if (line.rfind("folder=", 0) == 0)
            gate.fFolder = line.substr(7).c_str();
        else if (line.rfind("group=", 0) == 0)
            gate.fGroup = line.substr(6).c_str();
    }
    if (gate.fGroup.IsEmpty())
        gate.fGroup = kDefaultGroup;
    gate.fManaged = !gate.fFolder.IsEmpty();
    return gate;
}

bool ManagedContentGate::UserMayChange() const
{
    if (fGroup.IsEmpty())
        return false;
    // The real user id is turned into a login name, which is compared with the group's member
    // list.
    const passwd* user = getpwuid(getuid());
    const group* entry = getgrnam(fGroup.Buffer());
    if (!user || !entry || !entry->gr_mem)
        return false;
    for (char** member = entry->gr_mem; *member; ++member)
        if (strcmp(*member, user->pw_name) == 0)
            return true;
    return false;
}
