#pragma once
#include "zavodoccontrollerhost.h"  // the base

class ZavoDoc;

// The document controller's host in the command-line modes, which run without
// the application object: the folders documents store their file references
// relative to are those the editor uses, so a document whose pictures lie in
// the content library renders from the command line as in the window. Every
// other request gets the windowless answer.
class CommandLineDocHost final : public ZavoDocControllerHost {
public:
    // Reads the user's content folder from the application-wide settings, so
    // they must be loaded first.
    Folders SupportFolders() override;

    // The document resolves its file references against the folders the
    // document controller knows, as the editor's documents do; a document of
    // a command-line mode is given them before it loads.
    static void TakePathSources(ZavoDoc& doc);
};
