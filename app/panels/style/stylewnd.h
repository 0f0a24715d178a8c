#pragma once
#include "heldstyle.h"
#include "pf_baseimage.h"
#include "pf_dockingview.h"
#include "pf_rect.h"
#include "zavopanel.h"

#include <array>
#include <functional>
#include <vector>

class M_Brush;
class M_Material3D;
class M_Mesh;
class M_Mesh3D;
class M_Shape;
class M_ShapeStyle;
class M_Style;
class PF_CheckBox;
class PF_ColorSwatch;
class PF_DynamicText;
class PF_LayoutView;
class PF_Menu;
class PF_PadView;
class PF_PopupMenu;
class PF_ShortButton;
class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// The style panel: fill, line, width, brush and shape effects of the selected
// shapes of the drawing layer, of the defaults for new shapes, of a named
// document style or of a 3D layer's material. It floats or docks, and shows a
// simple or an advanced layout, rebuilt whole on every switch. The panel keeps
// no copy of the model: every command writes the document with an undo step.
// Main thread only.
class StyleWnd : public PF_DockingView, public ZavoPanel {
public:
    // The shared swatch menu ("Color Swatches"), made by the first panel and
    // kept for the process; pop-ups only refer to it.
    static PF_Menu* fSwatchMenu;
    // The current swatch picture, 32 bits; empty until one is loaded.
    static PF_BaseImage fPaletteImg;
    // Counts the pictures put into fPaletteImg, so that scaled copies know
    // when they are stale.
    static int sPaletteGeneration;
    // Every live panel: each window's shows the one menu and palette, so a
    // change made in one is drawn in all.
    static std::vector<StyleWnd*> sPanels;
    // How tall the usable area of the screen that shows `window` is; false
    // when no screen is known. Tests replace it.
    static bool (*sScreenHeight)(PF_Wnd* window, int* height);
    // The shape that stands for "new shapes" (made on first use, kept for the process).
    static M_Shape& DefaultShape();

    StyleWnd(PF_Wnd* owner, ZavoDoc* doc);
    ~StyleWnd() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;
    void OnClose() override;
    void Float() override;
    void Dock(PF_Layer* layer, unsigned int followFlags) override;
    void ViewDockStateWillChange() override;
    using PF_View::Refresh;

    // ZavoPanel
    void SetDoc(ZavoDoc* doc, bool binding) override;
    void Refresh(int command) override;
    void Close() override;
    PF_View* View() override { return this; }

    // --- Panel, docking and binding (stylewnd.cpp) ---
    bool CanDock();
    void SetDoc(ZavoDoc* doc);
    ZavoDoc* Doc() const { return fDoc; }

    // --- Layouts (stylewnd_layouts.cpp) ---
    void DoLayoutSimple();
    void DoLayoutAdvanced();

    // --- Target and controls (stylewnd_controls.cpp) ---
    void SetCurShape(M_Shape* shape);
    void UpdateControls();
    void DrawBrush();
    void DeselectBlobShape();

    // --- Swatches (stylewnd_swatches.cpp) ---
    PF_Rect PaletteRect();
    void ShowHideSwatches(bool hide);
    void AddSwatchesToSwatchesMenu(bool select);
    // Draws the palette picture into the panel (the last step of its background).
    void DrawPalette();

    // What the panel edits, for the window and tests.
    M_Shape* CurShape() const { return fCurShape; }
    M_Style* CurStyle() const { return fCurStyle; }
    // The style being edited, once what went since the last drawing is dropped.
    M_Style* EditedStyle();
    M_Brush* CurBrush() const { return fCurBrush; }
    M_Material3D* CurMaterial() const { return fCurMaterial; }
    bool IsColorEditActive() const { return fColorEditActive; }
    bool SwatchesHidden() const { return fHideSwatches; }
    float PaletteScale() const { return fPaletteScale; }
    bool HasCopiedStyle() const { return fCopiedStyle != nullptr; }

