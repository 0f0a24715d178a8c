// The mesh's lists and the operations that keep them: points, normals,
// texture points, faces, materials, and the derived edges and normals. The
// material lives in m_material3d.cpp, the file readers in m_mesh3d_obj.cpp and
// m_mesh3d_off.cpp.
#include "m_mesh3d.h"

#include "m_shape.h"
#include "zavoconsole.h"
#include "workersettings.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float kTolerance = 1e-6f;
// Cells ten times the tolerance: a point within it lies in the same or a neighbouring cell.
constexpr double kCellSize = 1e-5;
// Past 9e12 cells (9e7 units) floats lie further apart than the tolerance, so
// only an equal coordinate matches: there the value is its own cell, numbered
// beyond every grid cell.
constexpr double kCellLimit = 9e12;
constexpr int64_t kExactCells = int64_t{1} << 50;

// The cell of one coordinate; false for one that is not finite, which
// matches nothing and so stays out of the index.
bool AxisCell(float v, int64_t* cell)
{
    if (!std::isfinite(v))
        return false;
    const double c = std::floor(v / kCellSize);
    if (std::fabs(c) < kCellLimit) {
        *cell = static_cast<int64_t>(c);
        return true;
    }
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    *cell = kExactCells + bits;
    return true;
}

// In double, where the differences and products of any floats stay finite:
// faces and normals far beyond the unit scale keep their directions.
struct Direction {
    double x, y, z;
};

Direction Sub(const PF_Vector3& a, const PF_Vector3& b)
{
    return Direction{static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y, static_cast<double>(a.z) - b.z};
}

Direction Cross(const Direction& a, const Direction& b)
{
    return Direction{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit length; shorter than 1e-6 (or not a number) becomes 0, 0, 1.
PF_Vector3 UnitOrZ(const Direction& v)
{
    const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (!(largest > 0.0) || !std::isfinite(largest))
        return PF_Vector3(0.0f, 0.0f, 1.0f);
    // Scaled by the largest component first, so that no square overflows.
    const double x = v.x / largest, y = v.y / largest, z = v.z / largest;
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length * largest >= 0.000001))
        return PF_Vector3(0.0f, 0.0f, 1.0f);
    return PF_Vector3(static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length));
}

PF_Vector3 UnitOrZ(const PF_Vector3& v)
{
    return UnitOrZ(Direction{v.x, v.y, v.z});
}

bool InRange(int i, size_t count)
{
    return i >= 0 && static_cast<size_t>(i) < count;
}

// After item `removed` of a list is deleted: that index becomes -1, greater ones one less.
void Renumber(int& index, int removed)
{
    if (index == removed)
        index = -1;
    else if (index > removed)
        --index;
}

}  // namespace

M_Mesh3D::M_Mesh3D()
{
    Empty(false);
    M_Material3D& base = *fMaterials[0];
    if (const M_Shape* shape = WorkerSettings::NewShapeTemplate()) {
        base.color = shape->fMyStyle.fFillCol.value;
        base.edgeColor = shape->fMyStyle.fLineCol.value;
        base.edgeWidth = shape->fMyStyle.fLineWidth;
    } else {
        base.color = ZavoGlobals::FillCol;
        base.edgeColor = ZavoGlobals::LineCol;
        base.edgeWidth = ZavoGlobals::LineWidth;
    }
    base.color.a = 255;
    base.edgeColor.a = 255;
    fCurMaterial = -1;
    fClockwise = false;
}

ZavoScriptMark M_Mesh3D::sFaceMark;

M_Mesh3D::~M_Mesh3D()
{
    ReleaseFacesFromScripts();
}

void M_Mesh3D::ReleaseFacesFromScripts() const
{
    if (fFacesGivenOut)
        sFaceMark.Release(fFaces.data(), fFaces.capacity() * sizeof(M_Face3D));
}

