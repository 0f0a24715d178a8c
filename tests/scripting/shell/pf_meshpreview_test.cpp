// The script dialogs' mesh preview drawn into its window layer in software: its
// private drawing framed into the view, clipped to the view's own area and
// outlined, also after the drawing was zoomed and moved and the background set
// again, as a window does when it shows the dialog again. And their font
// preview: the sample's colour, size and background, and fonts that fail. Both
// in a window at backing scale 2 too.
#include "pf_meshpreview.h"
#include "pf_fontpreview.h"

#include "pf_controls_fixture.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_stringlist.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBackground{0, 0, 255, 255};
constexpr rgb_color kPanel{128, 128, 128, 255};
constexpr int kSize = 100;

// A closed, filled square of the given half size around `centre`.
void AddSquare(M_Mesh* mesh, PF_Vector2 centre, float half)
{
    const std::vector<PF_Vector2> corners{{centre.x - half, centre.y - half},
                                          {centre.x + half, centre.y - half},
                                          {centre.x + half, centre.y + half},
                                          {centre.x - half, centre.y + half}};
    PF_Vector2 first = corners[0];
    mesh->AddLonePoint(first, 0);
    for (size_t i = 1; i < corners.size(); ++i) {
        PF_Vector2 p = corners[i];
        mesh->AppendPoint(p, 0);
    }
    PF_Vector2 closing = corners[0];
    mesh->AppendPoint(closing, 0);
    ASSERT_TRUE(mesh->WeldPoints(mesh->CountPoints() - 1, 0, 0));
    for (int i = 0; i < mesh->CountPoints(); ++i)
        mesh->Point(i)->SetCurvature(0, 0);  // sharp corners
    auto* shape = new M_Shape(0);
    for (int s = 0; s < mesh->Curve(0)->CountSegments(); ++s)
        shape->AddEdge(0, s);
    shape->fHasFill = true;
    shape->fHasOutline = false;
    shape->fMyStyle.fFillCol.SetValue(0, kRed);
    shape->fMyStyle.fFillCol.value = kRed;
    mesh->AddShape(shape);
}

class PF_MeshPreviewTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        fSavedBackground = ZavoGlobals::BackCol;
        ZavoGlobals::BackCol = kBackground;
        OpenPanel(2 * kSize, 2 * kSize);
        PF_ImageOps::Clear(const_cast<PF_image*>(&fLayer->Image()), kPanel);
        fPreview = new PF_MeshPreview(kSize, kSize);
    }
    void TearDown() override
    {
        ZavoGlobals::BackCol = fSavedBackground;
        PF_ControlsTest::TearDown();
    }
    rgb_color ColourAt(int x, int y) const
    {
        const PF_TestPixel p = PixelOf(fPreview, x, y);
        return rgb_color{p.r, p.g, p.b, 255};
    }
    static bool Same(rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    // The panel around the preview, which the preview never paints.
    void ExpectPanelUntouched() const
    {
        const PF_Rect f = fPreview->LayerFrame();
        for (int i = 0; i < 2 * kSize; ++i) {
            for (const auto& [x, y] : {std::pair{i, f.top - 1}, {i, f.bottom + 1}, {f.left - 1, i}, {f.right + 1, i}}) {
                const PF_TestPixel p = ImagePixel(fLayer->Image(), x, y);
                ASSERT_TRUE(Same(rgb_color{p.r, p.g, p.b, 255}, kPanel)) << x << "," << y;
            }
        }
    }
    void ExpectFittedSquare() const
    {
        // Fitted to 0.9 of the view: pixels 5 to 94 hold the square.
        for (const auto& [x, y] : {std::pair{50, 50}, {8, 8}, {91, 8}, {8, 91}, {91, 91}})
            EXPECT_TRUE(Same(ColourAt(x, y), kRed)) << x << "," << y;
        for (const auto& [x, y] : {std::pair{2, 50}, {97, 50}, {50, 2}, {50, 97}})
            EXPECT_TRUE(Same(ColourAt(x, y), kBackground)) << x << "," << y;
        for (const auto& [x, y] : {std::pair{0, 50}, {kSize - 1, 50}, {50, 0}, {50, kSize - 1}})
            EXPECT_TRUE(Same(ColourAt(x, y), PF_ColorOps::WidgetOutline)) << x << "," << y;
        ExpectPanelUntouched();
    }

    PF_MeshPreview* fPreview = nullptr;  // the panel's
    rgb_color fSavedBackground{};
};

}  // namespace

