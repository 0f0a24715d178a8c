// The library panel: its remembered state, the split, the roots, navigation
// and history, the thumbnail size, search, the actions on entries and the
// in-place rename.
#include "librarypaneltest.h"

#include "actionlist.h"
#include "filesizelimit.h"
#include "actionwnd.h"
#include "assetmodifiedcontrol.h"
#include "desktoprequests.h"
#include "kqsqlitedatabase.h"
#include "librarylocations.h"
#include "librarypreview.h"
#include "librarythumbnailloader.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "namecolumnviewcontrol.h"
#include "pf_alert.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_columnheaderbar.h"
#include "pf_dockingwnd.h"
#include "pf_documentformat.h"
#include "pf_dynamictext.h"
#include "imagelayer.h"
#include "pf_imageio.h"
#include "pf_scrollbar.h"
#include "pf_segmentedbutton.h"
#include "pf_imageops.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_modalanswers.h"
#include "pf_modifierkeys.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_popupmenu.h"
#include "pf_refreshbutton.h"
#include "pf_contentview_qt.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_smartalertlayer.h"
#include "pf_sortdescriptor.h"
#include "pf_spinner.h"
#include "pf_statictext.h"
#include "pf_splitview.h"
#include "pf_staticpicture.h"
#include "pf_tablecolumn.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavomessageids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include <QTimer>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

TEST_F(LibraryPanelTest, WithoutAStateFileNothingIsDisclosedAndLeavingWritesAnEmptyList)
{
    MakePanel();
    EXPECT_TRUE(fPanel->DisclosedPaths().empty());
    const std::string stateFile = LibraryDockingView::StateFile().Buffer();
    DropPanel();
    EXPECT_EQ(ReadText(stateFile), "{\"DisclosedPaths\":[]}");
}

TEST_F(LibraryPanelTest, AStateFileTheDiskCannotTakeKeepsTheOneBeforeAndAsksNothing)
{
    LibraryPanelSetup setup;
    setup.disclosedPaths.emplace_back("/L/A");
    MakePanel(setup);
    const std::string stateFile = LibraryDockingView::StateFile().Buffer();
    const std::string before = "{\"DisclosedPaths\":[\"/L/B\"]}";
    std::ofstream(stateFile) << before;
    static std::vector<std::string> alerts;
    alerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        alerts.emplace_back(info.fMessage.Buffer());
        return info.fDefaultButton;
    });
    {
        const FileSizeLimit limit(8);
        DropPanel();
    }
    PF_SetAlertHook(previous);
    EXPECT_EQ(ReadText(stateFile), before);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// A floating panel closed with its window's close box or the Window menu
// went without leaving its window, so the folders opened and the split set
// since it opened were lost.
TEST_F(LibraryPanelTest, ClosingTheFloatingPanelKeepsItsOpenFoldersAndSplit)
{
    const struct {
        const char* how;
        void (*close)(LibraryDockingView& panel);
    } cases[] = {
        {"the close box", [](LibraryDockingView& panel) { panel.FloatingWindow()->OnClose(); }},
        {"the Window menu", [](LibraryDockingView& panel) { panel.Close(); }},
    };
    Touch(UserLibrary() + "/a.zavo");
    const std::string stateFile = LibraryDockingView::StateFile().Buffer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        DropPanel();
        fs::remove(stateFile);
        fApp->fPrefs.Remove(LibraryDockingView::kSplitKey);
        fWindow = std::make_unique<PF_Wnd>();
        fPanel = new LibraryDockingView(fWindow.get(), nullptr, {});
        fPanel->Float();
        WaitForListings();
        fPanel->ContentView()->Table()->ExpandItem(Listed(UserLibrary()), true, false);
        const float split = fPanel->SplitView()->SplitPositions()[0];
        ASSERT_GT(split, 1.0f);
        c.close(*std::exchange(fPanel, nullptr));
        EXPECT_EQ(ReadText(stateFile), "{\"DisclosedPaths\":[\"" + UserLibrary() + "\"]}");
        EXPECT_NEAR(fApp->fPrefs.GetFloat(LibraryDockingView::kSplitKey), split, 0.01f);
        QCoreApplication::processEvents();  // the window goes
    }
}

TEST_F(LibraryPanelTest, ForgettingAFolderForgetsWhatLiesInsideItAndNothingThatOnlyBeginsAlike)
{
    LibraryPanelSetup setup;
    for (const char* path : {"/L/A", "/L/A/B", "/L/AB", "/L/B", "/L/A"})
        setup.disclosedPaths.emplace_back(path);
    MakePanel(setup);
    EXPECT_EQ(fPanel->DisclosedPaths().size(), 4u) << "a path stored twice is kept once";
    fPanel->RemoveFromDisclosedPaths("/L/A");
    EXPECT_EQ(fPanel->DisclosedPaths(), (std::set<std::string> {"/L/AB", "/L/B"}));
    const std::string stateFile = LibraryDockingView::StateFile().Buffer();
    DropPanel();
    EXPECT_EQ(ReadText(stateFile), "{\"DisclosedPaths\":[\"/L/AB\",\"/L/B\"]}");
}

TEST_F(LibraryPanelTest, TheFirstSplitLeavesThePreviewItsMinimumHeightUnlessOneIsStored)
{
    MakePanel();
    PF_SplitView* split = fPanel->SplitView();
    const double height = split->Height();
    const double expected = (height - 136 - 5 - 10) / (height / 100.0);
    ASSERT_EQ(split->SplitCount(), 1);
    EXPECT_NEAR(split->SplitPositions()[0], expected, 0.01);
    LibraryPanelSetup stored;
    stored.hasStoredSplit = true;
    stored.storedSplit = 64.0;
    MakePanel(stored);
    EXPECT_NEAR(fPanel->SplitView()->SplitPositions()[0], 64.0, 0.01);
    DropPanel();
    EXPECT_NEAR(fApp->fPrefs.GetFloat(LibraryDockingView::kSplitKey), 64.0f, 0.01f);
}

TEST_F(LibraryPanelTest, TheRootsAreTheFactoryContentTheUserLibraryAndTheCustomLocations)
{
    fs::create_directories(At("elsewhere/Props"));
    ASSERT_EQ(LibraryLocations::Add(UserLibrary(), {UserLibrary()}, At("elsewhere/Props"), "Props"),
              LibraryLocations::AddResult::kAdded);
    MakePanel();
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"Content Folder Library", "Factory Content Library", "Props"}));
    ASSERT_EQ(Model().Roots().size(), 3u);
    EXPECT_TRUE(Model().Roots()[0]->fReadOnly);
    EXPECT_FALSE(Model().Roots()[1]->fReadOnly);

    // Changed while a folder is shown, the roots come back in its place; Back returns to it.
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    fApp->fPrefs.Set("LibraryShowsFactoryContent", false);
    View().RebuildRoots();
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"Content Folder Library", "Props"}))
        << "an absent factory root is not listed";
    EXPECT_TRUE(Model().Roots()[0]->fPath.IsEmpty());
    View().PressBackForward(0, 0.1);
    EXPECT_EQ(Model().CurrentLocationItem(), Entry(UserLibrary()));
}

// A link in the locations folder names its root by what follows the prefix
// (".lnk" dropped), and only a link with the prefix, even one with nothing
// after it, becomes a place stored media paths are made relative to.
TEST_F(LibraryPanelTest, ALocationsLinkNamesItsRootAndOnlyAPrefixedOneIsAPathSource)
{
    const struct {
        const char* link;
        const char* folder;
        const char* shownName;
        bool source;
    } kCases[] = {
        {"_LibraryLocation_Props.lnk", "linked/props", "Props", true},
        {"Props", "linked/plain", "", false},
        {"_LibraryLocation_", "linked/bare", "", true},
    };
    const std::string locations = UserLibrary() + "/_LibraryData/_Locations";
    fs::create_directories(locations);
    for (const auto& c : kCases) {
        fs::create_directories(At(c.folder));
        fs::create_symlink(At(c.folder), locations + "/" + c.link);
    }
    MakePanel();
    const ZavoDocPathResolver& resolver = ZavoDocController::sharedController()->fPathResolver;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.link);
        const std::string folder = fs::canonical(At(c.folder)).string();
        const LibraryItem* root = nullptr;
        for (const auto& candidate : Model().Roots())
            if (folder == candidate->fPath.Buffer())
                root = candidate.get();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(std::string(root->fDisplayName.Buffer()), c.shownName);
        EXPECT_EQ(resolver.sourceExists(folder.c_str(), ZavoDocPathResolver::kCustom, c.link), c.source);
    }
}

// Hand-made links that lead to a folder shown already are passed over: a
// second link to a location, and links into the factory or the user's
// content. A folder around the user's content is a location of its own.
TEST_F(LibraryPanelTest, LinksToAFolderTheLibraryShowsAlreadyAddNoSecondRoot)
{
    const std::string locations = UserLibrary() + "/_LibraryData/_Locations";
    fs::create_directories(locations);
    fs::create_directories(At("linked/a"));
    fs::create_directories(UserLibrary() + "/Sub");
    const std::pair<const char*, std::string> links[] = {
        {"_LibraryLocation_A", At("linked/a")},
        {"_LibraryLocation_B", At("linked/a")},
        {"_LibraryLocation_C", UserLibrary() + "/Sub"},
        {"_LibraryLocation_D", FactoryLibrary()},
        {"_LibraryLocation_E", At("user")},
    };
    for (const auto& [name, folder] : links)
        fs::create_symlink(folder, locations + "/" + name);
    MakePanel();
    std::vector<std::string> shown;
    for (size_t i = 2; i < Model().Roots().size(); ++i)
        shown.emplace_back(Model().Roots()[i]->fDisplayName.Buffer());
    EXPECT_EQ(shown, (std::vector<std::string> {"A", "E"}));
}

// The one row of a folder that several links lead to stands for them all:
// removing it takes every link, so the location stays removed at the next
// start, and leaves the folder as it was.
TEST_F(LibraryPanelTest, RemovingALocationTakesEveryLinkThatLeadsToItsFolder)
{
    const std::string locations = UserLibrary() + "/_LibraryData/_Locations";
    fs::create_directories(locations);
    Touch(At("linked/a/Walk.zavo"));
    for (const char* name : {"_LibraryLocation_A", "_LibraryLocation_B", "Mine"})
        fs::create_symlink(At("linked/a"), locations + "/" + name);
    MakePanel();
    ASSERT_EQ(Model().Roots().size(), 3u);
    Select(Model().Roots()[2].get());
    Answer(PF_ModalAnswer::Button("alert", 0));  // Remove
    PF_Message remove(LibraryContentView::kRemoveLocation);
    View().LocationPopup()->HandleMessage(&remove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Model().Roots().size(), 2u);
    EXPECT_TRUE(fs::is_empty(locations));
    EXPECT_TRUE(fs::is_regular_file(At("linked/a/Walk.zavo")));

    View().RebuildRoots();
    EXPECT_EQ(Model().Roots().size(), 2u) << "no link brings the location back";
}

// A location may hold the user's content folder: removing it stops watching
// its own folders, not those the content folder still shows, whose changes on
// disk the library goes on seeing.
TEST_F(LibraryPanelTest, RemovingALocationKeepsWatchingTheRootsInsideIt)
{
    PF_Wnd input;  // changes on disk are told through the window that takes the input
    struct Restore {
        ~Restore() { PF_App::gInputDeviceWnd = nullptr; }
    } restore;
    PF_App::gInputDeviceWnd = &input;
    Touch(UserLibrary() + "/Props/Walk.zavo");
    // A change within the second of the listing would not count as one.
    const time_t hourAgo = std::time(nullptr) - 3600;
    const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (UserLibrary() + "/Props").c_str(), times, 0), 0);
    MakePanel();
    View().AddCustomLocation(At("user").c_str(), "Home");
    ASSERT_EQ(Model().Roots().size(), 3u);
    const std::string home = Model().Roots()[2]->fPath.Buffer();
    View().EnterFolder(Model().Roots()[2].get());
    WaitForListings();
    View().PressBackForward(0, 0);
    View().EnterFolder(Model().Roots()[1].get());
    WaitForListings();
    View().PressBackForward(0, 0);
    const std::set<std::string>& watched = Model().WatchedFolders();
    ASSERT_EQ(watched.count(UserLibrary()), 1u);
    ASSERT_EQ(watched.count(home), 1u);

    Select(Model().Roots()[2].get());
    Answer(PF_ModalAnswer::Button("alert", 0));  // Remove
    PF_Message remove(LibraryContentView::kRemoveLocation);
    View().LocationPopup()->HandleMessage(&remove);
    ASSERT_EQ(Model().Roots().size(), 2u);
    EXPECT_EQ(watched.count(home), 0u);
    EXPECT_EQ(watched.count(UserLibrary()), 1u);

    Touch(UserLibrary() + "/Props/Later.zavo");  // by another program
    for (int i = 0; i < 3000 && Model().ModifiedPathCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        WaitForListings();
    }
    EXPECT_EQ(Model().ModifiedPathCount(), 1u) << "the content folder's change is seen";
}

// Hiding the factory content takes its folder out of the index too; showing
// it again indexes it anew.
TEST_F(LibraryPanelTest, TogglingTheFactoryContentForgetsAndReindexesItsFolder)
{
    Touch(FactoryLibrary() + "/Run.zavo");
    Touch(UserLibrary() + "/walk.zavo");
    MakePanel();
    auto indexed = [&] {
        KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
        int found = 0;
        ZavoDatabaseAgent().Database()->Exec(
            KQSQLiteStatement("SELECT path FROM directory WHERE path = ").Text(FactoryLibrary().c_str()).Sql(";"),
            [](void* count, int, char**, char**) {
                ++*static_cast<int*>(count);
                return 0;
            },
            &found);
        return found == 1;
    };
    ASSERT_TRUE(indexed());
    fApp->fPrefs.Set("LibraryShowsFactoryContent", false);
    View().RebuildRoots();
    EXPECT_FALSE(indexed());
    fApp->fPrefs.Set("LibraryShowsFactoryContent", true);
    View().RebuildRoots();
    EXPECT_TRUE(indexed());

    // Shown while a search's results are, the roots come back and the search words go.
    View().SearchField()->SetValue("walk", false, false);
    View().SearchFieldChanged(true);
    WaitForSearchResults();
    ASSERT_TRUE(View().IsShowingSearchResults());
    fApp->fPrefs.Set("LibraryShowsFactoryContent", false);
    View().RebuildRoots();
    EXPECT_FALSE(View().IsShowingSearchResults());
    EXPECT_STREQ(View().SearchField()->Value(), "");
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"Content Folder Library"}));
}

TEST_F(LibraryPanelTest, GoingBackTwiceThenIntoAnotherFolderDropsTheForwardPlaces)
{
    fs::create_directories(UserLibrary() + "/Walk");
    MakePanel();
    LibraryItem* user = Entry(UserLibrary());
    View().EnterFolder(user);
    WaitForListings();
    LibraryItem* walk = Listed(UserLibrary() + "/Walk");
    ASSERT_NE(walk, nullptr);
    View().EnterFolder(walk);
    WaitForListings();
    EXPECT_EQ(Model().HistoryIndex(), 2);
    EXPECT_EQ(ShownNames(), std::vector<std::string> {});

    View().PressBackForward(0, 0.1);
    View().PressBackForward(0, 0.1);
    EXPECT_EQ(Model().HistoryIndex(), 0);
    View().PressBackForward(0, 0.1);
    EXPECT_EQ(Model().HistoryIndex(), 0) << "back at the first place does nothing";

    View().PressBackForward(1, 0.7);
    ASSERT_EQ(View().HistoryMenu()->CountItems(), 2) << "a long press lists the places ahead, nearest first";
    EXPECT_EQ(std::string(View().HistoryMenu()->ItemAt(0)->fText.Buffer()), "Content Folder Library");
    EXPECT_EQ(std::string(View().HistoryMenu()->ItemAt(1)->fText.Buffer()), "Walk");
    View().HistoryMenu()->Stop();
    View().ChooseHistoryItem(LibraryContentView::kHistoryForward, 1);
    EXPECT_EQ(Model().HistoryIndex(), 2);
    View().PressBackForward(0, 0.1);
    View().PressBackForward(0, 0.1);

    View().EnterFolder(Entry(FactoryLibrary()));
    ASSERT_EQ(Model().History().size(), 2u);
    EXPECT_EQ(Model().HistoryIndex(), 1);
    EXPECT_EQ(Model().History()[1].fPath, FactoryLibrary());
}

// The arrows as the mouse uses them: a quick press steps, one held past half a
// second opens the places that way, nearest first, and a choice goes there.
TEST_F(LibraryPanelTest, TheArrowsStepOnAQuickPressAndListThePlacesWhenHeld)
{
    fs::create_directories(UserLibrary() + "/Walk/Run");
    MakePanel();
    EnterUserFolders({"/Walk", "/Walk/Run"});
    PF_SegmentedButton* arrows = View().BackForwardButton();
    const auto press = [&](int segment, double seconds) {
        const int x = segment == 0 ? arrows->SegmentWidth(0) / 2 : arrows->Width() - arrows->SegmentWidth(1) / 2;
        const PF_Point where(x, arrows->Height() / 2);
        arrows->OnMouseDown(where, 1, 0, nullptr);
        Advance(seconds);
        arrows->OnMouseUp(where, 1, 0, nullptr);
    };
    press(0, 0.2);
    EXPECT_EQ(Model().HistoryIndex(), 2);
    press(0, 0.5);
    EXPECT_EQ(Model().HistoryIndex(), 1) << "half a second is still a quick press";
    EXPECT_EQ(arrows->Value(), -1) << "no segment stays chosen";
    press(0, 0.6);
    EXPECT_EQ(Model().HistoryIndex(), 1) << "a long press moves nowhere by itself";
    PF_Menu* places = View().HistoryMenu();
    ASSERT_TRUE(places->IsShown());
    ASSERT_EQ(places->CountItems(), 1);
    EXPECT_EQ(std::string(places->ItemAt(0)->fText.Buffer()), "Library");
    places->Stop();
    press(1, 0.1);
    EXPECT_EQ(Model().HistoryIndex(), 2);
    press(0, 0.1);
    press(0, 0.1);
    press(1, 1.0);
    ASSERT_TRUE(places->IsShown());
    ASSERT_EQ(places->CountItems(), 3);
    EXPECT_EQ(std::string(places->ItemAt(0)->fText.Buffer()), "Content Folder Library");
    EXPECT_EQ(std::string(places->ItemAt(2)->fText.Buffer()), "Run");
    places->Stop();
}

// A folder deleted while the history pop-up is up leaves the history when its
// parent is listed again: the item chosen named a place that is no longer
// there, and the distance it stood for would lead to another.
TEST_F(LibraryPanelTest, AHistoryChoiceWhosePlacesWentWhileThePopUpWasUpGoesNowhere)
{
    fs::create_directories(UserLibrary() + "/Walk/Run");
    MakePanel();
    EnterUserFolders({"/Walk", "/Walk/Run"});
    for (int i = 0; i < 3; ++i)
        View().PressBackForward(0, 0.1);
    ASSERT_EQ(Model().HistoryIndex(), 0);
    View().PressBackForward(1, 0.7);
    ASSERT_EQ(View().HistoryMenu()->CountItems(), 3);
    ASSERT_EQ(std::string(View().HistoryMenu()->ItemAt(2)->fText.Buffer()), "Run");

    fs::remove(UserLibrary() + "/Walk/Run");
    View().RefreshDir(Listed(UserLibrary() + "/Walk"));
    WaitForListings();
    ASSERT_EQ(Model().History().size(), 3u) << "the deleted place left the history";
    View().HistoryMenu()->Stop();
    View().ChooseHistoryItem(LibraryContentView::kHistoryForward, 2);
    EXPECT_EQ(Model().HistoryIndex(), 0) << "not to Walk, which the item did not name";

    View().PressBackForward(1, 0.7);
    View().HistoryMenu()->Stop();
    View().ChooseHistoryItem(LibraryContentView::kHistoryForward, 1);
    EXPECT_EQ(Model().HistoryIndex(), 2) << "a pop-up built afresh leads where it says";
}

// Choosing the place shown, which the location menu offers only among search
// results, leaves the results and ends the way forward, as any chosen place does.
TEST_F(LibraryPanelTest, ChoosingTheShownPlaceAmongSearchResultsEndsTheWayForward)
{
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    View().PressBackForward(0, 0.1);
    ASSERT_TRUE(View().BackForwardButton()->fSegmentEnabled[1]);
    View().SearchField()->SetValue("walk", false, false);
    View().SearchFieldChanged(true);
    WaitForSearchResults();
    ASSERT_TRUE(View().IsShowingSearchResults());

    View().ChooseLocation(View().LocationMenu()->CountItems() - 1);  // "Library", the place shown
    EXPECT_FALSE(View().IsShowingSearchResults());
    EXPECT_EQ(Model().History().size(), 1u);
    EXPECT_EQ(Model().HistoryIndex(), 0);
    EXPECT_FALSE(View().BackForwardButton()->fSegmentEnabled[1]);
    EXPECT_EQ(ShownNames().size(), 2u) << "the roots again";
}

// A level of the location pop-up chosen with the mouse goes there; choosing
// the place shown changes nothing, and the pop-up still names it.
TEST_F(LibraryPanelTest, TheLocationPopUpNamesThePlaceShownAfterEveryChoice)
{
    fs::create_directories(UserLibrary() + "/Walk");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    View().EnterFolder(Listed(UserLibrary() + "/Walk"));
    WaitForListings();
    const auto choose = [&](const char* label) {
        PF_PopupMenu* popup = View().LocationPopup();
        Advance(1.0);  // a press long after the one that closed the menu
        popup->OnMouseDown(PF_Point(4, 4), 1, 0, nullptr);
        ProcessEvents();
        PF_Menu* menu = popup->Menu();
        ASSERT_TRUE(menu->IsShown());
        for (int i = 0; i < menu->CountItems(); ++i) {
            if (menu->ItemAt(i)->fText != label)
                continue;
            const PF_Rect item = menu->ItemRect(i);
            const PF_Point at((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            menu->OnMouseMove(at, 0, nullptr);
            menu->OnMouseDown(at, 1, 0, nullptr);
            menu->OnMouseUp(at, 1, 0, nullptr);
        }
        for (int i = 0; i < 20 && menu->IsShown(); ++i) {
            Advance(0.05);
            ProcessEvents();
        }
        WaitForListings();
    };
    const struct {
        const char* chosen;
        int index;
        const char* named;
    } cases[] = {{"Walk", 2, "Walk"}, {"Content Folder Library", 3, "Content Folder Library"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        choose(c.chosen);
        EXPECT_EQ(Model().HistoryIndex(), c.index);
        EXPECT_EQ(std::string(View().LocationMenu()->FirstCheckedLabel().Buffer()), c.named);
    }
}

// Docking or floating the panel makes the tree anew: the folder shown stays
// shown with its entries, however deep it lies.
TEST_F(LibraryPanelTest, TheFolderShownIsShownAgainAfterThePanelMoves)
{
    fs::create_directories(UserLibrary() + "/Walk/Inner/Deepest");
    MakePanel();
    const auto move = [&] {
        fHolder->RemoveChild(fPanel);  // as docking and floating move it
        fHolder->AddChild(fPanel);
        WaitForListings();
    };
    const struct {
        std::string folder;
        std::vector<std::string> shown;
        const char* named;
    } cases[] = {{UserLibrary(), {"Walk"}, "Content Folder Library"},
                 {UserLibrary() + "/Walk/Inner", {"Deepest"}, "Inner"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        View().EnterFolder(Listed(c.folder));
        WaitForListings();
        ASSERT_EQ(ShownNames(), c.shown);
        const int place = Model().HistoryIndex();
        move();
        EXPECT_EQ(ShownNames(), c.shown);
        EXPECT_EQ(Model().HistoryIndex(), place);
        EXPECT_EQ(std::string(View().LocationMenu()->FirstCheckedLabel().Buffer()), c.named);
    }
}

// Docking or floating the panel takes it out of its window: a pop-up of its
// own that is open then (the places of a held arrow, the location menu)
// closes with it instead of standing over a panel that is gone.
TEST_F(LibraryPanelTest, MovingThePanelClosesItsOpenPopUps)
{
    fs::create_directories(UserLibrary() + "/Walk");
    MakePanel();
    EnterUserFolders({"/Walk"});
    const auto move = [&] {
        fHolder->RemoveChild(fPanel);
        ProcessEvents();
        fHolder->AddChild(fPanel);
        WaitForListings();
    };
    PF_SegmentedButton* arrows = View().BackForwardButton();
    const PF_Point back(arrows->SegmentWidth(0) / 2, arrows->Height() / 2);
    arrows->OnMouseDown(back, 1, 0, nullptr);
    Advance(1.0);
    arrows->OnMouseUp(back, 1, 0, nullptr);
    PF_Menu* places = View().HistoryMenu();
    ASSERT_TRUE(places->IsShown());
    move();
    EXPECT_FALSE(places->IsShown());

    PF_PopupMenu* popup = View().LocationPopup();
    Advance(1.0);
    popup->OnMouseDown(PF_Point(4, 4), 1, 0, nullptr);
    ProcessEvents();
    PF_Menu* locations = popup->Menu();
    ASSERT_TRUE(locations->IsShown());
    move();
    EXPECT_FALSE(locations->IsShown());
    EXPECT_EQ(Model().CurrentLocationItem(), Entry(UserLibrary() + "/Walk")) << "nothing was chosen";
}

// A location's folder may be named by its extension alone: the location
// pop-up and the history still name it, so it can be chosen. Selecting a
// location allows its removal; selecting a root the program keeps does not.
TEST_F(LibraryPanelTest, ALocationNamedOnlyByADotIsNamedAndChosenLikeAnyOther)
{
    fs::create_directories(At("x/.assets/Deep"));
    MakePanel();
    View().AddCustomLocation(At("x/.assets").c_str(), "Dots");
    ASSERT_EQ(Model().Roots().size(), 3u);
    LibraryItem* location = Model().Roots()[2].get();
    const auto selectionIs = [&](LibraryItem* entry) {
        PF_Message selected(LibraryContentView::kSelectionChanged);
        selected.SetPtr("LibraryItem", entry);
        View().HandleMessage(&selected);
        return View().LocationMenu()->FindItem(LibraryContentView::kRemoveLocation)->fEnabled;
    };
    EXPECT_TRUE(selectionIs(location));
    EXPECT_FALSE(selectionIs(Entry(UserLibrary())));
    EXPECT_FALSE(selectionIs(nullptr));

    WaitForListings();
    View().EnterFolder(location);
    WaitForListings();
    View().EnterFolder(Listed(At("x/.assets/Deep")));
    WaitForListings();
    PF_Menu* menu = View().LocationMenu();
    ASSERT_GE(menu->CountItems(), 2);
    const int root = menu->CountItems() - 2;
    EXPECT_EQ(std::string(menu->ItemAt(root)->fText.Buffer()), ".assets");
    EXPECT_EQ(std::string(menu->ItemAt(root + 1)->fText.Buffer()), "Deep");

    View().PressBackForward(0, 0.7);
    ASSERT_EQ(View().HistoryMenu()->CountItems(), 2);
    EXPECT_EQ(std::string(View().HistoryMenu()->ItemAt(0)->fText.Buffer()), ".assets");
    EXPECT_EQ(std::string(View().HistoryMenu()->ItemAt(1)->fText.Buffer()), "Library");
    View().HistoryMenu()->Stop();

    View().ChooseLocation(root);
    EXPECT_EQ(Model().HistoryIndex(), 3);
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"Deep"}));
}

// The search row's spinner stands in that row: a click anywhere on a row of
// the table below selects it, and the status text has the room up to it.
TEST_F(LibraryPanelTest, TheSearchRowLeavesTheTableToTheMouse)
{
    MakePanel();
    PF_Table* table = View().Table();
    ASSERT_EQ(table->CountVisibleRows(), 2);
    const PF_Rect spinner = View().SearchSpinner()->LayerFrame();
    const PF_Rect rows = table->LayerFrame();
    EXPECT_LT(spinner.bottom, rows.top);
    EXPECT_GT(View().SearchStatusText()->Width(), 150);
    for (int row : {1, 0}) {
        SCOPED_TRACE(row);
        const PF_Rect cells = table->RectForRow(row);
        // In the Kind column, past the name cell's refresh button.
        const PF_Point where(rows.left + (cells.left + 3 * cells.right) / 4, rows.top + (cells.top + cells.bottom) / 2);
        Advance(1.0);
        fWindow->OnMouseDown(where, 1, 0, nullptr);
        fWindow->OnMouseUp(where, 1, 0, nullptr);
        EXPECT_EQ(fPanel->SelectedItem(), table->VisibleRowAt(row)->fObject);
    }
}

// Content copied into the user's folder is shown from the roots, whatever
// folder the library showed; Back returns there.
TEST_F(LibraryPanelTest, CopiedContentFoldersShowTheRootsAgain)
{
    fs::create_directories(UserLibrary() + "/Walk");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_EQ(ShownNames(), std::vector<std::string> {"Walk"});
    PF_Message copied(AppNotice::kUserContentFolderChanged);
    View().HandleMessage(&copied);
    EXPECT_EQ(Model().CurrentLocationItem(), nullptr);
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"Content Folder Library", "Factory Content Library"}));
    View().PressBackForward(0, 0.1);
    EXPECT_EQ(Model().CurrentLocationItem(), Entry(UserLibrary()));
}

