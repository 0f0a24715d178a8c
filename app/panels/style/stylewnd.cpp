// StyleWnd: the panel as a whole: construction, binding a document, docking,
// switching layouts, the background and the mouse on the brush swatch.
#include "stylewnd.h"

#include "apptext.h"
#include "commandcontext.h"
#include "m_shape.h"
#include "m_style.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_dockingwnd.h"
#include "pf_graphics.h"
#include "pf_keyactions.h"
#include "pf_keybindingmanager.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_padview.h"
#include "pf_path.h"
#include "pf_popupmenu.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <cstring>

namespace {

// The first panel seeds the defaults for new shapes from the settings; later
// panels find them seeded.
bool gDefaultShapeInit = false;

constexpr PF_KeyAction kWidthKeys[] = {
    {"/Windows/Style/IncreaseLineWidth=Increase Line Width", StyleCommand::kLineWidthUp},
    {"/Windows/Style/DecreaseLineWidth=Decrease Line Width", StyleCommand::kLineWidthDown},
};

bool PreferenceBool(const char* key, bool fallback)
{
    if (!PF_App::gApp || !PF_App::gApp->fPrefs.HasKey(key))
        return fallback;
    return PF_App::gApp->fPrefs.GetBool(key);
}

void SetPreference(const char* key, bool value)
{
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set(key, value);
}

// A colour whose alpha is below 16 counts as unset: the default colour comes back.
void ReseedColor(AnimColor& channel, rgb_color fallback)
{
    const rgb_color current = channel.value;
    const rgb_color colour = current.a >= 16 ? current : fallback;
    channel.Clear(0);
    channel.SetValue(0, colour);
}

}  // namespace

PF_Menu* StyleWnd::fSwatchMenu = nullptr;
PF_BaseImage StyleWnd::fPaletteImg;
int StyleWnd::sPaletteGeneration = 0;
std::vector<StyleWnd*> StyleWnd::sPanels;

M_Shape& StyleWnd::DefaultShape()
{
    // Made on first use rather than before the program entry, so that it never
    // depends on the order in which other files' globals are built.
    static M_Shape* shape = new M_Shape(0);
    return *shape;
}

StyleWnd::StyleWnd(PF_Wnd* owner, ZavoDoc* doc)
    : PF_DockingView(AppText("/Windows/Style/Title=Style"), PF_Rect(600, 32, 600 + gStyleWndW, 288), false,
                     FOLLOW_TOP | FOLLOW_RIGHT, owner, "StyleWnd"),
      fDoc(doc)
{
    SetTabGroupName("kDockingTabGroupName_StyleWnd");
    sPanels.push_back(this);
    fHideSwatches = PreferenceBool("StyleWndHideSwatches", false);
    fUndockAdvanced = PreferenceBool("ShouldUndockStyleAdvanced", false);
    for (const auto& key : kWidthKeys)
        (void)AppText(key.text);
    if (!fSwatchMenu)
        fSwatchMenu = new PF_Menu("Color Swatches");
    AddSwatchesToSwatchesMenu(false);
    if (ZavoGlobals::AdvancedStyleWnd)
        DoLayoutAdvanced();
    else
        DoLayoutSimple();

    fSwatchMenu->UncheckAll();
    // Without swatch pictures index 2 is a separator: nothing is chosen then.
    // The first picture only stands in until the document's own is restored,
    // so the document does not take its name.
    if (PF_MenuItem* item = fSwatchMenu->ItemAt(fHideSwatches ? 0 : 2); item && item->fCommand > 0) {
        fSwatchItem = item->fCommand;
        fSwatchMenu->SetChecked(fSwatchItem, true);
        (void)ShowSwatch(fSwatchItem);
    }
    SetDoc(doc);
    SendMessage(AppMessage::kRefreshPanels);
    ZavoGlobals::NewShapeProperties = &DefaultShape();
    SeedDefaultShape();
    if (!fCurShape)
        SetCurShape(&DefaultShape());
    UpdateControls();
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kStyleReselected);
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kKeyBindingsChanged);
    RestoreAdvancedMode();
    BindKeys();
}

