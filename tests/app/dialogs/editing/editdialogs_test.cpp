// The small editing dialogs of the timeline and canvas menus: copy frame,
// display quality, timeline channels, physics nudge, patch target and random
// line width.
#include "animcolor.h"
#include "bonelayer.h"
#include "copyframedlog.h"
#include "displaypopup.h"
#include "grouplayer.h"
#include "hidechannelsdlog.h"
#include "imagelayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "messagerecordingwnd.h"
#include "motiontrackingdlog.h"
#include "nudgedlog.h"
#include "patchlayer.h"
#include "patchtarget.h"
#include "pf_angleknob.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_app.h"
#include "pf_contentview_qt.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_modalanswers.h"
#include "pf_placard.h"
#include "pf_popupmenu.h"
#include "pf_number.h"
#include "pf_segmentedbutton.h"
#include "pf_shownpixels.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "randomthickness.h"
#include "scalekeysdlog.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "timelinechannelshow.h"
#include "timelinetest.h"
#include "trackingpoint.h"

#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>
#include <numbers>

#include <unistd.h>  // rmdir

namespace {

// Channel id of a layer's fBlur. The tests turn it into a row with RowOf, tick that row and then
// look for keys in fBlur itself.
constexpr int kBlur = 10013;

// Quality flags kept as the main window layer keeps them, without views.
class FakeViews : public DisplayPopup::Views {
public:
    bool HasCurrentView() const override { return fHasView; }
    unsigned int CurrentViewFlags() const override { return fViewFlags; }
    void SetCurrentViewFlags(unsigned int flags) override { fViewFlags = flags; }
    bool HasSecondView() const override { return fSecondView; }
    PF_Wnd* OwnerWindow() const override { return nullptr; }
    // The state is public so that a test can read what the popup stored and change the number of
    // views while the popup is open, through a raw pointer kept from before the popup took
    // ownership.
    bool fHasView = true;
    bool fSecondView = false;
    unsigned int fViewFlags = 0;
};

// Finds the dialog row of a channel by asking the layer for each of its channels in turn, as the
// row number is the channel's index in that layer and not part of its id. Gives -1 when the layer
// has no such channel, which callers check before they index RowBox where the row is the point of
// the test.
int RowOf(ZavoLayer* layer, int channelID)
{
    for (int i = 0; i < layer->NumChannels(); ++i) {
        ZavoLayerChannel info;
        // The record is reset before it is filled, so a field GetChannelInfo leaves alone holds
        // its default and not an indeterminate value.
        ZavoLayer::InitChannelInfo(&info);
        layer->GetChannelInfo(i, &info, false);
        if (info.channelID == channelID)
            return i;
    }
    return -1;
}

// Walks the tree depth first and gathers the text of each placard. A set merges equal texts, so a
// count of 1 in it says that a caption is there, not that it is there once.
void CollectPlacardTexts(const PF_View* view, std::set<std::string>& texts)
{
    if (view->IsSubClassOf("PF_Placard"))
        texts.insert(static_cast<const PF_Placard*>(view)->Text().Buffer());
    for (const PF_View* child : view->Children())
        CollectPlacardTexts(child, texts);
}

}  // namespace

using EditDialogsTest = TimelineTest;

TEST_F(EditDialogsTest, CopyFrameReadsAndKeysInTheLayersOwnTime)
{
    // An offset of 5 puts the layer five frames ahead of the document: document frame 10 is layer
    // frame 15, where the blur of 7 is keyed, and target frame 20 is layer frame 25, where the
    // copy has to land.
    fLayer->fTimingOffset = 5;
    fLayer->fBlur.SetValue(15, 7.0f);
    fDoc->SetCurFrame(10, false, kMuteHonoured);
    auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), fLayer);
    const int row = RowOf(fLayer, kBlur);
    ASSERT_GE(row, 0);
    dialog->RowBox(row)->SetValue(true, false, false);
    // UpdateData(false) fills the fields from the document and UpdateData(true) stores them. The
    // target is typed after the fill, since the fill sets it to 0.
    dialog->UpdateData(false);
    EXPECT_STREQ(dialog->TargetField()->Value(), "0");
    dialog->TargetField()->SetValue("20", false, false);
    ASSERT_TRUE(dialog->ValidateData());
    dialog->UpdateData(true);
    EXPECT_TRUE(fLayer->fBlur.HasKey(25));
    EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(25), 7.0f);
    // A key at 20 would mean that the typed document frame had been used as a layer frame without
    // adding the offset.
    EXPECT_FALSE(fLayer->fBlur.HasKey(20));
    EXPECT_TRUE(fDoc->IsUndoable());
}

// Layers of a damaged file may share a UUID: the copy keys the layer the
// dialog was opened on, not the first layer holding its id.
TEST_F(EditDialogsTest, CopyFrameKeysItsOwnLayerAmongLayersSharingAUUID)
{
    MeshLayer* shown = AddVectorLayer("Shown");
    shown->fUUID = fLayer->fUUID;
    // Makes sure the case is the intended one: looking the shared id up finds fLayer, so a dialog
    // that looked its layer up by id would key fLayer instead of the layer it was given.
    ASSERT_EQ(fDoc->LayerByUUID(shown->UUID()), fLayer);
    // The value is put on the second layer alone. With no timing offset the copy goes from frame 0
    // to frame 20 in both document and layer time.
    shown->fBlur.SetValue(0, 4.0f);
    auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), shown);
    dialog->RowBox(RowOf(shown, kBlur))->SetValue(true, false, false);
    dialog->TargetField()->SetValue("20", false, false);
    dialog->UpdateData(true);
    EXPECT_TRUE(shown->fBlur.HasKey(20));
    EXPECT_FALSE(fLayer->fBlur.HasKey(20));
}

// A damaged file's timing offset near the int's limit reads and keys at that
// limit, never at a frame wrapped round below zero.
TEST_F(EditDialogsTest, CopyFrameKeepsFramesOfAnOffsetNearTheLimitAtTheLimit)
{
    constexpr int kLast = std::numeric_limits<int>::max();
    // Both sums are held at the largest int. With offset kLast - 15 the source is kLast - 15 + 10
    // = kLast - 5, which fits, while the target would be kLast + 5 and becomes kLast. With offset
    // kLast both ends meet at kLast.
    const struct {
        int offset, from, to;  // current frame 10, target frame 20
    } cases[] = {{kLast, kLast, kLast}, {kLast - 15, kLast - 5, kLast}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        fLayer->fTimingOffset = c.offset;
        // Drops the keys of the case before, which would otherwise satisfy HasKey or supply the
        // value being read.
        fLayer->fBlur.Clear(0);
        fLayer->fBlur.SetValue(c.from, 3.0f);
        fDoc->SetCurFrame(10, false, kMuteHonoured);
        auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), fLayer);
        dialog->RowBox(RowOf(fLayer, kBlur))->SetValue(true, false, false);
        dialog->TargetField()->SetValue("20", false, false);
        dialog->UpdateData(true);
        // An int sum that wrapped round would leave a key at a negative frame, so all keys are
        // looked at and not just the expected one.
        for (int i = 0; i < fLayer->fBlur.CountKeys(); ++i)
            EXPECT_GE(fLayer->fBlur.GetKeyWhen(i), 0);
        EXPECT_TRUE(fLayer->fBlur.HasKey(c.to));
        EXPECT_FLOAT_EQ(fLayer->fBlur.GetValue(c.to), 3.0f);
    }
}

// Each channel of the list shows its icon above its box, as in Rescale Keyframes.
// The whole-document key dialogs change layers the step names only through the
// document: Undo gives back the document saved before OK and Redo the one after.
TEST_F(EditDialogsTest, WholeDocumentKeyDialogsUndoAndRedoToTheDocumentsAroundThem)
{
    auto* group = new GroupLayer;
    group->SetName("Group");
    group->fLayerOrderingEnabled = true;  // a copied frame keys the order, which turns this on when read
    fDoc->AddLayer(group);
    auto* inner = new MeshLayer;
    inner->SetName("Inner");
    // The keys sit at two depths, one in a layer inside a group and one in the top-level fLayer,
    // so a dialog that handled just the selected layer or just the top level would not change the
    // whole document.
    group->AddLayer(inner);
    inner->fBlur.SetValue(10, 3.0f);
    fLayer->fBlur.SetValue(5, 2.0f);
    fDoc->SetCurFrame(10, false, kMuteHonoured);
    const auto copyFrame = [&] {
        auto* dialog = new CopyFrameDlog(nullptr, fDoc.get(), fDoc->SelLayer());
        // The answer is registered before DoModal is called, because DoModal does not return until
        // the callback has ended the run by sending kOK.
        Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun&) {
            dialog->EntireDocumentBox()->SetValue(true, false, true);
            dialog->TargetField()->SetValue("30", false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        return dialog->DoModal();
    };
    const auto rescale = [&] {
        auto* dialog = new ScaleKeysDlog(nullptr, fDoc.get(), fDoc->SelLayer());
        Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun&) {
            // The box is set first and its message sent by hand afterwards, so the dialog has
            // handled the switch to the whole document before the end fields are typed into.
            dialog->WholeDocumentBox()->SetValue(true, false, false);
            PF_Message whole(ScaleKeysDlog::kWholeDocument);
            dialog->HandleMessage(&whole);
            // Old end 10 becomes new end 20. The blur keys at frames 5 and 10 both lie at or
            // before the old end, so the rescale has keys to move in both layers.
            dialog->EndField()->SetValue("10", false, false);
            dialog->NewEndField()->SetValue("20", false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        return dialog->DoModal();
    };
    const struct {
        const char* name;
        std::function<int()> run;
    } cases[] = {{"copy frame", copyFrame}, {"rescale keys", rescale}};
    // As a save writes it: no selection marks.
    const auto saved = [&] {
        ZavoDocWriter writer("/tmp/keys.zavo", nullptr, false);
        // The document is compared as the text a save produces, taken from the writer's memory.
        // That covers all the saved state, not only the blur keys, and pinned dates keep two saves
        // of the same document equal.
        fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        return WithDatesPinned(std::string(writer.text(), writer.length()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = saved();
        ASSERT_EQ(c.run(), PF_Dialog::kOK);
        const std::string after = saved();
        // If the dialog had changed nothing, the Undo and Redo comparisons below would hold
        // without proving anything.
        ASSERT_NE(after, before);
        fDoc->Undo();
        EXPECT_EQ(saved(), before);
        fDoc->Redo();
        EXPECT_EQ(saved(), after);
        // Puts the document back to its state before the case, so the second dialog starts from
        // the same keys as the first.
        fDoc->Undo();
    }
}

TEST_F(EditDialogsTest, CopyFrameShowsEachChannelsIcon)
{
    auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), fLayer);
    const int row = RowOf(fLayer, kBlur);
    ASSERT_GE(row, 0);
    ZavoLayerChannel info;
    ZavoLayer::InitChannelInfo(&info);
    fLayer->GetChannelInfo(row, &info, false);
    // The channel has to name an icon and the application has to be able to load it. Otherwise a
    // missing picture in the entry would say nothing about the dialog.
    ASSERT_NE(info.icon, nullptr);
    ASSERT_NE(PF_App::gApp->ResourceImage(info.icon, false, nullptr), nullptr);
    // A row's box and its picture are children of one entry view, reached here through the box's
    // parent. The picture comes first among the children, which is what puts the icon before the
    // box.
    const PF_View* entry = dialog->RowBox(row)->Parent();
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->Children().empty());
    EXPECT_TRUE(entry->Children().front()->IsSubClassOf("PF_StaticPicture"));
}

// Each group of channels stands on a line of its own, its last channel too.
TEST_F(EditDialogsTest, CopyFrameStartsALineWhereAGroupBegins)
{
    auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), fLayer);
    const auto top = [&](int row) {
        PF_Rect at(0, 0, 0, 0);
        // ViewToWnd rewrites the rectangle in place, turning the box's own origin into window
        // coordinates. Boxes have different parent views, so their tops can be compared only after
        // this conversion.
        dialog->RowBox(row)->ViewToWnd(at);
        return at.top;
    };
    int groupEnd = -1;
    // Looks for the first row that closes a group, with two limits: i + 1 stays below the channel
    // count so that a next row exists to compare with, and i > 0 skips a group of one row, for
    // which the comparison with row 0 would compare a row with itself.
    for (int i = 0; i + 1 < fLayer->NumChannels() && groupEnd < 0; ++i) {
        ZavoLayerChannel info;
        ZavoLayer::InitChannelInfo(&info);
        fLayer->GetChannelInfo(i, &info, false);
        if (info.lastInGroup && i > 0)
            groupEnd = i;
    }
    ASSERT_GT(groupEnd, 0);
    EXPECT_EQ(top(groupEnd), top(0));
    EXPECT_GT(top(groupEnd + 1), top(groupEnd));
}

