// Text as shapes, text objects, noise and EPS import through the script
// interface's calls.
#include "scriptapitest.h"

#include "inserttextparams.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_bbox.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_textlist.h"
#include "pf_wordballoon.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class ScriptTextTest : public ScriptApiTest {
protected:
    // The program's fonts, as the application starts them.
    static void SetUpTestSuite() { ASSERT_TRUE(PF_Font::InitFreeType()); }
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        fDoc.SetShape(640, 480);
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
        fDoc.SetSelLayer(fLayer, false, true);
        fAlertHook = PF_SetAlertHook([](PF_AlertInfo&) { return 0; });
    }
    void TearDown() override
    {
        PF_SetAlertHook(fAlertHook);
        ScriptApiTest::TearDown();
    }
    PF_BBox PointBox() const
    {
        PF_BBox box;
        for (int i = 0; i < fLayer->Mesh()->CountPoints(); ++i)
            box.AccumulatePoint(fLayer->Mesh()->Point(i)->fPos);
        return box;
    }

    MeshLayer* fLayer = nullptr;
    PF_AlertHook fAlertHook = nullptr;
};

}  // namespace

// A text and a font name give shapes in the fallback colours and width,
// every new point selected and keyed at the layer's frame.
TEST_F(ScriptTextTest, InsertTextDrawsInTheStyleOfNewShapes)
{
    ZavoGlobals::FillCol = rgb_color{10, 20, 30, 255};
    ZavoGlobals::LineCol = rgb_color{40, 50, 60, 255};
    ZavoGlobals::LineWidth = 0.01f;
    fLayer->fTimingOffset = 3;
    fDoc.SetCurFrame(2, false, kMuteHonoured);
    Run("si:InsertText('Hi', 'DejaVu Sans', true)");
    M_Mesh* mesh = fLayer->Mesh();
    ASSERT_GT(mesh->CountShapes(), 0);
    ASSERT_GT(mesh->CountPoints(), 8);
    for (int i = 0; i < mesh->CountShapes(); ++i) {
        const M_Style& style = mesh->Shape(i)->fMyStyle;
        EXPECT_EQ(style.fLineWidth, 0.01f);
        EXPECT_EQ(const_cast<M_Style&>(style).fFillCol.GetValue(0).AsColorStruct(), (rgb_color{10, 20, 30, 255}));
        EXPECT_EQ(const_cast<M_Style&>(style).fLineCol.GetValue(0).AsColorStruct(), (rgb_color{40, 50, 60, 255}));
    }
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        EXPECT_TRUE(mesh->Point(i)->fSelected);
        EXPECT_TRUE(mesh->Point(i)->fAnimPos.HasKey(5)) << i;
    }
    const int before = mesh->CountPoints();
    fDoc.AddLayer(ZavoLayer::CreateLayer(LT_IMAGE));
    fDoc.SetSelLayer(fDoc.Layer(1), false, true);
    Run("si:InsertText('more', 'DejaVu Sans', true)");
    EXPECT_EQ(mesh->CountPoints(), before);
}

// The record form: its own settings, here centred on the origin.
TEST_F(ScriptTextTest, InsertTextWithTheRecordCentresOnTheOrigin)
{
    InsertTextParams params;
    params.FontName = "DejaVu Sans";
    params.Text = "Wide text";
    params.TextSize = 0;
    params.CenterOnOrigin = true;
    Give("params", &params, "InsertTextParams");
    Run("si:InsertText(params, 0)");
    const PF_BBox box = PointBox();
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_NEAR((box.fMin.x + box.fMax.x) / 2, 0.0f, 1e-5);
    EXPECT_NEAR((box.fMin.y + box.fMax.y) / 2, 0.0f, 1e-5);
    EXPECT_GT(box.fMax.x - box.fMin.x, 0.1f);

    // With a fourth argument the call is the text form's, which refuses the
    // record as its text: nothing is written.
    const int points = fLayer->Mesh()->CountPoints();
    Run("ok, message = pcall(si.InsertText, si, params, 0, true)");
    EXPECT_EQ(Text("ok"), "false");
    EXPECT_NE(Text("message").find("argument #2 is 'InsertTextParams'; 'string' expected."), std::string::npos)
        << Text("message");
    EXPECT_EQ(fLayer->Mesh()->CountPoints(), points);
}

namespace {

std::string gBalloonFolder;

PF_Path BalloonFolder(const char*)
{
    return PF_Path(gBalloonFolder.c_str());
}

}  // namespace