void M_Mesh3D::Empty(bool keepMaterials)
{
    fPoints.clear();
    fNormals.clear();
    fTexturePoints.clear();
    ForgetIndex();
    if (!keepMaterials) {
        fMaterials.clear();
        fMaterials.push_back(std::make_unique<M_Material3D>());
    }
    ReleaseFacesFromScripts();
    fFaces.clear();
    fEdges.clear();
}

// ---- Points, normals, texture points ------------------------------------------------------

PF_Vector3 M_Mesh3D::Point(int i) const
{
    if (!InRange(i, fPoints.size())) {
        ZavoConsole::PrintError("M_Mesh3D::Point - out of range");
        return PF_Vector3(0.0f, 0.0f, 0.0f);
    }
    return fPoints[static_cast<size_t>(i)];
}

PF_Vector3 M_Mesh3D::Normal(int i) const
{
    return InRange(i, fNormals.size()) ? fNormals[static_cast<size_t>(i)] : PF_Vector3(0.0f, 0.0f, 0.0f);
}

PF_Vector2 M_Mesh3D::TexturePoint(int i) const
{
    return InRange(i, fTexturePoints.size()) ? fTexturePoints[static_cast<size_t>(i)] : PF_Vector2(0.0f, 0.0f);
}

int M_Mesh3D::AddPoint(const PF_Vector3& p)
{
    fPoints.push_back(p);
    return CountPoints() - 1;
}

bool M_Mesh3D::CellOf(const PF_Vector3& p, int64_t* cell)
{
    return AxisCell(p.x, &cell[0]) && AxisCell(p.y, &cell[1]) && AxisCell(p.z, &cell[2]);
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
    // Clearing the grid sweeps every one of its buckets, also when it holds no
    // point: a grid already empty is left alone.
    if (fIndexed == 0)
        return;
    fCells.clear();
    fIndexed = 0;
}

// Only the cells that the box of twice the tolerance around p reaches: nearly
// always one. The margin also covers a product and a quotient rounding apart.
bool M_Mesh3D::NearCells(const PF_Vector3& p, int64_t* low, int64_t* high)
{
    const float coordinates[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        const double from = std::floor((coordinates[k] - 2.0 * kTolerance) * (1.0 / kCellSize));
        const double to = std::floor((coordinates[k] + 2.0 * kTolerance) * (1.0 / kCellSize));
        if (std::fabs(from) < kCellLimit && std::fabs(to) < kCellLimit) {
            low[k] = static_cast<int64_t>(from);
            high[k] = static_cast<int64_t>(to);
        } else if (AxisCell(coordinates[k], &low[k])) {
            high[k] = low[k];  // only an equal coordinate is near enough
        } else {
            return false;  // never indexed, so never matched
        }
    }
    return true;
}

template <typename Visit>
void M_Mesh3D::ForEachNearCell(const PF_Vector3& p, Visit visit) const
{
    int64_t low[3], high[3];
    if (!NearCells(p, low, high))
        return;
    for (int64_t x = low[0]; x <= high[0]; ++x)
        for (int64_t y = low[1]; y <= high[1]; ++y)
            for (int64_t z = low[2]; z <= high[2]; ++z) {
                const auto cell = fCells.find(KeyOf(x, y, z));
                if (cell != fCells.end())
                    visit(cell->second);
            }
}

long long M_Mesh3D::CountUniquePointCandidates(const PF_Vector3& p) const
{
    long long candidates = CountUnindexedPoints();
    ForEachNearCell(p, [&](const std::vector<int>& cell) { candidates += static_cast<long long>(cell.size()); });
    return candidates;
}

int M_Mesh3D::AddUniquePoint(const PF_Vector3& p)
{
    IndexNewPoints();
    int found = -1;
    ForEachNearCell(p, [&](const std::vector<int>& cell) {
        for (int i : cell) {
            const PF_Vector3& q = fPoints[static_cast<size_t>(i)];
            if (i > found && std::fabs(q.x - p.x) <= kTolerance && std::fabs(q.y - p.y) <= kTolerance &&
                std::fabs(q.z - p.z) <= kTolerance)
                found = i;
        }
    });
    return found >= 0 ? found : AddPoint(p);
}

