// The OBJ, MTL and OFF readers: the subset they understand, damaged and
// hostile files, and models written by OpenSCAD and assimp.
#include "m_mesh3d.h"

#include "mesh3dtestsupport.h"
#include "pf_imageio.h"
#include "pf_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Corners = std::vector<int>;

// Lists each face's point indices, as many as numP says, so a comparison checks the number of
// corners and their order as well as the points.
std::vector<Corners> FacePoints(const M_Mesh3D& mesh)
{
    std::vector<Corners> faces;
    for (const M_Face3D& f : mesh.fFaces) {
        Corners c;
        for (int k = 0; k < f.numP; ++k)
            c.push_back(f.Point(k));
        faces.push_back(c);
    }
    return faces;
}

}  // namespace

TEST(M_Mesh3D_OBJ, RecordsOfTheSubset)
{
    struct Case {
        const char* name;
        const char* text;
        int points;
        std::vector<Corners> faces;
    };
    // Five vertices in all: valid file indices run from 1 to 5 and the stored ones from 0 to 4.
    const char* fourPoints = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\n";
    // Each text follows the five vertices. A relative index counts back from the points read so
    // far, so -3 becomes 5 - 3 = 2, while -9 reaches before the first point and its face is
    // dropped. A dropped face leaves its neighbours in place, and the point count stays at 5 even
    // where broken vertex lines are added.
    const Case cases[] = {
        {"triangle", "f 1 2 3\n", 5, {{0, 1, 2}}},
        {"quad", "f 1 2 3 4\n", 5, {{0, 1, 2, 3}}},
        {"five corners fan into a quad and a triangle", "f 1 2 3 4 5\n", 5, {{0, 1, 2, 3}, {0, 3, 4}}},
        {"relative indices", "f -3 -2 -1\n", 5, {{2, 3, 4}}},
        {"out of range, zero and too far back are dropped", "f 1 2 9\nf 0 1 2\nf -9 1 2\nf 1 2 3\n", 5, {{0, 1, 2}}},
        {"one and two corners are dropped", "f 1\nf 1 2\nf 2 3 4\n", 5, {{1, 2, 3}}},
        {"a word ends the face", "f 1 2 x 3\nf 1 2 3 x\n", 5, {{0, 1, 2}}},
        {"tabs, CR LF and blanks", "f\t1\t2\t3\r\n\r\n  f 3 4 5  \r\n", 5, {{0, 1, 2}, {2, 3, 4}}},
        {"bad vertex lines are skipped", "v 1 2\nv a b c\nf 1 2 3\n", 5, {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.Write("m.obj", std::string(fourPoints) + c.text);
        M_Mesh3D mesh;
        ASSERT_TRUE(mesh.ImportOBJ(path.c_str()));
        EXPECT_EQ(mesh.CountPoints(), c.points);
        EXPECT_EQ(FacePoints(mesh), c.faces);
        // Without normals in the file the reader makes one per point.
        EXPECT_EQ(mesh.CountNormals(), c.points);  // computed, none in the file
    }
}

// A number beyond the float range still gives its point (0 for one too small,
// the largest float for one too large): a point left out would move every face after it
// onto the wrong points.
TEST(M_Mesh3D_Files, NumbersBeyondTheFloatRangeKeepTheirPoints)
{
    // The numbers fail in different ways: 1e-50 and 1e39 fit a double but not a float, while 1e400
    // is beyond a double too. The OFF row also shows the axis turn: its second number, 1, ends up
    // as z = -1.
    const struct {
        const char* name;
        const char* text;
        PF_Vector3 first;
    } cases[] = {
        {"m.obj", "v 1e-50 -2.5e-60 3\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", PF_Vector3(0.0f, 0.0f, 3.0f)},
        {"m.obj", "v -1e39 1e400 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         PF_Vector3(-FLT_MAX, FLT_MAX, 0.0f)},
        {"m.off", "OFF\n3 1 0\n1e-50 1 2e-70\n1 0 0\n0 1 0\n3 0 1 2\n", PF_Vector3(0.0f, 0.0f, -1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder folder;
        const std::string path = folder.Write(c.name, c.text);
        M_Mesh3D mesh;
        ASSERT_TRUE(std::string(c.name) == "m.obj" ? mesh.ImportOBJ(path.c_str()) : mesh.ImportOFF(path.c_str()));
        ASSERT_EQ(mesh.CountPoints(), 3);
        // Exact comparison is right here, since the limits are exact values. Zero equals negative
        // zero, so the sign left by -2.5e-60 does not matter.
        EXPECT_EQ(mesh.fPoints[0].x, c.first.x);
        EXPECT_EQ(mesh.fPoints[0].y, c.first.y);
        EXPECT_EQ(mesh.fPoints[0].z, c.first.z);
        // The second point is still the second one; x is the same in both formats because the OFF
        // turn leaves it alone.
        EXPECT_EQ(mesh.fPoints[1].x, 1.0f);
        EXPECT_EQ(FacePoints(mesh), (std::vector<Corners>{{0, 1, 2}}));
    }
}

TEST(M_Mesh3D_OBJ, TextureAndNormalIndices)
{
    TempFolder folder;
    // The four faces use the different corner forms: point/texture/normal, point//normal, point
    // alone, and a mixture with indices that do not exist.
    const std::string path = folder.Write("m.obj",
                                          "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                          "vt 0.25 0.1\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvt 0.5 0.5\n"
                                          "vn 0 0 2\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 0\n"
                                          "f 1/4/7 2/5/8 3/6/9\nf 1//7 2//8 3//9\nf 1 2 3\nf 1/99/99 2/1 3//-1\n");
    M_Mesh3D mesh;
    ASSERT_TRUE(mesh.ImportOBJ(path.c_str()));
    ASSERT_EQ(mesh.CountFaces(), 4);
    const M_Face3D& a = mesh.fFaces[0];
    // File indices count from 1 and stored ones from 0, so the corner 2/5/8 gets texture point 4
    // and normal 7.
    EXPECT_EQ((std::array<int, 6>{a.t1, a.t2, a.t3, a.n1, a.n2, a.n3}), (std::array<int, 6>{3, 4, 5, 6, 7, 8}));
    const M_Face3D& b = mesh.fFaces[1];
    // An index that was not given is stored as -2, which keeps it apart from the -1 of an index
    // that was given but names nothing.
    EXPECT_EQ((std::array<int, 4>{b.t1, b.t2, b.t3, b.n3}), (std::array<int, 4>{-2, -2, -2, 8}));
    const M_Face3D& c = mesh.fFaces[2];
    // The missing fourth corner of a triangle is marked with -2 in the same way.
    EXPECT_EQ((std::array<int, 4>{c.p4, c.t1, c.n1, c.n4}), (std::array<int, 4>{-2, -2, -2, -2}));
    // Indices that name nothing become -1; a relative one counts back.
    const M_Face3D& d = mesh.fFaces[3];
    // Corner 1/99/99 names nothing twice, 2/1 gives texture point 0, and in 3//-1 the normal
    // counts back from nine: 9 - 1 = 8.
    EXPECT_EQ((std::array<int, 4>{d.t1, d.n1, d.t2, d.n3}), (std::array<int, 4>{-1, -1, 0, 8}));
    EXPECT_FLOAT_EQ(mesh.TexturePoint(0).x, 0.25f);
    // The vertical texture coordinate is turned over on reading: 0.1 in the file becomes 1 - 0.1 =
    // 0.9.
    EXPECT_FLOAT_EQ(mesh.TexturePoint(0).y, 0.9f);
    // Normals are brought to unit length, so 0 0 2 is read as 0 0 1.
    EXPECT_FLOAT_EQ(mesh.Normal(0).z, 1.0f);
    EXPECT_FLOAT_EQ(mesh.Normal(8).z, 1.0f);  // a zero normal becomes 0, 0, 1
    EXPECT_EQ(mesh.CountNormals(), 9);        // the file's normals stay
}

TEST(M_Mesh3D_OBJ, LinesOfAnyLength)
{
    // The comment line runs past 5000 characters and the face line below past 2500, so a reader
    // with a short fixed line buffer would split them and misread the rest.
    std::string comment = "# " + std::string(5000, 'x') + "\n";
    std::string face = "f";
    std::string points;
    for (int i = 1; i <= 300; ++i) {
        points += "v " + std::to_string(i) + " 0 0\n";
        face += " " + std::to_string(i) + "     ";
    }
    TempFolder folder;
    folder.Write("long.mtl", comment + "newmtl After\nKd 0 0 1\n");
    // The last vertex stands after both long lines and brings the points to 301 only if reading
    // continues correctly behind them.
    const std::string path = folder.Write("long.obj", "mtllib long.mtl\n" + comment + points + face + "\nv 9 9 9\n");
    M_Mesh3D mesh;
    ASSERT_TRUE(mesh.ImportOBJ(path.c_str()));
    EXPECT_EQ(mesh.CountPoints(), 301);  // reading goes on past the long lines
    // 300 corners fan into 1 + ceil(296 / 2) faces.
    EXPECT_EQ(mesh.CountFaces(), 149);
    // The first quad takes corners 0 to 3 and each later one the first corner, the last one used
    // and two new ones. The 296 corners left make 148 full quads, the last being 0, 297, 298, 299.
    EXPECT_EQ(mesh.fFaces.back().p4, 299);
    // The library's lines too.
    ASSERT_EQ(mesh.CountMaterials(), 2);
    EXPECT_EQ(mesh.fMaterials[1]->color, (rgb_color{0, 0, 255, 255}));
}

TEST(M_Mesh3D_OBJ, MaterialLibraries)
{
    TempFolder folder;
    // Names may contain blanks, and one name is used twice with different colours, which tells
    // whether a lookup finds the first or the last of them.
    folder.Write("lib.mtl",
                 "newmtl Red Paint\nKd 1 0.5 0\nmap_Kd wood.png\nmap_D /abs/mask.png\n"
                 "newmtl Wild\nKd 7 -2 nan\nnewmtl Red Paint\nKd 0 0 1\n");
    // The faces are identical; only the usemtl line before each differs, so the material ids
    // further down can be read off in file order.
    const std::string path =
        folder.Write("m.obj", "mtllib lib.mtl\nmtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl Red Paint\n"
                              "f 1 2 3\nusemtl Wild\nf 1 2 3\nusemtl nothing\nf 1 2 3\nusemtl\nf 1 2 3\n");
    M_Mesh3D mesh;
    ASSERT_TRUE(mesh.ImportOBJ(path.c_str()));
    // One material that is always there plus three from the library, the repeated name included;
    // reading the library twice would give seven.
    ASSERT_EQ(mesh.CountMaterials(), 4);  // the library is read once however often it is named
    const M_Material3D& red = *mesh.fMaterials[1];
    EXPECT_STREQ(red.name.Buffer(), "Red Paint");
    // Colour parts from 0 to 1 are scaled to 255 and rounded: 0.5 gives 127.5 and so 128.
    EXPECT_EQ(red.color, (rgb_color{255, 128, 0, 255}));
    // A relative map path is taken from the library's folder, while an absolute one is kept as
    // written.
    EXPECT_EQ(std::string(red.lua_texturePath.Buffer()), folder.Path("wood.png"));
    EXPECT_STREQ(red.lua_opacityPath.Buffer(), "/abs/mask.png");
    // 7 is cut to 1, -2 is raised to 0, and a part that is not a number also becomes 0.
    EXPECT_EQ(mesh.fMaterials[2]->color, (rgb_color{255, 0, 0, 255}));  // limited to 0..1
    std::vector<int> ids;
    for (const M_Face3D& f : mesh.fFaces)
        ids.push_back(f.matID);
    // In file order: no usemtl yet gives -1, Red Paint the first of its two entries, Wild 2, an
    // unknown name -1 again, and usemtl without a name material 0.
    EXPECT_EQ(ids, (std::vector<int>{-1, 1, 2, -1, 0}));
}

// The libraries of a model stop adding materials at 65536; the lines of the
// materials past that change none that was added.
TEST(M_Mesh3D_OBJ, LibrariesAddAtMost65536Materials)
{
    TempFolder folder;
    std::string library;
    // Two materials more than the limit, m0 to m65537, so that m65536 and m65537 are the ones
    // turned away.
    for (int i = 0; i < 65536 + 2; ++i)
        library += "newmtl m" + std::to_string(i) + "\nKd 0 0 1\n";
    folder.Write("lib.mtl", library);
    const std::string path = folder.Write("m.obj", "mtllib lib.mtl\nusemtl m65537\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    M_Mesh3D mesh;
    ASSERT_TRUE(mesh.ImportOBJ(path.c_str()));
    // The material present from the start is not counted against the limit, so the last one added,
    // m65535, has index 65536.
    ASSERT_EQ(mesh.CountMaterials(), 1 + 65536);
    EXPECT_STREQ(mesh.fMaterials.back()->name.Buffer(), "m65535");
    EXPECT_EQ(mesh.fMaterials.back()->color, (rgb_color{0, 0, 255, 255}));
    // The model asks for m65537, which was never added, so its face is treated like one with an
    // unknown material name.
    EXPECT_EQ(mesh.fFaces[0].matID, -1);
}

// The library beside the file is found whatever the working folder holds.
TEST(M_Mesh3D_OBJ, LibraryBesideTheFileComesFirst)
{
    TempFolder work, models;
    work.Write("lib.mtl", "newmtl Wrong\n");
    models.Write("lib.mtl", "newmtl Right\n");
    const std::string path = models.Write("m.obj", "mtllib lib.mtl\n");
    // Declared after both folders, and therefore destroyed before them.
    WorkingFolder cd(work.Path(""));
    M_Mesh3D mesh;
    ASSERT_TRUE(mesh.ImportOBJ(path.c_str()));
    // Two materials mean that just one of the libraries was read; the name then tells which.
    ASSERT_EQ(mesh.CountMaterials(), 2);
    EXPECT_STREQ(mesh.fMaterials[1]->name.Buffer(), "Right");
}

TEST(M_Mesh3D_OBJ, MissingFileKeepsTheMesh)
{
    M_Mesh3D mesh;
    // The point marks the old contents: a file that cannot be opened must make the import return
    // false before anything is cleared.
    mesh.AddPoint(PF_Vector3(1, 2, 3));
    EXPECT_FALSE(mesh.ImportOBJ("/nonexistent/m.obj"));
    EXPECT_FALSE(mesh.ImportOFF("/nonexistent/m.off"));
    EXPECT_EQ(mesh.CountPoints(), 1);
}

// A model whose reading was cancelled gives up the mesh it replaced and reads no record.
TEST(M_Mesh3D_Files, ACancelledReadReadsNothing)
{
    TempFolder folder;
    const std::string obj = folder.Write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string off = folder.Write("m.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    // Set before the import starts, so the reader finds the request at its first look.
    const std::atomic<bool> cancel{true};
    for (bool isObj : {true, false}) {
        M_Mesh3D mesh;
        mesh.AddPoint(PF_Vector3(1, 2, 3));
        // Cancelling is not reported as a failure: the import returns true, and the caller has to
        // look at its own flag to tell a cancelled read from an empty model. The point added above
        // must be gone, unlike after a file that cannot be opened.
        EXPECT_TRUE(isObj ? mesh.ImportOBJ(obj.c_str(), &cancel) : mesh.ImportOFF(off.c_str(), &cancel));
        EXPECT_EQ(mesh.CountPoints(), 0) << isObj;
        EXPECT_EQ(mesh.CountFaces(), 0) << isObj;
    }
}

// A model whose records do not fit in memory reads as nothing: the read
// fails and leaves an empty mesh instead of ending the program. The child
// process may grow by far less than the million and a half faces need.
TEST(M_Mesh3D_Files, AModelBeyondMemoryReadsAsNothing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    constexpr int kFaces = 1500000;
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The polygon gets 3 + 2 * 1500000 = 3000003 corners. The first quad takes four and each
    // further face two, which makes 1 + ceil(2999999 / 2) = 1500001 faces.
    std::string polygon = triangle + "f 1 2 3";  // one polygon fanned into kFaces quads
    std::string off = "OFF\n3 " + std::to_string(kFaces) + " 0\n0 0 0\n1 0 0\n0 1 0\n";
    for (int i = 0; i < kFaces; ++i) {
        polygon += " 1 2";
        off += "3 0 1 2\n";
    }
    TempFolder folder;
    const struct {
        std::string path;
        bool isObj;
    } models[] = {{folder.Write("big.obj", polygon + "\n"), true}, {folder.Write("big.off", off), false}};
    for (const auto& model : models) {
        auto import = [&](M_Mesh3D& mesh) {
            return model.isObj ? mesh.ImportOBJ(model.path.c_str()) : mesh.ImportOFF(model.path.c_str());
        };
        {
            M_Mesh3D mesh;
            // First a read without a limit, which proves that the model is valid and really yields
            // that many faces; otherwise an empty result in the child would prove nothing. The
            // block ends the mesh's life before the fork, so the child does not inherit it.
            ASSERT_TRUE(import(mesh)) << model.path;
            EXPECT_GE(mesh.CountFaces(), kFaces) << model.path;
        }
        // The limit is set in a child process because it holds for a whole process and would
        // otherwise starve the tests that follow.
        const pid_t child = fork();
        if (child == 0) {
            long pages = 0;
            // The first number in statm is the size of the process's address space in pages, the
            // same quantity that RLIMIT_AS restricts.
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            // Today's size plus 48 MiB, which leaves about 33 bytes for each of the 1500000 faces.
            const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(48) << 20);
            const rlimit limit{bytes, bytes};
            // The exit code carries the result to the parent: 0 as expected, 1 a wrong result, 2
            // an exception that got out, 3 a limit that could not be set. The child leaves by
            // _exit, so it runs none of the exit handlers and flushes none of the output buffers
            // it shares with the parent's test run.
            if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(3);
            // A child that hangs is ended by the alarm signal after two minutes, which the parent
            // reports as a failure instead of waiting forever.
            alarm(120);
            try {
                M_Mesh3D mesh;
                const bool read = import(mesh);
                // Empty means no points and no faces but still one material, the one every mesh
                // here starts with.
                _exit(!read && mesh.CountPoints() == 0 && mesh.CountFaces() == 0 && mesh.CountMaterials() == 1 ? 0 : 1);
            } catch (const std::bad_alloc&) {
                _exit(2);  // the reader let the refusal through
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A crash or the alarm shows up here, before the exit status is read, since that status
        // has a meaning only for a process that exited by itself.
        ASSERT_TRUE(WIFEXITED(status)) << model.path << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << model.path;
    }
#endif
}

TEST(M_Mesh3D_OFF, RecordsOfTheSubset)
{
    struct Case {
        const char* name;
        const char* text;
        int points;
        std::vector<Corners> faces;
    };
    // The counts in the header are upper limits: with two billion announced and three points
    // present, three are read and the import still succeeds. Comments and lines starting with +
    // use up none of the announced vertices. A face of more than four corners keeps its first
    // four, where the OBJ reader would fan it. 2147483648 is one more than an int can hold, so an
    // index of that size must drop the face and not wrap round to a valid one.
    const Case cases[] = {
        {"quad", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", 4, {{0, 1, 2, 3}}},
        {"counts on the keyword line", "OFF 3 1 0\n0 0 0\n1 0 0\n1 1 0\n3 0 1 2\n", 3, {{0, 1, 2}}},
        {"comments and + lines are not vertices", "OFF\n# c\n3 1 0\n0 0 0\n# c\n+1 0 0\n1 0 0\n1 1 0\n3 0 1 2\n", 3,
         {{0, 1, 2}}},
        {"five corners keep four", "OFF\n5 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 2 0\n5 0 1 2 3 4\n", 5, {{0, 1, 2, 3}}},
        {"empty, short and bad faces are dropped",
         "OFF\n3 6 0\n0 0 0\n1 0 0\n1 1 0\n0\n1 0\n2 0 1\n3 0 1 7\n3 0 1\n3 2 1 0\n", 3, {{2, 1, 0}}},
        {"huge counts stop at the end", "OFF\n2000000000 2000000000 0\n0 0 0\n1 0 0\n1 1 0\n", 3, {}},
        {"truncated", "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n", 3, {}},
        {"corners and indices at the ends of the int range",
         "OFF\n3 4 0\n0 0 0\n1 0 0\n1 1 0\n2147483647 0 1 2\n3 0 1 2147483648\n3 0 1 -2147483648\n3 0 1 2\n", 3,
         {{0, 1, 2}}},
        {"counts beyond the int range", "OFF\n99999999999 1 0\n0 0 0\n3 0 0 0\n", 0, {}},
        {"no counts", "OFF\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.Write("m.off", c.text);
        M_Mesh3D mesh;
        ASSERT_TRUE(mesh.ImportOFF(path.c_str()));
        EXPECT_EQ(mesh.CountPoints(), c.points);
        EXPECT_EQ(FacePoints(mesh), c.faces);
        // These files name no materials, so each face keeps the mark for none.
        for (const M_Face3D& f : mesh.fFaces)
            EXPECT_EQ(f.matID, -1);
    }
    TempFolder folder;
    // Points are turned from (x, y, z) to (x, z, -y), so 1 2 3 is stored as (1, 3, -2). The second
    // line lacks its z and keeps the 3 of the line before, which gives (4, 3, -5).
    const std::string path = folder.Write("p.off", "OFF\n2 0 0\n1 2 3\n4 5\n");
    M_Mesh3D mesh;
    ASSERT_TRUE(mesh.ImportOFF(path.c_str()));
    EXPECT_EQ(mesh.Point(0).x, 1.0f);
    EXPECT_EQ(mesh.Point(0).y, 3.0f);
    EXPECT_EQ(mesh.Point(0).z, -2.0f);
    EXPECT_EQ(mesh.Point(1).y, 3.0f);  // a missing number keeps the value before
    EXPECT_EQ(mesh.Point(1).z, -5.0f);
}

// Junk never crashes the readers: every byte value, NULs, and files cut short.
TEST(M_Mesh3D_Files, JunkLoadsWhatIsValid)
{
    std::string junk;
    // 7919 is odd, so each run of 256 steps meets every byte value exactly once, NUL included, and
    // the 4096 bytes hold each value 16 times.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919) & 0xFF);
    const std::string valid = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    TempFolder folder;
    // The third text loses its last three characters and ends in "f 1 2", a face cut down to two
    // corners.
    for (const std::string& text : {junk, junk + "\n" + valid, valid.substr(0, valid.size() - 3)}) {
        M_Mesh3D obj, off;
        EXPECT_TRUE(obj.ImportOBJ(folder.Write("j.obj", text).c_str()));
        EXPECT_TRUE(off.ImportOFF(folder.Write("j.off", text).c_str()));
        // Nothing is left to drop: the readers themselves must have refused each face with a bad
        // index.
        EXPECT_EQ(obj.DropInvalidFaces(), 0);
        EXPECT_EQ(off.DropInvalidFaces(), 0);
    }
    M_Mesh3D obj;
    // The line break ends the last junk line, so the good records start on a line of their own and
    // their face must survive.
    ASSERT_TRUE(obj.ImportOBJ(folder.Write("j.obj", junk + "\n" + valid).c_str()));
    EXPECT_EQ(obj.CountFaces(), 1);
}

// OpenSCAD writes the OFF file, assimp turns it into OBJ: both load to the
// same faces over the same points, the OFF ones turned to (x, z, -y).
TEST(M_Mesh3D_Files, OpenSCADAndAssimpModels)
{
    if (!HasProgram("openscad") || !HasProgram("assimp"))
        GTEST_SKIP() << "openscad or assimp missing";
    TempFolder folder;
    // The cube covers x from 0 to 2 and the sphere 4 to 6; the gap lets the check at the end tell
    // their faces apart by x.
    const std::string scad =
        folder.Write("m.scad", "cube([2, 3, 4]); translate([5, 0, 0]) sphere(r = 1, $fn = 12);\n");
    const std::string off = folder.Path("m.off"), obj = folder.Path("m.obj");
    ASSERT_EQ(RunQuiet("openscad -o '" + off + "' '" + scad + "'"), 0);
    ASSERT_EQ(RunQuiet("assimp export '" + off + "' '" + obj + "'"), 0);
    M_Mesh3D fromOff, fromObj;
    ASSERT_TRUE(fromOff.ImportOFF(off.c_str()));
    ASSERT_TRUE(fromObj.ImportOBJ(obj.c_str()));
    const std::string info = Output("assimp info '" + obj + "'");
    // The counts assimp reports for the same file serve as an outside check on the OBJ reader; the
    // blanks in the text have to match its output exactly.
    EXPECT_NE(info.find("Vertices:           " + std::to_string(fromObj.CountPoints())), std::string::npos) << info;
    EXPECT_NE(info.find("Faces:              " + std::to_string(fromObj.CountFaces())), std::string::npos) << info;
    // The cube has at most 12 triangles, so more than 20 faces show that the sphere was read too.
    ASSERT_GT(fromOff.CountFaces(), 20);
    ASSERT_EQ(fromOff.CountFaces(), fromObj.CountFaces());
    // Each face as the multiset of its corner positions, in OBJ axes.
    auto key = [](const PF_Vector3& p) {
        // Rounding to whole steps of 0.0001 lets positions match although the two programs may
        // write their decimals differently.
        return std::array<long, 3>{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
    };
    // Sorted corners and a multiset make the comparison independent of the order of faces and of
    // the corner each starts with, while a face that occurs twice must still occur twice in both.
    std::multiset<std::vector<std::array<long, 3>>> offFaces, objFaces;
    for (int i = 0; i < fromOff.CountFaces(); ++i) {
        std::vector<std::array<long, 3>> a, b;
        for (int k = 0; k < fromOff.fFaces[i].numP; ++k) {
            const PF_Vector3 p = fromOff.Point(fromOff.fFaces[i].Point(k));
            // Undoes the turn made on loading: a file point (1, 2, 3) is held as (1, 3, -2), and
            // (x, -z, y) gives (1, 2, 3) again.
            a.push_back(key(PF_Vector3(p.x, -p.z, p.y)));
        }
        for (int k = 0; k < fromObj.fFaces[i].numP; ++k)
            b.push_back(key(fromObj.Point(fromObj.fFaces[i].Point(k))));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        offFaces.insert(a);
        objFaces.insert(b);
    }
    EXPECT_EQ(offFaces, objFaces);
    // The file's normals are kept and each points out of its face's side.
    ASSERT_GT(fromObj.CountNormals(), 0);
    for (const M_Face3D& f : fromObj.fFaces) {
        ASSERT_GE(f.n1, 0);
        const PF_Vector3 n = fromObj.Normal(f.n1);
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
    }
    // Has to come before the loop, which reads the normal stored in each face and not the ones
    // from the file.
    fromObj.RebuildNormals(true);
    for (const M_Face3D& f : fromObj.fFaces) {
        const PF_Vector3 c = fromObj.Point(f.p1);
        // The centre of the 2 x 3 x 4 cube is (1, 1.5, 2). For the corner (2, 3, 4) the way out is
        // (1, 1.5, 2), and with a face normal of (1, 0, 0) the product is 1, so the face looks
        // outwards.
        const PF_Vector3 side(c.x - 1.0f, c.y - 1.5f, c.z - 2.0f);  // from the cube's centre
        // Leaves out the sphere, for which the cube's centre is no point of reference.
        if (c.x <= 2.0f) {
            EXPECT_GE(f.normal.x * side.x + f.normal.y * side.y + f.normal.z * side.z, 0.0f);
        }
    }
}

// The canvas samples a texture smoothly: transparent pixels take the colour
// of their visible neighbours, so cut-out edges keep their colour.
TEST(M_Material3D, TextureMapTransparentPixelsTakeTheirNeighboursColour)
{
    TempFolder folder;
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(2, 1, 32), 0);
    // Pixels are stored as alpha, red, green, blue.
    const uint8_t opaqueRed[4] = {255, 255, 0, 0};
    std::copy(opaqueRed, opaqueRed + 4, picture.fPixels);  // pixel 1 stays transparent black
    const std::string path = folder.Path("cutout.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
    M_Material3D m;
    m.SetTexturePath(path.c_str(), nullptr);
    // The arguments are the frame and the colour depth of the target.
    m.UpdateTextures(0, 32);
    ASSERT_NE(m.textureImage.fPixels, nullptr);
    ASSERT_EQ(m.textureImage.fWidth, 2);
    // Four bytes on is the second pixel, the transparent one: its alpha has to stay 0 while its
    // colour becomes the red of its neighbour.
    const uint8_t* px = m.textureImage.fPixels + 4;
    EXPECT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}), (std::array<int, 4>{0, 255, 0, 0}));
}

TEST(M_Material3D, OpacityMapAloneShowsTheColour)
{
    TempFolder folder;
    PF_BaseImage mask;
    ASSERT_EQ(mask.Initialize(4, 2, 32), 0);
    const std::string path = folder.Path("mask.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &mask), 0);
    M_Material3D m;
    m.color = rgb_color{10, 200, 30, 255};
    m.SetOpacityPath(path.c_str(), nullptr);
    m.UpdateTextures(0, 32);
    ASSERT_NE(m.opacityImage.fPixels, nullptr);
    ASSERT_NE(m.textureImage.fPixels, nullptr);
    // With no texture given, one is made in the size of the opacity map and filled with the
    // material's colour at full alpha.
    EXPECT_EQ(m.textureImage.fWidth, 4);
    EXPECT_EQ(m.textureImage.fHeight, 2);
    const uint8_t* px = m.textureImage.fPixels;
    EXPECT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}), (std::array<int, 4>{255, 10, 200, 30}));
    // A new path drops the old pictures, so the next update loads the new file.
    m.SetOpacityPath(folder.Path("none.png").c_str(), nullptr);
    // Checked before any further update, so it is the setter itself that must let go of the old
    // picture.
    EXPECT_EQ(m.opacityImage.fPixels, nullptr);
}

// On an indexed target the colour is the system palette's nearest one, as the
// maps themselves are reduced to that palette.
TEST(M_Material3D, IndexedOpacityMapAloneShowsTheNearestSystemColour)
{
    TempFolder folder;
    PF_BaseImage mask;
    ASSERT_EQ(mask.Initialize(4, 2, 32), 0);
    const std::string path = folder.Path("mask.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &mask), 0);
    M_Material3D m;
    m.color = rgb_color{10, 200, 30, 255};
    m.SetOpacityPath(path.c_str(), nullptr);
    // At a depth of 8 the texture holds one palette index per pixel instead of four colour bytes.
    m.UpdateTextures(0, 8);
    ASSERT_NE(m.textureImage.fPixels, nullptr);
    ASSERT_EQ(m.textureImage.fDepth, 8);
    PF_Palette::SystemPalette();
    // Looks each index up in the palette: 10, 200, 30 must come out as 0, 204, 51, since 10 is
    // nearer to 0 than to 51, and 30 nearer to 51 than to 0.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PF_Palette::gSysPalette.fColors[m.textureImage.fPixels[x]],
                  PF_image::PixelValue32(rgb_color{0x00, 0xCC, 0x33, 255}))
            << x;
}

// A movie map is opened once and advanced to the clamped frame.
TEST(M_Material3D, MovieMapsFollowTheFrame)
{
    if (!HasProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    TempFolder folder;
    const std::string movie = folder.Path("m.mp4");
    // 0.2 seconds at 25 frames a second make five frames, numbered 0 to 4.
    ASSERT_EQ(RunQuiet("ffmpeg -v error -f lavfi -i color=c=red:s=16x8:d=0.2 -r 25 -pix_fmt yuv420p '" + movie + "'"), 0);
    M_Material3D m;
    m.SetTexturePath(movie.c_str(), nullptr);
    m.UpdateTextures(2, 32);
    ASSERT_TRUE(m.textureIsMovie);
    EXPECT_EQ(m.textureMovieFrame, 2);
    EXPECT_EQ(m.textureImage.fWidth, 16);
    EXPECT_EQ(m.textureImage.fHeight, 8);
    // The same material goes on to a frame far past the end, and the movie must stop at its last
    // frame, 4.
    m.UpdateTextures(1000, 32);
    EXPECT_EQ(m.textureMovieFrame, 4);  // five frames: the last
    const uint8_t* px = m.textureImage.fPixels;
    // Video coding does not keep colours exactly, so red is tested with a margin: a high red byte
    // and a low blue one.
    EXPECT_GT(px[1], 200);  // red
    EXPECT_LT(px[3], 60);
}
