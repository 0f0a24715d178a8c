#pragma once
#include "pf_dialog.h"
#include "pf_path.h"       // held by value
#include "pf_colorvector.h"
#include "pf_message.h"    // held by value
#include "pf_rgbcolor.h"   // held by value
#include "pf_string.h"     // held by value

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class AudioLayer;
class GroupLayer;
class ImageLayer;
class LayerWnd;
class MeshLayer;
class NoisePreview;
class PF_AngleWidget;
class PF_AudioExtractor;
class PF_Button;
class PF_CachedImage;
class PF_CheckBox;
class PF_ProgressDialog;
class PF_ColorSwatch;
class PF_DynamicText;
class PF_LayoutView;
class PF_Menu;
class PF_PopupMenu;
class PF_RadioButton;
class PF_TabView;
class PF_TextControl;
class PF_View;
class PatchLayer;
class ParticleLayer;
class SwitchLayer;
class ZavoDoc;
class ZavoLayer;

// The page of the Text tab, which edits a text layer through its own view.
// The text options view implements it; until it is linked in, the dialog
// shows a plain page that edits nothing.
class LayerDlogTextPage {
public:
    virtual ~LayerDlogTextPage() = default;
    // The page's view; the tab view takes ownership of it.
    virtual PF_View* View() = 0;
    // The live text preview: taken back before an apply, shown again after.
    virtual bool IsPreviewShown() const = 0;
    virtual void UndoPreview() = 0;
    virtual void UpdatePreview() = 0;
    // Commits the edit in progress in its fields; never fails the dialog.
    virtual void ValidateData() = 0;
    // Fills the page from the shared insertion parameters, or stores the
    // page into them (ZavoGlobals::InsertText); the dialog moves them between
    // the parameters and the layers.
    virtual void Update(bool save) = 0;
    // The field that takes the focus when the dialog opens; may be null.
    virtual PF_TextControl* FocusField() = 0;
};

// The layer settings dialog: a modeless dialog over the document's current
// layer (the reference layer) with one tab per concern, which applies its
// changes to every selected layer in one undo step. It shows the reference
// layer's values; other selected layers receive only the values the user
// changed, or a whole tab when its "Copy all" box is ticked. It keeps no
// layer between calls: the reference layer is found again by its UUID.
// Main thread only.
class LayerDlog : public PF_Dialog {
public:
    // Messages of the dialog's own controls, from kApply to kLastControl.
    enum : int {
        kLastControl = 6999,
        kApply = 6000,
        kHsvImage = 6010,
        kScript = 6011,
        kOutlineOn = 6012,
        kColorizeOn = 6013,
        kFirstBlendItem = 6030,
        kFirstLabelItem = 6042,
        kShadowOn = 6054,
        kShadingOn = 6055,
        kPerspectiveOn = 6060,
        kMotionBlurOn = 6070,
        kMaskingMode = 6080,
        kFirstFaceCameraItem = 6090,
        kNoisyOutlines = 6110,
        kNoisyFills = 6111,
        kAnimatedNoise = 6112,
        kExtraSketchy = 6113,
        kDepthSortOn = 6125,
        kSetSourceImage = 6130,
        kToonEffect = 6131,
        kToonLevel = 6132,
        kRevealSourceImage = 6133,
        kSwitchDataFile = 6140,
        kNoSwitchData = 6141,
        kOnAtStart = 6150,
        k3DEdges = 6160,
        kFirst3DConversion = 6161,
        kLast3DConversion = 6164,
        kFirst3DShading = 6165,
        kLast3DShading = 6169,
        kSetSourceAudio = 6180,
        kRevealSourceAudio = 6181,
        kPhysics = 6185,
        kSmartWarpNone = 6200,
        kFirstSmartWarpItem = 6201,
        kFirstAudioSource = 6200,  // the lip-sync menu's sources (a switch layer has no smart warp)
        kFirstPatchTarget = 6200,  // the patch target menu's siblings
    };

