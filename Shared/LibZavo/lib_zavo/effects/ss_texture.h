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
    // The picture blitted into the shape image: tiled from its corner, or
    // stretched over the area.
    void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc,
                 float scale) override;
    // With a layer, a 40 x 40 grid over the bounds: tiled in the layer's space
    // or stretched over the bounds; without one (the settings preview), Process.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;

private:
    bool LoadPicture();
};
