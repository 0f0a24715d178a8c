#include "pf_psdreader.h"

#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_psdlayeridentifier.h"
#include "pf_scratchfolder.h"
#include "psd_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using media_test::Hex;

PsdChannel Filled(int16_t id, int count, uint8_t value, int compression = 0)
{
    return {id, std::vector<uint8_t>(static_cast<size_t>(count), value), compression};
}

PsdLayerSpec Plain(const std::string& name, int left, int top, int right, int bottom, int compression = 0)
{
    PsdLayerSpec layer;
    layer.left = left;
    layer.top = top;
    layer.right = right;
    layer.bottom = bottom;
    layer.name = name;
    const int count = (right - left) * (bottom - top);
    layer.channels = {Filled(-1, count, 255, compression), Filled(0, count, 200, compression),
                      Filled(1, count, 100, compression), Filled(2, count, 50, compression)};
    return layer;
}

PsdLayerSpec Section(const std::string& name, int type)
{
    PsdLayerSpec layer;
    layer.name = name;
    layer.sectionType = type;
    return layer;
}

class PF_PsdReaderTest : public PF_ScratchFolderTest {
protected:
    std::string Write(const PsdBuilder& builder, const char* name = "f.psd")
    {
        return WriteFile(name, builder.Bytes());
    }
};

