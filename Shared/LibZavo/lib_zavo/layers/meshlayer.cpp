/*
 * Clones a mesh layer, writes its JSON type name and reads it from a text stream, where "mesh"
 * goes to the mesh's own loader and other keywords go to the generic layer loader.
 */
#include "meshlayer.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavodocwriter.h"

#include <cstring>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/meshlayer.cpp";

MeshLayer::MeshLayer(const MeshLayer& other)
    : ZavoLayer(other)
{
    // The base constructor covers only the ZavoLayer part, so a field added to this class must be
    // copied here too or clones will lose it.
    fMesh.Copy(other.fMesh);
    f3DMode = other.f3DMode;
}

ZavoLayer* MeshLayer::newMeshLayer()
{
    return new MeshLayer();
}

ZavoLayer* MeshLayer::Clone() const
{
    return new MeshLayer(*this);
}

void MeshLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "MeshLayer");
}

bool MeshLayer::LoadSelf(const ZavoDocReader&)
{
    return true;
}

// The old mesh is dropped first, even if reading then fails. Data that ends without "}" still
// counts as success.
bool MeshLayer::Load(PF_IoStream* stream)
{
    fMesh.Empty();
    // A file's own path locates the media of its styles; copies in memory have none.
    const char* basePath = stream->IsDiskFile() ? stream->Path() : nullptr;
    char token[256];
    while (stream->ReadString(sizeof token, token)) {
        if (std::strcmp(token, "{") == 0)
            continue;
        if (token[0] == '\0' || std::strcmp(token, "}") == 0)
            return true;
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        if (std::strcmp(token, "mesh") == 0) {
            if (!fMesh.Load(stream, false, basePath, Doc()))
                return CHANNEL_READ_ERROR(stream);
            continue;
        }
        if (!LoadGeneric(stream, token))
            return false;
    }
    return true;
}
