#pragma once
// The file formats the exporter writes.

namespace zfbx {

class FbxIOPluginRegistry {
public:
    int GetWriterFormatCount() const;
    int GetNativeWriterFormat() const { return 0; }
    bool WriterIsFBX(int format) const;
    const char* GetWriterFormatDescription(int format) const;
};

}  // namespace zfbx
