/*
 * Opens a local file, its path read as UTF-8, through Qt's desktop services.
 */
#include <QDesktopServices>
#include <QString>
#include <QUrl>

void PFi_OpenLocalFile(const char* path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}
