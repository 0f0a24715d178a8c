// Writes the style document the library's factory content offers:
//   build/tools/make_factory_styles "resources/Support/Common/Library/Styles/Basic Styles.zavostyle"
// A few fill and outline styles of our own, for a new user to try.
#include "m_style.h"
#include "pf_documentformat.h"
#include "zavodoc.h"

#include <cstdio>

// Turns a fixed table of named colours and line widths into styles in an otherwise empty document,
// then saves that document to the path given as the only argument. Each table row becomes one
// style, and the save comes once, after the loop. A wrong argument count returns 2 and a failed
// save returns 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_factory_styles OUTPUT.zavostyle\n");
        return 2;
    }
    // Shadow is fill only: black at alpha 90 of 255, with a transparent line of width 0.
    const struct {
        const char* name;
        rgb_color fill, line;
        float lineWidth;
    } kStyles[] = {
        {"Ink", {255, 255, 255, 255}, {24, 24, 28, 255}, 0.012f},
        {"Sky", {120, 184, 236, 255}, {40, 92, 150, 255}, 0.008f},
        {"Leaf", {92, 168, 80, 255}, {36, 82, 30, 255}, 0.008f},
        {"Brick", {190, 84, 56, 255}, {96, 36, 22, 255}, 0.01f},
        {"Sunny", {250, 206, 72, 255}, {170, 112, 20, 255}, 0.008f},
        {"Shadow", {0, 0, 0, 90}, {0, 0, 0, 0}, 0.0f},
    };
    ZavoDoc doc;
    doc.SetName("Basic Styles");
    for (const auto& entry : kStyles) {
        auto* style = new M_Style(0);
        style->fName = entry.name;
        // Both colours are set at frame 0 alone, so neither is animated.
        style->fFillCol.SetValue(0, entry.fill);
        style->fLineCol.SetValue(0, entry.line);
        style->fLineWidth = entry.lineWidth;
        doc.AddStyle(style);
    }
    const int type = PF_DocumentFormat::TypeForExtension("zavostyle");
    const int result = doc.Save(argv[1], type, "Zavo Style Document", false, nullptr, 0, false, false);
    if (result != 0) {
        std::fprintf(stderr, "make_factory_styles: cannot write %s (%d)\n", argv[1], result);
        return 1;
    }
    return 0;
}
