/*
 * Joins the first video track of one file to the first audio track of another: video packets are
 * copied as they are, sound is decoded, resampled and encoded anew. Run opens the inputs, lays out
 * the streams in a temporary file, then pumps a channel per track until both finish or a cancel is
 * seen. The two pumps share the Session, whose destructor releases whatever was opened, so Run can
 * return at any step. The destination is replaced last, after the trailer is written and the file
 * closed. Failures end in Report, which hands the error to the caller and returns false.
 */
#include "gvavfoundationvideoaudiomerge.h"

#include "gvavfoundationoutputfiletype.h"
#include "pf_error.h"
#include "pf_mediabaseio.h"
#include "pf_moviefileinput.h"
#include "pf_siblingtemporaryfile_p.h"
#include "pf_string.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The code tells the caller which stage failed: reading an input, setting up the output, adding a
// track to it, the merge itself (cancelling and lack of memory included), or putting the result in
// place.
constexpr int kErrReader = 6701;
constexpr int kErrWriter = 6702;
constexpr int kErrInput = 6703;
constexpr int kErrMerge = 6704;
constexpr int kErrMove = 6705;

std::string ErrorText(int code)
{
    // av_strerror fills the buffer with a generic text even for a code it does not know, so its
    // result needs no check.
    char text[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(code, text, sizeof text);
    return text;
}

// The encoder of an audio format code; null when FFmpeg has none.
const AVCodec* AudioEncoder(uint32_t code, uint32_t bits)
{
    using M = GVAVFoundationVideoAudioMerge;
    if (code == M::FourCC("aac "))
        return avcodec_find_encoder_by_name("aac");
    if (code == M::FourCC("alac"))
        return avcodec_find_encoder_by_name("alac");
    if (code == M::FourCC(".mp3"))
        return avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (code == M::FourCC(".mp2"))
        return avcodec_find_encoder(AV_CODEC_ID_MP2);
    // `bits` counts for lpcm only, and a depth other than 8, 24 or 32 gives 16-bit samples: 20
    // becomes 16.
    if (code == M::FourCC("lpcm"))
        return avcodec_find_encoder(bits == 8    ? AV_CODEC_ID_PCM_U8
                                    : bits == 24 ? AV_CODEC_ID_PCM_S24LE
                                    : bits == 32 ? AV_CODEC_ID_PCM_S32LE
                                                 : AV_CODEC_ID_PCM_S16LE);
    return nullptr;  // '.mp1' and anything else: no encoder
}

// The encoder's first sample format; with `sixteenBits`, its 16-bit one when it
// has one, since the encoder takes the depth of its samples from their format.
AVSampleFormat SampleFormatFor(const AVCodec* encoder, bool sixteenBits)
{
    if (!encoder->sample_fmts)
        return AV_SAMPLE_FMT_FLTP;
    // From a list of s32p, s16p, `sixteenBits` passes over s32p (4 bytes) and returns s16p (2
    // bytes); without it the loop ends before its first step.
    for (const AVSampleFormat* format = encoder->sample_fmts; sixteenBits && *format != AV_SAMPLE_FMT_NONE; ++format)
        if (av_get_bytes_per_sample(*format) == 2)
            return *format;
    return encoder->sample_fmts[0];
}

// Opens and probes a file; negative: the library's error. The file alone is
// read: a FIFO, a folder or a playlist naming other files in its place is refused.
int OpenForReading(AVFormatContext** format, const std::string& path)
{
    const int opened = PF_MovieFileInput::Open(format, path.c_str());
    // When only the probing fails, *format stays open and is closed with the caller's Session.
    return opened < 0 ? opened : avformat_find_stream_info(*format, nullptr);
}

int FirstStreamOf(const AVFormatContext* format, AVMediaType type)
{
    // A cover picture counts as a video stream, so one stored ahead of the movie's track would
    // otherwise be merged in its place.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == type &&
            !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// Everything one merge opens, closed in its destructor whatever happened.
struct GVAVFoundationVideoAudioMerge::Session {
    // All pointers start null, since the destructor may run after a return at any step of Run.
    AVFormatContext* video = nullptr;
    AVFormatContext* sound = nullptr;
    AVFormatContext* output = nullptr;
    int videoIndex = -1;  // in the video file
    int soundIndex = -1;  // in the sound file
    AVStream* videoOut = nullptr;
    AVStream* audioOut = nullptr;
    AVCodecContext* decoder = nullptr;
    AVCodecContext* encoder = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* frame = nullptr;
    // Counted in samples, the encoder's clock: 2048 after two frames of 1024.
    int64_t nextAudioTimestamp = 0;
    bool soundEnded = false;  // the decoder and resampler are drained
    std::string readFailure;  // why a file could not be read to its end, the first told; empty when none
    std::unique_ptr<PFi_SiblingTemporaryFile> temporary;
    // The sound the resampler takes: a file may change it from one frame to the next.
    AVChannelLayout resampledLayout{};
    // AV_SAMPLE_FMT_NONE while no resampler is set up, so that the next decoded frame compares as
    // different and asks for one.
    int resampledFormat = AV_SAMPLE_FMT_NONE;
    int resampledRate = 0;

    bool SetUpResampler(const AVChannelLayout& layout, int format, int rate);
    bool ConvertIntoFifo(const AVFrame* input);
    void NoteReadFailure(const char* what, int code)
    {
        if (readFailure.empty())
            readFailure = std::string("Unable to read the ") + what + ": " + ErrorText(code);
    }

    ~Session()
    {
        av_channel_layout_uninit(&resampledLayout);
        avcodec_free_context(&decoder);
        avcodec_free_context(&encoder);
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_packet_free(&packet);
        av_frame_free(&decoded);
        av_frame_free(&frame);
        PF_MovieFileInput::Close(&video);
        PF_MovieFileInput::Close(&sound);
        // Reached with pb still open only when Run returned before closing it; avio_closep sets pb
        // to null, so it is not closed twice. Members are destroyed after this body, so the output
        // is closed before `temporary` goes.
        if (output) {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }
};

bool GVAVFoundationVideoAudioMerge::Session::SetUpResampler(const AVChannelLayout& layout, int format, int rate)
{
    // The old state is cleared first: a failure further down then leaves a null resampler and no
    // format, not a mixture of old and new.
    swr_free(&resampler);
    resampledFormat = AV_SAMPLE_FMT_NONE;
    // The output side comes from the encoder, whose layout, format and rate must be set before the
    // first call; only the input side varies.
    if (av_channel_layout_copy(&resampledLayout, &layout) < 0 ||
        swr_alloc_set_opts2(&resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &resampledLayout,
                            static_cast<AVSampleFormat>(format), rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        return false;
    }
    resampledFormat = format;
    resampledRate = rate;
    return true;
}

// Null input drains the resampler. A frame of another layout, format or rate
// than the one before has what was held back drained first, then gets a
// resampler of its own.
bool GVAVFoundationVideoAudioMerge::Session::ConvertIntoFifo(const AVFrame* input)
{
    // The inner call passes null and so skips this branch: the recursion goes one level deep.
    if (input && (input->format != resampledFormat || input->sample_rate != resampledRate ||
                  av_channel_layout_compare(&input->ch_layout, &resampledLayout) != 0)) {
        if (!ConvertIntoFifo(nullptr) || !SetUpResampler(input->ch_layout, input->format, input->sample_rate))
            return false;
    }
    // An upper bound that includes samples held back from earlier calls; swr_convert tells the
    // true number. 1024 samples going from 44100 to 48000 Hz make about 1115. When draining, 0
    // means that nothing was held back.
    const int room = swr_get_out_samples(resampler, input ? input->nb_samples : 0);
    if (room <= 0)
        return true;
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, encoder->ch_layout.nb_channels, room, encoder->sample_fmt,
                                           0) < 0)
        return false;
    const int made = swr_convert(resampler, planes, room, input ? (const uint8_t**)input->extended_data : nullptr,
                                 input ? input->nb_samples : 0);
    // Only the `made` samples are stored, not the whole room. The fifo grows when it is short of
    // space, so the size it was allocated with is no limit.
    const bool ok = made >= 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), made) >= made;
    // The samples of all planes lie in one block that starts at planes[0], and the pointer array
    // is an allocation of its own. The block goes first, as its address is kept in the array.
    av_freep(&planes[0]);
    av_freep(&planes);
    return ok;
}

