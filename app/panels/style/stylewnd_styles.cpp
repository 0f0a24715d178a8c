// StyleWnd: choosing what is edited and managing styles as objects: the
// Shapes and Styles menus, inherited styles, named styles, the style
// clipboard, reset, the brush settings, the swatch menu and the layout switch.
#include "stylewnd.h"

#include "apptext.h"
#include "brushdlog.h"
#include "m_brush.h"
#include "m_mesh.h"
#include "m_mesh3d.h"
#include "m_shape.h"
#include "m_style.h"
#include "pf_alert.h"
#include "pf_deletionwatch.h"
#include "pf_dialog.h"
#include "zavocommands.h"
#include "zavolayer.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_checkbox.h"
#include "pf_imageio.h"
#include "pf_layer.h"
#include "pf_lua.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_padview.h"
#include "pf_pathlist.h"
#include "pf_popupmenu.h"
#include "pf_textcontrol.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Decides what the panel edits (a shape, a 3D material, a named style, the defaults or nothing)
// and carries out the commands that act on it. The target lives in fCurShape, fCurStyle,
// fCurMaterial and fCurBrush, and the methods branch on which of them is set. A typical command
// first enters text still being typed, then prepares for the edit, changes the model, and last
// updates the controls and redraws. Creating a style chains copying, adding, choosing and pasting.
// Where a dialog or alert runs, the panel may be gone afterwards, so a deletion watch is asked
// before its members are used again.
PF_String WithoutQuotes(const char* text)
{
    std::string cleaned;
    // A null text reads as empty. Double quotes are dropped wherever they stand, so a"b becomes
    // ab.
    for (const char* c = text ? text : ""; *c; ++c)
        if (*c != '"')
            cleaned.push_back(*c);
    return PF_String(cleaned.c_str());
}

// Joins the translated word for a style and the number with a space, for example "Style 3". The
// name may already be taken, so callers raise the number until it is free.
PF_String NumberedStyleName(int number)
{
    return PF_String((std::string(AppText("/Windows/Style/Style=Style")) + " " + std::to_string(number)).c_str());
}

// Without a document this gives an empty string, so callers can pass its buffer on without a check
// of their own.
PF_String DocumentPath(const ZavoDoc* doc)
{
    return doc ? PF_String(doc->Path().Buffer()) : PF_String();
}

}  // namespace

// Clears just what the panel remembers of a brush. The brush stored in the edited style is left
// alone.
void StyleWnd::ForgetBrush()
{
    fCurBrush = nullptr;
    fStyleHasBrush = false;
    if (fBrushPad)
        fBrushPad->SetToolTip("");
}

// --- Shapes and materials ---

void StyleWnd::ChooseShape(int command)
{
    // The item's text first: a name entered below may renumber the menu.
    const PF_String text =
        command != StyleCommand::kNoShape && fShapesPopup ? fShapesPopup->Menu()->ItemLabel(command) : PF_String();
    // Typed text is entered before the mesh is looked up and its selection cleared, so it still
    // goes to the target that was current while the user typed.
    EnterTypedText();
    M_Mesh* mesh = VectorMesh();
    M_Mesh3D* mesh3D = Mesh3D();
    if (mesh) {
        // The selection is cleared before the search. If no shape carries the chosen name, nothing
        // is left selected and the current shape stays as it was.
        for (int i = 0; i < mesh->CountShapes(); ++i)
            mesh->Shape(i)->fSelected = false;
        if (command == StyleCommand::kNoShape) {
            SetCurShape(&DefaultShape());
        } else if (IsAdvanced()) {
            for (int i = 0; i < mesh->CountShapes(); ++i) {
                // Shapes are matched by name and the search stops at the first hit, so of two
                // shapes with the same name the one with the lower index is chosen.
                M_Shape* shape = mesh->Shape(i);
                if (shape->fName == text) {
                    shape->fSelected = true;
                    SetCurShape(shape);
                    break;
                }
            }
        }
    } else if (mesh3D) {
        for (int i = 0; i < mesh3D->CountMaterials(); ++i)
            mesh3D->Material(i)->selected = false;
        // A 3D mesh has no default shape to fall back on here, so choosing none selects material 0
        // instead.
        if (command == StyleCommand::kNoShape) {
            fCurMaterial = nullptr;
            // With no materials there is no index 0 to read: the error is printed and the current
            // material stays null.
            if (mesh3D->CountMaterials() == 0) {
                PF_Lua::PrintError("M_Mesh3D::Material - out of range");
            } else {
                fCurMaterial = mesh3D->Material(0);
                fCurMaterial->selected = true;
            }
        } else if (IsAdvanced()) {
            for (int i = 0; i < mesh3D->CountMaterials(); ++i) {
                M_Material3D* material = mesh3D->Material(i);
                if (material->name == text) {
                    material->selected = true;
                    fCurMaterial = material;
                    break;
                }
            }
        }
    } else {
        return;
    }
    Redraw();
    RefreshPanels();
}

