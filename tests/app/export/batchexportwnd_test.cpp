#include "exporttestsupport.h"

#include "animgifpopup.h"
#include "batchexportprofile.h"
#include "batchexporttextlist.h"
#include "batchexportwnd.h"
#include "batchitemrecord.h"
#include "batchlayer.h"
#include "exportformatmenu.h"
#include "exportpresetmenu.h"
#include "filesizelimit.h"
#include "clitestsupport.h"
#include "imagetextinfo.h"
#include "missingmedialog.h"
#include "pf_app_qt.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_crossthreadmessages.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_deletionwatch.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_modalanswers.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_screen.h"
#include "pf_shownpixels.h"
#include "pf_smartalertlayer.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "pf_keys.h"
#include "renderoptionsconfig.h"
#include "renderoptionsconfigsdlog.h"
#include "renderoptionsprefs.h"
#include "userlibrarysample.h"
#include "userlibrarysource.h"
#include "zavoexportformat.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

namespace {

// The frame layers of the fake documents are no movies.
class BatchDocuments : public FakeDocuments {
public:
    LoadResult Load(ZavoDoc* doc, const char* path) override
    {
        if (fOnLoad)
            fOnLoad();
        if (!fHeldName.empty() && std::string(path).ends_with(fHeldName))
            while (!fReleased)
                std::this_thread::yield();
        return FakeDocuments::Load(doc, path);
    }
    int CountMovies(ZavoDoc*) override { return 0; }
    PF_String LayerCompID(const ZavoDoc*, int index) override
    {
        return ("id-" + fComps[static_cast<size_t>(index)]).c_str();
    }

    std::function<void()> fOnLoad;
    // The renderer's loads of this document wait until it is released.
    std::string fHeldName;
    std::atomic<bool> fReleased{false};
};

// Whether another thread finds the window's lock taken.
bool LockHeldElsewhere(PF_Wnd* window)
{
    bool held = false;
    std::thread([&] {
        held = !window->fWndLock->try_lock();
        if (!held)
            window->fWndLock->unlock();
    }).join();
    return held;
}

}  // namespace

class BatchExportWndTest : public ExportWindowTest {
protected:
    void SetUp() override
    {
        ExportWindowTest::SetUp();
        std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images",
                                                  At("resources/Images"));
        BatchExportWnd::sQuitApplication = [this] { ++fQuits; };
        fFolderIsWritable = BatchExportWnd::sFolderIsWritable;
    }
    void TearDown() override
    {
        BatchExportWnd::sQuitApplication = [] {};
        BatchExportWnd::sFolderIsWritable = fFolderIsWritable;
        ExportWindowTest::TearDown();
    }

    BatchExportWnd* Open(bool standalone = false)
    {
        auto* window = new BatchExportWnd(PF_Rect(0, 0, 399, 299), nullptr, standalone);
        window->Show();
        ProcessEvents();
        return window;
    }
    // The window with documents of 320 x 240 and 400 frames rendered as PNG
    // sequences: runs long enough to act on while they render.
    // Small documents of two frames, rendered to pictures.
    BatchExportWnd* OpenForShortRuns()
    {
        fDocuments.fWidth = 32;
        fDocuments.fHeight = 24;
        fDocuments.fEnd = 2;
        BatchExportWnd* window = Open();
        window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        return window;
    }
    BatchExportWnd* OpenForLongRuns(bool standalone = false)
    {
        fDocuments.fWidth = 320;
        fDocuments.fHeight = 240;
        fDocuments.fEnd = 400;
        BatchExportWnd* window = Open(standalone);
        window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        return window;
    }
    void Close(BatchExportWnd* window)
    {
        window->CloseWhenIdle();
        ProcessEvents();
    }
    void Send(BatchExportWnd* window, int what)
    {
        PF_Message message(what);
        window->HandleMessage(&message);
    }
    // Each named file made in the scratch folder and dropped on the window.
    void Drop(BatchExportWnd* window, const std::vector<std::string>& names)
    {
        PF_StringList paths;
        for (const std::string& name : names) {
            Touch(At(name));
            paths.Add(At(name).c_str());
        }
        window->OnFileDrop(paths, PF_Point(8, 8), 0);
    }
    static std::string RecentProfiles(BatchExportWnd* window)
    {
        std::string recent;
        for (const PF_Path& path : window->Layer()->fRecentProfiles)
            recent += std::string(path.Buffer()) + ";";
        return recent;
    }
    static std::string Rows(BatchExportWnd* window)
    {
        std::string rows;
        for (int i = 0; i < window->DocList()->CountItems(); ++i)
            rows += (rows.empty() ? "" : ";") + std::string(window->DocList()->GetItem(i));
        return rows;
    }
    void WaitForRunEnd(BatchExportWnd* window)
    {
        QElapsedTimer timer;
        timer.start();
        while ((window->RenderRunning() || window->RenderState() != BatchExportWnd::kIdle) && timer.elapsed() < 60000)
            ProcessEvents();
        for (int i = 0; i < 5; ++i) {
            Advance(0.2);
            ProcessEvents();
        }
    }

    BatchDocuments fDocuments;
    std::function<bool(const PF_Path&)> fFolderIsWritable;
};

// --- The layer's recent profiles ---

TEST_F(BatchExportWndTest, RecentProfilesKeepTheNewestTenInOrderWithoutGaps)
{
    std::filesystem::create_directories(At("prefs"));
    std::vector<std::string> files;
    for (int i = 0; i < 11; ++i) {
        files.push_back(At("p" + std::to_string(i) + ".zavoexport"));
        Touch(files.back());
    }
    BatchLayer layer(true, At("prefs").c_str());
    layer.AddMenus();
    const auto order = [&] {
        std::string text;
        for (const PF_Path& slot : layer.fRecentProfiles)
            text += slot.IsEmpty() ? "-" : std::string(PF_Path(slot).BaseName().Buffer()).substr(1);
        return text;
    };
    layer.AddItemToRecentExportProfiles(PF_Path(files[0].c_str()));
    layer.AddItemToRecentExportProfiles(PF_Path(files[1].c_str()));
    layer.AddItemToRecentExportProfiles(PF_Path(files[0].c_str()));
    EXPECT_EQ(order(), "01--------");
    for (int i = 2; i < 11; ++i)
        layer.AddItemToRecentExportProfiles(PF_Path(files[static_cast<size_t>(i)].c_str()));
    EXPECT_EQ(order(), "10987654320");
    // A deleted profile and one replaced by a folder drop out when read again.
    std::filesystem::remove(files[9]);
    std::filesystem::remove(files[8]);
    std::filesystem::create_directories(files[8]);
    BatchLayer again(false, At("prefs").c_str());
    again.ReadRecentExportProfiles();
    std::string reread;
    for (const PF_Path& slot : again.fRecentProfiles)
        reread += slot.IsEmpty() ? "-" : std::string(PF_Path(slot).BaseName().Buffer()).substr(1);
    EXPECT_EQ(reread, "107654320--");
    layer.UpdateRecentProfilesMenu();
    EXPECT_FALSE(layer.RecentMenu()->FindItem(5412)->fEnabled);
    EXPECT_STREQ(layer.RecentMenu()->FindItem(5410)->fText.Buffer(), "p10.zavoexport");
    layer.ClearRecentExportProfiles();
    EXPECT_FALSE(layer.RecentMenu()->FindItem(5450)->fEnabled);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(layer.RecentMenu()->FindItem(5410 + i)->fEnabled);
    const std::string stored = ReadBytes(At("prefs/renderoptions.settings"));
    EXPECT_NE(stored.find("RecentExportProfiles"), std::string::npos);
    EXPECT_EQ(stored.find("path_0"), std::string::npos);
    EXPECT_NE(stored.find(RenderOptionsPrefs::kLastUpdateKey), std::string::npos);
}

// A full disk keeps the settings file as it was; the list in memory keeps
// every profile opened meanwhile, and the next write that succeeds stores it.
TEST_F(BatchExportWndTest, RecentProfilesOpenedWhileTheSettingsCannotBeWrittenKeepTheirPlaces)
{
    std::filesystem::create_directories(At("prefs"));
    for (const char* name : {"a.zavoexport", "b.zavoexport", "c.zavoexport"})
        Touch(At(name));
    const auto add = [&](BatchLayer& layer, const char* name) {
        layer.AddItemToRecentExportProfiles(PF_Path(At(name).c_str()));
    };
    const auto shown = [](BatchLayer& layer) {
        layer.UpdateRecentProfilesMenu();
        std::string names;
        for (int i = 0; i < BatchLayer::kSlots; ++i)
            names += std::string(layer.RecentMenu()->FindItem(BatchLayer::kFirstRecentProfile + i)->fText.Buffer()) + ";";
        return names;
    };
    BatchLayer layer(true, At("prefs").c_str());
    layer.AddMenus();
    add(layer, "a.zavoexport");
    const std::string stored = ReadBytes(At("prefs/renderoptions.settings"));
    {
        FileSizeLimit full(16);
        add(layer, "b.zavoexport");
        add(layer, "c.zavoexport");
    }
    EXPECT_EQ(ReadBytes(At("prefs/renderoptions.settings")), stored);
    EXPECT_EQ(shown(layer), "c.zavoexport;b.zavoexport;a.zavoexport;-;-;-;-;-;-;-;");
    add(layer, "a.zavoexport");
    BatchLayer again(true, At("prefs").c_str());
    again.AddMenus();
    again.ReadRecentExportProfiles();
    EXPECT_EQ(shown(again), "a.zavoexport;c.zavoexport;b.zavoexport;-;-;-;-;-;-;-;");
}

// --- The list ---

