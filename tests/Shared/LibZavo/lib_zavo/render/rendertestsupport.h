#pragma once

#include "grouplayer.h"
#include "pf_image.h"
#include "pf_path.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavolayer.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <set>
#include <string>

// A private folder for one test, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/zavo-render-test-XXXXXX";
        fPath = mkdtemp(pattern) ? pattern : "";
    }
    ~ScratchFolder()
    {
        if (!fPath.empty())
            (void)PF_Path(fPath.c_str()).RemoveDir(false);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// The names in a folder that begin with `prefix`, "." and ".." left out.
inline std::set<std::string> FilesIn(const std::string& folder, const char* prefix = "")
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::string(entry->d_name).rfind(prefix, 0) == 0)
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A layer whose picture depends on the frame and on every frame it has been
// moved through, as a simulation's does: a render that skipped a frame or
// evaluated one twice draws something else. It writes its pixels straight
// into the image it is given.
class FrameLayer : public ZavoLayer {
public:
    FrameLayer() = default;
    ZavoLayer* Clone() const override { return new FrameLayer(*this); }
    int LayerType() const override { return LT_IMAGE; }
    bool LoadSelf(const ZavoDocReader&) override { return true; }
    int CountRenderPasses() override { return 1; }

    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override
    {
        ZavoLayer::SetCurFrame(frame, keepValues, muted);
        if (frame != fLastFrame)
            fHistory = fHistory * 31u + static_cast<uint32_t>(frame) + 1u;
        fLastFrame = frame;
    }
    bool DependsOnEarlierFrames() const override { return fSimulates; }

    void RenderMe(ZavoDoc* doc, XGraphics*, const PF_image* target, const PF_image*, int,
                  ZavoRenderOptions*) override
    {
        const int frame = doc->CurrentFrame();
        if (frame == fFailAt)
            throw std::runtime_error("this frame cannot be drawn");
        const int size = std::min(8, std::min(target->fWidth, target->fHeight));
        // Any frame, the ends of the int range too, lands inside the target.
        const long long span = std::max(1, target->fWidth - size);
        const int x0 = static_cast<int>(((static_cast<long long>(frame) * 4 + fOffset) % span + span) % span);
        for (int y = 0; y < size; ++y) {
            uint8_t* p = target->fPixels + static_cast<size_t>(y) * target->fRowBytes + static_cast<size_t>(x0) * 4;
            for (int x = 0; x < size; ++x, p += 4) {
                p[0] = 255;
                p[1] = fRed;
                p[2] = static_cast<uint8_t>(frame * 7);
                p[3] = static_cast<uint8_t>(fHistory);
            }
        }
    }

    uint8_t fRed = 200;
    int fOffset = 0;
    int fFailAt = -1000;  // a frame whose drawing throws
    uint32_t fHistory = 0;
    int fLastFrame = 0;
    bool fSimulates = true;  // the history shows only when the layer says it depends on it

protected:
    FrameLayer(const FrameLayer& other)
        : ZavoLayer(other), fRed(other.fRed), fOffset(other.fOffset), fFailAt(other.fFailAt),
          fHistory(other.fHistory), fLastFrame(other.fLastFrame), fSimulates(other.fSimulates)
    {
    }
};

// A document of the given size with `layers` frame layers; owned by the caller.
inline std::unique_ptr<ZavoDoc> MakeFrameDocument(int width, int height, int layers)
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fWidth = width;
    doc->fHeight = height;
    doc->fBackCol = rgb_color{20, 40, 60, 255};
    for (int i = 0; i < layers; ++i) {
        auto* layer = new FrameLayer;
        layer->fRed = static_cast<uint8_t>(100 + 50 * i);
        layer->fOffset = 16 * i;
        doc->AddLayer(layer);
    }
    return doc;
}
