/*
 * Builds error records that own separate strings for domain, reason, cause and detail. The factory
 * functions go through one constructor, which joins the cause to the reason, and each hands the
 * caller a new record to delete.
 */
#include "pf_error.h"

#include "pf_string.h"

#include <cstring>

PF_Error::PF_Error(int code, const PF_String& reason, const PF_String& cause, const char* domain)
    : fCode(code),
      fDomain(std::make_unique<PF_String>(domain)),
      fReason(std::make_unique<PF_String>(cause.IsEmpty() ? reason : reason + ": " + cause)),
      fCause(std::make_unique<PF_String>(cause)),
      fDetail(std::make_unique<PF_String>())
{
}

// Defined here because deleting the strings needs the full PF_String type, which the header only
// declares.
PF_Error::~PF_Error() = default;

PF_Error* PF_Error::errorWithCodeAndReason(int code, const PF_String& reason, const char* domain)
{
    return new PF_Error(code, reason, PF_String(), domain);
}

PF_Error* PF_Error::errorWithCodeReasonAndCause(int code, const PF_String& reason, const PF_String& cause,
                                                const char* domain)
{
    return new PF_Error(code, reason, cause, domain);
}

PF_Error* PF_Error::errorWithCodeReasonAndDetail(int code, const PF_String& reason, const PF_String& detail,
                                                 const char* domain)
{
    // The empty cause keeps the detail out of the reason; the detail is filled in afterwards.
    PF_Error* error = new PF_Error(code, reason, PF_String(), domain);
    *error->fDetail = detail;
    return error;
}

PF_String PF_Error::CauseOfErrno(int errorNumber)
{
    if (errorNumber == 0)
        return PF_String();
    char text[256];
    // The GNU strerror_r returns its text, which need not be in `text`.
    return PF_String(strerror_r(errorNumber, text, sizeof text));
}
