// AnimWnd: construction, layout, the writers, messages, closing and the result.
#include "animwnd.h"

#include "animlayer.h"
#include "animwnd_p.h"
#include "animview.h"
#include "pf_activity.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_basewidget.h"
#include "pf_dockprogress.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_progressbar.h"
#include "pf_thread.h"
#include "ffmpegwriter.h"
#include "zavodoc.h"
#include "zavoexport.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavorenderoptions.h"
#include "zavothreadedrendermgr.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr unsigned int kFollowAll = 15;
constexpr unsigned int kFollowLeftTopRight = 7;

const char* Text(const char* request)
{
    return PF_App::gApp ? PF_App::gApp->AppString(request) : strchr(request, '=') + 1;
}

int Nearest(double x)
{
    return static_cast<int>(std::lround(x));
}

bool IsAnimatedGIFName(const char* name)
{
    return IsFormatNameEqual(name, "Animated GIF") || IsFormatNameEqual(name, "gif");
}

}  // namespace

void AnimWnd::FitAnimatedGIF(int& width, int& height)
{
    if (width > 1920) {
        height = Nearest(static_cast<double>(height) * 1920.0 / width);
        width = 1920;
    }
    if (height > 1080) {
        width = Nearest(static_cast<double>(width) * 1080.0 / height);
        height = 1080;
    }
}

bool AnimWnd::UsesThreadedManager(bool multithreading, int processors, int width, int height, int movies)
{
    return multithreading && processors >= 2 && width <= 4096 && height <= 4096 && movies <= 8;
}

AnimWnd::AnimWnd(PF_Rect contentRect, ZavoDoc* doc, ZavoRenderOptions* options, PF_Handler* owner,
                 bool fitFrameSize, bool standalone)
    : PF_Wnd(doc->Name().Buffer(), contentRect, true, 0, nullptr),
      fStandalone(standalone),
      fRenderOptions(options),
      fOwner(owner),
      fFitFrameSize(fitFrameSize)
{
    fNumThreads = std::min(ZavoThreadedRenderMgr::ProcessorCount(), std::max(1, ZavoGlobals::MaxRenderThreads));
    GrowForBars(contentRect);
    SetContentSize(contentRect.right - contentRect.left + 1, contentRect.bottom - contentRect.top + 1);
    CopyDocument(doc);
    FitFrameSize();
    if (!MakeTargetImage())
        fRenderDone = true;
    // Keeps the machine awake while the export runs; ends with the window.
    fActivity = std::make_unique<PF::PF_Activity>();
    fActivity->Begin(Text("/Windows/Animation/ExportAnimation=Export Animation"));
    CenterOnParentScreen(false);
    Show();
}

AnimWnd::~AnimWnd()
{
    StopRender(false);
    fActivity.reset();
    ShowResult();
    if (!fMovieWriter.fSoundtrackPath.IsEmpty())
        std::remove(fMovieWriter.fSoundtrackPath.Buffer());
}

int AnimWnd::BarHeight() const
{
    return PF_BaseWidget::StandardHeight();
}

int AnimWnd::FormatKind() const
{
    return fRenderOptions->outputFormat.fType;
}

bool AnimWnd::WantsExtraRow() const
{
    const int kind = FormatKind();
    return kind == EXPORT_FORMAT_MOVIE || kind == EXPORT_FORMAT_PRESET || kind == EXPORT_FORMAT_ANIMATED_GIF;
}

void AnimWnd::GrowForBars(PF_Rect& contentRect) const
{
    if (fRenderOptions->enableMultithreading)
        contentRect.bottom += (fNumThreads - 1) * BarHeight();
    if (WantsExtraRow())
        contentRect.bottom += BarHeight();
}

// The copy is the document's own through a save and load, with baked physics,
// so that the user can go on editing while it renders.
void AnimWnd::CopyDocument(ZavoDoc* doc)
{
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    fRenderDoc = documents.RenderCopy(doc);
    if (!fRenderDoc)
        fRenderDoc = std::make_unique<ZavoDoc>();
    fRenderDoc->SetPath(doc->Path().Buffer());
    documents.UseBakedPhysics(fRenderDoc.get(), true);
}

void AnimWnd::FitFrameSize()
{
    if (!fFitFrameSize)
        return;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    int w = documents.FrameWidth(fRenderDoc.get());
    int h = documents.FrameHeight(fRenderDoc.get());
    if (fRenderOptions->halfSize) {
        w /= 2;
        h /= 2;
    }
    if (fRenderOptions->outputFormat.IsEqual("Movie|AVI Movie") && w % 4 != 0)
        w += 4 - w % 4;
    documents.SetFrameSize(fRenderDoc.get(), w, h);
}

