// StyleWnd: what the panel edits (a shape, the defaults for new shapes, a
// named style or a 3D material) and how the controls show it.
#include "stylewnd.h"

#include "apptext.h"
#include "fieldnumber.h"
#include "m_brush.h"
#include "m_mesh.h"
#include "m_mesh3d.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "mainlayer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_lua.h"
#include "pf_menu.h"
#include "pf_padview.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_textcontrol.h"
#include "pf_textalignment.h"
#include "toolscript.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The "None" entry has offset 0, so a menu holds up to 499 names, at offsets 1 to 499. Further
// shapes, materials or styles are left out of it.
constexpr int kMaxMenuEntries = 500;

// Finds the first loaded brush with this name. Null can mean that the style names no brush or that
// its brush is not loaded; BindStyle keeps fStyleHasBrush to tell these apart.
M_Brush* LoadedBrush(const PF_String& name)
{
    if (name.IsEmpty())
        return nullptr;
    for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i) {
        auto* brush = static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
        if (brush && brush->fName == name)
            return brush;
    }
    return nullptr;
}

// Controls that the current layout lacks are null pointers. This helper and the ones after it
// accept that, which spares the callers a test for each control.
void EnableView(PF_View* view, bool enable)
{
    if (view)
        view->Enable(enable);
}

void SetCheck(PF_CheckBox* box, bool value)
{
    if (box)
        box->SetValue(value, true, false);
}

void ClearField(PF_TextControl* field)
{
    if (field)
        field->SetValue("", true, false);
}

void EmptyMenu(PF_Menu* menu)
{
    if (menu)
        menu->RemoveAllItems();
}

// Clears the other entries first, so that a single one stays checked and FirstChecked() gives the
// present choice; ChooseEffect depends on that.
void CheckOnly(PF_PopupMenu* popup, int command)
{
    if (!popup || !popup->Menu())
        return;
    popup->Menu()->UncheckAll();
    popup->Menu()->SetChecked(command, true);
    popup->Refresh();
}

// Compares addresses and never reads through style, so it can also be asked about a style that has
// been deleted. The answer for "not there" is -1, which callers turn into the "None" entry by
// adding 1.
int StyleIndex(const ZavoDoc* doc, const M_Style* style)
{
    for (int i = 0; doc && style && i < doc->CountStyles(); ++i)
        if (doc->Style(i) == style)
            return i;
    return -1;
}


// The layers panel's search field keeps the keyboard while the style panel
// follows the selection the search changes.
bool IsLayersPanelField(PF_View* view)
{
    // The walk goes up through the parents because the field may sit several views deep inside the
    // layers panel.
    if (!view->IsSubClassOf("PF_TextControl"))
        return false;
    for (PF_View* parent = view->Parent(); parent; parent = parent->Parent())
        if (parent->IsSubClassOf("LayerWnd"))
            return true;
    return false;
}

}  // namespace

// --- Width arithmetic ---

int StyleWidth::FrameHeight(const ZavoDoc* doc)
{
    // Never less than 1, because SetLineWidth divides by it. Without a document, 240 stands in for
    // the height.
    return doc ? std::max(1, doc->Height()) : 240;
}

float StyleWidth::Displayed(float fraction, int height)
{
    // Rounds to two decimals, working in double so that the product keeps its precision: a
    // fraction of 0.0017 at height 480 is 0.816 pixels and is shown as 0.82.
    const double pixels = static_cast<double>(height) * static_cast<double>(fraction) * 100.0;
    return static_cast<float>(std::round(pixels) / 100.0);
}

// --- Choosing the target ---

void StyleWnd::BindStyle(M_Style* style)
{
    // Null is accepted and leaves the panel with no style and no brush. The brush name and the
    // loaded brush are kept apart so that DrawBrush can show a brush that is named but not loaded
    // as missing.
    fCurStyle = style;
    const PF_String name = style ? style->fBrushName : PF_String();
    if (fBrushPad)
        fBrushPad->SetToolTip(name.Buffer());
    fCurBrush = LoadedBrush(name);
    fStyleHasBrush = !name.IsEmpty();
}

// A null fCurShape together with a set fCurStyle is how the rest of the panel recognises that a
// named style is being edited, so the shape is cleared before the style is bound.
void StyleWnd::EditNamedStyle(M_Style* style)
{
    fCurShape = nullptr;
    BindStyle(style);
    UpdateControls();
}

