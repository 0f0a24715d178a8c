// Imports into the library on the panel's worker: the layer's thumbnail asked
// of the main thread and rendered from the copy, the current document gathered
// on the worker, cancels, failures and closing the panel midway, the style
// document's thumbnail and the progress window.
#include "librarypaneltest.h"

#include "audiolayer.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "libraryfileactions.h"
#include "m_style.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_contentview_qt.h"
#include "pf_documentformat.h"
#include "pf_dynamictext.h"
#include "pf_imageops.h"
#include "pf_modalanswers.h"
#include "pf_smartalertlayer.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavorenderdocument.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Width and height from a PNG file's header chunk; 0, 0 when it is none.
std::pair<int, int> PngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[12] != 'I')
        return {0, 0};
    auto number = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {number(16), number(20)};
}

// A worker step that holds until the test lets it go, after telling that it
// got there. The hook keeps its state alive for as long as a worker may be in
// it; the fixture removes the hook once no job runs.
class StepGate {
public:
    explicit StepGate(size_t step) : fState(std::make_shared<State>())
    {
        LibraryDockingView::sBeforeWorkerStep = [state = fState, step](size_t index) {
            if (index != step)
                return;
            std::call_once(state->fReachedOnce, [&] { state->fReached.set_value(); });
            (void)state->fGo.wait_for(std::chrono::seconds(30));
        };
    }
    ~StepGate() { Open(); }
    StepGate(const StepGate&) = delete;
    StepGate& operator=(const StepGate&) = delete;
    bool WaitUntilReached()
    {
        return fState->fReachedSeen.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    void Open()
    {
        std::call_once(fState->fOpenOnce, [&] { fState->fGoPromise.set_value(); });
    }

private:
    struct State {
        std::promise<void> fReached;
        std::shared_future<void> fReachedSeen = fReached.get_future().share();
        std::once_flag fReachedOnce;
        std::promise<void> fGoPromise;
        std::shared_future<void> fGo = fGoPromise.get_future().share();
        std::once_flag fOpenOnce;
    };
    std::shared_ptr<State> fState;
};

// The texts an alert shows, one after another.
std::string AlertTexts(const PF_View* view)
{
    std::string texts;
    if (const auto* text = dynamic_cast<const PF_DynamicText*>(view))
        texts += std::string(text->Value().Buffer()) + "\n";
    for (const PF_View* child : view->Children())
        texts += AlertTexts(child);
    return texts;
}

}  // namespace

class LibraryImportTest : public LibraryPanelTest {
protected:
    void TearDown() override
    {
        if (fPanel) {
            fPanel->JoinImport();
            fPanel->SetDoc(nullptr, false);
        }
        LibraryDockingView::sBeforeWorkerStep = nullptr;
        LibraryPanelTest::TearDown();
    }
    // A document whose current layer is `layer` (taken over), the panel on it
    // and the user's library selected.
    void OpenOn(ZavoLayer* layer, const char* name)
    {
        layer->SetName(name);
        fDoc->AddLayer(layer);
        fDoc->SetSelLayer(layer, false, true);
        fDoc->SetName("Walk.zavo");
        MakePanel();
        fPanel->SetDoc(fDoc.get(), true);
        Select(Entry(UserLibrary()));
    }
    // Serves the main thread until the running job has reported.
    void WaitForJob()
    {
        for (int i = 0; i < 3000 && fPanel->IsImporting(); ++i) {
            QCoreApplication::processEvents();
            PF_CrossThreadMessages::Deliver();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(fPanel->IsImporting());
    }
    bool Start(int command) { return command == LibraryDockingView::kImportLayers ? fPanel->ImportCurrentLayer()
                                                                                   : fPanel->ImportCurrentDocument(); }
    std::unique_ptr<ZavoDoc> fDoc = std::make_unique<ZavoDoc>();
};

TEST_F(LibraryImportTest, TheWorkerAsksForTheThumbnailWhichIsRenderedFromTheCopyEvenWhenTheLayerIsGone)
{
    auto* layer = new MeshLayer;
    for (PF_Vector2 at : {PF_Vector2(-1.0f, -0.5f), PF_Vector2(1.0f, 0.5f)})
        layer->Mesh()->AddPoint(at, -1, 0);
    OpenOn(layer, "Walk");
    StepGate gate(1);
    ASSERT_TRUE(fPanel->ImportCurrentLayer());
    ASSERT_TRUE(gate.WaitUntilReached()) << "the document is saved and the thumbnail is asked for";
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk/Walk.zavo"));
    // The live layer goes before the request is answered: only the copy may be drawn.
    fDoc->SetSelLayer(nullptr, false, false);
    ASSERT_TRUE(fDoc->Root()->RemoveLayer(layer, true));
    delete layer;
    gate.Open();
    WaitForJob();
    const auto [width, height] = PngSize(UserLibrary() + "/Walk/_LibraryData/Walk.png");
    EXPECT_EQ(std::max(width, height), 512) << "at most 512 pixels on the longer side";
    EXPECT_GT(std::min(width, height), 0);
    EXPECT_EQ(fPanel->ProgressWindow(), nullptr);
    WaitForListings();
    EXPECT_NE(Entry(UserLibrary() + "/Walk"), nullptr) << "the target folder is read again";
}

TEST_F(LibraryImportTest, AnAudioLayerIsSavedWithoutAskingForAThumbnail)
{
    OpenOn(new AudioLayer, "Drums");
    int asked = 0;
    LibraryDockingView::sBeforeWorkerStep = [&asked](size_t index) { asked += index == 1 ? 1 : 0; };
    ASSERT_TRUE(fPanel->ImportCurrentLayer());
    WaitForJob();
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Drums/Drums.zavo"));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Drums/_LibraryData"));
}

