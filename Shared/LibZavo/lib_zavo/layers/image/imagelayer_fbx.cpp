// The image layer in an FBX scene: one node with a mesh that carries the picture as a
// texture (a quad, a grid that the bones bend, or the triangles of the vector layer that
// warps it), skinned to the bones when the picture bends with them. The picture is
// written once per run into the export's image folder.
#include "imagelayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bonelayer.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxpicturemesh.h"
#include "fbxscene.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_arraylist.h"
#include "pf_baseimage.h"
#include "pf_cachedimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_psdlayeridentifier.h"
#include "zavodoc.h"
#include "zavofbxexport.h"

namespace {

constexpr const char* kImageFolder = "_fbx_export_temp_images_";
constexpr int kMaxPreviewWidth = 1280;
constexpr int kMaxPreviewHeight = 720;

// The picture as a new 32-bit image of w x h (smoothly stretched when the size differs),
// saved at `path`.
bool SavePicture(const PF_image& picture, int w, int h, const PF_Path& path)
{
    PF_BaseImage copy;
    if (w < 1 || h < 1 || copy.Initialize(w, h, 32) != 0 || !copy.fPixels)
        return false;
    if (w == picture.fWidth && h == picture.fHeight)
        PF_ImageOps::Blit(&picture, &copy, 0, 0);
    else
        PF_ImageOps::StretchBlit(&picture, &copy, 0, 0, w, h, true);
    return PF_ImageIo::SaveImage(path.Buffer(), &copy) == 0;
}

// Pictures far larger than the document's frame (clamped to 1280 x 720) are reduced: with
// r the picture's area over three frames, both sides scale by 2 / r. Pictures are only
// ever made smaller.
bool SaveReduced(const PF_image& picture, double frameArea, const PF_Path& path)
{
    const double area = double(picture.fWidth) * double(picture.fHeight);
    const double r = area / (frameArea > 0.0 ? frameArea * 3.0 : area);
    const double f = 2.0 / r;
    if (r <= 1.0 || f >= 1.0)
        return SavePicture(picture, picture.fWidth, picture.fHeight, path);
    return SavePicture(picture, std::max(1, int(std::lround(picture.fWidth * f))),
                       std::max(1, int(std::lround(picture.fHeight * f))), path);
}

// The picture's file name from the layer's name without its extension, as one safe
// component of the image folder.
std::string PictureFileName(const PF_String& layerName, bool opaque)
{
    const PF_String base = layerName.Find('.') >= 0 ? layerName.LeftToLast('.') : layerName;
    return FbxSafeImageName(base.Buffer()) + (opaque ? ".jpg" : ".png");
}

// The entry of the run's lists for a source key: the picture file another layer wrote.
const PF_Path* PlacedPicture(const PF_ArrayList& sources, const PF_ArrayList& destinations, const std::string& key)
{
    for (int i = 0; i < sources.Count() && i < destinations.Count(); ++i) {
        const auto* source = static_cast<const PF_Path*>(sources.ItemAt(i));
        if (source && key == source->Buffer())
            return static_cast<const PF_Path*>(destinations.ItemAt(i));
    }
    return nullptr;
}

// The whole picture in layer units. The shapes of a warp mesh pick their pieces from
// all of it, as when the layer is drawn: the crop is left out meanwhile.
PF_BBox WholePicture(const ImageLayer& layer)
{
    const float halfW = std::abs(layer.fWidth) / 2.0f, halfH = std::abs(layer.fHeight) / 2.0f;
    PF_BBox box;
    box.fMin = PF_Vector3(-halfW, -halfH, 0.0f);
    box.fMax = PF_Vector3(halfW, halfH, 0.0f);
    box.fEmpty = false;
    return box;
}

// The warp mesh of a vector layer in this layer's space: one control point per mesh
// point at its frame-0 position, texture coordinates from the whole picture, and the
// mesh's filled triangles.
FbxPictureMesh SmartWarpMesh(ImageLayer& layer, MeshLayer& warp, ZavoDoc* doc)
{
    PF_Matrix toImage, fromWarp;
    layer.GetFullTransformUpToCommonParent(0, &toImage, doc, &warp);
    warp.GetFullTransformUpToCommonParent(0, &fromWarp, doc, &layer);
    toImage.Invert();
    toImage.Multiply(fromWarp);
    const PF_BBox box = WholePicture(layer);
    float bw = box.fMax.x - box.fMin.x, bh = box.fMax.y - box.fMin.y;
    bw = bw < 1e-6f ? 0.01f : bw;
    bh = bh < 1e-6f ? 0.01f : bh;

    M_Mesh& mesh = *warp.Mesh();
    FbxPictureMesh out;
    const int count = mesh.CountPoints();
    std::vector<bool> numbers(size_t(std::max(count, 0)), true);
    for (int i = 0; i < count; ++i) {
        PF_Vector2 p = mesh.Point(i)->fAnimPos.GetValue(0);
        toImage.Transform(p);  // with the perspective division and the 1e30 limit
        // A damaged point gives no number: it stays at the origin, out of every
        // triangle, so that the file holds none and no piece stretches to it.
        if (std::isnan(p.x) || std::isnan(p.y)) {
            numbers[size_t(i)] = false;
            p = PF_Vector2(0.0f, 0.0f);
        }
        out.points.push_back({p.x, p.y, (p.x - box.fMin.x) / bw, (p.y - box.fMin.y) / bh});
    }
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        M_Shape* shape = mesh.Shape(s);
        if (!shape || !shape->fHasFill || shape->GetNumPoints() != 3)
            continue;
        const std::array<int, 3> corners{shape->GetPoint(0), shape->GetPoint(1), shape->GetPoint(2)};
        // A corner the shape lost would end the polygon early in the file.
        if (std::all_of(corners.begin(), corners.end(),
                        [&](int c) { return c >= 0 && c < count && numbers[size_t(c)]; }))
            out.triangles.push_back(corners);
    }
    return out;
}

