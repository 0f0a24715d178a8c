#pragma once

#include "pf_rect.h"
#include "zavolayer.h"

// Repairs the seam where two parts of a drawing overlap: at its own place in
// the layer order it draws its target vector layer's fills once more, without
// the target's outlines, inside a small circle around its origin. The target
// is held by pointer in memory and stored by UUID (older files: by index).
class PatchLayer : public ZavoLayer {
public:
    static constexpr float kRadius = 0.1f;
    static constexpr int kRenderMargin = 4;  // pixels around the circle's box

    PatchLayer();
    static ZavoLayer* newPatchLayer();  // owned by the caller

    const char* ClassName() const override { return "PatchLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_PATCH; }

    using ZavoLayer::Load;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    void RelinkLayerReferences(GroupLayer* group) override;

    // Null unlinks; the patch itself and layers other than vector layers
    // change nothing.
    void SetTargetLayer(ZavoLayer* target);
    ZavoLayer* TargetLayer() const { return fTarget; }
    // Checks the target and finds it again from the stored UUID or index.
    void UpdateTargetLayer();
    // "<target>-Patch", or "(Unlinked Patch)"; stored as the layer's name.
    const char* RefreshName();
    // The name as the next refresh would give it, changing nothing; the
    // stored one while the document plays or restores a state.
    PF_String CurrentName() const;

    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    PF_BBox Bounds(int frame, bool flag) override;
    // The canvas: with the "masking" display quality, the target's fills drawn
    // again inside the circle, less its outlines; in the overlay pass the
    // circle and origin of the current layer.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;
    int CountRenderPasses() override { return 3; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    // A patch mends seams in the frames Zavo draws only: exports leave it
    // out. Asked directly for FBX, it goes as its picture on a flat mesh.
    bool SupportsExportType(int) override { return false; }
    void Export(PF_IoStream*, int type, PF_Message& message) override
    {
        if (type == 6 && !fEditOnly)
            ExportFBXAsTexturedMesh(message);
    }

    PF_Rect fPatchRect;
    bool fOffscreen = false;
    bool fTargetIDIsAbsolute = false;
    GroupLayer* fLastParent = nullptr;  // not owned
    ZavoLayer* fTarget = nullptr;       // not owned
    int fTargetID = -1;                 // index among the siblings; -1 none
    PF_String fTargetUUID;

protected:
    PatchLayer(const PatchLayer& other);

private:
    bool TargetInDocument() const;
    int SiblingIndex(const ZavoLayer* layer) const;
    ZavoLayer* Sibling(int index) const;
    void RefreshStoredTarget();
    void StoreName();
    static PF_String NameFor(const ZavoLayer* target);
    ZavoLayer* StoredTarget() const;
    const ZavoLayer* CurrentTarget() const;
    void MeasurePatch(ZavoDoc* doc, const XGraphics* g, const PF_image* drawn);
    void DrawCanvasOverlay(XGraphics* g, const PF_Matrix& own);
    bool MaskPatchCircle(XGraphics* g, const PF_Matrix& own);
    void RenderTarget(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                      ZavoRenderOptions* options, const PF_Rect& r);
    static bool CombineWithMask(const PF_image& mask, const PF_image& colour, const PF_Rect& r, int dx, int dy,
                                int pass);
};
