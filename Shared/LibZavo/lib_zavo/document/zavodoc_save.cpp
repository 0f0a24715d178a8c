// Writing a document: the JSON project text, the bare or compressed file, and
// the legacy text file, each through a temporary file that replaces the target
// only when it is complete.
#include "zavodoc.h"

#include "grouplayer.h"
#include "pf_baseimage.h"
#include "pf_datetime.h"
#include "pf_documentformat.h"
#include "pf_documentwrapper.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_tempfile.h"
#include "zavodocsavefile.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kMimeType = "application/x-vnd.pf_zavodoc";
constexpr const char* kMarkerPose = "__ZavoDoc_Timeline_Markers__";
constexpr int kDocumentTypeProject = 3;
constexpr int kDocumentTypeOrvia = 10;
constexpr int kDocumentTypeOrviaProject = 12;
constexpr int kErrNoPath = -3;
// Save to the document's own path returns this in place of whatever code the legacy writer gave.
constexpr int kErrOwnPathLegacy = -7;

PF_String Now()
{
    return PF_DateTime::asString();
}

// The result of a failed step: the record's code; the record goes to `error`
// when one is wanted, else it is discarded.
int CodeOf(PF_Error* raw, int fallback, PF_Error** error = nullptr)
{
    // Takes ownership of `raw`, which may be null: then `fallback` is the result and `*error`
    // becomes null. The code is read before release() hands the record on, and from there the
    // caller owns it.
    std::unique_ptr<PF_Error> record(raw);
    const int code = record ? record->Code() : fallback;
    if (error)
        *error = record.release();
    return code;
}

// A file its readers refuse would cost the user the document: the save is
// refused instead, before anything is written.
int RefusalOf(const ZavoDoc& doc, bool legacyText, PF_Error** error = nullptr)
{
    // 0 means the save may go on, and `error` is then left untouched. Both full Save methods call
    // this before they create their temporary file.
    const PF_String reason = doc.ReasonAFileWouldNotReopen(legacyText);
    if (reason.IsEmpty())
        return 0;
    return CodeOf(
        PF_Error::errorWithCodeAndReason(ZavoDoc::kErrWouldNotReopen, reason, ZavoDocSaveFile::kErrorDomain),
        ZavoDoc::kErrWouldNotReopen, error);
}

// A preview JPEG for the container, removed when the save is over.
class PreviewFile {
public:
    PreviewFile(ZavoDoc& doc, bool wanted, PF_BaseImage* image)
    {
        PF_Path path = wanted && image && image->HasPixels() ? PF_TempFilename() : PF_Path();
        // Without a temporary name the preview would be ".jpg" of the working
        // folder, written over and then deleted: the document goes without one.
        if (path.IsEmpty())
            return;
        path += ".jpg";
        const int size = ZavoGlobals::DocumentThumbnailSize;
        // The path is kept only after a successful write, so a failed preview makes Path() null
        // and the document is saved without one. The partial file is removed right here because
        // the destructor knows only fPath.
        if (doc.WriteThumbnail(path.Buffer(), image, size, size, 0, 0) == 0)
            fPath = path.Buffer();
        else
            unlink(path.Buffer());
    }
    ~PreviewFile()
    {
        if (!fPath.empty())
            unlink(fPath.c_str());
    }
    // The pointer belongs to this object and must not be used after it is gone.
    const char* Path() const { return fPath.empty() ? nullptr : fPath.c_str(); }

private:
    std::string fPath;
};

// Layer scripts stay quiet while the document is written.
class ScriptSilence {
public:
    // The earlier value is put back, not simply false, so a save started while scripts are already
    // silent leaves them silent. Being a destructor, the reset covers each early return too.
    explicit ScriptSilence(bool& flag) : fFlag(flag), fWas(flag) { fFlag = true; }
    ~ScriptSilence() { fFlag = fWas; }

private:
    bool& fFlag;
    bool fWas;
};

}  // namespace

int ZavoDoc::Save(const char* path, PF_DocumentFormatType format, const char* comment, bool withThumbnail,
                  PF_BaseImage* image, int version, bool pretty, bool)
{
    return Save(path, format, {comment, withThumbnail, image, version, pretty}, nullptr);
}

int ZavoDoc::Save(const char* path, PF_DocumentFormatType format, const SaveOptions& options)
{
    return Save(path, format, options, nullptr);
}

