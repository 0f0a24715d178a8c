/*
 * Checks what a layer says about the files it uses, here its HSV image and its script: whether
 * they lie outside a folder, are missing or unsupported, how they are listed, and how gathering
 * copies them into a project. Two further tests cover the length of the animation and the test for
 * flat motion. The gathering tests work in a fresh temporary folder with one real file and one
 * missing one, and remove it at the end. The last test puts the same questions to a group and
 * expects the answers of a layer two levels down.
 */
#include "zavolayer.h"

#include "grouplayer.h"
#include "layertestsupport.h"
#include "pf_stringlist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

TEST(ZavoLayerMedia, FoldersMatchOnlyAtTheirBoundary)
{
    // A common beginning is not enough: "/project2/a.png" starts with "/proj" but lies in another
    // folder. A slash at the end of the folder makes no difference, and a folder counts as inside
    // itself.
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } kCases[] = {
        {"/proj/a.png", "/proj", true},       {"/proj/a.png", "/proj/", true},  {"/project2/a.png", "/proj", false},
        {"/proj", "/proj", true},             {"/pro", "/proj", false},         {"/any/where", "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(ZavoLayer::PathIsInside(c.path, c.folder), c.inside);
    }
    TestLayer layer;
    EXPECT_FALSE(layer.ReferencesMediaOutsideDir("/proj"));
    layer.fLayerScriptPath = PF_Path("/proj/Scripts/a.lua");
    EXPECT_FALSE(layer.ReferencesMediaOutsideDir("/proj"));
    // Without a folder to compare with, a layer that uses a file counts as referring outside.
    EXPECT_TRUE(layer.ReferencesMediaOutsideDir(nullptr));
    layer.fHsvImagePath = PF_Path("/project2/b.png");
    // One file outside is enough, even though the script still lies inside.
    EXPECT_TRUE(layer.ReferencesMediaOutsideDir("/proj"));
}

TEST(ZavoLayerMedia, GatheringCopiesAndAFailedCopyKeepsThePath)
{
    char pattern[] = "/tmp/zavo-gather-XXXXXX";
    const std::string root = mkdtemp(pattern);
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // anything tries to copy it.
    std::ofstream(root + "/sky.png") << "pixels";
    TestLayer layer;
    layer.fHsvImagePath = PF_Path((root + "/sky.png").c_str());
    layer.fLayerScriptPath = PF_Path((root + "/missing.lua").c_str());
    const std::string project = root + "/project";
    // The missing script makes the result false, but the image is copied all the same. Its path
    // becomes relative to the project, while the script keeps its full path.
    EXPECT_FALSE(layer.GatherMediaFiles(project.c_str(), {}, true));
    EXPECT_STREQ(layer.fHsvImagePath.Buffer(), "Images/sky.png");
    EXPECT_TRUE(PF_Path((project + "/Images/sky.png").c_str()).FileExists());
    EXPECT_EQ(layer.fLayerScriptPath, PF_Path((root + "/missing.lua").c_str()));

    // A kept folder holds its files only at a folder boundary.
    TestLayer kept;
    kept.fHsvImagePath = PF_Path((root + "/sky.png").c_str());
    EXPECT_TRUE(kept.GatherMediaFiles(project.c_str(), {PF_Path(root.c_str())}, true));
    EXPECT_EQ(kept.fHsvImagePath, PF_Path((root + "/sky.png").c_str()));
    // "/sk" is how "/sky.png" begins but is no folder holding it, so the file is copied and not
    // kept in place.
    EXPECT_TRUE(kept.GatherMediaFiles(project.c_str(), {PF_Path((root + "/sk").c_str())}, true));
    EXPECT_STREQ(kept.fHsvImagePath.Buffer(), "Images/sky.png");
    std::system(("rm -rf '" + root + "'").c_str());
}

TEST(ZavoLayerMedia, DurationIsTheLastKeyInLayerTime)
{
    TestLayer layer;
    EXPECT_EQ(layer.AnimDuration(), 0);
    layer.fBlur.SetValue(48, 0.1f);
    layer.fTimingOffset = 12;
    // The last key is at 48 and the layer is shifted by 12, so 48 - 12 = 36.
    EXPECT_EQ(layer.AnimDuration(), 36);
    // Inside an action the timing offset is not taken off, which gives the full 48.
    layer.fCurrentAction = "a";
    EXPECT_EQ(layer.AnimDuration(), 48);
}

