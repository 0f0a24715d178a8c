// The trace preview in its four modes and the import of the traced outlines,
// with the potrace program as the tracer.
#include "tracedlog.h"

#include "genericprogress.h"
#include "imagelayer.h"
#include "imagepreview.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_contentview_qt.h"
#include "pf_dynamictext.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_qtapplication_fixture.h"
#include "pf_radiobutton.h"
#include "pf_slider.h"
#include "pf_wnd.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

// Bytes a, r, g, b of a pixel.
const uint8_t* Pixel(const PF_image& image, int x, int y)
{
    // Rows are stepped by fRowBytes because a row may be longer than width * 4. The cast makes the
    // product pointer-sized before it is added. The coordinates are not checked, so x and y must
    // lie inside the image.
    return image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + x * 4;
}

class TraceDlogTest : public PF_QtApplicationTest {
protected:
    // The dialog's settings are statics that outlive each dialog, and a test that ends with OK or
    // sets them itself would pass them on to the next. Each test therefore starts from black and
    // white at threshold 128.
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        TraceDlog::gTraceMode = TraceDlog::kBlackAndWhite;
        TraceDlog::gOutlines = true;
        TraceDlog::gThreshold = 128;
        TraceDlog::gNoiseReduction = 0;
        TraceDlog::gMinMax = 0;
    }

    // An image layer "Logo" whose picture `paint` fills (opaque white first).
    ImageLayer* AddPicture(int width, int height, const std::function<void(PF_BaseImage&)>& paint)
    {
        // The picture goes through a real PNG file, because the layer takes its image by path. The
        // callers get a layer that is already in fDoc and current, so a later change of SelLayer()
        // shows that a trace made a new one.
        PF_BaseImage picture;
        EXPECT_EQ(picture.Initialize(width, height, 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&picture, rgb_color{255, 255, 255, 255});
        paint(picture);
        // The counter gives each picture of a test its own file, picture1.png, picture2.png and so
        // on, so a second call does not overwrite the source of an earlier layer.
        const std::string path = At("picture" + std::to_string(++fPictures) + ".png");
        EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
        auto* layer = new ImageLayer;
        fDoc.AddLayer(layer);
        layer->SetSourceImage(path.c_str());
        layer->SetName("Logo");
        fDoc.SetSelLayer(layer, false, false);
        return layer;
    }
    static void Fill(PF_BaseImage& image, PF_Rect r, rgb_color colour)
    {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) {
                uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + x * 4;
                p[0] = colour.a;
                p[1] = colour.r;
                p[2] = colour.g;
                p[3] = colour.b;
            }
    }
    // Chooses the mode (as a click on its button) and the sliders.
    static void Choose(TraceDlog& dialog, int mode, int threshold, int fatten = 0)
    {
        // Sets all four buttons, since setting one from code is not relied on to release the
        // others.
        for (int i = 0; i < 4; ++i)
            dialog.ModeButton(i)->SetValue(i == mode, false, false);
        // The mode message has to come before the sliders are set: handling it puts the mode's own
        // values into them, such as threshold 216 for photo edges, and would overwrite the
        // caller's.
        PF_Message chosen(TraceDlog::kModeChosen);
        dialog.HandleMessage(&chosen);
        dialog.ThresholdSlider()->SetValue(threshold, false, false);
        dialog.FattenSlider()->SetValue(fatten, false, false);
        // Sent once after both sliders are set, so the tracing image is made again from the new
        // values. The detail slider is left where the mode put it.
        PF_Message moved(TraceDlog::kSliderMoved);
        dialog.HandleMessage(&moved);
    }

    ZavoDoc fDoc;
    int fPictures = 0;
};

}  // namespace

