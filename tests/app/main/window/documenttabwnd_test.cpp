// The document tabs: a tab for each open document, the notices its tabs and
// context menu post for the window to act on, the dirty marks that follow the
// documents, and the Window menu kept in the order of the tabs.
#include "documenttabwnd.h"

#include "bonelayer.h"
#include "desktoprequests.h"
#include "heldlayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "mainlayer.h"
#include "ctrlview.h"
#include "pf_contentview_qt.h"
#include "pf_deletionwatch.h"
#include "pf_dialog.h"
#include "pf_dockingview.h"
#include "pf_dockingwnd.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_tabbar.h"
#include "mesh3dlayer.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavowndlifecycletest.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The notices posted, as (code, document name).
class NoticeRecorder : public PF_Handler {
public:
    NoticeRecorder()
    {
        for (const int code : kCodes)
            PF_NotificationCenter::DefaultCenter()->AddObserver(this, code);
    }
    ~NoticeRecorder() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message* message) override
    {
        auto* doc = static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc"));
        fSeen.push_back(std::to_string(message->fWhat) + " " + (doc ? doc->Name().Buffer() : "?"));
    }
    static constexpr int kCodes[] = {AppNotice::kDocumentActivated,
                                     AppNotice::kDocumentClosed,
                                     MainCommand::kRequestSave,
                                     MainCommand::kRequestRevert,
                                     MainCommand::kRequestExportAnimation,
                                     MainCommand::kRequestExportAnimationAgain,
                                     MainCommand::kRequestQueueExport};
    std::vector<std::string> fSeen;
};

}  // namespace

class DocumentTabWndTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        OpenWindow();
    }
    void TearDown() override
    {
        fPanel.reset();
        fDocs.clear();
        ZavoWndLifeTest::TearDown();
    }
    // A panel of the window's, outside it, with documents the window does not hold.
    DocumentTabWnd& Panel(int documents)
    {
        fPanel = std::make_unique<DocumentTabWnd>(Window());
        for (int i = 0; i < documents; ++i) {
            fDocs.push_back(std::make_unique<ZavoDoc>());
            fDocs.back()->SetName(("doc" + std::to_string(i)).c_str());
            fPanel->AddDocument(fDocs.back().get());
        }
        return *fPanel;
    }
    // The window's own tabs for a new document, shown and floated.
    PF_DockingView* FloatedTabs()
    {
        Send(MainCommand::kFileNew);
        Send(MainCommand::kToggleDocumentTabs);
        if (!Window()->fDocumentTabWnd)
            return nullptr;
        auto* panel = dynamic_cast<PF_DockingView*>(Window()->fDocumentTabWnd->View());
        if (panel)
            panel->Float();
        return panel && panel->FloatingWindow() ? panel : nullptr;
    }
    static void Tell(DocumentTabWnd& panel, int what, int tab = -1)
    {
        PF_Message message(what);
        if (tab != -100)
            message.Set("tab", tab);
        panel.HandleMessage(&message);
    }
    static std::vector<std::string> Labels(const DocumentTabWnd& panel)
    {
        std::vector<std::string> labels;
        for (int i = 0; i < panel.TabBar()->TabCount(); ++i)
            labels.emplace_back(panel.TabBar()->TabLabel(i).Buffer());
        return labels;
    }
    // The Window menu's document entries, as (command - 21300) and text.
    std::vector<std::string> DocumentEntries() const
    {
        std::vector<std::string> entries;
        PF_Menu* menu = Layer()->fViewMenu;
        for (int i = 0; i < menu->CountItems(); ++i) {
            const PF_MenuItem* item = menu->ItemAt(i);
            if (item->fCommand >= 21300 && item->fCommand < 21348)
                entries.push_back(std::to_string(item->fCommand - 21300) + " " + item->fText.Buffer());
        }
        return entries;
    }
    std::unique_ptr<DocumentTabWnd> fPanel;
    std::vector<std::unique_ptr<ZavoDoc>> fDocs;
};

