// LibraryDockingView: what the desktop tells about files and does with them.
#include "librarydockingview.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QString>
#include <QUrl>

bool LibraryDockingView::OpenWithDesktop(const char* path)
{
    return path && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}

// The file manager shows the folder that holds the item.
bool LibraryDockingView::RevealWithDesktop(const char* path)
{
    return path && QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromUtf8(path)).absolutePath()));
}

PF_String LibraryDockingView::KindTextForPath(const char* path)
{
    if (!path || !*path)
        return PF_String();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromUtf8(path));
    return PF_String(type.comment().toUtf8().constData());
}
