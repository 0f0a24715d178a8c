// A quit from outside during modal runs: every open run ends as Escape ends it
// (an alert with its cancel button, a dialog rejected), innermost first, so do
// runs that start before they all have, and the quit goes on once none is left.
#include "pf_qtapplication_fixture.h"

#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_modalrun_qt.h"
#include "pf_modalruns_qt.h"

#include <QCoreApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PFi_ModalRunsTest : public PF_QtApplicationTest {
protected:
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
    static int RunDialog()
    {
        QDialog dialog;
        PF_ModalRun run;
        run.fKind = "dialog";
        return PFi_ExecModal(dialog, std::move(run));
    }
    // Leaves the run open: only the quit ends it.
    static PF_ModalAnswer Unanswered(const char* kind)
    {
        return PF_ModalAnswer::Callback(kind, [](PF_ModalRun&) {});
    }

    PF_AlertHook fPreviousAlert = nullptr;
};

}  // namespace

TEST_F(PFi_ModalRunsTest, AQuitEndsEveryOpenRunAsEscapeWouldAndThenGoesOn)
{
    std::vector<std::string> seen;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        const int answer = PF_DoAlert(nullptr, 1, "Save changes?", "They are lost otherwise.", nullptr, "Save",
                                      "Don't Save", "Cancel");
        seen.push_back("alert " + std::to_string(answer));
        seen.push_back(RunDialog() == QDialog::Rejected ? "later dialog rejected" : "later dialog accepted");
    }));
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun&) {
        EXPECT_TRUE(PFi_ModalRuns::Running());
        PFi_ModalRuns::EndAll([&] { seen.push_back(PFi_ModalRuns::Running() ? "quit amid runs" : "quit"); });
    }));
    Answer(Unanswered("dialog"));

    seen.push_back(RunDialog() == QDialog::Rejected ? "dialog rejected" : "dialog accepted");
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"alert 2", "later dialog rejected", "dialog rejected", "quit"}));
    EXPECT_FALSE(PFi_ModalRuns::Running());
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

TEST_F(PFi_ModalRunsTest, AQuitWithNoRunOpenGoesOnAtOnce)
{
    bool quit = false;
    PFi_ModalRuns::EndAll([&] { quit = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(quit);
}