// The defaults for new shapes are never animated: their colours keep one key,
// the colour shown at the current layer frame.
void StyleWnd::FreezeDefaultColors()
{
    if (!fDoc)
        return;
    // The document frame is converted to the layer's own frame; with no drawing layer, frame 0 is
    // used.
    ZavoLayer* layer = DrawingLayer();
    const int frame = layer ? layer->DocToLayerFrame(fDoc->CurrentFrame()) : 0;
    M_Style& style = DefaultShape().fMyStyle;
    for (AnimColor* channel : {&style.fFillCol, &style.fLineCol}) {
        // The colour must be read before the keys are cleared. With red at frame 0 and blue at
        // frame 24, a layer standing at frame 24 leaves one key, blue at frame 0, which is also
        // where SetColor writes the defaults.
        const rgb_color colour = channel->GetValue(frame).AsColorStruct();
        channel->Clear(0);
        channel->SetValue(0, colour);
    }
}

// Makes a shape the target, or the defaults when given null or the defaults themselves. One
// exception: null while a named style is edited leaves that style in place.
void StyleWnd::SetCurShape(M_Shape* shape)
{
    gSelectedStyle = nullptr;
    M_Shape* defaults = &DefaultShape();
    M_Shape* last = ZavoGlobals::NewShapeProperties;
    // On the way back to the defaults they take over the look of the shape edited last, so that
    // new shapes continue with it. The copy is skipped if the defaults themselves were edited
    // last.
    if ((!shape || shape == defaults) && last && last != defaults) {
        const PF_String path = fDoc ? fDoc->Path().Buffer() : "";
        defaults->CopyStyleProperties(last, false, false, path.Buffer(), fDoc);
        defaults->SetCurFrame(fDoc ? fDoc->CurrentFrame() : 0, false, kMuteHonoured);
    }
    if (shape && shape != defaults) {
        // The same shape again means no new binding and no update of the controls.
        // RefreshFromDocument sets fCurShape to null beforehand when it needs both.
        if (shape == fCurShape)
            return;
        fCurShape = shape;
    } else if (!shape && !fCurShape && fCurStyle) {
        // gSelectedStyle was cleared at the top and is set again here, so that the next refresh
        // finds the named style still chosen.
        gSelectedStyle = fCurStyle;
        return;
    } else {
        fCurShape = defaults;
        FreezeDefaultColors();
    }
    BindStyle(&fCurShape->fMyStyle);
    // Remembered as the source for the defaults. Once this is the defaults, a further call does
    // not copy the earlier shape over them again.
    ZavoGlobals::NewShapeProperties = fCurShape;
    UpdateControls();
}

// --- The refresh from the document ---

void StyleWnd::RefreshInheritedStylesOfDefaults()
{
    // The defaults are not part of any document, so their pointers to inherited styles are found
    // again by name in the present one. A name with no matching style is emptied together with its
    // pointer; without a document both are.
    M_Shape& defaults = DefaultShape();
    const std::pair<PF_String*, M_Style**> references[] = {
        {&defaults.fInheritedStyleName, &defaults.fInheritedStyle},
        {&defaults.fInheritedStyleName2, &defaults.fInheritedStyle2},
    };
    for (const auto& [name, pointer] : references) {
        if (!fDoc) {
            *name = "";
            *pointer = nullptr;
        } else if (name->IsEmpty()) {
            *pointer = nullptr;
        } else {
            *pointer = fDoc->Style(name->Buffer());
            if (!*pointer)
                *name = "";
        }
    }
}

// Leaves the menu with just its "None" entry at offset 0. RefreshFromDocument adds the names after
// it, counting from 1.
void StyleWnd::FillShapesMenu()
{
    if (!fShapesPopup)
        return;
    PF_Menu* menu = fShapesPopup->Menu();
    EmptyMenu(menu);
    menu->AddItem(AppText("/Windows/Style/None=<None>"), 0, StyleCommand::kNoShape, 0, nullptr);
}

