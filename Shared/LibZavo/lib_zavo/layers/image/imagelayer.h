#pragma once

#include "audiolayer.h"
#include "pf_baseimage.h"
#include "trackingpoint.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ImageTriangleFiller;
class M_Skeleton;
class MeshLayer;
class PF_CachedImage;
class PF_Graphics;
struct ImageGridRun;
class PF_MovieReader;
class PF_PsdReader;
class PF_TextureObject;
struct PF_poly;

// A layer that shows a picture from a file: a still image, one layer of a
// Photoshop file, a numbered image sequence, or a movie (a video file or an
// animated GIF), whose sound it plays as an audio layer. It carries a toon
// effect, a crop box, colour-masking points and motion-tracking points, bends
// with the bones of its skeleton through a warp mesh and renders itself in
// software by texture-mapping the picture onto a grid of triangles.
//
// Threads: fLock (recursive) guards only the shown pixels; evaluation and render
// take no lock, since render threads work on their own copies of the document.
class ImageLayer : public AudioLayer {
public:
    static constexpr int kNoMovieFrame = -1000000;
    static constexpr int kNumImageChannels = kNumAudioChannels + 2;
    static constexpr int kTrackingPointsID = 10121;
    static constexpr int kTrackingPositionsID = 10122;
    // Export message key: set by the first picture of an export that could not be
    // written, naming the layer, so that the export is not told as a success.
    static constexpr const char* kPictureErrorKey = "pictureError";

    // A colour-masking point: the picture is made transparent around a seed colour.
    struct MaskingPoint {
        PF_Vector2 fSeedPoint;  // layer units
        int fTolerance = 0;
        bool fReverseMask = false;
    };
    // One vertex of the warp mesh: layer position (y up) and texture fractions (v from the top).
    struct WarpMeshVertex {
        float x, y, u, v;
    };

