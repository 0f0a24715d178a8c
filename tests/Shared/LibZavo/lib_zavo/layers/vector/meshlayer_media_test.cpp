// A vector layer's media (textures and its shapes' effect files) and its SWF test.
#include "meshlayer.h"

#include "grouplayer.h"
#include "m_brush.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "pf_message.h"
#include "pf_stringlist.h"
#include "ss_texture2.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each object owns its own temporary directory and deletes it with everything inside when it goes
// out of scope, so one test can hold several at once and a failed assertion still leaves nothing
// behind.
class Folder {
public:
    Folder()
    {
        // mkdtemp overwrites the six trailing X characters in place with a unique suffix, so this
        // has to be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/zavo-meshmedia-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    std::string fPath;
};

// A shape without edges whose own style holds an image texture of `path`.
void AddTexturedShape(MeshLayer& layer, const std::string& path)
{
    auto* shape = new M_Shape(0);
    shape->fMesh = &layer.fMesh;
    auto* effect = new SS_Texture2();
    effect->SetPath(path.c_str());
    shape->fMyStyle.fFillStyle = effect;
    layer.fMesh.TakeShape(shape);
}

// Flattens each message to one "type value" string, so that nesting and order can be compared as a
// plain list. Leaves show their file path, the start and end markers their layer type.
std::vector<std::string> Nodes(const std::vector<PF_Message>& list)
{
    std::vector<std::string> out;
    for (const PF_Message& m : list) {
        std::string node = m.FindText("NodeType");
        if (node == "Leaf")
            node += std::string(" ") + m.FindText("FilePath");
        else
            node += std::string(" ") + m.FindText("LayerType");
        out.push_back(node);
    }
    return out;
}

}  // namespace

TEST(MeshLayerMedia, DescriptorsNestTheBaseBranchThenEffectsThenTextures)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    std::vector<PF_Message> list;
    // A null list must be accepted; the call with a real list right after it still has to yield
    // the complete bracket structure.
    layer->GatherMediaFileDescriptors(nullptr);
    layer->GatherMediaFileDescriptors(&list);
    // Even without media both pairs of markers appear: the inner pair opens and closes at once,
    // inside the outer one.
    EXPECT_EQ(Nodes(list), (std::vector<std::string>{"LStart 1", "LStart 0", "LEnd 0", "LEnd 1"}));

    list.clear();
    // The leaves come after the inner pair has closed but before the outer one does: first the
    // shape's effect, then the fill texture, then the line texture.
    AddTexturedShape(*layer, "/m/clip.mov");
    layer->SetFillTexture("/t/fill.png");
    layer->SetLineTexture("/t/line.png");
    layer->GatherMediaFileDescriptors(&list);
    EXPECT_EQ(Nodes(list), (std::vector<std::string>{"LStart 1", "LStart 0", "LEnd 0", "Leaf /m/clip.mov",
                                                     "Leaf /t/fill.png", "Leaf /t/line.png", "LEnd 1"}));
}

