/*
 * Reads and writes single text tokens straight on a seekable byte stream, one character at a time.
 * A read skips white space, collects its token, and moves the stream back over whatever it read
 * but did not use, so the next read starts right after the token. The number and indent writers go
 * through WriteText, which drops output for a read-only stream. The error functions keep the first
 * message in the stream's fError and find the line number by scanning the data from its start.
 */
#include "channeltextio.h"

#include "pf_iostream.h"
#include "pf_numbertext.h"
#include "pf_string.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The longest token a keyword read collects, as the stream's token buffer allows.
constexpr size_t kMaxWordLength = 65534;
// Longer runs of number characters are no number the format writes.
constexpr size_t kMaxNumberLength = 400;

bool IsSpace(char c)
{
    // The cast is needed because isspace is undefined for negative values, which bytes above 127
    // become where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Skips white space; the first other character is left in *c. False at the end.
bool SkipSpace(PF_IoStream* stream, char* c)
{
    while (stream->ReadChar(c)) {
        if (!IsSpace(*c))
            return true;
    }
    return false;
}

// Gives back the character just read.
void Unread(PF_IoStream* stream)
{
    // Valid only after a ReadChar that succeeded. A loop that stopped at the end of the data holds
    // no extra character, so callers test for that first.
    stream->SetFilePos(stream->FilePos() - 1);
}

// Tells which characters may join a run, not whether the run is a number: "1-2" passes whole, and
// the parser then decides how much of it counts.
bool IsNumberChar(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' ||
           c == 'E';
}

void RecordError(PF_IoStream* stream, const PF_String& text)
{
    if (stream->fError.IsEmpty())
        stream->fError = text;
}

}  // namespace

// Stops at the first character that is no digit, so "3.7" gives 3 and leaves ".7" for the next
// read. On failure *out is unchanged.
bool ChannelTextIo::ReadInt(PF_IoStream* stream, int* out)
{
    char c = 0;
    if (!SkipSpace(stream, &c))
        return false;
    const int start = stream->FilePos() - 1;
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        if (!stream->ReadChar(&c))
            c = 0;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) {
        stream->SetFilePos(start);  // a failed read leaves the token in place
        return false;
    }
    long long value = 0;
    bool more = true;
    while (more && std::isdigit(static_cast<unsigned char>(c))) {
        // Digits past the limit are still consumed but no longer added, so the sum cannot
        // overflow: 99999999999 stops growing at 9999999999 and is then limited to INT_MAX. The
        // limit is INT_MAX + 1 so that the magnitude of INT_MIN still fits.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (c - '0');
        more = stream->ReadChar(&c);
    }
    if (more)
        Unread(stream);
    if (negative)
        value = -value;
    *out = value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
    return true;
}

// Collects a run of number characters, lets the parser take the longest number at its front, and
// returns the rest to the stream.
bool ChannelTextIo::ReadFloat(PF_IoStream* stream, float* out)
{
    char c = 0;
    if (!SkipSpace(stream, &c))
        return false;
    const int start = stream->FilePos() - 1;
    std::string text;
    bool more = true;
    while (more && IsNumberChar(c) && text.size() < kMaxNumberLength) {
        text += c;
        more = stream->ReadChar(&c);
    }
    const char* end = nullptr;
    const float value = PF_NumberText::ParseFloat(text.c_str(), &end);
    const size_t used = static_cast<size_t>(end - text.c_str());
    if (used == 0) {
        stream->SetFilePos(start);
        return false;
    }
    // Seek only when more was read than the number used: a memory stream cannot
    // be positioned at its end.
    const size_t read = text.size() + (more ? 1 : 0);
    // For "12.5 7" the run has 4 characters and the space was read too, so read is 5 and used is
    // 4, and the stream goes back to the space. A number that ends the data has used equal to read
    // and needs no seek.
    if (used != read)
        stream->SetFilePos(start + static_cast<int>(used));
    *out = value;
    return true;
}

bool ChannelTextIo::ReadWord(PF_IoStream* stream, PF_String* out)
{
    char c = 0;
    if (!SkipSpace(stream, &c))
        return false;
    std::string word;
    bool more = true;
    while (more && !IsSpace(c) && word.size() < kMaxWordLength) {
        word += c;
        more = stream->ReadChar(&c);
    }
    if (more)
        Unread(stream);
    out->Set(word.data(), static_cast<int>(word.size()));
    return true;
}

