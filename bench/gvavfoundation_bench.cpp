// The media plug-in beside plain FFmpeg: GotoFrame forward over 600 frames and at 60
// random frames of a 1080p H.264 clip against a plain libavcodec decode of the same
// frames, and merging a two-minute 1080p movie with its sound against re-encoding
// its video (libx264 at its fastest preset). Prints ours / reference for each.
// Every side decodes and encodes on one thread, so the CPU times compare.
#include <benchmark/benchmark.h>

#include "benchprocess.h"
#include "benchratio.h"
#include "bmediafile.h"
#include "gvavfoundation.h"
#include "gvavfoundationvideoaudiomerge.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The backward step below goes to frame 260, which is 5 * kGroup + 10, so kFrames has to stay
// above that.
constexpr int kFrames = 600, kRandomFrames = 60, kGroup = 50;

std::string Scratch(const std::string& name)
{
    return BenchScratchFile("gvavfoundation_bench", name);
}

// 600 frames of 1080p H.264 with a key frame every 50, made once.
const std::string& Clip()
{
    static const std::string path = [] {
        const std::string clip = Scratch("clip.mp4");
        // A clip already there is used as it is, whatever settings made it; after a change to
        // these arguments the old file has to be deleted. Up to three B-frames in a row mean that
        // pictures are stored in another order than shown, which is why PlainDecoder goes by
        // timestamps.
        if (!std::filesystem::exists(clip))
            RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
                 std::to_string(kFrames), "-c:v", "libx264", "-g", std::to_string(kGroup), "-bf", "3", "-pix_fmt",
                 "yuv420p", clip});
        return clip;
    }();
    return path;
}

// Two minutes of 1080p video without sound, and its sound as a WAVE file.
const std::string& LongMovie()
{
    // Returns the movie's path but makes the sound file too. BM_MergeMovieAndSound names long.wav
    // itself and relies on this having been called first.
    static const std::string path = [] {
        const std::string movie = Scratch("long.mov");
        if (!std::filesystem::exists(movie))
            RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "120",
                 "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-pix_fmt", "yuv420p", movie});
        const std::string sound = Scratch("long.wav");
        // Tested apart from the movie, so deleting one of the two files makes just that one again.
        if (!std::filesystem::exists(sound))
            RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                 "120", "-ac", "2", "-c:a", "pcm_s16le", sound});
        return movie;
    }();
    return path;
}

std::vector<int> RandomFrames()
{
    // The fixed seed gives both random benchmarks the same frames in the same order. The upper
    // bound of the distribution is inclusive, hence kFrames - 1, and a frame may come up twice.
    std::mt19937 random(41);
    std::uniform_int_distribution<int> pick(0, kFrames - 1);
    std::vector<int> frames(kRandomFrames);
    for (int& frame : frames)
        frame = pick(random);
    return frames;
}