TEST_F(EditDialogsTest, CopyFrameRefusesANegativeTargetFrame)
{
    auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), fLayer);
    dialog->TargetField()->SetValue("-4", false, false);
    EXPECT_FALSE(dialog->ValidateData());
    // ValidateData does more than refuse: it writes the corrected frame 0 into the field, so the
    // user sees a valid number and can press OK again.
    EXPECT_STREQ(dialog->TargetField()->Value(), "0");
}

TEST_F(EditDialogsTest, CopyFrameReadsTheTargetAsAWholeNumberAndRefusesOnlyANegativeOne)
{
    // Texts without a number, or with a number followed by something else, are accepted, and just
    // the two negative numbers are refused. The value -99999999999 is below the int's range and
    // still has to count as negative, not wrap round to a positive frame.
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{" 7 ", true},  {"+", true},   {"-", true},     {"+-5", true},  {"", true},
                 {"abc", true},  {"12abc", true}, {"1,5", true}, {"1e400", true}, {"0x10", true},
                 {"inf", true},  {"nan", true},  {"-1", false},  {"-99999999999", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), fLayer);
        dialog->TargetField()->SetValue(c.typed, false, false);
        EXPECT_EQ(dialog->ValidateData(), c.accepted);
    }
}

TEST_F(EditDialogsTest, CopyFrameKeysColoursAsEightBitComponents)
{
    auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), fLayer);
    AnimColor colour;
    PF_ColorVector half;
    // A component of 0.5 is 127.5 on the scale of 0 to 255 and is rounded to 128, so the new key
    // holds 128 / 255, about 0.50196. That differs from 0.5 by some 0.002, far more than the
    // tolerance of 1e-6, so a plain float copy would not pass.
    half.Set(0.5f, 0.5f, 0.5f, 0.5f);
    colour.SetValue(0, half);
    dialog->CopyChannel(&colour, 20, 0);
    ASSERT_TRUE(colour.HasKey(20));
    EXPECT_NEAR(colour.GetValue(20).r, 128.0f / 255.0f, 1e-6);
    EXPECT_NEAR(colour.GetValue(20).a, 128.0f / 255.0f, 1e-6);
}

TEST_F(EditDialogsTest, CopyFrameLeavesOutGatheringSelectionAndPerColourRows)
{
    // The four records differ from the defaults just in what the rule looks at: gathering cannot
    // be edited by a click, selected acts on the selection, and perColour is told apart by its id
    // alone.
    ZavoLayerChannel plain, gathering, selected, perColour;
    for (ZavoLayerChannel* info : {&plain, &gathering, &selected, &perColour})
        ZavoLayer::InitChannelInfo(info);
    plain.channelID = 10053;
    gathering.channelID = 10107;
    gathering.clickEditable = false;
    selected.channelID = 10054;
    selected.selectionBased = true;
    perColour.channelID = 10060;
    // An ordinary row is copied when it is ticked or the whole document is. A gathering row is
    // left out even when both hold. A selection row needs its own tick and is dropped when the row
    // before it is ticked or the whole document is copied. The per-colour row follows its tick but
    // is left out of a whole-document copy.
    const struct {
        const ZavoLayerChannel* info;
        bool entire, ticked, previousTicked, copied;
    } cases[] = {
        {&plain, false, true, false, true},      {&plain, false, false, false, false},
        {&plain, true, false, false, true},      {&gathering, true, true, true, false},
        {&selected, false, true, false, true},   {&selected, false, true, true, false},
        {&selected, true, true, false, false},   {&perColour, true, false, false, false},
        {&perColour, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.info->channelID << " entire " << c.entire << " ticked " << c.ticked
                                        << " previous " << c.previousTicked);
        // CopiesRow is static and decides from its arguments alone, so the rule can be tried
        // without building a dialog or a layer that has such channels.
        EXPECT_EQ(CopyFrameDlog::CopiesRow(*c.info, 3, c.entire, c.ticked, c.previousTicked), c.copied);
    }
}

// Ticking "Copy entire document" greys every channel box, unticking gives them back.
TEST_F(EditDialogsTest, CopyFrameEntireDocumentBoxGreysTheChannelBoxes)
{
    PF_Wnd window;
    auto* dialog = new CopyFrameDlog(nullptr, fDoc.get(), fLayer);  // the window deletes it
    dialog->DoLayout();
    window.AddLayer(dialog);
    // The loop over the rows further down ends at the first row without a box, so it would check
    // nothing at all if row 0 had none.
    ASSERT_NE(dialog->RowBox(0), nullptr);
    const PF_Rect box = dialog->EntireDocumentBox()->LayerFrame();
    // The clicks go to the middle of the box in window coordinates and through the window, so they
    // take the path of a real click, including the message by which the dialog learns of the
    // change.
    const PF_Point at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    // Each pass clicks once. The first click turns the box on and the second turns it off again,
    // so the two passes have to run in this order.
    for (const bool entire : {true, false}) {
        SCOPED_TRACE(entire);
        window.OnMouseDown(at, 1, 0, nullptr);
        window.OnMouseUp(at, 1, 0, nullptr);
        ASSERT_EQ(dialog->EntireDocumentBox()->Value(), entire);
        for (int i = 0; dialog->RowBox(i); ++i)
            EXPECT_EQ(dialog->RowBox(i)->IsEnabled(), !entire) << "row " << i;
    }
}

