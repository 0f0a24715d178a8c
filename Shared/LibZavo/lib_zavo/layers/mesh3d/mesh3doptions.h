#pragma once

#include "pf_rgbcolor.h"

class PF_IoStream;
class ZavoDocReader;
class ZavoDocWriter;

// The shading settings of a drawing turned into 3D: how faces are shaded and
// which edges are drawn.
struct Mesh3DOptions {
    int fShadingMode = 1;
    int fShadingDensity = 50;
    rgb_color fShadingColor = {64, 64, 64, 255};
    bool fSilhouetteEdges = true;
    bool fMaterialEdges = true;
    bool fCreaseEdges = true;
    float fCreaseAngle = 0.52359879f;  // radians
    float fEdgeExtension = 0.0f;
    bool fBackfaceRemoval = true;
    bool fResetZ = false;

    // The JSON object, as the writer's next value (its "type" is "Mesh3DOptions").
    void Save(ZavoDocWriter& writer) const;
    // Reads the reader's current object; absent keys leave their fields.
    // Values of the wrong kind throw the reader's exceptions.
    void Load(const ZavoDocReader& reader);
    // The legacy block: "[", one "key value" line per setting one level deeper, "]".
    void Save(PF_IoStream* stream) const;
    // Reads that block back (or the older one-line form); absent keys keep their
    // values. False with the stream's error text on a bad value or keyword.
    [[nodiscard]] bool Load(PF_IoStream* stream);

private:
    bool LoadOneLine(PF_IoStream* stream, int mode);
};
