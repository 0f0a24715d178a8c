// The 3D layer in both document forms: the legacy text block with its options
// and mesh sub-blocks, and the JSON keys with the options and mesh objects.
// The whole mesh is stored, so a document never needs its source model again.
#include "mesh3dlayer.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "pf_secureaccess.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <climits>
#include <cstring>

namespace {

// Read errors name the two source files by the names the messages have always printed.
constexpr const char* kLayerSource = "Shared/LibZavo/lib_zavo/mesh3dlayer";
// Failures inside the mesh block print this name with their own code. Load then adds a second
// report under the layer's name, so one bad point gives code 811 and after it 1196.
constexpr const char* kMeshSource = "Shared/LibZavo/lib_zavo/m_mesh3d";

constexpr int kVersionNoNormals = 19;       // and lower: no normal indices, short material lines
constexpr int kVersionOneBasedMaterial = 18;  // and lower: material indices one lower
constexpr int kVersionBookmarks = 38;       // and higher: material lines end with two bookmarks

// Stands in when a mesh block or mesh object holds no edge_width.
constexpr float kDefaultEdgeWidth = 0.004115226f;  // 1/243 of the document height

// Load writes "read || LayerFailed(...)", so the report runs only when the read returned false,
// and its result becomes the outcome of that keyword.
bool LayerFailed(PF_IoStream* stream, int code)
{
    return ChannelTextIo::ReadError(stream, kLayerSource, code);
}

bool MeshFailed(PF_IoStream* stream, int code)
{
    return ChannelTextIo::ReadError(stream, kMeshSource, code);
}

void Text(PF_IoStream* stream, const char* text)
{
    ChannelTextIo::WriteText(stream, text);
}

void Int(PF_IoStream* stream, int value)
{
    ChannelTextIo::WriteInt(stream, value);
}

void StartLine(PF_IoStream* stream, const char* keyword)
{
    ChannelTextIo::WriteIndent(stream);
    Text(stream, keyword);
}

// Red, green, blue, alpha as whole numbers with blanks between them and none after the last; the
// caller adds the separator or the line end. The int array makes the channels print as numbers
// whatever type the colour stores them in.
void Colour(PF_IoStream* stream, const rgb_color& c)
{
    const int components[] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) {
        if (i)
            Text(stream, " ");
        Int(stream, components[i]);
    }
}

// One whole line of a list: indentation, the values with single blanks between them, a line break.
// The points, normals and texture points of the mesh block are all written through it.
void Floats(PF_IoStream* stream, std::initializer_list<float> values)
{
    ChannelTextIo::WriteIndent(stream);
    bool first = true;
    for (float v : values) {
        if (!first)
            Text(stream, " ");
        first = false;
        ChannelTextIo::WriteFloat(stream, v);
    }
    Text(stream, "\n");
}

void Bool(PF_IoStream* stream, bool value)
{
    Text(stream, value ? "true" : "false");
}

// A fresh material with its map state cleared, as each read one starts.
std::unique_ptr<M_Material3D> ReadMaterialStart()
{
    auto material = std::make_unique<M_Material3D>();
    material->ResetMaps();
    return material;
}

// After reading: the maps are looked for where they may have moved.
void FinishMaterial(M_Material3D& material, const char* basePath, ZavoDoc* doc)
{
    // Both paths get their final value before the texture is released, so nothing loaded from a
    // path as it was stored stays with the material.
    ZavoGlobals::LocateMissingMedia(material.lua_texturePath, basePath, doc);
    ZavoGlobals::LocateMissingMedia(material.lua_opacityPath, basePath, doc);
    material.ReleaseTexture();
}

// Zero corners mark a face not read yet. A JSON face without "numP" keeps the zero, and the
// exporters write only faces of three or four corners.
M_Face3D BlankFace()
{
    M_Face3D face;
    face.numP = 0;
    return face;
}

}  // namespace

// The path of the document file itself, not of its folder, from which moved maps and models are
// searched. A stream that is no disk file falls back to the path of the layer's document, and
// without a document the result is empty.
PF_String Mesh3DLayer::LegacyBasePath(PF_IoStream* stream) const
{
    if (stream->IsDiskFile())
        return PF_String(stream->Path());
    return fDoc ? PF_String(fDoc->Path()) : PF_String();
}

// ---- Legacy writing ------------------------------------------------------------------------