TEST_F(PF_MeshPreviewTest, AZoomedAndMovedDrawingIsFramedInTheViewAndStaysInside)
{
    Add(fPreview, 40, 60);
    AddSquare(fPreview->Mesh(), PF_Vector2(3, 2), 0.25f);
    fPreview->AutoZoom();
    fPreview->Refresh();
    ExpectFittedSquare();
    fPreview->InitBackground();  // the dialog's window shown again
    ExpectFittedSquare();
}

// Sizes a script may pass that no dialog would (negative, empty, taller than
// any screen) give previews that draw in their panel without failing.
TEST_F(PF_MeshPreviewTest, PreviewsOfOddSizesDrawInTheirPanel)
{
    const std::pair<int, int> sizes[] = {{-5, -5}, {0, 0}, {3, 1 << 20}, {1 << 20, 2}, {-3, 1 << 20}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        auto* mesh = new PF_MeshPreview(width, height);
        Add(mesh, 10, 10);
        AddSquare(mesh->Mesh(), PF_Vector2(0, 0), 0.25f);
        mesh->AutoZoom();
        mesh->Refresh();
        auto* font = new PF_FontPreview;
        font->SetShape(width, height);
        font->SetFontName("DejaVu Sans");
        font->SetPreviewText("Sample");
        Add(font, 20, 20);
        font->Refresh();
    }
}

namespace {

// A font preview drawn into its window layer: the sample text in the fill
// colour of new shapes, on white or black, whichever sets it off.
class PF_FontPreviewTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        ASSERT_TRUE(PF_Font::InitFreeType());
        PF_StringList folders;
        folders.Add("/usr/share/fonts/truetype/dejavu");
        PF_Font::SetFontFolders(&folders);
        RebuildFontTables();
        OpenPanel(2 * kSize, 2 * kSize);
        PF_ImageOps::Clear(const_cast<PF_image*>(&fLayer->Image()), kPanel);
        fPreview = new PF_FontPreview;
        fPreview->SetShape(kSize, kSize / 2);
        fPreview->SetPreviewText("HHHH");
    }
    void TearDown() override
    {
        ZavoGlobals::FillCol = fSavedFill;
        ZavoGlobals::NewShapeProperties = fSavedProperties;
        PF_ControlsTest::TearDown();
        PF_Font::SetFontFolders(nullptr);
        if (!fHadFreeType)
            PF_Font::ShutdownFreeType();
        RebuildFontTables();  // the fonts as the suite's other tests find them
    }
    static void RebuildFontTables()
    {
        int force = 1;
        PF_Font::BuildFontTables(&force);
    }
    rgb_color ColourAt(int x, int y) const
    {
        const PF_TestPixel p = PixelOf(fPreview, x, y);
        return rgb_color{p.r, p.g, p.b, 255};
    }
    static bool Same(rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    // Pixels inside the outline of the given colour.
    int PixelsOf(rgb_color colour) const
    {
        int count = 0;
        for (int y = 1; y < fPreview->Height() - 1; ++y)
            for (int x = 1; x < fPreview->Width() - 1; ++x)
                count += Same(ColourAt(x, y), colour) ? 1 : 0;
        return count;
    }
    // Rows inside the outline where something other than the background shows.
    int RowsMarked(rgb_color background) const
    {
        int rows = 0;
        for (int y = 1; y < fPreview->Height() - 1; ++y) {
            bool marked = false;
            for (int x = 1; x < fPreview->Width() - 1 && !marked; ++x)
                marked = !Same(ColourAt(x, y), background);
            rows += marked ? 1 : 0;
        }
        return rows;
    }
    int MarkedPixels(rgb_color background) const
    {
        return (fPreview->Width() - 2) * (fPreview->Height() - 2) - PixelsOf(background);
    }
    void ExpectOutlined() const
    {
        const int w = fPreview->Width(), h = fPreview->Height();
        for (const auto& [x, y] : {std::pair{0, h / 2}, {w - 1, h / 2}, {w / 2, 0}, {w / 2, h - 1}})
            EXPECT_TRUE(Same(ColourAt(x, y), PF_ColorOps::WidgetOutline)) << x << "," << y;
    }

    PF_FontPreview* fPreview = nullptr;  // the panel's
    const bool fHadFreeType = PF_Font::gFTLibrary != nullptr;
    const rgb_color fSavedFill = ZavoGlobals::FillCol;
    M_Shape* const fSavedProperties = ZavoGlobals::NewShapeProperties;
};

constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kBlack{0, 0, 0, 255};

}  // namespace

// The text colour's length as a point of the unit colour cube decides: from
// half of the cube's diagonal on (mid grey) the background is black.
TEST_F(PF_FontPreviewTest, TheTextIsDrawnInTheNewShapesFillOnAContrastingBackground)
{
    const struct Case {
        const char* name;
        rgb_color fill;
        rgb_color background;
    } cases[] = {
        {"white", kWhite, kBlack},
        {"black", kBlack, kWhite},
        {"grey 128", {128, 128, 128, 255}, kBlack},
        {"grey 127", {127, 127, 127, 255}, kWhite},
        {"yellow", {255, 255, 0, 255}, kBlack},
        {"red", kRed, kBlack},
        {"dark red", {128, 0, 0, 255}, kWhite},
    };
    ZavoGlobals::NewShapeProperties = nullptr;
    fPreview->SetFontName("DejaVu Sans Book");
    Add(fPreview, 40, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZavoGlobals::FillCol = c.fill;
        fPreview->Refresh();
        EXPECT_TRUE(Same(ColourAt(3, 3), c.background));
        EXPECT_GT(PixelsOf(c.fill), 50) << "the letters' stems in the text colour";
        // Half the view's height asked of the font: capitals of about 0.73 of it.
        EXPECT_NEAR(RowsMarked(c.background), 0.73 * fPreview->Height() / 2, 2);
        ExpectOutlined();
    }
}

