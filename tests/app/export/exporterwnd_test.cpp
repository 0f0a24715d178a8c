#include "exporttestsupport.h"

#include "clitestsupport.h"
#include "exporterlauncher.h"
#include "exporterlayer.h"
#include "exporterwnd.h"
#include "exportqueueitem.h"
#include "exportqueuetable.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Joined(ExportQueueTable::ColumnOrder(c.saved)), c.columns) << c.saved;
}

class ExporterWndTest : public ExportWindowTest {
protected:
    void SetUp() override
    {
        ExportWindowTest::SetUp();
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

TEST_F(ExporterWndTest, TheQueueRendersInTurnAndOneSummaryNamesWhatFailed)
{
    Touch(At("walk.zavo"));
    Touch(At("run.zavo"));
    ExporterWnd* window = OpenExporter();
    PF_StringList paths;
    paths.Add(At("walk.zavo").c_str());
    paths.Add(At("missing.zavo").c_str());
    paths.Add(At("run.zavo").c_str());
    window->OnFileDrop(paths, PF_Point(20, 60), 0);
    ExportQueueTable* table = window->Layer()->Table();
    ASSERT_EQ(table->CountItems(), 3);
    for (int i = 0; i < 3; ++i)
        table->ItemAt(i)->fOptions.exportEntireAnimation = true;
    Answer(PF_ModalAnswer::Button("alert", 0));  // the summary
    PF_Message start(ExporterWnd::kStartPause);
    window->HandleMessage(&start);
    EXPECT_EQ(window->QueueState(), ExporterLayer::kRendering);
    EXPECT_EQ(table->fLockedRows, 1);
    WaitForRunEnd(window);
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
    window->Layer()->fState = ExporterLayer::kIdle;
    window->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(ExporterWndTest, DocumentsGoToTheRunningExporterElseToANewOne)
{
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

TEST_F(ExporterWndTest, TheQueueIsSavedAsAProfileThatOpensAgain)
{
    ExporterWnd* window = OpenExporter();
    ExportQueueTable* table = window->Layer()->Table();
    FillQueue(table, 3);
    table->ItemAt(1)->fOptions.exportLayerCompIndex = 20000;
    PF_Message chosen(ExporterWnd::kProfileChosen);
    chosen.Set("path", At("queue").c_str());
    window->HandleMessage(&chosen);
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
