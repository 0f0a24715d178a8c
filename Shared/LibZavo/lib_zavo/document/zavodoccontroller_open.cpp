// Opening a document on a worker thread while the main thread keeps the
// interface alive, and the interactive open of the document window.
#include "zavodoccontroller.h"

#include "grouplayer.h"
#include "imagelayer.h"
#include "imagelayeralerts.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_error.h"
#include "pf_imagecache.h"
#include "zavodoc.h"
#include "zavodoccontrollerhost.h"
#include "zavoglobals.h"

#include <cstring>
#include <exception>
#include <set>
#include <vector>

namespace {

constexpr const char* kLoadErrorDomain = "ZavoDocError";
constexpr int kErrNewerVersion = -19;
constexpr int kErrLoadThrew = -1;
enum NewerVersionAnswer { kContinue = 0, kCheckForUpdates = 1, kCancel = 2 };

// The application-wide settings the loaders consult, set for the one open in
// progress and reset when it ends, whichever way it ends. Photoshop alerts that
// the user turned off come back with each document opened, and stay on after.
class LoaderSettings {
public:
    explicit LoaderSettings(const PF_Path& path)
    {
        ZavoGlobals::AllowMissingMediaAlerts = true;
        ImageLayerAlerts::gAllowPSDAlerts = true;
        ZavoGlobals::DocumentSearchPath = path.Parent();
        ZavoGlobals::ForgetSearchPaths();
    }
    ~LoaderSettings()
    {
        ZavoGlobals::AllowMissingMediaAlerts = false;
        ZavoGlobals::DocumentSearchPath = PF_Path();
        ZavoGlobals::ForgetSearchPaths();
    }
    LoaderSettings(const LoaderSettings&) = delete;
    LoaderSettings& operator=(const LoaderSettings&) = delete;
};

bool IsNewerVersionFailure(const ZavoDoc& doc, const PF_Error* error)
{
    return doc.fLoadError && error && error->Code() == kErrNewerVersion &&
           std::strcmp(error->Domain().Buffer(), kLoadErrorDomain) == 0;
}

bool SwitchedOn(const ZavoLayer* layer)
{
    for (; layer; layer = layer->Parent())
        if (!layer->IsVisible())
            return false;
    return true;
}

// The pictures the canvas shows, decoded while the worker still has the
// document, so that its first draw finds them ready.
void DecodeShownPictures(ZavoDoc& doc)
{
    std::vector<ZavoLayer*> images;
    doc.GatherImageLayers(images, nullptr);
    for (ZavoLayer* layer : images)
        if (SwitchedOn(layer))
            static_cast<ImageLayer*>(layer)->LoadMedia(&doc);
}

// Then those of the layers switched off, or inside a group switched off, so
// that showing one later decodes nothing on the main thread. The cache lets
// go of no picture a layer holds: past its limit the rest decode when first
// shown, there.
void DecodeHiddenPictures(ZavoDoc& doc)
{
    std::vector<ZavoLayer*> images;
    doc.GatherImageLayers(images, nullptr);
    for (ZavoLayer* layer : images)
        if (!SwitchedOn(layer) && PF_ImageCache::Instance()->Bytes() < PF_ImageCache::kByteLimit)
            static_cast<ImageLayer*>(layer)->LoadMedia(&doc);
}

// The styles the shapes below `group` draw with, their own and the document's
// that they take on: of the layers switched on only, or of every layer.
void GatherStyles(GroupLayer& group, bool shownOnly, std::set<M_Style*>& styles)
{
    for (int i = 0; i < group.CountLayers(); ++i) {
        ZavoLayer* layer = group.Layer(i);
        if (shownOnly && !layer->IsVisible())
            continue;
        if (layer->IsGroupType())
            GatherStyles(static_cast<GroupLayer&>(*layer), shownOnly, styles);
        if (layer->LayerType() != LT_VECTOR)
            continue;
        const M_Mesh& mesh = *static_cast<MeshLayer*>(layer)->Mesh();
        for (int s = 0; s < mesh.CountShapes(); ++s) {
            M_Shape* shape = mesh.Shape(s);
            for (M_Style* style : {&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2})
                if (style)
                    styles.insert(style);
        }
    }
}

// The pictures of the effects the canvas draws on the shapes, of the shown
// layers only or of all, decoded beside the image layers'; effects only a
// render draws decode there. Once the picture cache is past its limit the rest
// wait for their first draw: a picture held here could not be let go. An
// effect decoded already is not decoded again.
void DecodeTextures(ZavoDoc& doc, bool shownOnly)
{
    std::set<M_Style*> styles;
    GatherStyles(*doc.Root(), shownOnly, styles);
    for (M_Style* style : styles)
        for (M_ShapeStyle* effect : {style->fFillStyle, style->fFillStyle2, style->fLineStyle})
            if (effect && effect->CanDisplayOnCanvas() && PF_ImageCache::Instance()->Bytes() < PF_ImageCache::kByteLimit)
                effect->DecodeMedia();
}

}  // namespace

