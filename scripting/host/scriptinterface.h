#pragma once

#include "pf_rgbcolor.h"
#include "pf_string.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class AnimBool;
class AnimChannel;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class AudioLayer;
class BoneLayer;
class GroupLayer;
class ImageLayer;
class M_Mesh;
class M_Mesh3D;
class M_Shape;
class M_Skeleton;
class M_Style;
class Mesh3DLayer;
class MeshLayer;
class NoteLayer;
class ParticleLayer;
class PF_FileLister;
class PF_Graphics;
class PF_Matrix;
class PF_TextList;
class PF_Point;
struct PF_image;
class PF_Vector3;
struct InsertTextParams;
class PF_Vector2;
class SwitchLayer;
class ZavoDoc;
class ZavoLayer;
class ZavoView;

// What a script call works on: the document, the canvas view (none for layer
// scripts), the layer and the frames, for the length of one call. Its maker
// keeps it on its own stack; scripts see it as an object of the type
// "ScriptInterface" that they do not own, released when the call returns.
// Its operations are the editing steps tools, menus and panels share; they
// reach the user interface only through messages to the main window.
class ScriptInterface {
public:
    // Takes the document's frame, its selected layer (or, for a switch layer
    // drawn frame by frame, its active child to draw into) and the grid.
    ScriptInterface(ZavoDoc* doc, ZavoView* view);
    ~ScriptInterface();
    ScriptInterface(const ScriptInterface&) = delete;
    ScriptInterface& operator=(const ScriptInterface&) = delete;

    // Makes `layer` the layer the call works on and draws into, with its own
    // frame: the document frame plus the timing offsets of the layer and its
    // groups up to the first particle layer, 0 while it plays another action.
    void SetLayer(ZavoLayer* layer);
    // The layer's name; "" without a layer.
    const char* LayerName() const;
    // Notes that scripts reach the document and the layers through this interface.
    void HandObjectsToScripts();
    // Drops the document, the view and the layers that lie in [object, object
    // + size), which is being destroyed: the call goes on without them.
    void ForgetObjectsIn(const void* object, std::size_t size);

    // True when `layer` is locked. With `alert` the user learns so: an alert,
    // or only a beep when the same layer was refused last time.
    static bool CheckIfLocked(ZavoLayer* layer, bool alert);
    // Has the timeline key the current layer's channel `channelID` (10000 to
    // 10134) at the current frame, freezing points or the pose when the
    // settings ask for it.
    void NewKeyframe(int channelID);
    // Opens the groups above `layer` and scrolls the layers panel to it.
    static void ShowLayerInLayersPalette(ZavoLayer* layer);
    // Makes a layer of `type` ("Layer n") next to the selected one, selects it
    // and works on it; with `undoable` as one undo step.
    ZavoLayer* CreateNewLayer(int type, bool undoable);
    // Deletes a layer and selects its neighbour; the document's only
    // top-level layer stays.
    void DeleteLayer(ZavoLayer* layer);
    // Deletes the selected layers in one undo step, keeping the last top-level one.
    void DeleteMultipleLayers();
    // Moves `point` to the nearest point of the grid's style.
    void SnapToGrid(PF_Vector2* point) const;

    // The application, frames and the clipboard. What needs the main window
    // or the clipboard happens on the main thread only.
    const char* AppVersion() const;
    // Quits without offering to save this document. Without a thread to hand
    // the quit over with, nothing quits and the document keeps its changes.
    void Quit();
    // Starts the thread that hands the quit over, throwing std::system_error when
    // the system has none to give. Tests replace it to see a start fail; null
    // restores the default.
    using ThreadStarter = std::thread (*)(std::function<void()> body);
    static void SetQuitThreadStarter(ThreadStarter starter);
    // Sounds the click of the audio feedback.
    void Click() const;
    // Moves the document to `frame` and takes its selected layer again.
    void SetCurFrame(int frame, bool updateUI);
    void UpdateUI();
    bool IsPlaying() const;
    bool IsCopyable() const;
    bool IsPasteable() const;
    // The Edit menu's Copy and Paste; the alternate forms leave the system
    // clipboard alone.
    void Copy(M_Mesh* mesh) const { SendCopy(mesh, false); }
    void CopyAlternate(M_Mesh* mesh) const { SendCopy(mesh, true); }
    void Paste() const { SendPaste(false); }
    void PasteAlternate() const { SendPaste(true); }
    static void CopyText(const char* text);
    // The colour as six hexadecimal digits, "ff8000".
    static void CopyColor(const rgb_color* color);
    static PF_String ClipboardText();
    static void UpdateSelectedChannels();
    // True where the settings keep drawing tools to frame 0.
    bool DisableDrawingTools() const;
    static PF_String CurrentTool();

