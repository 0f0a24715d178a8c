/*
 * Owns one error at a time: setting or clearing frees the previous one, so a pointer from
 * GetError() does not outlive the next change.
 */
#include "pf_mediabaseio.h"

#include "pf_error.h"
#include "pf_string.h"

#include <cstdio>

PF_MediaBaseIO::PF_MediaBaseIO() = default;

PF_MediaBaseIO::~PF_MediaBaseIO() = default;

void PF_MediaBaseIO::SetError(int code, const char* reason, const char* printed, const char* detail)
{
    fError.reset(PF_Error::errorWithCodeAndReason(code, PF_String(reason), kErrorDomain));
    if (printed)
        std::fprintf(stderr, printed, detail);
}

void PF_MediaBaseIO::ClearError()
{
    fError.reset();
}
