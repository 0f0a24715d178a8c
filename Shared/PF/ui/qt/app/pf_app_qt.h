#pragma once

#include <string>

class QMimeData;
class QUrl;

// The drag pasteboard: the data of the drag that is over one of our windows.
// The window layer sets it while it handles a drag's enter, move and drop events
// and clears it (null) afterwards; the application object's clipboard reads with
// pasteboard 1 read it. Not owned.
void PFi_SetDragPasteboard(const QMimeData* data);

// The path of a local file's address as the file system's bytes: a name that
// is not UTF-8 keeps them instead of coming back with replacement characters,
// which would name no file.
std::string PFi_LocalFilePath(const QUrl& url);

// The address of a local file from its path's bytes, the other way round.
QUrl PFi_LocalFileUrl(const char* path);
