#include "exporttestsupport.h"

#include "animview.h"
#include "desktoprequests.h"
#include "otherlayerstestsupport.h"
#include "pf_basewidget.h"
#include "pf_layer.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_progressbar.h"
#include "zavothreadedrendermgr.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

TEST_F(ExportWindowTest, AStandaloneMovieExportClosesASecondAfterItsRenderAndQuits)
{
    const std::string movie = At("clip.mp4");
    auto doc = MakeDocument(64, 48, 12);
    auto* window = new AnimWnd(PF_Rect(0, 0, 319, 199), doc.get(), MakeOptions("Preset|MP4 (MPEG4-AAC)", movie, 12),
                               nullptr, false, true);
    WaitForRender(window);
    ASSERT_TRUE(window->RenderDone());
    EXPECT_FALSE(window->RenderFailed());
    EXPECT_NE(window->CloseTimer(), 0u);
    ASSERT_NE(window->EncodeBar(), nullptr);
    EXPECT_STREQ(window->EncodeBar()->fBarLabel.Buffer(), "Video Encoding");
    Advance(0.5);
    EXPECT_EQ(fQuits, 0);
    Advance(0.6);
    EXPECT_EQ(fQuits, 1);
    EXPECT_STREQ(ZavoGlobals::PreviousExportedMovie.Buffer(), movie.c_str());
    CloseWindow(window);
    EXPECT_EQ(fOpened, std::vector<std::string>{movie});
    EXPECT_EQ(Probe(movie), "64,48,12\n");
}

// At half the frame rate on one thread the encoding bar still fills as the
// last frame goes in, rather than stopping halfway.
TEST_F(ExportWindowTest, TheEncodingBarFillsAtHalfTheFrameRate)
{
    auto doc = MakeDocument(32, 32, 8);
    ZavoRenderOptions* options = MakeOptions("Movie|Animated GIF", At("half.gif"), 8);
    options->halfFps = true;
    options->enableMultithreading = false;
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, false, false);
    WaitForRender(window);
    ASSERT_TRUE(window->RenderDone());
    EXPECT_FALSE(window->RenderFailed());
    ASSERT_NE(window->EncodeBar(), nullptr);
    EXPECT_STREQ(window->EncodeBar()->fBarLabel.Buffer(), "Animated GIF");
    EXPECT_EQ(window->EncodeBar()->Value(), 1.0f);
    CloseWindow(window);
    EXPECT_EQ(Probe(At("half.gif")), "32,32,4\n");  // every other frame, at the document's size
}

TEST_F(ExportWindowTest, AWindowOfTheDocumentWindowClosesAndTellsItsOwner)
{
    auto doc = MakeDocument(32, 32, 3);
    std::filesystem::create_directories(At("frames"));
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(),
                               MakeOptions("Image|PNG", At("frames/clip.png"), 3), nullptr, true, false);
    int closed = 0;
    window->fOnClosed = [&](AnimWnd*) { ++closed; };
    WaitForRender(window);
    EXPECT_EQ(window->EncodeBar(), nullptr);
    Advance(1.0);
    ProcessEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(fQuits, 0);
    // The window's end is announced with the sequence's first file.
    EXPECT_TRUE(fRevealed.empty());
    ASSERT_EQ(fAnnounced.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(fAnnounced[0])) << fAnnounced[0];
}

// Closed after its render has ended but before the window has heard of it,
// the export is finished, not stopped: it is announced.
TEST_F(ExportWindowTest, AWindowClosedAsItsRenderEndsAnnouncesTheFinishedExport)
{
    auto doc = MakeDocument(32, 32, 2);
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), MakeOptions("Image|PNG", At("end.png"), 2), nullptr,
                               false, false);
    // The render thread's last message waits for the main loop meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (!window->RenderDone() && timer.elapsed() < 60000)
        std::this_thread::yield();
    EXPECT_TRUE(window->CloseOK());
    EXPECT_FALSE(window->Cancelled());
    CloseWindow(window);
    ASSERT_EQ(fAnnounced.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(fAnnounced[0])) << fAnnounced[0];
}

namespace {

PF_AlertInfo gNotice;
int gNoticeAnswer = 0;
int RecordNotice(PF_AlertInfo& info)
{
    gNotice = info;
    return gNoticeAnswer;
}

}  // namespace

