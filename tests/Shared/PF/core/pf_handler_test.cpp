/*
 * Checks how messages reach a handler and what the base class does by default. SendMessage takes
 * either a bare code or a message object, and both arrive in the virtual HandleMessage, where
 * small subclasses record the call or delete themselves. The remaining tests cover class identity,
 * assignment and the refusing answers to drag and drop.
 */
#include "pf_handler.h"

#include "pf_message.h"
#include "pf_point.h"

#include <string>

#include <gtest/gtest.h>

namespace {

class Recorder : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        ++fCalls;
        fWhat = message->fWhat;
        fKeys = message->CountKeys();
    }
    int fCalls = 0;
    int fWhat = 0;
    // Starts at -1 so that a message with no keys, which gives 0, differs from no call at all.
    int fKeys = -1;
};

// Deletes itself when told to, as handlers may.
class SelfDeleting : public PF_Handler {
public:
    explicit SelfDeleting(bool* gone) : fGone(gone) {}
    ~SelfDeleting() override { *fGone = true; }
    // Nothing may touch the handler after this returns, which binds SendMessage as well as the
    // test.
    void HandleMessage(PF_Message*) override { delete this; }
    bool* fGone;
};

} // namespace

TEST(PF_Handler, SendMessageWithACodeReachesHandleMessage)
{
    Recorder handler;
    handler.SendMessage(-100996);
    EXPECT_EQ(handler.fCalls, 1);
    EXPECT_EQ(handler.fWhat, -100996);
    EXPECT_EQ(handler.fKeys, 0);

    PF_Message message(7);
    message.Set("k", 1);
    handler.SendMessage(&message);
    EXPECT_EQ(handler.fWhat, 7);
    EXPECT_EQ(handler.fKeys, 1);
    EXPECT_EQ(message.GetInt("k"), 1);  // the sender keeps its message
}

TEST(PF_Handler, ThroughTheBasePointer)
{
    bool gone = false;
    PF_Handler* handler = new SelfDeleting(&gone);
    // The flag lives outside the handler, so it can still be read once the object is gone.
    handler->SendMessage(1);
    EXPECT_TRUE(gone);
}

TEST(PF_Handler, IdentityAndAssignment)
{
    PF_Handler a;
    EXPECT_STREQ(a.ClassName(), "PF_Handler");
    EXPECT_TRUE(a.IsSubClassOf("PF_Handler"));
    EXPECT_TRUE(a.IsSubClassOf("PF_Object"));
    EXPECT_FALSE(a.IsSubClassOf("PF_Message"));
    EXPECT_EQ(a.fHandlerTag, 0);
    a.SendMessage(3);  // the base ignores messages

    PF_Handler b;
    b.fHandlerTag = 12;
    const char* before = a.Description();
    // Copied because the pointer from Description may not hold the same text after the assignment
    // and the next call.
    const std::string kept(before);
    a = b;
    EXPECT_EQ(a.fHandlerTag, 12);
    EXPECT_EQ(std::string(a.Description()), kept);  // rebuilt for the same object
}

TEST(PF_Handler, TheBaseTakesNoPartInDragAndDrop)
{
    PF_Handler handler;
    // A marker address that is compared but not dereferenced: it shows that a refused drag leaves
    // the caller's pointer alone.
    PF_DragData* data = reinterpret_cast<PF_DragData*>(0x10);
    EXPECT_FALSE(handler.DragSourceBeginDrag(PF_Point(1, 2), 0, &data));
    EXPECT_EQ(data, reinterpret_cast<PF_DragData*>(0x10));
    handler.DragSourceDragMoved(PF_Point(3, 4), nullptr);
    handler.DragSourceEndDrag(PF_Point(3, 4), nullptr, 1);
    // The base never reads the item: a reference to any object of that type will do.
    const PFDragItemInfo& item = *reinterpret_cast<const PFDragItemInfo*>(&handler);
    EXPECT_EQ(handler.DropTargetDragOpForPoint(item, PF_Point(), 0), 0);
    EXPECT_FALSE(handler.DropTargetValidateDrop(item, PF_Point(), 0));
    EXPECT_FALSE(handler.DropTargetDoDrop(item, PF_Point(), 0));
}
