// Inserting objects: a file's only layer going in at once or through the
// dialog, chosen layers stacked above the current layer, layers arriving late
// in the timeline, PSD layers becoming image layers (also with the negative
// layer count some writers use), unlinked styles and files that do not load.
#include "insertlayerdlog.h"

#include "filecommandservices.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layerpreview.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_documentformat.h"
#include "pf_listentry.h"
#include "pf_listview.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_psdlayeridentifier.h"
#include "pf_wnd.h"
#include "psd_builder.h"
#include "zavocommands.h"
#include "zavodoccontroller.h"
#include "zavodocpathresolver.h"
#include "zavolayer.h"
#include "zavorenderdocument.h"
#include "zavowndlifecycletest.h"


#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

// Every test starts with an open window and a new document whose top layer, "Current", is
// selected. A test writes a source file, queues its answer with AnswerDialog if the dialog will
// open, then calls Run and compares Stack() with fBase or with Above(...). The answer has to be
// queued before Run, because Run comes back only once the insertion has been made or given up.
// Tests that insert several times take the layers out again, so that fBase still holds for the
// next round.
class InsertLayerDlogTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture first, then the window, then the command that gives
        // the window a new document. CurrentDocument() is read only after that.
        ZavoWndLifeTest::SetUp();
        OpenWindow();
        Send(MainCommand::kFileNew);
        fDoc = Window()->CurrentDocument();
        // Type 1 is the mesh layer; the preview test casts such a layer to MeshLayer to draw in
        // it. The document takes over the pointer, so nothing here deletes it.
        auto* current = ZavoLayer::CreateLayer(1);
        current->SetName("Current");
        fDoc->AddLayer(current);
        fDoc->SetSelLayer(current, false, true);
        // Taken after "Current" went in, so fBase starts with "Current" and holds whatever a new
        // document brings below it.
        fBase = Stack();
    }
    // The stack as it was, with these names on top.
    std::vector<std::string> Above(std::vector<std::string> top) const
    {
        // `top` is a copy and can be extended in place. Above({"A", "B"}) gives A, B, Current and
        // then the rest of fBase, in the top-first order that Stack() uses.
        top.insert(top.end(), fBase.begin(), fBase.end());
        return top;
    }
    // The top layer taken out of the target, which hands it back, and out of
    // its drawing order; it is freed only after another layer became current.
    std::unique_ptr<ZavoLayer> TakeOutTop()
    {
        // Layers are indexed from the bottom up, so the topmost one is at CountLayers() - 1.
        ZavoLayer* top = fDoc->Layer(fDoc->CountLayers() - 1);
        EXPECT_TRUE(fDoc->Root()->RemoveLayer(top, true));
        fDoc->FullDepthSort();
        return std::unique_ptr<ZavoLayer>(top);
    }
    // Takes the two inserted layers out again; "Current" is current again.
    void RemoveTopTwo()
    {
        // Both layers are held until the function returns. The document's selection still points
        // at one of the inserted layers until SetSelLayer below moves it, so freeing either of
        // them earlier would leave the selection on a dead layer.
        const std::unique_ptr<ZavoLayer> first = TakeOutTop();
        const std::unique_ptr<ZavoLayer> second = TakeOutTop();
        fDoc->SetSelLayer(fDoc->Layer(fDoc->CountLayers() - 1), false, true);
        // A failed ASSERT here leaves this helper, not the calling test; the test goes on with its
        // next statement.
        ASSERT_EQ(Stack(), fBase);
    }
    // A legacy document whose top-level layers have these names, bottom first.
    std::string Source(const std::vector<std::string>& names, const char* styleName = nullptr)
    {
        // The document lives only for this call and frees its layers and style on return, so
        // whatever a test later finds in the target must have come through the file.
        ZavoDoc doc;
        for (const std::string& name : names) {
            ZavoLayer* layer = ZavoLayer::CreateLayer(1);
            layer->SetName(name.c_str());
            doc.AddLayer(layer);
        }
        if (styleName) {
            auto* style = new M_Style(0);
            style->fName = styleName;
            doc.AddStyle(style);
        }
        // The counter gives each call a file of its own, source0.orva, then source1.orva, so a
        // test that inserts in a loop does not read an earlier round's file.
        const std::string path = At("source" + std::to_string(fSources++) + ".orva");
        PF_String reason;
        // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_TRUE(ZavoRenderDocument::Get().Save(&doc, path.c_str(), 21, ZavoDoc::kLegacyVersion, false, &reason))
            << reason.Buffer();
        return path;
    }
    void Run(const std::string& path, int mode, bool pick = false)
    {
        // Starting from fresh options keeps `loaded`, `notPSD` and `result` of an earlier run from
        // passing for those of this one.
        fOptions = InsertLayerOptions();
        fOptions.path = path.c_str();
        fOptions.mode = mode;
        fOptions.pick = pick;
        // Picking answers with one layer, inserting may take several, so the two flags are set as
        // opposites here.
        fOptions.multiple = !pick;
        InsertLayerDlog::Run(Window(), fOptions);
    }
    // Answers the dialog through `act`, which ends it.
    static void AnswerDialog(std::function<void(InsertLayerDlog*)> act)
    {
        // The callback is handed over now and runs later, while the dialog is up inside Run. It
        // captures `act` by value because this function has returned by then. If `act` does not
        // press OK or Cancel, nothing ends the dialog.
        Answer(PF_ModalAnswer::Callback("dialog", [act](PF_ModalRun& run) {
            // The dialog is reached through the panel being run: the panel's content view knows
            // its window, and the dialog is the first layer of that window. Both casts are
            // unchecked, so they hold only while that structure does.
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            act(static_cast<InsertLayerDlog*>(window->LayerAt(0)));
        }));
    }
    static void Press(InsertLayerDlog* dialog, int what)
    {
        // The message goes straight to the dialog's handler, past any button, so pressing this way
        // works whether or not the matching button is enabled. Tests that care about that read
        // IsEnabled() themselves. The message lives on the stack and is handled before this
        // returns.
        PF_Message message(what);
        dialog->HandleMessage(&message);
    }
    // The target's top-level layer names, top first.
    std::vector<std::string> Stack() const
    {
        // Walks the indices downwards, so the result reads like a layer list, topmost first. Only
        // the top level is listed: the contents of a group do not show up.
        std::vector<std::string> names;
        for (int i = fDoc->CountLayers() - 1; i >= 0; --i)
            names.emplace_back(fDoc->Layer(i)->Name());
        return names;
    }
    ZavoDoc* fDoc = nullptr;
    // Input and output of the last Run: the insertion writes `loaded`, `notPSD` and `result` back
    // into it.
    InsertLayerOptions fOptions;
    std::vector<std::string> fBase;  // the target's stack before, top first
    int fSources = 0;
};

