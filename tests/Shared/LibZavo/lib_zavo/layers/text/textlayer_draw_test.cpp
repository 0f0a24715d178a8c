// The text layer on the canvas and in its SVG export (checked by xmllint).
#include "textlayer.h"

#include "imagelayer.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "otherlayerstestsupport.h"
#include "pf_filestream.h"
#include "pf_font.h"
#include "zavoexporttype.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 80;
const rgb_color kWhite{255, 255, 255, 255};

// Each test gets its own document with one black "Hi" and a 160 by 80 canvas. The text pointer is
// a plain one: the document holds the layer and nothing here deletes it.
class TextLayerDraw : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PF_Font::InitFreeType()); }
    void SetUp() override
    {
        // Both globals are shared by the whole process, so TearDown puts the saved values back for
        // the tests that follow.
        fQuality = ZavoGlobals::QualityFlags;
        fInac = ZavoGlobals::InacCol;
        ZavoGlobals::QualityFlags = 0xFFE;
        // Pure red keeps the origin marker apart from the black glyphs and the white ground.
        ZavoGlobals::InacCol = {255, 0, 0, 255};
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        text = static_cast<TextLayer*>(TextLayer::newTextLayer());
        InsertTextParams params = text->TextParams();
        params.FontName = "DejaVu Sans";
        params.Text = "Hi";
        params.TextSize = 400;
        params.Fill = true;
        params.FillCol = rgb_color{0, 0, 0, 255};
        text->SetTextParams(&params);
        doc.AddLayer(text);
        ASSERT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
    }
    void TearDown() override
    {
        ZavoGlobals::QualityFlags = fQuality;
        ZavoGlobals::InacCol = fInac;
    }
    // Clearing first makes every count belong to a single draw, so two calls can be compared.
    // DrawMe takes the mode by address, hence the by-value parameter; current decides whether the
    // text counts as the selected layer.
    void Draw(int mode, ZavoLayer* current)
    {
        PF_ImageOps::Clear(&target, kWhite);
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        g.BeginDraw();
        int status = 0;
        text->DrawMe(&doc, &g, &target, &mode, current, &status, nullptr);
    }
    // Smoothed edge pixels count too, since anything other than pure white does.
    int NonWhite() const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                rgb_color c{};
                // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
                // function.
                EXPECT_TRUE(target.ReadColor(x, y, &c));
                n += !(c == kWhite);
            }
        return n;
    }

    ZavoDoc doc;
    TextLayer* text = nullptr;
    PF_BaseImage target;
    XGraphics g;

private:
    int fQuality = 0;
    rgb_color fInac{};
};

}  // namespace

TEST_F(TextLayerDraw, OnionSkinsAndTheOverlay)
{
    // These two modes must come before any other draw: the empty mesh checked below proves
    // something only while nothing has built it.
    for (int mode : {8, 9}) {
        Draw(mode, text);
        EXPECT_EQ(NonWhite(), 0) << mode;
    }
    EXPECT_EQ(text->InnerLayer()->Mesh()->CountPoints(), 0) << "onion skins build no mesh";
    // With no current layer this draw is the baseline; the next one differs from it only in the
    // layer passed as current.
    Draw(2, nullptr);
    const int others = NonWhite();
    Draw(2, text);
    EXPECT_GT(NonWhite(), others) << "the current layer's origin marker";
    rgb_color c{};
    // Two pixels right of the canvas centre (80, 40). White would fail the green limit and a black
    // glyph the red one, so only a reddish pixel passes both.
    ASSERT_TRUE(target.ReadColor(82, 40, &c));
    EXPECT_GT(c.r, 200);  // the marker's smoothed arrow in the inactive colour
    EXPECT_LT(c.g, 120);
    // Drawing has to pop every matrix it pushed, or the next layer would inherit a leftover
    // transform.
    EXPECT_EQ(g.fMatrixIndex, 0);
    EXPECT_GT(text->InnerLayer()->Mesh()->CountPoints(), 0) << "drawing builds the mesh";
}

// SVG goes through the inner layer's shapes, rebuilt after the text changed.
TEST_F(TextLayerDraw, SVGExportIsTheGlyphShapes)
{
    InsertTextParams params = text->TextParams();
    params.Text = "Ok";
    text->SetTextParams(&params);
    // With the mesh known to be empty, a path in the output can only come from shapes that Export
    // built itself.
    ASSERT_EQ(text->InnerLayer()->Mesh()->CountPoints(), 0);
    PF_MemStream stream;
    stream.OpenWrite(1024);
    PF_Message options;
    doc.SetCurFrame(0, false, kMuteHonoured);
    text->Export(&stream, ET_SVG, options);
    const std::string element(stream.Data(), static_cast<size_t>(stream.FileSize()));
    EXPECT_NE(element.find("<path"), std::string::npos) << element;
    TestFolder folder;
    // Export writes a bare element, so it gets a root with the SVG namespace before xmllint parses
    // it. That checks well-formed XML, not how the shapes look.
    const std::string svg = folder.Write("text.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" "
                                                     "height=\"80\">\n" + element + "</svg>\n");
    EXPECT_EQ(std::system(("xmllint --noout '" + svg + "' >/dev/null 2>&1").c_str()), 0);

    // A fresh stream, so that a size of zero shows the OBJ export wrote nothing.
    PF_MemStream other;
    other.OpenWrite(1024);
    text->Export(&other, ET_OBJ, options);
    EXPECT_EQ(other.FileSize(), 0);
}

