#include "exporttestsupport.h"

#include "clitestsupport.h"
#include "exportdestinationmenu.h"
#include "exportanimation.h"
#include "exporterlauncher.h"
#include "exporterlayer.h"
#include "exporterwnd.h"
#include "exportqueueengine.h"
#include "exportqueueitem.h"
#include "exportqueueprofile.h"
#include "filesizelimit.h"
#include "exportqueuetable.h"
#include "exportsettingsdlog.h"
#include "missingmedialog.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_columnheaderbar.h"
#include "pf_modalanswers.h"
#include "pf_smartalertlayer.h"
#include "pf_contentview_qt.h"
#include "pf_crossthreadmessages.h"
#include "pf_deletionwatch.h"
#include "pf_dockprogress.h"
#include "pf_button.h"
#include "pf_documenthandover_qt.h"
#include "pf_font.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "pf_screen.h"
#include "pf_staticpicture.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "pf_tablecolumn.h"
#include "userlibrarysample.h"
#include "userlibrarysource.h"
#include "zavoexportformat.h"
#include "zavocommands.h"
#include "zavoexportsettingsdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <functional>
#include <utility>

#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The frame layers of the fake documents are no movies.
class NoMovieDocuments : public FakeDocuments {
public:
    int CountMovies(ZavoDoc*) override { return 0; }
};

std::string Joined(const std::vector<PF_String>& texts)
{
    std::string joined;
    for (const PF_String& text : texts)
        joined += (joined.empty() ? "" : ";") + std::string(text.Buffer());
    return joined;
}

}  // namespace

TEST(ExportQueueTableColumns, TheSavedOrderTakesThePlacesOfTheColumnsItNames)
{
    const struct {
        const char* saved;
        const char* columns;
    } kCases[] = {
        {"", "Project;Format;Destination;ExportFileName;LayerComp;Status"},
        {"Status;Project", "Status;Format;Destination;ExportFileName;LayerComp;Project"},
        {"Format;Project;Extra", "Format;Project;Destination;ExportFileName;LayerComp;Status"},
        {"Extra;Project", "Format;Destination;ExportFileName;LayerComp;Status"},
        {"A;B;C;D;E;F;Project;Format;Destination;ExportFileName;LayerComp;Status",
         "Project;Format;Destination;ExportFileName;LayerComp;Status"},
        {"Format;Format;Status", "Project;Format;Destination;ExportFileName;LayerComp;Status"},
        {"Status;Project;Status;Project", "Status;Format;Destination;ExportFileName;LayerComp;Project"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Joined(ExportQueueTable::ColumnOrder(c.saved)), c.columns) << c.saved;
}

class ExporterWndTest : public ExportWindowTest {
protected:
    void SetUp() override
    {
        ExportWindowTest::SetUp();
        // The tool bar's pictures.
        std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images",
                                                  At("resources/Images"));
        ExporterWnd::sQuitApplication = [this] { ++fQuits; };
        ExporterLauncher::sStartProcess = [this](const PF_StringList& arguments) {
            std::string line;
            for (int i = 0; i < arguments.Count(); ++i)
                line += (line.empty() ? "" : " ") + std::string(arguments[i]);
            fStarted.push_back(line);
            return true;
        };
    }
    void TearDown() override
    {
        ExporterWnd::sQuitApplication = [] {};
        ExporterLauncher::sStartProcess = nullptr;
        ExportWindowTest::TearDown();
    }

    ExporterWnd* OpenExporter()
    {
        auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, false);
        window->Show();
        return window;
    }
    // Save Profile as the panel answers it, into the test's folder.
    void SaveProfile(ExporterWnd* window, const char* name)
    {
        PF_Message chosen(ExporterWnd::kSaveProfile);
        chosen.Set("path", At(name).c_str());
        window->HandleMessage(&chosen);
    }
    // The window of a run the test only stood in for, closed as an idle one.
    void CloseIdle(ExporterWnd* window)
    {
        window->Layer()->fState = ExporterLayer::kIdle;
        window->CloseWhenIdle();
        ProcessEvents();
    }

    // The next settings dialog ticks Half Size, saves it as the defaults and is cancelled.
    void AnswerTheSettingsWithHalfSizeSavedAsDefaults()
    {
        Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            dialog->HalfSizeBox()->SetValue(true, false, true);
            PF_Message save(ExportSettingsDlog::kSaveAsDefaults);
            dialog->HandleMessage(&save);
            run.fCancel();
        }));
    }

    // An exporter rendering the whole of a long "walk.zavo" at its head; null
    // when the document could not be queued.
    ExporterWnd* OpenRenderingALongWalk()
    {
        Touch(At("walk.zavo"));
        fDocuments.fWidth = 320;
        fDocuments.fHeight = 240;
        fDocuments.fEnd = 3000;
        ExporterWnd* window = OpenExporter();
        if (!window->AddPath(At("walk.zavo").c_str()))
            return nullptr;
        window->Layer()->Table()->ItemAt(0)->fOptions.exportEntireAnimation = true;
        StartRenderingTheHead(window);
        return window;
    }

    // Starts the run and waits until the item at the head shows its progress.
    void StartRenderingTheHead(ExporterWnd* window)
    {
        PF_Message start(ExporterWnd::kStartPause);
        window->HandleMessage(&start);
        const ExportQueueTable* table = window->Layer()->Table();
        QElapsedTimer timer;
        timer.start();
        while (table->ItemAt(0)->fStatus.IsEmpty() && timer.elapsed() < 30000)
            ProcessEvents();
    }

    // Items whose rows are 0 to count - 1.
    static void FillQueue(ExportQueueTable* table, int count)
    {
        for (int i = 0; i < count; ++i) {
            ExportQueueItem item;
            item.fDocPath = PF_Path(("/docs/" + std::to_string(i) + ".zavo").c_str());
            table->AddItem(item);
        }
    }
    static std::string Rows(const ExportQueueTable* table)
    {
        std::string rows;
        for (int i = 0; i < table->CountItems(); ++i)
            rows += PF_String(table->ItemAt(i)->fDocPath.Name().LeftToLast('.')).Buffer();
        return rows;
    }

    void WaitForRunEnd(ExporterWnd* window)
    {
        QElapsedTimer timer;
        timer.start();
        while ((window->RenderRunning() || window->QueueState() != ExporterLayer::kIdle) && timer.elapsed() < 60000)
            ProcessEvents();
    }

    NoMovieDocuments fDocuments;
    std::vector<std::string> fStarted;
};

TEST_F(ExporterWndTest, DraggedRowsMoveOnlyWhereTheyChangeTheOrder)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 8);
    const std::vector<int> run{2, 3, 4};
    EXPECT_FALSE(table->AcceptsRowDrop(run, 1, false));  // below row 1
    EXPECT_FALSE(table->AcceptsRowDrop(run, 3, true));   // onto the run
    EXPECT_FALSE(table->AcceptsRowDrop(run, 5, true));   // just below it
    EXPECT_FALSE(table->MoveRows(run, 3, false));
    EXPECT_EQ(Rows(table), "01234567");
    EXPECT_TRUE(table->MoveRows(run, 6, true));
    EXPECT_EQ(Rows(table), "01523467");
    // A row after the first one, dropped behind row 0, lands right after it.
    EXPECT_TRUE(table->MoveRows({3}, 0, false));
    EXPECT_EQ(Rows(table), "02153467");
    // While the queue renders, row 0 neither moves nor takes rows in front of it.
    table->fLockedRows = 1;
    EXPECT_FALSE(table->AcceptsRowDrop({0}, 5, true));
    EXPECT_FALSE(table->AcceptsRowDrop({4}, 0, true));
    EXPECT_TRUE(table->AcceptsRowDrop({4}, 1, true));
    table->fLockedRows = 0;
    window->CloseWhenIdle();
    ProcessEvents();
}

// A click gives the queue the keys: typing selects the row whose document
// path starts with the typed text, and the arrows move the selection.
TEST_F(ExporterWndTest, TypingTheStartOfADocumentsPathSelectsItsRow)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    for (const char* path : {"/docs/walk.zavo", "/clips/run.zavo", "/clips/jump.zavo"}) {
        ExportQueueItem item;
        item.fDocPath = PF_Path(path);
        table->AddItem(item);
    }
    ProcessEvents();
    PF_Table* inner = table->InnerTable();
    const PF_Rect frame = inner->LayerFrame();
    const PF_Rect row = inner->RectForRow(0);
    const PF_Point where(frame.left + 40, frame.top + (row.top + row.bottom) / 2);
    PF_Message details;
    details.Set("button", 1);
    window->OnMouseDown(where, 1, 0, &details);
    window->OnMouseUp(where, 1, 0, &details);
    ASSERT_EQ(table->SelectedItems(), std::vector<ExportQueueItem*>{table->ItemAt(0)});
    for (const char key : std::string("/CLIPS/J"))
        window->OnKeyDown(key, 0, key);
    EXPECT_EQ(table->SelectedItems(), std::vector<ExportQueueItem*>{table->ItemAt(2)});
    window->OnKeyDown(PF_Key::Up, 0, 0);
    EXPECT_EQ(table->SelectedItems(), std::vector<ExportQueueItem*>{table->ItemAt(1)});
    window->CloseWhenIdle();
    ProcessEvents();
}

// A document of the legacy kinds shows the legacy document icon in the queue.
TEST_F(ExporterWndTest, LegacyDocumentsShowTheLegacyIcon)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    for (const char* path : {"/docs/a.zavo", "/docs/b.orva", "/docs/c.dorv"}) {
        ExportQueueItem item;
        item.fDocPath = PF_Path(path);
        table->AddItem(item);
    }
    const auto pixels = [table](int row) {
        const PF_BaseImage& icon = table->ItemAt(row)->fIcon;
        std::string bytes;
        for (int y = 0; icon.fPixels && y < icon.fHeight; ++y)
            bytes.append(reinterpret_cast<const char*>(icon.fPixels) + y * icon.fRowBytes,
                         static_cast<size_t>(icon.fWidth) * 4);
        return bytes;
    };
    ASSERT_EQ(pixels(0).size(), 16u * 16u * 4u);
    EXPECT_TRUE(pixels(1) != pixels(0)) << ".orva shows the plain icon";
    EXPECT_TRUE(pixels(2) == pixels(1)) << ".dorv differs from .orva";
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, TheToolBarShowsItsPicturesAndTheWindowNeverGetsNarrowerThanIt)
{
    ExporterWnd* window = OpenExporter();
    const struct {
        int command;
        const char* picture;
    } kButtons[] = {{ExporterWnd::kAdd, "add_queue"},          {ExporterWnd::kRemove, "remove_queue"},
                    {ExporterWnd::kDuplicate, "duplicate_queue"},   {ExporterWnd::kSplitByLayerComp, "split_by_layer_comp_queue"},
                    {ExporterWnd::kSettings, "settings_queue"},     {ExporterWnd::kStartPause, "play_queue"},
                    {ExporterWnd::kStop, "stop_queue"}};
    for (const auto& b : kButtons) {
        SCOPED_TRACE(b.picture);
        ASSERT_NE(PF_Button::ShippedImage(b.picture), nullptr);
        EXPECT_EQ(window->Layer()->Button(b.command)->Image(), PF_Button::ShippedImage(b.picture));
    }
    PF_Point minimum, maximum;
    window->GetMinMaxSize(&minimum, &maximum);
    const PF_Button* last = window->Layer()->Button(ExporterWnd::kStop);
    ASSERT_NE(last, nullptr);
    EXPECT_GT(minimum.x, last->Frame().right + 8) << "the last button keeps its margin";
    EXPECT_LT(minimum.x, last->Frame().right + 48) << "and the window may be as narrow as the tool bar";
    EXPECT_EQ(minimum.y, 200);
    const auto* content = static_cast<const QWidget*>(window->fSystemWindow);
    EXPECT_EQ(content->minimumWidth(), minimum.x) << "a user's resize keeps to the tool bar's width";
    EXPECT_EQ(content->minimumHeight(), 200);
    // The limit stays when the play button changes its face.
    window->Layer()->fState = ExporterLayer::kRendering;
    window->Layer()->UpdatePlayPauseButton();
    window->Layer()->fState = ExporterLayer::kIdle;
    PF_Point again;
    window->GetMinMaxSize(&again, &maximum);
    EXPECT_EQ(again.x, minimum.x);
    window->CloseWhenIdle();
    ProcessEvents();
}

// A window with no place of its own yet opens in the middle of its screen;
// one the user placed before opens where it was left.
TEST_F(ExporterWndTest, TheWindowOpensWhereItWasLeftElseCentredOnItsScreen)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect& area = screen.visibleFrame;
    const PF_Point centred(area.left + (area.right - area.left) / 2 - 200, area.top + (area.bottom - area.top) / 2 - 150);
    const struct {
        const char* stored;
        PF_Point expected;
    } cases[] = {{nullptr, centred}, {"40 50", PF_Point(40, 50)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no stored place");
        PF_App::gApp->fPrefs.Remove("ZavoExporterWnd_location");
        PF_App::gApp->fPrefs.Remove("ZavoExporterWnd_shape");
        if (c.stored)
            PF_App::gApp->fPrefs.Set("ZavoExporterWnd_location", c.stored);
        auto* window = new ExporterWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
        window->Show();
        const PF_Point at = window->GetLocation();
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
        window->CloseWhenIdle();
        ProcessEvents();
    }
    // A size kept from a larger screen leaves the title bar and the tool bar
    // on this one.
    PF_App::gApp->fPrefs.Remove("ZavoExporterWnd_location");
    PF_App::gApp->fPrefs.Set("ZavoExporterWnd_shape", "4096 4096");
    auto* large = new ExporterWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
    large->Show();
    EXPECT_GE(large->GetLocation().x, area.left);
    EXPECT_GE(large->GetLocation().y, area.top);
    large->CloseWhenIdle();
    ProcessEvents();
}

// A queue longer than the window scrolls; its rows are a little tighter than
// a plain table's and the project column is the active one.
TEST_F(ExporterWndTest, ALongQueueScrollsInTightRows)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    PF_Table* rows = table->InnerTable();
    EXPECT_EQ(rows->RowHeight(), PF_Table(false).RowHeight() - 2);
    ASSERT_NE(rows->ActiveColumn(), nullptr);
    EXPECT_STREQ(rows->ActiveColumn()->fIdentifier.Buffer(), "Project");
    EXPECT_EQ(rows->VerticalScrollBar(), nullptr) << "an empty queue fits";
    FillQueue(table, 60);
    rows->_UpdateDisplayGeometry();
    EXPECT_NE(rows->VerticalScrollBar(), nullptr);
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, TheQueueRendersInTurnAndOneSummaryNamesWhatFailed)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    Touch(At("missing.zavo"));
    ExporterWnd* window = OpenExporter();
    PF_StringList paths;
    paths.Add(At("walk.zavo").c_str());
    paths.Add(At("missing.zavo").c_str());
    paths.Add(At("run.zavo").c_str());
    window->OnFileDrop(paths, PF_Point(20, 60), 0);
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_EQ(table->CountItems(), 3);
    std::filesystem::remove(At("missing.zavo"));  // gone by the time it renders
    for (int i = 0; i < 3; ++i)
        table->ItemAt(i)->fOptions.exportEntireAnimation = true;
    Answer(PF_ModalAnswer::Button("alert", 0));  // the summary
    // The play button's tip and picture follow the queue.
    const auto playFace = [&] {
        const PF_Button* play = window->Layer()->Button(ExporterWnd::kStartPause);
        const char* picture = !play->Image()                                           ? " no picture"
                              : play->Image() == PF_Button::ShippedImage("pause_queue") ? " pause"
                              : play->Image() == PF_Button::ShippedImage("play_queue")  ? " play"
                                                                                        : " ?";
        return std::string(play->ToolTip().Buffer()) + picture;
    };
    EXPECT_EQ(playFace(), "Start play");
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    EXPECT_EQ(window->QueueState(), ExporterLayer::kRendering);
    EXPECT_EQ(table->fLockedRows, 1);
    EXPECT_EQ(playFace(), "Pause pause");
    window->HandleMessage(&start);
    EXPECT_EQ(window->QueueState(), ExporterLayer::kPaused);
    EXPECT_EQ(playFace(), "Continue play");
    EXPECT_TRUE(window->Layer()->Button(ExporterWnd::kStop)->IsEnabled());
    window->HandleMessage(&start);
    WaitForRunEnd(window);
    EXPECT_EQ(playFace(), "Start play");
    EXPECT_EQ(table->CountItems(), 0);
    EXPECT_EQ(table->fLockedRows, 0);
    ASSERT_EQ(window->LastFailures().size(), 1u);
    EXPECT_NE(std::string(window->LastFailures()[0].Buffer()).find("missing.zavo"), std::string::npos);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(std::filesystem::exists(At("walk.mp4")));
    EXPECT_TRUE(std::filesystem::exists(At("run.mp4")));
    window->CloseWhenIdle();
    ProcessEvents();
}

// Start / Pause needs rows, whatever the queue's state; Stop needs a run.
TEST_F(ExporterWndTest, ThePlayButtonNeedsRowsAndTheStopButtonARun)
{
    ExporterWnd* window = OpenExporter();
    ExporterLayer* layer = window->Layer();
    const struct {
        int rows;
        int state;
        bool play, stop;
    } kCases[] = {
        {0, ExporterLayer::kIdle, false, false},      {1, ExporterLayer::kIdle, true, false},
        {1, ExporterLayer::kRendering, true, true},   {1, ExporterLayer::kPaused, true, true},
        {0, ExporterLayer::kRendering, false, true},  // the last item ended before the run did
    };
    for (const auto& c : kCases) {
        while (layer->Table()->CountItems() > 0)
            layer->Table()->RemoveItem(layer->Table()->ItemAt(0));
        FillQueue(layer->Table(), c.rows);
        layer->fState = c.state;
        layer->UpdateActionButtonState();
        EXPECT_EQ(layer->Button(ExporterWnd::kStartPause)->IsEnabled(), c.play) << c.rows << " " << c.state;
        EXPECT_EQ(layer->Button(ExporterWnd::kStop)->IsEnabled(), c.stop) << c.rows << " " << c.state;
    }
    CloseIdle(window);
}

