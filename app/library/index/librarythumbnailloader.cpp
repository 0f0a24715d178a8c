/*
 * Finds and decodes the thumbnail for a library item, given its path as the key. Picture files
 * kept for the item are tried first, then a preview packed in a compressed document, then one
 * embedded in a JSON project, and finally the item itself if it is an image. Each source either
 * fills the caller's data and size and ends the search, or fails and lets the next one try. The
 * result is a heap-allocated PF_BaseImage handed over as a raw pointer, which the unloader must
 * later delete.
 */
#include "librarythumbnailloader.h"

#include "libraryfileactions.h"
#include "pf_baseimage.h"
#include "pf_documentformat.h"
#include "pf_imageio.h"
#include "pf_rapidjson_p.h"
#include "pf_regularfile.h"
#include "pf_string.h"
#include "pf_ziparchive.h"
#include "zavolibrary.h"

#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Atomic, so the observer can be exchanged while a load on another thread reads it.
std::atomic<LibraryThumbnailLoader::ReadObserver> gReadObserver{nullptr};

PF_String PngName(const PF_Path& path)
{
    PF_String name = path.BaseName();
    name += ".png";
    return name;
}

bool IsFile(const PF_Path& path)
{
    struct stat status;
    // stat follows links, so a link to a picture counts, and a broken link does not.
    return stat(path.Buffer(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// Passes ownership to the caller through the untyped pointer. The size is read before release()
// empties the unique_ptr; 256 rows of 1024 bytes give 262144 + 64 = 262208. The casts come first
// so that the product is formed in unsigned long.
bool Keep(std::unique_ptr<PF_BaseImage> image, void** data, unsigned long& size)
{
    size = static_cast<unsigned long>(image->fHeight) * static_cast<unsigned long>(image->fRowBytes) + 64;
    *data = image.release();
    return true;
}

bool LoadFile(const PF_Path& path, void** data, unsigned long& size)
{
    auto image = std::make_unique<PF_BaseImage>();
    if (PF_ImageIo::LoadImage(path.Buffer(), image.get(), LibraryThumbnailLoader::kThumbnailSize, true, nullptr,
                              true) != PF_ImageIo::kOK)
        return false;
    return Keep(std::move(image), data, size);
}

// The preview is decoded from memory: nothing is written to a shared temporary folder.
bool LoadPreview(const PF_Path& path, void** data, unsigned long& size)
{
    const PF_DocumentFormatType type = PF_DocumentFormat::TypeForExtension(path.Extension().Buffer());
    if (!PF_DocumentFormat::IsCompressedFormat(type))
        return false;
    PF_ZipArchive archive;
    if (!archive.load(path.Buffer()))
        return false;
    PF_ZipArchive::Item item = archive.itemByName("preview.jpg");
    // The size the archive states is checked before extraction, so an oversized preview is refused
    // before memory is spent on it. A missing item gives -1 and fails the same test.
    const int64_t length = item ? archive.itemSize(item) : -1;
    if (length <= 0 || length > LibraryThumbnailLoader::kMaxPreviewBytes)
        return false;
    int64_t extracted = 0;
    std::unique_ptr<unsigned char[]> bytes(archive.extractItem(item, extracted));
    if (!bytes || extracted <= 0)
        return false;
    auto image = std::make_unique<PF_BaseImage>();
    if (PF_ImageIo::LoadImageFromMemory(bytes.get(), static_cast<size_t>(extracted), image.get(),
                                        LibraryThumbnailLoader::kThumbnailSize, true) != PF_ImageIo::kOK)
        return false;
    return Keep(std::move(image), data, size);
}

// Finds the top-level "thumbnail" member of a project, the base64 text of the
// picture saved with it, and stops the parse there: no tree is built.
class StoredThumbnailFinder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, StoredThumbnailFinder> {
public:
    bool Default()
    {
        // Reached for null, booleans and numbers, which the base handler forwards here: a
        // "thumbnail" holding one of these is no picture.
        fWanted = false;
        return true;
    }
    bool StartObject() { return Enter(); }
    bool EndObject(rapidjson::SizeType) { return Leave(); }
    bool StartArray() { return Enter(); }
    bool EndArray(rapidjson::SizeType) { return Leave(); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        // Depth 1 is inside the outermost object. In {"a":{"thumbnail":"x"},"thumbnail":"y"} the
        // first key is met at depth 2 and passed over, so "y" is taken. The length is compared
        // first, so memcmp never reads past a shorter key.
        fWanted = fDepth == 1 && length == 9 && std::memcmp(text, "thumbnail", 9) == 0;
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (!fWanted)
            return true;
        // Copied at once, because the reader's text is valid only during this call.
        fText.assign(text, length);
        fFound = true;
        return false;  // ends the parse
    }

    std::string fText;
    bool fFound = false;

private:
    bool Enter()
    {
        // Entering an object or array drops the wanted mark, so in "thumbnail":["x"] the inner
        // string is not taken for the picture.
        fWanted = false;
        ++fDepth;
        return true;
    }
    bool Leave()
    {
        --fDepth;
        return true;
    }

    int fDepth = 0;
    bool fWanted = false;
};

// The picture a bare project keeps in its own text, decoded from memory.
bool LoadStoredThumbnail(const PF_Path& path, void** data, unsigned long& size)
{
    const PF_DocumentFormatType type = PF_DocumentFormat::TypeForExtension(path.Extension().Buffer());
    if (!PF_DocumentFormat::IsJSONBasedFormat(type) || PF_DocumentFormat::IsCompressedFormat(type))
        return false;
    // unique_ptr does not call its deleter on null, so a failed open never reaches fclose.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(PF_RegularFile::OpenForReading(path.Buffer()), std::fclose);
    if (!file)
        return false;
    StoredThumbnailFinder finder;
    char buffer[65536];
    rapidjson::FileReadStream stream(file.get(), buffer, sizeof buffer);
    try {
        // The iterative parser keeps its nesting state on the heap, so a deeply nested project
        // cannot exhaust the call stack. The parse result is ignored on purpose: stopping at the
        // thumbnail is itself reported as an error, so fFound decides, and anything malformed
        // after that point goes unnoticed.
        rapidjson::Reader().Parse<rapidjson::kParseIterativeFlag>(stream, finder);
    } catch (const PFi_RapidJSONFault&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The limit applies to the base64 text, where four characters carry three bytes, so the
    // decoded picture is smaller still.
    if (!finder.fFound || finder.fText.empty() || finder.fText.size() > size_t(LibraryThumbnailLoader::kMaxPreviewBytes))
        return false;
    PF_String encoded;
    encoded.Set(finder.fText.data(), int(finder.fText.size()));
    void* bytes = nullptr;
    int byteCount = 0;
    PF_String::DataFromBase64EncodedString(encoded, &bytes, &byteCount);
    // Takes the buffer before any check can return, so it is freed on every path.
    const std::unique_ptr<void, decltype(&std::free)> owned(bytes, &std::free);
    if (!owned || byteCount <= 0)
        return false;
    auto image = std::make_unique<PF_BaseImage>();
    if (PF_ImageIo::LoadImageFromMemory(owned.get(), static_cast<size_t>(byteCount), image.get(),
                                        LibraryThumbnailLoader::kThumbnailSize, true) != PF_ImageIo::kOK)
        return false;
    return Keep(std::move(image), data, size);
}

}  // namespace

// "/Art/Sky.gif" gives "Sky.png" in "/Art/_LibraryData/Custom_Thumbnails".
PF_Path LibraryThumbnailLoader::CustomThumbnailPathForItem(const PF_Path& path)
{
    PF_Path thumbnail = path.Parent();
    thumbnail.Append(ZavoLibrary::kLibraryDataFolderName);
    thumbnail.Append("Custom_Thumbnails");
    thumbnail.Append(PngName(path).Buffer());
    return thumbnail;
}

PF_Path LibraryThumbnailLoader::ThumbnailPathForItem(const PF_Path& path, bool besideFile)
{
    PF_Path thumbnail = path.Parent();
    if (!besideFile)
        thumbnail.Append(ZavoLibrary::kLibraryDataFolderName);
    thumbnail.Append(PngName(path).Buffer());
    return thumbnail;
}

LibraryThumbnailLoader::ReadObserver LibraryThumbnailLoader::SetReadObserver(ReadObserver observer)
{
    // Returns the observer that was set before, so a caller can put it back afterwards.
    return gReadObserver.exchange(observer);
}

bool LibraryThumbnailLoader::ThumbnailLoaderProc(const char* key, void** data, unsigned long& size)
{
    if (!key || !data)
        return false;
    if (const ReadObserver observer = gReadObserver.load())
        observer(key);
    const PF_Path path(key);
    // A picture is shown as itself, not as another listed picture of its
    // name (Sky.png beside Sky.gif); only the PNG hidden as its thumbnail stands in.
    const bool picture = path.Supertype() == PF_String("image");
    const PF_Path beside = picture ? LibraryFileActions::OwnBesideThumbnail(path) : ThumbnailPathForItem(path, true);
    // The order is the precedence: the custom thumbnail, then the one in the data folder, then the
    // one beside the file. A candidate that exists but cannot be decoded does not end the search.
    // The one beside the file may be an empty path, hence the check.
    for (const PF_Path& candidate : {CustomThumbnailPathForItem(path), ThumbnailPathForItem(path, false), beside}) {
        if (!candidate.IsEmpty() && IsFile(candidate) && LoadFile(candidate, data, size))
            return true;
    }
    // The short circuit matters: once one source has filled `data`, no other may run, or its image
    // would replace the first and leak it.
    if (LoadPreview(path, data, size) || LoadStoredThumbnail(path, data, size))
        return true;
    return path.Supertype() == PF_String("image") && LoadFile(path, data, size);
}

void LibraryThumbnailLoader::ThumbnailUnloaderProc(const char*, void* data, unsigned long)
{
    // Must name the type that Keep released, since deleting through the untyped pointer would not
    // run the destructor; null is accepted.
    delete static_cast<PF_BaseImage*>(data);
}
