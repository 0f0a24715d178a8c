#pragma once

#include "animbool.h"
#include "grouplayer.h"
#include "pf_baseimage.h"
#include "pf_matrix.h"
#include "pf_vector2.h"
#include "pf_vector3.h"
#include "zavorandomgenerator.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PF_MemStream;

// A group whose children are templates for a crowd of particles: each
// particle is born inside a source area (an ellipse, or the filled shapes of
// the first child), flies off in a spread of directions and speeds, is slowed
// by damping and pulled by a constant acceleration, and is born again when its
// lifetime ends while the running track is on. Every random choice comes from
// the layer's own generator, reseeded from per-particle seeds, so a particle
// born at a given frame always gets the same values.
//
// Evaluation holds the layer's recursive lock; rendering and the settings run
// on the thread that owns the document (render threads have copies).
class ParticleLayer : public GroupLayer {
public:
    // The channel id of the running track, which turns emission on and off.
    static constexpr int kRunningTrackID = 10116;

    static constexpr int kDefaultParticles = 100;
    static constexpr int kDefaultPreviewParticles = 20;
    // Counts and lifetimes from files and scripts are kept within these
    // limits, so that the run ahead of frame 0 stays bounded.
    static constexpr int kMaxParticles = 100000;
    static constexpr int kMaxLifetime = 10000;  // frames
    // The run ahead of frame 0 (the full-speed start) steps at most this many
    // records in all, the count times the frames run: a crowd too large to run
    // for its whole lifetime is run for fewer frames, so that evaluating frame
    // 0, and so opening a document, costs a fraction of a second per layer.
    static constexpr long long kMaxRunAheadSteps = 4000000;
    static constexpr int kSourceMaskSize = 512;
    // The longest walk frame by frame to a later frame: for a crowd of the
    // usual size every frame the window can type is reached from any other
    // by stepping. Farther ahead only the last lifetime shows, and the
    // records start over there.
    static constexpr long long kMaxCatchUpFrames = 1000000;
    // A walk, and the lifetime run after a start over, step at most this many
    // records in all: a large crowd walks fewer frames, so that reaching a
    // far frame costs seconds at most, not hours.
    static constexpr long long kMaxCatchUpSteps = 20000000;
    // A paint of the canvas draws at most this many particles of a particle
    // layer, those of particle layers inside it included: nested previews
    // multiply, and a paint costs no more than one layer's largest preview.
    static constexpr long long kMaxCanvasParticles = kMaxParticles;

    // One particle.
    struct Particle {
        Particle();
        Particle(Particle&&) noexcept;
        Particle& operator=(Particle&&) noexcept;
        ~Particle();
        // The record without its dynamics, which start empty.
        void CopyStateFrom(const Particle& other);
        // The whole record, with a copy of its dynamics.
        void CopyWithDynamicsFrom(const Particle& other);

        PF_Vector3 fStartPos;
        PF_Vector3 fPos;
        PF_Vector2 fStartVel;  // units per second
        PF_Vector2 fVel;
        int fStartInterval = 0;  // 0: never initialised
        int fAge = 0;
        int fTime = 0;           // the template's frame for this particle
        uint32_t fSeed = 0;      // stays with the array index
        bool fActive = true;
        bool fShown = true;
        PF_Matrix fBirthTransform;
        ZavoLayer* fTemplate = nullptr;        // one of the children; not owned
        // The template while it is out of the child list (a move in the
        // layers panel takes it out and puts it back); never dereferenced.
        // Its UUID tells it from a new layer made where a deleted one was.
        const ZavoLayer* fRemovedTemplate = nullptr;
        std::string fRemovedTemplateID;
        // The template's bone dynamics for this particle; made when a bone or
        // switch template first needs it.
        std::unique_ptr<PF_MemStream> fDynamics;
    };

    ParticleLayer();
    ~ParticleLayer() override;
    static ZavoLayer* newParticleLayer();  // owned by the caller

