/*
 * Draws, measures and wraps text with three kinds of font: built-in bitmap tables, native fonts
 * and FreeType faces. A font is made by one of the factory functions, and measuring and drawing
 * then branch on its kind; bitmap and FreeType text ends up in BlitGlyph, while native fonts draw
 * themselves. InitFreeType has to run before a FreeType face can open. Three locks divide the
 * shared state: gLibraryMutex covers opening and closing faces and the library, gFontTableLock
 * covers the installed-font table and the folder list, and a font's own lock covers the use of its
 * face or native font.
 */
#include "pf_font.h"

#include "pf_convertutf.h"
#include "pf_font_linux.h"
#include "pf_font_p.h"
#include "pf_fontfilestream.h"
#include "pf_fonttables.h"
#include "pf_imageops.h"
#include "pf_palette.h"
#include "pf_path.h"
#include "pf_stringlist.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H  // library reference counting
#include FT_SYSTEM_H  // the library's allocator and streams

// Read without the table lock by the first check in BuildFontTables, hence atomic.
std::atomic<bool> PF_Font::gFontTablesReady{false};
int PF_Font::gNumFonts = 0;
// Runs parallel to gFontNames: the same index in both lists is the same font. The texts are strdup
// copies that ClearFontTable frees.
PF_ArrayList PF_Font::gFontFileNames;
PF_ArrayList PF_Font::gFontNames;
PF_Locker PF_Font::gFontTableLock;
// Null before InitFreeType and after ShutdownFreeType; read and written under gLibraryMutex.
FT_LibraryRec_* PF_Font::gFTLibrary = nullptr;

namespace {

void ClearFontTable();

// Frees the table's texts at exit; made after the lists, so it runs before theirs.
struct FontTableReleaser {
    ~FontTableReleaser() { ClearFontTable(); }
} gFontTableReleaser;

// Measured and drawn texts are cut to this many bytes, one less than the buffer.
constexpr size_t kTextBufferSize = 4096;
// A tab moves the pen by four space advances wherever it stands; there are no tab stops. Measuring
// and drawing of bitmap fonts both use this number and have to agree.
constexpr int kTabSpaces = 4;

// FreeType's library object is not thread-safe for opening and closing faces,
// and the font table is scanned on a worker while other threads open fonts.
std::mutex gLibraryMutex;

// The folders set by SetFontFolders; empty means the fontconfig folders.
std::vector<std::string> gCustomFontFolders;  // guarded by gFontTableLock
// This flag, not the emptiness of the list, picks the source: an empty list given to
// SetFontFolders leaves no folder to scan, while a null one brings back the default folders.
bool gUseCustomFontFolders = false;

// Holds a font's recursive lock for a scope; Held() is false when it could not be taken.
class FontLockGuard {
public:
    explicit FontLockGuard(PF_Locker& locker) : fLocker(locker), fHeld(PF_LockMutex(locker.Mutex(), -1)) {}
    ~FontLockGuard()
    {
        // Unlocking a lock that was not obtained would release another holder's, so the result of
        // the lock call is kept. Users test Held() before they touch the face or native font.
        if (fHeld)
            fLocker.Unlock();
    }
    FontLockGuard(const FontLockGuard&) = delete;
    FontLockGuard& operator=(const FontLockGuard&) = delete;
    bool Held() const { return fHeld; }

private:
    PF_Locker& fLocker;
    bool fHeld;
};

// The lock behind this has to be recursive: BuildFontTables holds it while it calls FontFolders,
// which takes it again.
class TableLockGuard {
public:
    TableLockGuard() { PF_Font::gFontTableLock.Lock(); }
    ~TableLockGuard() { PF_Font::gFontTableLock.Unlock(); }
    TableLockGuard(const TableLockGuard&) = delete;
    TableLockGuard& operator=(const TableLockGuard&) = delete;
};

// The text cut to the measuring buffer's size.
std::string CutText(const char* text)
{
    // strnlen stops at the limit, so a long text is not read to its end. The cut may fall inside a
    // UTF-8 character; DecodeText then drops the partial one.
    return std::string(text, strnlen(text, kTextBufferSize - 1));
}

// Decodes UTF-8 up to an illegal sequence (false) or the end of the text; an
// incomplete character at the end is left out.
bool DecodeText(const char* text, size_t length, std::vector<UTF32>* codePoints)
{
    // UTF-8 never yields more code points than it has bytes, so the target cannot run out. The
    // extra element gives even an empty text a real buffer.
    codePoints->assign(length + 1, 0);
    const UTF8* source = reinterpret_cast<const UTF8*>(text);
    UTF32* target = codePoints->data();
    const ConversionResult result =
        ConvertUTF8toUTF32(&source, source + length, &target, codePoints->data() + codePoints->size());
    codePoints->resize(static_cast<size_t>(target - codePoints->data()));
    return result != sourceIllegal;
}

// Pixels the pen moves by the kerning of a glyph pair, 0 when there is none.
int KerningShift(FT_Face face, FT_UInt previous, FT_UInt glyph)
{
    // Glyph 0 stands for a missing character, and callers also pass it as the previous glyph at
    // the start of a text, so neither case is kerned.
    if (!FT_HAS_KERNING(face) || previous == 0 || glyph == 0)
        return 0;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    // FreeType gives 26.6 fixed point, 64 units to the pixel: a delta of -128 moves the pen 2
    // pixels left.
    return static_cast<int>(delta.x >> 6);
}

FT_UInt GlyphIndex(FT_Face face, UTF32 codePoint)
{
    return face->charmap ? FT_Get_Char_Index(face, codePoint) : 0;
}

bool IsWhiteSpace(unsigned char c)
{
    // Compared by number rather than with isspace, so the locale cannot turn a byte of a
    // multi-byte character into a blank.
    return (c >= 9 && c <= 13) || c == 32;
}

bool IsLineBreak(unsigned char c)
{
    return c == '\n' || c == '\r';
}

// Bytes of the character a byte starts, for wrapping: malformed bytes count alone.
int CharacterLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 lead past the last code
    // point, so they fall through to a length of 1, as do stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 1;
}