// No answer is queued here, so the insertion has to finish without opening the dialog. Mode 1
// differs from mode 0 in that the new layer is a referenced one.
TEST_F(InsertLayerDlogTest, AnOnlyLayerGoesInAtOnceInModesZeroAndOne)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Run(Source({"Only"}), mode);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        ASSERT_EQ(Stack(), Above({"Only"}));
        // An insertion leaves the new layer selected. Comparing it with the layer taken from the
        // top further down shows that the selected and the topmost layer are the same object.
        ZavoLayer* inserted = fDoc->SelLayer();
        EXPECT_STREQ(inserted->Name(), "Only");
        EXPECT_EQ(inserted->IsReferencedLayer(), mode == 1);
        EXPECT_TRUE(fOptions.loaded);
        EXPECT_TRUE(fOptions.notPSD);
        const std::unique_ptr<ZavoLayer> removed = TakeOutTop();
        ASSERT_EQ(removed.get(), inserted);
        // The selection moves back to "Current" before `removed` frees the inserted layer at the
        // end of the round; the next round then inserts above "Current" again.
        fDoc->SetSelLayer(fDoc->Layer(fDoc->CountLayers() - 1), false, true);
    }
}

TEST_F(InsertLayerDlogTest, TheDialogChecksAnOnlyLayerAndLeavesSeveralUnchecked)
{
    bool checked = false, okEnabled = false;
    // Widgets are read while the dialog exists, and the copies are compared after Run. Both flags
    // start as false, so a callback that never ran fails the test.
    AnswerDialog([&](InsertLayerDlog* dialog) {
        checked = dialog->EntryBox(0) && dialog->EntryBox(0)->Value();
        okEnabled = dialog->OKButton()->IsEnabled();
        Press(dialog, PF_Dialog::kCancel);
    });
    Run(Source({"Only"}), 2);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(Stack(), fBase);
    // Each flag starts as the opposite of what is expected below, so a dialog that never opened
    // cannot pass.
    struct {
        bool okAtFirst = true, okAfterCheckAll = false, okAfterUncheckAll = true, uncheckAfterUncheckAll = true;
        std::string previewed;
    } seen;
    AnswerDialog([&](InsertLayerDlog* dialog) {
        seen.okAtFirst = dialog->OKButton()->IsEnabled();
        if (dialog->Preview()->fLayer)
            seen.previewed = dialog->Preview()->fLayer->Name();
        // The order shows both directions: with nothing checked OK is off, checking all turns it
        // on, unchecking all turns it off again, and then there is nothing left to uncheck.
        Press(dialog, InsertLayerDlog::kCheckAll);
        seen.okAfterCheckAll = dialog->OKButton()->IsEnabled();
        Press(dialog, InsertLayerDlog::kUncheckAll);
        seen.okAfterUncheckAll = dialog->OKButton()->IsEnabled();
        seen.uncheckAfterUncheckAll = dialog->UncheckAllButton()->IsEnabled();
        Press(dialog, PF_Dialog::kCancel);
    });
    Run(Source({"B", "A"}), 2);
    EXPECT_FALSE(seen.okAtFirst);
    EXPECT_EQ(seen.previewed, "A") << "the topmost layer shows first";
    EXPECT_TRUE(seen.okAfterCheckAll);
    EXPECT_FALSE(seen.okAfterUncheckAll);
    EXPECT_FALSE(seen.uncheckAfterUncheckAll);
}

// The preview shows the source's frame, proportioned as it is: a layer near a
// corner of its document is seen there, on the document's background.
TEST_F(InsertLayerDlogTest, ThePreviewShowsTheLayerWhereItStandsInItsDocument)
{
    // Two colours that differ in red and in blue, so the layer's fill cannot be taken for the
    // background.
    constexpr rgb_color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};
    ZavoDoc doc;
    doc.SetShape(400, 200);
    doc.SetBackCol(kBlue);
    doc.AddLayer(ZavoLayer::CreateLayer(1));
    auto* corner = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(1));
    corner->SetName("Corner");
    // Added second, so it is the topmost layer, at index 1. The dialog previews the topmost layer
    // first, which is why the callback expects Layer(1).
    doc.AddLayer(corner);
    // A filled square of half size 0.2 around (-1.5, 0.75), near the frame's top left.
    M_Mesh* mesh = corner->Mesh();
    // The fifth point repeats the first one. Welding the last point onto point 0 below turns the
    // open line into a closed outline with four segments.
    const PF_Vector2 corners[] = {{-1.7f, 0.55f}, {-1.3f, 0.55f}, {-1.3f, 0.95f}, {-1.7f, 0.95f}, {-1.7f, 0.55f}};
    PF_Vector2 first = corners[0];
    mesh->AddLonePoint(first, 0);
    for (int i = 1; i < 5; ++i) {
        PF_Vector2 p = corners[i];
        mesh->AppendPoint(p, 0);
    }
    ASSERT_TRUE(mesh->WeldPoints(mesh->CountPoints() - 1, 0, 0));
    // Zero curvature keeps the four sides straight, so the shape is a square and not a rounded
    // blob.
    for (int i = 0; i < mesh->CountPoints(); ++i)
        mesh->Point(i)->SetCurvature(0, 0);
    auto* shape = new M_Shape(0);
    // Edges are named by curve and segment. The mesh has one curve, number 0, and all its segments
    // go into the shape.
    for (int s = 0; s < mesh->Curve(0)->CountSegments(); ++s)
        shape->AddEdge(0, s);
    // Filled and without an outline, so a pixel inside the square can only have the fill colour.
    shape->fHasFill = true;
    shape->fHasOutline = false;
    shape->fMyStyle.fFillCol.SetValue(0, kRed);
    mesh->AddShape(shape);
    const std::string path = At("corner.orva");
    PF_String reason;
    ASSERT_TRUE(ZavoRenderDocument::Get().Save(&doc, path.c_str(), 21, ZavoDoc::kLegacyVersion, false, &reason))
        << reason.Buffer();

    // A pixel takes four bytes, and the colour is read from bytes 1 to 3; byte 0 is skipped. The
    // row number is widened before the multiplication, so the offset into a large image is not
    // computed in int.
    const auto colourAt = [](const PF_image& image, int x, int y) {
        const uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + x * 4;
        return rgb_color{p[1], p[2], p[3], 255};
    };
    const auto same = [](rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    bool drawnApart = false, shown = false, squareAtItsPlace = false, centreEmpty = false;
    // The locals set in here outlive the dialog because Run returns before they are read. They
    // start as false, so the checks fail if the dialog does not open.
    AnswerDialog([&](InsertLayerDlog* dialog) {
        LayerPreview* preview = dialog->Preview();
        // The layer is drawn on the worker; the dialog's main loop picks the picture up.
        drawnApart = preview->Rendering();
        PF_Wnd* window = preview->Layer()->Window();
        // The callback holds up the dialog's own loop, so it ticks the window's timers by hand
        // until the finished picture has been taken over. Without the ticks Rendering() would stay
        // true and this would not end.
        while (preview->Rendering()) {
            // The loop goes over a copy of the timer list, so a tick that starts or stops a timer
            // cannot invalidate the iteration.
            const std::vector<PF_WndTimer> timers = window->Timers();
            for (const PF_WndTimer& timer : timers)
                window->TimerTick(timer.fID);
            std::this_thread::yield();
        }
        // The 400 x 200 document is previewed at 512 pixels high, so 512 * 400 / 200 = 1024 wide.
        // The size is checked before any pixel is read, which keeps the two samples below inside
        // the image.
        const PF_image* image = preview->ViewImage();
        shown = preview->fLayer == preview->fDoc->Layer(1) && image && image->fPixels &&
                image->fWidth == 1024 && image->fHeight == 512;
        if (shown) {
            // At 512 pixels for two units of height, one unit is 256 pixels, with the origin at
            // (512, 256). The square's centre (-1.5, 0.75) lands at x = 512 - 384 = 128 and y =
            // 256 - 192 = 64. The second sample is the frame's centre, where a preview fitted to
            // the layer alone would show the square.
            squareAtItsPlace = same(colourAt(*image, 128, 64), kRed);
            centreEmpty = same(colourAt(*image, 512, 256), kBlue);
        }
        Press(dialog, PF_Dialog::kCancel);
    });
    Run(path, 2);
    EXPECT_TRUE(drawnApart);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(squareAtItsPlace);
    EXPECT_TRUE(centreEmpty);
}

