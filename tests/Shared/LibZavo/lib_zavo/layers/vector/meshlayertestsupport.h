#pragma once

#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "meshtestsupport.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <string>

// The vector-layer keys of a layer as one compact JSON object.
inline std::string SaveMeshLayerJSON(MeshLayer& layer)
{
    ZavoDocWriter writer(true);
    writer.startObject();
    layer.SaveSelf(writer);
    writer.endObject();
    return writer.text();
}

// Reads a JSON layer object; false with `reason` when the reader refused it.
inline bool LoadMeshLayerJSON(MeshLayer& layer, const std::string& json, std::string* reason = nullptr)
{
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    bool loaded = false;
    const bool read = reader.load(json.data(), json.size(), &error) &&
                      ZavoDocReader::catchReadFailures([&] { loaded = layer.Load(reader); }, &error);
    if (error && reason)
        *reason = error->Reason().Buffer();
    delete error;
    return read && loaded;
}

// The legacy block of a layer written to a memory stream at `version`.
inline std::string SaveMeshLayerLegacy(MeshLayer& layer, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    layer.Save(&stream);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// Reads a legacy block; the stream's error text goes to `error`.
inline bool LoadMeshLayerLegacy(MeshLayer& layer, const std::string& text, int version, std::string* error = nullptr)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    const bool ok = layer.Load(&stream);
    if (error)
        *error = stream.fError.Buffer();
    return ok;
}

// A filled and outlined shape over the given edges (segment s of curve c).
inline M_Shape* AddTestShape(M_Mesh& mesh, std::initializer_list<std::pair<int, int>> edges, bool fill = true,
                             bool outline = true)
{
    auto* shape = new M_Shape(0);
    shape->fHasFill = fill;
    shape->fHasOutline = outline;
    for (const auto& [curve, segment] : edges)
        shape->AddEdge(curve, segment);
    mesh.AddShape(shape);
    return shape;
}

// A square of side 1 around the origin: four points, one closed curve and one
// filled, outlined shape.
inline void AddTestSquare(M_Mesh& mesh)
{
    const int first = mesh.CountPoints();
    AddTestPoint(mesh, -0.5f, -0.5f);
    AddTestPoint(mesh, 0.5f, -0.5f);
    AddTestPoint(mesh, 0.5f, 0.5f);
    AddTestPoint(mesh, -0.5f, 0.5f);
    AddTestCurve(mesh, {first, first + 1, first + 2, first + 3}, true);
    const int curve = mesh.CountCurves() - 1;
    AddTestShape(mesh, {{curve, 0}, {curve, 1}, {curve, 2}, {curve, 3}});
}

// A position within 1e-5 of (x, y).
#define EXPECT_POS(v, ex, ey)                 \
    do {                                      \
        EXPECT_NEAR((v).x, (ex), 1e-5f);      \
        EXPECT_NEAR((v).y, (ey), 1e-5f);      \
    } while (0)
