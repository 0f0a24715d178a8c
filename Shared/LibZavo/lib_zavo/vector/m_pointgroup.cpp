/*
 * Holds a group of mesh points as indices and turns them into points through the mesh on request.
 * AddPointID raises fNumPoints together with the vector, and Load goes through it, so the count
 * and the size stay equal.
 */
#include "m_pointgroup.h"

#include "m_mesh.h"
#include "pf_iostream.h"
#include "zavoconsole.h"

#include <algorithm>
#include <cstdint>

M_PointGroup::~M_PointGroup()
{
    fScriptMark.Release(this, sizeof(*this));
}

M_Point* M_PointGroup::Point(int i) const
{
    if (i < 0 || i >= fNumPoints) {
        ZavoConsole::PrintError("M_PointGroup:Point - out of range");
        return nullptr;
    }
    return fMesh ? fMesh->Point(fPointIDs[i]) : nullptr;
}

bool M_PointGroup::ContainsPointID(int id) const
{
    return std::find(fPointIDs.begin(), fPointIDs.end(), id) != fPointIDs.end();
}

void M_PointGroup::AddPointID(int id)
{
    fPointIDs.push_back(id);
    ++fNumPoints;
}

bool M_PointGroup::Load(PF_IoStream* stream, int pointOffset)
{
    int count = 0;
    if (!stream->ReadQuoteString(&fName) || !stream->ReadInt(&count))
        return false;
    // Each index takes at least two bytes of text: refuse counts the data cannot hold.
    const int left = std::max(0, stream->FileSize() - stream->FilePos());
    if (count < 0 || count > left / 2)
        return false;
    // The old indices go only after the count has been accepted, though the name has been replaced
    // by then. A bad index later returns false with the earlier ones kept.
    fPointIDs.clear();
    fNumPoints = 0;
    for (int k = 0; k < count; ++k) {
        int id = 0;
        if (!stream->ReadInt(&id) || id < 0 || id > INT32_MAX - pointOffset)
            return false;
        AddPointID(id + pointOffset);
    }
    return true;
}
