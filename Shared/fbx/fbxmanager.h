#pragma once
// Owns every object of the FBX scene layer; destroying it frees them all.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fbxiopluginregistry.h"

namespace zfbx {

class FbxObject;
class FbxIOSettings;

class FbxManager {
public:
    static FbxManager* Create();  // null is failure
    void Destroy();               // frees the manager and everything made for it

    static const char* GetVersion(bool full = true);
    // Version of the files the writer produces, as major, minor and revision.
    static void GetFileFormatVersion(int& major, int& minor, int& revision);

    void SetIOSettings(FbxIOSettings* settings) { fIOSettings = settings; }
    FbxIOSettings* GetIOSettings() const { return fIOSettings; }
    FbxIOPluginRegistry* GetIOPluginRegistry() { return &fRegistry; }

    // Makes an object owned by this manager.
    template <typename T, typename... Args> T* Make(Args&&... args)
    {
        auto object = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* raw = object.get();
        fObjects.push_back(std::move(object));
        return raw;
    }

    int64_t NextUniqueId() { return fNextId++; }
    void DestroyObject(FbxObject* object);

private:
    FbxManager() = default;
    ~FbxManager();

    std::vector<std::unique_ptr<FbxObject>> fObjects;
    FbxIOSettings* fIOSettings = nullptr;
    FbxIOPluginRegistry fRegistry;
    // Ids start high so that none equals 0, the id of the scene's root in the connections.
    int64_t fNextId = 1000000;
};

}  // namespace zfbx
