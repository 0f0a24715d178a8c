// The image layer on the editing canvas, drawn in software: what each draw
// mode shows, opacity, masking, fading, mirrored copies, the overlay's box,
// origin and tracking points, the warp mesh and the state the context is
// given back in.
#include "imagelayertestsupport.h"
#include "grouplayer.h"
#include "pf_imageops.h"
#include "particlelayer.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;
const rgb_color kWhite{255, 255, 255, 255};

// The application settings the canvas reads, set for each test and put back.
class ImageLayerDraw : public testing::Test {
protected:
    void SetUp() override
    {
        fQuality = ZavoGlobals::QualityFlags;
        fElem = ZavoGlobals::ElemCol;
        fInac = ZavoGlobals::InacCol;
        fSel = ZavoGlobals::SelCol;
        fBack = ZavoGlobals::BackCol;
        ZavoGlobals::QualityFlags = 0xFFE & ~LDQ_GRAY_UNSELECTED & ~LDQ_ANTIALIASING;
        ZavoGlobals::ElemCol = {0, 0, 255, 255};
        ZavoGlobals::InacCol = {255, 0, 0, 255};
        ZavoGlobals::SelCol = {0, 200, 0, 255};
        ZavoGlobals::BackCol = {100, 150, 200, 255};
        ZavoGlobals::OnionSkinColor = {255, 0, 0, 255};
        ZavoGlobals::OnionSkinOpacity = 1.0f;
    }
    void TearDown() override
    {
        ZavoGlobals::QualityFlags = fQuality;
        ZavoGlobals::ElemCol = fElem;
        ZavoGlobals::InacCol = fInac;
        ZavoGlobals::SelCol = fSel;
        ZavoGlobals::BackCol = fBack;
    }

private:
    int fQuality = 0;
    rgb_color fElem{}, fInac{}, fSel{}, fBack{};
};

// A document of kWidth x kHeight with one image layer of the pattern picture,
// drawn onto white through a software context.
struct Canvas {
    Canvas(int pictureWidth, int pictureHeight)
    {
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        const std::string path = WritePicture(folder, "picture.png", pictureWidth, pictureHeight);
        layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->fSamplingMode = 0;
        layer->SetSourceImage(path.c_str());
        doc.SetSelLayer(layer, false, false);
        EXPECT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
    }
    void Clear()
    {
        PF_ImageOps::Clear(&target, kWhite);
        (void)g.AttachToImage(&target);
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        g.BeginDraw();
    }
    // Draws the layer over white in `mode`; `current` is the canvas's current layer.
    void Draw(int mode, int status = 0, ZavoLayer* current = nullptr, ImageLayer* which = nullptr)
    {
        Clear();
        DrawAgain(mode, status, current, which);
    }
    void DrawAgain(int mode, int status = 0, ZavoLayer* current = nullptr, ImageLayer* which = nullptr)
    {
        ImageLayer* drawn = which ? which : layer;
        doc.SetCurFrame(doc.CurrentFrame(), false, kMuteHonoured);
        drawn->DrawMe(&doc, &g, &target, &mode, current ? current : drawn, &status, nullptr);
    }
    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(target.ReadColor(x, y, &c));
        return c;
    }
    int NonWhite() const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += !(At(x, y) == kWhite);
        return n;
    }

    ScratchFolder folder;
    ZavoDoc doc;
    ImageLayer* layer;
    PF_BaseImage target;
    XGraphics g;
};

rgb_color Pattern(int x, int y)
{
    return rgb_color{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>((x + y) * 3), 255};
}

