// The timeline panel: a full draw of 20 layers x 15 channels x 200 keys on a
// 1600 x 900 panel beside QPainter drawing the same calls (read back from the
// panel's draw log) into a same-size QImage; quick playback redraws; the
// waveform of ten minutes of 48 kHz stereo beside `sox f.wav -n stat`; and the
// rows rebuild at frame-array lengths 1,024, 10^4 and 10^5.
#include "audiolayer.h"
#include "benchprocess.h"
#include "benchinterfacefonts.h"
#include "benchratio.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "timelinewnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr int kLayers = 20, kChannels = 15, kKeys = 200;

// The panel borrows both the document and the image. It is a raw pointer that this struct does not
// delete: main takes it out of the holder and deletes it before the scene itself goes.
struct Scene {
    std::unique_ptr<ZavoDoc> doc;
    PF_Layer holder;
    TimelineWnd* panel = nullptr;  // a child of holder
    PF_BaseImage image;

    Scene()
    {
        doc = std::make_unique<ZavoDoc>();
        for (int l = 0; l < kLayers; ++l) {
            auto* layer = new MeshLayer;
            layer->SetName(("Layer " + std::to_string(l + 1)).c_str());
            layer->SetShownOnTimeline(true);
            doc->AddLayer(layer);
            int keyed = 0;
            // Walks the channels until 15 have keys. Those without a sub-channel, and those that
            // are neither single values nor vectors of three, are passed over without being
            // counted.
            for (int c = 0; c < layer->NumChannels() && keyed < kChannels; ++c) {
                ZavoLayerChannel info;
                ZavoLayer::InitChannelInfo(&info);
                layer->GetChannelInfo(c, &info, true);
                if (info.subChannelCount < 1)
                    continue;
                AnimChannel* channel = layer->Channel(c, 0, doc.get(), true);
                if (!channel || (channel->ChannelType() != CHANNEL_VAL && channel->ChannelType() != CHANNEL_VEC3))
                    continue;
                // The remainder shifts the keys between neighbouring layers: layer 0 gets them at
                // 3, 6 and so on to 597, layer 1 at 4 to 598 and layer 2 at 5 to 599.
                for (int k = 1; k < kKeys; ++k)
                    channel->AddKey(k * 3 + l % 3);
                ++keyed;
            }
            doc->SetSelLayer(layer, false, true);
        }
        // Set before the panel is made, so that the limit already allows for all the layers when
        // the panel first reads the document.
        ZavoGlobals::MaxTimelineLayers = kLayers;
        holder.SetShape(kWidth, kHeight);
        panel = new TimelineWnd(nullptr, doc.get());
        holder.AddChild(panel);
        panel->SetShape(kWidth, kHeight);
    }
    void UseScale(int scale)
    {
        // Benchmarks call this again and again on the one shared scene, so the old pixels are
        // released before a new size is set up. Scale 2 gives 3200 x 1800.
        image.Free();
        if (image.Initialize(kWidth * scale, kHeight * scale, 32) != PF_BaseImage::kOK)
            std::abort();
        PF_ImageOps::Clear(&image, PF_ColorOps::WindowBackground);
        // The surface is handed over after every new allocation, because the panel would otherwise
        // go on with the surface and scale of the benchmark before.
        panel->SetDrawingSurface(&image, scale);
    }
};

Scene& TheScene()
{
    // Built at the first call and not at program start, since it needs the application, the
    // globals and the fonts that main sets up. The benchmarks share it, so each one sets the scale
    // and the state it depends on.
    static Scene scene;
    return scene;
}

int Int(const std::string& word)
{
    float value = 0.0f;
    // A word that is no number leaves the value at 0. The fraction is cut off toward zero, so 12.7
    // becomes 12 and -0.5 becomes 0.
    std::from_chars(word.data(), word.data() + word.size(), value);
    return static_cast<int>(value);
}

QColor Color(const std::string& hex)
{
    // Skips the leading sign and reads eight hex digits with alpha last: #ff800040 gives red 255,
    // green 128, blue 0 and alpha 64. The digits must include alpha, or every part would shift by
    // one place.
    const unsigned value = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
    return QColor((value >> 24) & 255, (value >> 16) & 255, (value >> 8) & 255, value & 255);
}

