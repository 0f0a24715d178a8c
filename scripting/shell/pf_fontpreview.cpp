/*
 * Draws a centred sample text in a named font, using the fill colour that new shapes would get.
 * Font and colour are looked up again at each drawing, so a changed name, text or style shows at
 * the next Refresh. The brightness of the colour decides between a white and a black background,
 * and the font is sized to half the view's height. If no font can be made, the background and the
 * outline are still drawn.
 */
#include "pf_fontpreview.h"

#include "m_shape.h"
#include "m_style.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_textalignment.h"
#include "zavoglobals.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The fill colour of new shapes, as the style panel would give it.
rgb_color NewShapeFill()
{
    // Without a template shape the application's current fill colour serves.
    M_Shape* shape = ZavoGlobals::NewShapeProperties;
    if (!shape)
        return ZavoGlobals::FillCol;
    rgb_color colour = shape->fMyStyle.fFillCol.value;
    // Inherited styles count only if the shape's own style does not define the fill. The loop does
    // not stop at a match, so when both styles define one the second wins; when neither does, the
    // shape's own value stays.
    if (!shape->fMyStyle.fDefineFillCol)
        for (M_Style* style : {shape->fInheritedStyle, shape->fInheritedStyle2})
            if (style && style->fDefineFillCol)
                colour = style->fFillCol.value;
    return colour;
}

// Draws the four edges on the outermost pixels of the view.
void Outline(PF_Graphics* g, const PF_View& view)
{
    // Coordinates start at 0, so a view 200 wide has its last column at 199.
    const float w = static_cast<float>(view.Width() - 1), h = static_cast<float>(view.Height() - 1);
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->MoveTo(0, 0);
    g->LineTo(w, 0);
    g->MoveTo(0, h);
    g->LineTo(w, h);
    g->MoveTo(0, 0);
    g->LineTo(0, h);
    g->MoveTo(w, 0);
    g->LineTo(w, h);
}

}  // namespace

PF_FontPreview::PF_FontPreview() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) {}

void PF_FontPreview::Refresh()
{
    // Drawing comes first, so that the layer shows the new pixels and not the former ones.
    DrawMe();
    if (PF_Layer* layer = Layer())
        layer->Refresh(LayerFrame());
}

void PF_FontPreview::InitBackground()
{
    DrawMe();
}

void PF_FontPreview::DrawMe()
{
    PF_Graphics* g = ViewGraphics();
    if (!g)
        return;
    // Belongs to this one drawing and is freed on return, which is why the context must not keep
    // it.
    const std::unique_ptr<PF_Font> font(PF_Font::CreateFontByName(fFontName.Buffer()));
    const rgb_color colour = NewShapeFill();
    const float r = colour.r / 255.0f, gr = colour.g / 255.0f, b = colour.b / 255.0f;
    // Takes the length of the colour as a vector: grey 127 gives about 0.863 and counts as dark,
    // on white; grey 128 gives about 0.869 and goes on black. Pure red has length 1 and goes on
    // black too.
    const bool dark = std::sqrt(r * r + gr * gr + b * b) < 0.8660254f;
    g->Clear(dark ? rgb_color{255, 255, 255, 255} : rgb_color{0, 0, 0, 255});
    if (font) {
        // Only a FreeType font with a loaded face has a size to request; other fonts are drawn as
        // they come.
        if (font->fType == PF_Font::kFreeTypeType && font->fFace) {
            // Half the view's height in the target's pixels: a window at backing
            // scale 2 holds twice as many, and the face draws in them as it is.
            const long scale = std::max(1, g->ViewPixelScaling());
            // The half is rounded up before scaling: a height of 41 at scale 2 gives 21 * 2 = 42
            // pixels. The clamp keeps at least one pixel for an empty view.
            const long pixels = std::clamp<long>((static_cast<long>(Height()) + 1) / 2 * scale, 1, 65535);
            // FreeType takes sizes in 64ths of a pixel, and with resolutions of 0 it reads them as
            // pixels, not points.
            FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_NOMINAL, pixels * 64, pixels * 64, 0, 0};
            // A FreeType face must not be used by two threads at once, so its size is changed
            // under the font's lock.
            font->fLock.Lock();
            (void)FT_Request_Size(font->fFace.get(), &request);
            font->fLock.Unlock();
        }
        PF_Font* previous = g->fFont;
        g->fFont = font.get();
        g->SetColor(colour);
        g->DrawString(fPreviewText.Buffer(), PF_Rect(0, 0, Width() - 1, Height() - 1), TEXT_CENTER, TEXT_CENTER);
        // Put back before `font` is freed, or the context would be left pointing at a deleted
        // font.
        g->fFont = previous;
    }
    Outline(g, *this);
}
