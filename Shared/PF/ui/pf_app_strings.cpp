// PF_App: localised strings. Every request carries its English default after
// "=", so the program is complete in English without any table.
#include "pf_app.h"

#include "pf_regularfile.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr int kLineBufferSize = 4096;

// Walks the components of a key path: the texts between slashes; the text before
// the first slash takes no part, and a path without any slash has an empty last
// component. `visitParent` gets each component that names a sub-message and
// answers false to stop; the result is the last component, or false when stopped.
template <typename Visit>
bool WalkKeyPath(const char* path, size_t length, std::string& last, Visit visitParent)
{
    const char* end = path + length;
    const char* slash = static_cast<const char*>(memchr(path, '/', length));
    last.clear();
    if (!slash)
        return true;
    const char* start = slash + 1;
    for (;;) {
        const char* next = static_cast<const char*>(memchr(start, '/', end - start));
        if (!next) {
            last.assign(start, end);
            return true;
        }
        if (!visitParent(std::string(start, next)))
            return false;
        start = next + 1;
    }
}

// The text stored under the key path, or null on any miss.
const char* LookUp(const PF_Message& root, const char* path, size_t length)
{
    const PF_Message* current = &root;
    std::string last;
    const bool walked = WalkKeyPath(path, length, last, [&](const std::string& parent) {
        current = current->GetMessage(parent.c_str());
        return current != nullptr;
    });
    return walked ? current->FindText(last.c_str()) : nullptr;
}

// Enters the text, making the levels its path names. A later line of the
// strings file may turn a text into a level; `keepTexts` refuses that.
void Define(PF_Message& root, const char* path, size_t length, const char* text, bool keepTexts = false)
{
    PF_Message* current = &root;
    std::string last;
    const bool walked = WalkKeyPath(path, length, last, [&](const std::string& parent) {
        PF_Message* sub = current->GetMessage(parent.c_str());
        if (!sub) {
            if (keepTexts && current->FindText(parent.c_str()))
                return false;
            sub = new PF_Message;
            current->Set(parent.c_str(), sub);  // takes ownership
        }
        current = sub;
        return true;
    });
    if (walked)
        current->Set(last.c_str(), text);
}

// What a text would have printf read from its arguments: each conversion's
// argument position, "*" widths and precisions, length and letter, in order.
// Flags and written widths read nothing, so a translation may change them.
std::string ConversionsOf(const char* text)
{
    std::string conversions;
    for (const char* c = strchr(text, '%'); c; c = strchr(c, '%')) {
        if (*++c == '%') {
            ++c;
            continue;
        }
        while (*c && !isalpha(static_cast<unsigned char>(*c))) {
            const char* digits = c;
            while (isdigit(static_cast<unsigned char>(*c)))
                ++c;
            if (*c == '$')
                conversions.append(digits, ++c);
            else if (c == digits && (*c++ == '*'))
                conversions += '*';
        }
        for (; *c && strchr("hljztLq", *c); ++c)
            conversions += *c;
        if (!*c)
            break;
        conversions += *c++;
        conversions += ',';
    }
    return conversions;
}

struct LocaleName {
    const char* fCode;
    const char* fName;
};

constexpr LocaleName kLocaleNames[] = {
    {"FR", "French"},   {"DE", "German"},   {"ES", "Spanish"},
    {"JA", "Japanese"}, {"ZH_CN", "Chinese (Simplified)"},
    {"ZH_HK", "Chinese (Traditional)"}, {"RU", "Russian"},
};

}  // namespace

// Worker threads ask for texts too (the alerts of failed file writes). A ring
// shared by all threads would let the main thread's labels overwrite a worker's
// text before the worker has read it, so every thread has a ring of its own.
PF_String& PF_App::NextStringSlot()
{
    thread_local PF_String ring[kStringRingSize];
    thread_local int ringIndex = 0;
    ringIndex = (ringIndex + 1) % kStringRingSize;
    return ring[ringIndex];
}

