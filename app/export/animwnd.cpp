// AnimWnd: construction, layout, the writers, messages, closing and the result.
#include "animwnd.h"
#include "exportapp.h"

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
#include "pf_messageids.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_progressbar.h"
#include "pf_thread.h"
#include "zavodoc.h"
#include "zavoexport.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavorenderoptions.h"
#include "zavorendersession.h"
#include "zavothreadedrendermgr.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned int kFollowAll = 15;
constexpr unsigned int kFollowLeftTopRight = 7;
static_assert(AnimWnd::kMaxCPUBars >= ZavoThreadedRenderMgr::kMaxThreads, "a bar for every render thread");

}  // namespace

AnimWnd::AnimWnd(PF_Rect contentRect, ZavoDoc* doc, ZavoRenderOptions* options, PF_Handler* owner,
                 bool fitFrameSize, bool standalone)
    : PF_Wnd(doc->Name().Buffer(), contentRect, true, 0, nullptr),
      fStandalone(standalone),
      fRenderOptions(options),
      fOwner(owner),
      fFitFrameSize(fitFrameSize)
{
    // The managers render on at most as many threads as the window has bars:
    // room for more would stay an empty band above the preview.
    fNumThreads = std::min({ZavoThreadedRenderMgr::ProcessorCount(), std::max(1, ZavoGlobals::MaxRenderThreads),
                            static_cast<int>(kMaxCPUBars)});
    GrowForBars(contentRect);
    SetContentSize(contentRect.right - contentRect.left + 1, contentRect.bottom - contentRect.top + 1);
    CopyDocument(doc);
    if (fFitFrameSize)
        ZavoRenderSession::FitFrameSize(fRenderDoc.get(), *fRenderOptions);
    fSession = std::make_unique<ZavoRenderSession>(fRenderDoc.get(), *fRenderOptions);
    if (!MakeTargetImage())
        fRenderDone = true;
    // Keeps the machine awake while the export runs; ends with the window.
    fActivity = std::make_unique<PF::PF_Activity>();
    fActivity->Begin(ExportText("/Windows/Animation/ExportAnimation=Export Animation"));
    CenterOnParentScreen(false);
    Show();
}

AnimWnd::~AnimWnd()
{
    StopRender(false);
    fActivity.reset();
    ShowResult();
}

