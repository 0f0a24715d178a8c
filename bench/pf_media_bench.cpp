// Media input and output beside FFmpeg's libraries and plain image loading:
// reading 600 frames of a 1080p H.264 clip in order against a decode-and-convert
// loop, writing 300 1080p frames with the "MP4 (MPEG4-AAC)" preset against a plain
// MPEG-4 encode, and eight threads loading 4096 x 4096 pictures through the image
// cache against image loading alone. Prints ours / reference time for each.
#include <benchmark/benchmark.h>

#include "benchprocess.h"
#include "benchratio.h"
#include "ffmpegwriter.h"
#include "pf_baseimage.h"
#include "pf_cachedimage.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "pf_moviereader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kReadFrames = 600, kWriteFrames = 300, kThreads = 8, kPictureSide = 4096;

std::string Scratch(const std::string& name)
{
    return BenchScratchFile("pf_media_bench", name);
}

// 600 frames of 1080p H.264, one key frame every 250 frames, made once.
const std::string& Clip()
{
    static const std::string path = [] {
        const std::string clip = Scratch("clip.mp4");
        // A clip left by an earlier run is reused, so a change to the arguments below takes effect
        // only once the old file is deleted.
        if (!std::filesystem::exists(clip))
            RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
                 std::to_string(kReadFrames), "-c:v", "libx264", "-g", "250", "-bf", "3", "-pix_fmt", "yuv420p", clip});
        return clip;
    }();
    return path;
}

void BM_MovieReaderInOrder(benchmark::State& state)
{
    PF_BaseImage frame;
    (void)frame.Initialize(kWidth, kHeight, 32);
    for (auto _ : state) {
        // A new reader per iteration puts opening and closing inside the timing, as the reference
        // loop does with its own setup and teardown. The target frame is allocated once, outside
        // it.
        PF_MovieReader reader;
        if (!reader.Open(Clip().c_str())) {
            state.SkipWithError("no clip");
            return;
        }
        for (int i = 0; i < kReadFrames; ++i)
            reader.ReadFrame(i, &frame, false);
        benchmark::DoNotOptimize(frame.fPixels[0]);
    }
}

void BM_ReferenceDecodeLoop(benchmark::State& state)
{
    PF_BaseImage frame;
    (void)frame.Initialize(kWidth, kHeight, 32);
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, Clip().c_str(), nullptr, nullptr) < 0) {
            state.SkipWithError("no clip");
            return;
        }
        // Reads some packets to fill in stream details that the file header may lack, before a
        // stream is chosen.
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* decoded = av_frame_alloc();
        // Stays null until the first frame arrives, because the source pixel format is taken from
        // the decoded frame. sws_getCachedContext then returns the same context as long as the
        // parameters do not change.
        SwsContext* scaler = nullptr;
        uint8_t* planes[4] = {frame.fPixels};
        const int strides[4] = {frame.fRowBytes};
        // One packet may yield no frame or several, since B-frames make the decoder hold pictures
        // back to reorder them. The loop therefore runs until the decoder returns a negative code,
        // meaning that it wants more input or has reached the end.
        auto receive = [&] {
            while (avcodec_receive_frame(decoder, decoded) >= 0) {
                scaler = sws_getCachedContext(scaler, kWidth, kHeight, static_cast<AVPixelFormat>(decoded->format),
                                              kWidth, kHeight, AV_PIX_FMT_ARGB, SWS_BICUBIC, nullptr, nullptr, nullptr);
                sws_scale(scaler, decoded->data, decoded->linesize, 0, kHeight, planes, strides);
                av_frame_unref(decoded);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            // Packets of other streams are skipped, but every packet read is still unreferenced
            // below, or its buffer would leak.
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
                receive();
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the input has ended. The receive call after it
        // collects the frames still held for reordering; without it the last few would be neither
        // decoded nor converted.
        avcodec_send_packet(decoder, nullptr);
        receive();
        sws_freeContext(scaler);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        benchmark::DoNotOptimize(frame.fPixels[0]);
    }
}

// Three rendered-looking frames, cycled.
const std::vector<PF_BaseImage>& Frames()
{
    static const std::vector<PF_BaseImage> frames = [] {
        std::vector<PF_BaseImage> made(3);
        // The offset n makes successive frames differ, so the encoders have changes to code
        // instead of a still picture.
        for (int n = 0; n < 3; ++n) {
            (void)made[n].Initialize(kWidth, kHeight, 32);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = made[n].PixelAddress(x, y);
                    p[0] = 255;
                    p[1] = static_cast<uint8_t>(x + n * 7);
                    p[2] = static_cast<uint8_t>(y * 2 + n);
                    // The cast keeps the low eight bits. For x = 300, y = 200, n = 2 the sum is
                    // 484 + 60 = 544, stored as 32.
                    p[3] = static_cast<uint8_t>((x ^ y) + n * 30);
                }
        }
        return made;
    }();
    return frames;
}

