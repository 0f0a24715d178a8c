// File, Preview Animation on the harness: the canvas is recorded while the
// document plays its range once, and the finished movie (checked with
// ffprobe) is opened. A stop during the recording opens what was recorded.
#include "mainlayertest.h"

#include "audiolayer.h"
#include "desktoprequests.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "pf_alert.h"
#include "pf_baseimage.h"
#include "pf_path.h"
#include "squaretone.h"
#include "standinrecordinginput.h"
#include "zavolayer.h"
#include "zavocommands.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <lua.hpp>

namespace {

// Remembers the movie the desktop would have opened.
class MovieLayer : public RecordingLayer {
public:
    using RecordingLayer::RecordingLayer;
    void OpenPreviewMovie(const PF_String& path) override { fOpened.push_back(path.Buffer()); }
    PF_Path PreviewFolder() const override
    {
        return fFolder.empty() ? MainLayer::PreviewFolder() : PF_Path(fFolder.c_str());
    }
    std::vector<std::string> fOpened;
    std::string fFolder;  // empty: where the program puts movies
};

class MovieWnd : public TestWnd {
public:
    using TestWnd::TestWnd;

protected:
    MainLayer* MakeMainLayer(PF_Rect rect) override { return new MovieLayer(rect); }
};

std::string Probe(const std::string& path, const char* entries, const char* stream = "v:0")
{
    const std::string command = "ffprobe -v error -count_frames -select_streams " + std::string(stream) +
                                " -show_entries stream=" +
                                std::string(entries) + " -of csv=p=0 '" + path + "' 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ','))
        text.pop_back();
    return text;
}

// ffprobe's seconds, read in the C locale whatever the test runs in.
double ProbedSeconds(const std::string& path, const char* stream)
{
    const std::string text = Probe(path, "duration", stream);
    double seconds = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds;
}

// The colour at (x, y) of the movie's first frame, decoded by ffmpeg.
std::vector<int> ColourAt(const std::string& path, int width, int x, int y)
{
    const std::string command = "ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    std::string bytes;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            bytes.append(buffer, got);
        pclose(pipe);
    }
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    if (bytes.size() < at + 3)
        return {};
    return {static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
            static_cast<unsigned char>(bytes[at + 2])};
}

std::vector<std::pair<std::string, std::string>> gPreviewAlerts;  // message, explanation

int RecordPreviewAlert(PF_AlertInfo& info)
{
    gPreviewAlerts.emplace_back(info.fMessage.Buffer(), info.fExplanation.Buffer());
    return info.fDefaultButton;
}

}  // namespace

class MainLayerPreviewTest : public MainLayerTest {
protected:
    void OpenMovieWindow()
    {
        fWindow = new MovieWnd(PF_Rect(0, 0, 799, 599));
        fWindow->Show();
        Send(MainCommand::kFileNew);
        fDoc = Window()->CurrentDocument();
        Movies()->fFolder = At("renders");
        std::filesystem::create_directories(Movies()->fFolder);
        fDoc->SetStartFrame(1);
        fDoc->SetEndFrame(6);
        fDoc->SetCurFrame(3, true, kMuteHonoured);
        ZavoGlobals::FrameSkipping = true;
        ZavoGlobals::MuteSoundtrack = true;
        ZavoGlobals::OverwritePreviewAnimationRenders = false;
    }
    MovieLayer* Movies() const { return static_cast<MovieLayer*>(Layer()); }
    void AddTone(const std::string& tone)
    {
        auto* layer = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
        layer->SetDoc(fDoc);
        fDoc->Root()->AddLayer(layer, false);
        EXPECT_EQ(layer->SetAudioFile(tone.c_str(), false, true, nullptr), 0);
    }
    void Tick(int times)
    {
        for (int i = 0; i < times; ++i)
            Advance(0.0101);
    }
    ZavoDoc* fDoc = nullptr;
};

