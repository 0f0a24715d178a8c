// The timeline in the document window on an X server, with real input: a
// click in its ruler takes the document to that frame, and a change the
// editor keys there shows as a key on the timeline; a key dragged with the
// real pointer moves in one undo step, a real Meta-drag scales selected keys
// where Meta stands for Option, after Undo and Redo, Edit > Copy copies
// the keys the timeline then shows selected, and a key drag held while a
// script deletes a layer on the timeline ends there.
#include "meshlayer.h"
#include "scriptinterface.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavolayer.h"
#include "zavowndtest.h"

#include <QCoreApplication>  // before the real-input helpers, which use them
#include <QEventLoop>

#include <vector>

#include "pf_realinput.h"

TEST_F(ZavoWndTest, AClickInTheTimelineRulerGoesToThatFrameAndAnEditThereIsKeyedThere)
{
    // The shipped pictures, as an installation has them: the timeline's
    // toolbar draws with the framework's own.
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    OpenWindow();
    Send(MainCommand::kWindowTimeline);  // Window > Timeline, as the start-up opens it
    Send(MainCommand::kFileNew);
    QWidget* content = Content(Window());
    ASSERT_TRUE(WaitFor([&] { return Exposed(content); }));
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(timeline->IsDocked());
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_EQ(doc->CurrentFrame(), 0);

    // The column of frame 24, halfway down the ruler, in window coordinates.
    int first = 0, last = 0;
    timeline->VisibleFrameRange(&first, &last);
    ASSERT_LE(first, 24);
    const PF_Rect frame = timeline->LayerFrame();
    const PF_Rect layer = Layer()->Frame();
    const int x = layer.left + frame.left + timeline->LabelWidth() + 1 + timeline->fFrameWidth * (24 - first + 1);
    const int y = layer.top + frame.top + timeline->fToolbarHeight + timeline->fRulerHeight / 2;
    ASSERT_TRUE(ClickAt(content->mapToGlobal(QPoint(x, y))));
    ASSERT_TRUE(WaitFor([&] { return doc->CurrentFrame() == 24; }));
    EXPECT_EQ(timeline->fCurFrame, 24);

    // What a tool does after moving the layer: the value keyed at the current
    // frame, then the document window told which kind of key was added.
    ZavoLayer* current = doc->SelLayer();
    ASSERT_NE(current, nullptr);
    current->fTranslation.SetValue(doc->CurrentFrame(), PF_Vector3(0.5f, 0.25f, 0.0f));
    timeline->UpdatePalette(false);
    Send(10000);
    bool keyed = false;
    for (int i = 0; i < timeline->RowCount(); ++i) {
        const TimelineChannelData* row = timeline->Row(i);
        if (row->ChannelID() == 10000 && row->fDimension == 0)
            keyed = row->fKeys.HasKey(24) && timeline->IsChannelVisible(i);
    }
    EXPECT_TRUE(keyed);
}

