#include "pf_psdlayeridentifier.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

bool IsPlainNumber(const std::string& field)
{
    if (field.empty())
        return false;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string Field(const std::string& text, int n)
{
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            return {};
        start = bar + 1;
    }
    const size_t end = text.find('|', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether `text`, from `at` on, starts with a whole number (a minus allowed) and
// moves `at` past it.
bool SkipNumber(const std::string& text, size_t& at)
{
    if (at < text.size() && text[at] == '-')
        ++at;
    const size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    return at > digits;
}

// The text form's start, "index|layer id|", or a bare index (the older "file*3*").
bool StartsAsIdentifier(const std::string& text)
{
    size_t at = 0;
    if (!SkipNumber(text, at))
        return false;
    if (at == text.size())
        return true;
    return text[at] == '|' && SkipNumber(text, ++at) && at < text.size() && text[at] == '|';
}

// A number past the int range is unreadable, as other text is: 4294967296 must
// not wrap round to the first layer.
void ReadNumber(const std::string& field, int* value)
{
    int number = 0;
    if (IsPlainNumber(field) &&
        std::from_chars(field.data(), field.data() + field.size(), number).ec == std::errc())
        *value = number;
}

}  // namespace

size_t PF_PsdLayerIdentifier::OpeningStar(const std::string& path)
{
    if (path.size() < 2 || path.back() != '*')
        return std::string::npos;
    const size_t closing = path.size() - 1;
    for (size_t star = path.find('*'); star < closing; star = path.find('*', star + 1))
        if (StartsAsIdentifier(path.substr(star + 1, closing - star - 1)))
            return star;
    return path.rfind('*', closing - 1);
}

PF_String PF_PsdLayerIdentifier::ToString() const
{
    return PF_String::StringWithFormat("%i|%i|%s", fIndex, fLayerID, fFullName.Buffer());
}

void PF_PsdLayerIdentifier::FromString(const char* text)
{
    *this = PF_PsdLayerIdentifier();
    const std::string all(text ? text : "");
    ReadNumber(Field(all, 0), &fIndex);
    ReadNumber(Field(all, 1), &fLayerID);
    const size_t lastBar = all.rfind('|');
    fFullName = lastBar == std::string::npos ? "" : all.substr(lastBar + 1).c_str();
    const std::string full(fFullName.Buffer());
    const size_t slash = full.rfind('/');
    fName = slash == std::string::npos ? full.c_str() : full.substr(slash + 1).c_str();
}
