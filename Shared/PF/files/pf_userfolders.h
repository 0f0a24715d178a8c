#pragma once
#include "pf_path.h"  // returned by value

// The user's base folders as the XDG rule names them: a variable that holds an
// absolute path, else its folder under the home folder; empty when no home is
// known either. Nothing is created here.
class PF_UserFolders {
public:
    // The maker's folder under each base.
    static constexpr const char* kMakerFolder = "Hollin Works";

    static PF_Path ConfigHome();  // $XDG_CONFIG_HOME, else ~/.config: preferences
    static PF_Path DataHome();    // $XDG_DATA_HOME, else ~/.local/share: content
    static PF_Path StateHome();   // $XDG_STATE_HOME, else ~/.local/state: what a run leaves for the next
    static PF_Path CacheHome();   // $XDG_CACHE_HOME, else ~/.cache: what can be made again

    // An application's folder of one kind: the base, the maker, the
    // application and the major version; empty when the base is unknown.
    static PF_Path ApplicationFolder(const PF_Path& base, const char* application, const char* majorVersion);
};