TEST_F(DocumentTabWndTest, TheSixtyFifthDocumentGetsNoTabAndNoDocumentGetsTwo)
{
    DocumentTabWnd& panel = Panel(65);
    EXPECT_EQ(panel.TabBar()->TabCount(), 64);
    EXPECT_EQ(panel.DocumentPosition(fDocs[64].get()), -1);
    panel.AddDocument(fDocs[3].get());
    EXPECT_EQ(panel.TabBar()->TabCount(), 64);
    EXPECT_EQ(panel.DocumentPosition(fDocs[3].get()), 3);
}

TEST_F(DocumentTabWndTest, RemovingATabKeepsTheOthersInOrderWithTheirKeysAndMarks)
{
    const struct {
        int active;    // position active before
        int removed;   // list index removed
        int activeAfter;
    } kCases[] = {{0, 3, 0}, {2, 1, 1}, {3, 0, 2}, {1, 2, 1}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.removed);
        DocumentTabWnd& panel = Panel(4);
        fDocs[3]->fDirty = true;
        Tell(panel, DocumentTabWnd::kRefreshMarks);
        panel.MoveTab(3, 0);  // doc3 doc0 doc1 doc2
        panel.ActivateTab(entry.active);
        panel.RemoveDocument(fDocs[static_cast<size_t>(entry.removed)].get());
        EXPECT_EQ(panel.TabBar()->TabCount(), 3);
        EXPECT_EQ(panel.TabBar()->ActiveTab(), entry.activeAfter);
        for (int tab = 0; tab < 3; ++tab) {
            // Every tab's key still names the document it shows.
            const int key = panel.TabBar()->TabId(tab);
            ZavoDoc* shown = nullptr;
            for (auto& doc : fDocs)
                if (panel.DocumentPosition(doc.get()) == key)
                    shown = doc.get();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(panel.TabBar()->TabLabel(tab), shown->Name());
            EXPECT_EQ(panel.TabBar()->IsTabDirty(tab), shown->fDirty);
            EXPECT_EQ(panel.TabShowing(key), tab);
        }
        panel.RemoveDocument(fDocs[static_cast<size_t>(entry.removed)].get());  // gone already
        EXPECT_EQ(panel.TabBar()->TabCount(), 3);
        fPanel.reset();
        fDocs.clear();
    }
}

// A document saved under a longer name keeps its whole tab: the bar grows
// with the label instead of cutting off the tabs after it.
TEST_F(DocumentTabWndTest, ARenamedTabWidensTheBar)
{
    DocumentTabWnd& panel = Panel(3);
    const int before = panel.TabBar()->Width();
    panel.SetTabLabel(panel.TabShowing(1), "A much longer name for the walk cycle.zavo");
    EXPECT_EQ(panel.TabBar()->TabLabel(1), PF_String("A much longer name for the walk cycle.zavo"));
    EXPECT_GT(panel.TabBar()->Width(), before);
    EXPECT_EQ(panel.TabBar()->Width(), panel.TabBar()->PreferredSize().x);
}

TEST_F(DocumentTabWndTest, TabsAndMenuCommandsPostNoticesForTheirDocuments)
{
    DocumentTabWnd& panel = Panel(3);
    panel.MoveTab(2, 0);  // doc2 doc0 doc1
    NoticeRecorder notices;
    Tell(panel, DocumentTabWnd::kCloseBox, 0);
    Tell(panel, DocumentTabWnd::kCloseBox, 7);    // a position that shows no tab
    Tell(panel, DocumentTabWnd::kCloseBox, -1);
    Tell(panel, DocumentTabWnd::kCloseBox, -100);  // none given
    panel.ActivateTab(2);
    Tell(panel, DocumentTabWnd::kActiveTabChanged);
    EXPECT_EQ(notices.fSeen, (std::vector<std::string>{"-100971 doc2", "-100973 doc1"}));
    notices.fSeen.clear();
    // The context commands act on the right-clicked tab's document.
    fDocs[0]->fExportSettings.fLoaded = true;
    Tell(panel, DocumentTabWnd::kContextClick, 1);  // doc0
    EXPECT_EQ(panel.ContextTab(), 0);
    for (const int command : {9554, 9555, 9557, 9561, 9562, 9563})
        Tell(panel, command);
    EXPECT_EQ(notices.fSeen, (std::vector<std::string>{"-100970 doc0", "-100969 doc0", "-100971 doc0", "-100962 doc0",
                                                       "-100961 doc0", "-100960 doc0"}));
    notices.fSeen.clear();
    // Close Others: from the last document back, the right-clicked one kept.
    Tell(panel, DocumentTabWnd::kCloseOthers);
    EXPECT_EQ(notices.fSeen, (std::vector<std::string>{"-100971 doc2", "-100971 doc1"}));
    notices.fSeen.clear();
    Tell(panel, DocumentTabWnd::kCloseAll);
    EXPECT_EQ(notices.fSeen, (std::vector<std::string>{"-100971 doc2", "-100971 doc1", "-100971 doc0"}));
    notices.fSeen.clear();
    // A right-click beside the tabs names no document.
    Tell(panel, DocumentTabWnd::kContextClick, 5);
    EXPECT_EQ(panel.ContextTab(), -1);
    Tell(panel, 9562);
    Tell(panel, DocumentTabWnd::kCloseOthers);
    EXPECT_TRUE(notices.fSeen.empty());
}