StyleWnd::~StyleWnd()
{
    PF_KeyBindingManager::ForgetHandler(this);
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    DropPreviewOfGoneSwatch();
    delete fCopiedShape;
    delete fCopiedStyle;
    DetachSwatchMenu();
    gSelectedStyle = nullptr;
    std::erase(sPanels, this);
}

const char* StyleWnd::ClassName() const
{
    return "StyleWnd";
}

bool StyleWnd::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "StyleWnd") == 0) || PF_DockingView::IsSubClassOf(name);
}

// The first panel seeds the defaults for new shapes from the settings.
void StyleWnd::SeedDefaultShape()
{
    if (gDefaultShapeInit)
        return;
    gDefaultShapeInit = true;
    M_Style& style = DefaultShape().fMyStyle;
    style.fFillCol.SetValue(0, ZavoGlobals::FillCol);
    style.fLineCol.SetValue(0, ZavoGlobals::LineCol);
    style.fLineWidth = ZavoGlobals::LineWidth;
    DefaultShape().SetCurFrame(fDoc ? fDoc->CurrentFrame() : 0, false, kMuteHonoured);
}

void StyleWnd::BindKeys()
{
    PF_RegisterKeyActions(this, kWidthKeys);
    NameKeyBindings();
}

void StyleWnd::NameKeyBindings()
{
    constexpr PF_KeyGroup kGroups[] = {{"/Windows/Style", "/Windows/Style/Title=Style"}};
    PF_NameKeyActions(kWidthKeys, kGroups, AppText);
}

// A panel that gave up the advanced layout on docking gets it back only where
// it will float, or where the screen holds it docked.
void StyleWnd::RestoreAdvancedMode()
{
    if (!fUndockAdvanced || ZavoGlobals::AdvancedStyleWnd)
        return;
    ZavoGlobals::AdvancedStyleWnd = true;
    if (PreferenceBool("StyleWnd_Docked", true) && CanDock())
        ZavoGlobals::AdvancedStyleWnd = false;
}

// --- ZavoPanel ---

void StyleWnd::SetDoc(ZavoDoc* doc, bool)
{
    SetDoc(doc);
}

// The window's refresh; other panels' commands mean nothing here and must not
// travel back to the window.
void StyleWnd::Refresh(int command)
{
    if (command == AppMessage::kRefreshPanels)
        SendMessage(command);
}

void StyleWnd::Close()
{
    Discard();
}

// --- Docking ---

bool StyleWnd::CanDock()
{
    if (!ZavoGlobals::AdvancedStyleWnd)
        return true;
    int height = 0;
    if (!sScreenHeight || !sScreenHeight(OwnerWindow(), &height))
        return false;
    return height > 767;
}

void StyleWnd::ForceAdvanced(bool on)
{
    ZavoGlobals::AdvancedStyleWnd = on;
    if (fAdvancedCheck)
        fAdvancedCheck->SetValue(on, true, true);
    SwitchLayout();
}

// The start-up may have turned the advanced mode back on without rebuilding
// the layout, so the layout is looked at, not the mode.
void StyleWnd::Float()
{
    if (fUndockAdvanced && !IsAdvanced())
        ForceAdvanced(true);
    PF_DockingView::Float();
}

void StyleWnd::Dock(PF_Layer* layer, unsigned int followFlags)
{
    if (!ZavoGlobals::AdvancedStyleWnd || CanDock()) {
        fUndockAdvanced = false;
        SetPreference("ShouldUndockStyleAdvanced", false);
    } else {
        fUndockAdvanced = true;
        SetPreference("ShouldUndockStyleAdvanced", true);
        ForceAdvanced(false);
    }
    PF_DockingView::Dock(layer, followFlags);
}

void StyleWnd::ViewDockStateWillChange()
{
    for (PF_PopupMenu* popup : {fStyle1Popup, fSwatchPopup, fShapesPopup, fStylesPopup, fStyle2Popup,
                                fFillEffectPopup, fFillEffect2Popup, fLineEffectPopup})
        if (popup)
            popup->Stop();
}

// The user closed the floating window: the document window forgets the
// panel, which goes (kept, it would still answer its keys and notices).
void StyleWnd::OnClose()
{
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->FloaterClosed(this);
    Discard();
}

// --- Switching layouts ---