// --- Named styles ---

// After a style went the panel edits nothing until the next refresh; the
// defaults took the last shape's style on the way.
void StyleWnd::EditNothing()
{
    gSelectedStyle = nullptr;
    ForgetBrush();
    SetCurShape(&DefaultShape());
    // Cleared after SetCurShape, so nothing it bound remains the target. UpdateControls then runs
    // with no shape, style or brush.
    fCurStyle = nullptr;
    fCurShape = nullptr;
    fCurBrush = nullptr;
    UpdateControls();
}

// Makes a named style the target, or the default shape when none is chosen. Shapes are deselected
// first, so a later edit of the style does not also reach shapes picked earlier.
void StyleWnd::ChooseStyle(int command)
{
    EnterTypedText();
    if (!fDoc)
        return;
    if (M_Mesh* mesh = VectorMesh()) {
        for (int i = 0; i < mesh->CountShapes(); ++i)
            mesh->Shape(i)->fSelected = false;
        Redraw();
    }
    // Style commands follow kNoStyle directly: kNoStyle + 1 gives index 0 and kNoStyle + 3 gives
    // index 2.
    const int index = command - StyleCommand::kNoStyle - 1;
    // A command without a style behind it, such as one past the end of the list, is treated like
    // the choice of none.
    if (command == StyleCommand::kNoStyle || index < 0 || index >= fDoc->CountStyles() || !fDoc->Style(index)) {
        SetCurShape(&DefaultShape());
    } else {
        M_Style* style = fDoc->Style(index);
        gSelectedStyle = style;
        EditNamedStyle(style);
    }
    RefreshPanels();
}

// Sets one of the two inherited styles of the current shape and copies the choice to the other
// selected shapes of a vector layer.
void StyleWnd::SetInheritedStyle(int command, bool second)
{
    if (!fDoc || !DrawingLayer() || !fCurShape)
        return;
    EditPreamble();
    DeselectBlobShape();
    // Asked a second time because the two calls above may have changed the target. The references
    // below must be bound to the shape that is current now.
    if (!fCurShape)
        return;
    const int none = second ? StyleCommand::kNoSecondInheritedStyle : StyleCommand::kNoFirstInheritedStyle;
    // Pointer and key are references into the current shape, so the assignments below change the
    // shape directly.
    M_Style*& pointer = second ? fCurShape->fInheritedStyle2 : fCurShape->fInheritedStyle;
    PF_String& name = second ? fCurShape->fInheritedStyleName2 : fCurShape->fInheritedStyleName;
    const int index = command - none - 1;
    // Both parts are emptied first. Choosing none, or an index past the last style, therefore
    // leaves the shape without an inherited style in this slot.
    pointer = nullptr;
    name = "";
    if (command != none && index < fDoc->CountStyles()) {
        pointer = fDoc->Style(index);
        // The key is the style's fUUID, not the name the user sees. FindInheritedStylesAgain later
        // uses it to find the pointer again.
        if (pointer)
            name = pointer->fUUID;
    }
    if (DrawingLayer()->LayerType() == LT_VECTOR) {
        // Values are copied out of the references, so the loop does not read from a slot it may
        // also be writing.
        M_Style* chosen = pointer;
        const PF_String chosenName = name;
        ForEachSelectedShape([&](M_Shape* shape) {
            (second ? shape->fInheritedStyle2 : shape->fInheritedStyle) = chosen;
            (second ? shape->fInheritedStyleName2 : shape->fInheritedStyleName) = chosenName;
        });
    }
    UpdateControls();
    Redraw();
}

