// The gradient bar of the multi-stop gradient's dialog, driven through the
// dialog's own mouse and key handlers: picking, adding, copying, dragging and
// deleting stops, and the double click that opens the colour picker.
#include "effectdlogfixture.h"

#include "pf_colorswatch.h"
#include "pf_keys.h"
#include "ss_gradient2.h"
#include "ss_gradient2dlog.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr rgb_color kRed{255, 0, 0, 255};

// No bounds check here: the index must lie between 0 and CountStops() - 1. A DragStop() of -1
// would turn into a huge size_t, so a test that passes it in first makes sure that a stop is being
// dragged.
float Location(const SS_Gradient2& gradient, int i)
{
    return gradient.fStops[static_cast<size_t>(i)]->fLocation.value;
}

int SelectedCount(const SS_Gradient2& gradient)
{
    int n = 0;
    for (const auto& stop : gradient.fStops)
        n += stop->fSelected ? 1 : 0;
    return n;
}

// Two gradients are in play: fEditStyle is the one the dialog works on, while the `gradient` given
// to OnBar is the effect being edited, which changes when the dialog previews. Comparing their
// stop counts tells whether a preview has happened. Each callback closes the dialog itself with
// PressOK or PressCancel.
class Gradient2DlogTest : public EffectDlogTest {
protected:
    // Runs the dialog of `gradient` with the handles of its bar.
    void OnBar(SS_Gradient2& gradient, const std::function<void(SS_Gradient2Dlog*)>& inside)
    {
        // The cast is unchecked. It holds because an SS_Gradient2 is what gets edited, and the
        // editor registered for it opens an SS_Gradient2Dlog.
        EditInside(&gradient, [&](StyleDlog* dialog) { inside(static_cast<SS_Gradient2Dlog*>(dialog)); });
    }
    // A point of the marker strip under the location.
    static PF_Point Strip(SS_Gradient2Dlog* d, float location)
    {
        // MarkerPosition gives a whole pixel, so the location read back from x can differ slightly
        // from the one asked for. The tests therefore recompute it with PointerLocation or allow a
        // tolerance such as 0.005.
        return PF_Point(d->MarkerPosition(location), d->BarFrame().bottom + 8);
    }
    static void Down(SS_Gradient2Dlog* d, PF_Point p, unsigned int modifiers = 0)
    {
        d->OnMouseDown(p, 0, modifiers, nullptr);
    }
    static void Drag(SS_Gradient2Dlog* d, PF_Point p) { d->OnMouseMove(p, 0, nullptr); }
    static void Up(SS_Gradient2Dlog* d, PF_Point p) { d->OnMouseUp(p, 0, 0, nullptr); }
};

}  // namespace

TEST_F(Gradient2DlogTest, APressAwayFromEveryMarkerAddsAStopOfTheGradientsColourAndPreviewsOnlyOnMoving)
{
    SS_Gradient2 gradient;
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        const PF_Point p = Strip(d, 0.3f);
        const float location = d->PointerLocation(p.x);
        PF_ColorVector expected(1.0f, 1.0f, 1.0f, 1.0f);
        // Sampled before the press, while the gradient still has its two stops, since the press
        // itself puts a third into fEditStyle.
        d->fEditStyle.ValueToColor(location, expected);
        Down(d, p);
        ASSERT_EQ(d->fEditStyle.CountStops(), 3);
        EXPECT_EQ(d->DragStop(), 1);
        const GradientStop& added = *d->fEditStyle.fStops[1];
        EXPECT_TRUE(added.fSelected);
        EXPECT_EQ(SelectedCount(d->fEditStyle), 1);
        EXPECT_FLOAT_EQ(added.fLocation.value, location);
        EXPECT_EQ(added.fColor.value.r, expected.AsColorStruct().r);
        EXPECT_EQ(d->ColorSwatch()->Value().g, expected.AsColorStruct().g);
        EXPECT_EQ(gradient.CountStops(), 2);  // not previewed yet
        Drag(d, PF_Point(p.x + 1, p.y));
        EXPECT_EQ(gradient.CountStops(), 3);
        Up(d, PF_Point(p.x + 1, p.y));
        PressOK(d);
    });
    EXPECT_EQ(gradient.CountStops(), 3);
}

