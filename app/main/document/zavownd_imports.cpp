// ZavoWnd: the File menu's imports: General Import, document objects, media,
// vector drawings, 3D models and actions.
#include "zavownd.h"

#include "apptext.h"
#include "filecommandservices.h"
#include "genericprogress.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "mainlayer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_beep.h"
#include "pf_cachedimage.h"
#include "pf_datetime.h"
#include "pf_error.h"
#include "pf_documentformat.h"
#include "pf_filestream.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_progressdialog.h"
#include "textobj.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavoview.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kMoviePatterns = "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";
constexpr const char* kAudioPatterns = "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma";

PF_String ImagePatterns()
{
    return PF_ImageIo::_ReadFormatList + ";*.tif;*.tiff;*.exr;*.psd";
}

// "path" as a list (the keys of the nested message, in order) or one path.
std::vector<std::string> PathsOf(PF_Message* message, bool* wasList = nullptr)
{
    std::vector<std::string> paths;
    PF_Message* list = message->GetMessage("path");
    if (wasList)
        *wasList = list != nullptr;
    if (list) {
        for (int i = 0; i < list->CountKeys(); ++i)
            paths.emplace_back(list->GetKeyName(i));
    } else {
        paths.emplace_back(message->GetString("path").Buffer());
    }
    return paths;
}

void PostNotice(int what)
{
    PF_NotificationCenter::DefaultCenter()->PostNotification(what);
}