// The user's content folder, copied anew elsewhere or gone: its root follows
// the folder the application names, out of the search shown, and is no row
// while there is none; the factory root keeps its place.
TEST_F(LibraryPanelTest, TheUserRootFollowsTheContentFolderOutOfASearch)
{
    Touch(UserLibrary() + "/walk.zavo");
    Touch(At("moved/Library/run.zavo"));
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    const auto search = [this](const char* words) {
        View().SearchField()->SetValue(words, false, false);
        View().PressSearch();
        WaitForSearchResults();
        return ShownNames();
    };
    ASSERT_EQ(search("walk"), std::vector<std::string> {"walk.zavo"});
    PF_Message copied(AppNotice::kUserContentFolderChanged);
    fApp->fUserLibrary = At("moved/Library");
    View().HandleMessage(&copied);
    EXPECT_FALSE(View().IsShowingSearchResults());
    EXPECT_STREQ(View().SearchStatusText()->Value().Buffer(), "");
    ASSERT_EQ(Model().Roots().size(), 2u);
    EXPECT_EQ(std::string(Model().Roots()[1]->fPath.Buffer()), At("moved/Library"));
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"Content Folder Library", "Factory Content Library"}));
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    EXPECT_EQ(search("run"), std::vector<std::string> {"run.zavo"}) << "the new folder is indexed";
    EXPECT_TRUE(search("walk").empty()) << "the former folder is no longer in the library";

    fApp->fUserLibrary = At("gone/Library");
    View().HandleMessage(&copied);
    ASSERT_EQ(Model().Roots().size(), 2u);
    EXPECT_TRUE(Model().Roots()[1]->fPath.IsEmpty());
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Factory Content Library"});
}

TEST_F(LibraryPanelTest, AFileAddedToTheShownFolderShowsAfterItsListingWithoutStaleRows)
{
    Touch(UserLibrary() + "/Walk/a.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    View().EnterFolder(Listed(UserLibrary() + "/Walk"));
    WaitForListings();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"a.zavo"});
    Select(View().Table()->VisibleRowAt(0) ? static_cast<LibraryItem*>(View().Table()->VisibleRowAt(0)->fObject)
                                           : nullptr);
    Touch(UserLibrary() + "/Walk/b.zavo");
    View().RefreshDir(Entry(UserLibrary() + "/Walk"));
    WaitForListings();
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"a.zavo", "b.zavo"}));
    ASSERT_EQ(fPanel->SelectedItems().size(), 1u) << "the selection is found again by path";
    EXPECT_EQ(std::string(fPanel->SelectedItem()->fPath.Name().Buffer()), "a.zavo");
    EXPECT_EQ(Model().CurrentLocationItem(), Entry(UserLibrary() + "/Walk"));
}

// An open folder closes while it is listed again and opens again with what it
// now holds; it stays among the open folders.
TEST_F(LibraryPanelTest, RefreshingAnOpenFolderClosesItUntilItsListingOpensItAgain)
{
    Touch(UserLibrary() + "/Walk/a.zavo");
    MakePanel();
    PF_Table* table = View().Table();
    table->ExpandItem(Listed(UserLibrary()), true, false);
    table->ExpandItem(Listed(UserLibrary() + "/Walk"), true, false);
    WaitForListings();
    ASSERT_NE(table->RowForItem(Entry(UserLibrary() + "/Walk/a.zavo")), -1);
    Select(Entry(UserLibrary() + "/Walk/a.zavo"));
    Touch(UserLibrary() + "/Walk/b.zavo");
    View().RefreshDir(Entry(UserLibrary() + "/Walk"));
    EXPECT_EQ(table->RowForItem(Entry(UserLibrary() + "/Walk/a.zavo")), -1) << "closed while it is listed";
    EXPECT_EQ(fPanel->DisclosedPaths().count(UserLibrary() + "/Walk"), 1u);
    WaitForListings();
    EXPECT_NE(table->RowForItem(Entry(UserLibrary() + "/Walk/b.zavo")), -1) << "open again with the new file";
    ASSERT_EQ(fPanel->SelectedItems().size(), 1u);
    EXPECT_EQ(std::string(fPanel->SelectedItem()->fPath.Name().Buffer()), "a.zavo");
}

// The refresh button shows on every selected row; on a file's row a click
// leaves the file alone, where it used to be queued as a folder and then
// stayed marked as being listed for good.
TEST_F(LibraryPanelTest, TheRefreshButtonOfASelectedRowRereadsAFolderButNeverAFile)
{
    Touch(UserLibrary() + "/Walk/Steps/b.zavo");
    Touch(UserLibrary() + "/Walk/a.zavo");
    MakePanel();
    View().EnterFolder(Listed(UserLibrary() + "/Walk"));
    WaitForListings();
    PF_Table* table = View().Table();
    const auto clickRefresh = [&](LibraryItem* entry) {
        Select(entry);
        const int row = table->RowForItem(entry);
        auto* cell = dynamic_cast<NameColumnViewControl*>(table->ColumnWithID("Name")->WidgetAt(row));
        EXPECT_TRUE(cell && cell->RefreshButtonRect().right > 0) << "the button has room";
        if (!cell)
            return;
        const PF_Rect button = cell->RefreshButton()->LayerFrame();
        const PF_Point at((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        Advance(1.0);
        fWindow->OnMouseDown(at, 1, 0, nullptr);
        fWindow->OnMouseUp(at, 1, 0, nullptr);
    };
    LibraryItem* file = Entry(UserLibrary() + "/Walk/a.zavo");
    ASSERT_NE(file, nullptr);
    clickRefresh(file);
    EXPECT_FALSE(file->fRefreshing);
    LibraryItem* folder = Entry(UserLibrary() + "/Walk/Steps");
    ASSERT_NE(folder, nullptr);
    clickRefresh(folder);
    EXPECT_TRUE(folder->fRefreshing) << "the click reaches the button";
    WaitForListings();
    EXPECT_FALSE(Entry(UserLibrary() + "/Walk/Steps")->fRefreshing);
}

// A change on disk refreshes a folder as the Refresh command does: its open row
// closes while it is listed, and the places inside it leave Back and Forward.
TEST_F(LibraryPanelTest, AFolderChangedOnDiskIsRefreshedLikeTheRefreshCommand)
{
    Touch(UserLibrary() + "/Walk/a.zavo");
    MakePanel();
    View().EnterFolder(Listed(UserLibrary() + "/Walk"));
    WaitForListings();
    View().PressBackForward(0, 0.1);
    ASSERT_TRUE(View().BackForwardButton()->fSegmentEnabled[1]);
    PF_Table* table = View().Table();
    table->ExpandItem(Listed(UserLibrary()), true, false);
    WaitForListings();
    ASSERT_NE(table->RowForItem(Entry(UserLibrary() + "/Walk")), -1);

    Model().PathModified(UserLibrary().c_str(), 0);  // long past its quiet period
    PF_Message tick(LibraryContentView::kRefreshTick);
    View().HandleMessage(&tick);
    ASSERT_TRUE(Entry(UserLibrary())->fRefreshing);
    EXPECT_EQ(table->RowForItem(Entry(UserLibrary() + "/Walk")), -1) << "closed while it is listed";
    EXPECT_TRUE(View().BackForwardButton()->fSegmentEnabled[1]) << "the place inside the folder is still there";
    WaitForListings();
    EXPECT_NE(table->RowForItem(Entry(UserLibrary() + "/Walk")), -1) << "open again";
}

TEST_F(LibraryPanelTest, TheThumbnailSizeMovesInEvenStepsAndIsRemembered)
{
    for (int i = 0; i < 40; ++i)
        Touch(UserLibrary() + "/Step " + std::to_string(i) + ".wav");
    MakePanel();
    const int base = View().BaseRowHeight();
    View().SetThumbnailSize(32);
    EXPECT_EQ(View().Table()->RowHeight(), base + 16);
    fApp->fPrefs.Remove("LibraryRowThumbnailSize");
    View().SetThumbnailSize(33);
    EXPECT_FALSE(fApp->fPrefs.HasKey("LibraryRowThumbnailSize")) << "33 rounds down to 32: nothing changes";
    View().SetThumbnailSize(64);
    EXPECT_EQ(View().Table()->RowHeight(), base + 48);
    EXPECT_EQ(View().OpenDocsTable()->RowHeight(), base + 48);
    EXPECT_EQ(fApp->fPrefs.GetInt("LibraryRowThumbnailSize"), 64);
    EXPECT_EQ(View().ThumbnailImage()->fWidth, 64);
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    View().Table()->_UpdateDisplayGeometry();
    ASSERT_NE(View().Table()->VerticalScrollBar(), nullptr) << "forty rows overflow the table";
    EXPECT_EQ(View().Table()->VerticalScrollBar()->LineStep(), base) << "a scroll step stays one line of text";
}

// The thumbnail size chosen last comes back with the panel, kept within the
// slider's range whatever the preferences hold.
TEST_F(LibraryPanelTest, TheStoredThumbnailSizeComesBackWithinItsRange)
{
    const struct {
        int stored;
        int size;
    } kCases[] = {{64, 64}, {1000, 128}, {3, 16}, {-40, 16}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        LibraryContentView::fThumbnailHeight = 16;
        fApp->fPrefs.Set("LibraryRowThumbnailSize", c.stored);
        MakePanel();
        EXPECT_EQ(LibraryContentView::fThumbnailHeight, c.size);
        EXPECT_EQ(View().ThumbnailSizeSlider()->Value(), c.size);
        EXPECT_EQ(View().ThumbnailImage()->fWidth, c.size);
        EXPECT_EQ(View().ThumbnailImage()->fHeight, c.size);
        EXPECT_EQ(View().Table()->RowHeight(), View().BaseRowHeight() + c.size - 16);
        EXPECT_EQ(View().OpenDocsTable()->RowHeight(), View().BaseRowHeight() + c.size - 16);
    }
    fApp->fPrefs.Remove("LibraryRowThumbnailSize");
    LibraryContentView::fThumbnailHeight = 48;
    MakePanel();
    EXPECT_EQ(View().ThumbnailSizeSlider()->Value(), 48) << "without a stored size the size of the session stays";
}

TEST_F(LibraryPanelTest, ASearchRunsOnReturnAndBackLeavesItsResults)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Run.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().SearchField()->SetValue("walk", false, false);
    View().SearchFieldChanged(false);
    EXPECT_FALSE(View().IsShowingSearchResults()) << "typing alone searches nothing";
    View().SearchFieldChanged(true);
    WaitForSearchResults();
    ASSERT_TRUE(View().IsShowingSearchResults());
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
    EXPECT_TRUE(View().LocationMenu()->IsChecked(LibraryContentView::kSearchResultsItem));
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Indexed matches found: 1");

    // The pointer over the back segment shows what it does.
    PF_SegmentedButton* arrows = View().BackForwardButton();
    arrows->OnMouseMove(PF_Point(arrows->SegmentWidth(0) / 2, arrows->Height() / 2), 0, nullptr);
    EXPECT_STREQ(arrows->ToolTip().Buffer(), "Go Back");
    View().PressBackForward(0, 0.1);
    EXPECT_FALSE(View().IsShowingSearchResults());
    EXPECT_EQ(Model().HistoryIndex(), 0);
    EXPECT_EQ(ShownNames().size(), 2u) << "the roots again";

    View().SearchFieldChanged(true);
    View().PressBackForward(0, 0.1);  // before the worker answers
    WaitForListings();
    EXPECT_FALSE(View().IsShowingSearchResults()) << "a late answer is dropped";
    EXPECT_TRUE(View().SearchResults().empty());
}

// A text past what the index can take (SQLite refuses a pattern of more than
// 50000 bytes) says the index could not be searched, not that nothing matches.
TEST_F(LibraryPanelTest, ASearchTheIndexRefusesSaysSo)
{
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().SearchField()->SetValue(std::string(60000, 'w').c_str(), false, false);
    View().PressSearch();
    WaitForSearchResults();
    EXPECT_TRUE(View().SearchResults().empty());
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "The index could not be searched.");

    View().SearchField()->SetValue("nothing", false, false);
    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "No indexed matches found");
}

// A search that ended just as the next one started has posted its answer: when
// that arrives it is not taken for the next search's.
TEST_F(LibraryPanelTest, TheLateAnswerOfAnEarlierSearchIsNotTheNextOnes)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Run.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().SearchField()->SetValue("walk", false, false);
    View().PressSearch();
    for (int i = 0; i < 3000 && Model().IsSearching(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(Model().IsSearching());
    View().SearchField()->SetValue("run", false, false);
    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Run.zavo"});
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Indexed matches found: 1");
    EXPECT_STREQ(View().SearchButton()->Label().Buffer(), "Search");
    EXPECT_FALSE(View().SearchSpinner()->IsRunning());
}

namespace {

std::thread RefuseThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

namespace {

std::atomic<const LibraryContentModel*> gHeldSearch {nullptr};

// A search worker that starts its query only once the search was cancelled.
std::thread HoldUntilCancelled(std::function<void()> body)
{
    return std::thread([body = std::move(body)] {
        while (gHeldSearch.load()->IsShowingSearchResults())
            std::this_thread::yield();
        body();
    });
}

}  // namespace

// Cancel, pressed while the search runs, shows the place shown before; the
// answer the worker gives afterwards is dropped, and the next press searches.
TEST_F(LibraryPanelTest, CancellingARunningSearchShowsThePlaceBeforeAndDropsItsLateAnswer)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Run.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    std::vector<std::string> before = ShownNames();
    std::sort(before.begin(), before.end());
    ASSERT_EQ(before, (std::vector<std::string> {"Run.zavo", "Walk.zavo"}));
    const auto shownSorted = [this] {
        std::vector<std::string> names = ShownNames();
        std::sort(names.begin(), names.end());
        return names;
    };
    gHeldSearch = &Model();
    {
        struct Held {
            Held() { LibraryContentModel::SetSearchThreadStarter(HoldUntilCancelled); }
            ~Held() { LibraryContentModel::SetSearchThreadStarter(nullptr); }
        } held;
        View().SearchField()->SetValue("walk", false, false);
        View().PressSearch();
        EXPECT_TRUE(Model().IsSearching());
        EXPECT_STREQ(View().SearchButton()->Label().Buffer(), "Cancel");
        View().PressSearch();
    }
    EXPECT_FALSE(View().IsShowingSearchResults());
    EXPECT_EQ(shownSorted(), before);
    WaitForListings();
    EXPECT_EQ(shownSorted(), before) << "the late answer is not shown";
    EXPECT_STREQ(View().SearchStatusText()->Value().Buffer(), "");
    EXPECT_STREQ(View().SearchButton()->Label().Buffer(), "Search");
    EXPECT_FALSE(View().SearchSpinner()->IsRunning());

    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
}

// Docking or floating the panel stops its workers: a search cut short that
// way is no answer that nothing matches. It runs again once the panel is back
// and shows its matches; results shown already stay as they are.
TEST_F(LibraryPanelTest, ASearchRunningWhileThePanelMovesRunsAgainAndShowsItsMatches)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Run.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    const auto move = [&] {
        fHolder->RemoveChild(fPanel);
        ProcessEvents();
        fHolder->AddChild(fPanel);
    };
    gHeldSearch = &Model();
    {
        struct Held {
            Held() { LibraryContentModel::SetSearchThreadStarter(HoldUntilCancelled); }
            ~Held() { LibraryContentModel::SetSearchThreadStarter(nullptr); }
        } held;
        View().SearchField()->SetValue("walk", false, false);
        View().PressSearch();
        ASSERT_TRUE(Model().IsSearching());
        fHolder->RemoveChild(fPanel);  // the held search ends here, with nothing found yet
    }
    ProcessEvents();
    fHolder->AddChild(fPanel);
    WaitForSearchResults();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Indexed matches found: 1");
    EXPECT_STREQ(View().SearchButton()->Label().Buffer(), "Search");
    EXPECT_FALSE(View().SearchSpinner()->IsRunning());

    move();
    EXPECT_FALSE(Model().IsSearching()) << "a search that had answered is not run again";
    WaitForListings();
    EXPECT_TRUE(View().IsShowingSearchResults());
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Indexed matches found: 1");
}

// Without a thread for the search the results shown stay with their search,
// the row says so, and a later press searches.
TEST_F(LibraryPanelTest, ASearchWithoutAThreadKeepsWhatIsShownAndSaysSo)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Run.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().SearchField()->SetValue("walk", false, false);
    View().PressSearch();
    WaitForSearchResults();
    ASSERT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});

    struct Refused {
        Refused() { LibraryContentModel::SetSearchThreadStarter(RefuseThread); }
        ~Refused() { LibraryContentModel::SetSearchThreadStarter(nullptr); }
    };
    {
        const Refused refused;
        View().SearchField()->SetValue("run", false, false);
        View().PressSearch();
    }
    EXPECT_FALSE(Model().IsSearching());
    EXPECT_FALSE(View().SearchSpinner()->IsRunning());
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
    EXPECT_STREQ(View().SearchButton()->Label().Buffer(), "Search");
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "The search could not be started.");

    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Run.zavo"});
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Indexed matches found: 1");
}

// Without a thread for the folder scanner the panel still opens, a folder
// entered shows nothing and does not turn its refresh button for good, and
// refreshing it once the system gives a thread lists it.
TEST_F(LibraryPanelTest, WithoutAScannerThreadAFolderStaysUnlistedUntilRefreshed)
{
    Touch(UserLibrary() + "/Walk.zavo");
    struct Refused {
        Refused() { LibraryContentModel::SetScannerThreadStarter(RefuseThread); }
        ~Refused() { LibraryContentModel::SetScannerThreadStarter(nullptr); }
    };
    LibraryItem* user = nullptr;
    {
        const Refused refused;
        MakePanel();
        user = Entry(UserLibrary());
        ASSERT_NE(user, nullptr);
        View().EnterFolder(user);
        EXPECT_TRUE(ShownNames().empty());
        EXPECT_FALSE(user->fRefreshing);
        EXPECT_EQ(Model().WaitingFolderCount(), 0u);
    }
    View().RefreshDir(user);
    WaitForListings();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
}

TEST_F(LibraryPanelTest, ReadOnlyEntriesAreNeverTrashedNorDuplicated)
{
    Touch(FactoryLibrary() + "/Walk.zavo");
    MakePanel();
    LibraryItem* factory = Listed(FactoryLibrary());
    ASSERT_NE(factory, nullptr);
    LibraryItem* walk = Entry(FactoryLibrary() + "/Walk.zavo");
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->fReadOnly);
    EXPECT_FALSE(fPanel->CanMoveToTrash(walk));
    EXPECT_FALSE(fPanel->CanDuplicate(walk));
    EXPECT_FALSE(fPanel->CanSetThumbnail(walk));
    EXPECT_FALSE(fPanel->CanMoveToTrash(Entry(UserLibrary()))) << "a root is never trashed";
}

TEST_F(LibraryPanelTest, DuplicatingTakesTheFirstFreeCopyNameWithTheThumbnail)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Walk Copy.zavo");
    Touch(UserLibrary() + "/_LibraryData/Custom_Thumbnails/Walk.png", "png");
    MakePanel();
    Listed(UserLibrary());
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Walk.zavo"));
    fPanel->Duplicate();
    WaitForListings();
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Walk Copy 2.zavo"));
    EXPECT_EQ(ReadText(UserLibrary() + "/_LibraryData/Custom_Thumbnails/Walk Copy 2.png"), "png");
    EXPECT_NE(Entry(UserLibrary() + "/Walk Copy 2.zavo"), nullptr) << "the folder is listed again";
}

// A big file takes long to copy: a worker copies it behind a progress dialog,
// while which a listing may replace the selected entries.
TEST_F(LibraryPanelTest, DuplicatesAreCopiedBehindAProgressDialogWhileTheFolderIsListedAgain)
{
    Touch(UserLibrary() + "/Props/Cart.zavo", "cart");
    Touch(UserLibrary() + "/Props/Walk.zavo", "walk");
    MakePanel();
    Listed(UserLibrary() + "/Props");
    View().EnterFolder(Entry(UserLibrary() + "/Props"));
    WaitForListings();
    View().Table()->SelectItem(Entry(UserLibrary() + "/Props/Cart.zavo"), false, false);
    View().Table()->SelectItem(Entry(UserLibrary() + "/Props/Walk.zavo"), true, false);
    fPanel->SelectionChanged(View().Table(), false);
    QTimer relist;  // fires behind the first copy's dialog
    relist.setSingleShot(true);
    QObject::connect(&relist, &QTimer::timeout, [&] {
        View().RefreshDir(Entry(UserLibrary()));  // new entries for Props and its files
        WaitForListings();
    });
    relist.start(0);
    EXPECT_EQ(ProgressMessageDuring([&] { fPanel->Duplicate(); }), "Writing: Cart Copy.zavo");
    WaitForListings();
    EXPECT_EQ(ReadText(UserLibrary() + "/Props/Cart Copy.zavo"), "cart");
    EXPECT_EQ(ReadText(UserLibrary() + "/Props/Walk Copy.zavo"), "walk");
    EXPECT_NE(Entry(UserLibrary() + "/Props/Walk Copy.zavo"), nullptr) << "the folder is listed again";
}

TEST_F(LibraryPanelTest, RenamingADocumentInItsOwnFolderRenamesTheFolderAndTheSideFiles)
{
    const std::string walk = UserLibrary() + "/Walk";
    Touch(walk + "/Walk.zavo");
    Touch(walk + "/Walk.png", "beside");
    Touch(walk + "/Walk.xmp", "meta");
    Touch(walk + "/_LibraryData/Walk.png", "generated");
    Touch(walk + "/_LibraryData/Custom_Thumbnails/Walk.png", "custom");
    MakePanel();
    Listed(UserLibrary());
    LibraryItem* document = Listed(walk) ? Entry(walk + "/Walk.zavo") : nullptr;
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(fPanel->RenameItem(document, "Run.zavo", false));
    const std::string run = UserLibrary() + "/Run";
    EXPECT_EQ(std::string(document->fPath.Buffer()), run + "/Run.zavo");
    EXPECT_TRUE(fs::exists(run + "/Run.zavo"));
    EXPECT_EQ(ReadText(run + "/Run.png"), "beside");
    EXPECT_EQ(ReadText(run + "/Run.xmp"), "meta");
    EXPECT_EQ(ReadText(run + "/_LibraryData/Run.png"), "generated");
    EXPECT_EQ(ReadText(run + "/_LibraryData/Custom_Thumbnails/Run.png"), "custom");
    EXPECT_FALSE(fs::exists(walk));
    EXPECT_EQ(std::string(document->fParent->fPath.Buffer()), run);
}

// A file linked into a location from elsewhere is the link there: renaming,
// duplicating and trashing its row act on the link, and neither the file nor
// the folder of its own name elsewhere changes.
TEST_F(LibraryPanelTest, ALinkedFileIsRenamedCopiedAndTrashedAsTheLinkInItsLocation)
{
    fs::create_directories(At("data"));
    Touch(At("elsewhere/Walk/Walk.zavo"), "walk");
    const std::string props = UserLibrary() + "/Props";
    fs::create_directories(props);
    fs::create_symlink(At("elsewhere/Walk/Walk.zavo"), props + "/Walk.zavo");
    MakePanel();
    Listed(UserLibrary());
    View().EnterFolder(Listed(props));
    WaitForListings();
    LibraryItem* walk = Entry(props + "/Walk.zavo");
    ASSERT_NE(walk, nullptr) << "listed under the link's path";
    ASSERT_TRUE(fPanel->RenameItem(walk, "Run.zavo", false));
    EXPECT_TRUE(fs::is_symlink(props + "/Run.zavo"));
    EXPECT_EQ(ReadText(At("elsewhere/Walk/Walk.zavo")), "walk");
    EXPECT_EQ(std::string(walk->fParent->fPath.Buffer()), props) << "no folder goes along";

    Select(Entry(props + "/Run.zavo"));
    fPanel->Duplicate();
    WaitForListings();
    EXPECT_EQ(ReadText(props + "/Run Copy.zavo"), "walk");
    EXPECT_NE(Entry(props + "/Run Copy.zavo"), nullptr);
    EXPECT_FALSE(fs::exists(At("elsewhere/Walk/Walk Copy.zavo")));

    Select(Entry(props + "/Run.zavo"));
    Answer(PF_ModalAnswer::Button("alert", 1));
    fPanel->MoveToTrash();
    EXPECT_TRUE(fs::is_symlink(At("data/Trash/files/Run.zavo")));
    EXPECT_EQ(ReadText(At("elsewhere/Walk/Walk.zavo")), "walk");
    EXPECT_EQ(Entry(props + "/Run.zavo"), nullptr);
}

// A picture named like an image of another type is listed as its own: copying,
// renaming or trashing the other image leaves it where it is.
TEST_F(LibraryPanelTest, APictureNamedLikeAnImageOfAnotherTypeStaysWhenThatImageIsCopiedRenamedOrTrashed)
{
    const std::string trash = At("data/Trash/files");
    fs::create_directories(At("data"));
    Touch(UserLibrary() + "/Sky.gif", "gif");
    Touch(UserLibrary() + "/Sky.png", "png");
    MakePanel();
    Listed(UserLibrary());
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_NE(Entry(UserLibrary() + "/Sky.png"), nullptr) << "listed as a picture of its own";
    Select(Entry(UserLibrary() + "/Sky.gif"));
    fPanel->Duplicate();
    WaitForListings();
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Sky Copy.gif"));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Sky Copy.png"));
    LibraryItem* gif = Entry(UserLibrary() + "/Sky.gif");
    ASSERT_NE(gif, nullptr);
    ASSERT_TRUE(fPanel->RenameItem(gif, "Cloud.gif", false));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Cloud.png"));
    Select(Entry(UserLibrary() + "/Cloud.gif"));
    Answer(PF_ModalAnswer::Button("alert", 1));
    fPanel->MoveToTrash();
    EXPECT_TRUE(fs::exists(trash + "/Cloud.gif"));
    EXPECT_EQ(ReadText(UserLibrary() + "/Sky.png"), "png");
    EXPECT_NE(Entry(UserLibrary() + "/Sky.png"), nullptr);
}

