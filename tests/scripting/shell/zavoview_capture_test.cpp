// Reading back what the view drew, in software: cropped to the camera frame
// when the whole frame is in view, opaque, and black before any drawing.
#include "zavoviewtest.h"

#include "pf_baseimage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ZavoViewCaptureTest : public ZavoViewTest {
protected:
    static bool AllOpaque(const PF_BaseImage& image)
    {
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                if (image.fPixels[y * image.fRowBytes + 4 * x] != 255)
                    return false;
        return true;
    }
    static rgb_color At(const PF_BaseImage& image, int x, int y)
    {
        const uint8_t* p = image.fPixels + y * image.fRowBytes + 4 * x;
        return rgb_color{p[1], p[2], p[3], p[0]};
    }
};

}  // namespace

TEST_F(ZavoViewCaptureTest, BeforeAnyDrawingTheImageIsSmallAndBlack)
{
    PF_BaseImage image;
    fView->CapturePixels(image, false);
    ASSERT_EQ(image.fWidth, 32);
    ASSERT_EQ(image.fHeight, 32);
    for (const PF_Point p : {PF_Point(0, 0), PF_Point(31, 31), PF_Point(15, 7)})
        EXPECT_EQ(At(image, p.x, p.y), (rgb_color{0, 0, 0, 255}));
}

// The frame outline lies on the crop's edges; its pen of 3 pixels reaches
// one pixel inside.
TEST_F(ZavoViewCaptureTest, AFittedFrameGivesExactlyItsPixels)
{
    fDoc->SetShape(1280, 720);
    fView->ResetView(2);  // zoom 0.9: the frame is 0.9 of the view's height
    PF_BaseImage image;
    fView->CapturePixels(image, false);
    EXPECT_NEAR(image.fHeight, std::lround(0.9 * kViewHeight) + 1, 1);
    EXPECT_NEAR(image.fWidth, std::lround(0.9 * kViewHeight * 1280.0 / 720.0) + 1, 1);
    EXPECT_TRUE(AllOpaque(image));
    constexpr rgb_color frame{152, 152, 203, 255};
    EXPECT_EQ(At(image, image.fWidth / 2, 0), frame);
    EXPECT_EQ(At(image, image.fWidth / 2, image.fHeight - 1), frame);
    EXPECT_EQ(At(image, 0, image.fHeight / 2), frame);
    EXPECT_EQ(At(image, image.fWidth - 1, image.fHeight / 2), frame);
    EXPECT_EQ(At(image, image.fWidth / 4, image.fHeight / 4), ZavoGlobals::BackCol);
}

TEST_F(ZavoViewCaptureTest, AFrameNotWhollyInViewGivesTheWholeView)
{
    fDoc->SetShape(1280, 720);
    const struct {
        const char* what;
        float zoom;
        PF_Vector2 pan;
        bool outside;
    } cases[] = {
        {"zoomed in", 3.0f, PF_Vector2(0.0f, 0.0f), false},
        {"panned half out", 0.5f, PF_Vector2(2.0f, 0.0f), false},
        {"outside view", 0.5f, PF_Vector2(0.0f, 0.0f), true},
    };
    for (const auto& c : cases) {
        fView->ResetView(2);
        if (c.outside)
            fView->SetOutsideView(0.1f, 0.2f, nullptr, nullptr);
        fView->SetViewTransform(c.zoom, c.pan, 0.0f);
        fView->DrawMe();
        PF_BaseImage image;
        fView->CapturePixels(image, false);
        EXPECT_EQ(image.fWidth, kViewWidth) << c.what;
        EXPECT_EQ(image.fHeight, kViewHeight) << c.what;
        EXPECT_TRUE(AllOpaque(image)) << c.what;
    }
}

// A transparent canvas colour still reads back opaque.
TEST_F(ZavoViewCaptureTest, EveryPixelComesBackOpaque)
{
    ZavoGlobals::BackCol = rgb_color{90, 80, 70, 0};
    fView->ResetView(2);
    PF_BaseImage image;
    fView->CapturePixels(image, false);
    EXPECT_TRUE(AllOpaque(image));
    EXPECT_EQ(At(image, image.fWidth / 4, image.fHeight / 4), (rgb_color{90, 80, 70, 255}));
}