TEST(ZavoLayerMedia, FlatMotionForTheVectorExport)
{
    GroupLayer group;
    auto* child = new TestLayer;
    group.AddLayer(child);
    EXPECT_TRUE(child->OptimizedForSWF());
    // A rotation this small still counts as flat, so rounding residue does not rule a layer out.
    child->fRotationX.SetValue(0, 1e-7f);
    EXPECT_TRUE(child->OptimizedForSWF());
    // A second key is enough to fail, even with the value 0.
    child->fRotationX.SetValue(10, 0.0f);
    EXPECT_FALSE(child->OptimizedForSWF());
    // The child has to be flat again first; otherwise the last check would fail on its own
    // rotation and say nothing about the group's shear.
    child->fRotationX.DeleteKey(10);
    group.fShear.SetValue(0, PF_Vector3(0.0f, 0.01f, 0.0f));
    EXPECT_FALSE(child->OptimizedForSWF());
}

TEST(ZavoLayerMedia, FilesAreListedAndTested)
{
    TestLayer layer;
    std::vector<PF_Message> nodes;
    layer.GatherMediaFileDescriptors(&nodes);
    // A layer without files still gives its start and end nodes, so the list stays properly
    // nested.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_STREQ(nodes[0].GetString("NodeType").Buffer(), "LStart");
    EXPECT_STREQ(nodes[1].GetString("NodeType").Buffer(), "LEnd");
    EXPECT_EQ(nodes[1].GetInt("LayerType"), 0);

    layer.fHsvImagePath = PF_Path("/data/tex.PNG");
    PF_StringList extensions;
    extensions.Add("png");
    // Extensions are compared with their case: "png" does not match "tex.PNG", and "PNG" does.
    EXPECT_FALSE(layer.HasUnsupportedMedia(extensions));
    extensions.Add("PNG");
    EXPECT_TRUE(layer.HasUnsupportedMedia(extensions));
    EXPECT_TRUE(layer.IsMissingMedia());
    PF_StringList missing;
    layer.BuildMissingMediaList(&missing);
    ASSERT_EQ(missing.Count(), 1);
    EXPECT_STREQ(missing[0], "tex.PNG");
    PF_StringList all;
    layer.GetAllMediaUsed(&all);
    // The list is added to and not replaced, and a file already in it is not entered again.
    layer.GetAllMediaUsed(&all);
    EXPECT_EQ(all.Count(), 1);
}

// A layer two groups deep: every media query of the outer group reaches it.
TEST(ZavoLayerMedia, GroupsAnswerForTheLayersInsideThem)
{
    char pattern[] = "/tmp/zavo-groupmedia-XXXXXX";
    const std::string root = mkdtemp(pattern);
    std::ofstream(root + "/sky.png") << "pixels";
    GroupLayer outer;
    outer.fName = "outer";
    auto* inner = new GroupLayer;
    inner->fName = "inner";
    outer.AddLayer(inner);
    auto* leaf = new TestLayer;
    leaf->fHsvImagePath = PF_Path((root + "/sky.png").c_str());
    leaf->fLayerScriptPath = PF_Path((root + "/missing.lua").c_str());
    inner->AddLayer(leaf);

    PF_StringList all;
    outer.GetAllMediaUsed(&all);
    EXPECT_TRUE(all.Contains((root + "/sky.png").c_str()));
    EXPECT_TRUE(outer.IsMissingMedia());
    PF_StringList missing;
    outer.BuildMissingMediaList(&missing);
    EXPECT_TRUE(missing.Contains("missing.lua"));
    EXPECT_TRUE(outer.ReferencesMediaOutsideDir("/elsewhere"));

    std::vector<PF_Message> nodes;
    outer.GatherMediaFileDescriptors(&nodes);
    std::string outline;
    // Each node becomes "NodeType:BranchName:LayerType", so the order of nodes can be checked by
    // their positions in one string.
    for (const PF_Message& node : nodes)
        outline += std::string(node.GetString("NodeType").Buffer()) + ":" + node.GetString("BranchName").Buffer() +
                   ":" + std::to_string(node.GetInt("LayerType")) + " ";
    EXPECT_NE(outline.find("LStart:outer:3 "), std::string::npos) << outline;
    EXPECT_LT(outline.find("LStart:inner:3 "), outline.find("Leaf"));
    EXPECT_LT(outline.find("Leaf"), outline.find("LEnd:inner:3 "));
    // The outer end node must be the very last entry: its position has to equal the length of the
    // outline less its own length.
    EXPECT_EQ(outline.rfind("LEnd:outer:3 "), outline.size() - std::string("LEnd:outer:3 ").size());

    // Gathering copies what it can of the nested layer and reports the rest.
    const std::string project = root + "/project";
    // The missing script two levels down makes the whole call false, yet the image beside it is
    // copied and the leaf's own path is changed.
    EXPECT_FALSE(outer.GatherMediaFiles(project.c_str(), {}, true));
    EXPECT_STREQ(leaf->fHsvImagePath.Buffer(), "Images/sky.png");
    std::system(("rm -rf '" + root + "'").c_str());
}
