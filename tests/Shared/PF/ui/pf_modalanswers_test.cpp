// The GUI test harness itself: queued answers reach alerts, file panels and
// dialogs inside their loops, an unanswered run fails at once instead of
// waiting, and the clock, the beep counter, input and pixel reads work.
#include "pf_qtapplication_fixture.h"

#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_beep.h"
#include "pf_app.h"
#include "pf_modalrun_qt.h"
#include "pf_modalruns_qt.h"
#include "pf_savedialog.h"
#include "pf_stopwatch.h"

#include <QDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PF_ModalAnswersTest : public PF_QtApplicationTest {
protected:
    // The toolkit's alerts, with the harness's beep counter over the toolkit's beep.
    void SetUp() override
    {
        fPreviousAlert = PF_SetAlertHook(nullptr);
        PFi_InstallQtAlerts();
        PF_QtApplicationTest::SetUp();
    }
    void TearDown() override
    {
        PF_SetAlertHook(fPreviousAlert);
        PF_QtApplicationTest::TearDown();
    }

    static int ThreeButtonAlert()
    {
        return PF_DoAlert(nullptr, 1, "Save changes?", "They are lost otherwise.", nullptr, "Save", "Cancel",
                          "Don't Save");
    }

    // Runs a plain dialog as every framework dialog runs, and returns its code.
    static int RunDialog()
    {
        QDialog dialog;
        PF_ModalRun run;
        run.fKind = "dialog";
        return PFi_ExecModal(dialog, std::move(run));
    }

    PF_AlertHook fPreviousAlert = nullptr;
};

TEST_F(PF_ModalAnswersTest, QueuedAnswersEndAlertsPanelsAndDialogsInOrder)
{
    Answer(PF_ModalAnswer::Button("alert", 2));
    Answer(PF_ModalAnswer::Path("save", At("Walk cycle").c_str()));
    Answer(PF_ModalAnswer::EndCode("dialog", -1007));
    Answer(PF_ModalAnswer::Cancel("dialog"));

    EXPECT_EQ(ThreeButtonAlert(), 2);
    std::unique_ptr<PF_SaveDialog> panel(PF_SaveDialog::saveDialog());
    panel->addAcceptedType("Zavo scene", "zavo", 1);
    panel->fStartFolder = fFolder.c_str();
    ASSERT_TRUE(panel->runModal());
    EXPECT_STREQ(panel->fChosenPath, At("Walk cycle.zavo").c_str());
    EXPECT_EQ(RunDialog(), -1007);
    EXPECT_EQ(RunDialog(), QDialog::Rejected);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

TEST_F(PF_ModalAnswersTest, ACallbackRunsInsideTheLoopAndMayOpenAnotherRun)
{
    std::vector<std::string> seen;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        seen.push_back(QApplication::activeModalWidget() == run.fPanel ? "outer is modal" : "outer is not modal");
        seen.push_back("inner alert answered " + std::to_string(ThreeButtonAlert()));
        run.fEnd(7);
    }));
    Answer(PF_ModalAnswer::Button("alert", 1));
    EXPECT_EQ(RunDialog(), 7);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer is modal", "inner alert answered 1"}));
}

TEST_F(PF_ModalAnswersTest, AnUnansweredRunFailsAtOnceAndIsCancelled)
{
    const struct {
        const char* name;
        const char* queuedKind;  // null: nothing queued
        const char* complaint;
    } cases[] = {
        {"nothing queued", nullptr, "a modal alert ran with no answer queued"},
        {"an answer for another kind", "save", "a modal alert ran with an answer for save queued"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.queuedKind)
            Answer(PF_ModalAnswer::Cancel(c.queuedKind));
        testing::TestPartResultArray failures;
        int answer = 0;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            answer = ThreeButtonAlert();
        }
        ASSERT_EQ(failures.size(), 1);
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.complaint), std::string::npos)
            << failures.GetTestPartResult(0).message();
        EXPECT_EQ(answer, 0) << "a cancelled alert answers its default button";
        // The answer for the other kind waits for its own run.
        PF_ModalAnswers::Activate([](const std::string& text) { ADD_FAILURE() << text; });
    }
}

// Offscreen, with no answers queued, nobody could ever answer a modal run: each
// takes its unattended answer without waiting. Should one wait after all, a
// timer ends it so that the test fails instead of hanging.
TEST_F(PF_ModalAnswersTest, OffscreenWithoutQueuedAnswersEveryRunTakesItsDefaultAtOnce)
{
    PF_ModalAnswers::Activate(nullptr);
    bool waited = false;
    QTimer guard;
    guard.setInterval(2000);
    QObject::connect(&guard, &QTimer::timeout, [&waited] {
        waited = true;
        PFi_ModalRuns::EndAll(nullptr);
    });
    guard.start();

    EXPECT_EQ(ThreeButtonAlert(), 0);
    std::unique_ptr<PF_SaveDialog> panel(PF_SaveDialog::saveDialog());
    panel->addAcceptedType("Zavo scene", "zavo", 1);
    panel->fStartFolder = fFolder.c_str();
    EXPECT_FALSE(panel->runModal());
    EXPECT_FALSE(PF_App::ChooseFolderDialog(nullptr, "Choose a Folder", nullptr, 1));
    EXPECT_FALSE(PF_App::OpenFileDialog(nullptr, "Open", nullptr, 1, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(RunDialog(), QDialog::Rejected);
    EXPECT_FALSE(waited);
}

TEST_F(PF_ModalAnswersTest, TheClockStandsStillUntilTheTestMovesIt)
{
    PF_Stopwatch watch;
    watch.Start();
    EXPECT_EQ(watch.ElapsedTime(), 0.0f);
    Advance(1.5);
    EXPECT_EQ(watch.ElapsedTime(), 1.5f);
    watch.Stop();
    Advance(3.0);
    EXPECT_EQ(watch.ElapsedTime(), 1.5f);
}

TEST_F(PF_ModalAnswersTest, BeepsAreCounted)
{
    EXPECT_EQ(BeepCount(), 0);
    PF_Beep();
    PF_Beep();
    EXPECT_EQ(BeepCount(), 2);
}

// A widget that paints one colour and records presses.
class Swatch : public QWidget {
public:
    explicit Swatch(QColor colour) : fColour(colour) { resize(40, 30); }
    std::vector<QPoint> fPresses;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(207, 207, 207));
        painter.fillRect(QRect(10, 10, 10, 10), fColour);
    }
    void mousePressEvent(QMouseEvent* event) override { fPresses.push_back(event->position().toPoint()); }

private:
    QColor fColour;
};

TEST_F(PF_ModalAnswersTest, InputReachesAWidgetAndItsPixelsReadBackAsARGB)
{
    Swatch swatch(QColor(255, 0, 0));
    swatch.show();
    Click(&swatch, QPoint(12, 15));
    EXPECT_EQ(swatch.fPresses, std::vector<QPoint>{QPoint(12, 15)});
    EXPECT_EQ(PixelAt(&swatch, 15, 15), (PF_TestPixel{255, 255, 0, 0}));
    EXPECT_EQ(PixelAt(&swatch, 2, 2), (PF_TestPixel{255, 207, 207, 207}));
}

}  // namespace