    ImageLayer();
    ~ImageLayer() override;
    static ZavoLayer* newImageLayer();  // owned by the caller

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_IMAGE; }

    // Documents.
    using ZavoLayer::Load;
    using ZavoLayer::Save;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    [[nodiscard]] bool LoadSelf(const ZavoDocReader& reader) override;

    // The source. A path with "|" between files is an image sequence (unless it
    // names a Photoshop layer: "file.psd*identifier*"). A single path ends a
    // sequence the layer showed. Loads at once; of a Photoshop layer shown as it
    // comes only the file's structure is read at once (size, place, checks),
    // and its pixels are decoded when first needed. A movie's sound decodes
    // through `decodeSound` when given.
    void SetSourceImage(const char* path, const Decoder& decodeSound = nullptr);
    // An image sequence from its files in playing order; a name may hold any
    // byte, "|" included. One file is a plain image. Loads at once.
    void SetSourceSequence(const std::vector<PF_String>& files);
    const PF_Path& SourceImage() const { return fImagePath; }
    // Whether this layer, given `path` as its source, would read it as a
    // picture of the shared image cache (not a movie, a sequence or a Photoshop
    // layer); a picture it masks, colours or draws as a toon (at most 1024
    // pixels on a side) is copied from there.
    bool ReadsSharedPicture(const char* path) const;
    // Decodes that picture into the cache, held there while the result lives,
    // so that the source's load finds it: a worker may run it while the main
    // thread goes on. Null when the layer reads the path otherwise or it cannot be read.
    std::unique_ptr<PF_CachedImage> DecodeSharedPicture(const char* path) const;
    // What that decode takes of the layer, read on the main thread, so that a
    // worker decoding never reads a layer a panel may delete meanwhile.
    struct SharedPictureRead {
        bool toon = false;
        bool trimAlpha = true;
    };
    SharedPictureRead SharedPictureReading() const { return {fToonEffect, fPSDTrimAlpha}; }
    static std::unique_ptr<PF_CachedImage> DecodeSharedPicture(const char* path, SharedPictureRead read);
    void LoadMedia(ZavoDoc* doc) { LoadImage(32, doc); }
    // Keeps its answer for the path it was found for (not const: it writes that
    // answer, under its own lock).
    bool IsMovieLayer();
    // Whether a layer showing `path` plays it as a movie (a link counts by its target's extension).
    static bool IsMoviePath(const PF_Path& path);
    // Tests: called with each path IsMoviePath looks at. Returns the previous one.
    using MoviePathObserver = void (*)(const char* path);
    static MoviePathObserver SetMoviePathObserver(MoviePathObserver observer);
    bool IsImageSequenceLayer() const { return fImageSequence.size() > 1; }
    bool IsPSDImage() const;
    int MovieDuration();
    int LayerDuration() override;
    float PlaybackRate() override;
    float MovieFps() const;
    // Held as a file's rate is (HeldMovieFps).
    void SetMovieFps(float fps);
    // A rate to play the movie at as the layer keeps it: not above 0 (the
    // movie's own rate) or between these, the dialog's smallest step and the
    // highest document rate; not a number, or below every number, is the movie's own.
    static constexpr float kLowestMovieFps = 0.001f;
    static float HeldMovieFps(float fps);
    // A stored width or height as the layer keeps it: a value past every
    // number is none (-1, taken from the picture), as a file could not hold it.
    static float HeldExtent(float extent);
    // A count of frames a rate conversion gave, rounded half away from 0 and
    // held within the int range.
    static int RoundedFrames(float frames);
    // The movie's sound is decoded again turned around, here or through `decodeSound`.
    void SetReverseMovie(bool on, const Decoder& decodeSound = nullptr);
    bool MovieReversed() const { return fReverseMovie; }
    void SetPremultipliedMovie(bool on);
    bool PremultipliedMovie() const { return fPremultipliedMovie; }
    void SetMovieLooping(bool on) { fMovieLooping = on; }
    bool MovieLooping() const { return fMovieLooping; }
    void SetUnwrap(bool on) { fUnwrapped = on; }
    bool IsUnwrapped() const { return fUnwrapped; }
    void SetQualityLevel(int level) { fQualityLevel = level; }
    int QualityLevel() const { return fQualityLevel; }
    void SetAviAlpha(bool on) { fAviAlpha = on; }
    bool AviHasAlpha() const { return fAviAlpha; }
    void SetSamplingMode(int mode);
    int SamplingMode() const { return fSamplingMode; }
    void UnloadImage();
    void ResetPSDBounds();
    bool UpdateExternalDependencies(bool force) override;
    // Whether the document's check of its files would let go of the picture
    // shown, given its file's settled modification time: the file changed
    // since it was read.
    bool ShowsPictureOlderThan(int fileTime) const;
    // The picture file's time as a look made elsewhere found it (a negative
    // time: no answer, which counts as unchanged). The next check for outside
    // changes answers from it instead of looking again.
    void NotePictureTime(int fileTime);
    // The changed file is read again on a worker: meanwhile the old picture
    // stays shown, and that check, which the window's progress may start
    // again, leaves it alone.
    void KeepShowingMeanwhile();
    // Gives the canvas textures back, the base's and the picture's (main thread).
    void ReleaseGPUTextures() override;
    void MediaModifiedAtPath(const PF_Path& path) override;
    // A movie file (not an image sequence) shown from `path`.
    bool ShowsMovieOf(const PF_Path& path);
    // A shown movie opened afresh from `path`, its file having changed: a
    // worker opens it from the path alone, while the layers go on showing the
    // old one and may be deleted. Null when it no longer opens as a movie.
    static std::unique_ptr<PF_MovieReader> OpenChangedMovie(const char* path);
    // Shows the changed movie through `reader` (null: the load opens the file
    // again) and plays the sound `decodeSound` gives; without one the sound
    // held stays.
    void TakeChangedMovie(std::unique_ptr<PF_MovieReader> reader, ZavoDoc* doc, const Decoder& decodeSound);
    void SetName(const char* name) override;
    bool UpdateReferencedLayer(ZavoLayerRefSyncOptions* options) override;
    // False also when a bone layer that bends the picture with its bones has any.
    bool OptimizedForSWF() override;
    // The layer's name, or the name of the Photoshop layer it shows while it has none.
    PF_String DisplayName() const;
    // The name any layer goes by: an image layer's DisplayName, a note's text, every other
    // layer's Name.
    static PF_String NameOf(const ZavoLayer& layer);

    // Pixels.
    // Makes the shown picture hold the layer's pixels at `depth` (8, 15, 16, else
    // 32): 0, or the loader's code with the placeholder picture installed. A
    // movie opened here decodes its sound through `decodeSound` when given.
    int LoadImage(int depth, ZavoDoc* doc, const Decoder& decodeSound = nullptr);
    // The movie frame to show at the document's frame; outside 0 .. count - 1 none is shown.
    int CurMovieFrame();
    // The same at any document frame, without moving the document there.
    int MovieFrameAt(int docFrame);
    int MovieFrameCount() const;
    const PF_BaseImage* Image() const;
    // The picture could not be read: Image() holds the built-in stand-in.
    bool ShowsPlaceholder() const { return fShowsPlaceholder; }
    // The picture's size in pixels, also while its decoding waits; -1 without one.
    int PixelWidth() const;
    int PixelHeight() const;
    // Width times height, read under the lock: render threads free and load
    // the picture while a script asks.
    int64_t PixelCount();
    float Width() const { return fWidth; }
    float Height() const { return fHeight; }
    // Layer units.
    void SetSize(float width, float height)
    {
        fWidth = width;
        fHeight = height;
    }
    bool ImageToLayer(PF_Vector2 in, PF_Vector2& out) const;
    bool LayerToImage(PF_Vector2 in, PF_Vector2& out) const;

    // Crop, as fractions of the picture (x from the left, y from the top).
    void SetCroppingBounds(const PF_BBox& box);
    void ClearCroppingBounds() { fImageCropped = false; }
    PF_BBox CroppingBounds() const;

    // Toon effect.
    struct ToonSettings {
        int minEdge, maxEdge, gray, black, saturation, lightness, quantize;
    };
    // Whether the toon effect is on; its seven numbers go to `settings` when given.
    bool HasToonEffect(ToonSettings* settings) const;
    void SetToonEffect(bool on, int minEdge, int maxEdge, int gray, int black, int saturation, int lightness,
                       int quantize);
    void ApplyToonEffect(PF_BaseImage* image);
    void EndToonPreview();

    // Masking points (seed in layer units) and tracking points. The point added
    // last stays selected: its tolerance can be changed, each change starting
    // again from the picture as it was before the point, until it is finalized.
    // A seed past every number stands off the picture at the largest one, so
    // that it floods nothing and is stored as a number.
    void AddMaskingPoint(PF_Vector2 seed, int tolerance, bool reverse);
    void AdjustMaskingPointTolerance(int tolerance);
    void FinalizeMaskingPoint();
    void ClearMaskingPoints();
    int CountMaskingPoints() const { return static_cast<int>(fMaskingPoints.size()); }
    const MaskingPoint& MaskingPointAt(int i) const { return fMaskingPoints[static_cast<size_t>(i)]; }
    // A point tracked from document frame `frame`, at `at` in pixels; null when
    // the layer holds no pixels. The layer owns the point.
    TrackingPoint* AddTrackingPoint(PF_Vector2 at, int frame);
    int CountTrackingPoints() const { return static_cast<int>(fTrackingPoints.size()); }
    TrackingPoint* TrackingPointAt(int i) const { return fTrackingPoints[static_cast<size_t>(i)].get(); }
    // The point at `i`, or null with an error on the script console.
    TrackingPoint* GetTrackingPoint(int i) const;
    void DeleteTrackingPoint(int i);
    void DeleteSelectedTrackingPoints();
    // Tracks `point` again from the layer's current frame, past the movie's end.
    void StartTracking(TrackingPoint* point);

    // Frame evaluation and geometry.
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    bool DependsOnEarlierFrames() const override;
    void GenerateWarpMesh(int divisions);
    const std::vector<WarpMeshVertex>& WarpMesh() const { return fWarpMeshVertices; }
    PF_BBox Bounds(int frame, bool unused) override;
    void ResetAllRigging() override;

    // The canvas (imagelayer_draw.cpp): the picture as textured polygons,
    // through OpenGL or into the context's image; in the overlay pass its box,
    // origin marker and tracking points.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;

    // Export (imagelayer_export.cpp): HTML5 (3) and SVG (7) write text; FBX (6)
    // is accepted for the FBX writer. Movie layers export only to SVG.
    bool SupportsExportType(int type) override;
    // Sets kPictureErrorKey in the export's message, unless an earlier picture did.
    static void NotePictureFailure(PF_Message& message, const PF_String& layerName, const char* file);
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;

    // Final render.
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;

    // Channels and media.
    int NumChannels() override { return kNumImageChannels; }
    void GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail) override;
    AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool includeDetail) override;
    bool GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    bool HasMissingMedia(const MissingFileTest& missing) override;
    void BuildMissingMediaList(PF_StringList* names) override;
    bool HasUnsupportedMedia(PF_StringList& extensions) override;
    void GetAllMediaUsed(PF_StringList* list) override;
    bool ReferencesMediaOutsideDir(const char* dir) override;

    // Stored settings.
    PF_Path fImagePath;
    PF_Path fMissingImagePath;              // the stored path when the file was found elsewhere
    std::vector<PF_Path> fImageSequence;    // files of a sequence in playing order
    int fModificationDate = 0;
    std::optional<int> fNotedPictureTime;  // negative: the look got no answer
    bool fIsMovie = false;                  // frames come from fMovie
    float fMovieFps = 0.0f;
    float fInterpretedFps = -1.0f;          // not above 0: the movie's own rate
    int fLoadedMovieFrame = kNoMovieFrame;  // the movie frame the shown pixels hold
    bool fMovieLooping = false;
    bool fReverseMovie = false;
    bool fPersistFirstFrame = false;
    bool fPersistLastFrame = false;
    bool fImageChanged = false;
    bool fAviAlpha = false;
    bool fUnwrapped = false;
    int fQualityLevel = 1;
    float fWidth = -1.0f;   // layer units; negative until the first load
    float fHeight = -1.0f;
    PF_Rect fPSDLayerBounds;
    PF_Vector2 fPSDLayerTranslation{1000000.0f, 1000000.0f};
    bool fImageCropped = false;
    PF_BBox fCroppingBounds;
    bool fToonEffect = false;
    int fToonMinEdgeThreshold = 216;
    int fToonMaxEdgeThreshold = 220;
    int fToonGrayThreshold = 96;
    int fToonBlackThreshold = 32;
    int fToonSaturation = 60;
    int fToonLightness = 0;
    int fToonQuantize = 6;
    bool fToonPreview = false;
    PF_String fPSDLayerIdentifier;  // text form of the shown Photoshop layer; empty: the whole file
    int fPSDLayer = -1;
    int fPSDLayerID = -2;
    bool fPSDTrimAlpha = true;
    // Decodes the file itself on every load, never the shared cache's copy:
    // a picture the user may change on disk (the canvas's tracing image)
    // shows as the file is now, not as another layer first read it.
    bool fReadsFileDirectly = false;
    int fSamplingMode = 0;  // 0 nearest texel, 1 smooth
    bool fPremultipliedMovie = false;
    int fSelectedMaskingPoint = -1;
    bool fWarpMeshActive = false;
    int fWarpMeshDivisions = 0;
    PF_Path fExportedImagePath;
    // The canvas's texture of the shown pixels; main thread with the canvas's
    // context current. Never copied: a copy makes its own.
    PF_TextureObject* fTexture = nullptr;