ZavoDocController::OpenResult ZavoDocController::openDocumentAsync(const PF_Path& path, bool tolerateNewer,
                                                                   const Idle& idle)
{
    // The worker gets its own copy of the sources, taken before it starts.
    const ZavoDocPathResolver sources = fPathResolver;
    OpenResult result;
    RunOnWorker(
        [&result, &sources, path, tolerateNewer] {
            auto doc = std::make_unique<ZavoDoc>();
            doc->fPathSources.fSources.insert(sources.fSources.begin(), sources.fSources.end());
            PF_Error* raw = nullptr;
            const bool loaded = doc->Load(path.Buffer(), true, tolerateNewer, &raw);
            std::unique_ptr<PF_Error> error(raw);
            if (loaded) {
                DecodeShownPictures(*doc);
                DecodeTextures(*doc, true);
                DecodeHiddenPictures(*doc);
                DecodeTextures(*doc, false);
            } else {
                result.fError = std::move(error);
            }
            result.fDoc = std::move(doc);
        },
        idle);
    return result;
}

ZavoDoc* ZavoDocController::openDocumentInternal(const PF_Path& path, PF_Wnd* parent, bool* checkForUpdates,
                                                 PF_Error** error)
{
    ZavoDocControllerHost& host = Host();
    OpenResult result;
    bool wantsUpdates = false;
    {
        const LoaderSettings settings(path);
        if (parent) {
            const PF_String message = host.Text("/Windows/Main/Opening=Opening: ") + path.Name();
            host.BeginProgress(parent, host.Text("/Windows/Main/OpeningDocument=Opening document").Buffer(),
                               message.Buffer());
        }
        const Idle idle = parent ? ProgressIdle() : Idle([] {});
        try {
            result = openDocumentAsync(path, false, idle);
            if (IsNewerVersionFailure(*result.fDoc, result.fError.get())) {
                result.fError.reset();
                PF_AlertInfo question;
                question.fKind = 1;
                question.fMessage = host.Text("/Windows/Main/NewerVersion=File version is newer.");
                question.fExplanation = host.Text(
                    "/Windows/Main/NewerVersion2=This file is from a newer version of Zavo. It may use features that "
                    "are not available in this version. This could cause it to animate or render differently than "
                    "in the version where it was created. Would you like to continue, or check for an updated "
                    "version of Zavo?");
                question.fButton1 = host.Text("/Strings/Continue=Continue");
                question.fButton2 = host.Text("/Menus/Help/CheckForUpdates=Check For Updates...");
                question.fButton3 = host.Text("/Strings/Cancel=Cancel");
                question.fButtonCount = 3;
                question.fCancelButton = kCancel;  // Escape checks for no update
                const int answer = host.Alert(parent, question);
                if (answer == kContinue) {
                    result.fDoc.reset();
                    result = openDocumentAsync(path, true, idle);
                } else if (answer == kCheckForUpdates) {
                    wantsUpdates = true;
                }
            }
        } catch (const std::exception& thrown) {
            // A load that threw (memory ran out) leaves no document to hand back.
            result.fDoc.reset();
            result.fError.reset(PF_Error::errorWithCodeAndReason(kErrLoadThrew, PF_String(thrown.what()),
                                                                 kLoadErrorDomain));
        }
        if (parent)
            host.EndProgress();
    }
    if (checkForUpdates)
        *checkForUpdates = wantsUpdates;
    if (result.fDoc) {
        fDocuments.push_back(result.fDoc.get());
    } else {
        PF_AlertInfo alert;
        alert.fKind = 1;
        alert.fMessage = host.Text("/Windows/Main/CantOpenFile1=Could not open file.");
        alert.fExplanation = path + PF_String("\n\n") + host.Text("/Windows/Main/CantOpenFile2=Error details:");
        alert.fDetail = result.fError ? result.fError->Reason() : PF_String();
        alert.fButton1 = host.Text("/Strings/OK=OK");
        host.Alert(parent, alert);
    }
    if (error)
        *error = result.fError.release();
    return result.fDoc.release();
}