// The exporter's own menus: Start / Pause needs rows; Stop only a run that
// renders, not one that is paused; the item commands a selected row.
TEST_F(ExporterWndTest, TheMenusNeedRowsASelectionAndStopARenderingRun)
{
    auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, true);
    window->Show();
    ProcessEvents();
    ExporterLayer* layer = window->Layer();
    ASSERT_NE(layer->MenuBar(), nullptr);
    const struct {
        int rows;
        bool selected;
        int state;
        const char* enabled;  // Start / Pause, Stop, Remove, Duplicate, Settings, Show In Finder
    } kCases[] = {
        {0, false, ExporterLayer::kIdle, "------"},     {1, false, ExporterLayer::kIdle, "S-----"},
        {1, true, ExporterLayer::kIdle, "S-RDEF"},      {1, true, ExporterLayer::kRendering, "STRDEF"},
        {1, true, ExporterLayer::kPaused, "S-RDEF"},    {0, false, ExporterLayer::kRendering, "-T----"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rows) + " " + std::to_string(c.state));
        ExportQueueTable* table = layer->Table();
        while (table->CountItems() > 0)
            table->RemoveItem(table->ItemAt(0));
        FillQueue(table, c.rows);
        table->InnerTable()->SelectItem(c.selected ? table->ItemAt(0) : nullptr, false, true);
        layer->fState = c.state;
        layer->UpdateMenus();
        std::string enabled;
        const std::pair<int, char> kItems[] = {{ExporterWnd::kStartPause, 'S'}, {ExporterWnd::kStop, 'T'},
                                               {ExporterWnd::kRemove, 'R'},     {ExporterWnd::kDuplicate, 'D'},
                                               {ExporterWnd::kSettings, 'E'},   {ExportQueueTable::kShowInFolder, 'F'}};
        for (const auto& [command, letter] : kItems) {
            const PF_MenuItem* item = layer->MenuBar()->FindItem(command);
            ASSERT_NE(item, nullptr) << command;
            enabled += item->fEnabled ? letter : '-';
        }
        EXPECT_EQ(enabled, c.enabled);
        // Add, Open Profile and Save Profile are never disabled.
        for (const int command : {ExporterWnd::kAdd, ExporterWnd::kOpenProfile, ExporterWnd::kSaveProfile})
            EXPECT_TRUE(layer->MenuBar()->FindItem(command)->fEnabled) << command;
    }
    CloseIdle(window);
}

TEST_F(ExporterWndTest, PausedProgressShowsInTheStatusAndTheTitle)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 1);
    window->Layer()->fState = ExporterLayer::kPaused;
    PF_Message progress(ExporterWnd::kProgress);
    progress.Set("exportFileName", "clip.mp4");
    progress.Set("percent", 42);
    progress.Set("elapsedSeconds", 65.0f);
    window->HandleMessage(&progress);
    ProcessEvents();
    EXPECT_STREQ(table->ItemAt(0)->fStatus.Buffer(), "42% - 01:05 - (Paused)");
    EXPECT_STREQ(window->Title().Buffer(), "Zavo Exporter - clip.mp4 - 42% - (Paused)");
    CloseIdle(window);
}

// Progress that comes once the run is over empties the status and the title;
// with nothing queued it changes nothing.
TEST_F(ExporterWndTest, ProgressAfterTheRunEmptiesTheStatusAndTheTitle)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    const auto sendProgress = [&] {
        PF_Message progress(ExporterWnd::kProgress);
        progress.Set("exportFileName", "clip.mp4");
        progress.Set("percent", 42);
        progress.Set("elapsedSeconds", 65.0f);
        window->HandleMessage(&progress);
        ProcessEvents();
    };
    window->Layer()->fState = ExporterLayer::kRendering;
    window->SetWindowTitle("kept.mp4 - 7%");
    sendProgress();
    EXPECT_STREQ(window->Title().Buffer(), "Zavo Exporter - kept.mp4 - 7%") << "no rows: nothing changes";
    FillQueue(table, 1);
    sendProgress();
    EXPECT_STREQ(table->ItemAt(0)->fStatus.Buffer(), "42% - 01:05");
    EXPECT_STREQ(window->Title().Buffer(), "Zavo Exporter - clip.mp4 - 42%");
    window->Layer()->fState = ExporterLayer::kIdle;
    sendProgress();
    EXPECT_STREQ(table->ItemAt(0)->fStatus.Buffer(), "");
    EXPECT_STREQ(window->Title().Buffer(), "Zavo Exporter");
    CloseIdle(window);
}

// Only the exporter that runs by itself has menus of its own and ends the
// program when it closes; both name the file being written in their titles.
TEST_F(ExporterWndTest, TheTitleNamesTheFileBeingWrittenAndOnlyAStandaloneExporterQuits)
{
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone);
        fQuits = 0;
        auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, standalone);
        window->Show();
        EXPECT_EQ(window->Layer()->MenuBar() != nullptr, standalone);
        for (const char* text : {"a.mov", ""}) {
            window->SetWindowTitle(text);
            ProcessEvents();
            EXPECT_STREQ(window->Title().Buffer(), *text ? "Zavo Exporter - a.mov" : "Zavo Exporter");
        }
        window->CloseWhenIdle();
        ProcessEvents();
        EXPECT_EQ(fQuits, standalone ? 1 : 0);
    }
}

// Quit from the exporter's own menu keeps where its window was; one without
// a menu of its own leaves the place to its owner.
TEST_F(ExporterWndTest, QuittingTheStandaloneExporterKeepsItsPlace)
{
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone);
        fQuits = 0;
        PF_App::gApp->fPrefs.Remove("ZavoExporterWnd_location");
        auto* window = new ExporterWnd(PF_Rect(0, 0, 399, 299), nullptr, standalone);
        window->Show();
        window->MoveTo(PF_Point(60, 70));
        ProcessEvents();
        PF_Message quit(PF_MessageId::kQuit);
        window->HandleMessage(&quit);
        EXPECT_EQ(fQuits, standalone ? 1 : 0);
        EXPECT_EQ(PF_App::gApp->fPrefs.HasKey("ZavoExporterWnd_location"), standalone);
        if (standalone) {
            const PF_Point kept = PF_App::gApp->fPrefs.GetPoint("ZavoExporterWnd_location");
            EXPECT_EQ(kept.x, 60);
            EXPECT_EQ(kept.y, 70);
        }
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

TEST_F(ExporterWndTest, DocumentsGoToTheRunningExporterElseToANewOne)
{
    Touch(At("a.zavo"));
    Touch(At("b.zavo"));
    PF_StringList paths;
    paths.Add(At("a.zavo").c_str());
    paths.Add(At("b.zavo").c_str());
    ExporterLauncher nobody;
    nobody.fPaths = &paths;
    nobody.Launch();
    ASSERT_EQ(fStarted.size(), 1u);
    EXPECT_EQ(fStarted[0], "-exporter " + At("a.zavo") + " " + At("b.zavo"));

    ExporterWnd* window = OpenExporter();
    ExporterLauncher running;
    running.fPaths = &paths;
    running.Launch();
    EXPECT_EQ(fStarted.size(), 1u);
    ExporterLauncher nothing;  // nothing to hand over: the running exporter stays alone
    nothing.Launch();
    EXPECT_EQ(fStarted.size(), 1u);
    QElapsedTimer timer;
    timer.start();
    while (window->Layer()->Table()->CountItems() < 2 && timer.elapsed() < 10000)
        ProcessEvents();
    EXPECT_EQ(window->Layer()->Table()->CountItems(), 2);

    ExporterLauncher batch;
    batch.fBatch = true;
    batch.fPaths = &paths;
    batch.Launch();
    ASSERT_EQ(fStarted.size(), 2u);
    EXPECT_EQ(fStarted[1].substr(0, 13), "-batchexport ");
    window->CloseWhenIdle();
    ProcessEvents();
}

// Documents handed to a minimised exporter bring it back to the front.
TEST_F(ExporterWndTest, DocumentsHandedOverBringAMinimisedExporterBack)
{
    Touch(At("a.zavo"));
    PF_StringList paths;
    paths.Add(At("a.zavo").c_str());
    ExporterWnd* window = OpenExporter();
    auto* view = static_cast<QWidget*>(window->fSystemWindow);
    view->showMinimized();
    ProcessEvents();
    ASSERT_TRUE(view->isMinimized());
    ExporterLauncher launcher;
    launcher.fPaths = &paths;
    launcher.Launch();
    QElapsedTimer timer;
    timer.start();
    while (window->Layer()->Table()->CountItems() < 1 && timer.elapsed() < 10000)
        ProcessEvents();
    ProcessEvents();
    EXPECT_EQ(window->Layer()->Table()->CountItems(), 1);
    EXPECT_FALSE(view->isMinimized());
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(fStarted.empty());
    window->CloseWhenIdle();
    ProcessEvents();
}

// A second exporter cannot have the name while the first has it; once the
// first is gone, its socket left behind, the second takes the hand-offs over.
TEST_F(ExporterWndTest, ASecondExporterTakesTheHandOffsOverWhenTheFirstEnds)
{
    Touch(At("a.zavo"));
    ExporterWnd* first = OpenExporter();
    ASSERT_TRUE(first->ReceivesHandOvers());
    ExporterWnd* second = OpenExporter();
    EXPECT_FALSE(second->ReceivesHandOvers());
    first->CloseWhenIdle();
    ProcessEvents();
    for (int tick = 0; tick < 10 && !second->ReceivesHandOvers(); ++tick)
        Advance(0.5);  // the window's timers follow the test's clock
    ASSERT_TRUE(second->ReceivesHandOvers());
    PF_StringList paths;
    paths.Add(At("a.zavo").c_str());
    ExporterLauncher launcher;
    launcher.fPaths = &paths;
    launcher.Launch();
    EXPECT_TRUE(fStarted.empty()) << "no new exporter";
    QElapsedTimer timer;
    timer.start();
    while (second->Layer()->Table()->CountItems() < 1 && timer.elapsed() < 10000)
        ProcessEvents();
    EXPECT_EQ(second->Layer()->Table()->CountItems(), 1);
    second->CloseWhenIdle();
    ProcessEvents();
}

// An exporter whose socket was removed from outside listens again before long.
TEST_F(ExporterWndTest, AnExporterWhoseSocketWasRemovedListensAgain)
{
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->ReceivesHandOvers());
    const QString socket = PFi_DocumentHandOver::SocketPath(ExporterLauncher::kServerName);
    ASSERT_EQ(unlink(socket.toUtf8().constData()), 0);
    EXPECT_FALSE(window->ReceivesHandOvers());
    for (int tick = 0; tick < 10 && !window->ReceivesHandOvers(); ++tick)
        Advance(0.5);  // the window's timers follow the test's clock
    EXPECT_TRUE(window->ReceivesHandOvers());
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, ShowInFolderRevealsEachProjectOnceAndNamesOneThatIsGone)
{
    Touch(At("a.zavo"));
    Touch(At("b.zavo"));
    ExporterWnd* window = OpenExporter();
    for (const char* name : {"a.zavo", "a.zavo", "b.zavo"})
        ASSERT_TRUE(window->AddPath(At(name).c_str()));
    std::filesystem::remove(At("b.zavo"));
    ExportQueueTable* table = window->Layer()->Table();
    for (int i = 0; i < 3; ++i)
        table->InnerTable()->SelectItem(table->ItemAt(i), i > 0, true);
    Answer(PF_ModalAnswer::Button("alert", 0));  // b.zavo is gone
    PF_Message show(ExportQueueTable::kShowInFolder);
    window->HandleMessage(&show);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(fRevealed, std::vector<std::string> {At("a.zavo")});
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, TheQueueIsSavedAsAProfileThatOpensAgain)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    for (const char* file : {"0.zavo", "1.zavo", "2.zavo"}) {
        Touch(At(file));
        ASSERT_TRUE(window->AddPath(At(file).c_str()));
    }
    table->ItemAt(1)->fOptions.exportLayerCompIndex = 20000;
    SaveProfile(window, "queue");
    ASSERT_TRUE(std::filesystem::exists(At("queue.zavoexport")));
    PF_StringList paths;
    paths.Add(At("queue.zavoexport").c_str());
    window->OnFileDrop(paths, PF_Point(20, 60), 0);
    ASSERT_EQ(table->CountItems(), 6);
    EXPECT_EQ(Rows(table), "012012");
    EXPECT_STREQ(table->ItemAt(4)->fLayerCompLabel.Buffer(), "All");
    window->CloseWhenIdle();
    ProcessEvents();
}