// Renames the shape or the named style being edited. Shape names may repeat, while a style name
// must be unique among the document's styles. Quotes are removed in both cases, and the field is
// then set to the name really stored.
void StyleWnd::Rename()
{
    if (!fDoc || !IsAdvanced() || !fNameText)
        return;
    const PF_String text = WithoutQuotes(fNameText->Value());
    if (fCurShape) {
        // The default shape keeps its name.
        if (fCurShape == &DefaultShape())
            return;
        EditPreamble();
        fCurShape->fName = text;
        fNameText->SetValue(text.Buffer(), true, false);
        RefreshPanels();
    } else if (fCurStyle) {
        PF_String name = text;
        if (name.IsEmpty()) {
            // An empty name is replaced by a numbered one, starting at the number of styles. With
            // three styles "Style 3" is tried first, then "Style 4" if another style has it. The
            // edited style itself does not count, so it may get its old name back.
            int number = fDoc->CountStyles();
            while (AnotherStyleIsNamed(name = NumberedStyleName(number)))
                ++number;
        } else if (AnotherStyleIsNamed(name)) {
            // References by name would then lead to either style.
            PF_Beep();
            // A refused name puts the old one back in the field. This happens before the document
            // is marked dirty or undo is prepared, so nothing else changes.
            fNameText->SetValue(fCurStyle->fName.Buffer(), true, false);
            return;
        }
        fDoc->SetDirty();
        fDoc->PrepUndo(nullptr, DrawingLayer(), false);
        // The old name is kept before it is overwritten, because the document needs both to update
        // what refers to it.
        const PF_String oldName = fCurStyle->fName;
        fCurStyle->fName = name;
        fDoc->RenameStyle(oldName.Buffer(), name.Buffer(), nullptr);
        fNameText->SetValue(name.Buffer(), true, false);
        RefreshPanels();
    }
}

// Compares styles by pointer to leave out the edited one, so entering its own name again is not
// taken for a duplicate. Needs a document.
bool StyleWnd::AnotherStyleIsNamed(const PF_String& name) const
{
    for (int i = 0; i < fDoc->CountStyles(); ++i)
        if (fDoc->Style(i) != fCurStyle && fDoc->Style(i)->fName == name)
            return true;
    return false;
}

