// The document's FBX export and the export job: files read back by our own reader
// and by assimp, baking before the export, and files that are never left half-written.
#include "zavofbxexport.h"

#include "bonelayer.h"
#include "fbxexporttestsupport.h"
#include "fbxtestreader.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxtime.h"
#include "interpsetting.h"
#include "layertestsupport.h"
#include "m_bone.h"
#include "patchlayer.h"
#include "pf_font.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "textlayer.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavoexporttype.h"
#include "zavofbxexportjob.h"
#include "zavoglobals.h"
#include "grouplayer.h"

#include <gtest/gtest.h>

#ifdef ZAVO_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Owns a fresh folder for one test and removes it with its contents at the end, also when an
// ASSERT leaves the test early. Declared first in a test, it outlives the documents and jobs that
// work in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; it then holds the real path.
        std::string pattern = fs::temp_directory_path().string() + "/zavo-fbxdoc-XXXXXX";
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() { fs::remove_all(fPath); }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    // Lists files and folders one level deep, in whatever order the file system gives them. The
    // tests compare the result with a list of a single name, which also shows that no temporary
    // file or folder was left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(fPath))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string fPath;
};

// Runs an argument list (no shell); what it printed, and whether it exited with 0.
std::string RunProgram(const std::vector<std::string>& arguments, bool* ok)
{
    // If the pipe cannot be made, *ok is left as it was, so callers must set it to false
    // beforehand.
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        setenv("LC_ALL", "C", 1);
        // Standard output and standard error share the pipe, so that a program's error messages
        // appear in the text a failing check prints.
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if the program could not be started. _exit skips the exit handlers and the
        // buffered output that the child inherited from the test process and that would otherwise
        // run or appear twice.
        _exit(127);
    }
    // The parent has to give up its own write end, or the read loop would never see the end of the
    // output.
    close(ends[1]);
    std::string output;
    char buffer[65536];
    ssize_t n;
    // The output is drained before waitpid. The other way round, a child that prints more than the
    // pipe holds would block on its write while the parent waits for it to exit.
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

// A file that cannot be opened reads as an empty string, so comparing with a known text also shows
// that the file is still there.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Converts seconds to the file's integer time unit, rounded to the nearest tick. The curve checks
// compare these values exactly, without a tolerance, so expected times must be computed as frame /
// fps in double.
int64_t TicksAt(double seconds)
{
    return std::llround(seconds * double(zfbx::FbxTime::kTicksPerSecond));
}

std::vector<std::string> ObjectNames(const fbx_test::File& file, const char* record)
{
    std::vector<std::string> names;
    for (const fbx_test::Node* n : file.Find("Objects")->FindAll(record))
        names.push_back(fbx_test::ObjectName(*n));
    return names;
}

// One list of key times per curve, in file order. A curve without a KeyTime record is skipped and
// does not appear as an empty list.
std::vector<std::vector<int64_t>> CurveTimes(const fbx_test::File& file)
{
    std::vector<std::vector<int64_t>> times;
    for (const fbx_test::Node* curve : file.Find("Objects")->FindAll("AnimationCurve"))
        if (const fbx_test::Node* t = curve->Find("KeyTime"))
            times.push_back(t->values.at(0).integers);
    return times;
}

// Passes if at least one curve has exactly these key times; a curve with one key more or less does
// not match. On failure the message lists the times of the curves that were seen.
testing::AssertionResult HasCurve(const fbx_test::File& file, const std::vector<int64_t>& times)
{
    std::string seen;
    for (const auto& t : CurveTimes(file)) {
        if (t == times)
            return testing::AssertionSuccess();
        seen += "\n";
        for (int64_t tick : t)
            seen += std::to_string(tick) + " ";
    }
    return testing::AssertionFailure() << "curves:" << seen;
}

