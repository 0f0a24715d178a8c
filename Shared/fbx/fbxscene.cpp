/*
 * Builds a scene with its root node and global settings, and keeps its lists free of objects that
 * go away. Objects enter the member list through their own constructor, while poses are added
 * explicitly.
 */
#include "fbxscene.h"

#include <algorithm>

#include "fbxanimstack.h"
#include "fbxdocumentinfo.h"
#include "fbxglobalsettings.h"
#include "fbxmanager.h"
#include "fbxnode.h"
#include "fbxpose.h"

namespace zfbx {

FbxScene* FbxScene::Create(FbxManager* manager, const char* name)
{
    return manager ? manager->Make<FbxScene>(name) : nullptr;
}

// The scene passes null as its own scene, so it is not among its members. The root is created
// first and therefore leads the member list.
FbxScene::FbxScene(FbxManager* manager, const char* name) : FbxObject(manager, nullptr, name)
{
    ActiveAnimStackName = AddProperty("ActiveAnimStackName", eFbxString, "KString", "", false);
    fRoot = FbxNode::Create(this, "RootNode");
    fGlobalSettings = manager->Make<FbxGlobalSettings>(this);
}

// Returns false for null or a pose already listed, so each pose is held once.
bool FbxScene::AddPose(FbxPose* pose)
{
    if (!pose || std::find(fPoses.begin(), fPoses.end(), pose) != fPoses.end())
        return false;
    fPoses.push_back(pose);
    return true;
}

// Every pointer kept here needs a matching line, or it would dangle after the object is destroyed.
void FbxScene::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    std::erase(fMembers, gone);
    std::erase_if(fPoses, [gone](FbxPose* pose) { return static_cast<FbxObject*>(pose) == gone; });
    if (gone == static_cast<FbxObject*>(fRoot))
        fRoot = nullptr;
    if (gone == static_cast<FbxObject*>(fInfo))
        fInfo = nullptr;
    if (gone == static_cast<FbxObject*>(fGlobalSettings))
        fGlobalSettings = nullptr;
    if (gone == static_cast<FbxObject*>(fCurrentStack))
        fCurrentStack = nullptr;
}

}  // namespace zfbx