TEST_F(BatchExportWndTest, TheListTakesLinkableFileDragsAndGrowsItsRoomOnce)
{
    BatchExportWnd* window = Open();
    BatchExportTextList* list = window->DocList();
    const PF_Rect frame = list->LayerFrame();
    const PF_Point inside((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    const struct {
        const char* name;
        int operations;
        std::vector<int> kinds;
        PF_Point where;
        int answer;
    } kCases[] = {
        {"file, link", kPFDragOperationLink, {PFDragItem::kFiles}, inside, kPFDragOperationLink},
        {"file, copy", kPFDragOperationCopy, {PFDragItem::kFiles}, inside, kPFDragOperationLink},
        {"file, move only", kPFDragOperationMove, {PFDragItem::kFiles}, inside, 0},
        {"text only", kPFDragOperationAll, {PFDragItem::kText}, inside, 0},
        {"text and a file", kPFDragOperationAll, {PFDragItem::kText, PFDragItem::kFiles}, inside, kPFDragOperationLink},
        {"right bottom edge", kPFDragOperationAll, {PFDragItem::kFiles}, PF_Point(frame.right + 1, frame.bottom + 1),
         kPFDragOperationLink},
        {"outside", kPFDragOperationAll, {PFDragItem::kFiles}, PF_Point(frame.right + 2, frame.bottom + 2), 0},
    };
    for (const auto& c : kCases) {
        PFDragItemInfo info;
        info.fOperations = c.operations;
        for (int kind : c.kinds)
            info.fItems.push_back(PFDragItem{kind, PF_String()});
        EXPECT_EQ(list->DropTargetDragOpForPoint(info, c.where, 0), c.answer) << c.name;
        EXPECT_EQ(list->fDropHighlight, c.answer != 0) << c.name;
    }
    PFDragItemInfo files;
    files.fOperations = kPFDragOperationAll;
    files.fItems.push_back(PFDragItem{PFDragItem::kFiles, PF_String()});
    ASSERT_EQ(list->DropTargetDragOpForPoint(files, inside, 0), kPFDragOperationLink);
    PFDragItemInfo own;
    own.fSource = list;
    own.fOperations = kPFDragOperationAll;
    own.fItems.push_back(PFDragItem{PFDragItem::kFiles, PF_String()});
    EXPECT_EQ(list->DropTargetDragOpForPoint(own, inside, 0), 0);
    EXPECT_TRUE(list->fDropHighlight);  // untouched by a drag of its own rows

    EXPECT_EQ(window->ItemCapacity(), 8);
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back("d" + std::to_string(i) + ".zavo");
    Drop(window, twenty);
    EXPECT_EQ(window->ItemCount(), 20);
    EXPECT_EQ(window->ItemCapacity(), 28);
    EXPECT_EQ(list->CountItems(), 20);
    EXPECT_EQ(list->SelItem(), 19);
    EXPECT_TRUE(window->StartButton()->IsEnabled());
    Close(window);
}

// The Add Files button opens a panel for the kinds the list takes, and every
// file chosen there joins the list in the panel's order.
TEST_F(BatchExportWndTest, AddFilesListsEveryFileChosenInItsPanel)
{
    for (const char* name : {"walk.zavo", "run.zavoproj"})
        Touch(At(name));
    BatchExportWnd* window = Open();
    QStringList filters;
    Answer(PF_ModalAnswer::Callback("open", [&](PF_ModalRun& run) {
        auto* panel = static_cast<QFileDialog*>(run.fPanel);
        filters = panel->nameFilters();
        panel->setDirectory(QString::fromStdString(At("")));
        run.fChoosePath("\"walk.zavo\" \"run.zavoproj\"");
    }));
    const PF_Rect button = window->fAddFilesButton->LayerFrame();
    const PF_Rect layer = window->Layer()->Frame();
    Click(static_cast<QWidget*>(window->fSystemWindow),
          QPoint(layer.left + (button.left + button.right) / 2, layer.top + (button.top + button.bottom) / 2));
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(filters, QStringList{"*.zavo *.zavoproj *.orvia *.orviaproj *.orva *.zavobrush *.dorv *.glintreel "
                                   "*.orviaexport *.zavoexport"});
    EXPECT_EQ(Rows(window), "walk.zavo;run.zavoproj");
    Close(window);
}

namespace {

// The rows of the list's left edge, one pixel inside, that a drag over it
// changed from the list as it was shown before.
int ChangedLeftEdgeRows(BatchExportTextList* list, const std::vector<uint8_t>& before)
{
    const std::vector<uint8_t> now = ShownPixels(*list);
    const PF_image* image = list->ViewImage();
    int changed = 0;
    for (int y = 2; image && y < image->fHeight - 2; ++y) {
        const size_t at = static_cast<size_t>(y) * image->fWidth * image->fBytesPerPixel + image->fBytesPerPixel;
        changed += std::memcmp(&before[at], &now[at], image->fBytesPerPixel) != 0 ? 1 : 0;
    }
    return changed;
}

}  // namespace

TEST_F(BatchExportWndTest, AFileDragOverTheListFramesItUntilItLeaves)
{
    BatchExportWnd* window = Open();
    BatchExportTextList* list = window->DocList();
    const PF_Rect frame = list->LayerFrame();
    const PF_Point inside((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    const std::vector<uint8_t> before = ShownPixels(*list);
    PFDragItemInfo files;
    files.fOperations = kPFDragOperationAll;
    files.fItems.push_back(PFDragItem{PFDragItem::kFiles, PF_String()});
    ASSERT_EQ(list->DropTargetDragOpForPoint(files, inside, 0), kPFDragOperationLink);
    EXPECT_EQ(ChangedLeftEdgeRows(list, before), list->ViewImage()->fHeight - 4);
    files.fOperations = 0;  // the drag left the window
    EXPECT_EQ(list->DropTargetDragOpForPoint(files, inside, 0), 0);
    EXPECT_EQ(ChangedLeftEdgeRows(list, before), 0);
    Close(window);
}

TEST_F(BatchExportWndTest, FilesDroppedOnTheListJoinItWhileTheWindowIsLocked)
{
    BatchExportWnd* window = Open();
    BatchExportTextList* list = window->DocList();
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(At("walk.zavo").c_str()), QUrl::fromLocalFile(At("run.zavo").c_str())});
    PFi_SetDragPasteboard(&data);
    std::vector<bool> locked;
    fDocuments.fOnLoad = [&] { locked.push_back(LockHeldElsewhere(window)); };
    const PF_Rect frame = list->LayerFrame();
    PFDragItemInfo info;
    info.fOperations = kPFDragOperationAll;
    info.fItems.push_back(PFDragItem{PFDragItem::kFiles, PF_String()});
    EXPECT_TRUE(list->DropTargetDoDrop(info, PF_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2), 0));
    PFi_SetDragPasteboard(nullptr);
    fDocuments.fOnLoad = nullptr;
    EXPECT_EQ(Rows(window), "walk.zavo;run.zavo");
    EXPECT_EQ(locked, std::vector<bool>(2, true));
    Close(window);
}

// The list reads its documents as the render does: a picture kept in the
// user's library is not missing there.
TEST_F(BatchExportWndTest, TheListFindsAPictureKeptInTheUsersLibrary)
{
    ZavoRenderDocument::Install(nullptr);  // the documents as they are written
    ASSERT_FALSE(WriteSampleWithItsPictureInTheUsersLibrary(At("user")).empty());
    const UserLibrarySource library(At("user/content/Library"));
    ZavoGlobals::AllowMissingMediaAlerts = false;
    MissingMediaLog::Start();
    BatchExportWnd* window = Open();
    EXPECT_TRUE(window->AddDocumentToExportList(PF_Path(At("user/project/sample.zavoproj").c_str())));
    EXPECT_EQ(MissingMediaLog::Recorded(), std::vector<std::string>());
    Close(window);
}

TEST_F(BatchExportWndTest, LegacyDocumentsGetTheLegacyIconButNotTheirSplitEntries)
{
    BatchExportWnd* window = Open();
    BatchExportTextList* list = window->DocList();
    const PF_image* legacy = list->IconForText("walk.orva");
    EXPECT_NE(legacy, list->IconForText("walk.zavo"));
    EXPECT_EQ(list->IconForText("walk (Arms)"), list->IconForText("walk.zavo"));
    EXPECT_EQ(list->IconForText("walk.orva (Arms)"), list->IconForText("walk.zavo"));
    Close(window);
}

std::vector<std::string> gIconAlerts;

int RecordIconAlert(PF_AlertInfo& info)
{
    gIconAlerts.push_back(std::string(info.fExplanation.Buffer()) + "|" + info.fDetail.Buffer());
    return 0;
}

// Without its picture a row shows the stand-in that every missing interface
// picture gets, announced once, rather than a blank square.
TEST_F(BatchExportWndTest, ARowWhosePictureIsMissingShowsTheStandIn)
{
    namespace fs = std::filesystem;
    const fs::path images = At("resources/Images");
    fs::remove(images);
    fs::create_directory(images);
    for (const auto& entry : fs::directory_iterator(std::string(ZAVO_SOURCE_DIR) + "/resources/Images"))
        if (entry.path().filename() != "DocumentIcon.png")
            fs::create_symlink(entry.path(), images / entry.path().filename());
    BatchExportWnd* window = Open();
    gIconAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(RecordIconAlert);
    Drop(window, {"walk.zavo", "run.zavo"});
    PF_SetAlertHook(previous);
    EXPECT_EQ(gIconAlerts, std::vector<std::string>{"Missing resource image!|DocumentIcon"});
    const PF_image* icon = window->DocList()->IconForText("walk.zavo");
    ASSERT_TRUE(icon->fPixels);
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += icon->PixelAddress(x, y)[0] == 255;
    EXPECT_EQ(opaque, 16 * 16) << "the row's picture is blank";
    Close(window);
}

// --- The options panel ---

TEST_F(BatchExportWndTest, TheFrameFieldsAreHeldToTheirRangeAndTheEntireAnimationFillsThem)
{
    fDocuments.fStart = 3;
    fDocuments.fEnd = 40;
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo"});
    const struct {
        const char* start;
        const char* end;
        int startFrame;
        int endFrame;
    } kCases[] = {
        {"2000000", "2000000", 1000000, 1000000},
        {"", "5", 0, 5},
        {"20", "10", 20, 20},
        {"-5", "x", 0, 0},
        {"7", "9", 7, 9},
    };
    for (const auto& c : kCases) {
        window->StartFrameField()->SetValue(c.start, false, false);
        window->EndFrameField()->SetValue(c.end, false, false);
        Send(window, BatchExportWnd::kOptionChanged);
        const ZavoRenderOptions& o = window->ItemAt(0)->fOptions;
        EXPECT_EQ(o.startFrame, c.startFrame) << c.start;
        EXPECT_EQ(o.endFrame, c.endFrame) << c.end;
        EXPECT_EQ(std::string(window->StartFrameField()->Value()), std::to_string(c.startFrame));
        EXPECT_EQ(std::string(window->EndFrameField()->Value()), std::to_string(c.endFrame));
    }
    window->fEntireAnimationCheck->SetValue(true, false, false);
    Send(window, BatchExportWnd::kOptionChanged);
    EXPECT_EQ(window->ItemAt(0)->fOptions.startFrame, 3);
    EXPECT_EQ(window->ItemAt(0)->fOptions.endFrame, 40);
    Send(window, BatchExportWnd::kSelectionChanged);
    EXPECT_STREQ(window->StartFrameField()->Value(), "3");
    EXPECT_FALSE(window->StartFrameField()->IsEnabled());
    EXPECT_FALSE(window->EndFrameField()->IsEnabled());
    Close(window);
}

// Typed in both fields, a text reads as a whole number the way the other
// typed numbers do: what follows the number is ignored, no number reads as 0.
TEST_F(BatchExportWndTest, TheFrameFieldsReadTypedTextAsWholeNumbers)
{
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo"});
    const struct {
        const char* text;
        int frame;
    } kCases[] = {
        {"  12", 12}, {"\t+7", 7},     {"+", 0},      {"-", 0},   {"+-5", 0},
        {"1e400", 1}, {"-1e400", 0},   {"inf", 0},    {"nan", 0}, {"12abc", 12},
        {"", 0},      {"abc", 0},      {"99999999999", 1000000},  {"-99999999999", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        window->StartFrameField()->SetValue(c.text, false, false);
        window->EndFrameField()->SetValue(c.text, false, false);
        Send(window, BatchExportWnd::kOptionChanged);
        EXPECT_EQ(window->ItemAt(0)->fOptions.startFrame, c.frame);
        EXPECT_EQ(window->ItemAt(0)->fOptions.endFrame, c.frame);
        EXPECT_EQ(std::string(window->EndFrameField()->Value()), std::to_string(c.frame));
    }
    Close(window);
}

TEST_F(BatchExportWndTest, RowsNameTheirLayerCompAndSplittingGivesOneRowPerComp)
{
    fDocuments.fComps = {"A", "B", "C"};
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo", "run.zavo"});
    window->DocList()->SetSelItem(0, false, true);
    const struct {
        int comp;
        const char* row;
        int marked;
    } kCases[] = {
        {20000, "walk.zavo (All)", BatchExportWnd::kAllLayerCompsItem},
        {2, "walk.zavo (C)", BatchExportWnd::kFirstLayerComp + 2},
        {7, "walk.zavo", BatchExportWnd::kFirstLayerComp},
        {-1, "walk.zavo", BatchExportWnd::kFirstLayerComp},
    };
    for (const auto& c : kCases) {
        window->ItemAt(0)->fOptions.exportLayerCompIndex = c.comp;
        Send(window, BatchExportWnd::kSelectionChanged);
        EXPECT_EQ(std::string(window->DocList()->GetItem(0)), c.row);
        const PF_Menu* comps = window->fLayerCompPopup->Menu();
        int marked = -1;
        for (int i = 0; i < comps->CountItems(); ++i)
            if (comps->ItemAt(i)->fChecked)
                marked = comps->ItemAt(i)->fCommand;
        EXPECT_EQ(marked, c.marked) << c.comp;
    }
    Send(window, BatchExportWnd::kSplitByLayerComp);
    EXPECT_EQ(Rows(window), "walk.zavo (A);walk (B);walk (C);run.zavo");
    EXPECT_EQ(window->ItemCount(), 4);
    EXPECT_EQ(window->ItemAt(2)->fOptions.exportLayerCompIndex, 2);
    EXPECT_EQ(window->DocList()->SelItem(), 0);
    Close(window);
}

// However many layer comps a document has, choosing one renders that comp:
// the 251st is no stand-in for All (Independently).
TEST_F(BatchExportWndTest, EveryLayerCompOfACrowdedDocumentCanBeChosen)
{
    for (int i = 0; i < 300; ++i)
        fDocuments.fComps.push_back("C" + std::to_string(i));
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo"});
    window->DocList()->SetSelItem(0, false, true);
    window->ItemAt(0)->fOptions.exportLayerCompIndex = 0;
    Send(window, BatchExportWnd::kSelectionChanged);
    for (int comp : {250, 299}) {
        SCOPED_TRACE(comp);
        const PF_MenuItem* item = window->fLayerCompPopup->Menu()->ItemAt(comp);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->fText.Buffer(), ("C" + std::to_string(comp)).c_str());
        PF_Message chosen(item->fCommand);
        window->fLayerCompPopup->HandleMessage(&chosen);
        EXPECT_EQ(window->ItemAt(0)->fOptions.exportLayerCompIndex, comp);
    }
    Close(window);
}

// The comp number that means all comps names none of them: a document with
// more comps offers each one below that number on its own, and no more.
TEST_F(BatchExportWndTest, NoSingleCompOfAHugeDocumentStandsForAllComps)
{
    for (int i = 0; i <= RenderOptionsConfig::kAllLayerComps; ++i)
        fDocuments.fComps.push_back("C" + std::to_string(i));
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo"});
    window->DocList()->SetSelItem(0, false, true);
    window->ItemAt(0)->fOptions.exportLayerCompIndex = 0;
    Send(window, BatchExportWnd::kSelectionChanged);
    const PF_Menu* menu = window->fLayerCompPopup->Menu();
    const PF_MenuItem* last = menu->ItemAt(menu->CountItems() - 3);  // before the separator and All
    ASSERT_NE(last, nullptr);
    PF_Message chosen(last->fCommand);
    window->fLayerCompPopup->HandleMessage(&chosen);
    const int lastSingle = RenderOptionsConfig::kAllLayerComps - 1;
    EXPECT_EQ(window->ItemAt(0)->fOptions.exportLayerCompIndex, lastSingle);
    EXPECT_EQ(Rows(window), "walk.zavo (C" + std::to_string(lastSingle) + ")");
    Close(window);
}

// While a document renders, its first row names the layer comp the engine
// reports, also when one comp's name begins another's, and its number when the
// document has no comp of that number.
TEST_F(BatchExportWndTest, TheFirstRowNamesTheLayerCompBeingRendered)
{
    fDocuments.fComps = {"Arm", "Arms"};
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo"});
    const struct {
        int asked;
        int running;
        const char* output;
        int percent;
        const char* row;
        const char* title;
    } kCases[] = {
        {20000, 1, "walk-Arms.mp4", 40, "walk.zavo - 40% - Arms", "Zavo Batch Export - walk-Arms.mp4 - 40%"},
        {20000, 0, "walk-Arm1.mp4", 0, "walk.zavo - 0% - Arm", "Zavo Batch Export - walk-Arm1.mp4 - 0%"},
        {1, 1, "walk-Arms.mp4", 100, "walk.zavo - 100% - Arms", "Zavo Batch Export - walk-Arms.mp4 - 100%"},
        {5, -1, "walk.mp4", 7, "walk.zavo - 7% - 5", "Zavo Batch Export - walk.mp4 - 7%"},
        {-1, -1, "walk.mp4", 40, "walk.zavo - 40%", "Zavo Batch Export - walk.mp4 - 40%"},
    };
    for (const auto& c : kCases) {
        window->ItemAt(0)->fOptions.exportLayerCompIndex = c.asked;
        PF_Message progress(BatchExportWnd::kProgress);
        progress.Set("exportFileName", c.output);
        progress.Set("percent", c.percent);
        progress.Set("comp", c.running);
        window->HandleMessage(&progress);
        Send(window, BatchExportWnd::kRefreshTimer);
        EXPECT_STREQ(window->TopRowText().Buffer(), c.row) << c.output;
        // The dock shows the percent, the title the output's name and the percent.
        EXPECT_EQ(window->DockProgress(), c.percent) << c.output;
        EXPECT_STREQ(window->Title().Buffer(), c.title) << c.output;
    }
    Close(window);
}

// A format no preset is named after still marks the first preset, so the
// controls follow the selected item rather than the one shown before.
TEST_F(BatchExportWndTest, AnItemWhoseFormatNamesNoPresetStillSetsTheControls)
{
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo", "run.zavo"});
    window->ItemAt(0)->fOptions.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    window->ItemAt(1)->fOptions.outputFormat = ZavoExportFormat::FromString("Movie|No Such Preset");
    window->DocList()->SetSelItem(0, false, true);
    Send(window, BatchExportWnd::kSelectionChanged);
    ASSERT_TRUE(window->fGIFOptionsButton->IsEnabled());
    window->DocList()->SetSelItem(1, false, true);
    Send(window, BatchExportWnd::kSelectionChanged);
    EXPECT_FALSE(window->fGIFOptionsButton->IsEnabled());
    Close(window);
}

// A format or preset picked in the pop-ups goes to the selected item and to
// the window's own options, which new documents and windows start from; the
// item's codec options are cleared once the controls are read, not before.
TEST_F(BatchExportWndTest, APickedFormatReachesTheItemTheWindowAndLaterWindows)
{
    const PF_String preferred = ZavoGlobals::PreferredExportFormat;
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo"});
    window->ItemAt(0)->fOptions.mediaPluginOptions = "crf 18";
    const auto format = [](const ZavoRenderOptions& o) {
        return std::string(ZavoExportFormat::ToString(o.outputFormat).Buffer());
    };
    const auto presetNamed = [&](const char* name) {
        for (int i = 0; i < window->fPresetMenu->CountItems(); ++i)
            if (window->fPresetMenu->ItemAt(i)->fText == name)
                return window->fPresetMenu->ItemAt(i)->fCommand;
        return 0;
    };
    const struct {
        const char* name;
        bool fromFormatMenu;
        std::function<int()> command;
        const char* picked;
        bool gifOptions;
    } kCases[] = {
        {"animated GIF", true, [&] { return window->fFormatMenu->AnimatedGIFID(); }, "Movie|Animated GIF", true},
        {"image sequence", true, [&] { return window->fFormatMenu->ImageSequenceID(); }, "Image|PNG", false},
        {"JPEG preset", false, [&] { return presetNamed("JPEG"); }, "Image|JPEG", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_Message pick(c.command());
        (c.fromFormatMenu ? window->fFormatPopup : window->fPresetPopup)->HandleMessage(&pick);
        EXPECT_EQ(format(window->ItemAt(0)->fOptions), c.picked);
        EXPECT_EQ(format(window->fRenderOptions), c.picked);
        EXPECT_STREQ(ZavoGlobals::PreferredExportFormat.Buffer(), c.picked);
        EXPECT_EQ(window->fGIFOptionsButton->IsEnabled(), c.gifOptions);
    }
    EXPECT_STREQ(window->ItemAt(0)->fOptions.mediaPluginOptions.Buffer(), "crf 18");
    Send(window, BatchExportWnd::kOptionChanged);
    EXPECT_STREQ(window->ItemAt(0)->fOptions.mediaPluginOptions.Buffer(), "");
    EXPECT_EQ(format(window->ItemAt(0)->fOptions), "Image|JPEG");
    Drop(window, {"run.zavo"});
    EXPECT_EQ(format(window->ItemAt(1)->fOptions), "Image|JPEG");
    BatchExportWnd* later = Open();
    EXPECT_EQ(format(later->fRenderOptions), "Image|JPEG");
    Close(later);
    Close(window);
    ZavoGlobals::PreferredExportFormat = preferred;
}

// The animated GIF options chosen in their pop-up go to the selected item
// when it closes, and the pop-up shows each item's own when it opens again.
TEST_F(BatchExportWndTest, TheAnimatedGIFOptionsGoToTheSelectedItemWhenTheirPopUpCloses)
{
    BatchExportWnd* window = Open();
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    Drop(window, {"walk.zavo", "run.zavo"});
    AnimGIFPopup* popup = window->fGIFPopup;
    const auto select = [&](int row) {
        window->DocList()->SetSelItem(row, false, true);
        Send(window, BatchExportWnd::kSelectionChanged);
    };
    select(0);
    ASSERT_TRUE(window->fGIFOptionsButton->IsEnabled());
    window->fGIFOptionsButton->OnMouseDown(PF_Point(2, 2), 1, 0, nullptr);
    ASSERT_TRUE(popup->IsAttached());
    PF_Message sixteenColours(AnimGIFPopup::kTwoColorsItem + 3);
    popup->ColorsPopup()->HandleMessage(&sixteenColours);
    popup->TransparencyBox()->SetValue(true, true, true);
    popup->OnMouseDownOutside(PF_Point(-5, -5), 1, 0, nullptr);
    EXPECT_FALSE(popup->IsAttached());
    EXPECT_EQ(window->ItemAt(0)->fOptions.animGIF_numColors, 16);
    EXPECT_TRUE(window->ItemAt(0)->fOptions.animGIF_transparency);
    EXPECT_EQ(window->ItemAt(1)->fOptions.animGIF_numColors, 256);
    EXPECT_FALSE(window->ItemAt(1)->fOptions.animGIF_transparency);
    const struct {
        int row;
        int coloursItem;
        bool transparency;
    } kShown[] = {{1, AnimGIFPopup::kTwoColorsItem + 7, false}, {0, AnimGIFPopup::kTwoColorsItem + 3, true}};
    for (const auto& shown : kShown) {
        SCOPED_TRACE(shown.row);
        select(shown.row);
        window->fGIFOptionsButton->OnMouseDown(PF_Point(2, 2), 1, 0, nullptr);
        EXPECT_EQ(popup->ColorsPopup()->Menu()->FirstCheckedMsg(), shown.coloursItem);
        EXPECT_EQ(popup->TransparencyBox()->Value(), shown.transparency);
        popup->OnMouseDownOutside(PF_Point(-5, -5), 1, 0, nullptr);
    }
    Close(window);
}

TEST_F(BatchExportWndTest, ALongPathIsCutInTheMiddleTwoCharactersAtATime)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    PF_Font* saved = PF_App::gRegularFont;
    PF_App::gRegularFont = font.get();
    BatchExportWnd* window = Open();
    const PF_String path("/a/very/long/folder/name/that/goes/on/and/on/and/on/and/on/until/it/is/far/too/wide/walk.zavo");
    const PF_String shown = window->FitText(path, 200);
    EXPECT_LT(font->StringWidth(shown.Buffer(), false), 200);
    EXPECT_EQ((path.VisibleCharLength() - shown.VisibleCharLength()) % 2, 0) << shown.Buffer();
    EXPECT_NE(std::string(shown.Buffer()).find("\u2026"), std::string::npos);
    EXPECT_EQ(std::string(shown.Buffer()).substr(0, 3), "/a/");
    PF_String shallower = path;  // two characters more would not fit
    shallower.TruncateVisibleCharsToLength(shown.VisibleCharLength() + 2, true, PFTextTruncationMiddle);
    EXPECT_GE(font->StringWidth(shallower.Buffer(), false), 200) << shown.Buffer();
    EXPECT_STREQ(window->FitText("short", 200).Buffer(), "short");
    // A folder named by a damaged profile may be far longer than any path: it
    // is cut as quickly, keeping its start and its end.
    const PF_String huge = PF_String("/a/") + PF_String(std::string(300000, 'x').c_str()) + "/walk.zavo";
    const std::string cut = window->FitText(huge, 200).Buffer();
    EXPECT_LT(font->StringWidth(cut.c_str(), false), 200);
    EXPECT_EQ(cut.substr(0, 3), "/a/");
    EXPECT_EQ(cut.substr(cut.size() - 9), "walk.zavo");
    Close(window);
    PF_App::gRegularFont = saved;
}

// The path text names the selected document as its file is named, cut in the
// middle when wider than its room; the folder text names the chosen folder,
// cut to fit beside its caption; each says so when there is nothing to name.
TEST_F(BatchExportWndTest, ThePathAndFolderTextsNameTheSelectedDocumentAndTheChosenFolder)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    PF_Font* saved = PF_App::gRegularFont;
    PF_App::gRegularFont = font.get();
    const std::string longName = std::string(120, 'w') + ".zavo";
    const std::string longFolder = "out/" + std::string(150, 'f');
    std::filesystem::create_directories(At(longFolder));
    BatchExportWnd* window = Open();
    const auto width = [&](const std::string& text) { return font->StringWidth(text.c_str(), false); };
    const auto pathText = [&] { return std::string(window->fPathLabel->Value().Buffer()); };
    const auto folderText = [&] { return std::string(window->fFolderLabel->Value().Buffer()); };
    EXPECT_EQ(pathText(), "(No project selected)");
    EXPECT_EQ(folderText(), "Selected folder: (No Selection)");

    Drop(window, {"scene\\1.zavo", longName});
    window->DocList()->SetSelItem(0, false, true);
    Send(window, BatchExportWnd::kSelectionChanged);
    EXPECT_EQ(pathText(), At("scene\\1.zavo"));  // a name's backslash is no folder
    window->DocList()->SetSelItem(1, false, true);
    Send(window, BatchExportWnd::kSelectionChanged);
    const std::string cutPath = pathText();
    EXPECT_LT(width(cutPath), 391) << cutPath;
    EXPECT_NE(cutPath.find("\u2026"), std::string::npos) << cutPath;
    EXPECT_EQ(cutPath.substr(0, 5), At(longName).substr(0, 5));
    EXPECT_TRUE(cutPath.ends_with("w.zavo")) << cutPath;

    PF_Message chosen(BatchExportWnd::kDestination);
    chosen.Set("path", At("out").c_str());
    window->HandleMessage(&chosen);
    EXPECT_EQ(folderText(), "Selected folder: " + At("out"));
    chosen.Set("path", At(longFolder).c_str());
    window->HandleMessage(&chosen);
    const std::string cutFolder = folderText();
    EXPECT_EQ(cutFolder.substr(0, 17 + 5), "Selected folder: " + At("").substr(0, 5));
    EXPECT_NE(cutFolder.find("\u2026"), std::string::npos) << cutFolder;
    EXPECT_TRUE(cutFolder.ends_with("ff")) << cutFolder;
    // The folder takes at most the room its caption leaves of 392 pixels.
    EXPECT_LE(width(cutFolder), 392 - width("%s")) << cutFolder;
    window->fToProjectFolderRadio->SetValue(true, true, false);
    window->fToFolderRadio->SetValue(false, true, false);
    Send(window, BatchExportWnd::kDestination);
    EXPECT_EQ(folderText(), "Selected folder: (No Selection)");
    Close(window);
    PF_App::gRegularFont = saved;
}

