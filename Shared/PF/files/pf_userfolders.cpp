/*
 * Builds per-user folder paths from the environment or the home folder. An empty path means no
 * base was found, and ApplicationFolder hands it on, so a caller need only test the final result.
 */
#include "pf_userfolders.h"

#include <cstdlib>

namespace {

PF_Path XdgFolder(const char* variable, const char* underHome)
{
    const char* value = getenv(variable);
    // An unset, empty or relative value falls through to the home folder.
    if (value && value[0] == '/')
        return PF_Path(value);
    PF_Path home = PF_Path::HomeFolder();
    if (home.IsEmpty())
        return PF_Path();
    return home.Append(underHome);
}

}  // namespace

PF_Path PF_UserFolders::ConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

PF_Path PF_UserFolders::DataHome()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

PF_Path PF_UserFolders::StateHome()
{
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}

PF_Path PF_UserFolders::CacheHome()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

PF_Path PF_UserFolders::ApplicationFolder(const PF_Path& base, const char* application, const char* majorVersion)
{
    if (base.IsEmpty())
        return PF_Path();
    // A copy, because Append changes the path it is called on.
    PF_Path folder = base;
    folder.Append(kMakerFolder);
    folder.Append(application);
    folder.Append(majorVersion);
    return folder;
}
