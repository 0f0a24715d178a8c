#pragma once

class PF_Message;

// How each kind of channel is shown on the timeline, by channel id: 0 never,
// 1 always, 2 only when animated (the default). One table for the process,
// kept in the user preferences under "channel_show_<index>". Main thread only.
class TimelineChannelShow {
public:
    static constexpr int kFirstID = 10000;
    static constexpr int kCount = 250;
    static constexpr int kNever = 0;
    static constexpr int kAlways = 1;
    static constexpr int kWhenAnimated = 2;

    // An id outside the table counts as shown only when animated.
    static int ForChannel(int channelID);
    static void Set(int channelID, int show);  // ignored outside the table
    // Reads the preferences once per process; later calls do nothing.
    static void LoadOnce(const PF_Message& prefs);
    static void Save(PF_Message* prefs);
    static void ResetForTesting();
};