// A leaf layer that exports itself as a plain FBX node, as the drawn layers do
// around their meshes.
class NodeLayer : public TestLayer {
public:
    NodeLayer() = default;
    // Copying a document clones its layers, and the job exports such a copy. Without this override
    // the copy would not be a NodeLayer and its Export below would not be reached.
    ZavoLayer* Clone() const override { return new NodeLayer(*this); }
    bool SupportsExportType(int type) override { return type == ET_FBX; }
    void Export(PF_IoStream*, int, PF_Message& options) override
    {
        // The scene arrives as a pointer inside the options message, not through the stream, which
        // this layer ignores. The node has to exist in that scene before the tag and the generic
        // properties can be put on it.
        auto* scene = static_cast<zfbx::FbxScene*>(FbxOptionPointer(options, "FBX_Scene"));
        zfbx::FbxNode* node = zfbx::FbxNode::Create(scene, Name());
        TagFbxObjectAsOrviaStudio(node);
        ExportFBXGenerics(options, node);
    }

protected:
    NodeLayer(const NodeLayer&) = default;
};

// A rig of three chained bones, two drawn children and one action.
std::unique_ptr<ZavoDoc> RiggedDocument()
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->SetEndFrame(12);
    auto* rig = new BoneLayer;
    rig->SetName("rig");
    const char* names[] = {"upper", "lower", "hand"};
    for (int i = 0; i < 3; ++i) {
        // The parent index is i - 1, so upper gets -1 and is the root, lower hangs on bone 0 and
        // hand on bone 1.
        M_Bone* bone = AddTestBone(rig->fSkeleton, names[i], i - 1);
        bone->fLength = 0.5f;
        if (i > 0)
            bone->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0.0f));
    }
    rig->fSkeleton.Bone(1)->fAnimAngle.SetValue(10, 1.0f);
    for (const char* child : {"body", "head"}) {
        auto* layer = new NodeLayer;
        layer->SetName(child);
        rig->AddLayer(layer, false);
    }
    doc->AddLayer(rig);
    // The key set between the two ActivatePose calls goes to the action wave, while the key on
    // bone 1 above belongs to the main timeline. Passing nullptr returns to the main timeline, so
    // the document is not handed out with an action active.
    rig->ActivatePose("wave", true);
    rig->fSkeleton.Bone(0)->fAnimAngle.SetValue(6, 0.5f);
    rig->ActivatePose(nullptr, true);
    return doc;
}

}  // namespace

TEST(ZavoFbxExport, CameraKeysStacksAndTagsReadBack)
{
    TempFolder folder;
    ZavoDoc doc;
    doc.fCameraTrack.Clear(1);  // the new document's one key moves from frame 0 to 1
    doc.fCameraTrack.SetValue(1, PF_Vector3(0, 0, 3.7320509f));
    doc.fCameraTrack.SetValue(24, PF_Vector3(1, 0, 3.7320509f));
    doc.fCameraTrack.SetKeyInterp(24, INTERP_LINEAR, 0.1f, 0.5f);
    auto* layer = new TestLayer;
    layer->SetName("walker");
    doc.AddLayer(layer);
    PF_Message options;
    options.Set("path", (folder / "scene.fbx").c_str());
    PF_MemStream stream;
    stream.OpenWrite(64);
    doc.Export(&stream, ET_FBX, &options);

    const fbx_test::File file = fbx_test::ReadFile(folder / "scene.fbx");
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.version, 7400u);
    EXPECT_EQ(ObjectNames(file, "AnimationStack"), (std::vector<std::string>{"Mainline", "_DummyStack_"}));
    const fbx_test::Node* camera = file.ObjectNamed("Model", "Zavo Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->Property("JQZ_FBX"), nullptr);
    const float fps = doc.Fps();
    // The camera has keys at frames 1 and 24, and the export adds a closing key ten frames after
    // the last one, hence 34.
    const std::vector<int64_t> times = {TicksAt(1.0 / fps), TicksAt(24.0 / fps), TicksAt(34.0 / fps)};
    EXPECT_TRUE(HasCurve(file, times));
    // The closing key holds its value: constant interpolation (flag 0x2), one key of its own.
    for (const fbx_test::Node* curve : file.Find("Objects")->FindAll("AnimationCurve")) {
        // Curves with other key times belong to other channels and are passed over; HasCurve above
        // has already shown that at least one matches.
        if (curve->Find("KeyTime")->values.at(0).integers != times)
            continue;
        const std::vector<int64_t>& flags = curve->Find("KeyAttrFlags")->values.at(0).integers;
        const std::vector<int64_t>& counts = curve->Find("KeyAttrRefCount")->values.at(0).integers;
        ASSERT_FALSE(flags.empty());
        // The mask 0xe keeps the three bits that select constant, linear or cubic interpolation
        // and ignores the tangent flags above them. A count of 1 in the next line means that the
        // last set of attributes covers the closing key alone, so the keys before it keep their
        // own interpolation.
        EXPECT_EQ(flags.back() & 0xe, 0x2);
        EXPECT_EQ(counts.back(), 1);
    }
}