// A profile named ".json" is taken as a project when dropped (the documents
// here read any file); the Open Profile panel offers such files and opens
// them as profiles.
TEST_F(ExporterWndTest, AJsonProfileOpensFromTheProfilePanelButNotAsADrop)
{
    Touch(At("walk.zavo"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    SaveProfile(window, "queue");
    table->RemoveItem(table->ItemAt(0));
    std::filesystem::copy_file(At("queue.zavoexport"), At("queue.json"));
    PF_StringList dropped;
    dropped.Add(At("queue.json").c_str());
    window->OnFileDrop(dropped, PF_Point(20, 60), 0);
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_STREQ(table->ItemAt(0)->fDocPath.Buffer(), At("queue.json").c_str());
    EXPECT_STREQ(window->Layer()->fDatabase->fExportProfiles[0], At("queue.zavoexport").c_str());
    table->RemoveItem(table->ItemAt(0));
    QStringList filters;
    QString title;
    Answer(PF_ModalAnswer::Callback("open", [&](PF_ModalRun& run) {
        const auto* panel = static_cast<QFileDialog*>(run.fPanel);
        filters = panel->nameFilters();
        title = panel->windowTitle();
        run.fChoosePath(At("queue.json").c_str());
    }));
    PF_Message open(ExporterWnd::kOpenProfile);
    window->HandleMessage(&open);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(title.toStdString(), "Open an export profile");
    EXPECT_TRUE(filters.join(" ").contains("*.json")) << filters.join(" ").toStdString();
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_STREQ(table->ItemAt(0)->fDocPath.Buffer(), At("walk.zavo").c_str());
    ASSERT_GT(window->Layer()->fDatabase->fExportProfiles.Count(), 0);
    EXPECT_STREQ(window->Layer()->fDatabase->fExportProfiles[0], At("queue.json").c_str());
    window->CloseWhenIdle();
    ProcessEvents();
}

// Save Profile proposes "Export Profile.zavoexport" until a profile is saved,
// then the profile saved last, in its folder.
TEST_F(ExporterWndTest, SaveProfileProposesTheProfileSavedLast)
{
    std::filesystem::create_directories(At("profiles"));
    ExporterWnd* window = OpenExporter();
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
        PF_Message save(ExporterWnd::kSaveProfile);
        window->HandleMessage(&save);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        return shown;
    };
    const std::string first = proposal(At("profiles/queue.zavoexport"));
    EXPECT_EQ(first.substr(0, first.find(": ")), "Save As");
    EXPECT_EQ(QFileInfo(QString::fromStdString(first.substr(first.find(": ") + 2))).fileName().toStdString(),
              "Export Profile.zavoexport");
    ASSERT_TRUE(std::filesystem::exists(At("profiles/queue.zavoexport")));
    EXPECT_EQ(proposal(""), "Save As: " + At("profiles/queue.zavoexport"));
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, AnEmptyQueueIsSavedAsAProfileAndListedFirst)
{
    ExporterWnd* window = OpenExporter();
    Answer(PF_ModalAnswer::Path("save", At("empty.zavoexport").c_str()));
    PF_Message save(ExporterWnd::kSaveProfile);
    window->HandleMessage(&save);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_TRUE(std::filesystem::exists(At("empty.zavoexport")));
    ASSERT_GT(window->Layer()->fDatabase->fExportProfiles.Count(), 0);
    EXPECT_STREQ(window->Layer()->fDatabase->fExportProfiles[0], At("empty.zavoexport").c_str());
    window->CloseWhenIdle();
    ProcessEvents();
}

// A profile that is not written is said so, and the recent list keeps the
// profile saved before it at its front.
TEST_F(ExporterWndTest, AProfileThatCannotBeSavedIsNamedAndNotListed)
{
    ExporterWnd* window = OpenExporter();
    SaveProfile(window, "good.zavoexport");
    const std::filesystem::path stray = std::filesystem::current_path() / ".zavoexport";
    for (const std::string& path : {std::string(), At("missing/queue.zavoexport")}) {
        Answer(PF_ModalAnswer::Button("alert", 0));
        PF_Message save(ExporterWnd::kSaveProfile);
        save.Set("path", path.c_str());
        window->HandleMessage(&save);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert for '" << path << "'";
        EXPECT_FALSE(std::filesystem::exists(stray)) << path;
        std::filesystem::remove(stray);
        ASSERT_EQ(window->Layer()->fDatabase->fExportProfiles.Count(), 1) << path;
        EXPECT_STREQ(window->Layer()->fDatabase->fExportProfiles[0], At("good.zavoexport").c_str());
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// A full disk keeps the profile saved before and is told once.
TEST_F(ExporterWndTest, AProfileCutShortByAFullDiskKeepsTheOldOneAndIsReportedOnce)
{
    ExporterWnd* window = OpenExporter();
    FillQueue(window->Layer()->Table(), 8);
    const std::string path = At("queue.zavoexport");
    PF_Message save(ExporterWnd::kSaveProfile);
    save.Set("path", path.c_str());
    window->HandleMessage(&save);
    const auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string saved = read();
    ASSERT_GT(saved.size(), 2048u);
    FillQueue(window->Layer()->Table(), 1);
    Answer(PF_ModalAnswer::Button("alert", 0));
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    const struct rlimit previous = limit;
    limit.rlim_cur = 1024;
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    window->HandleMessage(&save);
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(read(), saved);
    window->CloseWhenIdle();
    ProcessEvents();
}

// On a full disk the profile already there stays as it was, and the failure
// is named, once, rather than the new profile listed.
TEST_F(ExporterWndTest, AProfileSavedOnAFullDiskLeavesTheOldOneAsItWas)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    SaveProfile(window, "queue.zavoexport");
    std::ifstream first(At("queue.zavoexport"), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    window->Layer()->fDatabase->fExportProfiles.Clear();
    Answer(PF_ModalAnswer::Button("alert", 0));  // once: a second alert, unanswered, would fail the test
    {
        const FileSizeLimit full(64);
        SaveProfile(window, "queue.zavoexport");
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the failure is named";
    std::ifstream second(At("queue.zavoexport"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>()), before);
    EXPECT_EQ(window->Layer()->fDatabase->fExportProfiles.Count(), 0);
    std::error_code error;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(At(""), error))
        files += entry.path().filename().string().find("queue") != std::string::npos ? 1 : 0;
    EXPECT_EQ(files, 1) << "no half-written profile is left beside it";
    window->CloseWhenIdle();
    ProcessEvents();
}

// Opened profiles and chosen folders go to the front of their recent lists,
// once each; the lists keep the ten and twenty newest.
TEST_F(ExporterWndTest, RecentProfilesAndFoldersKeepTheNewestFirst)
{
    ExporterWnd* window = OpenExporter();
    const PF_PathList& profiles = window->Layer()->fDatabase->fExportProfiles;
    for (int i = 0; i < 11; ++i) {
        Touch(At("p" + std::to_string(i) + ".zavoexport"), R"({"Items": []})");
        window->AddExportProfile(PF_Path(At("p" + std::to_string(i) + ".zavoexport").c_str()));
    }
    window->AddExportProfile(PF_Path(At("p5.zavoexport").c_str()));
    Touch(At("broken.zavoexport"), R"({"Items": [1]})");
    Answer(PF_ModalAnswer::Button("alert", 0));
    window->AddExportProfile(PF_Path(At("broken.zavoexport").c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    std::string listed;
    for (int i = 0; i < profiles.Count(); ++i)
        listed += PF_String(PF_Path(profiles[i]).Name().LeftToLast('.')).Buffer() + std::string(" ");
    EXPECT_EQ(listed, "p5 p10 p9 p8 p7 p6 p4 p3 p2 p1 ");

    const PF_PathList& folders = window->Layer()->fDatabase->fExportFolders;
    const int before = folders.Count();
    const auto choose = [&](const std::string& folder) {
        std::filesystem::create_directories(folder);
        PF_Message chosen(ExportQueueTable::kChooseFolder);
        chosen.Set("path", folder.c_str());
        window->HandleMessage(&chosen);
    };
    choose(At("nothing selected"));
    EXPECT_EQ(folders.Count(), before);
    FillQueue(window->Layer()->Table(), 1);
    window->Layer()->Table()->InnerTable()->SelectItem(window->Layer()->Table()->ItemAt(0), false, false);
    for (int i = 0; i < 21; ++i)
        choose(At("out" + std::to_string(i)));
    choose(At("out3"));
    ASSERT_EQ(folders.Count(), 20);
    EXPECT_EQ(std::string(folders[0]), At("out3"));
    EXPECT_EQ(std::string(folders[1]), At("out20"));
    EXPECT_EQ(std::string(folders[19]), At("out1"));
    window->CloseWhenIdle();
    ProcessEvents();
}

// A recent folder that has gone, or is now a file or a pipe, cannot take the
// outputs: the user is asked for another and, on Cancel, nothing changes.
TEST_F(ExporterWndTest, ADestinationThatIsNoFolderIsRefused)
{
    Touch(At("file"));
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 1);
    table->ItemAt(0)->fOptions.savePath = PF_Path("/docs/0.mp4");
    table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
    const int recent = window->Layer()->fDatabase->fExportFolders.Count();
    for (const char* name : {"file", "pipe", "gone"}) {
        Answer(PF_ModalAnswer::Button("alert", 1));
        PF_Message chosen(ExportQueueTable::kChooseFolder);
        chosen.Set("path", At(name).c_str());
        window->HandleMessage(&chosen);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << name;
        EXPECT_STREQ(table->ItemAt(0)->fOptions.savePath.Buffer(), "/docs/0.mp4") << name;
        EXPECT_EQ(window->Layer()->fDatabase->fExportFolders.Count(), recent) << name;
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// A profile saved, a folder chosen and the profiles cleared reach the settings
// file at once, as does a folder chosen in the settings dialog: the main
// window's exports read the file while the exporter is open.
TEST_F(ExporterWndTest, RecentProfilesAndFoldersReachTheFileAsTheyChange)
{
    Touch(At("walk.zavo"));
    std::filesystem::create_directories(At("renders"));
    ExporterWnd* window = OpenExporter();
    const auto onFile = [&] {
        ZavoExportSettingsDatabase saved(fApp->ExporterSettingsPath().Buffer());
        saved.Load();
        std::string listed;
        for (int i = 0; i < saved.fExportProfiles.Count(); ++i)
            listed += "profile " + std::string(PF_Path(saved.fExportProfiles[i]).Name().Buffer()) + "; ";
        for (int i = 0; i < saved.fExportFolders.Count(); ++i)
            listed += "folder " + std::string(PF_Path(saved.fExportFolders[i]).Name().Buffer()) + "; ";
        return listed;
    };
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    SaveProfile(window, "queue.zavoexport");
    EXPECT_EQ(onFile(), "profile queue.zavoexport; ");

    ExportQueueTable* table = window->Layer()->Table();
    table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
    PF_Message chosen(ExportQueueTable::kChooseFolder);
    chosen.Set("path", At("renders").c_str());
    window->HandleMessage(&chosen);
    EXPECT_EQ(onFile(), "profile queue.zavoexport; folder renders; ");

    PF_Message clear(ExporterWnd::kClearRecentProfiles);
    window->HandleMessage(&clear);
    EXPECT_EQ(onFile(), "folder renders; ");

    // A folder chosen in the settings dialog, which is then cancelled.
    std::filesystem::create_directories(At("stills"));
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
        ASSERT_NE(dialog, nullptr);
        PF_Message folder(ExportSettingsDlog::kFolderChosen);
        folder.Set("path", At("stills").c_str());
        dialog->HandleMessage(&folder);
        run.fCancel();
    }));
    PF_Message settings(ExporterWnd::kSettings);
    window->HandleMessage(&settings);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(onFile(), "folder stills; folder renders; ");
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, TheItemMenuChangesFormatAndFolderButNotOfTheItemBeingRendered)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 2);
    for (int i = 0; i < 2; ++i)
        table->ItemAt(i)->fOptions.savePath = PF_Path(("/docs/" + std::to_string(i) + ".mp4").c_str());
    PF_TableColumn* column = table->InnerTable()->ColumnAt(0);
    PF_Menu* menu = table->ContextMenuForItem(table->InnerTable(), table->ItemAt(0), column);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->CountItems(), 7);  // with the two submenus
    window->Layer()->fState = ExporterLayer::kRendering;
    EXPECT_EQ(table->ContextMenuForItem(table->InnerTable(), table->ItemAt(0), column)->CountItems(), 4);
    EXPECT_EQ(table->ContextMenuForItem(table->InnerTable(), table->ItemAt(1), column)->CountItems(), 7);
    // Rows chosen together with the row being exported offer no format or folder either.
    table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
    table->InnerTable()->SelectItem(table->ItemAt(1), true, false);
    EXPECT_EQ(table->ContextMenuForItem(table->InnerTable(), table->ItemAt(1), column)->CountItems(), 4);
    window->Layer()->fState = ExporterLayer::kIdle;
    EXPECT_EQ(table->ContextMenuForItem(table->InnerTable(), table->ItemAt(0), nullptr), nullptr);

    table->InnerTable()->SelectItem(table->ItemAt(1), false, false);
    int gif = -1;
    for (int command = ExportQueueTable::kFirstFormat; command < 5900 && gif < 0; ++command)
        if (const ZavoExportFormat* format = ExportQueueTable::FormatForCommand(command))
            if (format->fType == EXPORT_FORMAT_ANIMATED_GIF)
                gif = command;
    ASSERT_GT(gif, 0);
    PF_Message change(gif);
    window->HandleMessage(&change);
    EXPECT_STREQ(table->ItemAt(1)->fOptions.savePath.Buffer(), "/docs/1.gif");
    std::filesystem::create_directories(At("out"));
    PF_Message chosen(ExportQueueTable::kChooseFolder);
    chosen.Set("path", At("out").c_str());
    window->HandleMessage(&chosen);
    EXPECT_EQ(std::string(table->ItemAt(1)->fOptions.savePath.Buffer()), At("out/1.gif"));
    // A folder that cannot be written asks for another; Cancel changes nothing.
    Answer(PF_ModalAnswer::Button("alert", 1));
    chosen.Set("path", "/proc/sys");
    window->HandleMessage(&chosen);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(std::string(table->ItemAt(1)->fOptions.savePath.Buffer()), At("out/1.gif"));
    EXPECT_STREQ(table->ItemAt(0)->fOptions.savePath.Buffer(), "/docs/0.mp4");
    window->CloseWhenIdle();
    ProcessEvents();
}

// A recent folder of the item menu sends the outputs into the folder the
// entry shows, also when the recent folders were taken up from the settings
// file while the menu was open; an entry the menu does not have changes nothing.
TEST_F(ExporterWndTest, ARecentFolderOfTheItemMenuIsTheFolderItShows)
{
    for (const char* folder : {"shown", "stored"})
        std::filesystem::create_directories(At(folder));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 1);
    table->ItemAt(0)->fOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
    PF_Message chosen(ExportQueueTable::kChooseFolder);
    chosen.Set("path", At("shown").c_str());
    window->HandleMessage(&chosen);
    table->ItemAt(0)->fOptions.savePath = PF_Path("/docs/0.png");
    PF_Menu* menu = table->ContextMenuForItem(table->InnerTable(), table->ItemAt(0), table->InnerTable()->ColumnAt(0));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->FindItem(ExportQueueTable::kFirstRecentFolder), nullptr);
    // Export Animation's settings dialog stores a folder of its own meanwhile.
    ZavoExportSettingsDatabase elsewhere(fApp->ExporterSettingsPath().Buffer());
    elsewhere.Load();
    elsewhere.fExportFolders.Add(At("stored").c_str(), 0);
    elsewhere.fDirty = true;
    ASSERT_TRUE(elsewhere.Save());
    PF_Message changed(AppNotice::kExportDefaultsChanged);
    window->HandleMessage(&changed);
    ASSERT_EQ(std::string(window->Layer()->fDatabase->fExportFolders[0]), At("stored"));
    ASSERT_EQ(menu->FindItem(ExportQueueTable::kFirstRecentFolder + 1), nullptr);
    PF_Message missing(ExportQueueTable::kFirstRecentFolder + 1);
    menu->Target()->HandleMessage(&missing);
    EXPECT_STREQ(table->ItemAt(0)->fOptions.savePath.Buffer(), "/docs/0.png");
    PF_Message entry(ExportQueueTable::kFirstRecentFolder);
    menu->Target()->HandleMessage(&entry);
    EXPECT_EQ(std::string(table->ItemAt(0)->fOptions.savePath.Buffer()), At("shown/0.png"));
    window->CloseWhenIdle();
    ProcessEvents();
}

// A run whose thread cannot be made leaves the queue as it was: the head row
// can still be changed and Stop has nothing to stop.
TEST_F(ExporterWndTest, ARunThatCannotStartKeepsNoRowLocked)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 2);
    table->ItemAt(0)->fOptions.savePath = PF_Path("/docs/0.mp4");
    const auto previous = ExportQueueEngine::sStartThread;
    ExportQueueEngine::sStartThread = [](PFThreadFunction, void*) -> pthread_t { return 0; };
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    ExportQueueEngine::sStartThread = previous;
    EXPECT_EQ(window->QueueState(), ExporterLayer::kIdle);
    EXPECT_FALSE(window->Layer()->Button(ExporterWnd::kStop)->IsEnabled());
    table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
    int gif = -1;
    for (int command = ExportQueueTable::kFirstFormat; command < 5900 && gif < 0; ++command)
        if (const ZavoExportFormat* format = ExportQueueTable::FormatForCommand(command))
            if (format->fType == EXPORT_FORMAT_ANIMATED_GIF)
                gif = command;
    ASSERT_GT(gif, 0);
    PF_Message change(gif);
    window->HandleMessage(&change);
    EXPECT_STREQ(table->ItemAt(0)->fOptions.savePath.Buffer(), "/docs/0.gif");
    window->CloseWhenIdle();
    ProcessEvents();
}

// The window hands a drag's record back to the table when the drag ends and
// frees nothing: the table keeps one record for every drag.
TEST_F(ExporterWndTest, RowDragsShareTheTablesOwnRecord)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 4);
    PF_DragData* records[2] = {};
    const std::vector<std::vector<int>> drags{{1, 2}, {3}};
    for (size_t d = 0; d < drags.size(); ++d) {
        std::vector<PF_Object*> items;
        for (int row : drags[d])
            items.push_back(table->ItemAt(row));
        ASSERT_TRUE(table->BeginDrag(table->InnerTable(), PF_Point(4, 4), 0, items, &records[d]));
        ASSERT_NE(records[d], nullptr);
        EXPECT_EQ(records[d]->fTypeName, PF_String(ExportQueueTable::kDragType));
        ASSERT_EQ(records[d]->ItemCount(), 1);
        int32_t count = 0;
        std::memcpy(&count, records[d]->fFirst.fData, sizeof count);
        EXPECT_EQ(count, static_cast<int32_t>(drags[d].size()));
        table->EndDrag(table->InnerTable(), PF_Point(4, 4), records[d], 0);
        EXPECT_EQ(records[d]->ItemCount(), 0) << "emptied when the drag ends";
    }
    EXPECT_EQ(records[0], records[1]);
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, FilesDraggedOverTheQueueAreLinkedWhenTheyMayBeLinkedOrCopied)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    const PF_Rect frame = table->LayerFrame();
    const PF_Point inside((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    const struct {
        int operations;
        int kind;
        PF_Point where;
        int answer;
    } kCases[] = {
        {kPFDragOperationLink, PFDragItem::kFiles, inside, kPFDragOperationLink},
        {kPFDragOperationCopy, PFDragItem::kFiles, inside, kPFDragOperationLink},
        {kPFDragOperationMove, PFDragItem::kFiles, inside, 0},
        {kPFDragOperationAll, PFDragItem::kText, inside, 0},
        {kPFDragOperationAll, PFDragItem::kFiles, PF_Point(frame.left - 4, frame.top - 4), 0},
    };
    for (const auto& c : kCases) {
        PFDragItemInfo info;
        info.fOperations = c.operations;
        info.fItems.push_back(PFDragItem{c.kind, PF_String()});
        EXPECT_EQ(table->DropTargetDragOpForPoint(info, c.where, 0), c.answer) << c.operations << " " << c.kind;
        EXPECT_EQ(table->fDropHighlight, c.answer != 0);
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// The window's drop targets see a row drag as the toolkit hands it over.
TEST_F(ExporterWndTest, RowsDraggedWithThePointerMoveInTheQueue)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 4);
    PF_Table* rows = table->InnerTable();
    ProcessEvents();
    const auto nearTheTopOf = [&](int row) {
        const PF_Rect r = rows->RectForRow(row);
        const PF_Rect inner = rows->LayerFrame();
        const PF_Rect layer = window->Layer()->Frame();
        return PF_Point(layer.left + inner.left + r.left + 20, layer.top + inner.top + r.top + 2);
    };
    rows->SelectItem(table->ItemAt(3), false, false);
    ASSERT_TRUE(window->HandleBeginDrag(rows, nearTheTopOf(3), 0, nullptr));
    const std::vector<PFDragItem>& taken = window->DropTypes();
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [](const PFDragItem& type) {
        return type.fKind == PFDragItem::kNamed && type.fText == PF_String(ExportQueueTable::kDragType);
    })) << "the toolkit passes on only the drags of a type the window takes";
    PFDragItemInfo info;
    info.fSource = PF_Wnd::fCurDragSource;
    info.fOperations = kPFDragOperationMove;
    info.fItems.push_back(PFDragItem{PFDragItem::kNamed, PF_String(ExportQueueTable::kDragType)});
    EXPECT_EQ(window->_DropTargetDragOpForPoint(info, nearTheTopOf(1), 0), kPFDragOperationMove);
    EXPECT_TRUE(window->_DropTargetDoDrop(info, nearTheTopOf(1), 0));
    PF_Wnd::HandleEndDrag(nearTheTopOf(1), kPFDragOperationMove);
    EXPECT_EQ(Rows(table), "0312");
    window->CloseWhenIdle();
    ProcessEvents();
}

