// The style panel: layouts and docking, the edited target, the commands with
// undo, keys and the colour preview, named styles, and the swatch palette.
#include "stylepaneltest.h"

#include "bonelayer.h"
#include "brushdlog.h"
#include "m_mesh3d.h"
#include "mesh3dlayer.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_contentview_qt.h"
#include "pf_dockingwnd.h"
#include "pf_imageio.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_padview.h"
#include "m_shapestyle.h"
#include "shapestyleeditors.h"
#include "ss_soft.h"
#include "ss_softdlog.h"
#include "pf_popupmenu.h"
#include "pf_shippedkeybindings_fixture.h"
#include "pf_shortbutton.h"
#include "pf_shownpixels.h"
#include "m_point.h"
#include "mouseevent.h"
#include "pf_alert.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavoscripthost.h"

#include <QImage>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <tuple>

namespace {

constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};
// The width of the factory swatch picture the application ships.
constexpr int kShippedSwatchWidth = 210;

// Which of the members only the advanced layout builds exist.
std::vector<bool> AdvancedOnlyMembers(const StyleWnd* p)
{
    // The test that reads this list reports a failure by index, so member 0 is fShapesPopup and
    // member 14 is fThicknessText. It relies on the panel holding null for a control that the
    // current layout does not build, also after a switch of layout.
    return {p->fShapesPopup != nullptr,       p->fStylesPopup != nullptr,        p->fTitleText != nullptr,
            p->fNameText != nullptr,          p->fFillDefineCheck != nullptr,    p->fLineColDefineCheck != nullptr,
            p->fLineWidthDefineCheck != nullptr, p->fFillEffect2Popup != nullptr, p->fFillEffect2Button != nullptr,
            p->fStyle1Popup != nullptr,       p->fStyle2Popup != nullptr,        p->fLineEffectPopup != nullptr,
            p->fLineEffectButton != nullptr,  p->fRoundCapsCheck != nullptr,     p->fThicknessText != nullptr};
}

// The colour picker a test runs: it reports the colours and ends with `code`.
std::vector<rgb_color> gPickerColours;
// What the scripted picker returns. The tests use -1007 for a picker closed with OK and -1008 for
// one closed with Cancel.
int gPickerCode = -1007;
std::function<void()> gWhilePickerOpen;  // after the colours, before the answer

// Stands in for the modal picker. For each colour it sets the swatch and sends the swatch's own
// message with that colour, so the panel goes through one preview per entry before it gets the
// answer. The last entry is the colour that an accepted run leaves: with the five colours of
// StyleColourTest that is kBlue, and the four reds before it must leave no trace.
int ScriptedPicker(PF_ColorSwatch& swatch, rgb_color)
{
    for (rgb_color colour : gPickerColours) {
        swatch.SetValue(colour, true, false);
        PF_Message message(swatch.MessageId());
        message.Set("color", colour);
        swatch.SendMessage(&message);
    }
    // This callback may delete the panel and with it the swatch, so nothing below it may use
    // swatch again; the answer comes from a global.
    if (gWhilePickerOpen)
        gWhilePickerOpen();
    return gPickerCode;
}

// Clicks the middle of the swatch's colour area, the way a user opens the picker. The tests check
// the outcome right after this call, so they count on the picker having run and answered before it
// returns.
void OpenPicker(PF_ColorSwatch* swatch)
{
    const PF_Rect area = swatch->ColorArea();
    swatch->OnMouseUp(PF_Point((area.left + area.right) / 2, (area.top + area.bottom) / 2), 1, 0, nullptr);
}

// Copies the text into a string, so that comparisons look at characters and not at pointers, and
// the copy stays as it was when the field changes.
std::string Shown(PF_TextControl* field)
{
    return field->Value();
}

}  // namespace

// --- Layouts ---

TEST_F(StylePanelTest, TheSimpleLayoutLeavesEveryAdvancedOnlyControlOutAndTheWidthNeverShrinks)
{
    // In both pairs the advanced layout comes before the simple one. The simple panel is thus
    // built with gStyleWndW already raised by the advanced one, which is the case where a width
    // taken from the layout alone would shrink.
    const struct {
        bool advanced;
        bool hideSwatches;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.advanced ? "advanced" : "simple") + (c.hideSwatches ? ", hidden" : ""));
        // Both settings have to be in place before MakePanel, because the panel chooses its layout
        // and its palette pad while it is constructed.
        ZavoGlobals::AdvancedStyleWnd = c.advanced;
        fApp->fPrefs.Set("StyleWndHideSwatches", c.hideSwatches);
        const int before = gStyleWndW;
        StyleWnd* panel = MakePanel();
        const std::vector<bool> members = AdvancedOnlyMembers(panel);
        for (size_t i = 0; i < members.size(); ++i)
            EXPECT_EQ(members[i], c.advanced) << "member " << i;
        EXPECT_EQ(panel->fPalettePad != nullptr, !c.hideSwatches);
        EXPECT_GE(gStyleWndW, before) << "the width only grows";
        // The shared width and the width of this panel have to agree: a simple panel made after an
        // advanced one takes the wider value, although its own rows need less.
        EXPECT_EQ(panel->Width(), gStyleWndW);
        EXPECT_EQ(panel->Children().size(), 1u) << "the layout is the panel's only child";
    }
}

TEST_F(StylePanelTest, TheAdvancedCheckSwitchesTheLayoutAndKeepsTheWidestWidth)
{
    ZavoGlobals::AdvancedStyleWnd = false;
    StyleWnd* panel = MakePanel();
    // The box is set first and the command is sent after it, because the panel takes the wanted
    // layout from the box's value. Changing the value alone leaves the layout as it was.
    panel->fAdvancedCheck->SetValue(true, false, false);
    panel->SendMessage(StyleCommand::kAdvanced);
    ASSERT_NE(panel->fShapesPopup, nullptr);
    EXPECT_TRUE(ZavoGlobals::AdvancedStyleWnd);
    // Measured while the advanced layout is up, to compare with the width after the switch back.
    const int advancedWidth = panel->Width();
    panel->fAdvancedCheck->SetValue(false, false, false);
    panel->SendMessage(StyleCommand::kAdvanced);
    EXPECT_EQ(panel->fShapesPopup, nullptr);
    EXPECT_EQ(panel->Width(), advancedWidth) << "the narrower layout keeps the panel's width";
    EXPECT_EQ(panel->fSwatchPopup->Menu(), StyleWnd::fSwatchMenu) << "the shared menu moved to the new pop-up";
}

// Every document window has a panel, and all of them show the one swatch menu.
TEST_F(StylePanelTest, TheSharedSwatchMenuAnswersThePanelThatOpenedIt)
{
    StyleWnd* first = MakePanel();
    StyleLoggingWnd secondWindow;
    auto* secondHolder = new PF_Layer;
    secondHolder->SetShape(600, 700);
    secondWindow.AddLayer(secondHolder);
    auto* second = new StyleWnd(&secondWindow, fDoc.get());
    secondHolder->AddChild(second);
    // Opens the pop-up of the given panel and reports which handler the shared menu would answer.
    // The target is read before Stop, while the menu still belongs to this press. The result is
    // the panel's own fSwatchPopup when the press has claimed the menu for it.
    auto press = [this](StyleWnd* panel) {
        Advance(1.0);
        panel->fSwatchPopup->OnMouseDown(PF_Point(4, 4), 1, 0, nullptr);
        PF_Handler* target = StyleWnd::fSwatchMenu->Target();
        StyleWnd::fSwatchMenu->Stop();
        return target;
    };
    // By now the second panel has been built and was the last to take hold of the menu, so the
    // first panel gets the right target only if pressing sets it anew.
    EXPECT_EQ(press(first), first->fSwatchPopup) << "the second panel took the first one's choices";
    EXPECT_EQ(press(second), second->fSwatchPopup);
    // The panel leaves its layer before it is deleted, so that secondWindow does not hold a
    // pointer to it when the window is destroyed at the end of the test.
    secondHolder->RemoveChild(second);
    delete second;
    EXPECT_EQ(press(first), first->fSwatchPopup) << "the panel that went left the menu without a target";
}

TEST_F(StylePanelTest, ControlsSideBySideStandEightPixelsApart)
{
    using Member = PF_View* (*)(StyleWnd*);
    // The controls are reached through functions and not through stored pointers, because each
    // case builds a new panel. The written return type turns the different control classes into
    // one PF_View pointer.
    const struct {
        bool advanced;
        const char* pair;
        Member left, right;
    } cases[] = {
        {false, "copy, paste", [](StyleWnd* p) -> PF_View* { return p->fCopyButton; },
         [](StyleWnd* p) -> PF_View* { return p->fPasteButton; }},
        {false, "advanced, checker", [](StyleWnd* p) -> PF_View* { return p->fAdvancedCheck; },
         [](StyleWnd* p) -> PF_View* { return p->fCheckerCheck; }},
        {true, "shapes, styles", [](StyleWnd* p) -> PF_View* { return p->fShapesPopup; },
         [](StyleWnd* p) -> PF_View* { return p->fStylesPopup; }},
        {true, "fill swatch, define", [](StyleWnd* p) -> PF_View* { return p->fFillSwatch; },
         [](StyleWnd* p) -> PF_View* { return p->fFillDefineCheck; }},
        {true, "line effect, its button", [](StyleWnd* p) -> PF_View* { return p->fLineEffectPopup; },
         [](StyleWnd* p) -> PF_View* { return p->fLineEffectButton; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair);
        ZavoGlobals::AdvancedStyleWnd = c.advanced;
        StyleWnd* panel = MakePanel();
        const PF_Rect left = c.left(panel)->LayerFrame(), right = c.right(panel)->LayerFrame();
        // The right edge of a frame is its last pixel, hence the extra 1. A left control that ends
        // at pixel 99 and a right one that starts at pixel 108 have the pixels 100 to 107 between
        // them: 108 - 99 - 1 = 8.
        EXPECT_EQ(right.left - left.right - 1, 8);
    }
}

// --- Docking ---

TEST_F(StylePanelTest, DockingTheAdvancedLayoutOnAShortScreenFallsBackToSimpleAndFloatingRestoresIt)
{
    // The middle two heights sit on either side of the limit: at 767 the advanced layout is given
    // up, at 768 it stays. The outer two show that the rule holds further away from it.
    const struct {
        int screenHeight;
        bool staysAdvanced;
    } cases[] = {{700, false}, {767, false}, {768, true}, {1024, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenHeight);
        gTestScreenHeight = c.screenHeight;
        ZavoGlobals::AdvancedStyleWnd = true;
        fApp->fPrefs.Set("ShouldUndockStyleAdvanced", false);
        StyleWnd* panel = MakePanel();
        // MakePanel has put the panel into this layer already, so it is taken out before Dock
        // places it there.
        fHolder->RemoveChild(panel);
        panel->Dock(fHolder, 6);
        EXPECT_EQ(panel->fShapesPopup != nullptr, c.staysAdvanced);
        EXPECT_EQ(ZavoGlobals::AdvancedStyleWnd, c.staysAdvanced);
        EXPECT_EQ(panel->fAdvancedCheck->Value(), c.staysAdvanced);
        // This preference records that the advanced layout was lost to docking and not switched
        // off by the user. At 700 it becomes true, and Float below uses it to bring the layout
        // back; at 768 it stays false, and Float finds the advanced layout still in place.
        EXPECT_EQ(fApp->fPrefs.GetBool("ShouldUndockStyleAdvanced"), !c.staysAdvanced);
        panel->Float();
        EXPECT_NE(panel->fShapesPopup, nullptr) << "a floating panel brings the advanced layout back";
        EXPECT_TRUE(panel->fAdvancedCheck->Value());
    }
}

TEST_F(StylePanelTest, APanelThatGaveUpTheAdvancedLayoutDockedOpensFloatingInIt)
{
    // The state that a docked panel leaves behind on a short screen: the simple layout, the record
    // that the advanced one was given up, and a preference that says the panel is not docked.
    // Floating it must then restore the layout, the check box and the global together.
    ZavoGlobals::AdvancedStyleWnd = false;
    fApp->fPrefs.Set("ShouldUndockStyleAdvanced", true);
    fApp->fPrefs.Set("StyleWnd_Docked", false);
    StyleWnd* panel = MakePanel();
    fHolder->RemoveChild(panel);
    panel->Float();
    EXPECT_NE(panel->fShapesPopup, nullptr);
    EXPECT_TRUE(panel->fAdvancedCheck->Value());
    EXPECT_TRUE(ZavoGlobals::AdvancedStyleWnd);
}

// Hiding the palette or switching the layout resizes a floating window from
// its bottom edge; the panel fills the window, with every row of its layout.
TEST_F(StylePanelTest, AFloatingPanelFillsItsRefittedWindow)
{
    ZavoGlobals::AdvancedStyleWnd = false;
    StyleWnd* panel = MakePanel();
    fHolder->RemoveChild(panel);
    panel->Float();
    PF_DockingWnd* window = panel->FloatingWindow();
    ASSERT_NE(window, nullptr);
    // Taken before the first change, so that each of the four steps is compared with the same
    // corner and a small drift in one step cannot hide in the next.
    const PF_Point origin = window->GetLocation();
    auto setAdvanced = [&](bool on) {
        panel->fAdvancedCheck->SetValue(on, false, false);
        panel->SendMessage(StyleCommand::kAdvanced);
    };
    // The steps run in this order on one panel, each from the state the step before left. The
    // palette is hidden during both layout switches and comes back last, so the window both
    // shrinks and grows.
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"palette hidden", [&] { panel->SendMessage(StyleCommand::kNoSwatch); }},
        {"advanced layout", [&] { setAdvanced(true); }},
        {"simple layout", [&] { setAdvanced(false); }},
        {"palette shown", [&] { panel->ShowHideSwatches(false); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        // The bottom of the content bounds is the last row inside the window, so the height is one
        // more: a bottom of 299 means 300 rows.
        EXPECT_EQ(panel->Height(), window->ContentBounds().bottom + 1);
        EXPECT_EQ(panel->Height(), panel->fLayout->Height()) << "the lowest rows are cut off";
        EXPECT_EQ(window->GetLocation().x, origin.x);
        EXPECT_EQ(window->GetLocation().y, origin.y) << "the top edge stays";
    }
}

TEST_F(StylePanelTest, DockingTheSimpleLayoutClearsTheUndockRecord)
{
    ZavoGlobals::AdvancedStyleWnd = false;
    fApp->fPrefs.Set("ShouldUndockStyleAdvanced", true);
    // Too short for the advanced layout, so if the record were cleared only on tall screens, or
    // the layout mistaken for the advanced one, the check at the end would fail.
    gTestScreenHeight = 600;
    StyleWnd* panel = MakePanel();
    // Written again after the panel is built, so that docking meets the simple layout whatever the
    // construction did with the undock record.
    ZavoGlobals::AdvancedStyleWnd = false;
    fHolder->RemoveChild(panel);
    panel->Dock(fHolder, 6);
    EXPECT_FALSE(fApp->fPrefs.GetBool("ShouldUndockStyleAdvanced"));
}

TEST_F(StylePanelTest, WithoutScreenInformationTheAdvancedLayoutCannotDock)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    StyleWnd* panel = MakePanel();
    // The replacement reports failure and leaves the height unwritten, so CanDock has to go by the
    // return value and not by the number. The simple layout needs no height and may dock all the
    // same. TearDown puts the earlier hook back.
    StyleWnd::sScreenHeight = [](PF_Wnd*, int*) { return false; };
    EXPECT_FALSE(panel->CanDock());
    ZavoGlobals::AdvancedStyleWnd = false;
    EXPECT_TRUE(panel->CanDock());
}

// --- The target ---

TEST_F(StylePanelTest, TheTopmostSelectedShapeIsEdited)
{
    // Shapes added later lie higher. "upper" is the second of three: it wins over the selected
    // shape below it, and the unselected one above it does not count.
    MeshLayer* layer = AddVectorLayer();
    AddShape(layer, "lower", true);
    M_Shape* upper = AddShape(layer, "upper", true);
    AddShape(layer, "top, unselected", false);
    StyleWnd* panel = MakePanel();
    EXPECT_EQ(panel->CurShape(), upper);
    // The addresses are compared, because the panel must edit the shape's own style and not a copy
    // of it.
    EXPECT_EQ(panel->CurStyle(), &upper->fMyStyle);
}

