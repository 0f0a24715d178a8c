// The cell controls of the layer table: what a press sends, when a release
// counts, and what each shows for its layer.
#include "layerpaneltest.h"

#include "labelcontrol.h"
#include "layercellcolors.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_tablecolumn.h"
#include "quicksettingscontrol.h"
#include "visibilitycontrol.h"
#include "zavocommands.h"

#include <cmath>

namespace {

// Keeps the code and the raw layer pointer of each message it gets. Both lists grow together, so
// an entry of fLayers belongs to the code at the same index.
class Recorder : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        fCodes.push_back(message->fWhat);
        fLayers.push_back(message->GetPtr("layer"));
    }
    std::vector<int> fCodes;
    std::vector<void*> fLayers;
};

// Wraps a layer under the same "layer" key that Recorder reads back. Callers keep the result in a
// local, because TakeObjectValueFrom is handed its address.
PF_Message LayerValue(ZavoLayer* layer)
{
    PF_Message value;
    value.SetPtr("layer", layer);
    return value;
}

}  // namespace

using LayerCellControlsTest = LayerPanelTest;

TEST_F(LayerCellControlsTest, TheEyeSendsAToggleOrASoloAndShowsTheLayersVisibility)
{
    MeshLayer* layer = AddVectorLayer("a");
    PF_BaseImage blank;
    ASSERT_EQ(blank.Initialize(16, 16, 32), PF_BaseImage::kOK);
    PF_image* eye = fApp->ResourceImage("visible_icon", false, nullptr);
    VisibilityControl control(&blank, eye, nullptr);
    Recorder recorder;
    control.fMessageTarget = &recorder;
    PF_Message value = LayerValue(layer);
    control.TakeObjectValueFrom(&value, false, false);
    EXPECT_EQ(control.ShownImage(), eye);
    layer->SetVisible(false);
    // The value is handed over again after the change of visibility, before the shown image is
    // checked. Images are compared by pointer, not by pixels.
    control.TakeObjectValueFrom(&value, false, false);
    EXPECT_EQ(control.ShownImage(), &blank);
    control.OnMouseDown(PF_Point(2, 2), 1, 0, nullptr);
    // The two presses differ only in the 0 and the 4, which alone turns the toggle into a solo. No
    // release follows, so both codes have to come from the press itself.
    control.OnMouseDown(PF_Point(2, 2), 1, 4, nullptr);
    EXPECT_EQ(recorder.fCodes, (std::vector<int>{LayerCommand::kVisibilityClick, LayerCommand::kVisibilitySoloClick}));
    EXPECT_EQ(recorder.fLayers[0], layer);
}

