// Window timers: ids, ticks on the framework clock (also inside modal runs and
// while the mouse is held), and stopping.
#include "pf_wnd.h"

#include "pf_clock.h"
#include "pf_message.h"
#include "pf_modalrun_qt.h"
#include "pf_qtapplication_fixture.h"

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Receives the ticks of timers set without a callback and keeps their codes in order of arrival,
// so a test can check both how many came and from which timer.
class TickCounter : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override { fMessages.push_back(message->fWhat); }
    std::vector<int> fMessages;
};

struct Tick {
    PF_Handler* fHandler;
    unsigned int fID;
    bool operator==(const Tick&) const = default;
};
// The callbacks get only a handler and an id, so what they record goes into globals. SetUp empties
// this list for each test.
std::vector<Tick> gTicks;
PF_Wnd* gLockedWindow = nullptr;
bool gOtherThreadGotTheLock = false;

void RecordTick(PF_Handler* handler, unsigned int id)
{
    gTicks.push_back({handler, id});
}

// Runs once, on the first tick, what the test gave it: a question's modal run.
std::function<void()> gDuringFirstTick;

void AskOnTheFirstTick(PF_Handler* handler, unsigned int id)
{
    RecordTick(handler, id);
    // The function is taken out before it is called, so a further tick during its modal run cannot
    // start it a second time.
    if (gDuringFirstTick)
        std::exchange(gDuringFirstTick, nullptr)();
}

void TryTheLockFromAnotherThread(PF_Handler* handler, unsigned int id)
{
    RecordTick(handler, id);
    // The lock is tried from another thread because the question is whether the ticking thread
    // keeps others out. Waiting for the result inside the callback makes the attempt fall within
    // the tick.
    gOtherThreadGotTheLock = std::async(std::launch::async, [] {
                                 const bool locked = gLockedWindow->fWndLock->try_lock();
                                 if (locked)
                                     gLockedWindow->fWndLock->unlock();
                                 return locked;
                             }).get();
}

class PF_WndTimersTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        gTicks.clear();
    }
    TickCounter fHandler;
};

TEST_F(PF_WndTimersTest, IdsAreTheCountPlusOneUnlessTakenThenOneMoreThanTheLargest)
{
    PF_Wnd window;
    EXPECT_EQ(window.SetTimer(1, &fHandler, 5, nullptr), 1u);
    EXPECT_EQ(window.SetTimer(1, &fHandler, 5, nullptr), 2u);
    window.KillTimer(1);
    // One timer is left, so the count plus one gives 2, which is taken; the largest id plus one
    // gives 3.
    EXPECT_EQ(window.SetTimer(1, &fHandler, 5, nullptr), 3u) << "only 2 left: 2 is taken";
    window.KillTimer(2);
    EXPECT_EQ(window.SetTimer(1, &fHandler, 5, nullptr), 2u) << "only 3 left: 2 is free";
    window.KillTimer(2);
    window.KillTimer(3);
    window.KillTimer(3);  // unknown now: nothing happens
    EXPECT_TRUE(window.Timers().empty());
    EXPECT_EQ(window.SetTimer(1, &fHandler, 5, nullptr), 1u);
}

TEST_F(PF_WndTimersTest, TicksFollowTheClockAndCallTheCallbackOrSendTheCode)
{
    PF_Wnd window;
    window.SetTimer(0.5f, &fHandler, -1004, nullptr);
    // This timer has a callback, so its code 0 is not sent as a message. At 0.25 it ticks alone,
    // and at 0.5 both do: two recorded ticks, but only one message, -1004.
    window.SetTimer(0.25f, &fHandler, 0, RecordTick);
    Advance(0.125);
    EXPECT_TRUE(fHandler.fMessages.empty());
    EXPECT_TRUE(gTicks.empty());
    Advance(0.125);
    EXPECT_EQ(gTicks, (std::vector<Tick>{{&fHandler, 2}}));
    Advance(0.25);
    EXPECT_EQ(fHandler.fMessages, std::vector<int>{-1004});
    EXPECT_EQ(gTicks.size(), 2u);
    // A long pause gives one tick, not one for every missed interval.
    Advance(10.0);
    EXPECT_EQ(fHandler.fMessages.size(), 2u);
    EXPECT_EQ(gTicks.size(), 3u);
}

// An interval of nothing, less, or no number at all ticks as often as any may.
TEST_F(PF_WndTimersTest, ANoughtNegativeOrNaNIntervalTicksAtTheShortest)
{
    for (const float seconds : {0.0f, -1.0f, std::nanf("")}) {
        SCOPED_TRACE(seconds);
        gTicks.clear();
        PF_Wnd window;
        window.SetTimer(seconds, &fHandler, 0, RecordTick);
        // A single millisecond is enough for a tick, and the next millisecond brings just one
        // more.
        Advance(0.001);
        EXPECT_EQ(gTicks.size(), 1u);
        Advance(0.001);
        EXPECT_EQ(gTicks.size(), 2u);
    }
}

