// StyleWnd: the message handler and the commands that change the edited
// style: fill, outline, colours with their live preview, line width, caps,
// define flags, 3D thickness, point colours and shape effects.
#include "stylewnd.h"

#include "fieldnumber.h"
#include "m_mesh.h"
#include "m_mesh3d.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "styledlog.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cstring>

namespace {

// Numbers read from the fields are first held within plus or minus this limit, before the steps
// and the narrower ranges such as 0.25 to 256 are applied to them.
constexpr float kValueLimit = 1000000.0f;

bool Within(int what, int low, int high)
{
    return what >= low && what <= high;
}

// Whether `what` is one of the ids of the menu numbered from `first`.
bool InMenu(int what, int first)
{
    // Both ends are inclusive, so a menu covers first to first + kMenuIdCount - 1. HandleRange
    // tests one menu after another, so their blocks of ids must not overlap or the earlier test
    // takes the message.
    return Within(what, first, first + StyleCommand::kMenuIdCount - 1);
}

// The increment that one press of the arrows adds or takes away, growing with the width. The first
// limit is 10.1 rather than 10 so that 10 itself still counts as small: stepping down from 10
// gives 9, while 100 steps by 20 to 120 or 80.
float StepSize(float w)
{
    if (w < 10.1f)
        return 1.0f;
    if (w < 100.0f)
        return 10.0f;
    if (w < 200.0f)
        return 20.0f;
    if (w < 300.0f)
        return 50.0f;
    return 100.0f;
}

// True while the current layer is a switch layer and the drawing goes to some other layer beneath
// it. Colour keys are then written at frame 0 instead of the current frame.
bool IsSwitchChild(ZavoLayer* drawing, ZavoLayer* current)
{
    return drawing && current && drawing != current && current->LayerType() == LT_SWITCH;
}

}  // namespace

// --- Width arithmetic ---

float StyleWidth::Typed(const char* text, bool* corrected)
{
    // Each early return leaves corrected true, which tells the caller to rewrite the field.
    // Unreadable text and "0.1" both give 0.25, "300" gives 256, and "12" comes back as it is with
    // corrected false.
    float w = 0.0f;
    *corrected = true;
    if (!ReadFieldNumber(text, w))
        return 0.25f;
    w = std::clamp(w, -kValueLimit, kValueLimit);
    if (w < 0.25f)
        return 0.25f;
    if (w > 256.0f)
        return 256.0f;
    *corrected = false;
    return w;
}

// Computes the width one arrow press away from the text in the field. Going up, 0.25 gives 1, 5
// gives 6 and 10 gives 20; going down, 20 gives 10, 15 gives 10 and 10 gives 9. Unreadable text
// gives 1 going up and 0.25 going down.
float StyleWidth::Step(const char* text, bool up)
{
    float w = 0.0f;
    const bool readable = ReadFieldNumber(text, w);
    w = std::clamp(w, -kValueLimit, kValueLimit);
    float result;
    if (up) {
        if (!readable || w < 1.0f)
            result = 1.0f;
        else if (w > 9.9f && w < 10.5f)
            result = 20.0f;
        else
            result = w + StepSize(w);
    } else {
        if (!readable)
            w = 0.0f;
        // Widths between 10 and 20 land on 10 instead of losing a full step of 10: 12 would
        // otherwise become 2.
        if (w > 10.0f && w < 20.0f)
            result = 10.0f;
        else
            result = w - (readable ? StepSize(w) : 1.0f);
    }
    // Brings the ends into the range Typed accepts, so the stepped value is not corrected again: 1
    // going down is 0, shown as 0.25, and 256 going up is 306, shown as 256.
    return std::clamp(result, 0.25f, 256.0f);
}

// --- Shared steps ---