// A document's layer comp menu lists its comps and then All (Independently),
// which a document without comps offers alone, its comp switch unusable.
TEST_F(BatchExportWndTest, TheLayerCompMenuListsTheCompsAndThenAll)
{
    const struct {
        std::vector<std::string> comps;
        const char* menu;
        bool usable;
    } kCases[] = {
        {{}, "|All (Independently)|", false},
        {{"Arm", "Leg"}, "Arm|Leg||All (Independently)|", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.menu);
        fDocuments.fComps = c.comps;
        BatchExportWnd* window = Open();
        Drop(window, {"walk.zavo"});
        window->DocList()->SetSelItem(0, false, true);
        Send(window, BatchExportWnd::kSelectionChanged);
        const PF_Menu* menu = window->fLayerCompPopup->Menu();
        std::string items;
        for (int i = 0; i < menu->CountItems(); ++i)
            items += std::string(menu->ItemAt(i)->fText.Buffer()) + "|";
        EXPECT_EQ(items, c.menu);
        EXPECT_EQ(window->fLayerCompCheck->IsEnabled(), c.usable);
        EXPECT_EQ(window->fSplitButton->IsEnabled(), c.usable);
        Close(window);
    }
}

// --- Profiles ---

TEST_F(BatchExportWndTest, ProfilesOpenWithClampedFramesTheirFolderAndTheirComps)
{
    fDocuments.fComps = {"A", "B"};
    for (const char* name : {"a.zavo", "b.zavo", "c.zavo"})
        Touch(At(name));
    std::filesystem::create_directories(At("out"));
    const std::string profile = At("three.zavoexport");
    std::ofstream(profile) << "{\"exportDir\": \"" << At("out") << "\", \"Items\": ["
                           << "{\"docPath\": \"" << At("a.zavo") << "\", \"startFrame\": -5, \"endFrame\": 2000000},"
                           << "{\"docPath\": \"" << At("b.zavo") << "\", \"startFrame\": 50, \"endFrame\": 10,"
                           << " \"exportLayerCompIndex\": 1, \"exportLayerCompID\": \"x\", \"exportLayerCompName\": \"Zed\"},"
                           << "{\"docPath\": \"" << At("c.zavo") << "\", \"exportAllLayerComps\": true},"
                           // found by its identifier although renamed and moved; found by place and name without one
                           << "{\"docPath\": \"" << At("a.zavo") << "\", \"exportLayerCompIndex\": 0,"
                           << " \"exportLayerCompID\": \"id-B\", \"exportLayerCompName\": \"Old\"},"
                           << "{\"docPath\": \"" << At("b.zavo") << "\", \"exportLayerCompIndex\": 1,"
                           << " \"exportLayerCompName\": \"B\"}]}";
    Answer(PF_ModalAnswer::Button("alert", 0));  // the comp of b is not in the document
    BatchExportWnd* window = Open();
    window->AddExportProfile(PF_Path(profile.c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(window->ItemCount(), 5);
    EXPECT_EQ(window->ItemAt(3)->fOptions.exportLayerCompIndex, 1);
    EXPECT_EQ(window->ItemAt(4)->fOptions.exportLayerCompIndex, 1);
    EXPECT_EQ(window->ItemAt(0)->fOptions.startFrame, 0);
    EXPECT_EQ(window->ItemAt(0)->fOptions.endFrame, 1000000);
    EXPECT_EQ(window->ItemAt(1)->fOptions.startFrame, 50);
    EXPECT_EQ(window->ItemAt(1)->fOptions.endFrame, 50);
    EXPECT_EQ(window->ItemAt(1)->fOptions.exportLayerCompIndex, -1);
    EXPECT_EQ(window->ItemAt(2)->fOptions.exportLayerCompIndex, 20000);
    EXPECT_EQ(Rows(window), "a.zavo;b.zavo;c.zavo (All);a.zavo (B);b.zavo (B)");
    EXPECT_STREQ(window->OutputFolder().Buffer(), At("out").c_str());
    EXPECT_TRUE(window->fToFolderRadio->Value());
    EXPECT_STREQ(window->Layer()->fRecentProfiles[0].Buffer(), profile.c_str());
    EXPECT_TRUE(window->StartButton()->IsEnabled());

    // An empty folder in the profile selects next to each project.
    std::ofstream(At("beside.zavoexport")) << "{\"exportDir\": \"\", \"Items\": [{\"docPath\": \"" << At("a.zavo")
                                           << "\"}]}";
    window->AddExportProfile(PF_Path(At("beside.zavoexport").c_str()));
    EXPECT_TRUE(window->OutputFolder().IsEmpty());
    EXPECT_TRUE(window->fToProjectFolderRadio->Value());
    EXPECT_FALSE(window->fToFolderRadio->Value());
    // A damaged profile changes nothing and says so.
    std::ofstream(At("damaged.zavoexport")) << "{\"Items\": [1]}";
    Answer(PF_ModalAnswer::Button("alert", 0));
    window->AddExportProfile(PF_Path(At("damaged.zavoexport").c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(window->ItemCount(), 6);
    Close(window);
}

// A profile without items is no failure: the list and the output folder stay
// as they were, and the profile heads the recent profiles.
TEST_F(BatchExportWndTest, AProfileWithoutItemsChangesNothingButHeadsTheRecentProfiles)
{
    std::filesystem::create_directories(At("out"));
    std::filesystem::create_directories(At("elsewhere"));
    std::ofstream(At("one.zavoexport")) << "{\"exportDir\": \"" << At("out") << "\", \"Items\": [{\"docPath\": \""
                                        << At("a.zavo") << "\"}]}";
    std::ofstream(At("empty.zavoexport")) << "{\"exportDir\": \"" << At("elsewhere") << "\"}";
    Touch(At("a.zavo"));
    BatchExportWnd* window = Open();
    window->AddExportProfile(PF_Path(At("one.zavoexport").c_str()));
    window->AddExportProfile(PF_Path(At("empty.zavoexport").c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "a.zavo");
    EXPECT_STREQ(window->OutputFolder().Buffer(), At("out").c_str());
    EXPECT_TRUE(window->fToFolderRadio->Value());
    EXPECT_EQ(RecentProfiles(window).rfind(At("empty.zavoexport") + ";" + At("one.zavoexport") + ";", 0), 0u)
        << RecentProfiles(window);
    Close(window);
}

// A profile made for other versions of its projects may name many comps they
// lack: one alert names each project with its comp, rather than one for each.
TEST_F(BatchExportWndTest, LayerCompsNotFoundInSeveralProjectsAreNamedInOneAlert)
{
    fDocuments.fComps = {"A"};
    std::ofstream profile(At("renamed.zavoexport"));
    profile << "{\"Items\": [";
    for (int i = 0; i < 14; ++i) {
        const std::string project = At("p" + std::to_string(i) + ".zavo");
        Touch(project);
        profile << (i > 0 ? "," : "") << "{\"docPath\": \"" << project
                << "\", \"exportLayerCompIndex\": 0, \"exportLayerCompName\": \"Gone" << i << "\"}";
    }
    profile << "]}";
    profile.close();
    BatchExportWnd* window = Open();
    std::string alert;
    Answer(RecordAlertTexts(&alert));
    window->AddExportProfile(PF_Path(At("renamed.zavoexport").c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);  // a further alert, unanswered, would fail the test
    ASSERT_EQ(window->ItemCount(), 14);
    EXPECT_EQ(window->ItemAt(13)->fOptions.exportLayerCompIndex, -1);
    EXPECT_NE(alert.find("The layer comps designated to be exported from the files below were not found"),
              std::string::npos)
        << alert;
    EXPECT_NE(alert.find(At("p11.zavo") + " (Gone11)"), std::string::npos) << alert;
    EXPECT_EQ(alert.find(At("p12.zavo")), std::string::npos) << alert;
    EXPECT_NE(alert.find("and 2 more"), std::string::npos) << alert;
    Close(window);
}

TEST_F(BatchExportWndTest, MissingProjectsAreSkippedAllAtOnceWhenTheBoxIsTicked)
{
    std::ofstream(At("missing.zavoexport")) << "{\"Items\": [{\"docPath\": \"" << At("x.zavo") << "\"}, {\"docPath\": \""
                                            << At("y.zavo") << "\"}, {\"docPath\": \"" << At("z.zavo") << "\"}]}";
    const auto cancel = [](bool skipAll) {
        return PF_ModalAnswer::Callback("alert", [skipAll](PF_ModalRun& run) {
            PF_Wnd* alert = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(alert->LayerAt(0));
            ASSERT_NE(layer->CheckBox(), nullptr);
            layer->CheckBox()->SetValue(skipAll, true, false);
            PF_Message ticked(SmartAlertLayer::kCheckBoxMessage);
            alert->HandleMessage(&ticked);
            run.fPressButton(1);
        });
    };
    BatchExportWnd* window = Open();
    for (const auto& answers : {std::vector<PF_ModalAnswer>{cancel(true)},
                                std::vector<PF_ModalAnswer>{cancel(false), cancel(false), cancel(false)}}) {
        for (const PF_ModalAnswer& answer : answers)
            Answer(answer);
        window->AddExportProfile(PF_Path(At("missing.zavoexport").c_str()));
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(window->ItemCount(), 0);
    }
    Close(window);
}

// The window may close while a profile's missing project is asked about:
// nothing more is asked or told, of that profile (its other projects, its
// folder, the projects that cannot be read) or of the files dropped with it.
TEST_F(BatchExportWndTest, ClosingWhileAMissingProjectIsAskedAboutAsksNoMore)
{
    const std::vector<std::vector<const char*>> kDrops = {
        {"two.zavoexport"},
        {"two.zavoexport", "again.zavoexport", "notes.txt"},
    };
    std::ofstream(At("notes.txt")) << "not a document";
    for (const char* name : {"two", "again"})
        std::ofstream(At(std::string(name) + ".zavoexport"))
            << "{\"exportDir\": \"" << At("gone") << "\", \"Items\": [{\"docPath\": \"" << At("x.zavo")
            << "\"}, {\"docPath\": \"" << At("y.zavo") << "\"}, {\"docPath\": \"" << At("notes.txt") << "\"}]}";
    for (const auto& drop : kDrops) {
        SCOPED_TRACE(drop.size());
        BatchExportWnd* window = Open();
        Answer(PF_ModalAnswer::Callback("alert", [window](PF_ModalRun&) { window->CloseWhenIdle(); }));
        auto* add = new PF_Message(BatchExportWnd::kAdd);
        auto* paths = new PF_Message();
        for (const char* name : drop)
            paths->Set(At(name).c_str(), "");
        add->Set("path", paths);
        PF_CrossThreadMessages::Post(window, add, false);  // taken as an event, which the close awaits
        ProcessEvents();  // a further question, unanswered, would fail the test
        ProcessEvents();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
}

// A moved project is found through the open panel, which shows the files it
// could be (any file for a name without an extension); a moved output folder
// through the folder panel, and without one the missing folder stays chosen.
TEST_F(BatchExportWndTest, AProfilesMovedProjectsAndFolderCanBeLocated)
{
    for (const char* name : {"a.zavo", "moved.zavo", "found", "notes.txt"})
        Touch(At(name));
    std::filesystem::create_directories(At("out"));
    const auto profile = [this](const std::string& folder, const std::string& project) {
        std::ofstream(At("p.zavoexport")) << "{\"exportDir\": \"" << folder << "\", \"Items\": [{\"docPath\": \""
                                          << project << "\"}]}";
        return PF_Path(At("p.zavoexport").c_str());
    };
    const struct {
        std::string folder, project;
        std::vector<PF_ModalAnswer> panels;  // after Locate in the question
        const char* rows;
        std::string outputFolder;
        const char* hidden;  // a file the open panel does not show
    } kCases[] = {
        {"", At("gone/scene"), {PF_ModalAnswer::Path("open", At("found").c_str())}, "found", "", nullptr},
        {"", At("gone/b.zavo"), {PF_ModalAnswer::Path("open", At("moved.zavo").c_str())}, "moved.zavo", "", "notes.txt"},
        {At("gone"), At("a.zavo"), {PF_ModalAnswer::Path("folder", At("out").c_str())}, "a.zavo", At("out"), nullptr},
        {At("gone"), At("a.zavo"), {PF_ModalAnswer::Cancel("folder")}, "a.zavo", At("gone"), nullptr},
    };
    for (const auto& c : kCases) {
        BatchExportWnd* window = Open();
        QStringList filters;
        Answer(PF_ModalAnswer::Button("alert", 0));
        for (PF_ModalAnswer answer : c.panels) {
            if (answer.fKind == "open") {
                const std::string chosen = answer.fPath;
                answer = PF_ModalAnswer::Callback("open", [&filters, chosen](PF_ModalRun& run) {
                    filters = static_cast<QFileDialog*>(run.fPanel)->nameFilters();
                    run.fChoosePath(chosen.c_str());
                });
            }
            Answer(answer);
        }
        window->AddExportProfile(profile(c.folder, c.project));
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << c.project;
        EXPECT_EQ(Rows(window), c.rows);
        EXPECT_EQ(std::string(window->OutputFolder().Buffer()), c.outputFolder);
        EXPECT_EQ(window->fToFolderRadio->Value(), !c.outputFolder.empty());
        if (c.panels.front().fKind == "open") {
            // A filter names its patterns in brackets; a panel without one shows everything.
            QStringList patterns;
            if (filters.isEmpty())
                patterns << "*";
            for (const QString& filter : filters) {
                const qsizetype open = filter.indexOf('('), close = filter.lastIndexOf(')');
                patterns += (open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter)
                                .split(' ', Qt::SkipEmptyParts);
            }
            EXPECT_TRUE(QDir::match(patterns, QString::fromStdString(PF_Path(At(c.rows).c_str()).Name().Buffer())))
                << patterns.join(' ').toStdString();
            if (c.hidden) {
                EXPECT_FALSE(QDir::match(patterns, c.hidden)) << patterns.join(' ').toStdString();
            }
        }
        Close(window);
    }
}

// A hand-written profile may name its project and folder relative to where
// the process runs: the list and the destination name the very files found,
// so the output goes where the window says.
TEST_F(BatchExportWndTest, AProfilesRelativePathsNameWhatWasFound)
{
    Touch(At("a.zavo"));
    std::filesystem::create_directories(At("out"));
    std::ofstream(At("rel.zavoexport")) << "{\"exportDir\": \"out\", \"Items\": [{\"docPath\": \"a.zavo\"}]}";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(At(""));
    BatchExportWnd* window = Open();
    window->AddExportProfile(PF_Path(At("rel.zavoexport").c_str()));
    std::filesystem::current_path(previous);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(window->ItemCount(), 1);
    EXPECT_EQ(std::filesystem::path(window->ItemAt(0)->fDocPath.Buffer()), std::filesystem::path(At("a.zavo")));
    EXPECT_EQ(std::filesystem::path(window->OutputFolder().Buffer()), std::filesystem::path(At("out")));
    EXPECT_TRUE(window->fToFolderRadio->Value());
    Close(window);
}

// A profile's projects are read together: those that cannot be read, a
// damaged one and a FIFO, are named in one alert.
TEST_F(BatchExportWndTest, TheProjectsOfAProfileThatCannotBeReadAreNamedInOneAlert)
{
    Touch(At("walk.zavo"));
    Touch(At("damaged.zavo"));
    ASSERT_EQ(mkfifo(At("pipe.zavo").c_str(), 0600), 0);
    std::ofstream profile(At("mixed.zavoexport"));
    profile << "{\"Items\": [";
    for (const char* file : {"walk.zavo", "damaged.zavo", "pipe.zavo"})
        profile << (file[0] == 'w' ? "" : ",") << "{\"docPath\": \"" << At(file) << "\"}";
    profile << "]}";
    profile.close();
    BatchExportWnd* window = Open();
    std::string alert;
    Answer(RecordAlertTexts(&alert));
    window->AddExportProfile(PF_Path(At("mixed.zavoexport").c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "walk.zavo");
    EXPECT_NE(alert.find("The project files listed below could not be read."), std::string::npos) << alert;
    for (const char* file : {"damaged.zavo", "pipe.zavo"})
        EXPECT_NE(alert.find(At(file)), std::string::npos) << file;
    // However many fail, the alert names the first twelve and counts the rest.
    PF_StringList dropped;
    for (int i = 0; i < 14; ++i) {
        const std::string path = At("damaged" + std::to_string(i) + ".zavo");
        Touch(path);
        dropped.Add(path.c_str());
    }
    Answer(RecordAlertTexts(&alert));
    window->OnFileDrop(dropped, PF_Point(0, 0), 0);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_NE(alert.find(At("damaged11.zavo")), std::string::npos) << alert;
    EXPECT_EQ(alert.find(At("damaged12.zavo")), std::string::npos) << alert;
    EXPECT_NE(alert.find("and 2 more"), std::string::npos) << alert;
    EXPECT_EQ(Rows(window), "walk.zavo");
    Close(window);
}

TEST_F(BatchExportWndTest, SavedProfilesGetTheExtensionHeadTheRecentListAndOpenAgain)
{
    BatchExportWnd* window = Open(true);
    Drop(window, {"walk.zavo"});
    window->ItemAt(0)->fOptions.exportLayerCompIndex = 20000;
    PF_Message save(BatchExportWnd::kSaveProfile);
    save.Set("path", At("mine").c_str());
    window->HandleMessage(&save);
    ASSERT_NE(window->Profile(), nullptr);
    EXPECT_STREQ(window->Profile()->fPath.Buffer(), At("mine.zavoexport").c_str());
    const std::string text = ReadBytes(At("mine.zavoexport"));
    EXPECT_EQ(text.substr(0, 15), "{\r\t\"exportDir\":");
    EXPECT_NE(text.find("\"exportLayerCompIndex\": 20000"), std::string::npos);
    EXPECT_STREQ(window->Layer()->RecentMenu()->FindItem(5410)->fText.Buffer(), "mine.zavoexport");
    Send(window, 5410);
    EXPECT_EQ(Rows(window), "walk.zavo (All);walk.zavo (All)");
    // A save that cannot be written keeps the profile saved before.
    PF_Message nowhere(BatchExportWnd::kSaveProfile);
    nowhere.Set("path", At("no/such/folder/p").c_str());
    Answer(PF_ModalAnswer::Button("alert", 0));
    window->HandleMessage(&nowhere);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(window->Profile()->fPath.Buffer(), At("mine.zavoexport").c_str());
    Close(window);
    EXPECT_EQ(fQuits, 1);
}

// Save Profile asks where through its panel: "Export Profile.zavoexport"
// until a profile is saved, then the profile saved last, in its folder.
TEST_F(BatchExportWndTest, SaveProfileProposesTheProfileSavedLast)
{
    std::filesystem::create_directories(At("profiles"));
    BatchExportWnd* window = Open(true);
    Drop(window, {"walk.zavo"});
    // The panel's title and proposed file; `chosen` answers it, an empty one cancels it.
    const auto proposal = [&](const std::string& chosen) {
        std::string shown;
        Answer(PF_ModalAnswer::Callback("save", [&shown, chosen](PF_ModalRun& run) {
            const auto* panel = static_cast<QFileDialog*>(run.fPanel);
            shown = panel->windowTitle().toStdString() + ": " + panel->selectedFiles().value(0).toStdString();
            if (chosen.empty())
                run.fCancel();
            else
                run.fChoosePath(chosen.c_str());
        }));
        Send(window, BatchExportWnd::kSaveProfile);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        return shown;
    };
    const std::string first = proposal(At("profiles/list"));
    EXPECT_EQ(first.substr(0, first.find(": ")), "Save As");
    EXPECT_EQ(std::filesystem::path(first.substr(first.find(": ") + 2)).filename(), "Export Profile.zavoexport");
    ASSERT_NE(window->Profile(), nullptr);
    EXPECT_STREQ(window->Profile()->fPath.Buffer(), At("profiles/list.zavoexport").c_str());
    EXPECT_EQ(proposal(""), "Save As: " + At("profiles/list.zavoexport"));
    Close(window);
}

// A frame typed but not yet confirmed goes into the profile saved.
TEST_F(BatchExportWndTest, AProfileKeepsTheFrameTypedLast)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"walk.zavo"});
    window->DocList()->SetSelItem(0, false, true);
    window->StartFrameField()->SetValue("", false, false);
    window->Layer()->SetFocusView(window->StartFrameField());
    window->StartFrameField()->OnKeyDown('7', 0, '7');
    PF_Message save(BatchExportWnd::kSaveProfile);
    save.Set("path", At("typed.zavoexport").c_str());
    window->HandleMessage(&save);
    ASSERT_NE(window->Profile(), nullptr);
    ASSERT_EQ(window->Profile()->fItems.size(), 1u);
    EXPECT_EQ(window->Profile()->fItems[0]->fConfig.startFrame, 7);
    EXPECT_EQ(window->ItemAt(0)->fOptions.startFrame, 7);
    Close(window);
}

// A profile save cut short by a full disk, or aimed at a folder, says so and
// keeps the profile saved before: its file, the window's profile and the
// recent list.
TEST_F(BatchExportWndTest, AProfileSaveThatCannotBeWrittenKeepsTheOneSavedBefore)
{
    BatchExportWnd* window = Open(true);
    Drop(window, {"walk.zavo"});
    PF_Message save(BatchExportWnd::kSaveProfile);
    save.Set("path", At("mine.zavoexport").c_str());
    window->HandleMessage(&save);
    ASSERT_NE(window->Profile(), nullptr);
    const std::string saved = ReadBytes(At("mine.zavoexport"));
    const std::string recent = RecentProfiles(window);
    EXPECT_EQ(recent.rfind(At("mine.zavoexport"), 0), 0u) << recent;
    Drop(window, {"a-document-whose-name-makes-the-profile-longer.zavo"});
    std::filesystem::create_directory(At("folder.zavoexport"));
    for (const char* name : {"mine.zavoexport", "folder.zavoexport"}) {
        SCOPED_TRACE(name);
        PF_Message again(BatchExportWnd::kSaveProfile);
        again.Set("path", At(name).c_str());
        Answer(PF_ModalAnswer::Button("alert", 0));  // the disk error
        {
            FileSizeLimit limit(saved.size());
            window->HandleMessage(&again);
        }
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_STREQ(window->Profile()->fPath.Buffer(), At("mine.zavoexport").c_str());
        EXPECT_EQ(ReadBytes(At("mine.zavoexport")), saved);
        EXPECT_EQ(RecentProfiles(window), recent);
    }
    Close(window);
}

// Two batch windows, as two batch processes keep them, share the recent
// profiles: each saved profile heads the list the other saved meanwhile.
TEST_F(BatchExportWndTest, EachWindowsSavedProfileJoinsTheRecentProfilesTheOtherSaved)
{
    BatchExportWnd* first = Open(true);
    BatchExportWnd* second = Open(true);
    Drop(first, {"walk.zavo"});
    Drop(second, {"run.zavo"});
    const auto save = [this](BatchExportWnd* window, const char* name) {
        PF_Message message(BatchExportWnd::kSaveProfile);
        message.Set("path", At(name).c_str());
        window->HandleMessage(&message);
    };
    save(first, "a");
    save(second, "b");
    save(first, "c");
    const char* const kNewestFirst[] = {"c.zavoexport", "b.zavoexport", "a.zavoexport"};
    for (int i = 0; i < 3; ++i) {
        const PF_MenuItem* item = first->Layer()->RecentMenu()->FindItem(BatchLayer::kFirstRecentProfile + i);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->fText.Buffer(), kNewestFirst[i]) << i;
    }
    Close(second);
    Close(first);
}

// --- Rendering ---

TEST_F(BatchExportWndTest, DocumentsRenderInTurnIntoTheFolderAndAFailureIsNamed)
{
    std::filesystem::create_directories(At("out"));
    BatchExportWnd* window = Open();
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    Drop(window, {"walk.zavo", "gone.zavo", "run.zavo"});
    std::filesystem::remove(At("gone.zavo"));
    PF_Message folder(BatchExportWnd::kDestination);
    folder.Set("path", At("out").c_str());
    window->HandleMessage(&folder);
    ASSERT_STREQ(window->OutputFolder().Buffer(), At("out").c_str());
    for (int i = 0; i < 3; ++i)
        window->ItemAt(i)->fOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    window->DocList()->SetSelItem(-1, false, true);
    Answer(PF_ModalAnswer::Button("alert", 0));  // names the document that failed
    Send(window, BatchExportWnd::kStart);
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    EXPECT_STREQ(window->StartButton()->Label().Buffer(), "Pause");
    WaitForRunEnd(window);
    EXPECT_EQ(window->ItemCount(), 0);
    EXPECT_EQ(window->DocList()->CountItems(), 0);
    EXPECT_STREQ(window->StartButton()->Label().Buffer(), "Start");
    EXPECT_FALSE(window->StartButton()->IsEnabled());
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(window->LastFailures().size(), 1u);
    EXPECT_NE(std::string(window->LastFailures()[0].Buffer()).find("gone.zavo"), std::string::npos);
    EXPECT_EQ(Probe(At("out/walk.mp4")), "48,24,4\n");
    EXPECT_EQ(Probe(At("out/run.mp4")), "48,24,4\n");
    EXPECT_FALSE(std::filesystem::exists(At("walk.mp4")));
    Close(window);
}

// Only a folder that is there takes the output: a chosen file, pipe or name
// not yet made is refused and the folder before stays.
TEST_F(BatchExportWndTest, AChosenOutputThatIsNoFolderIsRefused)
{
    std::filesystem::create_directories(At("out"));
    Touch(At("file"));
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0) << strerror(errno);
    BatchExportWnd* window = Open();
    PF_Message good(BatchExportWnd::kDestination);
    good.Set("path", At("out").c_str());
    window->HandleMessage(&good);
    ASSERT_STREQ(window->OutputFolder().Buffer(), At("out").c_str());
    for (const char* name : {"file", "pipe", "missing"}) {
        SCOPED_TRACE(name);
        Answer(PF_ModalAnswer::Button("alert", 1));  // Cancel: no other folder
        PF_Message chosen(BatchExportWnd::kDestination);
        chosen.Set("path", At(name).c_str());
        window->HandleMessage(&chosen);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_STREQ(window->OutputFolder().Buffer(), At("out").c_str());
    }
    EXPECT_FALSE(std::filesystem::exists(At("missing")));
    Close(window);
}

// A folder that cannot be written is refused with a question: OK opens the
// folder panel again, Cancel keeps the folder chosen before. The project
// folder radio empties the output folder, and the preferences keep it empty.
TEST_F(BatchExportWndTest, AFolderThatCannotBeWrittenAsksAgainAndTheProjectFolderEmptiesTheChoice)
{
    std::filesystem::create_directories(At("out"));
    std::filesystem::create_directories(At("locked"));
    std::filesystem::create_directories(At("other"));
    BatchExportWnd::sFolderIsWritable = [this](const PF_Path& folder) {
        return std::string(folder.Buffer()) != At("locked");
    };
    BatchExportWnd* window = Open();
    PF_Message good(BatchExportWnd::kDestination);
    good.Set("path", At("out").c_str());
    window->HandleMessage(&good);
    ASSERT_STREQ(window->OutputFolder().Buffer(), At("out").c_str());
    PF_Message locked(BatchExportWnd::kDestination);
    locked.Set("path", At("locked").c_str());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Cancel
    window->HandleMessage(&locked);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(window->OutputFolder().Buffer(), At("out").c_str());
    Answer(PF_ModalAnswer::Button("alert", 0));  // OK: the panel again
    Answer(PF_ModalAnswer::Path("folder", At("other").c_str()));
    window->HandleMessage(&locked);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(window->OutputFolder().Buffer(), At("other").c_str());
    EXPECT_TRUE(window->fToFolderRadio->Value());
    window->fToProjectFolderRadio->SetValue(true, true, false);
    window->fToFolderRadio->SetValue(false, true, false);
    Send(window, BatchExportWnd::kDestination);
    EXPECT_TRUE(window->OutputFolder().IsEmpty());
    PF_Path stored(At("out").c_str());
    (void)PF_App::gApp->fAppPrefs.GetSecurePath("BatchExportDir", stored, nullptr, false, nullptr);
    EXPECT_STREQ(stored.Buffer(), "");
    Close(window);
}

// On a full disk the alert names the document, what could not be written and
// the system's reason.
TEST_F(BatchExportWndTest, AnOutputOnAFullDiskNamesItsCause)
{
    std::filesystem::create_directories(At("out"));
    BatchExportWnd* window = Open();
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    Drop(window, {"walk.zavo"});
    PF_Message folder(BatchExportWnd::kDestination);
    folder.Set("path", At("out").c_str());
    window->HandleMessage(&folder);
    window->ItemAt(0)->fOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    window->DocList()->SetSelItem(-1, false, true);
    Answer(PF_ModalAnswer::Button("alert", 0));  // names the document that failed
    {
        FileSizeLimit limit(64);
        Send(window, BatchExportWnd::kStart);
        WaitForRunEnd(window);
    }
    ASSERT_EQ(window->LastFailures().size(), 1u);
    const std::string failure = window->LastFailures()[0].Buffer();
    EXPECT_EQ(failure.rfind("walk.zavo: the output could not be written: Frame ", 0), 0u) << failure;
    EXPECT_NE(failure.find(": the frame file could not be written: " + At("out/")), std::string::npos) << failure;
    const std::string cause = std::string(": ") + std::strerror(EFBIG);
    EXPECT_EQ(failure.substr(failure.size() - cause.size()), cause) << failure;
    Close(window);
}

TEST_F(BatchExportWndTest, WithoutAFolderEachOutputGoesNextToItsDocumentOnceForEveryComp)
{
    fDocuments.fComps = {"Arms", "Legs", "Head"};
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo"});
    window->ItemAt(0)->fOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    window->ItemAt(0)->fOptions.exportLayerCompIndex = 20000;
    window->DocList()->SetSelItem(-1, false, true);
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    Send(window, BatchExportWnd::kStart);
    WaitForRunEnd(window);
    for (const char* comp : {"Arms", "Legs", "Head"})
        EXPECT_EQ(Probe(At(std::string("walk-") + comp + ".mp4")), "48,24,4\n") << comp;
    EXPECT_EQ(fDocuments.fApplied, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(window->ItemCount(), 0);
    Close(window);
}

// An entry whose own format is an old movie format is refused before anything
// renders, whichever row is selected, and keeps its format; Start can be
// pressed again, and runs once the entry has a format that can be written.
TEST_F(BatchExportWndTest, AnEntryInALegacyMovieFormatIsRefusedAndStartStaysUsable)
{
    std::filesystem::create_directories(At("out"));
    for (const char* name : {"walk.zavo", "run.zavo"})
        Touch(At(name));
    std::ofstream(At("legacy.zavoexport"))
        << "{\"exportDir\": \"" << At("out") << "\", \"Items\": [{\"docPath\": \"" << At("walk.zavo")
        << "\", \"outputFormatName\": \"Preset|MP4 (MPEG4-AAC)\", \"renderMutedChannels\": true}, {\"docPath\": \""
        << At("run.zavo") << "\", \"outputFormatName\": \"Movie|QuickTime Movie\", \"renderMutedChannels\": true}]}";
    BatchExportWnd* window = Open();
    window->AddExportProfile(PF_Path(At("legacy.zavoexport").c_str()));
    ASSERT_EQ(window->ItemCount(), 2);
    for (const int selected : {1, 0, -1}) {
        SCOPED_TRACE(selected);
        window->DocList()->SetSelItem(selected, false, true);
        Answer(PF_ModalAnswer::Button("alert", 0));  // the format cannot be written
        Send(window, BatchExportWnd::kStart);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(window->RenderState(), BatchExportWnd::kIdle);
        EXPECT_FALSE(window->RenderRunning());
        ASSERT_EQ(window->ItemCount(), 2);
        EXPECT_STREQ(ZavoExportFormat::ToString(window->ItemAt(1)->fOptions.outputFormat).Buffer(),
                     "Movie|QuickTime Movie");
        EXPECT_STREQ(window->StartButton()->Label().Buffer(), "Start");
        EXPECT_TRUE(window->StartButton()->IsEnabled());
    }
    EXPECT_FALSE(std::filesystem::exists(At("out/walk.mp4")));
    EXPECT_FALSE(std::filesystem::exists(At("out/run.mp4")));

    window->ItemAt(1)->fOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    window->DocList()->SetSelItem(-1, false, true);
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    Send(window, BatchExportWnd::kStart);
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    WaitForRunEnd(window);
    EXPECT_EQ(window->ItemCount(), 0);
    EXPECT_EQ(Probe(At("out/walk.mp4")), "48,24,1\n");  // the profile's frame range: frame 0 alone
    EXPECT_EQ(Probe(At("out/run.mp4")), "48,24,1\n");
    Close(window);
}

// Start refuses such a format, but a profile opened while a run is under way
// may list one: its movie keeps to 4000 pixels a side, in proportion.
TEST_F(BatchExportWndTest, ALegacyQuickTimeMovieListedDuringARunKeepsTo4000PixelsASide)
{
    fDocuments.fWidth = 5000;
    fDocuments.fHeight = 2500;
    fDocuments.fEnd = 1;
    std::filesystem::create_directories(At("out"));
    Touch(At("run.zavo"));
    std::ofstream(At("legacy.zavoexport"))
        << "{\"exportDir\": \"" << At("out") << "\", \"Items\": [{\"docPath\": \"" << At("run.zavo")
        << "\", \"outputFormatName\": \"Movie|QuickTime Movie (H.264)\", \"exportEntireAnimation\": true}]}";
    BatchExportWnd* window = Open();
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    Drop(window, {"walk.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    Send(window, BatchExportWnd::kStart);
    ASSERT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    window->AddExportProfile(PF_Path(At("legacy.zavoexport").c_str()));
    ASSERT_EQ(window->ItemCount(), 2);
    Send(window, BatchExportWnd::kStart);
    WaitForRunEnd(window);
    EXPECT_EQ(window->ItemCount(), 0);
    EXPECT_TRUE(window->LastFailures().empty());
    EXPECT_EQ(Probe(At("out/run.mov")), "4000,2000,1\n");
    Close(window);
}

TEST_F(BatchExportWndTest, StartTwicePausesAndRemovingTheFirstRowRestartsWithTheNext)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "second.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    Send(window, BatchExportWnd::kStart);
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    EXPECT_STREQ(window->StartButton()->Label().Buffer(), "Continue");
    Send(window, BatchExportWnd::kStart);
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    window->DocList()->SetSelItem(0, false, true);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: the first document goes
    Send(window, BatchExportWnd::kRemove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "second.zavo");
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    EXPECT_TRUE(window->RenderRunning());
    // Closing while rendering asks; Yes stops the run and keeps its document.
    Answer(PF_ModalAnswer::Button("alert", 1));
    EXPECT_TRUE(window->CloseOK());
    EXPECT_FALSE(window->RenderRunning());
    EXPECT_EQ(window->ItemCount(), 1);
    Close(window);
}

// A document that could not be exported before the removal of the first row
// stopped the run is named as that run ends, though the list renders on; a
// later row goes without a question and stops nothing.
TEST_F(BatchExportWndTest, AFailureBeforeTheFirstRowsRemovalIsNamedWhenTheRunStartsAgain)
{
    BatchExportWnd* window = OpenForShortRuns();
    Drop(window, {"gone.zavo", "held.zavo", "other.zavo", "next.zavo"});
    std::filesystem::remove(At("gone.zavo"));
    fDocuments.fHeldName = "held.zavo";  // renders once its removal stops the run
    BatchExportWnd::sWaitingForTheStop = [this] { fDocuments.fReleased = true; };
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    QElapsedTimer timer;
    timer.start();
    while (window->ItemCount() == 4 && timer.elapsed() < 60000)
        ProcessEvents();
    ASSERT_EQ(Rows(window), "held.zavo;other.zavo;next.zavo");
    window->DocList()->SetSelItem(1, false, true);
    Send(window, BatchExportWnd::kRemove);
    EXPECT_EQ(Rows(window), "held.zavo;next.zavo");
    EXPECT_TRUE(window->RenderRunning());
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    window->DocList()->SetSelItem(0, false, true);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: the held document goes
    std::vector<PF_String> named;
    bool restarted = true;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        named = window->LastFailures();
        restarted = window->RenderRunning();
        run.fPressButton(0);
    }));
    Send(window, BatchExportWnd::kRemove);
    BatchExportWnd::sWaitingForTheStop = nullptr;
    fDocuments.fReleased = true;
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NE(std::string(named[0].Buffer()).find("gone.zavo"), std::string::npos);
    EXPECT_FALSE(restarted) << "named as the stopped run ended, before the next one";
    EXPECT_EQ(Rows(window).substr(0, 4), "next");
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    WaitForRunEnd(window);
    EXPECT_EQ(window->ItemCount(), 0);
    EXPECT_TRUE(window->LastFailures().empty());
    Close(window);
}

// Yes to closing the window over a run ends the run with the window: what it
// could not export before is not told over the window that went.
TEST_F(BatchExportWndTest, ARunEndedByAnAgreedCloseNamesNoFailures)
{
    BatchExportWnd* window = OpenForShortRuns();
    Drop(window, {"gone.zavo", "held.zavo"});
    std::filesystem::remove(At("gone.zavo"));
    fDocuments.fHeldName = "held.zavo";
    BatchExportWnd::sWaitingForTheStop = [this] { fDocuments.fReleased = true; };
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    QElapsedTimer timer;
    timer.start();
    while (window->ItemCount() == 2 && timer.elapsed() < 60000)
        ProcessEvents();
    ASSERT_EQ(Rows(window), "held.zavo");
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: stop the run
    EXPECT_TRUE(window->CloseOK());
    BatchExportWnd::sWaitingForTheStop = nullptr;
    fDocuments.fReleased = true;
    for (int turn = 0; turn < 20; ++turn)
        ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(window->RenderRunning());
    Close(window);
}

// The first row belongs to the run: while it renders, or is paused, that row's
// options cannot change, while the rows after it stay editable; the output
// folder cannot change until the run ends.
TEST_F(BatchExportWndTest, WhileRenderingOnlyTheFirstRowsOptionsAreLocked)
{
    fDocuments.fComps = {"A"};
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "second.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    Send(window, BatchExportWnd::kStart);  // paused: the run still holds its row
    ASSERT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    const std::vector<std::pair<const char*, PF_BaseWidget*>> options = {
        {"format", window->fFormatPopup},           {"preset", window->fPresetPopup},
        {"entire", window->fEntireAnimationCheck},  {"start", window->StartFrameField()},
        {"end", window->EndFrameField()},           {"half size", window->fHalfSizeCheck},
        {"gif", window->fGIFOptionsButton},         {"comp", window->fLayerCompCheck},
        {"comp menu", window->fLayerCompPopup},     {"duplicate", window->fDuplicateButton},
        {"split", window->fSplitButton},            {"beside", window->fToProjectFolderRadio},
        {"select folder", window->fSelectFolderButton}, {"configuration", window->fConfigPopup},
    };
    for (const int row : {0, 1, 0}) {
        window->DocList()->SetSelItem(row, false, true);
        Send(window, BatchExportWnd::kSelectionChanged);
        for (const auto& [name, widget] : options)
            EXPECT_EQ(widget->IsEnabled(), row != 0) << name << " in row " << row;
        EXPECT_FALSE(window->fToFolderRadio->IsEnabled()) << row;
        EXPECT_TRUE(window->fRemoveButton->IsEnabled()) << row;
    }
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: closing stops the run
    EXPECT_TRUE(window->CloseOK());
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kIdle);
    Send(window, BatchExportWnd::kSelectionChanged);
    EXPECT_TRUE(window->fToFolderRadio->IsEnabled());
    EXPECT_FALSE(window->fGIFOptionsButton->IsEnabled());  // PNG: no animated GIF options
    Close(window);
}

// Open documents do not take in files a run writes over while it renders: the
// file-change watcher holds its reports for the run, whichever way it ends.
TEST_F(BatchExportWndTest, ARunHoldsTheFileWatcherUntilItEndsWhicheverWay)
{
    fDocuments.fWidth = 320;
    fDocuments.fHeight = 240;
    fDocuments.fEnd = 400;
    const PF_PathModifiedNotifier* watcher = PF_PathModifiedNotifier::sharedNotifier();
    const auto finish = [this](BatchExportWnd* window) { WaitForRunEnd(window); };
    const auto removeFirst = [this](BatchExportWnd* window) {
        window->DocList()->SetSelItem(0, false, true);
        Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
        Send(window, BatchExportWnd::kRemove);
    };
    const auto close = [this](BatchExportWnd* window) {
        Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
        EXPECT_TRUE(window->CloseOK());
    };
    const struct {
        const char* way;
        bool pause;
        std::function<void(BatchExportWnd*)> end;
    } kCases[] = {{"finished", false, finish}, {"removed", true, removeFirst}, {"closed", true, close}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.way);
        BatchExportWnd* window = Open();
        window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        Drop(window, {"only.zavo"});
        window->DocList()->SetSelItem(-1, false, true);
        Send(window, BatchExportWnd::kStart);
        if (c.pause)
            Send(window, BatchExportWnd::kStart);
        EXPECT_TRUE(watcher->ReportsHeld());
        c.end(window);
        EXPECT_FALSE(window->RenderRunning());
        EXPECT_FALSE(watcher->ReportsHeld());
        Close(window);
    }
    // A run whose thread cannot start holds nothing.
    BatchExportWnd* window = Open();
    Drop(window, {"only.zavo"});
    const auto previous = ExportQueueEngine::sStartThread;
    ExportQueueEngine::sStartThread = [](PFThreadFunction, void*) -> pthread_t { return 0; };
    Answer(PF_ModalAnswer::Button("alert", 0));  // no thread could be started
    Send(window, BatchExportWnd::kStart);
    ExportQueueEngine::sStartThread = previous;
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kIdle);
    EXPECT_FALSE(watcher->ReportsHeld());
    Close(window);
}

