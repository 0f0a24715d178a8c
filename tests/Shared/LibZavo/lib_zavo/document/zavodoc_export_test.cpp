// The document's interchange exports: the HTML5 script read back by Python's
// json, the POV-Ray header byte for byte and read by POV-Ray, the SVG prologue
// byte for byte and read by xmllint, the OBJ read by assimp, and the layer pass.
#include "zavodoc.h"

#include "bonelayer.h"
#include "exporttestsupport.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "layertestsupport.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_filestream.h"
#include "pf_message.h"
#include "switchlayer.h"
#include "zavorenderdocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr size_t npos = std::string::npos;

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction after it would wrap round for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The numbers of the line that starts with `head` (after its tabs), in order.
std::vector<float> NumbersAfter(const std::string& text, const std::string& head)
{
    // Stays empty when no line matches, so callers check the size before they index.
    std::vector<float> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only tabs are skipped, and the head must follow them directly; the same word further
        // along a line does not count.
        const size_t start = line.find_first_not_of('\t');
        if (start == npos || line.compare(start, head.size(), head) != 0)
            continue;
        // Vector punctuation becomes spaces, so "<0, 0, -5>" reads as 0, 0 and -5.
        std::string rest = line.substr(start + head.size());
        for (char& c : rest)
            if (c == '<' || c == '>' || c == ',')
                c = ' ';
        std::istringstream in(rest);
        // A new stream takes the global locale, which may expect a decimal comma; the exported
        // text has points.
        in.imbue(std::locale::classic());
        for (float v; in >> v;)
            numbers.push_back(v);
        // Only the first matching line is read, even if the head occurs again.
        break;
    }
    return numbers;
}

// One triangle in the plane z = 0, enough for the exporters to have a face, a material and normals
// to write. Normals and edges are derived from points and faces, so they are rebuilt last.
void AddTriangleMesh(Mesh3DLayer& layer)
{
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.AddPoint(PF_Vector3(-1, -1, 0));
    mesh.AddPoint(PF_Vector3(1, -1, 0));
    mesh.AddPoint(PF_Vector3(0, 1, 0));
    mesh.CreateNewMaterial("Paint")->color = rgb_color{200, 40, 40, 255};
    mesh.AddFace(0, 1, 2);
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
}

}  // namespace

// ---- HTML5 ---------------------------------------------------------------------------------

