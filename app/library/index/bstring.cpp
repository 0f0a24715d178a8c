#include "bstring.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

struct BString::Header {
    int32_t fCount;  // -1: the static empty buffer; 0 while a writer fills it
    uint64_t fLength;
    uint64_t fCapacity;
    std::thread::id fOwner;
};

namespace {

constexpr int32_t kMaxShares = 2147483646;
// No block may hold more; beyond it the capacity and the block size would wrap
// round to a small allocation that the characters then overrun.
constexpr size_t kMaxLength = PTRDIFF_MAX / 2;

void CheckLength(size_t n)
{
    if (n > kMaxLength)
        throw std::bad_alloc();
}

}  // namespace

// Laid out like a heap buffer: a header, then the (empty) characters.
struct alignas(BString::Header) StaticEmpty {
    BString::Header fHeader {-1, 0, 0, std::thread::id()};
    char fText[8] = {0};
};
static StaticEmpty g_strEmpty;

namespace {

BString::Header* NewBuffer(size_t n)
{
    CheckLength(n);
    const size_t capacity = BString::CapacityFor(n);
    void* block = std::malloc(sizeof(BString::Header) + capacity + 1);
    if (!block)
        throw std::bad_alloc();
    auto* header = static_cast<BString::Header*>(block);
    header->fCount = 1;
    header->fLength = 0;
    header->fCapacity = capacity;
    header->fOwner = std::this_thread::get_id();
    reinterpret_cast<char*>(header + 1)[0] = 0;
    return header;
}

char* TextOf(BString::Header* header)
{
    return reinterpret_cast<char*>(header + 1);
}

}  // namespace

BString::Header* BString::Head() const
{
    return reinterpret_cast<Header*>(fText) - 1;
}

BString::BString() : fText(g_strEmpty.fText)
{
    static_assert(offsetof(StaticEmpty, fText) == sizeof(Header), "the empty buffer mirrors a heap buffer");
}

BString::BString(const char* text) : BString(text, text ? std::strlen(text) : 0) {}

BString::BString(const char* chars, size_t length) : fText(g_strEmpty.fText)
{
    if (!chars || length == 0)
        return;
    Header* header = NewBuffer(length);
    fText = TextOf(header);
    std::memcpy(fText, chars, length);
    SetLength(length);
}

BString::BString(const BString& other) : fText(g_strEmpty.fText)
{
    ShareOrCopy(other);
}

BString::BString(BString&& other) noexcept : fText(other.fText)
{
    other.fText = g_strEmpty.fText;
}

BString::~BString()
{
    Release();
}

BString& BString::operator=(const BString& other)
{
    if (this != &other && fText != other.fText) {
        Release();
        ShareOrCopy(other);
    }
    return *this;
}

BString& BString::operator=(BString&& other) noexcept
{
    if (this != &other) {
        Release();
        fText = other.fText;
        other.fText = g_strEmpty.fText;
    }
    return *this;
}

BString& BString::operator=(const char* text)
{
    BString copy(text);
    return *this = std::move(copy);
}

size_t BString::Length() const
{
    return Head()->fLength;
}

size_t BString::Capacity() const
{
    return Head()->fCapacity;
}

int32_t BString::UseCount() const
{
    return Head()->fCount;
}

void BString::Release()
{
    Header* header = Head();
    if (header->fCount >= 0 && --header->fCount <= 0)
        std::free(header);
    fText = g_strEmpty.fText;
}

void BString::ShareOrCopy(const BString& other)
{
    if (other.fText == g_strEmpty.fText)
        return;
    // The owner is read first: another thread's count may be changing meanwhile.
    Header* source = other.Head();
    if (source->fOwner == std::this_thread::get_id() && source->fCount < kMaxShares) {
        ++source->fCount;
        fText = other.fText;
        return;
    }
    *this = BString(other.fText, source->fLength);
}

void BString::SetLength(size_t n)
{
    Header* header = Head();
    header->fLength = n;
    fText[n] = 0;
    if (header->fCount == 0)
        header->fCount = 1;
}

