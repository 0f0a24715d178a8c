/*
 * Hands a UTF-8 address, parsed strictly, to the desktop's handler.
 */
#include "pf_openurl.h"

#include <QDesktopServices>
#include <QUrl>

void PFi_PlatformOpenURL(const char* url)
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(url), QUrl::StrictMode));
}
