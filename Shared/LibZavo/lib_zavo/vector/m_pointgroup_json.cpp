// The JSON object of a point group.
#include "m_pointgroup.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <climits>

// Indices are written in stored order, without an offset; Load adds pointOffset when reading them
// back.
void M_PointGroup::Save(ZavoDocWriter& writer) const
{
    writer.startObject();
    writer.writeValue("type", "PointGroup");
    writer.writeValue("name", fName.Buffer());
    writer.writeKey("points");
    writer.startArray();
    for (int i = 0; i < fNumPoints; ++i)
        writer.write(fPointIDs[i]);
    writer.endArray();
    writer.endObject();
}

void M_PointGroup::Load(const ZavoDocReader& reader, int pointOffset)
{
    reader.readValue("name", fName, false);
    const int count = reader.arraySize("points");
    // Sizing first lets the callback write by index. An index that is negative or would overflow
    // with the offset stays in the list as -1, so the count still equals the array size.
    fPointIDs.assign(count, -1);
    fNumPoints = count;
    reader.readArray("points", false, [&](unsigned int i) {
        int id = -1;
        reader.readValue(id, false);
        fPointIDs[i] = id >= 0 && id <= INT_MAX - pointOffset ? id + pointOffset : -1;
    });
}
