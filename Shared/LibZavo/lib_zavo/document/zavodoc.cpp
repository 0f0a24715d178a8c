/*
 * Builds, copies, loads from legacy text and tears down a ZavoDoc. The other constructors delegate
 * to the default one, so CommonInitialization gives copies and loaded documents a root group,
 * camera keys and fresh editor state before anything is read or copied into them. Loading checks
 * the header word, counts the layers, then handles one keyword at a time; a failed step leaves its
 * message in the stream and sets fLoadError. Copying takes settings and styles before layers,
 * because cloned shapes are matched to styles by position. The destructor detaches scripts and
 * global pointers before it frees what they point to.
 */
#include "zavodoc.h"

#include "channelrestorepoint.h"
#include "channeltextio.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "legacydocumentstream.h"
#include "m_style.h"
#include "pf_alert.h"
#include "pf_datetime.h"
#include "pf_documentformat.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_iostream.h"
#include "pf_secureaccess.h"
#include "pf_undojsonadapter.h"
#include "workersettings.h"
#include "zavoconsole.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavoscripthost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/zavodoc.cpp";

namespace {

constexpr const char* kHeader = "application/x-vnd.pf_zavodoc";
// Both version limits are inclusive: 56 opens and 57 is refused; from disk, 11 opens and 10 is
// refused.
constexpr int kNewestVersion = 56;
constexpr int kOldestFileVersion = 11;
constexpr int kFirstEscapingVersion = 38;

// Returns false so that readers can fail in one statement.
bool Fail(PF_IoStream* stream, const PF_String& message)
{
    // The first message wins: a caller further out that also fails does not hide the original
    // cause.
    if (stream->fError.IsEmpty())
        stream->fError = message;
    return false;
}

// How many layers the rest of a legacy text holds: its "layer_type" words,
// counted without making a layer. Comments are passed over as the reading
// does; a quoted name holding the word counts too, which only errs on the
// side of the bound.
size_t CountLegacyLayers(PF_IoStream* stream)
{
    // The count runs ahead of the real reading on the same stream, so the position is put back
    // afterwards and the caller goes on right behind the header word.
    const int start = stream->FilePos();
    size_t count = 0;
    char token[256] = "";
    while (stream->ReadString(sizeof token, token) && token[0] != '\0') {
        if (token[0] == '#')
            stream->SkipLine();
        else if (std::strcmp(token, "layer_type") == 0)
            ++count;
    }
    stream->SetFilePos(start);
    return count;
}

}  // namespace

int ZavoDoc::suppressNotifications = 0;

// Defined here rather than in the header, where PF_UndoJSONAdapter and ChannelRestorePoint are
// only declared: a unique_ptr needs the complete type to delete its object.
UndoState::UndoState() = default;
UndoState::~UndoState() = default;
PreviewState::PreviewState() = default;
PreviewState::~PreviewState() = default;

ZavoDoc::ZavoDoc()
{
    // The array has no initializer in the class, so its entries would be indeterminate without
    // this.
    fOnionFrames.fill(kOnionUnset);
    CommonInitialization();
}

ZavoDoc::ZavoDoc(PF_IoStream* stream, bool)
    : ZavoDoc()
{
    LoadFromStream(stream);
    RemoveThumbnailFromMetadata();
}

