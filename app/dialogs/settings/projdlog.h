#pragma once
#include "pf_dialog.h"

#include <memory>

class LayerPreview;
class PF_CheckBox;
class PF_ColorSwatch;
class PF_LayoutView;
class PF_Menu;
class PF_PopupMenu;
class PF_TextControl;
class PF_Wnd;
class ZavoDoc;

// The project settings of one document: dimensions with presets, frame rate
// and range, background, depth of field, render style, sorting, antialiasing,
// grain, pixelation and stereo. Only the depth of field reaches the document
// while the dialog is open (live); everything else is written on OK, as one
// undo step. It also keeps and restores the defaults of new documents.
class ProjDlog : public PF_Dialog {
public:
    enum : int {
        kFirstPreset = 4301,  // Custom
        kLastPreset = 4316,
        kWidthEdited = 4350,
        kHeightEdited = 4351,
        kBackgroundChanged = 4352,
        kDepthOfFieldSwitch = 4353,
        kDepthSortSwitch = 4355,
        kSaveDefaults = 4357,
        kRestoreDefaults = 4358,
        kDepthOfFieldEdited = 4359,
        kFirstStyle = 4360,
        kLastStyle = 4379,
        kStereoNone = 4380,
        kLastStereo = 4383,
    };

    ProjDlog(ZavoDoc* document, PF_Wnd* owner);
    ~ProjDlog() override;

    // The entry the document window calls: runs the dialog modally over
    // `owner` and answers its end code (-1007 when the settings were taken).
    static int Run(ZavoDoc* document, PF_Wnd* owner);

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void OnEndDialog(int result) override;

    // The controls, for the window's tests.
    PF_Menu* PresetMenu() const;
    PF_Menu* StereoMenu() const;
    PF_Menu* FillStyleMenu() const;
    PF_CheckBox* ConstrainBox() const { return fConstrain; }
    PF_TextControl* WidthField() const { return fWidth; }
    PF_TextControl* HeightField() const { return fHeight; }
    PF_TextControl* FpsField() const { return fFps; }
    PF_TextControl* StartField() const { return fStart; }
    PF_TextControl* EndField() const { return fEnd; }
    PF_CheckBox* DepthOfFieldBox() const { return fDofEnabled; }
    PF_TextControl* FocusDistanceField() const { return fFocusDistance; }
    PF_TextControl* FocusRangeField() const { return fFocusRange; }
    PF_TextControl* MaxBlurField() const { return fMaxBlur; }
    PF_TextControl* NoiseField() const { return fNoise; }
    PF_TextControl* PixelationField() const { return fPixelation; }
    PF_TextControl* EyeSeparationField() const { return fEyeSeparation; }
    PF_CheckBox* DepthSortBox() const { return fDepthSort; }
    PF_CheckBox* DistanceSortBox() const { return fDistanceSort; }
    PF_CheckBox* AntialiasingBox() const { return fAntialiasing; }
    PF_CheckBox* MinimizeBox() const { return fMinimize; }
    PF_ColorSwatch* BackgroundSwatch() const { return fBackground; }
    float AspectRatio() const { return fAspect; }
    LayerPreview* StylePreview() const { return fStylePreview; }
    // The document the style preview shows; null when none could be loaded.
    ZavoDoc* StylePreviewDocument() const { return fStyleDoc.get(); }
    // Where the style preview document is looked for: the user's own copy
    // among the custom resources when it exists, else the shipped one.
    static PF_String StylePreviewPath();

private:
    void BuildControls();
    PF_LayoutView* OpenBox(PF_LayoutView* row, const char* title);
    void BuildDimensions(PF_LayoutView* row);
    void BuildDepthOfField(PF_LayoutView* row);
    void BuildRenderStyle(PF_LayoutView* row);
    void BuildOptions(PF_LayoutView* column);
    void BuildButtons(PF_LayoutView* column);

    void MatchPreset();
    void ChoosePreset(int id);
    void DimensionEdited(bool widthEdited);
    // Without constrained proportions the ratio is the one of the fields' pair.
    void FollowFreeProportions();
    void ApplyDepthOfFieldLive();
    void EnableDepthOfFieldFields();
    void ChooseStereo(int id);
    void SaveDefaults();
    void RestoreDefaults();
    void ShowRenderStyle(int fill, int line, int layer);
    void SelectStereo(int mode, float separation);
    void LoadStylePreview();
    void PreviewBackground();
    void PreviewRenderStyle();
    void Send(int what);
    void TellOwner(int what);

    ZavoDoc* fDoc;  // not owned
    float fAspect = 1.0f;
    bool fSavedDofEnabled;
    float fSavedFocusDistance, fSavedFocusRange, fSavedFocusBlur;

    PF_PopupMenu* fPresets = nullptr;
    PF_CheckBox* fConstrain = nullptr;
    PF_TextControl* fWidth = nullptr;
    PF_TextControl* fHeight = nullptr;
    PF_TextControl* fFps = nullptr;
    PF_TextControl* fStart = nullptr;
    PF_TextControl* fEnd = nullptr;
    PF_ColorSwatch* fBackground = nullptr;
    PF_CheckBox* fDofEnabled = nullptr;
    PF_TextControl* fFocusDistance = nullptr;
    PF_TextControl* fFocusRange = nullptr;
    PF_TextControl* fMaxBlur = nullptr;
    PF_PopupMenu* fFillStyle = nullptr;
    PF_PopupMenu* fLineStyle = nullptr;
    PF_PopupMenu* fLayerStyle = nullptr;
    PF_CheckBox* fMinimize = nullptr;
    PF_CheckBox* fDepthSort = nullptr;
    PF_CheckBox* fDistanceSort = nullptr;
    PF_CheckBox* fAntialiasing = nullptr;
    PF_TextControl* fNoise = nullptr;
    PF_TextControl* fPixelation = nullptr;
    PF_PopupMenu* fStereo = nullptr;
    PF_TextControl* fEyeSeparation = nullptr;
    LayerPreview* fStylePreview = nullptr;
    std::unique_ptr<ZavoDoc> fStyleDoc;  // what the style preview shows
};