void StyleWnd::RefreshFromDocument()
{
    // The defaults' references are put right first, since the code below may make the defaults the
    // target and show their inherited styles.
    RefreshInheritedStylesOfDefaults();
    // A shape of another layer, or one deleted or undone, is no target; a 3D
    // layer then shows its material over the defaults.
    ValidateTarget();
    PF_Menu* shapes = fShapesPopup ? fShapesPopup->Menu() : nullptr;
    if (M_Mesh3D* mesh = Mesh3D()) {
        // A material is edited on top of a style: SetColor and SetLineWidth do nothing without
        // fCurStyle, so the defaults are bound if none is set.
        if (!fCurStyle)
            SetCurShape(nullptr);
        FillShapesMenu();
        fCurMaterial = nullptr;
        int n = 1;
        for (int i = 0; i < mesh->CountMaterials(); ++i) {
            M_Material3D* material = mesh->Material(i);
            if (shapes && n < kMaxMenuEntries) {
                const char* name = material->name.IsEmpty() ? AppText("/Windows/Style/Default=Default")
                                                            : material->name.Buffer();
                shapes->AddItem(name, 0, StyleCommand::kNoShape + n, 0, nullptr);
                ++n;
            }
            if (!fCurMaterial && material->selected)
                fCurMaterial = material;
        }
    } else if (M_Mesh* mesh = VectorMesh()) {
        FillShapesMenu();
        int n = 1;
        M_Shape* selected = nullptr;
        // Runs from the last shape to the first, so of several selected shapes the one with the
        // highest index becomes the target. Unnamed shapes get no entry and use up no number: with
        // A, an unnamed one and B, B is entry 1 and A entry 2. Code that turns an entry back into
        // a shape must count the same way.
        for (int i = mesh->CountShapes() - 1; i >= 0; --i) {
            M_Shape* shape = mesh->Shape(i);
            if (shapes && !shape->fName.IsEmpty() && n < kMaxMenuEntries) {
                shapes->AddItem(shape->Name(), 0, StyleCommand::kNoShape + n, 0, nullptr);
                ++n;
            }
            if (!selected && shape->fSelected)
                selected = shape;
        }
        if (selected) {
            // Forgetting the shape first gets past the early return in SetCurShape, so the style
            // and the brush are bound again even if the selection did not change.
            fCurShape = nullptr;
            SetCurShape(selected);
        } else if (gSelectedStyle) {
            EditNamedStyle(gSelectedStyle);
        } else {
            SetCurShape(nullptr);
        }
    } else {
        FillShapesMenu();
        SetCurShape(nullptr);
    }
    // Filled after the target is chosen, because the Delete entry and the checked inherited styles
    // depend on it.
    FillStylesMenu();
    M_Shape* shape = fCurShape;
    FillStylePopup(fStyle1Popup, StyleCommand::kNoFirstInheritedStyle, shape ? shape->fInheritedStyle : nullptr);
    FillStylePopup(fStyle2Popup, StyleCommand::kNoSecondInheritedStyle, shape ? shape->fInheritedStyle2 : nullptr);
    // Needed once more although choosing the target may have updated the controls already: the
    // menus have been refilled since, and the checks belong to their new entries.
    UpdateControls();
}

void StyleWnd::FillStylesMenu()
{
    if (!fStylesPopup)
        return;
    PF_Menu* menu = fStylesPopup->Menu();
    EmptyMenu(menu);
    menu->AddItem(AppText("/Windows/Style/New=New"), 0, StyleCommand::kNewStyle, 0, nullptr);
    menu->AddItem(AppText("/Windows/Style/Delete=Delete"), 0, StyleCommand::kDeleteStyle, 0, nullptr);
    menu->AddItem(AppText("/Windows/Style/DeleteUnused=Delete Unused"), 0, StyleCommand::kDeleteUnusedStyles, 0, nullptr);
    menu->AddItem("", 0, 0, 0, nullptr);
    menu->AddItem(AppText("/Windows/Style/None=<None>"), 0, StyleCommand::kNoStyle, 0, nullptr);
    const int count = fDoc ? fDoc->CountStyles() : 0;
    // Style i gets the id kNoStyle + 1 + i, so the order in the document is what links an entry to
    // its style. The menu has to be filled again after styles are added, removed or moved.
    for (int i = 0; i < count && i < kMaxMenuEntries - 1; ++i)
        menu->AddItem(PF_MenuTextForName(fDoc->Style(i)->fName.Buffer()).Buffer(), 0, StyleCommand::kNoStyle + 1 + i, 0, nullptr);
    menu->SetEnabled(StyleCommand::kNewStyle, fDoc != nullptr);
    menu->SetEnabled(StyleCommand::kDeleteUnusedStyles, count > 0);
    // Delete applies to a named style under edit, which means a style is set and no shape is.
    menu->SetEnabled(StyleCommand::kDeleteStyle, !fCurShape && fCurStyle);
}

void StyleWnd::FillStylePopup(PF_PopupMenu* popup, int base, M_Style* inherited)
{
    if (!popup)
        return;
    PF_Menu* menu = popup->Menu();
    EmptyMenu(menu);
    menu->AddItem(AppText("/Windows/Style/None=<None>"), 0, base, 0, nullptr);
    const int count = fDoc ? fDoc->CountStyles() : 0;
    for (int i = 0; i < count && i < kMaxMenuEntries - 1; ++i)
        menu->AddItem(PF_MenuTextForName(fDoc->Style(i)->fName.Buffer()).Buffer(), 0, base + 1 + i, 0, nullptr);
    // The style at index 2 checks base + 3. No shape, no inherited style or one not in the
    // document gives -1, and base + 0 is the "None" entry.
    const int index = fCurShape ? StyleIndex(fDoc, inherited) : -1;
    CheckOnly(popup, base + index + 1);
}