// Turning the preview off for an export must not disturb other threads that draw at the same time.
// The layer's Export runs in the middle of the export, which is where both threads can be
// compared.
TEST(ZavoFbxExport, PreviewModeIsOffOnlyOnTheExportingThread)
{
    // A layer that looks at the switch from the exporting thread and from another one.
    struct Watcher : TestLayer {
        bool SupportsExportType(int type) override { return type == ET_FBX; }
        void Export(PF_IoStream*, int, PF_Message&) override
        {
            fHere = ZavoGlobals::FBXPreviewActive();
            // The second thread is joined before Export returns, so fElsewhere is written while
            // the export is still running and can be read afterwards without a lock.
            std::thread other([this] { fElsewhere = ZavoGlobals::FBXPreviewActive(); });
            other.join();
        }
        // The initial values are the opposite of the expected ones, so the test fails if Export is
        // never called.
        bool fHere = true, fElsewhere = false;
    };
    ZavoGlobals::FBXPreviewMode = true;
    ZavoDoc doc;
    auto* watcher = new Watcher;
    doc.AddLayer(watcher);
    EXPECT_FALSE(ExportDocumentFBX(doc, nullptr, nullptr));  // no path: built, not written
    EXPECT_FALSE(watcher->fHere);
    EXPECT_TRUE(watcher->fElsewhere);
    // Once the export is over, the exporting thread sees the global switch again. The switch is
    // shared by the whole process, so the test turns it off at the end for the tests that follow.
    EXPECT_TRUE(ZavoGlobals::FBXPreviewActive());
    ZavoGlobals::FBXPreviewMode = false;
}

TEST(ZavoFbxExport, TheJobBakesEveryTimelineAndAssimpReadsTheRig)
{
    TempFolder folder;
    std::unique_ptr<ZavoDoc> doc = RiggedDocument();
    ZavoFbxExportJob job(*doc, (folder / "rig.fbx").c_str());
    doc.reset();  // the job works on its own copy
    PF_Error* rawError = nullptr;
    ASSERT_TRUE(job.Run(&rawError));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"rig.fbx"});  // no image folder stays

    const fbx_test::File file = fbx_test::ReadFile(folder / "rig.fbx");
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(ObjectNames(file, "AnimationStack"), (std::vector<std::string>{"Mainline", "wave", "_DummyStack_"}));
    for (const char* node : {"rig", "upper", "lower", "hand", "body", "head", "Zavo Camera"})
        EXPECT_NE(file.ObjectNamed("Model", node), nullptr) << node;

    const char* assimp = "/usr/bin/assimp";
    // The skip ends the test here, but the checks with our own reader have already run, so a
    // machine without the tool still covers the job itself.
    if (access(assimp, X_OK) != 0)
        GTEST_SKIP() << "assimp-utils is not installed";
    bool ok = false;
    const std::string info = RunProgram({assimp, "info", folder / "rig.fbx"}, &ok);
    EXPECT_TRUE(ok) << info;
    for (const char* expected : {"Zavo Camera", "upper", "lower", "hand", "body", "head"})
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
}

