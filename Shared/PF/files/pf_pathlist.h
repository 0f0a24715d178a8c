#pragma once
#include "pf_stringlist.h"

#include <memory>

// A list of paths that packs into one text, the paths separated by "|", and unpacks
// again. A path that itself holds "|" does not survive the round trip.
class PF_PathList : public PF_StringList {
public:
    static bool IsEncodedPathList(const char* text);  // holds a "|"

    // The list becomes the "|"-separated components of `text`.
    void DecodePaths(const char* text);
    // The paths joined with "|"; null when the text would exceed the longest string.
    std::unique_ptr<PF_String> EncodePaths() const;
};