TEST(TraceDlogSize, PicturesAreFittedInto400Pixels)
{
    // The longer side is brought down to 400 and smaller pictures keep their size: 1600x900 is
    // divided by 4 to give 400x225, while 200x100 stays. The short side is rounded and not cut
    // off, as 401x3 gives 2.99 and so 3. It also stays at least 1: 5000x2 would give 0.16.
    const struct {
        int w, h, fw, fh;
    } kCases[] = {{1600, 900, 400, 225}, {300, 500, 240, 400}, {200, 100, 200, 100}, {800, 800, 400, 400},
                  {401, 3, 400, 3}, {1, 1000, 1, 400}, {5000, 2, 400, 1}, {1, 1, 1, 1}};
    for (const auto& c : kCases) {
        const PF_Point fitted = TraceDlog::FittedSize(c.w, c.h);
        EXPECT_EQ(fitted.x, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(fitted.y, c.fh) << c.w << "x" << c.h;
    }
}

TEST_F(TraceDlogTest, BlackAndWhiteSplitsAtTheThresholdAndFattensLines)
{
    // The three single pixels in row 0 test the limits of the threshold: grey 128, grey 127, and
    // black that is fully transparent. The vertical line at x = 10 is for the fattening.
    ImageLayer* layer = AddPicture(20, 20, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(0, 0, 0, 0), rgb_color{128, 128, 128, 255});
        Fill(p, PF_Rect(1, 0, 1, 0), rgb_color{127, 127, 127, 255});
        Fill(p, PF_Rect(2, 0, 2, 0), rgb_color{0, 0, 0, 0});
        Fill(p, PF_Rect(10, 5, 10, 19), rgb_color{0, 0, 0, 255});
    });
    TraceDlog dialog(&fDoc, layer, nullptr);
    // This dialog is not run modally, so the test calls UpdateData(false) itself before it reads
    // the tracing image.
    dialog.UpdateData(false);
    const PF_BaseImage& traced = dialog.TracingImage();
    // At 20 pixels the picture is below the 400-pixel limit and is not scaled, so picture
    // coordinates can be used directly in the tracing image.
    ASSERT_EQ(traced.fWidth, 20);
    // A grey equal to the threshold turns white and only darker ones turn black: 128 gives 255 and
    // 127 gives 0.
    EXPECT_EQ(Pixel(traced, 0, 0)[1], 255);
    EXPECT_EQ(Pixel(traced, 1, 0)[1], 0);
    // The clear pixel holds black colour bytes, yet it must come out as opaque white and not be
    // traced as ink.
    EXPECT_EQ(Pixel(traced, 2, 0)[1], 255);
    EXPECT_EQ(Pixel(traced, 2, 0)[0], 255);
    Choose(dialog, TraceDlog::kBlackAndWhite, 128, 2);
    int black = 0;
    for (int x = 0; x < 20; ++x)
        black += Pixel(dialog.TracingImage(), x, 12)[1] == 0 ? 1 : 0;
    // The line is one pixel wide and fattening by 2 adds two pixels on each side, 1 + 2 * 2 = 5.
    // Row 12 lies well between the line's top end at row 5 and the picture's bottom, and out of
    // reach of the fattened pixel in row 0.
    EXPECT_EQ(black, 5);
}

TEST_F(TraceDlogTest, ModesSetTheirSlidersAndPhotoEdgesAtZeroIsAllWhite)
{
    ImageLayer* layer = AddPicture(40, 30, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(10, 10, 25, 20), rgb_color{0, 0, 0, 255});
    });
    TraceDlog dialog(&fDoc, layer, nullptr);
    dialog.UpdateData(false);
    Choose(dialog, TraceDlog::kPhotoEdges, 216);
    EXPECT_FALSE(dialog.DetailSlider()->IsEnabled());
    EXPECT_FALSE(dialog.FattenSlider()->IsEnabled());
    // Choosing the mode that is already in force must leave its threshold at 216.
    PF_Message chosen(TraceDlog::kModeChosen);
    dialog.HandleMessage(&chosen);
    EXPECT_EQ(dialog.ThresholdSlider()->Value(), 216);
    // The black square has strong edges, so an all-white result can only come from the threshold
    // of 0.
    Choose(dialog, TraceDlog::kPhotoEdges, 0);
    bool allWhite = true;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            allWhite = allWhite && Pixel(dialog.TracingImage(), x, y)[1] == 255;
    EXPECT_TRUE(allWhite);
    Choose(dialog, TraceDlog::kColor, 128);
    // Choose does not touch the detail slider, so the 2 was put there by the handling of the mode
    // message.
    EXPECT_EQ(dialog.DetailSlider()->Value(), 2);
    EXPECT_TRUE(dialog.OutlinesBox()->IsEnabled());
    EXPECT_STREQ(dialog.Caption()->Value().Buffer(), "Number of colors: 5");
}