namespace {

// A rig of three chained bones holding a filled shape bound to its bones and, inside a
// group, a stroke; one action turns the first bone.
std::unique_ptr<ZavoDoc> DrawnRigDocument()
{
    // Differs from RiggedDocument in holding real drawings, which need meshes, pictures and skins.
    // The body reaches from -0.2 to 1.4 in x, along nearly the whole chain of three bones of
    // length 0.5, and the line sits one level deeper, as a grandchild of the rig.
    auto doc = std::make_unique<ZavoDoc>();
    doc->SetEndFrame(12);
    auto* rig = new BoneLayer;
    rig->SetName("rig");
    const char* names[] = {"upper", "lower", "hand"};
    for (int i = 0; i < 3; ++i) {
        M_Bone* bone = AddTestBone(rig->fSkeleton, names[i], i - 1);
        bone->fLength = 0.5f;
        bone->fStrength = 0.5f;
        if (i > 0)
            bone->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0.0f));
    }
    rig->fSkeleton.Bone(1)->fAnimAngle.SetValue(10, 1.0f);
    doc->AddLayer(rig);
    AddPolygonLayer(rig, nullptr, "body", {{-0.2f, -0.3f}, {1.4f, -0.3f}, {1.4f, 0.3f}, {-0.2f, 0.3f}}, true);
    auto* props = new GroupLayer;
    props->SetName("props");
    rig->AddLayer(props, false);
    AddPolygonLayer(props, nullptr, "line", {{-0.5f, 0.5f}, {0.0f, 0.8f}, {0.5f, 0.5f}}, false, false);
    rig->ActivatePose("wave", true);
    rig->fSkeleton.Bone(0)->fAnimAngle.SetValue(6, 0.5f);
    rig->ActivatePose(nullptr, true);
    return doc;
}

// The models whose name starts with `prefix` followed by "|" and a number.
std::vector<const fbx_test::Node*> NumberedModels(const fbx_test::File& file, const std::string& prefix)
{
    std::vector<const fbx_test::Node*> models;
    for (const fbx_test::Node* n : file.Find("Objects")->FindAll("Model")) {
        const std::string name = fbx_test::ObjectName(*n);
        // The text after the bar must be at least one digit and nothing else: "body|1" counts,
        // "body|x" does not. The length check is needed for "body|", because all_of is true for an
        // empty range. A name such as "body-Patch|1" is not taken for the prefix "body", since the
        // bar must follow directly.
        if (name.rfind(prefix + "|", 0) == 0 && name.size() > prefix.size() + 1 &&
            std::all_of(name.begin() + long(prefix.size()) + 1, name.end(), ::isdigit))
            models.push_back(n);
    }
    return models;
}

}  // namespace

TEST(ZavoFbxExport, TheJobWritesDrawnLayersAsTexturedSkinnedMeshes)
{
    TempFolder folder;
    std::unique_ptr<ZavoDoc> doc = DrawnRigDocument();
    {
        // The same scene written by the document's export into a folder that stays: the
        // pictures the file names are there, and the file carries them whole.
        PF_Message options;
        options.Set("path", (folder / "kept.fbx").c_str());
        // With a picture folder given by the caller, the pictures stay on disk after the export;
        // the job further down chooses its own folder and removes it.
        options.Set("htmlFolderPath", (folder / "kept").c_str());
        PF_MemStream stream;
        stream.OpenWrite(64);
        ASSERT_TRUE(ExportDocumentFBX(*doc, &stream, &options));
        const std::vector<std::string> pictures = EmbeddedPictures(fbx_test::ReadFile(folder / "kept.fbx"));
        EXPECT_EQ(pictures.size(), 2u);
        for (const std::string& path : pictures)
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
        // Cleared away so that the job's result can later be compared with a folder listing of
        // drawn.fbx alone.
        fs::remove_all(folder / "kept");
        fs::remove(folder / "kept.fbx");
    }
    ZavoFbxExportJob job(*doc, (folder / "drawn.fbx").c_str());
    doc.reset();
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"drawn.fbx"});  // no image folder stays

    const fbx_test::File file = fbx_test::ReadFile(folder / "drawn.fbx");
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(ObjectNames(file, "AnimationStack"), (std::vector<std::string>{"Mainline", "wave", "_DummyStack_"}));
    for (const char* layer : {"body", "line"}) {
        const std::vector<const fbx_test::Node*> models = NumberedModels(file, layer);
        // Has to be an ASSERT, since the next line reads the first element.
        ASSERT_EQ(models.size(), 1u) << layer;
        EXPECT_NE(models[0]->Property("JQZ_FBX"), nullptr) << layer;
    }
    // One mesh per drawing. The deformer count of 8 below is two skins plus three bone clusters
    // for each of them: 2 + 2 * 3.
    EXPECT_EQ(file.Find("Objects")->FindAll("Geometry").size(), 2u);
    // Both drawings bend with the bones (the group's through the rig's grandchild
    // binding): a skin with a cluster per bone each.
    EXPECT_EQ(file.Find("Objects")->FindAll("Deformer").size(), 8u);
    EXPECT_EQ(ObjectNames(file, "Material").size(), 2u);
    EXPECT_EQ(ObjectNames(file, "Texture").size(), 2u);
    // The pictures went into a private folder beside the file, now gone, and live on in it.
    const std::vector<std::string> pictures = EmbeddedPictures(file);
    ASSERT_EQ(pictures.size(), 2u);
    for (const std::string& path : pictures) {
        // Going up three times from a picture, through its folder and the private folder around
        // it, must lead to the folder of the exported file.
        EXPECT_EQ(fs::path(path).parent_path().parent_path().parent_path(), fs::path(folder / "drawn.fbx").parent_path());
        EXPECT_FALSE(fs::exists(path));
    }

