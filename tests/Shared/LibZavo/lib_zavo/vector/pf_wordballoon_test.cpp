/*
 * Exercises the word balloon code from end to end by writing small balloon documents to disk,
 * pointing the folder lookup at them and checking the mesh and text box that come back. The
 * fixture creates a temporary folder tree and installs two callbacks that read its paths from
 * globals, so those globals must be set before a lookup and the callbacks removed afterwards. The
 * fitting tests need no files: they build a mesh holding balloon points followed by text points
 * and check the scaled and moved positions. The last test runs the same path on the balloons in
 * the source tree.
 */
#include "pf_wordballoon.h"

#include "inserttextparams.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "meshtestsupport.h"
#include "pf_bbox.h"
#include "pf_filestream.h"
#include "pf_pathlist.h"
#include "zavodoc.h"
#include "zavorenderdocument.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// ---- Balloon documents written for the tests ------------------------------------

// Numbers in the C locale whatever the process locale.
std::string Number(float v)
{
    // Without a precision, to_chars gives the shortest text that reads back as the same float,
    // which fits easily in 32 characters. It writes no terminator, so the end pointer sets the
    // string's length.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// A channel block with one key at frame 0, in the form files hold.
std::string ChannelText(const std::string& values)
{
    // The values are spliced in after the key's fixed fields, so a channel with several components
    // passes them as one string separated by spaces, as PositionText does.
    return "[\nref false\nkeys 1\n0 1 0.1 0.5 1 0 0 0 " + values + "\n]\n";
}

std::string PositionText(PF_Vector2 p)
{
    return ChannelText(Number(p.x) + " " + Number(p.y));
}

std::string ValueText(float v)
{
    return ChannelText(Number(v));
}

// The defaults describe a balloon that loads and has a usable text region. Tests that want a
// refusal change one member, such as the group name or the layer type.
struct BalloonDrawing {
    std::vector<PF_Vector2> outline;  // one closed curve
    std::vector<PF_Vector2> region;   // lone points of the region group
    std::string groupName = "Text Region";
    int layerType = 1;
};

// A legacy text document with one vector layer: the outline curve, then the
// region points, and the region group. No shapes.
std::string BalloonDocument(const BalloonDrawing& drawing)
{
    // Outline points are numbered 0 to n - 1 and region points follow from n, so n is the offset
    // applied wherever the region's points are named.
    const int n = static_cast<int>(drawing.outline.size());
    std::string text = "application/x-vnd.pf_zavodoc\nversion 56\n#escaped_quotes\nlayer_type " +
                       std::to_string(drawing.layerType) + "\n{\n\tname \"Balloon\"\n\tmesh\n\t[\n\t\tcurve_interpretation 1\n";
    std::vector<PF_Vector2> points = drawing.outline;
    points.insert(points.end(), drawing.region.begin(), drawing.region.end());
    text += "\t\tpoints " + std::to_string(points.size()) + "\n";
    for (size_t i = 0; i < points.size(); ++i) {
        text += PositionText(points[i]) + ValueText(1) + "-2 false false\n" + ChannelText("0 0 0 1") + ValueText(1);
        // Each point states the one curve it lies on and its position there, which must match the
        // curve lists written further down. With 4 outline points, point 2 gets "1 0 2" and point
        // 5, the second region point, gets "1 1 1".
        text += int(i) < n ? "1 0 " + std::to_string(i) + "\n" : "1 1 " + std::to_string(i - n) + "\n";
    }
    // The outline, then a line through the region's points: a lone point would
    // not survive the repair pass of loading.
    const int k = static_cast<int>(drawing.region.size());
    // The outline is written as closed (true) and the region's line as open (false). These two
    // curves are numbered 0 and 1, as the point entries above assume.
    text += "\t\tcurves 2\n" + std::to_string(n) + " true \"\" -1 16\n";
    for (int i = 0; i < n; ++i)
        text += std::to_string(i) + " true " + ValueText(0.3f) + ValueText(1) + ValueText(1) + ValueText(0) + ValueText(0);
    text += ValueText(-0.1f) + ValueText(1.1f);
    text += std::to_string(k) + " false \"\" -1 16\n";
    // Uses the indices of the combined point list, so for a region of two points after an outline
    // of four these are 4 and 5.
    for (int i = n; i < n + k; ++i)
        text += std::to_string(i) + " true " + ValueText(0) + ValueText(1) + ValueText(1) + ValueText(0) + ValueText(0);
    text += ValueText(-0.1f) + ValueText(1.1f);
    // The group lists the same region points once more. It is the group's name, and not the second
    // curve, that the tests vary to make a region go unrecognised.
    text += "\t\tshapes 0\n\t\tgroups 1\n\"" + drawing.groupName + "\" " + std::to_string(drawing.region.size()) + "\n";
    for (size_t i = 0; i < drawing.region.size(); ++i)
        text += std::to_string(n + i) + " ";
    return text + "\n\t]\n}\n";
}

// An outline 4 wide and 2 high with a region half that size, both centred on the origin. The
// expected text box is therefore (-1, -0.5) to (1, 0.5) wherever this drawing is used unchanged.
BalloonDrawing Rectangle()
{
    BalloonDrawing drawing;
    drawing.outline = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
    drawing.region = {{-1, -0.5f}, {1, 0.5f}};
    return drawing;
}

// ---- Balloon folders ----------------------------------------------------------------

std::string gUserFolder;
std::string gCommonFolder;
std::string gEditionFolder;

// The folder sources are plain functions, so the fixture passes its paths to them through these
// globals. An empty global stands for a folder that is not available and gives an empty path.
PF_Path TestUserFolder(const char* sub)
{
    if (gUserFolder.empty())
        return PF_Path();
    PF_Path path(gUserFolder.c_str());
    return path.Append(sub);
}

PF_PathList* TestFactoryFolders(const char* kind, const char* edition)
{
    // Answers only for this exact kind and edition, so a lookup that asked with other names would
    // find no factory folder and the folder tests would fail.
    if (gCommonFolder.empty() || std::string(kind) != "Word Balloons" || std::string(edition) != "Rez")
        return nullptr;
    auto* list = new PF_PathList;
    // The common folder is listed before the edition's, and the tests rely on that order: a
    // balloon present in both is taken from the common one.
    list->Add(gCommonFolder.c_str());
    if (!gEditionFolder.empty())
        list->Add(gEditionFolder.c_str());
    return list;
}

// Opened in binary mode so that the bytes reach the disk unchanged. An ASSERT in a helper leaves
// only the helper, so after a failed write the test itself carries on with the failure recorded.
void WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    ASSERT_EQ(std::fclose(file), 0);
}

