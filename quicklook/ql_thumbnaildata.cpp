/*
 * Finds the preview image a document carries and returns its encoded bytes, or an empty result
 * when none is found. Legacy files are searched as text for a quoted base64 value; archives give a
 * preview entry or, when there is none, the project JSON inside; plain project files are parsed as
 * JSON directly. Both JSON routes meet in ThumbnailFromParse, which turns parser and memory faults
 * into an empty result and then has the root object's thumbnail string decoded.
 */
#include "ql_thumbnaildata.h"

#include "pf_jsonreader.h"
#include "pf_rapidjson_p.h"
#include "pf_regularfile.h"
#include "pf_string.h"
#include "pf_ziparchive.h"

#include <rapidjson/filereadstream.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

// Matches the end of the name, its closing quote, a tab and the value's opening quote: 17 + 1 + 1
// + 1 = 20 characters, so the value starts right after the match.
constexpr char kLegacyThumbnailKey[] = "DocumentThumbnail\"\t\"";
constexpr size_t kLegacyThumbnailKeyLength = sizeof kLegacyThumbnailKey - 1;
static_assert(kLegacyThumbnailKeyLength == 20);
// Legacy documents are read whole; beyond this they are not documents we wrote.
constexpr long kMaxLegacyFileSize = 256L << 20;
constexpr size_t kJSONReadBufferSize = 1 << 20;
// Damaged nesting must end in a parse error, not in a deep recursion.
constexpr unsigned kJSONParseFlags = rapidjson::kParseIterativeFlag;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

QLImageData DecodeBase64(const char* text, size_t length)
{
    // PF_String takes an int length, so longer text is refused before the cast below could change
    // it.
    if (length == 0 || length > size_t(INT32_MAX))
        return {};
    PF_String encoded;
    encoded.Set(text, int(length));
    void* bytes = nullptr;
    int byteCount = 0;
    PF_String::DataFromBase64EncodedString(encoded, &bytes, &byteCount);
    std::unique_ptr<void, decltype(&std::free)> owned(bytes, &std::free);
    if (!owned || byteCount <= 0)
        return {};
    const unsigned char* begin = static_cast<const unsigned char*>(owned.get());
    return QLImageData(begin, begin + byteCount);
}

bool ReadWholeFile(const char* path, std::string& contents)
{
    UniqueFile file(PF_RegularFile::OpenForReading(path));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    if (size < 0 || size > kMaxLegacyFileSize || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    contents.resize(size_t(size));
    // A file that yields fewer bytes than were measured counts as a failure; an empty file
    // succeeds with empty contents.
    return std::fread(contents.data(), 1, contents.size(), file.get()) == contents.size();
}

QLImageData ThumbnailFromJSON(const PFi_JSONDocument& document)
{
    if (!document.IsObject())
        return {};
    const auto member = document.FindMember("thumbnail");
    if (member == document.MemberEnd() || !member->value.IsString())
        return {};
    const char* text = member->value.GetString();
    return DecodeBase64(text, std::strlen(text));
}

// Parses with the checked allocator: a document too big for the memory left
// gives no thumbnail instead of a crash.
template <typename ParseFunction>
QLImageData ThumbnailFromParse(const ParseFunction& parse)
{
    PFi_JSONDocument document;
    try {
        parse(document);
    } catch (const PFi_JSONOutOfMemory&) {
        return {};
    } catch (const PFi_RapidJSONFault&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (document.HasParseError())
        return {};
    return ThumbnailFromJSON(document);
}

QLImageData ThumbnailFromJSONText(const char* text, size_t length)
{
    if (!PF_JSONReader::CheckTextSize(length, "the project", nullptr))
        return {};
    return ThumbnailFromParse([&](PFi_JSONDocument& document) { document.Parse<kJSONParseFlags>(text, length); });
}

QLImageData ExtractEntry(PF_ZipArchive& archive, PF_ZipArchive::Item item,
                         uint64_t maximumSize = PF_ZipArchive::kMaxEntrySize)
{
    int64_t length = 0;
    std::unique_ptr<unsigned char[]> bytes(archive.extractItem(item, length, nullptr, maximumSize));
    if (!bytes || length <= 0)
        return {};
    return QLImageData(bytes.get(), bytes.get() + length);
}

QLImageData ThumbnailFromArchive(const char* path)
{
    PF_ZipArchive archive;
    if (!archive.load(path))
        return {};
    // A preview entry decides the result even if its extraction comes back empty; the project is
    // consulted only when no such entry exists.
    if (PF_ZipArchive::Item preview = archive.itemByName("preview.jpg"))
        return ExtractEntry(archive, preview);
    PF_ZipArchive::Item project = archive.itemByName("Project.zavoproj");
    if (!project)
        project = archive.itemByName("Project.orviaproj");
    if (!project)
        return {};
    // The entry is capped at the JSON reader's own text limit, so the size is bounded at
    // extraction and not only before parsing.
    const QLImageData json = ExtractEntry(archive, project, PF_JSONReader::MaximumTextSize());
    return ThumbnailFromJSONText(reinterpret_cast<const char*>(json.data()), json.size());
}

} // namespace

std::string QLPathExtension(const char* path)
{
    if (!path)
        return {};
    // Only the last path component is searched, so a dot in a folder name does not count:
    // "/a.b/file" gives an empty extension, and "/a/x.tar.zavo" gives "zavo".
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot ? std::string(dot + 1) : std::string();
}

bool IsOrvaFormat(const std::string& extension)
{
    // The comparison is case-sensitive, so "ORVA" does not match.
    return extension == "orva" || extension == "dorv" || extension == "orviastyle";
}

bool IsOrviaFormat(const std::string& extension)
{
    return extension == "zavo" || extension == "orvia";
}

bool IsOrviaProjectFormat(const std::string& extension)
{
    return extension == "zavoproj" || extension == "orviaproj";
}

QLImageData OrvaFormatThumbnailData(const char* path)
{
    std::string contents;
    if (!path || !ReadWholeFile(path, contents))
        return {};
    const size_t key = contents.find(kLegacyThumbnailKey, 0, kLegacyThumbnailKeyLength);
    if (key == std::string::npos)
        return {};
    const size_t start = key + kLegacyThumbnailKeyLength;
    // With the key at offset 100, start is 120, and a closing quote at 520 passes 400 characters
    // to the decoder. A value with no closing quote gives no image.
    const size_t end = contents.find('"', start);
    if (end == std::string::npos)
        return {};
    return DecodeBase64(contents.data() + start, end - start);
}

QLImageData OrviaProjectThumbnailData(const char* path)
{
    UniqueFile file(PF_RegularFile::OpenForReading(path));
    struct stat status {};
    // fstat asks the open descriptor, so the size checked belongs to the very file that is then
    // read.
    if (!file || fstat(fileno(file.get()), &status) != 0 ||
        !PF_JSONReader::CheckTextSize(size_t(status.st_size), "the project", nullptr))
        return {};
    std::unique_ptr<char[]> buffer(new char[kJSONReadBufferSize]);
    rapidjson::FileReadStream stream(file.get(), buffer.get(), kJSONReadBufferSize);
    return ThumbnailFromParse([&](PFi_JSONDocument& document) { document.ParseStream<kJSONParseFlags>(stream); });
}

QLImageData OrviaFormatThumbnailData(const char* path)
{
    if (!path)
        return {};
    // A plain project file, which the thumbnail callback also sends here, is handled by the second
    // attempt, once the archive route has given nothing.
    QLImageData image = ThumbnailFromArchive(path);
    if (image.empty())
        image = OrviaProjectThumbnailData(path);
    return image;
}
