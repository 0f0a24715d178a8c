// The Switch tab's lip sync: by loudness, and through a stand-in for the
// mouth-shape tool placed where the program looks for it.
#include "layerdlogtest.h"

#include "audiolayer.h"
#include "pf_menu.h"
#include "pf_modalanswers.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_progressdialog.h"
#include "pf_renameoverwhenfound.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavolayerfactory.h"
#include "zavomessageids.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <locale>
#include <numbers>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kShapes[] = {"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U", "WQ"};

}  // namespace

class LayerDlogLipSyncTest : public LayerDlogTest {
protected:
    void SetUp() override
    {
        LayerDlogTest::SetUp();
        fSound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
        fSound->SetName("Voice");
        fDoc->AddLayer(fSound);
        fSwitch = static_cast<SwitchLayer*>(ZavoLayerFactory::createObject("SwitchLayer"));
        fSwitch->SetName("Mouth");
        fDoc->AddLayer(fSwitch);
        Select({fSwitch});
    }
    void Load(double quiet, double loud)
    {
        const std::string path = At("voice.wav");
        WriteWav(path, quiet, loud);
        ASSERT_EQ(fSound->SetAudioFile(path.c_str(), false, false, nullptr), 0);
    }
    void AddChildren(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            auto* child = new MeshLayer;
            child->SetName(name.c_str());
            fSwitch->AddLayer(child);
        }
    }
    void AddMouthShapes() { AddChildren(std::vector<std::string>(std::begin(kShapes), std::end(kShapes))); }
    // A stand-in for the tool: records its arguments, then writes `data` to the
    // path after "-o" and exits with `status`.
    void InstallTool(const std::string& data, int status)
    {
        std::filesystem::create_directories(At("resources/Rhubarb"));
        const std::string tool = At("resources/Rhubarb/rhubarb");
        std::ofstream script(tool);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << At("arguments.txt") << "'\n"
               << "while [ \"$1\" != -o ]; do shift; done\nprintf '" << data << "' > \"$2\"\nexit " << status << "\n";
        script.close();
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        setenv("ZAVO_RESOURCES", At("resources").c_str(), 1);
    }
    void ApplyWithSource()
    {
        OpenDialog();
        PF_PopupMenu* source = fDialog->Popup(LayerDlog::kSwitchTab, "Select audio sync source:");
        ASSERT_NE(source, nullptr);
        source->Menu()->UncheckAll();
        source->Menu()->SetChecked(LayerDlog::kFirstAudioSource, true);
        Press(LayerDlog::kApply);
    }
    // The channel's keys after frame 0, as frame and name; of the test's switch when none is named.
    std::vector<std::pair<int, std::string>> Keys(SwitchLayer* layer = nullptr) const
    {
        std::vector<std::pair<int, std::string>> keys;
        AnimString* channel = (layer ? layer : fSwitch)->SwitchValues();
        for (int i = 0; i < channel->CountKeys(); ++i) {
            const int frame = channel->GetKeyWhen(i);
            if (frame > 0)
                keys.emplace_back(frame, channel->GetValueByID(i));
        }
        return keys;
    }

    AudioLayer* fSound = nullptr;
    SwitchLayer* fSwitch = nullptr;
};

// A switch data file chosen in the Switch tab keys the switch when the
// dialog applies: its entries replace the keys between them, the keys after
// them stay, and the layer remembers the file.
TEST_F(LayerDlogLipSyncTest, AChosenSwitchDataFileKeysTheSwitch)
{
    AddChildren({"rest", "O", "E"});
    fSwitch->SwitchValues()->SetValue(5, "E");
    fSwitch->SwitchValues()->SetValue(40, "O");
    const std::string path = At("lips.txt");
    std::ofstream(path) << "ZavoSwitch1\r\n# the mouth\r\n2 O\r\n\r\n12   rest  \r\n";
    OpenDialog();
    PF_Message chosen(LayerDlog::kSwitchDataFile);
    chosen.Set("path", path.c_str());
    fDialog->HandleMessage(&chosen);
    Press(LayerDlog::kApply);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, std::string>>{{2, "O"}, {12, "rest"}, {40, "O"}}));
    EXPECT_STREQ(fSwitch->fSourceFile.Buffer(), path.c_str());
}

