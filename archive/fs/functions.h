#pragma once
// Tests and name helpers for paths ("/" separated).
#include <string>

namespace fs {

bool exists(const std::string& path);
bool is_directory(const std::string& path);          // follows symbolic links
bool is_link(const std::string& path);               // the path itself is a symbolic link
void create_parents(const std::string& path);        // every missing folder above path
std::string normalize(const std::string& path);      // a name the file system accepts
std::string make_unique(const std::string& path, unsigned limit);
std::string temp_directory();
bool unlink(const std::string& path, bool throw_on_failure);

}  // namespace fs
