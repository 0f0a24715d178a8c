#include "pf_raster3d.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_palette.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t Word(int r, int g, int b, int a = 255)
{
    return static_cast<uint32_t>(a) | (static_cast<uint32_t>(r) << 8) | (static_cast<uint32_t>(g) << 16) |
           (static_cast<uint32_t>(b) << 24);
}

class Raster3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        PF_ImageOps::InitAlphaTables();
        PF_Palette::SystemPalette();
    }

    void Target(int w, int h, int depth = 32)
    {
        ASSERT_EQ(fImage.Initialize(w, h, depth), 0);
        for (int y = 0; y < h; ++y)
            std::memset(fImage.PixelAddress(0, y), 0, static_cast<size_t>(w * fImage.fBytesPerPixel));
        fRaster.SetDest(&fImage, nullptr);
        fRaster.ClearDepth();
    }

    // A clip-space vertex at target pixel (px, py) with depth z and divisor w.
    PF_vertex At(float px, float py, float z = 0.0f, float w = 1.0f) const
    {
        const float half = static_cast<float>(fImage.fHeight) * 0.5f;
        PF_vertex v{};
        v.x = (px - static_cast<float>(fImage.fWidth) * 0.5f) / half * w;
        v.y = (half - py) / half * w;
        v.z = z * w;
        v.w = w;
        v.shade = 1.0f;
        return v;
    }

    // Counter-clockwise in the y-up view: top-left, bottom-left, bottom-right, top-right.
    PF_poly Quad(float left, float top, float right, float bottom, float z, uint8_t type) const
    {
        PF_poly poly;
        poly.type = type;
        poly.count = 4;
        poly.pts[0] = At(left, top, z);
        poly.pts[1] = At(left, bottom, z);
        poly.pts[2] = At(right, bottom, z);
        poly.pts[3] = At(right, top, z);
        return poly;
    }

    uint32_t Raw(int x, int y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, fImage.PixelAddress(x, y), static_cast<size_t>(fImage.fBytesPerPixel));
        return value;
    }

    int CountPainted() const
    {
        int painted = 0;
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                painted += Raw(x, y) != 0;
        return painted;
    }

    PF_BaseImage fImage;
    PF_Raster3D fRaster;
};

}  // namespace

TEST_F(Raster3D, NearerFacesWinWhateverTheOrderAndEqualDepthKeepsTheFirst)
{
    struct Case {
        float firstZ, secondZ;
        uint32_t expected;
    } cases[] = {
        {-0.5f, 0.5f, Word(0, 0, 255)},  // far then near: the near (second) one shows
        {0.5f, -0.5f, Word(255, 0, 0)},  // near then far: the far one is hidden
        {0.25f, 0.25f, Word(255, 0, 0)}, // same depth: the second is not painted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstZ << " then " << c.secondZ);
        Target(16, 16);
        fRaster.SetColor(255, 0, 0);
        PF_poly first = Quad(2, 2, 12, 12, c.firstZ, 0);
        EXPECT_TRUE(fRaster.DrawPoly(&first));
        fRaster.SetColor(0, 0, 255);
        PF_poly second = Quad(6, 6, 14, 14, c.secondZ, 0);
        EXPECT_TRUE(fRaster.DrawPoly(&second));
        EXPECT_EQ(Raw(8, 8), c.expected);
        EXPECT_EQ(Raw(3, 3), Word(255, 0, 0));
        EXPECT_EQ(Raw(13, 13), Word(0, 0, 255));
    }
}

TEST_F(Raster3D, DepthRowsSurviveASameSizeTargetAndResetForANewSize)
{
    Target(8, 8);
    fRaster.SetColor(255, 255, 255);
    PF_poly face = Quad(0, 0, 8, 8, 0.5f, 0);
    ASSERT_TRUE(fRaster.DrawPoly(&face));
    const int32_t painted = fRaster.fDepthRows[4][4];
    EXPECT_GT(painted, PF_Raster3D::kFarthestDepth);
    fRaster.SetDest(&fImage, nullptr);
    EXPECT_EQ(fRaster.fDepthRows[4][4], painted);
    Target(9, 8);
    EXPECT_EQ(fRaster.fDepthRows[4][4], PF_Raster3D::kFarthestDepth);
    fRaster.fDepthRows[1][1] = 7;
    fRaster.ClearDepth();
    EXPECT_EQ(fRaster.fDepthRows[1][1], PF_Raster3D::kFarthestDepth);
}

