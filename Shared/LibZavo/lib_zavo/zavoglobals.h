#pragma once

// Application-wide settings of the document model that the channels read when
// they make new keys. The preferences and the timeline change them.
class ZavoGlobals {
public:
    ZavoGlobals() = delete;

    // Interpolation mode given to new keys (0 to 11); a negative value makes a new
    // key continue the setting of the key before it.
    static int DefaultInterp;
    // Sampling interval given to new interpolation settings.
    static int DefaultInterval;
};
