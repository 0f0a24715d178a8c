// The 3D layer's OBJ (with an MTL library beside it) and POV-Ray writers.
// Several layers share one file: the export message carries the library path
// and the index bases from layer to layer. Points and normals are written in
// document space at the export frame.
#include "mesh3dlayer.h"

#include "channeltextio.h"
#include "mesh3dlayer_pipeline_p.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_iostream.h"
#include "pf_message.h"
#include "pf_regularfile.h"
#include "zavodoc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <strings.h>

namespace {

int MessageInt(PF_Message& message, const char* key, int absent)
{
    int value = absent;
    return message.Get(key, &value) ? value : absent;
}

void SetMessageInt(PF_Message& message, const char* key, int value)
{
    message.Set(key, value);
}

void Text(PF_IoStream* stream, const char* text)
{
    ChannelTextIo::WriteText(stream, text);
}

void Text(PF_IoStream* stream, const std::string& text)
{
    ChannelTextIo::WriteText(stream, text.c_str());
}

// "%f" in the C locale, whatever the process locale. POV-Ray reads no NaN or
// infinity (a script or a damaged model may leave one in a point): those are 0.
std::string Fixed(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", std::isfinite(value) ? static_cast<double>(value) : 0.0);
    for (char* c = buffer; *c; ++c)
        if (*c == ',')
            *c = '.';
    return buffer;
}

// The MTL library beside an OBJ file: its extension changed to "mtl", or
// ".mtl" added to a name without one. Only the file name is looked at, so a
// dot in a folder name never cuts the path. An OBJ file that is itself named
// ".mtl" gets its library beside it under its whole name and ".mtl", so that
// the library never replaces the OBJ file. A line break in the file name
// becomes a blank: the "mtllib" line must name the library on one line.
PF_Path LibraryPathFor(const char* objPath)
{
    std::string path(objPath);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        path.erase(dot);
    const auto name = path.begin() + static_cast<std::ptrdiff_t>(slash == std::string::npos ? 0 : slash + 1);
    std::replace_if(name, path.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    path += ".mtl";
    if (path == objPath)
        path += ".mtl";
    return PF_Path(path.c_str());
}

// The library's name as the OBJ file names it: relative to the OBJ's folder,
// where the library lies, whether the path has folders or is a bare name.
std::string NameInFolder(const PF_Path& path)
{
    const std::string text(path.Buffer());
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

enum class LibraryWrite { kReplace, kAppend };

// The library written so far by the layers before; a FIFO or folder put in
// its place is not waited on.
std::string ReadLibrary(const char* path)
{
    std::string text;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(PF_RegularFile::OpenForReading(path), std::fclose);
    if (!file)
        return text;
    char buffer[65536];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        text.append(buffer, read);
    return text;
}

// Writes the library as every save is written: into a new file beside it that
// replaces it only when every write succeeded, so a full disk leaves the old
// library whole (and shows the save-error alert). Later layers of one export
// append by rewriting the library with their materials added. Empty on
// success, else why the library could not be written.
PF_String WriteMaterialLibrary(const char* path, const std::string& materials, LibraryWrite how)
{
    std::string text = how == LibraryWrite::kAppend ? ReadLibrary(path) : std::string();
    text += materials;
    PF_FileStream file;
    if (file.Open(path, "wb") != 0)
        return PF_String("Could not write the file ") + path;
    const bool written = file.WriteBytes(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    PF_Error* rawError = nullptr;
    const bool closed = file.Close(&rawError);
    const std::unique_ptr<PF_Error> error(rawError);
    if (closed && written)
        return PF_String();
    return error ? error->Reason() : PF_String("Could not write the file ") + path;
}

// The first library that could not be written is kept in the export message
// for the caller to report: the OBJ text itself may well have been written.
void NoteLibraryFailure(PF_Message& message, const PF_String& reason)
{
    if (!reason.IsEmpty() && !message.HasKey(Mesh3DLayer::kLibraryErrorKey))
        message.Set(Mesh3DLayer::kLibraryErrorKey, reason.Buffer());
}

// POV-Ray scene text: lines at the stream's indentation, blocks one level deeper.
class PovWriter {
public:
    explicit PovWriter(PF_IoStream* stream) : fStream(stream) {}
    void Line(const std::string& text, bool separator = false)
    {
        ChannelTextIo::WriteIndent(fStream);
        Text(fStream, text);
        Text(fStream, separator ? ",\n" : "\n");
    }
    void Open(const char* name)
    {
        Line(std::string(name) + " {");
        ChannelTextIo::LevelUp(fStream);
    }
    void Close(bool separator = false)
    {
        ChannelTextIo::LevelDown(fStream);
        Line("}", separator);
    }

private:
    PF_IoStream* fStream;
};

// A texture map's file name for a quoted POV-Ray string: names holding a
// quote or a backslash (which could end the string and inject scene code),
// a control character such as a line break (which no string may hold) or a
// byte outside ASCII (POV-Ray replaces it, then cannot open the file and
// renders nothing at all) are not written.
bool SafeQuotedName(const PF_String& name)
{
    for (const char* c = name.Buffer(); *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '\\')
            return false;
    }
    return true;
}

// Whether POV-Ray can read a texture map of this file name: it tells the kind
// of an image by its extension and refuses the whole scene for any other
// (a movie, or a picture kind it does not read), so such a map is left out.
bool PovReadsImageKind(const PF_String& name)
{
    static const char* const kKinds[] = {"bmp", "exr", "gif", "hdr", "iff", "jpeg", "jpg",
                                         "pgm", "png", "ppm", "tga", "tif", "tiff"};
    const char* dot = std::strrchr(name.Buffer(), '.');
    if (!dot)
        return true;  // POV-Ray reads a name without one as a PNG picture
    for (const char* kind : kKinds)
        if (strcasecmp(dot + 1, kind) == 0)
            return true;
    return false;
}

// Whether a map is an existing file in another folder than the file that
// names it, which finds a bare file name only beside itself.
bool LiesElsewhere(const PF_Path& map, const char* namingFile)
{
    const char* path = map.Buffer();
    return path[0] == '/' && PF_RegularFile::Exists(path) &&
           std::strcmp(map.Parent().Buffer(), PF_Path(namingFile).Parent().Buffer()) != 0;
}

// How the scene names a texture map: POV-Ray looks for a name without folders
// only in the folder it runs in, and refuses the whole scene when the file is
// not there. A map beside the scene (or written into no file) keeps its bare
// name; an existing map elsewhere is named by its whole path when that can be
// quoted.
std::string PovTextureReference(const PF_Path& texture, const PF_String& name, PF_IoStream* stream)
{
    const char* path = texture.Buffer();
    if (!stream->IsDiskFile() || !LiesElsewhere(texture, stream->Path()))
        return name.Buffer();
    return SafeQuotedName(PF_String(path)) ? path : name.Buffer();
}

// A name on one line of OBJ or MTL text: a line break in a layer's, a
// material's or a file's name would start a record of its own.
std::string OneLine(const char* name)
{
    std::string text(name);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// How a material library names a map: readers look for a bare file name
// beside the library, so a map in another folder is named by its whole path.
std::string LibraryMapReference(const PF_Path& map, const char* library)
{
    return OneLine(LiesElsewhere(map, library) ? map.Buffer() : map.Name().Buffer());
}

// A face the writers can write: three or four corners, each naming a point (a
// script's RemovePoint leaves -1 in the faces that used the point).
bool WritableFace(const M_Face3D& face, int points)
{
    if (face.numP != 3 && face.numP != 4)
        return false;
    for (int k = 0; k < face.numP; ++k)
        if (face.Point(k) < 0 || face.Point(k) >= points)
            return false;
    return true;
}

}  // namespace

// The full transform at the export frame, and the bones that move the points.
void Mesh3DLayer::ExportTransform(PF_Matrix* full, BoneDeformation* bones)
{
    ZavoLayer* source = NameSource();
    ZavoDoc* doc = source->Doc();
    const int frame = doc ? doc->CurrentFrame() : source->EvaluatedDocFrame();
    source->GetFullTransform(frame, full, doc);
    BeginBoneDeformation(bones, doc, frame, fOwner ? frame : LayerToDocFrame(CurFrame()));
}

PF_Vector3 Mesh3DLayer::ExportPoint(const PF_Matrix& full, const BoneDeformation& bones, const PF_Vector3& p) const
{
    PF_Vector3 q = bones.Apply(p);
    full.Transform(q);
    return q;
}

// Normals turn with the inverse transpose of the transform's linear part, so
// that they stay square to the faces of a layer squashed on one axis or
// sheared: its cofactors, with the sign of its determinant so that a mirrored
// layer's normals keep facing out. In double, where a layer scaled far up has
// the squares of its products.
PF_Vector3 Mesh3DLayer::ExportNormal(const PF_Matrix& full, const PF_Vector3& n) const
{
    struct Column {
        double x, y, z;
    };
    const auto cross = [](const Column& a, const Column& b) {
        return Column{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    const float* m = full.m;
    const Column a{m[0], m[1], m[2]}, b{m[4], m[5], m[6]}, c{m[8], m[9], m[10]};
    const Column bc = cross(b, c), ca = cross(c, a), ab = cross(a, b);
    const double facing = a.x * bc.x + a.y * bc.y + a.z * bc.z < 0.0 ? -1.0 : 1.0;
    const double x = facing * (n.x * bc.x + n.y * ca.x + n.z * ab.x);
    const double y = facing * (n.x * bc.y + n.y * ca.y + n.z * ab.y);
    const double z = facing * (n.x * bc.z + n.y * ca.z + n.z * ab.z);
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0) || !std::isfinite(length))
        return PF_Vector3(0.0f, 0.0f, 1.0f);
    return PF_Vector3(static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length));
}

// Layer (or owner) name, "_", material name, without spaces or tabs (the OBJ
// reader takes a tab for a space, the MTL reader does not, so a tab would part
// a face from its material).
std::string Mesh3DLayer::MaterialExportName(int i)
{
    M_Material3D* material = i < fMesh.CountMaterials() ? fMesh.Material(i) : nullptr;
    std::string name = OneLine(NameSource()->Name()) + "_" + OneLine(material ? material->name.Buffer() : "");
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }), name.end());
    return name;
}