TEST_F(Raster3D, WithoutDepthRowsNothingIsFilled)
{
    ASSERT_EQ(fImage.Initialize(8, 8, 32), 0);  // sizes the corners; never bound
    PF_poly face = Quad(0, 0, 8, 8, 0.5f, 0);
    EXPECT_FALSE(fRaster.DrawPoly(&face));
}

TEST_F(Raster3D, TrianglesBeyondTheFarPlaneAreCutOrDropped)
{
    Target(20, 20);
    fRaster.SetColor(255, 255, 255);
    PF_poly beyond;
    beyond.count = 3;
    beyond.pts[0] = At(2, 2, 1.5f);
    beyond.pts[1] = At(2, 18, 1.5f);
    beyond.pts[2] = At(18, 18, 1.5f);
    EXPECT_TRUE(fRaster.DrawPoly(&beyond));
    EXPECT_EQ(CountPainted(), 0);

    // Depth runs 0 at x = 2 to 1.5 at x = 18: the face is cut where z = 1 (x = 12.67).
    PF_poly cut;
    cut.count = 3;
    cut.pts[0] = At(2, 2, 0.0f);
    cut.pts[1] = At(2, 18, 0.0f);
    cut.pts[2] = At(18, 18, 1.5f);
    EXPECT_TRUE(fRaster.DrawPoly(&cut));
    EXPECT_NE(Raw(10, 17), 0u);
    EXPECT_NE(Raw(12, 17), 0u);
    EXPECT_EQ(Raw(14, 17), 0u);
    EXPECT_EQ(Raw(16, 17), 0u);
}

