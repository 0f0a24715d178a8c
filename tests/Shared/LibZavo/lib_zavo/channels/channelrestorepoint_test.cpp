// Channels put back from memory after edits: every class, split dimensions,
// actions (a key on the first frame is mirrored into them) and the active action.
#include "channelrestorepoint.h"

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Keys one value, made from x, at a frame of the edited channel.
using Keyer = std::function<void(AnimChannel&, int, float)>;

// Pairs a factory with a keyer so that one test body can run over every channel class. The pointer
// from `make` is owned by the caller, and `Build` puts it straight into a `unique_ptr`.
struct Kind {
    const char* name;
    std::function<AnimChannel*()> make;
    Keyer key;
};

// Wraps a plain function from float to V in a keyer. The cast to C is unchecked, so a keyer may
// only be used on channels from the `make` of its own row. The row lambdas must stay free of
// captures, because only then do they convert to a function pointer.
template <class C, class V>
Keyer KeyWith(V (*value)(float))
{
    return [value](AnimChannel& ch, int frame, float x) { static_cast<C&>(ch).SetValue(frame, value(x)); };
}

AnimVec2* SplitVec2()
{
    auto* ch = new AnimVec2;
    ch->SplitDimensions(true);
    return ch;
}

// The tests pick rows by index (0, 1 and 3), so a new row belongs at the end. The colour row
// divides by 8 because `Edit` called with 5 goes up to x + 3 = 8, which keeps each component
// between 0 and 1.
const Kind kKinds[] = {
    {"Val", [] { return static_cast<AnimChannel*>(new AnimVal); }, KeyWith<AnimVal, float>([](float x) { return x; })},
    {"Vec2", [] { return static_cast<AnimChannel*>(new AnimVec2); },
     KeyWith<AnimVec2, PF_Vector2>([](float x) { return PF_Vector2(x, -x); })},
    {"split Vec2", [] { return static_cast<AnimChannel*>(SplitVec2()); },
     KeyWith<AnimVec2, PF_Vector2>([](float x) { return PF_Vector2(x, 2 * x); })},
    {"Vec3", [] { return static_cast<AnimChannel*>(new AnimVec3); },
     KeyWith<AnimVec3, PF_Vector3>([](float x) { return PF_Vector3(x, 0.5f, -x); })},
    {"Color", [] { return static_cast<AnimChannel*>(new AnimColor); },
     KeyWith<AnimColor, PF_ColorVector>([](float x) { return PF_ColorVector{x / 8, 0.25f, 1 - x / 8, 1}; })},
    {"Bool", [] { return static_cast<AnimChannel*>(new AnimBool); },
     KeyWith<AnimBool, bool>([](float x) { return static_cast<int>(x) % 2 == 1; })},
    {"String", [] { return static_cast<AnimChannel*>(new AnimString); },
     [](AnimChannel& ch, int frame, float x) {
         // The temporary string lives until the end of this statement, so the pointer is valid
         // only during the call. That is why this row has its own lambda instead of a value
         // function for `KeyWith`.
         static_cast<AnimString&>(ch).SetValue(frame, std::to_string(static_cast<int>(x)).c_str());
     }},
};

// Keys on 0 and 10 and two one-frame actions; `active`, when given, is left active.
std::unique_ptr<AnimChannel> Build(const Kind& kind, const char* active)
{
    std::unique_ptr<AnimChannel> ch(kind.make());
    kind.key(*ch, 0, 1);
    kind.key(*ch, 10, 2);
    // "smile" gets the value 3 and "frown" 4, so the two actions differ in the saved text. The
    // pose is reset after each, so both are made from the same starting point.
    for (const char* action : {"smile", "frown"}) {
        ch->SetActivePose(action);
        kind.key(*ch, 1, action[0] == 's' ? 3 : 4);
        ch->SetActivePose(nullptr);
    }
    ch->SetActivePose(active);
    // Frame 5 differs from the frame 20 that `Edit` leaves behind, so a restore that forgets the
    // current frame is noticed.
    ch->SetCurFrame(5, kMuteHonoured);
    return ch;
}

