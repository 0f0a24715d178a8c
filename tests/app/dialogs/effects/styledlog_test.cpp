// The effect dialog base: the sample shape of the preview, and the document's
// preview cycle (Cancel restores everything, OK leaves one undo step, the
// selected shapes follow the edited effect).
#include "effectdlogfixture.h"

#include "grouplayer.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "shapestyleeditors.h"
#include "ss_shaded.h"
#include "ss_shadeddlog.h"
#include "ss_soft.h"
#include "ss_softdlog.h"
#include "styledlog.h"
#include "zavocommands.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The runs of covered pixels (alpha above half) along a row of the preview.
std::vector<std::pair<int, int>> CoveredRuns(const PF_image& image, int y)
{
    // A pair holds the first and last covered x, so a run's width is second - first + 1. Covered
    // pixels 3, 4, 5 and 9 give (3, 5) and (9, 9): 4 and 5 extend the last run, while 9 does not
    // adjoin 5 and opens a new one.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.fWidth; ++x) {
        if (image.PixelAddress(x, y)[0] <= 127)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

std::string OutputOf(const std::string& command)
{
    // The output may be binary, so bytes are appended by count and zeros survive. A command that
    // cannot be started gives an empty string, and the exit status is not looked at; the caller
    // notices a failure by the wrong length.
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The sample's four cubics as rsvg-convert draws them, filled or stroked
// `lineWidth` wide, as one coverage byte per pixel.
std::string ReferenceSample(int size, float lineWidth)
{
    // For a size of 180 the box runs from 32 to 148, its centre is 90 and the handles reach 116 *
    // 9 / 32 = 32.625 from the centre lines. That is 0.5625 of the radius 58, close to the 0.5523
    // with which four cubics approximate a circle.
    const float L = 32, T = 32, R = static_cast<float>(size - 32), B = static_cast<float>(size - 32);
    const float cx = L + (R - L) / 2, cy = T + (B - T) / 2, hx = (R - L) * 9 / 32, hy = (B - T) * 9 / 32;
    // Numbers in the C form whatever the locale says.
    const auto number = [](float value) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    const float curves[4][6] = {{L, cy - hy, cx - hx, T, cx, T},
                                {cx + hx, T, R, cy - hy, R, cy},
                                {R, cy + hy, cx + hx, B, cx, B},
                                {cx - hx, B, L, cy + hy, L, cy}};
    std::string path = "M " + number(L) + " " + number(cy);
    for (const auto& curve : curves) {
        path += " C";
        for (const float value : curve)
            path += " " + number(value);
    }
    // Closing the path joins the last curve to the first, so a stroked ring has no open ends at
    // its left.
    path += " Z";
    const std::string paint = lineWidth > 0 ? "fill=\"none\" stroke=\"black\" stroke-width=\"" +
                                                  number(lineWidth) + "\""
                                            : "fill=\"black\"";
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    const std::string svg = "/tmp/styledlog_sample_" + std::to_string(getpid()) + ".svg";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // rsvg-convert reads the file.
    std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
                       << "\"><path d=\"" << path << "\" " << paint << "/></svg>";
    // Nothing is drawn behind the path, so the alpha channel is its coverage; convert writes it
    // raw, row by row and without a header.
    const std::string coverage =
        OutputOf("rsvg-convert '" + svg + "' | /usr/bin/convert png:- -alpha extract -depth 8 gray:-");
    std::remove(svg.c_str());
    return coverage;
}

// An owner window that counts the redraw requests the dialogs send it.
class OwnerWindow : public PF_Wnd {
public:
    OwnerWindow() : PF_Wnd("owner", PF_Rect(0, 0, 199, 99), false, 0, nullptr) {}
    void HandleMessage(PF_Message* message) override
    {
        // Messages other than kRedrawViews are dropped, and none is passed on to PF_Wnd.
        if (message && message->fWhat == AppMessage::kRedrawViews)
            ++fRedraws;
    }
    int fRedraws = 0;
};

class StyleDlogTest : public EffectDlogTest {
protected:
    // Runs a dialog without an effect and hands its drawn preview to `check`.
    void Preview(float lineWidth, rgb_color colour, const std::function<void(const PF_image&)>& check)
    {
        auto* dialog = new StyleDlog("Preview", nullptr, &fDoc, colour, rgb_color{255, 255, 255, 255}, lineWidth,
                                     nullptr);
        // An ASSERT that fails inside `check` returns from `check` alone, so PressCancel still
        // runs and DoModal can return.
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            dialog->DrawPreview();
            check(dialog->PreviewImage());
            PressCancel(dialog);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    }
};

}  // namespace

TEST_F(StyleDlogTest, TheSampleIsADiscOrARingOfTheSameDiameterInTheShapeColour)
{
    const rgb_color blue{0, 0, 255, 255};
    Preview(0.0f, blue, [](const PF_image& image) {
        const auto runs = CoveredRuns(image, 89);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].second - runs[0].first + 1, 116, 1);
        const uint8_t* centre = image.PixelAddress(89, 89);
        // Byte 0 of a pixel is alpha and byte 3 is blue; byte 1, which must be zero below, is red.
        EXPECT_EQ(centre[0], 255);
        EXPECT_EQ(centre[3], 255);  // blue
        EXPECT_EQ(centre[1], 0);
        EXPECT_EQ(image.PixelAddress(5, 5)[0], 0);  // outside the sample
    });
    Preview(3.0f, blue, [](const PF_image& image) {
        const auto runs = CoveredRuns(image, 89);
        ASSERT_EQ(runs.size(), 2u);
        // The line is centred on the outline, so half its width, 1.5 pixels, sticks out on each
        // side of the 116 pixel diameter: 119 from outer edge to outer edge.
        EXPECT_NEAR(runs[1].second - runs[0].first + 1, 116 + 3, 2);  // the ring's outer edge
        for (const auto& run : runs)
            EXPECT_NEAR(run.second - run.first + 1, 3, 1);
        EXPECT_EQ(image.PixelAddress(89, 89)[0], 0);  // hollow
    });
}

