#pragma once
// Helpers of the FBX export suites: a full disk, vector layers of straight-edged polygons,
// and the check that a file's textures embed the picture files they name.
#include "filesizelimit.h"
#include "fbxtestreader.h"
#include "grouplayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// A vector layer holding one polygon of straight edges through `corners`: closed and
// filled, or an open outlined stroke. Added under `parent`, or to `doc` without one.
inline MeshLayer* AddPolygonLayer(GroupLayer* parent, ZavoDoc* doc, const char* name,
                                  std::initializer_list<PF_Vector2> corners, bool fill, bool closed = true)
{
    auto* layer = new MeshLayer;
    layer->SetName(name);
    if (parent)
        parent->AddLayer(layer, false);
    else
        doc->AddLayer(layer);
    M_Mesh& mesh = *layer->Mesh();
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = closed;
    for (const PF_Vector2& p : corners) {
        auto* point = new M_Point(0);
        point->SetPos(p, 0);
        point->fPos = p;
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int i = 0; i < curve->CountPoints(); ++i)
        curve->SetCurvature(i, 0.0f, 0);
    mesh.RelinkCurvesAndPoints();
    auto* shape = new M_Shape(0);
    shape->fMesh = &mesh;
    for (int s = 0; s < curve->CountSegments(); ++s)
        shape->AddEdge(mesh.CountCurves() - 1, s);
    shape->fHasFill = fill;
    shape->fHasOutline = true;
    mesh.TakeShape(shape);
    return layer;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file names of the file's videos (the textures' pictures), each checked to carry
// its picture embedded: PNG or JPEG bytes, equal to the file's when it still exists.
inline std::vector<std::string> EmbeddedPictures(const fbx_test::File& file)
{
    std::vector<std::string> names;
    for (const fbx_test::Node* video : file.Find("Objects")->FindAll("Video")) {
        const fbx_test::Node* name = video->Find("Filename");
        const fbx_test::Node* content = video->Find("Content");
        EXPECT_NE(name, nullptr);
        EXPECT_NE(content, nullptr);
        if (!name || !content)
            continue;
        const std::string path = name->values.at(0).text;
        const std::string& bytes = content->values.at(0).text;
        const bool png = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
        const bool jpeg = bytes.compare(0, 3, "\xff\xd8\xff") == 0;
        EXPECT_TRUE(png || jpeg) << path;
        std::ifstream probe(path);
        if (probe) {
            EXPECT_EQ(bytes, FileBytes(path)) << path;
        }
        names.push_back(path);
    }
    return names;
}
