#pragma once

#include "m_shapestyle.h"

#include <cstdint>

struct PF_filterKernel;

// A line drawn as with a broad, flat pen held at a fixed angle: the coverage is
// blurred along the pen and sharpened through a level table. Its values are the
// same at every frame.
class SS_AngledPen final : public M_ShapeStyle {
public:
    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return kShapeStyleAngledPen; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    // The one effect whose object carries no "type" member.
    void Save(ZavoDocWriter& writer, const char* path) override;

    // Blurs the coverage along the pen and sharpens it through the level table;
    // the colours stay.
    void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc,
                 float scale) override;

    // Blurred alpha to drawn alpha: 0 up to 15, 255 from 40 on. Constant.
    static const uint8_t* LevelTable();
    // The pen's kernel: n pixels along the direction theta (0 to pi), about one across.
    static void MakeKernel(int n, float theta, PF_filterKernel* kernel);

    float fRadius = 0.016666668f;  // the pen's half length
    float fAngle = 0.7853982f;     // the pen's angle
};
