#pragma once
// Turns a scene into the bytes of a binary FBX 7.4 file.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zfbx {

class FbxScene;

class FbxSceneWriter {
public:
    // The file's offsets and sizes are 32-bit: a file past 4 GB would wrap them.
    static constexpr size_t kMaxFileBytes = UINT32_MAX;

    // With embedMedia, texture files are read and stored inside the file. Empty when the
    // file would be larger than maxBytes.
    static std::vector<uint8_t> Write(const FbxScene& scene, bool embedMedia, size_t maxBytes = kMaxFileBytes);
};

}  // namespace zfbx