// The shared swatch menu leaves the pop-up before the pop-up goes.
void StyleWnd::DetachSwatchMenu()
{
    if (fSwatchPopup && fSwatchPopup->Menu() == fSwatchMenu)
        (void)fSwatchPopup->ReleaseMenu();
}

// A floating panel takes clicks while a swatch's picker is up; the swatch
// going with the controls never sends the picker's end, so the document gets
// back what it had, and later colours are edits again.
void StyleWnd::DropPreviewOfGoneSwatch()
{
    if (fColorPreviewing)
        DropColorPreview();
}

void StyleWnd::SwitchLayout()
{
    if (PF_Layer* layer = Layer())
        layer->SetFocus(nullptr);
    DropPreviewOfGoneSwatch();
    DetachSwatchMenu();
    if (fLayout) {
        RemoveChild(fLayout);
        delete fLayout;
        fLayout = nullptr;
    }
    if (ZavoGlobals::AdvancedStyleWnd)
        DoLayoutAdvanced();
    else
        DoLayoutSimple();
    RefitWindow();
    InitBackground();
    PF_View::Refresh();
    UpdateControls();
}

// A floating window keeps its top edge; a docked panel's layer arranges its
// panels again.
void StyleWnd::RefitWindow()
{
    if (PF_Layer* docked = DockedLayer()) {
        docked->DockView(this);
        docked->InitBackground();
        docked->Refresh(PF_Rect(0, 0, docked->Width() - 1, docked->Height() - 1));
        return;
    }
    PF_DockingWnd* window = FloatingWindow();
    if (!window)
        return;
    const PF_Point origin = window->GetLocation();
    window->SetContentSize(Width(), Height());
    window->MoveTo(origin);
    // Resizing the window stretches the panel with its layer once more; the
    // panel takes the layer's size, what the window could give.
    if (PF_Layer* layer = Layer())
        SetShape(layer->Width(), layer->Height());
}

// --- Binding a document ---

void StyleWnd::SetDoc(ZavoDoc* doc)
{
    EnterTypedText();
    if (fColorPreviewing && doc != fDoc)
        DropColorPreview();
    gSelectedStyle = nullptr;
    M_Shape& defaults = DefaultShape();
    int frame = 0;
    if (doc) {
        ReseedColor(defaults.fMyStyle.fFillCol, ZavoGlobals::FillCol);
        ReseedColor(defaults.fMyStyle.fLineCol, ZavoGlobals::LineCol);
        defaults.f3DThickness.Clear(0);
        defaults.f3DThickness.SetValue(0, 0.125f);
        frame = doc->CurrentFrame();
    } else {
        defaults.fInheritedStyleName = "";
        defaults.fInheritedStyle = nullptr;
    }
    fDoc = doc;
    defaults.SetCurFrame(frame, false, kMuteHonoured);
    gSelectedStyle = nullptr;
    fStyleHasBrush = false;
    if (fBrushPad)
        fBrushPad->SetToolTip("");
    SetCurShape(&defaults);
    fCurStyle = nullptr;
    fCurShape = nullptr;
    gSelectedStyle = nullptr;
    fStyleHasBrush = false;
    fCurBrush = nullptr;
    if (fBrushPad)
        fBrushPad->SetToolTip("");
    UpdateControls();
    SendMessage(AppMessage::kRefreshPanels);
    RestoreDocumentSwatch();
}

// A document remembers its swatch by the picture's file name, or by the full
// path of a custom picture. Only a regular picture file of sensible size is
// opened from a path a document names: anything else (a pipe, a device, a
// huge file) could hang the panel or let a document probe the disk.
void StyleWnd::RestoreDocumentSwatch()
{
    if (!fDoc || fHideSwatches || !fSwatchMenu)
        return;
    PF_String name = fDoc->SwatchName();
    if (name.IsEmpty())
        name = ".Default.png";
    for (int i = 2; i < fSwatchMenu->CountItems(); ++i) {
        const PF_MenuItem* item = fSwatchMenu->ItemAt(i);
        if (item && item->fText == name) {
            CheckSwatchItem(item->fCommand);
            SendMessage(item->fCommand);
            return;
        }
    }
    if (!IsCustomSwatchName(name))
        return;
    PF_Message custom(StyleCommand::kCustomSwatch);
    custom.Set("path", name.Buffer());
    SendMessage(&custom);
}