// Rows dropped where they stand stay there, also at the top of the queue;
// rows dropped below the last one go to the end, also the second row.
TEST_F(ExporterWndTest, RowsDroppedOnThemselvesStayAndRowsDroppedBelowTheQueueGoToItsEnd)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    PF_Table* rows = table->InnerTable();
    const PF_Rect layer = window->Layer()->Frame();
    const auto inWindow = [&](int x, int y) {
        const PF_Rect inner = rows->LayerFrame();
        return PF_Point(layer.left + inner.left + x, layer.top + inner.top + y);
    };
    const auto nearTheTopOf = [&](int row) {
        const PF_Rect r = rows->RectForRow(row);
        return inWindow(r.left + 20, r.top + 2);
    };
    constexpr int kBelowTheRows = -1;
    const struct {
        std::vector<int> dragged;
        int dropRow;  // near its top, or in the empty area below the rows
        const char* order;
    } kCases[] = {
        {{0, 1}, 1, "0123"},
        {{0, 1}, kBelowTheRows, "2301"},
        {{1}, kBelowTheRows, "0231"},
        {{1, 2}, kBelowTheRows, "0312"},
        {{2, 3}, kBelowTheRows, "0123"},
        {{1, 3}, 3, "0213"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.order);
        while (table->CountItems() > 0)
            table->RemoveItem(table->ItemAt(0));
        FillQueue(table, 4);
        ProcessEvents();
        const PF_Rect last = rows->RectForRow(3);
        ASSERT_LT(last.bottom + 20, rows->RowsArea().bottom);
        const PF_Point drop = c.dropRow == kBelowTheRows ? inWindow(last.left + 20, last.bottom + 20) : nearTheTopOf(c.dropRow);
        rows->SelectItem(table->ItemAt(c.dragged[0]), false, false);
        for (size_t i = 1; i < c.dragged.size(); ++i)
            rows->SelectItem(table->ItemAt(c.dragged[i]), true, false);
        ASSERT_TRUE(window->HandleBeginDrag(rows, nearTheTopOf(c.dragged[0]), 0, nullptr));
        PFDragItemInfo info;
        info.fSource = PF_Wnd::fCurDragSource;
        info.fOperations = kPFDragOperationMove;
        info.fItems.push_back(PFDragItem{PFDragItem::kNamed, PF_String(ExportQueueTable::kDragType)});
        const bool moves = strcmp(c.order, "0123") != 0;
        EXPECT_EQ(window->_DropTargetDragOpForPoint(info, drop, 0), moves ? kPFDragOperationMove : 0);
        EXPECT_EQ(window->_DropTargetDoDrop(info, drop, 0), moves);
        PF_Wnd::HandleEndDrag(drop, moves ? kPFDragOperationMove : 0);
        EXPECT_EQ(Rows(table), c.order);
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, TheDropFrameGoesWhenTheFilesLeaveTheQueue)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 3);
    ProcessEvents();
    const PF_Rect frame = table->LayerFrame();
    const auto highlighted = [&] {
        const PF_image& image = table->Layer()->Image();
        const int scale = table->Layer()->PixelScale();
        const rgb_color want = PF_ColorOps::HighlightColor;
        int count = 0;
        for (int y = frame.top * scale; y <= frame.bottom * scale && y < image.fHeight; ++y)
            for (int x = frame.left * scale; x <= frame.right * scale && x < image.fWidth; ++x) {
                const uint8_t* argb = image.PixelAddress(x, y);
                count += argb[1] == want.r && argb[2] == want.g && argb[3] == want.b;
            }
        return count;
    };
    const int before = highlighted();
    PFDragItemInfo files;
    files.fOperations = kPFDragOperationLink;
    files.fItems.push_back(PFDragItem{PFDragItem::kFiles, PF_String()});
    const PF_Point inside((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    ASSERT_EQ(table->DropTargetDragOpForPoint(files, inside, 0), kPFDragOperationLink);
    EXPECT_GT(highlighted(), before + 2 * (frame.bottom - frame.top));
    EXPECT_EQ(table->DropTargetDragOpForPoint(files, PF_Point(frame.left - 4, frame.top - 4), 0), 0);
    EXPECT_EQ(highlighted(), before) << "the rows are drawn again without the frame";
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, SplittingAnItemGivesOneRowPerLayerComp)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    fDocuments.fComps = {"A", "B", "C"};
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    fDocuments.fComps.clear();
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    ExporterLayer* layer = window->Layer();
    table->InnerTable()->SelectItem(nullptr, false, true);
    ProcessEvents();
    for (int command : {ExporterWnd::kRemove, ExporterWnd::kDuplicate, ExporterWnd::kSplitByLayerComp,
                        ExporterWnd::kSettings})
        EXPECT_FALSE(layer->Button(command)->IsEnabled()) << command << " without a selection";
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    ProcessEvents();
    EXPECT_TRUE(layer->Button(ExporterWnd::kSplitByLayerComp)->IsEnabled());
    EXPECT_TRUE(layer->Button(ExporterWnd::kRemove)->IsEnabled());
    table->InnerTable()->SelectItem(table->ItemAt(1), true, true);
    ProcessEvents();
    EXPECT_FALSE(layer->Button(ExporterWnd::kSplitByLayerComp)->IsEnabled()) << "run.zavo has no layer comps";
    table->ItemAt(0)->fStatus = "Failed";  // every field goes to the new rows, the status too
    PF_Message split(ExporterWnd::kSplitByLayerComp);
    window->HandleMessage(&split);
    ASSERT_EQ(table->CountItems(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table->ItemAt(i)->fOptions.exportLayerCompIndex, i);
        EXPECT_STREQ(table->ItemAt(i)->fLayerCompLabel.Buffer(), std::string(1, static_cast<char>('A' + i)).c_str());
        EXPECT_STREQ(table->ItemAt(i)->fStatus.Buffer(), "Failed");
    }
    EXPECT_EQ(table->ItemAt(3)->fOptions.exportLayerCompIndex, -1);
    EXPECT_STREQ(table->ItemAt(3)->fDocPath.Name().Buffer(), "run.zavo");
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, StoppingKeepsTheItemBeingRenderedAndClosingAsksFirst)
{
    ExporterWnd* window = OpenRenderingALongWalk();
    ASSERT_NE(window, nullptr);
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->RenderRunning());
    Answer(PF_ModalAnswer::Button("alert", 0));  // No: the queue goes on
    EXPECT_FALSE(window->CloseOK());
    EXPECT_TRUE(window->RenderRunning());
    PF_Message stop(ExporterWnd::kStop);
    window->HandleMessage(&stop);
    EXPECT_FALSE(window->RenderRunning());
    ProcessEvents();
    EXPECT_EQ(window->QueueState(), ExporterLayer::kIdle);
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_STREQ(table->ItemAt(0)->fStatus.Buffer(), "");
    EXPECT_EQ(table->fLockedRows, 0);
    EXPECT_TRUE(window->CloseOK());  // nothing runs: nothing is asked
    StartRenderingTheHead(window);
    ASSERT_TRUE(window->RenderRunning());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes: the run has ended once the answer is taken
    EXPECT_TRUE(window->CloseOK());
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(window->RenderRunning());
    window->CloseWhenIdle();
    ProcessEvents();
}

// While a modal layer stands over the queue a close is refused before anything
// is asked, and the run goes on; without it the question comes again.
TEST_F(ExporterWndTest, AModalLayerOverTheQueueRefusesACloseWithoutAsking)
{
    ExporterWnd* window = OpenRenderingALongWalk();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->RenderRunning());
    auto modal = std::make_unique<PF_Layer>(15);
    modal->SetShape(40, 40);
    window->AddLayer(modal.get(), false, false, false);
    ASSERT_TRUE(modal->IsModal());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes, were it asked
    EXPECT_FALSE(window->CloseOK());
    EXPECT_EQ(PF_ModalAnswers::Pending(), 1u) << "asked over the modal layer";
    EXPECT_TRUE(window->RenderRunning());
    window->RemoveLayer(modal.get());
    EXPECT_TRUE(window->CloseOK());
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(window->RenderRunning());
    window->CloseWhenIdle();
    ProcessEvents();
}

// A run stopped while paused leaves no pause behind: the next Start renders.
TEST_F(ExporterWndTest, ARunStartedAfterAStopWhilePausedRenders)
{
    ExporterWnd* window = OpenRenderingALongWalk();
    ASSERT_NE(window, nullptr);
    ExportQueueTable* table = window->Layer()->Table();
    PF_Message pause(ExporterWnd::kStartPause);
    window->HandleMessage(&pause);
    ASSERT_EQ(window->QueueState(), ExporterLayer::kPaused);
    PF_Message stop(ExporterWnd::kStop);
    window->HandleMessage(&stop);
    ProcessEvents();
    ASSERT_EQ(window->QueueState(), ExporterLayer::kIdle);
    ASSERT_EQ(table->CountItems(), 1);
    ZavoRenderOptions& options = table->ItemAt(0)->fOptions;
    options.exportEntireAnimation = false;
    options.endFrame = options.startFrame + 2;
    options.overwriteExistingFiles = true;
    Answer(PF_ModalAnswer::Button("alert", 0));  // the summary
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    EXPECT_EQ(window->QueueState(), ExporterLayer::kRendering);
    WaitForRunEnd(window);
    EXPECT_EQ(window->QueueState(), ExporterLayer::kIdle);
    EXPECT_EQ(table->CountItems(), 0);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Until the run names the file it writes, the head row shows no progress (and
// the title no percentage without a file name).
TEST_F(ExporterWndTest, ARunShowsProgressOnlyOnceItNamesTheFileBeingWritten)
{
    Touch(At("walk.zavo"));
    fDocuments.fEnd = 3000;
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    table->ItemAt(0)->fOptions.exportEntireAnimation = true;
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    EXPECT_STREQ(table->ItemAt(0)->fStatus.Buffer(), "");
    PF_Message stop(ExporterWnd::kStop);
    window->HandleMessage(&stop);
    ProcessEvents();
    window->CloseWhenIdle();
    ProcessEvents();
}

// Paused and continued before the run names its file, the head row and the
// title show the pause alone, never a percentage of no file.
TEST_F(ExporterWndTest, APauseBeforeTheFileIsNamedShowsOnlyThePause)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 1);
    window->Layer()->fState = ExporterLayer::kRendering;  // a run whose engine has named no file yet
    const struct {
        const char* status;
        const char* title;
    } kSteps[] = {{"(Paused)", "Zavo Exporter - (Paused)"}, {"", "Zavo Exporter"}};
    for (const auto& step : kSteps) {
        PF_Message pauseOrContinue(ExporterWnd::kStartPause);
        window->HandleMessage(&pauseOrContinue);
        ProcessEvents();
        EXPECT_STREQ(table->ItemAt(0)->fStatus.Buffer(), step.status);
        EXPECT_STREQ(window->Title().Buffer(), step.title);
    }
    CloseIdle(window);
}

// An item that leaves the queue takes its file's progress out of the title
// while the next one is read.
TEST_F(ExporterWndTest, TheTitleForgetsTheFileOfAnItemThatLeftTheQueue)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 2);
    window->Layer()->fState = ExporterLayer::kRendering;
    PF_Message progress(ExporterWnd::kProgress);
    progress.Set("exportFileName", "clip.mp4");
    progress.Set("percent", 100);
    window->HandleMessage(&progress);
    ASSERT_STREQ(window->Title().Buffer(), "Zavo Exporter - clip.mp4 - 100%");
    PF_Message ended(ExporterWnd::kHeadEnded);
    window->HandleMessage(&ended);
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_STREQ(window->Title().Buffer(), "Zavo Exporter");
    EXPECT_STREQ(table->ItemAt(0)->fStatus.Buffer(), "");
    CloseIdle(window);
}

// The notice at the end of a run tells a stopped run from a finished one,
// naming what was written before the stop.
TEST_F(ExporterWndTest, TheNoticeOfAStoppedRunSaysItWasStopped)
{
    static std::vector<PF_AlertInfo> notices;
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        notices.push_back(info);
        return 0;
    });
    const struct {
        bool stop;
        const char* heading;
    } kCases[] = {
        {false, "The export queue has finished:"},
        {true, "The export queue was stopped after writing:"},
    };
    Touch(At("short.zavo"));
    Touch(At("long.zavo"));
    fDocuments.fEnd = 3000;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.heading);
        notices.clear();
        ExporterWnd* window = OpenExporter();
        ASSERT_TRUE(window->AddPath(At("short.zavo").c_str()));
        ASSERT_TRUE(window->AddPath(At("long.zavo").c_str()));
        ExportQueueTable* table = window->Layer()->Table();
        for (int i = 0; i < 2; ++i) {
            ZavoRenderOptions& options = table->ItemAt(i)->fOptions;
            options.exportEntireAnimation = false;
            options.startFrame = 1;
            options.endFrame = i == 0 || !c.stop ? 2 : 3000;
            options.overwriteExistingFiles = true;
        }
        PF_Message start(ExporterWnd::kStartPause);
        window->HandleMessage(&start);
        if (c.stop) {
            // The short item is written and the long one renders.
            QElapsedTimer timer;
            timer.start();
            while ((table->CountItems() != 1 || table->ItemAt(0)->fStatus.IsEmpty()) && timer.elapsed() < 30000)
                ProcessEvents();
            ASSERT_EQ(table->CountItems(), 1);
            PF_Message stop(ExporterWnd::kStop);
            window->HandleMessage(&stop);
        }
        WaitForRunEnd(window);
        ProcessEvents();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].fMessage, PF_String(c.heading));
        EXPECT_NE(std::string(notices[0].fExplanation.Buffer()).find("short.zavo: " + At("short.mp4")),
                  std::string::npos)
            << notices[0].fExplanation.Buffer();
        window->CloseWhenIdle();
        ProcessEvents();
    }
    PF_SetAlertHook(previous);
}

// A run ended by closing the window, or by quitting the standalone exporter,
// tells nothing more once the user has agreed: the window has gone.
TEST_F(ExporterWndTest, ARunStoppedByClosingTheWindowShowsNoNoticeAfterIt)
{
    static std::vector<PF_String> alerts;
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        alerts.push_back(info.fMessage);
        return 1;  // Yes, quit
    });
    Touch(At("short.zavo"));
    Touch(At("long.zavo"));
    fDocuments.fEnd = 3000;
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone);
        alerts.clear();
        auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, standalone);
        window->Show();
        ASSERT_TRUE(window->AddPath(At("short.zavo").c_str()));
        ASSERT_TRUE(window->AddPath(At("long.zavo").c_str()));
        ExportQueueTable* table = window->Layer()->Table();
        for (int i = 0; i < 2; ++i) {
            ZavoRenderOptions& options = table->ItemAt(i)->fOptions;
            options.exportEntireAnimation = false;
            options.startFrame = 1;
            options.endFrame = i == 0 ? 2 : 3000;
            options.overwriteExistingFiles = true;
        }
        PF_Message start(ExporterWnd::kStartPause);
        window->HandleMessage(&start);
        // The short item is written and the long one renders.
        QElapsedTimer timer;
        timer.start();
        while ((table->CountItems() != 1 || table->ItemAt(0)->fStatus.IsEmpty()) && timer.elapsed() < 30000)
            ProcessEvents();
        ASSERT_EQ(table->CountItems(), 1);
        if (standalone) {
            PF_Message quit(PF_MessageId::kQuit);
            window->HandleMessage(&quit);
        } else {
            EXPECT_TRUE(window->CloseOK());
        }
        ProcessEvents();
        EXPECT_EQ(alerts, std::vector<PF_String>{PF_String("Rendering in progress.")});
        window->CloseWhenIdle();
        ProcessEvents();
    }
    PF_SetAlertHook(previous);
}

// Quitting right after the item being rendered was removed, before the run
// it stopped has ended, starts nothing again in the window that goes.
TEST_F(ExporterWndTest, AQuitRightAfterRemovingTheItemBeingRenderedStartsNoRun)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    fDocuments.fWidth = 320;
    fDocuments.fHeight = 240;
    fDocuments.fEnd = 3000;
    auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, true);
    window->Show();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    for (int i = 0; i < 2; ++i)
        table->ItemAt(i)->fOptions.exportEntireAnimation = true;
    StartRenderingTheHead(window);
    ASSERT_TRUE(window->RenderRunning());
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes, remove it
    PF_Message remove(ExporterWnd::kRemove);
    window->HandleMessage(&remove);
    ASSERT_EQ(table->CountItems(), 1);
    if (window->RenderRunning())
        Answer(PF_ModalAnswer::Button("alert", 1));  // Yes, quit the run that went on
    PF_Message quit(PF_MessageId::kQuit);
    window->HandleMessage(&quit);
    EXPECT_EQ(fQuits, 1);
    for (int i = 0; i < 20; ++i)
        ProcessEvents();
    EXPECT_FALSE(window->RenderRunning());
    EXPECT_EQ(window->QueueState(), ExporterLayer::kIdle);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Run by the test below inside a private session bus, where the launcher's
// progress bar exists: the exporter closed by its close box over a run, once
// the user agrees, takes the run's bar off the launcher as it goes.
TEST_F(ExporterWndTest, DISABLED_ClosingTheExporterOverARunTakesItsProgressOffTheLauncher)
{
    ExporterWnd* window = OpenRenderingALongWalk();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->RenderRunning());
    ASSERT_NE(PF_App::gApp->fDockProgress, nullptr);
    ASSERT_TRUE(PF_App::gApp->fDockProgress->IsVisible());
    const PF_DeletionWatch gone(window);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes, quit the run
    static_cast<QWidget*>(window->fSystemWindow)->close();
    ProcessEvents();
    ASSERT_TRUE(gone.Gone());
    EXPECT_FALSE(PF_App::gApp->fDockProgress->IsVisible());
}

TEST(ExporterWndOnABus, ClosingTheExporterOverARunTakesItsProgressOffTheLauncher)
{
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    ASSERT_FALSE(busRunner.isEmpty()) << "dbus-run-session (package dbus-daemon) is needed";
    QProcess run;
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    run.start(busRunner, {QStringLiteral("--"), self, QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=ExporterWndTest.DISABLED_"
                                         "ClosingTheExporterOverARunTakesItsProgressOffTheLauncher")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QByteArray output = run.readAllStandardOutput();
    EXPECT_EQ(run.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

// A copy of the row being rendered waits in the queue: it shows no progress.
TEST_F(ExporterWndTest, ADuplicateOfTheItemBeingRenderedShowsNoProgress)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 1);
    window->Layer()->fState = ExporterLayer::kRendering;
    PF_Message progress(ExporterWnd::kProgress);
    progress.Set("exportFileName", "clip.mp4");
    progress.Set("percent", 42);
    progress.Set("elapsedSeconds", 65.0f);
    window->HandleMessage(&progress);
    ASSERT_STREQ(table->ItemAt(0)->fStatus.Buffer(), "42% - 01:05");
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    PF_Message duplicate(ExporterWnd::kDuplicate);
    window->HandleMessage(&duplicate);
    ASSERT_EQ(table->CountItems(), 2);
    EXPECT_STREQ(table->ItemAt(1)->fStatus.Buffer(), "");
    CloseIdle(window);
}

// The headers and the rows are written in the small interface font.
TEST_F(ExporterWndTest, TheQueueIsWrittenInTheSmallInterfaceFont)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    std::unique_ptr<PF_Font> small(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    ASSERT_TRUE(small) << "the DejaVu fonts are needed";
    PF_Font* const saved = PF_App::gRegularSmallFont;
    PF_App::gRegularSmallFont = small.get();
    ExporterWnd* window = OpenExporter();
    PF_Table* rows = window->Layer()->Table()->InnerTable();
    ASSERT_GT(rows->CountColumns(), 0);
    for (int i = 0; i < rows->CountColumns(); ++i) {
        const PF_TableColumn* column = rows->ColumnAt(i);
        SCOPED_TRACE(column->fIdentifier.Buffer());
        EXPECT_EQ(static_cast<PF_BaseWidget*>(column->fHeaderView)->Font(), small.get());
        PF_BaseWidget* cell = column->fItemViewTemplate;
        if (auto* picture = dynamic_cast<PF_StaticPicture*>(cell))
            cell = picture->TextField();  // the document's name beside its icon
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Font(), small.get());
    }
    window->CloseWhenIdle();
    ProcessEvents();
    PF_App::gRegularSmallFont = saved;
}

