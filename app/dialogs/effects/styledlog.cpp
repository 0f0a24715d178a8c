/*
 * Runs what the effect dialogs share: it previews an effect on a sample shape, applies each change
 * to the document at once, and at the end takes the changes back or makes them undoable. A changed
 * control reaches HandleMessage, which corrects the fields, reads them into the working copy
 * fStyle, redraws the sample and applies the copy to the target. The document preview from
 * StartPreviewing and the clone from SetTarget are what Cancel and the destructor go back to. A
 * derived dialog sets its target before Run and supplies the controls and the copying.
 */
#include "styledlog.h"
#include "dialogtext.h"

#include "animcolor.h"
#include "animval.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_anglewidget.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_imageops.h"
#include "pf_layoutview.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_padview.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// When set, UpdatePreview also sends kRedrawViews after applying a change.
bool StyleDlog::fPreviewMsg = false;
// While this is true, OnEndDialog makes no undo step on OK and only lowers the document's
// fPreviewTop by one.
bool StyleDlog::fAllowUndo = false;
// Taken over by the next dialog constructed, which clears it, so one finder serves one dialog.
std::function<M_ShapeStyle*()> StyleDlog::fNextTargetFinder;

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr float kTwoPi = 6.2831855f;

// The innermost running dialog. Each dialog keeps the one it covered in fOuterRunning, so nested
// dialogs unwind like a stack.
StyleDlog* gRunning = nullptr;

// The three effect places of a style, in the order the copying looks at them.
std::array<M_ShapeStyle**, 3> Places(M_Style& style)
{
    return {&style.fFillStyle, &style.fFillStyle2, &style.fLineStyle};
}

// Compares pointers, not settings: it finds the place that holds this very object, and gives -1 if
// none does.
int PlaceHolding(M_Shape* shape, const M_ShapeStyle* style)
{
    const auto places = Places(shape->fMyStyle);
    for (int i = 0; i < 3; ++i)
        if (*places[static_cast<size_t>(i)] == style)
            return i;
    return -1;
}

using Contour = std::vector<PF_Vector2>;

// The sample circle's outline as four cubic curves (the preview's own shape),
// flattened into a closed run of points whose chords stay within a tenth of a
// pixel of a circle `reach` pixels beyond the curves, as renderers flatten.
Contour SampleOutline(PF_Rect r, float reach)
{
    constexpr double kTolerance = 0.1;
    // The reach is part of the radius so that the chords are still fine enough once Offset has
    // moved the outline outwards. A radius of 48 gives 13 steps per curve, 52 points in all.
    const double radius = std::max(r.right - r.left, r.bottom - r.top) / 2.0 + reach;
    const int kStepsPerCurve =
        radius > kTolerance ? std::clamp(static_cast<int>(std::ceil(1.5707963 / (2.0 * std::acos(1.0 - kTolerance / radius)))), 1, 256)
                            : 1;
    const float L = static_cast<float>(r.left), T = static_cast<float>(r.top);
    const float R = static_cast<float>(r.right), B = static_cast<float>(r.bottom);
    const float cx = L + (R - L) / 2.0f, cy = T + (B - T) / 2.0f;
    const float hx = (R - L) * 9.0f / 32.0f, hy = (B - T) * 9.0f / 32.0f;
    const PF_Vector2 curves[4][4] = {
        {{L, cy}, {L, cy - hy}, {cx - hx, T}, {cx, T}},
        {{cx, T}, {cx + hx, T}, {R, cy - hy}, {R, cy}},
        {{R, cy}, {R, cy + hy}, {cx + hx, B}, {cx, B}},
        {{cx, B}, {cx - hx, B}, {L, cy + hy}, {L, cy}},
    };
    Contour points;
    for (const auto& c : curves)
        for (int i = 0; i < kStepsPerCurve; ++i) {
            // t stops short of 1 because the next curve starts at this one's end point; the last
            // curve ends at the first point, so the run closes without a duplicate.
            const float t = static_cast<float>(i) / kStepsPerCurve, u = 1.0f - t;
            const float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            points.emplace_back(a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                                a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y);
        }
    return points;
}