TEST_F(LibraryPanelTest, ADocumentDirectlyInARootKeepsTheRootsNameWhenRenamed)
{
    // The user's Library folder is named Library: a document Library.zavo in it
    // must not rename the root.
    Touch(UserLibrary() + "/Library.zavo");
    MakePanel();
    Listed(UserLibrary());
    LibraryItem* document = Entry(UserLibrary() + "/Library.zavo");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(fPanel->RenameItem(document, "Other.zavo", false));
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Other.zavo"));
    EXPECT_TRUE(fs::is_directory(UserLibrary()));
}

TEST_F(LibraryPanelTest, AnInPlaceRenameKeepsTheExtensionAndDropsAreRefused)
{
    Touch(UserLibrary() + "/walk.zavo");
    Touch(UserLibrary() + "/run.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    LibraryItem* walk = Entry(UserLibrary() + "/walk.zavo");
    ASSERT_NE(walk, nullptr);
    const auto rename = [&](const char* name) {
        PF_Message typed;
        typed.Set(PF_StaticPicture::LabelKey.Buffer(), name);
        fPanel->SetObjectValueForColumnItem(View().Table(), View().Table()->ColumnWithID("Name"), walk, &typed);
    };
    rename("stroll");
    EXPECT_TRUE(fs::exists(UserLibrary() + "/stroll.zavo"));
    EXPECT_EQ(std::string(walk->fPath.Name().Buffer()), "stroll.zavo");
    const int beeps = BeepCount();
    rename("run");
    EXPECT_EQ(BeepCount() - beeps, 1) << "a name the folder already holds is refused with a beep";
    EXPECT_EQ(std::string(walk->fPath.Name().Buffer()), "stroll.zavo");
    rename(" \t ");
    EXPECT_EQ(std::string(walk->fPath.Name().Buffer()), "stroll.zavo") << "white space alone names nothing";
    rename(".hidden");
    EXPECT_TRUE(fs::exists(UserLibrary() + "/_hidden.zavo")) << "a leading dot would hide the file from the library";
    View().RefreshDir(Entry(UserLibrary()));
    WaitForListings();
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"_hidden.zavo", "run.zavo"}));
    walk = Entry(UserLibrary() + "/_hidden.zavo");
    ASSERT_NE(walk, nullptr);

    PF_Object* parent = nullptr;
    PF_Object* item = walk;
    bool before = false;
    PFDragItemInfo info;
    info.fSource = View().Table();
    info.fItems.push_back(PFDragItem {PFDragItem::kFiles, ""});
    EXPECT_EQ(fPanel->ValidateDrop(View().Table(), PF_Point(0, 0), 0, &parent, &item, before, info), 0);
    EXPECT_FALSE(fPanel->AcceptDrop(View().Table(), PF_Point(0, 0), 0, nullptr, walk, false, info));
}

// The library keeps its thumbnails in "_LibraryData" and neither lists nor
// indexes it: an in-place rename never gives a folder that name, neither the
// folder itself nor the folder of a document named after it.
TEST_F(LibraryPanelTest, AnInPlaceRenameNeverNamesAFolderLikeTheLibrarysDataFolder)
{
    const std::string props = UserLibrary() + "/Props";
    const std::string walk = props + "/Walk";
    Touch(walk + "/Walk.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    const auto rename = [&](LibraryItem* entry, const char* name) {
        PF_Message typed;
        typed.Set(PF_StaticPicture::LabelKey.Buffer(), name);
        fPanel->SetObjectValueForColumnItem(View().Table(), View().Table()->ColumnWithID("Name"), entry, &typed);
    };
    LibraryItem* folder = Entry(props);
    ASSERT_NE(folder, nullptr);
    const int beeps = BeepCount();
    rename(folder, "_LibraryData");
    EXPECT_EQ(BeepCount() - beeps, 1) << "refused as a name the folder already holds";
    EXPECT_TRUE(fs::is_directory(props));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/_LibraryData/Walk"));

    EnterUserFolders({"/Props", "/Props/Walk"});
    LibraryItem* document = Entry(walk + "/Walk.zavo");
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(fs::exists(props + "/_LibraryData"));
    rename(document, "_LibraryData");
    EXPECT_TRUE(fs::exists(walk + "/_LibraryData.zavo")) << "the document alone takes the name";
    EXPECT_FALSE(fs::exists(props + "/_LibraryData"));
    EXPECT_EQ(std::string(document->fPath.Buffer()), walk + "/_LibraryData.zavo");
    EXPECT_EQ(std::string(document->fParent->fPath.Buffer()), walk);
}

TEST_F(LibraryPanelTest, MovingToTheTrashTakesTheFileItsThumbnailsAndItsIndexRow)
{
    const std::string trash = At("data/Trash/files");
    fs::create_directories(At("data"));
    Touch(UserLibrary() + "/Bob's walk.zavo");
    Touch(UserLibrary() + "/_LibraryData/Bob's walk.png", "generated");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    const std::string address = "file://" + UserLibrary() + "/Bob's walk.zavo";
    auto rows = [&] {
        int found = 0;
        ZavoDatabaseAgent().Database()->Exec(
            KQSQLiteStatement("SELECT uri FROM resource WHERE uri = ").Text(address.c_str()).Sql(";"),
            [](void* count, int, char**, char**) {
                ++*static_cast<int*>(count);
                return 0;
            },
            &found);
        return found;
    };
    ASSERT_EQ(rows(), 1) << "indexed when the panel opened";
    Select(Entry(UserLibrary() + "/Bob's walk.zavo"));
    Answer(PF_ModalAnswer::Button("alert", 1));
    fPanel->MoveToTrash();
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Bob's walk.zavo"));
    EXPECT_TRUE(fs::exists(trash + "/Bob's walk.zavo"));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/_LibraryData/Bob's walk.png"));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(ShownNames().empty());
    EXPECT_EQ(Entry(UserLibrary() + "/Bob's walk.zavo"), nullptr);
}

// A selected entry inside another selected one goes with it to the Trash,
// unless that one stays: a root is never trashed, and what is chosen inside
// it still is.
TEST_F(LibraryPanelTest, AnEntryInsideAnotherChosenOneGoesWithItOrAlone)
{
    const struct {
        const char* outer;
        const char* trashed;  // what the Trash holds afterwards
    } kCases[] = {{"/Walk", "Walk/a.zavo"}, {"", "a.zavo"}};
    fs::create_directories(At("data"));
    for (const auto& test : kCases) {
        SCOPED_TRACE(*test.outer ? test.outer : "the root");
        fs::remove_all(At("data/Trash"));
        Touch(UserLibrary() + "/Walk/a.zavo");
        MakePanel();
        PF_Table* table = View().Table();
        table->ExpandItem(Listed(UserLibrary()), true, false);
        table->ExpandItem(Listed(UserLibrary() + "/Walk"), true, false);
        WaitForListings();
        table->SelectItem(Entry(UserLibrary() + test.outer), false, false);
        table->SelectItem(Entry(UserLibrary() + "/Walk/a.zavo"), true, false);
        fPanel->SelectionChanged(table, false);
        ASSERT_EQ(fPanel->SelectedItems().size(), 2u);
        Answer(PF_ModalAnswer::Button("alert", 1));
        fPanel->MoveToTrash();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert says it could not be removed";
        EXPECT_TRUE(fs::exists(At("data/Trash/files/") + test.trashed));
        EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk/a.zavo"));
        EXPECT_TRUE(fs::is_directory(UserLibrary()));
        fs::remove_all(UserLibrary() + "/Walk");
    }
}

// Escape answers each question before the library trashes, deletes or
// replaces files with its Cancel button, wherever that button stands.
TEST_F(LibraryPanelTest, EscapeCancelsTheQuestionsBeforeFilesAreTrashedDeletedOrReplaced)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Old.orvia", "old");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    const PF_ModalAnswer escape = PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        static_cast<SmartAlertLayer*>(window->LayerAt(0))->OnKeyDown(PF_Key::Escape, 0, 0);
    });

    // "Confirm: Move the selection to the Trash?", Cancel first.
    Select(Entry(UserLibrary() + "/Walk.zavo"));
    Answer(escape);
    fPanel->MoveToTrash();
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Walk.zavo"));
    EXPECT_FALSE(fs::exists(At("data/Trash/files/Walk.zavo")));

    // No Trash can be made: "... could not be moved to the trash. Do you want
    // to delete it now?", Cancel third.
    Touch(At("data/Trash"), "a file in the Trash folder's place");
    Answer(PF_ModalAnswer::Button("alert", 1));
    Answer(escape);
    fPanel->MoveToTrash();
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Walk.zavo"));

    // "Confirm: Convert the format of the selected document(s) ...?", Cancel first.
    Select(Entry(UserLibrary() + "/Old.orvia"));
    Answer(escape);
    EXPECT_FALSE(fPanel->ConvertToCurrentFormat());
    EXPECT_EQ(ReadText(UserLibrary() + "/Old.orvia"), "old");
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "every question asked was the one expected";
}

TEST_F(LibraryPanelTest, ACustomLocationIsStoredTrimmedAndOneInsideALocationIsRefused)
{
    fs::create_directories(At("x/Art/sub"));
    fs::create_directories(At("x/Art2"));
    MakePanel();
    View().AddCustomLocation(At("x/Art").c_str(), " Props ");
    ASSERT_EQ(Model().Roots().size(), 3u);
    EXPECT_EQ(std::string(Model().Roots()[2]->fDisplayName.Buffer()), "Props");
    EXPECT_TRUE(fs::is_symlink(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Props"));
    EXPECT_EQ(std::string(fApp->fPrefs.GetString("LibraryPref_RootLocation0").Buffer()), At("x/Art"));

    Answer(PF_ModalAnswer::Button("alert", 0));
    View().AddCustomLocation(At("x/Art/sub").c_str(), "Sub");
    EXPECT_EQ(Model().Roots().size(), 3u) << "inside a location already there";
    View().AddCustomLocation(At("x/Art2").c_str(), "Art two");
    EXPECT_EQ(Model().Roots().size(), 4u) << "a name that only begins alike is another folder";
    EXPECT_EQ(std::string(fApp->fPrefs.GetString("LibraryPref_RootLocation1").Buffer()), At("x/Art2"));

    Select(Model().Roots()[2].get());
    Answer(PF_ModalAnswer::Button("alert", 0));
    View().RemoveSelectedCustomLocation();
    ASSERT_EQ(Model().Roots().size(), 3u);
    EXPECT_EQ(std::string(fApp->fPrefs.GetString("LibraryPref_RootLocation0").Buffer()), At("x/Art2"))
        << "the keys are numbered from 0 again";
    EXPECT_FALSE(fApp->fPrefs.HasKey("LibraryPref_RootLocation1"));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Props"));
    EXPECT_TRUE(fs::is_directory(At("x/Art"))) << "the folder itself stays";
}

// A folder reached through a link is the folder it leads to, as the locations
// are read back at the next start: it cannot come in twice under two paths.
TEST_F(LibraryPanelTest, AFolderReachedThroughALinkCountsAsTheFolderItLeadsTo)
{
    fs::create_directories(At("x/Art/sub"));
    fs::create_directory_symlink(At("x/Art"), At("x/ArtLink"));
    fs::create_directory_symlink(UserLibrary(), At("x/UserLink"));
    MakePanel();
    View().AddCustomLocation(At("x/ArtLink").c_str(), "Props");
    ASSERT_EQ(Model().Roots().size(), 3u);
    const std::string art = fs::canonical(At("x/Art")).string();
    EXPECT_EQ(std::string(Model().Roots()[2]->fPath.Buffer()), art);
    EXPECT_EQ(fs::canonical(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Props").string(), art);
    for (const char* refused : {"x/Art", "x/ArtLink/sub", "x/UserLink"}) {
        Answer(PF_ModalAnswer::Button("alert", 0));  // already in the library
        View().AddCustomLocation(At(refused).c_str(), "Again");
        EXPECT_EQ(Model().Roots().size(), 3u) << refused;
    }
    EXPECT_FALSE(fs::exists(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Again"));
    View().RebuildRoots();
    EXPECT_EQ(Model().Roots().size(), 3u) << "read back once";
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

TEST_F(LibraryPanelTest, ThePreviewShowsTheSelectedFilesFacts)
{
    Touch(UserLibrary() + "/Walk.zavo", std::string(1536, 'x'));
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Walk.zavo"));
    EXPECT_EQ(std::string(fPanel->Preview()->NameText().Buffer()), "Walk.zavo");
    EXPECT_EQ(std::string(fPanel->Preview()->SizeText().Buffer()), "1.5 KB");
    EXPECT_EQ(std::string(fPanel->Preview()->PathText().Buffer()), UserLibrary() + "/Walk.zavo");
    PF_Button* save = fPanel->Preview()->SaveButton();
    EXPECT_TRUE(fPanel->Preview()->ShowsSaveButton());
    EXPECT_GT(save->PF_View::Frame().top, fPanel->Preview()->PathText().IsEmpty() ? 0 : 128) << "below the path";
    EXPECT_LT(save->PF_View::Frame().top, 1000) << "not parked out of sight";
    EXPECT_FALSE(save->IsEnabled()) << "nothing changed yet";
    PF_Message changed(14030);
    fPanel->Preview()->HandleMessage(&changed);
    EXPECT_TRUE(save->IsEnabled());
    fPanel->Preview()->UpdateDisplay(Entry(UserLibrary() + "/Walk.zavo"), true);
    EXPECT_FALSE(save->IsEnabled()) << "showing an entry again starts unchanged";
    Select(Entry(UserLibrary()));
    EXPECT_FALSE(fPanel->Preview()->ShowsSaveButton()) << "folders have no properties to save";
    EXPECT_GE(save->PF_View::Frame().top, 1000);
    Select(nullptr);

    fPanel->Preview()->UpdateDisplay(nullptr, false);
    EXPECT_EQ(std::string(fPanel->Preview()->NameText().Buffer()), "No Item Selected");
    EXPECT_TRUE(fPanel->Preview()->SizeText().IsEmpty());
}

TEST(AssetModifiedControl, ThePencilShowsForAChangeAfterOpeningUntilItIsAcknowledged)
{
    struct Case {
        int64_t opened;
        uint32_t modified;
        int64_t acknowledged;
        bool shown;
    };
    const Case cases[] = {
        {100, 90, 0, false},   // not changed since the document was opened
        {100, 100, 0, false},  // changed in the very second it was opened
        {100, 150, 0, true},   // changed afterwards
        {100, 150, 160, false},  // changed and acknowledged
        {100, 170, 160, true},   // changed again after the acknowledgement
    };
    for (const Case& c : cases) {
        LibraryItem document;
        document.fType = LibraryItem::LIBITEM_OPEN_DOCUMENT;
        document.fCheckedTime = c.opened;
        LibraryItem asset;
        asset.fType = LibraryItem::LIBITEM_IMAGE;
        asset.fParent = &document;
        asset.fModTime = c.modified;
        asset.fCheckedTime = c.acknowledged;
        EXPECT_EQ(AssetModifiedControl::ShowsChange(&asset), c.shown) << c.modified << " / " << c.acknowledged;
    }
    EXPECT_FALSE(AssetModifiedControl::ShowsChange(nullptr));
}

TEST_F(LibraryPanelTest, TheColumnsFollowTheirPreferencesAndTheStoredWidthsStayInBounds)
{
    const auto columns = [](PF_Table* table) {
        std::string shown;
        for (int i = 0; i < table->CountColumns(); ++i)
            shown += std::string(i ? " " : "") + table->ColumnAt(i)->fIdentifier.Buffer() + "=" +
                     std::to_string(table->ColumnAt(i)->fWidth);
        return shown;
    };
    struct Case {
        const char* key;
        int value;
        const char* library;
        const char* openDocs;  // the pencil column's width follows its picture
    };
    const Case cases[] = {
        {nullptr, 0, "Name=200 Kind=100 DateModified=100", "Name=200 Kind=100 DateModified=100 AssetChanges"},
        {"NoShowLibraryItemKindColumn", 1, "Name=200 DateModified=100", "Name=200 DateModified=100 AssetChanges"},
        {"NoShowLibraryItemDateModifiedColumn", 1, "Name=200 Kind=100", "Name=200 Kind=100 AssetChanges"},
        {"NoShowLibraryItemAssetChangesColumn", 1, "Name=200 Kind=100 DateModified=100",
         "Name=200 Kind=100 DateModified=100"},
        {"NoShowLibraryItemKindColumn", 0, "Name=200 Kind=100 DateModified=100",
         "Name=200 Kind=100 DateModified=100 AssetChanges"},
        {"Library_NameColumnWidth", 30, "Name=60 Kind=100 DateModified=100",
         "Name=60 Kind=100 DateModified=100 AssetChanges"},
        {"Library_KindColumnWidth", 20000, "Name=200 Kind=10000 DateModified=100",
         "Name=200 Kind=10000 DateModified=100 AssetChanges"},
        {"Library_DateModifiedColumnWidth", 150, "Name=200 Kind=100 DateModified=150",
         "Name=200 Kind=100 DateModified=150 AssetChanges"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no preference");
        if (c.key && std::strncmp(c.key, "NoShow", 6) == 0)
            fApp->fPrefs.Set(c.key, c.value != 0);
        else if (c.key)
            fApp->fPrefs.Set(c.key, c.value);
        MakePanel();
        EXPECT_EQ(columns(View().Table()), c.library);
        std::string openDocs = columns(View().OpenDocsTable());
        if (PF_TableColumn* pencil = View().OpenDocsTable()->ColumnWithID("AssetChanges")) {
            EXPECT_EQ(pencil->fResizeFlags, 0) << "the pencil column keeps its width";
            openDocs.erase(openDocs.rfind('='));
        }
        EXPECT_EQ(openDocs, c.openDocs);
        if (c.key)
            fApp->fPrefs.Remove(c.key);
    }
}

// Needs the fixture's fonts and application (the button's pictures).
TEST_F(LibraryPanelTest, TheNameEndsShortOfTheRefreshButtonWhichShowsOnlyWhileItTurnsOrIsSelected)
{
    PF_BaseImage icon;
    ASSERT_EQ(icon.Initialize(16, 16, 32), 0);
    PF_TextControlConfig config;
    config.fFont = PF_App::gRegularFont;
    auto* cell = static_cast<NameColumnViewControl*>(NameColumnViewControl(&icon, 15, &config).Clone());
    fWindow = std::make_unique<PF_Wnd>();
    fHolder = new PF_Layer;
    fHolder->SetShape(400, 100);
    fWindow->AddLayer(fHolder);
    fHolder->AddChild(cell);  // the button turns in a window only
    ASSERT_EQ(cell->Children().size(), 2u) << "the clone has one label and one button";
    PF_RefreshButton* button = cell->RefreshButton();
    EXPECT_FALSE(button->fShowWhenIdle);
    PF_TextControl* label = cell->TextField();
    ASSERT_NE(label, nullptr);
    const auto labelRight = [&] { return static_cast<const PF_View*>(label)->Frame().right; };
    const auto labelLeft = [&] { return static_cast<const PF_View*>(label)->Frame().left; };
    cell->SetShape(200, 20);
    const PF_Rect place = cell->RefreshButtonRect();
    EXPECT_EQ(place.left, 199 - button->Width());
    EXPECT_EQ(labelRight(), place.left - 5) << "four pixels short of the button";

    PF_Message refreshing;
    refreshing.Set(NameColumnViewControl::kRefreshingKey, true);
    cell->TakeObjectValueFrom(&refreshing, false, false);
    cell->TakeObjectValueFrom(&refreshing, false, false);
    EXPECT_TRUE(button->IsRunning());
    EXPECT_EQ(labelRight(), place.left - 5);
    refreshing.Set(NameColumnViewControl::kRefreshingKey, false);
    cell->TakeObjectValueFrom(&refreshing, false, false);
    EXPECT_FALSE(button->IsRunning());
    EXPECT_EQ(labelRight() - labelLeft() + 1, 200 - 1 - labelLeft() - 4) << "the name has the cell again";

    cell->SetShape(16 + 4 + button->Width(), 20);
    EXPECT_EQ(cell->RefreshButtonRect().right, 0) << "no room for the button";
    EXPECT_GT(labelRight(), labelLeft()) << "the name still shows";
}

// The rows are laid out again on every listing, and the cells' buttons drew
// their emptied back images then: a hole in every row where the idle button sits.
TEST_F(LibraryPanelTest, AnIdleRefreshButtonShowsTheRowBehindIt)
{
    fs::create_directories(UserLibrary() + "/Run");
    fs::create_directories(UserLibrary() + "/Walk");
    Touch(UserLibrary() + "/a.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    ASSERT_EQ(table->CountVisibleRows(), 3);
    PF_TableColumn* names = table->ColumnWithID("Name");
    ASSERT_NE(names, nullptr);
    const PF_image& shown = fHolder->Image();
    const auto pixel = [&](int x, int y) {
        const uint8_t* at = shown.fPixels + static_cast<ptrdiff_t>(y) * shown.fRowBytes + x * shown.fBytesPerPixel;
        return std::vector<int>(at, at + 4);
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto* cell = dynamic_cast<NameColumnViewControl*>(names->WidgetAt(row));
        ASSERT_NE(cell, nullptr);
        ASSERT_FALSE(cell->RefreshButton()->IsRunning());
        const PF_Rect inCell = cell->LayerFrame();
        const PF_Rect square = cell->RefreshButton()->LayerFrame();
        // Between the name's end and the button: the row's own background.
        const std::vector<int> background = pixel(square.left - 2, (inCell.top + inCell.bottom) / 2);
        EXPECT_EQ(background[0], 255);
        int differing = 0;
        for (int y = std::max(square.top, inCell.top); y <= std::min(square.bottom, inCell.bottom); ++y)
            for (int x = square.left; x <= square.right; ++x)
                differing += pixel(x, y) != background;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(LibraryPanelTest, ACustomThumbnailIsStoredAt128PixelsAndRemovedAgain)
{
    Touch(UserLibrary() + "/Walk.zavo");
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(300, 150, 32), 0);
    PF_ImageOps::Clear(&picture, PF_ColorOps::Clear);
    ASSERT_EQ(PF_ImageIo::SaveImage(At("picture.png").c_str(), &picture), 0);
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    LibraryItem* walk = Entry(UserLibrary() + "/Walk.zavo");
    Select(walk);
    EXPECT_FALSE(fPanel->ActionsMenu()->ContainsItem(LibraryDockingView::kRemoveThumbnail));
    fPanel->SetCustomThumbnail(At("picture.png").c_str());
    const std::string thumbnail = UserLibrary() + "/_LibraryData/Custom_Thumbnails/Walk.png";
    // The PNG header tells the size: width and height in the IHDR chunk.
    const std::string header = ReadText(thumbnail).substr(16, 8);
    ASSERT_EQ(header.size(), 8u);
    auto number = [&](int at) {
        return (static_cast<unsigned char>(header[at]) << 24) | (static_cast<unsigned char>(header[at + 1]) << 16) |
               (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
    };
    EXPECT_EQ(number(0), 128);
    EXPECT_EQ(number(4), 64);
    EXPECT_TRUE(fPanel->ActionsMenu()->ContainsItem(LibraryDockingView::kRemoveThumbnail));
    EXPECT_EQ(Mode(UserLibrary() + "/_LibraryData/Custom_Thumbnails") & 0002, 0u);

    fPanel->RemoveCustomThumbnail();
    EXPECT_FALSE(fs::exists(thumbnail));
    EXPECT_FALSE(fPanel->HasCustomThumbnail(walk));

    // Unreadable pictures of every sort: each answers with the alert and changes nothing.
    const std::string good = ReadText(At("picture.png"));
    std::string huge = good;
    for (int at : {16, 20})  // a header that claims a picture of 2^30 by 2^30 pixels, its checksum made anew
        huge.replace(at, 4, std::string("\x40\x00\x00\x00", 4));
    const uLong sum = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = static_cast<char>((sum >> (24 - 8 * i)) & 0xff);
    std::ofstream(At("cut.png"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::ofstream(At("huge.png"), std::ios::binary) << huge;
    std::ofstream(At("empty.png"), std::ios::binary);
    std::ofstream(At("text.png")) << "not a picture";
    ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
    fs::create_directories(At("folder.png"));
    for (const char* name : {"missing.png", "cut.png", "huge.png", "empty.png", "text.png", "pipe.png", "folder.png"}) {
        SCOPED_TRACE(name);
        Answer(PF_ModalAnswer::Button("alert", 0));
        fPanel->SetCustomThumbnail(At(name).c_str());
        EXPECT_FALSE(fs::exists(thumbnail)) << "an unreadable picture changes nothing";
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the alert was shown";
    }
}

// A picture of many megapixels takes long to read: a worker reads it behind a
// progress dialog, while which a listing may replace the entry.
TEST_F(LibraryPanelTest, AThumbnailPictureIsReadBehindAProgressDialogWhileTheFolderIsListedAgain)
{
    Touch(UserLibrary() + "/Props/Walk.zavo");
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(300, 150, 32), 0);
    PF_ImageOps::Clear(&picture, PF_ColorOps::Clear);
    ASSERT_EQ(PF_ImageIo::SaveImage(At("picture.png").c_str(), &picture), 0);
    MakePanel();
    Listed(UserLibrary() + "/Props");
    View().EnterFolder(Entry(UserLibrary() + "/Props"));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Props/Walk.zavo"));
    QTimer relist;  // fires behind the dialog
    relist.setSingleShot(true);
    QObject::connect(&relist, &QTimer::timeout, [&] {
        View().RefreshDir(Entry(UserLibrary()));  // new entries for Props and its files
        WaitForListings();
    });
    relist.start(0);
    EXPECT_EQ(ProgressMessageDuring([&] { fPanel->SetCustomThumbnail(At("picture.png").c_str()); }),
              "Reading: picture.png");
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Props/_LibraryData/Custom_Thumbnails/Walk.png"));
}

TEST_F(LibraryPanelTest, TheContextMenuOffersWhatTheEntryAllows)
{
    Touch(UserLibrary() + "/Walk.zavo");
    fs::create_directories(UserLibrary() + "/Props");
    Touch(FactoryLibrary() + "/Run.zavo");
    MakePanel();
    Listed(FactoryLibrary());
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    LibraryItem* walk = Entry(UserLibrary() + "/Walk.zavo");
    Select(walk);
    PF_Menu* menu = fPanel->ContextMenuForItem(View().Table(), walk, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kDuplicate));
    EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kSetThumbnail));
    EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kOpenAsTemplate));
    EXPECT_TRUE(fPanel->TrashButton()->IsEnabled());
    EXPECT_FALSE(fPanel->AddButton()->IsEnabled()) << "no document to add to";
    EXPECT_FALSE(menu->ContainsItem(LibraryDockingView::kAddToDocument));
    EXPECT_FALSE(menu->ContainsItem(LibraryDockingView::kNewFolder)) << "a document holds no folder";
    ZavoDoc doc;
    fPanel->SetDoc(&doc, true);
    menu = fPanel->ContextMenuForItem(View().Table(), walk, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->ItemAt(0)->fCommand, LibraryDockingView::kAddToDocument) << "adding comes first";
    for (const int import : {LibraryDockingView::kImportDocument, LibraryDockingView::kImportStyles}) {
        EXPECT_TRUE(fPanel->ActionsMenu()->ContainsItem(import)) << import;
        EXPECT_FALSE(menu->ContainsItem(import)) << "a file's menu imports nothing: " << import;
    }
    menu = fPanel->ContextMenuForItem(View().Table(), Entry(UserLibrary()), nullptr);
    ASSERT_NE(menu, nullptr);
    for (const int import : {LibraryDockingView::kImportLayers, LibraryDockingView::kImportDocument,
                             LibraryDockingView::kImportStyles})
        EXPECT_TRUE(menu->ContainsItem(import)) << "a folder's menu imports into it: " << import;
    Select(Entry(UserLibrary() + "/Props"));
    EXPECT_TRUE(fPanel->ActionsMenu()->ContainsItem(LibraryDockingView::kImportDocument));
    EXPECT_FALSE(fPanel->ActionsMenu()->ContainsItem(LibraryDockingView::kImportLayers)) << "the import button's";
    fPanel->SetDoc(nullptr, true);
    menu = fPanel->ContextMenuForItem(View().Table(), Entry(UserLibrary()), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->ItemAt(menu->CountItems() - 1)->fCommand, LibraryDockingView::kNewFolder) << "a folder takes one";

    View().EnterFolder(Entry(FactoryLibrary()));
    LibraryItem* run = Entry(FactoryLibrary() + "/Run.zavo");
    Select(run);
    menu = fPanel->ContextMenuForItem(View().Table(), run, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->ContainsItem(LibraryDockingView::kDuplicate)) << "factory content is read-only";
    EXPECT_FALSE(menu->ContainsItem(LibraryDockingView::kOpenProject));
    EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kOpenAsTemplate));
    EXPECT_FALSE(fPanel->TrashButton()->IsEnabled());
}

// Without a row the buttons and the Actions pop-up are off; an open
// document's entry, read-only, is only opened as a template or exported.
TEST_F(LibraryPanelTest, NoRowOffersNothingAndAnOpenDocumentOnlyItsCopies)
{
    Touch(At("docs/Walk.zavo"));
    ZavoDoc walk;
    walk.SetPath(At("docs/Walk.zavo").c_str());
    MakePanel();
    fPanel->SetDoc(&walk, false);
    fPanel->DocumentAdded(&walk, 100.0);
    const auto offered = [&] {
        std::vector<int> commands;
        for (int i = 0; i < fPanel->ActionsMenu()->CountItems(); ++i)
            commands.push_back(fPanel->ActionsMenu()->ItemAt(i)->fCommand);
        return commands;
    };
    const auto buttonsOff = [&] {
        return !fPanel->ImportButton()->IsEnabled() && !fPanel->AddButton()->IsEnabled() &&
               !fPanel->NewFolderButton()->IsEnabled() && !fPanel->TrashButton()->IsEnabled();
    };
    fPanel->SelectionChanged(View().Table(), false);
    ASSERT_EQ(fPanel->SelectedItem(), nullptr);
    EXPECT_TRUE(buttonsOff());
    EXPECT_TRUE(offered().empty());
    EXPECT_FALSE(fPanel->ActionsPopup()->IsEnabled());

    View().TabView()->ActivateTab(1);
    PF_Table* table = View().OpenDocsTable();
    table->SelectItem(View().OpenDocItems()[0].get(), false, false);
    fPanel->SelectionChanged(table, false);
    ASSERT_EQ(fPanel->SelectedItem(), View().OpenDocItems()[0].get());
    EXPECT_TRUE(buttonsOff());
    EXPECT_EQ(offered(), (std::vector<int>{LibraryDockingView::kOpenAsTemplate, LibraryDockingView::kToExporter}));
    EXPECT_TRUE(fPanel->ActionsPopup()->IsEnabled());
}

TEST_F(LibraryPanelTest, ContinueAddsTheNextPageOfResults)
{
    SearchWalks(620);
    ASSERT_TRUE(View().IsShowingSearchResults());
    EXPECT_EQ(View().SearchResults().size(), 500u);
    EXPECT_EQ(std::string(View().SearchButton()->Label().Buffer()), "Continue");
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Click to find more matches");
    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(View().SearchResults().size(), 620u);
    EXPECT_EQ(View().Table()->CountVisibleRows(), 620);
    EXPECT_EQ(std::string(View().SearchButton()->Label().Buffer()), "Search");
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Indexed matches found: 620");
    // A search that finds nothing says so.
    View().SearchField()->SetValue("nowhere", false, false);
    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "No indexed matches found");
    EXPECT_EQ(std::string(View().SearchButton()->Label().Buffer()), "Search");
}

// A page filled to the last match offers more; continuing then finds none,
// and the matches shown are still the count, not "none found".
TEST_F(LibraryPanelTest, ContinuingPastTheLastMatchKeepsCountingTheMatchesShown)
{
    SearchWalks(500);
    ASSERT_EQ(std::string(View().SearchButton()->Label().Buffer()), "Continue");
    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(View().SearchResults().size(), 500u);
    EXPECT_EQ(View().Table()->CountVisibleRows(), 500);
    EXPECT_EQ(std::string(View().SearchStatusText()->Value().Buffer()), "Indexed matches found: 500");
    EXPECT_EQ(std::string(View().SearchButton()->Label().Buffer()), "Search");
}

TEST_F(LibraryPanelTest, ALayerGoesIntoAFolderOfItsOwnCleanedName)
{
    fs::create_directories(UserLibrary() + "/Walk_cycle1");
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    layer->SetName("Walk.cycle/1");
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, true);
    MakePanel();
    fPanel->SetDoc(&doc, true);
    Select(Entry(UserLibrary()));
    ASSERT_TRUE(fPanel->ImportCurrentLayer());
    EXPECT_FALSE(fPanel->ImportCurrentLayer()) << "one import at a time";
    for (int i = 0; i < 500 && fPanel->IsImporting(); ++i) {
        QCoreApplication::processEvents();
        PF_CrossThreadMessages::Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(fPanel->IsImporting());
    const std::string folder = UserLibrary() + "/Walk_cycle1 1";
    EXPECT_TRUE(fs::is_regular_file(folder + "/Walk_cycle1.zavo"));
    EXPECT_EQ(system(("unzip -tqq '" + folder + "/Walk_cycle1.zavo' >/dev/null 2>&1").c_str()), 0)
        << "a whole zip container";
    EXPECT_TRUE(fs::is_regular_file(folder + "/_LibraryData/Walk_cycle1.png"));
    EXPECT_EQ(Mode(folder + "/Walk_cycle1.zavo") & 0002, 0u) << "documents may carry scripts: never open to others";
    EXPECT_EQ(doc.CountLayers(), 1) << "the document itself is untouched";
    fPanel->SetDoc(nullptr, false);
}

TEST_F(LibraryPanelTest, ACancelledLayerImportLeavesNoFolderBehind)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    layer->SetName("Walk");
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, true);
    MakePanel();
    fPanel->SetDoc(&doc, true);
    Select(Entry(UserLibrary()));
    std::promise<void> pressed;
    std::shared_future<void> pressedSeen = pressed.get_future().share();
    LibraryDockingView::sBeforeWorkerStep = [pressedSeen](size_t) {
        (void)pressedSeen.wait_for(std::chrono::seconds(20));
    };
    ASSERT_TRUE(fPanel->ImportCurrentLayer());
    PF_Message cancel(LibraryDockingView::kCancelJob);
    fPanel->HandleMessage(&cancel);
    pressed.set_value();
    for (int i = 0; i < 500 && fPanel->IsImporting(); ++i) {
        QCoreApplication::processEvents();
        PF_CrossThreadMessages::Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    LibraryDockingView::sBeforeWorkerStep = nullptr;
    ASSERT_FALSE(fPanel->IsImporting());
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk")) << "nothing is left of a cancelled import";
    EXPECT_EQ(fPanel->ProgressWindow(), nullptr);
    fPanel->SetDoc(nullptr, false);
}

TEST_F(LibraryPanelTest, TheCurrentDocumentIsGatheredIntoAFolderOfItsOwnAndNeverOutside)
{
    struct Case {
        const char* name;
        const char* folder;
    } kCases[] = {
        {"../Escape.zavo", "Escape"},
        {"Walk.zavo", "Walk"},
    };
    for (const Case& c : kCases) {
        ZavoDoc doc;
        doc.AddLayer(new MeshLayer);
        doc.SetName(c.name);
        MakePanel();
        fPanel->SetDoc(&doc, true);
        Select(Entry(UserLibrary()));
        PF_Menu* menu = fPanel->ContextMenuForItem(View().Table(), Entry(UserLibrary()), nullptr);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kImportDocument)) << c.name;
        EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kImportLayers)) << "a folder takes layers";
        PF_Message import(LibraryDockingView::kImportDocument);
        fPanel->HandleMessage(&import);
        for (int i = 0; i < 500 && fPanel->IsImporting(); ++i) {
            QCoreApplication::processEvents();
            PF_CrossThreadMessages::Deliver();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string folder = UserLibrary() + "/" + c.folder;
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + c.folder + ".zavo")) << c.name;
        EXPECT_FALSE(fs::exists(fs::path(UserLibrary()).parent_path() / "Escape.zavo"));
        WaitForListings();
        EXPECT_NE(Entry(folder), nullptr) << "the folder is read again";
        fPanel->SetDoc(nullptr, false);
        DropPanel();
    }
}

