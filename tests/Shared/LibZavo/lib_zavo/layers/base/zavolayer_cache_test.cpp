// The cached picture of a layer: its pixel sizes, the area it covers, and how
// it is drawn (one quad face-on, a 20 x 20 grid turned away from the view).
#include "zavolayer.h"

#include "grouplayer.h"
#include "meshrendersupport.h"
#include "pf_imageops.h"
#include "pf_raster.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr rgb_color kRed{220, 30, 40, 255};

// A filled rectangle of w x h units centred on `centre`.
void AddRectangle(MeshScene& scene, float w, float h, PF_Vector2 centre = PF_Vector2(0, 0))
{
    const int c = scene.AddCurve({{centre.x - w / 2, centre.y - h / 2},
                                  {centre.x + w / 2, centre.y - h / 2},
                                  {centre.x + w / 2, centre.y + h / 2},
                                  {centre.x - w / 2, centre.y + h / 2}},
                                 true, 0.0f);
    SetFill(scene.AddShape({c}, true, false), kRed);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
}

// Notes every polygon handed to the filler with its type, corner count and the colour's alpha.
class PolyRecorder : public XGraphics {
public:
    struct Poly {
        int type, count, alpha;
    };
    bool DrawPoly(PF_poly* poly, bool normalised) override
    {
        polys.push_back({poly->type, poly->count, fColor.a});
        return XGraphics::DrawPoly(poly, normalised);
    }
    std::vector<Poly> polys;
};

// A software canvas of the scene's size, mapped as the editing view maps a document.
struct Canvas {
    Canvas()
    {
        EXPECT_EQ(image.Initialize(kSceneWidth, kSceneHeight, 32), 0);
        PF_ImageOps::Clear(&image, rgb_color{0, 0, 0, 0});
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&image), 0);
        g.BeginDraw();
        g.ResetTransformMatrix();
    }
    void Draw(ZavoLayer* layer, ZavoDoc* doc, ZavoLayerDrawMode mode = 0, ZavoDrawStatus status = 0)
    {
        layer->DrawMeWithCachedImage(doc, &g, nullptr, &mode, nullptr, &status, nullptr);
    }
    PF_BaseImage image;
    PolyRecorder g;
};

class QualityFlagsScope {
public:
    explicit QualityFlagsScope(int flags) : fSaved(ZavoGlobals::QualityFlags) { ZavoGlobals::QualityFlags = flags; }
    ~QualityFlagsScope() { ZavoGlobals::QualityFlags = fSaved; }

private:
    int fSaved;
};