// The drawing calls of the log, replayed with QPainter.
struct Replay {
    // One list of words for each logged call, split before the timing starts. Word 0 is the kind;
    // the rest are the arguments in the order Run picks them out.
    std::vector<std::vector<std::string>> entries;
    QImage glyph;

    void Run(QImage* target, int scale) const
    {
        QPainter painter(target);
        // The log is replayed in the panel's own coordinates and the painter enlarges it, so one
        // set of numbers serves both scales.
        painter.scale(scale, scale);
        QPen pen;
        for (const auto& w : entries) {
            const std::string& kind = w[0];
            if (kind == "line") {
                pen.setColor(Color(w[5]));
                painter.setPen(pen);
                painter.drawLine(QPointF(Int(w[1]), Int(w[2])), QPointF(Int(w[3]), Int(w[4])));
            } else if (kind == "fill" || kind == "roundfill") {
                // A QRect made of two corner points includes both, so 0,0 to 9,9 is ten pixels
                // wide. The colour is read from the end, which leaves room for further words in
                // the round kind; both kinds are painted as plain rectangles.
                painter.fillRect(QRect(QPoint(Int(w[1]), Int(w[2])), QPoint(Int(w[3]), Int(w[4]))), Color(w.back()));
            } else if (kind == "frame" || kind == "roundframe") {
                pen.setColor(Color(w.back()));
                painter.setPen(pen);
                painter.drawRect(QRect(QPoint(Int(w[1]), Int(w[2])), QPoint(Int(w[3]), Int(w[4]))));
            } else if (kind == "gradient") {
                // The two grays are fixed and not read from the log; only the area comes from the
                // entry.
                const QRect r(QPoint(Int(w[1]), Int(w[2])), QPoint(Int(w[3]), Int(w[4])));
                QLinearGradient gradient(r.topLeft(), r.bottomLeft());
                gradient.setColorAt(0, Qt::lightGray);
                gradient.setColorAt(1, Qt::gray);
                painter.fillRect(r, gradient);
            } else if (kind == "triangle") {
                painter.setBrush(Color(w[7]));
                painter.drawPolygon(QPolygonF({QPointF(Int(w[1]), Int(w[2])), QPointF(Int(w[3]), Int(w[4])),
                                               QPointF(Int(w[5]), Int(w[6]))}));
            } else if (kind == "text") {
                pen.setColor(Color(w.back()));
                painter.setPen(pen);
                // Seven words are the kind, the text, two corners and a colour, and the text is
                // centred in that box. With another count, words 2 and 3 are the point where the
                // baseline starts.
                if (w.size() == 7)
                    painter.drawText(QRect(QPoint(Int(w[2]), Int(w[3])), QPoint(Int(w[4]), Int(w[5]))),
                                     Qt::AlignCenter, QString::fromStdString(w[1]));
                else
                    painter.drawText(QPoint(Int(w[2]), Int(w[3])), QString::fromStdString(w[1]));
            } else if (kind == "image") {
                painter.drawImage(QPoint(Int(w[w.size() - 2]), Int(w.back())), glyph);
            } else if (kind == "clip") {
                // Replaces the clip set before instead of narrowing it, so an entry applies until
                // the next clip. Kinds not named in this chain are ignored.
                painter.setClipRect(QRect(QPoint(Int(w[1]), Int(w[2])), QPoint(Int(w[3]), Int(w[4]))));
            }
        }
    }
};

std::vector<std::string> Split(const std::string& entry)
{
    // Splits at spaces outside quotes and drops the quotes: text "Layer 1" 4 12 gives text, Layer
    // 1, 4 and 12. The last word is added after the loop, so even an empty entry has a word 0 for
    // Run to read.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : entry) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    return words;
}

void BM_TimelineFullDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The first argument is the scale and the second the frame width. The palette is updated after
    // the width is set, and outside the loop, so only the drawing is timed.
    scene.UseScale(static_cast<int>(state.range(0)));
    scene.panel->fFrameWidth = static_cast<int>(state.range(1));
    scene.panel->UpdatePalette(false);
    for (auto _ : state)
        scene.panel->DrawMe(false);
}

