#pragma once

#include "m_shapestyle.h"

#include <cstdint>

// Roughens a line's edge: the coverage is blurred and pushed back through a
// steep level table, so thin parts thin out and corners round off.
class SS_Sketchy final : public M_ShapeStyle {
public:
    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleSketchy; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;

    // Blurs a copy of the coverage and sharpens it back through the level table.
    void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc,
                 float scale) override;

    // Blurred alpha to drawn alpha: 0 up to 56, 255 from 120 on. Constant.
    static const uint8_t* LevelTable();
    // A radius between the older documents' units (version 37 and before) and ours.
    static float OldRadiusToNew(float radius);
    static float NewRadiusToOld(float radius);

    float fBlurRadius = 0.0020576131f;
};
