// The stored forms of a shape: its JSON object and its legacy text record.
#include "m_shape.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Legacy versions that introduced the shape's later values.
constexpr int kVersionFillAllowed = 12;
constexpr int kVersionEffectValues = 16;
// Versions 16 and 17 hold the effect transform as four plain floats; from 18 on the same place in
// the record holds three animation channels.
constexpr int kVersionEffectChannels = 18;
constexpr int kVersionHiddenAndFlags = 19;
constexpr int kVersion3DThickness = 20;
constexpr int kVersionShapeID = 52;

// A curve index read from a document plus the offset of an append; an index that
// cannot be represented names no curve.
int OffsetCurve(long long curve, int curveOffset)
{
    // The sum is formed in 64 bits, so a large index plus the offset cannot overflow int before
    // the range test: 3 with offset 5 gives 8, while INT_MAX with offset 1 gives -1.
    const long long shifted = curve + curveOffset;
    return shifted < 0 || shifted > INT_MAX ? -1 : static_cast<int>(shifted);
}

void WriteChannel(ZavoDocWriter& writer, const char* key, AnimChannel& channel)
{
    writer.writeKey(key);
    channel.Save(writer, true, false);
}

// The two flags handed to the channel must stay the same as in WriteChannel, which writes the
// object read here.
void ReadChannel(const ZavoDocReader& reader, const char* key, AnimChannel& channel)
{
    reader.readObject(key, false, [&] { channel.Load(reader, true, false); });
}

// The value getter is a plain function pointer, so the lambdas passed in cannot capture; that is
// why the shape travels as a separate argument.
void WriteIntArray(ZavoDocWriter& writer, const char* key, int count, int (*value)(const M_Shape&, int),
                   const M_Shape& shape)
{
    writer.writeKey(key);
    writer.startArray();
    for (int i = 0; i < count; ++i)
        writer.write(value(shape, i));
    writer.endArray();
}

}  // namespace

// Runs while edges are being loaded, when their indices are still unchecked, so a missing mesh, an
// unknown curve (-1 included) or a segment out of range answers false instead of being used as an
// index.
bool M_Shape::EdgeTouchesDeadEnd(int curve, int segment) const
{
    if (!fMesh || curve < 0 || curve >= fMesh->fNumCurves || !fMesh->fCurves[curve])
        return false;
    const M_Curve* c = fMesh->fCurves[curve];
    if (segment < 0 || segment >= c->fNumPoints)
        return false;
    // A segment runs from its own point to the next one. For the last segment, segment + 1 equals
    // fNumPoints, so the ids that come back are range-checked before the mesh's points are read.
    for (int id : {c->PointIndexAt(segment), c->PointIndexAt(segment + 1)}) {
        if (id >= 0 && id < fMesh->fNumPoints && fMesh->fPoints[id] && fMesh->fPoints[id]->fDeadEnd)
            return true;
    }
    return false;
}

// ---- JSON --------------------------------------------------------------------------------

void M_Shape::Save(ZavoDocWriter& writer, const char* path)
{
    writer.startObject();
    writer.writeValue("type", "Shape");
    writer.writeValue("name", fName.Buffer());
    writer.writeValue("id", fShapeID);
    writer.writeValue("selected", fSelected);
    // The hidden state is written only when the writer has no document path; Load makes the same
    // test on its reader.
    if (writer.fDocPath.IsEmpty())
        writer.writeValue("hidden", fHidden);
    writer.writeValue("has_fill", fHasFill);
    writer.writeValue("has_outline", fHasOutline);
    writer.writeValue("fill_allowed", fFillAllowed);
    WriteChannel(writer, "effect_scale", fEffectScale);
    WriteChannel(writer, "effect_rotation", fEffectRotation);
    WriteChannel(writer, "effect_offset", fEffectOffset);
    WriteChannel(writer, "3d_thickness", f3DThickness);
    writer.writeKey("edges");
    writer.startObject();
    WriteIntArray(writer, "curve", fNumEdges, [](const M_Shape& s, int i) { return s.fEdgeCurveIDs[i]; }, *this);
    WriteIntArray(writer, "segment", fNumEdges, [](const M_Shape& s, int i) { return s.fEdgeSegments[i]; }, *this);
    // The flag byte goes out as a signed number: 0x81 is written as -127, and ReadEdges masks it
    // with 0xFF to get 0x81 back.
    WriteIntArray(writer, "flag", fNumEdges,
                  [](const M_Shape& s, int i) { return static_cast<int>(static_cast<int8_t>(s.fEdgeFlags[i])); },
                  *this);
    writer.endObject();
    writer.writeKey("style");
    fMyStyle.Save(writer, false, false, path);
    // A linked style is named by its UUID. Without a link the stored text is written instead, so a
    // reference that found no style survives saving and loading.
    if (fInheritedStyle)
        writer.writeValue("inherited_style_uuid", fInheritedStyle->fUUID.Buffer());
    else
        writer.writeValue("inherited_style_name", fInheritedStyleName.Buffer());
    if (fInheritedStyle2)
        writer.writeValue("inherited_style2_uuid", fInheritedStyle2->fUUID.Buffer());
    else
        writer.writeValue("inherited_style2_name", fInheritedStyleName2.Buffer());
    writer.endObject();
}

