#pragma once
// A screen layout for the offscreen platform. The platform reads its screen
// list when the application is made, so this is made first and outlives it.
#include <string>

class PF_OffscreenScreens {
public:
    // `screens`: the platform's JSON, {"screens": [{"name", "x", "y", "width",
    // "height", "dpr"}, ...]}.
    explicit PF_OffscreenScreens(const char* screens);
    ~PF_OffscreenScreens();
    PF_OffscreenScreens(const PF_OffscreenScreens&) = delete;
    PF_OffscreenScreens& operator=(const PF_OffscreenScreens&) = delete;

private:
    std::string fFile;
    std::string fPlatform;
};
