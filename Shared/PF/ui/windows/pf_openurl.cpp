/*
 * Escapes an address, checks the scheme of the escaped text and hands that same text to the set
 * opener or, without one, to the platform.
 */
#include "pf_openurl.h"

#include <cctype>
#include <cstring>
#include <string>

void PFi_PlatformOpenURL(const char* url);  // pf_openurl_qt.cpp

namespace {

PF_URLOpener gOpener = nullptr;

bool HasAllowedScheme(const std::string& url)
{
    std::string scheme;
    for (char c : url) {
        if (c == ':')
            break;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme.size() == url.size())
        return false;
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace

PF_String PF_EscapeURL(const char* url)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char* p = url ? url : ""; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        // The percent sign is not escaped, so "a%20b" stays as it is, while "a b" becomes "a%20b".
        if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", byte)) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        } else {
            escaped += static_cast<char>(byte);
        }
    }
    return escaped.c_str();
}

bool PF_OpenURL(const char* url)
{
    const PF_String escaped = PF_EscapeURL(url);
    if (!HasAllowedScheme(escaped.Buffer()))
        return false;
    if (gOpener)
        gOpener(escaped.Buffer());
    else
        PFi_PlatformOpenURL(escaped.Buffer());
    return true;
}

void PF_SetURLOpener(PF_URLOpener opener) { gOpener = opener; }