// A document closed while another's context menu is up leaves the menu's
// commands on their own document; closed itself, it leaves them on none.
TEST_F(DocumentTabWndTest, TheContextCommandsKeepToTheirDocumentWhileDocumentsClose)
{
    DocumentTabWnd& panel = Panel(3);
    NoticeRecorder notices;
    Tell(panel, DocumentTabWnd::kContextClick, 1);  // doc1
    panel.RemoveDocument(fDocs[0].get());
    Tell(panel, DocumentTabWnd::kCloseThis);
    EXPECT_EQ(notices.fSeen, (std::vector<std::string>{"-100971 doc1"}));
    notices.fSeen.clear();
    panel.RemoveDocument(fDocs[1].get());
    for (const int command : {9554, 9555, 9557, 9561, 9562, 9563})
        Tell(panel, command);
    Tell(panel, DocumentTabWnd::kCloseOthers);
    EXPECT_TRUE(notices.fSeen.empty());
}

TEST_F(DocumentTabWndTest, TheContextMenuOffersWhatTheDocumentAllows)
{
    const struct {
        bool dirty, saved, exported;
        int documents;
        std::vector<int> commands;  // 0 for a separator
    } kCases[] = {
        {false, false, false, 1, {9557, 0, 9561}},
        {true, false, false, 1, {9554, 9555, 9557, 0, 9561}},
        {false, true, false, 1, {9556, 9557, 0, 9561, 9563}},
        {false, false, true, 1, {9557, 0, 9561, 9562}},
        {true, true, true, 2, {9554, 9555, 9556, 9557, 0, 9561, 9562, 9563, 0, 9558, 9559}},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.commands.size());
        DocumentTabWnd& panel = Panel(entry.documents);
        ZavoDoc* doc = fDocs[0].get();
        doc->fDirty = entry.dirty;
        if (entry.saved)
            doc->SetPath(At("saved.zavo").c_str());
        doc->fExportSettings.fLoaded = entry.exported;
        Tell(panel, DocumentTabWnd::kContextClick, 0);
        ASSERT_NE(panel.ContextMenu(), nullptr);
        std::vector<int> commands;
        for (int i = 0; i < panel.ContextMenu()->CountItems(); ++i)
            commands.push_back(panel.ContextMenu()->ItemAt(i)->fCommand);
        EXPECT_EQ(commands, entry.commands);
        fPanel.reset();
        fDocs.clear();
    }
}

TEST_F(DocumentTabWndTest, ADocumentSavedElsewhereLosesItsMarkWithinASecond)
{
    DocumentTabWnd& panel = Panel(2);
    fDocs[1]->fDirty = true;
    Advance(1.0);
    EXPECT_FALSE(panel.TabBar()->IsTabDirty(0));
    EXPECT_TRUE(panel.TabBar()->IsTabDirty(1));
    fDocs[1]->fDirty = false;
    Advance(1.0);
    EXPECT_FALSE(panel.TabBar()->IsTabDirty(1));
}

