// A vector layer's SVG export: paths per shape, the layer's group, opacity,
// switched-off edges, group masks, and names that must not break the XML.
#include "grouplayer.h"
#include "layertestsupport.h"
#include "meshrendersupport.h"
#include "particlelayer.h"
#include "pf_font.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "ss_gradient2.h"
#include "textlayer.h"
#include "zavoexportformat.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>

namespace {

// ExportSVG passes this number to each layer as the export type; the last checks on
// SupportsExportType use the same 7 as a literal.
constexpr int kSVG = 7;

// Every top-level layer's export, as the document writes it.
std::string ExportSVG(ZavoDoc& doc)
{
    // The result is a bare run of elements with no <svg> root, which is why ExpectWellFormed has
    // to wrap it. Only the root's direct children are asked to export here, so whatever lies
    // inside a group appears only if the group writes it.
    PF_MemStream stream;
    stream.OpenWrite(256);
    PF_Message message;
    for (int i = 0; i < doc.Root()->CountLayers(); ++i)
        doc.Root()->Layer(i)->Export(&stream, kSVG, message);
    // The length comes from the stream, so the text does not depend on a terminating zero in the
    // buffer.
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too. Matches
    // are plain substrings: "<g" would also count any other tag starting with g, hence the longer
    // "<g id=" where groups are counted exactly.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A filled, outlined square on a closed curve of four corners.
M_Shape* AddSquare(MeshScene& scene, float x, float y, float size)
{
    // The corners run from (x, y) along the x axis first, so curve segment 0 joins corners 0 and
    // 1, and segment 3 closes the square back to corner 0. The tests on path starts and missing
    // edges depend on this order.
    const int c = scene.AddCurve({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, true, 0.0f);
    M_Shape* shape = scene.AddShape({c}, true, true);
    // 200, 40, 40 is c8, 28, 28 in hexadecimal, the fill colour the first test looks for.
    SetFill(shape, rgb_color{200, 40, 40, 255});
    SetLine(shape, rgb_color{0, 0, 0, 255}, 0.01f);
    return shape;
}

// Adds another vector layer to the scene's document and makes the scene draw on it.
MeshLayer* AddLayer(MeshScene& scene, const char* name, GroupLayer* group = nullptr)
{
    auto* layer = new MeshLayer();
    layer->fName = name;
    if (group)
        group->AddLayer(layer);
    else
        scene.doc.AddLayer(layer);
    // AddSquare draws through the scene, so squares added after this call land on the new layer
    // until scene.layer is changed again.
    scene.layer = layer;
    return layer;
}

// Well-formed once wrapped in an <svg> element: xmllint when present.
void ExpectWellFormed(const std::string& body)
{
    // The skip leaves only this helper, not the test that called it: the caller's later checks
    // still run, and the test is reported as skipped unless one of them fails.
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    // A writable array rather than a string literal, because mkstemp replaces the X characters in
    // place with the name it chose.
    char path[] = "/tmp/zavo-svg-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file. The wrapper gives several top-level elements the single root that
    // XML demands.
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\">\n" << body << "</svg>\n";
    EXPECT_EQ(std::system((std::string("xmllint --noout '") + path + "'").c_str()), 0) << body;
    std::remove(path);
}

bool HasProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

// A private folder, removed with its files.
struct ScratchDir {
    // mkdtemp fills in the pattern and creates the folder; if it fails, path stays empty.
    ScratchDir()
    {
        char pattern[] = "/tmp/zavo-svg-render-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
    }
    // Being a destructor, this also cleans up when an ASSERT leaves the test early.
    ~ScratchDir() { (void)std::system(("rm -rf '" + path + "'").c_str()); }
    // The slash binds tighter than plus, so "'" + dir / "a.png" + "'" first builds the full path
    // and then puts the quotes round it. The shell commands below rely on that.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// The document's frame 0 as the renderer writes it to a PNG file.
bool RenderPNG(ZavoDoc& doc, const ScratchDir& dir)
{
    // The options and the target image are handed over by address, so both are declared before the
    // manager and outlive it.
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &doc;
    PF_BaseImage target;
    if (target.Initialize(doc.fWidth, doc.fHeight, 32) != 0)
        return false;
    options.targetImage = &target;
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.savePath = PF_Path((dir / "render.png").c_str());
    // With start and end equal, one frame is written. Its number is added to the name: render.png
    // becomes render_00000.png, the file the caller reads, which leaves render.png free for the
    // flattened copy.
    options.startFrame = 0;
    options.endFrame = 0;
    ZavoRenderMgr manager;
    manager.SetOptions(&options);
    // Tick does the work piece by piece and returns false when there is no more to do; the bound
    // keeps a render that never ends from hanging the test.
    for (int i = 0; i < 10000 && manager.Tick(); ++i) {
    }
    return !manager.Failed();
}

// A blue square under a group that shows its red square only inside its
// mask, a square over the left part of the frame; every shape named alike.
void BuildHideAllScene(MeshScene& scene, int masking)
{
    auto square = [&scene](float x, float y, float size, rgb_color fill) {
        M_Shape* shape = AddSquare(scene, x, y, size);
        shape->fName = "shape";
        shape->fHasOutline = false;
        SetFill(shape, fill);
    };
    // Drawn on the scene's first layer before the group is added, so the blue square lies beneath
    // it.
    square(-1.2f, -0.8f, 1.6f, rgb_color{30, 60, 220, 255});
    auto* group = new GroupLayer();
    group->fName = "masked";
    group->SetGroupMask(GroupLayer::GROUP_MASK_HIDE_ALL);
    scene.doc.AddLayer(group);
    // Both children share the group's name, so the export has to tell apart three identical layer
    // names when it makes ids.
    AddLayer(scene, "masked", group);
    AddLayer(scene, "masked", group);
    // The mask is chosen by depth, not by the order of the AddLayer calls, so that the lowest
    // child masks the one above it.
    auto* mask = static_cast<MeshLayer*>(group->LayerByDepth(0));
    auto* content = static_cast<MeshLayer*>(group->LayerByDepth(1));
    mask->fMasking = masking;
    content->fMasking = MM_MASKED;
    // AddLayer left the scene on the layer added last, so the target is set explicitly before each
    // square.
    scene.layer = mask;
    square(-1.3f, -0.7f, 1.0f, rgb_color{250, 250, 250, 255});
    scene.layer = content;
    // The red square spans -0.9 to 0.9 both ways and the mask -1.3 to -0.3 by -0.7 to 0.3, so red
    // may show only from -0.9 to -0.3 across and -0.7 to 0.3 up.
    square(-0.9f, -0.9f, 1.8f, rgb_color{200, 40, 40, 255});
}

}  // namespace

TEST(MeshLayerSVG, OneLayerWritesItsPathsWithoutAGroupAndTwoLayersGroupEach)
{
    MeshScene scene;
    // One unit is 240 pixels, half the frame's height, and y runs downwards in SVG. The first
    // corner (-0.5, -0.5) therefore lands at 320 - 120 = 200 and 240 + 120 = 360, where the path
    // must start.
    AddSquare(scene, -0.5f, -0.5f, 1.0f);
    const std::string one = ExportSVG(scene.doc);
    EXPECT_EQ(Count(one, "<g"), 0) << one;
    EXPECT_EQ(Count(one, "<path"), 1);
    // Filled and outlined with every edge drawn: one path with both.
    EXPECT_NE(one.find("fill=\"#c82828\" fill-rule=\"evenodd\""), std::string::npos) << one;
    EXPECT_NE(one.find("stroke=\"#000000\""), std::string::npos);
    EXPECT_NE(one.find("Z\""), std::string::npos);
    // (-0.5, 0.5) of a 640 x 480 frame: x = 320 - 120, y = 240 - 120.
    EXPECT_NE(one.find("M 200.000 360.000 "), std::string::npos) << one;

    // The same document is exported again with one layer more, so the first layer, which had no
    // group before, must now have one too.
    AddLayer(scene, "second");
    AddSquare(scene, 0.0f, 0.0f, 0.5f);
    const std::string two = ExportSVG(scene.doc);
    EXPECT_EQ(Count(two, "<g id="), 2);
    EXPECT_EQ(Count(two, "</g>"), 2);
    ExpectWellFormed(two);
}

TEST(MeshLayerSVG, ASwitchedOffEdgeIsWrittenAsAFillAndAnOpenOutline)
{
    MeshScene scene;
    M_Shape* shape = AddSquare(scene, -0.5f, -0.5f, 1.0f);
    (void)shape;
    // A closed curve of four points has segments 0 to 3; this hides the edge between corners 1 and
    // 2.
    scene.Mesh().Curve(0)->SetSegmentOn(1, false);
    const std::string text = ExportSVG(scene.doc);
    ASSERT_EQ(Count(text, "<path"), 2) << text;
    // Each path ends its line, so the first newline parts the two. The fill must come first, as
    // the outline is painted over it.
    const std::string fill = text.substr(0, text.find('\n'));
    const std::string outline = text.substr(text.find('\n') + 1);
    EXPECT_NE(fill.find("stroke=\"none\""), std::string::npos);
    EXPECT_NE(fill.find("Z\""), std::string::npos);
    EXPECT_NE(outline.find("fill=\"none\""), std::string::npos);
    EXPECT_EQ(outline.find("Z\""), std::string::npos);
    // The outline restarts after the missing segment.
    EXPECT_EQ(Count(outline, "M "), 2) << outline;
    // Segment 0 follows the first move, segments 2 and 3 the second: three curves in all.
    EXPECT_EQ(Count(outline, "C "), 3);
}

TEST(MeshLayerSVG, HalfOpacityHalvesTheAlphas)
{
    MeshScene scene;
    AddSquare(scene, -0.5f, -0.5f, 1.0f);
    scene.layer->fAlpha.SetValue(0, 0.5f);
    // The opacity is a key on frame 0, so the document is set to that frame after the key is
    // changed and before the export.
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    const std::string text = ExportSVG(scene.doc);
    // 255 x 0.5 = 127.5, rounded to 128: 128 / 255.
    EXPECT_NE(text.find("fill-opacity=\"0.501961\""), std::string::npos) << text;
    // Fill and line were both fully opaque, so the same halved value is expected for each.
    EXPECT_NE(text.find("stroke-opacity=\"0.501961\""), std::string::npos);
}

TEST(MeshLayerSVG, AnInvisibleMaskWritesOnlyItsClipPathAndTheOthersReferToIt)
{
    for (const int masking : {MM_ADD_MASK_INVIS, MM_ADD_MASK}) {
        SCOPED_TRACE(masking);
        MeshScene scene;
        auto* group = new GroupLayer();
        group->fName = "masked group";
        group->SetGroupMask(GroupLayer::GROUP_MASK_HIDE_ALL);
        scene.doc.AddLayer(group);
        MeshLayer* mask = AddLayer(scene, "mask", group);
        mask->fMasking = masking;
        AddSquare(scene, -0.5f, -0.5f, 1.0f);
        MeshLayer* content = AddLayer(scene, "content", group);
        AddSquare(scene, 0.0f, 0.0f, 1.0f);
        // The mask has to be the lowest child. If the group orders its children the other way, the
        // modes and the pointers change places; the squares can stay, since each layer holds one
        // and only the counts matter.
        if (group->LayerByDepth(0) != mask) {
            std::swap(mask->fMasking, content->fMasking);
            std::swap(mask, content);
        }
        const std::string text = ExportSVG(scene.doc);
        // Cutting at the first closing tag leaves the clip path's definition and what precedes it,
        // which must hold just the mask's one path.
        const std::string maskText = text.substr(0, text.find("</clipPath>"));
        EXPECT_EQ(Count(text, "<clipPath id="), 1) << text;
        EXPECT_EQ(Count(maskText, "<path"), 1);
        // The content refers to the clip path by the id it was given.
        std::smatch id;
        // An assertion, because the next check reads the captured id.
        ASSERT_TRUE(std::regex_search(text, id, std::regex("<clipPath id=\"([^\"]+)\"")));
        EXPECT_GE(Count(text, "clip-path=\"url(#" + id[1].str() + ")\""), 1) << text;
        // An invisible mask gives two paths, one in the clip path and one for the content. A
        // visible mask is also drawn as a shape of its own, which makes three.
        EXPECT_EQ(Count(text, "<path"), masking == MM_ADD_MASK_INVIS ? 2 : 3) << text;
        ExpectWellFormed(text);
    }
}

TEST(MeshLayerSVG, NamesWithMarkupAndSameNamedLayersKeepTheXMLValidAndIdsUnique)
{
    MeshScene scene;
    // The name holds the characters that would break an attribute or open a tag if written raw,
    // and spaces, which an id may not contain.
    scene.layer->fName = "a <b> & \"c\"";
    for (int layer = 0; layer < 2; ++layer) {
        if (layer == 1)
            AddLayer(scene, "a <b> & \"c\"");
        M_Shape* shape = AddSquare(scene, -0.5f + layer * 0.2f, -0.5f, 0.5f);
        shape->fName = "shape \"one\" <&>";
        auto* gradient = new SS_Gradient2();
        shape->fMyStyle.fFillStyle = gradient;
    }
    const std::string text = ExportSVG(scene.doc);
    if (std::getenv("ZAVO_SHOW_SVG"))
        std::printf("%s", text.c_str());
    ExpectWellFormed(text);
    std::set<std::string> ids;
    // Kept in a named variable, as is the text, because the regex iterator refers to both
    // throughout the loop.
    const std::regex idPattern("id=\"([^\"]*)\"");
    int total = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), idPattern); it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[1].str();
        // Stricter than XML requires: an ASCII letter or underscore first, then letters, digits,
        // underscores, dots or hyphens.
        EXPECT_TRUE(std::regex_match(id, std::regex("[A-Za-z_][A-Za-z0-9_.-]*"))) << id;
        ids.insert(id);
        ++total;
    }
    // The set drops repeats while total counts every id, so the two are equal only if no id occurs
    // twice.
    EXPECT_EQ(static_cast<int>(ids.size()), total) << text;
    // Each gradient is referred to by the id it was defined with.
    for (const std::string& id : ids)
        if (text.find("<linearGradient id=\"" + id + "\"") != std::string::npos) {
            // Two shapes with the same name each have a gradient. Were they given one id between
            // them, it would be referred to twice and fail here.
            EXPECT_EQ(Count(text, "url(#" + id + ")"), 1) << id;
        }
}

