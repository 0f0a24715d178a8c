// Group layers: loading a group of 5,000 flat children and one of 50 groups of
// 100 children, beside rapidjson parsing and visiting the same text; and a
// masked group of 20 full-HD children with mixed blend modes rendered, beside
// pixman compositing the same images through the same masks. Goals: loading
// within 3 times rapidjson, compositing within 1.5 times pixman.
#include "benchratio.h"
#include "grouplayer.h"
#include "pf_imageops.h"
#include "pf_rapidjson_p.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayerfactory.h"
#include "zavorenderoptions.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kChildren = 20;

// With one group the children go straight into the root, without a group between. GroupText(50,
// 100) makes 50 inner groups and 5,000 notes, so both texts hold the same number of notes and
// differ in nesting.
std::string GroupText(int groups, int perGroup)
{
    GroupLayer root;
    for (int g = 0; g < groups; ++g) {
        GroupLayer* holder = &root;
        if (groups > 1) {
            holder = new GroupLayer();
            root.AddLayer(holder, false);
        }
        for (int i = 0; i < perGroup; ++i) {
            ZavoLayer* layer = ZavoLayerFactory::createObject("NoteLayer");
            layer->fName = ("Layer " + std::to_string(i)).c_str();
            holder->AddLayer(layer, false);
        }
    }
    ZavoDocWriter writer(false);
    root.Save(writer, nullptr);
    // Copies the text by pointer and length, so the result outlives the writer.
    return std::string(writer.text(), writer.length());
}

// The first call builds both texts, whichever is asked for. The benchmarks call this ahead of
// their loops, which keeps the building out of the measured time. `which` is the Arg value of the
// registration: 0 is flat, anything else nested.
const std::string& Text(int which)
{
    static const std::string flat = GroupText(1, 5000);
    static const std::string nested = GroupText(50, 100);
    return which == 0 ? flat : nested;
}

// Counts a value and all the values below it, which makes the reference touch the whole tree as a
// loader must. Keys are not counted: {"a": [1, 2]} gives 1 for the object, 1 for the array and 2
// for the numbers, 4 in all.
size_t Visit(const rapidjson::Value& value)
{
    size_t count = 1;
    if (value.IsObject())
        for (const auto& member : value.GetObject())
            count += Visit(member.value);
    else if (value.IsArray())
        for (const auto& element : value.GetArray())
            count += Visit(element);
    return count;
}

void LoadOurs(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The group and reader are new in each round, so the time includes freeing the loaded
        // layers, as the rapidjson side includes freeing its document.
        GroupLayer group;
        ZavoDocReader reader;
        if (!reader.load(text.data(), text.size(), nullptr) || !group.Load(reader))
            state.SkipWithError("the group did not load");
        benchmark::DoNotOptimize(group.CountLayers());
    }
}

void LoadRapidjson(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        // The iterative flag parses without recursion, so deep nesting costs no call stack here;
        // Visit does recurse.
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        benchmark::DoNotOptimize(Visit(document));
    }
}

// A child picture: a disc of colour i, premultiplied, the rest transparent.
struct Picture {
    PF_BaseImage image;
    explicit Picture(int i)
    {
        (void)image.Initialize(kW, kH, 32);
        // Centres move 70 pixels to the right per child and step through five heights, so
        // neighbouring discs overlap. Child 0 sits at (200, 300) and child 19 at (1530, 700); with
        // a radius of 350 some discs are cut off by the picture's edge.
        const int cx = 200 + i * 70, cy = 300 + (i % 5) * 100, r = 350;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = image.fPixels + y * image.fRowBytes + x * 4;
                const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
                const uint8_t a = inside ? 230 : 0;
                // Alpha comes first in memory, then the three colours scaled by it.
                // CompositePixman names its pixel format to match this order, so the two have to
                // change together.
                p[0] = a;
                p[1] = PF_ImageOps::gAlphaMask[a][(i * 40) & 255];
                p[2] = PF_ImageOps::gAlphaMask[a][(i * 90) & 255];
                p[3] = PF_ImageOps::gAlphaMask[a][(255 - i * 10) & 255];
            }
    }
};

const std::vector<std::unique_ptr<Picture>>& Pictures()
{
    static const auto pictures = [] {
        // The Picture constructor reads gAlphaMask, so the tables have to be filled before the
        // first one is made.
        PF_ImageOps::InitAlphaTables();
        std::vector<std::unique_ptr<Picture>> list;
        // Each picture sits behind its own pointer, so its address stays put when the vector
        // grows. PictureLayer and the pixman images keep such addresses.
        for (int i = 0; i < kChildren; ++i)
            list.push_back(std::make_unique<Picture>(i));
        return list;
    }();
    return pictures;
}

// A child whose one pass copies its picture into the target.
class PictureLayer : public ZavoLayer {
public:
    explicit PictureLayer(const PF_image* picture) : fPicture(picture) {}
    int LayerType() const override { return LT_IMAGE; }
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc*, XGraphics*, const PF_image* target, const PF_image*, int, ZavoRenderOptions*) override
    {
        PF_ImageOps::BlitAlpha(fPicture, target, 0, 0, true);
    }

private:
    // Not owned: the picture has to outlive the layer. Those from Pictures() are static and do.
    const PF_image* fPicture;
};

