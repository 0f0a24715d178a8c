/*
 * Paints a two-colour gradient into the scratch image as vertex-coloured polygons, a rectangle for
 * the linear form or a fan of triangles for the radial one, then blits it over the shape image.
 * Process reads the channels at the document's current frame, so nothing has to be evaluated
 * beforehand. Positions are in the raster's plane, where both axes share one unit, so turning a
 * box by the angle does not distort it. The stream form has no keys: Load must read in the order
 * Save writes.
 */
#include "ss_gradient.h"

#include "pf_imageops.h"
#include "pf_iostream.h"
#include "pf_raster.h"
#include "shapestyleio.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kVertexColours = 3;     // the raster's fill type
constexpr int kRadialTriangles = 40;
constexpr float kRadialStep = 0.15707964f;  // 2 pi / 40
constexpr float kFar = 1000000.0f;

struct Corner {
    float x, y;
};

void SetVertex(PF_vertex& v, Corner p, const rgb_color& c)
{
    v.x = p.x;
    v.y = p.y;
    v.r = c.r / 255.0f;
    v.g = c.g / 255.0f;
    v.b = c.b / 255.0f;
    v.a = c.a / 255.0f;
}

// Counterclockwise for a positive angle, as the plane's y points up: (1, 0) turned by pi / 2 gives
// (0, 1).
Corner Rotated(float dx, float dy, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {c * dx - s * dy, s * dx + c * dy};
}

}  // namespace

SS_Gradient::SS_Gradient()
{
    // 3 pi / 2 points straight down with y up, so by default white lies at the top and black at
    // the bottom.
    fAngle.SetValue(0, 4.712389f);
    fColor1.SetValue(0, rgb_color{255, 255, 255, 255});
    fColor2.SetValue(0, rgb_color{0, 0, 0, 255});
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fAngle, &fColor1, &fColor2});
}

M_ShapeStyle* SS_Gradient::Clone() const
{
    SS_Gradient* copy = new SS_Gradient();
    copy->fAngle = fAngle;
    copy->fColor1 = fColor1;
    copy->fColor2 = fColor2;
    copy->fRadial = fRadial;
    return copy;
}

int SS_Gradient::Duration()
{
    return ShapeStyleIo::Duration({&fAngle, &fColor1, &fColor2});
}

bool SS_Gradient::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteChannel(stream, fAngle);
    ShapeStyleIo::WriteChannel(stream, fColor1);
    ShapeStyleIo::WriteChannel(stream, fColor2);
    ShapeStyleIo::WriteBool(stream, fRadial);
    return true;
}

bool SS_Gradient::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    // Reading stops at the first failure, so a false return can leave earlier channels already
    // replaced.
    if (!ShapeStyleIo::ReadChannel(stream, fAngle) || !ShapeStyleIo::ReadChannel(stream, fColor1) ||
        !ShapeStyleIo::ReadChannel(stream, fColor2) || !stream->ReadBool(&fRadial))
        return false;
    ShapeStyleIo::MakeActive(action, {&fAngle, &fColor1, &fColor2});
    return true;
}

void SS_Gradient::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Gradient");
    ShapeStyleIo::WriteChannel(writer, "angle", fAngle);
    ShapeStyleIo::WriteChannel(writer, "color1", fColor1);
    ShapeStyleIo::WriteChannel(writer, "color2", fColor2);
    writer.writeValue("radial", fRadial);
    writer.endObject();
}

bool SS_Gradient::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "angle", fAngle);
    ShapeStyleIo::ReadChannel(reader, "color1", fColor1);
    ShapeStyleIo::ReadChannel(reader, "color2", fColor2);
    reader.readValue("radial", fRadial, false);
    ShapeStyleIo::MakeActive(action, {&fAngle, &fColor1, &fColor2});
    return true;
}