// The data file the dialog's layer holds, chosen again, is not read again
// into any selected switch layer unless "Copy all" asks for it.
TEST_F(LayerDlogLipSyncTest, TheDataFileTheLayerHoldsIsReadAgainOnlyWithCopyAll)
{
    auto* other = static_cast<SwitchLayer*>(ZavoLayerFactory::createObject("SwitchLayer"));
    other->SetName("Other");
    fDoc->AddLayer(other);
    const std::string path = At("lips.txt");
    for (const bool copyAll : {false, true}) {
        SCOPED_TRACE(copyAll ? "copy all" : "changed only");
        std::ofstream(path) << "ZavoSwitch1\n2 O\n";
        fSwitch->SwitchValues()->ClearAfter(0);
        other->SwitchValues()->ClearAfter(0);
        fSwitch->SetSourceFile(path.c_str(), 0);
        std::ofstream(path) << "ZavoSwitch1\n3 E\n";  // changed on disk since
        Select({other, fSwitch});
        OpenDialog();
        PF_Message chosen(LayerDlog::kSwitchDataFile);
        chosen.Set("path", path.c_str());
        fDialog->HandleMessage(&chosen);
        fDialog->CopyAllBox(LayerDlog::kSwitchTab)->SetValue(copyAll, false, false);
        Press(LayerDlog::kApply);
        using FrameKeys = std::vector<std::pair<int, std::string>>;
        EXPECT_EQ(Keys(), copyAll ? (FrameKeys{{2, "O"}, {3, "E"}}) : (FrameKeys{{2, "O"}}));
        EXPECT_EQ(Keys(other), copyAll ? (FrameKeys{{3, "E"}}) : FrameKeys{});
        CloseDialog();
    }
}

// The Switch tab's two boxes go to every selected switch layer where the
// user changed one; with "Copy all" both go.
TEST_F(LayerDlogLipSyncTest, TheSwitchBoxesGoWhereChangedOrAllWithCopyAll)
{
    auto* other = static_cast<SwitchLayer*>(ZavoLayerFactory::createObject("SwitchLayer"));
    other->SetName("Other");
    fDoc->AddLayer(other);
    for (const bool copyAll : {false, true}) {
        SCOPED_TRACE(copyAll ? "copy all" : "changed only");
        other->SetInterpMode(false);
        other->SetFBFLayer(true);
        fSwitch->SetInterpMode(false);
        fSwitch->SetFBFLayer(false);
        Select({other, fSwitch});
        OpenDialog();
        ASSERT_EQ(fDialog->ReferenceLayer(), fSwitch);
        ASSERT_NE(fDialog->CopyAllBox(LayerDlog::kSwitchTab), nullptr);
        Tick(LayerDlog::kSwitchTab, "Interpolate sub-layers", true);
        fDialog->CopyAllBox(LayerDlog::kSwitchTab)->SetValue(copyAll, false, false);
        Press(LayerDlog::kApply);
        EXPECT_TRUE(fSwitch->InterpMode());
        EXPECT_TRUE(other->InterpMode());
        EXPECT_FALSE(fSwitch->IsFBFLayer());
        EXPECT_EQ(other->IsFBFLayer(), !copyAll) << "its own drawing mode unless all is copied";
        CloseDialog();
    }
}

// Asking for a data file again and cancelling the panel leaves "None"
// checked: the file chosen before is not loaded.
TEST_F(LayerDlogLipSyncTest, ADataFilePanelCancelledLeavesNoneAndLoadsNothing)
{
    AddChildren({"rest", "O"});
    const std::string path = At("lips.txt");
    std::ofstream(path) << "ZavoSwitch1\n2 O\n";
    OpenDialog();
    PF_PopupMenu* source = fDialog->Popup(LayerDlog::kSwitchTab, "Select audio sync source:");
    ASSERT_NE(source, nullptr);
    PF_Message chosen(LayerDlog::kSwitchDataFile);
    chosen.Set("path", path.c_str());
    fDialog->HandleMessage(&chosen);
    EXPECT_EQ(source->Menu()->FirstCheckedMsg(), LayerDlog::kSwitchDataFile);
    std::string title, filter;
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        title = panel->windowTitle().toStdString();
        filter = panel->nameFilters().join(";").toStdString();
        panel->reject();
    });
    Press(LayerDlog::kSwitchDataFile);
    ProcessEvents();
    EXPECT_EQ(title, "Select Data");
    EXPECT_NE(filter.find("*.dat"), std::string::npos) << filter;
    EXPECT_NE(filter.find("*.txt"), std::string::npos) << filter;
    EXPECT_EQ(source->Menu()->FirstCheckedMsg(), LayerDlog::kNoSwitchData);
    Press(LayerDlog::kApply);
    EXPECT_TRUE(Keys().empty());
    EXPECT_STREQ(fSwitch->fSourceFile.Buffer(), "");
}

