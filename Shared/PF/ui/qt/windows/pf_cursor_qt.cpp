// PF_Cursor's toolkit side: the system cursor from the image file.
#include "pf_cursor.h"

#include "pf_regularfile.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

#include <unistd.h>

namespace {

// The largest cursor the desktops' themes draw. The window system takes a
// cursor's picture in one request, and one of many megabytes breaks the
// program's connection to it, so a larger picture makes no cursor.
constexpr int kMaxCursorSide = 256;

bool FitsACursor(QSize size)
{
    return size.width() <= kMaxCursorSide && size.height() <= kMaxCursorSide;
}

// The picture in the file, opened so that the open never waits: a FIFO or a
// device named like a cursor picture is no picture rather than a frozen program.
// One too large for a cursor is not decoded when its file says its size.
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
    if (!FitsACursor(reader.size()))
        return QImage();
    const QImage picture = reader.read();
    return FitsACursor(picture.size()) ? picture : QImage();
}

}  // namespace

void PF_Cursor::PlatformMakeCursor()
{
    // Pixmaps need the toolkit's application; without one the cursor stays null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QImage picture = ReadPicture(fImagePath.Buffer());
    fFailed = picture.isNull();
    if (fFailed)
        return;
    // The window system refuses a cursor whose hot spot lies off its picture
    // (the pointer then keeps its old shape), so the spot is kept on it.
    const int hotX = std::clamp(fHotX, 0, picture.width() - 1);
    const int hotY = std::clamp(fHotY, 0, picture.height() - 1);
    fSystemCursor = new QCursor(QPixmap::fromImage(picture), hotX, hotY);
}

std::size_t PF_Cursor::PictureBytes() const
{
    if (!fSystemCursor)
        return 0;
    const QPixmap picture = fSystemCursor->pixmap();
    return static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) * 4;
}

void PF_Cursor::PlatformFreeCursor()
{
    delete fSystemCursor;
    fSystemCursor = nullptr;
}
