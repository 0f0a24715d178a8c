// Editing on the timeline of 20 layers x 15 channels x 200 keys: one step of
// a key drag with 2,000 selected keys (move, rows rebuild, redraw) at
// frame-array lengths 1,024, 10^4 and 10^5, which must stay flat and under a
// frame (16 ms); one step of dragging every key of a channel of 10^4 and 10^5
// keys, which must grow no worse than linearly; a press at frame 10^6 (under
// 1 ms); and copy plus paste of 100,000 keys beside rapidjson alone parsing
// and writing the same snapshot as JSON text.
#include "benchinterfacefonts.h"
#include "benchratio.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_jsonwriter.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_rapidjson_p.h"  // the same rapidjson, with the same checks, as the library
#include "pf_scrollbar.h"
#include "timelinewnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr int kLayers = 20, kChannels = 15;

// Layers listed together on the timeline, each with `keys` keys on its first
// 15 value or vector channels; the first `selectedKeys` keys after frame 0 of
// its first `selectedChannels` of them are selected.
struct Scene {
    std::unique_ptr<ZavoDoc> doc;
    PF_Layer holder;
    TimelineWnd* panel = nullptr;  // a child of holder
    PF_BaseImage image;

    Scene(int keys, int selectedChannels, int selectedKeys)
    {
        doc = std::make_unique<ZavoDoc>();
        for (int l = 0; l < kLayers; ++l) {
            auto* layer = new MeshLayer;
            layer->SetShownOnTimeline(true);
            doc->AddLayer(layer);
            int keyed = 0;
            for (int c = 0; c < layer->NumChannels() && keyed < kChannels; ++c) {
                ZavoLayerChannel info;
                ZavoLayer::InitChannelInfo(&info);
                layer->GetChannelInfo(c, &info, true);
                AnimChannel* channel = info.subChannelCount < 1 ? nullptr : layer->Channel(c, 0, doc.get(), true);
                if (!channel || (channel->ChannelType() != CHANNEL_VAL && channel->ChannelType() != CHANNEL_VEC3))
                    continue;
                for (int k = 1; k < keys; ++k)
                    channel->AddKey(k * 3);
                for (int k = 1; k < keys && k <= selectedKeys && keyed < selectedChannels; ++k)
                    channel->SetKeySelected(k * 3, true);
                ++keyed;
            }
            doc->SetSelLayer(layer, false, true);
        }
        ZavoGlobals::MaxTimelineLayers = kLayers;
        holder.SetShape(kWidth, kHeight);
        panel = new TimelineWnd(nullptr, doc.get());
        holder.AddChild(panel);
        panel->SetShape(kWidth, kHeight);
        if (image.Initialize(kWidth, kHeight, 32) != PF_BaseImage::kOK)
            std::abort();
        PF_ImageOps::Clear(&image, PF_ColorOps::WindowBackground);
        panel->SetDrawingSurface(&image, 1);
        panel->UpdatePalette(false);
    }
    ~Scene()
    {
        holder.RemoveChild(panel);
        delete panel;
    }
};

// One step of a key drag: right by one frame, then back, so that the keys
// stay where they are over the iterations.
void BM_KeyDragStep(benchmark::State& state)
{
    Scene scene(200, 10, 10);  // 20 x 10 x 10 = 2,000 selected
    scene.panel->fWaveformLen = static_cast<int>(state.range(0));
    scene.panel->fWaveform.assign(static_cast<size_t>(state.range(0)), 0.0f);
    state.counters["selected"] = scene.panel->CountSelectedKeys();
    int from = 3;
    for (auto _ : state) {
        const int to = from == 3 ? 4 : 3;
        scene.panel->MoveKeys(from, to, 0.0f, 0);
        from = to;
    }
}
BENCHMARK(BM_KeyDragStep)->Arg(1024)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One layer whose blur channel holds a key on every frame up to `keys`, all
// of them selected but the one at frame 0, in the panel.
struct OneChannelScene {
    ZavoDoc doc;
    PF_Layer holder;
    TimelineWnd* panel = nullptr;  // a child of holder
    PF_BaseImage image;

    explicit OneChannelScene(int keys)
    {
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        doc.SetSelLayer(layer, false, true);
        for (int f = 1; f < keys; ++f) {
            layer->fBlur.SetValue(f, static_cast<float>(f % 7));
            layer->fBlur.SetKeySelected(f, true);
        }
        holder.SetShape(kWidth, kHeight);
        panel = new TimelineWnd(nullptr, &doc);
        holder.AddChild(panel);
        panel->SetShape(kWidth, kHeight);
        if (image.Initialize(kWidth, kHeight, 32) != PF_BaseImage::kOK)
            std::abort();
        PF_ImageOps::Clear(&image, PF_ColorOps::WindowBackground);
        panel->SetDrawingSurface(&image, 1);
        panel->UpdatePalette(false);
    }
    ~OneChannelScene()
    {
        holder.RemoveChild(panel);
        delete panel;
    }
};

// Right by one frame, then back, as BM_KeyDragStep.
void BM_DragAllKeysOfAChannel(benchmark::State& state)
{
    OneChannelScene scene(static_cast<int>(state.range(0)));
    state.counters["selected"] = scene.panel->CountSelectedKeys();
    int from = 3;
    for (auto _ : state) {
        const int to = from == 3 ? 4 : 3;
        scene.panel->MoveKeys(from, to, 0.0f, 0);
        from = to;
    }
}
BENCHMARK(BM_DragAllKeysOfAChannel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);


