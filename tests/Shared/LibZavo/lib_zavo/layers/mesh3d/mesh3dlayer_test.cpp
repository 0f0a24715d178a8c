// The 3D layer: defaults, copies, bounds, the source model, media queries and
// gathering, and both stored forms with their version gates and read errors.
#include "mesh3dlayer.h"

#include "mesh3dtestsupport.h"
#include "pf_error.h"
#include "pf_image.h"
#include "pf_imageio.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_secureaccess.h"
#include "pf_stringlist.h"
#include "zavoconsole.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A quad and a triangle with two materials, texture points and normals.
void FillMesh(M_Mesh3D& mesh)
{
    // The coordinates are halves, quarters and whole numbers, which a float holds exactly, so the
    // exact comparisons after a save and a load do not fail on rounding.
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(1, 0, 0));
    mesh.AddPoint(PF_Vector3(1, 1, 0.5f));
    mesh.AddPoint(PF_Vector3(0, 1, -0.25f));
    mesh.AddPoint(PF_Vector3(2, 0.5f, 0));
    for (int i = 0; i < 5; ++i)
        mesh.AddTexturePoint(PF_Vector2(0.25f * i, 1.0f - 0.25f * i));
    // A new layer's mesh already holds one material, so this one gets index 1. Tests that fill a
    // layer's mesh therefore count two materials and reach this one as fMaterials[1].
    M_Material3D* red = mesh.CreateNewMaterial("Red Paint");
    red->color = rgb_color{200, 10, 20, 255};
    red->edgeColor = rgb_color{1, 2, 3, 255};
    red->edgeWidth = 0.01f;
    red->selected = true;
    // The quotes inside the path make both stored forms escape the string; without that, the
    // legacy reader would end the path at the first inner quote.
    red->SetTexturePath("/maps/wood \"grain\".png", nullptr);
    red->SetOpacityPath("/maps/mask.png", nullptr);
    mesh.AddFaceWithTexture(0, 1, 2, 3);
    // Creating a material also makes it the current one, so the index is set back to 0 here, after
    // the quad and before the triangle.
    mesh.SetCurMaterial(0);
    mesh.AddFace(1, 4, 2);
    mesh.SetDefaultColor(rgb_color{90, 80, 70, 255});
    mesh.SetDefaultEdgeWidth(0.002f);
    mesh.SetClockwise(true);
    // Normals and edges are derived from the faces, so both rebuilds come after the last face is
    // added.
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
}

// Returns the legacy text of the layer as the given document version would store it. The version
// has to be on the stream before Save, because it selects the layout: from 38 on, a material line
// carries two bookmark strings that 37 does not have.
std::string SaveLegacy(Mesh3DLayer& layer, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    layer.Save(&stream);
    // The length is passed explicitly, so the result does not depend on a terminating zero in the
    // stream's buffer.
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// Reads a legacy block as if it came from a document of the given version and returns the result
// of Load. The stream's error text is copied out before the stream goes away, on success as well
// as on failure, so a caller can print it with a failed assertion.
bool LoadLegacy(Mesh3DLayer& layer, const std::string& text, int version, std::string* error = nullptr)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    const bool ok = layer.Load(&stream);
    if (error)
        *error = stream.fError.Buffer();
    return ok;
}

// SaveSelf writes the layer's members but not the braces around them, so the enclosing object is
// opened and closed here.
std::string SaveJSON(Mesh3DLayer& layer)
{
    ZavoDocWriter writer(true);
    writer.startObject();
    layer.SaveSelf(writer);
    writer.endObject();
    return writer.text();
}

// True only if the text parses, no read failure interrupts LoadSelf, and LoadSelf itself returns
// true. The && keeps LoadSelf from running on text that did not parse, and loaded stays false if a
// failure cuts the call short.
bool LoadJSON(Mesh3DLayer& layer, const std::string& json)
{
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    bool loaded = false;
    const bool read = reader.load(json.data(), json.size(), &error) &&
                      ZavoDocReader::catchReadFailures([&] { loaded = layer.LoadSelf(reader); }, &error);
    // The error object belongs to the caller. Deleting it is also right when nothing failed, since
    // the pointer is then still null.
    delete error;
    return read && loaded;
}

// Compares two meshes part by part. The counts are asserted first because the loops below index
// both meshes with the counts of the first. A failed ASSERT leaves only this helper; the calling
// test goes on.
void ExpectSameMesh(M_Mesh3D& a, M_Mesh3D& b)
{
    ASSERT_EQ(a.CountPoints(), b.CountPoints());
    ASSERT_EQ(a.CountFaces(), b.CountFaces());
    ASSERT_EQ(a.CountMaterials(), b.CountMaterials());
    EXPECT_EQ(a.CountNormals(), b.CountNormals());
    EXPECT_EQ(a.CountTexturePoints(), b.CountTexturePoints());
    for (int i = 0; i < a.CountPoints(); ++i)
        EXPECT_EQ(a.Point(i).z, b.Point(i).z);
    for (int i = 0; i < a.CountFaces(); ++i) {
        const M_Face3D &f = a.fFaces[i], &g = b.fFaces[i];
        // All four slots are compared for triangles too, so the unused fourth index must also come
        // through a copy or a load unchanged.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(f.Point(k), g.Point(k));
            EXPECT_EQ(f.NormalIndex(k), g.NormalIndex(k));
            EXPECT_EQ(f.TextureIndex(k), g.TextureIndex(k));
        }
        EXPECT_EQ(f.matID, g.matID);
    }
    for (int i = 0; i < a.CountMaterials(); ++i) {
        const M_Material3D &m = *a.fMaterials[i], &n = *b.fMaterials[i];
        EXPECT_STREQ(m.name.Buffer(), n.name.Buffer());
        EXPECT_EQ(m.color, n.color);
        EXPECT_EQ(m.edgeColor, n.edgeColor);
        EXPECT_EQ(m.selected, n.selected);
        EXPECT_STREQ(m.lua_texturePath.Buffer(), n.lua_texturePath.Buffer());
        EXPECT_STREQ(m.lua_opacityPath.Buffer(), n.lua_opacityPath.Buffer());
    }
    EXPECT_EQ(a.Clockwise(), b.Clockwise());
}

}  // namespace

