// The zavo program against hostile documents of a few kilobytes, each written by
// the test: every one ends within its time-out and its address space, with
// status 0 or a numbered error, never a signal.
#include "clitestsupport.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "zavoprogramrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr rlim_t kAddressSpace = RLIM_INFINITY;  // the sanitizers reserve terabytes for their shadow
#else
constexpr rlim_t kAddressSpace = rlim_t(3) << 30;
#endif
constexpr unsigned kTimeout = 30;

const std::string kHeader = "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
                            "\"project_data\":{\"width\":64,\"height\":36,\"start_frame\":1,\"end_frame\":1,"
                            "\"fps\":24.0},";

// `sections` are more of the document's sections, each followed by a comma.
std::string HostileDocument(const std::string& layers, const std::string& sections = "")
{
    return kHeader + sections + "\"layers\":[" + layers + "]}";
}

std::string RepeatedText(const std::string& text, int count)
{
    std::string all;
    all.reserve(text.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

// `chains` top-level layers of `type`, each holding one of its type down to
// `depth` levels, the last of which holds an empty vector layer.
std::string NestedLayers(const std::string& type, int depth, int chains = 1)
{
    const std::string chain = RepeatedText("{\"type\":\"" + type + "\",\"layers\":[", depth) +
                              "{\"type\":\"MeshLayer\"}" + RepeatedText("]}", depth);
    std::string layers = chain;
    for (int i = 1; i < chains; ++i)
        layers += "," + chain;
    return HostileDocument(layers);
}

std::string NestedGroups(int depth)
{
    return NestedLayers("GroupLayer", depth);
}

// The document's metadata: objects nested `depth` levels deep.
std::string NestedMetadata(int depth)
{
    return kHeader + "\"metadata\":" + RepeatedText("{\"a\":", depth) + "1" + RepeatedText("}", depth) +
           ",\"layers\":[{\"type\":\"MeshLayer\"}]}";
}

std::string LegacyNestedGroups(int depth)
{
    return "application/x-vnd.pf_zavodoc\nversion 56\n" + RepeatedText("layer_type 3\n{\n", depth) +
           "layer_type 1\n{\n}\n" + RepeatedText("}\n", depth);
}

std::string LegacyEmptyLayers(int count)
{
    return "application/x-vnd.pf_zavodoc\nversion 56\n" + RepeatedText("layer_type 1\n{\n}\n", count);
}

std::string EmptyLayers(int count)
{
    std::string layers = "{\"type\":\"MeshLayer\"}";
    for (int i = 1; i < count; ++i)
        layers += ",{\"type\":\"MeshLayer\"}";
    return HostileDocument(layers);
}

std::string KeysOnFrameZero(int count)
{
    std::string frames = "0";
    std::string values = "1.0";
    for (int i = 1; i < count; ++i) {
        frames += ",0";
        values += ",1.0";
    }
    return HostileDocument("{\"type\":\"MeshLayer\",\"transforms\":{\"rotation_z\":{\"type\":\"Val\",\"when\":[" + frames +
                    "],\"val\":[" + values + "]}}}");
}

// A number as JSON writes it, whatever the test's locale.
std::string JSONNumber(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// One closed curve of `count` points on a circle, each `turn` of it past the
// one before (one round in all by default), outlined and filled as one shape.
std::string OneShapeOfPoints(int count, double turn = 0.0)
{
    std::string points, curvePoints, curves, segments;
    for (int i = 0; i < count; ++i) {
        const double angle = 6.283185307179586 * i * (turn > 0.0 ? turn : 1.0 / count);
        const std::string separator = i > 0 ? "," : "";
        points += separator + "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":" +
                  JSONNumber(0.5 * std::cos(angle)) + ",\"y\":" + JSONNumber(0.5 * std::sin(angle)) +
                  "}]},\"curves\":[{\"curve\":0,\"curve_points\":" + std::to_string(i) + "}]}";
        curvePoints += separator + "{\"point\":" + std::to_string(i) + "}";
        curves += separator + "0";
        segments += separator + std::to_string(i);
    }
    return HostileDocument("{\"type\":\"MeshLayer\",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + points +
                           "],\"curves\":[{\"type\":\"Curve\",\"num_points\":" + std::to_string(count) +
                           ",\"closed\":true,\"points\":[" + curvePoints +
                           "]}],\"shapes\":[{\"type\":\"Shape\",\"has_fill\":true,\"has_outline\":true,"
                           "\"edges\":{\"curve\":[" + curves + "],\"segment\":[" + segments + "],\"flag\":[" +
                           curves + "]},\"style\":{}}]}}");
}

// The settings of a vector layer whose mesh holds one open curve through
// `count` points.
std::string SettingsOfAMeshOfPoints(int count)
{
    std::string points, curvePoints;
    for (int i = 0; i < count; ++i) {
        const std::string separator = i > 0 ? "," : "";
        points += separator + "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":" + std::to_string(i) +
                  ",\"y\":" + std::to_string(i % 7) + "}]},\"curves\":[{\"curve\":0,\"curve_points\":" +
                  std::to_string(i) + "}]}";
        curvePoints += separator + "{\"point\":" + std::to_string(i) + "}";
    }
    return ",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + points + "],\"curves\":[{\"type\":\"Curve\",\"num_points\":" +
           std::to_string(count) + ",\"points\":[" + curvePoints + "]}]}";
}

// The settings of a vector layer whose mesh is one chain of `count` two-point
// curves, curve c running from point c to point c + 1.
std::string SettingsOfAChainOfCurves(int count)
{
    std::string points, curves;
    for (int i = 0; i <= count; ++i) {
        const std::string separator = i > 0 ? "," : "";
        std::string entries;
        if (i > 0)
            entries = "{\"curve\":" + std::to_string(i - 1) + ",\"curve_points\":1}";
        if (i < count)
            entries += std::string(i > 0 ? "," : "") + "{\"curve\":" + std::to_string(i) + ",\"curve_points\":0}";
        points += separator + "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":" + std::to_string(i) +
                  ",\"y\":" + std::to_string(i % 2) + "}]},\"curves\":[" + entries + "]}";
        if (i < count)
            curves += separator + "{\"type\":\"Curve\",\"num_points\":2,\"points\":[{\"point\":" + std::to_string(i) +
                      "},{\"point\":" + std::to_string(i + 1) + "}]}";
    }
    return ",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + points + "],\"curves\":[" + curves + "]}";
}

// The settings of a vector layer of `count` outlines, each the first segment
// of one closed curve of four points.
std::string SettingsOfOutlines(int count)
{
    std::string points, curvePoints, shapes;
    for (int i = 0; i < 4; ++i) {
        const std::string separator = i > 0 ? "," : "";
        points += separator + "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":" +
                  std::to_string(i % 3 > 0 ? 1 : 0) + ",\"y\":" + std::to_string(i / 2) +
                  "}]},\"curves\":[{\"curve\":0,\"curve_points\":" + std::to_string(i) + "}]}";
        curvePoints += separator + "{\"point\":" + std::to_string(i) + "}";
    }
    for (int s = 0; s < count; ++s)
        shapes += std::string(s > 0 ? "," : "") +
                  "{\"type\":\"Shape\",\"has_fill\":false,\"has_outline\":true,"
                  "\"edges\":{\"curve\":[0],\"segment\":[0],\"flag\":[0]},\"style\":{}}";
    return ",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + points +
           "],\"curves\":[{\"type\":\"Curve\",\"num_points\":4,\"closed\":true,\"points\":[" + curvePoints +
           "]}],\"shapes\":[" + shapes + "]}";
}

// The settings of a vector layer whose point 0 is the centre of a star of
// `rays` two-point curves, beside a square shape on a curve of its own.
std::string SettingsOfAStarBesideASquare(int rays)
{
    const auto point = [](int x, int y, const std::string& entries) {
        return "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":" + std::to_string(x) +
               ",\"y\":" + std::to_string(y) + "}]},\"curves\":[" + entries + "]}";
    };
    const auto entry = [](int curve, int position) {
        return "{\"curve\":" + std::to_string(curve) + ",\"curve_points\":" + std::to_string(position) + "}";
    };
    std::string centre, points, curves;
    for (int c = 0; c < rays; ++c) {
        centre += std::string(c > 0 ? "," : "") + entry(c, 0);
        points += "," + point(1, c, entry(c, 1));
        curves += std::string(c > 0 ? "," : "") + "{\"type\":\"Curve\",\"num_points\":2,\"points\":[{\"point\":0},{\"point\":" +
                  std::to_string(c + 1) + "}]}";
    }
    std::string square;
    for (int k = 0; k < 4; ++k) {
        points += "," + point(k % 3 > 0 ? -2 : -3, k / 2, entry(rays, k));
        square += std::string(k > 0 ? "," : "") + "{\"point\":" + std::to_string(rays + 1 + k) + "}";
    }
    const std::string r = std::to_string(rays);
    return ",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + point(0, 0, centre) + points + "],\"curves\":[" + curves +
           ",{\"type\":\"Curve\",\"num_points\":4,\"closed\":true,\"points\":[" + square +
           "]}],\"shapes\":[{\"type\":\"Shape\",\"has_fill\":true,\"has_outline\":true,\"edges\":{\"curve\":[" + r +
           "," + r + "," + r + "," + r + "],\"segment\":[0,1,2,3],\"flag\":[0,0,0,0]},\"style\":{}}]}";
}

// A bone layer of `count` bones, all of them roots, over an empty vector layer.
std::string OneSkeletonOfBones(int count)
{
    std::string bones;
    for (int i = 0; i < count; ++i)
        bones += std::string(i > 0 ? "," : "") + "{\"name\":\"B" + std::to_string(i) + "\",\"parent\":-1}";
    return HostileDocument("{\"type\":\"BoneLayer\",\"skeleton\":{\"bones\":[" + bones +
                           "]},\"layers\":[{\"type\":\"MeshLayer\"}]}");
}

// A bone layer of one chain of `count` bones, each the child of the one before
// and each aiming by inverse kinematics at the first, over an empty vector layer.
std::string OneChainOfBonesAimingAtItsRoot(int count)
{
    std::string bones;
    for (int i = 0; i < count; ++i)
        bones += std::string(i > 0 ? "," : "") + "{\"name\":\"B" + std::to_string(i) + "\",\"parent\":" +
                 std::to_string(i - 1) + ",\"length\":0.1,\"target_bone\":{\"type\":\"Val\",\"when\":[0],\"val\":[0]}}";
    return HostileDocument("{\"type\":\"BoneLayer\",\"skeleton\":{\"bones\":[" + bones +
                           "]},\"layers\":[{\"type\":\"MeshLayer\"}]}");
}