void StyleWnd::ForEachSelectedShape(const std::function<void(M_Shape*)>& visit)
{
    // With no current shape, as when a named style is edited, nothing is visited and the edit
    // stays with that style. The current shape is itself visited if it is selected, so a visitor
    // must tolerate a style that was already written.
    M_Mesh* mesh = fCurShape ? VectorMesh() : nullptr;
    for (int i = 0; mesh && i < mesh->CountShapes(); ++i)
        if (mesh->Shape(i)->fSelected)
            visit(mesh->Shape(i));
}

// Call this before the first write: the undo step has to be prepared while the layer still holds
// its old state. The caller must have checked fDoc.
void StyleWnd::EditPreamble()
{
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, DrawingLayer(), false);
}

void StyleWnd::Redraw()
{
    SendMessage(AppMessage::kRedrawViews);
}

// Hands the refresh straight to the window's handler, so that handler has run by the time this
// returns. Without an owner window nothing happens.
void StyleWnd::RefreshPanels()
{
    if (PF_Wnd* owner = OwnerWindow()) {
        PF_Message refresh(AppMessage::kRefreshPanels);
        owner->HandleMessage(&refresh);
    }
}

void StyleWnd::EditedNotice()
{
    SendMessage(AppMessage::kRefreshMainLayer);
}

void StyleWnd::RecordKeyframe(int channel)
{
    ScriptInterface script(fDoc, nullptr);
    script.NewKeyframe(channel);
}

// --- The handler ---

void StyleWnd::HandleMessage(PF_Message* message)
{
    // A script or another window may have deleted the edited shape, style or
    // material since the last refresh: no command may write to it.
    ValidateTarget();
    // HandleEditCommand runs only if no id range matched, and the base class sees just what
    // neither of them took.
    if (HandleRange(message) || HandleEditCommand(message))
        return;
    PF_DockingView::HandleMessage(message);
}

// Handles commands whose id carries a choice, such as the entry picked in a menu; the id is passed
// on so that the callee can work out which entry it was. The styles menu counts only in the
// advanced layout; otherwise its ids fall through to the tests below.
bool StyleWnd::HandleRange(PF_Message* message)
{
    const int what = message->fWhat;
    if (InMenu(what, StyleCommand::kNoShape))
        ChooseShape(what);
    else if (InMenu(what, StyleCommand::kNoStyle) && IsAdvanced())
        ChooseStyle(what);
    else if (InMenu(what, StyleCommand::kNoFirstInheritedStyle))
        SetInheritedStyle(what, false);
    else if (InMenu(what, StyleCommand::kNoSecondInheritedStyle))
        SetInheritedStyle(what, true);
    else if (what == kShapeStyleCommandPlain)
        RemoveEffect();
    else if (Within(what, kShapeStyleCommandBase, kShapeStyleCommandBase + kShapeStyleCrayon))
        ChooseEffect(what);
    else if (InMenu(what, StyleCommand::kNoSwatch))
        ChooseSwatch(what);
    else
        return false;
    return true;
}

