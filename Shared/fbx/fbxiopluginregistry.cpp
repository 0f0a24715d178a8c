#include "fbxiopluginregistry.h"

namespace zfbx {

// One writer: binary FBX 7.4, which every importer reads.
int FbxIOPluginRegistry::GetWriterFormatCount() const { return 1; }

bool FbxIOPluginRegistry::WriterIsFBX(int format) const { return format == 0; }

const char* FbxIOPluginRegistry::GetWriterFormatDescription(int format) const
{
    return format == 0 ? "FBX binary (*.fbx)" : "";
}

}  // namespace zfbx