TEST_F(ZavoWndTest, AKeyDraggedWithTheRealPointerMovesAndUndoesInOneStep)
{
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    OpenWindow();
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kFileNew);
    QWidget* content = Content(Window());
    ASSERT_TRUE(WaitFor([&] { return Exposed(content); }));
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* layer = doc->SelLayer();
    ASSERT_NE(layer, nullptr);
    layer->fBlur.SetValue(10, 1.0f);
    layer->fBlur.SetValue(30, 3.0f);
    timeline->UpdatePalette(false);
    timeline->InitBackground();
    int row = -1;
    for (int i = 0; i < timeline->RowCount(); ++i) {
        if (timeline->Row(i)->ChannelID() == 10013 && timeline->IsChannelVisible(i))
            row = i;
    }
    ASSERT_GE(row, 0);
    int y = timeline->KeyframeRect().top;
    while (y < timeline->PF_View::Height() && timeline->PickChannel(PF_Point(timeline->LabelWidth() + 1, y)) != row)
        ++y;
    ASSERT_LT(y, timeline->PF_View::Height()) << "the blur row shows";
    int first = 0, last = 0;
    timeline->VisibleFrameRange(&first, &last);
    const PF_Rect frame = timeline->LayerFrame();
    const PF_Rect layerFrame = Layer()->Frame();
    const auto at = [&](int f) {
        return content->mapToGlobal(QPoint(layerFrame.left + frame.left + timeline->LabelWidth() + 1 +
                                               timeline->fFrameWidth * (f - first + 1),
                                           layerFrame.top + frame.top + y + 6));
    };
    const int steps = doc->fUndoCount;
    const QPoint from = at(10);
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    for (int f = 11; f <= 16; ++f) {
        const QPoint p = at(f);
        ASSERT_TRUE(Xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}));
        WaitFor([&] { return layer->fBlur.HasKey(f); });
    }
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(WaitFor([&] { return layer->fBlur.HasKey(16) && !layer->fBlur.HasKey(10); }));
    EXPECT_EQ(doc->fUndoCount, steps + 1);
    doc->Undo();
    ASSERT_NE(doc->SelLayer(), nullptr);
    EXPECT_TRUE(doc->SelLayer()->fBlur.HasKey(10));
    EXPECT_FALSE(doc->SelLayer()->fBlur.HasKey(16));
}

// Where the desktop takes Alt-drags for moving windows, the preference lets
// Meta stand for Option on the timeline: a Meta-drag of the last of the
// selected keys scales them about the first, as an Alt-drag does, instead of
// the secondary click the desktop makes of a Meta-press.
TEST_F(ZavoWndTest, WithMetaForOptionARealMetaDragOfSelectedKeysScalesThem)
{
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    OpenWindow();
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kFileNew);
    QWidget* content = Content(Window());
    ASSERT_TRUE(WaitFor([&] { return Exposed(content); }));
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* layer = doc->SelLayer();
    ASSERT_NE(layer, nullptr);
    layer->fBlur.SetValue(10, 1.0f);
    layer->fBlur.SetValue(30, 3.0f);
    timeline->UpdatePalette(false);
    timeline->InitBackground();
    timeline->SelectAllKeys();
    int row = -1;
    for (int i = 0; i < timeline->RowCount(); ++i) {
        if (timeline->Row(i)->ChannelID() == 10013 && timeline->IsChannelVisible(i))
            row = i;
    }
    ASSERT_GE(row, 0);
    int y = timeline->KeyframeRect().top;
    while (y < timeline->PF_View::Height() && timeline->PickChannel(PF_Point(timeline->LabelWidth() + 1, y)) != row)
        ++y;
    ASSERT_LT(y, timeline->PF_View::Height()) << "the blur row shows";
    int first = 0, last = 0;
    timeline->VisibleFrameRange(&first, &last);
    const PF_Rect frame = timeline->LayerFrame();
    const PF_Rect layerFrame = Layer()->Frame();
    const auto at = [&](int f) {
        return content->mapToGlobal(QPoint(layerFrame.left + frame.left + timeline->LabelWidth() + 1 +
                                               timeline->fFrameWidth * (f - first + 1),
                                           layerFrame.top + frame.top + y + 6));
    };
    PF_App::gApp->fPrefs.Set("TimelineMetaIsOption", true);
    const QPoint from = at(30);
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
    ASSERT_TRUE(Xdotool({"keydown", "super", "mousedown", "1"}));
    for (int f = 28; f >= 20; f -= 2) {
        const QPoint p = at(f);
        ASSERT_TRUE(Xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}));
    }
    ASSERT_TRUE(Xdotool({"mouseup", "1", "keyup", "super"}));
    const bool scaled = WaitFor([&] { return layer->fBlur.HasKey(20) && !layer->fBlur.HasKey(30); });
    PF_App::gApp->fPrefs.Remove("TimelineMetaIsOption");
    std::vector<int> keys;
    for (int k = 0; k < layer->fBlur.CountKeys(); ++k)
        keys.push_back(layer->fBlur.GetKeyWhen(k));
    EXPECT_TRUE(scaled);
    EXPECT_EQ(keys, (std::vector<int>{0, 7, 20}));
    EXPECT_FALSE(timeline->fPanning);
}