TEST(MeshLayerSVG, HiddenEditOnlyAndEmptyLayersWriteNothing)
{
    // Case 0 is hidden, case 1 edit-only and case 2 has no shape. Only one condition holds in
    // each, so each must suppress the output by itself.
    for (int c = 0; c < 3; ++c) {
        MeshScene scene;
        if (c != 2)
            AddSquare(scene, -0.5f, -0.5f, 1.0f);
        scene.layer->fVisible = c != 0;
        scene.layer->fEditOnly = c == 1;
        // Exactly empty: not even an empty group may be written.
        EXPECT_EQ(ExportSVG(scene.doc), "") << c;
    }
    // This layer belongs to no document, so the answer must not depend on one.
    MeshLayer layer;
    EXPECT_TRUE(layer.SupportsExportType(7));
    EXPECT_TRUE(layer.SupportsExportType(6));
    EXPECT_FALSE(layer.SupportsExportType(4));
    EXPECT_FALSE(layer.SupportsExportType(5));
}

// A "Hide all" group in a viewer: every id once in the file, the clip-path
// reference naming a clipPath element (Python's XML reader), and librsvg's
// picture of the file close to the renderer's.
TEST(MeshLayerSVG, AHideAllGroupClipsInAViewerAsInTheRender)
{
    if (!HasProgram("rsvg-convert") || !HasProgram("compare"))
        GTEST_SKIP() << "rsvg-convert or ImageMagick's compare is not installed";
    for (const int masking : {MM_ADD_MASK_INVIS, MM_ADD_MASK}) {
        SCOPED_TRACE(masking);
        MeshScene scene;
        BuildHideAllScene(scene, masking);
        ScratchDir dir;
        {
            FILE* file = std::fopen((dir / "frame.svg").c_str(), "w");
            ASSERT_NE(file, nullptr);
            // Unlike the helper of the same name, this writes a complete file that a viewer can
            // open.
            EXPECT_TRUE(ZavoRenderDocument::Get().ExportSVG(&scene.doc, file));
            // Closed before the outside programs run, so that buffered text has reached the disk.
            std::fclose(file);
        }
        // The script pairs each id with its tag, stripped of the namespace, then lists the
        // repeated ids and the clip-path references that name another kind of element or none. The
        // final True shows that at least one reference was found, so an export without any
        // clipping cannot pass.
        const std::string ids = CommandOutput(
            "python3 -c \"import sys, re, collections, xml.etree.ElementTree as E\n"
            "tags = [(e.get('id'), e.tag.rsplit('}', 1)[-1]) for e in E.parse(sys.argv[1]).iter() if e.get('id')]\n"
            "kinds = dict(tags)\n"
            "twice = sorted(i for i, n in collections.Counter(i for i, _ in tags).items() if n > 1)\n"
            "refs = re.findall(r'clip-path=.url[(]#([^)]+)[)]', open(sys.argv[1]).read())\n"
            "print('twice', twice, 'not clipPath', sorted(set(r for r in refs if kinds.get(r) != 'clipPath')), "
            "'refs', len(refs) > 0)\" '" +
            dir / "frame.svg" + "'");
        EXPECT_EQ(ids, "twice [] not clipPath [] refs True\n") << CommandOutput("cat '" + dir / "frame.svg" + "'");

        ASSERT_TRUE(RenderPNG(scene.doc, dir));
        // Both pictures over white: the render leaves the background clear.
        ASSERT_EQ(std::system(("rsvg-convert -b white -o '" + dir / "viewer.png" + "' '" + dir / "frame.svg" +
                               "' && convert '" + dir / "render_00000.png" + "' -background white -flatten '" +
                               dir / "render.png" + "'")
                                  .c_str()),
                  0);
        // compare reports the figure on its error stream, hence the redirection; null: throws away
        // the difference picture.
        const std::string psnr =
            CommandOutput("compare -metric PSNR '" + dir / "render.png" + "' '" + dir / "viewer.png" + "' null: 2>&1");
        // Without the mask the red square covers the whole middle: about 14 dB.
        EXPECT_GT(std::strtod(psnr.c_str(), nullptr), 28.0) << psnr;
    }
}