// --- Showing the target ---

void StyleWnd::ShowWidth(float fraction)
{
    // The reverse of the conversion in SetLineWidth: the stored fraction becomes pixels of the
    // present frame height.
    if (fLineWidthText)
        fLineWidthText->SetValue(
            FieldNumberText(StyleWidth::Displayed(fraction, StyleWidth::FrameHeight(fDoc))).Buffer(), true, false);
}

void StyleWnd::ChooseMaterial()
{
    // Starts from no material, so a layer that is not 3D ends with none and the panel shows the
    // shape or style instead.
    fCurMaterial = nullptr;
    M_Mesh3D* mesh = fDoc ? Mesh3D() : nullptr;
    ZavoLayer* drawing = DrawingLayer();
    if (!mesh || !drawing || drawing->LayerType() != LT_3D)
        return;
    if (mesh->CountMaterials() == 0) {
        PF_Lua::PrintError("M_Mesh3D::Material - out of range");
        return;
    }
    // There is no break, so with several materials selected the last of them becomes the target.
    for (int i = 0; i < mesh->CountMaterials(); ++i)
        if (mesh->Material(i)->selected)
            fCurMaterial = mesh->Material(i);
    // With nothing selected, the first material is taken and also marked as selected in the mesh,
    // so later calls find it by the loop above.
    if (!fCurMaterial) {
        fCurMaterial = mesh->Material(0);
        fCurMaterial->selected = true;
    }
}

void StyleWnd::ShowTitle()
{
    if (!fTitleText)
        return;
    const char* title = AppText("/Windows/Style/DefaultsForNewShapes=DEFAULTS (For new shapes)");
    // The material is tested first because a 3D layer has the defaults bound beneath it, and the
    // title would otherwise speak of those.
    if (fCurMaterial)
        title = fCurMaterial->name.IsEmpty() ? AppText("/Windows/Style/Default3DMaterial=Default 3D Material")
                                             : fCurMaterial->name.Buffer();
    else if (EditsRealShape())
        title = AppText("/Windows/Style/SHAPE=SHAPE");
    else if (!fCurShape && fCurStyle)
        title = AppText("/Windows/Style/STYLE=STYLE");
    fTitleText->SetValue(title, true, false);
}

// A field enters its text as it loses the keyboard; the focus is taken while
// the target it was typed for is still the edited one, with its selection.
void StyleWnd::EnterTypedText()
{
    // Starts at the focused view and climbs its parents. The focus is taken away only if this
    // panel is among them, so typing in another panel of the same layer is not disturbed.
    PF_Layer* layer = Layer();
    for (PF_View* view = layer ? layer->FocusView() : nullptr; view; view = view->Parent()) {
        if (view == this) {
            layer->SetFocus(nullptr);
            return;
        }
    }
}

void StyleWnd::UpdateControls()
{
    // The main window calls this on its own, after a script may have deleted
    // what the panel shows. Without a document the defaults stay shown. A
    // named style that went is told apart before the check forgets it: the
    // panel then goes back to the defaults rather than to nothing.
    const bool namedStyleWent = fDoc && !fCurShape && fCurStyle && StyleIndex(fDoc, fCurStyle) < 0;
    // A target that no longer exists must be dropped before anything below reads from it.
    if (fDoc)
        ValidateTarget();
    if (PF_Layer* layer = Layer()) {
        // Focus is taken from the focused field so that its text does not stay behind when the
        // controls are rewritten; the layers panel's field is spared because the user may still be
        // typing in it.
        PF_View* focus = layer->FocusView();
        if (focus && !IsLayersPanelField(focus))
            layer->SetFocus(nullptr);
    }
    SetCheck(fCheckerCheck, ZavoGlobals::SelectedShapeCheckerboard);
    PF_Menu* styles = fStylesPopup ? fStylesPopup->Menu() : nullptr;
    if (fDoc) {
        // The two messages send the panel back to no named style and ask for a refresh. Nothing is
        // shown from here, as the style the controls would describe is gone.
        if (namedStyleWent) {
            SendMessage(StyleCommand::kNoStyle);
            SendMessage(AppMessage::kRefreshPanels);
            return;
        }
        if (styles) {
            styles->SetEnabled(StyleCommand::kNewStyle, true);
            styles->SetEnabled(StyleCommand::kDeleteUnusedStyles, fDoc->CountStyles() > 0);
        }
        // Chosen before the title and the controls are shown, since both give a material
        // precedence over the style.
        ChooseMaterial();
    } else {
        fCurMaterial = nullptr;
        if (styles) {
            styles->SetEnabled(StyleCommand::kNewStyle, false);
            styles->SetEnabled(StyleCommand::kDeleteUnusedStyles, false);
        }
    }
    ShowTitle();
    DrawBrush();
    if (fBrushPad && Layer())
        Layer()->Refresh(fBrushPad->LayerFrame());
    // This order matters for a named style, where both steps run: ShowNoShape switches Copy and
    // Paste off, and ShowStyle then sets them to what the style allows.
    if (!fCurShape)
        ShowNoShape();
    if (fCurStyle)
        ShowStyle();
    else
        ShowNoStyle();
    // Must come last: the entries remembered have to be those just checked, or ChooseEffect would
    // take this update for a choice by the user.
    RememberEffectIndices();
}

