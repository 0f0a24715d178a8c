// A 3D material: its settings, and the lazy loading of its texture and
// opacity maps from still pictures or movies.
#include "m_mesh3d.h"

#include "m_shape.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_moviereader.h"
#include "pf_palette.h"
#include "pf_secureaccess.h"
#include "pf_texturecache.h"
#include "workersettings.h"
#include "zavoglobals.h"
#include "zavolayer.h"  // the one folder test of every layer

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLargestMapSide = 1024;

std::size_t TextBytes(const PF_String& text)
{
    return static_cast<std::size_t>(text.Length()) + 1;
}

float NewShapeLineWidth()
{
    const M_Shape* shape = WorkerSettings::NewShapeTemplate();
    return shape ? shape->fMyStyle.fLineWidth : ZavoGlobals::LineWidth;
}

// Indexed maps are reduced to the system palette, so the colour is too.
uint32_t SystemPaletteIndex(const rgb_color& color)
{
    PF_Palette::SystemPalette();
    const uint8_t* inverse = PF_Palette::gSysPalette.fInverse;
    return inverse ? inverse[PF_palette::CellOf(color.r, color.g, color.b)] : 0u;
}

}  // namespace

// The fields of one of the two maps, so both go through the same code.
struct M_Material3D::Map {
    PF_Path& path;
    PF_Path& shownPath;  // the path the pictures were read from
    std::unique_ptr<PF_SecureAccess>& access;
    PF_BaseImage& image;
    bool& isMovie;
    int& movieFrame;
    std::unique_ptr<PF_MovieReader>& movie;
    PF_TextureObject*& texture;  // the one OpenGL texture, made from the texture map
    bool uploadsTexture;         // a new frame of this map goes to that texture
};

M_Material3D::M_Material3D() : edgeWidth(NewShapeLineWidth()) {}

M_Material3D::~M_Material3D()
{
    fScriptMark.Release(this, sizeof(*this));
    DropAccesses();
    ReleaseTexture();
}

M_Material3D::Map M_Material3D::TextureMap()
{
    return Map{lua_texturePath, fTextureShownPath, textureAccess, textureImage, textureIsMovie, textureMovieFrame, textureMovie,
               textureObject, true};
}

M_Material3D::Map M_Material3D::OpacityMap()
{
    return Map{lua_opacityPath, fOpacityShownPath, opacityAccess, opacityImage, opacityIsMovie, opacityMovieFrame, opacityMovie,
               textureObject, false};
}

std::unique_ptr<M_Material3D> M_Material3D::CopySettings() const
{
    auto copy = std::make_unique<M_Material3D>();
    copy->name = name;
    copy->selected = selected;
    copy->color = color;
    copy->drawEdges = drawEdges;
    copy->edgeColor = edgeColor;
    copy->edgeWidth = edgeWidth;
    copy->lua_texturePath = lua_texturePath;
    copy->lua_opacityPath = lua_opacityPath;
    if (textureAccess)
        copy->textureAccess = std::make_unique<PF_SecureAccess>(*textureAccess);
    if (opacityAccess)
        copy->opacityAccess = std::make_unique<PF_SecureAccess>(*opacityAccess);
    return copy;
}

std::size_t M_Material3D::CopyBytes() const
{
    std::size_t bytes = sizeof(M_Material3D) + TextBytes(name) + TextBytes(lua_texturePath) + TextBytes(lua_opacityPath);
    for (const PF_SecureAccess* access : {textureAccess.get(), opacityAccess.get()})
        if (access)
            bytes += sizeof(PF_SecureAccess) + TextBytes(access->Path());
    return bytes;
}

void M_Material3D::SetMapPath(Map map, const char* path, const PF_SecureAccess* access)
{
    const char* text = path ? path : "";
    if (std::strcmp(map.path.Buffer(), text) == 0)
        return;
    map.path = PF_Path(text);
    ReplaceAccess(map.access, access);
    if (map.texture) {
        PF_TextureCache::Instance()->ReleaseTexture(map.texture);
        map.texture = nullptr;
    }
    // The pictures of the old file must not stay on show under the new path.
    ForgetPictures(map);
}