TEST(Mesh3DLayer, NewLayerDefaults)
{
    Mesh3DLayer layer;
    EXPECT_EQ(layer.LayerType(), LT_3D);
    EXPECT_EQ(layer.fParentBone, -3);
    EXPECT_FALSE(layer.fScaleCompensation);
    // Only this one bit has to be clear; the other quality flags are left open.
    EXPECT_EQ(layer.fQualityFlags & 2, 0);
    const Mesh3DOptions& o = layer.f3DOptions;
    EXPECT_EQ(o.fShadingMode, 1);
    EXPECT_EQ(o.fShadingDensity, 50);
    EXPECT_EQ(o.fShadingColor, (rgb_color{64, 64, 64, 255}));
    EXPECT_TRUE(o.fSilhouetteEdges && o.fMaterialEdges && o.fCreaseEdges && o.fBackfaceRemoval);
    EXPECT_FALSE(o.fResetZ);
    // In radians: 0.5235988 is pi / 6, or 30 degrees.
    EXPECT_FLOAT_EQ(o.fCreaseAngle, 0.5235988f);
    EXPECT_FLOAT_EQ(layer.fEdgeOffset, 0.05f);
    EXPECT_EQ(layer.Mesh()->CountMaterials(), 1);
    // A new mesh has a material but no points, and without points the box is empty rather than a
    // box at the origin.
    EXPECT_TRUE(layer.Bounds(0, false).IsEmpty());
    EXPECT_TRUE(layer.IsSubClassOf("Mesh3DLayer"));
    EXPECT_TRUE(layer.IsSubClassOf("ZavoLayer"));
    EXPECT_FALSE(layer.SupportsExportType(7));
    EXPECT_TRUE(layer.SupportsExportType(1) && layer.SupportsExportType(2));
    EXPECT_EQ(layer.NumChannels(), ZavoLayer::kNumBaseChannels);

    layer.Mesh()->AddPoint(PF_Vector3(1, 2, 3));
    layer.Mesh()->AddPoint(PF_Vector3(-1, 0, 5));
    // Bounds has already been called on the empty mesh, so an answer remembered from then would
    // fail here. The points (1, 2, 3) and (-1, 0, 5) give a smallest x of -1 and a largest z of 5.
    const PF_BBox box = layer.Bounds(0, false);
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.fMin.x, -1.0f);
    EXPECT_EQ(box.fMax.z, 5.0f);
}

TEST(Mesh3DLayer, CloneSharesNothing)
{
    Mesh3DLayer layer;
    FillMesh(*layer.Mesh());
    layer.f3DOptions.fShadingDensity = 7;
    layer.fEdgeOffset = 0.5f;
    Mesh3DLayer owner;
    // The owner is set on the source only to show that Clone does not carry it over: a copy starts
    // without an owner.
    layer.fOwner = &owner;
    std::unique_ptr<ZavoLayer> copy(layer.Clone());
    // Clone returns a base class pointer that the caller must delete. The unique_ptr keeps that
    // ownership, and this cast only gives access to the 3D members.
    auto* clone = static_cast<Mesh3DLayer*>(copy.get());
    EXPECT_EQ(clone->Mesh()->CountMaterials(), 2);
    EXPECT_EQ(clone->f3DOptions.fShadingDensity, 7);
    EXPECT_FLOAT_EQ(clone->fEdgeOffset, 0.5f);
    EXPECT_EQ(clone->fOwner, nullptr);
    ExpectSameMesh(*layer.Mesh(), *clone->Mesh());
    // Equal contents would also be seen if both meshes pointed at one material object, so the
    // addresses are compared as well.
    EXPECT_NE(clone->Mesh()->fMaterials[1].get(), layer.Mesh()->fMaterials[1].get());
    EXPECT_EQ(clone->Mesh()->CountEdges(), layer.Mesh()->CountEdges());
}

TEST(Mesh3DLayer, SourceMeshByExtension)
{
    TempFolder folder;
    const std::string obj = folder.Write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string off = folder.Write("m.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n");
    const std::string upper = folder.Write("m.OBJ", "v 0 0 0\n");
    Mesh3DLayer layer;
    layer.SetSourceMesh(obj.c_str(), false);
    EXPECT_EQ(layer.Mesh()->CountFaces(), 1);
    layer.SetSourceMesh(off.c_str(), false);
    // The second model replaces the first: adding its 4 points to the 3 from the OBJ file would
    // give 7. The single quad then has 4 edges, which shows that the edge list is built as part of
    // loading.
    EXPECT_EQ(layer.Mesh()->CountPoints(), 4);
    EXPECT_EQ(layer.Mesh()->CountEdges(), 4);
    layer.SetSourceMesh(upper.c_str(), false);  // not "obj": nothing loads, the path is kept
    EXPECT_EQ(layer.Mesh()->CountPoints(), 4);
    EXPECT_STREQ(layer.SourceMesh().first.Buffer(), upper.c_str());
    // An empty path is accepted and clears the stored source path.
    layer.SetSourceMesh("", false);
    EXPECT_TRUE(layer.SourceMesh().first.IsEmpty());
}

