#pragma once

#include "m_shapestyle.h"

// Colours a shape from the colours of its points. The vector layer makes one for
// each shape with coloured points; a style may also hold one. It stores nothing.
class SS_VertexGradient final : public M_ShapeStyle {
public:
    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleVertexGradient; }
    bool IsPositionDependent() const override { return true; }
    bool CanDisplayOnCanvas() const override { return true; }
    // Paints the shape's pixels in the context's target with the colours the
    // shape takes at the corners of a grid laid over the bounds.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;

    bool fCoarseGrid = false;  // the editing view's coarser grid; not stored
    // A render style leaves the shape's fill out: its base colour is the
    // line's, as for a shape without a fill. Not stored.
    bool fFillLeftOut = false;
};