TEST_F(LibraryPanelTest, ConversionReplacesOnlyTheDocumentsThatWereConverted)
{
    {
        ZavoDoc old;
        old.AddLayer(new MeshLayer);
        ASSERT_EQ(old.Save((UserLibrary() + "/Walk.orvia").c_str(), PF_DocumentFormat::TypeForExtension("orvia"), "",
                           false, nullptr, 0, false, false),
                  0);
    }
    Touch(UserLibrary() + "/Broken.orvia", "not a document");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    // The broken one is selected first: its failure must not shift the other's outcome.
    View().Table()->SelectItem(Entry(UserLibrary() + "/Broken.orvia"), false, false);
    View().Table()->SelectItem(Entry(UserLibrary() + "/Walk.orvia"), true, false);
    fPanel->SelectionChanged(View().Table(), false);
    fApp->fPrefs.Set("Library_ConfirmConvertFormat", false);
    ASSERT_TRUE(fPanel->ConvertToCurrentFormat());
    Answer(PF_ModalAnswer::Button("alert", 0));  // some could not be converted
    for (int i = 0; i < 1000 && fPanel->IsImporting(); ++i) {
        QCoreApplication::processEvents();
        PF_CrossThreadMessages::Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(fPanel->IsImporting());
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk.zavo"));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk.orvia"));
    EXPECT_EQ(ReadText(UserLibrary() + "/Broken.orvia"), "not a document") << "an unconverted original stays";
    EXPECT_NE(Entry(UserLibrary() + "/Walk.zavo"), nullptr);
}

TEST_F(LibraryPanelTest, CancellingAConversionLeavesEveryDocumentWholeAndTheRestUntouched)
{
    constexpr int kCount = 3;
    for (int i = 0; i < kCount; ++i) {
        ZavoDoc old;
        old.AddLayer(new MeshLayer);
        ASSERT_EQ(old.Save((UserLibrary() + "/Walk" + std::to_string(i) + ".orvia").c_str(),
                           PF_DocumentFormat::TypeForExtension("orvia"), "", false, nullptr, 0, false, false),
                  0);
    }
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    for (int i = 0; i < kCount; ++i)
        View().Table()->SelectItem(Entry(UserLibrary() + "/Walk" + std::to_string(i) + ".orvia"), i > 0, false);
    fPanel->SelectionChanged(View().Table(), false);
    fApp->fPrefs.Set("Library_ConfirmConvertFormat", false);
    // The worker holds before its first document until the cancel has been pressed.
    std::promise<void> pressed;
    std::shared_future<void> pressedSeen = pressed.get_future().share();
    LibraryDockingView::sBeforeWorkerStep = [pressedSeen](size_t index) {
        if (index == 0)
            (void)pressedSeen.wait_for(std::chrono::seconds(20));
    };
    ASSERT_TRUE(fPanel->ConvertToCurrentFormat());
    PF_Button* cancel = nullptr;
    ASSERT_NE(fPanel->ProgressWindow(), nullptr);
    for (PF_View* child : fPanel->ProgressWindow()->LayerAt(0)->Views())
        if (auto* button = dynamic_cast<PF_Button*>(child); button && button->MessageId() == LibraryDockingView::kCancelJob)
            cancel = button;
    ASSERT_NE(cancel, nullptr) << "the progress window offers a way to stop";
    cancel->SimulateMouseDownInButton(false);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    pressed.set_value();
    for (int i = 0; i < 1000 && fPanel->IsImporting(); ++i) {
        QCoreApplication::processEvents();
        PF_CrossThreadMessages::Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(fPanel->IsImporting());
    EXPECT_EQ(fPanel->ProgressWindow(), nullptr);
    LibraryDockingView::sBeforeWorkerStep = nullptr;
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk0.zavo")) << "the document under way is finished";
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk0.orvia"));
    for (int i = 1; i < kCount; ++i) {
        const std::string stem = UserLibrary() + "/Walk" + std::to_string(i);
        EXPECT_TRUE(fs::is_regular_file(stem + ".orvia")) << stem << " is left as it was";
        EXPECT_FALSE(fs::exists(stem + ".zavo")) << stem;
    }
    // A cancel is no failure: an alert here would find no queued answer and fail the test.
}

TEST_F(LibraryPanelTest, DocumentsGoToTheExporterAndFilesToTheDocumentAsNumberedPaths)
{
    {
        ZavoDoc saved;
        ASSERT_EQ(saved.Save((UserLibrary() + "/Walk.zavo").c_str(), 1, "", false, nullptr, 0, false, false), 0);
    }
    Touch(UserLibrary() + "/Step.wav");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    View().Table()->SelectItem(Entry(UserLibrary() + "/Walk.zavo"), false, false);
    View().Table()->SelectItem(Entry(UserLibrary() + "/Step.wav"), true, false);
    fPanel->HandToExporter(LibraryDockingView::kToExporter);
    ASSERT_EQ(fApp->fMainWnd.fMessages.size(), 1u);
    const PF_Message& handOver = *fApp->fMainWnd.fMessages[0];
    EXPECT_EQ(handOver.fWhat, MainCommand::kQueueExportPaths);
    ASSERT_NE(handOver.GetMessage("path"), nullptr);
    EXPECT_EQ(handOver.GetMessage("path")->CountKeys(), 1) << "only documents";
    EXPECT_EQ(std::string(handOver.GetMessage("path")->GetString("1").Buffer()), UserLibrary() + "/Walk.zavo");

    ZavoDoc current;
    fPanel->SetDoc(&current, true);
    fPanel->AddToCurrentDocument();
    ASSERT_EQ(fApp->fMainWnd.fMessages.size(), 2u);
    const PF_Message& add = *fApp->fMainWnd.fMessages[1];
    EXPECT_EQ(add.fWhat, MainCommand::kFilesDropped);
    EXPECT_TRUE(add.HasKey("paths1"));
    EXPECT_TRUE(add.HasKey("paths2"));
    EXPECT_FALSE(add.HasKey("paths3"));
    fPanel->SetDoc(nullptr, false);
}

// Show in File Manager asks the desktop to show the file itself, selected in its
// folder, not to open the folder; a desktop that cannot beeps.
// An entry without a thumbnail of its own is pictured by its kind's icon where
// there is one (folders, documents); a sound has none and shows the blank picture.
TEST_F(LibraryPanelTest, AnEntryWithoutAThumbnailShowsItsKindsIcon)
{
    fs::create_directories(UserLibrary() + "/Props");
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Step.wav");
    ZavoDoc unsaved;
    MakePanel();
    fPanel->DocumentAdded(&unsaved, 100.0);
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    const struct {
        const char* name;
        LibraryItem* entry;
        bool pictured;
    } cases[] = {
        {"an unsaved open document", View().OpenDocItems()[0].get(), true},
        {"the content folder", Model().Roots()[1].get(), true},
        {"a folder", Entry(UserLibrary() + "/Props"), true},
        {"a document", Entry(UserLibrary() + "/Walk.zavo"), true},
        {"a sound", Entry(UserLibrary() + "/Step.wav"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.entry, nullptr);
        PF_BaseImage picture;
        ASSERT_EQ(fPanel->GetThumbnailForItem(c.entry, 128, picture), c.pictured);
        if (!c.pictured)
            continue;
        EXPECT_EQ(picture.fWidth, 128);
        bool drawn = false;
        for (int y = 0; y < picture.fHeight && !drawn; ++y)
            for (int x = 0; x < picture.fWidth && !drawn; ++x)
                drawn = picture.fPixels[static_cast<ptrdiff_t>(picture.fRowBytes) * y + x * 4] != 0;
        EXPECT_TRUE(drawn) << "the icon shows";
    }
}

// A picture smaller than the thumbnail size fills the square along its longer
// side, keeping its shape: a 32 by 16 picture at 128 is 128 by 64, centred.
TEST_F(LibraryPanelTest, ASmallPictureIsEnlargedToTheThumbnailSize)
{
    PF_BaseImage small;
    ASSERT_EQ(small.Initialize(32, 16, 32), 0);
    PF_ImageOps::Clear(&small, PF_ColorOps::Red);
    ASSERT_EQ(PF_ImageIo::SaveImage((UserLibrary() + "/Dot.png").c_str(), &small), 0);
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    LibraryItem* dot = Entry(UserLibrary() + "/Dot.png");
    ASSERT_NE(dot, nullptr);
    PF_BaseImage picture;
    ASSERT_TRUE(fPanel->GetThumbnailForItem(dot, 128, picture));
    const auto alpha = [&](int x, int y) { return picture.fPixels[static_cast<ptrdiff_t>(picture.fRowBytes) * y + x * 4]; };
    const struct {
        int x, y;
        bool covered;
    } points[] = {{1, 64, true}, {126, 64, true}, {64, 33, true}, {64, 94, true}, {64, 30, false}, {64, 97, false}};
    for (const auto& point : points) {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
        EXPECT_EQ(alpha(point.x, point.y) != 0, point.covered);
    }
}

// At the smallest thumbnail size, the start, every Name cell still has its
// picture: a folder its folder icon, a document its file's thumbnail.
TEST_F(LibraryPanelTest, NameCellsArePicturedAtTheSmallestThumbnailSize)
{
    fs::create_directories(UserLibrary() + "/Props");
    Touch(UserLibrary() + "/Walk.zavo");
    LibraryContentView::fThumbnailHeight = 16;
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    for (const char* name : {"/Props", "/Walk.zavo"}) {
        SCOPED_TRACE(name);
        LibraryItem* entry = Entry(UserLibrary() + name);
        ASSERT_NE(entry, nullptr);
        auto* value = static_cast<PF_Message*>(fPanel->ObjectValueForColumnItem(table, table->ColumnWithID("Name"), entry));
        const auto* picture = static_cast<const PF_image*>(value->GetPtr(PF_StaticPicture::ImageKey.Buffer()));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->fWidth, 16);
        bool drawn = false;
        for (int y = 0; y < picture->fHeight && !drawn; ++y)
            for (int x = 0; x < picture->fWidth && !drawn; ++x)
                drawn = picture->fPixels[static_cast<ptrdiff_t>(picture->fRowBytes) * y + x * 4] != 0;
        EXPECT_TRUE(drawn) << "the row shows its picture";
    }
}

// A library on a slow share never holds up the drawing of its rows: a row's
// picture is read off the main thread, the row showing its kind's icon
// meanwhile, and the row shows the picture once read.
TEST_F(LibraryPanelTest, RowPicturesAreReadOffTheMainThread)
{
    PF_BaseImage red;
    ASSERT_EQ(red.Initialize(32, 32, 32), 0);
    PF_ImageOps::Clear(&red, PF_ColorOps::Red);
    ASSERT_EQ(PF_ImageIo::SaveImage((UserLibrary() + "/Dot.png").c_str(), &red), 0);
    static std::mutex lock;
    static std::vector<std::thread::id> readers;
    const auto previous = LibraryThumbnailLoader::SetReadObserver([](const char*) {
        const std::lock_guard<std::mutex> hold(lock);
        readers.push_back(std::this_thread::get_id());
    });
    LibraryContentView::fThumbnailHeight = 32;
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    const auto centre = [&] {
        auto* value = static_cast<PF_Message*>(
            fPanel->ObjectValueForColumnItem(table, table->ColumnWithID("Name"), Entry(UserLibrary() + "/Dot.png")));
        const auto* picture = static_cast<const PF_image*>(value->GetPtr(PF_StaticPicture::ImageKey.Buffer()));
        const uint8_t* pixel = picture->fPixels + static_cast<ptrdiff_t>(picture->fRowBytes) * (picture->fHeight / 2) +
                               (picture->fWidth / 2) * 4;
        return std::vector<int>(pixel, pixel + 4);
    };
    centre();
    WaitForListings();
    EXPECT_EQ(centre(), (std::vector<int>{255, 255, 0, 0}));
    LibraryThumbnailLoader::SetReadObserver(previous);
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_FALSE(readers.empty());
    EXPECT_EQ(std::count(readers.begin(), readers.end(), std::this_thread::get_id()), 0);
}

// A new custom thumbnail, however large, is never read on the main thread:
// the preview shows the kind's icon until a worker, held here as a large
// picture would hold it, has read it, and then the new picture.
TEST_F(LibraryPanelTest, ThePreviewsPictureIsReadOffTheMainThreadAndShownOnceRead)
{
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(32, 32, 32), 0);
    PF_ImageOps::Clear(&picture, PF_ColorOps::Red);
    ASSERT_EQ(PF_ImageIo::SaveImage((UserLibrary() + "/Dot.png").c_str(), &picture), 0);
    PF_ImageOps::Clear(&picture, PF_ColorOps::Blue);
    ASSERT_EQ(PF_ImageIo::SaveImage(At("blue.png").c_str(), &picture), 0);
    static std::mutex lock;
    static std::vector<std::thread::id> readers;
    static std::thread::id mainThread;
    static std::atomic<bool> held;
    mainThread = std::this_thread::get_id();
    held = false;
    // Let go and taken out whatever happens: a held worker would never be joined.
    struct Observing {
        LibraryThumbnailLoader::ReadObserver previous = LibraryThumbnailLoader::SetReadObserver([](const char*) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                readers.push_back(std::this_thread::get_id());
            }
            while (held && std::this_thread::get_id() != mainThread)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ~Observing()
        {
            held = false;
            LibraryThumbnailLoader::SetReadObserver(previous);
        }
    } observing;
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Dot.png"));
    WaitForListings();
    held = true;
    PF_Message chosen(LibraryDockingView::kSetThumbnail);
    chosen.Set("path", At("blue.png").c_str());
    fPanel->HandleMessage(&chosen);
    const PF_image* shown = fPanel->Preview()->ShownPicture();
    ASSERT_NE(shown, nullptr);
    const auto centre = [](const PF_image* image) {
        const uint8_t* pixel = image->fPixels + static_cast<ptrdiff_t>(image->fRowBytes) * (image->fHeight / 2) +
                               (image->fWidth / 2) * 4;
        return std::vector<int>(pixel, pixel + 4);
    };
    EXPECT_NE(centre(shown), (std::vector<int>{255, 0, 0, 255})) << "not the new picture yet";
    held = false;
    WaitForListings();
    shown = fPanel->Preview()->ShownPicture();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->fWidth, LibraryPreview::kPictureSize);
    EXPECT_EQ(centre(shown), (std::vector<int>{255, 0, 0, 255}));
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_FALSE(readers.empty());
    EXPECT_EQ(std::count(readers.begin(), readers.end(), mainThread), 0);
    readers.clear();
}

// A row without a picture is drawn again and again (scrolling, selection):
// its file is read once, and again only once it changed.
TEST_F(LibraryPanelTest, ARowWithoutAPictureIsReadAgainOnlyOnceItsFileChanged)
{
    const std::string file = UserLibrary() + "/Blank.zavo";
    std::ofstream(file) << "not a document";
    static std::atomic<int> reads {0};
    static std::string watched;
    watched = file;
    const auto previous = LibraryThumbnailLoader::SetReadObserver([](const char* path) {
        if (watched == path)
            ++reads;
    });
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    const auto draw = [&] {
        for (int i = 0; i < 3; ++i) {
            fPanel->ObjectValueForColumnItem(table, table->ColumnWithID("Name"), Entry(file));
            WaitForListings();
        }
    };
    draw();
    EXPECT_EQ(reads.load(), 1);
    Entry(file)->fFileSize += 1;  // as the folder's next listing finds it after a change
    draw();
    EXPECT_EQ(reads.load(), 2);
    LibraryThumbnailLoader::SetReadObserver(previous);
}

TEST_F(LibraryPanelTest, ShowInFileManagerAsksTheDesktopToShowTheFileItself)
{
    const std::string step = UserLibrary() + "/Step.wav";
    Touch(step);
    std::vector<std::pair<std::string, std::string>> requests;
    bool answers = true;
    DesktopRequests::SetHook([&](const char* request, const char* path) {
        requests.emplace_back(request, path);
        return answers;
    });
    for (const bool desktopAnswers : {true, false}) {
        SCOPED_TRACE(desktopAnswers);
        requests.clear();
        answers = desktopAnswers;
        const int beeps = BeepCount();
        EXPECT_EQ(LibraryDockingView::RevealWithDesktop(step.c_str()), desktopAnswers);
        EXPECT_EQ(requests, (std::vector<std::pair<std::string, std::string>> {{"reveal", step}}));
        EXPECT_EQ(BeepCount() - beeps, 0) << "a failure known at once is the caller's to tell";
    }
    DesktopRequests::SetHook(nullptr);
}