// The key under which the run's lists remember a source: the file, and the Photoshop
// layer when it shows one (a layer and its file are different sources). The shown
// layer's identifier decides: the index and id fields follow it only when the layer is
// saved.
std::string SourceKey(const ImageLayer& layer)
{
    int index = layer.fPSDLayer, id = layer.fPSDLayerID;
    if (!layer.fPSDLayerIdentifier.IsEmpty()) {
        PF_PsdLayerIdentifier identifier;
        identifier.FromString(layer.fPSDLayerIdentifier.Buffer());
        index = identifier.fIndex;
        id = identifier.fLayerID;
    }
    std::string key = layer.fImagePath.Buffer();
    if (index >= 0)
        key += "*" + std::to_string(index) + "*";
    if (id >= 0)
        key += "*" + std::to_string(id) + "*";
    return key;
}

// The shown part of the picture: the crop box, or all of it.
FbxPictureRect PictureRect(const ImageLayer& layer)
{
    double uL = 0, vT = 0, uR = 1, vB = 1;
    if (layer.fImageCropped) {
        uL = layer.fCroppingBounds.fMin.x;
        vT = layer.fCroppingBounds.fMin.y;
        uR = layer.fCroppingBounds.fMax.x;
        vB = layer.fCroppingBounds.fMax.y;
    }
    const double w = layer.fWidth, h = layer.fHeight;
    return {w * uL - w / 2, w / 2 - (1 - uR) * w, h / 2 - h * vT, h * (1 - vB) - h / 2, uL, uR, vT, vB};
}