#ifdef ZAVO_HAVE_ASSIMP
    // The importer owns the scene it returns, so it must stay alive as long as the scene is used.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(folder / "drawn.fbx", aiProcess_ValidateDataStructure);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 2u);
    EXPECT_EQ(scene->mNumTextures, 2u);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        EXPECT_TRUE(mesh->HasTextureCoords(0));
        EXPECT_GT(mesh->mNumFaces, 0u);
        std::vector<std::string> bones;
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
            bones.emplace_back(mesh->mBones[b]->mName.C_Str());
        // Sorted because the order of the bones in a mesh does not matter here, only that both
        // meshes are bound to the same three.
        std::sort(bones.begin(), bones.end());
        EXPECT_EQ(bones, (std::vector<std::string>{"hand", "lower", "upper"})) << mesh->mName.C_Str();
    }
    std::vector<std::string> animations;
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        animations.emplace_back(scene->mAnimations[a]->mName.C_Str());
    // The names are searched for as parts of the animation names, so a prefix added by the
    // importer does no harm.
    for (const char* expected : {"Mainline", "wave"})
        EXPECT_NE(std::find_if(animations.begin(), animations.end(),
                               [&](const std::string& n) { return n.find(expected) != std::string::npos; }),
                  animations.end())
            << expected;
#endif
    const char* assimp = "/usr/bin/assimp";
    if (access(assimp, X_OK) != 0)
        GTEST_SKIP() << "assimp-utils is not installed";
    bool ok = false;
    const std::string info = RunProgram({assimp, "info", folder / "drawn.fbx"}, &ok);
    EXPECT_TRUE(ok) << info;
    for (const char* expected : {"Zavo Camera", "upper", "lower", "hand", "body|", "line|"})
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
}

// A patch only mends a seam in the frames Zavo draws: the scene holds its
// target's mesh and no picture of the patch.
TEST(ZavoFbxExport, PatchLayersStayOutOfTheScene)
{
    TempFolder folder;
    std::unique_ptr<ZavoDoc> doc = DrawnRigDocument();
    auto* rig = static_cast<GroupLayer*>(doc->Layer(0));
    auto* patch = static_cast<PatchLayer*>(PatchLayer::newPatchLayer());
    rig->AddLayer(patch, false);
    patch->SetTargetLayer(rig->LayerByName("body"));
    // Fixes the name that the last check searches for. If the patch were called something else,
    // finding no such model would prove nothing.
    ASSERT_STREQ(patch->RefreshName(), "body-Patch");
    ZavoFbxExportJob job(*doc, (folder / "patched.fbx").c_str());
    doc.reset();
    ASSERT_TRUE(job.Run());
    const fbx_test::File file = fbx_test::ReadFile(folder / "patched.fbx");
    ASSERT_EQ(file.error, "");
    // The two meshes are the body and the line; a patch that was exported as a drawing would add a
    // third.
    EXPECT_EQ(file.Find("Objects")->FindAll("Geometry").size(), 2u);
    EXPECT_TRUE(NumberedModels(file, "body-Patch").empty());
}

