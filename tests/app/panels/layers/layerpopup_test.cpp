// The quick settings pop-up: Apply copies only what changed to every
// selected layer in one undo step; an unchanged dismissal takes none.
#include "layerpaneltest.h"

#include "imagelayer.h"
#include "layercomp.h"
#include "layerpopup.h"
#include "layerpopupcomps.h"
#include "notelayer.h"
#include "patchlayer.h"
#include "pf_beep.h"
#include "pf_box.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_tristatecheckbox.h"
#include "pf_checkbox.h"
#include "pf_nativetextfield_qt.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"

#include <QLineEdit>

#include <algorithm>
#include <functional>

using LayerPopupTest = LayerPanelTest;

TEST_F(LayerPopupTest, ApplyWithFillsUntickedClearsTheFillsOfEverySelectedLayerInOneStep)
{
    std::vector<MeshLayer*> layers;
    for (const char* name : {"a", "b", "c"}) {
        MeshLayer* layer = AddVectorLayer(name);
        layer->SetQualityFlags(0xFFE | LDQ_GRAY_UNSELECTED);
        layers.push_back(layer);
    }
    layers[1]->SetLabelColor(3);
    layers[2]->SetQualityFlags((0xFFE & ~LDQ_LABELS) | LDQ_GRAY_UNSELECTED);
    fDoc->SetSelLayer(layers[0], false, true);
    fDoc->SetSelLayer(layers[1], true, true);
    fDoc->SetSelLayer(layers[2], true, true);
    LayerPopup popup;
    popup.SetDoc(fDoc.get());
    popup.UpdateData(false);
    EXPECT_STREQ(popup.NameField()->Value(), fDoc->SelLayer()->Name());
    popup.DetailBox(1)->SetValue(false, false, false);  // Fills
    PF_Message apply(LayerPopup::kApplyMessage);
    popup.HandleMessage(&apply);
    const struct {
        const char* name;
        int flags;
        int label;
    } expected[] = {
        {"a", 0xFFE & ~LDQ_FILLS, 0},
        {"b", 0xFFE & ~LDQ_FILLS, 3},
        {"c", 0xFFE & ~LDQ_FILLS & ~LDQ_LABELS, 0},
    };
    for (const auto& test : expected) {
        SCOPED_TRACE(test.name);
        ZavoLayer* layer = fDoc->LayerByName(test.name);
        ASSERT_NE(layer, nullptr) << "names stay";
        EXPECT_EQ(layer->QualityFlags(), test.flags);
        EXPECT_EQ(layer->LabelColor(), test.label);
    }
    fDoc->Undo();
    for (const char* name : {"a", "b"})
        EXPECT_EQ(fDoc->LayerByName(name)->QualityFlags(), 0xFFE | LDQ_GRAY_UNSELECTED) << name;
}

// A hidden layer among the selected ones stays hidden when Apply copies
// another setting; it hides or shows only when Visible itself was changed.
TEST_F(LayerPopupTest, ApplyCopiesVisibilityOnlyWhenItWasChanged)
{
    const struct {
        const char* change;
        bool visibleBox;
        bool fillsBox;
        bool hiddenAfter, shownAfter;
    } cases[] = {
        {"fills", true, false, false, true},
        {"visible", false, true, false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.change);
        fDoc = std::make_unique<ZavoDoc>();
        MeshLayer* current = AddVectorLayer("current");
        MeshLayer* hidden = AddVectorLayer("hidden");
        MeshLayer* shown = AddVectorLayer("shown");
        hidden->fVisibility.SetValue(0, false);
        hidden->fVisibility.value = false;
        fDoc->SetSelLayer(hidden, false, true);
        fDoc->SetSelLayer(shown, true, true);
        fDoc->SetSelLayer(current, true, true);
        ASSERT_EQ(fDoc->CountSelectedLayers(nullptr), 3);
        ASSERT_EQ(fDoc->SelLayer(), current);
        LayerPopup popup;
        popup.SetDoc(fDoc.get());
        popup.UpdateData(false);
        popup.VisibleBox()->SetValue(test.visibleBox, false, false);
        popup.DetailBox(1)->SetValue(test.fillsBox, false, false);  // Fills
        PF_Message apply(LayerPopup::kApplyMessage);
        popup.HandleMessage(&apply);
        EXPECT_EQ(hidden->fVisibility.value, test.hiddenAfter);
        EXPECT_EQ(shown->fVisibility.value, test.shownAfter);
        EXPECT_EQ((hidden->QualityFlags() & LDQ_FILLS) != 0, test.fillsBox);
    }
}