// The notice of a finished export names the file; its buttons leave it,
// show it in a file viewer, or play a movie (open other output); Escape and
// Return leave it.
TEST_F(ExportWindowTest, TheNoticeOfAFinishedExportShowsOrPlaysTheFile)
{
    const struct {
        bool playable;
        int answer;
        const char* third;
        int revealed, opened;
    } kCases[] = {{true, 0, "Play", 0, 0}, {true, 1, "Play", 1, 0}, {true, 2, "Play", 0, 1}, {false, 2, "Open", 0, 1}};
    const std::string movie = At("out/walk.mp4");
    const PF_AlertHook previous = PF_SetAlertHook(RecordNotice);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.answer);
        fRevealed.clear();
        fOpened.clear();
        gNoticeAnswer = c.answer;
        AnimWnd::AnnounceResult(movie.c_str(), c.playable);
        EXPECT_EQ(gNotice.fMessage, PF_String("The export has finished: walk.mp4"));
        EXPECT_EQ(gNotice.fExplanation, PF_String(movie.c_str()));
        EXPECT_EQ(gNotice.fButton2, PF_String("Show in Folder"));
        EXPECT_EQ(gNotice.fButton3, PF_String(c.third));
        EXPECT_EQ(gNotice.fDefaultButton, 0);
        EXPECT_EQ(gNotice.fCancelButton, 0);
        EXPECT_EQ(fRevealed, std::vector<std::string>(c.revealed, movie));
        EXPECT_EQ(fOpened, std::vector<std::string>(c.opened, movie));
    }
    PF_SetAlertHook(previous);
}

// Every kind of frame sequence is announced with a file that is there: the
// first of the sequence, named as the renderer names it.
TEST_F(ExportWindowTest, TheNoticeOfASequenceNamesItsFirstFileAsWritten)
{
    const struct {
        const char* format;
        bool layersOneByOne;
        const char* output;
        const char* first;
    } kCases[] = {
        {"Image|PNG", false, "seq/a.png", "seq/a_00001.png"},
        {"Image|PSD", false, "seq/b.psd", "seq/b_00001.psd"},
        {"Movie|SVG", false, "seq/c.svg", "seq/c_00001.svg"},
        {"Image|PNG", true, "seq/d.png", "seq/d_001_00001.png"},
    };
    std::filesystem::create_directories(At("seq"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.output);
        fAnnounced.clear();
        auto doc = MakeDocument(24, 16, 2);
        doc->AddLayer(FilledSquareLayer("Square", rgb_color{220, 30, 30, 255}, 0.3f));
        ZavoRenderOptions* options = MakeOptions(c.format, At(c.output), 2);
        options->exportLayersIndividually = c.layersOneByOne;
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, true, false);
        WaitForRender(window);
        Advance(1.0);
        ProcessEvents();
        ASSERT_EQ(fAnnounced.size(), 1u);
        EXPECT_EQ(fAnnounced[0], At(c.first));
        EXPECT_TRUE(std::filesystem::exists(fAnnounced[0])) << fAnnounced[0];
    }
}

// The notice's buttons reach the desktop the way the rest of the program
// does, which also serves a desktop without a default application.
TEST_F(ExportWindowTest, TheNoticesButtonsAskTheDesktopAsTheProgramDoes)
{
    AnimWnd::sOpenResult = fOpener;
    AnimWnd::sRevealResult = fRevealer;
    std::vector<std::string> requests;
    DesktopRequests::SetHook([&](const char* request, const char* path) {
        requests.push_back(std::string(request) + " " + path);
        return true;
    });
    const std::string picture = At("out/still_00001.png");
    const PF_AlertHook previous = PF_SetAlertHook(RecordNotice);
    for (const int answer : {1, 2}) {
        gNoticeAnswer = answer;
        AnimWnd::AnnounceResult(picture.c_str(), false);
    }
    PF_SetAlertHook(previous);
    DesktopRequests::SetHook(nullptr);
    EXPECT_EQ(requests, (std::vector<std::string>{"reveal " + picture, "open " + picture}));
}

// Where the desktop can neither show nor open the file, each button says so
// in an alert that names it.
TEST_F(ExportWindowTest, WithoutALauncherTheNoticesButtonsNameTheFile)
{
    AnimWnd::sOpenResult = fOpener;
    AnimWnd::sRevealResult = fRevealer;
    DesktopRequests::SetHook([](const char*, const char*) { return false; });
    const std::string picture = At("out/still_00001.png");
    const PF_AlertHook previous = PF_SetAlertHook(RecordNotice);
    for (const int answer : {1, 2}) {
        SCOPED_TRACE(answer);
        gNoticeAnswer = answer;
        gNotice = PF_AlertInfo();
        AnimWnd::AnnounceResult(picture.c_str(), false);
        EXPECT_EQ(gNotice.fDetail, PF_String(picture.c_str())) << gNotice.fMessage.Buffer();
        EXPECT_EQ(gNotice.fMessage, PF_String(answer == 1 ? "No file browser to show this file was found."
                                                          : "No program to open this file was found."));
    }
    PF_SetAlertHook(previous);
    DesktopRequests::SetHook(nullptr);
}

