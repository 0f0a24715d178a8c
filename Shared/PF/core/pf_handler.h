#pragma once
#include "pf_object.h"

class PF_Message;
class PF_Point;
class PF_DragData;      // a drag payload; the handler base never looks inside
struct PFDragItemInfo;  // what is being dragged over a drop target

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

    // Drag source: the base starts no drag and leaves *outData alone.
    virtual bool DragSourceBeginDrag(PF_Point where, unsigned flags, PF_DragData** outData);
    virtual void DragSourceDragMoved(PF_Point where, PF_DragData* data);
    virtual void DragSourceEndDrag(PF_Point where, PF_DragData* data, int result);
    // Drop target: the base offers no operation (0) and takes no drop.
    virtual int DropTargetDragOpForPoint(const PFDragItemInfo& item, PF_Point where, unsigned flags);
    virtual bool DropTargetValidateDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags);
    virtual bool DropTargetDoDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags);

    int fHandlerTag;  // free for the owner; the handler base gives it no meaning
};