// On a skeleton: the whole document keys every bone's angle through the
// all-bones row; the selected-bones row alone keys only the selected bone.
TEST_F(EditDialogsTest, CopyFrameKeysBoneAnglesOfAllOrOfTheSelectedBones)
{
    auto* rig = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
    rig->SetName("Rig");
    fDoc->AddLayer(rig);
    M_Bone* red = rig->Skeleton()->AddBone(0);
    M_Bone* chosen = rig->Skeleton()->AddBone(0);
    red->fTags = 1;
    chosen->fSelected = true;
    // The two bones hold different angles at the source frame 10, and only the second is selected,
    // so the keys found at frame 20 tell which bones a row covered.
    red->fAnimAngle.SetValue(10, 0.25f);
    chosen->fAnimAngle.SetValue(10, 0.5f);
    fDoc->SetSelLayer(rig, false, true);
    fDoc->SetCurFrame(10, false, kMuteHonoured);
    // A ticked row of 0 leaves all row boxes alone. With the whole document copied both bones are
    // keyed, row 10054 keys just the selected bone, and row 10053 keys both.
    const struct {
        bool entire;
        int tickedRow;  // an id, or 0 for none
        bool redKeyed, chosenKeyed;
    } cases[] = {{true, 0, true, true}, {false, 10054, false, true}, {false, 10053, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entire " << c.entire << " row " << c.tickedRow);
        // Removes what the case before keyed. Without this the second case would still find the
        // first bone's key from the whole-document copy and fail.
        red->fAnimAngle.DeleteKey(20);
        chosen->fAnimAngle.DeleteKey(20);
        auto dialog = std::make_unique<CopyFrameDlog>(nullptr, fDoc.get(), rig);
        dialog->EntireDocumentBox()->SetValue(c.entire, false, true);
        if (c.tickedRow) {
            ASSERT_NE(dialog->RowBox(RowOf(rig, c.tickedRow)), nullptr);
            dialog->RowBox(RowOf(rig, c.tickedRow))->SetValue(true, false, false);
        }
        dialog->TargetField()->SetValue("20", false, false);
        ASSERT_TRUE(dialog->ValidateData());
        dialog->UpdateData(true);
        EXPECT_EQ(red->fAnimAngle.HasKey(20), c.redKeyed);
        EXPECT_EQ(chosen->fAnimAngle.HasKey(20), c.chosenKeyed);
        // The chosen bone is keyed in all three cases, and its value has to be the 0.5 it had at
        // the current frame 10.
        EXPECT_FLOAT_EQ(chosen->fAnimAngle.GetValue(20), 0.5f);
    }
}

TEST_F(EditDialogsTest, DisplayQualityPresetsAndBoxesStoreTheirBits)
{
    auto views = std::make_unique<FakeViews>();
    // Taken before the move, because the popup owns the views afterwards. The pointer stays valid
    // as long as the popup lives.
    FakeViews* shown = views.get();
    ZavoGlobals::OpenGLEnabled = false;
    // Neither starting bit is part of 1774, so the checks below show that a preset replaces the
    // flags as a whole and does not add its bits to them.
    ZavoGlobals::QualityFlags = 0x1 | 0x4000;
    auto popup = std::make_unique<DisplayPopup>(std::move(views));
    popup->UpdateData(false);
    PF_Message high(4004);
    popup->HandleMessage(&high);
    EXPECT_EQ(shown->fViewFlags, 1774u);
    EXPECT_EQ(ZavoGlobals::QualityFlags, 1774);  // the only view: the setting follows
    // Message 4006 makes the popup read its boxes and store them as flags. Ticking this box adds
    // its bit of 16 to the preset: 1774 + 16 = 1790.
    popup->QualityBox(4)->SetValue(true, false, false);  // Images
    PF_Message box(4006);
    popup->HandleMessage(&box);
    EXPECT_EQ(shown->fViewFlags, 1790u);
    EXPECT_EQ(ZavoGlobals::QualityFlags & 0x1, 0);

    // From here on there are two views. Clearing the first box takes off its bit of 2, so the
    // current view goes from 1790 to 1788, while the application's setting keeps the 1790 stored
    // when there was one view.
    shown->fSecondView = true;
    popup->QualityBox(0)->SetValue(false, false, false);  // Paths
    popup->HandleMessage(&box);
    EXPECT_EQ(shown->fViewFlags, 1788u);
    EXPECT_EQ(ZavoGlobals::QualityFlags, 1790);  // two views: the setting stays
}

// Every box, the GPU switch too, stands in the group box "Details:".
TEST_F(EditDialogsTest, DisplayQualityBoxesStandInTheDetailsBox)
{
    DisplayPopup popup(std::make_unique<FakeViews>());
    // Climbs from a control to the nearest enclosing group box, through any layout views in
    // between, and gives null when there is none.
    const auto frame = [](PF_View* view) -> const PF_Box* {
        for (PF_View* up = view->Parent(); up; up = up->Parent())
            if (up->IsSubClassOf("PF_Box"))
                return static_cast<const PF_Box*>(up);
        return nullptr;
    };
    std::vector<PF_View*> boxes{popup.GPUBox()};
    for (int i = 0; i < DisplayPopup::kQualityBoxes; ++i)
        boxes.push_back(popup.QualityBox(i));
    for (PF_View* box : boxes) {
        const PF_Box* details = frame(box);
        ASSERT_NE(details, nullptr);
        EXPECT_STREQ(details->Title().Buffer(), "Details:");
    }
}

// The presets stand in one column, top to bottom, left of the Details box.
TEST_F(EditDialogsTest, DisplayQualityPresetsStandInAColumnLeftOfTheDetails)
{
    DisplayPopup popup(std::make_unique<FakeViews>());
    const PF_View* box = popup.QualityBox(0);
    // From the first quality box up to its group box, whose parent is the view that holds both the
    // presets and the details. That parent is the common origin for the positions below.
    while (box && !box->IsSubClassOf("PF_Box"))
        box = box->Parent();
    ASSERT_NE(box, nullptr);
    const PF_View* content = box->Parent();
    ASSERT_NE(content, nullptr);
    // Frames in the coordinates of the popup's content.
    const auto inContent = [content](const PF_View* view) {
        PF_Rect frame = view->Frame();
        for (const PF_View* up = view->Parent(); up && up != content; up = up->Parent()) {
            frame.left += up->Frame().left, frame.right += up->Frame().left;
            frame.top += up->Frame().top, frame.bottom += up->Frame().top;
        }
        return frame;
    };
    std::vector<PF_Rect> presets;
    // Held in a std::function because the lambda calls itself. Buttons are met in child order, and
    // the number found so far gives the expected command: the first must send 4001 and the fifth
    // 4005, so order and commands are checked together.
    std::function<void(const PF_View*)> collect = [&](const PF_View* view) {
        if (view->IsSubClassOf("PF_Button")) {
            const auto* button = static_cast<const PF_Button*>(view);
            EXPECT_EQ(button->MessageId(), 4001 + static_cast<int>(presets.size())) << button->Label().Buffer();
            presets.push_back(inContent(view));
        }
        for (const PF_View* child : view->Children())
            collect(child);
    };
    collect(content);
    ASSERT_EQ(presets.size(), 5u);
    const PF_Rect details = inContent(box);
    for (size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(presets[i].right, details.left);
        // The first preset has none above it. For the others the top must lie strictly below the
        // bottom of the one before, as equal values would mean a shared pixel row.
        if (i > 0) {
            EXPECT_GT(presets[i].top, presets[i - 1].bottom);
        }
    }
}

TEST_F(EditDialogsTest, WithTheGPUOnTransparencyShowsOnAndCannotChange)
{
    auto views = std::make_unique<FakeViews>();
    // Set before the views are handed over, and so that the view's flags alone do not explain a
    // ticked transparency box while the GPU is on.
    views->fViewFlags = 2;
    ZavoGlobals::DisableAllOpenGL = false;
    ZavoGlobals::OpenGLEnabled = true;
    auto popup = std::make_unique<DisplayPopup>(std::move(views));
    popup->UpdateData(false);
    PF_CheckBox* transparency = popup->QualityBox(DisplayPopup::kTransparencyBox);
    EXPECT_TRUE(transparency->Value());
    EXPECT_FALSE(transparency->IsEnabled());
    popup->GPUBox()->SetValue(false, false, false);
    // The popup stores all its boxes on this message, the greyed one as well. The transparency
    // that was shown as on is thereby written to the flags and stays on once the GPU is off and
    // the box can be changed.
    PF_Message box(4006);
    popup->HandleMessage(&box);
    EXPECT_FALSE(ZavoGlobals::OpenGLEnabled);
    EXPECT_TRUE(transparency->IsEnabled());
    EXPECT_TRUE(transparency->Value());  // the box's state was stored with the change
}

TEST_F(EditDialogsTest, TimelineChannelsListEachKindOnceAndNeverTheAllChannelsRow)
{
    std::vector<ZavoLayerChannel> list;
    HideChannelsDlog::BuildChannelList(fLayer, list);
    const size_t once = list.size();
    // The second call gets the list the first one filled. Channels already in it are skipped, so
    // several layers with the same kinds of channels can be gathered into one list.
    HideChannelsDlog::BuildChannelList(fLayer, list);
    EXPECT_EQ(list.size(), once);
    ZavoLayerChannel all;
    ZavoLayer::InitChannelInfo(&all);
    all.channelID = ZavoLayerChannel::kAllChannelsID;
    // The all-channels record is put in by hand, which shows that the dialog itself drops it and
    // does not rely on the list being built without it.
    list.insert(list.begin(), all);
    // The entry starts at kNever, while message 6901 followed by 6904 sets the dialog's rows to
    // kAlways. It would change if that row were among them.
    TimelineChannelShow::Set(ZavoLayerChannel::kAllChannelsID, TimelineChannelShow::kNever);
    auto dialog = std::make_unique<HideChannelsDlog>(nullptr, nullptr, list);
    PF_Message everything(6901), apply(6904);
    dialog->HandleMessage(&everything);
    dialog->HandleMessage(&apply);
    EXPECT_EQ(TimelineChannelShow::ForChannel(ZavoLayerChannel::kAllChannelsID), TimelineChannelShow::kNever);
    for (const HideChannelsDlog::Row& row : dialog->Rows())
        EXPECT_NE(row.channelID, ZavoLayerChannel::kAllChannelsID);
    EXPECT_FALSE(dialog->Rows().empty());
    // Twenty rows at six to a column need four columns, the last holding two. Fifteen rows at five
    // to a column fill three exactly.
    EXPECT_EQ(HideChannelsDlog::RowsPerColumn(20), 6);
    EXPECT_EQ(HideChannelsDlog::RowsPerColumn(15), 5);
}

TEST_F(EditDialogsTest, TimelineChannelGroupsAreHeadedByCaptionPlates)
{
    std::vector<ZavoLayerChannel> list;
    HideChannelsDlog::BuildChannelList(fLayer, list);
    // A group runs to the channel that closes it and is named by its first.
    std::set<std::string> groups;
    // A channel begins a group when it is the first of the list or follows one marked as last in
    // its group. If entry 2 closes a group, entries 0 and 3 are the heads. Groups without a name
    // are not expected to have a caption.
    for (size_t i = 0; i < list.size(); ++i)
        if ((i == 0 || list[i - 1].lastInGroup) && !list[i].groupName.IsEmpty())
            groups.insert(list[i].groupName.Buffer());
    ASSERT_FALSE(groups.empty());
    auto dialog = std::make_unique<HideChannelsDlog>(nullptr, nullptr, list);
    std::set<std::string> plates;
    for (const PF_View* view : dialog->Views())
        CollectPlacardTexts(view, plates);
    for (const std::string& group : groups)
        EXPECT_EQ(plates.count(group), 1u) << group;
}

TEST_F(EditDialogsTest, TimelineChannelsCancelPutsBackTheTableEvenAfterApply)
{
    std::vector<ZavoLayerChannel> list;
    HideChannelsDlog::BuildChannelList(fLayer, list);
    // The entry starts at a value other than the kAlways that message 6901 chooses, so each step
    // of choosing, applying and cancelling shows as a change in the table.
    TimelineChannelShow::Set(kBlur, TimelineChannelShow::kNever);
    auto dialog = std::make_unique<HideChannelsDlog>(nullptr, nullptr, list);
    dialog->UpdateData(false);
    PF_Message all(6901), apply(6904), cancel(PF_Dialog::kCancel);
    dialog->HandleMessage(&all);
    EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kNever);  // not yet applied
    dialog->HandleMessage(&apply);
    EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kAlways);
    // Apply has written to the shared table by now, so Cancel cannot simply drop the choices: it
    // has to write back the values the table held when the dialog was opened.
    dialog->HandleMessage(&cancel);
    EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kNever);
    // Identifiers outside the table are never written.
    TimelineChannelShow::Set(10250, TimelineChannelShow::kAlways);
    // An id outside the table reads as kWhenAnimated. Had the kAlways of the line before been
    // stored, it would come back here.
    EXPECT_EQ(TimelineChannelShow::ForChannel(10250), TimelineChannelShow::kWhenAnimated);
}

// Escape and Command-period cancel, putting back what All and Apply changed.
TEST_F(EditDialogsTest, TimelineChannelsCancelFromTheKeyboard)
{
    std::vector<ZavoLayerChannel> list;
    HideChannelsDlog::BuildChannelList(fLayer, list);
    const struct {
        int key;
        unsigned int modifiers;
    } cases[] = {{PF_Key::Escape, 0}, {'.', PF_Modifier::Command}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The table is shared by both passes, so each starts it at kNever itself, and the dialog
        // is created afterwards because that is the state it has to put back.
        TimelineChannelShow::Set(kBlur, TimelineChannelShow::kNever);
        auto dialog = std::make_unique<HideChannelsDlog>(nullptr, nullptr, list);
        dialog->UpdateData(false);
        PF_Message all(6901), apply(6904);
        dialog->HandleMessage(&all);
        dialog->HandleMessage(&apply);
        ASSERT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kAlways);
        dialog->OnKeyDown(c.key, c.modifiers, c.key);
        // Lets anything the key press has queued run before the table is read.
        ProcessEvents();
        EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kNever);
    }
}

// The window's close box and a quit end the run without the Cancel button:
// they too put back what Apply changed.
TEST_F(EditDialogsTest, TimelineChannelsClosedByTheCloseBoxPutBackTheTable)
{
    TimelineChannelShow::Set(kBlur, TimelineChannelShow::kNever);
    // Run creates the dialog itself and hands out no pointer to it, so the callback finds it
    // through the panel of the run: the panel's content view knows its window, and the dialog is
    // that window's first layer.
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        auto* view = static_cast<PFi_ContentView*>(run.fPanel);
        auto* dialog = dynamic_cast<HideChannelsDlog*>(view->Window()->LayerAt(0));
        if (!dialog) {
            ADD_FAILURE() << "not the channels dialog";
            // The run has to be ended on this path too, since the call to Run below would
            // otherwise wait for an answer that does not come.
            run.fEnd(PF_Dialog::kCancel);
            return;
        }
        PF_Message all(6901), apply(6904);
        dialog->HandleMessage(&all);
        dialog->HandleMessage(&apply);
        EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kAlways);
        // Ends the run as closing the window does, without a kCancel message reaching the dialog
        // from a button. Run still reports kCancel.
        run.fDismiss();
    }));
    EXPECT_EQ(HideChannelsDlog::Run(nullptr, fDoc.get()), PF_Dialog::kCancel);
    ProcessEvents();
    EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kNever);
}

