// PF_App: the desktop services that go through the toolkit.
#include "pf_app.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QUuid>

// The caller receives a newly allocated string and must dispose of it. The text is upper case
// without braces, 36 characters with its hyphens; any other length gives null.
PF_String* PF_App::UUID_String()
{
    const QByteArray text = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    if (text.size() != 36)
        return nullptr;
    return new PF_String(text.constData());
}

PF_String PF_App::DateTimeString(int flags, long long seconds)
{
    // Zero stands for the current time, so the epoch itself cannot be formatted.
    const QDateTime moment = seconds == 0 ? QDateTime::currentDateTime()
                                          : QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QLocale locale = QLocale::system();
    QStringList parts;
    // The short form wins when both bits of a pair are set: flags 7 gives short date and short
    // time. With none of the four bits the result is empty.
    if (flags & 1)
        parts << locale.toString(moment.date(), QLocale::ShortFormat);
    else if (flags & 2)
        parts << locale.toString(moment.date(), QLocale::LongFormat);
    if (flags & 4)
        parts << locale.toString(moment.time(), QLocale::ShortFormat);
    else if (flags & 8)
        parts << locale.toString(moment.time(), QLocale::LongFormat);
    return PF_String(parts.join(QLatin1Char(' ')).toUtf8().constData());
}

bool PF_App::GeneralClipboardContainsDataType(const PFClipboardDataTypeInfo& info)
{
    // The clipboard belongs to the GUI application; without one the answer is false.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return false;
    switch (info.fType) {
    case 1:
        return data->hasText();
    case 2:
        return data->hasUrls();
    case 3:
        return data->hasImage();
    case 4:
        // Only this type reads fTypeName, as a MIME format name.
        return data->hasFormat(QString::fromUtf8(info.fTypeName.Buffer()));
    default:
        return false;
    }
}