// The brush swatch is framed in the widget outline; for a shape without an
// outline it is dimmed, the brush not applying.
TEST_F(StylePanelTest, TheBrushSwatchOfAShapeWithoutOutlineIsDimmed)
{
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurShape(), shape);
    const PF_Rect pad = panel->fBrushPad->LayerFrame();
    // Reads from the image of the holder layer, the same coordinates that LayerFrame uses. A
    // failed read is reported and gives a zero colour, since a lambda that returns a value cannot
    // use the ASSERT macros.
    const auto pixel = [&](int x, int y) {
        rgb_color colour{};
        EXPECT_TRUE(fHolder->Image().ReadColor(x, y, &colour));
        return colour;
    };
    for (const bool outline : {true, false}) {
        SCOPED_TRACE(outline);
        shape->fHasOutline = outline;
        // The flag was changed directly on the shape, which tells the panel nothing, so the swatch
        // is drawn again by hand.
        panel->DrawBrush();
        EXPECT_EQ(pixel(pad.left, pad.top), PF_ColorOps::WidgetOutline);
        EXPECT_EQ(pixel(pad.right, pad.bottom), PF_ColorOps::WidgetOutline);
        // Two pixels in from the corner, past the frame line and onto the ground of the swatch.
        const rgb_color inside = pixel(pad.left + 2, pad.top + 2);
        const rgb_color plain = PF_ColorOps::TextBackground, dim = PF_ColorOps::DisabledTextBackground;
        // Without an outline the ground is mixed half and half with the disabled colour. A channel
        // of 255 under one of 205 would come out as 230; the tolerance of 2 leaves room for
        // rounding.
        for (const auto& [shown, ground, over] : {std::tuple{inside.r, plain.r, dim.r}, std::tuple{inside.g, plain.g, dim.g},
                                                  std::tuple{inside.b, plain.b, dim.b}})
            EXPECT_NEAR(shown, outline ? ground : (ground + over) / 2.0, 2.0);
    }
}

TEST_F(StylePanelTest, InA3DLayerTheLastSelectedMaterialIsEditedOrTheFirstGetsSelected)
{
    auto* layer = new Mesh3DLayer;
    fDoc->AddLayer(layer);
    fDoc->SetSelLayer(layer, false, false);
    M_Mesh3D* mesh = layer->Mesh();
    // Counts up to three from whatever number of materials a new mesh starts with.
    while (mesh->CountMaterials() < 3)
        mesh->CreateNewMaterial();
    // Materials 1 and 2 are selected, so taking the first selected one would give 1 where 2 is
    // expected.
    for (int i = 0; i < 3; ++i)
        mesh->Material(i)->selected = i >= 1;
    StyleWnd* panel = MakePanel();
    EXPECT_EQ(panel->CurMaterial(), mesh->Material(2));
    for (int i = 0; i < 3; ++i)
        mesh->Material(i)->selected = false;
    // With no material selected the panel does not only fall back to the first, it also writes the
    // selection into the mesh, so that the layer and the panel agree on what is edited.
    panel->UpdateControls();
    EXPECT_EQ(panel->CurMaterial(), mesh->Material(0));
    EXPECT_TRUE(mesh->Material(0)->selected);
}

// The shape edited on a vector layer belongs to that layer: choosing a 3D
// layer edits its material over the defaults, and the shape may go meanwhile.
TEST_F(StylePanelTest, ChoosingA3DLayerLetsGoOfTheShapeOfTheLayerBefore)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* vector = AddVectorLayer();
    M_Shape* shape = AddShape(vector, "shape", true);
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurShape(), shape);
    auto* layer = new Mesh3DLayer;
    fDoc->AddLayer(layer);
    fDoc->SetSelLayer(layer, false, false);
    if (layer->Mesh()->CountMaterials() == 0)
        layer->Mesh()->CreateNewMaterial();
    // Selecting the layer in the document does not by itself change what the panel edits; the
    // refresh message makes it look for its target again.
    panel->SendMessage(AppMessage::kRefreshPanels);
    EXPECT_EQ(panel->CurShape(), &StyleWnd::DefaultShape());
    EXPECT_EQ(panel->CurStyle(), &StyleWnd::DefaultShape().fMyStyle);
    EXPECT_EQ(panel->CurMaterial(), layer->Mesh()->Material(0));
    EXPECT_FALSE(panel->fNameText->IsEnabled()) << "the defaults have no name to edit";
    // Once the panel has let go, the vector layer may free the shape. The second refresh would
    // read freed memory if any pointer to it had been kept.
    vector->Mesh()->DeleteShape(0);
    panel->SendMessage(AppMessage::kRefreshPanels);
    EXPECT_EQ(panel->CurShape(), &StyleWnd::DefaultShape());
}

TEST_F(StylePanelTest, TheThicknessFieldShowsOnlyForExtrudedOrInflatedLayers)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    shape->f3DThickness.value = 0.5f;
    const struct {
        int mode;
        bool shown;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    StyleWnd* panel = MakePanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode is written straight into the layer, so UpdateControls has to follow in each
        // round. The shape keeps its thickness of 0.5 throughout: in modes 0 and 2 the field is
        // blank as well as disabled, and in modes 1 and 3 the number is back.
        layer->f3DMode = c.mode;
        panel->UpdateControls();
        EXPECT_EQ(panel->fThicknessText->IsEnabled(), c.shown);
        EXPECT_EQ(Shown(panel->fThicknessText).empty(), !c.shown);
    }
}

// A document bound gives the defaults for new shapes the settings' colours
// back where theirs are all but transparent; none bound leaves them at frame 0
// without the document's style.
TEST_F(StylePanelTest, BindingADocumentReseedsTheDefaultsAndUnbindingForgetsTheirStyle)
{
    ZavoGlobals::FillCol = kRed;
    ZavoGlobals::LineCol = kBlue;
    StyleWnd* panel = MakePanel();
    M_Shape& defaults = StyleWnd::DefaultShape();
    const struct {
        uint8_t alpha;
        bool kept;
    } cases[] = {{15, false}, {16, true}};
    // The two alphas are neighbours around the limit: a default colour with alpha 15 is replaced
    // by the settings' colour, and one with alpha 16 is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alpha));
        const rgb_color own{10, 20, 30, c.alpha};
        for (AnimColor* channel : {&defaults.fMyStyle.fFillCol, &defaults.fMyStyle.fLineCol}) {
            // Clearing the channel before the new value removes keys that an earlier round or test
            // may have left in the static default shape.
            channel->Clear(0);
            channel->SetValue(0, own);
        }
        // The thickness is put back to 0.125 in both rounds, so its reset does not depend on the
        // alpha of the colours.
        defaults.f3DThickness.SetValue(0, 2.0f);
        defaults.SetCurFrame(0, false, kMuteHonoured);
        panel->SetDoc(fDoc.get());
        EXPECT_EQ(defaults.fMyStyle.fFillCol.GetValue(0).AsColorStruct(), c.kept ? own : kRed);
        EXPECT_EQ(defaults.fMyStyle.fLineCol.GetValue(0).AsColorStruct(), c.kept ? own : kBlue);
        EXPECT_FLOAT_EQ(defaults.f3DThickness.GetValue(0), 0.125f);
    }

    auto* style = new M_Style(0);
    style->fName = "Style 1";
    fDoc->AddStyle(style);
    // The defaults now point into the document, by name and by pointer, and stand at frame 6.
    // Unbinding has to clear both references, because the style can die with its document while
    // the static default shape lives on, and has to bring the colour channel back to frame 0.
    defaults.fInheritedStyleName = "Style 1";
    defaults.fInheritedStyle = style;
    defaults.SetCurFrame(6, false, kMuteHonoured);
    panel->SetDoc(nullptr);
    EXPECT_EQ(panel->Doc(), nullptr);
    EXPECT_TRUE(defaults.fInheritedStyleName.IsEmpty());
    EXPECT_EQ(defaults.fInheritedStyle, nullptr);
    EXPECT_EQ(defaults.fMyStyle.fFillCol.fCurFrame, 0);
}

TEST_F(StylePanelTest, SelectingTheEditedShapeAgainOnlyForgetsTheSelectedStyle)
{
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    auto* style = new M_Style(0);
    fDoc->AddStyle(style);
    // The selected style is set behind the panel's back. The shape passed next is already the
    // edited one, so a shortcut for "nothing changed" must still clear this global.
    gSelectedStyle = style;
    panel->SetCurShape(shape);
    EXPECT_EQ(gSelectedStyle, nullptr);
    EXPECT_EQ(panel->CurShape(), shape);
}

// --- Line width ---

TEST_F(StylePanelTest, WidthsShowInPixelsOfTheFrameHeight)
{
    // A stored width is a fraction of the frame height: 0.01 x 720 = 7.2 pixels and 0.5 x 240 =
    // 120 pixels.
    EXPECT_FLOAT_EQ(StyleWidth::Displayed(0.01f, 720), 7.2f);
    EXPECT_FLOAT_EQ(StyleWidth::Displayed(0.5f, 240), 120.0f);

    fDoc->SetShape(1280, 720);
    MeshLayer* layer = AddVectorLayer();
    AddShape(layer, "shape", true)->fMyStyle.fLineWidth = 0.01f;
    StyleWnd* panel = MakePanel();
    EXPECT_EQ(Shown(panel->fLineWidthText), "7.2");
    DropPanel();

    StyleWnd::DefaultShape().fMyStyle.fLineWidth = 0.5f;
    // A panel without a document has no layer to take a target from, so the default shape is
    // handed to it below. The height falls back to 240, which turns the stored 0.5 into 120.
    panel = MakePanel(nullptr);
    panel->SetCurShape(&StyleWnd::DefaultShape());
    EXPECT_EQ(Shown(panel->fLineWidthText), "120") << "without a document the height is 240";
}

// A layer offset in time may show its own frame 0 at a later document frame:
// the width command evaluates it again at that document frame, where its bone
// still bends it, not at the document's first frame.
TEST_F(StylePanelTest, AWidthKeepsALayerOffsetInTimeAtTheFrameItShows)
{
    auto* bones = new BoneLayer;
    // The bone gets a position key at frame 1, so it is moved at document frame 5 but not yet at
    // frame 0. This difference lets the test tell the two frames apart.
    bones->fSkeleton.AddBone(0)->fAnimPos.SetValue(1, PF_Vector2(1.0f, 0.5f));
    fDoc->AddLayer(bones);
    auto* layer = new MeshLayer;
    bones->AddLayer(layer);
    // With an offset of -5 the layer stands at its own frame 0 when the document is at frame 5,
    // which the assertion below confirms.
    layer->fTimingOffset = -5;
    fDoc->SetSelLayer(layer, false, false);
    AddShape(layer, "bent", true);
    for (int i = 0; i < layer->Mesh()->CountPoints(); ++i)
        layer->Mesh()->Point(i)->fParent = 0;
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    ASSERT_EQ(layer->CurFrame(), 0);
    // Point 1 is the corner at x = 0.5, and the bone moves it by 1.0, hence 1.5. If the command
    // evaluated the layer at the document's first frame, the point would lose this shift.
    const PF_Vector2 bent = layer->Mesh()->Point(1)->fPos;
    ASSERT_FLOAT_EQ(bent.x, 1.5f) << "the bone moves the point";
    StyleWnd* panel = MakePanel();
    panel->fLineWidthText->SetValue("3", false, false);
    panel->SendMessage(StyleCommand::kLineWidth);
    EXPECT_FLOAT_EQ(layer->Mesh()->Point(1)->fPos.x, bent.x);
    EXPECT_FLOAT_EQ(layer->Mesh()->Point(1)->fPos.y, bent.y);
}

TEST_F(StylePanelTest, TypedWidthsAreKeptInRange)
{
    // Values below 0.25 go to 0.25 and values above 256 go to 256, and the field then shows the
    // limit. Text that reads as a number in range stays as typed, spaces included. Reading stops
    // at the first character that does not fit, so "1,5" counts as 1 and "12abc" as 12, while
    // "0x10" is read as 16. Unreadable text, "nan" and a number too small for the type end at the
    // lower limit.
    const struct {
        const char* typed;
        const char* shown;
        float stored;  // of the 240-pixel-high test document
    } cases[] = {
        {"0", "0.25", 0.25f / 240}, {"500", "256", 256.0f / 240}, {"12", "12", 12.0f / 240},
        {"", "0.25", 0.25f / 240},  {"abc", "0.25", 0.25f / 240}, {"-3", "0.25", 0.25f / 240},
        // beyond a float: read as infinite, so the widest
        {"1000000000000000000000000000000000000000000", "256", 256.0f / 240},
        {" 7 ", " 7 ", 7.0f / 240},     {"+", "0.25", 0.25f / 240},      {"-", "0.25", 0.25f / 240},
        {"+-5", "0.25", 0.25f / 240}, {"1e400", "256", 256.0f / 240},  {"-1e400", "0.25", 0.25f / 240},
        {"1e-400", "0.25", 0.25f / 240}, {"inf", "256", 256.0f / 240}, {"nan", "0.25", 0.25f / 240},
        {"0x10", "0x10", 16.0f / 240}, {"1,5", "1,5", 1.0f / 240},     {"12abc", "12abc", 12.0f / 240},
    };
    // The height of 240 is what the stored column is divided by: a typed 12 is kept as 12 / 240 =
    // 0.05.
    fDoc->SetShape(320, 240);
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->fLineWidthText->SetValue(c.typed, false, false);
        panel->SendMessage(StyleCommand::kLineWidth);
        EXPECT_EQ(Shown(panel->fLineWidthText), c.shown);
        EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, c.stored);
    }
    EXPECT_TRUE(fDoc->IsUndoable());
}

// A damaged document may say its frame is 0 or fewer pixels high: widths
// typed then stay finite and positive, and show as they were typed.
TEST_F(StylePanelTest, ADocumentWithoutFrameHeightKeepsWidthsFinite)
{
    for (int height : {0, -240}) {
        SCOPED_TRACE(height);
        // Replacing the document is possible here because each round drops its panel at the end,
        // so no panel still points to the one destroyed by this assignment.
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(320, height);
        MeshLayer* layer = AddVectorLayer();
        M_Shape* shape = AddShape(layer, "shape", true);
        StyleWnd* panel = MakePanel();
        panel->fLineWidthText->SetValue("12", false, false);
        panel->SendMessage(StyleCommand::kLineWidth);
        // The width is stored undivided, as if the frame were one pixel high, and the same height
        // is used to show it again: 12 / 1 = 12 when stored and 12 x 1 = 12 when shown.
        EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 12.0f);
        panel->UpdateControls();
        EXPECT_EQ(Shown(panel->fLineWidthText), "12");
        DropPanel();
    }
}

TEST_F(StylePanelTest, WidthKeysStepThroughTheirLadder)
{
    // The step grows with the width: 9 to 10 is 1, 10 to 20 is 10, 100 to 120 is 20 and 200 to 250
    // is 50, while 250 stops at the upper limit of 256. Downwards the step is taken from the value
    // as it stands, so 256 gives 206, 156 and then 136. The value 9.95 goes up to 20 as 10 does,
    // not to 10. An empty field steps too, up to 1 and down to 0.25.
    const struct {
        const char* from;
        bool up;
        float to;
    } cases[] = {
        {"9.95", true, 20.0f}, {"15", false, 10.0f}, {"0.5", false, 0.25f}, {"1", true, 2.0f},
        {"9", true, 10.0f},    {"10", true, 20.0f},  {"100", true, 120.0f}, {"200", true, 250.0f},
        {"250", true, 256.0f}, {"256", false, 206.0f}, {"206", false, 156.0f}, {"156", false, 136.0f},
        {"", true, 1.0f},      {"", false, 0.25f},   {"0.5", true, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.up ? " up" : " down"));
        EXPECT_FLOAT_EQ(StyleWidth::Step(c.from, c.up), c.to);
    }
    MeshLayer* layer = AddVectorLayer();
    AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    // The command starts from the text in the field and not from the stored width, so the text set
    // here decides the step although it was never entered.
    panel->fLineWidthText->SetValue("9.95", false, false);
    panel->SendMessage(StyleCommand::kLineWidthUp);
    EXPECT_EQ(Shown(panel->fLineWidthText), "20") << "a key step goes through the field";
}

// The shipped shortcuts list the width steps under Style, by their names and
// without keys; a key the user gives one steps the width.
TEST_F(StylePanelTest, TheWidthStepsMayBeGivenShortcuts)
{
    ShippedKeyBindings shipped;
    ASSERT_TRUE(shipped.Loaded());
    MeshLayer* layer = AddVectorLayer();
    AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    // Each entry holds the path of an action in the shipped set, the name to be shown for it and
    // the command it sends to the panel.
    const ShippedKeyBindings::ListedAction kActions[] = {
        {"/Windows/Style/IncreaseLineWidth", "Increase Line Width", StyleCommand::kLineWidthUp},
        {"/Windows/Style/DecreaseLineWidth", "Decrease Line Width", StyleCommand::kLineWidthDown},
    };
    shipped.ExpectListed("/Windows/Style", "Style", kActions, panel);
    // Neither step has a key of its own, so one is given here. The same letter and modifiers are
    // then passed to HandleKeyDown, which returns true when an action has taken them.
    shipped.GiveKey(shipped.Action("/Windows/Style/IncreaseLineWidth"), 'j', 3u);
    panel->fLineWidthText->SetValue("9.95", false, false);
    EXPECT_TRUE(shipped.Manager().HandleKeyDown('j', 3u));
    EXPECT_EQ(Shown(panel->fLineWidthText), "20");
    // A set read afresh, as the shortcut editor switches sets, is named again.
    ASSERT_TRUE(shipped.Reload());
    // The reloaded set gets its names when this notice is posted. The action is looked up again by
    // its path afterwards, because a pointer from before the reload may belong to the old set.
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeyBindingsChanged);
    EXPECT_STREQ(shipped.Action("/Windows/Style/DecreaseLineWidth")->fActionName.Buffer(), "Decrease Line Width");
}