// A map file saved again reaches the layer's material (the file watcher's
// notice): the next update shows the new picture, not the one read before.
TEST(Mesh3DLayer, AMapFileSavedAgainIsReadAgain)
{
    TempFolder folder;
    const std::string path = folder.Path("map.png");
    // Writes a 2 x 2 picture in which all pixels have the same colour, replacing the file at the
    // same path. The ASSERT macros need a function that returns void, and a failure in here leaves
    // the lambda, not the test.
    auto saveFilled = [&](rgb_color colour) {
        PF_BaseImage picture;
        ASSERT_EQ(picture.Initialize(2, 2, 32), PF_BaseImage::kOK);
        const uint32_t value = PF_image::PixelValue32(colour);
        // Rows start fRowBytes apart, which need not be the 8 bytes that two pixels take, so the
        // last pixel is at fRowBytes + 4.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(picture.fPixels + y * picture.fRowBytes + x * 4, &value, 4);
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
    };
    // Reading the first pixel is enough, because the saved picture has one colour throughout. The
    // bytes are copied out, so the pixel buffer is never read through a pointer of another type.
    auto shownPixel = [](const M_Material3D& material) {
        uint32_t value = 0;
        std::memcpy(&value, material.textureImage.fPixels, 4);
        return value;
    };
    // The same steps run once for each kind of map, with a new layer each time so that nothing
    // read in the first pass is left for the second.
    for (const bool asOpacity : {false, true}) {
        SCOPED_TRACE(asOpacity ? "opacity map" : "texture map");
        saveFilled(rgb_color{200, 0, 0, 255});
        Mesh3DLayer layer;
        M_Material3D& material = *layer.Mesh()->CreateNewMaterial("m");
        material.color = rgb_color{0, 0, 0, 0};
        if (asOpacity)
            material.SetOpacityPath(path.c_str(), nullptr);
        else
            material.SetTexturePath(path.c_str(), nullptr);
        material.UpdateTextures(0, 32);
        // This holds in the opacity pass too: a material with only an opacity map still gets a
        // texture image.
        ASSERT_NE(material.textureImage.fPixels, nullptr);
        const uint32_t before = shownPixel(material);
        // Kept for its address alone. The buffer may be released when the map is read again, so it
        // must not be read through this pointer later.
        const uint8_t* opacityBefore = material.opacityImage.fPixels;

        saveFilled(rgb_color{0, 0, 200, 128});
        // The file on disk is already different here, yet the old pixel must stay: UpdateTextures
        // does not look for changes itself, and a notice for another path does not count.
        layer.MediaModifiedAtPath(folder.Path("other.png").c_str());
        material.UpdateTextures(0, 32);
        EXPECT_EQ(shownPixel(material), before);  // another file changes nothing

        // The notice with the matching path makes the material drop what it read, and the next
        // UpdateTextures call reads the file again.
        layer.MediaModifiedAtPath(path.c_str());
        material.UpdateTextures(0, 32);
        ASSERT_NE(material.textureImage.fPixels, nullptr);
        if (asOpacity) {
            ASSERT_NE(material.opacityImage.fPixels, nullptr);
            // A new address shows that the opacity image was made anew instead of being left as it
            // was.
            EXPECT_NE(material.opacityImage.fPixels, opacityBefore);
            EXPECT_EQ(material.opacityImage.fPixels[0], 128);  // the new file's alpha
        } else {
            EXPECT_EQ(shownPixel(material), PF_image::PixelValue32(rgb_color{0, 0, 200, 128}));
        }
    }
}

TEST(Mesh3DLayer, MediaQueries)
{
    TempFolder folder;
    const std::string there = folder.Write("a.png", "x");
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    // The path exists but names a folder, and that still counts as missing media: a map has to be
    // a file.
    mesh.CreateNewMaterial("a")->SetTexturePath(folder.Path("").c_str(), nullptr);  // a folder
    EXPECT_TRUE(layer.IsMissingMedia());
    // Index 1, because material 0 is the one each new mesh starts with.
    mesh.fMaterials[1]->SetTexturePath(there.c_str(), nullptr);
    EXPECT_FALSE(layer.IsMissingMedia());
    layer.fSourceMeshPath = PF_Path("/gone/m.obj");
    EXPECT_FALSE(layer.IsMissingMedia());  // the model is in the document
    // Two materials name the same lost file, so that the lists below have a duplicate to deal
    // with.
    mesh.CreateNewMaterial("b")->SetTexturePath("/gone/t.png", nullptr);
    mesh.CreateNewMaterial("c")->SetTexturePath("/gone/t.png", nullptr);
    PF_StringList names;
    layer.BuildMissingMediaList(&names);
    ASSERT_EQ(names.Count(), 2);
    // The entry is the bare file name, without the folder /gone.
    EXPECT_STREQ(names[1], "t.png");
    PF_StringList used;
    layer.GetAllMediaUsed(&used);
    // Four paths are set on the layer, /gone/t.png twice among them, and the list has two entries.
    EXPECT_EQ(used.Count(), 2);

    Mesh3DLayer plain;
    plain.fSourceMeshPath = PF_Path("/a/b/m.obj");
    EXPECT_FALSE(plain.ReferencesMediaOutsideDir("/a/b"));
    plain.fSourceMeshPath = PF_Path("/a/bc/m.obj");
    EXPECT_TRUE(plain.ReferencesMediaOutsideDir("/a/b"));  // a folder boundary, not a byte prefix
    // The folder's path occurs inside this one but not at its start, so the file is outside. A
    // plain substring search would get this wrong.
    plain.fSourceMeshPath = PF_Path("/x/a/b/m.obj");
    EXPECT_TRUE(plain.ReferencesMediaOutsideDir("/a/b"));

    // The base layer's branch (type 0) stands inside the 3D layer's, before the model and maps.
    std::vector<PF_Message> list;
    layer.GatherMediaFileDescriptors(&list);
    // The order is part of what is checked, and each LStart needs its LEnd. The four leaves stand
    // for the model, a.png, and t.png once each for materials b and c: a file used twice is listed
    // twice here.
    const std::vector<std::pair<std::string, int>> expected = {
        {"LStart", LT_3D}, {"LStart", 0}, {"LEnd", 0}, {"Leaf", -1}, {"Leaf", -1},
        {"Leaf", -1},      {"Leaf", -1},  {"LEnd", LT_3D}};
    std::vector<std::pair<std::string, int>> nodes;
    for (const PF_Message& message : list) {
        PF_String node;
        // Starts at -1, the value expected for leaves, and is declared inside the loop so that the
        // type of one message cannot carry over to the next.
        int type = -1;
        message.Get("NodeType", &node);
        message.Get("LayerType", &type);
        nodes.emplace_back(node.Buffer(), type);
    }
    EXPECT_EQ(nodes, expected);
}

