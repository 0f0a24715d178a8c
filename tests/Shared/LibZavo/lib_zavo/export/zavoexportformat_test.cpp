/*
 * Checks how the text of an export format becomes a type, a name, a display name and a file
 * extension, and how it is printed again. FromString is the way in for most cases; the constructor
 * is used where a preset ID or an exact type matters. The extension it leads to then drives the
 * correction of paths and file names. Separate tables cover the codec codes and the older
 * QuickTime names, which are looked up from plain names without a format object. The localizer is
 * static state shared by the whole program, so the test that sets it has to clear it again.
 */
#include "zavoexportformat.h"

#include <gtest/gtest.h>

namespace {

// One text and what parsing it must give. The printed form is separate from the text because older
// or misplaced spellings are printed in their current form.
struct ParseCase {
    const char* text;
    ZavoExportFormatType type;
    const char* name;
    const char* printed;
    const char* extension;
};

}  // namespace

TEST(ZavoExportFormat, ParsesPrintsAndNamesExtensions)
{
    // The kind word before the bar must match exactly: "image|PNG" gives no format. Older names
    // without a kind word ignore case, so "QT" and "Mov" both become "Movie|QuickTime Movie". The
    // name can override the kind, as "Image|Animated GIF" prints as "Movie|Animated GIF".
    // "Image|JPEG" has the extension jpg, while the unlisted spelling "Image|jpeg" keeps jpeg.
    // Unknown movies and presets keep their name but have an empty extension.
    const ParseCase kCases[] = {
        {"Image|PNG", EXPORT_FORMAT_IMAGE, "PNG", "Image|PNG", "png"},
        {"Image|JPEG", EXPORT_FORMAT_IMAGE, "JPEG", "Image|JPEG", "jpg"},
        {"Image|Targa", EXPORT_FORMAT_IMAGE, "Targa", "Image|Targa", "tga"},
        {"Image|TIFF", EXPORT_FORMAT_IMAGE, "TIFF", "Image|TIFF", "tif"},
        {"Image|WebP", EXPORT_FORMAT_IMAGE, "WebP", "Image|WebP", "webp"},
        {"Image|BMP", EXPORT_FORMAT_IMAGE, "BMP", "Image|BMP", "bmp"},
        {"Image|PSD", EXPORT_FORMAT_IMAGE, "PSD", "Image|PSD", "psd"},
        {"Image|jpeg", EXPORT_FORMAT_IMAGE, "jpeg", "Image|jpeg", "jpeg"},
        {"Image", EXPORT_FORMAT_IMAGE, "", "Image", ""},
        {"Movie|Animated GIF", EXPORT_FORMAT_ANIMATED_GIF, "Animated GIF", "Movie|Animated GIF", "gif"},
        {"Image|Animated GIF", EXPORT_FORMAT_ANIMATED_GIF, "Animated GIF", "Movie|Animated GIF", "gif"},
        {"Movie|SVG", EXPORT_FORMAT_SVG, "SVG", "Movie|SVG", "svg"},
        {"Movie|AVI Movie", EXPORT_FORMAT_MOVIE, "AVI Movie", "Movie|AVI Movie", "avi"},
        {"Movie|avi", EXPORT_FORMAT_MOVIE, "avi", "Movie|avi", "avi"},
        {"Movie|MPEG Movie", EXPORT_FORMAT_MOVIE, "MPEG Movie", "Movie|MPEG Movie", ""},
        {"Movie|QuickTime Movie (PNG)", EXPORT_FORMAT_MOVIE, "QuickTime Movie (PNG)", "Movie|QuickTime Movie (PNG)",
         "mov"},
        {"Preset|MP4 (MPEG4-AAC)", EXPORT_FORMAT_PRESET, "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)", "mp4"},
        {"Preset|No Such Preset", EXPORT_FORMAT_PRESET, "No Such Preset", "Preset|No Such Preset", ""},
        {"Preset|", EXPORT_FORMAT_PRESET, "", "Preset", ""},
        // Older names without a kind word.
        {"mp4", EXPORT_FORMAT_PRESET, "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)", "mp4"},
        {"MP4", EXPORT_FORMAT_PRESET, "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)", "mp4"},
        {"QT", EXPORT_FORMAT_MOVIE, "QuickTime Movie", "Movie|QuickTime Movie", "mov"},
        {"Mov", EXPORT_FORMAT_MOVIE, "QuickTime Movie", "Movie|QuickTime Movie", "mov"},
        {"quicktime movie", EXPORT_FORMAT_MOVIE, "QuickTime Movie", "Movie|QuickTime Movie", "mov"},
        {"quicktime movie (h.264)", EXPORT_FORMAT_MOVIE, "QuickTime Movie (H.264)", "Movie|QuickTime Movie (H.264)",
         "mov"},
        {"animated gif", EXPORT_FORMAT_ANIMATED_GIF, "Animated GIF", "Movie|Animated GIF", "gif"},
        {"svg", EXPORT_FORMAT_SVG, "SVG", "Movie|SVG", "svg"},
        // Nothing known.
        {"image|PNG", EXPORT_FORMAT_NONE, "", "", ""},
        {"PNG", EXPORT_FORMAT_NONE, "", "", ""},
        {"AVI Movie", EXPORT_FORMAT_NONE, "", "", ""},
        {"", EXPORT_FORMAT_NONE, "", "", ""},
        {"whatever", EXPORT_FORMAT_NONE, "", "", ""},
    };
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const ZavoExportFormat f = ZavoExportFormat::FromString(c.text);
        EXPECT_EQ(f.fType, c.type);
        EXPECT_STREQ(f.fName.Buffer(), c.name);
        EXPECT_STREQ(ZavoExportFormat::ToString(f).Buffer(), c.printed);
        EXPECT_STREQ(f.Extension().Buffer(), c.extension);
        // Text carries no preset ID, so even a known preset parsed from it has 0. Only the
        // constructor sets another one.
        EXPECT_EQ(f.fPresetID, 0);
    }
    // A null text gives the same empty format as an unknown one, so callers can pass on a missing
    // setting.
    const ZavoExportFormat none = ZavoExportFormat::FromString(nullptr);
    EXPECT_EQ(none.fType, EXPORT_FORMAT_NONE);
    EXPECT_TRUE(none.fName.IsEmpty());
    EXPECT_TRUE(none.fDisplayName.IsEmpty());
}