    // Asks which layer of a layered Photoshop file an image layer shows;
    // false keeps the whole file. Empty: the whole file. `window` is the main
    // window whose progress shows while the file is read (null: none).
    static std::function<bool(PF_Wnd* window, const char* path, PF_String* identifier)> sPickPsdLayer;
    // Runs the mouth-shape tool with its argument vector (the program first)
    // and answers its exit status, -1 when it could not run or was stopped.
    // While the tool works it asks `goOn` again and again, a few times a
    // second: the answer false stops the tool.
    static std::function<int(const std::vector<PF_String>& arguments, const std::function<bool()>& goOn)>
        sRunLipSyncTool;
    // Makes the Text tab's page for a text layer; empty: the plain page.
    static std::function<std::unique_ptr<LayerDlogTextPage>(ZavoDoc* doc, ZavoLayer* layer)> sMakeTextPage;

    // The layers panel's Layer Settings command: opens the dialog over the
    // panel's window for the document's current layer, or brings the open one
    // to the front.
    static void OpenFromPanel(LayerWnd* panel, ZavoDoc* doc);

    // `owner` holds the layers panel; `doc` may be null (an empty dialog).
    LayerDlog(PF_Wnd* owner, ZavoDoc* doc);
    ~LayerDlog() override;

    // How a chosen sound decodes (behind the window's progress, say); empty: in place.
    using SoundDecoder = std::function<std::unique_ptr<PF_AudioExtractor>(const char* path, bool reversed)>;
    void DecodeSoundsWith(SoundDecoder decode) { fDecodeSound = std::move(decode); }
    // How the picture a layer is to take decodes, held while the result lives; empty: in the layer's load.
    using PictureDecoder = std::function<std::unique_ptr<PF_CachedImage>(const ImageLayer& layer, const char* path)>;
    void DecodePicturesWith(PictureDecoder decode) { fDecodePicture = std::move(decode); }
    // What lets a quit held while those decoded go ahead, once the step that decoded is over; empty: nothing.
    void FollowHeldQuitWith(std::function<void()> follow) { fFollowHeldQuit = std::move(follow); }
    // What empties the main window's sound mixer when the dialog stops its playback; empty: nothing.
    void EmptySoundMixerWith(std::function<void()> empty) { fEmptySoundMixer = std::move(empty); }
    // The main window the dialog edits for, whose progress shows the long reads it asks for.
    void ReadBehind(PF_Wnd* mainWindow) { fMainWindow = mainWindow; }

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;
    bool ValidateData() override;
    void OnEndDialog(int endCode) override;
    void OnActivateWindow() override;
    void OnDeactivateWindow() override;
    void DismissDialog() override;
    void OnPreModal() override;

    void InitDisplay();
    void UpdateDataWithTabInit(bool save, bool tabInitialisation);

    // The tabs, in the order they are added.
    enum Tab : int {
        kGeneralTab, kShadowTab, kMotionBlurTab, kMaskingTab, kPhysicsTab, kVectorTab, kDepthSortTab, kBonesTab,
        kImageTab, kSwitchTab, kParticleTab, kNoteTab, k3DTab, kAudioTab, kPatchTab, kTextTab, kTabKinds
    };

    // What the panel and tests read.
    ZavoDoc* Doc() const { return fDoc; }
    ZavoLayer* ReferenceLayer() const;
    bool SeveralSelected() const { return fSeveralSelected; }
    PF_TabView* TabView() const { return fTabView; }
    PF_Button* ApplyButton() const { return fApplyButton; }
    PF_DynamicText* MultipleLayersLine() const { return fMultipleLine; }
    NoisePreview* Preview() const { return fNoisePreview; }
    // The position of the tab in the tab view, -1 when absent.
    int TabIndex(Tab tab) const;
    // The controls of a tab by their label's text; null when absent.
    PF_TextControl* Field(Tab tab, const char* label) const;
    PF_CheckBox* CheckBox(Tab tab, const char* label) const;
    PF_PopupMenu* Popup(Tab tab, const char* label) const;
    PF_ColorSwatch* Swatch(Tab tab, const char* label) const;
    PF_RadioButton* Radio(Tab tab, const char* label) const;
    PF_AngleWidget* Dial(Tab tab, const char* label) const;
    PF_CheckBox* CopyAllBox(Tab tab) const { return fCopyAll[tab]; }
    PF_TextControl* NameField() const { return fGeneral.name; }
    // The progress shown while the mouth-shape tool works; null otherwise.
    PF_ProgressDialog* ToolProgress() const { return fToolProgress; }

