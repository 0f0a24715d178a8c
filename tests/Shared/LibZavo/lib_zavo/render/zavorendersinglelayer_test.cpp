/*
 * Checks that RenderSingleLayerToImage gives one layer an image of the right size and leaves the
 * layer and its document as they were. BoxLayer stands in for a real layer: a test sets its
 * bounds, adds it to an otherwise empty document and renders it, and the bounds decide the size to
 * expect. What the drawing saw comes back through static members that are not reset between tests,
 * so a test that counts drawings reads the counter before the call and compares afterwards. Bounds
 * that are empty or not finite must still succeed, with an 8 by 8 clear image.
 */
#include "zavorendersinglelayer.h"

#include "pf_baseimage.h"
#include "pf_bbox.h"
#include "rendertestsupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A layer with the bounds it is given that covers its whole image with
// half-transparent red, premultiplied.
class BoxLayer : public FrameLayer {
public:
    ZavoLayer* Clone() const override { return new BoxLayer(*this); }
    PF_BBox Bounds(int, bool) override { return fBox; }
    void RenderMe(ZavoDoc* doc, XGraphics*, const PF_image* target, const PF_image*, int, ZavoRenderOptions*) override
    {
        ++fDrawn;
        fRenderedFps = doc->Fps();
        for (int y = 0; y < target->fHeight; ++y) {
            // Rows are stepped by fRowBytes, not by four times the width, so padding at a row's
            // end does no harm.
            uint8_t* p = target->fPixels + static_cast<size_t>(y) * target->fRowBytes;
            for (int x = 0; x < target->fWidth; ++x, p += 4) {
                // Alpha comes first, then red. Premultiplied red may not exceed alpha, and 100
                // stays under 128.
                p[0] = 128;
                p[1] = 100;
                p[2] = 0;
                p[3] = 0;
            }
        }
    }
    PF_BBox fBox;
    // Static, so that drawing a copy made by Clone counts in the same place as drawing the layer
    // itself.
    static int fDrawn;
    static float fRenderedFps;

protected:
    using FrameLayer::FrameLayer;
};
int BoxLayer::fDrawn = 0;
float BoxLayer::fRenderedFps = 0.0f;

}  // namespace

TEST(ZavoRenderSingleLayer, ImageSizeFollowsTheLayersShape)
{
    // Two units wide and, with the headroom added above, one unit high.
    const float height = 1.0f - 1.0f / 15.0f;
    // The box is 2 to 1, so a longest side of 128 gives 128 by 64. That already meets a smallest
    // side of 16; a smallest side of 100 makes the image grow to 200 by 100, past the 128 asked
    // for.
    const struct {
        float minSize;
        int width, height;
    } kCases[] = {{16.0f, 128, 64}, {100.0f, 200, 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.minSize);
        auto doc = MakeFrameDocument(64, 64, 0);
        auto* layer = new BoxLayer;
        layer->fBox.AccumulatePoint(PF_Vector3(-1.0f, 0.0f, 0.0f));
        layer->fBox.AccumulatePoint(PF_Vector3(1.0f, height, 0.0f));
        // A place away from the origin, so that a render which moves the layer and does not put it
        // back is noticed below.
        layer->fTranslation.SetValue(0, PF_Vector3(3.0f, 4.0f, 0.0f));
        doc->AddLayer(layer);
        // Differs from the 5 passed to the render, so a document left at that frame would fail the
        // check on CurrentFrame.
        doc->SetCurFrame(2, false, kMuteHonoured);
        const rgb_color back = doc->fBackCol;
        const GroupLayer* parent = layer->Parent();
        PF_BaseImage image;
        const int drawn = BoxLayer::fDrawn;
        EXPECT_EQ(RenderSingleLayerToImage(layer, 5, &image, 128, false, false, c.minSize, false, 0.0f), 0);
        EXPECT_EQ(image.fWidth, c.width);
        EXPECT_EQ(image.fHeight, c.height);
        EXPECT_EQ(BoxLayer::fDrawn, drawn + 1);
        // Straight colour after the render: 100 at alpha 128 is 199.
        EXPECT_EQ(image.fPixels[0], 128);
        // 100 * 255 / 128 is 199.2, which becomes 199.
        EXPECT_EQ(image.fPixels[1], 199);
        // The caller's layer and document are as they were.
        EXPECT_EQ(doc->CountLayers(), 1);
        EXPECT_EQ(layer->Parent(), parent);
        EXPECT_EQ(doc->Layer(0), layer);
        EXPECT_EQ(doc->CurrentFrame(), 2);
        EXPECT_FLOAT_EQ(layer->fTranslation.value.x, 3.0f);
        EXPECT_EQ(doc->fBackCol.a, back.a);
    }
}

