#pragma once
// The flat meshes that carry pictures into FBX scenes: a quad or a grid over the
// picture's rectangle with texture coordinates per point, and the texture shading that
// shows the picture file on them.
#include <array>
#include <string>
#include <vector>

class PF_BBox;
struct PF_image;
namespace zfbx {
class FbxMesh;
class FbxNode;
class FbxScene;
class FbxSurfaceLambert;
}  // namespace zfbx

// The part of the picture a mesh shows: its rectangle in layer units (y up) and the same
// rectangle in fractions of the picture measured from its top-left corner.
struct FbxPictureRect {
    double left, right, top, bottom;
    double uLeft, uRight, vTop, vBottom;
};

class FbxPictureMesh {
public:
    struct Point {
        double x, y;  // layer units
        double u, v;  // texture coordinates, v upward
    };

    // One quad: corners from the top left, clockwise, as two triangles.
    static FbxPictureMesh Quad(const FbxPictureRect& rect);
    // A grid of 20 cells along the longer side of `bounds` and proportionally many (at
    // least one) along the shorter, rows from the top. Cells whose part of `picture` (32
    // bits) is fully transparent get no triangles.
    static FbxPictureMesh Grid(const PF_BBox& bounds, const PF_image* picture, const FbxPictureRect& rect);

    // The points as control points at z 0 with a "DiffuseUV" element by control point,
    // then the triangles.
    void WriteTo(zfbx::FbxMesh* mesh) const;
    // The export's last step on a mesh's control points: each moves by `z` along z, then
    // all of it scales by `scale`.
    static void PlaceControlPoints(zfbx::FbxMesh* mesh, double z, double scale);

    // Texture shading for a mesh of `node`: one material for the whole mesh, a white
    // Lambert with `transparency`, and a file texture of `imagePath` (empty: no file)
    // read through "DiffuseUV" on the Lambert's diffuse and transparent colours.
    static zfbx::FbxSurfaceLambert* AddTexture(zfbx::FbxScene* scene, zfbx::FbxMesh* mesh, zfbx::FbxNode* node,
                                               double transparency, const std::string& imagePath);

    std::vector<Point> points;
    std::vector<std::array<int, 3>> triangles;  // control point indices
};