bool AnimWnd::MakeTargetImage()
{
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    int w = documents.FrameWidth(fRenderDoc.get());
    int h = documents.FrameHeight(fRenderDoc.get());
    // The frames are rendered at the reduced size, not scaled afterwards.
    if (IsAnimatedGIFName(fRenderOptions->outputFormat.fName.Buffer())) {
        FitAnimatedGIF(w, h);
        documents.SetFrameSize(fRenderDoc.get(), w, h);
    }
    if (w < 1 || h < 1 || fFrameImage.Initialize(w, h, 32) != PF_BaseImage::kOK || !fFrameImage.fPixels)
        return false;
    PF_ImageOps::Clear(&fFrameImage, documents.BackColor(fRenderDoc.get()));
    if (fPreviewImage.Initialize(w, h, 32) == PF_BaseImage::kOK && fPreviewImage.fPixels)
        PF_ImageOps::Clear(&fPreviewImage, documents.BackColor(fRenderDoc.get()));
    return true;
}

// --- Layout and start ---

void AnimWnd::OnCreate()
{
    const ZavoExportFormat& format = fRenderOptions->outputFormat;
    const PF_String title = PF_String(Text("/Windows/Animation/Exporting=Exporting")) + " " +
                            fRenderOptions->savePath.Name() + " - " +
                            (format.fDisplayName.IsEmpty() ? format.fName : format.fDisplayName);
    SetTitle(title.Buffer());
    LayOut();
    if (fFrameImage.fPixels && !fThreadRunning && !fRenderDone) {
        if (!OpenWriters())
            fRenderDone = true;
        else if (FormatKind() == EXPORT_FORMAT_SVG)
            SetContentSize(ContentBounds().right - ContentBounds().left + 1,
                           (fRenderOptions->enableMultithreading ? fNumThreads : 1) * BarHeight() + 1);
    }
    if (fFrameImage.fPixels && !fRenderDone) {
        if (PF_App::gApp)
            PF_App::gApp->ShowDockProgressBar(this);
        StartRender();
    }
}

void AnimWnd::LayOut()
{
    fLayer = new AnimLayer(kFollowAll);
    if (fStandalone) {
        auto* bar = new PF_MenuBar();
        auto* file = new PF_Menu(Text("/Menus/File/File=File"));
        file->AddItem(Text("/Menus/File/CloseRender=Close"), 'W', kCloseCommand, 0, "/Menus/File/Close");
        bar->AddMenu(file);
        fLayer->AddChild(bar);
        fLayer->AddMenuBar(bar);
    }
    const PF_Rect bounds = ContentBounds();
    fLayer->SetLocation(0, 0);
    fLayer->SetShape(bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1);
    MatchCPUBars(1);
    const int rows = (fRenderOptions->enableMultithreading ? fNumThreads : 1) + (WantsExtraRow() ? 1 : 0);
    const PF_Rect preview(0, rows * BarHeight() + 1, fLayer->Width() - 1, fLayer->Height() - 1);
    fView = new AnimView(preview, kFollowAll, &fPreviewImage, &fPreviewLock);
    fLayer->AddChild(fView);
    AddLayer(fLayer, false, false, false);
}

void AnimWnd::AddBar(PF_ProgressBar*& bar, const char* label, int row)
{
    bar = new PF_ProgressBar(fLayer->Width(), kFollowLeftTopRight);
    bar->MoveTo(0, row * BarHeight());
    bar->fBarLabel = label;
    fLayer->AddChild(bar);
}

// One bar per render thread, labelled "CPU" and the thread's number.
void AnimWnd::MatchCPUBars(int count)
{
    count = std::clamp(count, 0, kMaxCPUBars);
    if (count == fNumCPUBars)
        return;
    while (fNumCPUBars > count) {
        PF_ProgressBar* bar = fCPUBars[--fNumCPUBars];
        fCPUBars[fNumCPUBars] = nullptr;
        fLayer->RemoveChild(bar);
        delete bar;
    }
    while (fNumCPUBars < count) {
        const PF_String label = PF_String(Text("/Windows/Animation/CPU=CPU")) + " " +
                                PF_String::StringWithFormat("%d", fNumCPUBars + 1);
        AddBar(fCPUBars[fNumCPUBars], label.Buffer(), fNumCPUBars);
        ++fNumCPUBars;
    }
    if (fEncodeBar)
        fEncodeBar->MoveTo(0, fNumCPUBars * BarHeight());
    fLayer->InitBackground();
    fLayer->Refresh(PF_Rect(0, 0, fLayer->Width() - 1, fLayer->Height() - 1));
}

// --- Writers ---

bool AnimWnd::OpenWriters()
{
    switch (FormatKind()) {
    case EXPORT_FORMAT_MOVIE:
    case EXPORT_FORMAT_PRESET:
        return OpenMovie();
    case EXPORT_FORMAT_ANIMATED_GIF:
        return OpenAnimatedGIF();
    default:
        return true;
    }
}

