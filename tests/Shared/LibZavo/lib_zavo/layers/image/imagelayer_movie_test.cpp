// Movie timing, sound timing, image sequences, premultiplied frames, motion
// tracking and the warp mesh during playback of image layers, on small movies
// that ffmpeg makes for each test.
#include "imagelayertestsupport.h"
#include "zavoconsole.h"
#include "pf_audioextractor.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "pf_message.h"
#include "zavoexporttype.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// A number for the command line in C form, whatever the locale.
std::string Decimal(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A movie of `frames` frames at `fps` (16 x 16 pixels), with a sine tone of
// `soundSeconds` when above 0.
std::string MakeMovie(const ScratchFolder& folder, const std::string& name, int frames, int fps,
                      double soundSeconds = 0.0)
{
    const std::string path = folder.File(name);
    // The video lasts its frames; the sound may last longer.
    std::string command = "ffmpeg -nostdin -y -f lavfi -i testsrc=size=16x16:rate=" + std::to_string(fps) +
                          ":duration=" + Decimal(static_cast<double>(frames) / fps);
    if (soundSeconds > 0.0)
        command += " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + Decimal(soundSeconds) +
                   " -c:a aac";
    command += " -c:v mpeg4 -pix_fmt yuv420p '" + path + "'";
    EXPECT_TRUE(RunCommand(command)) << command;
    return path;
}

struct MovieScene {
    explicit MovieScene(float fps)
    {
        doc.SetFps(fps);
        layer = new ImageLayer;
        doc.AddLayer(layer);
    }
    int FrameAt(int frame)
    {
        doc.SetCurFrame(frame, false, kMuteHonoured);
        return layer->CurMovieFrame();
    }
    ZavoDoc doc;
    ImageLayer* layer;
};

// A frame and a work image of one size with a drawing context on the frame,
// as a render pass hands them to a layer.
struct RenderTarget {
    RenderTarget(int width, int height)
    {
        ready = frame.Initialize(width, height, 32) == 0 && work.Initialize(width, height, 32) == 0;
        options.qualityImage = &quality;
        g.SetViewMode(2);
        ready = ready && g.AttachToImage(&frame) == 0;
        g.ResetTransformMatrix();
    }
    void Render(MovieScene& scene) { scene.layer->RenderMe(&scene.doc, &g, &frame, &work, 0, &options); }
    PF_BaseImage frame, work, quality;
    ZavoRenderOptions options;
    XGraphics g;
    bool ready = false;
};

// Draws `layer` as the canvas does, which brings a reference up to date and
// loads what it shows.
void DrawAsTheCanvas(MovieScene& scene, ImageLayer* layer)
{
    RenderTarget target(16, 16);
    ASSERT_TRUE(target.ready);
    target.g.BeginDraw();
    int mode = 1;
    int status = 0;
    layer->DrawMe(&scene.doc, &target.g, &target.frame, &mode, layer, &status, nullptr);
}

// A sequence of flat-coloured pictures, one colour a frame.
std::string MakeSequence(const ScratchFolder& folder, int count, std::vector<std::string>& files)
{
    std::string joined;
    for (int i = 0; i < count; ++i) {
        PF_BaseImage image;
        EXPECT_EQ(image.Initialize(8, 8, 32), 0);
        PF_ImageOps::Clear(&image, rgb_color{static_cast<uint8_t>(40 * i), 10, 20, 255});
        const std::string path = folder.File("f" + std::to_string(100 + i) + ".png");
        EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        files.push_back(path);
        joined += (i ? "|" : "") + path;
    }
    return joined;
}

}  // namespace

// A movie of a frame every four seconds plays at that rate, not at the 30
// frames a second of a movie whose rate is unknown.
TEST(ImageLayerMovie, AMovieSlowerThanHalfAFrameASecondKeepsItsRate)
{
    ScratchFolder folder;
    const std::string movie = folder.File("slow.mov");
    const std::string command = "ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=16x16:rate=1/4 -frames:v 4 "
                                "-c:v mpeg4 -pix_fmt yuv420p '" + movie + "'";
    ASSERT_TRUE(RunCommand(command)) << command;
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(movie.c_str());
    ASSERT_TRUE(scene.layer->fIsMovie);
    EXPECT_EQ(scene.layer->MovieFrameCount(), 4);
    EXPECT_FLOAT_EQ(scene.layer->MovieFps(), 0.25f);
    const std::pair<int, int> frames[] = {{0, 0}, {40, 0}, {96, 1}, {192, 2}, {300, 3}};
    for (const auto& [documentFrame, movieFrame] : frames)
        EXPECT_EQ(scene.FrameAt(documentFrame), movieFrame) << documentFrame;
}