// The length of the "curve" array alone decides the number of edges. The other two arrays run
// parallel to it: their surplus entries are ignored, and entries they lack stay 0.
void M_Shape::ReadEdges(const ZavoDocReader& reader, int curveOffset)
{
    const int count = reader.arraySize("curve");
    // Room for twice the edges is set up, and for at least one: 5 edges give 10 entries, none
    // gives 1. All three vectors must keep this same size.
    fEdgeCapacity = std::max(2 * count, 1);
    fEdgeCurveIDs.assign(fEdgeCapacity, 0);
    fEdgeSegments.assign(fEdgeCapacity, 0);
    fEdgeFlags.assign(fEdgeCapacity, 0);
    fNumEdges = count;
    reader.readArray("curve", false, [&](unsigned int i) {
        int curve = 0;
        reader.readValue(curve, false);
        fEdgeCurveIDs[i] = OffsetCurve(curve, curveOffset);
    });
    reader.readArray("segment", false, [&](unsigned int i) {
        if (static_cast<int>(i) < count)
            reader.readValue(fEdgeSegments[i], false);
    });
    reader.readArray("flag", false, [&](unsigned int i) {
        int flag = 0;
        if (static_cast<int>(i) >= count)
            return;
        reader.readValue(flag, false);
        fEdgeFlags[i] = static_cast<uint8_t>(flag & 0xFF);
    });
    // Needs both curve and segment, so it waits until the arrays are read. The mark is only ever
    // added: a stored bit 0 stays set even when the mesh shows no dead end, and the other bits are
    // untouched.
    for (int i = 0; i < count; ++i) {
        if (EdgeTouchesDeadEnd(fEdgeCurveIDs[i], fEdgeSegments[i]))
            fEdgeFlags[i] |= 1;
    }
}

void M_Shape::Load(const ZavoDocReader& reader, int curveOffset, const char* path, ZavoDoc* doc)
{
    M_Style::ReadNullableText(reader, "name", fName);
    reader.readValue("id", fShapeID, false);
    reader.readValue("selected", fSelected, false);
    if (reader.fDocPath.IsEmpty())
        reader.readValue("hidden", fHidden, false);
    reader.readValue("has_fill", fHasFill, false);
    reader.readValue("has_outline", fHasOutline, false);
    reader.readValue("fill_allowed", fFillAllowed, false);
    ReadChannel(reader, "effect_scale", fEffectScale);
    ReadChannel(reader, "effect_rotation", fEffectRotation);
    ReadChannel(reader, "effect_offset", fEffectOffset);
    ReadChannel(reader, "3d_thickness", f3DThickness);
    reader.readObject("edges", false, [&] { ReadEdges(reader, curveOffset); });
    // Style loading reports an unknown effect by returning false; it is turned into the reader's
    // exception here because this Load has no return value to carry the failure.
    reader.readObject("style", true, [&] {
        if (!fMyStyle.Load(reader, false, false, path, doc))
            throw PF_DocumentReader::BadValue{"style", "a shape effect id this version does not know"};
    });
    // The UUID is tried first and the name only when it is absent; both land in the same string.
    // The style pointers are not set here, so linking them to styles is left to a later step.
    if (!reader.readValue("inherited_style_uuid", fInheritedStyleName, false))
        reader.readValue("inherited_style_name", fInheritedStyleName, false);
    if (!reader.readValue("inherited_style2_uuid", fInheritedStyleName2, false))
        reader.readValue("inherited_style2_name", fInheritedStyleName2, false);
    // The edge lists were just replaced, so points cached from the former edges must be dropped
    // before anything asks for them.
    InvalidatePoints();
    SortEdges();
}

