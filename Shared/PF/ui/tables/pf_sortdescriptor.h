#pragma once
#include "pf_string.h"

// A sort key (a column's key) and its direction.
struct PFSortDescriptor : public PF_String {
    explicit PFSortDescriptor(const char* key, bool ascending = true) : PF_String(key ? key : ""), fAscending(ascending)
    {
    }
    bool fAscending;
};