int Distance(rgb_color a, rgb_color b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// The context's textured polygons spread the texture over the span between
// the edges, so a texel may land one pixel off: the pixel shows the texel of
// (x, y) or of one of its neighbours.
testing::AssertionResult ShowsTexel(const rgb_color& drawn, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (drawn == Pattern(x + dx, y + dy))
                return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << int(drawn.r) << " " << int(drawn.g) << " " << int(drawn.b)
                                       << " " << int(drawn.a) << " is no texel near " << x << ", " << y;
}

// The colour of texel (x, y) or a neighbour's, mixed half and half with white.
testing::AssertionResult ShowsHalfTexel(const rgb_color& drawn, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const rgb_color p = Pattern(x + dx, y + dy);
            const rgb_color half{static_cast<uint8_t>((p.r + 255) / 2), static_cast<uint8_t>((p.g + 255) / 2),
                                 static_cast<uint8_t>((p.b + 255) / 2), 255};
            if (Distance(drawn, half) <= 1)
                return testing::AssertionSuccess();
        }
    return testing::AssertionFailure() << "pixel " << int(drawn.r) << " " << int(drawn.g) << " " << int(drawn.b)
                                       << " is no half texel near " << x << ", " << y;
}

// A sequence of three 8 x 8 pictures, as a source joins them.
std::string ThreeFrameSequence(const ScratchFolder& folder)
{
    std::string joined;
    for (int i = 0; i < 3; ++i)
        joined += (i ? "|" : "") + WritePicture(folder, "f" + std::to_string(100 + i) + ".png", 8, 8);
    return joined;
}

}  // namespace

// A picture the size of the frame shows every pixel as it is in each of the
// modes that draw the picture, and the context leaves as it came.
TEST_F(ImageLayerDraw, PictureModesShowEveryPixelAndGiveTheContextBack)
{
    Canvas canvas(kWidth, kHeight);
    for (int mode : {0, 1, 3, 4, 6, 7}) {
        SCOPED_TRACE(mode);
        for (int status : {0, 1}) {
            canvas.Draw(mode, status);
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    wrong += !ShowsTexel(canvas.At(x, y), x, y);
            EXPECT_EQ(wrong, 0) << "status " << status;
            EXPECT_EQ(canvas.g.fMatrixIndex, 0);
            EXPECT_EQ(canvas.g.fDrawMode, 1u);
            EXPECT_FALSE(canvas.g.fTint);
        }
    }
    EXPECT_TRUE(canvas.layer->WarpMesh().empty()) << "a flat picture needs no mesh";
}

TEST_F(ImageLayerDraw, ModesThatDrawNothing)
{
    Canvas canvas(kWidth, kHeight);
    canvas.Draw(5);
    EXPECT_EQ(canvas.NonWhite(), 0) << "mode 5";
    ImageLayer other;
    canvas.Draw(9, 0, &other);
    EXPECT_EQ(canvas.NonWhite(), 0) << "mode 9 draws only the current layer";
    canvas.Draw(9, 0, canvas.layer);
    EXPECT_TRUE(ShowsTexel(canvas.At(10, 10), 10, 10)) << "mode 9 of the current layer";
    canvas.layer->fQualityFlags &= ~(LDQ_IMAGES | LDQ_IMAGES_HQ);
    canvas.Draw(1);
    EXPECT_EQ(canvas.NonWhite(), 0) << "the layer shows no images";
    EXPECT_EQ(canvas.g.fDrawMode, 1u);
}

// The final render and the canvas agree on a turned, shifted picture.
TEST_F(ImageLayerDraw, TurnedPictureMatchesTheFinalRender)
{
    Canvas canvas(40, 30);
    canvas.layer->fRotationZ.SetValue(0, 0.6f);
    canvas.layer->fTranslation.SetValue(0, PF_Vector3(0.3f, -0.2f, 0.0f));
    canvas.Draw(1);
    PF_BaseImage rendered, work;
    ASSERT_EQ(rendered.Initialize(kWidth, kHeight, 32), 0);
    ASSERT_EQ(work.Initialize(kWidth, kHeight, 32), 0);
    PF_ImageOps::Clear(&rendered, kWhite);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&rendered), 0);
    g.ResetTransformMatrix();
    ZavoRenderOptions options;
    canvas.layer->RenderMe(&canvas.doc, &g, &rendered, &work, 0, &options);
    int drawn = 0, differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            rgb_color r{};
            ASSERT_TRUE(rendered.ReadColor(x, y, &r));
            drawn += !(r == kWhite);
            differ += Distance(r, canvas.At(x, y)) > 7;  // one texel of the pattern apart
        }
    EXPECT_GT(drawn, 40 * 30 / 2);
    // What differs lies along the edges, where the two rasterisers cover
    // pixels differently, and where a texel lands one pixel off.
    EXPECT_LT(differ, drawn / 8) << drawn;
}

