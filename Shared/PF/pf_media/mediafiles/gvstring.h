#pragma once
#include <string>

// The small text class of the media plug-in layer: UTF-8 bytes, case-blind search
// and comparison, and whole-text number parsing.
class GVString {
public:
    GVString() = default;
    GVString(const char* text);  // null gives the empty text
    GVString(std::string text);
    GVString(const GVString& other);
    GVString& operator=(const GVString& other);
    GVString& operator=(const char* text);
    virtual ~GVString();

    GVString AfterLast(char c) const;
    GVString AfterFirst(char c) const;
    GVString BeforeFirst(char c) const;
    GVString BeforeLast(char c) const;
    GVString Left(size_t n) const;
    GVString Right(size_t n) const;
    // -1 when `s` is null, empty or longer than this text; otherwise the case-blind
    // comparison over this text's length (0 when equal).
    int CmpNoCase(const char* s) const;
    // The byte index of the first case-blind occurrence of `s`; -1 when there is none.
    long FindNoCase(const char* s) const;
    size_t Len() const { return fText.size(); }
    // True only when the whole text reads as a number in range.
    bool ToULong(unsigned long* value) const;
    bool ToDouble(double* value) const;

    // The text as UTF-16 in wide characters.
    std::wstring WideText() const;
    const char* c_str() const { return fText.c_str(); }
    const std::string& str() const { return fText; }

    GVString& operator+=(const GVString& other);
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const GVString& other) const { return fText < other.fText; }

private:
    std::string fText;
};