// Creates a style with the look of what is being edited. The look is copied before the target
// changes, and pasted once the new style has become the target.
void StyleWnd::NewStyle()
{
    if (!fDoc || !IsAdvanced())
        return;
    SendMessage(StyleCommand::kCopyStyle);
    EditPreamble();
    auto* style = new M_Style(fDoc->CurrentFrame());
    style->fLineWidth = ZavoGlobals::LineWidth;
    int number = fDoc->CountStyles() + 1;
    // Counting up from one past the number of styles skips names in use. With two styles called
    // "Style 1" and "Style 3", "Style 3" is tried and taken, so the new one becomes "Style 4".
    while (fDoc->Style(NumberedStyleName(number).Buffer()))
        ++number;
    style->fName = NumberedStyleName(number);
    fDoc->AddStyle(style);
    // A real shape whose first inherited slot is free gets the new style there. If the slot is
    // taken, it is not overwritten and the style is just selected.
    if (EditsRealShape() && !fCurShape->fInheritedStyle) {
        fCurShape->fInheritedStyle = style;
        fCurShape->fInheritedStyleName = style->fUUID;
    } else {
        gSelectedStyle = style;
    }
    RefreshPanels();
    // Chosen here rather than by its pop-up command: past the pop-up's entries
    // that number belongs to the inherited-style pop-up.
    ChooseStyle(StyleCommand::kNoStyle + fDoc->CountStyles());
    PF_Message paste(StyleCommand::kPasteStyle);
    // Undo was already prepared before the style was added. Skipping it here keeps creation and
    // paste together as one step.
    paste.Set("skipUndo", true);
    SendMessage(&paste);
    // Set after the paste, which copies a whole style over this one and could bring in cleared
    // flags.
    style->fDefineFillCol = style->fDefineLineCol = style->fDefineLineWidth = true;
    UpdateControls();
    Redraw();
    // The name field gets the focus, so the user can replace the numbered name by typing.
    if (fNameText)
        if (PF_Layer* layer = fNameText->Layer())
            layer->SetFocus(fNameText);
}

// Must run before the style is deleted, or the defaults would keep a dangling pointer. The key
// goes with the pointer, since a key left behind could be looked up again.
void StyleWnd::ClearDefaultReferencesTo(M_Style* style)
{
    M_Shape& defaults = DefaultShape();
    if (defaults.fInheritedStyle == style) {
        defaults.fInheritedStyle = nullptr;
        defaults.fInheritedStyleName = "";
    }
    if (defaults.fInheritedStyle2 == style) {
        defaults.fInheritedStyle2 = nullptr;
        defaults.fInheritedStyleName2 = "";
    }
}

void StyleWnd::DeleteStyle()
{
    EnterTypedText();
    // Works on a named style alone: while a shape is being edited, fCurStyle is not something to
    // delete from the document.
    if (!fDoc || !IsAdvanced() || fCurShape || !fCurStyle)
        return;
    // Kept in a local because EditNothing clears fCurStyle. The panel lets go of the style before
    // it leaves the document and is freed.
    M_Style* style = fCurStyle;
    ClearDefaultReferencesTo(style);
    EditNothing();
    EditPreamble();
    fDoc->RemoveStyle(style, nullptr);
    // RemoveStyle takes the style out of the document without freeing it, so the deletion falls to
    // this method.
    delete style;
    RefreshPanels();
    Redraw();
}

void StyleWnd::DeleteUnusedStyles()
{
    EnterTypedText();
    if (!fDoc || !IsAdvanced())
        return;
    EditPreamble();
    // Counts down so that a removal does not shift styles still to be visited. Removing index 3 of
    // five moves index 4 to 3, and that one has already been handled.
    for (int i = fDoc->CountStyles() - 1; i >= 0; --i) {
        M_Style* style = fDoc->Style(i);
        ClearDefaultReferencesTo(style);
        if (!fDoc->IsStyleUsed(style, nullptr)) {
            fDoc->RemoveStyle(style, nullptr);
            delete style;
        }
    }
    EditNothing();
    RefreshPanels();
}

// --- The style clipboard ---

void StyleWnd::CopyStyle()
{
    EnterTypedText();
    const PF_String path = DocumentPath(fDoc);
    // The clipboard belongs to the panel. Both halves are freed and set to null first, so copying
    // with no target leaves it empty instead of holding an older look.
    delete fCopiedShape;
    fCopiedShape = nullptr;
    delete fCopiedStyle;
    fCopiedStyle = nullptr;
    // The two halves are filled independently: if both a shape and a style are current, both are
    // kept and a later paste can use either.
    if (fCurShape) {
        fCopiedShape = new M_Shape(0);
        fCopiedShape->CopyStyleProperties(fCurShape, false, false, path.Buffer(), fDoc);
    }
    if (fCurStyle)
        fCopiedStyle = new M_Style(*fCurStyle);
}

