// Writes the document the project settings dialog previews render styles on:
//   build/tools/make_style_preview resources/ZavoFiles/StylePreview.zavo
// One vector layer of overlapping filled and outlined shapes, so that fill,
// stroke and layer styles all show in a small square.
#include "meshlayer.h"
#include "pf_documentformat.h"
#include "toolshapes.h"
#include "zavodoc.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_style_preview OUTPUT.zavo\n");
        return 2;
    }
    ZavoDoc doc;
    doc.SetShape(150, 150);
    doc.SetBackCol({255, 255, 255, 255});
    auto* layer = new MeshLayer;
    layer->SetName("Style Preview");
    M_Mesh& mesh = *layer->Mesh();
    const rgb_color black{0, 0, 0, 255};
    AddToolShape(mesh, {{-0.7f, -0.55f}, {0.15f, -0.55f}, {0.15f, 0.3f}, {-0.7f, 0.3f}}, 0.0f, {72, 132, 214, 255},
                 black, 0.03f);
    AddToolShape(mesh, {{0.15f, 0.65f}, {0.7f, 0.1f}, {0.15f, -0.45f}, {-0.4f, 0.1f}}, 0.391379f, {240, 176, 48, 255},
                 black, 0.03f);
    doc.AddLayer(layer);
    const int type = PF_DocumentFormat::TypeForExtension("zavo");
    const int result = doc.Save(argv[1], type, {.comment = "", .pretty = true});
    if (result != 0) {
        std::fprintf(stderr, "make_style_preview: cannot write %s (%d)\n", argv[1], result);
        return 1;
    }
    return 0;
}