TEST_F(LibraryPanelTest, OpeningAndShowingActOnEverySelectedFileAndAFailedShowBeeps)
{
    for (const char* name : {"Step.wav", "Hop.wav", "Skip.wav"})
        Touch(UserLibrary() + "/" + name);
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    View().Table()->SelectItem(Entry(UserLibrary() + "/Step.wav"), false, false);
    View().Table()->SelectItem(Entry(UserLibrary() + "/Hop.wav"), true, false);
    std::vector<std::string> opened, shown;
    LibraryDockingView::sOpenWithDefaultApp = [&](const char* path) {
        opened.emplace_back(fs::path(path).filename());
        return false;
    };
    LibraryDockingView::sRevealInFileManager = [&](const char* path) {
        shown.emplace_back(fs::path(path).filename());
        return shown.size() == 1;
    };
    int beeps = BeepCount();
    PF_Message open(LibraryDockingView::kOpenWithDefaultApp);
    fPanel->HandleMessage(&open);
    EXPECT_EQ(BeepCount() - beeps, 0) << "a failed open is silent";
    PF_Message show(LibraryDockingView::kShowInFileManager);
    fPanel->HandleMessage(&show);
    const std::vector<std::string> both {"Hop.wav", "Step.wav"};
    std::sort(opened.begin(), opened.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(opened, both);
    EXPECT_EQ(shown, both);
    EXPECT_EQ(BeepCount() - beeps, 1) << "one of them could not be shown";
    LibraryDockingView::sRevealInFileManager = nullptr;
    beeps = BeepCount();
    fPanel->HandleMessage(&show);
    EXPECT_EQ(BeepCount() - beeps, 2) << "nothing can show the files";

    fs::remove(UserLibrary() + "/Step.wav");
    shown.clear();
    LibraryDockingView::sRevealInFileManager = [&](const char* path) {
        shown.emplace_back(fs::path(path).filename());
        return true;
    };
    fPanel->HandleMessage(&show);
    EXPECT_EQ(shown, std::vector<std::string> {"Hop.wav"}) << "a file that is gone is not shown";
    PF_Menu* menu = fPanel->ContextMenuForItem(View().Table(), Entry(UserLibrary() + "/Step.wav"), nullptr);
    EXPECT_FALSE(menu && menu->ContainsItem(LibraryDockingView::kShowInFileManager));
    LibraryDockingView::sOpenWithDefaultApp = LibraryDockingView::OpenWithDesktop;
    LibraryDockingView::sRevealInFileManager = LibraryDockingView::RevealWithDesktop;
}

// Opening a document may ask questions, during which the library's entries
// can be made anew: every selected document is opened all the same.
TEST_F(LibraryPanelTest, OpeningSeveralDocumentsOpensEachWhenTheFirstOpenRemakesTheEntries)
{
    for (const char* name : {"Hop.zavo", "Step.zavo"})
        Touch(UserLibrary() + "/" + name);
    for (const bool asTemplate : {false, true}) {
        MakePanel();
        View().EnterFolder(Entry(UserLibrary()));
        WaitForListings();
        View().Table()->SelectItem(Entry(UserLibrary() + "/Step.zavo"), false, false);
        View().Table()->SelectItem(Entry(UserLibrary() + "/Hop.zavo"), true, false);
        std::vector<std::string> opened;
        LibraryDockingView::sOpenDocument = [&](const char* path, bool template_) {
            opened.emplace_back(fs::path(path).filename().string() + (template_ ? " as template" : ""));
            View().RebuildRoots();
        };
        PF_Message open(asTemplate ? LibraryDockingView::kOpenAsTemplate : LibraryDockingView::kOpenProject);
        fPanel->HandleMessage(&open);
        std::sort(opened.begin(), opened.end());
        const std::string how = asTemplate ? " as template" : "";
        EXPECT_EQ(opened, (std::vector<std::string> {"Hop.zavo" + how, "Step.zavo" + how}));
    }
    LibraryDockingView::sOpenDocument = LibraryDockingView::OpenInMainWindow;
}

// The keys decide in turn, each turned round when descending; rows that no
// key tells apart keep one order, and two entries never compare equal.
TEST_F(LibraryPanelTest, RowsSortByTheirKeysInTurnAndNeverCompareEqual)
{
    MakePanel();
    const auto entry = [](const char* path, const char* name, uint32_t modified) {
        auto made = std::make_unique<LibraryItem>();
        made->fPath = path;
        made->fType = LibraryItem::LIBITEM_DOCUMENT;
        made->fDisplayName = name;
        made->fKind = "Zavo Document";
        made->fModTime = modified;
        return made;
    };
    const auto apple = entry("/l/a/apple.zavo", "apple", 7);
    const auto banana = entry("/l/b/Banana.zavo", "Banana", 5);
    const auto walk = entry("/l/b/walk.zavo", "walk", 0);
    const auto walkAgain = entry("/l/a/Walk.zavo", "Walk", 0);
    const auto twin = entry("/l/b/walk.zavo", "walk", 0);
    struct Case {
        LibraryItem* a;
        LibraryItem* b;
        std::vector<std::pair<const char*, bool>> keys;
        int expected;
    };
    const Case cases[] = {
        {apple.get(), apple.get(), {{"Name", true}}, 0},
        {nullptr, apple.get(), {{"Name", true}}, -1},
        {apple.get(), nullptr, {{"Name", true}}, 1},
        {apple.get(), banana.get(), {{"Name", true}}, -1},  // letter case aside
        {apple.get(), banana.get(), {{"Name", false}}, 1},
        {apple.get(), banana.get(), {{"DateModified", true}}, 1},
        {apple.get(), banana.get(), {{"AssetChanges", true}, {"DateModified", false}}, -1},
        {apple.get(), banana.get(), {{"Kind", true}, {"Name", false}}, 1},
        {walk.get(), walkAgain.get(), {{"Name", true}, {"DateModified", true}}, 1},  // by path
        {walkAgain.get(), walk.get(), {}, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<PFSortDescriptor>> owned;
        std::vector<PFSortDescriptor*> keys;
        for (const auto& [id, ascending] : c.keys) {
            owned.push_back(std::make_unique<PFSortDescriptor>(id, ascending));
            keys.push_back(owned.back().get());
        }
        EXPECT_EQ(fPanel->CompareItems(View().Table(), c.a, c.b, keys), c.expected)
            << (c.a ? c.a->fPath.Buffer() : "null") << " / " << (c.b ? c.b->fPath.Buffer() : "null") << " by "
            << (c.keys.empty() ? "nothing" : c.keys[0].first);
    }
    // A file listed twice (a search result and its twin) still has one order.
    const std::vector<PFSortDescriptor*> none;
    const int once = fPanel->CompareItems(View().Table(), walk.get(), twin.get(), none);
    EXPECT_NE(once, 0);
    EXPECT_EQ(fPanel->CompareItems(View().Table(), twin.get(), walk.get(), none), -once);
}

TEST_F(LibraryPanelTest, CodesThePanelDoesNotKnowGoOnToItsWindowAndAPanelRefreshStops)
{
    DropPanel();
    auto owner = std::make_unique<RecordingWnd>();
    fHolder = new PF_Layer;
    fHolder->SetShape(400, 600);
    owner->AddLayer(fHolder);
    fPanel = new LibraryDockingView(owner.get(), nullptr, {});
    fPanel->SetShape(400, 600);
    fHolder->AddChild(fPanel);
    WaitForListings();
    for (const int what : {AppMessage::kRefreshPanels, 14030, 14001})
        fPanel->HandleMessage(std::make_unique<PF_Message>(what).get());
    std::vector<int> passed;
    for (const auto& message : owner->fMessages)
        passed.push_back(message->fWhat);
    EXPECT_EQ(passed, (std::vector<int> {14030, 14001}));
    DropPanel();
    owner.reset();
}

TEST_F(LibraryPanelTest, ANewFolderTakesTheTypedNameAndRefusesOneThatExists)
{
    fs::create_directories(UserLibrary() + "/Props");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Props"));
    auto type = [](const char* name) {
        const std::string text = name;
        Answer(PF_ModalAnswer::Callback("alert", [text](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            layer->TextField()->SetValue(text.c_str(), false, false);
            layer->OnKeyDown(-1, 0, 0);
        }));
    };
    type("Sets");
    fPanel->NewFolder();
    EXPECT_TRUE(fs::is_directory(UserLibrary() + "/Props/Sets"));
    EXPECT_EQ(Mode(UserLibrary() + "/Props/Sets") & 0002, 0u);
    type("Sets");
    Answer(PF_ModalAnswer::Button("alert", 0));  // it exists
    type(" Sets 2 ");
    fPanel->NewFolder();
    EXPECT_TRUE(fs::is_directory(UserLibrary() + "/Props/Sets 2"));
    // The library's own data folder is neither listed nor indexed: its name is taken.
    type("_LibraryData");
    Answer(PF_ModalAnswer::Button("alert", 0));  // it exists
    type("Sets 3");
    fPanel->NewFolder();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Props/_LibraryData"));
    EXPECT_TRUE(fs::is_directory(UserLibrary() + "/Props/Sets 3"));
    // The library lists no hidden folder: leading dots become "_".
    type("..props");
    fPanel->NewFolder();
    EXPECT_TRUE(fs::is_directory(UserLibrary() + "/Props/__props"));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Props/..props"));

    // A file of that name is no folder to choose another name for: making the
    // folder fails, which is said once, and the command ends without asking again.
    Touch(UserLibrary() + "/Props/Notes");
    type("Notes");
    Answer(PF_ModalAnswer::Button("alert", 0));  // could not be made
    fPanel->NewFolder();
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Props/Notes"));
}

// The panel's own change of a folder is no news from the folder's watch: the
// folder is listed again once, by the panel, and not a second time when the
// watch would tell of the change.
TEST_F(LibraryPanelTest, AFolderMadeByThePanelIsNotReportedAsChangedOnDisk)
{
    fs::create_directories(UserLibrary() + "/Props");
    fs::create_directories(At("elsewhere"));
    const time_t hourAgo = std::time(nullptr) - 3600;
    const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    for (const std::string& folder : {UserLibrary() + "/Props", At("elsewhere")})
        ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    PF_Wnd input;
    struct Restore {
        ~Restore() { PF_App::gInputDeviceWnd = nullptr; }
    } restore;
    PF_App::gInputDeviceWnd = &input;
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_NE(Listed(UserLibrary() + "/Props"), nullptr);
    Select(Entry(UserLibrary() + "/Props"));
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
        layer->TextField()->SetValue("Sets", false, false);
        layer->OnKeyDown(-1, 0, 0);
    }));
    fPanel->NewFolder();
    ASSERT_TRUE(fs::is_directory(UserLibrary() + "/Props/Sets"));
    WaitForListings();

    // A change made afterwards outside the library is told after every earlier one.
    struct Marker : PF_Handler {
        void HandleMessage(PF_Message*) override { fTold = true; }
        bool fTold = false;
    } marker;
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    notifier->AddWatcher(&marker, 1, nullptr, At("elsewhere").c_str());
    Touch(At("elsewhere/Later.zavo"));
    for (int i = 0; i < 3000 && !marker.fTold; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        WaitForListings();
    }
    notifier->RemoveWatcher(&marker);
    ASSERT_TRUE(marker.fTold);
    EXPECT_EQ(Model().ModifiedPathCount(), 0u) << "Props is not listed a second time";
}

// The folder's parent is listed again while the name is asked for, which
// replaces the folder's entry: the new folder goes into the folder all the same
// and its listing shows it.
TEST_F(LibraryPanelTest, ANewFolderFindsItsFolderAgainAfterAListingDuringTheQuestion)
{
    fs::create_directories(UserLibrary() + "/Props");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    LibraryItem* asked = Entry(UserLibrary() + "/Props");
    ASSERT_NE(asked, nullptr);
    Select(asked);
    bool replaced = false;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        View().RefreshDir(Entry(UserLibrary()));
        WaitForListings();
        replaced = Entry(UserLibrary() + "/Props") != nullptr;
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
        layer->TextField()->SetValue("Sets", false, false);
        layer->OnKeyDown(-1, 0, 0);
    }));
    fPanel->NewFolder();
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(fs::is_directory(UserLibrary() + "/Props/Sets"));
    WaitForListings();
    EXPECT_NE(Listed(UserLibrary() + "/Props/Sets"), nullptr) << "the folder shown now was listed again";
}

// The roots are made anew while a question is up (the content folders were
// copied, the factory content switched), which replaces every entry: the
// command carries on with the folder it was given, found again by its path.
TEST_F(LibraryPanelTest, ACommandWhoseEntriesAreMadeAnewDuringItsQuestionActsOnTheSameFolder)
{
    fs::create_directories(UserLibrary() + "/Props");
    fs::create_directories(At("x/Art"));
    MakePanel();
    View().AddCustomLocation(At("x/Art").c_str(), "Art");
    ASSERT_EQ(Model().Roots().size(), 3u);
    const auto rebuildThen = [this](std::function<void(PF_ModalRun&, SmartAlertLayer*)> answer) {
        Answer(PF_ModalAnswer::Callback("alert", [this, answer](PF_ModalRun& run) {
            View().RebuildRoots();
            WaitForListings();
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            answer(run, static_cast<SmartAlertLayer*>(window->LayerAt(0)));
        }));
    };

    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Props"));
    rebuildThen([](PF_ModalRun&, SmartAlertLayer* layer) {
        layer->TextField()->SetValue("Sets", false, false);
        layer->OnKeyDown(-1, 0, 0);
    });
    fPanel->NewFolder();
    EXPECT_TRUE(fs::is_directory(UserLibrary() + "/Props/Sets"));

    ASSERT_FALSE(Model().CurrentLocationItem()) << "the new roots are shown";
    Select(Model().Roots()[2].get());
    rebuildThen([](PF_ModalRun& run, SmartAlertLayer*) { run.fPressButton(0); });
    View().RemoveSelectedCustomLocation();
    EXPECT_EQ(Model().Roots().size(), 2u);
    EXPECT_FALSE(fs::exists(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Art"));
    EXPECT_FALSE(fApp->fPrefs.HasKey("LibraryPref_RootLocation0"));
    EXPECT_TRUE(fs::is_directory(At("x/Art")));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// Removing a location whose link was deleted by hand forgets its path
// source as well: added again under a new name, the folder is known by that.
TEST_F(LibraryPanelTest, ALocationWhoseLinkWasDeletedByHandLeavesNoPathSource)
{
    fs::create_directories(At("x/Art"));
    MakePanel();
    View().AddCustomLocation(At("x/Art").c_str(), "Art");
    ASSERT_EQ(Model().Roots().size(), 3u);
    const std::string folder = Model().Roots()[2]->fPath.Buffer();
    const ZavoDocPathResolver& resolver = ZavoDocController::sharedController()->fPathResolver;
    ASSERT_TRUE(resolver.sourceExists(folder.c_str(), ZavoDocPathResolver::kCustom, "_LibraryLocation_Art"));
    ASSERT_TRUE(fs::remove(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Art"));

    Select(Model().Roots()[2].get());
    Answer(PF_ModalAnswer::Button("alert", 0));
    View().RemoveSelectedCustomLocation();
    ASSERT_EQ(Model().Roots().size(), 2u);
    EXPECT_FALSE(resolver.sourceExists(folder.c_str(), ZavoDocPathResolver::kCustom, "_LibraryLocation_Art"));

    View().AddCustomLocation(At("x/Art").c_str(), "Paint");
    ASSERT_EQ(Model().Roots().size(), 3u);
    EXPECT_EQ(std::string(resolver.resolvePath("walk.png", "_LibraryLocation_Paint").Buffer()), folder + "/walk.png")
        << "a media path stored relative to the new name is found in the folder";
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// A floating panel stays usable while its questions are up, so it may be
// closed before the answer: the command then ends there, adding or removing
// no location and making, trashing or replacing no file.
TEST_F(LibraryPanelTest, ACommandWhosePanelClosesDuringItsQuestionEndsThere)
{
    fs::create_directories(At("x/Art"));
    fs::create_directories(At("x/New"));
    fs::create_directories(UserLibrary() + "/Props");
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Old.orvia", "old");
    const std::string links = UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_";
    using AnswerAfterClose = std::function<void(PF_ModalRun&, SmartAlertLayer*)>;
    const auto closeThen = [this](AnswerAfterClose answer) {
        Answer(PF_ModalAnswer::Callback("alert", [this, answer](PF_ModalRun& run) {
            fHolder->RemoveChild(fPanel);
            delete fPanel;
            fPanel = nullptr;
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            answer(run, static_cast<SmartAlertLayer*>(window->LayerAt(0)));
        }));
    };
    const auto send = [](PF_Handler& handler, int what, const std::string& path = "") {
        PF_Message message(what);
        if (!path.empty())
            message.Set("path", path.c_str());
        handler.HandleMessage(&message);
    };
    const auto button = [](int index) {
        return [index](PF_ModalRun& run, SmartAlertLayer*) { run.fPressButton(index); };
    };
    const auto inUserLibrary = [this](const char* name) {
        View().EnterFolder(Entry(UserLibrary()));
        WaitForListings();
        Select(Entry(UserLibrary() + "/" + name));
    };
    struct Case {
        const char* name;
        std::function<void()> command;
        AnswerAfterClose answer;
    };
    const Case cases[] = {
        {"the removal of a location is confirmed",
         [&] {
             Select(Model().Roots()[2].get());
             send(View(), LibraryContentView::kRemoveLocation);
         },
         button(0)},
        {"a location's name is given", [&] { send(View(), LibraryContentView::kAddLocation, At("x/New")); },
         [](PF_ModalRun&, SmartAlertLayer* layer) {
             layer->TextField()->SetValue("New", false, false);
             layer->OnKeyDown(-1, 0, 0);
         }},
        {"a folder in the library is refused as a location",
         [&] { send(View(), LibraryContentView::kAddLocation, At("x/Art")); }, button(0)},
        {"a new folder's name is given",
         [&] {
             inUserLibrary("Props");
             fPanel->NewFolder();
         },
         [](PF_ModalRun&, SmartAlertLayer* layer) {
             layer->TextField()->SetValue("Sets", false, false);
             layer->OnKeyDown(-1, 0, 0);
         }},
        {"moving to the trash is confirmed",
         [&] {
             inUserLibrary("Walk.zavo");
             fPanel->MoveToTrash();
         },
         button(1)},
        {"the conversion is confirmed",
         [&] {
             inUserLibrary("Old.orvia");
             EXPECT_FALSE(fPanel->ConvertToCurrentFormat());
         },
         button(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePanel();
        if (Model().Roots().size() < 3)
            View().AddCustomLocation(At("x/Art").c_str(), "Art");
        ASSERT_EQ(Model().Roots().size(), 3u);
        closeThen(c.answer);
        c.command();
        EXPECT_EQ(fPanel, nullptr);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(fs::is_symlink(links + "Art")) << "the location stays";
        EXPECT_FALSE(fs::exists(links + "New")) << "no location is added";
        EXPECT_EQ(std::string(fApp->fPrefs.GetString("LibraryPref_RootLocation0").Buffer()), At("x/Art"));
        EXPECT_FALSE(fApp->fPrefs.HasKey("LibraryPref_RootLocation1"));
        EXPECT_FALSE(fs::exists(UserLibrary() + "/Props/Sets")) << "no folder is made";
        EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk.zavo")) << "nothing is trashed";
        EXPECT_EQ(ReadText(UserLibrary() + "/Old.orvia"), "old") << "nothing is converted";
    }
}

// The styles question starts with "export all" ticked only when no selected
// layer uses a style: the others are what "only the selected" would export.
TEST_F(LibraryPanelTest, TheStylesQuestionTicksExportAllOnlyWhenNoSelectedLayerUsesAStyle)
{
    ZavoDoc doc;
    auto* style = new M_Style(0);
    doc.AddStyle(style);
    auto* plain = new MeshLayer;
    auto* styled = new MeshLayer;
    auto* shape = new M_Shape(0);
    shape->fInheritedStyle = style;
    styled->Mesh()->AddShape(shape);
    doc.AddLayer(plain);
    doc.AddLayer(styled);
    MakePanel();
    fPanel->SetDoc(&doc, true);
    Select(Entry(UserLibrary()));
    const struct {
        const char* name;
        ZavoLayer* current;
        bool bothSelected;
        bool exportAll;
    } cases[] = {
        {"the plain layer alone", plain, false, true},
        {"the styled layer alone", styled, false, false},
        {"both, the styled one current", styled, true, false},
        {"both, the plain one current", plain, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetSelLayer(c.current, false, true);
        plain->fSecondarySelection = c.bothSelected;
        styled->fSecondarySelection = c.bothSelected;
        int ticked = -1;
        Answer(PF_ModalAnswer::Callback("alert", [&ticked](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            ticked = layer->CheckBox() && layer->CheckBox()->Value() ? 1 : 0;
            run.fPressButton(1);  // Cancel
        }));
        fPanel->HandleMessage(std::make_unique<PF_Message>(LibraryDockingView::kImportStyles).get());
        EXPECT_EQ(ticked, c.exportAll ? 1 : 0);
    }
    fPanel->SetDoc(nullptr, false);
}

// Answering the styles question lets the folder's listing replace its entry,
// or the document close: the export still goes into the folder asked about,
// and never takes the styles of a document that is no longer current.
TEST_F(LibraryPanelTest, TheStylesExportKeepsItsFolderAndDocumentThroughTheQuestion)
{
    fs::create_directories(UserLibrary() + "/Props");
    ZavoDoc doc;
    doc.AddStyle(new M_Style(0));
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    std::vector<std::string> exported;
    struct Restore {
        decltype(LibraryDockingView::sExportStyles) saved = LibraryDockingView::sExportStyles;
        ~Restore() { LibraryDockingView::sExportStyles = saved; }
    } restore;
    LibraryDockingView::sExportStyles = [&](PF_Wnd*, ZavoDoc* from, const char* path, bool all) {
        EXPECT_EQ(from, &doc);
        EXPECT_TRUE(all);
        exported.emplace_back(path);
        Touch(path);
    };
    const struct {
        const char* name;
        bool closeDocument;
    } cases[] = {
        {"the folder listed again", false},
        {"the document closed as well", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exported.clear();
        fPanel->SetDoc(&doc, true);
        Select(Entry(UserLibrary() + "/Props"));
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            static_cast<SmartAlertLayer*>(window->LayerAt(0))->TextField()->SetValue("Set", false, false);
            View().RefreshDir(Entry(UserLibrary()));  // a new entry for Props
            WaitForListings();
            if (c.closeDocument)
                fPanel->SetDoc(nullptr, false);
            run.fPressButton(0);  // Save
        }));
        fPanel->HandleMessage(std::make_unique<PF_Message>(LibraryDockingView::kImportStyles).get());
        WaitForListings();
        if (c.closeDocument) {
            EXPECT_TRUE(exported.empty());
            continue;
        }
        ASSERT_EQ(exported.size(), 1u);
        EXPECT_EQ(fs::path(exported[0]).parent_path(), fs::path(UserLibrary() + "/Props"));
        EXPECT_NE(Entry(exported[0]), nullptr) << "the folder is listed again with the styles";
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    fPanel->SetDoc(nullptr, false);
}

// The styles export may ask questions of its own, while which the panel may
// close: the folder the styles went into is still watched afterwards.
TEST_F(LibraryPanelTest, AFolderWhoseStylesExportOutlivedThePanelIsStillWatched)
{
    fs::create_directories(UserLibrary() + "/Props");
    ZavoDoc doc;
    doc.AddStyle(new M_Style(0));
    PF_Wnd input;
    struct Restore {
        decltype(LibraryDockingView::sExportStyles) saved = LibraryDockingView::sExportStyles;
        ~Restore()
        {
            LibraryDockingView::sExportStyles = saved;
            PF_App::gInputDeviceWnd = nullptr;
        }
    } restore;
    PF_App::gInputDeviceWnd = &input;
    MakePanel();
    fPanel->SetDoc(&doc, true);
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Props"));
    LibraryDockingView::sExportStyles = [this](PF_Wnd*, ZavoDoc*, const char* path, bool) {
        Touch(path);
        fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
    };
    Answer(PF_ModalAnswer::Button("alert", 0));  // Save
    LibraryDockingView* closing = fPanel;
    closing->HandleMessage(std::make_unique<PF_Message>(LibraryDockingView::kImportStyles).get());
    ASSERT_EQ(fPanel, nullptr);

    const time_t hourAgo = std::time(nullptr) - 3600;
    const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (UserLibrary() + "/Props").c_str(), times, 0), 0);
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_NE(Listed(UserLibrary() + "/Props"), nullptr);
    Touch(UserLibrary() + "/Props/Later.zavo");  // by another program
    for (int i = 0; i < 3000 && Model().ModifiedPathCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        WaitForListings();
    }
    EXPECT_EQ(Model().ModifiedPathCount(), 1u);
}

// The failure to copy a file that became a pipe is told after another file
// was copied; a listing of the folder merged while it is told leaves the
// copy listed.
TEST_F(LibraryPanelTest, ADuplicateWhoseFailureIsToldWhileItsFolderIsListedAgainListsTheCopy)
{
    Touch(UserLibrary() + "/Props/Cart.zavo");
    Touch(UserLibrary() + "/Props/Walk.zavo");
    MakePanel();
    Listed(UserLibrary() + "/Props");
    View().EnterFolder(Entry(UserLibrary() + "/Props"));
    WaitForListings();
    fs::remove(UserLibrary() + "/Props/Walk.zavo");
    ASSERT_EQ(mkfifo((UserLibrary() + "/Props/Walk.zavo").c_str(), 0600), 0);
    View().Table()->SelectItem(Entry(UserLibrary() + "/Props/Cart.zavo"), false, false);
    View().Table()->SelectItem(Entry(UserLibrary() + "/Props/Walk.zavo"), true, false);
    fPanel->SelectionChanged(View().Table(), false);
    std::string told;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        told = static_cast<SmartAlertLayer*>(window->LayerAt(0))->Message()->Value().Buffer();
        View().RefreshDir(Entry(UserLibrary()));  // new entries for Props and its files
        WaitForListings();
        run.fPressButton(0);
    }));
    fPanel->Duplicate();
    WaitForListings();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_NE(told.find("Walk.zavo"), std::string::npos) << told;
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Props/Cart Copy.zavo"));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Props/Walk Copy.zavo"));
    EXPECT_NE(Entry(UserLibrary() + "/Props/Cart Copy.zavo"), nullptr) << "the folder is listed again";
}

// The search row's spinner ends 18 pixels short of the page's right side and
// the thumbnail-size row stands 8 pixels below the page, at every size.
TEST_F(LibraryPanelTest, TheSpinnerAndTheThumbnailRowKeepTheirDistancesFromThePage)
{
    MakePanel();
    for (const PF_Point& size : {PF_Point(400, 600), PF_Point(640, 900)}) {
        SCOPED_TRACE(size.x);
        fPanel->SetShape(size.x, size.y);
        const PF_View* page = View().Table()->Parent();
        EXPECT_EQ(View().SearchSpinner()->PF_View::Frame().right, page->Width() - 18);
        EXPECT_EQ(View().ThumbnailSizeSlider()->LayerFrame().top, page->LayerFrame().bottom + 8);
    }
}

// Past 316 pixels of room beside the label, the location row moves right by
// half of what is left over and its pop-up stays 300 wide; the filter pop-up
// is as wide as its widest choice, but 70 on a page narrower than 234.
TEST_F(LibraryPanelTest, TheLocationRowCentresOnAWidePageAndTheFilterNarrowsOnASmallOne)
{
    MakePanel();
    LibraryContentView& view = View();
    const PF_View* page = view.Table()->Parent();
    const int margin = fPanel->Width() - page->Width();
    const int fixed = view.BackForwardButton()->Width() + view.LocationLabel()->Width() + 32;
    const struct {
        int room, shift, popup;
    } kRows[] = {{400, 42, 300}, {318, 1, 300}, {316, 0, 300}, {250, 0, 234}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.room);
        fPanel->SetShape(row.room + fixed + margin, 600);
        ASSERT_EQ(page->Width() - fixed, row.room);
        EXPECT_EQ(view.BackForwardButton()->PF_View::Frame().left, 16 + row.shift);
        EXPECT_EQ(view.LocationLabel()->PF_View::Frame().left, view.BackForwardButton()->PF_View::Frame().right + 9);
        const PF_Rect popup = view.LocationPopup()->PF_View::Frame();
        EXPECT_EQ(popup.left, view.LocationLabel()->PF_View::Frame().right + 9);
        EXPECT_EQ(popup.right - popup.left + 1, row.popup);
    }
    const int framerate = PF_App::gMenuFont->StringWidth("Framerate", false) + 20;
    const struct {
        int page, filter;
    } kFilters[] = {{200, 70}, {233, 70}, {600, framerate}};
    for (const auto& row : kFilters) {
        SCOPED_TRACE(row.page);
        fPanel->SetShape(row.page + margin, 600);
        ASSERT_EQ(page->Width(), row.page);
        const PF_Rect filter = view.SearchFilterPopup()->PF_View::Frame();
        EXPECT_EQ(filter.left, 16);
        EXPECT_EQ(filter.right - filter.left + 1, row.filter);
        const PF_Rect field = view.SearchField()->PF_View::Frame();
        EXPECT_EQ(field.left, filter.right + 9);
        EXPECT_EQ(field.right - field.left + 1, row.page - row.filter - 40);
    }
}