bool AnimWnd::OpenMovie()
{
    ZavoRenderOptions& o = *fRenderOptions;
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    float fps = documents.FrameRate(fRenderDoc.get());
    int count = o.endFrame - o.startFrame + 1;
    if (o.halfFps) {
        count /= 2;
        fps *= 0.5f;
    }
    fMovieWriter.fSoundtrackPath = documents.MixSoundtrack(fRenderDoc.get(), o.startFrame, o.endFrame);
    if (ZavoExportFormat::IsLegacyQuickTimeFormat(o.outputFormat.fName.Buffer())) {
        fMovieWriter.fLegacyCodec = o.videoCodec;
        fMovieWriter.fLegacyQuality = o.quality;
        fMovieWriter.fLegacyDepth = o.depth;
    }
    fMovieWriter.fLegacyOptions = o.mediaPluginOptions;
    const PF_String format = ZavoExportFormat::ToString(o.outputFormat);
    if (fMovieWriter.Open(o.savePath.Buffer(), fps, count, &fFrameImage, format.Buffer())) {
        fMovieOpen = true;
        return true;
    }
    if (FFMPEGWriter* encoder = fMovieWriter.Encoder())
        (void)encoder->Close();
    if (const PF_Error* error = fMovieWriter.GetError()) {
        if (error->Code() == 6902)
            PF_DoAlert(this, 1,
                       Text("/Windows/Animation/IncompatibleCompression=The compression method you chose does not "
                            "appear to be compatible"),
                       Text("/Windows/Animation/IncompatibleCompression2=with Zavo. Please choose another type of "
                            "movie compression."),
                       nullptr, Text("/Strings/OK=OK"), nullptr, nullptr);
        else
            PF_DoAlert(this, 1, Text("/Windows/Animation/UnableToCreateMovie=Unable to create movie"),
                       error->Reason().Buffer(), nullptr, Text("/Strings/OK=OK"), nullptr, nullptr);
    }
    return false;
}

bool AnimWnd::OpenAnimatedGIF()
{
    const ZavoRenderOptions& o = *fRenderOptions;
    fGIFWriter.fColors = o.animGIF_numColors;
    fGIFWriter.fDither = o.animGIF_dithering;
    fGIFWriter.fTransparent = o.animGIF_transparency;
    fGIFWriter.fDiffFrames = o.animGIF_frameDifferencing;
    const PF_String palette = ZavoRenderDocument::Get().Metadata(fRenderDoc.get(), "gifPalette");
    if (!palette.IsEmpty())
        fGIFWriter.fPaletteText = palette;
    if (fGIFWriter.CreateAnimatedGIF(o.savePath.Buffer()) == PF_AnimGIFWriter::kOK) {
        fGIFOpen = true;
        return true;
    }
    PF_DoAlert(this, 1, Text("/Windows/Animation/UnableToCreateAnimatedGIF=Unable to create Animated GIF"), nullptr,
               nullptr, Text("/Strings/OK=OK"), nullptr, nullptr);
    return false;
}

// --- Messages ---

void AnimWnd::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kCloseAfterRender:
        if (fCloseTimer) {
            KillTimer(fCloseTimer);
            fCloseTimer = 0;
        }
        if (fStandalone)
            QuitApplication();
        else
            CloseWhenIdle();
        return;
    case kCloseCommand:
        if (CloseOK())
            CloseWhenIdle();
        return;
    case -1010:
        if (!fStandalone)
            break;
        if (CloseOK())
            QuitApplication();
        return;
    case -100981:
        return;
    case kProgressMessage:
        ShowProgress();
        return;
    case kRenderEnded:
        RenderEnded();
        return;
    default:
        break;
    }
    PF_Wnd::HandleMessage(message);
}

std::function<void()> AnimWnd::sQuitApplication = [] { PF_PostQuitRequest(); };

void AnimWnd::QuitApplication()
{
    PF_App* app = PF_App::gApp;
    if (app && app->fTerminating)
        return;
    if (app)
        app->fDockProgress.reset();
    if (sQuitApplication)
        sQuitApplication();
}

// --- Closing ---

bool AnimWnd::CloseOK()
{
    if (!PF_Wnd::CloseOK())
        return false;
    if (!fRenderDone) {
        const int answer =
            PF_DoAlert(this, 1, Text("/Windows/Animation/RenderingInProgress=Rendering in progress."),
                       Text("/Windows/Animation/AreYouSure=Are you sure you want to quit?"), nullptr,
                       Text("/Strings/No=No"), Text("/Strings/Yes=Yes"), nullptr);
        if (answer != 1)
            return false;
    }
    Hide();
    StopRender(true);
    return true;
}

void AnimWnd::OnClose()
{
    PF_App* app = PF_App::gApp;
    if (app && app->fDockProgress) {
        app->fDockProgress->Hide();
        app->fDockProgress->Redraw();
    }
    fClosed = true;
    if (fOnClosed)
        fOnClosed(this);
    if (fStandalone)
        QuitApplication();
    PF_Wnd::OnClose();
}

// A movie opens in its application; the first file of a sequence, or the
// output itself, is shown in a file viewer.
void AnimWnd::ShowResult()
{
    const ZavoRenderOptions& o = *fRenderOptions;
    if (o.savePath.IsEmpty() || fFailed)
        return;
    if (fMovieOpen) {
        if (sOpenResult)
            sOpenResult(o.savePath.Buffer());
        return;
    }
    const int kind = FormatKind();
    const PF_Path shown =
        kind == EXPORT_FORMAT_IMAGE || kind == EXPORT_FORMAT_SVG ? ZavoExport::FramePathForPath(o.savePath, o.startFrame)
                                                                 : o.savePath;
    if (sRevealResult)
        sRevealResult(shown.Buffer());
}