TEST(MeshLayerMedia, GatheringCopiesWhatNoSkipFolderHoldsAndDropsTheAccess)
{
    Folder source, skipped, gathered;
    // Each stream is a temporary that dies at the end of its statement, so the file is flushed and
    // closed before anything tries to copy it.
    std::ofstream(source / "line.png") << "line";
    std::ofstream(skipped / "fill.png") << "fill";
    std::ofstream(source / "clip.mov") << "clip";
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    layer->SetFillTexture((skipped / "fill.png").c_str());
    layer->SetLineTexture((source / "line.png").c_str());
    AddTexturedShape(*layer, source / "clip.mov");
    const std::vector<PF_Path> keep{PF_Path((skipped.fPath + "/").c_str())};
    EXPECT_TRUE(layer->GatherMediaFiles(gathered.fPath.c_str(), keep, true));
    // The fill texture lies in the skip folder and keeps its absolute path. The other two files
    // are copied, and their paths become relative to the target folder, under Images for the
    // picture and Movies for the clip.
    EXPECT_STREQ(layer->FillTexture(), (skipped / "fill.png").c_str());
    EXPECT_STREQ(layer->LineTexture(), "Images/line.png");
    EXPECT_TRUE(fs::exists(gathered / "Images/line.png"));
    EXPECT_FALSE(fs::exists(gathered / "Images/fill.png"));
    EXPECT_TRUE(fs::exists(gathered / "Movies/clip.mov"));
    EXPECT_STREQ(layer->fMesh.fShapes[0]->fMyStyle.fFillStyle->Path(nullptr), "Movies/clip.mov");

    // A texture that cannot be copied keeps its path, and the gathering says so.
    Folder blocked;
    // A plain file takes the name of the folder the images would go into, so the folder can't be
    // created and the copy has to fail.
    std::ofstream(blocked / "Images") << "in the way";
    // The first gathering left a relative path here, so the absolute one is set again to give the
    // second run a real source file.
    layer->SetLineTexture((source / "line.png").c_str());
    EXPECT_FALSE(layer->GatherMediaFiles(blocked.fPath.c_str(), {}, true));
    EXPECT_STREQ(layer->LineTexture(), (source / "line.png").c_str());
}

TEST(MeshLayerMedia, OutsideFolderAndMediaLists)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    EXPECT_FALSE(layer->ReferencesMediaOutsideDir("/a/b"));
    layer->SetFillTexture("/a/bc/tex.png");  // a sibling whose name extends the folder's
    EXPECT_TRUE(layer->ReferencesMediaOutsideDir("/a/b"));
    layer->SetFillTexture("/a/b/tex.png");
    EXPECT_FALSE(layer->ReferencesMediaOutsideDir("/a/b"));
    // The fill texture is inside the folder by now, so only the shape's effect can turn the answer
    // to true.
    AddTexturedShape(*layer, "/a/bc/clip.mov");
    EXPECT_TRUE(layer->ReferencesMediaOutsideDir("/a/b"));

    PF_StringList used;
    layer->SetLineTexture("/a/b/a-line.png");
    layer->GetAllMediaUsed(&used);
    // The list is expected in path order, not in the order the media were set: "/a/b/" sorts
    // before "/a/bc/" because the slash comes before "c".
    ASSERT_EQ(used.Count(), 3);
    EXPECT_STREQ(used[0], "/a/b/a-line.png");
    EXPECT_STREQ(used[1], "/a/b/tex.png");
    EXPECT_STREQ(used[2], "/a/bc/clip.mov");
    EXPECT_TRUE(layer->IsMissingMedia());  // the effect's movie does not exist
}

TEST(MeshLayerSWF, AThousandPointsPassAndOneMoreDoesNot)
{
    // The limit is inclusive: 1000 points pass, 1001 do not. Each count gets a new layer, and the
    // cache must hold the same answer as 1 or 0.
    for (const int points : {1000, 1001}) {
        MeshLayer layer;
        for (int i = 0; i < points; ++i) {
            auto* p = new M_Point(0);
            p->fParent = -1;
            layer.fMesh.TakePoint(p);
        }
        EXPECT_EQ(layer.OptimizedForSWF(), points == 1000) << points;
        EXPECT_EQ(layer.fOptimizedForSWFCache, points == 1000 ? 1 : 0);
    }
}

TEST(MeshLayerSWF, UnevenScaleCountsOnlyWhenKeyed)
{
    MeshLayer layer;
    layer.fScale.SetValue(0, PF_Vector3(2.0f, 1.0f, 1.0f));
    EXPECT_TRUE(layer.OptimizedForSWF());
    // The second key repeats the value of the first, so the scale never changes over time; having
    // a key past frame 0 is enough. The same layer answered true just before, so that cached
    // result must not be returned again.
    layer.fScale.SetValue(10, PF_Vector3(2.0f, 1.0f, 1.0f));
    EXPECT_FALSE(layer.OptimizedForSWF());
    layer.f3DMode = 1;
    EXPECT_FALSE(layer.OptimizedForSWF());
}

