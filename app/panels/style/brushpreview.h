#pragma once
#include "pf_baseimage.h"
#include "pf_view.h"

#include <memory>

class BrushDlog;
class M_Brush;
class XGraphics;

// The sample stroke of the brush settings dialog: an S-shaped curve of two
// Bezier segments, stamped with the chosen brush and the settings typed into
// the dialog, drawn in software at the window's backing scale.
class BrushPreview : public PF_View {
public:
    // The stamping settings the preview reads from the dialog's controls.
    struct Settings {
        float jitter = 0.0f;      // radians
        float angleDrift = 0.0f;  // radians
        float spacing = 0.0f;     // of the stroke width
        bool align = false;
        bool randomOrder = false;
    };

    explicit BrushPreview(BrushDlog* dialog);
    ~BrushPreview() override;

    void InitBackground() override;

    // Draws the sample stroke into `image` (32 bits; its size is the
    // drawing's size at `scale` device pixels a point) with `g`, a context
    // kept between redraws. No brush: a plain thick stroke.
    static void DrawSample(XGraphics& g, PF_BaseImage& image, M_Brush* brush, const Settings& settings, int scale);

    int fSeed;  // from random() when built; kept for the dialog

private:
    BrushDlog* fDialog;  // not owned
    PF_BaseImage fImage;  // the sample at the backing scale
    std::unique_ptr<XGraphics> fGraphics;
};
