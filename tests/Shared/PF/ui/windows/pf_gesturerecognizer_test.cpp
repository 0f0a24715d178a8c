// The five-finger hold on a clock the test moves: touch frames in, the
// recognition and the state message out.
#include "pf_fivefingerholdgesturerecognizer.h"

#include "pf_clock.h"
#include "pf_handler.h"
#include "pf_message.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the state messages it gets, with the recogniser's state at that moment.
class StateListener : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        auto* recognizer = static_cast<PF_GestureRecognizer*>(message->GetPtr("GestureRecognizer"));
        fStates.push_back({message->fWhat, recognizer ? recognizer->State() : -1});
    }
    std::vector<std::pair<int, int>> fStates;  // what, state
};

// Shows how many fingers the recogniser keeps.
class Inspectable : public PF_FiveFingerHoldGestureRecognizer {
public:
    size_t FingerCount() const { return Fingers().size(); }
};

class FiveFingerHold : public ::testing::Test {
protected:
    void SetUp() override
    {
        fPrevious = PF_SetClockSource(&fClock);
        fRecognizer = std::make_unique<Inspectable>();
        fRecognizer->SetHandler(&fListener);
        fRecognizer->SetGestureStateMessageID(77);
        fClock.Advance(0.5);  // a finger that starts at time 0 is not counted
    }
    void TearDown() override
    {
        fRecognizer.reset();
        PF_SetClockSource(fPrevious);
    }

    // One touch frame: the ids with one touch state each.
    bool Frame(const std::vector<std::pair<int, int>>& fingers)
    {
        PF_Message message;
        message.Set("FingerCount", static_cast<int>(fingers.size()));
        for (size_t i = 0; i < fingers.size(); ++i) {
            message.Set(("FingerID_" + std::to_string(i)).c_str(), fingers[i].first);
            message.Set(("TouchState_" + std::to_string(i)).c_str(), fingers[i].second);
        }
        return fRecognizer->HandleTouches(&message);
    }
    bool All(int firstId, int count, int touch)
    {
        std::vector<std::pair<int, int>> fingers;
        for (int id = firstId; id < firstId + count; ++id)
            fingers.push_back({id, touch});
        return Frame(fingers);
    }
    // Five fingers touch, wait `hold` seconds and lift one by one; answers
    // the answer of each lift.
    std::vector<bool> HoldFive(double hold)
    {
        All(1, 5, 1);
        fClock.Advance(hold);
        std::vector<bool> answers;
        for (int id = 1; id <= 5; ++id)
            answers.push_back(Frame({{id, 3}}));
        return answers;
    }

    PF_ManualClock fClock;
    PF_ClockSource* fPrevious = nullptr;
    StateListener fListener;
    std::unique_ptr<Inspectable> fRecognizer;
};