// --- Colours ---

class StyleColourTest : public StylePanelTest {
protected:
    void SetUp() override
    {
        StylePanelTest::SetUp();
        PF_ColorSwatch::SetColorPickerRunner(ScriptedPicker);
        gPickerColours = {{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255}, {40, 0, 0, 255}, kBlue};
    }
    void TearDown() override
    {
        PF_ColorSwatch::SetColorPickerRunner(nullptr);
        gWhilePickerOpen = nullptr;
        StylePanelTest::TearDown();
    }
    // A vector layer at frame 5 holding one selected red shape.
    M_Shape* RedShapeAtFrame5(MeshLayer* layer)
    {
        M_Shape* shape = AddShape(layer, "shape", true);
        shape->fMyStyle.fFillCol.SetValue(0, kRed);
        // The red key sits at frame 0 and the document moves on to frame 5. An edit there adds a
        // second key, so the number of keys tells whether a colour was written: 1 before and 2
        // after.
        fDoc->SetCurFrame(5, false, kMuteHonoured);
        return shape;
    }
    // Fetches the shape from the mesh again. The end of a preview can put other shape objects into
    // the layer, so a pointer taken before OpenPicker may be stale after it.
    static M_Shape* OnlyShape(MeshLayer* layer) { return layer->Mesh()->Shape(0); }
};

TEST_F(StyleColourTest, AnAcceptedPickerLeavesOneUndoStepAndOneKey)
{
    MeshLayer* layer = AddVectorLayer();
    RedShapeAtFrame5(layer);
    StyleWnd* panel = MakePanel();
    gPickerCode = -1007;
    OpenPicker(panel->fFillSwatch);
    M_Shape* shape = OnlyShape(layer);
    EXPECT_FALSE(panel->IsColorEditActive());
    EXPECT_EQ(panel->CurShape(), shape) << "the panel found its shape again after the preview";
    // Five colours were previewed at frame 5 and only the last remains as a key there. Keys at
    // both frames also show that the red at frame 0 was not overwritten.
    EXPECT_EQ(shape->fMyStyle.fFillCol.CountKeys(), 2) << "frame 0 and the chosen colour at frame 5";
    EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(5).AsColorStruct(), kBlue);
    EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), kRed);
    ASSERT_TRUE(fDoc->IsUndoable());
    fDoc->Undo();
    EXPECT_FALSE(fDoc->IsUndoable()) << "exactly one step";
    // The shape is fetched anew after Undo, and its single key shows that the step covers the new
    // key and not just the colour.
    EXPECT_EQ(OnlyShape(layer)->fMyStyle.fFillCol.CountKeys(), 1);
}

// A shape picked with the factory Select Shape tool is what the panel edits:
// the chosen colour goes to it, not to the defaults for new shapes.
TEST_F(StyleColourTest, AShapePickedWithSelectShapeTakesTheChosenColour)
{
    MeshLayer* layer = AddVectorLayer();
    AddShape(layer, "lower", false);
    AddShape(layer, "upper", false);
    StyleWnd* panel = MakePanel();
    M_Shape* defaults = panel->CurShape();
    // The default shape is static and keeps its colour between tests, so its present value is
    // noted and compared, not assumed.
    const rgb_color before = defaults->fMyStyle.fFillCol.GetValue(0).AsColorStruct();

    ScriptManager scripts;
    scripts.SetScriptFolders(ZAVO_SOURCE_DIR "/resources/Support/Scripts", "");
    scripts.ReloadScripts();
    ScriptInterface context(fDoc.get(), nullptr);
    MouseEvent click;
    // The point (0.4, 0.1) lies inside the triangle (0, 0), (0.5, 0), (0.5, 0.5), since y is below
    // x there. Both shapes have this outline, so the click hits both and the tool has to take the
    // upper one, index 1.
    click.vec = click.drawingVec = click.startVec = click.drawingStartVec = PF_Vector2(0.4f, 0.1f);
    ASSERT_TRUE(scripts.CallMethod("PF_SelectShape", "OnMouseDown", context, click, "MouseEvent"));
    PF_Message refresh(AppMessage::kRefreshPanels);  // the refresh the tool asks the window for, passed on to the panel
    // Without this message the panel would go on editing the defaults, because StyleLoggingWnd
    // keeps the request and does not act on it.
    panel->HandleMessage(&refresh);
    M_Shape* upper = layer->Mesh()->Shape(1);
    ASSERT_TRUE(upper->fSelected);
    EXPECT_EQ(panel->CurShape(), upper);

    gPickerCode = -1007;
    OpenPicker(panel->fFillSwatch);
    EXPECT_EQ(layer->Mesh()->Shape(1)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), kBlue);
    EXPECT_NE(layer->Mesh()->Shape(0)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), kBlue);
    EXPECT_EQ(defaults->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), before);
}

TEST_F(StyleColourTest, ACancelledPickerRestoresTheColourWithoutUndo)
{
    MeshLayer* layer = AddVectorLayer();
    RedShapeAtFrame5(layer);
    StyleWnd* panel = MakePanel();
    // All five colours are previewed before this answer comes, so the colour to restore is the one
    // from before the first preview, not the one just before the last.
    gPickerCode = -1008;
    OpenPicker(panel->fFillSwatch);
    M_Shape* shape = OnlyShape(layer);
    // A preview at frame 5 must not leave a key behind: restoring red as a second key would look
    // right at that frame and still change the animation.
    EXPECT_EQ(shape->fMyStyle.fFillCol.CountKeys(), 1);
    EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(5).AsColorStruct(), kRed);
    EXPECT_FALSE(fDoc->IsUndoable());
    EXPECT_EQ(panel->CurStyle(), &shape->fMyStyle);
}

// The document the picker was opened for leaves the panel while the picker is
// up, brought behind another or closed: it gets its colour back, the answer
// reaches neither document, and the next picker writes to the one in front.
TEST_F(StyleColourTest, APickerWhoseDocumentLeftThePanelWritesToNoDocument)
{
    struct Case {
        const char* name;
        bool closeFirst;
        int answer;
    };
    for (const Case& c : {Case{"brought behind, OK", false, -1007}, Case{"brought behind, Cancel", false, -1008},
                          Case{"closed, OK", true, -1007}}) {
        SCOPED_TRACE(c.name);
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        MeshLayer* layer = AddVectorLayer();
        RedShapeAtFrame5(layer);
        // The second document has a selected red shape at frame 5 as well. A colour written to the
        // wrong document would therefore show at once, either as blue or as a second key.
        ZavoDoc second;
        auto* secondLayer = new MeshLayer;
        second.AddLayer(secondLayer);
        second.SetSelLayer(secondLayer, false, false);
        AddShape(secondLayer, "other", true)->fMyStyle.fFillCol.SetValue(0, kRed);
        second.SetCurFrame(5, false, kMuteHonoured);
        StyleWnd* panel = MakePanel();
        gPickerCode = c.answer;
        // Runs inside the picker, after the last preview. In the closing case the panel is unbound
        // before the document is destroyed, so that the preview can still be taken back while the
        // shape exists.
        gWhilePickerOpen = [&] {
            if (c.closeFirst) {
                panel->SetDoc(nullptr, false);
                fDoc.reset();
            }
            panel->SetDoc(&second, true);
        };
        OpenPicker(panel->fFillSwatch);
        gWhilePickerOpen = nullptr;
        EXPECT_FALSE(panel->IsColorEditActive());
        // The highlight of selected shapes has to be on again although the picker ended on another
        // document than the one it was opened for.
        EXPECT_TRUE(ZavoGlobals::HighlightSelectedShapes);
        if (fDoc) {
            EXPECT_EQ(OnlyShape(layer)->fMyStyle.fFillCol.value, kRed) << "the preview was taken back";
            EXPECT_EQ(OnlyShape(layer)->fMyStyle.fFillCol.CountKeys(), 1);
            EXPECT_FALSE(fDoc->IsUndoable());
        }
        EXPECT_EQ(OnlyShape(secondLayer)->fMyStyle.fFillCol.value, kRed);
        EXPECT_EQ(OnlyShape(secondLayer)->fMyStyle.fFillCol.CountKeys(), 1);
        EXPECT_FALSE(second.IsUndoable());
        // A second picker on the same panel, now with the other document in front. It has to write
        // a key at frame 5, which shows that the abandoned edit left nothing behind that would
        // swallow the next one.
        gPickerCode = -1007;
        OpenPicker(panel->fFillSwatch);
        EXPECT_EQ(OnlyShape(secondLayer)->fMyStyle.fFillCol.GetValue(5).AsColorStruct(), kBlue);
        // The panel shows the local variable second, which is destroyed at the end of this round,
        // so the panel has to go first.
        DropPanel();
    }
}

// A floating panel takes clicks while its picker is up: the Advanced box
// rebuilds the controls, or the panel is closed, and the swatch goes with its
// picker. The preview is taken back, and later colours are edits again.
TEST_F(StyleColourTest, APickerWhoseSwatchWentTakesItsPreviewBack)
{
    for (const bool closePanel : {false, true}) {
        SCOPED_TRACE(closePanel ? "panel closed" : "layout switched");
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        MeshLayer* layer = AddVectorLayer();
        RedShapeAtFrame5(layer);
        StyleWnd* panel = MakePanel();
        gPickerCode = -1007;
        // This runs while the click on the swatch is still being handled. Both branches destroy
        // the swatch, so the code waiting for the picker returns to a control that no longer
        // exists, and in one round to a panel that no longer exists.
        gWhilePickerOpen = [&] {
            if (closePanel) {
                DropPanel();
                return;
            }
            panel->fAdvancedCheck->SetValue(!panel->fAdvancedCheck->Value(), false, false);
            panel->SendMessage(StyleCommand::kAdvanced);
        };
        OpenPicker(panel->fFillSwatch);
        gWhilePickerOpen = nullptr;
        EXPECT_TRUE(ZavoGlobals::HighlightSelectedShapes);
        EXPECT_EQ(OnlyShape(layer)->fMyStyle.fFillCol.value, kRed) << "the preview was taken back";
        EXPECT_FALSE(fDoc->IsUndoable());
        // The panel was deleted in this round, so the pointer must not be used for the checks
        // below.
        if (closePanel)
            continue;
        EXPECT_FALSE(panel->IsColorEditActive());
        // The switch of layout has built new controls, so fFillSwatch is read from the panel again
        // and is another object than the one clicked first.
        OpenPicker(panel->fFillSwatch);
        EXPECT_EQ(OnlyShape(layer)->fMyStyle.fFillCol.GetValue(5).AsColorStruct(), kBlue);
        EXPECT_TRUE(fDoc->IsUndoable()) << "the chosen colour is an edit";
        DropPanel();
    }
}

TEST_F(StyleColourTest, AFrameByFrameChildIsKeyedAtFrameZero)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetFBFLayer(true);
    fDoc->AddLayer(switchLayer);
    auto* child = new MeshLayer;
    switchLayer->AddLayer(child);
    // The switch layer is the selected one and not the child. The panel still has to find the
    // shape in the child that is showing, which the assertion on CurShape checks.
    fDoc->SetSelLayer(switchLayer, false, false);
    M_Shape* shape = RedShapeAtFrame5(child);
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurShape(), shape);
    panel->fLineSwatch->SetValue(kBlue, false, false);
    panel->SendMessage(StyleCommand::kLineColor);
    // The document stands at frame 5, yet the line colour has a single key and its value is found
    // at frame 0. A key at frame 5 would have raised the count to 2.
    EXPECT_EQ(shape->fMyStyle.fLineCol.CountKeys(), 1);
    EXPECT_EQ(shape->fMyStyle.fLineCol.GetValue(0).AsColorStruct(), kBlue);
}

TEST_F(StyleColourTest, TheDefaultsForNewShapesGetNoKey)
{
    AddVectorLayer();
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurShape(), &StyleWnd::DefaultShape());
    panel->fFillSwatch->SetValue(kBlue, false, false);
    // Sent at frame 5 with no shape selected. The default shape is not part of the animation, so
    // the colour replaces its value at frame 0 and the channel keeps one key.
    panel->SendMessage(StyleCommand::kFillColor);
    const AnimColor& fill = StyleWnd::DefaultShape().fMyStyle.fFillCol;
    EXPECT_EQ(fill.CountKeys(), 1);
    EXPECT_EQ(const_cast<AnimColor&>(fill).GetValue(0).AsColorStruct(), kBlue);
}

// A 3D material with an opacity map and no texture shows its colour through
// the map: a colour chosen in the panel shows on the next drawing, not the
// colour the material had when it was first drawn.
TEST_F(StyleColourTest, A3DMaterialSeenThroughItsOpacityMapShowsTheChosenColour)
{
    const std::string mask = testing::TempDir() + "/style_mask.png";
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(4, 2, 32), 0);
    ASSERT_EQ(PF_ImageIo::SaveImage(mask.c_str(), &image), 0);
    auto* layer = new Mesh3DLayer;
    fDoc->AddLayer(layer);
    fDoc->SetSelLayer(layer, false, false);
    M_Material3D& material = *layer->Mesh()->Material(0);
    material.color = rgb_color{10, 200, 30, 255};
    material.SetOpacityPath(mask.c_str(), nullptr);
    // Builds the drawn texture once with the first colour. Without this call there would be no
    // older picture that the later drawing could wrongly show again.
    material.UpdateTextures(0, 32);
    ASSERT_NE(material.textureImage.fPixels, nullptr);
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurMaterial(), &material);
    panel->fFillSwatch->SetValue(kBlue, false, false);
    panel->SendMessage(StyleCommand::kFillColor);
    ASSERT_EQ(material.color, kBlue);
    // Called with the same arguments as before, so only the changed colour can be the reason to
    // build the texture again.
    material.UpdateTextures(0, 32);
    ASSERT_NE(material.textureImage.fPixels, nullptr);
    EXPECT_EQ(material.textureImage.fWidth, 4);
    const uint8_t* px = material.textureImage.fPixels;
    // The first pixel holds red, green and blue in its bytes 1 to 3. They have to be those of
    // kBlue, 0, 0 and 255, and no longer 10, 200 and 30.
    EXPECT_EQ((std::array<int, 3>{px[1], px[2], px[3]}), (std::array<int, 3>{kBlue.r, kBlue.g, kBlue.b}));
    // A texture map of its own stays on show whatever the colour.
    const std::string wood = testing::TempDir() + "/style_wood.png";
    // Every byte gets the value 77, so the check at the end does not depend on the order of the
    // channels. The size counts whole rows, padding included.
    std::fill(image.fPixels, image.fPixels + image.fRowBytes * image.fHeight, uint8_t{77});
    ASSERT_EQ(PF_ImageIo::SaveImage(wood.c_str(), &image), 0);
    material.SetTexturePath(wood.c_str(), nullptr);
    material.UpdateTextures(0, 32);
    // The colour changes again, but now the material has a picture of its own: the pixel has to
    // stay at 77 and not become 1.
    panel->fFillSwatch->SetValue(rgb_color{1, 2, 3, 255}, false, false);
    panel->SendMessage(StyleCommand::kFillColor);
    material.UpdateTextures(0, 32);
    ASSERT_NE(material.textureImage.fPixels, nullptr);
    EXPECT_EQ(material.textureImage.fPixels[1], 77);
    std::remove(mask.c_str());
    std::remove(wood.c_str());
}

// Dropping the selection hands the edited shape's style to the defaults for
// new shapes, its colours flattened to one key at frame 0 holding what the
// shape shows at the current frame (a colour halfway between its keys).
TEST_F(StyleColourTest, TheDefaultsTakeTheLastShapesColoursAsShownNow)
{
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", false);
    // The fill goes from black at frame 0 to (200, 100, 0) at frame 10, and the document stops
    // halfway. The checks ask only for a red between 0 and 200, so they do not depend on how the
    // channel eases between its keys.
    shape->fMyStyle.fFillCol.SetValue(0, rgb_color{0, 0, 0, 255});
    shape->fMyStyle.fFillCol.SetValue(10, rgb_color{200, 100, 0, 255});
    shape->fMyStyle.fLineCol.SetValue(0, kBlue);
    fDoc->SetCurFrame(5, false, kMuteHonoured);
    StyleWnd* panel = MakePanel();
    // Two refreshes are needed: the first makes the shape the edited one, and the second, with
    // nothing selected, hands its style on. A shape that the panel never edited would give the
    // defaults nothing.
    shape->fSelected = true;
    panel->SendMessage(AppMessage::kRefreshPanels);
    ASSERT_EQ(panel->CurShape(), shape);
    shape->fSelected = false;
    panel->SendMessage(AppMessage::kRefreshPanels);
    ASSERT_EQ(panel->CurShape(), &StyleWnd::DefaultShape());
    AnimColor& fill = StyleWnd::DefaultShape().fMyStyle.fFillCol;
    AnimColor& line = StyleWnd::DefaultShape().fMyStyle.fLineCol;
    EXPECT_EQ(fill.CountKeys(), 1);
    EXPECT_EQ(line.CountKeys(), 1);
    const rgb_color shown = shape->fMyStyle.fFillCol.GetValue(5).AsColorStruct();
    EXPECT_GT(shown.r, 0) << "the shape's fill is between its keys at frame 5";
    EXPECT_LT(shown.r, 200);
    EXPECT_EQ(fill.GetValue(0).AsColorStruct(), shown);
    EXPECT_EQ(fill.GetValue(10).AsColorStruct(), shown) << "one key: never animated";
    EXPECT_EQ(line.GetValue(0).AsColorStruct(), kBlue);
    EXPECT_EQ(ZavoGlobals::NewShapeProperties, &StyleWnd::DefaultShape());
}

