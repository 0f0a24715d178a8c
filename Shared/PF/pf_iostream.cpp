#include "pf_iostream.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

PF_IoStream::PF_IoStream() : fReadOnly(false), fVersion(1), fEscapes(true), fIndent(0) {}

PF_IoStream::~PF_IoStream() = default;

const char* PF_IoStream::ClassName() const
{
    return "PF_IoStream";
}

bool PF_IoStream::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_IoStream") == 0 || PF_Object::IsSubClassOf(name));
}

bool PF_IoStream::IsDiskFile() const { return false; }
bool PF_IoStream::IsOpen() const { return false; }
void PF_IoStream::Close() {}
void PF_IoStream::Rewind() {}
int PF_IoStream::FileSize() { return 0; }
int PF_IoStream::FilePos() { return 0; }
void PF_IoStream::SetFilePos(int) {}
bool PF_IoStream::AtEOF() { return false; }
int PF_IoStream::ReadBytes(void*, int) { return 0; }
bool PF_IoStream::ReadChar(char*) { return false; }
int PF_IoStream::WriteBytes(const void*, int) { return 0; }

// Stops, failing, as soon as more than `limit` bytes would be stored; what was
// stored stays in `text`.
bool PF_IoStream::ReadQuoted(std::string& text, size_t limit)
{
    text.clear();
    char c = 0;
    do {
        if (!ReadChar(&c))
            return false;
    } while (IsWhiteSpace(c));
    if (c != '"')
        return false;
    bool escaped = false;
    for (;;) {
        if (!ReadChar(&c))
            return false;
        if (escaped) {
            escaped = false;
            if (c != '"' && c != '\\') {
                text += '\\';
                if (text.size() > limit)
                    return false;
            }
        } else if (c == '\\' && fEscapes) {
            escaped = true;
            continue;
        } else if (c == '"') {
            return true;
        }
        text += c;
        if (text.size() > limit)
            return false;
    }
}

bool PF_IoStream::ReadQuoteString(int maxLen, char* dest)
{
    if (!dest || maxLen < 2)
        return false;
    std::string text;
    const bool complete = ReadQuoted(text, static_cast<size_t>(maxLen) - 2);
    std::memcpy(dest, text.data(), text.size());
    dest[text.size()] = 0;
    return complete;
}

bool PF_IoStream::ReadQuoteString(PF_String* text)
{
    std::string read;
    if (!text || !ReadQuoted(read, kMaxQuotedLength))
        return false;
    text->Set(read.data(), static_cast<int>(read.size()));
    return true;
}

void PF_IoStream::WriteQuoteString(const char* text)
{
    if (fReadOnly)
        return;
    std::string quoted("\"");
    for (const char* p = text ? text : ""; *p; ++p) {
        if (fEscapes && (*p == '\\' || *p == '"'))
            quoted += '\\';
        quoted += *p;
    }
    quoted += '"';
    if (quoted.size() <= static_cast<size_t>(INT_MAX))
        WriteBytes(quoted.data(), static_cast<int>(quoted.size()));
}