// Without mouth shapes: quiet windows key the first child, loud ones the
// last, and the frame after the sound keys the first child again.
TEST_F(LayerDlogLipSyncTest, LoudnessPicksAmongThePlainChildren)
{
    Load(0.5, 0.5);
    AddChildren({"closed", "half", "open"});
    ApplyWithSource();
    const auto keys = Keys();
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys.front(), (std::pair<int, std::string>{1, "closed"}));
    EXPECT_EQ(keys[1].second, "open");
    EXPECT_NEAR(keys[1].first, 13, 1) << "the tone starts half a second in, at 24 frames a second";
    EXPECT_EQ(keys.back().second, "closed");
    EXPECT_NEAR(keys.back().first, 25, 1) << "the frame after the sound";
}

// Every selected switch layer is synced to the one sound chosen, each with
// its own children.
TEST_F(LayerDlogLipSyncTest, EverySelectedSwitchIsSyncedToTheChosenSound)
{
    Load(0.5, 0.5);
    AddChildren({"closed", "open"});
    auto* lips = static_cast<SwitchLayer*>(ZavoLayerFactory::createObject("SwitchLayer"));
    lips->SetName("Lips");
    for (const char* name : {"shut", "half", "wide"}) {
        auto* child = new MeshLayer;
        child->SetName(name);
        lips->AddLayer(child);
    }
    fDoc->AddLayer(lips);
    Select({lips, fSwitch});
    const struct {
        std::string id;
        const char *quiet, *loud;
    } layers[] = {{fSwitch->UUID(), "closed", "open"}, {lips->UUID(), "shut", "wide"}};  // the apply may renew them
    ApplyWithSource();
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.quiet);
        auto* synced = static_cast<SwitchLayer*>(fDoc->LayerByUUID(layer.id.c_str()));
        ASSERT_NE(synced, nullptr);
        AnimString* channel = synced->SwitchValues();
        EXPECT_STREQ(channel->GetValue(1), layer.quiet);
        EXPECT_STREQ(channel->GetValue(18), layer.loud) << "the tone from half a second in";
        EXPECT_STREQ(channel->GetValue(30), layer.quiet) << "after the sound";
    }
}

// A lip sync is one step of the apply: Undo gives every synced switch layer
// its keys back, one switch selected or several.
TEST_F(LayerDlogLipSyncTest, UndoGivesTheSyncedLayersTheirKeysBack)
{
    Load(0.5, 0.5);
    AddChildren({"closed", "open"});
    auto* lips = static_cast<SwitchLayer*>(ZavoLayerFactory::createObject("SwitchLayer"));
    lips->SetName("Lips");
    for (const char* name : {"shut", "wide"}) {
        auto* child = new MeshLayer;
        child->SetName(name);
        lips->AddLayer(child);
    }
    fDoc->AddLayer(lips);
    const std::string ids[] = {fSwitch->UUID(), lips->UUID()};
    const auto keysOf = [&](const std::string& id) {
        return Keys(static_cast<SwitchLayer*>(fDoc->LayerByUUID(id.c_str())));
    };
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several" : "one");
        auto* mouth = static_cast<SwitchLayer*>(fDoc->LayerByUUID(ids[0].c_str()));
        auto* other = static_cast<SwitchLayer*>(fDoc->LayerByUUID(ids[1].c_str()));
        mouth->SwitchValues()->SetValue(40, "open");
        other->SwitchValues()->SetValue(40, "wide");
        const auto before = std::vector{keysOf(ids[0]), keysOf(ids[1])};
        fSwitch = mouth;
        if (several)
            Select({other, mouth});
        else
            Select({mouth});
        ApplyWithSource();
        CloseDialog();
        EXPECT_NE(keysOf(ids[0]), before[0]);
        EXPECT_EQ(keysOf(ids[1]) != before[1], several);
        fDoc->Undo();
        EXPECT_EQ(keysOf(ids[0]), before[0]);
        EXPECT_EQ(keysOf(ids[1]), before[1]);
    }
}

TEST_F(LayerDlogLipSyncTest, SilenceKeysTheFirstWindowAndTheFrameAfter)
{
    Load(1.0, 0.0);
    AddChildren({"a", "b"});
    ApplyWithSource();
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (std::pair<int, std::string>{1, "a"}));
    EXPECT_EQ(keys[1].second, "a");
}

