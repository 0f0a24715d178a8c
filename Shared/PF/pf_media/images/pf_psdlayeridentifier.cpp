#include "pf_psdlayeridentifier.h"

#include <cstdio>
#include <string>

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

void ReadNumber(const std::string& field, int* value)
{
    if (IsPlainNumber(field))
        std::sscanf(field.c_str(), "%d", value);
}

}  // namespace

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
