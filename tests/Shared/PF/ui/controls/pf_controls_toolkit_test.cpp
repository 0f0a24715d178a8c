// Controls in a toolkit window on the offscreen platform: clicks made as the
// toolkit's own events reach them through the event bridge, their pixels reach
// the window, and at pixel scale 2 they capture and draw at twice the size.
#include "pf_checkbox.h"
#include "pf_controls_fixture.h"
#include "pf_slider.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The window, its layer and one panel are built anew for each test. The pixel scale is a virtual
// method, so a derived fixture can run the same setup at another scale.
class PF_ControlsToolkitTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        // Qt reads the scale factor when the application starts, so it must be set before the base
        // class creates the application.
        if (PixelScaleWanted() > 1)
            setenv("QT_SCALE_FACTOR", std::to_string(PixelScaleWanted()).c_str(), 1);
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        fSavedHighlight = PF_ColorOps::HighlightColor;
        // Pure red makes the tick easy to tell from the grey parts of a control. The colour is
        // global to the program, so the old one is kept and put back in TearDown.
        PF_ColorOps::HighlightColor = PF_ColorOps::RgbColor(255, 0, 0);
        fWindow = new PF_Wnd("controls", PF_Rect(20, 20, 219, 119), false, 0, nullptr);
        fLayer = new PF_LoggingLayer(200, 100);
        fPanel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
        fPanel->SetShape(200, 100);
        fLayer->AddChild(fPanel);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
    }
    void TearDown() override
    {
        fWindow->CloseWhenIdle();
        fFonts.reset();
        PF_ColorOps::HighlightColor = fSavedHighlight;
        PF_QtApplicationTest::TearDown();
        // Removed only after the base teardown, so that a later test in the same process starts at
        // the normal scale again.
        unsetenv("QT_SCALE_FACTOR");
    }
    virtual int PixelScaleWanted() const { return 1; }

    template <typename Control>
    Control* Add(Control* control, int x, int y)
    {
        fPanel->AddChild(control);
        control->MoveTo(x, y);
        control->InitBackground();
        control->Refresh();
        return control;
    }
    QWidget* Content() const { return static_cast<QWidget*>(fWindow->fSystemWindow); }
    // How much the reddest pixel of the window's area over a control stands out (its tick).
    int MostRed(const PF_Rect& frame) const
    {
        int best = 0;
        for (int y = frame.top; y <= frame.bottom; ++y)
            for (int x = frame.left; x <= frame.right; ++x) {
                const PF_TestPixel p = PixelAt(Content(), x, y);
                // A grey pixel gives 0 and pure red gives 255, whatever the brightness around it.
                // For example, (200, 100, 100) gives 100. Since best starts at 0, the result is
                // never negative.
                best = std::max(best, p.r - (p.g + p.b) / 2);
            }
        return best;
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    rgb_color fSavedHighlight {};
    PF_Wnd* fWindow = nullptr;  // closes itself
    PF_LoggingLayer* fLayer = nullptr;
    PF_View* fPanel = nullptr;
};

class PF_ControlsToolkitScale2Test : public PF_ControlsToolkitTest {
protected:
    int PixelScaleWanted() const override { return 2; }
};

}  // namespace

TEST_F(PF_ControlsToolkitTest, AClickOfTheToolkitTogglesACheckBoxAndTheWindowShowsTheTick)
{
    auto* box = Add(new PF_CheckBox("Red", 44, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    ProcessEvents();
    const PF_Rect square = PF_CheckBox::BoxRect(box->BoxSize(), box->Height());
    // BoxRect is relative to the control, which sits at (10, 10), so each edge is shifted by 10 to
    // reach window coordinates.
    const PF_Rect inWindow(10 + square.left, 10 + square.top, 10 + square.right, 10 + square.bottom);
    // Checked before the click as well, so that the red found afterwards can only come from the
    // tick.
    EXPECT_LT(MostRed(inWindow), 50);
    Click(Content(), QPoint(15, 15));
    ProcessEvents();
    EXPECT_TRUE(box->Value());
    // The whole list is compared, so a second message for the same click would fail too.
    EXPECT_EQ(fLayer->fCodes, std::vector<int>({44}));
    EXPECT_GT(MostRed(inWindow), 200) << "the tick in the highlight colour";
}

TEST_F(PF_ControlsToolkitScale2Test, AtPixelScale2ControlsCaptureAndDrawAtTwiceTheSize)
{
    // Without this the size checks below would mean nothing, so the test stops here if the scale
    // did not take effect.
    ASSERT_EQ(fLayer->PixelScale(), 2);
    auto* box = Add(new PF_CheckBox("Red", 44, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    auto* slider = Add(new PF_Slider(120, false, true, 5, FOLLOW_LEFT | FOLLOW_TOP), 10, 50);
    // The captured image is measured in device pixels, while Width and Height stay in unscaled
    // units.
    EXPECT_EQ(box->BackImage().fWidth, 2 * box->Width());
    EXPECT_EQ(box->BackImage().fHeight, 2 * box->Height());
    Click(Content(), QPoint(15, 15));
    ProcessEvents();
    EXPECT_TRUE(box->Value());
    const PF_Rect square = PF_CheckBox::BoxRect(box->BoxSize(), box->Height());
    EXPECT_GT(MostRed(PF_Rect(10 + square.left, 10 + square.top, 10 + square.right, 10 + square.bottom)), 200);
    // The point is 9 pixels short of the slider's right end and 5 below its top. The click there
    // must bring the value to 10, and the thumb is then looked for in the same column, halfway
    // down the slider.
    Click(Content(), QPoint(10 + slider->Width() - 9, 55));
    ProcessEvents();
    EXPECT_EQ(slider->Value(), 10);
    EXPECT_EQ(PixelAt(Content(), 10 + slider->Width() - 9, 50 + (slider->Height() - 1) / 2),
              Opaque(PF_ColorOps::WidgetFill))
        << "the thumb, drawn at scale 2, at the end of the track";
}
