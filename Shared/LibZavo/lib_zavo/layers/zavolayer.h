#pragma once

#include "pf_string.h"

class PF_IoStream;
class ZavoDoc;

// One layer of a document. So far only what reading a legacy text document
// needs: the layer's kind, its name and UUID, and the reading of its block.
class ZavoLayer {
public:
    ZavoLayer() = default;
    virtual ~ZavoLayer() = default;
    ZavoLayer(const ZavoLayer&) = delete;
    ZavoLayer& operator=(const ZavoLayer&) = delete;

    // The layer for a legacy type number: 0, 1 and any number without a class
    // of its own make a vector layer. Null for the kinds that cannot be read yet
    // (2 to 11); the caller owns the layer.
    static ZavoLayer* CreateLayer(int type);

    // 1 for a vector layer; 3 to 6 for layers that hold children.
    virtual int LayerType() const = 0;
    // Reads the layer's legacy block; false with the stream's error text set.
    [[nodiscard]] virtual bool Load(PF_IoStream* stream) = 0;
    // Reads the value after a keyword that all layers share. False, with the
    // stream's error text set, when the value cannot be read or the keyword is
    // not one of them ("Unknown keyword: K at line N").
    [[nodiscard]] bool LoadGeneric(PF_IoStream* stream, const char* keyword);

    void SetDoc(ZavoDoc* doc) { fDoc = doc; }
    ZavoDoc* Doc() const { return fDoc; }
    const char* Name() const { return fName.Buffer(); }
    const char* UUID() const { return fUUID.Buffer(); }

protected:
    PF_String fName;
    PF_String fUUID;
    ZavoDoc* fDoc = nullptr;  // not owned
};
