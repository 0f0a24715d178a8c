/*
 * Feeds SVG and PostScript text through TextObj into a fresh mesh, reads the resulting geometry
 * back, and draws the same SVG with librsvg for comparison. The import helpers hand the mesh to
 * the caller, and the readers then copy positions out of it by value. The finiteness check builds
 * on the segment reader, so it sees the control points as drawn. The librsvg path is independent
 * of the importer and converts Cairo's pixels to straight-alpha a, r, g, b bytes.
 */
#include "outlineimportsupport.h"

#include "m_curve.h"
#include "m_point.h"
#include "pf_memstream.h"
#include "textobj.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

// The mesh comes back even when the import fails, with whatever was built by then, so a test that
// cares must pass `ok`. An error stored through `error` is the caller's to delete.
std::unique_ptr<M_Mesh> ImportSVGText(const std::string& text, bool* ok, PF_Error** error)
{
    auto mesh = std::make_unique<M_Mesh>();
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    TextObj builder(mesh.get(), 0, 1.0f);
    const bool result = builder.ImportSVG(stream, 480, {}, error);
    if (ok)
        *ok = result;
    return mesh;
}

std::unique_ptr<M_Mesh> ImportIllustratorText(const std::string& text, bool noLimit, int frameHeight)
{
    auto mesh = std::make_unique<M_Mesh>();
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    TextObj builder(mesh.get(), 0, 1.0f);
    builder.ImportIllustrator(stream, frameHeight, {}, noLimit);
    return mesh;
}

std::string ImportFixturePath(const std::string& name)
{
    return std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/import/" + name;
}

std::string ReadFixture(const std::string& name)
{
    std::ifstream file(ImportFixturePath(name), std::ios::binary);
    // A non-fatal check, since ASSERT macros cannot be used in a function that returns a value; a
    // missing fixture is reported by name and yields an empty string.
    EXPECT_TRUE(file.good()) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<PF_Vector2> PointPositions(const M_Mesh& mesh)
{
    std::vector<PF_Vector2> out;
    for (int i = 0; i < mesh.CountPoints(); ++i)
        out.push_back(mesh.Point(i)->fPos);
    return out;
}

std::vector<PF_Vector2> CurvePositions(const M_Mesh& mesh, int curve)
{
    std::vector<PF_Vector2> out;
    const M_Curve* c = mesh.Curve(curve);
    // A null curve gives an empty list, so a size check in the test fails instead of a crash.
    for (int i = 0; c && i < c->CountPoints(); ++i)
        out.push_back(c->Point(i)->fPos);
    return out;
}

std::vector<PF_Vector2> SegmentControls(const M_Mesh& mesh, int curve, int segment)
{
    PF_Vector2 c[4];
    mesh.Curve(curve)->GetControlPoints(segment, c, true, true);
    return {c[0], c[1], c[2], c[3]};
}

bool GeometryIsFinite(const M_Mesh& mesh)
{
    const auto finite = [](PF_Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        M_Point* point = mesh.Point(i);
        if (!finite(point->fPos) || !finite(point->fAnimPos.GetValue(0)))
            return false;
    }
    for (int c = 0; c < mesh.CountCurves(); ++c)
        for (int s = 0; s < mesh.Curve(c)->CountSegments(); ++s)
            for (const PF_Vector2& p : SegmentControls(mesh, c, s))
                if (!finite(p))
                    return false;
    return true;
}

void ExpectColour(const PF_ColorVector& colour, float r, float g, float b, float a)
{
    EXPECT_NEAR(colour.r, r, 1e-5f);
    EXPECT_NEAR(colour.g, g, 1e-5f);
    EXPECT_NEAR(colour.b, b, 1e-5f);
    EXPECT_NEAR(colour.a, a, 1e-5f);
}

std::unique_ptr<PF_BaseImage> RenderWithLibrsvg(const std::string& svg, int width, int height)
{
    GError* failure = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &failure);
    if (!handle) {
        g_clear_error(&failure);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure);
    g_clear_error(&failure);
    // Pending drawing must reach the image's memory before its bytes are read directly.
    cairo_surface_flush(surface);
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(width, height, 32), 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows may be padded, so they are stepped by the stride and not by width * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cairo's native-endian premultiplied ARGB words, unpremultiplied.
            const uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
            const uint32_t a = word >> 24;
            uint8_t* out = image->PixelAddress(x, y);
            out[0] = static_cast<uint8_t>(a);
            for (int k = 0; k < 3; ++k) {
                // The shifts are 16, 8 and 0, which takes red, green and blue in turn.
                const uint32_t premultiplied = (word >> (16 - 8 * k)) & 0xFF;
                // Adding a / 2 rounds to nearest: alpha 128 with a stored 64 gives (16320 + 64) /
                // 128 = 128. Zero alpha gives 0 and avoids the division.
                out[1 + k] = static_cast<uint8_t>(a ? std::min<uint32_t>(255, (premultiplied * 255 + a / 2) / a) : 0);
            }
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    // The check waits until here so that a failed drawing also releases the Cairo objects and the
    // handle.
    return drawn ? std::move(image) : nullptr;
}
