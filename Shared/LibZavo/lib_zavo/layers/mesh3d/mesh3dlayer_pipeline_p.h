#pragma once
// The state of one draw of a 3D layer, shared by the canvas and the final render.

#include "mesh3dlayer.h"
#include "pf_matrix.h"
#include "pf_rgbcolor.h"
#include "pf_vector3.h"

#include <functional>
#include <vector>

class PF_Raster3D;
class XGraphics;

// How the bones of the controlling skeleton move the mesh points of one draw
// or export: into the space of the bone layer, moved by the skeleton's
// flexible binding (x and y; z stays), and back.
struct Mesh3DLayer::BoneDeformation {
    M_Skeleton* skeleton = nullptr;  // the skeleton in use; none at rest (frame 0 without a bone tool)
    M_Skeleton* flexiSet = nullptr;  // whose flexible-binding set the layer's bone subset replaced
    bool deforms = false;            // the layer warps with the bones of its skeleton
    PF_Matrix toBones;               // layer to bone-layer space
    PF_Matrix fromBones;
    PF_Vector3 Apply(const PF_Vector3& p) const;
};

// Whole pixels, bounds included; empty when right < left.
struct Mesh3DLayer::PixelRect {
    int left = 0, top = 0, right = -1, bottom = -1;
};

struct Mesh3DLayer::Pipeline {
    PF_Raster3D* raster = nullptr;
    XGraphics* g = nullptr;          // the canvas context; null in the final render
    PF_Matrix full;                  // layer (or owner) to world, for lighting
    PF_Matrix layer;                 // the layer transform multiplied onto the stack
    PF_Matrix view;                  // model to homogeneous view space
    BoneDeformation bones;
    PF_Vector3 light{0.0f, 0.0f, 1.0f};
    float cosCrease = 1.0f;
    float extLen = 0.0f;             // how far edges reach beyond their ends
    PF_Vector3 modelLow, modelHigh;  // the box of the (moved) points
    float lineScale = 1.0f;
    float docHeight = 1.0f;          // edge widths are fractions of it
    int oversample = 1;
    float threshold = 0.3f;          // depth range from which faces are split
    bool render = false;             // the final render (texture mode 15)
    bool imagesAllowed = true;
    bool savedClockwise = false;
    int previousMaterial = -1;
    int previousTag = -100;
    bool textured = false;
    const M_Material3D* material = nullptr;
    rgb_color colour{255, 255, 255, 255};
    std::function<void(int face)> pick;  // after each face is drawn, when picking
    std::vector<float> pickDepths;       // OpenGL: the last depths read under the pick rectangle
};