    // The noise preview's controls.
    struct NoiseControls {
        PF_CheckBox* outlines = nullptr;
        PF_CheckBox* fills = nullptr;
        PF_CheckBox* animated = nullptr;
        PF_CheckBox* sketchy = nullptr;
        PF_TextControl* offset = nullptr;
        PF_TextControl* scale = nullptr;
        PF_TextControl* interval = nullptr;
        PF_TextControl* lineCount = nullptr;
    };
    const NoiseControls& Noise() const { return fVector.noise; }

    // Field text read as "%d" or "%f" would, each limited to -1000000..1000000;
    // false when the text holds no number.
    static bool ReadInt(const char* text, int* value);
    static bool ReadReal(const char* text, float* value);
    // The nearest integer, halves away from zero, held within the int's range (NaN gives 0).
    static int Nearest(float value);
    // An angle in radians brought into 0 to 2 pi, as a dial may turn past a full circle.
    static float InTurn(float radians);

private:
    // A layer behind a menu item. It is found again by its pointer while that
    // layer is still in the document under the same UUID, which tells apart
    // layers of a damaged file that share one; else (the layer was replaced,
    // by an undo say) by the UUID.
    struct ListedLayer {
        ZavoLayer* layer = nullptr;  // not owned; compared, never followed, until found in the document
        PF_String uuid;
    };
    ZavoLayer* Resolve(const ListedLayer& listed) const;

    // A number field's validation rule.
    struct FieldRule {
        PF_TextControl* field = nullptr;
        bool integer = true;
        float low = 0;
        float high = 0;
        const char* whenEmpty = nullptr;  // the replacement of empty text; null: empty is valid
        bool noOne = false;               // a value of exactly 1 becomes 0
    };
    // A labelled control of a page, for lookup by tab and label.
    struct Named {
        Tab tab = kGeneralTab;
        PF_String label;
        PF_View* view = nullptr;
    };

