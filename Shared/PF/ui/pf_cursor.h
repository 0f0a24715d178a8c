#pragma once
#include "pf_path.h"
#include "pf_string.h"

#include <cstddef>

class QCursor;  // the toolkit's cursor, only pointed to here

// A mouse cursor made from an image file and a hot spot. The file is the
// first of these that exists (".png" added to a name without extension): the
// name itself, "Custom App Resources/Images/<name>" of the user's support
// files, "Images/<name>" of the program's data, and, for names beginning
// with "ScriptResources", "scripts/<name>" of the user's support files. When
// that file is no usable image, or one larger than 256 pixels either way, the
// cursor is null, and views showing it get the arrow. Views hold cursors; windows show them.
class PF_Cursor {
public:
    PF_Cursor(const char* imageName, int hotX, int hotY);
    ~PF_Cursor();
    PF_Cursor(const PF_Cursor&) = delete;
    PF_Cursor& operator=(const PF_Cursor&) = delete;

    const PF_String& ImageName() const { return fImageName; }
    int HotX() const { return fHotX; }
    int HotY() const { return fHotY; }
    const PF_Path& ImagePath() const { return fImagePath; }  // the deciding file; empty when none exists
    const QCursor* SystemCursor() const { return fSystemCursor; }  // null for a null cursor
    // The toolkit is up and could not make the cursor of the picture found.
    bool Failed() const { return fFailed; }
    // What the system cursor keeps of its picture; 0 for a null cursor.
    std::size_t PictureBytes() const;

    // Made by the application object; deleted by the process entry at exit.
    static PF_Cursor* waitCursor;
    static PF_Cursor* iBeamCursor;
    static PF_Cursor* eyedropperCursor;
    // Splitter cursors, both ways and one way only, and the pointing hand of links.
    static PF_Cursor* hResizeCursor;
    static PF_Cursor* hResizeLeftCursor;
    static PF_Cursor* hResizeRightCursor;
    static PF_Cursor* vResizeCursor;
    static PF_Cursor* vResizeUpCursor;
    static PF_Cursor* vResizeDownCursor;
    static PF_Cursor* handPointingCursor;
    static void DeleteGlobalCursors();

private:
    // The toolkit side (pf_cursor_qt.cpp).
    void PlatformMakeCursor();
    void PlatformFreeCursor();

    PF_String fImageName;
    int fHotX;
    int fHotY;
    PF_Path fImagePath;
    QCursor* fSystemCursor = nullptr;  // owned
    bool fFailed = false;
};