// A frame of a microsecond is below the precision of a sum of seconds past a
// few seconds; the windows still follow the sound to its end.
TEST_F(LayerDlogLipSyncTest, AtAMillionFramesASecondTheFrameAfterALongSoundIsWhereItEnds)
{
    Load(32.5, 0.0);
    fDoc->SetFps(1.0e6f);
    AddChildren({"a", "b"});
    ApplyWithSource();
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (std::pair<int, std::string>{1, "a"}));
    EXPECT_EQ(keys[1].second, "a");
    EXPECT_NEAR(keys[1].first, 32.5e6, 0.05 * 32.5e6) << "32.5 seconds at a million frames a second";
}

// Below one frame a second a window still lasts one frame: two seconds of
// quiet and two of tone at half a frame a second are two frames, one each.
TEST_F(LayerDlogLipSyncTest, AtHalfAFrameASecondEachWindowIsOneFrameOfTwoSeconds)
{
    Load(2.0, 2.0);
    fDoc->SetFps(0.5f);
    AddChildren({"closed", "open"});
    ApplyWithSource();
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, std::string>>{{1, "closed"}, {2, "open"}, {3, "closed"}}));
}

TEST_F(LayerDlogLipSyncTest, ALayerThatCannotBeSyncedKeepsItsKeys)
{
    Load(0.5, 0.5);
    AddChildren({"only"});
    fSwitch->SwitchValues()->SetValue(5, "only");
    Answer(PF_ModalAnswer::Button("alert", 0));
    ApplyWithSource();
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, std::string>>{{5, "only"}}));
}

TEST_F(LayerDlogLipSyncTest, TheToolsFramesArriveShiftedByTheTimingOffsets)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    fSwitch->SetTimingOffset(3);
    fSound->SetTimingOffset(1);
    InstallTool("ZavoSwitch1\\n1 MBP\\n5 O\\n", 0);
    ApplyWithSource();
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].first, 3);
    EXPECT_EQ(keys[0].second, "MBP");
    EXPECT_EQ(keys[1].first, 7);
    EXPECT_EQ(keys[1].second, "O");

    std::ifstream recorded(At("arguments.txt"));
    std::vector<std::string> arguments;
    for (std::string line; std::getline(recorded, line);)
        arguments.push_back(line);
    ASSERT_EQ(arguments.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 6),
              (std::vector<std::string>{"-f", "dat", "--datFrameRate", "24", "--datUsePrestonBlair", "--quiet"}));
    EXPECT_EQ(arguments[6], "-o");
    EXPECT_FALSE(std::filesystem::exists(arguments[7])) << "the temporary files are gone";
    EXPECT_FALSE(std::filesystem::exists(arguments[8]));
    EXPECT_EQ(std::filesystem::path(arguments[7]).parent_path(), std::filesystem::path(arguments[8]).parent_path());
}

// The tool hears the sound as a 16-bit stereo WAV file at 44,100 Hz, the
// 8,000 Hz voice resampled in time, as Python's own reader finds it.
TEST_F(LayerDlogLipSyncTest, TheToolHearsTheSoundAsSixteenBitStereoAtFortyFourKilohertz)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    std::ofstream(At("inspect.py")) << "import array, sys, wave\n"
                                       "with wave.open(sys.argv[1]) as w:\n"
                                       "    rate, channels, width, frames = (w.getframerate(), w.getnchannels(),\n"
                                       "                                      w.getsampwidth(), w.getnframes())\n"
                                       "    samples = array.array('h', w.readframes(frames))\n"
                                       "def loudest(start, end):\n"
                                       "    part = samples[int(start * rate) * channels:int(end * rate) * channels]\n"
                                       "    return max((abs(s) for s in part), default=-1)\n"
                                       "print(rate, channels, width, frames, loudest(0, 0.45), loudest(0.55, 0.95))\n";
    InstallTool("", 1);
    std::ofstream(At("resources/Rhubarb/rhubarb"))
        << "#!/bin/sh\nfor last; do :; done\npython3 '" << At("inspect.py") << "' \"$last\" > '" << At("heard.txt")
        << "' 2>&1\nexit 1\n";
    ApplyWithSource();
    std::ifstream heard(At("heard.txt"));
    heard.imbue(std::locale::classic());
    long rate = 0, channels = 0, width = 0, frames = 0, quiet = -1, loud = -1;
    heard >> rate >> channels >> width >> frames >> quiet >> loud;
    ASSERT_TRUE(heard) << "the tool read the file";
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(width, 2) << "16 bits a sample";
    EXPECT_GE(frames, 44100) << "the whole second";
    EXPECT_LE(frames, 44100 * 21 / 20);
    EXPECT_EQ(quiet, 0) << "the first half second is silent";
    EXPECT_GT(loud, 10000) << "the tone follows";
}

