// The script interface's tracing of white areas of an image into shapes.
#include "scriptinterface.h"
#include "scriptinterface_p.h"

#include "grouplayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_colorvector.h"
#include "pf_image.h"
#include "pf_matrix.h"
#include "pf_path.h"
#include "pf_point.h"
#include "pf_tracer.h"
#include "switchlayer.h"
#include "workersettings.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace ScriptInterfacePrivate;

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0x000000FFu;  // alpha is the lowest byte

uint32_t* Row(PF_image* image, int y)
{
    return reinterpret_cast<uint32_t*>(image->fPixels + static_cast<ptrdiff_t>(y) * image->fRowBytes);
}

template <typename Change>
void ForEachPixel(PF_image* image, Change change)
{
    for (int y = 0; y < image->fHeight; ++y) {
        uint32_t* row = Row(image, y);
        for (int x = 0; x < image->fWidth; ++x)
            row[x] = change(row[x]);
    }
}

// White areas become transparent, everything else opaque white.
uint32_t MaskWhite(uint32_t pixel)
{
    bool white;
    if (pixel == kOpaqueWhite)
        white = true;
    else if (pixel == 0 || pixel == kOpaqueBlack)
        white = false;
    else
        white = ((pixel >> 16) & 0xFF) >= 128;
    return white ? 0 : kOpaqueWhite;
}

// Transparent areas become opaque black, the rest opaque white.
uint32_t MaskAlpha(uint32_t pixel)
{
    return (pixel & 0xFF) >= 128 ? kOpaqueWhite : kOpaqueBlack;
}

// The grown white areas, as an upside-down bitmap of red, green, blue and
// 255: black where they are, white elsewhere.
std::vector<uint8_t> TraceBitmap(PF_image* image, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(Row(image, y));
        uint8_t* out = pixels.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x, row += 4, out += 4) {
            const bool clear = row[0] < 12;
            out[0] = clear ? 255 : row[1];
            out[1] = clear ? 255 : row[2];
            out[2] = clear ? 255 : row[3];
            out[3] = 255;
        }
    }
    return pixels;
}

constexpr int64_t kNowhere = INT64_MAX;

// Squared distances from each pixel of one row to the nearest of the points
// at `heights` (a point's squared distance down its column, kNowhere for a
// column without one), by the lower envelope of their parabolas.
void RowDistances(const std::vector<int64_t>& heights, std::vector<int64_t>& out)
{
    const int width = static_cast<int>(heights.size());
    std::vector<int> apex;
    std::vector<double> from;
    const auto meet = [&](int p, int q) {
        const double fp = static_cast<double>(heights[p]) + static_cast<double>(p) * p;
        const double fq = static_cast<double>(heights[q]) + static_cast<double>(q) * q;
        return (fq - fp) / (2.0 * (q - p));
    };
    for (int q = 0; q < width; ++q) {
        if (heights[q] == kNowhere)
            continue;
        while (!apex.empty() && meet(apex.back(), q) <= from.back()) {
            apex.pop_back();
            from.pop_back();
        }
        from.push_back(apex.empty() ? -INFINITY : meet(apex.back(), q));
        apex.push_back(q);
    }
    size_t k = 0;
    for (int x = 0; x < width; ++x) {
        if (apex.empty()) {
            out[x] = kNowhere;
            continue;
        }
        while (k + 1 < apex.size() && from[k + 1] <= x)
            ++k;
        const int64_t dx = x - apex[k];
        out[x] = dx * dx + heights[apex[k]];
    }
}

// The transparent areas of a mask whose alpha is 0 or 255 grow by a disc of
// `radius`: each pixel takes the least alpha within the disc, as the alpha
// minimum filter gives, found from the squared distance to the nearest
// transparent pixel so that a large radius costs no more than a small one.
void GrowTransparentAreas(PF_image* image, int radius)
{
    const int width = image->fWidth, height = image->fHeight;
    const auto alpha = [image](int x, int y) -> uint8_t& {
        return image->fPixels[static_cast<ptrdiff_t>(y) * image->fRowBytes + static_cast<ptrdiff_t>(x) * 4];
    };
    // Rows to the nearest transparent pixel of the column, -1 for none.
    std::vector<int> down(static_cast<size_t>(width) * static_cast<size_t>(height), -1);
    for (int x = 0; x < width; ++x) {
        for (int y = 0, last = -1; y < height; ++y) {
            if (alpha(x, y) == 0)
                last = y;
            down[static_cast<size_t>(y) * width + x] = last < 0 ? -1 : y - last;
        }
        for (int y = height - 1, last = -1; y >= 0; --y) {
            if (alpha(x, y) == 0)
                last = y;
            int& d = down[static_cast<size_t>(y) * width + x];
            if (last >= 0 && (d < 0 || last - y < d))
                d = last - y;
        }
    }
    const int64_t reach = static_cast<int64_t>(radius) * radius;
    std::vector<int64_t> heights(static_cast<size_t>(width)), distances(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int64_t d = down[static_cast<size_t>(y) * width + x];
            heights[x] = d < 0 ? kNowhere : d * d;
        }
        RowDistances(heights, distances);
        for (int x = 0; x < width; ++x)
            alpha(x, y) = distances[x] <= reach ? 0 : 255;
    }
}

