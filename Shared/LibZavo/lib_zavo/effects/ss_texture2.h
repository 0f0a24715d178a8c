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
    // The picture (or the movie frame of the document's frame) laid on the
    // shape's effect frame through the context's transform.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;
    void GetAllMediaUsed(PF_StringList* list) override { AddMediaUsed(list); }
    // False when the copy failed; the path then still names the original.
    bool GatherMediaFiles(ZavoDoc* doc, const char* folder, const std::vector<PF_Path>& keep, bool unique) override
    {
        return GatherFile(doc, folder, keep, unique);
    }
    void GatherMediaFileDescriptors(ZavoDoc*, std::vector<PF_Message>* list) override { DescribeFile(list); }
    bool HasMissingMedia(const MissingFileTest& missing) override { return missing(fTexturePath); }
    void DecodeMedia() override;

    // The movie frame shown at a document frame (with the layer's timing offset
    // added): rounded, at least 0, at most the last frame.
    static int MovieFrameAt(float documentFrame, float movieRate, float documentRate, int frameCount);

    bool fThroughAlpha = false;  // "Through transparency"

private:
    // Loads the file when nothing is loaded; then, for a movie, reads the frame
    // of the document's time. False when there is no picture to draw.
    bool PreparePicture(ZavoDoc* doc, MeshLayer* layer);
    void LoadFirstFrame(Media& media);
};
