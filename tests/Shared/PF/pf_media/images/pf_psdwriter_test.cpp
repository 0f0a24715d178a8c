/*
 * Drives the PSD writer and judges its files by reading them back with the project's own reader, a
 * Python script and ffprobe. The tests call Create, then WriteLayerInfo for the layers from first
 * to last, then write the channels in that same layer order, and finish with Finish. Trouble met
 * while channels are written is not checked on the spot; it surfaces in the result of Finish and
 * in Failure(). Several failure tests first put "previous" at the target path and require it to be
 * intact afterwards.
 */
#include "pf_psdwriter.h"

#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_psdreader.h"
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using media_test::Hex;
using media_test::RunProgram;

// Takes ints because PackBits headers such as 0xFC don't fit a signed char without a cast. The
// std::string result keeps zero bytes, which a C string would end at.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

TEST(PF_PsdWriterRLETest, PackBitsChoices)
{
    // Two more than the 128 bytes one literal packet can hold, so the encoder has to split: header
    // 127 for 128 bytes, then header 1 for the last two.
    std::vector<uint8_t> distinct(130);
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> five(5, 7), many(200, 9), mixed = {1, 2, 3, 3, 3}, trailing = {4, 5, 6, 6, 6, 6, 1};
    // A header n from 0 to 127 is followed by n + 1 literal bytes; a header read as a negative
    // number repeats the next byte 1 - n times. So 0xFC is -4 and gives five copies, and 0xB9 is
    // -71 and gives 72. The mixed case pins that three equal bytes end the literal before them yet
    // are stored as a literal themselves, while the four in the trailing case become a repeat
    // (0xFD).
    const struct {
        std::vector<uint8_t> input;
        std::string packed;
    } cases[] = {
        {five, Bytes({0xFC, 7})},
        {many, Bytes({0x81, 9}) + Bytes({0xB9, 9})},  // 128 and 72
        {mixed, Bytes({1, 1, 2}) + Bytes({2, 3, 3, 3})},
        {trailing, Bytes({1, 4, 5}) + Bytes({0xFD, 6}) + Bytes({0, 1})},
        {distinct, std::string(1, char(127)) + std::string(distinct.begin(), distinct.begin() + 128) +
                       Bytes({1, 128, 129})},
        {{}, ""},
    };
    // The empty case may pass a null pointer, as data() of an empty vector can be null, so the
    // encoder must go by the size alone.
    for (const auto& c : cases)
        EXPECT_EQ(PF_PsdWriter::EncodeRLE(static_cast<int>(c.input.size()), c.input.data()), c.packed)
            << c.input.size();
}

class PF_PsdWriterTest : public PF_ScratchFolderTest {
protected:
    // Each seed gives other bytes, so layers written in the wrong order don't compare equal. Seed
    // 0 leaves byte 3 at zero throughout, which covers a wholly transparent layer that still has
    // colour. The ASSERT returns from this helper only; the calling test goes on.
    static void Paint(PF_BaseImage& image, int seed)
    {
        ASSERT_EQ(image.Initialize(21, 13, 32), 0);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 21; ++x) {
                uint8_t* p = image.PixelAddress(x, y);
                // Stays within a byte: the last row gives 128 + 12 * 9 = 236. The zeros at every
                // third pixel keep the rows from becoming one long run.
                p[0] = (x + seed) % 3 == 0 ? 0 : static_cast<uint8_t>(128 + y * 9);
                p[1] = static_cast<uint8_t>(x * 12 + seed);
                p[2] = y < 6 ? 200 : 10;  // runs for the encoder
                p[3] = static_cast<uint8_t>(seed * 40);
            }
    }

    // Writes transparency (-1) and then the three colour channels. The writer does not move to the
    // next layer by itself: fChannelLayer has to be advanced once the four channels are done, or
    // the next image would be booked to the same layer.
    static void AddLayer(PF_PsdWriter& writer, const PF_BaseImage& image)
    {
        for (int channel = -1; channel <= 2; ++channel)
            writer.WriteCompressedChannel(&image, channel);
        ++writer.fChannelLayer;
    }
};