// The desktop's player is handed the movie's own bytes, also in a render
// folder whose name is not UTF-8.
TEST_F(MainLayerPreviewTest, TheMovieGoesToTheDesktopAsItsPathsBytes)
{
    OpenMovieWindow();
    std::vector<std::pair<std::string, std::string>> requests;
    DesktopRequests::SetHook([&](const char* request, const char* path) {
        requests.emplace_back(request, path);
        return true;
    });
    const std::string movie = At("renders\xfe/Untitled.zavo Preview 1.mp4");
    Layer()->MainLayer::OpenPreviewMovie(movie.c_str());
    DesktopRequests::SetHook(nullptr);
    EXPECT_EQ(requests, (std::vector<std::pair<std::string, std::string>>{{"open", movie}}));
}

TEST_F(MainLayerPreviewTest, TheRangeIsRecordedFrameByFrameAndTheMovieOpens)
{
    if (system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs ffprobe";
    OpenMovieWindow();
    SendToLayer(MainCommand::kFilePreviewAnimation);
    ASSERT_TRUE(Layer()->fRecordingPreview);
    EXPECT_FALSE(ZavoGlobals::FrameSkipping);  // every frame goes into the movie
    EXPECT_EQ(fDoc->CurrentFrame(), 0);
    Tick(12);
    EXPECT_FALSE(Layer()->fRecordingPreview);
    EXPECT_FALSE(Layer()->fPlaying);
    EXPECT_TRUE(ZavoGlobals::FrameSkipping);
    EXPECT_EQ(fDoc->CurrentFrame(), 3);  // back where it was asked for
    ASSERT_EQ(Movies()->fOpened.size(), 1u);
    const std::string movie = Movies()->fOpened[0];
    EXPECT_EQ(PF_Path(movie.c_str()).Name(), PF_String("Untitled.zavo Preview 1.mp4"));
    PF_BaseImage shown;
    ASSERT_TRUE(Layer()->CaptureViewPixels(Layer()->fCurView, &shown));
    const PF_Point size = MainLayer::PreviewMovieSize(shown.fWidth, shown.fHeight, 1);
    EXPECT_EQ(Probe(movie, "width,height,nb_read_frames"),
              std::to_string(size.x) + "," + std::to_string(size.y) + ",6");
    // The movie shows the document frame as the viewport shows it: the
    // background away from the marks in the middle, within the encoder's loss.
    const std::vector<int> middle = ColourAt(movie, size.x, size.x / 4, size.y / 4);
    ASSERT_EQ(middle.size(), 3u);
    const rgb_color back = fDoc->BackCol();
    EXPECT_NEAR(middle[0], back.r, 12);
    EXPECT_NEAR(middle[1], back.g, 12);
    EXPECT_NEAR(middle[2], back.b, 12);
}

// A take that plays on its own goes on playing through a preview recording,
// whose sound comes from a file: stopping it would end the recording.
TEST_F(MainLayerPreviewTest, APreviewStartedWhileATakePlaysRecordsToItsEnd)
{
    const StandInRecordingInput input;
    OpenMovieWindow();
    Send(MainCommand::kWindowAudioRecording);
    auto* recording = dynamic_cast<AudioRecordingWnd*>(Window()->fAudioRecordingWnd);
    ASSERT_NE(recording, nullptr);
    StandInRecordingInput::RecordAndPlay(recording);
    ASSERT_TRUE(recording->IsPlaying());
    SendToLayer(MainCommand::kFilePreviewAnimation);
    EXPECT_TRUE(Layer()->fRecordingPreview);
    EXPECT_TRUE(Layer()->fPlaying);
    EXPECT_TRUE(recording->IsPlaying());
    SendToLayer(MainCommand::kPlayStop);
    recording->CloseWhenIdle();
    ProcessEvents();
}

TEST_F(MainLayerPreviewTest, AStopDuringTheRecordingOpensThePartialMovie)
{
    if (system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs ffprobe";
    OpenMovieWindow();
    SendToLayer(MainCommand::kFilePreviewAnimation);
    Tick(3);
    SendToLayer(MainCommand::kPlayOrStop);  // the play button stops it
    ASSERT_EQ(Movies()->fOpened.size(), 1u);
    EXPECT_EQ(Probe(Movies()->fOpened[0], "nb_read_frames"), "3");
    EXPECT_FALSE(Layer()->fRecordingPreview);
    // The next preview of the same document takes the next number.
    SendToLayer(MainCommand::kFilePreviewAnimation);
    Tick(12);
    ASSERT_EQ(Movies()->fOpened.size(), 2u);
    EXPECT_EQ(PF_Path(Movies()->fOpened[1].c_str()).Name(), PF_String("Untitled.zavo Preview 2.mp4"));
}

// The sound is mixed for the range the recording plays, also when the
// range changed after the document was opened and nothing has played since.
TEST_F(MainLayerPreviewTest, TheMoviesSoundLastsAsLongAsItsFrames)
{
    if (system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs ffprobe";
    const std::string tone = At("tone.wav");
    WriteSquareTone(tone, 88200);  // two seconds
    OpenMovieWindow();
    ZavoGlobals::MuteSoundtrack = false;
    AddTone(tone);
    SendToLayer(MainCommand::kFilePreviewAnimation);
    Tick(12);
    ASSERT_EQ(Movies()->fOpened.size(), 1u);
    const std::string movie = Movies()->fOpened[0];
    const double seconds = 6.0 / fDoc->Fps();
    EXPECT_NEAR(ProbedSeconds(movie, "a:0"), seconds, 0.1);
    EXPECT_NEAR(ProbedSeconds(movie, "v:0"), seconds, 0.1);
}

// A render cache set to keep no file is still emptied after a preview, but
// the movie is made in the temporary folder, where the cleaning cannot take
// it from the player it was handed to.
TEST_F(MainLayerPreviewTest, ARenderCacheOfNoFilesLeavesThePreviewMovie)
{
    OpenMovieWindow();
    Movies()->fFolder.clear();
    ZavoGlobals::EditableFilesDir = At("content").c_str();
    std::filesystem::create_directories(At("content/Render Cache"));
    const std::string render = At("content/Render Cache/Untitled.zavo - Frame 3 - Render 1.png");
    std::ofstream(render) << "x";
    ZavoGlobals::MaxRenderCacheFiles = 0;
    SendToLayer(MainCommand::kFilePreviewAnimation);
    Tick(12);
    ASSERT_EQ(Movies()->fOpened.size(), 1u);
    const std::string movie = Movies()->fOpened[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(movie)) << movie;
    EXPECT_FALSE(std::filesystem::exists(render));
    std::filesystem::remove(movie);
}

// A movie that cannot be written, or whose sound cannot be mixed, leaves no
// recording and no file behind, opens nothing and says why in an alert.
TEST_F(MainLayerPreviewTest, AMovieThatCannotBeWrittenUndoesTheRecordingAndSaysWhy)
{
    const std::string tooLarge = std::strerror(EFBIG);
    const struct {
        const char* name;
        const char* folder;
        bool withSound;
        rlim_t limit;         // bytes a file may have; RLIM_INFINITY for no limit
        std::string because;  // a part of the alert's explanation
    } kCases[] = {
        {"missing folder", "no such folder", false, RLIM_INFINITY, ""},
        {"full disk", "full", false, 64, tooLarge},
        // The sound is last: the movie would fit where its sound does not.
        {"sound not mixed", "quiet", true, 16 * 1024, tooLarge},
    };
    const std::string tone = At("tone.wav");
    WriteSquareTone(tone, 11025);  // a quarter second
    OpenMovieWindow();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZavoGlobals::FrameSkipping = true;
        Movies()->fFolder = At(c.folder);
        if (std::string(c.folder) != "no such folder")
            std::filesystem::create_directories(Movies()->fFolder);
        ZavoGlobals::MuteSoundtrack = !c.withSound;
        if (c.withSound)
            AddTone(tone);
        const PF_AlertHook previous = PF_SetAlertHook(&RecordPreviewAlert);
        gPreviewAlerts.clear();
        {
            const FileSizeLimit limit(c.limit);
            SendToLayer(MainCommand::kFilePreviewAnimation);
            Tick(12);
        }
        PF_SetAlertHook(previous);
        EXPECT_FALSE(Layer()->fRecordingPreview);
        EXPECT_FALSE(Layer()->fPlaying);
        EXPECT_TRUE(ZavoGlobals::FrameSkipping);
        EXPECT_EQ(fDoc->CurrentFrame(), 3);
        EXPECT_TRUE(Movies()->fOpened.empty());
        ASSERT_EQ(gPreviewAlerts.size(), 1u);
        EXPECT_EQ(gPreviewAlerts[0].first, "Unable to create movie");
        EXPECT_EQ(gPreviewAlerts[0].second.find("Untitled.zavo Preview 1.mp4"), 0u) << gPreviewAlerts[0].second;
        EXPECT_NE(gPreviewAlerts[0].second.find(c.because), std::string::npos) << gPreviewAlerts[0].second;
        if (std::filesystem::exists(Movies()->fFolder)) {
            EXPECT_TRUE(std::filesystem::is_empty(Movies()->fFolder));
        }
    }
}

// A disk that fills during a long range ends the recording there: the user
// does not watch the rest of the range play into a movie that cannot be.
TEST_F(MainLayerPreviewTest, AMovieThatCannotBeWrittenOnEndsTheRecordingThere)
{
    OpenMovieWindow();
    fDoc->SetEndFrame(100000);
    const PF_AlertHook previous = PF_SetAlertHook(&RecordPreviewAlert);
    gPreviewAlerts.clear();
    {
        const FileSizeLimit limit(64);
        SendToLayer(MainCommand::kFilePreviewAnimation);
        ASSERT_TRUE(Layer()->fRecordingPreview);
        for (int ticks = 0; ticks < 2000 && Layer()->fRecordingPreview; ++ticks)
            Tick(1);
    }
    PF_SetAlertHook(previous);
    EXPECT_FALSE(Layer()->fRecordingPreview);
    EXPECT_FALSE(Layer()->fPlaying);
    EXPECT_EQ(fDoc->CurrentFrame(), 3);
    EXPECT_TRUE(Movies()->fOpened.empty());
    ASSERT_EQ(gPreviewAlerts.size(), 1u);
    EXPECT_NE(gPreviewAlerts[0].second.find(std::strerror(EFBIG)), std::string::npos) << gPreviewAlerts[0].second;
    EXPECT_TRUE(std::filesystem::is_empty(Movies()->fFolder));
}

// The canvas's read-back draws the waiting pass, where the tool's script may
// stop the playback (a layer it deletes stops the sound): the recording ends
// there and the frame read back goes into no movie.
TEST_F(MainLayerPreviewTest, AToolThatStopsThePlaybackWhileAFrameIsReadBackEndsTheRecording)
{
    Write(At("scripts/factory/Tool/a.lua"), R"(ScriptName = "Hush"
Hush = {}
function Hush:Description() return "Hush" end
function Hush:OnMouseDown(si, mouseEvent) end
function Hush:DrawMe(si) if hush then hush = false si:DeleteLayer(si.document:Layer(0)) end end
)");
    OpenMovieWindow();
    LoadScripts();
    Layer()->UpdateRelevantTools();
    ASSERT_FALSE(Layer()->RelevantTools().empty());
    Layer()->ActivateTool(Layer()->RelevantTools()[0]);
    auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    group->SetDoc(fDoc);
    fDoc->AddLayer(group);
    fDoc->FullDepthSort();
    ProcessEvents();
    const int layers = fDoc->CountLayers();
    SendToLayer(MainCommand::kFilePreviewAnimation);
    ASSERT_TRUE(Layer()->fRecordingPreview);
    ASSERT_EQ(luaL_dostring(fZavo->fScriptManager->State(), "hush = true"), LUA_OK);
    Tick(3);
    EXPECT_EQ(fDoc->CountLayers(), layers - 1);
    EXPECT_FALSE(Layer()->fRecordingPreview);
    EXPECT_FALSE(Layer()->fPlaying);
    EXPECT_EQ(fDoc->CurrentFrame(), 3);
}
