#include "pf_offscreenscreens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

PF_OffscreenScreens::PF_OffscreenScreens(const char* screens)
{
    const char* tmp = std::getenv("TMPDIR");
    fFile = std::string(tmp && *tmp ? tmp : "/tmp") + "/pf_screens_XXXXXX";
    const int fd = mkstemp(fFile.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
    std::ofstream(fFile) << screens;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    fPlatform = platform ? platform : "offscreen";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + fFile).c_str(), 1);
}

PF_OffscreenScreens::~PF_OffscreenScreens()
{
    setenv("QT_QPA_PLATFORM", fPlatform.c_str(), 1);
    std::remove(fFile.c_str());
}