void Mesh3DLayer::Save(PF_IoStream* stream)
{
    StartLine(stream, "{\n");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    Text(stream, "\n");
    // A line starting with "#" is a remark to Load, which skips the rest of it; the text can
    // change without touching the format.
    StartLine(stream, "### mesh3d layer values\n");
    StartLine(stream, "external_model ");
    stream->WritePath(fSourceMeshPath.Buffer());
    Text(stream, "\n");
    StartLine(stream, "3d_options \n");
    f3DOptions.Save(stream);
    StartLine(stream, "edge_offset ");
    ChannelTextIo::WriteFloat(stream, fEdgeOffset);
    Text(stream, "\n");
    SaveMeshBlock(stream);
    ChannelTextIo::LevelDown(stream);
    StartLine(stream, "}\n");
}

// Lists are written as a keyword with its count and then one entry a line. Entries carry no index:
// their position is the number that faces use, so the order of the mesh's lists must be kept.
// Edges are not written; LoadMeshBlock builds them again from the faces.
void Mesh3DLayer::SaveMeshBlock(PF_IoStream* stream)
{
    const int version = stream->fVersion;
    StartLine(stream, "mesh\n");
    StartLine(stream, "[\n");
    ChannelTextIo::LevelUp(stream);
    StartLine(stream, "default_color ");
    Colour(stream, fMesh.DefaultColor());
    Text(stream, "\n");
    StartLine(stream, "edge_color ");
    Colour(stream, fMesh.DefaultEdgeColor());
    Text(stream, "\n");
    StartLine(stream, "edge_width ");
    ChannelTextIo::WriteFloat(stream, fMesh.DefaultEdgeWidth());
    Text(stream, "\n");
    StartLine(stream, "clockwise ");
    Bool(stream, fMesh.fClockwise);
    Text(stream, "\n");
    // Leaves the stream one level deeper for the entries, so every call needs a LevelDown after
    // its list, an empty list included.
    auto count = [stream](const char* keyword, int n) {
        StartLine(stream, keyword);
        Int(stream, n);
        Text(stream, "\n");
        ChannelTextIo::LevelUp(stream);
    };
    count("points ", fMesh.CountPoints());
    for (const PF_Vector3& p : fMesh.fPoints)
        Floats(stream, {p.x, p.y, p.z});
    ChannelTextIo::LevelDown(stream);
    count("normals ", fMesh.CountNormals());
    for (const PF_Vector3& n : fMesh.fNormals)
        Floats(stream, {n.x, n.y, n.z});
    ChannelTextIo::LevelDown(stream);
    count("texture_points ", fMesh.CountTexturePoints());
    for (const PF_Vector2& t : fMesh.fTexturePoints)
        Floats(stream, {t.x, t.y});
    ChannelTextIo::LevelDown(stream);
    count("materials ", fMesh.CountMaterials());
    for (const auto& material : fMesh.fMaterials) {
        ChannelTextIo::WriteIndent(stream);
        // The name is quoted because it may hold blanks, which would otherwise split it into
        // several words when the line is read back.
        stream->WriteQuoteString(material->name.Buffer());
        Text(stream, " ");
        Bool(stream, material->selected);
        Text(stream, " ");
        Colour(stream, material->color);
        Text(stream, " ");
        Bool(stream, material->drawEdges);
        Text(stream, " ");
        Colour(stream, material->edgeColor);
        Text(stream, " ");
        ChannelTextIo::WriteFloat(stream, material->edgeWidth);
        Text(stream, " ");
        stream->WritePath(material->lua_texturePath.Buffer());
        Text(stream, " ");
        stream->WritePath(material->lua_opacityPath.Buffer());
        // The places of two sandbox bookmarks, which are never written.
        if (version >= kVersionBookmarks)
            Text(stream, " \"\" \"\"");
        Text(stream, " \n");
    }
    ChannelTextIo::LevelDown(stream);
    count("faces ", fMesh.CountFaces());
    for (const M_Face3D& f : fMesh.fFaces) {
        // Fourteen numbers without names: the corner count, four points, four normals, four
        // texture points and the material. The order must match fields13 in LoadMeshBlock;
        // swapping two entries here would still load, but with the wrong meaning.
        const int values[] = {f.numP, f.p1, f.p2, f.p3, f.p4, f.n1, f.n2, f.n3, f.n4, f.t1, f.t2, f.t3, f.t4, f.matID};
        ChannelTextIo::WriteIndent(stream);
        for (size_t i = 0; i < std::size(values); ++i) {
            if (i)
                Text(stream, " ");
            Int(stream, values[i]);
        }
        Text(stream, "\n");
    }
    ChannelTextIo::LevelDown(stream);
    // The level before was that of the faces; this one closes the block itself, so that the
    // bracket stands under its opening one.
    ChannelTextIo::LevelDown(stream);
    StartLine(stream, "]\n");
}

