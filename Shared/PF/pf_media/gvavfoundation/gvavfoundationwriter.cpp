/*
 * Encodes a movie frame by frame through an FFMPEGWriter and, when a sound track was added,
 * collects the sound in a staged file and merges the two at the end. Tracks and frame rate are set
 * first, then BeginWriting opens the encoder, WriteFrame feeds it and EndWriting finishes the
 * movie. A non-null fEncoder marks writing as under way: tracks can't be added then, and frames
 * are refused without it. With sound, both parts lie in a private staging folder until the merge
 * puts the result at URL(); without sound, the video is encoded straight to URL().
 */
#include "gvavfoundationwriter.h"

#include "ffmpegwriter.h"
#include "gvavfoundationintermediateaudiofile.h"
#include "gvavfoundationoutputfiletype.h"
#include "gvavfoundationvideoaudiomerge.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_string.h"
#include "pf_tempfile.h"
#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using Merge = GVAVFoundationVideoAudioMerge;

// The file name without folder and last extension: "/a/clip.final.mov" gives "clip.final". A name
// whose only dot comes first, such as ".mov", is kept whole rather than becoming empty.
std::string Stem(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A name the staging folder can hold: a destination's name may already be as
// long as a name can be, so the part before `suffix` is cut to make room, at a
// whole UTF-8 character.
std::string FittingName(std::string head, const std::string& suffix)
{
    // With ".tmp.wav" as suffix, 8 bytes, and a NAME_MAX of 255, the head may take 247 bytes.
    const size_t room = suffix.size() < NAME_MAX ? NAME_MAX - suffix.size() : 0;
    if (head.size() > room) {
        head.resize(room);
        // Continuation bytes (10xxxxxx) at the cut go first, then the lead byte they belonged to.
        // A multi-byte character that ended exactly at the cut is dropped as well, which costs a
        // character but never leaves half of one.
        while (!head.empty() && (uint8_t(head.back()) & 0xC0) == 0x80)
            head.pop_back();
        if (!head.empty() && uint8_t(head.back()) >= 0xC0)
            head.pop_back();
    }
    return head + suffix;
}

bool IsOneOf(const char* word, std::initializer_list<const char*> choices)
{
    for (const char* choice : choices)
        if (std::strcmp(word, choice) == 0)
            return true;
    return false;
}

// The encoder, profile and pixel format of a codec type.
FFMPEGWriter::EncoderChoice EncoderFor(const std::string& codec)
{
    // Any codec other than the three tested here gets H.264, so a choice always comes back.
    // AddVideoOutputStream checks the container against this choice and BeginWriting opens it,
    // both from fVideoCodec.
    FFMPEGWriter::EncoderChoice choice;
    if (codec == GVAVFoundationWriter::kCodecJPEG) {
        choice.videoEncoder = "mjpeg";
        choice.pixelFormat = AV_PIX_FMT_YUVJ420P;
    } else if (codec == GVAVFoundationWriter::kCodec4444) {
        choice.videoEncoder = "prores_ks";
        choice.videoProfile = FF_PROFILE_PRORES_4444;
        choice.pixelFormat = AV_PIX_FMT_YUVA444P10LE;
    } else if (codec == GVAVFoundationWriter::kCodec422) {
        choice.videoEncoder = "prores_ks";
        choice.videoProfile = FF_PROFILE_PRORES_STANDARD;
        choice.pixelFormat = AV_PIX_FMT_YUV422P10LE;
    } else {
        choice.videoEncoder = "libx264";
        choice.pixelFormat = AV_PIX_FMT_YUV420P;
    }
    return choice;
}

}  // namespace

GVAVFoundationWriter::GVAVFoundationWriter(const char* path, unsigned long, const char* options)
    : GVAVFoundationFile(path, options, false), fAudioCodec(Merge::FourCC("aac "))
{
    // Returning here skips SetValid(true) below, and the container stays unset.
    if (!path || !*path)
        return;
    fContainer = GVAVFoundationOutputFileType(GVAVFoundationLowerExtension(path).c_str());
    // Options that name no preset give a negative ID, and the default codecs stay.
    const int presetID = options ? PF_VideoPresetManager::GetPresetID(options) : -1;
    if (presetID >= 0) {
        PF_VideoPreset preset;
        PF_VideoPresetManager::GetPreset(presetID, &preset);
        fVideoCodec = VideoCodecForWord(preset.fVideoCodec.Buffer(), fVideoCodec.c_str());
        fAudioCodec = AudioCodecForWord(preset.fAudioCodec.Buffer());
    }
    SetValid(true);
}

