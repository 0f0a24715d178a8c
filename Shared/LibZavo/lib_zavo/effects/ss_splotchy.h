#pragma once

#include "m_shapestyle.h"

// Mottles a shape's colours (or only their brightness) with soft, irregular
// blotches of value noise; the coverage stays. The same at every frame.
class SS_Splotchy final : public M_ShapeStyle {
public:
    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleSplotchy; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    // Shifts the colours of the area's pixels by turbulent value noise fixed to
    // the area; the coverage stays.
    void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc,
                 float scale) override;

    int fAmp = 24;               // largest change of a colour value, in steps of 1/255
    float fScale = 0.13333334f;  // size of the blotches
    bool fMono = true;           // change only the brightness
};
