// Opening a document file: legacy text by extension, everything else through the
// container wrapper and the JSON reader.
#include "zavodoc.h"

#include "grouplayer.h"
#include "layercomp.h"
#include "legacydocumentstream.h"
#include "pf_documentformat.h"
#include "pf_documentwrapper.h"
#include "pf_error.h"
#include "pf_siblingtemporaryfile_p.h"
#include "pf_ziparchive.h"
#include "zavodoclimits.h"
#include "zavodocreader.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

constexpr const char* kMimeType = "application/x-vnd.pf_zavodoc";
constexpr const char* kErrorDomain = "ZavoDocError";
constexpr int kErrRead = -1;
constexpr int kErrLegacyRead = -5;
constexpr int kErrNewerVersion = -19;
constexpr int kReadableMajorVersion = 1;
constexpr int kDocumentTypeProject = 3;
constexpr int kDocumentTypeOrviaProject = 12;

// The model has no string tables of its own: a key's text is its default, the part after "=".
PF_String Text(const char* key)
{
    const char* equals = std::strchr(key, '=');
    return PF_String(equals ? equals + 1 : key);
}

void SetError(PF_Error** error, int code, const PF_String& reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason, kErrorDomain);
}

// The record of a failure the JSON reading threw; rethrown inside a catch.
void RecordReadFailure(PF_Error** error)
{
    try {
        throw;
    } catch (const PF_DocumentReader::BadHeader& e) {
        SetError(error, kErrRead, Text("/Zavo/Document/BadHeader=Bad Header: ") + e.fKey);
    } catch (const PF_DocumentReader::MissingParameter& e) {
        SetError(error, kErrRead, Text("/Zavo/Document/MissingParameter=Missing Parameter: ") + e.fKey);
    } catch (const PF_DocumentReader::TypeMismatch& e) {
        SetError(error, kErrRead,
                 Text("/Zavo/Document/TypeMismatch=Type mismatch: got ") + e.fFound +
                     Text("/Zavo/Document/TypeMismatchExpected= expected ") + e.fExpected);
    } catch (const PF_DocumentReader::BadValue& e) {
        SetError(error, kErrRead, Text("/Zavo/Document/BadValue=Bad value of ") + e.fKey + ": " + e.fReason);
    } catch (const ZavoDoc::InvalidDocument& e) {
        SetError(error, kErrRead,
                 Text("/Zavo/Document/InvalidDocument=The document is not a valid Zavo document.") + " " + e.fText);
    } catch (const ZavoDoc::MajorVersionMismatch&) {
        SetError(error, kErrRead,
                 Text("/Zavo/Document/MajorVersionMismatch=The version of the file is newer than the application can read."));
    } catch (const ZavoDoc::VersionMismatch&) {
        SetError(error, kErrNewerVersion,
                 Text("/Zavo/Document/VersionMismatch=The version of the file is newer and may load or render properly."));
    } catch (...) {
        SetError(error, kErrRead, Text("/Zavo/Document/UnknownError=Unknown error"));
    }
}

PF_String LowerCaseExtension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash ? slash : path, '.');
    PF_String extension;
    for (const char* c = dot ? dot + 1 : ""; *c; ++c)
        extension += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    return extension;
}

double FileModificationTime(const char* path)
{
    struct stat status{};
    return stat(path, &status) == 0 ? static_cast<double>(status.st_mtime) : 0.0;
}

}  // namespace

bool ZavoDoc::Load(const char* path, bool legacyFlag, bool tolerateNewer, PF_Error** error)
{
    // Saves killed beside the document left their temporaries: they go now.
    PFi_SiblingTemporaryFile::RemoveAbandoned(path);
    PF_ZipArchive::removeAbandonedTemporaries(path);
    fLoading = true;
    if (PF_DocumentFormat::IsLegacyExtension(LowerCaseExtension(path)))
        LoadLegacyFile(path, legacyFlag, error);
    else
        LoadJSONFile(path, tolerateNewer, error);
    fLoading = false;
    return !fLoadError;
}

