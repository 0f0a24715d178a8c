/*
 * Turns an image name into a cursor in two steps: the constructor settles on one file, then the
 * toolkit side builds the system cursor from it. The shared cursors are static pointers that start
 * null and are deleted together.
 */
#include "pf_cursor.h"

#include "pf_app.h"

#include <cstring>

PF_Cursor* PF_Cursor::waitCursor = nullptr;
PF_Cursor* PF_Cursor::iBeamCursor = nullptr;
PF_Cursor* PF_Cursor::eyedropperCursor = nullptr;
PF_Cursor* PF_Cursor::hResizeCursor = nullptr;
PF_Cursor* PF_Cursor::hResizeLeftCursor = nullptr;
PF_Cursor* PF_Cursor::hResizeRightCursor = nullptr;
PF_Cursor* PF_Cursor::vResizeCursor = nullptr;
PF_Cursor* PF_Cursor::vResizeUpCursor = nullptr;
PF_Cursor* PF_Cursor::vResizeDownCursor = nullptr;
PF_Cursor* PF_Cursor::handPointingCursor = nullptr;

namespace {

// Without an application object the answer is an empty path, which the search below skips, so a
// cursor can be made that early from the other places.
PF_Path UserSupportFolder(const char* name)
{
    return PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder(name) : PF_Path();
}

// The first candidate that exists as a file decides, usable image or not.
PF_Path FindCursorFile(const PF_String& fileName)
{
    PF_Path own(fileName.Buffer());
    if (own.FileExists())
        return own;
    PF_Path custom = UserSupportFolder("Custom App Resources");
    if (!custom.IsEmpty()) {
        custom.Append("Images").Append(fileName.Buffer());
        if (custom.FileExists())
            return custom;
    }
    PF_Path shipped = PF_App::ResourcesDir();
    shipped.Append("Images").Append(fileName.Buffer());
    if (shipped.FileExists())
        return shipped;
    constexpr const char* kScriptPrefix = "ScriptResources";
    PF_Path scripts = UserSupportFolder("scripts");
    if (strncmp(fileName.Buffer(), kScriptPrefix, strlen(kScriptPrefix)) == 0 && !scripts.IsEmpty()) {
        scripts.Append(fileName.Buffer());
        if (scripts.FileExists())
            return scripts;
    }
    return PF_Path();
}

}  // namespace

// A null name is stored as an empty string. The extension is added to a local copy only: "wait" is
// looked up as "wait.png" while ImageName still answers "wait". When no file is found the toolkit
// is not called, and the system cursor stays null without counting as failed.
PF_Cursor::PF_Cursor(const char* imageName, int hotX, int hotY)
    : fImageName(imageName ? imageName : ""), fHotX(hotX), fHotY(hotY)
{
    PF_Path fileName(fImageName.Buffer());
    if (fileName.Extension().IsEmpty())
        fileName.AddExtension("png");
    fImagePath = FindCursorFile(fileName);
    if (!fImagePath.IsEmpty())
        PlatformMakeCursor();
}

PF_Cursor::~PF_Cursor()
{
    PlatformFreeCursor();
}

void PF_Cursor::DeleteGlobalCursors()
{
    // Each pointer is reset after its deletion, so a second call does nothing. A new shared cursor
    // must be added to this list to be freed.
    for (PF_Cursor** cursor : {&waitCursor, &iBeamCursor, &eyedropperCursor, &hResizeCursor, &hResizeLeftCursor,
                               &hResizeRightCursor, &vResizeCursor, &vResizeUpCursor, &vResizeDownCursor,
                               &handPointingCursor}) {
        delete *cursor;
        *cursor = nullptr;
    }
}