// A material is relinked only when its copy succeeded, and every failure is reported.
TEST(Mesh3DLayer, GatheringRelinksOnlyWhatWasCopied)
{
    TempFolder source, target;
    const std::string still = source.Write("a.png", "png");
    const std::string movie = source.Write("m.mov", "mov");
    Mesh3DLayer layer;
    M_Material3D* m = layer.Mesh()->CreateNewMaterial("m");
    m->SetTexturePath(still.c_str(), nullptr);
    // A movie as the opacity map shows that the target folder follows the kind of file and not the
    // role of the map: the .png goes to Images and the .mov to Movies.
    m->SetOpacityPath(movie.c_str(), nullptr);
    EXPECT_TRUE(layer.GatherMediaFiles(target.Path("").c_str(), {}, false));
    // After the copy, the material holds a path relative to the target folder, not an absolute
    // one.
    EXPECT_STREQ(m->lua_texturePath.Buffer(), "Images/a.png");
    EXPECT_STREQ(m->lua_opacityPath.Buffer(), "Movies/m.mov");
    EXPECT_EQ(target.Read("Images/a.png"), "png");
    EXPECT_EQ(target.Read("Movies/m.mov"), "mov");

    Mesh3DLayer failing;
    M_Material3D* lost = failing.Mesh()->CreateNewMaterial("lost");
    lost->SetTexturePath("/gone/x.png", nullptr);
    EXPECT_FALSE(failing.GatherMediaFiles(target.Path("").c_str(), {}, false));
    // The failed copy leaves the old path in place, so the material still tells which file is
    // lost.
    EXPECT_STREQ(lost->lua_texturePath.Buffer(), "/gone/x.png");

    Mesh3DLayer kept;
    M_Material3D* k = kept.Mesh()->CreateNewMaterial("k");
    k->SetTexturePath(still.c_str(), nullptr);
    // The second argument lists folders whose files stay where they are. The picture lies in such
    // a folder, so its path is not changed, and leaving it there counts as success.
    EXPECT_TRUE(kept.GatherMediaFiles(target.Path("").c_str(), {PF_Path(source.Path("").c_str())}, false));
    EXPECT_STREQ(k->lua_texturePath.Buffer(), still.c_str());
}

TEST(Mesh3DLayerStorage, LegacyRoundTripIsByteForByte)
{
    // 38 and 37 are the two sides of the version gate for bookmarks; 56 stands for the later
    // layout.
    for (int version : {56, 38, 37}) {
        SCOPED_TRACE(version);
        Mesh3DLayer layer;
        FillMesh(*layer.Mesh());
        layer.f3DOptions.fShadingColor = rgb_color{1, 2, 3, 4};
        layer.f3DOptions.fCreaseAngle = 0.75f;
        layer.f3DOptions.fResetZ = true;
        layer.fEdgeOffset = 0.125f;
        layer.fSourceMeshPath = PF_Path("/models/m.obj");
        const std::string first = SaveLegacy(layer, version);
        Mesh3DLayer loaded;
        std::string error;
        ASSERT_TRUE(LoadLegacy(loaded, first, version, &error)) << error;
        // Saving what was loaded must give the same text again. This covers values that
        // ExpectSameMesh does not look at, such as the edge width and the default colours.
        EXPECT_EQ(SaveLegacy(loaded, version), first);
        ExpectSameMesh(*layer.Mesh(), *loaded.Mesh());
        EXPECT_TRUE(loaded.f3DOptions.fResetZ);
        EXPECT_FLOAT_EQ(loaded.f3DOptions.fCreaseAngle, 0.75f);
        EXPECT_FLOAT_EQ(loaded.fEdgeOffset, 0.125f);
        EXPECT_STREQ(loaded.SourceMesh().first.Buffer(), "/models/m.obj");
        const bool bookmarks = version >= 38;
        // From version 38 the two bookmarks are written even when they are empty, as two pairs of
        // quotes. Both patterns run to the end of the line, so a line of one layout cannot match
        // the pattern of the other.
        EXPECT_EQ(first.find("\"/maps/mask.png\" \"\" \"\" \n") != std::string::npos, bookmarks);
        EXPECT_EQ(first.find("\"/maps/mask.png\" \n") != std::string::npos, !bookmarks);
    }
    Mesh3DLayer layer;
    // An untouched layer fixes the layout itself: tabs, keyword order, the space after 3d_options,
    // and 0.05 written in its short form.
    const std::string text = SaveLegacy(layer, 56);
    EXPECT_NE(text.find("\n\t### mesh3d layer values\n\texternal_model \"\"\n\t3d_options \n\t[\n\t\t3d_shading_mode 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t\t3d_reset_z false\n\t]\n\tedge_offset 0.05\n\tmesh\n\t[\n\t\tdefault_color "),
              std::string::npos);
    EXPECT_NE(text.find("\t\tfaces 0\n\t]\n}\n"), std::string::npos);
}

