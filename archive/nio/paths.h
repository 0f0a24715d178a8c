/*
 * Declares string-only path helpers: the cutting functions return new strings, while those
 * returning void edit their first argument in place.
 */
#pragma once
// Cutting and joining separator-delimited paths (the library always passes "/").
#include <string>

namespace nio {

std::string stem(const std::string& path, char sep = '/');
std::string leaf(const std::string& path, char sep = '/');
std::string leaf_name(const std::string& path, char sep = '/');
// The extension includes its dot, and is empty when the leaf has none.
std::string leaf_ext(const std::string& path, char sep = '/');
void append(std::string& path, const std::string& part, char sep = '/');
void append_leaf(std::string& path, std::string part, char sep, char replacement);
std::string concatenate(const std::string& a, const std::string& b, char sep = '/');
std::string concatenate_leaf(const std::string& a, const std::string& b, char sep, char replacement);
void replace_leaf(std::string& path, const std::string& leaf, char sep = '/');
// Strips trailing characters only; leading ones stay.
void trim(std::string& text, char ch);
// A `to` already present in the text becomes '_'.
void translate(std::string& text, char from, char to);
std::string translated(std::string text, char from, char to);

}  // namespace nio
