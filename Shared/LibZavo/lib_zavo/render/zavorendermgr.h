#pragma once
#include "pf_string.h"
#include "zavorendermgrbase.h"  // the base

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>

class PF_BaseImage;
class PF_Error;
struct PF_image;
class PF_PsdWriter;
class XGraphics;
class ZavoDoc;
class ZavoLayer;

// Renders a run on the caller's thread, one layer render pass per Tick, and
// writes each finished frame: numbered image or SVG files, one PSD file per
// frame, or frames handed to the movie or animated GIF writer of the options.
class ZavoRenderMgr : public ZavoRenderMgrBase {
public:
    ZavoRenderMgr();
    ~ZavoRenderMgr() override;
    ZavoRenderMgr(const ZavoRenderMgr&) = delete;
    ZavoRenderMgr& operator=(const ZavoRenderMgr&) = delete;

    // Writes the defaults of a new render run into the record.
    static void InitRenderOptions(ZavoRenderOptions* options);
    // Movies, animated GIFs, Photoshop and SVG files take whole frames: their
    // layers are never saved one by one, whatever the record asks.
    static void KeepFramesWhole(ZavoRenderOptions* options);

    void SetOptions(ZavoRenderOptions* options) override;
    bool Tick() override;
    int CurFrame() override { return fFrame.load(); }
    int CurMovieFrame() override { return static_cast<int>(std::min<long long>(fMovieFrame, INT_MAX)); }
    int NumThreads() override { return 1; }
    float PercentDone(int thread) override;
    float PercentMovieDone() override;
    const PF_Error* Error() const override { return fError.get(); }
    // The frame of the failure Error() gives.
    int ErrorFrame() const { return fErrorFrame; }

    // The layer whose pass is being drawn, null between frames.
    const ZavoLayer* DrawingLayer() const { return fDrawing; }
    // "Frame 12", or "Frame 12, layer "Sky"" for a named layer: where a failure happened.
    static PF_String FailurePlace(int frame, const ZavoLayer* layer);
    // What the movie's encoder gives as the reason it failed, empty when none.
    static PF_String MovieFailureCause(const ZavoRenderOptions& options);

    // Called with each frame and the file it went to once that is written, for
    // each layer's file when the layers go one by one, and with a null file for
    // a frame that has no layer to save so (from the rendering thread).
    void SetFrameWrittenHandler(std::function<void(int frame, const char* path)> handler)
    {
        fFrameWritten = std::move(handler);
    }
    // Called with each frame and the file it goes to just before the file is
    // written, over one that may be there (from the rendering thread).
    void SetFrameWritingHandler(std::function<void(int frame, const char* path)> handler)
    {
        fFrameWriting = std::move(handler);
    }
    // Each finished frame goes to `handOver` (from the rendering thread) in place
    // of any output of the options; false fails the frame.
    void SetFrameHandOver(std::function<bool(int frame, const PF_image& pixels)> handOver)
    {
        fHandOver = std::move(handOver);
    }

    // The operation of a layer's blend mode (0 to 11; others normal) and its
    // four-character Photoshop key.
    static void Composite(int blendMode, const PF_BaseImage* src, const PF_BaseImage* dst, int x, int y);
    static const char* PsdBlendKey(int blendMode);
    // A layer's opacity as a Photoshop layer's byte: rounded half away from
    // zero, with values past either end (a damaged file's NaN draws nothing)
    // clamped before they can wrap.
    static int PsdOpacity(float alpha);

private:
    struct Buffers;

    bool Step();
    void FirstTick();
    bool BeginFrame();
    void BringDocumentForward(int frame);
    void ClearTarget();
    bool MakeBuffers();
    void PrepareContext(PF_BaseImage* attachTo, float scale);
    void OpenPsdFrame();
    // A step of layers; true when the frame is complete.
    bool LayerStep();
    const PF_image* MomentsTarget(ZavoLayer* layer);
    ZavoLayer* NextLayer();
    void RenderPass(ZavoLayer* layer);
    void FinishLayer(ZavoLayer* layer);
    // Finishing steps; false when the run ends.
    bool FinishFrame();
    bool FinishLayerFile();
    bool DrawLayerForSecondView();
    void RestartTarget();
    bool KeepFirstView();
    bool CombineStereo();
    bool OutputViews();
    void PostProcess();
    void Output();
    void WriteFrameFile();
    void FinishPsdFrame();
    int FileFrameNumber() const;
    int FrameStep() const;
    bool Advance();
    // Keeps the run's first failure: what went wrong, at the current frame,
    // with the layer and the file when they take part.
    // `cause`, when given, is the writer's own reason, put after the rest.
    void Fail(int code, const char* what, const ZavoLayer* layer = nullptr, const char* path = nullptr,
              const PF_String& cause = PF_String());

    ZavoRenderOptions* fOptions = nullptr;  // not owned
    std::unique_ptr<Buffers> fBuffers;
    std::unique_ptr<XGraphics> fGraphics;
    std::unique_ptr<PF_PsdWriter> fPsd;
    std::function<void(int, const char*)> fFrameWritten;
    std::function<void(int, const char*)> fFrameWriting;
    std::function<bool(int, const PF_image&)> fHandOver;
    bool fNewFrame = true;
    bool fFirstTick = true;
    bool fLayerPreRendered = false;
    bool fLayerImageForPsd = false;  // the layer draws into its own image for the Photoshop file alone
    bool fMomentsForPsd = false;  // the layer's motion blur went into its own image, not onto the frame
    std::unique_ptr<PF_Error> fError;
    int fErrorFrame = 0;
    const ZavoLayer* fDrawing = nullptr;
    const ZavoLayer* fFinishedLayer = nullptr;  // the last layer complete in the frame
    int fLayerIndex = 0;
    int fPassIndex = 0;
    std::atomic<int> fFrame{0};  // read by the caller's thread while a render thread ticks
    long long fMovieFrame = 0;  // next frame for the writer; past the largest int once a range ending there is written
    int fStereoView = -1;  // -1 none, 0 first, 1 second, 2 both done
    int fLayerCounter = 0;
    bool fLayerJustFinished = false;
};