// The window's own panel, through its commands.
TEST_F(DocumentTabWndTest, ADraggedTabClosesItsOwnDocumentAndOrdersTheWindowMenu)
{
    for (int i = 0; i < 3; ++i)
        Send(MainCommand::kFileNew);
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 3u);
    Send(MainCommand::kToggleDocumentTabs);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Labels(*panel), names);
    EXPECT_EQ(panel->TabBar()->ActiveTab(), 2);
    panel->MoveTab(2, 0);  // as a drag ends
    EXPECT_EQ(DocumentEntries(),
              (std::vector<std::string>{"2 " + names[2], "0 " + names[0], "1 " + names[1]}));
    Tell(*panel, DocumentTabWnd::kCloseBox, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{names[0], names[1]}));
    EXPECT_EQ(Labels(*panel), (std::vector<std::string>{names[0], names[1]}));
    Advance(1.0);  // the bar that asked goes
    Send(MainCommand::kToggleDocumentTabs);
    EXPECT_EQ(Window()->fDocumentTabWnd, nullptr);
}

// Shown again, the tabs stand in the documents' order, and so do the entries.
TEST_F(DocumentTabWndTest, TabsShownAgainListTheEntriesInTheirNewOrder)
{
    for (int i = 0; i < 3; ++i)
        Send(MainCommand::kFileNew);
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 3u);
    Send(MainCommand::kToggleDocumentTabs);
    ASSERT_NE(Window()->fDocumentTabWnd, nullptr);
    Window()->fDocumentTabWnd->MoveTab(2, 0);
    Send(MainCommand::kToggleDocumentTabs);
    Send(MainCommand::kToggleDocumentTabs);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Labels(*panel), names);
    EXPECT_EQ(DocumentEntries(), (std::vector<std::string>{"0 " + names[0], "1 " + names[1], "2 " + names[2]}));
}

// Without the tabs the entries stand in the documents' order again, however
// the tabs went: by the View menu or by closing their floating window.
TEST_F(DocumentTabWndTest, TabsHiddenLeaveTheEntriesInTheDocumentsOrder)
{
    for (const std::string way : {"menu", "window closed"}) {
        SCOPED_TRACE(way);
        for (int i = 0; i < 2; ++i)
            Send(MainCommand::kFileNew);
        PF_DockingView* view = FloatedTabs();  // a third document, its tabs shown floating
        ASSERT_NE(view, nullptr);
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), 3u);
        Window()->fDocumentTabWnd->MoveTab(2, 0);
        ASSERT_EQ(DocumentEntries(), (std::vector<std::string>{"2 " + names[2], "0 " + names[0], "1 " + names[1]}));
        if (way == "window closed") {
            view->FloatingWindow()->CloseWhenIdle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            Send(MainCommand::kToggleDocumentTabs);
        }
        ASSERT_EQ(Window()->fDocumentTabWnd, nullptr);
        EXPECT_EQ(DocumentEntries(), (std::vector<std::string>{"0 " + names[0], "1 " + names[1], "2 " + names[2]}));
        for (int i = 0; i < 3; ++i)
            Send(MainCommand::kFileClose);
        ASSERT_TRUE(Names().empty());
    }
}

// Saved under a new name, the document shows that name whole in the window's
// title, as the window system is given it, and on its tab: the toolkit's own
// mark for unsaved changes is a name's own text here.
TEST_F(DocumentTabWndTest, ADocumentSavedUnderANewNameShowsItInTheTitleAndOnItsTab)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kToggleDocumentTabs);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"walk.zavo", "take[*].zavo", "[*][*]run.zavo", "a[*]b[*][*][*].zavo"}) {
        SCOPED_TRACE(name);
        SendWithPath(MainCommand::kFileSaveAs, At(name));
        EXPECT_EQ(Window()->Title(), PF_String((std::string(name) + " - Zavo").c_str()));
        EXPECT_EQ(ShownTitle(), std::string(name) + " - Zavo");
        EXPECT_EQ(Labels(*panel), std::vector<std::string>{name});
    }
}

// Closing a document shows the document whose tab moves into the closed
// tab's place, or the one left of it when the last tab closed, whatever order
// the tabs were dragged into.
// The floating tabs take clicks while a question about the document in front
// is up; the window keeps that document, and its tab shows again.
TEST_F(DocumentTabWndTest, ATabChosenWhileTheDocumentIsAskedAboutGivesWayToIt)
{
    Send(MainCommand::kFileNew);
    ASSERT_NE(FloatedTabs(), nullptr);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    ZavoDoc* asked = Window()->CurrentDocument();
    const int askedTab = panel->TabShowing(panel->DocumentPosition(asked));
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        panel->ActivateTab(1 - askedTab);
        Tell(*panel, DocumentTabWnd::kActiveTabChanged);
        ProcessEvents();
        run.fPressButton(1);  // Cancel
    }));
    Send(MainCommand::kFileRemoveCommentsAndTags);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Window()->CurrentDocument(), asked);
    EXPECT_EQ(panel->TabBar()->ActiveTab(), askedTab);
}

