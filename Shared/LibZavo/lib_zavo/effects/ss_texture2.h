#pragma once

#include "ss_texturefile.h"

// Fills a shape with a picture from an image or movie file, laid out by the
// shape's effect handles and deformed with the layer. After gathering its path is
// relative: subfolder/name.
class SS_Texture2 final : public SS_TextureFile {
public:
    enum { kTile = 0, kDontRepeat = 1 };

    M_ShapeStyle* Clone() const override;  // with a copy of the access object
    int StyleID() const override { return kShapeStyleTexture2; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    bool IsPositionDependent() const override { return true; }
    bool CanDisplayOnCanvas() const override { return true; }

    bool fThroughAlpha = false;  // "Through transparency"
};
