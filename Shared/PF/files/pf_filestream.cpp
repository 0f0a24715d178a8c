#include "pf_filestream.h"

#include "pf_alert.h"
#include "pf_error.h"
#include "pf_mainthreadhandoff.h"
#include "pf_numbertext.h"
#include "pf_regularfile.h"
#include "pf_siblingtemporaryfile_p.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Modes that make a new file in place of an old one; they write through a
// temporary file. Appending and updating modes keep working in place.
bool IsReplacingMode(const char* mode)
{
    return mode[0] == 'w';
}

bool IsReadOnlyMode(const char* mode)
{
    return std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0;
}

// The fdopen mode of the temporary file: the caller's, without the exclusive flag
// (the temporary file is new anyway).
std::string StreamMode(const char* mode)
{
    std::string result;
    for (const char* p = mode; *p; ++p) {
        if (*p != 'x')
            result += *p;
    }
    return result;
}

// What opening the target itself for writing would allow: a new file, or an
// existing file that is not a folder and that we may write (and may replace).
bool MayWriteTarget(const std::string& target, bool mayReplace)
{
    struct stat existing;
    if (stat(target.c_str(), &existing) != 0)
        return errno == ENOENT;
    return mayReplace && !S_ISDIR(existing.st_mode) && access(target.c_str(), W_OK) == 0;
}

void ShowSaveErrorAlert()
{
    // Each lookup result is copied before the next lookup can reuse its storage.
    const PF_String message = PF_AlertString("/Strings/SaveFileError1=Error saving file!");
    const PF_String explanation =
        PF_AlertString("/Strings/SaveFileError2=Make sure the disk is not full or try saving somewhere else.");
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = message;
    info.fExplanation = explanation;
    info.fButton1 = PF_AlertString("/Strings/OK=OK");
    // A worker may not wait on the user: its alert waits for the main loop instead.
    if (PF_MainThreadHandoff::IsMainThread())
        PF_DoAlert(nullptr, info);
    else
        PF_PostAlert(info);
}

} // namespace

PF_FileStream::PF_FileStream()
    : fFile(nullptr), fMark(), fAlerted(false), fWriteFailed(false), fFailureErrno(0), fMayReplace(true)
{
}

PF_FileStream::~PF_FileStream()
{
    Close();
}

const char* PF_FileStream::ClassName() const
{
    return "PF_FileStream";
}

bool PF_FileStream::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_FileStream") == 0 || PF_IoStream::IsSubClassOf(name));
}

int PF_FileStream::Open(const char* path, const char* mode)
{
    Close();
    fError = "";
    fAlerted = false;
    fWriteFailed = false;
    fFailureErrno = 0;
    fIndent = 0;
    fPath = "";
    fReadOnly = true;
    if (!path || !mode)
        return -3;
    fReadOnly = IsReadOnlyMode(mode);
    if (fReadOnly) {
        // What is read comes from documents and users: a FIFO there must not hang.
        fFile = PF_RegularFile::OpenForReading(path);
    } else if (!IsReplacingMode(mode)) {
        fFile = std::fopen(path, mode);
    } else {
        fMayReplace = !std::strchr(mode, 'x');
        fTarget = PFi_SiblingTemporaryFile::ResolvedTarget(path);
        if (MayWriteTarget(fTarget, fMayReplace)) {
            fReplacement = std::make_unique<PFi_SiblingTemporaryFile>(fTarget);
            fFile = fReplacement->OpenStream(StreamMode(mode).c_str());
        }
        if (!fFile)
            fReplacement.reset();
    }
    if (!fFile)
        return -6;
    fPath = path;
    std::fgetpos(fFile, &fMark);
    return 0;
}

void PF_FileStream::RecordWriteFailure(int errorNumber)
{
    if (!fWriteFailed)
        fFailureErrno = errorNumber;
    fWriteFailed = true;
    if (!fAlerted) {
        fAlerted = true;
        ShowSaveErrorAlert();
    }
}

// Every step is checked; the target is replaced only after all of them succeeded.
bool PF_FileStream::FinishReplacement()
{
    fFile = nullptr;  // the replacement owns it and closes it now
    errno = 0;
    if (fWriteFailed || !fReplacement->TakeModeOf(fTarget) || !fReplacement->FlushAndClose()
        || !fReplacement->MoveOver(fTarget, fMayReplace)) {
        RecordWriteFailure(errno);
        fReplacement.reset();  // removes the temporary file
        return false;
    }
    fReplacement.reset();
    return true;
}