// Clicks on the mode buttons of the running dialog set the sliders, the
// boxes and the caption of each mode; Cancel keeps the remembered settings.
TEST_F(TraceDlogTest, ClickingAModeSetsItsSlidersAndCaption)
{
    ImageLayer* layer = AddPicture(40, 30, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(10, 10, 25, 20), rgb_color{0, 0, 0, 255});
        // Alpha 0 with reddish colour bytes: if the preview ignored alpha, this strip would show
        // red and not the dialog behind it.
        Fill(p, PF_Rect(30, 0, 39, 29), rgb_color{200, 30, 30, 0});
    });
    // The dialog opens in black and white, so in this order every click picks a mode that is not
    // yet in force. The detail value must fall from 2 back to 0 after the colour mode, which shows
    // that each mode sets its own value and does not keep the last one.
    const struct {
        int mode, threshold, detail;
        bool detailOn, fattenOn, outlinesOn;
        const char* caption;
    } kCases[] = {
        {TraceDlog::kColor, 128, 2, true, false, true, "Number of colors: 5"},
        {TraceDlog::kPhotoEdges, 216, 0, false, false, false, "Threshold:"},
        {TraceDlog::kAlpha, 128, 0, false, false, false, "Threshold:"},
        {TraceDlog::kBlackAndWhite, 128, 0, true, true, false, "Threshold:"},
    };
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    int chosen = 0;
    auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // The clicks are sent to the native widget of the running panel, so they travel through
        // the event handling that a user's click would use, unlike the messages sent by Choose.
        auto* content = static_cast<QWidget*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->fSystemWindow);
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.caption);
            Click(content, centre(dialog->ModeButton(c.mode)->LayerFrame()));
            // Lets queued events run before the dialog's state is read.
            ProcessEvents();
            EXPECT_EQ(dialog->Mode(), c.mode);
            EXPECT_EQ(dialog->ThresholdSlider()->Value(), c.threshold);
            EXPECT_EQ(dialog->DetailSlider()->Value(), c.detail);
            EXPECT_EQ(dialog->DetailSlider()->IsEnabled(), c.detailOn);
            EXPECT_EQ(dialog->FattenSlider()->IsEnabled(), c.fattenOn);
            EXPECT_EQ(dialog->OutlinesBox()->IsEnabled(), c.outlinesOn);
            EXPECT_STREQ(dialog->Caption()->Value().Buffer(), c.caption);
            // Counts the modes reached, so the check after the run can tell that the callback went
            // through all four cases.
            chosen += dialog->Mode() == c.mode ? 1 : 0;
        }
        // The colour mode's preview lets the dialog show through where the picture is clear.
        Click(content, centre(dialog->ModeButton(TraceDlog::kColor)->LayerFrame()));
        ProcessEvents();
        const PF_Rect frame = dialog->Preview()->LayerFrame();
        const PF_image& image = dialog->Image();
        // Image pixels per dialog unit: an image 1200 wide for a dialog 600 wide gives 2. The
        // lower bound of 1 on the width avoids a division by zero.
        const int scale = image.fWidth / std::max(dialog->Width(), 1);
        const auto shown = [&](int x, int y) {
            // Leaves out the alpha byte p[0], so only the visible colours are compared.
            const uint8_t* p = Pixel(image, x * scale, y * scale);
            return std::vector<int>{p[1], p[2], p[3]};
        };
        // Point (35, 15) of the preview falls in the clear strip, columns 30 to 39, and must match
        // the dialog's background 4 units left of the preview. Point (15, 15) falls in the black
        // square and must differ from it.
        EXPECT_EQ(shown(frame.left + 35, frame.top + 15), shown(frame.left - 4, frame.top + 15));
        EXPECT_NE(shown(frame.left + 15, frame.top + 15), shown(frame.left - 4, frame.top + 15));
        PF_Message cancel(PF_Dialog::kCancel);
        dialog->HandleMessage(&cancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_EQ(chosen, 4);
    // The queued answer has been used up, so none is left to act on a later dialog.
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // The last click chose the colour mode, so a Cancel that stored the settings would leave
    // kColor here.
    EXPECT_EQ(TraceDlog::gTraceMode, TraceDlog::kBlackAndWhite);
    EXPECT_EQ(TraceDlog::gNoiseReduction, 0);
    EXPECT_EQ(fDoc.SelLayer(), layer);
}

