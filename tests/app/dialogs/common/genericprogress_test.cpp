// The progress of a blocking operation: placed over the middle of its window,
// flushed to the screen about a hundred times in a run, and always freed once
// the run ends, whichever progress is current.
#include "genericprogress.h"

#include "pf_colorops.h"
#include "pf_progressbar.h"
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class GenericProgressTest : public PF_QtApplicationTest {
protected:
    void TearDown() override
    {
        delete fWindow;
        PF_QtApplicationTest::TearDown();
    }
    // A shown window with a content of `width` x `height`.
    PF_Wnd* Window(int width = 1000, int height = 600)
    {
        fWindow = new PF_Wnd("w", PF_Rect(0, 0, width - 1, height - 1), false, 0, nullptr);
        fWindow->Show();
        return fWindow;
    }
    // A progress shown in the window, as its callers show it.
    GenericProgress* Shown(const char* caption)
    {
        auto* progress = new GenericProgress(caption, fWindow);
        fWindow->AddLayer(progress);
        fWindow->Redraw(fWindow->ContentBounds());
        return progress;
    }
    PF_Wnd* fWindow = nullptr;
};

}  // namespace

TEST_F(GenericProgressTest, LiesOverTheMiddleOfItsWindow)
{
    const struct {
        int width, height, x, y;
    } kWindows[] = {{1000, 600, 300, 264}, {401, 73, 0, 0}, {1001, 601, 300, 264}};
    for (const auto& entry : kWindows) {
        SCOPED_TRACE(entry.width);
        Window(entry.width, entry.height);
        GenericProgress* progress = Shown("Import Vector File");
        EXPECT_EQ(progress->Frame().left, entry.x);
        EXPECT_EQ(progress->Frame().top, entry.y);
        EXPECT_EQ(progress->Width(), 400);
        EXPECT_EQ(progress->Height(), 72);
        EXPECT_EQ(progress->Bar()->LayerFrame().left, 16);
        EXPECT_EQ(progress->Bar()->LayerFrame().top, 32);
        EXPECT_EQ(progress->Bar()->Width(), 368);
        GenericProgressProc(true, 1.0f);
        EXPECT_EQ(GenericProgress::Current(), nullptr);
        EXPECT_EQ(fWindow->LayerCount(), 0);
        delete fWindow;
        fWindow = nullptr;
    }
}

TEST_F(GenericProgressTest, AThousandStepsReachTheScreenAboutAHundredTimes)
{
    Window();
    GenericProgress* progress = Shown("Import Vector File");
    for (int step = 1; step <= 1000; ++step)
        GenericProgressProc(false, step / 1000.0f);
    EXPECT_GE(progress->Flushes(), 99);
    EXPECT_LE(progress->Flushes(), 101);
    EXPECT_FLOAT_EQ(progress->Bar()->Value(), 1.0f);
    GenericProgressProc(true, 1.0f);
}

TEST_F(GenericProgressTest, AStepBackIsDrawnButNotFlushed)
{
    Window();
    GenericProgress* progress = Shown("Tracing");
    const struct {
        float fraction;
        int flushes;  // after the step
    } kSteps[] = {{0.5f, 1}, {0.3f, 1}, {0.505f, 1}, {0.52f, 2}, {0.0f, 2}, {0.529f, 2}, {0.531f, 3}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.fraction);
        GenericProgressProc(false, step.fraction);
        EXPECT_FLOAT_EQ(progress->Bar()->Value(), step.fraction);
        EXPECT_EQ(progress->Flushes(), step.flushes);
    }
    GenericProgressProc(true, 1.0f);
}

TEST_F(GenericProgressTest, TheNewestProgressStaysCurrentWhenAnOlderOneGoes)
{
    Window();
    GenericProgressProc(false, 0.5f);  // none yet: nothing happens
    auto* older = new GenericProgress("older", fWindow);
    GenericProgressProc(false, 0.5f);  // not in a window yet
    EXPECT_FLOAT_EQ(older->Bar()->Value(), 0.0f);
    GenericProgress* newer = Shown("newer");
    EXPECT_EQ(GenericProgress::Current(), newer);
    delete older;
    EXPECT_EQ(GenericProgress::Current(), newer);
    GenericProgressProc(true, 1.0f);
    EXPECT_EQ(GenericProgress::Current(), nullptr);
    EXPECT_EQ(fWindow->LayerCount(), 0) << "the newer progress left its window";
}

// A run that ends inside another's leaves the outer progress current, so
// that the outer run's end still takes it off the window.
TEST_F(GenericProgressTest, TheOlderProgressIsCurrentAgainWhenTheNewerEnds)
{
    Window();
    GenericProgress* outer = Shown("outer");
    Shown("inner");
    GenericProgressProc(true, 1.0f);
    ASSERT_EQ(GenericProgress::Current(), outer);
    EXPECT_EQ(fWindow->LayerCount(), 1);
    GenericProgressProc(false, 0.5f);
    EXPECT_FLOAT_EQ(outer->Bar()->Value(), 0.5f);
    GenericProgressProc(true, 1.0f);
    EXPECT_EQ(GenericProgress::Current(), nullptr);
    EXPECT_EQ(fWindow->LayerCount(), 0);
}

TEST_F(GenericProgressTest, ARunThatEndsBeforeItsProgressShowsFreesIt)
{
    Window();
    new GenericProgress("never shown", fWindow);
    GenericProgressProc(true, 0.0f);
    EXPECT_EQ(GenericProgress::Current(), nullptr);
}

TEST_F(GenericProgressTest, ThePanelShowsTheThemeColours)
{
    Window();
    Shown("Import Vector File");
    ProcessEvents();
    auto* content = static_cast<QWidget*>(fWindow->fSystemWindow);
    // The top and left highlight edges just inside the outline.
    const PF_TestPixel highlight{255, PF_ColorOps::WidgetHighlight.r, PF_ColorOps::WidgetHighlight.g,
                                 PF_ColorOps::WidgetHighlight.b};
    EXPECT_EQ(PixelAt(content, 300 + 200, 264 + 1), highlight);
    EXPECT_EQ(PixelAt(content, 300 + 1, 264 + 8), highlight);
    const PF_TestPixel shadow{255, PF_ColorOps::WidgetShadow.r, PF_ColorOps::WidgetShadow.g,
                              PF_ColorOps::WidgetShadow.b};
    EXPECT_EQ(PixelAt(content, 300 + 200, 264 + 70), shadow);
    EXPECT_EQ(PixelAt(content, 300 + 398, 264 + 30), shadow);
    GenericProgressProc(true, 1.0f);
}