GVAVFoundationWriter::~GVAVFoundationWriter()
{
    // An encoder still held here means EndWriting was never reached, so its movie is given up
    // instead of finished.
    if (fEncoder)
        fEncoder->Abandon();
    sws_freeContext(fScaler);
    // The sound file goes before the folder it was written in.
    fAudioFile.reset();
    RemoveStagingFolder();
}

// Words are matched exactly, case included: "h264" is known, "H264" is not. A null or unknown word
// keeps the current codec.
const char* GVAVFoundationWriter::VideoCodecForWord(const char* word, const char* current)
{
    if (!word)
        return current;
    if (IsOneOf(word, {"h264", "h.264"}))
        return kCodecH264;
    if (IsOneOf(word, {"jpeg", "jpg"}))
        return kCodecJPEG;
    if (IsOneOf(word, {"ap4h", "4444"}))
        return kCodec4444;
    if (IsOneOf(word, {"apcn", "422"}))
        return kCodec422;
    return current;
}

// Unlike the video lookup, an unknown or null word falls back to AAC, not to the codec set before.
uint32_t GVAVFoundationWriter::AudioCodecForWord(const char* word)
{
    if (!word)
        return Merge::FourCC("aac ");
    if (IsOneOf(word, {"pcm"}))
        return Merge::FourCC("lpcm");
    if (IsOneOf(word, {"mp3"}))
        return Merge::FourCC(".mp3");
    if (IsOneOf(word, {"mp2"}))
        return Merge::FourCC(".mp2");
    if (IsOneOf(word, {"mp1"}))
        return Merge::FourCC(".mp1");
    if (IsOneOf(word, {"alac", "lossless"}))
        return Merge::FourCC("alac");
    return Merge::FourCC("aac ");
}

bool GVAVFoundationWriter::AddVideoOutputStream(unsigned width, unsigned height, unsigned depth)
{
    // The frames being encoded keep the size they began with.
    if (fEncoder)
        return false;
    fVideoWidth = width;
    fVideoHeight = height;
    fVideoDepth = depth;
    TakeOutputSizeWhereUnset(width, height);
    // The movie size is read back from the file and may differ from the track size; PrepareFrames
    // then sets up a scaler between the two.
    fMovieWidth = OutputWidth();
    fMovieHeight = OutputHeight();
    const FFMPEGWriter::EncoderChoice choice = EncoderFor(fVideoCodec);
    const AVCodec* encoder = avcodec_find_encoder_by_name(choice.videoEncoder.c_str());
    const AVOutputFormat* container = av_guess_format(fContainer, nullptr, nullptr);
    // avformat_query_codec answers 1 for a codec the container can hold, 0 for one it can't and a
    // negative value when it doesn't know. Anything but 1 is refused, the unknown case included.
    if (!encoder || !container || avformat_query_codec(container, encoder->id, FF_COMPLIANCE_NORMAL) != 1 ||
        width < 1 || height < 1 || fMovieWidth < 2 || fMovieHeight < 2) {
        std::fprintf(stderr,
                     "AVFoundationWriter::AddVideoOutputStream(): Unable to add video AVAssetWriterInput. The output "
                     "settings might not work with this output format\nSettings: %s %lux%lu\nURL: %s\n",
                     fVideoCodec.c_str(), fMovieWidth, fMovieHeight, URL().c_str());
        // With the sizes at zero BeginWriting refuses to start until a later call here succeeds.
        fVideoWidth = fVideoHeight = fMovieWidth = fMovieHeight = 0;
        return false;
    }
    return true;
}

bool GVAVFoundationWriter::AddAudioOutputStream(unsigned sampleRate, unsigned channels, unsigned bitsPerSample)
{
    // Once writing has begun the video may lie in the staging folder, which a new
    // sound track would replace.
    if (fEncoder)
        return false;
    fAudioFile.reset();
    RemoveStagingFolder();
    // A private folder: no other export and no planted link can meet this file.
    const PF_Path temporary = PF_TempFolder();
    if (temporary.IsEmpty())
        return false;
    // mkdtemp replaces the six X in place, so the pattern must be a writable string and afterwards
    // holds the real folder name.
    std::string pattern = std::string(temporary.Buffer()) + "/zavo-movie-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    fStagingFolder = pattern;
    auto file = std::make_unique<GVAVFoundationIntermediateAudioFile>(sampleRate, channels, bitsPerSample);
    if (!file->Open(StagedSoundPath())) {
        RemoveStagingFolder();
        return false;
    }
    fAudioFile = std::move(file);
    return true;
}

