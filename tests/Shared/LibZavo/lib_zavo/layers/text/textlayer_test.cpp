#include "textlayer.h"

#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "otherlayerstestsupport.h"
#include "pf_font.h"
#include "pf_stringlist.h"
#include "textfont.h"
#include "workersettings.h"
#include "zavoglobals.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class TextLayerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PF_Font::InitFreeType()); }

    // A text layer in a document, with the given text in DejaVu Sans.
    TextLayer* MakeText(const char* text, const char* font = "DejaVu Sans")
    {
        auto* layer = static_cast<TextLayer*>(TextLayer::newTextLayer());
        InsertTextParams params = layer->TextParams();
        params.FontName = font;
        params.Text = text;
        layer->SetTextParams(&params);
        doc.AddLayer(layer);
        return layer;
    }

    ZavoDoc doc;
};

std::pair<PF_Vector2, PF_Vector2> PointBounds(const M_Mesh& mesh)
{
    PF_Vector2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        const PF_Vector2 p = mesh.Point(i)->fPos;
        lo = PF_Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = PF_Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    return {lo, hi};
}

// Reads a block of a document of version 37, whose texts the document
// reader reads unescaped.
bool ReadOldLegacy(ZavoLayer& layer, const std::string& text, std::string* error)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = 37;
    stream.fEscapes = false;
    const bool ok = layer.Load(&stream);
    *error = stream.fError.Buffer();
    return ok;
}

}  // namespace

TEST_F(TextLayerTest, NamesFollowTheText)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"Hello", "Hello"}, {"\"\"\"", "(Text Layer)"}, {"two\nlines", "two lines"}, {"say \"hi\"", "say hi"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MakeText(c.text)->Name(), c.name) << c.text;
}

TEST_F(TextLayerTest, MeshIsBuiltCentredAndOnlyWithADocument)
{
    std::unique_ptr<TextLayer> loose(static_cast<TextLayer*>(TextLayer::newTextLayer()));
    loose->UpdateMesh();
    EXPECT_EQ(loose->InnerLayer()->Mesh()->CountPoints(), 0) << "no document";

    TextLayer* empty = MakeText("");
    EXPECT_EQ(empty->CountRenderPasses(), 0);

    TextLayer* text = MakeText("Hi\nthere");
    EXPECT_GT(text->CountRenderPasses(), 0);
    const M_Mesh& mesh = *text->InnerLayer()->Mesh();
    ASSERT_GT(mesh.CountPoints(), 0);
    const auto [lo, hi] = PointBounds(mesh);
    EXPECT_NEAR(lo.x + hi.x, 0.0f, 1e-5f);
    EXPECT_NEAR(lo.y + hi.y, 0.0f, 1e-5f);

    // New parameters empty the mesh; the next save builds it again.
    InsertTextParams params = text->TextParams();
    params.Text = "Bye";
    text->SetTextParams(&params);
    EXPECT_EQ(text->InnerLayer()->Mesh()->CountPoints(), 0);
    (void)SaveLayerJSON(*text);
    EXPECT_GT(text->InnerLayer()->Mesh()->CountPoints(), 0);
}

// A render builds the mesh while the dialogs read the layer's settings: the
// build leaves them as they were.
TEST_F(TextLayerTest, BuildingTheMeshLeavesTheTextSettingsAlone)
{
    TextLayer* text = MakeText("Hi");
    ASSERT_TRUE(text->TextParams().OneFill);
    ASSERT_GT(text->CountRenderPasses(), 0);
    EXPECT_GT(text->InnerLayer()->Mesh()->CountShapes(), 1) << "one shape per glyph";
    EXPECT_TRUE(text->TextParams().OneFill);
}

TEST_F(TextLayerTest, JSONAndLegacyRoundTripByteForByte)
{
    TextLayer* text = MakeText("Tab\there \"q\"\nline");
    const std::string json = SaveLayerJSON(*text);
    auto* back = static_cast<TextLayer*>(TextLayer::newTextLayer());
    doc.AddLayer(back);
    ASSERT_TRUE(ReadLayerJSON(*back, json));
    EXPECT_STREQ(back->TextParams().Text.Buffer(), "Tab\there \"q\"\nline");
    EXPECT_TRUE(SaveLayerJSON(*back) == json);

    // The legacy block holds a blank for the tab; the layer keeps its tab.
    const std::string withTab = SaveLayerLegacy(*text, 56);
    EXPECT_STREQ(text->TextParams().Text.Buffer(), "Tab\there \"q\"\nline");
    EXPECT_NE(withTab.find("\ttext \"Tab here"), std::string::npos);

    TextLayer* plain = MakeText("Two \"q\"\nlines");
    const std::string legacy = SaveLayerLegacy(*plain, 56);
    auto* again = static_cast<TextLayer*>(TextLayer::newTextLayer());
    doc.AddLayer(again);
    std::string error;
    ASSERT_TRUE(ReadLayerLegacy(*again, legacy, 56, &error)) << error;
    EXPECT_STREQ(again->TextParams().Text.Buffer(), "Two \"q\"\nlines");
    EXPECT_TRUE(SaveLayerLegacy(*again, 56) == legacy);
}

