// The motion graph, the sequencer and the audio waveform of the timeline.
#include "animstring.h"
#include "audiolayer.h"
#include "notelayer.h"
#include "pf_audioextractor.h"
#include "switchlayer.h"
#include "timelinetest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <set>

namespace {

constexpr int kZRotation = 10002;
constexpr float kPi = 3.14159265f;

int Int(const std::string& word) { return std::stoi(word); }
// The draw log writes numbers in the C locale; so are they read.
float Float(const std::string& word)
{
    float value = 0.0f;
    std::from_chars(word.data(), word.data() + word.size(), value);
    return value;
}

// A mono 16-bit WAV file of sine pieces (seconds, amplitude) at 480 Hz: a whole number of periods in a frame at 24 fps.
void WriteSineWAV(const std::string& path, int rate, const std::vector<std::pair<float, float>>& pieces)
{
    std::vector<int16_t> samples;
    for (const auto& [seconds, amplitude] : pieces) {
        const int count = static_cast<int>(seconds * rate);
        for (int i = 0; i < count; ++i)
            samples.push_back(static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(2 * kPi * 480 * i / rate))));
    }
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// A WAV file whose header says what `header` says, whatever the samples after it hold.
struct WavHeader {
    uint16_t format, channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t dataBytes;  // as claimed
};
void WriteRawWAV(const std::string& path, const WavHeader& h, const std::vector<char>& data)
{
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + h.dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(h.format);
    u16(h.channels);
    u32(h.rate);
    u32(h.rate * h.channels * h.bits / 8);
    u16(static_cast<uint16_t>(h.channels * h.bits / 8));
    u16(h.bits);
    out.write("data", 4);
    u32(h.dataBytes);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

template <typename T>
std::vector<char> Bytes(const std::vector<T>& samples)
{
    const auto* begin = reinterpret_cast<const char*>(samples.data());
    return std::vector<char>(begin, begin + samples.size() * sizeof(T));
}

std::vector<int16_t> Loud16(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = i % 2 ? 20000 : -20000;
    return samples;
}

}  // namespace

class TimelineModesTest : public TimelineTest {
protected:
    // The rounded rectangles the sequencer filled, as (left, right).
    std::vector<std::pair<int, int>> Blocks(const char* kind = "roundfill") const
    {
        std::vector<std::pair<int, int>> blocks;
        for (const auto& words : Entries(kind))
            blocks.emplace_back(Int(words[1]), Int(words[3]));
        return blocks;
    }
    bool HasBlock(int left, int right, const char* kind = "roundfill") const
    {
        for (const auto& [l, r] : Blocks(kind)) {
            if (l == left && (right < 0 ? r > 100000 : r == right))
                return true;
        }
        return false;
    }
    // Rotation keys at 0, 10 and 20, rising from 0 to 1 and back: Bezier keys
    // with flat handles 0.3 of their segments long, but for the middle key's
    // `middleMode`.
    void KeyRotationBump(int middleMode)
    {
        for (int frame : {0, 10, 20}) {
            fLayer->fRotationZ.SetValue(frame, frame == 10 ? 1.0f : 0.0f);
            InterpSetting s;
            fLayer->fRotationZ.GetKeyInterp(frame, s);
            s.interpMode = frame == 10 ? middleMode : INTERP_BEZIER;
            s.SetBezierOutAngle(-1, 0.0f);
            s.SetBezierOutPercentage(-1, 0.3f);
            s.SetBezierInAngle(-1, 0.0f);
            s.SetBezierInPercentage(-1, 0.3f);
            fLayer->fRotationZ.SetKeyInterp(frame, s);
        }
    }
    void ShowRotationGraph()
    {
        MakePanel();
        fPanel->fMode = 2;
        fPanel->fGraphRow = RowIndex(kZRotation);
        Redraw();
    }
};

