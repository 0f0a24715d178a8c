/*
 * Converts export formats between their text form and a type and name, and derives the file
 * extension, display name, codec number and pixel depth from them. Fixed tables near the top drive
 * the look-ups, and the first matching row wins. FromString and ToString are a pair: the kind word
 * a format is written with must lead the parser back to the same type. The path and file name
 * corrections both take their new ending from Extension. Display names are worked out when a
 * format is built or parsed, so a localizer has to be installed in sLocalizer before that to have
 * an effect on them.
 */
#include "zavoexportformat.h"

#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Extension looks a format's name up in the second column and returns the first, so "JPEG" gives
// "jpg". The size is repeated in the header's declaration, so a new row means changing both.
const ZavoImageWriteFormat gImageWriteFormats[6] = {
    {"png", "PNG"}, {"jpg", "JPEG"}, {"bmp", "BMP"}, {"tga", "Targa"}, {"tif", "TIFF"}, {"webp", "WebP"},
};

namespace {

// Cuts at the first "=", so "/Media/Format/SVG=SVG" gives "SVG"; a key without "=" comes back
// whole.
PF_String DefaultText(const char* key)
{
    const char* equals = strchr(key, '=');
    return PF_String(equals ? equals + 1 : key);
}

// fName is the stored format name and is compared exactly; fKey is what the localizer receives,
// with the English text after "=" as the fallback.
struct DisplayName {
    const char* fName;
    const char* fKey;
};

// Several names may share a key: "mov" and "QuickTime Movie" are shown alike. A name without a
// row, such as "MP4 (MPEG4-AAC)", is shown as it stands.
constexpr DisplayName kDisplayNames[] = {
    {"Apple M4V (H.264-AAC)", "/Media/Preset/AppleM4VH264AAC=Apple M4V (H.264-AAC)"},
    {"Apple M4V (JPEG-AAC)", "/Media/Preset/AppleM4VJPEGAAC=Apple M4V (JPEG-AAC)"},
    {"MP4 (H.264-AAC)", "/Media/Preset/MP4H264AAC=MP4 (H.264-AAC)"},
    {"MP4 (JPEG-AAC)", "/Media/Preset/MP4JPGAAC=MP4 (JPEG-AAC)"},
    {"MP4 (H.264-MP3)", "/Media/Preset/MP4H264MP3=MP4 (H.264-MP3)"},
    {"QuickTime (H.264-AAC)", "/Media/Preset/QuickTimeH264AAC=QuickTime (H.264-AAC)"},
    {"QuickTime (H.264-PCM)", "/Media/Preset/QuickTimeH264PCM=QuickTime (H.264-PCM)"},
    {"QuickTime (JPEG-AAC)", "/Media/Preset/QuickTimeJPEGAAC=QuickTime (JPEG-AAC)"},
    {"QuickTime (ZadRes 422-AAC)", "/Media/Preset/QuickTimeZadRes422AAC=QuickTime (ZadRes 422-AAC)"},
    {"QuickTime (ZadRes 4444-AAC)", "/Media/Preset/QuickTimeZadRes4444AAC=QuickTime (ZadRes 4444-AAC)"},
    {"QuickTime (ZadRes 4444-ALAC)", "/Media/Preset/QuickTimeZadRes4444ALAC=QuickTime (ZadRes 4444-ALAC)"},
    {"QuickTime (PNG-AAC)", "/Media/Preset/QuickTimePNGAAC=QuickTime (PNG-AAC)"},
    {"iPhone Movie (480x320)", "/Media/Preset/iPhoneMovie480x320=iPhone Movie (480x320)"},
    {"iPhone 4 Movie (960x640)", "/Media/Preset/iPhone4Movie960x640=iPhone 4 Movie (960x640)"},
    {"iPhone 5 Movie (1136x640)", "/Media/Preset/iPhone5Movie1136x640=iPhone 5 Movie (1136x640)"},
    {"iPad Movie (1024x768)", "/Media/Preset/iPadMovie1024x768=iPad Movie (1024x768)"},
    {"iPad HD Movie (1280x1024)", "/Media/Preset/iPadHDMovie1280x1024=iPad HD Movie (1280x1024)"},
    {"AVI Movie (DV) (720x480)", "/Media/Preset/AVIMovieDV729x480=AVI Movie (DV) (720x480)"},
    {"AVI Movie (Uncompressed)", "/Media/Preset/AVIMovieUncompressed=AVI Movie (Uncompressed)"},
    {"WMV Movie (Medium Quality)", "/Media/Preset/WMVMovieMediumQuality=WMV Movie (Medium Quality)"},
    {"WMV Movie (High Quality)", "/Media/Preset/WMVMovieHighQuality=WMV Movie (High Quality)"},
    {"mov", "/Media/Format/QuickTimeMovie=QuickTime Movie"},
    {"QuickTime Movie", "/Media/Format/QuickTimeMovie=QuickTime Movie"},
    {"QuickTime Movie (Animation)", "/Media/Format/QuickTimeMovieAnimation=QuickTime Movie (Animation)"},
    {"QuickTime Movie (H.264)", "/Media/Format/QuickTimeMovieH264=QuickTime Movie (H.264)"},
    {"QuickTime Movie (JPEG)", "/Media/Format/QuickTimeMovieJPEG=QuickTime Movie (JPEG)"},
    {"QuickTime Movie (MPEG-4)", "/Media/Format/QuickTimeMovieMPEG4=QuickTime Movie (MPEG-4)"},
    {"QuickTime Movie (PNG)", "/Media/Format/QuickTimeMoviePNG=QuickTime Movie (PNG)"},
    {"avi", "/Media/Format/AVIMovie=AVI Movie"},
    {"AVI Movie", "/Media/Format/AVIMovie=AVI Movie"},
    {"Animated GIF", "/Media/Format/AnimatedGIF=Animated GIF"},
    {"SVG", "/Media/Format/SVG=SVG"},
};

PF_String LocalizeFormatName(const char* name)
{
    // strcmp below must not be given a null pointer.
    if (!name)
        return PF_String();
    for (const DisplayName& row : kDisplayNames)
        if (strcmp(row.fName, name) == 0)
            return ZavoExportFormat::sLocalizer ? ZavoExportFormat::sLocalizer(row.fKey) : DefaultText(row.fKey);
    return PF_String(name);
}

// Older format names that documents and settings files still carry.
struct LegacyName {
    // Compared with the whole text, ignoring case; fType and fName are what the format holds
    // afterwards.
    const char* fOlder;
    ZavoExportFormatType fType;
    const char* fName;
};

// FromString turns to these rows when the text opens with none of the kind words. Several
// spellings lead to one name, so "qt" and "mov" both become the movie "QuickTime Movie".
constexpr LegacyName kLegacyNames[] = {
    {"QuickTime Movie", EXPORT_FORMAT_MOVIE, "QuickTime Movie"},
    {"quicktime", EXPORT_FORMAT_MOVIE, "QuickTime Movie"},
    {"qt", EXPORT_FORMAT_MOVIE, "QuickTime Movie"},
    {"mov", EXPORT_FORMAT_MOVIE, "QuickTime Movie"},
    {"QuickTime Movie (Animation)", EXPORT_FORMAT_MOVIE, "QuickTime Movie (Animation)"},
    {"QuickTime Movie (H.264)", EXPORT_FORMAT_MOVIE, "QuickTime Movie (H.264)"},
    {"QuickTime Movie (JPEG)", EXPORT_FORMAT_MOVIE, "QuickTime Movie (JPEG)"},
    {"QuickTime Movie (MPEG-4)", EXPORT_FORMAT_MOVIE, "QuickTime Movie (MPEG-4)"},
    {"QuickTime Movie (PNG)", EXPORT_FORMAT_MOVIE, "QuickTime Movie (PNG)"},
    {"mp4", EXPORT_FORMAT_PRESET, "MP4 (MPEG4-AAC)"},
    {"Preset|MP4 (MPEG4-AAC)", EXPORT_FORMAT_PRESET, "MP4 (MPEG4-AAC)"},
    {"Animated GIF", EXPORT_FORMAT_ANIMATED_GIF, "Animated GIF"},
    {"SVG", EXPORT_FORMAT_SVG, "SVG"},
};

// Up to four spellings of a codec and its code. Unfilled places in fNames are null and must be
// skipped; fCode has room for four characters and the terminator, so shorter codes are padded with
// a space, as in "rle ".
struct FourCC {
    const char* fNames[4];
    const char fCode[5];
};

// Spellings must be in lower case here: CodecToFourCC lowers the name it is given, but not these.
constexpr FourCC kFourCCs[] = {
    {{"h.264", "h264", "avc1"}, "avc1"},
    {{"animation", "anim", "rle"}, "rle "},
    {{"apple intermediate", "intermediate", "icod"}, "icod"},
    {{"apple pixlet", "pixlet", "pxlt"}, "pxlt"},
    {{"jpeg", "jpg"}, "jpeg"},
    {{"mpeg-4", "mpeg4", "mpg4", "mp4v"}, "mp4v"},
    {{"png"}, "png "},
    {{"dib", "full frames", "uncompressed"}, "dib "},
    {{"x264"}, "x264"},
    {{"xvid"}, "xvid"},
    {{"cvid", "cinepack"}, "cvid"},
    {{"i420"}, "i420"},
    {{"iyuv", "intel iyuv"}, "iyuv"},
};

// Packs the four characters with the first in the highest byte: "avc1" is 0x61766331, or
// 1635148593.
int32_t CodeOf(const char code[5])
{
    // Read as unsigned bytes, because a negative char would spread its sign over the higher bytes
    // when widened.
    const auto* b = reinterpret_cast<const unsigned char*>(code);
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}

constexpr const char* kQuickTimeNames[] = {
    "QuickTime Movie",         "quicktime",                "qt", "mov", "QuickTime Movie (Animation)",
    "QuickTime Movie (H.264)", "QuickTime Movie (JPEG)", "QuickTime Movie (MPEG-4)", "QuickTime Movie (PNG)",
};

bool BeginsWithIgnoringCase(const char* text, const char* prefix)
{
    PF_String head(text);
    const int n = static_cast<int>(strlen(prefix));
    // The length is checked first, so that Left is not asked for more characters than the text
    // has.
    return head.Length() >= n && IsFormatNameEqual(head.Left(n), prefix);
}

// The folder part and the file name joined again; a file right in the root stays there.
PF_Path JoinFolderAndName(const PF_Path& path, const PF_String& name)
{
    // Without a parent folder, a "/" at position 0 tells a file in the root from a bare name:
    // "/a.mov" must become "/a.png", not "a.png".
    PF_Path folder = path.Parent();
    if (folder.IsEmpty())
        return path.Find('/') == 0 ? PF_Path("/" + name) : PF_Path(name);
    folder.Append(name.Buffer());
    return folder;
}

// Only the last extension goes: "clip.final.mov" becomes "clip.final.png" for PNG. When the format
// has no extension no dot is added either, which leaves "clip.final".
PF_String ReplaceExtension(const PF_String& name, const ZavoExportFormat& format)
{
    PF_String result = name.LeftToLast('.');
    const PF_String extension = format.Extension();
    if (!extension.IsEmpty())
        result += "." + extension;
    return result;
}

}  // namespace