bool StartsCharacter(unsigned char c)
{
    // False for continuation bytes, which lets WrapLines step back from the middle of a character
    // to its first byte.
    return c < 0x80 || (c >= 0xC2 && c <= 0xF4);
}

// Blending of one colour channel by coverage u with the shared alpha table.
uint8_t Blend(int u, uint8_t color, uint8_t dest)
{
    // Rows u and 255 - u are the complementary weights: a coverage of 64 takes row 64 for the text
    // colour and row 191 for what is already there.
    return static_cast<uint8_t>(PF_ImageOps::gAlphaMask[u][color] + PF_ImageOps::gAlphaMask[255 - u][dest]);
}

void BlendPixel32(uint8_t* p, bool reversed, int u, const rgb_color& color)
{
    // Channel offsets in memory: A, R, G, B as a rule, and B, G, R, A in a byte-reversed image.
    const int a = reversed ? 3 : 0;
    const int r = reversed ? 2 : 1;
    const int g = reversed ? 1 : 2;
    const int b = reversed ? 0 : 3;
    if (u == 255) {
        p[a] = 255;
        p[r] = color.r;
        p[g] = color.g;
        p[b] = color.b;
        return;
    }
    p[r] = Blend(u, color.r, p[r]);
    p[g] = Blend(u, color.g, p[g]);
    p[b] = Blend(u, color.b, p[b]);
    p[a] = static_cast<uint8_t>(u);
}

