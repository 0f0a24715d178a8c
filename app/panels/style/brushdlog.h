#pragma once
#include "heldstyle.h"
#include "m_style.h"
#include "pf_dialog.h"
#include "pf_path.h"
#include "pf_string.h"
#include "zavocommands.h"

#include <optional>

class BrushPicker;
class BrushPreview;
class M_Brush;
class PF_Button;
class PF_CheckBox;
class PF_DynamicText;
class PF_TextControl;
class ZavoDoc;

// The modal "Brush Settings" dialog of the style panel: which loaded brush a
// style uses and its stamping settings. Changes show at once in the preview
// and, through the document's preview snapshot that the panel begins, on the
// canvas; OK turns them into one undo step and Cancel restores the document.
// "Save Brush..." writes the chosen brush with the current settings as a new
// brush: a copy of its picture (or picture folder) beside a brush archive.
class BrushDlog : public PF_Dialog {
public:
    // `style` is edited in place (not owned); `owner` is the panel's window.
    BrushDlog(ZavoDoc* doc, M_Style* style, PF_Wnd* owner);
    ~BrushDlog() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;
    bool ValidateData() override;
    void OnEndDialog(int code) override;

    // The save sequence: without "path" asks for a name and a place; with
    // "path" (a folder) writes the brush there, "reload" asking afterwards
    // whether to reload the brushes.
    void OnMessage_SaveBrush(PF_Message* message);
    // Writes the brush archive into `folder` for the copied picture or folder
    // `brushPath`; false when it could not be written.
    [[nodiscard]] bool SaveArchiveBrush(const char* folder, const PF_Path& brushPath);

    // What the picker sets and the preview reads.
    void ChooseBrush(M_Brush* brush);
    M_Brush* Brush() const { return fBrush; }
    // Every setting the brush alone decides, shown in the controls.
    void ShowBrushSettings();
    // The stamping settings typed into the controls.
    void ReadStampSettings(bool* align, float* jitter, float* angleDrift, float* spacing) const;
    bool RandomOrder() const;
    // The name a save proposes: the brush's name before any "_", without a
    // brush extension; "Brush" for an empty name.
    static PF_String ProposedName(const char* brushName);
    // The entered name made a file name: "_" become "-", outer blanks go,
    // characters file names may not hold are replaced and leading dots become
    // "-" (the brush loader passes hidden files over).
    static PF_String CleanedName(const char* entered);
    // A multi-image brush: a folder, or a brush file listing two or more
    // pictures or a folder of them.
    static bool IsMultiImage(const M_Brush* brush);
    // `fStyle` while it is still there, else null.
    M_Style* LiveStyle();

    int fChangeMessage = AppMessage::kRedrawViews;
    ZavoDoc* fDoc;
    M_Style* fStyle;
    // Set by the style panel: where `fStyle` lives while the dialog runs. Once
    // it has gone (its shape, layer or document style deleted meanwhile) the
    // dialog writes nothing more. Unset, `fStyle` is taken to stay.
    std::optional<HeldStyle> fHeldStyle;
    M_Brush* fBrush = nullptr;
    BrushPicker* fPicker = nullptr;
    PF_DynamicText* fBrushNameText = nullptr;
    PF_CheckBox* fAlignCheck = nullptr;
    PF_TextControl* fJitterText = nullptr;
    PF_TextControl* fSpacingText = nullptr;
    PF_TextControl* fAngleDriftText = nullptr;
    PF_CheckBox* fMinimizeRandomnessCheck = nullptr;
    PF_CheckBox* fMergeAlphaCheck = nullptr;
    PF_CheckBox* fTintCheck = nullptr;
    PF_CheckBox* fRandomOrderCheck = nullptr;
    BrushPreview* fPreview = nullptr;
    PF_Button* fSaveButton = nullptr;
    PF_String fSaveName;

private:
    void BuildLayout();
    void Changed();
    void AskForNameAndPlace();
    void SaveIntoContentFolder();
    bool WriteBrushCopy(const PF_Path& folder);
    void CopyBrushSettingsToSelection();
    void EnableSettings(bool enable);

    M_Style fOriginalBrush{0};  // the style's brush settings when the dialog opened
};
