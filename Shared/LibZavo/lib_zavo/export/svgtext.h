#pragma once

#include <string>

// Text that goes into SVG documents: attribute values escaped for XML and
// element ids that are valid XML names and unique per document.
class SVGText {
public:
    SVGText() = delete;

    // `&`, `<`, `>`, `"` and `'` as entities.
    static std::string Escape(const char* text);
    // The name with double quotes dropped, spaces made "_" and every other
    // character that an XML name cannot hold made "_", followed by "_" and the
    // first eight characters of `unique` (a layer's UUID), so that same-named
    // layers never share an id. The same arguments always give the same id.
    static std::string Id(const char* name, const char* unique);
};
