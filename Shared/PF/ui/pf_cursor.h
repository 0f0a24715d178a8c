#pragma once
#include "pf_string.h"

// A mouse cursor made from a resource image name and a hot spot. The window
// layer makes the system cursor from it when a view shows it.
class PF_Cursor {
public:
    PF_Cursor(const char* imageName, int hotX, int hotY);
    ~PF_Cursor();
    PF_Cursor(const PF_Cursor&) = delete;
    PF_Cursor& operator=(const PF_Cursor&) = delete;

    const PF_String& ImageName() const { return fImageName; }
    int HotX() const { return fHotX; }
    int HotY() const { return fHotY; }

    // Made by the application object; deleted by the process entry at exit.
    static PF_Cursor* waitCursor;
    static PF_Cursor* iBeamCursor;
    static PF_Cursor* eyedropperCursor;
    static void DeleteGlobalCursors();

private:
    PF_String fImageName;
    int fHotX;
    int fHotY;
};