// The embedded text is JSON holding the visible layers that support HTML5, in
// list order, inside groups and bone layers too; hidden, edit-only, unsupporting and silent layers leave no
// element, and names with line breaks, quotes and control characters survive.
TEST(DocumentExportHTML5, EmbeddedTextIsJSONOfTheExportedLayers)
{
    TempFolder folder;
    WorkingFolder here(folder.Path(""));
    ZavoDoc doc;
    doc.fWidth = 640;
    doc.fHeight = 360;
    doc.SetEndFrame(48);
    doc.SetFps(23.976f);
    doc.SetBackCol(rgb_color{10, 20, 30, 255});
    doc.AddLayer(new MeshLayer);  // a vector layer supports HTML5 but writes nothing
    doc.AddLayer(new PieceLayer("first", {ET_HTML5}));
    auto* hidden = new PieceLayer("hidden", {ET_HTML5});
    hidden->fVisible = false;
    doc.AddLayer(hidden);
    auto* editOnly = new PieceLayer("edit only", {ET_HTML5});
    editOnly->fEditOnly = true;
    doc.AddLayer(editOnly);
    auto* svgOnly = new PieceLayer("svg only", {ET_SVG});
    doc.AddLayer(svgOnly);
    auto* group = new GroupLayer;
    group->SetName("group");
    group->AddLayer(new PieceLayer("child 1", {ET_HTML5}));
    group->AddLayer(new MeshLayer);
    group->AddLayer(new PieceLayer("child 2", {ET_HTML5}));
    doc.AddLayer(group);
    auto* bones = new BoneLayer;
    bones->SetName("rig");
    AddTestBone(bones->fSkeleton, "arm", -1);
    bones->AddLayer(new MeshLayer);
    bones->AddLayer(new PieceLayer("rig child", {ET_HTML5}));
    doc.AddLayer(bones);
    auto* tricky = new PieceLayer("", {ET_HTML5});
    // The bytes E2 80 A8 are U+2028, which JSON allows but older JavaScript treats as a line end
    // inside a string literal. The space after them also ends the hex escape, which would
    // otherwise swallow the "e" of "end".
    tricky->fName = "line\nbreak 'single' \"double\" back\\slash \x01 \xE2\x80\xA8 end";  // as a document may hold it
    doc.AddLayer(tricky);
    PF_Message options;
    options.Set("projName", "shop_Window");

    const std::string script = ExportText(doc, ET_HTML5, &options);
    // The text goes through a real JSON reader and is compared as that reader prints it. Members
    // come back sorted by name: the colour reads b, g, r here, while the script writes r, g, b.
    const std::string json = EmbeddedJSON(folder, script);
    ASSERT_EQ(json.find("FAILED"), npos) << json << "\n" << script;
    for (const char* member : {"\"_pfType_\": \"ZavoDoc\"", "\"width\": 640", "\"height\": 360", "\"startFrame\": 1",
                               "\"endFrame\": 48", "\"fps\": 23.976", "\"backCol\": {\"b\": 30, \"g\": 20, \"r\": 10}",
                               "\"cameraTrack\": {\"_pfType_\": \"AnimVec3\"", "\"_pfType_\": \"GroupLayer\"",
                               "\"_pfType_\": \"BoneLayer\"", "\"_pfType_\": \"M_Skeleton\""})
        EXPECT_NE(json.find(member), npos) << member << "\n" << json;
    // Array order survives the reading, so positions in the text can prove the order of the
    // layers. Inside one object they prove nothing, which is why the rig's child is compared with
    // its neighbours in the list and not with the rig's own name.
    const size_t first = json.find("\"tag\": \"first\"");
    const size_t child1 = json.find("\"tag\": \"child 1\"");
    const size_t child2 = json.find("\"tag\": \"child 2\"");
    const size_t rig = json.find("\"name\": \"rig\"");
    const size_t trickyAt =
        json.find("\"tag\": \"line\\nbreak 'single' \\\"double\\\" back\\\\slash \\u0001 \\u2028 end\"");
    ASSERT_NE(first, npos) << json;
    ASSERT_NE(trickyAt, npos) << json;
    const size_t rigChild = json.find("\"tag\": \"rig child\"");
    EXPECT_TRUE(first < child1 && child1 < child2 && child2 < rig && rig < trickyAt) << json;
    EXPECT_TRUE(child2 < rigChild && rigChild < trickyAt) << json;  // inside the bone layer's object
    // The names serve as markers: they occur nowhere else in the text, so one hit would mean that
    // a skipped layer was written.
    for (const char* absent : {"hidden", "edit only", "svg only"})
        EXPECT_EQ(json.find(absent), npos) << absent;
    // The counters show that these layers were not even asked to export, which missing output
    // alone would not prove.
    EXPECT_EQ(svgOnly->fExports, 0);
    EXPECT_EQ(hidden->fExports + editOnly->fExports, 0);
    EXPECT_NE(script.find("\tshop_Window.view = new ZavoView(\"shop_Window_canvas\");\n"), npos);
}

