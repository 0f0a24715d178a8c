#pragma once

class PF_Path;

// The process-wide sandbox object. This system runs no application sandbox, so
// `mSandboxed` stays off and no bookmark is ever made.
class PFSecureAccess {
public:
    // Bookmark data for the item at `path` (relative to `basePath` when given), in a
    // new malloc block that the caller frees. False, with the outputs untouched, when
    // the process is not sandboxed, nothing exists at the path or an output is null.
    bool SecurityInfoForPath(PF_Path& path, PF_Path* basePath, char** outData, int* outLength, bool readOnly);

    bool mSandboxed = false;
};

// Owns the sandbox object from its first need to process exit.
class PF_SecureAccessHelper {
public:
    // The sandbox object, made on first call; null once Cleanup has run.
    static PFSecureAccess* Instance();
    // Destroys the sandbox object; registered to run at process exit.
    static void Cleanup();

private:
    static PFSecureAccess* mInstance;
    static bool mDestroyed;
};