    // Frame (layerdlog.cpp).
    // A page of the tab, added to the tab view; its controls are registered
    // under the tab until the next page.
    PF_LayoutView* NewPage(Tab tab);
    // The tab's "Copy all" box, while several layers are selected.
    void AddCopyAllBox(PF_LayoutView* page);
    // A number field with its label before it and its validation rule; most
    // tabs' number fields are 48 pixels wide.
    PF_TextControl* AddNumberField(PF_LayoutView* column, const char* label, unsigned int fieldType,
                                   FieldRule rule, int message = 0, int width = 48);
    // A field that validation leaves alone.
    PF_TextControl* AddPlainField(PF_LayoutView* column, const char* label, unsigned int fieldType, int message = 0,
                                  int width = 48);
    // A number field in a column of its own under its label, with its
    // validation rule.
    PF_TextControl* AddFieldBelowLabel(PF_LayoutView* row, const char* label, unsigned int fieldType, FieldRule rule,
                                       int message, int width);
    // Labelled fields of one column whose labels stand in a column of their
    // own, the boxes lined up beside them.
    static void LineUpFields(std::initializer_list<PF_TextControl*> fields);
    PF_CheckBox* AddCheckBox(PF_LayoutView* column, const char* label, int message = 0);
    PF_ColorSwatch* AddSwatch(PF_LayoutView* column, const char* label, bool labelAbove = false);
    PF_PopupMenu* AddPopup(PF_LayoutView* column, const char* label, int width, PF_Menu* menu);
    // An angle dial in radians under its label.
    PF_AngleWidget* AddDial(PF_LayoutView* column, const char* label);
    void Remember(const char* label, PF_View* view);
    PF_View* Find(Tab tab, const char* label) const;
    void RemoveContent();
    void BuildButtons(PF_LayoutView* content);
    void ClearTabControls();
    void FitWindow();
    void AddTabs(ZavoLayer* layer);
    bool WantsMaskingTab(ZavoLayer* layer) const;
    void Load(ZavoLayer* layer, bool tabInitialisation);
    // The tabs' update operations, in the order they fill and apply.
    using TabUpdate = void (LayerDlog::*)(bool save, ZavoLayer* layer, ZavoLayer* other);
    static const TabUpdate kTabUpdates[];
    void FillTabs(ZavoLayer* layer);
    void Apply();
    // The reference layer once every selected layer is written; null when the apply ended early.
    ZavoLayer* ApplyToSelection();
    void WriteTabs(ZavoLayer* layer, ZavoLayer* other);
    void AfterApply(ZavoLayer* reference);
    void ApplyButtonPressed();
    bool HandleNotification(PF_Message* message);
    bool HoldsWhileValuesMove(const PF_Message& message);
    void FollowHeldNoticesSoon();
    void FollowHeldNotices();
    void RebuildKeepingTab();
    void ReferenceChanged();
    void CommandsRefreshed(PF_Message* message);
    void FollowLock();
    // A text layer whose font is missing asks whether to go on (alert over
    // `window`); false when the user declines.
    static bool CheckFontOf(ZavoLayer* layer, PF_Wnd* window, bool fromPanel);
    bool CopyAll(PF_CheckBox* box) const;
    // Notes and sounds have no Shadows or Motion Blur tab, and take none of
    // theirs as other selected layers.
    static bool DrawsEffects(const ZavoLayer* layer);
    // Whether the document still holds `layer`: the mouth-shape tool lets
    // panels work meanwhile, and one may delete a layer the apply holds.
    bool StillHeld(const ZavoLayer* layer) const;
    bool MarksAWarpMesh() const;
    // Whether the apply renames a child of a switch among the `selected` layers.
    bool RenamesASwitchChild(int selected) const;
    float FrameHeight() const;
    int KeyFrame(ZavoLayer* layer) const;
    bool IsBuilt() const { return fContent != nullptr; }
    // Image tab (layerdlog_image.cpp).
    struct ToonValues {
        bool on = false;
        std::array<int, 7> values{};  // min and max edge, gray, black, saturation, lightness, quantize
        bool operator==(const ToonValues&) const = default;
    };
    void BuildImageTab(ZavoLayer* layer);
    void Update_ImageTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    ToonValues ToonFromFields() const;
    ToonValues ToonShown() const;  // the fields, or the layer's own levels while they are as filled
    void EnableMovieBoxes(bool movie);
    void WriteImage(ImageLayer* image, ImageLayer* reference);
    void WriteToon(ImageLayer* image, ImageLayer* reference, bool copyAll);
    void PreviewToon();
    void LoadToonPicture(ImageLayer* image);
    void ChooseSourceImage(PF_Message* message);
    void RevealSourceImage();
    void RevealFile(const PF_Path& path);
    // The reference layer's toon effect as the tab found it, given back
    // before an apply and on Cancel; the preview ends with the dialog.
    bool GiveBackToon();
    bool GiveBackToonAndPicture();
    void EndToonPreview();
    static bool ValidateField(const FieldRule& rule);
    // Whether the user changed a text field from the text it was given: both
    // are taken as the field on screen gives them back (layerdlog_fieldtext_qt.cpp).
    static PF_String AsFieldGivesBack(const char* text, bool multiline);
    static bool Edited(PF_TextControl* field, const PF_String& given, bool multiline);
    // A field's number as applying reads it: unreadable text gives 0.
    static int IntOf(PF_TextControl* field);
    static float RealOf(PF_TextControl* field);
    // A channel colour as the bytes a swatch shows.
    static rgb_color ColorBytes(const PF_ColorVector& colour);
    static bool SameBytes(rgb_color a, rgb_color b);

    // General tab (layerdlog_general.cpp).
    PF_LayoutView* GeneralTab();
    void Update_GeneralTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void WriteGeneralEffects(ZavoLayer* layer, bool copyAll);
    void ChooseFileForBox(int what, PF_Message* message);
    // The pictures the image reader takes (its list set at start-up), then the
    // kinds read on their own paths, as file panel patterns.
    static PF_String ImageFileTypes();
    void EnableGeneral();
    static void _TagsMenuGoProc(PF_Menu* menu);

    // Shadows tab (layerdlog_shadows.cpp).
    PF_LayoutView* ShadowTab();
    void Update_ShadowTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void EnableShadows();

    // Motion Blur tab (layerdlog_motionblur.cpp).
    void BuildMotionBlurTab();
    void Update_MotionBlurTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void EnableMotionBlur();