// Returns true for each id listed here even if the command then finds nothing to edit and returns
// early, so such a message does not travel on to the base class.
bool StyleWnd::HandleEditCommand(PF_Message* message)
{
    switch (message->fWhat) {
    case AppMessage::kRefreshPanels: RefreshFromDocument(); break;
    case AppNotice::kKeyBindingsChanged: NameKeyBindings(); break;
    case ZavoMessageId::kStyleReselected:
        // While a colour or effect is being edited live, a refresh would choose the target again
        // and refill the controls under the open picker.
        if (!fColorEditActive)
            SendMessage(AppMessage::kRefreshPanels);
        break;
    case StyleCommand::kRename: Rename(); break;
    case StyleCommand::kFill: SetFill(); break;
    case StyleCommand::kFillColor: SetColor(true); break;
    case StyleCommand::kFillEffect: case StyleCommand::kShapeEffect: case StyleCommand::kLineEffect: EditEffect(message->fWhat); break;
    case StyleCommand::kStroke: SetOutline(); break;
    case StyleCommand::kLineColor: SetColor(false); break;
    case StyleCommand::kLineWidth: SetLineWidth(); break;
    case StyleCommand::kRoundCaps: SetRoundCaps(); break;
    case StyleCommand::kDefineFlags: SetDefineFlags(); break;
    case StyleCommand::kBrush: EditBrush(); break;
    case StyleCommand::kThickness: SetThickness(); break;
    case StyleCommand::kNewStyle: NewStyle(); break;
    case StyleCommand::kDeleteStyle: DeleteStyle(); break;
    case StyleCommand::kDeleteUnusedStyles: DeleteUnusedStyles(); break;
    case StyleCommand::kCopyStyle: CopyStyle(); break;
    case StyleCommand::kPasteStyle: PasteStyle(message); break;
    case StyleCommand::kResetStyle: ResetStyle(); break;
    case StyleCommand::kCustomSwatch: ChooseCustomSwatch(message); break;
    case StyleCommand::kAdvanced: SwitchAdvanced(); break;
    case StyleCommand::kCheckerSelection:
        // The setting is global rather than part of the document, so it takes no undo step and
        // does not mark the document as changed.
        if (fCheckerCheck)
            ZavoGlobals::SelectedShapeCheckerboard = fCheckerCheck->Value();
        Redraw();
        break;
    case StyleCommand::kBeginColorPreview: BeginColorPreview(); break;
    case StyleCommand::kEndColorPreview: EndColorPreview(); break;
    case StyleCommand::kLineWidthUp: StepLineWidth(true); break;
    case StyleCommand::kLineWidthDown: StepLineWidth(false); break;
    case StyleCommand::kColorPoints: ColorPoints(message); break;
    case StyleCommand::kFactorySwatches: ToggleFactorySwatches(); break;
    default: return false;
    }
    return true;
}

// --- Fill and outline ---

void StyleWnd::SetFill()
{
    if (!fDoc || !fCurShape || !fFillCheck)
        return;
    // Prepared ahead of the write below, so that Undo brings back the former fill flags of the
    // current shape and of the selected ones together.
    EditPreamble();
    if (fCurShape->fFillAllowed)
        fCurShape->fHasFill = fFillCheck->Value();
    // The value is read back from the current shape rather than from the box. The selected shapes
    // therefore follow what that shape really has, including when it does not allow a fill and
    // kept its flag.
    const bool hasFill = fCurShape->fHasFill;
    ForEachSelectedShape([&](M_Shape* shape) {
        if (shape->fFillAllowed)
            shape->fHasFill = hasFill;
    });
    Redraw();
    UpdateControls();
}

// Writes the outline box to a 3D material or to the current shape and the selected ones. With
// neither, it returns before an undo step is made.
void StyleWnd::SetOutline()
{
    if (!fDoc || !fLineCheck)
        return;
    const bool on = fLineCheck->Value();
    ZavoLayer* current = RawCurrentLayer();
    if (fCurMaterial && current && current->LayerType() == LT_3D) {
        EditPreamble();
        M_Mesh3D* mesh = Mesh3D();
        // Material 0 has its edges governed by the layer's three edge options, which are switched
        // together; the other materials carry their own drawEdges. ShowMaterialBlock reads the
        // state back by the same rule.
        if (mesh->CountMaterials() > 0 && mesh->Material(0) == fCurMaterial) {
            Mesh3DOptions& options = static_cast<Mesh3DLayer*>(current)->f3DOptions;
            options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = on;
        } else {
            fCurMaterial->drawEdges = on;
        }
    } else if (fCurShape) {
        EditPreamble();
        fCurShape->fHasOutline = on;
        ForEachSelectedShape([&](M_Shape* shape) { shape->fHasOutline = on; });
    } else {
        return;
    }
    Redraw();
    UpdateControls();
}

// --- Colours ---