TEST_F(PF_PsdReaderTest, LayersOfAnotherToolReadAsPsdToolsReadsThem)
{
    if (!media_test::HaveProgram("/usr/bin/convert") || !media_test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "ImageMagick or Python missing";
    const std::string red = At("red.png"), blue = At("blue.png");
    media_test::RunProgram({"convert", "-size", "20x10", "gradient:red-yellow", red});
    media_test::RunProgram({"convert", "-size", "8x6", "xc:rgba(0,0,255,0.5)", blue});
    const std::string script = std::string(ZAVO_SOURCE_DIR) + "/tests/Shared/PF/pf_media/psd_reference.py";
    for (const char* compression : {"RLE", "None"}) {
        SCOPED_TRACE(compression);
        const std::string psd = At(std::string("magick_") + compression + ".psd");
        bool made = false;
        media_test::RunProgram({"convert", "-size", "30x20", "gradient:green-blue", "(", red, "-set", "label", "Rouge",
                         "-repage", "+3+4", ")", "(", blue, "-set", "label", "Blue|half~", "-repage", "+10+5", ")",
                         "-depth", "8", "-compress", compression, psd},
                        &made);
        ASSERT_TRUE(made);
        bool read = false;
        const std::string reference = media_test::RunProgram({"/usr/bin/python3", script, psd}, &read);
        ASSERT_TRUE(read) << "psd-tools could not read " << psd;
        PF_PsdReader reader;
        ASSERT_EQ(reader.Open(psd.c_str()), 0);
        std::vector<std::string> lines = media_test::Split(reference, '\n');
        lines.pop_back();
        ASSERT_EQ(reader.fPSD->fLayerCount, static_cast<int>(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::vector<std::string> f = media_test::Split(lines[i], '\t');
            const ytPSDLayer& layer = reader.fPSD->fLayers[i];
            std::string expectedName = f[0];
            for (char& c : expectedName)
                if (c == '|' || c == '~' || c == '/')
                    c = '-';
            EXPECT_EQ(reader.LayerName(static_cast<int>(i)).Buffer(), expectedName);
            EXPECT_EQ(layer.fLeft, std::stoi(f[1]));
            EXPECT_EQ(layer.fTop, std::stoi(f[2]));
            EXPECT_EQ(layer.fRight, std::stoi(f[3]));
            EXPECT_EQ(layer.fBottom, std::stoi(f[4]));
            EXPECT_EQ(layer.fOpacity, std::stoi(f[5]));
            EXPECT_EQ(std::string(layer.fBlendKey), f[6]);
            PF_BaseImage image;
            ASSERT_EQ(reader.ReadLayer(static_cast<int>(i), &image, false), 0);
            const int width = layer.fRight - layer.fLeft, height = layer.fBottom - layer.fTop;
            EXPECT_EQ(image.fWidth, width + 1);
            EXPECT_EQ(image.fHeight, height + 1);
            EXPECT_EQ(Hex(image, 0, 0, width, height), f[7]);
            // The extra column and row stay transparent.
            EXPECT_EQ(image.PixelAddress(width, 0)[0], 0);
            EXPECT_EQ(image.PixelAddress(0, height)[0], 0);
        }
    }
}

// Image resources may carry the signatures of older tools of Photoshop's family
// beside "8BIM"; psd-tools reads such files, and so must we. Other bytes still
// end the section early, which both refuse.
TEST_F(PF_PsdReaderTest, ImageResourcesOfOtherSignaturesKeepTheFileReadable)
{
    if (!media_test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "Python missing";
    const std::string script = std::string(ZAVO_SOURCE_DIR) + "/tests/Shared/PF/pf_media/psd_reference.py";
    const auto block = [](const char* signature) {
        // id 4000, an empty name padded to two bytes, three bytes of data padded to four
        return std::string(signature, 4) + std::string("\x0F\xA0\0\0\0\0\0\x03xyz\0", 12);
    };
    const struct {
        const char* signature;
        bool readable;
    } cases[] = {{"8BIM", true}, {"MeSa", true}, {"AgHg", true}, {"PHUT", true}, {"DCSR", true}, {"8BXX", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        PsdBuilder builder;
        builder.imageResources = block("8BIM") + block(c.signature);
        builder.layers = {Plain("slice", 1, 2, 4, 5)};
        const std::string path = Write(builder);
        bool read = false;
        const std::string reference = media_test::RunProgram({"/usr/bin/python3", script, path}, &read);
        ASSERT_EQ(read, c.readable) << reference;
        PF_PsdReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), c.readable ? 0 : -5);
        if (!c.readable)
            continue;
        const std::vector<std::string> f = media_test::Split(media_test::Split(reference, '\n')[0], '\t');
        ASSERT_EQ(reader.fPSD->fLayerCount, 1);
        EXPECT_EQ(reader.LayerName(0).Buffer(), f[0]);
        PF_BaseImage image;
        ASSERT_EQ(reader.ReadLayer(0, &image, false), 0);
        EXPECT_EQ(Hex(image, 0, 0, 3, 3), f[7]);
    }
}

TEST_F(PF_PsdReaderTest, GroupsGiveFullNamesAndIdentifiersFindLayersAgain)
{
    // Bottom to top: divider, x, divider, y, group Inner (open), group Outer (closed).
    PsdBuilder builder;
    builder.layers = {Section("</Layer group>", 3), Plain("x", 0, 0, 2, 2), Section("</Layer group>", 3),
                      Plain("y", 0, 0, 2, 2), Section("Inner", 1), Section("Outer", 2), Plain("Top/|~\xe9", 0, 0, 1, 1)};
    for (size_t i = 0; i < builder.layers.size(); ++i)
        builder.layers[i].layerID = static_cast<int32_t>(10 + i);
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(Write(builder).c_str()), 0);
    EXPECT_STREQ(reader.FullLayerName(3).Buffer(), "Outer/Inner/y");
    EXPECT_STREQ(reader.FullLayerName(1).Buffer(), "Outer/x");
    EXPECT_STREQ(reader.FullLayerName(4).Buffer(), "Outer/Inner");
    EXPECT_STREQ(reader.LayerName(6).Buffer(), "Top---?");
    EXPECT_STREQ(reader.LayerName(-1).Buffer(), "");
    for (int index : {-1, 7, INT32_MAX})
        EXPECT_STREQ(reader.FullLayerName(index).Buffer(), "") << index;
    EXPECT_EQ(reader.fPSD->fLayers[4].fSectionType, 1u);

    const struct {
        const char* text;
        int index;
        const char* refreshed;
    } cases[] = {
        {"0|-2|Outer/Inner/y", 3, "3|13|Outer/Inner/y"},  // by full name
        {"9|-2|Elsewhere/x", 1, "1|11|Outer/x"},          // by name
        {"5|16|Old name", 6, "6|16|Top---?"},             // by layer id
        {"2|-2|", 2, "2|12|Outer/Inner/<-Layer group>"},                 // an index alone, when no name is empty
        {"", -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PF_PsdLayerIdentifier identifier;
        identifier.FromString(c.text);
        EXPECT_EQ(reader.IdentifierToIndex(identifier), c.index);
        if (c.refreshed) {
            EXPECT_STREQ(identifier.ToString().Buffer(), c.refreshed);
        }
    }
}

// The names of all layers at once are each layer's own full name, also in
// files whose folders and dividers do not pair up; a reader opened on another
// file finds that file's layers.
TEST_F(PF_PsdReaderTest, AllFullNamesAtOnceAreEachLayersFullName)
{
    const auto d = [] { return Section("</Layer group>", 3); };
    const auto p = [](const char* name) { return Plain(name, 0, 0, 1, 1); };
    const std::vector<std::vector<PsdLayerSpec>> files = {
        {d(), p("x"), d(), p("y"), Section("Inner", 1), Section("Outer", 2), p("top")},
        {d(), d(), p("a"), Section("F", 1), p("b")},                 // a divider of no folder
        {p("a"), Section("F", 2), p("b"), Section("G", 1), p("c")},  // folders of no divider
        {d(), p("a"), Section("F", 1), Section("G", 1), d(), p("b")},
        {},
    };
    PF_PsdReader reader;
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(f);
        PsdBuilder builder;
        builder.layers = files[f];
        ASSERT_EQ(reader.Open(Write(builder, ("n" + std::to_string(f) + ".psd").c_str()).c_str()), 0);
        const std::vector<PF_String> names = reader.FullLayerNames();
        ASSERT_EQ(names.size(), files[f].size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_STREQ(names[i].Buffer(), reader.FullLayerName(static_cast<int>(i)).Buffer()) << i;
            PF_PsdLayerIdentifier identifier;
            identifier.fFullName = names[i];
            identifier.fIndex = static_cast<int>(i);
            EXPECT_EQ(reader.IdentifierToIndex(identifier), static_cast<int>(i)) << names[i].Buffer();
        }
    }
}

// Folders nested thousands deep in a file of a few megabytes would give every
// layer inside them a full name of megabytes, and naming them all gigabytes.
TEST_F(PF_PsdReaderTest, FullNamesPastTheirBoundRefuseTheFile)
{
    const std::string folder(255, 'f');
    const int depth = static_cast<int>(PF_PsdReader::kLongestFullName / (folder.size() + 1));
    const struct {
        const char* leaf;
        int groups;
        int result;
    } cases[] = {{"", depth, 0}, {"x", depth, -5}, {"x", 3000, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + " in " + std::to_string(c.groups));
        PsdBuilder builder;
        builder.layers.assign(static_cast<size_t>(c.groups), Section("", 3));
        builder.layers.push_back(Plain(c.leaf, 0, 0, 1, 1));
        builder.layers.insert(builder.layers.end(), static_cast<size_t>(c.groups), Section(folder, 1));
        const std::string path = Write(builder);
        PF_PsdReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), c.result);
        PF_BaseImage image;
        EXPECT_EQ(PF_ImageIo::LoadImage((path + "*0|-2|*").c_str(), &image, 0, false), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::strlen(reader.FullLayerName(c.groups).Buffer()), PF_PsdReader::kLongestFullName);
        }
    }
}