// A text changed since the canvas last drew it still reaches the scene as its
// picture: the glyphs are built for the export.
TEST(ZavoFbxExport, ATextJustChangedIsInTheSceneAsItsPicture)
{
    // The font library must be ready before the text parameters are set, as glyphs cannot be built
    // without it.
    ASSERT_TRUE(PF_Font::InitFreeType());
    TempFolder folder;
    ZavoDoc doc;
    auto* text = static_cast<TextLayer*>(TextLayer::newTextLayer());
    doc.AddLayer(text);
    InsertTextParams params = text->TextParams();
    params.FontName = "DejaVu Sans";
    params.Text = "Hi";
    // Nothing draws the document between this change and the export, so the export cannot rely on
    // glyphs left over from a drawing.
    text->SetTextParams(&params);
    PF_Message options;
    options.Set("path", (folder / "text.fbx").c_str());
    options.Set("htmlFolderPath", (folder / "text").c_str());
    PF_MemStream stream;
    stream.OpenWrite(64);
    ASSERT_TRUE(ExportDocumentFBX(doc, &stream, &options));
    const std::vector<std::string> pictures = EmbeddedPictures(fbx_test::ReadFile(folder / "text.fbx"));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(pictures[0])) << pictures[0];
}

TEST(ZavoFbxExport, BakedEasedKeysReachTheFileAsOneKeyPerFrame)
{
    TempFolder folder;
    ZavoDoc doc;
    doc.SetEndFrame(12);
    auto* layer = new NodeLayer;
    layer->SetName("spinner");
    layer->fRotationZ.SetValue(0, 0.0f);
    layer->fRotationZ.SetValue(10, 1.0f);
    layer->fRotationZ.SetKeyInterp(0, INTERP_EASE, 0.1f, 0.5f);
    layer->fRotationZ.SetKeyInterp(10, INTERP_EASE, 0.1f, 0.5f);
    doc.AddLayer(layer);
    ZavoFbxExportJob job(doc, (folder / "spin.fbx").c_str());
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(layer->fRotationZ.CountKeys(), 2);  // the source document is not baked

    // Frames 0 to 12 give 13 keys, since the bake runs on to the document's end frame although the
    // last eased key is at frame 10. The closing key follows ten frames after the last baked one,
    // at 22, so the curve has 14 keys in total.
    std::vector<int64_t> everyFrame;
    for (int f = 0; f <= 12; ++f)
        everyFrame.push_back(TicksAt(double(f) / doc.Fps()));
    everyFrame.push_back(TicksAt(22.0 / doc.Fps()));
    EXPECT_TRUE(HasCurve(fbx_test::ReadFile(folder / "spin.fbx"), everyFrame));
}

