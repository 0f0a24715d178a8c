// PF_Cursor's toolkit side: the system cursor from the image file.
#include "pf_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

void PF_Cursor::PlatformMakeCursor()
{
    // Pixmaps need the toolkit's application; without one the cursor stays null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QPixmap image(QString::fromUtf8(fImagePath.Buffer()));
    if (!image.isNull())
        fSystemCursor = new QCursor(image, fHotX, fHotY);
}

void PF_Cursor::PlatformFreeCursor()
{
    delete fSystemCursor;
    fSystemCursor = nullptr;
}