TEST(ZavoLayerCache, PicturesTakeTheirSizeFromTheBoundsTheDocumentAndTheRange)
{
    // The longer side matches the document (half its height per unit of the
    // bounds with their margin) within the range; the shorter side is at
    // least 128 pixels, both grown together.
    struct Case {
        const char* name;
        float w, h;
        int docHeight;  // 0: no document
        int minSize, maxSize;
        int longer, shorter;
    };
    const Case cases[] = {
        {"2 x 1 clamped to the range", 2.0f, 1.0f, 480, 32, 512, 512, 273},
        {"no document: the middle of the range", 2.0f, 1.0f, 0, 32, 512, 272, 145},
        {"a range of one size", 2.0f, 1.0f, 480, 300, 300, 300, 160},
        {"matched to the document", 1.0f, 1.0f, 480, 32, 1024, 340, 319},
        {"short side raised to 128", 0.4f, 0.2f, 480, 16, 512, 192, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshScene scene;
        AddRectangle(scene, c.w, c.h);
        if (c.docHeight)
            scene.doc.fHeight = c.docHeight;
        else
            scene.layer->SetDoc(nullptr);
        scene.layer->CacheLayerImage(0, c.minSize, c.maxSize, true);
        const PF_BaseImage& picture = scene.layer->fCachedImage;
        ASSERT_TRUE(scene.layer->HasCachedImage());
        EXPECT_EQ(std::max(picture.fWidth, picture.fHeight), c.longer);
        EXPECT_EQ(std::min(picture.fWidth, picture.fHeight), c.shorter);
        // The area drawn has the picture's proportions.
        EXPECT_NEAR(scene.layer->fCachedImageWidth / scene.layer->fCachedImageHeight,
                    static_cast<float>(picture.fWidth) / static_cast<float>(picture.fHeight), 0.01f);
        scene.layer->SetDoc(&scene.doc);
    }
}

TEST(ZavoLayerCache, EmptyOrHugeBoundsKeepTheOldPicture)
{
    MeshScene scene;
    AddRectangle(scene, 1.0f, 0.5f);
    scene.layer->CacheLayerImage(0, 64, 64, true);
    ASSERT_TRUE(scene.layer->HasCachedImage());
    const uint8_t* pixels = scene.layer->fCachedImage.fPixels;
    const float width = scene.layer->fCachedImageWidth;

    // Wider and taller than 20 units.
    for (int i = 0; i < scene.Mesh().CountPoints(); ++i) {
        M_Point* p = scene.Mesh().Point(i);
        p->SetPos(PF_Vector2(p->fPos.x * 30.0f, p->fPos.y * 60.0f), 0);
    }
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    scene.layer->CacheLayerImage(0, 64, 64, true);
    EXPECT_EQ(scene.layer->fCachedImage.fPixels, pixels);
    EXPECT_EQ(scene.layer->fCachedImageWidth, width);

    // A drawing without extent.
    for (int i = 0; i < scene.Mesh().CountPoints(); ++i)
        scene.Mesh().Point(i)->SetPos(PF_Vector2(0.25f, 0.25f), 0);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    scene.layer->CacheLayerImage(0, 64, 64, true);
    EXPECT_EQ(scene.layer->fCachedImage.fPixels, pixels);
    EXPECT_EQ(scene.layer->fCachedImageWidth, width);

    // Wider than a float, and no taller than before.
    for (int i = 0; i < scene.Mesh().CountPoints(); ++i)
        scene.Mesh().Point(i)->SetPos(PF_Vector2(i % 2 ? 3e38f : -3e38f, i < 2 ? 0.0f : 0.5f), 0);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    scene.layer->CacheLayerImage(0, 64, 64, true);
    EXPECT_EQ(scene.layer->fCachedImage.fPixels, pixels);
    EXPECT_EQ(scene.layer->fCachedImageWidth, width);

    scene.layer->FreeCachedImage();
    EXPECT_FALSE(scene.layer->HasCachedImage());
}

TEST(ZavoLayerCache, ThePictureLandsWhereTheLayerIs)
{
    // Small and off-centre, so that a picture framed otherwise than the area
    // it is drawn over would show stretched or shifted.
    const QualityFlagsScope quality(LDQ_FILLS | LDQ_IMAGES | LDQ_IMAGES_HQ);
    MeshScene scene;
    AddRectangle(scene, 0.6f, 0.4f, PF_Vector2(0.2f, 0.1f));
    scene.layer->fTranslation.SetValue(0, PF_Vector3(0.3f, -0.2f, 0.0f));
    scene.layer->fRotationZ.SetValue(0, 0.4f);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    scene.layer->CacheLayerImage(0, 32, 512, true);
    ASSERT_TRUE(scene.layer->HasCachedImage());

    Canvas canvas;
    canvas.Draw(scene.layer, &scene.doc);
    const std::unique_ptr<PF_BaseImage> reference = CairoFill(scene);
    EXPECT_GE(AlphaOverlap(canvas.image, *reference), 0.97);
    // The picture keeps the layer's colour where it is opaque.
    int opaque = 0;
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x) {
            rgb_color c{};
            ASSERT_TRUE(canvas.image.ReadColor(x, y, &c));
            if (c.a != 255)
                continue;
            ++opaque;
            ASSERT_LE(std::abs(c.r - kRed.r) + std::abs(c.g - kRed.g) + std::abs(c.b - kRed.b), 3) << x << ", " << y;
        }
    EXPECT_GT(opaque, 0.6f * 0.4f * 240.0f * 240.0f * 0.9f);
}

TEST(ZavoLayerCache, FaceOnIsOneQuadTurnedAwayIsATwentyByTwentyGrid)
{
    // The quick filler, which takes every polygon through DrawPoly.
    const QualityFlagsScope quality(LDQ_FILLS | LDQ_IMAGES);
    MeshScene scene;
    AddRectangle(scene, 1.0f, 0.6f);
    scene.layer->CacheLayerImage(0, 64, 256, true);
    ASSERT_TRUE(scene.layer->HasCachedImage());

    Canvas faceOn;
    faceOn.Draw(scene.layer, &scene.doc);
    ASSERT_EQ(faceOn.g.polys.size(), 1u);
    EXPECT_EQ(faceOn.g.polys[0].count, 4);

    scene.layer->fRotationY.SetValue(0, 0.6f);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    Canvas turned;
    turned.Draw(scene.layer, &scene.doc);
    ASSERT_EQ(turned.g.polys.size(), 800u);
    for (const PolyRecorder::Poly& p : turned.g.polys)
        ASSERT_EQ(p.count, 3);
    // The grid covers what the quad would: the layer seen narrower.
    int covered = 0;
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x)
            covered += turned.image.PixelAddress(x, y)[0] != 0;
    const float expected = 0.6f * 240.0f * 1.0f * 240.0f * std::cos(0.6f);
    EXPECT_NEAR(covered, expected, expected * 0.05f);
    // Transform stack and draw mode are as they were.
    EXPECT_EQ(turned.g.fMatrixIndex, 0);
    EXPECT_EQ(turned.g.fDrawMode, 1u);
}

