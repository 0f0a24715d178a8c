/*
 * Defines FFmpeg's functions under their own names, so callers use the usual headers while the
 * real libraries are opened at run time. A call enters a stub, which goes through Forward; on the
 * first call Forward asks PF_MovieLibraries::Symbol for the address, and the first such request
 * opens the libraries. The address is then kept for that stub and called directly. When a library
 * or function is not there, the stub answers with the value from Unavailable, so the caller meets
 * a failed call.
 */
#include "pf_movielibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <type_traits>

namespace {

// The major comes from the headers this is compiled with, so the library opened has the struct
// layouts and signatures that the stubs assume. SharedObjectName("avformat", 5) gives
// "libavformat.so.5"; a library of another major is not accepted in its place.
std::string SharedObjectName(const char* library, int major)
{
    return "lib" + std::string(library) + ".so." + std::to_string(major);
}

// The format library brings the codec, utility and resampling libraries as
// its own dependencies; the scaler stands apart.
struct MovieLibraryHandles {
    // Never closed: the addresses kept in Forward point into these libraries for the rest of the
    // process.
    void* format = nullptr;
    void* scale = nullptr;

    MovieLibraryHandles()
    {
        // RTLD_NOW makes a library with unresolved functions fail here and not in the middle of a
        // movie; RTLD_LOCAL keeps its names out of the global scope, where they would meet the
        // stubs of the same names.
        format = dlopen(SharedObjectName("avformat", LIBAVFORMAT_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (format)
            scale = dlopen(SharedObjectName("swscale", LIBSWSCALE_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL);
        // The scaler is not tried once the format library has failed, so dlerror still tells of
        // that failure. With the scaler alone missing, the message appears but the format
        // library's functions can still be found.
        if (!format || !scale)
            std::fprintf(stderr, "The movie libraries could not be loaded: %s\n", dlerror());
    }
};

// What a stub answers when the libraries are missing: an error code for the
// calls that return one, nothing otherwise, so the caller's failure path runs.
template <typename Result>
Result Unavailable()
{
    // Only exactly int counts as an error code: AVERROR(ENOSYS) is negative, as FFmpeg's callers
    // test for. A pointer becomes null, and int64_t, an enum or a struct becomes zero, which is
    // not marked as an error. For void neither branch applies, since there is no value to return.
    if constexpr (std::is_same_v<Result, int>)
        return AVERROR(ENOSYS);
    else if constexpr (!std::is_void_v<Result>)
        return Result{};
}

// Calls the libraries' function of the same name as `Stub`; each stub looks
// its function up once.
template <auto Stub, typename... Arguments>
auto Forward(const char* name, Arguments... arguments) -> decltype(Stub(arguments...))
{
    // A static of the template, so each stub has its own, initialised once even when threads make
    // the first call together. A null is kept as well and the lookup is not repeated. The compiler
    // cannot compare `name` with `Stub`: the name of another function would be called with the
    // wrong signature.
    static const auto library = reinterpret_cast<decltype(Stub)>(PF_MovieLibraries::Symbol(name));
    if (!library)
        return Unavailable<decltype(Stub(arguments...))>();
    // The argument types were deduced from the stub's own parameters, so a null callback arrives
    // here as a typed function pointer and not as a bare nullptr.
    return library(arguments...);
}

}  // namespace

void* PF_MovieLibraries::Symbol(const char* name)
{
    // Opened by the first lookup, once for the process, so the message about missing libraries is
    // printed at most once and libraries installed later are not noticed.
    static const MovieLibraryHandles handles;
    // A null handle must be skipped: dlsym takes null as RTLD_DEFAULT, a search of the whole
    // program, which could find the stub itself and have it call itself without end. A search by
    // handle also covers the library's dependencies, so av_malloc is found through avformat, while
    // sws_scale comes from the second handle.
    for (void* handle : {handles.format, handles.scale})
        if (void* symbol = handle ? dlsym(handle, name) : nullptr)
            return symbol;
    return nullptr;
}

// The stubs, with the libraries' own declarations.
extern "C" {

// Null when unavailable, the same answer as for a failed allocation, so one check serves both.
AVAudioFifo* av_audio_fifo_alloc(enum AVSampleFormat sample_fmt, int channels, int nb_samples)
{
    return Forward<av_audio_fifo_alloc>("av_audio_fifo_alloc", sample_fmt, channels, nb_samples);
}

void av_audio_fifo_free(AVAudioFifo* af)
{
    // Forward is void here too, and returning a void expression is allowed, so void calls need no
    // form of their own.
    return Forward<av_audio_fifo_free>("av_audio_fifo_free", af);
}

int av_audio_fifo_read(AVAudioFifo* af, void** data, int nb_samples)
{
    return Forward<av_audio_fifo_read>("av_audio_fifo_read", af, data, nb_samples);
}

int av_audio_fifo_size(AVAudioFifo* af)
{
    return Forward<av_audio_fifo_size>("av_audio_fifo_size", af);
}

int av_audio_fifo_write(AVAudioFifo* af, void** data, int nb_samples)
{
    return Forward<av_audio_fifo_write>("av_audio_fifo_write", af, data, nb_samples);
}

int av_channel_layout_compare(const AVChannelLayout* chl, const AVChannelLayout* chl1)
{
    return Forward<av_channel_layout_compare>("av_channel_layout_compare", chl, chl1);
}

int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src)
{
    return Forward<av_channel_layout_copy>("av_channel_layout_copy", dst, src);
}

void av_channel_layout_default(AVChannelLayout* ch_layout, int nb_channels)
{
    return Forward<av_channel_layout_default>("av_channel_layout_default", ch_layout, nb_channels);
}

void av_channel_layout_uninit(AVChannelLayout* channel_layout)
{
    return Forward<av_channel_layout_uninit>("av_channel_layout_uninit", channel_layout);
}

int av_compare_ts(int64_t ts_a, AVRational tb_a, int64_t ts_b, AVRational tb_b)
{
    return Forward<av_compare_ts>("av_compare_ts", ts_a, tb_a, ts_b, tb_b);
}

// AVRational is a struct, so the fallback is 0/0: its denominator must not be divided by.
AVRational av_d2q(double d, int max)
{
    return Forward<av_d2q>("av_d2q", d, max);
}

void av_dict_free(AVDictionary** m)
{
    return Forward<av_dict_free>("av_dict_free", m);
}

int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags)
{
    return Forward<av_dict_set>("av_dict_set", pm, key, value, flags);
}

int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                        const AVCodec** decoder_ret, int flags)
{
    return Forward<av_find_best_stream>("av_find_best_stream", ic, type, wanted_stream_nb, related_stream, decoder_ret,
                                        flags);
}

AVFrame* av_frame_alloc()
{
    return Forward<av_frame_alloc>("av_frame_alloc");
}

AVFrame* av_frame_clone(const AVFrame* src)
{
    return Forward<av_frame_clone>("av_frame_clone", src);
}

void av_frame_free(AVFrame** frame)
{
    return Forward<av_frame_free>("av_frame_free", frame);
}

int av_frame_get_buffer(AVFrame* frame, int align)
{
    return Forward<av_frame_get_buffer>("av_frame_get_buffer", frame, align);
}

int av_frame_make_writable(AVFrame* frame)
{
    return Forward<av_frame_make_writable>("av_frame_make_writable", frame);
}

void av_frame_move_ref(AVFrame* dst, AVFrame* src)
{
    return Forward<av_frame_move_ref>("av_frame_move_ref", dst, src);
}

void av_frame_unref(AVFrame* frame)
{
    return Forward<av_frame_unref>("av_frame_unref", frame);
}

// `ptr` is the address of the caller's pointer, passed as void*; the library frees the block and
// nulls the pointer. The fallback does neither, which is enough for a pointer that av_malloc left
// null.
void av_freep(void* ptr)
{
    return Forward<av_freep>("av_freep", ptr);
}

// Without the library PF_MovieFileInput::Open gets null for its buffer, closes the descriptor and
// returns AVERROR(ENOMEM), so the missing library shows there as a lack of memory.
void* av_malloc(size_t size)
{
    return Forward<av_malloc>("av_malloc", size);
}

const char* av_get_media_type_string(enum AVMediaType media_type)
{
    return Forward<av_get_media_type_string>("av_get_media_type_string", media_type);
}

int av_get_bytes_per_sample(enum AVSampleFormat sample_fmt)
{
    return Forward<av_get_bytes_per_sample>("av_get_bytes_per_sample", sample_fmt);
}

// An enum is not int to Unavailable: the fallback is value 0, AV_SAMPLE_FMT_U8, and not
// AV_SAMPLE_FMT_NONE, which is -1.
enum AVSampleFormat av_get_packed_sample_fmt(enum AVSampleFormat sample_fmt)
{
    return Forward<av_get_packed_sample_fmt>("av_get_packed_sample_fmt", sample_fmt);
}

const AVOutputFormat* av_guess_format(const char* short_name, const char* filename, const char* mime_type)
{
    return Forward<av_guess_format>("av_guess_format", short_name, filename, mime_type);
}

// Value 0 is AV_CODEC_ID_NONE, so the fallback reads as no codec.
enum AVCodecID av_guess_codec(const AVOutputFormat* fmt, const char* short_name, const char* filename,
                              const char* mime_type, enum AVMediaType type)
{
    return Forward<av_guess_codec>("av_guess_codec", fmt, short_name, filename, mime_type, type);
}

int av_index_search_timestamp(AVStream* st, int64_t timestamp, int flags)
{
    return Forward<av_index_search_timestamp>("av_index_search_timestamp", st, timestamp, flags);
}

// The library takes over the packet's reference; on the fallback the packet still holds it and
// stays the caller's to free.
int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt)
{
    return Forward<av_interleaved_write_frame>("av_interleaved_write_frame", s, pkt);
}