// Replaces both inherited pointers with what this document finds for the stored keys. Without a
// document, or with an empty key, the pointer becomes null. The keys themselves stay unchanged.
void StyleWnd::FindInheritedStylesAgain(M_Shape* shape) const
{
    auto find = [this](const PF_String& key) {
        return fDoc && !key.IsEmpty() ? fDoc->Style(key.Buffer()) : nullptr;
    };
    shape->fInheritedStyle = find(shape->fInheritedStyleName);
    shape->fInheritedStyle2 = find(shape->fInheritedStyleName2);
}

void StyleWnd::PasteStyle(PF_Message* message)
{
    EnterTypedText();
    // A half of the clipboard can be pasted just onto a target of its own kind. If neither fits,
    // the method leaves before the document is marked dirty.
    const bool shapePaste = fCurShape && fCopiedShape;
    const bool stylePaste = fCurStyle && fCopiedStyle;
    if (!shapePaste && !stylePaste)
        return;
    const PF_String path = DocumentPath(fDoc);
    if (fDoc) {
        fDoc->SetDirty();
        if (!message->HasKey("skipUndo"))
            fDoc->PrepUndo(nullptr, DrawingLayer(), false);
    }
    ZavoLayer* drawing = DrawingLayer();
    // The copy may name styles deleted since, or another document's: the
    // references are found again in this document by their keys.
    if (drawing && drawing->LayerType() == LT_VECTOR && shapePaste)
        ForEachSelectedShape([&](M_Shape* shape) {
            shape->CopyStyleProperties(fCopiedShape, false, false, path.Buffer(), fDoc);
            FindInheritedStylesAgain(shape);
        });
    if (stylePaste) {
        // The copy overwrites everything, including name and fUUID. Both are put back so the style
        // keeps its identity, and shapes that inherit it by key still find it.
        const PF_String name = fCurStyle->fName, uuid = fCurStyle->fUUID;
        fCurStyle->Copy(*fCopiedStyle);
        fCurStyle->fName = name;
        fCurStyle->fUUID = uuid;
        // The brush is brought up to date after the copy and before the panel binds to the style
        // again.
        fCurStyle->UpdateBrush(false);
        BindStyle(fCurStyle);
    } else if (!fCurStyle) {
        ForgetBrush();
    }
    UpdateControls();
    Redraw();
}

// Resets one of three targets: the defaults, a named style, or the current shape together with the
// selected ones. Only the last uses the layer's current frame; the others reset at frame 0.
void StyleWnd::ResetStyle()
{
    EnterTypedText();
    // Flags, pointers and keys are cleared together, so the shape neither overrides nor inherits
    // anything afterwards.
    auto clearReferences = [](M_Shape* shape) {
        M_Style& own = shape->fMyStyle;
        own.fDefineFillCol = own.fDefineLineCol = own.fDefineLineWidth = false;
        shape->fInheritedStyle = shape->fInheritedStyle2 = nullptr;
        shape->fInheritedStyleName = shape->fInheritedStyleName2 = "";
    };
    if (fCurShape == &DefaultShape()) {
        fCurShape->fMyStyle.Reset(0);
        clearReferences(fCurShape);
    } else if (fDoc && (fCurShape || fCurStyle)) {
        EditPreamble();
        if (!fCurShape) {
            fCurStyle->Reset(0);
        } else {
            ZavoLayer* current = RawCurrentLayer();
            const int frame = current ? current->CurFrame() : 0;
            // The current shape is reset on its own, so it is covered whether or not the loop
            // below reaches it.
            fCurShape->fMyStyle.Reset(frame);
            clearReferences(fCurShape);
            ForEachSelectedShape([&](M_Shape* shape) {
                shape->fMyStyle.Reset(frame);
                clearReferences(shape);
            });
        }
    }
    ForgetBrush();
    UpdateControls();
    Redraw();
}