TEST(ImageLayerMovie, FramesFollowTheDocumentsTime)
{
    ScratchFolder folder;
    const std::string movie = MakeMovie(folder, "ten.mp4", 10, 10);
    MovieScene scene(10.0f);
    scene.layer->SetSourceImage(movie.c_str());
    ASSERT_TRUE(scene.layer->fIsMovie);
    ASSERT_EQ(scene.layer->MovieFrameCount(), 10);
    EXPECT_FLOAT_EQ(scene.layer->MovieFps(), 10.0f);
    struct Case {
        const char* name;
        bool loop, reverse, persistLast;
        std::vector<std::pair<int, int>> frames;  // document frame, movie frame
    };
    const Case cases[] = {
        {"plain", false, false, false, {{0, 0}, {1, 0}, {5, 4}, {10, 9}, {11, 10}, {25, 24}}},
        {"looping", true, false, false, {{1, 0}, {10, 9}, {11, 0}, {23, 2}}},
        {"persisting", false, false, true, {{10, 9}, {11, 9}, {40, 9}}},
        {"reversed", false, true, false, {{0, 9}, {1, 9}, {10, 0}, {11, -1}}},
        {"reversed looping", true, true, false, {{0, 9}, {1, 9}, {10, 0}, {11, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.layer->fMovieLooping = c.loop;
        scene.layer->fReverseMovie = c.reverse;
        scene.layer->fPersistLastFrame = c.persistLast;
        for (const auto& [frame, expected] : c.frames)
            EXPECT_EQ(scene.FrameAt(frame), expected) << "document frame " << frame;
    }
    // Before the layer's start (a timing offset of -5 at document frame 3: three
    // frames early, not turned into seconds, so 30 movie frames at 10 a second)
    // a loop shows nothing, reversed or not, unless it persists its end.
    scene.layer->SetTimingOffset(-5);
    const struct {
        bool reverse, persistLast;
        int expected;
    } kBeforeStart[] = {{false, false, -30}, {true, false, 39}, {true, true, 9}};
    for (const auto& c : kBeforeStart) {
        scene.layer->fMovieLooping = true;
        scene.layer->fReverseMovie = c.reverse;
        scene.layer->fPersistLastFrame = c.persistLast;
        EXPECT_EQ(scene.FrameAt(3), c.expected) << "reversed " << c.reverse << ", persisting " << c.persistLast;
    }
    scene.layer->SetTimingOffset(0);
    // Another rate: the movie at 20 frames a second plays two frames per document frame.
    scene.layer->fMovieLooping = scene.layer->fReverseMovie = scene.layer->fPersistLastFrame = false;
    scene.layer->SetMovieFps(20.0f);
    EXPECT_EQ(scene.FrameAt(3), 4);
    EXPECT_FLOAT_EQ(scene.layer->PlaybackRate(), 2.0f);
    // A restart key starts the movie again at its frame.
    scene.layer->SetMovieFps(10.0f);
    scene.layer->fJumpToFrame.SetValue(6, 0.0f);
    EXPECT_EQ(scene.FrameAt(6), 0);
    EXPECT_EQ(scene.FrameAt(8), 2);
}

// Timing offsets from files and scripts may lie anywhere in the int range: the
// movie's time is held there, so a layer far after its start shows its last
// frame (or none) and one far before shows its first (or none), never a frame
// of a wrapped sum.
TEST(ImageLayerMovie, TimingOffsetsAtTheEndsOfTheIntRange)
{
    ScratchFolder folder;
    const std::string movie = MakeMovie(folder, "ten.mp4", 10, 10);
    MovieScene scene(10.0f);
    scene.layer->SetSourceImage(movie.c_str());
    ASSERT_EQ(scene.layer->MovieFrameCount(), 10);
    const struct {
        const char* name;
        int offset, frame;
        bool loop, reverse, persist;
        int expected;
    } kCases[] = {
        {"far after", INT_MAX, 5, false, false, true, 9},
        {"far after, looping", INT_MAX - 3, 5, true, false, false, INT_MAX % 10},
        {"far before", INT_MIN, 0, false, false, true, 0},
        {"far before, reversed", -300000000, 1, false, true, false, INT_MAX},
        {"far before, reversed, persisting", -300000000, 1, false, true, true, 9},
        {"far before, reversed looping", -300000000, 1, true, true, false, INT_MAX},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        scene.layer->fMovieLooping = c.loop;
        scene.layer->fReverseMovie = c.reverse;
        scene.layer->fPersistFirstFrame = scene.layer->fPersistLastFrame = c.persist;
        scene.layer->SetTimingOffset(c.offset);
        EXPECT_EQ(scene.FrameAt(c.frame), c.expected);
    }
}

// Frames near either end of the int range with a timing offset keep time
// running the same way: past the movie's end it holds its last frame, and
// before its start a reversed movie lies past its end, looping or not.
TEST(ImageLayerMovie, FramesAtTheEndsOfTheIntRangeKeepTheirDirection)
{
    ScratchFolder folder;
    const std::string movie = MakeMovie(folder, "ten.mp4", 10, 10);
    MovieScene scene(10.0f);
    scene.layer->SetSourceImage(movie.c_str());
    ASSERT_EQ(scene.layer->MovieFrameCount(), 10);
    const struct {
        const char* name;
        bool loop, reverse, persistLast, restartKey;
        int offset, frame;
        bool (*fits)(int);
    } kCases[] = {
        {"past the end", false, false, true, false, 5, INT_MAX, [](int d) { return d == 9; }},
        {"restarted, past the end", false, false, true, true, 5, INT_MAX, [](int d) { return d == 9; }},
        {"reversed, before the start", false, true, true, false, -5, INT_MIN + 2, [](int d) { return d == 9; }},
        {"reversed loop, before the start", true, true, false, false, -5, INT_MIN + 2,
         [](int d) { return d >= 10; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        scene.layer->fMovieLooping = c.loop;
        scene.layer->fReverseMovie = c.reverse;
        scene.layer->fPersistLastFrame = c.persistLast;
        if (c.restartKey)
            scene.layer->fJumpToFrame.SetValue(-20, 0.0f);
        scene.layer->SetTimingOffset(c.offset);
        const int d = scene.FrameAt(c.frame);
        EXPECT_TRUE(c.fits(d)) << "movie frame " << d;
    }
}

TEST(ImageLayerMovie, DurationsAndSoundTiming)
{
    ScratchFolder folder;
    const std::string silent = MakeMovie(folder, "hundred.mp4", 100, 25);
    const std::string loud = MakeMovie(folder, "loud.mp4", 100, 25, 5.1);
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(silent.c_str());
    ASSERT_EQ(scene.layer->MovieFrameCount(), 100);
    EXPECT_EQ(scene.layer->LayerDuration(), 96);
    scene.layer->SetMovieFps(50.0f);
    EXPECT_EQ(scene.layer->LayerDuration(), 48);
    scene.layer->fMovieLooping = true;
    EXPECT_EQ(scene.layer->LayerDuration(), -1);

    MovieScene sound(24.0f);
    sound.layer->SetSourceImage(loud.c_str());
    ASSERT_NE(sound.layer->Extractor(), nullptr);
    EXPECT_STREQ(sound.layer->AudioFile().Buffer(), loud.c_str());
    const double seconds = static_cast<double>(sound.layer->Extractor()->fFrames) / sound.layer->Extractor()->fSampleRate;
    EXPECT_NEAR(seconds, 5.1, 0.05);
    EXPECT_EQ(sound.layer->LayerDuration(), std::max(96, static_cast<int>(seconds * 24) + 1));

    // A looping movie of 10 frames plays its sound from the start again every 10 frames.
    const std::string ten = MakeMovie(folder, "ten.mp4", 10, 24);
    MovieScene looping(24.0f);
    looping.layer->SetSourceImage(ten.c_str());
    looping.layer->fMovieLooping = true;
    EXPECT_FLOAT_EQ(looping.layer->FrameToAudioTime(23, 1.0f / 24.0f), 3.0f / 24.0f);
}

namespace {
int gSoundDecodes = 0;
}  // namespace

// A copy (a recovery save's or a render's, made on the window's thread) takes the
// sound the layer holds, turned as it is, instead of decoding the file again.
TEST(ImageLayerMovie, ACopyTakesTheSoundHeldWithoutDecodingIt)
{
    ScratchFolder folder;
    const std::string loud = MakeMovie(folder, "loud.mp4", 10, 25, 2.0);
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        MovieScene scene(24.0f);
        scene.layer->SetSourceImage(loud.c_str());
        scene.layer->SetReverseMovie(reversed);
        const PF_AudioExtractor* held = scene.layer->Extractor();
        ASSERT_NE(held, nullptr);
        gSoundDecodes = 0;
        const PF_AudioExtractor::DecodeObserver previous =
            PF_AudioExtractor::SetDecodeObserver([](const char*) { ++gSoundDecodes; });
        const std::unique_ptr<ZavoLayer> copy(scene.layer->Clone());
        PF_AudioExtractor::SetDecodeObserver(previous);
        EXPECT_EQ(gSoundDecodes, 0);
        const PF_AudioExtractor* taken = static_cast<ImageLayer*>(copy.get())->Extractor();
        ASSERT_NE(taken, nullptr);
        ASSERT_EQ(taken->fSampleCount, held->fSampleCount);
        EXPECT_NE(taken->fSamples, held->fSamples);
        EXPECT_TRUE(std::equal(taken->fSamples, taken->fSamples + taken->fSampleCount, held->fSamples));
    }
}

// A movie's sound goes with the movie; a sound the layer was given on its own
// stays whatever picture the layer shows.
TEST(ImageLayerMovie, APictureInPlaceOfAMovieDoesNotPlayItsSound)
{
    ScratchFolder folder;
    const std::string loud = MakeMovie(folder, "loud.mp4", 10, 24, 1.0);
    const std::string picture = WritePicture(folder, "still.png", 8, 8);
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(loud.c_str());
    ASSERT_NE(scene.layer->Extractor(), nullptr);
    scene.layer->SetSourceImage(picture.c_str());
    EXPECT_EQ(scene.layer->Extractor(), nullptr);
    EXPECT_STREQ(scene.layer->AudioFile().Buffer(), "");
    EXPECT_EQ(scene.layer->LayerDuration(), -1);

    scene.layer->SetAudioFile(loud.c_str(), false, false, nullptr);
    scene.layer->SetSourceImage(WritePicture(folder, "other.png", 8, 8).c_str());
    EXPECT_NE(scene.layer->Extractor(), nullptr);
    EXPECT_STREQ(scene.layer->AudioFile().Buffer(), loud.c_str());
}

TEST(ImageLayerMovie, SequenceFramesAndADeletedFile)
{
    ScratchFolder folder;
    std::vector<std::string> files;
    const std::string joined = MakeSequence(folder, 4, files);
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(joined.c_str());
    ASSERT_TRUE(scene.layer->IsImageSequenceLayer());
    ASSERT_TRUE(scene.layer->fIsMovie);
    EXPECT_EQ(scene.layer->LayerDuration(), 4);
    const auto red = [&] { return (PixelAt(*scene.layer->Image(), 0, 0) >> 8) & 255; };
    scene.FrameAt(2);
    EXPECT_EQ(red(), 40u);
    EXPECT_FALSE(scene.layer->IsMissingMedia());

    // The file of frame 3 goes away during playback: the frame before stays shown.
    std::filesystem::remove(files[2]);
    EXPECT_NO_THROW(scene.FrameAt(3));
    EXPECT_EQ(red(), 40u);
    EXPECT_TRUE(scene.layer->IsMissingMedia());
    RenderTarget target(32, 32);
    ASSERT_TRUE(target.ready);
    scene.layer->fLoadedMovieFrame = ImageLayer::kNoMovieFrame;
    EXPECT_NO_THROW(target.Render(scene));
    scene.FrameAt(4);
    EXPECT_EQ(red(), 120u);
}

// A layer that refers to a movie or a sequence shows the still that its
// source shows instead, not the frames it had opened.
TEST(ImageLayerMovie, AReferenceFollowsItsSourceFromFramesToAStill)
{
    ScratchFolder folder;
    std::vector<std::string> files;
    const std::string movie = MakeMovie(folder, "clip.mp4", 10, 24);
    const std::string sequence = MakeSequence(folder, 3, files);
    const std::string still = WritePicture(folder, "still.png", 24, 12);
    for (const std::string& frames : {movie, sequence}) {
        SCOPED_TRACE(frames);
        MovieScene scene(24.0f);
        auto* reference = new ImageLayer;
        scene.doc.AddLayer(reference);
        scene.layer->SetSourceImage(frames.c_str());
        reference->SetSourceImage(frames.c_str());
        ASSERT_TRUE(reference->fIsMovie);
        ZavoLayerRef ref;
        ref.fSameDoc = true;
        ref.fLayerUUID = scene.layer->UUID();
        reference->SetLayerRefInfoSilent(ref);

        scene.layer->SetSourceImage(still.c_str());
        reference->UpdateReferencedLayer(nullptr);
        reference->LoadImage(32, &scene.doc);
        EXPECT_FALSE(reference->fIsMovie);
        EXPECT_FALSE(reference->IsImageSequenceLayer());
        EXPECT_EQ(reference->PixelWidth(), 24);
        EXPECT_EQ(reference->PixelHeight(), 12);
    }
}

// A reference that played its source's movie, sound and all, stops playing
// that sound once the source shows a picture instead.
TEST(ImageLayerMovie, AReferenceFollowingItsSourceToAStillDropsTheMoviesSound)
{
    ScratchFolder folder;
    const std::string loud = MakeMovie(folder, "loud.mp4", 10, 24, 1.0);
    const std::string still = WritePicture(folder, "still.png", 8, 8);
    MovieScene scene(24.0f);
    auto* reference = new ImageLayer;
    scene.doc.AddLayer(reference);
    scene.layer->SetSourceImage(loud.c_str());
    ZavoLayerRef ref;
    ref.fSameDoc = true;
    ref.fLayerUUID = scene.layer->UUID();
    reference->SetLayerRefInfoSilent(ref);
    DrawAsTheCanvas(scene, reference);
    ASSERT_NE(reference->Extractor(), nullptr);

    scene.layer->SetSourceImage(still.c_str());
    DrawAsTheCanvas(scene, reference);
    EXPECT_EQ(reference->Extractor(), nullptr);
    EXPECT_STREQ(reference->AudioFile().Buffer(), "");
}

// A reference following its source to another movie takes the sound the
// source decoded instead of decoding it again while the canvas draws.
TEST(ImageLayerMovie, AReferenceFollowingItsSourceToAMovieTakesTheSoundHeld)
{
    ScratchFolder folder;
    const std::string first = MakeMovie(folder, "first.mp4", 10, 24, 1.0);
    const std::string second = MakeMovie(folder, "second.mp4", 10, 24, 2.0);
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        MovieScene scene(24.0f);
        auto* reference = new ImageLayer;
        scene.doc.AddLayer(reference);
        scene.layer->SetSourceImage(first.c_str());
        scene.layer->SetReverseMovie(reversed);
        reference->SetReverseMovie(reversed);
        ZavoLayerRef ref;
        ref.fSameDoc = true;
        ref.fLayerUUID = scene.layer->UUID();
        reference->SetLayerRefInfoSilent(ref);
        scene.layer->SetSourceImage(second.c_str());
        const PF_AudioExtractor* held = scene.layer->Extractor();
        ASSERT_NE(held, nullptr);

        gSoundDecodes = 0;
        const PF_AudioExtractor::DecodeObserver previous =
            PF_AudioExtractor::SetDecodeObserver([](const char*) { ++gSoundDecodes; });
        DrawAsTheCanvas(scene, reference);
        PF_AudioExtractor::SetDecodeObserver(previous);
        EXPECT_EQ(gSoundDecodes, 0);
        const PF_AudioExtractor* taken = reference->Extractor();
        ASSERT_NE(taken, nullptr);
        EXPECT_STREQ(reference->AudioFile().Buffer(), second.c_str());
        ASSERT_EQ(taken->fSampleCount, held->fSampleCount);
        EXPECT_TRUE(std::equal(taken->fSamples, taken->fSamples + taken->fSampleCount, held->fSamples));
    }
}

// While the layer settings dialog previews the toon effect, each frame is
// drawn as a toon of its own, not of the frame the preview began on.
TEST(ImageLayerMovie, AToonPreviewFollowsTheFrames)
{
    ScratchFolder folder;
    std::vector<std::string> files;
    const std::string joined = MakeSequence(folder, 4, files);
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(joined.c_str());
    scene.layer->SetToonEffect(true, 216, 220, 96, 32, 60, 0, 6);
    ASSERT_EQ(scene.layer->LoadImage(32, &scene.doc), 0);
    std::vector<uint32_t> drawn;
    for (int frame = 1; frame <= 4; ++frame) {
        scene.FrameAt(frame);
        ASSERT_NE(scene.layer->Image()->fPixels, nullptr);
        drawn.push_back(PixelAt(*scene.layer->Image(), 4, 4));
    }
    ASSERT_NE(drawn[0], drawn[3]);
    scene.layer->fToonPreview = true;  // as the dialog begins one
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        scene.FrameAt(frame);
        EXPECT_EQ(PixelAt(*scene.layer->Image(), 4, 4), drawn[static_cast<size_t>(frame - 1)]);
    }
    scene.layer->EndToonPreview();
}

// At the highest document rate a sequence played at the lowest rate lasts
// past the int range of frames: its length is held at the range's end, and a
// frame far on still finds a picture of the sequence.
TEST(ImageLayerMovie, ASequenceLastingPastTheIntRangeIsHeldAtItsEnd)
{
    ScratchFolder folder;
    std::vector<std::string> files;
    const std::string joined = MakeSequence(folder, 4, files);
    MovieScene scene(ZavoDocLimits::kHighestFps);
    scene.layer->SetSourceImage(joined.c_str());
    ASSERT_TRUE(scene.layer->IsImageSequenceLayer());
    scene.layer->SetMovieFps(1e-30f);
    EXPECT_EQ(scene.layer->MovieFps(), ImageLayer::kLowestMovieFps);
    EXPECT_EQ(scene.layer->LayerDuration(), INT_MAX);
    scene.layer->SetMovieFps(1e30f);
    EXPECT_EQ(scene.layer->MovieFps(), ZavoDocLimits::kHighestFps);
    scene.doc.SetFps(ImageLayer::kLowestMovieFps);
    scene.layer->fMovieLooping = true;
    const int shown = scene.FrameAt(2000000000);
    EXPECT_GE(shown, 0);
    EXPECT_LT(shown, 4);
}

// A movie's sound that lasts more document frames than an int counts (4000
// seconds at a million frames a second) holds the movie's length at the end
// of the range, as a sound layer's is, instead of falling back to the frames.
TEST(ImageLayerMovie, ASoundLastingPastTheIntRangeIsHeldAtItsEnd)
{
    if (!RunCommand("sox --version"))
        GTEST_SKIP() << "sox missing";
    ScratchFolder folder;
    const std::string movie = MakeMovie(folder, "ten.mp4", 10, 10);
    const std::string slow = folder.File("slow.wav");
    ASSERT_TRUE(RunCommand("sox -n -r 1 -c 1 '" + slow + "' synth 4000 square 0.1 vol 0.5"));
    MovieScene scene(ZavoDocLimits::kHighestFps);
    scene.layer->SetSourceImage(movie.c_str());
    EXPECT_EQ(scene.layer->LayerDuration(), 1000000);
    ASSERT_EQ(scene.layer->SetAudioFile(slow.c_str(), false, false, nullptr), 0);
    EXPECT_EQ(scene.layer->LayerDuration(), INT_MAX);
}

// A movie stored premultiplied is shown with straight alpha: each colour is
// divided by its alpha, rounded, and held at 255; opaque and fully transparent
// pixels stay as they were read.
TEST(ImageLayerMovie, PremultipliedFramesAreShownWithStraightAlpha)
{
    ScratchFolder folder;
    const rgb_color pixels[] = {
        {64, 32, 0, 128},    // red 128, green 64, blue 0
        {200, 10, 99, 100},  // red beyond its alpha: 255
        {90, 60, 30, 255},   // opaque
        {0, 0, 0, 0},        // transparent
        {1, 2, 3, 3},        // 85, 170, 255
    };
    const int count = static_cast<int>(std::size(pixels));
    std::string joined;
    for (int frame = 0; frame < 2; ++frame) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(count, 1, 32), 0);
        for (int x = 0; x < count; ++x)
            reinterpret_cast<uint32_t*>(image.fPixels)[x] = PF_image::PixelValue32(pixels[x]);
        const std::string path = folder.File("p" + std::to_string(frame) + ".png");
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        joined += (frame ? "|" : "") + path;
    }
    std::vector<uint32_t> read[2];
    for (const bool premultiplied : {false, true}) {
        MovieScene scene(24.0f);
        scene.layer->SetSourceImage(joined.c_str());
        scene.layer->fPremultipliedMovie = premultiplied;
        ASSERT_EQ(scene.FrameAt(2), 1);
        for (int x = 0; x < count; ++x)
            read[premultiplied].push_back(PixelAt(*scene.layer->Image(), x, 0));
    }
    for (int x = 0; x < count; ++x) {
        SCOPED_TRACE(x);
        const uint32_t plain = read[0][static_cast<size_t>(x)], shown = read[1][static_cast<size_t>(x)];
        const uint32_t a = plain & 255;
        ASSERT_EQ(shown & 255, a);
        for (int shift = 8; shift <= 24; shift += 8) {
            const uint32_t c = (plain >> shift) & 255;
            const uint32_t want = a == 0 || a == 255 ? c : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
            EXPECT_EQ((shown >> shift) & 255, want) << "channel at bit " << shift;
        }
    }
    EXPECT_EQ((read[1][0] >> 8) & 255, 128u) << "red 64 at alpha 128";
    EXPECT_EQ((read[1][1] >> 8) & 255, 255u);
}

