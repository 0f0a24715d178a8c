#include "pf_progresswnd_qt.h"

#include "pf_handler.h"
#include "pf_message.h"
#include "pf_progresswnd.h"
#include "pf_qtapplication_fixture.h"

#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_contentview_qt.h"
#include "pf_layer.h"
#include "pf_progressbar.h"
#include "pf_wnd.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace {

class CancelRecorder : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

class PF_QtProgressWindowTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fPrevious = PF_ProgressWnd::SetPlatformMaker(PFi_MakeQtProgressWindow);
    }
    void TearDown() override
    {
        PF_ProgressWnd::SetPlatformMaker(fPrevious);
        PF_QtApplicationTest::TearDown();
    }

    static QWidget* ShownWindow(const char* title)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == QString::fromUtf8(title))
                return window;
        }
        return nullptr;
    }

    PF_ProgressWnd::PlatformMaker fPrevious = nullptr;
};

TEST_F(PF_QtProgressWindowTest, ShowsTheValueAndSendsCancel)
{
    CancelRecorder handler;
    auto* progress = new PF_ProgressWnd("Copying", nullptr, false, 100004, "Stop", &handler);
    progress->Show();
    QWidget* window = ShownWindow("Copying");
    ASSERT_NE(window, nullptr);
    PF_Wnd* frameworkWindow = static_cast<PFi_ContentView*>(window)->Window();
    ASSERT_EQ(frameworkWindow->LayerCount(), 1);
    PF_View* root = frameworkWindow->LayerAt(0)->Views().front();
    const std::vector<PF_View*> row = root->Children().front()->Children();
    ASSERT_EQ(row.size(), 2u);
    auto* bar = static_cast<PF_ProgressBar*>(row[0]);
    auto* button = static_cast<PF_Button*>(row[1]);
    EXPECT_EQ(bar->Width(), 512);
    EXPECT_EQ(button->Frame().left, static_cast<PF_View*>(bar)->Frame().right + 1 + 8) << "8 pixels right of the bar";

    progress->SetValue(42.4f);
    EXPECT_FLOAT_EQ(bar->Value(), 0.424f);
    progress->SetValue(250);
    EXPECT_EQ(PF_ProgressBar::FillEdge(bar->Value(), bar->Width()), 511) << "drawn full";
    button->SimulateMouseDownInButton(false);
    EXPECT_EQ(handler.fCodes, std::vector<int>{100004});
    EXPECT_NE(ShownWindow("Copying"), nullptr) << "Cancel leaves the closing to the owner";

    progress->Close();  // deletes the progress window
    ProcessEvents();
    EXPECT_EQ(ShownWindow("Copying"), nullptr);
}