namespace {

// A text layer of large black glyphs over the right half of the frame.
TextLayer* AddText(ZavoDoc& doc)
{
    auto* text = static_cast<TextLayer*>(TextLayer::newTextLayer());
    // A copy of the layer's present settings is changed and handed back, so those not named here
    // keep their values.
    InsertTextParams params = text->TextParams();
    params.FontName = "DejaVu Sans";
    params.Text = "Zo";
    params.TextSize = 400;
    params.Fill = true;
    params.FillCol = rgb_color{0, 0, 0, 255};
    text->SetTextParams(&params);
    text->fName = "caption";
    doc.AddLayer(text);
    return text;
}

}  // namespace

// What a viewer shows of the export is the render of the same frame: every
// layer at its opacity of that frame (a group's, and a text layer's, which
// its glyph shapes carry) and a particle layer as its particles, each its
// template in its place.
TEST(MeshLayerSVG, EveryLayersOpacityAndTheParticlesShowInAViewerAsInTheRender)
{
    if (!HasProgram("rsvg-convert") || !HasProgram("compare"))
        GTEST_SKIP() << "rsvg-convert or ImageMagick's compare is not installed";
    // The font library must be ready before the text case builds its glyphs.
    ASSERT_TRUE(PF_Font::InitFreeType());
    // The builders are lambdas without captures, which convert to plain function pointers, so
    // everything they use comes through the scene.
    const struct {
        const char* what;
        int frame;
        void (*build)(MeshScene&);
    } kCases[] = {
        {"a group faded in", 0,
         [](MeshScene& scene) {
             auto* group = new GroupLayer();
             group->fName = "faded";
             // On frame 0 the group stands at 0.3 while its child has no fade of its own, so the
             // square comes out right only if the group's opacity reaches it.
             group->fAlpha.SetValue(0, 0.3f);
             group->fAlpha.SetValue(24, 1.0f);
             scene.doc.AddLayer(group);
             AddLayer(scene, "square", group);
             AddSquare(scene, -0.8f, -0.6f, 1.2f);
         }},
        {"a text layer faded in", 0,
         [](MeshScene& scene) {
             TextLayer* text = AddText(scene.doc);
             // On frame 0 the caption is fully transparent, so an export that dropped the layer's
             // opacity would show large black letters absent from the render.
             text->fAlpha.SetValue(0, 0.0f);
             text->fAlpha.SetValue(24, 1.0f);
         }},
        {"a particle layer", 12,
         [](MeshScene& scene) {
             auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
             particles->fName = "sparks";
             particles->fFreeFloating = false;
             particles->fOrientParticles = false;
             particles->fVelocity = 4.0f;
             particles->SetNumParticles(30, 30);
             scene.doc.AddLayer(particles);
             AddLayer(scene, "spark", particles);
             AddSquare(scene, -0.05f, -0.05f, 0.1f);
             // Called last, when the template layer and its square are already in place.
             particles->FinalizeSettings();
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        MeshScene scene;
        AddSquare(scene, -1.2f, -0.8f, 0.6f);  // the first layer, so that each layer writes its group
        c.build(scene);
        scene.doc.DepthSort();
        // Each frame is visited in turn, so the particles reach frame 12 through the earlier
        // frames and not by a jump.
        for (int f = 0; f <= c.frame; ++f)
            scene.doc.SetCurFrame(f, false, kMuteHonoured);
        ScratchDir dir;
        {
            FILE* file = std::fopen((dir / "frame.svg").c_str(), "w");
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(ZavoRenderDocument::Get().ExportSVG(&scene.doc, file));
            std::fclose(file);
        }
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = &scene.doc;
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(scene.doc.fWidth, scene.doc.fHeight, 32), 0);
        options.targetImage = &target;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path((dir / "render.png").c_str());
        options.startFrame = options.endFrame = c.frame;
        ZavoRenderMgr manager;
        manager.SetOptions(&options);
        for (int i = 0; i < 10000 && manager.Tick(); ++i) {
        }
        ASSERT_FALSE(manager.Failed());
        // The frame number is padded to five digits: 0 gives render_00000.png and 12 gives
        // render_00012.png. The two prefixes cover frames up to 99.
        const std::string rendered = dir / ("render_" + std::string(c.frame < 10 ? "0000" : "000") +
                                            std::to_string(c.frame) + ".png");
        ASSERT_EQ(std::system(("rsvg-convert -b white -o '" + dir / "viewer.png" + "' '" + dir / "frame.svg" +
                               "' && convert '" + rendered + "' -background white -flatten '" + dir / "render.png" +
                               "'")
                                  .c_str()),
                  0);
        const std::string psnr =
            CommandOutput("compare -metric PSNR '" + dir / "render.png" + "' '" + dir / "viewer.png" + "' null: 2>&1");
        // A higher figure means closer pictures, and identical ones give inf, which strtod also
        // reads. If compare prints an error instead of a number, the result is 0 and the check
        // fails with that message.
        EXPECT_GT(std::strtod(psnr.c_str(), nullptr), 28.0) << psnr << CommandOutput("cat '" + dir / "frame.svg" + "'");
    }
}
