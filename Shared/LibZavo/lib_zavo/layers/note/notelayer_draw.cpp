// The note layer on the editing canvas: its box at the origin in the drawing
// context's pixels, or the origin marker in the overlay pass.
#include "notelayer.h"

#include "canvasoverlay.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr uint8_t kCanvasBoxAlpha = 128;

}  // namespace

int NoteLayer::FontSizeFor(const XGraphics& g) const
{
    if (!ZavoGlobals::EnableNoteLayerScaling)
        return std::max(gFontSize, 1);
    // A scale of nothing, of no number or past the int range still names a size.
    const double size = std::trunc(static_cast<double>(gFontSize) * g.CurrentScale(false, PF_Vector2(0.0f, 0.0f)));
    return size >= 1.0 ? static_cast<int>(std::min(size, double{INT_MAX})) : 1;
}

void NoteLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* modeArg, ZavoLayer* current,
                       ZavoDrawStatus*, ZavoRenderOptions*)
{
    const int mode = modeArg ? *modeArg : 1;
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    if (!g || mode == 8 || mode == 9)
        return;
    RunLayerScript();
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : CurFrame(), g);
    PF_Matrix own;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &own, doc);
    g->ApplyMatrix(own);
    if (mode == kOverlayMode) {
        if (current == this && CanvasOverlay::Shows(*this))
            CanvasOverlay::DrawOriginMarker(g, fOrigin);
    } else if (PF_Font* font = FontFor(FontSizeFor(*g))) {
        DrawCanvasBox(g, *font);
    }
    g->Pop();
}

// The box is drawn in the target's pixels, its corner snapped to whole view points.
void NoteLayer::DrawCanvasBox(XGraphics* g, PF_Font& font)
{
    const PF_Rect box = BoxAt(*g, font, true);
    g->Push();
    g->UseTargetPixels();
    rgb_color colour = BoxColour(fLabelCol);
    colour.a = kCanvasBoxAlpha;
    g->SetColor(colour);
    g->FillRect(box);
    g->SetColor(PF_ColorOps::WidgetOutline);
    const auto x0 = static_cast<float>(box.left), x1 = static_cast<float>(box.right);
    const auto y0 = static_cast<float>(box.top), y1 = static_cast<float>(box.bottom);
    g->DrawLine(x0, y0, x1, y0);
    g->DrawLine(x0, y1, x1, y1);
    g->DrawLine(x0, y0, x0, y1);
    g->DrawLine(x1, y0, x1, y1);
    PF_Font* previous = g->fFont;
    g->fFont = &font;
    g->SetColor(PF_ColorOps::EditableText);
    g->DrawString(fNoteText.Buffer(), box, TEXT_CENTER, TEXT_CENTER);
    g->fFont = previous;
    g->Pop();
}