// Octagons of 5 to 8 corners cut by all four planes at once: clipping makes up
// to twelve corners. The painted pixels must be those whose centre lies inside
// the polygon and inside every plane; pixels near an edge are not judged.
TEST_F(Raster3D, FacesOfFiveToEightCornersClipAgainstEveryPlane)
{
    const int size = 40;
    for (int corners = 5; corners <= 8; ++corners) {
        SCOPED_TRACE(corners);
        Target(size, size);
        fRaster.SetColor(0, 255, 0);
        const float centre = 20.0f, radius = 26.0f;
        // Depth grows with x so that z = +-1 cuts the left and right; the polygon
        // reaches past the top and bottom of the view (y = +-w).
        auto depthAt = [&](float px) { return (px - centre) / 14.0f; };
        PF_poly face;
        face.count = corners;
        for (int i = 0; i < corners; ++i) {
            const double angle = 2.0 * M_PI * (i + 0.5) / corners;
            const float px = centre + radius * static_cast<float>(std::cos(angle));
            const float py = centre - radius * static_cast<float>(std::sin(angle));
            face.pts[i] = At(px, py, depthAt(px));
        }
        std::vector<std::pair<float, float>> outline;
        for (int i = 0; i < corners; ++i) {
            const double angle = 2.0 * M_PI * (i + 0.5) / corners;
            outline.emplace_back(centre + radius * std::cos(angle), centre - radius * std::sin(angle));
        }
        auto inside = [&](float px, float py) {
            if (std::fabs(depthAt(px)) > 1.0f)
                return false;
            for (int i = 0; i < corners; ++i) {
                const auto [ax, ay] = outline[static_cast<size_t>(i)];
                const auto [bx, by] = outline[static_cast<size_t>((i + 1) % corners)];
                // Corners run counter-clockwise on screen (y down: clockwise maths).
                if ((bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0.0f)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(fRaster.DrawPoly(&face));
        int judged = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const bool in = inside(cx, cy);
                bool near = false;
                for (float dx : {-1.0f, 1.0f})
                    for (float dy : {-1.0f, 1.0f})
                        near = near || inside(cx + dx, cy + dy) != in;
                if (near)
                    continue;
                ++judged;
                SCOPED_TRACE(testing::Message() << x << "," << y);
                EXPECT_EQ(Raw(x, y) != 0, in);
            }
        EXPECT_GT(judged, size * size / 2);
        EXPECT_EQ(Raw(20, 0), Word(0, 255, 0));   // the face reaches the top row
        EXPECT_EQ(Raw(20, 39), Word(0, 255, 0));  // and the bottom one
    }
}

TEST_F(Raster3D, RecordsOfMoreThanEightCornersAreRefused)
{
    Target(8, 8);
    PF_poly face = Quad(0, 0, 8, 8, 0.0f, 0);
    face.count = 9;
    EXPECT_FALSE(fRaster.DrawPoly(&face));
    EXPECT_EQ(CountPainted(), 0);
}

// A strip whose right side lies three times as far away: the texel at each
// pixel is found by solving the screen position for the strip's own parameter.
TEST_F(Raster3D, PerspectiveTexturesFollowTheSurfaceNotTheScreen)
{
    const int width = 64, height = 8, texels = 8;
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(texels, 1, 32), 0);
    for (int i = 0; i < texels; ++i) {
        const uint32_t word = Word(i * 30 + 10, 255 - i * 30, i & 1 ? 200 : 40);
        std::memcpy(texture.PixelAddress(i, 0), &word, 4);
    }
    for (uint8_t type : {uint8_t{16}, uint8_t{17}}) {
        SCOPED_TRACE(int(type));
        Target(width, height);
        fRaster.SetTexture(&texture);
        const float w0 = 1.0f, w1 = 3.0f;
        const float x0 = -8.0f * w0, x1 = 8.0f * w1;  // normalised x: -8 .. 8 spans the target
        PF_poly strip;
        strip.type = type;
        strip.count = 4;
        const float yTop = 1.5f, yBottom = -1.5f;
        auto corner = [&](float x, float y, float w, float u) {
            PF_vertex v{};
            v.x = x;
            v.y = y * w;
            v.w = w;
            v.u = u;
            v.shade = 1.0f;
            return v;
        };
        strip.pts[0] = corner(x0, yTop, w0, 0.0f);
        strip.pts[1] = corner(x0, yBottom, w0, 0.0f);
        strip.pts[2] = corner(x1, yBottom, w1, 1.0f);
        strip.pts[3] = corner(x1, yTop, w1, 1.0f);
        ASSERT_TRUE(fRaster.DrawPoly(&strip));
        int checked = 0;
        for (int x = 1; x < width - 1; ++x) {
            const double ndc = (x + 0.5 - width / 2.0) / (height / 2.0);
            const double t = (ndc * w0 - x0) / ((x1 - x0) - ndc * (w1 - w0));
            const double texel = t * texels;
            const double nearestDistance = std::fabs(texel - std::floor(texel) - 0.5);
            if (type == 16 && nearestDistance < 0.15)
                continue;  // too close to a change of texel to judge
            const uint32_t pixel = Raw(x, 4);
            if (type == 16) {
                uint32_t expected;
                const int column = std::min(texels - 1, static_cast<int>(std::floor(texel + 0.5)));
                std::memcpy(&expected, texture.PixelAddress(column, 0), 4);
                SCOPED_TRACE(x);
                EXPECT_EQ(pixel, expected);
            } else {
                // Bilinear: the red channel runs 10 + 30 x texel between texel centres.
                const double red = 10.0 + 30.0 * std::clamp(texel, 0.0, texels - 1.0);
                SCOPED_TRACE(x);
                EXPECT_NEAR(static_cast<double>((pixel >> 8) & 0xFF), red, 5.0);
            }
            ++checked;
        }
        EXPECT_GT(checked, width / 2);
    }
}

TEST_F(Raster3D, LightingDarkensFlatColoursAndInterpolatesVertexColours)
{
    Target(16, 4);
    fRaster.SetColor(200, 100, 50);
    PF_poly lit = Quad(0, 0, 16, 2, 0.0f, 1);
    for (int i = 0; i < 4; ++i)
        lit.pts[i].shade = 0.5f;  // level 127 of 255
    ASSERT_TRUE(fRaster.DrawPoly(&lit));
    EXPECT_EQ(Raw(8, 1), Word(100, 50, 25));  // each byte x 127 / 255, rounded

    PF_poly gouraud = Quad(0, 2, 16, 4, 0.0f, 2);
    gouraud.pts[0].r = gouraud.pts[1].r = 1.0f;  // red at the left edge
    gouraud.pts[2].b = gouraud.pts[3].b = 1.0f;  // blue at the right
    ASSERT_TRUE(fRaster.DrawPoly(&gouraud));
    for (int x = 0; x < 16; ++x) {
        SCOPED_TRACE(x);
        const uint32_t p = Raw(x, 3);
        const double expectedBlue = 255.0 * (x + 0.5) / 16.0;
        EXPECT_NEAR(static_cast<double>((p >> 24) & 0xFF), expectedBlue, 10.0);
        EXPECT_NEAR(static_cast<double>((p >> 8) & 0xFF), 255.0 - expectedBlue, 10.0);
        EXPECT_EQ(p & 0xFF, 255u);
    }
}

TEST_F(Raster3D, ToonShadingHasThreeLevels)
{
    struct Case {
        float shade;
        uint32_t expected;
    } cases[] = {
        {100.0f / 255.0f, Word(100, 50, 25)},
        {150.0f / 255.0f, Word(150, 75, 37)},
        {200.0f / 255.0f, Word(201, 101, 51)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shade);
        Target(8, 8);
        fRaster.SetColor(201, 101, 51);
        PF_poly face = Quad(0, 0, 8, 8, 0.0f, 4);
        for (int i = 0; i < 4; ++i)
            face.pts[i].shade = c.shade + 0.001f;
        ASSERT_TRUE(fRaster.DrawPoly(&face));
        EXPECT_EQ(Raw(4, 4), c.expected);
    }
}

TEST_F(Raster3D, CullingKeepsOneWinding)
{
    struct Case {
        bool reverse, clockwise, drawn;
    } cases[] = {{false, false, true}, {false, true, false}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reverse << c.clockwise);
        Target(8, 8);
        fRaster.fCullBackFaces = true;
        fRaster.fReverseWinding = c.reverse;
        PF_poly face = Quad(0, 0, 8, 8, 0.0f, 0);
        if (c.clockwise)
            std::swap(face.pts[1], face.pts[3]);
        EXPECT_EQ(fRaster.DrawPoly(&face), c.drawn);
        EXPECT_EQ(CountPainted() != 0, c.drawn);
    }
    PF_poly flat;
    flat.count = 3;
    flat.pts[0] = At(1, 1);
    flat.pts[1] = At(4, 4);
    flat.pts[2] = At(7, 7);
    for (bool reverse : {false, true}) {
        fRaster.fReverseWinding = reverse;
        PF_poly copy = flat;
        EXPECT_FALSE(fRaster.DrawPoly(&copy));
    }
}

