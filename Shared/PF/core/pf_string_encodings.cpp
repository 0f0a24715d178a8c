// The members of PF_String that encode, escape, read and write text, walk it
// by UTF-8 character and make it fit for names.
#include "pf_string.h"

#include "pf_siblingtemporaryfile_p.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace {

constexpr int kMaxStringLength = INT_MAX - 1;  // a string's buffer also holds its terminating zero
constexpr char kEllipsis[] = "\xE2\x80\xA6";      // U+2026

// ---- Escapes ----------------------------------------------------------------

PF_String ReplacedInOrder(const PF_String& source, std::initializer_list<std::pair<const char*, const char*>> passes)
{
    PF_String result(source);
    for (const auto& [find, replacement] : passes)
        result.ReplaceString(find, replacement);
    return result;
}

PF_String FromBytes(const std::string& bytes)
{
    PF_String result;
    if (bytes.size() <= static_cast<size_t>(kMaxStringLength))
        result.Set(bytes.data(), static_cast<int>(bytes.size()));
    return result;
}

// ---- Base64 -----------------------------------------------------------------

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalidBase64 = 127;

// Made at compile time, so concurrent first uses cannot race.
constexpr std::array<uint8_t, 256> MakeBase64DecodingTable()
{
    std::array<uint8_t, 256> table {};
    for (uint8_t& entry : table)
        entry = kInvalidBase64;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<uint8_t>(i);
    return table;
}

constexpr std::array<uint8_t, 256> kBase64DecodingTable = MakeBase64DecodingTable();

bool IsBase64Skipped(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '=';
}

// ---- UTF-8 --------------------------------------------------------------------

int UTF8Width(unsigned char first)
{
    if (first <= 0x7F)
        return 1;
    if (first >= 0xC2 && first <= 0xDF)
        return 2;
    if (first >= 0xE0 && first <= 0xEF)
        return 3;
    if (first >= 0xF0 && first <= 0xF4)
        return 4;
    return 1;
}

bool CanStartUTF8Character(unsigned char c)
{
    return c < 0x80 || (c >= 0xC2 && c <= 0xF4);
}

// Byte offset after `characters` characters from `from`, never past `length`.
int StepCharacters(const unsigned char* text, int length, int from, int characters)
{
    int pos = from;
    for (int i = 0; i < characters && pos < length; ++i)
        pos = PF_String::AdvanceOneUTF8Character(text, pos);
    return pos < length ? pos : length;
}

// ---- Unicode search ----------------------------------------------------------

bool IsAscii(const char* begin, const char* end)
{
    return std::all_of(begin, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char FoldedAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-8 (ill-formed bytes become U+FFFD) to UTF-16 in canonical decomposition,
// case-folded when asked. Empty on an ICU failure.
std::u16string DecomposedUTF16(const char* text, int length, bool caseFold)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8WithSub(nullptr, 0, &needed, text, length, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::u16string units(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), needed, nullptr, text, length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};

    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return {};
    auto normalize = [nfd](const std::u16string& source) -> std::u16string {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t size = unorm2_normalize(nfd, source.data(), static_cast<int32_t>(source.size()), nullptr, 0, &error);
        if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
            return {};
        std::u16string result(static_cast<size_t>(size), u'\0');
        error = U_ZERO_ERROR;
        unorm2_normalize(nfd, source.data(), static_cast<int32_t>(source.size()), result.data(), size, &error);
        return U_FAILURE(error) ? std::u16string() : result;
    };
    auto fold = [](const std::u16string& source) -> std::u16string {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t size = u_strFoldCase(nullptr, 0, source.data(), static_cast<int32_t>(source.size()), U_FOLD_CASE_DEFAULT, &error);
        if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
            return {};
        std::u16string result(static_cast<size_t>(size), u'\0');
        error = U_ZERO_ERROR;
        u_strFoldCase(result.data(), size, source.data(), static_cast<int32_t>(source.size()), U_FOLD_CASE_DEFAULT, &error);
        return U_FAILURE(error) ? std::u16string() : result;
    };

    std::u16string decomposed = normalize(units);
    // Folding can undo the canonical order of marks, so decompose once more.
    return caseFold ? normalize(fold(decomposed)) : decomposed;
}

// ---- Files ----------------------------------------------------------------------

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

} // namespace