// With the "smooth images" quality and an idle canvas, opacity blends the
// picture; while the user interacts, texels are drawn opaque.
TEST_F(ImageLayerDraw, OpacityBlendsOnlyInTheSmoothPolygonMode)
{
    Canvas canvas(kWidth, kHeight);
    canvas.layer->fAlpha.SetValue(0, 0.5f);
    canvas.Draw(1, 0);
    for (const PF_Point& p : {PF_Point(5, 5), PF_Point(60, 40), PF_Point(100, 70)})
        EXPECT_TRUE(ShowsHalfTexel(canvas.At(p.x, p.y), p.x, p.y));
    canvas.Draw(1, 1);
    EXPECT_TRUE(ShowsTexel(canvas.At(60, 40), 60, 40));
    // Onion skins multiply the opacity by the onion's own.
    canvas.layer->fAlpha.SetValue(0, 1.0f);
    ZavoGlobals::OnionSkinOpacity = 0.5f;
    canvas.Draw(8, 0);
    EXPECT_TRUE(ShowsHalfTexel(canvas.At(60, 40), 60, 40));
}

// Onion skins with images off show the onion-coloured box of a layer that
// passes the overlay test, and nothing of one that does not.
TEST_F(ImageLayerDraw, OnionSkinWithImagesOffDrawsTheBox)
{
    Canvas canvas(40, 40);
    ZavoGlobals::QualityFlags &= ~LDQ_IMAGES;
    canvas.Draw(8);
    // The picture is 40 pixels square at the frame's centre: its edges at x 40 and 80.
    int red = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const rgb_color c = canvas.At(x, y);
            if (c == kWhite)
                continue;
            EXPECT_GT(c.r, c.b) << x << "," << y;
            const bool nearEdge = std::abs(x - 40) <= 2 || std::abs(x - 80) <= 2 || std::abs(y - 20) <= 2 ||
                                  std::abs(y - 60) <= 2;
            EXPECT_TRUE(nearEdge) << x << "," << y;
            ++red;
        }
    EXPECT_GT(red, 4 * 40);
    canvas.layer->fQualityFlags &= ~LDQ_WIREFRAME;
    ImageLayer* other = new ImageLayer;
    canvas.doc.AddLayer(other);
    canvas.doc.SetSelLayer(other, false, false);
    canvas.Draw(8);
    EXPECT_EQ(canvas.NonWhite(), 0) << "neither current nor asking for paths";
}

// The overlay pass: the box in the element colour, the origin marker, and a
// selected tracking point's cross in the selection colour; no picture.
TEST_F(ImageLayerDraw, OverlayShowsBoxOriginAndTrackingPoints)
{
    Canvas canvas(40, 40);
    canvas.layer->fOrigin = PF_Vector2(0.25f, 0.0f);  // 10 pixels right of the centre
    TrackingPoint* point = canvas.layer->AddTrackingPoint(PF_Vector2(10.0f, 30.0f), 0);  // picture pixels
    ASSERT_NE(point, nullptr);
    point->fSelected = true;
    point->fCompareRadius = 2;
    point->fSearchRadius = 10;
    canvas.Draw(2);
    EXPECT_EQ(canvas.At(60, 20), ZavoGlobals::ElemCol) << "top edge";
    EXPECT_EQ(canvas.At(40, 40), ZavoGlobals::ElemCol) << "left edge";
    EXPECT_EQ(canvas.At(65, 45), kWhite) << "no picture";
    // The origin's horizontal arrow runs 4 pixels either side of (70, 40).
    EXPECT_GT(canvas.At(67, 40).r, 200);
    EXPECT_LT(canvas.At(67, 40).g, 120);
    // The point's centre is picture pixel (10, 30): frame pixel (50, 50); its
    // cross reaches the search radius (10 pixels), between the two rings.
    const rgb_color cross = canvas.At(50, 56);
    EXPECT_GT(cross.g, 100) << int(cross.r) << " " << int(cross.g) << " " << int(cross.b);
    EXPECT_LT(cross.r, 100);
    // A point that starts after the current frame is not drawn.
    point->fStartFrame = 5;
    canvas.Draw(2);
    EXPECT_EQ(canvas.At(50, 56), kWhite);
    EXPECT_EQ(canvas.At(44, 50), kWhite);
}