// An outlined and filled shape of eight points with one of its layer's effects
// switched on and one length of it set to `value`.
std::string ShapeWithEffect(const std::string& effect, const std::string& length, const std::string& value)
{
    std::string text = OneShapeOfPoints(8);
    const std::string layer = "{\"type\":\"MeshLayer\",";
    const std::string on = "{\"type\":\"Bool\",\"when\":[0],\"val\":[true]}";
    const std::string size = "{\"type\":\"Val\",\"when\":[0],\"val\":[" + value + "]}";
    text.insert(text.find(layer) + layer.size(), "\"" + effect + "\":{\"on\":" + on + ",\"" + length + "\":" + size + "},");
    return text;
}

// The eight-point shape motion-blurred with one of its counts at `value`, from
// copies of earlier frames or from sub-frames, its layer `offset` frames on.
std::string MotionBlurredShape(bool subFrames, const std::string& count, const std::string& value,
                               const std::string& offset = "0")
{
    std::string text = OneShapeOfPoints(8);
    const std::string layer = "{\"type\":\"MeshLayer\",";
    const auto on = [](bool yes) { return std::string("{\"type\":\"Bool\",\"when\":[0],\"val\":[") + (yes ? "true" : "false") + "]}"; };
    text.insert(text.find(layer) + layer.size(), "\"timing_offset\":" + offset + ",\"motion_blur\":{\"on\":" + on(true) +
                                                     ",\"sub_frames\":" + on(subFrames) + ",\"" + count +
                                                     "\":{\"type\":\"Val\",\"when\":[0],\"val\":[" + value + "]}},");
    return text;
}

// A bone layer of one bone with dynamics, motion-blurred from copies of the
// five frames before, its layer `offset` frames on, over an empty vector layer.
std::string MotionBlurredBoneDynamics(const std::string& offset)
{
    const std::string on = "{\"type\":\"Bool\",\"when\":[0],\"val\":[true]}";
    return HostileDocument("{\"type\":\"BoneLayer\",\"timing_offset\":" + offset + ",\"motion_blur\":{\"on\":" + on +
                           ",\"sub_frames\":{\"type\":\"Bool\",\"when\":[0],\"val\":[false]},"
                           "\"frames\":{\"type\":\"Val\",\"when\":[0],\"val\":[5]},"
                           "\"skip\":{\"type\":\"Val\",\"when\":[0],\"val\":[1]}},\"skeleton\":{\"bones\":["
                           "{\"name\":\"B\",\"parent\":-1,\"length\":0.5,\"bone_dynamics\":" + on +
                           "}]},\"layers\":[{\"type\":\"MeshLayer\"}]}");
}

// A bone layer whose second bone turns on frame 1 and is a smart bone, its
// action keyed last on frame `lastKey`, over an empty vector layer.
std::string SmartBoneActionKeyedAt(const std::string& lastKey)
{
    return HostileDocument("{\"type\":\"BoneLayer\",\"actions\":[{\"name\":\"B1\",\"pose\":0}],\"skeleton\":{\"bones\":["
                           "{\"name\":\"B0\",\"parent\":-1,\"length\":0.3},"
                           "{\"name\":\"B1\",\"parent\":0,\"length\":0.3,\"anim_angle\":{\"type\":\"Val\",\"when\":[0,2],"
                           "\"val\":[0.0,1.0],\"actions\":[{\"name\":\"B1\",\"pose\":{\"type\":\"Val\",\"when\":[0," +
                           lastKey + "],\"val\":[0.0,1.0]}}]}}]},\"layers\":[{\"type\":\"MeshLayer\"}]}");
}

// `count` blending switch layers whose switch is pose-keyed on frame 0 and on
// frame `lastKey`, each over two empty vector layers.
std::string SwitchLayersPoseKeyedAt(int count, const std::string& lastKey)
{
    const std::string layer = "{\"type\":\"SwitchLayer\",\"switch_interpolation\":true,\"switch_keys\":{\"type\":"
                              "\"String\",\"when\":[0," + lastKey + "],\"val\":[\"A\",\"B\"],\"interp\":[{\"im\":6},"
                              "{\"im\":6}]},\"layers\":[{\"type\":\"MeshLayer\",\"name\":\"A\"},"
                              "{\"type\":\"MeshLayer\",\"name\":\"B\"}]}";
    std::string layers = layer;
    for (int i = 1; i < count; ++i)
        layers += "," + layer;
    return HostileDocument(layers);
}

// A chain of four bones whose last aims at the root by inverse kinematics, its
// angle keyed to `angle` on frame 1, with dynamics on the bone above it.
std::string AimingBoneTurnedTo(const std::string& angle)
{
    return HostileDocument("{\"type\":\"BoneLayer\",\"skeleton\":{\"bones\":[{\"name\":\"B0\",\"parent\":-1},"
                           "{\"name\":\"B1\",\"parent\":0},{\"name\":\"B2\",\"parent\":1,\"bone_dynamics\":"
                           "{\"type\":\"Bool\",\"when\":[0],\"val\":[true]}},{\"name\":\"B3\",\"parent\":2,"
                           "\"anim_angle\":{\"type\":\"Val\",\"when\":[0,1],\"val\":[0.3," + angle + "]},"
                           "\"target_bone\":{\"type\":\"Val\",\"when\":[0],\"val\":[0]}}]},"
                           "\"layers\":[{\"type\":\"MeshLayer\"}]}");
}

// Sub-frame motion blur of `frames` frames, as a layer's field.
std::string SubFrameMotionBlur(const std::string& frames)
{
    return "\"motion_blur\":{\"on\":{\"type\":\"Bool\",\"when\":[0],\"val\":[true]},\"sub_frames\":"
           "{\"type\":\"Bool\",\"when\":[0],\"val\":[true]},\"frames\":{\"type\":\"Val\",\"when\":[0],\"val\":[" +
           frames + "]}}";
}

// Groups `depth` levels deep over an empty vector layer, each of them motion-blurred.
std::string MotionBlurredGroupsInside(int depth)
{
    const std::string blur = SubFrameMotionBlur("20");
    return HostileDocument(RepeatedText("{\"type\":\"GroupLayer\"," + blur + ",\"layers\":[", depth) +
                           "{\"type\":\"MeshLayer\"," + blur + "}" + RepeatedText("]}", depth));
}

// A particle layer of `count` particles whose template is a motion-blurred shape.
std::string ParticlesOfAMotionBlurredShape(int count)
{
    const std::string shape = OneShapeOfPoints(8);
    const std::string layer = "{\"type\":\"MeshLayer\",";
    const std::string vector = shape.substr(shape.find(layer));
    return HostileDocument("{\"type\":\"ParticleLayer\",\"num_particles\":" + std::to_string(count) + ",\"layers\":[" +
                           layer + SubFrameMotionBlur("256") + "," + vector.substr(layer.size(), vector.size() - layer.size() - 2) +
                           "]}");
}

// The eight-point shape motion-blurred over sub-frames, pixelated by `value`
// and half opaque, which has its layer effects drawn.
std::string PixelatedMotionBlurredShape(const std::string& value)
{
    std::string text = MotionBlurredShape(true, "frames", "4");
    const std::string layer = "{\"type\":\"MeshLayer\",";
    text.insert(text.find(layer) + layer.size(),
                "\"layer_effects\":{\"alpha\":{\"type\":\"Val\",\"when\":[0],\"val\":[0.5]},"
                "\"pixelation\":{\"type\":\"Val\",\"when\":[0],\"val\":[" + value + "]}},");
    return text;
}

std::string ImageLayerOf(const std::string& file, const std::string& fields = "")
{
    return "{\"type\":\"ImageLayer\",\"image_path\":\"" + file + "\"" + fields + "}";
}

const std::string kTree = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/tree.png";

// A picture of one opaque colour, side x side pixels.
std::string UniformPicture(const std::string& path, int side)
{
    PF_BaseImage image;
    EXPECT_EQ(image.Initialize(side, side, 32), 0);
    PF_ImageOps::Clear(&image, rgb_color{48, 128, 192, 255});
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

// An image layer of `picture` with `count` masking points at its centre; undoing
// points alternate clearing and restoring, so each repaints the whole picture.
std::string MaskedPicture(const std::string& picture, int count, bool undoing)
{
    std::string points;
    for (int i = 0; i < count; ++i)
        points += std::string(i ? "," : "") + "{\"seed_point\":{\"x\":0,\"y\":0},\"tolerance\":10" +
                  (undoing && i % 2 ? ",\"reverse_mask\":true}" : "}");
    return HostileDocument(ImageLayerOf(picture, ",\"masking_points\":[" + points + "]"));
}

// `picture` warped by a vector layer of `count` filled quads: one far larger
// than the frame, which asks for the finest cut, the rest tiny.
std::string PictureWarpedByQuads(const std::string& picture, int count)
{
    std::string points, curves, shapes;
    for (int q = 0; q < count; ++q) {
        const double half = q == 0 ? 100.0 : 0.004;
        const double cx = q == 0 ? 0.0 : -0.9 + 1.8 * (q % 100) / 100.0, cy = q == 0 ? 0.0 : -0.5 + 0.005 * (q / 100);
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::string curvePoints;
        for (int i = 0; i < 4; ++i) {
            points += std::string(points.empty() ? "" : ",") +
                      "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":" +
                      JSONNumber(cx + half * corners[i][0]) + ",\"y\":" + JSONNumber(cy + half * corners[i][1]) +
                      "}]},\"curves\":[{\"curve\":" + std::to_string(q) + ",\"curve_points\":" + std::to_string(i) + "}]}";
            curvePoints += std::string(i ? "," : "") + "{\"point\":" + std::to_string(4 * q + i) + "}";
        }
        const std::string c = std::to_string(q);
        curves += std::string(q ? "," : "") + "{\"type\":\"Curve\",\"num_points\":4,\"closed\":true,\"points\":[" +
                  curvePoints + "]}";
        shapes += std::string(q ? "," : "") + "{\"type\":\"Shape\",\"has_fill\":false,\"has_outline\":false,\"edges\":{\"curve\":[" + c + "," +
                  c + "," + c + "," + c + "],\"segment\":[0,1,2,3],\"flag\":[0,0,0,0]},\"style\":{}}";
    }
    return HostileDocument(ImageLayerOf(picture, ",\"distortion_layer_uuid\":\"W\"") +
                           ",{\"type\":\"MeshLayer\",\"uuid\":\"W\",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + points +
                           "],\"curves\":[" + curves + "],\"shapes\":[" + shapes + "]}}");
}

struct BoundedRun {
    int status = -1;
    int signal = 0;
    std::string errors;
    std::string output;
    long peakKilobytes = 0;
};

BoundedRun RenderBounded(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    BoundedRun outcome;
    Start start;
    start.output = &outcome.output;
    start.peakKilobytes = &outcome.peakKilobytes;
    start.addressSpaceLimit = kAddressSpace;
    start.timeoutSeconds = kTimeout;
    start.endingSignal = &outcome.signal;
    start.fileSizeLimit = fileSizeLimit;
    start.defaultFileSizeSignal = true;
    outcome.status = RunZavo(arguments, &outcome.errors, start);
    return outcome;
}

}  // namespace

