#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "pf_string.h"

#include <vector>

class M_Mesh;
class M_Point;
class PF_IoStream;
class ZavoDocReader;
class ZavoDocWriter;

// A named set of points of one mesh, kept as point indices in the order added.
class M_PointGroup {
public:
    explicit M_PointGroup(M_Mesh* mesh) : fMesh(mesh) {}
    ~M_PointGroup();

    const char* Name() const { return fName.Buffer(); }
    int CountPoints() const { return fNumPoints; }
    // Null and a console line for i or a stored index out of range.
    M_Point* Point(int i) const;
    bool ContainsPointID(int id) const;
    void AddPointID(int id);  // no duplicate check

    // The legacy text record: quoted name, count, indices (each + pointOffset).
    [[nodiscard]] bool Load(PF_IoStream* stream, int pointOffset);
    // The JSON group object.
    void Load(const ZavoDocReader& reader, int pointOffset);
    void Save(ZavoDocWriter& writer) const;

    M_Mesh* fMesh;  // not owned
    PF_String fName;
    int fNumPoints = 0;
    std::vector<int> fPointIDs;  // exactly fNumPoints entries
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object
};
