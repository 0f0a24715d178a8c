#include "pf_handler.h"

#include "pf_message.h"

#include <cstring>

PF_Handler::PF_Handler() : fHandlerTag(0) {}

PF_Handler::PF_Handler(const PF_Handler& other) : PF_Object(other), fHandlerTag(other.fHandlerTag) {}

PF_Handler::~PF_Handler() = default;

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
    PF_Message message(what);
    SendMessage(&message);
}

void PF_Handler::SendMessage(PF_Message* message)
{
    HandleMessage(message);
}

void PF_Handler::HandleMessage(PF_Message*) {}
