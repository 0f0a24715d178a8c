// A resizable window's size limits follow what it holds (the main window's
// docked panels): a resize the window system makes (X server plus openbox,
// the resize from xdotool) keeps to the limits the window gives then, not to
// those of its first showing; the program's own resizes are free of them.
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"
#include "pf_wnd.h"

#include <string>

namespace {

class LimitedWnd : public PF_Wnd {
public:
    LimitedWnd() : PF_Wnd("limits", PF_Rect(50, 50, 449, 349), true, 0, nullptr) {}
    void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum) override
    {
        *minimum = fMinimum;
        *maximum = fMaximum;
    }
    PF_Point fMinimum{64, 8};
    PF_Point fMaximum{8192, 8192};
};

class PF_SizeLimitsXvfbTest : public PF_QtApplicationTest {};

bool ResizeByWindowSystem(PF_Wnd* window, int width, int height)
{
    return Xdotool({"windowsize", QString::number(Content(window)->winId()), QString::number(width),
                    QString::number(height)});
}

bool HasSize(PF_Wnd* window, int width, int height)
{
    return Content(window)->size() == QSize(width, height);
}

TEST_F(PF_SizeLimitsXvfbTest, AResizeByTheUserKeepsToTheLimitsTheWindowGivesThen)
{
    auto* window = new LimitedWnd;
    window->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(window)); }));
    window->fMinimum = PF_Point(500, 400);
    window->fMaximum = PF_Point(700, 500);
    struct Case {
        int width, height, keptWidth, keptHeight;
    };
    for (const Case& c : {Case{300, 200, 500, 400}, Case{600, 450, 600, 450}, Case{900, 800, 700, 500}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_TRUE(ResizeByWindowSystem(window, c.width, c.height));
        EXPECT_TRUE(WaitFor([&] { return HasSize(window, c.keptWidth, c.keptHeight); }))
            << Content(window)->width() << " x " << Content(window)->height();
    }
    window->SetContentSize(300, 200);
    EXPECT_TRUE(WaitFor([&] { return HasSize(window, 300, 200); })) << "the program sizes the window as it needs";
    window->CloseWhenIdle();
}

}  // namespace
