// The canvas of the document window on an X server with software OpenGL:
// the frame drawn through OpenGL and the frame drawn in software read back
// alike, each as the screen shows it (ImageMagick's compare counts pixels
// that differ by more than 2 %), and OpenGL serves a single viewport only.
// Run at a scale factor of 1 and of 2.
//
// The two rasterisers light edge pixels of unsmoothed shapes differently
// (and thin outlines most of all), so the share of differing pixels grows
// with the edges in view: eight shapes keep it near 0.3 %, sixty near 1 %.
#include "zavocommands.h"
#include "zavowndtest.h"

#include "canvasshapes.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kMostDiffering = 0.005;  // of the view's pixels

QImage ToQImage(const PF_BaseImage& image)
{
    QImage out(image.fWidth, image.fHeight, QImage::Format_ARGB32);
    for (int y = 0; y < image.fHeight; ++y) {
        const uint8_t* p = image.fPixels + y * image.fRowBytes;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.fWidth; ++x, p += 4)
            line[x] = qRgba(p[1], p[2], p[3], p[0]);
    }
    return out;
}

// Pixels of the two files that differ by more than 2 %, as ImageMagick counts them.
double DifferingPixels(const QString& a, const QString& b)
{
    QProcess compare;
    compare.start("compare", {"-metric", "AE", "-fuzz", "2%", a, b, "null:"});
    if (!compare.waitForFinished(60000))
        return -1.0;
    bool ok = false;
    const double count = QString::fromLatin1(compare.readAllStandardError()).trimmed().toDouble(&ok);
    return ok ? count : -1.0;
}

class CanvasOnScreenTest : public ZavoWndTest {
protected:
    void SetUp() override
    {
        ZavoWndTest::SetUp();
        ZavoGlobals::DisableAllOpenGL = false;
        ZavoGlobals::OpenGLEnabled = true;
        OpenWindow();
        Send(MainCommand::kFileNew);
        Settle();
    }
    ZavoView* View() const { return Layer()->fViews[0]; }
    // The shapes on a layer that is not current: the editing marks, whose
    // point markers the OpenGL backend draws solid and the image backend as
    // frames, stay off them. Selected beside the current layer, so that
    // OpenGL draws its shapes rather than a cached picture of them. Zoomed
    // in so that the frame reaches past the view: captures give the whole view.
    void ShowShapesBesideTheCurrentLayer()
    {
        ZavoDoc* doc = Window()->CurrentDocument();
        auto* layer = new MeshLayer();
        doc->AddLayer(layer);
        AddCanvasShapes(*doc, *layer, 8, 7);
        layer->fSecondarySelection = true;
        doc->DepthSort();
        View()->SetViewTransform(View()->Zoom() * 1.3f, View()->Pan(), 0.0f);
    }
    QOpenGLWidget* Native(const ZavoView* view) const { return static_cast<QOpenGLWidget*>(view->NativeView()); }
    // Lets the window paint and the redraw timer run until the screen is still.
    void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            Advance(0.02);
            QThread::msleep(20);
            ProcessEvents();
        }
    }
    QString File(const char* name) const { return QString::fromStdString(At(name)); }
    // The view as the X server shows it, in view pixels.
    QImage Screen(const ZavoView* view)
    {
        const QString shot = File("root.png");
        QProcess::execute("import", {"-window", "root", shot});
        const QImage root(shot);
        const qreal scale = Native(view)->devicePixelRatioF();
        const QPoint at = Native(view)->mapToGlobal(QPoint(0, 0));
        const QRect device(std::lround(at.x() * scale), std::lround(at.y() * scale),
                           std::lround(view->Width() * scale), std::lround(view->Height() * scale));
        QImage part = root.copy(device).convertToFormat(QImage::Format_ARGB32);
        if (scale != 1.0)
            part = part.scaled(view->Width(), view->Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return part;
    }
    // Pixels of the two pictures that differ by more than 2 %.
    double Differing(const QImage& a, const QImage& b)
    {
        const QString fileA = File("a.png"), fileB = File("b.png");
        return a.save(fileA) && b.save(fileB) ? DifferingPixels(fileA, fileB) : -1.0;
    }
    // The darkening below the picture's commonest shade (its background),
    // summed over the picture inside the frame's outline, in pixels.
    static double Ink(const PF_image& image)
    {
        std::vector<int> counts(256, 0);
        for (int y = 4; y < image.fHeight - 4; ++y)
            for (int x = 4; x < image.fWidth - 4; ++x)
                ++counts[image.fPixels[y * image.fRowBytes + 4 * x + 2]];
        const int background = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        double ink = 0.0;
        for (int v = 0; v < background; ++v)
            ink += counts[static_cast<size_t>(v)] * static_cast<double>(background - v) / background;
        return ink;
    }
    // The ink of what `zavo -r` makes of the document saved now, at the given size.
    double Render(ZavoDoc& doc, int width, int height)
    {
        const std::string path = At("canvas.zavoproj");
        EXPECT_EQ(doc.Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
        ZavoDoc saved;
        EXPECT_TRUE(saved.Load(path.c_str(), false, false, nullptr));
        PF_BaseImage target;
        EXPECT_EQ(target.Initialize(width, height, 32), PF_BaseImage::kOK);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = &saved;
        options.targetImage = &target;
        options.startFrame = 0;
        options.endFrame = 0;
        double ink = 0.0;
        ZavoRenderMgr manager;
        manager.SetFrameHandOver([&ink](int, const PF_image& pixels) {
            ink = Ink(pixels);
            return true;
        });
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
        return ink;
    }
    void ExpectAlike(const QImage& a, const QImage& b, const char* what)
    {
        ASSERT_EQ(a.size(), b.size()) << what;
        const QString fileA = File("a.png"), fileB = File("b.png");
        ASSERT_TRUE(a.save(fileA) && b.save(fileB));
        const double differing = DifferingPixels(fileA, fileB);
        ASSERT_GE(differing, 0.0) << what;
        EXPECT_LE(differing, kMostDiffering * a.width() * a.height()) << what;
    }
};

}  // namespace

