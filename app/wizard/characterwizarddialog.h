#pragma once
#include "characterwizard.h"  // the record, held by value
#include "pf_dialog.h"
#include "pf_path.h"
#include "pf_stopwatch.h"     // held by value

#include <memory>
#include <vector>

class LayerPreview;
class PF_Box;
class PF_Button;
class PF_CheckBox;
class PF_ColorSwatch;
class PF_DynamicText;
class PF_LayoutView;
class PF_Message;
class PF_PopupMenu;
class PF_Slider;
class PF_TabView;
class PF_TextControl;
class PF_Wnd;
class ZavoDoc;
class ZavoLayer;

// The modal dialog in which the user designs a character (proportions, face,
// walk, clothing and style, presets and content part documents) with a live,
// turnable, walking preview, and inserts it into the document on OK as one
// undo step.
class CharacterWizardDialog : public PF_Dialog {
public:
    enum : int {
        kParameterChanged = 9801,
        kAddPreset = 9802,
        kDeletePreset = 9803,
        kSetAsDefault = 9805,
        kBoySpiky = 9813,
        kCreature = 9817,
        kMannequin = 9818,
        kRandomize = 9819,
        kViewChanged = 9820,
        kFirstEntry = 9840,  // <Generic>, <None> or Walk
        kFirstDocument = 9841,
        kLastPartEntry = 9891,
        kFirstUserPreset = 9900,
        kLastUserPreset = 9999,
        kTick = -1004,
    };
    static constexpr int kBodyTab = 0, kFaceTab = 1, kMovementTab = 2;
    // A content part document, read the first time it is needed and never again.
    struct ListedDocument {
        std::unique_ptr<ZavoDoc> doc;
        bool read = false;
    };
    using DocumentList = std::vector<ListedDocument>;  // in menu order

    CharacterWizardDialog(ZavoDoc* doc, PF_Wnd* owner);
    ~CharacterWizardDialog() override;
    // Runs the dialog over `owner`; -1007 when a character was inserted.
    static int Run(ZavoDoc* doc, PF_Wnd* owner);

    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;

    // Rebuilds the preview character and places it for the current tab.
    void UpdateCharacter();
    // Mirrors a character for slider positions above 4 and shows the view of
    // the slider's position.
    void UpdateCharacterRotation(ZavoLayer* layer);
    // The direction of a view slider position (0 to 8).
    static CharacterDirection DirectionOfPosition(int position);
    // The slider units of a value: thousandths, rounded half away from zero.
    static int SliderUnits(float value);

    // The content part documents of a category and their menu.
    PF_PopupMenu* NewDocMenu(const char* category, DocumentList& list, const char* firstEntry);
    static void DocToMenu(ZavoDoc* doc, PF_PopupMenu* menu, const DocumentList& list);
    static ZavoDoc* MenuToDoc(PF_PopupMenu* menu, DocumentList& list);
    static ZavoDoc* DocByName(const char* name, DocumentList& list);
    // A listed document, read the first time it is needed; none when it cannot be read.
    static ZavoDoc* LoadedDocument(ListedDocument& entry);
    // The folders searched for a category's documents, in order.
    static std::vector<PF_Path> CategoryFolders(const char* category);
    // Rebuilds the presets menu from the built-in presets and the preset folder.
    void BuildPresetMenu();

    // For tests and the document window.
    CharacterWizard& Wizard() { return fWizard; }
    ZavoDoc* PreviewDocument() const { return fPreviewDoc.get(); }
    LayerPreview* Preview() const { return fPreview; }
    PF_TabView* Tabs() const { return fTabs; }
    PF_Slider* ViewSlider() const { return fViewSlider; }
    PF_CheckBox* AllViewsBox() const { return fAllViews; }
    PF_TextControl* StrokeWidthField() const { return fLineWidthField; }
    PF_PopupMenu* PresetMenu() const { return fPresetMenu; }
    PF_PopupMenu* ActionMenu() const { return fActionMenu; }
    PF_PopupMenu* HandMenu() const { return fHandMenu; }
    PF_PopupMenu* FeetMenu() const { return fFeetMenu; }
    PF_PopupMenu* HeadMenu() const { return fHeadMenu; }
    PF_PopupMenu* HeadPropMenu() const { return fHeadPropMenu; }
    PF_DynamicText* ViewLabel() const { return fViewLabel; }
    PF_Slider* SliderOf(CharacterParameter CharacterWizard::*member) const;
    const PF_Path& PresetFolder() const { return fPresetFolder; }
    int CountUserPresets() const { return static_cast<int>(fPresets.size()); }
    PF_PopupMenu* PantsMenu() const { return fPantsTypeMenu; }

private:
    struct ParameterSlider {
        CharacterParameter CharacterWizard::*member;
        PF_Slider* slider;
    };

    void BuildControls();
    void AddRow(PF_LayoutView* labels, PF_LayoutView* controls, const char* label, PF_View* control);
    PF_Slider* AddSlider(PF_LayoutView* labels, PF_LayoutView* controls, const char* label,
                         CharacterParameter CharacterWizard::*member);
    PF_View* BodyTab();
    PF_View* HeadTab();
    PF_View* MovementTab();
    PF_View* ClothingTab();
    PF_View* StyleTab();
    PF_ColorSwatch* Swatch(rgb_color colour);

    void ReadControls();
    void ReadMenus();
    void ShowView();
    void Tick();
    int PreviewFrame();
    void PlacePreview(ZavoLayer* character);
    void EnableAfterPreset(bool clothed);
    void EnableHeadScales();
    float StrokeWidthText() const;
    ZavoDoc* PartDocument(const char* kind, const char* fileName);
    void ApplyBuiltInPreset(int command);
    void ApplyUserPreset(int index);
    void AddUserPreset();
    void DeleteUserPreset();
    void Randomize();
    void Send(int what);

    ZavoDoc* fDoc;  // not owned
    std::unique_ptr<ZavoDoc> fPreviewDoc;
    PF_Path fPresetFolder;
    std::vector<std::unique_ptr<PF_Message>> fPresets;  // in presets-menu order
    CharacterWizard fWizard;
    bool fMouseDown = false;
    bool fRebuiltWhileDown = false;
    int fLastTab = 0;
    PF_Stopwatch fClock;

    PF_PopupMenu* fPresetMenu = nullptr;
    PF_TabView* fTabs = nullptr;
    LayerPreview* fPreview = nullptr;
    PF_Slider* fViewSlider = nullptr;
    PF_CheckBox* fAllViews = nullptr;
    PF_DynamicText* fViewLabel = nullptr;
    std::vector<ParameterSlider> fSliders;
    PF_PopupMenu *fHandMenu = nullptr, *fFeetMenu = nullptr, *fHeadMenu = nullptr, *fMouthMenu = nullptr,
                 *fEyesMenu = nullptr, *fNoseMenu = nullptr, *fHeadPropMenu = nullptr, *fActionMenu = nullptr;
    DocumentList fHandDocs, fFeetDocs, fHeadDocs, fMouthDocs, fEyesDocs, fNoseDocs, fHeadPropDocs, fActionDocs;
    PF_PopupMenu* fPantsTypeMenu = nullptr;
    PF_PopupMenu* fShirtTypeMenu = nullptr;
    PF_ColorSwatch *fPantsSwatch = nullptr, *fShirtSwatch = nullptr, *fSkinSwatch = nullptr, *fHairSwatch = nullptr,
                   *fLineSwatch = nullptr;
    PF_TextControl* fLineWidthField = nullptr;
    PF_CheckBox* fRandomizeWidthBox = nullptr;
    PF_CheckBox* fCompensationBox = nullptr;
};