// ---- Legacy reading ------------------------------------------------------------------------

bool Mesh3DLayer::Load(PF_IoStream* stream)
{
    // Worked out once before reading, since the materials inside the mesh block need it as well as
    // the source model after the loop.
    const PF_String basePath = LegacyBasePath(stream);
    PrepGenerics();
    ClearActions();
    // The former source is let go before anything is read, so a block without "external_model"
    // leaves the layer without a source instead of with the one it had.
    DropSourceMeshAccess();
    fSourceMeshPath = PF_Path();
    PF_String token;
    for (;;) {
        // The data ending before the closing brace is a block cut short.
        if (!ChannelTextIo::ReadWord(stream, &token))
            return LayerFailed(stream, 1158);
        const char* t = token.Buffer();
        // An opening brace is passed over wherever it comes, so the block loads whether or not the
        // caller has already read it.
        if (std::strcmp(t, "{") == 0)
            continue;
        // An empty word ends the block like the closing brace and counts as success; only a failed
        // ReadWord is reported as a block cut short.
        if (t[0] == '\0' || std::strcmp(t, "}") == 0)
            break;
        if (t[0] == '#') {
            stream->SkipLine();
            continue;
        }
        bool ok = true;
        if (std::strcmp(t, "external_model") == 0) {
            ok = stream->ReadPath(&fSourceMeshPath, false) || LayerFailed(stream, 1172);
        } else if (std::strcmp(t, "3d_options") == 0) {
            ok = f3DOptions.Load(stream) || LayerFailed(stream, 1179);
        } else if (std::strcmp(t, "edge_offset") == 0) {
            ok = stream->ReadFloat(&fEdgeOffset) || LayerFailed(stream, 1183);
        } else if (std::strcmp(t, "reset_z") == 0) {
            // Nothing uses this value any more, but it must still be read: left in the stream, it
            // would be taken for the next keyword.
            bool ignored = false;
            ok = stream->ReadBool(&ignored) || LayerFailed(stream, 1184);
        } else if (std::strcmp(t, "mesh") == 0) {
            ok = LoadMeshBlock(stream, basePath.Buffer()) || LayerFailed(stream, 1196);
        } else {
            // Keywords not known here belong to the data common to all layers. When LoadGeneric
            // returns false the load ends without a layer error code being added.
            ok = LoadGeneric(stream, t);
        }
        if (!ok)
            return false;
    }
    const std::string extension = SourceExtension();
    // Two kinds of source are opened again although the mesh was stored: kx3 and kxz at any
    // version, and OBJ models in documents of version 19 or lower. An OBJ layer of version 20
    // keeps the mesh just read. This has to follow the loop, which reads both the path and the
    // stored mesh.
    const bool scene = extension == "kx3" || extension == "kxz";
    const bool oldObj = extension == "obj" && stream->fVersion <= kVersionNoNormals;
    if (!fSourceMeshPath.IsEmpty() && (scene || oldObj)) {
        ZavoGlobals::LocateMissingMedia(fSourceMeshPath, basePath.Buffer(), fDoc);
        // The name passed lies in a temporary string that lives until the call returns, so it
        // stays readable even if the call assigns fSourceMeshPath.
        SetSourceMesh(PF_String(fSourceMeshPath).Buffer(), true);
    }
    // Set after the loop so that no value read from the block can turn it on again for an old
    // document.
    if (stream->fVersion <= kVersionNoNormals)
        fScaleCompensation = false;
    return true;
}