// Frame 1 is the plain case with nothing to shift. Frame 10 needs the layers hidden before that
// frame and moved in time so that it becomes their first one.
TEST_F(InsertLayerDlogTest, ChosenLayersStackAboveTheCurrentLayerAndShowFromTheCurrentFrame)
{
    for (const int frame : {1, 10}) {
        SCOPED_TRACE(frame);
        fDoc->SetCurFrame(frame, true, kMuteHonoured);
        AnswerDialog([](InsertLayerDlog* dialog) {
            Press(dialog, InsertLayerDlog::kCheckAll);
            Press(dialog, PF_Dialog::kOK);
        });
        // Names are given bottom first, so "A" is the source's top layer and stays above "B" in
        // the target. The selection ends on "B", the lower of the two.
        Run(Source({"B", "A"}), 2);
        EXPECT_EQ(Stack(), Above({"A", "B"}));
        EXPECT_STREQ(fDoc->SelLayer()->Name(), "B");
        for (int i = fDoc->CountLayers() - 1; i >= fDoc->CountLayers() - 2; --i) {
            ZavoLayer* layer = fDoc->Layer(i);
            if (frame == 1) {
                EXPECT_EQ(layer->fVisibility.CountKeys(), 1) << "only the default key";
                EXPECT_EQ(layer->TimingOffset(), 0);
            } else {
                // The layer's own frame 1 falls on document frame 10, which takes an offset of 1 -
                // 10 = -9. Its visibility is off at its frame 0 and on from frame 1.
                EXPECT_FALSE(layer->fVisibility.GetValue(0));
                EXPECT_TRUE(layer->fVisibility.GetValue(1));
                EXPECT_EQ(layer->TimingOffset(), -9);
            }
        }
        // Each inserted layer has a UUID of its own.
        EXPECT_STRNE(fDoc->Layer(fDoc->CountLayers() - 1)->UUID(), fDoc->Layer(fDoc->CountLayers() - 2)->UUID());
        RemoveTopTwo();
    }
}