// Gives each test its own folder tree, with a user folder, a common factory folder and an edition
// folder, all without balloons at the start.
class WordBalloonFolders : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, which is why it gets the string's own
        // writable buffer. The name in pattern is the real folder only after the call.
        std::string pattern = testing::TempDir() + "balloonsXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fRoot = pattern;
        gUserFolder = fRoot + "/user";
        gCommonFolder = fRoot + "/Common/Word Balloons";
        gEditionFolder = fRoot + "/Rez/Word Balloons";
        // mkdir creates one level at a time, so each parent stands in the list before its
        // children.
        for (const std::string& folder : {gUserFolder, gUserFolder + "/Word Balloons", fRoot + "/Common", gCommonFolder,
                                          fRoot + "/Rez", gEditionFolder})
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
        PF_WordBalloon::SetFolderSources(TestUserFolder, TestFactoryFolders);
    }
    void TearDown() override
    {
        // The sources are shared by the whole program, so they are taken out before the globals
        // they read are cleared. Otherwise they would stay in force for tests that do not use this
        // fixture.
        PF_WordBalloon::SetFolderSources(nullptr, nullptr);
        gUserFolder.clear();
        gCommonFolder.clear();
        gEditionFolder.clear();
        PF_Path(fRoot.c_str()).RemoveDir(false);
    }
    std::string UserBalloons() const { return gUserFolder + "/Word Balloons"; }
    void WriteBalloon(const std::string& folder, const std::string& file, const BalloonDrawing& drawing)
    {
        WriteFile(folder + "/" + file, BalloonDocument(drawing));
    }

    std::string fRoot;
};

// A mesh that already holds something, to see whether it was replaced.
void FillWithMarker(M_Mesh& mesh)
{
    // Two points at (7, 7) and (8, 8) match no balloon used here. A count of 2 with the first x at
    // 7 means the mesh was left alone, while a replaced mesh has other numbers.
    AddTestPoint(mesh, 7, 7);
    AddTestPoint(mesh, 8, 8);
}

// Pose text is a run of name and value fields, each closed by a tab. The table fixes how a name is
// matched and how a value is read, and in each case without a usable match or number the answer is
// 0.
TEST(WordBalloonPoses, ValueFromThePoseText)
{
    struct Case {
        const char* name;
        const char* pose;
        const char* poses;
        int value;
    };
    // Names must match a whole field in a name position: "Wid" does not find "Wide", and "50" is
    // not found although it stands in the text as a value. Of two equal names the first wins,
    // giving 10 and not 20.
    const Case cases[] = {
        {"one pose", "Wide", "Wide\t50\t", 50},
        {"value without its closing tab", "Wide", "Wide\t50", 0},
        {"a prefix of a name does not match", "Wid", "Wide\t50\t", 0},
        {"a longer name does not match", "Wider", "Wide\t50\t", 0},
        {"second pose, negative", "Tall", "Wide\t50\tTall\t-20\t", -20},
        {"a value field is not a name", "50", "Wide\t50\t", 0},
        {"first of two namesakes", "Wide", "Wide\t10\tWide\t20\t", 10},
        {"empty value", "Wide", "Wide\t\t", 0},
        {"leading integer of the field", "Wide", "Wide\t 7x\t", 7},
        {"no digits", "Wide", "Wide\tabc\t", 0},
        {"saturated", "Wide", "Wide\t99999999999\t", 2147483647},
        {"empty pose name", "", "\t5\t", 0},
        {"empty pose text", "Wide", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PF_WordBalloon::ValueFromBalloonPoseString(c.pose, PF_String(c.poses)), c.value);
    }
    // A null pose name is accepted and matches nothing, just as an unknown name does.
    EXPECT_EQ(PF_WordBalloon::ValueFromBalloonPoseString(nullptr, PF_String("Wide\t50\t")), 0);
}