// Runs once per object, before any settings or layers arrive. The steps depend on order: the root
// group and the camera keys must exist before SetCurFrame evaluates the document at frame 0.
void ZavoDoc::CommonInitialization()
{
    // A copy replaces this new UUID with its source's in CopySettings.
    fDocUUID = ZavoLayer::NewUUID();
    fLoading = fSuppressLayerScripts = fLoadError = false;
    fLegacyVersion = kLegacyVersion;
    fVersion = kJSONVersion;
    fMajorVersion = 1;
    fRevVersion = 0;
    fDirty = fPlaying = false;
    fPlaybackFps = -1.0f;
    fFrame = 0;
    fSaveTime = 0;
    fName = PF_String("Untitled") +
            PF_DocumentFormat::FileExtensionForType(ZavoGlobals::ZavoDocumentFileFormat, true).Buffer();
    fSecureAccess.reset();
    fSelLayer = nullptr;
    fStereoEye = 0;

    fUndoCount = 0;
    fSpareState = std::make_unique<PF_UndoJSONAdapter>();
    fSpareState->fVersion = kJSONVersion;
    fSpareWithoutChildren = fRestoringState = false;
    fPreviewTop = -1;

    fCurView = nullptr;
    fCurViewport = 0;
    fViewportViews.fill(nullptr);
    fOutsideViewEnabled.fill(false);
    fOutsideViewPitch.fill(0.0f);
    fOutsideViewYaw.fill(0.0f);
    fOutsideViewRadius.fill(0.0f);
    fOutsideViewTarget.fill(PF_Vector3());
    ZavoRenderMgr::InitRenderOptions(&fExportSettings.fRenderOptions);

    fGlobalRenderStyle = std::make_unique<ZavoRenderStyle>();
    fRoot = std::make_unique<GroupLayer>();
    fRoot->fDocumentRoot = true;
    fRoot->SetDoc(this);

    fTimelineMarkers.SetValue(kMarkerHiddenFrame, "");
    fTimelineMarkers.DeleteKey(0);
    // Distance and zoom belong together: zoom 2 gives a field of view of (pi/3) / 2, or 30
    // degrees, and at distance 3.732 the half angle of 15 degrees spans 3.732 * tan 15 = 1 scene
    // unit to either side of the centre.
    fCameraTrack.SetValue(0, PF_Vector3(0.0f, 0.0f, kDefaultCameraDistance));
    fCameraZoom.SetValue(0, 2.0f);
    fCameraRoll.SetValue(0, 0.0f);
    fCameraPanTilt.SetValue(0, PF_Vector2(0.0f, 0.0f));
    SetCurFrame(0, false, kMuteHonoured);

    fConvertedOnOpen = false;
    fUserComments = "";
    fUserTags = "";
}

ZavoDoc::ZavoDoc(const ZavoDoc& src, bool withLayers)
    : ZavoDoc()
{
    // Must come before CopyLayers, which pairs the styles of both documents by index.
    CopySettings(src);
    if (withLayers)
        CopyLayers(src);
    // ChooseCurrentLayerAfterCopy stops at once when a current layer is set, so a leftover one
    // would override the source's choice.
    fSelLayer = nullptr;
    fUserComments = src.fUserComments;
    fUserTags = src.fUserTags;
    fPathSources = src.fPathSources;
    fActionRefs = src.fActionRefs;
    fHasViewState = src.fHasViewState;
    fViewState = src.fViewState;
    ChooseCurrentLayerAfterCopy(src);
}

void ZavoDoc::CutScriptsLooseFromMetadata() const
{
    // The acquire load pairs with the release store in MarkHandedToScripts. A document that
    // scripts never received skips the host altogether.
    if (fHandedToScripts.load(std::memory_order_acquire))
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseNestedMessages(fMetadata);
}

void ZavoDoc::RemoveThumbnailFromMetadata()
{
    constexpr const char* kThumbnailKey = "DocumentThumbnail";
    if (fHandedToScripts.load(std::memory_order_acquire))
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            for (int i = 0; i < fMetadata.CountKeys(); ++i)
                if (const PF_Message* nested = fMetadata.MessageAt(i);
                    nested && std::strcmp(fMetadata.GetKeyName(i), kThumbnailKey) == 0) {
                    // Scripts let go while the message still exists, because Remove below destroys
                    // what these pointers refer to. The loop does not stop at the first match, so
                    // every message stored under the key is covered.
                    host->ReleaseObject(nested, sizeof(PF_Message));
                    host->ReleaseNestedMessages(*nested);
                }
    fMetadata.Remove(kThumbnailKey);
}

