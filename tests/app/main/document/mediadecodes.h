#pragma once
// Media files for the window's tests, and the decodes they cause: which files
// decode while a step runs, and whether on the main thread.
#include "pf_baseimage.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "pf_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small picture, long written: the window's check for pictures other programs
// change takes a fresh file for one still being written and waits for it.
inline void WriteSettledPicture(const std::string& path)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(4, 4, 32), 0);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
}

// A file ffmpeg makes with `arguments` (its inputs and codecs) at `path`, long
// written as above; false without ffmpeg.
inline bool WriteSettledMedia(const std::string& arguments, const std::string& path)
{
    if (system(("ffmpeg -loglevel error -y " + arguments + " '" + path + "'").c_str()) != 0)
        return false;
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
    return true;
}

// A movie of half a second with sound.
inline bool WriteSettledMovie(const std::string& path)
{
    return WriteSettledMedia("-f lavfi -i color=c=red:s=16x16:d=0.5:r=10 -f lavfi -i "
                             "sine=frequency=440:sample_rate=8000:duration=0.5 -c:v mpeg4 -c:a aac -shortest",
                             path);
}

// A quarter of a second of a tone, at `frequency` Hz.
inline bool WriteSettledSound(const std::string& path, int frequency)
{
    return WriteSettledMedia("-f lavfi -i sine=frequency=" + std::to_string(frequency) +
                                 ":sample_rate=8000:duration=0.25",
                             path);
}

using Decode = std::pair<std::string, bool>;  // the decoded file's name, on the main thread
using DecodeObserver = void (*)(const char* path);

// The files decoded while `open` runs (a document opening and the canvas drawing
// it), as the observer that `watch` installs tells of them: pictures unless told.
inline std::vector<Decode> DecodesOf(const std::function<void()>& open,
                              DecodeObserver (*watch)(DecodeObserver) = PF_ImageCache::SetDecodeObserver)
{
    static std::vector<Decode> decodes;
    static std::mutex guard;
    static std::thread::id mainThread;
    decodes.clear();
    mainThread = std::this_thread::get_id();
    PF_ImageCache::Instance()->Purge();
    const DecodeObserver previous = watch([](const char* file) {
        const std::lock_guard<std::mutex> hold(guard);
        decodes.emplace_back(PF_Path(file).Name().Buffer(), std::this_thread::get_id() == mainThread);
    });
    open();
    watch(previous);
    std::sort(decodes.begin(), decodes.end());
    return decodes;
}