TEST(Mesh3DLayerStorage, OldVersionsGates)
{
    // Version 18: short material lines, faces without normal indices, materials one lower.
    const std::string block =
        "{\nmesh\n[\ndefault_color 300 -5 20 255\npoints 3\n0 0 0\n1 0 0\n0 1 0\ntexture_points 3\n0 0\n1 0\n0 1\n"
        "materials 2\n\"a\" 1 2 3 255 \"\"\n\"b\" 4 5 6 255 \"\"\n"
        "faces 1\n3 0 1 2 -1 0 1 2 -1 0\n]\nreset_z true\n}\n";
    Mesh3DLayer layer;
    std::string error;
    ASSERT_TRUE(LoadLegacy(layer, block, 18, &error)) << error;
    M_Mesh3D& mesh = *layer.Mesh();
    ASSERT_EQ(mesh.CountFaces(), 1);
    // The file says material 0, but before version 19 indices were stored one lower, so loading
    // adds one. Version 19 below reads the same line and keeps 0.
    EXPECT_EQ(mesh.fFaces[0].matID, 1);
    EXPECT_EQ(mesh.fFaces[0].t3, 2);
    EXPECT_EQ(mesh.fFaces[0].n2, 1);  // rebuilt from the faces
    // The block has no normals, so they are made on loading, one for each of the three points.
    EXPECT_EQ(mesh.CountNormals(), 3);
    // Colour parts outside 0 to 255 are clamped and not wrapped: 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ(mesh.DefaultColor(), (rgb_color{255, 0, 20, 255}));
    // A reset_z on the layer's own level is read, so the load succeeds, but it does not reach the
    // option. That one is stored as 3d_reset_z inside 3d_options.
    EXPECT_FALSE(layer.f3DOptions.fResetZ);

    Mesh3DLayer v19;
    ASSERT_TRUE(LoadLegacy(v19, block, 19, &error)) << error;
    EXPECT_EQ(v19.Mesh()->fFaces[0].matID, 0);
    EXPECT_FALSE(v19.fScaleCompensation);

    // Version 38 reads the two bookmark strings; 37 does not have them.
    const std::string withBookmarks =
        "{\nmesh\n[\nmaterials 1\n\"m\" false 1 2 3 255 true 0 0 0 255 0.5 \"\" \"\" \"bm1\" \"bm2\" \n]\n}\n";
    Mesh3DLayer v38, v37;
    EXPECT_TRUE(LoadLegacy(v38, withBookmarks, 38, &error)) << error;
    EXPECT_FALSE(LoadLegacy(v37, withBookmarks, 37, &error));
    // Version 37 ends the material after the two map paths, so the next word on the line, quotes
    // included, is taken for a keyword.
    EXPECT_EQ(error, "Unknown keyword: \"bm1\" at line 5");
}

// The model file is read again only for an OBJ model of a document of
// version 19 or lower; otherwise the stored mesh is the layer's, in both forms.
TEST(Mesh3DLayerStorage, OnlyOldDocumentsReadTheirOBJModelAgain)
{
    TempFolder folder;
    const std::string model = folder.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The stored mesh has one point and the model file has three, so the point count alone tells
    // which of the two the layer ended up with.
    const std::string block = "{\nexternal_model \"" + model + "\"\nmesh\n[\npoints 1\n5 5 5\n]\n}\n";
    for (int version : {56, 20, 19}) {
        SCOPED_TRACE(version);
        Mesh3DLayer layer;
        // Set to true first because a new layer already has it false; only so can the test see
        // that documents up to version 19 turn it off and later ones leave it alone.
        layer.fScaleCompensation = true;
        std::string error;
        ASSERT_TRUE(LoadLegacy(layer, block, version, &error)) << error;
        EXPECT_STREQ(layer.SourceMesh().first.Buffer(), model.c_str());
        EXPECT_EQ(layer.Mesh()->CountPoints(), version <= 19 ? 3 : 1);
        EXPECT_EQ(layer.fScaleCompensation, version > 19);
    }
    Mesh3DLayer layer;
    // The JSON form has no such version gate: the path is taken over and the stored single point
    // stays.
    ASSERT_TRUE(LoadJSON(layer, "{\"external_model_path\": \"" + model +
                                    "\", \"mesh\": {\"points\": [{\"x\": 5, \"y\": 5, \"z\": 5}]}}"));
    EXPECT_STREQ(layer.SourceMesh().first.Buffer(), model.c_str());
    EXPECT_EQ(layer.Mesh()->CountPoints(), 1);
}

TEST(Mesh3DLayerStorage, MeshWithoutMaterialsTakesTheBlockDefaults)
{
    Mesh3DLayer layer;
    std::string error;
    ASSERT_TRUE(LoadLegacy(layer, "{\nmesh\n[\nedge_color 9 9 9 255\nedge_width 0.25\n]\n}\n", 56, &error));
    // A block without materials still ends with one, so the defaults it sets have a material to
    // belong to. The fill colour, which the block does not give, is white.
    ASSERT_EQ(layer.Mesh()->CountMaterials(), 1);
    EXPECT_EQ(layer.Mesh()->DefaultEdgeColor(), (rgb_color{9, 9, 9, 255}));
    EXPECT_FLOAT_EQ(layer.Mesh()->DefaultEdgeWidth(), 0.25f);
    EXPECT_EQ(layer.Mesh()->DefaultColor(), (rgb_color{255, 255, 255, 255}));

    // A script removed every material: saving writes the defaults, and the
    // document reads back.
    Mesh3DLayer bare;
    // The mesh now has no materials at all, a state that a new layer or a loaded one does not
    // have.
    bare.Mesh()->RemoveMaterial(0);
    for (const std::string& text : {SaveLegacy(bare, 56)}) {
        Mesh3DLayer loaded;
        ASSERT_TRUE(LoadLegacy(loaded, text, 56, &error)) << error;
        // Loading adds the one material again, so the count goes from 0 to 1 over the round trip.
        EXPECT_EQ(loaded.Mesh()->CountMaterials(), 1);
    }
    Mesh3DLayer loaded;
    ASSERT_TRUE(LoadJSON(loaded, SaveJSON(bare)));
    EXPECT_EQ(loaded.Mesh()->CountMaterials(), 1);
}