TEST(WordBalloonFoldersUnset, NoFolderNoBalloon)
{
    // Removes both sources explicitly, so the result does not depend on which test ran before.
    // With no folder to search, creation must fail and leave the box empty.
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
    EXPECT_TRUE(PF_WordBalloon::BalloonsDir(false, false).IsEmpty());
    EXPECT_TRUE(PF_WordBalloon::BalloonsDir(true, false).IsEmpty());
    EXPECT_TRUE(PF_WordBalloon::PathToBalloonFile("Speech").IsEmpty());
    InsertTextParams params;
    params.BalloonStyle = "Speech";
    M_Mesh mesh;
    PF_BBox box;
    EXPECT_FALSE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
    EXPECT_TRUE(box.IsEmpty());
}

TEST_F(WordBalloonFolders, FolderOrderDecidesWhichBalloonIsTaken)
{
    EXPECT_EQ(std::string(PF_WordBalloon::BalloonsDir(false, false).Buffer()), UserBalloons());
    EXPECT_EQ(std::string(PF_WordBalloon::BalloonsDir(true, false).Buffer()), gCommonFolder);
    EXPECT_EQ(std::string(PF_WordBalloon::BalloonsDir(true, true).Buffer()), gEditionFolder);

    // The same balloon is added to the folders from the last searched to the first, so each new
    // file must take over from the one found a moment before. The resulting order is user, common,
    // edition.
    WriteBalloon(gEditionFolder, "Round.orva", Rectangle());
    EXPECT_EQ(std::string(PF_WordBalloon::PathToBalloonFile("Round").Buffer()), gEditionFolder + "/Round.orva");
    WriteBalloon(gCommonFolder, "Round.orva", Rectangle());
    EXPECT_EQ(std::string(PF_WordBalloon::PathToBalloonFile("Round").Buffer()), gCommonFolder + "/Round.orva");
    WriteBalloon(UserBalloons(), "Round.orva", Rectangle());
    EXPECT_EQ(std::string(PF_WordBalloon::PathToBalloonFile("Round").Buffer()), UserBalloons() + "/Round.orva");
    // Within one folder the main document extension comes first.
    WriteBalloon(UserBalloons(), "Round.zavo", Rectangle());
    EXPECT_EQ(std::string(PF_WordBalloon::PathToBalloonFile("Round").Buffer()), UserBalloons() + "/Round.zavo");

    // A folder carrying a balloon's file name is not a balloon.
    ASSERT_EQ(mkdir((UserBalloons() + "/Square.orva").c_str(), 0700), 0);
    // The folder named Square.orva stands in the user's folder, which is searched first. The
    // search has to pass over it and go on to the common folder instead of stopping there.
    WriteBalloon(gCommonFolder, "Square.orva", Rectangle());
    EXPECT_EQ(std::string(PF_WordBalloon::PathToBalloonFile("Square").Buffer()), gCommonFolder + "/Square.orva");
    EXPECT_TRUE(PF_WordBalloon::PathToBalloonFile("Missing").IsEmpty());
    EXPECT_TRUE(PF_WordBalloon::PathToBalloonFile("").IsEmpty());

    // Without an edition folder only the common one is listed.
    gEditionFolder.clear();
    // With the edition's entry gone the factory list holds one folder, so asking for the edition's
    // gives an empty path and not the common one.
    EXPECT_TRUE(PF_WordBalloon::BalloonsDir(true, true).IsEmpty());
}

