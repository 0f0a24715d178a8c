#pragma once
#include "pf_graphics.h"  // held by value
#include "pf_view.h"

class PF_PlatformImage;

// A dialog's picture: one image on the window background, outlined.
class ImagePreview : public PF_View {
public:
    ImagePreview();
    ~ImagePreview() override;

    // Draws, then shows the view's area of its layer.
    void Refresh() override;
    // Points the drawing context at the view's area of the layer image and draws.
    void InitBackground() override;
    void DrawMe();

    PF_PlatformImage* fImage = nullptr;  // set by the owner; not owned
    PF_Graphics fGraphics;               // targets the view's pixels
};
