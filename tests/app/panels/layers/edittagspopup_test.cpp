// Tags and comments of the selected layers: adding, removing, setting, and
// one undo step for all of them.
#include "layerpaneltest.h"

#include "edittagspopup.h"
#include "pf_combobox.h"
#include "pf_dynamictext.h"
#include "pf_button.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"

#include <algorithm>
#include <functional>

// Checks the editing of tags and comments from the bare text rules up to the layer panel. The
// first test calls the static text functions alone. The next ones prepare a pop-up for a document
// and a mode, fill its field and apply it, either directly or through its OK message; Prepare
// comes first because it fixes which document and mode the text is for. The last ones open the
// pop-ups through the panel, so that refreshing, the default button and closing are tested where
// they are used.
TEST(EditTagsPopupText, AddsMissingTagsAndRemovesTheFirstEqualOne)
{
    // Both results come from the same input, the layer's tags and the entered text. Tags are
    // compared with their case, so b is missing from B and gets added. An empty entry counts for
    // nothing in either direction: removing "c," from "b,,c" takes only the c and leaves "b,",
    // with the layer's own empty tag still there.
    const struct {
        const char* tags;
        const char* entered;
        const char* added;
        const char* removed;
    } cases[] = {
        {"b,c", "a,b", "b,c,a", "c"},
        {"", "a,b", "a,b", ""},
        {"b,c,b", "b", "b,c,b", "c,b"},
        {"B", "b", "B,b", "B"},
        {"x", "a,a", "x,a", "x"},
        {"", "a,a", "a", ""},
        {"b,c", "a,", "b,c,a", "b,c"},
        {"", ",a,,b", "a,b", ""},
        {"b,,c", "c,", "b,,c", "b,"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.tags << " / " << test.entered);
        // Missing tags go to the end in the order entered, so b,c with a,b gives b,c,a. The second
        // a of a,a finds the first already added and is dropped.
        EXPECT_EQ(std::string(EditTagsPopup::AddedTags(test.tags, test.entered).Buffer()), test.added);
        // Each entered tag takes away one match, the earliest: b,c,b without b is c,b.
        EXPECT_EQ(std::string(EditTagsPopup::RemovedTags(test.tags, test.entered).Buffer()), test.removed);
    }
}

using EditTagsTest = LayerPanelTest;

TEST_F(EditTagsTest, OneEditOfThreeSelectedLayersIsOneUndoStep)
{
    std::vector<MeshLayer*> layers;
    for (const char* name : {"a", "b", "c"})
        layers.push_back(AddVectorLayer(name));
    // Only this layer starts with tags, so one edit has to work out a result for each layer: here
    // b is present and only a is appended, while the empty layers get a,b.
    layers[0]->SetUserTags("b,c");
    fDoc->SetSelLayer(layers[0], false, true);
    // With true the layer joins the selection; with false, as above, it replaces it.
    fDoc->SetSelLayer(layers[1], true, true);
    fDoc->SetSelLayer(layers[2], true, true);
    EditTagsPopup popup(false);
    popup.Prepare(fDoc.get(), EditTagsPopup::Mode::kAdd);
    // The spaces around the entered tags are not kept, or "b " would count as missing from the
    // first layer.
    popup.Apply("  a, b ");
    EXPECT_EQ(std::string(fDoc->LayerByName("a")->UserTags()), "b,c,a");
    EXPECT_EQ(std::string(fDoc->LayerByName("b")->UserTags()), "a,b");
    // One undo has to restore all three layers. It may put new layer objects into the document, so
    // they are looked up by name afterwards and not through the pointers kept above.
    fDoc->Undo();
    for (const char* name : {"b", "c"})
        EXPECT_EQ(std::string(fDoc->LayerByName(name)->UserTags()), "") << name;
    EXPECT_EQ(std::string(fDoc->LayerByName("a")->UserTags()), "b,c");

    // Removing tags no layer has makes no undo step.
    EditTagsPopup fresh(false);
    // A document of its own has no undo steps yet, so IsUndoable below answers for this one Apply.
    ZavoDoc other;
    auto* lone = new MeshLayer;
    lone->SetName("lone");
    other.AddLayer(lone);
    other.SetSelLayer(lone, false, true);
    fresh.Prepare(&other, EditTagsPopup::Mode::kRemove);
    fresh.Apply("zzz");
    EXPECT_FALSE(other.IsUndoable());

    EditTagsPopup comments(true);
    // A comments pop-up does not take the mode asked for: it goes to kComments whatever is passed.
    comments.Prepare(&other, EditTagsPopup::Mode::kAdd);
    EXPECT_EQ(comments.CurrentMode(), EditTagsPopup::Mode::kComments);
    comments.Apply("a, b; c");
    // The comma is taken out of a comment, while the space and the semicolon stay.
    EXPECT_EQ(std::string(lone->UserComments()), "a b; c");
}