// While the document plays slower than half its rate, each frame draws the
// warp mesh two cells a side coarser, down to 4; it never grows back during
// playback, and is 20 again once playback stops.
TEST(ImageLayerMovie, TheWarpMeshCoarsensWhilePlaybackIsSlow)
{
    ScratchFolder folder;
    std::vector<std::string> files;
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(MakeSequence(folder, 1, files).c_str());
    scene.layer->fWarpMeshActive = true;
    scene.doc.fPlaying = true;
    const auto divisionsAt = [&](int frame, float measured) {
        scene.doc.fPlaybackFps = measured;
        scene.doc.SetCurFrame(frame, false, kMuteHonoured);
        return scene.layer->fWarpMeshDivisions;
    };
    std::vector<int> shown;
    for (int frame = 1; frame <= 10; ++frame)
        shown.push_back(divisionsAt(frame, 11.9f));
    EXPECT_EQ(shown, (std::vector<int>{18, 16, 14, 12, 10, 8, 6, 4, 4, 4}));
    EXPECT_EQ(divisionsAt(11, 23.0f), 4) << "a faster frame keeps the coarse mesh";
    EXPECT_EQ(divisionsAt(12, -1.0f), 4) << "no rate measured yet";
    scene.doc.fPlaying = false;
    EXPECT_EQ(divisionsAt(13, 1.0f), 20);
    EXPECT_EQ(scene.layer->WarpMesh().size(), 21u * 21u);
    // A mesh of under 4 cells starts again from 20.
    scene.layer->GenerateWarpMesh(2);
    scene.doc.fPlaying = true;
    EXPECT_EQ(divisionsAt(14, 12.0f), 20) << "at exactly half the rate";
    scene.layer->GenerateWarpMesh(2);
    EXPECT_EQ(divisionsAt(15, 1.0f), 18);
    scene.doc.fPlaying = false;
}

