// RenderWnd: opening, shape, state, messages and closing.
#include "renderwnd.h"

#include "apptext.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_numbertext.h"
#include "pf_popupmenu.h"
#include "pf_screen.h"
#include "pf_shortbutton.h"
#include "pf_smartalert.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "modalprogressrun.h"
#include "pf_textcontrol.h"
#include "rendercache.h"
#include "renderlayer.h"
#include "renderview.h"
#include "renderwndstate.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <charconv>
#include <memory>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned int kFollowLeftBottom = 9;
constexpr unsigned int kFollowRightBottom = 12;
constexpr int kBottomBar = 40;

int WidthOf(const PF_View* view)
{
    return view ? view->Width() : 0;
}

// Widgets keep a frame number of their own under the name Frame.
PF_Rect FrameOf(const PF_View* view)
{
    return view->Frame();
}

bool IsExistingFolder(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A link counts as there even when it leads nowhere: a picture saved through
// it would land outside the cache, where no cleaning reaches.
bool ItemExists(const PF_Path& path)
{
    struct stat info;
    return lstat(path.Buffer(), &info) == 0;
}

// `text` less at least `bytes` bytes from its end, never half a UTF-8 character.
std::string CutBy(std::string text, size_t bytes)
{
    size_t size = text.size() > bytes ? text.size() - bytes : 0;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    text.resize(size);
    return text;
}

// The file name `name` makes of `baseName`, the base name cut until the name
// fits what the system allows: a document named as long as a name may be
// would otherwise give names no file can bear.
template <typename Name>
std::string FittingName(std::string baseName, Name name)
{
    for (;;) {
        const std::string made = name(baseName);
        if (made.size() <= NAME_MAX || baseName.empty())
            return made;
        baseName = CutBy(std::move(baseName), made.size() - NAME_MAX);
    }
}

// The cached picture's file name for render `k`. A name beginning with "."
// would be hidden, and the cleaning passes hidden files by: the cache would
// grow past its limit with every render of a document so named, so those
// dots are left out.
std::string CacheFileName(const char* format, const char* baseName, int frame, int k)
{
    return FittingName(baseName, [&](const std::string& base) {
        char name[600];
        std::snprintf(name, sizeof name, format, base.c_str(), frame, k);
        return std::string(name + std::strspn(name, ".")) + ".png";
    });
}

// The name the save panel proposes: the document's and the frame's.
std::string SaveFileName(const char* baseName, int frame, const char* extension)
{
    return FittingName(baseName, [&](const std::string& base) {
        char name[600];
        std::snprintf(name, sizeof name, AppText("/Windows/Render/SaveBaseName=%s - Frame %d"), base.c_str(), frame);
        return std::string(name) + "." + extension;
    });
}

PF_String PercentText(int value)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    return PF_String(text);
}

}  // namespace

const RenderWnd::SaveFormat RenderWnd::kSaveFormatTable[kSaveFormats] = {
    {"PNG", "png"}, {"JPEG", "jpg"}, {"BMP", "bmp"}, {"Targa", "tga"}, {"TIFF", "tif"}, {"WebP", "webp"},
};

RenderWnd::RenderWnd(PF_Wnd* owner, ZavoDoc* doc, bool fullRender, RenderWndState* state)
    : PF_Wnd(AppText(fullRender ? "/Windows/Render/Render=Render..." : "/Windows/Render/Preview=Preview..."),
             PF_Rect(32, 32, 287, 159), true, 0, owner),
      fDoc(doc),
      fState(state),
      fFullRender(fullRender)
{
    fLocationKey = "RenderWnd";
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    fDocSize = PF_Point(documents.FrameWidth(doc), documents.FrameHeight(doc));
    fBackground = documents.BackColor(doc);
    fFrame = documents.CurrentFrame(doc);
    fBaseName = doc->Path().IsEmpty() ? PF_String(AppText("/Windows/Render/Untitled=Untitled"))
                                      : PF_Path(doc->Path()).BaseName();
    fDocFolder = PF_Path(doc->Path()).Parent();
    fHasLocation = PF_App::gApp && PF_App::gApp->fPrefs.HasKey("RenderWnd_location");
    if (ZavoGlobals::MaxRenderCacheFiles != 0)
        fCacheFolder = RenderCache::Folder();
    SetRenderWndDefaultShape();
    BuildLayer(ContentSize());
    fProgressTimer = SetTimer(0.5f, this, kProgressTick, nullptr);
    if (!fHasLocation)
        CenterOnParentScreen(false);
}