TEST_F(LayerPopupTest, AnUnchangedDismissalTakesNoUndoStep)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    LayerPopup popup;
    popup.SetDoc(fDoc.get());
    popup.UpdateData(false);
    popup.UpdateData(true);
    EXPECT_FALSE(fDoc->IsUndoable());
    popup.NameField()->SetValue("renamed", false, false);
    popup.UpdateData(true);
    EXPECT_STREQ(layer->Name(), "renamed");
    EXPECT_TRUE(fDoc->IsUndoable());
}

// A file may set quality bits that no box shows: closing either pop-up
// without a change neither marks the document changed nor takes them away.
TEST_F(LayerPopupTest, BitsWithoutABoxAreNoChangeToApply)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    auto* comp = new LayerComp;
    comp->AddLayer(*layer);
    fDoc->AddLayerComp(comp);
    for (const int flags : {0xFFE | LDQ_GRAY_UNSELECTED, -1, 0x7FFFF000}) {
        for (const bool ofComp : {false, true}) {
            SCOPED_TRACE(::testing::Message() << flags << (ofComp ? " comp" : " layer"));
            layer->SetQualityFlags(flags);
            fDoc->fDirty = false;
            if (ofComp) {
                LayerPopupComps popup;
                popup.SetComp(fDoc.get(), comp);
                popup.UpdateData(false);
                popup.UpdateData(true);
            } else {
                LayerPopup popup;
                popup.SetDoc(fDoc.get());
                popup.UpdateData(false);
                popup.UpdateData(true);
            }
            EXPECT_FALSE(fDoc->IsUndoable());
            EXPECT_FALSE(fDoc->fDirty);
            EXPECT_EQ(layer->QualityFlags(), flags);
        }
    }
}

// A shortcut or a script may make another layer current while the pop-up is
// open: its edits were meant for the layer it showed, and reach no other.
TEST_F(LayerPopupTest, EditsReachNoLayerThatBecameCurrentWhileThePopupWasOpen)
{
    MeshLayer* shown = AddVectorLayer("shown");
    MeshLayer* other = AddVectorLayer("other");
    fDoc->SetSelLayer(shown, false, true);
    LayerPopup popup;
    popup.SetDoc(fDoc.get());
    popup.UpdateData(false);
    popup.NameField()->SetValue("renamed", false, false);
    popup.VisibleBox()->SetValue(false, false, false);
    fDoc->SetSelLayer(other, false, true);
    for (const int message : {LayerPopup::kApplyMessage, 0}) {
        SCOPED_TRACE(message);
        if (message) {
            PF_Message apply(message);
            popup.HandleMessage(&apply);
        } else {
            popup.UpdateData(true);
        }
        EXPECT_STREQ(other->Name(), "other");
        EXPECT_TRUE(other->fVisibility.value);
        EXPECT_STREQ(shown->Name(), "shown");
        EXPECT_FALSE(fDoc->IsUndoable());
    }
}

// A label read from a file that names no colour of the menu stays through a
// dismissal that changed nothing; a chosen colour replaces it.
TEST_F(LayerPopupTest, ALabelThatNamesNoColourStaysUntilOneIsChosen)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    LayerPopup popup;
    popup.SetDoc(fDoc.get());
    for (int label : {-1, 12, 99}) {
        SCOPED_TRACE(label);
        layer->SetLabelColor(label);
        popup.UpdateData(false);
        EXPECT_EQ(popup.LabelPopup()->Menu()->FirstCheckedMsg(), -1);
        popup.UpdateData(true);
        EXPECT_EQ(layer->LabelColor(), label);
        EXPECT_FALSE(fDoc->IsUndoable());
    }
    popup.LabelPopup()->Menu()->SetChecked(4101 + 3, true);
    popup.UpdateData(true);
    EXPECT_EQ(layer->LabelColor(), 3);
    EXPECT_TRUE(fDoc->IsUndoable());
}