TEST_F(Gradient2DlogTest, OfTwoMarkersInReachTheLowerLocationIsPicked)
{
    SS_Gradient2 gradient;
    gradient.AddStop(0.5f, kRed);
    gradient.AddStop(0.51f, rgb_color{0, 255, 0, 255});
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        // 0.5 and 0.51 are so close that the midpoint is within reach of both markers. The count
        // of 4 below, two default stops and the two added here, shows that the press picked a
        // marker and added none.
        const PF_Point between((d->MarkerPosition(0.5f) + d->MarkerPosition(0.51f)) / 2, Strip(d, 0).y);
        Down(d, between);
        ASSERT_GE(d->DragStop(), 0);
        EXPECT_FLOAT_EQ(Location(d->fEditStyle, d->DragStop()), 0.5f);
        EXPECT_EQ(d->fEditStyle.CountStops(), 4);
        Up(d, between);
        PressCancel(d);
    });
}

TEST_F(Gradient2DlogTest, DraggingPastNeighboursResortsAndKeepsTheSameStop)
{
    SS_Gradient2 gradient;
    gradient.AddStop(0.5f, kRed);
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        Down(d, Strip(d, 0.5f));
        // fStops holds smart pointers, so a re-sort moves the pointers and leaves the stop object
        // where it is. Its address therefore identifies the dragged stop while its index changes.
        const GradientStop* dragged = d->fEditStyle.fStops[static_cast<size_t>(d->DragStop())].get();
        const int right = d->BarFrame().right;
        struct Step {
            int x;
            float location;
            int index;
        };
        // The first step stays between the end stops; the other two take the pointer 40 pixels
        // beyond the bar, where the location has to halt at 1 and 0.
        const Step steps[] = {{d->MarkerPosition(0.9f), 0.9f, 1}, {right + 40, 1.0f, 2}, {d->BarFrame().left - 40, 0.0f, 0}};
        for (const Step& step : steps) {
            Drag(d, PF_Point(step.x, Strip(d, 0).y));
            EXPECT_EQ(d->fEditStyle.fStops[static_cast<size_t>(d->DragStop())].get(), dragged);
            EXPECT_NEAR(dragged->fLocation.value, step.location, 0.005f);
            // Equal neighbours are allowed: at 1.0 the dragged stop shares its location with the
            // end stop.
            for (int i = 1; i < d->fEditStyle.CountStops(); ++i)
                EXPECT_LE(Location(d->fEditStyle, i - 1), Location(d->fEditStyle, i));
        }
        Up(d, Strip(d, 0));
        PressCancel(d);
    });
}

TEST_F(Gradient2DlogTest, DeleteAndBackspaceNeverLeaveFewerThanTwoStops)
{
    SS_Gradient2 gradient;
    gradient.AddStop(0.5f, kRed);
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        Down(d, Strip(d, 0.5f));
        Up(d, Strip(d, 0.5f));
        d->OnKeyDown(PF_Key::Delete, 0, 0);
        ASSERT_EQ(d->fEditStyle.CountStops(), 2);
        EXPECT_EQ(Location(d->fEditStyle, 0), 0.0f);
        EXPECT_EQ(Location(d->fEditStyle, 1), 1.0f);
        EXPECT_EQ(gradient.CountStops(), 2);  // previewed
        // A stop is selected again so that both keys have something to delete; the count then
        // stays at 2 because of the minimum, not for want of a selection.
        Down(d, Strip(d, 1.0f));
        Up(d, Strip(d, 1.0f));
        d->OnKeyDown(PF_Key::Backspace, 0, 0);
        d->OnKeyDown(PF_Key::Delete, 0, 0);
        EXPECT_EQ(d->fEditStyle.CountStops(), 2);
        PressOK(d);
    });
}

