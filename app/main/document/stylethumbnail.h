#pragma once
// The thumbnail of a style document: a template drawing rendered once per
// style, in a grid of at most eight cells; with more than eight styles the
// eighth cell shows their count instead.
#include "pf_point.h"  // returned by value

#include <memory>

class PF_BaseImage;
class PF_Path;
class ZavoDoc;

class StyleThumbnail {
public:
    static constexpr int kMaxCells = 8;

    // How `styleCount` styles are laid out.
    struct Layout {
        int cells = 0;    // styles drawn
        int columns = 0;
        int cellSize = 0;
        int width = 0, height = 0;
        int secondRowOffset = 0;  // x of the second row's first cell
    };
    static Layout LayoutFor(int styleCount);
    // The top-left corner of cell `i`, in thumbnail pixels.
    static PF_Point CellCorner(const Layout& layout, int i);

    // The template: "ZavoFiles/style_thumb.orva" in the program's resources.
    static PF_Path TemplatePath();

    // The thumbnail of the document's styles, drawn in software: the window
    // background alone without styles; null when the template cannot be read
    // or has no first layer of shapes. The caller owns the image.
    static std::unique_ptr<PF_BaseImage> Draw(const ZavoDoc& doc, const PF_Path& templatePath);
};
