#pragma once
// The part every archive handle begins with: which kind of handle it is, and
// the text of the last failure ("OK" until one happens).
#include <cstdint>
#include <string>

class CKQZipError {
public:
    static constexpr std::uint32_t kWriterClassID = 0x20202020;
    static constexpr std::uint32_t kReaderClassID = 0x30303030;

    explicit CKQZipError(std::uint32_t class_id) : fClassID(class_id) {}
    virtual ~CKQZipError() = default;

    bool ValidateClassID(std::uint32_t expected);
    void SetLastErrorMessage(const char* text);
    const char* LastErrorMessage() const { return fLastError.c_str(); }
    bool Failed() const { return fLastError != "OK"; }

private:
    std::uint32_t fClassID;
    std::string fLastError = "OK";
};