    // The controls of the current layout; null while the layout lacks one.
    PF_CheckBox* fAdvancedCheck = nullptr;
    PF_CheckBox* fCheckerCheck = nullptr;
    PF_CheckBox* fFillCheck = nullptr;
    PF_ColorSwatch* fFillSwatch = nullptr;
    PF_CheckBox* fLineCheck = nullptr;
    PF_ColorSwatch* fLineSwatch = nullptr;
    PF_TextControl* fLineWidthText = nullptr;
    PF_CheckBox* fRoundCapsCheck = nullptr;
    PF_PadView* fBrushPad = nullptr;
    PF_PopupMenu* fStyle1Popup = nullptr;
    PF_ShortButton* fResetButton = nullptr;
    PF_ShortButton* fCopyButton = nullptr;
    PF_ShortButton* fPasteButton = nullptr;
    PF_PopupMenu* fSwatchPopup = nullptr;
    PF_PadView* fPalettePad = nullptr;
    PF_PopupMenu* fShapesPopup = nullptr;
    PF_PopupMenu* fStylesPopup = nullptr;
    PF_DynamicText* fTitleText = nullptr;
    PF_TextControl* fNameText = nullptr;
    PF_CheckBox* fFillDefineCheck = nullptr;
    PF_PopupMenu* fFillEffectPopup = nullptr;
    PF_ShortButton* fFillEffectButton = nullptr;
    PF_PopupMenu* fFillEffect2Popup = nullptr;
    PF_ShortButton* fFillEffect2Button = nullptr;
    PF_CheckBox* fLineColDefineCheck = nullptr;
    PF_CheckBox* fLineWidthDefineCheck = nullptr;
    PF_PopupMenu* fStyle2Popup = nullptr;
    PF_PopupMenu* fLineEffectPopup = nullptr;
    PF_ShortButton* fLineEffectButton = nullptr;
    PF_TextControl* fThicknessText = nullptr;
    PF_LayoutView* fLayout = nullptr;  // the panel's only child

private:
    // --- stylewnd.cpp ---
    void SwitchLayout();
    void DropPreviewOfGoneSwatch();
    void DetachSwatchMenu();
    void BindKeys();
    void NameKeyBindings();
    void SeedDefaultShape();
    void RestoreAdvancedMode();
    void RestoreDocumentSwatch();
    void ValidateTarget();
    // The edited style, for a modal dialog to find again while it runs.
    HeldStyle HeldEditedStyle() const;
    void ForceAdvanced(bool on);
    void RefitWindow();

    // --- stylewnd_layouts.cpp ---
    void ResetControlMembers();
    void BeginLayout();
    void EndLayout();
    void AddCommonTail();

    // --- stylewnd_controls.cpp ---
    // Enters what was typed into one of the panel's fields for the target it
    // was typed for, before another target is chosen.
    void EnterTypedText();
    void RefreshFromDocument();
    void RefreshInheritedStylesOfDefaults();
    void FillShapesMenu();
    void FillStylesMenu();
    void FillStylePopup(PF_PopupMenu* popup, int base, M_Style* inherited);
    void BindStyle(M_Style* style);
    void EditNamedStyle(M_Style* style);
    void FreezeDefaultColors();
    void ChooseMaterial();
    void ShowTitle();
    void ShowNoShape();
    void ShowStyle();
    void ShowShapeBlock(bool editFill, bool editLineCol, bool editLineWidth);
    void ShowMaterialBlock();
    void ShowInheritedStyles(bool& editFill, bool& editLineCol, bool& editLineWidth);
    void ShowEffects();
    void ShowNoStyle();
    void RememberEffectIndices();
    void ShowWidth(float fraction);

    // --- stylewnd_commands.cpp ---
    // One of the three effect pop-ups with what belongs to it.
    struct EffectRow {
        PF_PopupMenu* popup;
        int* remembered;                   // the pop-up's index at the last refresh
        M_ShapeStyle* M_Style::*slot;      // the style's effect it shows
        PF_ShortButton* button;            // its "..." settings button
        bool fill;                         // a fill effect (else the line's)
        int settings;                      // the command that opens its settings
    };
    std::array<EffectRow, 3> EffectRows();
    bool HandleRange(PF_Message* message);
    bool HandleEditCommand(PF_Message* message);
    void EditPreamble();
    void Redraw();
    void RefreshPanels();
    void EditedNotice();
    void RecordKeyframe(int channel);
    void SetFill();
    void SetOutline();
    void SetColor(bool fill);
    void BeginColorPreview();
    void EndColorPreview();
    void DropColorPreview();
    void SetLineWidth();
    void StepLineWidth(bool up);
    void SetRoundCaps();
    void SetDefineFlags();
    void SetThickness();
    void ColorPoints(PF_Message* message);
    void ChooseEffect(int command);
    void RemoveEffect();
    void EditEffect(int command);

