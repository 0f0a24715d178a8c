// Rescaling key times: the stretch, the keys after it, cycle lengths, time
// offsets, the field corrections and the walk over a whole document.
#include "scalekeysdlog.h"

#include "animval.h"
#include "animvec2.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavolayerchannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Key frames and their values, in frame order.
using Keys = std::map<int, float>;

AnimVal ChannelWith(const Keys& keys)
{
    AnimVal channel;
    for (const auto& [frame, value] : keys)
        channel.SetValue(frame, value);
    return channel;
}

Keys KeysOf(AnimVal& channel)
{
    Keys keys;
    for (int i = 0; i < channel.CountKeys(); ++i) {
        const int frame = channel.GetKeyWhen(i);
        keys[frame] = channel.GetValue(frame);
    }
    return keys;
}

class ScaleKeysDlogTest : public PF_QtApplicationTest {};

// The index of the layer's channel row with this id; -1 when it has none.
int RowOf(ZavoLayer* layer, int channelID)
{
    for (int i = 0; i < layer->NumChannels(); ++i) {
        ZavoLayerChannel info;
        layer->GetChannelInfo(i, &info, false);
        if (info.channelID == channelID)
            return i;
    }
    return -1;
}

}  // namespace

TEST(ScaleKeysChannel, KeysInTheStretchSpreadAndLaterKeysFollowTheEnd)
{
    const struct {
        const char* name;
        int s, ns, e, ne, offset;
        Keys before;
        Keys after;
    } kCases[] = {
        {"scale 2", 1, 1, 10, 20, 0, {{0, 0}, {1, 1}, {5, 5}, {10, 10}, {15, 15}},
         {{0, 0}, {2, 1}, {10, 5}, {20, 10}, {25, 15}}},
        {"scale 0.5", 1, 1, 20, 10, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {20, 20}, {25, 25}},
         {{0, 0}, {1, 2}, {2, 3}, {10, 20}, {15, 25}}},
        {"same range", 1, 1, 10, 10, 0, {{0, 0}, {3, 3}, {12, 12}}, {{0, 0}, {3, 3}, {12, 12}}},
        {"only the frame-0 key", 1, 1, 10, 20, 0, {{0, 7}}, {{0, 7}}},
        {"time offset 3", 1, 1, 7, 14, 3, {{0, 0}, {10, 10}}, {{0, 0}, {17, 10}}},
        {"new start 0 drops frame 0", 1, 0, 2, 1, 0, {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 2}}},
        {"landing on a later key", 1, 1, 4, 8, 0, {{0, 0}, {4, 4}, {12, 12}}, {{0, 0}, {8, 4}, {16, 12}}},
        // A layer starting at frame 21: its frame-0 key lies after the end, yet holds its rest.
        {"a later start keeps the rest key as the end grows", 1, 1, 10, 20, -20, {{0, 7}, {5, 5}},
         {{0, 7}, {15, 5}}},
        {"a later start keeps the rest key as the end shrinks", 1, 1, 10, 5, -20, {{0, 7}, {8, 8}},
         {{0, 7}, {3, 8}}},
        // Key times and offsets from a damaged file may lie at the ends of the int range.
        {"a late key stops at the last frame", 1, 1, 10, 20, 0, {{0, 0}, {INT_MAX - 3, 3}}, {{0, 0}, {INT_MAX, 3}}},
        {"offset near the top", 1, 1, 10, 20, INT_MAX - 5, {{0, 0}, {INT_MAX - 4, 1}, {INT_MAX - 1, 4}},
         {{0, 0}, {INT_MAX - 3, 1}, {INT_MAX, 4}}},
        {"offset near the bottom", 1, -5, 10, 10, INT_MIN + 3, {{0, 0}, {INT_MIN + 4, 1}, {INT_MIN + 13, 10}},
         {{0, 0}, {INT_MIN, 1}, {INT_MIN + 13, 10}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        AnimVal channel = ChannelWith(c.before);
        const int start[2] = {c.s, c.ns}, end[2] = {c.e, c.ne};
        ScaleKeysDlog::RescaleChannel(&channel, start, end, c.offset);
        EXPECT_EQ(KeysOf(channel), c.after);
    }
}

