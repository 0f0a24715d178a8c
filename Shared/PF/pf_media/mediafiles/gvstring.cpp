/*
 * Implements a string of bytes in which a null C string reads as empty text. Number parsing is all
 * or nothing: the caller's value is written only on success. Cutting and comparing work on bytes,
 * and UTF-8 is decoded only for WideText, whose loop relies on DecodeUtf8 moving the position on
 * by at least one byte a call.
 */
#include "gvstring.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

GVString::GVString(const char* text) : fText(text ? text : "") {}
GVString::GVString(std::string text) : fText(std::move(text)) {}
GVString::GVString(const GVString& other) : fText(other.fText) {}
GVString::~GVString() = default;

GVString& GVString::operator=(const GVString& other) {
    fText = other.fText;
    return *this;
}

GVString& GVString::operator=(const char* text) {
    fText = text ? text : "";
    return *this;
}

GVString& GVString::operator+=(const GVString& other) {
    fText += other.fText;
    return *this;
}

bool GVString::operator==(const char* text) const {
    return fText == (text ? text : "");
}

GVString GVString::AfterFirst(char c) const {
    const size_t at = fText.find(c);
    return at == std::string::npos ? GVString() : GVString(fText.substr(at + 1));
}

GVString GVString::AfterLast(char c) const {
    const size_t at = fText.rfind(c);
    return at == std::string::npos ? GVString() : GVString(fText.substr(at + 1));
}

// Without `c` the whole text comes back, whereas AfterFirst gives the empty text: "root" cut at
// '/' gives "root" and "".
GVString GVString::BeforeFirst(char c) const {
    return GVString(fText.substr(0, fText.find(c)));
}

GVString GVString::BeforeLast(char c) const {
    return GVString(fText.substr(0, fText.rfind(c)));
}

GVString GVString::Left(size_t n) const {
    return GVString(fText.substr(0, n));
}

GVString GVString::Right(size_t n) const {
    return n >= fText.size() ? *this : GVString(fText.substr(fText.size() - n));
}

// No ordering to sort by: "b" against "aa" gives -1 merely because "aa" is longer.
int GVString::CmpNoCase(const char* s) const {
    if (!s || !*s || std::strlen(s) > fText.size())
        return -1;
    // Over this text's length: the terminating zero of a shorter `s` sorts it first.
    const int order = strncasecmp(fText.c_str(), s, fText.size());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

long GVString::FindNoCase(const char* s) const {
    const size_t length = s ? std::strlen(s) : 0;
    if (length == 0 || length > fText.size())
        return -1;
    for (size_t at = 0; at + length <= fText.size(); ++at)
        if (strncasecmp(fText.c_str() + at, s, length) == 0)
            return static_cast<long>(at);
    return -1;
}

bool GVString::ToULong(unsigned long* value) const {
    if (fText.empty())
        return false;
    // strtoul sets errno on overflow but does not reset it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(fText.c_str(), &end, 10);
    // The whole text must be used up: "12kbps" stops at 'k' and fails. Leading blanks are skipped
    // by strtoul, so " 12" passes and "12 " does not.
    if (end == fText.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    // The C conversion wraps a negative number round to a huge one: it is out of
    // range like any other number an unsigned value cannot hold.
    if (number != 0 && fText.find('-') != std::string::npos)
        return false;
    *value = number;
    return true;
}

bool GVString::ToDouble(double* value) const {
    if (fText.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // Preset files write numbers with a decimal point whatever the user's locale.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const double number = strtod_l(fText.c_str(), &end, cLocale);
    if (end == fText.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    *value = number;
    return true;
}

namespace {

// Decodes one UTF-8 sequence at `at`; a malformed sequence gives U+FFFD and one byte.
char32_t DecodeUtf8(const std::string& text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    // 0xC0 and 0xC1 could only begin overlong forms and get 0, like stray continuation bytes.
    // Leads from 0xF5 up get 2 here and are refused below.
    int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    if (lead < 0x80)
        return lead;
    if (extra == 0 || lead >= 0xF5)
        return 0xFFFD;
    // Keeps the lead's payload bits: five, four or three for 1, 2 or 3 further bytes. E2 82 AC
    // starts as 2, becomes 0x82, then 0x20AC.
    char32_t code = lead & (0x3F >> extra);
    // `at` stays just past the lead until the sequence proves good, so after a failure decoding
    // resumes at the very next byte.
    size_t next = at;
    for (; extra > 0; --extra, ++next) {
        if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    const size_t used = next - at + 1;
    // Two-byte overlongs were already excluded by the lead; E0 80 80 would give 0 in three bytes
    // and is caught here.
    const bool overlong = (used == 3 && code < 0x800) || (used == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return 0xFFFD;
    at = next;
    return code;
}

}  // namespace

std::wstring GVString::WideText() const {
    std::wstring wide;
    for (size_t at = 0; at < fText.size();) {
        const char32_t code = DecodeUtf8(fText, at);
        // Codes past 0xFFFF become a surrogate pair, even where wchar_t could hold them whole:
        // U+1F600 leaves 0xF600, giving D83D and DE00.
        if (code >= 0x10000) {
            wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
    }
    return wide;
}