TEST_F(Gradient2DlogTest, MarkersBeyondTheGradientsEndsSitAtTheBarsEnds)
{
    SS_Gradient2 gradient;
    gradient.fStops[0]->fLocation.SetValue(0, -0.5f);
    gradient.fStops[1]->fLocation.SetValue(0, 1.7f);
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        // Locations outside 0 to 1 are clamped for display, and the press below must find the
        // marker where it is shown. It picks stop 0, and the count of 2 shows that no stop was
        // added.
        EXPECT_EQ(d->MarkerPosition(-0.5f), d->BarFrame().left);
        EXPECT_EQ(d->MarkerPosition(1.7f), d->BarFrame().right);
        Down(d, PF_Point(d->BarFrame().left, Strip(d, 0).y));
        EXPECT_EQ(d->DragStop(), 0);
        EXPECT_EQ(d->fEditStyle.CountStops(), 2);
        Up(d, PF_Point(d->BarFrame().left, Strip(d, 0).y));
        PressCancel(d);
    });
}

TEST_F(Gradient2DlogTest, AltPressCopiesAStopAndAwayFromTheMarkersDoesNothing)
{
    SS_Gradient2 gradient;
    gradient.AddStop(0.5f, kRed);
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        Down(d, Strip(d, 0.25f), PF_Modifier::Option);
        EXPECT_EQ(d->fEditStyle.CountStops(), 3);
        // -1 means that no stop is being dragged. With Option held, a press that misses the
        // markers adds nothing, unlike a plain press.
        EXPECT_EQ(d->DragStop(), -1);
        Down(d, Strip(d, 0.5f), PF_Modifier::Option);
        ASSERT_EQ(d->fEditStyle.CountStops(), 4);
        const GradientStop& copy = *d->fEditStyle.fStops[static_cast<size_t>(d->DragStop())];
        EXPECT_TRUE(copy.fSelected);
        EXPECT_EQ(SelectedCount(d->fEditStyle), 1);
        EXPECT_FLOAT_EQ(copy.fLocation.value, 0.5f);
        EXPECT_EQ(copy.fColor.value.r, 255);
        EXPECT_EQ(copy.fColor.value.g, 0);
        Up(d, Strip(d, 0.5f));
        PressCancel(d);
    });
}

TEST_F(Gradient2DlogTest, ADoubleClickOpensThePickerAndGivesTheSelectedStopItsColour)
{
    // Replaces the picker with a function that sets the swatch and answers OK at once, so no
    // second dialog has to be driven. The runner is set for the class, not for one swatch, hence
    // the reset after the dialog has closed.
    PF_ColorSwatch::SetColorPickerRunner([](PF_ColorSwatch& swatch, rgb_color) {
        swatch.SetValue(rgb_color{10, 200, 30, 255}, true, false);
        return PF_Dialog::kOK;
    });
    SS_Gradient2 gradient;
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        // Both clicks go through the ordinary press handler with the same arguments, so the dialog
        // itself must recognise the second as a double click.
        for (int click = 0; click < 2; ++click) {
            Down(d, Strip(d, 1.0f));
            Up(d, Strip(d, 1.0f));
        }
        const GradientStop& stop = *d->fEditStyle.fStops[1];
        EXPECT_EQ(stop.fColor.value.g, 200);
        EXPECT_EQ(d->fEditStyle.fStops[0]->fColor.value.g, 255);
        PressOK(d);
    });
    PF_ColorSwatch::SetColorPickerRunner(nullptr);
    EXPECT_EQ(gradient.fStops[1]->fColor.value.r, 10);
}

