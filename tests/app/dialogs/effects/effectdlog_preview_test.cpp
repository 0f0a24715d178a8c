// The dialogs' previews of each effect in its default settings, compared with
// the pictures in tests/fixtures/effectdlog (ZAVO_UPDATE_GOLDENS=1 writes them
// afresh after a deliberate change).
#include "effectdlogfixture.h"

#include "styledlog.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct PreviewCase {
    const char* name;
    int id;
    float lineWidth;
};

// Textures need files and the crayon draws new random strokes each time: their
// previews are checked by their own tests.
const PreviewCase kPreviews[] = {
    {"shaded", kShapeStyleShaded, 0.0f},     {"splotchy", kShapeStyleSplotchy, 0.0f},
    {"soft", kShapeStyleSoft, 0.0f},         {"spots", kShapeStyleSpots, 0.0f},
    {"halo", kShapeStyleHalo, 0.0f},         {"gradient", kShapeStyleGradient, 0.0f},
    {"sketchy", kShapeStyleSketchy, 3.0f},   {"angledpen", kShapeStyleAngledPen, 3.0f},
    {"gradient2", kShapeStyleGradient2, 0.0f}, {"shadow", kShapeStyleShadow, 0.0f},
};

QImage ToQImage(const PF_image& image)
{
    QImage out(image.fWidth, image.fHeight, QImage::Format_ARGB32);
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            out.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
        }
    return out;
}

// Pixels whose channels differ from the golden's by more than a rounding step.
int DifferingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            n += d > 8 ? 1 : 0;
        }
    return n;
}

}  // namespace

class EffectDlogPreviewTest : public EffectDlogTest {};

TEST_F(EffectDlogPreviewTest, EachEffectsPreviewMatchesItsGolden)
{
    const bool update = std::getenv("ZAVO_UPDATE_GOLDENS") != nullptr;
    for (const PreviewCase& c : kPreviews) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<M_ShapeStyle> effect(M_ShapeStyle::Create(c.id));
        QImage preview;
        EditInside(
            effect.get(),
            [&](StyleDlog* dialog) {
                dialog->DrawPreview();
                preview = ToQImage(dialog->PreviewImage());
                PressCancel(dialog);
            },
            c.lineWidth, rgb_color{40, 90, 200, 255});
        const QString path = QString(ZAVO_SOURCE_DIR "/tests/fixtures/effectdlog/preview-%1.png").arg(c.name);
        if (update) {
            ASSERT_TRUE(preview.save(path));
        }
        QImage golden(path);
        ASSERT_FALSE(golden.isNull()) << path.toStdString();
        golden = golden.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(golden.size(), preview.size());
        EXPECT_LE(DifferingPixels(preview, golden), preview.width() * preview.height() / 200);
    }
}
