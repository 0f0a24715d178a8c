#pragma once
#include "pf_object.h"

class PF_Message;

// The base of everything that receives messages. A message sent to a handler
// reaches its HandleMessage; the sender keeps ownership of the message.
class PF_Handler : public PF_Object {
public:
    PF_Handler();
    PF_Handler(const PF_Handler& other);
    // Does nothing beyond the root: a handler registered with the notification
    // centre removes itself before it goes.
    ~PF_Handler() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Drops the cached description and copies the handler's integer field.
    virtual PF_Handler& operator=(const PF_Handler& other);
    // Sends a message with this what code and no entries; it lives for the call only.
    virtual void SendMessage(int what);
    virtual void SendMessage(PF_Message* message);
    // The handler's reaction; the base ignores every message.
    virtual void HandleMessage(PF_Message* message);

    int fHandlerTag;  // free for the owner; the handler base gives it no meaning
};