// The sample covers what rsvg-convert covers with the same curves: a closed
// ring as wide as the line, or the disc.
TEST_F(StyleDlogTest, TheSampleCoversWhatRsvgConvertDrawsOfTheSameCurves)
{
    if (std::system("command -v rsvg-convert > /dev/null 2>&1 && test -x /usr/bin/convert") != 0)
        GTEST_SKIP() << "rsvg-convert or ImageMagick is not installed";
    for (const float lineWidth : {0.0f, 3.0f, 8.0f}) {
        SCOPED_TRACE(lineWidth);
        Preview(lineWidth, rgb_color{0, 0, 255, 255}, [&](const PF_image& image) {
            const std::string reference = ReferenceSample(image.fWidth, lineWidth);
            ASSERT_EQ(reference.size(), static_cast<size_t>(image.fWidth) * image.fHeight);
            // `both` counts the pixels covered in the two images alike, `either` those covered in
            // at least one. Their ratio is 1 for identical shapes and drops for a shift as well as
            // for a wrong size; 97 shared pixels out of 100 covered in total just pass.
            int both = 0, either = 0;
            for (int y = 0; y < image.fHeight; ++y)
                for (int x = 0; x < image.fWidth; ++x) {
                    const bool ours = image.PixelAddress(x, y)[0] > 127;
                    const bool theirs = static_cast<uint8_t>(reference[static_cast<size_t>(y * image.fWidth + x)]) > 127;
                    both += ours && theirs;
                    either += ours || theirs;
                }
            ASSERT_GT(either, 0);
            EXPECT_GE(static_cast<double>(both) / either, 0.97) << both << " of " << either;
        });
    }
}

TEST_F(StyleDlogTest, AFillEffectOpenedWithTheFrameHeightAsItsSizePreviewsAFilledDisc)
{
    // A line width equal to the frame height stands for a filled shape, so 240 must give the same
    // disc as 0 and not a ring.
    Preview(static_cast<float>(kFrameHeight), rgb_color{0, 0, 255, 255}, [](const PF_image& image) {
        const auto runs = CoveredRuns(image, 89);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].second - runs[0].first + 1, 116, 1);
    });
}

