#pragma once
#include "pf_iostream.h"

#include <cstdio>

// A stream over a standard buffered file.
class PF_FileStream : public PF_IoStream {
public:
    PF_FileStream();
    ~PF_FileStream() override;  // closes the file
    PF_FileStream(const PF_FileStream&) = delete;
    PF_FileStream& operator=(const PF_FileStream&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Opens with an fopen mode; "r" and "rb" make the stream read-only.
    // 0 on success, -3 for a null path or mode, -6 when the file cannot be opened.
    int Open(const char* path, const char* mode);
    const char* Path() const { return fPath.Buffer(); }
    // A write, flush or close of this file failed since it was opened.
    bool WriteFailed() const { return fWriteFailed; }

    bool IsDiskFile() const override;
    bool IsOpen() const override;
    void Close() override;
    void Rewind() override;
    int FileSize() override;
    int FilePos() override;
    void SetFilePos(int position) override;
    bool AtEOF() override;
    int ReadBytes(void* dest, int count) override;
    bool ReadChar(char* out) override;
    int WriteBytes(const void* bytes, int count) override;

private:
    PF_String fPath;  // empty when closed
    FILE* fFile;      // owned, null when closed
    bool fWriteFailed;
};