void M_Mesh3D::SetPoint(int i, const PF_Vector3& p)
{
    if (!InRange(i, fPoints.size())) {
        ZavoConsole::PrintError("M_Mesh3D::SetPoint - out of range");
        return;
    }
    fPoints[static_cast<size_t>(i)] = p;
    ForgetIndex();
}

void M_Mesh3D::SetNormal(int i, const PF_Vector3& n)
{
    if (!InRange(i, fNormals.size())) {
        ZavoConsole::PrintError("M_Mesh3D::SetNormal - out of range");
        return;
    }
    fNormals[static_cast<size_t>(i)] = n;
}

void M_Mesh3D::AddNormal(const PF_Vector3& n)
{
    fNormals.push_back(UnitOrZ(n));
}

void M_Mesh3D::AddTexturePoint(const PF_Vector2& t)
{
    fTexturePoints.push_back(t);
}

void M_Mesh3D::RemovePoint(int i)
{
    if (!InRange(i, fPoints.size()))
        return;
    fPoints.erase(fPoints.begin() + i);
    ForgetIndex();
    for (M_Face3D& f : fFaces)
        for (int* index : {&f.p1, &f.p2, &f.p3, &f.p4})
            Renumber(*index, i);
}

void M_Mesh3D::RemoveNormal(int i)
{
    if (!InRange(i, fNormals.size()))
        return;
    fNormals.erase(fNormals.begin() + i);
    for (M_Face3D& f : fFaces)
        for (int* index : {&f.n1, &f.n2, &f.n3, &f.n4})
            Renumber(*index, i);
}

void M_Mesh3D::RemoveTexturePoint(int i)
{
    if (!InRange(i, fTexturePoints.size()))
        return;
    fTexturePoints.erase(fTexturePoints.begin() + i);
    for (M_Face3D& f : fFaces)
        for (int* index : {&f.t1, &f.t2, &f.t3, &f.t4})
            Renumber(*index, i);
}

void M_Mesh3D::ScaleToRadius(float radius)
{
    // The box of the points themselves, so that a mesh a million units or more
    // from the origin is sized by its own extent; a damaged point (NaN,
    // infinite) moves with the rest but sizes nothing.
    bool boxed = false;
    PF_Vector3 low, high;
    for (const PF_Vector3& p : fPoints) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        low = boxed ? PF_Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)) : p;
        high = boxed ? PF_Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)) : p;
        boxed = true;
    }
    // A radius that is not finite (from a script, say) would leave no point
    // finite.
    if (!boxed || !std::isfinite(radius))
        return;
    // In double: a box near the ends of the float range has a centre and an
    // extent, and a tiny one a scale, that floats cannot hold.
    const double extent = std::max({static_cast<double>(high.x) - low.x, static_cast<double>(high.y) - low.y,
                                    static_cast<double>(high.z) - low.z});
    // Coincident points have no extent to scale: the mesh stays as it is.
    if (!(extent > 0.0))
        return;
    const double scale = 2.0 * static_cast<double>(radius) / extent;
    const auto fitted = [scale](float v, float lowV, float highV) {
        const double centre = (static_cast<double>(lowV) + highV) * 0.5;
        return static_cast<float>((v - centre) * scale);
    };
    for (PF_Vector3& p : fPoints)
        p = PF_Vector3(fitted(p.x, low.x, high.x), fitted(p.y, low.y, high.y), fitted(p.z, low.z, high.z));
    ForgetIndex();
}

// ---- Faces ---------------------------------------------------------------------------------

M_Face3D* M_Mesh3D::Face(int i)
{
    if (!InRange(i, fFaces.size())) {
        ZavoConsole::PrintError("M_Mesh3D::Face - out of range");
        return nullptr;
    }
    fFacesGivenOut = true;
    return &fFaces[static_cast<size_t>(i)];
}