// HTML5: the text as a picture in the media folder, named by the running text
// number, its size the picture's extent in layer units.
TEST_F(TextLayerDraw, HTML5PlacesAPictureOfTheText)
{
    TestFolder folder;
    const std::string script = folder.Path() + "/text.js";
    PF_Message options;
    options.Set("htmlFolderPath", folder.Path().c_str());
    {
        // The scope ends before the script is read by another process; the layer's output sits
        // between the quotes of a JavaScript string.
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(script.c_str(), "w"), 0);
        (void)stream.WriteBytes("var docStr = '", 14);
        text->Export(&stream, ET_HTML5, options);
        (void)stream.WriteBytes("';\n\n", 4);
        ASSERT_TRUE(stream.Close(nullptr));
    }
    // The counter travels in the options: it was not set before, so this first text takes 1 and
    // its picture becomes text1.png.
    EXPECT_EQ(options.GetInt("textID"), 1);
    const std::string probe = folder.Write("probe.py", "import json, sys\nd = json.load(sys.stdin)\n"
                                                       "print(d['_pfType_'], d['imgSrc'], d['width'] > 0, "
                                                       "d['height'] > 0)\n");
    // A shell pipeline returns the status of its last command. If the first script yields no JSON,
    // the probe fails to parse it, and its error text lands in out.txt.
    const std::string command = "/usr/bin/python3 '" + std::string(ZAVO_SOURCE_DIR) +
                                "/tests/Shared/LibZavo/lib_zavo/export/html5_docstr.py' '" + script +
                                "' | /usr/bin/python3 '" + probe + "' > '" + folder.Path() + "/out.txt' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(folder.Path() + "/out.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ImageLayer images/text1.png True True");
    const std::string picture = folder.Path() + "/images/text1.png";
    EXPECT_EQ(access(picture.c_str(), R_OK), 0);
    EXPECT_TRUE(text->fCachedImagePath.IsEmpty()) << "forgotten after a run that is not a preview";
    // rmdir removes only an empty folder, so the pictures go first. Results are ignored, as a
    // missing file does no harm here.
    std::remove(picture.c_str());
    std::remove((folder.Path() + "/images/text1_small.png").c_str());
    std::remove((folder.Path() + "/out.txt").c_str());
    std::remove(script.c_str());
    rmdir((folder.Path() + "/images").c_str());
}

// A media folder that cannot be made fails the export's picture, as an image
// layer's does: the page would name a picture that is not there.
TEST_F(TextLayerDraw, HTML5SaysWhenThePictureCannotBeWritten)
{
    TestFolder folder;
    // A plain file occupying the folder's name blocks its creation whatever rights the user
    // running the test has.
    folder.Write("images", "not a folder");
    PF_Message options;
    options.Set("htmlFolderPath", folder.Path().c_str());
    PF_FileStream stream;
    ASSERT_EQ(stream.Open((folder.Path() + "/text.js").c_str(), "w"), 0);
    text->Export(&stream, ET_HTML5, options);
    ASSERT_TRUE(stream.Close(nullptr));
    // The failure comes back through the options, and its message must name the path that could
    // not be used.
    ASSERT_TRUE(options.HasKey(ImageLayer::kPictureErrorKey));
    EXPECT_NE(std::string(options.GetString(ImageLayer::kPictureErrorKey).Buffer()).find(folder.Path() + "/images"),
              std::string::npos);
    std::remove((folder.Path() + "/text.js").c_str());
    std::remove((folder.Path() + "/images").c_str());
}

// In software the glyph shapes are drawn under the text layer's transform,
// once: moving the layer moves the glyphs by as much.
TEST_F(TextLayerDraw, GlyphsFollowTheLayer)
{
    // Mean x of the dark pixels, with their number in count. The red marker has a high red value
    // and stays out of the mean, although the text is the current layer.
    const auto darkCentre = [&](int* count) {
        double sx = 0.0;
        *count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                rgb_color c{};
                EXPECT_TRUE(target.ReadColor(x, y, &c));
                if (c.r < 128) {
                    sx += x;
                    ++*count;
                }
            }
        // Without dark pixels the result is 0 instead of a division by zero.
        return *count ? sx / *count : 0.0;
    };
    Draw(1, text);
    int dark = 0;
    const double before = darkCentre(&dark);
    ASSERT_GT(dark, 30) << "the glyphs";
    EXPECT_NEAR(before, kWidth / 2.0, 4.0) << "centred on the origin";
    // Half the canvas height, 40 pixels, is one layer unit, so 0.5 gives 20.
    text->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.0f, 0.0f));  // 20 pixels
    Draw(1, text);
    int moved = 0;
    // A transform applied twice would move the centre by about 40.
    EXPECT_NEAR(darkCentre(&moved) - before, 20.0, 1.5);
    // Glyphs drawn a second time at another place would raise the count well past this tenth.
    EXPECT_NEAR(moved, dark, dark / 10);
}