// A balloon name is a plain file name within the balloon folders: one that
// would lead out of them, or into a folder below them, finds no balloon, and
// no document elsewhere on disk is loaded as one.
TEST_F(WordBalloonFolders, OnlyAPlainNameFindsABalloon)
{
    WriteBalloon(UserBalloons(), "Round.orva", Rectangle());
    WriteBalloon(UserBalloons(), "Two Words.orva", Rectangle());
    // This name begins with two dots but has no separator in it, so it is an ordinary file name
    // and must still be found. A test for leading dots alone would wrongly refuse it.
    WriteBalloon(UserBalloons(), "..Dots.orva", Rectangle());
    // Real documents are placed where the refused names would lead. For example "../Outside" from
    // the balloon folder reaches this file, so an empty result shows that the name was refused and
    // not merely that nothing was there.
    WriteBalloon(gUserFolder, "Outside.orva", Rectangle());
    WriteBalloon(fRoot, "Root.zavo", Rectangle());
    ASSERT_EQ(mkdir((UserBalloons() + "/Inner").c_str(), 0700), 0);
    WriteBalloon(UserBalloons() + "/Inner", "Deep.orva", Rectangle());
    const struct {
        std::string name;
        std::string found;  // the file in the user's balloon folder, or empty
    } kCases[] = {
        {"Round", "Round.orva"},
        {"Two Words", "Two Words.orva"},
        {"..Dots", "..Dots.orva"},
        {"..", ""},
        {".", ""},
        {"../Outside", ""},
        {"../../Root", ""},
        {fRoot + "/Root", ""},
        {"Inner/Deep", ""},
        {"Inner/../Round", ""},
        {"./Round", ""},
        {"Round/", ""},
    };
    // Each name goes through both the lookup and the creation, so the two cannot disagree on which
    // names are acceptable.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const PF_Path path = PF_WordBalloon::PathToBalloonFile(c.name.c_str());
        EXPECT_EQ(std::string(path.Buffer()), c.found.empty() ? "" : UserBalloons() + "/" + c.found);
        InsertTextParams params;
        params.BalloonStyle = c.name.c_str();
        M_Mesh mesh;
        PF_BBox box;
        EXPECT_EQ(PF_WordBalloon::CreateBalloon(params, &mesh, box), !c.found.empty());
    }
}

TEST_F(WordBalloonFolders, CreateBalloonReplacesTheMeshAndReturnsTheTextRegion)
{
    WriteBalloon(gCommonFolder, "Box.orva", Rectangle());
    InsertTextParams params;
    params.BalloonStyle = "Box";
    M_Mesh mesh;
    FillWithMarker(mesh);
    PF_BBox box;
    // The file holds six points and two curves, but four points and one curve remain once the
    // region is taken out. The marker's x of 7 at point 0 must have become the outline's -2.
    ASSERT_TRUE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
    EXPECT_TRUE(MeshIsConsistent(mesh));
    EXPECT_EQ(mesh.CountCurves(), 1);
    EXPECT_EQ(mesh.Point(0)->fPos.x, -2.0f);
    // The region's points and group only marked the text's place.
    EXPECT_EQ(mesh.CountPoints(), 4);
    EXPECT_EQ(mesh.CountGroups(), 0);
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.fMin.x, -1.0f);
    EXPECT_EQ(box.fMin.y, -0.5f);
    EXPECT_EQ(box.fMax.x, 1.0f);
    EXPECT_EQ(box.fMax.y, 0.5f);
}

// A balloon the user saved in the main document format is read as well as
// one in the legacy text format; its shapes keep the names of the styles they
// inherit, not the styles, which go with the balloon's document.
TEST_F(WordBalloonFolders, ABalloonInTheMainDocumentFormatIsMadeToo)
{
    WriteBalloon(gCommonFolder, "Box.orva", Rectangle());
    PF_String styleID;
    {
        // The inner scope ends the document's life, and that of the style it holds, before the
        // balloon is made. What the new mesh says about the style must therefore come from the
        // saved file.
        ZavoDoc saved;
        ASSERT_EQ(ZavoRenderDocument::Get().Load(&saved, (gCommonFolder + "/Box.orva").c_str()),
                  ZavoRenderDocument::kLoaded);
        M_Mesh& outline = *static_cast<MeshLayer*>(saved.Layer(0))->Mesh();
        auto* shape = new M_Shape(0);
        // Gives the shape one edge for each segment of the outline, curve 0, so it goes all the
        // way round the closed rectangle.
        for (int s = 0; s < outline.Curve(0)->CountSegments(); ++s)
            shape->AddEdge(0, s);
        auto* style = new M_Style(0);
        saved.AddStyle(style);
        // The id is kept in a string that outlives the scope, because the style object cannot be
        // asked for it after the document is gone.
        styleID = style->fUUID;
        shape->fInheritedStyle = style;
        shape->fInheritedStyleName = style->fUUID;
        outline.AddShape(shape);
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&saved, (UserBalloons() + "/Mine.zavo").c_str(), 1,
                                                   ZavoDoc::kJSONVersion, false, &reason))
            << reason.Buffer();
    }
    InsertTextParams params;
    params.BalloonStyle = "Mine";
    M_Mesh mesh;
    PF_BBox box;
    ASSERT_TRUE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
    EXPECT_EQ(mesh.CountPoints(), 4);
    EXPECT_EQ(mesh.CountGroups(), 0);
    EXPECT_EQ(box.fMin.x, -1.0f);
    EXPECT_EQ(box.fMax.y, 0.5f);
    ASSERT_EQ(mesh.CountShapes(), 1);
    // The pointer must be null, since the style belonged to a document that no longer exists,
    // while the name survives so that the style can still be identified.
    EXPECT_EQ(mesh.Shape(0)->fInheritedStyle, nullptr);
    EXPECT_STREQ(mesh.Shape(0)->fInheritedStyleName.Buffer(), styleID.Buffer());
}

