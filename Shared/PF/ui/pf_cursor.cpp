#include "pf_cursor.h"

PF_Cursor* PF_Cursor::waitCursor = nullptr;
PF_Cursor* PF_Cursor::iBeamCursor = nullptr;
PF_Cursor* PF_Cursor::eyedropperCursor = nullptr;

PF_Cursor::PF_Cursor(const char* imageName, int hotX, int hotY)
    : fImageName(imageName), fHotX(hotX), fHotY(hotY)
{
}

PF_Cursor::~PF_Cursor() = default;

void PF_Cursor::DeleteGlobalCursors()
{
    for (PF_Cursor** cursor : {&waitCursor, &iBeamCursor, &eyedropperCursor}) {
        delete *cursor;
        *cursor = nullptr;
    }
}
