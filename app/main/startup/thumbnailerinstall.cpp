/*
 * Copies a fixed table of files from the program's folder to their places below the user's data
 * home. Install skips a file whose destination exists or whose source is missing, and makes the
 * folders just before the copy, so a skipped file leaves no empty folders.
 */
#include "thumbnailerinstall.h"

#include "pf_resourcesfolder.h"
#include "pf_userfolders.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

struct InstalledFile {
    const char* name;
    const char* folder;  // below the data home
};

constexpr InstalledFile kFiles[] = {
    {"zavo.thumbnailer", "thumbnailers"},
    {"zavo-mime.xml", "mime/packages"},
};

// lstat does not follow links, so even a link that leads nowhere counts as installed and is left
// alone.
bool Exists(const PF_Path& path)
{
    struct stat info;
    return lstat(path.Buffer(), &info) == 0;
}

// Every missing level of an absolute folder path, private to the user; levels
// that exist stay as they are.
void MakeFolders(const PF_Path& folder)
{
    const std::string path(folder.Buffer());
    // For "/home/ann/x" this makes "/home", "/home/ann" and, once no slash is left, the whole
    // path. mkdir fails on levels that exist, and the loop simply goes on.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

}  // namespace

PF_Path ThumbnailerInstall::SourceFolder()
{
    PF_Path folder = PF_ExecutableFolder();
    return folder.IsEmpty() ? folder : folder.Append("QuickLook");
}

PF_Path ThumbnailerInstall::DataHome()
{
    return PF_UserFolders::DataHome();
}

void ThumbnailerInstall::Install(const PF_Path& sourceFolder, const PF_Path& dataHome)
{
    if (sourceFolder.IsEmpty() || dataHome.IsEmpty())
        return;
    for (const InstalledFile& file : kFiles) {
        PF_Path source = sourceFolder;
        source.Append(file.name);
        PF_Path destination = dataHome;
        destination.Append(file.folder);
        destination.Append(file.name);
        if (Exists(destination) || !source.FileExists())
            continue;
        MakeFolders(destination.Parent());
        source.CopyFile(destination.Buffer());
    }
}