// Old documents left quotes and line breaks unescaped; a text runs until a
// quote ends a line whose next line starts with a tab.
TEST_F(TextLayerTest, OldLegacyTextsReadWhole)
{
    const struct {
        std::string block;
        std::string text;
    } cases[] = {
        {"{\n\ttext \"first \"line\"\nsecond\tline\"\n\tfont \"X\"\n}\n", "first \"line\"\nsecond\tline"},
        {"{\n\ttext \"a\r\nb\"\r\n\tfont \"X\"\r\n}\r\n", "a\nb"},
        {"{\n\ttext \"say \\\"hi\\\"\"\n\tfill true\n}\n", "say \"hi\""},
    };
    for (const auto& c : cases) {
        TextLayer layer;
        std::string error;
        ASSERT_TRUE(ReadOldLegacy(layer, c.block, &error)) << error;
        EXPECT_EQ(std::string(layer.TextParams().Text.Buffer()), c.text);
    }
    TextLayer layer;
    std::string error;
    EXPECT_FALSE(ReadLayerLegacy(layer, "{\n\ttext \"x\"\n\tsparkle 1\n}\n", 56, &error));
    EXPECT_EQ(error, "Unknown keyword: sparkle at line 3");
}

TEST_F(TextLayerTest, FontsAndMediaDescriptors)
{
    TextLayer* text = MakeText("Note");
    PF_StringList fonts;
    text->GetFontsUsed(&fonts);
    text->GetFontsUsed(&fonts);
    ASSERT_EQ(fonts.Count(), 1);
    EXPECT_STREQ(fonts[0], "DejaVu Sans");
    std::vector<PF_Message> nodes;
    text->GatherMediaFileDescriptors(&nodes);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes.front().GetInt("LayerType"), 11);
    EXPECT_STREQ(nodes.front().GetString("BranchName").Buffer(), "Note");
    EXPECT_TRUE(text->SupportsExportType(7));
    EXPECT_FALSE(text->SupportsExportType(1));
}

// A font this machine cannot give draws the text in the fallback family (the
// tests' fontconfig offers DejaVu Sans alone), never as nothing.
TEST_F(TextLayerTest, UnknownFontsDrawInTheFallbackFont)
{
    TextLayer* reference = MakeText("Ag");
    ASSERT_GT(reference->CountRenderPasses(), 0);
    const M_Mesh& expected = *reference->InnerLayer()->Mesh();
    const std::string longName(10000, 'F');
    const char* const kNames[] = {"No Such Font", "", "DejaVu Sans:style=Bold", longName.c_str(), "\xff\xfe"};
    for (const char* name : kNames) {
        SCOPED_TRACE(std::string(name).substr(0, 40));
        TextLayer* text = MakeText("Ag", name);
        EXPECT_GT(text->CountRenderPasses(), 0);
        const M_Mesh& mesh = *text->InnerLayer()->Mesh();
        ASSERT_EQ(mesh.CountPoints(), expected.CountPoints());
        for (int i = 0; i < mesh.CountPoints(); ++i) {
            ASSERT_EQ(mesh.Point(i)->fPos.x, expected.Point(i)->fPos.x) << i;
            ASSERT_EQ(mesh.Point(i)->fPos.y, expected.Point(i)->fPos.y) << i;
        }
        EXPECT_FALSE(TextFont::IsInstalled(name));
    }
    EXPECT_TRUE(TextFont::IsInstalled("DejaVu Sans"));
    EXPECT_STREQ(TextFont::FallbackName().Buffer(), "DejaVu Sans");
}

// The canvas, a render worker and a save may all ask for the glyphs of a fresh
// text at once: the mesh is built once, not once per caller.
TEST_F(TextLayerTest, CallersAtTheSameTimeBuildTheMeshOnce)
{
    TextLayer* alone = MakeText("Several words, one mesh");
    alone->UpdateMesh();
    const M_Mesh& expected = *alone->InnerLayer()->Mesh();

    TextLayer* shared = MakeText("Several words, one mesh");
    constexpr int kCallers = 4;
    std::latch start(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&] {
            start.arrive_and_wait();
            shared->UpdateMesh();
        });
    for (std::thread& caller : callers)
        caller.join();
    const M_Mesh& mesh = *shared->InnerLayer()->Mesh();
    EXPECT_EQ(mesh.CountPoints(), expected.CountPoints());
    EXPECT_EQ(mesh.CountCurves(), expected.CountCurves());
    EXPECT_EQ(mesh.CountShapes(), expected.CountShapes());
}