ZavoExportFormat::Localizer ZavoExportFormat::sLocalizer = nullptr;

bool IsFormatNameEqual(const char* a, const char* b)
{
    // Both sides are copied into strings first, so the loop works on lengths and not on raw
    // pointers.
    PF_String left(a), right(b);
    // Equal lengths also keep the index of the loop below valid for both strings.
    if (left.Length() != right.Length())
        return false;
    for (int i = 0; i < left.Length(); ++i) {
        char x = left.GetAt(i), y = right.GetAt(i);
        // Folded by hand for A to Z, so the result does not depend on the locale; other bytes must
        // match exactly.
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Image names are shown untranslated; the other kinds go through the display table. The preset ID
// is stored as given and not checked against the name.
ZavoExportFormat::ZavoExportFormat(ZavoExportFormatType type, const char* name, int32_t presetID)
    : fType(type), fName(name), fDisplayName(type == EXPORT_FORMAT_IMAGE ? PF_String(name) : LocalizeFormatName(name)),
      fPresetID(presetID)
{
}

PF_String ZavoExportFormat::Extension() const
{
    switch (fType) {
    case EXPORT_FORMAT_IMAGE: {
        // A name outside the table serves as its own extension, so "PSD" becomes "psd".
        PF_String extension = fName;
        for (const ZavoImageWriteFormat& row : gImageWriteFormats)
            if (fName == row.fName)
                extension = row.fExtension;
        extension.ToLower();
        // A name read from a profile or a settings file may hold a "/": as
        // part of an extension it would lead the output out of its folder.
        extension.SanitizeFileName();
        return extension;
    }
    case EXPORT_FORMAT_MOVIE:
        // The prefix covers the names with a codec too, such as "QuickTime Movie (PNG)". A movie
        // name that matches neither container has no extension.
        if (fName == "mov" || fName.BeginsWith("QuickTime Movie"))
            return "mov";
        if (fName == "avi" || fName == "AVI Movie")
            return "avi";
        return PF_String();
    case EXPORT_FORMAT_PRESET: {
        // The preset is found by its name, not by fPresetID; a negative result means there is
        // none, and GetPreset must not be reached with it.
        const int id = PF_VideoPresetManager::GetPresetID(fName);
        if (id < 0)
            return PF_String();
        PF_VideoPreset preset;
        PF_VideoPresetManager::GetPreset(id, &preset);
        return preset.fExtension;
    }
    case EXPORT_FORMAT_ANIMATED_GIF:
        return "gif";
    case EXPORT_FORMAT_SVG:
        return "svg";
    default:
        return PF_String();
    }
}

// Writes the form FromString reads: type and name "PNG" give "Image|PNG". Without a name the kind
// word stands alone, and a format of no kind gives an empty text.
PF_String ZavoExportFormat::ToString(const ZavoExportFormat& format)
{
    PF_String text;
    switch (format.fType) {
    case EXPORT_FORMAT_IMAGE:
        text = "Image";
        break;
    case EXPORT_FORMAT_PRESET:
        text = "Preset";
        break;
    case EXPORT_FORMAT_MOVIE:
    case EXPORT_FORMAT_ANIMATED_GIF:
    case EXPORT_FORMAT_SVG:
        // GIF and SVG have no kind word of their own. FromString tells them from movies by their
        // names, so "Movie|SVG" comes back as EXPORT_FORMAT_SVG.
        text = "Movie";
        break;
    default:
        return PF_String();
    }
    if (!format.fName.IsEmpty())
        text += "|" + format.fName;
    return text;
}

// Tries the kind words first and the legacy names second. Text that fits neither gives a format of
// type EXPORT_FORMAT_NONE, as null does. The preset ID is not part of the text and stays 0.
ZavoExportFormat ZavoExportFormat::FromString(const char* text)
{
    ZavoExportFormat format;
    if (!text)
        return format;
    const PF_String whole(text);
    if (whole.BeginsWith("Image"))
        format.fType = EXPORT_FORMAT_IMAGE;
    else if (whole.BeginsWith("Movie"))
        format.fType = EXPORT_FORMAT_MOVIE;
    else if (whole.BeginsWith("Preset"))
        format.fType = EXPORT_FORMAT_PRESET;
    if (format.fType != EXPORT_FORMAT_NONE) {
        format.fName = whole.RightAfterFirst('|');
        // The name overrides the type set from the kind word, which is what undoes the shared
        // "Movie" of ToString.
        if (format.fName == "Animated GIF")
            format.fType = EXPORT_FORMAT_ANIMATED_GIF;
        else if (format.fName == "SVG")
            format.fType = EXPORT_FORMAT_SVG;
    } else {
        // Here the whole text is the name: "quicktime" becomes a movie named "QuickTime Movie".
        for (const LegacyName& row : kLegacyNames)
            if (IsFormatNameEqual(text, row.fOlder)) {
                format.fType = row.fType;
                format.fName = row.fName;
                break;
            }
    }
    // Has to come after both branches, since either may set the name.
    format.fDisplayName = LocalizeFormatName(format.fName);
    return format;
}

// Both sides are compared as type and name, not as text, so the legacy "mov" equals a format read
// from "Movie|QuickTime Movie".
bool ZavoExportFormat::IsEqual(const char* text) const
{
    if (!text)
        return false;
    const ZavoExportFormat parsed = FromString(text);
    // Unknown text equals nothing, not even a format that has no type itself.
    if (parsed.fType == EXPORT_FORMAT_NONE)
        return false;
    if (parsed.fType == fType && parsed.fName == fName)
        return true;
    return strcmp(text, "Image") == 0 && fType == EXPORT_FORMAT_IMAGE;
}

// "QuickTime Movie (H.264)" leads to "h264", then to the code "avc1", and returns "1635148593".
// Each codec in this table must also be a spelling in kFourCCs, or the result would be read as a
// number instead.
PF_String ZavoExportFormat::VideoCodecForFormatName(const char* name)
{
    static const struct {
        const char* fName;
        const char* fCodec;
    } kCodecs[] = {
        {"QuickTime Movie (Animation)", "animation"}, {"QuickTime Movie (H.264)", "h264"},
        {"QuickTime Movie (JPEG)", "jpeg"},           {"QuickTime Movie (MPEG-4)", "mpg4"},
        {"QuickTime Movie (PNG)", "png"},
    };
    if (!name || !BeginsWithIgnoringCase(name, "QuickTime Movie"))
        return PF_String();
    for (const auto& row : kCodecs)
        if (IsFormatNameEqual(name, row.fName))
            return PF_String::StringWithFormat("%i", CodecToFourCC(row.fCodec));
    // Reached by the plain "QuickTime Movie", which names no codec.
    return PF_String();
}

// Accepts a codec's name or the decimal text VideoCodecForFormatName returns, so "H264" and
// "1635148593" give the same code.
int32_t ZavoExportFormat::CodecToFourCC(const char* name)
{
    PF_String lower(name);
    lower.ToLower();
    for (const FourCC& row : kFourCCs)
        for (const char* alias : row.fNames)
            if (alias && lower == alias)
                return CodeOf(row.fCode);
    // A number past the 32-bit range is held at its end: wrapped, it could
    // come round to a real code and pick a codec nobody asked for.
    const long long code = strtoll(name ? name : "", nullptr, 10);
    // Text that does not start with a number gives 0, and "3000000000" gives 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(code, INT32_MIN, INT32_MAX));
}

// Any other name, known or not, gets 24.
int ZavoExportFormat::VideoDepthForFormatName(const char* name)
{
    return IsFormatNameEqual(name, "QuickTime Movie (Animation)") || IsFormatNameEqual(name, "QuickTime Movie (PNG)")
               ? 32
               : 24;
}

// Needs a full match, unlike the prefix test in Extension: "QuickTime Movie (Other)" is not a
// legacy name.
bool ZavoExportFormat::IsLegacyQuickTimeFormat(const char* name)
{
    for (const char* row : kQuickTimeNames)
        if (IsFormatNameEqual(name, row))
            return true;
    return false;
}

PF_Path ZavoExportFormat::CorrectPathForFormat(const PF_Path& path, const ZavoExportFormat& format)
{
    // An empty path stays empty; otherwise the extension alone would become a file name.
    if (path.IsEmpty())
        return PF_Path();
    // A path without "/" is a file name as a whole. With JPEG, "/out/clip.mov" becomes
    // "/out/clip.jpg" and "clip.mov" becomes "clip.jpg".
    const PF_String name = path.Find('/') >= 0 ? path.Name() : PF_String(path);
    return JoinFolderAndName(path, ReplaceExtension(name, format));
}

PF_String ZavoExportFormat::CorrectFileNameForFormat(const char* name, const ZavoExportFormat& format)
{
    const PF_String whole(name);
    return whole.IsEmpty() ? PF_String() : ReplaceExtension(whole, format);
}
