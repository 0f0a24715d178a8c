#pragma once
// An application whose custom content folder is the given folder.
#include "pf_app.h"
#include "pf_path.h"

#include <string>
#include <utility>

class ContentFolderApp : public PF_App {
public:
    explicit ContentFolderApp(std::string folder) : PF_App("Zavo", nullptr, false), fFolder(std::move(folder)) {}
    PF_Path UserSupportFilesFolder(const char*) override { return PF_Path(fFolder.c_str()); }

private:
    std::string fFolder;
};
