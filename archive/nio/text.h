#pragma once
// Reading and writing texts, and converting zip entry names between UTF-8 and
// legacy code pages. Code page -3 is UTF-8; any other negative value is the
// legacy default (code page 437); 0 and up name an IBM/Windows code page.
#include <cstdint>
#include <string>

#include "basic/buffer.h"
#include "nio/input.h"
#include "nio/output.h"

namespace nio {

constexpr int utf8_codepage = -3;
constexpr int system_codepage = -2;

std::string read_string(input& from, std::size_t size, std::size_t read_size = 0, bool stop_at_nul = false);
std::string read(input& from, int codepage, std::size_t size, std::size_t read_size = 0, bool stop_at_nul = false);
std::string read_c(input& from, int codepage);
bool read_line(input& from, basic::buffer<char>& line, bool keep_reading);  // shortens line to what was read

void write_string(output& to, const std::string& text, std::size_t min_size = 0, std::size_t max_size = 0);
void write(output& to, const std::string& utf8, int codepage, std::size_t min_size = 0, std::size_t max_size = 0);
void write_c(output& to, const std::string& utf8, int codepage);
std::size_t written_size(const std::string& utf8, int codepage, std::size_t min_size = 0, std::size_t max_size = 0);

std::wstring decode(const std::string& bytes, int codepage);
std::string encode(const std::wstring& wide, int codepage);
std::string to_utf8(const std::wstring& wide);
std::wstring from_utf8(const std::string& utf8, bool strict);
std::wstring _widen(const std::string& bytes, int codepage);
std::string _narrowen(const std::wstring& wide);
std::string _codepage(int codepage);  // the converter's name for a code page
std::size_t utf8_size(wchar_t c);
std::size_t utf8_size(char lead);
std::size_t utf8_size(const std::string& text);
bool utf8_valid(const std::string& text);

}  // namespace nio