TEST(ZavoFbxExport, FailuresLeaveNoFileAndKeepTheOldOne)
{
    TempFolder folder;
    std::unique_ptr<ZavoDoc> doc = RiggedDocument();
    {
        SCOPED_TRACE("missing folder");
        ZavoFbxExportJob job(*doc, (folder / "missing/rig.fbx").c_str());
        PF_Error* raw = nullptr;
        EXPECT_FALSE(job.Run(&raw));
        // Run hands over an error object that the caller has to delete, so the raw pointer is
        // wrapped as soon as it is filled.
        std::unique_ptr<PF_Error> error(raw);
        ASSERT_NE(error, nullptr);
        // A failed export must not create the missing folder on the way.
        EXPECT_FALSE(fs::exists(folder / "missing"));
    }
    {
        // Renamed over a pipe, the file would take the pipe's place.
        SCOPED_TRACE("a pipe");
        // The job has to detect the pipe and refuse it: the pipe must still be a pipe afterwards,
        // and the reason must say that the target is not a file.
        ASSERT_EQ(mkfifo((folder / "pipe.fbx").c_str(), 0600), 0);
        ZavoFbxExportJob job(*doc, (folder / "pipe.fbx").c_str());
        PF_Error* raw = nullptr;
        EXPECT_FALSE(job.Run(&raw));
        std::unique_ptr<PF_Error> error(raw);
        ASSERT_NE(error, nullptr);
        EXPECT_NE(std::string(error->Reason().Buffer()).find("not a file"), std::string::npos);
        EXPECT_TRUE(fs::is_fifo(folder / "pipe.fbx"));
        // Removed so that the listing at the end of the test shows nothing but rig.fbx.
        fs::remove(folder / "pipe.fbx");
    }
    {
        SCOPED_TRACE("full disk");
        const std::string target = folder / "rig.fbx";
        std::ofstream(target) << "previous export";
        ZavoFbxExportJob job(*doc, target.c_str());
        PF_Error* raw = nullptr;
        bool ran = false;
        {
            // Holds the file size limit for the run alone, so that the checks below are free to
            // write. With 512 bytes the scene cannot be written in full, which stands in for a
            // full disk.
            const FileSizeLimit limit(512);
            ran = job.Run(&raw);
        }
        std::unique_ptr<PF_Error> error(raw);
        EXPECT_FALSE(ran);
        ASSERT_NE(error, nullptr);
        // The message must name the file the user asked for, not just a temporary one.
        EXPECT_NE(std::string(error->Reason().Buffer()).find("rig.fbx"), std::string::npos);
        EXPECT_EQ(ReadText(target), "previous export");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"rig.fbx"});  // no temporary file or folder
    }
}

namespace {

// A layer that hands each frame it is brought to to `seen`, which its copies share.
class FrameWatchingLayer : public NodeLayer {
public:
    // Copies take over the pointer, not the function, so the layers in the job's own document
    // report to the same place. The function must therefore outlive the document and the job; the
    // test declares it before both.
    explicit FrameWatchingLayer(std::function<void(int)>* seen) : fSeen(seen) {}
    ZavoLayer* Clone() const override { return new FrameWatchingLayer(*this); }
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override
    {
        (*fSeen)(frame);
        NodeLayer::SetCurFrame(frame, keepValues, muted);
    }

private:
    FrameWatchingLayer(const FrameWatchingLayer&) = default;
    std::function<void(int)>* fSeen;
};

}  // namespace

// Baking stops at the farthest frame renders reach, and the closing key of a key at
// the last frame there is falls on that key rather than wrapping to the other end.
TEST(ZavoFbxExport, AKeyAtTheLastFrameThereIsBakesUpToTheFarthestFrame)
{
    constexpr int kLast = std::numeric_limits<int>::max();
    TempFolder folder;
    int farthest = 0;
    std::function<void(int)> seen = [&](int frame) { farthest = std::max(farthest, frame); };
    ZavoDoc doc;
    doc.SetEndFrame(kLast);
    doc.AddLayer(new FrameWatchingLayer(&seen));
    auto* rig = new BoneLayer;
    rig->SetName("rig");
    AddTestBone(rig->fSkeleton, "arm", -1)->fAnimAngle.SetValue(kLast, 1.0f);
    doc.AddLayer(rig);
    ZavoFbxExportJob job(doc, (folder / "far.fbx").c_str());
    ASSERT_TRUE(job.Run());
    // The end frame and the key lie at the largest int, and baking one frame after another up to
    // there would take far too long. The bake must get exactly as far as the bound, neither
    // stopping early nor passing it, and progress must still end at 1.
    EXPECT_EQ(farthest, ZavoDoc::kFarthestBakedFrame);
    EXPECT_EQ(job.Progress(), 1.0f);

    // The usual closing key ten frames later would overflow an int here. It falls on the last key
    // instead, so the curve has two times, 0 and the last frame.
    const int64_t last = TicksAt(double(kLast) / doc.Fps());
    EXPECT_TRUE(HasCurve(fbx_test::ReadFile(folder / "far.fbx"), {0, last}));
}