// The buttons sit above an 8-pixel margin; the Actions pop-up grows with a
// narrow panel up to its widest, ending as far from the edge as the spinner.
TEST_F(LibraryPanelTest, TheButtonRowKeepsItsMarginsAsThePanelChangesSize)
{
    MakePanel();
    for (const PF_Point& size : {PF_Point(260, 600), PF_Point(300, 700), PF_Point(640, 900)}) {
        SCOPED_TRACE(size.x);
        fPanel->SetShape(size.x, size.y);
        EXPECT_EQ(fPanel->ImportButton()->Frame().bottom, size.y - 9);
        const PF_Rect popup = fPanel->ActionsPopup()->Frame();
        EXPECT_EQ(popup.top, fPanel->ImportButton()->Frame().top);
        if (size.x < 600)
            EXPECT_EQ(popup.right, size.x - 18);
        else
            EXPECT_EQ(popup.right - popup.left + 1, 300) << "at its widest";
    }
}

TEST_F(LibraryPanelTest, TheTablesFillTheirPagesAndFollowThePanelsSize)
{
    MakePanel();
    PF_Table* table = View().Table();
    const int before = table->Height();
    EXPECT_GT(before, 100) << "the library table takes the page below the search row";
    EXPECT_EQ(View().OpenDocsTable()->Width(), table->Width());
    fPanel->SetShape(400, 800);
    EXPECT_GT(table->Height(), before) << "a taller panel gives the table more rows";
}

TEST_F(LibraryPanelTest, OpenDocumentsAreListedFilteredAndForgottenWhenTheyClose)
{
    ZavoDoc walk;
    walk.SetName("Walk cycle");
    ZavoDoc run;
    run.SetName("Run");
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    fPanel->DocumentAdded(&run, 200.0);
    fPanel->DocumentAdded(&walk, 300.0);
    PF_Table* table = View().OpenDocsTable();
    ASSERT_EQ(table->CountVisibleRows(), 2) << "a document already listed is not listed again";
    EXPECT_EQ(View().OpenDocItems()[0]->fCheckedTime, 100);
    EXPECT_TRUE(View().OpenDocItems()[0]->fReadOnly);

    View().OpenDocsFilterField()->SetValue("CYCLE", false, false);
    PF_Message filter(LibraryContentView::kOpenDocsFilter);
    View().HandleMessage(&filter);
    ASSERT_EQ(table->CountVisibleRows(), 1) << "the filter ignores case";
    EXPECT_EQ(std::string(fPanel->GetDisplayNameForItem(static_cast<LibraryItem*>(table->VisibleRowAt(0)->fObject))
                              .Buffer()),
              "Walk cycle");

    fPanel->DocumentRemoved(&walk);
    EXPECT_EQ(View().OpenDocItems().size(), 1u);
    EXPECT_EQ(table->CountVisibleRows(), 0);
}

// A changed media file marks the entry of the document whose watch saw it,
// not those of other unsaved documents that share its empty path.
TEST_F(LibraryPanelTest, AChangedMediaFileMarksOnlyItsOwnDocumentsEntry)
{
    const std::string picture = At("walk.png");
    std::ofstream(picture) << "png";
    ZavoDoc alpha;
    ZavoDoc beta;
    for (ZavoDoc* doc : {&alpha, &beta}) {
        auto* image = new ImageLayer();
        image->SetSourceImage(picture.c_str());
        doc->AddLayer(image);
    }
    MakePanel();
    fPanel->DocumentAdded(&alpha, 100.0);
    fPanel->DocumentAdded(&beta, 100.0);
    ASSERT_EQ(View().OpenDocItems().size(), 2u);
    std::vector<LibraryItem*> assets;
    for (const auto& entry : View().OpenDocItems()) {
        ASSERT_TRUE(entry->ChildList() && !entry->ChildList()->empty());
        assets.push_back(entry->ChildList()->front().get());
        assets.back()->fModTime = 1;
    }
    fPanel->MediaFileChanged(&beta, picture.c_str());
    EXPECT_EQ(assets[0]->fModTime, 1u) << "the other document's entry";
    EXPECT_NE(assets[1]->fModTime, 1u);
}

// A library location whose folder has gone is no longer a row of the roots.
TEST_F(LibraryPanelTest, ALocationWhoseFolderWasDeletedIsNoLongerListed)
{
    MakePanel();
    PF_Table* table = View().Table();
    LibraryItem* user = Model().Roots()[1].get();
    ASSERT_GE(table->RowForItem(user), 0);
    const int rows = table->CountVisibleRows();
    fs::remove_all(UserLibrary());
    table->ReloadData();
    EXPECT_EQ(table->RowForItem(user), -1);
    EXPECT_EQ(table->CountVisibleRows(), rows - 1);
}

// Opening or closing a document adds or removes its own row: a document
// whose media are shown stays open.
TEST_F(LibraryPanelTest, OpeningAndClosingADocumentLeavesTheOthersRowsOpen)
{
    Touch(At("media/a.png"), "x");
    ZavoDoc walk;
    walk.SetName("Walk");
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(At("media/a.png").c_str());
    walk.AddLayer(layer);
    ZavoDoc run;
    run.SetName("Run");
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    PF_Table* table = View().OpenDocsTable();
    table->ExpandItem(View().OpenDocItems()[0].get(), true, false);
    ASSERT_EQ(table->CountVisibleRows(), 2);
    fPanel->DocumentAdded(&run, 200.0);
    EXPECT_EQ(table->CountVisibleRows(), 3) << "Walk's media stay shown";
    fPanel->DocumentRemoved(&run);
    EXPECT_EQ(table->CountVisibleRows(), 2);
    EXPECT_EQ(View().OpenDocItems().size(), 1u);
}

// The open-documents filter follows the text while it is typed, not only
// once Return or Tab commits it.
TEST_F(LibraryPanelTest, TypingInTheOpenDocumentsFilterFiltersAtOnce)
{
    ZavoDoc walk;
    walk.SetName("Walk cycle");
    ZavoDoc run;
    run.SetName("Run");
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    fPanel->DocumentAdded(&run, 200.0);
    View().TabView()->ActivateTab(1);
    PF_TextControl* field = View().OpenDocsFilterField();
    field->TakeFocus();
    for (const char letter : std::string("cyc"))
        field->OnKeyDown(letter, 0, 0);
    ASSERT_STREQ(field->Value(), "cyc");
    EXPECT_EQ(View().OpenDocsTable()->CountVisibleRows(), 1);
}

// The open-documents filter matches letters beyond ASCII in either case and
// in either Unicode form, composed or with a combining accent.
TEST_F(LibraryPanelTest, TheOpenDocumentsFilterMatchesAccentedLettersInEitherCaseAndForm)
{
    ZavoDoc elan;
    elan.SetName("\xC3\x89lan");  // capital E with acute, composed
    ZavoDoc cafe;
    cafe.SetName("Cafe\xCC\x81 scene");  // e and a combining acute
    ZavoDoc run;
    run.SetName("Run");
    MakePanel();
    for (ZavoDoc* doc : {&elan, &cafe, &run})
        fPanel->DocumentAdded(doc, 100.0);
    const struct {
        const char* filter;
        const char* shown;
    } kCases[] = {
        {"\xC3\xA9lan", "\xC3\x89lan"},
        {"caf\xC3\xA9", "Cafe\xCC\x81 scene"},
    };
    PF_Table* table = View().OpenDocsTable();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.filter);
        View().OpenDocsFilterField()->SetValue(c.filter, false, false);
        PF_Message filter(LibraryContentView::kOpenDocsFilter);
        View().HandleMessage(&filter);
        ASSERT_EQ(table->CountVisibleRows(), 1);
        EXPECT_STREQ(
            fPanel->GetDisplayNameForItem(static_cast<LibraryItem*>(table->VisibleRowAt(0)->fObject)).Buffer(),
            c.shown);
    }
}

// The asset marks' column has no order of its own: choosing it keeps the rows
// in the order of the column chosen before.
TEST_F(LibraryPanelTest, ChoosingTheAssetChangesColumnKeepsTheRowsInTheirOrder)
{
    ZavoDoc alpha;
    alpha.SetName("Alpha");
    ZavoDoc beta;
    beta.SetName("Beta");
    MakePanel();
    fPanel->DocumentAdded(&alpha, 100.0);
    fPanel->DocumentAdded(&beta, 100.0);
    View().OpenDocItems()[0]->fModTime = 2000;  // Alpha is the newer
    View().OpenDocItems()[1]->fModTime = 1000;
    PF_Table* table = View().OpenDocsTable();
    const auto order = [&] {
        std::vector<std::string> names;
        for (int row = 0; row < table->CountVisibleRows(); ++row)
            names.emplace_back(
                fPanel->GetDisplayNameForItem(static_cast<LibraryItem*>(table->VisibleRowAt(row)->fObject)).Buffer());
        return names;
    };
    ASSERT_NE(table->ColumnWithID("AssetChanges"), nullptr);
    table->SetActiveColumn(table->ColumnWithID("DateModified"));
    ASSERT_EQ(order(), (std::vector<std::string> {"Beta", "Alpha"}));
    table->SetActiveColumn(table->ColumnWithID("AssetChanges"));
    EXPECT_EQ(order(), (std::vector<std::string> {"Beta", "Alpha"}));
}

// A date before 1970, or beyond what an entry's 32 bits hold, would wrap to
// another year: such a file shows no date, listed or open.
TEST_F(LibraryPanelTest, AFileDatedOutsideWhatAnEntryHoldsShowsNoDate)
{
    struct Case {
        const char* name;
        std::time_t stamp;
        bool shown;
    };
    std::vector<Case> cases = {
        {"Old.zavo", -86400 * 365, false},
        {"Far.zavo", static_cast<std::time_t>(1) << 33, false},
        {"Now.zavo", 1700000000, true},
    };
    for (Case& c : cases) {
        const std::string path = UserLibrary() + "/" + c.name;
        Touch(path);
        const struct utimbuf times {c.stamp, c.stamp};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        // A file system may keep a nearer date than the one asked for.
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        c.stamp = status.st_mtime;
        c.shown = c.stamp > 0 && c.stamp <= static_cast<std::time_t>(UINT32_MAX);
    }
    ASSERT_FALSE(cases[0].shown);
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryItem* entry = Entry(UserLibrary() + "/" + c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->fModTime, c.shown ? static_cast<uint32_t>(c.stamp) : 0u);
        ZavoDoc doc;
        doc.SetPath(entry->fPath.Buffer());
        fPanel->DocumentAdded(&doc, 100.0);
        for (LibraryItem* shown : {entry, View().OpenDocItems().back().get()})
            EXPECT_EQ(std::string(fPanel->GetModDateForItem(shown).Buffer()),
                      c.shown ? std::string(PF_App::DateTimeString(5, c.stamp).Buffer()) : "");
        fPanel->DocumentRemoved(&doc);
    }
}

// An open document's entry is made without its file's date; the Date Modified
// cell asks the file when it is shown, and the entry keeps the date.
TEST_F(LibraryPanelTest, AnOpenDocumentShowsItsFilesModificationDate)
{
    const std::string file = At("docs/Walk.zavo");
    Touch(file);
    const std::time_t stamp = 1700000000;
    const struct utimbuf times {stamp, stamp};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    ZavoDoc walk;
    walk.SetPath(file.c_str());
    walk.SetName("Walk");
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    PF_Table* table = View().OpenDocsTable();
    LibraryItem* entry = View().OpenDocItems()[0].get();
    auto* value = static_cast<PF_Message*>(
        fPanel->ObjectValueForColumnItem(table, table->ColumnWithID("DateModified"), entry));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value->GetString(PF_BaseWidget::WidgetValueKey.Buffer()).Buffer()),
              std::string(PF_App::DateTimeString(5, stamp).Buffer()));
    EXPECT_EQ(entry->fModTime, static_cast<uint32_t>(stamp)) << "kept for sorting by date";
}

// The selected actions of the actions panel go into the selected folder as
// action files, which the folder then lists; with no action selected the
// panel says so and writes nothing.
TEST_F(LibraryPanelTest, SelectedActionsAreExportedIntoTheSelectedFolder)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    layer->SetName("Body");
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, true);
    layer->ActivatePose("walk", true);
    layer->fBlur.SetValue(10, 2.0f);
    layer->ActivatePose(nullptr, true);
    ActionWnd actions(nullptr, &doc);
    PF_Message refresh(AppMessage::kRefreshPanels);
    actions.HandleMessage(&refresh);
    std::vector<PF_Wnd*> owners;
    LibraryDockingView::sHasActionsToExport = [&](PF_Wnd*) { return actions.HasExportableSelection(); };
    LibraryDockingView::sExportActions = [&](PF_Wnd* owner, PF_Path* folder) {
        owners.push_back(owner);
        return actions.HandleExport(folder);
    };
    MakePanel();
    fPanel->SetDoc(&doc, true);
    LibraryItem* library = Listed(UserLibrary());
    ASSERT_NE(library, nullptr);
    Select(library);
    const auto offered = [&] {
        PF_Menu* menu = fPanel->ContextMenuForItem(View().Table(), library, nullptr);
        return menu && menu->ContainsItem(LibraryDockingView::kImportActions);
    };

    actions.List()->SetSelItem(0, false, false);
    EXPECT_FALSE(offered()) << "the mainline is no action";
    Answer(PF_ModalAnswer::Button("alert", 0));
    PF_Message import(LibraryDockingView::kImportActions);
    fPanel->HandleMessage(&import);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the panel said there is nothing to import";
    EXPECT_TRUE(owners.empty());

    actions.List()->SetSelItem(1, false, false);
    EXPECT_TRUE(offered());
    fPanel->HandleMessage(&import);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], fWindow.get()) << "the panel's owner is the main window";
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/walk.zavoaction"));
    WaitForListings();
    EXPECT_NE(Entry(UserLibrary() + "/walk.zavoaction"), nullptr) << "the folder was read again";

    // The floating panel stays usable while the export asks its questions:
    // closed meanwhile, it lists nothing again.
    LibraryDockingView::sExportActions = [this](PF_Wnd*, PF_Path*) {
        fPanel->SetDoc(nullptr, false);
        fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
        return true;
    };
    fPanel->HandleMessage(&import);
    EXPECT_EQ(fPanel, nullptr);
    LibraryDockingView::sHasActionsToExport = nullptr;
    LibraryDockingView::sExportActions = nullptr;
}

// The factory content is what the program ships: every brush, sample and
// part of the character wizard, the word balloons and styles, found by
// browsing and by searching. The shipped folders are read here as they are on disk, so a
// file shipped later without its place in the library is missed.
TEST_F(LibraryPanelTest, TheFactoryContentOffersWhatTheProgramShips)
{
    const std::string resources = ZAVO_SOURCE_DIR "/resources";
    setenv("ZAVO_RESOURCES", resources.c_str(), 1);
    const std::string factory = resources + "/Support/Common/Library";
    const struct {
        std::string shipped;  // a folder of shipped files, looked through to the given depth
        std::string shelf;    // where the library offers them
        bool byFolder;        // one shelf folder per shipped folder
    } kShelves[] = {
        {resources + "/Support/Brushes", "Brushes", false},
        {resources + "/samples", "Samples", false},
        {resources + "/Support/Common/Word Balloons", "Word Balloons", false},
        {resources + "/Support/Character Wizard", "Character Parts", true},
    };
    MakePanel();
    ASSERT_NE(Listed(factory), nullptr) << "the factory content is listed";
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    for (const auto& shelf : kShelves) {
        SCOPED_TRACE(shelf.shelf);
        std::vector<std::pair<std::string, std::string>> files;  // shipped file, its library entry
        for (const auto& item : fs::recursive_directory_iterator(shelf.shipped)) {
            if (!item.is_regular_file())
                continue;
            const fs::path relative = fs::relative(item.path(), shelf.shipped);
            if (shelf.byFolder && relative.has_parent_path() && relative.parent_path().has_parent_path())
                continue;  // the wizard's own pictures of its parts
            files.emplace_back(item.path().string(), factory + "/" + shelf.shelf + "/" +
                                                         (shelf.byFolder ? relative.string() : relative.filename().string()));
        }
        ASSERT_FALSE(files.empty());
        ASSERT_NE(Listed(factory + "/" + shelf.shelf), nullptr);
        for (const auto& [shipped, offered] : files) {
            SCOPED_TRACE(shipped);
            LibraryItem* folder = Listed(fs::path(offered).parent_path().string());
            ASSERT_TRUE(folder && folder->ChildList());
            const LibraryItem* found = nullptr;
            for (const auto& child : *folder->ChildList()) {
                if (fs::exists(child->fPath.Buffer()) && fs::equivalent(child->fPath.Buffer(), shipped))
                    found = child.get();
            }
            ASSERT_NE(found, nullptr) << "the shipped file itself is listed in the library";
            EXPECT_TRUE(found->fReadOnly);
        }
    }
    // Styles of our own, as a style document whose styles the preview lists.
    LibraryItem* styles = Listed(factory + "/Styles");
    ASSERT_TRUE(styles && styles->ChildList() && !styles->ChildList()->empty());
    for (const auto& entry : *styles->ChildList()) {
        SCOPED_TRACE(entry->fPath.Buffer());
        EXPECT_EQ(entry->fType, LibraryItem::LIBITEM_STYLE);
        EXPECT_EQ(system(("unzip -tqq '" + std::string(entry->fPath.Buffer()) + "' >/dev/null 2>&1").c_str()), 0);
        ZavoDoc document;
        ASSERT_TRUE(document.LoadStyles(entry->fPath.Buffer(), false, nullptr));
        EXPECT_GT(document.CountStyles(), 0);
    }
    View().SearchField()->SetValue("Spiky", false, false);
    View().PressSearch();
    WaitForSearchResults();
    ASSERT_EQ(View().SearchResults().size(), 1u) << "the wizard's head is found by name";
    EXPECT_EQ(std::string(View().SearchResults()[0]->fPath.Buffer()), factory + "/Character Parts/Heads/Boy Spiky.orva");
}

// The search field keeps line breaks and tells of every change of its text,
// so Return reaches the view as a line end at the close of the text,
// whichever the platform sends.
TEST_F(LibraryPanelTest, ReturnInTheSearchFieldSearchesForTheTypedWords)
{
    Touch(UserLibrary() + "/tree walk.zavo");
    Touch(UserLibrary() + "/run.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    const auto type = [&](const std::string& text) {
        View().SearchField()->SetValue(text.c_str(), false, false);
        PF_Message changed(LibraryContentView::kSearchField);  // as the field sends it
        View().HandleMessage(&changed);
    };
    EXPECT_EQ(View().SearchField()->ToolTipDelay(), 6.0f) << "the rules of the terms wait for a long pause";
    type("walk");
    WaitForListings();
    EXPECT_FALSE(View().IsShowingSearchResults()) << "typing alone searches nothing";
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(ending)));
        View().PressBackForward(0, 0.1);  // back from any results before
        type(std::string("walk") + ending);
        WaitForSearchResults();
        ASSERT_TRUE(View().IsShowingSearchResults());
        EXPECT_EQ(ShownNames(), std::vector<std::string> {"tree walk.zavo"});
        EXPECT_STREQ(View().SearchField()->Value(), "walk") << "the line end goes";
    }
}

TEST_F(LibraryPanelTest, TheSearchButtonTakesTheKeyboardFromTheField)
{
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    PF_TextControl* field = View().SearchField();
    field->TakeFocus();
    ASSERT_TRUE(field->HasFocus());
    gFocusedTextControl = field;  // as the window's own editor marks the field it edits
    field->SetValue("walk", false, false);
    PF_Message press(LibraryContentView::kSearch);
    View().HandleMessage(&press);
    EXPECT_FALSE(field->HasFocus());
    EXPECT_NE(gFocusedTextControl, field);
    WaitForSearchResults();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
}

// A custom location lives as a link in the user's content folder. Without
// one, choosing Add Custom Location says so at once instead of asking for a
// folder and a name and then adding nothing; with one, the folder and the
// name chosen add the location. Either way the menu marks the place shown
// again, not the command chosen.
TEST_F(LibraryPanelTest, AddCustomLocationSaysWhyWithoutAContentFolderAndAddsWithOne)
{
    fs::create_directories(At("work/WorkLib"));
    const auto choose = [&] {
        PF_Message add(LibraryContentView::kAddLocation);
        View().LocationPopup()->HandleMessage(&add);  // as the user's choice in the menu
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "every question asked was the one expected";
        EXPECT_EQ(std::string(View().LocationMenu()->FirstCheckedLabel().Buffer()), "Library");
    };
    fs::remove_all(UserLibrary());
    MakePanel();
    Answer(PF_ModalAnswer::Button("alert", 0));  // why nothing can be added
    choose();
    EXPECT_EQ(Model().Roots().size(), 2u);

    fs::create_directories(UserLibrary());
    View().RebuildRoots();
    Answer(PF_ModalAnswer::Path("folder", At("work/WorkLib").c_str()));
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
        layer->TextField()->SetValue("WorkLib", false, false);
        layer->OnKeyDown(-1, 0, 0);
    }));
    choose();
    ASSERT_EQ(Model().Roots().size(), 3u);
    EXPECT_EQ(std::string(Model().Roots()[2]->fDisplayName.Buffer()), "WorkLib");
    EXPECT_TRUE(fs::is_symlink(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_WorkLib"));
}

// The name is asked for again until a free one is given: one of blanks only
// asks again at once, a taken one says so first. A folder inside the library
// is refused before any name is asked for.
TEST_F(LibraryPanelTest, TheLocationNameIsAskedAgainUntilAFreeOneIsGiven)
{
    fs::create_directories(At("work/One/sub"));
    fs::create_directories(At("work/Two"));
    MakePanel();
    View().AddCustomLocation(At("work/One").c_str(), "Props");
    ASSERT_EQ(Model().Roots().size(), 3u);
    const auto typing = [](const char* text) {
        return PF_ModalAnswer::Callback("alert", [text](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            layer->TextField()->SetValue(text, false, false);
            layer->OnKeyDown(-1, 0, 0);
        });
    };
    const auto choose = [&](const std::string& folder, std::vector<PF_ModalAnswer> questions) {
        Answer(PF_ModalAnswer::Path("folder", folder.c_str()));
        for (PF_ModalAnswer& question : questions)
            Answer(std::move(question));
        PF_Message add(LibraryContentView::kAddLocation);
        View().LocationPopup()->HandleMessage(&add);
    };
    choose(At("work/Two"), {typing("   "), typing(" Props "),
                            PF_ModalAnswer::Button("alert", 0),  // "The name "Props" is already in use."
                            typing("Props 2")});
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "every question asked was the one expected";
    ASSERT_EQ(Model().Roots().size(), 4u);
    EXPECT_EQ(std::string(Model().Roots()[3]->fDisplayName.Buffer()), "Props 2");
    EXPECT_EQ(fs::read_symlink(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Props 2"), At("work/Two"));

    choose(At("work/One/sub"), {PF_ModalAnswer::Button("alert", 0)});  // "...within an existing Library location."
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no name is asked for";
    EXPECT_EQ(Model().Roots().size(), 4u);

    // A folder renamed away while its name is asked for, and a name too long
    // for a link, are told of; nothing is added.
    fs::create_directories(At("work/Three"));
    const std::string longName(300, 'n');
    const PF_ModalAnswer notAdded = PF_ModalAnswer::Button("alert", 0);  // "...could not be added..."
    choose(At("work/Three"), {typing(longName.c_str()), notAdded});
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the failure is told";
    const auto renameAway = PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        fs::rename(At("work/Three"), At("work/Three moved"));
        typing("Three").fCallback(run);
    });
    choose(At("work/Three"), {renameAway, notAdded});
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the failure is told";
    EXPECT_EQ(Model().Roots().size(), 4u);
    EXPECT_FALSE(fs::exists(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Three"));
}

// A location no longer listed (its link deleted by hand, or kept in a former
// content folder) keeps its name for the documents that find their files by
// it: another folder is told the name is taken, its own folder takes it back.
TEST_F(LibraryPanelTest, ANameDocumentsFindAnotherFolderByIsTaken)
{
    fs::create_directories(At("work/Old"));
    fs::create_directories(At("work/New"));
    MakePanel();
    View().AddCustomLocation(At("work/Old").c_str(), "Props");
    ASSERT_EQ(Model().Roots().size(), 3u);
    const std::string old = Model().Roots()[2]->fPath.Buffer();
    ASSERT_TRUE(fs::remove(UserLibrary() + "/_LibraryData/_Locations/_LibraryLocation_Props"));
    View().RebuildRoots();
    ASSERT_EQ(Model().Roots().size(), 2u) << "a location without its link is no longer listed";

    const auto typing = [](const char* text) {
        return PF_ModalAnswer::Callback("alert", [text](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            layer->TextField()->SetValue(text, false, false);
            layer->OnKeyDown(-1, 0, 0);
        });
    };
    std::vector<std::string> told;
    Answer(PF_ModalAnswer::Path("folder", At("work/New").c_str()));
    Answer(typing("Props"));
    Answer(PF_ModalAnswer::Callback("alert", [&told](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        told.emplace_back(static_cast<SmartAlertLayer*>(window->LayerAt(0))->Message()->Value().Buffer());
        run.fPressButton(0);
    }));
    Answer(typing("Sets"));
    PF_Message add(LibraryContentView::kAddLocation);
    View().LocationPopup()->HandleMessage(&add);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "every question asked was the one expected";
    EXPECT_EQ(told, std::vector<std::string> {"The name \"Props\" is already in use."});
    ASSERT_EQ(Model().Roots().size(), 3u);
    EXPECT_EQ(std::string(Model().Roots()[2]->fDisplayName.Buffer()), "Sets");
    const std::string added = Model().Roots()[2]->fPath.Buffer();
    const ZavoDocPathResolver& resolver = ZavoDocController::sharedController()->fPathResolver;
    EXPECT_EQ(std::string(resolver.resolvePath("walk.png", "_LibraryLocation_Props").Buffer()), old + "/walk.png")
        << "the documents' files stay where they are";
    EXPECT_EQ(std::string(resolver.resolvePath("walk.png", "_LibraryLocation_Sets").Buffer()), added + "/walk.png");

    View().AddCustomLocation(At("work/Old").c_str(), "Props");
    ASSERT_EQ(Model().Roots().size(), 4u) << "the folder the name stands for takes it back";
    EXPECT_EQ(std::string(Model().Roots()[3]->fDisplayName.Buffer()), "Props");
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// The open documents' table tells what a changed asset's indicator means,
// over that column only and only while the change is not yet reviewed; the
// library table tells of no cells.
// Dragging a column header to another place keeps the new order, for either
// table, under one preference key.
TEST_F(LibraryPanelTest, AColumnMovedInEitherTableIsRememberedInOrder)
{
    MakePanel();
    View().Table()->HeaderBar()->MoveTab(0, 2);
    EXPECT_EQ(std::string(fApp->fPrefs.GetString("Library_ColumnOrder").Buffer()), "Kind;DateModified;Name");
    View().OpenDocsTable()->HeaderBar()->MoveTab(3, 0);
    EXPECT_EQ(std::string(fApp->fPrefs.GetString("Library_ColumnOrder").Buffer()), "AssetChanges;Name;Kind;DateModified");
}

// A click on a changed media file's mark acknowledges that file; with Option
// it acknowledges every media file of the same document, and of no other.
TEST_F(LibraryPanelTest, AClickOnTheMarkAcknowledgesItsFileAndWithOptionThoseOfItsDocument)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        Touch(At(std::string("media/") + name), "x");
    ZavoDoc walk, run;
    walk.SetName("Walk");
    run.SetName("Run");
    const auto use = [&](ZavoDoc& doc, const char* name) {
        auto* layer = new MeshLayer;
        layer->fHsvImagePath = PF_Path(At(std::string("media/") + name).c_str());
        doc.AddLayer(layer);
    };
    use(walk, "a.png");
    use(walk, "b.png");
    use(run, "c.png");
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);  // both opened long before the files were written
    fPanel->DocumentAdded(&run, 100.0);
    const auto assets = [&](int document) {
        std::vector<LibraryItem*> found;
        for (const auto& asset : *View().OpenDocItems()[static_cast<size_t>(document)]->ChildList())
            found.push_back(asset.get());
        return found;
    };
    ASSERT_EQ(assets(0).size(), 2u);
    ASSERT_EQ(assets(1).size(), 1u);
    const auto click = [&](LibraryItem* asset, unsigned int modifiers) {
        auto* mark = new AssetModifiedControl(nullptr, nullptr, View().OpenDocsTable());
        View().AddChild(mark);  // a row's mark hands its message up to the view
        PF_Message value;
        value.SetPtr(AssetModifiedControl::kAssetKey, asset);
        mark->TakeObjectValueFrom(&value, false, false);
        mark->OnMouseDown(PF_Point(1, 1), 1, modifiers, nullptr);
    };
    const auto changed = [](LibraryItem* asset) { return AssetModifiedControl::ShowsChange(asset); };
    ASSERT_TRUE(changed(assets(0)[0]) && changed(assets(0)[1]) && changed(assets(1)[0]));
    click(assets(0)[0], 0);
    EXPECT_FALSE(changed(assets(0)[0]));
    EXPECT_TRUE(changed(assets(0)[1])) << "only the file clicked";
    click(assets(0)[1], PF_ModifierKeys::kOption);
    EXPECT_FALSE(changed(assets(0)[1]));
    EXPECT_TRUE(changed(assets(1)[0])) << "another document's file keeps its mark";
}

// A file dated a day ahead of the clock loses its mark to a click as well,
// alone or with its document's other files.
TEST_F(LibraryPanelTest, AClickOnTheMarkOfAFileDatedAheadOfTheClockAcknowledgesItToo)
{
    ZavoDoc walk;
    walk.SetName("Walk");
    const time_t ahead = std::time(nullptr) + 86400;
    for (const char* name : {"a.png", "b.png"}) {
        const std::string path = At(std::string("media/") + name);
        Touch(path, "x");
        const struct utimbuf times {ahead, ahead};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        auto* layer = new MeshLayer;
        layer->fHsvImagePath = PF_Path(path.c_str());
        walk.AddLayer(layer);
    }
    MakePanel();
    fPanel->DocumentAdded(&walk, static_cast<double>(std::time(nullptr)));
    const auto& assets = *View().OpenDocItems()[0]->ChildList();
    ASSERT_EQ(assets.size(), 2u);
    const auto click = [&](LibraryItem* asset, unsigned int modifiers) {
        auto* mark = new AssetModifiedControl(nullptr, nullptr, View().OpenDocsTable());
        View().AddChild(mark);
        PF_Message value;
        value.SetPtr(AssetModifiedControl::kAssetKey, asset);
        mark->TakeObjectValueFrom(&value, false, false);
        mark->OnMouseDown(PF_Point(1, 1), 1, modifiers, nullptr);
    };
    ASSERT_TRUE(AssetModifiedControl::ShowsChange(assets[0].get()));
    ASSERT_TRUE(AssetModifiedControl::ShowsChange(assets[1].get()));
    click(assets[0].get(), 0);
    EXPECT_FALSE(AssetModifiedControl::ShowsChange(assets[0].get()));
    EXPECT_TRUE(AssetModifiedControl::ShowsChange(assets[1].get()));
    click(assets[1].get(), PF_ModifierKeys::kOption);
    EXPECT_FALSE(AssetModifiedControl::ShowsChange(assets[1].get()));
}

// The marks as the user clicks them, in the open documents' table: a click
// in a file's row takes its mark, an Option-click those of its document.
TEST_F(LibraryPanelTest, AClickInAFilesMarkCellTakesItsMarkAndWithOptionThoseOfItsDocument)
{
    ZavoDoc walk;
    walk.SetName("Walk");
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        const std::string path = At(std::string("media/") + name);
        Touch(path, "x");
        auto* layer = new MeshLayer;
        layer->fHsvImagePath = PF_Path(path.c_str());
        walk.AddLayer(layer);
    }
    MakePanel({}, 700, 600);  // wide enough to show the marks' column
    fPanel->DocumentAdded(&walk, 100.0);  // opened long before the files were written
    View().TabView()->ActivateTab(1);
    PF_Table* table = View().OpenDocsTable();
    table->ExpandItem(View().OpenDocItems()[0].get(), true, false);
    table->_UpdateDisplayGeometry();
    table->Redraw();
    ASSERT_EQ(table->CountVisibleRows(), 4);
    int marks = -1;
    for (int i = 0; i < table->CountColumns(); ++i) {
        if (std::string(table->ColumnAt(i)->fIdentifier.Buffer()) == "AssetChanges")
            marks = i;
    }
    ASSERT_GE(marks, 0);
    ASSERT_EQ(table->PreparedRowCount(), 4);
    // The document's own row never has a mark.
    const auto marked = [&](int row) {
        const auto* cell = static_cast<PF_StaticPicture*>(table->ColumnAt(marks)->WidgetAt(row));
        const auto* document = static_cast<PF_StaticPicture*>(table->ColumnAt(marks)->WidgetAt(0));
        return cell->ShownImage() != document->ShownImage();
    };
    const PF_Rect frame = table->LayerFrame();
    const auto press = [&](int row, unsigned int modifiers) {
        const PF_Rect column = table->RectForColumnAtIndex(marks);
        const PF_Rect cells = table->RectForRow(row);
        ASSERT_LT(column.right, frame.right - frame.left);
        const PF_Point where(frame.left + (column.left + column.right) / 2, frame.top + (cells.top + cells.bottom) / 2);
        Advance(1.0);
        fWindow->OnMouseDown(where, 1, modifiers, nullptr);
        fWindow->OnMouseUp(where, 1, modifiers, nullptr);
        table->Redraw();
    };
    ASSERT_TRUE(marked(1) && marked(2) && marked(3));
    press(2, 0);
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(2)) << "the clicked file's mark goes";
    EXPECT_TRUE(marked(3));
    press(2, PF_ModifierKeys::kOption);
    EXPECT_FALSE(marked(1) || marked(2) || marked(3)) << "an Option-click takes every mark of the document";
}

