#pragma once
// Writes a scene to a file. The file appears whole or not at all: the bytes go to a
// temporary file beside it, which replaces the destination only after every write succeeded.
#include <string>

#include "fbxobject.h"

namespace zfbx {

class FbxIOSettings;

class FbxStatus {
public:
    const char* GetErrorString() const { return fError.c_str(); }
    bool Error() const { return !fError.empty(); }
    void SetError(std::string text) { fError = std::move(text); }
    void Clear() { fError.clear(); }

private:
    std::string fError;
};

class FbxExporter : public FbxObject {
public:
    static FbxExporter* Create(FbxManager* manager, const char* name);
    FbxExporter(FbxManager* manager, const char* name);

    // Checks the format and that a file can be made in the destination's folder, without
    // touching the destination itself; false is failure, with the reason in GetStatus().
    bool Initialize(const char* path, int format = -1, FbxIOSettings* settings = nullptr);
    bool Export(FbxScene* scene);
    const FbxStatus& GetStatus() const { return fStatus; }

private:
    bool Fail(std::string text);

    std::string fPath;
    FbxIOSettings* fSettings = nullptr;
    FbxStatus fStatus;
    bool fReady = false;
};

}  // namespace zfbx
