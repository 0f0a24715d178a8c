#pragma once
// Helpers of the outline import tests: SVG and PostScript texts imported into
// a bare mesh, the geometry read back, and the outside reference (librsvg
// rendering through Cairo).
#include "m_mesh.h"
#include "pf_baseimage.h"
#include "pf_colorvector.h"
#include "pf_vector2.h"

#include <memory>
#include <string>
#include <vector>

class PF_Error;

// The SVG text imported into a new mesh at frame 0, scale 1. `ok` receives
// the import's result when given.
std::unique_ptr<M_Mesh> ImportSVGText(const std::string& text, bool* ok = nullptr, PF_Error** error = nullptr);
// The PostScript text imported into `mesh` (a new one when null).
std::unique_ptr<M_Mesh> ImportIllustratorText(const std::string& text, bool noLimit = false, int frameHeight = 480);

std::string ReadFixture(const std::string& name);  // tests/fixtures/import/<name>
std::string ImportFixturePath(const std::string& name);

std::vector<PF_Vector2> PointPositions(const M_Mesh& mesh);
// The curve's points in curve order.
std::vector<PF_Vector2> CurvePositions(const M_Mesh& mesh, int curve);
// The four control points of a segment as the curve draws it.
std::vector<PF_Vector2> SegmentControls(const M_Mesh& mesh, int curve, int segment);
// Every point position, animated position and drawn control point is finite.
bool GeometryIsFinite(const M_Mesh& mesh);

// Expects the four channels within 1e-5.
void ExpectColour(const PF_ColorVector& colour, float r, float g, float b, float a);

// The document rendered by librsvg into an image of a, r, g, b bytes with
// straight alpha; null when librsvg cannot read it.
std::unique_ptr<PF_BaseImage> RenderWithLibrsvg(const std::string& svg, int width, int height);