// OK stores the choice made in the dialog; until then the table holds what it held.
TEST_F(EditDialogsTest, TimelineChannelsOKStoresTheChoice)
{
    // kWhenAnimated is the state the control shows as value 2. The callback changes it to value 1,
    // which has to arrive in the table as kNever.
    TimelineChannelShow::Set(kBlur, TimelineChannelShow::kWhenAnimated);
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        auto* view = static_cast<PFi_ContentView*>(run.fPanel);
        auto* dialog = dynamic_cast<HideChannelsDlog*>(view->Window()->LayerAt(0));
        if (!dialog) {
            ADD_FAILURE() << "not the channels dialog";
            run.fEnd(PF_Dialog::kCancel);
            return;
        }
        for (const HideChannelsDlog::Row& row : dialog->Rows()) {
            if (row.channelID != kBlur)
                continue;
            EXPECT_EQ(row.control->Value(), 2);  // shown as Auto
            PF_Number off(1);
            // The new value is handed to the control as an object, and the check after the loop
            // shows that changing the control leaves the table alone until kOK is handled.
            row.control->TakeObjectValueFrom(&off, true, true);
        }
        EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kWhenAnimated);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(HideChannelsDlog::Run(nullptr, fDoc.get()), PF_Dialog::kOK);
    ProcessEvents();
    EXPECT_EQ(TimelineChannelShow::ForChannel(kBlur), TimelineChannelShow::kNever);
}

TEST_F(EditDialogsTest, TimelineChannelsComeBackWhereTheyWereLeft)
{
    // The position is stored before the dialog is opened, because it is read as the window is
    // placed. It is written again when the run ends, and a run ended by Cancel stores it too.
    fApp->fPrefs.Set("HideChannelsDlog_location", PF_Point(123, 77));
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        EXPECT_EQ(window->GetLocation().x, 123);
        EXPECT_EQ(window->GetLocation().y, 77);
        window->MoveTo(PF_Point(140, 90));
        run.fEnd(PF_Dialog::kCancel);
    }));
    EXPECT_EQ(HideChannelsDlog::Run(nullptr, fDoc.get()), PF_Dialog::kCancel);
    ProcessEvents();
    EXPECT_EQ(fApp->fPrefs.GetPoint("HideChannelsDlog_location").x, 140);
    EXPECT_EQ(fApp->fPrefs.GetPoint("HideChannelsDlog_location").y, 90);
}

TEST_F(EditDialogsTest, NudgeKeysTheDirectionAndAmountAndRemembersThem)
{
    // The remembered direction and amount are static and outlive a dialog, so they are set here
    // and do not depend on the tests that ran before.
    NudgeDlog::fSavedDirection = 0;
    NudgeDlog::fSavedMagnitude = 2;
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    auto dialog = std::make_unique<NudgeDlog>(nullptr, fDoc.get());
    dialog->UpdateData(false);
    EXPECT_FLOAT_EQ(dialog->Direction()->Value(), 0);
    EXPECT_FLOAT_EQ(dialog->Amount()->FloatValue(), 2);
    // The direction is an angle in radians and the amount a length. A quarter turn with amount 10
    // gives (10 cos 90°, 10 sin 90°), which is (0, 10) up to float rounding.
    dialog->Direction()->SetValue(std::numbers::pi_v<float> / 2, false, false);
    dialog->Amount()->SetValue("10", false, false);
    ASSERT_TRUE(dialog->ValidateData());
    dialog->UpdateData(true);
    const PF_Vector2 nudge = fLayer->fPhysicsNudge.GetValue(12);
    EXPECT_NEAR(nudge.x, 0, 1e-5);
    EXPECT_NEAR(nudge.y, 10, 1e-5);
    // The amount is remembered when the data is stored, so the next dialog opens with 10 in place
    // of 2.
    EXPECT_FLOAT_EQ(NudgeDlog::fSavedMagnitude, 10);
}

// A locked layer among the selected ones is not nudged.
TEST_F(EditDialogsTest, NudgeLeavesLockedSelectedLayersAlone)
{
    MeshLayer* locked = AddVectorLayer("Locked");
    locked->fLocked = true;
    fDoc->SetSelLayer(fLayer, false, false);
    // With true as its second argument the call adds to the selection instead of replacing it. The
    // count checked next confirms that the locked layer really is selected, so that its missing
    // key is due to the lock.
    fDoc->SetSelLayer(locked, true, false);
    ASSERT_EQ(fDoc->CountSelectedLayers(nullptr), 2);
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    auto dialog = std::make_unique<NudgeDlog>(nullptr, fDoc.get());
    dialog->Amount()->SetValue("10", false, false);
    ASSERT_TRUE(dialog->ValidateData());
    dialog->UpdateData(true);
    EXPECT_TRUE(fLayer->fPhysicsNudge.HasKey(12));
    EXPECT_FALSE(locked->fPhysicsNudge.HasKey(12));
}

