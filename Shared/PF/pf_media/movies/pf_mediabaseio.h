#pragma once
#include <memory>

class PF_Error;
class PF_String;

// Base of the media workers (movie and sound readers and writers): keeps the last
// error. Every error of these workers has the domain "MediaPluginErrorDomain".
class PF_MediaBaseIO {
public:
    static constexpr const char* kErrorDomain = "MediaPluginErrorDomain";

    PF_MediaBaseIO();
    virtual ~PF_MediaBaseIO();
    PF_MediaBaseIO(const PF_MediaBaseIO&) = delete;
    PF_MediaBaseIO& operator=(const PF_MediaBaseIO&) = delete;

    // The last error; owned by the worker, null when none.
    PF_Error* GetError() const { return fError.get(); }

    // What the media workers, the FFmpeg libraries and their encoders may say
    // on standard error, for the whole process: nothing, errors only (the
    // start), or also their notes and progress.
    enum class LogLevel { kSilent, kErrors, kVerbose };
    static void SetLogLevel(LogLevel level);
    static LogLevel CurrentLogLevel();
    // Routes the FFmpeg libraries' log through the level; done by every worker
    // before it calls them.
    static void RouteLibraryLog();
    // The log level for the x265 encoder's own parameters ("log-level").
    static const char* X265LogLevel();
    // While one lives, the libraries' log stays quiet on the calling thread:
    // for trials whose failure is expected and answered.
    class QuietLibraryLog {
    public:
        QuietLibraryLog();
        ~QuietLibraryLog();
        QuietLibraryLog(const QuietLibraryLog&) = delete;
        QuietLibraryLog& operator=(const QuietLibraryLog&) = delete;

    private:
        bool fWasQuiet;
    };

protected:
    // Replaces the last error. `printed`, when given, also goes to standard error
    // (a printf format with one text argument, `detail`) unless the log is silent.
    // A `printed` line that ends in ": %s" gives `detail` as the error's cause.
    void SetError(int code, const char* reason, const char* printed = nullptr, const char* detail = "");
    // As SetError, with the error's cause given outright, for a printed line
    // that does not end in it.
    void SetErrorWithCause(int code, const char* reason, const char* cause, const char* printed, const char* detail);
    void ClearError();

private:
    std::unique_ptr<PF_Error> fError;
};
