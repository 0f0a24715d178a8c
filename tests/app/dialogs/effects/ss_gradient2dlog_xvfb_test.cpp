// The gradient bar on an X server with real input: a press on the marker
// strip away from the markers, dragged with xdotool, adds a stop that follows
// the pointer and is previewed on the edited effect.
#include "effectdialogs.h"
#include "meshlayer.h"
#include "pf_message.h"
#include "pf_xvfb_fixture.h"
#include "shapestyleeditors.h"
#include "ss_gradient2.h"
#include "ss_gradient2dlog.h"
#include "zavodoc.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class Gradient2DlogXvfbTest : public PF_XvfbTest {
protected:
    void SetUp() override
    {
        PF_XvfbTest::SetUp();
        EffectDialogs::Register();
    }
    void TearDown() override
    {
        // The table of editors outlives a single test, so the entries that SetUp made are cleared
        // id by id before the base fixture goes down.
        for (int id = 0; id < kShapeStyleCount; ++id)
            ShapeStyleEditors::Register(id, nullptr);
        PF_XvfbTest::TearDown();
    }
};

TEST_F(Gradient2DlogXvfbTest, ADragWithTheRealPointerMovesTheNewStop)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    ZavoDoc doc;
    doc.fWidth = 320;
    doc.fHeight = 240;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, false);
    SS_Gradient2 gradient;
    float target = -1.0f;
    int stops = 0;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        auto* d = static_cast<SS_Gradient2Dlog*>(StyleDlog::Running());
        auto* content = static_cast<QWidget*>(run.fPanel);
        // The window must be on the screen before its global coordinates are taken and xdotool
        // presses there; an earlier press would miss it.
        ASSERT_TRUE(WaitFor([&] { return content->windowHandle() && content->windowHandle()->isExposed(); }));
        const int y = d->BarFrame().bottom + 8;
        const QPoint from = content->mapToGlobal(QPoint(d->MarkerPosition(0.25f), y));
        const QPoint to = content->mapToGlobal(QPoint(d->MarkerPosition(0.7f), y));
        // The target goes through the same rounding to a whole pixel as the pointer does, so it is
        // the location of that pixel rather than exactly 0.7.
        target = d->PointerLocation(d->MarkerPosition(0.7f));
        QStringList input;
        input << "mousemove" << "--sync" << QString::number(from.x()) << QString::number(from.y()) << "sleep" << "0.2";
        input << "mousedown" << "1" << "sleep" << "0.2";
        // Steps of 10 pixels with pauses make a drag of several moves instead of one jump. The
        // loop stops short of the end: from 100 to 135 it visits 110, 120 and 130, and the move
        // after it lands on 135.
        for (int x = from.x() + 10; x < to.x(); x += 10)
            input << "mousemove" << QString::number(x) << QString::number(to.y()) << "sleep" << "0.05";
        input << "mousemove" << QString::number(to.x()) << QString::number(to.y()) << "sleep" << "0.2";
        input << "mouseup" << "1";
        auto xdotool = Xdotool(input);
        // xdotool must have finished as well, so that the button is up before OK is sent. The
        // count is tested before fStops[1] is read.
        const bool followed = WaitFor([&] {
            return xdotool->state() == QProcess::NotRunning && d->fEditStyle.CountStops() == 3 &&
                   std::fabs(d->fEditStyle.fStops[1]->fLocation.value - target) < 0.01f;
        });
        EXPECT_TRUE(followed);
        // Taken before OK, so this count shows the live preview, while the checks after Edit show
        // the final result.
        stops = gradient.CountStops();
        PF_Message ok(PF_Dialog::kOK);
        d->HandleMessage(&ok);
    }));
    gradient.Edit(rgb_color{0, 0, 255, 255}, rgb_color{255, 255, 255, 255}, 0.0f, nullptr, &doc);
    EXPECT_EQ(stops, 3);
    ASSERT_EQ(gradient.CountStops(), 3);
    EXPECT_NEAR(gradient.fStops[1]->fLocation.value, target, 0.01f);
}
