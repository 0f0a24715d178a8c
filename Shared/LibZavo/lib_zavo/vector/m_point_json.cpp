// The JSON object of a mesh point.
#include "m_point.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <climits>
#include <functional>

// The keys and the condition on "hidden" must match those in Load below. The first fNumCurves
// entries are written, so spare room in the vectors never reaches the document.
void M_Point::Save(ZavoDocWriter& writer)
{
    writer.startObject();
    writer.writeValue("type", "Point");
    writer.writeKey("position");
    fAnimPos.Save(writer, true, false);
    writer.writeKey("width");
    fWidth.Save(writer, true, false);
    writer.writeValue("parent", fParent);
    writer.writeValue("selected", fSelected);
    if (writer.fDocPath.IsEmpty())
        writer.writeValue("hidden", fHidden);
    writer.writeValue("colored", fColored);
    writer.writeKey("color");
    fColor.Save(writer, true, false);
    writer.writeKey("color_strength");
    fColorStrength.Save(writer, true, false);
    writer.writeKey("curves");
    writer.startArray();
    for (int k = 0; k < fNumCurves; ++k) {
        writer.startObject();
        writer.writeValue("curve", fCurveIDs[k]);
        writer.writeValue("curve_points", fCurvePointIndices[k]);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

void M_Point::Load(const ZavoDocReader& reader, int curveOffset)
{
    // The current position is taken from the channel at frame 0, and only if a position object was
    // read.
    if (reader.readObject("position", false, [&] { fAnimPos.Load(reader, true, false); }))
        fPos = fAnimPos.GetValue(0);
    reader.readObject("width", false, [&] { fWidth.Load(reader, true, false); });
    reader.readValue("parent", fParent, false);
    reader.readValue("selected", fSelected, false);
    if (reader.fDocPath.IsEmpty())
        reader.readValue("hidden", fHidden, false);
    reader.readValue("colored", fColored, false);
    reader.readObject("color", false, [&] { fColor.Load(reader, true, false); });
    reader.readObject("color_strength", false, [&] { fColorStrength.Load(reader, true, false); });
    // The mesh rebuilds these lists from its curves after the load.
    const int count = reader.arraySize("curves");
    // Both lists get their full size first, because the callback below writes by index. An entry
    // that is not filled in keeps curve -1 and position 0.
    fCurveIDs.assign(count, -1);
    fCurvePointIndices.assign(count, 0);
    fNumCurves = count;
    reader.readArray("curves", false, [&](unsigned int k) {
        const auto readEntry = [&] {
            int curve = -1;
            reader.readValue("curve", curve, false);
            reader.readValue("curve_points", fCurvePointIndices[k], false);
            // An unusable index becomes -1 instead of failing the load, unlike the text record.
            // With a curveOffset of 10, index 2 becomes 12, and an index above INT_MAX - 10
            // becomes -1 before the sum could overflow.
            fCurveIDs[k] = curve >= 0 && curve <= INT_MAX - curveOffset ? curve + curveOffset : -1;
        };
        reader.readObject(true, std::cref(readEntry));  // by reference: std::function allocates nothing
    });
}
