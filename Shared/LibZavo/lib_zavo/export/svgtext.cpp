/*
 * Builds escaped attribute values, element ids and opacity attributes for SVG output. Id also
 * reads a thread-local copy number, which a CopyScope sets and puts back when it ends, so scopes
 * must end in reverse order on the thread that opened them.
 */
#include "svgtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kUniqueLength = 8;
constexpr int kNoCopy = -1;

thread_local int tCopy = kNoCopy;

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

}  // namespace

std::string SVGText::Escape(const char* text)
{
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += *c;
        }
    }
    return out;
}

std::string SVGText::Id(const char* name, const char* unique)
{
    std::string id;
    for (const char* c = name ? name : ""; *c; ++c) {
        if (*c == '"')
            continue;
        // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores.
        id += IsNameCharacter(*c) ? *c : '_';
    }
    // A name starts with a letter or "_".
    if (id.empty() || !((id[0] >= 'a' && id[0] <= 'z') || (id[0] >= 'A' && id[0] <= 'Z') || id[0] == '_'))
        id = "_" + id;
    // The name "1 a" with the unique text "12345678-9" gives "_1_a_12345678".
    id += '_';
    const char* u = unique ? unique : "";
    for (size_t i = 0; i < kUniqueLength && u[i]; ++i)
        id += IsNameCharacter(u[i]) ? u[i] : '_';
    if (tCopy != kNoCopy)
        id += "_" + std::to_string(tCopy);
    return id;
}

std::string SVGText::OpacityAttribute(float opacity)
{
    // A value that is not a number draws fully opaque, as the render takes it.
    const float clamped = std::clamp(opacity, 0.0f, 1.0f);
    // Full means 255 after rounding to eight bits: 0.999 gives 254.7 and is left out, while 0.99
    // gives 252 and is written as 0.990000.
    if (std::isnan(opacity) || std::lround(clamped * 255.0f) >= 255)
        return std::string();
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, clamped, std::chars_format::fixed, 6);
    return " opacity=\"" + std::string(number, written.ptr) + "\"";
}

SVGText::CopyScope::CopyScope(int copy) : fOuter(tCopy)
{
    tCopy = copy;
}

SVGText::CopyScope::~CopyScope()
{
    tCopy = fOuter;
}