// New parameters empty the mesh but keep its shape-id counter, so the rebuilt
// glyphs take ids no earlier glyph had.
TEST_F(TextLayerTest, RebuiltShapesTakeFreshIds)
{
    TextLayer* text = MakeText("abc");
    text->UpdateMesh();
    std::set<int> ids;
    const M_Mesh& mesh = *text->InnerLayer()->Mesh();
    for (int i = 0; i < mesh.CountShapes(); ++i)
        ids.insert(mesh.Shape(i)->ShapeID());
    ASSERT_EQ(static_cast<int>(ids.size()), mesh.CountShapes());
    InsertTextParams params = text->TextParams();
    params.Text = "xyz";
    text->SetTextParams(&params);
    text->UpdateMesh();
    ASSERT_GT(mesh.CountShapes(), 0);
    for (int i = 0; i < mesh.CountShapes(); ++i)
        EXPECT_TRUE(ids.insert(mesh.Shape(i)->ShapeID()).second) << mesh.Shape(i)->ShapeID();
}

// The glyph shapes inherit the styles the text names: they follow the style
// objects an undo brings back, and a removed style leaves the text.
TEST_F(TextLayerTest, GlyphsFollowTheDocumentsStyles)
{
    auto* style = new M_Style(0);
    style->fName = "Ink";
    doc.AddStyle(style);
    const PF_String uuid = style->fUUID;
    TextLayer* layer = MakeText("A");
    InsertTextParams params = layer->TextParams();
    params.InheritedStyle1 = uuid;
    layer->SetTextParams(&params);
    layer->UpdateMesh();
    M_Mesh* glyphs = layer->InnerLayer()->Mesh();
    ASSERT_GT(glyphs->CountShapes(), 0);
    EXPECT_TRUE(doc.IsStyleUsed(style, nullptr));

    // The undo brings the styles, and the layers of the whole tree, back as new objects.
    const PF_String layerUUID = layer->fUUID;
    doc.PrepUndo(nullptr, nullptr, false);
    doc.Undo();
    M_Style* restored = doc.Style(uuid.Buffer());
    ASSERT_NE(restored, nullptr);
    layer = static_cast<TextLayer*>(doc.LayerByUUID(layerUUID.Buffer()));
    ASSERT_NE(layer, nullptr);
    layer->UpdateMesh();
    glyphs = layer->InnerLayer()->Mesh();
    ASSERT_GT(glyphs->CountShapes(), 0);
    for (int i = 0; i < glyphs->CountShapes(); ++i)
        EXPECT_EQ(glyphs->Shape(i)->fInheritedStyle, restored) << i;

    doc.RemoveStyle(restored, nullptr);
    std::unique_ptr<M_Style> owned(restored);  // the caller owns it now
    EXPECT_TRUE(layer->TextParams().InheritedStyle1.IsEmpty());
    EXPECT_FALSE(doc.IsStyleUsed(restored, nullptr));
    layer->UpdateMesh();
    ASSERT_GT(glyphs->CountShapes(), 0);
    for (int i = 0; i < glyphs->CountShapes(); ++i)
        EXPECT_EQ(glyphs->Shape(i)->fInheritedStyle, nullptr) << i;
}

// A worker reading a document (the export queue, say) starts its text layers
// from the settings taken for its job, not from the application's, which the
// text dialog rewrites meanwhile, texts and all.
TEST_F(TextLayerTest, LayersReadOnAWorkerStartFromTheSettingsOfItsJob)
{
    const InsertTextParams saved = ZavoGlobals::InsertText;
    ZavoGlobals::InsertText.Text = "Taken for the job";
    ZavoGlobals::InsertText.FontName = "Job Font";
    WorkerSettings settings;
    ZavoGlobals::InsertText.Text = "Typed meanwhile";
    ZavoGlobals::InsertText.FontName = "Dialog Font";
    std::string text, font;
    bool read = false;
    std::thread worker([&] {
        const WorkerSettings::Scope scope(settings);
        std::unique_ptr<ZavoLayer> layer(TextLayer::newTextLayer());
        read = ReadLayerJSON(*layer, "{\"type\":\"TextLayer\",\"fill\":true}");
        const InsertTextParams& params = static_cast<TextLayer*>(layer.get())->TextParams();
        text = params.Text.Buffer();
        font = params.FontName.Buffer();
    });
    worker.join();
    ZavoGlobals::InsertText = saved;
    EXPECT_TRUE(read);
    EXPECT_EQ(text, "Taken for the job");
    EXPECT_EQ(font, "Job Font");
}