// Reads what SaveMeshBlock writes, and the shorter lines of older versions. Keywords may come in
// any order, because faces are checked against the other lists only at the end. The first failed
// read returns false and leaves the mesh partly filled, without its edge list.
bool Mesh3DLayer::LoadMeshBlock(PF_IoStream* stream, const char* basePath)
{
    const int version = stream->fVersion;
    // Gathered in locals and handed to the mesh after the loop, so a missing keyword gives opaque
    // white faces, black edges and the default width, not the values of the mesh held before.
    rgb_color defaultColor{255, 255, 255, 255}, edgeColor{0, 0, 0, 255};
    float edgeWidth = kDefaultEdgeWidth;
    fMesh.Empty(false);
    // The list must start empty: a face's material index counts from the first material read here,
    // and one left over would shift them all.
    fMesh.fMaterials.clear();
    PF_String token;
    auto readCount = [stream](int* n) { return stream->ReadInt(n); };
    for (;;) {
        // Input that ends here is no error yet: Load asks for the next word, gets none and reports
        // code 1158.
        if (!ChannelTextIo::ReadWord(stream, &token))
            break;  // the end of the input ends the block
        const char* t = token.Buffer();
        if (std::strcmp(t, "[") == 0)
            continue;
        if (t[0] == '\0' || std::strcmp(t, "]") == 0)
            break;
        if (t[0] == '#') {
            stream->SkipLine();
            continue;
        }
        int n = 0;
        if (std::strcmp(t, "default_color") == 0) {
            if (!stream->ReadColor(&defaultColor))
                return MeshFailed(stream, 800);
        } else if (std::strcmp(t, "edge_color") == 0) {
            if (!stream->ReadColor(&edgeColor))
                return MeshFailed(stream, 801);
        } else if (std::strcmp(t, "edge_width") == 0) {
            if (!stream->ReadFloat(&edgeWidth))
                return MeshFailed(stream, 802);
        } else if (std::strcmp(t, "clockwise") == 0) {
            if (!stream->ReadBool(&fMesh.fClockwise))
                return MeshFailed(stream, 803);
        } else if (std::strcmp(t, "points") == 0) {
            if (!readCount(&n))
                return MeshFailed(stream, 807);
            // The count only limits the loop and reserves no memory. Zero or a negative count adds
            // nothing, and a count larger than the list fails at the first word that is not a
            // number, or at the end of the data.
            for (int i = 0; i < n; ++i) {
                PF_Vector3 p;
                if (!stream->ReadFloat(&p.x) || !stream->ReadFloat(&p.y) || !stream->ReadFloat(&p.z))
                    return MeshFailed(stream, 811);
                fMesh.AddPoint(p);
            }
        } else if (std::strcmp(t, "normals") == 0) {
            if (!readCount(&n))
                return MeshFailed(stream, 819);
            for (int i = 0; i < n; ++i) {
                PF_Vector3 v;
                if (!stream->ReadFloat(&v.x) || !stream->ReadFloat(&v.y) || !stream->ReadFloat(&v.z))
                    return MeshFailed(stream, 823);
                fMesh.AddNormal(v);
            }
        } else if (std::strcmp(t, "texture_points") == 0) {
            if (!readCount(&n))
                return MeshFailed(stream, 832);
            for (int i = 0; i < n; ++i) {
                PF_Vector2 v;
                if (!stream->ReadFloat(&v.x) || !stream->ReadFloat(&v.y))
                    return MeshFailed(stream, 836);
                fMesh.AddTexturePoint(v);
            }
        } else if (std::strcmp(t, "materials") == 0) {
            if (!readCount(&n))
                return MeshFailed(stream, 844);
            for (int i = 0; i < n; ++i) {
                fMesh.fMaterials.push_back(ReadMaterialStart());
                // The list holds pointers, so this reference stays good while the material is
                // filled in place.
                M_Material3D& m = *fMesh.fMaterials.back();
                PF_String ignored;
                // Up to version 19 a line holds the name, the colour and the texture path. From 20
                // it also has the selection, the three edge values and the opacity path, and from
                // 38 two more quoted strings. Fields missing from a short line keep the values of
                // a new material. Once ok is false the remaining reads are skipped.
                bool ok = stream->ReadQuoteString(&m.name);
                if (version > kVersionNoNormals)
                    ok = ok && stream->ReadBool(&m.selected);
                ok = ok && stream->ReadColor(&m.color);
                if (version > kVersionNoNormals)
                    ok = ok && stream->ReadBool(&m.drawEdges) && stream->ReadColor(&m.edgeColor) &&
                         stream->ReadFloat(&m.edgeWidth);
                ok = ok && stream->ReadPath(&m.lua_texturePath, false);
                if (version > kVersionNoNormals)
                    ok = ok && stream->ReadPath(&m.lua_opacityPath, false);
                if (version >= kVersionBookmarks)
                    ok = ok && stream->ReadQuoteString(&ignored) && stream->ReadQuoteString(&ignored);
                if (!ok)
                    return MeshFailed(stream, 850);
                FinishMaterial(m, basePath, fDoc);
            }
        } else if (std::strcmp(t, "faces") == 0) {
            if (!readCount(&n))
                return MeshFailed(stream, 857);
            for (int i = 0; i < n; ++i) {
                fMesh.fFaces.push_back(BlankFace());
                // Taken anew for each face, since faces are stored by value and push_back may move
                // the earlier ones.
                M_Face3D& f = fMesh.fFaces.back();
                int* fields13[] = {&f.numP, &f.p1, &f.p2, &f.p3, &f.p4, &f.n1, &f.n2, &f.n3, &f.n4,
                                   &f.t1, &f.t2, &f.t3, &f.t4, &f.matID};
                // Old lines have no normal indices, so their sixth number is t1, where a newer
                // line has n1. The four normal indices are filled by RebuildNormals at the end.
                int* fields10[] = {&f.numP, &f.p1, &f.p2, &f.p3, &f.p4, &f.t1, &f.t2, &f.t3, &f.t4, &f.matID};
                const bool old = version <= kVersionNoNormals;
                int** fields = old ? fields10 : fields13;
                const size_t count = old ? std::size(fields10) : std::size(fields13);
                for (size_t k = 0; k < count; ++k)
                    if (!stream->ReadInt(fields[k]))
                        return MeshFailed(stream, 863);
                // At version 18 or lower a stored -1 means material 0 and a stored 2 means
                // material 3; version 19 has the same short lines but needs no shift. The largest
                // int is left alone, as adding one to it would overflow.
                if (version <= kVersionOneBasedMaterial && f.matID < INT_MAX)
                    ++f.matID;
            }
        } else {
            // A mesh block has no common layer data to fall back on, so a word not listed above
            // ends the load.
            return ChannelTextIo::UnknownKeyword(stream, t);
        }
    }
    // The mesh keeps at least one material, added before the faces are checked, so that index 0
    // names something even when the list was absent or empty.
    if (fMesh.fMaterials.empty())
        fMesh.fMaterials.push_back(std::make_unique<M_Material3D>());
    fMesh.SetDefaultColor(defaultColor);
    fMesh.SetDefaultEdgeColor(edgeColor);
    fMesh.SetDefaultEdgeWidth(edgeWidth);
    // A damaged document may name points, normals or materials that are not there.
    fMesh.DropInvalidFaces();
    // Follows the dropping of faces, so that no edge comes from a face that is gone.
    fMesh.RebuildEdgeList();
    // Old documents may hold normals, but their faces could not name them; they are made from the
    // faces that remain.
    if (version <= kVersionNoNormals)
        fMesh.RebuildNormals(false);
    return true;
}