// So does a document chosen from the View menu meanwhile: the question's
// answer is for the document it names.
TEST_F(DocumentTabWndTest, ADocumentChosenFromTheViewMenuWhileTheDocumentIsAskedAboutGivesWayToIt)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    ZavoDoc* asked = Window()->CurrentDocument();
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        SendToLayer(MainLayer::kFirstDocumentEntry);
        ProcessEvents();
        run.fPressButton(1);  // Cancel
    }));
    Send(MainCommand::kFileRemoveCommentsAndTags);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Window()->CurrentDocument(), asked);
    SendToLayer(MainLayer::kFirstDocumentEntry);
    EXPECT_EQ(Window()->CurrentDocument(), Window()->DocumentAt(0)) << "chosen with nothing asked";
}

TEST_F(DocumentTabWndTest, ClosingATabShowsTheTabThatTakesItsPlace)
{
    const struct {
        int closed;  // the document closed
        int shown;   // the document current afterwards
    } kCases[] = {{0, 1}, {1, 0}, {2, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.closed);
        for (int i = 0; i < 3; ++i)
            Send(MainCommand::kFileNew);
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), 3u);
        Send(MainCommand::kToggleDocumentTabs);
        auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
        ASSERT_NE(panel, nullptr);
        panel->MoveTab(2, 0);  // the tabs read 2, 0, 1
        Window()->OnFileActivate(c.closed, false);
        Send(MainCommand::kFileClose);
        ASSERT_NE(Window()->CurrentDocument(), nullptr);
        EXPECT_EQ(std::string(Window()->CurrentDocument()->Name().Buffer()), names[static_cast<size_t>(c.shown)]);
        Send(MainCommand::kFileCloseAll);
        Send(MainCommand::kToggleDocumentTabs);
        Advance(1.0);
    }
}

TEST_F(DocumentTabWndTest, ShowInFinderRevealsTheFileOrSaysItWasNotFound)
{
    DocumentTabWnd& panel = Panel(1);
    fDocs[0]->SetPath(At("walk.zavo").c_str());
    std::vector<std::string> requests;
    bool found = true;
    DesktopRequests::SetHook([&](const char* request, const char* path) {
        requests.push_back(std::string(request) + " " + path);
        return found;
    });
    Tell(panel, DocumentTabWnd::kContextClick, 0);
    Tell(panel, DocumentTabWnd::kRevealThis);
    EXPECT_EQ(requests, (std::vector<std::string>{"reveal " + At("walk.zavo")}));
    found = false;
    std::string said;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        said = "asked";
        run.fPressButton(0);
    }));
    Tell(panel, DocumentTabWnd::kRevealThis);
    EXPECT_EQ(said, "asked");
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    DesktopRequests::SetHook(nullptr);
}

// The tabs dock between the window's menu bar and the options bar, where
// nothing covers them.
TEST_F(DocumentTabWndTest, TheWindowsTabsStandUnderTheMenuBarAboveTheOptionsBar)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Send(MainCommand::kToggleDocumentTabs);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TabBar()->TabCount(), 2);
    const PF_Rect tabs = panel->View()->Frame();
    EXPECT_EQ(tabs.top, Layer()->fMenuBar->Frame().bottom + 1);
    EXPECT_EQ(Layer()->fTopBar->Frame().top, tabs.bottom + 1);
    Send(MainCommand::kToggleDocumentTabs);
    EXPECT_EQ(Layer()->fTopBar->Frame().top, Layer()->fMenuBar->Frame().bottom + 1) << "without the tabs";
}