// Expects a freshly constructed target: styles and comps are appended, not replaced, and the
// metadata is overwritten without cutting scripts loose from it.
void ZavoDoc::CopySettings(const ZavoDoc& src)
{
    fDocUUID = src.fDocUUID;
    fVersion = src.fVersion;
    fMajorVersion = src.fMajorVersion;
    fRevVersion = src.fRevVersion;
    fCreatedDate = src.fCreatedDate;
    fModifiedDate = src.fModifiedDate;

    fWidth = src.fWidth;
    fHeight = src.fHeight;
    fStartFrame = src.fStartFrame;
    fEndFrame = src.fEndFrame;
    fFps = src.fFps;
    fBackCol = src.fBackCol;
    fNoiseGrain = src.fNoiseGrain;
    fPixelation = src.fPixelation;
    fAntialiasing = src.fAntialiasing;
    fAllow3D = src.fAllow3D;
    fDepthSort = src.fDepthSort;
    fDistanceSort = src.fDistanceSort;
    fDepthOfField = src.fDepthOfField;
    fFocusDistance = src.fFocusDistance;
    fFocusRange = src.fFocusRange;
    fFocusBlur = src.fFocusBlur;
    fStereoMode = src.fStereoMode;
    fStereoSeparation = src.fStereoSeparation;
    fExtraSWFFrame = src.fExtraSWFFrame;
    *fGlobalRenderStyle = *src.fGlobalRenderStyle;
    fColorPalette = src.fColorPalette;
    fSoundtrack = src.fSoundtrack;

    // Keeps the source's order, so style i here is the copy of style i there. Each copy gets this
    // document as holder and this document's path, not the source's.
    for (const auto& style : src.fStyles) {
        fStyles.push_back(std::make_unique<M_Style>(*style, fPath.Buffer(), this));
        fStyles.back()->fHolder = this;
    }
    for (const auto& comp : src.fLayerComps)
        fLayerComps.push_back(std::make_unique<LayerComp>(*comp));

    fOnionsEnabled = src.fOnionsEnabled;
    fOnionsFilled = src.fOnionsFilled;
    fOnionsColored = src.fOnionsColored;
    fOnionsRelative = src.fOnionsRelative;
    fOnionsSelLayer = src.fOnionsSelLayer;
    fOnionsBehind = src.fOnionsBehind;
    fOnionFrames = src.fOnionFrames;
    fMetadata = src.fMetadata;
    fCameraTrack = src.fCameraTrack;
    fCameraZoom = src.fCameraZoom;
    fCameraRoll = src.fCameraRoll;
    fCameraPanTilt = src.fCameraPanTilt;
    fTimelineMarkers = src.fTimelineMarkers;
}

// Clones keep their UUIDs; the copy stands at frame 0, where the root group
// evaluates each one as it takes it in. The layers are sorted once they are all
// there: sorting after each one made copies of documents with many top-level
// layers take quadratic time.
void ZavoDoc::CopyLayers(const ZavoDoc& src)
{
    for (int i = 0; i < src.CountLayers(); ++i) {
        // The clone is a raw pointer until AddLayer hands it to the root group; the false argument
        // puts off sorting.
        ZavoLayer* clone = src.fRoot->Layer(i)->Clone();
        clone->SetDoc(this);
        fRoot->AddLayer(clone, false);
        clone->SetParent(nullptr);
    }
    fRoot->FullDepthSort(nullptr);
    FullDepthSort();
    // Waits until every clone is in the tree, since a layer may refer to one that comes after it.
    fRoot->RefUUIDsToPointers(fRoot.get());
    std::unordered_map<const M_Style*, M_Style*> copies;
    for (size_t i = 0; i < src.fStyles.size() && i < fStyles.size(); ++i)
        copies.emplace(src.fStyles[i].get(), fStyles[i].get());
    for (int i = 0; i < CountLayers(); ++i)
        TakeOverStyleLinks(copies, Layer(i));
}

// The copy's current layer is the one with the source's current layer's UUID;
// failing that the last visible top-level layer above the first, else the
// first, which is then made visible.
void ZavoDoc::ChooseCurrentLayerAfterCopy(const ZavoDoc& src)
{
    if (CountLayers() == 0)
        return;
    if (src.fSelLayer)
        fSelLayer = LayerByUUID(src.fSelLayer->UUID());
    if (fSelLayer)
        return;
    // With three layers this tries 2, then 1. Layer 0 is left to the fallback below, which takes
    // it even when hidden.
    for (int i = CountLayers() - 1; i >= 1 && !fSelLayer; --i)
        if (fRoot->Layer(i)->fVisible)
            fSelLayer = fRoot->Layer(i);
    if (!fSelLayer)
        fSelLayer = fRoot->Layer(0);
    // Changes something only for the fallback to layer 0; a layer found by UUID has already
    // returned and keeps its visibility, hidden or not.
    fSelLayer->fVisible = true;
}