TEST(Mesh3DLayerStorage, ReadErrorsNameTheFailingRead)
{
    const struct {
        const char* block;
        const char* error;
    } cases[] = {
        {"{\n\tbogus 1\n}\n", "Unknown keyword: bogus at line 2"},
        {"{\n\n\n\tbogus 1\n}\n", "Unknown keyword: bogus at line 4"},
        {"{\nedge_offset x\n", "Read error at line 2. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 1183."},
        {"{\nreset_z maybe\n", "Read error at line 2. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 1184."},
        {"{\nexternal_model x\n", "Read error at line 2. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 1172."},
        {"{\n3d_options\n[\n3d_shading_mode x\n",
         "Read error at line 4. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 502."},
        {"{\n3d_options\n[\n3d_reset_z x\n", "Read error at line 4. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 513."},
        {"{\n3d_options\n[\nwhat 1\n", "Unknown keyword: what at line 4"},
        {"{\nmesh\n[\npoints 2\n0 0 0\n1 x\n", "Read error at line 6. In code file Shared/LibZavo/lib_zavo/m_mesh3d, line 811."},
        {"{\nmesh\n[\nnormals x\n", "Read error at line 4. In code file Shared/LibZavo/lib_zavo/m_mesh3d, line 819."},
        {"{\nmesh\n[\nfaces 1\n3 0 1\n", "Read error at line 6. In code file Shared/LibZavo/lib_zavo/m_mesh3d, line 863."},
        {"{\nmesh\n[\nmaterials 1\nnoquote\n", "Read error at line 5. In code file Shared/LibZavo/lib_zavo/m_mesh3d, line 850."},
        {"{\nmesh\n[\ndefault_color 1 2\n]\n", "Read error at line 5. In code file Shared/LibZavo/lib_zavo/m_mesh3d, line 800."},
        {"{\nmesh\n[\nsurprise\n", "Unknown keyword: surprise at line 4"},
        // Cut short: the block ends with the data, before its closing brace.
        {"{\nedge_offset 2\n", "Read error at line 3. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 1158."},
        {"{\nmesh\n[\npoints 1\n0 0 0\n",
         "Read error at line 6. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 1158."},
        {"{\n3d_options\n[\n3d_reset_z true\n",
         "Read error at line 5. In code file Shared/LibZavo/lib_zavo/mesh3dlayer, line 490."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        Mesh3DLayer layer;
        std::string error;
        EXPECT_FALSE(LoadLegacy(layer, c.block, 56, &error));
        EXPECT_EQ(error, c.error);
    }
}

// Counts from a damaged file read only what is there, and bad indices do not survive.
TEST(Mesh3DLayerStorage, DamagedMeshBlocksLoadSafely)
{
    Mesh3DLayer layer;
    std::string error;
    // Two thousand million points of three floats each would need about 24 GB if memory were set
    // aside by the count. The load has to fail at the second point, where the data ends.
    EXPECT_FALSE(LoadLegacy(layer, "{\nmesh\n[\npoints 2000000000\n0 0 0\n", 56, &error));
    Mesh3DLayer bad;
    ASSERT_TRUE(LoadLegacy(bad,
                           "{\nmesh\n[\npoints 3\n0 0 0\n1 0 0\n0 1 0\nfaces 3\n"
                           "3 0 1 2 -1 0 1 2 -1 -1 -1 -1 -1 9\n3 0 1 7 -1 0 0 0 0 -1 -1 -1 -1 0\n"
                           "4 0 1 2 -5 0 0 0 0 -1 -1 -1 -1 0\n]\n}\n",
                           56, &error))
        << error;
    // Only the first face stays. The second names point 7 of a mesh with three points, and the
    // third is a quad whose fourth corner is -5.
    ASSERT_EQ(bad.Mesh()->CountFaces(), 1);
    // Material 9 does not exist, but that does not cost the face: its index becomes -1, for no
    // material.
    EXPECT_EQ(bad.Mesh()->fFaces[0].matID, -1);
    EXPECT_EQ(bad.Mesh()->fFaces[0].n1, -1);  // no normals in the block
    // An old document's material index at the end of the int range names no material.
    Mesh3DLayer old;
    // Version 18 indices are raised by one on loading, and 2147483647 + 1 does not fit in an int.
    // The face must survive with no material instead of an overflowed index.
    ASSERT_TRUE(LoadLegacy(old, "{\nmesh\n[\npoints 3\n0 0 0\n1 0 0\n0 1 0\nfaces 1\n3 0 1 2 -1 -1 -1 -1 -1 2147483647\n]\n}\n",
                           18, &error))
        << error;
    ASSERT_EQ(old.Mesh()->CountFaces(), 1);
    EXPECT_EQ(old.Mesh()->fFaces[0].matID, -1);
}

TEST(Mesh3DLayerStorage, JSONRoundTrip)
{
    Mesh3DLayer layer;
    FillMesh(*layer.Mesh());
    layer.f3DOptions.fShadingMode = 2;
    layer.f3DOptions.fEdgeExtension = 0.25f;
    layer.fEdgeOffset = 0.125f;
    const std::string first = SaveJSON(layer);
    Mesh3DLayer loaded;
    ASSERT_TRUE(LoadJSON(loaded, first));
    // Comparing the second save with the first covers all that is written, including values that
    // have no check of their own below.
    EXPECT_EQ(SaveJSON(loaded), first);
    ExpectSameMesh(*layer.Mesh(), *loaded.Mesh());
    EXPECT_EQ(loaded.f3DOptions.fShadingMode, 2);
    // The file reference is written even though this layer has no source model.
    EXPECT_NE(first.find("\"type\":\"Mesh3DLayer\",\"external_model_fileref\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"mesh\":{\"type\":\"Mesh3D\",\"default_color\""), std::string::npos);

    Mesh3DLayer partial;
    FillMesh(*partial.Mesh());
    ASSERT_TRUE(LoadJSON(partial, R"({"edge_offset": 1.5})"));
    EXPECT_EQ(partial.Mesh()->CountPoints(), 5);  // no "mesh": the mesh stays
    // A "mesh" object replaces the mesh as a whole and is not merged into it: five points become
    // one, and two materials become the single default one.
    ASSERT_TRUE(LoadJSON(partial, R"({"mesh": {"points": [{"x": 1.5, "y": 2.5}], "normals": [{"x": 0.0, "y": 0.0, "z": 0.0}]}})"));
    EXPECT_EQ(partial.Mesh()->CountPoints(), 1);
    // A point lacking a coordinate is not filled in part by part. Its x of 1.5 is discarded too,
    // and the whole point becomes the origin.
    EXPECT_EQ(partial.Mesh()->Point(0).x, 0.0f);  // no "z": 0, 0, 0
    // A normal of length zero has no direction, so it is replaced by one along z.
    EXPECT_EQ(partial.Mesh()->Normal(0).z, 1.0f);
    EXPECT_EQ(partial.Mesh()->CountMaterials(), 1);
    // Only the path is taken over. The model is not read, so the point from the load before is
    // still there.
    ASSERT_TRUE(LoadJSON(partial, R"({"external_model_path": "/m/model.obj"})"));
    EXPECT_STREQ(partial.SourceMesh().first.Buffer(), "/m/model.obj");
    EXPECT_EQ(partial.Mesh()->CountPoints(), 1);
    // A value of the wrong type fails the load, unlike a missing one, which is tolerated.
    EXPECT_FALSE(LoadJSON(partial, R"({"mesh": {"points": 3}})"));
}

// A file reference and a plain path for the same file: the reference wins,
// for the model and for both maps; the plain path serves when it is alone.
TEST(Mesh3DLayerStorage, JSONFileReferencesComeBeforePlainPaths)
{
    const std::string both = R"({"external_model_fileref": {"relativeTo": "Absolute", "path": "/ref/model.off"},
        "external_model_path": "/plain/model.off",
        "mesh": {"materials": [{"lua_texture_fileref": {"relativeTo": "Absolute", "path": "/ref/wood.png"},
                                "lua_texture_path": "/plain/wood.png",
                                "lua_opacity_fileref": {"relativeTo": "Absolute", "path": "/ref/mask.png"},
                                "lua_opacity_path": "/plain/mask.png"},
                               {"lua_texture_path": "/plain/stone.png", "lua_opacity_path": "/plain/holes.png"}]}})";
    // The two sources use different folders, /ref and /plain, so each resulting path shows where
    // it came from. The files need not exist for the load to succeed.
    Mesh3DLayer layer;
    ASSERT_TRUE(LoadJSON(layer, both));
    EXPECT_STREQ(layer.SourceMesh().first.Buffer(), "/ref/model.off");
    // The materials in the document take the place of the one a new mesh starts with; otherwise
    // there would be three.
    ASSERT_EQ(layer.Mesh()->CountMaterials(), 2);
    const M_Material3D& referenced = *layer.Mesh()->fMaterials[0];
    EXPECT_STREQ(referenced.lua_texturePath.Buffer(), "/ref/wood.png");
    EXPECT_STREQ(referenced.lua_opacityPath.Buffer(), "/ref/mask.png");
    const M_Material3D& plain = *layer.Mesh()->fMaterials[1];
    EXPECT_STREQ(plain.lua_texturePath.Buffer(), "/plain/stone.png");
    EXPECT_STREQ(plain.lua_opacityPath.Buffer(), "/plain/holes.png");
}

