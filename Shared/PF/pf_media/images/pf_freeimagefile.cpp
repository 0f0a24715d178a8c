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

}  // namespace

FreeImageIO* PF_FreeImageFile::ReadCalls()
{
    return &gReadCalls;
}
