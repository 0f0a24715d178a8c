#include "pf_error.h"

#include "pf_string.h"

PF_Error::PF_Error(int code, const PF_String& reason, const char* domain)
    : fCode(code), fDomain(std::make_unique<PF_String>(domain)), fReason(std::make_unique<PF_String>(reason))
{
}

PF_Error::~PF_Error() = default;

PF_Error* PF_Error::errorWithCodeAndReason(int code, const PF_String& reason, const char* domain)
{
    return new PF_Error(code, reason, domain);
}