// --- Background ---

ZavoLayer* StyleWnd::RawCurrentLayer() const
{
    return fDoc ? fDoc->SelLayer() : nullptr;
}

ZavoLayer* StyleWnd::DrawingLayer() const
{
    return CommandContext::FromDocument(fDoc).DrawingLayer();
}

M_Mesh* StyleWnd::VectorMesh() const
{
    return CommandContext::MeshOf(DrawingLayer());
}

M_Mesh3D* StyleWnd::Mesh3D() const
{
    ZavoLayer* layer = RawCurrentLayer();
    return layer && layer->LayerType() == LT_3D ? static_cast<Mesh3DLayer*>(layer)->Mesh() : nullptr;
}

bool StyleWnd::EditsRealShape() const
{
    return fCurShape && fCurShape != &DefaultShape();
}

// Shapes, styles and materials may have gone since the last drawing
// (deleted, undone, another layer chosen): what went is dropped silently.
void StyleWnd::ValidateTarget()
{
    if (!fDoc) {
        fCurShape = nullptr;
        fCurStyle = nullptr;
        fCurMaterial = nullptr;
        return;
    }
    if (fCurMaterial) {
        M_Mesh3D* mesh = Mesh3D();
        bool found = false;
        for (int i = mesh ? mesh->CountMaterials() - 1 : -1; i >= 0 && !found; --i)
            found = mesh->Material(i) == fCurMaterial;
        if (!found)
            fCurMaterial = nullptr;
    }
    if (EditsRealShape()) {
        M_Mesh* mesh = VectorMesh();
        bool found = false;
        for (int i = mesh ? mesh->CountShapes() - 1 : -1; i >= 0 && !found; --i)
            found = mesh->Shape(i) == fCurShape;
        if (!found) {
            fCurShape = nullptr;
            fCurStyle = nullptr;
        }
    }
    if (fCurStyle && (!fCurShape || fCurStyle != &fCurShape->fMyStyle)) {
        bool found = false;
        for (int i = fDoc->CountStyles() - 1; i >= 0 && !found; --i)
            found = fDoc->Style(i) == fCurStyle;
        if (!found)
            fCurStyle = nullptr;
    }
}

HeldStyle StyleWnd::HeldEditedStyle() const
{
    const bool ownStyle = EditsRealShape() && fCurStyle == &fCurShape->fMyStyle;
    return HeldStyle(fDoc, DrawingLayer(), ownStyle ? fCurShape : nullptr, fCurStyle);
}

M_Style* StyleWnd::EditedStyle()
{
    ValidateTarget();
    return fCurStyle;
}

void StyleWnd::InitBackground()
{
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    ValidateTarget();
    graphics->SetColor(PF_ColorOps::WindowBackground);
    graphics->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    for (PF_View* child : Children())
        child->InitBackground();
    DrawBrush();
    DrawPalette();
}

// --- Mouse ---

namespace {

PF_Rect FrameInLayer(PF_View* view)
{
    return view ? view->LayerFrame() : PF_Rect(0, 0, -1, -1);
}

}  // namespace

void StyleWnd::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseDown(where, button, modifiers, details);
    fBrushPressed = false;
    fSampling = false;
    PF_Point inLayer = where;
    ViewToLayer(inLayer);
    if (fCurStyle && FrameInLayer(fBrushPad).Contains(inLayer)) {
        fBrushPressed = true;
        return;
    }
    if (!fHideSwatches)
        StartPicking(where, modifiers, button);
}

void StyleWnd::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseMove(where, modifiers, details);
    const int button = IsButtonHeld(1) ? 1 : IsButtonHeld(2) ? 2 : IsButtonHeld(4) ? 4 : 0;
    if (button)
        Pick(where, modifiers, button);
}

void StyleWnd::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_View::OnMouseUp(where, button, modifiers, details);
    PF_Point inLayer = where;
    ViewToLayer(inLayer);
    const bool onBrush = FrameInLayer(fBrushPad).Contains(inLayer);
    const bool open = onBrush && fCurStyle && fBrushPressed && !fCurMaterial;
    fBrushPressed = false;
    fSampling = false;
    if (open) {
        DeselectBlobShape();
        SendMessage(StyleCommand::kBrush);
    }
}