// A layer inserted into a group shifted in time still shows from the
// document's current frame on, as its first frame.
TEST_F(InsertLayerDlogTest, ALayerInsertedIntoAShiftedGroupShowsFromTheCurrentFrame)
{
    // With groups inside each other the shifts add up: -7 and 3 make -4, so document frame 10 is
    // frame 6 in the inner group. Counting only the nearest group, or none, would put the layer's
    // first frame elsewhere.
    const struct {
        const char* name;
        std::vector<int> offsets;  // outermost group first
    } kCases[] = {
        {"group running ahead", {4}},
        {"group running behind", {-4}},
        {"groups inside each other", {-7, 3}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        GroupLayer* outer = nullptr;
        GroupLayer* inner = nullptr;
        // Builds the chain from the outside in: `outer` keeps the first group for the clean-up,
        // `inner` moves on to the newest one, which will hold the layers.
        for (const int offset : c.offsets) {
            auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
            group->fTimingOffset = offset;
            if (inner)
                inner->AddLayer(group);
            else
                fDoc->AddLayer(group);
            outer = outer ? outer : group;
            inner = group;
        }
        // A selected layer inside the innermost group makes that group the place of insertion,
        // which the Parent() check confirms.
        ZavoLayer* there = ZavoLayer::CreateLayer(1);
        inner->AddLayer(there);
        fDoc->SetSelLayer(there, false, true);
        fDoc->SetCurFrame(10, true, kMuteHonoured);
        Run(Source({"Late"}), 0);
        ZavoLayer* late = fDoc->SelLayer();
        ASSERT_STREQ(late->Name(), "Late");
        ASSERT_EQ(late->Parent(), inner);
        EXPECT_EQ(late->CurFrame(), 1);
        // `value` is what the layer has at the frame the document stands on, so the document is
        // moved to the frame before and back again to see both sides of the first visible frame.
        fDoc->SetCurFrame(9, true, kMuteHonoured);
        EXPECT_FALSE(late->fVisibility.value);
        fDoc->SetCurFrame(10, true, kMuteHonoured);
        EXPECT_TRUE(late->fVisibility.value);
        // The outermost group is the only thing this round added at the top level. Taking it out
        // removes the inner groups, "there" and "Late" with it, and freeing it waits until the
        // selection has left them.
        ASSERT_EQ(fDoc->Layer(fDoc->CountLayers() - 1), outer);
        const std::unique_ptr<ZavoLayer> taken = TakeOutTop();
        fDoc->SetSelLayer(fDoc->Layer(fDoc->CountLayers() - 1), false, true);
        ASSERT_EQ(Stack(), fBase);
    }
}

// A document nests its layers at most 1000 levels deep: layers whose groups
// would take it past that, which no save could store, are refused with the
// reason, and the document stays as it was.
TEST_F(InsertLayerDlogTest, LayersThatWouldNestTooDeepAreRefused)
{
    // The target's group is level 1, so a chain inserted beside "there" starts at level 2. A chain
    // of 999 groups then reaches level 1000 and just fits; one of 1000 would reach 1001. Both
    // sources are within the limit on their own, so both can be saved.
    auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    fDoc->AddLayer(group);
    ZavoLayer* there = ZavoLayer::CreateLayer(1);
    group->AddLayer(there);
    const struct {
        int depth;  // of the source's chain of groups, beside a layer one level down
        bool inserted;
    } kCases[] = {{999, true}, {1000, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.depth);
        fDoc->SetSelLayer(there, false, true);
        ZavoDoc source;
        auto* chain = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        chain->SetName("Chain");
        source.AddLayer(chain);
        // The loop hangs one new group into the last until the newest stands at level `depth`,
        // then ends through a null `inner`. The chain's first group counts as level 1, so a depth
        // of 1 would need no further group and skips the loop.
        for (GroupLayer* inner = chain; inner && c.depth > 1;) {
            auto* next = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
            inner->AddLayer(next);
            inner = ZavoDoc::LevelOf(*next) < static_cast<size_t>(c.depth) ? next : nullptr;
        }
        const std::string path = At("chain" + std::to_string(c.depth) + ".zavo");
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&source, path.c_str(), 1, 1040, false, &reason)) << reason.Buffer();
        // Emptied before each run, so the alerts counted below belong to this insertion alone.
        gAlerts.clear();
        Run(path, 0);
        ASSERT_EQ(group->CountLayers(), c.inserted ? 2 : 1);
        if (!c.inserted) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0].fMessage, "The layers could not be inserted.");
            EXPECT_EQ(gAlerts[0].fExplanation, "A document holds at most 20000 layers, nested at most 1000 levels deep.");
            // A refusal leaves the selection alone as well as the group, which still has its one
            // layer.
            EXPECT_EQ(fDoc->SelLayer(), there);
            continue;
        }
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_TRUE(fDoc->ReasonAFileWouldNotReopen(false).IsEmpty());
        ZavoLayer* inserted = fDoc->SelLayer();
        ASSERT_STREQ(inserted->Name(), "Chain");
        // The chain lies in a group, where TakeOutTop does not reach, so the same steps are done
        // by hand: select another layer, take the chain out, rebuild the drawing order, then free
        // it. Left in place, it would spoil the layer count expected in the next case.
        fDoc->SetSelLayer(there, false, true);
        ASSERT_TRUE(group->RemoveLayer(inserted, true));
        fDoc->FullDepthSort();
        delete inserted;
    }
}

// The list names each layer as the layers panel does: a note by its text.
TEST_F(InsertLayerDlogTest, ANoteIsListedByItsText)
{
    ZavoDoc source;
    source.AddLayer(ZavoLayer::CreateLayer(1));
    source.Layer(0)->SetName("Plain");
    // The note has a name and a text, and they differ, so the label shows which of the two the
    // list took.
    auto* note = static_cast<NoteLayer*>(ZavoLayer::CreateLayer(LT_NOTE));
    note->SetName("Own");
    note->SetNoteText("Reminder");
    source.AddLayer(note);
    const std::string path = At("notes.orva");
    PF_String reason;
    ASSERT_TRUE(ZavoRenderDocument::Get().Save(&source, path.c_str(), 21, ZavoDoc::kLegacyVersion, false, &reason))
        << reason.Buffer();
    std::vector<std::string> labels;
    AnswerDialog([&](InsertLayerDlog* dialog) {
        // EntryBox gives null past the last entry, which ends the loop. Entries are listed top
        // first, so the note, added last, comes before "Plain".
        for (int i = 0; dialog->EntryBox(i); ++i)
            labels.emplace_back(dialog->EntryBox(i)->Label().Buffer());
        Press(dialog, PF_Dialog::kCancel);
    });
    Run(path, 2);
    EXPECT_EQ(labels, (std::vector<std::string>{"Reminder", "Plain"}));
}

// Runs the same two-layer picture with a positive and with a negative layer count; both must give
// the same layers.
TEST_F(InsertLayerDlogTest, PsdLayersArriveAsImageLayersNamingTheFileAndTheLayer)
{
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative);
        PsdBuilder psd;
        psd.negativeCount = negative;
        for (const char* name : {"Sky", "Tree"}) {
            // A layer of 4 x 4 pixels needs 16 bytes in each of its four channels, so the data has
            // to grow with the rectangle if that is changed.
            PsdLayerSpec layer;
            layer.name = name;
            layer.right = 4;
            layer.bottom = 4;
            for (int16_t id : {-1, 0, 1, 2})
                layer.channels.push_back({id, std::vector<uint8_t>(16, 128), 0});
            layer.layerID = name[0] == 'S' ? 7 : 9;
            psd.layers.push_back(layer);
        }
        const std::string path = At(negative ? "negative.psd" : "layers.psd");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its time is set back.
        std::ofstream(path, std::ios::binary) << psd.Bytes();
        // A file written moments ago is waited for until its writer is surely done.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        bool referenceBox = true;
        AnswerDialog([&](InsertLayerDlog* dialog) {
            referenceBox = dialog->ReferenceBox() != nullptr;
            Press(dialog, InsertLayerDlog::kCheckAll);
            Press(dialog, PF_Dialog::kOK);
        });
        Run(path, 2);
        EXPECT_FALSE(referenceBox);
        EXPECT_FALSE(fOptions.notPSD);
        // Checked with ASSERT because the loop below indexes the two topmost layers. "Tree" was
        // added last and is therefore on top.
        ASSERT_EQ(fDoc->CountLayers(), static_cast<int>(fBase.size()) + 2);
        const char* kNames[] = {"Tree", "Sky"};
        for (int i = 0; i < 2; ++i) {
            // The cast fails if a layer arrived as some other type. The path tells which file the
            // picture comes from, and the identifier tells which layer in it, so both are needed
            // to find the pixels again.
            auto* layer = dynamic_cast<ImageLayer*>(fDoc->Layer(fDoc->CountLayers() - 1 - i));
            ASSERT_NE(layer, nullptr);
            EXPECT_STREQ(layer->DisplayName().Buffer(), kNames[i]);
            EXPECT_EQ(layer->SourceImage(), PF_Path(path.c_str()));
            EXPECT_NE(std::string(layer->fPSDLayerIdentifier.Buffer()).find(kNames[i]), std::string::npos)
                << layer->fPSDLayerIdentifier.Buffer();
        }
        RemoveTopTwo();
    }
}