void ZavoDoc::LoadLegacyFile(const char* path, bool removeThumbnail, PF_Error** error)
{
    LegacyDocumentStream stream;
    if (const int code = stream.Open(path, "rb"); code != 0) {
        fLoadError = true;
        SetError(error, code, Text("/Zavo/Document/OpenFailed=Failed to open file"));
        return;
    }
    LoadFromStream(&stream);
    if (removeThumbnail)
        RemoveThumbnailFromMetadata();
    if (fLoadError)
        SetError(error, kErrLegacyRead, stream.fError);
}

void ZavoDoc::LoadJSONFile(const char* path, bool tolerateNewer, PF_Error** error)
{
    PF_DocumentWrapper wrapper;
    ZavoDocReader reader;
    if (!ParseJSONFile(path, wrapper, reader, error)) {
        fLoadError = true;
        return;
    }
    try {
        Load(reader, tolerateNewer);
    } catch (...) {
        fLoadError = true;
        RecordReadFailure(error);
        return;
    }
    // The references now point elsewhere than the file says, as when a
    // missing file is found in a search folder.
    if (reader.foundFileBesideDocument())
        SetDirty();
}

bool ZavoDoc::ParseJSONFile(const char* path, PF_DocumentWrapper& wrapper, ZavoDocReader& reader, PF_Error** error)
{
    const PF_String base = fDocInfo.fProjectName;
    wrapper.addProjectFilename((base + PF_DocumentFormat::FileExtensionForType(kDocumentTypeProject, true)).Buffer());
    wrapper.addProjectFilename(
        (base + PF_DocumentFormat::FileExtensionForType(kDocumentTypeOrviaProject, true)).Buffer());
    if (!wrapper.load(path, error))
        return false;
    reader.fDocPath = PF_Path(path);
    reader.fResolver = fPathSources;
    return reader.load(reinterpret_cast<const char*>(wrapper.data()), static_cast<size_t>(wrapper.size()), error);
}

bool ZavoDoc::LoadStyles(const char* path, bool tolerateNewer, PF_Error** error)
{
    if (PF_DocumentFormat::IsLegacyExtension(LowerCaseExtension(path))) {
        SetError(error, kErrRead,
                 Text("/Zavo/Document/NoStylesOfLegacyDocument=The styles of a legacy document are only read with "
                      "the whole document."));
        return false;
    }
    PF_DocumentWrapper wrapper;
    ZavoDocReader reader;
    if (!ParseJSONFile(path, wrapper, reader, error))
        return false;
    try {
        ReadHeader(reader, tolerateNewer);
        ReadStyles(reader);
    } catch (...) {
        RecordReadFailure(error);
        return false;
    }
    return true;
}

void ZavoDoc::Load(ZavoDocReader& reader, bool tolerateNewer)
{
    ReadHeader(reader, tolerateNewer);
    ReadProjectData(reader, true);
    if (!HasValidFrame())
        throw InvalidDocument{Text("/Zavo/Document/InvalidFrame=The frame size or frame rate is out of range.")};
    ReadStyles(reader);
    ReadLayerComps(reader);
    ReadOnionSkins(reader);
    reader.readValue("metadata", fMetadata, false);
    ReadAnimatedValues(reader);
    ReadLayers(reader);
    ReadActionReferences(reader);
    ReadViewState(reader);
    if (CountLayers() == 0)
        throw InvalidDocument{Text("/Zavo/Document/NoLayersFound=No layers were found.")};
    int selected = -1;
    reader.readValue("selected_layer", selected, false);
    // The layer that was current when the view state was saved, as it was.
    ZavoLayer* kept = fHasViewState && !fViewState.fCurrentLayer.IsEmpty()
                          ? LayerByUUID(fViewState.fCurrentLayer.Buffer())
                          : nullptr;
    if (kept && kept != fRoot.get())
        fSelLayer = kept;
    else
        ChooseCurrentLayer(selected);
    if (fStereoSeparation > 0.0f && fStereoMode == 0)
        fStereoMode = 1;
    RelinkStyles(nullptr, false, false);
    CleanAndSortLayerComps();
    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->RelinkLayerReferences(nullptr);
    std::vector<ZavoLayer*> layers;
    fRoot->GetAllLayers(layers);
    for (ZavoLayer* layer : layers)
        layer->DropFollowingLoop();
    RemoveThumbnailFromMetadata();
    PF_String saveTime;
    fSaveTime = fMetadata.Get("save_time", &saveTime) ? std::atoi(saveTime.Buffer()) : 0;
}

