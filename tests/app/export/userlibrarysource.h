#pragma once
// The user's content library as a source of the shared document controller
// while a test runs: removed again however the test ends.
#include "zavodoccontroller.h"
#include "zavodocpathresolver.h"

#include <string>

class UserLibrarySource {
public:
    explicit UserLibrarySource(std::string folder) : fFolder(std::move(folder))
    {
        Sources().addSource(fFolder.c_str(), ZavoDocPathResolver::kLibrary, "User Library");
    }
    ~UserLibrarySource() { Sources().removeSource(fFolder.c_str(), ZavoDocPathResolver::kLibrary, "User Library"); }
    UserLibrarySource(const UserLibrarySource&) = delete;
    UserLibrarySource& operator=(const UserLibrarySource&) = delete;

private:
    static ZavoDocPathResolver& Sources() { return ZavoDocController::sharedController()->fPathResolver; }
    std::string fFolder;
};
