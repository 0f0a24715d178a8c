#pragma once

// Where text layers find their word-balloon documents in the command-line
// modes, which run without the application object: the editor's folders,
// the shipped ones in the program's resources and the user's own in the
// content folder the settings name.
class CommandLineBalloonFolders {
public:
    CommandLineBalloonFolders() = delete;

    // Points the balloon model at those folders; the user's folder is read at
    // each use, so the settings may be loaded before or after.
    static void Install();
};