ZavoDoc::~ZavoDoc()
{
    for (UndoState& state : fUndoStates)
        state.fState.reset();
    fSpareState.reset();
    for (PreviewState& preview : fPreviews)
        preview.fState.reset();
    // The selected style and the worker settings' templates are plain pointers to styles, so each
    // is cleared before its style is freed.
    while (!fStyles.empty()) {
        if (gSelectedStyle == fStyles.back().get())
            gSelectedStyle = nullptr;
        WorkerSettings::ForgetTemplateStyle(fStyles.back().get());
        fStyles.pop_back();
    }
    fLayerComps.clear();
    // These lists hold unowned layer pointers and are emptied before the layers are deleted below.
    fSortedLayers.clear();
    fSelectedLayers.clear();
    fTimelineLayers.clear();
    if (fHandedToScripts.load(std::memory_order_acquire))
        if (ZavoScriptHost* host = ZavoScriptHost::Installed()) {
            // The host is told while the objects are still alive, as it needs their addresses; the
            // resets at the end must stay after this.
            host->ReleaseObject(this, sizeof(ZavoDoc));
            host->ReleaseObject(fGlobalRenderStyle.get(), sizeof(ZavoRenderStyle));
            host->ReleaseObject(fSecureAccess.get(), sizeof(PF_SecureAccess));
        }
    CutScriptsLooseFromMetadata();
    fSelLayer = nullptr;
    // RemoveLayer hands the layer back, and deleting it is up to this loop. Going from the last to
    // the first keeps the remaining indices valid.
    for (int i = CountLayers() - 1; i >= 0; --i)
        delete fRoot->RemoveLayer(i);
    fRoot.reset();
    fGlobalRenderStyle.reset();
    fSecureAccess.reset();
}

int ZavoDoc::EndFrame()
{
    return fEndFrame > 0 ? fEndFrame : AnimDuration();
}

void ZavoDoc::SetFps(float fps)
{
    // NaN already fails the comparison with 0; the isfinite test is what stops infinity.
    if (std::isfinite(fps) && fps > 0.0f)
        fFps = fps;
}

namespace {

// Spelled out instead of calling isspace, which depends on the locale and is undefined for the
// negative values that bytes from 128 up take where char is signed.
bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text without ASCII white space at either end; bytes from 128 up are text.
PF_String TrimmedAscii(const char* text)
{
    if (!text)
        return PF_String();
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && IsAsciiSpace(*begin))
        ++begin;
    while (end > begin && IsAsciiSpace(end[-1]))
        --end;
    return PF_String(std::string(begin, end).c_str());
}

}  // namespace

void ZavoDoc::SetUserComments(const char* text)
{
    fUserComments = TrimmedAscii(text);
    // The pair goes first so that "a, b,c" becomes "a b c"; replacing single commas first would
    // leave two blanks after "a".
    fUserComments.ReplaceString(", ", " ");
    fUserComments.ReplaceChar(',', ' ');
}

void ZavoDoc::SetUserTags(const char* tags)
{
    fUserTags = TrimmedAscii(tags);
}

void ZavoDoc::SetDirty()
{
    fDirty = true;
    fModTime = PF_DateTime::currentTime();
}

bool ZavoDoc::Load(const char* path, PF_String* error)
{
    LegacyDocumentStream stream;
    if (stream.Open(path, "rb") != 0) {
        fLoadError = true;
        if (error)
            *error = PF_String("Cannot open ") + path;
        return false;
    }
    // Set before reading, so the path is in place while the content loads; it also stays when the
    // reading fails. A file that cannot be opened leaves the old path.
    SetPath(path);
    LoadFromStream(&stream);
    if (fLoadError) {
        if (error)
            *error = stream.fError;
        return false;
    }
    fRoot->UpdateExternalDependencies(true);
    return true;
}