TEST_F(FiveFingerHold, RecognizesFiveHoldsOfOneToFourSecondsOnTheFifthLift)
{
    struct Case {
        double hold;
        bool recognized;
    } cases[] = {{0.5, false}, {0.75, false}, {1.0, true}, {2.0, true}, {4.0, true}, {4.25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        fListener.fStates.clear();
        EXPECT_EQ(HoldFive(c.hold), (std::vector<bool> {false, false, false, false, c.recognized}));
        EXPECT_EQ(fListener.fStates.size(), c.recognized ? 1u : 0u);
        EXPECT_EQ(fRecognizer->State(), 0);
        EXPECT_EQ(fRecognizer->FingerCount(), 0u);  // all lifted: the next hold starts afresh
    }
    // The handler saw the recognised state inside its message.
    HoldFive(2.0);
    ASSERT_EQ(fListener.fStates.size(), 1u);
    EXPECT_EQ(fListener.fStates[0], (std::pair<int, int> {77, 3}));
}

TEST_F(FiveFingerHold, TogetherLiftingFingersAreRecognizedInOneFrame)
{
    All(1, 5, 1);
    fClock.Advance(2.0);
    EXPECT_FALSE(All(1, 4, 2));
    EXPECT_TRUE(All(1, 5, 3));
}

TEST_F(FiveFingerHold, ATooLongHoldBlocksItsGestureUntilAllFingersLiftOrThatFingerTouchesAgain)
{
    // Finger 9 is held too long while finger 8 touches; fingers 1-4 join after.
    Frame({{9, 1}});
    fClock.Advance(4.5);
    Frame({{8, 1}});
    fClock.Advance(0.5);
    Frame({{9, 3}});
    All(1, 4, 1);
    fClock.Advance(2.0);
    EXPECT_FALSE(All(1, 4, 3));
    // Five good holds cannot count past the blocking finger.
    EXPECT_FALSE(Frame({{8, 3}}));
    // All fingers have lifted: the next touches start afresh, though touch
    // ids are seldom used again.
    EXPECT_EQ(fRecognizer->FingerCount(), 0u);
    EXPECT_TRUE(HoldFive(2.0).back());

    // The blocking finger starts a new touch: its old hold no longer counts.
    Frame({{9, 1}});
    fClock.Advance(4.5);
    Frame({{8, 1}});
    fClock.Advance(0.5);
    Frame({{9, 3}});
    Frame({{9, 1}, {1, 1}, {2, 1}, {3, 1}});
    fClock.Advance(2.0);
    EXPECT_TRUE(Frame({{1, 3}, {2, 3}, {3, 3}, {9, 3}, {8, 3}}));
}

TEST_F(FiveFingerHold, CancelAndDisableEndTheBlockAndDisabledRecognizersAnswerFalse)
{
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(route);
        Frame({{8, 1}, {9, 1}});  // finger 8 keeps touching, so the block stays
        fClock.Advance(5.0);
        Frame({{9, 3}});
        if (route == 0) {
            fRecognizer->CancelTouches();
        } else {
            fRecognizer->SetEnabled(false);
            EXPECT_EQ(HoldFive(2.0), std::vector<bool>(5, false));
            EXPECT_TRUE(fListener.fStates.empty());
            fRecognizer->SetEnabled(true);
        }
        EXPECT_TRUE(HoldFive(2.0).back());
        fListener.fStates.clear();
    }
}

TEST_F(FiveFingerHold, SixFingersResetOnceSixAreActiveOrSixHaveEnded)
{
    All(1, 5, 1);
    EXPECT_EQ(fRecognizer->FingerCount(), 5u);
    EXPECT_FALSE(Frame({{6, 1}}));  // six active
    EXPECT_EQ(fRecognizer->FingerCount(), 0u);
    // Six short holds end while finger 10 keeps touching.
    Frame({{10, 1}});
    All(1, 4, 1);
    fClock.Advance(0.5);
    EXPECT_FALSE(All(1, 4, 3));
    Frame({{5, 1}, {6, 1}});
    fClock.Advance(0.5);
    EXPECT_FALSE(Frame({{5, 3}}));  // five ended
    EXPECT_EQ(fRecognizer->FingerCount(), 7u);
    EXPECT_FALSE(Frame({{6, 3}}));  // six ended
    EXPECT_EQ(fRecognizer->FingerCount(), 0u);
}

TEST_F(FiveFingerHold, AllFingersLiftedWithoutRecognitionEmptiesTheList)
{
    EXPECT_EQ(HoldFive(0.5), std::vector<bool>(5, false));
    EXPECT_EQ(fRecognizer->FingerCount(), 0u);
    // A lifted finger that touches again starts a new hold.
    All(1, 4, 1);
    Frame({{5, 1}});
    fClock.Advance(0.5);
    Frame({{5, 3}});
    Frame({{5, 1}});
    EXPECT_EQ(fRecognizer->FingerCount(), 5u);
    fClock.Advance(1.0);
    EXPECT_TRUE(All(1, 5, 3));  // 1.5 s for 1-4, 1.0 s for the new hold of 5
}