// ---- JSON ----------------------------------------------------------------------------------

void Mesh3DLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "Mesh3DLayer");
    // The source path is written twice, as a file reference and as a plain path. LoadSelf takes
    // the reference first and turns to the path only when that gives nothing.
    writer.writeKey("external_model_fileref");
    writer.writePath(fSourceMeshPath);
    writer.writeValue("external_model_path", fSourceMeshPath);
    writer.writeKey("3d_options");
    f3DOptions.Save(writer);
    writer.writeValue("edge_offset", fEdgeOffset);
    writer.writeKey("mesh");
    SaveMeshObject(writer);
}

// The same data as the text block, but with named fields, without counts and without any
// dependence on a version. The order inside the arrays still matters, as faces name points,
// normals, texture points and materials by position.
void Mesh3DLayer::SaveMeshObject(ZavoDocWriter& writer)
{
    writer.startObject();
    writer.writeValue("type", "Mesh3D");
    writer.writeValue("default_color", fMesh.DefaultColor());
    writer.writeValue("edge_color", fMesh.DefaultEdgeColor());
    writer.writeValue("edge_width", fMesh.DefaultEdgeWidth());
    writer.writeValue("clockwise", fMesh.fClockwise);
    auto vectors = [&writer](const char* key, const std::vector<PF_Vector3>& list) {
        writer.writeKey(key);
        writer.startArray();
        for (const PF_Vector3& v : list) {
            writer.startObject();
            writer.writeValue("x", v.x);
            writer.writeValue("y", v.y);
            writer.writeValue("z", v.z);
            writer.endObject();
        }
        writer.endArray();
    };
    vectors("points", fMesh.fPoints);
    vectors("normals", fMesh.fNormals);
    writer.writeKey("texture_points");
    writer.startArray();
    for (const PF_Vector2& t : fMesh.fTexturePoints) {
        writer.startObject();
        writer.writeValue("x", t.x);
        writer.writeValue("y", t.y);
        writer.endObject();
    }
    writer.endArray();
    writer.writeKey("materials");
    writer.startArray();
    for (const auto& m : fMesh.fMaterials) {
        writer.startObject();
        writer.writeValue("type", "Material3D");
        writer.writeValue("name", m->name.Buffer());
        writer.writeValue("selected", m->selected);
        writer.writeValue("color", m->color);
        writer.writeValue("draw_edges", m->drawEdges);
        writer.writeValue("edge_color", m->edgeColor);
        writer.writeValue("edge_width", m->edgeWidth);
        writer.writeKey("lua_texture_fileref");
        writer.writePath(m->lua_texturePath);
        writer.writeValue("lua_texture_path", m->lua_texturePath);
        writer.writeKey("lua_opacity_fileref");
        writer.writePath(m->lua_opacityPath);
        writer.writeValue("lua_opacity_path", m->lua_opacityPath);
        writer.endObject();
    }
    writer.endArray();
    writer.writeKey("faces");
    writer.startArray();
    for (const M_Face3D& f : fMesh.fFaces) {
        writer.startObject();
        writer.writeValue("type", "Face3D");
        // These keys must stay the same as in the table of LoadMeshObject: a key renamed on one
        // side only would leave that field of every face unread.
        const std::pair<const char*, int> fields[] = {
            {"numP", f.numP}, {"p1", f.p1}, {"p2", f.p2}, {"p3", f.p3}, {"p4", f.p4}, {"n1", f.n1}, {"n2", f.n2},
            {"n3", f.n3},     {"n4", f.n4}, {"t1", f.t1}, {"t2", f.t2}, {"t3", f.t3}, {"t4", f.t4}, {"matID", f.matID}};
        for (const auto& [key, value] : fields)
            writer.writeValue(key, value);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

// Returns true even when keys are absent or a read gives nothing; unlike Load, it has no error
// codes of its own.
bool Mesh3DLayer::LoadSelf(const ZavoDocReader& reader)
{
    const PF_String basePath = MediaSearchDocumentPath(reader.fDocPath);
    DropSourceMeshAccess();
    fSourceMeshPath = PF_Path();
    // The second read runs only if the first returned false, so a usable file reference is never
    // replaced by the plain path.
    if (reader.readPath("external_model_fileref", fSourceMeshPath, false, false) ||
        reader.readValue("external_model_path", fSourceMeshPath, false, false)) {
        // Sandbox bookmarks of older files: there is no sandbox to resolve them in.
        PF_String bookmark;
        reader.readValue("external_model_bookmark", bookmark, false);
    }
    reader.readObject("3d_options", false, [&] { f3DOptions.Load(reader); });
    reader.readValue("edge_offset", fEdgeOffset, false);
    reader.readObject("mesh", false, [&] { LoadMeshObject(reader, basePath.Buffer()); });
    const std::string extension = SourceExtension();
    // Here such a source is only looked for, not opened again as in Load: the mesh stays as the
    // JSON gave it.
    if (extension == "kx3" || extension == "kxz")
        ZavoGlobals::LocateMissingMedia(fSourceMeshPath, basePath.Buffer(), fDoc);
    return true;
}

// The JSON counterpart of LoadMeshBlock. It knows one form only: material indices are taken as
// stored and normals are not rebuilt.
void Mesh3DLayer::LoadMeshObject(const ZavoDocReader& reader, const char* basePath)
{
    rgb_color defaultColor{255, 255, 255, 255}, edgeColor{0, 0, 0, 255};
    float edgeWidth = kDefaultEdgeWidth;
    fMesh.Empty(false);
    fMesh.fMaterials.clear();
    reader.readValue("default_color", defaultColor, false);
    reader.readValue("edge_color", edgeColor, false);
    reader.readValue("edge_width", edgeWidth, false);
    reader.readValue("clockwise", fMesh.fClockwise, false);
    // All three numbers or none: an entry with x 1 and y 2 but no z becomes (0, 0, 0), not (1, 2,
    // 0).
    auto vector3 = [&reader](PF_Vector3* v) {
        PF_Vector3 read;
        *v = reader.readValue("x", read.x, false) && reader.readValue("y", read.y, false) &&
                     reader.readValue("z", read.z, false)
                 ? read
                 : PF_Vector3(0.0f, 0.0f, 0.0f);
    };
    // Every entry adds a point, even an incomplete one. Leaving out entry 3 would move the later
    // ones down, and a face naming point 4 would get what was stored as point 5.
    reader.readArray("points", false, [&](int) {
        PF_Vector3 p;
        reader.readObject(false, [&] { vector3(&p); });
        fMesh.AddPoint(p);
    });
    reader.readArray("normals", false, [&](int) {
        PF_Vector3 n;
        reader.readObject(false, [&] { vector3(&n); });
        fMesh.AddNormal(n);
    });
    reader.readArray("texture_points", false, [&](int) {
        // Stays at zero unless both numbers are read, so a damaged entry still takes its place in
        // the list.
        PF_Vector2 t(0.0f, 0.0f);
        reader.readObject(false, [&] {
            PF_Vector2 read;
            if (reader.readValue("x", read.x, false) && reader.readValue("y", read.y, false))
                t = read;
        });
        fMesh.AddTexturePoint(t);
    });
    reader.readArray("materials", false, [&](int) {
        fMesh.fMaterials.push_back(ReadMaterialStart());
        M_Material3D& m = *fMesh.fMaterials.back();
        reader.readObject(false, [&] {
            reader.readValue("name", m.name, false);
            reader.readValue("selected", m.selected, false);
            reader.readValue("color", m.color, false);
            reader.readValue("draw_edges", m.drawEdges, false);
            reader.readValue("edge_color", m.edgeColor, false);
            reader.readValue("edge_width", m.edgeWidth, false);
            // The same order of choice as for the source model: the file reference first, the
            // plain path only when it gave nothing.
            if (!reader.readPath("lua_texture_fileref", m.lua_texturePath, false, false))
                reader.readValue("lua_texture_path", m.lua_texturePath, false, false);
            if (!reader.readPath("lua_opacity_fileref", m.lua_opacityPath, false, false))
                reader.readValue("lua_opacity_path", m.lua_opacityPath, false, false);
            PF_String bookmark;
            reader.readValue("lua_texture_bookmark", bookmark, false);
            reader.readValue("lua_opacity_bookmark", bookmark, false);
        });
        // Runs after the whole object is read, when both map paths are known whatever the order of
        // the keys.
        FinishMaterial(m, basePath, fDoc);
    });
    reader.readArray("faces", false, [&](int) {
        fMesh.fFaces.push_back(BlankFace());
        M_Face3D& f = fMesh.fFaces.back();
        reader.readObject(false, [&] {
            const std::pair<const char*, int*> fields[] = {
                {"numP", &f.numP}, {"p1", &f.p1}, {"p2", &f.p2}, {"p3", &f.p3}, {"p4", &f.p4},
                {"n1", &f.n1},     {"n2", &f.n2}, {"n3", &f.n3}, {"n4", &f.n4}, {"t1", &f.t1},
                {"t2", &f.t2},     {"t3", &f.t3}, {"t4", &f.t4}, {"matID", &f.matID}};
            // A key that is absent leaves the blank face's value for that field alone; the others
            // are still read.
            for (const auto& [key, field] : fields)
                reader.readValue(key, *field, false);
        });
    });
    if (fMesh.fMaterials.empty())
        fMesh.fMaterials.push_back(std::make_unique<M_Material3D>());
    fMesh.SetDefaultColor(defaultColor);
    fMesh.SetDefaultEdgeColor(edgeColor);
    fMesh.SetDefaultEdgeWidth(edgeWidth);
    fMesh.DropInvalidFaces();
    fMesh.RebuildEdgeList();
}
