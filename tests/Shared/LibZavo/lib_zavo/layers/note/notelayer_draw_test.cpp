// The note layer on the canvas: its box at the origin in the label colour at
// half opacity, its outline and text; the marker in the overlay pass; nothing
// for onion skins.
#include "notelayer.h"

#include "otherlayerstestsupport.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 80;
const rgb_color kWhite{255, 255, 255, 255};

// A note at the centre of a white canvas.
struct NoteCanvas {
    NoteCanvas()
    {
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
        note->SetNoteText("Hi");
        note->fLabelCol = 5;
        doc.AddLayer(note);
        EXPECT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
    }
    // `view`, when given, goes on top of the canvas's view; `pixelScale` is
    // the target's pixels per view point.
    void Draw(int mode, ZavoLayer* current, const PF_Matrix* view = nullptr, int pixelScale = 1)
    {
        PF_ImageOps::Clear(&target, kWhite);
        ASSERT_EQ(g.AttachToImage(&target), 0);
        g.SetViewPixelScaling(pixelScale);
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        g.BeginDraw();
        if (view)
            g.ApplyMatrix(*view);
        int status = 0;
        note->DrawMe(&doc, &g, &target, &mode, current, &status, nullptr);
    }
    // The pixels that are not white.
    PF_Rect Covered() const
    {
        PF_Rect covered(kWidth, kHeight, -1, -1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!(At(x, y) == kWhite))
                    covered = PF_Rect(std::min(covered.left, x), std::min(covered.top, y),
                                      std::max(covered.right, x), std::max(covered.bottom, y));
        return covered;
    }
    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(target.ReadColor(x, y, &c));
        return c;
    }
    int Count(const std::function<bool(rgb_color)>& test) const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += test(At(x, y));
        return n;
    }
    ZavoDoc doc;
    NoteLayer* note;
    PF_BaseImage target;
    XGraphics g;
};

}  // namespace

TEST(NoteLayerDraw, BoxAtTheOriginWithOutlineAndText)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    NoteCanvas canvas;
    canvas.Draw(1, nullptr);
    // The box's top-left corner is the origin's pixel, the frame's centre.
    EXPECT_EQ(canvas.At(80, 40), PF_ColorOps::WidgetOutline);
    EXPECT_EQ(canvas.At(79, 39), kWhite);
    // Inside, the label colour at alpha 128 over white.
    const rgb_color label = NoteLayer::BoxColour(5);
    const rgb_color inside = canvas.At(82, 42);
    EXPECT_NEAR(inside.r, (label.r * 128 + 255 * 127) / 255, 2);
    EXPECT_NEAR(inside.g, (label.g * 128 + 255 * 127) / 255, 2);
    EXPECT_NEAR(inside.b, (label.b * 128 + 255 * 127) / 255, 2);
    const int boxed = canvas.Count([&](rgb_color c) { return std::abs(c.b - inside.b) <= 2 && c.r == inside.r; });
    EXPECT_GT(boxed, 100);
    const int text = canvas.Count([](rgb_color c) {
        return std::abs(c.r - PF_ColorOps::EditableText.r) < 40 && std::abs(c.g - PF_ColorOps::EditableText.g) < 40 &&
               std::abs(c.b - PF_ColorOps::EditableText.b) < 40 && !(c == PF_ColorOps::WidgetOutline);
    });
    EXPECT_GT(text, 5) << "the text";
    EXPECT_EQ(canvas.g.fMatrixIndex, 0);
}

TEST(NoteLayerDraw, OverlayAndOnionModes)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    const int quality = ZavoGlobals::QualityFlags;
    const rgb_color inac = ZavoGlobals::InacCol;
    ZavoGlobals::QualityFlags = 0xFFE;
    ZavoGlobals::InacCol = {255, 0, 0, 255};
    NoteCanvas canvas;
    const auto nonWhite = [](rgb_color c) { return !(c == kWhite); };
    for (int mode : {8, 9}) {
        canvas.Draw(mode, canvas.note);
        EXPECT_EQ(canvas.Count(nonWhite), 0) << mode;
    }
    canvas.Draw(2, nullptr);
    EXPECT_EQ(canvas.Count(nonWhite), 0) << "the marker is the current layer's";
    canvas.Draw(2, canvas.note);
    // The marker's arrows reach 0.1 units (4 pixels) right of and above the origin.
    EXPECT_GT(canvas.Count(nonWhite), 8);
    EXPECT_GT(canvas.At(82, 40).r, 200);
    EXPECT_LT(canvas.At(82, 40).g, 100);
    EXPECT_EQ(canvas.At(86, 45), kWhite) << "no box in the overlay";
    ZavoGlobals::QualityFlags = quality;
    ZavoGlobals::InacCol = inac;
}