// Closing the only document leaves the strip of tabs empty: nothing of the
// closed tab stays drawn there, the strip shows its background.
TEST_F(DocumentTabWndTest, ClosingTheOnlyDocumentLeavesNoTabDrawn)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kToggleDocumentTabs);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->TabBar()->TabCount(), 1);
    ProcessEvents();
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    const PF_Rect strip = panel->View()->LayerFrame();
    const PF_TestPixel background = PixelAt(content, strip.right - 2, strip.top + 2);
    Send(MainCommand::kFileClose);
    ProcessEvents();
    ASSERT_EQ(panel->TabBar()->TabCount(), 0);
    int drawn = 0;  // beside the bar, which without tabs is two pixels wide
    for (int y = strip.top; y <= strip.bottom; ++y)
        for (int x = panel->TabBar()->LayerFrame().right + 1; x < std::min(strip.right, strip.left + 300); ++x)
            drawn += PixelAt(content, x, y) == background ? 0 : 1;
    EXPECT_EQ(drawn, 0);
}

// The strip of tabs keeps the height of its tabs when the window opens again:
// the docked shape stored for it at the last end, smaller than a panel's
// smallest stored size, left an empty band under the tabs.
TEST_F(DocumentTabWndTest, TheTabsComeBackAtTheirOwnHeight)
{
    Send(MainCommand::kFileNew);
    Send(MainCommand::kToggleDocumentTabs);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    const int height = panel->View()->Height();
    panel->StoreWindowShape();
    Send(MainCommand::kToggleDocumentTabs);
    ASSERT_EQ(Window()->fDocumentTabWnd, nullptr);
    Send(MainCommand::kToggleDocumentTabs);
    panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->View()->Height(), height);
    EXPECT_EQ(Layer()->fTopBar->Frame().top, panel->View()->Frame().bottom + 1);
}

// The strip is as high as its tabs and as wide as it was made: floating, its
// window keeps that size.
TEST_F(DocumentTabWndTest, TheFloatingTabsWindowKeepsItsSize)
{
    PF_DockingView* panel = FloatedTabs();
    ASSERT_NE(panel, nullptr);
    const QWidget* window = static_cast<PFi_ContentView*>(panel->FloatingWindow()->fSystemWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

// Closing the floating tabs window hides the tabs as the View menu item does:
// the item is no longer checked and the next start opens without them.
TEST_F(DocumentTabWndTest, ClosingTheFloatingTabsWindowTurnsTheTabsOff)
{
    PF_DockingView* panel = FloatedTabs();
    ASSERT_NE(panel, nullptr);
    const PF_DeletionWatch panelWatch(panel);
    panel->FloatingWindow()->CloseWhenIdle();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Window()->fDocumentTabWnd, nullptr);
    EXPECT_TRUE(panelWatch.Gone()) << "the forgotten panel stayed behind";
    EXPECT_FALSE(ZavoGlobals::ShowDocumentTabs);
    Layer()->UpdateMenus();
    const PF_MenuItem* item = Layer()->fMenuBar->FindItem(MainCommand::kViewShowDocumentTabs);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->fChecked);
    Send(MainCommand::kToggleDocumentTabs);
    EXPECT_NE(Window()->fDocumentTabWnd, nullptr) << "one command shows them again";
    EXPECT_TRUE(ZavoGlobals::ShowDocumentTabs);
}

// More tabs than the strip holds: the bar keeps to the strip and lists the
// others in its menu, and choosing a hidden document in the View menu brings
// its tab to the front, while activating it otherwise leaves the tab where it is.
TEST_F(DocumentTabWndTest, AHiddenTabComesToTheFrontFromTheViewMenuOnly)
{
    for (int i = 0; i < 30; ++i)
        Send(MainCommand::kFileNew);
    Send(MainCommand::kToggleDocumentTabs);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->TabBar()->Width(), panel->PF_View::Width());
    const int visible = panel->VisibleTabs();
    ASSERT_GT(visible, 0);
    ASSERT_LT(visible, 28);
    const std::vector<std::string> names = Names();

    Window()->OnFileActivate(28, false);
    EXPECT_EQ(panel->TabBar()->ActiveTab(), 28);
    EXPECT_EQ(Labels(*panel)[0], names[0]);

    PF_Message entry(MainLayer::kFirstDocumentEntry + 29);
    Layer()->HandleMessage(&entry);
    EXPECT_EQ(std::string(Window()->CurrentDocument()->Name().Buffer()), names[29]);
    EXPECT_EQ(panel->TabBar()->ActiveTab(), 0);
    EXPECT_EQ(Labels(*panel)[0], names[29]);
}

