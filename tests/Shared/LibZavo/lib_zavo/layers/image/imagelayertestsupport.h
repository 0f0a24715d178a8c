#pragma once
// Helpers of the image and audio layer suites: a scratch folder, pictures
// written through the image I/O, and both document forms in memory.
#include "audiolayer.h"
#include "imagelayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_memstream.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// A fresh folder below the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "imagelayer-XXXXXX").string();
        fPath = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(fPath); }
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// A picture whose pixel (x, y) has a colour of its own: red x, green y, blue x + y.
inline void FillPattern(PF_BaseImage& image, int width, int height)
{
    ASSERT_EQ(image.Initialize(width, height, 32), 0);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes);
        for (int x = 0; x < width; ++x)
            row[x] = PF_image::PixelValue32(rgb_color{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5),
                                                      static_cast<uint8_t>((x + y) * 3), 255});
    }
}

inline uint32_t PixelAt(const PF_image& image, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x];
}

inline std::string WritePicture(const ScratchFolder& folder, const std::string& name, int width, int height)
{
    PF_BaseImage image;
    FillPattern(image, width, height);
    const std::string path = folder.File(name);
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

inline std::string LayerJSON(ZavoLayer& layer)
{
    ZavoDocWriter writer(false);
    layer.Save(writer, nullptr);
    return writer.text();
}

inline bool ReadLayerJSON(ZavoLayer& layer, const std::string& json)
{
    ZavoDocReader reader;
    if (!reader.load(json.data(), json.size(), nullptr))
        return false;
    return layer.Load(reader);
}

inline std::string LayerLegacy(ZavoLayer& layer, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(1024);
    stream.fVersion = version;
    layer.Save(&stream);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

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

// Runs `command` through the shell; true when it exited with 0.
inline bool RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A filled shape on a closed curve of its own (so no corner is shared) in
// `warp`'s mesh: its corners stand at `rest` at frame 0 and at `moved` at frame 1.
inline void AddWarpShape(MeshLayer& warp, const PF_Vector2* rest, const PF_Vector2* moved, int corners)
{
    M_Mesh& mesh = warp.fMesh;
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    const int curveIndex = mesh.CountCurves() - 1;
    curve->fClosed = true;
    for (int i = 0; i < corners; ++i) {
        auto* point = new M_Point(0);
        point->SetPos(rest[i], 0);
        point->SetPos(moved[i], 1);
        point->fPos = rest[i];
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int i = 0; i < curve->CountPoints(); ++i)
        curve->SetCurvature(i, 0.0f, 0);
    mesh.RelinkCurvesAndPoints();
    auto* shape = new M_Shape(0);
    shape->fMesh = &mesh;
    for (int s = 0; s < curve->CountSegments(); ++s)
        shape->AddEdge(curveIndex, s);
    shape->fHasFill = true;
    mesh.TakeShape(shape);
}

// A hidden vector layer with one filled quad over the picture's rest rectangle,
// its corners top-left, top-right, bottom-right, bottom-left at frame 0 and
// standing at `moved` at frame 1.
inline MeshLayer* AddWarpQuad(ZavoDoc& doc, float halfWidth, float halfHeight, const PF_Vector2 (&moved)[4])
{
    auto* warp = new MeshLayer;
    doc.AddLayer(warp);
    const PF_Vector2 corners[4] = {{-halfWidth, halfHeight}, {halfWidth, halfHeight}, {halfWidth, -halfHeight},
                                   {-halfWidth, -halfHeight}};
    AddWarpShape(*warp, corners, moved, 4);
    warp->fVisible = false;
    return warp;
}

// The same quad, its corners `shift` layer units to the right at frame 1.
inline MeshLayer* AddWarpQuad(ZavoDoc& doc, float halfWidth, float halfHeight, float shift)
{
    const PF_Vector2 moved[4] = {{-halfWidth + shift, halfHeight}, {halfWidth + shift, halfHeight},
                                 {halfWidth + shift, -halfHeight}, {-halfWidth + shift, -halfHeight}};
    return AddWarpQuad(doc, halfWidth, halfHeight, moved);
}

// Loading a damaged object into `layer` fails and leaves an error record.
template <class Layer>
void ExpectLoadRefused(Layer& layer, const char* json)
{
    ZavoDocReader reader;
    ASSERT_TRUE(reader.load(json, std::strlen(json), nullptr));
    PF_Error* error = nullptr;
    bool loaded = false;
    const bool read = ZavoDocReader::catchReadFailures([&] { loaded = layer.Load(reader); }, &error);
    EXPECT_FALSE(read && loaded);
    EXPECT_NE(error, nullptr);
    delete error;
}
