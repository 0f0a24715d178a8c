#pragma once
#include "heldlayer.h"
#include "inserttextparams.h"  // the snapshots are held by value
#include "pf_layoutview.h"
#include "pf_path.h"

#include <memory>
#include <vector>

class PF_CheckBox;
class PF_ColorSwatch;
class PF_PopupMenu;
class PF_ScrollingView;
class PF_Slider;
class PF_TextControl;
class PF_TextList;
class PF_Wnd;
class TextLayer;
class ZavoDoc;
class ZavoLayer;

// One word balloon offered in the balloon pop-up.
struct BalloonStyleInfo {
    PF_Path path;           // while "Styles.txt" is read: the key; then the balloon document
    PF_String displayName;  // shown in the pop-up
};

// The options of text insertion: the text, its font, fill and stroke,
// justification, scale, leading and kerning, two inherited document styles
// and an optional word balloon with its poses. It edits the application-wide
// record ZavoGlobals::InsertText and, while its window is the key window,
// shows the result live in the document inside a preview snapshot that is
// undone whenever the window stops being key, a menu command runs, the view
// leaves its window or its dialog ends.
//
// Hosts build it into their layout, call UpdateData(false) when they open,
// ValidateData() and UpdateData(true) before they read the record, and
// UndoPreview() when they close without the view seeing their OK or Cancel.
// With a text layer given (layer mode), the preview applies the settings to
// that layer instead of creating one.
class TextOptionsView : public PF_LayoutView {
public:
    enum : int {
        kFill = 20201,
        kStroke = 20202,
        kText = 20203,  // also the font list's selection
        kMakeLayer = 20204,
        kFillColour = 20205,
        kStrokeColour = 20206,
        kWidth = 20207,
        kBalloonFill = 20208,
        kBalloonFillColour = 20209,
        kBalloonStroke = 20210,
        kBalloonStrokeColour = 20211,
        kBalloonWidth = 20212,
        kBalloonSizeSlider = 20213,
        kProportional = 20214,
        kBalloonSizeField = 20215,
        kScaleField = 20216,
        kScaleSlider = 20217,
        kLeadingSlider = 20218,
        kKerningSlider = 20219,
        kLeadingField = 20220,
        kKerningField = 20221,
        kFlipVertical = 20222,
        kFlipHorizontal = 20223,
        kJustifyLeft = 20224,  // Center and Right follow
        kFontSearch = 20227,
        kNoBalloon = 20300,  // balloon i is 20301 + i
        kFirstPoseSlider = 20400,
        kFirstPoseField = 20500,
        kNoStyle1 = 20600,  // style i is 20601 + i
        kNoStyle2 = 20700,
    };
    static constexpr int kMaxPoses = 100;
    static constexpr int kMaxStyles = 99;
    // A balloon past the last one would answer as a pose slider.
    static constexpr size_t kMostBalloons = kFirstPoseSlider - kNoBalloon - 1;

    // `doc` is required; `layer` (not owned) is the edited text layer in layer
    // mode, else null.
    TextOptionsView(ZavoDoc* doc, TextLayer* layer, bool layerMode, bool forceNewLayer);
    ~TextOptionsView() override;

    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;

    // False puts ZavoGlobals::InsertText into the controls and previews it;
    // true reads the controls into it. Nothing while the preview is undone.
    void UpdateData(bool fromControls);
    // Commits typing still pending in the number fields.
    void ValidateData();
    // The record as it stands becomes the one Cancel puts back.
    void StoreGlobals();
    void UpdateControls();

    // Reads the controls and, while the window is key, shows the result.
    void UpdatePreview();
    // Puts back the stored record and takes the preview out of the document.
    void UndoPreview();

    // Whether a screen with this visible frame has room for the preview hint
    // line above the options.
    static bool HasRoomForHint(const PF_Rect& visibleFrame);
    // The entries of a "Styles.txt" file, key in `path`, in file order; an
    // unreadable file gives none.
    static std::vector<BalloonStyleInfo> ReadBalloonStyleInfo(const PF_Path& file);
    // Rebuilds the pose panel for the chosen balloon, every pose at 0.
    void InitPoseControls();
    // The poses as "name\tamount\t" entries, in panel order.
    PF_String BalloonPoseSettingsString() const;