// The script around the text, byte for byte; a project name that cannot be a
// script variable falls back to "demo", as does a missing one.
TEST(DocumentExportHTML5, ScriptFrameAndProjectName)
{
    TempFolder folder;
    WorkingFolder here(folder.Path(""));
    ZavoDoc doc;
    // A name is kept when it is an ASCII identifier that may start with "$" or "_". A leading
    // digit, a space, a quote, a line break, a non-ASCII letter or a reserved word such as "class"
    // brings the fallback, so nothing from the name can end the variable or a string early.
    const struct {
        const char* given;  // null: no key
        const char* used;
    } cases[] = {
        {nullptr, "demo"}, {"", "demo"}, {"studio_1", "studio_1"}, {"$pf", "$pf"}, {"_x9", "_x9"},
        {"9lives", "demo"}, {"my project", "demo"}, {"a'b", "demo"}, {"a\"b", "demo"}, {"x\ny", "demo"},
        {"class", "demo"}, {"caf\xC3\xA9", "demo"}, {"x);alert(1", "demo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(none)");
        PF_Message options;
        if (c.given)
            options.Set("projName", c.given);
        // The first row passes no message at all, so the export must cope with a null one as well
        // as with an empty name.
        const std::string script = ExportText(doc, ET_HTML5, c.given ? &options : nullptr);
        const std::string p = c.used;
        // Being found at position 0 means the script starts with exactly this text. The backslash
        // before each line break continues the JavaScript string, so the JSON inside holds no line
        // breaks. The values are those of a new document: 872 by 486, frames 1 to 240, 24 per
        // second, white.
        EXPECT_EQ(script.find("'use strict';\n\nvar " + p + " = {};\n\npf.AddLoadEvent(function()\n{\n\n"
                              "var docStr = '{\\\n\"_pfType_\":\"ZavoDoc\",\\\n\"width\":872,\\\n\"height\":486,\\\n"
                              "\"startFrame\":1,\\\n\"endFrame\":240,\\\n\"fps\":24,\\\n"
                              "\"backCol\":{\"r\":255,\"g\":255,\"b\":255},\\\n\"cameraTrack\":"),
                  0u)
            << script;
        // The beginning and the end are pinned while the camera tracks between them are not. The
        // project name must appear in each of these places, once inside a string for the canvas.
        EXPECT_TRUE(EndsWith(script, "\"layers\":[\\\n\\\n]}';\n\n\t" + p + ".doc = pf.Unserialize(docStr);\n\t" + p +
                                         ".view = new ZavoView(\"" + p + "_canvas\");\n\t" + p +
                                         ".view.SetDocument(" + p + ".doc);\n\tCreateZavoPlaybackControls(\"" + p +
                                         "\", " + p + ".view);\n});\n"))
            << script;
    }
    // Without layers the array is empty and the text still reads.
    const std::string json = EmbeddedJSON(folder, ExportText(doc, ET_HTML5, nullptr));
    EXPECT_NE(json.find("\"layers\": []"), npos) << json;
}

// ---- POV-Ray -------------------------------------------------------------------------------

TEST(DocumentExportPOVRay, HeaderAndCameraLines)
{
    ZavoDoc doc;
    // An odd width shows how the half-size line rounds: 641 / 2 gives 320.
    doc.fWidth = 641;
    doc.fHeight = 480;
    // Colours are written as fractions of 255, so the green of 51 becomes 0.2.
    doc.SetBackCol(rgb_color{255, 51, 0, 255});
    doc.SetCurFrame(0, false, kMuteHonoured);
    const std::string text = ExportText(doc, ET_POVRAY, nullptr);
    // The camera looks 5 units ahead along negative z: 3.732051 - 5 = -1.267949. The right vector
    // is the aspect ratio, 641 / 480 = 1.335417, with its sign turned.
    const std::string expected =
        "// -w320 -h240\n"
        "// -w641 -h480 +a0.3\n"
        "\n"
        "global_settings {\n"
        "\tcharset ascii\n"
        "\tambient_light rgb <3, 3, 3>\n"
        "}\n"
        "\n"
        "background { color <1, 0.2, 0> }\n"
        "\n"
        "camera {\n"
        "\tlocation <0, 0, 3.732051>\n"
        "\tlook_at <0, 0, -1.267949>\n"
        "\tright <-1.335417, 0, 0>\n"
        "\tangle ";
    // The comparison stops just before the angle, which is read as a number with a tolerance
    // instead of being matched digit by digit.
    ASSERT_EQ(text.compare(0, expected.size(), expected), 0) << text;
    const std::vector<float> angle = NumbersAfter(text, "angle ");
    ASSERT_EQ(angle.size(), 1u);
    EXPECT_NEAR(angle[0], 30.0 * 641.0 / 480.0, 1e-3);  // 30 degrees at the default zoom 2, times the aspect
    // Runs to the end of the text, so it also proves that a document without layers writes nothing
    // after the light. If the light were missing, the search result would make substr throw, and
    // the test would fail.
    const std::string light = text.substr(text.find("}\n\nlight_source {\n"));
    EXPECT_EQ(light, "}\n\nlight_source {\n\t<-0.408248, 0.408248, 0.816497>\n\tcolor rgb <1, 1, 1>\n\tparallel\n"
                     "\tpoint_at <0, 0, 0>\n}\n\n");
}

