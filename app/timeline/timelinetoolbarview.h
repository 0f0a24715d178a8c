#pragma once
#include "pf_view.h"

class KeyframeDlog;
class OnionPopup;
class PF_Button;
class PF_CheckBox;
class PF_LayoutView;
class PF_PopupDialog;
class PF_PopupMenu;
class PF_ShortButton;
class PF_StaticText;
class PF_TabBar;
class PF_TextControl;
class TimelineWnd;

// The timeline's options toolbar: view mode, the interpolation and interval
// of new keys, onion skins, relative keying, markers, auto-freeze, zoom, and
// per mode the audio buttons or the motion graph's scale. It is laid out as a
// strip above the ruler or, condensed, as a column in a pop-up. It owns every
// control, attached or not. Ids it does not handle go to the panel.
class TimeLineToolbarView : public PF_View {
public:
    explicit TimeLineToolbarView(TimelineWnd* timeline);  // not owned
    ~TimeLineToolbarView() override;

    void HandleMessage(PF_Message* message) override;
    void ArrangeViewAsToolbar();
    void ArrangeViewAsDialog();
    // The controls that follow the document and the settings.
    void UpdateState();

    // A scale typed into the field: 0 when it does not parse, then kept
    // within 0.001 .. 10000.
    static float GraphScaleFromText(const char* text);

    PF_TabBar* ModeTabs() const { return fModeTabs; }
    PF_PopupMenu* ModePopup() const { return fModePopup; }
    PF_StaticText* ViewLabel() const { return fViewLabel; }
    PF_StaticText* InterpLabel() const { return fInterpLabel; }
    PF_StaticText* IntervalLabel() const { return fIntervalLabel; }
    PF_PopupMenu* InterpPopup() const { return fInterpPopup; }
    PF_PopupMenu* IntervalPopup() const { return fIntervalPopup; }
    PF_TextControl* ScaleField() const { return fScaleField; }
    PF_TextControl* CenterField() const { return fCenterField; }
    PF_CheckBox* ShowToolbarCheck() const { return fShowToolbarCheck; }
    PF_LayoutView* AudioRow() const { return fAudioRow; }
    PF_LayoutView* GraphControls() const { return fGraphControls; }
    PF_Button* OnionButton() const { return fOnionButton; }
    PF_CheckBox* RelativeCheck() const { return fRelativeCheck; }
    PF_PopupDialog* OnionPopupButton() const { return fOnionPopup; }
    PF_Button* ZoomInButton() const { return fZoomInButton; }
    PF_Button* ZoomOutButton() const { return fZoomOutButton; }
    OnionPopup* Onions() const { return fOnions; }

private:
    void BuildMenus();
    void SwitchMode(int index);
    void ToggleOnionSkins();
    void ApplyScale();
    void ApplyCenter();
    void KeyframePanelCommand(int what);
    // Asks the window for the keyframe panel beside the timeline; null when none came.
    KeyframeDlog* OpenKeyframePanel();
    void CheckDefaultInterpolation();
    void Attach(PF_View* view);
    void Detach(PF_View* view);

    TimelineWnd* fTimeline;  // not owned
    // Owned here; each is also a child while the layout shows it.
    PF_TabBar* fModeTabs = nullptr;
    PF_PopupMenu* fModePopup = nullptr;
    PF_CheckBox* fShowToolbarCheck = nullptr;
    PF_StaticText* fTitleText = nullptr;
    PF_StaticText* fViewLabel = nullptr;
    PF_StaticText* fInterpLabel = nullptr;
    PF_StaticText* fIntervalLabel = nullptr;
    PF_PopupMenu* fInterpPopup = nullptr;
    PF_PopupMenu* fIntervalPopup = nullptr;
    PF_Button* fOnionButton = nullptr;
    PF_PopupDialog* fOnionPopup = nullptr;
    OnionPopup* fOnions = nullptr;  // owned by fOnionPopup
    PF_CheckBox* fRelativeCheck = nullptr;
    PF_Button* fAddMarkerButton = nullptr;
    PF_CheckBox* fAutoFreezeCheck = nullptr;
    PF_Button* fZoomOutButton = nullptr;
    PF_Button* fZoomInButton = nullptr;
    PF_LayoutView* fAudioRow = nullptr;
    PF_ShortButton* fRestartAudioButton = nullptr;
    PF_ShortButton* fAudioLevelButton = nullptr;
    PF_ShortButton* fTrackVideoButton = nullptr;
    PF_LayoutView* fGraphControls = nullptr;
    PF_TextControl* fScaleField = nullptr;
    PF_TextControl* fCenterField = nullptr;
    PF_ShortButton* fAutoZoomButton = nullptr;
};
