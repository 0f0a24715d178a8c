#pragma once
#include "pf_iostream.h"

// A stream over a block of memory: a growing buffer it owns (OpenWrite), or
// caller-owned bytes it only reads (OpenRead). It reads the token grammar of the
// file stream with its own scanner, which is stricter about numbers: an integer
// is a minus sign and digits, a float digits, minus signs and points (no plus
// sign, no exponent).
class PF_MemStream : public PF_IoStream {
public:
    // Starts at the current legacy version: in-memory copies are written and read
    // back by this release, whatever version their owner forgets to set.
    PF_MemStream();
    ~PF_MemStream() override;
    PF_MemStream(const PF_MemStream&) = delete;
    PF_MemStream& operator=(const PF_MemStream&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // An empty writable stream of `capacity` bytes (2048 when below 1).
    void OpenWrite(int capacity);
    // Reads `length` caller-owned bytes without copying; they must outlive the reading.
    void OpenRead(const void* bytes, int length);

    bool IsOpen() const override;
    void Close() override;
    void Mark() override;
    void GoToMark() override;
    void Rewind() override;
    int FileSize() override;
    int FilePos() override;
    // Clamped to the last byte; never below 0.
    void SetFilePos(int position) override;
    bool AtEOF() override;
    int ReadBytes(void* dest, int count) override;
    bool SkipLine() override;
    bool ReadToNextChar(char c) override;
    bool ReadChar(char* out) override;
    bool ReadInt(int* out) override;
    bool ReadUint(unsigned int* out) override;
    bool ReadFloat(float* out) override;
    // A word beginning with "true" or "1" is true, one beginning with "false" or "0" false.
    bool ReadBool(bool* out) override;
    // A word that fills the token buffer fails.
    bool ReadString(int maxLen, char* dest) override;
    bool ReadQuoteString(int maxLen, char* dest) override;
    bool ReadLine(int maxLen, char* dest) override;
    // Writes at the position, doubling the buffer as needed; 0 when read-only or closed.
    int WriteBytes(const void* bytes, int count) override;

    using PF_IoStream::ReadQuoteString;

    // The bytes written or being read (valid until the next write or Close).
    const char* Data() const { return fData; }
    int Capacity() const { return fCapacity; }

private:
    enum class TokenClass { kInteger, kFloat, kWord };
    bool ReadToken(TokenClass tokenClass);  // into the token buffer
    bool IsReadable() const { return fData && fOffset < fSize; }

    char* fData;  // owned when writable, the caller's when read-only; null when closed
    int fOffset;  // the next byte to read or write
    int fSize;    // valid bytes; a writable stream keeps two spare bytes after them
    int fCapacity;
    int fMark;
};
