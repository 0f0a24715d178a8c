#pragma once
#include "pf_dockingview.h"
#include "pf_string.h"
#include "zavowndparts.h"

#include <vector>

class PF_Button;
class PF_RadioButton;
class PF_Slider;
class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// The Blend Morphs panel: one slider and percentage field per one-frame
// action (morph) of the current layer, blended into the layer at the current
// frame as a live preview. Apply keeps the blend as one undo step; Reset,
// leaving the panel's window or a rebuild discards it. The blend is absolute
// (0 to 100 percent of each pose and the default pose) or relative to the
// current pose (-200 to 200 percent added). Always floats. Main thread only.
class PoseBlendDlog : public PF_DockingView, public ZavoPoseBlendPanel {
public:
    static int gPoseBlendingMode;  // 0 absolute, 2 relative to current; 1 the layer's third mode

    // `parentWindow` (the document window) gets the messages the panel does
    // not handle; `slot`, when given, is the window's pointer to the panel,
    // cleared when the panel goes.
    PoseBlendDlog(PF_Wnd* parentWindow, ZavoDoc* doc, ZavoPanel** slot);
    ~PoseBlendDlog() override;

    const char* ClassName() const override { return "PoseBlendDlog"; }
    void HandleMessage(PF_Message* message) override;
    void InitBackground() override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    // The panel's window hands it Return, Escape and Command-period, as a
    // dialog's window does.
    bool AcceptsReturnKey() override { return true; }
    void OnClose() override;

    // ZavoPanel and the window's view of the panel.
    void SetDoc(ZavoDoc* doc, bool binding) override;
    void Refresh(int command) override;
    void Close() override;
    PF_View* View() override { return this; }
    ZavoDoc* PreviewedDocument() const override { return fPreviewing ? fDoc : nullptr; }
    void ForgetPreview() override;

    void HandleLayerChange();
    // False: the controls from the mode; true: the preview from the sliders.
    void UpdateData(bool fromControls);
    void EnableControls(bool enable);
    void DeletePoseInfo();

    // For the window's activation handling and for tests.
    int EntryCount() const { return static_cast<int>(fNames.size()); }
    PF_Slider* Slider(int i) const { return fSliders[static_cast<size_t>(i)]; }
    PF_TextControl* Field(int i) const { return fFields[static_cast<size_t>(i)]; }
    PF_Button* ApplyButton() const { return fApply; }
    PF_Button* ResetButton() const { return fReset; }
    PF_RadioButton* AbsoluteRadio() const { return fAbsolute; }
    PF_RadioButton* RelativeRadio() const { return fRelative; }
    bool IsPreviewing() const { return fPreviewing; }
    const ZavoLayer* ShownLayer() const { return fLayer; }
    const std::vector<PF_String>& PoseNames() const { return fNames; }

private:
    void BuildContent();
    void BuildMorphList(PF_View* content, int top, int count);
    void SetMode(int mode);
    void SliderMoved();
    void ResetSliders();
    void ApplyBlend();
    void FieldChanged();
    void CancelOpenPreview();
    void RestoreUnmodifiedDocument();
    void TellParent(int what);
    int SliderMinimum() const { return gPoseBlendingMode == 0 ? 0 : -200; }
    int SliderMaximum() const { return gPoseBlendingMode == 0 ? 100 : 200; }
    bool FirstMorphEnabled() const;
    bool LayerLeftDocument() const;
    void EnableDefaultEntry();

    PF_Wnd* fParentWindow;  // not owned
    ZavoPanel** fSlot;      // the window's pointer to the panel; may be null
    ZavoDoc* fDoc = nullptr;
    ZavoLayer* fLayer = nullptr;  // the current layer at the last rebuild
    bool fLocked = false;
    bool fPreviewing = false;
    // A discarded blend changed nothing: a document that was unmodified
    // before the preview, and took no undo or new step meanwhile, is
    // unmodified again after it.
    bool fCleanBeforePreview = false;
    double fModTimeBeforePreview = 0.0;
    int fUndoCountBeforePreview = 0;
    std::vector<PF_String> fNames;  // entry 0 empty: the default pose
    std::vector<float> fWeights;
    std::vector<PF_Slider*> fSliders;      // in the content view
    std::vector<PF_TextControl*> fFields;  // in the content view
    PF_View* fContent = nullptr;  // child
    PF_Button* fReset = nullptr;
    PF_Button* fApply = nullptr;
    PF_RadioButton* fAbsolute = nullptr;
    PF_RadioButton* fRelative = nullptr;
};