// The program's own announcer waits for the main loop: the window that asks
// is being deleted. A movie of the document window's export is announced as
// one to play, once the window has closed.
TEST_F(ExportWindowTest, AMovieOfTheDocumentWindowIsAnnouncedAfterItsWindowHasGone)
{
    const std::string movie = At("walk.mp4");
    auto doc = MakeDocument(32, 24, 3);
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), MakeOptions("Preset|MP4 (MPEG4-AAC)", movie, 3),
                               nullptr, true, false);
    WaitForRender(window);
    Advance(1.0);
    ProcessEvents();
    EXPECT_EQ(fAnnounced, std::vector<std::string>{movie + " playable"});
    EXPECT_TRUE(fOpened.empty());
    EXPECT_EQ(Probe(movie), "32,24,3\n");
}

// A movie or an animated GIF shows its start frame before the render has a
// frame to show: it is in the preview while the render is held back. The
// square moves from the left half at frame 0 to the right half at the start
// frame.
TEST_F(ExportWindowTest, TheStartFrameIsInThePreviewBeforeTheRenderBegins)
{
    const rgb_color kBackground{255, 255, 255, 255};
    const rgb_color kSquare{220, 30, 30, 255};
    const struct {
        const char* format;
        const char* file;
    } kCases[] = {{"Preset|MP4 (MPEG4-AAC)", "start.mp4"}, {"Movie|Animated GIF", "start.gif"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        auto doc = MakeDocument(64, 48, 4);
        doc->fBackCol = kBackground;
        MeshLayer* square = FilledSquareLayer("Square", kSquare, 0.3f);
        square->fTranslation.SetValue(0, PF_Vector3(-0.6f, 0.0f, 0.0f));
        square->fTranslation.SetValue(3, PF_Vector3(0.6f, 0.0f, 0.0f));
        doc->AddLayer(square);
        auto* options = MakeOptions(c.format, At(c.file), 4);
        options->startFrame = 3;
        std::promise<void> reached, release;
        std::shared_future<void> released = release.get_future().share();
        AnimWnd::sRenderStarting = [&reached, released] {
            reached.set_value();
            released.wait();
        };
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, false, false);
        EXPECT_TRUE(window->RenderRunning());
        const bool held = reached.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        const PF_BaseImage& preview = window->PreviewImage();
        const auto pixel = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(preview.PixelAddress(x, y)); };
        if (held && preview.fWidth == 64 && preview.fHeight == 48) {
            EXPECT_EQ(pixel(46, 24), PF_image::PixelValue32(kSquare));
            EXPECT_EQ(pixel(17, 24), PF_image::PixelValue32(kBackground));
        } else {
            ADD_FAILURE() << "held " << held << ", preview " << preview.fWidth << "x" << preview.fHeight;
        }
        release.set_value();  // never before the checks, never left out
        WaitForRender(window);
        AnimWnd::sRenderStarting = nullptr;
        EXPECT_FALSE(window->RenderFailed());
        CloseWindow(window);
    }
}

TEST_F(ExportWindowTest, ClosingWhileRenderingAsksAndNoKeepsRendering)
{
    auto doc = MakeDocument(320, 240, 100000);
    auto* options = MakeOptions("Preset|MP4 (MPEG4-AAC)", At("long.mp4"), 100000);
    auto* window = new AnimWnd(PF_Rect(0, 0, 319, 259), doc.get(), options, nullptr, false, false);
    ASSERT_TRUE(window->RenderRunning());
    // Some frames reach the movie first.
    QElapsedTimer timer;
    timer.start();
    while ((!window->EncodeBar() || window->EncodeBar()->Value() <= 0.0f) && timer.elapsed() < 30000)
        ProcessEvents();
    auto* widget = static_cast<QWidget*>(window->fSystemWindow);
    Answer(PF_ModalAnswer::Button("alert", 0));  // No
    EXPECT_FALSE(window->CloseOK());
    EXPECT_TRUE(window->RenderRunning());
    EXPECT_FALSE(window->RenderDone());
    EXPECT_TRUE(widget->isVisible());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
    EXPECT_TRUE(window->CloseOK());
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(window->RenderRunning());
    EXPECT_TRUE(window->Cancelled());
    EXPECT_STREQ(ZavoGlobals::PreviousExportedMovie.Buffer(), At("long.mp4").c_str());
    ProcessEvents();
    EXPECT_EQ(window->CloseTimer(), 0u);
    CloseWindow(window);
    // The cancelled movie is still a whole file.
    EXPECT_NE(Probe(At("long.mp4")).find("320,240,"), std::string::npos) << Probe(At("long.mp4"));
}