// Past the movie's end, or before the layer's start (a timing offset of -5,
// also at document frame 0), nothing is drawn and the drawing context's
// matrices are given back; within the movie, and at frame 0 without an
// offset, its frame is drawn.
TEST(ImageLayerMovie, MovieFramePastTheEndRendersNothing)
{
    ScratchFolder folder;
    const std::string movie = MakeMovie(folder, "three.mp4", 3, 24);
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(movie.c_str());
    const struct {
        int docFrame, offset;
        bool draws;
    } cases[] = {{10, 0, false}, {3, -5, false}, {0, -5, false}, {2, 0, true}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.docFrame << ", offset " << c.offset);
        scene.layer->SetTimingOffset(c.offset);
        scene.doc.SetCurFrame(c.docFrame, false, kMuteHonoured);
        RenderTarget target(40, 30);
        ASSERT_TRUE(target.ready);
        const int depth = target.g.fMatrixIndex;
        target.Render(scene);
        EXPECT_EQ(target.g.fMatrixIndex, depth);
        int drawn = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                drawn += PixelAt(target.frame, x, y) != 0u;
        if (c.draws)
            EXPECT_NE(PixelAt(target.frame, 20, 15), 0u);
        else
            EXPECT_EQ(drawn, 0);
    }
}

// The SVG of a frame shows the movie as the render does: the frame of the
// document's time, also once the picture was let go, and nothing before the
// movie's start or past its end. librsvg draws each document over white.
TEST(ImageLayerMovie, SVGShowsTheFrameTheRenderShows)
{
    if (!RunCommand("command -v rsvg-convert && command -v convert"))
        GTEST_SKIP() << "rsvg-convert or ImageMagick is not installed";
    ScratchFolder folder;
    std::vector<std::string> files;
    MovieScene scene(24.0f);
    scene.doc.fWidth = 40;
    scene.doc.fHeight = 30;
    scene.layer->SetSourceImage(MakeSequence(folder, 3, files).c_str());
    const std::string svg = folder.File("frame.svg"), colour = folder.File("colour.txt");
    const struct {
        int docFrame, offset;
        bool unloaded;
        const char* centre;
    } cases[] = {
        {2, 0, false, "40,10,20"}, {3, 0, true, "80,10,20"}, {10, 0, false, "255,255,255"},
        {3, -5, false, "255,255,255"}, {0, 0, false, "0,10,20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.docFrame << ", offset " << c.offset);
        scene.layer->SetTimingOffset(c.offset);
        scene.doc.SetCurFrame(c.docFrame, false, kMuteHonoured);
        if (c.unloaded)
            scene.layer->UnloadImage();
        PF_MemStream stream;
        stream.OpenWrite(4096);
        PF_Message options;
        scene.doc.Export(&stream, ET_SVG, &options);
        EXPECT_FALSE(options.HasKey(ImageLayer::kPictureErrorKey));
        {
            std::ofstream out(svg, std::ios::binary);
            out.write(stream.Data(), static_cast<std::streamsize>(stream.FileSize()));
        }
        ASSERT_TRUE(RunCommand("rsvg-convert -b white '" + svg + "' | convert png:- -format "
                               "'%[fx:int(255*p{20,15}.r+0.5)],%[fx:int(255*p{20,15}.g+0.5)],"
                               "%[fx:int(255*p{20,15}.b+0.5)]' 'info:" + colour + "'"));
        std::string centre;
        std::getline(std::ifstream(colour) >> std::ws, centre);
        EXPECT_EQ(centre, c.centre);
    }
}

// ---- Motion tracking ------------------------------------------------------------------------

namespace {

// Frames of a textured background with a bright 7 x 7 square whose centre is at
// `centres[i]` in frame i.
std::string MakeTrackingSequence(const ScratchFolder& folder, const std::vector<PF_Point>& centres)
{
    std::string joined;
    for (size_t i = 0; i < centres.size(); ++i) {
        PF_BaseImage image;
        EXPECT_EQ(image.Initialize(64, 64, 32), 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool square = std::abs(x - centres[i].x) <= 3 && std::abs(y - centres[i].y) <= 3;
                const uint8_t texture = static_cast<uint8_t>(((x * 13) ^ (y * 7)) & 63);
                const uint8_t c = square ? 250 : texture;
                reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x] =
                    PF_image::PixelValue32(rgb_color{c, c, c, 255});
            }
        const std::string path = folder.File("t" + std::to_string(100 + i) + ".png");
        EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        joined += (i ? "|" : "") + path;
    }
    return joined;
}

}  // namespace

