#pragma once
#include "pf_object.h"
#include "pf_string.h"

#include <memory>

class PF_Point;
class PF_Vector2;
struct rgb_color;

// The byte and token stream of the line-oriented text formats (the legacy
// document, the model's legacy load and save, typed-message files, exports). The
// base reads nothing and writes nothing; subclasses supply the bytes. The text
// helpers below are built on the virtual operations. Numbers are always read and
// written in the C locale.
class PF_IoStream : public PF_Object {
public:
    // The token buffer starts at 64 KiB and grows, for long quoted texts, up to 4 MiB.
    static constexpr int kInitialBufSize = 65536;
    static constexpr int kMaxBufSize = 4194304;
    // The longest quoted text a stream reads: 4194302 bytes.
    static constexpr int kMaxQuotedLength = kMaxBufSize - 2;

    PF_IoStream();
    ~PF_IoStream() override;
    PF_IoStream(const PF_IoStream&) = delete;
    PF_IoStream& operator=(const PF_IoStream&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // ---- The virtual operations; the base versions do nothing. -----------------
    // Reads that take maxLen write at most maxLen bytes, terminating zero included.
    // A false result means nothing valid was read; the destination is then
    // unchanged unless the operation says otherwise.

    virtual bool IsDiskFile() const;  // a file on disk with a path
    virtual bool IsOpen() const;
    virtual void Close();
    virtual void Mark();      // remembers the position
    virtual void GoToMark();  // returns to the remembered position
    virtual void Rewind();
    virtual int FileSize();
    virtual int FilePos();
    virtual void SetFilePos(int position);
    virtual bool AtEOF();
    virtual int ReadBytes(void* dest, int count);  // the number of bytes read
    // Past the next line feed or carriage return; false when the data ends first.
    virtual bool SkipLine();
    // Past the next byte equal to c; false when the data ends first.
    virtual bool ReadToNextChar(char c);
    virtual bool ReadChar(char* out);
    virtual bool ReadInt(int* out);
    virtual bool ReadUint(unsigned int* out);
    virtual bool ReadFloat(float* out);
    virtual bool ReadBool(bool* out);
    // One word (bytes up to the next white space).
    virtual bool ReadString(int maxLen, char* dest);
    // One quoted text: the value holds at most maxLen - 2 bytes; a longer one leaves
    // its first maxLen - 1 bytes in dest and fails.
    virtual bool ReadQuoteString(int maxLen, char* dest);
    // One line without its line end; a longer line leaves its first maxLen - 1
    // bytes in dest, fails and stays partly unread.
    virtual bool ReadLine(int maxLen, char* dest);
    virtual int WriteBytes(const void* bytes, int count);  // the number of bytes written

    // ---- Text helpers -------------------------------------------------------------

    // Reads one quoted text of up to kMaxQuotedLength bytes, growing the token
    // buffer as needed; the string is unchanged on failure.
    bool ReadQuoteString(PF_String* text);
    // Four integers r, g, b, a, each clamped to 0..255; the colour is unchanged on failure.
    bool ReadColor(rgb_color* color);
    bool Read(rgb_color* color);
    // A quoted file reference made absolute: a relative one is taken against the
    // folder of the stream's own file, links are followed, and a missing file is
    // looked for by name beside the stream's file. The flag has no effect.
    bool ReadPath(PF_String* path, bool unused);

    // Writers do nothing while fReadOnly is set.

    // Whole numbers without a point, others with six decimals less trailing zeros;
    // NaN as 0, infinities as 1000000.
    void WriteFloat(float value);
    // A double quote, the text and a double quote. With escapes on, each backslash
    // is doubled and each double quote preceded by a backslash.
    void WriteQuoteString(const char* text);
    // A JSON string that can itself stand inside a single-quoted script literal:
    // backslashes become four, apostrophes and double quotes get escaped, and
    // line breaks and other control characters (U+2028 and U+2029 too) become
    // JSON escapes with their backslash doubled, so neither the literal nor
    // the JSON in it breaks.
    void WriteJSQuoteString(const char* text);
    // A quoted file reference, relative to the folder of the stream's own file when
    // the file lies in that folder or below it.
    void WritePath(const char* path);
    void Write(const PF_Point& point);  // "x y"

    // Members of the JSON embedded in script source: each ends one line of a
    // string literal that continues on the next (the separator ",\\\n").
    void JSONWrite(const char* name, int value, bool separator);
    void JSONWrite(const char* name, bool value, bool unused);  // always separated
    void JSONWrite(const char* name, unsigned char value, bool unused);  // never separated
    void JSONWrite(const char* name, const PF_Vector2& value, bool unused);  // always separated

    // The path of the stream's own file; empty for streams that are not disk files.
    virtual const char* Path() const;
    int BufSize() const { return fBufSize; }

    // The legacy document version this release writes.
    static constexpr int kCurrentLegacyVersion = 56;

    bool fReadOnly;   // every write does nothing while set
    int fVersion;     // version of the legacy format being read or written
    bool fEscapes;    // quoted texts use backslash escapes
    int fIndent;      // tabs the line-oriented writers put at the start of a line
    PF_String fError; // a description of the failure a legacy reader met

protected:
    // The grammars both streams share, over ReadChar.
    bool ReadQuotedText(int maxLen, char* dest);
    bool ReadLineText(int maxLen, char* dest);
    // The token buffer: the last word read, and the scratch text of numbers.
    char* TokenBuffer() { return fBuf.get(); }

private:
    void WriteText(const char* text);
    void WriteMemberHead(const char* name);
    bool GrowTokenBuffer();

    int fBufSize;                 // bytes of fBuf
    std::unique_ptr<char[]> fBuf; // fBufSize bytes
};
