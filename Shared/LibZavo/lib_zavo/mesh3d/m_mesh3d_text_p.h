#pragma once
// Line and number reading shared by the OBJ, MTL and OFF readers: whole files
// in memory, lines of any length, numbers in the C locale whatever the
// process locale.

#include "m_mesh3d.h"
#include "pf_regularfile.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace mesh3d_text {

// Files above this are refused rather than read into memory.
constexpr long kMaxFileBytes = 1L << 30;

// The whole file; false when it cannot be opened or read, is too large (for
// the limit or for memory), or is no regular file (a FIFO would wait for a
// writer for ever).
inline bool ReadWholeFile(const char* path, std::string* out)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(PF_RegularFile::OpenForReading(path), std::fclose);
    if (!file)
        return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    if (size < 0 || size > kMaxFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    try {
        out->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t read = size > 0 ? std::fread(out->data(), 1, static_cast<size_t>(size), file.get()) : 0;
    out->resize(read);
    return !std::ferror(file.get());
}

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The next line of `text` from `*pos`: a line feed or a carriage return ends
// it (so CR LF gives an empty line between). False at the end of the text.
inline bool NextLine(std::string_view text, size_t* pos, std::string_view* line)
{
    if (*pos >= text.size())
        return false;
    size_t end = *pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    *line = text.substr(*pos, end - *pos);
    *pos = end < text.size() ? end + 1 : end;
    return true;
}

// A model whose records do not fit in memory leaves the mesh empty, with the
// memory of its lists given back, instead of ending the program.
template <typename Read>
bool ReadWithinMemory(M_Mesh3D& mesh, Read read)
{
    try {
        read();
        return true;
    } catch (const std::bad_alloc&) {
        mesh.ReleaseFacesFromScripts();
        std::vector<PF_Vector3>().swap(mesh.fPoints);
        std::vector<PF_Vector3>().swap(mesh.fNormals);
        std::vector<PF_Vector2>().swap(mesh.fTexturePoints);
        std::vector<M_Face3D>().swap(mesh.fFaces);
        std::vector<M_Edge3D>().swap(mesh.fEdges);
        mesh.Empty(false);
        return false;
    }
}

inline bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// A number written beyond the float range (as exporters that work in double
// precision write one) reads as 0 when too small and as the largest float when
// too large, with its sign. `begin` to `end` is the number.
inline float OutOfFloatRange(const char* begin, const char* end)
{
    double wide = 0.0;
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (std::from_chars(begin, end, wide).ec == std::errc())
        return static_cast<float>(std::clamp(wide, -kLargest, kLargest));
    const bool negative = *begin == '-';
    const std::string_view number(begin, static_cast<size_t>(end - begin));
    const size_t exponent = number.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && number.substr(exponent + 1, 1) == "-";
    const float magnitude = tiny ? 0.0f : std::numeric_limits<float>::max();
    return negative ? -magnitude : magnitude;
}

// Skips white space, then reads a number as the C library's "%f" would (a
// leading "+" allowed); advances past it. False when none starts there.
inline bool ParseFloat(std::string_view* s, float* out)
{
    *s = Trim(*s);
    const char* begin = s->data();
    const char* end = begin + s->size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, *out);
    if (result.ec == std::errc::result_out_of_range)
        *out = OutOfFloatRange(begin, result.ptr);
    else if (result.ec != std::errc())
        return false;
    s->remove_prefix(static_cast<size_t>(result.ptr - s->data()));
    return true;
}

// The same for a decimal integer ("%d"); an integer out of the int range fails.
inline bool ParseInt(std::string_view* s, int* out)
{
    *s = Trim(*s);
    const char* begin = s->data();
    const char* end = begin + s->size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, *out);
    if (result.ec != std::errc())
        return false;
    s->remove_prefix(static_cast<size_t>(result.ptr - s->data()));
    return true;
}

// The text after the first space, trimmed; empty when there is none.
inline std::string_view AfterFirstSpace(std::string_view line)
{
    const size_t space = line.find(' ');
    return space == std::string_view::npos ? std::string_view() : Trim(line.substr(space + 1));
}

}  // namespace mesh3d_text