// The floating tabs stay usable while a dialog runs on the document in
// front: its close box clicked (or File > Close asked for) meanwhile leaves
// the dialog a live document, and the close follows once the dialog has
// ended, with its save question.
TEST_F(DocumentTabWndTest, ADocumentClosedFromItsTabWhileADialogRunsClosesAfterTheDialog)
{
    const struct {
        int command;
        int saveAnswer;  // the save question's button for a changed document; -1: unchanged, none is asked
        bool closed;
        bool byCloseCommand = false;  // File > Close instead of the tab's close box
    } cases[] = {{MainCommand::kAnimationCopyCurrentFrame, 1, true},  // Don't Save
                 {MainCommand::kAnimationCopyCurrentFrame, 2, false},  // Cancel
                 {MainCommand::kAnimationRescaleKeyframes, -1, true},
                 {MainCommand::kAnimationNudgePhysicsObject, -1, true},
                 {MainCommand::kAnimationTrackLayerToVideo, 1, true},
                 {MainCommand::kBoneTrackBoneToVideo, -1, true},
                 {MainCommand::kAnimationCopyCurrentFrame, 1, true, true}};
    Send(MainCommand::kFileNew);
    ASSERT_NE(FloatedTabs(), nullptr);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    const auto isOpen = [this](const ZavoDoc* doc) {
        for (int i = 0; i < Window()->DocumentCount(); ++i)
            if (Window()->DocumentAt(i) == doc)
                return true;
        return false;
    };
    const auto saveQuestions = [] {
        return std::count_if(gAlerts.begin(), gAlerts.end(), [](const AlertRecord& alert) {
            return alert.fMessage.starts_with("Save changes to the document");
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << ", save answer " << c.saveAnswer << ", by File > Close "
                                        << c.byCloseCommand);
        ASSERT_EQ(Window()->DocumentCount(), 2);
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->fDirty = c.saveAnswer >= 0;
        ZavoDoc* other = Window()->DocumentAt(doc == Window()->DocumentAt(0) ? 1 : 0);
        const int tab = panel->TabShowing(panel->DocumentPosition(doc));
        bool openWhileAsked = false;
        long askedWhileRunning = -1;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            if (c.byCloseCommand)
                Send(MainCommand::kFileClose);
            else
                Tell(*panel, DocumentTabWnd::kCloseBox, tab);
            ProcessEvents();
            openWhileAsked = isOpen(doc) && Window()->CurrentDocument() == doc;
            askedWhileRunning = saveQuestions();
            // The close follows the dialog, within the command or just after it.
            if (c.saveAnswer >= 0)
                AnswerAlert(c.saveAnswer);
            PF_Message cancel(PF_Dialog::kCancel);
            dialogWindow->HandleMessage(&cancel);
        }));
        gAlerts.clear();
        SendToLayer(c.command);
        EXPECT_TRUE(openWhileAsked) << "the dialog's document went while it ran";
        EXPECT_EQ(askedWhileRunning, 0) << "asked to save while the dialog ran";
        ProcessEvents();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(saveQuestions(), c.saveAnswer >= 0 ? 1 : 0) << "the close asks to save as usual";
        EXPECT_EQ(isOpen(doc), !c.closed);
        EXPECT_TRUE(isOpen(other));
        EXPECT_FALSE(other->fDirty);
        if (!c.closed) {
            doc->fDirty = false;
            Window()->OnFileClose();
        }
        Send(MainCommand::kFileNew);
    }
}