// Of a picture with many tracking points the overlay marks the first 256 its
// frame shows, in list order; a point not shown at the frame takes no place.
TEST_F(ImageLayerDraw, TheOverlayMarksTheFirstTrackingPointsOnly)
{
    Canvas canvas(40, 40);
    auto add = [&](float x, float y) {
        TrackingPoint* point = canvas.layer->AddTrackingPoint(PF_Vector2(x, y), 0);
        point->fCompareRadius = 1;
        point->fSearchRadius = 3;
        return point;
    };
    add(10.0f, 30.0f)->fStartFrame = 5;
    for (int i = 0; i < 255; ++i)
        add(10.0f, 10.0f);
    add(30.0f, 10.0f);
    add(30.0f, 30.0f);
    canvas.Draw(2);
    EXPECT_FALSE(canvas.At(50, 30) == kWhite) << "the first point";
    EXPECT_FALSE(canvas.At(70, 30) == kWhite) << "the 256th shown";
    EXPECT_EQ(canvas.At(70, 50), kWhite) << "the 257th shown";
    EXPECT_EQ(canvas.At(50, 50), kWhite) << "not shown at this frame";
}

// Masking: a layer that adds itself to the mask invisibly, then a masked one
// that shows only inside it.
TEST_F(ImageLayerDraw, MaskedLayerShowsInsideTheMaskOnly)
{
    Canvas canvas(kWidth, kHeight);
    ZavoGlobals::QualityFlags |= LDQ_MASKING;
    auto* small = new ImageLayer;
    canvas.doc.AddLayer(small);
    small->SetSourceImage(WritePicture(canvas.folder, "small.png", 20, 20).c_str());
    small->fMasking = MM_CLEAR_ADD_MASK_INVIS;
    canvas.layer->fMasking = MM_MASKED;
    canvas.Clear();
    canvas.g.PushMask(false);
    canvas.DrawAgain(1, 0, nullptr, small);
    EXPECT_EQ(canvas.NonWhite(), 0) << "an invisible mask draws nothing";
    canvas.DrawAgain(1, 0, nullptr, canvas.layer);
    EXPECT_TRUE(ShowsTexel(canvas.At(60, 40), 60, 40)) << "inside the small picture";
    EXPECT_EQ(canvas.At(10, 10), kWhite) << "outside it";
    EXPECT_EQ(canvas.At(49, 29), kWhite);
    EXPECT_TRUE(ShowsTexel(canvas.At(51, 31), 51, 31));
    canvas.g.PopMask();
}

// Unwrapped, the picture is mirrored about its edges into eight copies.
TEST_F(ImageLayerDraw, UnwrappedPictureIsMirroredAroundIt)
{
    Canvas canvas(40, 40);
    canvas.layer->fUnwrapped = true;
    canvas.Draw(1);
    // The picture covers x 40..79, y 20..59; the right copy mirrors column c to 119 - c.
    for (int k : {2, 10, 30}) {
        EXPECT_TRUE(ShowsTexel(canvas.At(80 + k, 30), 39 - k, 10)) << "right " << k;
        EXPECT_TRUE(ShowsTexel(canvas.At(39 - k, 30), k, 10)) << "left " << k;
    }
    EXPECT_TRUE(ShowsTexel(canvas.At(50, 19 - 5), 10, 5)) << "top";
    EXPECT_TRUE(ShowsTexel(canvas.At(39 - 4, 19 - 5), 4, 5)) << "top-left";
}

