// The vector layer's keys of a JSON layer object. Every key is optional; a value
// of the wrong JSON kind makes the reader throw, and nothing here catches it.
#include "meshlayer.h"

#include "pf_secureaccess.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <utility>

namespace {

// A texture as a file reference, or in the plain form when the reference is absent.
void ReadTexturePath(const ZavoDocReader& reader, const char* refKey, const char* pathKey, PF_Path& path)
{
    // The file reference wins when both forms are present; the plain path is read only after
    // readPath reports failure.
    if (!reader.readPath(refKey, path, false, false))
        reader.readValue(pathKey, path, false, false);
}

}  // namespace

void MeshLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "MeshLayer");
    writer.writeValue("noisy_shapes", fNoisyShapes);
    writer.writeValue("noisy_lines", fNoisyLines);
    writer.writeValue("animated_noise", fAnimatedNoise);
    writer.writeValue("extra_sketchy", fExtraSketchy);
    writer.writeValue("noise_amp", fNoiseAmp);
    writer.writeValue("noise_scale", fNoiseScale);
    writer.writeValue("noise_interval", fNoiseInterval);
    writer.writeValue("extra_lines", fExtraLines);
    writer.writeValue("gap_filling", fGapFilling);
    writer.writeValue("exclude_lines_from_mask", fExcludeLinesFromMask);
    writer.writeValue("antialiasing", fAntialiasing);
    // Each texture goes out twice, as a file reference and as a plain path, which is the pair
    // ReadTexturePath chooses from. writeKey leaves the value open, so the write that supplies it
    // has to follow at once.
    writer.writeKey("fill_texture_fileref");
    writer.writePath(fFillTexturePath);
    writer.writeValue("fill_texture_path", fFillTexturePath);
    writer.writeKey("line_texture_fileref");
    writer.writePath(fLineTexturePath);
    writer.writeValue("line_texture_path", fLineTexturePath);
    writer.writeValue("3d_mode", f3DMode);
    writer.writeKey("3d_options");
    f3DOptions.Save(writer);
    writer.writeValue("triangulated", fContinuousTriangulation);
    // The mesh gets a base path derived from the document being written, and LoadSelf derives its
    // own the same way from the document being read.
    const PF_String basePath = MediaSearchDocumentPath(writer.fDocPath);
    writer.writeKey("mesh");
    fMesh.Save(writer, basePath.Buffer());
}

// Clears first, then reads, then lets FinishLoad work on the complete state. ClearForLoad does not
// touch the noise, antialiasing and 3D mode settings, so a missing key leaves those at the value
// they had before the call.
bool MeshLayer::LoadSelf(const ZavoDocReader& reader)
{
    ClearForLoad();
    const std::pair<const char*, bool*> flags[] = {
        {"noisy_shapes", &fNoisyShapes},
        {"noisy_lines", &fNoisyLines},
        {"animated_noise", &fAnimatedNoise},
        {"extra_sketchy", &fExtraSketchy},
    };
    for (const auto& [key, flag] : flags)
        reader.readValue(key, *flag, false);
    reader.readValue("noise_amp", fNoiseAmp, false);
    reader.readValue("noise_scale", fNoiseScale, false);
    reader.readValue("noise_interval", fNoiseInterval, false);
    reader.readValue("extra_lines", fExtraLines, false);
    reader.readValue("gap_filling", fGapFilling, false);
    reader.readValue("exclude_lines_from_mask", fExcludeLinesFromMask, false);
    reader.readValue("antialiasing", fAntialiasing, false);
    reader.readValue("3d_mode", f3DMode, false);
    reader.readValue("triangulated", fContinuousTriangulation, false);
    ReadTexturePath(reader, "fill_texture_fileref", "fill_texture_path", fFillTexturePath);
    ReadTexturePath(reader, "line_texture_fileref", "line_texture_path", fLineTexturePath);
    const PF_String basePath = MediaSearchDocumentPath(reader.fDocPath);
    // If the key is absent the layer keeps the empty mesh that ClearForLoad left.
    reader.readObject("mesh", false, [&] { fMesh.Load(reader, false, basePath.Buffer(), fDoc); });
    reader.readObject("3d_options", false, [&] { f3DOptions.Load(reader); });
    // Sandbox bookmarks of older files: there is no sandbox to resolve them in.
    PF_String bookmark;
    // Both values land in one local string that is then dropped.
    reader.readValue("fill_texture_bookmark", bookmark, false);
    reader.readValue("line_texture_bookmark", bookmark, false);
    FinishLoad(basePath.Buffer());
    return true;
}

// Common to the JSON and the legacy loader. It drops whatever was derived from the old content
// along with the content itself, so that texture images or a 3D layer of the previous drawing
// cannot outlive it.
void MeshLayer::ClearForLoad()
{
    fFillTextureAccess.reset();
    fLineTextureAccess.reset();
    fFillTexturePath = PF_Path();
    fLineTexturePath = PF_Path();
    fOptimizedForSWFCache = -1;
    fFillTextureImage.Free();
    fLineTextureImage.Free();
    fMesh.Empty();
    Purge3DLayer();
}

// The last step of both loaders, since it needs the texture paths and the mesh to be in place.
void MeshLayer::FinishLoad(const char* basePath)
{
    ZavoGlobals::LocateMissingMedia(fFillTexturePath, basePath, fDoc);
    ZavoGlobals::LocateMissingMedia(fLineTexturePath, basePath, fDoc);
    StoreWarpCounts();
    // The layer's flag overrides whatever the mesh holds after its own load, and it is set before
    // UpdateWarpMesh runs.
    fMesh.fContinuousTriangulation = fContinuousTriangulation;
    UpdateWarpMesh(false);
}
