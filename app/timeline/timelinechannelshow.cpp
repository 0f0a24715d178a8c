#include "timelinechannelshow.h"

#include "pf_message.h"
#include "pf_string.h"

#include <array>
#include <charconv>
#include <string>

namespace {

std::array<int, TimelineChannelShow::kCount> gChannelShow = [] {
    std::array<int, TimelineChannelShow::kCount> table;
    table.fill(TimelineChannelShow::kWhenAnimated);
    return table;
}();
bool gChannelShowInit = false;

bool InTable(int channelID)
{
    return channelID >= TimelineChannelShow::kFirstID &&
           channelID < TimelineChannelShow::kFirstID + TimelineChannelShow::kCount;
}

std::string Key(int index) { return "channel_show_" + std::to_string(index); }

}  // namespace

int TimelineChannelShow::ForChannel(int channelID)
{
    return InTable(channelID) ? gChannelShow[channelID - kFirstID] : kWhenAnimated;
}

void TimelineChannelShow::Set(int channelID, int show)
{
    if (InTable(channelID))
        gChannelShow[channelID - kFirstID] = show;
}

void TimelineChannelShow::LoadOnce(const PF_Message& prefs)
{
    if (gChannelShowInit)
        return;
    gChannelShowInit = true;
    for (int i = 0; i < kCount; ++i) {
        const std::string key = Key(i);
        if (!prefs.HasKey(key.c_str()))
            continue;
        const PF_String text = prefs.GetString(key.c_str());
        int value = 0;
        const char* begin = text.Buffer();
        // A value no choice stands for (a damaged or hand-edited file) keeps the default.
        const auto [end, failure] = std::from_chars(begin, begin + text.Length(), value);
        if (failure == std::errc() && end == begin + text.Length() && value >= kNever && value <= kWhenAnimated)
            gChannelShow[i] = value;
    }
}

void TimelineChannelShow::Save(PF_Message* prefs)
{
    for (int i = 0; i < kCount; ++i)
        prefs->Set(Key(i).c_str(), gChannelShow[i]);
}

void TimelineChannelShow::ResetForTesting()
{
    gChannelShow.fill(kWhenAnimated);
    gChannelShowInit = false;
}