TEST_F(ZavoWndTest, KeysSelectedOnTheTimelineAfterUndoAndRedoAreTheOnesEditCopyCopies)
{
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    OpenWindow();
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kFileNew);
    QWidget* content = Content(Window());
    ASSERT_TRUE(WaitFor([&] { return Exposed(content); }));
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SelLayer()->fBlur.SetValue(10, 1.0f);
    doc->SelLayer()->fBlur.SetValue(30, 3.0f);
    timeline->UpdatePalette(false);
    timeline->InitBackground();
    int row = -1;
    for (int i = 0; i < timeline->RowCount(); ++i) {
        if (timeline->Row(i)->ChannelID() == 10013 && timeline->IsChannelVisible(i))
            row = i;
    }
    ASSERT_GE(row, 0);
    int y = timeline->KeyframeRect().top;
    while (y < timeline->PF_View::Height() && timeline->PickChannel(PF_Point(timeline->LabelWidth() + 1, y)) != row)
        ++y;
    ASSERT_LT(y, timeline->PF_View::Height()) << "the blur row shows";
    int first = 0, last = 0;
    timeline->VisibleFrameRange(&first, &last);
    const PF_Rect frame = timeline->LayerFrame();
    const PF_Rect layerFrame = Layer()->Frame();
    const auto at = [&](int f) {
        return content->mapToGlobal(QPoint(layerFrame.left + frame.left + timeline->LabelWidth() + 1 +
                                               timeline->fFrameWidth * (f - first + 1),
                                           layerFrame.top + frame.top + y + 6));
    };
    const auto pointer = [](const char* action, QPoint p) {
        return Xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}) &&
               Xdotool({action, "1"});
    };
    // The key at 10, clicked and dragged to 16: one undo step.
    ASSERT_TRUE(pointer("mousedown", at(10)));
    for (int f = 11; f <= 16; ++f) {
        ASSERT_TRUE(Xdotool({"mousemove", "--sync", QString::number(at(f).x()), QString::number(at(f).y())}));
        WaitFor([&] { return doc->SelLayer()->fBlur.HasKey(f); });
    }
    ASSERT_TRUE(pointer("mouseup", at(16)));
    ASSERT_TRUE(WaitFor([&] { return doc->SelLayer()->fBlur.HasKey(16) && !doc->SelLayer()->fBlur.HasKey(10); }));

    // Each row: the key clicked first (0 for none), the commands (a paste is
    // one step too), the one key then selected with its value, and where its
    // copy goes. A copy of nothing would leave the snapshot of the row before.
    const struct {
        const char* name;
        int click;
        std::vector<int> commands;
        int selected;
        float value;
        int pasteAt;
    } kCases[] = {
        {"redo of the drag", 0, {MainCommand::kEditUndo, MainCommand::kEditRedo}, 16, 1.0f, 50},
        {"undo of the paste and of the drag", 0, {MainCommand::kEditUndo, MainCommand::kEditUndo}, 10, 1.0f, 40},
        // The delete also ends the key selection, which the undo gives back.
        {"undo of a delete", 30, {MainCommand::kEditClear, MainCommand::kEditUndo}, 30, 3.0f, 60},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.click) {
            ASSERT_TRUE(ClickAt(at(c.click)));
            ASSERT_TRUE(WaitFor([&] { return doc->SelLayer()->fBlur.IsKeySelected(c.click); }));
        }
        for (int command : c.commands) {
            SendToLayer(command);
            QCoreApplication::processEvents();  // what the window does before the next shortcut
        }
        ZavoLayer* layer = doc->SelLayer();
        ASSERT_TRUE(layer->fBlur.HasKey(c.selected));
        ASSERT_TRUE(layer->fBlur.IsKeySelected(c.selected)) << "the step gives the key back selected";
        SendToLayer(MainCommand::kEditCopy);
        doc->SetCurFrame(c.pasteAt, false, kMuteHonoured);
        SendToLayer(MainCommand::kEditPaste);
        EXPECT_TRUE(doc->SelLayer()->fBlur.HasKey(c.pasteAt));
        EXPECT_FLOAT_EQ(doc->SelLayer()->fBlur.GetValue(c.pasteAt), c.value);
    }
}