TEST_F(TimelineModesTest, TheGraphGridIsLabelledFromItsCentreOutwards)
{
    const struct {
        float scale;
        float centre;
        std::vector<std::string> labels;
    } cases[] = {
        {6.0f, 1.0f, {"-1.00", "2.00", "-4.00", "0.50", "-2.50"}},
        {6.0f, 0.0f, {"0.00", "3.00", "-3.00", "1.50", "-1.50"}},
        {1.0f, -0.5f, {"0.50", "1.00", "0.00", "0.75", "0.25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.centre);
        MakePanel();
        fPanel->fMode = 2;
        fPanel->fGraphScale = c.scale;
        fPanel->fGraphCenter = c.centre;
        Redraw();
        std::vector<std::string> labels;
        for (const auto& words : Entries("text")) {
            if (words.size() == 5 && words[2] == "2")
                labels.push_back(words[1]);
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(TimelineModesTest, AnAngleIsPlottedInDegreesOrRadiansAsChosen)
{
    fLayer->fRotationZ.SetValue(0, kPi / 2);
    fLayer->fRotationZ.SetValue(20, kPi / 2);
    const struct {
        bool degrees;
        float centre;
        const char* label;
    } cases[] = {{true, -90.0f, "90.00"}, {false, -kPi / 2, "1.57"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZavoGlobals::UseDegreesInTimeline = c.degrees;
        MakePanel();
        fPanel->fMode = 2;
        fPanel->fGraphScale = 10.0f;
        fPanel->fGraphCenter = c.centre;
        Redraw();
        std::vector<std::vector<std::string>> texts;
        for (const auto& words : Entries("text")) {
            if (words.size() == 5 && words[2] == "2")
                texts.push_back(words);
        }
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0][1], c.label);  // the middle line's label
        const int middle = Int(texts[0][3]) - 6;
        int curveSegments = 0;
        for (const auto& words : Entries("line")) {
            if (words[1] != "32" && std::fabs(Float(words[2]) - middle) <= 0.5f &&
                std::fabs(Float(words[4]) - middle) <= 0.5f)
                ++curveSegments;
        }
        EXPECT_GT(curveSegments, 20);
    }
}

TEST_F(TimelineModesTest, OnlyBezierSegmentsShowHandlesAndNeverBeyondTheOuterKeys)
{
    const struct {
        int middleMode;
        size_t markers;
    } cases[] = {{INTERP_BEZIER, 4}, {INTERP_LINEAR, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.middleMode);
        fLayer->fRotationZ.Clear(0);
        KeyRotationBump(c.middleMode);
        ShowRotationGraph();
        const auto markers = Entries("marker");
        EXPECT_EQ(markers.size(), c.markers);
        for (const auto& words : markers) {
            EXPECT_GT(Float(words[1]), fPanel->fFrameWidth * (0 + 1));
            EXPECT_LT(Float(words[1]), fPanel->fFrameWidth * (20 + 1));
        }
    }
}

TEST_F(TimelineModesTest, ALayerShownLaterStartsWithABlockFromFrameZeroAndAStartLine)
{
    fLayer->SetTimingOffset(-10);
    MakePanel();
    fPanel->fMode = 3;
    Redraw();
    EXPECT_TRUE(HasBlock(8, 88));
    EXPECT_TRUE(HasBlock(88, -1));
    bool startLine = false;
    for (size_t i = 0; i + 1 < fLog.size(); ++i)
        startLine = startLine || (fLog[i] == "pen 5" && Words(fLog[i + 1])[1] == "88");
    EXPECT_TRUE(startLine);
}

TEST_F(TimelineModesTest, AHiddenStretchSplitsTheBlock)
{
    fLayer->fVisibility.SetValue(20, false);
    fLayer->fVisibility.SetValue(40, true);
    MakePanel();
    fPanel->fMode = 3;
    Redraw();
    EXPECT_TRUE(HasBlock(8, 168));
    EXPECT_TRUE(HasBlock(328, -1));
    EXPECT_EQ(Blocks().size(), 2u);
}

// Before the first visibility key, a layer shown earlier than its own start
// would give a block whose right edge lies left of its left edge.
TEST_F(TimelineModesTest, BlocksAreNeverInverted)
{
    for (int offset : {10, 3, -3}) {
        SCOPED_TRACE(offset);
        fLayer->SetTimingOffset(offset);
        MakePanel();
        fPanel->fMode = 3;
        Redraw();
        ASSERT_FALSE(Blocks().empty());
        for (const auto& [left, right] : Blocks())
            EXPECT_LE(left, right);
    }
}

TEST_F(TimelineModesTest, ASwitchChildShowsWhereTheSwitchSelectsIt)
{
    auto* mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    mouth->SetName("Mouth");
    fDoc->AddLayer(mouth);
    for (const char* name : {"Mouth1", "Mouth2"}) {
        auto* child = new MeshLayer;
        child->SetName(name);
        mouth->AddLayer(child);
    }
    mouth->SwitchValues()->SetValue(0, "Mouth1");
    mouth->SwitchValues()->SetValue(12, "Mouth2");
    mouth->Expand(true);
    MakePanel();
    fPanel->fMode = 3;
    Redraw();
    EXPECT_TRUE(HasBlock(16, 104));
    EXPECT_TRUE(HasBlock(104, -1));
    EXPECT_EQ(fPanel->fSeqRowCount, 4);
    PF_Point cursor(0, 32);
    EXPECT_EQ(fPanel->PickSubLayer(PF_Point(5, 40), mouth, &cursor), mouth->Layer(1));
    cursor = PF_Point(0, 32);
    EXPECT_EQ(fPanel->PickSubLayer(PF_Point(5, 70), mouth, &cursor), mouth->Layer(0));
    cursor = PF_Point(0, 32);
    EXPECT_EQ(fPanel->PickSubLayer(PF_Point(5, 100), mouth, &cursor), nullptr);
}

// Each layer kind's row carries that kind's icon (a frame-by-frame switch its own).
TEST_F(TimelineModesTest, EachSequencerRowShowsItsLayersTypeIcon)
{
    const struct {
        int type;
        bool frameByFrame;
        const char* icon;
    } kCases[] = {
        {LT_IMAGE, false, "image_type"},       {LT_GROUP, false, "group_type"},   {LT_BONE, false, "bone_type"},
        {LT_SWITCH, false, "switch_type"},     {LT_SWITCH, true, "fbf_type"},     {LT_PARTICLE, false, "particle_type"},
        {LT_NOTE, false, "note_type"},         {LT_3D, false, "mesh3d_type"},     {LT_AUDIO, false, "audio_type"},
        {LT_PATCH, false, "patch_type"},       {LT_TEXT, false, "text_type"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.icon);
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        ZavoLayer* layer = ZavoLayer::CreateLayer(c.type);
        if (c.frameByFrame)
            static_cast<SwitchLayer*>(layer)->SetFBFLayer(true);
        fDoc->AddLayer(layer);
        MakePanel();
        fPanel->fMode = 3;
        Redraw();
        std::vector<std::string> icons;
        for (const auto& words : Entries("image"))
            icons.push_back(words[1]);
        EXPECT_EQ(icons, std::vector<std::string>{c.icon});
    }
}

// A row is labelled with the name the layers panel shows: a note's text.
TEST_F(TimelineModesTest, ASequencerRowNamesANoteByItsText)
{
    DropPanel();
    fDoc = std::make_unique<ZavoDoc>();
    auto* note = static_cast<NoteLayer*>(ZavoLayer::CreateLayer(LT_NOTE));
    note->SetName("Own");
    note->SetNoteText("Reminder");
    fDoc->AddLayer(note);
    MakePanel();
    fPanel->fMode = 3;
    Redraw();
    std::vector<std::string> texts;
    for (const auto& words : Entries("text"))
        texts.push_back(words[1]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Reminder"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Own"), texts.end());
}

// With several layers on the timeline each layer's rows stand under its
// name: a note's under its text, which its key tips name too.
TEST_F(TimelineModesTest, ALayerHeaderNamesANoteByItsText)
{
    auto* note = static_cast<NoteLayer*>(ZavoLayer::CreateLayer(LT_NOTE));
    note->SetName("Own");
    note->SetNoteText("Reminder");
    note->fTranslation.SetValue(6, PF_Vector3(1.0f, 0.0f, 0.0f));  // a row that shows
    fDoc->AddLayer(note);
    note->SetShownOnTimeline(true);
    MakePanel();
    ASSERT_TRUE(fPanel->fMultiLayer);
    Redraw();
    std::vector<std::string> texts;
    for (const auto& words : Entries("text"))
        texts.push_back(words[1]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Reminder"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Own"), texts.end());
    int row = -1;
    for (int i = 0; i < fPanel->RowCount() && row < 0; ++i)
        if (fPanel->Row(i)->fOwner == note && fPanel->Row(i)->ChannelID() == 10000)
            row = i;
    ASSERT_GE(row, 0);
    int wrap = 0;
    const std::string tip = fPanel->HoverText(PF_Point(2, RowY(row)), &wrap);
    EXPECT_NE(tip.find("    (Reminder)"), std::string::npos) << tip;
}

TEST_F(TimelineModesTest, TheWaveformFollowsTheSoundsLoudnessPerFrame)
{
    const std::string path = At("steps.wav");
    WriteSineWAV(path, 48000, {{1.0f, 0.5f}, {1.0f, 0.25f}});
    auto* sound = new AudioLayer;
    sound->SetName("Voice");
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
    MakePanel();
    ASSERT_TRUE(fPanel->fHasWaveform);
    const struct {
        int from, to;
        float level;
    } ranges[] = {{2, 21, 1.0f / 1.1f}, {26, 45, 0.5f / 1.1f}, {50, 1000, 0.0f}};
    for (const auto& r : ranges) {
        for (int f = r.from; f <= r.to; ++f)
            EXPECT_NEAR(fPanel->fWaveform[static_cast<size_t>(f)], r.level, 0.005f) << f;
    }
}

// A sound of a second and a fiftieth, half as loud in its last fiftieth: its
// layer's frames 1 to 24 play the loud second, frame 25 the quiet end. An
// offset moves those frames to other columns, and the layer's frames before
// frame 1's column are not shown; frame 0's column shows every layer's own
// frame 0, which plays no sound.
TEST_F(TimelineModesTest, ALayersTimingOffsetMovesItsWaveformBetweenColumns)
{
    const std::string path = At("tail.wav");
    WriteSineWAV(path, 48000, {{1.0f, 0.5f}, {0.02f, 0.25f}});
    auto* sound = new AudioLayer;
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
    const float loud = 1.0f / 1.1f, quiet = 0.5f / 1.1f;
    const struct {
        const char* name;
        int offset;
        std::vector<std::pair<int, float>> levels;  // column, level
    } cases[] = {
        {"no offset", 0, {{0, 0.0f}, {1, loud}, {24, loud}, {25, quiet}, {26, 0.0f}}},
        {"ten frames on", 10, {{0, 0.0f}, {1, loud}, {14, loud}, {15, quiet}, {16, 0.0f}}},
        {"five frames back", -5, {{5, 0.0f}, {6, loud}, {29, loud}, {30, quiet}, {31, 0.0f}}},
        {"on by all but its last frame", 24, {{0, 0.0f}, {1, loud}, {2, 0.0f}}},
        {"on past its last frame", 25, {{0, 0.0f}, {1, 0.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sound->SetTimingOffset(c.offset);
        MakePanel();
        for (const auto& [column, level] : c.levels)
            EXPECT_NEAR(fPanel->fWaveform[static_cast<size_t>(column)], level, 0.02f) << column;
    }
}

// Keys copied from a sound layer paste without its sound decoding again: a
// long sound would hold the window at every paste.
TEST_F(TimelineModesTest, PastingASoundLayersKeysDecodesNoSound)
{
    const std::string path = At("voice.wav");
    WriteSineWAV(path, 48000, {{1.0f, 0.5f}});
    auto* sound = new AudioLayer;
    sound->SetName("Voice");
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
    fDoc->SetSelLayer(sound, false, true);
    sound->fAudioLevel.SetValue(6, 0.5f);
    sound->fAudioLevel.SetKeySelected(6, true);
    MakePanel();
    fPanel->CopyKeys();
    fPanel->DeselectAllKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    static int decodes;
    decodes = 0;
    const auto previous = PF_AudioExtractor::SetDecodeObserver([](const char*) { ++decodes; });
    fPanel->PasteKeys(false);
    PF_AudioExtractor::SetDecodeObserver(previous);
    EXPECT_EQ(decodes, 0);
    EXPECT_TRUE(sound->fAudioLevel.HasKey(30));
    EXPECT_FLOAT_EQ(sound->fAudioLevel.GetValue(30), 0.5f);
    EXPECT_TRUE(sound->Extractor() && sound->Extractor()->fSampleCount > 0);
}

// A sound file gone since the keys were copied is no question for the user
// at a paste: the copy is read for its keys alone.
TEST_F(TimelineModesTest, PastingASoundLayersKeysAsksForNoMissingFile)
{
    const std::string path = At("gone.wav");
    WriteSineWAV(path, 48000, {{1.0f, 0.5f}});
    auto* sound = new AudioLayer;
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
    std::remove(path.c_str());
    fDoc->SetSelLayer(sound, false, true);
    sound->fAudioLevel.SetValue(6, 0.5f);
    sound->fAudioLevel.SetKeySelected(6, true);
    MakePanel();
    fPanel->CopyKeys();
    fDoc->SetCurFrame(30, false, kMuteHonoured);
    struct Asked : PF_Handler {
        void HandleMessage(PF_Message*) override { ++fCount; }
        int fCount = 0;
    } asked;
    const ZavoGlobals::MissingMediaAlertsScope alerts(true);  // as after a save
    ZavoGlobals::SetMissingMediaHandler(&asked);
    fPanel->PasteKeys(false);
    ZavoGlobals::SetMissingMediaHandler(nullptr);
    EXPECT_EQ(asked.fCount, 0);
    EXPECT_TRUE(sound->fAudioLevel.HasKey(30));
}

TEST_F(TimelineModesTest, ASilentOrHiddenSoundDrawsNoWaveform)
{
    const std::string path = At("tone.wav");
    WriteSineWAV(path, 48000, {{0.5f, 0.5f}});
    const struct {
        const char* name;
        bool hidden;
        float level;
    } cases[] = {{"audible", false, 1.0f}, {"hidden", true, 1.0f}, {"silent", false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("Layer 1");
        fDoc->SetSelLayer(fLayer, false, true);
        auto* sound = new AudioLayer;
        fDoc->AddLayer(sound);
        ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
        sound->SetVisible(!c.hidden);
        sound->fAudioLevel.SetValue(0, c.level);
        MakePanel();
        EXPECT_EQ(fPanel->fHasWaveform, !c.hidden && c.level > 0.0f);
    }
}

TEST_F(TimelineModesTest, ASoundsBlockEndsWhereTheSoundDoes)
{
    const std::string path = At("second.wav");
    WriteSineWAV(path, 48000, {{1.0f, 0.5f}});
    auto* sound = new AudioLayer;
    sound->SetName("Voice");
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
    MakePanel();
    fPanel->fMode = 3;
    Redraw();
    // Frame 1 plays the sound's start; frame 26 is the first past its second.
    EXPECT_TRUE(HasBlock(8 * (1 + 1), 8 * (26 + 1), "gradient"));
    int bars = 0;
    for (const auto& words : Entries("fill"))
        bars += Int(words[3]) - Int(words[1]) == fPanel->fFrameWidth - 1;
    EXPECT_GE(bars, 20);
}

// A second of sound in a document of the largest frame rate lasts more frames
// than any view shows: its row still names it, from the icon rightwards.
TEST_F(TimelineModesTest, ASoundLongerThanAnyViewKeepsItsNameOnItsRow)
{
    DropPanel();
    fDoc = std::make_unique<ZavoDoc>();
    fDoc->SetFps(3e38f);
    const std::string path = At("long.wav");
    WriteSineWAV(path, 48000, {{1.0f, 0.5f}});
    auto* sound = new AudioLayer;
    sound->SetName("Voice");
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
    ASSERT_GT(sound->LayerDuration(), 1 << 28);
    MakePanel();
    fPanel->fMode = 3;
    Redraw();
    bool named = false;
    for (const auto& words : Entries("text")) {
        if (words[1] == "Voice") {
            named = true;
            EXPECT_GT(Int(words[4]), Int(words[2]));
        }
    }
    EXPECT_TRUE(named);
}

TEST_F(TimelineModesTest, TheCurrentSoundLayerShowsItsOwnWaveformAlone)
{
    const std::string loud = At("loud.wav"), soft = At("soft.wav");
    WriteSineWAV(loud, 48000, {{2.0f, 0.5f}});
    WriteSineWAV(soft, 48000, {{1.0f, 0.1f}});
    auto* first = new AudioLayer;
    auto* second = new AudioLayer;
    fDoc->AddLayer(first);
    fDoc->AddLayer(second);
    ASSERT_EQ(first->SetAudioFile(loud.c_str(), false, true, nullptr), 0);
    ASSERT_EQ(second->SetAudioFile(soft.c_str(), false, true, nullptr), 0);
    const struct {
        ZavoLayer* current;
        float at30;  // past the soft sound, within the loud one
    } cases[] = {
        {fLayer, 0.5f / (0.5f + 0.1f) / 1.1f},  // both sounds, normalised where they add up
        {second, 0.0f},
        {first, 1.0f / 1.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current->Name());
        fDoc->SetSelLayer(c.current, false, true);
        MakePanel();
        EXPECT_NEAR(fPanel->fWaveform[30], c.at30, 0.005f);
    }
}

TEST_F(TimelineModesTest, HandleLocationsLieOnTheSegmentsAngleAndLength)
{
    fLayer->fRotationZ.SetValue(0, 0.0f);
    fLayer->fRotationZ.SetValue(10, 1.0f);
    InterpSetting s;
    fLayer->fRotationZ.GetKeyInterp(0, s);
    s.interpMode = INTERP_BEZIER;
    s.SetBezierOutAngle(-1, 0.0f);
    s.SetBezierOutPercentage(-1, 0.5f);
    s.SetBezierInAngle(-1, 0.0f);
    s.SetBezierInPercentage(-1, 0.25f);
    fLayer->fRotationZ.SetKeyInterp(0, s);
    MakePanel();
    const ZavoLayerChannel& info = fPanel->Row(RowIndex(kZRotation))->fInfo;
    PF_Vector2 out[4];
    fPanel->GetHandleLocations(&fLayer->fRotationZ, 0, 0, 0, &info, out);
    const float fw = static_cast<float>(fPanel->fFrameWidth);
    EXPECT_FLOAT_EQ(out[3].x - out[0].x, 10 * fw);
    EXPECT_LT(out[3].y, out[0].y);  // the larger value is higher
    EXPECT_FLOAT_EQ(out[1].x - out[0].x, 0.5f * 10 * fw);  // flat: straight to the right
    EXPECT_FLOAT_EQ(out[1].y, out[0].y);
    EXPECT_FLOAT_EQ(out[2].x - out[3].x, -0.25f * 10 * fw);  // the in-handle points back
    EXPECT_FLOAT_EQ(out[2].y, out[3].y);
}

// While an action is edited its keys are the ones shown, so its handles are found among them.
// A vector row plots its axes in red, green and blue and shows its handles as
// filled markers of those colours only while it is the graph row; otherwise
// its axes share the row colour and tell themselves apart by pen width.
TEST_F(TimelineModesTest, AVectorRowsAxesTakeTheirColoursOnlyAsTheGraphRow)
{
    fLayer->fTranslation.SetValue(0, PF_Vector3(0, 0, 0));
    fLayer->fTranslation.SetValue(20, PF_Vector3(1, 2, 3));
    InterpSetting s;
    fLayer->fTranslation.GetKeyInterp(0, s);
    s.interpMode = INTERP_BEZIER;
    s.SetBezierOutAngle(-1, 0.0f);
    s.SetBezierOutPercentage(-1, 0.3f);
    s.SetBezierInAngle(-1, 0.0f);
    s.SetBezierInPercentage(-1, 0.3f);
    fLayer->fTranslation.SetKeyInterp(0, s);
    MakePanel();
    const int translation = RowIndex(10000);
    ASSERT_GE(translation, 0);
    fPanel->fMode = 2;
    for (int i = 0; i < fPanel->RowCount(); ++i)
        fPanel->Row(i)->fShowCurve = i == translation;
    const std::string axes[3] = {"#ff0000ff", "#00d000ff", "#0000ffff"};
    rgb_color row;
    ASSERT_TRUE(fPanel->GetChannelColor(translation, &row));
    char rowColor[16];
    std::snprintf(rowColor, sizeof rowColor, "#%02x%02x%02x%02x", row.r, row.g, row.b, row.a);
    int curveLines[3] = {0, 0, 0};
    for (const bool graphRow : {true, false}) {
        SCOPED_TRACE(graphRow ? "graph row" : "other row");
        fPanel->fGraphRow = graphRow ? translation : -1;
        Redraw();
        std::map<std::string, int> lines, fatMarkers;
        for (const auto& words : Entries("line"))
            ++lines[words.back()];
        for (const auto& words : Entries("fatmarker")) {
            EXPECT_EQ(words[3], "2");
            ++fatMarkers[words.back()];
        }
        std::set<std::string> pens;
        for (const auto& words : Entries("pen"))
            pens.insert(words[1]);
        if (!graphRow) {
            EXPECT_GT(lines[rowColor], 20);
        }
        for (int d = 0; d < 3; ++d) {
            // A segment per frame for each axis, beside the lines of other colours
            // the panel draws (the current frame's among them).
            if (graphRow)
                curveLines[d] = lines[axes[d]];
            else
                EXPECT_GT(curveLines[d], lines[axes[d]] + 20) << d;
            // The first key's out-handle and the last key's in-handle.
            EXPECT_EQ(fatMarkers[axes[d]], graphRow ? 2 : 0) << d;
        }
        EXPECT_TRUE(Entries("marker").empty());
        EXPECT_EQ(pens.count("2") > 0 && pens.count("3") > 0, !graphRow);
    }
}

// A Boolean row plots as a line between the levels 0 and 1 that changes level
// over one frame where the value flips; its keys show, handles never.
TEST_F(TimelineModesTest, ABooleanRowStepsBetweenNoughtAndOne)
{
    fLayer->fFlipH.SetValue(0, false);
    fLayer->fFlipH.SetValue(10, true);
    MakePanel();
    int flip = -1;
    for (int i = 0; i < fPanel->RowCount(); ++i) {
        fPanel->Row(i)->fShowCurve = fPanel->Row(i)->Channel(0, fDoc.get(), true) == &fLayer->fFlipH;
        if (fPanel->Row(i)->fShowCurve)
            flip = i;
    }
    ASSERT_GE(flip, 0);
    fPanel->fMode = 2;
    fPanel->fGraphRow = flip;
    fPanel->fGraphScale = 1.0f;
    fPanel->fGraphCenter = -0.5f;
    Redraw();
    std::map<std::string, int> levels;  // label to its line's y
    for (const auto& words : Entries("text")) {
        if (words.size() == 5 && words[2] == "2")
            levels[words[1]] = Int(words[3]) - 6;
    }
    ASSERT_TRUE(levels.count("0.00") && levels.count("1.00"));
    rgb_color row;
    ASSERT_TRUE(fPanel->GetChannelColor(flip, &row));
    char rowColor[16];
    std::snprintf(rowColor, sizeof rowColor, "#%02x%02x%02x%02x", row.r, row.g, row.b, row.a);
    const float low = static_cast<float>(levels["0.00"]), high = static_cast<float>(levels["1.00"]);
    int steps = 0, flat = 0;
    for (const auto& words : Entries("line")) {
        if (words.back() != rowColor)
            continue;
        const float y1 = Float(words[2]), y2 = Float(words[4]);
        EXPECT_TRUE(std::fabs(y1 - low) <= 0.5f || std::fabs(y1 - high) <= 0.5f) << y1;
        EXPECT_TRUE(std::fabs(y2 - low) <= 0.5f || std::fabs(y2 - high) <= 0.5f) << y2;
        if (std::fabs(y1 - y2) > 0.5f) {
            ++steps;
            EXPECT_FLOAT_EQ(Float(words[3]) - Float(words[1]), static_cast<float>(fPanel->fFrameWidth));
        } else {
            ++flat;
        }
    }
    EXPECT_EQ(steps, 1);
    EXPECT_GT(flat, 10);
    size_t keys = 0;
    for (const auto& words : Entries("image"))
        keys += words[1] == "key";
    EXPECT_EQ(keys, 2u);
    EXPECT_TRUE(Entries("marker").empty());
    EXPECT_TRUE(Entries("fatmarker").empty());
}

TEST_F(TimelineModesTest, AnActionsBezierKeysShowTheirOwnHandles)
{
    fLayer->ActivatePose("Walk", true);
    KeyRotationBump(INTERP_BEZIER);
    ShowRotationGraph();
    EXPECT_EQ(Entries("marker").size(), 4u);
    const ZavoLayerChannel& info = fPanel->Row(fPanel->fGraphRow)->fInfo;
    PF_Vector2 out[4];
    fPanel->GetHandleLocations(&fLayer->fRotationZ, 10, 0, 0, &info, out);
    const float fw = static_cast<float>(fPanel->fFrameWidth);
    EXPECT_FLOAT_EQ(out[3].x - out[0].x, 10 * fw);
    EXPECT_FLOAT_EQ(out[1].x - out[0].x, 0.3f * 10 * fw);
}

// The key before the view may lie hundreds of millions of frames back: the
// graph draws what it draws for a key ten frames back, one flat curve through
// the view.
TEST_F(TimelineModesTest, AKeyFarBeforeTheViewDrawsTheCurveOfANearOne)
{
    // The curve's segments that reach into the view.
    const auto curveInView = [&](int before, int mode) {
        fLayer->fRotationZ.Clear(0);
        fLayer->fRotationZ.SetValue(before, 0.5f);
        fLayer->fRotationZ.SetValue(30, 0.5f);
        fLayer->fRotationZ.DeleteKey(0);
        fLayer->fRotationZ.SetKeyInterp(before, mode, 0.0f, 0.0f);
        ShowRotationGraph();
        const float fw = static_cast<float>(fPanel->fFrameWidth);
        const float end = fw * static_cast<float>(fPanel->fLastVisible - fPanel->fFirstVisible + 1);
        std::string colour;
        for (const auto& words : Entries("line")) {
            if (Float(words[3]) == end && Float(words[3]) - Float(words[1]) == fw)
                colour = words[5];
        }
        std::vector<std::vector<std::string>> segments;
        for (const auto& words : Entries("line")) {
            if (words[5] == colour && Float(words[3]) - Float(words[1]) == fw && Float(words[3]) > 0.0f)
                segments.push_back(words);
        }
        return segments;
    };
    for (int mode : {INTERP_LINEAR, INTERP_POSE}) {
        SCOPED_TRACE(mode);
        const auto near = curveInView(-10, mode);
        ASSERT_EQ(fLayer->fRotationZ.CountKeys(), 2);
        EXPECT_GE(near.size(), static_cast<size_t>(fPanel->fLastVisible - fPanel->fFirstVisible));
        for (const auto& words : near)
            EXPECT_EQ(words[2], words[4]);
        EXPECT_EQ(curveInView(-200000000, mode), near);
    }
}

// A key so far before the view that its place in pixels is past the int range
// (where it would wrap round into the view) is drawn where one ten frames back
// is: out of sight.
TEST_F(TimelineModesTest, AKeyPastTheIntRangeOfPixelsStaysOutOfTheView)
{
    // The key glyphs drawn in the view, from a key at `before` and one at 30.
    const auto keysInView = [&](int before, int mode) {
        fLayer->fRotationZ.Clear(0);
        fLayer->fRotationZ.SetValue(before, 0.5f);
        fLayer->fRotationZ.SetValue(30, 0.5f);
        fLayer->fRotationZ.DeleteKey(0);
        fLayer->fRotationZ.SetKeyInterp(before, mode, 0.0f, 0.0f);
        ShowRotationGraph();
        std::vector<std::vector<std::string>> shown;
        for (const auto& words : Entries("image")) {
            if (words[1] == "key" && Int(words[3]) > -fPanel->fFrameWidth)
                shown.push_back(words);
        }
        return shown;
    };
    for (int mode : {INTERP_LINEAR, INTERP_POSE}) {
        SCOPED_TRACE(mode);
        const auto near = keysInView(-10, mode);
        EXPECT_FALSE(near.empty());
        // Frames whose place is a whole number of 2^32 pixels before a frame
        // in the view.
        const int64_t wrap = (int64_t{1} << 32) / fPanel->fFrameWidth;
        EXPECT_EQ(keysInView(static_cast<int>(fPanel->fFirstVisible + 4 - wrap), mode), near);
    }
}

// The sound's jump key on frame 30 cycles back to frame 1: the sound repeats
// every 30 frames, so a layer offset two billion frames on shows what one
// offset 50 frames on does.
TEST_F(TimelineModesTest, ACyclingSoundOffsetFarOnShowsTheWaveformOfANearOffset)
{
    const std::string path = At("steps.wav");
    WriteSineWAV(path, 48000, {{1.0f, 0.5f}, {1.0f, 0.25f}});
    auto* sound = new AudioLayer;
    sound->SetName("Voice");
    fDoc->AddLayer(sound);
    ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true, nullptr), 0);
    sound->fJumpToFrame.SetValue(30, 0.0f);
    sound->fJumpToFrame.SetKeyInterp(30, INTERP_CYCLE, 0.0f, 1.0f);
    const auto waveformAt = [&](int offset) {
        sound->SetTimingOffset(offset);
        MakePanel();
        return fPanel->fWaveform;
    };
    const std::vector<float> near = waveformAt(50);
    EXPECT_GT(std::count_if(near.begin(), near.end(), [](float level) { return level > 0.1f; }), 500);
    EXPECT_EQ(waveformAt(2000000000), near);
}

// Damaged and odd sound files, and volumes and frame rates no dialog would
// set, still give levels between 0 and the loudest bar's, never a value that
// is not a number.
TEST_F(TimelineModesTest, OddAndDamagedSoundsKeepTheWaveformWithinItsBars)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        WavHeader header;
        std::vector<char> data;
        float volume;
        float fps = 24;
    } cases[] = {
        {"cut short", {1, 1, 8000, 16, 32000}, Bytes(Loud16(4000)), 1.0f},
        {"huge claimed length", {1, 1, 8000, 16, 0xFFFFFFF0u}, Bytes(Loud16(8000)), 1.0f},
        {"one sample a second", {1, 1, 1, 16, 200}, Bytes(Loud16(100)), 1.0f},
        {"seven channels", {1, 7, 8000, 16, 7 * 8000 * 2}, Bytes(Loud16(7 * 8000)), 1.0f},
        {"no channels", {1, 0, 8000, 16, 16000}, Bytes(Loud16(8000)), 1.0f},
        {"no rate", {1, 1, 0, 16, 16000}, Bytes(Loud16(8000)), 1.0f},
        {"huge rate", {1, 1, 0x7FFFFFFFu, 16, 16000}, Bytes(Loud16(8000)), 1.0f},
        {"floats out of range", {3, 1, 8000, 32, 4 * 8000}, Bytes(std::vector<float>(8000, inf)), 1.0f},
        {"floats not numbers", {3, 1, 8000, 32, 4 * 8000}, Bytes(std::vector<float>(8000, nan)), 1.0f},
        {"header only", {1, 1, 8000, 16, 16000}, {}, 1.0f},
        {"largest volume", {1, 1, 8000, 16, 16000}, Bytes(Loud16(8000)), std::numeric_limits<float>::max()},
        {"volume not a number", {1, 1, 8000, 16, 16000}, Bytes(Loud16(8000)), nan},
        {"the largest frame rate", {1, 1, 8000, 16, 16000}, Bytes(Loud16(8000)), 1.0f, 3e38f},
        {"the smallest frame rate", {1, 1, 8000, 16, 16000}, Bytes(Loud16(8000)), 1.0f, 1e-38f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetFps(c.fps);
        const std::string path = At("odd.wav");
        WriteRawWAV(path, c.header, c.data);
        // Two sounds, so that their levels also add up.
        for (int i = 0; i < 2; ++i) {
            auto* sound = new AudioLayer;
            fDoc->AddLayer(sound);
            (void)sound->SetAudioFile(path.c_str(), false, true, nullptr);
            sound->fAudioLevel.SetValue(0, c.volume);
        }
        MakePanel();
        ASSERT_FALSE(fPanel->fWaveform.empty());
        for (float level : fPanel->fWaveform)
            ASSERT_TRUE(level >= 0.0f && level <= 1.0f / 1.1f + 1e-6f) << level;
        const float loudest = *std::max_element(fPanel->fWaveform.begin(), fPanel->fWaveform.end());
        if (loudest > 0.0f) {
            EXPECT_NEAR(loudest, 1.0f / 1.1f, 1e-4f);
        }
    }
}

// Keys and handles that are not numbers, infinite or past any view, read from
// a damaged file or set by a script, draw nothing beyond the far edges of the
// graph: no coordinate drawn that is not a number or outside the int range of
// pixels, no handle placed there, and the ordinary keys beside them still show.
TEST_F(TimelineModesTest, KeysAndHandlesOfNoNumberOrHugeValuesStayWithinReach)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const struct {
        const char* name;
        float value, angle, length;
    } cases[] = {
        {"value not a number", nan, 0.0f, 0.3f},   {"infinite value", inf, 0.0f, 0.3f},
        {"lowest value", -big, 0.0f, 0.3f},        {"huge value", 1e30f, 0.0f, 0.3f},
        {"angle not a number", 0.5f, nan, 0.3f},   {"handle not a number", 0.5f, 0.3f, nan},
        {"endless handle", 0.5f, 1.0f, inf},       {"huge handle", 0.5f, 1.0f, 1e30f},
    };
    for (const bool degrees : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (degrees ? " in degrees" : ""));
            ZavoGlobals::UseDegreesInTimeline = degrees;
            fLayer->fRotationZ.Clear(0);
            KeyRotationBump(INTERP_BEZIER);
            fLayer->fRotationZ.SetValue(10, c.value);
            InterpSetting s;
            fLayer->fRotationZ.GetKeyInterp(10, s);
            s.SetBezierOutAngle(-1, c.angle);
            s.SetBezierInAngle(-1, c.angle);
            s.SetBezierOutPercentage(-1, c.length);
            s.SetBezierInPercentage(-1, c.length);
            fLayer->fRotationZ.SetKeyInterp(10, s);
            ShowRotationGraph();
            constexpr double kReach = double{1 << 25};
            for (const char* kind : {"line", "marker", "fatmarker", "image"}) {
                for (const auto& words : Entries(kind)) {
                    for (size_t w = kind == std::string("image") ? 3 : 1; w < std::min<size_t>(words.size(), 5); ++w) {
                        if (words[w].empty() || words[w][0] == '#')
                            continue;
                        const double v = Float(words[w]);
                        EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < kReach) << kind << " " << words[w];
                    }
                }
            }
            size_t keys = 0;
            for (const auto& words : Entries("image"))
                keys += words[1] == "key";
            EXPECT_GE(keys, 2u) << "the keys at 0 and 20";
            PF_Vector2 out[4];
            const ZavoLayerChannel& info = fPanel->Row(fPanel->fGraphRow)->fInfo;
            for (const int frame : {0, 10}) {
                for (PF_Vector2& p : out)
                    p = PF_Vector2(0.0f, 0.0f);
                fPanel->GetHandleLocations(&fLayer->fRotationZ, frame, 0, 0, &info, out);
                // A place that is not a number is hit by no pointer.
                for (const PF_Vector2& p : out)
                    EXPECT_TRUE(!(std::fabs(p.x) >= kReach) && !(std::fabs(p.y) >= kReach))
                        << frame << ": " << p.x << " " << p.y;
            }
        }
    }
}