TEST_F(PF_PsdReaderTest, IndexAloneAndNearestOfEqualNames)
{
    PsdBuilder builder;
    builder.layers = {Plain("a", 0, 0, 1, 1), Plain("dup", 0, 0, 1, 1), Plain("b", 0, 0, 1, 1),
                      Plain("c", 0, 0, 1, 1), Plain("dup", 0, 0, 1, 1), Plain("", 0, 0, 1, 1)};
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(Write(builder).c_str()), 0);
    // An index alone is no empty name: the unnamed layer is found by its own index only.
    const struct {
        const char* text;
        int index;
    } cases[] = {{"3|-2|", 3}, {"3", 3}, {"5", 5}, {"7|-2|", -1}, {"3|-2|dup", 4},
                 {"2|-2|dup", 1}, {"-1|-2|dup", 1}, {"|5|", -1}};
    for (const auto& c : cases) {
        PF_PsdLayerIdentifier identifier;
        identifier.FromString(c.text);
        EXPECT_EQ(reader.IdentifierToIndex(identifier), c.index) << c.text;
    }
}

// A file opened again reads as it is now: its records may come from an earlier
// reading, but a file rewritten in place, even to the same size, is read anew.
TEST_F(PF_PsdReaderTest, AFileOpenedAgainReadsAsItIsNow)
{
    const auto layered = [](const char* lower, const char* upper, uint8_t red) {
        PsdBuilder builder;
        builder.layers = {Plain(lower, 0, 0, 3, 2, 1), Plain(upper, 1, 1, 4, 4, 1)};
        builder.layers[1].channels[1] = Filled(0, 9, red, 1);
        return builder;
    };
    const std::string path = Write(layered("a", "b", 10));
    // Older than the clock's tick, so that its records may be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto expectLayers = [&](const char* lower, const char* upper, uint8_t red) {
        PF_PsdReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), 0);
        ASSERT_EQ(reader.fPSD->fLayerCount, 2);
        EXPECT_STREQ(reader.LayerName(0).Buffer(), lower);
        EXPECT_STREQ(reader.LayerName(1).Buffer(), upper);
        PF_BaseImage image;
        ASSERT_EQ(reader.ReadLayer(1, &image, false), 0);
        EXPECT_EQ(image.fPixels[1], red);
    };
    for (int reading = 0; reading < 2; ++reading) {
        SCOPED_TRACE(reading);
        expectLayers("a", "b", 10);
    }
    WriteFile("f.psd", layered("c", "d", 20).Bytes());
    expectLayers("c", "d", 20);
}