// The picture file of this layer in the run: one another layer of the run placed for the
// same source, the file of an earlier export while it exists, or a new file. Empty when
// there are no pixels or the file could not be written.
std::string PlacePicture(ImageLayer& layer, const PF_image& pixels, bool baked, PF_Message& message,
                         double frameArea)
{
    if (!pixels.fPixels)
        return {};
    auto* sources = static_cast<PF_ArrayList*>(message.GetPtr("imageSourceList"));
    auto* destinations = static_cast<PF_ArrayList*>(message.GetPtr("imageDestinationList"));
    const bool lists = !baked && sources && destinations;
    const std::string key = SourceKey(layer);
    if (lists)
        if (const PF_Path* placed = PlacedPicture(*sources, *destinations, key))
            return placed->Buffer();
    if (!layer.fExportedImagePath.IsEmpty() && layer.fExportedImagePath.FileExists())
        return layer.fExportedImagePath.Buffer();

    layer.fExportedImagePath = PF_Path();
    const PF_String exportFolder = message.GetString("htmlFolderPath");
    if (exportFolder.IsEmpty())
        return {};  // no folder to write into: the texture names no file
    PF_Path folder(exportFolder.Buffer());
    folder.Append(kImageFolder);
    PF_Path target = folder;
    target.Append(PictureFileName(layer.DisplayName(), PF_ImageOps::IsOpaque(&pixels)).c_str());
    if (!folder.CreateDir(false, true) || (target = target.RenameOnConflict("_")).IsEmpty()) {
        ImageLayer::NotePictureFailure(message, layer.DisplayName(), folder.Buffer());
        return {};
    }
    const bool saved = message.GetBool("scaleImages") ? SaveReduced(pixels, frameArea, target)
                                                      : SavePicture(pixels, pixels.fWidth, pixels.fHeight, target);
    if (!saved) {
        ImageLayer::NotePictureFailure(message, layer.DisplayName(), target.Buffer());
        return {};  // only files written are named (saving leaves no partial file)
    }
    layer.fExportedImagePath = target;
    if (lists) {
        sources->Add(new PF_Path(key.c_str()));  // the run's owner frees both entries
        destinations->Add(new PF_Path(target));
    }
    return target.Buffer();
}

}  // namespace

void ImageLayer::ExportFBX(PF_Message& message, MeshLayer* warp)
{
    auto* scene = static_cast<zfbx::FbxScene*>(FbxOptionPointer(message, "FBX_Scene"));
    if (!scene)
        return;
    float z = 0.0f;
    message.Get("FBX_Z", &z);
    message.Set("FBX_Z", z);
    int order = 0;
    message.Get("FBX_RenderOrder", &order);
    message.Set("FBX_RenderOrder", order + 1);

    const bool baked = BakesEffects();
    const PF_image* pixels = fImage.get();
    if (baked && fDoc) {
        const int side = std::max(fImage->fWidth, fImage->fHeight);
        CacheLayerImage(fDoc->CurrentFrame(), side, side, true);
        if (HasCachedImage())
            pixels = &fCachedImage;
    }
    const double frameArea = fDoc ? double(std::min(fDoc->Width(), kMaxPreviewWidth)) *
                                        double(std::min(fDoc->Height(), kMaxPreviewHeight))
                                  : double(kMaxPreviewWidth) * double(kMaxPreviewHeight);
    const std::string picture = pixels ? PlacePicture(*this, *pixels, baked, message, frameArea) : std::string();
    FreeCachedImage();

    BoneLayer* bones = ControllingBoneLayer();
    const bool bends = bones && fParentBone == -3;
    FbxPictureMesh flat;
    if (warp && fDoc)
        flat = SmartWarpMesh(*this, *warp, fDoc);
    else if (bends)
        flat = FbxPictureMesh::Grid(Bounds(0, false), fImage.get(), PictureRect(*this));
    else
        flat = FbxPictureMesh::Quad(PictureRect(*this));
    const PF_String name = DisplayName();  // a Photoshop layer's own name while the layer has none
    zfbx::FbxMesh* mesh = zfbx::FbxMesh::Create(scene, name.Buffer());
    flat.WriteTo(mesh);

    zfbx::FbxNode* node = zfbx::FbxNode::Create(scene, (std::string(name.Buffer()) + "|" + std::to_string(order)).c_str());
    TagFbxObjectAsOrviaStudio(node);
    node->SetNodeAttribute(mesh);
    node->SetShadingMode(zfbx::FbxNode::eTextureShading);
    ExportFBXGenerics(message, node);
    FbxPictureMesh::AddTexture(scene, mesh, node, 0.0, picture);
    if (bends)
        SkinFBXMesh(scene, mesh, node, *bones);
    FbxPictureMesh::PlaceControlPoints(mesh, z, FbxOptionScale(message));
    StoreFBXBindPose(scene, node);
}
