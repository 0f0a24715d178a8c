#include "pf_freeimagefile.h"

#include <cstring>

namespace {

// Reads `wanted` bytes, the part past the end of the file zeroed: some decoders
// ignore a short read and parse what the buffer held before, which for a
// cut-off file can repeat for ever (a name that never ends its list, say).
size_t ReadZeroingTheRest(void* buffer, size_t wanted, FILE* file)
{
    const size_t got = std::fread(buffer, 1, wanted, file);
    std::memset(static_cast<char*>(buffer) + got, 0, wanted - got);
    return got;
}

unsigned ReadFromPicture(void* buffer, unsigned size, unsigned count, fi_handle file)
{
    if (size == 0)
        return 0;
    return static_cast<unsigned>(ReadZeroingTheRest(buffer, size_t(size) * count, static_cast<FILE*>(file)) / size);
}

int SeekInPicture(fi_handle file, long offset, int origin)
{
    return std::fseek(static_cast<FILE*>(file), offset, origin);
}

long TellInPicture(fi_handle file)
{
    return std::ftell(static_cast<FILE*>(file));
}

FreeImageIO gReadCalls{ReadFromPicture, nullptr, SeekInPicture, TellInPicture};

unsigned ReadCounting(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* reading = static_cast<PF_FreeImageFile::Reading*>(handle);
    if (size == 0)
        return 0;
    // Read as bytes, to count what a short item lacked, and answered as items.
    const size_t wanted = size_t(size) * count;
    const size_t got = ReadZeroingTheRest(buffer, wanted, reading->file);
    reading->missing += wanted - got;
    return static_cast<unsigned>(got / size);
}

int SeekCounting(fi_handle handle, long offset, int origin)
{
    return std::fseek(static_cast<PF_FreeImageFile::Reading*>(handle)->file, offset, origin);
}

long TellCounting(fi_handle handle)
{
    return std::ftell(static_cast<PF_FreeImageFile::Reading*>(handle)->file);
}

FreeImageIO gCountingReadCalls{ReadCounting, nullptr, SeekCounting, TellCounting};

}  // namespace

FreeImageIO* PF_FreeImageFile::ReadCalls()
{
    return &gReadCalls;
}

FreeImageIO* PF_FreeImageFile::CountingReadCalls()
{
    return &gCountingReadCalls;
}
