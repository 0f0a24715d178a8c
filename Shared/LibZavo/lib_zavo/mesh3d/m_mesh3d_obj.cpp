// Reading Wavefront OBJ files and their MTL material libraries into a mesh:
// points, normals, texture points, faces (polygons fanned into quads from
// their first corner) and materials with colours and map paths. Every other
// keyword is skipped; bad records are skipped and bad faces dropped.
#include "m_mesh3d.h"

#include "m_mesh3d_text_p.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

using namespace mesh3d_text;

namespace {

constexpr int kUnset = -2;        // an index the file never gave, after the shift from 1-based
constexpr int kBadPoint = INT_MIN;  // an index that names nothing: the face is dropped
// Far more than any model has, and few enough that a library of nothing but
// "newmtl" lines (each a material fifty times its bytes) cannot exhaust memory.
constexpr int kMaxLibraryMaterials = 1 << 16;

// A relative reference (a file name of a library or a map) from the file in
// `folder`: the file's own folder first, then the name as given.
std::string ResolveBeside(const PF_Path& folder, std::string_view name)
{
    const std::string plain(name);
    if (plain.empty() || plain[0] == '/')
        return plain;
    PF_Path beside = folder;
    beside.Append(plain.c_str());
    if (beside.FileExists() || !PF_Path(plain.c_str()).FileExists())
        return beside.Buffer();
    return plain;
}

// An OBJ index (1-based, or negative counting back from the latest item) as a
// 0-based index into a list of `count` items so far.
int ResolveIndex(int index, int count)
{
    if (index > 0)
        return index - 1;
    if (index < 0 && index >= -count)
        return count + index;
    return kBadPoint;
}

class ObjReader {
public:
    ObjReader(M_Mesh3D& mesh, const std::atomic<bool>* cancel) : fMesh(mesh), fCancel(cancel) {}

    void Read(std::string_view text, const PF_Path& folder);

private:
    void Reserve(std::string_view text);
    void ReadVector(std::string_view rest, int count, bool normal);
    void ReadFace(std::string_view corners);
    bool ReadCorner(std::string_view token, M_Face3D& face, int corner);
    void FinishFace(M_Face3D& face);
    void UseMaterial(std::string_view name);
    void ReadLibrary(const std::string& path);
    void ReadLibraryLine(std::string_view line, const PF_Path& folder, M_Material3D** current);

    M_Mesh3D& fMesh;
    const std::atomic<bool>* fCancel;
    int fMaterial = -1;
    std::set<std::string> fLibrariesRead;  // each library once, however often it is named
    // The first material of each name, the default material's empty one
    // included: a file of many materials and usemtl lines is no quadratic scan.
    std::unordered_map<std::string, int> fMaterialByName{{std::string(), 0}};
};

void ObjReader::Read(std::string_view text, const PF_Path& folder)
{
    Reserve(text);
    size_t pos = 0;
    std::string_view raw;
    std::string line;
    while (!Cancelled(fCancel) && NextLine(text, &pos, &raw)) {
        if (raw.size() < 2)
            continue;
        line.assign(raw);
        std::replace(line.begin(), line.end(), '\t', ' ');
        const std::string_view trimmed = Trim(line);
        const size_t space = trimmed.find(' ');
        const std::string_view keyword = trimmed.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? std::string_view() : trimmed.substr(space);
        if (keyword == "v")
            ReadVector(rest, 3, false);
        else if (keyword == "vn")
            ReadVector(rest, 3, true);
        else if (keyword == "vt")
            ReadVector(rest, 2, false);
        else if (keyword == "f")
            ReadFace(Trim(trimmed.substr(1)));
        else if (keyword == "mtllib")
            ReadLibrary(ResolveBeside(folder, AfterFirstSpace(trimmed)));
        else if (keyword == "usemtl")
            UseMaterial(AfterFirstSpace(trimmed));
    }
}

// Room for the points and faces the lines announce, so that the lists of a
// big file are allocated once instead of being copied as they grow. Only
// lines long enough to hold a record count ("v 0 0 0", "f 1 2 3"): a file of
// bare "f" lines must not reserve many times its size for faces it lacks.
void ObjReader::Reserve(std::string_view text)
{
    constexpr size_t kShortestRecord = 7;
    size_t points = 0, faces = 0;
    for (size_t pos = 0; pos + 1 < text.size();) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const bool spaced = text[pos + 1] == ' ' || text[pos + 1] == '\t';
        const bool record = spaced && end - pos >= kShortestRecord;
        points += record && text[pos] == 'v';
        faces += record && text[pos] == 'f';
        pos = end + 1;
    }
    fMesh.fPoints.reserve(points);
    fMesh.fFaces.reserve(faces);
}

void ObjReader::ReadVector(std::string_view rest, int count, bool normal)
{
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < count; ++k)
        if (!ParseFloat(&rest, &v[k]))
            return;
    if (count == 2)
        fMesh.AddTexturePoint(PF_Vector2(v[0], 1.0f - v[1]));
    else if (normal)
        fMesh.AddNormal(PF_Vector3(v[0], v[1], v[2]));
    else
        fMesh.AddPoint(PF_Vector3(v[0], v[1], v[2]));
}

