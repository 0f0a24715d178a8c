#pragma once
#include "pf_path.h"  // returned by value

// The settings of the command-line modes, which run without the application
// object: the fresh-install values, then those of the user preference file
// the editor writes (the factory defaults when there is none), as the editor
// starts. These modes read the file and never write it.
class CommandLinePreferences {
public:
    // <config home>/Hollin Works/Zavo/<major>/Zavo<major>.user.settings; empty
    // when no home is known.
    static PF_Path UserFile();
    // The factory defaults shipped with the program's resources.
    static PF_Path FactoryDefaultsFile();
    // Fills the application-wide settings.
    static void Load();
};