const PF_BaseImage& AnimWnd::TargetImage() const
{
    return fSession->TargetImage();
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

bool AnimWnd::MakeTargetImage()
{
    if (!fSession->MakeTargetImage())
        return false;
    const PF_BaseImage& target = fSession->TargetImage();
    if (fPreviewImage.Initialize(target.fWidth, target.fHeight, 32) == PF_BaseImage::kOK && fPreviewImage.fPixels)
        PF_ImageOps::Clear(&fPreviewImage, ZavoRenderDocument::Get().BackColor(fRenderDoc.get()));
    return true;
}

// --- Layout and start ---

void AnimWnd::OnCreate()
{
    const ZavoExportFormat& format = fRenderOptions->outputFormat;
    const PF_String title = PF_String(ExportText("/Windows/Animation/Exporting=Exporting")) + " " +
                            fRenderOptions->savePath.Name() + " - " +
                            (format.fDisplayName.IsEmpty() ? format.fName : format.fDisplayName);
    SetTitle(title.Buffer());
    LayOut();
    const bool hasImage = fSession->TargetImage().fPixels != nullptr;
    if (!hasImage)
        ReportNoFrameImage();
    else if (!fThreadRunning && !fRenderDone) {
        if (!OpenWriters())
            fRenderDone = true;
        else if (FormatKind() == EXPORT_FORMAT_SVG)
            SetContentSize(ContentBounds().right - ContentBounds().left + 1,
                           fBarsTop + (fRenderOptions->enableMultithreading ? fNumThreads : 1) * BarHeight() + 1);
    }
    if (hasImage && !fRenderDone) {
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
        auto* file = new PF_Menu(ExportText("/Menus/File/File=File"));
        file->AddItem(ExportText("/Menus/File/CloseRender=Close"), 'W', kCloseCommand, 0, "/Menus/File/Close");
        bar->AddMenu(file);
        fLayer->AddChild(bar);
        fLayer->AddMenuBar(bar);
        fBarsTop = bar->Frame().bottom + 1;
        // The menu bar lies inside the window: it grows by the bar, so the
        // preview keeps the room its caller sized for the frame.
        const PF_Rect content = ContentBounds();
        SetContentSize(content.right - content.left + 1, content.bottom - content.top + 1 + fBarsTop);
        CenterOnParentScreen(false);
    }
    const PF_Rect bounds = ContentBounds();
    fLayer->SetLocation(0, 0);
    fLayer->SetShape(bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1);
    MatchCPUBars(1);
    const int rows = (fRenderOptions->enableMultithreading ? fNumThreads : 1) + (WantsExtraRow() ? 1 : 0);
    const PF_Rect preview(0, fBarsTop + rows * BarHeight() + 1, fLayer->Width() - 1, fLayer->Height() - 1);
    fView = new AnimView(preview, kFollowAll, &fPreviewImage, &fPreviewLock);
    fLayer->AddChild(fView);
    AddLayer(fLayer, false, false, false);
}

void AnimWnd::AddBar(PF_ProgressBar*& bar, const char* label, int row)
{
    bar = new PF_ProgressBar(fLayer->Width(), kFollowLeftTopRight);
    bar->MoveTo(0, fBarsTop + row * BarHeight());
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
        const PF_String label = PF_String(ExportText("/Windows/Animation/CPU=CPU")) + " " +
                                PF_String::StringWithFormat("%d", fNumCPUBars + 1);
        AddBar(fCPUBars[fNumCPUBars], label.Buffer(), fNumCPUBars);
        ++fNumCPUBars;
    }
    if (fEncodeBar)
        fEncodeBar->MoveTo(0, fBarsTop + fNumCPUBars * BarHeight());
    fLayer->InitBackground();
    fLayer->Refresh(PF_Rect(0, 0, fLayer->Width() - 1, fLayer->Height() - 1));
}

// --- Writers ---

bool AnimWnd::OpenWriters()
{
    switch (fSession->Open()) {
    case ZavoRenderSession::kOpened:
        return true;
    case ZavoRenderSession::kMovieNotOpened:
        ReportMovieNotOpened();
        break;
    case ZavoRenderSession::kGIFNotCreated:
        ReportFailure(ExportText("/Windows/Animation/UnableToCreateAnimatedGIF=Unable to create Animated GIF"),
                      fSession->Failure().IsEmpty() ? nullptr : fSession->Failure().Buffer());
        break;
    case ZavoRenderSession::kNoFrameImage:
        ReportNoFrameImage();
        break;
    }
    fFailed = true;
    return false;
}

// A frame of no pixels (half of a one-pixel frame) or one too large to hold.
void AnimWnd::ReportNoFrameImage()
{
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    const PF_String size = PF_String::StringWithFormat("%d x %d pixels", documents.FrameWidth(fRenderDoc.get()),
                                                       documents.FrameHeight(fRenderDoc.get()));
    ReportFailure(ExportText("/Windows/Animation/NoFrameImage=Unable to create the frame image"), size.Buffer());
}

void AnimWnd::ReportMovieNotOpened()
{
    fFailed = true;
    if (const PF_Error* error = fSession->MovieError()) {
        if (error->Code() == 6902)
            ReportFailure(ExportText("/Windows/Animation/IncompatibleCompression=The compression method you chose does "
                                     "not appear to be compatible"),
                          ExportText("/Windows/Animation/IncompatibleCompression2=with Zavo. Please choose another type "
                                     "of movie compression."));
        else
            ReportFailure(ExportText("/Windows/Animation/UnableToCreateMovie=Unable to create movie"),
                          error->Reason().Buffer());
    } else if (fStandalone) {
        ReportFailure(ExportText("/Windows/Animation/UnableToCreateMovie=Unable to create movie"), nullptr);
    }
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
    case PF_MessageId::kQuit:
        if (!fStandalone)
            break;
        if (CloseOK())
            QuitApplication();
        return;
    case PF_MessageId::kDroppedMessage:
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
    QuitExportApplication(sQuitApplication);
}