bool PF_FileStream::Close(PF_Error** error)
{
    if (!fFile) {
        if (error)
            *error = PF_Error::errorWithCodeAndReason(kErrNotOpen, "The file is not open.", kErrorDomain);
        return false;
    }
    const PF_String path = fPath;
    bool succeeded = true;
    if (fReplacement) {
        succeeded = FinishReplacement();
    } else {
        const bool flushed = std::fflush(fFile) == 0 && !std::ferror(fFile);
        const bool closed = std::fclose(fFile) == 0 && flushed;
        fFile = nullptr;
        if (!fReadOnly && (!closed || fWriteFailed)) {
            RecordWriteFailure(errno);
            succeeded = false;
        }
    }
    fPath = "";
    if (!succeeded && error) {
        PF_String reason = PF_String("Could not write the file ") + path;
        if (fFailureErrno != 0)
            reason += PF_String(": ") + std::strerror(fFailureErrno);
        *error = PF_Error::errorWithCodeAndReason(kErrWriteFailed, reason, kErrorDomain);
    }
    return succeeded;
}

void PF_FileStream::Close()
{
    if (fFile)
        (void)Close(nullptr);
}

bool PF_FileStream::IsDiskFile() const
{
    return true;
}

bool PF_FileStream::IsOpen() const
{
    return fFile != nullptr;
}

void PF_FileStream::Mark()
{
    if (fFile)
        std::fgetpos(fFile, &fMark);
}

void PF_FileStream::GoToMark()
{
    if (fFile)
        std::fsetpos(fFile, &fMark);
}

void PF_FileStream::Rewind()
{
    if (fFile)
        std::fseek(fFile, 0, SEEK_SET);
}

int PF_FileStream::FileSize()
{
    if (!fFile)
        return 0;
    const long position = std::ftell(fFile);
    std::fseek(fFile, 0, SEEK_END);
    const long size = std::ftell(fFile);
    std::fseek(fFile, position, SEEK_SET);
    // Sizes are 32-bit: a larger file reports the largest size rather than a wrapped one.
    return size > INT_MAX ? INT_MAX : static_cast<int>(size < 0 ? 0 : size);
}

int PF_FileStream::FilePos()
{
    if (!fFile)
        return 0;
    const long position = std::ftell(fFile);
    return position > INT_MAX ? INT_MAX : static_cast<int>(position < 0 ? 0 : position);
}

void PF_FileStream::SetFilePos(int position)
{
    if (fFile)
        std::fseek(fFile, position, SEEK_SET);
}

bool PF_FileStream::AtEOF()
{
    return fFile && std::feof(fFile);
}

int PF_FileStream::ReadBytes(void* dest, int count)
{
    if (!fFile || !dest || count <= 0)
        return 0;
    return static_cast<int>(std::fread(dest, 1, static_cast<size_t>(count), fFile));
}

bool PF_FileStream::SkipLine()
{
    if (!fFile)
        return false;
    for (int c = std::getc(fFile); c != EOF; c = std::getc(fFile)) {
        if (c == '\n' || c == '\r')
            return true;
    }
    return false;
}

bool PF_FileStream::ReadToNextChar(char wanted)
{
    if (!fFile)
        return false;
    for (int c = std::getc(fFile); c != EOF; c = std::getc(fFile)) {
        if (static_cast<char>(c) == wanted)
            return true;
    }
    return false;
}

bool PF_FileStream::ReadChar(char* out)
{
    if (!fFile || !out)
        return false;
    const int c = std::getc(fFile);
    if (c == EOF)
        return false;
    *out = static_cast<char>(c);
    return true;
}

int PF_FileStream::PeekChar()
{
    const int c = std::getc(fFile);
    if (c != EOF)
        std::ungetc(c, fFile);
    return c;
}

bool PF_FileStream::SkipWhiteSpace()
{
    int c = 0;
    while ((c = PeekChar()) != EOF && IsWhiteSpace(c))
        std::getc(fFile);
    return c != EOF;
}

