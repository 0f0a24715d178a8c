#include "zavorendersession.h"

#include <gtest/gtest.h>

TEST(ZavoRenderSession, AnimatedGIFsFitIn1920By1080KeepingTheirProportions)
{
    const struct {
        int w, h, fittedW, fittedH;
    } kCases[] = {
        {3840, 2160, 1920, 1080}, {1000, 2000, 540, 1080}, {1920, 1080, 1920, 1080},
        {1921, 1080, 1920, 1079}, {640, 360, 640, 360},    {4000, 1000, 1920, 480},
    };
    for (const auto& c : kCases) {
        int w = c.w, h = c.h;
        ZavoRenderSession::FitAnimatedGIF(w, h);
        EXPECT_EQ(w, c.fittedW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fittedH) << c.w << "x" << c.h;
    }
}

TEST(ZavoRenderSession, LargeFramesManyMoviesOrOneProcessorRenderOnOneThread)
{
    const struct {
        bool multithreading;
        int processors, w, h, movies;
        bool threaded;
    } kCases[] = {
        {true, 4, 1920, 1080, 0, true},  {false, 4, 1920, 1080, 0, false}, {true, 1, 1920, 1080, 0, false},
        {true, 4, 4097, 100, 0, false},  {true, 4, 100, 4097, 0, false},   {true, 4, 4096, 4096, 8, true},
        {true, 4, 640, 360, 9, false},   {true, 2, 640, 360, 0, true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ZavoRenderSession::UsesThreadedManager(c.multithreading, c.processors, c.w, c.h, c.movies), c.threaded)
            << c.processors << " " << c.w << "x" << c.h << " " << c.movies;
}