// The word is consumed even when it is neither form, unlike a failed number read, and *out then
// keeps its value.
bool ChannelTextIo::ReadBool(PF_IoStream* stream, bool* out)
{
    PF_String word;
    if (!ReadWord(stream, &word))
        return false;
    if (word == "true" || word == "1") {
        *out = true;
        return true;
    }
    if (word == "false" || word == "0") {
        *out = false;
        return true;
    }
    return false;
}

void ChannelTextIo::WriteText(PF_IoStream* stream, const char* text)
{
    if (!stream->fReadOnly)
        stream->WriteBytes(text, static_cast<int>(std::strlen(text)));
}

void ChannelTextIo::WriteInt(PF_IoStream* stream, int value)
{
    // Holds the longest int, "-2147483648", with its terminator.
    char text[16];
    PF_NumberText::Format(text, sizeof text, "%d", value);
    WriteText(stream, text);
}

void ChannelTextIo::WriteFloat(PF_IoStream* stream, float value)
{
    if (std::isnan(value))
        value = 0.0f;
    else if (std::isinf(value))
        value = 1000000.0f;
    // The largest float has 39 digits before the point, so a sign and the terminator fit as well.
    char text[64];
    const double nearest = std::round(static_cast<double>(value));  // halves away from zero
    if (std::fabs(static_cast<double>(value) - nearest) <= 1e-6) {
        // The test for zero turns a negative zero into a plain one; -0.0000001 would otherwise be
        // written as "-0".
        PF_NumberText::Format(text, sizeof text, "%.0f", nearest == 0.0 ? 0.0 : nearest);
    } else {
        PF_NumberText::Format(text, sizeof text, "%f", static_cast<double>(value));
        size_t length = std::strlen(text);
        // 2.5 is formatted as "2.500000" and cut back to "2.5".
        while (length > 0 && text[length - 1] == '0')
            text[--length] = 0;
        if (length > 0 && text[length - 1] == '.')
            text[--length] = 0;
    }
    WriteText(stream, text);
}

void ChannelTextIo::WriteJSQuoteString(PF_IoStream* stream, const char* text)
{
    stream->WriteJSQuoteString(text);
}

void ChannelTextIo::WriteIndent(PF_IoStream* stream)
{
    for (int i = 0; i < stream->fIndent; ++i)
        WriteText(stream, "\t");
}

void ChannelTextIo::LevelUp(PF_IoStream* stream)
{
    ++stream->fIndent;
}

void ChannelTextIo::LevelDown(PF_IoStream* stream)
{
    if (stream->fIndent > 0)
        --stream->fIndent;
}

// Rereads everything before the current position, so the cost grows with the data; the functions
// here call it only when an error is to be recorded.
int ChannelTextIo::CurrentLine(PF_IoStream* stream)
{
    const int noted = stream->FilePos();
    stream->SetFilePos(0);
    int line = 1;
    char c = 0;
    while (stream->FilePos() < noted && stream->ReadChar(&c)) {
        if (c == '\n')
            ++line;
    }
    stream->SetFilePos(noted);
    return line;
}

bool ChannelTextIo::ReadError(PF_IoStream* stream, const char* sourceFile, int sourceLine)
{
    // Returning early keeps the first error, the one nearest the cause, and avoids the line scan
    // when a failure passes up through several readers.
    if (!stream->fError.IsEmpty())
        return false;
    PF_String text("Read error at line ");
    text += CurrentLine(stream);
    text += ". In code file ";
    text += sourceFile;
    text += ", line ";
    text += sourceLine;
    text += ".";
    RecordError(stream, text);
    return false;
}

bool ChannelTextIo::UnknownKeyword(PF_IoStream* stream, const char* keyword)
{
    if (!stream->fError.IsEmpty())
        return false;
    PF_String text("Unknown keyword: ");
    text += keyword;
    text += " at line ";
    text += CurrentLine(stream);
    RecordError(stream, text);
    return false;
}