    const char* ClassName() const override { return "ParticleLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_PARTICLE; }
    // A removed child is a template no more: the particles that showed it
    // show nothing until their next birth, unless it is put back first.
    using GroupLayer::AddLayer;
    using GroupLayer::RemoveLayer;
    bool AddLayer(ZavoLayer* layer, bool fullDepthSort) override;
    void InsertLayer(ZavoLayer* layer, ZavoLayer* reference, bool above, bool fullDepthSort) override;
    bool RemoveLayer(ZavoLayer* layer, bool fullDepthSort) override;

    // Persistence.
    using ZavoLayer::Load;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;

    // Settings: the setters only store; FinalizeSettings applies them.
    // Counts are kept within 0 .. kMaxParticles, lifetimes below kMaxLifetime
    // (a lifetime at once, as the simulation runs over one on every backward step).
    void SetNumParticles(int count, int previewCount);
    void FinalizeSettings();
    void SetRandomSeed(int seed);
    // About the particle steps FinalizeSettings and SetRandomSeed take to run
    // the particles again from frame 0 to the document's frame.
    long long ReplayWork() const;
    int RandomSeed() const { return fRandomSeed; }
    int NumParticles() const { return fNumParticles; }
    int NumPreviewParticles() const { return fNumPreviewParticles; }
    bool UsesBaseAsSource() const override { return fUseBaseAsSource; }
    bool TimesItsChildren(int* docFrame) const override;
    AnimBool* RunningTrack() { return &fRunningTrack; }
    void GetNumParticles(int* count, int* previewCount) const
    {
        *count = fNumParticles;
        *previewCount = fNumPreviewParticles;
    }
    void SetUseBaseLayerAsSource(bool on) { fUseBaseAsSource = on; }
    bool UseBaseLayerAsSource() const { return fUseBaseAsSource; }
    void SetLifetime(int frames) { fLifetime = std::min(frames, kMaxLifetime); }
    int Lifetime() const { return fLifetime; }
    void SetOrientation(bool on) { fOrientParticles = on; }
    bool Orientation() const { return fOrientParticles; }
    void SetFreeFloating(bool on) { fFreeFloating = on; }
    bool FreeFloating() const { return fFreeFloating; }
    void SetEvenlySpaced(bool on) { fEvenlySpaced = on; }
    bool EvenlySpaced() const { return fEvenlySpaced; }
    void SetRandomStartTime(bool on) { fRandomStartTime = on; }
    bool RandomStartTime() const { return fRandomStartTime; }
    void SetSourceDimensions(const PF_Vector3& size) { fSourceDimensions = size; }
    PF_Vector3 SourceDimensions() const { return fSourceDimensions; }
    void SetDirection(float direction, float spread)
    {
        fStartDirection = direction;
        fStartSpread = spread;
    }
    void GetDirection(float* direction, float* spread) const
    {
        *direction = fStartDirection;
        *spread = fStartSpread;
    }
    void SetVelocity(float velocity, float spread)
    {
        fVelocity = velocity;
        fVelocitySpread = spread;
    }
    void GetVelocity(float* velocity, float* spread) const
    {
        *velocity = fVelocity;
        *spread = fVelocitySpread;
    }
    void SetDamping(float damping) { fDamping = damping; }
    float Damping() const { return fDamping; }
    void SetAcceleration(float angle, float rate)
    {
        fAccelAngle = angle;
        fAccelRate = rate;
    }
    void GetAcceleration(float* angle, float* rate) const
    {
        *angle = fAccelAngle;
        *rate = fAccelRate;
    }
    void SetFullSpeedStart(bool on) { fFullSpeedStart = on; }
    bool FullSpeedStart() const { return fFullSpeedStart; }
    const Particle& ParticleAt(int i) const { return fParticles[static_cast<size_t>(i)]; }
    int ParticleCapacity() const { return static_cast<int>(fParticles.size()); }
    // The records every frame steps.
    long long SimulatedRecords() const { return std::min(fNumParticles, ParticleCapacity()); }
    // The record steps that all runs ahead of frame 0 of this layer have cost.
    long long RunAheadSteps() const { return fRunAheadSteps; }
    // The record steps that all evaluations after frame 0 have cost.
    long long RecordSteps() const { return fRecordSteps; }

    // Simulation; `frame` is a document frame. An evaluation that is no step
    // of the preview ends the preview first.
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    // Particles move on from where the frame before left them.
    bool DependsOnEarlierFrames() const override { return true; }

    // The canvas's preview of the particles alone (view state): they run on a
    // frame at a time from where the document's frame left them while the
    // document stays at that frame. The first step keeps the particles as
    // they stand; ending puts them back. Main thread only, as every frame
    // change. Copies (and so renders) start from the particles of the
    // document's frame; a save evaluates the document's frames and so ends a
    // preview.
    bool InPreview() const { return fPreview != nullptr; }
    int PreviewFrame() const;  // a document frame; the current one outside a preview
    void StepPreview();
    void EndPreview();
    // One random emission point of the base child's shapes, in layer coordinates.
    PF_Vector3 RandomLocationInSource(const PF_Matrix& sourceMatrix);

    // The canvas (particlelayer_canvas.cpp): the preview particles, or the
    // template being edited alone in its place; in mode 2 the emitter.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;

    // Rendering and export.
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    // SVG prepares each particle's template and writes nothing; other types
    // as a group.
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;

    int AnimDuration() override;
    int NumChannels() override;
    void GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail) override;
    AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool includeDetail) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;

    // Settings.
    int fNumParticles = kDefaultParticles;
    int fNumPreviewParticles = kDefaultPreviewParticles;
    bool fUseBaseAsSource = false;
    int fLifetime = 24;            // frames; 0 or less: born once
    int fRandomSeed = 0;
    bool fOrientParticles = true;
    bool fFreeFloating = true;
    bool fEvenlySpaced = false;
    bool fRandomStartTime = false;
    PF_Vector3 fSourceDimensions{0.1f, 0.1f, 0.0f};
    float fStartDirection = 1.5707964f;  // radians
    float fStartSpread = 0.17453294f;
    float fVelocity = 2.0f;              // units per second
    float fVelocitySpread = 0.5f;
    float fDamping = 0.0f;               // of the velocity per second
    float fAccelAngle = 4.712389f;
    float fAccelRate = 4.0f;             // units per second squared
    bool fFullSpeedStart = true;
    AnimBool fRunningTrack;

    float fFrameRate = 24.0f;
    int fNumShownParticles = -1;