void ZavoDoc::ReadHeader(ZavoDocReader& reader, bool tolerateNewer)
{
    PF_String mimeType;
    if (!reader.readValue("mime_type", mimeType, false) || mimeType != kMimeType)
        throw PF_DocumentReader::BadHeader{PF_String("mime_type")};
    fMajorVersion = kReadableMajorVersion;
    if (reader.readValue("major_version", fMajorVersion, false) && fMajorVersion != kReadableMajorVersion)
        throw MajorVersionMismatch{{fMajorVersion, kReadableMajorVersion}};
    fRevVersion = 0;
    reader.readValue("rev_version", fRevVersion, false);
    if (!reader.readValue("version", fVersion, false))
        throw PF_DocumentReader::BadHeader{PF_String("version")};
    if (fVersion > kJSONVersion && !tolerateNewer)
        throw VersionMismatch{fVersion, kJSONVersion};
    reader.fVersion = fVersion;
    reader.fRevision = fRevVersion;
    reader.readValue("doc_uuid", fDocUUID, false);
    reader.readValue("created_date", fCreatedDate, false);
    reader.readValue("modified_date", fModifiedDate, false);
    PF_String autosavedFrom;
    if (reader.readValue("autosaved_from", autosavedFrom, false))
        fAutosavedFrom = PF_Path(autosavedFrom.Buffer());
}

void ZavoDoc::ReadOnionSkins(const ZavoDocReader& reader)
{
    if (!ZavoGlobals::SaveOnionSkins) {
        fOnionsEnabled = false;
        fOnionsFilled = fOnionsColored = fOnionsRelative = fOnionsSelLayer = fOnionsBehind = true;
        fOnionFrames.fill(kOnionUnset);
        return;
    }
    for (const auto& [key, flag] : OnionFlags())
        reader.readValue(key, *flag, false);
    // A frame below the unset mark names no frame: its slot is read as free.
    for (int i = 0; i < kOnionFrames; ++i) {
        reader.readValue(("onions_frame" + std::to_string(i)).c_str(), fOnionFrames[i], false);
        fOnionFrames[i] = std::max(fOnionFrames[i], kOnionUnset);
    }
}

std::array<std::pair<const char*, bool*>, 6> ZavoDoc::OnionFlags()
{
    return {{{"onions_enabled", &fOnionsEnabled},
             {"onions_sellayer", &fOnionsSelLayer},
             {"onions_filled", &fOnionsFilled},
             {"onions_colored", &fOnionsColored},
             {"onions_relative", &fOnionsRelative},
             {"onions_behind", &fOnionsBehind}}};
}

// The drawing order is built once after the last layer, not once per layer.
void ZavoDoc::ReadLayers(const ZavoDocReader& reader)
{
    const ZavoDocReader::TreeShape shape = reader.measureNestedArrays("layers");
    if (shape.count > ZavoDocLimits::kMaxLayers)
        throw InvalidDocument{PF_String::StringWithFormat(
            Text("/Zavo/Document/TooManyLayers=The document has %zu layers, more than the %zu a document may hold.")
                .Buffer(),
            shape.count, ZavoDocLimits::kMaxLayers)};
    if (fLevelsAbove + shape.depth > ZavoDocLimits::kMaxLayerDepth)
        throw InvalidDocument{PF_String::StringWithFormat(
            Text("/Zavo/Document/LayersTooDeep=The document nests its layers %zu levels deep, more than the %zu "
                 "a document may nest.")
                .Buffer(),
            fLevelsAbove + shape.depth, ZavoDocLimits::kMaxLayerDepth)};
    reader.readArray("layers", false, [&](unsigned) {
        reader.readObject(true, [&] {
            PF_String type;
            if (!reader.readValue("type", type, false))
                return;
            std::unique_ptr<ZavoLayer> layer(ZavoLayerFactory::createObject(type.Buffer()));
            if (!layer)
                return;
            layer->SetDoc(this);
            if (!layer->Load(reader))
                return;
            ZavoLayer* added = layer.release();
            fRoot->AddLayer(added, false);
            added->SetParent(nullptr);
            added->SetCurFrame(fFrame, false, kMuteHonoured);
        });
    });
    fRoot->FullDepthSort(nullptr);
    fRoot->DepthSort(this);
    FullDepthSort();
}