    // Masking, Depth Sort and Bones tabs (layerdlog_masking.cpp).
    void BuildMaskingTab(ZavoLayer* layer);
    void Update_MaskingTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void EnableMasking();
    void BuildDepthSortTab();
    void Update_GroupTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void EnableDepthSort();
    void BuildBonesTab();
    void Update_BonesTab(bool save, ZavoLayer* layer, ZavoLayer* other);

    // Physics tab (layerdlog_physics.cpp).
    bool WantsPhysicsTab(ZavoLayer* layer) const;
    void BuildPhysicsTab(ZavoLayer* layer);
    void Update_PhysicsTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    bool GroupPhysicsShown(GroupLayer* group) const;
    void FillGroupPhysics(GroupLayer* group);
    void FillBodyPhysics(ZavoLayer* layer);
    void WriteGroupPhysics(GroupLayer* group, GroupLayer* reference);
    void WriteBodyPhysics(ZavoLayer* layer, ZavoLayer* other);
    void ShowPhysicsNumber(PF_TextControl* field, float value, float low, float high);
    bool PhysicsFieldEdited(PF_TextControl* field) const;
    float PhysicsNumber(PF_TextControl* field, float stored) const;
    void EnablePhysics();

    // Vectors tab (layerdlog_vectors.cpp).
    void BuildVectorTab();
    void Update_VectorTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    // The smart-warp menu, shared by the Vectors and Image tabs.
    void FillSmartWarpMenu(ZavoLayer* layer, PF_PopupMenu* popup);
    void WriteSmartWarp(ZavoLayer* layer, PF_PopupMenu* popup, bool copyAll);
    void EnableVectors();

    // Switch tab and lip sync (layerdlog_switch.cpp).
    void BuildSwitchTab();
    PF_Menu* LipSyncMenu();
    void CheckLipSyncItem(int id);
    void ChooseSwitchData(PF_Message* message);
    void Update_SwitchTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void LipSync(SwitchLayer* layer, AudioLayer* source);
    void ClearLipSyncKeys(SwitchLayer* layer, int offset, size_t windows);
    enum class ToolOutcome { kKeyed, kUnusable, kCancelled };
    ToolOutcome LipSyncWithTool(SwitchLayer* layer, AudioLayer* source, int offset, size_t windows);
    int RunToolWithProgress(const std::vector<PF_String>& arguments, bool* cancelled);
    void LipSyncByLoudness(SwitchLayer* layer, const PF_AudioExtractor& sound, int sourceOffset,
                           const std::vector<float>& starts, float step);

    // Particles tab (layerdlog_particles.cpp).
    void BuildParticleTab();
    void Update_ParticleTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void WriteParticleNumbers(ParticleLayer* layer, ParticleLayer* reference, bool copyAll);
    void WriteParticleFlags(ParticleLayer* layer, ParticleLayer* reference, bool copyAll);
    void EnableParticles();

    // Note and Audio tabs (layerdlog_noteaudio.cpp).
    bool WantsAudioTab(ZavoLayer* layer) const;
    void BuildNoteTab();
    void Update_NoteTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void BuildAudioTab(ZavoLayer* layer);
    void Update_AudioTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void ChooseSourceAudio(PF_Message* message);
    void FollowQuitHeldByDecodes();

    // 3D Options tab (layerdlog_3d.cpp).
    void Build3DTab(ZavoLayer* layer);
    int ConversionMode() const;
    void Update_Model3DTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void Write3D(ZavoLayer* layer, ZavoLayer* other, bool copyAll);
    void Enable3DEdges();
    void Enable3DConversion();

    // Patch tab (layerdlog_patch.cpp).
    void BuildPatchTab();
    void FillPatchTargets(PatchLayer* patch);
    void Update_PatchTab(bool save, ZavoLayer* layer, ZavoLayer* other);

    // Text tab (layerdlog_text.cpp).
    void BuildTextTab(ZavoLayer* layer);
    void Update_TextTab(bool save, ZavoLayer* layer, ZavoLayer* other);
    void MergeTextParams(ZavoLayer* layer, ZavoLayer* other);