// A media file that an open document uses is the user's own file, not library
// content: it can be shown where it lies and opened, and the preview gives its path.
TEST_F(LibraryPanelTest, AMediaFileOfAnOpenDocumentCanBeShownAndOpenedWhereItLies)
{
    const std::string picture = At("media/tree.png");
    Touch(picture, "x");
    ZavoDoc walk;
    walk.SetName("Walk");
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(picture.c_str());
    walk.AddLayer(layer);
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    View().TabView()->ActivateTab(1);
    ASSERT_EQ(View().OpenDocItems()[0]->ChildList()->size(), 1u);
    LibraryItem* media = View().OpenDocItems()[0]->ChildList()->front().get();
    PF_Menu* menu = fPanel->ContextMenuForItem(View().OpenDocsTable(), media, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kShowInFileManager));
    EXPECT_TRUE(menu->ContainsItem(LibraryDockingView::kOpenWithDefaultApp));
    EXPECT_FALSE(menu->ContainsItem(LibraryDockingView::kDuplicate)) << "only the library's own files";
    fPanel->Preview()->UpdateDisplay(media, true);
    EXPECT_EQ(std::string(fPanel->Preview()->PathText().Buffer()), picture);
}

TEST_F(LibraryPanelTest, TheAssetChangesColumnOfAChangedAssetHasItsToolTip)
{
    Touch(At("media/tex.png"), "x");
    ZavoDoc doc;
    doc.SetName("Walk");
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(At("media/tex.png").c_str());
    doc.AddLayer(layer);
    MakePanel();
    fPanel->DocumentAdded(&doc, 100.0);  // opened long before the file was written
    PF_Table* table = View().OpenDocsTable();
    EXPECT_TRUE(fPanel->DisplaysTooltipsForCells(table));
    EXPECT_FALSE(fPanel->DisplaysTooltipsForCells(View().Table()));
    LibraryItem* document = View().OpenDocItems()[0].get();
    ASSERT_TRUE(document->ChildList() && document->ChildList()->size() == 1u);
    LibraryItem* asset = (*document->ChildList())[0].get();
    const std::string tip =
        "Asset has been modified since its last review or since the project was opened. Click the indicator to "
        "accept as reviewed.";
    const auto column = [&](const char* id) {
        for (int i = 0; i < table->CountColumns(); ++i) {
            if (table->ColumnAt(i)->fIdentifier == id)
                return table->ColumnAt(i);
        }
        return static_cast<PF_TableColumn*>(nullptr);
    };
    ASSERT_NE(column("AssetChanges"), nullptr);
    const struct {
        const char* name;
        PF_Table* table;
        LibraryItem* entry;
        PF_TableColumn* column;
        int64_t reviewed;
        bool told;
    } kCases[] = {
        {"a changed asset", table, asset, column("AssetChanges"), 0, true},
        {"its name", table, asset, column("Name"), 0, false},
        {"the document", table, document, column("AssetChanges"), 0, false},
        {"a reviewed change", table, asset, column("AssetChanges"), asset->fModTime, false},
        {"the library table", View().Table(), asset, column("AssetChanges"), 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        asset->fCheckedTime = c.reviewed;
        PF_String text("before");
        fPanel->ToolTipForItem(c.table, c.entry, c.column, text);
        EXPECT_EQ(std::string(text.Buffer()), c.told ? tip : "before");
    }
    fPanel->DocumentRemoved(&doc);
}

// The open documents' tab follows its documents in place: an edit relists
// the current document's media without closing its row or losing the
// selection or an acknowledged change, a save under a name renames the entry
// and the preview, and a relinked file keeps its entry.
TEST_F(LibraryPanelTest, OpenDocumentEntriesFollowEditsSavesAndRelinksInPlace)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        Touch(At(std::string("media/") + name), "x");
    ZavoDoc walk;
    walk.SetName("Untitled");
    const auto use = [&](const char* name) {
        auto* layer = new MeshLayer;
        layer->fHsvImagePath = PF_Path(At(std::string("media/") + name).c_str());
        walk.AddLayer(layer);
    };
    use("a.png");
    MakePanel();
    fPanel->SetDoc(&walk, false);
    fPanel->DocumentAdded(&walk, 100.0);
    View().TabView()->ActivateTab(1);
    PF_Table* table = View().OpenDocsTable();
    LibraryItem* document = View().OpenDocItems()[0].get();
    table->ExpandItem(document, true, false);
    table->SelectItem(document, false, false);
    fPanel->SelectionChanged(table, false);
    ASSERT_EQ(table->CountVisibleRows(), 2);
    (*document->ChildList())[0]->fCheckedTime = 5000000000;
    const auto media = [&] {
        std::vector<std::string> paths;
        for (const auto& asset : *document->ChildList())
            paths.emplace_back(asset->fPath.Buffer());
        return paths;
    };

    use("b.png");
    PF_Message edited(ZavoMessageId::kDocumentEdited);
    View().HandleMessage(&edited);
    ASSERT_EQ(View().OpenDocItems()[0].get(), document) << "the entry stays";
    EXPECT_EQ(media(), (std::vector<std::string>{At("media/a.png"), At("media/b.png")}));
    EXPECT_EQ((*document->ChildList())[0]->fCheckedTime, 5000000000) << "the acknowledged change stays";
    EXPECT_EQ(table->CountVisibleRows(), 3) << "the document's row stays open";
    EXPECT_EQ(fPanel->SelectedItem(), document);

    Touch(At("docs/Walk.zavo"));
    walk.SetPath(At("docs/Walk.zavo").c_str());
    walk.SetName("Walk");
    PF_Message retitled(AppNotice::kTitleChanged);
    retitled.SetPtr("ZavoDoc", &walk);
    View().HandleMessage(&retitled);
    EXPECT_EQ(std::string(document->fPath.Buffer()), At("docs/Walk.zavo"));
    EXPECT_EQ(std::string(fPanel->Preview()->NameText().Buffer()), "Walk") << "the selected entry's preview follows";

    LibraryItem* relinked = (*document->ChildList())[0].get();
    const auto move = [&](const std::string& from, const std::string& to) {
        PF_Message moved(ZavoMessageId::kMediaPathChanged);
        moved.SetPtr("ZavoDoc", &walk);
        moved.Set("OriginalPath", from.c_str());
        moved.Set("NewPath", to.c_str());
        View().HandleMessage(&moved);
    };
    move(At("media/a.png"), At("media/c.png"));
    EXPECT_EQ(media(), (std::vector<std::string>{At("media/c.png"), At("media/b.png")}));
    EXPECT_EQ((*document->ChildList())[0].get(), relinked) << "a relinked file keeps its entry";
    move(At("media/b.png"), "");
    EXPECT_EQ(media(), std::vector<std::string>{At("media/c.png")});
    move("", At("media/a.png"));
    EXPECT_EQ(media(), (std::vector<std::string>{At("media/c.png"), At("media/a.png")}));
    EXPECT_EQ(table->CountVisibleRows(), 3);
}

// A file relinked onto another that the document lists already is listed
// twice until the next edit; the edit lists it once, and the first of the two
// entries, the one the user saw first, gives its acknowledged change.
TEST_F(LibraryPanelTest, AnEditKeepsTheAcknowledgedChangeOfTheFirstEntryOfAFileListedTwice)
{
    for (const char* name : {"a.png", "b.png"})
        Touch(At(std::string("media/") + name), "x");
    ZavoDoc walk;
    walk.SetName("Walk");
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(At("media/a.png").c_str());
    walk.AddLayer(layer);
    MakePanel();
    fPanel->SetDoc(&walk, false);
    fPanel->DocumentAdded(&walk, 100.0);  // opened long before the files were written
    LibraryItem* document = View().OpenDocItems()[0].get();
    PF_Message added(ZavoMessageId::kMediaPathChanged);
    added.SetPtr("ZavoDoc", &walk);
    added.Set("OriginalPath", "");
    added.Set("NewPath", At("media/b.png").c_str());
    View().HandleMessage(&added);
    PF_Message relinked(ZavoMessageId::kMediaPathChanged);
    relinked.SetPtr("ZavoDoc", &walk);
    relinked.Set("OriginalPath", At("media/b.png").c_str());
    relinked.Set("NewPath", At("media/a.png").c_str());
    View().HandleMessage(&relinked);
    ASSERT_EQ(document->ChildList()->size(), 2u);
    (*document->ChildList())[0]->fCheckedTime = 5000000000;  // acknowledged; the second entry is not

    PF_Message edited(ZavoMessageId::kDocumentEdited);
    View().HandleMessage(&edited);
    ASSERT_EQ(document->ChildList()->size(), 1u);
    EXPECT_FALSE(AssetModifiedControl::ShowsChange((*document->ChildList())[0].get()));
}

// Beside its layers' media an open document lists the action files it takes
// actions from, so a change to one of them is marked too.
TEST_F(LibraryPanelTest, AnOpenDocumentListsTheActionFilesItTakesActionsFrom)
{
    Touch(At("media/a.png"), "x");
    Touch(At("media/wave.zavoaction"), "x");
    ZavoDoc walk;
    walk.SetName("Walk");
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(At("media/a.png").c_str());
    walk.AddLayer(layer);
    ActionExternalRef wave;
    wave.fActionName = "Wave";
    wave.fActionFile = PF_Path(At("media/wave.zavoaction").c_str());
    walk.fActionRefs.push_back(wave);
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    std::vector<std::string> media;
    for (const auto& asset : *View().OpenDocItems()[0]->ChildList())
        media.emplace_back(asset->fPath.Buffer());
    EXPECT_EQ(media, (std::vector<std::string>{At("media/a.png"), At("media/wave.zavoaction")}));
}

// An open document lists the media files that are there and of a kind the
// library shows: one that is missing, or a file of no such kind, has no row.
TEST_F(LibraryPanelTest, AnOpenDocumentListsOnlyItsMediaFilesThatAreThere)
{
    Touch(At("media/a.png"), "x");
    Touch(At("media/b.wav"), "x");
    Touch(At("media/notes.txt"), "x");
    ZavoDoc walk;
    walk.SetName("Walk");
    for (const char* name : {"a.png", "gone.png", "notes.txt", "b.wav"}) {
        auto* layer = new MeshLayer;
        layer->fHsvImagePath = PF_Path(At(std::string("media/") + name).c_str());
        walk.AddLayer(layer);
    }
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    ASSERT_EQ(View().OpenDocItems().size(), 1u);
    std::vector<std::string> media;
    for (const auto& asset : *View().OpenDocItems()[0]->ChildList())
        media.emplace_back(asset->fPath.Buffer());
    EXPECT_EQ(media, (std::vector<std::string>{At("media/a.png"), At("media/b.wav")}));
    PF_Table* table = View().OpenDocsTable();
    table->ExpandItem(View().OpenDocItems()[0].get(), true, false);
    EXPECT_EQ(table->CountVisibleRows(), 3);
}

// With large thumbnails an open document's row is as tall as the rows of its
// media, so its picture at that size fits; folders of the library table alone
// keep one line.
TEST_F(LibraryPanelTest, AnOpenDocumentsRowIsAsTallAsItsMediaRows)
{
    Touch(At("media/a.png"), "x");
    ZavoDoc walk;
    walk.SetName("Untitled");
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(At("media/a.png").c_str());
    walk.AddLayer(layer);
    MakePanel();
    fPanel->DocumentAdded(&walk, 100.0);
    View().TabView()->ActivateTab(1);
    View().SetThumbnailSize(64);
    PF_Table* table = View().OpenDocsTable();
    LibraryItem* document = View().OpenDocItems()[0].get();
    table->ExpandItem(document, true, false);
    ASSERT_EQ(table->CountVisibleRows(), 2);
    const auto height = [&](int row) { return table->RectForRow(row).bottom - table->RectForRow(row).top + 1; };
    EXPECT_EQ(height(0), height(1));
    EXPECT_GE(height(0), 64);
}

TEST_F(LibraryPanelTest, TheLibraryPageKeepsItsSelectionWhileTheOpenDocumentsTabIsShown)
{
    MakePanel();
    PF_Table* table = View().Table();
    ASSERT_GT(table->CountVisibleRows(), 0);
    auto* entry = static_cast<LibraryItem*>(table->VisibleRowAt(0)->fObject);
    auto selected = [&] {
        for (int i = 0; i < table->CountVisibleRows(); ++i) {
            if (table->VisibleRowAt(i)->fObject == entry)
                return table->IsSelected(table->VisibleRowAt(i));
        }
        return false;
    };
    Select(entry);
    ASSERT_TRUE(selected());
    PF_TabView* tabs = View().TabView();
    const PF_Rect strip = tabs->LayerFrame();
    auto pressTab = [&](int x) {
        const PF_Point where(strip.left + x, strip.top + 4);
        fWindow->OnMouseDown(where, 1, 0, nullptr);
        fWindow->OnMouseUp(where, 1, 0, nullptr);
    };
    pressTab(8 + tabs->TabWidth(0) - 2 + 5);
    ASSERT_EQ(tabs->ActiveTab(), 1);
    const PF_View* libraryPage = tabs->ContentView(0);
    EXPECT_EQ(libraryPage->Parent(), tabs);
    EXPECT_EQ(libraryPage->Frame().left, 10000);
    pressTab(12);
    ASSERT_EQ(tabs->ActiveTab(), 0);
    EXPECT_TRUE(selected()) << "the page was parked, not taken out of the window";
    EXPECT_EQ(fPanel->SelectedItem(), entry) << "the preview follows it again";
}

// The selected row keeps its place on the screen while the rows grow and shrink,
// also when the bottom edge cuts it.
TEST_F(LibraryPanelTest, TheSelectedRowStaysInPlaceAsTheThumbnailSizeChanges)
{
    for (int i = 0; i < 40; ++i)
        Touch(UserLibrary() + "/Step " + std::to_string(10 + i) + ".wav");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    table->_UpdateDisplayGeometry();
    LibraryItem* chosen = Entry(UserLibrary() + "/Step 30.wav");
    ASSERT_NE(chosen, nullptr);
    table->SelectItem(chosen, false, false);
    const int row = table->RowForItem(chosen);
    table->_ScrollRowIntoView(row, false);
    const int top = table->RectForRow(row).top;
    for (int size : {64, 16}) {
        SCOPED_TRACE(size);
        View().SetThumbnailSize(size);
        EXPECT_EQ(table->RectForRow(row).top, top);
    }
}

// Folder rows keep one line's height while file rows grow: without a
// selection the middle row of those shown keeps its place, and a selected
// row cut by the top edge comes into view whole.
TEST_F(LibraryPanelTest, TheRowKeptInPlaceAmongFoldersAndFilesIsTheOneTheUserSees)
{
    for (int i = 0; i < 30; ++i) {
        fs::create_directories(UserLibrary() + "/A " + std::to_string(10 + i));
        Touch(UserLibrary() + "/B " + std::to_string(10 + i) + ".wav");
    }
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    PF_Slider* slider = View().ThumbnailSizeSlider();
    const auto slideTo = [&](int size) {
        slider->SetValue(size, false, false);
        slider->OnMouseUp(PF_Point(0, 0), 1, 0, nullptr);
    };
    slideTo(64);
    table->_UpdateDisplayGeometry();
    PF_ScrollBar* bar = table->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    const PF_Rect area = table->RowsArea();
    const auto scrollToTop = [&](int row, int cut) {
        bar->SetValue(bar->Value() + table->RectForRow(row).top - area.top + cut, false, true);
    };
    const int firstFile = table->RowForItem(Entry(UserLibrary() + "/B 10.wav"));
    ASSERT_EQ(firstFile, 30);
    scrollToTop(firstFile + 5, 0);
    PF_Rect hit;
    const int first = table->RowAtPoint(PF_Point(area.left, area.top), hit);
    const int last = table->RowAtPoint(PF_Point(area.left, area.bottom), hit);
    ASSERT_GE(first, firstFile);
    ASSERT_GT(last, first);
    const int middle = first + (last - first) / 2;
    const int top = table->RectForRow(middle).top;
    slideTo(16);
    EXPECT_EQ(table->RectForRow(middle).top, top) << "the middle row of those shown stays";

    slideTo(64);
    table->_UpdateDisplayGeometry();
    table->SelectItem(Entry(UserLibrary() + "/B 20.wav"), false, false);
    const int selected = table->RowForItem(Entry(UserLibrary() + "/B 20.wav"));
    scrollToTop(selected, 10);
    ASSERT_EQ(table->RectForRow(selected).top, area.top - 10);
    slideTo(128);
    EXPECT_EQ(table->RectForRow(selected).top, area.top) << "the selected row shows whole";

    // A row grown taller than the table keeps its top where it was.
    MakePanel({}, 400, 300);
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    table = View().Table();
    slider = View().ThumbnailSizeSlider();
    slideTo(64);
    table->_UpdateDisplayGeometry();
    const PF_Rect low = table->RowsArea();
    LibraryItem* tall = Entry(UserLibrary() + "/B 20.wav");
    table->SelectItem(tall, false, false);
    bar = table->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    bar->SetValue(bar->Value() + table->RectForRow(table->RowForItem(tall)).top - low.top - 4, false, true);
    const int kept = table->RectForRow(table->RowForItem(tall)).top;
    ASSERT_EQ(kept, low.top + 4);
    slideTo(128);
    const PF_Rect grown = table->RectForRow(table->RowForItem(tall));
    ASSERT_GT(grown.bottom - grown.top, low.bottom - low.top);
    EXPECT_EQ(grown.top, kept);
}

// A linked file is listed as the link; a search result may have a listed twin
// in the tree. Either goes from the table, the tree and the results, and its
// row never outlives it.
TEST_F(LibraryPanelTest, AnEntryIsTrashedWhereverItIsListedAndLeavesNoRowBehind)
{
    fs::create_directories(At("data"));
    Touch(At("elsewhere/far.zavostyle"));
    fs::create_symlink(At("elsewhere/far.zavostyle"), UserLibrary() + "/link.zavostyle");
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_EQ(ShownNames(), (std::vector<std::string> {"link.zavostyle", "Walk.zavo"}));
    Select(static_cast<LibraryItem*>(View().Table()->VisibleRowAt(0)->fObject));
    Answer(PF_ModalAnswer::Button("alert", 1));
    fPanel->MoveToTrash();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert says it could not be removed";
    EXPECT_TRUE(fs::is_symlink(At("data/Trash/files/link.zavostyle")));
    EXPECT_TRUE(fs::exists(At("elsewhere/far.zavostyle"))) << "the file it led to stays";
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
    ASSERT_EQ(Entry(UserLibrary())->ChildList()->size(), 1u) << "gone from the tree too";

    View().SearchField()->SetValue("walk", false, false);
    View().SearchFieldChanged(true);
    WaitForSearchResults();
    ASSERT_EQ(View().Table()->CountVisibleRows(), 1);
    Select(static_cast<LibraryItem*>(View().Table()->VisibleRowAt(0)->fObject));
    Answer(PF_ModalAnswer::Button("alert", 1));
    fPanel->MoveToTrash();
    EXPECT_TRUE(fs::exists(At("data/Trash/files/Walk.zavo")));
    EXPECT_EQ(View().Table()->CountVisibleRows(), 0);
    EXPECT_TRUE(View().SearchResults().empty());
    EXPECT_TRUE(Entry(UserLibrary())->ChildList()->empty());
}

// The places inside a folder moved to the Trash leave the history, and the
// forward arrow shows that no place is left ahead.
TEST_F(LibraryPanelTest, AFolderMovedToTheTrashEndsTheWayForwardIntoIt)
{
    fs::create_directories(At("data"));
    fs::create_directories(UserLibrary() + "/Walk");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    View().EnterFolder(Listed(UserLibrary() + "/Walk"));
    WaitForListings();
    View().PressBackForward(0, 0.1);
    ASSERT_TRUE(View().BackForwardButton()->fSegmentEnabled[1]);
    Select(Entry(UserLibrary() + "/Walk"));
    Answer(PF_ModalAnswer::Button("alert", 1));
    fPanel->MoveToTrash();
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk"));
    EXPECT_FALSE(View().BackForwardButton()->fSegmentEnabled[1]);
}

// The history holds places by path: a renamed folder takes the places at and
// inside it along, so going forward into it shows it instead of the roots.
TEST_F(LibraryPanelTest, TheHistoryFollowsARenamedFolder)
{
    Touch(UserLibrary() + "/Props/Set/a.zavo");
    MakePanel();
    EnterUserFolders({"/Props", "/Props/Set"});
    View().PressBackForward(0, 0.1);
    View().PressBackForward(0, 0.1);
    ASSERT_TRUE(fPanel->RenameItem(Entry(UserLibrary() + "/Props"), "Sets", false));
    View().PressBackForward(1, 0.1);
    WaitForListings();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Set"});
    View().PressBackForward(1, 0.1);
    WaitForListings();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"a.zavo"});
}