void StyleWnd::SetColor(bool fill)
{
    // Once DropColorPreview has run, whatever a picker that is still open reports is ignored here,
    // because it was meant for the earlier target.
    PF_ColorSwatch* swatch = fill ? fFillSwatch : fLineSwatch;
    if (!fDoc || !fCurStyle || !swatch || (fPickerAnswerDropped && swatch->IsPickerOpen()))
        return;
    // The colour is taken before DeselectBlobShape, which refreshes the panel and so rewrites the
    // swatches. That call can also change the target, hence the second test of fCurStyle.
    const rgb_color v = swatch->Value();
    DeselectBlobShape();
    if (!fCurStyle)
        return;
    ZavoLayer* drawing = DrawingLayer();
    ZavoLayer* current = RawCurrentLayer();
    // During a live preview the document is neither marked as changed nor given an undo step; that
    // is left to the call that arrives with the final colour.
    if (!fColorEditActive) {
        fDoc->SetDirty();
        // A drag in the swatch palette prepared its one step at the press.
        if (!IsButtonHeld(1) && !IsButtonHeld(2) && !IsButtonHeld(4))
            fDoc->PrepUndo(nullptr, drawing, false);
    }
    // Sets the colour shown now and, where it applies, the key behind it. The edited style gets no
    // key while the preview runs, since SetColor is called again and again during it.
    auto write = [&](M_Style& style) {
        AnimColor& channel = fill ? style.fFillCol : style.fLineCol;
        channel.value = v;
        if (fColorEditActive && &style == fCurStyle)
            return;
        // The defaults for new shapes are never animated; a frame-by-frame
        // child keeps its drawing at frame 0.
        const bool defaults = fCurShape == &DefaultShape() && &style == fCurStyle;
        // Defaults and switch children are keyed at frame 0, and a layer that is itself the
        // current one at its channel's current frame. In the remaining case, a drawing layer that
        // differs from a current layer of another type, just the shown value changes.
        if (defaults || IsSwitchChild(drawing, current))
            channel.SetValue(0, v);
        else if (drawing == current)
            channel.SetValue(channel.fCurFrame, v);
    };
    write(*fCurStyle);
    // A material is coloured along with the style that stands behind it; the style must exist even
    // then, or the method has already returned.
    if (fCurMaterial)
        (fill ? fCurMaterial->color : fCurMaterial->edgeColor) = v;
    ForEachSelectedShape([&](M_Shape* shape) {
        // The current shape is usually selected as well, and its style was written just above.
        if (&shape->fMyStyle != fCurStyle)
            write(shape->fMyStyle);
    });
    Redraw();
    // Keyframes are recorded for real shapes and not for defaults or named styles, and only once
    // the colour is final, so a drag through the picker leaves no trail of keys.
    if (EditsRealShape()) {
        if (fColorEditActive)
            return;
        RecordKeyframe(fill ? 10034 : 10036);
    }
    if (!fColorEditActive)
        EditedNotice();
}

// Starts the live colour preview. EndColorPreview must follow, since it turns the highlighting
// back on, restores the layer and clears the flags set here.
void StyleWnd::BeginColorPreview()
{
    if (!fDoc)
        return;
    // A field enters its text as it loses the keyboard. Taking the focus now lets a half-typed
    // name reach the document before the preview starts rather than in the middle of it.
    if (fNameText && fNameText->HasFocus()) {
        if (PF_Layer* layer = fNameText->Layer(); layer && layer->FocusView() == fNameText)
            layer->SetFocus(nullptr);
    }
    ZavoGlobals::HighlightSelectedShapes = false;
    fColorEditActive = true;
    // EditEffect sets fColorEditActive too, so this second flag is what tells EndColorPreview that
    // there is a document preview to cancel.
    fColorPreviewing = true;
    fPickerAnswerDropped = false;
    fDoc->BeginPreviewingChanges(DrawingLayer());
    Redraw();
}

