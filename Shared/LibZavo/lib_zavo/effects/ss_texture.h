#pragma once

#include "ss_texturefile.h"

// The older texture effect: a still picture from an image file, tiled in the
// layer's space or stretched once over the shape. Met in stored documents only.
class SS_Texture final : public SS_TextureFile {
public:
    enum { kTile = 0, kStretch = 1 };

    M_ShapeStyle* Clone() const override;  // with a copy of the access object
    int StyleID() const override { return kShapeStyleTexture; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
};