// A picture one pixel thin, or of one pixel, still gives a tracing image in
// every mode, and its black stays black in black and white.
TEST_F(TraceDlogTest, OnePixelThinPicturesAreTracedInEveryMode)
{
    // Scaling by the long side alone would take the short side below one pixel: 1x1000 gives a
    // width of 0.4 and 1200x1 a height of 0.33. An image with no columns or rows could not be
    // traced, so the expected size keeps 1.
    const struct {
        int w, h, fw, fh;
    } kCases[] = {{1, 1000, 1, 400}, {1200, 1, 400, 1}, {1, 1, 1, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ImageLayer* layer = AddPicture(c.w, c.h, [&](PF_BaseImage& p) {
            Fill(p, PF_Rect(0, 0, c.w - 1, c.h - 1), rgb_color{0, 0, 0, 255});
        });
        TraceDlog dialog(&fDoc, layer, nullptr);
        dialog.UpdateData(false);
        // Black and white comes last on purpose: the pixel checks after the loop read the image
        // that the last mode left behind.
        for (int mode : {TraceDlog::kColor, TraceDlog::kPhotoEdges, TraceDlog::kAlpha, TraceDlog::kBlackAndWhite}) {
            // Fattening by 4 reaches past both sides of a picture that is one pixel wide, which
            // tests the handling of neighbours outside the image.
            Choose(dialog, mode, 128, mode == TraceDlog::kBlackAndWhite ? 4 : 0);
            const PF_BaseImage& traced = dialog.TracingImage();
            ASSERT_NE(traced.fPixels, nullptr) << mode;
            EXPECT_EQ(traced.fWidth, c.fw) << mode;
            EXPECT_EQ(traced.fHeight, c.fh) << mode;
        }
        EXPECT_EQ(Pixel(dialog.TracingImage(), 0, 0)[1], 0);
        EXPECT_EQ(Pixel(dialog.TracingImage(), c.fw - 1, c.fh - 1)[1], 0);
        // With no modal run to end, the test calls the OK handling directly, which starts the
        // trace.
        dialog.OnEndDialog(PF_Dialog::kOK);
        ZavoLayer* made = fDoc.SelLayer();
        ASSERT_NE(made, nullptr);
        // Either outcome is accepted for so thin a picture: the image layer stays current, or a
        // vector layer takes its place.
        EXPECT_TRUE(made == layer || made->LayerType() == LT_VECTOR);
    }
}

// A picture that cannot be read (cut short, a pipe, a folder, gone) leaves
// the preview empty, and OK traces nothing and keeps the image layer.
TEST_F(TraceDlogTest, APictureThatCannotBeReadTracesNothing)
{
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(40, 40, 32), PF_BaseImage::kOK);
    const std::string png = At("cut.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(png.c_str(), &picture), 0);
    // Half the file keeps the PNG signature but loses the end of the data, so the picture fails
    // while it is being decoded and not because its type is unknown.
    std::filesystem::resize_file(png, std::filesystem::file_size(png) / 2);
    // Opening a pipe for reading blocks until something opens it for writing, and nothing does
    // here. Code that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(At("folder.png"));
    for (const std::string& path : {png, At("pipe.png"), At("folder.png"), At("gone.png")}) {
        SCOPED_TRACE(path);
        auto* layer = new ImageLayer;
        fDoc.AddLayer(layer);
        layer->SetSourceImage(path.c_str());
        fDoc.SetSelLayer(layer, false, false);
        // Counted after the image layer is added, since the document keeps the layers of the
        // earlier rounds. Any growth after this point would come from the trace.
        const int layers = fDoc.CountLayers();
        TraceDlog dialog(&fDoc, layer, nullptr);
        dialog.UpdateData(false);
        Choose(dialog, TraceDlog::kAlpha, 48);
        // A null fPixels is how the dialog reports that it has no tracing image, so callers must
        // test it before reading pixels.
        EXPECT_EQ(dialog.TracingImage().fPixels, nullptr);
        dialog.OnEndDialog(PF_Dialog::kOK);
        EXPECT_EQ(fDoc.SelLayer(), layer);
        EXPECT_EQ(fDoc.CountLayers(), layers);
        // A trace that succeeds hides its image layer, so the layer must still be visible after
        // one that made nothing.
        EXPECT_TRUE(layer->IsVisible());
    }
}

// At threshold 48 a 400-pixel picture's silhouette grows by 8 pixels, is
// smoothed and comes out black on opaque white.
TEST_F(TraceDlogTest, AlphaModeGrowsTheSilhouetteBlackOnWhite)
{
    ImageLayer* layer = AddPicture(400, 400, [](PF_BaseImage& p) {
        // Replaces the opaque white that AddPicture starts with, as this mode needs clear
        // surroundings to find a silhouette. The square itself is almost white, so it can turn
        // black only because of its alpha and not its brightness.
        PF_ImageOps::Clear(&p, rgb_color{0, 0, 0, 0});
        Fill(p, PF_Rect(100, 100, 300, 300), rgb_color{250, 250, 250, 255});
    });
    TraceDlog dialog(&fDoc, layer, nullptr);
    dialog.UpdateData(false);
    Choose(dialog, TraceDlog::kAlpha, 48);
    const PF_BaseImage& traced = dialog.TracingImage();
    ASSERT_EQ(traced.fWidth, 400);
    // The square covers 100 to 300, so growing it by 8 gives 92 to 308. The points at 94 and 306
    // lie just inside that and must be black, while those at 89 and 311 lie just outside and must
    // be white. The gap of two or three pixels leaves room for the smoothing of the edge.
    const struct {
        int x, y, grey;
    } kCases[] = {{200, 200, 0}, {200, 94, 0}, {94, 200, 0}, {306, 200, 0}, {200, 89, 255}, {89, 200, 255},
                  {311, 200, 255}, {20, 20, 255}};
    for (const auto& c : kCases) {
        const uint8_t* p = Pixel(traced, c.x, c.y);
        EXPECT_EQ(p[0], 255) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.grey) << c.x << "," << c.y;
        EXPECT_EQ(p[3], c.grey) << c.x << "," << c.y;
    }
}

// The picture's own border is no edge: only the square inside it is traced.
TEST_F(TraceDlogTest, PhotoEdgesTraceTheEdgesInsideThePictureAndNotItsBorder)
{
    ImageLayer* layer = AddPicture(40, 30, [](PF_BaseImage& p) {
        // A coloured ground up to the last pixel, so that a filter treating the outside as blank
        // would find a false edge along the border.
        Fill(p, PF_Rect(0, 0, 39, 29), rgb_color{90, 140, 200, 255});
        Fill(p, PF_Rect(10, 10, 25, 20), rgb_color{0, 0, 0, 255});
    });
    TraceDlog dialog(&fDoc, layer, nullptr);
    dialog.UpdateData(false);
    Choose(dialog, TraceDlog::kPhotoEdges, 216);
    const PF_BaseImage& traced = dialog.TracingImage();
    // Counts black pixels in the outer rows and columns. The corners are visited twice, which does
    // not matter because the expected count is zero.
    int blackOnTheBorder = 0;
    for (int x = 0; x < 40; ++x)
        for (int y : {0, 29})
            blackOnTheBorder += Pixel(traced, x, y)[1] == 0 ? 1 : 0;
    for (int y = 0; y < 30; ++y)
        for (int x : {0, 39})
            blackOnTheBorder += Pixel(traced, x, y)[1] == 0 ? 1 : 0;
    EXPECT_EQ(blackOnTheBorder, 0);
    // Column 10 is the left side of the square and must be drawn. Column 5 in the ground and
    // column 17 within the square must be white, so the contour is traced and not the dark area.
    EXPECT_EQ(Pixel(traced, 10, 15)[1], 0);
    EXPECT_EQ(Pixel(traced, 5, 15)[1], 255);
    EXPECT_EQ(Pixel(traced, 17, 15)[1], 255);
}