// --- Named styles ---

TEST_F(StylePanelTest, NewNamesTheStyleAfterTheFirstFreeNumberAndLeavesOneUndoStep)
{
    // The number does not fill gaps: with "Style 1", "Style 2" and "Style 4" the new style is
    // "Style 5", although 3 is free. The last case has 499 numbered styles, so a search that went
    // through the pop-up's entries and not through the document would have nothing left to look
    // at.
    const struct {
        std::vector<const char*> existing;
        const char* expected;
        int numbered;  // "Style 1" on, made before the existing ones
    } cases[] = {
        {{"Style 1", "Style 2", "Style 4"}, "Style 5", 0},
        {{"Style 1", "Style 2", "Style 3"}, "Style 4", 0},
        {{}, "Style 1", 0},
        {{}, "Style 500", 499},  // more than the styles pop-up lists
    };
    ZavoGlobals::AdvancedStyleWnd = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new document for each case, so that the undo history starts empty and the check for
        // exactly one step counts this command alone.
        fDoc = std::make_unique<ZavoDoc>();
        AddVectorLayer();
        AddNumberedStyles(c.numbered);
        for (const char* name : c.existing) {
            auto* style = new M_Style(0);
            style->fName = name;
            fDoc->AddStyle(style);
        }
        StyleWnd* panel = MakePanel();
        panel->SendMessage(StyleCommand::kNewStyle);
        ASSERT_EQ(fDoc->CountStyles(), c.numbered + static_cast<int>(c.existing.size()) + 1);
        M_Style* added = fDoc->Style(fDoc->CountStyles() - 1);
        EXPECT_EQ(std::string(added->fName.Buffer()), c.expected);
        EXPECT_EQ(panel->CurStyle(), added) << "the new style is edited";
        // A new style defines all three properties. One that did not would leave the shapes that
        // follow it unchanged in that property.
        EXPECT_TRUE(added->fDefineFillCol && added->fDefineLineCol && added->fDefineLineWidth);
        ASSERT_TRUE(fDoc->IsUndoable());
        fDoc->Undo();
        EXPECT_FALSE(fDoc->IsUndoable()) << "one step";
        DropPanel();
    }
}

// New copies what is edited into the new style and opens it, its name ready
// to be typed over; a shape without a style of its own to follow takes it.
TEST_F(StylePanelTest, NewTakesTheEditedShapesValuesAndBecomesItsFirstInheritedStyle)
{
    // The pairs cross two questions: whether the shape follows a style already, and whether the
    // document has more styles than the pop-up can list. The new style must reach the shape in the
    // long list as well, so it cannot depend on a menu entry.
    ZavoGlobals::AdvancedStyleWnd = true;
    const struct {
        bool inherits;
        int others;  // styles the document has already
        const char* trace;
    } cases[] = {
        {false, 0, "the shape follows none"},
        {true, 0, "the shape follows a style already"},
        {false, 499, "the shape follows none, more styles than the pop-up lists"},
        {true, 499, "the shape follows a style already, more styles than the pop-up lists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        const bool inherits = c.inherits;
        fDoc = std::make_unique<ZavoDoc>();
        AddNumberedStyles(c.others);
        MeshLayer* layer = AddVectorLayer();
        M_Shape* shape = AddShape(layer, "shape", true);
        shape->fMyStyle.fLineWidth = 0.125f;
        shape->fMyStyle.fFillCol.SetValue(0, kBlue);
        M_Style* followed = nullptr;
        if (inherits) {
            followed = new M_Style(0);
            followed->fName = "Followed";
            fDoc->AddStyle(followed);
            shape->fInheritedStyle = followed;
            // A reference is held twice, as a pointer and as the UUID of the style in
            // fInheritedStyleName. Both are set together, and both are checked after the command.
            shape->fInheritedStyleName = followed->fUUID;
        }
        StyleWnd* panel = MakePanel();
        ASSERT_EQ(panel->CurStyle(), &shape->fMyStyle);
        panel->SendMessage(StyleCommand::kNewStyle);
        M_Style* added = fDoc->Style(fDoc->CountStyles() - 1);
        ASSERT_NE(added, followed);
        // The new style goes into the first inherited slot only when this slot is empty. A shape
        // that follows "Followed" keeps it, while the new style is edited in either case.
        EXPECT_EQ(shape->fInheritedStyle, inherits ? followed : added);
        EXPECT_EQ(std::string(shape->fInheritedStyleName.Buffer()), (inherits ? followed : added)->fUUID.Buffer());
        EXPECT_EQ(panel->CurStyle(), added) << "the new style is edited";
        EXPECT_FLOAT_EQ(added->fLineWidth, 0.125f) << "with the values of what was edited";
        EXPECT_EQ(added->fFillCol.value, kBlue);
        EXPECT_TRUE(added->fDefineFillCol && added->fDefineLineCol && added->fDefineLineWidth);
        // The layer is asserted before it is asked for its focus, since the next line goes through
        // the pointer.
        ASSERT_NE(panel->fNameText->Layer(), nullptr);
        EXPECT_EQ(panel->fNameText->Layer()->FocusView(), panel->fNameText) << "the name is ready to be typed";
        DropPanel();
    }
}

TEST_F(StylePanelTest, PasteOntoANamedStyleKeepsItsNameAndUUID)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    shape->fMyStyle.fLineWidth = 0.125f;
    shape->fMyStyle.fFillCol.SetValue(0, kBlue);
    auto* named = new M_Style(0);
    named->fName = "Named";
    fDoc->AddStyle(named);
    // Copied into a string before the paste, because the comparison needs the text as it was and
    // not the buffer as it is later.
    const std::string uuid = named->fUUID.Buffer();
    StyleWnd* panel = MakePanel();
    panel->SendMessage(StyleCommand::kCopyStyle);
    // Commands above kNoStyle choose a listed style: kNoStyle + 1 is the first, which here is
    // Style(0) of the document. The copy has been made by then, so the target changes between Copy
    // and Paste.
    panel->SendMessage(StyleCommand::kNoStyle + 1);
    ASSERT_EQ(panel->CurStyle(), named);
    panel->SendMessage(StyleCommand::kPasteStyle);
    EXPECT_EQ(std::string(named->fName.Buffer()), "Named");
    // Shapes refer to a style by its UUID. If the paste brought over the one from the copied
    // style, those shapes would lose the style they follow.
    EXPECT_EQ(std::string(named->fUUID.Buffer()), uuid);
    EXPECT_FLOAT_EQ(named->fLineWidth, 0.125f);
    EXPECT_EQ(named->fFillCol.value, kBlue);
}

// A named style's width and caps are each a step of their own: Undo takes back
// that change alone and keeps the shape that was given the style before it.
TEST_F(StylePanelTest, ANamedStylesWidthOrCapsChangeIsUndoneAloneKeepingTheStepBefore)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    const struct {
        // Each case brings a function that makes the change and one that recognises it, so the
        // same steps serve both: follow the style, edit it, change it, undo.
        const char* trace;
        std::function<void(StyleWnd*)> change;
        std::function<bool(const M_Style&)> changed;
    } cases[] = {
        {"width",
         [](StyleWnd* panel) {
             panel->fLineWidthText->SetValue("12", false, false);
             panel->SendMessage(StyleCommand::kLineWidth);
         },
         [](const M_Style& style) { return style.fLineWidth == 12.0f / 240; }},
        {"caps",
         [](StyleWnd* panel) {
             panel->fRoundCapsCheck->SetValue(false, false, false);
             panel->SendMessage(StyleCommand::kRoundCaps);
         },
         [](const M_Style& style) { return style.fLineCaps == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(320, 240);
        MeshLayer* layer = AddVectorLayer();
        AddShape(layer, "shape", true);
        auto* named = new M_Style(0);
        named->fName = "Named";
        // The starting values differ from the ones the cases set, 4 pixels against 12 and caps 1
        // against 0, so a change and its undo are both visible.
        named->fLineWidth = 4.0f / 240;
        named->fLineCaps = 1;
        fDoc->AddStyle(named);
        StyleWnd* panel = MakePanel();
        // This is the step before: the shape starts to follow the named style. If the change that
        // comes next shared its undo step, one Undo would take this reference away as well.
        panel->SendMessage(StyleCommand::kNoFirstInheritedStyle + 1);
        ASSERT_EQ(layer->Mesh()->Shape(0)->fInheritedStyle, named);
        panel->SendMessage(StyleCommand::kNoStyle + 1);
        ASSERT_EQ(panel->CurStyle(), named);
        c.change(panel);
        ASSERT_TRUE(c.changed(*fDoc->Style(0)));
        fDoc->Undo();
        // The style and the shape are fetched from the document again from here on, since Undo may
        // replace the objects that the earlier pointers refer to.
        ASSERT_EQ(fDoc->CountStyles(), 1);
        EXPECT_FALSE(c.changed(*fDoc->Style(0))) << "the change is undone";
        EXPECT_EQ(layer->Mesh()->Shape(0)->fInheritedStyle, fDoc->Style(0)) << "the step before it is kept";
        DropPanel();
    }
}

// The clipboard outlives the styles it was copied with: a paste refers only to
// styles the document still holds.
TEST_F(StylePanelTest, PasteForgetsAnInheritedStyleDeletedSinceTheCopy)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* copied = AddShape(layer, "copied", true);
    M_Shape* pasted = AddShape(layer, "pasted", false);
    auto* style = new M_Style(0);
    style->fName = "Gone";
    fDoc->AddStyle(style);
    // The copied shape follows the style, so the clipboard takes this reference with it.
    copied->fInheritedStyle = style;
    copied->fInheritedStyleName = style->fUUID;
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurStyle(), &copied->fMyStyle);
    panel->SendMessage(StyleCommand::kCopyStyle);
    // The style is made the edited one, because Delete works on what the panel edits.
    panel->SendMessage(StyleCommand::kNoStyle + 1);
    panel->SendMessage(StyleCommand::kDeleteStyle);
    ASSERT_EQ(fDoc->CountStyles(), 0);
    pasted->fSelected = true;
    panel->SendMessage(AppMessage::kRefreshPanels);
    ASSERT_EQ(panel->CurStyle(), &pasted->fMyStyle);
    panel->SendMessage(StyleCommand::kPasteStyle);
    // The style is gone from the document, so the pasted shape must not receive the pointer that
    // the clipboard still had from the copy.
    EXPECT_EQ(pasted->fInheritedStyle, nullptr);
}

TEST_F(StylePanelTest, RenamingCleansQuotesAndNamesAnEmptyStyle)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    for (const char* name : {"A", "B"}) {
        auto* style = new M_Style(0);
        style->fName = name;
        fDoc->AddStyle(style);
    }
    StyleWnd* panel = MakePanel();
    // The quotes are dropped and the rest is kept: say "hi" becomes say hi.
    panel->fNameText->SetValue("say \"hi\"", false, false);
    panel->SendMessage(StyleCommand::kRename);
    EXPECT_EQ(std::string(shape->fName.Buffer()), "say hi");
    panel->SendMessage(StyleCommand::kNoStyle + 2);
    // Two quotes and nothing else leave an empty name after cleaning. A style may not stay without
    // a name, so it gets a numbered one, here "Style 2", which no other style has.
    panel->fNameText->SetValue("\"\"", false, false);
    panel->SendMessage(StyleCommand::kRename);
    EXPECT_EQ(std::string(fDoc->Style(1)->fName.Buffer()), "Style 2");
}

// Styles are found by name too: a second style of one name would take the
// references of the first.
TEST_F(StylePanelTest, RenamingNeverGivesTwoStylesOneName)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    AddVectorLayer();
    for (const char* name : {"A", "Style 2"}) {
        auto* style = new M_Style(0);
        style->fName = name;
        fDoc->AddStyle(style);
    }
    StyleWnd* panel = MakePanel();
    panel->SendMessage(StyleCommand::kNoStyle + 1);
    panel->fNameText->SetValue("Style 2", false, false);
    // The name belongs to the other style, so the rename is refused. The field has to go back to
    // "A" as well, or it would show a name that the style does not have.
    panel->SendMessage(StyleCommand::kRename);
    EXPECT_EQ(std::string(fDoc->Style(0)->fName.Buffer()), "A");
    EXPECT_EQ(std::string(panel->fNameText->Value()), "A");
    panel->fNameText->SetValue("", false, false);
    panel->SendMessage(StyleCommand::kRename);
    // An emptied name asks for a numbered one. "Style 2" is taken by the other style, so the
    // result is "Style 3".
    EXPECT_EQ(std::string(fDoc->Style(0)->fName.Buffer()), "Style 3");
}

// A file or a script may leave a document style without a name: naming it
// gives it to no shape, those without a style keeping none.
TEST_F(StylePanelTest, NamingAStyleThatHadNoNameGivesItToNoShape)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* plain = AddShape(layer, "plain", false);
    auto* unnamed = new M_Style(0);
    // The style's name is empty, and so are the style references of the shape. A rename that
    // looked for shapes holding the old name would find this one, because an empty text equals an
    // empty text.
    unnamed->fName = "";
    fDoc->AddStyle(unnamed);
    StyleWnd* panel = MakePanel();
    panel->SendMessage(StyleCommand::kNoStyle + 1);
    ASSERT_EQ(panel->CurStyle(), unnamed);
    panel->fNameText->SetValue("Outline", false, false);
    panel->SendMessage(StyleCommand::kRename);
    EXPECT_EQ(std::string(unnamed->fName.Buffer()), "Outline");
    EXPECT_EQ(plain->fInheritedStyle, nullptr);
    EXPECT_EQ(plain->fInheritedStyle2, nullptr);
    EXPECT_TRUE(plain->fInheritedStyleName.IsEmpty());
    EXPECT_TRUE(plain->fInheritedStyleName2.IsEmpty());
}

TEST_F(StylePanelTest, DeletingTheEditedStyleLeavesThePanelEditingNothingUntilTheRefresh)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    AddVectorLayer();
    auto* style = new M_Style(0);
    style->fName = "Gone";
    fDoc->AddStyle(style);
    // The default shape outlives the document, so its reference to the style must be cleared when
    // the style is deleted and not just the references of shapes in layers.
    StyleWnd::DefaultShape().fInheritedStyle = style;
    StyleWnd::DefaultShape().fInheritedStyleName = style->fUUID;
    StyleWnd* panel = MakePanel();
    panel->SendMessage(StyleCommand::kNoStyle + 1);
    ASSERT_EQ(panel->CurStyle(), style);
    panel->SendMessage(StyleCommand::kDeleteStyle);
    EXPECT_EQ(fDoc->CountStyles(), 0);
    EXPECT_EQ(StyleWnd::DefaultShape().fInheritedStyle, nullptr);
    // Between the command and the refresh there is no edited style at all. Code that handles a
    // message in this interval has to expect null; the width field shows "1" meanwhile.
    EXPECT_EQ(panel->CurStyle(), nullptr);
    EXPECT_EQ(Shown(panel->fLineWidthText), "1");
}

// --- Swatches ---

// An application whose custom content folder is a test folder.
class UserContentApp : public PF_App {
public:
    explicit UserContentApp(std::string folder) : PF_App("Zavo", nullptr, false), fFolder(std::move(folder)) {}
    // Every kind of content lies under the one test folder: a null kind gives the folder itself,
    // and the kind "Swatches" gives its Swatches subfolder, which is where the tests put their
    // pictures.
    PF_Path UserSupportFilesFolder(const char* kind) override
    {
        PF_Path folder(fFolder.c_str());
        if (kind)
            folder.Append(kind);
        return folder;
    }
    std::string fFolder;
};