// A picture of one Photoshop layer goes by that layer's name until renamed.
TEST_F(LayerPopupTest, APhotoshopLayersNameShowsAndAnUnchangedDismissalKeepsFollowingIt)
{
    auto* image = new ImageLayer;
    fDoc->AddLayer(image);
    image->fPSDLayerIdentifier = "3|17|Sky/Cloud";
    fDoc->SetSelLayer(image, false, true);
    LayerPopup popup;
    popup.SetDoc(fDoc.get());
    popup.UpdateData(false);
    EXPECT_STREQ(popup.NameField()->Value(), "Cloud");
    popup.UpdateData(true);
    EXPECT_FALSE(fDoc->IsUndoable());
    EXPECT_TRUE(image->fName.IsEmpty());
}

// A note shows its text in the name field: another setting changed there
// leaves the note's own name as it was.
TEST_F(LayerPopupTest, ANoteKeepsItsOwnNameWhenAnotherSettingChanges)
{
    std::unique_ptr<ZavoLayer> made(NoteLayer::newNoteLayer());
    auto* note = static_cast<NoteLayer*>(made.release());
    note->SetName("Reminder");
    note->SetNoteText("Fix the arm");
    fDoc->AddLayer(note);
    fDoc->SetSelLayer(note, false, true);
    MakePanel();
    fPanel->ShowLayerPopup(PF_Point(10, 10));
    LayerPopup* popup = fPanel->QuickSettingsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->NameField()->Value(), "Fix the arm");
    popup->VisibleBox()->SetValue(false, false, false);
    popup->DismissDialog();
    ProcessEvents();
    EXPECT_FALSE(note->fVisibility.value);
    EXPECT_STREQ(note->Name(), "Reminder");
    EXPECT_STREQ(note->NoteText(), "Fix the arm");
}

TEST_F(LayerPopupTest, TheCompPopupShowsMixedSettingsAndLeavesMixedBoxesAlone)
{
    MeshLayer* a = AddVectorLayer("a");
    MeshLayer* b = AddVectorLayer("b");
    MeshLayer* outside = AddVectorLayer("outside");
    a->SetQualityFlags(0xFFE);
    b->fVisibility.value = false;
    b->SetQualityFlags(0xFFE & ~LDQ_FILLS);
    outside->fVisibility.value = false;
    fDoc->SetSelLayer(a, false, true);
    auto* comp = new LayerComp;
    comp->AddLayer(*a);
    comp->AddLayer(*b);
    fDoc->AddLayerComp(comp);
    LayerPopupComps popup;
    popup.SetComp(fDoc.get(), comp);
    popup.UpdateData(false);
    EXPECT_EQ(popup.VisibleBox()->Value(), 1) << "mixed";
    EXPECT_EQ(popup.DetailBox(1)->Value(), 1) << "fills mixed";
    EXPECT_EQ(popup.DetailBox(0)->Value(), 2) << "paths on everywhere";
    popup.VisibleBox()->SetValue(2, false, false);
    popup.UpdateData(true);
    EXPECT_TRUE(fDoc->LayerByName("b")->fVisibility.value);
    EXPECT_FALSE(fDoc->LayerByName("outside")->fVisibility.value) << "not in the comp";
    EXPECT_EQ(fDoc->LayerByName("b")->QualityFlags() & LDQ_FILLS, 0) << "a mixed box keeps each layer's bit";
    EXPECT_TRUE(fDoc->IsUndoable());
}

// The eleven drawing-quality boxes of both pop-ups stand in the Details box.
TEST_F(LayerPopupTest, TheDetailBoxesStandInTheDetailsBox)
{
    const auto box = [](PF_View* view) -> const PF_Box* {
        for (PF_View* up = view ? view->Parent() : nullptr; up; up = up->Parent())
            if (up->IsSubClassOf("PF_Box"))
                return static_cast<const PF_Box*>(up);
        return nullptr;
    };
    LayerPopup popup;
    LayerPopupComps comps;
    for (int i = 0; i < LayerPopup::kDetailCount; ++i) {
        SCOPED_TRACE(i);
        for (PF_View* detail : {static_cast<PF_View*>(popup.DetailBox(i)), static_cast<PF_View*>(comps.DetailBox(i))}) {
            const PF_Box* details = box(detail);
            ASSERT_NE(details, nullptr);
            EXPECT_STREQ(details->Title().Buffer(), "Details:");
        }
    }
}