// Fading unselected layers: the texels greyed towards the background colour.
TEST_F(ImageLayerDraw, UnselectedLayersFadeTowardsTheBackground)
{
    Canvas canvas(kWidth, kHeight);
    ZavoGlobals::QualityFlags |= LDQ_GRAY_UNSELECTED;
    canvas.Draw(1);
    EXPECT_TRUE(ShowsTexel(canvas.At(60, 40), 60, 40)) << "the current layer stays";
    auto* other = new ImageLayer;
    canvas.doc.AddLayer(other);
    canvas.doc.SetSelLayer(other, false, false);
    canvas.Draw(1);
    const rgb_color p = Pattern(60, 40);
    const int grey = (p.r + p.g + p.b) / 3;
    const rgb_color back = ZavoGlobals::BackCol;
    const rgb_color expected{static_cast<uint8_t>((192 * back.r + 63 * grey + 127) / 255),
                             static_cast<uint8_t>((192 * back.g + 63 * grey + 127) / 255),
                             static_cast<uint8_t>((192 * back.b + 63 * grey + 127) / 255), 255};
    EXPECT_LE(Distance(canvas.At(60, 40), expected), 2);
    EXPECT_FALSE(canvas.g.fTint);
    canvas.layer->fSecondarySelection = true;
    canvas.Draw(1);
    EXPECT_TRUE(ShowsTexel(canvas.At(60, 40), 60, 40)) << "secondarily selected";
}

// A picture seen in perspective is drawn through the warp mesh, flat copies
// inside a particle layer through the quad.
TEST_F(ImageLayerDraw, PerspectiveUsesTheWarpMesh)
{
    Canvas canvas(40, 40);
    canvas.layer->fRotationY.SetValue(0, 0.5f);
    canvas.Draw(1);
    EXPECT_TRUE(canvas.layer->fWarpMeshActive);
    EXPECT_EQ(canvas.layer->WarpMesh().size(), 21u * 21u);
    EXPECT_GT(canvas.NonWhite(), 300);
    canvas.layer->fRotationY.SetValue(0, 0.0f);
    canvas.Draw(1);
    EXPECT_TRUE(canvas.layer->WarpMesh().empty());
    EXPECT_TRUE(ShowsTexel(canvas.At(60, 40), 20, 20));
}

// Unwrapped and seen in perspective, the warp mesh is mirrored into the same
// eight copies as the flat picture, and the picture itself is drawn once: a
// half-transparent one stays half-transparent.
TEST_F(ImageLayerDraw, AnUnwrappedWarpMeshIsMirroredAroundIt)
{
    Canvas canvas(40, 40);
    canvas.layer->fRotationY.SetValue(0, 0.3f);
    canvas.layer->fAlpha.SetValue(0, 0.5f);
    canvas.Draw(1);
    const rgb_color single = canvas.At(60, 40);
    canvas.layer->fUnwrapped = true;
    canvas.Draw(1);
    ASSERT_EQ(canvas.layer->WarpMesh().size(), 21u * 21u);
    EXPECT_LE(Distance(canvas.At(60, 40), single), 1) << "the picture drawn once";
    for (const PF_Point& p : {PF_Point(20, 40), PF_Point(100, 40), PF_Point(60, 10), PF_Point(60, 70)})
        EXPECT_FALSE(canvas.At(p.x, p.y) == kWhite) << "a copy at " << p.x << ", " << p.y;
}

