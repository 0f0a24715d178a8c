#pragma once

#include "layertestsupport.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_memstream.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// A whole layer object as compact JSON.
inline std::string SaveLayerJSON(ZavoLayer& layer)
{
    ZavoDocWriter writer(true);
    layer.Save(writer, nullptr);
    return writer.text();
}

// Reads a whole layer object; false when the reader refused it.
inline bool ReadLayerJSON(ZavoLayer& layer, const std::string& json)
{
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    bool loaded = false;
    const bool read = reader.load(json.data(), json.size(), &error) &&
                      ZavoDocReader::catchReadFailures([&] { loaded = layer.Load(reader); }, &error);
    delete error;
    return read && loaded;
}

// The legacy block of a layer at `version`.
inline std::string SaveLayerLegacy(ZavoLayer& layer, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(1024);
    stream.fVersion = version;
    layer.Save(&stream);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// Reads a legacy block; the stream's error text goes to `error`.
inline bool ReadLayerLegacy(ZavoLayer& layer, const std::string& text, int version, std::string* error = nullptr)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    const bool ok = layer.Load(&stream);
    if (error)
        *error = stream.fError.Buffer();
    return ok;
}

// A private folder for the test's files, removed with its files at the end.
class TestFolder {
public:
    TestFolder()
    {
        std::string pattern = testing::TempDir() + "zavo_otherlayers_XXXXXX";
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TestFolder()
    {
        for (const std::string& file : fFiles)
            std::remove(file.c_str());
        rmdir(fPath.c_str());
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = fPath + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        fFiles.push_back(path);
        return path;
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
    std::vector<std::string> fFiles;
};

// A document of w x h pixels rendered into a 32-bit target.
struct RenderRig {
    RenderRig(int w, int h)
    {
        doc.fWidth = w;
        doc.fHeight = h;
        EXPECT_EQ(target.Initialize(w, h, 32), 0);
        Clear();
    }
    void Clear()
    {
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        (void)g.AttachToImage(&target);
        g.ResetTransformMatrix();
    }
    void Render(ZavoLayer* layer, int frame)
    {
        Clear();
        doc.SetCurFrame(frame, false, kMuteHonoured);
        for (int pass = 0; pass < layer->CountRenderPasses(); ++pass)
            layer->RenderMe(&doc, &g, &target, nullptr, pass, &options);
    }
    const uint8_t* Pixel(int x, int y) const { return target.fPixels + y * target.fRowBytes + x * 4; }

    ZavoDoc doc;
    PF_BaseImage target;
    XGraphics g;
    ZavoRenderOptions options;
};

// A flat-coloured layer that covers the whole frame.
inline TestLayer* FullFrameLayer(const char* name, rgb_color colour)
{
    auto* layer = new TestLayer();
    layer->SetName(name);
    layer->fLeft = layer->fBottom = -100.0f;
    layer->fRight = layer->fTop = 100.0f;
    layer->fColour = colour;
    return layer;
}

// A vector layer of one filled square without an outline, `half` layer units
// either side of its origin.
inline MeshLayer* FilledSquareLayer(const char* name, rgb_color colour, float half)
{
    auto* layer = new MeshLayer();
    layer->SetName(name);
    M_Mesh& mesh = layer->fMesh;
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    for (const PF_Vector2 p : {PF_Vector2(-half, -half), PF_Vector2(half, -half), PF_Vector2(half, half),
                               PF_Vector2(-half, half)}) {
        auto* point = new M_Point(0);
        point->SetPos(p, 0);
        point->fPos = p;
        point->fWidth.value = 1.0f;
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int i = 0; i < curve->CountPoints(); ++i)
        curve->SetCurvature(i, 0.0f, 0);
    mesh.RelinkCurvesAndPoints();
    curve->SetCurFrame(0, false, kMuteHonoured);
    auto* shape = new M_Shape(0);
    shape->fMesh = &mesh;
    for (int s = 0; s < curve->CountSegments(); ++s)
        shape->AddEdge(0, s);
    shape->fHasFill = true;
    shape->fHasOutline = false;
    shape->fMyStyle.fFillCol.SetValue(0, colour);
    shape->fMyStyle.fFillCol.value = colour;
    mesh.TakeShape(shape);
    return layer;
}