// Each selected layer is keyed at the shown frame in its own time: its
// offset and those of its enclosing groups.
TEST_F(EditDialogsTest, NudgeKeysEachSelectedLayerInItsOwnTime)
{
    fLayer->fTimingOffset = 3;
    MeshLayer* second = AddVectorLayer("Second");
    auto* group = new GroupLayer;
    // The group itself is not selected and gets no check of its own. Its offset of 4 counts
    // towards the layer inside it.
    group->fTimingOffset = 4;
    fDoc->AddLayer(group);
    auto* inner = new MeshLayer;
    inner->fTimingOffset = -2;
    group->AddLayer(inner);
    fDoc->SetSelLayer(fLayer, false, false);
    fDoc->SetSelLayer(second, true, false);
    fDoc->SetSelLayer(inner, true, false);
    ASSERT_EQ(fDoc->CountSelectedLayers(nullptr), 3);
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    auto dialog = std::make_unique<NudgeDlog>(nullptr, fDoc.get());
    dialog->Amount()->SetValue("10", false, false);
    dialog->Direction()->SetValue(0, false, false);
    ASSERT_TRUE(dialog->ValidateData());
    dialog->UpdateData(true);
    // Document frame 12 becomes 12 + 3 = 15 in the first layer, stays 12 in the second, and
    // becomes 12 + 4 - 2 = 14 in the layer inside the group.
    const struct {
        ZavoLayer* layer;
        int frame;
    } cases[] = {{fLayer, 15}, {second, 12}, {inner, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_TRUE(c.layer->fPhysicsNudge.HasKey(c.frame));
        EXPECT_FLOAT_EQ(c.layer->fPhysicsNudge.GetValue(c.frame).x, 10);
    }
}

TEST_F(EditDialogsTest, NudgeAmountsOutsideTheRangeAreCorrected)
{
    // The amount has to lie between 0.01 and 1000, and a refused text is replaced by the nearer
    // end. Texts read as no number, such as "x" or "+-5", count as too small, and "1e400" and
    // "inf" as too large. A leading number is enough, so "1,5" gives 1 and "12abc" gives 12.
    const struct {
        const char* typed;
        bool accepted;
        float shown;
    } cases[] = {{"0", false, 0.01f}, {"5000", false, 1000}, {"x", false, 0.01f}, {"0.01", true, 0.01f},
                 {"1e400", false, 1000}, {"1e-400", false, 0.01f}, {" 7 ", true, 7}, {"+", false, 0.01f},
                 {"-", false, 0.01f}, {"+-5", false, 0.01f}, {"-1e400", false, 0.01f}, {"inf", false, 1000},
                 {"nan", false, 0.01f}, {"0x10", false, 0.01f}, {"1,5", true, 1}, {"12abc", true, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = std::make_unique<NudgeDlog>(nullptr, fDoc.get());
        dialog->Amount()->SetValue(c.typed, false, false);
        EXPECT_EQ(dialog->ValidateData(), c.accepted);
        EXPECT_FLOAT_EQ(dialog->Amount()->FloatValue(), c.shown);
    }
}

// Each dialog opens with its number field focused and its text selected, so
// the first key typed replaces the text.
TEST_F(EditDialogsTest, TheNumberFieldTakesTheFocusSoTypingReplacesItsText)
{
    // Pairs a dialog with its field, because the common loop below cannot reach the field through
    // PF_Dialog: each dialog type has an accessor of its own.
    struct Opened {
        PF_Dialog* dialog;
        PF_TextControl* field;
    };
    const struct {
        const char* name;
        std::function<Opened()> open;
    } kCases[] = {
        {"copy frame",
         [&] {
             auto* d = new CopyFrameDlog(nullptr, fDoc.get(), fLayer);
             return Opened{d, d->TargetField()};
         }},
        {"nudge",
         [&] {
             auto* d = new NudgeDlog(nullptr, fDoc.get());
             return Opened{d, d->Amount()};
         }},
        {"random line width",
         [&] {
             auto* d = new RandomThickness(nullptr, fDoc.get());
             return Opened{d, d->MinimumField()};
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Opened opened = c.open();
        std::string shown, typed;
        bool focused = false;
        int anchor = -1, caret = -1;
        // Captures the locals by reference, which holds because DoModal runs the callback and
        // returns before they go out of scope.
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_TextControl* field = opened.field;
            focused = field->HasFocus();
            anchor = field->Anchor();
            caret = field->Caret();
            shown = field->Value();
            // The key goes to the window's panel and not to the field, so it reaches the field
            // only if the field really has the focus.
            Key(static_cast<QWidget*>(run.fPanel), Qt::Key_7, Qt::NoModifier, "7");
            typed = field->Value();
            PF_Message cancel(PF_Dialog::kCancel);
            // Cancel leaves the document as it was, so the next dialog opens on the same data.
            opened.dialog->HandleMessage(&cancel);
        }));
        EXPECT_EQ(opened.dialog->DoModal(), PF_Dialog::kCancel);
        EXPECT_TRUE(focused);
        EXPECT_EQ(anchor, 0);
        // With the anchor at 0 and the caret behind the last character the whole text is selected.
        // That is why the 7 typed next is all that remains.
        EXPECT_EQ(caret, static_cast<int>(shown.size()));
        EXPECT_EQ(typed, "7");
    }
}

TEST_F(EditDialogsTest, PatchTargetOffersTheVectorSiblingsFrom9720)
{
    auto* group = new GroupLayer;
    group->SetName("Group");
    fDoc->AddLayer(group);
    auto* image = new ImageLayer;
    // The group gets an image, a vector layer, another group, a second vector layer and the patch.
    // Just the two vector layers may be offered, so the candidates have to skip the others without
    // leaving gaps in the commands.
    group->AddLayer(image, true);
    auto* first = new MeshLayer;
    first->SetName("A");
    group->AddLayer(first, true);
    group->AddLayer(new GroupLayer, true);
    auto* second = new MeshLayer;
    second->SetName("B");
    group->AddLayer(second, true);
    auto* patch = new PatchLayer;
    group->AddLayer(patch, true);
    auto dialog = std::make_unique<PatchTarget>(nullptr, fDoc.get(), patch);
    dialog->UpdateData(false);
    ASSERT_EQ(dialog->Candidates().size(), 2u);
    PF_Menu* menu = dialog->TargetPopup()->Menu();
    EXPECT_TRUE(menu->ContainsItem(9720));
    EXPECT_TRUE(menu->ContainsItem(9721));
    EXPECT_TRUE(menu->IsChecked(9720));
    menu->UncheckAll();
    // A menu command is 9720 plus the index in Candidates. The index of the second layer is looked
    // up rather than assumed, so the test does not rest on the order in which siblings are listed.
    menu->SetChecked(9720 + (dialog->Candidates()[1] == second ? 1 : 0), true);
    dialog->UpdateData(true);
    EXPECT_EQ(patch->TargetLayer(), second);
    // The choice is kept as the layer itself, and the numeric target stays at -1.
    EXPECT_EQ(patch->fTargetID, -1);
}

// A sibling chosen in the menu and deleted before OK (by a script, a floating
// panel) leaves the patch on its target, with no undo step.
TEST_F(EditDialogsTest, APatchTargetDeletedBeforeOKLeavesThePatchAsItWas)
{
    auto* group = new GroupLayer;
    fDoc->AddLayer(group);
    auto* first = new MeshLayer;
    group->AddLayer(first, true);
    auto* second = new MeshLayer;
    group->AddLayer(second, true);
    auto* patch = new PatchLayer;
    group->AddLayer(patch, true);
    // The patch already has a target, so the test can tell a patch left alone from one whose
    // target was cleared.
    patch->SetTargetLayer(first);
    auto dialog = std::make_unique<PatchTarget>(nullptr, fDoc.get(), patch);
    dialog->UpdateData(false);
    ASSERT_EQ(dialog->Candidates().size(), 2u);
    PF_Menu* menu = dialog->TargetPopup()->Menu();
    menu->UncheckAll();
    menu->SetChecked(9720 + (dialog->Candidates()[1] == second ? 1 : 0), true);
    // RemoveLayer takes the layer out of the group without deleting it, so the test deletes it
    // itself. From here on the checked menu item stands for a layer that no longer exists, and
    // storing the choice must not follow the old pointer.
    ASSERT_TRUE(group->RemoveLayer(second, true));
    delete second;
    // Counted after the removal, so that only a step added by the dialog could change it.
    const int steps = fDoc->fUndoCount;
    dialog->UpdateData(true);
    EXPECT_EQ(patch->TargetLayer(), first);
    EXPECT_EQ(fDoc->fUndoCount, steps);
}

// However many vector siblings there are, choosing one stays in the dialog:
// the 281st sibling's command is none of the owner window's.
TEST_F(EditDialogsTest, ChoosingAnySiblingAsPatchTargetReachesNoOtherWindow)
{
    // Counted from 9720, the sibling at index 280 would have command 10000. The 300 layers take
    // the menu well past that point.
    std::vector<MeshLayer*> siblings;
    for (int i = 0; i < 300; ++i) {
        siblings.push_back(new MeshLayer);
        fDoc->AddLayer(siblings.back());
    }
    auto* patch = new PatchLayer;
    fDoc->AddLayer(patch);
    MessageRecordingWnd owner;
    auto* dialog = new PatchTarget(&owner, fDoc.get(), patch);
    Answer(PF_ModalAnswer::Callback("dialog", [dialog, &owner](PF_ModalRun& run) {
        PF_PopupMenu* popup = dialog->TargetPopup();
        const int count = popup->Menu()->CountItems();
        EXPECT_GT(count, 280);
        // Opening the dialog may have sent messages to the owner. They are dropped so that just
        // those caused by the choices are counted.
        owner.fSeen.clear();
        // The first sibling, the 281st and the last, which stands for commands at the far end of
        // the range.
        for (int i : {0, 280, count - 1}) {
            if (const PF_MenuItem* item = popup->Menu()->ItemAt(i)) {
                PF_Message chosen(item->fCommand);
                popup->HandleMessage(&chosen);
            }
        }
        EXPECT_EQ(owner.fSeen, std::vector<int>{});
        // The last choice must also have taken effect, as a popup that ignored its messages would
        // pass the check on the owner too.
        EXPECT_TRUE(popup->Menu()->ItemAt(count - 1)->fChecked);
        run.fEnd(PF_Dialog::kOK);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
}

// The target menu is filled as the dialog opens: it shows its first sibling
// at once, not the empty menu it was laid out with.
TEST_F(EditDialogsTest, ThePatchTargetShowsItsFirstSiblingWhenOpened)
{
    auto* sibling = new MeshLayer;
    sibling->SetName("Outline");
    fDoc->AddLayer(sibling);
    auto* patch = new PatchLayer;
    fDoc->AddLayer(patch);
    auto* dialog = new PatchTarget(nullptr, fDoc.get(), patch);
    Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun& run) {
        PF_PopupMenu* popup = dialog->TargetPopup();
        // The pixels are taken before anything redraws the popup and compared with those after a
        // forced redraw. If they are equal, the first picture already showed the current choice.
        const std::vector<uint8_t> shown = ShownPixels(*popup);
        EXPECT_FALSE(shown.empty());
        popup->RedrawWidget();
        EXPECT_TRUE(shown == ShownPixels(*popup)) << "the menu showed no choice";
        run.fEnd(PF_Dialog::kCancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
}

TEST_F(EditDialogsTest, CancellingThePatchTargetRemovesTheNewLayerUndoably)
{
    auto* patch = new PatchLayer;
    fDoc->AddLayer(patch);
    const int layers = fDoc->CountLayers();
    // The prepared answer ends the dialog with kCancel at once, so the call to Run below needs no
    // user.
    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kCancel));
    EXPECT_EQ(PatchTarget::Run(fDoc.get(), patch, nullptr), PF_Dialog::kCancel);
    EXPECT_EQ(fDoc->CountLayers(), layers - 1);
    // The layer was removed by way of an undo step, so Undo brings it back.
    fDoc->Undo();
    EXPECT_EQ(fDoc->CountLayers(), layers);
}

class RandomWidthTest : public TimelineTest {
protected:
    void SetUp() override
    {
        TimelineTest::SetUp();
        // The range is static and changed by dialogs that apply one, so each test starts from 0.5
        // to 2, the fractions behind 50 and 200 percent.
        RandomThickness::gMin = 0.5f;
        RandomThickness::gMax = 2.0f;
        // Seeds come from a fixed list that starts over at its end, 12345, 777, 12345 and so on,
        // so the widths can be repeated and a second seed is known to differ from the first.
        RandomThickness::gSeedSource = [this] { return fSeeds[fNextSeed++ % fSeeds.size()]; };
        M_Mesh* mesh = fLayer->Mesh();
        for (int i = 0; i < 12; ++i) {
            // Lays twelve points on a grid of four columns and three rows: point 5, for example,
            // is at (0.3, 0.2). Their positions differ, so a width that depends on position can
            // vary from point to point.
            PF_Vector2 at(static_cast<float>(i % 4) * 0.3f, static_cast<float>(i / 4) * 0.2f);
            mesh->AddPoint(at, -1, 0);
        }
        ASSERT_GE(mesh->CountPoints(), 12);
        // All points but the first are selected. Point 0 serves as the one whose width has to stay
        // as it is.
        for (int i = 0; i < mesh->CountPoints(); ++i)
            mesh->Point(i)->fSelected = i != 0;
    }
    void TearDown() override
    {
        // The source set in SetUp captures this, and the static would keep pointing at a destroyed
        // fixture. It is replaced by one that captures nothing.
        RandomThickness::gSeedSource = [] { return 1u; };
        TimelineTest::TearDown();
    }
    // The widths of all points at frame 0, in point order, so that two results can be compared as
    // whole vectors.
    std::vector<float> Widths()
    {
        std::vector<float> widths;
        for (int i = 0; i < fLayer->Mesh()->CountPoints(); ++i)
            widths.push_back(fLayer->Mesh()->Point(i)->fWidth.GetValue(0));
        return widths;
    }
    std::vector<uint32_t> fSeeds{12345u, 777u};
    size_t fNextSeed = 0;
};

TEST_F(RandomWidthTest, TheFirstOpeningVariesTheSelectedWidthsBetweenHalfAndDouble)
{
    auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
    // Filling the fields applies a preview as well, which is why the widths have changed before
    // anything was typed or pressed.
    dialog->UpdateData(false);
    EXPECT_FLOAT_EQ(dialog->MinimumField()->FloatValue(), 50);
    EXPECT_FLOAT_EQ(dialog->MaximumField()->FloatValue(), 200);
    const std::vector<float> widths = Widths();
    EXPECT_FLOAT_EQ(widths[0], 1.0f);  // not selected
    float low = 10, high = 0;
    for (size_t i = 1; i < widths.size(); ++i) {
        EXPECT_GE(widths[i], 0.5f);
        EXPECT_LE(widths[i], 2.0f);
        low = std::min(low, widths[i]);
        high = std::max(high, widths[i]);
    }
    // Widths within the bounds could still all be equal. A spread above 0.01 shows that they vary.
    EXPECT_GT(high - low, 0.01f);
    // The dialog was not run with DoModal, so the test calls the end itself, which takes the
    // preview back while the dialog still exists.
    dialog->OnEndDialog(PF_Dialog::kCancel);
}

TEST_F(RandomWidthTest, TheSameSeedGivesTheSameWidthsAndRandomizeOthers)
{
    auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
    dialog->UpdateData(false);
    const std::vector<float> first = Widths();
    // Applies the same range again with the seed the dialog took when it opened. Message 6602 is
    // what makes it take the next one.
    dialog->UpdateData(true);
    EXPECT_EQ(Widths(), first);
    PF_Message randomize(6602);
    dialog->HandleMessage(&randomize);
    EXPECT_NE(Widths(), first);
    dialog->OnEndDialog(PF_Dialog::kCancel);
}

// A minimum of 80 over a maximum of 20 raises the maximum to 80 and leaves the minimum alone.
// Values outside the fields' limits go to the limit: 20000 becomes 10000 and -5 becomes 0. Any
// correction makes ValidateData return false, so OK does not close the dialog on numbers the user
// has not seen.
TEST_F(RandomWidthTest, OKCorrectsAMaximumBelowTheMinimum)
{
    const struct {
        const char* minimum;
        const char* maximum;
        bool accepted;
        float minimumShown, maximumShown;
    } cases[] = {
        {"80", "20", false, 80, 80},
        {"50", "20000", false, 50, 10000},
        {"-5", "100", false, 0, 100},
        {"50", "150", true, 50, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " " << c.maximum);
        auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
        dialog->MinimumField()->SetValue(c.minimum, false, false);
        dialog->MaximumField()->SetValue(c.maximum, false, false);
        EXPECT_EQ(dialog->ValidateData(), c.accepted);
        EXPECT_FLOAT_EQ(dialog->MinimumField()->FloatValue(), c.minimumShown);
        EXPECT_FLOAT_EQ(dialog->MaximumField()->FloatValue(), c.maximumShown);
        dialog->OnEndDialog(PF_Dialog::kCancel);
    }
}

// The canvas shows the range OK corrected, as it shows a typed one: the
// widths are those of the corrected range typed at once.
TEST_F(RandomWidthTest, TheCanvasShowsTheRangeOKCorrected)
{
    // Each dialog asks for a seed of its own. A constant one makes the widths of separate dialogs
    // depend on the range alone, so they can be compared.
    RandomThickness::gSeedSource = [] { return 4242u; };
    const auto widthsShown = [this](const char* minimum, const char* maximum, bool pressOK) {
        auto* dialog = new RandomThickness(nullptr, fDoc.get());
        std::vector<float> widths;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            const auto send = [dialog](int what) {
                PF_Message message(what);
                dialog->HandleMessage(&message);
            };
            dialog->MinimumField()->SetValue(minimum, false, false);
            dialog->MaximumField()->SetValue(maximum, false, false);
            send(6601);  // as the fields do while typed in
            // OK is pressed just for ranges that need a correction. It is refused and the dialog
            // stays open, so the widths can still be read and the Cancel below is what ends the
            // run.
            if (pressOK)
                send(PF_Dialog::kOK);
            widths = Widths();
            send(PF_Dialog::kCancel);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
        return widths;
    };
    // In the last case the minimum of 10000 comes back as 9900 while the maximum of 9950 stays, so
    // the minimum has a lower ceiling than the maximum, which may be as high as 10000.
    const struct {
        const char *minimum, *maximum, *correctedMinimum, *correctedMaximum;
    } kCases[] = {
        {"50", "20000", "50", "10000"},
        {"-5", "100", "0", "100"},
        {"10000", "9950", "9900", "9950"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " " << c.maximum);
        // Cancel puts the old widths back at the end of each run, so the second run starts from
        // the same widths as the first.
        const std::vector<float> corrected = widthsShown(c.correctedMinimum, c.correctedMaximum, false);
        EXPECT_EQ(widthsShown(c.minimum, c.maximum, true), corrected);
    }
}

TEST_F(RandomWidthTest, CancelRestoresTheWidthsButKeepsTheLastRange)
{
    const std::vector<float> before = Widths();
    auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
    dialog->UpdateData(false);
    dialog->MaximumField()->SetValue("300", false, false);
    // Message 6601 is what the fields send while they are typed in. It applies the typed range to
    // the layer at once, without OK.
    PF_Message edited(6601);
    dialog->HandleMessage(&edited);
    ASSERT_NE(Widths(), before);
    dialog->OnEndDialog(PF_Dialog::kCancel);
    EXPECT_EQ(Widths(), before);
    // The 300 percent is remembered as a fraction of 3 although the widths were put back, so the
    // next dialog starts from the last range tried.
    EXPECT_FLOAT_EQ(RandomThickness::gMax, 3.0f);
}

// A floating layers panel stays usable while the dialog runs: a layer made
// current meanwhile takes no widths, nor does any once the previewed layer
// was deleted.
TEST_F(RandomWidthTest, OnlyTheLayerOpenedOnTakesWidths)
{
    const auto addSelectedPoint = [](MeshLayer* layer) {
        PF_Vector2 at(0.5f, 0.5f);
        layer->Mesh()->AddPoint(at, -1, 0);
        layer->Mesh()->Point(0)->fSelected = true;
    };
    MeshLayer* other = AddVectorLayer("Layer 2");
    addSelectedPoint(other);
    auto* group = new GroupLayer;
    fDoc->AddLayer(group);
    auto* doomed = new MeshLayer;
    group->AddLayer(doomed, true);
    addSelectedPoint(doomed);
    const auto editMaximum = [](RandomThickness& dialog) {
        dialog.MaximumField()->SetValue("300", false, false);
        PF_Message edited(6601);
        dialog.HandleMessage(&edited);
    };

    const std::vector<float> before = Widths();
    auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
    // Another layer is made current after the dialog was created and before the range is edited.
    // The dialog has to go on with the layer it was created for and not ask the document again.
    fDoc->SetSelLayer(other, false, true);
    editMaximum(*dialog);
    EXPECT_FLOAT_EQ(other->Mesh()->Point(0)->fWidth.GetValue(0), 1.0f);
    // The edit did reach the first layer, so the unchanged width of the other one is not due to an
    // edit that did nothing.
    EXPECT_NE(Widths(), before);
    dialog->OnEndDialog(PF_Dialog::kCancel);
    EXPECT_EQ(Widths(), before);

    fDoc->SetSelLayer(doomed, false, true);
    dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
    fDoc->SetSelLayer(other, false, true);
    ASSERT_TRUE(group->RemoveLayer(doomed, true));
    // The layer is gone while the dialog still previews it. Both the edit and the Cancel below
    // have to notice that and neither write to it nor restore its widths.
    delete doomed;
    editMaximum(*dialog);
    EXPECT_FLOAT_EQ(other->Mesh()->Point(0)->fWidth.GetValue(0), 1.0f);
    dialog->OnEndDialog(PF_Dialog::kCancel);
}

TEST_F(RandomWidthTest, EqualBoundsChangeNothing)
{
    const std::vector<float> before = Widths();
    auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
    dialog->MinimumField()->SetValue("50", false, false);
    // As fractions the bounds are 0.5 and 0.5000005. They differ as floats but are close enough to
    // count as equal, so no widths are applied and the remembered maximum stays at 2.
    dialog->MaximumField()->SetValue("50.00005", false, false);
    dialog->UpdateData(true);
    EXPECT_EQ(Widths(), before);
    EXPECT_FLOAT_EQ(RandomThickness::gMax, 2.0f);
    dialog->OnEndDialog(PF_Dialog::kCancel);
}

// The widths are keyed at the frame the layer shows: the document frame in
// the layer's own time (its rest frame at frame 0), or frame 0 inside a
// frame-by-frame switch layer; also once another layer was made current.
TEST_F(RandomWidthTest, WidthsAreKeyedAtTheFrameTheLayerShows)
{
    MeshLayer* bystander = AddVectorLayer("Layer 2");
    auto* switcher = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    fDoc->AddLayer(switcher);
    auto* drawing = new MeshLayer;
    switcher->AddLayer(drawing);
    // The layer shows its children frame by frame from here on. With such a layer current, it is
    // the drawing inside it that takes the widths, as the cases below expect.
    switcher->SetFBFLayer(true);
    for (const float x : {0.0f, 1.0f}) {
        PF_Vector2 at(x, 0.3f);
        drawing->Mesh()->AddPoint(at, -1, 0);
    }
    for (int i = 0; i < drawing->Mesh()->CountPoints(); ++i)
        drawing->Mesh()->Point(i)->fSelected = true;
    // With an offset of 5, document frame 10 is layer frame 15, but document frame 0 stays frame 0
    // and does not become 5. The drawing inside the switch layer is keyed at 0 even while the
    // document shows frame 10.
    const struct {
        const char* name;
        ZavoLayer* current;
        MeshLayer* drawing;
        int offset, frame, keyed;
        ZavoLayer* currentMeanwhile;
    } kCases[] = {
        {"offset layer at frame 10", fLayer, fLayer, 5, 10, 15, nullptr},
        {"offset layer at frame 0", fLayer, fLayer, 5, 0, 0, nullptr},
        {"frame-by-frame child", switcher, drawing, 0, 10, 0, nullptr},
        {"another layer made current", fLayer, fLayer, 5, 10, 15, bystander},
        {"a child, the switch layer no longer current", switcher, drawing, 0, 10, 0, bystander},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fLayer->SetTimingOffset(c.offset);
        fDoc->SetSelLayer(c.current, false, true);
        fDoc->SetCurFrame(c.frame, false, kMuteHonoured);
        auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
        // Done between creating the dialog and its first preview, so both the layer and the frame
        // it keys have to have been settled when it was created.
        if (c.currentMeanwhile)
            fDoc->SetSelLayer(c.currentMeanwhile, false, true);
        dialog->UpdateData(false);
        const AnimVal& width = c.drawing->Mesh()->Point(1)->fWidth;
        EXPECT_TRUE(width.HasKey(c.keyed));
        // A width has a key at frame 0 to begin with. Keying at 0 overwrites it and leaves one
        // key, keying at 15 adds a second.
        EXPECT_EQ(width.CountKeys(), c.keyed == 0 ? 1 : 2);
        EXPECT_NE(width.value, 1.0f) << "the canvas shows the new width";
        // Takes the keys away again. The case at frame 0 uses the same layer as the one before and
        // would count the key at 15 as well.
        dialog->OnEndDialog(PF_Dialog::kCancel);
    }
}

class MotionTrackingTest : public TimelineTest {
protected:
    // A movie layer beside the current layer with two tracking points: the
    // primary one still over movie frames 10 to 40, the secondary one starting
    // `gap` pixels to its right and twice that at movie frame 20.
    void AddMovie(int offset, float gap)
    {
        fMovie = new ImageLayer;
        fMovie->SetName("Clip");
        fDoc->AddLayer(fMovie);
        fMovie->fImagePath = PF_Path("/media/clip.mov");
        // The image is given its 8 by 8 pixels directly, so no movie file has to exist at the
        // path. Image() returns a const pointer, hence the cast.
        ASSERT_EQ(const_cast<PF_BaseImage*>(fMovie->Image())->Initialize(8, 8, 32), 0);
        // Eight pixels shown over two units make each pixel a quarter unit, which the expected
        // positions in the tests below are worked out from.
        fMovie->SetSize(2, 2);
        TrackingPoint* primary = fMovie->AddTrackingPoint(PF_Vector2(3, 4), 0);
        TrackingPoint* secondary = fMovie->AddTrackingPoint(PF_Vector2(3 + gap, 4), 0);
        ASSERT_TRUE(primary && secondary);
        primary->fStartFrame = 10;
        primary->fLastFrame = 40;
        primary->fAnimPos.SetValue(10, PF_Vector2(3, 4));
        primary->fAnimPos.SetValue(40, PF_Vector2(3, 4));
        secondary->fAnimPos.SetValue(0, PF_Vector2(3 + gap, 4));
        secondary->fAnimPos.SetValue(20, PF_Vector2(3 + 2 * gap, 4));
        fMovie->fTimingOffset = offset;
    }
    // Runs the dialog's steps without showing it: fill the fields, choose the points and store.
    // The primary point is the one the dialog starts with.
    void Track(bool secondary, bool scale)
    {
        auto dialog = std::make_unique<MotionTrackingDlog>(nullptr, fDoc.get(), 0);
        dialog->UpdateData(false);
        if (secondary) {
            MotionTrackingDlog::Choose(dialog->SecondaryPopup(), MotionTrackingDlog::kFirstPoint + 1);
            PF_Message chosen(0);
            // Choose alone just sets the menu. The message makes the dialog react to it and enable
            // the options of the secondary point, so the scale box is set after it.
            dialog->HandleMessage(&chosen);
            dialog->ScaleBox()->SetValue(scale, false, false);
        }
        dialog->UpdateData(true);
    }
    ImageLayer* fMovie = nullptr;  // owned by the document
};

TEST_F(MotionTrackingTest, TheMovieLayersOffsetShiftsTheKeyedFrames)
{
    AddMovie(5, 2);
    Track(false, false);
    // A movie frame becomes a frame of the keyed layer by taking off the movie's offset and adding
    // the layer's own: 10 - 5 = 5 and 40 - 5 = 35. Frames 4 and 36 lie just outside the tracked
    // span.
    EXPECT_TRUE(fLayer->fTranslation.HasKey(5));
    EXPECT_TRUE(fLayer->fTranslation.HasKey(35));
    EXPECT_FALSE(fLayer->fTranslation.HasKey(4));
    EXPECT_FALSE(fLayer->fTranslation.HasKey(36));
    EXPECT_TRUE(fDoc->IsUndoable());
}

// Offsets from a damaged file near the int's limits key at the limit, never at
// frames wrapped round to the other end of the range.
TEST_F(MotionTrackingTest, OffsetsNearTheLimitsKeyAtTheLimit)
{
    constexpr int kLast = std::numeric_limits<int>::max();
    constexpr int kFirst = std::numeric_limits<int>::min();
    // In the first case movie frame 10 lands at 10 + kLast - 15 = kLast - 5 and frame 40 is held
    // at kLast. In the second, 10 - kFirst is already beyond kLast. In the third, 10 - (kFirst +
    // 20) is kLast - 9 and still fits, but adding the layer's offset goes past the limit.
    const struct {
        int movieOffset, targetOffset, firstKey;  // the point is tracked over movie frames 10 to 40
    } cases[] = {{0, kLast - 15, kLast - 5}, {kFirst, 0, kLast}, {kFirst + 20, kLast - 30, kLast}};
    AddMovie(0, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movieOffset);
        // The offsets are set after the movie was built, so that one movie can serve all cases.
        fMovie->fTimingOffset = c.movieOffset;
        fLayer->fTimingOffset = c.targetOffset;
        fLayer->fTranslation.Clear(0);
        Track(false, false);
        for (int i = 0; i < fLayer->fTranslation.CountKeys(); ++i)
            EXPECT_GE(fLayer->fTranslation.GetKeyWhen(i), 0);
        EXPECT_TRUE(fLayer->fTranslation.HasKey(c.firstKey));
        EXPECT_TRUE(fLayer->fTranslation.HasKey(kLast));
    }
}

// A damaged track claiming more than tracking ever writes is applied over the
// span tracking covers from its start frame, and ends at once.
TEST_F(MotionTrackingTest, ATrackLongerThanTrackingWritesIsAppliedOverItsFirstSpan)
{
    constexpr int kSpan = TrackingPoint::kUnlimitedFrames;
    constexpr int kLast = std::numeric_limits<int>::max();
    constexpr int kFirst = std::numeric_limits<int>::min();
    // The first track starts at 0 and has a key ten frames past the span. The second runs from the
    // smallest int to the largest, a length that does not fit an int, and the equal movie offset
    // shifts its start to frame 0.
    const struct {
        int start, lastKey, movieOffset;  // the movie's offset brings the start frame to target frame 0
    } cases[] = {{0, kSpan + 10, 0}, {kFirst, kLast, kFirst}};
    AddMovie(0, 2);
    TrackingPoint* primary = fMovie->TrackingPointAt(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        primary->fStartFrame = c.start;
        primary->fLastFrame = kLast;
        primary->fAnimPos.SetValue(c.start, PF_Vector2(3, 4));
        primary->fAnimPos.SetValue(c.lastKey, PF_Vector2(5, 4));
        fMovie->fTimingOffset = c.movieOffset;
        fLayer->fTranslation.Clear(0);
        Track(false, false);
        const int keys = fLayer->fTranslation.CountKeys();
        ASSERT_GT(keys, 0);
        // The span counts both of its ends, frames 0 to kSpan, which makes kSpan + 1 keys at most.
        // The last one has to be exactly at kSpan.
        EXPECT_LE(keys, kSpan + 1);
        EXPECT_EQ(fLayer->fTranslation.GetKeyWhen(keys - 1), kSpan);
    }
}

// The layer follows the point where the movie shows it among their siblings:
// pixel (3, 4) of the 8 x 8 movie shown 2 x 2 is a quarter unit left of the
// movie's centre, wherever the camera looks from.
TEST_F(MotionTrackingTest, TheLayerIsKeyedOnThePointWhateverTheCamera)
{
    // The movie's centre is at pixel 4, so pixel 3 is -0.25 in x and pixel 4 is 0 in y. With the
    // movie moved by (0.5, 0.25) the point is at (0.25, 0.25), for both cameras alike.
    const struct {
        const char* camera;
        PF_Vector3 track;
        float zoom;
    } cases[] = {
        {"at rest", PF_Vector3(0, 0, ZavoDoc::kDefaultCameraDistance), 1},
        {"tracked aside and zoomed", PF_Vector3(1, 0.5f, ZavoDoc::kDefaultCameraDistance), 2},
    };
    AddMovie(0, 2);
    fMovie->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.25f, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera);
        fDoc->fCameraTrack.SetValue(0, c.track);
        fDoc->fCameraZoom.SetValue(0, c.zoom);
        fLayer->fTranslation.Clear(0);
        Track(false, false);
        const PF_Vector3 keyed = fLayer->fTranslation.GetValue(20);
        EXPECT_NEAR(keyed.x, 0.25f, 1e-5);
        EXPECT_NEAR(keyed.y, 0.25f, 1e-5);
    }
}

