#include "commandlinepreferences.h"

#include "pf_message.h"
#include "pf_resourcesfolder.h"
#include "pf_userfolders.h"
#include "zavobuild.h"
#include "zavoglobals.h"

#include <sys/stat.h>

namespace {

constexpr const char* kApplicationFolder = "Zavo";

PF_String FileName(const char* suffix)
{
    return PF_String(kApplicationFolder) + ZavoBuild::MajorVersionText() + suffix;
}

// As the editor reads them: a folder, a FIFO or a device in the user file's
// place gives the factory defaults, not the fresh values.
bool IsFile(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

PF_Path CommandLinePreferences::UserFile()
{
    PF_Path file = PF_UserFolders::ApplicationFolder(PF_UserFolders::ConfigHome(), kApplicationFolder,
                                                     ZavoBuild::MajorVersionText().Buffer());
    return file.IsEmpty() ? file : file.Append(FileName(".user.settings").Buffer());
}

PF_Path CommandLinePreferences::FactoryDefaultsFile()
{
    PF_Path file = PF_ResourcesFolder();
    file.Append("Support");
    return file.Append(FileName(".default.settings").Buffer());
}

void CommandLinePreferences::Load()
{
    ZavoGlobals::AssignFreshValues();
    PF_Message prefs;
    const PF_Path user = UserFile();
    prefs.LoadHandEdited(IsFile(user) ? user.Buffer() : FactoryDefaultsFile().Buffer());
    ZavoGlobals::LoadGlobals(&prefs);
}