// A second close request while the close question is up (a desktop quit asks
// every window) is left to the question on screen: no second question, and
// the window stays for the first one's answer.
TEST_F(ExportWindowTest, ACloseRequestedUnderTheCloseQuestionIsLeftToIt)
{
    auto doc = MakeDocument(32, 32, 100000);
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), MakeOptions("Image|PNG", At("again.png"), 100000),
                               nullptr, false, false);
    ASSERT_TRUE(window->RenderRunning());
    bool closed = false;
    window->fOnClosed = [&closed](AnimWnd*) { closed = true; };
    int questions = 0;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        ++questions;
        EXPECT_FALSE(window->CloseOK());
        run.fPressButton(0);  // No
    }));
    EXPECT_FALSE(window->CloseOK());
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->RenderRunning());
    Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
    EXPECT_TRUE(window->CloseOK());
    CloseWindow(window);
}

// A close asked for while a stopped render winds down (the document window
// closing, a desktop quit) is left to the close under way: no second question,
// and no second stop waiting inside the first.
TEST_F(ExportWindowTest, ACloseRequestedWhileTheStoppedRenderEndsIsLeftToTheFirst)
{
    auto doc = MakeDocument(32, 32, 2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    AnimWnd::sRenderStarting = [released] { released.wait(); };
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), MakeOptions("Image|PNG", At("stop.png"), 2),
                               nullptr, false, false);
    ASSERT_TRUE(window->RenderRunning());
    bool releasedOnce = false;
    const auto letTheRenderEnd = [&] {
        if (!std::exchange(releasedOnce, true))
            release.set_value();
    };
    int questions = 0;
    bool again = true;
    QTimer stopping;
    QObject::connect(&stopping, &QTimer::timeout, [&] {
        if (!window->Cancelled())
            return;
        stopping.stop();
        again = window->CloseOK();
        letTheRenderEnd();
    });
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        if (++questions > 1)
            letTheRenderEnd();  // the render must end for the second close to return
        stopping.start(0);
        run.fPressButton(1);  // Yes
    }));
    EXPECT_TRUE(window->CloseOK());
    AnimWnd::sRenderStarting = nullptr;
    letTheRenderEnd();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(again);
    EXPECT_FALSE(window->RenderRunning());
    CloseWindow(window);
}

// A render that ends while the close question is on screen leaves the window
// to the answer: "Yes" closes it, "No" keeps it until the close a second
// after the render, which starts only once the question is answered.
TEST_F(ExportWindowTest, ARenderThatEndsWhileTheCloseQuestionIsUpWaitsForTheAnswer)
{
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "No" : "Yes");
        auto doc = MakeDocument(32, 32, 2);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        AnimWnd::sRenderStarting = [released] { released.wait(); };
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), MakeOptions("Image|PNG", At("q.png"), 2),
                                   nullptr, false, false);
        bool closed = false;
        window->fOnClosed = [&closed](AnimWnd*) { closed = true; };
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            release.set_value();
            QElapsedTimer timer;
            timer.start();
            while (window->RenderRunning() && timer.elapsed() < 60000)
                ProcessEvents();
            Advance(1.5);
            if (!closed)
                run.fPressButton(answer);
        }));
        const bool agreed = window->CloseOK();
        AnimWnd::sRenderStarting = nullptr;
        ASSERT_FALSE(closed) << "the window went while its question was asked";
        EXPECT_EQ(agreed, answer == 1);
        if (agreed)
            CloseWindow(window);
        else
            Advance(1.5);  // as after any finished render
        EXPECT_TRUE(closed);
    }
}

// An animated GIF whose folder is a file says why it could not be made.
TEST_F(ExportWindowTest, AnAnimatedGIFThatCannotBeMadeSaysWhy)
{
    std::ofstream(At("file")) << "not a folder";
    auto doc = MakeDocument(32, 24, 3);
    std::string texts;
    Answer(RecordAlertTexts(&texts));
    auto* window = new AnimWnd(PF_Rect(0, 0, 319, 259), doc.get(),
                               MakeOptions("Movie|Animated GIF", At("file/a.gif"), 3), nullptr, false, false);
    QElapsedTimer timer;
    timer.start();
    while (PF_ModalAnswers::Pending() > 0 && timer.elapsed() < 30000)
        ProcessEvents();
    EXPECT_TRUE(window->RenderFailed());
    EXPECT_NE(texts.find("Unable to create Animated GIF"), std::string::npos) << texts;
    EXPECT_NE(texts.find(At("file/a.gif") + ": " + std::strerror(ENOTDIR)), std::string::npos) << texts;
    CloseWindow(window);
}

