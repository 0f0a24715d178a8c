// Imported SVG documents rendered by the vector layer beside librsvg rendering
// the same files: coverage and colours must agree.
#include "m_mesh.h"
#include "m_point.h"
#include "meshrendersupport.h"
#include "outlineimportsupport.h"
#include "pf_memstream.h"
#include "textobj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// SVG user units (640 x 480, y down) into the scene's world units (y up, half
// the frame height is 1): a uniform scale and a shift, which keep every handle.
void ImportIntoScene(MeshScene& scene, const std::string& svg)
{
    M_Mesh& mesh = scene.Mesh();
    PF_MemStream stream;
    stream.OpenRead(svg.data(), static_cast<int>(svg.size()));
    TextObj builder(&mesh, 0, 1.0f);
    ASSERT_TRUE(builder.ImportSVG(stream, kSceneHeight, {}));
    const float half = kSceneHeight / 2.0f;
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        M_Point* point = mesh.Point(i);
        const PF_Vector2 world((point->fPos.x - kSceneWidth / 2.0f) / half, (point->fPos.y + half) / half);
        point->fAnimPos.SetValue(0, world);
        point->fPos = world;
        point->fWidth.SetValue(0, 1.0f);
    }
}

struct Agreement {
    double coverage;      // alpha overlap
    double colourShare;   // of the pixels opaque in both, the share within 3 steps per channel
    double alphaShare;    // of the flat translucent pixels of the reference, the share within 4 steps
    long translucent;     // how many there are
};

// A translucent pixel inside a region of one alpha, away from its edges.
bool FlatTranslucent(const PF_image& image, int x, int y)
{
    const int alpha = image.PixelAddress(x, y)[0];
    if (alpha < 60 || alpha > 200 || x < 1 || y < 1 || x + 1 >= image.fWidth || y + 1 >= image.fHeight)
        return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (std::abs(image.PixelAddress(x + dx, y + dy)[0] - alpha) > 1)
                return false;
    return true;
}

Agreement Compare(const PF_image& ours, const PF_image& reference)
{
    long opaque = 0, opaqueAgree = 0, translucent = 0, translucentAgree = 0;
    for (int y = 0; y < reference.fHeight; ++y)
        for (int x = 0; x < reference.fWidth; ++x) {
            const uint8_t* a = ours.PixelAddress(x, y);
            const uint8_t* b = reference.PixelAddress(x, y);
            if (a[0] == 255 && b[0] == 255) {
                ++opaque;
                opaqueAgree += std::abs(a[1] - b[1]) <= 3 && std::abs(a[2] - b[2]) <= 3 && std::abs(a[3] - b[3]) <= 3;
            } else if (FlatTranslucent(reference, x, y)) {
                ++translucent;
                translucentAgree += std::abs(a[0] - b[0]) <= 4;
            }
        }
    return {AlphaOverlap(ours, reference), opaque ? double(opaqueAgree) / opaque : 1.0,
            translucent ? double(translucentAgree) / translucent : 1.0, translucent};
}

}  // namespace

TEST(SVGImportRender, FillsAgreeWithLibrsvg)
{
    for (const char* name : {"shapes.svg", "paths.svg", "styles.svg", "minified.svg", "transforms.svg", "corners.svg",
                             "curvetransforms.svg", "subpaths.svg", "opacities.svg",
                             "hidden.svg", "minifiedtransforms.svg", "templates.svg"}) {
        SCOPED_TRACE(name);
        const std::string svg = ReadFixture(name);
        const std::unique_ptr<PF_BaseImage> reference = RenderWithLibrsvg(svg, kSceneWidth, kSceneHeight);
        ASSERT_NE(reference, nullptr);
        MeshScene scene;
        ImportIntoScene(scene, svg);
        RenderRun run;
        run.background = rgb_color{0, 0, 0, 0};
        run.Render(scene);
        DumpImage(run.target, std::string("import-") + name);
        DumpImage(*reference, std::string("import-rsvg-") + name);
        const Agreement agreement = Compare(run.target, *reference);
        EXPECT_GE(agreement.coverage, 0.99);
        EXPECT_GE(agreement.colourShare, 0.99);
        EXPECT_GE(agreement.alphaShare, 0.95);
        if (std::string(name) == "styles.svg" || std::string(name) == "opacities.svg") {
            EXPECT_GT(agreement.translucent, 10000);  // the opacities were compared
        }
    }
}