RenderWnd::~RenderWnd()
{
    if (fRenderView)
        fRenderView->StopRender();
}

int RenderWnd::Run()
{
    return DoModal();
}

// --- Shape ---

PF_Point RenderWnd::ContentSize() const
{
    const PF_Rect bounds = ContentBounds();
    return PF_Point(bounds.right + 1, bounds.bottom + 1);
}

PF_Point RenderWnd::DefaultContentSize(PF_Point doc, const PF_Rect& visible)
{
    const int wantedWidth = doc.x + 16;
    const int wantedHeight = std::max(doc.y, 52) + 48;
    const int availableWidth = visible.right - visible.left - 32;
    const int availableHeight = visible.bottom - visible.top - 64;
    const int width = wantedWidth < 200 ? 200 : std::min(wantedWidth, availableWidth);
    const int height = wantedHeight < 128 ? 128 : std::min(wantedHeight, availableHeight);
    return PF_Point(width, height);
}

PF_Rect RenderWnd::VisibleAreaForShape()
{
    PFScreenInfo info;
    PF_Wnd* owner = ParentWnd();
    if ((owner && PF_Screen::ScreenInfoForWnd(owner, &info)) || PF_Screen::ScreenInfoAtIndex(0, &info))
        return info.visibleFrame;
    return PF_Rect(0, 0, 1440, 877);
}

void RenderWnd::SetRenderWndDefaultShape()
{
    const PF_Point size = DefaultContentSize(fDocSize, VisibleAreaForShape());
    SetContentSize(size.x, size.y);
}

// --- Building ---

void RenderWnd::BuildLayer(PF_Point content)
{
    fMinSize = PF_Point(0, 100);
    fRenderLayer = new RenderLayer();
    fRenderLayer->SetShape(content.x, content.y);
    const int minWidth = LayOutBottomBar(content.y - 28, content.x);
    fMinSize = PF_Point(minWidth, 100);
    if (content.x < minWidth) {
        const PF_Point old(content.x, content.y);
        content.x = minWidth;
        fRenderLayer->SetShape(content.x, content.y);
        fRenderLayer->OnResize(old, content);
    }
    PlaceRenderView(content.x, content.y);
    SetContentSize(content.x, content.y);
    AddLayer(fRenderLayer);
}