// The state for a target that is not a shape. Inherited styles, thickness and the fill and outline
// switches belong to shapes, so their controls are disabled.
void StyleWnd::ShowNoShape()
{
    for (auto [popup, none] : {std::pair{fStyle1Popup, StyleCommand::kNoFirstInheritedStyle},
                               std::pair{fStyle2Popup, StyleCommand::kNoSecondInheritedStyle}}) {
        CheckOnly(popup, none);
        EnableView(popup, false);
    }
    // Ticked although disabled: ShowEffects reads these boxes, and an empty one would switch off
    // the effect pop-ups of a named style.
    for (PF_CheckBox* box : {fFillCheck, fLineCheck}) {
        EnableView(box, false);
        SetCheck(box, true);
    }
    for (PF_View* view : std::initializer_list<PF_View*>{fFillSwatch, fLineSwatch, fLineWidthText, fRoundCapsCheck})
        EnableView(view, true);
    EnableView(fThicknessText, false);
    ClearField(fThicknessText);
    EnableView(fCopyButton, false);
    EnableView(fPasteButton, false);
}

void StyleWnd::ShowStyle()
{
    M_Style* style = fCurStyle;
    if (IsAdvanced()) {
        // The defaults for new shapes have no name to edit; real shapes and named styles do.
        EnableView(fNameText, fCurShape != &DefaultShape());
        SetCheck(fFillDefineCheck, style->fDefineFillCol);
        SetCheck(fLineColDefineCheck, style->fDefineLineCol);
        SetCheck(fLineWidthDefineCheck, style->fDefineLineWidth);
    }
    // A material replaces the style's colours and width in the controls. It has no caps setting
    // here, so that box is disabled.
    if (fCurMaterial) {
        if (fFillSwatch)
            fFillSwatch->SetValue(fCurMaterial->color, true, false);
        if (fLineSwatch)
            fLineSwatch->SetValue(fCurMaterial->edgeColor, true, false);
        ShowWidth(fCurMaterial->edgeWidth);
        EnableView(fRoundCapsCheck, false);
    } else {
        if (fFillSwatch)
            fFillSwatch->SetValue(style->fFillCol.value, true, false);
        if (fLineSwatch)
            fLineSwatch->SetValue(style->fLineCol.value, true, false);
        ShowWidth(style->fLineWidth);
        EnableView(fRoundCapsCheck, true);
        SetCheck(fRoundCapsCheck, style->fLineCaps == 1);
    }
    if (fCurShape) {
        if (PF_Menu* styles = fStylesPopup ? fStylesPopup->Menu() : nullptr)
            styles->SetEnabled(StyleCommand::kDeleteStyle, false);
        if (fNameText)
            fNameText->SetValue(fCurShape->Name(), true, false);
        // The flags start as editable and are lowered only by ShowInheritedStyles in the advanced
        // layout, so elsewhere an inherited style does not lock a control.
        bool editFill = true, editLineCol = true, editLineWidth = true;
        ShowInheritedStyles(editFill, editLineCol, editLineWidth);
        if (fCurMaterial)
            ShowMaterialBlock();
        else
            ShowShapeBlock(editFill, editLineCol, editLineWidth);
        if (!fCurMaterial) {
            EnableView(fStyle1Popup, true);
            EnableView(fStyle2Popup, true);
        }
    } else {
        if (PF_Menu* styles = fStylesPopup ? fStylesPopup->Menu() : nullptr)
            styles->SetEnabled(StyleCommand::kDeleteStyle, true);
        if (fNameText)
            fNameText->SetValue(style->fName.Buffer(), true, false);
        // A named style may define or leave open each of the three properties, so these boxes are
        // free. For a shape they depend on its inherited styles.
        for (PF_CheckBox* box : {fFillDefineCheck, fLineColDefineCheck, fLineWidthDefineCheck})
            EnableView(box, true);
    }
    // ShowMaterialBlock has already disabled the effect controls, and running ShowEffects would
    // enable them again from the style behind the material.
    if (!fCurMaterial)
        ShowEffects();
    EnableView(fCopyButton, fDoc != nullptr);
    // Paste needs a document and something copied earlier, be it a shape or a style.
    EnableView(fPasteButton, fDoc && (fCopiedShape || fCopiedStyle));
}

