#pragma once
#include "pf_object.h"
#include "pf_string.h"

#include <cstddef>
#include <string>

// The byte and token stream of the line-oriented text formats. The base reads
// nothing and writes nothing; subclasses supply the bytes. Only what typed
// messages need is here so far: bytes, characters and quoted texts.
class PF_IoStream : public PF_Object {
public:
    // The longest quoted text a stream reads: 4194302 bytes.
    static constexpr int kMaxQuotedLength = 4194302;

    PF_IoStream();
    ~PF_IoStream() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    virtual bool IsDiskFile() const;
    virtual bool IsOpen() const;
    virtual void Close();
    virtual void Rewind();
    virtual int FileSize();
    virtual int FilePos();
    virtual void SetFilePos(int position);
    virtual bool AtEOF();
    virtual int ReadBytes(void* dest, int count);
    virtual bool ReadChar(char* out);
    // Reads one quoted text into dest (at most maxLen bytes, terminating zero included).
    virtual bool ReadQuoteString(int maxLen, char* dest);
    virtual int WriteBytes(const void* bytes, int count);

    // Reads one quoted text of up to kMaxQuotedLength bytes; the string is
    // unchanged on failure.
    bool ReadQuoteString(PF_String* text);
    // A double quote, the text and a double quote. With escapes on, each backslash
    // is doubled and each double quote preceded by a backslash.
    void WriteQuoteString(const char* text);

    bool fReadOnly;   // every write does nothing while set
    int fVersion;     // version of the legacy format being read or written
    bool fEscapes;    // quoted texts use backslash escapes
    int fIndent;      // tabs the line-oriented writers put at the start of a line
    PF_String fError; // the first failure a legacy reader met

private:
    // The quoted-text grammar over ReadChar, collecting at most `limit` bytes.
    bool ReadQuoted(std::string& text, size_t limit);
};