TEST_F(FiveFingerHold, AFingerFirstSeenWhileTouchingStartsThenAndAKnownOneKeepsItsStart)
{
    All(1, 4, 1);
    fClock.Advance(0.5);
    Frame({{5, 2}});  // the fifth finger starts here
    fClock.Advance(0.625);
    EXPECT_FALSE(All(1, 5, 2));  // continuing touches change nothing
    // Fingers 1-4 held 1.125 s, finger 5 only 0.625 s.
    EXPECT_FALSE(All(1, 5, 3));
    // A known finger whose touch continues keeps its start.
    All(1, 5, 1);
    fClock.Advance(0.5);
    All(1, 5, 2);
    fClock.Advance(0.5);
    EXPECT_TRUE(All(1, 5, 3));
}

TEST_F(FiveFingerHold, RecognitionWithoutHandlerOrMessageIdSendsNothingButResets)
{
    fRecognizer->SetGestureStateMessageID(0);
    EXPECT_TRUE(HoldFive(2.0).back());
    fRecognizer->SetGestureStateMessageID(77);
    fRecognizer->SetHandler(nullptr);
    EXPECT_TRUE(HoldFive(2.0).back());
    EXPECT_TRUE(fListener.fStates.empty());
    EXPECT_STREQ(fRecognizer->Type(), "FiveFingerHold");
}

// The state message's handler closes what owns the recogniser: the frame
// still answers that the gesture happened, and nothing of it is touched after.
class ClosingListener : public PF_Handler {
public:
    void HandleMessage(PF_Message*) override { fOwned.reset(); }
    std::unique_ptr<PF_GestureRecognizer> fOwned;
};

TEST_F(FiveFingerHold, AHandlerThatDestroysTheRecognizerEndsTheFrameCleanly)
{
    ClosingListener closer;
    auto* recognizer = new PF_FiveFingerHoldGestureRecognizer;
    closer.fOwned.reset(recognizer);
    recognizer->SetHandler(&closer);
    recognizer->SetGestureStateMessageID(77);
    fClock.Advance(0.5);  // its own clock starts now
    PF_Message touch, lift;
    touch.Set("FingerCount", 5);
    lift.Set("FingerCount", 5);
    for (int i = 0; i < 5; ++i) {
        touch.Set(("FingerID_" + std::to_string(i)).c_str(), i + 1);
        touch.Set(("TouchState_" + std::to_string(i)).c_str(), 1);
        lift.Set(("FingerID_" + std::to_string(i)).c_str(), i + 1);
        lift.Set(("TouchState_" + std::to_string(i)).c_str(), 3);
    }
    EXPECT_FALSE(recognizer->HandleTouches(&touch));
    fClock.Advance(2.0);
    EXPECT_TRUE(recognizer->HandleTouches(&lift));
    EXPECT_EQ(closer.fOwned, nullptr);
}

TEST_F(FiveFingerHold, AFrameCountingMoreFingersThanItListsReadsTheListedOnes)
{
    for (const int count : {INT_MAX, 9}) {
        SCOPED_TRACE(count);
        PF_Message touch, lift;
        touch.Set("FingerCount", count);
        lift.Set("FingerCount", count);
        for (const int i : {0, 2, 4, 6, 8}) {  // fingers 1, 3, 5 and 7 are missing
            touch.Set(("FingerID_" + std::to_string(i)).c_str(), i);
            touch.Set(("TouchState_" + std::to_string(i)).c_str(), 1);
            lift.Set(("FingerID_" + std::to_string(i)).c_str(), i);
            lift.Set(("TouchState_" + std::to_string(i)).c_str(), 3);
        }
        lift.Set("FingerID_08", 99);  // no finger number of its own
        EXPECT_FALSE(fRecognizer->HandleTouches(&touch));
        EXPECT_EQ(fRecognizer->FingerCount(), 5u);
        fClock.Advance(2.0);
        EXPECT_TRUE(fRecognizer->HandleTouches(&lift));
    }
}

}  // namespace
