#pragma once

#include "pf_baseimage.h"
#include "pf_view.h"

#include <cstddef>
#include <memory>

class M_Mesh;
class MeshLayer;
class XGraphics;
class ZavoDoc;

// A script dialog's small private drawing: a document of its own with one
// vector layer, which scripts fill through the mesh and frame with AutoZoom.
class PF_MeshPreview : public PF_View {
public:
    // The document takes the path sources of the user's documents (on the
    // main thread only) and the preview's size as its frame.
    PF_MeshPreview(int width, int height);
    ~PF_MeshPreview() override;
    // What a preview of that size holds from the start: its document, layer,
    // drawing context and layer image. Scripts may make previews they never
    // hand to a dialog, which then keep this for good.
    static std::size_t BytesHeld(int width, int height);

    M_Mesh* Mesh() const;
    MeshLayer* PreviewLayer() const { return fLayer; }
    XGraphics* Graphics() const { return fGraphics.get(); }
    // Turns the selected segments of the mesh into a shape; false when
    // there are none (or just one for a filled shape).
    bool CreateShape(bool filled);
    // Fits the drawing into the view: no rotation, the drawing centred, 0.9
    // of the view filled.
    void AutoZoom();

    void Refresh() override;
    void InitBackground() override;
    void DrawMe();

private:
    std::unique_ptr<ZavoDoc> fDoc;
    MeshLayer* fLayer = nullptr;  // the document's
    std::unique_ptr<XGraphics> fGraphics;
    PF_BaseImage fLayerImage;
};
