/*
 * Turns system language names into string table codes and picks the first whose table file exists.
 * English is taken without looking at the disk and is also the fallback.
 */
#include "zavosystemlocale.h"

#include <sys/stat.h>

namespace {

constexpr const char* kEnglish = "EN";

bool HasTable(const PF_Path& resources, const PF_String& code)
{
    PF_Path table = resources;
    table.Append("Strings");
    table.Append(("Strings." + code + ".txt").Buffer());
    struct stat info;
    return stat(table.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

PF_String ZavoSystemLocale::CodeFor(const char* language)
{
    PF_String name(language);
    name.ToLower();
    // One separator serves the tests below: "pt_BR" becomes "pt-br", which ends as "PT".
    name.ReplaceChar('_', '-');
    if (name.BeginsWith("english") || name == "en" || name.BeginsWith("en-"))
        return PF_String(kEnglish);
    // "zh-Hant-TW" gives "ZH_HK"; a bare "zh" or "zh-Hans" gives "ZH_CN".
    if (name.BeginsWith("zh"))
        return (name.Contains("tw") || name.Contains("hk") || name.Contains("hant")) ? PF_String("ZH_HK")
                                                                                   : PF_String("ZH_CN");
    PF_String code = name.Substring(0, '-');
    code.ToUpper();
    return code;
}

PF_String ZavoSystemLocale::Choose(const PF_StringList& languages, const PF_Path& resources)
{
    for (int i = 0; i < languages.Count(); ++i) {
        const PF_String code = CodeFor(languages[i]);
        if (code == kEnglish || (!code.IsEmpty() && HasTable(resources, code)))
            return code;
    }
    return PF_String(kEnglish);
}
