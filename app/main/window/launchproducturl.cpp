#include "launchproducturl.h"

#include "pf_app.h"
#include "zavobuild.h"
#include "zavodesktop.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* kRedirectPage = "/Web/ProductURLSupport=https://www.zavo.example/ProductURLSupport.htm";

const char* RedirectPage()
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(kRedirectPage);
    return strchr(kRedirectPage, '=') + 1;
}

// A text as a query value: every byte but the unreserved ones escaped, so a
// destination or detail (a tool name from a user's script, say) can never add
// query keys of its own.
PF_String QueryValue(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    PF_String value;
    for (const char* p = text ? text : ""; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            strchr("-._~", byte)) {
            value += static_cast<char>(byte);
        } else {
            value += '%';
            value += kHex[byte >> 4];
            value += kHex[byte & 15];
        }
    }
    return value;
}

// The host an address names, as the browser compares it: without the user
// part before "@" or a port, in lower case, and without the final dot of a
// fully written name. Empty when the address has no scheme or no host.
std::string SiteHost(const std::string& page)
{
    const size_t scheme = page.find("://");
    if (scheme == std::string::npos)
        return {};
    const size_t authorityStart = scheme + 3;
    const std::string authority = page.substr(authorityStart, page.find_first_of("/?#", authorityStart) - authorityStart);
    const size_t at = authority.rfind('@');
    std::string host = authority.substr(at == std::string::npos ? 0 : at + 1);
    host = host.substr(0, host.find(':'));
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    return host;
}

}  // namespace

PF_String ProductBaseURL(const char* destination)
{
    PF_String url = RedirectPage();
    url += "?product=Zavo&version=";
    url += ZavoBuild::Major();
    url += "&platform=Linux&locale=";
    url += QueryValue(PF_App::gApp ? PF_App::gApp->Locale() : "EN");
    url += "&redirect=";
    url += QueryValue(destination);
    return url;
}

bool ProductSiteConfigured()
{
    const std::string host = SiteHost(RedirectPage());
    constexpr std::string_view kReserved = ".example";
    const bool reserved = host == kReserved.substr(1) ||
                          (host.size() >= kReserved.size() &&
                           host.compare(host.size() - kReserved.size(), kReserved.size(), kReserved) == 0);
    return !host.empty() && !reserved;
}

void LaunchProductURL(const char* destination, const char* detail)
{
    PF_String url = ProductBaseURL(destination);
    if (detail) {
        url += "&detail=";
        url += QueryValue(detail);
    }
    (void)ZavoDesktop::OpenWebAddress(url.Buffer());
}
