// The texture effects' grids follow their vector layer: the bones that move its
// points turn the picture with them, a followed curve bends it, and the editing
// view dims the image texture of a layer that is not being edited.
#include "bonelayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "meshrendersupport.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_raster.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr float kTurn = 0.5f;  // radians the bone turns by at frame 1

class Folder {
public:
    Folder()
    {
        char pattern[] = "/tmp/zavo-texturegrid-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(fPath); }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    std::string fPath;
};

const rgb_color kWhite{255, 255, 255, 255};
const rgb_color kBlocks[4] = {{220, 30, 30, 255}, {30, 200, 40, 255}, {40, 60, 230, 255}, {240, 220, 20, 255}};

// 32 x 32 pixels: four 16-pixel blocks in four colours.
std::string WritePicture(const Folder& folder)
{
    const std::string path = folder / "blocks.png";
    PF_BaseImage image;
    EXPECT_EQ(image.Initialize(32, 32, 32), 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_TRUE(image.WriteColor(x, y, kBlocks[(y / 16) * 2 + x / 16]));
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

rgb_color At(const PF_image& image, int x, int y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return rgb_color{p[1], p[2], p[3], p[0]};
}

int ColourDistance(rgb_color a, rgb_color b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

PF_BBox Box(float x0, float y0, float x1, float y1)
{
    PF_BBox box;
    box.fMin = PF_Vector3(x0, y0, 0.0f);
    box.fMax = PF_Vector3(x1, y1, 0.0f);
    return box;
}

// Turns layer points by `angle` about the origin (y up), before the context's own transform.
PF_Matrix Turn(float angle)
{
    PF_Matrix r;
    r.m[0] = std::cos(angle);
    r.m[1] = std::sin(angle);
    r.m[4] = -std::sin(angle);
    r.m[5] = std::cos(angle);
    return r;
}

// A drawing context over an opaque white target, the coverage the texture
// paints in (half the height is one layer unit, y up), with a scratch image of
// the same size.
struct Canvas {
    Canvas()
    {
        EXPECT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
        EXPECT_EQ(scratch.Initialize(kWidth, kHeight, 32), 0);
        PF_ImageOps::Clear(&target, kWhite);
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
    }
    void Run(M_ShapeStyle& effect, ZavoDoc& doc, MeshLayer* layer, M_Shape* shape, bool finalPass = true)
    {
        const PF_Rect all(0, 0, kWidth - 1, kHeight - 1);
        PF_image region;
        ASSERT_EQ(PF_ImageOps::FillImage(&target, all, &region, true), 0);
        effect.Process2(&g, &region, all, Box(-0.5f, -0.5f, 0.5f, 0.5f), &scratch, &doc, layer, 1.0f, shape,
                        finalPass, nullptr);
    }
    PF_Vector2 Pixel(PF_Vector2 p) const
    {
        const PF_Matrix transform = g.CurrentTransform();
        const float* m = transform.m;
        const float w = m[3] * p.x + m[7] * p.y + m[15];
        return PF_Vector2((m[0] * p.x + m[4] * p.y + m[12]) / w, (m[1] * p.x + m[5] * p.y + m[13]) / w);
    }

    PF_BaseImage target;
    PF_BaseImage scratch;
    XGraphics g;
};

// Pixels (of those the texture painted in either image) whose colours differ by more than a few steps.
double MismatchShare(const PF_image& a, const PF_image& b)
{
    int painted = 0, different = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const rgb_color p = At(a, x, y), q = At(b, x, y);
            if (p == kWhite && q == kWhite)
                continue;
            ++painted;
            different += ColourDistance(p, q) > 8;
        }
    return painted == 0 ? 1.0 : static_cast<double>(different) / painted;
}

std::unique_ptr<M_ShapeStyle> MakeTexture(bool image, const std::string& path)
{
    std::unique_ptr<M_ShapeStyle> effect;
    if (image)
        effect = std::make_unique<SS_Texture2>();
    else
        effect = std::make_unique<SS_Texture>();
    effect->SetPath(path.c_str());
    return effect;
}

// A square shape in a vector layer under a bone layer whose first bone, at the
// layer's origin, turns by kTurn at frame 1; `second` adds a still bone beside it
// that takes part in flexible binding. The scene's own top-level layer, which no
// bone moves, is `still`.
struct BoneScene {
    explicit BoneScene(bool second)
    {
        still = scene.layer;
        bones = new BoneLayer;
        M_Bone* turning = bones->fSkeleton.AddBone(0);
        turning->fAnimAngle.SetValue(1, turning->fAnimAngle.GetValue(0) + kTurn);
        if (second) {
            M_Bone* other = bones->fSkeleton.AddBone(0);
            other->fAnimPos.SetValue(0, PF_Vector2(0.2f, -0.35f));
            other->fAnimAngle.SetValue(0, 0.0f);
        }
        scene.doc.AddLayer(bones);
        layer = new MeshLayer;
        bones->AddLayer(layer);
        scene.layer = layer;
        const int square = scene.AddCurve({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true, 0.0f);
        shape = scene.AddShape({square}, true, false);
        scene.layer = still;
    }
    void BindPoints(int parent)
    {
        for (int i = 0; i < layer->fMesh.CountPoints(); ++i)
            layer->fMesh.Point(i)->fParent = parent;
    }

    MeshScene scene;
    BoneLayer* bones;
    MeshLayer* layer;
    MeshLayer* still;
    M_Shape* shape;
};

}  // namespace

// A bone that turns the layer's points turns the picture with them: the render
// equals the same texture drawn by a layer that no bone moves through a context
// turned by the bone's angle.
TEST(TextureGrid, ThePictureTurnsWithTheBoneThatTurnsTheLayer)
{
    Folder folder;
    const std::string picture = WritePicture(folder);
    for (const bool image : {true, false}) {
        SCOPED_TRACE(image ? "image texture" : "texture");
        BoneScene s(false);
        s.scene.doc.SetCurFrame(1, false, kMuteHonoured);
        ASSERT_NEAR(s.layer->fMesh.fPoints[1]->fPos.x, 0.5f * std::cos(kTurn) + 0.5f * std::sin(kTurn), 1e-4f);

        Canvas bent;
        auto effect = MakeTexture(image, picture);
        bent.Run(*effect, s.scene.doc, s.layer, s.shape);

        Canvas turned;
        turned.g.fMatrices[turned.g.fMatrixIndex].Multiply(Turn(kTurn));
        auto reference = MakeTexture(image, picture);
        turned.Run(*reference, s.scene.doc, s.still, s.shape);

        Canvas straight;
        auto unturned = MakeTexture(image, picture);
        straight.Run(*unturned, s.scene.doc, s.still, s.shape);

        EXPECT_LE(MismatchShare(bent.target, turned.target), 0.01);
        EXPECT_GE(MismatchShare(bent.target, straight.target), 0.2);  // the test sees a turn
    }
}

// With two bones, points bound rigidly to the turning bone turn exactly with it
// and the picture stays on them; points bound flexibly follow a blend of both
// bones, and so does the picture, unless the layer limits its flexible binding
// to the turning bone; unbound points and their picture stay still.
TEST(TextureGrid, ThePictureFollowsThePointsBinding)
{
    Folder folder;
    const std::string picture = WritePicture(folder);
    enum Follows { kTurningBone, kBlend, kNothing };
    const struct {
        int parent;
        bool subset;  // flexible binding limited to the turning bone
        Follows follows;
    } kCases[] = {{0, false, kTurningBone}, {-2, false, kBlend}, {-2, true, kTurningBone}, {-1, false, kNothing}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.parent << (c.subset ? " subset" : ""));
        BoneScene s(true);
        s.BindPoints(c.parent);
        if (c.subset)
            s.layer->AddToFlexiBoneSubset(0);
        s.scene.doc.SetCurFrame(1, false, kMuteHonoured);

        Canvas bent;
        SS_Texture2 effect;
        effect.SetPath(picture.c_str());
        bent.Run(effect, s.scene.doc, s.layer, s.shape);

        Canvas turned;
        turned.g.fMatrices[turned.g.fMatrixIndex].Multiply(Turn(kTurn));
        SS_Texture2 reference;
        reference.SetPath(picture.c_str());
        turned.Run(reference, s.scene.doc, s.still, s.shape);

        Canvas straight;
        SS_Texture2 unturned;
        unturned.SetPath(picture.c_str());
        straight.Run(unturned, s.scene.doc, s.still, s.shape);

        const double offTurned = MismatchShare(bent.target, turned.target);
        const double offStraight = MismatchShare(bent.target, straight.target);
        switch (c.follows) {
        case kTurningBone: EXPECT_LE(offTurned, 0.01); break;
        case kBlend:
            EXPECT_GE(offTurned, 0.05);
            EXPECT_GE(offStraight, 0.05);
            break;
        case kNothing: EXPECT_EQ(offStraight, 0.0); break;
        }
        // The skeleton's full flexible set is back after the pass.
        for (int i = 0; i < s.bones->fSkeleton.CountBones(); ++i)
            EXPECT_TRUE(s.bones->fSkeleton.Bone(i)->fInFlexiSet) << i;
    }
}

// A layer that bends along a followed arch carries each texel of its rest
// shape to the point where the bend puts that point.
TEST(TextureGrid, ALayerBendingAlongACurveBendsItsPicture)
{
    Folder folder;
    const std::string picture = WritePicture(folder);
    MeshScene scene;
    MeshLayer* path = scene.layer;
    scene.AddCurve({{-0.9f, -0.6f}, {0.0f, 0.7f}, {0.9f, -0.6f}}, false, 1.0f);
    MeshLayer* rider = new MeshLayer;
    scene.doc.AddLayer(rider);
    scene.layer = rider;
    const int strip = scene.AddCurve({{-0.5f, -0.2f}, {0.5f, -0.2f}, {0.5f, 0.2f}, {-0.5f, 0.2f}}, true, 0.0f);
    M_Shape* shape = scene.AddShape({strip}, true, false);
    rider->fFollowingLayer = path;
    rider->fFollowingCurve = path->fMesh.fCurves[0];
    rider->fFollowCurve = 0;
    rider->fFollowBending = true;
    scene.doc.SetCurFrame(1, false, kMuteHonoured);
    ASSERT_TRUE(rider->fBendingWithCurve);

    Canvas bent;
    SS_Texture2 effect;
    effect.SetPath(picture.c_str());
    effect.fFillMode = SS_Texture2::kTile;
    bent.Run(effect, scene.doc, rider, shape);

    // The same texture unbent: a layer that follows nothing.
    MeshLayer* flat = new MeshLayer;
    scene.doc.AddLayer(flat);
    Canvas straight;
    SS_Texture2 reference;
    reference.SetPath(picture.c_str());
    straight.Run(reference, scene.doc, flat, shape);

    int checked = 0, matching = 0, moved = 0;
    for (float y = -0.16f; y <= 0.16f; y += 0.04f)
        for (float x = -0.46f; x <= 0.46f; x += 0.04f) {
            PF_Vector2 rest(x, y);
            const PF_Vector2 from = straight.Pixel(rest);
            const PF_Vector2 to = bent.Pixel(rider->BendPointWithCurve(rest));
            if (to.x < 0.0f || to.y < 0.0f || to.x >= kWidth || to.y >= kHeight)
                continue;
            const rgb_color expected = At(straight.target, static_cast<int>(from.x), static_cast<int>(from.y));
            const rgb_color seen = At(bent.target, static_cast<int>(to.x), static_cast<int>(to.y));
            ++checked;
            matching += ColourDistance(expected, seen) <= 8;
            moved += std::hypot(to.x - from.x, to.y - from.y) > 6.0f;
        }
    EXPECT_GE(matching, checked * 9 / 10);
    EXPECT_GE(moved, checked / 2);  // the bend moves most texels far
}

// In the editing view the image texture of a layer that is not being edited is
// drawn grey, mixed towards the background colour as the drawing context tints
// the texels of a faded layer; tiles still repeat. The current layer's texture
// keeps its colours.
TEST(TextureGrid, TheEditingViewDimsTheTextureOfOtherLayers)
{
    Folder folder;
    const std::string picture = WritePicture(folder);
    const int savedFlags = ZavoGlobals::QualityFlags;
    const rgb_color savedBack = ZavoGlobals::BackCol;
    ZavoGlobals::QualityFlags |= 0x1000;
    ZavoGlobals::BackCol = rgb_color{200, 100, 0, 255};

    // Each block colour as the drawing context tints it: a texture of that colour
    // drawn with the tint on.
    auto tinted = [](rgb_color colour) {
        PF_BaseImage texture, out;
        EXPECT_EQ(texture.Initialize(4, 4, 32), 0);
        EXPECT_EQ(out.Initialize(4, 4, 32), 0);
        PF_ImageOps::Clear(&texture, colour);
        PF_ImageOps::Clear(&out, rgb_color{0, 0, 0, 0});
        XGraphics g;
        EXPECT_EQ(g.AttachToImage(&out), 0);
        g.SetTexture(&texture);
        g.fTint = true;
        g.fTintColor = rgb_color{200, 100, 0, 192};
        PF_poly quad;
        quad.type = 12;
        quad.count = 4;
        const float xy[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int k = 0; k < 4; ++k) {
            quad.pts[k] = PF_vertex{};
            quad.pts[k].x = xy[k][0];
            quad.pts[k].y = xy[k][1];
            quad.pts[k].u = (xy[k][0] + 1) / 2;
            quad.pts[k].v = (1 - xy[k][1]) / 2;
        }
        g.DrawPoly(&quad, true);
        return At(out, 2, 2);
    };

    MeshScene scene;
    const int square = scene.AddCurve({{-0.9f, -0.9f}, {0.9f, -0.9f}, {0.9f, 0.9f}, {-0.9f, 0.9f}}, true, 0.0f);
    M_Shape* shape = scene.AddShape({square}, true, false);
    shape->fEffectScale.value = 0.2f;  // small copies: many tiles over the shape
    MeshLayer* other = new MeshLayer;
    scene.doc.AddLayer(other);

    auto draw = [&](ZavoLayer* current, Canvas& c) {
        scene.doc.SetSelLayer(current, false, false);
        SS_Texture2 effect;
        effect.SetPath(picture.c_str());
        c.Run(effect, scene.doc, scene.layer, shape, false);
    };
    Canvas plain, dimmed;
    draw(scene.layer, plain);
    draw(other, dimmed);

    int blocksSeen[4] = {0, 0, 0, 0};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const rgb_color p = At(plain.target, x, y);
            for (int k = 0; k < 4; ++k)
                if (p == kBlocks[k]) {
                    ++blocksSeen[k];
                    ASSERT_EQ(At(dimmed.target, x, y), tinted(kBlocks[k])) << x << "," << y;
                }
            if (p == kWhite) {
                ASSERT_EQ(At(dimmed.target, x, y), p) << x << "," << y;
            }
        }
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(blocksSeen[k], 400) << k;  // every block shows, in many tiles
    ZavoGlobals::QualityFlags = savedFlags;
    ZavoGlobals::BackCol = savedBack;
}
