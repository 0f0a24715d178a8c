#pragma once
#include "pf_dockingview.h"
#include "pf_string.h"
#include "zavowndparts.h"

class LayerPreview;
class PF_CheckBox;
class PF_Slider;
class PF_TextControl;
class SwitchLayer;
class ZavoDoc;
class ZavoLayer;

// The switch selection panel: for the current switch layer of a document, a
// preview of the child shown at the current frame, its name, a slider over
// the children that chooses it (dragging previews without undo; the release
// records one step), "Center Preview" and "Clear" (removes the switch key at
// or before the current frame). Any other current layer shows a message page
// instead; the panel takes the size of the page it shows and the switch's name
// as its title.
class GroupLayerSelectionWindow : public PF_DockingView, public ZavoSwitchPanel {
public:
    static constexpr int kSliderMessage = 35000;
    static constexpr int kClearMessage = 35001;
    static constexpr int kCenterMessage = 35002;

    GroupLayerSelectionWindow(PF_Wnd* owner, ZavoDoc* doc);  // `doc` may be null
    ~GroupLayerSelectionWindow() override;

    void HandleMessage(PF_Message* message) override;
    void InitBackground() override;
    // The user closed the floating window: the document window forgets the
    // panel, which goes.
    void OnClose() override;

    void SetDoc(ZavoDoc* doc);
    // Shows the document's current layer afresh; nothing for another document.
    void UpdateLayer(ZavoDoc* doc) override;
    // Follows the active child at the current frame.
    void UpdatePreviewFromTimeline(ZavoDoc* doc) override;

    // ZavoPanel
    void SetDoc(ZavoDoc* doc, bool) override { SetDoc(doc); }
    void Refresh(int command) override;
    void Close() override { Discard(); }
    PF_View* View() override { return this; }
    using PF_View::Refresh;

    bool ShowsSelection() const { return fShownView == fSelectionView; }
    const PF_String& MessageText() const { return fMessage; }
    PF_Slider* Slider() const { return fSlider; }
    PF_TextControl* ChildName() const { return fChildNameText; }
    PF_CheckBox* CenterBox() const { return fCenterCheckBox; }
    // The child in the preview (none when it shows nothing) and whether it is
    // centred there rather than in place.
    const ZavoLayer* PreviewedLayer() const;
    ZavoDoc* Doc() const { return fDoc; }
    LayerPreview* Preview() const { return fPreview; }
    const SwitchLayer* ShownSwitchLayer() const { return fSwitchLayer; }
    bool PreviewCentred() const;

private:
    void BuildSelectionView();
    void BuildMessageView();
    // Puts `view` in the panel in place of the other page and fits the panel,
    // and its floating window, to it.
    void SetView(PF_View* view);
    void SwitchToMessageView(const char* text);
    // The preview shows `child` (none: nothing) with the switch's alignment.
    void ShowInPreview(ZavoLayer* child);
    // False, with the panel shown afresh, when the document's current layer
    // is no longer the switch shown.
    bool ShowsCurrentLayer();
    void RedrawPanel();
    void ChooseChild();
    void RememberValueBefore(int frame);
    void PutValueBefore(int frame);
    void AbandonGesture();
    void Rebind(ZavoDoc* doc);
    void ClearKey();
    void ChangeAlignment();
    void NotifyEdited();
    int PreviewAlignment() const;

    ZavoDoc* fDoc = nullptr;                // not owned
    SwitchLayer* fSwitchLayer = nullptr;    // not owned
    // The switch channel at the frame a slider gesture works on, from before
    // its first live step; the gesture is open while the button is held.
    bool fGestureOpen = false;
    bool fKeyedBefore = false;
    int fGestureFrame = 0;
    PF_String fGestureUUID;  // of the switch the gesture works on
    PF_String fValueBefore;
    PF_String fMessage;
    PF_View* fSelectionView = nullptr;      // owned; a child while shown
    PF_View* fMessageView = nullptr;        // owned; a child while shown
    PF_View* fShownView = nullptr;
    LayerPreview* fPreview = nullptr;       // in the selection page
    PF_Slider* fSlider = nullptr;
    PF_TextControl* fChildNameText = nullptr;
    PF_CheckBox* fCenterCheckBox = nullptr;
    PF_TextControl* fMessageText = nullptr;  // in the message page
};