TEST(ScaleKeysChannel, ACycleKeysLengthScalesAndNeverDropsBelowOne)
{
    // The cycle key is the stretch's last one, so it lands on the new end.
    // Lengths from a damaged file: NaN drops to one, a huge one stops at the int range.
    const struct {
        int end, newEnd;
        float val1, val2;
        float length;
    } kCases[] = {{20, 10, 10, -1, 5},
                  {100, 1, 10, -1, 1},
                  {20, 10, 10, 0, 10},
                  {20, 10, std::nanf(""), -1, 1},
                  {20, 10, 1e30f, -1, static_cast<float>(INT_MAX)}};
    for (const auto& c : kCases) {
        AnimVal channel = ChannelWith({{0, 0}, {4, 4}, {c.end, 20}});
        channel.SetKeyInterp(c.end, INTERP_CYCLE, c.val1, c.val2);
        const int start[2] = {1, 1}, end[2] = {c.end, c.newEnd};
        ScaleKeysDlog::RescaleChannel(&channel, start, end, 0);
        InterpSetting interp;
        channel.GetKeyInterp(c.newEnd, interp);
        EXPECT_EQ(interp.interpMode, INTERP_CYCLE) << c.end;
        EXPECT_FLOAT_EQ(interp.val1, c.length) << c.end << " " << c.val2;
    }
}

TEST(ScaleKeysChannel, SplitDimensionsRescaleTheKeysEachOfThemHolds)
{
    // Keyed together, then apart: X alone at 7, Y alone at 15.
    AnimVec2 channel;
    channel.SetValue(5, PF_Vector2(5, 50));
    channel.SetValue(10, PF_Vector2(10, 100));
    channel.SplitDimensions(true);
    channel.DimensionChannel(0)->SetValue(7, 7.0f);
    channel.DimensionChannel(1)->SetValue(15, 150.0f);
    const int start[2] = {1, 1}, end[2] = {10, 20};
    ScaleKeysDlog::RescaleChannel(&channel, start, end, 0);
    ASSERT_TRUE(channel.AreDimensionsSplit());
    EXPECT_EQ(KeysOf(*channel.DimensionChannel(0)), (Keys{{0, 0}, {10, 5}, {14, 7}, {20, 10}}));
    EXPECT_EQ(KeysOf(*channel.DimensionChannel(1)), (Keys{{0, 0}, {10, 50}, {20, 100}, {25, 150}}));
    // The whole channel, joined again, keys every frame that either dimension keys.
    channel.SplitDimensions(false);
    std::vector<int> frames;
    for (int i = 0; i < channel.CountKeys(); ++i)
        frames.push_back(channel.GetKeyWhen(i));
    EXPECT_EQ(frames, (std::vector<int>{0, 10, 14, 20, 25}));
}