TEST_F(CanvasOnScreenTest, OpenGLSoftwareAndTheScreenShowTheSameFrame)
{
    ShowShapesBesideTheCurrentLayer();
    ZavoView* view = View();
    ASSERT_NE(Native(view), nullptr);

    view->fGPUMode = true;
    view->DrawMe();
    Settle();
    ASSERT_TRUE(view->GPUMode());
    PF_BaseImage gpu;
    view->CapturePixels(gpu, false);
    const QImage gpuScreen = Screen(view);

    ZavoGlobals::OpenGLEnabled = false;  // software from now on
    view->fGPUMode = false;
    view->DrawMe();
    Settle();
    ASSERT_FALSE(view->fGPUMode);
    PF_BaseImage software;
    view->CapturePixels(software, false);
    const QImage softwareScreen = Screen(view);

    ASSERT_EQ(gpu.fWidth, view->Width());  // view pixels, also at a scale factor of 2
    ASSERT_EQ(gpu.fHeight, view->Height());
    ExpectAlike(ToQImage(gpu), ToQImage(software), "OpenGL and software");
    ExpectAlike(ToQImage(gpu), gpuScreen, "OpenGL and the screen");
    ExpectAlike(ToQImage(software), softwareScreen, "software and the screen");
}

// Outlines a few pixels wide are as wide through OpenGL as in software, the
// reference, at either scale, over the document's own background: alike as
// pictures, and with as much ink (the darkening below the background, summed).
TEST_F(CanvasOnScreenTest, OutlinesAreAsWideThroughOpenGLAsInSoftware)
{
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetBackCol(rgb_color{170, 205, 240, 255});
    auto* layer = new MeshLayer();
    doc->AddLayer(layer);
    AddCanvasShapes(*doc, *layer, 6, 11, 0.004f);
    for (int i = 0; i < layer->fMesh.CountShapes(); ++i)
        layer->fMesh.Shape(i)->fHasFill = false;
    layer->fSecondarySelection = true;
    doc->DepthSort();
    ZavoView* view = View();
    ASSERT_NE(Native(view), nullptr);
    view->SetViewTransform(view->Zoom() * 1.3f, view->Pan(), 0.0f);  // captures give the whole view
    const auto draw = [&](bool gpu, PF_BaseImage& image) {
        ZavoGlobals::OpenGLEnabled = gpu;
        view->fGPUMode = gpu;
        view->DrawMe();
        Settle();
        ASSERT_EQ(view->GPUMode(), gpu);
        view->CapturePixels(image, false);
    };
    const auto ink = [](const PF_BaseImage& image) {
        double sum = 0.0;
        for (int y = 4; y < image.fHeight - 4; ++y)  // inside the frame's outline
            for (int x = 4; x < image.fWidth - 4; ++x)
                sum += std::max(0, 205 - image.fPixels[y * image.fRowBytes + 4 * x + 2]) / 205.0;
        return sum;
    };
    PF_BaseImage gpu, software;
    draw(true, gpu);
    draw(false, software);
    ExpectAlike(ToQImage(gpu), ToQImage(software), "OpenGL and software");
    EXPECT_NEAR(ink(gpu) / ink(software), 1.0, 0.1);
}

