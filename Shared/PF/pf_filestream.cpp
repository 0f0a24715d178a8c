#include "pf_filestream.h"

#include <climits>
#include <cstring>

PF_FileStream::PF_FileStream() : fFile(nullptr), fWriteFailed(false) {}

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
    fIndent = 0;
    fReadOnly = true;
    fWriteFailed = false;
    if (!path || !mode)
        return -3;
    fReadOnly = std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0;
    fFile = std::fopen(path, mode);
    if (!fFile)
        return -6;
    fPath = path;
    return 0;
}

bool PF_FileStream::IsDiskFile() const
{
    return true;
}

bool PF_FileStream::IsOpen() const
{
    return fFile != nullptr;
}

void PF_FileStream::Close()
{
    if (!fFile)
        return;
    if (std::fclose(fFile) != 0 && !fReadOnly)
        fWriteFailed = true;
    fFile = nullptr;
    fPath = "";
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
    if (!fFile || count <= 0)
        return 0;
    return static_cast<int>(std::fread(dest, 1, static_cast<size_t>(count), fFile));
}

bool PF_FileStream::ReadChar(char* out)
{
    if (!fFile)
        return false;
    const int c = std::getc(fFile);
    if (c == EOF)
        return false;
    *out = static_cast<char>(c);
    return true;
}

int PF_FileStream::WriteBytes(const void* bytes, int count)
{
    if (fReadOnly || !fFile || count <= 0)
        return 0;
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), fFile);
    if (written < static_cast<size_t>(count))
        fWriteFailed = true;
    return static_cast<int>(written);
}