// A va_list can be handed on through Forward as one argument, which the "..." of av_log could not;
// LibraryLog formats its lines through this.
int av_log_format_line2(void* ptr, int level, const char* fmt, va_list vl, char* line, int line_size, int* print_prefix)
{
    return Forward<av_log_format_line2>("av_log_format_line2", ptr, level, fmt, vl, line, line_size, print_prefix);
}

// The library keeps the function pointer and calls it from whichever thread logs.
void av_log_set_callback(void (*callback)(void*, int, const char*, va_list))
{
    return Forward<av_log_set_callback>("av_log_set_callback", callback);
}

// RouteLibraryLog makes its first library call here, which opens the libraries unless an earlier
// stub already did.
void av_log_set_level(int level)
{
    return Forward<av_log_set_level>("av_log_set_level", level);
}

int av_opt_set_int(void* obj, const char* name, int64_t val, int search_flags)
{
    return Forward<av_opt_set_int>("av_opt_set_int", obj, name, val, search_flags);
}

AVPacket* av_packet_alloc()
{
    return Forward<av_packet_alloc>("av_packet_alloc");
}

void av_packet_free(AVPacket** pkt)
{
    return Forward<av_packet_free>("av_packet_free", pkt);
}

void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst)
{
    return Forward<av_packet_rescale_ts>("av_packet_rescale_ts", pkt, tb_src, tb_dst);
}

