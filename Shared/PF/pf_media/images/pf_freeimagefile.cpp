#include "pf_freeimagefile.h"

namespace {

unsigned ReadFromPicture(void* buffer, unsigned size, unsigned count, fi_handle file)
{
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<FILE*>(file)));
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
    const size_t got = std::fread(buffer, 1, wanted, reading->file);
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