    // --- stylewnd_styles.cpp ---
    void ChooseShape(int command);
    void ChooseStyle(int command);
    void SetInheritedStyle(int command, bool second);
    void Rename();
    bool AnotherStyleIsNamed(const PF_String& name) const;
    void NewStyle();
    void DeleteStyle();
    void DeleteUnusedStyles();
    void CopyStyle();
    void PasteStyle(PF_Message* message);
    void ResetStyle();
    void EditBrush();
    void ChooseSwatch(int command);
    // The item's picture in the palette and its check mark, the document left
    // as it is; false when nothing new is shown.
    bool ShowSwatch(int command);
    void ChooseCustomSwatch(PF_Message* message);
    void ToggleFactorySwatches();
    void SwitchAdvanced();
    void ClearDefaultReferencesTo(M_Style* style);
    // Points the shape's inherited styles at this document's styles of their keys.
    void FindInheritedStylesAgain(M_Shape* shape) const;
    void ForgetBrush();
    void EditNothing();

    // --- stylewnd_swatches.cpp ---
    void StartPicking(PF_Point where, unsigned int modifiers, int button);
    void Pick(PF_Point where, unsigned int modifiers, int button);
    void CheckSwatchItem(int command);
    bool LoadSwatch(const char* path);
    static bool IsSwatchPictureFile(const char* path);
    static bool IsCustomSwatchName(const PF_String& name);

    // The document's drawing layer and meshes (null when absent).
    ZavoLayer* DrawingLayer() const;
    ZavoLayer* RawCurrentLayer() const;
    M_Mesh* VectorMesh() const;
    M_Mesh3D* Mesh3D() const;
    bool IsAdvanced() const { return fShapesPopup != nullptr; }
    bool EditsRealShape() const;
    // Each selected shape of the vector mesh while a shape is edited.
    void ForEachSelectedShape(const std::function<void(M_Shape*)>& visit);

    ZavoDoc* fDoc = nullptr;
    M_Shape* fCurShape = nullptr;       // not owned
    M_Style* fCurStyle = nullptr;       // not owned
    M_Brush* fCurBrush = nullptr;       // not owned: the brush list's
    M_Material3D* fCurMaterial = nullptr;  // not owned
    bool fBrushPressed = false;
    bool fUndockAdvanced = false;
    bool fStyleHasBrush = false;
    M_Shape* fCopiedShape = nullptr;  // owned
    M_Style* fCopiedStyle = nullptr;  // owned
    int fSwatchItem = -1;
    float fPaletteScale = 1.0f;
    bool fSampling = false;
    bool fColorEditActive = false;
    bool fColorPreviewing = false;       // between the picker's or eyedropper's begin and end
    bool fPickerAnswerDropped = false;   // the document changed under the open picker
    bool fHideSwatches = false;
    int fFillEffectIndex = -1;
    int fFillEffect2Index = -1;
    int fLineEffectIndex = -1;
    PF_BaseImage fScaledPalette;  // fPaletteImg scaled to the palette area, made once per picture and size
    int fScaledGeneration = -1;
};

// The style panel's settings of the line-width arithmetic, shared with tests.
namespace StyleWidth {
// The height widths are fractions of: the document's frame height, at least
// 1 so that a damaged document's 0 or less keeps widths finite; 240 without one.
int FrameHeight(const ZavoDoc* doc);
// The pixel width shown for a stored fraction: round(height x fraction x 100) / 100.
float Displayed(float fraction, int height);
// The typed width kept: unreadable 0.25, then limited to 0.25 .. 256.
float Typed(const char* text, bool* corrected);
// One step of the width keys from the field's text.
float Step(const char* text, bool up);
}  // namespace StyleWidth