TEST(ZavoHostileDocuments, AreRefusedOrRenderedWithinTheirBounds)
{
    ScratchFolder folder;
    const std::string wide = UniformPicture(folder / "wide.png", 3000);
    const struct {
        const char* name;
        std::string text;
        int status;
    } kCases[] = {
        {"deep-but-allowed", NestedGroups(999), 0},
        {"one-level-too-deep", NestedGroups(1000), 108},
        {"twenty-thousand-levels", NestedGroups(20000), 108},
        {"many-empty-layers", EmptyLayers(2000), 0},
        {"one-layer-too-many", EmptyLayers(20001), 108},
        {"keys-on-one-frame", KeysOnFrameZero(200000), 0},
        {"legacy-deep-but-allowed.orva", LegacyNestedGroups(999), 0},
        {"legacy-twenty-thousand-levels.orva", LegacyNestedGroups(20000), 108},
        {"legacy-many-empty-layers.orva", LegacyEmptyLayers(2000), 0},
        {"legacy-one-layer-too-many.orva", LegacyEmptyLayers(20001), 108},
        // Containers of every kind cost time linear in their depth; particles
        // inside particles stop at the frame's particle bound.
        {"switch-layers-deep-but-allowed", NestedLayers("SwitchLayer", 999), 0},
        {"bone-layers-deep-but-allowed", NestedLayers("BoneLayer", 999, 3), 0},
        {"particle-layers-inside-particle-layers", NestedLayers("ParticleLayer", 4), 0},
        {"metadata-deep-but-allowed", NestedMetadata(1000), 0},
        {"metadata-seventy-thousand-levels", NestedMetadata(70000), 108},
        // Loading and drawing cost time near-linear in the points and the bones.
        {"points-in-one-shape", OneShapeOfPoints(200000), 0},
        // Each point a golden turn past the last: the outline crosses itself
        // everywhere, each row of the fill crossed about 100,000 times.
        {"points-in-one-shape-crossing-itself", OneShapeOfPoints(200000, 0.3819660112501051), 0},
        {"bones-in-one-skeleton", OneSkeletonOfBones(100000), 0},
        // Each glyph of a text is built on its own, not against all before it.
        {"text-of-many-glyphs",
         HostileDocument("{\"type\":\"TextLayer\",\"text\":\"" + std::string(6000, 'W') + "\"}"), 0},
        // Spacing, line distance and size at the ends of the int range, lines and
        // a font name in fontconfig's pattern syntax.
        {"text-spaced-at-the-ends-of-the-int-range",
         HostileDocument("{\"type\":\"TextLayer\",\"text\":\"W\\nA\\r\\rB  x\",\"font\":\"Sans:style=Bold-12\","
                         "\"kerning\":2147483647,\"leading\":-2147483648,\"textsize\":2147483647,"
                         "\"justification\":-2147483648},{\"type\":\"TextLayer\",\"text\":\"Hi\\nHi\","
                         "\"kerning\":-2147483648,\"leading\":2147483647,\"textsize\":-2147483648}"),
         0},
        // The line breaks of a text are mended in one pass, not one at a time.
        {"text-of-many-line-breaks",
         HostileDocument("{\"type\":\"TextLayer\",\"text\":\"" + RepeatedText("\\r\\n", 2000000) + "\"}"), 0},
        // Each solve recomputes its chain of at most 32 bones, not the skeleton.
        {"bones-in-one-chain-aiming-at-its-root", OneChainOfBonesAimingAtItsRoot(1000), 0},
        // A picture far larger than the int range of pixels (a sanitizer build stops at any overflow).
        {"picture-of-huge-size", HostileDocument(ImageLayerOf(kTree, ",\"width\":1e30,\"height\":1e30")), 0},
        // Toon settings and masking tolerances at the ends of the int range.
        {"picture-tooned-at-the-ends-of-the-int-range",
         HostileDocument(ImageLayerOf(kTree, ",\"toon_effect\":true,\"toon_min_edge_threshold\":-2147483648,"
                                             "\"toon_max_edge_threshold\":2147483647,\"toon_saturation\":2147483647,"
                                             "\"toon_lightness\":2147483647,\"toon_quantize\":2147483647")),
         0},
        {"picture-masked-at-the-ends-of-the-int-range",
         HostileDocument(ImageLayerOf(kTree, ",\"masking_points\":[{\"seed_point\":{\"x\":0,\"y\":0},"
                                             "\"tolerance\":2147483647},{\"seed_point\":{\"x\":0,\"y\":0},"
                                             "\"tolerance\":-2147483648}]")),
         0},
        // A flood costs the pixels it changes, and one load's floods change a
        // bounded number of pixels in all.
        {"picture-masked-by-twenty-thousand-points", MaskedPicture(wide, 20000, false), 0},
        {"picture-masked-by-twenty-thousand-points-undoing-each-other", MaskedPicture(wide, 20000, true), 0},
        // A smart warp of many shapes is cut coarser than one of a few.
        {"picture-warped-by-twenty-thousand-quads", PictureWarpedByQuads(kTree, 20000), 0},
        // Effect lengths past the int range of pixels, and an outline eroding far
        // past the shape, which needs no more memory than one across it.
        {"shape-eroded-past-its-size", ShapeWithEffect("layer_outline", "width", "-1e10"), 0},
        {"perspective-shadow-blurred-past-the-int-range", ShapeWithEffect("perspective_shadow", "blur", "1e10"), 0},
        {"shadow-spread-past-the-int-range", ShapeWithEffect("layer_shadow", "expansion", "1e10"), 0},
        {"shading-contracted-past-the-int-range", ShapeWithEffect("layer_shading", "contraction", "1e10"), 0},
        // Motion blur draws at most as many copies and sub-frames as the layer
        // window offers, and its frame arithmetic stays inside the int range.
        {"motion-blur-of-a-billion-frame-copies", MotionBlurredShape(false, "frames", "1e9", "2000000000"), 0},
        {"motion-blur-of-copies-skipping-past-the-int-range", MotionBlurredShape(false, "skip", "3e9"), 0},
        {"motion-blur-over-a-billion-extended-frames", MotionBlurredShape(true, "extended_frames", "1e9"), 0},
        // Bone dynamics are stepped to the first copy no farther than their own
        // layer walks them; beyond, they start over near the frame.
        {"motion-blur-of-bone-dynamics-two-billion-frames-on", MotionBlurredBoneDynamics("2000000000"), 0},
        // The frame of a smart bone's action nearest its angle is looked for
        // among the action's first frames and its keys, not every frame to the last key.
        {"smart-bone-action-keyed-at-the-end-of-the-int-range", SmartBoneActionKeyedAt("2147483647"), 0},
        // A switch blending through a pose's run looks for the run's ends
        // within a bound of its frame, not to keys any number of frames away.
        {"switch-poses-keyed-at-the-ends-of-the-int-range", SwitchLayersPoseKeyedAt(3, "2147483647"), 0},
        // An angle far out is brought near the solver's own by their
        // difference, not one turn at a time.
        {"aiming-bone-turned-1e20-radians", AimingBoneTurnedTo("1e20"), 0},
        // A motion blur inside another draws its moments in each of the outer
        // one's, and a particle's template in each particle: the moments stay
        // within the bound of one motion blur's.
        {"motion-blurred-groups-inside-motion-blurred-groups", MotionBlurredGroupsInside(6), 0},
        {"particles-of-a-motion-blurred-shape", ParticlesOfAMotionBlurredShape(100000), 0},
        // Sub-frames between two infinite values are NaN.
        {"pixelated-by-1e308-over-sub-frames", PixelatedMotionBlurredShape("1e308"), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool legacy = std::string(c.name).find(".orva") != std::string::npos;
        const std::string document = folder / (std::string(c.name) + (legacy ? "" : ".zavoproj"));
        Touch(document, c.text);
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
    }
}

// A frame size or rate that no new document may have (sides of 1 to 32768
// pixels, a positive rate) is refused by either reader as a damaged file,
// before anything is drawn; the sides at the ends of the range render.
TEST(ZavoHostileDocuments, DamagedFrameSizesAreRefusedByEitherReader)
{
    ScratchFolder folder;
    const auto json = [](const std::string& width, const std::string& height, const std::string& fps = "24.0") {
        return "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
               "\"project_data\":{\"width\":" +
               width + ",\"height\":" + height + ",\"start_frame\":1,\"end_frame\":1,\"fps\":" + fps +
               "},\"layers\":[{\"type\":\"MeshLayer\"}]}";
    };
    const auto legacy = [](const std::string& dimensions) {
        return "application/x-vnd.pf_zavodoc\nversion 56\ndimensions " + dimensions + "\nlayer_type 1\n{\n}\n";
    };
    const struct {
        const char* name;
        std::string text;
        int status;
    } kCases[] = {
        {"zero-width", json("0", "36"), 108},
        {"zero-height", json("64", "0"), 108},
        {"negative-width", json("-1", "36"), 108},
        {"lowest-int-height", json("64", "-2147483648"), 108},
        {"one-past-the-largest-side", json("32769", "36"), 108},
        {"width-past-the-int-range", json("2147483648", "36"), 108},
        {"height-of-1e30", json("64", "1e30"), 108},
        {"width-NaN", json("NaN", "36"), 108},
        {"rate-NaN", json("64", "36", "NaN"), 108},
        {"smallest-frame", json("1", "1"), 0},
        {"widest-frame", json("32768", "1"), 0},
        {"legacy-zero-height.orva", legacy("64 0"), 108},
        {"legacy-negative-width.orva", legacy("-5 36"), 108},
        {"legacy-width-past-the-int-range.orva", legacy("99999999999 36"), 108},
        {"legacy-width-nan.orva", legacy("nan 36"), 108},
        {"legacy-width-wrapping-to-100.orva", legacy("4294967396 36"), 108},
        {"legacy-width-wrapping-to-64.orva", legacy("-4294967232 36"), 108},
        {"legacy-smallest-frame.orva", legacy("1 1"), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool isLegacy = std::string(c.name).find(".orva") != std::string::npos;
        const std::string document = folder / (std::string(c.name) + (isLegacy ? "" : ".zavoproj"));
        Touch(document, c.text);
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
        if (c.status != 0) {
            EXPECT_NE(outcome.errors.find("Unable to load document (corrupt)"), std::string::npos) << outcome.errors;
        }
    }
}

TEST(ZavoHostileDocuments, OnlyRegularFilesAreOpenedAsDocumentsOrMedia)
{
    ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe.zavoproj").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.lua").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.mp4").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.gif").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.psd").c_str(), 0600), 0);
    const BoundedRun document = RenderBounded({"-r", folder / "pipe.zavoproj", "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(document.signal, 0);
    EXPECT_EQ(document.status, 107) << document.errors;

    const std::string picture = folder / "picture.zavoproj";
    Touch(picture, HostileDocument(ImageLayerOf("pipe.png") + "," + ImageLayerOf("pipe.mp4") + "," +
                                   ImageLayerOf("pipe.gif") + "," + ImageLayerOf("pipe.psd") +
                                   ",{\"type\":\"MeshLayer\",\"layer_script_path\":\"pipe.lua\"}"));
    const BoundedRun media = RenderBounded({"-r", picture, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(media.signal, 0);
    EXPECT_EQ(media.status, 0) << media.errors;
    for (const char* name : {"pipe.png", "pipe.mp4", "pipe.gif", "pipe.psd", "pipe.lua"})
        EXPECT_NE(media.errors.find("Warning: missing media file: " + folder / name + "\n"), std::string::npos)
            << media.errors;

    // Layers that follow a layer of another document, and a script handing a
    // switch layer its data file, each naming a FIFO: the source counts as missing.
    const std::string source = "\"layer_ref_uuid\":\"gone\",\"layer_ref_path\":\"" + folder / "pipe.zavoproj" + "\"";
    Touch(folder / "switch.lua", "function LayerScript(si)\n  si:LayerAsSwitch(si.layer):SetSourceFile('" +
                                     folder / "pipe.dat" + "')\nend\n");
    ASSERT_EQ(mkfifo((folder / "pipe.dat").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string layer;
    } kLayers[] = {
        {"referenced-group", "{\"type\":\"GroupLayer\",\"layers\":[{\"type\":\"GroupLayer\"," + source + ",\"layers\":[]}]}"},
        {"referenced-vector", "{\"type\":\"GroupLayer\",\"layers\":[{\"type\":\"MeshLayer\"," + source + "}]}"},
        {"switch-data", "{\"type\":\"SwitchLayer\",\"layer_script_path\":\"switch.lua\",\"layers\":[]}"},
    };
    for (const auto& c : kLayers) {
        SCOPED_TRACE(c.name);
        const std::string document = folder / (std::string(c.name) + ".zavoproj");
        Touch(document, HostileDocument(c.layer));
        const BoundedRun outcome = RenderBounded({"-r", document, "-f", "png", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
    }
}

// A GIF of 50 KB whose logical screen is 23000 x 23000 pixels, which LZW data of
// that size could just fill: its canvas would take 2 GB.
TEST(ZavoHostileDocuments, AGIFClaimingAHugeCanvasIsRefusedWithinWhatItHolds)
{
    ScratchFolder folder;
    std::string gif = std::string("GIF89a") + "\xd8\x59\xd8\x59" + std::string(3, '\0') + "\x2c" +
                      std::string("\0\0\0\0\x01\0\x01\0\x80", 9) + std::string("\0\0\0\xff\xff\xff\x02", 7);
    for (int block = 0; block < 200; ++block)
        gif += '\xfa' + std::string(250, 'L');
    Touch(folder / "huge.gif", gif + std::string("\0;", 2));
    const std::string document = folder / "huge-canvas.zavoproj";
    Touch(document, HostileDocument(ImageLayerOf("huge.gif")));
    const BoundedRun outcome =
        RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find("The GIF's pictures are larger than its data or a picture may be: " +
                                  folder / "huge.gif"),
              std::string::npos)
        << outcome.errors;
    EXPECT_LT(outcome.peakKilobytes, 256 * 1024);
}

// Documents each with a layer `depth` groups down that follows the same layer
// of the next document: the source documents' layers count below the referring
// layer's, so the chain stops at the nesting bound instead of the stack's end.
TEST(ZavoHostileDocuments, AChainOfReferencedDocumentsStaysWithinTheNestingBound)
{
    const struct {
        int documents, depth;
    } kChains[] = {{4000, 1}, {150, 998}};
    for (const auto& c : kChains) {
        SCOPED_TRACE(c.documents);
        ScratchFolder folder;
        for (int i = 0; i < c.documents; ++i) {
            const std::string next = std::to_string(i + 1);
            const std::string reference = i + 1 < c.documents ? ",\"layer_ref_uuid\":\"L" + next +
                                                                    "\",\"layer_ref_path\":\"d" + next + ".zavoproj\""
                                                              : "";
            Touch(folder / ("d" + std::to_string(i) + ".zavoproj"),
                  HostileDocument(RepeatedText("{\"type\":\"GroupLayer\",\"layers\":[", c.depth) +
                                  "{\"type\":\"MeshLayer\",\"uuid\":\"L" + std::to_string(i) + "\"" + reference + "}" +
                                  RepeatedText("]}", c.depth)));
        }
        const BoundedRun outcome = RenderBounded({"-r", folder / "d0.zavoproj", "-f", "png", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
    }
}

// An action file changed since the document last read it is read again as the
// document opens: one whose layer nests groups far past a document's bound is
// left out instead of running the stack out.
TEST(ZavoHostileDocuments, AnActionFileNestingPastTheBoundIsLeftOut)
{
    ScratchFolder folder;
    Touch(folder / "deep.zavoaction", "{\"version\":1,\"type\":3,\"action\":\"A\",\"layer\":" +
                                          RepeatedText("{\"type\":\"GroupLayer\",\"layers\":[", 100000) +
                                          "{\"type\":\"MeshLayer\"}" + RepeatedText("]}", 100000) + "}");
    std::string text = HostileDocument("{\"type\":\"GroupLayer\",\"uuid\":\"G\",\"layers\":[{\"type\":\"MeshLayer\"}]}");
    text.insert(text.find("\"layers\""), "\"action_refs\":[{\"name\":\"A\",\"modified\":1.0,\"path\":{\"path\":\"" +
                                              folder / "deep.zavoaction" +
                                              "\",\"relativeTo\":\"Project\"},\"layerID\":\"G\"}],");
    const std::string document = folder / "actions.zavoproj";
    Touch(document, text);
    const BoundedRun outcome = RenderBounded({"-r", document, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
}

TEST(ZavoHostileDocuments, EachMissingMediaFileIsNamedOnceUnlessQuiet)
{
    ScratchFolder folder;
    const std::string document = folder / "missing.zavoproj";
    std::string text = HostileDocument(ImageLayerOf("gone.png") + "," + ImageLayerOf("gone.png") + "," + ImageLayerOf("lost.png"));
    text.replace(text.find("\"fps\":24.0"), 10, "\"fps\":24.0,\"soundtrack\":\"" + folder / "silent.wav" + "\"");
    Touch(document, text);
    const std::string named = "Warning: missing media file: " + folder / "silent.wav" + "\n" +
                              "Warning: missing media file: " + folder / "gone.png" + "\n" +
                              "Warning: missing media file: " + folder / "lost.png" + "\n";
    const BoundedRun loud = RenderBounded({"-r", document, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(loud.status, 0) << loud.errors;
    EXPECT_EQ(loud.errors, named);
    const BoundedRun quiet = RenderBounded({"-r", document, "-q", "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.errors, "");
    // The log takes the warnings as it takes the errors, quiet or not.
    const std::string log = folder / "render.log";
    const BoundedRun logged =
        RenderBounded({"-r", document, "-q", "-log", log, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(logged.status, 0);
    EXPECT_EQ(logged.errors, "");
    EXPECT_EQ(ReadBytes(log), named);
}

// A layer of a type no class has is skipped and named once for each render,
// nested or not, the way of the error lines: not at all with -q, in the log with
// -log; a log that cannot take the names fails the run.
TEST(ZavoHostileDocuments, EachUnknownLayerTypeIsNamedOnceAsTheSwitchesSay)
{
    ScratchFolder folder;
    const std::string document = folder / "unknown.zavoproj";
    Touch(document,
          HostileDocument("{\"type\":\"WarpLayer\"},{\"type\":\"GroupLayer\",\"layers\":[{\"type\":\"MeltLayer\"}]}"));
    const std::string named = "Unknown layer type \"WarpLayer\"\nUnknown layer type \"MeltLayer\"\n";
    const std::string log = folder / "render.log";
    const std::string unopenable = folder / "no-such-folder/render.log";
    const struct {
        std::vector<std::string> switches;
        std::string errors, logged;
        int status;
    } kCases[] = {
        {{}, named, "", 0},
        {{"-q"}, "", "", 0},
        {{"-q", "-log", log}, "", named, 0},
        {{"-log", unopenable}, named + "Error (109): The log file could not be written: " + unopenable +
                                   ": No such file or directory\n",
         "", 109},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.switches.size());
        std::remove(log.c_str());
        std::vector<std::string> arguments{"-r", document, "-f", "png", "-o", folder / "out.png"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const BoundedRun run = RenderBounded(arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(ReadBytes(log), c.logged);
    }
}

// A document missing a key its reader requires is refused as damaged, by a
// render as by a format test; what the load met is named once, before the
// error line, the way of the error lines.
TEST(ZavoHostileDocuments, WhereADamagedDocumentMissesAKeyIsNamedOnceAsTheSwitchesSay)
{
    ScratchFolder folder;
    const std::string document = folder / "keyless.zavoproj";
    Touch(document, HostileDocument("{\"type\":\"WarpLayer\"},"
                                    "{\"type\":\"ImageLayer\",\"image_fileref\":{\"relativeTo\":\"Project\"}}"));
    const std::string met = "Unknown layer type \"WarpLayer\"\n/layers//image_fileref/\n";
    const struct {
        std::vector<std::string> mode;
        std::string error;
        int status;
    } kModes[] = {
        {{"-r", document, "-f", "png", "-o", folder / "out.png"},
         "Error (108): Unable to load document (corrupt): " + document + "\n", 108},
        {{"-ff-newformat", document}, "Error (110): Unable to load file: keyless.zavoproj\n", 110},
    };
    const std::string log = folder / "run.log";
    for (const auto& m : kModes) {
        const std::string lines = met + m.error;
        const struct {
            std::vector<std::string> switches;
            std::string errors, logged;
        } kCases[] = {
            {{}, lines, ""},
            {{"-q"}, "", ""},
            {{"-q", "-log", log}, "", lines},
            {{"-log", log}, lines, lines},
        };
        for (const auto& c : kCases) {
            SCOPED_TRACE(m.mode[0] + " with " + std::to_string(c.switches.size()) + " switches");
            std::remove(log.c_str());
            std::vector<std::string> arguments = m.mode;
            arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
            const BoundedRun run = RenderBounded(arguments);
            EXPECT_EQ(run.status, m.status) << run.errors;
            EXPECT_EQ(run.errors, c.errors);
            EXPECT_EQ(ReadBytes(log), c.logged);
        }
    }
}

// What a layer script prints goes the way of the progress, its error lines the
// way of the error lines: the terminal unless quiet, or the log.
TEST(ZavoHostileDocuments, WhatLayerScriptsPrintAndTheirErrorsFollowTheSwitches)
{
    ScratchFolder folder;
    Touch(folder / "noisy.lua", "function LayerScript(si)\n  print('drawn')\n  error('broken')\nend\n");
    const std::string document = folder / "noisy.zavoproj";
    Touch(document, HostileDocument("{\"type\":\"MeshLayer\",\"layer_script_path\":\"noisy.lua\"}"));
    const std::string printed = "drawn\n", failed = folder / "noisy.lua" + ":3: broken\n";
    // The lines of `text`, each one of `lines`; which of them came at all.
    const auto linesOf = [](const std::string& text, const std::set<std::string>& lines) {
        std::set<std::string> came;
        for (size_t at = 0, end; at < text.size(); at = end) {
            end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(at, end - at);
            if (!lines.count(line))
                return std::set<std::string>{"unexpected: " + line};
            came.insert(line);
        }
        return came;
    };
    const std::string log = folder / "render.log";
    using Lines = std::set<std::string>;
    const struct {
        std::vector<std::string> switches;
        Lines errors, output, logged;
    } kCases[] = {
        {{}, {failed}, {printed}, {}},
        {{"-q"}, {}, {}, {}},
        {{"-log", log}, {failed}, {}, {printed, failed}},
        {{"-q", "-log", log}, {}, {}, {printed, failed}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.switches.size());
        std::remove(log.c_str());
        std::vector<std::string> arguments{"-r", document, "-f", "png", "-o", folder / "out.png"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const BoundedRun run = RenderBounded(arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(linesOf(run.errors, {printed, failed}), c.errors) << run.errors;
        EXPECT_EQ(linesOf(run.output, {printed, failed}), c.output) << run.output;
        EXPECT_EQ(linesOf(ReadBytes(log), {printed, failed}), c.logged);
    }
}

TEST(ZavoHostileDocuments, AFileSizeLimitEndsInTheWriteErrorAndLeavesNoTemporaries)
{
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    mkdir((folder / "out").c_str(), 0700);
    const BoundedRun outcome =
        RenderBounded({"-r", sample, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out/frame.png"}, 20000);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 109) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    // The reason names the frame, the file that could not be written and why.
    EXPECT_EQ(outcome.errors, "Error (109): Unable to write the rendered output. Check path: " + folder / "out/frame.png" +
                                  " (Frame 1: the frame file could not be written: " + folder / "out/frame_00001.png" +
                                  ": File too large)\n");
    std::vector<std::string> left;
    if (DIR* dir = opendir((folder / "out").c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                left.push_back(entry->d_name);
        closedir(dir);
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

// A sequence rendered on several threads onto a disk that takes small frames
// only (here a file-size limit): frames 9 and 14 show a picture of noise, which
// no frame file of that size can hold. The run names frame 9, the first that
// failed, and the sequence ends before it, without a gap.
TEST(ZavoHostileDocuments, ASequenceThatCannotBeWrittenEndsBeforeItsFirstFailedFrame)
{
    ScratchFolder folder;
    const std::string noise = "python3 -c \"import random, struct, sys, zlib\n"
                              "random.seed(7)\n"
                              "rows = b''.join(b'\\0' + random.randbytes(768) for _ in range(256))\n"
                              "def chunk(kind, data):\n"
                              "  return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
                              "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + "
                              "chunk(b'IHDR', struct.pack('>IIBBBBB', 256, 256, 8, 2, 0, 0, 0)) + "
                              "chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))\" '" + folder / "noise.png" + "'";
    ASSERT_EQ(std::system(noise.c_str()), 0);
    std::string when, scales;
    for (int frame = 0; frame <= 16; ++frame) {
        const char* scale = frame == 9 || frame == 14 ? "1.0" : "0.001";
        when += (frame ? "," : "") + std::to_string(frame);
        scales += std::string(frame ? "," : "") + "{\"x\":" + scale + ",\"y\":" + scale + ",\"z\":1.0}";
    }
    std::string text = HostileDocument("{\"type\":\"ImageLayer\",\"image_path\":\"noise.png\",\"transforms\":{\"scale\":"
                                       "{\"type\":\"Vec3\",\"when\":[" + when + "],\"val\":[" + scales + "]}}}");
    const auto change = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    change("\"width\":64,\"height\":36", "\"width\":256,\"height\":256");
    change("\"end_frame\":1", "\"end_frame\":16");
    const std::string document = folder / "sequence.zavoproj";
    Touch(document, text);
    mkdir((folder / "out").c_str(), 0700);
    const BoundedRun outcome =
        RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "16", "-o", folder / "out/frame.png"}, 40000);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 109) << outcome.errors;
    EXPECT_NE(outcome.errors.find("(Frame 9: the frame file could not be written: " + folder / "out/frame_00009.png" +
                                  ": File too large)"),
              std::string::npos)
        << outcome.errors;
    for (int frame = 1; frame <= 16; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "out/frame_%05d.png", frame);
        EXPECT_EQ(std::ifstream(folder / name).good(), frame < 9) << name;
    }
}

// Eight renders of one animated GIF at once, each a zavo process of its own:
// every one succeeds, the last to finish leaves a whole GIF (gifsicle reads its
// twelve frames) and none leaves a temporary file.
TEST(ZavoHostileDocuments, ParallelRendersToOneGIFAllSucceed)
{
    ScratchFolder folder;
    std::string text = HostileDocument("{\"type\":\"MeshLayer\"}");
    text.replace(text.find("\"end_frame\":1"), 13, "\"end_frame\":12");
    Touch(folder / "scene.zavoproj", text);
    constexpr int kRenders = 8;
    std::string script = "cd '" + folder.Path() + "' && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM && for i in";
    for (int i = 1; i <= kRenders; ++i)
        script += " " + std::to_string(i);
    script += "; do (timeout 60 '" + std::string(ZAVO_PROGRAM) +
              "' -r scene.zavoproj -f gif -start 1 -end 12 -o scene.gif >/dev/null 2>err$i.txt; echo $? >status$i.txt) "
              "& done; wait";
    ASSERT_EQ(std::system(script.c_str()), 0);
    for (int i = 1; i <= kRenders; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadBytes(folder / ("status" + std::to_string(i) + ".txt")), "0\n");
        EXPECT_EQ(ReadBytes(folder / ("err" + std::to_string(i) + ".txt")), "");
    }
    const std::string frames = "gifsicle --info '" + folder / "scene.gif" + "' | grep -c '^  + image'";
    FILE* count = popen(frames.c_str(), "r");
    ASSERT_NE(count, nullptr);
    char line[32] = "";
    EXPECT_NE(fgets(line, sizeof line, count), nullptr);
    pclose(count);
    EXPECT_STREQ(line, "12\n");
    if (DIR* dir = opendir(folder.Path().c_str())) {
        while (dirent* entry = readdir(dir))
            EXPECT_NE(entry->d_name[0] == '.' && entry->d_name[1] != '\0' && entry->d_name[1] != '.', true)
                << entry->d_name;
        closedir(dir);
    }
}

// Variants of the shipped sample, made with a fixed seed: bytes flipped, spans
// removed, copied or moved, and numbers made huge. Each is rendered for one frame.
TEST(ZavoHostileDocuments, MutatedSamplesEndWithAStatusNeverASignal)
{
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::ifstream in(sample, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(original.empty());
    ScratchFolder folder;
    std::mt19937 random(20261230u);
    const auto anywhere = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
    constexpr int kVariants = 200;
    for (int variant = 0; variant < kVariants; ++variant) {
        std::string text = original;
        const int edits = 1 + variant % 8;
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = anywhere(text.size());
            const size_t length = std::min(text.size() - at, size_t(1) + anywhere(4096));
            switch ((variant + e) % 5) {
            case 0: text[at] = char(text[at] ^ (1 << (anywhere(8)))); break;
            case 1: text.erase(at, length); break;
            case 2: text.insert(anywhere(text.size()), text.substr(at, length)); break;
            case 3: text.replace(at, 1, "999999999"); break;
            default: text.insert(at, "-1e38,"); break;
            }
        }
        const std::string document = folder / ("variant" + std::to_string(variant) + ".zavoproj");
        Touch(document, text);
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-q", "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out.png"});
        SCOPED_TRACE("variant " + std::to_string(variant));
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_GE(outcome.status, 0);
        unlink(document.c_str());
    }
}

namespace {

// The shipped sample with the number after `field` in every `key` object set to `value`.
std::string SampleWithNumbers(const std::string& key, const std::string& field, const std::string& value)
{
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::ifstream in(sample, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string opening = "\"" + key + "\": {";
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        const size_t number = text.find_first_not_of(" \n", text.find(field, at) + field.size());
        text.replace(number, text.find_first_of(" \n,]}", number) - number, value);
    }
    return text;
}

}  // namespace

// Three layers of the sample made to follow one another's curves in a loop,
// as no window lets them: the loop is broken as the file is read, so that a
// transform does not ask the next layer for its own without end.
TEST(ZavoHostileDocuments, LayersFollowingOneAnotherInALoopRender)
{
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::ifstream in(sample, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* loop[] = {"D692EC7C-AE19-4F36-997C-754DF30A9FB9", "A72BE33A-02B5-4716-95A1-B933490BA14B",
                          "D6487013-C03A-4703-8E6F-E1FC6C068365"};
    for (int i = 0; i < 3; ++i) {
        const size_t layer = text.find(std::string("\"uuid\": \"") + loop[i]);
        ASSERT_NE(layer, std::string::npos) << loop[i];
        const size_t follow = text.find("\"follow_layer_uuid\": \"\",\n", layer);
        const size_t curve = text.find("\"follow_curve\": -1,", layer);
        ASSERT_NE(curve, std::string::npos);
        text.replace(curve, std::strlen("\"follow_curve\": -1,"), "\"follow_curve\": 0,");
        text.replace(follow, std::strlen("\"follow_layer_uuid\": \"\","),
                     std::string("\"follow_layer_uuid\": \"") + loop[(i + 1) % 3] + "\",");
    }
    ScratchFolder folder;
    const std::string document = folder / "loop.zavoproj";
    Touch(document, text);
    const BoundedRun outcome =
        RenderBounded({"-r", document, "-q", "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0);
}

// Handle angles of hundreds of millions of turns and beyond (a turn taken from
// so large a float changes nothing), points at the ends of the int range and
// past them, and blurs wider than that range: each renders at once, and no
// pixel bound leaves the int range (a sanitizer build stops at any overflow).
TEST(ZavoHostileDocuments, HugeAnglesAndCoordinatesRenderAtOnce)
{
    ScratchFolder folder;
    const struct {
        const char* key;
        const char* field;
        const char* value;
    } kCases[] = {
        {"offset_out", "\"val\": [", "3e8"},  {"offset_out", "\"val\": [", "1e9"},
        {"offset_in", "\"val\": [", "1e9"},   {"offset_in", "\"val\": [", "1e20"},
        {"position", "\"y\":", "2147483647"}, {"position", "\"x\":", "-2147483648"},
        {"position", "\"y\":", "1e30"},  {"blur", "\"val\": [", "1e10"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const std::string text = SampleWithNumbers(c.key, c.field, c.value);
        ASSERT_NE(text.find(c.value), std::string::npos);
        const std::string document = folder / "huge.zavoproj";
        Touch(document, text);
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-q", "-f", "png", "-start", "58", "-end", "58", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
    }
}

// Frames more than a million from frame 0, asked for on the command line or
// stored in the document, are held to that bound: the range's frame count
// overflowed, and bringing the document forward to a far first frame took hours.
TEST(ZavoHostileDocuments, FarFramesAreHeldWithinAMillionOfFrameZero)
{
    ScratchFolder folder;
    const struct {
        const char* stored;  // the document's start and end frame
        std::vector<std::string> asked;
        std::set<std::string> written;
    } kCases[] = {
        {"1,1", {"-start", "2147483647", "-end", "2147483647"}, {"f_1000000.png"}},
        {"1,1", {"-start", "999999", "-end", "2147483647"}, {"f_999999.png", "f_1000000.png"}},
        {"2147483646,2147483647", {}, {"f_1000000.png"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.stored) + " asked " + std::to_string(c.asked.size()));
        std::string text = HostileDocument("{\"type\":\"MeshLayer\"}");
        const std::string stored = std::string(c.stored);
        const std::string frames = "\"start_frame\":" + stored.substr(0, stored.find(',')) +
                                   ",\"end_frame\":" + stored.substr(stored.find(',') + 1);
        const std::string header = "\"start_frame\":1,\"end_frame\":1";
        text.replace(text.find(header), header.size(), frames);
        const std::string document = folder / "far.zavoproj";
        Touch(document, text);
        std::filesystem::remove_all(folder / "out");
        mkdir((folder / "out").c_str(), 0700);
        std::vector<std::string> arguments{"-r", document, "-q", "-f", "png", "-o", folder / "out/f.png"};
        arguments.insert(arguments.end(), c.asked.begin(), c.asked.end());
        const BoundedRun outcome = RenderBounded(arguments);
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        std::set<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
            written.insert(entry.path().filename().string());
        EXPECT_EQ(written, c.written);
    }
}

// At frame 0 a layer shows its own frame 0 whatever its offset; the ways to
// and from the document's frame stay in the int range for offsets at its ends,
// also where depth of field measures the layer (a sanitized build stops at any
// overflow).
TEST(ZavoHostileDocuments, LayersOffsetToTheEndsOfTheIntRangeRenderAtFrameZero)
{
    ScratchFolder folder;
    const std::string shape = OneShapeOfPoints(8);
    const std::string vector = shape.substr(shape.find("{\"type\":\"MeshLayer\""));
    const std::string kinds[] = {
        vector.substr(0, vector.size() - 2),
        "{\"type\":\"SwitchLayer\",\"layers\":[" + vector.substr(0, vector.size() - 2) + "]}",
        "{\"type\":\"TextLayer\",\"text\":\"Offset\"}",
        ImageLayerOf(kTree),
        "{\"type\":\"NoteLayer\"}",
    };
    for (const char* offset : {"-2147483648", "2147483647"})
        for (const std::string& layer : kinds) {
            SCOPED_TRACE(std::string(offset) + " " + layer.substr(0, 40));
            std::string text = HostileDocument("{\"timing_offset\":" + std::string(offset) + "," + layer.substr(1));
            text.insert(text.find("\"fps\""), "\"depth_of_field\":true,");
            const std::string document = folder / "offset.zavoproj";
            Touch(document, text);
            const BoundedRun outcome =
                RenderBounded({"-r", document, "-f", "png", "-start", "0", "-end", "1", "-o", folder / "out.png"});
            EXPECT_EQ(outcome.signal, 0);
            EXPECT_EQ(outcome.status, 0) << outcome.errors;
        }
}

// A document's own layer script is untrusted: one that never ends and one that
// takes memory without end are each stopped at their bound with one line on the
// standard error, and the render goes on without them. The error past the bound
// ends the whole call: neither a protected call, a message handler, a coroutine
// nor a loader's reader keeps the script going, and matching a pattern counts
// its steps, as the bone solver counts its rounds, and making a string or
// handing one to a call counts its bytes.
TEST(ZavoHostileDocuments, UntrustedLayerScriptsAreStoppedAtTheirBounds)
{
    ScratchFolder folder;
    const std::string manyPoints = SettingsOfAMeshOfPoints(20000);
    const std::string aChain = SettingsOfAChainOfCurves(2000);
    const std::string outlines = SettingsOfOutlines(5000);
    const std::string aStarBesideASquare = SettingsOfAStarBesideASquare(12000);
    const std::string shaped = OneShapeOfPoints(8);
    const std::size_t mesh = shaped.find("\"mesh\"");
    const std::string aShape = "," + shaped.substr(mesh, shaped.size() - 3 - mesh);
    // The same shape twice.
    std::string twoShapes = aShape;
    const std::size_t shapes = twoShapes.find("\"shapes\":[") + 10;
    const std::size_t shapesEnd = twoShapes.rfind("]}");
    twoShapes.insert(shapesEnd, "," + twoShapes.substr(shapes, shapesEnd - shapes));
    // A style of many keys copied onto the other shape without end.
    const auto copiedStyle = [](const std::string& copy) {
        return "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
               "  local a, b = mesh:Shape(0), mesh:Shape(1)\n  local c = a.fMyStyle.fFillCol\n"
               "  local colour = c:GetValue(0)\n  for f = 1, 10000 do c:SetValue(f, colour) end\n"
               "  for i = 1, 1e9 do " +
               copy + " end\nend\n";
    };
    const std::string styleCopies[] = {copiedStyle("b.fMyStyle = a.fMyStyle"), copiedStyle("b:CopyStyleProperties(a)")};
    // Names of four million letters compared without end.
    const auto comparedNames = [](const std::string& names, const std::string& compare) {
        return "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
               "  local a, b = mesh:Shape(0), mesh:Shape(1)\n"
               "  local name = PF.String:new(string.rep('n', 4000000))\n  " +
               names + "\n  for i = 1, 1e9 do " + compare + " end\nend\n";
    };
    const std::string comparisons[] = {
        comparedNames("a.fInheritedStyleName = name  b.fInheritedStyleName = name", "a:ArePropertiesEqual(b)"),
        comparedNames("a.fMyStyle.fBrushName = name  b.fMyStyle.fBrushName = name",
                      "a.fMyStyle:ArePropertiesEqual(b.fMyStyle)"),
    };
    // A point on many curves: the centre of a star of two-point curves.
    std::string starPoints = "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":0,\"y\":0}]},\"curves\":[";
    std::string rays, starCurves;
    for (int c = 0; c < 5000; ++c) {
        const std::string separator = c > 0 ? "," : "";
        starPoints += separator + "{\"curve\":" + std::to_string(c) + ",\"curve_points\":0}";
        rays += ",{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":1,\"y\":" + std::to_string(c) +
                "}]},\"curves\":[{\"curve\":" + std::to_string(c) + ",\"curve_points\":1}]}";
        starCurves += separator + "{\"type\":\"Curve\",\"num_points\":2,\"points\":[{\"point\":0},{\"point\":" +
                      std::to_string(c + 1) + "}]}";
    }
    const std::string aStar = ",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + starPoints + "]}" + rays +
                              "],\"curves\":[" + starCurves + "]}";
    // Many document styles, and many shapes (neither filled nor outlined, so
    // quick to draw) whose style names none of them bears.
    const auto styleSection = [](int count) {
        std::string styles;
        for (int i = 0; i < count; ++i)
            styles += std::string(i > 0 ? "," : "") + "{\"name\":\"style " + std::to_string(i) + "\",\"uuid\":\"u" +
                      std::to_string(i) + "\"}";
        return "\"styles\":[" + styles + "],";
    };
    const std::string manyStyles = styleSection(4000), moreStyles = styleSection(16000);
    std::string unstyledShapes;
    for (int i = 0; i < 4000; ++i)
        unstyledShapes += std::string(i > 0 ? "," : "") + "{\"type\":\"Shape\",\"id\":" + std::to_string(i) +
                          ",\"has_fill\":false,\"has_outline\":false,\"edges\":{\"curve\":[0,0,0],\"segment\":[0,1,2],\"flag\":[0,0,0]},"
                          "\"style\":{},\"inherited_style_name\":\"none " + std::to_string(i) + "\"}";
    std::string triangle;
    for (int k = 0; k < 3; ++k)
        triangle += std::string(k > 0 ? "," : "") + "{\"position\":{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":" +
                    std::to_string(k % 2) + ",\"y\":" + std::to_string(k / 2) + "}]},\"curves\":[{\"curve\":0,"
                    "\"curve_points\":" + std::to_string(k) + "}]}";
    // A triangle whose first point's in-handle angle has a key at each of many
    // frames; a layer's opacity with as many keys.
    std::string frames, angles;
    for (int f = 0; f < 300000; ++f) {
        frames += std::string(f > 0 ? "," : "") + std::to_string(f);
        angles += std::string(f > 0 ? "," : "") + "0.5";
    }
    const std::string turnedEveryFrame =
        ",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + triangle +
        "],\"curves\":[{\"type\":\"Curve\",\"closed\":true,\"num_points\":3,\"points\":[{\"point\":0,"
        "\"offset_in\":{\"type\":\"Val\",\"when\":[" + frames + "],\"val\":[" + angles +
        "]}},{\"point\":1},{\"point\":2}]}]}";
    const std::string keyedEveryFrame =
        ",\"layer_effects\":{\"alpha\":{\"type\":\"Val\",\"when\":[" + frames + "],\"val\":[" + angles + "]}}";
    const std::string manyShapes = ",\"mesh\":{\"type\":\"Mesh\",\"points\":[" + triangle +
                                   "],\"curves\":[{\"type\":\"Curve\",\"closed\":true,\"num_points\":3,"
                                   "\"points\":[{\"point\":0},{\"point\":1},{\"point\":2}]}],\"shapes\":[" +
                                   unstyledShapes + "]}";
    // Calls on a long curve, each walking it or the mesh, made without end.
    const auto onALongCurve = [](const std::string& selection, const std::string& call) {
        return "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
               "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
               "  for i = 1, 20000 do p:Set(i, 0) mesh:AppendPoint(p, 0) end\n"
               "  local c, q = mesh:Curve(0), mesh:Point(19999)\n  " +
               selection + "\n  for i = 1, 1e9 do " + call + " end\nend\n";
    };
    // A group of a million ids in a mesh of two points, then calls made without end.
    const auto withALargeGroup = [](const std::string& call) {
        return "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
               "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n  mesh:AppendPoint(p, 0)\n"
               "  mesh:SelectAll()\n  mesh:AddGroup('g')\n  local g = mesh:Group(0)\n"
               "  for i = 1, 1e6 do g:AddPointID(0) end\n  for i = 1, 1e9 do " +
               call + " end\nend\n";
    };
    const std::string grouped[] = {
        withALargeGroup("mesh:SelectGroup('g')"),
        withALargeGroup("mesh:AppendPoint(p, 0)"),
    };
    const std::string walks[] = {
        onALongCurve("mesh:SelectAll()", "c:IsSelected()"),
        onALongCurve("mesh:SelectNone()", "c:IsPartiallySelected()"),
        onALongCurve("", "c:SelectCurvePoints()"),
        onALongCurve("", "c:DeselectCurvePoints()"),
        onALongCurve("", "c:GetPercentLocation(0.5)"),
        onALongCurve("", "c:GetPercentTangent(0.5)"),
        onALongCurve("", "c:PointID(q)"),
        onALongCurve("", "p:Set(i + 0.5, 0) mesh:AddPoint(p, 0, 5, 0, true)"),
        onALongCurve("", "mesh:AddPoint(p, 5, 0)"),
    };
    const struct {
        const char* name;
        const char* script;
        const char* line;
        const char* layerType = "MeshLayer";
        const char* settings = "";
        const char* sections = "";
    } kCases[] = {
        {"forever", "function LayerScript(si)\n  while true do end\nend\n",
         "the script ran too long and was stopped\n"},
        {"greedy",
         "local kept = {}\nfunction LayerScript(si)\n  for i = 1, 1e9 do kept[i] = string.rep(\"x\", 1000) .. i end\n"
         "end\n",
         "The script used more memory than untrusted scripts may have and was stopped.\n"},
        {"caught", "function LayerScript(si)\n  while true do pcall(function() while true do end end) end\nend\n",
         "the script ran too long and was stopped\n"},
        {"handled",
         "function LayerScript(si)\n  while true do\n"
         "    xpcall(function() error('once') end, function(m) while true do end end)\n  end\nend\n",
         "the script ran too long and was stopped\n"},
        {"resumed",
         "function LayerScript(si)\n  while true do\n"
         "    coroutine.resume(coroutine.create(function() while true do end end))\n  end\nend\n",
         "the script ran too long and was stopped\n"},
        {"reader", "function LayerScript(si)\n  while true do load(function() while true do end end) end\nend\n",
         "the script ran too long and was stopped\n"},
        {"backtracking",
         "function LayerScript(si)\n  local s = string.rep('a', 4000)\n"
         "  s:find(string.rep('a*', 10) .. 'b')\n  string.match(s, string.rep('a-', 10) .. 'b')\nend\n",
         "the script ran too long and was stopped\n"},
        {"solver",
         "function LayerScript(si)\n  local skeleton = si:LayerAsBone(si.layer):Skeleton()\n"
         "  for i = 0, 2 do local bone = skeleton:AddBone(0) bone.fLength = 1 bone.fParent = i - 1 end\n"
         "  for i = 1, 1e4 do skeleton:IKAngleSolver(2, si.layer:Origin(), 1e6) end\nend\n",
         "the script ran too long and was stopped\n", "BoneLayer"},
        {"bones",
         "function LayerScript(si)\n  local skeleton = si:LayerAsBone(si.layer):Skeleton()\n"
         "  for i = 1, 3e7 do skeleton:AddBone(0) end\nend\n",
         "the script ran too long and was stopped\n", "BoneLayer"},
        {"points",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
         "  for i = 1, 3e7 do mesh:AppendPoint(p, 0) end\nend\n",
         "The script used more memory than untrusted scripts may have and was stopped.\n"},
        {"groups",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
         "  for i = 1, 20000 do mesh:AppendPoint(p, 0) end\n  mesh:SelectAll()\n"
         "  for i = 1, 1e9 do mesh:AddGroup('g') end\nend\n",
         "The script used more memory than untrusted scripts may have and was stopped.\n"},
        {"simplified",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
         "  for i = 1, 20000 do p:Set(i, i % 7) mesh:AppendPoint(p, 0) end\n"
         "  for i = 1, 1e9 do mesh:AdvancedCurveSimplification(0, 0, 0, 1e-6, 0) end\nend\n",
         "the script ran too long and was stopped\n"},
        // Each point a simplification takes out renumbers the whole mesh.
        {"simplified-once",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
         "  for i = 1, 20000 do p:Set(i, 0) mesh:AppendPoint(p, 0) end\n"
         "  mesh:SimplifyCurve(mesh:CountCurves() - 1, 0.5)\nend\n",
         "the script ran too long and was stopped\n"},
        // So does each stretch of points that a deletion cuts loose.
        {"deleted-apart",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
         "  for i = 1, 30000 do p:Set(i, 0) mesh:AppendPoint(p, 0) end\n"
         "  for i = 0, mesh:CountPoints() - 1 do mesh:Point(i).fSelected = i % 2 == 0 end\n"
         "  mesh:DeleteSelectedPoints()\nend\n",
         "the script ran too long and was stopped\n"},
        {"curve-selected", walks[0].c_str(), "the script ran too long and was stopped\n"},
        {"curve-partly-selected", walks[1].c_str(), "the script ran too long and was stopped\n"},
        {"curve-points-selected", walks[2].c_str(), "the script ran too long and was stopped\n"},
        {"curve-points-deselected", walks[3].c_str(), "the script ran too long and was stopped\n"},
        {"curve-located", walks[4].c_str(), "the script ran too long and was stopped\n"},
        {"curve-tangents", walks[5].c_str(), "the script ran too long and was stopped\n"},
        {"curve-point-ids", walks[6].c_str(), "the script ran too long and was stopped\n"},
        {"inserted-into-a-segment", walks[7].c_str(), "the script ran too long and was stopped\n"},
        {"joined-to-a-point", walks[8].c_str(), "the script ran too long and was stopped\n"},
        {"curves-through-a-point",
         "function LayerScript(si)\n  local q = si:LayerAsVector(si.layer):Mesh():Point(0)\n"
         "  for i = 1, 1e9 do q:IsPointOnCurve(-5) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aStar.c_str()},
        // Each edge is looked for among the curves through the point.
        {"point-of-many-curves-sought",
         "function LayerScript(si)\n  local shape = si:LayerAsVector(si.layer):Mesh():Shape(0)\n"
         "  for i = 1, 1e9 do shape:ContainsPoint(0) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aStarBesideASquare.c_str()},
        // The end of the first of many curves, and a profile looked up among them.
        {"end-of-the-first-curve",
         "function LayerScript(si)\n  local q = si:LayerAsVector(si.layer):Mesh():Point(1)\n"
         "  for i = 1, 1e9 do q:GetEndpointEdge() end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aStar.c_str()},
        {"profile-among-many-curves",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local c, profile = mesh:Curve(4999), mesh:Curve(0)\n"
         "  for i = 1, 1e9 do c:SetProfileCurve(si.layer, profile) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aStar.c_str()},
        {"closest-of-a-thousand-samples",
         "function LayerScript(si)\n  local c = si:LayerAsVector(si.layer):Mesh():Curve(0)\n"
         "  local p = PF.Vector2:new_local()\n"
         "  for i = 1, 1e9 do c:ClosestPointOnSegment(0, p, false, true) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aShape.c_str()},
        // The handle angles corrected at each of their keys.
        {"angles-at-every-key",
         "function LayerScript(si)\n  local c = si:LayerAsVector(si.layer):Mesh():Curve(0)\n"
         "  for i = 1, 1e9 do c:CorrectControlHandleAngles(0, 0, true) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", turnedEveryFrame.c_str()},
        {"handles-flipped-at-every-key",
         "function LayerScript(si)\n  local p = si:LayerAsVector(si.layer):Mesh():Point(0)\n"
         "  for i = 1, 1e9 do p:FlipControlHandles(0) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", turnedEveryFrame.c_str()},
        // Clearing the keys before a frame takes them out in one pass.
        {"cleared-before-the-last-key",
         "function LayerScript(si)\n  local a = si.layer.fAlpha\n  si.document:ClearAnimation(299999, true)\n"
         "  assert(a:CountKeys() == 2 and a:GetKeyWhen(0) == 0 and a:GetKeyWhen(1) == 299999)\nend\n",
         "", "MeshLayer", keyedEveryFrame.c_str()},
        // Each shape's style names are looked up among all the styles again.
        {"styles-relinked",
         "function LayerScript(si)\n  for i = 1, 1e9 do si.document:RelinkStyles() end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", manyShapes.c_str(), manyStyles.c_str()},
        {"styles-renamed",
         "function LayerScript(si)\n  for i = 1, 1e9 do si.document:RenameStyle('a', 'b') end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", manyShapes.c_str(), manyStyles.c_str()},
        {"styles-removed",
         "function LayerScript(si)\n  local doc = si.document\n  local style = doc:StyleByID(0)\n"
         "  for i = 1, 1e9 do doc:RemoveStyle(style) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", manyShapes.c_str(), manyStyles.c_str()},
        // A style given back is looked for among all those taken out.
        {"styles-given-back",
         "function LayerScript(si)\n  local doc = si.document\n  local kept = doc:StyleByID(doc:CountStyles() - 1)\n"
         "  while doc:CountStyles() > 1 do doc:RemoveStyle(doc:StyleByID(0)) end\n"
         "  for i = 1, 1e9 do pcall(doc.AddStyle, doc, kept) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", "", moreStyles.c_str()},
        {"selections",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
         "  for i = 1, 20000 do mesh:AppendPoint(p, 0) end\n"
         "  for i = 1, 1e9 do mesh:SelectInverse() mesh:PrepMovePoints() mesh:TranslatePoints(p) end\nend\n",
         "the script ran too long and was stopped\n"},
        // Every edit's repair looks over each group's ids.
        {"group-selected", grouped[0].c_str(), "the script ran too long and was stopped\n"},
        {"appended-beside-a-group", grouped[1].c_str(), "the script ran too long and was stopped\n"},
        {"style-copied", styleCopies[0].c_str(),
         "The script used more memory than untrusted scripts may have and was stopped.\n", "MeshLayer",
         twoShapes.c_str()},
        {"style-properties-copied", styleCopies[1].c_str(),
         "The script used more memory than untrusted scripts may have and was stopped.\n", "MeshLayer",
         twoShapes.c_str()},
        {"shapes-compared", comparisons[0].c_str(), "the script ran too long and was stopped\n", "MeshLayer",
         twoShapes.c_str()},
        {"styles-compared", comparisons[1].c_str(), "the script ran too long and was stopped\n", "MeshLayer",
         twoShapes.c_str()},
        {"shape-order-animated",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  for i = 1, 1e9 do mesh:SetAnimatedShapeOrder(true) mesh:SetAnimatedShapeOrder(false) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", outlines.c_str()},
        // The selection runs back along the chain, one curve further at a time.
        {"selected-along-a-chain",
         "function LayerScript(si)\n  local mesh = si:LayerAsVector(si.layer):Mesh()\n"
         "  local last = mesh:Point(mesh:CountPoints() - 1)\n"
         "  for i = 1, 1e9 do mesh:SelectNone() last.fSelected = true mesh:SelectConnected() end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aChain.c_str()},
        {"previewed",
         "function LayerScript(si)\n  local preview = ZAVO.MeshPreview(10, 10)\n  local mesh = preview:Mesh()\n"
         "  local p = PF.Vector2:new_local()\n  mesh:AddLonePoint(p, 0)\n"
         "  for i = 1, 20000 do p:Set(i, i % 7) mesh:AppendPoint(p, 0) end\n"
         "  for i = 1, 1e9 do preview:CreateShape(true) preview:AutoZoom() end\nend\n",
         "the script ran too long and was stopped\n"},
        {"keys", "function LayerScript(si)\n  local a = si.layer.fAlpha\n  for f = 1, 3e7 do a:SetValue(f, 0.5) end\nend\n",
         "the script ran too long and was stopped\n"},
        // Document calls that evaluate, snapshot or copy the layers cost what
        // the layers hold; a copy asked for while the layers are evaluated is
        // refused, and still charged as one.
        {"refreshed", "function LayerScript(si)\n  for i = 1, 1e9 do si.document:Refresh() end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", manyPoints.c_str()},
        {"undone",
         "function LayerScript(si)\n  local doc = si.document\n"
         "  for i = 1, 1e9 do doc:PrepUndo(si.layer) doc:Undo() doc:Redo() end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", manyPoints.c_str()},
        {"handles",
         "function LayerScript(si)\n  local curve = si:LayerAsVector(si.layer):Mesh():Curve(0)\n"
         "  for f = 1, 3e7 do curve:SetWeight(1, 0.5, f) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aShape.c_str()},
        {"edges",
         "function LayerScript(si)\n  local shape = si:LayerAsVector(si.layer):Mesh():Shape(0)\n"
         "  for i = 1, 1e9 do shape:AddEdge(0, i % 8) end\nend\n",
         "the script ran too long and was stopped\n", "MeshLayer", aShape.c_str()},
        {"copied", "function LayerScript(si)\n  for i = 1, 1e9 do si.document:DuplicateLayer(si.layer) end\nend\n",
         "ZavoDoc:DuplicateLayer - not from a layer script\nZavoDoc:DuplicateLayer - not from a layer script\n"
         "The script used more memory than untrusted scripts may have and was stopped.\n",
         "MeshLayer", manyPoints.c_str()},
        {"strings",
         "function LayerScript(si)\n  local s = string.rep('x', 100000)\n"
         "  for i = 1, 1e8 do PF.String:new(s) end\nend\n",
         "The script used more memory than untrusted scripts may have and was stopped.\n"},
        {"strings-made-and-dropped", "function LayerScript(si)\n  for i = 1, 1e9 do local s = string.rep('y', 100000) end\nend\n",
         "the script ran too long and was stopped\n"},
        {"text-handed-to-a-call",
         "function LayerScript(si)\n  local s = string.rep('y', 1000000)\n  for i = 1, 1e9 do si.layer:SetName(s) end\nend\n",
         "the script ran too long and was stopped\n"},
        {"reentered", "function LayerScript(si)\n  si:SetCurFrame(5)\nend\n", ""},
        // The render steps the document forward to each frame; a script sending
        // it back, or far back once, ends those steps instead of undoing each.
        {"sent-back", "function LayerScript(si)\n  si:SetCurFrame(0)\nend\n", ""},
        {"sent-far-back-once",
         "function LayerScript(si)\n  if si.frame == 1 then si:SetCurFrame(-2147483648) end\nend\n", ""},
        // Particles far ahead cost one lifetime of simulation, not every frame before.
        {"particles-at-the-last-frame", "function LayerScript(si)\n  si:SetCurFrame(2147483647)\nend\n", "",
         "ParticleLayer"},
        // A physics world sent far ahead starts over shortly before the frame.
        {"physics-at-the-last-frame", "function LayerScript(si)\n  si:SetCurFrame(2147483647)\nend\n", "",
         "GroupLayer", ",\"enable_physics\":{\"type\":\"Bool\",\"when\":[0],\"val\":[true]}"},
        // So do a bone's dynamics.
        {"bone-dynamics-at-the-last-frame", "function LayerScript(si)\n  si:SetCurFrame(2147483647)\nend\n", "",
         "BoneLayer",
         ",\"skeleton\":{\"bones\":[{\"length\":1,"
         "\"bone_dynamics\":{\"type\":\"Bool\",\"when\":[0],\"val\":[true]}}]}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Touch(folder / (std::string(c.name) + ".lua"), c.script);
        const std::string document = folder / (std::string(c.name) + ".zavoproj");
        Touch(document, HostileDocument("{\"type\":\"" + std::string(c.layerType) + "\",\"layer_script_path\":\"" +
                                            std::string(c.name) + ".lua\"" + c.settings + "}",
                                        c.sections));
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "2", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, c.line);
    }
}

// Whether a shape may link a document style is found by walking the style's
// document: a script linking one in a loop is charged for the walk.
TEST(ZavoHostileDocuments, StyleLinksInALargeDocumentAreChargedForTheLayers)
{
    ScratchFolder folder;
    const std::string shaped = OneShapeOfPoints(8);
    const std::size_t mesh = shaped.find("\"mesh\"");
    const std::string aShape = "," + shaped.substr(mesh, shaped.size() - 3 - mesh);
    // As many layers as a document may hold, the script's in the middle.
    const std::string layers = RepeatedText("{\"type\":\"MeshLayer\"},", 9990);
    const std::string group = "{\"type\":\"GroupLayer\",\"layers\":[" + layers.substr(0, layers.size() - 1) + "]}";
    Touch(folder / "linked.lua",
          "function LayerScript(si)\n  local shape = si:LayerAsVector(si.layer):Mesh():Shape(0)\n"
          "  local style = si.document:StyleByID(0)\n  for i = 1, 1e9 do shape.fInheritedStyle = style end\nend\n");
    std::string text =
        HostileDocument(group + ",{\"type\":\"MeshLayer\",\"layer_script_path\":\"linked.lua\"" + aShape + "}," + group);
    text.insert(text.find("\"layers\""), "\"styles\":[{\"type\":\"Style\",\"name\":\"S\",\"uuid\":\"s1\"}],");
    const std::string document = folder / "linked.zavoproj";
    Touch(document, text);
    const BoundedRun outcome =
        RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "2", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "the script ran too long and was stopped\n");
}

// Lua runs finalizers without counting their instructions, at any collection
// and when the program ends: an untrusted script may not set one.
TEST(ZavoHostileDocuments, AnUntrustedScriptGetsNoFinalizer)
{
    ScratchFolder folder;
    Touch(folder / "final.lua",
          "function LayerScript(si)\n  setmetatable({}, {__gc = function() while true do end end})\nend\n");
    const std::string document = folder / "final.zavoproj";
    Touch(document, HostileDocument("{\"type\":\"MeshLayer\",\"layer_script_path\":\"final.lua\"}"));
    const BoundedRun outcome =
        RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "2", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.errors.find("untrusted scripts may not set a '__gc' metamethod"), std::string::npos)
        << outcome.errors;
}

// What untrusted scripts print is capped for each frame, with one line saying
// that the rest was left out.
TEST(ZavoHostileDocuments, UntrustedScriptOutputIsCappedForEachFrame)
{
    ScratchFolder folder;
    Touch(folder / "chatty.lua", "function LayerScript(si)\n  for i = 1, 1e5 do print('line ' .. i) end\nend\n");
    const std::string document = folder / "chatty.zavoproj";
    Touch(document, HostileDocument("{\"type\":\"MeshLayer\",\"layer_script_path\":\"chatty.lua\"}"));
    const BoundedRun outcome =
        RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "2", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0);
    const std::string notice = "The script printed more than untrusted scripts may; the rest of its output was left out.\n";
    size_t notices = 0;
    for (size_t at = outcome.errors.find(notice); at != std::string::npos; at = outcome.errors.find(notice, at + 1))
        ++notices;
    // A notice for each frame rendered, and for the frame the document opens at.
    EXPECT_GE(notices, 2u);
    EXPECT_LE(notices, 3u);
    const std::string printed = outcome.output + outcome.errors;
    EXPECT_LT(printed.size(), (notices + 1) * 65536u);
    EXPECT_NE(printed.find("line 1\n"), std::string::npos) << printed.substr(0, 200);
}

// A compressed document whose project entry inflates to 1 GiB, four times the
// limit for JSON texts, made by Python's zipfile: the entry is refused for its
// recorded size before anything inflates.
TEST(ZavoHostileDocuments, AZipBombIsRefusedBeforeItInflates)
{
    ScratchFolder folder;
    const std::string bomb = folder / "bomb.zavo";
    const std::string make = "python3 -c \"import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                             "  with z.open('Project.zavoproj', 'w') as e:\n"
                             "    block = b' ' * (1 << 20)\n"
                             "    for i in range(1024): e.write(block)\n\" '" + bomb + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    struct stat status {};
    ASSERT_EQ(stat(bomb.c_str(), &status), 0);
    ASSERT_LT(status.st_size, 4 << 20);
    const BoundedRun outcome = RenderBounded({"-r", bomb, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 108) << outcome.errors;
    EXPECT_LT(outcome.peakKilobytes, 512 * 1024);
}

// Saves killed beside a document left their temporary files, which hold no lock
// any more: opening the document removes them, whichever document a compressed
// save was writing.
TEST(ZavoHostileDocuments, OpeningADocumentRemovesTemporariesOfKilledSaves)
{
    ScratchFolder folder;
    const std::string document = folder / "scene.zavoproj";
    Touch(document, HostileDocument("{\"type\":\"MeshLayer\"}"));
    const char* const kLeft[] = {".pf-save-0badf00d", ".zavo-zip-0123456789abcdef-AbCdEfGhIj",
                                 ".zavo-zip-0123456789abcdef-AbCdEfGhIj.zip", ".zavo-zip-fedcba9876543210-KlMnOpQrSt"};
    for (const char* name : kLeft)
        Touch(folder / name, std::string(name).find(".zip") != std::string::npos ? "half an archive" : "");
    const BoundedRun outcome = RenderBounded({"-r", document, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    for (const char* name : kLeft)
        EXPECT_FALSE(std::ifstream(folder / name).good()) << name;
}