TEST_F(WordBalloonFolders, FlippingMirrorsThroughTheCentreOfThePoints)
{
    BalloonDrawing drawing;
    drawing.outline = {{0, 0}, {4, 0}, {4, 2}};
    drawing.region = {{1, 0.5f}, {2, 1}};  // the points span (0, 0) to (4, 2): centre (2, 1)
    WriteBalloon(gCommonFolder, "Wedge.orva", drawing);
    InsertTextParams params;
    params.BalloonStyle = "Wedge";
    params.BalloonFlipH = true;
    params.BalloonFlipV = true;
    M_Mesh mesh;
    PF_BBox box;
    ASSERT_TRUE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
    // About the centre (2, 1), x becomes 4 - x and y becomes 2 - y. The first point (0, 0) thus
    // goes to (4, 2), and the second, (4, 0), to (0, 2).
    const PF_Vector2 expected[] = {{4, 2}, {0, 2}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.Point(i)->fPos.x, expected[i].x);
        EXPECT_EQ(mesh.Point(i)->fPos.y, expected[i].y);
        // The animated value at frame 0 is checked as well as the current position. If only fPos
        // were mirrored, the balloon would return to its old form when the channel was next
        // evaluated.
        EXPECT_EQ(mesh.Point(i)->fAnimPos.GetValue(0).x, expected[i].x);
    }
    // The region was mirrored before it was read.
    EXPECT_EQ(box.fMin.x, 2.0f);
    EXPECT_EQ(box.fMin.y, 1.0f);
    EXPECT_EQ(box.fMax.x, 3.0f);
    EXPECT_EQ(box.fMax.y, 1.5f);

    // The same mesh and box are used again, so this also shows that a second call does not build
    // on the first. Point 1 starts at (4, 0) and lands on (0, 0); with both flips it was at (0,
    // 2).
    params.BalloonFlipV = false;
    ASSERT_TRUE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
    EXPECT_EQ(mesh.Point(1)->fPos.x, 0.0f);
    EXPECT_EQ(mesh.Point(1)->fPos.y, 0.0f);
}

TEST_F(WordBalloonFolders, ChosenPosesShapeTheBalloon)
{
    // The rectangle's right side widens by 2 in "Wide"; its top right corner
    // rises by 2 in "Tall". The region's points take part in neither.
    {
        // This file is only raw material for the posed balloon. It lies in the root, outside the
        // balloon folders, so the lookup cannot pick it up.
        WriteBalloon(fRoot, "Plain.orva", Rectangle());
        PF_FileStream stream;
        ASSERT_EQ(stream.Open((fRoot + "/Plain.orva").c_str(), "rb"), 0);
        ZavoDoc balloon(&stream, true);
        ASSERT_FALSE(balloon.fLoadError);
        auto* layer = static_cast<MeshLayer*>(balloon.Layer(0));
        M_Mesh& mesh = layer->fMesh;
        // A pose is made active before its corners are moved, and none is active by the time the
        // document is saved. The values are positions and not offsets: corner 1 goes from (2, -1)
        // to (4, -1).
        layer->ActivatePose("Wide", true);
        mesh.Point(1)->fAnimPos.SetValue(1, PF_Vector2(4, -1));
        mesh.Point(2)->fAnimPos.SetValue(1, PF_Vector2(4, 1));
        layer->ActivatePose("Tall", true);
        mesh.Point(2)->fAnimPos.SetValue(1, PF_Vector2(2, 3));
        layer->ActivatePose(nullptr, false);
        ASSERT_EQ(balloon.Save((UserBalloons() + "/Posed.orva").c_str(), 20, ZavoDoc::SaveOptions{}), 0);
    }
    // Values act as percentages of a pose's offset, and the offsets add up. Wide at 50 moves x by
    // half of 2, from 2 to 3. With both poses at 100, corner 2 gets (2, 1) + (2, 0) + (0, 2) = (4,
    // 3). The order of the poses in the text need not follow the order in the document.
    const struct {
        const char* poses;
        PF_Vector2 corner1, corner2;
    } kCases[] = {
        {"", {2, -1}, {2, 1}},
        {"Wide\t50\t", {3, -1}, {3, 1}},
        {"Wide\t100\tTall\t100\t", {4, -1}, {4, 3}},
        {"Tall\t50\tWide\t0\t", {2, -1}, {2, 2}},
        {"Wide\t50", {2, -1}, {2, 1}},  // no closing tab: no value
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.poses);
        InsertTextParams params;
        params.BalloonStyle = "Posed";
        params.BalloonPoses = c.poses;
        M_Mesh mesh;
        PF_BBox box;
        ASSERT_TRUE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
        ASSERT_EQ(mesh.CountPoints(), 4);
        for (const auto& [index, expected] : {std::pair{1, c.corner1}, std::pair{2, c.corner2}}) {
            EXPECT_NEAR(mesh.Point(index)->fPos.x, expected.x, 1e-5f) << index;
            EXPECT_NEAR(mesh.Point(index)->fPos.y, expected.y, 1e-5f) << index;
            EXPECT_NEAR(mesh.Point(index)->fAnimPos.GetValue(0).x, expected.x, 1e-5f) << index;
            // The blend's working frame leaves no key behind.
            EXPECT_FALSE(mesh.Point(index)->fAnimPos.HasKey(10000)) << index;
        }
        // The poses move outline corners only, so the text box is the same in all five cases.
        EXPECT_EQ(box.fMax.x, 1.0f);
        EXPECT_EQ(box.fMax.y, 0.5f);
    }
}

