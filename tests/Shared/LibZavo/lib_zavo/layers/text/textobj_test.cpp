/*
 * Checks how TextObj turns text and glyph outlines into the curves and shapes of an M_Mesh, with
 * FreeType's own reading of the font file as the reference. Some tests drive the contour calls by
 * hand: StartContour, then IterateLineTo or IterateBezierTo, then IterateCloseCurve or
 * EndContourOpen. Others lay out whole strings through CreateTextObject. Results are read back
 * from the mesh, where letters lie in text order, so index ranges tell them apart. Expected
 * positions are worked out in font units and then scaled.
 */
#include "textobj.h"

#include "inserttextparams.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_font.h"
#include "zavoconsole.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The reference opens the file while TextObj asks for the name, so both have to mean the same font
// or the coordinates will differ.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontName = "DejaVu Sans";
constexpr float kScale = 1.0f / 4096.0f;

// The program's fonts, as the application and the command line start them.
class TextObjTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PF_Font::InitFreeType()); }
};

// The reference: FreeType itself, on the font file.
struct Face {
    Face()
    {
        // If either call fails, face stays null, which the tests check before using it. Outlines
        // are loaded unscaled and ignore the pixel size, but FT_Get_Kerning in its default mode
        // scales to it, so a change here moves the gap expected in the kerning test.
        if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFontFile, 0, &face) == 0)
            (void)FT_Set_Pixel_Sizes(face, 0, 12);
    }
    ~Face()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces its library still holds,
        // so the reverse order would release it twice.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_UInt Glyph(char c) const { return FT_Get_Char_Index(face, static_cast<FT_ULong>(c)); }
    // The outline's points and advance in font units.
    std::pair<std::vector<PF_Vector2>, long> Outline(char c) const
    {
        std::vector<PF_Vector2> points;
        // FT_LOAD_NO_SCALE keeps points and advance in font units and turns hinting off. A glyph
        // that fails to load gives no points and advance 0.
        if (FT_Load_Glyph(face, Glyph(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            return {points, 0};
        const FT_Outline& o = face->glyph->outline;
        // Copied out because the next FT_Load_Glyph on this face overwrites the glyph slot, and
        // the kerning test loads two letters.
        for (int i = 0; i < o.n_points; ++i)
            points.emplace_back(static_cast<float>(o.points[i].x), static_cast<float>(o.points[i].y));
        return {points, face->glyph->advance.x};
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The error lines printed while it lives.
struct ErrorLines {
    // The sink captures nothing and cannot reach this object, so it writes to a static list. That
    // list outlives the object, hence the clear, without which lines from an earlier use would
    // remain. A null text is stored as an empty line, since a std::string cannot be made from
    // null.
    ErrorLines() : previous(ZavoConsole::SetErrorSink([](const char* text) { Lines().push_back(text ? text : ""); }))
    {
        Lines().clear();
    }
    ~ErrorLines() { ZavoConsole::SetErrorSink(previous); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    ZavoConsole::ErrorSink previous;
};

// Justification is 0 for left, 1 for centre and 2 for right. With OneFill off, the test of the
// point bound counts one shape per letter.
InsertTextParams Params(const char* text, int justification = 0)
{
    InsertTextParams p;
    p.FontName = kFontName;
    p.Text = text;
    p.Justification = justification;
    p.OneFill = false;
    return p;
}

std::vector<PF_Vector2> Positions(const M_Mesh& mesh, int first, int last)
{
    std::vector<PF_Vector2> out;
    for (int i = first; i < last && i < mesh.CountPoints(); ++i)
        out.push_back(mesh.Point(i)->fPos);
    return out;
}

float MinX(const std::vector<PF_Vector2>& points)
{
    float x = 1e30f;
    for (const PF_Vector2& p : points)
        x = std::min(x, p.x);
    return x;
}

// Orders by x, then y, so two lists of the same points line up after sorting, whichever point each
// outline starts from.
bool Less(const PF_Vector2& a, const PF_Vector2& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

}  // namespace

TEST_F(TextObjTest, ConicsScalesAndEmptyContours)
{
    // Each handle lies two thirds of the way from its end to the control point: from (0, 0)
    // towards (3, 3) that is (2, 2), from (6, 0) it is (4, 2).
    PF_Vector2 handles[2];
    TextObj::ConicToCubic(PF_Vector2(0, 0), PF_Vector2(3, 3), PF_Vector2(6, 0), handles);
    EXPECT_NEAR(handles[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(handles[0].y, 2.0f, 1e-5f);
    EXPECT_NEAR(handles[1].x, 4.0f, 1e-5f);
    EXPECT_NEAR(handles[1].y, 2.0f, 1e-5f);

    M_Mesh mesh;
    // Zero, negative, NaN and infinite scales are replaced by 1/4096, so no unusable factor
    // reaches the points.
    EXPECT_EQ(TextObj(&mesh, 0, 0.0f).Scale(), kScale);
    EXPECT_EQ(TextObj(&mesh, 0, -3.0f).Scale(), kScale);
    EXPECT_EQ(TextObj(&mesh, 0, std::nanf("")).Scale(), kScale);
    EXPECT_EQ(TextObj(&mesh, 0, INFINITY).Scale(), kScale);

    TextObj text(&mesh, 0, 1.0f);
    // The lone start point must leave nothing behind, or the triangle below would not get curve
    // index 0 and three points.
    text.StartContour(PF_Vector2(1, 1));
    EXPECT_EQ(text.IterateCloseCurve(-1.0f), -1);  // a move alone
    EXPECT_EQ(mesh.CountPoints(), 0);

    // A triangle whose last point already lies on its start gets no closing segment.
    text.StartContour(PF_Vector2(0, 0));
    text.IterateLineTo(PF_Vector2(1, 0), false);
    text.IterateLineTo(PF_Vector2(0, 1), false);
    text.IterateLineTo(PF_Vector2(0, 0), false);
    EXPECT_EQ(text.IterateCloseCurve(-1.0f), 0);
    ASSERT_EQ(mesh.CountCurves(), 1);
    EXPECT_EQ(mesh.CountPoints(), 3);
    EXPECT_TRUE(mesh.Curve(0)->fClosed);

    // The mesh holds one curve, index 0. The call with 1 adds no shape; the call with 0 adds one
    // with an edge for each side of the triangle, the closing one included.
    text.CreateShape(1, 0, true, false, rgb_color{0, 0, 0, 255}, rgb_color{0, 0, 0, 255}, 1.0f);
    EXPECT_EQ(mesh.CountShapes(), 0);
    text.CreateShape(0, 0, true, true, rgb_color{0, 0, 0, 255}, rgb_color{0, 0, 0, 255}, 1.0f);
    ASSERT_EQ(mesh.CountShapes(), 1);
    EXPECT_EQ(mesh.Shape(0)->CountEdges(), 3);
}

// Fonts may hold one-point contours (hinting anchors), which draw nothing:
// the glyph leaves them out and keeps its other contours as they are.
TEST_F(TextObjTest, OnePointContoursOfAGlyphAreLeftOut)
{
    struct Contour {
        std::vector<FT_Vector> points;
        char tag;
    };
    const Contour triangle{{{0, 0}, {400, 0}, {0, 400}}, FT_CURVE_TAG_ON};
    const Contour second{{{1000, 0}, {1400, 0}, {1000, 400}}, FT_CURVE_TAG_ON};
    const Contour anchor{{{50, 50}}, FT_CURVE_TAG_ON};
    const Contour offCurveAnchor{{{700, 700}}, FT_CURVE_TAG_CONIC};
    // The anchor stands before, between and after real contours, because skipping it must not
    // shift where the next contour's points begin.
    const std::vector<std::vector<Contour>> outlines = {
        {anchor, triangle},
        {triangle, offCurveAnchor, second},
        {triangle, anchor},
    };
    for (const auto& contours : outlines) {
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> ends;
        std::vector<std::vector<std::pair<float, float>>> want;
        for (const Contour& contour : contours) {
            points.insert(points.end(), contour.points.begin(), contour.points.end());
            tags.insert(tags.end(), contour.points.size(), contour.tag);
            // FreeType stores the index of each contour's last point, not its length: for the
            // anchor followed by the triangle the ends are 0 and 3.
            ends.push_back(static_cast<short>(points.size() - 1));
            if (contour.points.size() == 1)
                continue;
            want.emplace_back();
            for (const FT_Vector& v : contour.points)
                want.back().emplace_back(static_cast<float>(v.x), static_cast<float>(v.y));
        }
        // The outline only borrows the three vectors. Its pointers are taken once these are
        // filled, as growth could move their storage, and the vectors have to live until
        // BuildGlyph returns.
        FT_Outline outline{};
        outline.n_contours = static_cast<short>(ends.size());
        outline.n_points = static_cast<short>(points.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        M_Mesh mesh;
        TextObj text(&mesh, 0, 1.0f);
        text.BuildGlyph(&outline);
        std::vector<std::vector<std::pair<float, float>>> got;
        for (int c = 0; c < mesh.CountCurves(); ++c) {
            const M_Curve* curve = mesh.Curve(c);
            EXPECT_TRUE(curve->fClosed) << c;
            got.emplace_back();
            for (int k = 0; k < curve->CountPoints(); ++k)
                got.back().emplace_back(curve->Point(k)->fPos.x, curve->Point(k)->fPos.y);
        }
        EXPECT_EQ(got, want) << contours.size() << " contours";
        // Counted on the mesh as well, because a point left over from a skipped anchor could
        // belong to no curve and escape the comparison above.
        EXPECT_EQ(mesh.CountPoints(), static_cast<int>(want.size()) * 3);
    }
}

// A glyph of straight edges: the mesh holds exactly the font's points, scaled.
TEST_F(TextObjTest, GlyphOutlineEqualsTheFontsCoordinates)
{
    Face face;
    ASSERT_NE(face.face, nullptr);
    for (const char c : {'L', 'E', 'H'}) {
        const auto [outline, advance] = face.Outline(c);
        M_Mesh mesh;
        TextObj text(&mesh, 0, kScale);
        const char glyph[2] = {c, 0};
        text.CreateTextObject(Params(glyph, 1), 486, 0, {});
        ASSERT_EQ(mesh.CountPoints(), static_cast<int>(outline.size())) << c;
        std::vector<PF_Vector2> want;
        // The middle of the extent becomes x = 0: an outline from 200 to 1200 units moves left by
        // 700 and runs from -500 to 500.
        float lo = 1e30f, hi = -1e30f;
        for (const PF_Vector2& p : outline) {
            lo = std::min(lo, p.x * kScale);
            hi = std::max(hi, p.x * kScale);
        }
        for (const PF_Vector2& p : outline)  // centred line: x shifted by the middle of its extent
            want.emplace_back(p.x * kScale - (lo + hi) * 0.5f, p.y * kScale);
        std::vector<PF_Vector2> got = Positions(mesh, 0, mesh.CountPoints());
        std::sort(want.begin(), want.end(), Less);
        std::sort(got.begin(), got.end(), Less);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-6f) << c << " point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-6f) << c << " point " << i;
        }
        EXPECT_EQ(mesh.CountShapes(), 1) << c;
    }
}

TEST_F(TextObjTest, KerningTrackingAndLeading)
{
    Face face;
    ASSERT_NE(face.face, nullptr);
    const auto [a, advanceA] = face.Outline('A');
    const auto [v, advanceV] = face.Outline('V');
    FT_Vector k{};
    if (FT_HAS_KERNING(face.face))
        (void)FT_Get_Kerning(face.face, face.Glyph('A'), face.Glyph('V'), FT_KERNING_DEFAULT, &k);
    for (const int kerning : {0, 40}) {
        M_Mesh mesh;
        TextObj text(&mesh, 0, kScale);
        InsertTextParams p = Params("AV");
        p.Kerning = kerning;
        text.CreateTextObject(p, 486, 0, {});
        // The A's points come first in the mesh and are as many as in the font, so na is where the
        // V begins.
        const int na = static_cast<int>(a.size());
        // Kerning 40 gives a factor of 0.1: tracking is 409.6 rounded to 410 units, and the pair's
        // kerning grows by a tenth, so -64 would become -64 - 6 = -70. Adding 0.5 before the floor
        // rounds to the nearest unit for negative values too.
        const float factor = kerning * 0.01f * 0.25f;
        const double tracking = std::floor(4096.0 * factor + 0.5);
        const double kern = static_cast<double>(k.x) + std::floor(static_cast<double>(k.x) * factor + 0.5);
        // The distance between the left edges is that of the letters' origins, corrected by how
        // far each outline starts from its own origin.
        const double gap = (advanceA + tracking + kern + MinX(v) - MinX(a)) * kScale;
        EXPECT_NEAR(MinX(Positions(mesh, na, mesh.CountPoints())) - MinX(Positions(mesh, 0, na)), gap, 1e-5)
            << "kerning " << kerning;
    }
    // The second line sits one line height (plus the leading) lower.
    for (const int leading : {0, 50}) {
        M_Mesh mesh;
        TextObj text(&mesh, 0, kScale);
        InsertTextParams p = Params("L\nL");
        p.Leading = leading;
        text.CreateTextObject(p, 486, 0, {});
        const int n = mesh.CountPoints() / 2;
        ASSERT_GT(n, 0);
        const double height = face.face->height;
        // Leading is a percentage of the line height, rounded to whole units: a height of 2000
        // with leading 50 steps 3000 units. y grows upwards, so the first line has the larger
        // value.
        const double step = (height + std::floor(height * leading * 0.01 + 0.5)) * kScale;
        EXPECT_NEAR(mesh.Point(0)->fPos.y - mesh.Point(n)->fPos.y, step, 1e-5) << leading;
    }
}

// The widest line is centred on x = 0 whatever the justification, and the shorter one aligns to
// it: if four letters span 4, the single one starts at -2, lies around 0, or ends at 2. Widths are
// those of the drawn outlines, not of the advances.
TEST_F(TextObjTest, JustificationAlignsLines)
{
    struct Case {
        int justification;
        const char* what;
    };
    for (const Case& c : {Case{0, "left"}, Case{1, "centre"}, Case{2, "right"}}) {
        M_Mesh mesh;
        TextObj text(&mesh, 0, kScale);
        text.CreateTextObject(Params("LLLL\nL", c.justification), 486, 0, {});
        const int total = mesh.CountPoints();
        const int second = total - total / 5;  // the second line holds one of five glyphs
        const auto first = Positions(mesh, 0, second), last = Positions(mesh, second, total);
        const auto extent = [](const std::vector<PF_Vector2>& points) {
            float lo = 1e30f, hi = -1e30f;
            for (const PF_Vector2& p : points) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
            return std::pair{lo, hi};
        };
        const auto [a0, a1] = extent(first);
        const auto [b0, b1] = extent(last);
        const float w = a1 - a0;
        if (c.justification == 0) {
            EXPECT_NEAR(a0, -w / 2, 1e-5f) << c.what;
            EXPECT_NEAR(b0, -w / 2, 1e-5f) << c.what;
        } else if (c.justification == 1) {
            EXPECT_NEAR(a0 + a1, 0.0f, 1e-5f) << c.what;
            EXPECT_NEAR(b0 + b1, 0.0f, 1e-5f) << c.what;
        } else {
            EXPECT_NEAR(a1, w / 2, 1e-5f) << c.what;
            EXPECT_NEAR(b1, w / 2, 1e-5f) << c.what;
        }
        for (int i = 0; i < total; ++i)
            ASSERT_TRUE(mesh.Point(i)->fSelected);
    }
}

TEST_F(TextObjTest, EmptyTextsBadTextsAndProgress)
{
    // points is the exact count, or -1 where the mesh only has to hold something, since that
    // number depends on the font drawn.
    struct Case {
        const char* text;
        const char* font;
        int points;
        bool startReported;
    };
    const Case cases[] = {
        {"", kFontName, 0, true},
        {"\n\r\n\r", kFontName, 0, true},
        {" ", kFontName, 0, true},
        {"A\xff", kFontName, 0, true},    // illegal UTF-8: nothing built
        {"A\xe2\x82", kFontName, -1, true},  // cut short: the A is kept
        {"A", "No Such Font", -1, true},  // drawn in the fallback font
    };
    for (const Case& c : cases) {
        M_Mesh mesh;
        TextObj text(&mesh, 0, kScale);
        std::vector<std::pair<bool, float>> calls;
        InsertTextParams p = Params(c.text);
        p.FontName = c.font;
        text.CreateTextObject(p, 486, 0, [&](bool done, float f) { calls.emplace_back(done, f); });
        if (c.points >= 0)
            EXPECT_EQ(mesh.CountPoints(), c.points) << c.text;
        else
            EXPECT_GT(mesh.CountPoints(), 0) << c.text;
        // A caller waiting for done must get it even when the text is empty, illegal or cut short,
        // so the last call is checked in each case.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), std::make_pair(true, 1.0f)) << c.text;
        EXPECT_EQ(calls.front() == std::make_pair(false, 0.0f), c.startReported) << c.text;
    }
}

// A CR LF pair is one line break, a lone CR or LF another: the second glyph
// sits that many line heights lower.
TEST_F(TextObjTest, LineBreaksCountACarriageReturnAndLineFeedOnce)
{
    Face face;
    ASSERT_NE(face.face, nullptr);
    // Only CR followed by LF merges. LF followed by CR counts as two breaks and leaves an empty
    // line between the letters.
    const struct {
        const char* text;
        int breaks;
    } cases[] = {{"L\nL", 1}, {"L\rL", 1}, {"L\r\nL", 1}, {"L\r\rL", 2}, {"L\n\rL", 2}, {"L\n\nL", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        M_Mesh mesh;
        TextObj text(&mesh, 0, kScale);
        text.CreateTextObject(Params(c.text), 486, 0, {});
        const int n = mesh.CountPoints() / 2;
        ASSERT_GT(n, 0);
        EXPECT_NEAR(mesh.Point(0)->fPos.y - mesh.Point(n)->fPos.y, c.breaks * face.face->height * kScale, 1e-5);
    }
}

// Segments with handles write each point's two handles, a third of the way
// along its segments, once the contour closes; the closing segment's handles
// belong to the first point and the last.
TEST_F(TextObjTest, ClosingAContourWritesTheHandlesOfItsSegments)
{
    M_Mesh mesh;
    TextObj text(&mesh, 0, 1.0f);
    const PF_Vector2 square[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    text.StartContour(square[0]);
    // false asks for a segment with handles; true, as in the tests below, gives a plain one.
    for (int i = 1; i < 4; ++i)
        text.IterateLineTo(square[i], false);
    ASSERT_EQ(text.IterateCloseCurve(-1.0f), 0);
    const M_Curve* curve = mesh.Curve(0);
    ASSERT_EQ(curve->CountPoints(), 4);
    const auto along = [](PF_Vector2 from, PF_Vector2 to, float t) {
        return PF_Vector2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Adding 3 modulo 4 steps one back without going negative, so point 3 comes before point
        // 0. At (0, 0) the out handle is near (1.333, 0) and the in handle near (0, 1.333).
        const PF_Vector2 at = square[i], next = square[(i + 1) % 4], previous = square[(i + 3) % 4];
        EXPECT_NEAR(curve->GetCurvature(i, 0), 0.3f, 1e-6f);
        const PF_Vector2 out = curve->GetControlHandle(i, 0, false), in = curve->GetControlHandle(i, 0, true);
        const PF_Vector2 wantOut = along(at, next, 0.33333f), wantIn = along(at, previous, 0.33333f);
        EXPECT_NEAR(out.x, wantOut.x, 1e-3f);
        EXPECT_NEAR(out.y, wantOut.y, 1e-3f);
        EXPECT_NEAR(in.x, wantIn.x, 1e-3f);
        EXPECT_NEAR(in.y, wantIn.y, 1e-3f);
    }
}

// A cubic without the handle tag becomes the two inner points of its halving
// plus its end, and a turn where it leaves the last segment makes that point
// a corner; the curve keeps the mesh's own curvature everywhere else.
TEST_F(TextObjTest, APlainCubicIsSplitInHalfAndMarksItsCorner)
{
    M_Mesh mesh;
    TextObj text(&mesh, 0, 1.0f);
    text.StartContour(PF_Vector2(0, 0));
    text.IterateLineTo(PF_Vector2(8, 0), true);
    const PF_Vector2 cubic[3] = {{8, 8}, {0, 8}, {0, 16}};
    const char plain[3] = {1, 1, 1};
    // The cubic runs from (8, 0) over (8, 8) and (0, 8) to (0, 16). The midpoints of its control
    // lines are (8, 4), (4, 8) and (0, 12), and theirs are (6, 6) and (2, 10), the two points
    // kept. The curve's own middle, (4, 8), is not added.
    text.IterateBezierTo(cubic, plain);
    ASSERT_EQ(mesh.CountCurves(), 1);
    const M_Curve* curve = mesh.Curve(0);
    ASSERT_EQ(curve->CountPoints(), 5);
    const PF_Vector2 want[5] = {{0, 0}, {8, 0}, {6, 6}, {2, 10}, {0, 16}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(curve->Point(i)->fPos.x, want[i].x) << i;
        EXPECT_FLOAT_EQ(curve->Point(i)->fPos.y, want[i].y) << i;
    }
    EXPECT_EQ(curve->GetCurvature(1, 0), 0.0f) << "the turn at the cubic's start";
    EXPECT_EQ(curve->GetCurvature(2, 0), curve->GetCurvature(3, 0)) << "the split points stay smooth";
    EXPECT_NE(curve->GetCurvature(2, 0), 0.0f);
}

// An open contour with a plain segment has a handle list one triple short of
// its points: its handles are not taken from the list (which would read past
// its end) and stay those of the same curve drawn with plain segments only.
TEST_F(TextObjTest, AnOpenContourWithAPlainSegmentKeepsItsOwnHandles)
{
    // The first segment is plain in both builds and only the second differs, so the all-plain
    // curve serves as the reference. The mesh keeps the curve after the TextObj is gone.
    const auto build = [](M_Mesh& mesh, bool plainLast) {
        TextObj text(&mesh, 0, 1.0f);
        text.StartContour(PF_Vector2(0, 0));
        text.IterateLineTo(PF_Vector2(8, 0), true);
        text.IterateLineTo(PF_Vector2(8, 8), plainLast);
        return text.EndContourOpen();
    };
    M_Mesh mixed, plain;
    ASSERT_EQ(build(mixed, false), 0);
    ASSERT_EQ(build(plain, true), 0);
    ASSERT_EQ(mixed.Curve(0)->CountPoints(), 3);
    for (int i = 0; i < 3; ++i)
        for (const bool previous : {true, false}) {
            SCOPED_TRACE(testing::Message() << "point " << i << (previous ? " in" : " out"));
            const PF_Vector2 got = mixed.Curve(0)->GetControlHandle(i, 0, previous);
            const PF_Vector2 want = plain.Curve(0)->GetControlHandle(i, 0, previous);
            EXPECT_FLOAT_EQ(got.x, want.x);
            EXPECT_FLOAT_EQ(got.y, want.y);
        }
}

// A text whose outlines would pass the bound on points stops at the letter
// that reaches it: the letters before keep their shapes and their layout, and
// one error line says where the text was cut.
TEST_F(TextObjTest, AHugeTextStopsAtTheBoundOnItsPoints)
{
    M_Mesh one;
    TextObj(&one, 0, kScale).CreateTextObject(Params("M"), 486, 0, {});
    const int perLetter = one.CountPoints();
    ASSERT_GT(perLetter, 0);
    ErrorLines console;
    M_Mesh mesh;
    TextObj text(&mesh, 0, kScale);
    // Three letters make 3 * perLetter points, one short of the bound, so the fourth is still
    // built and carries the count past it; nothing follows.
    text.LimitTextPoints(3 * perLetter + 1);  // reached by the fourth letter
    std::vector<std::pair<bool, float>> calls;
    text.CreateTextObject(Params("MMMMMMMM\nMM", 1), 486, 0, [&](bool done, float f) { calls.emplace_back(done, f); });
    EXPECT_EQ(mesh.CountPoints(), 4 * perLetter);
    EXPECT_EQ(mesh.CountShapes(), 4);
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        lo = std::min(lo, mesh.Point(i)->fPos.x);
        hi = std::max(hi, mesh.Point(i)->fPos.x);
    }
    EXPECT_NEAR(lo + hi, 0.0f, 1e-5f) << "the letters built are centred";
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(true, 1.0f));
    ASSERT_EQ(ErrorLines::Lines().size(), 1u);
    // The text's line break appears as a space, which keeps the message on one line.
    EXPECT_EQ(ErrorLines::Lines()[0], "Text \"MMMMMMMM MM...\" is drawn up to its character 4: its outlines would make "
                                  "more than " + std::to_string(3 * perLetter + 1) + " points");
}
