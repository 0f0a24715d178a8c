#pragma once
// A texture read from an image file; with embedding on, the file's bytes go into the FBX file.
#include <string>

#include "fbxobject.h"

namespace zfbx {

class FbxFileTexture : public FbxObject {
public:
    enum ETextureUse { eStandard, eShadowMap, eLightMap };
    enum EMappingType { eNull, ePlanar, eSpherical, eCylindrical, eBox, eFace, eUV, eEnvironment };
    enum EMaterialUse { eModelMaterial, eDefaultMaterial };
    enum EAlphaSource { eNone, eRGBIntensity, eBlack };

    static FbxFileTexture* Create(FbxScene* scene, const char* name);
    FbxFileTexture(FbxManager* manager, FbxScene* scene, const char* name);

    bool SetFileName(const char* path);
    const std::string& GetFileName() const { return fFileName; }
    void SetTextureUse(ETextureUse use) { fTextureUse.Set(int(use)); }
    void SetMappingType(EMappingType type) { fMappingType = type; }
    void SetMaterialUse(EMaterialUse use) { fUseMaterial.Set(use == eModelMaterial); }
    void SetSwapUV(bool swap) { fSwapUV.Set(swap); }
    void SetTranslation(double u, double v) { fTranslation.Set(FbxDouble3(u, v, 0)); }
    void SetScale(double u, double v) { fScaling.Set(FbxDouble3(u, v, 1)); }
    void SetRotation(double u, double v, double w = 0) { fRotation.Set(FbxDouble3(u, v, w)); }
    void SetAlphaSource(EAlphaSource source) { fAlphaSource = source; }

    FbxProperty UVSet;

    const char* FbxObjectType() const override { return "Texture"; }
    void WriteObject(FbxWriteContext& out) const override;
    void WriteBody(FbxWriteContext& out) const override;
    void WriteConnections(FbxWriteContext& out) const override;
    void CountDefinitions(FbxWriteContext& out) const override;

private:
    // The image record ("Video") that carries the file name and, embedded, the bytes.
    void WriteVideo(FbxWriteContext& out) const;

    std::string fFileName;
    int64_t fVideoId;
    EMappingType fMappingType = eUV;
    EAlphaSource fAlphaSource = eNone;
    FbxProperty fTextureUse, fUseMaterial, fSwapUV, fTranslation, fScaling, fRotation;
};

}  // namespace zfbx