// The tool's file that was checked is the one keyed from, even when a FIFO
// is renamed over it once it is found. The test holds the FIFO's writer end
// and has put a line that is no switch data in it, so no read can block.
TEST_F(LayerDlogLipSyncTest, TheToolsFileCheckedIsTheFileKeyedFrom)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    InstallTool("", 0);
    const std::string fifo = At("swapped.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const char kNoData[] = "no switch data\n";
    ASSERT_EQ(::write(writer, kNoData, sizeof(kNoData) - 1), static_cast<ssize_t>(sizeof(kNoData) - 1));
    const auto savedTool = LayerDlog::sRunLipSyncTool;
    std::unique_ptr<PF_RenameOverWhenFound> swap;
    LayerDlog::sRunLipSyncTool = [&](const std::vector<PF_String>& arguments, const std::function<bool()>&) {
        std::ofstream(arguments[8].Buffer()) << "ZavoSwitch1\n1 MBP\n5 O\n";
        swap = std::make_unique<PF_RenameOverWhenFound>(fifo, arguments[8].Buffer());
        return 0;
    };
    ApplyWithSource();
    swap.reset();
    LayerDlog::sRunLipSyncTool = savedTool;
    ::close(writer);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, std::string>>{{1, "MBP"}, {5, "O"}}));
}

// A failing tool counts as no tool, even when it left a file behind.
TEST_F(LayerDlogLipSyncTest, AFailingToolFallsBackToLoudness)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    InstallTool("ZavoSwitch1\\n1 MBP\\n", 1);
    ApplyWithSource();
    const std::set<std::string> allowed = {"rest", "etc", "E", "L", "AI"};
    const auto keys = Keys();
    ASSERT_GE(keys.size(), 2u);
    for (const auto& [frame, name] : keys)
        EXPECT_TRUE(allowed.count(name)) << frame << " " << name;
}

// A copy of the sound that cannot be written (a full disk) leaves the tool
// out: the loudness keys the mouth shapes instead.
TEST_F(LayerDlogLipSyncTest, ASoundThatCannotBeCopiedForTheToolIsSyncedByLoudness)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    InstallTool("", 0);
    const auto savedTool = LayerDlog::sRunLipSyncTool;
    bool ran = false;
    LayerDlog::sRunLipSyncTool = [&](const std::vector<PF_String>&, const std::function<bool()>&) {
        ran = true;
        return 0;
    };
    OpenDialog();
    PF_PopupMenu* source = fDialog->Popup(LayerDlog::kSwitchTab, "Select audio sync source:");
    ASSERT_NE(source, nullptr);
    source->Menu()->UncheckAll();
    source->Menu()->SetChecked(LayerDlog::kFirstAudioSource, true);
    {
        // Writes past a small limit fail as on a full disk, also for root.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        Press(LayerDlog::kApply);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, handler);
    }
    LayerDlog::sRunLipSyncTool = savedTool;
    EXPECT_FALSE(ran) << "no tool without its copy of the sound";
    const std::set<std::string> allowed = {"rest", "etc", "E", "L", "AI"};
    const auto keys = Keys();
    ASSERT_GE(keys.size(), 2u);
    for (const auto& [frame, name] : keys)
        EXPECT_TRUE(allowed.count(name)) << frame << " " << name;
}

