#pragma once
// The library panel under test, offscreen: an application whose user content
// folder and factory content lie in the scratch folder, DejaVu interface
// fonts, the index in the scratch preferences folder, and the panel in a
// layer of a state-only window.
#include "kqsqlitedatabaseupdatethread.h"
#include "librarycontentview.h"
#include "librarydockingview.h"
#include "librarypreview.h"
#include "pf_app.h"
#include "pf_crossthreadmessages.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_shortbutton.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavodoccontroller.h"
#include "zavosqlitedatabaseagent.h"
#include "zavowndparts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Keeps copies of the messages the main window gets.
class RecordingWnd : public PF_Wnd {
public:
    void HandleMessage(PF_Message* message) override { fMessages.push_back(std::make_unique<PF_Message>(*message)); }
    std::vector<std::unique_ptr<PF_Message>> fMessages;
};

// The application as the library sees it: the user's Library folder is ours,
// and the main window records what it is sent.
class LibraryTestApp : public PF_App {
public:
    explicit LibraryTestApp(std::string userLibrary) : PF_App("Zavo", nullptr, false), fUserLibrary(std::move(userLibrary))
    {
    }
    PF_Path UserSupportFilesFolder(const char*) override { return PF_Path(fUserLibrary.c_str()); }
    PF_Wnd* MainWnd() override { return &fMainWnd; }
    std::string fUserLibrary;
    RecordingWnd fMainWnd;
};

class LibraryPanelTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        std::filesystem::create_directories(UserLibrary());
        std::filesystem::create_directories(FactoryLibrary());
        fApp = std::make_unique<LibraryTestApp>(UserLibrary());
        ASSERT_TRUE(PF_Font::InitFreeType());
        fRegular.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
        fBold.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
        ASSERT_TRUE(fRegular && fBold) << "the DejaVu fonts are needed";
        fSavedFonts = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gMenuFont, PF_App::gRegularSmallFont};
        PF_App::gRegularFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        std::filesystem::create_directories(At("config"));
        ZavoSQLiteDatabaseAgent::SetIndexFolder(At("config"));
        LibraryContentView::fThumbnailHeight = 16;
        // Each test has a content folder of its own: the locations of the
        // tests before it, and the names they took, are not its own.
        std::erase_if(ZavoDocController::sharedController()->fPathResolver.fSources,
                      [](const auto& source) { return source.fKind == ZavoDocPathResolver::kCustom; });
    }
    void TearDown() override
    {
        DropPanel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Advance(0.1);
        KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
        KQSQLiteDatabaseUpdateThread::Attach();
        ZavoSQLiteDatabaseAgent::SetIndexFolder(".");
        PF_App::gRegularFont = fSavedFonts[0];
        PF_App::gBoldFont = fSavedFonts[1];
        PF_App::gMenuFont = fSavedFonts[2];
        PF_App::gRegularSmallFont = fSavedFonts[3];
        fApp.reset();
        PF_QtApplicationTest::TearDown();
    }

    std::string UserLibrary() const { return At("user/Library"); }
    std::string FactoryLibrary() const { return At("resources/Support/Common/Library"); }
    static void Touch(const std::string& path, const std::string& contents = "x")
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << contents;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void DropPanel()
    {
        if (fPanel && fHolder)
            fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
        fWindow.reset();
    }
    LibraryDockingView* MakePanel(const LibraryPanelSetup& setup = {}, int width = 400, int height = 600)
    {
        DropPanel();
        fWindow = std::make_unique<PF_Wnd>();
        fHolder = new PF_Layer;
        fHolder->SetShape(width, height);
        fWindow->AddLayer(fHolder);
        fPanel = new LibraryDockingView(fWindow.get(), nullptr, setup);
        fPanel->SetShape(width, height);
        fHolder->AddChild(fPanel);
        WaitForListings();
        return fPanel;
    }
    LibraryContentView& View() { return *fPanel->ContentView(); }
    LibraryContentModel& Model() { return fPanel->ContentView()->Model(); }

    // Delivers what the workers post until no folder waits for its listing
    // and no row for its picture; a loaded machine may take seconds, so the
    // bound is generous.
    void WaitForListings()
    {
        for (int i = 0; i < 3000; ++i) {
            QCoreApplication::processEvents();
            PF_CrossThreadMessages::Deliver();
            if (Model().WaitingFolderCount() == 0 && !Model().IsSearching() && !fPanel->ReadsThumbnails() &&
                !fPanel->Preview()->ReadsStyles())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        QCoreApplication::processEvents();
        PF_CrossThreadMessages::Deliver();
    }
    // Delivers until the view has shown the search's answer: the worker
    // clears the model's searching flag a moment before it posts the results.
    void WaitForSearchResults()
    {
        WaitForListings();
        for (int i = 0; i < 3000 && std::string(View().SearchButton()->Label().Buffer()) == "Cancel"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            WaitForListings();
        }
    }
    // A panel over a user library of `count` files "walk N.zavo", indexed and
    // searched for "walk".
    void SearchWalks(int count)
    {
        for (int i = 0; i < count; ++i)
            Touch(UserLibrary() + "/walk " + std::to_string(i) + ".zavo");
        MakePanel();
        KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
        View().SearchField()->SetValue("walk", false, false);
        View().SearchFieldChanged(true);
        WaitForSearchResults();
    }
    LibraryItem* Entry(const std::string& path) { return LibraryContentModel::LibraryItemWithPath(PF_Path(path.c_str()), &Model().Roots()); }
    // Lists the folder entry (and the ones on the way to it) as the table would.
    LibraryItem* Listed(const std::string& path)
    {
        LibraryItem* entry = Entry(path);
        if (entry && !entry->ChildList()) {
            Model().ListFolder(entry);
            WaitForListings();
            entry = Entry(path);
        }
        return entry;
    }
    // Enters the user library, then each of its folders in turn (paths below
    // it, "/Walk" then "/Walk/Run"), as double clicks do.
    void EnterUserFolders(std::initializer_list<const char*> folders)
    {
        View().EnterFolder(Entry(UserLibrary()));
        WaitForListings();
        for (const char* folder : folders) {
            View().EnterFolder(Listed(UserLibrary() + folder));
            WaitForListings();
        }
    }
    void Select(LibraryItem* entry)
    {
        View().Table()->SelectItem(entry, false, false);
        fPanel->SelectionChanged(View().Table(), false);
    }
    std::vector<std::string> ShownNames()
    {
        std::vector<std::string> names;
        PF_Table* table = View().Table();
        for (int i = 0; i < table->CountVisibleRows(); ++i)
            names.emplace_back(
                fPanel->GetDisplayNameForItem(static_cast<LibraryItem*>(table->VisibleRowAt(i)->fObject)).Buffer());
        return names;
    }

    std::unique_ptr<LibraryTestApp> fApp;
    std::unique_ptr<PF_Font> fRegular, fBold;
    std::vector<PF_Font*> fSavedFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    PF_Layer* fHolder = nullptr;
    LibraryDockingView* fPanel = nullptr;
};
