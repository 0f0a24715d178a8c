#pragma once
#include "pf_iostream.h"

#include <cstdio>
#include <memory>
#include <string>

class PF_Error;
class PFi_SiblingTemporaryFile;  // where a replacing write collects its bytes

// A stream over a standard buffered file.
//
// A mode that replaces the file ("w", "wb", "w+", "w+b") never truncates the
// target: the bytes go to a temporary file beside it, and Close moves that file
// over the target only when every write, the flush and the close succeeded.
// Otherwise the old file stays as it was, the failure is recorded (WriteFailed,
// Close(PF_Error**)) and the save-error alert is shown once, by the main thread
// (a worker thread posts it there).
class PF_FileStream : public PF_IoStream {
public:
    // Error domain and codes of Close(PF_Error**).
    static constexpr const char* kErrorDomain = "PFFileStreamError";
    static constexpr int kErrWriteFailed = -5;  // a write, flush, close or the final rename failed
    static constexpr int kErrNotOpen = -3;      // nothing open to close

    PF_FileStream();
    ~PF_FileStream() override;  // closes, as Close() does
    PF_FileStream(const PF_FileStream&) = delete;
    PF_FileStream& operator=(const PF_FileStream&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Opens with an fopen mode; "r" and "rb" make the stream read-only.
    // 0 on success, -3 for a null path or mode, -6 when the file cannot be opened.
    int Open(const char* path, const char* mode);
    // Closes and, for a replacing write, puts the new file in place. False when the
    // file was not open or anything written was lost; the old file then stays.
    [[nodiscard]] bool Close(PF_Error** error);
    // A write, flush, close or the final rename failed since the file was opened.
    bool WriteFailed() const { return fWriteFailed; }

    const char* Path() const override { return fPath.Buffer(); }

    bool IsDiskFile() const override;
    bool IsOpen() const override;
    void Close() override;
    void Mark() override;
    void GoToMark() override;
    void Rewind() override;
    int FileSize() override;
    int FilePos() override;
    void SetFilePos(int position) override;
    bool AtEOF() override;
    int ReadBytes(void* dest, int count) override;
    bool SkipLine() override;
    bool ReadToNextChar(char c) override;
    bool ReadChar(char* out) override;
    bool ReadInt(int* out) override;
    bool ReadUint(unsigned int* out) override;
    bool ReadFloat(float* out) override;
    bool ReadBool(bool* out) override;
    bool ReadString(int maxLen, char* dest) override;
    bool ReadQuoteString(int maxLen, char* dest) override;
    bool ReadLine(int maxLen, char* dest) override;
    // Shows the save-error alert at the first short write of an open.
    int WriteBytes(const void* bytes, int count) override;

    using PF_IoStream::ReadQuoteString;

private:
    int PeekChar();
    bool SkipWhiteSpace();
    bool ReadWord();  // into the token buffer
    bool ReadNumberToken(bool withFraction);
    void RecordWriteFailure(int errorNumber);
    bool FinishReplacement();

    PF_String fPath;  // the path given to Open; empty when closed
    FILE* fFile;      // owned, null when closed
    fpos_t fMark;
    bool fAlerted;       // the save-error alert was shown since Open
    bool fWriteFailed;
    int fFailureErrno;   // what the first failure reported, 0 when unknown
    std::unique_ptr<PFi_SiblingTemporaryFile> fReplacement;  // set while a replacing write is open
    std::string fTarget;  // the file a replacing write puts in place
    bool fMayReplace;     // false for exclusive modes ("x"): an existing target is kept
};