// A file of thousands of layers is opened once for each of them: every reading
// of the unchanged file shares one copy of its records and of their names.
TEST_F(PF_PsdReaderTest, ReadingsOfAnUnchangedFileShareItsRecordsAndTheirNames)
{
    PsdBuilder builder;
    builder.layers = {Section("", 3), Plain("x", 0, 0, 1, 1), Plain("y", 0, 0, 1, 1), Section("Folder", 1)};
    for (size_t i = 0; i < builder.layers.size(); ++i)
        builder.layers[i].layerID = static_cast<int32_t>(i) + 4;
    const std::string path = Write(builder);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    PF_PsdReader first;
    ASSERT_EQ(first.Open(path.c_str()), 0);
    std::vector<std::thread> finders;
    std::vector<int> found(4, -1);
    for (int i = 0; i < 4; ++i)
        finders.emplace_back([&, i] {
            PF_PsdReader reader;
            if (reader.Open(path.c_str()) != 0)
                return;
            EXPECT_EQ(&reader.fPSD->fLayers[0], &first.fPSD->fLayers[0]);
            PF_PsdLayerIdentifier identifier;
            // By full name, by name, and by layer id.
            const char* texts[] = {"|-2|Folder/y", "|-2|Old/x", "|6|Old/gone", "|5|Old/gone"};
            identifier.FromString(texts[i]);
            found[static_cast<size_t>(i)] = reader.IdentifierToIndex(identifier);
        });
    for (std::thread& finder : finders)
        finder.join();
    EXPECT_EQ(found, (std::vector<int>{2, 1, 2, 1}));
}

// Thousands of layers deep in folders of long names are held to a bound together.
TEST_F(PF_PsdReaderTest, LayersWhoseFullNamesTogetherPassTheirBoundRefuseTheFile)
{
    const std::string folder(255, 'f');
    const size_t depth = PF_PsdReader::kLongestFullName / (folder.size() + 1) - 1;
    const size_t fullName = depth * (folder.size() + 1) + 1;
    const size_t within = PF_PsdReader::kMostFullNameBytes / fullName - 2 * depth;
    for (const size_t leaves : {within, within + 2 * depth + 2}) {
        SCOPED_TRACE(leaves);
        PsdBuilder builder;
        builder.layers.assign(depth, Section("", 3));
        builder.layers.insert(builder.layers.end(), leaves, Plain("x", 0, 0, 1, 1));
        builder.layers.insert(builder.layers.end(), depth, Section(folder, 1));
        const std::string path = Write(builder);
        PF_PsdReader reader;
        EXPECT_EQ(reader.Open(path.c_str()), leaves == within ? 0 : -5);
    }
}

TEST(PF_PsdLayerIdentifierTest, TextFormRoundTripsAndOnlyDigitsAreNumbers)
{
    const struct {
        const char* text;
        int index, layerID;
        const char* fullName;
        const char* name;
    } cases[] = {
        {"3|-2|Background/Sky", 3, -2, "Background/Sky", "Sky"},
        {"5", 5, -2, "", ""},
        {"-1|-2|x", -1, -2, "x", "x"},
        {"4|12|a|b", 4, 12, "b", "b"},
        {"x1|7 |name", -1, -2, "name", "name"},
        {"", -1, -2, "", ""},
        {"2147483647|4294967296|x", 2147483647, -2, "x", "x"},  // past the int range: no number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PF_PsdLayerIdentifier identifier;
        identifier.FromString(c.text);
        EXPECT_EQ(identifier.fIndex, c.index);
        EXPECT_EQ(identifier.fLayerID, c.layerID);
        EXPECT_STREQ(identifier.fFullName.Buffer(), c.fullName);
        EXPECT_STREQ(identifier.fName.Buffer(), c.name);
    }
    PF_PsdLayerIdentifier identifier;
    identifier.FromString("3|-2|Background/Sky");
    EXPECT_STREQ(identifier.ToString().Buffer(), "3|-2|Background/Sky");
}