void BlendPixel16(uint8_t* p, int u, const rgb_color& color, bool fiveFiveFive)
{
    // The pixel is put together and stored byte by byte, low byte first, so neither the
    // processor's byte order nor the alignment of p matters.
    uint16_t value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    if (u == 255) {
        value = fiveFiveFive ? PF_image::PixelValue15(color) : PF_image::PixelValue16(color);
    } else if (fiveFiveFive) {
        // Channels are widened to 8 bits for the blend by shifting them to the top of a byte, so a
        // full 31 becomes 248, and are cut back to 5 bits afterwards.
        const uint8_t r = Blend(u, color.r, static_cast<uint8_t>(((value >> 10) & 31) << 3));
        const uint8_t g = Blend(u, color.g, static_cast<uint8_t>(((value >> 5) & 31) << 3));
        const uint8_t b = Blend(u, color.b, static_cast<uint8_t>((value & 31) << 3));
        value = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    } else {
        const uint8_t r = Blend(u, color.r, static_cast<uint8_t>((value >> 11) << 3));
        // In the 5-6-5 layout green has 6 bits, so it shifts by 2 where red and blue shift by 3.
        const uint8_t g = Blend(u, color.g, static_cast<uint8_t>(((value >> 5) & 63) << 2));
        const uint8_t b = Blend(u, color.b, static_cast<uint8_t>((value & 31) << 3));
        value = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void BlendPixel8(uint8_t* p, int u, const rgb_color& color)
{
    const PF_Palette& palette = PF_Palette::gSysPalette;
    if (u == 255) {
        *p = palette.fInverse[PF_palette::CellOf(color.r, color.g, color.b)];
        return;
    }
    // Indexes cannot be blended, so the old index is turned into its colour, blended per channel,
    // and mapped back to an index through the inverse table. Palette entries hold red from bit 8,
    // green from bit 16 and blue from bit 24.
    const uint32_t dest = palette.fColors[*p];
    const uint8_t r = Blend(u, color.r, static_cast<uint8_t>(dest >> 8));
    const uint8_t g = Blend(u, color.g, static_cast<uint8_t>(dest >> 16));
    const uint8_t b = Blend(u, color.b, static_cast<uint8_t>(dest >> 24));
    *p = palette.fInverse[PF_palette::CellOf(r, g, b)];
}

bool IsOneBitSet(const uint8_t* row, int column)
{
    // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
    return (row[column / 8] >> (7 - column % 8)) & 1;
}

// Every file below folder, depth first, each folder's entries in byte order of
// their names, as paths relative to folder. Linked folders are not entered, so
// a link loop cannot trap the walk.
void ListFontFiles(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>* files)
{
    std::error_code error;
    std::vector<std::string> names;
    // The error code replaces exceptions: a folder that is missing or unreadable gives no names,
    // and a failure midway ends the listing with the names read so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // Directory order is unspecified. Sorting makes the order of the table repeatable, and with it
    // the font CreateFontByName picks when two share a display name.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::filesystem::path entry = folder / name;
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        // A link is listed like a plain file, so linked font files are found. Whatever else gets
        // listed this way is sorted out by AddFontsOfFolder, which keeps only what opens as a
        // font.
        if (std::filesystem::is_symlink(entry, error) || !std::filesystem::is_directory(entry, error))
            files->push_back(relative);
        else
            ListFontFiles(entry, relative, files);
    }
}

std::vector<std::string> FontFolders()
{
    // The result is a copy, so CreateFontByName can walk the folders without the lock while
    // another thread sets new ones.
    TableLockGuard lock;
    return gUseCustomFontFolders ? gCustomFontFolders : PFi_DefaultFontFolders();
}

void ClearFontTable()
{
    PF_Font::gFontTablesReady = false;
    PF_Font::gNumFonts = 0;
    for (PF_ArrayList* list : {&PF_Font::gFontFileNames, &PF_Font::gFontNames}) {
        // The lists hold bare pointers from strdup, so the texts have to be freed before Clear
        // forgets them.
        for (int i = 0; i < list->Count(); i++)
            std::free(list->ItemAt(i));
        list->Clear();
    }
}

void AddFontsOfFolder(const std::string& folder)
{
    std::vector<std::string> files;
    ListFontFiles(folder, "", &files);
    for (const std::string& file : files) {
        PF_Path path(folder.c_str());
        path.Append(file.c_str());
        // Opening the file is both the test for a usable font and the way to its display name. The
        // font is closed again at the end of the pass; only the two names stay.
        std::unique_ptr<PF_Font> font(PF_Font::GetFreeTypeFontFile(path.Buffer()));
        if (!font)
            continue;
        // The two lists and the count grow together, after the last step that can skip a file, so
        // the indexes stay parallel.
        PF_Font::gFontFileNames.Add(strdup(file.c_str()));
        PF_Font::gFontNames.Add(strdup(font->DisplayName().Buffer()));
        PF_Font::gNumFonts++;
    }
}

const PFi_BitmapFontSet& TablesOf(PF_BuiltinFont which)
{
    switch (which) {
    case PF_BuiltinFont::kRegularSmall: return kRGFontSet;
    case PF_BuiltinFont::kBoldSmall: return kBDFontSet;
    case PF_BuiltinFont::kItalicSmall: return kITFontSet;
    // The menu fonts have no tables of their own; they share the bold ones of their size.
    case PF_BuiltinFont::kMenuSmall: return kBDFontSet;
    case PF_BuiltinFont::kRegularLarge: return kRGLGFontSet;
    case PF_BuiltinFont::kBoldLarge: return kBDLGFontSet;
    case PF_BuiltinFont::kItalicLarge: return kITLGFontSet;
    case PF_BuiltinFont::kMenuLarge: return kBDLGFontSet;
    }
    // Reached only by a value cast from outside the enumeration.
    return kRGFontSet;
}

// Fits WrapLines' callback type. It measures with the font's normal size, without the double-size
// twin, and needs no context.
int MeasureWithFont(const PF_Font* font, const char* text, void*)
{
    return font->StringWidth(text, false);
}

}  // namespace

// --- Faces and the library ---

