#pragma once
// The shipped sample as a user's document whose picture lies in the user's
// content library: the document refers to the picture relative to that
// library, and the user's settings name the content folder.
#include "zavobuild.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Writes <folder>/project/sample.zavoproj with its sound beside it, the picture as
// <folder>/content/Library/Images/tree.png and the settings under
// <folder>/config; returns the environment word that points the program at
// those settings, or "" when the sample no longer refers to its picture as
// this expects.
inline std::string WriteSampleWithItsPictureInTheUsersLibrary(const std::string& folder)
{
    namespace fs = std::filesystem;
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    std::ifstream in(samples + "sample.zavoproj", std::ios::binary);
    std::string project((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stored = "\"relativeTo\": \"Project\",\n        \"path\": \"tree.png\"";
    const size_t at = project.find(stored);
    if (at == std::string::npos)
        return "";
    project.replace(at, stored.size(), "\"relativeTo\": \"User Library\", \"path\": \"Images/tree.png\"");
    fs::create_directories(folder + "/project");
    std::ofstream(folder + "/project/sample.zavoproj", std::ios::binary) << project;
    fs::copy_file(samples + "sample.wav", folder + "/project/sample.wav", fs::copy_options::overwrite_existing);
    fs::create_directories(folder + "/content/Library/Images");
    fs::copy_file(samples + "tree.png", folder + "/content/Library/Images/tree.png",
                  fs::copy_options::overwrite_existing);
    const std::string major = ZavoBuild::MajorVersionText().Buffer();
    const std::string settings = folder + "/config/Hollin Works/Zavo/" + major;
    fs::create_directories(settings);
    std::ofstream(settings + "/Zavo" + major + ".user.settings", std::ios::binary)
        << "\"ZavoVersion\"\t\"20261201\"\n\"EditableFilesDir\"\t\"" << folder << "/content\"\n"
        << "\"PF_Message_end\"\t\"TRUE\"\n";
    return "XDG_CONFIG_HOME=" + folder + "/config";
}