TEST(ImageLayerMovie, TrackingFollowsAMovingTargetAndLosesAJump)
{
    ScratchFolder folder;
    std::vector<PF_Point> centres;
    for (int i = 0; i < 8; ++i)
        centres.emplace_back(20 + 2 * i, 30 + i);
    // A jump within the search square but more than five times the last step.
    centres.emplace_back(centres.back().x + 12, centres.back().y - 12);
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(MakeTrackingSequence(folder, centres).c_str());
    scene.FrameAt(1);
    EXPECT_FALSE(scene.layer->DependsOnEarlierFrames());
    TrackingPoint* point = scene.layer->AddTrackingPoint(PF_Vector2(static_cast<float>(centres[0].x), static_cast<float>(centres[0].y)), 1);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(scene.layer->DependsOnEarlierFrames()) << "a frame jumped over would stop the tracking";
    EXPECT_EQ(point->fLastFrame, static_cast<int>(centres.size())) << "tracking ends with the movie";
    for (int frame = 2; frame <= 8; ++frame) {
        scene.FrameAt(frame);
        const PF_Vector2 at = point->fAnimPos.GetValue(frame);
        EXPECT_LE(std::fabs(at.x - static_cast<float>(centres[frame - 1].x)), 1.0f) << frame;
        EXPECT_LE(std::fabs(at.y - static_cast<float>(centres[frame - 1].y)), 1.0f) << frame;
        EXPECT_FALSE(point->fLost) << frame;
    }
    scene.FrameAt(9);
    EXPECT_TRUE(point->fLost);
    EXPECT_EQ(point->fLastTrackedFrame, 8);
    EXPECT_FALSE(scene.layer->DependsOnEarlierFrames()) << "a lost point waits for a restart";
    scene.layer->StartTracking(point);
    EXPECT_TRUE(scene.layer->DependsOnEarlierFrames());
    EXPECT_EQ(point->fLastFrame, point->StartFrame() + TrackingPoint::kUnlimitedFrames) << "restarted past the movie's end";
}