TEST_F(BatchExportWndTest, ConfigurationsAreListedInByteOrderAndApplyToTheSelectedItem)
{
    fApp.reset();
    fApp = std::make_unique<ConfigsApp>(At("configs"));
    std::filesystem::create_directories(At("configs"));
    for (const char* name : {"beta", "alpha", "Alpha"}) {
        RenderOptionsConfig config;
        config.path = PF_Path(At(std::string("configs/") + name + ".json").c_str());
        config.halfSize = std::string(name) == "Alpha";
        ASSERT_EQ(config.Write(), RenderOptionsConfig::kWriteOK);
    }
    {
        const RenderOptionsPrefs prefs(fApp->PrefsDir().Buffer());
        PF_Message settings;
        prefs.Read(settings);
        settings.Set(RenderOptionsPrefs::kDefaultConfigKey, "beta");
        prefs.Write(settings);
    }
    BatchExportWnd* window = Open();
    EXPECT_EQ(window->fDefaultConfigIndex, -1);  // a new window starts from the factory settings
    window->LoadRenderOptionsConfigPrefs();
    EXPECT_EQ(window->fDefaultConfigIndex, 2);
    const PF_Menu* menu = window->fConfigPopup->Menu();
    std::string items;
    for (int i = 0; i < menu->CountItems(); ++i)
        items += std::string(menu->ItemAt(i)->fText.Buffer()) + "|";
    EXPECT_EQ(items, "Choose a configuration to apply|Application Defaults||Alpha|alpha|beta||Edit Configurations...|");
    EXPECT_TRUE(menu->ItemAt(0)->fChecked);
    EXPECT_FALSE(menu->ItemAt(0)->fEnabled);
    Drop(window, {"walk.zavo"});
    ASSERT_FALSE(window->ItemAt(0)->fOptions.halfSize);
    PF_Message apply(BatchExportWnd::kApplyConfiguration);
    apply.Set("index", 3);  // "Alpha"
    window->HandleMessage(&apply);
    EXPECT_TRUE(window->ItemAt(0)->fOptions.halfSize);
    EXPECT_TRUE(window->fHalfSizeCheck->Value());
    Close(window);
}

