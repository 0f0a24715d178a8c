#pragma once

#include "viewfield.h"

class PF_Message;
class ZavoView;

// What a tool's "OnInputDeviceEvent" gets, for the one call it is made for.
struct InputDeviceEvent {
    ZavoView* view = nullptr;
    PF_Message* inputData = nullptr;  // the device message, with the canvas's entries
    bool shiftKey = false;
    bool ctrlKey = false;  // Control, not Command
    bool altKey = false;

private:
    ViewField fViewField{&view, nullptr};  // a view closed during the call is named no more
};
