#include "libraryfileactions.h"

#include "librarylocations.h"
#include "pf_convertutf.h"
#include "zavolibrary.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <string_view>

namespace {

constexpr const char* kCustomThumbnails = "Custom_Thumbnails";

// The name with each byte that starts no whole UTF-8 character made U+FFFD:
// the library lists and indexes only names that are UTF-8.
std::string WellFormedName(const std::string& name)
{
    const auto* at = reinterpret_cast<const UTF8*>(name.data());
    const UTF8* const end = at + name.size();
    std::string result;
    while (at < end) {
        const UTF8* const start = at;
        UTF32 character = 0;
        UTF32* out = &character;
        // Room for one character: the conversion stops after it, or on the
        // byte that starts none.
        (void)ConvertUTF8toUTF32(&at, end, &out, out + 1);
        if (at > start) {
            result.append(reinterpret_cast<const char*>(start), static_cast<size_t>(at - start));
        } else {
            result += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return result;
}

PF_Path Join(const PF_Path& folder, const std::string& name)
{
    PF_Path path = folder;
    path.Append(name.c_str());
    return path;
}

std::string Text(const PF_String& text)
{
    return text.Buffer();
}

bool Exists(const PF_Path& path)
{
    struct stat status;
    return !path.IsEmpty() && lstat(path.Buffer(), &status) == 0;
}

// Spaces, tabs and line ends around a typed name are no part of it; bytes of
// multibyte characters are never taken for white space.
std::string TrimmedOfWhiteSpace(const std::string& text)
{
    const auto isSpace = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 128 && std::isspace(byte);
    };
    size_t first = 0;
    size_t end = text.size();
    while (first < end && isSpace(text[first]))
        ++first;
    while (end > first && isSpace(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

// Renames a side file within its own folder when it is there; failures are silent.
void RenameSideFile(const PF_Path& from, const std::string& newName)
{
    PF_Path side = from;
    if (side.FileExists())
        (void)side.RenameFile(newName.c_str());
}

void CopySideFile(PF_Path from, const std::string& copyBase)
{
    if (!from.FileExists())
        return;
    const PF_Path to = Join(from.Parent(), copyBase + "." + Text(from.Extension()));
    if (to.FileExists())
        (void)to.DeleteFile();
    (void)from.CopyFile(to.Buffer());
}

}  // namespace

PF_Path LibraryFileActions::DataFolder(const PF_Path& file)
{
    return file.IsEmpty() ? PF_Path() : Join(file.Parent(), ZavoLibrary::kLibraryDataFolderName);
}

PF_Path LibraryFileActions::CustomThumbnail(const PF_Path& file)
{
    if (file.IsEmpty())
        return PF_Path();
    return Join(Join(DataFolder(file), kCustomThumbnails), Text(file.BaseName()) + ".png");
}

PF_Path LibraryFileActions::GeneratedThumbnail(const PF_Path& file)
{
    return file.IsEmpty() ? PF_Path() : Join(DataFolder(file), Text(file.BaseName()) + ".png");
}

PF_Path LibraryFileActions::BesideThumbnail(const PF_Path& file)
{
    if (file.IsEmpty() || file.Extension() == PF_String("png"))
        return file;
    return Join(file.Parent(), Text(file.BaseName()) + ".png");
}

PF_Path LibraryFileActions::OwnBesideThumbnail(const PF_Path& file)
{
    const PF_Path beside = BesideThumbnail(file);
    if (beside == file)
        return PF_Path();
    const std::string own = file.Buffer();
    const bool hiddenForFile =
        ZavoLibrary::IsLibraryThumbnailImage(beside, [&own](const std::string& neighbour) { return neighbour == own; });
    return hiddenForFile ? beside : PF_Path();
}

PF_Path LibraryFileActions::Metadata(const PF_Path& file)
{
    return file.IsEmpty() ? PF_Path() : Join(file.Parent(), Text(file.BaseName()) + ".xmp");
}

bool LibraryFileActions::IsFolder(const PF_Path& path)
{
    struct stat status;
    return !path.IsEmpty() && stat(path.Buffer(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool LibraryFileActions::IsDataFolderPath(const PF_Path& path)
{
    return path.Name() == PF_String(ZavoLibrary::kLibraryDataFolderName);
}

PF_Path LibraryFileActions::DuplicatePath(const PF_Path& file, const char* copyWord)
{
    const std::string stem = Text(file.BaseName()) + " " + copyWord;
    // A file without an extension gets a copy without one, not a name ending in a period.
    const std::string extension = file.Extension().IsEmpty() ? "" : "." + Text(file.Extension());
    // The copy's thumbnail would replace a picture of the user's that has its name.
    const bool withThumbnail = OwnBesideThumbnail(file).FileExists();
    const auto taken = [&](const PF_Path& candidate) {
        return Exists(candidate) || (withThumbnail && Exists(Join(file.Parent(), Text(candidate.BaseName()) + ".png")));
    };
    PF_Path candidate = Join(file.Parent(), stem + extension);
    for (int n = 2; taken(candidate); ++n)
        candidate = Join(file.Parent(), stem + " " + std::to_string(n) + extension);
    return candidate;
}

PF_Path LibraryFileActions::Duplicate(const PF_Path& file, const char* copyWord)
{
    const PF_Path copy = DuplicatePath(file, copyWord);
    PF_Path source = file;
    if (!source.CopyFile(copy.Buffer()))
        return PF_Path();
    const std::string copyBase = Text(copy.BaseName());
    for (const PF_Path& side : {CustomThumbnail(file), GeneratedThumbnail(file), OwnBesideThumbnail(file), Metadata(file)})
        CopySideFile(side, copyBase);
    return copy;
}

LibraryFileActions::Renamed LibraryFileActions::Rename(const PF_Path& path, const char* newName, bool alreadyRenamed,
                                                       bool folderProtected)
{
    Renamed result;
    const PF_Path newPath = Join(path.Parent(), newName ? newName : "");
    if (!alreadyRenamed) {
        PF_Path item = path;
        // The data folder's name counts as taken, as a name already used does.
        if (!newName || !*newName || (IsFolder(path) && IsDataFolderPath(newPath)) || !item.RenameFile(newName))
            return result;
    }
    result.fDone = true;
    result.fPath = newPath;
    if (IsFolder(newPath))
        return result;
    const std::string oldBase = Text(path.BaseName());
    const std::string newBase = Text(newPath.BaseName());
    RenameSideFile(CustomThumbnail(path), newBase + ".png");
    RenameSideFile(GeneratedThumbnail(path), newBase + ".png");
    RenameSideFile(OwnBesideThumbnail(path), newBase + ".png");
    RenameSideFile(Metadata(path), newBase + ".xmp");
    // A document kept in a folder of its own name takes the folder along,
    // unless the new name is taken (by the library's data folder too).
    PF_Path folder = path.Parent();
    if (!folderProtected && Text(folder.Name()) == oldBase && !IsDataFolderPath(Join(folder.Parent(), newBase)) &&
        folder.RenameFile(newBase.c_str())) {
        result.fFolder = folder;
        result.fPath = Join(folder, newName);
    }
    return result;
}

std::string LibraryFileActions::NameKeepingExtension(const PF_Path& path, const std::string& typed)
{
    PF_String name(typed.c_str());
    name.SanitizeFileName();
    std::string text = TrimmedOfWhiteSpace(name.Buffer());
    if (text.empty() || text == "." || text == "..")
        return "";
    text = ShownName(text);
    const std::string extension = Text(path.Extension());
    if (!IsFolder(path) && !extension.empty() && PF_Path(text.c_str()).Extension().IsEmpty())
        text += "." + extension;
    return text;
}

std::string LibraryFileActions::ShownName(std::string name)
{
    for (size_t i = 0; i < name.size() && name[i] == '.'; ++i)
        name[i] = '_';
    return name;
}

bool LibraryFileActions::Delete(const PF_Path& path)
{
    if (IsFolder(path))
        return path.RemoveDir(false);
    return path.DeleteFile();
}

PF_Path LibraryFileActions::NewFolder(const PF_Path& parent, const char* name, int firstNumber)
{
    PF_Path folder = Join(parent, name);
    const auto taken = [](const PF_Path& candidate) { return Exists(candidate) || IsDataFolderPath(candidate); };
    for (int n = firstNumber; taken(folder); ++n)
        folder = Join(parent, std::string(name) + " " + std::to_string(n));
    // The process umask stays as it is; the folder is never opened to others.
    if (mkdir(folder.Buffer(), 0755) != 0)
        return PF_Path();
    return folder;
}

PF_Path LibraryFileActions::StyleDocumentPath(const PF_Path& folder, const std::string& typed, const char* defaultName,
                                              const char* extension)
{
    std::string name = LibraryLocations::CleanName(typed);
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
    if (name.empty())
        name = defaultName;
    PF_Path path = Join(folder, name + extension);
    for (int n = 1; Exists(path); ++n)
        path = Join(folder, name + " " + std::to_string(n) + extension);
    return path;
}

std::string LibraryFileActions::LayerFileName(const char* layerName)
{
    std::string name;
    for (const char* c = layerName ? layerName : ""; *c; ++c) {
        if (std::string_view("/\\:*?\"<>|").find(*c) == std::string_view::npos)
            name += *c == '.' ? '_' : *c;
    }
    return ShownFileName(name);
}

std::string LibraryFileActions::ShownFileName(const std::string& name)
{
    std::string shown = WellFormedName(name);
    // The folder's number and the document's extension must still fit the
    // system's limit on a file name.
    size_t room = kLongestLayerFileName;
    if (shown.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(shown[room]) & 0xC0) == 0x80)
            --room;
        shown.resize(room);
    }
    return shown;
}