// Child 0 adds to the mask, the others are masked; every third blends.
int BlendOf(int i)
{
    // Child 1 multiplies, child 2 screens, child 3 is normal again, and so on. The order has to
    // stay that of kOps in CompositePixman, which is indexed by i % 3 too.
    static const int kModes[] = {BM_NORMAL, BM_MULTIPLY, BM_SCREEN};
    return i == 0 ? BM_NORMAL : kModes[i % 3];
}

void CompositeOurs(benchmark::State& state)
{
    ZavoDoc doc;
    doc.fWidth = kW;
    doc.fHeight = kH;
    auto* group = new GroupLayer();
    doc.AddLayer(group);
    // The mask starts out hiding everything and child 0 opens it; the pixman side does the same
    // with a mask cleared to 0.
    group->fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
    for (int i = 0; i < kChildren; ++i) {
        auto* layer = new PictureLayer(&Pictures()[static_cast<size_t>(i)]->image);
        layer->fMasking = i == 0 ? MM_ADD_MASK : MM_MASKED;
        layer->fBlendMode = BlendOf(i);
        group->AddLayer(layer);
    }
    PF_BaseImage target;
    (void)target.Initialize(kW, kH, 32);
    XGraphics g;
    (void)g.AttachToImage(&target);
    ZavoRenderOptions options;
    for (auto _ : state) {
        // Without this each round would draw over the result of the one before, and the two sides
        // would no longer do the same work.
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        for (int pass = 0; pass < group->CountRenderPasses(); ++pass)
            group->RenderMe(&doc, &g, &target, nullptr, pass, &options);
        benchmark::DoNotOptimize(target.fPixels[0]);
    }
}

void CompositePixman(benchmark::State& state)
{
    const auto& pictures = Pictures();
    std::vector<pixman_image_t*> sources;
    // These images wrap the pictures' own pixels without copying them. The format has alpha in the
    // lowest byte of a 32-bit word, which on a little-endian machine is the first byte in memory.
    for (const auto& picture : pictures)
        sources.push_back(pixman_image_create_bits(PIXMAN_b8g8r8a8, kW, kH,
                                                   reinterpret_cast<uint32_t*>(picture->image.fPixels),
                                                   picture->image.fRowBytes));
    std::vector<uint32_t> targetBits(static_cast<size_t>(kW) * kH);
    std::vector<uint8_t> maskBits(static_cast<size_t>(kW) * kH);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_b8g8r8a8, kW, kH, targetBits.data(), kW * 4);
    // pixman wants a row stride that is a multiple of 4 bytes. One byte per pixel meets that at a
    // width of 1920; a width such as 1921 would need padded rows.
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(maskBits.data()),
                                                    kW);
    static const pixman_op_t kOps[] = {PIXMAN_OP_OVER, PIXMAN_OP_MULTIPLY, PIXMAN_OP_SCREEN};
    for (auto _ : state) {
        std::fill(targetBits.begin(), targetBits.end(), 0u);
        // The mask is added to, so leftovers would count: a second round would raise 230 to the
        // ceiling of 255 inside child 0's disc.
        std::fill(maskBits.begin(), maskBits.end(), 0);
        // The mask takes child 0's coverage, which also shows.
        pixman_image_composite32(PIXMAN_OP_ADD, sources[0], nullptr, mask, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_OVER, sources[0], nullptr, target, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int i = 1; i < kChildren; ++i)
            pixman_image_composite32(kOps[i % 3], sources[static_cast<size_t>(i)], mask, target, 0, 0, 0, 0, 0, 0,
                                     kW, kH);
        benchmark::DoNotOptimize(targetBits[0]);
    }
    // Frees the pixman objects but not the pixels, which belong to Pictures() and the two vectors.
    for (pixman_image_t* image : sources)
        pixman_image_unref(image);
    pixman_image_unref(target);
    pixman_image_unref(mask);
}

// A group of flat children emptied from the last one back, as closing a
// document or reloading a group does.
void RemoveEveryLayer(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Filling the group is kept out of the measured time. The group is empty when it is
        // destroyed, so its destructor adds little.
        state.PauseTiming();
        GroupLayer group;
        for (int i = 0; i < count; ++i)
            group.AddLayer(ZavoLayerFactory::createObject("NoteLayer"), false);
        state.ResumeTiming();
        // RemoveLayer hands the layer back and the caller deletes it, so the time covers both the
        // removal and the destruction.
        while (group.CountLayers() > 0)
            delete group.RemoveLayer(group.CountLayers() - 1);
    }
}

}  // namespace

BENCHMARK(LoadOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadRapidjson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CompositeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveEveryLayer)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CompositePixman)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Loading 5,000 flat children", "LoadOurs/0", "LoadRapidjson/0", 3.0);
    reporter.PrintRatio("Loading 50 groups of 100 children", "LoadOurs/1", "LoadRapidjson/1", 3.0);
    reporter.PrintRatio("Compositing 20 masked full-HD children", "CompositeOurs", "CompositePixman", 1.5);
    // 10 when linear in the children, 100 when quadratic.
    reporter.PrintRatio("Removing 50,000 children / 5,000", "RemoveEveryLayer/50000", "RemoveEveryLayer/5000", 15.0);
    benchmark::Shutdown();
    return 0;
}