// The tool works while the program goes on: a progress with Cancel shows, the
// events are handled meanwhile, and Cancel stops the tool at once, leaving
// the layer's keys as they were (no loudness fallback either).
TEST_F(LayerDlogLipSyncTest, TheToolRunsBehindAProgressThatCancelStops)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    fSwitch->SwitchValues()->SetValue(5, "O");
    const auto before = Keys();
    // A tool that would take half a minute.
    std::filesystem::create_directories(At("resources/Rhubarb"));
    const std::string tool = At("resources/Rhubarb/rhubarb");
    {
        std::ofstream script(tool);
        script << "#!/bin/sh\necho $$ > '" << At("tool.pid") << "'\nexec sleep 30\n";
    }
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    setenv("ZAVO_RESOURCES", At("resources").c_str(), 1);
    bool progressShown = false;
    int eventsHandled = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++eventsHandled;
        PF_ProgressDialog* progress = fDialog ? fDialog->ToolProgress() : nullptr;
        if (!progress || eventsHandled < 3)
            return;
        progressShown = progress->DialogWindow() != nullptr;
        PF_Message cancel(PF_ProgressDialog::kCancelRequested);  // what its Cancel button sends
        progress->HandleMessage(&cancel);
    });
    ticker.start(50);
    ApplyWithSource();
    ticker.stop();
    pid_t pid = 0;
    std::ifstream(At("tool.pid")) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), -1) << "Cancel stopped the tool";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(progressShown);
    EXPECT_GE(eventsHandled, 3);
    EXPECT_EQ(fDialog->ToolProgress(), nullptr);
    EXPECT_EQ(Keys(), before);
}

