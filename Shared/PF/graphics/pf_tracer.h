#pragma once

#include <cstdint>
#include <memory>

struct potrace_state_s;
struct potrace_bitmap_s;

// A bitmap for the tracer: `height` rows of `width` pixels of `planes` bytes
// (red, green, blue, and a fourth byte when planes is 4), the first row at
// the bottom. Dark pixels (mean of red, green and blue below 128) are traced.
struct PF_TraceBitmap {
    int height = 0;
    int width = 0;
    const uint8_t* pixels = nullptr;  // not owned
    int planes = 4;
};

// How outlines become curves, in the order of the fitting record. The tracer
// uses the corner threshold (its corner sharpness), the error threshold (its
// curve-joining tolerance) and the line threshold (whether curves are
// joined at all); the other values have no use in it and are kept only so
// callers can fill the record completely. The speck area is the tracer's
// own: dark areas of at most that many pixels are left out.
struct PF_TraceFitting {
    float alignThreshold = 0.5f;
    float secondOption = 0.0f;
    float cornerAlwaysThreshold = 5.0f;
    int cornerSurround = 1;
    float cornerThreshold = 60.0f;  // degrees
    float errorThreshold = 0.4001f;
    int filterAlternativeSurround = 1;
    float filterEpsilon = 10.0f;
    int filterIterations = 3;
    float filterPercent = 0.33f;
    int eleventhOption = 1;
    int filterSurround = 2;
    float straightPromotion = 0.02f;
    float fourteenthOption = 0.1f;
    bool removeAdjacentCorners = false;
    float lineReversionThreshold = 0.01f;
    float lineThreshold = 1.0f;
    float subdivideSearch = 0.1f;
    int subdivideSurround = 4;
    float subdivideThreshold = 0.03f;
    int tangentSurround = 3;
    int speckArea = 2;
};

// Traces the dark areas of a bitmap into closed cubic outlines and writes
// them as an EPS file: one "fill" per dark area with its holes, each outline
// a "moveto" followed by "rcurveto"/"rlineto" pieces and "closepath", in the
// bitmap's pixel units with y up.
class PF_Tracer {
public:
    // Finds the outlines of the dark pixels.
    explicit PF_Tracer(const PF_TraceBitmap& bitmap);
    ~PF_Tracer();
    PF_Tracer(const PF_Tracer&) = delete;
    PF_Tracer& operator=(const PF_Tracer&) = delete;

    // Fits curves to the outlines; false when the tracer failed (no memory).
    bool FitSplines(const PF_TraceFitting& fitting);
    // The number of outlines fitted (holes included).
    int CountOutlines() const;
    // The area enclosed by the fitted outlines, holes taken away, in square
    // pixels (curves sampled finely).
    double FittedArea() const;
    // Writes the fitted outlines to `path` (a plain file replaced, never a
    // pipe, folder or link), with the title `name` and the bounding box
    // given; 0, or the error number of the failure.
    int WriteEPS(const char* path, const char* name, int llx, int lly, int urx, int ury) const;

private:
    potrace_bitmap_s* fBitmap = nullptr;
    potrace_state_s* fState = nullptr;
};
