/*
 * Implements what scene objects share: registration, property storage and the frame of a written
 * record. A new object takes an id from its manager and joins its scene's member list, and
 * property handles find their records by index.
 */
#include "fbxobject.h"

#include <algorithm>

#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

// The manager must not be null, as it supplies the id. A null scene is allowed and skips
// registration.
FbxObject::FbxObject(FbxManager* manager, FbxScene* scene, const char* name)
    : fManager(manager), fScene(scene), fName(name ? name : ""), fId(manager->NextUniqueId())
{
    if (fScene)
        fScene->AddMember(this);
}

FbxObject::~FbxObject() = default;

void FbxObject::Destroy()
{
    fManager->DestroyObject(this);
}

void FbxObject::ForgetObject(FbxObject* gone)
{
    if (gone == fScene)
        fScene = nullptr;
    for (auto& p : fProperties)
        std::erase(p->sources, gone);
}

FbxProperty FbxObject::AddProperty(const char* name, EFbxType type, const char* fileType,
                                   const char* fileLabel, bool animatable)
{
    auto record = std::make_unique<FbxPropertyRecord>();
    record->name = name;
    record->type = type;
    record->fileType = fileType;
    record->fileLabel = fileLabel;
    record->animatable = animatable;
    // Handles keep this index, so records may be appended but not removed or reordered.
    fProperties.push_back(std::move(record));
    return FbxProperty(this, int(fProperties.size()) - 1);
}

// Names are compared exactly and the first match wins; no match gives an invalid handle.
FbxProperty FbxObject::FindProperty(const char* name) const
{
    for (size_t i = 0; i < fProperties.size(); ++i)
        if (fProperties[i]->name == name)
            return FbxProperty(const_cast<FbxObject*>(this), int(i));
    return FbxProperty();
}

void FbxObject::WriteObject(FbxWriteContext& out) const
{
    out.BeginObject(*this);
    out.Out().OpenScope();
    WriteBody(out);
    out.Out().EndNode();
}

void FbxObject::CountDefinitions(FbxWriteContext& out) const
{
    if (const char* type = FbxObjectType())
        out.CountObject(type);
}

}  // namespace zfbx