// The outline moved `distance` pixels away from `centre` along its normals (a
// negative distance moves it inwards).
Contour Offset(const Contour& outline, PF_Vector2 centre, float distance)
{
    const size_t n = outline.size();
    Contour moved(n);
    for (size_t i = 0; i < n; ++i) {
        // The neighbours wrap around the closed run, and the normal is perpendicular to the line
        // between them. If they coincide the normal stays zero and the point does not move.
        const PF_Vector2& before = outline[(i + n - 1) % n];
        const PF_Vector2& after = outline[(i + 1) % n];
        float nx = after.y - before.y, ny = before.x - after.x;
        const float length = std::sqrt(nx * nx + ny * ny);
        if (length > 0.0f) {
            nx /= length;
            ny /= length;
        }
        // Turns the normal away from the centre, so the result does not depend on the direction in
        // which the outline runs.
        if (nx * (outline[i].x - centre.x) + ny * (outline[i].y - centre.y) < 0.0f) {
            nx = -nx;
            ny = -ny;
        }
        moved[i] = PF_Vector2(outline[i].x + nx * distance, outline[i].y + ny * distance);
    }
    return moved;
}

// Fills the contours by the even-odd rule in white over the black image, each
// pixel by the share of its area inside them (16 rows of samples per pixel,
// exact along each row). The fill rasteriser's smoothing curve would make a
// thin ring thinner than its width.
void PaintCoverage(const PF_image& image, const std::vector<Contour>& contours)
{
    constexpr int kRows = 16;
    const int w = image.fWidth;
    std::vector<float> covered(static_cast<size_t>(w));
    std::vector<float> crossings;
    for (int y = 0; y < image.fHeight; ++y) {
        std::fill(covered.begin(), covered.end(), 0.0f);
        for (int row = 0; row < kRows; ++row) {
            const float sy = static_cast<float>(y) + (static_cast<float>(row) + 0.5f) / kRows;
            crossings.clear();
            for (const Contour& contour : contours)
                for (size_t i = 0; i < contour.size(); ++i) {
                    const PF_Vector2& p = contour[i];
                    const PF_Vector2& q = contour[(i + 1) % contour.size()];
                    // Counting one end of an edge and not the other makes a shared corner count
                    // correctly, keeps the number of crossings even for a closed contour, and
                    // leaves out level edges, whose height of zero would otherwise be a divisor.
                    if ((p.y <= sy) != (q.y <= sy))
                        crossings.push_back(p.x + (sy - p.y) * (q.x - p.x) / (q.y - p.y));
                }
            std::sort(crossings.begin(), crossings.end());
            // Sorted crossings pair up as entry and exit. A span from 2.25 to 4.5 adds 0.75, 1 and
            // 0.5 sixteenths to pixels 2, 3 and 4; with two nested contours the gap between the
            // pairs is the hole.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                const float from = std::clamp(crossings[i], 0.0f, static_cast<float>(w));
                const float to = std::clamp(crossings[i + 1], 0.0f, static_cast<float>(w));
                for (int x = static_cast<int>(from); x < w && static_cast<float>(x) < to; ++x)
                    covered[static_cast<size_t>(x)] +=
                        (std::min(to, static_cast<float>(x + 1)) - std::max(from, static_cast<float>(x))) / kRows;
            }
        }
        uint8_t* p = image.PixelAddress(0, y);
        // The first byte, the alpha, is left alone here; ColourByCoverage fills it from the red
        // byte. The limit of 1 absorbs rounding in the sixteen additions.
        for (int x = 0; x < w; ++x, p += 4)
            p[1] = p[2] = p[3] = static_cast<uint8_t>(std::lround(255.0f * std::min(covered[static_cast<size_t>(x)], 1.0f)));
    }
}

// The sample: the outline's disc, or the outline stroked `width` pixels wide
// (the band between the outline moved out and in by half the width).
void PaintSample(const PF_image& image, PF_Rect r, float width)
{
    const Contour outline = SampleOutline(r, std::max(width, 0.0f) / 2.0f);
    if (width <= 0.0f) {
        PaintCoverage(image, {outline});
        return;
    }
    const PF_Vector2 centre((static_cast<float>(r.left) + static_cast<float>(r.right)) / 2.0f,
                            (static_cast<float>(r.top) + static_cast<float>(r.bottom)) / 2.0f);
    // A width of 20 gives one contour 10 pixels outside the outline and one 10 pixels inside; the
    // even-odd fill paints the ring between them.
    PaintCoverage(image, {Offset(outline, centre, width / 2.0f), Offset(outline, centre, -width / 2.0f)});
}

