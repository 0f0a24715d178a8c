#include "zavodochost_qt.h"

#include "pf_contentview_qt.h"
#include "pf_mainthreadhandoff_qt.h"
#include "pf_progresswnd.h"
#include "pf_progresswnd_qt.h"
#include "pf_wnd.h"
#include "zavowndlifecycletest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <string>
#include <thread>

namespace {

// Counts the events of its own kind that reach it.
class EventCounter : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++fCount;
        return true;
    }
    int fCount = 0;
};

struct CountingTask : PF_MainThreadTask {
    explicit CountingTask(int& runs) : fRuns(runs) {}
    void Run() override { ++fRuns; }
    int& fRuns;  // main thread only
};

// The line of text above the bar of the last progress window made.
std::string gShownText;

PFi_ProgressWindow* RecordShownText(PF_ProgressWnd& window)
{
    gShownText = window.fText.Buffer();
    return nullptr;
}

}  // namespace

// The progress window of an open, a save or a gather says what it does.
TEST_F(ZavoWndLifeTest, TheProgressWindowShowsItsMessage)
{
    const PF_ProgressWnd::PlatformMaker previous = PF_ProgressWnd::SetPlatformMaker(RecordShownText);
    fHost->BeginProgress(nullptr, "Opening document", "Opening: Scene.zavo");
    fHost->EndProgress();
    PF_ProgressWnd::SetPlatformMaker(previous);
    EXPECT_EQ(gShownText, "Opening: Scene.zavo");
}

// The progress window of an open or a save stands over the document window
// it serves, a third down it, wherever that window is on the screen.
TEST_F(ZavoWndLifeTest, TheProgressWindowStandsAThirdDownItsWindow)
{
    const PF_ProgressWnd::PlatformMaker previous = PF_ProgressWnd::SetPlatformMaker(PFi_MakeQtProgressWindow);
    PF_Wnd document("Scene", PF_Rect(0, 0, 699, 299), false, 1, nullptr);
    document.MoveTo(PF_Point(200, 100));
    document.Show();
    fHost->BeginProgress(&document, "Opening document", "Opening: Scene.zavo");
    const QWidget* progress = nullptr;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == "Opening document")
            progress = window;
    }
    ASSERT_NE(progress, nullptr);
    const PF_Point at = static_cast<const PFi_ContentView*>(progress)->Window()->GetLocation();
    EXPECT_NEAR(at.x + progress->width() / 2, 200 + 700 / 2, 1) << "centred across the window";
    EXPECT_NEAR(at.y + progress->height() / 2, 100 + 300 / 3, 1) << "a third down the window";
    fHost->EndProgress();
    PF_ProgressWnd::SetPlatformMaker(previous);
}

// While a worker loads or saves a document the main thread serves it: the
// calls workers queue (their questions, their messages) run, and the other
// waiting events, which may read or edit the document under the worker, wait.
TEST_F(ZavoWndLifeTest, ServingTheMainThreadRunsTheQueuedCallsAlone)
{
    PFi_QtMainThreadHandoff handoff;
    EventCounter other;
    int calls = 0;
    QCoreApplication::postEvent(&other, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(&other, [&other] { ++other.fCount; }, Qt::QueuedConnection);
    std::thread([&] { handoff.RunLater(std::make_unique<CountingTask>(calls)); }).join();
    fHost->ServeMainThread();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other.fCount, 0);
    QCoreApplication::sendPostedEvents(&other);
    EXPECT_EQ(other.fCount, 2);
}

// A worker writing the live document: the progress dialog is drawn, and no
// other event runs under the worker.
TEST_F(ZavoWndLifeTest, RefreshingTheProgressRunsNoOtherEvent)
{
    EventCounter other;
    QCoreApplication::postEvent(&other, new QEvent(QEvent::User));
    fHost->BeginProgress(nullptr, "Saving document", "");
    fHost->RefreshProgress();
    EXPECT_EQ(other.fCount, 0);
    fHost->RunProgressSession();
    EXPECT_EQ(other.fCount, 1);
    fHost->EndProgress();
}