TEST_F(MotionTrackingTest, TwiceTheDistanceDoublesTheScale)
{
    AddMovie(0, 2);
    Track(true, true);
    // The points are 2 pixels apart at frame 0 and 4 at frame 20. The ratio of 2 is applied to all
    // three axes.
    const PF_Vector3 scale = fLayer->fScale.GetValue(20);
    EXPECT_NEAR(scale.x, 2, 1e-5);
    EXPECT_NEAR(scale.y, 2, 1e-5);
    EXPECT_NEAR(scale.z, 2, 1e-5);
}

TEST_F(MotionTrackingTest, PointsThatCoincideAtFrameZeroKeyNoScale)
{
    // A gap of 0 makes the distance at frame 0 zero, and there is no ratio to a distance of zero.
    // The scale is left without a key there while the position, which needs the primary point
    // alone, is still keyed.
    AddMovie(0, 0);
    Track(true, true);
    EXPECT_FALSE(fLayer->fScale.HasKey(20));
    EXPECT_TRUE(fLayer->fTranslation.HasKey(20));
}

// Tracked positions of a damaged file that are no numbers key nothing: the
// frames around them keep their keys and no key holds a non-number.
TEST_F(MotionTrackingTest, PositionsThatAreNoNumbersKeyNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* damaged;
        int point, frame;
        bool everyFrameKeyed;  // the primary point is whole, so translation is keyed throughout
    } cases[] = {{"the primary point at frame 20", 0, 20, false}, {"the secondary point at frame 0", 1, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        // Each case damages a movie of its own in a new document. The old document takes its
        // layers with it, so fLayer is assigned again here and fMovie by AddMovie.
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("Layer 1");
        fDoc->SetSelLayer(fLayer, false, true);
        AddMovie(0, 2);
        TrackingPoint* point = fMovie->TrackingPointAt(c.point);
        point->fAnimPos.SetValue(c.frame, PF_Vector2(nan, 4));
        Track(true, true);
        EXPECT_EQ(fLayer->fTranslation.HasKey(10) && fLayer->fTranslation.HasKey(40), c.everyFrameKeyed);
        for (int i = 0; i < fLayer->fTranslation.CountKeys(); ++i) {
            // The value is read at the frame of the key itself, so it is the one the key holds and
            // not one blended from its neighbours.
            const PF_Vector3 at = fLayer->fTranslation.GetValue(fLayer->fTranslation.GetKeyWhen(i));
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
        }
        for (int i = 0; i < fLayer->fRotationZ.CountKeys(); ++i)
            EXPECT_TRUE(std::isfinite(fLayer->fRotationZ.GetValue(fLayer->fRotationZ.GetKeyWhen(i))));
        for (int i = 0; i < fLayer->fScale.CountKeys(); ++i)
            EXPECT_TRUE(std::isfinite(fLayer->fScale.GetValue(fLayer->fScale.GetKeyWhen(i)).x));
    }
}

