#pragma once
// Turns a scene into the bytes of a binary FBX 7.4 file.
#include <cstdint>
#include <vector>

namespace zfbx {

class FbxScene;

class FbxSceneWriter {
public:
    // With embedMedia, texture files are read and stored inside the file.
    static std::vector<uint8_t> Write(const FbxScene& scene, bool embedMedia);
};

}  // namespace zfbx