// The export names of this layer's materials, each one unused so far in the
// export: a reader gives every face the first material of its name, so a
// second layer of the same name, or two materials whose names differ only in
// blanks, would take the other's colour and maps. A name already given gets
// "_2", "_3" and so on. The names given stay in the export message.
std::vector<std::string> Mesh3DLayer::UniqueMaterialExportNames(PF_Message& message)
{
    constexpr const char* kNamesKey = "mtlNames";
    const std::string given(message.GetString(kNamesKey).Buffer());
    std::unordered_set<std::string> used;
    for (size_t start = 0, end; start < given.size(); start = end + 1) {
        end = std::min(given.find('\n', start), given.size());
        used.insert(given.substr(start, end - start));
    }
    std::vector<std::string> names;
    std::string all = given;
    for (int i = 0; i < fMesh.CountMaterials(); ++i) {
        const std::string base = MaterialExportName(i);
        std::string name = base;
        for (int n = 2; !used.insert(name).second; ++n)
            name = base + "_" + std::to_string(n);
        all += name + "\n";
        names.push_back(std::move(name));
    }
    message.Set(kNamesKey, all.c_str());
    return names;
}

// This layer's materials in MTL form, for the library at `library`.
std::string Mesh3DLayer::MaterialLibraryText(const std::vector<std::string>& names, const char* library)
{
    std::string text;
    for (int i = 0; i < fMesh.CountMaterials(); ++i) {
        const M_Material3D& m = *fMesh.Material(i);
        text += "newmtl " + names[static_cast<size_t>(i)] + "\nNs 100\nKa 0 0 0\nKs 1 1 1\nKd " +
                Fixed(m.color.r / 255.0f) + " " + Fixed(m.color.g / 255.0f) + " " + Fixed(m.color.b / 255.0f) + "\n";
        if (!m.lua_texturePath.IsEmpty())
            text += "map_Kd " + LibraryMapReference(m.lua_texturePath, library) + "\n";
        if (!m.lua_opacityPath.IsEmpty())
            text += "map_D " + LibraryMapReference(m.lua_opacityPath, library) + "\n";
    }
    return text;
}

