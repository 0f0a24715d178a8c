#pragma once
// Archives written and read whole for the codec tests, and the outside zip
// tools run on them with argument lists.
#include <string>
#include <vector>

namespace archive_test {

struct entry_settings {
    int method = 8;
    int parameter = -1;  // PPMd: memory in MiB
    int level = 6;       // PPMd: model order
    std::string ciphers = "0,0";  // "1,0" traditional, "2,16" / "2,24" / "2,32" AES
    std::string passphrase;
};

std::string scratch_path(const std::string& name);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Writes one archive file of the named entries, each with the same settings.
void write_archive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                   const entry_settings& settings);
// Name and bytes of every file entry, or the reader's error text in `error`.
std::vector<std::pair<std::string, std::string>> read_archive(const std::string& path, const std::string& passphrase,
                                                              std::string* error = nullptr);

bool tool_available(const std::string& name);
// Runs the program (found on PATH) with its arguments, output discarded; the exit status.
int run_tool(const std::vector<std::string>& arguments);

std::string sample_text(std::size_t size, unsigned seed);  // compressible
std::string sample_noise(std::size_t size, unsigned seed);  // incompressible

}  // namespace archive_test