void M_Mesh3D::AppendFace(int count, const int* corners, bool withTexture)
{
    if (fPoints.empty())
        return;
    const int last = CountPoints() - 1;
    M_Face3D face;
    face.numP = count;
    for (int k = 0; k < count; ++k) {
        face.SetPoint(k, std::clamp(corners[k], 0, last));
        if (withTexture)
            face.SetTextureIndex(k, face.Point(k));
    }
    face.matID = fCurMaterial;
    if (fFaces.size() == fFaces.capacity())
        ReleaseFacesFromScripts();
    fFaces.push_back(face);
}

void M_Mesh3D::AddFace(int a, int b, int c)
{
    const int corners[] = {a, b, c};
    AppendFace(3, corners, false);
}

void M_Mesh3D::AddFace(int a, int b, int c, int d)
{
    const int corners[] = {a, b, c, d};
    AppendFace(4, corners, false);
}

void M_Mesh3D::AddFaceWithTexture(int a, int b, int c)
{
    const int corners[] = {a, b, c};
    AppendFace(3, corners, true);
}

void M_Mesh3D::AddFaceWithTexture(int a, int b, int c, int d)
{
    const int corners[] = {a, b, c, d};
    AppendFace(4, corners, true);
}

void M_Mesh3D::RemoveFace(int i)
{
    if (!InRange(i, fFaces.size()))
        return;
    ReleaseFacesFromScripts();
    fFaces.erase(fFaces.begin() + i);
}

int M_Mesh3D::DropInvalidFaces()
{
    const size_t before = fFaces.size();
    auto invalid = [this](const M_Face3D& f) {
        if (f.numP < 3 || f.numP > 4)
            return true;
        for (int k = 0; k < f.numP; ++k)
            if (!InRange(f.Point(k), fPoints.size()))
                return true;
        return false;
    };
    ReleaseFacesFromScripts();
    fFaces.erase(std::remove_if(fFaces.begin(), fFaces.end(), invalid), fFaces.end());
    for (M_Face3D& f : fFaces) {
        for (int k = f.numP; k < 4; ++k)
            if (f.Point(k) >= 0)
                f.SetPoint(k, -1);
        for (int k = 0; k < 4; ++k) {
            if (f.NormalIndex(k) >= 0 && !InRange(f.NormalIndex(k), fNormals.size()))
                f.SetNormalIndex(k, -1);
            if (f.TextureIndex(k) >= 0 && !InRange(f.TextureIndex(k), fTexturePoints.size()))
                f.SetTextureIndex(k, -1);
        }
        if (!InRange(f.matID, fMaterials.size()))
            f.matID = -1;
    }
    return static_cast<int>(before - fFaces.size());
}

// ---- Materials -----------------------------------------------------------------------------

M_Material3D* M_Mesh3D::Material(int i)
{
    i = std::max(i, 0);
    if (i >= CountMaterials()) {
        ZavoConsole::PrintError("M_Mesh3D::Material - out of range");
        return nullptr;
    }
    M_Material3D* material = fMaterials[static_cast<size_t>(i)].get();
    // The default material never draws material edges of its own.
    if (i == 0)
        material->drawEdges = false;
    return material;
}

M_Material3D* M_Mesh3D::CreateNewMaterial(const char* name)
{
    auto material = std::make_unique<M_Material3D>();
    material->name = name ? name : std::to_string(fMaterials.size()).c_str();
    if (!fMaterials.empty()) {
        const M_Material3D& base = *fMaterials[0];
        material->color = base.color;
        material->edgeColor = base.edgeColor;
        material->edgeWidth = base.edgeWidth;
    }
    fMaterials.push_back(std::move(material));
    fCurMaterial = CountMaterials() - 1;
    return fMaterials.back().get();
}

void M_Mesh3D::AddMaterial(const M_Material3D& material)
{
    fMaterials.push_back(material.CopySettings());
}

