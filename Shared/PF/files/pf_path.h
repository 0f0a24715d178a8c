#pragma once
#include "pf_string.h"

struct stat;

// A file-system path: a POSIX path in UTF-8 with "/" as the only separator. The
// text is kept exactly as given; nothing is normalised on assignment.
class PF_Path : public PF_String {
public:
    PF_Path();
    PF_Path(const char* text);  // null gives the empty path
    PF_Path(const PF_String& text);
    PF_Path(const PF_Path& other);
    ~PF_Path() override;

    PF_Path& operator=(const PF_Path& other);
    PF_Path& operator=(const PF_String& text);
    PF_Path& operator=(const char* text);  // null empties the path

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Path arithmetic on the text alone.

    // The text before the last "/"; empty when that "/" is the first character or missing.
    PF_Path Parent() const;
    // Joins one component with a single "/" unless one is already there; null does nothing.
    PF_Path& Append(const char* part);
    using PF_String::Append;
    // The text after the last "/" (empty without one or when the path ends with "/").
    PF_String Name() const;
    // The file name without its last extension.
    PF_String BaseName() const;
    // The lower-cased text after the last "." of the last component, or empty.
    PF_String Extension() const;
    void AddExtension(const char* extension);

    // Names for new files.

    // The path with separator and n added to the base name; the extension is lower-cased.
    PF_Path AddFileNameSuffix(int n, const char* separator) const;
    // The path itself when nothing exists there, else the first free numbered variant
    // (1 to 10000); empty when all of them are taken, so nothing is overwritten.
    PF_Path RenameOnConflict(const char* separator) const;
    // A new random UUID text: 36 upper-case hexadecimal digits and dashes; empty on failure.
    static PF_Path UniqueFileName();

    // Resolution against the file system.

    // Expands a leading "~" (then standardises) and makes a relative path absolute.
    void AbsolutePath();
    // The user's home folder: $HOME when set, else the user's entry in the
    // password database; empty when neither names one.
    static PF_Path HomeFolder();
    // The path with every symbolic link resolved; unchanged when that is impossible.
    PF_Path OriginalFile() const;
    // The name a file manager shows for the item.
    PF_String DisplayName() const;

    // The MIME type by extension ("application/octet-stream" when unknown), and the part before its "/".
    PF_String Type() const;
    PF_String Supertype() const;

    // File-system operations. Existence follows symbolic links.

    // True for an existing item that is not a folder.
    bool FileExists() const;
    // Polls once a second, at most ten times, while the file was modified within the
    // last 4 seconds (another program may still be writing it). Returns its
    // modification time in whole seconds, or 0 for a missing file or a folder.
    int WaitForFileWritingToFinish(int unused) const;
    // One look at the file: the time WaitForFileWritingToFinish returns for a
    // file that has settled, and whether the file changed so lately that the
    // wait would poll.
    int ModificationTime(bool* mayBeWriting) const;
    // The same "may still be writing" for a modification time looked at elsewhere.
    static bool MayStillBeWriting(int modificationTime);
    // Every stat of the file-system operations goes through `call` (stat when
    // null), for tests that count the looks at a slow share. Returns the previous one.
    using StatCall = int (*)(const char* path, struct stat* status);
    static StatCall SetStatCall(StatCall call);
    // `DeleteFile` unlinks through `call` (unlink when null), for tests that
    // make a delete fail with a chosen error. Returns the previous one.
    using UnlinkCall = int (*)(const char* path);
    static UnlinkCall SetUnlinkCall(UnlinkCall call);
    // Whether a file can be created or written at this absolute path (probes it).
    bool IsWritablePath() const;
    // False when the name is longer than the system allows (255 bytes) or the
    // whole path is (4096): no file can ever be made there.
    bool NameFitsTheSystem() const;
    // True when a folder exists at the path afterwards. Open folders get mode 1777:
    // everyone may add items, nobody may remove another user's.
    bool CreateDir(bool openToAll, bool withIntermediates) const;
    // Without `unlinkOnly` removes the folder and everything in it (a link to a
    // folder is removed itself); with it only unlinks a non-folder entry.
    bool RemoveDir(bool unlinkOnly) const;
    // Removes a file or a symbolic link (never its target); folders give false.
    bool DeleteFile() const;
    // Copies the file, replacing an item at `destination`; the destination's old
    // content stays whole until the copy is complete. A symbolic link is copied as a link.
    bool CopyFile(const char* destination);
    // Gives the item a new name in its folder without replacing an existing item;
    // on success the path becomes the new path.
    bool RenameFile(const char* newName);
    // Adds read and write for group and others to the item and everything below it
    // (symbolic links below are not followed); prints one line when any change failed.
    void SetGloballyReadWritable() const;

private:
    bool ItemExists() const;      // anything at the path, symbolic links followed
    bool IsSymbolicLink() const;  // the last component itself is a symbolic link
};