TEST_F(TraceDlogTest, ColorModeKeepsTheTransparencyOfThePicture)
{
    ImageLayer* layer = AddPicture(50, 10, [](PF_BaseImage& p) {
        // Five stripes, each 10 pixels wide, the last one fully clear. Stripe i covers columns i *
        // 10 to i * 10 + 9, so x = 45 below lies in the clear one and x = 5 in the red one.
        const rgb_color colours[] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 0, 255},
                                     {0, 0, 0, 0}};
        for (int i = 0; i < 5; ++i)
            Fill(p, PF_Rect(i * 10, 0, i * 10 + 9, 9), colours[i]);
    });
    TraceDlog dialog(&fDoc, layer, nullptr);
    dialog.UpdateData(false);
    Choose(dialog, TraceDlog::kColor, 128);
    EXPECT_GE(dialog.ColorCount(), 4);  // the four colours found, at most the five asked for
    EXPECT_LE(dialog.ColorCount(), 5);
    EXPECT_EQ(Pixel(dialog.TracingImage(), 45, 5)[0], 0);
    EXPECT_EQ(Pixel(dialog.TracingImage(), 5, 5)[0], 255);
}

TEST_F(TraceDlogTest, ThreePaletteColorsAreTracedInTurnIntoOneLayerInPaletteOrder)
{
    // The test is about runs of the external program, so it is skipped where none is found.
    if (TraceDlog::TracerPath().IsEmpty())
        GTEST_SKIP() << "potrace is not installed";
    ImageLayer* layer = AddPicture(120, 60, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(10, 10, 49, 49), rgb_color{220, 30, 30, 255});
        Fill(p, PF_Rect(60, 10, 109, 49), rgb_color{30, 30, 220, 255});
    });
    // Set before the dialog is constructed, so that it opens in this mode.
    TraceDlog::gTraceMode = TraceDlog::kColor;
    auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
    // The dialog goes with its modal run: what it showed is read inside the run.
    std::vector<PF_String> captions;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        Choose(*dialog, TraceDlog::kColor, 40);  // three colours
        // Has to follow Choose, because choosing the colour mode moves this slider to 2.
        dialog->DetailSlider()->SetValue(0, false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
        // The trace has finished when HandleMessage returns, so the captions are complete and can
        // be copied out before the dialog goes.
        captions = dialog->ProgressCaptions();
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_STREQ(captions[0].Buffer(), "Tracing Color 1/3");
    EXPECT_STREQ(captions[2].Buffer(), "Tracing Color 3/3");
    ZavoLayer* made = fDoc.SelLayer();
    ASSERT_NE(made, layer);
    ASSERT_EQ(made->LayerType(), LT_VECTOR);
    EXPECT_STREQ(made->Name(), "Logo (Traced)");
    EXPECT_FALSE(layer->IsVisible());
    // The shapes come in palette order: each entry's shapes after the earlier ones'.
    M_Mesh* mesh = static_cast<MeshLayer*>(made)->Mesh();
    // The white ground counts as a colour beside the red and the blue. One colour may give several
    // shapes, so three is only the lower limit.
    ASSERT_GE(mesh->CountShapes(), 3);
    std::vector<rgb_color> order;
    for (int s = 0; s < mesh->CountShapes(); ++s) {
        const rgb_color fill = mesh->Shape(s)->fMyStyle.fFillCol.GetValue(0).AsColorStruct();
        // Neighbouring shapes of the same fill count once. A fill that came back later would be
        // added again: white, red, blue, red gives 4 entries and fails the check for 3.
        if (order.empty() || !(order.back() == fill))
            order.push_back(fill);
    }
    EXPECT_EQ(order.size(), 3u);
    // The picture and one traced layer: the three colours must share a layer and not get one each.
    EXPECT_EQ(fDoc.CountLayers(), 2);
}

// Outlines is a colour-mode choice: there every traced shape gets a black line
// one pixel of the document's height wide; in the other modes it changes nothing.
TEST_F(TraceDlogTest, OutlinesGoAroundTracedColoursOnly)
{
    // The last case ticks Outlines in black and white, where the box is disabled, to show that the
    // mode decides and not only the box.
    const struct {
        int mode;
        int threshold;
        bool outlines;
        bool outlined;
    } kCases[] = {
        {TraceDlog::kColor, 40, true, true},
        {TraceDlog::kColor, 40, false, false},
        {TraceDlog::kBlackAndWhite, 128, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.outlines ? " with outlines" : " without outlines"));
        ImageLayer* layer = AddPicture(60, 40, [](PF_BaseImage& p) {
            Fill(p, PF_Rect(5, 5, 24, 34), rgb_color{200, 30, 30, 255});
            Fill(p, PF_Rect(35, 5, 54, 34), rgb_color{30, 30, 200, 255});
        });
        TraceDlog::gTraceMode = c.mode;
        auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            Choose(*dialog, c.mode, c.threshold);
            // Set after Choose, so that the handling of the mode message cannot change the box
            // again.
            dialog->OutlinesBox()->SetValue(c.outlines, false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
        ZavoLayer* made = fDoc.SelLayer();
        ASSERT_NE(made, layer);
        ASSERT_EQ(made->LayerType(), LT_VECTOR);
        M_Mesh* mesh = static_cast<MeshLayer*>(made)->Mesh();
        ASSERT_GE(mesh->CountShapes(), 2);
        for (int s = 0; s < mesh->CountShapes(); ++s) {
            M_Shape* shape = mesh->Shape(s);
            EXPECT_EQ(shape->fHasOutline, c.outlined) << "shape " << s;
            if (!c.outlined)
                continue;
            EXPECT_TRUE(shape->fMyStyle.fLineCol.GetValue(0).AsColorStruct() == (rgb_color{0, 0, 0, 255}));
            EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 1.0f / static_cast<float>(fDoc.Height()));
        }
    }
}