// A layer offset to either end of the int range is drawn in the motion graph
// and the sequencer as one offset two million frames the same way: out of
// sight, nothing wrapped round into the view.
TEST_F(TimelineModesTest, AnOffsetAtTheEndsOfTheIntRangeDrawsAsAFarOne)
{
    KeyRotationBump(INTERP_BEZIER);
    fLayer->fVisibility.SetValue(20, false);
    const auto drawn = [&](int mode, int offset) {
        fLayer->SetTimingOffset(offset);
        MakePanel();
        fPanel->fMode = mode;
        fPanel->fGraphRow = RowIndex(kZRotation);
        Redraw();
        // Where out of sight does not matter, only on which side.
        std::vector<std::string> entries;
        for (const std::string& entry : fLog) {
            std::string shown;
            for (const std::string& word : Words(entry)) {
                const double v = Float(word);
                shown += (std::fabs(v) > 1e6 ? std::string(v > 0 ? "far right" : "far left") : word) + " ";
            }
            entries.push_back(shown);
        }
        return entries;
    };
    // Keys shown later than the end of the int range all fall on its last
    // frame, so the graph's rows differ there; the sequencer shows no keys.
    const int high = std::numeric_limits<int>::max(), low = std::numeric_limits<int>::min();
    const struct {
        int mode, offset, far;
    } cases[] = {{2, high, 2000000}, {3, high, 2000000}, {3, low, -2000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.offset));
        const auto atEnd = drawn(c.mode, c.offset);
        const auto far = drawn(c.mode, c.far);
        ASSERT_EQ(atEnd.size(), far.size());
        for (size_t i = 0; i < far.size(); ++i)
            EXPECT_EQ(atEnd[i], far[i]);
    }
}