// A user who overwrites a finished movie or GIF and stops the export part
// way keeps the finished file, and nothing of the new one stays beside it.
TEST_F(ExportWindowTest, StoppingAnExportOverAFinishedFileKeepsThatFile)
{
    const struct {
        const char* format;
        const char* file;
    } kCases[] = {
        {"Preset|MP4 (MPEG4-AAC)", "kept.mp4"},
        {"Movie|Animated GIF", "kept.gif"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        const std::string kept = At(c.file);
        std::ofstream(kept) << "finished movie";
        auto doc = MakeDocument(320, 240, 100000);
        auto* window = new AnimWnd(PF_Rect(0, 0, 319, 259), doc.get(), MakeOptions(c.format, kept, 100000), nullptr,
                                   false, false);
        ASSERT_TRUE(window->RenderRunning());
        QElapsedTimer timer;
        timer.start();
        while ((!window->EncodeBar() || window->EncodeBar()->Value() <= 0.0f) && timer.elapsed() < 30000)
            ProcessEvents();
        Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
        EXPECT_TRUE(window->CloseOK());
        EXPECT_TRUE(window->Cancelled());
        EXPECT_FALSE(window->RenderFailed());
        CloseWindow(window);
        std::ifstream file(kept);
        const std::string content(std::istreambuf_iterator<char>(file), {});
        EXPECT_TRUE(content == "finished movie") << content.size() << " bytes";
        for (const auto& entry : std::filesystem::directory_iterator(At("")))
            EXPECT_EQ(entry.path().filename().string().rfind(".pf-save", 0), std::string::npos) << entry.path();
    }
}

TEST_F(ExportWindowTest, TheFrameSizeFollowsTheFormat)
{
    const struct {
        const char* format;
        int w, h;
        bool half;
        const char* file;
        int targetW, targetH;
        const char* written;  // the file the frame went to
    } kCases[] = {
        {"Movie|Animated GIF", 3840, 2160, false, "a.gif", 1920, 1080, "a.gif"},
        {"Movie|Animated GIF", 1000, 2000, false, "b.gif", 540, 1080, "b.gif"},
        {"Movie|AVI Movie", 101, 60, false, "c.avi", 104, 60, "c.avi"},
        {"Image|PNG", 1280, 720, true, "d.png", 640, 360, "d_00001.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        auto doc = MakeDocument(c.w, c.h, 1);
        auto* options = MakeOptions(c.format, At(c.file), 1);
        options->halfSize = c.half;
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, true, false);
        EXPECT_EQ(window->TargetImage().fWidth, c.targetW);
        EXPECT_EQ(window->TargetImage().fHeight, c.targetH);
        WaitForRender(window);
        EXPECT_FALSE(window->RenderFailed());
        CloseWindow(window);
        EXPECT_EQ(Probe(At(c.written)), std::to_string(c.targetW) + "," + std::to_string(c.targetH) + ",1\n");
    }
}

TEST_F(ExportWindowTest, OneBarWithoutMultithreadingAndThePreviewBelowIt)
{
    auto doc = MakeDocument(32, 32, 2);
    auto* options = MakeOptions("Image|PNG", At("one.png"), 2);
    options->enableMultithreading = false;
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, false, false);
    ASSERT_EQ(window->CPUBarCount(), 1);
    // The frame's room and one row of bars.
    EXPECT_EQ(window->ContentBounds().bottom - window->ContentBounds().top + 1, 100);
    EXPECT_EQ(window->Preview()->Frame().bottom, 99);
    EXPECT_STREQ(window->CPUBar(0)->fBarLabel.Buffer(), "CPU 1");
    EXPECT_EQ(window->Preview()->Frame().top, PF_BaseWidget::StandardHeight() + 1);
    WaitForRender(window);
    EXPECT_FALSE(window->UsedThreadedManager());
    EXPECT_EQ(window->CPUBarCount(), 1);
    CloseWindow(window);
}

// With multithreading each render thread has its bar, one under the other,
// and the preview starts below the room left for them.
TEST_F(ExportWindowTest, AMultithreadedRenderShowsABarForEachOfItsThreads)
{
    if (ZavoThreadedRenderMgr::ProcessorCount() < 2)
        GTEST_SKIP() << "one processor renders on one thread";
    ZavoGlobals::MaxRenderThreads = 2;
    auto doc = MakeDocument(32, 32, 8);
    ZavoRenderOptions* options = MakeOptions("Image|PNG", At("threads.png"), 8);
    options->enableMultithreading = true;
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, false, false);
    const int row = PF_BaseWidget::StandardHeight();
    EXPECT_EQ(window->ThreadCount(), 2);
    EXPECT_EQ(window->ContentBounds().bottom - window->ContentBounds().top + 1, 100 + row);
    EXPECT_EQ(window->Preview()->Frame().top, 2 * row + 1);
    WaitForRender(window);
    EXPECT_FALSE(window->RenderFailed());
    EXPECT_TRUE(window->UsedThreadedManager());
    ASSERT_EQ(window->CPUBarCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(window->CPUBar(i)->fBarLabel, PF_String::StringWithFormat("CPU %d", i + 1));
        EXPECT_EQ(window->CPUBar(i)->PF_View::Frame().top, i * row);
    }
    CloseWindow(window);
}