namespace {

// A layer that cancels the export job that bakes it on reaching a frame.
class CancellingLayer : public NodeLayer {
public:
    // Takes the address of a job pointer because the layer has to be in the document before the
    // job, which copies that document, can be built. Copies of the layer share the variable and
    // see the job once it is filled in.
    CancellingLayer(ZavoFbxExportJob** job, int frame) : fJob(job), fFrame(frame) {}
    ZavoLayer* Clone() const override { return new CancellingLayer(*this); }
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override
    {
        // The null check covers frame changes that happen before the job exists. The base call
        // still runs after a cancel, so the layer reaches the frame normally and it is left to the
        // job to stop.
        if (frame == fFrame && *fJob)
            (*fJob)->Cancel();
        NodeLayer::SetCurFrame(frame, keepValues, muted);
    }

private:
    CancellingLayer(const CancellingLayer&) = default;
    ZavoFbxExportJob** fJob;  // the job under test, set once it exists
    int fFrame;
};

}  // namespace

TEST(ZavoFbxExport, ACancelledExportStopsBakingAndKeepsTheOldFile)
{
    TempFolder folder;
    const std::string target = folder / "far.fbx";
    std::ofstream(target) << "previous export";
    ZavoFbxExportJob* running = nullptr;
    ZavoDoc doc;
    doc.SetEndFrame(std::numeric_limits<int>::max());
    doc.AddLayer(new CancellingLayer(&running, 1000));
    ZavoFbxExportJob job(doc, target.c_str());
    // Set after the job has been constructed and before Run, which is when the layer's copy inside
    // the job starts to need it.
    running = &job;
    PF_Error* raw = nullptr;
    EXPECT_FALSE(job.Run(&raw));
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    // A cancel has its own error code, so a caller can tell it from a real failure.
    EXPECT_EQ(error->Code(), ZavoFbxExportJob::kErrCancelled);
    EXPECT_GT(job.Progress(), 0.0f);
    // Cancelled at frame 1000, the job must stop close to that point; a bake that ran on to its
    // bound would leave the progress far above one hundredth.
    EXPECT_LT(job.Progress(), 0.01f);
    EXPECT_EQ(ReadText(target), "previous export");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"far.fbx"});  // no temporary file or folder
}

namespace {

// The error sink is a plain function pointer and cannot carry state, so the collected lines live
// in a static that the sink and the test both reach through this function.
std::vector<std::string>& ConsoleErrors()
{
    static std::vector<std::string> lines;
    return lines;
}

// A null text is stored as an empty line, since building a std::string from a null pointer is
// undefined.
void CollectConsoleError(const char* text) { ConsoleErrors().emplace_back(text ? text : ""); }

}  // namespace

TEST(ZavoFbxExport, ADocumentWithoutLayersExportsTheMainTimelineOnly)
{
    TempFolder folder;
    ZavoDoc doc;
    ZavoFbxExportJob job(doc, (folder / "empty.fbx").c_str());
    // The list is shared by the whole process, so it is emptied before it is used.
    ConsoleErrors().clear();
    const ZavoConsole::ErrorSink previous = ZavoConsole::SetErrorSink(CollectConsoleError);
    const bool written = job.Run();
    // The previous sink is put back before the first ASSERT, so a failure cannot leave the
    // collecting one installed for later tests.
    ZavoConsole::SetErrorSink(previous);
    ASSERT_TRUE(written);
    // An empty document makes the export ask for a layer that does not exist, which is reported
    // exactly once and does not stop the file from being written. Any further console error fails
    // the test.
    EXPECT_EQ(ConsoleErrors(), (std::vector<std::string>{"ZavoDoc:Layer - out of range"}));
    const fbx_test::File file = fbx_test::ReadFile(folder / "empty.fbx");
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(ObjectNames(file, "AnimationStack"), (std::vector<std::string>{"Mainline", "_DummyStack_"}));
}
