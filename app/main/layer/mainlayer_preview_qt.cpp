// MainLayer: the finished preview movie goes to the desktop's player.
#include "mainlayer.h"

#include <QDesktopServices>
#include <QUrl>

void MainLayer::OpenPreviewMovie(const PF_String& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path.Buffer())));
}