// A script deleting a layer the timeline shows while a key drag is held (a
// menu script bound to a key, say): the timeline lets go of the layer at
// once, its rows rebuilt, and the drag ends where it was; the moves and the
// release of the real pointer that follow move nothing more.
TEST_F(ZavoWndTest, AKeyDragHeldWhileAScriptDeletesALayerOnTheTimelineEndsThere)
{
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    OpenWindow();
    Send(MainCommand::kWindowTimeline);
    Send(MainCommand::kFileNew);
    QWidget* content = Content(Window());
    ASSERT_TRUE(WaitFor([&] { return Exposed(content); }));
    auto* timeline = dynamic_cast<TimelineWnd*>(Window()->fTimelineWnd);
    ASSERT_NE(timeline, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoLayer* layer = doc->SelLayer();
    ASSERT_NE(layer, nullptr);
    auto* other = new MeshLayer;
    other->SetName("Deleted");
    doc->AddLayer(other);
    other->SetShownOnTimeline(true);
    layer->SetShownOnTimeline(true);
    doc->SetSelLayer(layer, false, true);
    layer->fBlur.SetValue(10, 1.0f);
    timeline->UpdatePalette(false);
    timeline->InitBackground();
    int row = -1;
    bool otherShown = false;
    for (int i = 0; i < timeline->RowCount(); ++i) {
        const TimelineChannelData* shown = timeline->Row(i);
        if (shown->ChannelID() == 10013 && shown->fOwner == layer && timeline->IsChannelVisible(i))
            row = i;
        otherShown = otherShown || timeline->Row(i)->fOwner == other;
    }
    ASSERT_GE(row, 0);
    ASSERT_TRUE(otherShown);
    int y = timeline->KeyframeRect().top;
    while (y < timeline->PF_View::Height() && timeline->PickChannel(PF_Point(timeline->LabelWidth() + 1, y)) != row)
        ++y;
    ASSERT_LT(y, timeline->PF_View::Height()) << "the blur row shows";
    int first = 0, last = 0;
    timeline->VisibleFrameRange(&first, &last);
    const PF_Rect frame = timeline->LayerFrame();
    const PF_Rect layerFrame = Layer()->Frame();
    const auto at = [&](int f) {
        return content->mapToGlobal(QPoint(layerFrame.left + frame.left + timeline->LabelWidth() + 1 +
                                               timeline->fFrameWidth * (f - first + 1),
                                           layerFrame.top + frame.top + y + 6));
    };
    const auto moveTo = [&](int f) {
        const QPoint p = at(f);
        return Xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    };
    ASSERT_TRUE(moveTo(10));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(moveTo(12));
    ASSERT_TRUE(WaitFor([&] { return layer->fBlur.HasKey(12); }));
    {
        ScriptInterface script(doc, nullptr);
        script.DeleteLayer(other);
    }
    bool held = false;
    for (int i = 0; i < timeline->RowCount(); ++i)
        held = held || timeline->Row(i)->fOwner == other;
    EXPECT_FALSE(held) << "a row of the deleted layer";
    ASSERT_TRUE(moveTo(16));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    // The frame under the pointer is the hovered one once the panel has
    // taken the move as a hover, or the release of a drag that went on.
    ASSERT_TRUE(WaitFor([&] { return timeline->fHoverFrame == 16; }));
    EXPECT_TRUE(layer->fBlur.HasKey(12));
    EXPECT_FALSE(layer->fBlur.HasKey(16));
    EXPECT_EQ(doc->CountLayers(), 1);
}
