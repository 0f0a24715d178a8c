// The depth-buffered software rasteriser against Mesa drawing the same clipped,
// depth-tested, perspective-textured faces.
#include "pf_raster3d.h"

#include "gl_drawing_fixture.h"

#include "pf_imageops.h"
#include "pf_palette.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kTextureSize = 16;
constexpr rgb_color kClear{0, 0, 0, 0};

// Eye space to clip space: x and y as they are (normalised by the target
// height), w the distance, and z from +1 at the near plane to -1 at the far
// one, larger being nearer as the rasteriser keeps it.
constexpr float kNear = 1.0f, kFar = 20.0f;

PF_vertex Eye(float x, float y, float distance, float u = 0.0f, float v = 0.0f)
{
    PF_vertex p{};
    p.x = x;
    p.y = y;
    p.w = distance;
    p.z = -(kFar + kNear) / (kFar - kNear) * distance + 2.0f * kFar * kNear / (kFar - kNear);
    p.u = u;
    p.v = v;
    p.shade = 1.0f;
    return p;
}

struct Face {
    uint8_t type;  // 0 flat colour, 16 perspective-correct nearest texel
    rgb_color colour;
    std::vector<PF_vertex> corners;
};

// A floor running from behind the near plane into the distance, a wall
// reaching above the top plane, and two flat triangles cutting through both.
std::vector<Face> SceneFaces()
{
    return {
        {16, {}, {Eye(-1.5f, -0.6f, 0.4f, 0, 1), Eye(1.5f, -0.6f, 0.4f, 1, 1), Eye(1.5f, -0.6f, 8.0f, 1, 0),
                  Eye(-1.5f, -0.6f, 8.0f, 0, 0)}},
        {16, {}, {Eye(-1.2f, -0.6f, 5.0f, 0, 1), Eye(0.8f, -0.6f, 3.0f, 1, 1), Eye(0.8f, 4.0f, 3.0f, 1, 0),
                  Eye(-1.2f, 4.0f, 5.0f, 0, 0)}},
        {0, {220, 30, 30, 255}, {Eye(-1.6f, -1.0f, 2.0f), Eye(1.4f, -0.3f, 6.0f), Eye(-0.3f, 1.6f, 3.0f)}},
        {0, {30, 60, 220, 255}, {Eye(0.3f, -1.2f, 9.0f), Eye(2.2f, 1.0f, 2.2f), Eye(-0.8f, 0.9f, 7.0f)}},
    };
}

void Checker(PF_BaseImage* texture)
{
    ASSERT_EQ(texture->Initialize(kTextureSize, kTextureSize, 32), PF_BaseImage::kOK);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
            ASSERT_TRUE(texture->WriteColor(
                x, y, rgb_color{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                                static_cast<uint8_t>(255 - 8 * (x + y)), 255}));
}

void DrawInSoftware(const std::vector<Face>& faces, const PF_BaseImage& texture, PF_BaseImage* target)
{
    PF_ImageOps::InitAlphaTables();
    PF_Palette::SystemPalette();
    ASSERT_EQ(target->Initialize(kWidth, kHeight, 32), PF_BaseImage::kOK);
    PF_Raster3D raster;
    raster.SetDest(target, nullptr);
    raster.ClearDepth();
    raster.SetTexture(&texture);
    for (const Face& face : faces) {
        PF_poly poly;
        poly.type = face.type;
        poly.count = static_cast<int32_t>(face.corners.size());
        std::copy(face.corners.begin(), face.corners.end(), poly.pts);
        raster.SetColor(face.colour.r, face.colour.g, face.colour.b);
        raster.DrawPoly(&poly);
    }
}

// Mesa with the rasteriser's conventions: x divided by the aspect ratio (the
// rasteriser's x unit is half the target height), the depth test passing
// nearer (larger) values, and texels picked by rounding rather than by
// truncation, hence the half-texel shift of the texture matrix.
void DrawWithOpenGL(const std::vector<Face>& faces, const PF_BaseImage& texture)
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(static_cast<float>(kHeight) / kWidth, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glClearDepth(0.0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8,
                 texture.fPixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f / kTextureSize, 0.5f / kTextureSize, 0.0f);
    glMatrixMode(GL_MODELVIEW);

    for (const Face& face : faces) {
        if (face.type == 16) {
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
            glColor4ub(face.colour.r, face.colour.g, face.colour.b, 255);
        }
        glBegin(GL_POLYGON);
        for (const PF_vertex& p : face.corners) {
            glTexCoord2f(p.u, p.v);
            glVertex4f(p.x, p.y, p.z, p.w);
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDeleteTextures(1, &name);
}

}  // namespace

TEST(Raster3DAgainstOpenGL, ClippedDepthTestedTexturedFacesGiveTheSamePicture)
{
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    PF_BaseImage texture, software, mesa;
    Checker(&texture);
    const std::vector<Face> faces = SceneFaces();
    DrawInSoftware(faces, texture, &software);
    DrawWithOpenGL(faces, texture);
    context.ReadPixels(&mesa);

    const GLCoverage a = GLCoverage::Of(software, kClear), b = GLCoverage::Of(mesa, kClear);
    ASSERT_GT(a.Count(), kWidth * kHeight / 4);
    EXPECT_GE(a.Overlap(b), 0.97) << a.Count() << " pixels in software, " << b.Count() << " by Mesa";

    // Texels are picked at slightly different points of a pixel by the two,
    // so a texel boundary may fall one pixel apart: a pixel is alike when
    // Mesa shows its colour there or at a neighbour.
    auto mesaShows = [&](int x, int y, rgb_color colour) {
        const int offsets[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& o : offsets) {
            rgb_color q{};
            if (mesa.ReadColor(x + o[0], y + o[1], &q) && q == colour)
                return true;
        }
        return false;
    };
    int both = 0, same = 0, exact = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!a.At(x, y) || !b.At(x, y))
                continue;
            rgb_color p{}, q{};
            ASSERT_TRUE(software.ReadColor(x, y, &p));
            ASSERT_TRUE(mesa.ReadColor(x, y, &q));
            ++both;
            exact += p == q;
            same += mesaShows(x, y, p);
        }
    EXPECT_GE(static_cast<double>(exact) / both, 0.9) << exact << " of " << both << " pixels equal";
    EXPECT_GE(static_cast<double>(same) / both, 0.98) << same << " of " << both << " pixels alike";
}
