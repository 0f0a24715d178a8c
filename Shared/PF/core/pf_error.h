#pragma once
#include <memory>

class PF_String;

// The error record of the system. An operation that can fail returns a bool or int
// result and takes a last argument `PF_Error** error`; on failure, when `error` is not
// null, it stores a new record there, which the caller then owns and deletes. On
// success nothing is stored. A record may be made on one thread and handed to another.
// A record may carry its cause: the system's own words for why, such as the text of
// an errno ("No space left on device") or of a library's error code.
class PF_Error {
public:
    // A new error (owned by the caller) holding the code, a copy of the reason and a
    // copy of the domain; a null domain gives the empty domain.
    static PF_Error* errorWithCodeAndReason(int code, const PF_String& reason, const char* domain = nullptr);
    // As errorWithCodeAndReason, with a cause: the reason becomes "reason: cause",
    // or stays as it is for an empty cause.
    static PF_Error* errorWithCodeReasonAndCause(int code, const PF_String& reason, const PF_String& cause,
                                                 const char* domain = nullptr);
    // As errorWithCodeAndReason, with a detail kept beside the reason: what an
    // alert shows under it, such as the file and the system's words for why.
    static PF_Error* errorWithCodeReasonAndDetail(int code, const PF_String& reason, const PF_String& detail,
                                                  const char* domain = nullptr);
    // A cause for a failed system call: the text of `errorNumber`, empty for 0.
    static PF_String CauseOfErrno(int errorNumber);

    ~PF_Error();
    PF_Error(const PF_Error&) = delete;
    PF_Error& operator=(const PF_Error&) = delete;

    // Each domain numbers its own codes; negative and positive codes are both in use.
    int Code() const { return fCode; }
    // Names the area the error comes from, for example "MediaPluginErrorDomain".
    const PF_String& Domain() const { return *fDomain; }
    // A human-readable reason, ending in the cause when there is one.
    const PF_String& Reason() const { return *fReason; }
    // The cause alone; empty when none was given.
    const PF_String& Cause() const { return *fCause; }
    // Empty unless the record was made with one; never part of the reason.
    const PF_String& Detail() const { return *fDetail; }

private:
    PF_Error(int code, const PF_String& reason, const PF_String& cause, const char* domain);

    int fCode;
    std::unique_ptr<PF_String> fDomain;
    std::unique_ptr<PF_String> fReason;
    std::unique_ptr<PF_String> fCause;
    std::unique_ptr<PF_String> fDetail;
};