void M_Material3D::ForgetPictures(Map map)
{
    map.shownPath = map.path;
    map.image.Free();
    map.movie.reset();
    map.isMovie = false;
    map.movieFrame = -1;
}

void M_Material3D::ForgetPicturesOfChangedPaths()
{
    bool changed = false;
    for (Map map : {TextureMap(), OpacityMap()}) {
        if (std::strcmp(map.shownPath.Buffer(), map.path.Buffer()) != 0) {
            ForgetPictures(map);
            changed = true;
        }
    }
    if (!changed)
        return;
    // An opacity map alone shows the colour in a picture of its size.
    if (lua_texturePath.IsEmpty())
        textureImage.Free();
    ReleaseTexture();
}

void M_Material3D::MapFileChanged(const char* path)
{
    // The pictures read from that file are stale: shown from no path.
    for (Map map : {TextureMap(), OpacityMap()})
        if (std::strcmp(map.path.Buffer(), path) == 0)
            map.shownPath = PF_Path();
    ForgetPicturesOfChangedPaths();
}

void M_Material3D::SetTexturePath(const char* path, const PF_SecureAccess* access)
{
    SetMapPath(TextureMap(), path, access);
}

void M_Material3D::SetOpacityPath(const char* path, const PF_SecureAccess* access)
{
    SetMapPath(OpacityMap(), path, access);
}

void M_Material3D::ReleaseTexture()
{
    if (!textureObject)
        return;
    PF_TextureCache::Instance()->ReleaseTexture(textureObject);
    textureObject = nullptr;
}

void M_Material3D::ResetMaps()
{
    for (Map map : {TextureMap(), OpacityMap()})
        ForgetPictures(map);
    DropAccesses();
    ReleaseTexture();
}

void M_Material3D::DropAccesses()
{
    ReplaceAccess(textureAccess, nullptr);
    ReplaceAccess(opacityAccess, nullptr);
}

void M_Material3D::ReplaceAccess(std::unique_ptr<PF_SecureAccess>& access, const PF_SecureAccess* replacement)
{
    // The replacement may be the old access itself: it is copied first.
    std::unique_ptr<PF_SecureAccess> copy(replacement ? new PF_SecureAccess(*replacement) : nullptr);
    if (access)
        fScriptMark.Release(access.get(), sizeof(PF_SecureAccess));
    access = std::move(copy);
}

bool M_Material3D::UpdateMap(Map map, int frame, int depth)
{
    if (map.path.IsEmpty())
        return false;
    if (!map.isMovie && std::strcmp(map.path.Supertype().Buffer(), "video") == 0) {
        auto movie = std::make_unique<PF_MovieReader>();
        movie->fHardwareAcceleration = ZavoGlobals::MediaHardwareAccelerationEnabled;
        if (movie->Open(map.path.Buffer()) &&
            map.image.Initialize(movie->FrameWidth(), movie->FrameHeight(), 32) == PF_BaseImage::kOK) {
            map.movie = std::move(movie);
            map.isMovie = true;
            map.movieFrame = -1;
        }
    }
    if (map.isMovie) {
        const int count = std::max(1, map.movie->FrameCount());
        const int wanted = std::clamp(frame, 0, count - 1);
        if (wanted == map.movieFrame)
            return false;
        map.movieFrame = wanted;
        map.movie->ReadFrame(wanted, &map.image, false);
        if (map.texture && map.uploadsTexture)
            PF_TextureCache::Instance()->UpdateTexturePixels(map.texture);
        return true;
    }
    if (map.image.fPixels && map.image.fDepth == depth)
        return false;
    map.image.Free();
    if (depth == 8 || depth == 15 || depth == 16) {
        PF_BaseImage full;
        if (PF_ImageIo::LoadImage(map.path.Buffer(), &full, kLargestMapSide, true) != 0 || !full.fPixels)
            return true;
        if (map.image.Initialize(full.fWidth, full.fHeight, depth) != PF_BaseImage::kOK)
            return true;
        PF_ImageOps::Dither32ToDepth(&full, &map.image);
        return true;
    }
    // Defringed as the shared image cache loads pictures: the canvas samples
    // the map smoothly, and transparent pixels would bleed their own colour
    // into the edges of the visible ones.
    if (PF_ImageIo::LoadImage(map.path.Buffer(), &map.image, kLargestMapSide, true) != 0)
        map.image.Free();
    return true;
}