TEST_F(StyleDlogTest, AShapeColourWithoutAlphaLeavesOnlyTheBackground)
{
    Preview(0.0f, rgb_color{255, 0, 0, 0}, [](const PF_image& image) {
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                ASSERT_EQ(image.PixelAddress(x, y)[0], 0) << x << "," << y;
    });
}

TEST_F(StyleDlogTest, CancelAfterSeveralChangesLeavesDocumentEffectAndShapesAsTheyWere)
{
    // Shapes 0 and 1 are the selected ones. Only shape 0 gets an effect here, so one found on
    // shape 1 later was put there by the dialog.
    Shape(0)->fMyStyle.fFillStyle = new SS_Soft();
    const std::string documentBefore = DocumentText();
    const std::string effectBefore = EffectText(Shape(0)->fMyStyle.fFillStyle);
    const int undoBefore = fDoc.fUndoCount;
    EditInside(Shape(0)->fMyStyle.fFillStyle, [&](StyleDlog* dialog) {
        auto* soft = static_cast<SS_SoftDlog*>(dialog);
        Type(dialog, soft->BlurField(), "12");
        soft->ThresholdBox()->SetValue(true, true, false);
        Changed(dialog);
        // Live: the other selected shape holds a copy at the same place.
        ASSERT_NE(Shape(1)->fMyStyle.fFillStyle, nullptr);
        EXPECT_EQ(Shape(1)->fMyStyle.fFillStyle->StyleID(), kShapeStyleSoft);
        EXPECT_EQ(Shape(2)->fMyStyle.fFillStyle, nullptr);  // not selected
        Type(dialog, soft->BlurField(), "30");
        PressCancel(dialog);
    });
    EXPECT_EQ(DocumentText(), documentBefore);
    EXPECT_EQ(EffectText(Shape(0)->fMyStyle.fFillStyle), effectBefore);
    EXPECT_EQ(Shape(1)->fMyStyle.fFillStyle, nullptr);
    EXPECT_EQ(fDoc.fUndoCount, undoBefore);
    EXPECT_EQ(fDoc.fPreviewTop, -1);
}

TEST_F(StyleDlogTest, CancelPutsBackAnEffectOfADocumentStyleOrOfNoLayer)
{
    auto* style = new M_Style(0);
    style->fFillStyle = new SS_Shaded();
    // Kept so that the style can be looked up again after Cancel, when the document may hold
    // another object than the one `style` points to.
    const PF_String uuid = style->fUUID;
    fDoc.AddStyle(style);
    gSelectedStyle = style;
    const std::string before = EffectText(style->fFillStyle);
    EditInside(style->fFillStyle, [&](StyleDlog* dialog) {
        auto* shaded = static_cast<SS_ShadedDlog*>(dialog);
        Type(dialog, shaded->OffsetField(), "40");
        Type(dialog, shaded->BlurField(), "12");
        EXPECT_NE(EffectText(style->fFillStyle), before);  // edited live
        PressCancel(dialog);
    });
    gSelectedStyle = nullptr;
    ASSERT_NE(fDoc.Style(uuid.Buffer()), nullptr);
    EXPECT_EQ(EffectText(fDoc.Style(uuid.Buffer())->fFillStyle), before);

    // An effect that no snapshot of the document holds comes back as well.
    SS_Shaded loose;
    // `before` serves here too, because both effects start as a default SS_Shaded and so have the
    // same text. `loose` lives on the stack, and neither a layer nor a style refers to it.
    EditInside(&loose, [&](StyleDlog* dialog) {
        Type(dialog, static_cast<SS_ShadedDlog*>(dialog)->OffsetField(), "40");
        EXPECT_NE(EffectText(&loose), before);
        PressCancel(dialog);
    });
    EXPECT_EQ(EffectText(&loose), before);
}

