/*
 * Declares the container through which writing reaches a scene's objects. Its pointers do not own
 * their targets: objects announce themselves by AddMember, and ForgetObject clears whatever refers
 * to one that is going away.
 */
#pragma once
// A scene: its root node, global settings, document information, poses and animation stacks.
#include <vector>

#include "fbxobject.h"

namespace zfbx {

class FbxAnimStack;
class FbxDocumentInfo;
class FbxGlobalSettings;
class FbxNode;
class FbxPose;

class FbxScene : public FbxObject {
public:
    static FbxScene* Create(FbxManager* manager, const char* name);
    FbxScene(FbxManager* manager, const char* name);

    FbxNode* GetRootNode() const { return fRoot; }
    // Dereferences without a check, so the settings object must still exist.
    FbxGlobalSettings& GetGlobalSettings() const { return *fGlobalSettings; }

    void SetDocumentInfo(FbxDocumentInfo* info) { fInfo = info; }
    FbxDocumentInfo* GetDocumentInfo() const { return fInfo; }

    bool AddPose(FbxPose* pose);
    int GetPoseCount() const { return int(fPoses.size()); }
    // The index must lie between 0 and GetPoseCount() - 1; it is not checked.
    FbxPose* GetPose(int index) const { return fPoses[index]; }

    void SetCurrentAnimationStack(FbxAnimStack* stack) { fCurrentStack = stack; }
    FbxAnimStack* GetCurrentAnimationStack() const { return fCurrentStack; }
    FbxProperty ActiveAnimStackName;

    // Every object made in this scene, in the order of creation.
    const std::vector<FbxObject*>& Members() const { return fMembers; }
    // Called from the FbxObject constructor, while the object is still being built, so only its
    // address may be used here.
    void AddMember(FbxObject* object) { fMembers.push_back(object); }
    void ForgetObject(FbxObject* gone) override;

private:
    std::vector<FbxObject*> fMembers;
    std::vector<FbxPose*> fPoses;
    FbxNode* fRoot = nullptr;
    FbxGlobalSettings* fGlobalSettings = nullptr;
    FbxDocumentInfo* fInfo = nullptr;
    FbxAnimStack* fCurrentStack = nullptr;
};

}  // namespace zfbx
