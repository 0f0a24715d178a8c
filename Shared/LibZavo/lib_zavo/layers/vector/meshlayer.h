#pragma once

#include "m_bindingweights.h"
#include "m_mesh.h"
#include "mesh3doptions.h"
#include "meshseamindex.h"
#include "pf_baseimage.h"
#include "pf_bbox.h"
#include "pf_colorvector.h"
#include "pf_matrix.h"
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "zavolayer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class M_Curve;
class M_Mesh3D;
class M_ShapeStyle;
class PF_CurvePath;
class PF_Graphics;
class M_Skeleton;
class M_Style;
class PF_SecureAccess;
class SS_Gradient2;
class ZavoDocWriter;
class ZavoPhysicsBody;
class ZavoPhysicsWorld;

// One boundary segment of a shape, in walking order (CreateShapeEdgeList).
struct ShapeEdge {
    int fCurveIndex = -1;
    int fSegment = 0;                // from curve point fSegment to the next one
    M_Curve* fCurve = nullptr;       // not owned
    PF_Vector2 fControlPoints[4];    // reversed when fReversed
    bool fStartsContour = false;
    bool fReversed = false;
};

// A vector layer: one mesh of points, curves, shapes and point groups, with the
// layer-wide drawing settings (noise and sketch look, antialiasing, gap filling,
// textures, 3D conversion), the per-frame deformation state (bones, bending along
// a followed curve, distortion by another layer's mesh, the smart warp
// triangulation) and the inner 3D layer its 3D conversion builds.
//
// Frame evaluation, loading and editing run on one thread at a time; render
// threads work on their own document copies. fLock only guards what a script
// may replace while a render thread draws: the inner 3D layer and the textures.
class MeshLayer : public ZavoLayer {
public:
    static constexpr int kNumChannelRows = 55;
    static constexpr int kVectorRowCount = 23;       // rows 2 to 24
    static constexpr int kMaxCountedPoints = 2500;   // above it the costly rows count nothing

    MeshLayer();
    ~MeshLayer() override;
    static ZavoLayer* newMeshLayer();  // the layer factory's maker; owned by the caller