TEST_F(PF_WndTimersTest, StoppingOneWindowsTimerOrAWindowLeavesTheOthersRunning)
{
    auto first = std::make_unique<PF_Wnd>();
    PF_Wnd second;
    EXPECT_EQ(first->SetTimer(1, &fHandler, 1, nullptr), 1u);
    EXPECT_EQ(second.SetTimer(1, &fHandler, 2, nullptr), 1u);
    // Both windows use id 1, so this shows that ids belong to a window: the other window's timer 1
    // goes on and sends its code 2.
    first->KillTimer(1);
    Advance(1);
    EXPECT_EQ(fHandler.fMessages, std::vector<int>{2});
    first->SetTimer(1, &fHandler, 1, nullptr);
    first->SetTimer(1, &fHandler, 3, nullptr);
    // The window goes away with two timers still set. Their codes 1 and 3 must not turn up at the
    // next second, when only the other window's 2 arrives.
    first.reset();
    Advance(1);
    EXPECT_EQ(fHandler.fMessages, (std::vector<int>{2, 2}));
    // Stopped through the platform alone, the record stays but ticks call nothing.
    second.PlatformKillTimer(1);
    Advance(1);
    EXPECT_EQ(second.Timers().size(), 1u);
    EXPECT_EQ(fHandler.fMessages.size(), 2u);
}

TEST_F(PF_WndTimersTest, TimersTickDuringModalRunsAndWhileTheMouseIsHeld)
{
    PF_Wnd window;
    window.SetTimer(0.25f, &fHandler, 0, RecordTick);
    size_t ticksInModalRun = 0;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // Two steps of 0.25 rather than one of 0.5, since a single long step would give one tick
        // only.
        Advance(0.25);
        Advance(0.25);
        ticksInModalRun = gTicks.size();
        run.fEnd(0);
    }));
    // The answer queued above runs inside this modal run, and its fEnd lets the call return.
    QDialog dialog;
    PF_ModalRun run;
    run.fKind = "dialog";
    PFi_ExecModal(dialog, std::move(run));
    EXPECT_EQ(ticksInModalRun, 2u);

    QWidget area;
    area.resize(50, 50);
    area.show();
    Press(&area, QPoint(10, 10));
    Move(&area, QPoint(20, 10), Qt::LeftButton);
    Advance(0.25);
    EXPECT_EQ(gTicks.size(), 3u);
    Release(&area, QPoint(20, 10));
}

// A tick that waits on a dialog (a script's question) keeps the other timers
// ticking on the loop's own wake-up, each once; its own timer waits for it.
TEST_F(PF_WndTimersTest, ATickWaitingOnADialogLetsTheOtherTimersTickOnceButNotItself)
{
    PF_Wnd window;
    window.SetTimer(1, &fHandler, 0, AskOnTheFirstTick);
    window.SetTimer(0.5f, &fHandler, 7, nullptr);
    size_t ownTicksInside = 0;
    std::vector<int> othersInside;
    // The clock stands at 1 when this runs and goes to 1.5 and then 2. The half-second timer has
    // sent 7 once at the first stop and twice by the end. The one-second timer is due again at 2,
    // but its first tick has not returned, so it still counts one.
    gDuringFirstTick = [&] {
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            // Time that passes unannounced is noticed by the wake-up alone.
            const PF_ClockMovedHook announce = PF_SetClockMovedHook(nullptr);
            Advance(0.5);
            // Put back before the second step, so that one is announced again and the later tests
            // keep the hook.
            PF_SetClockMovedHook(announce);
            // Copied at this point, because the next step adds another tick.
            othersInside = fHandler.fMessages;
            Advance(0.5);
            ownTicksInside = gTicks.size();
            run.fEnd(0);
        }));
        QDialog dialog;
        PF_ModalRun run;
        run.fKind = "dialog";
        PFi_ExecModal(dialog, std::move(run));
    };
    Advance(1);
    EXPECT_EQ(othersInside, std::vector<int>{7});
    EXPECT_EQ(ownTicksInside, 1u);
    EXPECT_EQ(fHandler.fMessages, (std::vector<int>{7, 7}));
}

TEST_F(PF_WndTimersTest, ATickHoldsTheWindowLockAndRaisesTheEventDepth)
{
    PF_Wnd window;
    // Set before the clock moves, since the callback uses it unchecked. It points to a local
    // window and is valid only within this test.
    gLockedWindow = &window;
    window.SetTimer(1, &fHandler, 0, TryTheLockFromAnotherThread);
    Advance(1);
    ASSERT_EQ(gTicks.size(), 1u);
    EXPECT_FALSE(gOtherThreadGotTheLock);
    // Read after the tick has returned: the depth must be back at zero, not left raised.
    EXPECT_EQ(window.EventDepth(), 0);
}

}  // namespace
