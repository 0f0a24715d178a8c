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

protected:
    // Replaces the last error. `printed`, when given, also goes to standard error
    // (a printf format with one text argument, `detail`).
    void SetError(int code, const char* reason, const char* printed = nullptr, const char* detail = "");
    void ClearError();

private:
    std::unique_ptr<PF_Error> fError;
};