// The panels that follow the document through this notice take a notice
// without one as "no document".
void PostDocumentChanged(ZavoDoc* doc)
{
    PF_Message notice(AppNotice::kDocumentChanged);
    notice.SetPtr("ZavoDoc", doc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

// The text after the last "." of the file name, as it is written.
std::string WrittenExtension(const PF_Path& path)
{
    const std::string name = path.Name().Buffer();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool IsImage(const std::string& path)
{
    return PF_Path(path.c_str()).Supertype() == "image";
}

// An animated GIF is a picture by its type, yet the movie panel offers it and
// its layer plays it as a movie.
bool IsMovie(const std::string& path)
{
    const PF_Path file(path.c_str());
    return file.Supertype() == "video" || file.Type() == "image/gif";
}

// Puts a new layer after the current one, in the current layer's group, or
// at the start of the document's top level when there is none.
void InsertAfterCurrent(ZavoDoc* doc, ZavoLayer* layer, ZavoLayer* current)
{
    if (current && current->Parent()) {
        current->Parent()->InsertLayer(layer, current, true, true);
        return;
    }
    layer->SetDoc(doc);
    doc->Root()->InsertLayer(layer, current, true, true);
    layer->SetParent(nullptr);
    doc->FullDepthSort();
}

// A document past its layer bound would not save: a file that would take it
// there adds no layer.
bool HasRoomBeside(const ZavoDoc& doc, const ZavoLayer* current)
{
    return doc.HasRoomForLayers(1, 1, current ? ZavoDoc::LevelOf(*current) : 1);
}

// An import of several files stops once another document has come forward,
// or its own has closed, while one of them asked something: the rest were for
// the first. No document yet means the first file makes one.
bool StillImportingInto(const ZavoDoc* target, const ZavoDoc* front)
{
    return !target || front == target;
}

}  // namespace

// --- Routing ---

int ZavoWnd::ImportCommandFor(const char* file)
{
    const PF_Path path(file);
    const std::string extension = WrittenExtension(path);
    const PF_String supertype = path.Supertype();
    const PF_String type = path.Type();
    if (extension == "ai" || extension == "eps")
        return MainCommand::kImportIllustratorFile;
    if (extension == "svg")
        return MainCommand::kImportSVGFile;
    if (supertype == "image")
        return MainCommand::kImportImage;
    if (supertype == "video")
        return MainCommand::kImportMovie;
    if (supertype == "audio")
        return MainCommand::kImportAudioFile;
    if (type == "application/x-vnd.pf_zavodoc")
        return MainCommand::kImportZavoObject;
    if (extension == "obj" || extension == "kx3" || extension == "kxz" || extension == "off")
        return MainCommand::kImport3DModel;
    if (type == "application/x-vnd.pf_zavostyledoc")
        return MainCommand::kImportZavoStyles;
    if (extension == PF_DocumentFormat::FileExtensionForType(6, false).Buffer())
        return MainCommand::kImportActions;
    return 0;
}

PF_String ZavoWnd::GeneralImportPatterns()
{
    PF_String patterns = ImagePatterns();
    patterns += PF_String(";") + kMoviePatterns + ";" + kAudioPatterns;
    for (const char* pattern : {"*.zavo", "*.zavoproj", "*.orvia", "*.orviaproj", "*.orva", "*.dorv", "*.glintreel",
                                "*.zavobrush", "*.zavostyle", "*.orviastyle"})
        patterns += PF_String(";") + pattern;
    patterns += ";*.obj;*.kx3;*.kxz;*.ai;*.eps;*.svg";
    return patterns;
}

// However many files, layers and questions an import takes, one Undo takes it back.
bool ZavoWnd::HandleImportCommand(PF_Message* message)
{
    const ZavoDoc::UndoGesture gesture;
    switch (message->fWhat) {
    case MainCommand::kImportAny:
        GeneralImport(message);
        return true;
    case MainCommand::kImportZavoObject:
        ImportDocumentObjects(message);
        return true;
    case MainCommand::kImportImage:
    case MainCommand::kImportImageSequence:
    case MainCommand::kImportMovie:
    case MainCommand::kImportTracingImage:
    case MainCommand::kImportAudioFile:
        ImportMedia(message);
        return true;
    case MainCommand::kImportSVGFile:
    case MainCommand::kImportIllustratorFile:
    case MainCommand::kImportEPSFile:
        ImportVectorFiles(message);
        return true;
    case MainCommand::kImport3DModel:
    case MainCommand::kImportKarvexScene:
        Import3DModels(message);
        return true;
    case MainCommand::kImportActions:
        ImportActionDocuments(message);
        return true;
    default:
        return false;
    }
}

void ZavoWnd::EnsureLayersPanel()
{
    if (fLayerWnd)
        return;
    PF_Message open(MainCommand::kWindowLayers);
    HandleMessage(&open);
}

namespace {

// Files are imported on this thread, one at a time, since an import makes layers
// and may ask questions. With more than one, a modal bar counts them off and its
// Cancel ends the import before the next file; the files imported stay.
class ImportCountDialog {
public:
    ImportCountDialog(PF_Wnd* owner, int files)
    {
        if (files < 2)
            return;
        fDialog = new PF_ProgressDialog(AppText("/Windows/Main/Import=Import"), owner);
        fDialog->fCancellable = true;
        fDialog->fDeterminate = true;
        fDialog->fMaximum = files;
        fDialog->StartModal();
    }
    ~ImportCountDialog()
    {
        if (fDialog)
            fDialog->EndModal();  // its window goes, and the dialog with it
    }
    ImportCountDialog(const ImportCountDialog&) = delete;
    ImportCountDialog& operator=(const ImportCountDialog&) = delete;

    // False once Cancel was pressed: `path` and the files after it stay out.
    bool Next(const char* path)
    {
        if (!fDialog)
            return true;
        fDialog->SetWindowMessageWithPath(AppText("/Windows/Main/Importing=Importing: "), path);
        fDialog->SetProgressValue(fDone++);
        fDialog->Pump();
        return !fDialog->Cancelled();
    }

private:
    PF_ProgressDialog* fDialog = nullptr;
    int fDone = 0;
};

}  // namespace

void ZavoWnd::ChooseFilesToImport(const char* title, int what, const char* patterns, bool multiple)
{
    ++fOpensHeld;
    PF_App::OpenFileDialog(this, title, this, what, patterns, nullptr, nullptr, multiple);
    --fOpensHeld;
    OpenDeferredFiles();
}

// Each file goes, in order, to the import of its kind; files that share one
// import are marked as one of many, so a PSD answer may apply to them all.
// The layers panel opens only once files were chosen: an action file needs it.
void ZavoWnd::GeneralImport(PF_Message* message)
{
    if (!message->HasKey("path")) {
        ChooseFilesToImport(AppText("/Windows/Main/Import=Import"), message->fWhat, GeneralImportPatterns().Buffer(),
                            true);
        return;
    }
    EnsureLayersPanel();
    const std::vector<std::string> paths = PathsOf(message);
    std::map<int, int> perCommand;
    for (const std::string& path : paths)
        ++perCommand[ImportCommandFor(path.c_str())];
    const int routed = static_cast<int>(paths.size()) - perCommand[0];
    ImportCountDialog progress(this, routed);
    PF_Message import(0);
    const ZavoDoc* target = fDoc;
    for (const std::string& path : paths) {
        const int command = ImportCommandFor(path.c_str());
        if (command == 0)
            continue;
        if (!progress.Next(path.c_str()) || !StillImportingInto(target, fDoc))
            break;
        import.fWhat = 0;
        import.Remove("oneofmany");
        import.fWhat = command;
        import.Set("path", path.c_str());
        if (perCommand[command] > 1)
            import.Set("oneofmany", true);
        HandleMessage(&import);
        if (!target)
            target = fDoc;  // the first import may have made the document
    }
    fPSDImportMethod = 0;
}

void ZavoWnd::ImportDocumentObjects(PF_Message* message)
{
    EnsureLayersPanel();
    if (!message->HasKey("path")) {
        ChooseFilesToImport(AppText("/Windows/Main/Import=Import"), MainCommand::kImportZavoObject,
                            "*.orva;*.orvia;*.orviaproj;*.zavo;*.zavoproj;*.zavobrush", true);
        return;
    }
    const ZavoDoc* target = fDoc;
    for (const std::string& path : PathsOf(message)) {
        if (!StillImportingInto(target, fDoc))
            break;
        InsertLayerOptions options;
        options.path = path.c_str();
        // A "mode" that is no number leaves the dialog to ask.
        message->Get("mode", &options.mode);
        FileServices().InsertLayers(this, options);
        if (!target)
            target = fDoc;  // the first insert may have made the document
    }
    PostDocumentChanged(fDoc);
    PostDeferredQuit();  // asked for while a file's layers decoded
}

// --- Media ---

void ZavoWnd::ImportMedia(PF_Message* message)
{
    const int what = message->fWhat;
    if (!fDoc)
        return;
    EnsureLayersPanel();
    if (what == MainCommand::kImportImageSequence) {
        FileServices().ImportImageSequence(this);
        return;
    }
    if (!message->HasKey("path")) {
        const PF_String images = ImagePatterns();
        const char* title = what == MainCommand::kImportImage   ? "/Windows/Main/SelectImage=Select Image"
                            : what == MainCommand::kImportMovie ? "/Windows/Main/SelectMovie=Select Movie"
                            : what == MainCommand::kImportTracingImage
                                ? "/Windows/Main/SelectTracingImage=Select Tracing Image"
                                : "/Windows/Main/SelectAudioFile=Select Audio File";
        const char* patterns = what == MainCommand::kImportMovie
                                   ? kMoviePatterns
                                   : (what == MainCommand::kImportAudioFile ? kAudioPatterns : images.Buffer());
        ChooseFilesToImport(AppText(title), what, patterns, what != MainCommand::kImportTracingImage);
        return;
    }
    bool wasList = false;
    const std::vector<std::string> paths = PathsOf(message, &wasList);
    fDoc->PrepUndo(nullptr, nullptr, false);
    const ZavoDoc* target = fDoc;
    switch (what) {
    case MainCommand::kImportImage: {
        const bool applyToAll = (wasList && paths.size() >= 2) || message->GetBool("oneofmany");
        for (const std::string& path : paths) {
            if (!StillImportingInto(target, fDoc))
                break;
            if (IsImage(path) && fLayerWnd)
                FileServices().NewImageLayer(this, path.c_str(), applyToAll ? &fPSDImportMethod : nullptr);
        }
        if (wasList)
            fPSDImportMethod = 0;
        break;
    }
    case MainCommand::kImportMovie:
        for (const std::string& path : paths) {
            if (!StillImportingInto(target, fDoc))
                break;
            if (IsMovie(path) && fLayerWnd)
                FileServices().NewImageLayer(this, path.c_str(), nullptr);
        }
        break;
    case MainCommand::kImportTracingImage:
        if (!paths.empty() && IsImage(paths.front()) && fMainLayer && fMainLayer->fCurView)
            ShowTracingImage(paths.front().c_str());
        break;
    default:
        for (const std::string& path : paths) {
            if (!StillImportingInto(target, fDoc))
                break;
            if (fLayerWnd)
                FileServices().NewAudioLayer(this, path.c_str());
        }
        break;
    }
    PostDocumentChanged(fDoc);
    // Files handed over while a sound decoded open once the layers are in.
    OpenDeferredFiles();
}

// A long sound takes seconds to decode: the window goes on meanwhile.
std::unique_ptr<PF_AudioExtractor> ZavoWnd::DecodeSound(const char* path, bool reversed)
{
    std::atomic<bool> cancel{false};
    std::unique_ptr<PF_AudioExtractor> sound;
    RunBehindModalProgress(
        AppText("/Windows/Main/ImportingSound=Importing sound"), path,
        [&] {
            sound = std::make_unique<PF_AudioExtractor>(path, reversed, &cancel);
            return 0;
        },
        &cancel);
    if (cancel.load())
        sound.reset();
    return sound;
}

// So does a large picture.
std::unique_ptr<PF_CachedImage> ZavoWnd::DecodePicture(const ImageLayer& layer, const char* path)
{
    if (!layer.ReadsSharedPicture(path))
        return nullptr;
    // The worker reads copies: the layer and the caller's text may go meanwhile.
    const ImageLayer::SharedPictureRead read = layer.SharedPictureReading();
    const std::string file = path;
    std::unique_ptr<PF_CachedImage> picture;
    RunBehindModalProgress(AppText("/Windows/Main/ImportingPicture=Importing picture"), file.c_str(), [&] {
        picture = ImageLayer::DecodeSharedPicture(file.c_str(), read);
        return 0;
    });
    return picture;
}

bool ZavoWnd::DecodePictures(const ImageLayer& layer, const std::vector<PF_String>& paths,
                             std::vector<std::unique_ptr<PF_CachedImage>>* pictures)
{
    if (paths.empty())
        return true;
    std::atomic<bool> cancel{false};
    std::vector<std::string> shared;
    for (const PF_String& path : paths)
        if (layer.ReadsSharedPicture(path.Buffer()))
            shared.emplace_back(path.Buffer());
    const ImageLayer::SharedPictureRead read = layer.SharedPictureReading();
    RunBehindModalProgress(
        AppText("/Windows/Main/ImportingPicture=Importing picture"), paths.front().Buffer(),
        [&] {
            for (const std::string& path : shared) {
                if (cancel.load() || PF_ImageCache::Instance()->Bytes() >= PF_ImageCache::kByteLimit)
                    break;
                if (auto picture = ImageLayer::DecodeSharedPicture(path.c_str(), read))
                    pictures->push_back(std::move(picture));
            }
            return 0;
        },
        &cancel);
    if (cancel.load())
        pictures->clear();
    return !cancel.load();
}

void ZavoWnd::ReadDocumentBehindProgress(const char* path, const std::function<void()>& read)
{
    RunBehindModalProgress(AppText("/Windows/Main/OpeningDocument=Opening document"), path, [&read] {
        read();
        return 0;
    });
}

// So does a large tracing picture; the view shows it once it is read.
void ZavoWnd::ShowTracingImage(const char* path)
{
    std::unique_ptr<ImageLayer> read = ReadTracingImage(path);
    if (fMainLayer && fMainLayer->fCurView)
        fMainLayer->fCurView->TakeTracingImage(path, std::move(read));
}

std::unique_ptr<ImageLayer> ZavoWnd::ReadTracingImage(const char* path)
{
    std::unique_ptr<ImageLayer> read;
    ZavoDoc* doc = fDoc;
    RunBehindModalProgress(AppText("/Windows/Main/ImportingPicture=Importing picture"), path, [&] {
        read = ZavoView::ReadTracingImage(doc, path);
        return 0;
    });
    return read;
}

std::vector<std::unique_ptr<PF_CachedImage>> ZavoWnd::DecodePhotoshopLayers(const char* path,
                                                                             const std::vector<PF_String>& identifiers)
{
    std::vector<std::unique_ptr<PF_CachedImage>> pictures;
    RunBehindModalProgress(AppText("/Windows/Main/ImportingPicture=Importing picture"), path, [&] {
        for (const PF_String& text : identifiers) {
            if (PF_ImageCache::Instance()->Bytes() >= PF_ImageCache::kByteLimit)
                break;
            PF_String identifier = text;  // the loader refreshes its copy
            const PF_String key = PF_String(path) + "*" + text.Buffer() + "*";
            auto picture = std::make_unique<PF_CachedImage>();
            if (PF_ImageCache::Instance()->LoadImage(key.Buffer(), picture.get(), 0, true, &identifier) == 0)
                pictures.push_back(std::move(picture));
        }
        return 0;
    });
    return pictures;
}

// --- Vector drawings ---

// The drawing centred on the origin with its larger side 2 units long; its
// outlines widened as the drawing was scaled. A drawing without extent is
// left its size, so a drawing on one spot divides by nothing. The box
// starts empty: a drawing lying wholly beyond a million units is boxed by its
// own points too. Halves are taken before they are added, as sums and spans
// near the top of the float range would overflow, and a span too small to
// divide by is left unscaled. A width widened past what the import takes
// stops there, as a drawing of almost no size would widen it to infinity.
void ZavoWnd::NormaliseVectorImport(M_Mesh& mesh, float docHeight)
{
    constexpr float kHuge = std::numeric_limits<float>::max();
    float minX = kHuge, minY = kHuge, maxX = -kHuge, maxY = -kHuge;
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        const PF_Vector2 p = mesh.Point(i)->fPos;
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (minX > maxX)
        return;  // no point to box
    const float halfWidth = maxX / 2.0f - minX / 2.0f, halfHeight = maxY / 2.0f - minY / 2.0f;
    const PF_Vector2 centre(minX / 2.0f + maxX / 2.0f, minY / 2.0f + maxY / 2.0f);
    const float halfExtent = std::max(halfWidth, halfHeight);
    const bool scaled = halfExtent > 0.0f && std::isfinite(1.0f / halfExtent);
    const float scale = scaled ? 1.0f / halfExtent : 1.0f;
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        M_Point* point = mesh.Point(i);
        point->fSelected = false;
        point->fPos = (point->fPos - centre) * scale;
        point->fAnimPos.SetValue(0, point->fPos);
    }
    // Widths are shares of the frame height, read as docHeight of the
    // drawing's own units: they grow as the drawing did, by its larger side,
    // so that every outline keeps its share of the drawing.
    const float widthFactor = docHeight / 2.0f / halfExtent;
    if (!scaled || !std::isfinite(widthFactor))
        return;
    for (int i = 0; i < mesh.CountShapes(); ++i) {
        M_Shape* shape = mesh.Shape(i);
        if (shape->fHasOutline)
            shape->fMyStyle.fLineWidth = std::clamp(shape->fMyStyle.fLineWidth * widthFactor,
                                                    -TextObj::kMaxImportCoordinate, TextObj::kMaxImportCoordinate);
    }
}

void ZavoWnd::ImportVectorFiles(PF_Message* message)
{
    const int what = message->fWhat;
    if (!fDoc)
        return;
    EnsureLayersPanel();
    if (!message->HasKey("path")) {
        const char* patterns = what == MainCommand::kImportSVGFile
                                   ? "*.svg;*.xml"
                                   : (what == MainCommand::kImportIllustratorFile ? "*.ai" : "*.eps");
        ChooseFilesToImport(AppText("/Windows/Main/Import=Import"),
                            what == MainCommand::kImportSVGFile ? MainCommand::kImportSVGFile
                                                                : MainCommand::kImportIllustratorFile,
                            patterns, true);
        return;
    }
    fDoc->PrepUndo(nullptr, nullptr, false);
    const ZavoDoc* target = fDoc;
    for (const std::string& path : PathsOf(message)) {
        if (!StillImportingInto(target, fDoc))
            break;
        ShowImportProgress();
        if (what == MainCommand::kImportSVGFile)
            ImportSVGFile(path.c_str());
        else
            ImportIllustratorFile(path.c_str());
        if (!StillImportingInto(target, fDoc))
            break;
        fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    }
    PF_Message panels(AppMessage::kRefreshPanels);
    HandleMessage(&panels);
    PF_Message layer(AppMessage::kCurrentLayerChanged);
    HandleMessage(&layer);
    PostDocumentChanged(fDoc);
}

// The import blocks the loop: its progress draws and shows itself.
void ZavoWnd::ShowImportProgress()
{
    auto* progress = new GenericProgress(AppText("/Windows/Main/ImportVectorFile=Import Vector File"), this);
    if (fMainLayer)
        fMainLayer->Refresh(PF_Rect(0, 0, fMainLayer->Width() - 1, fMainLayer->Height() - 1));
    AddLayer(progress, false, false, false);
    Redraw(ContentBounds());
}

void ZavoWnd::ShowLockedFileAlert()
{
    PF_DoAlert(this, 1, AppText("/Windows/Main/LockedFile1=Could not open file."),
               AppText("/Windows/Main/LockedFile2=Does another application have it locked?"), nullptr,
               AppText("/Strings/OK=OK"), nullptr, nullptr);
}

// The document's import passes over a file it cannot open in silence; a
// missing file, a folder or a pipe is said as the SVG import says it. The
// drawing comes in as a new layer: a document at its layer bound takes none.
// Every way out ends the progress once, before any alert: a second end would
// take an older progress off the window.
void ZavoWnd::ImportIllustratorFile(const char* path)
{
    PF_FileStream stream;
    if (stream.Open(path, "rb") != 0) {
        GenericProgressProc(true, 0.0f);
        ShowLockedFileAlert();
        return;
    }
    stream.Close();
    if (!HasRoomBeside(*fDoc, fDoc->SelLayer())) {
        GenericProgressProc(true, 0.0f);
        PF_Beep();
        return;
    }
    fDoc->ImportIllustrator(path, true, nullptr, false, ZavoGlobals::AutoScaleVectorImport, GenericProgressProc,
                            false);
}

// The progress goes as soon as the file is read: what the user is told
// afterwards shows over the window alone.
void ZavoWnd::ImportSVGFile(const char* path)
{
    PF_FileStream stream;
    if (stream.Open(path, "rb") != 0) {
        GenericProgressProc(true, 0.0f);
        ShowLockedFileAlert();
        return;
    }
    const int height = std::max(1, fDoc->Height());
    auto layer = std::make_unique<MeshLayer>();
    layer->fNoiseAmp = 6.0f / static_cast<float>(height);
    layer->fNoiseScale = 48.0f / static_cast<float>(height);
    layer->SetName(PF_Path(path).Name().Buffer());
    TextObj builder(layer->Mesh(), 0, 1.0f);
    PF_Error* rawError = nullptr;
    const bool read = builder.ImportSVG(stream, height, GenericProgressProc, &rawError);
    GenericProgressProc(true, 1.0f);
    const std::unique_ptr<PF_Error> error(rawError);
    if (!read) {
        PF_DoAlert(this, 1, AppText("/Windows/Main/LockedFile1=Could not open file."),
                   error ? error->Reason().Buffer() : nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    if (layer->Mesh()->CountPoints() == 0)
        return;
    if (!HasRoomBeside(*fDoc, fDoc->SelLayer())) {
        PF_Beep();
        return;
    }
    if (ZavoGlobals::AutoScaleVectorImport)
        NormaliseVectorImport(*layer->Mesh(), static_cast<float>(height));
    ZavoLayer* added = layer.release();
    InsertAfterCurrent(fDoc, added, fDoc->SelLayer());
    added->SetQualityFlags(added->QualityFlags() & ~2);
    fDoc->SetSelLayer(added, false, true);
    if (ZavoGlobals::AutoCenterNewLayers)
        fDoc->SelLayer()->AlignWithCamera(fDoc->CurrentFrame(), fDoc, true);
    fDoc->SetDirty();
}

// --- 3D models ---

void ZavoWnd::Import3DModels(PF_Message* message)
{
    if (!fDoc)
        return;
    EnsureLayersPanel();
    if (!message->HasKey("path")) {
        ChooseFilesToImport(AppText("/Windows/Main/Import=Import"), MainCommand::kImport3DModel,
                            "*.obj;*.kx3;*.kxz;*.off", true);
        return;
    }
    fDoc->PrepUndo(nullptr, nullptr, false);
    const ZavoDoc* target = fDoc;
    for (const std::string& path : PathsOf(message)) {
        if (!StillImportingInto(target, fDoc))
            break;
        const PF_String extension = PF_Path(path.c_str()).Extension();
        // No 3D figure application exists here to read its scenes.
        if (extension == "kx3" || extension == "kxz") {
            PF_Message missing(MainCommand::kKarvexImportFailed);
            HandleMessage(&missing);
            continue;
        }
        std::unique_ptr<Mesh3DLayer> layer = ReadModel(path.c_str());
        if (!layer || !StillImportingInto(target, fDoc))
            break;  // a cancel ends the import, the models read before it stay
        // A file that gave no points adds no layer, so it is no media to watch.
        if (layer->Mesh()->CountPoints() == 0)
            continue;
        ZavoLayer* current = fDoc->SelLayer();
        if (!HasRoomBeside(*fDoc, current)) {
            PF_Beep();
            break;
        }
        layer->SetDoc(fDoc);
        fDoc->MediaPathChanged("", path.c_str());
        layer->f3DOptions.fShadingMode = 1;
        layer->SetName(PF_Path(path.c_str()).Name().Buffer());
        ZavoLayer* added = layer.release();
        InsertAfterCurrent(fDoc, added, current);
        fDoc->SetSelLayer(added, false, true);
        added->SetCurFrame(0, false, kMuteHonoured);
        added->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
        if (ZavoGlobals::AutoCenterNewLayers)
            added->AlignWithCamera(fDoc->CurrentFrame(), fDoc, false);
        fDoc->SetDirty();
        fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    }
    PF_Message panels(AppMessage::kRefreshPanels);
    HandleMessage(&panels);
    PF_Message layer(AppMessage::kCurrentLayerChanged);
    HandleMessage(&layer);
    PostNotice(ZavoMessageId::kDocumentEdited);
    OpenDeferredFiles();  // handed over, or a quit asked for, while a model was read
}

// A big model takes seconds to read: the window waits behind a progress
// dialog meanwhile. The layer has no document while it is read, so that the
// worker posts nothing. A file that cannot be read (missing, a folder, a
// pipe, too big) is said as the other imports say it, once the progress is
// gone; its layer comes back without points.
std::unique_ptr<Mesh3DLayer> ZavoWnd::ReadModel(const char* path)
{
    auto layer = std::make_unique<Mesh3DLayer>();
    std::atomic<bool> cancel{false};
    bool read = true;
    RunBehindModalProgress(
        AppText("/Windows/Main/Importing3DModel=Importing 3D model"), path,
        [&] {
            read = layer->SetSourceMesh(path, false, &cancel);
            return 0;
        },
        &cancel);
    if (cancel.load())
        return nullptr;
    if (!read)
        ShowLockedFileAlert();
    return layer;
}

// --- Actions ---

void ZavoWnd::ImportActionDocuments(PF_Message* message)
{
    EnsureLayersPanel();
    if (!fActionWnd) {
        PF_Message open(MainCommand::kWindowDockingActions);
        HandleMessage(&open);
    }
    FileServices().ImportActions(this, message);
}
