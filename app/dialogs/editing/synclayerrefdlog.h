#pragma once
#include "pf_dialog.h"

class PF_CheckBox;
class ZavoLayer;

// How an update of referenced layers from their source resolves conflicts.
struct SyncLayerRefOptions {
    bool addMissingLayers = true;
    bool removeMissingLayers = true;
    bool replaceMismatchedVectors = false;
    bool replaceMismatchedBones = true;
};

// Asks how conflicts are handled before referenced layers are brought up to
// date with their source. It edits the caller's record only when OK ends it.
class SyncLayerRefDlog : public PF_Dialog {
public:
    // Neither the layer nor the options are owned; `options` outlives the dialog.
    SyncLayerRefDlog(PF_Wnd* owner, ZavoLayer* layer, SyncLayerRefOptions* options);
    ~SyncLayerRefDlog() override;

    void UpdateData(bool fromControls) override;
    bool ValidateData() override { return true; }

    PF_CheckBox* AddMissingLayersBox() const { return fAddBox; }
    PF_CheckBox* RemoveMissingLayersBox() const { return fRemoveBox; }
    PF_CheckBox* ReplaceVectorsBox() const { return fVectorsBox; }
    PF_CheckBox* ReplaceBonesBox() const { return fBonesBox; }

private:
    ZavoLayer* fLayer;               // not owned
    SyncLayerRefOptions* fOptions;   // not owned
    PF_CheckBox* fAddBox = nullptr;  // in the layer's tree
    PF_CheckBox* fRemoveBox = nullptr;
    PF_CheckBox* fVectorsBox = nullptr;
    PF_CheckBox* fBonesBox = nullptr;
};
