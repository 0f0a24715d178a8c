#pragma once

#include "m_mesh3d.h"
#include "mesh3doptions.h"
#include "pf_path.h"
#include "zavolayer.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class M_Skeleton;
class PF_Message;
class PF_Raster3D;
class PF_SecureAccess;
class PF_Matrix;
struct PF_poly;

// A layer that shows one polygon mesh, shaded toon, hatched or smooth and
// outlined along its silhouettes, material borders and creases. The mesh comes
// from an OBJ or OFF file (kept in the document, so the file is needed only
// once), from scripts, or, for the hidden layer of a vector layer's 3D
// conversion, from that vector layer (fOwner).
//
// Drawing writes the layer's caches (transformed points, face normals, the
// materials' pictures), so one layer is drawn by one thread at a time; render
// threads work on their own copies of the document.
class Mesh3DLayer : public ZavoLayer {
public:
    // The draw modes DrawMe tells apart.
    enum DrawMode : int { kDrawOverlay = 2, kDrawNothing = 5, kDrawHidden = 8, kDrawInactive = 9, kDrawPick = 10 };

    Mesh3DLayer();
    ~Mesh3DLayer() override;
    static ZavoLayer* newMesh3DLayer();  // owned by the caller

    const char* ClassName() const override { return "Mesh3DLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_3D; }

    // ---- Persistence ----
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    bool UpdateExternalDependencies(bool) override { return false; }

    // ---- Frame and geometry ----
    PF_BBox Bounds(int frame, bool unused) override;  // the mesh points, model space
    int LayerDuration() override { return -1; }

    // ---- Source model ----
    // Records the path and loads an "obj" or "off" file into the mesh (other
    // extensions load nothing); a file that cannot be opened keeps the mesh.
    // Tells the document when the path changed. A cancel set meanwhile stops
    // the reading, leaving what was read so far. False when a model file could
    // not be read (missing, a folder or a pipe, too big, of an extension no
    // reader takes).
    bool SetSourceMesh(const char* path, bool keepAccess = false, const std::atomic<bool>* cancel = nullptr);
    // The path and its access (null when the layer has none; owned by the layer).
    std::pair<PF_Path, const PF_SecureAccess*> SourceMesh() const { return {fSourceMeshPath, fSourceMeshAccess.get()}; }

    // ---- Export (1 OBJ, 2 POV-Ray) ----
    static constexpr int kExportOBJ = 1;
    static constexpr int kExportPOV = 2;
    bool SupportsExportType(int type) override { return type == kExportOBJ || type == kExportPOV; }
    // The document's export calls this for every layer with one shared message
    // ("mtlPath", "ptBase", "normBase", "texBase").
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;
    // The key of that message under which the OBJ export leaves why the first
    // material library that could not be written failed.
    static constexpr const char* kLibraryErrorKey = "mtlError";
    void ExportOBJ(PF_IoStream* stream, PF_Message& message);
    void ExportPOV(PF_IoStream* stream, PF_Message& message);

    // ---- Drawing ----
    int CountRenderPasses() override { return 1; }
    // The final render into target, oversampled 2 or 4 times with antialiasing.
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    // The canvas: draw modes as in DrawMode; a nonzero status thins meshes of
    // more than fMaxDrawFaces faces. On an OpenGL drawing context a current
    // context with a depth buffer is required.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* activeLayer,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;
    // One face polygon, split while its depth range reaches threshold (five levels at most).
    void DrawPoly(XGraphics* g, PF_Raster3D* raster, PF_poly* poly, int depth, float threshold);
    // One polygon or line through OpenGL, in the raster's colour and line width.
    void DrawPolyGPU(XGraphics* g, PF_Raster3D* raster, PF_poly* poly);
    // One random hatching stroke across the face.
    void CreateRandomEdge(PF_poly* poly, const M_Face3D& face, const PF_Matrix& view);

    // ---- Media ----
    void ReleaseGPUTextures() override;
    bool GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    bool HasMissingMedia(const MissingFileTest& missing) override;
    void BuildMissingMediaList(PF_StringList* names) override;
    void GetAllMediaUsed(PF_StringList* list) override;
    void MediaModifiedAtPath(const char* path);
    bool ReferencesMediaOutsideDir(const char* dir) override;

    M_Mesh3D* Mesh() { return &fMesh; }
    // The mesh's face i as scripts ask for the picked face (fPickedFace); null
    // when there is none, with a console line for a negative index.
    M_Face3D* PickedFaceByID(int i);
    float EdgeOffset() const { return fEdgeOffset; }
    void SetEdgeOffset(float offset) { fEdgeOffset = offset; }

    Mesh3DOptions f3DOptions;
    float fEdgeOffset = 0.05f;      // kept for scripts; drawing does not read it
    int fMaxDrawFaces = 20000;
    ZavoLayer* fOwner = nullptr;    // the vector layer whose 3D form this is; not owned
    int fPickedFace = -1;           // the face the last pick draw found
    PF_Path fSourceMeshPath;
    std::unique_ptr<PF_SecureAccess> fSourceMeshAccess;

protected:
    Mesh3DLayer(const Mesh3DLayer& other);  // see Clone

private:
    struct Pipeline;
    struct BoneDeformation;
    struct PixelRect;
    // One transformed point: view position, then the model position.
    struct TransformedPoint {
        float x, y, z, w;
        float mx, my, mz;
    };
    // Scripts may hold the access: they are cut loose before it goes.
    void DropSourceMeshAccess();
    bool LoadMeshBlock(PF_IoStream* stream, const char* basePath);
    void LoadMeshObject(const ZavoDocReader& reader, const char* basePath);
    void SaveMeshBlock(PF_IoStream* stream);
    void SaveMeshObject(ZavoDocWriter& writer);
    PF_String LegacyBasePath(PF_IoStream* stream) const;
    std::string SourceExtension() const;
    ZavoLayer* NameSource() { return fOwner ? fOwner : this; }
    std::string MaterialExportName(int i);
    std::vector<std::string> UniqueMaterialExportNames(PF_Message& message);
    PF_Vector3 ExportPoint(const PF_Matrix& full, const BoneDeformation& bones, const PF_Vector3& p) const;
    PF_Vector3 ExportNormal(const PF_Matrix& full, const PF_Vector3& n) const;
    void ExportTransform(PF_Matrix* full, BoneDeformation* bones);
    std::string MaterialLibraryText(const std::vector<std::string>& names, const char* library);
    // The skeleton whose bones move the points (the owner's for a lathed
    // drawing, the layer's own before it), none at rest: at document frame 0
    // unless a bone tool is in use.
    M_Skeleton* DeformingSkeleton(ZavoDoc* doc, int docFrame) const;
    // frame: the document frame of the bone-layer transform. Enables the
    // layer's bone subset, which EndBoneDeformation clears again.
    void BeginBoneDeformation(BoneDeformation* bones, ZavoDoc* doc, int docFrame, int frame);
    static void EndBoneDeformation(BoneDeformation* bones);
    // Layer or ancestors (the owner's first) kept out of the camera.
    bool IsImmuneToCameraHere() const;
    // The view matrix from the drawing context's 3D transform.
    PF_Matrix ViewMatrix(const PF_Matrix& current);
    void PreparePipeline(Pipeline& p, ZavoDoc* doc, int depth);
    void TransformPoints(Pipeline& p);
    bool FaceIsDrawable(const M_Face3D& face) const;
    bool EdgeJoins(const M_Edge3D& edge, const M_Face3D& face) const;
    const M_Material3D* FaceMaterial(const M_Face3D& face);
    bool SetFaceState(Pipeline& p, const M_Face3D& face);  // false: the face is not drawn
    void BindFaceTexture(Pipeline& p);                     // OpenGL texture state on the canvas
    void PickSoftware(Pipeline& p, XGraphics* g, int face);
    void PickOpenGL(Pipeline& p, XGraphics* g, int face);
    static void ReadPickDepths(XGraphics* g, std::vector<float>* depths);
    void DrawOverlay(const Pipeline& p, XGraphics* g, int quality);
    int PolygonMode(const Pipeline& p, const M_Face3D& face) const;
    float CornerShade(const Pipeline& p, const M_Face3D& face, int corner) const;
    void FillFacePoly(const Pipeline& p, const M_Face3D& face, PF_poly* poly) const;
    void DrawFaces(Pipeline& p, XGraphics* g, int skipFrom, bool hatchAfterEach);
    void DrawHatching(Pipeline& p, XGraphics* g, const M_Face3D& face);
    void DrawEdges(Pipeline& p, XGraphics* g, int skipFrom);  // skipFrom: list index mod 10 from which to skip
    PixelRect ReachedBlocks(const Pipeline& p, int width, int height) const;
    static void ClearBlocks(PF_BaseImage& big, int k, const PixelRect& blocks);
    static void CompositeOversampled(PF_BaseImage& big, const PF_image* target, int k, const PixelRect& blocks);
    bool GatherMap(M_Material3D& material, bool texture, const char* folder, const std::vector<PF_Path>& keep,
                   bool renameOnConflict);

    // Hatching strokes and extended edges draw from the layer's own generator
    // (glibc's random_r), reseeded from the frame at every draw: a frame always
    // looks the same, and the strokes are drawn anew from frame to frame.
    void SeedStrokes(int frame);
    float NextRandom();   // 0 <= r < 1
    int NextRandomInt();  // 0 .. 2^31 - 1

    M_Mesh3D fMesh;
    std::vector<TransformedPoint> fTransformedPoints;  // grows to the point count, never shrinks
    struct StrokeRandom;
    std::unique_ptr<StrokeRandom> fStrokeRandom;
};