void BM_QPainterSameCalls(benchmark::State& state)
{
    Scene& scene = TheScene();
    const int scale = static_cast<int>(state.range(0));
    scene.UseScale(scale);
    scene.panel->fFrameWidth = static_cast<int>(state.range(1));
    scene.panel->UpdatePalette(false);
    std::vector<std::string> log;
    // The log is attached for a single draw with the same settings as the full draw of equal
    // arguments. It has to be detached again, since the vector is local and the panel lives on in
    // the shared scene.
    scene.panel->SetDrawLog(&log);
    scene.panel->DrawMe(false);
    scene.panel->SetDrawLog(nullptr);
    Replay replay;
    for (const std::string& entry : log)
        replay.entries.push_back(Split(entry));
    const int glyphSide = std::max(8, scene.panel->fFrameWidth) * scale;
    replay.glyph = QImage(glyphSide, glyphSide, QImage::Format_ARGB32_Premultiplied);
    replay.glyph.fill(QColor(184, 184, 184, 200));
    QImage target(kWidth * scale, kHeight * scale, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        replay.Run(&target, scale);
        // constBits reads the pixels without detaching, so asking for the pointer adds no copy of
        // the image to the time.
        benchmark::DoNotOptimize(target.constBits());
    }
}

void DrawArguments(benchmark::internal::Benchmark* b)
{
    // Six pairs, each becoming part of a benchmark's name, such as BM_TimelineFullDraw/1/8. The
    // list of ratios in main spells out the same pairs, so the two must change together.
    for (int scale : {1, 2})
        for (int width : {1, 8, 16})
            b->Args({scale, width});
}

BENCHMARK(BM_TimelineFullDraw)->Apply(DrawArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterSameCalls)->Apply(DrawArguments)->Unit(benchmark::kMillisecond);

void BM_TimelineQuickRedraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.UseScale(1);
    scene.panel->fFrameWidth = 8;
    scene.panel->UpdatePalette(false);
    int first = 0, last = 0;
    scene.panel->VisibleFrameRange(&first, &last);
    scene.panel->SetFrame(first, false);
    int frame = first;
    for (auto _ : state) {
        // Steps one frame at a time and goes back to the first before the right edge. With 0 to
        // 100 visible the highest frame is 96, as 97 is no longer below 100 - 3, so the playhead
        // stays inside the visible range.
        frame = frame + 1 >= last - 3 ? first : frame + 1;
        scene.panel->SetFrame(frame, true);
    }
}
BENCHMARK(BM_TimelineQuickRedraw)->Iterations(1000)->Unit(benchmark::kMicrosecond);

std::string StereoWav()
{
    // A file that can be opened is used as it is, so the ten minutes of sound are written once and
    // then shared by the waveform and sox benchmarks.
    const std::string path = BenchScratchFile("timeline_bench", "ten_minutes.wav");
    if (std::ifstream(path).good())
        return path;
    const int rate = 48000, seconds = 600;
    // 28,800,000 frames of four bytes make 115,200,000 bytes, which fits the 32-bit sizes of a WAV
    // header.
    const uint32_t frames = static_cast<uint32_t>(rate) * seconds, bytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the bytes in the machine's own order. WAV numbers are little-endian, so
    // the header comes out right on a little-endian machine.
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // The format chunk in its fixed order: a body of 16 bytes, PCM, two channels, the rate,
    // 192,000 bytes a second, 4 bytes a frame and 16 bits a sample.
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    std::vector<int16_t> block;
    for (uint32_t i = 0; i < frames; ++i) {
        // The level swings between 0.2 and 0.9, so the largest sample is about 29,490 and cannot
        // overflow 16 bits. The tone repeats about every 100 frames, which is near 480 Hz.
        const double level = 0.2 + 0.7 * std::fabs(std::sin(i / 96000.0));
        const auto s = static_cast<int16_t>(std::lround(32767 * level * std::sin(i * 0.0628)));
        block.push_back(s);
        block.push_back(s);
        // Written in blocks of 65,536 samples, or 32,768 stereo frames, so the whole sound is
        // never held in memory.
        if (block.size() >= 1 << 16) {
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
            block.clear();
        }
    }
    // The total of 57,600,000 samples is no multiple of the block, so the last 59,392 are still
    // waiting here and would be lost without this write.
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    return path;
}