// The kernel's watch follows a renamed folder: under the old names it would
// report changes to paths the tree has no more.
TEST_F(LibraryPanelTest, ARenamedFolderIsWatchedUnderItsNewName)
{
    Touch(UserLibrary() + "/Props/Set/a.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_NE(Listed(UserLibrary() + "/Props/Set"), nullptr);
    ASSERT_TRUE(fPanel->RenameItem(Listed(UserLibrary() + "/Props"), "Sets", false));
    const std::set<std::string>& watched = Model().WatchedFolders();
    for (const char* folder : {"/Props", "/Props/Set"})
        EXPECT_EQ(watched.count(UserLibrary() + folder), 0u) << folder;
    for (const char* folder : {"/Sets", "/Sets/Set"})
        EXPECT_EQ(watched.count(UserLibrary() + folder), 1u) << folder;
}

// A folder the Trash cannot take stays where it is when the user skips it or
// cancels: it and the listed folders inside it are still watched.
TEST_F(LibraryPanelTest, AFolderTheTrashCouldNotTakeIsStillWatched)
{
    const struct {
        const char* answer;
        int button;
    } kCases[] = {{"Skip Item", 0}, {"Cancel", 2}};
    Touch(UserLibrary() + "/Props/Set/a.zavo");
    Touch(At("data/Trash"), "a file in the Trash folder's place");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_NE(Listed(UserLibrary() + "/Props/Set"), nullptr);
    for (const auto& entry : kCases) {
        Select(Entry(UserLibrary() + "/Props"));
        Answer(PF_ModalAnswer::Button("alert", 1));
        Answer(PF_ModalAnswer::Button("alert", entry.button));
        fPanel->MoveToTrash();
        ASSERT_TRUE(fs::exists(UserLibrary() + "/Props/Set/a.zavo")) << entry.answer;
        for (const char* folder : {"/Props", "/Props/Set"})
            EXPECT_EQ(Model().WatchedFolders().count(UserLibrary() + folder), 1u) << entry.answer << " " << folder;
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "every question asked was the one expected";
}

// Open folders are kept by path: a renamed one stays open, with the open
// folders inside it, and one made again under its old name opens closed.
TEST_F(LibraryPanelTest, ARenamedOpenFolderStaysOpenWhenTheLibraryIsListedAgain)
{
    Touch(UserLibrary() + "/Props/Set/a.zavo");
    MakePanel();
    PF_Table* table = View().Table();
    table->ExpandItem(Listed(UserLibrary()), true, false);
    table->ExpandItem(Listed(UserLibrary() + "/Props"), true, false);
    table->ExpandItem(Listed(UserLibrary() + "/Props/Set"), true, false);
    WaitForListings();
    ASSERT_TRUE(fPanel->RenameItem(Entry(UserLibrary() + "/Props"), "Sets", false));
    Touch(UserLibrary() + "/Props/b.zavo");
    View().RefreshDir(Entry(UserLibrary()));
    WaitForListings();
    EXPECT_NE(table->RowForItem(Entry(UserLibrary() + "/Sets/Set/a.zavo")), -1) << "open as before";
    EXPECT_EQ(fPanel->DisclosedPaths().count(UserLibrary() + "/Props"), 0u);
    EXPECT_EQ(table->RowForItem(Entry(UserLibrary() + "/Props/b.zavo")), -1) << "the new folder stays closed";
}

// A document in a folder of its own name whose converted file took another
// name (its own was taken) takes the folder along as a rename does; the
// original must still go, not stay behind in the renamed folder.
TEST_F(LibraryPanelTest, AConvertedDocumentWhoseFolderFollowsItsNewNameLeavesNoOriginal)
{
    fs::create_directories(UserLibrary() + "/Props/Walk");
    {
        ZavoDoc old;
        old.AddLayer(new MeshLayer);
        ASSERT_EQ(old.Save((UserLibrary() + "/Props/Walk/Walk.orvia").c_str(),
                           PF_DocumentFormat::TypeForExtension("orvia"), "", false, nullptr, 0, false, false),
                  0);
    }
    Touch(UserLibrary() + "/Props/Walk/Walk.zavo", "another document");
    MakePanel();
    for (const char* folder : {"", "/Props", "/Props/Walk"}) {
        View().EnterFolder(Entry(UserLibrary() + folder));
        WaitForListings();
    }
    Select(Entry(UserLibrary() + "/Props/Walk/Walk.orvia"));
    fApp->fPrefs.Set("Library_ConfirmConvertFormat", false);
    ASSERT_TRUE(fPanel->ConvertToCurrentFormat());
    for (int i = 0; i < 1000 && fPanel->IsImporting(); ++i) {
        QCoreApplication::processEvents();
        PF_CrossThreadMessages::Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(fPanel->IsImporting());
    std::vector<std::string> files;
    for (const auto& file : fs::recursive_directory_iterator(UserLibrary() + "/Props"))
        if (file.is_regular_file())
            files.push_back(file.path().string().substr(UserLibrary().size()));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string> {"/Props/Walk_1/Walk.zavo", "/Props/Walk_1/Walk_1.zavo"}));
    EXPECT_EQ(ReadText(UserLibrary() + "/Props/Walk_1/Walk.zavo"), "another document");
    const LibraryItem* converted = Entry(UserLibrary() + "/Props/Walk_1/Walk_1.zavo");
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->fType, LibraryItem::LIBITEM_COMPRESSED_DOCUMENT) << "the kind of the file where it lies now";
}

// A pipe or a folder under a library file's name is listed like the file, and
// showing it (its row's cells, its picture, the preview, its menu) reads
// nothing that could wait for a writer, so the window never stops.
TEST_F(LibraryPanelTest, PipesAndFoldersUnderFileNamesAreShownWithoutReadingThem)
{
    const std::vector<std::string> names {"Pipe.zavo", "Pipe.png", "Pipe.wav", "Pipe.zavostyle", "Dir.zavo"};
    for (const std::string& name : names) {
        const std::string path = UserLibrary() + "/" + name;
        ASSERT_EQ(name == "Dir.zavo" ? mkdir(path.c_str(), 0700) : mkfifo(path.c_str(), 0600), 0) << name;
    }
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    int listed = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        LibraryItem* entry = Entry(UserLibrary() + "/" + name);
        if (!entry)
            continue;  // not listed at all is as good
        ++listed;
        for (const char* column : {"Name", "Kind", "DateModified", "AssetChanges"})
            fPanel->ObjectValueForColumnItem(table, table->ColumnWithID(column), entry);
        Select(entry);
        fPanel->ContextMenuForItem(table, entry, nullptr);
        WaitForListings();
        EXPECT_FALSE(fPanel->ReadsThumbnails()) << "no picture waits to be read";
    }
    EXPECT_GT(listed, 0) << "the names are listed";
    Select(nullptr);
}

// Another program adds a file beside the folder shown: its parent is listed
// again, and the folder stays shown with the places before and after it.
TEST_F(LibraryPanelTest, ListingTheParentAgainKeepsTheFolderShownAndDropsOnlyPlacesThatWent)
{
    fs::create_directories(UserLibrary() + "/Walk/Run");
    fs::create_directories(UserLibrary() + "/Walk/Jump");
    Touch(UserLibrary() + "/Walk/a.zavo");
    MakePanel();
    EnterUserFolders({"/Walk", "/Walk/Run"});
    View().PressBackForward(0, 0.1);
    ASSERT_EQ(ShownNames(), (std::vector<std::string> {"a.zavo", "Jump", "Run"}));

    Touch(UserLibrary() + "/new.zavo");
    View().RefreshDir(Entry(UserLibrary()));
    WaitForListings();
    EXPECT_EQ(Model().History().size(), 4u);
    EXPECT_EQ(Model().HistoryIndex(), 2);
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"a.zavo", "Jump", "Run"}));
    PF_Menu* menu = View().LocationMenu();
    EXPECT_EQ(std::string(menu->ItemAt(menu->CountItems() - 1)->fText.Buffer()), "Walk");
    EXPECT_TRUE(View().BackForwardButton()->fSegmentEnabled[1]) << "Run is still ahead";

    fs::remove(UserLibrary() + "/Walk/Run");
    fs::remove_all(UserLibrary() + "/Walk");
    View().RefreshDir(Entry(UserLibrary()));
    WaitForListings();
    ASSERT_EQ(Model().History().size(), 2u) << "the places that went from the disk left";
    EXPECT_EQ(Model().HistoryIndex(), 1);
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"new.zavo"}));
    EXPECT_EQ(std::string(menu->ItemAt(menu->CountItems() - 1)->fText.Buffer()), "Content Folder Library");
}

// The folder shown goes from the disk while a place the user went to after it
// lies ahead: the folder before it is shown, as Back would show it, and the
// place ahead stays ahead.
TEST_F(LibraryPanelTest, AShownFolderThatWentGivesWayToThePlaceBeforeIt)
{
    fs::create_directories(UserLibrary() + "/Walk/Run");
    Touch(UserLibrary() + "/Walk/a.zavo");
    MakePanel();
    EnterUserFolders({"/Walk", "/Walk/Run"});
    PF_Menu* menu = View().LocationMenu();
    int library = 0;
    while (library < menu->CountItems() && menu->ItemAt(library)->fCommand != LibraryContentView::kLocation)
        ++library;
    View().ChooseLocation(library);  // "Library", the top
    View().PressBackForward(0, 0.1);
    ASSERT_EQ(Model().HistoryIndex(), 3) << "back in Run, the library top ahead";

    fs::remove(UserLibrary() + "/Walk/Run");
    View().RefreshDir(Entry(UserLibrary() + "/Walk"));
    WaitForListings();
    ASSERT_EQ(Model().History().size(), 4u) << "only Run left";
    EXPECT_EQ(Model().HistoryIndex(), 2);
    EXPECT_EQ(ShownNames(), (std::vector<std::string> {"a.zavo"}));
    EXPECT_EQ(std::string(menu->ItemAt(menu->CountItems() - 1)->fText.Buffer()), "Walk");
    EXPECT_TRUE(View().BackForwardButton()->fSegmentEnabled[0]);
    EXPECT_TRUE(View().BackForwardButton()->fSegmentEnabled[1]) << "the library top is still ahead";
}

// A document whose picture is named by a folder (its file replaced, say) lists
// the folder among its media as a row that does not open: nothing in this
// table would ever list it, and its row would wait for that listing for good.
TEST_F(LibraryPanelTest, AMediaFolderOfAnOpenDocumentIsARowThatDoesNotOpen)
{
    const std::string folder = At("frames.png");
    Touch(folder + "/a.png");
    ZavoDoc doc;
    auto* image = new ImageLayer();
    image->SetSourceImage(folder.c_str());
    doc.AddLayer(image);
    MakePanel();
    fPanel->DocumentAdded(&doc, 100.0);
    LibraryItem* entry = View().OpenDocItems()[0].get();
    ASSERT_EQ(entry->ChildList()->size(), 1u);
    LibraryItem* media = entry->ChildList()->front().get();
    PF_Table* table = View().OpenDocsTable();
    table->ExpandItem(entry, true, false);
    ASSERT_EQ(table->CountVisibleRows(), 2);
    EXPECT_TRUE(fPanel->IsItemExpandable(table, entry));
    EXPECT_FALSE(fPanel->IsItemExpandable(table, media));
    table->ExpandItem(media, true, false);
    WaitForListings();
    EXPECT_EQ(table->CountVisibleRows(), 2);
    EXPECT_FALSE(media->fRefreshing) << "no listing was asked for";
}

// The media file selected on the open-documents page stays selected and
// previewed while the document is edited, and its preview follows a relink.
TEST_F(LibraryPanelTest, ASelectedMediaFileStaysSelectedThroughEditsAndItsPreviewFollowsARelink)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        Touch(At(std::string("media/") + name), "x");
    ZavoDoc walk;
    walk.SetName("Walk");
    for (const char* name : {"a.png", "b.png"}) {
        auto* layer = new MeshLayer;
        layer->fHsvImagePath = PF_Path(At(std::string("media/") + name).c_str());
        walk.AddLayer(layer);
    }
    MakePanel();
    fPanel->SetDoc(&walk, false);
    fPanel->DocumentAdded(&walk, 100.0);
    View().TabView()->ActivateTab(1);
    PF_Table* table = View().OpenDocsTable();
    LibraryItem* document = View().OpenDocItems()[0].get();
    table->ExpandItem(document, true, false);
    table->SelectItem((*document->ChildList())[1].get(), false, false);
    ASSERT_EQ(std::string(fPanel->Preview()->NameText().Buffer()), "b.png");
    const auto selectedPath = [&] {
        const LibraryItem* selected = fPanel->SelectedItem();
        return std::string(selected ? selected->fPath.Buffer() : "");
    };

    walk.AddLayer(new MeshLayer);
    PF_Message edited(ZavoMessageId::kDocumentEdited);
    View().HandleMessage(&edited);
    EXPECT_EQ(selectedPath(), At("media/b.png"));
    EXPECT_EQ(std::string(fPanel->Preview()->NameText().Buffer()), "b.png");

    PF_Message moved(ZavoMessageId::kMediaPathChanged);
    moved.SetPtr("ZavoDoc", &walk);
    moved.Set("OriginalPath", At("media/b.png").c_str());
    moved.Set("NewPath", At("media/c.png").c_str());
    View().HandleMessage(&moved);
    EXPECT_EQ(selectedPath(), At("media/c.png"));
    EXPECT_EQ(std::string(fPanel->Preview()->NameText().Buffer()), "c.png");
    EXPECT_EQ(std::string(fPanel->Preview()->PathText().Buffer()), At("media/c.png"));
}

// Switching the factory content makes the roots anew: a place of the history
// that lies deeper than the new roots are listed is listed towards and shown
// when Back or the history pop-up returns to it, not the roots in its stead.
TEST_F(LibraryPanelTest, APlaceReturnedToAfterTheRootsWereMadeAnewIsShown)
{
    fs::create_directories(UserLibrary() + "/Walk/Run");
    Touch(UserLibrary() + "/Walk/Run/x.zavo");
    MakePanel();
    EnterUserFolders({"/Walk", "/Walk/Run"});
    const auto shownPlace = [&] {
        PF_Menu* menu = View().LocationMenu();
        return std::string(menu->ItemAt(menu->CountItems() - 1)->fText.Buffer());
    };

    fApp->fPrefs.Set("LibraryShowsFactoryContent", false);
    View().RebuildRoots();
    WaitForListings();
    View().PressBackForward(0, 0.1);
    WaitForListings();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"x.zavo"});
    EXPECT_EQ(shownPlace(), "Run");

    fApp->fPrefs.Set("LibraryShowsFactoryContent", true);
    View().RebuildRoots();
    WaitForListings();
    View().PressBackForward(0, 1.0);
    ASSERT_EQ(std::string(View().HistoryMenu()->ItemAt(1)->fText.Buffer()), "Walk");
    View().ChooseHistoryItem(LibraryContentView::kHistoryBack, 1);
    WaitForListings();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Run"});
    EXPECT_EQ(shownPlace(), "Walk");
}

// A double click on a file adds it to the current document, once, and on a
// folder opens it; without a current document the file goes nowhere.
TEST_F(LibraryPanelTest, ADoubleClickedFileGoesIntoTheCurrentDocumentAndAFolderOpens)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Props/Hat.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_Table* table = View().Table();
    const auto doubleClick = [&](const std::string& path) {
        PF_Rect row = table->RectForRow(table->RowForItem(Entry(path)));
        table->ViewToWnd(row);
        const PF_Point where(row.left + 40, (row.top + row.bottom) / 2);
        Advance(1.0);
        fWindow->OnMouseDown(where, 1, 0, nullptr);
        fWindow->OnMouseUp(where, 1, 0, nullptr);
        PF_Message second;
        second.Set("doubleclick", true);
        fWindow->OnMouseDown(where, 1, 0, &second);
        fWindow->OnMouseUp(where, 1, 0, &second);
    };
    const auto added = [&] {
        std::vector<std::string> paths;
        for (const auto& message : fApp->fMainWnd.fMessages) {
            if (message->fWhat == MainCommand::kFilesDropped)
                paths.emplace_back(message->GetString("paths1").Buffer());
        }
        return paths;
    };
    doubleClick(UserLibrary() + "/Walk.zavo");
    EXPECT_TRUE(added().empty()) << "no current document";
    ZavoDoc current;
    fPanel->SetDoc(&current, true);
    doubleClick(UserLibrary() + "/Walk.zavo");
    EXPECT_EQ(added(), std::vector<std::string>{UserLibrary() + "/Walk.zavo"});
    doubleClick(UserLibrary() + "/Props");
    WaitForListings();
    EXPECT_EQ(added().size(), 1u) << "a folder is not added";
    EXPECT_EQ(ShownNames(), std::vector<std::string>{"Hat.zavo"}) << "the folder is entered";
    fPanel->SetDoc(nullptr, false);
}

// The name of a file of your own is edited in place by a second click on the
// selected row's name, and the typed name renames the file on Return; a
// location's row and the factory content's rows are not edited.
TEST_F(LibraryPanelTest, ASecondClickOnTheNameEditsItOnlyWhereTheFileMayBeRenamed)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(FactoryLibrary() + "/Run.zavo");
    MakePanel();
    PF_Table* table = View().Table();
    table->ExpandItem(Listed(UserLibrary()), true, false);
    table->ExpandItem(Listed(FactoryLibrary()), true, false);
    WaitForListings();
    const auto clickName = [&](const std::string& path) {
        auto* cell = dynamic_cast<PF_StaticPicture*>(table->ColumnWithID("Name")->WidgetAt(table->RowForItem(Entry(path))));
        EXPECT_TRUE(cell && cell->TextField());
        if (!cell || !cell->TextField())
            return (PF_TextControl*)nullptr;
        const PF_Rect label = cell->TextField()->LayerFrame();
        const PF_Point where(label.left + 4, (label.top + label.bottom) / 2);
        for (int click = 0; click < 2; ++click) {
            Advance(1.0);
            fWindow->OnMouseDown(where, 1, 0, nullptr);
            fWindow->OnMouseUp(where, 1, 0, nullptr);
        }
        return cell->TextField();
    };
    for (const std::string& path : {UserLibrary(), FactoryLibrary() + "/Run.zavo"}) {
        SCOPED_TRACE(path);
        clickName(path);
        EXPECT_EQ(table->PendingEditControl(), nullptr);
    }
    PF_TextControl* field = clickName(UserLibrary() + "/Walk.zavo");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(table->PendingEditControl(), field);
    Advance(1.0);
    ASSERT_TRUE(field->HasFocus()) << "the name takes the keys after a pause";
    field->OnKeyDown('a', PF_Modifier::Command, 'a');
    for (const char letter : std::string("Stroll"))
        field->OnKeyDown(letter, 0, letter);
    field->OnKeyDown(PF_Key::Return, 0, 0);
    EXPECT_TRUE(fs::exists(UserLibrary() + "/Stroll.zavo")) << field->Value();
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk.zavo"));
}

// A column widened by dragging the edge of its header keeps that width in the
// preferences, and a new panel shows it so; the pencil column has no width to keep.
TEST_F(LibraryPanelTest, AColumnResizedByItsHeaderComesBackAtItsWidth)
{
    const auto dragEdge = [&](PF_Table* table, const char* id, int by) {
        PF_ColumnHeaderBar* header = table->HeaderBar();
        PF_TableColumn* column = table->ColumnWithID(id);
        int index = 0;
        while (table->ColumnAt(index) != column)
            ++index;
        const PF_Rect bar = header->LayerFrame();
        const PF_Point edge(bar.left + header->TabLeft(index) + column->fWidth, bar.top + header->TabHeight() / 2);
        fWindow->OnMouseDown(edge, 1, 0, nullptr);
        fWindow->OnMouseMove(PF_Point(edge.x + by, edge.y), 0, nullptr);
        fWindow->OnMouseUp(PF_Point(edge.x + by, edge.y), 1, 0, nullptr);
        return column->fWidth;
    };
    const struct {
        const char* id;
        const char* key;
        int by;
    } kCases[] = {
        {"Name", "Library_NameColumnWidth", -40},
        {"Kind", "Library_KindColumnWidth", -30},
        {"DateModified", "Library_DateModifiedColumnWidth", -20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        MakePanel({}, 600, 600);
        const int before = View().Table()->ColumnWithID(c.id)->fWidth;
        const int width = dragEdge(View().Table(), c.id, c.by);
        ASSERT_EQ(width, before + c.by);
        int stored = 0;
        ASSERT_TRUE(fApp->fPrefs.Get(c.key, &stored));
        EXPECT_EQ(stored, width);
        MakePanel({}, 600, 600);
        EXPECT_EQ(View().Table()->ColumnWithID(c.id)->fWidth, width);
        fApp->fPrefs.Remove(c.key);
    }
}

// A click on a column's header sorts the rows by it, a second click the other
// way round; the dates sort by the files' times, however they read as text.
TEST_F(LibraryPanelTest, AClickOnAHeaderSortsTheRowsByItsColumnAndAgainTheOtherWay)
{
    const struct {
        const char* name;
        time_t modified;
    } kFiles[] = {{"b.zavo", 1000000000}, {"C.zavo", 1300000000}, {"a.zavo", 1100000000}};
    for (const auto& file : kFiles) {
        const std::string path = UserLibrary() + "/" + file.name;
        Touch(path);
        const utimbuf times {file.modified, file.modified};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    PF_ColumnHeaderBar* header = View().Table()->HeaderBar();
    const auto clickHeader = [&](int index) {
        const PF_Rect bar = header->LayerFrame();
        const PF_Point where(bar.left + header->TabLeft(index) + 20, bar.top + header->TabHeight() / 2);
        Advance(1.0);
        fWindow->OnMouseDown(where, 1, 0, nullptr);
        fWindow->OnMouseUp(where, 1, 0, nullptr);
    };
    using Names = std::vector<std::string>;
    ASSERT_EQ(View().Table()->ColumnAt(2)->fIdentifier, PF_String("DateModified"));
    clickHeader(2);
    EXPECT_EQ(ShownNames(), (Names {"b.zavo", "a.zavo", "C.zavo"}));
    clickHeader(2);
    EXPECT_EQ(ShownNames(), (Names {"C.zavo", "a.zavo", "b.zavo"}));
    clickHeader(0);
    EXPECT_EQ(ShownNames(), (Names {"a.zavo", "b.zavo", "C.zavo"})) << "names in either letter case";
    clickHeader(0);
    EXPECT_EQ(ShownNames(), (Names {"C.zavo", "b.zavo", "a.zavo"}));
}

// An in-place rename sorts the rows a tenth of a second later, each time.
TEST_F(LibraryPanelTest, ARenamedRowTakesItsSortedPlaceATenthOfASecondLater)
{
    Touch(UserLibrary() + "/run.zavo");
    Touch(UserLibrary() + "/walk.zavo");
    MakePanel();
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    using Names = std::vector<std::string>;
    ASSERT_EQ(ShownNames(), (Names {"run.zavo", "walk.zavo"}));
    const auto rename = [&](const char* from, const char* to) {
        PF_Message typed;
        typed.Set(PF_StaticPicture::LabelKey.Buffer(), to);
        fPanel->SetObjectValueForColumnItem(View().Table(), View().Table()->ColumnWithID("Name"),
                                            Entry(UserLibrary() + "/" + from), &typed);
    };
    rename("walk.zavo", "amble");
    EXPECT_EQ(ShownNames(), (Names {"run.zavo", "amble.zavo"})) << "the row keeps its place while the name is read";
    Advance(0.125);
    EXPECT_EQ(ShownNames(), (Names {"amble.zavo", "run.zavo"}));
    rename("amble.zavo", "zigzag");
    Advance(0.125);
    EXPECT_EQ(ShownNames(), (Names {"run.zavo", "zigzag.zavo"}));
}

// A folder that changes on disk is listed again once its first change is five
// seconds old, on the program's own clock; a second change meanwhile adds no
// second listing.
TEST_F(LibraryPanelTest, AFolderChangedTwiceIsListedOnceFiveSecondsAfterItsFirstChange)
{
    const std::string walk = UserLibrary() + "/Walk";
    Touch(walk + "/a.zavo");
    PF_Wnd input;  // the window the notices of changes come through
    struct Restore {
        ~Restore() { PF_App::gInputDeviceWnd = nullptr; }
    } restore;
    PF_App::gInputDeviceWnd = &input;
    MakePanel();
    View().EnterFolder(Listed(walk));
    WaitForListings();
    ASSERT_EQ(Model().WatchedFolders().count(walk), 1u);
    struct Marker : PF_Handler {
        void HandleMessage(PF_Message*) override { ++fTold; }
        int fTold = 0;
    } marker;
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    notifier->AddWatcher(&marker, 1, nullptr, walk.c_str());
    const auto change = [&](const char* name) {
        marker.fTold = 0;
        Touch(walk + "/" + name);
        for (int i = 0; i < 3000 && marker.fTold == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            WaitForListings();
        }
        WaitForListings();
    };
    change("b.zavo");
    ASSERT_EQ(Model().ModifiedPathCount(), 1u);
    Advance(3.0);
    change("c.zavo");
    notifier->RemoveWatcher(&marker);
    using Names = std::vector<std::string>;
    Advance(1.5);
    WaitForListings();
    EXPECT_EQ(ShownNames(), (Names {"a.zavo"})) << "not yet five seconds after the first change";
    Advance(0.5);
    WaitForListings();
    EXPECT_EQ(ShownNames(), (Names {"a.zavo", "b.zavo", "c.zavo"}));
    EXPECT_EQ(Model().ModifiedPathCount(), 0u) << "both changes were listed at once";
    ASSERT_NE(View().PathModifiedTimer(), 0u);
    Advance(5.0);
    EXPECT_EQ(View().PathModifiedTimer(), 0u) << "the tick that finds no change waiting stops the timer";
}

// Docking or floating the panel stops a running search with the panel's other
// work: the search starts again in the new window and finds its matches, where
// the rows read before the move were told as no matches at all.
TEST_F(LibraryPanelTest, ASearchRunningWhileThePanelMovesFindsItsMatchesAfterwards)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(UserLibrary() + "/Run.zavo");
    MakePanel();
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    gHeldSearch = &Model();
    const auto moveWhileSearching = [&](const char* words, LibraryContentModel::ThreadStarter startAfterwards) {
        {
            struct Held {
                Held() { LibraryContentModel::SetSearchThreadStarter(HoldUntilCancelled); }
                ~Held() { LibraryContentModel::SetSearchThreadStarter(nullptr); }
            } held;
            View().SearchField()->SetValue(words, false, false);
            View().PressSearch();
            ASSERT_TRUE(Model().IsSearching());
            fHolder->RemoveChild(fPanel);  // as docking and floating move it
        }
        WaitForListings();
        LibraryContentModel::SetSearchThreadStarter(startAfterwards);
        fHolder->AddChild(fPanel);
        LibraryContentModel::SetSearchThreadStarter(nullptr);
        WaitForSearchResults();
    };
    moveWhileSearching("walk", nullptr);
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Walk.zavo"});
    EXPECT_STREQ(View().SearchStatusText()->Value().Buffer(), "Indexed matches found: 1");
    EXPECT_STREQ(View().SearchButton()->Label().Buffer(), "Search");
    EXPECT_FALSE(View().SearchSpinner()->IsRunning());

    // Without a thread for it in the new window the row says so, and a press searches.
    moveWhileSearching("run", RefuseThread);
    EXPECT_EQ(ShownNames(), std::vector<std::string> {});
    EXPECT_STREQ(View().SearchStatusText()->Value().Buffer(), "The search could not be started.");
    EXPECT_STREQ(View().SearchButton()->Label().Buffer(), "Search");
    EXPECT_FALSE(View().SearchSpinner()->IsRunning());
    View().PressSearch();
    WaitForSearchResults();
    EXPECT_EQ(ShownNames(), std::vector<std::string> {"Run.zavo"});
}