// A word of at most BufSize() - 2 bytes; the rest of a longer word is the next word.
bool PF_FileStream::ReadWord()
{
    if (!fFile || !SkipWhiteSpace())
        return false;
    char* word = TokenBuffer();
    int length = 0;
    int c = 0;
    while (length < BufSize() - 2 && (c = PeekChar()) != EOF && !IsWhiteSpace(c))
        word[length++] = static_cast<char>(std::getc(fFile));
    word[length] = 0;
    return length > 0;
}

// The text scanf's "%ld" or "%f" would take: a sign, digits and, for fractions, a
// point and an exponent; consumed as far as it looked. Scanned here rather than by
// scanf, so the process locale never changes what a number is.
bool PF_FileStream::ReadNumberToken(bool withFraction)
{
    if (!fFile || !SkipWhiteSpace())
        return false;
    char* token = TokenBuffer();
    const int limit = BufSize() - 1;
    int length = 0;
    auto take = [&]() {
        const int c = std::getc(fFile);
        if (length < limit - 1)
            token[length++] = static_cast<char>(c);
    };
    auto takeDigits = [&]() {
        int digits = 0;
        while (IsDigit(PeekChar())) {
            take();
            ++digits;
        }
        return digits;
    };
    if (PeekChar() == '+' || PeekChar() == '-')
        take();
    int digits = takeDigits();
    if (withFraction && PeekChar() == '.') {
        take();
        digits += takeDigits();
    }
    if (withFraction && digits > 0 && (PeekChar() == 'e' || PeekChar() == 'E')) {
        take();
        if (PeekChar() == '+' || PeekChar() == '-')
            take();
        if (takeDigits() == 0)
            digits = 0;
    }
    token[length] = 0;
    return digits > 0;
}

bool PF_FileStream::ReadInt(int* out)
{
    if (!ReadNumberToken(false))
        return false;
    const long long value = PF_NumberText::ParseLongLong(TokenBuffer(), nullptr);
    if (out)
        *out = static_cast<int>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu);
    return true;
}

bool PF_FileStream::ReadUint(unsigned int* out)
{
    if (!ReadNumberToken(false))
        return false;
    const char* text = TokenBuffer();
    // As "%lu": a minus sign negates the value modulo 2^64.
    const bool negative = text[0] == '-';
    const unsigned long long magnitude = std::strtoull(negative ? text + 1 : text, nullptr, 10);
    const unsigned long long value = negative ? 0 - magnitude : magnitude;
    if (out)
        *out = static_cast<unsigned int>(value & 0xFFFFFFFFu);
    return true;
}

bool PF_FileStream::ReadFloat(float* out)
{
    if (!ReadNumberToken(true))
        return false;
    const float value = PF_NumberText::ParseFloat(TokenBuffer(), nullptr);
    if (out)
        *out = value;
    return true;
}

bool PF_FileStream::ReadBool(bool* out)
{
    if (!ReadWord())
        return false;
    const char* word = TokenBuffer();
    bool value = false;
    if (std::strcmp(word, "true") == 0 || std::strcmp(word, "1") == 0)
        value = true;
    else if (std::strcmp(word, "false") != 0 && std::strcmp(word, "0") != 0)
        return false;
    if (out)
        *out = value;
    return true;
}

bool PF_FileStream::ReadString(int maxLen, char* dest)
{
    if (!dest || maxLen < 1 || !ReadWord())
        return false;
    char* word = TokenBuffer();
    if (BufSize() > maxLen)
        word[std::min(std::strlen(word), static_cast<size_t>(maxLen - 1))] = 0;
    std::memcpy(dest, word, std::strlen(word) + 1);
    return true;
}

bool PF_FileStream::ReadQuoteString(int maxLen, char* dest)
{
    return fFile && ReadQuotedText(maxLen, dest);
}

bool PF_FileStream::ReadLine(int maxLen, char* dest)
{
    return fFile && ReadLineText(maxLen, dest);
}

int PF_FileStream::WriteBytes(const void* bytes, int count)
{
    if (fReadOnly || !fFile || !bytes || count <= 0)
        return 0;
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), fFile);
    if (written < static_cast<size_t>(count))
        RecordWriteFailure(errno);
    return static_cast<int>(written);
}
