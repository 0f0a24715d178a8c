#include "pf_progresswnd_qt.h"

#include "pf_handler.h"
#include "pf_message.h"
#include "pf_progresswnd.h"
#include "pf_qtapplication_fixture.h"

#include <QProgressBar>
#include <QPushButton>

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
    auto* bar = window->findChild<QProgressBar*>();
    auto* button = window->findChild<QPushButton*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Stop"));

    progress->SetValue(42.4f);
    EXPECT_EQ(bar->value(), 42);
    progress->SetValue(250);
    EXPECT_EQ(bar->value(), 100);
    button->click();
    EXPECT_EQ(handler.fCodes, std::vector<int>{100004});

    progress->Close();  // deletes the progress window
    EXPECT_EQ(ShownWindow("Copying"), nullptr);
}

}  // namespace
