#pragma once
#include "pf_path.h"
#include "pf_string.h"
#include "pf_stringlist.h"

// The interface language the system asks for, as the code of a shipped string
// table ("Strings/Strings.<code>.txt" in the program's data).
class ZavoSystemLocale {
public:
    // The system's preferred languages, most wanted first ("fr-FR", "en-US").
    static PF_StringList PreferredLanguages();
    // The first preferred language that has a table, or English first: any
    // English gives "EN", "fr-FR" gives "FR", "zh-CN" "ZH_CN", "zh-TW" and
    // "zh-HK" "ZH_HK". "EN" when none has a table.
    static PF_String Choose(const PF_StringList& languages, const PF_Path& resources);
    // The table code of one language name.
    static PF_String CodeFor(const char* language);
};