TEST_F(ExporterWndTest, RemovingTheItemBeingRenderedAsksThenStopsAndGoesOnWithTheNext)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    fDocuments.fWidth = 320;
    fDocuments.fHeight = 240;
    fDocuments.fEnd = 3000;
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    for (int i = 0; i < 2; ++i)
        table->ItemAt(i)->fOptions.exportEntireAnimation = true;
    StartRenderingTheHead(window);
    ASSERT_TRUE(window->RenderRunning());
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    PF_Message remove(ExporterWnd::kRemove);
    Answer(PF_ModalAnswer::Button("alert", 0));  // No: the item stays and the run goes on
    window->HandleMessage(&remove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(table->CountItems(), 2);
    EXPECT_TRUE(window->RenderRunning());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
    window->HandleMessage(&remove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_EQ(std::string(table->ItemAt(0)->fDocPath.Name().Buffer()), "run.zavo");
    QElapsedTimer timer;
    timer.start();
    while (!window->RenderRunning() && timer.elapsed() < 30000)
        ProcessEvents();
    EXPECT_TRUE(window->RenderRunning()) << "the run goes on with the new head";
    EXPECT_EQ(window->QueueState(), ExporterLayer::kRendering);
    PF_Message stop(ExporterWnd::kStop);
    window->HandleMessage(&stop);
    ProcessEvents();
    window->CloseWhenIdle();
    ProcessEvents();
}

// The run that goes on after the item being rendered was removed ends with
// one notice for the whole queue: what failed or was written before the
// removal is named too.
TEST_F(ExporterWndTest, TheNoticeAfterRemovingTheItemBeingRenderedNamesWhatCameBefore)
{
    for (const char* name : {"missing.zavo", "first.zavo", "walk.zavo", "run.zavo"})
        Touch(At(name));
    fDocuments.fWidth = 320;  // the long item still renders when it is removed
    fDocuments.fHeight = 240;
    ExporterWnd* window = OpenExporter();
    for (const char* name : {"missing.zavo", "first.zavo", "walk.zavo", "run.zavo"})
        ASSERT_TRUE(window->AddPath(At(name).c_str()));
    std::filesystem::remove(At("missing.zavo"));  // gone by the time it renders
    ExportQueueTable* table = window->Layer()->Table();
    for (int i = 0; i < 4; ++i) {
        ZavoRenderOptions& options = table->ItemAt(i)->fOptions;
        options.exportEntireAnimation = false;
        options.startFrame = 1;
        options.endFrame = i == 2 ? 3000 : 2;
    }
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    QElapsedTimer timer;
    timer.start();
    while ((table->CountItems() != 2 || table->ItemAt(0)->fStatus.IsEmpty()) && timer.elapsed() < 30000)
        ProcessEvents();
    ASSERT_EQ(table->CountItems(), 2);
    ASSERT_EQ(std::string(table->ItemAt(0)->fDocPath.Name().Buffer()), "walk.zavo");
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes, remove it
    std::string notice;
    Answer(RecordAlertTexts(&notice));
    PF_Message remove(ExporterWnd::kRemove);
    window->HandleMessage(&remove);
    WaitForRunEnd(window);
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(table->CountItems(), 0);
    ASSERT_EQ(window->LastFailures().size(), 1u);
    EXPECT_NE(std::string(window->LastFailures()[0].Buffer()).find("missing.zavo"), std::string::npos);
    std::string outputs;
    for (const PF_String& output : window->LastOutputs())
        outputs += std::string(output.Buffer()) + "|";
    EXPECT_EQ(outputs, "first.zavo: " + At("first.mp4") + "|run.zavo: " + At("run.mp4") + "|");
    EXPECT_NE(notice.find("Some items could not be exported.|"), std::string::npos) << notice;
    EXPECT_NE(notice.find("missing.zavo"), std::string::npos) << notice;
    window->CloseWhenIdle();
    ProcessEvents();
}

// The user may take a while to answer: the item may be written and gone by
// then, and the run renders the next one, which the answer does not touch.
TEST_F(ExporterWndTest, RemovingAnItemWrittenWhileTheUserWasAskedLeavesTheRunAlone)
{
    static ExporterWnd* window = nullptr;
    static std::vector<PF_AlertInfo> notices;
    notices.clear();
    const PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        notices.push_back(info);
        if (notices.size() > 1)
            return 0;
        const ExportQueueTable* table = window->Layer()->Table();
        QElapsedTimer timer;
        timer.start();
        while ((table->CountItems() != 1 || table->ItemAt(0)->fStatus.IsEmpty()) && timer.elapsed() < 30000)
            ProcessEvents();
        return 1;  // Yes, remove it
    });
    Touch(At("short.zavo"));
    Touch(At("long.zavo"));
    fDocuments.fEnd = 3000;
    window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("short.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("long.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    for (int i = 0; i < 2; ++i) {
        ZavoRenderOptions& options = table->ItemAt(i)->fOptions;
        options.exportEntireAnimation = false;
        options.startFrame = 1;
        options.endFrame = i == 0 ? 2 : 3000;
        options.overwriteExistingFiles = true;
    }
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    PF_Message remove(ExporterWnd::kRemove);
    window->HandleMessage(&remove);
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_EQ(std::string(table->ItemAt(0)->fDocPath.Name().Buffer()), "long.zavo");
    PF_Message stop(ExporterWnd::kStop);
    window->HandleMessage(&stop);
    WaitForRunEnd(window);
    ProcessEvents();
    // One run, never stopped in between: its notice still names what it wrote first.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].fMessage, PF_String("The export queue was stopped after writing:"));
    EXPECT_NE(std::string(notices[1].fExplanation.Buffer()).find("short.zavo: " + At("short.mp4")), std::string::npos)
        << notices[1].fExplanation.Buffer();
    window->CloseWhenIdle();
    ProcessEvents();
    PF_SetAlertHook(previous);
}

namespace {

int sRunsStarted = 0;

pthread_t CountedStart(PFThreadFunction function, void* data)
{
    ++sRunsStarted;
    return PF_StartThread(function, data);
}

}  // namespace

// The head may end while the user is asked about removing it; the run has
// then moved on to the next item, which a Yes must neither stop nor restart.
TEST_F(ExporterWndTest, AHeadThatEndsWhileItsRemovalIsAskedLeavesTheNextItemRendering)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    fDocuments.fEnd = 3000;
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    table->ItemAt(0)->fOptions.exportEntireAnimation = false;
    table->ItemAt(0)->fOptions.startFrame = table->ItemAt(0)->fOptions.endFrame = 1;
    table->ItemAt(1)->fOptions.exportEntireAnimation = true;
    const auto previous = ExportQueueEngine::sStartThread;
    sRunsStarted = 0;
    ExportQueueEngine::sStartThread = CountedStart;
    // Paused before the engine could take the head: nothing is rendered until
    // the question is up.
    PF_Message startPause(ExporterWnd::kStartPause);
    window->HandleMessage(&startPause);
    window->HandleMessage(&startPause);
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    Answer(PF_ModalAnswer::Callback("alert", [this, window, table](PF_ModalRun& run) {
        PF_Message carryOn(ExporterWnd::kStartPause);
        window->HandleMessage(&carryOn);
        QElapsedTimer timer;
        timer.start();
        while ((table->CountItems() != 1 || table->ItemAt(0)->fStatus.IsEmpty()) && timer.elapsed() < 30000)
            ProcessEvents();
        run.fPressButton(1);  // Yes
    }));
    PF_Message remove(ExporterWnd::kRemove);
    window->HandleMessage(&remove);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_EQ(std::string(table->ItemAt(0)->fDocPath.Name().Buffer()), "run.zavo");
    EXPECT_TRUE(window->RenderRunning());
    EXPECT_EQ(sRunsStarted, 1) << "the next item was stopped and started again";
    Answer(PF_ModalAnswer::Button("alert", 0));  // the notice that walk was written
    PF_Message stop(ExporterWnd::kStop);
    window->HandleMessage(&stop);
    ExportQueueEngine::sStartThread = previous;
    WaitForRunEnd(window);
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    window->CloseWhenIdle();
    ProcessEvents();
}

// The head may be written and gone while the user is asked about it, and an
// item added meanwhile may be given its address: a Yes then leaves that one.
TEST_F(ExporterWndTest, AYesAboutAHeadGoneWhileAskedLeavesAnItemAddedMeanwhile)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    table->ItemAt(0)->fOptions.exportEntireAnimation = false;
    table->ItemAt(0)->fOptions.startFrame = table->ItemAt(0)->fOptions.endFrame = 1;
    const ExportQueueItem* asked = table->ItemAt(0);
    const ExportQueueItem* added = nullptr;
    PF_Message startPause(ExporterWnd::kStartPause);
    window->HandleMessage(&startPause);
    window->HandleMessage(&startPause);
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        PF_Message carryOn(ExporterWnd::kStartPause);
        window->HandleMessage(&carryOn);
        QElapsedTimer timer;
        timer.start();
        while (table->CountItems() != 0 && timer.elapsed() < 30000)
            ProcessEvents();
        EXPECT_TRUE(window->AddPath(At("run.zavo").c_str()));
        added = table->ItemAt(0);
        run.fPressButton(1);  // Yes
    }));
    Answer(PF_ModalAnswer::Button("alert", 0));  // the notice that walk was written
    PF_Message remove(ExporterWnd::kRemove);
    window->HandleMessage(&remove);
    WaitForRunEnd(window);
    ProcessEvents();
    ASSERT_EQ(table->CountItems(), 1) << (added == asked ? "at the gone item's address" : "at an address of its own");
    EXPECT_EQ(std::string(table->ItemAt(0)->fDocPath.Name().Buffer()), "run.zavo");
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    window->CloseWhenIdle();
    ProcessEvents();
}

// A Stop is the user's last word on the run: the item being rendered,
// removed while the run winds down from a Stop, or stopped (or paused) while
// its removal winds the run down, takes no new run with the next item.
TEST_F(ExporterWndTest, RemovingTheItemBeingRenderedAroundAStopOrAPauseStartsNoRun)
{
    struct Order {
        const char* name;
        int first;   // the command given first
        int during;  // the one given while the run winds down from it
    };
    for (const Order& order : {Order{"remove during a stop", ExporterWnd::kStop, ExporterWnd::kRemove},
                               Order{"stop during a removal", ExporterWnd::kRemove, ExporterWnd::kStop},
                               Order{"pause during a removal", ExporterWnd::kRemove, ExporterWnd::kStartPause}}) {
        SCOPED_TRACE(order.name);
        Touch(At("walk.zavo"));
        Touch(At("run.zavo"));
        fDocuments.fEnd = 3000;
        ExporterWnd* window = OpenExporter();
        ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
        ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
        ExportQueueTable* table = window->Layer()->Table();
        for (int i = 0; i < 2; ++i)
            table->ItemAt(i)->fOptions.exportEntireAnimation = true;
        const auto previous = ExportQueueEngine::sStartThread;
        sRunsStarted = 0;
        ExportQueueEngine::sStartThread = CountedStart;
        StartRenderingTheHead(window);
        ASSERT_TRUE(window->RenderRunning());
        table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
        Answer(PF_ModalAnswer::Button("alert", 1));  // Yes to removing it
        // Once, without clearing the hook from inside itself, which would
        // free the captures it goes on to use.
        bool waited = false;
        ExporterWnd::sWaitingForTheStop = [window, during = order.during, &waited] {
            if (std::exchange(waited, true))
                return;
            PF_Message command(during);
            window->HandleMessage(&command);
        };
        PF_Message first(order.first);
        window->HandleMessage(&first);
        ExporterWnd::sWaitingForTheStop = nullptr;
        ProcessEvents();
        ExportQueueEngine::sStartThread = previous;
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        ASSERT_EQ(table->CountItems(), 1);
        EXPECT_EQ(std::string(table->ItemAt(0)->fDocPath.Name().Buffer()), "run.zavo");
        EXPECT_EQ(sRunsStarted, 1) << "the stopped queue started again";
        EXPECT_EQ(window->QueueState(), ExporterLayer::kIdle);
        PF_Message stop(ExporterWnd::kStop);
        window->HandleMessage(&stop);
        WaitForRunEnd(window);
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

// Remove pressed again while the removal of the item being rendered waits
// for its run to stop asks nothing more: the queue goes on with the next item.
TEST_F(ExporterWndTest, RemovingTheItemBeingRenderedAgainWhileItsRunStopsAsksNothingMore)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    fDocuments.fEnd = 3000;
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    for (int i = 0; i < 2; ++i)
        table->ItemAt(i)->fOptions.exportEntireAnimation = true;
    StartRenderingTheHead(window);
    ASSERT_TRUE(window->RenderRunning());
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    int questions = 0;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        ++questions;
        run.fPressButton(1);  // Yes
    }));
    bool waited = false;  // once, without clearing the hook from inside itself
    ExporterWnd::sWaitingForTheStop = [window, &waited] {
        if (std::exchange(waited, true))
            return;
        PF_Message again(ExporterWnd::kRemove);
        window->HandleMessage(&again);
    };
    PF_Message remove(ExporterWnd::kRemove);
    window->HandleMessage(&remove);
    ExporterWnd::sWaitingForTheStop = nullptr;
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(table->CountItems(), 1);
    EXPECT_EQ(std::string(table->ItemAt(0)->fDocPath.Name().Buffer()), "run.zavo");
    QElapsedTimer timer;
    timer.start();
    while (!window->RenderRunning() && timer.elapsed() < 30000)
        ProcessEvents();
    EXPECT_TRUE(window->RenderRunning()) << "the run goes on with the new head";
    PF_Message stop(ExporterWnd::kStop);
    window->HandleMessage(&stop);
    WaitForRunEnd(window);
    window->CloseWhenIdle();
    ProcessEvents();
}

namespace {

std::string ShownColumns(PF_Table* table)
{
    std::string shown;
    for (int i = 0; i < table->CountColumns(); ++i)
        shown += (shown.empty() ? "" : ";") + std::string(table->ColumnAt(i)->fIdentifier.Buffer());
    return shown;
}

}  // namespace

TEST_F(ExporterWndTest, TheColumnMenuHidesAndShowsColumnsInTheirFixedPlaces)
{
    ExporterWnd* window = OpenExporter();
    ProcessEvents();
    ExportQueueTable* table = window->Layer()->Table();
    PF_Table* inner = table->InnerTable();
    PF_Menu* menu = table->ColumnMenu();
    PF_Message noPoint(ExportQueueTable::kColumnMenu);
    window->HandleMessage(&noPoint);
    EXPECT_FALSE(menu->IsShown());
    // A right click on the headers opens the menu with the shown columns checked.
    ASSERT_NE(inner->HeaderBar(), nullptr);
    inner->HeaderBar()->OnMouseDown(PF_Point(30, 5), 2, 0, nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_FALSE(menu->IsEnabled(5591));
    for (int command = 5591; command <= 5596; ++command)
        EXPECT_TRUE(menu->IsChecked(command)) << command;
    menu->RemoveMe();

    const struct {
        int command;
        const char* columns;
    } kSteps[] = {
        {5596, "Project;Format;Destination;ExportFileName;LayerComp"},
        {5596, "Project;Format;Destination;ExportFileName;LayerComp;Status"},
        {5592, "Project;Destination;ExportFileName;LayerComp;Status"},
        {5593, "Project;ExportFileName;LayerComp;Status"},
        {5594, "Project;LayerComp;Status"},
        {5595, "Project;Status"},
        {5592, "Project;Format;Status"},
    };
    for (const auto& step : kSteps) {
        PF_Message toggle(step.command);
        window->HandleMessage(&toggle);
        EXPECT_EQ(ShownColumns(inner), step.columns) << step.command;
    }
    EXPECT_TRUE(fApp->fPrefs.GetBool("NoShowExportQueueLayerCompColumn"));
    EXPECT_FALSE(fApp->fPrefs.GetBool("NoShowExportQueueStatusColumn"));
    table->CheckShownColumns();
    EXPECT_TRUE(menu->IsChecked(5592));
    EXPECT_FALSE(menu->IsChecked(5593));
    // Built again, only the columns with a hiding preference stay hidden.
    ExporterWnd* again = OpenExporter();
    EXPECT_EQ(ShownColumns(again->Layer()->Table()->InnerTable()), "Project;Format;Destination;Status");
    again->CloseWhenIdle();
    window->CloseWhenIdle();
    ProcessEvents();
}

// A saved column order can leave out the documents' column, which the column
// menu otherwise never hides: the menu then offers it back.
TEST_F(ExporterWndTest, AQueueWithoutItsDocumentsColumnGetsItBackFromTheColumnMenu)
{
    fApp->fPrefs.Set("ExportQueue_ColumnOrder", "Extra;Project");
    ExporterWnd* window = OpenExporter();
    ProcessEvents();
    ExportQueueTable* table = window->Layer()->Table();
    PF_Table* inner = table->InnerTable();
    PF_Menu* menu = table->ColumnMenu();
    ASSERT_EQ(ShownColumns(inner), "Format;Destination;ExportFileName;LayerComp;Status");
    table->CheckShownColumns();
    EXPECT_TRUE(menu->IsEnabled(5591));
    EXPECT_FALSE(menu->IsChecked(5591));
    for (int i = 0; i < 2; ++i) {  // shown once, then kept
        PF_Message toggle(5591);
        window->HandleMessage(&toggle);
        EXPECT_EQ(ShownColumns(inner), "Project;Format;Destination;ExportFileName;LayerComp;Status") << i;
    }
    EXPECT_EQ(inner->ActiveColumn(), inner->ColumnWithID("Project"));
    table->CheckShownColumns();
    EXPECT_FALSE(menu->IsEnabled(5591));
    EXPECT_TRUE(menu->IsChecked(5591));
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, TheSettingsOfTheItemBeingRenderedCannotBeTaken)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    const PF_Path before = table->ItemAt(0)->fOptions.savePath;
    const struct {
        int state;
        bool okEnabled;
    } kCases[] = {{ExporterLayer::kRendering, false}, {ExporterLayer::kPaused, false}, {ExporterLayer::kIdle, true}};
    for (const auto& c : kCases) {
        window->Layer()->fState = c.state;
        table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
        table->InnerTable()->SelectItem(table->ItemAt(1), true, false);
        bool asked = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            asked = true;
            EXPECT_EQ(dialog->OKEnabled(), c.okEnabled);
            // A second request while the dialog is open is ignored.
            PF_Message settings(ExporterWnd::kSettings);
            window->HandleMessage(&settings);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);  // refused while OK is disabled
            if (!c.okEnabled)
                run.fCancel();
        }));
        PF_Message settings(ExporterWnd::kSettings);
        window->HandleMessage(&settings);
        EXPECT_TRUE(asked) << c.state;
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
    CloseIdle(window);
}