    ZavoDoc* fDoc = nullptr;   // not owned
    PF_String fReferenceUUID;  // the reference layer, found again by UUID
    bool fSeveralSelected = false;
    PF_ProgressDialog* fToolProgress = nullptr;  // its window owns it; set while the tool works
    // What would make the dialog follow another layer or document while a
    // fill or an apply works, followed once it is done, on the timer's tick.
    std::vector<PF_Message> fHeldNotices;
    bool fDismissHeld = false;   // a dismissal asked for while a fill or an apply ran
    bool fMovingValues = false;  // a fill or an apply (pictures and sounds decode behind a progress) is under way
    unsigned int fHeldNoticesTimer = 0;
    PF_LayoutView* fContent = nullptr;  // the dialog's single child; null before the first build
    PF_TabView* fTabView = nullptr;
    PF_Button* fApplyButton = nullptr;
    PF_DynamicText* fMultipleLine = nullptr;
    NoisePreview* fNoisePreview = nullptr;
    std::vector<FieldRule> fRules;
    std::vector<Named> fNamed;
    std::array<int, kTabKinds> fTabIndex{};        // -1 for an absent tab
    std::array<PF_CheckBox*, kTabKinds> fCopyAll{};  // null without
    Tab fBuildingTab = kGeneralTab;
    bool fFirstFocusPending = true;
    bool fRebuilding = false;
    bool fDeactivating = false;
    bool fAppliedSinceFill = false;
    bool fFilledBeforeOpening = false;  // the window's first drawing shows the filled tabs

    struct GeneralControls {
        PF_LayoutView* page = nullptr;
        PF_TextControl* name = nullptr;
        PF_PopupMenu* labelColor = nullptr;
        PF_CheckBox* renderOnly = nullptr;
        PF_CheckBox* editOnly = nullptr;
        PF_CheckBox* ignoredByPicker = nullptr;
        PF_CheckBox* animatedEffects = nullptr;
        PF_CheckBox* visible = nullptr;
        PF_TextControl* blur = nullptr;
        PF_TextControl* opacity = nullptr;
        PF_TextControl* autoShading = nullptr;
        PF_TextControl* threshold = nullptr;
        PF_TextControl* noise = nullptr;
        PF_TextControl* pixelation = nullptr;
        PF_CheckBox* flipH = nullptr;
        PF_CheckBox* flipV = nullptr;
        PF_CheckBox* outlineOn = nullptr;
        PF_TextControl* outlineWidth = nullptr;
        PF_ColorSwatch* outlineColor = nullptr;
        PF_CheckBox* colorizeOn = nullptr;
        PF_ColorSwatch* colorizeColor = nullptr;
        PF_CheckBox* rotateToFollow = nullptr;
        PF_CheckBox* hsvImage = nullptr;
        PF_CheckBox* script = nullptr;
        PF_CheckBox* scaleCompensation = nullptr;
        PF_CheckBox* immuneToCamera = nullptr;
        PF_CheckBox* immuneToDof = nullptr;
        PF_PopupMenu* faceCamera = nullptr;
        PF_PopupMenu* blending = nullptr;
        PF_TextControl* tags = nullptr;
        PF_TextControl* comments = nullptr;
    } fGeneral;
    struct GeneralShown {
        bool visible = false, flipH = false, flipV = false, outlineOn = false, colorizeOn = false;
        float blur = 0, autoShading = 0;
        int opacity = 0, threshold = 0, noise = 0, pixelation = 0, outlineWidth = 0;
        rgb_color outlineColor{}, colorizeColor{};
        PF_String name, tags, comments;  // as they were given to their fields
    } fGeneralShown;
    PF_Path fPendingHsvPath;
    PF_Path fPendingScriptPath;

    struct EffectControls {
        PF_CheckBox* on = nullptr;
        PF_TextControl* offset = nullptr;
        PF_TextControl* blur = nullptr;
        PF_CheckBox* threshold = nullptr;
        PF_TextControl* expansion = nullptr;  // contraction for the shading
        PF_CheckBox* extra = nullptr;         // clip to group, or inverted
        PF_ColorSwatch* color = nullptr;
        PF_AngleWidget* direction = nullptr;
        PF_TextControl* scale = nullptr;      // 3D shadow only
        PF_TextControl* shear = nullptr;
    };
    struct EffectShown {
        bool on = false, threshold = false, extra = false;
        int degrees = 0, offset = 0, expansion = 0;
        float blur = 0, scale = 0, shear = 0;
        rgb_color color{};
    };
    EffectControls fShadow, fShading, fPerspective;
    EffectShown fShadowShown, fShadingShown, fPerspectiveShown;