// The window started from a command line has a menu bar of its own: its
// bars and the preview lie below it, one under the other, as in the window of
// the document window, which has none. The window grows by the menu bar, so
// the preview keeps the room its caller gave it for the frame.
TEST_F(ExportWindowTest, TheBarsAndThePreviewLieBelowTheMenuBar)
{
    std::vector<int> previewHeights;
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone ? "standalone" : "document window");
        auto doc = MakeDocument(32, 32, 2);
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(),
                                   MakeOptions("Preset|MP4 (MPEG4-AAC)", At("bars.mp4"), 2), nullptr, false, standalone);
        WaitForRender(window);
        const PF_MenuBar* menu = window->Preview()->Layer()->MenuBar();
        ASSERT_EQ(menu != nullptr, standalone);
        int top = menu ? menu->Frame().bottom + 1 : 0;
        std::vector<PF_ProgressBar*> bars;
        for (int i = 0; i < window->CPUBarCount(); ++i)
            bars.push_back(window->CPUBar(i));
        bars.push_back(window->EncodeBar());
        for (const PF_ProgressBar* bar : bars) {
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->PF_View::Frame().top, top) << bar->fBarLabel.Buffer();
            top = bar->PF_View::Frame().bottom + 1;
        }
        EXPECT_GT(window->Preview()->Frame().top, top);
        EXPECT_EQ(window->Preview()->Frame().bottom, window->ContentBounds().bottom - window->ContentBounds().top);
        previewHeights.push_back(window->Preview()->Frame().bottom - window->Preview()->Frame().top + 1);
        CloseWindow(window);
    }
    EXPECT_EQ(previewHeights[1], previewHeights[0]);
}

TEST_F(ExportWindowTest, AnSVGExportLeavesAWindowOnlyAsTallAsItsBar)
{
    auto doc = MakeDocument(64, 48, 2);
    auto* options = MakeOptions("Movie|SVG", At("s.svg"), 2);
    options->enableMultithreading = false;
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, false, false);
    EXPECT_EQ(window->ContentBounds().bottom - window->ContentBounds().top + 1, PF_BaseWidget::StandardHeight() + 1);
    WaitForRender(window);
    EXPECT_FALSE(window->RenderFailed());
    CloseWindow(window);
    EXPECT_TRUE(std::filesystem::exists(At("s_00001.svg")));
}

// The Close menu command, its shortcut and Quit of a standalone window ask
// while it renders; No keeps it rendering, Yes stops the render and quits the
// application.
TEST_F(ExportWindowTest, CloseOrQuitOfAStandaloneWindowAsksThenQuits)
{
    const struct {
        int message;
        const char* file;
        bool windowStays;
        bool byShortcut;
    } kCases[] = {
        {AnimWnd::kCloseCommand, "close.mp4", false, false},
        {AnimWnd::kCloseCommand, "shortcut.mp4", false, true},
        {PF_MessageId::kQuit, "quit.mp4", true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        fQuits = 0;
        fApp->fTerminating = false;  // each case stands for a process of its own
        auto doc = MakeDocument(320, 240, 100000);
        auto* window = new AnimWnd(PF_Rect(0, 0, 319, 259), doc.get(),
                                   MakeOptions("Preset|MP4 (MPEG4-AAC)", At(c.file), 100000), nullptr, false, true);
        ASSERT_TRUE(window->RenderRunning());
        const auto send = [&] {
            if (c.byShortcut) {
                Key(static_cast<QWidget*>(window->fSystemWindow), Qt::Key_W, Qt::ControlModifier, "w");
            } else {
                PF_Message message(c.message);
                window->HandleMessage(&message);
            }
        };
        Answer(PF_ModalAnswer::Button("alert", 0));  // No
        send();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(window->RenderRunning());
        EXPECT_EQ(fQuits, 0);
        Answer(PF_ModalAnswer::Button("alert", 1));  // Yes
        send();
        if (c.windowStays) {
            EXPECT_FALSE(window->RenderRunning());
            EXPECT_TRUE(window->Cancelled());
            EXPECT_EQ(fQuits, 1);
            CloseWindow(window);
        } else {  // the window went, and its render with it
            ProcessEvents();
            EXPECT_EQ(fQuits, 1);
        }
    }
}

// Standalone, a window is its command line's: the failure is not asked about
// but told on standard error, and the application is asked to quit.
TEST_F(ExportWindowTest, AStandaloneWindowWhoseMovieCannotBeMadeQuitsWithoutAsking)
{
    auto doc = MakeDocument(32, 32, 2);
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(),
                               MakeOptions("Preset|MP4 (MPEG4-AAC)", "/proc/no-such-folder/x.mp4", 2), nullptr,
                               false, true);
    EXPECT_TRUE(window->RenderFailed());
    EXPECT_TRUE(window->RenderDone());
    EXPECT_FALSE(window->RenderRunning());
    EXPECT_EQ(fQuits, 1);
    CloseWindow(window);
    EXPECT_TRUE(fOpened.empty());
    EXPECT_TRUE(fRevealed.empty());
}