// While the tool works the dialog stays with its layer: another layer or
// document chosen meanwhile (in a floating panel) is followed once the tool
// has keyed the layer. A dismissal meanwhile, as its document closing asks
// for, stops the tool and keys nothing; the dialog goes once the apply is
// over, whichever window's event the apply runs in.
TEST_F(LayerDlogLipSyncTest, TheDialogStaysWithItsLayerWhileTheToolWorks)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    MeshLayer* other = AddVectorLayer("Other");
    InstallTool("", 0);  // the tool's place; the stand-in below does its work
    const auto savedTool = LayerDlog::sRunLipSyncTool;
    const struct {
        const char* what;
        int notice;  // 0: the dialog is dismissed instead
        bool inDialogEvent;  // false: the apply runs in another window's event
    } cases[] = {{"another current layer", ZavoMessageId::kLayerChanged, true},
                 {"another document", AppNotice::kDocumentChanged, true},
                 {"a refill after playback", AppNotice::kCommandsRefreshed, true},
                 {"a dismissal", 0, true},
                 {"a dismissal in another window's event", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fSwitch->SwitchValues()->SetValue(3, "L");
        Select({fSwitch});
        const auto before = Keys();
        bool stopped = false;
        LayerDlog::sRunLipSyncTool = [&](const std::vector<PF_String>& arguments, const std::function<bool()>& goOn) {
            Select({other});
            if (c.notice == 0) {
                fDialog->DismissDialog();
            } else {
                PF_Message notice(c.notice);
                notice.SetPtr("ZavoDoc", fDoc.get());
                notice.Set("IsPlaying", false);
                PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
            }
            stopped = !goOn();
            std::ofstream(arguments[8].Buffer()) << "ZavoSwitch1\n1 MBP\n5 O\n";
            return 0;
        };
        OpenDialog();
        PF_Wnd* window = c.inDialogEvent ? fDialog->DialogWindow() : &fOwner;
        const QPointer<QObject> view = static_cast<QObject*>(fDialog->DialogWindow()->fSystemWindow);
        window->BeginEvent();  // as the Apply button's click would
        ApplyWithSource();
        window->EndEvent();
        if (c.notice == 0) {
            EXPECT_TRUE(stopped);
            EXPECT_EQ(Keys(), before);
            Advance(0.1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(view.isNull()) << "the dialog's window is gone";
            fDialog = nullptr;  // gone with its window
            continue;
        }
        EXPECT_FALSE(stopped);
        EXPECT_EQ(Keys(), (std::vector<std::pair<int, std::string>>{{1, "MBP"}, {5, "O"}}));
        EXPECT_EQ(fDialog->ReferenceLayer(), fSwitch) << "not before the apply is over";
        Advance(0.1);
        EXPECT_EQ(fDialog->ReferenceLayer(), other);
    }
    LayerDlog::sRunLipSyncTool = savedTool;
}

// With several switch layers the tool runs once for each: another layer
// chosen while it works for the first is followed only once the whole apply
// is over, not while the tool works for the next.
TEST_F(LayerDlogLipSyncTest, ALayerChosenWhileTheToolWorksIsFollowedAfterTheLastSwitch)
{
    Load(0.5, 0.5);
    AddMouthShapes();
    auto* lips = static_cast<SwitchLayer*>(ZavoLayerFactory::createObject("SwitchLayer"));
    lips->SetName("Lips");
    for (const char* shape : kShapes) {
        auto* child = new MeshLayer;
        child->SetName(shape);
        lips->AddLayer(child);
    }
    fDoc->AddLayer(lips);
    MeshLayer* other = AddVectorLayer("Other");
    InstallTool("", 0);  // the tool's place; the stand-in below does its work
    const auto savedTool = LayerDlog::sRunLipSyncTool;
    int runs = 0;
    LayerDlog::sRunLipSyncTool = [&](const std::vector<PF_String>& arguments, const std::function<bool()>& goOn) {
        if (++runs == 1) {
            Select({other});  // in a floating panel
            PF_Message shown(ZavoMessageId::kLayerChanged);
            shown.SetPtr("ZavoDoc", fDoc.get());
            PF_NotificationCenter::DefaultCenter()->PostNotification(shown);
        } else {
            Advance(0.1);  // the tool takes its time
        }
        (void)goOn();
        std::ofstream(arguments[8].Buffer()) << "ZavoSwitch1\n1 MBP\n5 O\n";
        return 0;
    };
    Select({lips, fSwitch});
    ApplyWithSource();
    LayerDlog::sRunLipSyncTool = savedTool;
    EXPECT_EQ(runs, 2);
    const std::vector<std::pair<int, std::string>> keyed = {{1, "MBP"}, {5, "O"}};
    EXPECT_EQ(Keys(lips), keyed);
    EXPECT_EQ(Keys(), keyed);
    Advance(0.1);
    EXPECT_EQ(fDialog->ReferenceLayer(), other);
}

// A selection changed in a floating panel while the tool works waits until
// the apply is over too: "Copy all" still reaches every layer selected when
// the apply began.
TEST_F(LayerDlogLipSyncTest, CopyAllReachesEveryLayerSelectedWhenTheApplyBegan)
{
    Load(0.5, 0.5);
    std::vector<SwitchLayer*> others;
    for (const char* name : {"First", "Second"}) {
        auto* layer = static_cast<SwitchLayer*>(ZavoLayerFactory::createObject("SwitchLayer"));
        layer->SetName(name);
        fDoc->AddLayer(layer);
        others.push_back(layer);
    }
    fSwitch->SetUserTags("mouth");
    InstallTool("", 0);
    const auto savedTool = LayerDlog::sRunLipSyncTool;
    LayerDlog::sRunLipSyncTool = [&](const std::vector<PF_String>&, const std::function<bool()>&) {
        Select({fSwitch});  // in a floating panel
        PF_Message count(AppNotice::kSelectionCountChanged);
        count.SetPtr("ZavoDoc", fDoc.get());
        count.Set("count", 1);
        PF_NotificationCenter::DefaultCenter()->PostNotification(count);
        return 1;
    };
    AddMouthShapes();  // the tool runs for mouth shapes only
    for (SwitchLayer* layer : others)
        for (const char* shape : kShapes) {
            auto* child = new MeshLayer;
            child->SetName(shape);
            layer->AddLayer(child);
        }
    Select({others[0], others[1], fSwitch});
    OpenDialog();
    ASSERT_NE(fDialog->CopyAllBox(LayerDlog::kGeneralTab), nullptr);
    fDialog->CopyAllBox(LayerDlog::kGeneralTab)->SetValue(true, false, false);
    PF_PopupMenu* source = fDialog->Popup(LayerDlog::kSwitchTab, "Select audio sync source:");
    ASSERT_NE(source, nullptr);
    source->Menu()->UncheckAll();
    source->Menu()->SetChecked(LayerDlog::kFirstAudioSource, true);
    Press(LayerDlog::kApply);
    LayerDlog::sRunLipSyncTool = savedTool;
    for (SwitchLayer* layer : others)
        EXPECT_STREQ(layer->UserTags(), "mouth") << layer->Name();
}

TEST_F(LayerDlogLipSyncTest, ASourceWithoutSoundIsReportedAndKeysNothing)
{
    AddChildren({"closed", "open"});
    fSwitch->SwitchValues()->SetValue(5, "open");
    ASSERT_NE(fSound->SetAudioFile(At("missing.wav").c_str(), false, false, nullptr), 0);
    Answer(PF_ModalAnswer::Button("alert", 0));
    ApplyWithSource();
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, std::string>>{{5, "open"}}));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the alert was shown";
}

// Timing offsets at the ends of the int range put the keys at the frame the
// sum saturates to, never at a wrapped one.
TEST_F(LayerDlogLipSyncTest, KeysOfASoundFarBeforeTheSwitchStopAtTheLastFrame)
{
    Load(0.5, 0.5);
    AddChildren({"closed", "open"});
    fSound->SetTimingOffset(INT_MIN + 2);
    ApplyWithSource();
    const AnimString* channel = fSwitch->SwitchValues();
    ASSERT_GE(channel->CountKeys(), 2);
    for (int i = 1; i < channel->CountKeys(); ++i)
        EXPECT_GT(channel->GetKeyWhen(i), 0) << i;
}

