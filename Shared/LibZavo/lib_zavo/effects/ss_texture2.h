#pragma once

#include "m_shapestyle.h"
#include "pf_path.h"

#include <memory>

// Fills a shape with a picture from an image or movie file, laid out by the
// shape's effect handles and deformed with the layer.
class SS_Texture2 final : public M_ShapeStyle {
public:
    enum { kTile = 0, kDontRepeat = 1 };

    SS_Texture2();
    ~SS_Texture2() override;

    M_ShapeStyle* Clone() const override;  // with a copy of the access object
    int StyleID() const override { return kShapeStyleTexture2; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    bool IsPositionDependent() const override { return true; }
    bool CanDisplayOnCanvas() const override { return true; }
    const char* Path(PF_SecureAccess** access) override;
    // Null empties the path; the access object goes.
    void SetPath(const char* path) override;

    PF_Path fTexturePath;  // after gathering relative: subfolder/name
    std::unique_ptr<PF_SecureAccess> fTextureAccess;  // sandbox access to the file, or null
    int fFillMode = kTile;
    bool fThroughAlpha = false;  // "Through transparency"
};
