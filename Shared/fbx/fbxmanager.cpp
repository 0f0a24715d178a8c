#include "fbxmanager.h"

#include <algorithm>

#include "fbxobject.h"

namespace zfbx {

FbxManager* FbxManager::Create()
{
    return new FbxManager();
}

void FbxManager::Destroy()
{
    delete this;
}

FbxManager::~FbxManager()
{
    // Objects point at each other; newest first keeps every destructor's links valid.
    while (!fObjects.empty())
        fObjects.pop_back();
}

const char* FbxManager::GetVersion(bool full)
{
    return full ? "Zavo FBX writer 1.0 (binary FBX 7.4)" : "1.0";
}

void FbxManager::GetFileFormatVersion(int& major, int& minor, int& revision)
{
    major = 7;
    minor = 4;
    revision = 0;
}

void FbxManager::DestroyObject(FbxObject* object)
{
    auto it = std::find_if(fObjects.begin(), fObjects.end(),
                           [object](const std::unique_ptr<FbxObject>& o) { return o.get() == object; });
    if (it == fObjects.end())
        return;
    std::unique_ptr<FbxObject> doomed = std::move(*it);
    fObjects.erase(it);
    for (auto& other : fObjects)
        other->ForgetObject(object);
}

}  // namespace zfbx
