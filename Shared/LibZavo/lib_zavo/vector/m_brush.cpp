#include "m_brush.h"

#include "m_brushloader.h"
#include "pf_colorops.h"
#include "pf_documentformat.h"
#include "pf_documentwrapper.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_regularfile.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int kBrushFileType = 7;
constexpr int kMaxPictureSize = 256;  // pixels on the longer side of a loaded picture
constexpr int kMaxStripRows = 2048;
constexpr int kThumbnailSize = 64;
constexpr int kFallbackSize = 64;
constexpr int kNoImage = -5;
constexpr float kDegrees = 3.1415927f / 180.0f;

// Holds a brush's lock for a scope.
class ScopedLock {
public:
    explicit ScopedLock(PF_Locker& lock) : fLock(lock) { fLock.Lock(); }
    ~ScopedLock() { fLock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    PF_Locker& fLock;
};

// Halves round away from zero.
int Round(double x)
{
    return static_cast<int>(std::lround(x));
}

std::unique_ptr<PF_BaseImage> LoadPicture(const PF_Path& path)
{
    auto image = std::make_unique<PF_BaseImage>();
    if (PF_ImageIo::LoadImage(path.Buffer(), image.get(), kMaxPictureSize, true, nullptr, true) != PF_ImageIo::kOK ||
        !image->HasPixels())
        return nullptr;
    return image;
}

// The visible entries of a folder, in name order so a multi-brush stacks the same
// way on every machine.
std::vector<PF_Path> FolderEntries(const PF_Path& folder)
{
    std::vector<PF_Path> paths;
    M_BrushLoader::IterateBrushFolder(folder, [&](const PF_Path& entry) { paths.push_back(entry); });
    return paths;
}

bool IsFolder(const PF_Path& path)
{
    std::error_code failure;
    return std::filesystem::is_directory(path.Buffer(), failure);
}

bool Exists(const PF_Path& path)
{
    std::error_code failure;
    return std::filesystem::exists(path.Buffer(), failure);
}

// The numbers of a settings text, as many as can be read in the order
// integer, float, float, integer, integer, integer, float, integer; C locale.
// Reading stops at the first value that is not a finite number.
int ScanSettings(const std::string& text, double* values)
{
    static const bool kIsFloat[] = {false, true, true, false, false, false, true, false};
    const char* p = text.c_str();
    const char* end = p + text.size();
    int count = 0;
    for (bool isFloat : kIsFloat) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p < end && *p == '+')
            ++p;
        std::from_chars_result result;
        if (isFloat) {
            float f = 0.0f;
            result = std::from_chars(p, end, f);
            values[count] = f;
        } else {
            int i = 0;
            result = std::from_chars(p, end, i);
            values[count] = i;
        }
        // "nan" and "inf" read as numbers, but no setting of a brush is one.
        if (result.ec != std::errc() || !std::isfinite(values[count]))
            break;
        p = result.ptr;
        ++count;
    }
    return count;
}

// A number beyond a float's range reads as infinity, which no setting of a
// brush can be: the file is damaged.
void ReadFiniteFloat(const ZavoDocReader& reader, const char* key, float& out)
{
    float value = out;
    reader.readValue(key, value, false);
    if (!std::isfinite(value))
        throw PF_DocumentReader::BadValue{PF_String(key), PF_String("a number beyond the range of a float")};
    out = value;
}

// A picture of a brush file, stored relative to the brush's folder or as an
// absolute path; never taken relative to the working folder. A picture that
// is no longer where it was stored is sought by its name beside the brush
// file, as a document's are: a brush moved with its pictures keeps them.
PF_Path ReferencedPicture(const ZavoDocReader& reader, const PF_Path& folder)
{
    const char* stored = nullptr;
    const char* relativeTo = nullptr;
    reader.readValue("path", stored, true);
    reader.readValue("relativeTo", relativeTo, true);
    PF_Path path = folder;
    if (stored[0] == '/')
        path = PF_Path(stored);
    else
        path.Append(stored);
    if (Exists(path))
        return path;
    const PF_String name = path.Name();
    if (name.IsEmpty())
        return path;
    PF_Path beside = folder;
    beside.Append(name.Buffer());
    return PF_RegularFile::Exists(beside.Buffer()) ? beside : path;
}

}  // namespace

