/*
 * Turns the byte operations that subclasses supply into text reading and writing: quoted strings,
 * lines, colours, file references and members of script-embedded JSON. Reading helpers pull bytes
 * through ReadChar or ReadInt; writing helpers build a text and pass it to WriteText, which hands
 * it to WriteBytes unless fReadOnly is set. Quoted reads into a PF_String go through the token
 * buffer, and a failed one is repeated with a larger buffer. WritePath shortens references against
 * the folder of the stream's own file, and ReadPath joins them to that folder again.
 */
#include "pf_iostream.h"

#include "pf_floattext.h"
#include "pf_numbertext.h"
#include "pf_path.h"
#include "pf_point.h"
#include "pf_rgbcolor.h"
#include "pf_vector2.h"

#include <climits>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

constexpr char kSeparator[] = ",\\\n";  // ends one line of a continued script string

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsSymbolicLink(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

// U+2028 and U+2029 in UTF-8: line terminators inside older script strings.
bool IsScriptLineSeparator(const char* p)
{
    // The tests run left to right and stop at the terminating zero, so a text that ends inside the
    // sequence is not read past its end.
    return p[0] == '\xE2' && p[1] == '\x80' && (p[2] == '\xA8' || p[2] == '\xA9');
}

uint8_t ClampedChannel(int value)
{
    // Without the clamp the cast would wrap: 300 would become 44 instead of 255.
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace

PF_IoStream::PF_IoStream()
    : fReadOnly(false), fVersion(1), fEscapes(true), fIndent(0), fBufSize(kInitialBufSize),
      fBuf(new char[kInitialBufSize])
{
    fBuf[0] = 0;
}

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
void PF_IoStream::Mark() {}
void PF_IoStream::GoToMark() {}
void PF_IoStream::Rewind() {}
int PF_IoStream::FileSize() { return 0; }
int PF_IoStream::FilePos() { return 0; }
void PF_IoStream::SetFilePos(int) {}
bool PF_IoStream::AtEOF() { return false; }
int PF_IoStream::ReadBytes(void*, int) { return 0; }
bool PF_IoStream::SkipLine() { return false; }
bool PF_IoStream::ReadToNextChar(char) { return false; }
bool PF_IoStream::ReadChar(char*) { return false; }
bool PF_IoStream::ReadInt(int*) { return false; }
bool PF_IoStream::ReadUint(unsigned int*) { return false; }
bool PF_IoStream::ReadFloat(float*) { return false; }
bool PF_IoStream::ReadBool(bool*) { return false; }
bool PF_IoStream::ReadString(int, char*) { return false; }
bool PF_IoStream::ReadQuoteString(int, char*) { return false; }
bool PF_IoStream::ReadLine(int, char*) { return false; }
int PF_IoStream::WriteBytes(const void*, int) { return 0; }
const char* PF_IoStream::Path() const { return ""; }

// ---- Shared grammars ------------------------------------------------------------

// Stores at most maxLen - 2 bytes of the value; reaching maxLen - 1 fails with
// those bytes in dest.
bool PF_IoStream::ReadQuotedText(int maxLen, char* dest)
{
    if (!dest || maxLen < 2)
        return false;
    int stored = 0;
    dest[0] = 0;
    // Returns false as soon as dest is full. With maxLen 5 the fourth byte makes stored 4, which
    // is not below 4, so three bytes are the longest value and dest still has room for the zero.
    auto store = [&](char c) {
        dest[stored++] = c;
        dest[stored] = 0;
        return stored < maxLen - 1;
    };
    char c = 0;
    do {
        if (!ReadChar(&c))
            return false;
    } while (IsWhiteSpace(c));
    if (c != '"')
        return false;
    for (;;) {
        if (!ReadChar(&c))
            return false;
        if (c == '"')
            return true;
        if (c == '\\' && fEscapes) {
            if (!ReadChar(&c))
                return false;
            if (c != '"' && c != '\\' && !store('\\'))
                return false;
        }
        if (!store(c))
            return false;
    }
}

bool PF_IoStream::ReadLineText(int maxLen, char* dest)
{
    if (!dest || maxLen < 1)
        return false;
    int stored = 0;
    dest[0] = 0;
    char c = 0;
    // The line end has to be read while there is still room. With maxLen 4, "abc" fills dest and
    // the call fails with the line feed unread, while "ab" succeeds.
    while (stored < maxLen - 1) {
        if (!ReadChar(&c))
            return stored > 0;
        // Either byte ends a line by itself, so a CR LF pair yields the line and then an empty
        // one.
        if (c == '\n' || c == '\r')
            return true;
        dest[stored++] = c;
        dest[stored] = 0;
    }
    return false;
}

// ---- Text helpers ---------------------------------------------------------------

bool PF_IoStream::GrowTokenBuffer()
{
    if (fBufSize >= kMaxBufSize)
        return false;
    fBuf.reset();  // the old buffer goes first, so at most one is held
    fBufSize *= 2;
    fBuf.reset(new char[static_cast<size_t>(fBufSize)]);
    fBuf[0] = 0;
    return true;
}

// A failed read is tried again from the same place with a buffer twice as large,
// up to the largest, whatever made it fail.
bool PF_IoStream::ReadQuoteString(PF_String* text)
{
    if (!text)
        return false;
    const int start = FilePos();
    // The buffer is fetched anew for each try, as growing replaces it. A text of 100000 bytes
    // fails at 65536 and fits at 131072.
    while (!ReadQuoteString(fBufSize, fBuf.get())) {
        if (!GrowTokenBuffer())
            return false;
        SetFilePos(start);
    }
    text->Set(fBuf.get());
    return true;
}

bool PF_IoStream::ReadColor(rgb_color* color)
{
    int channels[4];
    for (int& channel : channels) {
        if (!ReadInt(&channel))
            return false;
    }
    if (color)
        *color = {ClampedChannel(channels[0]), ClampedChannel(channels[1]), ClampedChannel(channels[2]),
                  ClampedChannel(channels[3])};
    return true;
}

bool PF_IoStream::Read(rgb_color* color)
{
    return ReadColor(color);
}

bool PF_IoStream::ReadPath(PF_String* result, bool)
{
    PF_String read;
    if (!result || !ReadQuoteString(&read))
        return false;
    PF_Path path(read);
    if (!path.IsEmpty()) {
        const PF_Path folder = PF_Path(Path()).Parent();
        // A drive prefix such as C: counts as absolute, so it is not joined to the folder.
        const bool relative = path.GetAt(0) != '/' && !(path.Length() > 1 && path.GetAt(1) == ':');
        if (IsDiskFile() && relative) {
            PF_Path joined(folder);
            joined.Append(path.Buffer());
            path = joined;
        }
        if (IsSymbolicLink(path.Buffer()))
            path = path.OriginalFile();
        if (IsDiskFile() && !path.FileExists()) {
            PF_Path candidate(folder);
            candidate.Append(path.Name().Buffer());
            // A trailing slash means a folder rather than a file name, so the path read is kept.
            if (!candidate.EndsWith("/") && candidate.FileExists())
                path = candidate;
        }
    }
    *result = path;
    // True means that a quoted text was read, not that the file exists; an empty reference stays
    // empty.
    return true;
}

void PF_IoStream::WriteText(const char* text)
{
    const size_t length = std::strlen(text);
    if (!fReadOnly && length <= static_cast<size_t>(INT_MAX))
        WriteBytes(text, static_cast<int>(length));
}

// The name goes out as given: member names of the embedded JSON are plain words.
void PF_IoStream::WriteMemberHead(const char* name)
{
    WriteText("\"");
    WriteText(name ? name : "");
    WriteText("\":");
}

void PF_IoStream::WriteFloat(float value)
{
    char text[PF_FloatText::kMaxLength];
    PF_FloatText::FormatLegacy(value, text);
    WriteText(text);
}

void PF_IoStream::WriteQuoteString(const char* text)
{
    std::string quoted("\"");
    for (const char* p = text ? text : ""; *p; ++p) {
        // The reader has to use the same fEscapes setting: ReadQuotedText undoes these backslashes
        // only while it is on.
        if (fEscapes && (*p == '\\' || *p == '"'))
            quoted += '\\';
        quoted += *p;
    }
    quoted += '"';
    WriteText(quoted.c_str());
}

void PF_IoStream::WriteJSQuoteString(const char* text)
{
    std::string quoted("\"");
    for (const char* p = text ? text : ""; *p; ++p) {
        // Unsigned, because a byte such as 0xE2 is negative in a signed char and would pass for a
        // control character below.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        // Two readers each take one level off: the script literal turns four backslashes into two,
        // and JSON turns those into one.
        case '\\': quoted += "\\\\\\\\"; break;
        case '\'': quoted += "\\'"; break;
        case '"': quoted += "\\\\\""; break;
        case '\n': quoted += "\\\\n"; break;
        case '\r': quoted += "\\\\r"; break;
        case '\t': quoted += "\\\\t"; break;
        default:
            if (c < 0x20 || IsScriptLineSeparator(p)) {
                // A line break ends a script string literal: the JSON escape
                // of the character, its backslash doubled for the literal.
                const unsigned code = c < 0x20 ? c : (p[2] == '\xA8' ? 0x2028u : 0x2029u);
                char escape[16];
                // Byte 1 becomes two backslashes and u0001, seven characters that fit with the
                // zero.
                PF_NumberText::Format(escape, sizeof escape, "\\\\u%04x", code);
                quoted += escape;
                if (c >= 0x20)
                    p += 2;
            } else {
                quoted += *p;
            }
            break;
        }
    }
    quoted += '"';
    WriteText(quoted.c_str());
}

void PF_IoStream::WritePath(const char* text)
{
    PF_Path path(text);
    if (IsDiskFile()) {
        const PF_Path folder = PF_Path(Path()).Parent();
        const PF_Path itsFolder = path.Parent();
        // The added slash keeps a sibling out: /a/bc begins with /a/b but not with /a/b/.
        if (!folder.IsEmpty() && (itsFolder == folder || itsFolder.BeginsWith((folder + "/").Buffer()))) {
            // For the folder /a/b, /a/b/c/d.txt becomes /c/d.txt here and c/d.txt after the loop;
            // a slash left in front would make ReadPath take it as absolute.
            path = path.Slice(folder.Length(), -1);
            while (path.BeginsWith("/"))
                path.RemoveAt(0, 1);
        }
    }
    WriteQuoteString(path.Buffer());
}

void PF_IoStream::Write(const PF_Point& point)
{
    char text[32];
    PF_NumberText::Format(text, sizeof text, "%d %d", point.x, point.y);
    WriteText(text);
}

void PF_IoStream::JSONWrite(const char* name, int value, bool separator)
{
    char text[16];
    PF_NumberText::Format(text, sizeof text, "%d", value);
    WriteMemberHead(name);
    WriteText(text);
    if (separator)
        WriteText(kSeparator);
}

void PF_IoStream::JSONWrite(const char* name, bool value, bool)
{
    WriteMemberHead(name);
    WriteText(value ? "true" : "false");
    WriteText(kSeparator);
}

void PF_IoStream::JSONWrite(const char* name, unsigned char value, bool)
{
    // The cast picks the int overload; without it the call would choose this one again and never
    // return.
    JSONWrite(name, static_cast<int>(value), false);
}

void PF_IoStream::JSONWrite(const char* name, const PF_Vector2& value, bool)
{
    WriteMemberHead(name);
    WriteText("{");
    WriteMemberHead("x");
    WriteFloat(value.x);
    WriteText(",");
    WriteMemberHead("y");
    WriteFloat(value.y);
    WriteText("}");
    WriteText(kSeparator);
}