// Adds palettes made by the test and temporary folders to the panel tests. SetPalette replaces the
// shared picture directly, while ResourcesWithOwnSwatches changes where the panel looks for
// factory swatches and therefore has to run before MakePanel. Folders handed out by TempFolder are
// noted and removed at the end.
class StyleSwatchTest : public StylePanelTest {
protected:
    // A picture of w x h, colour (x, y, 7) at (x, y), as the palette.
    static void SetPalette(int w, int h)
    {
        // The colour of each pixel gives its position, so a picked colour tells where the pick
        // landed: (3, 2, 7) comes from column 3, row 2. This is unique up to 256 columns or rows;
        // the wider picture in the fitting test is used only for its geometry.
        ASSERT_EQ(StyleWnd::fPaletteImg.Initialize(w, h, 32), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_TRUE(StyleWnd::fPaletteImg.WriteColor(
                    x, y, rgb_color{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255}));
        // The picture is written in place, so the generation is raised by hand to mark it as
        // another picture than the one shown before.
        ++StyleWnd::sPaletteGeneration;
    }
    std::string TempFolder()
    {
        // A writable array, because mkdtemp puts the folder's real name in place of the X
        // characters.
        char pattern[] = "/tmp/zavo-style-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        fFolders.emplace_back(made ? made : "");
        return fFolders.back();
    }
    // The shipped resources with an empty factory swatch folder of the test's
    // own; the resources' folder.
    std::string ResourcesWithOwnSwatches()
    {
        namespace fs = std::filesystem;
        const std::string content = TempFolder();
        const fs::path shipped = ZAVO_SOURCE_DIR "/resources";
        // The root and Support become real folders, and what they contain is linked from the
        // shipped resources. Support and Swatches are left out of the links, so files that a test
        // writes into Swatches stay in its own folder and never reach the source tree.
        for (const fs::path& folder : {fs::path(), fs::path("Support")}) {
            fs::create_directories(content / folder);
            for (const auto& entry : fs::directory_iterator(shipped / folder))
                if (entry.path().filename() != "Support" && entry.path().filename() != "Swatches")
                    fs::create_symlink(entry.path(), content / folder / entry.path().filename());
        }
        fs::create_directories(content + "/Support/Swatches");
        setenv("ZAVO_RESOURCES", content.c_str(), 1);  // the fixture puts it back
        return content;
    }
    void TearDown() override
    {
        // The links inside these folders are removed as links; remove_all does not follow them
        // into the shipped resources.
        for (const std::string& folder : fFolders)
            std::filesystem::remove_all(folder);
        StylePanelTest::TearDown();
    }
    std::vector<std::string> fFolders;
};

// The palette opens on the factory swatch, drawn at its own size: a row of
// greys from white to black above rows of hues.
TEST_F(StyleSwatchTest, ThePaletteOpensOnTheFactorySwatch)
{
    StyleWnd* panel = MakePanel();
    PF_Menu* menu = StyleWnd::fSwatchMenu;
    // Entry 0 is the choice of no swatch and entry 1 a separator, so the first picture is entry 2.
    ASSERT_GT(menu->CountItems(), 2);
    EXPECT_STREQ(menu->ItemAt(2)->fText.Buffer(), ".Default.png");
    EXPECT_EQ(menu->FirstCheckedMsg(), menu->ItemAt(2)->fCommand);
    ASSERT_EQ(StyleWnd::fPaletteImg.fWidth, kShippedSwatchWidth);
    const PF_Rect r = panel->PaletteRect();
    EXPECT_FLOAT_EQ(panel->PaletteScale(), 1.0f);
    const struct {
        int x, y;
        // The first point lies two pixels in from the left end of the top row, where white is, and
        // the second two pixels in from the right end, where black is.
        rgb_color colour;
    } chips[] = {{2, 2, {255, 255, 255, 255}}, {r.right - r.left - 2, 2, {0, 0, 0, 255}}};
    for (const auto& chip : chips) {
        SCOPED_TRACE(chip.x);
        panel->OnMouseDown(PF_Point(r.left + chip.x, r.top + chip.y), 1, 0, nullptr);
        panel->OnMouseUp(PF_Point(r.left + chip.x, r.top + chip.y), 1, 0, nullptr);
        EXPECT_EQ(panel->fFillSwatch->Value(), chip.colour);
    }
}

TEST_F(StyleSwatchTest, APictureIsFittedIntoThePadKeepingItsShape)
{
    // A width of 400 in a pad of 200 gives the scale 200 / 400 = 0.5. Half of the height of 100 is
    // 50, which leaves about 30 free rows above it in the 111 of the pad. The small picture is not
    // enlarged; it gets (200 - 16) / 2 = 92 columns on its left and no offset from the top.
    const struct {
        int w, h;
        float scale;
        int dx, dy, width, height;  // of the drawn rectangle within the pad
    } cases[] = {
        {400, 100, 0.5f, 0, 31, 200, 51},  // wider than the pad: scaled, centred vertically
        {16, 16, 1.0f, 92, 0, 16, 16},     // smaller: its own size, centred horizontally at the top
    };
    StyleWnd* panel = MakePanel();
    ASSERT_NE(panel->fPalettePad, nullptr);
    // The pad is as wide as the layout allows; the cases are for a 200 x 111 pad.
    panel->fPalettePad->SetShape(200, 111);
    const PF_Rect pad = panel->fPalettePad->LayerFrame();
    const PF_Rect origin = panel->LayerFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        SetPalette(c.w, c.h);
        const PF_Rect r = panel->PaletteRect();
        EXPECT_FLOAT_EQ(panel->PaletteScale(), c.scale);
        // The pad's frame is given in the layer and the palette's rectangle in the panel, so the
        // panel's own corner is subtracted before the two are compared.
        EXPECT_EQ(r.left - (pad.left - origin.left), c.dx);
        EXPECT_EQ(r.top - (pad.top - origin.top), c.dy);
        EXPECT_EQ(r.right - r.left + 1, c.width);
        EXPECT_EQ(r.bottom - r.top + 1, c.height);
    }
}

TEST_F(StyleSwatchTest, PicksClampAtTheEdgesAndModifiersChooseTheTarget)
{
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    SetPalette(16, 16);
    const PF_Rect r = panel->PaletteRect();
    const rgb_color fillBefore = panel->fFillSwatch->Value();
    const rgb_color lineBefore = panel->fLineSwatch->Value();

    // The right and bottom edges belong to the rectangle, so this is the last pixel of the 16 x 16
    // picture, (15, 15). Reading one further would leave the picture.
    panel->OnMouseDown(PF_Point(r.right, r.bottom), 1, 0, nullptr);
    panel->OnMouseUp(PF_Point(r.right, r.bottom), 1, 0, nullptr);
    // A pick replaces red, green and blue only. The alpha of the swatch is kept, although the
    // palette's own pixels have alpha 255.
    EXPECT_EQ(panel->fFillSwatch->Value(), (rgb_color{15, 15, 7, fillBefore.a})) << "the last pixel, not beyond";
    EXPECT_EQ(shape->fMyStyle.fFillCol.value, (rgb_color{15, 15, 7, fillBefore.a}));

    panel->OnMouseDown(PF_Point(r.left + 3, r.top + 2), 1, 1, nullptr);  // Shift
    panel->OnMouseUp(PF_Point(r.left + 3, r.top + 2), 1, 1, nullptr);
    EXPECT_EQ(panel->fLineSwatch->Value(), (rgb_color{3, 2, 7, lineBefore.a})) << "Shift picks the line colour";

    panel->OnMouseDown(PF_Point(r.left + 4, r.top + 1), 2, 0, nullptr);  // secondary button
    panel->OnMouseUp(PF_Point(r.left + 4, r.top + 1), 2, 0, nullptr);
    EXPECT_EQ(panel->fLineSwatch->Value(), (rgb_color{4, 1, 7, lineBefore.a})) << "the secondary button picks the line";

    // Noted anew, since the picks above have changed both swatches. The middle button must leave
    // each of them as it is now.
    const rgb_color fillHeld = panel->fFillSwatch->Value(), lineHeld = panel->fLineSwatch->Value();
    panel->OnMouseDown(PF_Point(r.left + 8, r.top + 9), 4, 0, nullptr);  // middle button
    panel->OnMouseUp(PF_Point(r.left + 8, r.top + 9), 4, 0, nullptr);
    EXPECT_EQ(panel->fFillSwatch->Value(), fillHeld) << "only the primary button picks the fill";
    EXPECT_EQ(panel->fLineSwatch->Value(), lineHeld);

    PF_Vector2 at(0.0f, 0.0f);
    // The point is added after the other picks and selected by hand, so the Option pick has
    // something to colour while the shape stays selected too. Neither swatch may change, which
    // shows that the pick goes to the points alone.
    layer->Mesh()->AddPoint(at, -1, 0);
    layer->Mesh()->Point(0)->fSelected = true;
    const rgb_color fillNow = panel->fFillSwatch->Value(), lineNow = panel->fLineSwatch->Value();
    panel->OnMouseDown(PF_Point(r.left + 5, r.top + 6), 1, 4, nullptr);  // Option
    panel->OnMouseUp(PF_Point(r.left + 5, r.top + 6), 1, 4, nullptr);
    EXPECT_EQ(panel->fFillSwatch->Value(), fillNow);
    EXPECT_EQ(panel->fLineSwatch->Value(), lineNow);
    EXPECT_TRUE(layer->Mesh()->Point(0)->fColored) << "Option colours the selected points";
    EXPECT_EQ(layer->Mesh()->Point(0)->fColor.value, (rgb_color{5, 6, 7, 255}));
}

// With both buttons down, pressed in either order, a press or a drag picks the line.
TEST_F(StyleSwatchTest, BothButtonsDownPickTheLineColour)
{
    AddShape(AddVectorLayer(), "shape", true);
    StyleWnd* panel = MakePanel();
    SetPalette(16, 16);
    const PF_Rect r = panel->PaletteRect();
    const rgb_color fill = panel->fFillSwatch->Value(), line = panel->fLineSwatch->Value();

    panel->_OnMouseDown(PF_Point(r.left + 2, r.top + 3), 2, 0, nullptr);
    // The primary button goes down while the secondary one is still held. Taken alone it would
    // pick the fill, so the panel has to consider the button from the earlier press.
    panel->_OnMouseDown(PF_Point(r.left + 4, r.top + 5), 1, 0, nullptr);
    EXPECT_EQ(panel->fLineSwatch->Value(), (rgb_color{4, 5, 7, line.a})) << "primary pressed while secondary held";
    // A move carries no button of its own, so which colour is picked depends on what the panel
    // remembers from the two presses.
    panel->_OnMouseMove(PF_Point(r.left + 6, r.top + 7), 0, nullptr);
    EXPECT_EQ(panel->fLineSwatch->Value(), (rgb_color{6, 7, 7, line.a})) << "dragging with both held";
    panel->_OnMouseUp(PF_Point(r.left + 6, r.top + 7), 1, 0, nullptr);
    panel->_OnMouseUp(PF_Point(r.left + 6, r.top + 7), 2, 0, nullptr);
    // Compared after both releases, so a fill picked at any moment of the sequence, also when the
    // primary button goes up first, would show here.
    EXPECT_EQ(panel->fFillSwatch->Value(), fill);
}

// An Option drag over the palette colours the selected points as it goes, and
// Undo takes the whole drag back at once, as it does a drag that picks a colour.
TEST_F(StyleSwatchTest, AnOptionDragColoursThePointsInOneUndoStep)
{
    MeshLayer* layer = AddVectorLayer();
    AddShape(layer, "shape", false);
    M_Point* point = layer->Mesh()->Point(1);
    point->fSelected = true;
    StyleWnd* panel = MakePanel();
    SetPalette(16, 16);
    const PF_Rect r = panel->PaletteRect();
    constexpr unsigned int kOption = 4;
    panel->_OnMouseDown(PF_Point(r.left + 2, r.top + 3), 1, kOption, nullptr);
    // Six moves after the press, from column 3 to column 8, each with the modifier still held.
    // Each one may colour the point again, but together with the press and the release they may
    // record one undo step only.
    for (int x = 3; x <= 8; ++x)
        panel->_OnMouseMove(PF_Point(r.left + x, r.top + 3), kOption, nullptr);
    panel->_OnMouseUp(PF_Point(r.left + 8, r.top + 3), 1, kOption, nullptr);
    ASSERT_TRUE(point->fColored);
    EXPECT_EQ(point->fColor.value, (rgb_color{8, 3, 7, 255}));
    ASSERT_TRUE(fDoc->IsUndoable());
    fDoc->Undo();
    EXPECT_FALSE(fDoc->IsUndoable()) << "one step for the whole drag";
    // The point is reached from the document again, because Undo can replace the layer that the
    // earlier pointers belong to.
    EXPECT_FALSE(static_cast<MeshLayer*>(fDoc->Layer(0))->Mesh()->Point(1)->fColored);
}

TEST_F(StyleSwatchTest, AnEmptyUserFolderBringsTheFactorySwatchesBack)
{
    const std::string content = TempFolder();
    std::filesystem::create_directory(content + "/Swatches");
    // The first application object is destroyed before the second is made, so that two never exist
    // at once. The preference has to be set afterwards, on the object that the panel will read.
    fApp.reset();
    fApp = std::make_unique<UserContentApp>(content);
    fApp->fPrefs.Set("StyleWnd_HideFactorySwatches", true);
    MakePanel();
    // Hidden factory swatches with no pictures of the user's would leave the menu without any
    // picture, so the preference is switched off when the panel opens.
    EXPECT_FALSE(fApp->fPrefs.GetBool("StyleWnd_HideFactorySwatches"));
    EXPECT_STREQ(StyleWnd::fSwatchMenu->ItemAt(2)->fText.Buffer(), ".Default.png") << "the factory swatch is listed";
    PF_Menu* menu = StyleWnd::fSwatchMenu;
    EXPECT_FALSE(menu->ContainsItem(StyleCommand::kFactorySwatches)) << "no user pictures, no factory toggle";
    EXPECT_EQ(menu->ItemAt(0)->fCommand, StyleCommand::kNoSwatch);
    EXPECT_TRUE(menu->ContainsItem(StyleCommand::kCustomSwatch));
}

// A document names its swatch by path; only a regular picture file is read,
// never a pipe that would block the panel, nor a folder.
TEST_F(StyleSwatchTest, ADocumentSwatchPathOpensOnlyRegularPictures)
{
    const std::string folder = TempFolder();
    const std::string fifo = folder + "/swatch.png";
    // Opening a FIFO to read waits until something writes to it. If the panel opened this one, the
    // test would hang and not fail.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = folder + "/notes.png";
    std::FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture", file);
    std::fclose(file);
    for (const std::string& path : {fifo, folder, text}) {
        SCOPED_TRACE(path);
        // The palette is shared and survives the panel of the round before. It is emptied so that
        // the width checked below comes from what this panel has loaded.
        StyleWnd::fPaletteImg.Free();
        fDoc->SetSwatchName(path.c_str());
        StyleWnd* panel = MakePanel();  // binding the document restores its swatch
        EXPECT_EQ(StyleWnd::fPaletteImg.fWidth, kShippedSwatchWidth) << "the factory swatch stays";
        EXPECT_FALSE(StyleWnd::fSwatchMenu->IsChecked(StyleCommand::kCustomSwatch));
        (void)panel;
    }
}

// The swatch menu lists the pictures of a swatch folder that are regular
// files, linked or not; a FIFO or a folder with a picture's name is no swatch.
TEST_F(StyleSwatchTest, TheSwatchMenuListsOnlyRegularPictures)
{
    const std::string swatches = ResourcesWithOwnSwatches() + "/Support/Swatches";
    std::filesystem::create_directories(swatches + "/folder.png");
    // The pipe and the folder have names that end like pictures, so a filter that looks only at
    // the ending would list both.
    ASSERT_EQ(mkfifo((swatches + "/pipe.png").c_str(), 0600), 0);
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(qRgb(20, 90, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(swatches + "/Sea.png"), "PNG"));
    std::filesystem::create_symlink(swatches + "/Sea.png", swatches + "/Linked.png");
    MakePanel();
    // A set, because the order of the entries does not matter here and separators with an empty
    // text do no harm.
    std::set<std::string> listed;
    for (int i = 0; i < StyleWnd::fSwatchMenu->CountItems(); ++i)
        listed.insert(StyleWnd::fSwatchMenu->ItemAt(i)->fText.Buffer());
    EXPECT_EQ(listed.count("Sea.png"), 1u);
    EXPECT_EQ(listed.count("Linked.png"), 1u);
    EXPECT_EQ(listed.count("pipe.png"), 0u);
    EXPECT_EQ(listed.count("folder.png"), 0u);
}

