/*
 * Hands on Qt's list of interface languages, in Qt's order, as UTF-8 text.
 */
#include "zavosystemlocale.h"

#include <QLocale>

PF_StringList ZavoSystemLocale::PreferredLanguages()
{
    PF_StringList languages;
    for (const QString& language : QLocale::system().uiLanguages())
        languages.Add(language.toUtf8().constData());
    return languages;
}