// A name longer than a file name may be is shortened, never in the middle of
// a character, so that its folder, a numbered second folder and the document
// all fit.
TEST_F(LibraryImportTest, ALayerWithAVeryLongNameIsSavedUnderItsShortenedName)
{
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA9";  // two bytes each
    OpenOn(new MeshLayer, name.c_str());
    std::string shortened;
    for (const char* suffix : {"", " 1"}) {
        SCOPED_TRACE(std::string("folder '") + suffix + "'");
        ASSERT_TRUE(fPanel->ImportCurrentLayer());
        WaitForJob();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no failure to tell";
        if (shortened.empty()) {
            for (const auto& entry : fs::directory_iterator(UserLibrary()))
                if (entry.path().filename().string().rfind("\xC3\xA9", 0) == 0)
                    shortened = entry.path().filename().string();
            ASSERT_FALSE(shortened.empty());
            EXPECT_LT(shortened.size(), name.size());
            EXPECT_EQ(name.compare(0, shortened.size(), shortened), 0) << "the name's first characters";
            EXPECT_EQ(shortened.size() % 2, 0u) << "whole characters only";
        }
        EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/" + shortened + suffix + "/" + shortened + ".zavo"));
    }
}

// The library shows only names that are UTF-8: a layer named otherwise (from
// an old document, by a script) goes into a folder whose bad bytes are
// replacement characters, and so is seen where it was saved.
TEST_F(LibraryImportTest, ALayerWhoseNameIsNotUtf8IsSavedWhereTheLibraryShowsIt)
{
    const struct Case {
        const char* layer;
        const char* saved;
    } cases[] = {
        {"Caf\xE9", "Caf\xEF\xBF\xBD"},
        {"\xC3\xA9t\xC3", "\xC3\xA9t\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80\xED\xA0\x80.", "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD_"},
    };
    OpenOn(new MeshLayer, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        fDoc->SelLayer()->SetName(c.layer);
        ASSERT_TRUE(fPanel->ImportCurrentLayer());
        WaitForJob();
        EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/" + c.saved + "/" + c.saved + ".zavo"));
        WaitForListings();
        EXPECT_NE(Entry(UserLibrary() + "/" + c.saved), nullptr) << "listed in its folder";
    }
}