// The button row below the Details box stands clear of it in either pop-up.
TEST_F(LayerPopupTest, TheLastRowStandsEightPixelsBelowTheDetailsBox)
{
    LayerPopup popup;
    LayerPopupComps comps;
    for (PF_View* detail : {static_cast<PF_View*>(popup.DetailBox(0)), static_cast<PF_View*>(comps.DetailBox(0))}) {
        PF_View* details = detail;
        while (details && !details->IsSubClassOf("PF_Box"))
            details = details->Parent();
        ASSERT_NE(details, nullptr);
        PF_View* column = details->Parent();
        ASSERT_NE(column, nullptr);
        column->DoLayout();
        const PF_View* last = column->Children().back();
        EXPECT_GE(last->Frame().top - details->Frame().bottom, 8);
    }
}

// The name is ready to be typed over, except a patch layer's, which takes no
// typing: then no field holds the keyboard.
TEST_F(LayerPopupTest, ThePatchNameTakesNoKeyboardAndAnyOtherNameDoes)
{
    MeshLayer* arm = AddVectorLayer("Arm");
    auto* patch = new PatchLayer;
    patch->SetName("Patch");
    patch->SetDoc(fDoc.get());
    fDoc->Root()->AddLayer(patch, true);
    MakePanel();
    const struct {
        ZavoLayer* layer;
        bool focused;
    } cases[] = {{patch, false}, {arm, true}, {patch, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer->Name());
        fDoc->SetSelLayer(c.layer, false, true);
        fPanel->ShowLayerPopup(PF_Point(10, 10));
        LayerPopup* popup = fPanel->QuickSettingsPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->Window(), nullptr);
        EXPECT_EQ(popup->NameField()->HasFocus(), c.focused);
        EXPECT_EQ(popup->NameField()->IsEnabled(), c.focused);
        popup->DismissDialog();
        ProcessEvents();
    }
}

// A note goes by its text: the pop-up shows it in a name field that takes no
// typing, as the layer settings do, so no typed name vanishes into the name
// the note keeps.
TEST_F(LayerPopupTest, ANotesNameShowsItsTextAndTakesNoTyping)
{
    MeshLayer* arm = AddVectorLayer("Arm");
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->SetName("Reminder");
    note->SetNoteText("Fix the arm");
    fDoc->AddLayer(note);
    MakePanel();
    const struct {
        ZavoLayer* layer;
        bool typed;
    } cases[] = {{note, false}, {arm, true}, {note, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer->Name());
        fDoc->SetSelLayer(c.layer, false, true);
        fPanel->ShowLayerPopup(PF_Point(10, 10));
        LayerPopup* popup = fPanel->QuickSettingsPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->Window(), nullptr);
        EXPECT_STREQ(popup->NameField()->Value(), ImageLayer::NameOf(*c.layer).Buffer());
        EXPECT_EQ(popup->NameField()->HasFocus(), c.typed);
        EXPECT_EQ(popup->NameField()->IsEnabled(), c.typed);
        popup->DismissDialog();
        ProcessEvents();
    }
    EXPECT_STREQ(note->Name(), "Reminder");
    EXPECT_STREQ(note->NoteText(), "Fix the arm");
}

// The comp pop-up shows its comp's name in a field that takes no typing,
// since Done applies the settings only and a typed name would be lost.
TEST_F(LayerPopupTest, TheCompPopupShowsItsNameInAFieldThatTakesNoTyping)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    auto* comp = new LayerComp;
    comp->SetName("Pose");
    comp->AddLayer(*layer);
    fDoc->AddLayerComp(comp);
    LayerPopupComps popup;
    popup.SetComp(fDoc.get(), comp);
    popup.DoPopup(fPanel->Layer()->Window(), PF_Point(10, 10), false);
    ASSERT_NE(popup.Window(), nullptr);
    EXPECT_STREQ(popup.NameField()->Value(), "Pose");
    EXPECT_FALSE(popup.NameField()->IsEnabled());
    EXPECT_FALSE(popup.NameField()->HasFocus());
    popup.DismissDialog();
    ProcessEvents();
}