bool ObjReader::ReadCorner(std::string_view token, M_Face3D& face, int corner)
{
    int point = 0;
    std::string_view text = token;
    if (!ParseInt(&text, &point))
        return false;
    face.SetPoint(corner, ResolveIndex(point, fMesh.CountPoints()));
    const size_t slash = token.find('/');
    if (slash == std::string_view::npos)
        return true;
    std::string_view after = token.substr(slash + 1);
    int texture = 0;
    std::string_view textureText = after;
    if (!after.empty() && after[0] != '/' && ParseInt(&textureText, &texture))
        face.SetTextureIndex(corner, std::max(-1, ResolveIndex(texture, fMesh.CountTexturePoints())));
    const size_t second = after.find('/');
    if (second == std::string_view::npos)
        return true;
    std::string_view normalText = after.substr(second + 1);
    int normal = 0;
    if (ParseInt(&normalText, &normal))
        face.SetNormalIndex(corner, std::max(-1, ResolveIndex(normal, fMesh.CountNormals())));
    return true;
}

void ObjReader::ReadFace(std::string_view corners)
{
    M_Face3D face;
    face.numP = 0;
    // Indices are stored 0-based as they are read; those never given stay at kUnset.
    for (int k = 0; k < 4; ++k) {
        face.SetPoint(k, kUnset);
        face.SetNormalIndex(k, kUnset);
        face.SetTextureIndex(k, kUnset);
    }
    M_Face3D fanStart;
    while (!corners.empty()) {
        size_t end = corners.find(' ');
        const std::string_view token = corners.substr(0, end);
        corners = end == std::string_view::npos ? std::string_view() : Trim(corners.substr(end));
        if (!ReadCorner(token, face, face.numP))
            break;
        if (face.numP == 0)
            fanStart = face;
        if (++face.numP == 4) {
            FinishFace(face);
            // The polygon goes on as a fan from its first corner.
            M_Face3D next = face;
            for (int k = 0; k < 4; ++k) {
                next.SetPoint(k, kUnset);
                next.SetNormalIndex(k, kUnset);
                next.SetTextureIndex(k, kUnset);
            }
            next.SetPoint(0, fanStart.p1), next.SetNormalIndex(0, fanStart.n1), next.SetTextureIndex(0, fanStart.t1);
            next.SetPoint(1, face.p4), next.SetNormalIndex(1, face.n4), next.SetTextureIndex(1, face.t4);
            next.numP = 2;
            face = next;
        }
    }
    FinishFace(face);
}

void ObjReader::FinishFace(M_Face3D& face)
{
    if (face.numP < 3)
        return;
    M_Face3D done = face;
    done.matID = fMaterial;
    done.normal = done.viewNormal = PF_Vector3(0.0f, 0.0f, 0.0f);
    done.groupTag = -1;
    fMesh.fFaces.push_back(done);
}

void ObjReader::UseMaterial(std::string_view name)
{
    const auto found = fMaterialByName.find(std::string(name));
    fMaterial = found == fMaterialByName.end() ? -1 : found->second;
}

void ObjReader::ReadLibrary(const std::string& path)
{
    if (!fLibrariesRead.insert(path).second)
        return;
    std::string text;
    if (!ReadWholeFile(path.c_str(), &text))
        return;
    const PF_Path folder = PF_Path(path.c_str()).Parent();
    M_Material3D* current = nullptr;
    size_t pos = 0;
    std::string_view line;
    while (!Cancelled(fCancel) && NextLine(text, &pos, &line))
        if (line.size() >= 2)
            ReadLibraryLine(Trim(line), folder, &current);
}

void ObjReader::ReadLibraryLine(std::string_view line, const PF_Path& folder, M_Material3D** current)
{
    const std::string_view keyword = line.substr(0, line.find(' '));
    if (keyword == "newmtl") {
        // Past the limit a material's lines are skipped with it.
        *current = nullptr;
        if (fMesh.CountMaterials() > kMaxLibraryMaterials)
            return;
        auto material = std::make_unique<M_Material3D>();
        material->name = PF_String(std::string(AfterFirstSpace(line)).c_str());
        fMaterialByName.emplace(material->name.Buffer(), fMesh.CountMaterials());
        *current = material.get();
        fMesh.AddMaterial(std::move(material));
        return;
    }
    if (!*current)
        return;
    if (keyword == "Kd") {
        std::string_view rest = AfterFirstSpace(line);
        float c[3];
        for (float& component : c)
            if (!ParseFloat(&rest, &component))
                return;
        // Components outside 0..1 (and NaN) are limited to the byte range.
        auto byte = [](float v) {
            return static_cast<uint8_t>(v >= 0.0f ? std::lround(std::min(v, 1.0f) * 255.0f) : 0);
        };
        (*current)->color = rgb_color{byte(c[0]), byte(c[1]), byte(c[2]), 255};
    } else if (keyword == "map_Kd") {
        (*current)->SetTexturePath(ResolveBeside(folder, AfterFirstSpace(line)).c_str(), nullptr);
    } else if (keyword == "map_D") {
        (*current)->SetOpacityPath(ResolveBeside(folder, AfterFirstSpace(line)).c_str(), nullptr);
    }
}

}  // namespace

bool M_Mesh3D::ImportOBJ(const char* path, const std::atomic<bool>* cancel)
{
    std::string text;
    if (!path || !ReadWholeFile(path, &text))
        return false;
    Empty(false);
    return ReadWithinMemory(*this, [&] {
        ObjReader reader(*this, cancel);
        reader.Read(text, PF_Path(path).Parent());
        DropInvalidFaces();
        RebuildEdgeList();
        RebuildNormals(false);
    });
}
