#pragma once
#include "pf_path.h"

// The desktop's thumbnails of our documents: the thumbnailer entry and the
// document types, installed for this user when missing. An installed file is
// never replaced, so the user's own edits stay.
class ThumbnailerInstall {
public:
    // Where the program's copies lie: "QuickLook" in the program's folder.
    static PF_Path SourceFolder();
    // $XDG_DATA_HOME, else ~/.local/share; empty when no home is known.
    static PF_Path DataHome();
    // Copies "zavo.thumbnailer" to dataHome/thumbnailers and "zavo-mime.xml" to
    // dataHome/mime/packages where they are missing; folders made are private.
    static void Install(const PF_Path& sourceFolder, const PF_Path& dataHome);
};