TEST_F(PF_PsdReaderTest, PixelsFollowChannelsMasksAndOpacity)
{
    PsdBuilder builder;
    PsdLayerSpec rle = Plain("rle", 10, 20, 110, 70, 1);
    PsdLayerSpec half = Plain("half", 0, 0, 2, 1);
    half.opacity = 128;
    // Red, green, blue and a user mask, no transparency channel: opaque where the
    // mask is white, hidden where it is black, the mask's default outside it.
    PsdLayerSpec masked;
    masked.name = "masked";
    masked.right = 4;
    masked.bottom = 1;
    masked.mask = true;
    masked.maskLeft = 1, masked.maskRight = 3, masked.maskTop = 0, masked.maskBottom = 1;
    masked.maskDefault = 255;
    masked.channels = {Filled(0, 4, 9), Filled(1, 4, 8), Filled(2, 4, 7), {-2, {0, 128}, 1}};
    PsdLayerSpec zipped = Plain("zip", 0, 0, 3, 3);
    for (PsdChannel& channel : zipped.channels)
        channel = {channel.id, {0x78, 0x9c, 1, 2, 3}, 2};
    PsdLayerSpec opaque = Plain("rgb", 0, 0, 1, 1);
    opaque.channels.erase(opaque.channels.begin());
    builder.layers = {rle, half, masked, zipped, opaque};
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(Write(builder).c_str()), 0);

    PF_BaseImage image;
    ASSERT_EQ(reader.ReadLayer(0, &image, false), 0);
    EXPECT_EQ(image.fWidth, 101);
    EXPECT_EQ(image.fHeight, 51);
    EXPECT_EQ(Hex(image, 99, 49, 100, 50), "ffc86432");
    EXPECT_EQ(Hex(image, 100, 0, 101, 1), "00000000");

    ASSERT_EQ(reader.ReadLayer(1, &image, false), 0);
    EXPECT_EQ(image.PixelAddress(0, 0)[0], 128);

    ASSERT_EQ(reader.ReadLayer(2, &image, false), 0);
    EXPECT_EQ(Hex(image, 0, 0, 4, 1), "ff090807" "00090807" "80090807" "ff090807");

    // Zip data is refused, and stepping over it keeps the next layer readable.
    EXPECT_EQ(reader.ReadLayer(3, &image, false), -5);
    ASSERT_EQ(reader.ReadLayer(4, &image, false), 0);
    EXPECT_EQ(Hex(image, 0, 0, 1, 1), "ffc86432");
    EXPECT_EQ(reader.ReadLayer(5, &image, false), -26);
    EXPECT_EQ(reader.ReadLayer(-1, &image, false), -26);
}

// A user mask hides what it covers as psd-tools composes the layer, unless the
// file says it is switched off; trimming follows what shows.
TEST_F(PF_PsdReaderTest, UserMasksHideAsPsdToolsShowsThemUnlessSwitchedOff)
{
    if (!media_test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "Python missing";
    const char* script = "import sys\n"
                         "from psd_tools import PSDImage\n"
                         "layer = list(PSDImage.open(sys.argv[1]).descendants())[0]\n"
                         "sys.stdout.buffer.write(layer.composite().convert('RGBA').tobytes())\n";
    constexpr int kWidth = 24;
    const struct {
        uint8_t maskFlags;
        int trimmedWidth;
    } cases[] = {
        {0, 11},  // the two visible pixels widened by 8 on the left, clamped on the right
        {2, kWidth + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.maskFlags));
        PsdLayerSpec layer = Plain("masked", 0, 0, kWidth, 1);
        layer.mask = true;
        layer.maskRight = kWidth, layer.maskBottom = 1;
        layer.maskFlags = c.maskFlags;
        std::vector<uint8_t> mask(kWidth, 0);
        mask[kWidth - 2] = 255, mask[kWidth - 1] = 128;
        layer.channels.push_back({-2, mask, 0});
        PsdBuilder builder;
        builder.width = kWidth;
        builder.layers = {layer};
        const std::string path = Write(builder);
        bool read = false;
        const std::string rgba = media_test::RunProgram({"/usr/bin/python3", "-c", script, path}, &read);
        ASSERT_TRUE(read) << "psd-tools could not read " << path;
        ASSERT_EQ(rgba.size(), size_t(kWidth) * 4);

        PF_PsdReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), 0);
        PF_BaseImage image;
        ASSERT_EQ(reader.ReadLayer(0, &image, false), 0);
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(image.PixelAddress(x, 0)[0], static_cast<uint8_t>(rgba[size_t(x) * 4 + 3])) << x;
        ASSERT_EQ(reader.ReadLayer(0, &image, true), 0);
        EXPECT_EQ(image.fWidth, c.trimmedWidth);
    }
}

