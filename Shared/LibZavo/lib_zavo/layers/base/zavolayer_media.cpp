// What a layer answers about its animation length and the files it uses (its
// HSV image and layer script), and the copying of those files into a gathered
// project folder.
#include "zavolayer.h"

#include "grouplayer.h"
#include "imagelayer.h"
#include "pf_secureaccess.h"
#include "pf_stringlist.h"
#include "zavodoc.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kImagesFolder = "Images";
constexpr const char* kScriptsFolder = "Scripts";

// A file counts as missing when nothing, or a folder, is at its path.
bool IsMissing(const PF_Path& path)
{
    return !path.IsEmpty() && !path.FileExists();
}

// At most one key, and a value at frame 0 within 1e-6 of 0 in every component.
bool IsFlatAtRest(AnimChannel* channel)
{
    const AnimChannel* keys = channel->EditedChannel();
    if (keys->fNumKeys > 1)
        return false;
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        return std::fabs(static_cast<AnimVal*>(channel)->GetValue(0)) <= 1e-6f;
    case CHANNEL_VEC2: {
        const PF_Vector2 v = static_cast<AnimVec2*>(channel)->GetValue(0);
        return std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f;
    }
    case CHANNEL_VEC3: {
        const PF_Vector3 v = static_cast<AnimVec3*>(channel)->GetValue(0);
        return std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.z) <= 1e-6f;
    }
    default:
        return true;
    }
}

void AppendNode(std::vector<PF_Message>* list, const char* node, const char* name)
{
    PF_Message message;
    message.Set("NodeType", node);
    message.Set("LayerType", 0);
    message.Set("BranchName", name);
    list->push_back(message);
}

void AppendLeaf(std::vector<PF_Message>* list, const PF_Path& path)
{
    PF_Message message;
    message.Set("NodeType", "Leaf");
    message.Set("FilePath", path.Buffer());
    list->push_back(message);
}

}  // namespace

// A path lies inside a folder only at a folder boundary: "/proj" holds
// "/proj/a.png" but not "/project2/a.png". An empty folder holds every path.
bool ZavoLayer::PathIsInside(const char* path, const char* folder)
{
    const size_t n = std::strlen(folder);
    if (n == 0)
        return true;
    if (std::strncmp(path, folder, n) != 0)
        return false;
    return folder[n - 1] == '/' || path[n] == '/' || path[n] == '\0';
}

int ZavoLayer::AnimDuration()
{
    int last = 0;
    ForEachChannel(nullptr, true, [&](AnimChannel* channel, const ZavoLayerChannel&, int) {
        last = std::max(last, channel->Duration());
    });
    return last == 0 ? 0 : LayerToDocFrame(last);
}

bool ZavoLayer::OptimizedForSWF()
{
    if (fDoc && !IsFlatAtRest(&fDoc->fCameraPanTilt))
        return false;
    if (fParent && !fParent->OptimizedForSWF())
        return false;
    return IsFlatAtRest(&fRotationX) && IsFlatAtRest(&fRotationY) && IsFlatAtRest(&fShear);
}

bool ZavoLayer::GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    bool copied = true;
    copied &= GatherFile(fHsvImagePath, fHsvImageBookmark.get(), folder, kImagesFolder, keep, renameOnConflict);
    copied &= GatherFile(fLayerScriptPath, fLayerScriptBookmark.get(), folder, kScriptsFolder, keep, renameOnConflict);
    fHsvImageBookmark.reset();
    fLayerScriptBookmark.reset();
    return copied;
}

// Copies one file into folder/sub and points `path` at the copy, relative to
// the gathered project. A failed copy keeps the old path and gives false.
bool ZavoLayer::GatherFile(PF_Path& path, const PF_SecureAccess* grant, const char* folder, const char* sub,
                           const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    if (path.IsEmpty())
        return true;
    for (const PF_Path& kept : keep)
        if (PathIsInside(path.Buffer(), kept.Buffer()))
            return true;
    std::unique_ptr<PF_SecureAccess> use;
    if (grant) {
        use = std::make_unique<PF_SecureAccess>(*grant);
        use->AddUser();
    }
    PF_Path destination(folder);
    destination.Append(sub);
    destination.CreateDir(false, true);
    PF_String name = path.Name();
    if (fDoc)
        fDoc->MakeUniqueGatheredName(path.Buffer(), destination.Buffer(), name, renameOnConflict);
    PF_Path target = destination;
    target.Append(name.Buffer());
    if (!path.CopyFile(target.Buffer())) {
        if (fDoc)
            fDoc->NoteUngatheredFile(path.Buffer());
        return false;
    }
    path = PF_Path(PF_String(sub) + "/" + name.Buffer());
    return true;
}

void ZavoLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    if (!list)
        return;
    // The branch goes by the name the layer is shown by: a note's text, a
    // patch's target, a Photoshop layer's own name.
    AppendNode(list, "LStart", ImageLayer::NameOf(*this).Buffer());
    if (!fHsvImagePath.IsEmpty())
        AppendLeaf(list, fHsvImagePath);
    if (!fLayerScriptPath.IsEmpty())
        AppendLeaf(list, fLayerScriptPath);
    AppendNode(list, "LEnd", ImageLayer::NameOf(*this).Buffer());
}

bool ZavoLayer::IsMissingMedia()
{
    return HasMissingMedia(IsMissing);
}

bool ZavoLayer::HasMissingMedia(const MissingFileTest& missing)
{
    return missing(fHsvImagePath) || missing(fLayerScriptPath);
}

void ZavoLayer::BuildMissingMediaList(PF_StringList* names)
{
    if (IsMissing(fHsvImagePath))
        names->Add(fHsvImagePath.Name().Buffer());
    if (IsMissing(fLayerScriptPath))
        names->Add(fLayerScriptPath.Name().Buffer());
}

bool ZavoLayer::HasUnsupportedMedia(PF_StringList& extensions)
{
    if (fHsvImagePath.IsEmpty())
        return false;
    // The text after the last '.', as written: the comparison is case-sensitive.
    const char* dot = std::strrchr(fHsvImagePath.Buffer(), '.');
    const char* extension = dot ? dot + 1 : "";
    for (int i = 0; i < extensions.Count(); ++i)
        if (std::strcmp(extensions[i], extension) == 0)
            return true;
    return false;
}

void ZavoLayer::GetReferencedDocumentsUsed(PF_StringList* list)
{
    if (IsReferenceExternal() && !list->Contains(fLayerRef.fDocPath.Buffer()))
        list->Add(fLayerRef.fDocPath.Buffer());
}

void ZavoLayer::GetAllMediaUsed(PF_StringList* list)
{
    if (!fHsvImagePath.IsEmpty())
        list->AddIfUnique(fHsvImagePath.Buffer());
    if (!fLayerScriptPath.IsEmpty())
        list->AddIfUnique(fLayerScriptPath.Buffer());
}

bool ZavoLayer::ReferencesMediaOutsideDir(const char* dir)
{
    for (const PF_Path* path : {&fHsvImagePath, &fLayerScriptPath}) {
        if (path->IsEmpty())
            continue;
        if (!dir || !PathIsInside(path->Buffer(), dir))
            return true;
    }
    return false;
}