// The camera's zoom limits, and the look-at point turned by tilt and pan.
TEST(DocumentExportPOVRay, CameraAngleLimitsAndTurns)
{
    // The expected angles follow 60 / zoom, held between 0.25 and 160: zoom 2 gives 30, zoom 1000
    // would give 0.06 and ends at 0.25, a negative zoom ends there too, and zoom 0 gives the upper
    // limit. The look-at points are relative to the camera.
    const struct {
        float zoom;
        PF_Vector2 panTilt;
        double angle;  // before the aspect
        PF_Vector3 lookAt;
    } cases[] = {
        {0.0f, {0.0f, 0.0f}, 160.0, {0.0f, 0.0f, -5.0f}},
        {-2.0f, {0.0f, 0.0f}, 0.25, {0.0f, 0.0f, -5.0f}},
        {2.0f, {0.0f, 0.0f}, 30.0, {0.0f, 0.0f, -5.0f}},
        {1000.0f, {0.0f, 0.0f}, 0.25, {0.0f, 0.0f, -5.0f}},
        {1.0f, {1.5707964f, 0.0f}, 60.0, {0.0f, 5.0f, 0.0f}},   // tilted up a quarter turn
        {1.0f, {0.0f, 1.5707964f}, 60.0, {-5.0f, 0.0f, 0.0f}},  // panned a quarter turn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        ZavoDoc doc;
        doc.fWidth = 400;
        doc.fHeight = 200;
        doc.fCameraZoom.SetValue(0, c.zoom);
        doc.fCameraPanTilt.SetValue(0, c.panTilt);
        // A camera away from the origin shows that the look-at point is moved along with it:
        // tilted up, it becomes (1, 2 + 5, 3).
        doc.fCameraTrack.SetValue(0, PF_Vector3(1.0f, 2.0f, 3.0f));
        // Evaluates the keys set above; the export works from the current frame's values.
        doc.SetCurFrame(0, false, kMuteHonoured);
        const std::string text = ExportText(doc, ET_POVRAY, nullptr);
        const std::vector<float> angle = NumbersAfter(text, "angle ");
        ASSERT_EQ(angle.size(), 1u) << text;
        // The factor 2 is the aspect ratio, 400 / 200. It is applied after the limits, so the
        // limits hold for the angle before it.
        EXPECT_NEAR(angle[0], 2.0 * c.angle, 1e-3);
        const std::vector<float> at = NumbersAfter(text, "look_at ");
        ASSERT_EQ(at.size(), 3u) << text;
        // A quarter turn in float arithmetic does not give exact zeros, hence the tolerance; the
        // location is not turned and is compared exactly.
        EXPECT_NEAR(at[0], 1.0f + c.lookAt.x, 1e-5);
        EXPECT_NEAR(at[1], 2.0f + c.lookAt.y, 1e-5);
        EXPECT_NEAR(at[2], 3.0f + c.lookAt.z, 1e-5);
        EXPECT_EQ(NumbersAfter(text, "location "), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    }
}

// POV-Ray renders the export of a document with a 3D layer in front of its camera.
TEST(DocumentExportPOVRay, POVRayRendersTheScene)
{
    if (!HasProgram("povray"))
        GTEST_SKIP() << "povray missing";
    TempFolder folder;
    ZavoDoc doc;
    doc.fWidth = 64;
    doc.fHeight = 48;
    doc.SetBackCol(rgb_color{0, 0, 255, 255});
    auto* layer = new Mesh3DLayer;
    AddTriangleMesh(*layer);
    doc.AddLayer(layer);
    doc.SetCurFrame(0, false, kMuteHonoured);
    folder.Write("scene.pov", ExportText(doc, ET_POVRAY, nullptr));
    // The options turn off the preview window and the verbose output and ask for a PNG. The log is
    // kept as the message for a failed check.
    const std::string log =
        Output("cd '" + folder.Path("") + "' && povray +Iscene.pov +Oout.png +W64 +H48 -D -V +FN");
    std::error_code error;
    // The overload with an error code reports a problem as "does not exist" instead of throwing,
    // so the log is still printed.
    EXPECT_TRUE(std::filesystem::exists(folder.Path("out.png"), error)) << log;
    EXPECT_EQ(log.find("Parse Error"), npos) << log;
}

// ---- SVG -----------------------------------------------------------------------------------

TEST(DocumentExportSVG, PrologueIsExactAndTheFileIsWellFormed)
{
    TempFolder folder;
    ZavoDoc doc;
    doc.fWidth = 872;
    doc.fHeight = 486;
    auto* group = new GroupLayer;
    // An ampersand and quotes would break the XML if they were written unescaped.
    group->SetName("Trees & \"Hills\"");
    group->AddLayer(new PieceLayer("leaf", {ET_SVG}));
    doc.AddLayer(group);
    doc.AddLayer(new PieceLayer("sun", {ET_SVG}));
    auto* hidden = new PieceLayer("hidden", {ET_SVG});
    hidden->fVisible = false;
    doc.AddLayer(hidden);
    doc.AddLayer(new PieceLayer("html only", {ET_HTML5}));
    // The frame number must turn up in the id of the root element, as "Frame_17".
    doc.SetCurFrame(17, false, kMuteHonoured);

    const std::string text = ExportText(doc, ET_SVG, nullptr);
    EXPECT_EQ(text.substr(0, 38), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    const std::string prologue =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- Generator: Zavo 13.5.3 build 20220401 -->\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
        "<svg version=\"1.1\" id=\"Frame_17\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"872px\" height=\"486px\">\n";
    EXPECT_EQ(text.compare(0, prologue.size(), prologue), 0) << text;
    // The sun is followed by a hidden layer and one without SVG support, so the text can end this
    // way only if neither leaves a trace.
    EXPECT_TRUE(EndsWith(text, "<rect id=\"sun\" width=\"1\" height=\"1\"/>\n</svg>\n")) << text;
    EXPECT_NE(text.find("<rect id=\"leaf\""), npos);
    EXPECT_EQ(text.find("hidden"), npos);
    EXPECT_EQ(text.find("html only"), npos);
    // A missing xmllint skips this check alone and not the test, because the comparison with the
    // render manager below does not need it.
    if (HasProgram("xmllint")) {
        const std::string path = folder.Write("frame.svg", text);
        // The option --nonet keeps xmllint from fetching the DTD named in the prologue over the
        // network.
        EXPECT_EQ(RunQuiet("xmllint --noout --nonet '" + path + "'"), 0) << Output("xmllint --noout '" + path + "'");
    }

    // The render manager's SVG frames are this export, byte for byte.
    const std::string framePath = folder.Path("frame17.svg");
    FILE* file = std::fopen(framePath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(ZavoRenderDocument::Get().ExportSVG(&doc, file));
    // Closing flushes the buffered text, so it has to come before the file is read back.
    std::fclose(file);
    EXPECT_EQ(folder.Read("frame17.svg"), text);
}

// ---- OBJ and skeleton JSON -----------------------------------------------------------------

TEST(DocumentExportOBJ, AssimpReadsTheVisibleMeshes)
{
    TempFolder folder;
    ZavoDoc doc;
    for (const char* name : {"Front", "Back", "Hidden"}) {
        auto* layer = new Mesh3DLayer;
        layer->SetName(name);
        AddTriangleMesh(*layer);
        // All three layers hold the same mesh, so only the name in the "g" lines tells which of
        // them were written.
        layer->fVisible = std::string(name) != "Hidden";
        doc.AddLayer(layer);
    }
    doc.AddLayer(new PieceLayer("note", {ET_SVG}));
    const std::string path = folder.Path("scene.obj");
    {
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
        doc.Export(&stream, ET_OBJ, nullptr);
        // Closing finishes the file and reports a failed write, so it is asserted before the
        // contents are read.
        ASSERT_TRUE(stream.Close(nullptr));
    }
    const std::string obj = folder.Read("scene.obj");
    EXPECT_NE(obj.find("g Front"), npos) << obj;
    EXPECT_NE(obj.find("g Back"), npos) << obj;
    EXPECT_EQ(obj.find("Hidden"), npos) << obj;
    EXPECT_EQ(obj.find("note"), npos) << obj;
    // Skipping returns from the test, so it stands after the checks that work without the program.
    if (!HasProgram("assimp"))
        GTEST_SKIP() << "assimp missing";
    const std::string info = Output("assimp info '" + path + "'");
    EXPECT_EQ(info.find("ERROR"), npos) << info;
    EXPECT_NE(info.find("Front (mesh"), npos) << info;
    EXPECT_NE(info.find("Back (mesh"), npos) << info;
    EXPECT_EQ(info.find("Hidden"), npos) << info;
}

// A switch layer's scene is the one child it shows, as its render is: the
// alternatives it hides are not laid over it.
TEST(DocumentExportOBJ, ASwitchLayerWritesOnlyTheChildItShows)
{
    TempFolder folder;
    ZavoDoc doc;
    auto* mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    for (const char* name : {"Open", "Shut", "Wide"}) {
        auto* layer = new Mesh3DLayer;
        layer->SetName(name);
        AddTriangleMesh(*layer);
        mouth->AddLayer(layer);
    }
    mouth->fSwitchValues.SetValue(0, "Shut");
    doc.AddLayer(mouth);
    // The child to show comes from a key, and evaluating the frame makes the switch take it up
    // before the export.
    doc.SetCurFrame(0, false, kMuteHonoured);
    const std::string path = folder.Path("mouth.obj");
    {
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
        doc.Export(&stream, ET_OBJ, nullptr);
        ASSERT_TRUE(stream.Close(nullptr));
    }
    const std::string obj = folder.Read("mouth.obj");
    EXPECT_NE(obj.find("g Shut"), npos) << obj;
    EXPECT_EQ(obj.find("Open"), npos) << obj;
    EXPECT_EQ(obj.find("Wide"), npos) << obj;
    const std::string pov = ExportText(doc, ET_POVRAY, nullptr);
    // The first and the last hit being the same means at most one mesh; the next check rules out
    // none at all. Together they say that POV-Ray output also holds just the shown child.
    EXPECT_EQ(pov.find("mesh2"), pov.rfind("mesh2")) << pov;
    EXPECT_NE(pov.find("mesh2"), npos) << pov;
    if (!HasProgram("assimp"))
        GTEST_SKIP() << "assimp missing";
    const std::string info = Output("assimp info '" + path + "'");
    EXPECT_EQ(info.find("ERROR"), npos) << info;
    EXPECT_NE(info.find("Shut (mesh"), npos) << info;
    EXPECT_EQ(info.find("Open"), npos) << info;
    EXPECT_EQ(info.find("Wide"), npos) << info;
}

// Export type 4 is the bone layers' skeleton JSON alone; Python reads it.
TEST(DocumentExportSpine, SkeletonJSONReads)
{
    TempFolder folder;
    ZavoDoc doc;
    auto* bones = new BoneLayer;
    // A quote and, in the next name, a line break must both be escaped for the text to be JSON.
    AddTestBone(bones->fSkeleton, "hip \"L\"", -1);
    AddTestBone(bones->fSkeleton, "knee\nL", 0);
    doc.AddLayer(bones);
    const std::string path = folder.Write("skeleton.json", ExportText(doc, ET_SPINE, nullptr));
    const std::string names = Output(Python() + " -c \"import json,sys; d=json.load(open(sys.argv[1])); "
                                     "print([b['name'] for b in d['bones']], d['bones'][1]['parent'])\" '" +
                                     path + "'");
    // Python prints the list with its own quoting, so the line break shows as \n there, while the
    // parent after it is printed bare. The parent is written as a bone's name, not as an index.
    EXPECT_EQ(names, "['hip \"L\"', 'knee\\nL'] hip \"L\"\n") << folder.Read("skeleton.json");
}

// Every byte of a bone name survives Python's reading of the skeleton JSON:
// tabs, backslashes, every control character, DEL and UTF-8 text, whether the
// bones were just made or come from either saved document form.
TEST(DocumentExportSpine, PythonReadsEveryBoneNameExactly)
{
    std::string controls;
    // Starts at 1 because the names are passed as C strings, which a zero byte would cut short.
    for (char c = 1; c < 0x20; ++c)
        controls += c;
    const std::string names[] = {"a\tb", "c\\d", "\\\"", "e\bf\fg\rh", controls, "del\x7f",
                                 "\u00fcber \u2192 \U0001f9b4", "/slash"};
    // Comparing hex digits keeps control characters and the console's encoding out of the
    // comparison.
    const auto hex = [](const std::string& text) {
        std::string out;
        char digits[3];
        // The unsigned type matters: a byte from 0x80 up held in a signed char would be widened as
        // a negative number and print as more than two digits, which the buffer of three cannot
        // hold.
        for (unsigned char c : text) {
            std::snprintf(digits, sizeof digits, "%02x", c);
            out += digits;
        }
        return out;
    };
    std::string expected;
    // One line per bone: its name, a space, its parent's name. The root has no parent, so its line
    // ends with the space, just as Python prints an empty second argument.
    for (size_t i = 0; i < std::size(names); ++i)
        expected += hex(names[i]) + " " + (i > 0 ? hex(names[i - 1]) : "") + "\n";
    TempFolder folder;
    // The empty entry stands for bones exported straight from memory; the other two go through a
    // saved file and a second document first.
    for (const char* saved : {"", "rig.zavoproj", "rig.orva"}) {
        SCOPED_TRACE(saved);
        ZavoDoc made;
        auto* bones = new BoneLayer;
        // Each bone is the child of the one before, so each name but the last is also tested as a
        // parent reference.
        for (const std::string& name : names)
            AddTestBone(bones->fSkeleton, name.c_str(), bones->fSkeleton.CountBones() - 1);
        made.AddLayer(bones);
        ZavoDoc opened;
        if (*saved) {
            const std::string file = folder.Path(saved);
            ASSERT_EQ(made.Save(file.c_str(), 3, nullptr, false, nullptr, 0, true, false), 0);
            ASSERT_TRUE(opened.Load(file.c_str(), true, false, nullptr));
        }
        const std::string path =
            folder.Write("skeleton.json", ExportText(*saved ? opened : made, ET_SPINE, nullptr));
        // The encoding is named because Python's default depends on the locale. Error output joins
        // the result, so a failed read shows its traceback in the comparison.
        const std::string read =
            Output(Python() + " -c \"import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); "
                              "[print(b['name'].encode().hex(), b.get('parent', '').encode().hex()) "
                              "for b in d['bones']]\" '" + path + "' 2>&1");
        EXPECT_EQ(read, expected) << folder.Read("skeleton.json");
    }
}

// Several bone layers, one of them inside a group and one without bones, make
// one JSON text with one skeleton of all their bones in layer order (jq reads
// it as a single text); a document of one bone layer writes what the layer
// writes on its own, as before.
TEST(DocumentExportSpine, BoneLayersJoinInOneSkeleton)
{
    if (!HasProgram("jq"))
        GTEST_SKIP() << "jq missing";
    TempFolder folder;
    ZavoDoc doc;
    auto* arm = new BoneLayer;
    AddTestBone(arm->fSkeleton, "shoulder", -1);
    AddTestBone(arm->fSkeleton, "elbow", 0);
    doc.AddLayer(arm);
    // A layer without bones in the middle must add nothing, not even a stray separator.
    doc.AddLayer(new BoneLayer);
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* leg = new BoneLayer;
    AddTestBone(leg->fSkeleton, "hip", -1);
    // The index counts within the leg's own skeleton. In the joined list index 0 is the shoulder,
    // so the knee's parent must still come out as the hip.
    AddTestBone(leg->fSkeleton, "knee", 0);
    group->AddLayer(leg);
    const std::string path = folder.Write("skeleton.json", ExportText(doc, ET_SPINE, nullptr));
    // The -s option gathers all texts of the file in one array. Two texts would give two inner
    // lists, so the single list proves that there is one; roots show as null because they have no
    // parent.
    EXPECT_EQ(Output("jq -s -c 'map(.bones | map([.name, .parent]))' '" + path + "' 2>&1"),
              "[[[\"shoulder\",null],[\"elbow\",\"shoulder\"],[\"hip\",null],[\"knee\",\"hip\"]]]\n")
        << folder.Read("skeleton.json");

    for (const bool bones : {true, false}) {
        SCOPED_TRACE(bones);
        ZavoDoc single;
        auto* layer = new BoneLayer;
        if (bones) {
            AddTestBone(layer->fSkeleton, "shoulder", -1);
            AddTestBone(layer->fSkeleton, "elbow", 0);
        }
        single.AddLayer(layer);
        // The layer alone, with the message the document's export used.
        PF_Message message;
        // The document fills or reads the same message that the layer is given below, so both
        // exports start from equal options.
        const std::string text = ExportText(single, ET_SPINE, &message);
        PF_MemStream own;
        own.OpenWrite(256);
        layer->Export(&own, ET_SPINE, message);
        // The length is given explicitly, so the comparison covers exactly the bytes written and
        // needs no terminator.
        EXPECT_EQ(text, std::string(own.Data(), static_cast<size_t>(own.FileSize())));
        const std::string file = folder.Write("single.json", text);
        // Without bones the skeleton is still a JSON text with an empty list, not an empty file.
        EXPECT_EQ(Output("jq -c '[.bones[].name]' '" + file + "' 2>&1"),
                  bones ? "[\"shoulder\",\"elbow\"]\n" : "[]\n");
    }
}

// ---- The layer pass and bad input ----------------------------------------------------------

// Every text type visits the same layers: visible, not edit-only, supporting
// the type. FBX is not written here and no other type writes anything.
TEST(DocumentExport, LayerPassAndUnknownTypes)
{
    ZavoDoc doc;
    // Claims types that the document must not pass on, FBX, 5 and 8 among them, so the silence
    // below comes from the document and not from the layer.
    auto* all = new PieceLayer("all", {ET_OBJ, ET_POVRAY, ET_SPINE, ET_FBX, ET_SVG, 5, 8});
    doc.AddLayer(all);
    auto* none = new PieceLayer("none", {});
    doc.AddLayer(none);
    auto* edit = new PieceLayer("edit", {ET_OBJ, ET_POVRAY, ET_SPINE});
    edit->fEditOnly = true;
    doc.AddLayer(edit);
    EXPECT_EQ(ExportText(doc, ET_OBJ, nullptr), "# all\n");
    EXPECT_EQ(ExportText(doc, ET_SPINE, nullptr), "# all\n");
    EXPECT_TRUE(EndsWith(ExportText(doc, ET_POVRAY, nullptr), "}\n\n# all\n"));
    // One call each for OBJ, the skeleton and POV-Ray; the count must still be 3 after the types
    // in the loop below.
    EXPECT_EQ(all->fExports, 3);
    for (int type : {0, 5, 8, -1})
        EXPECT_EQ(ExportText(doc, type, nullptr), "") << type;
    EXPECT_EQ(all->fExports, 3);
    // The edit-only layer supports all three types that were written, so only its flag can have
    // kept it out.
    EXPECT_EQ(none->fExports + edit->fExports, 0);
    doc.Export(nullptr, ET_SVG, nullptr);  // no stream: nothing happens
}

// A write that fails part-way leaves the earlier file as it was and no
// partial file beside it; a target in a missing folder cannot be opened.
TEST(DocumentExport, FailedWritesKeepTheOldFile)
{
    TempFolder folder;
    ZavoDoc doc;
    // Two hundred elements make far more than the 1024 bytes allowed below, so the write is
    // certain to run into the limit part-way.
    for (int i = 0; i < 200; ++i)
        doc.AddLayer(new PieceLayer(("layer number " + std::to_string(i)).c_str(), {ET_SVG}));
    const std::string path = folder.Write("old.svg", "<svg/>\n");
    {
        // Lives in this block only, so reading the file and listing the folder afterwards are free
        // of the limit.
        FileSizeLimit limit(1024);
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
        doc.Export(&stream, ET_SVG, nullptr);
        // Export returns nothing; a failed write is remembered by the stream and makes its Close
        // return false.
        EXPECT_TRUE(stream.WriteFailed());
        EXPECT_FALSE(stream.Close(nullptr));
    }
    EXPECT_EQ(folder.Read("old.svg"), "<svg/>\n");
    // A single entry means that only the old file is left; a temporary file beside it would make
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("")), {}), 1);

    PF_FileStream missing;
    // Fails already at Open, before an export could write anything.
    EXPECT_EQ(missing.Open(folder.Path("no/such/folder/out.svg").c_str(), "w"), -6);
}