// ---- Escapes ------------------------------------------------------------------

PF_String PF_String::URLEncode() const
{
    std::string encoded;
    encoded.reserve(static_cast<size_t>(fLength));
    for (int i = 0; i < fLength; ++i) {
        switch (fText[i]) {
        case ' ': encoded += "%20"; break;
        case '"': encoded += "%22"; break;
        case '#': encoded += "%23"; break;
        case '%': encoded += "%25"; break;
        case '<': encoded += "%3C"; break;
        case '>': encoded += "%3E"; break;
        case '\\': encoded += '/'; break;
        default: encoded += fText[i]; break;
        }
    }
    return FromBytes(encoded);
}

PF_String PF_String::URLDecode() const
{
    return ReplacedInOrder(*this, {{"%20", " "}, {"%22", "\""}, {"%23", "#"}, {"%25", "%"}, {"%3C", "<"}, {"%3E", ">"}});
}

PF_String PF_String::EscapeXML() const
{
    return ReplacedInOrder(*this, {{"&", "&amp;"}, {"'", "&apos;"}, {"\"", "&quot;"}, {">", "&gt;"}, {"<", "&lt;"}});
}

PF_String PF_String::EscapeJSON() const
{
    return ReplacedInOrder(*this, {{"\\", "\\\\"}, {"\"", "\\\""}, {"/", "\\/"}, {"\b", "\\b"},
                                   {"\f", "\\f"}, {"\n", "\\n"}, {"\r", "\\r"}, {"\t", "\\t"}});
}

PF_String PF_String::UnescapeJSON() const
{
    std::string plain;
    plain.reserve(static_cast<size_t>(fLength));
    for (int i = 0; i < fLength; ++i) {
        const char c = fText[i];
        const char next = i + 1 < fLength ? fText[i + 1] : 0;
        char unescaped = 0;
        switch (next) {
        case '\\': case '"': case '/': unescaped = next; break;
        case 'b': unescaped = '\b'; break;
        case 'f': unescaped = '\f'; break;
        case 'n': unescaped = '\n'; break;
        case 'r': unescaped = '\r'; break;
        case 't': unescaped = '\t'; break;
        default: break;
        }
        if (c == '\\' && unescaped) {
            plain += unescaped;
            ++i;
        } else {
            plain += c;
        }
    }
    return FromBytes(plain);
}

// ---- Base64 -------------------------------------------------------------------