// A layer held for a dialog is not looked for in a document closed from its
// tab (which is freed); one in a document no window ever held stays found.
TEST_F(DocumentTabWndTest, AHeldLayerOfADocumentClosedFromItsTabIsGone)
{
    Send(MainCommand::kFileNew);
    ASSERT_NE(FloatedTabs(), nullptr);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoDoc* other = Window()->DocumentAt(doc == Window()->DocumentAt(0) ? 1 : 0);
    ASSERT_NE(doc->SelLayer(), nullptr);
    ASSERT_NE(other->SelLayer(), nullptr);
    ZavoDoc loose;
    auto* looseLayer = new ZavoLayer;
    loose.AddLayer(looseLayer);
    const HeldLayer closing(doc, doc->SelLayer());
    const HeldLayer staying(other, other->SelLayer());
    const HeldLayer unheld(&loose, looseLayer);
    doc->fDirty = false;
    Tell(*panel, DocumentTabWnd::kCloseBox, panel->TabShowing(panel->DocumentPosition(doc)));
    ASSERT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(closing.Get(), nullptr);
    EXPECT_TRUE(closing.Holds());
    EXPECT_EQ(staying.Get(), other->SelLayer());
    EXPECT_EQ(unheld.Get(), looseLayer);
}

// OK on an editing dialog whose document was closed while it ran: the close
// follows the dialog, and what the command does after OK looks at no
// document that went.
TEST_F(DocumentTabWndTest, EditingDialogsEndedWithOKOutliveTheirDocumentsCloseAskedMeanwhile)
{
    for (const int command : {MainCommand::kAnimationRescaleKeyframes, MainCommand::kAnimationCopyCurrentFrame,
                              MainCommand::kBoneMakeSmartBoneDial}) {
        SCOPED_TRACE(command);
        Send(MainCommand::kFileNew);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        if (command == MainCommand::kBoneMakeSmartBoneDial) {
            ZavoDoc* doc = Window()->CurrentDocument();
            auto* bones = new BoneLayer();
            doc->AddLayer(bones);
            doc->SetSelLayer(bones, false, false);
            M_Bone* dial = bones->Skeleton()->AddBone(0);
            dial->SetName("Knob");
            dial->fSelected = true;
        }
        bool asked = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            Send(MainCommand::kFileClose);
            ProcessEvents();
            AnswerAlert(1);  // Don't Save
            asked = true;
            PF_Message ok(PF_Dialog::kOK);
            dialogWindow->HandleMessage(&ok);
        }));
        SendToLayer(command);
        ProcessEvents();
        EXPECT_TRUE(asked);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(Window()->DocumentCount(), 0);
    }
}

// A model is read behind a progress dialog while the floating tabs take
// clicks: the document closed from its tab meanwhile gets the model first and
// closes after, with its save question; no other document gets the layer.
TEST_F(DocumentTabWndTest, ADocumentClosedFromItsTabWhileAModelIsReadClosesAfterTheImport)
{
    Send(MainCommand::kFileNew);
    ASSERT_NE(FloatedTabs(), nullptr);
    auto* panel = dynamic_cast<DocumentTabWnd*>(Window()->fDocumentTabWnd);
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    ZavoDoc* other = Window()->DocumentAt(doc == Window()->DocumentAt(0) ? 1 : 0);
    const int otherLayers = other->Root()->CountLayers();
    const std::string path = testing::TempDir() + "/closed-tab-model.off";
    std::ofstream(path) << "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    bool openWhileRead = false;
    QTimer closeWhileRead;  // gone with the test, so it never fires after it
    closeWhileRead.setSingleShot(true);
    QObject::connect(&closeWhileRead, &QTimer::timeout, [&] {
        Tell(*panel, DocumentTabWnd::kCloseBox, panel->TabShowing(panel->DocumentPosition(doc)));
        openWhileRead = Window()->DocumentCount() == 2 && Window()->CurrentDocument() == doc;
    });
    closeWhileRead.start(0);
    int saveQuestions = 0;
    std::function<void()> dontSave = [&] {
        if (gAlerts.back().fMessage.starts_with("Save changes to the document")) {
            ++saveQuestions;
            AnswerAlert(1);  // Don't Save
        }
        gWhileAlertShows = dontSave;
    };
    gWhileAlertShows = dontSave;
    SendWithPath(MainCommand::kImport3DModel, path);
    EXPECT_TRUE(openWhileRead) << "the document went while its model was read";
    ProcessEvents();
    gWhileAlertShows = nullptr;
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(Window()->CurrentDocument(), other);
    EXPECT_EQ(other->Root()->CountLayers(), otherLayers);
    EXPECT_EQ(other->Root()->LayerByName("closed-tab-model.off"), nullptr);
    std::remove(path.c_str());
}
