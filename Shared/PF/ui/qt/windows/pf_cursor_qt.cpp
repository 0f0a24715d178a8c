// PF_Cursor's toolkit side: the system cursor from the image file.
#include "pf_cursor.h"

#include "pf_regularfile.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <unistd.h>

namespace {

// The picture in the file, opened so that the open never waits: a FIFO or a
// device named like a cursor picture is no picture rather than a frozen program.
QImage ReadPicture(const char* path)
{
    const int descriptor = PF_RegularFile::OpenDescriptorForReading(path);
    if (descriptor < 0)
        return QImage();
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return QImage();
    }
    QImageReader reader(&file);
    return reader.read();
}

}  // namespace

void PF_Cursor::PlatformMakeCursor()
{
    // Pixmaps need the toolkit's application; without one the cursor stays null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QImage picture = ReadPicture(fImagePath.Buffer());
    fFailed = picture.isNull();
    if (!fFailed)
        fSystemCursor = new QCursor(QPixmap::fromImage(picture), fHotX, fHotY);
}

void PF_Cursor::PlatformFreeCursor()
{
    delete fSystemCursor;
    fSystemCursor = nullptr;
}
