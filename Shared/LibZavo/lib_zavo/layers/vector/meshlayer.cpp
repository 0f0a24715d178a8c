// The vector layer object: construction, copying, identity and the texture settings.
#include "meshlayer.h"

#include "pf_secureaccess.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>
#include <mutex>

namespace {

// The 3D conversion shades with a wider crease angle than a 3D layer and keeps back faces.
constexpr float kVectorCreaseAngle = 1.0471976f;  // pi / 3

// A render thread reads the path and the loaded pixels under `lock`; the
// document hears of the change once the lock is given back.
void SetTexture(ZavoDoc* doc, std::recursive_mutex& lock, const char* path, PF_Path& current,
                std::unique_ptr<PF_SecureAccess>& access, PF_BaseImage& image)
{
    // Copied before the change because `current` is overwritten below and the document needs both
    // paths.
    const PF_String old = current;
    PF_String now;
    {
        // Access, path and pixels change under one hold, so a thread holding the lock never sees
        // the new path with the old picture. `now` is copied here so that nothing shared is read
        // after the release.
        const std::lock_guard<std::recursive_mutex> hold(lock);
        access.reset();
        current = PF_Path(path ? path : "");
        image.Free();
        now = current;
    }
    // Setting the same path again still drops the access and the cached pixels, but the document
    // is not told.
    if (doc && std::strcmp(old.Buffer(), now.Buffer()) != 0)
        doc->MediaPathChanged(old.Buffer(), now.Buffer());
}

// The copy of a texture's sandbox access, whose path then names the texture.
void CopyTextureAccess(const std::unique_ptr<PF_SecureAccess>& from, std::unique_ptr<PF_SecureAccess>& to,
                       PF_Path& path)
{
    // Without a source access the path copied earlier by the caller stands.
    if (!from)
        return;
    // A separate object, so that each layer can release its access without touching the other's.
    to = std::make_unique<PF_SecureAccess>(*from);
    if (!to->Path().IsEmpty())
        path = to->Path();
}

}  // namespace

MeshLayer::MeshLayer()
{
    if (!ZavoGlobals::ConstructionCurvesOn)
        fQualityFlags &= ~LDQ_WIREFRAME;
    fParentBone = -1;
    fGapFilling = ZavoGlobals::GapFilling;
    f3DOptions.fCreaseAngle = kVectorCreaseAngle;
    f3DOptions.fBackfaceRemoval = false;
}

// The mutex and the owning pointers cannot be copied, so members are carried over by hand. One
// left out keeps its default from the header: the copy starts with no inner 3D layer, no cached
// texture pixels and an empty list of distorted layers. A new field that should survive Clone must
// be added here.
MeshLayer::MeshLayer(const MeshLayer& other)
    : ZavoLayer(other)
{
    // Runs after the base part is built, so the flag ends up off whatever the base constructor
    // left in it.
    if (!ZavoGlobals::ConstructionCurvesOn)
        fQualityFlags &= ~LDQ_WIREFRAME;
    fGapFilling = ZavoGlobals::GapFilling;
    f3DOptions.fCreaseAngle = kVectorCreaseAngle;
    f3DOptions.fBackfaceRemoval = false;

    fParentBone = other.fParentBone;
    fOptimizedForGPUCache = other.fOptimizedForGPUCache;
    fOptimizedForSWFCache = other.fOptimizedForSWFCache;
    fNoisyShapes = other.fNoisyShapes;
    fNoisyLines = other.fNoisyLines;
    fAnimatedNoise = other.fAnimatedNoise;
    fExtraSketchy = other.fExtraSketchy;
    fNoiseAmp = other.fNoiseAmp;
    fNoiseScale = other.fNoiseScale;
    fNoiseInterval = other.fNoiseInterval;
    fExtraLines = other.fExtraLines;
    fGapFilling = other.fGapFilling;
    fExcludeLinesFromMask = other.fExcludeLinesFromMask;
    fAntialiasing = other.fAntialiasing;
    f3DMode = other.f3DMode;
    fContinuousTriangulation = other.fContinuousTriangulation;
    fNeedsWarpMeshUpdate = other.fNeedsWarpMeshUpdate;
    fWarpPointCount = other.fWarpPointCount;
    fWarpCurveCount = other.fWarpCurveCount;
    fWarpShapeCount = other.fWarpShapeCount;
    fUsedAsDistortionMesh = other.fUsedAsDistortionMesh;
    fFillTexturePath = other.fFillTexturePath;
    fLineTexturePath = other.fLineTexturePath;
    fMesh.Copy(other.fMesh);
    f3DOptions = other.f3DOptions;
    // Must follow the path assignments above, since a non-empty path held by the access replaces
    // the plain copy.
    CopyTextureAccess(other.fFillTextureAccess, fFillTextureAccess, fFillTexturePath);
    CopyTextureAccess(other.fLineTextureAccess, fLineTextureAccess, fLineTexturePath);
    // Comes last, once the mesh, the pending-update flag and the stored warp counts are all in
    // place.
    UpdateWarpMesh(false);
}

MeshLayer::~MeshLayer()
{
    // Runs first, while every member of the layer still exists.
    CutScriptsLoose(this, sizeof(*this));
    fFillTextureAccess.reset();
    fLineTextureAccess.reset();
    f3DLayer.reset();
}

const char* MeshLayer::ClassName() const
{
    return "MeshLayer";
}

// The null test comes before strcmp, so a null name answers false. Names other than this class's
// own are left to the base class.
bool MeshLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "MeshLayer") == 0 || ZavoLayer::IsSubClassOf(name));
}

ZavoLayer* MeshLayer::newMeshLayer()
{
    return new MeshLayer();
}

ZavoLayer* MeshLayer::Clone() const
{
    return new MeshLayer(*this);
}

// The text and the access both stay the layer's property. SetFillTexture destroys the access, so a
// caller must not keep that pointer across a change of texture. `access` receives null when the
// texture has none.
const char* MeshLayer::FillTexture(PF_SecureAccess** access) const
{
    if (access)
        *access = fFillTextureAccess.get();
    return fFillTexturePath.Buffer();
}

const char* MeshLayer::LineTexture(PF_SecureAccess** access) const
{
    if (access)
        *access = fLineTextureAccess.get();
    return fLineTexturePath.Buffer();
}

void MeshLayer::SetFillTexture(const char* path)
{
    SetTexture(fDoc, fLock, path, fFillTexturePath, fFillTextureAccess, fFillTextureImage);
}

void MeshLayer::SetLineTexture(const char* path)
{
    SetTexture(fDoc, fLock, path, fLineTexturePath, fLineTextureAccess, fLineTextureImage);
}

// The lock spans both the test and the call, so Purge3DLayer cannot delete the inner layer between
// them. A layer with five shapes and no inner 3D layer answers 5.
int MeshLayer::CountRenderPasses()
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    return f3DLayer ? f3DLayer->CountRenderPasses() : fMesh.CountShapes();
}

void MeshLayer::Purge3DLayer()
{
    // A canvas or render thread may be drawing the 3D layer.
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    f3DLayer.reset();
    // This pointed into the layer just deleted, so it is cleared under the same lock.
    fMesh3D = nullptr;
}