// Each file fails for one reason: a region of a single point, a group name one letter too long, a
// layer of another type, or contents that cannot be loaded. The caller's mesh must come through
// all of them unchanged.
TEST_F(WordBalloonFolders, NoBalloonLeavesTheMeshAlone)
{
    BalloonDrawing lonePoint = Rectangle();
    lonePoint.region = {{0, 0}};
    BalloonDrawing otherGroup = Rectangle();
    otherGroup.groupName = "Text Regions";
    BalloonDrawing groupLayer = Rectangle();
    groupLayer.layerType = 3;
    WriteBalloon(gCommonFolder, "LonePoint.orva", lonePoint);
    WriteBalloon(gCommonFolder, "OtherGroup.orva", otherGroup);
    WriteBalloon(gCommonFolder, "GroupLayer.orva", groupLayer);
    WriteFile(gCommonFolder + "/NotADocument.orva", "PK\x03\x04 something else");
    // The first 400 characters end inside the list of points, so the header is valid and the
    // loader only meets the end of the text once it is reading the mesh.
    WriteFile(gCommonFolder + "/Truncated.orva", BalloonDocument(Rectangle()).substr(0, 400));
    WriteFile(gCommonFolder + "/Compressed.zavo", "PK\x03\x04 zipped");

    for (const char* name : {"", "Missing", "LonePoint", "OtherGroup", "GroupLayer", "NotADocument", "Truncated",
                             "Compressed"}) {
        SCOPED_TRACE(name);
        InsertTextParams params;
        params.BalloonStyle = name;
        M_Mesh mesh;
        FillWithMarker(mesh);
        PF_BBox box;
        EXPECT_FALSE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
        EXPECT_EQ(mesh.CountPoints(), 2);
        EXPECT_EQ(mesh.Point(0)->fPos.x, 7.0f);
    }
    InsertTextParams params;
    params.BalloonStyle = "OtherGroup";
    PF_BBox box;
    EXPECT_FALSE(PF_WordBalloon::CreateBalloon(params, nullptr, box));
}

// ---- Fitting to the text --------------------------------------------------------------

// Balloon points first (a rectangle around the region), then the text points.
struct Fitting {
    M_Mesh mesh;
    PF_BBox box;
    // Marks the border between the two kinds of points: indices below it belong to the balloon and
    // those from it upwards to the text. It is passed on as the end of the balloon's range.
    int balloonPoints = 0;
    Fitting(std::vector<PF_Vector2> balloon, PF_Vector2 regionMin, PF_Vector2 regionMax, std::vector<PF_Vector2> text)
    {
        for (PF_Vector2 p : balloon)
            AddTestPoint(mesh, p.x, p.y);
        balloonPoints = static_cast<int>(balloon.size());
        for (PF_Vector2 p : text)
            AddTestPoint(mesh, p.x, p.y);
        // Two opposite corners are enough to span the box, which starts out empty. Equal x or y
        // values give a region of no width or no height, as one of the tests needs.
        box.AccumulatePoint(regionMin);
        box.AccumulatePoint(regionMax);
    }
    PF_Vector2 Pos(int i) const { return mesh.Point(i)->fPos; }
};

// Fitted positions result from several scalings and shifts, so they are compared with a small
// tolerance instead of exactly.
void ExpectAt(PF_Vector2 actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
}