// A balloon joins what the layer already holds: the drawing stays as it was,
// the balloon and the text follow it, and the balloon is fitted around the
// text only.
TEST_F(ScriptTextTest, InsertTextWithABalloonKeepsTheLayersDrawing)
{
    gBalloonFolder = fFolder + "/balloons";
    ASSERT_EQ(mkdir(gBalloonFolder.c_str(), 0755), 0);
    {
        ZavoDoc balloon;
        auto* layer = new MeshLayer;
        balloon.AddLayer(layer);
        M_Mesh& outline = *layer->Mesh();
        AddCurve(outline, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, true, {0, 1, 2, 3});
        auto* shape = new M_Shape(0);
        for (int s = 0; s < 4; ++s)
            shape->AddEdge(0, s);
        outline.AddShape(shape);
        outline.SelectNone();
        AddCurve(outline, {{-0.5f, -0.5f}, {0.5f, 0.5f}}, false, {0, 1});
        outline.AddGroup("Text Region");
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (gBalloonFolder + "/Box.orva").c_str(), 20,
                                                   ZavoDoc::kLegacyVersion, false, &reason))
            << reason.Buffer();
    }
    PF_WordBalloon::SetFolderSources(BalloonFolder, nullptr);
    M_Mesh& mesh = *fLayer->Mesh();
    AddCurve(mesh, {{2, 2}, {3, 2}, {3, 3}}, true, {});
    auto* drawn = new M_Shape(0);
    for (int s = 0; s < 3; ++s)
        drawn->AddEdge(0, s);
    drawn->fName = "Drawn";
    mesh.AddShape(drawn);

    InsertTextParams params;
    params.FontName = "DejaVu Sans";
    params.Text = "Hi";
    params.BalloonStyle = "Box";
    params.BalloonFill = true;
    params.BalloonFillCol = rgb_color{250, 240, 230, 255};
    params.FillCol = rgb_color{0, 0, 0, 255};
    Give("params", &params, "InsertTextParams");
    Run("si:InsertText(params, 0)");
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);

    ASSERT_GT(mesh.CountPoints(), 3 + 4);
    ASSERT_GT(mesh.CountShapes(), 2);
    EXPECT_STREQ(mesh.Shape(0)->fName.Buffer(), "Drawn");
    EXPECT_EQ(mesh.Shape(0)->CountEdges(), 3);
    const PF_Vector2 corners[] = {{2, 2}, {3, 2}, {3, 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.Point(i)->fPos.x, corners[i].x) << i;
        EXPECT_EQ(mesh.Point(i)->fPos.y, corners[i].y) << i;
        EXPECT_EQ(mesh.Curve(0)->PointID(mesh.Point(i)), i);
    }
    // The balloon's outline is the second curve, made of the points after the drawing's.
    const M_Curve* outline = mesh.Curve(1);
    ASSERT_EQ(outline->CountPoints(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mesh.PointID(outline->Point(k)), 3 + k);
    EXPECT_EQ(mesh.Shape(1)->CountEdges(), 4);
    int curve = -1, segment = -1;
    mesh.Shape(1)->GetEdge(0, curve, segment);
    EXPECT_EQ(curve, 1);
    // The balloon keeps its own colour; the text's colours go to the text.
    EXPECT_EQ(mesh.Shape(1)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), (rgb_color{250, 240, 230, 255}));
    EXPECT_EQ(mesh.Shape(2)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), (rgb_color{0, 0, 0, 255}));
}

// The same vector and parameters always give the same noise; the shifted
// samples differ from the first.
TEST_F(ScriptTextTest, NoiseVectorIsSmoothAndRepeatable)
{
    Run(R"(
local v = PF.Vector3:new() v.x, v.y, v.z = 0.3, 1.7, 2.2
local a, b = si:NoiseVector(v, 1, 1), si:NoiseVector(v, 1, 1)
v:delete()
same = tostring(a.x == b.x and a.y == b.y and a.z == b.z)
differ = tostring(a.x ~= a.y or a.x ~= a.z)
kind = tolua.type(a))");
    EXPECT_EQ(Text("same"), "true");
    EXPECT_EQ(Text("differ"), "true");
    EXPECT_EQ(Text("kind"), "PF_Vector3");
}

