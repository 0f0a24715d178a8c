#include "pf_freeimagefile.h"

namespace {

unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle file)
{
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<FILE*>(file)));
}

int Seek(fi_handle file, long offset, int origin)
{
    return std::fseek(static_cast<FILE*>(file), offset, origin);
}

long Tell(fi_handle file)
{
    return std::ftell(static_cast<FILE*>(file));
}

FreeImageIO gReadCalls{Read, nullptr, Seek, Tell};

}  // namespace

FreeImageIO* PF_FreeImageFile::ReadCalls()
{
    return &gReadCalls;
}