void GVAVFoundationWriter::SetFramesPerSecond(double rate)
{
    fFramesPerSecond = rate;
    GVMediaFile::SetFramesPerSecond(rate);
}

bool GVAVFoundationWriter::BeginWriting()
{
    // Written as !(rate > 0.0) so that NaN is refused too.
    if (fEncoder || fMovieWidth < 2 || fMovieHeight < 2 || !(fFramesPerSecond > 0.0) || fFramesPerSecond > 1000.0)
        return false;
    // The rate is fixed for the whole movie here: a later SetFramesPerSecond must not shift the
    // frame indexes WriteFrame computes.
    fTimeStampRate = fFramesPerSecond;
    if (!PrepareFrames())
        return false;
    // The staged video keeps the destination's extension.
    fVideoTarget =
        fAudioFile ? fStagingFolder + "/" + FittingName("video." + GVAVFoundationLowerExtension(URL()), "") : URL();
    auto encoder = std::make_unique<FFMPEGWriter>();
    encoder->fChoice = EncoderFor(fVideoCodec);
    encoder->fChoice.container = fContainer;
    if (!encoder->Open(fVideoTarget.c_str(), static_cast<float>(fTimeStampRate), 0, fFrame.get(), nullptr)) {
        const PF_Error* error = encoder->GetError();
        std::fprintf(stderr, "AVAssetWriterStatus (3): %s\n", error ? error->Reason().Buffer() : "");
        return false;
    }
    // Handed over only after a successful Open, so a failed start leaves the writer in its idle
    // state.
    fEncoder = std::move(encoder);
    return true;
}

bool GVAVFoundationWriter::WriteFrame(double time, double, void* pixels)
{
    // Depths 25 to 32 round up to the 4 bytes a pixel needed here. The time test refuses NaN as
    // well as negatives, and its upper bound keeps the index below in range: 1.0e7 seconds at 1000
    // frames a second is 1.0e10.
    if (!fEncoder || !pixels || (fVideoDepth + 7) / 8 != 4 || !(time >= 0.0) || time > 1.0e7)
        return false;
    const auto* source = static_cast<const uint8_t*>(pixels);
    // The caller's rows must be packed without padding. At 640 by 480 a row is 2560 bytes, and
    // movie row 0 is read from offset 479 * 2560 = 1226240.
    const size_t rowBytes = size_t(fVideoWidth) * 4;
    const bool reverse = (OutputFormat() & eWriteBGRA) != 0;
    PF_BaseImage& track = fScaler ? *fTrackFrame : *fFrame;
    for (unsigned long row = 0; row < fVideoHeight; ++row) {
        // The frame is turned upside down: its last row is the movie's first.
        const uint8_t* from = source + size_t(fVideoHeight - 1 - row) * rowBytes;
        uint8_t* to = track.fPixels + size_t(row) * size_t(track.fRowBytes);
        if (!reverse) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        // Reversing the four bytes turns B, G, R, A into A, R, G, B, the order the scaler is set
        // up for.
        for (unsigned long x = 0; x < fVideoWidth; ++x, from += 4, to += 4) {
            to[0] = from[3];
            to[1] = from[2];
            to[2] = from[1];
            to[3] = from[0];
        }
    }
    if (fScaler) {
        const uint8_t* from[4] = {fTrackFrame->fPixels, nullptr, nullptr, nullptr};
        const int fromStrides[4] = {fTrackFrame->fRowBytes, 0, 0, 0};
        uint8_t* to[4] = {fFrame->fPixels, nullptr, nullptr, nullptr};
        const int toStrides[4] = {fFrame->fRowBytes, 0, 0, 0};
        if (sws_scale(fScaler, from, fromStrides, 0, fTrackFrame->fHeight, to, toStrides) <= 0)
            return false;
    }
    // Rounded, not truncated: at 30 frames a second a time of 0.0999 gives 2.997, which must
    // become frame 3 and not 2.
    const int64_t index = std::llround(time * fTimeStampRate);
    return fEncoder->AddFrameAt(fFrame.get(), index);
}

