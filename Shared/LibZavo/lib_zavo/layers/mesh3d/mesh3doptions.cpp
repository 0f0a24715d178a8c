/*
 * Moves the 3D shading settings between a Mesh3DOptions object and two stored forms: a JSON object
 * and a bracketed text block in a PF_IoStream. Both forms use the same key names, so a renamed key
 * has to change in the Save and the Load of its form alike. The text loader also takes an older
 * line of bare values, which it recognises by a first token that is a whole number and hands to
 * LoadOneLine. Block values go straight into the object's fields, while the one-line form is
 * committed as a whole.
 */
#include "mesh3doptions.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The value helpers put a blank in front of what they write, so callers write a key with no
// trailing blank and can chain several values on one line.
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
    // The stored "type" is not looked at here, so this method does not check what kind of object
    // the reader stands on.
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

// The bracketed block: "[", one "key value" line per setting one level deeper, "]".
void Mesh3DOptions::Save(PF_IoStream* stream) const
{
    // Indents and writes the text but adds no line end. A key's line stays open for its value, and
    // the caller closes it with "\n".
    auto line = [stream](const char* text) {
        ChannelTextIo::WriteIndent(stream);
        ChannelTextIo::WriteText(stream, text);
    };
    line("[\n");
    // Raised only after "[" is written and lowered before "]", so both brackets line up and the
    // stream's indent level leaves this method as it came in.
    ChannelTextIo::LevelUp(stream);
    line("3d_shading_mode");
    WriteInt(stream, fShadingMode);
    ChannelTextIo::WriteText(stream, "\n");
    line("3d_shading_density");
    WriteInt(stream, fShadingDensity);
    ChannelTextIo::WriteText(stream, "\n");
    line("3d_shading_color");
    // Four separate numbers in the order r, g, b, a; the default colour gives "3d_shading_color 64
    // 64 64 255".
    for (int component : {fShadingColor.r, fShadingColor.g, fShadingColor.b, fShadingColor.a})
        WriteInt(stream, component);
    ChannelTextIo::WriteText(stream, "\n");
    const std::pair<const char*, bool> edges[] = {{"3d_silhouette_edges", fSilhouetteEdges},
                                                  {"3d_material_edges", fMaterialEdges},
                                                  {"3d_crease_edges", fCreaseEdges}};
    for (const auto& [key, value] : edges) {
        line(key);
        WriteBool(stream, value);
        ChannelTextIo::WriteText(stream, "\n");
    }
    line("3d_crease_angle");
    WriteFloat(stream, fCreaseAngle);
    ChannelTextIo::WriteText(stream, "\n");
    line("3d_edge_extension");
    WriteFloat(stream, fEdgeExtension);
    ChannelTextIo::WriteText(stream, "\n");
    line("3d_backface_removal");
    WriteBool(stream, fBackfaceRemoval);
    ChannelTextIo::WriteText(stream, "\n");
    line("3d_reset_z");
    WriteBool(stream, fResetZ);
    ChannelTextIo::WriteText(stream, "\n");
    ChannelTextIo::LevelDown(stream);
    line("]\n");
}

namespace {

// Read errors name this file by the name the messages have always printed.
constexpr const char* kSourceName = "Shared/LibZavo/lib_zavo/mesh3dlayer";
constexpr int kCodeToken = 490;

// Called on the right of || so that it runs only when a read has failed. Its result becomes the
// result of Load, either directly or through ok.
bool Failed(PF_IoStream* stream, int code)
{
    return ChannelTextIo::ReadError(stream, kSourceName, code);
}

}  // namespace