// Behind a hidden layer's eye the swatch shows whole: a plain label and an
// unknown one tint it alike, a colour otherwise.
TEST_F(LayerCellControlsTest, BehindTheEyeAnUnknownLabelIsDrawnAsPlain)
{
    MeshLayer* layer = AddVectorLayer("a");
    layer->SetVisible(false);
    PF_BaseImage blank;
    ASSERT_EQ(blank.Initialize(16, 16, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&blank, PF_ColorOps::Clear);
    VisibilityControl control(&blank, fApp->ResourceImage("visible_icon", false, nullptr), nullptr);
    PF_Message value = LayerValue(layer);
    control.TakeObjectValueFrom(&value, false, false);
    // Draws the control into a fresh image and returns a copy of its bytes, which outlives that
    // image. The control is not given its value again, so the new label must be read from the
    // layer while drawing. The size check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    auto drawn = [&](int label) {
        layer->SetLabelColor(label);
        PF_BaseImage image;
        EXPECT_EQ(image.Initialize(control.Width(), control.Height(), 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&image, PF_ColorOps::Clear);
        PF_Graphics graphics(&image);
        control.RedrawMe(&graphics);
        return std::vector<uint8_t>(image.fPixels, image.fPixels + static_cast<size_t>(image.fRowBytes) * image.fHeight);
    };
    const std::vector<uint8_t> plain = drawn(0);
    EXPECT_EQ(drawn(12), plain);
    // Without this check the one above would also pass if labels had no effect on the drawing at
    // all.
    EXPECT_NE(drawn(1), plain);
}

TEST_F(LayerCellControlsTest, TheLabelSwatchSendsOnlyForAReleaseInside)
{
    MeshLayer* layer = AddVectorLayer("a");
    LabelControl control(nullptr, LayerCommand::kLabelClicked);
    Recorder recorder;
    control.fMessageTarget = &recorder;
    PF_Message value = LayerValue(layer);
    control.TakeObjectValueFrom(&value, false, false);
    control.OnMouseDown(PF_Point(4, 4), 1, 0, nullptr);
    // The swatch keeps its own default size here, so x = 40 must stay beyond its width for this
    // release to count as outside.
    control.OnMouseUp(PF_Point(40, 4), 1, 0, nullptr);
    EXPECT_TRUE(recorder.fCodes.empty()) << "released outside";
    control.OnMouseDown(PF_Point(4, 4), 1, 0, nullptr);
    control.OnMouseUp(PF_Point(5, 5), 1, 0, nullptr);
    EXPECT_EQ(recorder.fCodes, std::vector<int>{LayerCommand::kLabelClicked});
    control.Enable(false);
    control.OnMouseDown(PF_Point(4, 4), 1, 0, nullptr);
    control.OnMouseUp(PF_Point(5, 5), 1, 0, nullptr);
    // The recorder is not emptied in between, so the count stays at the one code from the enabled
    // click.
    EXPECT_EQ(recorder.fCodes.size(), 1u) << "a disabled swatch sends nothing";
}

TEST_F(LayerCellControlsTest, QuickSettingsShowInTheCurrentLayersRowOnly)
{
    MeshLayer* current = AddVectorLayer("current");
    MeshLayer* other = AddVectorLayer("other");
    fDoc->SetSelLayer(current, false, true);
    PF_BaseImage blank;
    ASSERT_EQ(blank.Initialize(16, 16, 32), PF_BaseImage::kOK);
    PF_image* icon = fApp->ResourceImage("quicksettings", true, nullptr);
    QuickSettingsControl control(icon, &blank, nullptr);
    // Puts the point 3, 3 well inside the control, so that silence in the other layer's row comes
    // from the row and not from a missed click.
    control.SetShape(20, 16);
    Recorder recorder;
    control.fMessageTarget = &recorder;
    PF_Message value = LayerValue(other);
    control.TakeObjectValueFrom(&value, false, false);
    EXPECT_EQ(control.ShownImage(), &blank);
    control.OnMouseDown(PF_Point(3, 3), 1, 0, nullptr);
    control.OnMouseUp(PF_Point(3, 3), 1, 0, nullptr);
    EXPECT_TRUE(recorder.fCodes.empty());
    value = LayerValue(current);
    control.TakeObjectValueFrom(&value, false, false);
    EXPECT_EQ(control.ShownImage(), icon);
    control.OnMouseDown(PF_Point(3, 3), 1, 0, nullptr);
    control.OnMouseUp(PF_Point(3, 3), 1, 0, nullptr);
    EXPECT_EQ(recorder.fCodes, std::vector<int>{LayerCommand::kQuickSettingsForLayer});
}

// The Label column's swatches, as the table shows them: a plain label is the
// mid-grey 128, 128, 128 with 35 % of its row's colour, so that the swatches
// of an odd and an even row differ.
TEST_F(LayerCellControlsTest, ThePlainLabelSwatchesMixMidGreyWithTheColourOfTheirRows)
{
    MeshLayer* back = AddVectorLayer("back");
    MeshLayer* front = AddVectorLayer("front");
    MakePanel();
    fPanel->ShowHideColumnWithID("Label", true);
    fPanel->RefreshLayersTable();
    PF_Table* table = fPanel->Table();
    table->Redraw();
    PF_TableColumn* label = table->ColumnWithID("Label");
    ASSERT_NE(label, nullptr);
    // Indexed by table row. A row whose swatch is never found keeps -1, which no mix can equal:
    // the results run from 83 for a black row to 172 for a white one.
    std::vector<int> greys(2, -1);
    for (int j = 0; j < table->PreparedRowCount(); ++j) {
        auto* swatch = dynamic_cast<LabelControl*>(label->WidgetAt(j));
        if (!swatch || (swatch->Layer() != back && swatch->Layer() != front))
            continue;
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(swatch->Width(), swatch->Height(), 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&image, PF_ColorOps::Clear);
        PF_Graphics graphics(&image);
        swatch->RedrawMe(&graphics);
        // The middle pixel, at four bytes each: in a 16 x 16 image, row 8 and byte 32 of that row.
        // Bytes 1 to 3 must agree for the colour to be a grey.
        const uint8_t* centre = image.fPixels + (image.fHeight / 2) * image.fRowBytes + (image.fWidth / 2) * 4;
        EXPECT_EQ(centre[1], centre[2]);
        EXPECT_EQ(centre[1], centre[3]);
        // The row comes from the table, since j only counts the prepared widgets.
        greys[static_cast<size_t>(table->RowForItem(swatch->Layer()))] = centre[1];
    }
    const auto mixed = [](const rgb_color& row) { return static_cast<int>(std::lround(0.65 * 128 + 0.35 * row.r)); };
    EXPECT_EQ(greys[0], mixed(PF_ColorOps::WindowBackground)) << "an even row";
    EXPECT_EQ(greys[1], mixed(PF_ColorOps::WidgetFill)) << "an odd row";
    EXPECT_NE(greys[0], greys[1]);
}

TEST(LayerCellColors, LabelsMixWithTheRowAndUnknownIndexesReadPlain)
{
    EXPECT_EQ(LayerCellColors::Label(12), LayerCellColors::Label(0));
    EXPECT_EQ(LayerCellColors::Label(-1), LayerCellColors::Label(0));
    // The first colour weighs 0.65 and the second 0.35. Red and blue are 200 on one side only, so
    // swapped arguments would show as 70 and 130 instead of 130 and 70.
    const rgb_color mixed = LayerCellColors::Mixed({200, 100, 0, 255}, {0, 0, 200, 255});
    EXPECT_EQ(mixed.r, 130);  // 0.65 x 200
    EXPECT_EQ(mixed.g, 65);
    EXPECT_EQ(mixed.b, 70);   // 0.35 x 200
    EXPECT_EQ(mixed.a, 255);
}