// The bar's controls from its top edge; returns the narrowest width that holds them.
int RenderWnd::LayOutBottomBar(int top, int width)
{
    RenderLayer& layer = *fRenderLayer;
    layer.fCacheButton = new PF_ShortButton(AppText("/Windows/Render/RenderCache=Render Cache..."), kRevealCache, 0,
                                            kFollowLeftBottom);
    layer.fCacheButton->MoveTo(7, top);
    layer.fSavePopup = new PF_PopupMenu(128, false, kFollowLeftBottom, nullptr);
    auto* menu = new PF_Menu(AppText("/Windows/Render/SaveAs...=Save As..."));
    for (int i = 0; i < kSaveFormats; ++i)
        menu->AddItem(kSaveFormatTable[i].menuText, 0, kSaveFirst + i, 0, nullptr);
    menu->AddItem(nullptr, 0, 0, 0, nullptr);  // a separator
    menu->AddItem(AppText("/Windows/Render/CopyToClipboard=Copy To Clipboard"), 0, kCopy, 0, nullptr);
    layer.fSavePopup->SetMenu(menu);
    layer.fSavePopup->SetTitleFallback(true);
    layer.fSavePopup->MoveTo(FrameOf(layer.fCacheButton).right + 9, top);
    layer.fGifButton = new PF_ShortButton(AppText("/Windows/Render/SampleGIFColors=Sample GIF Colors"),
                                          kSampleGifColors, 0, kFollowLeftBottom);
    layer.fGifButton->MoveTo(FrameOf(layer.fSavePopup).right + 9, top);

    layer.fRestoreButton = new PF_ShortButton(AppText("/Windows/Render/RestoreDefaults=Restore Defaults"),
                                              kRestoreDefaults, 0, kFollowRightBottom);
    int right = width - 8;
    layer.fRestoreButton->MoveTo(right - WidthOf(layer.fRestoreButton) + 1, top);
    right = FrameOf(layer.fRestoreButton).left - 13;
    auto* percent = new PF_StaticText("%", PF_textAlignment(0), kFollowRightBottom);
    percent->MoveTo(right - WidthOf(percent) + 1, top);
    right = FrameOf(percent).left - 5;
    PF_TextControlConfig config;
    config.fText = "000";
    config.fMessage = kFieldZoom;
    layer.fZoomField = new PF_TextControl(config, kFollowRightBottom);
    layer.fZoomField->SetValue("100", false, false);
    layer.fZoomField->MoveTo(right - WidthOf(layer.fZoomField) + 1, top);
    right = FrameOf(layer.fZoomField).left - 5;
    layer.fZoomSlider = new PF_Slider(220, false, false, kSliderZoom, kFollowRightBottom);
    layer.fZoomSlider->SetRange(10, 400);
    layer.fZoomSlider->SetValue(100, false, false);
    layer.fZoomSlider->MoveTo(right - WidthOf(layer.fZoomSlider) + 1, top);
    right = FrameOf(layer.fZoomSlider).left - 3;
    auto* label = new PF_StaticText(AppText("/Windows/Render/Zoom=Zoom:"), PF_textAlignment(0), kFollowRightBottom);
    label->MoveTo(right - WidthOf(label) + 1, top);

    for (PF_View* view : {static_cast<PF_View*>(layer.fCacheButton), static_cast<PF_View*>(layer.fSavePopup),
                          static_cast<PF_View*>(layer.fGifButton), static_cast<PF_View*>(layer.fRestoreButton),
                          static_cast<PF_View*>(percent), static_cast<PF_View*>(layer.fZoomField),
                          static_cast<PF_View*>(layer.fZoomSlider), static_cast<PF_View*>(label)})
        layer.AddChild(view);
    for (PF_View* view : {static_cast<PF_View*>(layer.fCacheButton), static_cast<PF_View*>(layer.fSavePopup),
                          static_cast<PF_View*>(layer.fGifButton)})
        view->Enable(false);
    return 16 + WidthOf(layer.fCacheButton) + 9 + WidthOf(layer.fGifButton) + 9 + WidthOf(layer.fSavePopup) + 9 +
           WidthOf(layer.fRestoreButton) + 1 + WidthOf(percent) + 13 + WidthOf(layer.fZoomField) + 5 +
           WidthOf(layer.fZoomSlider) + 5 + WidthOf(label) + 3;
}

