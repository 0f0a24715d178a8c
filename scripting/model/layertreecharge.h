#pragma once

#include <cstddef>

class ZavoDoc;
class ZavoLayer;

// What a document call of a script goes through when it walks, evaluates,
// snapshots or copies a layer and the layers below it: the layers, their
// channels and keys, and the points, curve positions and shapes of vector
// layers. An untrusted script is charged for it before the call, so that a
// loop of such calls over a large document is stopped at its bounds.
class LayerTreeCharge {
public:
    // A null layer goes through nothing.
    explicit LayerTreeCharge(const ZavoLayer* layer);
    // The document's whole tree.
    explicit LayerTreeCharge(const ZavoDoc* doc);
    // The layer, or with none the document's whole tree.
    LayerTreeCharge(const ZavoDoc* doc, ZavoLayer* layer);

    // A walk that only visits each layer below `layer`, reading none of what
    // it holds (a lookup or a strip): counted without reading the channels.
    static long long VisitSteps(const ZavoLayer* layer);
    // A walk that reads or evaluates each layer and what it holds.
    long long WalkSteps() const;
    // A walk that also binds each shape's style references to the document's
    // `styles` styles again, looking every reference up among them by UUID,
    // then by name.
    long long RelinkSteps(int styles) const;
    // Making or rebuilding each of them: a snapshot, an undo or a copy of the
    // tree.
    long long RebuildSteps() const;
    // What a copy of the tree keeps.
    std::size_t CopyBytes() const;
    // A list of the tree's layers.
    std::size_t ListBytes() const;

private:
    void Add(ZavoLayer* layer);

    long long fLayers = 0;
    long long fChannels = 0;
    long long fKeys = 0;
    long long fPoints = 0;
    long long fCurvePositions = 0;
    long long fShapes = 0;
    long long fStyledShapes = 0;  // those of vector layers, and the glyphs of text layers
};