M_Brush::M_Brush(const char* path, int loadFlag) : fLoadFlag(loadFlag), fPath(path)
{
    fName = fPath.Name();
    if (PF_DocumentFormat::TypeForPath(fPath.Buffer()) == kBrushFileType)
        LoadPropertiesFromBrushFile();
    else
        ApplyNameSettings();
    fIsFolder = IsFolder(fPath);
}

M_Brush::~M_Brush() = default;

void M_Brush::ApplyNameSettings()
{
    const std::string name = fName.Buffer();
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos)
        return;
    const size_t dot = name.rfind('.');
    const size_t stop = dot == std::string::npos || dot < underscore ? name.size() : dot;
    std::string settings = name.substr(underscore + 1, stop - underscore - 1);
    std::replace(settings.begin(), settings.end(), '_', ' ');
    double v[8] = {};
    const int count = ScanSettings(settings, v);
    if (count > 0)
        fAlign = v[0] != 0;
    if (count > 1)
        fJitter = static_cast<float>(v[1]) * kDegrees;
    if (count > 2)
        fSpacing = static_cast<float>(v[2]) / 100.0f;
    if (count > 3)
        fRandomize = v[3] == 0;
    if (count > 4)
        fRandomOrder = v[4] != 0;
    if (count > 5)
        fMergedAlpha = v[5] != 0;
    if (count > 6)
        fAngleDrift = static_cast<float>(v[6]) * kDegrees;
}

// ---- Brush file ----------------------------------------------------------------------

void M_Brush::LoadPropertiesFromBrushFile()
{
    PF_DocumentWrapper wrapper;
    wrapper.addProjectFilename("brush.json");
    wrapper.fExtraFilename = "preview.jpg";
    PF_Error* error = nullptr;
    if (!wrapper.load(fPath.Buffer(), &error)) {
        delete error;
        return;
    }
    ZavoDocReader reader;
    if (!reader.load(reinterpret_cast<const char*>(wrapper.data()), wrapper.size(), &error)) {
        delete error;
        return;
    }
    // Read into copies: a file that breaks off half-way leaves every default.
    const PF_Path folder = fPath.Parent();
    bool align = fAlign, randomize = fRandomize, randomOrder = fRandomOrder, mergedAlpha = fMergedAlpha;
    float jitter = fJitter, spacing = fSpacing, angleDrift = fAngleDrift;
    std::vector<PF_Path> imagePaths;
    const bool read = ZavoDocReader::catchReadFailures(
        [&] {
            int version = 0;
            reader.readValue("version", version, true);
            reader.readValue("align", align, false);
            ReadFiniteFloat(reader, "jitter", jitter);
            ReadFiniteFloat(reader, "spacing", spacing);
            ReadFiniteFloat(reader, "angleDrift", angleDrift);
            reader.readValue("randomize", randomize, false);
            reader.readValue("randomOrder", randomOrder, false);
            reader.readValue("mergedAlpha", mergedAlpha, false);
            reader.readArray("brushFiles", false, [&](unsigned int) {
                reader.readObject(true, [&] {
                    reader.readObject("brushFileRef", true, [&] {
                        const PF_Path path = ReferencedPicture(reader, folder);
                        if (Exists(path))
                            imagePaths.push_back(path);
                    });
                });
            });
        },
        &error);
    delete error;
    if (!read)
        return;
    fAlign = align;
    fJitter = jitter;
    fSpacing = spacing;
    fAngleDrift = angleDrift;
    fRandomize = randomize;
    fRandomOrder = randomOrder;
    fMergedAlpha = mergedAlpha;
    fImagePaths = std::move(imagePaths);
    fHasImageList = true;
}

bool M_Brush::Save(const char* path, PF_Error** error)
{
    PF_DocumentWrapper wrapper;
    wrapper.addProjectFilename("brush.json");
    wrapper.fExtraFilename = "preview.jpg";
    ZavoDocWriter writer(path, nullptr, false);  // brush files are compact
    return wrapper.save(path, true, nullptr, writer, error, [this](ZavoDocWriter& w) {
        w.startObject();
        w.writeValue("version", 1);
        w.writeValue("align", fAlign);
        // Angles in radians take every digit they need: six decimals would turn
        // 90 degrees into 89.99998 on the way back.
        w.writeExactValue("jitter", fJitter);
        w.writeValue("spacing", fSpacing);
        w.writeExactValue("angleDrift", fAngleDrift);
        w.writeValue("randomize", fRandomize);
        w.writeValue("randomOrder", fRandomOrder);
        w.writeValue("mergedAlpha", fMergedAlpha);
        w.writeKey("brushFiles");
        w.startArray();
        for (const PF_Path& image : fImagePaths) {
            w.startObject();
            w.writeKey("brushFileRef");
            w.writePath(image);
            w.endObject();
        }
        w.endArray();
        w.endObject();
        return 0;
    });
}

