// PF_App: the resource images, loaded once and shared by every caller.
#include "pf_app.h"

#include "pf_alert.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_imageio.h"
#include "pf_imageops.h"

#include <cstring>

namespace {

constexpr char kRecoloured = '*';
constexpr char kTinted = '@';

// Plain, recoloured and tinted copies of one picture get entries of their own: "Arrow", "Arrow*"
// and "Arrow@". A tint without `recolor` changes nothing, and the tint's colour is no part of the
// key, so requests with different tints share one entry.
PF_String CacheKey(const char* name, bool recolor, const rgb_color* tint)
{
    PF_String key(name);
    if (recolor)
        key += tint ? kTinted : kRecoloured;
    return key;
}

// An empty path counts as a miss, so a folder lookup that found nothing can be passed straight in.
bool LoadFrom(PF_Path path, PF_BaseImage* image)
{
    return !path.IsEmpty() && PF_ImageIo::LoadImage(path, image, 0, true, nullptr, true) == PF_ImageIo::kOK;
}

// 32 by 32 black pixels with a red cross.
void MakePlaceholder(PF_BaseImage* image)
{
    if (image->Initialize(32, 32, 32) != PF_BaseImage::kOK)
        return;
    PF_ImageOps::Clear(image, PF_ColorOps::Black);
    PF_Graphics graphics(image);
    graphics.SetColor(255, 0, 0, 255);
    graphics.DrawLine(0, 0, 31, 31);
    graphics.DrawLine(0, 31, 31, 0);
}

bool SameSize(const PF_image& a, const PF_image& b)
{
    return a.fWidth == b.fWidth && a.fHeight == b.fHeight;
}

}  // namespace

// Searches the keys in order and loads on a miss. A failed load leaves an entry too, so a missing
// file is reported once and afterwards answered with its placeholder. The cache owns the images;
// growing it moves only the owning pointers, so images handed out earlier stay where they are.
PF_image* PF_App::ResourceImage(const char* name, bool recolor, const rgb_color* tint)
{
    // The address is kept, not the colour: RecolorResourceImages reads through it later, so the
    // colour must still exist then. The latest tint serves every tinted entry.
    if (recolor && tint)
        fResourceImageTint = tint;
    const PF_String key = CacheKey(name, recolor, tint);
    for (int i = 0; i < fResourceImageCount; ++i) {
        if (fResourceImageNames[i] == key)
            return fResourceImages[i].get();
    }
    if (fResourceImageCount == fResourceImageCapacity) {
        fResourceImageCapacity *= 2;
        fResourceImageNames.resize(fResourceImageCapacity);
        fResourceImages.resize(fResourceImageCapacity);
    }
    const int slot = fResourceImageCount++;
    fResourceImages[slot] = std::make_unique<PF_BaseImage>();
    PF_BaseImage* image = fResourceImages[slot].get();
    const bool loaded = LoadResourceImage(name, recolor, image, tint);
    if (!loaded)
        MakePlaceholder(image);
    // Entered before the alert opens, so that a request for the same picture while it shows finds
    // the placeholder instead of loading and alerting again.
    fResourceImageNames[slot] = key;
    if (!loaded)
        PF_DoAlert(nullptr, 1, "Uh-oh, that ain't right...", "Missing resource image!", name,
                   AppString("/Strings/OK=OK"), nullptr, nullptr);
    return image;
}

bool PF_App::LoadResourceImage(const char* name, bool recolor, PF_BaseImage* image, const rgb_color* tint)
{
    if (!name || !image)
        return false;
    PF_String file(name);
    file += ".png";
    PF_Path custom = UserSupportFilesFolder("Custom App Resources");
    if (!custom.IsEmpty())
        custom.Append("Images").Append(file);
    PF_Path shipped = ResourcesDir();
    shipped.Append("Images").Append(file);
    bool loaded = LoadFrom(custom, image) || LoadFrom(shipped, image);
    if (!loaded && strncmp(name, "ScriptResources", strlen("ScriptResources")) == 0) {
        PF_Path scripts = UserSupportFilesFolder("scripts");
        if (!scripts.IsEmpty())
            loaded = LoadFrom(scripts.Append(file), image);
    }
    if (loaded && recolor)
        PF_ImageOps::RecolorResourceImage(image, PF_ColorOps::Text, tint ? *tint : PF_ColorOps::HighlightColor);
    return loaded;
}

// Starts from the files again, not from pixels already recoloured, and copies into the cached
// images so that pointers held by callers show the new colours. Plain entries, and those whose
// file no longer loads, keep their pixels.
void PF_App::RecolorResourceImages()
{
    for (int i = 0; i < fResourceImageCount; ++i) {
        const PF_String& key = fResourceImageNames[i];
        const char kind = key.IsEmpty() ? 0 : key.Buffer()[key.Length() - 1];
        if (kind != kRecoloured && kind != kTinted)
            continue;
        const PF_String name = key.Left(key.Length() - 1);
        PF_BaseImage reloaded;
        if (!LoadResourceImage(name, true, &reloaded, kind == kTinted ? fResourceImageTint : nullptr))
            continue;
        PF_BaseImage* cached = fResourceImages[i].get();
        // The cached image keeps its dimensions: if a 32 by 32 file has since become 64 by 64, the
        // old picture stays.
        if (!SameSize(reloaded, *cached))
            continue;
        PF_ImageOps::Blit(&reloaded, cached, 0, 0);
        if (reloaded.fHiRes && cached->fHiRes)
            PF_ImageOps::Blit(reloaded.fHiRes, cached->fHiRes, 0, 0);
    }
}
