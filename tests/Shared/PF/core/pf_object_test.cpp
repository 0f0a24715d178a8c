/*
 * Checks the base object: its description, its class names, and above all the observers that are
 * told when a keyed value changes. Observed announces a change before and after it stores a new
 * level, the object asks it for the values and passes them in a message to the registered
 * callbacks, and these append what they saw to gCalls. The fixture empties that shared list before
 * each test. Several tests let a callback remove itself or delete the object while the observers
 * are being told, which fixes the order and the reach of the notices.
 */
#include "pf_object.h"

#include "pf_message.h"
#include "pf_string.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An object with one observable value, "level", and a record of every call.
class Observed : public PF_Object {
public:
    // Only "level" can be observed. A registration for another key is dropped, which
    // UnsupportedKeysRegisterNothing relies on.
    bool SupportsKVOForKey(const char* key) override { return PF_String(key) == "level"; }
    PF_Message* ValueForKey(const char* key) override
    {
        // Returning null stands for "no value", and the notice is then left out altogether.
        if (fWithoutValue)
            return nullptr;
        auto* value = new PF_Message;
        // The value is stored under the key itself, which is why a nested value is later looked up
        // as "level".
        value->Set(key, fLevel);
        return value;
    }
    PF_Message* PreviousValueForKey(const char* key) override
    {
        auto* value = new PF_Message;
        value->Set(key, fPrevious);
        return value;
    }
    // The order matters: the first announcement must come while fLevel is still the old value, and
    // fPrevious must be saved before fLevel is overwritten, since the second announcement asks for
    // both. From 1 to 7 the observers get 1 as old and 7 as new.
    void SetLevel(int level)
    {
        WillChangeValueForKey("level");
        fPrevious = fLevel;
        fLevel = level;
        DidChangeValueForKey("level");
    }

    int fLevel = 1;
    int fPrevious = 0;
    bool fWithoutValue = false;
};

// Holds copies of the texts and flags, so a record stays readable after the message and the object
// are gone.
struct Call {
    std::string context;
    int kind;
    std::string newValue;  // the text of the new value, direct or nested
    std::string oldValue;
    bool prior;
};

std::vector<Call> gCalls;

// Change notices wrap a value in a message of its own, while prior and initial notices hold it
// directly. Both come out as the same text here: 7 nested under "level" and a plain 7 give "7". An
// absent key gives "-", which cannot be confused with a level.
std::string NestedOrDirect(PF_Message* change, const char* key)
{
    if (PF_Message* nested = change->GetMessage(key))
        return nested->GetString("level").Buffer();
    return change->HasKey(key) ? change->GetString(key).Buffer() : "-";
}

// The context is expected to be one of the char arrays below, as it is read as a terminated
// string.
void Record(PF_Object*, const char*, void* context, PF_Message* change)
{
    gCalls.push_back({static_cast<const char*>(context), change->GetInt(PFKeyValueChangeKindKey),
                      NestedOrDirect(change, PFKeyValueChangeNewKey), NestedOrDirect(change, PFKeyValueChangeOldKey),
                      change->GetBool(PFKeyValueChangeNotificationIsPriorKey)});
}

void RemoveSelf(PF_Object* object, const char* key, void* context, PF_Message* change)
{
    Record(object, key, context, change);
    // The null key matches whatever key was registered, while the context limits the removal to
    // this observer, so others using the same function stay.
    object->RemoveKeyValueObserver(RemoveSelf, nullptr, context);
}

// Records the change and deletes the object, as an owner rebuilding the
// panel that holds the control does.
void DeleteObject(PF_Object* object, const char* key, void* context, PF_Message* change)
{
    Record(object, key, context, change);
    // Deleting the object calls this function again with the destruction kind. Without the test
    // for the kind, that inner call would delete the object a second time.
    if (change->GetInt(PFKeyValueChangeKindKey) == PFKeyValueChangeSetting)
        delete object;
}

// Arrays and not literals, because the context parameter is a non-const void pointer. Their
// addresses tell the registrations apart.
char kA[] = "a", kB[] = "b", kC[] = "c";

class PF_ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
};

} // namespace

