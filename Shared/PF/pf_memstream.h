#pragma once
#include "pf_iostream.h"

// A stream over a block of memory: a growing buffer it owns (OpenWrite), or
// caller-owned bytes it only reads (OpenRead).
class PF_MemStream : public PF_IoStream {
public:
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
    void Rewind() override;
    int FileSize() override;
    int FilePos() override;
    // Clamped to the last byte; never below 0.
    void SetFilePos(int position) override;
    bool AtEOF() override;
    int ReadBytes(void* dest, int count) override;
    bool ReadChar(char* out) override;
    // Appends at the position, doubling the buffer as needed; 0 when read-only or closed.
    int WriteBytes(const void* bytes, int count) override;

    // The bytes written or being read (valid until the next write or Close).
    const char* Data() const { return fData; }
    int Capacity() const { return fCapacity; }

private:
    char* fData;  // owned when writable, the caller's when read-only; null when closed
    int fOffset;
    int fSize;
    int fCapacity;
    int fMark;
};
