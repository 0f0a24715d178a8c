// The layer table: its columns and their order, the rows of the layer tree,
// their badges, name edits, and the selection as the document's selection.
#include "layerpaneltest.h"

#include "bonelayer.h"
#include "imagelayer.h"
#include "layermediafacts.h"
#include "layerpopup.h"
#include "notelayer.h"
#include "patchlayer.h"
#include "pf_basewidget.h"
#include "pf_button.h"
#include "pf_columnheaderbar.h"
#include "pf_crossthreadmessages.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_picturebadge.h"
#include "pf_shippedkeybindings_fixture.h"
#include "pf_scrollbar.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayerref.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A panel that counts the ticks of its rename timer.
class CountingLayerWnd : public LayerWnd {
public:
    using LayerWnd::LayerWnd;
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == LayerCommand::kRenameTimer)
            ++fRenameTicks;
        LayerWnd::HandleMessage(message);
    }
    int fRenameTicks = 0;
};

// A window that refreshes its panels when asked, as the document window
// does: the refresh rebuilds the panel's rows.
class RefreshingWnd : public PF_Wnd {
public:
    using PF_Wnd::PF_Wnd;
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat != AppMessage::kRefreshPanels) {
            PF_Wnd::HandleMessage(message);
            return;
        }
        ++fRefreshes;
        if (fPanel)
            fPanel->Refresh(AppMessage::kRefreshPanels);
    }
    LayerWnd* fPanel = nullptr;
    int fRefreshes = 0;
};

std::vector<std::string> Ids(const std::vector<PF_String>& list)
{
    std::vector<std::string> ids;
    for (const PF_String& id : list)
        ids.emplace_back(id.Buffer());
    return ids;
}

}  // namespace

class LayerTableTest : public LayerPanelTest {
protected:
    // A layers panel filling a window that rebuilds its rows whenever it is
    // asked to refresh its panels, as the document window does; shown, with
    // its rows laid out.
    LayerWnd* ShowInRefreshingWindow(std::unique_ptr<RefreshingWnd>* window)
    {
        *window = std::make_unique<RefreshingWnd>("layers", PF_Rect(0, 0, 319, 399), false, 0, nullptr);
        auto* holder = new PF_Layer;
        holder->SetShape(320, 400);
        auto* panel = new LayerWnd(window->get(), fDoc.get());
        panel->SetShape(320, 400);
        holder->AddChild(panel);
        (*window)->AddLayer(holder);
        (*window)->fPanel = panel;
        (*window)->Show();
        ProcessEvents();
        panel->RefreshLayersTable();
        Advance(1);
        return panel;
    }
    // The panel leaves its window before the window goes.
    static void TakeOut(RefreshingWnd& window, LayerWnd* panel)
    {
        window.fPanel = nullptr;
        panel->Layer()->RemoveChild(panel);
        delete panel;
    }
};

TEST_F(LayerTableTest, FreshPreferencesShowFiveColumnsAndSavedOrdersComeBack)
{
    AddVectorLayer("Layer 1");
    MakePanel();
    EXPECT_EQ(ColumnIDs(), (std::vector<std::string>{"Visibility", "TimelineVisibility", "Name", "QuickSettings",
                                                     "Kind"}));
    const std::vector<std::string> all = {"Visibility", "TimelineVisibility", "Name", "Label",
                                          "QuickSettings", "Tags", "Comments", "Kind"};
    const struct {
        const char* saved;
        std::vector<std::string> order;
    } cases[] = {
        {"Kind;Name", {"Visibility", "TimelineVisibility", "Kind", "Label", "QuickSettings", "Tags", "Comments", "Name"}},
        {"Name;Kind", all},
        {"", all},
        {"Foo;Bar", all},
        {"Kind;Kind;Name", {"Visibility", "TimelineVisibility", "Kind", "Label", "QuickSettings", "Tags", "Comments",
                            "Name"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.saved);
        fApp->fPrefs.Set("layerwnd_ColumnOrder", test.saved);
        EXPECT_EQ(Ids(LayerWnd::ColumnOrder()), test.order);
    }
    for (const char* key : {"NoShowLayerLabelColumn", "NoShowLayerTagsColumn", "NoShowLayerCommentsColumn"})
        fApp->fPrefs.Set(key, false);
    fApp->fPrefs.Set("layerwnd_ColumnOrder", "Kind;Name");
    MakePanel();
    EXPECT_EQ(ColumnIDs(), cases[0].order);
}

TEST_F(LayerTableTest, NameAndKindWidthsComeFromThePreferencesWithinTheirLimits)
{
    const struct {
        const char* stored;  // null: none
        int width;
    } cases[] = {{nullptr, 100},     {"5", 60},           {"20000", 10000}, {"240", 240}, {"wide", 100},
                 {" +150px", 150}, {"99999999999", 10000}, {"-99999999999", 60},
                 {"", 100},        {"+", 100},            {"-", 100},           {"+-150", 100},
                 {"1e400", 60},    {"inf", 100},          {"nan", 100},         {"0x150", 60},
                 {"150,5", 150}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.stored ? test.stored : "none");
        fApp->fPrefs.Remove("layerwnd_KindColumnWidth");
        if (test.stored)
            fApp->fPrefs.Set("layerwnd_KindColumnWidth", test.stored);
        MakePanel();
        EXPECT_EQ(fPanel->Table()->ColumnWithID("Kind")->fWidth, test.width);
    }
}

TEST_F(LayerTableTest, ShowingAColumnAppendsOrInsertsItAndSavesTheOrder)
{
    MakePanel();
    fPanel->ShowHideColumnWithID("Tags", true);
    EXPECT_EQ(ColumnIDs().back(), "Tags") << "five columns: appended";
    EXPECT_FALSE(fApp->fPrefs.GetBool("NoShowLayerTagsColumn"));
    fPanel->ShowHideColumnWithID("Kind", false);
    EXPECT_TRUE(fApp->fPrefs.GetBool("NoShowLayerKindColumn"));
    EXPECT_EQ(std::string(fApp->fPrefs.GetString("layerwnd_ColumnOrder").Buffer()),
              "Visibility;TimelineVisibility;Name;QuickSettings;Tags");
    fPanel->ShowHideColumnWithID("Unknown", true);
    EXPECT_EQ(ColumnIDs().size(), 5u);
}

// The header's column menu hides a shown column and brings a hidden one back
// at its own place, remembering the choice.
TEST_F(LayerTableTest, TheColumnMenuHidesAColumnAndBringsItBackInItsPlace)
{
    MakePanel();
    const int visibility = LayerCommand::kVisibilityColumn;
    const int label = LayerCommand::kLabelColumn;
    fPanel->HandleMessage(std::make_unique<PF_Message>(visibility).get());
    EXPECT_EQ(ColumnIDs(), (std::vector<std::string>{"TimelineVisibility", "Name", "QuickSettings", "Kind"}));
    EXPECT_TRUE(fApp->fPrefs.GetBool("NoShowLayerVisibilityColumn"));
    fPanel->HandleMessage(std::make_unique<PF_Message>(visibility).get());
    fPanel->HandleMessage(std::make_unique<PF_Message>(label).get());
    EXPECT_EQ(ColumnIDs(),
              (std::vector<std::string>{"Visibility", "TimelineVisibility", "Name", "Label", "QuickSettings", "Kind"}));
    EXPECT_FALSE(fApp->fPrefs.GetBool("NoShowLayerVisibilityColumn"));
    EXPECT_FALSE(fApp->fPrefs.GetBool("NoShowLayerLabelColumn"));
    MakePanel();
    EXPECT_EQ(ColumnIDs()[3], "Label") << "the choice holds at the next start";
}

