/*
 * Reads and writes a block of memory as a stream, with one offset shared by both directions and by
 * seeking. OpenWrite allocates a block that WriteBytes enlarges as needed; OpenRead borrows the
 * caller's bytes. fReadOnly tells the two apart and so decides whether Close frees the block.
 * Number and word reads first collect a token in the shared token buffer and convert it there,
 * while quoted texts and lines use the base grammars over ReadChar.
 */
#include "pf_memstream.h"

#include "pf_numbertext.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kDefaultCapacity = 2048;

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

PF_MemStream::PF_MemStream() : fData(nullptr), fOffset(0), fSize(0), fCapacity(0), fMark(0)
{
    fVersion = kCurrentLegacyVersion;
}

PF_MemStream::~PF_MemStream()
{
    Close();
}

const char* PF_MemStream::ClassName() const
{
    return "PF_MemStream";
}

bool PF_MemStream::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_MemStream") == 0 || PF_IoStream::IsSubClassOf(name));
}

void PF_MemStream::OpenWrite(int capacity)
{
    // Close has to come before fReadOnly changes, since that flag still says who owns the old
    // block.
    Close();
    fIndent = 0;
    fReadOnly = false;
    fSize = 0;
    // WriteBytes grows the block by doubling, so the capacity must never be 0.
    fCapacity = capacity < 1 ? kDefaultCapacity : capacity;
    fData = new char[static_cast<size_t>(fCapacity)];
    fOffset = 0;
    fMark = 0;
}

// The bytes are neither copied nor freed; the caller has to keep them valid until the next open or
// Close.
void PF_MemStream::OpenRead(const void* bytes, int length)
{
    Close();
    fError = "";
    fReadOnly = true;
    // Never written through: a read-only stream refuses every write.
    fData = static_cast<char*>(const_cast<void*>(bytes));
    fCapacity = fSize = (!bytes || length < 0) ? 0 : length;
    fOffset = 0;
    fMark = 0;
}

bool PF_MemStream::IsOpen() const
{
    return fData != nullptr;
}

void PF_MemStream::Close()
{
    if (!fReadOnly)
        delete[] fData;
    fData = nullptr;
}

void PF_MemStream::Mark()
{
    fMark = fOffset;
}

void PF_MemStream::GoToMark()
{
    fOffset = fMark;
}

void PF_MemStream::Rewind()
{
    fOffset = 0;
}

int PF_MemStream::FileSize()
{
    return fData ? fSize : 0;
}

int PF_MemStream::FilePos()
{
    return fData ? fOffset : 0;
}

void PF_MemStream::SetFilePos(int position)
{
    if (!fData)
        return;
    // The furthest place a seek reaches is the last byte: with a size of 10, position 10 becomes
    // 9.
    if (position >= fSize)
        position = fSize - 1;
    fOffset = position < 0 ? 0 : position;
}

bool PF_MemStream::AtEOF()
{
    return fOffset >= fSize;
}

int PF_MemStream::ReadBytes(void* dest, int count)
{
    if (!IsReadable() || !dest || count <= 0)
        return 0;
    const int n = count < fSize - fOffset ? count : fSize - fOffset;
    std::memcpy(dest, fData + fOffset, static_cast<size_t>(n));
    fOffset += n;
    return n;
}

bool PF_MemStream::SkipLine()
{
    if (!IsReadable())
        return false;
    while (fOffset < fSize) {
        const char c = fData[fOffset++];
        if (c == '\n' || c == '\r')
            return true;
    }
    return false;
}

bool PF_MemStream::ReadToNextChar(char wanted)
{
    if (!IsReadable())
        return false;
    while (fOffset < fSize) {
        if (fData[fOffset++] == wanted)
            return true;
    }
    return false;
}

bool PF_MemStream::ReadChar(char* out)
{
    if (!IsReadable() || !out)
        return false;
    *out = fData[fOffset++];
    return true;
}

// Skips white space, then collects the bytes of the class into the token buffer;
// the first byte outside the class stays unread. A token of BufSize() - 1 bytes or
// more fails, the bytes read consumed.
bool PF_MemStream::ReadToken(TokenClass tokenClass)
{
    if (!fData)
        return false;
    while (fOffset < fSize && IsWhiteSpace(fData[fOffset]))
        ++fOffset;
    if (fOffset >= fSize)
        return false;
    // These are sets of bytes, not number grammars: reading 1.5 as an integer takes 1 and leaves
    // .5, and reading 1e5 as a float stops before the e.
    auto belongs = [tokenClass](char c) {
        switch (tokenClass) {
        case TokenClass::kInteger: return c == '-' || IsDigit(c);
        case TokenClass::kFloat: return c == '-' || c == '.' || IsDigit(c);
        case TokenClass::kWord: return !IsWhiteSpace(c);
        }
        return false;
    };
    char* token = TokenBuffer();
    int length = 0;
    while (fOffset < fSize && belongs(fData[fOffset])) {
        token[length++] = fData[fOffset++];
        if (length >= BufSize() - 1)
            return false;
    }
    // The token may be empty, as when an integer read meets a letter; the number readers notice it
    // when the parser has not moved.
    token[length] = 0;
    return true;
}

