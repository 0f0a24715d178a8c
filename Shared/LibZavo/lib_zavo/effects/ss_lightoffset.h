#pragma once

#include "animcolor.h"
#include "animval.h"
#include "m_shapestyle.h"
#include "pf_image.h"  // the working views are held by value

// What the shaded and the drop-shadow effects share: a copy of the shape moved
// by an offset along a light direction, blurred, in a colour of their own.
class SS_LightOffset : public M_ShapeStyle {
public:
    void SetCurFrame(int frame, handleMuted muted) override;
    int CountChannels() override { return 4; }
    AnimChannel* GetChannel(int index) override;

    AnimVal fAngle;   // light direction: 0 right, pi/2 up
    AnimVal fOffset;  // of the moved copy
    AnimVal fBlur;    // of the moved copy
    AnimColor fColor;
    bool fThreshold = false;  // sharpen the blurred edge
    int fLastFrame = -1;      // of the last evaluation

protected:
    // Frame-0 values; the colour's bytes are divided by 255.
    SS_LightOffset(float angle, float offset, float blur, rgb_color color);

    // The channels and the threshold of `other`, keys and actions included.
    void CopySettings(const SS_LightOffset& other);
    // The four channels in order, the blur in the older units for a version-37 stream.
    void SaveChannels(PF_IoStream* stream);
    [[nodiscard]] bool LoadChannels(PF_IoStream* stream);
    // From version 38 on the threshold flag; before it the blur converts from the older units.
    void SaveThreshold(PF_IoStream* stream);
    [[nodiscard]] bool LoadThresholdOrConvert(PF_IoStream* stream);
    void SaveChannels(ZavoDocWriter& writer);
    void LoadChannels(const ZavoDocReader& reader);
    // Later edits go to `action`; the next evaluation is made afresh.
    void FinishLoad(const char* action);

    // The working views of one draw: the scratch image (S) and the drawing
    // context's image (T) over the clipped area.
    struct Views {
        PF_image target;   // the whole image of the drawing context
        PF_image scratch;  // S
        PF_image shape;    // T
        PF_Rect area;
    };
    // Clips the area to the context's image and fills S with the target moved by
    // `distance` pixels along `angle` (y up). False when there is nothing to draw.
    [[nodiscard]] bool PrepareMovedCopy(XGraphics* g, const PF_image* scratch, PF_Rect area, float distance,
                                        float angle, Views* views);
    // The blur in pixels at this document and scale.
    float PixelSize(const AnimVal& channel, ZavoDoc* doc, float scale) const;
    // Gaussian blur of S's alpha (the quick box blur when `quick`), then the
    // threshold when asked; nothing for a blur of a millionth of a pixel or less.
    void BlurAlpha(const PF_image& view, float blur, bool quick) const;
    // Alpha turned to 255 - alpha in the colour's r, g, b, then scaled by the colour's alpha.
    void Colourise(const PF_image& view, rgb_color rgb) const;
};