TEST_F(StyleDlogTest, OKLeavesOneUndoStepAndNoneMoreWhenTheMenuMadeOne)
{
    for (const bool allowUndo : {false, true}) {
        SCOPED_TRACE(allowUndo);
        StyleDlog::fAllowUndo = allowUndo;
        Shape(0)->fMyStyle.fFillStyle = new SS_Soft();
        const int undoBefore = fDoc.fUndoCount;
        fDoc.fDirty = false;
        EditInside(Shape(0)->fMyStyle.fFillStyle, [&](StyleDlog* dialog) {
            auto* soft = static_cast<SS_SoftDlog*>(dialog);
            Type(dialog, soft->BlurField(), "7");
            Type(dialog, soft->BlurField(), "9");
            PressOK(dialog);
        });
        // With fAllowUndo set the undo step counts as already made, so OK must add none. Without
        // it the two field changes together still make one step, not two.
        EXPECT_EQ(fDoc.fUndoCount, undoBefore + (allowUndo ? 0 : 1));
        EXPECT_EQ(fDoc.fPreviewTop, -1);
        EXPECT_TRUE(fDoc.fDirty);
        auto* soft = static_cast<SS_Soft*>(Shape(0)->fMyStyle.fFillStyle);
        // The radius is stored as a fraction of the frame height: 9 typed into the field becomes 9
        // / 240 = 0.0375.
        EXPECT_NEAR(soft->fBlurRadius.value * kFrameHeight, 9.0f, 1e-3f);
        // Shape 1 holds a copy of its own, so both are deleted, and the pointers are cleared so
        // that the next pass starts with shapes that have no effect.
        delete Shape(0)->fMyStyle.fFillStyle;
        Shape(0)->fMyStyle.fFillStyle = nullptr;
        delete Shape(1)->fMyStyle.fFillStyle;
        Shape(1)->fMyStyle.fFillStyle = nullptr;
    }
}

TEST_F(StyleDlogTest, ApplyingCopiesIntoTheSamePlaceOfOtherSelectedShapesOnly)
{
    auto* edited = new SS_Soft();
    Shape(0)->fMyStyle.fFillStyle2 = edited;
    Shape(1)->fMyStyle.fFillStyle2 = new SS_Shaded();
    // Shape 2 is selected too, but holds the edited effect itself as its line style. It must be
    // left alone: nothing appears in its fFillStyle2, and fLineStyle keeps the same pointer.
    Shape(2)->fSelected = true;
    Shape(2)->fMyStyle.fLineStyle = edited;  // the edited effect itself, held once more
    StyleDlog::ApplyStyleToAllShapes(edited, &fDoc);
    ASSERT_NE(Shape(1)->fMyStyle.fFillStyle2, nullptr);
    EXPECT_EQ(Shape(1)->fMyStyle.fFillStyle2->StyleID(), kShapeStyleSoft);
    EXPECT_NE(Shape(1)->fMyStyle.fFillStyle2, edited);
    EXPECT_EQ(Shape(1)->fMyStyle.fFillStyle, nullptr);
    EXPECT_EQ(Shape(2)->fMyStyle.fFillStyle2, nullptr);
    EXPECT_EQ(Shape(2)->fMyStyle.fLineStyle, edited);
    // Two shapes point at one effect here. The second pointer is dropped so that just one shape
    // refers to it when the fixture tears down.
    Shape(2)->fMyStyle.fLineStyle = nullptr;
}

TEST_F(StyleDlogTest, WithAnotherKindOfDrawingLayerOnlyTheEffectChanges)
{
    auto* group = new GroupLayer();
    fDoc.AddLayer(group);
    fDoc.SetSelLayer(group, false, false);
    SS_Soft effect;
    // Taken after the group layer was added, so the comparison shows that the edit, though ended
    // with OK, leaves no trace in the document. The effect itself does keep its new radius, 20 /
    // 240 or about 0.0833.
    const std::string documentBefore = DocumentText();
    EditInside(&effect, [&](StyleDlog* dialog) {
        Type(dialog, static_cast<SS_SoftDlog*>(dialog)->BlurField(), "20");
        PressOK(dialog);
    });
    EXPECT_NEAR(effect.fBlurRadius.value * kFrameHeight, 20.0f, 1e-3f);
    EXPECT_EQ(DocumentText(), documentBefore);
}