// Adding and setting tags offer the known tags beside the field; removing
// them and the comments take a plain field in the same place.
TEST_F(EditTagsTest, AddAndSetTakeTheTagsFieldWithItsMenuAndRemoveThePlainOne)
{
    MeshLayer* layer = AddVectorLayer("a");
    layer->SetUserTags("walk,run");
    fDoc->SetSelLayer(layer, false, true);
    auto* popup = new EditTagsPopup(false);
    ASSERT_NE(popup->TagsCombo(), nullptr);
    popup->Prepare(fDoc.get(), EditTagsPopup::Mode::kSet);
    // Passing false fills the shown field from the selected layer, which is where walk,run comes
    // from.
    popup->UpdateData(false);
    // Both fields exist all the time and the mode decides which one is in the view tree, so a null
    // parent means built but not shown.
    EXPECT_NE(popup->TagsCombo()->Parent(), nullptr);
    EXPECT_EQ(popup->TextField()->Parent(), nullptr);
    EXPECT_EQ(std::string(popup->TagsCombo()->TextField()->Value()), "walk,run");
    popup->TagsCombo()->TextField()->SetValue("jump", false, false);
    PF_Message set(PF_Dialog::kOK);
    popup->HandleMessage(&set);
    // Setting replaces the whole list, so neither walk nor run is left.
    EXPECT_EQ(std::string(layer->UserTags()), "jump");
    // The same pop-up is prepared again for another mode, so the two fields have to change places.
    popup->Prepare(fDoc.get(), EditTagsPopup::Mode::kRemove);
    popup->UpdateData(false);
    EXPECT_NE(popup->TextField()->Parent(), nullptr);
    EXPECT_EQ(popup->TagsCombo()->Parent(), nullptr);
    delete popup;
    EXPECT_EQ(EditTagsPopup(true).TagsCombo(), nullptr) << "the comments pop-up has no tags menu";
}

// The prompt stands 2 pixels above the entry field, the buttons 8 below it.
TEST_F(EditTagsTest, ThePromptFieldAndButtonsStandTwoAndEightApart)
{
    for (bool comments : {false, true}) {
        SCOPED_TRACE(comments);
        EditTagsPopup popup(comments);
        // A view's frame is relative to its parent, so the frames up to the top are added to bring
        // prompt, field and button into the same coordinates. Width and height are read first,
        // because the loop walks view up to null.
        const auto inPopup = [](const PF_View* view) {
            int left = 0, top = 0;
            const int width = view->Width(), height = view->Height();
            for (; view; view = view->Parent()) {
                left += view->Frame().left;
                top += view->Frame().top;
            }
            return PF_Rect(left, top, left + width - 1, top + height - 1);
        };
        // The layout has to start at the topmost view: the prompt and the buttons lie outside the
        // field and get their places from there.
        PF_View* content = popup.TextField();
        while (content->Parent())
            content = content->Parent();
        content->DoLayout();  // as showing the pop-up does
        const PF_Rect field = inPopup(popup.TextField());
        // A control of the same kind gives the normal height to compare with, so no pixel height
        // is written down here: a plain height of 20 would ask for 42.
        const PF_TextControl plain(300, "", 0, comments ? PF_TextControl::FIELD_MULTILINE : PF_TextControl::FIELD_TEXT,
                                   0);
        EXPECT_EQ(popup.TextField()->Height(), 2 * plain.Height() + 2) << "twice the field's height";
        // The bottom edge is the last row inside the view, hence the extra 1: a prompt ending at
        // row 19 and a field starting at row 22 leave rows 20 and 21 between them.
        EXPECT_EQ(field.top - inPopup(popup.Prompt()).bottom - 1, 2);
        EXPECT_EQ(inPopup(popup.fCancelButton).top - field.bottom - 1, 8);
    }
}