// The shown dialog draws the tracing image in its preview, outlined, and
// draws it again when a slider moves.
TEST_F(TraceDlogTest, ThePreviewShowsTheTracingImageInsideItsOutline)
{
    ImageLayer* layer = AddPicture(40, 30, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(0, 0, 39, 29), rgb_color{100, 100, 100, 255});
    });
    auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
    // Inside the run: the pixel of the dialog's layer image at a point of the preview.
    auto shown = [&](int x, int y) {
        const PF_Rect frame = dialog->Preview()->LayerFrame();
        const PF_image& image = dialog->Image();
        const int scale = image.fWidth / std::max(dialog->Width(), 1);
        return Pixel(image, (frame.left + x) * scale, (frame.top + y) * scale)[1];
    };
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        ASSERT_NE(dialog->Preview(), nullptr);
        EXPECT_EQ(dialog->Preview()->Width(), 40);
        EXPECT_EQ(dialog->Preview()->Height(), 30);
        Choose(*dialog, TraceDlog::kBlackAndWhite, 128);
        EXPECT_EQ(shown(10, 10), 0) << "grey 100 is darker than the threshold";
        // Column 0 of the preview carries the outline, drawn over a tracing image that is black
        // there as well.
        EXPECT_EQ(shown(0, 10), PF_ColorOps::WidgetOutline.r);
        // The same grey of 100 is now above the threshold, so the preview must turn from black to
        // white. This shows that moving a slider redraws it.
        Choose(*dialog, TraceDlog::kBlackAndWhite, 50);
        EXPECT_EQ(shown(10, 10), 255);
        // Ends the run directly with the Cancel result, without sending the dialog a message.
        run.fEnd(PF_Dialog::kCancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
}

TEST_F(TraceDlogTest, AlphaTracingGetsAMarginForTheGrownSilhouette)
{
    if (TraceDlog::TracerPath().IsEmpty())
        GTEST_SKIP() << "potrace is not installed";
    ImageLayer* layer = AddPicture(400, 400, [](PF_BaseImage& p) {
        PF_ImageOps::Clear(&p, rgb_color{0, 0, 0, 0});
        // The band runs over the full width, so its silhouette has no room to grow sideways unless
        // the image gets wider.
        Fill(p, PF_Rect(0, 100, 399, 300), rgb_color{10, 10, 10, 255});
    });
    TraceDlog::gTraceMode = TraceDlog::kAlpha;
    auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        Choose(*dialog, TraceDlog::kAlpha, 48);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
        const PF_BaseImage& traced = dialog->TracingImage();
        // Accepting the dialog adds 16 pixels on each side, 400 + 2 * 16 = 432. The band's left
        // edge moves to x = 16 and grows to about x = 8, which leaves column 0 white. Row 216 is
        // picture row 200, the middle of the band.
        EXPECT_EQ(traced.fWidth, 432);
        EXPECT_EQ(traced.fHeight, 432);
        // The band reaches the picture's edges; grown by 8 it stays inside the margin.
        EXPECT_EQ(Pixel(traced, 0, 216)[1], 255);
        EXPECT_EQ(Pixel(traced, 16, 216)[1], 0);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    ASSERT_EQ(fDoc.SelLayer()->LayerType(), LT_VECTOR);
    EXPECT_STREQ(fDoc.SelLayer()->Name(), "Logo (Traced)");
}

TEST_F(TraceDlogTest, AFailingTracerLeavesTheImageLayerAsItWas)
{
    ImageLayer* layer = AddPicture(40, 40, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(10, 10, 29, 29), rgb_color{0, 0, 0, 255});
    });
    // sRunProgram is a static shared by all dialogs, so the real function is kept here and put
    // back as soon as the run is over.
    const auto saved = TraceDlog::sRunProgram;
    TraceDlog::sRunProgram = [](const std::vector<std::string>& arguments) {
        // Writes a stale-looking outline file and reports failure.
        FILE* eps = fopen(arguments[7].c_str(), "w");
        if (eps) {
            // A closed triangle that could be imported, so the test fails if the file is read in
            // spite of the reported failure.
            fputs("%!PS\n0 0 moveto 10 0 rlineto 0 10 rlineto closepath fill\n", eps);
            fclose(eps);
        }
        return false;
    };
    auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    // The dialog still ends with OK when the tracer fails. Only the document shows that nothing
    // was made.
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    TraceDlog::sRunProgram = saved;
    if (TraceDlog::TracerPath().IsEmpty())
        return;  // the built-in tracer ran instead
    EXPECT_EQ(fDoc.SelLayer(), layer);
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_STREQ(layer->Name(), "Logo");
}