// In the document window's process the user is told in an alert. A standalone
// window was started from a command line, where nobody may be there to answer:
// the failure goes to standard error and the process ends with its status.
void AnimWnd::ReportFailure(const char* message, const char* explanation)
{
    fFailed = true;
    if (!fStandalone) {
        PF_DoAlert(this, 1, message, explanation, nullptr, ExportText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    const PF_Path& path = fRenderOptions->savePath;
    const bool explained = explanation && *explanation && strcmp(explanation, path.Buffer()) != 0;
    fprintf(stderr, "Error (%d): %s: %s%s%s%s\n", kFailedStatus, message, path.Buffer(), explained ? " (" : "",
            explained ? explanation : "", explained ? ")" : "");
    fflush(stderr);
    if (fOnFailed)
        fOnFailed(kFailedStatus);
    QuitApplication();
}

// --- Closing ---

bool AnimWnd::CloseOK()
{
    // A close asked for again under the close question (a desktop quit asks
    // every window), or while the render it stopped winds down, is the first
    // close's to finish.
    if (fAsking || fStopping)
        return false;
    if (!PF_Wnd::CloseOK())
        return false;
    if (!fRenderDone) {
        fAsking = true;
        const int answer =
            PF_DoAlert(this, 1, ExportText("/Windows/Animation/RenderingInProgress=Rendering in progress."),
                       ExportText("/Windows/Animation/AreYouSure=Are you sure you want to quit?"), nullptr,
                       ExportText("/Strings/No=No"), ExportText("/Strings/Yes=Yes"), nullptr);
        fAsking = false;
        if (answer != 1) {
            if (fEndedWhileAsking) {
                fEndedWhileAsking = false;
                RenderEnded();
            }
            return false;
        }
    }
    Hide();
    fStopping = true;
    StopRender(true);
    fStopping = false;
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

// The file to show: the first file of an image or SVG sequence, else the
// output itself. A standalone window opens a movie in its application and
// shows anything else in a file viewer; in the document window's process a
// notice tells that the export is done and offers both. A cancelled export
// of the document window says nothing.
void AnimWnd::ShowResult()
{
    const ZavoRenderOptions& o = *fRenderOptions;
    if (o.savePath.IsEmpty() || fFailed)
        return;
    const int kind = FormatKind();
    const PF_Path shown =
        kind == EXPORT_FORMAT_IMAGE || kind == EXPORT_FORMAT_SVG ? ZavoExport::FirstFramePath(o) : o.savePath;
    if (!fStandalone) {
        if (!fCancel && sAnnounceResult)
            sAnnounceResult(shown.Buffer(), fSession->WritesMovie() || fSession->WritesAnimatedGIF());
        return;
    }
    if (fSession->WritesMovie()) {
        if (sOpenResult)
            sOpenResult(o.savePath.Buffer());
        return;
    }
    if (sRevealResult)
        sRevealResult(shown.Buffer());
}

void AnimWnd::AnnounceResult(const char* path, bool playable)
{
    PF_AlertInfo notice;
    notice.fMessage = PF_String(ExportText("/Windows/Animation/ExportFinished=The export has finished:")) + " " +
                      PF_Path(path).Name();
    notice.fExplanation = path;
    notice.fButton1 = ExportText("/Strings/OK=OK");
    notice.fButton2 = ExportText("/Windows/Animation/ShowInFolder=Show in Folder");
    notice.fButton3 = playable ? ExportText("/Windows/Animation/Play=Play") : ExportText("/Windows/Animation/Open=Open");
    notice.fButtonCount = 3;
    notice.fDefaultButton = 0;
    notice.fCancelButton = 0;
    const int answer = PF_DoAlert(PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr, notice);
    if (answer == 1 && sRevealResult)
        sRevealResult(path);
    else if (answer == 2 && sOpenResult)
        sOpenResult(path);
}