// The press alone (picking the frame, the row and the key by bisection, and
// selecting it), on a selected key at frame 10^6; drawing has its own bench.
void BM_PressAtFrameMillion(benchmark::State& state)
{
    static Scene scene(200, 0, 0);
    TimelineWnd& panel = *scene.panel;
    AnimChannel* channel = nullptr;
    int row = 0;
    for (; row < panel.RowCount() && !channel; ++row) {
        if (panel.IsChannelVisible(row) && panel.Row(row)->fOwner == scene.doc->SelLayer())
            channel = panel.Row(row)->Channel(0, scene.doc.get(), true);
    }
    channel->AddKey(1000000);
    channel->SetKeySelected(1000000, true);
    panel.fWaveformLen = 1000100;
    panel.UpdatePalette(false);
    panel.FixupScrollbars();
    panel.fHScroll->SetValue(1000000 - 20, false, false);
    // Out of its layer and without a drawing surface the panel draws nothing.
    panel.SetDrawingSurface(nullptr, 1);
    scene.holder.RemoveChild(&panel);
    int first = 0, last = 0;
    panel.VisibleFrameRange(&first, &last);
    int y = panel.KeyframeRect().top;
    while (y < kHeight && panel.PickChannel(PF_Point(0, y)) != row - 1)
        ++y;
    const PF_Point where(panel.LabelWidth() + 1 + panel.fFrameWidth * (1000000 - first + 1), y + 6);
    PF_Message details(0);
    for (auto _ : state) {
        panel.OnMouseDown(where, 1, 0, &details);
        panel.fMouseDown = panel.fMovingKeys = panel.fUndoPending = false;
    }
    state.counters["frame"] = panel.PickFrame(where);
    state.counters["hit"] = panel.fDragFrame == 1000000;
    scene.holder.AddChild(&panel);
}
BENCHMARK(BM_PressAtFrameMillion)->Unit(benchmark::kMicrosecond);

Scene& ClipboardScene()
{
    // 20 x 15 x 335 keys, all selected but those at frame 0: 100,200.
    static Scene scene(335, kChannels, 335);
    return scene;
}

void BM_CopyAndPaste(benchmark::State& state)
{
    Scene& scene = ClipboardScene();
    state.counters["keys"] = scene.panel->CountSelectedKeys();
    for (auto _ : state) {
        scene.doc->fUndoCount = 0;  // the paste's undo step is not what is timed
        scene.panel->CopyKeys();
        scene.panel->PasteKeys(false);
    }
}
BENCHMARK(BM_CopyAndPaste)->Unit(benchmark::kMillisecond)->Iterations(5);

// A snapshot's calls as rapidjson writes them, numbers with at most six
// decimals as the document text has them.
class RapidjsonTextSink final : public PF_JSONSink {
public:
    RapidjsonTextSink() : fWriter(fBuffer) { fWriter.SetMaxDecimalPlaces(6); }
    std::string Text() const { return {fBuffer.GetString(), fBuffer.GetSize()}; }

    void startObject() override { fWriter.StartObject(); }
    void endObject() override { fWriter.EndObject(); }
    void startArray() override { fWriter.StartArray(); }
    void endArray() override { fWriter.EndArray(); }
    void key(const char* name, size_t length) override { fWriter.Key(name, static_cast<rapidjson::SizeType>(length)); }
    void string(const char* text, size_t length) override
    {
        fWriter.String(text, static_cast<rapidjson::SizeType>(length));
    }
    void integer(long long value) override { fWriter.Int64(value); }
    void boolean(bool value) override { fWriter.Bool(value); }
    void null() override { fWriter.Null(); }
    void number(double value) override { fWriter.Double(value); }

private:
    rapidjson::StringBuffer fBuffer;
    rapidjson::Writer<rapidjson::StringBuffer> fWriter;
};

void BM_RapidjsonParseAndWrite(benchmark::State& state)
{
    Scene& scene = ClipboardScene();
    scene.panel->CopyKeys();
    RapidjsonTextSink sink;
    scene.panel->fKeyClipboard.replay(sink);
    const std::string text = sink.Text();
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        rapidjson::Document dom;
        dom.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        dom.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
}
BENCHMARK(BM_RapidjsonParseAndWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    const BenchNativeFonts fonts;
    if (!fonts.Loaded())
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("key drag step, frame array 10^5 / 1,024 (flat)", "BM_KeyDragStep/100000",
                        "BM_KeyDragStep/1024", 1.5);
    for (const char* length : {"1024", "10000", "100000"})
        reporter.PrintSeconds(std::string("key drag step at ") + length, std::string("BM_KeyDragStep/") + length, 0.016);
    reporter.PrintRatio("drag step of every key of a channel, 10^5 keys / 10^4 (linear: 10)",
                        "BM_DragAllKeysOfAChannel/100000", "BM_DragAllKeysOfAChannel/10000", 15.0);
    reporter.PrintSeconds("press at frame 10^6", "BM_PressAtFrameMillion", 0.001);
    reporter.PrintRatio("copy and paste of 100,000 keys / rapidjson parse and write", "BM_CopyAndPaste",
                        "BM_RapidjsonParseAndWrite", 1.5);
    reporter.PrintSeconds("copy and paste of 100,000 keys", "BM_CopyAndPaste", 0.100);
    benchmark::Shutdown();
    return 0;
}