TEST_F(Raster3D, LinesShowOverFacesAtTheirDepthAndDrawWideSquares)
{
    Target(16, 16);
    fRaster.SetColor(255, 0, 0);
    PF_poly face = Quad(0, 0, 16, 16, 0.25f, 0);
    ASSERT_TRUE(fRaster.DrawPoly(&face));
    fRaster.SetColor(0, 0, 255);
    PF_poly line;
    line.count = 2;
    line.pts[0] = At(2, 8, 0.25f);
    line.pts[1] = At(13, 8, 0.25f);
    ASSERT_TRUE(fRaster.DrawPoly(&line));
    for (int x = 0; x < 16; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Raw(x, 8), x >= 2 && x <= 13 ? Word(0, 0, 255) : Word(255, 0, 0));
    }
    PF_poly hidden;
    hidden.count = 2;
    hidden.pts[0] = At(2, 4, -0.5f);
    hidden.pts[1] = At(13, 4, -0.5f);
    ASSERT_TRUE(fRaster.DrawPoly(&hidden));
    EXPECT_EQ(Raw(6, 4), Word(255, 0, 0));

    Target(16, 16);
    fRaster.ClearDepth();
    fRaster.SetColor(0, 255, 0);
    fRaster.fLineWidth = 3;
    PF_poly dot;
    dot.count = 2;
    dot.pts[0] = At(8, 8);
    dot.pts[1] = At(8, 8);
    ASSERT_TRUE(fRaster.DrawPoly(&dot));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(Raw(x, y) != 0, x >= 7 && x <= 9 && y >= 7 && y <= 9);
        }
}

