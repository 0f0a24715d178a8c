#pragma once
#include "pf_dockingview.h"
#include "pf_string.h"
#include "zavowndparts.h"

class PF_Button;
class PF_CheckBox;
class PF_Slider;
class PF_TextControl;
class SwitchLayer;
class ZavoDoc;

// The switch selection panel: for the current switch layer of a document, a
// slider over its children that chooses the one shown at the current frame
// (dragging previews without undo; the release records one step), the name of
// that child, "Center Preview" and "Clear" (removes the switch key at or
// before the current frame). Any other current layer shows a message.
class GroupLayerSelectionWindow : public PF_DockingView, public ZavoSwitchPanel {
public:
    static constexpr int kSliderMessage = 35000;
    static constexpr int kClearMessage = 35001;
    static constexpr int kCenterMessage = 35002;

    GroupLayerSelectionWindow(PF_Wnd* owner, ZavoDoc* doc);  // `doc` may be null
    ~GroupLayerSelectionWindow() override;

    void HandleMessage(PF_Message* message) override;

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

    bool ShowsSelection() const { return fSwitchLayer && fShowsSelection; }
    const PF_String& MessageText() const { return fMessage; }
    PF_Slider* Slider() const { return fSlider; }
    PF_TextControl* ChildName() const { return fChildNameText; }
    PF_CheckBox* CenterBox() const { return fCenterCheckBox; }

private:
    void ShowMessage(const char* text);
    void ChooseChild();
    void ClearKey();
    void ChangeAlignment();
    void NotifyEdited();
    int PreviewAlignment() const;

    ZavoDoc* fDoc = nullptr;                // not owned
    SwitchLayer* fSwitchLayer = nullptr;    // not owned
    PF_String fActiveChildName;
    PF_String fMessage;
    bool fShowsSelection = false;
    PF_Slider* fSlider = nullptr;           // children of the panel
    PF_TextControl* fChildNameText = nullptr;
    PF_CheckBox* fCenterCheckBox = nullptr;
    PF_Button* fClearButton = nullptr;
    PF_TextControl* fMessageText = nullptr;
};
