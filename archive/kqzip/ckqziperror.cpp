/*
 * Checks a handle's kind and stores its failure text; a call on the wrong kind replaces the
 * earlier text, so Failed() then holds.
 */
#include "kqzip/ckqziperror.h"

bool CKQZipError::ValidateClassID(std::uint32_t expected)
{
    if (fClassID == expected) return true;
    SetLastErrorMessage(expected == kReaderClassID ? "inadmissible usage of archive handle obtained for reading"
                                                   : "inadmissible usage of archive handle obtained for writing");
    return false;
}

void CKQZipError::SetLastErrorMessage(const char* text)
{
    // Assigning null to a std::string is undefined, so null leaves the earlier message in place.
    if (!text) return;
    try {
        fLastError = text;
    } catch (...) {
        fLastError = "error message processing problem";
    }
}