// Cancel closes either pop-up and leaves the layer as it was.
TEST_F(LayerPopupTest, CancelClosesEitherPopupWithoutApplying)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    auto* comp = new LayerComp;
    comp->AddLayer(*layer);
    fDoc->AddLayerComp(comp);
    LayerPopupComps compPopup;
    compPopup.SetComp(fDoc.get(), comp);
    const struct {
        const char* what;
        std::function<PF_Dialog*()> showAndEdit;
    } cases[] = {
        {"layer", [&]() -> PF_Dialog* {
             fPanel->ShowLayerPopup(PF_Point(10, 10));
             LayerPopup* popup = fPanel->QuickSettingsPopup();
             popup->VisibleBox()->SetValue(false, false, false);
             return popup;
         }},
        {"comp", [&]() -> PF_Dialog* {
             compPopup.DoPopup(fPanel->Layer()->Window(), PF_Point(10, 10), false);
             compPopup.VisibleBox()->SetValue(0, false, false);
             return &compPopup;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PF_Dialog* popup = c.showAndEdit();
        ASSERT_NE(popup->Window(), nullptr);
        PF_Message cancel(PF_Dialog::kCancel);
        popup->HandleMessage(&cancel);
        EXPECT_EQ(popup->Window(), nullptr);
        EXPECT_TRUE(layer->fVisibility.value);
        EXPECT_FALSE(fDoc->IsUndoable());
        ProcessEvents();
    }
}

namespace {

int gBeeps = 0;

// Settings that do not pass, as a stricter comp pop-up might judge them.
class RefusingCompPopup : public LayerPopupComps {
public:
    bool ValidateData() override { return !fRefuse; }
    bool fRefuse = true;
};

}  // namespace

// Done applies only settings that pass; refused ones beep and stay open.
TEST_F(LayerPopupTest, DoneWithRefusedSettingsBeepsStaysOpenAndAppliesNothing)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    auto* comp = new LayerComp;
    comp->AddLayer(*layer);
    fDoc->AddLayerComp(comp);
    RefusingCompPopup popup;
    popup.SetComp(fDoc.get(), comp);
    popup.DoPopup(fPanel->Layer()->Window(), PF_Point(10, 10), false);
    ASSERT_NE(popup.Window(), nullptr);
    popup.VisibleBox()->SetValue(0, false, false);
    gBeeps = 0;
    const PF_BeepHook previous = PF_SetBeepHook([] { ++gBeeps; });
    PF_Message done(PF_Dialog::kOK);
    popup.HandleMessage(&done);
    PF_SetBeepHook(previous);
    EXPECT_EQ(gBeeps, 1);
    EXPECT_NE(popup.Window(), nullptr);
    EXPECT_TRUE(layer->fVisibility.value);
    EXPECT_FALSE(fDoc->IsUndoable());
    popup.fRefuse = false;
    popup.OnMouseDownOutside(PF_Point(0, 0), 1, 0, nullptr);
    ProcessEvents();
}

// Each showing selects the whole name, also in the editor kept from the last
// one, so typing replaces it.
TEST_F(LayerPopupTest, EachShowingSelectsTheWholeNameSoTypingReplacesIt)
{
    MeshLayer* arm = AddVectorLayer("Arm");
    MeshLayer* leg = AddVectorLayer("Longer leg");
    MakePanel();
    for (MeshLayer* layer : {arm, arm, leg}) {
        SCOPED_TRACE(layer->Name());
        fDoc->SetSelLayer(layer, false, true);
        fPanel->ShowLayerPopup(PF_Point(10, 10));
        LayerPopup* popup = fPanel->QuickSettingsPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->NameField()->NativeField(), nullptr);
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QWidget*>(popup->NameField()->NativeField()->Widget()));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText().toStdString(), layer->Name());
        if (layer == leg)
            Key(editor, Qt::Key_F, Qt::NoModifier, "F");
        fWindow->fCodes.clear();
        popup->DismissDialog();
        ProcessEvents();
        // Also a dismissal that changed nothing has the canvas and panels refreshed.
        for (const int code : {AppMessage::kRedrawViews, AppMessage::kRefreshPanels})
            EXPECT_NE(std::find(fWindow->fCodes.begin(), fWindow->fCodes.end(), code), fWindow->fCodes.end()) << code;
        EXPECT_EQ(fDoc->IsUndoable(), layer == leg) << "an undo step only for a change";
    }
    EXPECT_STREQ(arm->Name(), "Arm");
    EXPECT_STREQ(leg->Name(), "F");
}