TEST(ZavoExportFormat, DisplayNamesAreLocalisedExceptImageNames)
{
    EXPECT_STREQ(ZavoExportFormat::FromString("Image|PNG").fDisplayName.Buffer(), "PNG");
    EXPECT_STREQ(ZavoExportFormat::FromString("mov").fDisplayName.Buffer(), "QuickTime Movie");
    EXPECT_STREQ(ZavoExportFormat::FromString("Preset|No Such Preset").fDisplayName.Buffer(), "No Such Preset");
    // A preset given by the constructor shows its plain name while no localizer is set.
    EXPECT_STREQ(ZavoExportFormat(EXPORT_FORMAT_PRESET, "AVI Movie (DV) (720x480)", 7).fDisplayName.Buffer(),
                 "AVI Movie (DV) (720x480)");
    EXPECT_EQ(ZavoExportFormat(EXPORT_FORMAT_PRESET, "x", 7).fPresetID, 7);
    // An image format keeps its own name even where a localised key exists.
    EXPECT_STREQ(ZavoExportFormat(EXPORT_FORMAT_IMAGE, "mov", 0).fDisplayName.Buffer(), "mov");

    ZavoExportFormat::sLocalizer = [](const char* key) -> PF_String { return PF_String("<") + key + ">"; };
    EXPECT_STREQ(ZavoExportFormat(EXPORT_FORMAT_MOVIE, "avi", 0).fDisplayName.Buffer(),
                 "</Media/Format/AVIMovie=AVI Movie>");
    EXPECT_STREQ(ZavoExportFormat(EXPORT_FORMAT_PRESET, "AVI Movie (DV) (720x480)", 0).fDisplayName.Buffer(),
                 "</Media/Preset/AVIMovieDV729x480=AVI Movie (DV) (720x480)>");
    // Left in place, it would change the display names in tests that run later in the same
    // process.
    ZavoExportFormat::sLocalizer = nullptr;
}

