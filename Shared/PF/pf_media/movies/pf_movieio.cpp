/*
 * Holds the destructor out of line, anchoring the vtable here.
 */
#include "pf_movieio.h"

PF_MovieIO::~PF_MovieIO() = default;