// A swatch picture that is empty or cut short loads as nothing: the palette
// opens on the next picture that loads.
TEST_F(StyleSwatchTest, ADamagedSwatchPictureLeavesThePaletteToTheNextOne)
{
    const std::string swatches = ResourcesWithOwnSwatches() + "/Support/Swatches";
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(qRgb(20, 90, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(swatches + "/Sea.png"), "PNG"));
    std::ifstream whole(swatches + "/Sea.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // Half of a real PNG still starts like one, so recognising the file type is not enough to
    // reject it. The temporary stream is closed at the end of the statement, so the file is
    // complete on disk before the panel reads it.
    std::ofstream(swatches + "/Cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(swatches + "/Empty.png", std::ios::binary) << "";
    std::ofstream(swatches + "/Text.png", std::ios::binary) << "not a picture";
    MakePanel();
    // Only Sea.png is 4 x 3, so the size alone tells which of the four files was loaded.
    EXPECT_EQ(StyleWnd::fPaletteImg.fWidth, 4);
    EXPECT_EQ(StyleWnd::fPaletteImg.fHeight, 3);
}

// --- Shape effects ---

// The three effect pop-ups share their ids; the one whose check moved is meant.
TEST_F(StylePanelTest, AnEffectChoiceChangesOnlyThePopUpThatSentIt)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    M_Shape* other = AddShape(layer, "other", true);
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurShape(), other) << "the topmost selected shape";
    // Does what the menu does for a click: it moves the check mark in one pop-up and then sends
    // the command. The command alone does not say which of the three pop-ups is meant, since they
    // use the same numbers, so the mark has to move first.
    auto choose = [&](PF_PopupMenu* popup, int command) {
        popup->Menu()->UncheckAll();
        popup->Menu()->SetChecked(command, true);
        panel->SendMessage(command);
    };
    choose(panel->fFillEffectPopup, 10205);  // Soft Edge
    ASSERT_NE(other->fMyStyle.fFillStyle, nullptr);
    EXPECT_EQ(other->fMyStyle.fFillStyle->StyleID(), 2);
    // Both shapes are selected. The panel edits the upper one, and the lower one has to receive
    // the effect as well.
    ASSERT_NE(shape->fMyStyle.fFillStyle, nullptr) << "the selection follows";
    choose(panel->fLineEffectPopup, 10207);  // Halo
    ASSERT_NE(other->fMyStyle.fLineStyle, nullptr);
    EXPECT_EQ(other->fMyStyle.fLineStyle->StyleID(), 4);
    EXPECT_EQ(other->fMyStyle.fFillStyle->StyleID(), 2) << "the fill effect stays";
    EXPECT_EQ(other->fMyStyle.fFillStyle2, nullptr);

    // The fill pop-up still has Soft Edge checked from before. If the command for no effect were
    // applied to each pop-up, both fills would lose theirs.
    choose(panel->fLineEffectPopup, 10202);  // <plain>
    EXPECT_EQ(other->fMyStyle.fLineStyle, nullptr);
    EXPECT_EQ(shape->fMyStyle.fLineStyle, nullptr);
    EXPECT_NE(other->fMyStyle.fFillStyle, nullptr) << "only the pop-up showing <plain> loses its effect";
}

TEST_F(StylePanelTest, WithoutFillTheFillEffectsAreDisabled)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    // The effect stays in the style while the fill is off. The controls therefore have to go by
    // the fill flag and not by whether an effect is there.
    shape->fMyStyle.fFillStyle = CreateShapeStyleFromMenu(10205);
    shape->fHasFill = false;
    StyleWnd* panel = MakePanel();
    for (PF_View* view : std::initializer_list<PF_View*>{panel->fFillEffectPopup, panel->fFillEffectButton,
                                                         panel->fFillEffect2Popup, panel->fFillEffect2Button})
        EXPECT_FALSE(view->IsEnabled());
    EXPECT_TRUE(panel->fLineEffectPopup->IsEnabled()) << "the shape has an outline";
}

// A picture file goes through the image reader into the palette; picking
// reads its colours, not the reader's byte order.
TEST_F(StyleSwatchTest, ACustomPictureIsPickedInItsOwnColours)
{
    const std::string path = TempFolder() + "/grid.png";
    QImage picture(4, 4, QImage::Format_ARGB32);
    // Each channel has its own pattern, so mixed-up channels show: column 1, row 2 holds red 60 x
    // 1 = 60, green 10 + 60 x 2 = 130 and blue 200. With red and blue exchanged the pick would
    // give 200, 130, 60.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, qRgb(60 * x, 10 + 60 * y, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    PF_Message custom(StyleCommand::kCustomSwatch);
    // The path travels in the message, so the choice needs no file dialog.
    custom.Set("path", path.c_str());
    panel->SendMessage(&custom);
    ASSERT_EQ(StyleWnd::fPaletteImg.fWidth, 4);
    EXPECT_TRUE(StyleWnd::fSwatchMenu->IsChecked(StyleCommand::kCustomSwatch));
    EXPECT_EQ(std::string(fDoc->SwatchName().Buffer()), path);
    const PF_Rect r = panel->PaletteRect();
    panel->OnMouseDown(PF_Point(r.left + 1, r.top + 2), 1, 0, nullptr);
    panel->OnMouseUp(PF_Point(r.left + 1, r.top + 2), 1, 0, nullptr);
    const rgb_color picked = shape->fMyStyle.fFillCol.value;
    EXPECT_EQ(picked.r, 60);
    EXPECT_EQ(picked.g, 130);
    EXPECT_EQ(picked.b, 200);
}

// Choosing a custom picture that does not load puts the swatch shown before
// back in the menu: the menu shows it at once, not the custom item.
TEST_F(StyleSwatchTest, TheSwatchMenuShowsTheSwatchPutBack)
{
    // The shipped resources with one factory swatch of the test's own.
    const std::string content = ResourcesWithOwnSwatches();
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(qRgb(20, 90, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(content + "/Support/Swatches/Sea.png"), "PNG"));
    const std::string broken = content + "/broken.png";
    std::FILE* file = std::fopen(broken.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture", file);
    std::fclose(file);
    fDoc->SetSwatchName("Sea.png");
    StyleWnd* panel = MakePanel();
    PF_PopupMenu* popup = panel->fSwatchPopup;
    ASSERT_NE(popup, nullptr);
    // The command of the swatch in use, noted before the failed choice. It has to be positive, or
    // there would be nothing to put back and the comparison below would say little.
    const int before = StyleWnd::fSwatchMenu->FirstCheckedMsg();
    ASSERT_GT(before, 0) << "the panel starts on the document's swatch";
    fHolder->InitBackground();
    PF_Message custom(StyleCommand::kCustomSwatch);
    custom.Set("path", broken.c_str());
    popup->HandleMessage(&custom);  // as the menu delivers the user's choice
    ASSERT_EQ(StyleWnd::fSwatchMenu->FirstCheckedMsg(), before);
    // The pop-up's pixels are taken as they are on show, then the pop-up is forced to draw itself
    // and they are taken again. Equal pictures mean that it had already been redrawn after the
    // check mark went back; a difference would mean that it still showed an old label.
    const std::vector<uint8_t> shown = ShownPixels(*popup);
    ASSERT_FALSE(shown.empty());
    popup->RedrawWidget();
    EXPECT_TRUE(shown == ShownPixels(*popup)) << "the menu still showed the custom item";
}

// A picture in the working folder named like a listed swatch is not the
// document's custom picture: the listed swatch stays chosen.
TEST_F(StyleSwatchTest, AListedSwatchNameIsNotLookedUpInTheWorkingFolder)
{
    const std::string content = ResourcesWithOwnSwatches();
    // The two pictures differ in size, 4 against 6, so the width of the palette tells which file
    // was read.
    QImage sea(4, 4, QImage::Format_ARGB32), decoy(6, 6, QImage::Format_ARGB32);
    sea.fill(qRgb(20, 90, 200));
    decoy.fill(qRgb(200, 10, 10));
    ASSERT_TRUE(sea.save(QString::fromStdString(content + "/Support/Swatches/Sea.png"), "PNG"));
    const std::string working = TempFolder();
    ASSERT_TRUE(decoy.save(QString::fromStdString(working + "/Sea.png"), "PNG"));
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(working);
    fDoc->SetSwatchName("Sea.png");
    StyleWnd* panel = MakePanel();
    panel->AddSwatchesToSwatchesMenu(true);
    // The working folder belongs to the whole process, so it is put back as soon as the panel has
    // done its reading and before anything is checked.
    std::filesystem::current_path(was);
    EXPECT_FALSE(StyleWnd::fSwatchMenu->IsChecked(StyleCommand::kCustomSwatch));
    EXPECT_GT(StyleWnd::fSwatchMenu->FirstCheckedMsg(), StyleCommand::kNoSwatch);
    EXPECT_EQ(StyleWnd::fPaletteImg.fWidth, 4) << "the listed swatch, not the working folder's picture";

    std::filesystem::current_path(working);
    PF_Message custom(StyleCommand::kCustomSwatch);
    // The same short name, but now as an explicit custom choice: here it does mean the file in the
    // working folder. It is stored with its full path, so the document still finds the picture
    // after the working folder has changed back.
    custom.Set("path", "Sea.png");
    panel->SendMessage(&custom);
    std::filesystem::current_path(was);
    EXPECT_EQ(StyleWnd::fPaletteImg.fWidth, 6);
    EXPECT_EQ(std::string(fDoc->SwatchName().Buffer()), working + "/Sea.png") << "a custom picture keeps its full path";
}

// Each window's panel opens on its document's own swatch, which the document
// keeps, and the one menu's check mark is drawn in every window's pop-up.
TEST_F(StyleSwatchTest, EveryWindowShowsTheSharedSwatchMenusCheckMark)
{
    const std::string content = ResourcesWithOwnSwatches();
    // Both files hold the same picture, because only their names matter for the check mark and the
    // label.
    for (const char* name : {"Sea.png", "Sky.png"}) {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(qRgb(20, 90, 200));
        ASSERT_TRUE(picture.save(QString::fromStdString(content + "/Support/Swatches/" + name), "PNG"));
    }
    fDoc->SetSwatchName("Sky.png");
    StyleWnd* first = MakePanel();
    fHolder->InitBackground();
    EXPECT_STREQ(fDoc->SwatchName().Buffer(), "Sky.png");
    EXPECT_STREQ(first->fSwatchPopup->ShownLabel().Buffer(), "Sky.png");

    ZavoDoc otherDoc;
    otherDoc.SetSwatchName("Sea.png");
    StyleLoggingWnd secondWindow;
    auto* secondHolder = new PF_Layer;
    secondHolder->SetShape(600, 700);
    secondWindow.AddLayer(secondHolder);
    // Building this panel moves the check mark of the one static menu from Sky.png to Sea.png.
    // Nothing is sent to the first panel, so its pop-up is redrawn only if the change of the menu
    // reaches it.
    auto* second = new StyleWnd(&secondWindow, &otherDoc);
    secondHolder->AddChild(second);
    EXPECT_STREQ(otherDoc.SwatchName().Buffer(), "Sea.png");
    EXPECT_STREQ(StyleWnd::fSwatchMenu->FirstCheckedLabel().Buffer(), "Sea.png");
    const std::vector<uint8_t> shown = ShownPixels(*first->fSwatchPopup);
    first->fSwatchPopup->RedrawWidget();
    EXPECT_TRUE(shown == ShownPixels(*first->fSwatchPopup)) << "the first window still showed its old check mark";
    // Detached and deleted before secondWindow and otherDoc go out of scope, since the panel
    // refers to both.
    secondHolder->RemoveChild(second);
    delete second;
}

// --- Choosing what is edited ---

TEST_F(StylePanelTest, AShapeNameSharedByTwoShapesChoosesTheFirstInMeshOrder)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* first = AddShape(layer, "twin", false);
    M_Shape* second = AddShape(layer, "twin", false);
    StyleWnd* panel = MakePanel();
    PF_Menu* shapes = panel->fShapesPopup->Menu();
    ASSERT_EQ(shapes->CountItems(), 3) << "<None> and both shapes";
    // The command stands for a place in the menu, while both entries read "twin". It has to select
    // one shape and leave the other alone, and taking the first in the mesh makes the result
    // predictable.
    panel->SendMessage(StyleCommand::kNoShape + 1);
    EXPECT_EQ(panel->CurShape(), first);
    EXPECT_TRUE(first->fSelected);
    EXPECT_FALSE(second->fSelected);
    // Choosing no shape also clears the selection in the mesh; otherwise the next refresh would
    // bring the shape back as the edited one.
    panel->SendMessage(StyleCommand::kNoShape);
    EXPECT_EQ(panel->CurShape(), &StyleWnd::DefaultShape());
    EXPECT_FALSE(first->fSelected);
}

// A width or name typed into the panel and not yet entered is entered as the
// field loses the keyboard: for the shape, style or document it was typed
// for, not for the one chosen next.
TEST_F(StylePanelTest, TextTypedIntoAFieldGoesToTheTargetItWasTypedFor)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    // "b" is added to the mesh before "a", yet the cases below choose it with kNoShape + 2: the
    // Shapes menu has "a" as its first shape and "b" as its second.
    M_Shape* b = AddShape(layer, "b", false);
    M_Shape* a = AddShape(layer, "a", true);
    AddNumberedStyles(2);
    ZavoDoc other;
    const float unchanged = b->fMyStyle.fLineWidth;
    // The stored form of a typed 40: the pixels divided by the height that the panel itself uses
    // for this document.
    const float typedWidth = 40.0f / static_cast<float>(StyleWidth::FrameHeight(fDoc.get()));
    // A style that has gone through the same Reset serves as the expected value, so the test does
    // not have to know the default width.
    M_Style reset(0);
    reset.Reset(0);
    // Types through the keyboard and sends no Enter, so the new text is pending when the next
    // target is chosen. Setting the value directly would not show that leaving the field enters
    // it. The loop stops once the field is empty, and after 64 deletions at the latest.
    auto type = [](PF_TextControl* field, const std::string& text) {
        field->TakeFocus();
        for (int i = 0; i < 64 && *field->Value(); ++i)
            field->OnKeyDown(-4, 0, 0);  // Backspace
        for (const char letter : text)
            field->OnKeyDown(letter, 0, 0);
    };
    // Each case has three parts: what the text is typed for, what is chosen next and what must
    // then hold. For Reset the pending width is entered first and the reset then overrides it; for
    // Copy it has to be entered before the copy is made, or the paste would carry the old width.
    const struct {
        const char* name;
        int editFirst;  // the command that chooses what is typed for, 0 for the selected shape
        bool widthField;
        const char* text;
        std::function<void(StyleWnd*)> chooseNext;
        std::function<void()> check;
    } cases[] = {
        {"a width, then another shape", 0, true, "40",
         [&](StyleWnd* p) { p->SendMessage(StyleCommand::kNoShape + 2); },
         [&] {
             EXPECT_FLOAT_EQ(a->fMyStyle.fLineWidth, typedWidth);
             EXPECT_FLOAT_EQ(b->fMyStyle.fLineWidth, unchanged);
         }},
        {"a name, then another shape", 0, false, "renamed",
         [&](StyleWnd* p) { p->SendMessage(StyleCommand::kNoShape + 2); },
         [&] {
             EXPECT_STREQ(a->Name(), "renamed");
             EXPECT_STREQ(b->Name(), "b");
         }},
        {"a style's name, then another style", StyleCommand::kNoStyle + 1, false, "Typed",
         [&](StyleWnd* p) { p->SendMessage(StyleCommand::kNoStyle + 2); },
         [&] {
             EXPECT_STREQ(fDoc->Style(0)->fName.Buffer(), "Typed");
             EXPECT_STREQ(fDoc->Style(1)->fName.Buffer(), "Style 2");
         }},
        {"a width, then Reset", 0, true, "40", [&](StyleWnd* p) { p->SendMessage(StyleCommand::kResetStyle); },
         [&] { EXPECT_FLOAT_EQ(a->fMyStyle.fLineWidth, reset.fLineWidth); }},
        {"a width, then Copy and Paste onto another shape", 0, true, "40",
         [&](StyleWnd* p) {
             p->SendMessage(StyleCommand::kCopyStyle);
             p->SendMessage(StyleCommand::kNoShape + 2);
             p->SendMessage(StyleCommand::kPasteStyle);
         },
         [&] { EXPECT_FLOAT_EQ(b->fMyStyle.fLineWidth, typedWidth); }},
        {"a style's width, then Delete", StyleCommand::kNoStyle + 1, true, "40",
         [&](StyleWnd* p) { p->SendMessage(StyleCommand::kDeleteStyle); },
         [&] {
             EXPECT_EQ(fDoc->CountStyles(), 1);
             EXPECT_NEAR(StyleWnd::DefaultShape().fMyStyle.fLineWidth, unchanged, 1e-5f) << "not the defaults'";
         }},
        {"a width, then another document", 0, true, "40", [&](StyleWnd* p) { p->SetDoc(&other); },
         [&] {
             EXPECT_FLOAT_EQ(a->fMyStyle.fLineWidth, typedWidth);
             EXPECT_FALSE(other.IsUndoable()) << "the document shown next is not edited";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document and its shapes are shared by the cases, so selection, name and widths are
        // put back around each one. The case that deletes a style has to come after the one that
        // renames both, as it leaves a single style.
        a->fSelected = true;
        b->fSelected = false;
        StyleWnd* panel = MakePanel();
        if (c.editFirst)
            panel->SendMessage(c.editFirst);
        type(c.widthField ? panel->fLineWidthText : panel->fNameText, c.text);
        c.chooseNext(panel);
        c.check();
        DropPanel();
        a->fName = "a";
        a->fMyStyle.fLineWidth = b->fMyStyle.fLineWidth = unchanged;
    }
}

TEST_F(StylePanelTest, DeleteUnusedForgetsTheDefaultsReferencesToEveryStyle)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", false);
    auto* used = new M_Style(0);
    used->fName = "Used";
    auto* unused = new M_Style(0);
    unused->fName = "Unused";
    fDoc->AddStyle(used);
    fDoc->AddStyle(unused);
    shape->fInheritedStyle = used;
    shape->fInheritedStyleName = used->fUUID;
    M_Shape& defaults = StyleWnd::DefaultShape();
    defaults.fInheritedStyle = used;
    defaults.fInheritedStyleName = used->fUUID;
    // The defaults are the only ones that refer to the unused style. Their reference does not
    // count as a use, so the style is deleted all the same, and a pointer left behind here would
    // outlive it.
    defaults.fInheritedStyle2 = unused;
    defaults.fInheritedStyleName2 = unused->fUUID;
    StyleWnd* panel = MakePanel();
    panel->SendMessage(StyleCommand::kDeleteUnusedStyles);
    ASSERT_EQ(fDoc->CountStyles(), 1);
    // The used style survives because a shape in a layer follows it. The defaults' reference to it
    // is cleared nevertheless.
    EXPECT_EQ(fDoc->Style(0), used);
    EXPECT_EQ(defaults.fInheritedStyle, nullptr) << "kept, yet no longer the defaults'";
    EXPECT_EQ(defaults.fInheritedStyle2, nullptr);
    EXPECT_TRUE(defaults.fInheritedStyleName.IsEmpty());
}

