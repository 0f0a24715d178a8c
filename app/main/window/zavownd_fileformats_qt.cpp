// ZavoWnd: files handed to the desktop's default application, by address:
// nothing of the path reaches a shell.
#include "zavownd.h"

#include <QDesktopServices>
#include <QUrl>

void ZavoWnd::OpenWithDefaultApplication(const PF_Path& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path.Buffer())));
}