// A movie frame outside the movie draws nothing and gives the matrix back.
TEST_F(ImageLayerDraw, MovieFrameOutsideTheMovieDrawsNothing)
{
    ScratchFolder folder;
    Canvas canvas(8, 8);
    canvas.layer->SetSourceImage(ThreeFrameSequence(folder).c_str());
    ASSERT_TRUE(canvas.layer->fIsMovie);
    canvas.doc.SetCurFrame(1, false, kMuteHonoured);
    canvas.Draw(1);
    EXPECT_GT(canvas.NonWhite(), 0);
    canvas.doc.SetCurFrame(10, false, kMuteHonoured);
    canvas.Draw(1);
    EXPECT_EQ(canvas.NonWhite(), 0);
    EXPECT_EQ(canvas.g.fMatrixIndex, 0);
    EXPECT_EQ(canvas.g.fDrawMode, 1u);
}

// Before a movie starts it shows nothing, on the canvas as in the render, also
// when a group around it moves it later at the document's first frame.
TEST_F(ImageLayerDraw, AMovieBeforeItsStartInALaterGroupDrawsNothing)
{
    ScratchFolder folder;
    Canvas canvas(8, 8);
    canvas.layer->SetSourceImage(ThreeFrameSequence(folder).c_str());
    auto* group = new GroupLayer;
    canvas.doc.AddLayer(group);
    canvas.doc.Root()->RemoveLayer(canvas.layer, true);
    group->AddLayer(canvas.layer);
    group->SetTimingOffset(-5);
    canvas.doc.SetCurFrame(0, false, kMuteHonoured);
    ASSERT_LT(canvas.layer->CurMovieFrame(), 0);
    canvas.Draw(1);
    EXPECT_EQ(canvas.NonWhite(), 0);
    EXPECT_EQ(canvas.g.fMatrixIndex, 0);
    PF_BaseImage frame, work;
    ASSERT_EQ(frame.Initialize(kWidth, kHeight, 32), 0);
    ASSERT_EQ(work.Initialize(kWidth, kHeight, 32), 0);
    PF_ImageOps::Clear(&frame, kWhite);
    XGraphics g;
    ASSERT_EQ(g.AttachToImage(&frame), 0);
    g.SetViewMode(2);
    g.ResetTransformMatrix();
    ZavoRenderOptions options;
    g.BeginDraw();
    canvas.layer->RenderMe(&canvas.doc, &g, &frame, &work, 0, &options);
    g.EndDraw();
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            rgb_color c{};
            ASSERT_TRUE(frame.ReadColor(x, y, &c));
            drawn += c != kWhite;
        }
    EXPECT_EQ(drawn, 0) << "the render";
}

// Drawn into a 16-bit image, a movie's frames are read at 16 bits, which hold
// no alpha: a movie stored premultiplied shows as the same movie stored plain.
TEST_F(ImageLayerDraw, APremultipliedMovieDrawnAtSixteenBitsShowsAsAPlainOne)
{
    ScratchFolder folder;
    std::string joined;
    for (int frame = 0; frame < 2; ++frame) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(kWidth, kHeight, 32), 0);
        PF_ImageOps::Clear(&image, rgb_color{40, static_cast<uint8_t>(60 + 50 * frame), 90, 128});
        const std::string path = folder.File("m" + std::to_string(frame) + ".png");
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        joined += (frame ? "|" : "") + path;
    }
    PF_BaseImage drawn[2];
    for (const bool premultiplied : {false, true}) {
        ZavoDoc doc;
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        auto* layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->SetSourceImage(joined.c_str());
        layer->fPremultipliedMovie = premultiplied;
        doc.SetCurFrame(2, false, kMuteHonoured);
        PF_BaseImage& target = drawn[premultiplied];
        ASSERT_EQ(target.Initialize(kWidth, kHeight, 16), 0);
        PF_ImageOps::Clear(&target, kWhite);
        XGraphics g;
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        g.BeginDraw();
        int mode = 1, status = 0;
        layer->DrawMe(&doc, &g, &target, &mode, layer, &status, nullptr);
        EXPECT_EQ(layer->Image()->fDepth, 16);
    }
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            rgb_color plain{}, premultiplied{};
            ASSERT_TRUE(drawn[0].ReadColor(x, y, &plain));
            ASSERT_TRUE(drawn[1].ReadColor(x, y, &premultiplied));
            differ += !(plain == premultiplied);
        }
    EXPECT_EQ(differ, 0);
    rgb_color centre{};
    ASSERT_TRUE(drawn[0].ReadColor(kWidth / 2, kHeight / 2, &centre));
    EXPECT_NE(centre, kWhite) << "the second frame is drawn";
}

