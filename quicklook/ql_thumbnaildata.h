#pragma once
// Where a Zavo document keeps its thumbnail, and how to take it out: the JPEG
// bytes the application stored, untouched. Each function reads its document
// afresh and gives an empty result when there is no image to be had.
#include <string>
#include <vector>

using QLImageData = std::vector<unsigned char>;  // encoded image bytes; empty: none

// The extension of the path's last component, without its dot; empty when none.
std::string QLPathExtension(const char* path);

// Kinds of document by extension (exact, case-sensitive).
bool IsOrvaFormat(const std::string& extension);         // legacy text documents and styles
bool IsOrviaFormat(const std::string& extension);        // compressed documents
bool IsOrviaProjectFormat(const std::string& extension); // JSON project files

// Legacy text: the Base64 text after the thumbnail key, decoded.
QLImageData OrvaFormatThumbnailData(const char* path);
// The whole file as JSON: its "thumbnail" member, decoded.
QLImageData OrviaProjectThumbnailData(const char* path);
// A compressed document's "preview.jpg" entry, else the thumbnail of its project
// entry, else the whole file read as project JSON.
QLImageData OrviaFormatThumbnailData(const char* path);
