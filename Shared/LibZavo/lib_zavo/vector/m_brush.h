#pragma once

#include "pf_baseimage.h"
#include "pf_locker.h"
#include "pf_mipmap.h"
#include "pf_path.h"
#include "pf_string.h"

#include <atomic>
#include <memory>
#include <vector>

class PF_Error;

// An image brush: the picture a stroke stamps along its outline. It is one image
// file, a folder of images, or a brush file ("zavobrush": a zip container with
// "brush.json" and "preview.jpg") that lists its image files and folders; several
// images make a multi-brush stacked into one strip. The working images are made
// on first use and kept. Render threads and the interface ask for them at the
// same time, so every image operation holds the brush's own recursive lock;
// once an image is made, asking for it again takes no lock. Drawing never
// changes a brush: a stroke in a colour tints its own copy of the mask.
class M_Brush {
public:
    // What the brush loader does to make a brush of `path`: the settings come from
    // the brush file, or are decoded from the name's "_" suffix.
    M_Brush(const char* path, int loadFlag);
    M_Brush(const M_Brush&) = delete;
    M_Brush& operator=(const M_Brush&) = delete;
    ~M_Brush();

    // Loads the picture and finds whether it has colours of its own (fIsColor)
    // unless done already.
    void UpdateImages();
    // The working mask (fMaskImage), made from the picture on first request.
    const PF_BaseImage* MaskImage();
    // The picture into `image`: 0, -5 when a folder or brush file gives no image,
    // or the image reader's code for a single file.
    int LoadImage(PF_BaseImage* image);
    // Stacks the images (at least one) into one strip in `image`.
    void LoadMultiBrush(PF_BaseImage* image, const std::vector<const PF_BaseImage*>& images);
    // A preview of at most 64 x 64 of the first cell, made on first request.
    PF_BaseImage* Thumbnail();
    // The mip-maps of the mask and of the picture; null when none can be made.
    PF_MipMap* MipMap();
    PF_MipMap* OriginalMipMap();

    // Writes the brush file at `path` from the settings and fImagePaths. False,
    // with the save's error, when the file could not be written; an existing
    // file then stays as it was.
    [[nodiscard]] bool Save(const char* path, PF_Error** error = nullptr);
    // Reads the settings and image list of the brush file at fPath.
    void LoadPropertiesFromBrushFile();

    int fLoadFlag = 0;
    PF_String fName;  // the path's last component; styles refer to brushes by it
    bool fIsColor = false;
    bool fAlign = false;
    float fJitter = 6.2831855f;  // radians
    float fSpacing = 0.25f;      // of the line width
    float fAngleDrift = 0.0f;    // radians
    bool fRandomize = false;
    bool fRandomOrder = true;
    bool fMergedAlpha = false;
    bool fIsFolder = false;
    bool fHasImageList = false;
    PF_Path fPath;
    PF_BaseImage fThumbnail;
    PF_BaseImage fImage;      // 32 bits; a strip for several images
    PF_BaseImage fMaskImage;  // white, with the picture's darkness as alpha; see MaskImage
    PF_MipMap fMipMap;
    PF_MipMap fOriginalMipMap;
    PF_Locker fLock;  // guards every image member
    std::vector<PF_Path> fImagePaths;  // of a brush file, in file order

private:
    void ApplyNameSettings();
    int LoadImages(const std::vector<PF_Path>& sources, bool imagesOnly, PF_BaseImage* image);
    void MakeMask();
    PF_MipMap* BuiltMipMap(PF_MipMap& mipMap, const PF_BaseImage& source);

    // Set, under fLock, once the picture or the mask is complete.
    std::atomic<bool> fPictureReady{false};
    std::atomic<bool> fMaskReady{false};
};
