/*
 * Stores the 3D shading settings either as a JSON object with named keys or as a single text line
 * of bare values. The JSON form finds its values by key, but the text line relies on position
 * alone, so the stream versions of Save and Load must list the same values in the same order. The
 * text Load works on a copy and replaces the object only once the whole line has been read.
 */
#include "mesh3doptions.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstdint>

namespace {

// The leading blank separates this value from the one before it on the line.
void WriteBool(PF_IoStream* stream, bool value)
{
    ChannelTextIo::WriteText(stream, value ? " true" : " false");
}

void WriteInt(PF_IoStream* stream, int value)
{
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteInt(stream, value);
}

void WriteFloat(PF_IoStream* stream, float value)
{
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteFloat(stream, value);
}

}  // namespace

void Mesh3DOptions::Save(ZavoDocWriter& writer) const
{
    writer.startObject();
    writer.writeValue("type", "Mesh3DOptions");
    writer.writeValue("3d_shading_mode", fShadingMode);
    writer.writeValue("3d_shading_density", fShadingDensity);
    writer.writeValue("3d_shading_color", fShadingColor);
    writer.writeValue("3d_silhouette_edges", fSilhouetteEdges);
    writer.writeValue("3d_material_edges", fMaterialEdges);
    writer.writeValue("3d_crease_edges", fCreaseEdges);
    writer.writeValue("3d_crease_angle", fCreaseAngle);
    writer.writeValue("3d_edge_extension", fEdgeExtension);
    writer.writeValue("3d_backface_removal", fBackfaceRemoval);
    writer.writeValue("3d_reset_z", fResetZ);
    writer.endObject();
}

void Mesh3DOptions::Load(const ZavoDocReader& reader)
{
    reader.readValue("3d_shading_mode", fShadingMode, false);
    reader.readValue("3d_shading_density", fShadingDensity, false);
    reader.readValue("3d_shading_color", fShadingColor, false);
    reader.readValue("3d_silhouette_edges", fSilhouetteEdges, false);
    reader.readValue("3d_material_edges", fMaterialEdges, false);
    reader.readValue("3d_crease_edges", fCreaseEdges, false);
    reader.readValue("3d_crease_angle", fCreaseAngle, false);
    reader.readValue("3d_edge_extension", fEdgeExtension, false);
    reader.readValue("3d_backface_removal", fBackfaceRemoval, false);
    reader.readValue("3d_reset_z", fResetZ, false);
}

// One line, after the keyword's blank: mode, density, colour (r g b a), the three edge switches, crease
// angle, edge extension, backface removal and reset z.
void Mesh3DOptions::Save(PF_IoStream* stream) const
{
    // Written without the helper's leading blank, since the keyword's own blank already stands
    // before it. With the defaults the line begins "1 50 64 64 64 255 true true true".
    ChannelTextIo::WriteInt(stream, fShadingMode);
    WriteInt(stream, fShadingDensity);
    for (int component : {fShadingColor.r, fShadingColor.g, fShadingColor.b, fShadingColor.a})
        WriteInt(stream, component);
    WriteBool(stream, fSilhouetteEdges);
    WriteBool(stream, fMaterialEdges);
    WriteBool(stream, fCreaseEdges);
    WriteFloat(stream, fCreaseAngle);
    WriteFloat(stream, fEdgeExtension);
    WriteBool(stream, fBackfaceRemoval);
    WriteBool(stream, fResetZ);
    ChannelTextIo::WriteText(stream, "\n");
}

// On false the object is unchanged, and this method itself reports no error, so that is left to
// the caller.
bool Mesh3DOptions::Load(PF_IoStream* stream)
{
    Mesh3DOptions read = *this;
    // Wider than the byte components they end up in, so that out-of-range numbers can be clamped
    // instead of wrapping.
    int colour[4];
    // Stops at the first value that cannot be read, which may leave part of colour unset; the
    // array is therefore used only after the check on ok.
    const bool ok = ChannelTextIo::ReadInt(stream, &read.fShadingMode) &&
                    ChannelTextIo::ReadInt(stream, &read.fShadingDensity) &&
                    ChannelTextIo::ReadInt(stream, &colour[0]) && ChannelTextIo::ReadInt(stream, &colour[1]) &&
                    ChannelTextIo::ReadInt(stream, &colour[2]) && ChannelTextIo::ReadInt(stream, &colour[3]) &&
                    ChannelTextIo::ReadBool(stream, &read.fSilhouetteEdges) &&
                    ChannelTextIo::ReadBool(stream, &read.fMaterialEdges) &&
                    ChannelTextIo::ReadBool(stream, &read.fCreaseEdges) &&
                    ChannelTextIo::ReadFloat(stream, &read.fCreaseAngle) &&
                    ChannelTextIo::ReadFloat(stream, &read.fEdgeExtension) &&
                    ChannelTextIo::ReadBool(stream, &read.fBackfaceRemoval) &&
                    ChannelTextIo::ReadBool(stream, &read.fResetZ);
    if (!ok)
        return false;
    uint8_t* components[] = {&read.fShadingColor.r, &read.fShadingColor.g, &read.fShadingColor.b,
                             &read.fShadingColor.a};
    // Clamps each component to 0..255 before narrowing: -5 becomes 0 and 300 becomes 255, where a
    // bare cast would turn 300 into 44.
    for (int i = 0; i < 4; ++i)
        *components[i] = static_cast<uint8_t>(colour[i] < 0 ? 0 : colour[i] > 255 ? 255 : colour[i]);
    *this = read;
    return true;
}