    struct MotionBlurControls {
        PF_CheckBox* on = nullptr;
        PF_CheckBox* subframes = nullptr;
        PF_TextControl* frames = nullptr;
        PF_TextControl* percentage = nullptr;
        PF_TextControl* extended = nullptr;
        PF_TextControl* skip = nullptr;
        PF_TextControl* startOpacity = nullptr;
        PF_TextControl* endOpacity = nullptr;
        PF_TextControl* radius = nullptr;
    } fMotionBlur;
    struct MotionBlurShown {
        bool on = false, subframes = false;
        std::array<int, 6> ints{};  // frames, skip, start, end, radius, extended
        float percentage = 0;       // as the field reads it back, 0..1
    } fMotionBlurShown;

    struct MaskingControls {
        PF_LayoutView* page = nullptr;
        std::vector<PF_RadioButton*> groupMask;  // only for groups and bone layers
        std::vector<PF_RadioButton*> layerMask;
        PF_CheckBox* expand = nullptr;
        PF_CheckBox* excludeStrokes = nullptr;  // only for vector layers
        int shownLayerMask = 0;                 // the mode selected at the last fill
        int shownGroupMask = 0;                 // likewise, of the group mask
    } fMasking;
    struct DepthSortControls {
        PF_CheckBox* depth = nullptr;
        PF_CheckBox* distance = nullptr;
        PF_CheckBox* ordered = nullptr;
    } fDepthSort;
    struct BonesControls {
        PF_RadioButton* flexible = nullptr;
        PF_RadioButton* region = nullptr;
        PF_CheckBox* nested = nullptr;
    } fBones;

    struct PhysicsControls {
        PF_LayoutView* page = nullptr;
        bool group = false;  // the group variant, else the body variant
        PF_CheckBox* enabled = nullptr;
        PF_AngleWidget* direction = nullptr;  // gravity, or the initial direction
        PF_TextControl* magnitude = nullptr;  // gravity, or the initial speed
        PF_CheckBox* baked = nullptr;
        PF_CheckBox* nonMoving = nullptr;
        PF_CheckBox* asleep = nullptr;
        PF_TextControl* lifetime = nullptr;
        PF_TextControl* density = nullptr;
        PF_TextControl* friction = nullptr;
        PF_TextControl* springiness = nullptr;
        PF_CheckBox* pivot = nullptr;
        PF_CheckBox* motor = nullptr;
        PF_TextControl* motorSpeed = nullptr;  // degrees
        PF_TextControl* motorTorque = nullptr;
        PF_CheckBox* forceField = nullptr;
        PF_AngleWidget* forceDirection = nullptr;
        PF_TextControl* forceMagnitude = nullptr;
        // Each number field as filled, read back; the dials as filled.
        std::vector<std::pair<PF_TextControl*, float>> filled;
        float filledDirection = 0;
        float filledForceDirection = 0;
    } fPhysics;

    struct ImageControls {
        PF_LayoutView* page = nullptr;
        PF_CheckBox* loop = nullptr;
        PF_CheckBox* backwards = nullptr;
        PF_CheckBox* persistFirst = nullptr;
        PF_CheckBox* persistLast = nullptr;
        PF_CheckBox* premultiplied = nullptr;
        PF_TextControl* fps = nullptr;
        PF_CheckBox* boneWarping = nullptr;
        PF_CheckBox* nearest = nullptr;
        PF_CheckBox* higherQuality = nullptr;
        PF_CheckBox* unwrapped = nullptr;
        PF_PopupMenu* smartWarp = nullptr;
        PF_CheckBox* toon = nullptr;
        std::array<PF_TextControl*, 6> levels{};  // edge, gray, black, saturation, lightness, quantization
    } fImage;
    PF_Path fPendingImagePath;
    bool fPendingImageChosen = false;  // a source was chosen since the tab was filled
    PictureDecoder fDecodePicture;
    PF_Wnd* fMainWindow = nullptr;  // not owned; it outlives the dialogs over it