// The library keeps its thumbnails in "_LibraryData" and shows nothing inside
// it: a layer or document of that name gets a numbered folder of its own.
TEST_F(LibraryImportTest, ALayerOrDocumentNamedLikeTheLibrarysDataFolderIsSavedWhereItShows)
{
    const struct Case {
        int command;
        const char* folder;
    } cases[] = {
        {LibraryDockingView::kImportLayers, "_LibraryData 1"},
        {LibraryDockingView::kImportDocument, "_LibraryData 2"},
    };
    const std::string props = UserLibrary() + "/Props";  // a folder without thumbnails yet
    fs::create_directories(props);
    OpenOn(new MeshLayer, "_LibraryData");
    fDoc->SetName("_LibraryData.zavo");
    View().Table()->ExpandItem(Listed(UserLibrary()), true, false);
    WaitForListings();
    Select(Listed(props));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(Start(c.command));
        WaitForJob();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no failure to tell";
        EXPECT_TRUE(fs::is_regular_file(props + "/" + c.folder + "/_LibraryData.zavo"));
        WaitForListings();
        EXPECT_NE(Entry(props + "/" + c.folder), nullptr) << "listed in its folder";
    }
    EXPECT_FALSE(fs::exists(props + "/_LibraryData/_LibraryData.zavo"));
}

// A document opened from a file whose name is not UTF-8, or whose name with
// the document's extension would pass the system's limit, goes into a folder
// the library lists, named as the layer's would be.
TEST_F(LibraryImportTest, ADocumentWhoseNameTheLibraryCannotShowIsSavedWhereItShowsIt)
{
    const std::string longName(250, 'w');
    const struct Case {
        std::string document;
        std::string saved;
    } cases[] = {
        {"Caf\xE9.zavo", "Caf\xEF\xBF\xBD"},
        {longName + ".z", longName.substr(0, LibraryFileActions::kLongestLayerFileName)},
    };
    OpenOn(new MeshLayer, "Walk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        fDoc->SetName(c.document.c_str());
        ASSERT_TRUE(fPanel->ImportCurrentDocument());
        WaitForJob();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no failure to tell";
        EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/" + c.saved + "/" + c.saved + ".zavo"));
        WaitForListings();
        EXPECT_NE(Entry(UserLibrary() + "/" + c.saved), nullptr) << "listed in its folder";
    }
}

TEST_F(LibraryImportTest, TheLayersDocumentTakesTheSourcesSettingsAndStyles)
{
    Touch(At("outside/tex.png"), "outside");
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(At("outside/tex.png").c_str());
    fDoc->SetStartFrame(3);
    fDoc->SetEndFrame(48);
    fDoc->SetFps(12.0f);
    auto* style = new M_Style(0);
    style->fName = "Ink";
    fDoc->AddStyle(style);
    OpenOn(layer, "Walk");
    ASSERT_TRUE(fPanel->ImportCurrentLayer());
    WaitForJob();
    ZavoDoc saved;
    ASSERT_TRUE(saved.Load((UserLibrary() + "/Walk/Walk.zavo").c_str(), true, false, nullptr));
    EXPECT_EQ(saved.StartFrame(), 3);
    EXPECT_EQ(saved.EndFrame(), 48);
    EXPECT_FLOAT_EQ(saved.Fps(), 12.0f);
    ASSERT_EQ(saved.CountStyles(), 1);
    EXPECT_EQ(std::string(saved.Style(0)->fName.Buffer()), "Ink");
    EXPECT_EQ(saved.CountLayers(), 1);
    EXPECT_EQ(Mode(UserLibrary() + "/Walk/Walk.zavo") & 0002, 0u);
    EXPECT_EQ(ReadText(UserLibrary() + "/Walk/Images/tex.png"), "outside") << "the layer's media lie beside it";
    EXPECT_EQ(std::string(static_cast<MeshLayer*>(saved.Layer(0))->fHsvImagePath.Buffer()),
              UserLibrary() + "/Walk/Images/tex.png");
    EXPECT_EQ(std::string(layer->fHsvImagePath.Buffer()), At("outside/tex.png")) << "the open layer keeps its own";
}

