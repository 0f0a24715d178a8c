// The Trash of the desktop (the freedesktop.org trash the toolkit writes).
#include "libraryfileactions.h"

#include <QFile>
#include <QString>

bool LibraryFileActions::MoveToTrash(const PF_Path& path)
{
    return !path.IsEmpty() && QFile::moveToTrash(QString::fromUtf8(path.Buffer()));
}
