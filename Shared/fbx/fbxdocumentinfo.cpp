/*
 * Creates the document's descriptive record and writes it as a SceneInfo object, with the text
 * fields in a nested MetaData node and the properties after it.
 */
#include "fbxdocumentinfo.h"

#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxDocumentInfo* FbxDocumentInfo::Create(FbxManager* manager, const char* name)
{
    // This form passes a null scene, so GetScene may not be relied on for such an object.
    return manager ? manager->Make<FbxDocumentInfo>(nullptr, name) : nullptr;
}

FbxDocumentInfo* FbxDocumentInfo::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxDocumentInfo>(scene, name) : nullptr;
}

FbxDocumentInfo::FbxDocumentInfo(FbxManager* manager, FbxScene* scene, const char* name)
    : FbxObject(manager, scene, name)
{
}

void FbxDocumentInfo::WriteSceneInfo(FbxWriteContext& out) const
{
    out.BeginObject("SceneInfo", GetUniqueID(), "GlobalInfo", "SceneInfo", "UserData");
    out.Leaf("Type", std::string("UserData"));
    out.Leaf("Version", int32_t(100));
    out.Out().BeginNode("MetaData");
    out.Leaf("Version", int32_t(100));
    out.Leaf("Title", mTitle);
    out.Leaf("Subject", mSubject);
    out.Leaf("Author", mAuthor);
    out.Leaf("Keywords", mKeywords);
    out.Leaf("Revision", mRevision);
    out.Leaf("Comment", mComment);
    // Ends MetaData, so that the properties land in the SceneInfo object; the last EndNode ends
    // the object that BeginObject opened.
    out.Out().EndNode();
    out.WriteProperties(*this);
    out.Out().EndNode();
}

}  // namespace zfbx
