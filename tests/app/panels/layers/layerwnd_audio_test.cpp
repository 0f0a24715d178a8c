// Exporting a layer's sound: the WAV file Python's wave module reads back,
// and a write that fails is reported instead of passing for a success.
#include "layerpaneltest.h"

#include "audiolayer.h"
#include "pf_alert.h"
#include "zavocommands.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// A mono 16-bit WAV of `frames` samples of a ramp.
void WriteWav(const std::string& path, int frames)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + frames * 2);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    out << "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(i * 7));
}

int gAlerts = 0;

}  // namespace

class LayerAudioTest : public LayerPanelTest {
protected:
    void SetUp() override
    {
        LayerPanelTest::SetUp();
        std::string pattern = "/tmp/zavo_panels_audio_" + std::to_string(getpid()) + "_XXXXXX";
        fFolder = mkdtemp(pattern.data());
        gAlerts = 0;
        fPreviousHook = PF_SetAlertHook([](PF_AlertInfo&) { return ++gAlerts, 0; });
    }
    void TearDown() override
    {
        PF_SetAlertHook(fPreviousHook);
        LayerPanelTest::TearDown();
        std::system(("rm -rf '" + fFolder + "'").c_str());
    }
    std::string fFolder;
    PF_AlertHook fPreviousHook = nullptr;
};

TEST_F(LayerAudioTest, TheSoundIsWrittenAsWavOrTheFailureIsShown)
{
    const std::string source = fFolder + "/tone.wav";
    WriteWav(source, 4410);
    auto* layer = static_cast<AudioLayer*>(ZavoLayer::CreateLayer(LT_AUDIO));
    fDoc->AddLayer(layer);
    ASSERT_EQ(layer->SetAudioFile(source.c_str(), false, false, nullptr), 0);
    fDoc->SetSelLayer(layer, false, true);
    MakePanel();
    const std::string target = fFolder + "/out.wav";
    PF_Message good(LayerCommand::kExportWAV);
    good.Set("path", target.c_str());
    fPanel->HandleMessage(&good);
    EXPECT_EQ(gAlerts, 0);
    const std::string check = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                              "sys.exit(0 if w.getsampwidth()==2 and w.getnframes()>0 else 1)\" '" +
                              target + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << "Python's wave module reads it";
    PF_Message bad(LayerCommand::kExportWAV);
    bad.Set("path", (fFolder + "/missing/out.wav").c_str());
    fPanel->HandleMessage(&bad);
    EXPECT_EQ(gAlerts, 1);
    // A folder of the chosen name is left as it was, and the failure shown.
    const std::string folder = fFolder + "/folder.wav";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    PF_Message onFolder(LayerCommand::kExportWAV);
    onFolder.Set("path", folder.c_str());
    fPanel->HandleMessage(&onFolder);
    EXPECT_EQ(gAlerts, 2);
    struct stat info {};
    EXPECT_TRUE(stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// What the audio panel may hand over that is no sound: each is refused with
// the alert and adds no layer, and none holds the window (a FIFO without a
// writer would block a plain open for reading).
TEST_F(LayerAudioTest, ANewAudioLayerFromWhatIsNoSoundIsRefusedWithTheAlert)
{
    const std::string cut = fFolder + "/cut.wav";
    WriteWav(cut, 4410);
    ASSERT_EQ(truncate(cut.c_str(), 20), 0);
    const std::string empty = fFolder + "/empty.wav";
    std::ofstream(empty).close();
    const std::string fifo = fFolder + "/pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = fFolder + "/folder.wav";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    MakePanel();
    for (const std::string& path : {cut, empty, fifo, folder, fFolder + "/missing.wav"}) {
        SCOPED_TRACE(path);
        gAlerts = 0;
        const int before = fDoc->CountLayers();
        PF_Message message(LayerCommand::kNewAudioLayer);
        message.Set("path", path.c_str());
        fPanel->HandleMessage(&message);
        EXPECT_EQ(fDoc->CountLayers(), before);
        EXPECT_EQ(gAlerts, 1);
    }
}
