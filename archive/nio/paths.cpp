/*
 * Splits and joins paths as plain strings around the last separator; no file system is consulted.
 * The joining functions all end in append, which decides whether a separator is needed, and the
 * concatenate variants run the same edit on a copy of their first argument.
 */
#include "nio/paths.h"

#include <algorithm>

namespace nio {

std::string stem(const std::string& path, char sep)
{
    std::size_t at = path.rfind(sep);
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string leaf(const std::string& path, char sep)
{
    // A path ending in the separator has an empty leaf; one without a separator is its own leaf.
    std::size_t at = path.rfind(sep);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string leaf_name(const std::string& path, char sep)
{
    std::string name = leaf(path, sep);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The dot stays with the extension: "a/b.tar.gz" gives ".gz" here and "b.tar" from leaf_name.
// Cutting the leaf first keeps dots in directory names out of the search.
std::string leaf_ext(const std::string& path, char sep)
{
    std::string name = leaf(path, sep);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void append(std::string& path, const std::string& part, char sep)
{
    if (part.empty()) return;
    if (!path.empty() && path.back() != sep) path.push_back(sep);
    path += part;
}

void append_leaf(std::string& path, std::string part, char sep, char replacement)
{
    // Replacing separators first makes the part a single level: "a/b" with '_' joined to "x" gives
    // "x/a_b".
    std::replace(part.begin(), part.end(), sep, replacement);
    append(path, part, sep);
}

std::string concatenate(const std::string& a, const std::string& b, char sep)
{
    std::string result = a;
    append(result, b, sep);
    return result;
}

std::string concatenate_leaf(const std::string& a, const std::string& b, char sep, char replacement)
{
    std::string result = a;
    append_leaf(result, b, sep, replacement);
    return result;
}

void replace_leaf(std::string& path, const std::string& new_leaf, char sep)
{
    std::size_t at = path.rfind(sep);
    path.erase(at == std::string::npos ? 0 : at);
    append(path, new_leaf, sep);
}

void trim(std::string& text, char ch)
{
    while (!text.empty() && text.back() == ch) text.pop_back();
}

void translate(std::string& text, char from, char to)
{
    // Without this return, equal characters would all end up as '_'.
    if (from == to) return;
    // This must come first, or the separators made by the next line would be replaced too: "a/b\c"
    // from '\' to '/' gives "a_b/c".
    std::replace(text.begin(), text.end(), to, '_');
    std::replace(text.begin(), text.end(), from, to);
}

std::string translated(std::string text, char from, char to)
{
    translate(text, from, to);
    return text;
}

}  // namespace nio