void BM_TimelineWaveform(benchmark::State& state)
{
    ZavoDoc doc;
    auto* sound = new AudioLayer;
    doc.AddLayer(sound);
    doc.SetSelLayer(sound, false, true);
    if (sound->SetAudioFile(StereoWav().c_str(), false, true, nullptr) != 0) {
        state.SkipWithError("the sound did not load");
        return;
    }
    PF_Layer holder;
    holder.SetShape(kWidth, 300);
    auto* panel = new TimelineWnd(nullptr, &doc);
    holder.AddChild(panel);
    panel->SetShape(kWidth, 300);
    panel->SetFrame(600 * 24, false);  // the frame array covers the ten minutes
    for (auto _ : state)
        panel->UpdateAudioWaveform();
    // The panel is taken out before it is deleted, so the holder, which is destroyed later, keeps
    // no pointer to it.
    holder.RemoveChild(panel);
    delete panel;
}
BENCHMARK(BM_TimelineWaveform)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sound cycling back every second, over the largest frame array.
void BM_TimelineCyclingWaveform(benchmark::State& state)
{
    ZavoDoc doc;
    auto* sound = new AudioLayer;
    doc.AddLayer(sound);
    doc.SetSelLayer(sound, false, true);
    if (sound->SetAudioFile(StereoWav().c_str(), false, true, nullptr) != 0) {
        state.SkipWithError("the sound did not load");
        return;
    }
    // At 24 frames a second this frame is the end of the first second. The value is stored before
    // the cycle is set for the same frame.
    sound->fJumpToFrame.SetValue(24, 0.0f);
    sound->fJumpToFrame.SetKeyInterp(24, INTERP_CYCLE, 0.0f, 1.0f);
    PF_Layer holder;
    holder.SetShape(kWidth, 300);
    auto* panel = new TimelineWnd(nullptr, &doc);
    holder.AddChild(panel);
    panel->SetShape(kWidth, 300);
    panel->SetFrame(TimelineWnd::kLastPickedFrame, false);
    for (auto _ : state)
        panel->UpdateAudioWaveform();
    holder.RemoveChild(panel);
    delete panel;
}
BENCHMARK(BM_TimelineCyclingWaveform)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxStat(benchmark::State& state)
{
    const std::string path = StereoWav();
    for (auto _ : state) {
        // The single quotes keep a path with spaces in one piece for the shell. sox prints its
        // statistics to the error stream, which is why that one is discarded.
        if (!RunProgram({"sh", "-c", "sox '" + path + "' -n stat 2>/dev/null"}))
            state.SkipWithError("sox is missing");
    }
}
BENCHMARK(BM_SoxStat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TimelineRowRebuild(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.UseScale(1);
    // The length and the vector are set together and must agree. Writing them directly gives the
    // array its size without moving the frame or reading a sound.
    scene.panel->fWaveformLen = static_cast<int>(state.range(0));
    scene.panel->fWaveform.assign(static_cast<size_t>(state.range(0)), 0.0f);
    for (auto _ : state)
        scene.panel->UpdatePalette(false);
}
BENCHMARK(BM_TimelineRowRebuild)->Arg(1024)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    // Kept as a local of main, so that the fonts live through every benchmark and the deletion of
    // the panel at the end.
    const BenchNativeFonts fonts;
    if (!fonts.Loaded())
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each string completes the names of both benchmarks, so a full draw is compared only with the
    // replay at the same scale and frame width.
    for (const char* args : {"1/1", "1/8", "1/16", "2/1", "2/8", "2/16"})
        reporter.PrintRatio(std::string("timeline full draw / QPainter, scale/frame width ") + args,
                            std::string("BM_TimelineFullDraw/") + args, std::string("BM_QPainterSameCalls/") + args,
                            1.5);
    reporter.PrintRatio("timeline waveform of 10 minutes / sox stat", "BM_TimelineWaveform",
                        "BM_SoxStat", 1.0, RatioReporter::Clock::Real);
    // Both sides are the panel itself. The limit of 2 tells whether the cost grows with the length
    // of the frame array.
    reporter.PrintRatio("timeline waveform of a cycling sound over a million frames / of 10 minutes",
                        "BM_TimelineCyclingWaveform", "BM_TimelineWaveform", 2.0, RatioReporter::Clock::Real);
    benchmark::Shutdown();
    // The scene is static and outlives main, while the application and the fonts do not, so the
    // panel is deleted here while they still exist. If no benchmark used the scene, this call
    // builds it first.
    TheScene().holder.RemoveChild(TheScene().panel);
    delete TheScene().panel;
    return 0;
}