// White coverage becomes the shape colour: alpha from red, colour from `c`.
void ColourByCoverage(const PF_image& image, rgb_color c)
{
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4) {
            // The coverage has to be saved as alpha before the next line overwrites the red byte.
            p[0] = p[1];
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
    }
}

void ScaleAlpha(const PF_image& image, uint8_t alpha)
{
    if (alpha == 255)
        return;
    // The 256 possible results are worked out once and then looked up. With an alpha of 128, a
    // coverage of 255 becomes 128 and one of 100 becomes 50.
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const long scaled = std::lround(static_cast<double>(i) / 255.0 * alpha);
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp<long>(scaled, 0, alpha));
    }
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4)
            p[0] = table[p[0]];
    }
}

}  // namespace

// The style pointer usually points at a member of the derived dialog that is not constructed yet,
// so it is stored here and not used. The preview already starts here, before the dialog is shown.
StyleDlog::StyleDlog(const char* title, PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor,
                     float lineWidth, M_ShapeStyle* style)
    : PF_Dialog(title, owner),
      fDoc(doc),
      fColor(color),
      fBackColor(backColor),
      fLineWidth(lineWidth),
      fStyle(style),
      fTargetFinder(std::move(fNextTargetFinder))
{
    // A moved-from function has no guaranteed state, so it is emptied explicitly to keep the next
    // dialog from inheriting this one's finder.
    fNextTargetFinder = nullptr;
    fBackColor.a = 0;
    if (fDoc)
        fDocPath = fDoc->Path();
    if (ZavoLayer* layer = DrawingLayer(fDoc))
        fActionName = layer->CurrentAction();
    StartPreviewing();
}

StyleDlog::~StyleDlog()
{
    // A run dismissed without OK or Cancel leaves the document as it found it.
    if (fPreviewing && fDoc) {
        // The derived dialog's members, its working copy among them, are already destroyed at this
        // point. That works because these calls only compare fStyle as an address and restore from
        // fTargetBackup, which belongs to this class.
        RefindTarget();
        RestoreTarget();
        fDoc->CancelPreview(false);
    }
    if (gRunning == this)
        gRunning = fOuterRunning;
}

StyleDlog* StyleDlog::Running()
{
    return gRunning;
}

// Gives the selected layer, except that a switch layer for which IsFBFLayer is true stands for its
// active child at the current frame. Without such a child the switch layer itself is returned;
// null means no document or no selection.
ZavoLayer* StyleDlog::DrawingLayer(ZavoDoc* doc)
{
    ZavoLayer* current = doc ? doc->SelLayer() : nullptr;
    if (!current || current->LayerType() != LT_SWITCH)
        return current;
    auto* switchLayer = static_cast<SwitchLayer*>(current);
    if (!switchLayer->IsFBFLayer())
        return current;
    ZavoLayer* child = switchLayer->ActiveChild(doc->CurrentFrame());
    return child ? child : current;
}

void StyleDlog::RefindTarget()
{
    // If the finder now gives another object, the old pointer must not be used again. Dropping it
    // together with the backup turns the later ApplyStyle and RestoreTarget into steps that leave
    // the document's effects alone. Without a finder the target is kept.
    if (fTargetStyle && fTargetStyle != fStyle && fTargetFinder && fTargetFinder() != fTargetStyle) {
        fTargetStyle = nullptr;
        fTargetBackup.reset();
    }
}

void StyleDlog::SetTarget(M_ShapeStyle* target)
{
    fTargetStyle = target;
    // The clone holds the settings from before any editing, so this has to be called before the
    // first change is applied. When the target is the working copy itself no backup is kept.
    fTargetBackup.reset(target && target != fStyle ? target->Clone() : nullptr);
}

void StyleDlog::StartPreviewing()
{
    // May be called repeatedly: a preview already begun is not begun again, and without a document
    // there is none.
    if (fPreviewing || !fDoc)
        return;
    fDoc->BeginPreviewingChanges(DrawingLayer(fDoc));
    fPreviewing = true;
}