// --- The brush settings ---

void StyleWnd::EditBrush()
{
    if (!fDoc || !fCurStyle)
        return;
    // Without an outline a shape has no line for a brush to draw.
    if (EditsRealShape() && !fCurShape->fHasOutline)
        return;
    fCurStyle->fBrushMaskImage = nullptr;
    // Both flags are changed for the time the dialog runs and are put back below.
    ZavoGlobals::HighlightSelectedShapes = false;
    fColorEditActive = true;
    auto* dialog = new BrushDlog(fDoc, fCurStyle, Layer() ? Layer()->Window() : OwnerWindow());
    dialog->fHeldStyle = HeldEditedStyle();
    fDoc->BeginPreviewingChanges(DrawingLayer());
    // What the dialog edited may have been deleted while it ran, and a
    // floating panel closed.
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    const int code = dialog->DoModal();
    // With the panel gone its members cannot be touched, so just the global flag is restored.
    if (panel.Gone()) {
        ZavoGlobals::HighlightSelectedShapes = true;
        return;
    }
    // Must come before fCurStyle is used again. It may leave no style at all, which is why the
    // next condition also tests the pointer.
    ValidateTarget();
    if (code == PF_Dialog::kOK && fCurStyle) {
        fCurBrush = fCurStyle->fBrush;
        if (fBrushPad)
            fBrushPad->SetToolTip(fCurBrush ? fCurBrush->fName.Buffer() : "");
        if (!fCurBrush)
            fStyleHasBrush = false;
    } else {
        SendMessage(AppMessage::kRefreshPanels);
    }
    ZavoGlobals::HighlightSelectedShapes = true;
    fColorEditActive = false;
    UpdateControls();
    Redraw();
}

// --- The swatch menu ---

// The user's choice, which the document remembers by the picture's name.
void StyleWnd::ChooseSwatch(int command)
{
    // The name is stored just when a picture was really shown. Choosing none or a picture that
    // fails to load returns false, and the document keeps its earlier name.
    if (ShowSwatch(command) && fDoc)
        fDoc->SetSwatchName(fSwatchMenu->ItemLabel(command).Buffer());
}

// Returns true when the palette now shows the picture of this menu item, false when the palette
// was hidden or the picture did not load.
bool StyleWnd::ShowSwatch(int command)
{
    if (command == StyleCommand::kNoSwatch) {
        ShowHideSwatches(true);
        return false;
    }
    if (fHideSwatches)
        ShowHideSwatches(false);
    const PF_String name = fSwatchMenu->ItemLabel(command);
    PF_Path path;
    if (PF_App::gApp) {
        // The user's folder is searched first, so a user picture wins over a factory one of the
        // same name. After it up to two factory folders are tried.
        PF_Path user = PF_App::gApp->UserSupportFilesFolder("Swatches");
        if (!user.IsEmpty()) {
            path = user;
            path.Append(name.Buffer());
        }
        if (path.IsEmpty() || !path.FileExists()) {
            std::unique_ptr<PF_PathList> factory(PF_App::gApp->FactorySupportDirs("Swatches", nullptr));
            for (int i = 0; factory && i < factory->Count() && i < 2; ++i) {
                path = PF_Path((*factory)[i]);
                path.Append(name.Buffer());
                if (path.FileExists())
                    break;
            }
        }
    }
    // If no file was found, path is empty or names a missing file, and LoadSwatch refuses it.
    if (LoadSwatch(path.Buffer())) {
        fSwatchItem = command;
        CheckSwatchItem(command);
        return true;
    }
    // After a failure the check mark returns to the item shown before; -1 means there was none.
    if (fSwatchItem != -1)
        CheckSwatchItem(fSwatchItem);
    return false;
}