namespace {
// The answer that AnswerAlert gives: the tests use 1 for Cancel and 0 for OK.
int gAlertAnswer = 1;
std::string gAlertHeadline;
std::function<void()> gWhileAsked;
// Takes the place of the alert on screen. It notes the headline, runs what a test wants to happen
// while the question is open and then returns the prepared answer.
int AnswerAlert(PF_AlertInfo& info)
{
    gAlertHeadline = info.fMessage.Buffer();
    if (gWhileAsked)
        gWhileAsked();
    return gAlertAnswer;
}
}  // namespace

TEST_F(StylePanelTest, TurningOnTheAdvancedLayoutDockedOnASmallScreenAsksFirst)
{
    const struct {
        int answer;
        bool floats;
    } cases[] = {{1, false}, {0, true}};  // Cancel, OK
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Below the 768 that the advanced layout needs, so switching it on while docked raises the
        // question.
        gTestScreenHeight = 700;
        ZavoGlobals::AdvancedStyleWnd = false;
        StyleWnd* panel = MakePanel();
        fHolder->RemoveChild(panel);
        panel->Dock(fHolder, 6);
        gAlertAnswer = c.answer;
        // The hook is in place for this one command, and the earlier one is put back before any
        // check can fail.
        const PF_AlertHook saved = PF_SetAlertHook(AnswerAlert);
        panel->fAdvancedCheck->SetValue(true, false, false);
        panel->SendMessage(StyleCommand::kAdvanced);
        PF_SetAlertHook(saved);
        EXPECT_EQ(gAlertHeadline, "The Style window cannot be docked in Advanced mode.");
        EXPECT_EQ(panel->FloatingWindow() != nullptr, c.floats);
        EXPECT_EQ(panel->fShapesPopup != nullptr, c.floats);
        EXPECT_EQ(ZavoGlobals::AdvancedStyleWnd, c.floats);
        // On Cancel the box has to go back to off, because the click has already turned it on. On
        // OK the box, the global and the layout all say advanced, and the panel has its own
        // window.
        EXPECT_EQ(panel->fAdvancedCheck->Value(), c.floats);
        DropPanel();
    }
}

// A floating neighbour may close the docked panel under the question: the
// answer then switches nothing and reaches no control of the panel.
TEST_F(StylePanelTest, APanelClosedUnderTheCannotDockQuestionIsNotTouchedByTheAnswer)
{
    for (const int answer : {1, 0}) {  // Cancel, OK
        SCOPED_TRACE(answer);
        gTestScreenHeight = 700;
        ZavoGlobals::AdvancedStyleWnd = false;
        StyleWnd* panel = MakePanel();
        fHolder->RemoveChild(panel);
        panel->Dock(fHolder, 6);
        gAlertAnswer = answer;
        // Deletes the panel while its own handler waits for the answer. fPanel is cleared too, so
        // that DropPanel does not delete it a second time.
        gWhileAsked = [&] {
            fHolder->RemoveChild(panel);
            delete panel;
            fPanel = nullptr;
        };
        const PF_AlertHook saved = PF_SetAlertHook(AnswerAlert);
        panel->fAdvancedCheck->SetValue(true, false, false);
        panel->SendMessage(StyleCommand::kAdvanced);
        PF_SetAlertHook(saved);
        gWhileAsked = nullptr;
        EXPECT_EQ(fPanel, nullptr) << "the question was asked";
        // OK was one of the answers, so the handler must notice that the panel has gone before it
        // changes this global, and not just before it touches the controls.
        EXPECT_FALSE(ZavoGlobals::AdvancedStyleWnd);
    }
}

// --- Hostile input ---

// A shape deleted from the layer (by a script, say) before any refresh is no
// longer edited: every command then leaves the mesh as it is.
TEST_F(StylePanelTest, CommandsAfterTheEditedShapeWasDeletedTouchNoShape)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    layer->f3DMode = 1;
    AddShape(layer, "gone", true);
    M_Shape* kept = AddShape(layer, "kept", false);
    kept->fHasFill = true;
    StyleWnd* panel = MakePanel();
    M_Shape* gone = layer->Mesh()->Shape(0);
    ASSERT_EQ(panel->CurShape(), gone);
    const int commands[] = {StyleCommand::kFill,      StyleCommand::kStroke,      StyleCommand::kFillColor,
                            StyleCommand::kLineColor, StyleCommand::kLineWidth,   StyleCommand::kRoundCaps,
                            StyleCommand::kThickness, StyleCommand::kDefineFlags, StyleCommand::kLineWidthUp,
                            10205,                    kShapeStyleCommandPlain};
    // The controls get new values first, so that a command that still reached a shape would leave
    // a visible change: no fill, no outline, a blue colour, a width of 40 or an effect.
    panel->fFillCheck->SetValue(false, false, false);
    panel->fLineCheck->SetValue(false, false, false);
    panel->fFillSwatch->SetValue(kBlue, false, false);
    panel->fLineWidthText->SetValue("40", false, false);
    panel->fThicknessText->SetValue("7", false, false);
    panel->fFillEffectPopup->Menu()->UncheckAll();
    panel->fFillEffectPopup->Menu()->SetChecked(10205, true);
    // Removing index 0 moves "kept" into its place. A panel that remembered the shape by its
    // position would now edit this one, which is why the checks at the end look at "kept".
    layer->Mesh()->DeleteShape(0);
    for (int command : commands) {
        SCOPED_TRACE(command);
        panel->SendMessage(command);
        // The old pointer is only compared and never followed, since the shape has been freed.
        EXPECT_NE(panel->CurShape(), gone);
    }
    ASSERT_EQ(layer->Mesh()->CountShapes(), 1);
    EXPECT_TRUE(kept->fHasFill);
    EXPECT_TRUE(kept->fHasOutline);
    EXPECT_NE(kept->fMyStyle.fFillCol.value, kBlue);
    EXPECT_EQ(kept->fMyStyle.fFillStyle, nullptr);
}

// While set, the blocks this thread frees are kept until ReleaseKeptBlocks, so
// that a write into an object after its end shows in its bytes. Per thread:
// workers free blocks of their own meanwhile.
namespace {
thread_local bool gKeepFreedBlocks = false;
thread_local std::vector<void*>* gKeptBlocks = nullptr;

void ReleaseKeptBlocks()
{
    // Cleared on every path, also when nothing has been kept, so that later deletions on this
    // thread free their blocks directly again.
    gKeepFreedBlocks = false;
    if (!gKeptBlocks)
        return;
    // The blocks come from malloc through the operators below, and their destructors ran when they
    // were deleted, so free is all that remains to be done.
    for (void* block : *gKeptBlocks)
        std::free(block);
    gKeptBlocks->clear();
}
}  // namespace

// A sanitizer keeps freed blocks back itself and reports a write into one; an
// allocator of the test's own would hide its library's calls from its reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kKeepsFreedBlocks = false;
#else
constexpr bool kKeepsFreedBlocks = true;

// Replaces the operator for the whole test program, together with the forms of delete below, so
// that memory from malloc always meets free. A size of 0 asks for one byte, because malloc(0) may
// return null and new must not.
void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// This form reports a failed allocation with null, where the one above throws.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}

// While the flag is set the block goes into this thread's list and keeps its bytes; its destructor
// has already run. The flag is lowered around push_back, because the list frees its old storage
// when it grows and would otherwise call itself back into the list it is changing.
void operator delete(void* block) noexcept
{
    if (block && gKeepFreedBlocks) {
        gKeepFreedBlocks = false;  // the list's own growth is freed at once
        if (!gKeptBlocks)
            gKeptBlocks = new std::vector<void*>;
        gKeptBlocks->push_back(block);
        gKeepFreedBlocks = true;
        return;
    }
    std::free(block);
}

// The sized and the nothrow forms both pass on to the plain one, so whether a block is kept is
// decided in one place.
void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    ::operator delete(block);
}
#endif

// A document's layer script runs while the width command evaluates the layer,
// and may delete the edited shape there: its style is then written no more.
TEST_F(StylePanelTest, AWidthWhoseLayerScriptDeletesTheEditedShapeWritesNoShapeGone)
{
    MeshLayer* layer = AddVectorLayer();
    M_Shape* kept = AddShape(layer, "kept", true);
    // "gone" is index 1 and the edited shape, and index 1 is what the script deletes. The script
    // acts only while there is more than one shape, so "kept" survives however often the layer is
    // evaluated.
    M_Shape* gone = AddShape(layer, "gone", true);
    kept->fMyStyle.fLineWidth = 0.5f;
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurShape(), gone);

    char pattern[] = "/tmp/zavo-style-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string script = std::string(pattern) + "/deletes.lua";
    std::ofstream(script) << "function LayerScript(si)\n"
                             "  local mesh = si:DrawingMesh()\n"
                             "  if mesh:CountShapes() > 1 then mesh:DeleteShape(1) end\n"
                             "end\n";
    ScriptManager scripts;
    ZavoScriptHost::Install(&scripts);
    layer->SetLayerScript(script.c_str());

    const float before = 0.125f;
    gone->fMyStyle.fLineWidth = before;
    // The address of the width inside the shape's style, taken while the shape exists. After the
    // command it is used to read the bytes that are left there.
    const float* goneWidth = &gone->fMyStyle.fLineWidth;
    panel->fLineWidthText->SetValue("40", false, false);
    // Blocks are held back only during the command, the stretch in which the script deletes the
    // shape.
    gKeepFreedBlocks = kKeepsFreedBlocks;
    panel->SendMessage(StyleCommand::kLineWidth);
    gKeepFreedBlocks = false;
    float written = before;
    // With the blocks kept, the bytes of the deleted style can still be read: a late write of the
    // typed width would have replaced 0.125. Under a sanitizer nothing is read, written keeps its
    // first value, and the sanitizer itself reports such a write.
    if (kKeepsFreedBlocks)
        std::memcpy(&written, goneWidth, sizeof(written));
    ReleaseKeptBlocks();
    // The layer lets go of the script before the host and the script's folder disappear, so no
    // later evaluation looks for either.
    layer->SetLayerScript("");
    ZavoScriptHost::Install(nullptr);
    std::filesystem::remove_all(pattern);

    ASSERT_EQ(layer->Mesh()->CountShapes(), 1) << "the script ran";
    EXPECT_EQ(written, before) << "the deleted shape's style was written";
    EXPECT_NE(panel->CurShape(), gone);
}

// The main window refreshes the controls on its own while frames change: a
// shape a script deleted since is no longer read.
TEST_F(StylePanelTest, ControlsRefreshedAfterTheEditedShapeWasDeletedShowNoShape)
{
    MeshLayer* layer = AddVectorLayer();
    AddShape(layer, "gone", true);
    StyleWnd* panel = MakePanel();
    M_Shape* gone = layer->Mesh()->Shape(0);
    ASSERT_EQ(panel->CurShape(), gone);
    layer->Mesh()->DeleteShape(0);
    // Called directly, without the refresh message that would look for a new target first. The
    // refresh of the controls must itself find out that its shape is no longer in the mesh.
    panel->UpdateControls();
    EXPECT_NE(panel->CurShape(), gone);
    EXPECT_EQ(panel->EditedStyle(), nullptr);
    EXPECT_STREQ(panel->fLineWidthText->Value(), "1");
}

// A material removed from the 3D layer before the refresh takes no edit.
TEST_F(StylePanelTest, CommandsAfterTheEditedMaterialWasRemovedTouchNoMaterial)
{
    auto* layer = new Mesh3DLayer;
    fDoc->AddLayer(layer);
    fDoc->SetSelLayer(layer, false, false);
    M_Mesh3D* mesh = layer->Mesh();
    while (mesh->CountMaterials() < 2)
        mesh->CreateNewMaterial();
    mesh->Material(1)->selected = true;
    StyleWnd* panel = MakePanel();
    // Kept only to compare addresses. After RemoveMaterial the pointer must not be followed.
    const M_Material3D* removed = mesh->Material(1);
    ASSERT_EQ(panel->CurMaterial(), removed);
    mesh->RemoveMaterial(1);
    // No refresh comes between the removal and these commands, so each of them has to check its
    // target on its own.
    for (int command : {StyleCommand::kStroke, StyleCommand::kFillColor, StyleCommand::kLineWidth}) {
        SCOPED_TRACE(command);
        panel->SendMessage(command);
        EXPECT_NE(panel->CurMaterial(), removed);
    }
}

// Unreadable, negative or huge thicknesses are held to 0.001 .. 100 in the
// field and in the shape's channel, which is keyed at the current frame.
TEST_F(StylePanelTest, TypedThicknessesAreKeptInRange)
{
    // The limits work as for widths: unreadable text, "nan", zero, negative numbers and a number
    // too small for the type give 0.001, while infinity and numbers too large for it give 100. An
    // unlimited value would be kept in the channel and spread from there, hence the check that it
    // is finite.
    const struct {
        const char* typed;
        const char* shown;
        float stored;
    } cases[] = {
        {"nan", "0.001", 0.001f}, {"", "0.001", 0.001f},    {"-4", "0.001", 0.001f},  {"1e400", "100", 100.0f},
        {"inf", "100", 100.0f},   {"0", "0.001", 0.001f},   {"2.5", "2.5", 2.5f},     {"abc", "0.001", 0.001f},
        {"1e-400", "0.001", 0.001f},
    };
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    // In this mode the thickness field is enabled, which the assertion below confirms; in mode 0
    // it would be disabled and blank.
    layer->f3DMode = 1;
    M_Shape* shape = AddShape(layer, "shape", true);
    StyleWnd* panel = MakePanel();
    ASSERT_TRUE(panel->fThicknessText->IsEnabled());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->fThicknessText->SetValue(c.typed, false, false);
        panel->SendMessage(StyleCommand::kThickness);
        EXPECT_EQ(Shown(panel->fThicknessText), c.shown);
        EXPECT_FLOAT_EQ(shape->f3DThickness.GetValue(0), c.stored);
        EXPECT_TRUE(std::isfinite(shape->f3DThickness.value));
    }
}