void M_Mesh3D::AddMaterial(std::unique_ptr<M_Material3D> material)
{
    if (material)
        fMaterials.push_back(std::move(material));
}

void M_Mesh3D::RemoveMaterial(int i)
{
    if (!InRange(i, fMaterials.size()))
        return;
    fMaterials.erase(fMaterials.begin() + i);
    for (M_Face3D& f : fFaces)
        Renumber(f.matID, i);
    // Faces added afterwards keep the material that was current, or take none.
    Renumber(fCurMaterial, i);
}

void M_Mesh3D::SetCurMaterial(int i)
{
    if (InRange(i, fMaterials.size()))
        fCurMaterial = i;
}

rgb_color M_Mesh3D::DefaultColor() const
{
    return fMaterials.empty() ? rgb_color{255, 255, 255, 255} : fMaterials[0]->color;
}

rgb_color M_Mesh3D::DefaultEdgeColor() const
{
    return fMaterials.empty() ? rgb_color{0, 0, 0, 255} : fMaterials[0]->edgeColor;
}

float M_Mesh3D::DefaultEdgeWidth() const
{
    // A script may have removed every material: a fresh material's width then.
    return fMaterials.empty() ? M_Material3D().edgeWidth : fMaterials[0]->edgeWidth;
}

void M_Mesh3D::SetDefaultColor(const rgb_color& c)
{
    if (!fMaterials.empty())
        fMaterials[0]->color = c;
}

void M_Mesh3D::SetDefaultEdgeColor(const rgb_color& c)
{
    if (!fMaterials.empty())
        fMaterials[0]->edgeColor = c;
}

void M_Mesh3D::SetDefaultEdgeWidth(float w)
{
    if (!fMaterials.empty())
        fMaterials[0]->edgeWidth = w;
}

// ---- Derived data --------------------------------------------------------------------------

// The list a back-to-front insertion scan builds: sorted by lower point and,
// among edges of one lower point, latest new edge first; a pair met again
// keeps its first face and takes the latest as face2. The sides of the faces
// are bucketed by lower point in face order (a counting sort), so each
// bucket holds its edges' first meetings in order: one pass over a bucket
// makes its edges, and reversing them gives the scan's order, in linear time
// and without a node per edge.
void M_Mesh3D::RebuildEdgeList()
{
    fEdges.clear();
    const EdgeKeys keys = DenseEdgeKeys();
    std::vector<int> start(keys.count + 1, 0);  // the bucket of lower key k is [start[k], start[k + 1])
    ForEachSide([&](int lo, int, int) { ++start[static_cast<size_t>(keys.Of(lo)) + 1]; });
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    struct Side {
        int hi;
        int face;
    };
    std::vector<Side> sides(static_cast<size_t>(start.back()));
    std::vector<int> filled(start.begin(), start.end() - 1);
    ForEachSide([&](int lo, int hi, int face) {
        sides[static_cast<size_t>(filled[static_cast<size_t>(keys.Of(lo))]++)] = Side{hi, face};
    });
    // The edge made for (lower point, higher key) lies in the current bucket's
    // range of fEdges, or is an older bucket's and so not this pair's.
    std::vector<int> edgeOfHigher(static_cast<size_t>(keys.count), -1);
    fEdges.reserve(sides.size() / 2 + 1);
    for (int k = 0; k < keys.count; ++k) {
        const int first = static_cast<int>(fEdges.size());
        const int lo = keys.Value(k);
        for (int s = start[static_cast<size_t>(k)]; s < start[static_cast<size_t>(k) + 1]; ++s) {
            const Side& side = sides[static_cast<size_t>(s)];
            int& edge = edgeOfHigher[static_cast<size_t>(keys.Of(side.hi))];
            if (edge >= first) {
                fEdges[static_cast<size_t>(edge)].face2 = side.face;
            } else {
                edge = static_cast<int>(fEdges.size());
                fEdges.push_back(M_Edge3D{lo, side.hi, side.face, -1});
            }
        }
        std::reverse(fEdges.begin() + first, fEdges.end());
    }
}