void ZavoDoc::ReadActionReferences(const ZavoDocReader& reader)
{
    ReadActionReferenceList(reader);
    // An action file edited since the document was saved is applied again.
    for (size_t i = 0; i < fActionRefs.size(); ++i) {
        const ActionExternalRef reference = fActionRefs[i];
        if (FileModificationTime(reference.fActionFile.Buffer()) > static_cast<double>(reference.fModTime))
            ActionModifiedAtPath(reference);
    }
}

void ZavoDoc::ReadActionReferenceList(const ZavoDocReader& reader)
{
    reader.readArray("action_refs", false, [&](unsigned) {
        reader.readObject(true, [&] {
            PF_String name;
            PF_String layerID;
            PF_Path path;
            double modified = 0.0;
            reader.readValue("name", name, false);
            reader.readValue("modified", modified, false);
            reader.readPath("path", path, false, false);
            reader.readValue("layerID", layerID, false);
            if (fRoot->LayerByUUID(layerID.Buffer(), true))
                AddActionReference(path.Buffer(), name.Buffer(), layerID.Buffer(), modified);
        });
    });
}

void ZavoDoc::ReadViewState(const ZavoDocReader& reader)
{
    fHasViewState = false;
    DocumentViewState& v = fViewState;
    fHasViewState = reader.readObject("documentviewstate", false, [&] {
        reader.readValue("DocState_viewportSetting", v.fViewportSetting, false);
        reader.readValue("DocState_gridOn", v.fGridOn, false);
        reader.readValue("DocState_gridStyle", v.fGridStyle, false);
        reader.readValue("DocState_gridSize", v.fGridSize, false);
        reader.readValue("DocState_gridSnappingOn", v.fGridSnappingOn, false);
        reader.readValue("DocState_showOutputOnly", v.fShowOutputOnly, false);
        reader.readValue("DocState_showVideoSafeZones", v.fShowVideoSafeZones, false);
        reader.readValue("DocState_viewPortLeftWidthPct", v.fViewPortLeftWidthPct, false);
        reader.readValue("DocState_viewPortTopWidthPct", v.fViewPortTopWidthPct, false);
        reader.readValue("DocState_showRuleOfThirds", v.fShowRuleOfThirds, false);
        for (int i = 0; i < kViewports; ++i) {
            const auto key = [i](const char* name) { return std::string(name) + std::to_string(i); };
            reader.readValue(key("DocState_zoom").c_str(), v.fZoom[i], false);
            reader.readValue(key("DocState_viewOffset").c_str(), v.fViewOffset[i], false);
            reader.readValue(key("DocState_rotation").c_str(), v.fRotation[i], false);
            reader.readValue(key("DocState_stereo").c_str(), v.fStereo[i], false);
            reader.readValue(key("DocState_enableOutsideView").c_str(), v.fEnableOutsideView[i], false);
            reader.readValue(key("DocState_outsideViewPitch").c_str(), v.fOutsideViewPitch[i], false);
            reader.readValue(key("DocState_outsideViewYaw").c_str(), v.fOutsideViewYaw[i], false);
            reader.readValue(key("DocState_outsideViewRadius").c_str(), v.fOutsideViewRadius[i], false);
            reader.readValue(key("DocState_outsideViewAttn").c_str(), v.fOutsideViewAttn[i], false);
        }
        reader.readValue("DocState_playStart", v.fPlayStart, false);
        reader.readValue("DocState_playEnd", v.fPlayEnd, false);
        reader.readValue("DocState_currentLayer", v.fCurrentLayer, false);
    });
}

void ZavoDoc::ChooseCurrentLayer(int index)
{
    const int n = CountLayers();
    if (index < 0) {
        index = 0;
        for (int i = n - 1; i >= 1; --i)
            if (fRoot->Layer(i)->fVisible) {
                index = i;
                break;
            }
    }
    index = std::min(index, n - 1);
    fSelLayer = fRoot->Layer(index);
    fSelLayer->fVisible = true;
}

void ZavoDoc::CleanAndSortLayerComps()
{
    CleanLayerComps();
    std::stable_sort(fLayerComps.begin(), fLayerComps.end(), [](const auto& a, const auto& b) {
        const LayerComp* left = a.get();
        const LayerComp* right = b.get();
        return CompareLayerCompNames(&left, &right) < 0;
    });
}
