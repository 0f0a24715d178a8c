#include "pf_moviefileinput.h"

#include "pf_regularfile.h"

#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kBufferBytes = 65536;

int DescriptorOf(void* opaque)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(opaque));
}

int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    ssize_t got = 0;
    do
        got = ::read(DescriptorOf(opaque), buffer, static_cast<size_t>(size));
    while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<int>(got) : got == 0 ? AVERROR_EOF : AVERROR(errno);
}

int64_t SeekInMovie(void* opaque, int64_t offset, int whence)
{
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return fstat(DescriptorOf(opaque), &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(DescriptorOf(opaque), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

void FreeInput(AVIOContext* input)
{
    ::close(DescriptorOf(input->opaque));
    av_freep(&input->buffer);
    avio_context_free(&input);
}

}  // namespace

int PF_MovieFileInput::Open(AVFormatContext** format, const char* path)
{
    *format = nullptr;
    const int descriptor = PF_RegularFile::OpenDescriptorForReading(path);
    if (descriptor < 0)
        return AVERROR(errno);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    AVIOContext* input = buffer ? avio_alloc_context(buffer, kBufferBytes, 0, reinterpret_cast<void*>(intptr_t(descriptor)),
                                                     ReadPacket, nullptr, SeekInMovie)
                                : nullptr;
    *format = input ? avformat_alloc_context() : nullptr;
    if (!*format) {
        if (input)
            FreeInput(input);
        else {
            av_freep(&buffer);
            ::close(descriptor);
        }
        return AVERROR(ENOMEM);
    }
    (*format)->pb = input;
    // The movie is the file alone. A playlist or list of files in its place
    // (HLS, concat, SDP) would have the library open the paths and addresses it
    // names: other files, a FIFO that waits for ever, a server anywhere. No
    // protocol has this name, so every such open is refused.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(format, path, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        FreeInput(input);  // the library freed the movie but leaves its input to us
    return opened;
}

void PF_MovieFileInput::Close(AVFormatContext** format)
{
    if (!format || !*format)
        return;
    AVIOContext* input = ((*format)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*format)->pb : nullptr;
    avformat_close_input(format);
    if (input && input->read_packet == ReadPacket)
        FreeInput(input);
}
