// Measuring a Photoshop layer without making its picture: every answer is held
// to the picture ReadLayer makes of the same layer, so that a layer set up from
// its measure is placed and sized as one set up from its pixels.
#include "pf_psdreader.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_scratchfolder.h"
#include "psd_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

PsdChannel Channel(int16_t id, int count, uint8_t value, int compression)
{
    return {id, std::vector<uint8_t>(static_cast<size_t>(count), value), compression};
}

// Samples that differ from pixel to pixel, so that a shifted read shows.
PsdChannel Varied(int16_t id, int count, int compression)
{
    PsdChannel channel{id, std::vector<uint8_t>(static_cast<size_t>(count)), compression};
    for (int i = 0; i < count; ++i)
        channel.data[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + id * 50);
    return channel;
}

// A layer of the given bounds: transparency `alpha` everywhere, then red, green, blue.
PsdLayerSpec Layer(const std::string& name, int left, int top, int right, int bottom, uint8_t alpha,
                   int compression)
{
    PsdLayerSpec layer;
    layer.name = name;
    layer.left = left;
    layer.top = top;
    layer.right = right;
    layer.bottom = bottom;
    const int count = std::max(0, right - left) * std::max(0, bottom - top);
    layer.channels = {Channel(-1, count, alpha, compression), Varied(0, count, compression),
                      Varied(1, count, compression), Varied(2, count, compression)};
    return layer;
}

// Sets the transparency of the pixels (x, y) of a layer made by Layer.
void Show(PsdLayerSpec& layer, int x, int y, uint8_t alpha)
{
    layer.channels[0].data[static_cast<size_t>(y * (layer.right - layer.left) + x)] = alpha;
}

class PF_PsdReaderMeasureTest : public PF_ScratchFolderTest {};

TEST_F(PF_PsdReaderMeasureTest, MeasuresAgreeWithThePixelsReadLayerMakes)
{
    struct Case {
        const char* name;
        PsdLayerSpec layer;
    };
    std::vector<Case> cases;
    for (int compression : {0, 1}) {
        PsdLayerSpec spot = Layer("spot", 10, 20, 110, 70, 0, compression);
        Show(spot, 40, 10, 255);
        Show(spot, 45, 30, 1);
        cases.push_back({compression ? "spot, PackBits" : "spot, raw", spot});
    }
    cases.push_back({"opaque", Layer("opaque", 3, 4, 40, 30, 255, 1)});
    cases.push_back({"clear", Layer("clear", 0, 0, 30, 30, 0, 1)});
    PsdLayerSpec corner = Layer("corner", 0, 0, 50, 50, 0, 0);
    Show(corner, 0, 0, 255);
    Show(corner, 49, 49, 255);
    cases.push_back({"two corners", corner});
    // An opacity of 1 leaves alpha 1 at 0 (rounded) and alpha 255 at 1.
    PsdLayerSpec faint = Layer("faint", 0, 0, 60, 40, 0, 1);
    Show(faint, 5, 5, 1);
    Show(faint, 50, 30, 255);
    faint.opacity = 1;
    cases.push_back({"faint", faint});
    PsdLayerSpec noAlpha = Layer("rgb", 5, 5, 25, 15, 0, 1);
    noAlpha.channels.erase(noAlpha.channels.begin());
    cases.push_back({"no transparency channel", noAlpha});
    // A mask that hides all but a 4 x 3 window, the default hiding the rest.
    PsdLayerSpec masked = Layer("masked", 0, 0, 40, 40, 255, 1);
    masked.mask = true;
    masked.maskLeft = 10, masked.maskTop = 12, masked.maskRight = 14, masked.maskBottom = 15;
    masked.channels.push_back(Channel(-2, 12, 255, 1));
    cases.push_back({"masked", masked});
    // A second transparency channel replaces the first.
    PsdLayerSpec twice = Layer("twice", 0, 0, 30, 20, 255, 1);
    twice.channels[2] = Channel(4, 600, 0, 1);
    twice.channels[2].data[7 * 30 + 12] = 90;
    twice.channels.pop_back();
    cases.push_back({"two transparency channels", twice});
    cases.push_back({"empty bounds", Layer("empty", 5, 5, 5, 9, 255, 0)});
    PsdBuilder builder;
    builder.width = 200;
    builder.height = 120;
    for (const Case& c : cases)
        builder.layers.push_back(c.layer);
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(WriteFile("measure.psd", builder.Bytes()).c_str()), 0);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int index = static_cast<int>(i);
        PF_PsdReader::LayerExtent extent;
        ASSERT_EQ(reader.MeasureLayer(index, &extent), 0);
        PF_BaseImage whole, trimmed;
        ASSERT_EQ(reader.ReadLayer(index, &whole, false), 0);
        ASSERT_EQ(reader.ReadLayer(index, &trimmed, true), 0);
        EXPECT_EQ(extent.width, whole.fWidth);
        EXPECT_EQ(extent.height, whole.fHeight);
        const PF_Rect box = PF_ImageOps::FindNonTransparentBounds(&whole);
        EXPECT_EQ(extent.visible.left, box.left);
        EXPECT_EQ(extent.visible.top, box.top);
        EXPECT_EQ(extent.visible.right, box.right);
        EXPECT_EQ(extent.visible.bottom, box.bottom);
        EXPECT_EQ(extent.trimmedWidth, trimmed.fWidth);
        EXPECT_EQ(extent.trimmedHeight, trimmed.fHeight);
        // Trimming decodes only the box: its pixels are those of the whole picture there.
        const bool cut = trimmed.fWidth != whole.fWidth || trimmed.fHeight != whole.fHeight;
        const int dx = cut ? box.left : 0, dy = cut ? box.top : 0;
        int differing = 0;
        for (int y = 0; y < trimmed.fHeight; ++y)
            for (int x = 0; x < trimmed.fWidth; ++x)
                differing += std::memcmp(trimmed.PixelAddress(x, y), whole.PixelAddress(x + dx, y + dy), 4) != 0;
        EXPECT_EQ(differing, 0);
    }
    PF_PsdReader::LayerExtent extent;
    EXPECT_EQ(reader.MeasureLayer(static_cast<int>(cases.size()), &extent), -26);
    EXPECT_EQ(reader.MeasureLayer(-1, &extent), -26);
}

