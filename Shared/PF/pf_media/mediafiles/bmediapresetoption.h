#pragma once

// An option record of a media preset; it also scopes the option ids that options
// strings and the localisation hook use.
class BMediaPresetOption {
public:
    // The valid ids are 1 to 42; what each means is decided by the host.
    enum ePresetOptionId : int {
        kFirstOptionId = 1,
        kLastOptionId = 42,
    };

    virtual ~BMediaPresetOption() = default;
};
