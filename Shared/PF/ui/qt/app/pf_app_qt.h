#pragma once

class QMimeData;

// The drag pasteboard: the data of the drag that is over one of our windows.
// The window layer sets it while it handles a drag's enter, move and drop events
// and clears it (null) afterwards; the application object's clipboard reads with
// pasteboard 1 read it. Not owned.
void PFi_SetDragPasteboard(const QMimeData* data);