void av_packet_unref(AVPacket* pkt)
{
    return Forward<av_packet_unref>("av_packet_unref", pkt);
}

int av_read_frame(AVFormatContext* s, AVPacket* pkt)
{
    return Forward<av_read_frame>("av_read_frame", s, pkt);
}

// int64_t falls back to 0, which is also a valid time, so the result alone does not show a missing
// library.
int64_t av_rescale(int64_t a, int64_t b, int64_t c)
{
    return Forward<av_rescale>("av_rescale", a, b, c);
}

int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq)
{
    return Forward<av_rescale_q>("av_rescale_q", a, bq, cq);
}

int64_t av_rescale_q_rnd(int64_t a, AVRational bq, AVRational cq, enum AVRounding rnd)
{
    return Forward<av_rescale_q_rnd>("av_rescale_q_rnd", a, bq, cq, rnd);
}

int av_sample_fmt_is_planar(enum AVSampleFormat sample_fmt)
{
    return Forward<av_sample_fmt_is_planar>("av_sample_fmt_is_planar", sample_fmt);
}

int av_samples_alloc_array_and_samples(uint8_t*** audio_data, int* linesize, int nb_channels, int nb_samples,
                                       enum AVSampleFormat sample_fmt, int align)
{
    return Forward<av_samples_alloc_array_and_samples>("av_samples_alloc_array_and_samples", audio_data, linesize,
                                                       nb_channels, nb_samples, sample_fmt, align);
}

