#pragma once

#include "m_shapestyle.h"

#include <cstdint>

// Elliptical spots of one colour on a staggered, turned grid, their shapes and
// places varied by smooth noise; no randomness between draws.
class SS_Spots final : public M_ShapeStyle {
public:
    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleSpots; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    // Paints the spots into the scratch image (cut to the shape image's size)
    // and blends them into the shape where it has coverage.
    void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc,
                 float scale) override;

    // Blurred alpha to drawn alpha: 0 up to 64, 255 from 128 on. Constant.
    static const uint8_t* LevelTable();

    float fSpotLength = 0.06666667f;     // along the pattern direction
    float fSpotWidth = 0.016666668f;     // across it
    float fLengthSpacing = 0.13333334f;  // between spot centres along the direction
    float fWidthSpacing = 0.033333335f;  // between rows
    float fAngle = 0.7853982f;           // direction of the pattern
    rgb_color fSpotColor{255, 0, 0, 255};  // its alpha scales the spots' opacity
};