// The picture's frame: the layer less the margins and the bar, narrowed to the
// document's size and centred where the document is smaller.
void RenderWnd::PlaceRenderView(int width, int height)
{
    PF_Rect frame(8, 8, width - 9, height - kBottomBar - 1);
    const int w = frame.right - frame.left + 1, h = frame.bottom - frame.top + 1;
    if (w > fDocSize.x) {
        frame.left += (w - fDocSize.x) / 2;
        frame.right = frame.left + fDocSize.x - 1;
    }
    if (h > fDocSize.y) {
        frame.top += (h - fDocSize.y) / 2;
        frame.bottom = frame.top + fDocSize.y - 1;
    }
    const PF_image* pattern = PF_App::gApp ? PF_App::gApp->ResourceImage("checkerboard", false, nullptr) : nullptr;
    fRenderView = new RenderView(frame, fDoc, fFullRender, pattern);
    // Before the view is added: its first drawing starts the render.
    fRenderView->fOnFinished = [this] { CacheRender(); };
    fRenderView->fOnZoomChanged = [this] {
        const int percent = static_cast<int>(fRenderView->Zoom() * 100.0f);
        fRenderLayer->fZoomSlider->SetValue(percent, true, false);
        fRenderLayer->fZoomField->SetValue(PercentText(fRenderLayer->fZoomSlider->Value()).Buffer(), true, false);
        SaveRenderWndState();
    };
    fRenderView->fOnPanChanged = [this] { SaveRenderWndState(); };
    fRenderLayer->fRenderView = fRenderView;
    fRenderLayer->AddChild(fRenderView);
}

// --- Showing and state ---

// The cascade follows the stored location, which the first showing brings back.
void RenderWnd::Show()
{
    PF_Wnd::PrepareToShow();
    if (fFirstShow) {
        Cascade();
        RestoreState();
    }
    PF_Wnd::Show();
    fFirstShow = false;
}

// A title bar's height right and below the previous window, when that corner
// and 100 units beyond it lie on one screen; otherwise at the top left of the
// last screen's visible area.
void RenderWnd::Cascade()
{
    PF_Wnd* previous = fCascadeFrom;
    fCascadeFrom = nullptr;
    if (!previous)
        return;
    const auto holds = [](const PFScreenInfo& screen, PF_Point p) {
        const PF_Rect& r = screen.visibleFrame;
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    const PF_Point origin = previous->GetLocation();
    const int titleBar = 28;
    const PF_Point corner(origin.x + titleBar, origin.y + titleBar);
    PFScreenInfo screen;
    for (int i = 0; PF_Screen::ScreenInfoAtIndex(i, &screen); ++i) {
        if (holds(screen, corner) && holds(screen, PF_Point(corner.x + 100, corner.y + 100))) {
            MoveTo(corner);
            return;
        }
    }
    if (screen.valid)
        MoveTo(PF_Point(screen.visibleFrame.left, screen.visibleFrame.top));
}

void RenderWnd::RestoreState()
{
    if (!fState || !fState->valid || fState->doc != fDoc || fState->docWidth != fDocSize.x ||
        fState->docHeight != fDocSize.y)
        return;
    if (fState->contentWidth > 0 && fState->contentHeight > 0)
        SetContentSize(fState->contentWidth, fState->contentHeight);
    fRenderView->SetPan(fState->pan);
    const int percent = static_cast<int>(fState->zoom * 100.0f);
    fRenderLayer->fZoomSlider->SetValue(percent, true, false);
    fRenderLayer->fZoomField->SetValue(PercentText(percent).Buffer(), true, false);
    fRenderView->SetZoom(fState->zoom);
    fRenderView->Refresh();
    SaveRenderWndState();
}

void RenderWnd::SaveRenderWndState()
{
    if (!fState || !fRenderView)
        return;
    const PF_Point size = ContentSize();
    fState->contentWidth = size.x;
    fState->contentHeight = size.y;
    fState->pan = fRenderView->Pan();
    fState->zoom = fRenderView->Zoom();
    fState->doc = fDoc;
    fState->docWidth = fDocSize.x;
    fState->docHeight = fDocSize.y;
    fState->valid = true;
}

void RenderWnd::GetMinMaxSize(PF_Point* min, PF_Point* max)
{
    if (min)
        *min = fMinSize;
    if (max)
        *max = PF_Point(8192, 8192);
}

void RenderWnd::OnResize(PF_Point oldSize, PF_Point newSize)
{
    if (fRenderLayer)
        oldSize = PF_Point(fRenderLayer->Width(), fRenderLayer->Height());
    PF_Wnd::OnResize(oldSize, newSize);
    if (!fFirstShow)
        SaveRenderWndState();
}

void RenderWnd::OnKeyDown(int key, unsigned int modifiers, int rawKey)
{
    if (!IsClosing())
        PF_Wnd::OnKeyDown(key, modifiers, rawKey);
}

// --- Messages ---

void RenderWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what >= kSaveFirst && what < kSaveFirst + 50) {
        Save(what - kSaveFirst, message);
        return;
    }
    switch (what) {
    case kRenderFinished:
        if (fRenderView)
            fRenderView->JoinRender();
        if (!fStopped) {
            fLastCacheFile = fWorkerCacheFile;
            if (!fLastCacheFile.IsEmpty())
                RenderCache::Clean();
            fRenderDone = true;
        }
        return;
    case kCopy:
        CopyToClipboard();
        return;
    case kSliderZoom:
        SetZoomPercent(fRenderLayer->fZoomSlider->Value());
        return;
    case kRestoreDefaults:
        RestoreDefaults();
        return;
    case kFieldZoom:
        SetZoomPercent(ZoomFromField(fRenderLayer->fZoomField->Value()));
        return;
    case kRevealCache:
        RevealCache();
        return;
    case kSampleGifColors:
        SampleGifColors();
        return;
    case kProgressTick:
        ProgressTick();
        return;
    case kFinishTick:
        FinishTick();
        return;
    case PF_MessageId::kDroppedMessage:
        return;
    default:
        PF_Wnd::HandleMessage(message);
    }
}