// A property is editable unless an inherited style defines it and the shape's
// own style does not override it.
void StyleWnd::ShowInheritedStyles(bool& editFill, bool& editLineCol, bool& editLineWidth)
{
    M_Style* first = fCurShape->fInheritedStyle;
    M_Style* second = fCurShape->fInheritedStyle2;
    // An inherited style at index 2 checks entry 3; one that StyleIndex does not find gives -1 and
    // so ends on the "None" entry.
    CheckOnly(fStyle1Popup,
              first ? StyleCommand::kNoFirstInheritedStyle + StyleIndex(fDoc, first) + 1
                    : StyleCommand::kNoFirstInheritedStyle);
    CheckOnly(fStyle2Popup,
              second ? StyleCommand::kNoSecondInheritedStyle + StyleIndex(fDoc, second) + 1
                     : StyleCommand::kNoSecondInheritedStyle);
    if (!IsAdvanced())
        return;
    const M_Style& own = fCurShape->fMyStyle;
    auto inherited = [&](bool M_Style::*flag) {
        return (first && first->*flag) || (second && second->*flag);
    };
    // Pairs each define flag with the result it decides and with its box, so the three properties
    // follow one rule.
    const struct {
        bool M_Style::*flag;
        bool* editable;
        PF_CheckBox* box;
    } properties[] = {
        {&M_Style::fDefineFillCol, &editFill, fFillDefineCheck},
        {&M_Style::fDefineLineCol, &editLineCol, fLineColDefineCheck},
        {&M_Style::fDefineLineWidth, &editLineWidth, fLineWidthDefineCheck},
    };
    // If an inherited style defines the fill colour and the shape's own flag is off, editFill
    // becomes false and the box is enabled. Ticking it lets the shape override, and editFill
    // becomes true. With nothing inherited the property is editable and the box is disabled, as
    // there is nothing to override.
    for (const auto& property : properties) {
        *property.editable = !inherited(property.flag) || own.*property.flag;
        EnableView(property.box, inherited(property.flag));
    }
}

void StyleWnd::ShowShapeBlock(bool editFill, bool editLineCol, bool editLineWidth)
{
    // The defaults have no fill or outline switch of their own: the boxes are shown ticked and
    // locked while the colours and the width stay open.
    if (fCurShape == &DefaultShape()) {
        EnableView(fFillCheck, false);
        SetCheck(fFillCheck, true);
        EnableView(fFillSwatch, true);
        EnableView(fLineCheck, false);
        SetCheck(fLineCheck, true);
        EnableView(fLineSwatch, true);
        EnableView(fLineWidthText, true);
    } else {
        const M_Shape& shape = *fCurShape;
        EnableView(fFillCheck, shape.fFillAllowed);
        SetCheck(fFillCheck, shape.fHasFill);
        // A colour can be edited if no inherited style holds it and the shape really has that fill
        // or outline. The line controls below follow the same pattern.
        EnableView(fFillSwatch, editFill && shape.fHasFill);
        EnableView(fLineCheck, true);
        SetCheck(fLineCheck, shape.fHasOutline);
        EnableView(fLineSwatch, editLineCol && shape.fHasOutline);
        EnableView(fLineWidthText, editLineWidth && shape.fHasOutline);
    }
    EnableView(fRoundCapsCheck, true);
    ZavoLayer* layer = DrawingLayer();
    // Thickness applies to vector layers whose f3DMode is neither 0 nor 2. The layer type is
    // tested first because the casts to MeshLayer are valid only after it.
    const bool thick = layer && layer->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(layer)->f3DMode != 0 &&
                       static_cast<MeshLayer*>(layer)->f3DMode != 2;
    EnableView(fThicknessText, thick);
    if (!fThicknessText)
        return;
    if (thick)
        fThicknessText->SetValue(fCurShape->f3DThickness.value, true, false);
    else
        ClearField(fThicknessText);
}

