#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"

class PF_TextControl;
class ZavoDoc;

// Keys the level of the document's current sound layer (an audio layer, or an
// image layer whose movie has sound) at the layer's current frame. Nothing
// changes before OK, which records one undo step.
class AudioLevelDlog : public PF_Dialog {
public:
    static constexpr float kLimit = 1000000.0f;

    AudioLevelDlog(PF_Wnd* owner, ZavoDoc* doc);  // not owned
    ~AudioLevelDlog() override;

    void UpdateData(bool fromControls) override;
    bool ValidateData() override;

    // The field's number held to +-1000000; `parsed` tells whether there was one.
    static float ReadLevel(const char* text, bool* parsed = nullptr);
    PF_TextControl* LevelField() const { return fLevel; }

private:
    ZavoDoc* fDoc;
    // The layer current when the dialog opened: the panels stay usable while
    // it runs, and the level typed is for the layer it was opened on.
    HeldLayer fLayer;
    PF_TextControl* fLevel = nullptr;  // in the dialog's tree
};