int RenderWnd::ZoomFromField(const char* text)
{
    // "-5" and the like still read as numbers; only text without one gives 10.
    return std::clamp(PF_NumberText::ReadTypedInt(text).value_or(10), 10, 400);
}

void RenderWnd::SetZoomPercent(int percent)
{
    fRenderLayer->fZoomField->SetValue(PercentText(percent).Buffer(), true, false);
    fRenderLayer->fZoomSlider->SetValue(percent, true, false);
    fRenderView->SetZoom(static_cast<float>(percent) * 0.01f);
    fRenderView->Refresh();
    SaveRenderWndState();
}

void RenderWnd::RestoreDefaults()
{
    fRenderLayer->fZoomSlider->SetValue(100, true, false);
    fRenderView->SetZoom(1.0f);
    fRenderLayer->fZoomField->SetValue("100", true, false);
    fRenderView->SetPan(PF_Point(0, 0));
    fRenderView->Refresh();
    SetRenderWndDefaultShape();
    CenterOnParentScreen(false);
    SaveRenderWndState();
}

// --- Saving, caching, copying ---

bool RenderWnd::FlattenedPicture(PF_BaseImage* into)
{
    return fRenderView && fRenderView->CopyFlattenedPicture(fBackground, into);
}

void RenderWnd::Save(int index, PF_Message* message)
{
    if (index < 0 || index >= kSaveFormats)
        return;
    if (!message->HasKey("path")) {
        const std::string fileName = SaveFileName(fBaseName.Buffer(), fFrame, kSaveFormatTable[index].extension);
        PF_App::SaveFileDialog(this, AppText("/Windows/Render/SaveAs=Save As"), this, message->fWhat,
                               fileName.c_str(), fDocFolder.Buffer());
        return;
    }
    const PF_String path = message->GetString("path");
    PF_BaseImage image;
    bool ok;
    if (PF_ImageIo::DoesSaveFormatSupportAlpha(path.Buffer()))
        ok = fRenderView->CopyPicture(&image);
    else
        ok = FlattenedPicture(&image);
    PF_Error* error = nullptr;
    // A big frame takes seconds to encode: the window waits behind a progress dialog meanwhile.
    const bool saved = ok && ModalProgressRun::RunWriteBehindDialog(
                                 this, AppText("/Windows/Render/SavingPicture=Saving Picture"), path.Buffer(), [&] {
                                     return PF_ImageIo::SaveImage(path.Buffer(), &image, &error);
                                 }) == PF_ImageIo::kOK;
    if (!saved)
        ReportSaveFailure(path, error);
}