TEST_F(PF_PsdWriterTest, PsdToolsReadsOurLayersNamesBlendModesOpacitiesAndPixels)
{
    const std::string path = At("out.psd");
    // Blend keys are four bytes long, hence the trailing space in "mul ". The ids -2 and -1 are
    // different requests, no id at all and an id of -1, though both read back as -1.
    const struct {
        const char* name;
        const char* key;
        uint8_t opacity;
        int id;
    } layers[] = {{"Background", "norm", 255, 0}, {"Shade", "mul ", 128, 1}, {"", "scrn", 10, -2}, {"Glow", "lddg", 200, -1}};
    std::vector<PF_BaseImage> images(4);
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(path.c_str(), 21, 13), 0);
    for (const auto& layer : layers)
        writer.WriteLayerInfo(layer.name, layer.key, layer.opacity, layer.id);
    for (int i = 0; i < 4; ++i) {
        Paint(images[static_cast<size_t>(i)], i);
        AddLayer(writer, images[static_cast<size_t>(i)]);
    }
    ASSERT_EQ(writer.Finish(), 0);

    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), 0);
    ASSERT_EQ(reader.fPSD->fLayerCount, 4);
    EXPECT_EQ(reader.fPSD->fLayers[0].fLayerID, 0);
    EXPECT_EQ(reader.fPSD->fLayers[2].fLayerID, -1);  // none written
    EXPECT_EQ(reader.fPSD->fLayers[3].fLayerID, -1);  // -1 written

    // Placed after the checks with our own reader, so those still run on a machine without Python.
    if (!media_test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "Python missing";
    bool read = false;
    const std::string script = std::string(ZAVO_SOURCE_DIR) + "/tests/Shared/PF/pf_media/psd_reference.py";
    const std::string reference = RunProgram({"/usr/bin/python3", script, path}, &read);
    ASSERT_TRUE(read);
    std::vector<std::string> lines = media_test::Split(reference, '\n');
    // The output ends in a newline, so the split leaves an empty last item that would spoil the
    // count of four.
    lines.pop_back();
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(layers[i].name);
        const std::vector<std::string> f = media_test::Split(lines[i], '\t');
        EXPECT_EQ(f[0], layers[i].name);
        EXPECT_EQ(f[1] + "," + f[2] + "," + f[3] + "," + f[4], "0,0,21,13");
        EXPECT_EQ(std::stoi(f[5]), layers[i].opacity);
        EXPECT_EQ(f[6], layers[i].key);
        // psd-tools gives transparent pixels their stored colour; so do we.
        EXPECT_EQ(f[7], Hex(images[i], 0, 0, 21, 13));
        // Our own reader reads the same pixels (opacity applied to alpha).
        PF_BaseImage back;
        ASSERT_EQ(reader.ReadLayer(static_cast<int>(i), &back, false), 0);
        // Opacity changes alpha only, so a colour byte can be compared directly. At x = 4 this
        // byte is 48 plus the layer's index, which tells the four layers apart.
        EXPECT_EQ(back.PixelAddress(4, 7)[1], images[i].PixelAddress(4, 7)[1]);
    }
}