// Cancelling the preview restores the layer from its snapshot, which replaces
// its shapes and materials: the target is found again by position.
void StyleWnd::EndColorPreview()
{
    if (!fDoc || !fColorPreviewing)
        return;
    ZavoGlobals::HighlightSelectedShapes = true;
    ZavoLayer* drawing = DrawingLayer();
    // The value -2 means that this kind of target was not being edited. For materials, -1 means
    // one was edited but is not in the mesh, and material 0 is then taken.
    int materialIndex = -2, shapeIndex = -2;
    PF_String uuid;
    if (M_Mesh3D* mesh = fCurMaterial && drawing && drawing->LayerType() == LT_3D ? Mesh3D() : nullptr) {
        materialIndex = -1;
        for (int i = 0; i < mesh->CountMaterials(); ++i)
            if (mesh->Material(i) == fCurMaterial)
                materialIndex = i;
    } else if (fCurShape == &DefaultShape()) {
        // the defaults are not part of the document
    } else if (M_Mesh* mesh = EditsRealShape() ? VectorMesh() : nullptr) {
        for (int i = 0; i < mesh->CountShapes(); ++i)
            if (mesh->Shape(i) == fCurShape)
                shapeIndex = i;
    } else if (fCurStyle) {
        // A named style belongs to the document and has no place in the layer, so its identifier
        // is kept in order to look it up again.
        uuid = fCurStyle->fUUID;
    }
    // The positions above must be taken before this call, because the pointers they were found
    // with may no longer be valid after it. With the third of five shapes edited, shapeIndex is 2
    // and Shape(2) becomes the target again.
    fDoc->CancelPreview(false);
    if (materialIndex != -2) {
        M_Mesh3D* mesh = Mesh3D();
        const int index = materialIndex < 0 ? 0 : materialIndex;
        fCurMaterial = mesh && index < mesh->CountMaterials() ? mesh->Material(index) : nullptr;
    } else if (shapeIndex >= 0) {
        M_Mesh* mesh = VectorMesh();
        // If the restored mesh has fewer shapes than the index needs, both shape and style become
        // null rather than keeping the old pointers.
        fCurShape = mesh && shapeIndex < mesh->CountShapes() ? mesh->Shape(shapeIndex) : nullptr;
        fCurStyle = fCurShape ? &fCurShape->fMyStyle : nullptr;
    } else if (!uuid.IsEmpty()) {
        fCurStyle = fDoc->Style(uuid.Buffer());
    }
    fColorEditActive = false;
    fColorPreviewing = false;
}

// The document the picker previews on leaves the panel while the picker is
// open: that document gets back what it had, and the picker's answer, meant
// for it, is dropped rather than written to the next one.
void StyleWnd::DropColorPreview()
{
    // The flag is raised after the preview has ended and stays up until the next
    // BeginColorPreview; meanwhile SetColor refuses answers from a picker that is still open.
    EndColorPreview();
    fPickerAnswerDropped = true;
}

// --- Width, caps, define flags, thickness ---

