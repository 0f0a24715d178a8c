/*
 * Gives message receivers their default behaviour: messages end in HandleMessage, which ignores
 * them, and drags and drops are declined. Both SendMessage forms take the same path, so overriding
 * HandleMessage is enough to react. A process-wide hook is told when a handler is destroyed.
 */
#include "pf_handler.h"

#include "pf_handlergone.h"

#include "pf_message.h"
#include "pf_point.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<PF_HandlerGoneHook> sGoneHook {nullptr};

}  // namespace

PF_Handler::PF_Handler() : fHandlerTag(0) {}

PF_Handler::PF_Handler(const PF_Handler& other) : PF_Object(other), fHandlerTag(other.fHandlerTag) {}

// Derived parts are already destroyed when the hook runs, so it can use the pointer as an identity
// but cannot reach overrides.
PF_Handler::~PF_Handler()
{
    if (PF_HandlerGoneHook hook = sGoneHook.load())
        hook(this);
}

PF_HandlerGoneHook PF_SetHandlerGoneHook(PF_HandlerGoneHook hook)
{
    return sGoneHook.exchange(hook);
}

const char* PF_Handler::ClassName() const
{
    return "PF_Handler";
}

bool PF_Handler::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Handler") == 0 || PF_Object::IsSubClassOf(name));
}

PF_Handler& PF_Handler::operator=(const PF_Handler& other)
{
    if (this != &other) {
        PF_Object::operator=(other);
        fHandlerTag = other.fHandlerTag;
    }
    return *this;
}

void PF_Handler::SendMessage(int what)
{
    // The message lives on this stack frame, so an override of HandleMessage must not keep the
    // pointer.
    PF_Message message(what);
    SendMessage(&message);
}

void PF_Handler::SendMessage(PF_Message* message)
{
    HandleMessage(message);
}

void PF_Handler::HandleMessage(PF_Message*) {}

bool PF_Handler::DragSourceBeginDrag(PF_Point, unsigned, PF_DragData**)
{
    return false;
}

void PF_Handler::DragSourceDragMoved(PF_Point, PF_DragData*) {}

void PF_Handler::DragSourceEndDrag(PF_Point, PF_DragData*, int) {}

int PF_Handler::DropTargetDragOpForPoint(const PFDragItemInfo&, PF_Point, unsigned)
{
    return 0;
}

bool PF_Handler::DropTargetValidateDrop(const PFDragItemInfo&, PF_Point, unsigned)
{
    return false;
}

bool PF_Handler::DropTargetDoDrop(const PFDragItemInfo&, PF_Point, unsigned)
{
    return false;
}