TEST_F(PF_PsdWriterTest, NamesAreCutAndPaddedAndManyLayersFit)
{
    const std::string path = At("many.psd");
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(path.c_str(), 2, 2), 0);
    // The name is stored behind a single length byte, so 255 of these 300 characters can survive.
    const std::string longName(300, 'n');
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(2, 2, 32), 0);
    for (int i = 0; i < 300; ++i)
        writer.WriteLayerInfo(i == 0 ? longName.c_str() : i == 1 ? "abc" : "", "norm", 255, i);
    for (int i = 0; i < 300; ++i)
        AddLayer(writer, image);
    ASSERT_EQ(writer.Finish(), 0);
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), 0);
    ASSERT_EQ(reader.fPSD->fLayerCount, 300);
    EXPECT_EQ(std::string(reader.LayerName(0).Buffer()), std::string(255, 'n'));
    EXPECT_STREQ(reader.LayerName(1).Buffer(), "abc");
    EXPECT_STREQ(reader.LayerName(2).Buffer(), "");
    EXPECT_EQ(reader.fPSD->fLayers[1].fName[0], 3);   // "abc" and its length byte fill 4 bytes
    EXPECT_EQ(reader.fPSD->fLayers[2].fName[0], 3);   // an empty name: a zero byte and three of padding
    EXPECT_EQ(reader.fPSD->fLayers[299].fLayerID, 299);
    // Adds up to 12 bytes a channel: two equal bytes are too short for a repeat, so a row takes 3
    // bytes whatever the pixels hold.
    for (const ytPSDLayer& layer : reader.fPSD->fLayers)
        for (int c = 0; c < 4; ++c)
            // The code, the row table and two rows, each a literal of a header and 2 bytes.
            ASSERT_EQ(layer.fChannelLengths[static_cast<size_t>(c)], 2u + 2 * 2 + 2 * 3);
}

TEST_F(PF_PsdWriterTest, NoLayersGiveOneEmptyLayerOverAWhiteMergedImage)
{
    const std::string path = At("empty.psd");
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(path.c_str(), 5, 4), 0);
    // Finish gets neither layers nor a merged image here, so it has to supply both itself.
    ASSERT_EQ(writer.Finish(), 0);
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), 0);
    ASSERT_EQ(reader.fPSD->fLayerCount, 1);
    EXPECT_STREQ(reader.LayerName(0).Buffer(), "Empty Layer");
    PF_BaseImage layer;
    ASSERT_EQ(reader.ReadLayer(0, &layer, false), 0);
    EXPECT_EQ(layer.PixelAddress(2, 2)[0], 0);
    PF_BaseImage merged;
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &merged, 0, false), 0);
    // Drops the first two hex digits, one byte of the pixel, and requires the other three bytes to
    // be full.
    EXPECT_EQ(Hex(merged, 0, 0, 1, 1).substr(2), "ffffff");
}

// A side beyond the format's bound would give a file that readers refuse
// (ffmpeg among them): such a frame is refused before anything is written.
TEST_F(PF_PsdWriterTest, SidesUpToTheFormatsBound)
{
    if (!media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    // Each side is tried alone at the bound and one past it, with the other side at 1 to keep the
    // images small.
    const struct {
        int width, height;
        bool written;
    } sizes[] = {{30000, 1, true}, {1, 30000, true}, {30001, 1, false}, {1, 30001, false}};
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        const std::string path = At(name + ".psd");
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(size.width, size.height, 32), 0);
        PF_PsdWriter writer;
        const int created = writer.Create(path.c_str(), size.width, size.height);
        if (!size.written) {
            EXPECT_EQ(created, PF_PsdWriter::kErrTooLarge);
            EXPECT_NE(access(path.c_str(), F_OK), 0);
            continue;
        }
        ASSERT_EQ(created, 0);
        writer.WriteLayerInfo("layer", "norm", 255, 0);
        AddLayer(writer, image);
        ASSERT_EQ(writer.Finish(&image), 0);
        EXPECT_EQ(RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0",
                              path}),
                  std::to_string(size.width) + "," + std::to_string(size.height) + "\n");
    }
}

// Two large noisy layers pass the format's 32-bit lengths: such a file is
// refused whole rather than written with lengths that wrapped.
TEST_F(PF_PsdWriterTest, LayersPastTheFormatsLengthsAreRefusedAndTheOldFileStays)
{
    const std::string target = WriteFile("keep.psd", "previous");
    PF_BaseImage image;
    Paint(image, 1);
    PF_PsdWriter writer;
    // Lowers the limit so that little data is enough to pass it. One channel of the painted image
    // has 21 different bytes a row: 2 for the code, 26 for the row table and 13 * 22 for the rows
    // make 314 bytes, so 20 layers far exceed 2000.
    writer.fLongestSection = 2000;
    ASSERT_EQ(writer.Create(target.c_str(), 21, 13), 0);
    for (int i = 0; i < 20; ++i)
        writer.WriteLayerInfo("layer", "norm", 255, i);
    for (int i = 0; i < 20; ++i)
        AddLayer(writer, image);
    EXPECT_EQ(writer.Finish(), PF_PsdWriter::kErrTooLarge);
    EXPECT_EQ(ReadFile(target), "previous");
}