void M_Material3D::UpdateTextures(int frame, int depth)
{
    // The accesses are held for the length of the loads.
    std::unique_ptr<PF_SecureAccess> textureUse(textureAccess ? new PF_SecureAccess(*textureAccess) : nullptr);
    std::unique_ptr<PF_SecureAccess> opacityUse(opacityAccess ? new PF_SecureAccess(*opacityAccess) : nullptr);
    if (textureUse)
        textureUse->AddUser();
    if (opacityUse)
        opacityUse->AddUser();
    ForgetPicturesOfChangedPaths();
    // The colour picture below is made here only: once the texture picture is
    // gone or read from the map, it is no longer that colour's.
    if (!textureImage.fPixels)
        fColourFill.reset();
    if (UpdateMap(TextureMap(), frame, depth))
        fColourFill.reset();
    UpdateMap(OpacityMap(), frame, depth);
    DropStaleColourFill();
    // An opacity map alone shows the material's colour through it.
    if (opacityImage.fPixels && !textureImage.fPixels)
        FillWithColour(opacityImage.fWidth, opacityImage.fHeight, opacityImage.fDepth);
}

// The picture made for an opacity map alone follows the colour, which the
// style panel and scripts set in place, and the map's size and depth.
void M_Material3D::DropStaleColourFill()
{
    if (!fColourFill || !textureImage.fPixels)
        return;
    const bool current = opacityImage.fPixels && *fColourFill == color && textureImage.fWidth == opacityImage.fWidth &&
                         textureImage.fHeight == opacityImage.fHeight && textureImage.fDepth == opacityImage.fDepth;
    if (current)
        return;
    textureImage.Free();
    fColourFill.reset();
    ReleaseTexture();
}

void M_Material3D::FillWithColour(int width, int height, int depth)
{
    if (textureImage.Initialize(width, height, depth) != PF_BaseImage::kOK)
        return;
    fColourFill = color;
    const rgb_color fill = color.a == 0 ? rgb_color{0, 0, 0, 255} : color;
    const uint32_t value = textureImage.fDepth == 32   ? PF_image::PixelValue32(fill)
                           : textureImage.fDepth == 16 ? PF_image::PixelValue16(fill)
                           : textureImage.fDepth == 15 ? PF_image::PixelValue15(fill)
                                                       : SystemPaletteIndex(fill);
    for (int y = 0; y < textureImage.fHeight; ++y) {
        uint8_t* row = textureImage.fPixels + static_cast<size_t>(y) * static_cast<size_t>(textureImage.fRowBytes);
        for (int x = 0; x < textureImage.fWidth; ++x)
            std::memcpy(row + static_cast<size_t>(x) * static_cast<size_t>(textureImage.fBytesPerPixel), &value,
                        static_cast<size_t>(textureImage.fBytesPerPixel));
    }
}

bool M_Material3D::ReferencesMediaOutsideDir(const char* dir) const
{
    for (const PF_Path* path : {&lua_opacityPath, &lua_texturePath}) {
        if (path->IsEmpty())
            continue;
        if (!dir || !ZavoLayer::PathIsInside(path->Buffer(), dir))
            return true;
    }
    return false;
}