// Everything a document keeps of the channel, and which action it follows.
std::string State(AnimChannel& ch)
{
    ZavoDocWriter writer(false);
    ch.Save(writer, true, false);
    // The result can be null when no action is followed. It is replaced by words below, since a
    // null pointer must not be appended to a string.
    const char* action = ch.CurrentAction();
    return std::string(writer.text(), writer.length()) + " following " + (action ? action : "its own keys");
}

// Edits of every kind a blend makes, and then some.
void Edit(const Kind& kind, AnimChannel& ch, float x)
{
    kind.key(ch, 0, x);  // the first key, mirrored into the actions
    kind.key(ch, 5, x + 1);
    kind.key(ch, 20, x + 2);
    ch.DeleteKey(10);
    ch.Mute(true);
    // Leaves "smile" active on purpose, so a restore has to bring back the followed action as well
    // as the keys.
    ch.SetActivePose("smile");
    kind.key(ch, 1, x + 3);
    ch.SetCurFrame(20, kMuteHonoured);
}

}  // namespace

TEST(ChannelRestorePoint, RestoreTakesBackEveryEditOfEveryClass)
{
    for (const Kind& kind : kKinds) {
        // The cast gives both list elements the type `const char*`; a bare `nullptr` beside a
        // string literal would leave the list type undeducible.
        for (const char* active : {static_cast<const char*>(nullptr), "frown"}) {
            SCOPED_TRACE(std::string(kind.name) + (active ? " following frown" : ""));
            std::unique_ptr<AnimChannel> ch = Build(kind, active);
            const std::string before = State(*ch);
            ChannelRestorePoint point;
            point.Remember(ch.get());
            Edit(kind, *ch, 5);
            // Without a visible edit, the comparison after the restore would pass even if
            // `Restore` did nothing.
            ASSERT_NE(State(*ch), before);
            point.Restore();
            EXPECT_EQ(State(*ch), before);
            // The action is looked up after the restore, so the active pointer has to be the one
            // the channel now lists under that name.
            EXPECT_EQ(ch->fActiveAction, active ? ch->ActionByName(active) : nullptr);
            EXPECT_EQ(ch->fCurFrame, 5);
        }
    }
}

TEST(ChannelRestorePoint, TheFirstStateStaysForEveryLaterRestore)
{
    const Kind& kind = kKinds[0];
    std::unique_ptr<AnimChannel> ch = Build(kind, "frown");
    const std::string before = State(*ch);
    ChannelRestorePoint point;
    point.Remember(ch.get());
    Edit(kind, *ch, 5);
    point.Remember(ch.get());  // already remembered: keeps the state before the edit
    // Each pass undoes the edit of the pass before, the first one the edit made with 5. The last
    // edit, with 8, stays in place, so the restore after `Clear` would show if it still put
    // anything back.
    for (float x : {6.0f, 7.0f, 8.0f}) {
        point.Restore();
        EXPECT_EQ(State(*ch), before);
        Edit(kind, *ch, x);
    }
    point.Clear();
    EXPECT_TRUE(point.IsEmpty());
    const std::string edited = State(*ch);
    point.Restore();
    EXPECT_EQ(State(*ch), edited);
}

TEST(ChannelRestorePoint, RestorePutsBackEachOfSeveralChannels)
{
    std::unique_ptr<AnimChannel> a = Build(kKinds[0], nullptr);
    std::unique_ptr<AnimChannel> b = Build(kKinds[3], "smile");
    std::unique_ptr<AnimChannel> untouched = Build(kKinds[1], nullptr);
    const std::string beforeA = State(*a);
    const std::string beforeB = State(*b);
    ChannelRestorePoint point;
    point.Remember(a.get());
    // A null channel is accepted and must not disturb the entries remembered before and after it.
    point.Remember(nullptr);
    point.Remember(b.get());
    Edit(kKinds[0], *a, 5);
    Edit(kKinds[3], *b, 5);
    // This channel is edited but never remembered, so its edits have to survive the restore.
    Edit(kKinds[1], *untouched, 5);
    const std::string edited = State(*untouched);
    point.Restore();
    EXPECT_EQ(State(*a), beforeA);
    EXPECT_EQ(State(*b), beforeB);
    EXPECT_EQ(State(*untouched), edited);
}