// An EPS file becomes a selected new layer that the interface works on; a
// missing one adds nothing; the main window is asked for text objects.
TEST_F(ScriptTextTest, ImportEPSAndTextObjects)
{
    const std::string eps = Write("square.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                                "10 10 moveto\n80 0 rlineto\n0 80 rlineto\n-80 0 rlineto\nfill\n");
    fDoc.SetCurFrame(4, false, kMuteHonoured);
    const auto context = Run("si:ImportEPS('" + eps + "') si:CreateTextObject()");
    ASSERT_EQ(fDoc.CountLayers(), 2);
    EXPECT_EQ(context->fLayer, fDoc.Layer(1));
    EXPECT_EQ(context->fDrawingLayer, fDoc.Layer(1));
    EXPECT_EQ(context->fFrame, 4);
    EXPECT_STREQ(fDoc.Layer(1)->Name(), "square.eps");
    EXPECT_EQ(fMainLayer.Whats(), (std::vector<int>{MainCommand::kDrawInsertText}));
    const auto missing = Run("si:ImportEPS('" + fFolder + "/none.eps')");
    EXPECT_EQ(fDoc.CountLayers(), 2);
    EXPECT_EQ(missing->fLayer, fDoc.SelLayer());
}

// An EPS that gives nothing (missing, empty, cut short, a FIFO or a folder)
// leaves the script drawing where it was, even on a layer other than the
// selected one.
TEST_F(ScriptTextTest, ImportEPSThatAddsNothingKeepsTheScriptsLayer)
{
    auto* other = new MeshLayer;
    fDoc.AddLayer(other);
    fDoc.SetSelLayer(fLayer, false, true);
    const struct {
        const char* file;
        const char* text;  // none: the file is missing or made below
    } cases[] = {
        {"none.eps", nullptr},
        {"blank.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"},
        {"cut.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n10 10 mov"},
        {"pipe.eps", nullptr},    // a FIFO nobody writes to
        {"folder.eps", nullptr},  // a folder
    };
    ASSERT_EQ(mkfifo((fFolder + "/pipe.eps").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((fFolder + "/folder.eps").c_str(), 0700), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = c.text ? Write(c.file, c.text) : fFolder + "/" + c.file;
        ScriptInterface context(&fDoc, nullptr);
        context.fLayer = context.fDrawingLayer = other;
        RunWith(context, "si:ImportEPS('" + path + "') si:InsertText('Hi', 'DejaVu Sans', true)");
        EXPECT_EQ(fDoc.CountLayers(), 2);
        EXPECT_EQ(context.fLayer, other);
        EXPECT_EQ(context.fDrawingLayer, other);
        EXPECT_GT(other->Mesh()->CountShapes(), 0) << "the text went into the script's layer";
        EXPECT_EQ(fLayer->Mesh()->CountShapes(), 0);
        other->Mesh()->Empty();
    }
}

// A file the import refuses is alerted, and the alert lets panels and scripts
// run: a document that goes while it is up leaves the interface, and the
// script's call ends without it.
TEST_F(ScriptTextTest, ImportEPSWhoseDocumentGoesDuringItsAlert)
{
    const std::string pdf = Write("new.ai", "%PDF-1.4\n0 0 m\n10 0 l\n10 10 l\nf\n");
    static ScriptInterface* alerted = nullptr;
    static ZavoDoc* going = nullptr;
    ScriptInterface context(&fDoc, nullptr);
    alerted = &context;
    going = &fDoc;
    const PF_AlertHook quiet = PF_SetAlertHook([](PF_AlertInfo&) {
        alerted->ForgetObjectsIn(going, sizeof(ZavoDoc));
        return 0;
    });
    RunWith(context, "si:ImportEPS('" + pdf + "')");
    PF_SetAlertHook(quiet);
    EXPECT_EQ(context.fDoc, nullptr);
    EXPECT_EQ(fDoc.CountLayers(), 1);
}

// The installed fonts' names, sorted as the list sorts them.
TEST_F(ScriptTextTest, FillInFontListAddsEveryFont)
{
    PF_TextList list(0);
    Give("list", &list, "PF_TextList");
    Run("si:FillInFontList(list) si:FillInFontList(nil)");
    EXPECT_EQ(list.CountItems(), PF_Font::gNumFonts);
    EXPECT_GT(list.CountItems(), 0);
    for (int i = 1; i < list.CountItems(); ++i)
        EXPECT_LE(std::string(list.GetItem(i - 1)), std::string(list.GetItem(i)));
}

namespace {

// A list whose selection notice closes what holds it, and the list with it.
class ListClosedByItsNotice : public PF_TextList {
public:
    static constexpr int kSelected = 77;
    ListClosedByItsNotice() : PF_TextList(kSelected) {}
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == kSelected)
            delete this;
        else
            PF_TextList::HandleMessage(message);
    }
};

}  // namespace

// The first names in select the list's first row; a notice that closes the
// list stops the names there. The names used to go on into the list that had
// gone.
TEST_F(ScriptTextTest, FillInFontListStopsWhenTheListGoes)
{
    PF_Font::BuildFontTables(nullptr);
    ASSERT_GT(PF_Font::gNumFonts, 1);
    auto* list = new ListClosedByItsNotice;
    const PF_DeletionWatch watch(static_cast<PF_View*>(list));
    Give("list", list, "PF_TextList");
    Run("si:FillInFontList(list)");
    EXPECT_TRUE(watch.Gone());
}