    // The controls and state, for hosts and tests.
    PF_TextControl* TextEntry() const { return fTextEntry; }
    PF_TextControl* WidthField() const { return fWidth; }
    PF_TextControl* ScaleField() const { return fScaleField; }
    PF_TextControl* LeadingField() const { return fLeadingField; }
    PF_Slider* ScaleSlider() const { return fScaleSlider; }
    PF_CheckBox* FillBox() const { return fFillBox; }
    PF_CheckBox* StrokeBox() const { return fStrokeBox; }
    PF_CheckBox* OneShapeBox() const { return fOneShapeBox; }
    PF_CheckBox* MakeLayerBox() const { return fMakeLayerBox; }
    PF_PopupMenu* BalloonPopup() const { return fBalloonPopup; }
    PF_CheckBox* BalloonFillBox() const { return fBalloonFillBox; }
    PF_ColorSwatch* BalloonFillSwatch() const { return fBalloonFillSwatch; }
    PF_Slider* BalloonSizeSlider() const { return fBalloonSizeSlider; }
    PF_TextControl* BalloonSizeField() const { return fBalloonSizeField; }
    PF_CheckBox* FlipVerticalBox() const { return fFlipVertical; }
    PF_PopupMenu* Style1Popup() const { return fStyle1; }
    PF_PopupMenu* Style2Popup() const { return fStyle2; }
    PF_TextList* FontList() const { return fFontList; }
    PF_TextControl* FontSearch() const { return fFontSearch; }
    bool ShowsPreviewHint() const { return fShowsHint; }
    const std::vector<BalloonStyleInfo>& Balloons() const { return fBalloons; }
    PF_Slider* PoseSlider(int k) const;
    PF_TextControl* PoseField(int k) const;
    int CountPoses() const { return static_cast<int>(fPoseNames.size()); }
    // Null once the layer is deleted (the layers panel works while the dialog runs).
    TextLayer* PreviewLayer() const;
    bool IsPreviewSuspended() const { return fPreviewSuspended; }
    // A preview snapshot of the document is pending.
    bool IsPreviewing() const { return fPreviewStarted; }
    const InsertTextParams& CurrentParams() const { return fCurrentParams; }

private:
    // Construction.
    void BuildLayout();
    void BuildTextColumn(PF_LayoutView* column);
    void BuildOptionsColumn(PF_LayoutView* column);
    void BuildBalloonList();
    void FillStyleMenus();
    void FillFontList();
    void ObserveNotices(bool observe);

    // Data exchange.
    void PutIntoControls();
    void ReadControls();
    void ReadControlsInto(InsertTextParams& p);
    void NoteShownLayerValues();
    void KeepUnchangedLayerValues(InsertTextParams& p) const;
    template <typename Field>
    void KeepIfUnchanged(InsertTextParams& p, Field InsertTextParams::*field) const;
    void ShowWidth(PF_TextControl* field, float fraction);
    float ReadWidth(PF_TextControl* field);
    int FrameHeight() const;
    void SelectFont(const char* name);
    void CheckStyle(PF_PopupMenu* popup, int none, const PF_String& key);
    PF_String ListedStyleKey(int index) const;
    PF_String StyleKeyOfItem(int item, int none) const;
    PF_String CheckedStyleKey(PF_PopupMenu* popup, int none) const;
    int CheckedBalloon() const;  // -1 for "<none>" or none checked

    // Messages.
    bool HandleControlMessage(int what, PF_Message* message);
    void ChooseBalloon(int what);
    void MovePoseSlider(int k);
    void TypePoseField(int k);
    void ChooseStyle(int what);
    void TypeWidth(int what);
    void TypeInteger(PF_TextControl* field, PF_Slider* slider, int low, int high, int unreadable, int* target);
    void ToggleFillOrStroke(bool fillToggled);
    void ToggleMakeLayer();
    void StylesChanged(PF_Message* message);
    void WindowActivation(PF_Message* message);
    void MenuCommand(PF_Message* message);
    void PopupNotice(PF_Message* message, bool opening);
    void EndDialog(PF_Message* message, bool ok);