// The other two overloads that take a path end up here. The order matters: refuse first, write to
// the temporary path, replace the target, and only then count the document as saved. 0 means
// success.
int ZavoDoc::Save(const char* path, PF_DocumentFormatType format, const SaveOptions& options, PF_Error** error)
{
    if (!path || !*path)
        return kErrNoPath;
    // The extension of `path`, not `format`, decides between the legacy text and JSON. `format`
    // then settles compression and the project type for JSON.
    if (const int refused = RefusalOf(*this, PF_DocumentFormat::IsLegacyExtension(PF_Path(path).Extension()), error))
        return refused;
    ScriptSilence silence(fSuppressLayerScripts);
    ZavoDocSaveFile target(path);
    int result = 0;
    if (PF_DocumentFormat::IsLegacyExtension(PF_Path(path).Extension())) {
        result = WriteLegacyFile(target.TemporaryPath(), options.comment, options.withThumbnail, options.image,
                                 options.version, error);
        if (result == 0)
            fLegacyVersion = kLegacyVersion;
    } else {
        const int projectType = format == kDocumentTypeOrvia ? kDocumentTypeOrviaProject : kDocumentTypeProject;
        result = WriteJSONFile(target.TemporaryPath(), PF_DocumentFormat::IsCompressedFormat(format), projectType,
                               options.comment, options.withThumbnail, options.image, options.version, options.pretty,
                               error);
        if (result == 0)
            fVersion = kJSONVersion;
    }
    // Returning here skips Replace, so the existing target stays as it was.
    if (result != 0)
        return result;
    PF_Error* replaceError = nullptr;
    if (!target.Replace(&replaceError))
        return CodeOf(replaceError, ZavoDocSaveFile::kErrReplaceFailed, error);
    // Cleared only after the replacement. WriteHeader reads fDirty during the write to choose the
    // modified date, so clearing it earlier would leave an old date on changed work.
    fDirty = false;
    return 0;
}

// Saves to the document's own path. Unlike the overload with a path it returns only a code, no
// error record, and the JSON form is always indented and of the current version.
int ZavoDoc::Save(const char* comment, bool withThumbnail, PF_BaseImage* image, int format, PF_DocumentFormatType,
                  bool)
{
    if (fPath.IsEmpty())
        return kErrNoPath;
    // A compressed `format` wins over a legacy extension here: such a document is written as JSON
    // into its own path.
    const bool legacy =
        PF_DocumentFormat::IsLegacyExtension(fPath.Extension()) && !PF_DocumentFormat::IsCompressedFormat(format);
    if (const int refused = RefusalOf(*this, legacy))
        return refused;
    ScriptSilence silence(fSuppressLayerScripts);
    // The document's own file is replaced like any other target: a failure part-way
    // must not cost the only copy.
    ZavoDocSaveFile target(fPath.Buffer());
    int result = 0;
    if (legacy) {
        result = WriteLegacyFile(target.TemporaryPath(), comment, withThumbnail, image, 0, nullptr);
        if (result != 0)
            result = kErrOwnPathLegacy;
    } else {
        result = WriteJSONFile(target.TemporaryPath(), PF_DocumentFormat::IsCompressedFormat(format),
                               kDocumentTypeProject, comment, withThumbnail, image, 0, true, nullptr);
    }
    if (result != 0)
        return result;
    PF_Error* replaceError = nullptr;
    if (!target.Replace(&replaceError))
        return CodeOf(replaceError, ZavoDocSaveFile::kErrReplaceFailed);
    (legacy ? fLegacyVersion : fVersion) = legacy ? kLegacyVersion : kJSONVersion;
    fDirty = false;
    return 0;
}

// The wrapper makes the container, bare or compressed, and calls back into SaveToWriter for the
// project text. The project file name inside it is fProjectName plus the extension for
// `projectType`.
int ZavoDoc::WriteJSONFile(const char* path, bool compressed, int projectType, const char* comment,
                           bool withThumbnail, PF_BaseImage* image, int version, bool pretty, PF_Error** error)
{
    ZavoDocWriter writer(path, &fPathSources, pretty);
    PF_DocumentWrapper wrapper;
    wrapper.addProjectFilename(
        (fDocInfo.fProjectName + PF_DocumentFormat::FileExtensionForType(projectType, true)).Buffer());
    wrapper.fExtraFilename = fDocInfo.fPreviewName + fDocInfo.fPreviewExt;
    // Has to live until wrapper.save returns, since its destructor deletes the file that Path()
    // names.
    const PreviewFile preview(*this, withThumbnail, image);
    PF_Error* failure = nullptr;
    const bool saved = wrapper.save(path, compressed, preview.Path(), writer, &failure, [&](ZavoDocWriter& w) {
        SaveToWriter(w, comment, withThumbnail, image, version);
        return 0;
    });
    return saved ? 0 : CodeOf(failure, PF_JSONWriter::kErrWriteFailed, error);
}

