#include "m_mesh3d.h"

#include "zavoconsole.h"

#include <algorithm>
#include <cmath>
#include <string>

void M_Material3D::SetTexturePath(const char* path, PF_SecureAccess*)
{
    texturePath = PF_Path(path ? path : "");
}

M_Mesh3D::M_Mesh3D()
{
    Empty(false);
}

void M_Mesh3D::Empty(bool keepMaterials)
{
    fPoints.clear();
    fNormals.clear();
    fTexturePoints.clear();
    fFaces.clear();
    fEdges.clear();
    ForgetIndex();
    if (keepMaterials && !fMaterials.empty())
        return;
    fMaterials.clear();
    fMaterials.push_back(std::make_unique<M_Material3D>());
    fCurMaterial = 0;
}

namespace {

// Cells ten times the tolerance: a point within it lies in the same or a neighbouring cell.
constexpr double kCellSize = 1e-5;
constexpr float kTolerance = 1e-6f;

}  // namespace

bool M_Mesh3D::CellOf(const PF_Vector3& p, int64_t* cell)
{
    const double limit = 9e12;  // cells beyond stay out of the index (and so are never matched)
    const double c[3] = {std::floor(p.x / kCellSize), std::floor(p.y / kCellSize), std::floor(p.z / kCellSize)};
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(c[k]) < limit))
            return false;
        cell[k] = static_cast<int64_t>(c[k]);
    }
    return true;
}

M_Mesh3D::CellKey M_Mesh3D::KeyOf(int64_t x, int64_t y, int64_t z)
{
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

void M_Mesh3D::IndexNewPoints()
{
    for (; fIndexed < fPoints.size(); ++fIndexed) {
        int64_t c[3];
        if (CellOf(fPoints[fIndexed], c))
            fCells[KeyOf(c[0], c[1], c[2])].push_back(static_cast<int>(fIndexed));
    }
}

void M_Mesh3D::ForgetIndex()
{
    fCells.clear();
    fIndexed = 0;
}

int M_Mesh3D::AddUniquePoint(const PF_Vector3& p)
{
    IndexNewPoints();
    int64_t c[3];
    int found = -1;
    if (CellOf(p, c)) {
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto cell = fCells.find(KeyOf(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (cell == fCells.end())
                        continue;
                    for (int i : cell->second) {
                        const PF_Vector3& q = fPoints[static_cast<size_t>(i)];
                        if (i > found && std::fabs(q.x - p.x) <= kTolerance && std::fabs(q.y - p.y) <= kTolerance &&
                            std::fabs(q.z - p.z) <= kTolerance)
                            found = i;
                    }
                }
    }
    if (found >= 0)
        return found;
    fPoints.push_back(p);
    return static_cast<int>(fPoints.size()) - 1;
}

M_Material3D* M_Mesh3D::CreateNewMaterial(const char* name)
{
    auto material = std::make_unique<M_Material3D>();
    const M_Material3D& base = *fMaterials[0];
    material->name = name ? name : std::to_string(fMaterials.size()).c_str();
    material->color = base.color;
    material->edgeColor = base.edgeColor;
    material->edgeWidth = base.edgeWidth;
    fMaterials.push_back(std::move(material));
    fCurMaterial = CountMaterials() - 1;
    return fMaterials.back().get();
}

M_Material3D* M_Mesh3D::Material(int i) const
{
    if (i < 0 || i >= CountMaterials()) {
        ZavoConsole::PrintError("M_Mesh3D::Material - out of range");
        return nullptr;
    }
    return fMaterials[static_cast<size_t>(i)].get();
}

void M_Mesh3D::SetCurMaterial(int i)
{
    if (i >= 0 && i < CountMaterials())
        fCurMaterial = i;
}

void M_Mesh3D::AddFace(int p1, int p2, int p3)
{
    if (fPoints.empty())
        return;
    const int last = static_cast<int>(fPoints.size()) - 1;
    M_Face3D face;
    face.p1 = std::clamp(p1, 0, last);
    face.p2 = std::clamp(p2, 0, last);
    face.p3 = std::clamp(p3, 0, last);
    face.matID = fCurMaterial;
    fFaces.push_back(face);
}

void M_Mesh3D::SetPoint(int i, const PF_Vector3& p)
{
    if (i < 0 || i >= static_cast<int>(fPoints.size())) {
        ZavoConsole::PrintError("M_Mesh3D::SetPoint - out of range");
        return;
    }
    fPoints[static_cast<size_t>(i)] = p;
    ForgetIndex();
}

void M_Mesh3D::RebuildNormals(bool force)
{
    if (!fNormals.empty() && !force)
        return;
    fNormals.assign(fPoints.size(), PF_Vector3(0, 0, 0));
    for (M_Face3D& f : fFaces) {
        const int corners[4] = {f.p1, f.p2, f.p3, f.p4};
        const PF_Vector3 a = fPoints[static_cast<size_t>(f.p1)], b = fPoints[static_cast<size_t>(f.p2)],
                         c = fPoints[static_cast<size_t>(f.p3)];
        const PF_Vector3 u(b.x - a.x, b.y - a.y, b.z - a.z), v(c.x - a.x, c.y - a.y, c.z - a.z);
        f.normal = PF_Vector3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        f.n1 = f.p1;
        f.n2 = f.p2;
        f.n3 = f.p3;
        f.n4 = f.numP == 4 ? f.p4 : -1;
        for (int k = 0; k < f.numP; ++k) {
            PF_Vector3& n = fNormals[static_cast<size_t>(corners[k])];
            n = PF_Vector3(n.x + f.normal.x, n.y + f.normal.y, n.z + f.normal.z);
        }
    }
    for (PF_Vector3& n : fNormals) {
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = length > 0.0f ? PF_Vector3(n.x / length, n.y / length, n.z / length) : PF_Vector3(0, 0, 1);
    }
}

void M_Mesh3D::RebuildEdgeList()
{
    fEdges.clear();
    for (const M_Face3D& f : fFaces) {
        const int corners[4] = {f.p1, f.p2, f.p3, f.p4};
        for (int k = 0; k < f.numP; ++k) {
            const int a = corners[k], b = corners[(k + 1) % f.numP];
            fEdges.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(fEdges.begin(), fEdges.end());
    fEdges.erase(std::unique(fEdges.begin(), fEdges.end()), fEdges.end());
}
