/*
 * Reads a legacy document's integers and fails on those an int cannot hold.
 */
#include "legacydocumentstream.h"

#include "pf_numbertext.h"

#include <climits>

bool LegacyDocumentStream::ReadInt(int* out)
{
    int value = 0;
    if (!PF_FileStream::ReadInt(&value))
        return false;
    // Parsed again in 64 bits: 4294967297 would otherwise come back as 1.
    const long long written = PF_NumberText::ParseLongLong(TokenBuffer(), nullptr);
    if (written < INT_MIN || written > INT_MAX)
        return false;
    if (out)
        *out = value;
    return true;
}