// The configuration chosen in the configurations dialog becomes the default
// for new exporter items, and the window follows it.
TEST_F(BatchExportWndTest, TheConfigurationChosenWhileEditingBecomesTheDefault)
{
    fApp.reset();
    fApp = std::make_unique<ConfigsApp>(At("configs"));
    std::filesystem::create_directories(At("configs"));
    for (const char* name : {"alpha", "beta"}) {
        RenderOptionsConfig config;
        config.path = PF_Path(At(std::string("configs/") + name + ".json").c_str());
        ASSERT_EQ(config.Write(), RenderOptionsConfig::kWriteOK);
    }
    BatchExportWnd* window = Open();
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<RenderOptionsConfigsDlog*>(dialogWindow->LayerAt(0));
        if (!dialog) {
            ADD_FAILURE() << "not the configurations dialog";
            run.fEnd(PF_Dialog::kCancel);
            return;
        }
        dialog->ChooseConfigItem(3);  // Factory Defaults, a separator, alpha, beta
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    Send(window, BatchExportWnd::kEditConfigurations);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    PF_Message settings;
    RenderOptionsPrefs(fApp->PrefsDir().Buffer()).Read(settings);
    EXPECT_EQ(settings.GetString(RenderOptionsPrefs::kDefaultConfigKey), "beta");
    EXPECT_EQ(window->fDefaultConfigIndex, 1);
    Close(window);
}