// What each column's tool tip shows follows its preference, missing ones
// meaning the tags; every line break, CR LF too, is one space.
TEST_F(LayerTableTest, ToolTipsShowTheChosenTextOnOneLine)
{
    MeshLayer* layer = AddVectorLayer("a");
    layer->SetUserTags("red\nblue");
    layer->SetUserComments("one\r\ntwo\rthree");
    MakePanel();
    fPanel->ShowHideColumnWithID("Tags", true);
    fPanel->ShowHideColumnWithID("Comments", true);
    const struct {
        const char* nameShows;  // null: no preference
        int tagsTip, commentsTip;  // -1: no preference
        const char* column;
        const char* tip;
        bool anyTips;
    } cases[] = {
        {nullptr, -1, -1, "Name", "red blue", true},
        {"Comments", -1, -1, "Name", "one two three", true},
        {"Nothing", -1, -1, "Name", "", true},
        {"Nothing", 0, -1, "Tags", "", true},
        {"Nothing", 0, 0, "Comments", "", false},
        {"Nothing", -1, 0, "Tags", "red blue", true},
        {nullptr, 1, 1, "Comments", "one two three", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << (test.nameShows ? test.nameShows : "-") << " " << test.column);
        fApp->fPrefs.Remove("LayerNameColumnToolTipDisplay");
        if (test.nameShows)
            fApp->fPrefs.Set("LayerNameColumnToolTipDisplay", test.nameShows);
        const std::pair<const char*, int> flags[] = {{"LayerTagsColumnDisplaysTooltip", test.tagsTip},
                                                     {"LayerCommentsColumnDisplaysTooltip", test.commentsTip}};
        for (const auto& [key, value] : flags) {
            fApp->fPrefs.Remove(key);
            if (value >= 0)
                fApp->fPrefs.Set(key, value == 1);
        }
        PF_String tip("stale");
        fPanel->ToolTipForItem(fPanel->Table(), layer, fPanel->Table()->ColumnWithID(test.column), tip);
        EXPECT_STREQ(tip.Buffer(), test.tip);
        EXPECT_EQ(fPanel->DisplaysTooltipsForCells(fPanel->Table()), test.anyTips);
    }
}

TEST_F(LayerTableTest, RowsListTheTreeFrontMostFirst)
{
    AddVectorLayer("Back");
    GroupLayer* group = AddGroup("Group");
    group->Expand(true);
    AddVectorLayer("a", group);
    AddVectorLayer("b", group);
    AddVectorLayer("Front");
    MakePanel();
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Front", "Group", "b", "a", "Back"}));
    group->Expand(false);
    fPanel->RefreshLayersTable();
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Front", "Group", "Back"}));
}

TEST_F(LayerTableTest, MaskedChildrenWearTheBadgeOfTheirMaskingMode)
{
    GroupLayer* group = AddGroup("Group");
    MeshLayer* child = AddVectorLayer("child", group);
    MakePanel();
    PF_image* plus = fApp->ResourceImage("layer_mask_plus", true, nullptr);
    PF_image* minus = fApp->ResourceImage("layer_mask_minus", true, nullptr);
    PF_image* masked = fApp->ResourceImage("layer_mask_masked", true, nullptr);
    const PF_image* expected[] = {masked, nullptr, plus, minus, plus, minus, plus, plus};
    PF_TableColumn* name = fPanel->Table()->ColumnWithID("Name");
    for (int mask : {0, 1}) {
        group->SetGroupMask(mask);
        for (int mode = 0; mode < 8; ++mode) {
            SCOPED_TRACE(testing::Message() << "group mask " << mask << ", mode " << mode);
            child->SetMaskingMode(mode);
            auto* value = static_cast<PF_Message*>(fPanel->ObjectValueForColumnItem(fPanel->Table(), name, child));
            std::unique_ptr<PF_PictureBadge> badge;
            if (PF_Message* badges = value->GetMessage(PF_StaticPicture::BadgesKey.Buffer()))
                badge.reset(static_cast<PF_PictureBadge*>(badges->GetPtr("0")));
            EXPECT_EQ(badge ? badge->fImage : nullptr, mask ? expected[mode] : nullptr);
        }
    }
}