// Through a smart warp, the canvas follows the warp's quad and ignores the
// crop without forgetting it.
TEST_F(ImageLayerDraw, SmartWarpKeepsTheCrop)
{
    Canvas canvas(40, 30);
    MeshLayer* warp = AddWarpQuad(canvas.doc, canvas.layer->fWidth / 2, canvas.layer->fHeight / 2, 0.25f);
    canvas.layer->fDistortionMeshLayer = warp;
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.0f, 0.0f, 0.0f);
    crop.fMax = PF_Vector3(0.5f, 1.0f, 0.0f);
    canvas.layer->SetCroppingBounds(crop);
    canvas.doc.SetCurFrame(1, false, kMuteHonoured);
    canvas.Draw(1);
    EXPECT_TRUE(canvas.layer->fImageCropped);
    EXPECT_TRUE(warp->fUsedAsDistortionMesh);
    // The picture spans x 40..79 and y 25..54 at rest; at frame 1 the quad
    // stands 0.25 units (10 pixels) to the right, the whole picture with it.
    EXPECT_EQ(canvas.At(45, 40), kWhite);
    EXPECT_LE(Distance(canvas.At(70, 40), Pattern(20, 15)), 14);
    EXPECT_LE(Distance(canvas.At(87, 40), Pattern(37, 15)), 14) << "the cropped-away half shows";
}

// The canvas redraws after a layer was deleted without evaluating the document
// again: a picture whose smart-warp layer was the deleted one draws flat and
// never reaches the layer.
TEST_F(ImageLayerDraw, APictureOutlivingItsSmartWarpLayerDrawsFlat)
{
    Canvas canvas(40, 30);
    MeshLayer* warp = AddWarpQuad(canvas.doc, canvas.layer->fWidth / 2, canvas.layer->fHeight / 2, 0.25f);
    canvas.layer->fDistortionMeshLayer = warp;
    canvas.doc.SetCurFrame(1, false, kMuteHonoured);
    canvas.Draw(1);
    ASSERT_EQ(canvas.At(45, 40), kWhite) << "drawn through the moved quad";
    ASSERT_TRUE(canvas.doc.Root()->RemoveLayer(warp, true));
    const std::unique_ptr<MeshLayer> removed(warp);
    removed->fUsedAsDistortionMesh = false;
    canvas.Clear();
    int mode = 1, status = 0;
    canvas.layer->DrawMe(&canvas.doc, &canvas.g, &canvas.target, &mode, canvas.layer, &status, nullptr);
    EXPECT_FALSE(removed->fUsedAsDistortionMesh);
    EXPECT_TRUE(ShowsTexel(canvas.At(45, 40), 5, 15));
}

// The canvas redraws a picture given another source without evaluating the
// document again: seen in perspective, it shows at the new picture's size at
// once, as a layer made with that picture does.
TEST_F(ImageLayerDraw, APerspectivePictureGivenAnotherSourceShowsAtItsNewSize)
{
    Canvas wide(80, 20);
    wide.layer->fRotationY.SetValue(0, 0.3f);
    wide.Draw(1);
    Canvas canvas(30, 40);
    canvas.layer->fRotationY.SetValue(0, 0.3f);
    canvas.Draw(1);
    ASSERT_FALSE(canvas.layer->WarpMesh().empty());
    canvas.layer->SetSourceImage(WritePicture(canvas.folder, "wide.png", 80, 20).c_str());
    canvas.Clear();
    int mode = 1, status = 0;
    canvas.layer->DrawMe(&canvas.doc, &canvas.g, &canvas.target, &mode, canvas.layer, &status, nullptr);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += !(canvas.At(x, y) == wide.At(x, y));
    EXPECT_EQ(differing, 0);
}