// A layer whose mask data also holds the real mask (its user and vector masks
// together, 36 bytes) reads with its user mask, its six channels those of a
// masked layer and the real mask's, and the layers after it read as psd-tools
// reads them: the real mask's channel is stepped over by its own rectangle.
TEST_F(PF_PsdReaderTest, MaskDataWithTheRealMaskKeepsTheFileReadable)
{
    if (!media_test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "Python missing";
    PsdLayerSpec masked;
    masked.name = "masked";
    masked.right = 4, masked.bottom = 1;
    masked.mask = true;
    masked.maskLeft = 1, masked.maskRight = 3, masked.maskBottom = 1;
    masked.maskDefault = 255;
    masked.realMask = true;
    masked.realLeft = 0, masked.realRight = 7, masked.realBottom = 2;
    masked.channels = {Filled(-1, 4, 255), Filled(0, 4, 9), Filled(1, 4, 8), Filled(2, 4, 7), {-2, {0, 128}, 1},
                       Filled(-3, 14, 0, 1)};
    PsdBuilder builder;
    builder.layers = {masked, Plain("after", 2, 1, 5, 3, 1)};
    const std::string path = Write(builder);
    const std::string script = std::string(ZAVO_SOURCE_DIR) + "/tests/Shared/PF/pf_media/psd_reference.py";
    bool read = false;
    std::vector<std::string> lines = media_test::Split(media_test::RunProgram({"/usr/bin/python3", script, path}, &read), '\n');
    ASSERT_TRUE(read) << "psd-tools could not read " << path;
    ASSERT_EQ(lines.size(), 3u);  // and the empty end

    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), 0);
    ASSERT_EQ(reader.fPSD->fLayerCount, 2);
    PF_BaseImage image;
    ASSERT_EQ(reader.ReadLayer(0, &image, false), 0);
    EXPECT_EQ(Hex(image, 0, 0, 4, 1), "ff090807" "00090807" "80090807" "ff090807");
    ASSERT_EQ(reader.ReadLayer(1, &image, false), 0);
    EXPECT_EQ(Hex(image, 0, 0, 3, 2), media_test::Split(lines[1], '\t')[7]);
    EXPECT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), 0);
}

TEST_F(PF_PsdReaderTest, RefusedChannelSetsEmptyBoundsAndTrimming)
{
    PsdBuilder builder;
    PsdLayerSpec six = Plain("six", 0, 0, 1, 1);
    six.channels.push_back(Filled(3, 1, 0));
    six.channels.push_back(Filled(4, 1, 0));
    PsdLayerSpec fiveNoMask = Plain("five", 0, 0, 1, 1);
    fiveNoMask.channels.push_back(Filled(3, 1, 0));
    PsdLayerSpec empty = Plain("empty", 5, 5, 5, 9);
    PsdLayerSpec dot = Plain("dot", 0, 0, 40, 40);
    std::fill(dot.channels[0].data.begin(), dot.channels[0].data.end(), 0);
    dot.channels[0].data[20 * 40 + 20] = 255;
    PsdLayerSpec clear = Plain("clear", 0, 0, 30, 30);
    std::fill(clear.channels[0].data.begin(), clear.channels[0].data.end(), 0);
    builder.layers = {six, fiveNoMask, empty, dot, clear};
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(Write(builder).c_str()), 0);
    PF_BaseImage image;
    EXPECT_EQ(reader.ReadLayer(0, &image, false), -5);
    EXPECT_EQ(reader.ReadLayer(1, &image, false), -5);
    ASSERT_EQ(reader.ReadLayer(2, &image, false), 0);
    EXPECT_EQ(image.fWidth, 32);
    EXPECT_EQ(image.fHeight, 32);
    ASSERT_EQ(reader.ReadLayer(3, &image, true), 0);
    EXPECT_EQ(image.fWidth, 17);  // the visible pixel widened by 8 on each side
    EXPECT_EQ(image.fHeight, 17);
    EXPECT_EQ(image.PixelAddress(8, 8)[0], 255);
    ASSERT_EQ(reader.ReadLayer(4, &image, true), 0);
    EXPECT_EQ(image.fWidth, 31);
}

