#pragma once
#include "pf_baseimage.h"  // held by value
#include "pf_path.h"       // held by value
#include "pf_string.h"     // held by value

#include <functional>
#include <memory>

class PF_AnimGIFWriter;
class PF_Error;
class PF_MovieWriter;
struct PF_image;
class XGraphics;
class ZavoDoc;
class ZavoRenderMgrBase;
struct ZavoRenderOptions;

// One render of a loaded document into the output its options name, as the
// command line, the export window and the export queue all run it: the frame
// image, the movie or animated GIF writer with its soundtrack, the choice of
// render manager, the ticks, the finishing of the output and the one text
// that says why it could not be written. The front ends keep their progress
// display and their messages.
//
// The options' frame range and output path are the caller's to resolve
// first. The session fills the options' document, image and writer slots
// while it runs and clears them again; it owns what they point to.
// Open belongs to one thread, Run and Finish to one thread (maybe another),
// never at the same time.
class ZavoRenderSession {
public:
    // Whether movie layers count in the choice of the render manager.
    enum class MovieLayers { kLimit, kIgnore };
    // What Open could not do.
    enum OpenResult { kOpened, kNoFrameImage, kMovieNotOpened, kGIFNotCreated };
    // At most this many movie layers render on several threads.
    static constexpr int kMaxThreadedMovies = 8;

    // Which size limits a frontend keeps to besides the writers' own.
    enum class FrameLimits { kWriters, kBatchExport };

    // The frame size the output renders at, written into the document: half
    // size, a width that is a multiple of 4 for AVI, at most 4000 x 4000 for
    // a legacy QuickTime movie of the batch export, at most 1920 x 1080 for
    // an animated GIF.
    static void FitFrameSize(ZavoDoc* doc, const ZavoRenderOptions& options,
                             FrameLimits limits = FrameLimits::kWriters);
    // At most 4000 x 4000, keeping the proportions (halves away from zero).
    static void FitLegacyQuickTime(int& width, int& height);
    // At most 1920 x 1080, keeping the proportions (halves away from zero).
    static void FitAnimatedGIF(int& width, int& height);
    static bool IsAnimatedGIF(const ZavoRenderOptions& options);
    // Whether a render asking for multithreading runs on several threads.
    static bool UsesThreadedManager(bool multithreading, int processors, int width, int height, int movies);

    // Neither is owned; both outlive the session. The options' frames are held
    // within a million of frame 0.
    ZavoRenderSession(ZavoDoc* doc, ZavoRenderOptions& options, MovieLayers movies = MovieLayers::kLimit);
    ~ZavoRenderSession();  // finishes a run that was not finished; removes the soundtrack
    ZavoRenderSession(const ZavoRenderSession&) = delete;
    ZavoRenderSession& operator=(const ZavoRenderSession&) = delete;

    // The image every frame is rendered into, of the document's frame size
    // (an animated GIF's fitted first) and cleared to its background; false
    // when it cannot be made.
    bool MakeTargetImage();
    // Draws the options' start frame into the frame image as the editing
    // canvas draws it, quicker than a render: a picture to show before the
    // first frame has rendered. Any thread, before Run.
    void DrawStartFrame();
    // Makes the frame image unless it exists, then opens the movie or GIF
    // writer that the output format asks for.
    OpenResult Open();
    // Why the movie could not be opened after kMovieNotOpened (the soundtrack's
    // mix or the movie writer's own record); null when none is known.
    const PF_Error* MovieError() const;

    // Renders the frame range: before each tick `keepGoing` may pause or
    // stop the run (false stops), after each tick `ticked` shows progress.
    // False when it was stopped.
    using ManagerStep = std::function<bool(ZavoRenderMgrBase& manager)>;
    using ManagerView = std::function<void(ZavoRenderMgrBase& manager)>;
    bool Run(const ManagerStep& keepGoing, const ManagerView& ticked);
    // Ends the manager and finishes the output; a cancelled movie gets no
    // soundtrack. False when the output could not be written completely.
    bool Finish(bool cancelled);
    // Ends a run stopped part way: the part rendered is kept with its
    // soundtrack, but only where no file was at the output path.
    bool FinishStopped();
    // Ends a session that never ran: the writers leave their targets as they were.
    void Abandon();
    // Why the output could not be written: the first frame's failure, else
    // the output path and the writer's cause; empty when none is known.
    const PF_String& Failure() const { return fFailure; }
    bool Failed() const { return fFailed; }

    // Each frame the first render thread finishes (threaded manager only).
    void SetDisplaySink(std::function<void(const PF_image& frame)> sink) { fDisplaySink = std::move(sink); }
    bool Threaded() const;
    // The movie or GIF writer opened.
    bool WritesMovie() const { return fMovieOpen; }
    bool WritesAnimatedGIF() const { return fGIFOpen; }
    ZavoRenderMgrBase* Manager() const { return fManager.get(); }
    PF_BaseImage& TargetImage() { return fTarget; }
    const PF_BaseImage& TargetImage() const { return fTarget; }

private:
    enum class Ending { kWhole, kCancelled, kStopped };

    bool End(Ending ending);
    void DrawLayersAsTheCanvas(XGraphics& g, const PF_image* scratch);
    OpenResult OpenMovie();
    void SetUpMovie(PF_MovieWriter& movie, int count);
    OpenResult OpenAnimatedGIF();
    void MakeManager();
    void Begin();
    void FinishWriters(Ending ending);
    void WriterFailed(const PF_String& cause);
    void ClearOptions();

    ZavoDoc* fDoc;
    ZavoRenderOptions& fOptions;
    MovieLayers fMovieLayers;
    PF_BaseImage fTarget;
    PF_BaseImage fQuality;
    PF_Path fSoundtrack;  // the mixed soundtrack, this session's own file
    std::unique_ptr<PF_Error> fSoundtrackError;  // why it could not be mixed
    std::unique_ptr<PF_MovieWriter> fMovie;
    std::unique_ptr<PF_AnimGIFWriter> fGIF;
    std::unique_ptr<ZavoRenderMgrBase> fManager;
    std::function<void(const PF_image&)> fDisplaySink;
    bool fMovieOpen = false;
    bool fGIFOpen = false;
    bool fFinished = false;
    bool fFailed = false;
    PF_String fFailure;
};
