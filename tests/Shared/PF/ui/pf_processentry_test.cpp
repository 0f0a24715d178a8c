#include "pf_processentry.h"

#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_audiolibrary.h"
#include "pf_baseimage.h"
#include "pf_cachedimage.h"
#include "pf_font.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "pf_mainthreadhandoff.h"
#include "pf_ui_fixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class PF_ProcessEntryTest : public PF_UiFolderTest {};

std::atomic<int> gMainCalls{0};

int CountingMain()
{
    ++gMainCalls;
    return 0;
}

bool FailingFontLibrary() { return false; }

TEST_F(PF_ProcessEntryTest, WithoutTheFontLibraryTheProcessStopsWithAReason)
{
    gMainCalls = 0;
    char program[] = "/opt/zavo/bin/zavo";
    char* argv[] = {program, nullptr};
    PF_ProcessOptions options;
    options.startFontLibrary = FailingFontLibrary;
    testing::internal::CaptureStderr();
    const int status = PF_ProcessEntry(1, argv, CountingMain, &options);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_EQ(gMainCalls, 0);
    EXPECT_NE(errors.find("zavo: the font library (FreeType) could not start"), std::string::npos) << errors;
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// Hands work to the main thread from a worker once launching has finished, and
// quits from there.
class WorkerApp : public PF_App {
public:
    WorkerApp() : PF_App("Zavo", nullptr, false) {}
    void ReadyToRun(const char* path) override
    {
        fReadyPath = path;
        fWorker = std::thread([this] {
            struct QuitTask : PF_MainThreadTask {
                bool fRanOnMain = false;
                void Run() override
                {
                    fRanOnMain = PF_MainThreadHandoff::IsMainThread();
                    PF_PostQuitRequest();
                }
            } task;
            fHandedOff = PF_MainThreadHandoff::Installed()
                         && PF_MainThreadHandoff::Installed()->RunAndWait(task) && task.fRanOnMain;
        });
    }
    void OnQuit() override { fQuit = true; }

    std::string fReadyPath;
    std::thread fWorker;
    std::atomic<bool> fHandedOff{false};
    bool fQuit = false;
};

WorkerApp* gWorkerApp = nullptr;

int RunWorkerApp()
{
    WorkerApp app;
    gWorkerApp = &app;
    const int status = PF_RunApplication(&app);
    app.fWorker.join();
    EXPECT_TRUE(app.fHandedOff);
    EXPECT_TRUE(app.fQuit);
    EXPECT_EQ(app.fReadyPath, "/docs/one.zavo");
    EXPECT_EQ(PF_MainThreadHandoff::Installed(), nullptr);
    gWorkerApp = nullptr;
    return status;
}

TEST_F(PF_ProcessEntryTest, TheLoopRunsUntilTheQuitPathEndsIt)
{
    char program[] = "zavo";
    char document[] = "/docs/one.zavo";
    char* argv[] = {program, document, nullptr};
    gCalledReadyToRun = false;
    gMainWnd = nullptr;
    EXPECT_EQ(PF_ProcessEntry(2, argv, RunWorkerApp), 0);
    EXPECT_STREQ(PF_App::fCommandLineArguments[1], "/docs/one.zavo");
    EXPECT_STREQ(PF_App::gStartupFiles[0], "/docs/one.zavo");
    gCalledReadyToRun = false;
    gStartupFilePath = "";
    PF_App::gStartupFiles.Clear();
}

}  // namespace

namespace {

struct FontsSeen {
    int fRegularLineHeight = 0;
    int fBoldLargeLineHeight = 0;
    bool fCurrentAreSmall = false;
};
FontsSeen gFontsSeen;

int RecordFonts()
{
    gFontsSeen.fRegularLineHeight = PF_App::gRegularFont ? PF_App::gRegularFont->LineToLineHeight() : 0;
    gFontsSeen.fBoldLargeLineHeight = PF_App::gBoldLargeFont ? PF_App::gBoldLargeFont->LineToLineHeight() : 0;
    gFontsSeen.fCurrentAreSmall = PF_App::gRegularFont == PF_App::gRegularSmallFont
                                  && PF_App::gBoldFont == PF_App::gBoldSmallFont
                                  && PF_App::gItalicFont == PF_App::gItalicSmallFont
                                  && PF_App::gMenuFont == PF_App::gMenuSmallFont;
    return 0;
}

TEST_F(PF_ProcessEntryTest, TheBuiltInFontsLiveWhileTheApplicationRuns)
{
    char program[] = "zavo";
    char* argv[] = {program, nullptr};
    gFontsSeen = FontsSeen();
    EXPECT_EQ(PF_ProcessEntry(1, argv, RecordFonts), 0);
    EXPECT_EQ(gFontsSeen.fRegularLineHeight, 15);
    EXPECT_EQ(gFontsSeen.fBoldLargeLineHeight, 18);
    EXPECT_TRUE(gFontsSeen.fCurrentAreSmall);
    EXPECT_EQ(PF_App::gRegularSmallFont, nullptr);
    EXPECT_EQ(PF_App::gMenuLargeFont, nullptr);
    EXPECT_EQ(PF_App::gRegularFont, nullptr);
    EXPECT_EQ(PF_Font::gFTLibrary, nullptr);
}

}  // namespace