    struct SwitchControls {
        PF_LayoutView* page = nullptr;
        PF_PopupMenu* source = nullptr;  // None, the sound layers, a data file
        PF_CheckBox* interpolate = nullptr;
        PF_CheckBox* frameByFrame = nullptr;
    } fSwitch;
    std::vector<ListedLayer> fLipSyncSources;  // the layers behind the sound items, in order
    PF_Path fPendingSwitchDataPath;

    struct ParticleControls {
        PF_LayoutView* page = nullptr;
        PF_TextControl* count = nullptr;
        PF_TextControl* preview = nullptr;
        PF_TextControl* lifetime = nullptr;
        std::array<PF_TextControl*, 3> source{};  // width, height, depth
        PF_TextControl* velocity = nullptr;
        PF_TextControl* velocitySpread = nullptr;
        PF_TextControl* damping = nullptr;
        PF_CheckBox* onAtStart = nullptr;
        PF_CheckBox* fullSpeed = nullptr;
        PF_CheckBox* orient = nullptr;
        PF_CheckBox* freeFloating = nullptr;
        PF_CheckBox* evenlySpaced = nullptr;
        PF_CheckBox* randomStart = nullptr;
        PF_CheckBox* useBase = nullptr;
        PF_AngleWidget* direction = nullptr;
        PF_TextControl* spread = nullptr;  // the cone's full width in degrees
        PF_AngleWidget* acceleration = nullptr;
        PF_TextControl* rate = nullptr;
    } fParticles;

    PF_TextControl* fNoteText = nullptr;
    struct AudioControls {
        PF_LayoutView* page = nullptr;
        PF_TextControl* level = nullptr;
        PF_CheckBox* spatial = nullptr;
        PF_TextControl* spokenText = nullptr;
    } fAudio;
    PF_Path fPendingAudioPath;
    // The chosen sound, decoded once as it was chosen, for the layer to take when applied.
    std::unique_ptr<PF_AudioExtractor> fPendingSound;
    SoundDecoder fDecodeSound;
    std::function<void()> fFollowHeldQuit;
    std::function<void()> fEmptySoundMixer;
    struct Model3DControls {
        PF_LayoutView* page = nullptr;
        PF_PopupMenu* conversion = nullptr;  // vector layers only
        PF_CheckBox* silhouettes = nullptr;
        PF_CheckBox* materials = nullptr;
        PF_CheckBox* creases = nullptr;
        PF_TextControl* threshold = nullptr;  // degrees
        PF_TextControl* extension = nullptr;
        PF_PopupMenu* shading = nullptr;
        PF_ColorSwatch* color = nullptr;
        PF_TextControl* density = nullptr;
        PF_RadioButton* clockwise = nullptr;  // 3D layers only, with the next three
        PF_RadioButton* counterClockwise = nullptr;
        PF_CheckBox* backfaces = nullptr;
        PF_CheckBox* boneWarping = nullptr;
        PF_CheckBox* resetZ = nullptr;
    } f3D;
    PF_PopupMenu* fPatchTarget = nullptr;
    std::vector<ListedLayer> fPatchTargets;  // the layers behind the target items, in order
    int fPatchShownChoice = -1;              // the target item checked by the last fill

    struct VectorControls {
        PF_LayoutView* page = nullptr;
        NoiseControls noise;
        PF_CheckBox* shapeOrder = nullptr;
        PF_CheckBox* gapFilling = nullptr;
        PF_CheckBox* legacyCurves = nullptr;
        PF_CheckBox* antialiasing = nullptr;
        PF_PopupMenu* smartWarp = nullptr;
    } fVector;
    std::vector<ListedLayer> fSmartWarpCandidates;  // the layers behind the smart-warp items, in order
    bool fSmartWarpTouched = false;               // the user chose in the menu since the last fill

    // The image layer's toon effect as the Image tab found it.
    bool fToonCaptured = false;
    bool fInitialToonOn = false;
    std::array<int, 7> fInitialToon{};
    ToonValues fToonFilled;  // the controls as filled: what they cannot show reads back otherwise

    std::unique_ptr<LayerDlogTextPage> fTextPage;
    PF_View* fTextView = nullptr;  // owned by the tab view
};