TEST_F(Gradient2DlogTest, WithoutStopsAPressAddsOneKeyedAtTheDrawingLayersFrame)
{
    SS_Gradient2 gradient;
    gradient.fStops.clear();
    OnBar(gradient, [&](SS_Gradient2Dlog* d) {
        Down(d, Strip(d, 0.4f));
        ASSERT_EQ(d->fEditStyle.CountStops(), 1);
        EXPECT_NEAR(Location(d->fEditStyle, 0), 0.4f, 0.005f);
        Up(d, Strip(d, 0.4f));
        PressOK(d);
    });
}

TEST_F(Gradient2DlogTest, TheBarFollowsTheToolkitsPointerAndKeys)
{
    SS_Gradient2 gradient;
    bool ran = false;
    // The answer is queued before Edit, because Edit does not return until the dialog has closed.
    // `ran` proves that the callback was reached: a dialog that never opened would also leave two
    // stops and pass the last check.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        ran = true;
        auto* d = static_cast<SS_Gradient2Dlog*>(StyleDlog::Running());
        auto* view = static_cast<QWidget*>(run.fPanel);
        const PF_Point start = Strip(d, 0.3f), end = Strip(d, 0.6f);
        Press(view, QPoint(start.x, start.y));
        Move(view, QPoint((start.x + end.x) / 2, end.y), Qt::LeftButton);
        Move(view, QPoint(end.x, end.y), Qt::LeftButton);
        Release(view, QPoint(end.x, end.y));
        ProcessEvents();
        ASSERT_EQ(d->fEditStyle.CountStops(), 3);
        // The same pixel is behind both sides, so the tolerance can be far tighter than 0.005.
        EXPECT_NEAR(Location(d->fEditStyle, 1), d->PointerLocation(end.x), 1e-5f);
        EXPECT_EQ(gradient.CountStops(), 3);  // previewed on the edited effect
        Key(view, Qt::Key_Delete);
        ProcessEvents();
        EXPECT_EQ(d->fEditStyle.CountStops(), 2);
        PressOK(d);
    }));
    gradient.Edit(rgb_color{0, 0, 255, 255}, rgb_color{255, 255, 255, 255}, 0.0f, nullptr, &fDoc);
    EXPECT_TRUE(ran);
    EXPECT_EQ(gradient.CountStops(), 2);
}

TEST_F(Gradient2DlogTest, TheBarShowsTheGradientAndAMarkerPerStop)
{
    SS_Gradient2 gradient;
    gradient.AddStop(0.5f, kRed);
    bool ran = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        ran = true;
        auto* d = static_cast<SS_Gradient2Dlog*>(StyleDlog::Running());
        auto* view = static_cast<QWidget*>(run.fPanel);
        d->DrawGradient();
        d->Refresh(PF_Rect(0, 0, d->Width(), d->Height()));
        ProcessEvents();
        const PF_Rect bar = d->BarFrame();
        const int middle = (bar.top + bar.bottom) / 2;
        // PF_TestPixel lists alpha first, then red, green and blue: the default gradient runs from
        // opaque white to opaque black.
        EXPECT_EQ(PixelAt(view, bar.left, middle), (PF_TestPixel{255, 255, 255, 255}));
        EXPECT_EQ(PixelAt(view, bar.right, middle), (PF_TestPixel{255, 0, 0, 0}));
        const PF_TestPixel red = PixelAt(view, d->MarkerPosition(0.5f), middle);  // within a rounding of red
        EXPECT_GE(red.r, 250);
        EXPECT_LE(red.g + red.b, 2);
        // The markers' boxes hold their stops' colours.
        const int box = bar.bottom + 1 + 11;
        EXPECT_EQ(PixelAt(view, d->MarkerPosition(0.5f) + 2, box), (PF_TestPixel{255, 255, 0, 0}));
        EXPECT_EQ(PixelAt(view, d->MarkerPosition(1.0f) - 2, box), (PF_TestPixel{255, 0, 0, 0}));
        PressCancel(d);
    }));
    gradient.Edit(rgb_color{0, 0, 255, 255}, rgb_color{255, 255, 255, 255}, 0.0f, nullptr, &fDoc);
    EXPECT_TRUE(ran);
}