TEST_F(StyleDlogTest, EachPreviewUpdateAsksTheOwnerToRedrawWhenThePanelWantsIt)
{
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted);
        StyleDlog::fPreviewMsg = wanted;
        OwnerWindow owner;
        SS_Soft effect;
        // EditInside takes no owner window, so the answer is queued here and Edit is called
        // directly with one.
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            StyleDlog* dialog = StyleDlog::Running();
            Type(dialog, static_cast<SS_SoftDlog*>(dialog)->BlurField(), "3");
            Type(dialog, static_cast<SS_SoftDlog*>(dialog)->BlurField(), "4");
            PressOK(dialog);
        }));
        effect.Edit(rgb_color{0, 0, 255, 255}, rgb_color{255, 255, 255, 255}, 0.0f, &owner, &fDoc);
        // Each of the two field changes causes one redraw request, and OK adds none.
        EXPECT_EQ(owner.fRedraws, wanted ? 2 : 0);
    }
}

TEST_F(StyleDlogTest, EditRunsTheEditorRegisteredForTheEffectsIdAndNothingWithout)
{
    // Static, so that the lambda below can write to them with an empty capture list.
    static M_ShapeStyle* edited = nullptr;
    static float width = 0.0f;
    ShapeStyleEditors::Register(kShapeStyleSoft, [](M_ShapeStyle* effect, rgb_color, rgb_color, float lineWidth,
                                                    PF_Wnd*, ZavoDoc*) {
        edited = effect;
        width = lineWidth;
    });
    // kShapeStyleCount is one past the last id and -1 one before the first, so neither may be
    // written into the table.
    ShapeStyleEditors::Register(kShapeStyleCount, nullptr);  // outside the table: ignored
    ShapeStyleEditors::Register(-1, nullptr);
    SS_Soft soft;
    soft.Edit(rgb_color{}, rgb_color{}, 2.5f, nullptr, &fDoc);
    EXPECT_EQ(edited, &soft);
    EXPECT_EQ(width, 2.5f);
    EXPECT_EQ(ShapeStyleEditors::Find(kShapeStyleCount), nullptr);
    edited = nullptr;
    // A null editor takes the entry out again, and Edit then returns without opening anything.
    // `edited` was cleared first, so its null value afterwards proves that the old editor was not
    // called.
    ShapeStyleEditors::Register(kShapeStyleSoft, nullptr);
    soft.Edit(rgb_color{}, rgb_color{}, 0.0f, nullptr, &fDoc);  // no dialog: no answer is queued
    EXPECT_EQ(edited, nullptr);
    std::unique_ptr<M_ShapeStyle> vertex(M_ShapeStyle::Create(kShapeStyleVertexGradient));
    EXPECT_EQ(ShapeStyleEditors::Find(kShapeStyleVertexGradient), nullptr);
    vertex->Edit(rgb_color{}, rgb_color{}, 0.0f, nullptr, &fDoc);
}

TEST_F(StyleDlogTest, ADismissedDialogLeavesTheDocumentOutOfPreview)
{
    Shape(0)->fMyStyle.fFillStyle = new SS_Soft();
    const std::string documentBefore = DocumentText();
    EditInside(Shape(0)->fMyStyle.fFillStyle, [&](StyleDlog* dialog) {
        Type(dialog, static_cast<SS_SoftDlog*>(dialog)->BlurField(), "12");
        // Ends the run with neither the OK nor the Cancel message. The outcome has to match
        // Cancel: the previewed change is gone from the document.
        dialog->DismissDialog();
    });
    EXPECT_EQ(fDoc.fPreviewTop, -1);
    EXPECT_EQ(DocumentText(), documentBefore);
}

TEST_F(StyleDlogTest, UndoingTheStepOfOKBringsTheEffectBack)
{
    Shape(0)->fMyStyle.fFillStyle = new SS_Soft();
    const std::string documentBefore = DocumentText();
    EditInside(Shape(0)->fMyStyle.fFillStyle, [&](StyleDlog* dialog) {
        Type(dialog, static_cast<SS_SoftDlog*>(dialog)->BlurField(), "25");
        PressOK(dialog);
    });
    EXPECT_NE(DocumentText(), documentBefore);
    // Asserted first, so that Undo runs only when OK has left a step. The text compared afterwards
    // is that of the whole document, so the copy made on shape 1 has to be gone as well.
    ASSERT_TRUE(fDoc.IsUndoable());
    fDoc.Undo();
    EXPECT_EQ(DocumentText(), documentBefore);
}
