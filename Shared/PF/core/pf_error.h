#pragma once
#include <memory>

class PF_String;

// The error record of the system. An operation that can fail returns a bool or int
// result and takes a last argument `PF_Error** error`; on failure, when `error` is not
// null, it stores a new record there, which the caller then owns and deletes. On
// success nothing is stored. A record may be made on one thread and handed to another.
class PF_Error {
public:
    // A new error (owned by the caller) holding the code, a copy of the reason and a
    // copy of the domain; a null domain gives the empty domain.
    static PF_Error* errorWithCodeAndReason(int code, const PF_String& reason, const char* domain = nullptr);

    ~PF_Error();
    PF_Error(const PF_Error&) = delete;
    PF_Error& operator=(const PF_Error&) = delete;

    // Each domain numbers its own codes; negative and positive codes are both in use.
    int Code() const { return fCode; }
    // Names the area the error comes from, for example "MediaPluginErrorDomain".
    const PF_String& Domain() const { return *fDomain; }
    // A human-readable reason.
    const PF_String& Reason() const { return *fReason; }

private:
    PF_Error(int code, const PF_String& reason, const char* domain);

    int fCode;
    std::unique_ptr<PF_String> fDomain;
    std::unique_ptr<PF_String> fReason;
};