TEST(WordBalloonFitting, RegionTakesTheTextsExactSize)
{
    // Region 2 x 1 centred at the origin; the text spans (10, 20) to (16, 22): 6 x 2.
    Fitting f({{-2, -1}, {2, 1}}, {-1, -0.5f}, {1, 0.5f}, {{10, 20}, {16, 22}, {13, 21}});
    InsertTextParams params;
    // The box goes in as the balloon's text region and comes out as the fitted one. The text's
    // size over the region's gives factors of 6 / 2 = 3 and 2 / 1 = 2.
    PF_WordBalloon::AdjustMeshForText(params, &f.mesh, 0, f.balloonPoints, f.box);
    // The region now coincides with the text's bounding rectangle, centred where it was.
    ExpectAt(PF_Vector2(f.box.fMin.x, f.box.fMin.y), -3, -1);
    ExpectAt(PF_Vector2(f.box.fMax.x, f.box.fMax.y), 3, 1);
    ExpectAt(f.Pos(0), -6, -2);  // scaled by (3, 2) about the region centre
    ExpectAt(f.Pos(1), 6, 2);
    ExpectAt(f.Pos(2), -3, -1);  // the text moved onto the region
    ExpectAt(f.Pos(3), 3, 1);
    ExpectAt(f.Pos(4), 0, 0);
}

TEST(WordBalloonFitting, ProportionalSizeKeepsTheAspectRatio)
{
    Fitting f({{-2, -1}, {2, 1}}, {-1, -0.5f}, {1, 0.5f}, {{10, 20}, {16, 22}});
    InsertTextParams params;
    params.BalloonSizeProportional = true;
    PF_WordBalloon::AdjustMeshForText(params, &f.mesh, 0, f.balloonPoints, f.box);
    // Taking the smaller factor, 2, would leave the region 4 wide and the text of width 6 would
    // stick out. With 3 the region becomes 6 by 3, and the text keeps its own size of 6 by 2,
    // centred in it.
    ExpectAt(f.Pos(0), -6, -3);  // the larger factor, 3, on both axes
    ExpectAt(f.Pos(1), 6, 3);
    ExpectAt(PF_Vector2(f.box.fMax.x, f.box.fMax.y), 3, 1.5f);
    ExpectAt(f.Pos(2), -3, -1);
}

TEST(WordBalloonFitting, BalloonSizeEnlargesAroundTheRegionCentre)
{
    Fitting f({{-2, -1}, {2, 1}}, {0, 0}, {2, 1}, {{10, 20}, {14, 22}});
    InsertTextParams params;
    params.BalloonSize = 120;
    PF_WordBalloon::AdjustMeshForText(params, &f.mesh, 0, f.balloonPoints, f.box);
    // Scale (2, 2) about (1, 0.5), then 1.2 about the same centre.
    ExpectAt(f.Pos(0), 1 - 6 * 1.2f, 0.5f - 3 * 1.2f);
    ExpectAt(f.Pos(1), 1 + 2 * 1.2f, 0.5f + 1 * 1.2f);
    // The region itself is not enlarged, and the text sits in it.
    ExpectAt(PF_Vector2(f.box.fMin.x, f.box.fMin.y), -1, -0.5f);
    ExpectAt(PF_Vector2(f.box.fMax.x, f.box.fMax.y), 3, 1.5f);
    ExpectAt(f.Pos(2), -1, -0.5f);
}

// With no balloon points there is nothing to scale, but the text must still move. Its centre (11,
// 10.5) goes to the region's centre (1, 1), a shift of (-10, -9.5), and the size of 150 has no
// effect on it.
TEST(WordBalloonFitting, EmptyRangeStillCentresTheText)
{
    Fitting f({}, {0, 0}, {2, 2}, {{10, 10}, {12, 11}});
    InsertTextParams params;
    params.BalloonSize = 150;
    PF_WordBalloon::AdjustMeshForText(params, &f.mesh, 0, 0, f.box);
    ExpectAt(f.Pos(0), 0, 0.5f);
    ExpectAt(f.Pos(1), 2, 1.5f);
}

TEST(WordBalloonFitting, WithoutTextOrRegionWidthTheBalloonKeepsItsSize)
{
    {
        SCOPED_TRACE("no text points");
        // With no text there are no bounds to fit to, so neither the balloon nor the region may
        // change.
        Fitting f({{-2, -1}, {2, 1}}, {-1, -0.5f}, {1, 0.5f}, {});
        InsertTextParams params;
        PF_WordBalloon::AdjustMeshForText(params, &f.mesh, 0, f.balloonPoints, f.box);
        ExpectAt(f.Pos(0), -2, -1);
        ExpectAt(f.Pos(1), 2, 1);
        ExpectAt(PF_Vector2(f.box.fMax.x, f.box.fMax.y), 1, 0.5f);
    }
    for (const bool zeroWidth : {true, false}) {
        SCOPED_TRACE(zeroWidth ? "zero-width region" : "zero-height region");
        const PF_Vector2 regionMax = zeroWidth ? PF_Vector2(0, 1) : PF_Vector2(1, 0);
        Fitting f({{-2, -1}, {2, 1}}, {0, 0}, regionMax, {{10, 10}, {14, 12}});
        InsertTextParams params;
        // Proportional sizing could still take a factor from the side that has a length: a region
        // 0 by 1 with text 4 by 2 would give 2. The balloon must nevertheless keep its size, since
        // the other side would need a division by zero.
        params.BalloonSizeProportional = true;
        PF_WordBalloon::AdjustMeshForText(params, &f.mesh, 0, f.balloonPoints, f.box);
        ExpectAt(f.Pos(0), -2, -1);
        ExpectAt(f.Pos(1), 2, 1);
        // The text is still centred on the region.
        const PF_Vector2 centre(regionMax.x / 2, regionMax.y / 2);
        ExpectAt(f.Pos(2), centre.x - 2, centre.y - 1);
        ExpectAt(f.Pos(3), centre.x + 2, centre.y + 1);
    }
}