void StyleWnd::ShowMaterialBlock()
{
    EnableView(fFillCheck, false);
    SetCheck(fFillCheck, true);
    EnableView(fFillSwatch, true);
    EnableView(fLineCheck, true);
    bool edges = fCurMaterial->drawEdges;
    M_Mesh3D* mesh = Mesh3D();
    // For material 0 the box stands for three layer options and is ticked if any of them is on.
    // With crease edges alone switched on it shows a tick, and unticking it makes SetOutline clear
    // all three.
    if (mesh && mesh->CountMaterials() > 0 && mesh->Material(0) == fCurMaterial) {
        const Mesh3DOptions& options = static_cast<Mesh3DLayer*>(RawCurrentLayer())->f3DOptions;
        edges = options.fSilhouetteEdges || options.fMaterialEdges || options.fCreaseEdges;
    }
    SetCheck(fLineCheck, edges);
    EnableView(fLineSwatch, true);
    EnableView(fLineWidthText, true);
    EnableView(fRoundCapsCheck, false);
    EnableView(fThicknessText, false);
    ClearField(fThicknessText);
    // The effects belong to styles, so their pop-ups are set to plain and locked while a material
    // is shown.
    for (PF_PopupMenu* popup : {fFillEffectPopup, fFillEffect2Popup, fLineEffectPopup}) {
        CheckOnly(popup, kShapeStyleCommandPlain);
        EnableView(popup, false);
    }
    for (PF_ShortButton* button : {fFillEffectButton, fFillEffect2Button, fLineEffectButton})
        EnableView(button, false);
    EnableView(fStyle1Popup, false);
    EnableView(fStyle2Popup, false);
}

void StyleWnd::ShowEffects()
{
    // Reads the boxes rather than the shape, so it must run after they have been set. A layout
    // without a box counts as ticked, and the effects stay available.
    const bool fill = !fFillCheck || fFillCheck->Value();
    const bool line = !fLineCheck || fLineCheck->Value();
    for (const EffectRow& row : EffectRows()) {
        if (!row.popup)
            continue;
        const M_ShapeStyle* effect = fCurStyle->*row.slot;
        const bool on = row.fill ? fill : line;
        // The entry's id is the base plus the effect's StyleID(), the numbering from which a
        // chosen entry comes back to ChooseEffect.
        CheckOnly(row.popup, effect ? kShapeStyleCommandBase + effect->StyleID() : kShapeStyleCommandPlain);
        // The settings button needs an effect to open as well as a fill or outline that is on; the
        // pop-up needs just the latter, so that a first effect can be chosen.
        EnableView(row.button, effect && on);
        EnableView(row.popup, on);
    }
}

// The state with no style bound. The controls show neutral values, with the program's global fill
// and line colours in the swatches.
void StyleWnd::ShowNoStyle()
{
    if (IsAdvanced()) {
        if (PF_Menu* styles = fStylesPopup->Menu())
            styles->SetEnabled(StyleCommand::kDeleteStyle, false);
        EnableView(fNameText, false);
        ClearField(fNameText);
        for (PF_CheckBox* box : {fFillDefineCheck, fLineColDefineCheck, fLineWidthDefineCheck}) {
            SetCheck(box, false);
            EnableView(box, false);
        }
    }
    if (fFillSwatch)
        fFillSwatch->SetValue(ZavoGlobals::FillCol, true, false);
    if (fLineSwatch)
        fLineSwatch->SetValue(ZavoGlobals::LineCol, true, false);
    if (fLineWidthText)
        fLineWidthText->SetValue("1", true, false);
    SetCheck(fRoundCapsCheck, true);
    if (IsAdvanced()) {
        for (PF_PopupMenu* popup : {fFillEffectPopup, fFillEffect2Popup, fLineEffectPopup}) {
            CheckOnly(popup, kShapeStyleCommandPlain);
            EnableView(popup, false);
        }
        for (PF_ShortButton* button : {fFillEffectButton, fFillEffect2Button, fLineEffectButton})
            EnableView(button, false);
    }
    EnableView(fCopyButton, false);
    EnableView(fPasteButton, false);
}

// Stores what each pop-up shows now. The pop-ups share their command ids, so the difference from
// these values is the one sign of which pop-up the user changed.
void StyleWnd::RememberEffectIndices()
{
    for (const EffectRow& row : EffectRows())
        if (row.popup && row.popup->Menu())
            *row.remembered = row.popup->Menu()->FirstChecked();
}

// --- The brush swatch ---