TEST_F(LibraryImportTest, TheDocumentIsGatheredOnTheWorkerWhileTheWindowGoesOn)
{
    // Media from outside are copied in; media already in the library stay where they are.
    Touch(At("outside/tex.png"), "outside");
    Touch(UserLibrary() + "/Props/kept.png", "kept");
    auto* kept = new MeshLayer;
    kept->fHsvImagePath = PF_Path((UserLibrary() + "/Props/kept.png").c_str());
    fDoc->AddLayer(kept);
    auto* layer = new MeshLayer;
    layer->fHsvImagePath = PF_Path(At("outside/tex.png").c_str());
    OpenOn(layer, "Walk");
    {
        StepGate gate(0);
        ASSERT_TRUE(fPanel->ImportCurrentDocument());
        ASSERT_TRUE(gate.WaitUntilReached());
        EXPECT_TRUE(fPanel->IsImporting()) << "the command returned before the gathering";
        ASSERT_NE(fPanel->ProgressWindow(), nullptr);
        EXPECT_FALSE(fPanel->ImportCurrentLayer()) << "one job at a time";
    }
    WaitForJob();
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk/Walk.zavo"));
    EXPECT_EQ(system(("unzip -tqq '" + UserLibrary() + "/Walk/Walk.zavo' >/dev/null 2>&1").c_str()), 0);
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk/Bill of Materials.txt"));
    EXPECT_EQ(ReadText(UserLibrary() + "/Walk/Images/tex.png"), "outside");
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk/Images/kept.png"));
    EXPECT_EQ(std::string(fDoc->Layer(1)->fHsvImagePath.Buffer()), At("outside/tex.png"))
        << "the open document keeps its own media";
    EXPECT_EQ(fPanel->ProgressWindow(), nullptr);
}

// Nothing is left of an import that was cancelled before it wrote its document
// or whose document could not be written (a folder stands where the file goes).
TEST_F(LibraryImportTest, ACancelledOrFailedImportLeavesNoFolder)
{
    enum class End { kCancel, kFail };
    const struct Case {
        int command;
        End end;
    } kCases[] = {
        {LibraryDockingView::kImportLayers, End::kCancel},
        {LibraryDockingView::kImportLayers, End::kFail},
        {LibraryDockingView::kImportDocument, End::kCancel},
        {LibraryDockingView::kImportDocument, End::kFail},
    };
    OpenOn(new MeshLayer, "Walk");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.command) + (c.end == End::kCancel ? " cancelled" : " failed"));
        {
            StepGate gate(0);
            ASSERT_TRUE(Start(c.command));
            ASSERT_TRUE(gate.WaitUntilReached());
            ASSERT_TRUE(fs::is_directory(UserLibrary() + "/Walk"));
            if (c.end == End::kCancel) {
                PF_Message cancel(LibraryDockingView::kCancelJob);
                fPanel->HandleMessage(&cancel);
            } else {
                fs::create_directories(UserLibrary() + "/Walk/Walk.zavo/in the way");
                Answer(PF_ModalAnswer::Button("alert", 0));  // the failure is told
            }
        }
        WaitForJob();
        EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk"));
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(fPanel->ProgressWindow(), nullptr);
    }
}

// On a full disk the alert names the document and the system's reason.
TEST_F(LibraryImportTest, AnImportTheDiskCannotTakeSaysWhy)
{
    OpenOn(new MeshLayer, "Walk");
    for (const int command : {LibraryDockingView::kImportLayers, LibraryDockingView::kImportDocument}) {
        SCOPED_TRACE(command);
        std::string shown;
        Answer(PF_ModalAnswer::Callback("alert", [&shown](PF_ModalRun& run) {
            auto* alert =
                static_cast<SmartAlertLayer*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
            for (const PF_View* view : alert->Views())
                shown += AlertTexts(view);
            run.fPressButton(0);
        }));
        {
            const FileSizeLimit limit(64);
            ASSERT_TRUE(Start(command));
            WaitForJob();
        }
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_NE(shown.find("\"Walk.zavo\""), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::strerror(EFBIG)), std::string::npos) << shown;
        EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk"));
    }
}