    // Layers and channels.
    void SetSelLayer(ZavoLayer* layer, bool multiSelect, bool update);
    // Aligns the selected layers of the main window's document (mode 0 to 5:
    // left, right, centre, top, bottom, middle).
    void AlignLayers(int mode);
    // A copy named after the layer's number plus one, directly above it.
    ZavoLayer* DuplicateLayer(ZavoLayer* layer, bool byReference);
    void PlaceLayerInGroup(ZavoLayer* layer, ZavoLayer* group, bool atEnd, bool undoable);
    // Behind `other`, or behind the whole document without it.
    void PlaceLayerBehindAnother(ZavoLayer* layer, ZavoLayer* other);
    static MeshLayer* LayerAsVector(ZavoLayer* layer);
    static ImageLayer* LayerAsImage(ZavoLayer* layer);
    static GroupLayer* LayerAsGroup(ZavoLayer* layer);
    static BoneLayer* LayerAsBone(ZavoLayer* layer);
    static SwitchLayer* LayerAsSwitch(ZavoLayer* layer);
    static ParticleLayer* LayerAsParticle(ZavoLayer* layer);
    static Mesh3DLayer* LayerAs3D(ZavoLayer* layer);
    static AudioLayer* LayerAsAudio(ZavoLayer* layer);
    static NoteLayer* LayerAsNote(ZavoLayer* layer);
    static AnimBool* ChannelAsAnimBool(AnimChannel* channel);
    static AnimColor* ChannelAsAnimColor(AnimChannel* channel);
    static AnimString* ChannelAsAnimString(AnimChannel* channel);
    static AnimVal* ChannelAsAnimVal(AnimChannel* channel);
    static AnimVec2* ChannelAsAnimVec2(AnimChannel* channel);
    static AnimVec3* ChannelAsAnimVec3(AnimChannel* channel);
    static void EditLayerSettings() {}

    // Keys the selected points of `layer` (the drawing layer when null) where
    // the user sees them at document frame `frame`, undoing the deformation
    // of bones, smart bones and a distortion mesh; with `propagate` the move
    // also shifts their other selected keys.
    void AddPointKeyframe(int frame, ZavoLayer* layer, bool propagate);
    // What the drawing calls may keep, for the memory bound of untrusted
    // scripts: the points AddPointKeyframe keys, the segments a new shape of
    // the drawing layer may take as edges, and the outlines of a text, whose
    // every byte may start a glyph.
    int SelectedPointsToKey(ZavoLayer* layer) const;
    int SegmentsOfDrawingMesh() const;
    static std::size_t TextOutlineBytes(const char* text);
    // Turns the selected segments of `mesh` into a shape keyed at `frame`
    // (hidden before it, from `hideFrame` on), or restyles the identical
    // shape that exists: its index, or -1 when refused.
    int CreateShape(bool filled, MeshLayer* layer, M_Mesh* mesh, bool lowerBelowOutlines, int frame, int docHeight,
                    int hideFrame, bool matchAnyShape, bool withActions, bool actionsOnly);
    // CreateShape for tools: on the drawing layer, at its own frame when
    // `frame` is negative, keying the colour rows of the timeline.
    int ScriptCreateShape(bool filled, bool lowerBelowOutlines, int frame, bool redraw, bool matchAnyShape,
                          bool withActions, bool actionsOnly);
    // The outline of a shape into `graphics`, without the pieces that the
    // mesh's dead-end marks (as last evaluated) leave out.
    static void DrawShape(PF_Graphics* graphics, M_Mesh* mesh, int shapeID);
    // The style new shapes receive.
    rgb_color NewShapeFillColor() const;
    rgb_color NewShapeLineColor() const;
    float NewShapeLineWidth() const;
    static void SetNewShapeLineWidth(float width);
    // The shape's style becomes the style of new shapes and of the other
    // selected shapes.
    void PickStyleProperties(M_Shape* shape);
    // The shape takes the style of new shapes.
    void PushStyleProperties(M_Shape* shape);

    // Text as shapes of the drawing layer, its new points selected; `line`
    // starts it that many lines lower. `progress`, when given, hears how far
    // the outlines are built (done, fraction). The index of the first text
    // shape, after the balloon's; -1 without a vector layer.
    int InsertText(const InsertTextParams* params, int line,
                   const std::function<void(bool, float)>& progress = nullptr);
    // The same from a text and a font name, in the style of new shapes.
    void InsertText(const char* text, const char* fontName, bool fill, bool stroke, bool oneFill, bool centred,
                    int line);
    // Adds the names of the installed fonts to the list, sorted.
    static void FillInFontList(PF_TextList* list);
    // The main window makes a text object.
    static void CreateTextObject();
    // Smooth noise at the vector and two shifted points.
    static PF_Vector3 NoiseVector(const PF_Vector3* vector, float a, float b);
    // An Illustrator/EPS file as a new layer, which the interface then works on.
    void ImportEPS(const char* path);

    // A view point in the space of a layer whose full transform is given.
    using ViewToLayer = std::function<PF_Vector2(PF_Point, const PF_Matrix*)>;
    // Traces the white areas of a view's 32-bit image, grown by `radius`
    // pixels, into shapes of the current layer that appear at document frame
    // `frame`; the image keeps the masks the trace leaves. The image holds
    // `pixelScale` pixels for each view point and is traced whole, its
    // outlines taken back to view points. The index of the first new shape;
    // -1 without a vector layer or when nothing was traced, 0 without pixels.
    int TraceImage(PF_image* image, int pixelScale, int frame, int radius, const ViewToLayer& toLayer);