void PF_Font::FaceCloser::operator()(FT_FaceRec_* face) const
{
    std::lock_guard lock(gLibraryMutex);
    // Has to be read before FT_Done_Face frees the glyph slot. The slot is asked rather than
    // gFTLibrary because ShutdownFreeType may already have cleared that, or a later InitFreeType
    // may have replaced it.
    FT_Library library = face->glyph ? face->glyph->library : nullptr;
    FT_Done_Face(face);
    if (library)
        FT_Done_Library(library);  // the reference PFi_OpenFace took
}

PFi_FaceHandle PFi_OpenFace(const char* path, long index)
{
    std::lock_guard lock(gLibraryMutex);
    if (!PF_Font::gFTLibrary)
        return nullptr;
    FT_Stream stream = PFi_OpenFontFileStream(path);
    if (!stream)
        return nullptr;
    FT_Open_Args file{};
    file.flags = FT_OPEN_STREAM;
    file.stream = stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(PF_Font::gFTLibrary, &file, index, &face) != 0)
        return nullptr;  // the library closed the stream
    // FaceCloser finds the library through the glyph slot, so a face without one could not give
    // its reference back and is refused.
    if (!face->glyph) {
        FT_Done_Face(face);
        return nullptr;
    }
    // Balanced by FaceCloser. Without it, ShutdownFreeType would destroy the library together with
    // faces that fonts still use.
    FT_Reference_Library(PF_Font::gFTLibrary);
    return PFi_FaceHandle(face);
}

namespace {

void* AllocateBlock(FT_Memory, long size)
{
    return std::malloc(static_cast<size_t>(size));
}

void FreeBlock(FT_Memory, void* block)
{
    std::free(block);
}

void* ReallocateBlock(FT_Memory, long, long newSize, void* block)
{
    return std::realloc(block, static_cast<size_t>(newSize));
}

// The library's allocator lives as long as the process: the library itself is
// freed only when its last face closes, which may come after the shut-down call.
FT_MemoryRec_ gLibraryMemory{nullptr, AllocateBlock, FreeBlock, ReallocateBlock};

}  // namespace

bool PF_Font::InitFreeType()
{
    std::lock_guard lock(gLibraryMutex);
    // A repeated call succeeds without making a second library.
    if (gFTLibrary)
        return true;
    FT_Library library = nullptr;
    if (FT_New_Library(&gLibraryMemory, &library) != 0)
        return false;
    // FT_New_Library, needed here to pass in the allocator, makes a library without modules; until
    // the font drivers are added no face can be opened.
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    gFTLibrary = library;
    return true;
}

void PF_Font::ShutdownFreeType()
{
    std::lock_guard lock(gLibraryMutex);
    if (gFTLibrary)
        FT_Done_Library(gFTLibrary);  // faces still open hold their own references
    // From here on PFi_OpenFace returns null until InitFreeType makes a new library; fonts that
    // are already open keep working.
    gFTLibrary = nullptr;
}

// --- Construction ---

PF_Font::PF_Font(const PFi_BitmapFontSet& tables)
    : fType(kBitmapType),
      fRowBytes(tables.rowBytes),
      fLineHeight(tables.lineHeight),
      fAscent(tables.ascent),
      fCharOffset(tables.charOffset),
      fCharWidth(tables.charWidth),
      fCharAdvance(tables.charAdvance),
      fCharDelta(tables.charDelta),
      fFontBmp(tables.fontBmp)
{
}

PF_Font::~PF_Font() = default;

PF_Font* PF_Font::CreateBuiltinFont(PF_BuiltinFont which)
{
    return new PF_Font(TablesOf(which));
}

PF_Font* PF_Font::GetNativeFont(const char* name, int size, int style, bool withDouble)
{
    if (!name)
        return nullptr;
    std::unique_ptr<PFi_NativeFont> native = PFi_NativeFont::Find(name, size, style);
    if (!native)
        return nullptr;
    std::unique_ptr<PF_Font> font(new PF_Font());
    font->fType = kNativeType;
    font->fNSFont = std::move(native);
    font->fSize = size;
    // The twin at twice the size lets StringWidth measure more finely and halve the result.
    // Passing false stops the recursion after one twin; when none is found the pointer stays empty
    // and StringWidth uses the font itself.
    if (withDouble)
        font->fDoubleFont.reset(GetNativeFont(name, 2 * size, style, false));
    return font.release();
}

PF_Font* PF_Font::GetFreeTypeFontFile(const char* path, int)
{
    if (!path)
        return nullptr;
    std::unique_ptr<PF_Font> font(new PF_Font());
    font->fType = kFreeTypeType;
    font->fFace = PFi_OpenFace(path, 0);
    if (!font->fFace)
        return nullptr;
    FontLockGuard lock(font->fLock);
    // Sizes are in 26.6 units, and with both resolutions 0 they count as pixels, so a new face
    // starts at 12 pixels.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_NOMINAL, 12 * 64, 12 * 64, 0, 0};
    FT_Request_Size(font->fFace.get(), &request);
    return font.release();
}