TEST_F(LibraryImportTest, AnImportWithoutAWorkerIsToldAndLeavesNothing)
{
    OpenOn(new MeshLayer, "Walk");
    for (const int command : {LibraryDockingView::kImportLayers, LibraryDockingView::kImportDocument}) {
        SCOPED_TRACE(command);
        LibraryDockingView::sStartWorker = [](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        Answer(PF_ModalAnswer::Button("alert", 0));  // the failure is told
        EXPECT_FALSE(Start(command));
        LibraryDockingView::sStartWorker = [](std::function<void()> body) { return std::thread(std::move(body)); };
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(fPanel->ProgressWindow(), nullptr);
        EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk"));
    }
}

TEST_F(LibraryImportTest, CancellingOrClosingWhileTheThumbnailIsAskedForNeitherHangsNorLeavesAFolder)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "panel closed" : "cancelled");
        if (fPanel)
            fPanel->SetDoc(nullptr, false);
        fDoc = std::make_unique<ZavoDoc>();
        OpenOn(new MeshLayer, "Walk");
        std::promise<void> asked;
        LibraryDockingView::sBeforeWorkerStep = [&asked](size_t index) {
            if (index == 1)
                asked.set_value();
        };
        ASSERT_TRUE(fPanel->ImportCurrentLayer());
        // Nothing is served meanwhile: the request waits undelivered.
        ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        if (close) {
            fPanel->SetDoc(nullptr, false);
            DropPanel();
            QCoreApplication::processEvents();
            PF_CrossThreadMessages::Deliver();  // what the worker posted is dropped, not delivered
        } else {
            PF_Message cancel(LibraryDockingView::kCancelJob);
            fPanel->HandleMessage(&cancel);
            WaitForJob();
            EXPECT_EQ(fPanel->ProgressWindow(), nullptr);
        }
        LibraryDockingView::sBeforeWorkerStep = nullptr;
        EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk"));
    }
}

TEST_F(LibraryImportTest, ABusyMainWindowStopsTheImportBeforeAnythingIsCopied)
{
    OpenOn(new MeshLayer, "Walk");
    for (const int command : {LibraryDockingView::kImportLayers, LibraryDockingView::kImportDocument}) {
        SCOPED_TRACE(command);
        std::promise<void> held, release;
        std::thread holder([&] {
            std::lock_guard<std::recursive_mutex> hold(*fApp->fMainWnd.fWndLock);
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        Answer(PF_ModalAnswer::Button("alert", 0));
        EXPECT_FALSE(Start(command));
        release.set_value();
        holder.join();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the user is told";
        EXPECT_FALSE(fPanel->IsImporting());
        EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk"));
    }
}

TEST_F(LibraryImportTest, TheProgressWindowIsADialogWhoseCloseBoxCancelsAndKeepsIt)
{
    OpenOn(new MeshLayer, "Walk");
    StepGate gate(0);
    ASSERT_TRUE(fPanel->ImportCurrentLayer());
    ASSERT_TRUE(gate.WaitUntilReached());
    PF_Wnd* progress = fPanel->ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Kind(), 2u);
    EXPECT_FALSE(progress->CloseOK()) << "the window stays until the job has ended";
    EXPECT_EQ(fPanel->ProgressWindow(), progress);
    gate.Open();
    WaitForJob();
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk")) << "closing it cancelled the import";
}

TEST_F(LibraryImportTest, AStyleDocumentGetsItsGeneratedThumbnailFromItsStyles)
{
    const std::string path = UserLibrary() + "/Zavo Style.zavostyle";
    {
        ZavoDoc styles;
        for (const char* name : {"Ink", "Paper"}) {
            auto* style = new M_Style(0);
            style->fName = name;
            styles.AddStyle(style);
        }
        ASSERT_EQ(styles.Save(path.c_str(), 4, "Zavo Style Document", false, nullptr, 1040, false, false), 0);
    }
    const std::string thumbnail = UserLibrary() + "/_LibraryData/Zavo Style.png";
    Touch(thumbnail, "an older thumbnail");
    MakePanel();
    int drawnStyles = -1;
    const auto draw = [&drawnStyles](ZavoDoc& styles) {
        drawnStyles = styles.CountStyles();
        auto image = std::make_unique<PF_BaseImage>();
        EXPECT_EQ(image->Initialize(40, 20, 32), 0);
        PF_ImageOps::Clear(image.get(), PF_ColorOps::Clear);
        return image;
    };
    ASSERT_TRUE(fPanel->WriteStylesThumbnail(PF_Path(path.c_str()), draw));
    EXPECT_EQ(drawnStyles, 2);
    EXPECT_EQ(PngSize(thumbnail), std::make_pair(40, 20));

    const auto drawsNothing = [](ZavoDoc&) { return std::unique_ptr<PF_BaseImage>(); };
    EXPECT_FALSE(fPanel->WriteStylesThumbnail(PF_Path(path.c_str()), drawsNothing));
    EXPECT_EQ(PngSize(thumbnail), std::make_pair(40, 20)) << "no picture keeps the old thumbnail";
    EXPECT_FALSE(fPanel->WriteStylesThumbnail(PF_Path((UserLibrary() + "/missing.zavostyle").c_str()), draw));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/_LibraryData/missing.png"));
}

// A floating panel stays usable while the conversion is confirmed: an import
// started meanwhile runs alone, and the conversion answered afterwards waits
// for none to end.
TEST_F(LibraryImportTest, AnImportStartedWhileAConversionIsConfirmedRunsAlone)
{
    {
        ZavoDoc old;
        old.AddLayer(new MeshLayer);
        ASSERT_EQ(old.Save((UserLibrary() + "/Walk.orvia").c_str(), PF_DocumentFormat::TypeForExtension("orvia"), "",
                           false, nullptr, 0, false, false),
                  0);
    }
    OpenOn(new MeshLayer, "Run");
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Walk.orvia"));
    ASSERT_TRUE(fPanel->ImportButton()->IsEnabled());
    StepGate gate(0);  // the import is still saving when the question is answered
    bool importing = false;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        fPanel->ImportButton()->SimulateMouseDownInButton(false);
        importing = fPanel->IsImporting();
        run.fPressButton(1);  // Convert
    }));
    EXPECT_FALSE(fPanel->ConvertToCurrentFormat());
    EXPECT_TRUE(importing) << "the import button was pressed behind the question";
    gate.Open();
    WaitForJob();
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Run/Run.zavo"));
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk.orvia"));
    EXPECT_FALSE(fs::exists(UserLibrary() + "/Walk.zavo"));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}