// A project keeps its pictures relative to the user's path sources; its
// layers brought in find them there, as the project does when opened.
TEST_F(InsertLayerDlogTest, InsertedLayersFindTheirPicturesThroughThePathSources)
{
    // The project is saved with `art` among its path sources, and the same source is given to the
    // application for the insertion. The inserted layer must come out with the full path of the
    // picture.
    const std::string art = At("art");
    fs::create_directories(art);
    const std::string picture = art + "/pic.png";
    std::ofstream(picture) << "not read here";
    const std::string project = At("pictured.zavoproj");
    {
        ZavoDoc source;
        source.fPathSources.addSource(art.c_str(), ZavoDocPathResolver::kCustom, "Art");
        auto* image = new ImageLayer;
        image->SetName("Picture");
        image->SetSourceImage(picture.c_str());
        source.AddLayer(image);
        ASSERT_EQ(source.Save(project.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr, 0,
                              true, false),
                  0);
    }
    // The controller is shared by the whole process, so the source is there only for the one
    // insertion. It is removed before the first ASSERT, which could otherwise leave the test early
    // and leak the source into later tests.
    ZavoDocPathResolver& sources = ZavoDocController::sharedController()->fPathResolver;
    sources.addSource(art.c_str(), ZavoDocPathResolver::kCustom, "Art");
    Run(project, 0);
    sources.removeSource(art.c_str(), ZavoDocPathResolver::kCustom, "Art");
    auto* inserted = dynamic_cast<ImageLayer*>(fDoc->SelLayer());
    ASSERT_NE(inserted, nullptr);
    EXPECT_STREQ(inserted->SourceImage().Buffer(), picture.c_str());
    const std::unique_ptr<ZavoLayer> removed = TakeOutTop();
    fDoc->SetSelLayer(fDoc->Layer(fDoc->CountLayers() - 1), false, true);
}

// Pick mode reads the file and answers in `result`; the target keeps its layer count in all the
// runs below.
TEST_F(InsertLayerDlogTest, PickModeAnswersTheChosenPsdLayersIdentifier)
{
    PsdBuilder psd;
    PsdLayerSpec layer;
    layer.name = "Only";
    layer.right = 2;
    layer.bottom = 2;
    for (int16_t id : {-1, 0, 1, 2})
        layer.channels.push_back({id, std::vector<uint8_t>(4, 10), 0});
    layer.layerID = 5;
    psd.layers.push_back(layer);
    const std::string path = At("pick.psd");
    std::ofstream(path, std::ios::binary) << psd.Bytes();
    const int layersBefore = fDoc->CountLayers();
    bool okEnabled = false;
    AnswerDialog([&](InsertLayerDlog* dialog) {
        okEnabled = dialog->OKButton()->IsEnabled();
        Press(dialog, PF_Dialog::kOK);
    });
    Run(path, 2, true);
    EXPECT_TRUE(okEnabled) << "the only layer is the choice";
    EXPECT_EQ(fDoc->CountLayers(), layersBefore);
    EXPECT_FALSE(fOptions.result.IsEmpty());
    EXPECT_NE(std::string(fOptions.result.Buffer()).find("Only"), std::string::npos) << fOptions.result.Buffer();
    // The layer settings dialog picks without a document window.
    InsertLayerOptions alone;
    // These options are separate from fOptions, so the answer of the first run is still there to
    // compare with. The same choice must give the same identifier with and without a window.
    alone.path = path.c_str();
    alone.pick = true;
    alone.multiple = false;
    AnswerDialog([](InsertLayerDlog* dialog) { Press(dialog, PF_Dialog::kOK); });
    InsertLayerDlog::Run(nullptr, alone);
    EXPECT_EQ(alone.result, fOptions.result);
    EXPECT_EQ(fDoc->CountLayers(), layersBefore);
    // Modes 0 and 1 pick a file's only layer without asking.
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // No answer is queued for these runs, so they must get to the identifier without a dialog.
        Run(path, mode, true);
        EXPECT_EQ(fOptions.result, alone.result);
        EXPECT_EQ(fDoc->CountLayers(), layersBefore);
    }
}

// The dialog is cancelled here: the test looks at whether unlinking is offered and already
// checked, and at the target's style count staying the same after a cancel.
TEST_F(InsertLayerDlogTest, UnlinkingGivesTheCopiedStylesNewNames)
{
    auto* style = new M_Style(0);
    style->fName = "Shared";
    style->fLineWidth = 5.0f;
    fDoc->AddStyle(style);
    const int stylesBefore = fDoc->CountStyles();
    bool unlinkShown = false, unlinkChecked = false;
    AnswerDialog([&](InsertLayerDlog* dialog) {
        // UnlinkBox() is null when the dialog does not offer unlinking, so its value is read only
        // after that check.
        unlinkShown = dialog->UnlinkBox() != nullptr;
        unlinkChecked = unlinkShown && dialog->UnlinkBox()->Value();
        Press(dialog, PF_Dialog::kCancel);
    });
    Run(Source({"Styled"}, "Shared"), 2);
    EXPECT_TRUE(unlinkShown);
    EXPECT_TRUE(unlinkChecked) << "the namesakes differ";
    EXPECT_EQ(fDoc->CountStyles(), stylesBefore);
}

