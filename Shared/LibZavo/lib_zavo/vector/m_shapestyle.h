#pragma once

#include "animchannel.h"  // handleMuted
#include "pf_bbox.h"      // passed by value
#include "pf_rect.h"      // passed by value

class M_Shape;
class MeshLayer;
class PF_BaseImage;
class PF_IoStream;
class XGraphics;
struct PF_image;
class ZavoDoc;
class ZavoDocReader;
class ZavoDocWriter;

// Style ids of the shape effects, stored in documents.
enum {
    kShapeStyleShaded = 0,
    kShapeStyleSplotchy = 1,
    kShapeStyleSoft = 2,
    kShapeStyleSpots = 3,
    kShapeStyleHalo = 4,
    kShapeStyleGradient = 5,
    kShapeStyleTexture = 6,
    kShapeStyleSketchy = 7,
    kShapeStyleAngledPen = 8,
    kShapeStyleGradient2 = 9,
    kShapeStyleTexture2 = 10,
    kShapeStyleShadow = 11,
    kShapeStyleCrayon = 12,
    kShapeStyleVertexGradient = 13,
};

// A shape effect: a fill or line treatment that a style owns (up to three of
// them). Each kind answers its style id, stores itself in both document forms and
// follows the document's frame.
class M_ShapeStyle {
public:
    M_ShapeStyle() = default;
    virtual ~M_ShapeStyle() = default;
    M_ShapeStyle(const M_ShapeStyle&) = delete;
    M_ShapeStyle& operator=(const M_ShapeStyle&) = delete;

    virtual M_ShapeStyle* Clone() const = 0;  // owned by the caller
    virtual int StyleID() const = 0;

    // The legacy text form; false when it cannot be read or written.
    [[nodiscard]] virtual bool Load(PF_IoStream* stream, const char* name, const char* path, ZavoDoc* doc) = 0;
    [[nodiscard]] virtual bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) = 0;
    // The JSON object: read from the reader's current object, written as the
    // writer's next value. Read failures throw the reader's exceptions.
    virtual void Load(const ZavoDocReader& reader, const char* name, const char* path, ZavoDoc* doc) = 0;
    virtual void Save(ZavoDocWriter& writer, const char* path) = 0;

    virtual void SetCurFrame(int frame, handleMuted muted) = 0;
    // Whether the effect depends on where the shape lies (gradients, textures).
    virtual bool IsPositionDependent() const = 0;

    // How far the effect reaches beyond the shape's own pixels, in frame heights.
    virtual float Padding() { return 0.0f; }
    // Draws the effect over `image`, the shape's coloured pixels in the
    // rectangle `area` of the drawing context's image, during a vector layer's
    // render. The base draws nothing.
    virtual void Process2(XGraphics* /*g*/, const PF_image* /*image*/, PF_Rect /*area*/, PF_BBox /*bounds*/,
                          const PF_image* /*scratch*/, ZavoDoc* /*doc*/, MeshLayer* /*layer*/, float /*scale*/,
                          M_Shape* /*shape*/, bool /*finalPass*/, PF_BaseImage* /*renderImage*/)
    {
    }
    // The effect's animated channels, for the timeline.
    virtual int CountChannels() { return 0; }
    virtual AnimChannel* GetChannel(int) { return nullptr; }  // null outside 0 to CountChannels() - 1
};