namespace {

std::vector<std::string>& TrackingReports()
{
    static std::vector<std::string> lines;
    return lines;
}

void CollectTrackingReport(const char* text)
{
    TrackingReports().emplace_back(text);
}

}  // namespace

// One frame's searches compare at most 2^28 pixel pairs: a search past that
// on its own, or the searches after the bound is spent, lose their points
// with a line each. 906 default searches (radii 8 and 16) fit.
TEST(ImageLayerMovie, TrackingComparesABoundedNumberOfPixelPairsAFrame)
{
    ScratchFolder folder;
    const std::string sequence = MakeTrackingSequence(folder, {{20, 20}, {22, 21}, {24, 22}});
    const std::string lostLine = " of picture t100.png lost at frame 2: the searches would compare more than "
                                 "268435456 pixel pairs in one frame";
    const struct {
        const char* name;
        int points, compareRadius, searchRadius;
        std::vector<std::string> reports;
    } kCases[] = {
        {"default searches up to the bound", 906, 8, 16, {}},
        {"default searches past the bound", 907, 8, 16, {"Tracking point TrackPoint 907" + lostLine}},
        {"one search past the bound", 1, 511, 511, {"Tracking point TrackPoint 1" + lostLine}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MovieScene scene(24.0f);
        scene.layer->SetSourceImage(sequence.c_str());
        scene.FrameAt(1);
        for (int i = 0; i < c.points; ++i) {
            TrackingPoint* point = scene.layer->AddTrackingPoint(PF_Vector2(20.0f, 20.0f), 1);
            ASSERT_NE(point, nullptr);
            point->fCompareRadius = c.compareRadius;
            point->fSearchRadius = c.searchRadius;
        }
        TrackingReports().clear();
        const ZavoConsole::ErrorSink previous = ZavoConsole::SetErrorSink(&CollectTrackingReport);
        scene.FrameAt(2);
        ZavoConsole::SetErrorSink(previous);
        EXPECT_EQ(TrackingReports(), c.reports);
        const int last = c.points - 1;
        EXPECT_EQ(scene.layer->GetTrackingPoint(last)->fLost, !c.reports.empty());
        EXPECT_EQ(scene.layer->GetTrackingPoint(last)->fLastTrackedFrame, c.reports.empty() ? 2 : 1);
        if (last > 0) {
            EXPECT_FALSE(scene.layer->GetTrackingPoint(last - 1)->fLost);
        }
    }
}

// A particle layer evaluates its template at each particle's time within one
// document frame: those searches share the document frame's bound. 302 default
// searches compare 89,459,950 pixel pairs: three rounds fit, a fourth does not.
TEST(ImageLayerMovie, TemplateEvaluationsWithinOneDocumentFrameShareItsTrackingBound)
{
    ScratchFolder folder;
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(
        MakeTrackingSequence(folder, {{20, 20}, {21, 20}, {22, 20}, {23, 20}, {24, 20}, {25, 20}}).c_str());
    scene.FrameAt(1);
    constexpr int kPoints = 302;
    for (int i = 0; i < kPoints; ++i)
        ASSERT_NE(scene.layer->AddTrackingPoint(PF_Vector2(20.0f, 20.0f), 1), nullptr);
    const auto lost = [&] {
        int count = 0;
        for (int i = 0; i < kPoints; ++i)
            count += scene.layer->GetTrackingPoint(i)->fLost;
        return count;
    };
    TrackingReports().clear();
    const ZavoConsole::ErrorSink previous = ZavoConsole::SetErrorSink(&CollectTrackingReport);
    scene.FrameAt(2);
    for (int particleTime : {3, 4}) {
        scene.layer->SetCurFrame(particleTime, false, kMuteHonoured);
        EXPECT_EQ(lost(), 0) << particleTime;
    }
    scene.layer->SetCurFrame(5, false, kMuteHonoured);
    EXPECT_EQ(lost(), kPoints);
    EXPECT_EQ(TrackingReports().size(), size_t{kPoints});
    // The next document frame has a bound of its own.
    for (int i = 0; i < kPoints; ++i)
        scene.layer->StartTracking(scene.layer->GetTrackingPoint(i));
    scene.FrameAt(6);
    ZavoConsole::SetErrorSink(previous);
    EXPECT_EQ(lost(), 0);
    EXPECT_EQ(scene.layer->GetTrackingPoint(kPoints - 1)->fLastTrackedFrame, 6);
    EXPECT_EQ(TrackingReports().size(), size_t{kPoints});
}

// A script may key a tracked position anywhere: the step takes the key as a
// pixel far outside the picture, and the point is lost there.
// Tracking compares the colours of 32-bit frames: while a lower-depth canvas
// has the frames read at 16 bits, a point waits, and it goes on from where it
// stood once they are read at 32 bits again.
TEST(ImageLayerMovie, TrackingWaitsWhileFramesAreReadAtSixteenBits)
{
    ScratchFolder folder;
    std::vector<PF_Point> centres;
    for (int i = 0; i < 4; ++i)
        centres.emplace_back(20 + 2 * i, 30 + i);
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(MakeTrackingSequence(folder, centres).c_str());
    scene.FrameAt(1);
    TrackingPoint* point = scene.layer->AddTrackingPoint(PF_Vector2(static_cast<float>(centres[0].x), static_cast<float>(centres[0].y)), 1);
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(scene.layer->LoadImage(16, &scene.doc), 0);
    scene.FrameAt(2);
    ASSERT_EQ(scene.layer->Image()->fDepth, 16);
    EXPECT_EQ(point->fLastTrackedFrame, 1);
    EXPECT_FALSE(point->fAnimPos.EditedChannel()->HasKey(2));
    ASSERT_EQ(scene.layer->LoadImage(32, &scene.doc), 0);
    scene.FrameAt(1);
    scene.FrameAt(2);
    EXPECT_EQ(point->fLastTrackedFrame, 2);
    const PF_Vector2 at = point->fAnimPos.GetValue(2);
    EXPECT_LE(std::fabs(at.x - static_cast<float>(centres[1].x)), 1.0f);
    EXPECT_LE(std::fabs(at.y - static_cast<float>(centres[1].y)), 1.0f);
}

// A canvas of fewer bits a pixel has a movie's frames read in its own pixels:
// they came as 32-bit ones, running past the end of the layer's picture.
TEST(ImageLayerMovie, FramesReadAtSixteenBitsShowTheMoviesColours)
{
    ScratchFolder folder;
    const std::string movie = MakeMovie(folder, "ten.mp4", 10, 10);
    MovieScene scene(10.0f);
    scene.layer->SetSourceImage(movie.c_str());
    scene.FrameAt(3);
    const PF_image* image = scene.layer->Image();
    ASSERT_EQ(image->fDepth, 32);
    std::vector<rgb_color> full;
    for (int y = 0; y < image->fHeight; ++y) {
        for (int x = 0; x < image->fWidth; ++x) {
            rgb_color colour{};
            ASSERT_TRUE(image->ReadColor(x, y, &colour));
            full.push_back(colour);
        }
    }
    scene.FrameAt(0);
    ASSERT_EQ(scene.layer->LoadImage(16, &scene.doc), 0);
    scene.FrameAt(3);
    image = scene.layer->Image();
    ASSERT_EQ(image->fDepth, 16);
    int largest = 0;
    for (int y = 0; y < image->fHeight; ++y) {
        for (int x = 0; x < image->fWidth; ++x) {
            rgb_color colour{};
            ASSERT_TRUE(image->ReadColor(x, y, &colour));
            const rgb_color& wanted = full[size_t(y * image->fWidth + x)];
            for (auto channel : {&rgb_color::r, &rgb_color::g, &rgb_color::b})
                largest = std::max(largest, std::abs(int(colour.*channel) - int(wanted.*channel)));
        }
    }
    EXPECT_LE(largest, 12);  // five or six bits a channel, dithered
}

TEST(ImageLayerMovie, AKeyFarOffThePictureLosesTheTrack)
{
    ScratchFolder folder;
    const float kNaN = std::nanf("");
    for (const PF_Vector2 far : {PF_Vector2(1e30f, 3.0f), PF_Vector2(3.0f, -1e30f), PF_Vector2(kNaN, 3.0f)}) {
        SCOPED_TRACE(testing::Message() << far.x << ", " << far.y);
        MovieScene scene(24.0f);
        scene.layer->SetSourceImage(MakeTrackingSequence(folder, {{20, 20}, {20, 20}, {20, 20}}).c_str());
        scene.FrameAt(1);
        TrackingPoint* point = scene.layer->AddTrackingPoint(PF_Vector2(20.0f, 20.0f), 1);
        ASSERT_NE(point, nullptr);
        point->fAnimPos.SetValue(2, far);
        scene.FrameAt(2);
        EXPECT_TRUE(point->fLost);
        EXPECT_EQ(point->fLastTrackedFrame, 2);
        EXPECT_GT(std::max(std::abs(point->fCurrentPoint.x), std::abs(point->fCurrentPoint.y)), 1000000);
    }
}

// Frames of a sequence that are no pictures (a pipe nobody writes to, a folder,
// a file cut short) neither stop playback nor wait: the picture before stays
// shown, a point tracked across them goes on without a crash, and the next
// good frame shows again.
TEST(ImageLayerMovie, SequenceFramesThatAreNoPicturesKeepThePictureBefore)
{
    ScratchFolder folder;
    std::vector<std::string> files;
    std::string joined = MakeSequence(folder, 3, files);
    const std::string pipe = folder.File("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string directory = folder.File("folder.png");
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    const std::string cut = folder.File("cut.png");
    std::filesystem::copy_file(files[1], cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    joined = files[0] + "|" + files[1] + "|" + pipe + "|" + directory + "|" + cut + "|" + files[2];
    MovieScene scene(24.0f);
    scene.layer->SetSourceImage(joined.c_str());
    scene.FrameAt(1);
    TrackingPoint* point = scene.layer->AddTrackingPoint(PF_Vector2(4, 4), 1);
    ASSERT_NE(point, nullptr);
    scene.layer->fWarpMeshActive = true;
    XGraphics g;
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(16, 16, 32), 0);
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    const auto red = [&] { return (PixelAt(*scene.layer->Image(), 0, 0) >> 8) & 255; };
    const unsigned shown[] = {40, 40, 40, 40, 80};
    for (int frame = 2; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        scene.FrameAt(frame);
        for (const ZavoLayerDrawMode m : {1, kOverlayMode}) {
            ZavoLayerDrawMode mode = m;
            ZavoDrawStatus status = 0;
            scene.layer->DrawMe(&scene.doc, &g, &target, &mode, scene.layer, &status, nullptr);
        }
        EXPECT_EQ(red(), shown[frame - 2]);
        EXPECT_EQ(scene.layer->WarpMesh().size(), 21u * 21u);
    }
    EXPECT_TRUE(scene.layer->IsMissingMedia());
}

// An undo gives the layer back the source it showed: the sequence opened for
// the source undone must not go on showing its frames in place of that one.
TEST(ImageLayerMovie, AnUndoneSourceShowsItsOwnPicture)
{
    ScratchFolder folder;
    std::vector<std::string> files;
    const std::string sequence = MakeSequence(folder, 3, files);
    PF_BaseImage green;
    ASSERT_EQ(green.Initialize(8, 8, 32), 0);
    PF_ImageOps::Clear(&green, rgb_color{0, 200, 0, 255});
    const std::string still = folder.File("still.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(still.c_str(), &green), 0);
    const std::string greens = still + "|" + still + "|" + still;
    struct Case {
        std::string shown, replacement;
        uint32_t green;  // of the picture shown again, at frame 2
    };
    const Case cases[] = {{still, sequence, 200u}, {sequence, greens, 10u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + " replaced by " + c.replacement);
        MovieScene scene(24.0f);
        scene.layer->SetSourceImage(c.shown.c_str());
        scene.doc.PrepUndo("Source", scene.layer, false);
        scene.layer->SetSourceImage(c.replacement.c_str());
        scene.FrameAt(1);
        scene.doc.Undo();
        auto* layer = static_cast<ImageLayer*>(scene.doc.Layer(0));
        ASSERT_EQ(layer->LoadImage(32, &scene.doc), 0);
        scene.FrameAt(2);
        const PF_BaseImage* shown = layer->Image();
        ASSERT_TRUE(shown && shown->fPixels);
        EXPECT_EQ((PixelAt(*shown, 0, 0) >> 16) & 255, c.green);
    }
}