// Layer samples of 16 bits would read as a picture of another width: such
// layers are refused, while the file's flattened picture still opens.
TEST_F(PF_PsdReaderTest, LayersOfSixteenBitFilesAreRefused)
{
    PsdBuilder builder;
    builder.layers = {Plain("a", 0, 0, 4, 2, 1), Plain("b", 0, 0, 4, 2), Plain("empty", 5, 5, 5, 9)};
    std::string bytes = builder.Bytes();
    bytes[23] = 16;  // the depth, after the signature, version, reserved bytes, channels and sides
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(WriteFile("deep.psd", bytes).c_str()), 0);
    PF_BaseImage image;
    PF_PsdReader::LayerExtent extent;
    for (int layer = 0; layer < 2; ++layer) {
        EXPECT_EQ(reader.ReadLayer(layer, &image, false), -5) << layer;
        EXPECT_EQ(reader.ReadLayer(layer, &image, true), -5) << layer;
        EXPECT_EQ(reader.MeasureLayer(layer, &extent), -5) << layer;
    }
    EXPECT_EQ(reader.ReadLayer(2, &image, false), 0);  // no samples to read

    if (!media_test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    const std::string psd = At("magick16.psd");
    media_test::RunProgram({"convert", "-size", "30x20", "gradient:green-blue", "(", "-size", "20x10",
                            "gradient:red-yellow", "-repage", "+3+4", ")", "-depth", "16", psd});
    EXPECT_EQ(PF_ImageIo::LoadImage(psd.c_str(), &image, 0, false), 0);
    EXPECT_EQ(image.fWidth, 30);
    EXPECT_EQ(PF_ImageIo::LoadImage((psd + "*0|-2|*").c_str(), &image, 0, false), -5);
}

TEST_F(PF_PsdReaderTest, BadFilesGiveCodesWithoutCrashingOrAllocating)
{
    PsdBuilder good;
    good.layers = {Plain("a", 0, 0, 4, 4, 1), Plain("b", 1, 1, 3, 3)};
    const std::string bytes = good.Bytes();

    const struct {
        uint16_t mode;
        int code;
    } modes[] = {{4, -20}, {0, -21}, {1, -22}, {7, -23}, {8, -24}, {9, -25}, {5, -5}, {2, 0}};
    for (const auto& m : modes) {
        PsdBuilder builder = good;
        builder.colorMode = m.mode;
        PF_PsdReader reader;
        EXPECT_EQ(reader.Open(Write(builder).c_str()), m.code) << m.mode;
    }
    PsdBuilder negative = good;
    negative.negativeCount = true;
    PF_PsdReader reader;
    ASSERT_EQ(reader.Open(Write(negative).c_str()), 0);
    EXPECT_EQ(reader.fPSD->fLayerCount, 2);
    // The most negative count holds one record more than any positive one.
    PsdBuilder most;
    most.layers.assign(32768, Plain("m", 0, 0, 1, 1));
    ASSERT_EQ(reader.Open(Write(most).c_str()), 0);
    EXPECT_EQ(reader.fPSD->fLayerCount, 32768);

    PsdBuilder none;
    ASSERT_EQ(reader.Open(Write(none).c_str()), 0);
    EXPECT_EQ(reader.fPSD->fLayerCount, 0);

    EXPECT_EQ(reader.Open(At("missing.psd").c_str()), -5);
    // Every truncation of a good file, and lying sizes: bounds of a layer far
    // larger than the file could fill.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        const std::string path = WriteFile("cut.psd", bytes.substr(0, cut));
        PF_PsdReader truncated;
        if (truncated.Open(path.c_str()) != 0)
            continue;
        PF_BaseImage image;
        for (int i = 0; i < truncated.fPSD->fLayerCount; ++i)
            (void)truncated.ReadLayer(i, &image, true);
    }
    PsdBuilder huge = good;
    huge.layers[1].right = 2000000000;
    huge.layers[1].bottom = 2000000000;
    huge.layers[1].channels = {{0, {}, 2}};  // zip data of length 2: stepped over
    PF_PsdReader lying;
    ASSERT_EQ(lying.Open(Write(huge).c_str()), 0);
    PF_BaseImage image;
    EXPECT_EQ(lying.ReadLayer(1, &image, false), -5);
    EXPECT_EQ(image.fPixels, nullptr);
}