void StyleWnd::SetLineWidth()
{
    if (!fLineWidthText)
        return;
    // The field is put right even when there is no document or style to write to, so it does not
    // keep showing a number outside the range.
    bool corrected = false;
    const float w = StyleWidth::Typed(fLineWidthText->Value(), &corrected);
    if (corrected)
        fLineWidthText->SetValue(FieldNumberText(w).Buffer(), true, false);
    if (!fDoc || !fCurStyle)
        return;
    DeselectBlobShape();
    if (!fCurStyle)
        return;
    // A named style's width is a step of its own too: without one, Undo
    // would also take back the change before it.
    EditPreamble();
    // Widths are stored as a fraction of the frame height, which keeps lines in proportion at
    // other sizes: 12 pixels in a frame 480 high is stored as 0.025. FrameHeight is at least 1, so
    // the division is defined.
    const float fraction = w / static_cast<float>(StyleWidth::FrameHeight(fDoc));
    // With neither a 3D mesh nor a current shape the target is a named style, and that style is
    // the one thing to write.
    if (!Mesh3D() && !fCurShape) {
        fCurStyle->fLineWidth = fraction;
    } else {
        ZavoLayer* drawing = DrawingLayer();
        if (fCurMaterial)
            fCurMaterial->edgeWidth = fraction;
        // The layer is evaluated before the width goes into the styles, so the typed value is the
        // last one written to them.
        if (drawing) {
            drawing->SetCurFrame(drawing->EvaluatedDocFrame(), false, kMuteHonoured);
            // The evaluation runs the layer's script, which may delete the
            // edited shape or style.
            ValidateTarget();
        }
        // ValidateTarget may have cleared the pointer that was tested at the top.
        if (fCurStyle)
            fCurStyle->fLineWidth = fraction;
        ForEachSelectedShape([&](M_Shape* shape) { shape->fMyStyle.fLineWidth = fraction; });
    }
    Redraw();
    EditedNotice();
}

// Puts the stepped width in the field and then sends the command that typing sends, so range, undo
// and the selected shapes are all dealt with in SetLineWidth.
void StyleWnd::StepLineWidth(bool up)
{
    if (!fLineWidthText)
        return;
    const float w = StyleWidth::Step(fLineWidthText->Value(), up);
    fLineWidthText->SetValue(FieldNumberText(w).Buffer(), true, false);
    SendMessage(StyleCommand::kLineWidth);
}

// Stores the box as 1 or 0, the same coding that ShowStyle reads. The box is read after
// DeselectBlobShape, which puts the user's choice back after its refresh.
void StyleWnd::SetRoundCaps()
{
    if (!fDoc || !fCurStyle || !fRoundCapsCheck)
        return;
    DeselectBlobShape();
    if (!fCurStyle)
        return;
    EditPreamble();
    const int caps = fRoundCapsCheck->Value() ? 1 : 0;
    fCurStyle->fLineCaps = caps;
    ForEachSelectedShape([&](M_Shape* shape) { shape->fMyStyle.fLineCaps = caps; });
    Redraw();
}

// The three flags are written together, so nothing happens unless all three boxes exist in the
// current layout.
void StyleWnd::SetDefineFlags()
{
    if (!fDoc || !fCurStyle || !fFillDefineCheck || !fLineColDefineCheck || !fLineWidthDefineCheck)
        return;
    EditPreamble();
    const bool fill = fFillDefineCheck->Value(), lineCol = fLineColDefineCheck->Value(),
               lineWidth = fLineWidthDefineCheck->Value();
    auto apply = [&](M_Style& style) {
        style.fDefineFillCol = fill;
        style.fDefineLineCol = lineCol;
        style.fDefineLineWidth = lineWidth;
    };
    apply(*fCurStyle);
    ForEachSelectedShape([&](M_Shape* shape) { apply(shape->fMyStyle); });
    // The flags decide which colour and width controls may be edited over an inherited style, so
    // the controls are worked out again.
    UpdateControls();
    Redraw();
}

// Accepts 0.001 to 100 and rewrites the field when the text had to be changed: "0" becomes 0.001,
// "250" becomes 100 and unreadable text becomes 0.001. The correction happens even with no shape
// to write to.
void StyleWnd::SetThickness()
{
    if (!fThicknessText)
        return;
    float t = 0.001f;
    bool corrected = true;
    if (ReadFieldNumber(fThicknessText->Value(), t)) {
        t = std::clamp(t, -kValueLimit, kValueLimit);
        corrected = t < 0.001f || t > 100.0f;
        t = std::clamp(t, 0.001f, 100.0f);
    } else {
        t = 0.001f;
    }
    if (corrected)
        fThicknessText->SetValue(FieldNumberText(t).Buffer(), true, false);
    if (!fCurShape || !fDoc)
        return;
    fDoc->SetDirty();
    ZavoLayer* drawing = DrawingLayer();
    fDoc->PrepUndo(nullptr, drawing, false);
    // Thickness is a property of shapes on a vector layer. Each shape is keyed at the current
    // frame of its own channel, not at a frame shared by them.
    if (drawing && drawing->LayerType() == LT_VECTOR) {
        fCurShape->f3DThickness.SetValue(fCurShape->f3DThickness.fCurFrame, t);
        ForEachSelectedShape([&](M_Shape* shape) { shape->f3DThickness.SetValue(shape->f3DThickness.fCurFrame, t); });
    }
    Redraw();
    RecordKeyframe(10046);
}