// ---- Legacy text ----------------------------------------------------------------------------

bool M_Shape::Load(PF_IoStream* stream, int curveOffset, const char* path, ZavoDoc* doc)
{
    const int version = stream->fVersion;
    if (!stream->ReadQuoteString(&fName))
        return false;
    if (version >= kVersionShapeID && !stream->ReadInt(&fShapeID))
        return false;
    if (!stream->ReadBool(&fSelected))
        return false;
    // Reset first, because records before version 19 and those in disk files carry no hidden value
    // to overwrite an earlier one.
    fHidden = false;
    if (version >= kVersionHiddenAndFlags && !stream->IsDiskFile() && !stream->ReadBool(&fHidden))
        return false;
    if (!stream->ReadBool(&fHasFill) || !stream->ReadBool(&fHasOutline))
        return false;
    fFillAllowed = true;
    if (version >= kVersionFillAllowed) {
        if (!stream->ReadBool(&fFillAllowed))
            return false;
        // Version 18 and later load channels, 16 and 17 take the floats below, and 12 to 15 store
        // neither, leaving the effect channels as they were.
        if (version >= kVersionEffectChannels) {
            if (!fEffectScale.Load(stream, true, false) || !fEffectRotation.Load(stream, true, false) ||
                !fEffectOffset.Load(stream, true, false))
                return false;
        } else if (version >= kVersionEffectValues) {
            float scale = 1.0f, rotation = 0.0f, x = 0.0f, y = 0.0f;
            if (!stream->ReadFloat(&scale) || !stream->ReadFloat(&rotation) || !stream->ReadFloat(&x) ||
                !stream->ReadFloat(&y))
                return false;
            // The single stored values become keys at frame 0.
            fEffectScale.SetValue(0, scale);
            fEffectRotation.SetValue(0, rotation);
            fEffectOffset.SetValue(0, PF_Vector2(x, y));
        }
    }
    if (version >= kVersion3DThickness && !f3DThickness.Load(stream, true, false))
        return false;
    int count = 0;
    // An edge takes at least three tokens of two bytes each.
    const int left = std::max(0, stream->FileSize() - stream->FilePos());
    // Records before version 19 hold just two integers per edge, hence the divisor of four bytes:
    // with 100 bytes left, at most 25 edges are accepted. This keeps a corrupt count from sizing
    // the vectors below.
    if (!stream->ReadInt(&count) || count < 0 || count > left / 4)
        return false;
    fEdgeCapacity = std::max(2 * count, 1);
    fEdgeCurveIDs.assign(fEdgeCapacity, 0);
    fEdgeSegments.assign(fEdgeCapacity, 0);
    fEdgeFlags.assign(fEdgeCapacity, 0);
    // The count starts at zero and grows with each complete edge, so a read that fails midway
    // leaves only finished edges counted.
    fNumEdges = 0;
    InvalidatePoints();
    for (int i = 0; i < count; ++i) {
        int curve = 0, segment = 0, flag = 0;
        if (!stream->ReadInt(&curve) || !stream->ReadInt(&segment))
            return false;
        if (version >= kVersionHiddenAndFlags && !stream->ReadInt(&flag))
            return false;
        fEdgeCurveIDs[i] = OffsetCurve(curve, curveOffset);
        fEdgeSegments[i] = segment;
        fEdgeFlags[i] = static_cast<uint8_t>(flag & 0xFF);
        if (EdgeTouchesDeadEnd(fEdgeCurveIDs[i], segment))
            fEdgeFlags[i] |= 1;
        fNumEdges = i + 1;
    }
    if (!fMyStyle.Load(stream, false, false, path, doc))
        return false;
    if (!stream->ReadQuoteString(&fInheritedStyleName) || !stream->ReadQuoteString(&fInheritedStyleName2))
        return false;
    SortEdges();
    return true;
}