// The file that was there before stays as it was; the user is told so.
void RenderWnd::ReportSaveFailure(const PF_String& path, PF_Error* error)
{
    const std::unique_ptr<PF_Error> owned(error);
    char message[800];
    std::snprintf(message, sizeof message,
                  AppText("/Windows/Render/CouldNotSave=The picture could not be saved as \"%s\"."),
                  PF_Path(path).DisplayName().Buffer());
    PF_SmartAlert::QuickAlert(this, message, 1, owned ? owned->Reason().Buffer() : nullptr,
                              AppText("/Strings/OK=OK"), nullptr);
}

PF_Path RenderWnd::CacheFilePath(const PF_Path& folder, const char* baseName, int frame)
{
    const char* format = AppText("/Windows/Render/CacheBaseName=%s - Frame %d - Render %d");
    for (int k = 1;; ++k) {
        PF_Path path = folder;
        path.Append(CacheFileName(format, baseName, frame, k).c_str());
        if (!ItemExists(path))
            return path;
    }
}

// On the render's worker: encoding a large frame takes seconds, in which the
// window goes on answering. Two previews finishing at once take turns, so
// that each gets a name of its own. A cache folder removed since the window
// opened is made again.
void RenderWnd::CacheRender()
{
    if (fCacheFolder.IsEmpty())
        return;
    if (!IsExistingFolder(fCacheFolder))
        (void)fCacheFolder.CreateDir(false, false);
    if (!IsExistingFolder(fCacheFolder))
        return;
    PF_BaseImage image;
    if (!FlattenedPicture(&image) && !fRenderView->CopyPicture(&image))
        return;
    static std::mutex naming;
    const std::lock_guard<std::mutex> lock(naming);
    const PF_Path path = CacheFilePath(fCacheFolder, fBaseName.Buffer(), fFrame);
    if (PF_ImageIo::SaveImage(path.Buffer(), &image) == PF_ImageIo::kOK)
        fWorkerCacheFile = path;
}

// A close during the render leaves no cached file, even one written while
// the close waited for the worker.
void RenderWnd::DiscardUnfinishedCache()
{
    if (fRenderDone || fWorkerCacheFile.IsEmpty())
        return;
    (void)fWorkerCacheFile.DeleteFile();
    fWorkerCacheFile = PF_Path();
}

void RenderWnd::CopyToClipboard()
{
    PF_BaseImage image;
    if (FlattenedPicture(&image) && sCopyToClipboard)
        sCopyToClipboard(image);
}

void RenderWnd::RevealCache()
{
    PF_App* app = PF_App::gApp;
    PF_Path root = app ? app->UserSupportFilesFolder("") : PF_Path();
    if (!IsExistingFolder(root)) {
        const int answer = PF_DoAlert(
            this, 2,
            AppText("/Windows/Render/UserContentFolderRequiredForRenderCache=The user content folder is required to "
                    "use the render cache."),
            AppText("/Windows/Render/CreateRenderCacheFolder=Would you like to create the render cache folder?"),
            nullptr, AppText("/Strings/Yes=Yes"), AppText("/Strings/No=No"), nullptr);
        if (answer != 0 || !app)
            return;
        PF_Message ask(AppMessage::kAskForContentFolder);
        ask.Set("ask", "");
        app->HandleMessage(&ask);
        root = app->UserSupportFilesFolder("");
        if (!IsExistingFolder(root))
            return;
    }
    const PF_Path folder = RenderCache::Folder();
    if (!sReveal)
        return;
    if (!fLastCacheFile.IsEmpty() && fLastCacheFile.FileExists())
        sReveal(fLastCacheFile.Buffer());
    else
        sReveal(folder.Buffer());
}

