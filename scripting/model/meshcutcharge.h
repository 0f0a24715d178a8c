#pragma once

class M_Mesh;

// What deleting a mesh's selected points costs a script: each stretch of
// unselected points between selected ones on a curve leaves as a curve of its
// own, copied out of what is left of the curve. An untrusted script is charged
// for it before the call.
class MeshCutCharge {
public:
    explicit MeshCutCharge(const M_Mesh& mesh);

    long long Steps() const { return fSteps; }

private:
    long long fSteps = 0;
};
