#pragma once

#include "animstring.h"
#include "bonelayer.h"
#include "pf_path.h"
#include "zavorandomgenerator.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

class M_Mesh;

// A bone layer whose children are alternatives: at every frame it shows the
// one child named by its switch channel (mouths, hand poses, frame-by-frame
// drawings). With interpolation on, the points of an outgoing vector child
// are blended towards the incoming one between two keys; a key whose
// interpolation mode is 100 or more turns the change into a full-frame
// transition in renders. Switch data files key the channel for lip-sync.
//
// ActiveChild keeps the child it found as a hint for the next call; the canvas
// and render workers ask at the same time, so the hint is atomic. Render
// threads otherwise work on their own copies of the document.
class SwitchLayer : public BoneLayer {
public:
    // Mouth shapes a lip-sync switch layer holds a child for.
    static constexpr const char* kVisemes[] = {"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U", "WQ"};
    static constexpr int kNumSwitchChannels = 1;
    static constexpr int kTransitionModeBase = 100;

    ~SwitchLayer() override;
    static ZavoLayer* newSwitchLayer();  // owned by the caller

    const char* ClassName() const override { return "SwitchLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_SWITCH; }

    // Persistence.
    using ZavoLayer::Load;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;

    // Evaluation and keying; frames are document frames.
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    bool UpdateReferencedLayer(ZavoLayerRefSyncOptions* options) override;
    // The child shown at a frame: named by the switch channel, else the last
    // child; null only without children.
    ZavoLayer* ActiveChild(int frame);
    // The child named by the key after the frame (the incoming child of an
    // interpolation), following a cycle on the last key.
    ZavoLayer* NextActiveChild(int frame);
    // Keys the channel at the frame's layer frame and re-evaluates the layer.
    void SetValue(int frame, const char* name);
    // The switch channel at the layer frame of a document frame.
    const char* GetValue(int frame) { return fSwitchValues.GetValue(DocToLayerFrame(frame)); }
    // The mouth shape of a phoneme character (its low 8 bits), and a mouth
    // shape's rank among the shapes (0 for an unranked one).
    static const char* PhonemeToViseme(int phoneme);
    static int RankViseme(const char* viseme);
    AnimString* SwitchKeys() override { return &fSwitchValues; }
    AnimString* SwitchValues() { return &fSwitchValues; }
    bool InterpMode() const { return fInterpMode; }
    void SetInterpMode(bool on) { fInterpMode = on; }
    bool IsFBFLayer() const { return fFrameByFrame; }
    void SetFBFLayer(bool on) { fFrameByFrame = on; }
    // Pairs the vector meshes of two layer trees of the same shape.
    static void CollectMeshesFromLayers(ZavoLayer* a, ZavoLayer* b, std::vector<M_Mesh*>& meshesA,
                                        std::vector<M_Mesh*>& meshesB, int frame);

    // Data files, mouth shapes and sub-variants.
    void SetSourceFile(const char* path, int frameOffset);
    // The same from `opened`, the file already opened at `path`, read from its start.
    void SetSourceFile(const char* path, FILE* opened, int frameOffset);
    bool ContainsVisemes() const;
    // The name to key for `name`: one of the children named `name` or "name
    // ...", chosen at random from the layer's own generator when there are two
    // or more; otherwise `name` itself.
    PF_String PickSubVariant(const char* name);
    void SeedSubVariants(uint32_t seed) { fSubVariantRandom.Seed(seed); }

    // Channels: the bone layer's, with the switch channel at index 2.
    int NumChannels() override;
    void GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail) override;
    AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool includeDetail) override;

    // Media.
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    void GetSwitchLayerDataFilesUsed(PF_StringList* list) override;
    bool ReferencesMediaOutsideDir(const char* dir) override;

    // The canvas (switchlayer_canvas.cpp): the child holding the current
    // layer, else the child the channel names (the last without one); the
    // bones over it while it or the switch layer is current in mode 2.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;

    // Rendering and export.
    PF_BBox Bounds(int frame, bool flag) override;
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    // SVG: a group holding the active child; OBJ and POV-Ray: the active
    // child; HTML5: the switch object with its channel and children; other
    // types as the bone layer exports.
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;

    PF_Path fSourceFile;          // the switch data file last read; empty when none
    bool fInterpMode = false;     // blend vector children between keys
    bool fFrameByFrame = false;   // editors work on the active child
    AnimString fSwitchValues;     // at each frame the name of the child shown
    int fPreviewAlignment = 0;    // 0 not chosen, 1 or 2
    std::atomic<int> fActiveChildIndex{-1};  // a hint: the child last found active, or -1

protected:
    SwitchLayer() = default;
    SwitchLayer(const SwitchLayer& other);

private:
    struct Transition;
    ZavoLayer* ChildNamedOrLast(const char* name) const;
    int SwitchFrame(int frame) const { return DocToLayerFrame(frame); }
    void Reevaluate();
    void KeyBetween(int lo, int hi, const std::map<int, PF_String>& keys);
    // The children named `name` or "name ...", in list order.
    std::vector<const char*> SubVariants(const char* name) const;
    PF_String PickAmong(const std::vector<const char*>& candidates, const char* name);
    void BlendTowardsNextKey(int layerFrame);
    void DeselectShapesUnlikeTemplate(int frame);
    void ClearPhysics();
    bool LoadLegacyKeyword(PF_IoStream* stream, const char* keyword);
    bool Transitioning(Transition& transition);
    void RenderTurn(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                    ZavoRenderOptions* options, ZavoLayer* child, Transition* transition, bool incoming);
    void FinishTransition(ZavoDoc* doc, const PF_image* target, const PF_image* in, int offset,
                          Transition& transition);
    int ShownDocFrame() const;
    void ExportShownChild(PF_IoStream* stream, int type, PF_Message& message);
    void ExportHTML5(PF_IoStream* stream, PF_Message& message);
    int CanvasChildIndex(ZavoLayer* current) const;
    void DrawSwitchOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoDrawStatus* status);
    void DrawBranchOfCurrent(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                             ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options);
    void DrawShownChild(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                        ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options);

    ZavoRandomGenerator fSubVariantRandom;
};
