#pragma once
#include "zavodoccontrollerhost.h"  // the base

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
};