// The one-line form an earlier writer of this build stored after the keyword:
// mode, density, colour, the three edge switches, crease angle, edge
// extension, backface removal and reset z. `mode` is its first number, read
// already. False without a message on a bad value.
bool Mesh3DOptions::LoadOneLine(PF_IoStream* stream, int mode)
{
    // Filled in place of the object itself, so a line that breaks off halfway leaves every setting
    // as it was.
    Mesh3DOptions read = *this;
    read.fShadingMode = mode;
    // The && chain reads the values in their stored order and stops at the first failure. The
    // values carry no names, so swapping two operands would put them into the wrong fields.
    const bool ok = ChannelTextIo::ReadInt(stream, &read.fShadingDensity) && stream->ReadColor(&read.fShadingColor) &&
                    ChannelTextIo::ReadBool(stream, &read.fSilhouetteEdges) &&
                    ChannelTextIo::ReadBool(stream, &read.fMaterialEdges) &&
                    ChannelTextIo::ReadBool(stream, &read.fCreaseEdges) &&
                    ChannelTextIo::ReadFloat(stream, &read.fCreaseAngle) &&
                    ChannelTextIo::ReadFloat(stream, &read.fEdgeExtension) &&
                    ChannelTextIo::ReadBool(stream, &read.fBackfaceRemoval) &&
                    ChannelTextIo::ReadBool(stream, &read.fResetZ);
    if (ok)
        *this = read;
    return ok;
}

// Reads token by token until the block closes. Keys may come in any order, and a repeated key
// overwrites the earlier value. When a later key fails, the fields read before it keep their new
// values.
bool Mesh3DOptions::Load(PF_IoStream* stream)
{
    struct BoolKey {
        const char* key;
        bool* field;
        int code;
    };
    // The switches share one reading path, so each entry pairs a key with its field and with the
    // code reported when its value is bad.
    const BoolKey bools[] = {{"3d_silhouette_edges", &fSilhouetteEdges, 506},
                             {"3d_material_edges", &fMaterialEdges, 507},
                             {"3d_crease_edges", &fCreaseEdges, 508},
                             {"3d_backface_removal", &fBackfaceRemoval, 512},
                             {"3d_reset_z", &fResetZ, 513}};
    PF_String token;
    // Only the opening token may select the one-line form; a bare number further on is treated as
    // an unknown keyword.
    for (bool first = true;; first = false) {
        if (!ChannelTextIo::ReadWord(stream, &token))
            return Failed(stream, kCodeToken);  // also the data ending before "]"
        const char* t = token.Buffer();
        int mode = 0;
        // The number must span the whole token, because the keys themselves begin with a digit.
        // "1" is used up entirely and becomes the mode, whereas "3d_shading_mode" parses as 3 but
        // stops at the "d" and goes on as a keyword.
        if (first && std::from_chars(t, t + token.Length(), mode).ec == std::errc() &&
            std::from_chars(t, t + token.Length(), mode).ptr == t + token.Length())
            return LoadOneLine(stream, mode);
        // Brackets are not counted, so the first "]" ends the block however many "[" came before
        // it.
        if (std::strcmp(t, "[") == 0)
            continue;
        // An empty token ends the block with success, just as "]" does.
        if (t[0] == '\0' || std::strcmp(t, "]") == 0)
            return true;
        if (t[0] == '#') {
            stream->SkipLine();
            continue;
        }
        bool ok = true, known = true;
        if (std::strcmp(t, "3d_shading_mode") == 0)
            ok = stream->ReadInt(&fShadingMode) || Failed(stream, 502);
        else if (std::strcmp(t, "3d_shading_density") == 0)
            ok = stream->ReadInt(&fShadingDensity) || Failed(stream, 503);
        else if (std::strcmp(t, "3d_shading_color") == 0)
            ok = stream->ReadColor(&fShadingColor) || Failed(stream, 504);
        else if (std::strcmp(t, "3d_crease_angle") == 0)
            ok = stream->ReadFloat(&fCreaseAngle) || Failed(stream, 509);
        else if (std::strcmp(t, "3d_edge_extension") == 0)
            ok = stream->ReadFloat(&fEdgeExtension) || Failed(stream, 510);
        else
            known = false;
        // Runs through the table only for a token the chain above did not match, and setting known
        // stops further comparisons after a hit.
        for (const BoolKey& key : bools)
            if (!known && std::strcmp(t, key.key) == 0) {
                known = true;
                ok = stream->ReadBool(key.field) || Failed(stream, key.code);
            }
        // Tested ahead of ok, which is still true for an unmatched token and would let the loop
        // carry on past it.
        if (!known)
            return ChannelTextIo::UnknownKeyword(stream, t);
        if (!ok)
            return false;
    }
}