TEST_F(PF_PsdReaderTest, ImageIoLoadsSingleLayersAndTheComposite)
{
    PsdBuilder builder;
    builder.layers = {Plain("under", 0, 0, 4, 4), Plain("over", 2, 2, 6, 5)};
    const std::string path = Write(builder, "layers.psd");
    PF_BaseImage image;
    ASSERT_EQ(PF_ImageIo::LoadImage((path + "*1|-2|over*").c_str(), &image, 0, false, nullptr, false), 0);
    EXPECT_EQ(image.fWidth, 5);
    EXPECT_EQ(image.fHeight, 4);

    // The identifier argument wins over the path and comes back refreshed.
    PF_String identifier("0|-2|over");
    ASSERT_EQ(PF_ImageIo::LoadImage((path + "*0|-2|under*").c_str(), &image, 0, false, &identifier, false), 0);
    EXPECT_STREQ(identifier.Buffer(), "1|-2|over");
    EXPECT_EQ(image.fWidth, 5);

    // A stale identifier still loads the index it carries.
    ASSERT_EQ(PF_ImageIo::LoadImage((path + "*0|-2|gone/away*").c_str(), &image, 0, false, nullptr, false), 0);
    EXPECT_EQ(image.fWidth, 5);
    EXPECT_EQ(PF_ImageIo::LoadImage((path + "*7|-2|gone*").c_str(), &image, 0, false), -26);
    EXPECT_EQ(PF_ImageIo::LoadImage(At("nothing.psd*0|-2|a*").c_str(), &image, 0, false), -5);

    // No identifier: the flattened picture through FreeImage, at the canvas size.
    ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), 0);
    EXPECT_EQ(image.fWidth, 16);

    PsdBuilder cmyk = builder;
    cmyk.colorMode = 4;
    const std::string cmykPath = Write(cmyk, "cmyk.psd");
    EXPECT_EQ(PF_ImageIo::LoadImage(cmykPath.c_str(), &image, 0, false), -20);
    EXPECT_EQ(PF_ImageIo::LoadImage((cmykPath + "*0|-2|under*").c_str(), &image, 0, false), -20);
}

// The flattened picture is read as psd-tools reads it, from files of 8 and 16
// bits a sample, raw or run-length, with and without transparency, and of
// indexed colour through the file's colour table. Colours are compared where
// the picture is opaque: psd-tools takes a transparent picture's colours as laid
// over white and lifts them off it, where ours are kept as the file holds them.
TEST_F(PF_PsdReaderTest, FlattenedPicturesReadAsPsdToolsReadsThem)
{
    if (!media_test::HaveProgram("/usr/bin/convert") || !media_test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "ImageMagick or Python missing";
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"raw8.psd", {"-depth", "8", "-compress", "none"}},
        {"rle8.psd", {"-depth", "8", "-compress", "RLE"}},
        {"alpha8.psd", {"-alpha", "on", "-channel", "A", "-fx", "i/(w-1)", "+channel", "-depth", "8"}},
        {"rle16.psd", {"-depth", "16", "-compress", "RLE"}},
        {"alpha16.psd", {"-alpha", "on", "-channel", "A", "-fx", "i/(w-1)", "+channel", "-depth", "16"}},
        {"indexed.psd", {"-type", "Palette", "-colors", "8"}},
    };
    const char* script = "import sys\n"
                         "from psd_tools import PSDImage\n"
                         "sys.stdout.buffer.write(PSDImage.open(sys.argv[1]).topil().convert('RGBA').tobytes())\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        std::vector<std::string> arguments = {"convert", "-size", "30x20", "gradient:green-blue"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(path);
        bool made = false;
        media_test::RunProgram(arguments, &made);
        ASSERT_TRUE(made);
        bool read = false;
        const std::string rgba = media_test::RunProgram({"/usr/bin/python3", "-c", script, path}, &read);
        ASSERT_TRUE(read) << "psd-tools could not read " << path;
        PF_BaseImage image;
        ASSERT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), 0);
        ASSERT_EQ(rgba.size(), size_t(image.fWidth) * image.fHeight * 4);
        int largest = 0;
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x) {
                const uint8_t* ours = image.PixelAddress(x, y);
                const auto* theirs = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * image.fWidth + x) * 4;
                for (int k = theirs[3] == 255 ? 0 : 3; k < 4; ++k)
                    largest = std::max(largest, std::abs(ours[(k + 1) % 4] - theirs[k]));
            }
        EXPECT_LE(largest, 1);  // 16-bit samples rounded either way
    }
}

// A Photoshop file cut short anywhere gives an error, never a crash (the
// library's own reader of flattened pictures crashed on most of these).
TEST_F(PF_PsdReaderTest, FlattenedPicturesOfFilesCutShortGiveErrors)
{
    if (!media_test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    const std::string whole = At("whole.psd");
    media_test::RunProgram({"convert", "-size", "30x20", "gradient:green-blue", "(", "-size", "20x10",
                            "gradient:red-yellow", "-set", "label", "A", "-repage", "+3+4", ")", "-depth", "8",
                            "-compress", "RLE", whole});
    const std::string bytes = ReadFile(whole);
    ASSERT_GT(bytes.size(), 100u);
    for (size_t length = 1; length < bytes.size(); length += 7) {
        SCOPED_TRACE(length);
        const std::string path = WriteFile("cut.psd", bytes.substr(0, length));
        PF_BaseImage image;
        EXPECT_NE(PF_ImageIo::LoadImage(path.c_str(), &image, 0, false), 0);
    }
}

}  // namespace
