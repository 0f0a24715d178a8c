#pragma once

#include "m_shapestyle.h"
#include "pf_path.h"

#include <memory>

// The older texture effect: a still picture from an image file, tiled in the
// layer's space or stretched once over the shape. Met in stored documents only.
class SS_Texture final : public M_ShapeStyle {
public:
    enum { kTile = 0, kStretch = 1 };

    SS_Texture();
    ~SS_Texture() override;

    M_ShapeStyle* Clone() const override;  // with a copy of the access object
    int StyleID() const override { return kShapeStyleTexture; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    const char* Path(PF_SecureAccess** access) override;
    // Null empties the path; the access object goes.
    void SetPath(const char* path) override;

    PF_Path fTexturePath;
    std::unique_ptr<PF_SecureAccess> fTextureAccess;  // sandbox access to the file, or null
    int fFillMode = kTile;
};
