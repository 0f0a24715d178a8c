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
    // ` opacity="v"` for a layer's opacity below full (0 to 1, in the C
    // locale), else nothing.
    static std::string OpacityAttribute(float opacity);

    // While one lives, every id made on its thread ends in "_" and the copy's
    // number: a layer written once per copy (a particle's template) keeps its
    // ids unique. Scopes nest; the innermost number is used.
    class CopyScope {
    public:
        explicit CopyScope(int copy);
        ~CopyScope();
        CopyScope(const CopyScope&) = delete;
        CopyScope& operator=(const CopyScope&) = delete;

    private:
        int fOuter;
    };
};