// The destination starts out as the video file, so by default the merged movie replaces it. It is
// copied from the member because the parameter has been moved from by then, which needs
// fVideoFileURL to be declared before fDestinationURL.
GVAVFoundationVideoAudioMerge::GVAVFoundationVideoAudioMerge(std::string videoURL, std::string audioURL)
    : fVideoFileURL(std::move(videoURL)), fAudioFileURL(std::move(audioURL)), fDestinationURL(fVideoFileURL)
{
}

GVAVFoundationVideoAudioMerge::~GVAVFoundationVideoAudioMerge() = default;

// Only raises an atomic flag, so it may be called from another thread during a merge. Run looks at
// the flag between two samples: the sample in hand is still finished.
void GVAVFoundationVideoAudioMerge::Cancel()
{
    fCancelled.store(true, std::memory_order_release);
}

// Lowers the flag once the channels are done, so that a cancel does not carry over into the next
// merge of the same object.
void GVAVFoundationVideoAudioMerge::ReadingAndWritingDidFinishSuccessfully(bool, const PF_Error*)
{
    fCancelled.store(false, std::memory_order_release);
}

// Returns false whatever happens, so a step of Run can log, report and leave in one statement.
bool GVAVFoundationVideoAudioMerge::Fail(PF_Error** error, int code, const std::string& reason)
{
    std::fprintf(stderr, "[GVAVFoundationVideoAudioMerge mergeWithError:] - %s\n", reason.c_str());
    return Report(error, MakeError(code, reason));
}

