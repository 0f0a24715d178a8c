#pragma once
#include "pf_path.h"

#include <climits>
#include <string>

// What the library panel does to files on disk: the side files that travel
// with an entry (its thumbnails and metadata), renaming and duplicating with
// them, and moving to the Trash. Paths only; the panel keeps its entries and
// tables in step.
class LibraryFileActions {
public:
    // The side files of a file, made from its path alone (empty for an empty path).
    static PF_Path DataFolder(const PF_Path& file);
    static PF_Path CustomThumbnail(const PF_Path& file);
    static PF_Path GeneratedThumbnail(const PF_Path& file);
    // The thumbnail beside the file: the file itself for a PNG.
    static PF_Path BesideThumbnail(const PF_Path& file);
    // The PNG beside the file when the library takes it for the file's own
    // thumbnail and hides it; empty for a file whose kind carries none, whose
    // same-named picture is a listed file of the user's that a rename, copy
    // or removal of the file must leave alone.
    static PF_Path OwnBesideThumbnail(const PF_Path& file);
    static PF_Path Metadata(const PF_Path& file);

    // The first free name "B C.X", then "B C 2.X", "B C 3.X" … beside the file,
    // C being the word for a copy (".X" left out for a file without an extension);
    // for a file with a thumbnail beside it, the copy's thumbnail name is free too.
    static PF_Path DuplicatePath(const PF_Path& file, const char* copyWord);
    // Copies the file to its first free copy name with its side files; the copy's
    // path, or empty when the file could not be copied.
    static PF_Path Duplicate(const PF_Path& file, const char* copyWord);

    struct Renamed {
        bool fDone = false;
        PF_Path fPath;          // the item's new path
        PF_Path fFolder;        // the project folder's new path, when it was renamed too
    };
    // Gives a file or folder the name of `newName` in its own folder (unless
    // `alreadyRenamed`); a file takes its side files along, and a document kept
    // in a folder of its own base name renames that folder too, unless
    // `folderProtected` (the folder is a root or read-only).
    static Renamed Rename(const PF_Path& path, const char* newName, bool alreadyRenamed, bool folderProtected);

    // The new name of an in-place rename, without the white space around it
    // and with "_" for each leading dot: the old extension is kept when the
    // typed name has none; empty for a name that cannot be a file name (or is
    // only white space).
    static std::string NameKeepingExtension(const PF_Path& path, const std::string& typed);
    // `name` with "_" for each leading dot: the library lists no hidden file
    // or folder, and one named so would leave it.
    static std::string ShownName(std::string name);

    // Moves the item to the user's Trash; false when it could not be moved.
    static bool MoveToTrash(const PF_Path& path);
    // Removes a file, or a folder with everything in it.
    static bool Delete(const PF_Path& path);
    // A new folder named `name` (or "name N", N counting from `firstNumber`)
    // inside `parent`, neither group- nor world-writable; never the library's
    // data folder; empty when none could be made.
    static PF_Path NewFolder(const PF_Path& parent, const char* name, int firstNumber = 2);
    // A layer's name as the name of its library folder and document: the
    // characters / \ : * ? " < > | removed, periods made underscores, then
    // made a ShownFileName.
    static std::string LayerFileName(const char* layerName);
    // A name as the library can list and index it, with room left for a
    // folder's number and a document's extension: bytes that are not UTF-8
    // made U+FFFD, cut to at most kLongestLayerFileName bytes at a character's start.
    static std::string ShownFileName(const std::string& name);
    static constexpr size_t kLongestLayerFileName = NAME_MAX - 32;

    // The file a styles export writes in `folder`: the typed name made fit for
    // a file name and trimmed (a leading period becomes "_", nothing left gives
    // `defaultName`), then " 1", " 2" … until the name is free.
    static PF_Path StyleDocumentPath(const PF_Path& folder, const std::string& typed, const char* defaultName,
                                     const char* extension);

    static bool IsFolder(const PF_Path& path);
    // Whether a folder at `path` would be its parent's library data folder,
    // which the library neither lists nor indexes: a name no content folder takes.
    static bool IsDataFolderPath(const PF_Path& path);
};
