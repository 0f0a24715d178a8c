#pragma once
#include "pf_path.h"    // held by value in results
#include "pf_string.h"  // held by value

#include <cstdint>

// The kind of a render run's output.
enum ZavoExportFormatType : int32_t {
    EXPORT_FORMAT_NONE = 0,
    EXPORT_FORMAT_IMAGE = 1,
    EXPORT_FORMAT_MOVIE = 2,
    EXPORT_FORMAT_PRESET = 3,
    EXPORT_FORMAT_ANIMATED_GIF = 4,
    EXPORT_FORMAT_SVG = 5,
};

// What a render produces: an image sequence, a movie container, a movie preset,
// an animated GIF or an SVG sequence. Its text form is a kind word, "|" and the
// name ("Image|PNG", "Movie|AVI Movie", "Preset|MP4 (MPEG4-AAC)").
class ZavoExportFormat {
public:
    ZavoExportFormat() = default;
    ZavoExportFormat(ZavoExportFormatType type, const char* name, int32_t presetID);

    // The file extension without dot, lower-cased; empty when the format has none.
    PF_String Extension() const;
    static PF_String ToString(const ZavoExportFormat& format);
    static ZavoExportFormat FromString(const char* text);
    // The text names this format; the bare word "Image" matches every image format.
    bool IsEqual(const char* text) const;

    // Legacy QuickTime format names: the codec as the decimal text of its
    // four-character code (empty for none) and the pixel depth.
    static PF_String VideoCodecForFormatName(const char* name);
    static int32_t CodecToFourCC(const char* name);
    static int VideoDepthForFormatName(const char* name);
    static bool IsLegacyQuickTimeFormat(const char* name);

    // The path or file name with its last extension replaced by the format's
    // (only dropped when the format has none).
    static PF_Path CorrectPathForFormat(const PF_Path& path, const ZavoExportFormat& format);
    static PF_String CorrectFileNameForFormat(const char* name, const ZavoExportFormat& format);

    // Display names come from the application's string table; the model has
    // none, so the application installs its look-up here. Without one the
    // English text after "=" of each key is used.
    using Localizer = PF_String (*)(const char* key);
    static Localizer sLocalizer;

    ZavoExportFormatType fType = EXPORT_FORMAT_NONE;
    PF_String fName;
    PF_String fDisplayName;
    int32_t fPresetID = 0;
};

// Equality ignoring the case of ASCII letters; null counts as empty.
bool IsFormatNameEqual(const char* a, const char* b);

// The image formats image sequences are written in, in menu order.
struct ZavoImageWriteFormat {
    const char* fExtension;
    const char* fName;
};
extern const ZavoImageWriteFormat gImageWriteFormats[6];