// New shapes take their fill from their own style when it sets one, else
// from the styles they inherit, the second over the first.
TEST_F(PF_FontPreviewTest, TheFillComesFromTheStylesNewShapesInherit)
{
    M_Style first(0), second(0);
    first.fFillCol.value = kBlack;
    second.fFillCol.value = kWhite;
    M_Shape properties(0);
    properties.fMyStyle.fFillCol.value = kBlack;
    properties.fInheritedStyle = &first;
    properties.fInheritedStyle2 = &second;
    ZavoGlobals::NewShapeProperties = &properties;
    ZavoGlobals::FillCol = kBlack;
    fPreview->SetFontName("DejaVu Sans Book");
    Add(fPreview, 40, 60);
    const struct Case {
        const char* name;
        bool ownDefines, firstDefines, secondDefines;
        rgb_color background;
    } cases[] = {
        {"own style", true, true, true, kWhite},
        {"second inherited", false, true, true, kBlack},
        {"first inherited", false, true, false, kWhite},
        {"own colour when none defines one", false, false, false, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        properties.fMyStyle.fDefineFillCol = c.ownDefines;
        first.fDefineFillCol = c.firstDefines;
        second.fDefineFillCol = c.secondDefines;
        fPreview->Refresh();
        EXPECT_TRUE(Same(ColourAt(3, 3), c.background));
    }
    properties.fInheritedStyle = properties.fInheritedStyle2 = nullptr;
}

TEST_F(PF_FontPreviewTest, AFontThatCannotBeOpenedLeavesAClearedOutlinedView)
{
    ZavoGlobals::NewShapeProperties = nullptr;
    ZavoGlobals::FillCol = kBlack;
    for (const char* name : {"", "No Such Font", "../../etc/fonts", "DejaVu Sans\n"}) {
        SCOPED_TRACE(name);
        fPreview->SetFontName(name);
        if (!fPreview->Parent())
            Add(fPreview, 40, 60);
        fPreview->Refresh();
        EXPECT_EQ(MarkedPixels(kWhite), 0);
        ExpectOutlined();
    }
}

namespace {

// The two previews in a window shown at backing scale 2, whose layer holds two
// target pixels for each pixel of its views.
class ScriptPreviewsScale2Test : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        setenv("QT_SCALE_FACTOR", "2", 1);
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        ASSERT_TRUE(PF_Font::InitFreeType());
        PF_StringList folders;
        folders.Add("/usr/share/fonts/truetype/dejavu");
        PF_Font::SetFontFolders(&folders);
        RebuildFontTables();
        fWindow = new PF_Wnd("previews", PF_Rect(20, 20, 20 + 2 * kSize - 1, 20 + 2 * kSize - 1), false, 0, nullptr);
        fLayer = new PF_LoggingLayer(2 * kSize, 2 * kSize);
        fPanel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
        fPanel->SetShape(2 * kSize, 2 * kSize);
        fLayer->AddChild(fPanel);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
    }
    void TearDown() override
    {
        ZavoGlobals::BackCol = fSavedBackground;
        ZavoGlobals::FillCol = fSavedFill;
        ZavoGlobals::NewShapeProperties = fSavedProperties;
        fWindow->CloseWhenIdle();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
        unsetenv("QT_SCALE_FACTOR");
        PF_Font::SetFontFolders(nullptr);
        if (!fHadFreeType)
            PF_Font::ShutdownFreeType();
        RebuildFontTables();
    }
    static void RebuildFontTables()
    {
        int force = 1;
        PF_Font::BuildFontTables(&force);
    }
    void Show(PF_View* preview, int width, int height)
    {
        preview->SetShape(width, height);
        fPanel->AddChild(preview);
        preview->MoveTo(10, 10);
        preview->InitBackground();
        preview->Refresh();
    }
    // A target pixel of the preview, counted from its top-left corner.
    rgb_color TargetColourAt(const PF_View* preview, int x, int y) const
    {
        const PF_Rect f = preview->LayerFrame();
        const PF_TestPixel p = ImagePixel(fLayer->Image(), 2 * f.left + x, 2 * f.top + y);
        return rgb_color{p.r, p.g, p.b, 255};
    }
    static bool Same(rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    // The frame runs along the preview's edges, two target pixels to a view pixel.
    void ExpectOutlinedAtTwice(const PF_View* preview) const
    {
        const int right = 2 * (preview->Width() - 1), bottom = 2 * (preview->Height() - 1);
        for (const auto& [x, y] : {std::pair{0, bottom / 2}, {right, bottom / 2}, {right / 2, 0}, {right / 2, bottom}})
            EXPECT_TRUE(Same(TargetColourAt(preview, x, y), PF_ColorOps::WidgetOutline)) << x << "," << y;
        for (const auto& [x, y] : {std::pair{right / 2, bottom / 4}, {right / 4, bottom / 2}})
            EXPECT_FALSE(Same(TargetColourAt(preview, x, y), PF_ColorOps::WidgetOutline))
                << x << "," << y << ": no frame across the middle";
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    PF_Wnd* fWindow = nullptr;  // closes itself
    PF_LoggingLayer* fLayer = nullptr;
    PF_View* fPanel = nullptr;
    const bool fHadFreeType = PF_Font::gFTLibrary != nullptr;
    const rgb_color fSavedBackground = ZavoGlobals::BackCol;
    const rgb_color fSavedFill = ZavoGlobals::FillCol;
    M_Shape* const fSavedProperties = ZavoGlobals::NewShapeProperties;
};

}  // namespace

// The previews look as they do at scale 1, only finer: the mesh preview's
// frame and the font preview's text take twice the target pixels.
TEST_F(ScriptPreviewsScale2Test, ThePreviewsDrawAtTheWindowsBackingScale)
{
    ASSERT_EQ(fLayer->PixelScale(), 2);
    ZavoGlobals::BackCol = kBackground;
    auto* mesh = new PF_MeshPreview(kSize, kSize);
    AddSquare(mesh->Mesh(), PF_Vector2(0, 0), 0.25f);
    mesh->AutoZoom();
    Show(mesh, kSize, kSize);
    EXPECT_TRUE(Same(TargetColourAt(mesh, kSize, kSize), kRed));
    EXPECT_TRUE(Same(TargetColourAt(mesh, 2 * kSize - 5, 2 * kSize - 5), kBackground));
    ExpectOutlinedAtTwice(mesh);

    ZavoGlobals::NewShapeProperties = nullptr;
    ZavoGlobals::FillCol = kBlack;
    auto* font = new PF_FontPreview;
    font->SetFontName("DejaVu Sans Book");
    font->SetPreviewText("HHHH");
    Show(font, kSize, kSize / 2);
    int rows = 0;
    for (int y = 2; y < kSize - 2; ++y) {
        bool marked = false;
        for (int x = 2; x < 2 * kSize - 2 && !marked; ++x)
            marked = Same(TargetColourAt(font, x, y), kBlack);
        rows += marked ? 1 : 0;
    }
    // Half the view's height asked of the font: capitals of about 0.73 of it.
    EXPECT_NEAR(rows, 0.73 * kSize / 2, 3);
    ExpectOutlinedAtTwice(font);
}
