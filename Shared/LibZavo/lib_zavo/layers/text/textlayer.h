#pragma once

#include "inserttextparams.h"
#include "pf_path.h"
#include "zavolayer.h"

#include <memory>
#include <mutex>

class MeshLayer;

// A text shown as vector shapes, optionally inside a word balloon. The layer
// keeps the text parameters and an inner vector layer whose mesh caches the
// glyph shapes: changing the parameters empties the mesh, and the next draw,
// render, save or load rebuilds it (on the thread that draws the document;
// render threads draw copies).
class TextLayer : public ZavoLayer {
public:
    TextLayer();
    ~TextLayer() override;
    static ZavoLayer* newTextLayer();  // owned by the caller

    const char* ClassName() const override { return "TextLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_TEXT; }

    // Persistence. The legacy block writes the text's tabs as blanks; the
    // layer's own text keeps them.
    using ZavoLayer::Load;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    // The quoted text of documents of version 37 and older, whose inner
    // quotes and line breaks were left unescaped: chunks up to each tab, until
    // one ends in a quote, a line break and the tab of the next line (or, at
    // the end of the data, up to the last quote). False without an opening quote.
    static bool ReadUnescapedQuoteString(PF_IoStream* stream, PF_String* text);

    void SetDoc(ZavoDoc* doc) override;
    // The name always follows the text: the argument is not used.
    void SetName(const char* name) override;
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    PF_BBox Bounds(int frame, bool flag) override;
    // The canvas: the glyph shapes (through OpenGL from the layer's cached
    // image), and in the overlay pass the origin marker; nothing for onion skins.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;
    int CountRenderPasses() override;
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    void GetFontsUsed(PF_StringList* list) override;
    bool SupportsExportType(int type) override { return type == 3 || type == 6 || type == 7; }
    // SVG: the inner layer's shapes; HTML5: the layer's picture placed as an
    // image (textlayer_export.cpp). FBX is the FBX writer's.
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;

    // Copies the parameters and empties the mesh; null does nothing.
    void SetTextParams(const InsertTextParams* params);
    const InsertTextParams& TextParams() const { return fTextParams; }
    // Rebuilds the inner mesh when it is empty and the layer has a document and a
    // text. The canvas, a render worker and a save may ask at the same time: one
    // of them builds while the others wait.
    void UpdateMesh();
    MeshLayer* InnerLayer() const { return fMeshLayer.get(); }
    // The layer's name made from its text: without double quotes, line
    // breaks as blanks, "(Text Layer)" when nothing is left.
    const char* RefreshName();

    PF_Path fCachedImagePath;

protected:
    TextLayer(const TextLayer& other);

private:
    bool LoadLegacyKeyword(PF_IoStream* stream, const char* keyword);
    void StyleNewShapes(int firstShape);
    void CentreMesh();
    void AfterLoad();
    void CacheCanvasPicture(ZavoDoc* doc);
    void ExportHTML5(PF_IoStream* stream, PF_Message& message);
    PF_String PlaceHTML5Picture(PF_Message& message, const PF_String& file, int frame);

    std::unique_ptr<MeshLayer> fMeshLayer;
    InsertTextParams fTextParams;
    std::mutex fMeshBuildLock;  // held while UpdateMesh decides and builds
};