// --- Point colours from the palette ---

void StyleWnd::ColorPoints(PF_Message* message)
{
    M_Mesh* mesh = VectorMesh();
    rgb_color c{};
    // The colour travels in the message under "color"; without that entry the points are left
    // alone.
    if (!mesh || !fDoc || !message->Get("color", &c))
        return;
    ZavoLayer* drawing = DrawingLayer();
    const bool switchChild = IsSwitchChild(drawing, RawCurrentLayer());
    bool changed = false;
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        if (!point->fSelected)
            continue;
        // The document is marked and the undo step prepared at the first selected point, so a
        // command with no points selected leaves both untouched.
        if (!changed) {
            fDoc->SetDirty();
            // A press in the swatch palette prepared the one step of its drag.
            if (!fSampling)
                fDoc->PrepUndo(nullptr, drawing, false);
            changed = true;
        }
        point->fColored = true;
        point->fColor.value = c;
        // The shown value was set just before; this writes the key, at frame 0 for a child of a
        // switch layer, as SetColor does.
        point->fColor.SetValue(switchChild ? 0 : point->fColor.fCurFrame, c);
    }
    if (!changed)
        return;
    Redraw();
    RefreshPanels();
    EditedNotice();
}

// --- Shape effects ---

std::array<StyleWnd::EffectRow, 3> StyleWnd::EffectRows()
{
    // Ties each pop-up to its remembered entry, its slot in M_Style, its settings button, the
    // colour it draws with (true for fill) and the command that opens its settings. The rows are
    // copies, but remembered points at the panel's own field, so writing through it lasts.
    return {{
        {fFillEffectPopup, &fFillEffectIndex, &M_Style::fFillStyle, fFillEffectButton, true, StyleCommand::kFillEffect},
        {fFillEffect2Popup, &fFillEffect2Index, &M_Style::fFillStyle2, fFillEffect2Button, true,
         StyleCommand::kShapeEffect},
        {fLineEffectPopup, &fLineEffectIndex, &M_Style::fLineStyle, fLineEffectButton, false,
         StyleCommand::kLineEffect},
    }};
}

// The three effect pop-ups share their ids: the one whose check moved sent it.
void StyleWnd::ChooseEffect(int command)
{
    if (!fDoc || !DrawingLayer() || !fCurStyle)
        return;
    EditPreamble();
    // Each row is taken afresh: the settings that open for one may outlast the
    // layout, and the pop-ups of the rows after it with it.
    for (size_t i = 0; i < EffectRows().size(); ++i) {
        // RememberEffectIndices stored each pop-up's entry at the last update. If one remembered 0
        // and now has 3 checked, that row sent the command; rows whose entry did not move are
        // skipped.
        const EffectRow row = EffectRows()[i];
        if (!row.popup || !row.popup->Menu() || row.popup->Menu()->FirstChecked() == *row.remembered)
            continue;
        // A style owns its effects, so the old one is deleted and a separate new one is created
        // for each style. Sharing one between shapes would have it deleted more than once.
        auto replace = [&](M_Style& style) {
            delete (style.*row.slot);
            style.*row.slot = CreateShapeStyleFromMenu(command);
            PrepareShapeStyleWithColor(style.*row.slot, row.fill ? style.fFillCol.value : style.fLineCol.value);
        };
        replace(*fCurStyle);
        *row.remembered = row.popup->Menu()->FirstChecked();
        if (row.button)
            row.button->Enable(true);
        ForEachSelectedShape([&](M_Shape* shape) {
            if (shape != fCurShape)
                replace(shape->fMyStyle);
        });
        // The choice made its undo step: the settings that open at once add none.
        StyleDlog::fAllowUndo = true;
        // Sending the settings command can end with this panel destroyed. After it, the static
        // flag is reset first, and no member may be touched until Gone() has been asked.
        const PF_DeletionWatch panel(static_cast<PF_View*>(this));
        SendMessage(row.settings);
        StyleDlog::fAllowUndo = false;
        if (panel.Gone())
            return;
    }
    Redraw();
}