void Mesh3DLayer::ExportOBJ(PF_IoStream* stream, PF_Message& message)
{
    const std::vector<std::string> names = UniqueMaterialExportNames(message);
    PF_String shared;
    if (message.Get("mtlPath", &shared)) {
        if (!shared.IsEmpty())
            NoteLibraryFailure(message, WriteMaterialLibrary(shared.Buffer(), MaterialLibraryText(names, shared.Buffer()),
                                                             LibraryWrite::kAppend));
    } else if (stream->IsDiskFile()) {
        const PF_Path path = LibraryPathFor(stream->Path());
        message.Set("mtlPath", path.Buffer());
        NoteLibraryFailure(message, WriteMaterialLibrary(path.Buffer(), MaterialLibraryText(names, path.Buffer()),
                                                         LibraryWrite::kReplace));
        Text(stream, "mtllib ");
        Text(stream, NameInFolder(path));
        Text(stream, "\n");
    }
    // A layer before this one in the file left its last material current, as
    // readers keep it across groups: this layer's first faces name theirs even
    // when it is the default.
    const bool afterOtherLayers = message.HasKey("ptBase");
    const int ptBase = MessageInt(message, "ptBase", 1);
    const int normBase = MessageInt(message, "normBase", 1);
    const int texBase = MessageInt(message, "texBase", 1);
    PF_Matrix full;
    BoneDeformation bones;
    ExportTransform(&full, &bones);
    // Normals do not follow the bones: with a skeleton none are written and
    // the faces name none.
    const int normals = bones.skeleton ? 0 : fMesh.CountNormals();
    auto number = [stream](float v) {
        Text(stream, " ");
        stream->WriteFloat(v);
    };
    Text(stream, "g ");
    Text(stream, OneLine(NameSource()->Name()));
    Text(stream, "\n");
    for (const PF_Vector3& p : fMesh.fPoints) {
        const PF_Vector3 q = ExportPoint(full, bones, p);
        Text(stream, "v");
        number(q.x), number(q.y), number(q.z);
        Text(stream, "\n");
    }
    EndBoneDeformation(&bones);
    for (int i = 0; i < normals; ++i) {
        const PF_Vector3 d = ExportNormal(full, fMesh.fNormals[static_cast<size_t>(i)]);
        Text(stream, "vn");
        number(d.x), number(d.y), number(d.z);
        Text(stream, "\n");
    }
    // Stored v grows downwards; OBJ's grows upwards.
    for (const PF_Vector2& t : fMesh.fTexturePoints) {
        Text(stream, "vt");
        number(t.x), number(1.0f - t.y);
        Text(stream, "\n");
    }
    int previous = afterOtherLayers ? INT_MIN : -1;
    const int texturePoints = fMesh.CountTexturePoints();
    for (const M_Face3D& f : fMesh.fFaces) {
        if (!WritableFace(f, fMesh.CountPoints()))
            continue;
        if (f.matID != previous) {
            Text(stream, "usemtl ");
            // A material index past the list names the first material.
            const bool listed = f.matID >= 0 && f.matID < static_cast<int>(names.size());
            Text(stream, listed ? names[static_cast<size_t>(f.matID)] : names.empty() ? MaterialExportName(0) : names[0]);
            Text(stream, "\n");
            previous = f.matID;
        }
        Text(stream, "f");
        const bool textured = f.t1 >= 0;
        for (int k = 0; k < f.numP; ++k) {
            std::string corner = " " + std::to_string(ptBase + f.Point(k));
            const int n = f.NormalIndex(k);
            const int t = f.TextureIndex(k);
            if (textured)
                corner += "/" + (t >= 0 && t < texturePoints ? std::to_string(texBase + t) : std::string());
            // A corner without a normal names none (an index of its own would name the wrong one).
            if (n >= 0 && n < normals)
                corner += (textured ? "/" : "//") + std::to_string(normBase + n);
            Text(stream, corner);
        }
        Text(stream, "\n");
    }
    SetMessageInt(message, "ptBase", ptBase + fMesh.CountPoints());
    SetMessageInt(message, "normBase", normBase + normals);
    SetMessageInt(message, "texBase", texBase + fMesh.CountTexturePoints());
}