template <typename Visit>
void M_Mesh3D::ForEachSide(Visit visit) const
{
    for (size_t i = 0; i < fFaces.size(); ++i) {
        const M_Face3D& f = fFaces[i];
        if (f.numP <= 2 || f.numP > 4)
            continue;
        for (int j = 0; j < f.numP; ++j) {
            const int a = f.Point(j), b = f.Point((j + 1) % f.numP);
            visit(std::min(a, b), std::max(a, b), static_cast<int>(i));
        }
    }
}

// Point indices are nearly always 0 .. points - 1; faces a script or a removal
// left with others (-1, or far out) fall back to ranks among the values used.
M_Mesh3D::EdgeKeys M_Mesh3D::DenseEdgeKeys() const
{
    EdgeKeys keys;
    int64_t low = 0, high = static_cast<int64_t>(fPoints.size()) - 1;
    ForEachSide([&](int lo, int hi, int) {
        low = std::min<int64_t>(low, lo);
        high = std::max<int64_t>(high, hi);
    });
    keys.base = static_cast<int>(low);
    if (high - low < 2 * static_cast<int64_t>(fPoints.size()) + 1024) {
        keys.count = static_cast<int>(high - low + 1);
        return keys;
    }
    ForEachSide([&](int lo, int hi, int) { keys.ranked.insert(keys.ranked.end(), {lo, hi}); });
    std::sort(keys.ranked.begin(), keys.ranked.end());
    keys.ranked.erase(std::unique(keys.ranked.begin(), keys.ranked.end()), keys.ranked.end());
    keys.count = static_cast<int>(keys.ranked.size());
    return keys;
}

int M_Mesh3D::EdgeKeys::Of(int index) const
{
    if (ranked.empty())
        return index - base;
    return static_cast<int>(std::lower_bound(ranked.begin(), ranked.end(), index) - ranked.begin());
}

int M_Mesh3D::EdgeKeys::Value(int key) const
{
    return ranked.empty() ? key + base : ranked[static_cast<size_t>(key)];
}

M_Edge3D* M_Mesh3D::Edge(int i)
{
    if (!InRange(i, fEdges.size())) {
        ZavoConsole::PrintError("M_Mesh3D::Edge - out of range");
        return nullptr;
    }
    return &fEdges[static_cast<size_t>(i)];
}

void M_Mesh3D::RebuildNormals(bool force)
{
    if (!fNormals.empty() && !force)
        return;
    fNormals.assign(fPoints.size(), PF_Vector3(0.0f, 0.0f, 0.0f));
    for (M_Face3D& f : fFaces) {
        for (int k = 0; k < 4; ++k)
            f.SetNormalIndex(k, f.Point(k));
        if (f.numP < 3 || !InRange(f.p1, fPoints.size()) || !InRange(f.p2, fPoints.size()) ||
            !InRange(f.p3, fPoints.size()))
            continue;  // faces that name missing points get no normal
        const PF_Vector3& p1 = fPoints[static_cast<size_t>(f.p1)];
        const PF_Vector3& p2 = fPoints[static_cast<size_t>(f.p2)];
        const PF_Vector3& p3 = fPoints[static_cast<size_t>(f.p3)];
        f.normal = UnitOrZ(Cross(Sub(p3, p2), Sub(p1, p2)));
        for (int k = 0; k < 4; ++k) {
            const int p = f.Point(k);
            if (!InRange(p, fNormals.size()))
                continue;
            PF_Vector3& n = fNormals[static_cast<size_t>(p)];
            n = PF_Vector3(n.x + f.normal.x, n.y + f.normal.y, n.z + f.normal.z);
        }
    }
    for (PF_Vector3& n : fNormals)
        n = UnitOrZ(n);
}