TEST(ScaleKeysFrames, AFrameIsALeadingWholeNumberWithinAMillion)
{
    const struct {
        const char* text;
        bool parsed;
        int frame;
    } kCases[] = {{" 7 ", true, 7},   {"+7", true, 7},     {"+", false, 0},     {"-", false, 0},
                  {"+-5", false, 0},  {"", false, 0},      {"abc", false, 0},   {"12abc", true, 12},
                  {"1,5", true, 1},   {"1e400", true, 1},  {"0x10", true, 0},   {"inf", false, 0},
                  {"nan", false, 0},  {"99999999999", true, 1000000},         {"-99999999999", true, -1000000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        bool parsed = !c.parsed;
        EXPECT_EQ(ScaleKeysDlog::ReadFrame(c.text, &parsed), c.frame);
        EXPECT_EQ(parsed, c.parsed);
    }
}

TEST_F(ScaleKeysDlogTest, FieldsAreCorrectedAndEachCorrectionRefusesOK)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(30, PF_Vector3());
    ScaleKeysDlog dialog(nullptr, &doc, layer);
    dialog.UpdateData(false);
    EXPECT_STREQ(dialog.StartField()->Value(), "1");
    EXPECT_STREQ(dialog.NewStartField()->Value(), "1");
    EXPECT_STREQ(dialog.EndField()->Value(), "30");
    EXPECT_STREQ(dialog.NewEndField()->Value(), "30");
    const struct {
        const char *start, *newStart, *end, *newEnd;
        bool accepted;
        const char *startAfter, *endAfter, *newEndAfter;
    } kCases[] = {
        {"0", "1", "10", "20", false, "1", "10", "20"},
        {"40", "1", "50", "20", false, "30", "50", "20"},
        {"5", "1", "5", "20", false, "5", "6", "20"},
        {"1", "7", "10", "7", false, "1", "10", "8"},
        {"1", "-3", "10", "-3", false, "1", "10", "-2"},
        {"x", "1", "10", "20", false, "1", "10", "20"},
        {"1", "1", "10", "20", true, "1", "10", "20"},
    };
    for (const auto& c : kCases) {
        dialog.StartField()->SetValue(c.start, false, false);
        dialog.NewStartField()->SetValue(c.newStart, false, false);
        dialog.EndField()->SetValue(c.end, false, false);
        dialog.NewEndField()->SetValue(c.newEnd, false, false);
        EXPECT_EQ(dialog.ValidateData(), c.accepted) << c.start << " " << c.end;
        EXPECT_STREQ(dialog.StartField()->Value(), c.startAfter);
        EXPECT_STREQ(dialog.EndField()->Value(), c.endAfter);
        EXPECT_STREQ(dialog.NewEndField()->Value(), c.newEndAfter);
    }
}

// Without keys after frame 0 the layer's duration is 0: the fields it is
// filled with still pass, and a start beyond it comes back to frame 1.
TEST_F(ScaleKeysDlogTest, ALayerWithoutLaterKeysAcceptsTheFieldsItIsFilledWith)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    ASSERT_EQ(layer->AnimDuration(), 0);
    ScaleKeysDlog dialog(nullptr, &doc, layer);
    dialog.UpdateData(false);
    EXPECT_STREQ(dialog.EndField()->Value(), "2");
    EXPECT_TRUE(dialog.ValidateData());
    dialog.StartField()->SetValue("5", false, false);
    EXPECT_FALSE(dialog.ValidateData());
    EXPECT_STREQ(dialog.StartField()->Value(), "1");
    EXPECT_TRUE(dialog.ValidateData()) << "the corrected fields are taken at the next press";
}

// The fields read up to a million frames: a start at the top keeps room for
// the end after it, so the corrected fields are taken at the next press.
TEST_F(ScaleKeysDlogTest, StartsAtTheTopOfTheRangeLeaveRoomForTheirEnds)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(5000000, PF_Vector3());
    ScaleKeysDlog dialog(nullptr, &doc, layer);
    dialog.UpdateData(false);
    for (const char* top : {"1000000", "7000000"}) {
        SCOPED_TRACE(top);
        dialog.StartField()->SetValue(top, false, false);
        dialog.NewStartField()->SetValue(top, false, false);
        dialog.EndField()->SetValue("5", false, false);
        dialog.NewEndField()->SetValue("5", false, false);
        EXPECT_FALSE(dialog.ValidateData());
        EXPECT_TRUE(dialog.ValidateData());
        EXPECT_STREQ(dialog.StartField()->Value(), "999999");
        EXPECT_STREQ(dialog.EndField()->Value(), "1000000");
        EXPECT_STREQ(dialog.NewStartField()->Value(), "999999");
        EXPECT_STREQ(dialog.NewEndField()->Value(), "1000000");
    }
}