    // Identity.
    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_VECTOR; }

    using ZavoLayer::Load;  // the JSON layer object
    using ZavoLayer::Save;
    // Legacy text block (meshlayer_legacy.cpp). Save never changes the layer.
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    // JSON keys of the layer object (meshlayer_json.cpp); LoadSelf always answers
    // true, the reader's exceptions pass through.
    [[nodiscard]] bool LoadSelf(const ZavoDocReader& reader) override;
    void SaveSelf(ZavoDocWriter& writer) override;

    // References (meshlayer_references.cpp).
    void RelinkLayerReferences(GroupLayer* root) override;
    bool IsReferenceOutdated() override;
    bool UpdateReferencedLayer(ZavoLayerRefSyncOptions* options) override;

    // Frame evaluation (meshlayer_frame.cpp).
    void SetCurFrame(int frame, bool skipChannels, handleMuted muted) override;
    void ResetAllRigging() override;
    void DeleteParentBone(int boneID) override;
    void RenumberBones(const BoneLayer& holder, const std::function<int(int)>& renumber) override;
    PF_BBox Bounds(int frame, bool withControlPoints) override;

    // The channel table (meshlayer_channels.cpp): 55 rows, 2 to 24 the drawing's.
    int NumChannels() override { return kNumChannelRows; }
    void GetChannelInfo(int row, ZavoLayerChannel* info, bool skipHidden) override;
    AnimChannel* Channel(int row, int sub, ZavoDoc* doc, bool skipHidden) override;
    // The walks ask without costly counts; the curvature and effect rows, which
    // then count nothing, are walked here so that their channels are visited too.
    void VisitSubChannels(int row, const ZavoLayerChannel& info, ZavoDoc* doc,
                          const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit) override;
    void ActivatePose(const char* name, bool create) override;

    // Deformation (meshlayer_deform.cpp). ApplyBoneWarp shows the bone binding at
    // frame 0 while a bone tool is active; true when it moved the points, whose
    // earlier positions are then in fTempPos.
    bool ApplyBoneWarp(ZavoDoc* doc, bool sortShapes);
    bool PrepareToBendWithCurve();
    PF_Vector2 BendPointWithCurve(PF_Vector2& point);
    void ApplyDistortionMesh();
    // Marks this layer as a warp mesh that `layer` follows and lists `layer`
    // (once) among the layers it evaluates again after its own frame. Called
    // while the document that holds both is evaluated, drawn or exported; a
    // render thread's copy of the document starts with empty lists of its own.
    void AddDistortedLayer(ZavoLayer* layer);

    // The smart warp mesh (meshlayer_warpmesh.cpp).
    void UpdateWarpMesh(bool force);
    bool ContinuousTriangulation() const { return fContinuousTriangulation; }
    void SetContinuousTriangulation(bool on);
    void SetNeedsWarpMeshUpdate() { fNeedsWarpMeshUpdate = true; }
    // What a rebuild of the triangulation visits: the points, the curves and
    // the edges of every shape (each rebuild outlines the curves once more).
    long long WarpMeshWork() const;

    // Accessors.
    M_Mesh* Mesh() { return &fMesh; }
    // The open profile curve that `curve` (of this mesh) takes its shape
    // from, in this mesh or in another vector layer of `doc`; null when none.
    PF_CurvePath* ProfileCurveOf(const M_Curve* curve, ZavoDoc* doc) const;
    // The texture paths; `access` (may be null) receives the sandbox access, not owned.
    const char* FillTexture(PF_SecureAccess** access = nullptr) const;
    const char* LineTexture(PF_SecureAccess** access = nullptr) const;
    void SetFillTexture(const char* path);  // null clears
    void SetLineTexture(const char* path);
    void Purge3DLayer();

    M_Mesh fMesh;
    int fShapeDrawMode = 4;
    int fOptimizedForSWFCache = -1;    // -1 not computed, 0 no, 1 yes
    M_Mesh3D* fMesh3D = nullptr;       // the mesh inside f3DLayer; not owned
    int fExtrudeMaterial = 0;
    int f3DBuiltShapeCount = 0;
    int f3DBuiltMode = 0;
    int fTessVertexCount = 0;
    PF_Vector3 fTessTriangle[3];
    bool fBendingWithCurve = false;
    float fBendLengthRatio = 1.0f;
    float fBendSlack = 0.0f;
    float fBendWidth = 0.0f;
    float fBendCenterY = 0.0f;
    bool fBendBoundsEmpty = true;
    PF_BBox fBendBounds;
    PF_Matrix fBendLayerMatrix;
    PF_Matrix fBendCurveMatrix;
    PF_Matrix fBendInverseMatrix;
    bool fNoisyShapes = false;
    bool fNoisyLines = false;
    bool fAnimatedNoise = false;
    bool fExtraSketchy = false;
    float fNoiseAmp = 1.0f / 81.0f;
    float fNoiseScale = 8.0f / 81.0f;
    int fNoiseInterval = 1;            // frames
    int fExtraLines = 0;
    bool fGapFilling = false;          // the global setting at construction
    bool fExcludeLinesFromMask = false;
    bool fAntialiasing = true;
    int f3DMode = 0;                   // 0 flat, 1 extrude, 2 lathe, 3 inflate
    Mesh3DOptions f3DOptions;
    std::recursive_mutex fLock;        // guards f3DLayer and the textures while they are drawn
    // The flexibly bound points' bone weights, rebuilt by the binding itself
    // whenever the rest positions or the bones' rest placement differ.
    M_BindingWeights fBoneWeights;
    bool fContinuousTriangulation = false;
    ZavoLayer* fOwnerLayer = nullptr;  // whose transform draws this layer; not owned
    PF_Path fFillTexturePath;
    std::unique_ptr<PF_SecureAccess> fFillTextureAccess;
    PF_BaseImage fFillTextureImage;    // cache of the file; never saved
    PF_Path fLineTexturePath;
    std::unique_ptr<PF_SecureAccess> fLineTextureAccess;
    PF_BaseImage fLineTextureImage;
    bool fRendering = false;
    MeshSeamIndex fSeamIndex;          // of the frame being rendered
    int fOptimizedForGPUCache = -1;
    int fPatchPass = 2;                // 2 normal; a patch layer sets 1, then 0
    int fPhysicsGroupIndex = 0;
    rgb_color fLastRenderColor = {0, 0, 0, 0};
    bool fSmartBonesActive = false;
    int fAnimatedChannelsCache = -1;   // -1 not computed, 0 no row keyed twice, 1 some
    int fFreehandFirstPoint = 0;
    bool fUsedAsDistortionMesh = false;
    std::vector<ZavoLayer*> fDistortedLayers;  // the layers this one distorts, each once; not owned
    bool fNeedsWarpMeshUpdate = false;
    int fWarpPointCount = 0;
    int fWarpCurveCount = 0;
    int fWarpShapeCount = 0;
    // The inner 3D layer of the 3D conversion (a Mesh3DLayer), deleted through its
    // virtual destructor; null while the layer is flat or not yet evaluated.
    std::unique_ptr<ZavoLayer> f3DLayer;
    bool f3DBuiltForGPU = false;

    // ---- Editing view (meshlayer_draw.cpp, meshlayer_drawshape.cpp, meshlayer_drawcurves.cpp) ----
    // Draws the layer on the canvas as the draw mode asks: shapes (directly or
    // from the cached picture), selection decorations, curves, points and the
    // origin. Main thread; every point position it moves is put back.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;
    // Every shape (only the selected ones beside an inner 3D layer) in the
    // drawing mode of the layer's masking mode, kept in fShapeDrawMode; in
    // the context's bands at once when it has bands and ReadyForBands.
    void DrawShapes(ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode mode,
                    ZavoDrawStatus* status, ZavoRenderOptions* options);
    // Whether the shapes paint in bands what they paint on the whole target,
    // with what the bands read but a shape fills in on demand filled in.
    bool ReadyForBands(const XGraphics& g);
    // One shape's fill, stroke and canvas effects; `highlight` redraws a
    // selected shape faintly. `image` is the backdrop handed to effects;
    // `status` and `options` may be null.
    void DrawShape(int index, ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode mode,
                   bool highlight, ZavoDrawStatus* status, ZavoRenderOptions* options);
    // The curves in the mode's colour: spines, or the outlines of width profiles.
    void DrawCurves(XGraphics* g, ZavoLayerDrawMode mode);
    // The bezier handles of the visible points (only the selected ones on request).
    void DrawHandles(PF_Graphics* g, bool selectedOnly = false);
    // Whether the layer is static enough to be drawn from its cached picture
    // on the OpenGL canvas; caches its answer while the document plays.
    bool OptimizedForGPU();
    // Construction curves show: the global paths bit, and the layer's own, or
    // the layer being drawn on, or no fills and strokes shown with the parent current.
    bool ConstructionCurvesOn(ZavoDoc* doc);

    // ---- Final render (meshlayer_render.cpp, meshlayer_strokes.cpp, meshlayer_renderstyle.cpp) ----
    // One pass per shape, in stacking order; the inner 3D layer's passes when there is one.
    int CountRenderPasses() override;
    // Renders shape `pass` into `target`, drawing its coverage into the
    // context's own image first unless it can go straight into the final image.
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    struct RenderPass;  // the working values of one pass (meshlayer_render_p.h)

    // ---- Media (meshlayer_media.cpp): the layer's two textures and its shapes' effects ----
    // Copies the textures into "Images" and the effects' files; false when a
    // copy failed (its path is kept).
    bool GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict) override;
    // The layer's branch (type 1) around the base layer's, the effects' files and the textures.
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    bool HasMissingMedia(const MissingFileTest& missing) override;
    void GetBrushesUsed(PF_StringList* list) override;
    void GetAllMediaUsed(PF_StringList* list) override;
    // The picture's texture, the brush textures of the shapes' own styles (the
    // inherited styles are the document's) and the 3D model's.
    void ReleaseGPUTextures() override;
    // Whether a texture or an effect's file lies outside the folder (by whole components).
    bool ReferencesMediaOutsideDir(const char* dir) override;
    // True when the layer can be shown as plain animated vector shapes.
    bool OptimizedForSWF() override;

    // ---- Export (meshlayer_svg.cpp) ----
    // OBJ (1), POV-Ray (2), HTML5 (3), FBX (6) and SVG (7).
    bool SupportsExportType(int type) override;
    // SVG paths of the shapes (in a group of their own when the document has
    // more than one layer); OBJ and POV-Ray through the inner 3D layer.
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;
    // One shape's path: mode 0 fill, 1 outline, 2 both; `clip` writes it into a
    // clip path (no gradient).
    void ExportSVGShape(PF_IoStream* stream, int type, PF_Message& message, M_Shape* shape, int mode,
                        PF_Matrix& matrix, bool clip);

    // ---- Physics and shape outlines (meshlayer_physics.cpp) ----
    // The shape's boundary as contours of segments, each starting where the one
    // before ends; appended to `edges`. `comparisons` (may be null) receives how
    // many records the ordering looked at and moved: with many contours, far
    // more than the edges.
    void CreateShapeEdgeList(M_Shape* shape, std::vector<ShapeEdge>& edges, bool skipDeadEnds,
                             long long* comparisons = nullptr);
    // Every contour ends where it starts (a shape without edges too).
    bool IsShapeClosed(M_Shape* shape, long long* comparisons = nullptr);
    // The layer's one body in its group's world, at the centre of its points,
    // made of the triangles of its filled shapes; none for a hidden layer, a
    // layer without physics or a world in a step.
    void BuildPhysicsBodies(int frame, ZavoPhysicsWorld* world, int categoryIndex, int boneGroupIndex);
    int fPhysicsCategoryIndex = 0;

    // ---- 3D (meshlayer_3d.cpp, meshlayer_inflate.cpp) ----
    // Rebuilds the inner 3D layer from the shapes when f3DMode is 1 (extrude),
    // 2 (lathe) or 3 (inflate); scratch may serve inflation as its raster.
    void Update3D(bool finalQuality, const PF_image* scratch);
    void MaterialFromShape(M_Shape* shape, int shapeIndex, bool sideMaterial, int* materialIndex);
    void Update3DInflate(bool finalQuality, const PF_image* scratch);
    // Whether the shape has an edge end point bound to a single bone of the
    // skeleton that moves the layer's points one by one.
    bool IsShapeStaticBound(M_Shape* shape) const;
    bool PointsBoundOneByOne() const;