bool PF_MemStream::ReadInt(int* out)
{
    if (!ReadToken(TokenClass::kInteger))
        return false;
    const char* end = nullptr;
    const int value = PF_NumberText::ParseInt(TokenBuffer(), &end);
    if (end == TokenBuffer())
        return false;
    if (out)
        *out = value;
    return true;
}

bool PF_MemStream::ReadUint(unsigned int* out)
{
    if (!ReadToken(TokenClass::kInteger))
        return false;
    const char* text = TokenBuffer();
    // As "%u": a minus sign negates the value modulo 2^32.
    const bool negative = text[0] == '-';
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(negative ? text + 1 : text, &end, 10);
    // strtoull accepts a sign of its own, so --5 would parse once the first minus is taken off;
    // the last test refuses it.
    if (end == (negative ? text + 1 : text) || (negative && text[1] == '-'))
        return false;
    // After the mask -5 becomes 4294967291, and 4294967297 keeps only its low 32 bits, 1.
    const unsigned long long value = negative ? 0 - magnitude : magnitude;
    if (out)
        *out = static_cast<unsigned int>(value & 0xFFFFFFFFu);
    return true;
}

bool PF_MemStream::ReadFloat(float* out)
{
    if (!ReadToken(TokenClass::kFloat))
        return false;
    const char* end = nullptr;
    const float value = PF_NumberText::ParseFloat(TokenBuffer(), &end);
    if (end == TokenBuffer())
        return false;
    if (out)
        *out = value;
    return true;
}

bool PF_MemStream::ReadBool(bool* out)
{
    if (!ReadToken(TokenClass::kWord))
        return false;
    const char* word = TokenBuffer();
    bool value = false;
    // Only the start of the word counts, so 10 reads as true and 0.5 as false.
    if (std::strncmp(word, "true", 4) == 0 || word[0] == '1')
        value = true;
    else if (std::strncmp(word, "false", 5) != 0 && word[0] != '0')
        return false;
    if (out)
        *out = value;
    return true;
}

bool PF_MemStream::ReadString(int maxLen, char* dest)
{
    if (!dest || maxLen < 1 || !ReadToken(TokenClass::kWord))
        return false;
    char* word = TokenBuffer();
    // A longer word is cut and the call still succeeds: with maxLen 4, hello gives hel and the
    // rest is dropped, as the stream is already past it.
    if (BufSize() > maxLen && std::strlen(word) > static_cast<size_t>(maxLen - 1))
        word[maxLen - 1] = 0;
    std::memcpy(dest, word, std::strlen(word) + 1);
    return true;
}

bool PF_MemStream::ReadQuoteString(int maxLen, char* dest)
{
    return IsReadable() && ReadQuotedText(maxLen, dest);
}

bool PF_MemStream::ReadLine(int maxLen, char* dest)
{
    return IsReadable() && ReadLineText(maxLen, dest);
}

int PF_MemStream::WriteBytes(const void* bytes, int count)
{
    if (fReadOnly || !fData || !bytes || count <= 0)
        return 0;
    // Two spare bytes always follow the data; refuse what 32-bit sizes cannot hold.
    if (count > INT_MAX - 2 - fOffset)
        return 0;
    int capacity = fCapacity;
    // With a capacity of 2048 and the offset at 2040, ten bytes do not fit in the 6 left, so it
    // becomes 4096. The check above ensures that INT_MAX is enough to end the loop.
    while (capacity - fOffset - 2 < count)
        capacity = capacity > INT_MAX / 2 ? INT_MAX : capacity * 2;
    if (capacity != fCapacity) {
        // A failed allocation returns 0 with the old block and its data untouched.
        char* data = new (std::nothrow) char[static_cast<size_t>(capacity)];
        if (!data)
            return 0;
        // Copies fSize bytes rather than fOffset, since a write after a seek may start before the
        // end of the data.
        std::memcpy(data, fData, static_cast<size_t>(fSize));
        delete[] fData;
        fData = data;
        fCapacity = capacity;
    }
    std::memcpy(fData + fOffset, bytes, static_cast<size_t>(count));
    fOffset += count;
    if (fOffset > fSize)
        fSize = fOffset;
    return count;
}