void BM_MovieWriterPreset(benchmark::State& state)
{
    const auto& frames = Frames();
    for (auto _ : state) {
        FFMPEGWriter writer;
        if (!writer.Open(Scratch("ours.mp4").c_str(), 24.0f, 0, &frames[0], "MP4 (MPEG4-AAC)")) {
            state.SkipWithError("cannot open the writer");
            return;
        }
        for (int i = 0; i < kWriteFrames; ++i)
            writer.AddFrame(&frames[i % 3]);
        // Closing is inside the timed loop, so the work of finishing the file counts here as the
        // flush and trailer do in the reference.
        writer.Close();
    }
}

void BM_ReferenceMpeg4Encode(benchmark::State& state)
{
    const auto& frames = Frames();
    const std::string path = Scratch("reference.mp4");
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        // With no format or name given, the container is guessed from the .mp4 ending of the path.
        avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str());
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVStream* stream = avformat_new_stream(format, nullptr);
        AVCodecContext* encoder = avcodec_alloc_context3(codec);
        encoder->width = kWidth;
        encoder->height = kHeight;
        // One tick is one frame, so the frame index can serve directly as the timestamp: frame 24
        // is shown at one second.
        encoder->time_base = AVRational{1, 24};
        encoder->framerate = AVRational{24, 1};
        encoder->gop_size = 12;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // This is 33,750,000 bits a second. The 300 frames last 12.5 seconds, so the target size
        // is about 52.7 MB.
        encoder->bit_rate = 3 * 11250000;  // the preset's rate at 1080p, 24 frames a second
        // MP4 keeps the codec headers in the container and not in each key frame. The flag has to
        // be set before the encoder is opened.
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream->time_base = encoder->time_base;
        avcodec_open2(encoder, codec, nullptr);
        // Must follow avcodec_open2, which produces the header data copied here, and precede
        // avformat_write_header, which stores it.
        avcodec_parameters_from_context(stream->codecpar, encoder);
        if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0) {
            state.SkipWithError("cannot write the reference movie");
            return;
        }
        AVFrame* frame = av_frame_alloc();
        frame->format = encoder->pix_fmt;
        frame->width = kWidth;
        frame->height = kHeight;
        // Allocates from the format, width and height set just above, so those must come first.
        // Zero lets the library choose the alignment.
        av_frame_get_buffer(frame, 0);
        SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_ARGB, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                            SWS_BICUBIC, nullptr, nullptr, nullptr);
        AVPacket* packet = av_packet_alloc();
        auto drain = [&] {
            while (avcodec_receive_packet(encoder, packet) >= 0) {
                // Writing the header may replace the stream's time base with one the muxer
                // prefers, so timestamps are converted from the encoder's ticks. Without this the
                // movie could play at the wrong speed.
                av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
                packet->stream_index = stream->index;
                av_interleaved_write_frame(format, packet);
            }
        };
        for (int i = 0; i < kWriteFrames; ++i) {
            // The encoder may still hold a reference to the buffer from the previous send. This
            // call gives the frame a buffer of its own in that case, so the conversion below
            // cannot overwrite a picture in use.
            av_frame_make_writable(frame);
            const uint8_t* planes[4] = {frames[i % 3].fPixels};
            const int strides[4] = {frames[i % 3].fRowBytes};
            sws_scale(scaler, planes, strides, 0, kHeight, frame->data, frame->linesize);
            frame->pts = i;
            avcodec_send_frame(encoder, frame);
            drain();
        }
        // A null frame starts the flush, and the drain after it writes the packets the encoder
        // still holds.
        avcodec_send_frame(encoder, nullptr);
        drain();
        // Needs all packets written and the output still open, so it sits between the last drain
        // and avio_closep.
        av_write_trailer(format);
        avio_closep(&format->pb);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        avformat_free_context(format);
    }
}