// The panels stay usable while the dialog runs: a vector layer made current
// meanwhile is left alone, and the outlines get a layer of their own.
TEST_F(TraceDlogTest, AVectorLayerChosenWhileTheDialogRunsIsLeftAlone)
{
    ImageLayer* layer = AddPicture(40, 40, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(10, 10, 29, 29), rgb_color{0, 0, 0, 255});
    });
    // An empty vector layer, whose name and point count show afterwards whether the trace wrote
    // into it.
    auto* drawing = new MeshLayer;
    fDoc.AddLayer(drawing);
    drawing->SetName("Drawing");
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    const std::string searchPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "", 1);  // the built-in tracer, wherever potrace is
    auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
    // PATH is empty only while the dialog is constructed, as that is when it looks for the tracer.
    // Restoring it before the run does not bring potrace back into use.
    setenv("PATH", searchPath.c_str(), 1);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        // The selection changes after the dialog was given its picture, so the trace must work
        // from that layer and not from the current one.
        fDoc.SetSelLayer(drawing, false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_STREQ(drawing->Name(), "Drawing");
    EXPECT_EQ(drawing->Mesh()->CountPoints(), 0);
    ZavoLayer* traced = fDoc.SelLayer();
    ASSERT_NE(traced, nullptr);
    EXPECT_NE(traced, drawing);
    EXPECT_EQ(traced->LayerType(), LT_VECTOR);
    EXPECT_STREQ(traced->Name(), "Logo (Traced)");
    EXPECT_FALSE(layer->IsVisible());
}

// Importing the traced outlines blocks the loop: a progress lies over the
// owner window meanwhile and is gone when the trace ends.
TEST_F(TraceDlogTest, TheImportShowsItsProgressOverTheOwnerWindow)
{
    // Redraws of the owner's content that happen while a progress lies over it.
    struct Spy : PF_Layer {
        void OnDraw(PF_Rect r) override
        {
            PF_Layer::OnDraw(r);
            // Current() is tested first because it is null when no progress is up. Comparing the
            // windows leaves out a progress shown over some other window.
            if (GenericProgress::Current() && GenericProgress::Current()->Window() == Window())
                ++fUnderProgress;
        }
        int fUnderProgress = 0;
    };
    PF_Wnd owner("owner", PF_Rect(0, 0, 599, 399), false, 0, nullptr);
    auto* spy = new Spy;
    // The owner's rectangle includes its last column and row, 0 to 599 and 0 to 399, so 600 by 400
    // covers all of its content.
    spy->SetShape(600, 400);
    owner.AddLayer(spy);
    owner.Show();
    ImageLayer* layer = AddPicture(40, 40, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(10, 10, 29, 29), rgb_color{0, 0, 0, 255});
    });
    auto* dialog = new TraceDlog(&fDoc, layer, &owner);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    ASSERT_EQ(fDoc.SelLayer()->LayerType(), LT_VECTOR);
    // One redraw is enough: it shows that the owner was really painted while the trace kept the
    // loop busy, and not just that a progress object existed.
    EXPECT_GT(spy->fUnderProgress, 0);
    EXPECT_EQ(GenericProgress::Current(), nullptr);
    // Only the spy is left, so the progress has also removed its own layer from the owner.
    EXPECT_EQ(owner.LayerCount(), 1);
    // The owner lives until the end of the test, so it must let go of the spy before the spy is
    // deleted.
    owner.RemoveLayer(spy);
    delete spy;
}

// Whichever tracer runs, the outlines lie over the part of the picture they
// trace, and the traced layer stands where the picture stands.
// Without the potrace program the built-in tracer leaves out no dark speck:
// a dot of one pixel beside a square traces as a shape of its own.
TEST_F(TraceDlogTest, TheBuiltInTracerKeepsEveryDarkSpeck)
{
    ImageLayer* layer = AddPicture(40, 40, [](PF_BaseImage& p) {
        Fill(p, PF_Rect(0, 0, 19, 19), rgb_color{0, 0, 0, 255});
        Fill(p, PF_Rect(30, 30, 30, 30), rgb_color{0, 0, 0, 255});
    });
    const std::string searchPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "", 1);
    auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
    setenv("PATH", searchPath.c_str(), 1);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    ASSERT_EQ(fDoc.SelLayer()->LayerType(), LT_VECTOR);
    M_Mesh* mesh = static_cast<MeshLayer*>(fDoc.SelLayer())->Mesh();
    // Exactly two shapes: the speck is neither dropped as noise nor joined to the square.
    ASSERT_EQ(mesh->CountShapes(), 2);
    // The dot lies where it is in the picture: right of and below the middle.
    int dots = 0;
    for (int s = 0; s < 2; ++s) {
        PF_Vector2 low, high;
        mesh->Shape(s)->ShapeBounds(&low, &high, 0);
        // Shape coordinates have their origin in the middle of the picture and y points up. The
        // dot at pixel (30, 30) of 40 therefore has x above 0 and y below 0, while the square
        // starts at the left edge and fails the first test.
        dots += low.x > 0 && high.y < 0 ? 1 : 0;
    }
    EXPECT_EQ(dots, 1);
}