// A panel may delete the sound or the switch layer while the tool works; the
// apply then keys nothing more, whether the tool keyed or failed.
TEST_F(LayerDlogLipSyncTest, ALayerDeletedWhileTheToolWorksIsLeftAlone)
{
    AddMouthShapes();
    MeshLayer* other = AddVectorLayer("Other");
    InstallTool("", 0);
    const auto savedTool = LayerDlog::sRunLipSyncTool;
    std::vector<std::unique_ptr<ZavoLayer>> removed;  // kept, so that a write into one shows
    const struct {
        bool deleteSound;
        bool toolKeys;  // the tool writes its file and exits cleanly
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        const bool deleteSound = c.deleteSound;
        SCOPED_TRACE(std::string(deleteSound ? "the sound" : "the switch") + (c.toolKeys ? ", keyed" : ", failed"));
        Load(0.5, 0.5);
        fSwitch->SwitchValues()->ClearAfter(0);
        ZavoLayer* doomed = deleteSound ? static_cast<ZavoLayer*>(fSound) : fSwitch;
        bool ran = false;
        LayerDlog::sRunLipSyncTool = [&](const std::vector<PF_String>& arguments, const std::function<bool()>&) {
            ran = true;
            if (c.toolKeys)
                std::ofstream(arguments[8].Buffer()) << "ZavoSwitch1\n1 MBP\n5 O\n";
            fDoc->Root()->RemoveLayer(doomed, true);
            removed.emplace_back(doomed);
            Select({other});
            return c.toolKeys ? 0 : 1;
        };
        ApplyWithSource();
        EXPECT_TRUE(ran);
        EXPECT_LT(fDoc->LayerAbsoluteID(doomed), 0);
        EXPECT_TRUE(Keys().empty()) << "no loudness from a sound that is gone, none into a switch";
        if (deleteSound) {
            fSound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
            fSound->SetName("Voice");
            fDoc->AddLayer(fSound);
            Select({fSwitch});
        }
    }
    CloseDialog();
    LayerDlog::sRunLipSyncTool = savedTool;
}

// The sound menu names layers: a sound deleted while the dialog is open
// leaves the menu at the next refill, and an item picked before then keys
// from the layer it names or from none, never from the one now in its place.
TEST_F(LayerDlogLipSyncTest, ASoundItemKeysFromTheLayerItNames)
{
    Load(0.5, 0.5);
    AddChildren({"closed", "open"});
    const std::string path = At("gone.wav");
    WriteWav(path, 0.5, 0.5);
    std::vector<std::unique_ptr<ZavoLayer>> removed;
    for (const bool refilled : {true, false}) {
        SCOPED_TRACE(refilled ? "refilled" : "not refilled");
        auto* gone = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
        gone->SetName("Gone");
        ASSERT_EQ(gone->SetAudioFile(path.c_str(), false, false, nullptr), 0);
        fDoc->Root()->InsertLayer(gone, fSound, false, false);
        OpenDialog();
        PF_PopupMenu* source = fDialog->Popup(LayerDlog::kSwitchTab, "Select audio sync source:");
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->Menu()->ItemLabel(LayerDlog::kFirstAudioSource), PF_String("Gone"));
        fDoc->Root()->RemoveLayer(gone, true);
        removed.emplace_back(gone);
        if (refilled) {
            PF_Message refresh(AppNotice::kCommandsRefreshed);
            refresh.Set("IsPlaying", false);
            fDialog->HandleMessage(&refresh);
            source = fDialog->Popup(LayerDlog::kSwitchTab, "Select audio sync source:");
            EXPECT_FALSE(source->Menu()->ContainsItem(LayerDlog::kFirstAudioSource + 1)) << "one sound is listed";
        }
        source->Menu()->UncheckAll();
        source->Menu()->SetChecked(refilled ? "Voice" : "Gone", true);
        Press(LayerDlog::kApply);
        if (refilled)
            EXPECT_FALSE(Keys().empty()) << "keyed from the voice";
        else
            EXPECT_TRUE(Keys().empty()) << "the sound named is gone";
        CloseDialog();
        fSwitch->SwitchValues()->ClearAfter(0);
        Select({fSwitch});
    }
}