TEST_F(PF_ObjectTest, DescriptionIsBuiltOnceAndDroppedByAssignment)
{
    PF_Object object;
    const char* first = object.Description();
    // Compares addresses: the second call returns the kept buffer.
    EXPECT_EQ(first, object.Description());
    char expected[64];
    std::snprintf(expected, sizeof expected, "PF_Object (%p)", static_cast<void*>(&object));
    EXPECT_STREQ(first, expected);
    PF_Object other;
    object = other;
    // The description contains the object's own address, so after the assignment it must still
    // show this object and not the source.
    EXPECT_STREQ(object.Description(), expected);
}

TEST_F(PF_ObjectTest, ClassIdentityByName)
{
    PF_Object object;
    PF_String text;
    EXPECT_FALSE(object.IsSubClassOf(nullptr));
    EXPECT_TRUE(object.IsSubClassOf("PF_Object"));
    EXPECT_TRUE(text.IsSubClassOf("PF_Object"));
    // IsClassType accepts the exact class only, while IsSubClassOf also accepts the bases. Names
    // are matched by case, and null matches nothing.
    EXPECT_FALSE(text.IsClassType("PF_Object"));
    EXPECT_TRUE(text.IsClassType("PF_String"));
    EXPECT_FALSE(text.IsClassType(nullptr));
    EXPECT_FALSE(object.IsSubClassOf("pf_object"));
}

TEST_F(PF_ObjectTest, UnsupportedKeysRegisterNothing)
{
    {
        Observed object;
        object.AddKeyValueObserver(Record, PFKeyValueObservingOptionNew, "other", kA);
        object.DidChangeValueForKey("other");
        object.SetLevel(2);
    }
    // Not even told of the destruction.
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PF_ObjectTest, ChangeNotificationsCarryNestedValues)
{
    Observed object;
    object.AddKeyValueObserver(Record, PFKeyValueObservingOptionNew, "level", kA);
    object.AddKeyValueObserver(Record, PFKeyValueObservingOptionNew | PFKeyValueObservingOptionOld, "level", kB);
    object.AddKeyValueObserver(Record, PFKeyValueObservingOptionNew, "level", kC);
    object.SetLevel(7);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].context, "a");
    EXPECT_EQ(gCalls[0].kind, 1);
    EXPECT_EQ(gCalls[0].newValue, "7");
    // The first observer did not ask for the old value, and nobody before it did, so its message
    // has none.
    EXPECT_EQ(gCalls[0].oldValue, "-");
    EXPECT_EQ(gCalls[1].oldValue, "1");
    // The record is shared, so the observer after one with the old value sees it too.
    EXPECT_EQ(gCalls[2].oldValue, "1");
    EXPECT_FALSE(gCalls[2].prior);
    // Without the removal the destructor would call Record once more for each observer.
    object.RemoveKeyValueObserver(Record, nullptr, nullptr);
}

TEST_F(PF_ObjectTest, PriorNotificationsCarryTheOldValueDirectly)
{
    Observed object;
    object.AddKeyValueObserver(Record, PFKeyValueObservingOptionPrior, "level", kA);
    object.AddKeyValueObserver(Record, PFKeyValueObservingOptionPrior, "level", kB);
    object.WillChangeValueForKey("level");
    ASSERT_EQ(gCalls.size(), 2u);
    for (const Call& call : gCalls) {
        SCOPED_TRACE(call.context);
        EXPECT_EQ(call.kind, 1);
        // No level was set, so fPrevious is 0 and fLevel is 1. The old value of a prior notice
        // therefore comes from ValueForKey, not from PreviousValueForKey.
        EXPECT_EQ(call.oldValue, "1");
        EXPECT_TRUE(call.prior);
    }
    object.RemoveKeyValueObserver(Record, nullptr, nullptr);
}

TEST_F(PF_ObjectTest, InitialNotificationCarriesTheCurrentValue)
{
    Observed object;
    // Set directly, without announcing it, so that the one call recorded comes from the
    // registration itself.
    object.fLevel = 4;
    object.AddKeyValueObserver(Record, PFKeyValueObservingOptionInitial, "level", kA);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].kind, 1);
    EXPECT_EQ(gCalls[0].newValue, "4");
    EXPECT_TRUE(gCalls[0].prior);
    object.RemoveKeyValueObserver(Record, "level", kA);
}