void Mesh3DLayer::ExportPOV(PF_IoStream* stream, PF_Message& message)
{
    const int ptBase = MessageInt(message, "ptBase", 0);
    const int normBase = MessageInt(message, "normBase", 0);
    const int texBase = MessageInt(message, "texBase", 0);
    SetMessageInt(message, "ptBase", ptBase + fMesh.CountPoints());
    SetMessageInt(message, "normBase", normBase + fMesh.CountNormals());
    SetMessageInt(message, "texBase", texBase + fMesh.CountTexturePoints());
    // Faces of three and four corners that name their points only; the separators follow the entries written.
    std::vector<const M_Face3D*> faces;
    int triangles = 0;
    for (const M_Face3D& f : fMesh.fFaces)
        if (WritableFace(f, fMesh.CountPoints())) {
            faces.push_back(&f);
            triangles += f.numP == 4 ? 2 : 1;
        }
    // POV-Ray refuses the whole scene for a mesh without points or triangles:
    // a layer with nothing to draw adds nothing to it.
    if (triangles == 0)
        return;
    PF_Matrix full;
    BoneDeformation bones;
    ExportTransform(&full, &bones);
    PovWriter pov(stream);
    auto count = [&pov](int n) { pov.Line(std::to_string(n), true); };
    auto vec3 = [](const PF_Vector3& v) { return "<" + Fixed(v.x) + ", " + Fixed(v.y) + ", " + Fixed(v.z) + ">"; };
    const bool textured = fMesh.CountTexturePoints() > 0;
    auto indexBlock = [&](const char* name, auto entry) {
        pov.Open(name);
        count(triangles);
        for (size_t i = 0; i < faces.size(); ++i) {
            const M_Face3D& f = *faces[i];
            const bool last = i + 1 == faces.size();
            pov.Line(entry(f, 0, 1, 2), f.numP == 4 || !last);
            if (f.numP == 4)
                pov.Line(entry(f, 0, 2, 3), !last);
        }
        pov.Close();
    };

    pov.Open("mesh2");
    pov.Open("vertex_vectors");
    count(fMesh.CountPoints());
    for (int i = 0; i < fMesh.CountPoints(); ++i)
        pov.Line(vec3(ExportPoint(full, bones, fMesh.fPoints[static_cast<size_t>(i)])), i + 1 < fMesh.CountPoints());
    pov.Close();
    EndBoneDeformation(&bones);
    const bool withNormals = !bones.skeleton && fMesh.CountNormals() > 0;
    if (withNormals) {
        pov.Open("normal_vectors");
        count(fMesh.CountNormals());
        for (int i = 0; i < fMesh.CountNormals(); ++i)
            pov.Line(vec3(ExportNormal(full, fMesh.fNormals[static_cast<size_t>(i)])), i + 1 < fMesh.CountNormals());
        pov.Close();
    }
    if (textured) {
        pov.Open("uv_vectors");
        count(fMesh.CountTexturePoints());
        for (int i = 0; i < fMesh.CountTexturePoints(); ++i) {
            const PF_Vector2& t = fMesh.fTexturePoints[static_cast<size_t>(i)];
            pov.Line("<" + Fixed(t.x) + ", " + Fixed(1.0f - t.y) + ">", i + 1 < fMesh.CountTexturePoints());
        }
        pov.Close();
    }
    // A mesh whose materials a script removed gets one texture of the default
    // colour: every face names texture 0, which POV-Ray wants to exist.
    const int textures = std::max(1, fMesh.CountMaterials());
    pov.Open("texture_list");
    count(textures);
    for (int i = 0; i < textures; ++i) {
        const M_Material3D* m = i < fMesh.CountMaterials() ? fMesh.Material(i) : nullptr;
        const PF_String name = m ? m->lua_texturePath.Name() : PF_String();
        const rgb_color colour = m ? m->color : fMesh.DefaultColor();
        pov.Open("texture");
        if (m && !m->lua_texturePath.IsEmpty() && SafeQuotedName(name) && PovReadsImageKind(name))
            pov.Line("pigment { image_map { \"" + PovTextureReference(m->lua_texturePath, name, stream) + "\" } }");
        else
            pov.Line("pigment { color rgb <" + Fixed(colour.r / 255.0f) + ", " + Fixed(colour.g / 255.0f) + ", " +
                     Fixed(colour.b / 255.0f) + "> }");
        pov.Close(i + 1 < textures);
    }
    pov.Close();
    const int materials = fMesh.CountMaterials();
    indexBlock("face_indices", [materials](const M_Face3D& f, int a, int b, int c) {
        const int m = f.matID >= 0 && f.matID < materials ? f.matID : 0;
        return "<" + std::to_string(f.Point(a)) + " " + std::to_string(f.Point(b)) + " " + std::to_string(f.Point(c)) +
               ">, " + std::to_string(m);
    });
    const int normals = fMesh.CountNormals();
    if (withNormals)
        indexBlock("normal_indices", [normals](const M_Face3D& f, int a, int b, int c) {
        // A corner without a normal takes normal 0 so that every index names one.
        auto n = [&](int k) { return f.NormalIndex(k) >= 0 && f.NormalIndex(k) < normals ? f.NormalIndex(k) : 0; };
        return "<" + std::to_string(n(a)) + " " + std::to_string(n(b)) + " " + std::to_string(n(c)) + ">";
    });
    if (textured) {
        const int texturePoints = fMesh.CountTexturePoints();
        indexBlock("uv_indices", [texturePoints](const M_Face3D& f, int a, int b, int c) -> std::string {
            if (f.t1 < 0)
                return "<0 0 0>";
            auto t = [&](int k) { return f.TextureIndex(k) < texturePoints ? std::max(0, f.TextureIndex(k)) : 0; };
            return "<" + std::to_string(t(a)) + " " + std::to_string(t(b)) + " " + std::to_string(t(c)) + ">";
        });
        pov.Line("uv_mapping");
    }
    pov.Close();
}
