/*
 * Keeps the last error for the media workers and holds one process-wide log level that also
 * governs what FFmpeg prints. SetError finds the cause and hands it to SetErrorWithCause, which
 * stores the error and prints unless silenced. RouteLibraryLog installs LibraryLog once; from then
 * on SetLogLevel passes changes to the libraries, and QuietLibraryLog mutes the calling thread.
 */
#include "pf_mediabaseio.h"

#include "pf_error.h"
#include "pf_string.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

std::atomic<PF_MediaBaseIO::LogLevel> gLogLevel{PF_MediaBaseIO::LogLevel::kErrors};
// Whether the movie libraries' log goes through LibraryLog yet: until then
// the libraries are not even loaded, and a level is only kept for them.
std::atomic<bool> gRouted{false};
// Per thread, so a trial on one thread does not hide messages logged from another.
thread_local bool tQuiet = false;

int MostDetailedLibraryLevel()
{
    switch (gLogLevel.load()) {
    case PF_MediaBaseIO::LogLevel::kSilent:
        return AV_LOG_QUIET;
    case PF_MediaBaseIO::LogLevel::kVerbose:
        return AV_LOG_INFO;
    case PF_MediaBaseIO::LogLevel::kErrors:
        break;
    }
    return AV_LOG_ERROR;
}

void LibraryLog(void* context, int level, const char* format, va_list arguments)
{
    // FFmpeg's numbers grow with detail and a replaced callback must filter for itself: at kErrors
    // the limit is 16, so a warning, 24, is dropped.
    if (tQuiet || level > MostDetailedLibraryLevel())
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::fputs(line, stderr);
}

}  // namespace

PF_MediaBaseIO::PF_MediaBaseIO() = default;

// Defined here, where PF_Error is complete, as unique_ptr must delete it.
PF_MediaBaseIO::~PF_MediaBaseIO() = default;

// A printed line "reason: %s" names the cause after the colon: FFmpeg's text for
// its error code, which the record keeps too.
void PF_MediaBaseIO::SetError(int code, const char* reason, const char* printed, const char* detail)
{
    const std::string_view line = printed ? printed : "";
    // "Cannot open: %s\n" makes `detail` the cause; "Cannot open %s\n" leaves it null.
    const bool causeFollows = line.ends_with(": %s") || line.ends_with(": %s\n");
    SetErrorWithCause(code, reason, causeFollows ? detail : nullptr, printed, detail);
}

void PF_MediaBaseIO::SetErrorWithCause(int code, const char* reason, const char* cause, const char* printed,
                                       const char* detail)
{
    fError.reset(PF_Error::errorWithCodeReasonAndCause(code, PF_String(reason), cause ? PF_String(cause) : PF_String(),
                                                       kErrorDomain));
    if (printed && gLogLevel.load() != LogLevel::kSilent)
        std::fprintf(stderr, printed, detail);
}

void PF_MediaBaseIO::SetLogLevel(LogLevel level)
{
    gLogLevel = level;
    if (gRouted.load())
        av_log_set_level(MostDetailedLibraryLevel());
}

PF_MediaBaseIO::LogLevel PF_MediaBaseIO::CurrentLogLevel()
{
    return gLogLevel.load();
}

void PF_MediaBaseIO::RouteLibraryLog()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        // Set before the level is read: a SetLogLevel running meanwhile either sees the flag or
        // has its level read below.
        gRouted = true;
        av_log_set_level(MostDetailedLibraryLevel());
        av_log_set_callback(LibraryLog);
    });
}

// Saves the old flag so that a nested guard leaves the outer one in force.
PF_MediaBaseIO::QuietLibraryLog::QuietLibraryLog() : fWasQuiet(std::exchange(tQuiet, true)) {}

PF_MediaBaseIO::QuietLibraryLog::~QuietLibraryLog()
{
    tQuiet = fWasQuiet;
}

const char* PF_MediaBaseIO::X265LogLevel()
{
    switch (gLogLevel.load()) {
    case LogLevel::kSilent:
        return "none";
    case LogLevel::kVerbose:
        return "info";
    case LogLevel::kErrors:
        break;
    }
    return "error";
}

void PF_MediaBaseIO::ClearError()
{
    fError.reset();
}