int ZavoDoc::WriteLegacyFile(const char* path, const char* comment, bool withThumbnail, PF_BaseImage* image,
                             int version, PF_Error** error)
{
    PF_FileStream stream;
    // A failed open returns its code alone; `error` is set only by a failure in Close.
    if (const int code = stream.Open(path, "w+"); code != 0)
        return code;
    SaveToStream(&stream, comment, withThumbnail, image, version);
    PF_Error* failure = nullptr;
    // The outcome of the write is taken from Close, so it is closed explicitly and the file counts
    // as complete only when that succeeds.
    if (!stream.Close(&failure))
        return CodeOf(failure, PF_FileStream::kErrWriteFailed, error);
    return 0;
}

// Writes the whole project as one JSON object. The document is changed on the way, by frame,
// metadata and possibly version, and then put back to its frame and, for an older version, its
// previous state.
void ZavoDoc::SaveToWriter(ZavoDocWriter& writer, const char* comment, bool withThumbnail, PF_BaseImage* image,
                           int version)
{
    // Version 0, or one at or above kJSONVersion, is written as the current version; only 1 up to
    // kJSONVersion - 1 asks for an older one.
    const bool older = version >= 1 && version < kJSONVersion;
    // Writing an older version may convert the document on the way; the preview
    // takes it back right after the write.
    if (older)
        BeginPreviewingChanges(nullptr);
    // Done before the metadata is written below, and before the count that decides whether it gets
    // a key.
    RemoveThumbnailFromMetadata();
    PF_String thumbnail;
    // A writer without a path gets no embedded thumbnail, whatever the flag says.
    if (!writer.fDocPath.IsEmpty() && withThumbnail)
        thumbnail = EncodeThumbnailAsBase64(image);
    // The layers are saved with the document standing at frame 0, and the user's frame is restored
    // after the object is closed.
    const int frame = fFrame;
    SetCurFrame(0, false, kMuteHonoured);

    writer.startObject();
    WriteHeader(writer, comment, older ? version : kJSONVersion);
    WriteProjectData(writer, true);
    if (!thumbnail.IsEmpty())
        writer.writeValue("thumbnail", thumbnail.Buffer());
    WriteStyles(writer);
    WriteLayerComps(writer);
    WriteOnionSkins(writer);
    if (fMetadata.CountKeys() > 0) {
        writer.writeKey("metadata");
        writer.writeItem(fMetadata);
    }
    WriteActionReferences(writer, true);
    WriteAnimatedValues(writer);
    writer.writeKey("layers");
    writer.startArray();
    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->Save(writer, nullptr);
    writer.endArray();
    if (fHasViewState)
        WriteViewState(writer);
    writer.endObject();

    // The count guards Layer(0), which an empty document does not have.
    if (CountLayers() > 0)
        fRoot->Layer(0)->fTimelineMarkers.DeletePose(kMarkerPose);
    SetCurFrame(frame, false, kMuteHonoured);
    // Must match the BeginPreviewingChanges above, so both hang on the same `older` flag. An early
    // return between them would leave the document converted.
    if (older)
        CancelPreview(true);
}

void ZavoDoc::WriteHeader(ZavoDocWriter& w, const char* comment, int version)
{
    w.writeValue("mime_type", kMimeType);
    w.writeValue("version", version);
    w.writeValue("major_version", fMajorVersion);
    w.writeValue("rev_version", fRevVersion);
    // A null comment leaves the key out, while an empty one is written as an empty string.
    if (comment)
        w.writeValue("comment", comment);
    w.writeValue("doc_uuid", fDocUUID.Buffer());
    w.writeValue("created_date", (fCreatedDate.IsEmpty() ? Now() : fCreatedDate).Buffer());
    // An unchanged document keeps the modified date it has, so writing a copy does not make it
    // look newer. A changed one, or one without a date, gets the present time.
    w.writeValue("modified_date", (!fDirty && !fModifiedDate.IsEmpty() ? fModifiedDate : Now()).Buffer());
    if (!fAutosavedFrom.IsEmpty())
        w.writeValue("autosaved_from", fAutosavedFrom.Buffer());
}

