#include "scriptprefs.h"

#include "pf_message.h"
#include "pf_messagekeys.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace {

// The number at the start of `text`, read in the C locale; false when the
// text does not start with one.
template <class T>
bool LeadingNumber(const char* text, T* number)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text;
    while (*end)
        ++end;
    return std::from_chars(text, end, *number).ec == std::errc();
}

// A key the preference file keeps. One it spends on its own structure would,
// once saved, end the next load early and lose every setting written after it.
bool Storable(const char* key)
{
    return key && !PF_MessageKeys::IsFileStructureKey(key);
}

}  // namespace

void ScriptPrefs::SetBool(const char* key, bool value)
{
    if (Storable(key))
        fPrefs->Set(key, value);
}

bool ScriptPrefs::GetBool(const char* key, bool def) const
{
    return Storable(key) && fPrefs->HasKey(key) ? fPrefs->GetBool(key) : def;
}

void ScriptPrefs::SetInt(const char* key, int value)
{
    if (Storable(key))
        fPrefs->Set(key, value);
}

int ScriptPrefs::GetInt(const char* key, int def) const
{
    int value = 0;
    return Storable(key) && LeadingNumber(fPrefs->FindText(key), &value) ? value : def;
}

void ScriptPrefs::SetFloat(const char* key, float value)
{
    if (Storable(key))
        fPrefs->Set(key, value);
}

float ScriptPrefs::GetFloat(const char* key, float def) const
{
    float value = 0;
    return Storable(key) && LeadingNumber(fPrefs->FindText(key), &value) ? value : def;
}

void ScriptPrefs::SetString(const char* key, const char* value)
{
    if (!Storable(key))
        return;
    std::string text = value ? value : "";
    std::erase(text, '"');
    fPrefs->Set(key, text.c_str());
}

const char* ScriptPrefs::GetString(const char* key, const char* def) const
{
    const char* text = Storable(key) ? fPrefs->FindText(key) : nullptr;
    return text ? text : def;
}