// ---- Pictures ----------------------------------------------------------------------------

// A picture listed again is read once, and reading stops when every row of the
// strip has its picture: past that, a picture could never be drawn, and a short
// brush file listing one picture thousands of times would fill memory.
int M_Brush::LoadImages(const std::vector<PF_Path>& sources, bool imagesOnly, PF_BaseImage* image)
{
    std::vector<std::unique_ptr<PF_BaseImage>> pictures;
    std::map<std::string, const PF_BaseImage*> read;  // null for a path that gave no picture
    std::vector<const PF_BaseImage*> cells;
    for (const PF_Path& path : sources) {
        if (cells.size() >= static_cast<size_t>(kMaxStripRows))
            break;
        if (imagesOnly && std::strcmp(path.Supertype().Buffer(), "image") != 0)
            continue;
        auto found = read.find(path.Buffer());
        if (found == read.end()) {
            std::unique_ptr<PF_BaseImage> picture = LoadPicture(path);
            found = read.emplace(path.Buffer(), picture.get()).first;
            if (picture)
                pictures.push_back(std::move(picture));
        }
        if (found->second)
            cells.push_back(found->second);
    }
    if (cells.empty())
        return kNoImage;
    LoadMultiBrush(image, cells);
    return 0;
}

int M_Brush::LoadImage(PF_BaseImage* image)
{
    ScopedLock lock(fLock);
    if (fHasImageList) {
        std::vector<PF_Path> files;
        for (const PF_Path& path : fImagePaths) {
            if (IsFolder(path)) {
                for (const PF_Path& entry : FolderEntries(path))
                    files.push_back(entry);
            } else if (Exists(path)) {
                files.push_back(path);
            }
        }
        return LoadImages(files, false, image);
    }
    if (fIsFolder)
        return LoadImages(FolderEntries(fPath), true, image);
    return PF_ImageIo::LoadImage(fPath.Buffer(), image, kMaxPictureSize, true, nullptr, true);
}

void M_Brush::LoadMultiBrush(PF_BaseImage* image, const std::vector<const PF_BaseImage*>& images)
{
    ScopedLock lock(fLock);
    const int n = static_cast<int>(images.size());
    if (n == 0)
        return;
    const int w = images[0]->fWidth;
    const int h = images[0]->fHeight;
    const int side = std::max(w, h);
    int cellWidth = side;
    int cellHeight = side;
    if (static_cast<long long>(n) * side > kMaxStripRows) {
        cellHeight = kMaxStripRows / n;
        cellWidth = Round(static_cast<double>(side) * cellHeight / h);
    }
    if (cellWidth < 1 || cellHeight < 1 || image->Initialize(cellWidth, n * cellHeight, 32) != PF_BaseImage::kOK)
        return;
    for (int i = 0; i < n; ++i) {
        const PF_BaseImage& cell = *images[i];
        if (cell.fWidth == cellWidth && cell.fHeight == cellHeight)
            PF_ImageOps::Blit(&cell, image, 0, i * cellHeight);
        else
            PF_ImageOps::StretchBlit(&cell, image, 0, i * cellHeight, cellWidth, cellHeight, true);
    }
}

// ---- Working images ---------------------------------------------------------------------

namespace {

// The mask's alpha: 255 less the grey of (40 red + 40 green + 20 blue) / 100.
uint8_t MaskAlpha(const uint8_t* pixel)
{
    return static_cast<uint8_t>(255 - std::min(255, (40 * pixel[1] + 40 * pixel[2] + 20 * pixel[3]) / 100));
}

bool HasTransparency(const PF_BaseImage& image)
{
    for (int y = 0; y < image.fHeight; ++y) {
        const uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4)
            if (p[0] != 255)
                return true;
    }
    return false;
}

}  // namespace