namespace {

std::mutex gLookedUpLock;
std::vector<std::pair<std::string, std::thread::id>> gLookedUp;

void NoteLookUp(const char* path)
{
    const std::lock_guard<std::mutex> hold(gLookedUpLock);
    gLookedUp.emplace_back(path, std::this_thread::get_id());
}

// Holds each lookup until the test lets it go.
std::mutex gGateLock;
std::condition_variable gGateOpened;
bool gGateOpen = true;

void WaitAtGate(const char*)
{
    std::unique_lock<std::mutex> hold(gGateLock);
    gGateOpened.wait(hold, [] { return gGateOpen; });
}

void SetGate(bool open)
{
    {
        const std::lock_guard<std::mutex> hold(gGateLock);
        gGateOpen = open;
    }
    gGateOpened.notify_all();
}

bool ShowsBadge(LayerWnd* panel, ZavoLayer* layer, const PF_image* badge)
{
    PF_TableColumn* name = panel->Table()->ColumnWithID("Name");
    auto* value = static_cast<PF_Message*>(panel->ObjectValueForColumnItem(panel->Table(), name, layer));
    bool shown = false;
    if (PF_Message* badges = value->GetMessage(PF_StaticPicture::BadgesKey.Buffer()))
        for (int i = 0; i < badges->CountKeys(); ++i) {
            std::unique_ptr<PF_PictureBadge> each(static_cast<PF_PictureBadge*>(badges->GetPtr(std::to_string(i).c_str())));
            shown = shown || each->fImage == badge;
        }
    return shown;
}

void AwaitLookUps(LayerWnd* panel)
{
    for (int i = 0; i < 1000 && panel->LookingUpMedia(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

// A share that stops answering must not freeze the panel's layouts: the files
// are looked for on a worker, and a missing one gets its badge (on its row and
// its group's) once the answer is in.
TEST_F(LayerTableTest, TheRowsFilesAreLookedForOffTheMainThread)
{
    const std::string present = std::string(ZAVO_SOURCE_DIR) + "/resources/Images/missing_media_badge.png";
    const std::string missing = testing::TempDir() + "no such picture.png";
    GroupLayer* group = AddGroup("Group");
    auto* lost = new ImageLayer;
    lost->fImagePath = missing.c_str();
    group->AddLayer(lost);
    auto* found = new ImageLayer;
    found->fImagePath = present.c_str();
    fDoc->AddLayer(found);
    // A reference to a document changed since it was read is outdated.
    const std::string source = std::string(ZAVO_SOURCE_DIR) + "/resources/Images/layer_ref_badge.png";
    MeshLayer* outdated = AddVectorLayer("outdated");
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(source.c_str());
    ref.fLayerUUID = "source";
    outdated->SetLayerRefInfo(ref);
    ZavoLayerRef read = outdated->LayerRef();
    read.fModDate -= 1;
    outdated->SetLayerRefInfoSilent(read);
    // So is one to a group of this document that has gained a layer since.
    GroupLayer* original = AddGroup("original");
    AddVectorLayer("added", original);
    GroupLayer* copy = AddGroup("copy");
    ZavoLayerRef within;
    within.fSameDoc = true;
    within.fLayerUUID = original->UUID();
    copy->SetLayerRefInfoSilent(within);
    gLookedUp.clear();
    const LayerMediaFacts::Observer previous = LayerMediaFacts::SetObserver(NoteLookUp);
    MakePanel();
    AwaitLookUps(fPanel);
    PF_CrossThreadMessages::Deliver();
    LayerMediaFacts::SetObserver(previous);

    std::set<std::string> paths;
    for (const auto& [path, thread] : gLookedUp) {
        paths.insert(path);
        EXPECT_NE(thread, std::this_thread::get_id()) << path;
    }
    EXPECT_EQ(paths, (std::set<std::string>{missing, present, source}));
    PF_image* badge = fApp->ResourceImage("missing_media_badge", true, nullptr);
    for (auto [layer, marked] : {std::pair<ZavoLayer*, bool>{lost, true}, {group, true}, {found, false}})
        EXPECT_EQ(ShowsBadge(fPanel, layer, badge), marked) << layer->Name();
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(outdated), static_cast<ZavoLayer*>(copy)})
        EXPECT_TRUE(ShowsBadge(fPanel, layer, fApp->ResourceImage("layer_ref_badge_outdated", true, nullptr)))
            << layer->Name();
}

// The window a panel has left may go at once: an answer that comes meanwhile
// is posted to no window, and the panel shows it once it is back in one.
TEST_F(LayerTableTest, AnAnswerThatComesWhileThePanelIsOutOfItsWindowIsPostedNowhere)
{
    auto* lost = new ImageLayer;
    lost->fImagePath = (testing::TempDir() + "no such picture.png").c_str();
    fDoc->AddLayer(lost);
    SetGate(false);
    const LayerMediaFacts::Observer previous = LayerMediaFacts::SetObserver(WaitAtGate);
    MakePanel();
    fHolder->RemoveChild(fPanel);
    SetGate(true);
    AwaitLookUps(fPanel);
    LayerMediaFacts::SetObserver(previous);
    EXPECT_EQ(PF_CrossThreadMessages::Deliver(), 0);
    fHolder->AddChild(fPanel);
    AwaitLookUps(fPanel);
    PF_CrossThreadMessages::Deliver();
    EXPECT_TRUE(ShowsBadge(fPanel, lost, fApp->ResourceImage("missing_media_badge", true, nullptr)));
}

TEST_F(LayerTableTest, TwoRenamesWithinATenthOfASecondRefreshOnce)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    fDoc->SetSelLayer(layer, false, true);
    fWindow = std::make_unique<PanelLoggingWnd>();
    fHolder = new PF_Layer;
    fHolder->SetShape(320, 400);
    fWindow->AddLayer(fHolder);
    auto* panel = new CountingLayerWnd(fWindow.get(), fDoc.get());
    fPanel = panel;
    panel->SetShape(320, 400);
    fHolder->AddChild(panel);
    PF_TableColumn* name = panel->Table()->ColumnWithID("Name");
    for (const char* text : {"Arm", "Leg"}) {
        PF_Message value;
        value.Set(PF_StaticPicture::LabelKey.Buffer(), text);
        panel->SetObjectValueForColumnItem(panel->Table(), name, layer, &value);
        Advance(0.05);
    }
    EXPECT_EQ(std::string(layer->Name()), "Leg");
    EXPECT_EQ(panel->fRenameTicks, 0);
    Advance(0.1);
    EXPECT_EQ(panel->fRenameTicks, 1);
    Advance(1.0);
    EXPECT_EQ(panel->fRenameTicks, 1);
    EXPECT_EQ(panel->RenameTimer(), 0u);
    // An empty name is refused.
    PF_Message empty;
    empty.Set(PF_StaticPicture::LabelKey.Buffer(), "");
    panel->SetObjectValueForColumnItem(panel->Table(), name, layer, &empty);
    EXPECT_EQ(std::string(layer->Name()), "Leg");
}

TEST_F(LayerTableTest, TheTableSelectionIsTheDocumentsSelection)
{
    MeshLayer* back = AddVectorLayer("Back");
    MeshLayer* front = AddVectorLayer("Front");
    fDoc->SetSelLayer(back, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    ASSERT_EQ(table->Selection().size(), 1u);
    EXPECT_EQ(table->Selection()[0]->fObject, back);
    table->SelectItem(front, false, true);
    EXPECT_EQ(fDoc->SelLayer(), front);
    table->SelectItem(back, true, true);
    EXPECT_EQ(fDoc->CountSelectedLayers(nullptr), 2);
    EXPECT_EQ(fDoc->SelLayer(), back);
}

// Only a change in how many layers are selected is announced; the Delete
// button goes grey while the document's only top-level layer is current.
TEST_F(LayerTableTest, ASelectionAnnouncesItsCountOnlyWhenTheCountChanges)
{
    struct CountLog : PF_Handler {
        void HandleMessage(PF_Message* message) override { counts.push_back(message->GetInt("count")); }
        std::vector<int> counts;
    } log;
    PF_NotificationCenter::DefaultCenter()->AddObserver(&log, AppNotice::kSelectionCountChanged);
    GroupLayer* group = AddGroup("Group");
    group->Expand(true);
    MeshLayer* a = AddVectorLayer("a", group);
    MeshLayer* b = AddVectorLayer("b", group);
    fDoc->SetSelLayer(a, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    const struct {
        ZavoLayer* layer;
        bool extend;
        std::vector<int> announced;
        bool deletable;
    } steps[] = {
        {b, true, {2}, true},
        {a, false, {1}, true},
        {b, false, {}, true},
        {group, false, {}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.layer->Name());
        log.counts.clear();
        table->SelectItem(step.layer, step.extend, false);
        EXPECT_EQ(log.counts, step.announced);
        EXPECT_EQ(fPanel->DeleteButton()->IsEnabled(), step.deletable);
    }
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&log, nullptr);
}

// The name tells how the layer draws: italic and dimmed when it is hidden in
// editing (current or not), dimmed when it does not render, bold when it is
// current, plain otherwise. Only a row neither current nor selected takes its
// label colour's tint.
TEST_F(LayerTableTest, TheRowsStyleTellsHowTheLayerDrawsAndOnlyUnselectedRowsAreTinted)
{
    MeshLayer* renderOnly = AddVectorLayer("render only");
    renderOnly->SetRenderOnly(true);
    MeshLayer* editOnly = AddVectorLayer("edit only");
    editOnly->SetEditOnly(true);
    MeshLayer* plain = AddVectorLayer("plain");
    MeshLayer* current = AddVectorLayer("current");
    MeshLayer* selected = AddVectorLayer("selected");
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(plain), static_cast<ZavoLayer*>(current),
                             static_cast<ZavoLayer*>(selected)})
        layer->SetLabelColor(1);
    fDoc->SetSelLayer(current, false, true);
    selected->SetSecondarySelection(true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    PF_TableColumn* name = table->ColumnWithID("Name");
    ASSERT_NE(name, nullptr);
    const auto style = [&](ZavoLayer* layer) { return fPanel->ViewTemplateForColumnItem(table, name, layer); };
    PF_BaseWidget* italicDim = style(renderOnly);
    PF_BaseWidget* dim = style(editOnly);
    PF_BaseWidget* bold = style(current);
    EXPECT_TRUE(italicDim && dim && bold);
    EXPECT_EQ(std::set<PF_BaseWidget*>({italicDim, dim, bold}).size(), 3u);
    EXPECT_EQ(style(plain), nullptr);
    fDoc->SetSelLayer(renderOnly, false, true);
    EXPECT_EQ(style(renderOnly), italicDim);
    fDoc->SetSelLayer(current, false, true);
    selected->SetSecondarySelection(true);
    EXPECT_EQ(style(current), bold);
    const rgb_color untouched{1, 2, 3, 4};
    const auto row = [&](ZavoLayer* layer) {
        rgb_color colour = untouched;
        fPanel->RowBackgroundColorForItem(table, layer, colour);
        return colour;
    };
    const auto same = [](rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    EXPECT_FALSE(same(row(plain), untouched));
    EXPECT_TRUE(same(row(current), untouched));
    EXPECT_TRUE(same(row(selected), untouched));
    EXPECT_TRUE(same(row(editOnly), untouched));  // no label colour
}

// No selected layer stays hidden in a collapsed group: collapsing one that
// holds the current layer makes the group current; another group's collapse
// leaves the selection.
TEST_F(LayerTableTest, CollapsingTheGroupOfTheCurrentLayerMakesTheGroupCurrent)
{
    GroupLayer* other = AddGroup("Other");
    other->Expand(true);
    AddVectorLayer("x", other);
    GroupLayer* group = AddGroup("Group");
    group->Expand(true);
    MeshLayer* inner = AddVectorLayer("inner", group);
    fDoc->SetSelLayer(inner, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    table->ExpandItem(other, false, false);
    EXPECT_FALSE(other->IsExpanded());
    EXPECT_EQ(fDoc->SelLayer(), inner);
    table->ExpandItem(group, false, false);
    EXPECT_FALSE(group->IsExpanded());
    EXPECT_EQ(fDoc->SelLayer(), group);
}

// A press in the eye column flips that row; dragging on gives every row the
// mouse crosses the same state, and coming back restores none. The
// selection stays as it was.
TEST_F(LayerTableTest, ADragDownTheEyeColumnPaintsTheRowsItCrosses)
{
    std::vector<MeshLayer*> layers;
    for (const char* name : {"f", "e", "d", "c", "b", "a"})
        layers.push_back(AddVectorLayer(name));
    fDoc->SetSelLayer(layers[0], false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    ASSERT_EQ(table->ColumnAt(0)->fIdentifier, PF_String("Visibility"));
    const PF_Point eye(table->RectForColumnAtIndex(0).left + 2, 40);
    const auto row = [&](int r) { return static_cast<ZavoLayer*>(table->VisibleRowAt(r)->fObject); };
    const auto shown = [&] {
        std::string flags;
        for (int r = 0; r < table->CountVisibleRows(); ++r)
            flags += row(r)->IsVisible() ? 'v' : '-';
        return flags;
    };
    fPanel->DidClickTable(table, PF_Point(0, 0), 0, 0);
    const struct {
        int row;
        bool release;
        const char* after;
    } steps[] = {
        {0, false, "-vvvvv"}, {4, false, "-----v"}, {2, false, "-----v"},
        {2, true, "-----v"},  {5, false, "------"}, {0, true, "------"},
        {0, false, "v-----"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        if (step.release)
            fPanel->DidClickTable(table, eye, step.row, 0);
        else
            EXPECT_FALSE(fPanel->CanSelectItem(table, eye, 1, row(step.row)));
        EXPECT_EQ(shown(), step.after);
        EXPECT_EQ(fDoc->SelLayer(), layers[0]);
        EXPECT_EQ(fDoc->CountSelectedLayers(nullptr), 1);
    }
}

TEST_F(LayerTableTest, AReopenedDocumentShowsItsCurrentLayerSelected)
{
    AddVectorLayer("a");
    MeshLayer* b = AddVectorLayer("b");
    AddVectorLayer("c");
    fDoc->SetSelLayer(b, false, true);
    ZavoDocWriter writer(false);
    fDoc->SaveToWriter(writer, nullptr, false, nullptr, 1039);
    ZavoDocReader reader;
    ASSERT_TRUE(reader.loadFromWriter(writer, nullptr));
    fDoc = std::make_unique<ZavoDoc>();
    fDoc->Load(reader, true);
    ASSERT_NE(fDoc->SelLayer(), nullptr);
    MakePanel();
    ASSERT_EQ(fPanel->Table()->Selection().size(), 1u);
    EXPECT_EQ(fPanel->Table()->Selection()[0]->fObject, fDoc->SelLayer());
}

// A patch is named after its target; once the target is deleted from the
// panel, the row of the patch says that it has none, whether the link lives
// only in memory or the document has been saved since, and also while the
// document plays back.
TEST_F(LayerTableTest, APatchWhoseTargetIsDeletedShowsItIsUnlinked)
{
    const struct {
        const char* name;
        bool saved, playing;
    } cases[] = {{"in memory", false, false}, {"saved", true, false}, {"playing", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool saved = c.saved;
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        AddVectorLayer("back");
        MeshLayer* disc = AddVectorLayer("disc");
        auto* patch = static_cast<PatchLayer*>(PatchLayer::newPatchLayer());
        fDoc->AddLayer(patch);
        patch->SetTargetLayer(disc);
        if (saved) {
            ZavoDocWriter writer(false);
            fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        }
        MakePanel();
        EXPECT_EQ(ShownNames(), (std::vector<std::string>{"disc-Patch", "disc", "back"}));
        fPanel->Table()->SelectItem(disc, false, true);
        fDoc->fPlaying = c.playing;
        PF_Message remove(LayerCommand::kDeleteLayer);
        fPanel->HandleMessage(&remove);
        EXPECT_EQ(ShownNames(), (std::vector<std::string>{"(Unlinked Patch)", "back"}));
        fDoc->fPlaying = false;
    }
}

// A note is listed, and found by the name filter, by its text, which the
// user edits on the note tab; the name it was made with stays in the file only.
TEST_F(LayerTableTest, ANoteIsListedByItsText)
{
    AddVectorLayer("back");
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->SetName("Layer 2");
    fDoc->AddLayer(note);
    MakePanel();
    PF_TableColumn* name = fPanel->Table()->ColumnWithID("Name");
    const auto shown = [&] {
        auto* value = static_cast<PF_Message*>(fPanel->ObjectValueForColumnItem(fPanel->Table(), name, note));
        return std::string(value->GetString(PF_StaticPicture::LabelKey.Buffer()).Buffer());
    };
    EXPECT_EQ(shown(), "Empty note.");
    note->SetNoteText("Call the voice actor");
    EXPECT_EQ(shown(), "Call the voice actor");
    EXPECT_STREQ(note->Name(), "Layer 2");
    fPanel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kNameContains).get());
    fPanel->SetSearchContextValue("voice", false);
    EXPECT_EQ(ShownNames(), std::vector<std::string>{"Layer 2"});
}

// A patch is listed by its target's name as it is now: renaming the target
// renames the patch's row, and the name the patch keeps.
TEST_F(LayerTableTest, APatchIsListedByItsTargetsNameAsItIsNow)
{
    AddVectorLayer("back");
    MeshLayer* disc = AddVectorLayer("disc");
    auto* patch = static_cast<PatchLayer*>(PatchLayer::newPatchLayer());
    fDoc->AddLayer(patch);
    patch->SetTargetLayer(disc);
    MakePanel();
    PF_TableColumn* name = fPanel->Table()->ColumnWithID("Name");
    const auto shown = [&] {
        auto* value = static_cast<PF_Message*>(fPanel->ObjectValueForColumnItem(fPanel->Table(), name, patch));
        return std::string(value->GetString(PF_StaticPicture::LabelKey.Buffer()).Buffer());
    };
    EXPECT_EQ(shown(), "disc-Patch");
    disc->SetName("plate");
    EXPECT_EQ(shown(), "plate-Patch");
    EXPECT_STREQ(patch->Name(), "plate-Patch");
}

// Visibility shows in the timeline too (the sequencer lists visible layers
// only): every visibility change from the panel has the window refresh its
// panels, the timeline among them.
TEST_F(LayerTableTest, VisibilityChangesRefreshTheWindowsPanels)
{
    MeshLayer* back = AddVectorLayer("Back");
    MeshLayer* front = AddVectorLayer("Front");
    fDoc->SetSelLayer(back, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    ASSERT_EQ(table->ColumnAt(0)->fIdentifier, PF_String("Visibility"));
    const PF_Rect eye = table->RectForColumnAtIndex(0);
    const struct {
        const char* gesture;
        std::function<void()> act;
        bool frontVisible;
    } cases[] = {
        {"press in the eye column",
         [&] { EXPECT_FALSE(fPanel->CanSelectItem(table, PF_Point(eye.left + 2, 40), 1, front)); }, false},
        {"eye click", [&] {
             PF_Message click(LayerCommand::kVisibilityClick);
             click.SetPtr("layer", front);
             fPanel->HandleMessage(&click);
         }, true},
        {"eye Option-click", [&] {
             PF_Message solo(LayerCommand::kVisibilitySoloClick);
             solo.SetPtr("layer", front);
             fPanel->HandleMessage(&solo);
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        fPanel->DidClickTable(table, PF_Point(0, 0), 0, 0);  // ends any visibility paint
        fWindow->fCodes.clear();
        c.act();
        EXPECT_EQ(front->IsVisible(), c.frontVisible);
        EXPECT_NE(std::find(fWindow->fCodes.begin(), fWindow->fCodes.end(), AppMessage::kRefreshPanels),
                  fWindow->fCodes.end());
    }
}

// The visible flag is saved with the layer: every way the panel changes it
// leaves the document asking to be saved, and a command that changes no
// flag leaves a saved document clean.
TEST_F(LayerTableTest, VisibilityChangesMarkTheDocumentChanged)
{
    MeshLayer* back = AddVectorLayer("Back");
    MeshLayer* front = AddVectorLayer("Front");
    fDoc->SetSelLayer(back, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    const PF_Rect eye = table->RectForColumnAtIndex(0);
    const auto command = [&](int what) {
        PF_Message message(what);
        message.SetPtr("layer", front);
        fPanel->HandleMessage(&message);
    };
    const auto timelineBox = [&](bool shown) {
        PF_Message value;
        value.Set(PF_BaseWidget::WidgetValueKey.Buffer(), shown);
        fPanel->SetObjectValueForColumnItem(table, table->ColumnWithID("TimelineVisibility"), front, &value);
    };
    const struct {
        const char* gesture;
        std::function<void()> act;
        bool changed;
    } cases[] = {
        {"press in the eye column", [&] { fPanel->CanSelectItem(table, PF_Point(eye.left + 2, 40), 1, front); }, true},
        {"eye click", [&] { command(LayerCommand::kVisibilityClick); }, true},
        {"eye Option-click", [&] { command(LayerCommand::kVisibilitySoloClick); }, true},
        {"Hide All Layers", [&] { command(LayerCommand::kHideAllLayers); }, true},
        {"Show All Layers", [&] { command(LayerCommand::kShowAllLayers); }, true},
        {"Show All Layers when all are shown", [&] { command(LayerCommand::kShowAllLayers); }, false},
        {"timeline box ticked", [&] { timelineBox(!front->IsShownOnTimeline()); }, true},
        {"timeline box left as it is", [&] { timelineBox(front->IsShownOnTimeline()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        fPanel->DidClickTable(table, PF_Point(0, 0), 0, 0);  // ends any visibility paint
        fDoc->fDirty = false;
        c.act();
        EXPECT_EQ(fDoc->fDirty, c.changed);
    }
}

// An open pop-up of the panel closes when the panel closes (and when it
// docks or floats): the pop-up is a layer of the panel's window.
TEST_F(LayerTableTest, ClosingThePanelClosesItsOpenPopup)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    fPanel->ShowLayerPopup(PF_Point(10, 10));
    ASSERT_NE(fPanel->QuickSettingsPopup(), nullptr);
    ASSERT_NE(fPanel->QuickSettingsPopup()->Window(), nullptr);
    fPanel->OnClose();
    ProcessEvents();
    EXPECT_EQ(fPanel->QuickSettingsPopup()->Window(), nullptr);
}

// Layers nest deeply: each level steps in four pixels less than a disclosure
// triangle, after a two-pixel gap, and the rows scroll ten pixels past the
// last one.
TEST_F(LayerTableTest, NestedRowsStepInLessThanATriangleAndScrollPastTheEnd)
{
    GroupLayer* outer = AddGroup("Outer");
    outer->Expand(true);
    GroupLayer* inner = AddGroup("Inner", outer);
    inner->Expand(true);
    AddVectorLayer("Leaf", inner);
    for (int i = 0; i < 30; ++i)
        AddVectorLayer(("Layer " + std::to_string(i)).c_str());
    MakePanel(320, 200);
    PF_Table* table = fPanel->Table();
    PF_TableColumn* name = table->ColumnWithID("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(table->VerticalScrollBar(), nullptr);
    // The three nested rows are the back-most: at the bottom.
    table->VerticalScrollBar()->SetValue(table->VerticalScrollBar()->GetRange().y, true, true);
    table->Redraw();
    std::map<std::string, int> left;
    for (int j = 0; j < table->PreparedRowCount(); ++j) {
        const PF_TableItem* row = table->VisibleRowAt(table->PreparedRowIndex(j));
        if (row && name->WidgetAt(j))
            left[static_cast<ZavoLayer*>(row->fObject)->Name()] = name->WidgetAt(j)->Frame().left;
    }
    ASSERT_EQ(left.count("Outer") + left.count("Inner") + left.count("Leaf"), 3u);
    const int step = table->DisclosureSize() - 4;
    EXPECT_EQ(left["Inner"] - left["Outer"], step);
    EXPECT_EQ(left["Leaf"] - left["Inner"], step);
    const PF_Rect& rows = table->RowsArea();
    EXPECT_EQ(table->VerticalScrollBar()->GetRange().y,
              table->ContentHeight() + 10 - (rows.bottom - rows.top + 1));
}

// The Name column fits its deepest name as the rows indent it.
TEST_F(LayerTableTest, TheNameColumnWidensByTheRowsIndentationForEachLevelOfItsDeepestName)
{
    const char* name = "A layer with a rather long name";
    AddVectorLayer(name);
    MakePanel();
    const int flat = fPanel->Table()->ColumnWithID("Name")->fWidth;
    // The name in bold, the outline offset, room for the triangle (a standard
    // widget's height), the 16-pixel icon, two cell margins of 3 and 20 more.
    EXPECT_EQ(flat, PF_App::gBoldFont->StringWidth(name, false) + 2 + PF_BaseWidget::StandardHeight() + 16 + 6 + 20);
    fDoc = std::make_unique<ZavoDoc>();
    GroupLayer* group = AddGroup("a");
    for (const char* inner : {"b", "c"})
        group = AddGroup(inner, group);
    AddVectorLayer(name, group);
    MakePanel();
    PF_Table* table = fPanel->Table();
    EXPECT_EQ(table->ColumnWithID("Name")->fWidth - flat, 3 * table->IndentationPerLevel());
    // An empty group still makes room for one level of rows inside it, even
    // when its own name is narrower than that step.
    fDoc = std::make_unique<ZavoDoc>();
    AddGroup("i");
    MakePanel();
    const int bare = flat - PF_App::gBoldFont->StringWidth(name, false);
    ASSERT_LT(PF_App::gBoldFont->StringWidth("i", false), fPanel->Table()->IndentationPerLevel());
    EXPECT_EQ(fPanel->Table()->ColumnWithID("Name")->fWidth, bare + fPanel->Table()->IndentationPerLevel());
}

// A right click on the column headers opens the Layers Columns menu with the
// shown columns checked; the headers' sort notices open nothing.
TEST_F(LayerTableTest, ARightClickOnTheHeadersOpensTheColumnsMenu)
{
    AddVectorLayer("Layer 1");
    MakePanel();
    PF_Table* table = fPanel->Table();
    ASSERT_NE(table->HeaderBar(), nullptr);
    PF_Menu* menu = fPanel->ColumnsMenu();
    PF_Message sorted(LayerCommand::kColumnMenu);
    fPanel->HandleMessage(&sorted);
    EXPECT_FALSE(menu->IsShown());
    table->HeaderBar()->OnMouseDown(PF_Point(30, 5), 2, 0, nullptr);
    ASSERT_TRUE(menu->IsShown());
    const struct {
        int command;
        const char* column;
    } items[] = {{LayerCommand::kNameColumn, "Name"},     {LayerCommand::kKindColumn, "Kind"},
                 {LayerCommand::kVisibilityColumn, "Visibility"}, {LayerCommand::kLabelColumn, "Label"},
                 {LayerCommand::kTagsColumn, "Tags"},     {LayerCommand::kCommentsColumn, "Comments"}};
    for (const auto& item : items)
        EXPECT_EQ(menu->IsChecked(item.command), table->ColumnWithID(item.column) != nullptr) << item.column;
    EXPECT_FALSE(menu->IsEnabled(LayerCommand::kNameColumn));
    menu->RemoveMe();
}

// The shipped shortcuts list the layers panel's commands under Layers, by
// their names and without keys; a key the user gives one reaches the panel.
TEST_F(LayerTableTest, TheLayersPanelsCommandsMayBeGivenShortcuts)
{
    ShippedKeyBindings shipped;
    ASSERT_TRUE(shipped.Loaded());
    fDoc->SetSelLayer(AddVectorLayer("Layer 1"), false, true);
    MakePanel();
    const ShippedKeyBindings::ListedAction kActions[] = {
        {"/Windows/Layers/NewVectorLayer", "New Vector Layer", LayerCommand::kNewVectorLayer},
        {"/Windows/Layers/NewReferenceLayer", "New Reference Layer", LayerCommand::kReferenceLayer},
        {"/Windows/Layers/ActivateNextSwitchLayerChild", "Activate Next Switch Child",
         LayerCommand::kActivateNextSwitchChild},
        {"/Windows/Layers/DeleteLayer", "Delete Layer", LayerCommand::kDeleteLayer},
    };
    shipped.ExpectListed("/Windows/Layers", "Layers", kActions, fPanel);
    shipped.GiveKey(shipped.Action("/Windows/Layers/NewVectorLayer"), 'j', 3u);
    EXPECT_TRUE(shipped.Manager().HandleKeyDown('j', 3u));
    EXPECT_EQ(fDoc->CountLayers(), 2);
    ASSERT_TRUE(shipped.Reload());
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeyBindingsChanged);
    EXPECT_STREQ(shipped.Action("/Windows/Layers/NewTextLayer")->fActionName.Buffer(), "New Text Layer");
}

// While fewer than two layers are listed for the timeline it shows the
// selection: an Option-click on a group's timeline box solos the group and
// counts its selected children among the layers the timeline shows.
TEST_F(LayerTableTest, AnOptionClickOnAGroupsTimelineBoxCountsTheSelectionTheTimelineShows)
{
    GroupLayer* group = AddGroup("G");
    MeshLayer* first = AddVectorLayer("c1", group);
    MeshLayer* second = AddVectorLayer("c2", group);
    MeshLayer* other = AddVectorLayer("b");
    fDoc->SetSelLayer(group, false, true);
    // They were listed for the timeline a moment ago, and are no longer.
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(first), static_cast<ZavoLayer*>(second),
                             static_cast<ZavoLayer*>(other)})
        layer->SetShownOnTimeline(true);
    ASSERT_EQ(fDoc->CountTimelineLayers(nullptr), 4);
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(first), static_cast<ZavoLayer*>(second),
                             static_cast<ZavoLayer*>(other)})
        layer->SetShownOnTimeline(false);
    first->SetSecondarySelection(true);
    second->SetSecondarySelection(true);
    ASSERT_EQ(fDoc->CountSelectedLayers(nullptr), 3);
    // A window of the toolkit's own, so that the click's modifiers reach it.
    auto window = std::make_unique<PF_Wnd>("layers", PF_Rect(0, 0, 319, 399), false, 0, nullptr);
    auto* holder = new PF_Layer;
    holder->SetShape(320, 400);
    auto* panel = new LayerWnd(window.get(), fDoc.get());
    panel->SetShape(320, 400);
    holder->AddChild(panel);
    window->AddLayer(holder);
    window->Show();
    ProcessEvents();
    panel->RefreshLayersTable();
    Advance(1);
    ProcessEvents();
    PF_Table* table = panel->Table();
    const int row = table->RowForItem(group);
    PF_BaseWidget* box = nullptr;
    for (int j = 0; j < table->PreparedRowCount(); ++j)
        if (table->PreparedRowIndex(j) == row)
            box = table->ColumnWithID("TimelineVisibility")->WidgetAt(j);
    ASSERT_NE(box, nullptr);
    PF_Rect r(0, 0, box->Width() - 1, box->Height() - 1);
    box->ViewToWnd(r);
    Click(static_cast<QWidget*>(window->fSystemWindow), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2),
          Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(group->IsShownOnTimeline());
    EXPECT_FALSE(first->IsShownOnTimeline()) << "two of its children were shown: the solo takes them off";
    EXPECT_FALSE(second->IsShownOnTimeline());
    EXPECT_FALSE(other->IsShownOnTimeline());
    holder->RemoveChild(panel);
    delete panel;
}

// The window's refresh rebuilds the rows, the clicked timeline box among
// them, so it comes once the click is over and never from inside it.
TEST_F(LayerTableTest, ATimelineBoxClickHasTheWindowRefreshItsPanelsOnceTheClickIsOver)
{
    MeshLayer* layer = AddVectorLayer("a");
    AddVectorLayer("b");
    const bool listed = layer->IsShownOnTimeline();
    std::unique_ptr<RefreshingWnd> window;
    LayerWnd* panel = ShowInRefreshingWindow(&window);
    window->fRefreshes = 0;
    PF_Table* table = panel->Table();
    const int row = table->RowForItem(layer);
    PF_BaseWidget* box = nullptr;
    for (int j = 0; j < table->PreparedRowCount(); ++j)
        if (table->PreparedRowIndex(j) == row)
            box = table->ColumnWithID("TimelineVisibility")->WidgetAt(j);
    ASSERT_NE(box, nullptr);
    PF_Rect r(0, 0, box->Width() - 1, box->Height() - 1);
    box->ViewToWnd(r);
    Click(static_cast<QWidget*>(window->fSystemWindow), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(layer->IsShownOnTimeline(), !listed);
    EXPECT_EQ(window->fRefreshes, 0) << "the refresh waits for the click to end";
    Advance(0.1);
    EXPECT_EQ(window->fRefreshes, 1);
    TakeOut(*window, panel);
}

// Columns keep their widths: widening the Name column by its header's edge
// leaves the other columns as they are, and the rows scroll sideways instead.
TEST_F(LayerTableTest, WideningTheNameColumnKeepsTheOtherColumnsWidths)
{
    AddVectorLayer("a");
    MakePanel();
    PF_Table* table = fPanel->Table();
    PF_ColumnHeaderBar* header = table->HeaderBar();
    ASSERT_NE(header, nullptr);
    std::map<std::string, int> before;
    int edge = 0;
    for (int i = 0; i < table->CountColumns(); ++i) {
        PF_TableColumn* column = table->ColumnAt(i);
        before[column->fIdentifier.Buffer()] = column->fWidth;
        if (column->fIdentifier == "Name")
            edge = table->RectForColumnAtIndex(i).right + 1 - table->RectForColumnAtIndex(0).left;
    }
    const int grown = before["Name"] + 200;
    const int scrolled = table->HorizontalScrollBar() ? table->HorizontalScrollBar()->GetRange().y : 0;
    header->OnMouseDown(PF_Point(edge, 5), 1, 0, nullptr);
    header->OnMouseMove(PF_Point(edge + 200, 5), 0, nullptr);
    header->OnMouseUp(PF_Point(edge + 200, 5), 1, 0, nullptr);
    for (int i = 0; i < table->CountColumns(); ++i) {
        PF_TableColumn* column = table->ColumnAt(i);
        const std::string id = column->fIdentifier.Buffer();
        EXPECT_EQ(column->fWidth, id == "Name" ? grown : before[id]) << id;
    }
    ASSERT_NE(table->HorizontalScrollBar(), nullptr);
    EXPECT_GT(table->HorizontalScrollBar()->GetRange().y, scrolled);
}

// A name being typed when the rows are rebuilt is taken as typed so far, and
// the editor opens again on the same row.
TEST_F(LayerTableTest, ARefreshWhileANameIsTypedKeepsTheTextAndTheEditor)
{
    AddVectorLayer("Back");
    MeshLayer* front = AddVectorLayer("Front");
    fDoc->SetSelLayer(front, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    auto nameFieldOf = [&](ZavoLayer* layer) -> PF_TextControl* {
        PF_TableColumn* name = table->ColumnWithID("Name");
        for (int j = 0; j < table->PreparedRowCount(); ++j)
            if (table->PreparedRowIndex(j) == table->RowForItem(layer))
                if (auto* picture = dynamic_cast<PF_StaticPicture*>(name->WidgetAt(j)))
                    return picture->TextField();
        return nullptr;
    };
    fPanel->EditLayerName(front);
    PF_TextControl* editor = nameFieldOf(front);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->HasFocus());
    EXPECT_EQ(std::string(editor->Value()), "Front");
    // As the window's own editor marks the field it edits; put back however the test ends.
    struct Restore {
        PF_TextControl* saved = gFocusedTextControl;
        ~Restore() { gFocusedTextControl = saved; }
    } restore;
    gFocusedTextControl = editor;
    for (const char key : {'s', '!'})
        editor->OnKeyDown(key, 0, key);  // typed, not yet entered
    fPanel->RefreshLayersTable();
    EXPECT_EQ(std::string(front->Name()), "Fronts!");
    editor = nameFieldOf(front);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->HasFocus());
    EXPECT_EQ(std::string(editor->Value()), "Fronts!");
    PF_View::LoseFocus(editor);
}

// A layer taken out of the document (by a script or an undo) while its name
// is typed is left as it is: the keys typed since go nowhere.
TEST_F(LayerTableTest, ANameTypedForALayerTakenOutMeanwhileRenamesNothing)
{
    AddVectorLayer("Back");
    MeshLayer* front = AddVectorLayer("Front");
    fDoc->SetSelLayer(front, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    fPanel->EditLayerName(front);
    PF_TableColumn* name = table->ColumnWithID("Name");
    PF_TextControl* editor = nullptr;
    for (int j = 0; j < table->PreparedRowCount(); ++j)
        if (table->PreparedRowIndex(j) == table->RowForItem(front))
            if (auto* picture = dynamic_cast<PF_StaticPicture*>(name->WidgetAt(j)))
                editor = picture->TextField();
    ASSERT_NE(editor, nullptr);
    struct Restore {
        PF_TextControl* saved = gFocusedTextControl;
        ~Restore() { gFocusedTextControl = saved; }
    } restore;
    gFocusedTextControl = editor;
    editor->OnKeyDown('s', 0, 's');
    ASSERT_EQ(std::string(front->Name()), "Fronts");
    std::unique_ptr<ZavoLayer> removed(front);
    ASSERT_TRUE(fDoc->Root()->RemoveLayer(front, true));
    fDoc->SetSelLayer(fDoc->Layer(0), false, true);
    const int undoCount = fDoc->fUndoCount;
    fDoc->fDirty = false;
    editor->OnKeyDown('!', 0, '!');  // before the rows are rebuilt
    fPanel->RefreshLayersTable();
    EXPECT_EQ(std::string(front->Name()), "Fronts");
    EXPECT_EQ(fDoc->fUndoCount, undoCount);
    EXPECT_FALSE(fDoc->fDirty);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Back"}));
}

// A name typed in place loses its double quotes and any second line; a text
// left with nothing, or with the name the layer has, renames nothing.
TEST_F(LayerTableTest, ANameTypedThatCleansToNothingOrToTheSameNameRenamesNothing)
{
    MeshLayer* layer = AddVectorLayer("Arm");
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    fPanel->EditLayerName(layer);
    PF_TableColumn* name = table->ColumnWithID("Name");
    PF_TextControl* editor = nullptr;
    for (int j = 0; j < table->PreparedRowCount(); ++j)
        if (table->PreparedRowIndex(j) == table->RowForItem(layer))
            if (auto* picture = dynamic_cast<PF_StaticPicture*>(name->WidgetAt(j)))
                editor = picture->TextField();
    ASSERT_NE(editor, nullptr);
    struct Case {
        const char* typed;
        const char* named;
        bool renames;
    };
    const Case cases[] = {
        {"\"", "Arm", false},
        {"\"\"\nLeg", "Arm", false},
        {"\"Arm\"", "Arm", false},
        {"\"Leg\"", "Leg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int undoCount = fDoc->fUndoCount;
        fDoc->fDirty = false;
        editor->SetValue(c.typed, false, true);
        EXPECT_EQ(std::string(layer->Name()), c.named);
        EXPECT_EQ(fDoc->fUndoCount != undoCount, c.renames);
        EXPECT_EQ(fDoc->fDirty, c.renames);
    }
}

// A switch shows its children by name: a child renamed in place under a
// sibling's name is numbered, and keeps the frames it was shown on.
TEST_F(LayerTableTest, ASwitchChildRenamedToASiblingsNameIsNumberedAndKeepsItsFrames)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("S");
    fDoc->AddLayer(switchLayer);
    switchLayer->Expand(true);
    MeshLayer* arm = AddVectorLayer("Arm", switchLayer);
    MeshLayer* leg = AddVectorLayer("Leg", switchLayer);
    switchLayer->SetValue(0, "Arm");
    switchLayer->SetValue(10, "Leg");
    fDoc->SetSelLayer(leg, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    fPanel->EditLayerName(leg);
    PF_TableColumn* name = table->ColumnWithID("Name");
    PF_TextControl* editor = nullptr;
    for (int j = 0; j < table->PreparedRowCount(); ++j)
        if (table->PreparedRowIndex(j) == table->RowForItem(leg))
            if (auto* picture = dynamic_cast<PF_StaticPicture*>(name->WidgetAt(j)))
                editor = picture->TextField();
    ASSERT_NE(editor, nullptr);
    editor->SetValue("Arm", false, true);
    EXPECT_STREQ(leg->Name(), "Arm 2");
    EXPECT_STREQ(switchLayer->GetValue(10), "Arm 2");
    EXPECT_EQ(switchLayer->ActiveChild(10), leg);
    EXPECT_EQ(switchLayer->ActiveChild(0), arm);
    // Undone, the switch is keyed by the old name again.
    fDoc->Undo();
    switchLayer = static_cast<SwitchLayer*>(fDoc->LayerByName("S"));
    ASSERT_NE(switchLayer, nullptr);
    leg = static_cast<MeshLayer*>(switchLayer->LayerByName("Leg"));
    ASSERT_NE(leg, nullptr);
    EXPECT_STREQ(switchLayer->GetValue(10), "Leg");
    EXPECT_EQ(switchLayer->ActiveChild(10), leg);
}

// Each row shows the icon of its kind, and a faint copy of it while the layer
// does not show in the editing view, its own flag or a group's hiding it.
TEST_F(LayerTableTest, ARowShowsTheIconOfItsKindFaintWhileTheLayerIsHidden)
{
    MeshLayer* plain = AddVectorLayer("plain");
    MeshLayer* extruded = AddVectorLayer("extruded");
    extruded->f3DMode = 1;
    GroupLayer* group = AddGroup("group");
    GroupLayer* masked = AddGroup("masked");
    masked->SetGroupMask(1);
    auto* bones = new BoneLayer;
    fDoc->AddLayer(bones);
    ZavoLayer* note = NoteLayer::newNoteLayer();
    fDoc->AddLayer(note);
    MeshLayer* hidden = AddVectorLayer("hidden");
    hidden->SetVisible(false);
    GroupLayer* hiddenGroup = AddGroup("hidden group");
    hiddenGroup->SetVisible(false);
    MeshLayer* inside = AddVectorLayer("inside", hiddenGroup);
    MakePanel();
    PF_TableColumn* name = fPanel->Table()->ColumnWithID("Name");
    auto iconOf = [&](ZavoLayer* layer) {
        auto* value = static_cast<PF_Message*>(fPanel->ObjectValueForColumnItem(fPanel->Table(), name, layer));
        return static_cast<const PF_image*>(value->GetPtr(PF_StaticPicture::ImageKey.Buffer()));
    };
    const struct {
        ZavoLayer* layer;
        const char* icon;
        bool faint;
    } cases[] = {
        {plain, "mesh_type", false},       {extruded, "mesh_type_converted3d", false},
        {group, "group_type", false},      {masked, "group_type_masked", false},
        {bones, "bone_type", false},       {note, "note_type", false},
        {hidden, "mesh_type", true},       {inside, "mesh_type", true},
    };
    std::set<const PF_image*> icons;
    for (const auto& test : cases)
        icons.insert(fApp->ResourceImage(test.icon, true, nullptr));
    ASSERT_EQ(icons.size(), 6u) << "each kind has a picture of its own";
    for (const auto& test : cases) {
        SCOPED_TRACE(test.layer->Name());
        const PF_image* icon = fApp->ResourceImage(test.icon, true, nullptr);
        const PF_image* shown = iconOf(test.layer);
        ASSERT_NE(shown, nullptr);
        if (!test.faint) {
            EXPECT_EQ(shown, icon);
            continue;
        }
        ASSERT_NE(shown, icon);
        ASSERT_EQ(shown->fWidth, icon->fWidth);
        ASSERT_EQ(shown->fHeight, icon->fHeight);
        int mostOpaque = 0, iconMostOpaque = 0;
        for (int y = 0; y < icon->fHeight; ++y)
            for (int x = 0; x < icon->fWidth; ++x) {
                mostOpaque = std::max<int>(mostOpaque, shown->fPixels[y * shown->fRowBytes + x * 4]);
                iconMostOpaque = std::max<int>(iconMostOpaque, icon->fPixels[y * icon->fRowBytes + x * 4]);
            }
        EXPECT_GT(iconMostOpaque, 64);
        EXPECT_EQ(mostOpaque, std::lround(iconMostOpaque * 64 / 255.0)) << "a quarter of the icon's alpha";
    }
}

// A container that keeps a layer order of its own says so on its row.
TEST_F(LayerTableTest, AContainerWithItsOwnLayerOrderWearsTheOrderingBadge)
{
    GroupLayer* ordered = AddGroup("ordered");
    ordered->EnableLayerOrdering(true);
    GroupLayer* plain = AddGroup("plain");
    MakePanel();
    const PF_image* badge = fApp->ResourceImage("ordering_enabled_badge", true, nullptr);
    EXPECT_TRUE(ShowsBadge(fPanel, ordered, badge));
    EXPECT_FALSE(ShowsBadge(fPanel, plain, badge));
}

// Typing picks the row by the layer's name whichever column sorts the rows.
TEST_F(LayerTableTest, TypingTheStartOfANameSelectsItsLayerInAnySortColumn)
{
    MeshLayer* apple = AddVectorLayer("Apple");
    MeshLayer* banana = AddVectorLayer("Banana");
    AddVectorLayer("Berry");
    fDoc->SetSelLayer(apple, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    ASSERT_NE(table->HeaderBar(), nullptr);
    int kind = 0;
    while (kind < table->CountColumns() && table->ColumnAt(kind)->fIdentifier != "Kind")
        ++kind;
    ASSERT_LT(kind, table->CountColumns());
    table->HeaderBar()->SetActiveTab(kind);
    table->OnKeyDown('b', 0, 'b');
    table->OnKeyDown('a', 0, 'a');
    EXPECT_EQ(fDoc->SelLayer(), banana);
    ASSERT_EQ(table->Selection().size(), 1u);
    EXPECT_EQ(table->Selection()[0]->fObject, banana);
}

// A note's row shows its text, and typing that text picks it, not the name
// the layer keeps.
TEST_F(LayerTableTest, TypingTheStartOfANotesTextSelectsIt)
{
    MeshLayer* lamp = AddVectorLayer("Lamp");
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->SetName("Layer 2");
    note->SetNoteText("Call the voice actor");
    fDoc->AddLayer(note);
    fDoc->SetSelLayer(lamp, false, true);
    MakePanel();
    PF_Table* table = fPanel->Table();
    for (const char key : {'l', 'a', 'y'})
        table->OnKeyDown(key, 0, key);
    EXPECT_EQ(fDoc->SelLayer(), lamp) << "the name the note keeps is not what its row shows";
    Advance(1.5);  // a pause starts the typing again
    table->OnKeyDown('c', 0, 'c');
    table->OnKeyDown('a', 0, 'a');
    EXPECT_EQ(fDoc->SelLayer(), note);
}

// The eye column through the table itself, in a window that rebuilds its
// panels' rows whenever it is asked to refresh them, as the document window
// does: a press hides the row, a drag down over four more hides them, going
// back up restores none, and the release ends the paint with the selection
// as it was. Option and the secondary button select the row instead.
TEST_F(LayerTableTest, TheEyeColumnPaintsUnderThePointerAndSelectsOnlyWithOptionOrTheSecondButton)
{
    std::vector<MeshLayer*> layers;
    for (const char* name : {"f", "e", "d", "c", "b", "a"})
        layers.push_back(AddVectorLayer(name));
    fDoc->SetSelLayer(layers[0], false, true);
    std::unique_ptr<RefreshingWnd> window;
    LayerWnd* panel = ShowInRefreshingWindow(&window);
    PF_Table* table = panel->Table();
    ASSERT_EQ(table->ColumnAt(0)->fIdentifier, PF_String("Visibility"));
    const auto shown = [&] {
        std::string flags;
        for (int r = 0; r < table->CountVisibleRows(); ++r)
            flags += static_cast<ZavoLayer*>(table->VisibleRowAt(r)->fObject)->IsVisible() ? 'v' : '-';
        return flags;
    };
    const auto eyeOf = [&](int row) {
        const PF_Rect eye = table->RectForColumnAtIndex(0);
        const PF_Rect r = table->RectForRow(row);
        PF_Rect point((eye.left + eye.right) / 2, (r.top + r.bottom) / 2, 0, 0);
        table->ViewToWnd(point);
        return QPoint(point.left, point.top);
    };
    auto* qt = static_cast<QWidget*>(window->fSystemWindow);
    const auto current = [&] { return std::string(fDoc->SelLayer()->Name()); };
    Press(qt, eyeOf(0));
    EXPECT_EQ(shown(), "-vvvvv");
    Move(qt, eyeOf(2), Qt::LeftButton);
    Move(qt, eyeOf(4), Qt::LeftButton);
    EXPECT_EQ(shown(), "-----v");
    Move(qt, eyeOf(2), Qt::LeftButton);
    EXPECT_EQ(shown(), "-----v") << "rows crossed on the way back stay painted";
    Release(qt, eyeOf(2));
    Advance(0.5);
    EXPECT_EQ(shown(), "-----v");
    EXPECT_EQ(current(), "f");
    EXPECT_EQ(fDoc->CountSelectedLayers(nullptr), 1);
    EXPECT_GT(window->fRefreshes, 0) << "the window rebuilt the rows during the paint";
    Click(qt, eyeOf(3));
    Advance(0.5);
    EXPECT_EQ(shown(), "---v-v") << "a click flips its own row only";
    EXPECT_EQ(current(), "f");
    const struct {
        int row;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        const char* selected;
    } selecting[] = {
        {1, Qt::LeftButton, Qt::AltModifier, "b"},
        {4, Qt::RightButton, Qt::NoModifier, "e"},
    };
    for (const auto& click : selecting) {
        SCOPED_TRACE(click.selected);
        Click(qt, eyeOf(click.row), click.button, click.modifiers);
        Advance(0.5);
        EXPECT_EQ(current(), click.selected);
    }
    TakeOut(*window, panel);
}

// A click on the name of the selected row opens its editor after a pause,
// except for a note (its row shows its text) and a patch (named after its
// target), and while names are not to be edited in place.
TEST_F(LayerTableTest, AClickOnTheSelectedNameEditsItUnlessTheLayerTakesNoNameThere)
{
    MeshLayer* disc = AddVectorLayer("disc");
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    fDoc->AddLayer(note);
    auto* patch = static_cast<PatchLayer*>(PatchLayer::newPatchLayer());
    fDoc->AddLayer(patch);
    patch->SetTargetLayer(disc);
    auto window = std::make_unique<PF_Wnd>("layers", PF_Rect(0, 0, 319, 399), false, 0, nullptr);
    auto* holder = new PF_Layer;
    holder->SetShape(320, 400);
    auto* panel = new LayerWnd(window.get(), fDoc.get());
    panel->SetShape(320, 400);
    holder->AddChild(panel);
    window->AddLayer(holder);
    window->Show();
    ProcessEvents();
    PF_Table* table = panel->Table();
    auto* qt = static_cast<QWidget*>(window->fSystemWindow);
    const struct {
        const char* what;
        ZavoLayer* layer;
        bool inlineNaming;
        bool edits;
    } cases[] = {
        {"a vector layer", disc, true, true},
        {"a note", note, true, false},
        {"a patch", patch, true, false},
        {"names not edited in place", disc, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoGlobals::InlineLayerNaming = c.inlineNaming;
        fDoc->SetSelLayer(c.layer, false, true);
        panel->RefreshLayersTable();
        Advance(1);
        PF_TextControl* field = nullptr;
        for (int j = 0; j < table->PreparedRowCount(); ++j)
            if (table->PreparedRowIndex(j) == table->RowForItem(c.layer))
                if (auto* picture = dynamic_cast<PF_StaticPicture*>(table->ColumnWithID("Name")->WidgetAt(j)))
                    field = picture->TextField();
        ASSERT_NE(field, nullptr);
        PF_Rect label(0, 0, 0, field->Height() / 2);
        field->ViewToWnd(label);
        Click(qt, QPoint(label.left + 4, label.bottom));
        Advance(1);
        EXPECT_EQ(field->HasFocus(), c.edits);
        if (field->HasFocus())
            PF_View::LoseFocus(field);
    }
    ZavoGlobals::InlineLayerNaming = true;
    holder->RemoveChild(panel);
    delete panel;
}

// An Option-click on a row inside a switch makes that child the switch's
// active child, while the window rebuilds the rows it was asked to refresh;
// a plain click only selects.
TEST_F(LayerTableTest, AnOptionClickOnASwitchChildsRowMakesItTheActiveChild)
{
    auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    switchLayer->SetName("Mouth");
    fDoc->AddLayer(switchLayer);
    for (const char* name : {"ah", "ee", "oh"})
        AddVectorLayer(name, switchLayer);
    switchLayer->SetValue(0, "oh");
    switchLayer->Expand(true);
    fDoc->SetSelLayer(switchLayer, false, true);
    std::unique_ptr<RefreshingWnd> window;
    LayerWnd* panel = ShowInRefreshingWindow(&window);
    PF_Table* table = panel->Table();
    auto* qt = static_cast<QWidget*>(window->fSystemWindow);
    const auto kindCellOf = [&](ZavoLayer* layer) {
        int index = 0;
        while (index < table->CountColumns() && table->ColumnAt(index)->fIdentifier != "Kind")
            ++index;
        const PF_Rect kind = table->RectForColumnAtIndex(index);
        const PF_Rect r = table->RectForRow(table->RowForItem(layer));
        PF_Rect point((kind.left + kind.right) / 2, (r.top + r.bottom) / 2, 0, 0);
        table->ViewToWnd(point);
        return QPoint(point.left, point.top);
    };
    const struct {
        int child;
        Qt::KeyboardModifiers modifiers;
        const char* active;
    } clicks[] = {
        {0, Qt::AltModifier, "ah"},
        {1, Qt::NoModifier, "ah"},
        {1, Qt::AltModifier, "ee"},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.child);
        ZavoLayer* child = switchLayer->Layer(click.child);
        Click(qt, kindCellOf(child), Qt::LeftButton, click.modifiers);
        Advance(0.5);
        EXPECT_STREQ(switchLayer->ActiveChild(0)->Name(), click.active);
        EXPECT_EQ(fDoc->SelLayer(), child);
    }
    TakeOut(*window, panel);
}