TEST_F(BatchExportWndTest, DeleteRemovesTheSelectedDocumentUnlessAFieldHasTheKeys)
{
    BatchExportWnd* window = Open();
    Drop(window, {"a.zavo", "b.zavo"});
    window->DocList()->SetSelItem(0, false, true);
    window->Layer()->SetFocus(window->DocList()->Table());
    window->OnKeyDown(PF_Key::Delete, 0, 0);
    EXPECT_EQ(Rows(window), "b.zavo");
    window->Layer()->SetFocusView(window->StartFrameField());
    ASSERT_EQ(window->Layer()->FocusView(), window->StartFrameField());
    window->OnKeyDown(PF_Key::Backspace, 0, 0);
    EXPECT_EQ(window->ItemCount(), 1);
    Close(window);
}

TEST_F(BatchExportWndTest, RemovingTheFirstRowWhilePausedStopsTheRunForGood)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "second.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    Send(window, BatchExportWnd::kStart);
    ASSERT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    window->DocList()->SetSelItem(0, false, true);
    Answer(PF_ModalAnswer::Button("alert", 0));  // No: nothing changes
    Send(window, BatchExportWnd::kRemove);
    EXPECT_EQ(window->ItemCount(), 2);
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
    Send(window, BatchExportWnd::kRemove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "second.zavo");
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kIdle);
    EXPECT_FALSE(window->RenderRunning());
    Close(window);
}