// Without a cancel code or without a handler the window has the bar alone, where
// a button would send nothing; a button given no label takes the application's.
TEST_F(PF_QtProgressWindowTest, CancelShowsOnlyWithACodeAndAHandler)
{
    CancelRecorder handler;
    const struct {
        int code;
        PF_Handler* handler;
        const char* label;
        const char* shown;  // null: no button
    } cases[] = {
        {0, &handler, "Stop", nullptr},
        {100007, nullptr, "Stop", nullptr},
        {0, nullptr, nullptr, nullptr},
        {100007, &handler, nullptr, "Cancel"},
        {100007, &handler, "Stop", "Stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.handler ? " with a handler" : " alone"));
        auto* progress = new PF_ProgressWnd("Opening", nullptr, false, c.code, c.label, c.handler);
        progress->Show();
        QWidget* window = ShownWindow("Opening");
        ASSERT_NE(window, nullptr);
        PF_View* root = static_cast<PFi_ContentView*>(window)->Window()->LayerAt(0)->Views().front();
        const std::vector<PF_View*> row = root->Children().front()->Children();
        ASSERT_EQ(row.size(), c.shown ? 2u : 1u);
        if (c.shown)
            EXPECT_STREQ(static_cast<PF_Button*>(row[1])->Label().Buffer(), c.shown);
        else
            EXPECT_EQ(window->width(), 512 + 2 * 8) << "the bar alone inside the margins";
        progress->Close();
        ProcessEvents();
    }
    EXPECT_TRUE(handler.fCodes.empty());
}

// A caller that waits for a worker redraws the window without turning the
// event loop (a slow save): the bar's empty part goes on fading between
// blue and the theme colour, every 2 seconds, as if its timer ticked.
TEST_F(PF_QtProgressWindowTest, AWindowRedrawnWhileTheLoopWaitsGoesOnPulsing)
{
    auto* progress = new PF_ProgressWnd("Saving", nullptr, false, 0, nullptr, nullptr);
    progress->Show();
    QWidget* window = ShownWindow("Saving");
    ASSERT_NE(window, nullptr);
    PF_View* root = static_cast<PFi_ContentView*>(window)->Window()->LayerAt(0)->Views().front();
    auto* bar = static_cast<PF_ProgressBar*>(root->Children().front()->Children().front());
    const PF_Rect frame = bar->LayerFrame();
    const QPoint empty(frame.right - 20, (frame.top + frame.bottom) / 2);
    const rgb_color theme = PF_ColorOps::ProgressBackground1;
    const struct {
        double seconds;  // since the bar started
        rgb_color shown;
    } cases[] = {{2.0, {94, 143, 255, theme.a}}, {3.0, theme}, {4.0, {94, 143, 255, theme.a}}};
    double now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        fClock.Advance(c.seconds - now);  // no turn of the loop: no timer ticks
        now = c.seconds;
        progress->RefreshNow();
        EXPECT_EQ(bar->BackgroundColor(), c.shown);
        const QColor pixel = window->grab().toImage().pixelColor(empty);
        EXPECT_EQ(pixel, QColor(c.shown.r, c.shown.g, c.shown.b));
    }
    progress->Close();
    ProcessEvents();
}

// The user closes the window while the work goes on: the framework window is
// deleted at once, its toolkit window only later; what the owner asks of the
// progress window meanwhile reaches nothing.
TEST_F(PF_QtProgressWindowTest, AWindowTheUserClosedTakesNoMoreValues)
{
    CancelRecorder handler;
    auto* progress = new PF_ProgressWnd("Rendering", nullptr, false, 100005, "Stop", &handler);
    progress->Show();
    QWidget* window = ShownWindow("Rendering");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(static_cast<PFi_ContentView*>(window)->Window(), nullptr) << "the framework window is gone";
    progress->SetValue(60);
    progress->Show();
    progress->Close();
    ProcessEvents();
    EXPECT_EQ(ShownWindow("Rendering"), nullptr);
    EXPECT_TRUE(handler.fCodes.empty());
}

// An owner that ends the work from its Cancel handler closes the progress
// window inside the click; the window goes once the click is over.
TEST_F(PF_QtProgressWindowTest, CancelCanCloseTheProgressWindowFromItsHandler)
{
    struct ClosingHandler : PF_Handler {
        void HandleMessage(PF_Message* message) override
        {
            fCodes.push_back(message->fWhat);
            if (fProgress)
                std::exchange(fProgress, nullptr)->Close();
        }
        PF_ProgressWnd* fProgress = nullptr;
        std::vector<int> fCodes;
    } handler;
    handler.fProgress = new PF_ProgressWnd("Exporting", nullptr, false, 100006, "Stop", &handler);
    handler.fProgress->Show();
    QWidget* window = ShownWindow("Exporting");
    ASSERT_NE(window, nullptr);
    PF_View* root = static_cast<PFi_ContentView*>(window)->Window()->LayerAt(0)->Views().front();
    const PF_Rect cancel = root->Children().front()->Children()[1]->LayerFrame();
    Click(window, QPoint(cancel.left + 5, cancel.top + 5));
    ProcessEvents();
    EXPECT_EQ(handler.fCodes, std::vector<int>{100006});
    EXPECT_EQ(ShownWindow("Exporting"), nullptr);
}

}  // namespace