int ZavoDoc::CountLayers() const
{
    return fRoot->CountLayers();
}

ZavoLayer* ZavoDoc::Layer(int i) const
{
    if (i < 0 || i >= CountLayers()) {
        ZavoConsole::PrintError("ZavoDoc:Layer - out of range");
        return nullptr;
    }
    return fRoot->Layer(i);
}

void ZavoDoc::AddLayer(ZavoLayer* layer)
{
    fRoot->AddLayer(layer, true);
    // Top-level layers have a null parent instead of the root group. Setting it after the root has
    // taken the layer makes it the value that stays.
    layer->SetParent(nullptr);
}

void ZavoDoc::LoadFromStream(PF_IoStream* stream)
{
    // Marks the version as unknown until a "version" word is read.
    fLegacyVersion = -1;
    char token[256] = "";
    if (!stream->ReadString(sizeof token, token) || std::strcmp(token, kHeader) != 0) {
        // Fail returns false, so the negation records the message and sets fLoadError to true in
        // one step.
        fLoadError = !Fail(stream, PF_String("Bad file header: ") + token);
        return;
    }
    // Checked before any layer is built, so an oversized document costs only a scan of its text.
    // Exactly kMaxLayers still passes.
    if (const size_t layers = CountLegacyLayers(stream); layers > ZavoDocLimits::kMaxLayers) {
        fLoadError = !Fail(stream, PF_String::StringWithFormat(
                                       "The document has %zu layers, more than the %zu a document may hold.", layers,
                                       ZavoDocLimits::kMaxLayers));
        return;
    }
    bool versionSeen = false;
    int selected = -1;
    // An empty word ends the document just as the end of the stream does.
    while (stream->ReadString(sizeof token, token) && token[0] != '\0') {
        bool ok = true;
        if (token[0] == '#') {
            // Turns on escapes for the quoted text that follows; ReadVersion turns them off again
            // for versions too old to have them.
            if (std::strcmp(token, "#escaped_quotes") == 0)
                stream->fEscapes = true;
            stream->SkipLine();
        } else if (std::strcmp(token, "version") == 0 && !versionSeen) {
            ok = ReadVersion(stream, &versionSeen);
        } else if (std::strcmp(token, "layer_type") == 0) {
            ok = ReadLayer(stream);
        } else {
            ok = ReadLegacyDocumentValue(stream, token, &selected);
        }
        if (!ok) {
            // Layers and values read up to this point stay in the document; callers must go by
            // fLoadError.
            fLoadError = true;
            return;
        }
    }
    fLoadError = !FinishLegacyLoad(stream, selected);
}

bool ZavoDoc::ReadVersion(PF_IoStream* stream, bool* seen)
{
    *seen = true;
    if (!stream->ReadInt(&fLegacyVersion))
        return CHANNEL_READ_ERROR(stream);
    if (fLegacyVersion > kNewestVersion)
        return Fail(stream, PF_AlertString("/Zavo/Document/FileIsTooNew=This file is from a newer version of Zavo, "
                                           "and cannot be opened by this version."));
    // Version 37 drops the escapes even if the marker came before it, while 38 keeps whatever the
    // marker set.
    if (fLegacyVersion < kFirstEscapingVersion)
        stream->fEscapes = false;
    // Only files on disk are held to the oldest version; other streams may carry lower numbers.
    if (fLegacyVersion < kOldestFileVersion && stream->IsDiskFile())
        return Fail(stream, "This file is from a very old version of Zavo, and is not supported by this version.");
    // Passes the version on to whatever reads from this stream next, such as the layers.
    stream->fVersion = fLegacyVersion;
    return true;
}

bool ZavoDoc::ReadLayer(PF_IoStream* stream)
{
    int type = 0;
    if (!stream->ReadInt(&type))
        return CHANNEL_READ_ERROR(stream);
    // Held by a unique_ptr so that a layer whose reading fails is freed; only a completely read
    // one is released to the root group.
    std::unique_ptr<ZavoLayer> layer(ZavoLayer::CreateLayer(type));
    layer->SetDoc(this);
    if (!layer->Load(stream))
        return false;
    fRoot->AddLayer(layer.release());
    return true;
}