    // TraceImage on the canvas view's image, its points through the view.
    int TraceWhitePixels(int frame, int radius);
    // A copy of the view image, with the current layer, for RestoreTracingImage:
    // true when the copy went back (same layer, same size).
    void SaveTracingImage();
    bool RestoreTracingImage();
    void PurgeTracingImage();

    // Meshes, shapes and styles.
    M_Mesh* Mesh() const;
    M_Mesh* DrawingMesh() const;
    M_Shape* SelectedShape() const;
    void DeselectShapes();
    static M_Shape* NewShapeProperties();
    M_Style* CurrentEditStyle() const;

    // Skeletons, counts and coordinates.
    M_Skeleton* Skeleton() const;
    // The skeleton that controls the current layer from above; null when none.
    M_Skeleton* ParentSkeleton() const;
    // Selects the points bound to the first selected bone of the parent skeleton.
    void UpdateBonePointSelection();
    M_Mesh3D* Mesh3D() const;
    int CountAudioLayers();
    AudioLayer* GetAudioLayer(int index) const;
    float PixelToDoc(float pixels) const;
    float DocToPixel(float units) const;
    // Counted once per interface; the selected counts again with `update`.
    int CountPoints();
    int CountSelectedPoints(bool update);
    int CountCurves();
    int CountSelectedCurves(bool update);
    int CountEdges();
    int CountSelectedEdges(bool update);
    int CountShapes();
    int CountSelectedShapes(bool update);
    int CountFilledShapes() const;
    int CountSelectedFilledShapes() const;
    int CountBones();
    int CountSelectedBones(bool update);

    // Folders, file listings, private documents and the File commands. A
    // folder that is not there gives "".
    static PF_String AppDir(bool variant);
    static PF_String UserAppDir();
    static PF_String ExporterPath();
    static PF_String UserPrefsDir();
    static PF_String UserPrefsFile();
    static PF_String UserContentDir();
    // Lists the entry names of `folder`, one per GetNextFile, then nil.
    void BeginFileListing(const char* folder, bool includeHidden);
    // The next name; null at the end, which ends the listing.
    const char* GetNextFile();
    // Reads a document for the script alone; null when it cannot be read.
    static ZavoDoc* LoadDocument(const char* path);
    // Deletes a document LoadDocument returned; any other is left alone.
    static void DestroyDocument(ZavoDoc* document);
    static void OpenKarvexPalette() {}
    static void FileNew();
    static void FileOpen(const char* path);
    static void FileClose();
    static void FileSave();
    static void FileSaveAs(const char* path);
    static void FileImport(const char* path, int mode);
    static void FileRender(const char* path);
    // The layers panel's search context (0 to 9) and its filter text.
    static unsigned LayersWindowGetSearchContext();
    static void LayersWindowSetSearchContext(int context);
    static PF_String LayersWindowGetSearchContextValue();
    static void LayersWindowSetSearchContextValue(const char* value);

    int fFrame;
    int fDrawingFrame;
    int fLayerFrame;
    int fDrawingLayerFrame;
    ZavoDoc* fDoc;
    ZavoLayer* fLayer;
    ZavoLayer* fDrawingLayer;
    ZavoView* fView;
    bool fGridOn;
    float fGridSize;

private:
    enum Count {
        kPoints, kSelectedPoints, kCurves, kSelectedCurves, kEdges, kSelectedEdges,
        kShapes, kSelectedShapes, kBones, kSelectedBones, kCountKinds
    };
    // The cached count of `kind`, made by `count` when not yet known or `update`.
    template <typename Counter>
    int Cached(Count kind, bool update, Counter count);
    void SendCopy(M_Mesh* mesh, bool alternate) const;
    void SendPaste(bool alternate) const;
    static int LowerBelowOutlines(M_Mesh* mesh, int index);
    // The document's current layer, or the active child of a switch drawn frame by frame.
    ZavoLayer* ResolvedCurrentLayer() const;
    void StyleTracedShape(M_Shape* shape, int frame, int restFrame);
    M_Mesh* DrawingMeshOfCurrentLayer() const;
    // The own skeleton of the current layer, else its parent skeleton.
    M_Skeleton* AnySkeleton() const;
    // The counted audio layers that are still in the document, in list order.
    std::vector<ZavoLayer*> AudioLayersStillThere() const;
    // Draws into the active child of a switch layer drawn frame by frame.
    void DrawIntoActiveChild(ZavoLayer* layer);
    // Forgets `layer`, which is about to be destroyed, and what lies inside it.
    void ForgetDeletedLayer(const ZavoLayer* layer);
    void StopSound() const;
    void RefreshAfterDeletion() const;
    void SortTopLevel() const;

    int fCounts[kCountKinds];               // -1: not yet counted
    std::vector<ZavoLayer*> fAudioLayers;  // not owned
    std::unique_ptr<PF_FileLister> fFileLister;
};