TEST_F(PF_ObjectTest, NoValueMeansNoNotification)
{
    Observed object;
    object.AddKeyValueObserver(Record, 15, "level", kA);
    // Registering may already notify, so those records are dropped before the part under test.
    gCalls.clear();
    object.fWithoutValue = true;
    object.SetLevel(3);
    EXPECT_TRUE(gCalls.empty());
    object.RemoveKeyValueObserver(Record, nullptr, nullptr);
}

TEST_F(PF_ObjectTest, RemovalMatchesCallbackKeyAndContext)
{
    Observed object;
    object.AddKeyValueObserver(Record, 1, "level", kA);
    object.AddKeyValueObserver(Record, 1, "level", kA);
    object.AddKeyValueObserver(Record, 1, "level", kB);
    object.SetLevel(2);
    EXPECT_EQ(gCalls.size(), 3u);  // identical registrations are called separately

    object.RemoveKeyValueObserver(Record, "level", kA);  // both copies go
    gCalls.clear();
    object.SetLevel(3);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].context, "b");

    // A null key and a null context act as wildcards, and only the callback has to match.
    object.RemoveKeyValueObserver(Record, nullptr, nullptr);
    gCalls.clear();
    object.SetLevel(4);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PF_ObjectTest, DestructionTellsEveryObserverEvenWhenOneRemovesItself)
{
    {
        Observed object;
        object.AddKeyValueObserver(RemoveSelf, 1, "level", kA);
        object.AddKeyValueObserver(Record, 1, "level", kB);
        object.AddKeyValueObserver(RemoveSelf, 1, "level", kC);
    }
    // Each observer is told exactly once. Removing "a" moves "b" down to its place, so a plain
    // walk by index would have missed "b".
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].context, "a");
    EXPECT_EQ(gCalls[1].context, "b");
    EXPECT_EQ(gCalls[2].context, "c");
    for (const Call& call : gCalls)
        EXPECT_EQ(call.kind, 5);
}

TEST_F(PF_ObjectTest, CallbacksMayRemoveObserversDuringAChange)
{
    Observed object;
    object.AddKeyValueObserver(RemoveSelf, 1, "level", kA);
    object.AddKeyValueObserver(RemoveSelf, 1, "level", kB);
    object.SetLevel(9);
    // The first removed itself; the walk then moved on past the second, which now sits at index 0.
    ASSERT_EQ(gCalls.size(), 1u);
    object.SetLevel(10);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[1].context, "b");
}

TEST_F(PF_ObjectTest, CopiesStartWithoutObservers)
{
    Observed object;
    object.AddKeyValueObserver(Record, 1, "level", kA);
    {
        // The inner scope destroys the copy before the check, so the empty list covers both its
        // change and its destruction.
        Observed copy(object);
        copy.SetLevel(5);
    }
    EXPECT_TRUE(gCalls.empty());
    object.RemoveKeyValueObserver(Record, nullptr, nullptr);
}

// The notice stops with the object: the observers after the deleting one hear
// only of the destruction, and nothing reads the freed object (the sanitized
// copy of this suite shows a read that slips through).
TEST_F(PF_ObjectTest, AnObserverMayDeleteTheObjectItWatches)
{
    struct Case {
        const char* name;
        // A pointer to member lets the same steps run for both announcements.
        void (PF_Object::*notice)(const char*);
    };
    const Case cases[] = {
        {"will change", &PF_Object::WillChangeValueForKey},
        {"did change", &PF_Object::DidChangeValueForKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCalls.clear();
        // Not deleted here, since DeleteObject does that in the middle of the notice. The pointer
        // must not be used after the call below.
        auto* object = new Observed;
        // Both options are needed: the prior option makes the first announcement reach the
        // observers, and the new option serves the second.
        const unsigned int options = PFKeyValueObservingOptionNew | PFKeyValueObservingOptionPrior;
        object->AddKeyValueObserver(DeleteObject, options, "level", kA);
        object->AddKeyValueObserver(Record, options, "level", kB);
        object->AddKeyValueObserver(Record, options, "level", kC);
        (object->*c.notice)("level");
        std::vector<std::string> heard;
        for (const Call& call : gCalls)
            heard.push_back(call.context + std::to_string(call.kind));
        // "a" hears of the change (1) and deletes the object. The destructor then tells a, b and c
        // of the destruction (5), and the interrupted notice does not go on to give b and c a 1.
        EXPECT_EQ(heard, (std::vector<std::string>{"a1", "a5", "b5", "c5"}));
    }
}
