#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// The safe replacing write of every save: a new file beside the target receives
// the bytes, every write, flush and close is checked, and only then is it renamed
// over the target. Until MoveOver succeeds the target is untouched, and the
// temporary file is removed again when the object goes.
class PFi_SiblingTemporaryFile {
public:
    // Creates the temporary file in the target's folder (read and write).
    explicit PFi_SiblingTemporaryFile(const std::string& target);
    ~PFi_SiblingTemporaryFile();  // closes and removes the file unless it was moved over
    PFi_SiblingTemporaryFile(const PFi_SiblingTemporaryFile&) = delete;
    PFi_SiblingTemporaryFile& operator=(const PFi_SiblingTemporaryFile&) = delete;

    // Writes land on the file a symbolic link points to, as writing in place would,
    // instead of replacing the link itself; through a link to a file not there yet
    // they make that file.
    static std::string ResolvedTarget(const char* path);
    // Removes the temporary files in the folder of `target` that a save killed
    // before its end left behind. A save holds a lock on its file until the file
    // is moved over its target or removed, so a file whose lock is free has no
    // writer any more; the file of a save under way is never touched. Companion
    // files go with their temporary, and so does one whose temporary is gone.
    static void RemoveAbandoned(const std::string& target);

    bool IsOpen() const { return fDescriptor >= 0 || fFile; }
    const std::string& Path() const { return fPath; }

    [[nodiscard]] bool WriteAll(const char* bytes, size_t size);
    // The file as a stdio stream with an fopen mode; from then on the stream holds
    // the descriptor. Null on failure.
    FILE* OpenStream(const char* mode);
    // An existing target keeps its permission bits.
    [[nodiscard]] bool TakeModeOf(const std::string& target);
    // Flushes to the disk and closes; false when any step failed.
    [[nodiscard]] bool FlushAndClose();
    // Moves the finished file over the target and flushes the folder to the disk.
    // Without `replace`, a target that appeared meanwhile is kept and the move fails.
    // A pipe, socket or device in the target's place is never replaced (ENOTSUP).
    [[nodiscard]] bool MoveOver(const std::string& target, bool replace);

    // A file beside the temporary for a library that writes under a name of its
    // own: the temporary's name with "." and `extension`. The temporary, which
    // stays empty, keeps the lock that marks the save as under way.
    std::string CompanionPath(const char* extension) const { return fPath + "." + extension; }
    // Gives the finished companion the target's permission bits, flushes it to
    // the disk and moves it over the target, as MoveOver does for the temporary.
    [[nodiscard]] bool MoveCompanionOver(const std::string& companion, const std::string& target);

    // Tests make the final move fail as a folder that refuses it would, also when
    // they run as the superuser, whom permissions do not bind. The function
    // returns 0 or -1 with errno set, like rename; null restores the system's move.
    using MoveFunction = int (*)(const char* from, const char* to, bool replace);
    static void SetMoveForTesting(MoveFunction move);

private:
    bool Create(const std::string& path);
    void ReleaseLock();

    std::string fPath;  // empty once moved over or when the file could not be made
    int fLock = -1;     // the file's own description, locked while the file is ours
    int fDescriptor;    // -1 when closed or held by fFile
    FILE* fFile;        // owned once OpenStream succeeded
};