// Eight 4096 x 4096 pictures, one per thread, made once.
const std::string& Picture(int index)
{
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        PF_BaseImage image;
        (void)image.Initialize(kPictureSide, kPictureSide, 32);
        for (int n = 0; n < kThreads; ++n) {
            const std::string path = Scratch("picture" + std::to_string(n) + ".png");
            // Files from an earlier run are kept. The one image buffer is refilled completely for
            // each picture that has to be made.
            if (!std::filesystem::exists(path)) {
                for (int y = 0; y < kPictureSide; ++y)
                    for (int x = 0; x < kPictureSide; ++x) {
                        uint8_t* p = image.PixelAddress(x, y);
                        // The 64 leftmost columns are fully transparent, so the pictures carry
                        // real alpha.
                        p[0] = static_cast<uint8_t>(x < 64 ? 0 : 255);
                        p[1] = static_cast<uint8_t>(x / 16 + n);
                        p[2] = static_cast<uint8_t>(y / 16);
                        // The largest product, 4095 * 4095 = 16,769,025, fits in an int; shifted
                        // it is 4094, stored as 254.
                        p[3] = static_cast<uint8_t>((x * y) >> 12);
                    }
                (void)PF_ImageIo::SaveImage(path.c_str(), &image);
            }
            made.push_back(path);
        }
        return made;
    }();
    return paths[static_cast<size_t>(index)];
}

void BM_ImageCacheEightThreads(benchmark::State& state)
{
    // Thread indexes run from 0 to kThreads - 1, matching the paths made, so each thread loads its
    // own file. Registering more threads than kThreads would index past the end of the list.
    const std::string& path = Picture(state.thread_index());
    for (auto _ : state) {
        // Declared inside the loop, so its destruction is timed along with the load, as in the
        // plain loading benchmark.
        PF_CachedImage image;
        PF_ImageCache::Instance()->LoadImage(path.c_str(), &image, 0, true);
        benchmark::DoNotOptimize(image.fPixels);
    }
}

void BM_ImageIoEightThreads(benchmark::State& state)
{
    const std::string& path = Picture(state.thread_index());
    for (auto _ : state) {
        PF_BaseImage image;
        PF_ImageIo::LoadImage(path.c_str(), &image, 0, true);
        benchmark::DoNotOptimize(image.fPixels);
    }
}

// Real time per iteration by benchmark name, in the unit each benchmark is registered with. All
// use milliseconds; a ratio of two different units would be meaningless.
std::map<std::string, double> gSeconds;

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows such as means are passed over. The name is cut at the first slash, so
            // "BM_MovieReaderInOrder/iterations:2/real_time" is stored as "BM_MovieReaderInOrder".
            // With repetitions, the last one reported stays.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                gSeconds[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime();
        }
    }
};

void PrintRatio(const char* what, const char* ours, const char* reference, double goal)
{
    const std::string label = std::string(what) + ", ours / reference";
    // Either name can be absent, for example when a filter leaves it out. Checking first matters
    // because operator[] would insert a zero and give a false ratio. Times of 900 and 500 give
    // 1.8, which meets a goal of 2.0.
    if (gSeconds.count(ours) && gSeconds.count(reference))
        ReportGoal(label, gSeconds[ours] / gSeconds[reference], GoalSense::AtMost, goal, "x");
    else
        ReportGoalNotMeasured(label, "a benchmark of the ratio did not run");
}

}  // namespace

// Wall time is used because the default CPU time covers just the benchmark's own thread and would
// miss work done by codec threads.
BENCHMARK(BM_MovieReaderInOrder)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ReferenceDecodeLoop)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_MovieWriterPreset)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReferenceMpeg4Encode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImageCacheEightThreads)->Unit(benchmark::kMillisecond)->Threads(kThreads)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImageIoEightThreads)->Unit(benchmark::kMillisecond)->Threads(kThreads)->Iterations(2)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The fixtures are made before any timing starts.
    Clip();
    Frames();
    for (int n = 0; n < kThreads; ++n)
        Picture(n);
    SummaryReporter reporter;
    // Fills gSeconds through the reporter, so the ratios can be printed only after it returns.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nours / reference time\n");
    // At most 2: at least half the loop's rate.
    PrintRatio("ReadFrame in order, 600 frames of 1080p H.264", "BM_MovieReaderInOrder", "BM_ReferenceDecodeLoop", 2.0);
    PrintRatio("300 1080p frames, MP4 (MPEG4-AAC) preset", "BM_MovieWriterPreset", "BM_ReferenceMpeg4Encode", 1.3);
    // At most 1.25: at least 0.8 of the rate.
    PrintRatio("eight threads loading 4096x4096 PNGs through the cache", "BM_ImageCacheEightThreads",
               "BM_ImageIoEightThreads", 1.25);
    return 0;
}