    // The preview.
    PF_Wnd* ViewWindow() const;
    bool WindowIsKey() const;
    bool IsPopupChoice(int what) const;
    void Suspend();
    void ResumeInWindow();
    void CreatePreviewLayer();
    void StartPreview(ZavoLayer* layer);
    void RestoreSelection();
    void SendToMainWindow(int what) const;
    void StopMainSoundtrack() const;
    // The preview layer's type may cost the main window its tool (the palette
    // falls back to another): the tool goes back when the layer does.
    void RememberMainTool();
    void GiveBackMainTool();

    ZavoDoc* fDoc;                      // not owned
    HeldLayer fPreviewLayer;            // the edited layer, or the document's
    bool fEditsExistingLayer;
    PF_String fToolBeforePreview;       // script name; empty for none
    bool fLayerMode;
    bool fForceNewLayer;
    InsertTextParams fStoredParams, fCurrentParams, fDetachParams, fMenuCommandParams;
    // Editing a layer: the record as last shown, and what the controls gave back for it.
    InsertTextParams fShownParams, fShownAsRead;
    std::vector<BalloonStyleInfo> fBalloons;
    // The key each listed style was found by when the style menus were filled.
    std::vector<PF_String> fStyleKeys;
    bool fBuilt = false;
    bool fSelectingFont = false;  // the font list's report of a selection made by the view is not the user's
    bool fBusy = false;
    bool fPreviewStarted = false;
    bool fDirtyBeforePreview = false;  // what the document's unsaved-changes mark was before the preview
    bool fPreviewSuspended = false;
    bool fDetached = false;
    bool fOwnPopupOpen = false;
    // A choice from one of the view's pop-ups is being handled: the pop-up's
    // window may still hold the keyboard, which goes back to the view's later.
    bool fHandlingPopupChoice = false;
    bool fShowsHint = false;
    PF_Wnd* fWindow = nullptr;  // not owned; found on the first activation notice

    // The controls, in the view's tree.
    PF_TextControl* fTextEntry = nullptr;
    PF_PopupMenu* fStyle1 = nullptr;
    PF_PopupMenu* fStyle2 = nullptr;
    PF_CheckBox* fFillBox = nullptr;
    PF_CheckBox* fStrokeBox = nullptr;
    PF_ColorSwatch* fFillSwatch = nullptr;
    PF_ColorSwatch* fStrokeSwatch = nullptr;
    PF_TextControl* fWidth = nullptr;
    PF_PopupMenu* fJustification = nullptr;
    PF_CheckBox* fOneShapeBox = nullptr;  // absent in layer mode
    PF_CheckBox* fMakeLayerBox = nullptr;
    PF_Slider* fScaleSlider = nullptr;
    PF_TextControl* fScaleField = nullptr;
    PF_Slider* fLeadingSlider = nullptr;
    PF_TextControl* fLeadingField = nullptr;
    PF_Slider* fKerningSlider = nullptr;
    PF_TextControl* fKerningField = nullptr;
    PF_PopupMenu* fBalloonPopup = nullptr;
    PF_ScrollingView* fPoseScroller = nullptr;
    PF_LayoutView* fPosePanel = nullptr;  // in the scroller; none without poses
    PF_TextControl* fFontSearch = nullptr;
    PF_TextList* fFontList = nullptr;
    PF_CheckBox* fBalloonFillBox = nullptr;
    PF_CheckBox* fBalloonStrokeBox = nullptr;
    PF_ColorSwatch* fBalloonFillSwatch = nullptr;
    PF_ColorSwatch* fBalloonStrokeSwatch = nullptr;
    PF_TextControl* fBalloonWidth = nullptr;
    PF_Slider* fBalloonSizeSlider = nullptr;
    PF_TextControl* fBalloonSizeField = nullptr;
    PF_CheckBox* fFlipVertical = nullptr;
    PF_CheckBox* fFlipHorizontal = nullptr;
    PF_CheckBox* fProportional = nullptr;

    std::vector<PF_String> fPoseNames;
    std::vector<PF_Slider*> fPoseSliders;      // in the pose panel
    std::vector<PF_TextControl*> fPoseFields;  // in the pose panel
};