// The bone form: a rig beside a movie of 8 x 8 pixels shown 2 x 2, so that
// pixel (4, 4) is the origin and each pixel a quarter unit, y upwards.
class BoneTrackingTest : public MotionTrackingTest {
protected:
    // The bone is selected and the rig made current because the dialog works on the selected bone
    // of the current layer. The bone gets index 0 and a length of 1.
    M_Bone* AddRig(PF_Vector3 translation)
    {
        fRig = new BoneLayer;
        fDoc->AddLayer(fRig);
        fRig->fTranslation.SetValue(0, translation);
        M_Bone* bone = fRig->fSkeleton.AddBone(0);
        bone->fLength = 1;
        bone->fSelected = true;
        fDoc->SetSelLayer(fRig, false, true);
        return bone;
    }
    // Its one point stands still at `pixel` over movie frames 0 to 20.
    void AddStillMovie(PF_Vector2 pixel, GroupLayer* group = nullptr)
    {
        fMovie = new ImageLayer;
        if (group)
            group->AddLayer(fMovie);
        else
            fDoc->AddLayer(fMovie);
        fMovie->fImagePath = PF_Path("/media/clip.mov");
        ASSERT_EQ(const_cast<PF_BaseImage*>(fMovie->Image())->Initialize(8, 8, 32), 0);
        fMovie->SetSize(2, 2);
        TrackingPoint* point = fMovie->AddTrackingPoint(pixel, 0);
        ASSERT_TRUE(point);
        point->fStartFrame = 0;
        point->fLastFrame = 20;
        point->fAnimPos.SetValue(0, pixel);
        point->fAnimPos.SetValue(20, pixel);
    }
    // The bone form of the dialog takes a point for the bone's base, one for its tip, or kNone for
    // either. A base point moves the bone and a tip point turns it.
    void TrackBone(int baseItem, int tipItem)
    {
        auto dialog = std::make_unique<MotionTrackingDlog>(nullptr, fDoc.get(), 1);
        dialog->UpdateData(false);
        MotionTrackingDlog::Choose(dialog->PrimaryPopup(), baseItem);
        MotionTrackingDlog::Choose(dialog->SecondaryPopup(), tipItem);
        dialog->UpdateData(true);
    }
    BoneLayer* fRig = nullptr;  // owned by the document
};

TEST_F(BoneTrackingTest, TheBoneStandsOnTheBasePointFromTargetFrameOne)
{
    M_Bone* bone = AddRig(PF_Vector3(0, 0, 0));
    AddStillMovie(PF_Vector2(3, 4));
    const PF_Vector2 rest = bone->fAnimPos.GetValue(0);  // the key a new bone has
    // The point is at (-0.25, 0) in the document. The bone's position is relative to the rig, so
    // with the rig moved by (0.5, 0.25) the bone needs (-0.75, -0.25) to stand on the same spot.
    const struct {
        PF_Vector3 rig;
        PF_Vector2 bone;
    } kCases[] = {
        {PF_Vector3(0, 0, 0), PF_Vector2(-0.25f, 0)},
        {PF_Vector3(0.5f, 0.25f, 0), PF_Vector2(-0.75f, -0.25f)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rig.x);
        fRig->fTranslation.SetValue(0, c.rig);
        TrackBone(MotionTrackingDlog::kFirstPoint, MotionTrackingDlog::kNone);
        // Compared exactly and not within a tolerance, because keying starts at frame 1 and the
        // key at frame 0 has to be left untouched.
        EXPECT_EQ(bone->fAnimPos.GetValue(0).x, rest.x);
        EXPECT_TRUE(bone->fAnimPos.HasKey(1));
        EXPECT_TRUE(bone->fAnimPos.HasKey(20));
        EXPECT_FALSE(bone->fAnimPos.HasKey(21));
        EXPECT_NEAR(bone->fAnimPos.GetValue(10).x, c.bone.x, 1e-4);
        EXPECT_NEAR(bone->fAnimPos.GetValue(10).y, c.bone.y, 1e-4);
    }
}

TEST_F(BoneTrackingTest, ATargetOffsetNearTheLimitKeysTheBoneAtTheLimit)
{
    constexpr int kLast = std::numeric_limits<int>::max();
    M_Bone* bone = AddRig(PF_Vector3(0, 0, 0));
    AddStillMovie(PF_Vector2(3, 4));
    fRig->fTimingOffset = kLast - 5;
    TrackBone(MotionTrackingDlog::kFirstPoint, MotionTrackingDlog::kNone);
    // The key at 0 is the one a new bone has. All others must lie in the last few frames, as a
    // wrapped sum would put them at negative frames.
    for (int i = 0; i < bone->fAnimPos.CountKeys(); ++i)
        EXPECT_TRUE(bone->fAnimPos.GetKeyWhen(i) == 0 || bone->fAnimPos.GetKeyWhen(i) >= kLast - 5);
    EXPECT_TRUE(bone->fAnimPos.HasKey(kLast));
}