// An end close to the eye lands millions of pixels beside the target: the
// line still crosses the target there, and only that part is walked.
TEST_F(Raster3D, ALineReachingFarBesideTheTargetIsDrawnAcrossIt)
{
    Target(16, 16);  // the size the corners are placed in
    const struct {
        PF_vertex from, to;
        int row;    // the row the line crosses, or -1 for one passing above the target
        int first;  // its first column
    } cases[] = {
        {At(-2e7f, 8), At(3e7f, 8), 8, 0},
        {At(5, 3), At(9e6f, 3), 3, 5},
        {At(-4e7f, 12, 0.0f, 1e-6f), At(1e8f, 12), 12, 0},
        {At(-2e7f, -3), At(2e7f, -3), -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Target(16, 16);
        fRaster.SetColor(0, 0, 255);
        PF_poly line{};
        line.count = 2;
        line.pts[0] = c.from;
        line.pts[1] = c.to;
        EXPECT_TRUE(fRaster.DrawPoly(&line));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(Raw(x, y) != 0, y == c.row && x >= c.first) << x << "," << y;
    }
}

TEST_F(Raster3D, ALineWithOneEndBeyondTheFarPlaneIsNotDrawn)
{
    Target(16, 16);
    PF_poly line;
    line.count = 2;
    line.pts[0] = At(2, 8, 0.0f);
    line.pts[1] = At(13, 8, 2.0f);
    EXPECT_TRUE(fRaster.DrawPoly(&line));
    EXPECT_EQ(CountPainted(), 0);
}

TEST_F(Raster3D, OpacityMapMasksTexelsAndLeavesTheirDepth)
{
    Target(4, 4);
    PF_BaseImage texture, map;
    ASSERT_EQ(texture.Initialize(4, 4, 32), 0);
    ASSERT_EQ(map.Initialize(4, 4, 32), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t texel = Word(10, 20, 30);
            const uint32_t mask = x < 2 ? Word(127, 0, 0) : Word(128, 0, 0);
            std::memcpy(texture.PixelAddress(x, y), &texel, 4);
            std::memcpy(map.PixelAddress(x, y), &mask, 4);
        }
    fRaster.SetTexture(&texture);
    fRaster.SetOpacityMap(&map);
    PF_poly face = Quad(0, 0, 4, 4, 0.0f, 9);
    face.pts[2].u = face.pts[3].u = 1.0f;
    face.pts[1].v = face.pts[2].v = 1.0f;
    ASSERT_TRUE(fRaster.DrawPoly(&face));
    EXPECT_EQ(Raw(0, 1), 0u);
    EXPECT_EQ(fRaster.fDepthRows[1][0], PF_Raster3D::kFarthestDepth);
    EXPECT_EQ(Raw(3, 1), Word(10, 20, 30));
}

TEST_F(Raster3D, NarrowTargetsFillBilinearTypesWithPlainTexels)
{
    struct Case {
        int depth;
        uint8_t type;
    } cases[] = {{16, 15}, {8, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Target(4, 4, c.depth);
        PF_BaseImage texture;
        ASSERT_EQ(texture.Initialize(2, 2, c.depth), 0);
        const uint32_t texel = c.depth == 16 ? 0x7C1F : 0x2A;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(texture.PixelAddress(x, y), &texel, static_cast<size_t>(texture.fBytesPerPixel));
        fRaster.SetTexture(&texture);
        PF_poly face = Quad(0, 0, 4, 4, 0.0f, c.type);
        face.pts[2].u = face.pts[3].u = 1.0f;
        face.pts[1].v = face.pts[2].v = 1.0f;
        ASSERT_TRUE(fRaster.DrawPoly(&face));
        EXPECT_EQ(face.type, c.type == 15 ? 9 : 16);
        EXPECT_EQ(Raw(2, 2), texel);
    }
}

// A document may place a corner a billion billion pixels away: the edges of
// its faces reach the ends of the int range, and a span between them still
// covers the pixels between them, never wrapping round.
TEST_F(Raster3D, SpansFromTheEndsOfTheIntRangeFillWhatLiesBetween)
{
    const struct {
        int left, right;
        int painted;
    } cases[] = {
        {INT32_MIN, INT32_MAX, 8}, {INT32_MIN, 4 << 16, 4}, {4 << 16, INT32_MAX, 4},
        {INT32_MIN, INT32_MIN, 0}, {INT32_MAX, INT32_MAX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " to " << c.right);
        Target(8, 1);
        fRaster.SetColor(255, 0, 0);
        // Fixed-point edge values: x first, depth fifth.
        int left[11] = {c.left, 0, 0, 0, 0x10000}, right[11] = {c.right, 0, 0, 0, 0x10000};
        fRaster.Scanline(0, left, right, 0);
        EXPECT_EQ(CountPainted(), c.painted);
    }
}

// A wide line covers a square of its width about each of its pixels that
// passes the depth test, also where the squares reach past the target or are
// wider than it, and never about a pixel a nearer face hides. The pixels that
// pass are those a one pixel wide line paints over the same face.
TEST_F(Raster3D, WideLinesCoverTheSquaresAboutEveryPixelThatShows)
{
    struct Case {
        float x0, y0, x1, y1;
        int width;
    };
    const Case cases[] = {
        {2, 20, 37, 20, 5},    // along x
        {37, 5, 37, 30, 4},    // along y, backwards
        {1, 1, 38, 30, 3},     // steep diagonal off both corners
        {38, 2, 3, 28, 7},     // shallow, right to left
        {-10, 15, 50, 17, 9},  // from beyond the left edge to beyond the right
        {5, 5, 30, 25, 90},    // wider than the target
        {6, 16, 6, 16, 2},     // a dot
    };
    const int w = 40, h = 32;
    auto draw = [&](const Case& c, int width) {
        Target(w, h);
        fRaster.SetColor(255, 0, 0);
        PF_poly face = Quad(14, 0, 26, h, 0.5f, 0);  // nearer, across the middle
        EXPECT_TRUE(fRaster.DrawPoly(&face));
        fRaster.SetColor(0, 0, 255);
        fRaster.fLineWidth = width;
        PF_poly line{};
        line.count = 2;
        line.pts[0] = At(c.x0, c.y0, 0.25f);
        line.pts[1] = At(c.x1, c.y1, 0.25f);
        EXPECT_TRUE(fRaster.DrawPoly(&line));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " width " << c.width);
        draw(c, 1);
        std::vector<std::pair<int, int>> shown;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Raw(x, y) == Word(0, 0, 255))
                    shown.emplace_back(x, y);
        ASSERT_FALSE(shown.empty());
        draw(c, c.width);
        const int reach = c.width / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool covered = false;
                for (const auto& [sx, sy] : shown)
                    covered = covered || (x >= sx - reach && x < sx - reach + c.width && y >= sy - reach &&
                                          y < sy - reach + c.width);
                const uint32_t expected = covered ? Word(0, 0, 255) : (x >= 14 && x < 26 ? Word(255, 0, 0) : 0);
                ASSERT_EQ(Raw(x, y), expected) << x << "," << y;
            }
    }
}
