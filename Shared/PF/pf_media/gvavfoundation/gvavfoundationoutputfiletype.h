#pragma once
#include <string>

// The container a movie or sound is written in, from its file's extension in
// lower case: an FFmpeg muxer name. Null for a null extension; an extension
// outside the table gives a QuickTime movie ("mov").
const char* GVAVFoundationOutputFileType(const char* extension);
// The extension of a path's file name in lower case; empty without one.
std::string GVAVFoundationLowerExtension(const std::string& path);
