#pragma once
#include "pf_dockingview.h"
#include "zavopanel.h"

#include <functional>

class AnimChannel;
class PF_Button;
class PF_CheckBox;
class PF_DynamicText;
class PF_LayoutView;
class PF_Menu;
class PF_PopupMenu;
class PF_RadioButton;
class PF_TextControl;
class TimelineChannelData;
class TimelineWnd;
class ZavoDoc;

// The keyframe panel beside the timeline: shows the interpolation, hold,
// interval, stagger and label of the keys selected in the timeline and writes
// edits back to all of them, one undo step each. It keeps no key data: every
// value is read from the timeline's selection when the display updates. The
// timeline that builds it keeps a pointer to it; the panel follows the current
// document through the document-changed notification. Main thread only.
class KeyframeDlog : public PF_DockingView, public ZavoPanel {
public:
    // Menu commands: the disabled "-" item checked for mixed modes, the
    // interval items and the label colours.
    static constexpr int kMixedItem = 20917;
    static constexpr int kIntervalBase = 20940;  // plus 1..6; 20947 "Custom..."
    static constexpr int kLabelBase = 20929;     // "Plain"; 20930..20940 the colours

    // `timeline` is not owned and must outlive the panel or close it first.
    KeyframeDlog(TimelineWnd* timeline, ZavoDoc* doc);
    ~KeyframeDlog() override;

    const char* ClassName() const override { return "KeyframeDlog"; }
    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void InitBackground() override;
    void OnClose() override;
    void GetMinMaxSize(PF_Point& min, PF_Point& max) override;

    // ZavoPanel: the document window refreshes it like its other panels.
    void SetDoc(ZavoDoc* doc, bool binding) override;
    void Refresh(int command) override;
    void Close() override;
    PF_View* View() override { return this; }

    // Refreshes every control from the timeline's selected keys.
    void UpdateDisplay();
    // Corrects the fields in place; false when one was corrected.
    bool ValidateData();
    // Writes the given field's value to every selected key.
    void CommitTextEdit(PF_View* view);
    // Commits what was typed into a field but not yet confirmed.
    void EndEditing();
    // The field a timeline command asks for takes the keyboard focus with its
    // text selected: the hold, the interval, or the first setting of the
    // interpolation shown (for a cycle, the field of its form).
    enum class Field { kHold, kInterval, kFirstModeSetting };
    void FocusOn(Field field);

    int DisplayedMode() const { return fDisplayedMode; }
    ZavoDoc* Document() const { return fDoc; }
    TimelineWnd* Timeline() const { return fTimeline; }
    void DetachTimeline() { fTimeline = nullptr; }

    // The controls, for the window's layout and for tests.
    struct Controls {
        PF_DynamicText* frameText = nullptr;
        PF_Button* previous = nullptr;
        PF_Button* next = nullptr;
        PF_PopupMenu* interpPopup = nullptr;
        PF_Menu* interpMenu = nullptr;  // owned by its popup
        PF_View* paramArea = nullptr;
        PF_LayoutView* areas[5] = {};  // empty, noisy, cycle, bounce, elastic
        PF_TextControl* noisyAmplitude = nullptr;
        PF_TextControl* noisyScale = nullptr;
        PF_RadioButton* cycleAbsolute = nullptr;
        PF_RadioButton* cycleRelative = nullptr;
        PF_TextControl* cycleAbsoluteField = nullptr;
        PF_TextControl* cycleRelativeField = nullptr;
        PF_CheckBox* additive = nullptr;
        PF_TextControl* bounceCount = nullptr;
        PF_TextControl* bounceScale = nullptr;
        PF_TextControl* elasticCount = nullptr;
        PF_TextControl* elasticScale = nullptr;
        PF_CheckBox* backwards = nullptr;
        PF_TextControl* hold = nullptr;
        PF_PopupMenu* intervalPopup = nullptr;
        PF_Menu* intervalMenu = nullptr;
        PF_TextControl* interval = nullptr;
        PF_CheckBox* stagger = nullptr;
        PF_PopupMenu* labelPopup = nullptr;
        PF_Menu* labelMenu = nullptr;
    };
    const Controls& Parts() const { return fControls; }
    // The mode area shown now: 0 empty, 1 noisy, 2 cycle, 3 bounce, 4 elastic.
    int ShownArea() const;

private:
    void BuildLayout();
    PF_View* BuildFirstRows(PF_LayoutView* column);
    void BuildModeAreas();
    void BuildLastRows(PF_LayoutView* column);
    void ShowAreaForMode(int mode);
    void EnableControls(bool enable);
    // The first selected key's frame (rows in order, keys in frame order);
    // false when none is selected or it lies before frame 0.
    bool FirstSelectedFrame(int* frame) const;
    void RebuildRowsOfRemovedLayers();
    void ShowModeParameters();
    void ShowCycle();
    void ShowHold();
    // Every selected key of a row in each of the row's channels: visit(channel, channel frame).
    void VisitSelectedChannelKeys(TimelineChannelData* row, const std::function<void(AnimChannel*, int)>& visit) const;
    void ShowInterval();
    void ShowLabel();
    // Commands (keyframedlog_commands.cpp).
    bool HandleCommand(int what);
    void ChooseMode(int what);
    void CommitModeField(PF_View* view);
    // Turns on the radio of the cycle field given; other views leave them.
    void ChooseCycleForm(PF_View* view);
    void CommitHold();
    void StepSelection(bool forward);
    void MatchCycleFields(bool fromAbsolute);
    PF_TextControl* ModeFields(int which) const;

    TimelineWnd* fTimeline;  // not owned
    ZavoDoc* fDoc;           // not owned; may be null
    PF_Wnd* fParentWindow;   // not owned; gets the messages the panel does not handle
    int fDisplayedMode = -1;
    Controls fControls;
};