void ZavoDoc::WriteOnionSkins(ZavoDocWriter& w)
{
    // With the setting off no onion skin keys are written at all.
    if (!ZavoGlobals::SaveOnionSkins)
        return;
    for (const auto& [key, flag] : OnionFlags())
        w.writeValue(key, *flag);
    // Each slot gets its own numbered key, from onions_frame0 to onions_frame followed by
    // kOnionFrames - 1.
    for (int i = 0; i < kOnionFrames; ++i)
        w.writeValue(("onions_frame" + std::to_string(i)).c_str(), fOnionFrames[i]);
}

// A save stamps every reference with its time: a file edited after it is applied
// again at the next open. An undo snapshot keeps the times as they are.
void ZavoDoc::WriteActionReferences(ZavoDocWriter& w, bool stampNow)
{
    w.writeKey("action_refs");
    w.startArray();
    for (ActionExternalRef& reference : fActionRefs) {
        // Changes the document's own reference, not just the text, which is why the loop takes it
        // by non-const reference.
        if (stampNow)
            reference.fModTime = static_cast<int64_t>(PF_DateTime::currentTime());
        w.startObject();
        w.writeValue("name", reference.fActionName.Buffer());
        // Stored as a double, which holds whole numbers exactly up to 2^53.
        w.writeValue("modified", static_cast<double>(reference.fModTime));
        w.writeKey("path");
        w.writePath(reference.fActionFile);
        w.writeValue("layerID", reference.fLayerUUID.Buffer());
        w.endObject();
    }
    w.endArray();
}

void ZavoDoc::WriteViewState(ZavoDocWriter& w) const
{
    const DocumentViewState& v = fViewState;
    w.writeKey("documentviewstate");
    w.startObject();
    w.writeValue("DocState_viewportSetting", v.fViewportSetting);
    w.writeValue("DocState_gridOn", v.fGridOn);
    w.writeValue("DocState_gridStyle", v.fGridStyle);
    w.writeValue("DocState_gridSize", v.fGridSize);
    w.writeValue("DocState_gridSnappingOn", v.fGridSnappingOn);
    w.writeValue("DocState_showOutputOnly", v.fShowOutputOnly);
    w.writeValue("DocState_showVideoSafeZones", v.fShowVideoSafeZones);
    w.writeValue("DocState_showRuleOfThirds", v.fShowRuleOfThirds);
    w.writeValue("DocState_viewPortLeftWidthPct", v.fViewPortLeftWidthPct);
    w.writeValue("DocState_viewPortTopWidthPct", v.fViewPortTopWidthPct);
    for (int i = 0; i < kViewports; ++i) {
        // Builds the key of one viewport, such as DocState_zoom0 for the first. It returns a
        // temporary string, so c_str() is used only within the same statement; a stored pointer
        // would dangle.
        const auto key = [i](const char* name) { return std::string(name) + std::to_string(i); };
        w.writeValue(key("DocState_zoom").c_str(), v.fZoom[i]);
        w.writeKey(key("DocState_viewOffset").c_str());
        w.write(v.fViewOffset[i]);
        w.writeValue(key("DocState_rotation").c_str(), v.fRotation[i]);
        w.writeValue(key("DocState_stereo").c_str(), v.fStereo[i]);
        w.writeValue(key("DocState_enableOutsideView").c_str(), v.fEnableOutsideView[i]);
        w.writeValue(key("DocState_outsideViewPitch").c_str(), v.fOutsideViewPitch[i]);
        w.writeValue(key("DocState_outsideViewYaw").c_str(), v.fOutsideViewYaw[i]);
        w.writeValue(key("DocState_outsideViewRadius").c_str(), v.fOutsideViewRadius[i]);
        w.writeKey(key("DocState_outsideViewAttn").c_str());
        w.write(v.fOutsideViewAttn[i]);
    }
    w.writeValue("DocState_playStart", v.fPlayStart);
    w.writeValue("DocState_playEnd", v.fPlayEnd);
    // With no current layer recorded the key is left out rather than written empty.
    if (!v.fCurrentLayer.IsEmpty())
        w.writeValue("DocState_currentLayer", v.fCurrentLayer.Buffer());
    w.endObject();
}