// A colour brush is composited over white in the mask and turned into the mask
// there; an opaque picture is read straight into the mask in one pass.
void M_Brush::MakeMask()
{
    if (fMaskImage.Initialize(fImage.fWidth, fImage.fHeight, 32) != PF_BaseImage::kOK)
        return;
    const PF_BaseImage* source = &fImage;
    if (fIsColor) {
        PF_ImageOps::Clear(&fMaskImage, PF_ColorOps::White);
        PF_ImageOps::BlitAlpha(&fImage, &fMaskImage, 0, 0, false);
        source = &fMaskImage;
    }
    for (int y = 0; y < fMaskImage.fHeight; ++y) {
        const uint8_t* in = source->PixelAddress(0, y);
        uint8_t* out = fMaskImage.PixelAddress(0, y);
        for (int x = 0; x < fMaskImage.fWidth; ++x, in += 4, out += 4) {
            out[0] = MaskAlpha(in);  // reads the colours before they are overwritten
            out[1] = out[2] = out[3] = 255;
        }
    }
}

// Loading stops at the picture: most brushes of a library are never drawn, and
// their masks and mip-maps would only fill memory.
void M_Brush::UpdateImages()
{
    if (fPictureReady.load(std::memory_order_acquire))
        return;
    ScopedLock lock(fLock);
    if (fPictureReady.load(std::memory_order_relaxed))
        return;
    if (LoadImage(&fImage) != 0 || !fImage.HasPixels() || fImage.fDepth != 32) {
        if (fImage.Initialize(kFallbackSize, kFallbackSize, 32) != PF_BaseImage::kOK)
            return;
        PF_ImageOps::Clear(&fImage, PF_ColorOps::Black);
    }
    if (HasTransparency(fImage))
        fIsColor = true;  // the picture carries its own colours
    fPictureReady.store(true, std::memory_order_release);
}

const PF_BaseImage* M_Brush::MaskImage()
{
    if (fMaskReady.load(std::memory_order_acquire))
        return &fMaskImage;
    ScopedLock lock(fLock);
    if (!fMaskReady.load(std::memory_order_relaxed)) {
        UpdateImages();
        if (fImage.HasPixels()) {
            MakeMask();
            fMaskReady.store(true, std::memory_order_release);
        }
    }
    return &fMaskImage;
}

PF_BaseImage* M_Brush::Thumbnail()
{
    ScopedLock lock(fLock);
    if (fThumbnail.HasPixels())
        return &fThumbnail;
    PF_BaseImage picture;
    if (LoadImage(&picture) != 0 || !picture.HasPixels()) {
        if (fThumbnail.Initialize(kFallbackSize, kFallbackSize, 32) == PF_BaseImage::kOK)
            PF_ImageOps::Clear(&fThumbnail, PF_ColorOps::White);
        return &fThumbnail;
    }
    PF_BaseImage firstCell;
    const PF_BaseImage* source = &picture;
    const int cells = Round(static_cast<double>(picture.fHeight) / picture.fWidth);
    if (cells > 1) {
        if (firstCell.Initialize(picture.fWidth, picture.fHeight / cells, 32) != PF_BaseImage::kOK)
            return &fThumbnail;
        PF_ImageOps::Blit(&picture, &firstCell, 0, 0);
        source = &firstCell;
    }
    int width = source->fWidth;
    int height = source->fHeight;
    const int longer = std::max(width, height);
    if (longer > kThumbnailSize) {
        const int shorter = std::clamp(Round(static_cast<double>(std::min(width, height)) * kThumbnailSize / longer),
                                       1, kThumbnailSize);
        if (width >= height) {
            width = kThumbnailSize;
            height = shorter;
        } else {
            width = shorter;
            height = kThumbnailSize;
        }
        const double scale = static_cast<double>(kThumbnailSize) / longer;
        PF_ImageOps::BlurQuick(source, Round(scale * longer * 0.0625));
    }
    if (fThumbnail.Initialize(width, height, 32) == PF_BaseImage::kOK)
        PF_ImageOps::StretchBlit(source, &fThumbnail, 0, 0, width, height, true);
    return &fThumbnail;
}

PF_MipMap* M_Brush::BuiltMipMap(PF_MipMap& mipMap, const PF_BaseImage& source)
{
    ScopedLock lock(fLock);
    if (mipMap.fLevelCount == 0 && source.HasPixels())
        mipMap.Initialize(&source);
    return mipMap.fLevelCount > 0 ? &mipMap : nullptr;
}

PF_MipMap* M_Brush::MipMap()
{
    return BuiltMipMap(fMipMap, *MaskImage());
}

PF_MipMap* M_Brush::OriginalMipMap()
{
    return BuiltMipMap(fOriginalMipMap, fImage);
}