// --- The installed-font table ---

long PF_Font::BuildFontTables(void* force)
{
    // Quick way out without the lock. The test is repeated under it, because another thread may
    // have built the table while this one waited; a non-null force skips both tests.
    if (!force && gFontTablesReady)
        return 0;
    TableLockGuard lock;
    if (!force && gFontTablesReady)
        return 0;
    ClearFontTable();
    // Files are opened with the table lock held, so the library mutex is taken inside it. Code
    // that holds the library mutex must therefore never ask for the table lock.
    for (const std::string& folder : FontFolders())
        AddFontsOfFolder(folder);
    // Set last, so a thread that sees the flag without the lock can count on a finished table.
    gFontTablesReady = true;
    return 0;
}

void PF_Font::SetFontFolders(const PF_StringList* folders)
{
    // Only the folder list changes here. A table that is already built stays as it is until
    // BuildFontTables is called with a non-null force.
    TableLockGuard lock;
    gCustomFontFolders.clear();
    gUseCustomFontFolders = folders != nullptr;
    for (int i = 0; folders && i < folders->Count(); i++)
        gCustomFontFolders.emplace_back((*folders)[i]);
}

PF_Font* PF_Font::CreateFontByName(const char* displayName)
{
    if (!displayName)
        return nullptr;
    BuildFontTables(nullptr);
    // Copied while the lock is held, since a rebuild on another thread frees the table's texts.
    std::string fileName;
    {
        TableLockGuard lock;
        for (int i = 0; i < gNumFonts && fileName.empty(); i++)
            if (std::strcmp(static_cast<const char*>(gFontNames.ItemAt(i)), displayName) == 0)
                fileName = static_cast<const char*>(gFontFileNames.ItemAt(i));
    }
    if (fileName.empty())
        return nullptr;
    // The table keeps paths relative to their folder without saying which folder, so the folders
    // are tried in order and the first file that opens is taken.
    for (const std::string& folder : FontFolders()) {
        PF_Path path(folder.c_str());
        path.Append(fileName.c_str());
        if (PF_Font* font = GetFreeTypeFontFile(path.Buffer()))
            return font;
    }
    return nullptr;
}

// --- Glyph blending ---

void PF_Font::BlitGlyph(const PF_image* glyph, const PF_image* dest, int64_t x, int64_t y, const rgb_color& color,
                        bool mono)
{
    if (!glyph || !dest || !glyph->fPixels || !dest->fPixels || x >= dest->fWidth || y >= dest->fHeight ||
        x + glyph->fWidth <= 0 || y + glyph->fHeight <= 0)
        return;
    const int depth = dest->fDepth;
    // One-bit glyphs are drawn on 32-bit images only; the other depths take 8-bit coverage.
    if (depth != 32 && (mono || (depth != 16 && depth != 15 && depth != 8)))
        return;
    // BlendPixel8 reads the system palette directly, so it has to exist before the first pixel.
    if (depth == 8 && !PF_Palette::gSysPaletteReady)
        PF_Palette::SystemPalette();
    // Both ends now lie within a glyph's size of the image, so they fit an int.
    const int firstRow = static_cast<int>(std::max<int64_t>(0, -y));
    const int firstColumn = static_cast<int>(std::max<int64_t>(0, -x));
    // With the first row and column these bounds clip the glyph to the image: at x = -3 drawing
    // starts at glyph column 3, and at x = 95 in an image 100 wide a glyph of 10 columns stops
    // after 5.
    const int rows = static_cast<int>(std::min<int64_t>(glyph->fHeight, dest->fHeight - y));
    const int columns = static_cast<int>(std::min<int64_t>(glyph->fWidth, dest->fWidth - x));
    for (int row = firstRow; row < rows; row++) {
        const uint8_t* source = glyph->fPixels + static_cast<ptrdiff_t>(row) * glyph->fRowBytes;
        for (int column = firstColumn; column < columns; column++) {
            const int u = mono ? (IsOneBitSet(source, column) ? 255 : 0) : source[column];
            // Uncovered pixels must not reach the blenders: BlendPixel32 stores the coverage as
            // alpha and would make them transparent.
            if (u == 0)
                continue;
            uint8_t* p = dest->PixelAddress(x + column, y + row);
            if (depth == 32)
                BlendPixel32(p, dest->IsByteReversed(), u, color);
            else if (depth == 8)
                BlendPixel8(p, u, color);
            else
                BlendPixel16(p, u, color, depth == 15);
        }
    }
}