TEST_F(ExportWindowTest, AMovieThatCannotBeMadeAlertsAndRendersNothing)
{
    auto doc = MakeDocument(32, 32, 2);
    Answer(PF_ModalAnswer::Button("alert", 0));
    auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(),
                               MakeOptions("Preset|MP4 (MPEG4-AAC)", "/proc/no-such-folder/x.mp4", 2), nullptr,
                               false, false);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(window->RenderDone());
    EXPECT_FALSE(window->RenderRunning());
    Advance(2.0);
    EXPECT_EQ(window->CloseTimer(), 0u);
    EXPECT_TRUE(window->CloseOK());  // nothing runs: nothing is asked
    CloseWindow(window);
    EXPECT_TRUE(fOpened.empty());
    EXPECT_TRUE(fAnnounced.empty());
}

// A render whose thread cannot start says so, in its window or on standard
// error, asks nothing when closed, announces nothing and leaves the previous file.
TEST_F(ExportWindowTest, ARenderWithoutAThreadFailsAndLeavesThePreviousFile)
{
    const struct {
        const char* format;
        const char* file;
        bool standalone;
    } kCases[] = {
        {"Preset|MP4 (MPEG4-AAC)", "kept.mp4", false},
        {"Preset|MP4 (MPEG4-AAC)", "kept.mp4", true},
        {"Movie|Animated GIF", "kept.gif", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.format) + (c.standalone ? " standalone" : ""));
        const std::string kept = At(c.file);
        std::ofstream(kept) << "previous movie";
        fQuits = 0;
        auto doc = MakeDocument(32, 32, 2);
        const auto startThread = AnimWnd::sStartThread;
        AnimWnd::sStartThread = [](PFThreadFunction, void*) -> pthread_t { return 0; };
        if (!c.standalone)
            Answer(PF_ModalAnswer::Button("alert", 0));
        testing::internal::CaptureStderr();
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(),
                                   MakeOptions(c.format, kept, 2), nullptr, false, c.standalone);
        const std::string logged = testing::internal::GetCapturedStderr();
        AnimWnd::sStartThread = startThread;
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(window->RenderFailed());
        EXPECT_TRUE(window->RenderDone());
        EXPECT_EQ(fQuits, c.standalone ? 1 : 0);
        EXPECT_EQ(logged.find("Unable to write the rendered output") != std::string::npos, c.standalone);
        EXPECT_TRUE(window->CloseOK());
        CloseWindow(window);
        EXPECT_TRUE(fAnnounced.empty());
        EXPECT_TRUE(fOpened.empty());
        std::ifstream file(kept);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "previous movie");
    }
}

// A frame the window cannot hold an image of renders nothing: the window says
// why and announces no finished export.
TEST_F(ExportWindowTest, AFrameThatCannotBeHeldAlertsAndAnnouncesNothing)
{
    const struct {
        int w, h;
        bool half;
        const char* size;
    } kCases[] = {{0, 1, false, "0 x 1 pixels"}, {50000, 20000, false, "50000 x 20000 pixels"}};
    const PF_AlertHook previous = PF_SetAlertHook(RecordNotice);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        gNotice = PF_AlertInfo();
        auto doc = MakeDocument(c.w, c.h, 2);
        auto* options = MakeOptions("Image|PNG", At("none.png"), 2);
        options->halfSize = c.half;
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, true, false);
        EXPECT_EQ(gNotice.fMessage, PF_String("Unable to create the frame image"));
        EXPECT_EQ(gNotice.fExplanation, PF_String(c.size));
        EXPECT_TRUE(window->RenderFailed());
        EXPECT_FALSE(window->RenderRunning());
        EXPECT_TRUE(window->CloseOK());
        CloseWindow(window);
    }
    PF_SetAlertHook(previous);
    EXPECT_TRUE(fAnnounced.empty());
}

