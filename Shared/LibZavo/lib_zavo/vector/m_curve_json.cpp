// The JSON object of a curve.
#include "m_curve.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// The key has to go out before the channel writes its value. ReadChannel passes the same two flags
// to Load as this passes to Save, so change them as a pair.
void WriteChannel(ZavoDocWriter& writer, const char* key, AnimVal& channel)
{
    writer.writeKey(key);
    channel.Save(writer, true, false);
}

void ReadChannel(const ZavoDocReader& reader, const char* key, AnimVal& channel)
{
    reader.readObject(key, false, [&] { channel.Load(reader, true, false); });
}

}  // namespace

void M_Curve::Save(ZavoDocWriter& writer)
{
    writer.startObject();
    writer.writeValue("type", "Curve");
    writer.writeValue("num_points", fNumPoints);
    writer.writeValue("closed", fClosed);
    writer.writeValue("profile_layer_uuid", fProfileLayerUUID.Buffer());
    writer.writeValue("profile_curve_id", fProfileCurveID);
    writer.writeValue("profile_repeat", fProfileRepeat);
    writer.writeKey("points");
    writer.startArray();
    for (int k = 0; k < fNumPoints; ++k) {
        writer.startObject();
        writer.writeValue("point", fPointIDs[k]);
        writer.writeValue("segments_on", static_cast<bool>(fSegmentOn[k]));
        WriteChannel(writer, "smoothness", *fCurvature[k]);
        // Weights and offsets hold two slots per point, the incoming side at 2 * k and the
        // outgoing side at 2 * k + 1: point 3 uses slots 6 and 7.
        WriteChannel(writer, "weight_in", *fWeights[2 * k]);
        WriteChannel(writer, "weight_out", *fWeights[2 * k + 1]);
        WriteChannel(writer, "offset_in", *fOffsets[2 * k]);
        WriteChannel(writer, "offset_out", *fOffsets[2 * k + 1]);
        writer.endObject();
    }
    writer.endArray();
    WriteChannel(writer, "start_percent", fStartPercent);
    WriteChannel(writer, "end_percent", fEndPercent);
    writer.endObject();
}

void M_Curve::Load(const ZavoDocReader& reader, int pointOffset)
{
    // The stored count is checked for its kind only: the arrays are sized from
    // the point entries actually present, with room for one more at least.
    int storedCount = 0;
    reader.readValue("num_points", storedCount, false);
    reader.readValue("closed", fClosed, false);
    reader.readValue("profile_layer_uuid", fProfileLayerUUID, false);
    reader.readValue("profile_curve_id", fProfileCurveID, false);
    // Runs once both the profile layer and the profile curve id are in, so the mesh's index of
    // linked curves is brought up to date from the finished link.
    NoteProfileLink();
    reader.readValue("profile_repeat", fProfileRepeat, false);
    const int count = reader.arraySize("points");
    // The count stays 0 until the whole array has been read, so an exception from the reader
    // leaves a curve that claims no half-read points.
    fNumPoints = 0;
    ResizeSlots(0);
    // Two slots per point, and never fewer than two in all: 5 entries ask for 10, an empty array
    // for 2.
    ResizeSlots(2 * std::max(count, 1));
    fCurveLength = -1.0f;
    // Defaults go in first; the entries' channels are then read over them.
    for (int k = 0; k < count; ++k)
        ResetSlot(k, 0.0f, 1.0f, 0.0f);
    reader.readArray("points", false, [&](unsigned int e) {
        const auto readEntry = [&] {
            int id = -1;
            bool on = true;
            reader.readValue("point", id, false);
            reader.readValue("segments_on", on, false);
            ReadChannel(reader, "smoothness", *fCurvature[e]);
            ReadChannel(reader, "weight_in", *fWeights[2 * e]);
            ReadChannel(reader, "weight_out", *fWeights[2 * e + 1]);
            ReadChannel(reader, "offset_in", *fOffsets[2 * e]);
            ReadChannel(reader, "offset_out", *fOffsets[2 * e + 1]);
            // Ids are shifted past the points the mesh already held. With an offset of 100, id 5
            // becomes 105, while a negative id, or one above INT_MAX - 100 whose sum would
            // overflow, becomes -1.
            fPointIDs[e] = id >= 0 && id <= INT_MAX - pointOffset ? id + pointOffset : -1;
            fSegmentOn[e] = on;
        };
        reader.readObject(true, std::cref(readEntry));  // by reference: std::function allocates nothing
    });
    fNumPoints = count;
    ReadChannel(reader, "start_percent", fStartPercent);
    ReadChannel(reader, "end_percent", fEndPercent);
}