void BString::AllocBeforeWrite(size_t n)
{
    Header* header = Head();
    if (header->fCount < 0 || header->fCount >= 2) {
        Header* fresh = NewBuffer(n);  // first: a refusal leaves the count alone
        if (header->fCount >= 2)
            --header->fCount;
        fText = TextOf(fresh);
        return;
    }
    if (header->fCapacity >= n)
        return;
    CheckLength(n);
    const size_t capacity = CapacityFor(n);
    void* block = std::realloc(header, sizeof(Header) + capacity + 1);
    if (!block)
        throw std::bad_alloc();
    header = static_cast<Header*>(block);
    header->fCapacity = capacity;
    fText = TextOf(header);
}

void BString::CopyBeforeWrite(size_t n, size_t keep)
{
    Header* header = Head();
    if (header->fCount < 2)
        return;
    Header* fresh = NewBuffer(n);
    std::memcpy(TextOf(fresh), fText, keep);
    --header->fCount;
    fText = TextOf(fresh);
}

void BString::ConcatSelf(size_t n, const char* chars)
{
    if (n == 0)
        return;
    const size_t oldLength = Length();
    CheckLength(n);
    CheckLength(oldLength + n);
    const size_t newLength = oldLength + n;
    // Characters taken from this very buffer: a second holder keeps the old
    // buffer alive while the text is written into a new one.
    const bool ownCharacters = chars >= fText && chars <= fText + oldLength;
    const size_t offset = ownCharacters ? static_cast<size_t>(chars - fText) : 0;
    const BString keep(ownCharacters ? *this : BString());
    if (Head()->fCount >= 2)
        CopyBeforeWrite(newLength, oldLength);
    else
        AllocBeforeWrite(newLength);
    if (ownCharacters)
        chars = keep.String() + offset;
    std::memmove(fText + oldLength, chars, n);
    SetLength(newLength);
}

BString& BString::operator+=(const char* text)
{
    if (text)
        ConcatSelf(std::strlen(text), text);
    return *this;
}

BString& BString::operator+=(const BString& text)
{
    ConcatSelf(text.Length(), text.String());
    return *this;
}

void BString::Replace(const char* pattern, const char* replacement)
{
    if (!pattern || !*pattern)
        return;
    const char* found = std::strstr(fText, pattern);
    if (!found)
        return;
    const size_t patternLength = std::strlen(pattern);
    const size_t replacementLength = replacement ? std::strlen(replacement) : 0;
    BString result;
    const char* scan = fText;
    while (found) {
        result.ConcatSelf(static_cast<size_t>(found - scan), scan);
        result.ConcatSelf(replacementLength, replacement);
        scan = found + patternLength;
        found = std::strstr(scan, pattern);
    }
    result.ConcatSelf(std::strlen(scan), scan);
    *this = std::move(result);
}

void BString::Trim()
{
    auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t length = Length();
    if (length == 0 || !isSpace(static_cast<unsigned char>(fText[length - 1])))
        return;
    while (length > 0 && isSpace(static_cast<unsigned char>(fText[length - 1])))
        --length;
    if (length == 0) {
        *this = BString();
        return;
    }
    CopyBeforeWrite(length, length);
    SetLength(length);
}

BString BString::Format(const char* format, ...)
{
    // Short texts are formatted on the stack; longer ones into doubling heap buffers.
    char first[1024];
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(first, sizeof first, format, arguments);
    va_end(arguments);
    // A negative result is a failure no larger buffer mends (a character the
    // locale cannot encode): the text is empty rather than doubling forever.
    if (written < 0)
        return BString();
    if (static_cast<size_t>(written) < sizeof first)
        return BString(first, static_cast<size_t>(written));
    std::string buffer(sizeof first, '\0');
    do {
        buffer.assign(buffer.size() * 2, '\0');
        va_start(arguments, format);
        written = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
        va_end(arguments);
        if (written < 0)
            return BString();
    } while (static_cast<size_t>(written) >= buffer.size());
    return BString(buffer.data(), static_cast<size_t>(written));
}

BString BString::DeepCopy() const
{
    return BString(fText, Length());
}

bool BString::operator==(const BString& other) const
{
    return fText == other.fText || std::strcmp(fText, other.fText) == 0;
}

bool BString::operator==(const char* text) const
{
    return std::strcmp(fText, text ? text : "") == 0;
}