TEST_F(ScaleKeysDlogTest, OKRescalesTheTickedChannelsOfTheLayerOnly)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
    layer->fScale.SetValue(10, PF_Vector3(2, 2, 2));
    auto* dialog = new ScaleKeysDlog(nullptr, &doc, layer);
    int translation = -1;
    for (int i = 0; i < layer->NumChannels() && translation < 0; ++i)
        if (layer->Channel(i, 0, &doc, false) == &layer->fTranslation)
            translation = i;
    ASSERT_GE(translation, 0);
    bool startFocused = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        // The dialog opens on the start frame, its text selected for typing over.
        startFocused = dialog->StartField()->HasFocus() && dialog->StartField()->Anchor() == 0 &&
                       dialog->StartField()->Caret() == 1;
        dialog->ChannelBox(translation)->SetValue(true, false, false);
        dialog->EndField()->SetValue("10", false, false);
        dialog->NewEndField()->SetValue("20", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_TRUE(startFocused);
    EXPECT_TRUE(layer->fTranslation.HasKey(20));
    EXPECT_FALSE(layer->fTranslation.HasKey(10));
    EXPECT_TRUE(layer->fScale.HasKey(10));
    EXPECT_TRUE(doc.fDirty);
}

// The layers panel stays usable while the dialog is up: a layer locked there
// meanwhile is told at OK and keeps its keys and its document clean.
TEST_F(ScaleKeysDlogTest, ALayerLockedWhileTheDialogIsUpKeepsItsKeys)
{
    const PF_AlertHook previousAlerts = PF_SetAlertHook(nullptr);
    PFi_InstallQtAlerts();
    ScriptInterface::CheckIfLocked(nullptr, false);  // forget the layer alerted last
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
    const int translation = RowOf(layer, 10000);
    ASSERT_GE(translation, 0);
    auto* dialog = new ScaleKeysDlog(nullptr, &doc, layer);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        dialog->ChannelBox(translation)->SetValue(true, false, false);
        dialog->EndField()->SetValue("10", false, false);
        dialog->NewEndField()->SetValue("20", false, false);
        layer->fLocked = true;
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    Answer(PF_ModalAnswer::Button("alert", 0));  // the object is locked
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_TRUE(layer->fTranslation.HasKey(10));
    EXPECT_FALSE(layer->fTranslation.HasKey(20));
    EXPECT_FALSE(doc.fDirty);
    layer->fLocked = false;
    PF_SetAlertHook(previousAlerts);
}

