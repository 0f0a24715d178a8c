// The Trash of the desktop (the freedesktop.org trash the toolkit writes).
#include "libraryfileactions.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

namespace {

bool IsFolder(const QByteArray& path)
{
    struct stat status;
    return stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool HasOrMakesFolder(const QByteArray& path)
{
    return IsFolder(path) || (mkdir(path.constData(), 0700) == 0 && IsFolder(path));
}

// The toolkit falls back to its home trash, and when that cannot be made it
// writes "files" and "info" into the working folder and reports success: the
// home trash must be there before it is asked.
bool HomeTrashReady()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    const QByteArray trash = QFile::encodeName(data + QStringLiteral("/Trash"));
    return HasOrMakesFolder(trash) && HasOrMakesFolder(trash + "/files") && HasOrMakesFolder(trash + "/info");
}

}  // namespace

bool LibraryFileActions::MoveToTrash(const PF_Path& path)
{
    return !path.IsEmpty() && HomeTrashReady() && QFile::moveToTrash(QString::fromUtf8(path.Buffer()));
}