// The unlink box is offered only when a source style shares its name with a
// target style, and starts checked only when such a pair differs.
TEST_F(InsertLayerDlogTest, TheUnlinkBoxShowsForNamesakesCheckedWhenTheyDiffer)
{
    auto* mine = new M_Style(0);
    mine->fName = "Shared";
    fDoc->AddStyle(mine);
    // A new style's own line width is also what Source() writes, so this width makes the two
    // namesakes equal, and 4 more makes them differ.
    const float sameWidth = mine->fLineWidth;
    const struct {
        const char* sourceStyle;
        float targetWidth;
        bool shown, checked;
    } kCases[] = {
        {"Other", sameWidth, false, false},
        {"Shared", sameWidth, true, false},
        {"Shared", sameWidth + 4.0f, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sourceStyle) + " " + std::to_string(c.targetWidth));
        mine->fLineWidth = c.targetWidth;
        // Both start as the opposite of this case's expectation, so a dialog that never opened
        // fails instead of passing on a default.
        bool shown = !c.shown, checked = !c.checked;
        AnswerDialog([&](InsertLayerDlog* dialog) {
            shown = dialog->UnlinkBox() != nullptr;
            checked = shown && dialog->UnlinkBox()->Value();
            Press(dialog, PF_Dialog::kCancel);
        });
        Run(Source({"Styled"}, c.sourceStyle), 2);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(Stack(), fBase);
    }
}

// Only the JSON-based extensions name JSON documents: a file under any other
// name is read as a legacy text document.
TEST_F(InsertLayerDlogTest, AFileUnderAnotherExtensionIsReadAsALegacyDocument)
{
    const std::string path = At("scene.layers");
    // Renaming keeps the bytes Source() wrote, so the extension is the only thing that changed.
    fs::rename(Source({"Only"}), path);
    gAlerts.clear();
    Run(path, 0);
    // The streamed text is evaluated only when the check fails, that is, when there is an alert to
    // take it from; front() is not called on an empty list.
    EXPECT_TRUE(gAlerts.empty()) << gAlerts.front().fDetail;
    EXPECT_EQ(Stack(), Above({"Only"}));
}

// A big document takes seconds to read: it is read on a worker while a
// progress dialog names it, and the main loop is served meanwhile.
TEST_F(InsertLayerDlogTest, TheDocumentIsReadBehindAProgressDialog)
{
    const std::string path = Source({"Only"});
    // The helper runs the insertion and returns the text the progress dialog showed meanwhile. It
    // names the file without its folders.
    EXPECT_EQ(ProgressMessageDuring([&] { Run(path, 0); }), "Reading: " + fs::path(path).filename().string());
    EXPECT_EQ(Stack(), Above({"Only"}));
}

// A FIFO or a folder where a file is expected is refused at once, without
// waiting for a writer; files cut short fail to load.
TEST_F(InsertLayerDlogTest, FilesThatDoNotLoadAreReportedAndChangeNothing)
{
    Write(At("broken.orva"), "this is no document");
    Write(At("empty.zavo"), "");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here: a loader that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(At("pipe.orva").c_str(), 0600), 0);
    fs::create_directory(At("folder.zavo"));
    // Copies the first `kept` bytes of a good file. The ASSERT makes sure something is really
    // missing, since a file kept whole would load and test nothing.
    const auto cutShort = [&](const std::string& whole, const std::string& part, size_t kept) {
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_LT(kept, bytes.size());
        Write(part, bytes.substr(0, kept));
    };
    {
        ZavoDoc whole;
        whole.AddLayer(ZavoLayer::CreateLayer(1));
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&whole, At("whole.zavo").c_str(), 1, 1040, false, &reason));
        cutShort(At("whole.zavo"), At("cut.zavo"), 100);
        PsdBuilder psd;
        PsdLayerSpec layer;
        layer.right = layer.bottom = 4;
        for (int16_t id : {-1, 0, 1, 2})
            layer.channels.push_back({id, std::vector<uint8_t>(16, 128), 0});
        psd.layers = {layer, layer};
        // The temporary stream is closed by the end of this statement, so cutShort reads the
        // complete file.
        std::ofstream(At("whole.psd"), std::ios::binary) << psd.Bytes();
        // Inside the first layer record.
        cutShort(At("whole.psd"), At("cut.psd"), 60);
    }
    const struct {
        std::string path;
        const char* message;
    } kFiles[] = {{At("missing.orva"), "Could not open file."}, {At("broken.orva"), "Could not open file."},
                  {At("empty.zavo"), "Could not open file."},   {At("pipe.orva"), "Could not open file."},
                  {At("folder.zavo"), "Could not open file."},  {At("cut.zavo"), "Could not open file."},
                  {At("cut.psd"), "Could not open file."}};
    // Each file must give exactly one alert and leave the stack alone. Mode 0 is used, so no
    // dialog answer is needed.
    for (const auto& entry : kFiles) {
        SCOPED_TRACE(entry.path);
        gAlerts.clear();
        Run(entry.path, 0);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].fMessage, entry.message);
        EXPECT_EQ(Stack(), fBase);
        EXPECT_FALSE(fOptions.loaded);
    }
    // The alerts are emptied at the start of each round, so this one belongs to the last entry,
    // the cut PSD file.
    EXPECT_EQ(gAlerts[0].fExplanation, "Error details:");
}

// A source style whose namesake in the target differs arrives, unlinked,
// under a new UUID name, and the inserted shape follows it.
TEST_F(InsertLayerDlogTest, UnlinkedStylesArriveUnderNewUUIDs)
{
    // Width 5 here and 9 in the source make the namesakes differ, which is what checks the unlink
    // box. The two values also tell afterwards which style is which.
    auto* mine = new M_Style(0);
    mine->fName = "Shared";
    mine->fLineWidth = 5.0f;
    fDoc->AddStyle(mine);
    const std::string path = At("styled.orva");
    {
        ZavoDoc source;
        auto* style = new M_Style(0);
        style->fName = "Shared";
        style->fLineWidth = 9.0f;
        source.AddStyle(style);
        auto* layer = new MeshLayer;
        layer->SetName("Styled");
        M_Mesh& mesh = layer->fMesh;
        // Three points at (0, 0), (1, 1) and (2, 0) make a triangle. The points are handed to the
        // mesh first, since the curve is then built from the mesh's own points. Being closed, it
        // has a third segment from the last point back to the first, hence three edges in the
        // shape.
        for (int p = 0; p < 3; ++p) {
            auto* point = new M_Point(0);
            point->SetPos(PF_Vector2(static_cast<float>(p), p == 1 ? 1.0f : 0.0f), 0);
            mesh.TakePoint(point);
        }
        auto* curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = true;
        for (int p = 0; p < 3; ++p)
            curve->AddPoint(mesh.Point(p), curve->CountPoints(), 0);
        auto* shape = new M_Shape(0);
        for (int e = 0; e < 3; ++e)
            shape->AddEdge(0, e);
        // The shape names its style and points at it; both are set so that they agree when the
        // file is written.
        shape->fInheritedStyleName = style->fName;
        shape->fInheritedStyle = style;
        mesh.AddShape(shape);
        source.AddLayer(layer);
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&source, path.c_str(), 21, ZavoDoc::kLegacyVersion, false, &reason))
            << reason.Buffer();
    }
    bool unlinkChecked = false;
    AnswerDialog([&](InsertLayerDlog* dialog) {
        unlinkChecked = dialog->UnlinkBox() && dialog->UnlinkBox()->Value();
        // OK can be pressed straight away, because the only layer of a source starts out checked.
        Press(dialog, PF_Dialog::kOK);
    });
    Run(path, 2);
    EXPECT_TRUE(unlinkChecked);
    // The target's own style and the copy. The copy was added after it, so it is at index 1.
    ASSERT_EQ(fDoc->CountStyles(), 2);
    EXPECT_FLOAT_EQ(fDoc->Style("Shared")->fLineWidth, 5.0f) << "the target's own style is left alone";
    M_Style* copied = fDoc->Style(1);
    const std::string name = copied->fName.Buffer();
    // A UUID in text form is 32 hexadecimal digits and 4 hyphens, 36 characters.
    EXPECT_EQ(name.size(), 36u) << name;
    EXPECT_EQ(std::count(name.begin(), name.end(), '-'), 4) << name;
    EXPECT_FLOAT_EQ(copied->fLineWidth, 9.0f);
    auto* inserted = dynamic_cast<MeshLayer*>(fDoc->SelLayer());
    ASSERT_NE(inserted, nullptr);
    ASSERT_EQ(inserted->fMesh.CountShapes(), 1);
    // Compares pointers: the shape must follow the copy itself. Had it been joined by the old
    // name, it would have ended at the target's "Shared" with width 5.
    EXPECT_EQ(inserted->fMesh.Shape(0)->fInheritedStyle, copied);
}