void StyleWnd::DrawBrush()
{
    PF_Graphics* graphics = fBrushPad ? ViewGraphics() : nullptr;
    if (!graphics)
        return;
    const PF_Rect pad = fBrushPad->LayerFrame();
    const PF_Rect panel = LayerFrame();
    // The drawing goes through the panel's graphics, while both frames are in layer coordinates.
    // Subtracting the panel's corner converts them: a pad at 110 in a panel at 100 is drawn at 10.
    const PF_Rect r(pad.left - panel.left, pad.top - panel.top, pad.right - panel.left, pad.bottom - panel.top);
    graphics->SetColor(PF_ColorOps::TextBackground);
    graphics->FillRect(r);
    PF_BaseImage* thumbnail = fCurBrush ? fCurBrush->Thumbnail() : nullptr;
    if (thumbnail && thumbnail->fPixels) {
        // The edges of the rectangle are inclusive, hence the + 1: from 10 to 49 is 40 pixels
        // wide.
        graphics->StretchBlitAlpha(thumbnail, static_cast<float>(r.left), static_cast<float>(r.top),
                                   static_cast<float>(r.right - r.left + 1), static_cast<float>(r.bottom - r.top + 1),
                                   true, false);
    } else if (!fCurBrush) {
        // Without a brush, two lines of text meet at mid. A name whose brush is not loaded reads
        // "Missing Brush" in the small font, no name reads "No Brush" in bold. A loaded brush
        // without a thumbnail gets neither text nor picture.
        PF_Font* font = fStyleHasBrush ? PF_App::gRegularSmallFont : PF_App::gBoldFont;
        graphics->SetColor(PF_ColorOps::Black);
        graphics->fFont = font;
        const int h = font ? font->LineToLineHeight() : 12;
        const int mid = r.top + (r.right - r.left + 1) / 2;
        const char* first = fStyleHasBrush ? AppText("/Windows/Style/Missing=Missing")
                                           : AppText("/Windows/Style/NoBrush1=No");
        graphics->DrawString(first, PF_Rect(r.left, mid - h + 1, r.right, mid), TEXT_CENTER, TEXT_CENTER);
        graphics->DrawString(AppText("/Windows/Style/NoBrush2=Brush"), PF_Rect(r.left, mid + 1, r.right, mid + h),
                             TEXT_CENTER, TEXT_CENTER);
    }
    // A shape without an outline does not use its brush, so the swatch is covered by a
    // half-transparent layer: alpha 128 of 255.
    if (EditsRealShape() && !fCurShape->fHasOutline) {
        rgb_color dim = PF_ColorOps::DisabledTextBackground;
        dim.a = 128;
        graphics->SetColor(dim);
        graphics->FillRect(r);
    }
    // The frame comes last so that neither the thumbnail nor the dimming covers it.
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->DrawLine(r.left, r.top, r.right, r.top);
    graphics->DrawLine(r.left, r.bottom, r.right, r.bottom);
    graphics->DrawLine(r.left, r.top, r.left, r.bottom);
    graphics->DrawLine(r.right, r.top, r.right, r.bottom);
}

// The brush tool leaves its last shape selected; a panel action that follows
// is meant for the defaults, with the values the user just chose.
void StyleWnd::DeselectBlobShape()
{
    // Does nothing unless the owner is the main window and its current tool is the brush tool.
    // Callers must test fCurStyle again afterwards, since the target may have changed.
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    MainLayer* main = window ? window->fMainLayer : nullptr;
    if (!main || !main->fCurTool || main->fCurTool->fTableName != "PF_Brush")
        return;
    M_Mesh* mesh = fDoc ? VectorMesh() : nullptr;
    if (!mesh)
        return;
    // The selection is cleared on every shape, but the target moves to the defaults only if
    // something had been selected; otherwise it is left as it was.
    bool anySelected = false;
    for (int i = 0; i < mesh->CountShapes(); ++i) {
        anySelected = anySelected || mesh->Shape(i)->fSelected;
        mesh->Shape(i)->fSelected = false;
    }
    if (!anySelected)
        return;
    // These must be read before SetCurShape and the refresh, both of which write the controls from
    // the target and would lose what the user just entered.
    const rgb_color fill = fFillSwatch ? fFillSwatch->Value() : rgb_color{};
    const rgb_color line = fLineSwatch ? fLineSwatch->Value() : rgb_color{};
    const PF_String width = fLineWidthText ? fLineWidthText->Value() : "";
    const bool round = fRoundCapsCheck && fRoundCapsCheck->Value();
    SetCurShape(&DefaultShape());
    SendMessage(AppMessage::kRedrawViews);
    PF_Message refresh(AppMessage::kRefreshPanels);
    // Called directly rather than sent, so the handler has returned before the values below are
    // put back and does not overwrite them.
    OwnerWindow()->HandleMessage(&refresh);
    if (fFillSwatch)
        fFillSwatch->SetValue(fill, true, false);
    if (fLineSwatch)
        fLineSwatch->SetValue(line, true, false);
    if (fLineWidthText)
        fLineWidthText->SetValue(width.Buffer(), true, false);
    // The four values are back in the controls now, so a caller such as SetRoundCaps that reads
    // its box after this call still gets the user's choice.
    if (fRoundCapsCheck)
        fRoundCapsCheck->SetValue(round, true, false);
}