// --- Metrics ---

int PF_Font::FreeTypeHeight(long unitsValue) const
{
    FontLockGuard lock(fLock);
    if (!lock.Held())
        return 1;
    FT_Face face = fFace.get();
    // A face with fixed strikes has no scale to apply to font units, so it reports the nominal 12.
    if (!FT_IS_SCALABLE(face))
        return 12;
    // The scale turns font units into 26.6 pixels and the shift rounds down. With 1000 units to
    // the em at 12 pixels, an ascender of 800 gives 614, which is 9 pixels, before the adjustment
    // is added.
    return static_cast<int>(FT_MulFix(unitsValue, face->size->metrics.y_scale) >> 6) + fHeightAdjust;
}

// This is the ascent, the height above the baseline, not the height of a line. A font with no
// usable source answers 1.
int PF_Font::FontHeight() const
{
    if (IsNative())
        return fNSFont->Ascent();
    if (fType == kBitmapType)
        return fAscent;
    if (fType == kFreeTypeType && fFace)
        return FreeTypeHeight(fFace->ascender);
    return 1;
}

int PF_Font::LineToLineHeight() const
{
    if (IsNative())
        return fNSFont->Ascent() + fNSFont->Descent();
    if (fType == kBitmapType)
        return fLineHeight;
    if (fType == kFreeTypeType && fFace)
        return FreeTypeHeight(fFace->height);
    return 1;
}

int PF_Font::BitmapWidth(const char* text) const
{
    int width = 0;
    // Bitmap fonts index their tables by single bytes, without decoding UTF-8. The unsigned type
    // keeps bytes above 127 from becoming negative indexes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        width += *p == '\t' ? kTabSpaces * fCharAdvance[' '] : fCharAdvance[*p];
    return width;
}

int PF_Font::FreeTypeWidth(const char* text) const
{
    FontLockGuard lock(fLock);
    if (!lock.Held())
        return 1;
    std::vector<UTF32> codePoints;
    if (!DecodeText(text, std::strlen(text), &codePoints))
        return 0;
    FT_Face face = fFace.get();
    int width = 0;
    FT_UInt previous = 0;
    for (UTF32 codePoint : codePoints) {
        const FT_UInt glyph = GlyphIndex(face, codePoint);
        width += KerningShift(face, previous, glyph);
        // A glyph that fails to load adds no advance and does not become the left partner of the
        // next kerning pair; DrawFreeTypeString treats it the same way.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
            width += static_cast<int>(face->glyph->advance.x >> 6);
            previous = glyph;
        }
    }
    return width;
}

int PF_Font::StringWidth(const char* text, bool useDouble) const
{
    // Integer division drops the half pixel: a twin width of 25 gives 12.
    if (useDouble && fDoubleFont)
        return fDoubleFont->StringWidth(text, false) / 2;
    if (!text)
        return 0;
    if (IsNative()) {
        std::vector<UTF32> codePoints;
        // Native text is measured whole, without the cut applied to the other kinds further down.
        // Malformed UTF-8 has width 0, and DrawString draws nothing for it.
        if (!DecodeText(text, std::strlen(text), &codePoints))
            return 0;
        FontLockGuard lock(fLock);
        return lock.Held() ? fNSFont->Width(codePoints.data(), codePoints.size()) : 1;
    }
    const std::string cut = CutText(text);
    if (fType == kBitmapType)
        return BitmapWidth(cut.c_str());
    if (fType == kFreeTypeType && fFace)
        return FreeTypeWidth(cut.c_str());
    return 0;
}

int PF_Font::StringWidthWithNewlines(const char* text, bool) const
{
    const std::string all = text ? text : "";
    int widest = 0;
    size_t start = 0;
    while (true) {
        const size_t end = all.find('\n', start);
        const std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        widest = std::max(widest, StringWidth(line.c_str(), false));
        if (end == std::string::npos)
            return widest;
        // A newline at the very end leads to one more, empty line of width 0. Null and empty texts
        // likewise pass through the loop once and give the width of an empty string.
        start = end + 1;
    }
}