// The writer's refusal of a track is logged under a line of its own.
bool GVAVFoundationVideoAudioMerge::FailAddingInput(PF_Error** error, const std::string& why)
{
    const std::string reason = "Unable to add writer input when merging: " + why;
    std::fprintf(stderr, "%s\n", reason.c_str());
    return Report(error, MakeError(kErrInput, reason));
}

std::unique_ptr<PF_Error> GVAVFoundationVideoAudioMerge::MakeError(int code, const std::string& reason)
{
    return std::unique_ptr<PF_Error>(
        PF_Error::errorWithCodeAndReason(code, PF_String(reason.c_str()), PF_MediaBaseIO::kErrorDomain));
}

// The caller owns the record it receives. With a null `error` the record is freed here, and the
// log line is all that remains of it.
bool GVAVFoundationVideoAudioMerge::Report(PF_Error** error, std::unique_ptr<PF_Error> record)
{
    if (error)
        *error = record.release();
    return false;
}

// The session lives here, one level above Run, because Run's channels hold references to it: they
// are gone before its destructor closes the files.
bool GVAVFoundationVideoAudioMerge::MergeWithError(PF_Error** error)
{
    PF_MediaBaseIO::RouteLibraryLog();
    Session session;
    return Run(session, error);
}

bool GVAVFoundationVideoAudioMerge::Run(Session& s, PF_Error** error)
{
    if (const int opened = OpenForReading(&s.video, fVideoFileURL); opened < 0)
        return Fail(error, kErrReader, "Unable to create video asset reader: " + ErrorText(opened));
    if (const int opened = OpenForReading(&s.sound, fAudioFileURL); opened < 0)
        return Fail(error, kErrReader, "Unable to create soundtrack asset reader: " + ErrorText(opened));
    timeRangeStart = 0.0;
    // FFmpeg counts durations in microseconds: 2500000 gives 2.5 seconds. An unknown duration is a
    // negative value and gives 0.
    timeRangeDuration = s.video->duration > 0 ? double(s.video->duration) / AV_TIME_BASE : 0.0;

    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(fDestinationURL.c_str());
    // The container follows the destination's extension. Naming the muxer keeps avformat from
    // guessing one from the temporary file's name.
    const char* muxer = GVAVFoundationOutputFileType(GVAVFoundationLowerExtension(target).c_str());
    // The output needs a file of its own because the destination may be the video file, which is
    // read until the last packet is copied.
    s.temporary = std::make_unique<PFi_SiblingTemporaryFile>(target);
    if (!s.temporary->IsOpen())
        return Fail(error, kErrWriter, "Unable to create the temporary movie file beside " + target);
    if (avformat_alloc_output_context2(&s.output, nullptr, muxer, s.temporary->Path().c_str()) < 0 || !s.output)
        return Fail(error, kErrWriter, std::string("Unable to create asset writer: ") + muxer);

    // Either index may be -1: that track is then left out and gets no stream and no channel.
    s.soundIndex = FirstStreamOf(s.sound, AVMEDIA_TYPE_AUDIO);
    s.videoIndex = FirstStreamOf(s.video, AVMEDIA_TYPE_VIDEO);
    s.packet = av_packet_alloc();
    s.decoded = av_frame_alloc();
    if (!s.packet || !s.decoded)
        return Fail(error, kErrMerge, "Out of memory");

    if (s.videoIndex >= 0) {
        const AVStream* in = s.video->streams[s.videoIndex];
        s.videoOut = avformat_new_stream(s.output, nullptr);
        if (!s.videoOut || avcodec_parameters_copy(s.videoOut->codecpar, in->codecpar) < 0)
            return FailAddingInput(error, ErrorText(AVERROR(ENOMEM)));
        // The container picks its own tag for the codec.
        s.videoOut->codecpar->codec_tag = 0;
        s.videoOut->time_base = in->time_base;
        s.videoOut->sample_aspect_ratio = in->sample_aspect_ratio;
        // 1 means the container takes the codec. A plain 0 and the negative result of a muxer that
        // cannot tell both refuse the track here, before anything is written.
        if (avformat_query_codec(s.output->oformat, in->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            return FailAddingInput(error, "the video does not fit in " + std::string(muxer));
    }
    if (s.soundIndex >= 0) {
        const AVStream* in = s.sound->streams[s.soundIndex];
        const AVCodec* decoderCodec = avcodec_find_decoder(in->codecpar->codec_id);
        const AVCodec* encoderCodec = AudioEncoder(audioCodec, audioSampleBitSize);
        if (!decoderCodec || !(s.decoder = avcodec_alloc_context3(decoderCodec)) ||
            avcodec_parameters_to_context(s.decoder, in->codecpar) < 0 || avcodec_open2(s.decoder, decoderCodec, nullptr) < 0)
            return Fail(error, kErrReader, "Unable to decode the soundtrack: " + fAudioFileURL);
        // The null test must come first, as the encoder's id is read at the end of the condition.
        // The limits hold for the casts and the layout choice below.
        if (!encoderCodec || numAudioChannels < 1 || numAudioChannels > 8 || audioSampleRate < 1 ||
            avformat_query_codec(s.output->oformat, encoderCodec->id, FF_COMPLIANCE_NORMAL) != 1)
            return FailAddingInput(error, "no encoder for this sound in " + std::string(muxer));
        s.encoder = avcodec_alloc_context3(encoderCodec);
        if (!s.encoder)
            return Fail(error, kErrMerge, "Out of memory");
        // The stereo layout for two channels, the mono layout otherwise.
        if (numAudioChannels == 2)
            s.encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        else if (numAudioChannels == 1)
            s.encoder->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        else
            av_channel_layout_default(&s.encoder->ch_layout, static_cast<int>(numAudioChannels));
        s.encoder->sample_rate = static_cast<int>(audioSampleRate);
        s.encoder->sample_fmt = SampleFormatFor(encoderCodec, audioCodec == FourCC("alac"));
        // One tick per sample: at 48000 Hz a frame of 1024 samples lasts 1024 ticks.
        // nextAudioTimestamp relies on this.
        s.encoder->time_base = AVRational{1, s.encoder->sample_rate};
        if (audioCodec == FourCC("aac "))
            s.encoder->bit_rate = 192000;
        // Containers such as mp4 keep the codec's setup data in their header, not in the packets.
        // The flag has to be set before the encoder is opened, and the stream's parameters are
        // copied after that so that they carry the data.
        if (s.output->oformat->flags & AVFMT_GLOBALHEADER)
            s.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int opened = avcodec_open2(s.encoder, encoderCodec, nullptr); opened < 0)
            return FailAddingInput(error, ErrorText(opened));
        s.audioOut = avformat_new_stream(s.output, nullptr);
        if (!s.audioOut || avcodec_parameters_from_context(s.audioOut->codecpar, s.encoder) < 0)
            return FailAddingInput(error, ErrorText(AVERROR(ENOMEM)));
        s.audioOut->time_base = s.encoder->time_base;
        if (!s.SetUpResampler(s.decoder->ch_layout, s.decoder->sample_fmt, s.decoder->sample_rate))
            return Fail(error, kErrMerge, "Unable to convert the soundtrack");
        // PCM encoders take frames of any length and report a frame size of 0; 4096 samples are
        // used then. encodeAudio works out the same number.
        const int frameSize = s.encoder->frame_size > 0 ? s.encoder->frame_size : 4096;
        s.fifo = av_audio_fifo_alloc(s.encoder->sample_fmt, s.encoder->ch_layout.nb_channels, frameSize * 2);
        s.frame = av_frame_alloc();
        if (!s.fifo || !s.frame)
            return Fail(error, kErrMerge, "Out of memory");
    }
    // Muxers with AVFMT_NOFILE do their own output and leave pb null, which is why pb is tested
    // before it is closed.
    if (!(s.output->oformat->flags & AVFMT_NOFILE)) {
        if (const int opened = avio_open(&s.output->pb, s.temporary->Path().c_str(), AVIO_FLAG_WRITE); opened < 0)
            return Fail(error, kErrWriter, "Unable to create asset writer: " + ErrorText(opened));
    }
    // All streams must have been added by now. The muxer may replace their time bases in this
    // call, 1/25 by 1/12800 for instance, so the channels take the time base from the stream when
    // they run, not from what was asked for above.
    if (const int written = avformat_write_header(s.output, nullptr); written < 0)
        return Fail(error, kErrWriter, "Unable to start writing: " + ErrorText(written));

    // The video channel: packets copied as they are, retimed to the output's clock.
    GVAVFoundationSampleBufferChannel* videoChannelPointer = nullptr;
    // The channel is built from this lambda, so its address is not known yet. The pointer is
    // captured by reference and filled in before the first pump.
    auto copyVideo = [&s, &videoChannelPointer](const std::function<void()>& readHook) {
        using Step = GVAVFoundationSampleBufferChannel::Step;
        const AVStream* in = s.video->streams[s.videoIndex];
        for (;;) {
            const int read = av_read_frame(s.video, s.packet);
            if (read == AVERROR_EOF)
                return Step::kEnd;
            if (read < 0) {
                s.NoteReadFailure("video", read);
                return Step::kFailed;
            }
            // Packets of the file's other streams, its own sound among them, are dropped: the
            // merged sound comes from the sound file alone.
            if (s.packet->stream_index == s.videoIndex)
                break;
            av_packet_unref(s.packet);
        }
        readHook();
        // A stamp of 50 at 1/25 becomes 25600 at 1/12800: 2 seconds either way.
        av_packet_rescale_ts(s.packet, in->time_base, s.videoOut->time_base);
        s.packet->stream_index = s.videoOut->index;
        // -1 stands for an unknown position; the packet's byte offset in the input means nothing
        // in the output.
        s.packet->pos = -1;
        // Decoding stamps rise from packet to packet, while presentation stamps jump back and
        // forth around B-frames, so dts shows better how far the channel has come. With neither
        // stamp the channel keeps its last time.
        const int64_t stamp = s.packet->dts != AV_NOPTS_VALUE ? s.packet->dts : s.packet->pts;
        if (stamp != AV_NOPTS_VALUE)
            videoChannelPointer->SetTime(double(stamp) * av_q2d(s.videoOut->time_base));
        // This call takes over the packet's data and leaves the packet blank, so the time had to
        // be read from it before.
        const int written = av_interleaved_write_frame(s.output, s.packet);
        av_packet_unref(s.packet);
        return written < 0 ? Step::kFailed : Step::kAppended;
    };

    // The audio channel: one encoded frame at a time, decoding and resampling as
    // much sound as that needs; at the end the remainder and the encoder's tail.
    GVAVFoundationSampleBufferChannel* audioChannelPointer = nullptr;
    auto encodeAudio = [&s, &audioChannelPointer](const std::function<void()>& readHook) {
        using Step = GVAVFoundationSampleBufferChannel::Step;
        const int frameSize = s.encoder->frame_size > 0 ? s.encoder->frame_size : 4096;
        // Sound until the fifo holds a whole frame or the soundtrack ends.
        while (!s.soundEnded && av_audio_fifo_size(s.fifo) < frameSize) {
            // Receiving comes before sending because one packet can hold several frames: the
            // decoder answers EAGAIN, and a new packet is read, only when it has no more to give.
            int received = avcodec_receive_frame(s.decoder, s.decoded);
            if (received >= 0) {
                const bool ok = s.ConvertIntoFifo(s.decoded);
                av_frame_unref(s.decoded);
                if (!ok)
                    return Step::kFailed;
                continue;
            }
            // Comes after the null packet sent below, once the decoder has given its last frame.
            // What the resampler still holds then joins the fifo.
            if (received == AVERROR_EOF) {
                if (!s.ConvertIntoFifo(nullptr))
                    return Step::kFailed;
                s.soundEnded = true;
                break;
            }
            if (received != AVERROR(EAGAIN))
                return Step::kFailed;
            int read = 0;
            // Leaves the loop either holding a packet of the soundtrack or with `read` negative.
            while ((read = av_read_frame(s.sound, s.packet)) >= 0 && s.packet->stream_index != s.soundIndex)
                av_packet_unref(s.packet);
            // A damaged or unreadable soundtrack is no shorter one.
            if (read < 0 && read != AVERROR_EOF) {
                s.NoteReadFailure("soundtrack", read);
                return Step::kFailed;
            }
            // The hook runs for each packet read, not for each frame encoded, so the delegate's
            // count differs from the number of kAppended steps. The end of the file is not
            // announced.
            if (read >= 0)
                readHook();
            // A null packet tells the decoder that no more will come, which makes it release its
            // delayed frames and then report the end.
            const int sent = avcodec_send_packet(s.decoder, read >= 0 ? s.packet : nullptr);
            av_packet_unref(s.packet);
            // A packet with invalid data is passed over and decoding goes on with the next one;
            // other errors end the channel.
            if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR_INVALIDDATA)
                return Step::kFailed;
        }
        const int waiting = av_audio_fifo_size(s.fifo);
        // With 2500 samples left after the soundtrack's end and frames of 1024, three calls encode
        // 1024, 1024 and 452 samples, and a fourth finds none and drains the encoder.
        const int samples = std::min(waiting, frameSize);
        AVFrame* toEncode = nullptr;
        if (samples > 0) {
            // The encoder may still hold on to the previous frame's buffer, so that one is let go
            // and a new one allocated, not written over.
            av_frame_unref(s.frame);
            s.frame->nb_samples = samples;
            s.frame->format = s.encoder->sample_fmt;
            s.frame->sample_rate = s.encoder->sample_rate;
            // av_frame_get_buffer sizes the planes from the sample count, format and layout, so
            // all three are set before it.
            if (av_channel_layout_copy(&s.frame->ch_layout, &s.encoder->ch_layout) < 0 ||
                av_frame_get_buffer(s.frame, 0) < 0 ||
                av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(s.frame->data), samples) < samples)
                return Step::kFailed;
            s.frame->pts = s.nextAudioTimestamp;
            s.nextAudioTimestamp += samples;
            toEncode = s.frame;
        }
        // A null frame asks the encoder for its tail. The loop above leaves with a full frame
        // waiting or with soundEnded set, so an empty fifo belongs to the end of the sound.
        const bool draining = !toEncode;
        if (draining && !s.soundEnded)
            return Step::kFailed;
        if (const int sent = avcodec_send_frame(s.encoder, toEncode); sent < 0 && sent != AVERROR_EOF)
            return Step::kFailed;
        // One frame may yield several packets or none: an encoder that looks ahead answers EAGAIN
        // to its first frames, and the step still counts as appended though nothing was written.
        for (;;) {
            const int received = avcodec_receive_packet(s.encoder, s.packet);
            if (received == AVERROR(EAGAIN))
                break;
            // Given only to a drained encoder, after its last packet.
            if (received == AVERROR_EOF)
                return Step::kEnd;
            if (received < 0)
                return Step::kFailed;
            av_packet_rescale_ts(s.packet, s.encoder->time_base, s.audioOut->time_base);
            s.packet->stream_index = s.audioOut->index;
            audioChannelPointer->SetTime(double(s.packet->pts) * av_q2d(s.audioOut->time_base));
            const int written = av_interleaved_write_frame(s.output, s.packet);
            av_packet_unref(s.packet);
            if (written < 0)
                return Step::kFailed;
        }
        return draining ? Step::kEnd : Step::kAppended;
    };

    std::unique_ptr<GVAVFoundationSampleBufferChannel> videoChannel;
    std::unique_ptr<GVAVFoundationSampleBufferChannel> audioChannel;
    // Raised as each channel starts and lowered by its completion handler, which runs once per
    // channel, so the loop below ends when no channel is left.
    int running = 0;  // the channels of the group that have not finished
    if (s.videoOut) {
        videoChannel = std::make_unique<GVAVFoundationSampleBufferChannel>("vide", copyVideo);
        videoChannelPointer = videoChannel.get();
        videoChannel->StartWithDelegate(this, [&running] { --running; });
        ++running;
    }
    if (s.audioOut) {
        audioChannel = std::make_unique<GVAVFoundationSampleBufferChannel>("soun", encodeAudio);
        audioChannelPointer = audioChannel.get();
        // The delegate goes to the video channel when there is one and otherwise to this one, so
        // it hears of one track, not of both.
        audioChannel->StartWithDelegate(videoChannel ? nullptr : this, [&running] { --running; });
        ++running;
    }
    // The lagging channel goes next, so the muxer interleaves without holding
    // much of either track.
    while (running > 0) {
        // Cancel finishes the channels without marking them failed, so the flag, read again after
        // the loop, is what tells a cancelled merge from a complete one.
        if (fCancelled.load(std::memory_order_acquire)) {
            if (videoChannel)
                videoChannel->Cancel();
            if (audioChannel)
                audioChannel->Cancel();
            break;
        }
        GVAVFoundationSampleBufferChannel* next = nullptr;
        // With video at 0.48 s and sound at 0.43 s, sound goes next. At equal times, as at the
        // start, the strict comparison keeps video first. A finished channel is passed over and
        // the other runs on alone.
        for (GVAVFoundationSampleBufferChannel* channel : {videoChannel.get(), audioChannel.get()})
            if (channel && !channel->Finished() && (!next || channel->Time() < next->Time()))
                next = channel;
        // `next` is set here, as a positive `running` means at least one channel has not finished.
        next->PumpOnce();
    }
    // The group's completion: once, after both channels finished.
    const bool cancelled = fCancelled.load(std::memory_order_acquire);
    const bool failed = (videoChannel && videoChannel->Failed()) || (audioChannel && audioChannel->Failed());
    bool finished = !cancelled && !failed && av_write_trailer(s.output) >= 0;
    // The close stands left of && so that it also runs after a failure. It writes out the last
    // buffered bytes, so an error here fails a merge whose trailer seemed written.
    if (s.output->pb)
        finished = avio_closep(&s.output->pb) >= 0 && finished;
    std::unique_ptr<PF_Error> outcome;
    // Cancelling outranks the other causes, and a noted read failure outranks the general message
    // because it names the file at fault and the reason.
    if (cancelled)
        outcome = MakeError(kErrMerge, "The merge was cancelled");
    else if (!s.readFailure.empty())
        outcome = MakeError(kErrReader, s.readFailure);
    else if (!finished)
        outcome = MakeError(kErrMerge, "Unable to write the merged movie " + target);
    // Lowers the cancel flag, so `cancelled` had to be read before this. It is told how the
    // channels ended, not how the move below goes.
    ReadingAndWritingDidFinishSuccessfully(!outcome, outcome.get());
    if (outcome) {
        std::fprintf(stderr, "[GVAVFoundationVideoAudioMerge mergeWithError:] - %s\n", outcome->Reason().Buffer());
        return Report(error, std::move(outcome));
    }
    // Each step runs only when the one before it succeeded, so the destination is not replaced by
    // a file that could not be flushed and closed.
    if (!s.temporary->TakeModeOf(target) || !s.temporary->FlushAndClose() || !s.temporary->MoveOver(target, true)) {
        // Taken at once, since building the message below may change errno.
        const std::string cause = std::strerror(errno);
        return Fail(error, kErrMove,
                    "Unable to move temporary file back to destination:\nTemporary File: " + s.temporary->Path() +
                        "\nDestination: " + target + "\nError: " + cause);
    }
    return true;
}
