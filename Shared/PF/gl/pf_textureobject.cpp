/*
 * Frees texture names and prepares pixels for upload. A destructor running without a current
 * context queues its name under a lock, and DeletePendingTextures, which needs a context, deletes
 * the queue later. NeedsCopy tells whether the source can be uploaded as it is; otherwise
 * UpdatePixels fills the copy.
 */
#include "pf_textureobject.h"

#include "pf_imageops.h"

#include <GL/gl.h>

#include <mutex>
#include <vector>

namespace {

std::mutex gPendingLock;
std::vector<GLuint> gPendingNames;  // textures released where no context was current

bool ContextIsCurrent()
{
    // Without a current context the dispatch answers null.
    return glGetString(GL_VERSION) != nullptr;
}

}  // namespace

PF_TextureObject::~PF_TextureObject()
{
    if (fTexture == 0)
        return;
    if (ContextIsCurrent()) {
        glDeleteTextures(1, &fTexture);
        return;
    }
    const std::lock_guard<std::mutex> hold(gPendingLock);
    gPendingNames.push_back(fTexture);
}

void PF_TextureObject::DeletePendingTextures()
{
    std::vector<GLuint> names;
    {
        const std::lock_guard<std::mutex> hold(gPendingLock);
        // Swapping empties the shared list, so no name is deleted twice and OpenGL runs outside
        // the lock.
        names.swap(gPendingNames);
    }
    if (!names.empty())
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

size_t PF_TextureObject::CountPendingTextures()
{
    const std::lock_guard<std::mutex> hold(gPendingLock);
    return gPendingNames.size();
}

bool PF_TextureObject::NeedsCopy() const
{
    if (fGrey || !fSource)
        return true;
    // Uploads read packed rows: a source 100 pixels wide with 416-byte rows needs a copy, with 400
    // it does not.
    return fSource->fWidth != fTexWidth || fSource->fHeight != fTexHeight ||
           fSource->fRowBytes != fSource->fWidth * 4;
}

void PF_TextureObject::UpdatePixels()
{
    if (!fCopy.HasPixels() || !fSource || !fSource->HasPixels())
        return;
    if (fSource->fWidth == fCopy.fWidth && fSource->fHeight == fCopy.fHeight)
        PF_ImageOps::Blit(fSource, &fCopy, 0, 0);
    else
        PF_ImageOps::StretchBlit(fSource, &fCopy, 0, 0, fCopy.fWidth, fCopy.fHeight, true);
    if (!fGrey)
        return;
    for (int y = 0; y < fCopy.fHeight; ++y) {
        uint8_t* p = fCopy.PixelAddress(0, y);
        for (int x = 0; x < fCopy.fWidth; ++x, p += 4) {
            // Bytes a, r, g, b; green and red weigh twice as much as blue.
            const uint8_t grey = static_cast<uint8_t>((2 * p[1] + 2 * p[2] + p[3]) / 5);
            // Alpha in p[0] stays. Red 200, green 100, blue 50 give 650 / 5 = 130; the maximum is
            // 255, so the cast loses nothing.
            p[1] = p[2] = p[3] = grey;
        }
    }
}