// Splits the text greedily into byte ranges. Two positions drive it: brk, the last place up to
// which the line is known to fit, and pos, which runs ahead of it to the next blank, line break,
// overflow or end of text. When pos overflows, the line falls back to an earlier place.
std::vector<PF_WrappedLine> PF_Font::WrapLines(const PF_Font* font, const char* text, int width,
                                               bool trimTrailingWhite, MeasureFunction measure, void* context)
{
    const std::string all = text ? text : "";
    // c_str() ends in a zero byte, so looking at bytes[n] is allowed; the code does so for an
    // empty text and after the last line.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(all.c_str());
    const int n = static_cast<int>(all.size());
    // Trimming affects widths only: line ranges still refer to the full text, so trailing blanks
    // belong to a line but can never push it over the limit.
    std::string measured = all;
    if (trimTrailingWhite)
        while (!measured.empty() && IsWhiteSpace(static_cast<unsigned char>(measured.back())))
            measured.pop_back();
    const int measuredLength = static_cast<int>(measured.size());
    auto widthOf = [&](int a, int b) {
        // Offsets count in the full text, so they are limited to the trimmed one; a range wholly
        // inside the trimmed blanks measures as empty.
        b = std::min(b, measuredLength);
        const std::string range = a < b ? measured.substr(a, b - a) : std::string();
        return measure(font, range.c_str(), context);
    };

    std::vector<PF_WrappedLine> lines;
    int start = 0;
    // Starting after the first character gives a line at least that one, however narrow the limit,
    // so the outer loop moves on.
    int brk = std::min(CharacterLength(bytes[0]), n);
    while (start < n) {
        PF_WrappedLine line{start, 0, false, 0};
        bool spaceSeen = false;
        if (widthOf(start, brk) > width) {
            line.fEnd = brk;  // a first character wider than the limit stands alone
        } else {
            while (true) {
                bool hardBreak = false;
                bool endsAtSpace = false;
                int pos = brk;
                while (true) {
                    pos += CharacterLength(bytes[pos]);
                    if (pos >= n) {
                        pos = n;
                        break;
                    }
                    if (bytes[pos] < 0x80) {
                        // The blank has already been passed when it is noticed, so a line that
                        // ends at one includes it in its range.
                        const unsigned char before = bytes[pos - 1];
                        if (IsLineBreak(before)) {
                            hardBreak = true;
                            break;
                        }
                        if (IsWhiteSpace(before)) {
                            spaceSeen = true;
                            endsAtSpace = true;
                            break;
                        }
                    }
                    if (widthOf(start, pos) > width)
                        break;
                }
                if (widthOf(start, pos) > width) {
                    line.fAdvances = true;
                    if (endsAtSpace && widthOf(start, pos - 1) <= width) {
                        // Only the blank after the word overflows: the word stays
                        // on this line and the blank hangs past its end.
                        line.fEnd = pos;
                    } else if (spaceSeen) {
                        // Back to just after the last blank that fitted. With characters 1 wide
                        // and a limit of 5, "one two" has brk at 4 when pos overflows at 6, giving
                        // "one " and "two".
                        line.fEnd = brk;
                    } else {
                        // No blank to break at, so the word is split before the character that
                        // overflowed: "abcdef" with a limit of 3 overflows at pos 4 and the line
                        // ends at 3.
                        int back = pos - 1;
                        while (back > 0 && !StartsCharacter(bytes[back]))
                            back--;
                        line.fEnd = back;
                    }
                    break;
                }
                if (hardBreak) {
                    line.fAdvances = true;
                    line.fEnd = pos;
                    break;
                }
                brk = pos;
                if (pos >= n) {
                    line.fEnd = n;
                    break;
                }
            }
        }
        start = line.fEnd;
        // Line breaks right after the line are swallowed but counted, so empty lines keep their
        // height. In "a\n\nb" the first line ends after the first break and the second one is
        // counted here.
        while (start < n && IsLineBreak(bytes[start])) {
            line.fSkippedBreaks++;
            start++;
        }
        brk = std::min(start + CharacterLength(bytes[start]), n);
        lines.push_back(line);
    }
    return lines;
}

int PF_Font::StringHeightWithWordWrap(const char* text, int width, bool) const
{
    const int lineHeight = LineToLineHeight();
    const char* all = text ? text : "";
    if (StringWidth(all, false) <= width && !std::strpbrk(all, "\r\n"))
        return lineHeight;
    // Starts with one line for the last one, which does not advance. "a\n\nb" adds one advance and
    // one skipped break to it, three lines in all.
    int height = lineHeight;
    for (const PF_WrappedLine& line : WrapLines(this, all, width, true, MeasureWithFont, nullptr))
        height += ((line.fAdvances ? 1 : 0) + line.fSkippedBreaks) * lineHeight;
    return height != 0 ? height : lineHeight;
}

// --- Drawing ---