// The run goes on while the user is asked about removing its document: when
// that document is finished before the answer, Yes leaves the next one, which
// now heads the list, listed and rendering.
TEST_F(BatchExportWndTest, RemovingADocumentThatFinishesWhileAskedLeavesTheNextOne)
{
    BatchExportWnd* window = OpenForShortRuns();
    Drop(window, {"first.zavo", "second.zavo"});
    fDocuments.fHeldName = "second.zavo";
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    window->DocList()->SetSelItem(0, false, true);
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        QElapsedTimer timer;
        timer.start();
        while (window->ItemCount() == 2 && timer.elapsed() < 60000)
            ProcessEvents();
        fDocuments.fReleased = true;
        run.fPressButton(1);
    }));
    Send(window, BatchExportWnd::kRemove);
    fDocuments.fReleased = true;
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "second.zavo");
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    WaitForRunEnd(window);
    EXPECT_EQ(window->ItemCount(), 0);
    EXPECT_TRUE(window->LastFailures().empty());
    Close(window);
}

// The run may finish the first document while the question about removing
// it is up: the answer then removes nothing else and stops nothing.
TEST_F(BatchExportWndTest, AFirstRowTheRunFinishesUnderTheRemoveQuestionTakesNoOtherWithIt)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "second.zavo", "third.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    Send(window, BatchExportWnd::kStart);
    ASSERT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    window->DocList()->SetSelItem(0, false, true);
    Answer(PF_ModalAnswer::Callback("alert", [window](PF_ModalRun& run) {
        PF_Message ended(BatchExportWnd::kHeadEnded);  // as the run reports the first document done
        ended.Set("failed", false);
        window->HandleMessage(&ended);
        run.fPressButton(1);  // Yes
    }));
    Send(window, BatchExportWnd::kRemove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "second.zavo;third.zavo");
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: stop the run
    EXPECT_TRUE(window->CloseOK());
    Close(window);
}

// A document handed over while the question is up, after the run finished
// the one asked about, heads the list in its place: Yes leaves it.
TEST_F(BatchExportWndTest, ADocumentListedAfterTheAskedOneFinishedIsNotRemovedInItsPlace)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "spare.zavo"});
    window->DocList()->SetSelItem(1, false, true);
    Send(window, BatchExportWnd::kRemoveWithoutAsking);
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    Send(window, BatchExportWnd::kStart);
    ASSERT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    window->DocList()->SetSelItem(0, false, true);
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        PF_Message ended(BatchExportWnd::kHeadEnded);  // as the run reports the first document done
        ended.Set("failed", false);
        window->HandleMessage(&ended);
        Drop(window, {"late.zavo"});
        run.fPressButton(1);  // Yes
    }));
    Send(window, BatchExportWnd::kRemove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "late.zavo");
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kPaused);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: stop the run
    EXPECT_TRUE(window->CloseOK());
    Close(window);
}

// A frame number typed but not confirmed goes with its row's document, or
// with none when that row goes, never with the document after it.
TEST_F(BatchExportWndTest, ATypedFrameStaysWithItsRowWhenAnEarlierRowGoes)
{
    const struct {
        bool running;  // the run finishes the first row; else the selected row is removed
        int typedRow;
        int secondStart;  // of "second.zavo" afterwards; -1: as it was
    } kCases[] = {{true, 1, 7}, {false, 0, -1}, {false, 1, -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typedRow);
        BatchExportWnd* window = OpenForLongRuns();
        Drop(window, {"first.zavo", "second.zavo", "third.zavo"});
        window->DocList()->SetSelItem(-1, false, true);
        if (c.running) {
            Send(window, BatchExportWnd::kStart);
            Send(window, BatchExportWnd::kStart);
            ASSERT_EQ(window->RenderState(), BatchExportWnd::kPaused);
        }
        const int before = window->ItemAt(2)->fOptions.startFrame;
        window->DocList()->SetSelItem(c.typedRow, false, true);
        window->StartFrameField()->SetValue("", false, false);
        window->Layer()->SetFocusView(window->StartFrameField());
        window->StartFrameField()->OnKeyDown('7', 0, '7');
        ASSERT_STREQ(window->StartFrameField()->Value(), "7");
        if (c.running) {
            PF_Message ended(BatchExportWnd::kHeadEnded);  // as the run reports the first document done
            ended.Set("failed", false);
            window->HandleMessage(&ended);
        } else {
            Send(window, BatchExportWnd::kRemoveWithoutAsking);
        }
        const bool secondLeft = c.running || c.typedRow == 0;
        EXPECT_EQ(Rows(window), secondLeft ? "second.zavo;third.zavo" : "first.zavo;third.zavo");
        if (secondLeft) {
            EXPECT_EQ(window->ItemAt(0)->fOptions.startFrame, c.secondStart < 0 ? before : c.secondStart);
        }
        EXPECT_EQ(window->ItemAt(1)->fOptions.startFrame, before) << "third.zavo";
        if (c.running)
            Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: stop the run
        EXPECT_TRUE(window->CloseOK());
        Close(window);
    }
}

// Yes to removing the first document of a run, given while the window
// closes, stops the run and starts none with the next document.
TEST_F(BatchExportWndTest, RemovingTheFirstRowOfAClosingWindowStartsNoOtherRun)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "second.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    ASSERT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    window->DocList()->SetSelItem(0, false, true);
    int stateAtClose = -1;
    window->fOnClosed = [&stateAtClose](BatchExportWnd* closed) { stateAtClose = closed->RenderState(); };
    Answer(PF_ModalAnswer::Callback("alert", [window](PF_ModalRun& run) {
        window->CloseWhenIdle();
        run.fPressButton(1);  // Yes
    }));
    PF_CrossThreadMessages::Post(window, new PF_Message(BatchExportWnd::kRemove), false);  // an event the close awaits
    ProcessEvents();
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(stateAtClose, BatchExportWnd::kIdle);
}

// The context menu acts on the row it was asked over, which a click on no
// row leaves as it was; Duplicate waits for the run to end.
TEST_F(BatchExportWndTest, TheContextMenuRevealsItsRowAndDuplicatesOnlyWhenIdle)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"walk.zavo", "run.zavo"});
    BatchExportTextList* list = window->DocList();
    PF_Menu* menu = list->ContextMenuForItem(list->Table(), list->ItemAtRow(1), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(list->ContextMenuForItem(list->Table(), nullptr, nullptr), nullptr);
    EXPECT_EQ(list->fContextRow, 1);
    ASSERT_EQ(menu->CountItems(), 4);
    EXPECT_TRUE(menu->IsEnabled(BatchExportTextList::kDuplicate));
    const auto reveal = AnimWnd::sRevealResult;
    std::vector<std::string> revealed;
    AnimWnd::sRevealResult = [&](const char* path) { revealed.emplace_back(path); };
    Send(window, BatchExportTextList::kShowInFinder);
    std::filesystem::remove(At("run.zavo"));
    Answer(PF_ModalAnswer::Button("alert", 0));  // the document is gone
    Send(window, BatchExportTextList::kShowInFinder);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    AnimWnd::sRevealResult = reveal;
    EXPECT_EQ(revealed, std::vector<std::string>{At("run.zavo")});
    list->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    for (int state : {BatchExportWnd::kRendering, BatchExportWnd::kPaused}) {
        ASSERT_EQ(window->RenderState(), state);
        EXPECT_FALSE(list->ContextMenuForItem(list->Table(), list->ItemAtRow(0), nullptr)
                         ->IsEnabled(BatchExportTextList::kDuplicate))
            << state;
        Send(window, BatchExportWnd::kStart);
    }
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: stop the run
    EXPECT_TRUE(window->CloseOK());
    EXPECT_FALSE(window->RenderRunning());
    Close(window);
}

// The menu stays up while rows go (a run drops its first) or come (a split):
// Show in File Manager still names the entry it was asked over, and nothing
// once that entry went.
TEST_F(BatchExportWndTest, TheContextMenusRowFollowsItsEntryWhileRowsComeAndGo)
{
    fDocuments.fComps = {"A", "B"};
    BatchExportWnd* window = Open();
    Drop(window, {"a.zavo", "b.zavo", "c.zavo"});
    BatchExportTextList* list = window->DocList();
    const auto reveal = AnimWnd::sRevealResult;
    std::vector<std::string> revealed;
    AnimWnd::sRevealResult = [&](const char* path) { revealed.emplace_back(std::filesystem::path(path).filename()); };
    const auto removeRow = [&](int row) {
        list->SetSelItem(row, false, true);
        Send(window, BatchExportWnd::kRemoveWithoutAsking);
    };
    ASSERT_NE(list->ContextMenuForItem(list->Table(), list->ItemAtRow(2), nullptr), nullptr);
    removeRow(0);
    Send(window, BatchExportTextList::kShowInFinder);
    window->ItemAt(0)->fOptions.exportLayerCompIndex = 0;
    list->SetSelItem(0, false, true);
    Send(window, BatchExportWnd::kSplitByLayerComp);
    ASSERT_EQ(Rows(window), "b.zavo (A);b (B);c.zavo");
    Send(window, BatchExportTextList::kShowInFinder);
    removeRow(2);
    Send(window, BatchExportTextList::kShowInFinder);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    AnimWnd::sRevealResult = reveal;
    EXPECT_EQ(revealed, (std::vector<std::string>{"c.zavo", "c.zavo"}));
    EXPECT_EQ(list->fContextRow, -1);
    Close(window);
}

// A right click on a row opens the list's menu over it: Remove there takes
// that row, Show in File Manager reveals that row's document; a right click
// below the rows opens none and leaves the menu's row as it was.
TEST_F(BatchExportWndTest, ARightClickOnARowOffersTheMenuForThatRow)
{
    BatchExportWnd* window = Open();
    Drop(window, {"walk.zavo", "run.zavo", "jump.zavo"});
    ProcessEvents();
    BatchExportTextList* list = window->DocList();
    PF_Table* rows = list->Table();
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    const PF_Rect inner = rows->LayerFrame();
    const PF_Rect layer = list->Layer()->Frame();
    const auto rowPoint = [&](int row, int below) {
        const PF_Rect r = rows->RectForRow(row);
        return QPoint(layer.left + inner.left + r.left + 40, layer.top + inner.top + (r.top + r.bottom) / 2 + below);
    };
    Click(content, rowPoint(1, 0), Qt::RightButton);
    ProcessEvents();
    PF_Menu* menu = list->ContextMenu();
    ASSERT_TRUE(menu && menu->IsShown());
    EXPECT_EQ(list->fContextRow, 1);
    std::vector<std::pair<std::string, int>> items;
    for (int i = 0; i < menu->CountItems(); ++i)
        items.emplace_back(menu->ItemAt(i)->fText.Buffer(), menu->ItemAt(i)->fCommand);
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{
                         {"Show in File Manager", 5518}, {"", 0}, {"Remove", 5519}, {"Duplicate", 5520}}));
    // Releases over the item once the opening release has passed, and lets it blink.
    const auto choose = [&](int index) {
        ChooseShownMenuItem(menu, index);
        ProcessEvents();
    };
    choose(2);
    EXPECT_EQ(Rows(window), "walk.zavo;jump.zavo");
    EXPECT_EQ(list->fContextRow, -1);  // its entry went
    Click(content, rowPoint(0, 0), Qt::RightButton);
    ProcessEvents();
    ASSERT_TRUE(menu->IsShown());
    const auto reveal = AnimWnd::sRevealResult;
    std::vector<std::string> revealed;
    AnimWnd::sRevealResult = [&](const char* path) { revealed.emplace_back(std::filesystem::path(path).filename()); };
    choose(0);
    AnimWnd::sRevealResult = reveal;
    EXPECT_EQ(revealed, std::vector<std::string>{"walk.zavo"});
    const QPoint belowTheRows = rowPoint(1, 3 * (rows->RectForRow(1).bottom - rows->RectForRow(1).top + 1));
    ASSERT_LT(belowTheRows.y(), layer.top + inner.bottom);
    Click(content, belowTheRows, Qt::RightButton);
    ProcessEvents();
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(list->fContextRow, 0);
    Close(window);
}

