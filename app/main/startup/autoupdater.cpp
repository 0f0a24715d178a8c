#include "autoupdater.h"

#include "pf_message.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A part's number; one past the ends of the int range holds at that end, so
// that a feed cannot wrap a huge version round to an old one.
int ReadPart(const char* text)
{
    const long long value = strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Up to four numbers: major, minor, patch, build; a missing or non-numeric
// part reads as 0.
void ReadVersion(const char* text, int parts[4])
{
    for (int i = 0; i < 4; ++i)
        parts[i] = 0;
    const char* p = text ? text : "";
    for (int i = 0; i < 4 && *p; ++i) {
        parts[i] = ReadPart(p);
        p = strchr(p, '.');
        if (!p)
            break;
        ++p;
    }
}

constexpr const char* kAutomaticChecksKey = "AutomaticallyCheckForUpdates";

bool BeginsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

bool AutoUpdater::AutomaticallyChecks(const PF_Message& prefs)
{
    return !prefs.HasKey(kAutomaticChecksKey) || prefs.GetBool(kAutomaticChecksKey);
}

void AutoUpdater::SetAutomaticallyChecks(PF_Message& prefs, bool on) { prefs.Set(kAutomaticChecksKey, on); }

bool AutoUpdater::IsAllowedAddress(const char* address)
{
    if (!address)
        return false;
    if (BeginsWith(address, "file:///"))
        return true;
    const size_t scheme = strlen("https://");
    return BeginsWith(address, "https://") && address[scheme] && address[scheme] != '/';
}

// Both version checks go over HTTPS: an unencrypted check could be answered by
// anybody on the way.
PF_String AutoUpdater::VersionCheckAddress(const char* server, bool privateFeed)
{
    if (!server || !IsAllowedAddress(server) || BeginsWith(server, "file:"))
        return PF_String();
    PF_String address(server);
    address += privateFeed ? "/cgi-bin/appcast.cgi.pl?f=vchk" : "/cgi-bin/cscgi.pl?f=vchk";
    return address;
}

PF_String AutoUpdater::FeedAddress(const char* server, const char* majorVersionText)
{
    if (!server || !IsAllowedAddress(server))
        return PF_String();
    PF_String address(server);
    address += "/appcasts/zavocast_";
    address += majorVersionText;
    address += "_mac.xml";
    return address;
}

bool AutoUpdater::IsNewer(const char* version) const
{
    int parts[4];
    ReadVersion(version, parts);
    const int ours[4] = {fConfig.fMajor, fConfig.fMinor, fConfig.fPatch, fConfig.fBuild};
    for (int i = 0; i < 4; ++i) {
        if (parts[i] != ours[i])
            return parts[i] > ours[i];
    }
    return false;
}