TEST_F(BoneTrackingTest, ATipPointAloneTurnsTheBoneTowardsIt)
{
    M_Bone* bone = AddRig(PF_Vector3(0, 0, 0));
    bone->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0));
    AddStillMovie(PF_Vector2(4, 0));  // one unit above the origin
    TrackBone(MotionTrackingDlog::kNone, MotionTrackingDlog::kFirstPoint);
    ASSERT_TRUE(bone->fAnimAngle.HasKey(10));
    // The bone's base is at (0.5, 0) and the point at (0, 1), so the direction is (-0.5, 1), an
    // angle of about 2.034 radians. atan2 keeps the quadrant, which a plain quotient would lose.
    EXPECT_NEAR(bone->fAnimAngle.GetValue(10), std::atan2(1.0f, -0.5f), 1e-3);
}

// A script may set the bones' parents into a ring: the walk up the chain
// stops once it has met every bone, and the tracking ends.
TEST_F(BoneTrackingTest, ATipPointTurnsARingOfParentsOnceEach)
{
    M_Bone* bone = AddRig(PF_Vector3(0, 0, 0));
    M_Bone* other = fRig->fSkeleton.AddBone(0);
    other->fLength = 1;
    // Bone 0 has bone 1 as its parent and the other way round, so a walk that waits for a bone
    // without a parent would not end. That TrackBone returns at all is part of the test.
    bone->fParent = 1;
    other->fParent = 0;
    AddStillMovie(PF_Vector2(4, 0));
    TrackBone(MotionTrackingDlog::kNone, MotionTrackingDlog::kFirstPoint);
    EXPECT_TRUE(bone->fAnimAngle.HasKey(10));
    EXPECT_TRUE(other->fAnimAngle.HasKey(10));
}

// A drawing inside a rig, with a bone of the rig selected and a movie beside
// it, is offered the bone command; having no bones of its own it gets no keys,
// and the document no undo step nor a change to save.
TEST_F(BoneTrackingTest, ALayerWithoutARigOfItsOwnLeavesTheDocumentUnchanged)
{
    M_Bone* bone = AddRig(PF_Vector3(0, 0, 0));
    auto* drawing = new MeshLayer;
    fRig->AddLayer(drawing);
    // The movie is put inside the rig, next to the drawing, since the movies on offer are those
    // beside the current layer.
    AddStillMovie(PF_Vector2(3, 4), fRig);
    fDoc->SetSelLayer(drawing, false, true);
    // Building the scene has marked the document as changed. The flag is cleared and the undo
    // steps are counted afterwards, so the checks see just what the dialog does.
    fDoc->fDirty = false;
    const int undoSteps = fDoc->fUndoCount;
    TrackBone(MotionTrackingDlog::kFirstPoint, MotionTrackingDlog::kNone);
    EXPECT_FALSE(bone->fAnimPos.HasKey(10));
    EXPECT_FALSE(fDoc->fDirty);
    EXPECT_EQ(fDoc->fUndoCount, undoSteps);
}

// The rig's layer script runs at each tracked frame: one that deletes the
// tracked bone or the movie's point ends the tracking there, and nothing is
// keyed into what it took away.
TEST_F(BoneTrackingTest, ALayerScriptTakingTheBoneOrThePointAwayEndsTheTracking)
{
    // An array and not a pointer to a literal, because mkdtemp writes the name it has chosen over
    // the six X characters.
    char folder[] = "/tmp/zavo-bonetracking-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/rig.lua";
    // The scripts delete bone 0, tracked by its base or by its tip, or the movie's one point. The
    // third finds the movie by its name, selects the point and deletes the selection. The last two
    // numbers say how many bones and points are left.
    const struct {
        const char* what;
        int baseItem, tipItem;
        const char* script;
        int bonesLeft, pointsLeft;
    } cases[] = {
        {"the bone, tracked to a base point", MotionTrackingDlog::kFirstPoint, MotionTrackingDlog::kNone,
         "function LayerScript(si) si:LayerAsBone(si.layer):Skeleton():DeleteBone(0, 0) end\n", 0, 1},
        {"the bone, turned to a tip point", MotionTrackingDlog::kNone, MotionTrackingDlog::kFirstPoint,
         "function LayerScript(si) si:LayerAsBone(si.layer):Skeleton():DeleteBone(0, 0) end\n", 0, 1},
        {"the tracked point", MotionTrackingDlog::kFirstPoint, MotionTrackingDlog::kNone,
         "function LayerScript(si)\n"
         "  local movie = si:LayerAsImage(si.document:LayerByName('Clip'))\n"
         "  movie:GetTrackingPoint(0).fSelected = true\n"
         "  movie:DeleteSelectedTrackingPoints()\n"
         "end\n",
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The scripts destroy parts of the scene, so each case builds a new one. fRig and fMovie
        // are set again by the helpers.
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("Layer 1");
        AddRig(PF_Vector3(0, 0, 0));
        AddStillMovie(PF_Vector2(3, 4));
        fMovie->SetName("Clip");
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(c.script, file);
        std::fclose(file);
        ScriptManager scripts;
        // The file is rewritten for each case, so it is registered with the new manager after it
        // was written and before the layer is given the script.
        ASSERT_TRUE(scripts.TrustFile(path.c_str()));
        ZavoScriptHost::Install(&scripts);
        fRig->SetLayerScript(path.c_str());
        TrackBone(c.baseItem, c.tipItem);
        // The script is taken off the layer and the host uninstalled before the manager goes out
        // of scope at the end of the pass, so nothing keeps a pointer to it and the checks below
        // do not run the script again.
        fRig->SetLayerScript("");
        ZavoScriptHost::Install(nullptr);
        EXPECT_EQ(fRig->fSkeleton.CountBones(), c.bonesLeft);
        EXPECT_EQ(fMovie->CountTrackingPoints(), c.pointsLeft);
        // Bone 0 is null in the cases that delete it. Where it survives, the point vanished at the
        // first tracked frame, target frame 1, so there must be no key at frame 2.
        if (M_Bone* bone = fRig->fSkeleton.Bone(0)) {
            EXPECT_FALSE(bone->fAnimPos.HasKey(2)) << "the tracking went on past the first frame";
        }
    }
    // The file goes first, because rmdir removes a folder only when it is empty.
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(MotionTrackingTest, ChoosingAMovieResetsTheSecondaryPointAndItsOptions)
{
    AddMovie(0, 2);
    auto dialog = std::make_unique<MotionTrackingDlog>(nullptr, fDoc.get(), 0);
    dialog->UpdateData(false);
    EXPECT_TRUE(dialog->SecondaryPopup()->Menu()->IsChecked(MotionTrackingDlog::kNone));
    // With no secondary point chosen the angle box is ticked but greyed: its default shows, though
    // it cannot be changed until there is a second point to measure an angle to.
    EXPECT_TRUE(dialog->AngleBox()->Value());
    EXPECT_FALSE(dialog->AngleBox()->IsEnabled());
    EXPECT_FALSE(dialog->ScaleBox()->IsEnabled());
    MotionTrackingDlog::Choose(dialog->SecondaryPopup(), MotionTrackingDlog::kFirstPoint + 1);
    PF_Message chosen(0);
    dialog->HandleMessage(&chosen);
    EXPECT_TRUE(dialog->ScaleBox()->IsEnabled());
}

// The point menus show the point they start with when the dialog opens, and
// again when choosing a movie puts back the points the user had changed.
TEST_F(MotionTrackingTest, PointMenusShowTheirChoiceAtOnce)
{
    AddMovie(0, 2);
    auto* dialog = new MotionTrackingDlog(nullptr, fDoc.get(), 0);
    Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun& run) {
        // The cases run in this order on one open dialog. The first looks at the menu as it was
        // opened, so nothing may have redrawn it before.
        const struct {
            const char* what;
            PF_PopupMenu* popup;
            int chosenBefore;  // the user's choice before a movie is chosen; 0: none
        } cases[] = {
            {"the primary point on opening", dialog->PrimaryPopup(), 0},
            {"the secondary point a movie resets", dialog->SecondaryPopup(), MotionTrackingDlog::kFirstPoint + 1},
            {"the primary point a movie resets", dialog->PrimaryPopup(), MotionTrackingDlog::kFirstPoint + 1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.chosenBefore != 0) {
                MotionTrackingDlog::Choose(c.popup, c.chosenBefore);
                c.popup->RedrawWidget();  // as the user's own choice is drawn
                // Choosing a movie puts both points back to their starting choice. The menu was
                // just drawn with the user's choice, so it shows the wrong text unless the reset
                // redraws it.
                PF_Message movie(MotionTrackingDlog::kFirstMovie);
                dialog->HandleMessage(&movie);
            }
            // Taken before the forced redraw. If the redraw changes the picture, the screen was
            // still showing the earlier choice.
            const std::vector<uint8_t> shown = ShownPixels(*c.popup);
            ASSERT_FALSE(shown.empty());
            c.popup->RedrawWidget();
            EXPECT_TRUE(shown == ShownPixels(*c.popup)) << "the menu still showed the choice before";
        }
        run.fEnd(PF_Dialog::kCancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
}

// Texts that are no number, numbers past the fields' limits and selected
// points at no position or at infinity still give every selected point a
// finite width within the range the fields read.
TEST_F(RandomWidthTest, OddFieldsAndPositionsGiveFiniteWidthsWithinTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Three of the selected points get positions that break ordinary arithmetic: no number,
    // infinities of both signs, and finite values so large that their difference goes beyond the
    // range of a float.
    fLayer->Mesh()->Point(1)->fPos = PF_Vector2(nan, nan);
    fLayer->Mesh()->Point(2)->fPos = PF_Vector2(inf, -inf);
    fLayer->Mesh()->Point(3)->fPos = PF_Vector2(-3e38f, 3e38f);
    // Texts that are no number read as 0, and values too large to use are held at 10000 as a
    // fraction, with either sign. The two numbers are given in ascending order, whichever field
    // they came from: "50" with "nan" is the range from 0 to 0.5.
    const struct {
        const char* minimum;
        const char* maximum;
        float low, high;  // the range read, as fractions
    } cases[] = {
        {"nan", "200", 0, 2},        {"50", "nan", 0, 0.5f},      {"inf", "-inf", -10000, 10000},
        {"1e400", "50", 0.5f, 10000}, {"-1e30", "1e30", -10000, 10000}, {"abc", "", 0, 0},
        {"0x10", "1e-40", 0, 0},      {"50", "200", 0.5f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " .. " << c.maximum);
        auto dialog = std::make_unique<RandomThickness>(nullptr, fDoc.get());
        dialog->MinimumField()->SetValue(c.minimum, false, false);
        dialog->MaximumField()->SetValue(c.maximum, false, false);
        // ValidateData is left out on purpose here, so the texts are stored as typed and the
        // reading itself has to keep the range finite.
        dialog->UpdateData(true);
        EXPECT_TRUE(std::isfinite(RandomThickness::gMin) && std::isfinite(RandomThickness::gMax));
        const std::vector<float> widths = Widths();
        // Point 0 is not selected and keeps its width whatever the range, so the loop starts at 1.
        for (size_t i = 1; i < widths.size(); ++i) {
            EXPECT_TRUE(std::isfinite(widths[i])) << i;
            // Where both bounds read as 0 the range is empty and no widths are applied. The old
            // width of 1 lies outside it, so the bounds are not checked in those cases.
            if (c.low != c.high) {
                EXPECT_GE(widths[i], std::min(c.low, c.high)) << i;
                EXPECT_LE(widths[i], std::max(c.low, c.high)) << i;
            }
        }
        dialog->OnEndDialog(PF_Dialog::kCancel);
    }
}
