// The files a vector layer uses besides the layer base's: its fill and line
// textures and the media of its shapes' own effects (the inherited styles are
// the document's), with the brushes its shapes name.
#include "meshlayer.h"

#include "m_brush.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "pf_message.h"
#include "pf_secureaccess.h"
#include "pf_stringlist.h"

namespace {

constexpr const char* kImagesFolder = "Images";

// Writes a bracket entry, not a file: it carries a branch name and layer type but no "FilePath",
// which only leaf entries have.
void AppendBranch(std::vector<PF_Message>* list, const char* node, const char* name)
{
    PF_Message message;
    message.Set("NodeType", node);
    message.Set("LayerType", static_cast<int>(LT_VECTOR));
    message.Set("BranchName", name);
    list->push_back(message);
}

void AppendLeaf(std::vector<PF_Message>* list, const PF_Path& path)
{
    PF_Message message;
    message.Set("FilePath", path.Buffer());
    message.Set("NodeType", "Leaf");
    list->push_back(message);
}

// An empty path adds nothing and a path already listed is not added twice. The sort runs only when
// the new entry has broken the order, so a list that is still sorted costs just the check.
void AddSorted(PF_StringList* list, const PF_Path& path)
{
    if (path.IsEmpty())
        return;
    list->AddIfUnique(path.Buffer());
    if (!list->IsSorted())
        list->Sort();
}

}  // namespace

// Calls fn shape by shape, in the order fill, second fill, line, and skips empty slots. The walk
// cannot be stopped early, so callers that look for one hit keep a flag and test it first.
template <typename Fn>
void MeshLayer::ForEachOwnEffect(Fn fn)
{
    for (int i = 0; i < fMesh.CountShapes(); ++i) {
        M_Style& style = fMesh.fShapes[i]->fMyStyle;
        for (M_ShapeStyle* effect : {style.fFillStyle, style.fFillStyle2, style.fLineStyle})
            if (effect)
                fn(effect);
    }
}

// The result is folded with &=, which still evaluates its right side after a failure. One file
// that cannot be gathered therefore makes the result false but does not keep the others from being
// tried.
bool MeshLayer::GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    bool copied = ZavoLayer::GatherMediaFiles(folder, keep, renameOnConflict);
    // The effects always take unique names, whatever the layer was asked.
    ForEachOwnEffect([&](M_ShapeStyle* effect) { copied &= effect->GatherMediaFiles(fDoc, folder, keep, true); });
    copied &= GatherFile(fFillTexturePath, fFillTextureAccess.get(), folder, kImagesFolder, keep, renameOnConflict);
    copied &= GatherFile(fLineTexturePath, fLineTextureAccess.get(), folder, kImagesFolder, keep, renameOnConflict);
    // Both accesses are passed as raw pointers to the calls above, so they may be released only
    // after those calls.
    fFillTextureAccess.reset();
    fLineTextureAccess.reset();
    return copied;
}

// No sandbox bookmark exists on this platform, so no "FilePathSec" is written.
void MeshLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    if (!list)
        return;
    // The start and end entries enclose everything appended for this layer, the base's and the
    // effects' included. An early return between them would leave the branch open.
    AppendBranch(list, "LStart", Name());
    ZavoLayer::GatherMediaFileDescriptors(list);
    ForEachOwnEffect([&](M_ShapeStyle* effect) { effect->GatherMediaFileDescriptors(fDoc, list); });
    if (!fFillTexturePath.IsEmpty())
        AppendLeaf(list, fFillTexturePath);
    if (!fLineTexturePath.IsEmpty())
        AppendLeaf(list, fLineTexturePath);
    AppendBranch(list, "LEnd", Name());
}

bool MeshLayer::HasMissingMedia(const MissingFileTest& missing)
{
    bool lacking = false;
    // Once one effect lacks a file the others are no longer asked, and the base is asked only if
    // no effect lacks one.
    ForEachOwnEffect([&](M_ShapeStyle* effect) { lacking = lacking || effect->HasMissingMedia(missing); });
    return lacking || ZavoLayer::HasMissingMedia(missing);
}

// Names are listed once each, in the order they are first met, without sorting. A shape's
// inherited styles count here as well as its own.
void MeshLayer::GetBrushesUsed(PF_StringList* list)
{
    for (int i = 0; i < fMesh.CountShapes(); ++i) {
        M_Shape* shape = fMesh.fShapes[i];
        for (M_Style* style : {&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2}) {
            if (!style)
                continue;
            // This has to come before fBrush is read, because the test below relies on the state
            // it leaves.
            style->UpdateBrush(false);
            if (style->fBrush && !list->Contains(style->fBrush->fName.Buffer()))
                list->Add(style->fBrush->fName.Buffer());
        }
    }
}

void MeshLayer::GetAllMediaUsed(PF_StringList* list)
{
    ZavoLayer::GetAllMediaUsed(list);
    ForEachOwnEffect([&](M_ShapeStyle* effect) { effect->GetAllMediaUsed(list); });
    AddSorted(list, fFillTexturePath);
    AddSorted(list, fLineTexturePath);
}

bool MeshLayer::ReferencesMediaOutsideDir(const char* dir)
{
    if (ZavoLayer::ReferencesMediaOutsideDir(dir))
        return true;
    // With a null dir there is no folder to be inside of, so a texture path that is not empty
    // counts as outside.
    for (const PF_Path* path : {&fFillTexturePath, &fLineTexturePath})
        if (!path->IsEmpty() && (!dir || !PathIsInside(path->Buffer(), dir)))
            return true;
    bool outside = false;
    ForEachOwnEffect([&](M_ShapeStyle* effect) { outside = outside || effect->ReferencesMediaOutsideDir(dir); });
    return outside;
}

void MeshLayer::ReleaseGPUTextures()
{
    ZavoLayer::ReleaseGPUTextures();
    for (int i = 0; i < fMesh.CountShapes(); ++i)
        fMesh.fShapes[i]->fMyStyle.ReleaseTexture();
    // The lock covers only the use of f3DLayer. The base and the shapes' styles are released
    // before it is taken.
    const std::lock_guard<std::recursive_mutex> guard(fLock);
    if (f3DLayer)
        f3DLayer->ReleaseGPUTextures();
}