// The layer is drawn at its own document's frame rate, which times movies and
// simulations, and once: the stereo views of its document are not taken over.
TEST(ZavoRenderSingleLayer, TheLayerRendersWithItsDocumentsFrameRateInOneView)
{
    auto doc = MakeFrameDocument(64, 64, 0);
    doc->fFps = 30.0f;
    doc->fStereoMode = 2;
    doc->fStereoSeparation = 0.1f;
    auto* layer = new BoxLayer;
    layer->fBox.AccumulatePoint(PF_Vector3(-1.0f, -1.0f, 0.0f));
    layer->fBox.AccumulatePoint(PF_Vector3(1.0f, 1.0f, 0.0f));
    doc->AddLayer(layer);
    PF_BaseImage image;
    const int drawn = BoxLayer::fDrawn;
    EXPECT_EQ(RenderSingleLayerToImage(layer, 4, &image, 32, false, false, 0.0f, false, 0.0f), 0);
    // Drawing both stereo views would raise the count by two.
    EXPECT_EQ(BoxLayer::fDrawn, drawn + 1);
    EXPECT_EQ(BoxLayer::fRenderedFps, 30.0f);
    EXPECT_EQ(doc->fStereoMode, 2);
}

TEST(ZavoRenderSingleLayer, NothingToDrawGivesASmallClearImage)
{
    auto doc = MakeFrameDocument(64, 64, 0);
    // No point is added to fBox, so the bounds stay empty.
    auto* layer = new BoxLayer;
    doc->AddLayer(layer);
    PF_BaseImage image;
    EXPECT_EQ(RenderSingleLayerToImage(layer, 0, &image, 128, true, false, 16.0f, false, 0.0f), 0);
    EXPECT_EQ(image.fWidth, 8);
    EXPECT_EQ(image.fHeight, 8);
    // These 32 bytes are the eight four-byte pixels of the first row.
    for (int i = 0; i < 8 * 4; ++i)
        EXPECT_EQ(image.fPixels[i], 0);
}

TEST(ZavoRenderSingleLayer, BoundsWithoutAFiniteSizeGiveASmallClearImage)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // In the first two cases both corners are finite, but their distance, 6e38, is beyond the
    // largest float, about 3.4e38, and becomes infinite. Checking the corners alone would not
    // catch it.
    const struct {
        const char* what;
        PF_Vector3 low, high;
    } kCases[] = {
        {"wider than a float", PF_Vector3(-3e38f, 0, 0), PF_Vector3(3e38f, 1, 0)},
        {"taller than a float", PF_Vector3(0, -3e38f, 0), PF_Vector3(1, 3e38f, 0)},
        {"infinite", PF_Vector3(-inf, -inf, 0), PF_Vector3(inf, inf, 0)},
        {"NaN", PF_Vector3(nan, nan, 0), PF_Vector3(nan, nan, 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto doc = MakeFrameDocument(64, 64, 0);
        auto* layer = new BoxLayer;
        layer->fBox.fMin = c.low;
        layer->fBox.fMax = c.high;
        // The corners are written directly, without AccumulatePoint, so the box has to be marked
        // as filled by hand; otherwise this would only repeat the test of empty bounds.
        layer->fBox.fEmpty = false;
        doc->AddLayer(layer);
        PF_BaseImage image;
        const int drawn = BoxLayer::fDrawn;
        EXPECT_EQ(RenderSingleLayerToImage(layer, 0, &image, 128, false, false, 16.0f, false, 0.0f), 0);
        EXPECT_EQ(image.fWidth, 8);
        EXPECT_EQ(image.fHeight, 8);
        // The size is rejected before the layer is drawn at all.
        EXPECT_EQ(BoxLayer::fDrawn, drawn);
        for (int i = 0; i < 8 * 4; ++i)
            EXPECT_EQ(image.fPixels[i], 0);
    }
}

TEST(ZavoRenderSingleLayer, AFarWiderLayerStopsAtTheLongestSide)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Wide enough that keeping the smaller side would ask for gigabytes, or for
    // more pixels than an int holds.
    // A smallest side that is no number asks for nothing.
    const struct {
        // With a half width of 1e6 the box is 2,000,000 times as wide as its one unit of height,
        // so 16 pixels of height would ask for about 32 million of width; the limit of 16384 wins
        // over the smallest side. In the fourth case the requested size itself is over the limit.
        float halfWidth, size, minSize;
        int width;
    } kCases[] = {{1e6f, 128, 16.0f, 16384}, {1e12f, 128, 16.0f, 16384}, {1e30f, 128, 16.0f, 16384},
                  {1e3f, 1e9f, 16.0f, 16384}, {1e6f, 128, inf, 128},       {1e6f, 128, nan, 128}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.halfWidth << " " << c.size << " " << c.minSize);
        auto doc = MakeFrameDocument(64, 64, 0);
        auto* layer = new BoxLayer;
        layer->fBox.AccumulatePoint(PF_Vector3(-c.halfWidth, 0.0f, 0.0f));
        layer->fBox.AccumulatePoint(PF_Vector3(c.halfWidth, 1.0f, 0.0f));
        doc->AddLayer(layer);
        PF_BaseImage image;
        EXPECT_EQ(RenderSingleLayerToImage(layer, 0, &image, static_cast<int>(c.size), false, false, c.minSize,
                                           false, 0.0f),
                  0);
        EXPECT_EQ(image.fWidth, c.width);
        // At such proportions the height in scale would be far below one pixel, yet an image needs
        // at least one row.
        EXPECT_GE(image.fHeight, 1);
        EXPECT_LE(image.fHeight, 16);
    }
}
