// The document's soundtrack: finding the layers that carry sound and writing
// their mix to a sound file.
#include "zavodoc.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "pf_audioextractor.h"
#include "pf_error.h"
#include "pf_siblingtemporaryfile_p.h"
#include "zavosoundtrackmixer.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr int kGatherInsideGroups = 1;
constexpr int kGatherTopLevel = 2;
// Frames mixed and written at a time: the whole memory a mix needs, however long.
constexpr int64_t kBlockFrames = 65536;
// libsndfile takes Ogg Vorbis in pieces of this many samples.
constexpr int64_t kWritePiece = 65536;
constexpr int kOutputChannels = 2;
// A WAV file's sizes are 32-bit: a longer file's header would wrap round.
constexpr int64_t kWAVByteLimit = 0xFFFFFFFF;
// What libsndfile writes beside a WAV file's samples: 44 bytes for PCM, a few
// more chunks for floats.
constexpr int64_t kWAVHeaderRoom = 128;
std::atomic<int64_t> gWAVByteLimit{kWAVByteLimit};

constexpr const char* kSoundtrackErrorDomain = "ZavoDocError";
constexpr int kErrSoundtrackNotWritten = -30;

int BytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:  // 8-bit samples and the encodings that squeeze a sample below a byte
        return 1;
    }
}

// A WAV mix too long for the format's sizes goes into RF64, the same container
// with 64-bit sizes, under the same name; every shorter one stays plain WAV.
int ContainerFor(int format, int64_t frames)
{
    if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
        return format;
    const int64_t bytes = frames * kOutputChannels * BytesPerSample(format) + kWAVHeaderRoom;
    return bytes <= gWAVByteLimit ? format : (format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64;
}

void SetNotWrittenError(PF_Error** error, const std::string& path, const PF_String& cause)
{
    if (error)
        *error = PF_Error::errorWithCodeReasonAndCause(
            kErrSoundtrackNotWritten, PF_String(("Could not write the soundtrack " + path).c_str()), cause,
            kSoundtrackErrorDomain);
}

bool IsSoundLayer(const ZavoLayer* layer)
{
    if (layer->LayerType() == LT_AUDIO)
        return true;
    if (layer->LayerType() != LT_IMAGE)
        return false;
    const PF_AudioExtractor* extractor = static_cast<const AudioLayer*>(layer)->Extractor();
    return extractor && extractor->fSamples && extractor->fSampleCount > 0;
}

// libsndfile writes through these calls on the temporary file's descriptor, so
// that every failed write is seen, also those of the pages an Ogg encoder
// flushes while it closes, which sf_close does not report.
struct SoundFileIO {
    int descriptor = -1;
    bool failed = false;
    int error = 0;  // the errno of the failed write

    static SoundFileIO& Of(void* data) { return *static_cast<SoundFileIO*>(data); }

    static sf_count_t Length(void* data)
    {
        struct stat info {};
        return fstat(Of(data).descriptor, &info) == 0 ? info.st_size : -1;
    }
    static sf_count_t Seek(sf_count_t offset, int whence, void* data)
    {
        return lseek(Of(data).descriptor, offset, whence);
    }
    static sf_count_t Tell(void* data) { return lseek(Of(data).descriptor, 0, SEEK_CUR); }
    static sf_count_t Read(void* bytes, sf_count_t count, void* data)
    {
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t got = read(Of(data).descriptor, static_cast<char*>(bytes) + done, count - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }
    static sf_count_t Write(const void* bytes, sf_count_t count, void* data)
    {
        SoundFileIO& io = Of(data);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t put = write(io.descriptor, static_cast<const char*>(bytes) + done, count - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                io.failed = true;
                io.error = put < 0 ? errno : ENOSPC;
                break;
            }
            done += put;
        }
        return done;
    }
};

SF_VIRTUAL_IO gSoundFileCalls = {SoundFileIO::Length, SoundFileIO::Seek, SoundFileIO::Read, SoundFileIO::Write,
                                 SoundFileIO::Tell};

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

bool WriteSamples(SNDFILE* file, const float* samples, int64_t count)
{
    for (int64_t done = 0; done < count;) {
        const int64_t piece = std::min(kWritePiece, count - done);
        if (sf_write_float(file, samples + done, piece) != piece)
            return false;
        done += piece;
    }
    return true;
}

// Mixes `frames` output frames block by block into the open file.
bool MixInto(SNDFILE* file, ZavoSoundtrackMixer& mixer, int64_t frames, const std::atomic<bool>* cancel)
{
    std::vector<float> block(static_cast<size_t>(2 * std::min(frames, kBlockFrames)));
    for (int64_t done = 0; done < frames;) {
        if (cancel && cancel->load())
            return false;
        const int64_t count = std::min(kBlockFrames, frames - done);
        mixer.Mix(block.data(), count);
        if (!WriteSamples(file, block.data(), 2 * count))
            return false;
        done += count;
    }
    return true;
}

// Mixes `frames` output frames into a sound file written on `stream`; false,
// with the system's words for why, when any write failed.
bool WriteSoundFile(FILE* stream, SF_INFO info, ZavoSoundtrackMixer& mixer, int64_t frames, PF_String& cause,
                    const std::atomic<bool>* cancel)
{
    SoundFileIO io;
    io.descriptor = fileno(stream);
    SoundFile file(sf_open_virtual(&gSoundFileCalls, SFM_WRITE, &info, &io));
    if (!file) {
        cause = sf_strerror(nullptr);
        return false;
    }
    // A level above 1 can push the sum past full scale: clip it rather than let
    // the 16-bit samples wrap round.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const bool mixed = MixInto(file.get(), mixer, frames, cancel);
    // Closing writes the header (and Vorbis its last pages): it must succeed too.
    const bool closed = sf_close(file.release()) == 0;
    if (mixed && closed && !io.failed)
        return true;
    cause = PF_Error::CauseOfErrno(io.error);
    return false;
}

}  // namespace