// The preview keeps the source's proportions at 512 pixels high, within
// bounds: a picture thousands of times wider than high would otherwise ask
// for a window no screen or memory holds.
TEST_F(InsertLayerDlogTest, ThePreviewTakesTheSourcesProportionsWithinBounds)
{
    // The width is 512 * width / height, held between 128 and 1536. 32 x 18 gives 910.2 and so
    // 910; 30000 x 1 would ask for 15360000 and gets 1536; 1 x 30000 would come to 0 and gets 128.
    const struct {
        uint32_t width, height;
        int previewWidth;
    } kSources[] = {{16, 16, 512}, {32, 18, 910}, {30000, 1, 1536}, {1, 30000, 128}};
    for (const auto& source : kSources) {
        SCOPED_TRACE(std::to_string(source.width) + " x " + std::to_string(source.height));
        PsdBuilder psd;
        psd.width = source.width;
        psd.height = source.height;
        PsdLayerSpec layer;
        // The layers stay at one pixel whatever the picture's size, so the proportions can only
        // come from the picture itself. There are two layers, and the dialog is cancelled after
        // measuring.
        layer.right = layer.bottom = 1;
        for (int16_t id : {-1, 0, 1, 2})
            layer.channels.push_back({id, std::vector<uint8_t>(1, 128), 0});
        psd.layers = {layer, layer};
        const std::string path = At("source.psd");
        std::ofstream(path, std::ios::binary) << psd.Bytes();
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        int previewWidth = -1, previewHeight = -1;
        AnswerDialog([&](InsertLayerDlog* dialog) {
            previewWidth = dialog->Preview()->Width();
            previewHeight = dialog->Preview()->Height();
            Press(dialog, PF_Dialog::kCancel);
        });
        Run(path, 2);
        EXPECT_EQ(previewWidth, source.previewWidth);
        EXPECT_EQ(previewHeight, 512);
        EXPECT_EQ(Stack(), fBase);
    }
}

// A document's preview is held to the same bounds: one a pixel high does not
// make a window a million pixels wide, nor one a pixel wide an empty one.
TEST_F(InsertLayerDlogTest, ADocumentsPreviewKeepsItsShapeWithinBounds)
{
    // Same rule as for pictures: 400 x 200 gives 512 * 2 = 1024, 1920 x 1080 gives 910.2 and so
    // 910, and the two extreme shapes stop at 1536 and 128.
    const struct {
        int width, height, previewWidth;
    } cases[] = {{400, 200, 1024}, {32768, 1, 1536}, {1, 32768, 128}, {1920, 1080, 910}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ZavoDoc doc;
        doc.SetShape(c.width, c.height);
        doc.AddLayer(ZavoLayer::CreateLayer(1));
        const std::string path = At("shaped.orva");
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&doc, path.c_str(), 21, ZavoDoc::kLegacyVersion, false, &reason))
            << reason.Buffer();
        PF_Point shape;
        AnswerDialog([&](InsertLayerDlog* dialog) {
            shape = PF_Point(dialog->Preview()->Width(), dialog->Preview()->Height());
            Press(dialog, PF_Dialog::kCancel);
        });
        Run(path, 2);
        EXPECT_EQ(shape.x, c.previewWidth);
        EXPECT_EQ(shape.y, 512);
    }
}

// Choosing by selection, as the layer settings dialog does: OK waits for an
// entry, the preview follows the entry clicked and the pick is that layer.
TEST_F(InsertLayerDlogTest, ASingleChoiceIsTheClickedEntry)
{
    // Two layers, so unlike with an only layer there is no choice made in advance and OK starts
    // out disabled.
    PsdBuilder psd;
    for (const char* name : {"Lower", "Upper"}) {
        PsdLayerSpec layer;
        layer.name = name;
        layer.right = 2;
        layer.bottom = 2;
        for (int16_t id : {-1, 0, 1, 2})
            layer.channels.push_back({id, std::vector<uint8_t>(4, 10), 0});
        psd.layers.push_back(layer);
    }
    const std::string path = At("choice.psd");
    std::ofstream(path, std::ios::binary) << psd.Bytes();
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // The middle of a frame, in the window's coordinates, is where a click surely hits the entry
    // or button.
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    struct {
        bool okAtFirst = true, okAfterClick = false;
        std::string previewed;
    } seen;
    AnswerDialog([&](InsertLayerDlog* dialog) {
        // This test clicks through the window's widget instead of using Press, so the list's own
        // selection handling takes part.
        auto* content = static_cast<QWidget*>(dialog->DialogWindow()->fSystemWindow);
        seen.okAtFirst = dialog->OKButton()->IsEnabled();
        ASSERT_EQ(dialog->List()->ShownEntries().size(), 2u);
        // Entries are shown top first, so index 1 is "Lower", not the first entry. Clicking it
        // shows that the choice follows the click. The events are processed before the state is
        // read.
        Click(content, centre(dialog->List()->ShownEntries()[1]->LayerFrame()));
        ProcessEvents();
        seen.okAfterClick = dialog->OKButton()->IsEnabled();
        if (dialog->Preview()->fLayer)
            seen.previewed = ImageLayer::NameOf(*dialog->Preview()->fLayer).Buffer();
        // A click on a disabled OK button would not end the dialog and Run would not return, so in
        // that case it is cancelled and the checks below report the failure.
        if (!seen.okAfterClick) {
            Press(dialog, PF_Dialog::kCancel);
            return;
        }
        Click(content, centre(dialog->OKButton()->LayerFrame()));
        ProcessEvents();
    });
    const int layersBefore = fDoc->CountLayers();
    Run(path, 2, true);
    EXPECT_FALSE(seen.okAtFirst);
    EXPECT_TRUE(seen.okAfterClick);
    EXPECT_EQ(seen.previewed, "Lower");
    // The answer is read back through the identifier class, so the layer's name is compared
    // exactly and not just searched for in the string.
    PF_PsdLayerIdentifier picked;
    picked.FromString(fOptions.result.Buffer());
    EXPECT_EQ(picked.fName, PF_String("Lower")) << fOptions.result.Buffer();
    EXPECT_EQ(fDoc->CountLayers(), layersBefore);
}