protected:
    ImageLayer(const ImageLayer& other);
    int LoopingMovieLength() override;
    bool CopyReferencedContent(ZavoLayer* source, bool external) override;

private:
    // Loading (imagelayer_load.cpp).
    int LoadStillImage(PF_CachedImage* destination, ZavoDoc* doc);
    bool OpenImageSequence(ZavoDoc* doc);
    int AllocateMovieFrame(int depth);
    void InstallPlaceholder(int depth);
    void ApplyDefaultSize(int sourceWidth, int sourceHeight, ZavoDoc* doc);
    void ApplyOrientation(PF_BaseImage* image, ZavoDoc* doc);
    void ApplyMasking(PF_BaseImage* image);
    void ApplyMaskingPoint(PF_BaseImage* image, const MaskingPoint& point) const;
    int64_t FloodFromMaskingPoint(PF_Graphics& g, const PF_BaseImage& image, const MaskingPoint& point) const;
    void ReportMaskingLeftOut(size_t applied, int64_t bound) const;
    // The toon or a colour effect changes the pixels after the masks when a still picture is read.
    bool EffectsFollowMasking() const;
    // The colour effects named in the metadata (imagelayer_effects.cpp).
    bool HasColourEffects() const;
    void ApplyColourEffects(PF_BaseImage* image) const;
    void ReportPSDFailure(int code);
    void PlacePSDLayer(ZavoDoc* doc);
    // `visible`: the layer's trimmed box within its pixels, null when not trimmed.
    void PlacePSDLayer(ZavoDoc* doc, const PF_PsdReader& reader, int index, const PF_Rect* visible);
    bool ShowsPSDLayerAsItComes() const;
    bool PreparePSDLayer(ZavoDoc* doc);
    bool DecodePreparedPSDLayer();
    void FreeImage();
    void DropMaskBase();
    void DropSoundOfReplacedMovie(const PF_Path& replaced);
    void ForgetStoredPath();
    void CloseChangedMovie();
    // The picture and crop of a referenced image layer.
    void TakePictureOf(const ImageLayer& source);
    // Reads movie frame `index` into the shown pixels, with the premultiplied and
    // toon conversions. A frame that cannot be had (a deleted sequence file) keeps
    // the pixels shown before; false then.
    bool ReadMovieFrame(int index, bool keepInCache);
    void ForgetToonPreviewPicture();
    // Frame evaluation (imagelayer_frame.cpp).
    // The skeleton that bends the picture at the document's frame: points go
    // into the bone layer's space (M), through the skeleton and back.
    struct BoneBend {
        M_Skeleton* skeleton = nullptr;  // null: the picture stays flat
        bool bends = false;              // the grid follows the bones
        bool elbow = false;              // the layer's bone subset bends as one smooth joint
        PF_Matrix m;
        PF_Matrix inverse;
        PF_Vector2 Apply(float x, float y) const;
    };
    BoneBend BeginBoneBend(ZavoDoc* doc, int frame);
    static void EndBoneBend(const BoneBend& bend);
    static bool IsBoneToolName(const PF_String& tool);
    // Render geometry (imagelayer_render.cpp, imagelayer_smartwarp.cpp).
    void DrawGrid(ZavoDoc* doc, int layerFrame, const float* crop, ImageGridRun& run, ImageTriangleFiller& filler);
    // The vector layer that warps the picture, or null.
    MeshLayer* SmartWarpLayer();
    void DrawSmartWarp(ZavoDoc* doc, MeshLayer& warp, ImageGridRun& run, ImageTriangleFiller& filler);
    void TrackPoints();
    static int64_t SearchComparisons(int compareRadius, int searchRadius);
    void ReportTrackingLeftOut(const TrackingPoint& point, int frame) const;
    // Canvas drawing (imagelayer_draw.cpp).
    void DrawOutlineAndOverlay(XGraphics* g, int mode);
    void DrawTrackingPoints(XGraphics* g);
    bool DrawPicture(ZavoDoc* doc, XGraphics* g, int mode, int status);
    bool PrepareCanvasTexture(ZavoDoc* doc, int mode, bool warped);
    bool NeedsCanvasWarpMesh(const XGraphics* g);
    void DrawCanvasWarpMesh(XGraphics* g, PF_poly& record, const float* crop);
    void DrawCanvasQuad(XGraphics* g, PF_poly& record, const float* crop);
    void DrawCanvasSmartWarp(ZavoDoc* doc, XGraphics* g, MeshLayer& warp, PF_poly& record);
    bool IsFadedOnCanvas(ZavoDoc* doc) const;
    void ReleaseTexture();
    // Export (imagelayer_export.cpp).
    struct ScaledCopyRecord {  // a reduced copy written beside an HTML5 picture
        PF_String name;
        int width;
        int height;
    };
    void ExportHTML5(PF_IoStream* stream, PF_Message& message);
    bool BakesEffects();
    void PlaceHTML5Picture(const PF_image& pixels, bool baked, PF_Message& message, PF_String* name, int* pw, int* ph,
                           std::vector<ScaledCopyRecord>* scaled);
    bool WriteHTML5Picture(const PF_image& pixels, const PF_Message& message, const PF_Path& target, int* pw, int* ph,
                           std::vector<ScaledCopyRecord>* scaled);
    void WriteHTML5Object(PF_IoStream* stream, PF_Message& message, const PF_String& name, bool baked, int pw, int ph,
                          const std::vector<ScaledCopyRecord>& scaled);
    void ExportSVG(PF_IoStream* stream, PF_Message& message);
    // Reads the movie frame shown at the document's frame; false when the render shows none.
    bool ReadShownMovieFrame();
    // FBX (imagelayer_fbx.cpp): the picture's mesh node in the run's scene; `warp` is the
    // vector layer that warps the picture, or null.
    void ExportFBX(PF_Message& message, MeshLayer* warp);
    // A block of the picture's pixels: its top-left pixel and its size.
    struct PixelArea {
        int left, top, width, height;
    };
    PixelArea ShownPixels() const;
    void WriteSVGElement(PF_IoStream* stream, const PF_String& base64, const PixelArea& shown);
    int ChooseMeshDivisions() const;
    // Persistence helpers. A layer read again (an undo, a redo) may show
    // another source than the one it is read into.
    struct ShownBeforeLoad {
        bool toon;
        PF_Path path;
        std::vector<PF_Path> sequence;
    };
    ShownBeforeLoad ResetForDocumentLoad();
    void FinishDocumentLoad(const PF_String& searchBase, const ShownBeforeLoad& before, bool legacy);
    void CloseSourceReplacedByLoad(const ShownBeforeLoad& before);
    bool RelocateFromSibling();
    void MoveSequenceBesideImage();
    void NormaliseCrop();
    void RebuildPSDIdentifier();
    bool LoadImageKeyword(PF_IoStream* stream, const char* word, bool* handled);
    void SaveImageKeywords(PF_IoStream* stream);
    void SaveTrackingAndMasking(PF_IoStream* stream);

    std::unique_ptr<PF_MovieReader> fMovie;
    std::unique_ptr<PF_CachedImage> fImage;
    bool fShowsPlaceholder = false;  // set with fImage's pixels, under fLock
    PF_BaseImage fPrevFrameImage;
    // What the searches of the document frame fTrackedDocFrame may still
    // compare: a particle layer evaluates its template at each particle's time
    // within one document frame.
    int fTrackedDocFrame = INT_MIN;
    int64_t fTrackingComparisonsLeft = 0;
    PF_BaseImage fMaskBaseImage;  // the picture without the selected masking point
    PF_BaseImage fToonImage;
    PF_BaseImage fToonPreviewEdges;
    PF_BaseImage fToonPreviewColor;
    std::vector<MaskingPoint> fMaskingPoints;
    std::vector<std::unique_ptr<TrackingPoint>> fTrackingPoints;
    std::vector<WarpMeshVertex> fWarpMeshVertices;
    // The size of a prepared Photoshop layer's pixels, decoded when first
    // needed; -1 when nothing waits. Set and cleared under fLock.
    int fPreparedWidth = -1;
    int fPreparedHeight = -1;
    // Loading and freeing the picture; recursive because a load frees first.
    std::recursive_mutex fLock;
    // Whether the path plays as a movie, kept for the path it was found for: the
    // menus ask at every update, and a link's answer takes a look at the file.
    std::mutex fMovieAnswerLock;
    std::string fMovieAnswerPath;  // guarded by fMovieAnswerLock
    bool fMovieAnswer = false;     // guarded by fMovieAnswerLock
    bool fMovieAnswered = false;   // guarded by fMovieAnswerLock

    // A picture another program is still writing: a worker waits for the file to
    // settle and the main loop takes it up then (imagelayer.cpp). Main thread.
    struct SettleWait;
    class SettledFileTask;
    bool WaitsForSettledFile(bool force);
    std::shared_ptr<SettleWait> fSettleWait;  // shared with the waiting worker
};