// Numbers at the ends of their ranges: a face they leave naming no point is
// dropped, a float past the float range is still a number when written again,
// and an integer past the int range fails the read instead of wrapping round.
TEST(Mesh3DLayerStorage, JSONNumbersAtTheEndsOfTheirRanges)
{
    // The third point has coordinates of 1e300, far beyond the largest float of about 3.4e38.
    const std::string points =
        R"("points": [{"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 0}, {"x": 1e300, "y": -1e300, "z": 0}])";
    // The first two cases hold numbers that still fit in an int, so they are read and only then
    // checked against the mesh. The others do not fit and must fail. 4294967298 is 2^32 + 2: cut
    // to 32 bits it would become 2, a valid point here, and the damage would go unnoticed.
    const struct {
        const char* name;
        std::string faces;
        bool loads;
        int kept;
    } cases[] = {
        {"indices at the int ends", R"([{"numP": 3, "p1": 0, "p2": 2147483647, "p3": -2147483648}])", true, 0},
        {"a valid face beside", R"([{"numP": 3, "p1": 0, "p2": 1, "p3": 2, "matID": 2147483647}])", true, 1},
        {"corner count past int", R"([{"numP": 1e300, "p1": 0, "p2": 1, "p3": 2}])", false, 0},
        {"index past int", R"([{"numP": 3, "p1": 0, "p2": 1, "p3": 4294967298}])", false, 0},
        {"material past int", R"([{"numP": 3, "p1": 0, "p2": 1, "p3": 2, "matID": 99999999999}])", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh3DLayer layer;
        ASSERT_EQ(LoadJSON(layer, "{\"mesh\": {" + points + ", \"faces\": " + c.faces + "}}"), c.loads);
        if (!c.loads)
            continue;
        ASSERT_EQ(layer.Mesh()->CountFaces(), c.kept);
        // In the valid face, material 2147483647 can be read but names no material, so it becomes
        // -1. For the case that keeps no face, the loop has nothing to check.
        for (const M_Face3D& f : layer.Mesh()->fFaces)
            EXPECT_EQ(f.matID, -1);
        const std::string saved = SaveJSON(layer);
        // JSON has no way to write infinity or a NaN as a number, so either word in the text would
        // make the document unreadable. The search covers the whole text, so it also relies on no
        // key containing these letters.
        for (const char* word : {"nan", "inf"})
            EXPECT_EQ(saved.find(word), std::string::npos) << saved;
        Mesh3DLayer again;
        EXPECT_TRUE(LoadJSON(again, saved)) << saved;
        // The point with the huge coordinates is kept as well; it is neither dropped nor a reason
        // to fail.
        EXPECT_EQ(again.Mesh()->CountPoints(), 3);
    }
}