// Many selected shapes all take an edit, the Shapes menu lists at most 499 of
// them, one undo gives every shape back, and the saved file keeps the edit.
TEST_F(StylePanelTest, AnEditOfManySelectedShapesIsOneUndoStepAndIsSaved)
{
    // More shapes than the menu lists, so an edit that went through the menu's entries would miss
    // the last ones.
    constexpr int kShapes = 600;
    ZavoGlobals::AdvancedStyleWnd = true;
    fDoc->SetShape(320, 240);
    MeshLayer* layer = AddVectorLayer();
    for (int i = 0; i < kShapes; ++i)
        AddShape(layer, ("s" + std::to_string(i)).c_str(), true);
    StyleWnd* panel = MakePanel();
    EXPECT_EQ(panel->fShapesPopup->Menu()->CountItems(), 500) << "<None> and 499 shapes";
    panel->fLineWidthText->SetValue("24", false, false);
    // The width and the outline are two commands and thus two undo steps. The single Undo at the
    // end takes back the outline for all 600 shapes and leaves the width at 24 / 240 = 0.1.
    panel->SendMessage(StyleCommand::kLineWidth);
    panel->fLineCheck->SetValue(false, false, false);
    panel->SendMessage(StyleCommand::kStroke);
    int withoutOutline = 0, wide = 0;
    for (int i = 0; i < kShapes; ++i) {
        withoutOutline += !layer->Mesh()->Shape(i)->fHasOutline;
        wide += layer->Mesh()->Shape(i)->fMyStyle.fLineWidth == 24.0f / 240;
    }
    EXPECT_EQ(withoutOutline, kShapes);
    EXPECT_EQ(wide, kShapes);

    // The process number in the name keeps test runs side by side from writing to the same file.
    const std::string path = std::filesystem::temp_directory_path() / ("stylewnd_many_" + std::to_string(getpid()) + ".zavoproj");
    ASSERT_EQ(fDoc->Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
    ZavoDoc reread;
    PF_Error* error = nullptr;
    ASSERT_TRUE(reread.Load(path.c_str(), false, false, &error));
    std::filesystem::remove(path);
    auto* copy = static_cast<MeshLayer*>(reread.Layer(0));
    ASSERT_EQ(copy->Mesh()->CountShapes(), kShapes);
    EXPECT_FALSE(copy->Mesh()->Shape(kShapes - 1)->fHasOutline);
    EXPECT_FLOAT_EQ(copy->Mesh()->Shape(0)->fMyStyle.fLineWidth, 24.0f / 240);

    ASSERT_TRUE(fDoc->IsUndoable());
    fDoc->Undo();
    // The layer is read from the document again after Undo, because the pointer from before may
    // refer to a layer that was replaced.
    auto* restored = static_cast<MeshLayer*>(fDoc->Layer(0));
    int outlined = 0;
    for (int i = 0; i < restored->Mesh()->CountShapes(); ++i)
        outlined += restored->Mesh()->Shape(i)->fHasOutline;
    EXPECT_EQ(outlined, kShapes);
    EXPECT_FLOAT_EQ(restored->Mesh()->Shape(kShapes - 1)->fMyStyle.fLineWidth, 24.0f / 240) << "the step before stays";
}

// Picking a colour with Option colours the selected points only, with one
// undo step; without a selected point nothing is marked changed.
TEST_F(StylePanelTest, PaletteColourGoesToTheSelectedPointsOnly)
{
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    // Starts with no point selected, whatever the new shape's points had, so that the first
    // message has nothing to colour.
    for (int i = 0; i < layer->Mesh()->CountPoints(); ++i)
        layer->Mesh()->Point(i)->fSelected = false;
    StyleWnd* panel = MakePanel();
    const rgb_color fillBefore = panel->fFillSwatch->Value();
    PF_Message pick(StyleCommand::kColorPoints);
    pick.Set("color", kBlue);
    ASSERT_FALSE(fDoc->IsUndoable());
    panel->HandleMessage(&pick);
    // A message that changes no point must not record a step either, or the user would have an
    // Undo that does nothing visible.
    EXPECT_FALSE(fDoc->IsUndoable()) << "no point is selected";
    layer->Mesh()->Point(1)->fSelected = true;
    // The same message again, now with point 1 selected. Its neighbour, the fill swatch and the
    // fill of the selected shape all have to stay as they were.
    panel->HandleMessage(&pick);
    EXPECT_FALSE(layer->Mesh()->Point(0)->fColored);
    EXPECT_TRUE(layer->Mesh()->Point(1)->fColored);
    EXPECT_EQ(layer->Mesh()->Point(1)->fColor.GetValue(0).AsColorStruct(), kBlue);
    EXPECT_EQ(panel->fFillSwatch->Value(), fillBefore);
    EXPECT_NE(shape->fMyStyle.fFillCol.value, kBlue);
    ASSERT_TRUE(fDoc->IsUndoable());
    fDoc->Undo();
    EXPECT_FALSE(fDoc->IsUndoable());
}

// An effect's settings left open while the layers panel or a script deletes
// the edited shape's layer, or the edited document style, write nothing to the
// effect, whether they end with OK or Cancel. What was deleted is kept alive
// here to show it untouched.
TEST_F(StylePanelTest, EffectSettingsWhoseStyleWasDeletedMeanwhileWriteNothing)
{
    // The table of editors is shared by the whole program, so the entry found here is put back at
    // the end of the test.
    const ShapeStyleEditors::Editor saved = ShapeStyleEditors::Find(kShapeStyleSoft);
    ShapeStyleEditors::Register(kShapeStyleSoft, &SS_SoftDlog::Edit);
    ZavoGlobals::AdvancedStyleWnd = true;
    for (const bool namedStyle : {false, true})
        for (const int end : {PF_Dialog::kOK, PF_Dialog::kCancel}) {
            SCOPED_TRACE(std::string(namedStyle ? "document style" : "shape's layer") +
                         (end == PF_Dialog::kOK ? ", OK" : ", Cancel"));
            DropPanel();
            fDoc = std::make_unique<ZavoDoc>();
            // Added first, so that there is still a layer to select once the edited one has been
            // removed.
            MeshLayer* other = AddVectorLayer();
            MeshLayer* layer = AddVectorLayer();
            AddShape(layer, "shape", true)->fHasFill = true;
            StyleWnd* panel = MakePanel();
            if (namedStyle) {
                AddNumberedStyles(1);
                panel->SendMessage(StyleCommand::kNoStyle + 1);
            }
            M_Style* edited = panel->CurStyle();
            ASSERT_NE(edited, nullptr);
            ASSERT_EQ(edited, namedStyle ? fDoc->Style(0) : &layer->Mesh()->Shape(0)->fMyStyle);
            auto* soft = new SS_Soft;
            // The style owns its effect, so the old one is deleted before the new one takes its
            // place. The test keeps the pointer to compare the effect later.
            delete edited->fFillStyle;
            edited->fFillStyle = soft;
            const float blur = soft->fBlurRadius.value;
            std::unique_ptr<ZavoLayer> removedLayer;
            std::unique_ptr<M_Style> removedStyle;
            // Runs while the settings dialog is open. It removes the style or the layer, types a
            // new blur, reports the change and closes the dialog, so a write could come from the
            // live change as well as from the closing.
            Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
                auto* dialog = static_cast<SS_SoftDlog*>(StyleDlog::Running());
                if (namedStyle) {
                    fDoc->RemoveStyle(edited, nullptr);
                    // Once removed from the document, the style belongs to no one else; the
                    // unique_ptr takes it over and frees it at the end of the round. The removed
                    // layer is handled in the same way.
                    removedStyle.reset(edited);
                } else {
                    fDoc->Root()->RemoveLayer(layer, false);
                    fDoc->SetSelLayer(other, false, false);
                    removedLayer.reset(layer);
                }
                dialog->BlurField()->SetValue("9", true, false);
                PF_Message changed(StyleDlog::kControlChanged);
                dialog->HandleMessage(&changed);
                PF_Message close(end);
                dialog->HandleMessage(&close);
            }));
            panel->SendMessage(StyleCommand::kFillEffect);
            ASSERT_TRUE(removedLayer || removedStyle) << "the dialog ran";
            EXPECT_EQ(edited->fFillStyle, soft);
            // Reading the effect is possible because the removed owner is still alive. An
            // unchanged blur shows that neither the change to "9" nor the end of the dialog was
            // written to it.
            EXPECT_EQ(soft->fBlurRadius.value, blur);
            DropPanel();
        }
    ShapeStyleEditors::Register(kShapeStyleSoft, saved);
}

// A floating style panel takes clicks under the effect and brush settings:
// closed before they end, it is not reached again, and the canvas highlights
// the selected shapes again.
TEST_F(StylePanelTest, SettingsThatOutliveTheirPanelLeaveItAlone)
{
    const ShapeStyleEditors::Editor saved = ShapeStyleEditors::Find(kShapeStyleSoft);
    ShapeStyleEditors::Register(kShapeStyleSoft, &SS_SoftDlog::Edit);
    for (const int command : {StyleCommand::kFillEffect, StyleCommand::kBrush}) {
        SCOPED_TRACE(command == StyleCommand::kBrush ? "brush" : "effect");
        fDoc = std::make_unique<ZavoDoc>();
        MeshLayer* layer = AddVectorLayer();
        M_Shape* shape = AddShape(layer, "shape", true);
        shape->fHasFill = true;
        delete shape->fMyStyle.fFillStyle;
        shape->fMyStyle.fFillStyle = new SS_Soft;
        StyleWnd* panel = MakePanel();
        ASSERT_EQ(panel->CurStyle(), &shape->fMyStyle);
        bool ran = false;
        // Deletes the panel while its own command is waiting for the dialog, and then cancels. The
        // window and the holder layer stay, so only the panel's lifetime is tested. fPanel is
        // cleared for the DropPanel that follows.
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            ran = true;
            fHolder->RemoveChild(fPanel);
            delete fPanel;
            fPanel = nullptr;
            PF_Message cancel(PF_Dialog::kCancel);
            // The brush dialog is found through the window that the modal run shows, as its first
            // layer, while an effect dialog can be asked for directly.
            if (command == StyleCommand::kBrush)
                static_cast<BrushDlog*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0))
                    ->HandleMessage(&cancel);
            else
                StyleDlog::Running()->HandleMessage(&cancel);
        }));
        panel->SendMessage(command);
        EXPECT_TRUE(ran);
        EXPECT_EQ(fPanel, nullptr);
        // The highlight has to return although the panel that opened the settings no longer exists
        // to switch it on.
        EXPECT_TRUE(ZavoGlobals::HighlightSelectedShapes);
        DropPanel();
    }
    ShapeStyleEditors::Register(kShapeStyleSoft, saved);
}

// The settings of a chosen effect open at once; the floating panel behind
// them may switch its layout meanwhile, taking the effect pop-ups it was going
// through with it (freed memory, seen under valgrind).
TEST_F(StylePanelTest, ALayoutSwitchedUnderTheSettingsOfAChosenEffectIsLeftToItself)
{
    const ShapeStyleEditors::Editor saved = ShapeStyleEditors::Find(kShapeStyleSoft);
    ShapeStyleEditors::Register(kShapeStyleSoft, &SS_SoftDlog::Edit);
    ZavoGlobals::AdvancedStyleWnd = true;
    MeshLayer* layer = AddVectorLayer();
    M_Shape* shape = AddShape(layer, "shape", true);
    shape->fHasFill = true;
    StyleWnd* panel = MakePanel();
    ASSERT_EQ(panel->CurStyle(), &shape->fMyStyle);
    bool ran = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        ran = true;
        // The switch of layout destroys the pop-ups while the command that came from one of them
        // is still at work. After the dialog ends it must not go on to the next pop-up through an
        // old pointer.
        panel->fAdvancedCheck->SetValue(false, false, false);
        panel->SendMessage(StyleCommand::kAdvanced);
        PF_Message cancel(PF_Dialog::kCancel);
        StyleDlog::Running()->HandleMessage(&cancel);
    }));
    // The check mark is moved before the command is sent, because the mark tells the panel that
    // the first fill effect is meant.
    panel->fFillEffectPopup->Menu()->UncheckAll();
    panel->fFillEffectPopup->Menu()->SetChecked(kShapeStyleCommandBase + kShapeStyleSoft, true);
    panel->SendMessage(kShapeStyleCommandBase + kShapeStyleSoft);
    EXPECT_TRUE(ran);
    EXPECT_EQ(panel->fLineEffectPopup, nullptr) << "the simple layout";
    const M_Style& style = layer->Mesh()->Shape(0)->fMyStyle;  // the cancelled settings put the layer back
    ASSERT_NE(style.fFillStyle, nullptr);
    EXPECT_EQ(style.fFillStyle->StyleID(), kShapeStyleSoft);
    // The other two slots stay empty: the effect was applied once and did not spill over while the
    // controls were exchanged.
    EXPECT_EQ(style.fFillStyle2, nullptr);
    EXPECT_EQ(style.fLineStyle, nullptr);
    ShapeStyleEditors::Register(kShapeStyleSoft, saved);
}

// A script removed the named style the panel edits; the controls refreshed
// next (floating the panel, the window's own call) bring back the defaults,
// not an empty panel.
TEST_F(StylePanelTest, ControlsRefreshedAfterTheEditedStyleWasRemovedShowTheDefaults)
{
    for (const bool advanced : {true, false}) {
        SCOPED_TRACE(advanced ? "advanced" : "simple");
        // Both rounds start in the advanced layout. The simple round then switches over with the
        // style already chosen, and the style stays the edited one through the switch.
        ZavoGlobals::AdvancedStyleWnd = true;
        AddVectorLayer();
        AddNumberedStyles(1);
        StyleWnd* panel = MakePanel();
        panel->SendMessage(StyleCommand::kNoStyle + 1);
        M_Style* style = fDoc->Style(0);
        ASSERT_EQ(panel->CurStyle(), style);
        if (!advanced) {
            panel->fAdvancedCheck->SetValue(false, false, false);
            panel->SendMessage(StyleCommand::kAdvanced);
        }
        ASSERT_EQ(panel->fShapesPopup != nullptr, advanced);
        ASSERT_EQ(panel->CurStyle(), style);
        fDoc->RemoveStyle(style, nullptr);
        // The removed style is taken over here and not freed at once, so it is still allocated
        // while the controls are refreshed. That its address is no longer the edited one then says
        // something about the panel and not about reused memory.
        std::unique_ptr<M_Style> removed(style);
        panel->UpdateControls();
        EXPECT_EQ(panel->CurShape(), &StyleWnd::DefaultShape());
        EXPECT_EQ(panel->CurStyle(), &StyleWnd::DefaultShape().fMyStyle);
        DropPanel();
    }
}

// A script, an undo or another window may take the selected document style
// out of the document (or close the document): the next refresh edits the
// defaults, never the style that went. The removed style is kept alive here
// to show that nothing reaches it.
TEST_F(StylePanelTest, TheSelectedStyleRemovedBehindThePanelIsNotEditedAgain)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    AddVectorLayer();
    AddNumberedStyles(1);
    StyleWnd* panel = MakePanel();
    panel->SendMessage(StyleCommand::kNoStyle + 1);
    M_Style* style = fDoc->Style(0);
    ASSERT_EQ(panel->CurStyle(), style);
    fDoc->RemoveStyle(style, nullptr);
    std::unique_ptr<M_Style> removed(style);
    panel->SendMessage(AppMessage::kRefreshPanels);
    EXPECT_NE(panel->CurStyle(), style);

    // Another window's panel selected a style of a document that now closes.
    DropPanel();
    AddNumberedStyles(1);
    // Set without a panel, so only the end of the document itself can clear the pointer. If it
    // stayed, the next panel would find a style that has been freed.
    gSelectedStyle = fDoc->Style(0);
    fDoc.reset();
    EXPECT_EQ(gSelectedStyle, nullptr) << "no style of the closed document";
}

// With a picture of the user's own, the factory swatches can be hidden: the
// menu then lists the user's alone and offers to show the factory ones again.
TEST_F(StyleSwatchTest, TheUsersOwnSwatchesCanHideTheFactoryOnes)
{
    const std::string content = TempFolder();
    std::filesystem::create_directory(content + "/Swatches");
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(qRgb(20, 90, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(content + "/Swatches/Sea.png"), "PNG"));
    fApp.reset();
    fApp = std::make_unique<UserContentApp>(content);
    fApp->fPrefs.Set("StyleWnd_HideFactorySwatches", true);
    StyleWnd* panel = MakePanel();
    PF_Menu* menu = StyleWnd::fSwatchMenu;
    // Reads the menu afresh at each call, so the same function gives the list before and after the
    // toggle. The pointer to the menu stays valid, as its entries are exchanged and not the menu.
    auto texts = [menu] {
        std::vector<std::string> listed;
        for (int i = 0; i < menu->CountItems(); ++i)
            listed.emplace_back(menu->ItemAt(i)->fText.Buffer());
        return listed;
    };
    // The empty texts are separators. With the factory pictures hidden, Sea.png stands alone
    // between them, and the last entry offers the opposite of the present state.
    const std::vector<std::string> hidden{"None", "", "Sea.png", "", "Custom Image...", "Show Factory Swatches"};
    EXPECT_EQ(texts(), hidden);
    EXPECT_EQ(menu->ItemAt(menu->CountItems() - 1)->fCommand, StyleCommand::kFactorySwatches);
    EXPECT_TRUE(fApp->fPrefs.GetBool("StyleWnd_HideFactorySwatches")) << "the user has pictures: the choice stays";
    // The toggle changes the preference and lists the pictures again in one go: .Default.png comes
    // back ahead of the user's own, and the entry now offers to hide it.
    panel->SendMessage(StyleCommand::kFactorySwatches);
    const std::vector<std::string> shown{"None", "", ".Default.png", "Sea.png", "", "Custom Image...",
                                         "Hide Factory Swatches"};
    EXPECT_EQ(texts(), shown);
    EXPECT_FALSE(fApp->fPrefs.GetBool("StyleWnd_HideFactorySwatches"));
}

// The menu lists at most 499 pictures, whose commands stay below the next range.
TEST_F(StyleSwatchTest, TheSwatchMenuListsAtMost499Pictures)
{
    const std::string content = TempFolder();
    std::filesystem::create_directory(content + "/Swatches");
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(qRgb(20, 90, 200));
    const std::string first = content + "/Swatches/0.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(first), "PNG"));
    // Together with 0.png this makes 500 files, one more than the menu takes. They are copies of
    // one small picture, since only their number matters.
    for (int i = 1; i < 500; ++i)
        std::filesystem::copy_file(first, content + "/Swatches/" + std::to_string(i) + ".png");
    fApp.reset();
    fApp = std::make_unique<UserContentApp>(content);
    fApp->fPrefs.Set("StyleWnd_HideFactorySwatches", true);
    MakePanel();
    PF_Menu* menu = StyleWnd::fSwatchMenu;
    // The sum is 504 entries. The pictures use the commands from kNoSwatch + 1 to kNoSwatch + 499,
    // so the 500th file gets neither an entry nor a command, while the last entry is still the
    // factory toggle.
    EXPECT_EQ(menu->CountItems(), 2 + 499 + 3) << "None, a separator, the pictures, a separator and two commands";
    EXPECT_TRUE(menu->ContainsItem(StyleCommand::kNoSwatch + 499));
    EXPECT_FALSE(menu->ContainsItem(StyleCommand::kNoSwatch + 500));
    EXPECT_EQ(menu->ItemAt(menu->CountItems() - 1)->fCommand, StyleCommand::kFactorySwatches);
}