void StyleDlog::OnPreModal()
{
    auto* layout = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    layout->Push(0, 1, 8, PF_Point(0, 0));
    layout->Push(1, 0, 8, PF_Point(0, 0));
    fPreviewView = new PF_PadView(PF_Point(kPreviewSize, kPreviewSize));
    layout->AddChild(fPreviewView);
    layout->Pop();
    layout->AddChild(new PF_PadView(PF_Point(24, 8)));
    // The derived dialog adds its controls inside the row that holds the preview. It must pop as
    // many levels as it pushes, or the Pop below would close the wrong one and misplace the
    // buttons.
    AddControls(layout);
    layout->Pop();
    layout->Push(0, 2, 8, PF_Point(0, 0));
    fCancelButton = new PF_Button(DialogText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    layout->AddChild(fCancelButton);
    fDefaultButton = new PF_Button(DialogText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    layout->AddChild(fDefaultButton);
    layout->Pop();
    AddChild(layout);
    // Buffers that already have the right size and depth are kept; others are allocated afresh and
    // cleared. If allocation fails, RenderPreview checks the pixels before using them.
    for (PF_BaseImage* image : {&fPreviewImage, &fScratchImage}) {
        if (image->fPixels && image->fWidth == kPreviewSize && image->fHeight == kPreviewSize && image->fDepth == 32)
            continue;
        image->Free();
        if (image->Initialize(kPreviewSize, kPreviewSize, 32) == 0)
            PF_ImageOps::Clear(image, rgb_color{0, 0, 0, 0});
    }
    // Without this test a second call would make the dialog its own outer dialog, and the
    // destructor would leave gRunning pointing at it.
    if (gRunning != this) {
        fOuterRunning = gRunning;
        gRunning = this;
    }
}

void StyleDlog::AddControls(PF_LayoutView*) {}

void StyleDlog::ApplyStyle() {}

void StyleDlog::DrawSample(XGraphics& g, int width, int height)
{
    g.SetViewMode(1);
    g.ResetTransformMatrix();
    g.BeginDraw();
    g.Clear(rgb_color{0, 0, 0, 255});
    g.SetSmoothing(true);
    g.SetPenWidth(2);
    g.SetColor(rgb_color{255, 255, 255, 255});
    // `width` and `height` run from the first pixel to the last: the sample keeps
    // a margin of 32 pixels on every side of the width + 1 pixels, as the
    // effects' bounds in RenderPreview assume.
    const PF_Rect shape(32, 32, width + 1 - 32, height + 1 - 32);
    // Written straight into the preview's pixels as white on black, which ColourByCoverage then
    // turns into the shape colour with the coverage as alpha. With a width of 159 the shape runs
    // from 32 to 128.
    PaintSample(fPreviewImage, shape, SampleLineWidth());
    g.EndDraw();
    ColourByCoverage(fPreviewImage, fColor);
}

// In a frame 1080 pixels high, a line width of 1080 gives 0 and the sample is a filled disc; a
// width of 12 is kept and the outline is stroked.
float StyleDlog::SampleLineWidth() const
{
    // The style panel opens fill effects with the frame height as their size: no
    // line is that wide, so such a size, like none, previews a filled shape.
    const bool filled = fLineWidth < 0.000001f || (fDoc && fLineWidth >= static_cast<float>(fDoc->Height()));
    return filled ? 0.0f : fLineWidth;
}

void StyleDlog::RenderPreview(int width, int height)
{
    if (!fPreviewImage.fPixels)
        return;
    if (!fGraphics)
        fGraphics = std::make_unique<XGraphics>();
    XGraphics& g = *fGraphics;
    if (g.AttachToImage(&fPreviewImage) != 0)
        return;
    // The sample shape is the same for the dialog's whole life: drawn once, then copied.
    const PF_Point sampleSize(width, height);
    if (!fSampleImage.fPixels || sampleSize.x != fSampleSize.x || sampleSize.y != fSampleSize.y) {
        // The fresh sample is saved before any effect draws on it. Later previews start from that
        // copy, so one preview's effect does not pile up on the next.
        DrawSample(g, width, height);
        fSampleImage.Free();
        if (fSampleImage.Initialize(kPreviewSize, kPreviewSize, 32) == 0) {
            PF_ImageOps::Blit(&fPreviewImage, &fSampleImage, 0, 0);
            fSampleSize = sampleSize;
        }
    } else {
        PF_ImageOps::Blit(&fSampleImage, &fPreviewImage, 0, 0);
    }
    if (fStyle && fScratchImage.fPixels) {
        // The effects draw in the normalised plane: origin at the centre, y up,
        // half the preview's height = 1.
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        g.BeginDraw();
        // Half the sample's extent in units of half the preview. With a width of 159 and no line
        // it is 96 / 160 = 0.6, as the shape is 96 of 160 pixels wide; an 8 pixel line adds 4 on
        // each side and makes it 0.65.
        const float e = (static_cast<float>(width) - 63.0f + SampleLineWidth()) / (static_cast<float>(width) + 1.0f);
        PF_BBox bounds;
        bounds.fMin = PF_Vector3(-e, -e, 0.0f);
        bounds.fMax = PF_Vector3(e, e, 0.0f);
        fStyle->Process2(&g, &fPreviewImage, PF_Rect(0, 0, width, height), bounds, &fScratchImage, fDoc, nullptr,
                         1.0f, nullptr, true, nullptr);
        g.EndDraw();
    }
    // The colour's own alpha comes last, so the effect works on the shape at full strength and the
    // result fades as a whole.
    ScaleAlpha(fPreviewImage, fColor.a);
}

void StyleDlog::DrawPreview()
{
    StartPreviewing();
    if (!fPreviewView)
        return;
    const PF_Rect frame = fPreviewView->LayerFrame();
    PF_Graphics* layerGraphics = LayerGraphics();
    PF_image part;
    if (layerGraphics) {
        layerGraphics->FillImageWithPixelScaling(&part, frame);
        if (part.fPixels)
            PF_ImageOps::Clear(&part, fBackColor);
    }
    // Frames count their last pixel in, so these differences are one less than the pixel counts;
    // RenderPreview adds the 1 back where it needs a count.
    RenderPreview(frame.right - frame.left, frame.bottom - frame.top);
    if (!layerGraphics || !part.fPixels || !fPreviewImage.fPixels)
        return;
    // When the two images differ in size, the preview is stretched by the pixel scale, to twice
    // its size at a scale of 2.
    if (part.fWidth == fPreviewImage.fWidth && part.fHeight == fPreviewImage.fHeight)
        PF_ImageOps::BlitAlpha(&fPreviewImage, &part, 0, 0, false);
    else
        PF_ImageOps::StretchBlitAlpha(&fPreviewImage, &part, 0, 0, PixelScale() * fPreviewImage.fWidth,
                                      PixelScale() * fPreviewImage.fHeight, false, false);
}

void StyleDlog::UpdatePreview()
{
    StartPreviewing();
    DrawPreview();
    if (fPreviewView)
        Refresh(fPreviewView->LayerFrame());
    // The document may have replaced the target since the last change, so it is looked up again
    // immediately before ApplyStyle writes to it.
    RefindTarget();
    ApplyStyle();
    if (fPreviewMsg)
        SendMessage(AppMessage::kRedrawViews);
}

void StyleDlog::DrawPreviewFrame()
{
    PF_Graphics* g = LayerGraphics();
    if (!g || !fPreviewView)
        return;
    PF_Rect f = fPreviewView->LayerFrame();
    const int L = f.left - 2, T = f.top - 2, R = f.right + 2, B = f.bottom + 2;
    // A line is a rect whose edges coincide on one axis, which relies on FillRect counting both
    // edges as inside.
    const auto line = [g](int x1, int y1, int x2, int y2) { g->FillRect(PF_Rect(x1, y1, x2, y2)); };
    g->SetColor(PF_ColorOps::WidgetShadow);
    line(L + 1, T + 1, R - 1, T + 1);
    line(L + 1, T + 1, L + 1, B - 1);
    // Drawn after the shadow, so the highlight wins in the two corners where they meet.
    g->SetColor(PF_ColorOps::WidgetHighlight);
    line(L + 1, B - 1, R - 1, B - 1);
    line(R - 1, T + 1, R - 1, B - 1);
    g->SetColor(PF_ColorOps::WidgetOutline);
    line(L, T, R, T);
    line(L, B, R, B);
    line(L, T, L, B);
    line(R, T, R, B);
}

void StyleDlog::InitBackground()
{
    PF_Dialog::InitBackground();
    DrawPreviewFrame();
    DrawPreview();
}

void StyleDlog::HandleMessage(PF_Message* message)
{
    // A null message also goes to the base class; what follows is for changed controls.
    if (!message || (message->fWhat != kControlChanged && message->fWhat != kControlChangedToo)) {
        PF_Dialog::HandleMessage(message);
        return;
    }
    StartPreviewing();
    ValidateData();  // corrects an unacceptable field; its value is used as corrected
    UpdateData(true);
    UpdatePreview();
}

void StyleDlog::RestoreTarget()
{
    // The old settings are loaded into the existing object instead of replacing it, so pointers to
    // the effect stay valid.
    if (fTargetBackup && fTargetStyle)
        CopyThroughLegacyText(fTargetBackup.get(), fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
}

void StyleDlog::OnEndDialog(int code)
{
    RefindTarget();
    if (code == kCancel) {
        // Before the snapshot comes back: it may replace the shape that holds the effect.
        RestoreTarget();
        if (fPreviewing && fDoc)
            fDoc->CancelPreview(false);
        // Tells the destructor that the changes have already been taken back.
        fPreviewing = false;
        return;
    }
    // Any other code leaves fPreviewing set, and the destructor then undoes the changes.
    if (code != kOK)
        return;
    if (fDoc) {
        fDoc->SetDirty();
        if (!fAllowUndo) {
            if (fPreviewing)
                fDoc->ConvertPreviewToUndo();
            else
                fDoc->PrepUndo(nullptr, DrawingLayer(fDoc), false);
        } else if (fPreviewing && fDoc->fPreviewTop >= 0) {
            --fDoc->fPreviewTop;
        }
        fPreviewing = false;
    }
    // The final settings are written after the undo step has been made, not before.
    ApplyStyle();
}

// Finds which of the three places holds this very effect in some shape, then puts a clone into the
// same place of every other selected shape. If it is the line effect of one shape, the others get
// it as their line effect. An effect that no shape of the layer holds is not spread.
void StyleDlog::ApplyStyleToAllShapes(M_ShapeStyle* style, ZavoDoc* doc)
{
    ZavoLayer* layer = DrawingLayer(doc);
    if (!style || !layer || layer->LayerType() != LT_VECTOR)
        return;
    M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    int place = -1;
    for (int i = 0; i < mesh->CountShapes() && place < 0; ++i)
        place = PlaceHolding(mesh->Shape(i), style);
    if (place < 0)
        return;
    for (int i = 0; i < mesh->CountShapes(); ++i) {
        M_Shape* shape = mesh->Shape(i);
        // A shape that holds the effect itself is skipped; otherwise the delete below could
        // destroy the object about to be cloned.
        if (!shape->fSelected || PlaceHolding(shape, style) >= 0)
            continue;
        M_ShapeStyle** slot = Places(shape->fMyStyle)[static_cast<size_t>(place)];
        // Each shape owns its effects, so the old one is deleted and the new one is a separate
        // clone. An empty place is fine, as deleting null does nothing.
        delete *slot;
        *slot = style->Clone();
    }
}

// Saves one effect to a memory stream and loads the other from it. A null or identical pair, or a
// failed save, returns false before the destination is touched. An empty action name is passed to
// Load as null.
bool StyleDlog::CopyThroughLegacyText(M_ShapeStyle* from, M_ShapeStyle* to, const char* action, const char* path,
                                      ZavoDoc* doc)
{
    if (!from || !to || from == to)
        return false;
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = PF_IoStream::kCurrentLegacyVersion;
    if (!from->Save(&stream, path, doc))
        return false;
    stream.Rewind();
    return to->Load(&stream, action && *action ? action : nullptr, path, doc);
}

float StyleDlog::FrameHeight() const
{
    // Falls back to 1 so that dividing a field's pixels by it cannot divide by zero.
    return fDoc && fDoc->Height() > 0 ? static_cast<float>(fDoc->Height()) : 1.0f;
}

float StyleDlog::KnobAngle(PF_AngleWidget* knob)
{
    float angle = knob->Value();
    if (knob->fMultiTurn)
        return angle;
    // Whole turns are added or taken off until the angle fits: -1.5 becomes about 4.78. An exact
    // full turn stays as it is, and the final clamp catches float rounding.
    while (angle < 0.0f)
        angle += kTwoPi;
    while (angle > kTwoPi)
        angle -= kTwoPi;
    return std::clamp(angle, 0.0f, kTwoPi);
}

float StyleDlog::FieldNumber(PF_TextControl* field)
{
    const std::optional<double> value = PF_NumberText::ReadTypedDouble(field->Value());
    // Unreadable text counts as 0, and the clamp bounds the number before it is narrowed to a
    // float.
    return value ? static_cast<float>(std::clamp(*value, -1000000.0, 1000000.0)) : 0.0f;
}

bool StyleDlog::CheckIntField(PF_TextControl* field, int low, int high, bool emptyPasses)
{
    const std::optional<int> read = PF_NumberText::ReadTypedInt(field->Value());
    if (!read && emptyPasses)
        return true;
    // Unreadable text counts as one below the lowest value, so it takes the same path as a number
    // that is too small. For 1 to 128, an empty field is set to 1 and 300 is set to 128.
    const long long value = read ? std::clamp<long long>(*read, -1000000, 1000000) : static_cast<long long>(low) - 1;
    if (value < low) {
        ShowInt(field, low);
        return false;
    }
    if (value > high) {
        ShowInt(field, high);
        return false;
    }
    return true;
}

bool StyleDlog::CheckFloatField(PF_TextControl* field, float low, float high, bool emptyPasses)
{
    const std::optional<double> read = PF_NumberText::ReadTypedDouble(field->Value());
    if (!read && emptyPasses)
        return true;
    // Compared as the fields' floats, so that a shown limit passes again.
    if (!read || static_cast<float>(*read) < low) {
        ShowFloat(field, low);
        return false;
    }
    if (static_cast<float>(*read) > high) {
        ShowFloat(field, high);
        return false;
    }
    return true;
}

void StyleDlog::ShowInt(PF_TextControl* field, int value)
{
    field->SetValue(std::to_string(value).c_str(), true, false);
}

void StyleDlog::ShowFloat(PF_TextControl* field, float value)
{
    field->SetValue(value, true, false);
}

// Pushes a layout level that the caller has to pop once its controls are added.
void StyleDlog::OpenColumn(PF_LayoutView* layout)
{
    layout->Push(1, 0, 2, PF_Point(0, 0));
}

void StyleDlog::AddLabel(PF_LayoutView* layout, const char* request)
{
    layout->AddChild(new PF_StaticText(DialogText(request), TEXT_LEFT, kFollow));
}

PF_TextControl* StyleDlog::AddField(PF_LayoutView* layout, const char* labelRequest, unsigned int fieldType)
{
    AddLabel(layout, labelRequest);
    // The field reports edits as kControlChanged, the message that HandleMessage answers by
    // validating, reading and previewing.
    auto* field = new PF_TextControl(48, "", kControlChanged, fieldType, kFollow);
    layout->AddChild(field);
    return field;
}

// Sets the animated channels to the drawing layer's current frame, so the controls and the preview
// show the values there. Without a layer the copy stays as it was loaded.
void StyleDlog::EvaluateWorkingCopy()
{
    ZavoLayer* layer = DrawingLayer(fDoc);
    if (fStyle && layer)
        fStyle->SetCurFrame(layer->CurFrame(), kMuteHonoured);
}

void StyleDlog::Run(StyleDlog* dialog, ZavoDoc* doc)
{
    // Only the document is used once DoModal has returned, not the dialog.
    if (dialog->DoModal() == kOK && doc)
        doc->SetDirty();
}

void StyleDlog::StoreAt(AnimVal& channel, int frame, float value)
{
    channel.SetValue(frame, value);
    // Evaluates the channel again at the same frame, so that its current value, which the controls
    // and the effect read, follows the stored one.
    channel.SetCurFrame(frame, kMuteHonoured);
}

void StyleDlog::StoreAt(AnimColor& channel, int frame, rgb_color value)
{
    channel.SetValue(frame, value);
    channel.SetCurFrame(frame, kMuteHonoured);
}

PF_ColorSwatch* StyleDlog::NewSwatch(rgb_color colour, int message)
{
    auto* swatch = new PF_ColorSwatch(colour, message, true, kFollow);
    swatch->SetConstantMessages(true);
    return swatch;
}
