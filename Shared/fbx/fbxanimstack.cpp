/*
 * Gives a take its four time properties and its list of layers. The constructor registers the
 * properties, SetLocalTimeSpan fills them in pairs, and WriteBody hands them to the context.
 * Layers are not part of the body; they are written as connections, in the order they were added.
 */
#include "fbxanimstack.h"

#include <algorithm>

#include "fbxanimlayer.h"
#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxAnimStack* FbxAnimStack::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxAnimStack>(scene, name) : nullptr;
}

FbxAnimStack::FbxAnimStack(FbxManager* manager, FbxScene* scene, const char* name) : FbxObject(manager, scene, name)
{
    LocalStart = AddProperty("LocalStart", eFbxTime, "KTime", "Time", false);
    LocalStop = AddProperty("LocalStop", eFbxTime, "KTime", "Time", false);
    ReferenceStart = AddProperty("ReferenceStart", eFbxTime, "KTime", "Time", false);
    ReferenceStop = AddProperty("ReferenceStop", eFbxTime, "KTime", "Time", false);
}

void FbxAnimStack::SetLocalTimeSpan(const FbxTime& start, const FbxTime& stop)
{
    // The reference span is set to the same values as the local one. The two times are stored as
    // given, without a check that start comes before stop.
    LocalStart.Set(start);
    LocalStop.Set(stop);
    ReferenceStart.Set(start);
    ReferenceStop.Set(stop);
}

bool FbxAnimStack::AddMember(FbxAnimLayer* layer)
{
    // A null layer or one already in the list is refused with false, so each layer is connected to
    // this stack once.
    if (!layer || std::find(fLayers.begin(), fLayers.end(), layer) != fLayers.end())
        return false;
    fLayers.push_back(layer);
    return true;
}

void FbxAnimStack::WriteBody(FbxWriteContext& out) const
{
    out.WriteProperties(*this);
}

void FbxAnimStack::WriteConnections(FbxWriteContext& out) const
{
    for (const FbxAnimLayer* layer : fLayers)
        out.ConnectObject(layer, this);
}

void FbxAnimStack::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    std::erase_if(fLayers, [gone](FbxAnimLayer* l) { return static_cast<FbxObject*>(l) == gone; });
}

}  // namespace zfbx
