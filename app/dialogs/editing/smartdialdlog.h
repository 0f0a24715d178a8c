#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"
#include "pf_string.h"  // held by value

#include <functional>

class M_Bone;
class PF_CheckBox;
class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// Turns a bone into a smart dial: a root bone standing upright at its rest
// place whose rotation between a minimum and a maximum angle plays the action
// named after it (or two actions, one for each direction). Nothing changes
// before OK, which records one undo step.
class SmartDialDlog : public PF_Dialog {
public:
    static constexpr int kAnglesChanged = 6651;

    // None owned; the layer is a bone or switch layer and `bone` one of its bones.
    // `onBuilt` runs once OK has built a dial (equal angles build none).
    SmartDialDlog(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* layer, int bone, std::function<void()> onBuilt = {});
    ~SmartDialDlog() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;

    // A field's number, "%f" in the C locale: 0 when there is none, held to +-1000000.
    static float ReadNumber(const char* text, bool* parsed = nullptr);
    // The name as stored: every double quote removed.
    static PF_String StoredName(const char* typed);

    PF_TextControl* NameField() const { return fName; }
    PF_TextControl* MinimumField() const { return fMinimum; }
    PF_TextControl* MaximumField() const { return fMaximum; }
    PF_TextControl* DurationField() const { return fDuration; }
    PF_CheckBox* SeparateBox() const { return fSeparate; }

    // The settings of the last dial built, for the rest of the run.
    static float gMin;
    static float gMax;
    static int gDuration;
    static bool gSeparateActions;

private:
    bool IsBoneLayer() const;
    // The bone's index now: bones deleted meanwhile renumber the others; -1
    // once the bone itself went, also when a bone made since lives where it lay.
    int BoneIndex() const;
    M_Bone* Bone() const;
    bool NameIsTaken(const PF_String& name) const;
    void BuildDial(const PF_String& name);
    void StartAction(M_Bone* bone, const char* action);
    void KeyAction(M_Bone* bone, int frame, float angle);

    ZavoDoc* fDoc;      // not owned
    HeldLayer fLayer;  // found again at each use: the layers panel may delete it meanwhile
    const M_Bone* fBone;  // found again by identity at each use, never read through
    // Its name as the dialog opened: a bone made meanwhile in its memory under
    // another name is not it.
    PF_String fBoneName;
    std::function<void()> fOnBuilt;
    PF_TextControl* fName = nullptr;  // in the dialog's tree
    PF_TextControl* fMinimum = nullptr;
    PF_TextControl* fMaximum = nullptr;
    PF_TextControl* fDuration = nullptr;
    PF_CheckBox* fSeparate = nullptr;
};