TEST(ZavoExportFormat, IsEqualMatchesParsedTextsAndTheBareImageWord)
{
    const ZavoExportFormat png = ZavoExportFormat::FromString("Image|PNG");
    const ZavoExportFormat mp4 = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    const ZavoExportFormat gif = ZavoExportFormat::FromString("Movie|Animated GIF");
    // The text is parsed before it is compared, so "mp4" equals the full preset text and
    // "Image|Animated GIF" equals the movie form. Names keep their case, so "Image|png" is not
    // PNG. The bare word "Image" matches an image format, but "Movie" does not match the GIF, and
    // null matches nothing.
    const struct {
        const ZavoExportFormat* format;
        const char* text;
        bool equal;
    } kCases[] = {
        {&png, "Image|PNG", true},   {&png, "Image", true},       {&png, "Image|png", false},
        {&png, "Movie", false},      {&png, nullptr, false},      {&png, "PNG", false},
        {&mp4, "mp4", true},         {&mp4, "Preset|MP4 (MPEG4-AAC)", true},
        {&mp4, "Image", false},      {&gif, "Image|Animated GIF", true},
        {&gif, "animated gif", true}, {&gif, "Movie", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(c.format->IsEqual(c.text), c.equal);
    }
}

TEST(ZavoExportFormat, FourCharacterCodesAndLegacyQuickTimeNames)
{
    // Names match in any case and several share a code. Other text is read as a decimal number,
    // with a leading space and sign allowed, and gives 0 if it is none. Numbers out of range are
    // clamped, not cut to 32 bits: 5930115889 is 4294967296 + 1635148593, so cutting it would
    // quietly give the code of H.264.
    const struct {
        const char* name;
        int32_t code;
    } kCodes[] = {
        {"H.264", 1635148593}, {"h264", 1635148593},    {"AVC1", 1635148593},  {"animation", 1919706400},
        {"rle", 1919706400},   {"Pixlet", 1886940276},  {"icod", 1768124260},  {"jpg", 1785750887},
        {"mpeg-4", 1836070006}, {"png", 1886283552},    {"Full Frames", 1684628000},
        {"x264", 2016556596},  {"xvid", 2021026148},    {"cinepack", 1668704612}, {"i420", 1765028400},
        {"Intel IYUV", 1769567606}, {"1234", 1234},     {" -17", -17},         {"nothing", 0},
        {"", 0},               {nullptr, 0},
        {"5930115889", INT32_MAX}, {"-4294967296", INT32_MIN}, {"99999999999999999999999", INT32_MAX},
    };
    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(ZavoExportFormat::CodecToFourCC(c.name), c.code);
    }
    // The codec comes back as the decimal text of its code, empty when the name implies none.
    // Depth is 32 for Animation and PNG and 24 otherwise, also for unknown names. An empty codec
    // does not decide whether a name is legacy: "QuickTime Movie" is, "QuickTime Movie (Other)" is
    // not.
    const struct {
        const char* name;
        const char* codec;
        int depth;
        bool legacy;
    } kNames[] = {
        {"QuickTime Movie (Animation)", "1919706400", 32, true},
        {"quicktime movie (h.264)", "1635148593", 24, true},
        {"QuickTime Movie (JPEG)", "1785750887", 24, true},
        {"QuickTime Movie (MPEG-4)", "1836070006", 24, true},
        {"QuickTime Movie (PNG)", "1886283552", 32, true},
        {"QuickTime Movie", "", 24, true},
        {"qt", "", 24, true},
        {"QuickTime Movie (Other)", "", 24, false},
        {"AVI Movie", "", 24, false},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ZavoExportFormat::VideoCodecForFormatName(c.name).Buffer(), c.codec);
        EXPECT_EQ(ZavoExportFormat::VideoDepthForFormatName(c.name), c.depth);
        EXPECT_EQ(ZavoExportFormat::IsLegacyQuickTimeFormat(c.name), c.legacy);
    }
}

TEST(ZavoExportFormat, CorrectsPathsAndFileNamesToTheFormatsExtension)
{
    // Only a dot after the last slash starts an extension, so the one in "b.c" stays. A name that
    // is all extension, ".hidden", becomes ".png". A format without an extension removes the old
    // one together with its dot, and an empty path stays empty. In the last case the unknown image
    // name serves as extension, and its slashes become underscores so that it cannot add folders
    // to the path.
    const struct {
        const char* path;
        const char* format;
        const char* corrected;
    } kCases[] = {
        {"/a/b.c/name", "Image|PNG", "/a/b.c/name.png"},
        {"/a/.hidden", "Image|PNG", "/a/.png"},
        {"/a/b/clip.old", "Movie|MPEG Movie", "/a/b/clip"},
        {"/a/b/clip.old.mov", "Preset|MP4 (MPEG4-AAC)", "/a/b/clip.old.mp4"},
        {"clip.mov", "Movie|Animated GIF", "clip.gif"},
        {"/clip.mov", "Movie|SVG", "/clip.svg"},
        {"", "Image|PNG", ""},
        // A damaged or foreign format name keeps the output in its folder.
        {"/a/b/walk.zavo", "Image|png/../../../c/evil", "/a/b/walk.png_.._.._.._c_evil"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const ZavoExportFormat format = ZavoExportFormat::FromString(c.format);
        EXPECT_STREQ(ZavoExportFormat::CorrectPathForFormat(PF_Path(c.path), format).Buffer(), c.corrected);
    }
    const ZavoExportFormat jpeg = ZavoExportFormat::FromString("Image|JPEG");
    // Only the last extension is replaced, so "anim" stays part of the name.
    EXPECT_STREQ(ZavoExportFormat::CorrectFileNameForFormat("walk.anim.png", jpeg).Buffer(), "walk.anim.jpg");
    EXPECT_STREQ(ZavoExportFormat::CorrectFileNameForFormat("walk", jpeg).Buffer(), "walk.jpg");
    EXPECT_STREQ(ZavoExportFormat::CorrectFileNameForFormat("", jpeg).Buffer(), "");
    // "Other" has no known extension, so the old one goes and no dot is left behind.
    EXPECT_STREQ(
        ZavoExportFormat::CorrectFileNameForFormat("walk.png", ZavoExportFormat::FromString("Movie|Other")).Buffer(),
        "walk");
}

TEST(ZavoExportFormat, FormatNamesCompareIgnoringAsciiCaseOnly)
{
    EXPECT_TRUE(IsFormatNameEqual("Animated GIF", "animated gif"));
    // Null counts as the empty name.
    EXPECT_TRUE(IsFormatNameEqual(nullptr, ""));
    EXPECT_FALSE(IsFormatNameEqual("gif", "gifs"));
    // These are a capital and a small umlaut in UTF-8. Their second bytes differ by 0x20, just
    // like ASCII letters of different case, so folding that bit without checking for A to Z would
    // make them equal.
    EXPECT_FALSE(IsFormatNameEqual("\xC3\x84", "\xC3\xA4"));  // only A to Z fold
}