bool GVAVFoundationWriter::WriteSound(double startTime, double endTime, void* samples, long frameCount)
{
    // Needs a sound track but not a started encoder, so sound may arrive before BeginWriting.
    return fAudioFile && fAudioFile->WriteSamples(samples, startTime, endTime, frameCount);
}

bool GVAVFoundationWriter::EndWriting()
{
    if (!fEncoder)
        return false;
    // Taking the encoder out ends the writing state whatever happens next; a second EndWriting
    // returns false.
    std::unique_ptr<FFMPEGWriter> encoder = std::move(fEncoder);
    if (!encoder->Close()) {
        const PF_Error* error = encoder->GetError();
        std::fprintf(stderr, "AVAssetWriterStatus (3): %s\n", error ? error->Reason().Buffer() : "");
        RemoveStagingFolder();
        return false;
    }
    if (!fAudioFile)
        return true;
    // The sound's path and format are copied into the merge while fAudioFile still exists; it is
    // released before the merge runs.
    Merge merge(fVideoTarget, fAudioFile->URL());
    merge.SetDestinationURL(URL());
    merge.videoCodec = fVideoCodec;
    merge.audioCodec = fAudioCodec;
    merge.numAudioChannels = fAudioFile->NumChannels();
    merge.audioSampleRate = fAudioFile->SampleRate();
    merge.audioSampleBitSize = fAudioFile->SampleBitSize();
    // The sound must be closed before the merge reads it. If closing fails the merge is skipped
    // and error stays null, hence the fallback text below.
    const bool closed = fAudioFile->Close();
    fAudioFile.reset();
    PF_Error* error = nullptr;
    const bool merged = closed && merge.MergeWithError(&error);
    if (!merged)
        std::fprintf(stderr, "GVAVFoundationWriter::EndWriting() - Unable to merge audio and video: %s\n",
                     error ? error->Reason().Buffer() : "the staged sound could not be finished");
    delete error;
    RemoveStagingFolder();
    return merged;
}

// The encoder takes frames at the movie's size; frames of another track size are
// turned upright at their own size first, then scaled.
bool GVAVFoundationWriter::PrepareFrames()
{
    // Clamps instead of converting directly, since a size above INT_MAX could turn negative as an
    // int.
    const auto toInt = [](unsigned long value) { return static_cast<int>(std::min<unsigned long>(value, INT_MAX)); };
    // Leftovers of an earlier start are dropped first. WriteFrame takes a non-null fScaler as the
    // sign that fTrackFrame exists, so both are cleared together.
    sws_freeContext(fScaler);
    fScaler = nullptr;
    fTrackFrame.reset();
    fFrame = std::make_unique<PF_BaseImage>();
    if (fFrame->Initialize(toInt(fMovieWidth), toInt(fMovieHeight), 32) != 0)
        return false;
    if (fMovieWidth == fVideoWidth && fMovieHeight == fVideoHeight)
        return true;
    fTrackFrame = std::make_unique<PF_BaseImage>();
    if (fTrackFrame->Initialize(toInt(fVideoWidth), toInt(fVideoHeight), 32) != 0)
        return false;
    fScaler = sws_getContext(fTrackFrame->fWidth, fTrackFrame->fHeight, AV_PIX_FMT_ARGB, fFrame->fWidth,
                             fFrame->fHeight, AV_PIX_FMT_ARGB, SWS_BICUBIC, nullptr, nullptr, nullptr);
    return fScaler != nullptr;
}

void GVAVFoundationWriter::RemoveStagingFolder()
{
    if (fStagingFolder.empty())
        return;
    unlink(StagedSoundPath().c_str());
    // The video is deleted only when its path begins with the staging folder: without sound
    // fVideoTarget is the destination itself, which must survive.
    if (!fVideoTarget.empty() && fVideoTarget.compare(0, fStagingFolder.size(), fStagingFolder) == 0)
        unlink(fVideoTarget.c_str());
    // rmdir removes only an empty folder, so both files go first. The name is cleared last because
    // StagedSoundPath builds on it.
    rmdir(fStagingFolder.c_str());
    fStagingFolder.clear();
}

std::string GVAVFoundationWriter::StagedSoundPath() const
{
    // Built anew from URL() on each call, so the path opened for the sound and the one deleted
    // later agree as long as the folder and URL stay the same.
    return fStagingFolder + "/" + FittingName(Stem(URL()), ".tmp.wav");
}
