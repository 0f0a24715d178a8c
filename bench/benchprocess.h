#pragma once
// What the media benchmarks share: a scratch folder kept between runs (so
// reference clips are made once) and running an outside program.
#include <sys/types.h>

#include <string>
#include <vector>

// `file` in /tmp/<bench>_<uid>, the folder made when missing.
std::string BenchScratchFile(const std::string& bench, const std::string& file);
// Runs a program found on the PATH and waits for it; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments);
// Starts a program found on the PATH; the caller waits for the child.
pid_t StartProgram(const std::vector<std::string>& arguments);