namespace {

std::string gPicturePath;
PF_CachedImage gHeldPicture;  // outlives the run, as a static picture would

int HoldAPicture()
{
    return PF_ImageCache::Instance()->LoadImage(gPicturePath.c_str(), &gHeldPicture, 0, false);
}

// The decoded pictures go with the program's end, also those a static holder
// still shows; the holder is left empty rather than pointing at freed pixels.
TEST_F(PF_ProcessEntryTest, TheEndOfTheProgramFreesThePictureCache)
{
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(4, 3, 32), 0);
    gPicturePath = At("held.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(gPicturePath.c_str(), &picture), 0);
    char program[] = "zavo";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(PF_ProcessEntry(1, argv, HoldAPicture), 0);
    EXPECT_EQ(PF_ImageCache::Instance()->EntryCount(), 0u);
    EXPECT_EQ(gHeldPicture.fSource, nullptr);
    EXPECT_EQ(gHeldPicture.fPixels, nullptr);
}

bool gAudioStartedDuringRun = true;

int RecordAudio()
{
    gAudioStartedDuringRun = PF_AudioLibrary::IsStarted();
    return 0;
}

// Starting the audio library probes every sound device; the program does it
// only when something plays or records.
TEST_F(PF_ProcessEntryTest, TheProgramStartsWithoutAudio)
{
    char program[] = "zavo";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(PF_ProcessEntry(1, argv, RecordAudio), 0);
    EXPECT_FALSE(gAudioStartedDuringRun);
    EXPECT_FALSE(gAudioAvailable);
}

// Without a sound card, or without a sound server, the libraries under the audio
// library report every device they cannot open: none of it reaches the terminal.
// (ZAVO_VERBOSE=1 lets it through.)
TEST_F(PF_ProcessEntryTest, StartingAudioPrintsNothing)
{
    unsetenv("ZAVO_VERBOSE");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        testing::internal::CaptureStderr();
        const bool started = PF_AudioLibrary::Start();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "");
        EXPECT_EQ(PF_AudioLibrary::IsStarted(), started);
        EXPECT_EQ(gAudioAvailable, started);
        PF_AudioLibrary::Stop();
        EXPECT_FALSE(PF_AudioLibrary::IsStarted());
    }
}

}  // namespace

namespace {

double gPixelRatio = 0.0;

int RecordPixelRatio()
{
    gPixelRatio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 0.0;
    return 0;
}

// The windows draw at a whole number of pixels a point: a desktop's
// fractional factor is rounded to the nearest whole one, as the toolkit
// rounds a screen's own factor.
TEST_F(PF_ProcessEntryTest, AFractionalScaleFactorIsRoundedToAWholeOne)
{
    struct Case {
        const char* setting;
        const char* factors;
        double ratio;
    } cases[] = {
        {"QT_SCALE_FACTOR", "1.5", 2.0},
        {"QT_SCALE_FACTOR", "1.25", 1.0},
        {"QT_SCALE_FACTOR", "2", 2.0},
        {"QT_SCREEN_SCALE_FACTORS", "1.5", 2.0},
        {"QT_SCREEN_SCALE_FACTORS", "1.75;1", 2.0},
    };
    char program[] = "zavo";
    char* argv[] = {program, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + c.factors);
        setenv(c.setting, c.factors, 1);
        gPixelRatio = 0.0;
        EXPECT_EQ(PF_ProcessEntry(1, argv, RecordPixelRatio), 0);
        unsetenv(c.setting);
        EXPECT_EQ(gPixelRatio, c.ratio);
    }
}

}  // namespace