// The Tags and Comments cells show whether a layer has any: the panels
// refresh once the pop-up has applied its text.
TEST_F(EditTagsTest, ApplyingThePopupAsksTheWindowToRefreshItsPanels)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    for (bool comments : {false, true}) {
        SCOPED_TRACE(comments);
        PF_Message edit(comments ? LayerCommand::kEditComments : LayerCommand::kEditTags);
        fPanel->HandleMessage(&edit);
        EditTagsPopup* popup = comments ? fPanel->CommentsPopup() : fPanel->TagsPopup();
        ASSERT_NE(popup, nullptr);
        (comments ? popup->TextField() : popup->TagsCombo()->TextField())->SetValue("jump", false, false);
        // Opening the pop-up may send messages of its own; cleared here, the list holds only what
        // OK causes.
        fWindow->fCodes.clear();
        PF_Message set(PF_Dialog::kOK);
        popup->HandleMessage(&set);
        EXPECT_EQ(std::string(comments ? layer->UserComments() : layer->UserTags()), "jump");
        EXPECT_EQ(std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), AppMessage::kRefreshPanels), 1);
    }
}

// Removing tags has no default button: Return does not remove, and the Remove
// button does not look as if it would; the other modes' action button does.
TEST_F(EditTagsTest, OnlyTheRemoveButtonDoesNotLookLikeTheDefault)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    // Remove comes both first and after another mode, so the default look must follow the mode at
    // each opening and not stay from the one before.
    const struct {
        int command;
        bool looksDefault;
    } kCases[] = {{LayerCommand::kRemoveTags, false}, {LayerCommand::kEditTags, true},
                  {LayerCommand::kRemoveTags, false}, {LayerCommand::kAddTags, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        PF_Message open(c.command);
        fPanel->HandleMessage(&open);
        ASSERT_NE(fPanel->TagsPopup(), nullptr);
        EXPECT_EQ(fPanel->TagsPopup()->ActionButton()->fDefaultButton, c.looksDefault);
        // Cancel ends this round without applying anything, before the next command opens a
        // pop-up.
        PF_Message cancel(PF_Dialog::kCancel);
        fPanel->TagsPopup()->HandleMessage(&cancel);
    }
}

// A pop-up edits the document it was opened on: a document closed or changed
// under it (a shortcut, with the pop-up still shown) takes it away unapplied.
TEST_F(EditTagsTest, ThePanelsPopupsCloseWhenItsDocumentChanges)
{
    MeshLayer* layer = AddVectorLayer("a");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    // Each pop-up is fetched through a function, called only after it has been opened. Command 0
    // marks the quick settings, which are opened by a direct call.
    const struct {
        int command;
        std::function<PF_Dialog*()> popup;
    } kCases[] = {
        {LayerCommand::kAddTags, [&] { return fPanel->TagsPopup(); }},
        {LayerCommand::kEditComments, [&] { return fPanel->CommentsPopup(); }},
        {0, [&] { return fPanel->QuickSettingsPopup(); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        // The case before left the panel without a document, so it gets the document back first.
        fPanel->SetDoc(fDoc.get());
        if (c.command) {
            PF_Message open(c.command);
            fPanel->HandleMessage(&open);
        } else {
            fPanel->ShowLayerPopup(PF_Point(10, 10));
        }
        PF_Dialog* popup = c.popup();
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->Window(), nullptr);
        // Null is how the panel is told that no document is left. The pop-up object is still read
        // afterwards, and having lost its window is what shows that it was closed.
        fPanel->SetDoc(nullptr);
        EXPECT_EQ(popup->Window(), nullptr);
        EXPECT_FALSE(fDoc->IsUndoable());
    }
}