// The name field follows a rename of the layer it shows, not of another; a
// name typed there and applied reaches every selected layer in one step.
TEST_F(LayerPopupTest, TheNameFollowsItsLayerAndApplyGivesATypedOneToEverySelectedLayer)
{
    std::vector<MeshLayer*> layers;
    for (const char* name : {"a", "b", "c"})
        layers.push_back(AddVectorLayer(name));
    layers[1]->SetLabelColor(3);
    for (MeshLayer* layer : layers)
        fDoc->SetSelLayer(layer, layer != layers[0], true);
    ASSERT_EQ(fDoc->SelLayer(), layers[2]);
    MakePanel();
    fPanel->ShowLayerPopup(PF_Point(10, 10));
    LayerPopup* popup = fPanel->QuickSettingsPopup();
    ASSERT_NE(popup, nullptr);
    layers[2]->SetName("renamed");
    ProcessEvents();
    EXPECT_STREQ(popup->NameField()->Value(), "renamed");
    layers[0]->SetName("other");
    ProcessEvents();
    EXPECT_STREQ(popup->NameField()->Value(), "renamed");
    popup->NameField()->SetValue("Arm", false, false);
    PF_Message apply(LayerPopup::kApplyMessage);
    popup->HandleMessage(&apply);
    EXPECT_NE(popup->Window(), nullptr) << "Apply leaves the pop-up open";
    for (MeshLayer* layer : layers)
        EXPECT_STREQ(layer->Name(), "Arm");
    EXPECT_EQ(layers[1]->LabelColor(), 3);
    popup->DismissDialog();
    ProcessEvents();
    fDoc->Undo();
    EXPECT_STREQ(layers[0]->Name(), "other");
    EXPECT_STREQ(layers[1]->Name(), "b");
}

// The comp pop-up shows mixed labels as "Multiple colors selected", which
// cannot be chosen; they stay through another change until a colour is chosen.
TEST_F(LayerPopupTest, TheCompPopupKeepsMixedLabelsUntilAColourIsChosen)
{
    MeshLayer* a = AddVectorLayer("a");
    MeshLayer* b = AddVectorLayer("b");
    a->SetLabelColor(2);
    b->SetLabelColor(5);
    fDoc->SetSelLayer(a, false, true);
    auto* comp = new LayerComp;
    comp->AddLayer(*a);
    comp->AddLayer(*b);
    fDoc->AddLayerComp(comp);
    LayerPopupComps popup;
    popup.SetComp(fDoc.get(), comp);
    popup.UpdateData(false);
    PF_Menu* labels = popup.LabelPopup()->Menu();
    EXPECT_EQ(labels->FirstCheckedMsg(), LayerPopupComps::kMixedLabel);
    ASSERT_EQ(labels->ItemAt(0)->fCommand, LayerPopupComps::kMixedLabel);
    EXPECT_STREQ(labels->ItemAt(0)->fText.Buffer(), "Multiple colors selected");
    EXPECT_FALSE(labels->ItemAt(0)->fEnabled);
    popup.VisibleBox()->SetValue(0, false, false);
    popup.UpdateData(true);
    EXPECT_FALSE(a->fVisibility.value);
    EXPECT_EQ(a->LabelColor(), 2);
    EXPECT_EQ(b->LabelColor(), 5);
    popup.UpdateData(false);
    labels->UncheckAll();
    labels->SetChecked(4701 + 4, true);
    popup.UpdateData(true);
    EXPECT_EQ(a->LabelColor(), 4);
    EXPECT_EQ(b->LabelColor(), 4);
    popup.UpdateData(false);
    EXPECT_EQ(labels->FirstCheckedMsg(), 4701 + 4) << "one colour shared";
}
