#pragma once
#include "pf_stringlist.h"

// The argument vector handed to the program launcher: its strings are the
// arguments, in order.
class PF_ArgumentList : public PF_StringList {};