int av_samples_set_silence(uint8_t** audio_data, int offset, int nb_samples, int nb_channels,
                           enum AVSampleFormat sample_fmt)
{
    return Forward<av_samples_set_silence>("av_samples_set_silence", audio_data, offset, nb_samples, nb_channels,
                                           sample_fmt);
}

int av_seek_frame(AVFormatContext* s, int stream_index, int64_t timestamp, int flags)
{
    return Forward<av_seek_frame>("av_seek_frame", s, stream_index, timestamp, flags);
}

// The fallback writes nothing to errbuf, so the caller's buffer has to hold a terminated text
// beforehand.
int av_strerror(int errnum, char* errbuf, size_t errbuf_size)
{
    return Forward<av_strerror>("av_strerror", errnum, errbuf, errbuf_size);
}

int av_write_trailer(AVFormatContext* s)
{
    return Forward<av_write_trailer>("av_write_trailer", s);
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
{
    return Forward<avcodec_alloc_context3>("avcodec_alloc_context3", codec);
}

const AVCodec* avcodec_find_decoder(enum AVCodecID id)
{
    return Forward<avcodec_find_decoder>("avcodec_find_decoder", id);
}

const AVCodec* avcodec_find_encoder(enum AVCodecID id)
{
    return Forward<avcodec_find_encoder>("avcodec_find_encoder", id);
}

const AVCodec* avcodec_find_encoder_by_name(const char* name)
{
    return Forward<avcodec_find_encoder_by_name>("avcodec_find_encoder_by_name", name);
}

void avcodec_flush_buffers(AVCodecContext* avctx)
{
    return Forward<avcodec_flush_buffers>("avcodec_flush_buffers", avctx);
}

void avcodec_free_context(AVCodecContext** avctx)
{
    return Forward<avcodec_free_context>("avcodec_free_context", avctx);
}

const char* avcodec_get_name(enum AVCodecID id)
{
    return Forward<avcodec_get_name>("avcodec_get_name", id);
}

int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options)
{
    return Forward<avcodec_open2>("avcodec_open2", avctx, codec, options);
}

int avcodec_parameters_copy(AVCodecParameters* dst, const AVCodecParameters* src)
{
    return Forward<avcodec_parameters_copy>("avcodec_parameters_copy", dst, src);
}

int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec)
{
    return Forward<avcodec_parameters_from_context>("avcodec_parameters_from_context", par, codec);
}

int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par)
{
    return Forward<avcodec_parameters_to_context>("avcodec_parameters_to_context", codec, par);
}

int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame)
{
    return Forward<avcodec_receive_frame>("avcodec_receive_frame", avctx, frame);
}

// AVERROR(ENOSYS) differs from AVERROR(EAGAIN) and AVERROR_EOF, so a loop that drains the encoder
// can tell this failure from a request for more input or the end.
int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt)
{
    return Forward<avcodec_receive_packet>("avcodec_receive_packet", avctx, avpkt);
}

// A null frame is passed on unchanged: it tells the encoder that no more come and starts the
// drain.
int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame)
{
    return Forward<avcodec_send_frame>("avcodec_send_frame", avctx, frame);
}

int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt)
{
    return Forward<avcodec_send_packet>("avcodec_send_packet", avctx, avpkt);
}

AVFormatContext* avformat_alloc_context()
{
    return Forward<avformat_alloc_context>("avformat_alloc_context");
}

int avformat_alloc_output_context2(AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name,
                                   const char* filename)
{
    return Forward<avformat_alloc_output_context2>("avformat_alloc_output_context2", ctx, oformat, format_name,
                                                   filename);
}