// A plain decoder of the clip's video: seeks to the key frame at or before a frame
// and decodes forward to it, as any player would.
class PlainDecoder {
public:
    explicit PlainDecoder(const std::string& path)
    {
        avformat_open_input(&fFormat, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(fFormat, nullptr);
        const AVCodec* codec = nullptr;
        // Picks the stream and its decoder in one call, so the codec context can be made only
        // after this.
        fStream = av_find_best_stream(fFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        fDecoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(fDecoder, fFormat->streams[fStream]->codecpar);
        // Has to be set before avcodec_open2, which sets up the decoder's threads.
        fDecoder->thread_count = 1;
        avcodec_open2(fDecoder, codec, nullptr);
        fPacket = av_packet_alloc();
        fFrame = av_frame_alloc();
        const AVStream* stream = fFormat->streams[fStream];
        // The length of one frame in the stream's time base, which turns frame numbers into
        // timestamps and back. At 25 frames a second and a time base of 1/12800 it is 512.
        fTicksPerFrame = av_rescale_q(1, av_inv_q(stream->r_frame_rate), stream->time_base);
    }
    ~PlainDecoder()
    {
        av_frame_free(&fFrame);
        av_packet_free(&fPacket);
        avcodec_free_context(&fDecoder);
        avformat_close_input(&fFormat);
    }
    void Seek(int frame)
    {
        // The backward flag makes the seek land on a key frame at or before the target: with key
        // frames 50 apart, asking for frame 237 lands on 200. DecodeTo then covers the rest.
        av_seek_frame(fFormat, fStream, frame * fTicksPerFrame, AVSEEK_FLAG_BACKWARD);
        // Drops the pictures and references still held from the old position; without it DecodeTo
        // could take a picture from before the seek for the one wanted. It also lets a decoder
        // that was drained at the end of the file take packets again.
        avcodec_flush_buffers(fDecoder);
    }
    // Decodes until the picture of `frame` comes out; false at the end.
    bool DecodeTo(int frame)
    {
        // Takes out finished pictures before feeding more packets, since one packet may yield none
        // or several. The position is kept between calls, so asking for frames in rising order
        // decodes straight on without a seek.
        for (;;) {
            while (avcodec_receive_frame(fDecoder, fFrame) >= 0) {
                const int64_t number = fFrame->best_effort_timestamp / fTicksPerFrame;
                av_frame_unref(fFrame);
                // At least, not equal: if the exact picture is missing, the next one ends the
                // search instead of the end of the file.
                if (number >= frame)
                    return true;
            }
            int read = 0;
            // Passes over packets of other streams and stops at a video packet or at the end of
            // the file.
            while ((read = av_read_frame(fFormat, fPacket)) >= 0 && fPacket->stream_index != fStream)
                av_packet_unref(fPacket);
            // At the end of the file a null packet tells the decoder to give out the pictures it
            // still holds back. The loop then collects them, and on the next round the decoder
            // refuses a second null packet, which ends the search. A packet refused before the end
            // is dropped and decoding goes on.
            if (avcodec_send_packet(fDecoder, read >= 0 ? fPacket : nullptr) < 0 && read < 0)
                return false;
            av_packet_unref(fPacket);
        }
    }

private:
    AVFormatContext* fFormat = nullptr;
    AVCodecContext* fDecoder = nullptr;
    AVPacket* fPacket = nullptr;
    AVFrame* fFrame = nullptr;
    int fStream = -1;
    int64_t fTicksPerFrame = 1;
};

// Returns null if the plug-in cannot open the clip. Otherwise the caller has to call Destroy on
// the file.
BMediaFile* OpenClip()
{
    BMediaFile* file = AVFoundationPlugin.OpenFile(Clip().c_str(), BMediaPlugin::eOpenRead, 0, nullptr);
    if (file)
        file->SetCurrentVideoStream(0);
    return file;
}

void BM_GotoFrameForward(benchmark::State& state)
{
    for (auto _ : state) {
        // Opened anew in each round, so that every round starts from the first frame. The plain
        // side builds its decoder inside its loop too, so opening counts on both sides.
        BMediaFile* file = OpenClip();
        if (!file) {
            state.SkipWithError("no clip");
            return;
        }
        for (int frame = 0; frame < kFrames; ++frame)
            benchmark::DoNotOptimize(file->GotoFrame(frame));
        file->Destroy();
    }
}

void BM_PlainDecodeForward(benchmark::State& state)
{
    for (auto _ : state) {
        PlainDecoder decoder(Clip());
        // No Seek is needed as the frames rise by one; each call carries on where the last one
        // stopped.
        for (int frame = 0; frame < kFrames; ++frame)
            benchmark::DoNotOptimize(decoder.DecodeTo(frame));
    }
}

void BM_GotoFrameRandom(benchmark::State& state)
{
    const std::vector<int> frames = RandomFrames();
    for (auto _ : state) {
        BMediaFile* file = OpenClip();
        if (!file) {
            state.SkipWithError("no clip");
            return;
        }
        for (int frame : frames)
            benchmark::DoNotOptimize(file->GotoFrame(frame));
        file->Destroy();
    }
}

void BM_PlainDecodeRandom(benchmark::State& state)
{
    const std::vector<int> frames = RandomFrames();
    for (auto _ : state) {
        PlainDecoder decoder(Clip());
        for (int frame : frames) {
            // The next frame may lie before the current one, so each needs its own seek. It then
            // costs the pictures from the key frame on, about 25 on average with groups of 50.
            decoder.Seek(frame);
            benchmark::DoNotOptimize(decoder.DecodeTo(frame));
        }
    }
}

// One group of pictures decoded from its key frame: what a backward step may cost.
void BM_PlainDecodeGroup(benchmark::State& state)
{
    for (auto _ : state) {
        PlainDecoder decoder(Clip());
        // Seeks to key frame 200 and decodes to 249, which is 50 pictures.
        decoder.Seek(kGroup * 4);
        benchmark::DoNotOptimize(decoder.DecodeTo(kGroup * 5 - 1));
    }
}

void BM_GotoFrameBackwardStep(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        BMediaFile* file = OpenClip();
        if (!file) {
            state.SkipWithError("no clip");
            return;
        }
        (void)file->GotoFrame(kGroup * 5 + 10);
        // The file now stands at frame 260, in the group that begins at 250. Frame 249 belongs to
        // the group that begins at 200, so a decoder has to start again from there. Opening the
        // file and the first jump are left out of the time.
        state.ResumeTiming();
        // The last frame of the previous group: the farthest a step back can be from a key frame.
        benchmark::DoNotOptimize(file->GotoFrame(kGroup * 5 - 1));
        state.PauseTiming();
        file->Destroy();
        state.ResumeTiming();
    }
}

void BM_MergeMovieAndSound(benchmark::State& state)
{
    const std::string movie = LongMovie();
    for (auto _ : state) {
        state.PauseTiming();
        // The merge is given no separate output path, so it gets a copy; long.mov stays without
        // sound for the next round. Overwriting also replaces the merged file of an earlier round.
        // Copying is not timed.
        std::filesystem::copy_file(movie, Scratch("merged.mov"), std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        GVAVFoundationVideoAudioMerge merge(Scratch("merged.mov"), Scratch("long.wav"));
        if (!merge.MergeWithError(nullptr)) {
            state.SkipWithError("merge failed");
            return;
        }
    }
}

// The video decoded and encoded again with libx264 at its fastest preset.
void BM_ReencodeVideo(benchmark::State& state)
{
    const std::string movie = LongMovie();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        avformat_open_input(&format, movie.c_str(), nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
        decoder->thread_count = 1;
        avcodec_open2(decoder, codec, nullptr);
        const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
        AVCodecContext* encoder = avcodec_alloc_context3(x264);
        encoder->width = decoder->width;
        encoder->height = decoder->height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // Matches the 25 frames a second of the movie: with pts counted 0, 1, 2, frame 25 falls on
        // one second.
        encoder->time_base = AVRational{1, 25};
        encoder->thread_count = 1;
        // The preset is an option of libx264 itself, so it goes to the private data, and it has to
        // be set before the encoder is opened.
        av_opt_set(encoder->priv_data, "preset", "ultrafast", 0);
        if (!x264 || avcodec_open2(encoder, x264, nullptr) < 0) {
            state.SkipWithError("no libx264");
            return;
        }
        AVPacket* packet = av_packet_alloc();
        AVPacket* encoded = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int64_t pts = 0;
        // Sends one picture, or null to end the stream, and throws away the packets that come out.
        // Nothing is written, so the reference pays for decoding and encoding but not for a file.
        auto encode = [&](AVFrame* input) {
            avcodec_send_frame(encoder, input);
            while (avcodec_receive_packet(encoder, encoded) >= 0)
                av_packet_unref(encoded);
        };
        auto receive = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                // Renumbers the pictures in the encoder's time base; the decoder's timestamps are
                // in that of the movie.
                frame->pts = pts++;
                // A decoded picture still carries the type it had in the movie. Clearing it leaves
                // the choice to the encoder, which would otherwise be made to follow the old
                // pattern.
                frame->pict_type = AV_PICTURE_TYPE_NONE;
                encode(frame);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
                receive();
            av_packet_unref(packet);
        }
        // The order matters: the decoder is drained first and its last pictures are encoded, and
        // only then is the encoder told that the stream has ended.
        avcodec_send_packet(decoder, nullptr);
        receive();
        encode(nullptr);
        av_frame_free(&frame);
        av_packet_free(&encoded);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
}

}  // namespace

// The number of rounds is fixed, because one round takes long, and is the same for both sides of a
// pair.
BENCHMARK(BM_GotoFrameForward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainDecodeForward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GotoFrameRandom)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainDecodeRandom)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GotoFrameBackwardStep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainDecodeGroup)->Unit(benchmark::kMillisecond)->Iterations(5);
// Counts the CPU time of the whole process and not just of the calling thread, so work that either
// side hands to another thread is included.
BENCHMARK(BM_MergeMovieAndSound)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_ReencodeVideo)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("GotoFrame forward over 600 1080p frames", "BM_GotoFrameForward", "BM_PlainDecodeForward",
                        1.5);
    reporter.PrintRatio("GotoFrame at 60 random frames", "BM_GotoFrameRandom", "BM_PlainDecodeRandom");
    reporter.PrintRatio("a step back beside one group of pictures decoded", "BM_GotoFrameBackwardStep",
                        "BM_PlainDecodeGroup", 1.5);
    // The goal is a tenth of the cost of re-encoding, far below what a merge that encoded the
    // video again could reach.
    reporter.PrintRatio("merging two minutes of 1080p with its sound beside re-encoding the video",
                        "BM_MergeMovieAndSound", "BM_ReencodeVideo", 0.1);
    benchmark::Shutdown();
    return 0;
}
