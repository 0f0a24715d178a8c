#include "managedcontentgate.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ConfigFolders()
{
    const char* dirs = getenv("XDG_CONFIG_DIRS");
    std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    std::vector<std::string> folders;
    size_t start = 0;
    for (size_t colon; (colon = list.find(':', start)) != std::string::npos; start = colon + 1)
        folders.push_back(list.substr(start, colon - start));
    folders.push_back(list.substr(start));
    return folders;
}

bool WritableByOthers(const struct stat& info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

ManagedContentGate ManagedContentGate::Read()
{
    ManagedContentGate gate;
    for (const std::string& folder : ConfigFolders()) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + kFileName;
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (WritableByOthers(info))
            return gate;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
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
    return gate;
}

bool ManagedContentGate::UserMayChange() const
{
    if (fGroup.IsEmpty())
        return false;
    const passwd* user = getpwuid(getuid());
    const group* entry = getgrnam(fGroup.Buffer());
    if (!user || !entry || !entry->gr_mem)
        return false;
    for (char** member = entry->gr_mem; *member; ++member)
        if (strcmp(*member, user->pw_name) == 0)
            return true;
    return false;
}