// The queue renders on while the settings dialog is open: an item that
// started meanwhile keeps the options it renders with, and one that ended
// and went is left alone; the others take the dialog's options.
TEST_F(ExporterWndTest, SettingsLeaveItemsThatStartedOrWentWhileTheDialogRanAlone)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    Touch(At("jump.zavo"));
    Touch(At("hop.zavo"));
    std::filesystem::create_directory(At("out"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    // Walk renders; run and hop are chosen for the dialog.
    const struct {
        const char* name;
        int headsEnded;                    // while the dialog runs
        std::vector<bool> takesTheOptions;  // of the items left, in order
    } kCases[] = {
        {"run started", 1, {false, false, true}},
        {"run went", 2, {false, true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        while (table->CountItems() > 0)
            table->RemoveItem(table->ItemAt(0));
        for (const char* name : {"walk.zavo", "run.zavo", "jump.zavo", "hop.zavo"})
            ASSERT_TRUE(window->AddPath(At(name).c_str()));
        window->Layer()->fState = ExporterLayer::kRendering;
        table->InnerTable()->SelectItem(table->ItemAt(1), false, false);
        table->InnerTable()->SelectItem(table->ItemAt(3), true, false);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < c.headsEnded; ++i) {
                PF_Message ended(ExporterWnd::kHeadEnded);
                window->HandleMessage(&ended);
            }
            dialog->DestinationMenu()->SetDestinationPath(At("out").c_str());
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        PF_Message settings(ExporterWnd::kSettings);
        window->HandleMessage(&settings);
        ASSERT_EQ(PF_ModalAnswers::Pending(), 0u);
        ASSERT_EQ(table->CountItems(), static_cast<int>(c.takesTheOptions.size()));
        for (int i = 0; i < table->CountItems(); ++i) {
            const bool took = std::string(table->ItemAt(i)->fOptions.savePath.Parent().Buffer()) == At("out");
            EXPECT_EQ(took, c.takesTheOptions[static_cast<size_t>(i)]) << i;
        }
    }
    CloseIdle(window);
}

// The documents start at 1 and end at 240.
TEST_F(ExporterWndTest, SettingsTakenForSeveralItemsKeepTheirFileNamesAndTheirDocumentsFrames)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    std::filesystem::create_directory(At("out"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    const struct {
        const char* start;
        const char* end;
        bool entire;
        int wantStart, wantEnd;
    } kCases[] = {{"0", "500", false, 0, 240}, {"300", "400", false, 240, 240}, {"5", "9", true, 1, 240}};
    for (const auto& c : kCases) {
        for (int i = 0; i < 2; ++i) {
            ExportQueueItem* item = table->ItemAt(i);
            item->fOptions.savePath = PF_Path(At(i == 0 ? "walk-final.png" : "run-final.png").c_str());
            item->fLayerCompLabel = "Stale";
        }
        table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
        table->InnerTable()->SelectItem(table->ItemAt(1), true, false);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            dialog->DestinationMenu()->SetDestinationPath(At("out").c_str());
            dialog->EntireAnimationBox()->SetValue(c.entire, false, true);
            dialog->StartField()->SetValue(c.start, false, false);
            dialog->EndField()->SetValue(c.end, false, false);
            dialog->LayerCompBox()->SetValue(false, false, true);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        PF_Message settings(ExporterWnd::kSettings);
        window->HandleMessage(&settings);
        ASSERT_EQ(PF_ModalAnswers::Pending(), 0u);
        for (int i = 0; i < 2; ++i) {
            const ExportQueueItem* item = table->ItemAt(i);
            EXPECT_EQ(item->fOptions.startFrame, c.wantStart) << c.start << " " << i;
            EXPECT_EQ(item->fOptions.endFrame, c.wantEnd) << c.start << " " << i;
            EXPECT_STREQ(item->fOptions.savePath.Parent().Buffer(), At("out").c_str());
            EXPECT_STREQ(PF_String(item->fOptions.savePath.Name().LeftToLast('.')).Buffer(),
                         i == 0 ? "walk-final" : "run-final");
            EXPECT_STREQ(item->fLayerCompLabel.Buffer(), "");
        }
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// Of two items, one whose project has gone: the dialog sets up the other
// alone, with a whole file name in the chosen folder; the gone one keeps its
// settings.
// Several items from projects in different folders, sent to the same folder as
// their project files, go each next to its own project.
TEST_F(ExporterWndTest, SeveralItemsSentToTheirProjectsFolderGoEachNextToItsOwn)
{
    for (const char* folder : {"a", "b", "out"})
        std::filesystem::create_directory(At(folder));
    Touch(At("a/walk.zavo"));
    Touch(At("b/run.zavo"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("a/walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("b/run.zavo").c_str()));
    const struct {
        bool projectsFolder;
        const char* walkFolder;
        const char* runFolder;
    } kCases[] = {{false, "out", "out"}, {true, "a", "b"}};
    for (const auto& c : kCases) {
        table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
        table->InnerTable()->SelectItem(table->ItemAt(1), true, false);
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            if (c.projectsFolder)
                dialog->DestinationMenu()->SetSameFolderAsProject();
            else
                dialog->DestinationMenu()->SetDestinationPath(At("out").c_str());
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        PF_Message settings(ExporterWnd::kSettings);
        window->HandleMessage(&settings);
        ASSERT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_STREQ(table->ItemAt(0)->fOptions.savePath.Parent().Buffer(), At(c.walkFolder).c_str());
        EXPECT_STREQ(table->ItemAt(1)->fOptions.savePath.Parent().Buffer(), At(c.runFolder).c_str());
        EXPECT_STREQ(PF_String(table->ItemAt(1)->fOptions.savePath.Name().LeftToLast('.')).Buffer(), "run");
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, SettingsOfSeveralItemsWithAProjectGoneSetUpTheOthers)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    std::filesystem::create_directory(At("out"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    table->ItemAt(0)->fOptions.savePath = PF_Path(At("walk-final.png").c_str());
    table->ItemAt(1)->fOptions.savePath = PF_Path(At("run-final.png").c_str());
    std::filesystem::remove(At("run.zavo"));
    table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
    table->InnerTable()->SelectItem(table->ItemAt(1), true, false);
    PF_String named;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->NameField(), nullptr);
        named = dialog->NameField()->Value();
        dialog->DestinationMenu()->SetDestinationPath(At("out").c_str());
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    PF_Message settings(ExporterWnd::kSettings);
    window->HandleMessage(&settings);
    ASSERT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(PF_String(named.LeftToLast('.')).Buffer(), "walk-final");
    const PF_Path& set = table->ItemAt(0)->fOptions.savePath;
    EXPECT_STREQ(set.Parent().Buffer(), At("out").c_str());
    EXPECT_STREQ(PF_String(set.Name().LeftToLast('.')).Buffer(), "walk-final");
    EXPECT_STREQ(table->ItemAt(1)->fOptions.savePath.Buffer(), At("run-final.png").c_str());
    window->CloseWhenIdle();
    ProcessEvents();
}

// The settings of several items start from the options of the one selected last.
TEST_F(ExporterWndTest, SettingsStartFromTheItemSelectedLast)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    for (int i = 0; i < 2; ++i) {
        table->ItemAt(i)->fOptions.exportEntireAnimation = false;
        table->ItemAt(i)->fOptions.startFrame = i == 0 ? 3 : 7;
    }
    for (const int last : {1, 0}) {
        table->InnerTable()->SelectItem(table->ItemAt(1 - last), false, false);
        table->InnerTable()->SelectItem(table->ItemAt(last), true, false);
        std::string shown;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            shown = dialog->StartField()->Value();
            PF_Message cancel(PF_Dialog::kCancel);
            dialog->HandleMessage(&cancel);
        }));
        PF_Message settings(ExporterWnd::kSettings);
        window->HandleMessage(&settings);
        ASSERT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(shown, last == 0 ? "3" : "7");
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, DroppedFilesOpenProfilesQueueProjectsAndNameWhatCannotBeRead)
{
    Touch(At("walk.zavo"));
    Touch(At("damaged.zavo"));
    std::filesystem::create_directories(At("folder"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    SaveProfile(window, "queue");
    table->RemoveItem(table->ItemAt(0));
    ASSERT_EQ(mkfifo(At("pipe.zavo").c_str(), 0600), 0);  // would block a reader for good
    PF_StringList paths;
    for (const char* file : {"queue.zavoexport", "walk.zavo", "folder", "damaged.zavo", "gone.zavo", "pipe.zavo"})
        paths.Add(At(file).c_str());
    // The folder, the damaged, the missing project and the FIFO: one alert names them all.
    std::string alert;
    Answer(RecordAlertTexts(&alert));
    window->OnFileDrop(paths, PF_Point(0, 0), 0);
    EXPECT_EQ(table->CountItems(), 2);  // the profile's item and the project
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_NE(alert.find("The project files listed below could not be read."), std::string::npos) << alert;
    for (const char* file : {"folder", "damaged.zavo", "gone.zavo", "pipe.zavo"})
        EXPECT_NE(alert.find(At(file)), std::string::npos) << file;
    // A profile that cannot be read changes neither the queue nor the recent profiles.
    Touch(At("broken.zavoexport"), "{ not json");
    Answer(PF_ModalAnswer::Button("alert", 0));
    EXPECT_TRUE(window->AddPath(At("broken.zavoexport").c_str()));
    EXPECT_EQ(table->CountItems(), 2);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Documents are read on a worker behind a progress dialog with Cancel, the
// main loop served: a hand-off arriving meanwhile joins the queue once the
// reading is done, and Cancel queues nothing of what was being read.
TEST_F(ExporterWndTest, DocumentsAreReadBehindAProgressDialogThatCanBeCancelled)
{
    for (const char* file : {"a.zavo", "b.zavo", "late.zavo"})
        Touch(At(file));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    const struct {
        bool cancel;
        const char* queued;
    } kCases[] = {{true, ""}, {false, "ablate"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cancel ? "cancelled" : "read");
        bool served = false, cancellable = false;
        QTimer::singleShot(0, [&] {  // the dialog's first pass of the loop
            PF_ProgressDialog* progress = ShownProgressDialog();
            served = progress != nullptr;
            cancellable = progress && progress->fCancellable;
            if (progress && c.cancel) {
                PF_Message cancel(PF_ProgressDialog::kCancelRequested);  // what its Cancel button sends
                progress->HandleMessage(&cancel);
            } else {
                PF_StringList late;
                late.Add(At("late.zavo").c_str());
                window->OnFileDrop(late, PF_Point(0, 0), 0);
            }
        });
        PF_StringList paths;
        for (const char* file : {"a.zavo", "b.zavo"})
            paths.Add(At(file).c_str());
        window->OnFileDrop(paths, PF_Point(0, 0), 0);
        ProcessEvents();
        EXPECT_TRUE(served);
        EXPECT_TRUE(cancellable);
        EXPECT_EQ(Rows(table), c.queued);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// The settings dialog's documents are read behind the same dialog: Cancel
// there opens no settings dialog.
TEST_F(ExporterWndTest, CancellingTheReadingOfTheSelectedDocumentsOpensNoSettings)
{
    Touch(At("a.zavo"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("a.zavo").c_str()));
    table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
    bool cancelled = false;
    QTimer::singleShot(0, [&] {
        if (PF_ProgressDialog* progress = ShownProgressDialog()) {
            PF_Message cancel(PF_ProgressDialog::kCancelRequested);
            progress->HandleMessage(&cancel);
            cancelled = true;
        }
    });
    PF_Message settings(ExporterWnd::kSettings);
    window->HandleMessage(&settings);  // a settings dialog, unanswered, would fail the test
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    window->CloseWhenIdle();
    ProcessEvents();
}

// The exporter process's own menus: Ctrl+Alt+S saves the queue as a profile
// through the save panel; Ctrl+S is not bound to it.
TEST_F(ExporterWndTest, CtrlAltSSavesTheQueueAsAProfile)
{
    Touch(At("walk.zavo"));
    auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, true);
    window->Show();
    ProcessEvents();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    Key(content, Qt::Key_S, Qt::ControlModifier);  // an unanswered panel would fail the test
    ProcessEvents();
    Answer(PF_ModalAnswer::Path("save", At("queue.zavoexport").c_str()));
    Key(content, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(std::filesystem::exists(At("queue.zavoexport")));
    window->CloseWhenIdle();
    ProcessEvents();
}

// The recent profile slots show the first ten profiles listed, each under
// its own place, "-" where a profile has gone; a slot opens the profile at
// its place.
TEST_F(ExporterWndTest, TheRecentProfileSlotsShowTheFirstTenListedProfilesThatAreThere)
{
    Touch(At("walk.zavo"));
    auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, true);
    window->Show();
    ProcessEvents();
    ExporterLayer* layer = window->Layer();
    PF_Menu* recent = layer->RecentMenu();
    ASSERT_NE(recent, nullptr);
    const auto shownSlots = [&] {
        std::string shown;
        for (int i = 0; i < 10; ++i) {
            const PF_MenuItem* slot = recent->FindItem(ExporterWnd::kFirstRecentProfile + i);
            shown += (i > 0 ? ";" : "") + std::string(slot->fText.Buffer()) + (slot->fEnabled ? "" : "(off)");
        }
        return shown + (recent->FindItem(ExporterWnd::kClearRecentProfiles)->fEnabled ? " clear" : " noclear");
    };
    EXPECT_EQ(shownSlots(), "-(off);-(off);-(off);-(off);-(off);-(off);-(off);-(off);-(off);-(off) noclear");
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    SaveProfile(window, "p3.zavoexport");
    ASSERT_TRUE(std::filesystem::exists(At("p3.zavoexport")));
    PF_PathList& profiles = layer->fDatabase->fExportProfiles;
    profiles.Clear();
    for (int i = 0; i < 12; ++i) {
        const std::string path = At(("p" + std::to_string(i) + ".zavoexport").c_str());
        if (i != 1 && i != 3)
            Touch(path);
        profiles.Add(path.c_str());
    }
    layer->UpdateRecentProfilesMenu();
    EXPECT_EQ(shownSlots(), "p0.zavoexport;-(off);p2.zavoexport;p3.zavoexport;p4.zavoexport;p5.zavoexport;"
                       "p6.zavoexport;p7.zavoexport;p8.zavoexport;p9.zavoexport clear");
    EXPECT_EQ(recent->FindItem(ExporterWnd::kFirstRecentProfile + 10), nullptr);
    PF_Message chosen(ExporterWnd::kFirstRecentProfile + 3);
    window->HandleMessage(&chosen);
    EXPECT_EQ(layer->Table()->CountItems(), 2) << "the profile's item joined the queue";
    ASSERT_GT(profiles.Count(), 0);
    EXPECT_STREQ(profiles[0], At("p3.zavoexport").c_str());
    window->CloseWhenIdle();
    ProcessEvents();
}

// A recent-profile slot opens its profile also in an exporter without a
// menu bar; a slot beyond the listed profiles does nothing.
TEST_F(ExporterWndTest, ARecentProfileSlotOpensItsProfileWithoutAMenuBar)
{
    Touch(At("walk.zavo"));
    ExporterWnd* window = OpenExporter();
    ASSERT_EQ(window->Layer()->RecentMenu(), nullptr);
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    for (const char* name : {"second", "first"}) {
        SaveProfile(window, name);
    }
    table->RemoveItem(table->ItemAt(0));
    const PF_PathList& profiles = window->Layer()->fDatabase->fExportProfiles;
    ASSERT_EQ(profiles.Count(), 2);
    const struct {
        int slot;
        int queued;
        const char* front;  // the recent profile listed first afterwards
    } kCases[] = {
        {ExporterWnd::kFirstRecentProfile + 2, 0, "first.zavoexport"},
        {ExporterWnd::kFirstRecentProfile + 1, 1, "second.zavoexport"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.slot);
        PF_Message chosen(c.slot);
        window->HandleMessage(&chosen);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(table->CountItems(), c.queued);
        EXPECT_EQ(profiles.Count(), 2);
        EXPECT_STREQ(PF_String(PF_Path(profiles[0]).Name()).Buffer(), c.front);
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// A double click on a row opens the settings of its item; a single one selects it.
TEST_F(ExporterWndTest, ADoubleClickOnARowOpensItsSettings)
{
    for (const char* file : {"walk.zavo", "run.zavo"})
        Touch(At(file));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    for (const char* file : {"walk.zavo", "run.zavo"})
        ASSERT_TRUE(window->AddPath(At(file).c_str()));
    ProcessEvents();
    PF_Table* rows = table->InnerTable();
    const PF_Rect r = rows->RectForRow(0);
    const PF_Rect inner = rows->LayerFrame();
    const PF_Rect layer = window->Layer()->Frame();
    const QPoint onTheFirstRow(layer.left + inner.left + r.left + 40, layer.top + inner.top + r.top + 4);
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    PF_String shown;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->NameField(), nullptr);
        shown = dialog->NameField()->Value();
        PF_Message cancel(PF_Dialog::kCancel);
        dialog->HandleMessage(&cancel);
    }));
    Click(content, onTheFirstRow);
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 1u) << "a single click opens nothing";
    ASSERT_EQ(table->SelectedItems().size(), 1u);
    EXPECT_EQ(table->SelectedItems().front(), table->ItemAt(0));
    Click(content, onTheFirstRow);
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(PF_String(shown.LeftToLast('.')).Buffer(), "walk");
    window->CloseWhenIdle();
    ProcessEvents();
}

// A right click below the rows offers adding documents and, once there are
// rows, saving the queue as a profile.
TEST_F(ExporterWndTest, ARightClickBelowTheRowsOffersAddingAndSavingTheQueue)
{
    Touch(At("walk.zavo"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    PF_Table* rows = table->InnerTable();
    PF_Menu* menu = table->ContextMenuForEmptySelection(rows);
    ASSERT_NE(menu, nullptr);
    const auto commands = [menu] {
        std::vector<int> ids;
        for (int i = 0; i < menu->CountItems(); ++i)
            ids.push_back(menu->ItemAt(i)->fCommand);
        return ids;
    };
    EXPECT_EQ(commands(), std::vector<int>{5550});
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ProcessEvents();
    const PF_Rect r = rows->RectForRow(0);
    const PF_Rect inner = rows->LayerFrame();
    const PF_Rect layer = window->Layer()->Frame();
    const QPoint belowTheRows(layer.left + inner.left + r.left + 40, layer.top + inner.top + r.bottom + 60);
    Click(static_cast<QWidget*>(window->fSystemWindow), belowTheRows, Qt::RightButton);
    ProcessEvents();
    ASSERT_TRUE(menu->IsShown());
    EXPECT_EQ(commands(), (std::vector<int>{5550, 0, 5531}));
    Advance(0.6);
    auto* popup = static_cast<QWidget*>(menu->Window()->fSystemWindow);
    const PF_Rect item = menu->ItemRect(2);
    const QPoint at((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    Answer(PF_ModalAnswer::Path("save", At("queue.zavoexport").c_str()));
    Move(popup, at);
    Press(popup, at);
    Release(popup, at);
    for (int tick = 0; tick < 5; ++tick)
        Advance(0.06);
    ProcessEvents();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(std::filesystem::exists(At("queue.zavoexport")));
    window->CloseWhenIdle();
    ProcessEvents();
}

// Delete and Backspace remove the selected rows; with none selected they do nothing.
// The rows chosen stay chosen while others go, come or move: an item that has
// been rendered leaves the queue without taking the user's choice with it, and
// the buttons follow what is left of the choice.
TEST_F(ExporterWndTest, TheChosenRowsStayChosenWhileOtherRowsGoComeOrMove)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    const auto send = [window](int command) {
        return [window, command] {
            PF_Message message(command);
            window->HandleMessage(&message);
        };
    };
    const struct {
        std::vector<int> chosen;
        std::function<void()> action;
        const char* order;
    } kCases[] = {
        {{2, 3}, send(ExporterWnd::kHeadEnded), "123"},
        {{0}, send(ExporterWnd::kHeadEnded), "123"},
        {{1}, send(ExporterWnd::kDuplicate), "01231"},
        {{1}, [table] { table->MoveRows({1}, -1, false); }, "0231"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.order);
        while (table->CountItems() > 0)
            table->RemoveItem(table->ItemAt(0));
        FillQueue(table, 4);
        std::vector<ExportQueueItem*> chosen;
        for (int row : c.chosen) {
            table->InnerTable()->SelectItem(table->ItemAt(row), !chosen.empty(), true);
            chosen.push_back(table->ItemAt(row));
        }
        ASSERT_EQ(table->SelectedItems().size(), chosen.size());
        c.action();
        ProcessEvents();
        EXPECT_EQ(Rows(table), c.order);
        std::erase_if(chosen, [table](ExportQueueItem* item) { return table->IndexOf(item) < 0; });
        std::vector<ExportQueueItem*> selected = table->SelectedItems();
        std::sort(selected.begin(), selected.end(),
                  [table](ExportQueueItem* a, ExportQueueItem* b) { return table->IndexOf(a) < table->IndexOf(b); });
        EXPECT_EQ(selected, chosen);
        EXPECT_EQ(window->Layer()->Button(ExporterWnd::kRemove)->IsEnabled(), !chosen.empty());
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, DeleteAndBackspaceRemoveTheSelectedRows)
{
    for (const char* file : {"a.zavo", "b.zavo", "c.zavo"})
        Touch(At(file));
    ExporterWnd* window = OpenExporter();
    ProcessEvents();
    ExportQueueTable* table = window->Layer()->Table();
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    Key(content, Qt::Key_Delete, Qt::NoModifier);  // an empty queue
    ProcessEvents();
    for (const char* file : {"a.zavo", "b.zavo", "c.zavo"})
        ASSERT_TRUE(window->AddPath(At(file).c_str()));
    table->InnerTable()->SelectItem(nullptr, false, true);  // an added row is selected
    Key(content, Qt::Key_Backspace, Qt::NoModifier);
    ProcessEvents();
    EXPECT_EQ(table->CountItems(), 3);
    const struct {
        Qt::Key key;
        int row;
        const char* left;
    } kCases[] = {{Qt::Key_Delete, 1, "a.zavo;c.zavo"}, {Qt::Key_Backspace, 0, "c.zavo"}};
    for (const auto& c : kCases) {
        table->InnerTable()->SelectItem(table->ItemAt(c.row), false, true);
        Key(content, c.key, Qt::NoModifier);
        ProcessEvents();
        std::string left;
        for (int i = 0; i < table->CountItems(); ++i)
            left += (left.empty() ? "" : ";") + std::string(table->ItemAt(i)->fDocPath.Name().Buffer());
        EXPECT_EQ(left, c.left);
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, MissingProjectsOfAProfileAreLocatedOrSkipped)
{
    for (const char* file : {"a.zavo", "b.zavo", "c.zavo", "moved.zavo"})
        Touch(At(file));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    for (const char* file : {"a.zavo", "b.zavo", "c.zavo"})
        ASSERT_TRUE(window->AddPath(At(file).c_str()));
    table->ItemAt(1)->fOptions.exportLayerCompIndex = 20000;
    SaveProfile(window, "three");
    while (table->CountItems() > 0)
        table->RemoveItem(table->ItemAt(0));
    for (const char* file : {"a.zavo", "b.zavo", "c.zavo"})
        std::filesystem::remove(At(file));
    // Answers Cancel, ticking "skip all" first when asked to.
    const auto cancel = [](bool skipAll) {
        return PF_ModalAnswer::Callback("alert", [skipAll](PF_ModalRun& run) {
            PF_Wnd* alert = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(alert->LayerAt(0));
            ASSERT_NE(layer->CheckBox(), nullptr);
            EXPECT_FALSE(layer->CheckBox()->Value());
            layer->CheckBox()->SetValue(skipAll, true, false);
            PF_Message ticked(SmartAlertLayer::kCheckBoxMessage);  // as a click on the box sends
            alert->HandleMessage(&ticked);
            run.fPressButton(1);
        });
    };
    const struct {
        std::vector<PF_ModalAnswer> answers;
        const char* queued;  // the queue's documents afterwards
    } kCases[] = {
        // Cancel without the box asks again for each project.
        {{cancel(false), cancel(false), cancel(false)}, ""},
        // With the box ticked the others are skipped without a question.
        {{cancel(true)}, ""},
        // Located: the item is queued with the new path and the profile's options.
        {{PF_ModalAnswer::Button("alert", 0), PF_ModalAnswer::Path("open", At("moved.zavo").c_str()), cancel(true)},
         "moved.zavo"},
        // A locate panel cancelled skips the item.
        {{PF_ModalAnswer::Button("alert", 0), PF_ModalAnswer::Cancel("open"), cancel(true)}, ""},
    };
    for (const auto& c : kCases) {
        for (const PF_ModalAnswer& answer : c.answers)
            Answer(answer);
        window->AddExportProfile(PF_Path(At("three.zavoexport").c_str()));
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << c.queued;
        std::string queued;
        while (table->CountItems() > 0) {
            queued += table->ItemAt(0)->fDocPath.Name().Buffer();
            table->RemoveItem(table->ItemAt(0));
        }
        EXPECT_EQ(queued, c.queued);
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// A moved project whose name has no extension is still shown by the locate
// panel: a "*." filter would hide every file it could be.
TEST_F(ExporterWndTest, AMovedProjectWithoutAnExtensionCanBeLocated)
{
    Touch(At("found"));
    Touch(At("one.zavoexport"),
          "{\"Items\": [{\"docPath\": \"" + At("gone/scene") + "\", \"renderMutedChannels\": true}]}");
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    QStringList filters{"unset"};
    std::string question;
    Answer(RecordAlertTexts(&question));
    Answer(PF_ModalAnswer::Callback("open", [&](PF_ModalRun& run) {
        filters = static_cast<QFileDialog*>(run.fPanel)->nameFilters();
        run.fChoosePath(At("found").c_str());
    }));
    window->AddExportProfile(PF_Path(At("one.zavoexport").c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << question;
    ASSERT_EQ(table->CountItems(), 1) << question;
    EXPECT_STREQ(table->ItemAt(0)->fDocPath.Buffer(), At("found").c_str());
    for (const QString& filter : filters)
        EXPECT_FALSE(filter.contains("*.")) << filter.toStdString();
    window->CloseWhenIdle();
    ProcessEvents();
}

// A pipe that has taken a profile project's name is there, only unreadable:
// it is named with the projects that could not be read, not asked after.
TEST_F(ExporterWndTest, APipeInAProfileIsNamedUnreadableNotMissing)
{
    Touch(At("pipe.zavo"));
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_TRUE(window->AddPath(At("pipe.zavo").c_str()));
    SaveProfile(window, "queue");
    table->RemoveItem(table->ItemAt(0));
    std::filesystem::remove(At("pipe.zavo"));
    ASSERT_EQ(mkfifo(At("pipe.zavo").c_str(), 0600), 0);
    std::string alert;
    Answer(RecordAlertTexts(&alert));
    window->AddExportProfile(PF_Path(At("queue.zavoexport").c_str()));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(table->CountItems(), 0);
    EXPECT_NE(alert.find("The project file listed below could not be read."), std::string::npos) << alert;
    EXPECT_NE(alert.find(At("pipe.zavo")), std::string::npos) << alert;
    window->CloseWhenIdle();
    ProcessEvents();
}

// A profile's output that names no file, or a file relative to wherever the
// exporter runs, would land out of sight: the item's output goes next to its
// project instead.
TEST_F(ExporterWndTest, AProfilesOutputWithoutAFolderOrAFileGoesNextToTheProject)
{
    Touch(At("walk.zavo"));
    const struct {
        const char* savePath;
        std::string queued;
    } kCases[] = {
        {"/", At("walk.mp4")},
        {"out.mp4", At("walk.mp4")},
        {"", At("walk.mp4")},
        {"/tmp/", At("walk.mp4")},
        {"/kept/clip.mp4", "/kept/clip.mp4"},
    };
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    for (const auto& c : kCases) {
        Touch(At("one.zavoexport"), "{\"Items\": [{\"docPath\": \"" + At("walk.zavo") +
                                        "\", \"renderMutedChannels\": true, \"outputFormatName\": \"Preset|MP4 "
                                        "(MPEG4-AAC)\", \"savePath\": \"" + c.savePath + "\"}]}");
        window->AddExportProfile(PF_Path(At("one.zavoexport").c_str()));
        ASSERT_EQ(table->CountItems(), 1) << c.savePath;
        EXPECT_EQ(std::string(table->ItemAt(0)->fOptions.savePath.Buffer()), c.queued) << c.savePath;
        table->RemoveItem(table->ItemAt(0));
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// A damaged profile asking for two million frames of a project of 24 would
// fill the disk: a profile's range keeps to its project's frames.
TEST_F(ExporterWndTest, AProfilesFramesKeepToItsProjectsFrames)
{
    Touch(At("walk.zavo"));
    fDocuments.fStart = 1;
    fDocuments.fEnd = 24;
    const struct {
        std::string frames;
        int start, end;
    } kCases[] = {
        {"\"startFrame\": 5, \"endFrame\": 10", 5, 10},
        {"\"startFrame\": 0, \"endFrame\": 0", 0, 0},
        {"\"startFrame\": -1000000, \"endFrame\": 1000000", 0, 24},
        {"\"startFrame\": -2147483648, \"endFrame\": 2147483647", 0, 24},
        {"\"startFrame\": 30, \"endFrame\": 40", 24, 24},
        {"\"startFrame\": 12, \"endFrame\": 3", 12, 12},
        {"\"exportEntireAnimation\": true, \"startFrame\": 7, \"endFrame\": 900", 7, 24},
    };
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    for (const auto& c : kCases) {
        Touch(At("one.zavoexport"), "{\"Items\": [{\"docPath\": \"" + At("walk.zavo") +
                                        "\", \"renderMutedChannels\": true, " + c.frames + "}]}");
        window->AddExportProfile(PF_Path(At("one.zavoexport").c_str()));
        ASSERT_EQ(table->CountItems(), 1) << c.frames;
        EXPECT_EQ(table->ItemAt(0)->fOptions.startFrame, c.start) << c.frames;
        EXPECT_EQ(table->ItemAt(0)->fOptions.endFrame, c.end) << c.frames;
        table->RemoveItem(table->ItemAt(0));
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, ANewItemTakesTheDocumentsFramesAndAFormatWithAKind)
{
    Touch(At("walk.zavo"));
    const struct {
        int start, end;
        bool formatless;
        int itemStart, itemEnd;
        const char* output;
    } kCases[] = {
        {1, 4, false, 1, 4, "walk.mp4"},
        {5, 2, false, 5, 5, "walk.mp4"},  // an end before the start
        {1, 4, true, 1, 4, "walk.png"},   // no format kind: a PNG sequence
    };
    for (const auto& c : kCases) {
        fDocuments.fStart = c.start;
        fDocuments.fEnd = c.end;
        ExporterWnd* window = OpenExporter();
        if (c.formatless)
            window->fRenderOptions.outputFormat = ZavoExportFormat();
        ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
        const ExportQueueItem* item = window->Layer()->Table()->ItemAt(0);
        EXPECT_EQ(item->fOptions.startFrame, c.itemStart) << c.start << " " << c.end;
        EXPECT_EQ(item->fOptions.endFrame, c.itemEnd) << c.start << " " << c.end;
        EXPECT_STREQ(item->fOptions.savePath.Name().Buffer(), c.output);
        EXPECT_TRUE(window->Layer()->Table()->InnerTable()->IsSelected(
            window->Layer()->Table()->InnerTable()->AnchorItem()));
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

// Defaults saved from the settings dialog become the window's options for
// the items added after, as soon as the dialog posts them.
TEST_F(ExporterWndTest, DefaultsSavedInTheSettingsDialogServeTheItemsAddedAfter)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_FALSE(window->Layer()->Table()->ItemAt(0)->fOptions.halfSize);
    window->Layer()->Table()->InnerTable()->SelectItem(window->Layer()->Table()->ItemAt(0), false, false);
    AnswerTheSettingsWithHalfSizeSavedAsDefaults();
    PF_Message settings(ExporterWnd::kSettings);
    window->HandleMessage(&settings);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(window->fRenderOptions.halfSize);
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    ASSERT_EQ(window->Layer()->Table()->CountItems(), 2);
    EXPECT_TRUE(window->Layer()->Table()->ItemAt(1)->fOptions.halfSize);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Export Animation's settings dialog keeps its own copy of the settings file:
// defaults saved there reach an open exporter window all the same.
TEST_F(ExporterWndTest, DefaultsSavedForExportAnimationReachTheOpenExporter)
{
    ExporterWnd* window = OpenExporter();
    ASSERT_FALSE(window->fRenderOptions.halfSize);
    std::unique_ptr<ZavoDoc> doc = MakeDocument(320, 240, 12);
    AnswerTheSettingsWithHalfSizeSavedAsDefaults();
    EXPECT_EQ(ExportAnimation::Confirm(nullptr, doc.get()), nullptr);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(window->fRenderOptions.halfSize);
    window->CloseWhenIdle();
    ProcessEvents();
    ZavoExportSettingsDatabase saved(fApp->ExporterSettingsPath().Buffer());
    saved.Load();
    EXPECT_TRUE(saved.fDefaultOptions.halfSize) << "closing the exporter keeps the new defaults";
}

// An image sequence is named by the files it wrote, its first and its last
// frame, not by the name they were made from.
TEST_F(ExporterWndTest, TheEndOfARunNamesASequenceByItsFirstAndLastFrames)
{
    Touch(At("walk.zavo"));
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ExportQueueItem* item = window->Layer()->Table()->ItemAt(0);
    item->fOptions.exportEntireAnimation = true;
    item->fOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    Answer(PF_ModalAnswer::Button("alert", 0));  // the notice of what was written
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    WaitForRunEnd(window);
    ASSERT_EQ(window->LastOutputs().size(), 1u);
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(At("walk")))
        frames.push_back(entry.path().filename().string());
    std::sort(frames.begin(), frames.end());
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(std::string(window->LastOutputs()[0].Buffer()),
              "walk.zavo: " + At("walk/" + frames.front()) + " ... " + frames.back());
    window->CloseWhenIdle();
    ProcessEvents();
}

// Finished items leave the queue, and the run's end says what was written
// where: one notice names each output, as the program's error output does.
TEST_F(ExporterWndTest, TheEndOfARunNamesEveryOutputThatWasWritten)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    ASSERT_TRUE(window->AddPath(At("run.zavo").c_str()));
    ExportQueueTable* table = window->Layer()->Table();
    for (int i = 0; i < 2; ++i)
        table->ItemAt(i)->fOptions.exportEntireAnimation = true;
    Answer(PF_ModalAnswer::Button("alert", 0));  // the notice of what was written
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    WaitForRunEnd(window);
    EXPECT_EQ(table->CountItems(), 0);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    const std::vector<std::string> expected = {"walk.zavo: " + At("walk.mp4"), "run.zavo: " + At("run.mp4")};
    ASSERT_EQ(window->LastOutputs().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(window->LastOutputs()[i].Buffer(), expected[i].c_str());
        EXPECT_TRUE(std::filesystem::exists(At(i == 0 ? "walk.mp4" : "run.mp4")));
    }
    window->CloseWhenIdle();
    ProcessEvents();
}

// The settings dialog reads its documents as the queue does: a picture kept in
// the user's library is not missing there.
TEST_F(ExporterWndTest, TheSettingsFindAPictureKeptInTheUsersLibrary)
{
    ZavoRenderDocument::Install(nullptr);  // the documents as they are written
    ASSERT_FALSE(WriteSampleWithItsPictureInTheUsersLibrary(At("user")).empty());
    const UserLibrarySource library(At("user/content/Library"));
    ZavoGlobals::AllowMissingMediaAlerts = false;
    MissingMediaLog::Start();
    ExporterWnd* window = OpenExporter();
    ASSERT_TRUE(window->AddDocumentToExportList(PF_Path(At("user/project/sample.zavoproj").c_str())));
    ExportQueueTable* table = window->Layer()->Table();
    table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
    Answer(PF_ModalAnswer::Cancel("dialog"));
    PF_Message settings(ExporterWnd::kSettings);
    window->HandleMessage(&settings);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(MissingMediaLog::Recorded(), std::vector<std::string>());
    window->CloseWhenIdle();
    ProcessEvents();
}

// A picture stored relative to the user's content library is in the queue's
// render, as in the editor, and not only a picture beside its document.
TEST_F(ExporterWndTest, TheQueueFindsAPictureKeptInTheUsersLibrary)
{
    namespace fs = std::filesystem;
    ZavoRenderDocument::Install(nullptr);  // the documents as they are written
    ASSERT_FALSE(WriteSampleWithItsPictureInTheUsersLibrary(At("user")).empty());
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    fs::create_directories(At("beside"));
    for (const char* file : {"sample.zavoproj", "sample.wav", "tree.png"})
        fs::copy_file(samples + file, At("beside/") + file);
    const UserLibrarySource library(At("user/content/Library"));
    ExporterWnd* window = OpenExporter();
    window->fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    ExportQueueTable* table = window->Layer()->Table();
    for (const char* project : {"user/project/sample.zavoproj", "beside/sample.zavoproj"}) {
        ASSERT_TRUE(window->AddDocumentToExportList(PF_Path(At(project).c_str())));
        ZavoRenderOptions& options = table->ItemAt(table->CountItems() - 1)->fOptions;
        options.exportEntireAnimation = false;
        options.startFrame = options.endFrame = 1;
    }
    Answer(PF_ModalAnswer::Button("alert", 0));  // the notice of what was written
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    WaitForRunEnd(window);
    EXPECT_EQ(Joined(window->LastFailures()), "");
    const auto frame = [&](const char* folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(At(folder)))
            files.push_back(entry.path());
        if (files.size() != 1)
            return std::to_string(files.size()) + " files";
        std::ifstream in(files[0], std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string beside = frame("beside/sample");
    EXPECT_GT(beside.size(), 1000u);
    EXPECT_TRUE(frame("user/project/sample") == beside) << "the frame differs from the one with the picture beside";
    window->CloseWhenIdle();
    ProcessEvents();
}

// A settings file whose default options were damaged by hand still gives
// new items a run that ends, one frame after the other.
TEST_F(ExporterWndTest, DamagedDefaultOptionsStillRenderEveryFrameOnce)
{
    Touch(At("walk.zavo"));
    fDocuments.fStart = 1;
    fDocuments.fEnd = 3;
    for (const char* step : {"0", "-3", "2147483647"}) {
        SCOPED_TRACE(step);
        std::filesystem::remove_all(At("walk"));
        std::ofstream(fApp->ExporterSettingsPath().Buffer())
            << "{\"default_options\": {\"outputFormat\": \"Image|PNG\", \"renderMutedChannels\": false, "
               "\"enableMultithreading\": false, \"frameInc\": "
            << step << "}}";
        ExporterWnd* window = OpenExporter();
        ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
        window->Layer()->Table()->ItemAt(0)->fOptions.exportEntireAnimation = true;
        Answer(PF_ModalAnswer::Button("alert", 0));  // the notice of what was written
        PF_Message start(ExporterWnd::kStartPause);
        window->HandleMessage(&start);
        WaitForRunEnd(window);
        EXPECT_EQ(window->QueueState(), ExporterLayer::kIdle);
        int frames = 0;
        for (const auto& entry : std::filesystem::directory_iterator(At("walk")))
            frames += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(frames, strcmp(step, "2147483647") == 0 ? 1 : 3);
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

// A stored size the window could never have been dragged to, from a damaged
// preferences file, opens it no smaller than its tool bar and queue need.
TEST_F(ExporterWndTest, AStoredSizeOutsideTheLimitsOpensTheWindowWithinThem)
{
    const struct {
        const char* stored;
        int width, height;
    } kCases[] = {{"10 10", 300, 200}, {"-5 -5", 300, 200}, {"0 0", 300, 200},
                  {"100000 100000", 4096, 4096}, {"abc", 400, 300}, {"500 250", 500, 250}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        PF_App::gApp->fPrefs.Set("ZavoExporterWnd_shape", c.stored);
        auto* window = new ExporterWnd(PF_Rect(0, 0, 399, 299), nullptr, false);
        window->Show();
        const PF_Rect content = window->ContentBounds();
        EXPECT_EQ(content.right - content.left + 1, c.width);
        EXPECT_EQ(content.bottom - content.top + 1, c.height);
        EXPECT_EQ(window->Layer()->Table()->Frame().right, c.width - 9) << "the queue keeps its margin";
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

// The window may close while a profile's missing project is asked about:
// nothing more is asked, of that profile or of the files dropped with it, and
// nothing of the closed window is touched.
TEST_F(ExporterWndTest, ClosingWhileAMissingProjectIsAskedAboutAsksNoMore)
{
    const std::vector<std::vector<const char*>> kDrops = {
        {"two.zavoexport"},
        {"two.zavoexport", "again.zavoexport", "notes.txt"},
    };
    for (const auto& drop : kDrops) {
        SCOPED_TRACE(drop.size());
        for (const char* file : {"a.zavo", "b.zavo"})
            Touch(At(file));
        std::ofstream(At("notes.txt")) << "not a document";
        ExporterWnd* window = OpenExporter();
        for (const char* file : {"a.zavo", "b.zavo"})
            ASSERT_TRUE(window->AddPath(At(file).c_str()));
        for (const char* name : {"two", "again"}) {
            SaveProfile(window, name);
        }
        for (const char* file : {"a.zavo", "b.zavo"})
            std::filesystem::remove(At(file));
        Answer(PF_ModalAnswer::Callback("alert", [window](PF_ModalRun&) { window->CloseWhenIdle(); }));
        auto* add = new PF_Message(ExporterWnd::kAdd);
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

// A quit that reaches the window while it asks whether to stop the run asks
// nothing more: the one question answers for both.
TEST_F(ExporterWndTest, AQuitWhileClosingIsAskedAboutWaitsForTheAnswer)
{
    ExporterWnd* window = OpenRenderingALongWalk();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->RenderRunning());
    bool closedMeanwhile = true;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        closedMeanwhile = window->CloseOK();  // a further question, unanswered, would fail the test
        run.fPressButton(1);
    }));
    EXPECT_TRUE(window->CloseOK());
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(window->RenderRunning());
    window->CloseWhenIdle();
    ProcessEvents();
}

// A quit that reaches the window while the run it stopped winds down is left
// to the close under way: no second question, no second wait inside the first.
TEST_F(ExporterWndTest, AQuitWhileTheStoppedRunEndsIsLeftToTheClose)
{
    ExporterWnd* window = OpenRenderingALongWalk();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->RenderRunning());
    int questions = 0;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        ++questions;
        run.fPressButton(1);  // Yes
    }));
    bool closedMeanwhile = true;
    bool waited = false;  // once, without clearing the hook from inside itself
    ExporterWnd::sWaitingForTheStop = [&] {
        if (!std::exchange(waited, true))
            closedMeanwhile = window->CloseOK();
    };
    EXPECT_TRUE(window->CloseOK());
    ExporterWnd::sWaitingForTheStop = nullptr;
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(window->RenderRunning());
    window->CloseWhenIdle();
    ProcessEvents();
}

// An exporter that is closing takes no more documents: handed over while it
// waits for its run to stop, they would vanish with it. They go to a new one.
TEST_F(ExporterWndTest, DocumentsHandedOverWhileTheExporterClosesGoToANewOne)
{
    ExporterWnd* window = OpenRenderingALongWalk();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->RenderRunning());
    Touch(At("late.zavo"));
    PF_StringList late;
    late.Add(At("late.zavo").c_str());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes, close
    bool handedOver = false;
    ExporterWnd::sWaitingForTheStop = [&] {
        if (std::exchange(handedOver, true))
            return;
        ExporterLauncher launcher;
        launcher.fPaths = &late;
        launcher.Launch();
    };
    EXPECT_TRUE(window->CloseOK());
    ExporterWnd::sWaitingForTheStop = nullptr;
    EXPECT_TRUE(handedOver);
    ProcessEvents();
    EXPECT_FALSE(static_cast<QWidget*>(window->fSystemWindow)->isVisible()) << "shown again by the hand-off";
    ASSERT_EQ(fStarted.size(), 1u);
    EXPECT_EQ(fStarted[0], "-exporter " + At("late.zavo"));
    window->CloseWhenIdle();
    ProcessEvents();
}

// A window closed while the documents of a profile or of the selected items
// are read shows nothing more: neither the unreadable projects nor the
// settings dialog.
TEST_F(ExporterWndTest, ClosingWhileDocumentsAreReadShowsNothingMore)
{
    for (const int command : {ExporterWnd::kOpenProfile, ExporterWnd::kSettings}) {
        SCOPED_TRACE(command);
        for (const char* file : {"walk.zavo", "damaged.zavo"})
            Touch(At(file));
        ExporterWnd* window = OpenExporter();
        ExportQueueTable* table = window->Layer()->Table();
        ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
        SaveProfile(window, "queue");
        if (command == ExporterWnd::kOpenProfile) {
            table->RemoveItem(table->ItemAt(0));
            // The profile also lists a project that cannot be read.
            ExportQueueProfile profile;
            profile.fPath = PF_Path(At("queue.zavoexport").c_str());
            ASSERT_TRUE(profile.Load());
            auto damaged = std::make_unique<ExportQueueProfileItem>(*profile.fItems.front());
            damaged->fDocPath = PF_Path(At("damaged.zavo").c_str());
            profile.fItems.push_back(std::move(damaged));
            ASSERT_TRUE(profile.Save());
        } else {
            table->InnerTable()->SelectItem(table->ItemAt(0), false, true);
        }
        std::function<void()> closeWhileReading = [&] {
            if (ShownProgressDialog())
                window->CloseWhenIdle();
            else
                QTimer::singleShot(0, closeWhileReading);
        };
        QTimer::singleShot(0, closeWhileReading);
        auto* request = new PF_Message(command);
        if (command == ExporterWnd::kOpenProfile)
            request->Set("path", At("queue.zavoexport").c_str());
        PF_CrossThreadMessages::Post(window, request, false);  // taken as an event, which the close awaits
        ProcessEvents();  // an alert or a dialog, unanswered, would fail the test
        ProcessEvents();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
}

// The recent profiles another window stored in the settings file are taken up
// when the exporter reads the file again: each slot then shows the profile it
// opens.
TEST_F(ExporterWndTest, RecentProfileSlotsFollowTheProfilesTakenUpFromTheFile)
{
    Touch(At("walk.zavo"));
    std::filesystem::create_directories(At("renders"));
    for (const bool notice : {true, false}) {
        SCOPED_TRACE(notice ? "new defaults" : "a folder chosen");
        auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, true);
        window->Show();
        ProcessEvents();
        ExportQueueTable* table = window->Layer()->Table();
        ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
        for (const char* name : {"theirs.zavoexport", "mine.zavoexport"}) {
            SaveProfile(window, name);
        }
        {
            ZavoExportSettingsDatabase elsewhere(fApp->ExporterSettingsPath().Buffer());
            elsewhere.Load();
            elsewhere.fExportProfiles.Clear();
            elsewhere.fExportProfiles.Add(At("theirs.zavoexport").c_str());
            elsewhere.fDirty = true;
            ASSERT_TRUE(elsewhere.Save());
        }
        if (notice) {
            PF_Message changed(AppNotice::kExportDefaultsChanged);
            window->HandleMessage(&changed);
        } else {
            table->InnerTable()->SelectItem(table->ItemAt(0), false, false);
            PF_Message chosen(ExportQueueTable::kChooseFolder);
            chosen.Set("path", At("renders").c_str());
            window->HandleMessage(&chosen);
        }
        PF_Menu* recent = window->Layer()->RecentMenu();
        ASSERT_NE(recent, nullptr);
        EXPECT_STREQ(recent->FindItem(ExporterWnd::kFirstRecentProfile)->fText.Buffer(), "theirs.zavoexport");
        EXPECT_FALSE(recent->FindItem(ExporterWnd::kFirstRecentProfile + 1)->fEnabled);
        window->CloseWhenIdle();
        ProcessEvents();
        std::filesystem::remove(fApp->ExporterSettingsPath().Buffer());
    }
}

// A recent profile removed while the exporter runs shows as gone once the
// menu opens again, in the native menu too; the other slots keep theirs.
TEST_F(ExporterWndTest, ARecentProfileRemovedSinceShowsAsGoneWhenTheMenuOpens)
{
    Touch(At("walk.zavo"));
    auto* window = new ExporterWnd(PF_Rect(0, 0, 799, 359), nullptr, true);
    window->Show();
    ProcessEvents();
    ASSERT_TRUE(window->AddPath(At("walk.zavo").c_str()));
    for (const char* name : {"kept.zavoexport", "gone.zavoexport"}) {
        SaveProfile(window, name);
    }
    std::filesystem::remove(At("gone.zavoexport"));
    auto* bar = static_cast<QWidget*>(window->fSystemWindow)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* recent = nullptr;
    for (QAction* menu : bar->actions())
        for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>())
            if (item->menu() && item->text() == "Open Recent Profile")
                recent = item->menu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    const QList<QAction*> entries = recent->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[0]->text().toStdString(), "-");
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_EQ(entries[1]->text().toStdString(), "kept.zavoexport");
    EXPECT_TRUE(entries[1]->isEnabled());
    window->CloseWhenIdle();
    ProcessEvents();
}

// Files may come from outside the window's events: those named on the
// command line, a document the main window hands over. A close asked for
// while one of them is asked about, or read behind its progress dialog, waits
// until they are done, and then the window goes; nothing more is asked.
TEST_F(ExporterWndTest, AWindowClosedUnderFilesGivenFromOutsideGoesOnceTheyAreDone)
{
    const std::string profile = At("two.zavoexport");
    const auto drop = [](ExporterWnd* window, const std::string& path) {
        PF_StringList paths;
        paths.Add(path.c_str());
        window->OnFileDrop(paths, PF_Point(8, 8), 0);
    };
    const struct {
        const char* way;
        bool whileReading;  // else under the missing-project question
        std::function<void(ExporterWnd*)> in;
    } kWaysIn[] = {
        {"dropped profile", false, [&](ExporterWnd* window) { drop(window, profile); }},
        {"dropped project", true, [&](ExporterWnd* window) { drop(window, At("c.zavo")); }},
        {"profile", false, [&](ExporterWnd* window) { window->AddExportProfile(PF_Path(profile.c_str())); }},
        {"path", false, [&](ExporterWnd* window) { (void)window->AddPath(profile.c_str()); }},
        {"project", true, [&](ExporterWnd* window) { (void)window->AddDocumentToExportList(PF_Path(At("c.zavo").c_str())); }},
    };
    for (const auto& wayIn : kWaysIn) {
        SCOPED_TRACE(wayIn.way);
        for (const char* file : {"a.zavo", "b.zavo", "c.zavo"})
            Touch(At(file));
        ExporterWnd* window = OpenExporter();
        for (const char* file : {"a.zavo", "b.zavo"})
            ASSERT_TRUE(window->AddPath(At(file).c_str()));
        SaveProfile(window, "two");
        for (const char* file : {"a.zavo", "b.zavo"})
            std::filesystem::remove(At(file));
        const PF_DeletionWatch watch(window);
        bool goneUnderQuestion = true;
        const auto closeNow = [&] {
            window->CloseWhenIdle();
            goneUnderQuestion = watch.Gone();
        };
        std::function<void()> closeWhileReading = [&] {
            if (ShownProgressDialog())
                closeNow();
            else
                QTimer::singleShot(0, closeWhileReading);
        };
        if (wayIn.whileReading)
            QTimer::singleShot(0, closeWhileReading);
        else
            Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun&) { closeNow(); }));
        wayIn.in(window);
        EXPECT_FALSE(goneUnderQuestion);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);  // a further question, unanswered, would fail the test
        ProcessEvents();
        EXPECT_TRUE(watch.Gone());
    }
}