// The OpenGL canvas smooths only when antialiasing is on: then it draws into
// a multisampled surface of its own, which reaches the read-back and the
// screen alike.
TEST_F(CanvasOnScreenTest, OpenGLSmoothsEdgesOnlyWithAntialiasingOn)
{
    ShowShapesBesideTheCurrentLayer();
    ZavoView* view = View();
    ASSERT_NE(Native(view), nullptr);
    const unsigned int flags = view->QualityFlags();
    const auto draw = [&](bool smooth, QImage* screen) {
        view->fGPUMode = true;
        view->SetQualityFlags(smooth ? flags | LDQ_ANTIALIASING : flags & ~LDQ_ANTIALIASING);
        view->DrawMe();
        Settle();
        EXPECT_TRUE(view->GPUMode());
        PF_BaseImage image;
        view->CapturePixels(image, false);
        if (screen)
            *screen = Screen(view);
        return ToQImage(image);
    };
    QImage smoothScreen;
    const QImage sharp = draw(false, nullptr);
    const QImage smooth = draw(true, &smoothScreen);
    view->SetQualityFlags(flags);
    ExpectAlike(smooth, smoothScreen, "smoothed OpenGL and the screen");
    // Smoothing changes the edge pixels of every shape, and those alone.
    const double edges = Differing(smooth, sharp), pixels = static_cast<double>(sharp.width()) * sharp.height();
    EXPECT_GT(edges, 0.001 * pixels);
    EXPECT_LT(edges, 0.05 * pixels);
}

TEST_F(CanvasOnScreenTest, AFittedFrameReadsBackAsTheFrameOnly)
{
    ZavoView* view = View();
    view->ResetView(2);
    Settle();
    ASSERT_TRUE(view->GPUMode());
    PF_BaseImage image;
    view->CapturePixels(image, false);
    const ZavoDoc* doc = Window()->CurrentDocument();
    const double frameHeight = view->Zoom() * view->Height();
    EXPECT_NEAR(image.fHeight, frameHeight + 1, 2);
    EXPECT_NEAR(image.fWidth, frameHeight * doc->AspectRatio() + 1, 2);
    const QImage picture = ToQImage(image);
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 0), QColor(152, 152, 203));
    EXPECT_EQ(picture.pixelColor(picture.width() / 4, picture.height() / 4),
              QColor(doc->BackCol().r, doc->BackCol().g, doc->BackCol().b));
}

// Views of a split layout draw in software from their second pass on; one
// viewport again draws through OpenGL.
TEST_F(CanvasOnScreenTest, OnlyASingleViewportDrawsThroughOpenGL)
{
    ASSERT_TRUE(View()->GPUMode());
    const struct {
        int command;
        int views;
        bool gpu;
    } cases[] = {{MainCommand::kSideBySideView, 2, false},
                 {MainCommand::kFourWayView, 4, false},
                 {MainCommand::kSingleView, 1, true}};
    for (const auto& c : cases) {
        SendToLayer(c.command);
        Settle();
        for (int i = 0; i < c.views; ++i) {
            ZavoView* view = Layer()->fViews[static_cast<size_t>(i)];
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->fGPUMode, c.gpu) << c.command << " view " << i;
        }
    }
}

// Outlines one pixel wide at twice the document's size, on a layer that is
// neither current nor selected (OpenGL may draw such a layer from a picture
// of itself): as heavy through OpenGL as in software, and both as heavy as
// the renderer draws them at that size.
TEST_F(CanvasOnScreenTest, ThinOutlinesAtTwiceTheSizeAreAsHeavyAsTheRenderDrawsThem)
{
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetShape(320, 180);
    auto* layer = new MeshLayer();
    doc->AddLayer(layer);
    AddCanvasShapes(*doc, *layer, 12, 11, 1.0f / doc->Height());
    for (int i = 0; i < layer->fMesh.CountShapes(); ++i)
        layer->fMesh.Shape(i)->fHasFill = false;
    auto* current = new MeshLayer();
    doc->AddLayer(current);
    doc->DepthSort();
    doc->SetSelLayer(current, false, true);
    ZavoView* view = View();
    ASSERT_NE(Native(view), nullptr);
    view->SetViewTransform(2.0f * doc->Height() / view->Height(), PF_Vector2(0.0f, 0.0f), 0.0f);
    const auto canvas = [&](bool gpu) {
        ZavoGlobals::OpenGLEnabled = gpu;
        view->fGPUMode = gpu;
        view->DrawMe();
        Settle();
        EXPECT_EQ(view->GPUMode(), gpu);
        PF_BaseImage image;
        view->CapturePixels(image, false);
        return Ink(image);
    };
    const double gpu = canvas(true), software = canvas(false), render = Render(*doc, 640, 360);
    ASSERT_GT(render, 1000.0) << "about two pixels along every outline";
    EXPECT_NEAR(gpu / software, 1.0, 0.1) << gpu << " through OpenGL, " << software << " in software";
    EXPECT_NEAR(software / render, 1.0, 0.2) << software << " on the canvas, " << render << " rendered";
}
