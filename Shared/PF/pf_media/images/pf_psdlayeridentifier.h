#pragma once
#include "pf_string.h"  // held by value

#include <string>

// Names one layer of a layered Photoshop file so that it can be found again after
// the file was edited: by full name, by name, by layer id and by index. Its text
// form is "index|layer id|full name", for example "3|-2|Background/Sky".
class PF_PsdLayerIdentifier {
public:
    static constexpr int kNoLayerID = -2;
    static constexpr int kNoIndex = -1;

    PF_PsdLayerIdentifier() = default;

    PF_String ToString() const;
    // Resets, then reads the text form. Only plain digit fields are numbers, so
    // the "-1" and "-2" written for a missing index or id leave the defaults.
    void FromString(const char* text);
    // In a "file*identifier*" path, the position of the star that opens the
    // identifier; npos when the path does not end in that form. A star in a folder
    // or in a layer's name stays where it belongs.
    static size_t OpeningStar(const std::string& path);

    int fLayerID = kNoLayerID;
    PF_String fName;      // the layer's own name
    PF_String fFullName;  // enclosing group names and its own, joined by "/"
    int fIndex = kNoIndex;
};