// Only for the document that is current in the application's main window.
void RenderWnd::SampleGifColors()
{
    PF_App* app = PF_App::gApp;
    if (!fDoc || !app || !fCurrentDocument || fCurrentDocument() != fDoc)
        return;
    PF_BaseImage flat;
    PF_String text;
    if (FlattenedPicture(&flat) && SampleGifPalette(flat, &text))
        fDoc->Metadata().Set("gifPalette", text.Buffer());
}

// --- The render's progress and end ---

void RenderWnd::ProgressTick()
{
    if (!fRenderDone) {
        if (fRenderView)
            fRenderView->Refresh();
        return;
    }
    if (fProgressTimer) {
        KillTimer(fProgressTimer);
        fProgressTimer = 0;
    }
    fRenderLayer->InitBackground();
    fRenderLayer->Refresh(PF_Rect(0, 0, fRenderLayer->Width() - 1, fRenderLayer->Height() - 1));
    if (!ZavoGlobals::DisableAudioFeedback)
        PF_Beep();
    EndModalIfRunning();
    const bool pictured = !fRenderView->Failed();
    EnableControls(pictured);
    SetTitle(DoneTitle(pictured).Buffer());
    fFinishTimer = SetTimer(0.1f, this, kFinishTick, nullptr);
}

PF_String RenderWnd::DoneTitle(bool pictured) const
{
    if (!pictured)
        return fFullRender ? AppText("/Windows/Render/RenderFailed=Render...failed: the picture is too large")
                           : AppText("/Windows/Render/PreviewFailed=Preview...failed: the picture is too large");
    if (!fFullRender)
        return AppText("/Windows/Render/PreviewDone=Preview...done!");
    if (fLastCacheFile.IsEmpty())
        return AppText("/Windows/Render/RenderDone=Render...done!");
    return PF_String(AppText("/Windows/Render/Rendered=Rendered: ")) + fLastCacheFile.BaseName();
}

void RenderWnd::FinishTick()
{
    if (fFinishTimer) {
        KillTimer(fFinishTimer);
        fFinishTimer = 0;
    }
    EndModalIfRunning();
    fRenderLayer->InitBackground();
    fRenderLayer->Refresh(PF_Rect(0, 0, fRenderLayer->Width() - 1, fRenderLayer->Height() - 1));
}

// Without a picture there is nothing to save, copy or sample; the cache can
// still be shown.
void RenderWnd::EnableControls(bool pictured)
{
    fRenderLayer->fCacheButton->Enable(true);
    fRenderLayer->fGifButton->Enable(pictured);
    fRenderLayer->fSavePopup->Enable(pictured);
}

// The finished window stays open as an ordinary window.
void RenderWnd::EndModalIfRunning()
{
    if (!IsModal())
        return;
    KeepAfterModal();
    EndModal(-1007);
}

// --- Closing ---

// During the render a close stops it and hides the window; the modal run then
// ends and closes it.
bool RenderWnd::CloseOK()
{
    if (fRenderDone && !IsClosing())
        return true;
    Hide();
    fStopped = true;
    if (fRenderView)
        fRenderView->StopRender();
    DiscardUnfinishedCache();
    if (IsModal())
        EndModal(-1007);
    return false;
}

// The owner lets the window go and may be gone by the time it has closed.
void RenderWnd::Close()
{
    fOnClosed = nullptr;
    fStopped = true;
    if (fRenderView)
        fRenderView->StopRender();
    DiscardUnfinishedCache();
    if (IsModal())
        EndModal(-1007);
    else
        CloseWhenIdle();
}

void RenderWnd::OnClose()
{
    if (fRenderView)
        fRenderView->StopRender();
    if (fOnClosed)
        fOnClosed(this);
}
