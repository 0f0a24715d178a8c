#pragma once

#include "animval.h"
#include "m_shapestyle.h"
#include "pf_randomnumbergenerator.h"

#include <cstdint>

// Replaces a shape's flat fill by crayon strokes laid at random inside it,
// optionally over strokes in the background colour. The strokes come from the
// effect's own generator; with fReduceRandomization they restart from fRandSeed
// at every draw, so frames repeat.
class SS_Crayon final : public M_ShapeStyle {
public:
    SS_Crayon();  // a seed and a generator state of its own (see SeedNewEffects)
    // Strokes that follow `seed` (its low 31 bits), taking nothing from the
    // source of new effects' seeds: render passes make these on every thread.
    explicit SS_Crayon(uint32_t seed);

    // The seeds of new effects and clones come from one private source, never
    // from the process's own random(). Tests fix it here; until then it starts
    // from the clock.
    static void SeedNewEffects(uint32_t seed);

    M_ShapeStyle* Clone() const override;  // a fresh generator, the same seed
    int StyleID() const override { return kShapeStyleCrayon; }
    bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;
    void SetCurFrame(int frame, handleMuted muted) override;
    int CountChannels() override { return 2; }
    AnimChannel* GetChannel(int index) override;
    float Padding() override { return 2.0f * fLineWidth.value; }
    // Replaces the shape's pixels by crayon strokes drawn through the context.
    void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds, const PF_image* scratch,
                  ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool finalPass,
                  PF_BaseImage* renderImage) override;

    // Bounds on the work of one draw, whatever the stored settings.
    static constexpr int kMaxStrokes = 100000;
    static constexpr int kMaxEndPointAttempts = 256;

    AnimVal fLineWidth;  // stroke width
    AnimVal fDensity;    // how many strokes, relative
    bool fClearBackground = false;      // "Erase to background"
    bool fReduceRandomization = false;  // "Minimize frame-to-frame randomness"
    // Set only on the temporary effects of the render styles; never stored.
    bool fHatched = false;
    bool fBrushStrokes = true;  // with the crayon brush, else plain thick curves
    int fStrokeOpacity = 255;   // 0 to 255; below 255 white strokes whose red is read back as coverage
    bool fPenStrokes = false;   // long flat strokes
    int fRandSeed = 0;          // 0 to 2^31 - 1
    PF_RandomNumberGenerator fRandom;
    int fLastFrame = -1;  // of the last evaluation

private:
    struct Pass;  // the working values of one draw
    void DrawStrokes(Pass& pass, const PF_image& mask, int count, bool pen, bool brush);
};