// The layer count is a signed 16-bit number: one layer more would be read back
// as another count, so such a file is refused whole.
TEST_F(PF_PsdWriterTest, LayersPastTheFormatsCountAreRefused)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(1, 1, 32), 0);
    for (const int layers : {PF_PsdWriter::kMostLayers, PF_PsdWriter::kMostLayers + 1}) {
        SCOPED_TRACE(layers);
        // Written anew in each pass, because the first pass succeeds and replaces the file.
        const std::string target = WriteFile("count.psd", "previous");
        PF_PsdWriter writer;
        ASSERT_EQ(writer.Create(target.c_str(), 1, 1), 0);
        // The id -2 leaves the id out of these many records.
        for (int i = 0; i < layers; ++i)
            writer.WriteLayerInfo("", "norm", 255, -2);
        for (int i = 0; i < layers; ++i)
            AddLayer(writer, image);
        const bool fits = layers <= PF_PsdWriter::kMostLayers;
        ASSERT_EQ(writer.Finish(), fits ? PF_PsdWriter::kOK : PF_PsdWriter::kErrTooLarge);
        if (!fits) {
            EXPECT_EQ(ReadFile(target), "previous");
            continue;
        }
        PF_PsdReader reader;
        ASSERT_EQ(reader.Open(target.c_str()), 0);
        EXPECT_EQ(reader.fPSD->fLayerCount, layers);
    }
}

TEST_F(PF_PsdWriterTest, AFullDiskIsReportedAndTheOldFileStays)
{
    const std::string target = WriteFile("keep.psd", "previous");
    EXPECT_EQ(PF_PsdWriter().Create(At("no/such/folder/x.psd").c_str(), 4, 4), -5);
    // By default this signal ends the process when a write passes the size limit; ignored, the
    // write fails with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, since a process without privileges could not raise the hard
    // one again.
    small.rlim_cur = 3000;
    PF_BaseImage image;
    Paint(image, 1);
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(target.c_str(), 21, 13), 0);
    setrlimit(RLIMIT_FSIZE, &small);
    for (int i = 0; i < 20; ++i)
        writer.WriteLayerInfo("layer", "norm", 255, i);
    for (int i = 0; i < 20; ++i)
        AddLayer(writer, image);
    const int result = writer.Finish();
    // Lifted before the checks, so the limit can't disturb what runs after this point.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, -5);
    EXPECT_EQ(writer.Failure(), EFBIG);  // the cause a render names
    EXPECT_EQ(ReadFile(target), "previous");
}

// A layer image of another size than the canvas fails the file, and the cause
// a render names is none, not whatever an earlier call left in errno.
TEST_F(PF_PsdWriterTest, AChannelOfAnotherSizeFailsWithoutAStaleCause)
{
    const std::string target = WriteFile("size.psd", "previous");
    PF_BaseImage image;
    Paint(image, 1);
    PF_PsdWriter writer;
    // Declares a canvas 22 wide for an image 21 wide; Create can't notice, so the mismatch comes
    // up when the channels are written.
    ASSERT_EQ(writer.Create(target.c_str(), image.fWidth + 1, image.fHeight), 0);
    writer.WriteLayerInfo("layer", "norm", 255, 0);
    // Plants a cause that has nothing to do with the writer. Had Failure() simply passed errno on,
    // it would return ENOENT rather than 0.
    errno = ENOENT;
    AddLayer(writer, image);
    EXPECT_EQ(writer.Finish(), -5);
    EXPECT_EQ(writer.Failure(), 0);
    EXPECT_EQ(ReadFile(target), "previous");
}

}  // namespace
