// MainLayer: File, Preview Animation. The current viewport is recorded into a
// movie while the document plays its range once, every frame, then the movie
// opens in the desktop's player.
#include "mainlayer.h"

#include "apptext.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_mixsoundtrack.h"
#include "pf_path.h"
#include "pf_wnd.h"
#include "previewrecorder.h"
#include "rendercache.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavoview.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kMaxMovieHeight = 720;

int RoundUpTo8(int x)
{
    return (x + 7) / 8 * 8;
}

// Anything at the path, a folder or a link to nowhere too: the movie is
// written neither into nor through it.
bool Taken(const PF_Path& path)
{
    struct stat info;
    return lstat(path.Buffer(), &info) == 0;
}

}  // namespace

PF_Point MainLayer::PreviewMovieSize(int w, int h, int scale)
{
    if (w < 1 || h < 1)
        return PF_Point(8, 8);
    const double aspect = static_cast<double>(w) / h;
    int height = scale * h > kMaxMovieHeight - 1 ? kMaxMovieHeight : RoundUpTo8(h);
    int width = static_cast<int>(std::lround(height * aspect));
    if (width % 8 != 0) {
        width = RoundUpTo8(width);
        height = RoundUpTo8(static_cast<int>(std::lround(width / aspect)));
    }
    return PF_Point(std::max(8, width), std::max(8, height));
}

// A folder that bears the movie's name takes no movie: the movie takes
// another name, as it does beside a file it may not replace. The name never
// begins with ".": the render cache's cleaning passes hidden files by.
PF_String MainLayer::PreviewMoviePath(const PF_String& folder, const PF_String& docName, bool overwrite)
{
    const std::string word = AppText("/Windows/MainLayer/Preview=Preview");
    const char* name = docName.Buffer();
    const std::string stem = std::string(name + std::strspn(name, ".")) + " " + word;
    if (overwrite) {
        PF_Path path(folder);
        path.Append((stem + ".mp4").c_str());
        if (Taken(path) && !path.DeleteFile())
            path = path.RenameOnConflict(AppText("/Renderer/RenderConflictSuffix= - Render "));
        return path;
    }
    for (int n = 1;; ++n) {
        PF_Path path(folder);
        path.Append((stem + " " + std::to_string(n) + ".mp4").c_str());
        if (!Taken(path))
            return path;
    }
}

// The canvas's own capture: the document frame as the view drew it last.
bool MainLayer::CaptureViewPixels(ZavoView* view, PF_BaseImage* capture)
{
    view->CapturePixels(*capture, false);
    return capture->HasPixels();
}

void MainLayer::StartPreviewRecording()
{
    if (!fDoc || !fCurView)
        return;
    fPreviewReturnFrame = fDoc->CurrentFrame();
    if (fPlaying || fRecordingPreview)
        SendMessage(MainCommand::kPlayStop);
    fPreviewRecorder.reset();
    PF_BaseImage capture;
    int w = fCurView->Width(), h = fCurView->Height();
    if (CaptureViewPixels(fCurView, &capture)) {
        w = capture.fWidth;
        h = capture.fHeight;
    }
    const PF_Point size = PreviewMovieSize(w, h, Window() ? std::max(1, Window()->PixelScale()) : 1);

    fRecordingPreview = true;
    fSavedFrameSkipping = ZavoGlobals::FrameSkipping;
    ZavoGlobals::FrameSkipping = false;
    fDoc->SetCurFrame(0, true, kMuteHonoured);

    PF_Path folder = PreviewFolder();
    fPreviewPath = PreviewMoviePath(folder, fDoc->Name(), ZavoGlobals::OverwritePreviewAnimationRenders);
    // A preview whose sound could not be mixed is not played without it. The
    // sound covers the range the recording is about to play.
    PF_Path soundtrack;
    if (!ZavoGlobals::MuteSoundtrack) {
        const CommandContext context = CommandContext::FromDocument(fDoc);
        TakePlayRange(context);
        PF_Error* rawError = nullptr;
        soundtrack = PF_MixSoundtrack(fDoc, PlayStartFrame(), PlayEndFrame(context), &rawError);
        if (const std::unique_ptr<PF_Error> error(rawError); error) {
            SendMessage(MainCommand::kPlayStop);
            ShowPreviewFailure(error->Reason());
            return;
        }
    }
    fPreviewRecorder = std::make_unique<PreviewRecorder>();
    const bool opened = fPreviewRecorder->Open(PF_Path(fPreviewPath), fDoc->Fps(), size.x, size.y, soundtrack,
                                                ZavoGlobals::MediaHardwareAccelerationEnabled);
    if (!soundtrack.IsEmpty())
        soundtrack.DeleteFile();  // the encoder has read it
    if (opened) {
        SendMessage(MainCommand::kPlayOrStop);
        return;
    }
    const PF_String failure = fPreviewRecorder->Failure();
    fPreviewRecorder.reset();
    SendMessage(MainCommand::kPlayStop);
    ShowPreviewFailure(failure);
}

// As the export window tells of a movie it could not make, after the movie's name.
void MainLayer::ShowPreviewFailure(const PF_String& reason)
{
    PF_String explanation = PF_Path(fPreviewPath).Name();
    if (!reason.IsEmpty())
        explanation += PF_String(": ") + reason;
    PF_DoAlert(Window(), 1, AppText("/Windows/Animation/UnableToCreateMovie=Unable to create movie"),
               explanation.Buffer(), nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
}

// Movies go to the render cache folder, else to the temporary folder. A
// cache that keeps no file would lose the movie to the cleaning that follows
// it, before the player has opened it.
PF_Path MainLayer::PreviewFolder() const
{
    if (ZavoGlobals::MaxRenderCacheFiles == 0)
        return PF_App::TempDir();
    const PF_Path cache = RenderCache::Folder();
    struct stat info;
    if (!cache.IsEmpty() && stat(cache.Buffer(), &info) == 0 && S_ISDIR(info.st_mode))
        return cache;
    return PF_App::TempDir();
}

void MainLayer::CapturePreviewFrame()
{
    // The read-back draws the waiting pass, whose tool may stop the playback
    // and with it the recording.
    PF_BaseImage capture;
    if (fPreviewRecorder && fCurView && CaptureViewPixels(fCurView, &capture) && fPreviewRecorder)
        fPreviewRecorder->AddFrame(capture);
    // A movie that can no longer be written is not played to the range's end
    // before the user hears of it.
    if (fPreviewRecorder && fPreviewRecorder->Failed())
        SendMessage(MainCommand::kPlayStop);
}

void MainLayer::EndPreviewRecording()
{
    fRecordingPreview = false;
    ZavoGlobals::FrameSkipping = fSavedFrameSkipping;
    PF_String failure;
    bool finished = true;
    if (fPreviewRecorder) {
        finished = fPreviewRecorder->Close();
        failure = fPreviewRecorder->Failure();
        fPreviewRecorder.reset();
        if (finished && PF_Path(fPreviewPath).FileExists())
            OpenPreviewMovie(fPreviewPath);
        RenderCache::Clean();
    }
    if (fDoc)
        fDoc->SetCurFrame(fPreviewReturnFrame, true, kMuteHonoured);
    if (!finished)
        ShowPreviewFailure(failure);
}
