#pragma once
// Writes test pictures as PAM files (the Netpbm format with alpha, no library
// needed) so that results can be looked at with any image viewer that reads it.
#include "pf_image.h"

#include <string>

// 32-bit images are written as RGB_ALPHA, other depths as RGB (8-bit through the
// system palette). False when the file cannot be written or the record has no pixels.
bool WritePAM(const PF_image& image, const std::string& path);

// Writes image as <name>.pam into the folder named by ZAVO_TEST_IMAGE_DIR when that
// variable is set; otherwise does nothing.
void DumpForInspection(const PF_image& image, const std::string& name);