float RoundHalfAway(float v)
{
    return v > 0 ? std::trunc(v + 0.5f) : -std::trunc(0.5f - v);
}

void KeyColour(AnimColor& channel, int frame, rgb_color colour)
{
    PF_ColorVector c;
    c.Set(colour);
    channel.SetValue(frame, c);
}

}  // namespace

ZavoLayer* ScriptInterface::ResolvedCurrentLayer() const
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (IsFrameByFrameSwitch(layer))
        if (ZavoLayer* child = static_cast<SwitchLayer*>(layer)->ActiveChild(fDoc->CurrentFrame()))
            return child;
    return layer;
}

int ScriptInterface::TraceImage(PF_image* image, int pixelScale, int frame, int radius, const ViewToLayer& toLayer)
{
    ZavoLayer* target = ResolvedCurrentLayer();
    if (!fDoc || !IsVector(target))
        return -1;
    if (!image || !image->fPixels || image->fBytesPerPixel != 4)
        return 0;
    auto* layer = static_cast<MeshLayer*>(target);
    M_Mesh* mesh = layer->Mesh();
    int shapesFrame = layer->DocToLayerFrame(frame);
    int restFrame = layer->TotalTimingOffset();
    if (layer->Parent() && layer->Parent()->LayerType() == LT_SWITCH)
        shapesFrame = restFrame = 0;
    const int firstPoint = mesh->CountPoints();
    const int firstShape = mesh->CountShapes();

    ForEachPixel(image, MaskWhite);
    if (radius > 0)
        GrowTransparentAreas(image, radius);
    ForEachPixel(image, MaskAlpha);

    // The view's image has all its pixels whether or not the view draws
    // through OpenGL: tracing only the part of it a point-sized bitmap
    // covers would leave out the rest of the view.
    const int width = image->fWidth, height = image->fHeight;
    const std::vector<uint8_t> pixels = TraceBitmap(image, width, height);
    PF_Tracer tracer(PF_TraceBitmap{height, width, pixels.data(), 4});
    PF_Path eps = PF_App::TempDir();
    eps.Append("tracing_image.eps");
    // The white areas are painted on purpose: one of a single pixel is no speck.
    const PF_TraceFitting fitting{.speckArea = 0};
    if (tracer.FitSplines(fitting) && tracer.WriteEPS(eps.Buffer(), "trace.eps", 0, 0, width, height) == 0)
        fDoc->ImportIllustrator(eps.Buffer(), false, nullptr, true, false, nullptr, true);
    eps.DeleteFile();
    if (mesh->CountShapes() == firstShape)
        return -1;

    PF_Matrix transform;
    transform.Identity();
    layer->GetFullTransform(fDoc->CurrentFrame(), &transform, fDoc);
    const float s = static_cast<float>(std::max(1, pixelScale));
    for (int i = firstPoint; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        point->fSelected = true;
        const PF_Point at(static_cast<int>(RoundHalfAway(point->fPos.x / s)),
                          static_cast<int>((static_cast<float>(height) - RoundHalfAway(point->fPos.y)) / s));
        point->fPos = toLayer(at, &transform);
        point->fAnimPos.SetValue(0, point->fPos);
    }
    for (int i = firstShape; i < mesh->CountShapes(); ++i)
        StyleTracedShape(mesh->Shape(i), shapesFrame, restFrame);
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    fDoc->SetDirty();
    return firstShape;
}

void ScriptInterface::StyleTracedShape(M_Shape* shape, int frame, int restFrame)
{
    M_Style& style = shape->fMyStyle;
    KeyColour(style.fFillCol, frame, ZavoGlobals::FillCol);
    style.fLineWidth = fDoc->Height() != 0 ? 1.0f / static_cast<float>(fDoc->Height()) : 0.0f;
    KeyColour(style.fLineCol, frame, ZavoGlobals::LineCol);
    if (M_Shape* templ = WorkerSettings::NewShapeTemplate()) {
        DropTemplatePoses(templ);
        shape->CopyStyleProperties(templ, false, false, nullptr, nullptr);
    }
    InheritSelectedStyle(shape);
    KeepOwnDocumentStyles(fDoc, shape);
    shape->SetCurFrame(frame, false, kMuteHonoured);
    KeepOnlyKeyAt(style.fFillCol, frame);
    KeepOnlyKeyAt(style.fLineCol, frame);
    shape->fHasFill = shape->fFillAllowed;
    shape->fHasOutline = true;
    if (frame != restFrame) {
        HideUntil(style.fFillCol, frame, restFrame);
        HideUntil(style.fLineCol, frame, restFrame);
    }
}