const char* PF_App::AppString(const char* request)
{
    if (!request)
        request = "";
    PF_String& slot = NextStringSlot();
    std::lock_guard<std::mutex> guard(fStringsLock);
    const char* equals = strchr(request, '=');
    slot = equals ? equals + 1 : "";
    if (!fStringsLoaded || !equals)
        return slot.Buffer();
    // Callers hand some texts to printf as formats: a translation that would
    // read other arguments than its English text (from a damaged or hostile
    // strings file) is not taken.
    const char* found = LookUp(fStrings, request, equals - request);
    if (found && ConversionsOf(found) == ConversionsOf(equals + 1))
        slot = found;
    return slot.Buffer();
}

const char* PF_App::AppStringFromKey(const char* keyPath)
{
    if (!keyPath)
        return keyPath;
    std::lock_guard<std::mutex> guard(fStringsLock);
    if (!fStringsLoaded)
        return keyPath;
    const char* found = LookUp(fStrings, keyPath, strlen(keyPath));
    if (!found)
        return keyPath;
    // The table's own text goes when the table is reloaded or redefined.
    PF_String& slot = NextStringSlot();
    slot = found;
    return slot.Buffer();
}

void PF_App::DefineAppString(const char* keyPath, const char* text)
{
    std::lock_guard<std::mutex> guard(fStringsLock);
    fStringsLoaded = true;  // a miss still answers with the request's default
    // A text on the way stays: made a level, it would read "msg" wherever shown.
    Define(fStrings, keyPath, strlen(keyPath), text, true);
}

const char* PF_App::Locale()
{
    fLocale = AppString("/Strings/Locale=EN");
    return fLocale.Buffer();
}

const char* PF_App::LocaleEnglishName()
{
    const char* code = Locale();
    for (const LocaleName& entry : kLocaleNames) {
        if (strcmp(entry.fCode, code) == 0)
            return entry.fName;
    }
    return "English";
}

void PF_App::LoadAppStrings()
{
    {
        std::lock_guard<std::mutex> guard(fStringsLock);
        fStrings.ClearKeys();
        fStringsLoaded = false;
    }
    PF_String code = fPrefs.GetString("Locale");
    if (code.IsEmpty())
        code = "EN";
    PF_String fileName("Strings.");
    fileName += code;
    fileName += ".txt";

    PF_Path places[2];
    places[0] = UserSupportFilesFolder("Custom App Resources");
    if (!places[0].IsEmpty())
        places[0].Append("Strings").Append(fileName);
    places[1] = ResourcesDir();
    places[1].Append("Strings").Append(fileName);

    FILE* file = nullptr;
    for (const PF_Path& place : places) {
        // A FIFO in the user's resources would hold the start for ever.
        if (!place.IsEmpty() && (file = PF_RegularFile::OpenForReading(place)) != nullptr)
            break;
    }
    if (!file)
        return;
    ReadStringsFile(file);
    fclose(file);

    fBytesString = AppString("/Application/bytesformatmac=%zu bytes");
    fKBString = AppString("/Application/kbstring=KB");
    fMBString = AppString("/Application/mbstring=MB");
    fGBString = AppString("/Application/gbstring=GB");
}

// One definition a line: key path, "=", text. The first "=" separates them, so
// the text may hold "=" and the key path may not. A line too long for the line
// buffer ends the reading; the lines before it stay.
void PF_App::ReadStringsFile(FILE* file)
{
    std::lock_guard<std::mutex> guard(fStringsLock);
    fStringsLoaded = true;
    char line[kLineBufferSize];
    int length = 0;
    auto defineLine = [&] {
        line[length] = 0;
        const char* equals = static_cast<const char*>(memchr(line, '=', length));
        if (equals && equals[1])
            Define(fStrings, line, equals - line, equals + 1);
        length = 0;
    };
    for (int c; (c = fgetc(file)) != EOF;) {
        if (c == '\n' || c == '\r') {
            defineLine();
            continue;
        }
        if (length >= kLineBufferSize - 2)
            return;
        line[length++] = static_cast<char>(c);
    }
    if (length > 0)
        defineLine();
}