void PF_Font::DrawBitmapString(const PF_image* image, const char* text, int x, int y, const rgb_color& color) const
{
    // y is the baseline and glyph cells start fAscent rows above it. The 64-bit type keeps the
    // subtraction from overflowing for extreme positions.
    const int64_t top = static_cast<int64_t>(y) - fAscent;
    // Text starting left of the image is not rejected, because its later glyphs may still reach
    // into it.
    if (x >= image->fWidth || top + fLineHeight < 0 || top >= image->fHeight)
        return;
    int64_t penX = x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p == '\t') {
            penX += kTabSpaces * fCharAdvance[' '];
            continue;
        }
        PF_image glyph;
        // The record borrows the font's pixels instead of copying them. Casting away const is
        // acceptable because BlitGlyph only reads its glyph.
        glyph.fPixels = const_cast<uint8_t*>(fFontBmp + fCharOffset[*p]);
        glyph.fWidth = fCharWidth[*p];
        glyph.fHeight = fLineHeight;
        glyph.fDepth = 8;
        glyph.fBytesPerPixel = 1;
        glyph.fRowBytes = fRowBytes;
        BlitGlyph(&glyph, image, penX + fCharDelta[*p], top, color, false);
        penX += fCharAdvance[*p];
    }
}

void PF_Font::DrawFreeTypeString(const PF_image* image, const char* text, int x, int y, const rgb_color& color) const
{
    FontLockGuard lock(fLock);
    if (!lock.Held())
        return;
    std::vector<UTF32> codePoints;
    if (!DecodeText(text, std::strlen(text), &codePoints))
        return;
    FT_Face face = fFace.get();
    int64_t penX = x;
    FT_UInt previous = 0;
    for (UTF32 codePoint : codePoints) {
        const FT_UInt glyph = GlyphIndex(face, codePoint);
        penX += KerningShift(face, previous, glyph);
        // The bitmap is rendered into the face's single glyph slot, which the next load
        // overwrites. It is therefore blitted before the loop goes on, with the font's lock held
        // over the whole text.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            continue;
        previous = glyph;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Characters such as the space have no bitmap but still move the pen below.
        if (bitmap.rows > 0 && bitmap.width > 0 && bitmap.buffer) {
            PF_image record;
            record.fPixels = bitmap.buffer;
            record.fWidth = static_cast<int32_t>(bitmap.width);
            record.fHeight = static_cast<int32_t>(bitmap.rows);
            record.fDepth = 8;
            record.fBytesPerPixel = 1;
            record.fRowBytes = bitmap.pitch;
            // bitmap_left counts right from the pen and bitmap_top up from the baseline while
            // image rows grow downwards: with the baseline at 20 and a top of 9, drawing starts at
            // row 11.
            BlitGlyph(&record, image, penX + slot->bitmap_left, static_cast<int64_t>(y) - slot->bitmap_top, color,
                      bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
        }
        penX += slot->advance.x >> 6;
    }
}

void PF_Font::DrawString(const PF_image* image, const char* text, int x, int y, const rgb_color& color) const
{
    if (!image || !image->fPixels || !text)
        return;
    // A baseline shifted past the int range is far outside every image.
    const int64_t baseline = static_cast<int64_t>(y) + fBaselineOffset;
    if (baseline < INT_MIN || baseline > INT_MAX)
        return;
    y = static_cast<int>(baseline);
    if (IsNative()) {
        std::vector<UTF32> codePoints;
        // Native fonts draw on 32-bit images only; on other depths the call does nothing.
        if (image->fDepth != 32 || !DecodeText(text, std::strlen(text), &codePoints))
            return;
        FontLockGuard lock(fLock);
        if (lock.Held())
            fNSFont->Draw(image, codePoints.data(), codePoints.size(), x, y, color);
        return;
    }
    // The same cut as in StringWidth, so the drawn text is the text that was measured.
    const std::string cut = CutText(text);
    if (fType == kBitmapType)
        DrawBitmapString(image, cut.c_str(), x, y, color);
    else if (fType == kFreeTypeType && fFace)
        DrawFreeTypeString(image, cut.c_str(), x, y, color);
}

// --- Names ---

PF_String PF_Font::Name() const
{
    return IsNative() ? fNSFont->Name() : DisplayName();
}

PF_String PF_Font::DisplayName() const
{
    if (IsNative())
        return fNSFont->DisplayName();
    if (fType == kBitmapType)
        return PF_String("Bitmap Font");
    if (fType != kFreeTypeType || !fFace)
        return PF_String("<Unknown Font>");
    FontLockGuard lock(fLock);
    // Family, a space, then the style if there is one; without a style the space remains.
    // AddFontsOfFolder stores this text and CreateFontByName compares it byte for byte, so a
    // change of form changes the names callers have to pass.
    PF_String name(fFace->family_name);
    name += " ";
    if (fFace->style_name)
        name += fFace->style_name;
    return name;
}