void SS_Gradient::Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc, float)
{
    if (!shapeImage || !shapeImage->HasPixels() || !scratch || !scratch->HasPixels() || !doc)
        return;
    const int frame = doc->CurrentFrame();
    // A radial gradient has no direction; 0 keeps the box upright, so its diagonal is that of the
    // area itself.
    const float a = fRadial ? 0.0f : fAngle.GetValue(frame);
    const rgb_color c1 = fColor1.GetValue(frame).AsColorStruct();
    const rgb_color c2 = fColor2.GetValue(frame).AsColorStruct();

    // The raster's plane for an image of the shape image's size: origin at its
    // centre, y up, one unit per half height.
    const int hw = shapeImage->fWidth / 2;
    const int hh = shapeImage->fHeight / 2;
    // An image of a single row has a half height of 0, by which plane would divide.
    if (hh == 0)
        return;
    const float h = static_cast<float>(hh);
    // In a 200 by 100 image hw is 100 and hh 50, so pixel (150, 25) becomes (1, 0.5).
    auto plane = [&](float x, float y) { return Corner{(x - hw) / h, -(y - hh) / h}; };
    const float left = static_cast<float>(area.left);
    const float right = static_cast<float>(area.right);
    const float top = static_cast<float>(area.top);
    const float bottom = static_cast<float>(area.bottom + 1);
    const Corner centre = plane((left + right) / 2.0f, (top + bottom) / 2.0f);

    // The area's box turned by -a about its centre.
    float xmin = kFar, ymin = kFar, xmax = -kFar, ymax = -kFar;
    // Measures how far the area reaches along and across the direction, so the ramp runs from
    // corner to corner. With half sizes of 1 and an angle of pi / 4, corner (1, 1) turns to
    // (1.414, 0): the ramp is 2.83 long rather than 2.
    for (const Corner& p : {plane(left, top), plane(right, top), plane(left, bottom), plane(right, bottom)}) {
        const Corner d = Rotated(p.x - centre.x, p.y - centre.y, -a);
        xmin = std::min(xmin, d.x);
        xmax = std::max(xmax, d.x);
        ymin = std::min(ymin, d.y);
        ymax = std::max(ymax, d.y);
    }
    const Corner m{centre.x + (xmin + xmax) / 2.0f, centre.y + (ymin + ymax) / 2.0f};
    const float mx = (xmin + xmax) / 2.0f;
    const float my = (ymin + ymax) / 2.0f;

    // A pixel the polygons leave out (the raster paints right of an edge that
    // falls on a pixel) keeps the shape's colour, not what the scratch held.
    PF_ImageOps::Clear(scratch, rgb_color{0, 0, 0, 0});
    PF_Raster raster;
    raster.SetDest(scratch, nullptr);
    if (fRadial) {
        // Half the box's diagonal, so the circle of outer vertices passes through its corners:
        // half sizes of 0.8 and 0.6 give 1.
        const float rho = std::sqrt((xmax - xmin) * (xmax - xmin) + (ymax - ymin) * (ymax - ymin)) / 2.0f;
        for (int i = 0; i < kRadialTriangles; ++i) {
            const float b0 = static_cast<float>(i) * kRadialStep;
            const float b1 = b0 + kRadialStep;
            PF_poly poly;
            poly.type = kVertexColours;
            poly.count = 3;
            SetVertex(poly.pts[0], m, c1);
            SetVertex(poly.pts[1], {m.x - rho * std::sin(b0), m.y + rho * std::cos(b0)}, c2);
            SetVertex(poly.pts[2], {m.x - rho * std::sin(b1), m.y + rho * std::cos(b1)}, c2);
            (void)raster.DrawPoly_f(&poly);
        }
    } else {
        // c1 on the side facing away from the direction (cos a, sin a), c2 on the side facing it.
        const Corner box[4] = {{xmin - mx, ymin - my}, {xmin - mx, ymax - my}, {xmax - mx, ymax - my},
                               {xmax - mx, ymin - my}};
        PF_poly poly;
        poly.type = kVertexColours;
        poly.count = 4;
        // Corners 0 and 1 are at the low end of the turned box's x axis, 2 and 3 at the high end.
        // Turning back by a points that axis along (cos a, sin a), so the colour changes along the
        // direction alone.
        for (int k = 0; k < 4; ++k) {
            const Corner d = Rotated(box[k].x, box[k].y, a);
            SetVertex(poly.pts[k], {m.x + d.x, m.y + d.y}, k < 2 ? c1 : c2);
        }
        (void)raster.DrawPoly_f(&poly);
    }
    PF_ImageOps::BlitAlpha(scratch, shapeImage, 0, 0, false);
}