// With no document open the window makes one to take the layers.
TEST_F(InsertLayerDlogTest, WithNoDocumentOpenTheLayersGoIntoANewOne)
{
    // Marked as unchanged first, so that closing has no unsaved changes to ask about.
    fDoc->fDirty = false;
    Send(MainCommand::kFileClose);
    ASSERT_EQ(Window()->DocumentCount(), 0);
    Run(Source({"Alone"}), 0);
    ASSERT_EQ(Window()->DocumentCount(), 1);
    // fDoc still pointed at the closed document. It has to be set anew before Stack(), which reads
    // through it.
    fDoc = Window()->CurrentDocument();
    ASSERT_NE(fDoc->SelLayer(), nullptr);
    EXPECT_STREQ(fDoc->SelLayer()->Name(), "Alone");
    EXPECT_EQ(Stack().front(), "Alone");
    // The document was made for these layers and not saved since, so it must count as changed.
    EXPECT_TRUE(fDoc->fDirty);
}

// A layer that follows a path of its file, also one inside a group, follows
// it here when the path comes with it, and nothing when the path stays
// behind: the layers not chosen go with the file's document, and the link
// would be read in freed memory when the document is saved.
TEST_F(InsertLayerDlogTest, AFollowerKeepsItsPathOnlyWhenThePathComesWithIt)
{
    // The source has, bottom first, "Path", "Follower" and "Holder" with "Inner" inside it.
    // Follower and Inner both follow the same curve, one at the top level and one within a group.
    const std::string path = At("follow.orva");
    {
        ZavoDoc source;
        auto* line = new MeshLayer;
        line->SetName("Path");
        M_Mesh& mesh = line->fMesh;
        for (int p = 0; p < 3; ++p) {
            auto* point = new M_Point(0);
            point->SetPos(PF_Vector2(static_cast<float>(p), p == 1 ? 1.0f : 0.0f), 0);
            mesh.TakePoint(point);
        }
        auto* curve = new M_Curve();
        mesh.TakeCurve(curve);
        for (int p = 0; p < 3; ++p)
            curve->AddPoint(mesh.Point(p), curve->CountPoints(), 0);
        source.AddLayer(line);
        ZavoLayer* follower = ZavoLayer::CreateLayer(LT_GROUP);
        follower->SetName("Follower");
        source.AddLayer(follower);
        // Set after both layers are in the document. The link holds pointers to the layer and its
        // curve, so it must not outlive them.
        follower->SetFollowingCurve(line, curve, 0.0f, false);
        auto* holder = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        holder->SetName("Holder");
        source.AddLayer(holder);
        ZavoLayer* inner = ZavoLayer::CreateLayer(LT_GROUP);
        inner->SetName("Inner");
        holder->AddLayer(inner);
        inner->SetFollowingCurve(line, curve, 0.0f, false);
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&source, path.c_str(), 21, ZavoDoc::kLegacyVersion, false, &reason))
            << reason.Buffer();
    }
    // The same file is inserted twice: first without the path, where both links must be null, then
    // with it, where both must point at the inserted copy.
    for (const bool withPath : {false, true}) {
        SCOPED_TRACE(withPath);
        AnswerDialog([withPath](InsertLayerDlog* dialog) {
            // Entries are top first, so 0 and 1 are checked in both rounds and 2, the path, only
            // in the second. The boxes are set directly; the kEntryChecked message after the loop
            // lets the dialog take up the new state before OK.
            for (int entry = 0; entry < 3; ++entry)  // Holder, Follower, Path
                dialog->EntryBox(entry)->SetValue(entry < 2 || withPath, false, false);
            Press(dialog, InsertLayerDlog::kEntryChecked);
            Press(dialog, PF_Dialog::kOK);
        });
        Run(path, 2);
        // The inserted layers keep their order, so Holder is on top, Follower below it and, if it
        // came along, Path third.
        const int top = fDoc->CountLayers() - 1;
        auto* holder = dynamic_cast<GroupLayer*>(fDoc->Layer(top));
        ZavoLayer* follower = fDoc->Layer(top - 1);
        ASSERT_NE(holder, nullptr);
        ASSERT_STREQ(holder->Name(), "Holder");
        ASSERT_STREQ(follower->Name(), "Follower");
        ZavoLayer* line = withPath ? fDoc->Layer(top - 2) : nullptr;
        if (line)
            ASSERT_STREQ(line->Name(), "Path");
        // Only the pointers are compared, so a link to a freed layer is reported without being
        // read.
        EXPECT_EQ(follower->fFollowingLayer, line) << "null: a layer left behind, in freed memory";
        EXPECT_EQ(holder->Layer(0)->fFollowingLayer, line);
        // All the layers taken out are kept until the selection has moved back to "Current"; they
        // are freed together at the end of the round. There are three with the path and two
        // without.
        std::vector<std::unique_ptr<ZavoLayer>> taken;
        while (taken.size() < (withPath ? 3u : 2u))
            taken.push_back(TakeOutTop());
        fDoc->SetSelLayer(fDoc->Layer(fDoc->CountLayers() - 1), false, true);
        ASSERT_EQ(Stack(), fBase);
    }
}
