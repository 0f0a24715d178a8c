// ZavoWnd: the roads of files that are not documents: a movie or an image
// becomes a new document around it, a script file runs on a new document.
#include "zavownd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "pf_documentformat.h"
#include "pf_imagecache.h"
#include "pf_message.h"
#include "pf_moviereader.h"
#include "pf_regularfile.h"
#include "scriptmanager.h"
#include "scriptwatch.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr float kScriptRunDelay = 2.0f;
constexpr const char* kPhotoshopType = "image/x-photoshop";

// A movie whose reader knows nothing of its frames.
constexpr int kUnknownMovieSide = 32;
constexpr float kUnknownMovieFps = 30.0f;

void OpenAlert(PF_Wnd* window, const char* message, const char* explanation)
{
    PF_DoAlert(window, 1, AppText(message), AppText(explanation), nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
}

// A frame larger than a document may have could be saved but never read
// again: a larger picture or movie gets a frame of its proportions within the
// limit. A rate out of range gets the rate of a movie that names none.
void FitFrameInLimits(int* width, int* height, float* fps)
{
    const int64_t longer = std::max(*width, *height);
    if (longer > ZavoDocLimits::kLargestFrameSide) {
        const auto fitted = [longer](int side) {
            return static_cast<int>(std::max<int64_t>(1, int64_t{side} * ZavoDocLimits::kLargestFrameSide / longer));
        };
        *width = fitted(*width);
        *height = fitted(*height);
    }
    if (!ZavoDocLimits::FpsFits(*fps))
        *fps = kUnknownMovieFps;
}

// The project settings of a document made around a picture or a movie.
void ApplyMediaProjectSettings(ZavoDoc* doc, int width, int height, float fps, int endFrame)
{
    FitFrameInLimits(&width, &height, &fps);
    doc->SetShape(width, height);
    doc->SetFps(fps);
    doc->SetStartFrame(1);
    doc->SetEndFrame(endFrame);
    doc->SetBackCol(ZavoGlobals::ProjBackCol);
    ZavoWnd::ApplyProjectRendering(doc);
}

void AddFirstLayer(ZavoDoc* doc, ZavoLayer* layer, const char* name)
{
    layer->SetDoc(doc);
    doc->Root()->AddLayer(layer, true);
    doc->DepthSort();
    layer->SetCurFrame(doc->CurrentFrame(), false, kMuteHonoured);
    layer->SetName(name);
    layer->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
}

// The soft shadow and shading a picture layer starts with.
void ApplyLayerDefaults(ZavoDoc* doc, ZavoLayer* layer)
{
    layer->fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer->fShadingBlur.SetValue(0, 1.0f / 15.0f);
    doc->SetSelLayer(layer, false, true);
}

ImageLayer* AddSourceLayer(ZavoDoc* doc, const PF_Path& path, const AudioLayer::Decoder& decodeSound = nullptr)
{
    auto* layer = new ImageLayer();
    layer->SetDoc(doc);
    doc->Root()->AddLayer(layer, true);
    doc->DepthSort();
    layer->SetCurFrame(doc->CurrentFrame(), false, kMuteHonoured);
    layer->SetSourceImage(path.Buffer(), decodeSound);
    layer->SetName(path.Name().Buffer());
    layer->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
    return layer;
}

}  // namespace

ZavoDoc* ZavoWnd::NewBlankDocument()
{
    auto* doc = new ZavoDoc();
    doc->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    fActivityWatch.Start();
    return doc;
}

// The name a document made from a picture or movie takes.
static void NameMediaDocument(ZavoWnd& window, ZavoDoc* doc, const PF_Path& path, bool asTemplate)
{
    doc->SetPath("");
    if (asTemplate) {
        doc->SetName(window.UntitledDocumentName().Buffer());
        return;
    }
    PF_String name = path.BaseName();
    name += PF_DocumentFormat::FileExtensionForType(ZavoGlobals::ZavoDocumentFileFormat, true);
    doc->SetName(name.Buffer());
}

void ZavoWnd::OpenMovieFile(const PF_Path& path, bool asTemplate)
{
    PF_MovieReader reader;
    reader.fHardwareAcceleration = ZavoGlobals::MediaHardwareAccelerationEnabled;
    if (!reader.Open(path.Buffer())) {
        OpenAlert(this, "/Windows/Main/UnreadableMovie1=Could not open file.",
                  "/Windows/Main/UnreadableMovie2=This movie file couldn't be opened.");
        return;
    }
    std::unique_ptr<ZavoDoc> doc(NewBlankDocument());
    const bool known = reader.FrameWidth() > 0 && reader.FrameHeight() > 0;
    const float fps = known ? reader.FrameRate() : kUnknownMovieFps;
    ApplyMediaProjectSettings(doc.get(), known ? reader.FrameWidth() : kUnknownMovieSide,
                              known ? reader.FrameHeight() : kUnknownMovieSide, fps,
                              known ? std::max(1, reader.FrameCount()) : 1);
    reader.Close();
    // The movie's sound decodes as an imported sound does; a cancelled decode opens nothing.
    bool soundCancelled = false;
    ImageLayer* layer = AddSourceLayer(doc.get(), path, [this, &soundCancelled](const char* file, bool reversed) {
        auto sound = DecodeSound(file, reversed);
        soundCancelled = !sound;
        return sound;
    });
    if (soundCancelled)
        return;
    ApplyLayerDefaults(doc.get(), layer);
    NameMediaDocument(*this, doc.get(), path, asTemplate);
    ZavoDoc* opened = doc.release();
    AddDocument(opened);
    if (fMainLayer)
        fMainLayer->ActivateToolByName("PF_VideoTracking");
    BeginWatchingDocumentPaths(opened);
}

