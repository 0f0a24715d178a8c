// The text layer in the interchange exports: SVG through the inner vector
// layer's shapes; HTML5 as a picture of the text.
#include "textlayer.h"

#include "meshlayer.h"
#include "zavoexporttype.h"

void TextLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    if (type != ET_SVG)
        return;
    UpdateMesh();  // the mesh is empty after the text changed
    fMeshLayer->Export(stream, ET_SVG, message);
}