TEST(WordBalloonFitting, RangeOutsideTheMeshIsReported)
{
    Fitting f({{-2, -1}, {2, 1}}, {-1, -0.5f}, {1, 0.5f}, {{10, 20}, {16, 22}});
    InsertTextParams params;
    // Must be in place before the calls, as only errors raised while it lives are collected.
    ConsoleCapture console;
    // The mesh holds points 0 to 3, so this range runs past the end and the next one starts before
    // the beginning. The third call has no mesh at all. Together the three may produce just two
    // lines, so an error is not repeated for each bad index.
    PF_WordBalloon::AdjustMeshForText(params, &f.mesh, 3, 5, f.box);
    PF_WordBalloon::AdjustMeshForText(params, &f.mesh, -1, 2, f.box);
    PF_WordBalloon::AdjustMeshForText(params, nullptr, 0, 2, f.box);
    ASSERT_EQ(console.Lines().size(), 2u);
    EXPECT_EQ(console.Lines()[0], "M_Mesh:Point - out of range");
}

// ---- The factory set ------------------------------------------------------------------------

std::string FactoryBalloonFolder()
{
    // The path is built from a macro set at compile time, so the test reads the balloons in the
    // source tree and not an installed copy.
    return std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Common/Word Balloons";
}

// Ignores the kind and edition it is asked for and offers this one folder in each case.
PF_PathList* SourceFactoryFolders(const char*, const char*)
{
    auto* list = new PF_PathList;
    list->Add(FactoryBalloonFolder().c_str());
    return list;
}

TEST(WordBalloonFactorySet, EveryFactoryBalloonIsFound)
{
    // There is no user source, so a balloon saved by whoever runs the test cannot stand in for the
    // factory one.
    PF_WordBalloon::SetFolderSources(nullptr, SourceFactoryFolders);
    for (const char* name : {"Speech", "Shout", "Caption"}) {
        SCOPED_TRACE(name);
        const PF_Path path = PF_WordBalloon::PathToBalloonFile(name);
        EXPECT_EQ(std::string(path.Buffer()), FactoryBalloonFolder() + "/" + name + ".orva");
        // The type is checked along with the name, so a file that has the right name but is not
        // recognised as a document fails here already.
        EXPECT_EQ(std::string(path.Type().Buffer()), "application/x-vnd.pf_zavodoc");

        InsertTextParams params;
        params.BalloonStyle = name;
        params.BalloonFill = true;
        params.BalloonFillCol = rgb_color{255, 0, 0, 255};
        params.BalloonLineWidth = 0.01f;
        M_Mesh mesh;
        PF_BBox box;
        ASSERT_TRUE(PF_WordBalloon::CreateBalloon(params, &mesh, box));
        EXPECT_TRUE(MeshIsConsistent(mesh));
        EXPECT_EQ(mesh.CountGroups(), 0);
        ASSERT_EQ(mesh.CountShapes(), 1);
        M_Shape* shape = mesh.Shape(0);
        EXPECT_TRUE(shape->fHasFill);
        EXPECT_TRUE(shape->fHasOutline);
        EXPECT_EQ(shape->fMyStyle.fLineWidth, 0.01f);
        // The colour is given in bytes and stored as fractions, so 255 becomes 1 and 0 stays 0.
        // Along with the line width this shows that the parameters override what the balloon's
        // file says.
        EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(0).r, 1.0f);
        EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(0).g, 0.0f);
        // The text region lies inside the balloon's outline.
        PF_Vector2 low, high;
        shape->ShapeBounds(&low, &high);
        // The comparisons are strict on all four sides, so a region that merely touches the bounds
        // of the shape fails.
        EXPECT_LT(low.x, box.fMin.x);
        EXPECT_LT(low.y, box.fMin.y);
        EXPECT_GT(high.x, box.fMax.x);
        EXPECT_GT(high.y, box.fMax.y);
    }
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
}

}  // namespace
