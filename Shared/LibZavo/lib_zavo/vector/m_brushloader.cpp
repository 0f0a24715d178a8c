/*
 * Fills ZavoGlobals::BrushList from what lies on disk. LoadBrushes first marks what the list
 * already holds, then IterateBrushFolder lists each folder, a filter splits its entries into brush
 * files and images or folders, and LoadBrush turns the accepted ones into heap objects that the
 * list owns. The set fTaken links the passes: brush files go first, so the images they list are
 * already marked when the image pass meets them.
 */
#include "m_brushloader.h"

#include "m_brush.h"
#include "pf_documentformat.h"
#include "pf_regularfile.h"
#include "zavoglobals.h"

#include <syslog.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kBrushFileType = 7;

bool IsFolder(const PF_Path& path)
{
    std::error_code failure;
    // The overload with an error code answers false for a missing or unreadable path instead of
    // throwing.
    return std::filesystem::is_directory(path.Buffer(), failure);
}

bool IsBrushFile(const PF_Path& path)
{
    return PF_DocumentFormat::TypeForPath(path.Buffer()) == kBrushFileType;
}

bool IsImageOrFolder(const PF_Path& path)
{
    // Brush files are ruled out first, so no entry is accepted by both passes.
    return !IsBrushFile(path) && (path.Supertype() == "image" || IsFolder(path));
}

}  // namespace

void M_BrushLoader::LoadBrushes(const PF_Path& resources, const PF_Path& userFolder)
{
    M_BrushLoader loader;
    // Brushes already in the library stay (styles point at them): loading
    // again adds only what is new on disk.
    for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i) {
        const auto* brush = static_cast<const M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
        loader.fTaken.insert(brush->fPath.Buffer());
        // Listed images count as loaded too, or a second run would add each of them as a separate
        // brush.
        for (const PF_Path& image : brush->fImagePaths)
            loader.fTaken.insert(image.Buffer());
    }
    std::vector<PF_Path> factory;
    for (const char* place : {"Support/Common/Brushes", "Support/Brushes"}) {
        PF_Path folder = resources;
        folder.Append(place);
        if (!resources.IsEmpty() && IsFolder(folder))
            factory.push_back(folder);
    }
    if (factory.empty())
        syslog(LOG_USER | LOG_NOTICE, "Missing factory brushes!");
    // Both factory folders are searched for brush files before either is searched for images, so a
    // brush file in the second can claim an image in the first.
    for (const PF_Path& folder : factory)
        IterateBrushFolder(folder, [&](const PF_Path& entry) {
            if (IsBrushFile(entry))
                loader.LoadBrush(entry, false);
        });
    for (const PF_Path& folder : factory)
        IterateBrushFolder(folder, [&](const PF_Path& entry) {
            if (IsImageOrFolder(entry))
                loader.LoadBrush(entry, false);
        });
    // Only the user's images and folders get load flag 1; brush files and factory entries get 0.
    loader.LoadFolder(userFolder, true);
}

void M_BrushLoader::LoadFolder(const PF_Path& folder, bool flag)
{
    IterateBrushFolder(folder, [&](const PF_Path& entry) {
        if (IsBrushFile(entry))
            LoadBrush(entry, false);
    });
    IterateBrushFolder(folder, [&](const PF_Path& entry) {
        if (IsImageOrFolder(entry))
            LoadBrush(entry, flag);
    });
}

void M_BrushLoader::UnloadBrushes()
{
    while (ZavoGlobals::BrushList.Count() > 0)
        delete static_cast<M_Brush*>(ZavoGlobals::BrushList.RemoveAt(ZavoGlobals::BrushList.Count() - 1));
}

void M_BrushLoader::LoadBrush(const PF_Path& path, bool flag)
{
    // A FIFO named like a brush is none.
    if (!(PF_RegularFile::Exists(path.Buffer()) || IsFolder(path)) || fTaken.count(path.Buffer()) != 0)
        return;
    auto brush = std::make_unique<M_Brush>(path.Buffer(), flag ? 1 : 0);
    if (brush->fHasImageList) {
        for (const PF_Path& image : brush->fImagePaths)
            fTaken.insert(image.Buffer());
    } else {
        fTaken.insert(path.Buffer());
    }
    ZavoGlobals::BrushList.Add(brush.release());
}

void M_BrushLoader::IterateBrushFolder(const PF_Path& folder, const std::function<void(const PF_Path&)>& visit)
{
    if (folder.IsEmpty() || !IsFolder(folder))
        return;
    std::vector<std::string> names;
    std::error_code failure;
    // Stepped with an error code: a listing that fails half-way (a removed or
    // unreadable folder) ends it instead of throwing.
    for (std::filesystem::directory_iterator entry(folder.Buffer(), failure), end; !failure && entry != end;
         entry.increment(failure)) {
        std::string name = entry->path().filename().string();
        if (!name.empty() && name[0] != '.')
            names.push_back(std::move(name));
    }
    // Directory order is unspecified, so the names are gathered first and sorted bytewise: "B.png"
    // comes before "a.png".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        PF_Path path = folder;
        path.Append(name.c_str());
        visit(path);
    }
}