// "All Channels" lists a coloured bone's angle twice (with all bones and with
// its colour), and the bones' row overlaps the colour's row.
TEST_F(ScaleKeysDlogTest, ABoneReachedByTwoTickedRowsMovesOnce)
{
    const int kAllChannels = ZavoLayerChannel::kAllChannelsID, kBoneAngles = 10053, kFirstColourAngles = 10055;
    const std::vector<int> kTicked[] = {{kAllChannels}, {kBoneAngles, kFirstColourAngles}};
    for (const std::vector<int>& ticked : kTicked) {
        SCOPED_TRACE(ticked.front());
        ZavoDoc doc;
        auto* layer = new BoneLayer();
        doc.AddLayer(layer);
        M_Bone* bone = layer->Skeleton()->AddBone(0);
        bone->fTags = 1;
        bone->fAnimAngle.SetValue(10, 1.0f);
        auto* dialog = new ScaleKeysDlog(nullptr, &doc, layer);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            for (int id : ticked) {
                ASSERT_GE(RowOf(layer, id), 0) << id;
                dialog->ChannelBox(RowOf(layer, id))->SetValue(true, false, false);
            }
            dialog->EndField()->SetValue("10", false, false);
            dialog->NewEndField()->SetValue("20", false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
        EXPECT_EQ(bone->fAnimAngle.CountKeys(), 2);
        EXPECT_TRUE(bone->fAnimAngle.HasKey(20)) << "moved once, not on to 30";
    }
}

// A layer starting three frames late: its own keys count from its start, the
// document's camera and markers listed among its rows from the document's.
TEST_F(ScaleKeysDlogTest, TheDocumentsRowsOfALayerStartingLaterKeepDocumentFrames)
{
    const int kTranslation = 10000, kCameraZoom = 10132, kDocumentMarkers = 10130;
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    layer->SetTimingOffset(3);
    ASSERT_EQ(layer->TotalTimingOffset(), 3);
    layer->fTranslation.SetValue(13, PF_Vector3(1, 0, 0));
    doc.fCameraZoom.SetValue(10, 2.0f);
    doc.fTimelineMarkers.SetValue(10, "cut");
    auto* dialog = new ScaleKeysDlog(nullptr, &doc, layer);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        for (int id : {kTranslation, kCameraZoom, kDocumentMarkers}) {
            ASSERT_GE(RowOf(layer, id), 0) << id;
            dialog->ChannelBox(RowOf(layer, id))->SetValue(true, false, false);
        }
        dialog->EndField()->SetValue("10", false, false);
        dialog->NewEndField()->SetValue("20", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_TRUE(layer->fTranslation.HasKey(23));
    EXPECT_TRUE(doc.fCameraZoom.HasKey(20)) << "the camera's frame 10 is the document's";
    EXPECT_TRUE(doc.fTimelineMarkers.HasKey(20));
}

TEST_F(ScaleKeysDlogTest, TheWholeDocumentVisitsSwitchChildrenInsideGroupsAndTheCamera)
{
    ZavoDoc doc;
    auto* group = new GroupLayer();
    auto* switcher = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    auto* inner = new MeshLayer();
    switcher->AddLayer(inner);
    group->AddLayer(switcher);
    doc.AddLayer(group);
    auto* plain = new MeshLayer();
    doc.AddLayer(plain);
    inner->fTranslation.SetValue(10, PF_Vector3(1, 0, 0));
    plain->fTranslation.SetValue(5, PF_Vector3(1, 0, 0));
    doc.fCameraZoom.SetValue(10, 2.0f);
    auto* dialog = new ScaleKeysDlog(nullptr, &doc, plain);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        dialog->WholeDocumentBox()->SetValue(true, false, false);
        PF_Message whole(ScaleKeysDlog::kWholeDocument);
        dialog->HandleMessage(&whole);
        EXPECT_FALSE(dialog->ChannelBox(0)->IsEnabled());
        EXPECT_STREQ(dialog->StartField()->Value(), "1");
        dialog->EndField()->SetValue("10", false, false);
        dialog->NewEndField()->SetValue("20", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_TRUE(inner->fTranslation.HasKey(20));
    EXPECT_TRUE(plain->fTranslation.HasKey(10));
    EXPECT_TRUE(doc.fCameraZoom.HasKey(20));
}

// Ticking the whole-document box redraws the box alone: the field of the row
// below keeps its frame, because rows do not overlap.
TEST_F(ScaleKeysDlogTest, TickingTheWholeDocumentBoxLeavesTheFieldsBelowItDrawn)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    PF_Wnd window;
    auto* dialog = new ScaleKeysDlog(nullptr, &doc, layer);  // the window deletes it
    dialog->DoLayout();
    dialog->UpdateData(false);
    window.AddLayer(dialog);
    dialog->InitBackground();
    dialog->SetFocus(nullptr);  // the start field draws its unfocused look before and after
    const PF_Rect box = dialog->WholeDocumentBox()->LayerFrame();
    const PF_Rect field = dialog->StartField()->LayerFrame();
    const int left = std::max(box.left, field.left), right = std::min(box.right, field.right);
    ASSERT_LT(left, right) << "the box spans the field";
    const auto fieldTop = [&] {
        const PF_image& image = dialog->Image();
        return std::string(reinterpret_cast<const char*>(image.PixelAddress(left, field.top)),
                           static_cast<size_t>(right - left) * 4);
    };
    const std::string before = fieldTop();
    const PF_Point at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    window.OnMouseDown(at, 1, 0, nullptr);
    window.OnMouseUp(at, 1, 0, nullptr);
    ASSERT_TRUE(dialog->WholeDocumentBox()->Value());
    EXPECT_TRUE(fieldTop() == before) << "the box's redraw reached into the field";
}
