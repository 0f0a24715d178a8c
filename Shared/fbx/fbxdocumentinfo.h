#pragma once
// Title, author and the other texts a scene carries about itself.
#include <string>

#include "fbxobject.h"

namespace zfbx {

class FbxDocumentInfo : public FbxObject {
public:
    static FbxDocumentInfo* Create(FbxManager* manager, const char* name);
    static FbxDocumentInfo* Create(FbxScene* scene, const char* name);
    FbxDocumentInfo(FbxManager* manager, FbxScene* scene, const char* name);

    std::string mTitle, mSubject, mAuthor, mRevision, mKeywords, mComment;

    // Written inside the file's header extension.
    void WriteSceneInfo(FbxWriteContext& out) const;
};

}  // namespace zfbx