TEST_F(BatchExportWndTest, TheListButtonsShowTheirPicturesAndTellWhatTheyDo)
{
    BatchExportWnd* window = Open();
    const struct {
        PF_Button* button;
        const char* picture;
        const char* tip;
    } kCases[] = {
        {window->fAddFilesButton, "add_queue", "Add Files..."},
        {window->fRemoveButton, "remove_queue", "Remove"},
        {window->fDuplicateButton, "duplicate_queue", "Duplicate Selected Item In The List"},
        {window->fSplitButton, "split_by_layer_comp_queue", "Split Selected Item By Layer Comp"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.picture);
        ASSERT_NE(PF_Button::ShippedImage(c.picture), nullptr);
        EXPECT_EQ(c.button->Image(), PF_Button::ShippedImage(c.picture));
        EXPECT_STREQ(c.button->ToolTip().Buffer(), c.tip);
    }
    Close(window);
}

TEST_F(BatchExportWndTest, OnlyTheBatchProcessWindowHasTheFileMenu)
{
    BatchExportWnd* inside = Open(false);
    EXPECT_EQ(inside->Layer()->MenuBar(), nullptr);
    Close(inside);
    BatchExportWnd* standalone = Open(true);
    ASSERT_NE(standalone->Layer()->MenuBar(), nullptr);
    const PF_Menu* file = standalone->Layer()->MenuBar()->MenuAt(0);
    const struct {
        int command;
        char key;
        unsigned modifiers;
    } kItems[] = {{BatchLayer::kAdd, 'O', 2}, {BatchLayer::kOpenProfile, 'O', 6}, {BatchLayer::kSaveProfile, 'S', 6}};
    for (const auto& item : kItems) {
        const PF_MenuItem* found = nullptr;
        for (int i = 0; i < file->CountItems(); ++i)
            if (file->ItemAt(i)->fCommand == item.command)
                found = file->ItemAt(i);
        ASSERT_NE(found, nullptr) << item.command;
        EXPECT_EQ(found->fKey, item.key);
        EXPECT_EQ(found->fModifiers, item.modifiers);
    }
    Close(standalone);
    EXPECT_EQ(fQuits, 1);
}

// A fresh window starts on frames 1 to 1 in the preferred format, its list as
// high as the three boxes; the stored output folder is taken only when it is
// still a folder that can be written in.
TEST_F(BatchExportWndTest, AFreshWindowStartsFromTheStoredFolderOnlyWhenItIsStillAFolder)
{
    const PF_String preferred = ZavoGlobals::PreferredExportFormat;
    ZavoGlobals::PreferredExportFormat = "Image|PNG";
    std::filesystem::create_directory(At("out"));
    Touch(At("file"));
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0) << strerror(errno);
    const struct {
        std::string stored;
        bool taken;
    } kCases[] = {
        {At("out"), true},
        {At("gone"), false},
        {At("file"), false},
        {At("pipe"), false},
        {"relative/out", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        PF_App::gApp->fAppPrefs.SetSecurePath("BatchExportDir", c.stored.c_str(), nullptr, false, nullptr);
        BatchExportWnd* window = Open();
        EXPECT_STREQ(window->OutputFolder().Buffer(), c.taken ? c.stored.c_str() : "");
        EXPECT_EQ(window->fToFolderRadio->Value(), c.taken);
        EXPECT_EQ(window->fToProjectFolderRadio->Value(), !c.taken);
        EXPECT_EQ(window->fRenderOptions.startFrame, 1);
        EXPECT_EQ(window->fRenderOptions.endFrame, 1);
        EXPECT_STREQ(ZavoExportFormat::ToString(window->fRenderOptions.outputFormat).Buffer(), "Image|PNG");
        const auto height = [](const auto* view) { return view->Frame().bottom - view->Frame().top + 1; };
        const PF_Rect list = window->DocList()->Frame();
        EXPECT_EQ(list.right - list.left + 1, 294);
        EXPECT_EQ(height(window->DocList()),
                  height(window->fProjectBox) + height(window->fRenderOptionsBox) + height(window->fDestinationBox));
        Close(window);
    }
    PF_App::gApp->fAppPrefs.Remove("BatchExportDir");
    ZavoGlobals::PreferredExportFormat = preferred;
}

// Any thread may name the window; the name arrives on the main thread.
TEST_F(BatchExportWndTest, TheTitleSetFromAnotherThreadArrivesOnTheMainThread)
{
    BatchExportWnd* window = Open();
    const struct {
        const char* text;
        const char* title;
    } kCases[] = {{"Walk.zavo 3/10", "Zavo Batch Export - Walk.zavo 3/10"}, {"", "Zavo Batch Export"},
                  {"100% & more", "Zavo Batch Export - 100% & more"}};
    for (const auto& c : kCases) {
        std::thread([&] { window->SetWindowTitle(c.text); }).join();
        ProcessEvents();
        EXPECT_STREQ(window->Title().Buffer(), c.title);
    }
    Close(window);
}

// A window without a readable stored place is centred on its screen.
TEST_F(BatchExportWndTest, OnlyAReadableStoredPlaceKeepsTheWindowFromTheScreensCentre)
{
    const struct {
        const char* stored;  // null: none
        bool centred;
    } kCases[] = {{nullptr, true}, {"40 60", false}, {"forty sixty", true}, {"", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        PF_App::gApp->fPrefs.Remove("BatchExportWnd_location");
        if (c.stored)
            PF_App::gApp->fPrefs.Set("BatchExportWnd_location", c.stored);
        BatchExportWnd* window = Open();
        PFScreenInfo screen;
        ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
        const PF_Rect& area = screen.visibleFrame;
        const PF_Rect content = window->ContentBounds();
        const PF_Point at = window->GetLocation();
        // A window wider or taller than the screen keeps its top left corner on it.
        const PF_Point centred(
            std::max(area.left, area.left + (area.right - area.left) / 2 - (content.right - content.left + 1) / 2),
            std::max(area.top, area.top + (area.bottom - area.top) / 2 - (content.bottom - content.top + 1) / 2));
        if (c.centred) {
            // The panel's refresh after the centring may still grow the window
            // by a few pixels, its top left corner kept.
            EXPECT_NEAR(at.x, centred.x, 4);
            EXPECT_NEAR(at.y, centred.y, 4);
        } else {
            EXPECT_EQ(at.x, 40);
            EXPECT_EQ(at.y, 60);
        }
        Close(window);
    }
    PF_App::gApp->fPrefs.Remove("BatchExportWnd_location");
}

TEST_F(BatchExportWndTest, TheWindowIsExactlyAsLargeAsItsLaidOutContent)
{
    BatchExportWnd* window = Open();
    const PF_Rect content = window->ContentBounds();
    EXPECT_GT(content.right, 399) << "the window grew to its content";
    EXPECT_EQ(window->Layer()->Width(), content.right - content.left + 1);
    EXPECT_EQ(window->Layer()->Height(), content.bottom - content.top + 1);
    Close(window);
}

// Quit asks the application to end; the window's own close on the way out
// must not ask again.
TEST_F(BatchExportWndTest, TheBatchProcessIsAskedToQuitOnceWhenItsWindowClosesAfterQuit)
{
    BatchExportWnd* window = Open(true);
    Send(window, PF_MessageId::kQuit);
    EXPECT_EQ(fQuits, 1);
    Close(window);
    EXPECT_EQ(fQuits, 1);
}

// A quit that reaches the batch process's window while its close question is
// up (a quit from the desktop) waits for that answer: no second question, and
// the window is not closed under the first.
TEST_F(BatchExportWndTest, AQuitWhileClosingIsAskedAboutWaitsForTheAnswer)
{
    BatchExportWnd* window = OpenForLongRuns(true);
    Drop(window, {"first.zavo"});
    Send(window, BatchExportWnd::kStart);
    ASSERT_TRUE(window->RenderRunning());
    int questions = 0;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        ++questions;
        Send(window, PF_MessageId::kQuit);  // a further question, unanswered, would fail the test
        run.fPressButton(1);  // Yes
    }));
    EXPECT_TRUE(window->CloseOK());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(fQuits, 0) << "the quit was taken under the question";
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(window->RenderRunning());
    EXPECT_EQ(window->ItemCount(), 1);
    Close(window);
}

// A quit that reaches the window while the run its close stopped winds down
// is left to that close: no second question, no second wait inside the first.
TEST_F(BatchExportWndTest, AQuitWhileTheStoppedRunEndsIsLeftToTheClose)
{
    BatchExportWnd* window = OpenForLongRuns(true);
    Drop(window, {"first.zavo"});
    Send(window, BatchExportWnd::kStart);
    ASSERT_TRUE(window->RenderRunning());
    int questions = 0;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        ++questions;
        run.fPressButton(1);  // Yes
    }));
    // Once: the hook is not cleared from inside itself, which would free the
    // captures it goes on to use.
    bool waited = false;
    bool shownWhileWaiting = true;
    BatchExportWnd::sWaitingForTheStop = [&] {
        if (std::exchange(waited, true))
            return;
        shownWhileWaiting = static_cast<QWidget*>(window->fSystemWindow)->isVisible();
        Send(window, PF_MessageId::kQuit);
    };
    EXPECT_TRUE(window->CloseOK());
    BatchExportWnd::sWaitingForTheStop = nullptr;
    EXPECT_FALSE(shownWhileWaiting) << "the window waits for the run hidden";
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(fQuits, 0) << "the quit was taken inside the close's wait";
    EXPECT_FALSE(window->RenderRunning());
    Close(window);
}

// Remove pressed again while the first document's removal waits for its run
// to stop asks nothing more: the one removal goes on with the next document.
TEST_F(BatchExportWndTest, RemovingTheFirstRowAgainWhileItsRunStopsAsksNothingMore)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "second.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    ASSERT_TRUE(window->RenderRunning());
    window->DocList()->SetSelItem(0, false, true);
    int questions = 0;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        ++questions;
        run.fPressButton(1);  // Yes
    }));
    bool waited = false;  // once, without clearing the hook from inside itself
    BatchExportWnd::sWaitingForTheStop = [&] {
        if (!std::exchange(waited, true))
            Send(window, BatchExportWnd::kRemove);
    };
    Send(window, BatchExportWnd::kRemove);
    BatchExportWnd::sWaitingForTheStop = nullptr;
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Rows(window), "second.zavo");
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kRendering);
    EXPECT_TRUE(window->RenderRunning());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes to closing
    EXPECT_TRUE(window->CloseOK());
    EXPECT_EQ(window->ItemCount(), 1);
    Close(window);
}

// A pause pressed while the removal of the first row waits for its run to
// stop is kept: the next document does not start rendering.
TEST_F(BatchExportWndTest, APausePressedWhileTheFirstRowsRemovalStopsTheRunIsKept)
{
    BatchExportWnd* window = OpenForLongRuns();
    Drop(window, {"first.zavo", "second.zavo"});
    window->DocList()->SetSelItem(-1, false, true);
    Send(window, BatchExportWnd::kStart);
    ASSERT_TRUE(window->RenderRunning());
    window->DocList()->SetSelItem(0, false, true);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
    bool waited = false;  // once, without clearing the hook from inside itself
    BatchExportWnd::sWaitingForTheStop = [&] {
        if (!std::exchange(waited, true))
            Send(window, BatchExportWnd::kStart);  // Pause
    };
    Send(window, BatchExportWnd::kRemove);
    BatchExportWnd::sWaitingForTheStop = nullptr;
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Rows(window), "second.zavo");
    EXPECT_FALSE(window->RenderRunning()) << "the paused list started again";
    EXPECT_EQ(window->RenderState(), BatchExportWnd::kIdle);
    Close(window);
}

// Files may come from outside the window's events: those named on the
// command line, a document the main window hands over. A close asked for
// while one of them is asked about waits until they are done, and then the
// window goes; nothing more is asked.
TEST_F(BatchExportWndTest, AWindowClosedUnderAQuestionAboutFilesGivenFromOutsideGoesOnceTheyAreDone)
{
    const std::string profile = At("two.zavoexport");
    std::ofstream(profile) << "{\"exportDir\": \"" << At("gone") << "\", \"Items\": [{\"docPath\": \"" << At("x.zavo")
                           << "\"}, {\"docPath\": \"" << At("y.zavo") << "\"}]}";
    const std::function<void(BatchExportWnd*)> kWaysIn[] = {
        [&](BatchExportWnd* window) {
            PF_StringList paths;
            paths.Add(profile.c_str());
            window->OnFileDrop(paths, PF_Point(8, 8), 0);
        },
        [&](BatchExportWnd* window) { window->AddExportProfile(PF_Path(profile.c_str())); },
    };
    for (const auto& wayIn : kWaysIn) {
        BatchExportWnd* window = Open();
        const PF_DeletionWatch watch(window);
        bool goneUnderQuestion = true;
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun&) {
            window->CloseWhenIdle();
            goneUnderQuestion = watch.Gone();
        }));
        wayIn(window);
        EXPECT_FALSE(goneUnderQuestion);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);  // a further question, unanswered, would fail the test
        ProcessEvents();
        EXPECT_TRUE(watch.Gone());
    }
}