void StyleWnd::ChooseCustomSwatch(PF_Message* message)
{
    PF_String path;
    // Runs twice for one choice. Without a path it opens the file dialog, which gets this same
    // command to answer with; the message that carries the path then loads the picture.
    if (!message->Get("path", &path)) {
        CheckSwatchItem(fSwatchItem);
        PF_String types = PF_ImageIo::_ReadFormatList;
        types += ";*.tif;*.tiff;*.exr;*.psd";
        PF_App::OpenFileDialog(Layer() ? Layer()->Window() : OwnerWindow(),
                               AppText("/Windows/Style/SelectImage=Select Image"), this, StyleCommand::kCustomSwatch,
                               types.Buffer(), nullptr, nullptr, false);
        return;
    }
    // The document keeps the full path: a bare name would not be found again.
    std::error_code error;
    // This form reports failure through error instead of throwing, and the path then stays as it
    // was given.
    const std::filesystem::path full = std::filesystem::absolute(path.Buffer(), error);
    if (!error)
        path = full.c_str();
    if (IsSwatchPictureFile(path.Buffer()) && LoadSwatch(path.Buffer())) {
        CheckSwatchItem(StyleCommand::kCustomSwatch);
        if (fDoc)
            fDoc->SetSwatchName(path.Buffer());
        return;
    }
    if (fSwatchItem != -1)
        CheckSwatchItem(fSwatchItem);
}

void StyleWnd::ToggleFactorySwatches()
{
    // A preference not yet stored counts as not hidden, so the first toggle hides the factory
    // pictures.
    const bool hidden = PF_App::gApp && PF_App::gApp->fPrefs.HasKey("StyleWnd_HideFactorySwatches") &&
                        PF_App::gApp->fPrefs.GetBool("StyleWnd_HideFactorySwatches");
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set("StyleWnd_HideFactorySwatches", !hidden);
    AddSwatchesToSwatchesMenu(true);
}

// --- The layout switch ---

void StyleWnd::SwitchAdvanced()
{
    if (PF_Layer* layer = Layer())
        layer->SetFocus(nullptr);
    if (!fAdvancedCheck)
        return;
    const bool old = ZavoGlobals::AdvancedStyleWnd;
    const bool on = fAdvancedCheck->Value();
    if (on && DockedLayer()) {
        // Switched on for the test, so CanDock answers for the advanced layout. It goes back to
        // the old value before the question is asked, as the user may still decline.
        ZavoGlobals::AdvancedStyleWnd = on;
        if (!CanDock()) {
            ZavoGlobals::AdvancedStyleWnd = old;
            PF_AlertInfo alert;
            alert.fKind = 1;
            // The headline says what failed; the question comes last, before the buttons.
            alert.fMessage = AppText("/Windows/Style/CannotDockStyleWnd=The Style window cannot be docked in Advanced mode.");
            alert.fExplanation = AppText("/Windows/Style/ScreenTooSmall=The screen resolution is too small.");
            alert.fDetail = AppText("/Windows/Style/OpenInSeparateWnd=Would you like to open it in a separate window?");
            alert.fButton1 = AppText("/Strings/OK=OK");
            alert.fButton2 = AppText("/Strings/Cancel=Cancel");
            alert.fButtonCount = 2;
            const PF_DeletionWatch panel(static_cast<PF_View*>(this));
            const int answer = PF_DoAlert(OwnerWindow(), alert);
            if (panel.Gone())
                return;  // the panel was closed under the question
            // Answer 0 is the first button. With another answer the box is unchecked and the
            // layout stays as it is.
            if (answer != 0) {
                fAdvancedCheck->SetValue(false, true, false);
                return;
            }
            ZavoGlobals::AdvancedStyleWnd = on;
            Float();
        }
    }
    // Reached when switching off, when the panel is not docked, when it fits docked, and after it
    // was floated. The flag is set before SwitchLayout builds the layout from it.
    ZavoGlobals::AdvancedStyleWnd = on;
    SwitchLayout();
    SendMessage(AppMessage::kRefreshPanels);
    UpdateControls();
}