TEST(ZavoLayerCache, ModesOpacityAndQualityChooseHowThePictureIsDrawn)
{
    MeshScene scene;
    AddRectangle(scene, 1.0f, 0.6f);
    {
        Canvas none;
        none.Draw(scene.layer, &scene.doc);
        EXPECT_TRUE(none.g.polys.empty()) << "no picture yet";
    }
    scene.layer->CacheLayerImage(0, 64, 128, true);
    for (ZavoLayerDrawMode mode : {2, 8, 9}) {
        Canvas canvas;
        canvas.Draw(scene.layer, &scene.doc, mode);
        EXPECT_TRUE(canvas.g.polys.empty()) << "mode " << mode;
    }

    struct Case {
        int quality;
        ZavoDrawStatus status;
        float opacity;
        int type, alpha;
    };
    const Case cases[] = {
        {LDQ_IMAGES | LDQ_IMAGES_HQ, 0, 1.0f, 14, 255},
        {LDQ_IMAGES | LDQ_IMAGES_HQ, 0, 0.9999995f, 14, 255},
        {LDQ_IMAGES | LDQ_IMAGES_HQ, 0, 0.5f, 14, 128},
        {LDQ_IMAGES | LDQ_IMAGES_HQ, 1, 1.0f, 12, 255},  // interacting: the quick filler
        {LDQ_IMAGES, 0, 1.0f, 12, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " status " << c.status << " opacity "
                                        << c.opacity);
        // Masked, so that the smooth filler too takes its polygons through DrawPoly.
        const QualityFlagsScope quality(c.quality | LDQ_MASKING);
        scene.layer->fAlpha.SetValue(0, c.opacity);
        Canvas canvas;
        canvas.g.PushMask(true);
        canvas.Draw(scene.layer, &scene.doc, 0, c.status);
        ASSERT_EQ(canvas.g.polys.size(), 1u);
        EXPECT_EQ(canvas.g.polys[0].type, c.type);
        EXPECT_EQ(canvas.g.polys[0].alpha, c.alpha);
        EXPECT_EQ(canvas.g.fTexture.fPixels, nullptr) << "the context's texture is put back";
    }
}

TEST(ZavoLayerCache, MaskingModesSetTheDrawMode)
{
    MeshScene scene;
    AddRectangle(scene, 1.0f, 0.6f);
    scene.layer->CacheLayerImage(0, 64, 128, true);
    class ModeRecorder : public XGraphics {
    public:
        bool DrawPoly(PF_poly* poly, bool normalised) override
        {
            mode = fDrawMode;
            return XGraphics::DrawPoly(poly, normalised);
        }
        unsigned int mode = 0;
    };
    const unsigned int expected[] = {4, 1, 12, 20, 8, 16, 12, 8, 4};
    for (int masking = 0; masking <= 8; ++masking) {
        for (bool maskingShown : {true, false}) {
            const QualityFlagsScope quality(LDQ_IMAGES | (maskingShown ? LDQ_MASKING : 0));
            scene.layer->fMasking = masking;
            PF_BaseImage image;
            ASSERT_EQ(image.Initialize(64, 64, 32), 0);
            ModeRecorder g;
            g.SetViewMode(2);
            ASSERT_EQ(g.AttachToImage(&image), 0);
            g.ResetTransformMatrix();
            g.PushMask(true);  // without a mask level the context paints plainly
            ZavoLayerDrawMode mode = 0;
            scene.layer->DrawMeWithCachedImage(&scene.doc, &g, nullptr, &mode, nullptr, nullptr, nullptr);
            EXPECT_EQ(g.mode, maskingShown ? expected[masking] : 1u) << "masking " << masking;
            EXPECT_EQ(g.fDrawMode, 1u);
        }
    }
}

TEST(ZavoLayerCache, TheDistortionLinkResolvesOnceAndForgetsItself)
{
    MeshScene scene;
    auto* other = new MeshLayer();
    scene.doc.AddLayer(other);
    scene.layer->fDistortionLayerUUID = other->fUUID;
    EXPECT_EQ(scene.layer->GetDistortionMeshLayer(), other);

    // A layer gone from the document is dropped; a UUID naming none stays to be looked up again.
    ASSERT_TRUE(scene.doc.Root()->RemoveLayer(other, true));
    std::unique_ptr<ZavoLayer> removed(other);
    EXPECT_EQ(scene.layer->GetDistortionMeshLayer(), nullptr);
    EXPECT_FALSE(scene.layer->fDistortionLayerUUID.IsEmpty());

    // A layer naming itself loses the link for good.
    scene.layer->fDistortionLayerUUID = scene.layer->fUUID;
    EXPECT_EQ(scene.layer->GetDistortionMeshLayer(), nullptr);
    EXPECT_TRUE(scene.layer->fDistortionLayerUUID.IsEmpty());
    EXPECT_EQ(scene.layer->GetDistortionMeshLayer(), nullptr);

    // While a snapshot is restored the link is left as it is.
    scene.layer->fDistortionMeshLayer = other;
    scene.doc.fRestoringState = true;
    EXPECT_EQ(scene.layer->GetDistortionMeshLayer(), other);
    scene.doc.fRestoringState = false;
    scene.layer->fDistortionMeshLayer = nullptr;
}

}  // namespace
