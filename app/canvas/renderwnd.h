#pragma once
#include "pf_path.h"   // held by value
#include "pf_point.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_wnd.h"
#include "renderview.h"  // the covariant View
#include "zavopanel.h"

#include <functional>

class PF_BaseImage;
class PF_Error;
class RenderLayer;
struct PF_image;
struct PFScreenInfo;
struct RenderWndState;
class ZavoDoc;

// The render preview window of the File menu's "Preview..." commands: renders
// the current frame of a document at full quality on a worker (RenderView),
// runs modally until the frame is done, then stays as an ordinary window in
// which the picture can be zoomed, panned, saved, copied and sampled for the
// animated GIF palette. Every finished full render goes into the render cache.
// The document window owns it through its list of preview windows.
class RenderWnd : public PF_Wnd, public ZavoPanel {
public:
    // Messages of the window's controls and of its worker.
    enum : int {
        kRenderFinished = 4801,
        kCopy = 4802,
        kSliderZoom = 4803,
        kRestoreDefaults = 4804,
        kFieldZoom = 4805,
        kRevealCache = 4806,
        kSampleGifColors = 4807,
        kSaveFirst = 4850,  // + the save format's index
        kProgressTick = -1004,
        kFinishTick = -1005,
    };
    struct SaveFormat {
        const char* menuText;
        const char* extension;
    };
    static constexpr int kSaveFormats = 6;
    static const SaveFormat kSaveFormatTable[kSaveFormats];

    // The window for a preview of the document's current frame: `fullRender`
    // for "Preview...", false without antialiasing. `owner` is the document
    // window (the parent); `state` (not owned) its remembered shape. Not shown.
    RenderWnd(PF_Wnd* owner, ZavoDoc* doc, bool fullRender, RenderWndState* state);
    ~RenderWnd() override;

    // Runs the window modally until the frame is rendered or the window closed.
    int Run();

    const char* ClassName() const override { return "RenderWnd"; }
    void HandleMessage(PF_Message* message) override;
    void Show() override;
    bool CloseOK() override;
    void OnClose() override;
    void GetMinMaxSize(PF_Point* min, PF_Point* max) override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void OnKeyDown(int key, unsigned int modifiers, int rawKey) override;
    void PrepareToShow() override {}

    // ZavoPanel: the document window closes its preview windows with itself.
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    void Close() override;

    void SaveRenderWndState();
    void SetRenderWndDefaultShape();
    // The window opens cascaded from `previous` (not owned), the preview
    // window opened before it, which stays open at least until this one shows.
    void CascadeFrom(PF_Wnd* previous) { fCascadeFrom = previous; }
    // The document closed: the window keeps its picture and forgets the document.
    void DocumentClosed(const ZavoDoc* doc)
    {
        if (doc == fDoc)
            fDoc = nullptr;
    }

    // The content size a document of `doc` pixels asks for on a screen whose
    // visible area is `visible`.
    static PF_Point DefaultContentSize(PF_Point doc, const PF_Rect& visible);
    // The zoom percentage a text typed into the zoom field gives.
    static int ZoomFromField(const char* text);
    // The first free "<base> - Frame <frame> - Render <k>.png" in `folder`.
    static PF_Path CacheFilePath(const PF_Path& folder, const char* baseName, int frame);
    // The 256-colour palette of an opaque picture, most frequent colour
    // first, as the text the animated GIF export reads; false when the
    // quantiser fails.
    static bool SampleGifPalette(const PF_image& flat, PF_String* text);

    // Told when the window has closed (the document window forgets it).
    std::function<void(RenderWnd*)> fOnClosed;
    // The document current in the application's main window.
    std::function<ZavoDoc*()> fCurrentDocument;
    // Shows a file or folder in the file manager; tests replace it.
    static std::function<void(const char* path)> sReveal;
    // Puts a picture on the clipboard; tests replace it.
    static std::function<void(const PF_image& picture)> sCopyToClipboard;

    // State, read by the document window and tests.
    // The picture, also as the view through which the document window finds this window.
    RenderView* View() override { return fRenderView; }
    RenderLayer* Content() const { return fRenderLayer; }
    bool RenderDone() const { return fRenderDone; }
    const PF_Path& LastCacheFile() const { return fLastCacheFile; }

private:
    PF_Point ContentSize() const;
    void BuildLayer(PF_Point content);
    int LayOutBottomBar(int top, int width);
    void PlaceRenderView(int width, int height);
    void Save(int index, PF_Message* message);
    void ReportSaveFailure(const PF_String& path, PF_Error* error);
    void CacheRender();
    void DiscardUnfinishedCache();
    void CopyToClipboard();
    void SetZoomPercent(int percent);
    void RestoreDefaults();
    void RevealCache();
    void SampleGifColors();
    void ProgressTick();
    void FinishTick();
    void EnableControls(bool pictured);
    PF_String DoneTitle(bool pictured) const;
    void EndModalIfRunning();
    bool FlattenedPicture(PF_BaseImage* into);
    PF_Rect VisibleAreaForShape();
    void RestoreState();
    void Cascade();

    ZavoDoc* fDoc;  // not owned; only while the render runs
    RenderWndState* fState;  // not owned
    bool fRenderDone = false;
    bool fFullRender;
    bool fStopped = false;  // closed during the render
    bool fFirstShow = true;
    PF_Wnd* fCascadeFrom = nullptr;  // until the first show
    RenderLayer* fRenderLayer = nullptr;  // the window's
    RenderView* fRenderView = nullptr;    // the layer's
    unsigned int fProgressTimer = 0;
    unsigned int fFinishTimer = 0;
    PF_Path fLastCacheFile;    // the finished render's cached picture
    PF_Path fWorkerCacheFile;  // written by the worker, taken once it is joined
    PF_Path fCacheFolder;    // empty: nothing is cached
    PF_Point fMinSize;
    PF_Point fDocSize;
    PF_String fBaseName;  // the document file's base name, or "Untitled"
    PF_Path fDocFolder;
    int fFrame = 0;
    rgb_color fBackground{255, 255, 255, 255};
    bool fHasLocation = false;
};
