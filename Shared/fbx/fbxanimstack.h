/*
 * Declares a take as an object with four time properties and a list of pointers to layers, which
 * it refers to by index and connects when written.
 */
#pragma once
// An animation stack (a take): its time span and its animation layers.
#include <vector>

#include "fbxobject.h"

namespace zfbx {

class FbxAnimLayer;

class FbxAnimStack : public FbxObject {
public:
    static FbxAnimStack* Create(FbxScene* scene, const char* name);
    FbxAnimStack(FbxManager* manager, FbxScene* scene, const char* name);

    bool AddMember(FbxAnimLayer* layer);
    int GetMemberCount() const { return int(fLayers.size()); }
    // Not range-checked: the index must be below GetMemberCount().
    FbxAnimLayer* GetMember(int index) const { return fLayers[index]; }

    // Public handles, so one can be set alone; SetLocalTimeSpan is the way to change all four
    // together.
    FbxProperty LocalStart, LocalStop, ReferenceStart, ReferenceStop;
    void SetLocalTimeSpan(const FbxTime& start, const FbxTime& stop);

    const char* FbxObjectType() const override { return "AnimationStack"; }
    const char* FbxNamePrefix() const override { return "AnimStack"; }
    void WriteBody(FbxWriteContext& out) const override;
    void WriteConnections(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    std::vector<FbxAnimLayer*> fLayers;
};

}  // namespace zfbx
