// The document's references to the action files its layers imported actions from.
#include "zavodoc.h"

#include "grouplayer.h"
#include "pf_datetime.h"
#include "zavoactiondocument.h"

#include "zavolayer.h"

#include <algorithm>

void ZavoDoc::AddActionReference(const char* path, const char* name, const char* layerUUID, double modified)
{
    ActionExternalRef reference;
    reference.fActionFile = PF_Path(path);
    reference.fActionName = name;
    reference.fLayerUUID = layerUUID;
    // Exactly 0.0 stands for "no time given" and takes the current time; the cast drops any
    // fraction, so 12.9 is stored as 12.
    reference.fModTime = static_cast<int64_t>(modified == 0.0 ? PF_DateTime::currentTime() : modified);
    fActionRefs.push_back(std::move(reference));
}

// Matches by name alone and removes the first hit, so a second reference with the same name stays;
// an empty path means no match.
PF_Path ZavoDoc::DeleteActionReference(const char* name)
{
    const auto found = std::find_if(fActionRefs.begin(), fActionRefs.end(),
                                    [name](const auto& reference) { return reference.fActionName == name; });
    if (found == fActionRefs.end())
        return PF_Path();
    // Copied before the erase, which invalidates the iterator.
    PF_Path path = found->fActionFile;
    fActionRefs.erase(found);
    return path;
}

void ZavoDoc::ActionModifiedAtPath(const ActionExternalRef& reference)
{
    // Checked first so that no file is read for a layer that is not in the document.
    if (!fRoot->LayerByUUID(reference.fLayerUUID.Buffer(), true))
        return;
    ZavoActionDocument action;
    if (ReadActionFile(reference.fActionFile.Buffer(), &action))
        TakeChangedAction(reference, action);
}

bool ZavoDoc::ReadActionFile(const char* path, ZavoActionDocument* action)
{
    try {
        return action->load(path, nullptr);
    } catch (...) {
        // A file of the wrong JSON kinds changes nothing, like one that cannot be read.
        return false;
    }
}

void ZavoDoc::TakeChangedAction(const ActionExternalRef& reference, ZavoActionDocument& action)
{
    ZavoLayer* layer = fRoot->LayerByUUID(reference.fLayerUUID.Buffer(), true);
    if (!layer)
        return;
    // A copy, so the pose changes below cannot alter the name to restore.
    const PF_String remembered = layer->fCurrentAction;
    const char* name = reference.fActionName.Buffer();
    // The old pose goes before its name is activated again, so copyChannels does not write over
    // it.
    if (std::find(layer->fActions.begin(), layer->fActions.end(), reference.fActionName) != layer->fActions.end())
        layer->DeletePose(name);
    layer->ActivatePose(name, true);
    action.copyChannels(layer, false);
    // With no remembered action, nullptr is passed instead of an empty name.
    layer->ActivatePose(remembered.IsEmpty() ? nullptr : remembered.Buffer(), true);
    SetDirty();
}
