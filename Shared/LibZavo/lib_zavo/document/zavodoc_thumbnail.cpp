// The small JPEG picture every saved document carries for the file browser's
// previews. Its longer side is the thumbnail size setting and its proportions
// are the document frame's, whatever the proportions of the image it is made from.
// When the image handed to the save cannot be written, the current frame is
// rendered instead.
#include "zavodoc.h"

#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_path.h"
#include "pf_regularfile.h"
#include "pf_tempfile.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDefaultThumbnailSize = 512;
constexpr int kErrCannotConvert = -5;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The whole file; empty when it cannot be read completely.
std::vector<unsigned char> ReadWholeFile(const char* path)
{
    std::unique_ptr<FILE, FileCloser> file(PF_RegularFile::OpenForReading(path));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return {};
    const long size = std::ftell(file.get());
    if (size <= 0 || size > INT32_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return {};
    return bytes;
}

}  // namespace

float ZavoDoc::FrameAspect() const
{
    return fHeight > 0 ? static_cast<float>(fWidth) / static_cast<float>(fHeight) : 1.0f;
}

int ZavoDoc::WriteThumbnail(const char* path, PF_BaseImage* image, int smallest, int largest, int, int)
{
    const float aspect = FrameAspect();
    int size = largest;
    if (smallest < largest) {
        float w = aspect > 1.0f ? static_cast<float>(largest) : aspect * static_cast<float>(largest);
        float h = aspect > 1.0f ? static_cast<float>(largest) / aspect : static_cast<float>(largest);
        if (w < static_cast<float>(smallest)) {
            h = static_cast<float>(smallest) / aspect;
            w = static_cast<float>(smallest);
        } else if (h < static_cast<float>(smallest)) {
            w = aspect * static_cast<float>(smallest);
            h = static_cast<float>(smallest);
        }
        const int longer = static_cast<int>(std::max(w, h));
        size = longer < smallest ? smallest : std::min(longer, largest);
    }
    const int width = static_cast<int>(aspect > 1.0f ? static_cast<float>(size) : aspect * static_cast<float>(size));
    const int height = static_cast<int>(aspect > 1.0f ? static_cast<float>(size) / aspect : static_cast<float>(size));

    PF_BaseImage thumbnail;
    if (!image || !image->HasPixels() || width < 1 || height < 1 || thumbnail.Initialize(width, height, image->fDepth) != 0)
        return kErrCannotConvert;
    PF_ImageOps::StretchBlit(image, &thumbnail, 0, 0, width, height, true);
    return PF_ImageIo::SaveImage(path, &thumbnail);
}

PF_String ZavoDoc::EncodeThumbnailAsBase64(PF_BaseImage* image)
{
    if (!image || !image->HasPixels() || CountLayers() == 0)
        return PF_String();
    const int size = ZavoGlobals::DocumentThumbnailSize > 0 ? ZavoGlobals::DocumentThumbnailSize
                                                            : kDefaultThumbnailSize;
    PF_Path file = PF_TempFilename();
    if (file.IsEmpty())  // not ".jpg" of the working folder, a file of the user's
        return PF_String();
    file += ".jpg";
    PF_String encoded;
    if (WriteThumbnail(file.Buffer(), image, size, size, 0, 0) == 0 || WriteRenderedThumbnail(file.Buffer(), size)) {
        const std::vector<unsigned char> bytes = ReadWholeFile(file.Buffer());
        if (!bytes.empty())
            encoded = PF_String::Base64EncodedStringFromData(bytes.data(), static_cast<int>(bytes.size()));
    }
    file.DeleteFile();
    return encoded;
}

// The render manager draws through a context of its own in the final-render view
// mode, so the canvas, which may be drawing this document on another thread
// meanwhile, never sees a view mode change.
bool ZavoDoc::WriteRenderedThumbnail(const char* path, int size)
{
    const float aspect = FrameAspect();
    const float longer = static_cast<float>(size);
    const long width = std::lround(aspect > 1.0f ? longer : aspect * longer);
    const long height = std::lround(aspect > 1.0f ? longer / aspect : longer);
    PF_BaseImage picture;
    if (width < 1 || height < 1 || picture.Initialize(static_cast<int>(width), static_cast<int>(height), 32) != 0)
        return false;
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = this;
    options.targetImage = &picture;
    options.outputFormat = ZavoExportFormat::FromString("Image|JPEG");
    options.startFrame = fFrame;
    options.endFrame = fFrame;
    ZavoRenderMgr manager;
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
    return !manager.Failed() && PF_ImageIo::SaveImage(path, &picture) == 0;
}