void ZavoDoc::GatherAudioLayers(std::vector<ZavoLayer*>& list, GroupLayer* group)
{
    const bool topLevel = !group;
    if (topLevel) {
        list.clear();
        group = Root();
        if (!group)
            return;
    }
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (IsSoundLayer(layer) && !(topLevel && fAudioGatherMode == kGatherInsideGroups))
            list.push_back(layer);
        if (layer->IsGroupType() && !(topLevel && fAudioGatherMode == kGatherTopLevel))
            GatherAudioLayers(list, static_cast<GroupLayer*>(layer));
    }
}

bool ZavoDoc::ExportSoundtrack(const char* path, int startFrame, int endFrame, int format, int sampleRate,
                               PF_Error** error, const std::atomic<bool>* cancel)
{
    std::vector<ZavoLayer*> layers;
    GatherAudioLayers(layers, nullptr);
    if (layers.empty() || !path || !*path)
        return false;
    const int64_t frames = ZavoSoundtrackMixer::FrameCount(startFrame, endFrame, Fps(), sampleRate);
    if (frames < 1)
        return false;

    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    FILE* stream = temporary.IsOpen() ? temporary.OpenStream("w+b") : nullptr;
    if (!stream) {
        SetNotWrittenError(error, target, PF_Error::CauseOfErrno(errno));
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = kOutputChannels;
    info.format = ContainerFor(format == 0 ? kSoundtrackWAV : format, frames);
    ZavoSoundtrackMixer mixer(this, layers, startFrame, sampleRate);
    PF_String cause;
    if (!WriteSoundFile(stream, info, mixer, frames, cause, cancel)) {
        if (!(cancel && cancel->load()))
            SetNotWrittenError(error, target, cause);
        return false;
    }
    errno = 0;
    if (temporary.TakeModeOf(target) && temporary.FlushAndClose() && temporary.MoveOver(target, true))
        return true;
    SetNotWrittenError(error, target, PF_Error::CauseOfErrno(errno));
    return false;
}

void ZavoDoc::SetSoundtrackWAVLimitForTesting(int64_t bytes)
{
    gWAVByteLimit = bytes > 0 ? bytes : kWAVByteLimit;
}