protected:
    ParticleLayer(const ParticleLayer& other);

private:
    struct Frame;  // the working values of one evaluation
    // A preview under way and the particles as the document's frame left them.
    struct Preview {
        int frame = 0;  // the document frame the particles stand at
        int keptFrame = 0;
        int keptShown = 0;
        std::vector<Particle> kept;
        bool stepping = false;
    };

    void GrowRecordsAndDrawSeeds();
    // The document frame the layer stands at.
    int CurDocFrame() const;
    Frame Evaluation(int frame, bool keepValues, handleMuted muted);
    void WalkTo(long long from, int frame, bool keepValues, handleMuted muted);
    int StartOverBefore(int frame, bool keepValues, handleMuted muted);
    long long LongestWalk() const;
    bool CanLeapAhead() const;
    bool LeapTo(int frame, bool keepValues, handleMuted muted);
    void BirthAt(Particle& p, int born, const Frame& now);
    void StartLife(Particle& p, int frame, const Frame& at);
    void AdvanceRecord(Particle& p, const Frame& now);
    void EnsureRecordsInitialised(int tto, const Frame& now);
    void Reset(Frame& now);
    void MarkShownRecords();
    void SpreadShownRecords();
    void FullSpeedStart(const Frame& now);
    void SingleStep(Frame& now, bool keepValues, handleMuted muted);
    bool StepRecord(Particle& p, int frame, bool running, const Frame& at);
    void Jump(Frame& now);
    void JumpForward(Particle& p, int cf, const Frame& now);
    void JumpBackward(Particle& p, int cf, const Frame& now);
    void Birth(Particle& p, const Frame& now);
    void ChooseTemplate(Particle& p, const Frame& now);
    void InheritEmitterMotion(Particle& p, const Frame& now) const;
    void MotionStep(Particle& p, const Frame& now) const;
    int StartTime(int otherwise);
    void Reseed(uint32_t seed, int frame);
    void DepthSort(int frame);
    void EvaluateChildren(int frame, bool keepValues, handleMuted muted);
    // Marks the layer as drawing a template at a particle's time for as long
    // as it lives.
    class PlacingScope {
    public:
        PlacingScope(ParticleLayer& layer, const Particle& p);
        ~PlacingScope();
        PlacingScope(const PlacingScope&) = delete;
        PlacingScope& operator=(const PlacingScope&) = delete;

    private:
        ParticleLayer& fLayer;
        bool fWasPlacing;
        int fWasTime;
    };
    // What an evaluation holds, in the model's lock order: the script lock
    // while this layer or one below it has a layer script to run, then fLock.
    class EvaluationLock {
    public:
        explicit EvaluationLock(ParticleLayer& layer);

    private:
        std::unique_lock<std::recursive_mutex> fScripts;
        std::lock_guard<std::recursive_mutex> fLayer;
    };
    bool SourceConditionsHold() const;
    void BuildSourceMask(int frame, bool keepValues, handleMuted muted, PF_Matrix* sourceMatrix);
    PF_Matrix FullTransformAt(int frame);
    void PlaceTemplate(const Particle& p, ZavoLayer* t) const;
    // Evaluates the template at the particle's time, placed for the particle;
    // bone and switch templates carry the particle's own spring state. The
    // template's layer script may give this layer a new count, which makes
    // the records anew: the record is looked up by its index after every
    // evaluation of the template, never held across one.
    void EvaluateTemplate(int index, ZavoLayer* t, bool restoreDynamics, bool keepValues = false,
                          handleMuted muted = kMuteHonoured);
    bool RendersParticle(const Particle& p, const ZavoRenderOptions* options) const;
    int CountRenderedParticles(const ZavoRenderOptions* options) const;
    // The particle's place on top of g's transform.
    void ApplyPlacement(XGraphics* g, const Particle& p, const ZavoLayer* t) const;
    void DrawBaseOutline(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode mode, ZavoLayer* current);
    void DrawBaseCurves(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode mode, bool smooth);
    void DrawEmitter(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                     ZavoDrawStatus* status);
    void DrawEditedTemplate(ZavoLayer* child, ZavoDoc* doc, XGraphics* g, const PF_image* target,
                            ZavoLayerDrawMode* mode, ZavoLayer* current, ZavoDrawStatus* status,
                            ZavoRenderOptions* options);
    void DrawParticles(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                       ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options);
    // The outermost particle layer above this one that is drawing its
    // particles (this one among them): its paint counts the particles drawn.
    ParticleLayer* PaintingAncestor() const;
    void RenderParticle(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                        ZavoRenderOptions* options, int index, PF_BaseImage* buffer);
    void ForgetTemplate(const ZavoLayer* layer);
    void RestoreTemplate(ZavoLayer* layer);
    // A read replaces the children: no record keeps one of the old ones.
    void ForgetEveryTemplate();
    bool LoadLegacyKeyword(PF_IoStream* stream, const char* keyword);
    void ClampCounts();
    void FinalizeLoadedSettings(bool shows, bool throughGroups);
    bool IsSimulatedByAnOuterRead(bool shows, bool throughGroups) const;

    std::vector<Particle> fParticles;
    ZavoRandomGenerator fRandom;  // reseeded from the particle seeds; never the process-wide one
    PF_BaseImage fSourceMask;     // the base child's shapes, kSourceMaskSize square
    std::recursive_mutex fLock;   // held by every evaluation
    bool fReplaying = false;
    bool fCatchingUp = false;
    // While a template is drawn, rendered or exported as a particle: the
    // particle's time, at which it was evaluated.
    bool fPlacingParticle = false;
    int fPlacedTime = 0;
    long long fRunAheadSteps = 0;
    long long fRecordSteps = 0;
    bool fDrawingParticles = false;
    long long fCanvasParticlesDrawn = 0;  // in its paint, the particles inside it included
    std::unique_ptr<Preview> fPreview;  // never copied
};