PF_String PF_String::Base64EncodedStringFromData(const void* data, int length)
{
    PF_String text;
    if (!data || length <= 0)
        return text;
    const size_t encodedLength = (static_cast<size_t>(length) + 2) / 3 * 4;
    if (encodedLength > static_cast<size_t>(kMaxStringLength) || !text.Alloc(static_cast<int>(encodedLength)))
        return text;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    char* out = text.fText;
    size_t i = 0;
    for (; i + 3 <= static_cast<size_t>(length); i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        *out++ = kBase64Alphabet[(group >> 18) & 63];
        *out++ = kBase64Alphabet[(group >> 12) & 63];
        *out++ = kBase64Alphabet[(group >> 6) & 63];
        *out++ = kBase64Alphabet[group & 63];
    }
    const size_t left = static_cast<size_t>(length) - i;
    if (left > 0) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (left == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        *out++ = kBase64Alphabet[(group >> 18) & 63];
        *out++ = kBase64Alphabet[(group >> 12) & 63];
        *out++ = left == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = 0;
    text.fLength = static_cast<int>(encodedLength);
    return text;
}

void PF_String::DataFromBase64EncodedString(const PF_String& text, void** outData, int* outLength)
{
    if (!outData || !outLength)
        return;
    *outData = nullptr;
    *outLength = 0;
    if (text.IsEmpty())
        return;
    const size_t capacity = (static_cast<size_t>(text.fLength) + 3) / 4 * 3;
    std::unique_ptr<unsigned char, decltype(&std::free)> block(static_cast<unsigned char*>(std::malloc(capacity)), &std::free);
    if (!block)
        return;
    unsigned char* out = block.get();
    uint32_t group = 0;
    int values = 0;
    for (int i = 0; i < text.fLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(text.fText[i]);
        if (IsBase64Skipped(c))
            continue;
        const uint8_t value = kBase64DecodingTable[c];
        if (value == kInvalidBase64)
            return;
        group = (group << 6) | value;
        if (++values == 4) {
            *out++ = static_cast<unsigned char>(group >> 16);
            *out++ = static_cast<unsigned char>(group >> 8);
            *out++ = static_cast<unsigned char>(group);
            group = 0;
            values = 0;
        }
    }
    switch (values) {
    case 1:
        return;  // six bits cannot make a byte
    case 2:
        *out++ = static_cast<unsigned char>(group >> 4);
        break;
    case 3:
        *out++ = static_cast<unsigned char>(group >> 10);
        *out++ = static_cast<unsigned char>(group >> 2);
        break;
    default:
        break;
    }
    *outLength = static_cast<int>(out - block.get());
    *outData = block.release();
}

// ---- Files ----------------------------------------------------------------------

bool PF_String::ReadFromFile(const char* path)
{
    if (!path)
        return false;
    // A FIFO or a device would block the open or the reads for ever; a folder
    // opens, and its read failure empties the string.
    struct stat status {};
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return false;
    FileHandle file(std::fopen(path, "rb"));
    if (!file)
        return false;
    off_t size = -1;
    if (fseeko(file.get(), 0, SEEK_END) == 0)
        size = ftello(file.get());
    // A size the string cannot hold is refused outright, never cut to a short buffer.
    if (size <= 0 || size > kMaxStringLength || fseeko(file.get(), 0, SEEK_SET) != 0 || !Alloc(static_cast<int>(size))) {
        AssignBytes(nullptr, 0);
        return false;
    }
    const size_t wanted = static_cast<size_t>(size);
    if (std::fread(fText, 1, wanted, file.get()) != wanted) {
        AssignBytes(nullptr, 0);
        return false;
    }
    fText[wanted] = 0;
    fLength = static_cast<int>(wanted);
    return true;
}

bool PF_String::WriteToFile(const char* path, bool overwrite) const
{
    if (!path || !*path)
        return false;
    struct stat existing {};
    if (!overwrite && stat(path, &existing) == 0)
        return false;
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    if (!temporary.IsOpen())
        return false;
    if (!temporary.WriteAll(Buffer(), static_cast<size_t>(fLength)) || !temporary.TakeModeOf(target)
        || !temporary.FlushAndClose() || !temporary.MoveOver(target, overwrite))
        return false;
    // An empty text still leaves an empty file, but is not counted as written.
    return fLength > 0;
}

// ---- UTF-8 characters and truncation ------------------------------------------

int PF_String::AdvanceOneUTF8Character(const unsigned char* text, int pos)
{
    return pos + UTF8Width(text[pos]);
}

int PF_String::BackupOneUTF8Character(const unsigned char* text, int end)
{
    for (int i = end - 1; i >= 0; --i)
        if (CanStartUTF8Character(text[i]))
            return i;
    return 0;
}

int PF_String::VisibleCharLength() const
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(Buffer());
    int count = 0;
    for (int pos = 0; pos < fLength; pos = AdvanceOneUTF8Character(text, pos))
        ++count;
    return count;
}

