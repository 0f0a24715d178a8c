/*
 * Supplies the base form of load by path, which always returns false.
 */
#include "pf_documentreader.h"

bool PF_DocumentReader::load(const char*, PF_Error**)
{
    return false;
}