protected:
    MeshLayer(const MeshLayer& other);  // Clone's copy
    bool CopyReferencedContent(ZavoLayer* source, bool external) override;
    void TakeBlendedPointMotion(int point, const PF_Vector2& position) override;

private:
    // Each effect of the shapes' own styles, in mesh order: fill, second fill, line.
    template <typename Fn>
    void ForEachOwnEffect(Fn fn);

    // SVG.
    void ExportSVG(PF_IoStream* stream, PF_Message& message);
    void ExportShapeInModes(PF_IoStream* stream, PF_Message& message, M_Shape* shape, PF_Matrix& matrix);
    GroupLayer* MaskedGroup() const;
    GroupLayer* ClippingGroup() const;
    int SVGLineWidth(M_Shape* shape, const PF_Matrix& matrix, float height);
    std::string SVGGradient(SS_Gradient2* gradient, M_Shape* shape, const PF_Matrix& matrix, rgb_color fill,
                            const std::string& id);
    std::string SVGSeams(M_Shape* shape, int shapeIndex, const std::vector<ShapeEdge>& edges, rgb_color fill,
                         const std::string& clipRef);
    std::string SVGRibbons(M_Shape* shape, const std::vector<ShapeEdge>& edges, rgb_color line, int width,
                           const std::string& clipRef);

    // 3D.
    void Extrude(bool finalQuality);
    void Lathe(bool finalQuality);
    void AddCapTexturePoints(const M_Shape* shape, int pShape, size_t capsFrom);
    static PF_Vector2 EffectTexturePoint(const M_Shape* shape, float tu, float tv);
    void InflateShape(M_Shape* shape, int index, const PF_image& raster, bool finalQuality);

    // Physics.
    bool VisibleWithAncestors() const;
    PF_Matrix PhysicsTransform(int frame, int worldFrame, PF_Matrix* ancestors);
    PF_Vector2 PointsCentre(const PF_Matrix& m) const;
    void AddShapeFixtures(ZavoPhysicsBody* body, PF_Vector2 centre);

    // The editing view.
    struct ShapeLook;  // the colours, widths and switches of one shape's drawing (meshlayer_drawshape.cpp)
    bool DrawDirectlyOrFromPicture(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoLayer* current,
                                   ZavoDrawStatus* status);
    bool PictureIsSharpOnScreen(ZavoDoc* doc, XGraphics* g);
    void DrawSelectionDecorations(ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode mode,
                                  ZavoDrawStatus* status, ZavoRenderOptions* options);
    void DrawPointMarkers(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode mode, ZavoDrawStatus* status);
    void DrawOrigin(XGraphics* g);
    void DrawShapeFill(ShapeLook& look);
    void DrawShapeStroke(ShapeLook& look);
    void StrokeShapeEdge(ShapeLook& look, int edge);
    void MeasureScales(ShapeLook& look) const;  // frame height, render ratio and line scale
    float StrokePixels(const ShapeLook& look, float w, PF_Vector2 at, bool profiled) const;
    // The target rows that shape `index` may paint in; false for any row.
    bool ShapeRows(int index, ZavoDoc* doc, XGraphics& g, const ZavoRenderOptions* options, float* top,
                   float* bottom);
    bool StaticForPicture(ZavoDoc* doc);
    bool ChannelsAnimated();

    // The final render.
    bool DeformForRender(ZavoDoc* doc);
    void PreviewSmartBones(ZavoDoc* doc);
    void RenderShape(RenderPass& rp);
    void RenderIteration(RenderPass& rp, int iteration);
    void DrawFill(RenderPass& rp);
    void DrawSeams(RenderPass& rp);
    void DrawOutline(RenderPass& rp);
    void StrokeEdge(RenderPass& rp, int edge, int repetition);
    // Colours, finishes and composites the coverage; returns the part of the
    // coverage image drawn on, for the caller to clear.
    PF_Rect CompositeRegion(RenderPass& rp, int iteration, bool drewFill);
    void ApplyRenderStyle(RenderPass& rp);
    static void EraseUnder(const PF_image& region, const PF_image& target, int x, int y);

    // Legacy writing (meshlayer_legacy.cpp).
    void SaveMesh(PF_IoStream* stream, const char* basePath);
    void SaveShapes(PF_IoStream* stream, const char* basePath);
    bool LoadValue(PF_IoStream* stream, const char* token, bool* handled);
    void ClearForLoad();
    void FinishLoad(const char* basePath);

    // Channels (meshlayer_channels.cpp).
    int CountedPoints(bool skipHidden) const;
    M_Point* CountedPoint(int sub, bool skipHidden) const;
    int CurvatureSubChannels(bool selectedOnly, bool skipHidden) const;
    AnimChannel* CurvatureChannel(int sub, bool selectedOnly, bool skipHidden) const;
    // Channel `which` of the five of the point's curve entry `group`.
    static AnimChannel* CurveEntryChannel(const M_Point& point, int group, int which);
    void VisitCurvatureChannels(const ZavoLayerChannel& info,
                                const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit);
    void VisitEffectChannels(const ZavoLayerChannel& info,
                             const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit);
    int EffectSubChannels(bool selectedOnly) const;
    AnimChannel* EffectChannel(int sub, bool selectedOnly) const;
    int SelectedShapeCount() const;
    M_Shape* SelectedShape(int sub) const;
    int SelectedPointCount() const;
    M_Point* SelectedPoint(int sub) const;
    int FullySelectedCurveCount() const;
    M_Curve* FullySelectedCurve(int sub) const;

    // Frame evaluation and deformation.
    void EvaluateCurves(int evalFrame, bool playing, handleMuted muted);
    void EvaluatePoints(int evalFrame, bool skipChannels, bool playing, handleMuted muted);
    void BlendSmartBones(int frame, bool skipChannels, bool playing);
    void BindPointsToBones(M_Skeleton* skeleton, const PF_Matrix& m, bool restFromTempPos, bool allFlexible);
    void BendPoints();
    void EvaluateDistortedLayers(int frame, bool skipChannels, handleMuted muted);
    bool DistortionChainLoops(ZavoLayer* start) const;
    PF_Matrix ControllingBoneAncestorTransform(int frame);
    M_Skeleton* ControllingSkeleton() const;
    bool IsLayerVisibleAt(ZavoLayer* layer, int frame) const;

    // The smart warp mesh.
    struct OutlineLook {
        PF_ColorVector colour;
        float width = 0.0f;
    };
    void RebuildWarpMesh();
    void StoreWarpCounts();
    OutlineLook OutlineLookAt(int colourFrame);
    M_Shape* NewOutlineShape(int frame, const OutlineLook& look);
    // The two-point curves the rebuild made, by their (smaller, larger) point pair.
    struct TriangleEdges {
        int CurveJoining(M_Mesh& mesh, int a, int b);  // made when missing
        std::unordered_map<uint64_t, int> curves;
    };
    M_Shape* NewTriangleShape(int a, int b, int c, uint32_t draw, TriangleEdges& edges);

    // The same-document layer of the reference, or null.
    ZavoLayer* ResolveSameDocumentReference();
    bool DrawingMatches(const ZavoLayer* other) const;
    void CopyReferencedDrawing(ZavoLayer* source);
    void TakeShapeOrder(M_Mesh& theirs);
    void TakeInheritedStyles(const M_Mesh& theirs);
};
