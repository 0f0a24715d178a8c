// Opens the input as a document file and renders its first frame small, as
// "zavo -r" does: whatever a file may hold must end in a picture or an error,
// within the run's time and memory.
#include "FuzzScratchFile.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "zavodoc.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile file(".zavoproj", data, size);
    if (!file.IsWritten())
        return 0;
    ZavoDoc document;
    PF_Error* error = nullptr;
    const bool loaded = document.Load(file.Path(), true, true, &error);
    std::unique_ptr<PF_Error> owned(error);
    if (!loaded)
        return 0;
    constexpr int kWidth = 48, kHeight = 32;
    document.SetShape(kWidth, kHeight);
    PF_BaseImage image;
    if (image.Initialize(kWidth, kHeight, 32) != 0)
        return 0;
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &document;
    options.targetImage = &image;
    options.startFrame = options.endFrame = document.StartFrame();
    ZavoRenderMgr manager;
    manager.SetFrameHandOver([](int, const PF_image&) { return true; });
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
    return 0;
}