TEST_F(TraceDlogTest, TheOutlinesLieOverWhatTheyTraceWithEitherTracer)
{
    const std::string searchPath = getenv("PATH") ? getenv("PATH") : "";
    const auto saved = TraceDlog::sRunProgram;
    // Puts the real function back in its destructor, so this also happens when an ASSERT leaves
    // the test early. Otherwise the static would keep a lambda that refers to locals which no
    // longer exist.
    struct Restore {
        decltype(TraceDlog::sRunProgram) fRun;
        ~Restore() { TraceDlog::sRunProgram = fRun; }
    } restore{saved};
    int runs = 0;
    // Counts the call and passes it on, so potrace really runs and its outlines can be measured.
    TraceDlog::sRunProgram = [&](const std::vector<std::string>& arguments) {
        ++runs;
        return saved(arguments);
    };
    for (const bool external : {true, false}) {
        SCOPED_TRACE(external ? "potrace" : "built-in tracer");
        if (external && TraceDlog::TracerPath().IsEmpty())
            continue;
        // A black square over the picture's top left quarter.
        ImageLayer* layer = AddPicture(40, 40, [](PF_BaseImage& p) {
            Fill(p, PF_Rect(0, 0, 19, 19), rgb_color{0, 0, 0, 255});
        });
        // Values away from the defaults, so the checks on the traced layer can tell that it took
        // over the picture's placement.
        layer->fTranslation.SetValue(0, PF_Vector3(0.25f, -0.5f, 0));
        layer->fFlipH.SetValue(0, true);
        if (!external)
            setenv("PATH", "", 1);
        auto* dialog = new TraceDlog(&fDoc, layer, nullptr);
        setenv("PATH", searchPath.c_str(), 1);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        // Reset here so that only the calls made during this run are counted. Black and white
        // needs one for potrace, and the built-in tracer must not start a program at all.
        runs = 0;
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
        EXPECT_EQ(runs, external ? 1 : 0);
        ASSERT_EQ(fDoc.SelLayer()->LayerType(), LT_VECTOR);
        auto* traced = static_cast<MeshLayer*>(fDoc.SelLayer());
        EXPECT_FLOAT_EQ(traced->fTranslation.GetValue(0).x, 0.25f);
        EXPECT_FLOAT_EQ(traced->fTranslation.GetValue(0).y, -0.5f);
        EXPECT_TRUE(traced->fFlipH.GetValue(0));
        M_Mesh* mesh = traced->Mesh();
        ASSERT_GT(mesh->CountPoints(), 0);
        // The limits start reversed and far out, so the first point replaces all four.
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            const PF_Vector2 at = mesh->Point(i)->fAnimPos.GetValue(0);
            left = std::min(left, at.x);
            right = std::max(right, at.x);
            bottom = std::min(bottom, at.y);
            top = std::max(top, at.y);
        }
        // The top left quarter spans -w/2 to 0 across and 0 to h/2 upwards. The slack is a
        // twentieth of the width, or 2 of the 40 pixels, as the tracers need not hit the pixel
        // edges exactly. The flip belongs to the layer, so the points themselves stay on the left.
        const float w = layer->Width(), h = layer->Height(), slack = w / 20;
        EXPECT_NEAR(left, -w / 2, slack);
        EXPECT_NEAR(right, 0, slack);
        EXPECT_NEAR(bottom, 0, slack);
        EXPECT_NEAR(top, h / 2, slack);
        fDoc.SetSelLayer(layer, false, false);
    }
}

// A relative or empty search folder names the working folder, which may be a
// downloaded document's: a "potrace" planted there is never run.
TEST_F(TraceDlogTest, OnlyAbsoluteSearchFoldersAreSearchedForTheTracer)
{
    const std::filesystem::path folder = At("tools");
    std::filesystem::create_directories(folder);
    const std::filesystem::path planted = folder / "potrace";
    std::FILE* file = std::fopen(planted.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("#!/bin/sh\nexit 0\n", file);
    std::fclose(file);
    // The planted file has to be executable, or the search could pass over it for that reason and
    // the test would prove nothing about the folders.
    std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    // From inside the folder, "." and "../tools" lead to the planted file, and so does an empty
    // entry, which by convention means the working folder. The path ":" consists of two empty
    // entries.
    std::filesystem::current_path(folder);
    const std::string searchPath = getenv("PATH") ? getenv("PATH") : "";
    for (const char* relative : {".", "", ":", "../tools", "tools/.."}) {
        SCOPED_TRACE(relative);
        setenv("PATH", relative, 1);
        EXPECT_STREQ(TraceDlog::TracerPath().Buffer(), "");
    }
    // The same folder given by its absolute path is accepted. The relative entry before it is
    // passed over without ending the search.
    setenv("PATH", (".:" + folder.string()).c_str(), 1);
    EXPECT_EQ(std::string(TraceDlog::TracerPath().Buffer()), planted.string());
    // PATH and the working folder belong to the whole process, so both are put back for the tests
    // that follow.
    setenv("PATH", searchPath.c_str(), 1);
    std::filesystem::current_path(workingFolder);
}
