#pragma once
#include "pf_arraylist.h"  // the installed-font table lists
#include "pf_image.h"      // the records glyphs are drawn into
#include "pf_locker.h"     // each font's lock, held by value
#include "pf_string.h"

#include <atomic>
#include <memory>
#include <vector>

struct FT_LibraryRec_;        // FreeType library handle (FT_Library)
struct FT_FaceRec_;           // FreeType face handle (FT_Face)
class PFi_NativeFont;         // the platform font behind a native font (pf_font_linux.h)
class PF_StringList;
struct PFi_BitmapFontSet;     // compiled-in glyph tables (pf_fonttables.h)

// The eight built-in bitmap interface fonts the program entry makes.
enum class PF_BuiltinFont {
    kRegularSmall, kBoldSmall, kItalicSmall, kMenuSmall,
    kRegularLarge, kBoldLarge, kItalicLarge, kMenuLarge,
};

// One line found by word wrapping: the bytes [fStart, fEnd) of the text, whether
// the text's height grew by a line for it (it ended by overflow or at a line
// break, not at the end of the text or after one over-wide character), and how
// many carriage returns and line feeds were skipped before the next line.
struct PF_WrappedLine {
    int fStart;
    int fEnd;
    bool fAdvances;
    int fSkippedBreaks;
};

// The one font type of the system: a built-in bitmap font, a FreeType font read
// from a font file, or a native font found by family name, size and style
// through the platform's font service. Every kind measures UTF-8 text and draws
// it with its baseline on a given row of an image.
//
// Threads: a font may be measured and drawn from several threads; every use of
// an outline face is serialised by the font's recursive fLock. The installed-font
// table is built once, normally on a worker thread at launch, under
// gFontTableLock; a thread that needs a font by name waits for the scan.
class PF_Font {
public:
    static constexpr int kNativeType = 0;
    static constexpr int kBitmapType = 1;
    static constexpr int kFreeTypeType = 2;
    static constexpr int kStylePlain = 0;
    static constexpr int kStyleBold = 1;
    static constexpr int kStyleItalic = 2;

    // A bitmap font over static tables; the font does not own them.
    explicit PF_Font(const PFi_BitmapFontSet& tables);
    ~PF_Font();
    PF_Font(const PF_Font&) = delete;
    PF_Font& operator=(const PF_Font&) = delete;

    // --- Start-up and shut-down (called by the program entry) ---
    // Creates gFTLibrary with FreeType's standard drivers; false when it cannot.
    [[nodiscard]] static bool InitFreeType();
    // Releases the program's hold on gFTLibrary. Fonts still open keep the
    // library alive until they are deleted, so the order of shut-down is free.
    static void ShutdownFreeType();
    // A new built-in bitmap font (caller owns); never null.
    static PF_Font* CreateBuiltinFont(PF_BuiltinFont which);

    // --- Factories: each returns a font the caller owns, or null ---
    // The platform font of that family (or full or PostScript name) and point
    // size, with the bold (style 1) or italic (style 2) member of its family when
    // one exists. withDouble adds fDoubleFont at twice the size.
    static PF_Font* GetNativeFont(const char* name, int size, int style, bool withDouble);
    // Face 0 of a font file, at a nominal size of 12 pixels. The int is not used.
    static PF_Font* GetFreeTypeFontFile(const char* path, int unused = 0);
    // The first installed font whose display name is exactly displayName.
    static PF_Font* CreateFontByName(const char* displayName);

    // --- The installed-font table ---
    // Scans the font folders (each walked recursively in name order) and lists
    // every file FreeType can open. A null force does nothing once the table is
    // built; anything else rebuilds it. Always 0; fits PF_StartThread.
    static long BuildFontTables(void* force);
    // The folders scanned, in order; null goes back to the default, the font
    // folders of the fontconfig configuration. Takes effect at the next build.
    static void SetFontFolders(const PF_StringList* folders);

    // Blends one 8-bit coverage glyph (or a one-bit glyph when mono) into dest
    // with its top-left at (x, y), clipped to dest. color's alpha is not used.
    // Positions are 64-bit so that pens far outside any image never overflow.
    static void BlitGlyph(const PF_image* glyph, const PF_image* dest, int64_t x, int64_t y,
                          const rgb_color& color, bool mono);

    // Word wrapping shared by the measuring and drawing code. measure gives the
    // width of a zero-terminated text; with trimTrailingWhite the widths are taken
    // on a copy of the text without its trailing white space.
    using MeasureFunction = int (*)(const PF_Font* font, const char* text, void* context);
    static std::vector<PF_WrappedLine> WrapLines(const PF_Font* font, const char* text, int width,
                                                 bool trimTrailingWhite, MeasureFunction measure,
                                                 void* context);

    // --- Metrics, in pixels ---
    int FontHeight() const;        // ascent
    int LineToLineHeight() const;  // line spacing
    // The advance width of a UTF-8 string; with useDouble and a double font, half
    // the double font's width.
    int StringWidth(const char* text, bool useDouble) const;
    int StringWidthWithNewlines(const char* text, bool unused) const;  // the widest line
    int StringHeightWithWordWrap(const char* text, int width, bool unused) const;

    // Draws text with its baseline on row y, starting at column x.
    void DrawString(const PF_image* image, const char* text, int x, int y, const rgb_color& color) const;

    PF_String Name() const;         // platform name of native fonts, else the display name
    PF_String DisplayName() const;  // the name shown to users

    // --- The installed-font table (entries are heap texts the table owns) ---
    static std::atomic<bool> gFontTablesReady;
    static int gNumFonts;
    static PF_ArrayList gFontFileNames;  // char*: path of each font file below its font folder
    static PF_ArrayList gFontNames;      // char*: display name of the same font
    static PF_Locker gFontTableLock;     // recursive; held while the table is built or read
    static FT_LibraryRec_* gFTLibrary;   // the process's FreeType library; see InitFreeType

    struct FaceCloser {
        void operator()(FT_FaceRec_* face) const;
    };

    // Read directly by other subsystems: the kind, the face (hold fLock while
    // using it) and the native font.
    int fType = kBitmapType;
    int fHeightAdjust = 0;     // added to the heights of FreeType fonts
    int fBaselineOffset = 0;   // added to the row of every DrawString
    std::unique_ptr<PF_Font> fDoubleFont;  // twice the size, for pixel scales of 2 and more
    int fRowBytes = 0;         // bitmap fonts: bytes per strip row
    int fLineHeight = 0;       // bitmap fonts: line spacing and strip height
    int fAscent = 0;           // bitmap fonts: top of a cell to the baseline
    const int* fCharOffset = nullptr;   // bitmap fonts: 256 entries each
    const int* fCharWidth = nullptr;
    const int* fCharAdvance = nullptr;
    const int* fCharDelta = nullptr;
    const unsigned char* fFontBmp = nullptr;  // bitmap fonts: the glyph strip
    std::unique_ptr<FT_FaceRec_, FaceCloser> fFace;  // FreeType fonts only
    mutable PF_Locker fLock;
    std::unique_ptr<PFi_NativeFont> fNSFont;  // native fonts only; makes a font native
    int fSize = 0;             // native fonts: the point size asked for

private:
    PF_Font() = default;
    bool IsNative() const { return fNSFont != nullptr; }

    int BitmapWidth(const char* text) const;
    int FreeTypeWidth(const char* text) const;
    int FreeTypeHeight(long unitsValue) const;
    void DrawBitmapString(const PF_image* image, const char* text, int x, int y, const rgb_color& color) const;
    void DrawFreeTypeString(const PF_image* image, const char* text, int x, int y, const rgb_color& color) const;
};