// Two renders at once: the file-change watcher holds its reports until the
// last of them ends, whichever started first.
TEST_F(ExportWindowTest, OverlappingRendersHoldTheWatchersReportsUntilTheLastEnds)
{
    PF_PathModifiedNotifier* watcher = PF_PathModifiedNotifier::sharedNotifier();
    auto doc = MakeDocument(64, 48, 100000);
    AnimWnd* windows[2];
    for (int i = 0; i < 2; ++i)
        windows[i] = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(),
                                 MakeOptions("Preset|MP4 (MPEG4-AAC)", At(i ? "b.mp4" : "a.mp4"), 100000), nullptr,
                                 false, false);
    for (AnimWnd* window : windows) {
        EXPECT_TRUE(watcher->ReportsHeld());
        ASSERT_TRUE(window->RenderRunning());
        Answer(PF_ModalAnswer::Button("alert", 1));  // Yes, stop it
        EXPECT_TRUE(window->CloseOK());
    }
    EXPECT_FALSE(watcher->ReportsHeld());
    for (AnimWnd* window : windows)
        CloseWindow(window);
}

// The preview of a frame larger than it is dragged with the mouse, never
// past the point where the frame's edge meets the view's; a frame that fits
// stays centred however it is dragged.
TEST_F(ExportWindowTest, ThePreviewIsDraggedNoFurtherThanTheFramesEdges)
{
    const rgb_color kBackground{20, 200, 40, 255};
    const struct {
        const char* name;
        int w, h;
        int dx, dy;
        bool fits;
    } kCases[] = {
        {"to the top-left corner", 400, 300, 500, 500, false},
        {"to the bottom-right corner", 400, 300, -500, -500, false},
        {"a frame that fits", 60, 30, 150, 40, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto doc = MakeDocument(c.w, c.h, 1);
        doc->fBackCol = kBackground;
        ZavoRenderOptions* options = MakeOptions("Preset|MP4 (MPEG4-AAC)", At("drag.mp4"), 1);
        options->enableMultithreading = false;
        auto* window = new AnimWnd(PF_Rect(0, 0, 199, 99), doc.get(), options, nullptr, false, false);
        WaitForRender(window);
        ASSERT_FALSE(window->RenderFailed());
        const AnimView* preview = window->Preview();
        const PF_Rect frame = preview->Frame();
        const int w = frame.right - frame.left + 1, h = frame.bottom - frame.top + 1;
        // A larger frame starts centred.
        EXPECT_EQ(preview->Offset().x, c.fits ? 0 : -(c.w - w - 1) / 2);
        EXPECT_EQ(preview->Offset().y, c.fits ? 0 : -(c.h - h - 1) / 2);
        auto* widget = static_cast<QWidget*>(window->fSystemWindow);
        const QPoint start((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        Press(widget, start);
        for (int step = 1; step <= 4; ++step)
            Move(widget, start + QPoint(c.dx * step / 4, c.dy * step / 4), Qt::LeftButton);
        Release(widget, start + QPoint(c.dx, c.dy));
        ProcessEvents();
        const QPoint topLeft(frame.left, frame.top), bottomRight(frame.right, frame.bottom);
        const PF_TestPixel shown{255, kBackground.r, kBackground.g, kBackground.b};
        if (c.fits) {
            const int left = frame.left + (w - 1) / 2 - c.w / 2, top = frame.top + (h - 1) / 2 - c.h / 2;
            EXPECT_EQ(PixelAt(widget, left, top), shown);
            EXPECT_EQ(PixelAt(widget, left + c.w - 1, top + c.h - 1), shown);
            EXPECT_NE(PixelAt(widget, left - 1, top), shown);
            EXPECT_NE(PixelAt(widget, left + c.w, top + c.h - 1), shown);
        } else {
            EXPECT_EQ(preview->Offset().x, c.dx > 0 ? 0 : w + 1 - c.w);
            EXPECT_EQ(preview->Offset().y, c.dy > 0 ? 0 : h + 1 - c.h);
            EXPECT_EQ(PixelAt(widget, topLeft.x(), topLeft.y()), shown);
            EXPECT_EQ(PixelAt(widget, bottomRight.x(), bottomRight.y()), shown);
        }
        CloseWindow(window);
    }
}

TEST(AnimViewPlacement, AnImageThatFitsIsCentredAndALargerOneNeverShowsItsEdgeInside)
{
    const struct {
        int view, image, offset, place, kept;
    } kCases[] = {
        {100, 50, -7, 24, -7}, {100, 101, 0, -1, 0}, {100, 300, 0, 0, 0},
        {100, 300, -500, -199, -199}, {100, 300, 20, 0, 0},
    };
    for (const auto& c : kCases) {
        int offset = c.offset;
        EXPECT_EQ(AnimView::PlaceAlong(c.view, c.image, offset), c.place) << c.view << " " << c.image;
        EXPECT_EQ(offset, c.kept);
    }
}