// The library nulls *s and leaves a custom pb to its maker, hence PF_MovieFileInput::Close takes
// the pb out before calling.
void avformat_close_input(AVFormatContext** s)
{
    return Forward<avformat_close_input>("avformat_close_input", s);
}

int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options)
{
    return Forward<avformat_find_stream_info>("avformat_find_stream_info", ic, options);
}

void avformat_free_context(AVFormatContext* s)
{
    return Forward<avformat_free_context>("avformat_free_context", s);
}

const AVIndexEntry* avformat_index_get_entry(AVStream* st, int idx)
{
    return Forward<avformat_index_get_entry>("avformat_index_get_entry", st, idx);
}

AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c)
{
    return Forward<avformat_new_stream>("avformat_new_stream", s, c);
}

int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options)
{
    return Forward<avformat_open_input>("avformat_open_input", ps, url, fmt, options);
}

int avformat_query_codec(const AVOutputFormat* ofmt, enum AVCodecID codec_id, int std_compliance)
{
    return Forward<avformat_query_codec>("avformat_query_codec", ofmt, codec_id, std_compliance);
}

int avformat_write_header(AVFormatContext* s, AVDictionary** options)
{
    return Forward<avformat_write_header>("avformat_write_header", s, options);
}

// The library may replace `buffer` later, which is why FreeInput frees input->buffer and not the
// pointer given here.
AVIOContext* avio_alloc_context(unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
                                int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
                                int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
                                int64_t (*seek)(void* opaque, int64_t offset, int whence))
{
    return Forward<avio_alloc_context>("avio_alloc_context", buffer, buffer_size, write_flag, opaque, read_packet,
                                       write_packet, seek);
}

int avio_closep(AVIOContext** s)
{
    return Forward<avio_closep>("avio_closep", s);
}

void avio_context_free(AVIOContext** s)
{
    return Forward<avio_context_free>("avio_context_free", s);
}

int64_t avio_size(AVIOContext* s)
{
    return Forward<avio_size>("avio_size", s);
}

int avio_open(AVIOContext** s, const char* url, int flags)
{
    return Forward<avio_open>("avio_open", s, url, flags);
}

int swr_alloc_set_opts2(struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
                        int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                        int in_sample_rate, int log_offset, void* log_ctx)
{
    return Forward<swr_alloc_set_opts2>("swr_alloc_set_opts2", ps, out_ch_layout, out_sample_fmt, out_sample_rate,
                                        in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx);
}

// A count of samples and a negative error share the int, so the fallback reads as an error.
int swr_convert(struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count)
{
    return Forward<swr_convert>("swr_convert", s, out, out_count, in, in_count);
}

void swr_free(struct SwrContext** s)
{
    return Forward<swr_free>("swr_free", s);
}

int swr_get_out_samples(struct SwrContext* s, int in_samples)
{
    return Forward<swr_get_out_samples>("swr_get_out_samples", s, in_samples);
}

int swr_init(struct SwrContext* s)
{
    return Forward<swr_init>("swr_init", s);
}

int swr_set_matrix(struct SwrContext* s, const double* matrix, int stride)
{
    return Forward<swr_set_matrix>("swr_set_matrix", s, matrix, stride);
}

void sws_freeContext(struct SwsContext* swsContext)
{
    return Forward<sws_freeContext>("sws_freeContext", swsContext);
}

// The result replaces `context`, which the library frees when the sizes, formats or flags differ;
// the old pointer must not be used after that. On the fallback nothing is freed.
struct SwsContext* sws_getCachedContext(struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                                        int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
                                        SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param)
{
    return Forward<sws_getCachedContext>("sws_getCachedContext", context, srcW, srcH, srcFormat, dstW, dstH, dstFormat,
                                         flags, srcFilter, dstFilter, param);
}

struct SwsContext* sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                                  enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                                  const double* param)
{
    return Forward<sws_getContext>("sws_getContext", srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter,
                                   dstFilter, param);
}

// The array parameters are pointers by the time Forward copies them, so no picture data is copied:
// the library writes into the caller's `dst` planes.
int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
              int srcSliceH, uint8_t* const dst[], const int dstStride[])
{
    return Forward<sws_scale>("sws_scale", c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}
}  // extern "C"