// A location added while older documents convert changes the folders that the
// main thread keeps; the worker converts with those it was given at the start
// and never reads the changing ones.
TEST_F(LibraryImportTest, AConversionKeepsTheFoldersItStartedWithWhileALocationIsAdded)
{
    {
        ZavoDoc old;
        old.AddLayer(new MeshLayer);
        ASSERT_EQ(old.Save((UserLibrary() + "/Walk.orvia").c_str(), PF_DocumentFormat::TypeForExtension("orvia"), "",
                           false, nullptr, 0, false, false),
                  0);
    }
    // The folders the converted document was given, seen as it loads on the worker.
    struct Documents : ZavoRenderDocument {
        explicit Documents(std::string folder) : fFolder(std::move(folder)) { Install(this); }
        ~Documents() override { Install(nullptr); }
        LoadResult LoadUpToThisVersion(ZavoDoc* doc, const char* path) override
        {
            if (PF_Path(path).Name() == "Walk.orvia")
                fSawAdded = doc->fPathSources.sourceExists(fFolder.c_str(), ZavoDocPathResolver::kCustom, nullptr);
            return ZavoRenderDocument::LoadUpToThisVersion(doc, path);
        }
        const std::string fFolder;
        std::atomic<int> fSawAdded{-1};
    } documents(At("added"));
    OpenOn(new MeshLayer, "Run");
    View().EnterFolder(Entry(UserLibrary()));
    WaitForListings();
    Select(Entry(UserLibrary() + "/Walk.orvia"));
    fApp->fPrefs.Set("Library_ConfirmConvertFormat", false);
    {
        StepGate gate(0);
        ASSERT_TRUE(fPanel->ConvertToCurrentFormat());
        ASSERT_TRUE(gate.WaitUntilReached());
        // As Add Location does on the main thread; taken away again for the other tests.
        const struct AddedLocation {
            explicit AddedLocation(std::string folder) : fFolder(std::move(folder))
            {
                Shared().addSource(fFolder.c_str(), ZavoDocPathResolver::kCustom, "Added");
            }
            ~AddedLocation() { Shared().removeSource(fFolder.c_str(), ZavoDocPathResolver::kCustom, nullptr); }
            static ZavoDocPathResolver& Shared() { return ZavoDocController::sharedController()->fPathResolver; }
            const std::string fFolder;
        } location(At("added"));
        gate.Open();
        WaitForJob();
    }
    EXPECT_EQ(documents.fSawAdded.load(), 0);
    EXPECT_TRUE(fs::is_regular_file(UserLibrary() + "/Walk.zavo"));
}
