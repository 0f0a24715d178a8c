// The media of a group are its own and those of every layer inside it: each
// query walks the children, so gathering, the bill of materials, the missing
// media and the font and brush lists reach layers at any depth.
#include "grouplayer.h"

#include "layermediadescriptors.h"
#include "pf_stringlist.h"

// Answers media questions for a whole layer tree by making the same call on the children, which
// for a nested group recurses, and in most methods on the base class for the group's own share.
// Lists are filled in a container the caller passes down, while the yes-or-no tests stop at the
// first layer that settles the answer. Gathering does not stop, so one failure still lets the
// other layers run.
bool GroupLayer::GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    bool gathered = ZavoLayer::GatherMediaFiles(folder, keep, renameOnConflict);
    // The child's call stands left of &&: the other way round, the first failure would skip the
    // remaining children.
    for (auto& child : fLayers)
        gathered = child->GatherMediaFiles(folder, keep, renameOnConflict) && gathered;
    return gathered;
}

void GroupLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    LayerMediaDescriptors::Gather(list, LT_GROUP, [this] { return PF_String(Name()); }, [&] {
        ZavoLayer::GatherMediaFileDescriptors(list);
        for (auto& child : fLayers)
            child->GatherMediaFileDescriptors(list);
    });
}

bool GroupLayer::HasMissingMedia(const MissingFileTest& missing)
{
    for (auto& child : fLayers)
        if (child->HasMissingMedia(missing))
            return true;
    return ZavoLayer::HasMissingMedia(missing);
}

void GroupLayer::BuildMissingMediaList(PF_StringList* names)
{
    for (auto& child : fLayers)
        child->BuildMissingMediaList(names);
    ZavoLayer::BuildMissingMediaList(names);
}

// The group adds no fonts of its own, so an empty group leaves the list as it was.
void GroupLayer::GetFontsUsed(PF_StringList* list)
{
    for (auto& child : fLayers)
        child->GetFontsUsed(list);
}

void GroupLayer::GetBrushesUsed(PF_StringList* list)
{
    for (auto& child : fLayers)
        child->GetBrushesUsed(list);
}

void GroupLayer::GetSwitchLayerDataFilesUsed(PF_StringList* list)
{
    for (auto& child : fLayers)
        child->GetSwitchLayerDataFilesUsed(list);
}

void GroupLayer::GetReferencedDocumentsUsed(PF_StringList* list)
{
    ZavoLayer::GetReferencedDocumentsUsed(list);
    for (auto& child : fLayers)
        child->GetReferencedDocumentsUsed(list);
}

void GroupLayer::GetAllMediaUsed(PF_StringList* list)
{
    ZavoLayer::GetAllMediaUsed(list);
    for (auto& child : fLayers)
        child->GetAllMediaUsed(list);
}

bool GroupLayer::ReferencesMediaOutsideDir(const char* dir)
{
    // The group's own media are tested first; a hit spares the walk through the children.
    if (ZavoLayer::ReferencesMediaOutsideDir(dir))
        return true;
    for (auto& child : fLayers)
        if (child->ReferencesMediaOutsideDir(dir))
            return true;
    return false;
}

void GroupLayer::ReleaseGPUTextures()
{
    ZavoLayer::ReleaseGPUTextures();
    for (auto& child : fLayers)
        child->ReleaseGPUTextures();
}