// Takes the effect away in those rows whose pop-up now has its first entry checked while the style
// still holds an effect.
void StyleWnd::RemoveEffect()
{
    if (!fDoc || !DrawingLayer() || !fCurStyle)
        return;
    EditPreamble();
    for (const EffectRow& row : EffectRows()) {
        if (!row.popup || !row.popup->Menu() || !(fCurStyle->*row.slot) || row.popup->Menu()->FirstChecked() != 0)
            continue;
        delete (fCurStyle->*row.slot);
        // The slot is cleared at once because the current shape may be selected too: the loop then
        // meets the same slot again, and deleting null does nothing while deleting the old pointer
        // twice would be an error.
        fCurStyle->*row.slot = nullptr;
        ForEachSelectedShape([&](M_Shape* shape) {
            delete (shape->fMyStyle.*row.slot);
            shape->fMyStyle.*row.slot = nullptr;
        });
        *row.remembered = 0;
        if (row.button)
            row.button->Enable(false);
    }
    Redraw();
}

// Opens the settings of the effect that belongs to the command. The slot is kept as a pointer to
// member so that it can be applied again to the style once that has been looked up anew.
void StyleWnd::EditEffect(int command)
{
    if (!fDoc || !fCurStyle)
        return;
    M_ShapeStyle* M_Style::*place = command == StyleCommand::kFillEffect    ? &M_Style::fFillStyle
                                    : command == StyleCommand::kShapeEffect ? &M_Style::fFillStyle2
                                                                            : &M_Style::fLineStyle;
    M_ShapeStyle* effect = fCurStyle->*place;
    if (!effect)
        return;
    // A line effect is given the line colour and the line width in pixels, a fill effect the fill
    // colour and the full frame height. At height 480 a width of 0.025 is passed as 12.
    const bool line = command == StyleCommand::kLineEffect;
    const rgb_color base = line ? fCurStyle->fLineCol.value : fCurStyle->fFillCol.value;
    const float height = static_cast<float>(StyleWidth::FrameHeight(fDoc));
    ZavoGlobals::HighlightSelectedShapes = false;
    fColorEditActive = true;
    StyleDlog::fPreviewMsg = true;
    // The finder holds the style through a handle and reads the slot on each call, because the
    // effect object may be replaced while the settings are open. It answers null once the style is
    // gone.
    StyleDlog::fNextTargetFinder = [held = HeldEditedStyle(), place]() -> M_ShapeStyle* {
        M_Style* style = held.Get();
        return style ? style->*place : nullptr;
    };
    // A floating panel may be closed while the settings are open.
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    effect->Edit(base, fDoc->BackCol(), line ? height * fCurStyle->fLineWidth : height,
                 Layer() ? Layer()->Window() : OwnerWindow(), fDoc);
    // These are shared by the whole program and must be reset even if the panel was closed; the
    // member below them may be written only while the panel still exists.
    StyleDlog::fNextTargetFinder = nullptr;
    ZavoGlobals::HighlightSelectedShapes = true;
    if (panel.Gone())
        return;
    fColorEditActive = false;
    Redraw();
    RefreshPanels();
}