// The keys that count are those of the action the layer is editing: an action
// with nothing keyed leaves the layer plain, one keyed does not.
TEST(MeshLayerSWF, KeysOfTheEditedActionCount)
{
    // Lambdas without captures convert to plain function pointers, which lets each row carry its
    // own edit.
    const struct {
        const char* what;
        void (*key)(MeshLayer&);
        bool plain;
    } cases[] = {
        {"nothing keyed", [](MeshLayer&) {}, true},
        {"point motion", [](MeshLayer& l) { l.fMesh.Point(0)->fAnimPos.SetValue(10, PF_Vector2(1.0f, 0.0f)); }, false},
        {"uneven scale", [](MeshLayer& l) { l.fScale.SetValue(10, PF_Vector3(2.0f, 1.0f, 1.0f)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshLayer layer;
        auto* point = new M_Point(0);
        point->fParent = -1;
        layer.fMesh.TakePoint(point);
        // The action has to be active before the row's edit runs, so that the keys land in it and
        // not in the layer's main timeline.
        layer.ActivatePose("walk", true);
        c.key(layer);
        EXPECT_EQ(layer.OptimizedForSWF(), c.plain);
    }
}

namespace {

// Counts the brush textures alive; every one made is a holder to give back.
struct CountedTextures {
    static inline int live = 0;
    static bool ContextIsCurrent() { return true; }
    // The image pointer itself serves as the texture handle. It is non-null and these functions
    // never dereference it, so the test needs no OpenGL context.
    static PF_TextureObject* Load(const PF_image* image)
    {
        ++live;
        return reinterpret_cast<PF_TextureObject*>(const_cast<PF_image*>(image));
    }
    static void Release(PF_TextureObject*) { --live; }
    static bool IsValid(const PF_TextureObject*) { return true; }
};

}  // namespace

// Letting go of the document's OpenGL resources reaches the brush textures of
// the shapes of a vector layer inside a group, and those of the document styles.
TEST(MeshLayerMedia, ReleasingTexturesReachesNestedBrushesAndDocumentStyles)
{
    M_Brush brush("/nonexistent/Dab.png", 0);  // a solid dab
    ZavoGlobals::BrushList.Add(&brush);
    const M_BrushTextureMaker maker = {CountedTextures::ContextIsCurrent, CountedTextures::Load,
                                       CountedTextures::Release, CountedTextures::IsValid};
    M_Style::SetBrushTextureMaker(&maker);
    {
        // The inner scope destroys the document, with its layers and styles, while the maker and
        // the brush are still registered.
        ZavoDoc doc;
        auto* group = new GroupLayer;
        auto* layer = new MeshLayer;
        doc.AddLayer(group);
        group->AddLayer(layer);
        AddTexturedShape(*layer, "/a/b/tex.png");
        // A reference, not a copy, so the checks below see the style that the nested shape really
        // uses.
        M_Style& own = layer->fMesh.fShapes[0]->fMyStyle;
        auto* shared = new M_Style(0);
        doc.AddStyle(shared);
        for (M_Style* style : {&own, shared}) {
            style->fBrushName = "Dab.png";
            style->UpdateBrush(true);
            ASSERT_NE(style->fBrushTexture, nullptr);
        }
        // One texture for each style: one reached through group, layer and shape, the other
        // through the document's style list.
        ASSERT_EQ(CountedTextures::live, 2);

        doc.ReleaseGPUTextures();
        // The count shows that both textures were given back, and the null pointers that no style
        // still holds a released one.
        EXPECT_EQ(CountedTextures::live, 0);
        EXPECT_EQ(own.fBrushTexture, nullptr);
        EXPECT_EQ(shared->fBrushTexture, nullptr);
    }
    // The maker and the brush are locals of this test, so both global registrations must end here
    // or they would dangle for the tests that follow.
    M_Style::SetBrushTextureMaker(nullptr);
    ZavoGlobals::BrushList.RemoveAt(0);
}
