#pragma once

#include <cstddef>

class M_Shape;
class M_Style;

// What making a style a copy of another costs a script: the other's colour
// channels with their keys, its texts, and each effect cloned with its
// channels. A shape's style properties also take its 3D thickness channel,
// through a written and read snapshot that handles each key several times.
// An untrusted script is charged for it before the copy.
class StyleCopyCharge {
public:
    explicit StyleCopyCharge(const M_Style& style);
    explicit StyleCopyCharge(const M_Shape* source);  // null: nothing is copied

    // What a shape's link to the style costs: whether the shape may take it
    // is found by walking the layers of the style's document.
    static long long LinkSteps(const M_Style* style);

    long long Steps() const { return fSteps; }
    std::size_t Bytes() const { return fBytes; }

private:
    void AddStyle(const M_Style& style);

    long long fSteps = 64;
    std::size_t fBytes = 0;
};
