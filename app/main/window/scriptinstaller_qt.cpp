/*
 * Turns a time into its local-time day, written in the default QLocale's short format.
 */
#include "pf_string.h"

#include <QDateTime>
#include <QLocale>

#include <ctime>

PF_String ScriptInstallerShortDate(time_t when)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(when)).date();
    return QLocale().toString(date, QLocale::ShortFormat).toUtf8().constData();
}
