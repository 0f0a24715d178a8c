#pragma once
// The host's image work: decoding the JPEG a document carries, scaling it to a
// thumbnail size and writing files whole or not at all.
#include <string>
#include <vector>

// Decodes JPEG bytes and writes a PNG whose longer side is at most maxSize
// pixels, keeping the proportions; smaller images keep their size. False with a
// message when the bytes are no JPEG or the file cannot be written.
[[nodiscard]] bool QLWriteThumbnailPNG(const std::vector<unsigned char>& jpeg, int maxSize, const std::string& outputPath,
                                       std::string& error);

// True when the bytes decode as a JPEG image of a size a thumbnail can have.
[[nodiscard]] bool QLIsReadableJPEG(const std::vector<unsigned char>& jpeg);

// Writes the bytes to a temporary file beside the target and renames it over
// the target, so a failure leaves nothing half-written.
[[nodiscard]] bool QLWriteFileAtomically(const std::string& path, const void* bytes, size_t length, std::string& error);
