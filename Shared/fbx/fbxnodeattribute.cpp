/*
 * Clears an attribute's back pointer when the node holding it goes away.
 */
#include "fbxnodeattribute.h"

#include "fbxnode.h"

namespace zfbx {

void FbxNodeAttribute::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    if (gone == static_cast<FbxObject*>(fNode))
        fNode = nullptr;
}

}  // namespace zfbx
