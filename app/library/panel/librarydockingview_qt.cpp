// LibraryDockingView: what the desktop tells about files and does with them.
#include "librarydockingview.h"

#include "desktoprequests.h"
#include "pf_beep.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QString>
#include <QUrl>

#include <memory>

bool LibraryDockingView::OpenWithDesktop(const char* path)
{
    return path && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}

// The file manager shows the item selected in its folder (or, without the
// desktop's file manager service, the folder). A failure known at once is the
// caller's to tell; one that comes later beeps here.
bool LibraryDockingView::RevealWithDesktop(const char* path)
{
    if (!path)
        return false;
    auto returned = std::make_shared<bool>(false);
    const bool shown = DesktopRequests::RevealFile(path, [returned] {
        if (*returned)
            PF_Beep();
    });
    *returned = true;
    return shown;
}

PF_String LibraryDockingView::KindTextForPath(const char* path)
{
    if (!path || !*path)
        return PF_String();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromUtf8(path));
    return PF_String(type.comment().toUtf8().constData());
}