void PF_String::TruncateVisibleCharsToLength(int maxChars, bool addEllipsis, PFTextTruncation mode)
{
    if (mode == PFTextTruncationNone || fLength == 0)
        return;
    const bool ellipsis = addEllipsis && maxChars > 1;
    if (ellipsis)
        --maxChars;
    const int count = VisibleCharLength();
    if (maxChars >= count)
        return;
    const int excess = count - maxChars;
    int kept = maxChars;
    if (mode == PFTextTruncationStart) {
        kept = 1;
    } else if (mode == PFTextTruncationMiddle) {
        int n = count / 2 - excess / 2;
        if (n < 0) {
            kept = 1;
        } else {
            if (n + excess >= count)
                --n;
            kept = n + 1;
        }
    }
    if (kept < 0)
        kept = 0;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(fText);
    const int cut = StepCharacters(text, fLength, 0, kept);
    const int end = StepCharacters(text, fLength, cut, excess);
    RemoveAt(cut, end - cut);
    if (ellipsis)
        InsertStrAt(cut, kEllipsis);
}

void PF_String::TruncateVisibleChars(int maxChars, bool addEllipsis, bool middle)
{
    TruncateVisibleCharsToLength(maxChars, addEllipsis, middle ? PFTextTruncationMiddle : PFTextTruncationEnd);
}

// ---- Search and names -----------------------------------------------------------

bool PF_String::Contains_Unicode(const char* text, bool caseInsensitive) const
{
    if (!text || !*text || fLength == 0)
        return false;
    const size_t textLength = std::strlen(text);
    if (textLength > static_cast<size_t>(kMaxStringLength))
        return false;
    const char* end = Buffer() + fLength;
    if (IsAscii(Buffer(), end) && IsAscii(text, text + textLength)) {
        // ASCII decomposes to itself and folds to lower case: no conversion.
        const auto same = [caseInsensitive](char a, char b) {
            return a == b || (caseInsensitive && FoldedAscii(a) == FoldedAscii(b));
        };
        return std::search(Buffer(), end, text, text + textLength, same) != end;
    }
    const std::u16string haystack = DecomposedUTF16(Buffer(), fLength, caseInsensitive);
    const std::u16string needle = DecomposedUTF16(text, static_cast<int>(textLength), caseInsensitive);
    if (haystack.empty() || needle.empty())
        return false;
    return u_strFindFirst(haystack.data(), static_cast<int32_t>(haystack.size()), needle.data(),
                          static_cast<int32_t>(needle.size())) != nullptr;
}

void PF_String::SanitizeFileName(bool remove)
{
    static constexpr char kUnsafe[] = "<>:\"/\\|?*^";
    int kept = 0;
    for (int i = 0; i < fLength; ++i) {
        const char c = fText[i];
        if (!std::memchr(kUnsafe, c, sizeof kUnsafe - 1))
            fText[kept++] = c;
        else if (!remove)
            fText[kept++] = '_';
    }
    TruncateFromEnd(fLength - kept);
}

void PF_String::SanitizeVariableName(bool remove)
{
    std::string name;
    name.reserve(static_cast<size_t>(fLength) + 1);
    if (fLength > 0 && fText[0] >= '0' && fText[0] <= '9')
        name += '_';
    for (int i = 0; i < fLength; ++i) {
        const char c = fText[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (allowed)
            name += c;
        else if (!remove)
            name += '_';
    }
    AssignBytes(name.data(), name.size());
}

void PF_String::MakeASCIISafe()
{
    for (int i = 0; i < fLength; ++i)
        if (static_cast<unsigned char>(fText[i]) >= 128)
            fText[i] = '?';
}

void PF_String::ConvertLineEndings(bool toLineFeed)
{
    std::string converted;
    converted.reserve(static_cast<size_t>(fLength));
    for (int i = 0; i < fLength; ++i) {
        const char c = fText[i];
        if (toLineFeed && c == '\r') {
            converted += '\n';
            if (i + 1 < fLength && fText[i + 1] == '\n')
                ++i;
        } else if (!toLineFeed && c == '\n' && (i == 0 || fText[i - 1] != '\r')) {
            converted += "\r\n";
        } else {
            converted += c;
        }
    }
    if (converted.size() > static_cast<size_t>(kMaxStringLength))
        return;
    AssignBytes(converted.data(), converted.size());
}