// A wide note moved to just short of the int range's right edge: its box ends
// at that edge rather than wrapping round to a line across the canvas.
TEST(NoteLayerDraw, ANoteByTheEdgeOfTheIntRangeStaysOffTheCanvas)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    NoteCanvas canvas;
    canvas.note->SetNoteText(std::string(200, 'W').c_str());
    canvas.note->fTranslation.SetValue(0, PF_Vector3(53687048.0f, 0.0f, 0.0f));  // about 2147482000 pixels
    canvas.Draw(1, nullptr);
    EXPECT_EQ(canvas.Count([](rgb_color c) { return !(c == kWhite); }), 0);
}

// With note scaling the box follows the zoom; without, it keeps its size.
TEST(NoteLayerDraw, NoteScalingFollowsTheZoom)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    const bool saved = ZavoGlobals::EnableNoteLayerScaling;
    const auto boxHeight = [](bool scaling, float scale) {
        ZavoGlobals::EnableNoteLayerScaling = scaling;
        NoteCanvas canvas;
        canvas.note->fScale.SetValue(0, PF_Vector3(scale, scale, 1.0f));
        canvas.Draw(1, nullptr);
        int rows = 0;
        for (int y = 0; y < kHeight; ++y)
            rows += !(canvas.At(kWidth / 2 + 2, y) == kWhite);
        return rows;
    };
    EXPECT_EQ(boxHeight(false, 2.0f), boxHeight(false, 1.0f));
    EXPECT_GT(boxHeight(true, 2.0f), boxHeight(true, 1.0f) + 10);
    for (const float huge : {1e6f, 1e30f, 3e38f})
        EXPECT_GE(boxHeight(true, huge), 0) << huge;
    ZavoGlobals::EnableNoteLayerScaling = saved;
}

// A note scaled to nothing still shows its box at the origin, as it renders.
TEST(NoteLayerDraw, ANoteScaledToNothingStillShowsItsBox)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    NoteCanvas canvas;
    canvas.note->fScale.SetValue(0, PF_Vector3(0.0f, 0.0f, 1.0f));
    canvas.Draw(1, nullptr);
    EXPECT_EQ(canvas.At(80, 40), PF_ColorOps::WidgetOutline);
    EXPECT_GT(canvas.Count([](rgb_color c) { return !(c == kWhite); }), 100);
}

// A note whose origin lies behind the camera puts its box's corner 10 view
// points up and left of the canvas's corner, the box as large as in front.
TEST(NoteLayerDraw, ANoteBehindTheCameraShowsItsBoxAtTheCorner)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    for (const int pixelScale : {1, 2}) {
        SCOPED_TRACE(pixelScale);
        NoteCanvas canvas;
        canvas.note->fTranslation.SetValue(0, PF_Vector3(-1.5f, 0.8f, 0.0f));  // the whole box in the canvas
        canvas.Draw(1, nullptr, nullptr, pixelScale);
        const PF_Rect front = canvas.Covered();
        ASSERT_GT(front.left, 0);
        ASSERT_GT(front.top, 0);
        ASSERT_LT(front.right, kWidth - 1);
        ASSERT_LT(front.bottom, kHeight - 1);
        PF_Matrix behind;
        behind.m[15] = -1.0f;  // the origin's homogeneous w
        canvas.Draw(1, nullptr, &behind, pixelScale);
        const PF_Rect shown = canvas.Covered();
        const int corner = 10 * pixelScale;
        EXPECT_EQ(shown.left, 0);
        EXPECT_EQ(shown.top, 0);
        EXPECT_EQ(shown.right, front.right - front.left - corner);
        EXPECT_EQ(shown.bottom, front.bottom - front.top - corner);
    }
}
