#pragma once

class ZavoLayer;

// What a layer's transform at a frame goes through: a layer moved by a rig
// marks the rig's bones for its binding, samples their flexible binding and
// marks them all again. A call that combines the ancestors' transforms does
// so for each of them. An untrusted script is charged for it before the call,
// so that a loop of transforms under a large rig is stopped at its bounds.
class TransformCharge {
public:
    TransformCharge(const ZavoLayer* layer, bool withAncestors);

    long long Steps() const { return fSteps; }

private:
    void Add(const ZavoLayer& layer);

    long long fSteps = 16;
};