// The picture decodes once, on a worker behind a progress window, into the
// picture cache, where the layer made around it finds it.
void ZavoWnd::OpenImageFile(const PF_Path& path, const char* argument, bool asTemplate)
{
    PF_CachedImage image;
    const auto decode = [&] { return PF_ImageCache::Instance()->LoadImage(path.Buffer(), &image, 0, true, nullptr); };
    if (RunBehindModalProgress(AppText("/Windows/Main/OpeningPicture=Opening picture"), path.Buffer(), decode) != 0) {
        OpenAlert(this, "/Windows/Main/UnreadableImage1=Could not open file.",
                  "/Windows/Main/UnreadableImage2=This image file couldn't be opened.");
        return;
    }
    std::unique_ptr<ZavoDoc> doc(NewBlankDocument());
    ZavoGlobals::HoldProjectFrame();
    // A picture without pixels leaves the project's frame: a frame of no size
    // could not be read again either.
    const bool hasPixels = image.fPixels != nullptr && image.fWidth > 0 && image.fHeight > 0;
    ApplyMediaProjectSettings(doc.get(), hasPixels ? image.fWidth : ZavoGlobals::ProjWidth,
                              hasPixels ? image.fHeight : ZavoGlobals::ProjHeight, ZavoGlobals::ProjFPS,
                              ZavoGlobals::ProjEnd);
    const bool photoshop = path.Type() == kPhotoshopType;
    ZavoLayer* layer = nullptr;
    if (photoshop) {
        auto* mesh = new MeshLayer();
        AddFirstLayer(doc.get(), mesh, "Layer 1");
        const float height = static_cast<float>(doc->Height());
        mesh->fNoiseAmp = 6.0f / height;
        mesh->fNoiseScale = 48.0f / height;
        layer = mesh;
    } else {
        layer = AddSourceLayer(doc.get(), path);
    }
    ApplyLayerDefaults(doc.get(), layer);
    NameMediaDocument(*this, doc.get(), path, asTemplate);
    ZavoDoc* opened = doc.release();
    AddDocument(opened);
    if (photoshop) {
        PF_Message import(MainCommand::kImportImage);
        import.Set("path", argument);
        HandleMessage(&import);
        // A close asked for while the layers were read is done once they are in.
        if (!IsOpenDocument(opened))
            return;
    }
    BeginWatchingDocumentPaths(opened);
}

// A script file runs on a new document two seconds later, once the user has
// said whether it may use every library. Files opened together each wait for
// their own document; the newest gets its two seconds.
void ZavoWnd::OpenScriptFile(const PF_Path& path)
{
    AskToTrustScriptFile(path.Buffer());
    // Files handed over during the question may have filled the window.
    const int before = DocumentCount();
    OnFileNew();
    if (DocumentCount() == before)
        return;
    fOpenedScripts.emplace_back(fDoc, path.Buffer());
    if (fLuaScriptTimer)
        KillTimer(fLuaScriptTimer);
    fLuaScriptTimer = SetTimer(kScriptRunDelay, this, MainCommand::kRunOpenedScript, nullptr);
}

// Each file runs at most once, on its own document's current viewport: while
// another document is in front it waits, and so it does while another
// script's call lets the loop run (its dialog, its progress window), which
// would refuse the file's call.
void ZavoWnd::RunOpenedScript()
{
    if (ScriptWatch::Watching())
        return;
    const auto waiting = std::find_if(fOpenedScripts.begin(), fOpenedScripts.end(),
                                      [this](const auto& script) { return fDoc && script.first == fDoc; });
    if (waiting == fOpenedScripts.end())
        return;
    const std::string path = waiting->second;
    ForgetOpenedScripts(fDoc);
    auto* scripts = dynamic_cast<ScriptManager*>(ZavoScriptHost::Installed());
    // The file may have gone, or a pipe taken its place, in the two seconds:
    // that is said in the console as a script that fails is.
    FILE* file = PF_RegularFile::OpenForReading(path.c_str());
    if (!file) {
        PF_Lua::PrintError(("cannot open " + path).c_str());
        return;
    }
    std::fclose(file);
    // The function an earlier opened file left among the globals is not this
    // file's: a file without its own calls nothing.
    if (scripts)
        scripts->ForgetGlobal("ZavoScript");
    if (scripts && scripts->DoFile(path.c_str()) == 0 && scripts->AliasGlobalFunction("ZavoScript", "ZavoScript"))
        scripts->CallLayerFunction("ZavoScript", fDoc, fDoc->SelLayer(), fMainLayer ? fMainLayer->fCurView : nullptr);
}

// The document's file is forgotten; the timer stops once none waits.
void ZavoWnd::ForgetOpenedScripts(const ZavoDoc* doc)
{
    std::erase_if(fOpenedScripts, [doc](const auto& script) { return script.first == doc; });
    if (fOpenedScripts.empty() && fLuaScriptTimer) {
        KillTimer(fLuaScriptTimer);
        fLuaScriptTimer = 0;
    }
}