TEST_F(PF_PsdReaderMeasureTest, FailsWhereReadingThePixelsFails)
{
    PsdBuilder builder;
    builder.width = 40;
    builder.height = 40;
    PsdLayerSpec zippedColour = Layer("zip colour", 0, 0, 3, 3, 255, 0);
    zippedColour.channels[2] = {1, {0x78, 0x9c, 1, 2, 3}, 2};
    PsdLayerSpec zippedAlpha = Layer("zip alpha", 0, 0, 3, 3, 255, 1);
    zippedAlpha.channels[0] = {-1, {0x78, 0x9c, 1, 2, 3}, 2};
    PsdLayerSpec six = Layer("six", 0, 0, 1, 1, 255, 0);
    six.channels.push_back(Channel(3, 1, 0, 0));
    six.channels.push_back(Channel(4, 1, 0, 0));
    PsdLayerSpec fiveNoMask = Layer("five", 0, 0, 1, 1, 255, 0);
    fiveNoMask.channels.push_back(Channel(3, 1, 0, 0));
    // Bounds far larger than the file could fill.
    PsdLayerSpec huge = Layer("huge", 0, 0, 1, 1, 255, 0);
    huge.right = huge.bottom = 2000000000;
    huge.channels = {{0, {}, 2}};
    builder.layers = {zippedColour, zippedAlpha, six, fiveNoMask, huge, Layer("good", 1, 1, 9, 9, 255, 1)};
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(WriteFile("bad.psd", builder.Bytes()).c_str()), 0);
    const int expected[] = {-5, -5, -5, -5, -5, 0};
    for (int index = 0; index < reader.fPSD->fLayerCount; ++index) {
        SCOPED_TRACE(builder.layers[static_cast<size_t>(index)].name);
        PF_BaseImage image;
        PF_PsdReader::LayerExtent extent;
        EXPECT_EQ(reader.ReadLayer(index, &image, false), expected[index]);
        EXPECT_EQ(reader.MeasureLayer(index, &extent), expected[index]);
    }
}

}  // namespace