namespace {

// ToConsole is a plain function with no state of its own, so the lines it receives are collected
// here. The test empties the list before it starts.
std::vector<std::string> gConsole;
void ToConsole(const char* text)
{
    // The text is copied into a string, so the caller's buffer is not needed after the call.
    gConsole.push_back(text);
}

}  // namespace

// The members scripts call, under the names they call them by: clearing a
// mesh, materials made without a name, map and source paths with their
// accesses, the edge offset and the picked face.
TEST(Mesh3DLayer, MembersOfferedToScripts)
{
    gConsole.clear();
    // The sink that was in place before is returned here and put back at the end of the test, so
    // console lines from later tests do not land in gConsole.
    const ZavoConsole::ErrorSink saved = ZavoConsole::SetErrorSink(ToConsole);
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    FillMesh(mesh);
    mesh.SetClockwise(true);
    mesh.SetCurMaterial(1);

    // Picked faces: in range the face, negative a console line, past the end nothing.
    EXPECT_EQ(layer.PickedFaceByID(1), mesh.Face(1));
    // FillMesh makes two faces, 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(layer.PickedFaceByID(2), nullptr);
    EXPECT_TRUE(gConsole.empty());
    EXPECT_EQ(layer.PickedFaceByID(-1), nullptr);
    // The whole list is compared, so the negative index must produce exactly one line.
    EXPECT_EQ(gConsole, std::vector<std::string>{"M_Mesh3D::Face - out of range"});

    layer.SetEdgeOffset(0.125f);
    EXPECT_FLOAT_EQ(layer.EdgeOffset(), 0.125f);
    EXPECT_FLOAT_EQ(layer.fEdgeOffset, 0.125f);

    // Map paths come with their access; a path set by a script has none.
    M_Material3D& red = *mesh.fMaterials[1];
    PF_Path granted("/maps/wood.png");
    const PF_SecureAccess access(granted, nullptr, true);
    red.SetTexturePath("/maps/wood.png", &access);
    const auto texture = red.GetTexturePath();
    EXPECT_STREQ(texture.first.Buffer(), "/maps/wood.png");
    // The material keeps an access object of its own, and the getter returns a plain pointer to it
    // without giving up ownership. The caller must not delete it.
    EXPECT_EQ(texture.second, red.textureAccess.get());
    EXPECT_NE(texture.second, nullptr);
    red.SetOpacityPath("/maps/other.png");
    EXPECT_STREQ(red.GetOpacityPath().first.Buffer(), "/maps/other.png");
    EXPECT_EQ(red.GetOpacityPath().second, nullptr);

    // The source model: a script passes the path alone, which drops the access.
    layer.fSourceMeshPath = PF_Path("/m/a.obj");
    // Path and access are set directly on the fields, so no model is read at this point.
    layer.fSourceMeshAccess = std::make_unique<PF_SecureAccess>(access);
    EXPECT_EQ(layer.SourceMesh().second, layer.fSourceMeshAccess.get());
    // The path is the same as before, and the access is still dropped. The file does not exist
    // either, which does not stop the path from being stored.
    layer.SetSourceMesh("/m/a.obj");
    EXPECT_STREQ(layer.SourceMesh().first.Buffer(), "/m/a.obj");
    EXPECT_EQ(layer.SourceMesh().second, nullptr);

    // A material made without a name is numbered by the materials before it.
    EXPECT_STREQ(mesh.CreateNewMaterial()->name.Buffer(), "2");

    // Clear empties everything, materials included, and keeps the current
    // material and the winding.
    mesh.Clear();
    EXPECT_EQ(mesh.CountPoints(), 0);
    EXPECT_EQ(mesh.CountTexturePoints(), 0);
    EXPECT_EQ(mesh.CountFaces(), 0);
    EXPECT_EQ(mesh.CountEdges(), 0);
    // The old materials are gone, but a nameless one takes their place, so a cleared mesh has one
    // material just like a new one.
    ASSERT_EQ(mesh.CountMaterials(), 1);
    EXPECT_TRUE(mesh.fMaterials[0]->name.IsEmpty());
    // Creating the unnamed material moved the current index from 1 to 2, and Clear leaves it
    // there. With one material left, only index 0 is valid, so code that uses the current index
    // after Clear has to check or set it first.
    EXPECT_EQ(mesh.CurMaterial(), 2);
    EXPECT_TRUE(mesh.Clockwise());
    ZavoConsole::SetErrorSink(saved);
}
