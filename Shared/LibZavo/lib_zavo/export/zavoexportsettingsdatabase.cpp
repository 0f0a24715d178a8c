/*
 * Loads and saves the export settings file and merges in what other databases wrote to it
 * meanwhile. The merge is a three-way comparison: fBase keeps the members as text from the last
 * time memory and file met, and a member whose present text differs from it was changed here. Save
 * first calls Refresh, which loads the file into a second database and takes over what is
 * unchanged here, and then writes the result. Records live in a vector that keeps their order,
 * with a map from path to position built when one is needed.
 */
#include "zavoexportsettingsdatabase.h"

#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "zavorenderoptionsjson.h"
#include "zavorendermgr.h"

#include <sys/stat.h>

namespace {

// Takes the length from the string, so the map keys compare byte for byte.
std::string Bytes(const PF_String& text)
{
    return std::string(text.Buffer(), static_cast<size_t>(text.Length()));
}

bool IsFolder(const char* path)
{
    struct stat info;
    // stat follows links, so a link to a folder counts as one; a path that cannot be examined does
    // not.
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Folders and profiles as their bytes: a name that is not UTF-8 must still
// find its file when read back.
void WritePathArray(PF_JSONWriter& w, const char* key, const PF_PathList& list)
{
    w.writeKey(key);
    w.startArray();
    for (int i = 0; i < list.Count(); ++i)
        w.writeFileName(list[i]);
    w.endArray();
}

// This text is only compared, never written to the file.
PF_String PathsText(const PF_PathList& list)
{
    PF_JSONWriter w(false);
    w.startArray();
    for (int i = 0; i < list.Count(); ++i)
        w.writeFileName(list[i]);
    w.endArray();
    return PF_String(w.text());
}

PF_String OptionsText(const ZavoRenderOptions& options)
{
    PF_JSONWriter w(false);
    w.startObject();
    WriteZavoRenderOptions(w, options);
    w.endObject();
    return PF_String(w.text());
}

// A null record gives the same empty text as RecordFor gives for a missing one, so the two count
// as equal in Refresh.
PF_String RecordText(const ZavoExportSettings* settings)
{
    if (!settings)
        return PF_String();
    PF_JSONWriter w(false);
    w.startObject();
    settings->Write(w);
    w.endObject();
    return PF_String(w.text());
}

}  // namespace

ZavoExportSettingsDatabase::ZavoExportSettingsDatabase(const char* path) : fPath(path)
{
    // The defaults must be set before fBase is taken. Otherwise they would look changed here, and
    // the first Refresh would not take the file's.
    ZavoRenderMgr::InitRenderOptions(&fDefaultOptions);
    fBase = Stored();
}

ZavoExportSettingsDatabase::~ZavoExportSettingsDatabase() = default;

void ZavoExportSettingsDatabase::ClearDatabase()
{
    fExportFolders.Clear();
    fExportSettings.clear();
    fDirty = false;
}

// The database keeps ownership: the pointer ends when the record is replaced or cleared, which a
// Save can do through Refresh. Changes made through it do not set fDirty.
ZavoExportSettings* ZavoExportSettingsDatabase::SettingsFor(const char* documentPath) const
{
    for (const auto& entry : fExportSettings)
        if (entry.first == documentPath)
            return entry.second.get();
    return nullptr;
}

ZavoExportSettingsDatabase::Places ZavoExportSettingsDatabase::PlacesOfRecords() const
{
    Places places;
    for (size_t i = 0; i < fExportSettings.size(); ++i)
        places.try_emplace(Bytes(fExportSettings[i].first), i);
    return places;
}

void ZavoExportSettingsDatabase::Store(const PF_String& documentPath, std::unique_ptr<ZavoExportSettings> settings,
                                       Places& places)
{
    // The size is the position a new record is about to get: with three records stored, a new path
    // maps to 3. A known path keeps its position and only its settings are exchanged.
    const auto [place, added] = places.try_emplace(Bytes(documentPath), fExportSettings.size());
    if (added)
        fExportSettings.emplace_back(documentPath, std::move(settings));
    else
        fExportSettings[place->second].second = std::move(settings);
}

void ZavoExportSettingsDatabase::SetSettings(const char* documentPath, std::unique_ptr<ZavoExportSettings> settings)
{
    // Rebuilt for each call; LoadWhole instead carries one map through all records, so that
    // loading stays linear.
    Places places = PlacesOfRecords();
    Store(PF_String(documentPath), std::move(settings), places);
    fDirty = true;
}

void ZavoExportSettingsDatabase::Load()
{
    (void)LoadWhole();
}

bool ZavoExportSettingsDatabase::LoadWhole()
{
    // Done before the file is looked at, so folders and records are emptied even when there is
    // nothing to read.
    ClearDatabase();
    if (fPath.IsEmpty() || !fPath.FileExists())
        return false;
    PF_JSONReader reader;
    if (!reader.loadFile(fPath.Buffer(), nullptr))
        return false;
    Places places;
    // A member of the wrong kind ends the walk: what was read before it stays.
    const bool whole = reader.readRoot(
        [&] {
            (void)reader.readArray("export_folders", false, [&](unsigned int) {
                PF_String folder;
                (void)reader.readValue(folder, true);
                // Folders that no longer exist are left out, as are profiles below whose file is
                // gone.
                if (IsFolder(folder.Buffer()))
                    fExportFolders.Add(folder.Buffer());
            });
            (void)reader.readArray("export_profiles", false, [&](unsigned int) {
                PF_Path profile;
                PF_String text;
                (void)reader.readValue(text, true);
                profile = text;
                if (profile.FileExists())
                    fExportProfiles.Add(profile.Buffer());
            });
            (void)reader.readObject("default_options", false,
                                    [&] { return ReadZavoRenderOptions(reader, fDefaultOptions); });
            (void)reader.readArray("export_settings_list", false, [&](unsigned int) {
                PF_String path;
                (void)reader.readValue("path", path, false);
                auto settings = std::make_unique<ZavoExportSettings>();
                // Filled before Load runs, so that the options start from initialised values.
                ZavoRenderMgr::InitRenderOptions(&settings->fRenderOptions);
                if (reader.readObject("export_settings", false, [&] { return settings->Load(reader); }))
                    Store(path, std::move(settings), places);
            });
            return true;
        },
        nullptr);
    fDirty = false;
    // Taken after the filtering above, so entries left out for being gone do not count as changes
    // made here.
    fBase = Stored();
    return whole;
}

PF_String ZavoExportSettingsDatabase::StoredForm::RecordFor(const PF_String& documentPath) const
{
    const auto place = places.find(Bytes(documentPath));
    return place == places.end() ? PF_String() : records[place->second].second;
}

// Everything compared in Refresh goes through here, for both sides, so equal contents give equal
// text.
ZavoExportSettingsDatabase::StoredForm ZavoExportSettingsDatabase::Stored() const
{
    StoredForm form{PathsText(fExportFolders), PathsText(fExportProfiles), OptionsText(fDefaultOptions), {}, {}};
    for (const auto& [path, settings] : fExportSettings) {
        // The size before the append is the position of the record added next.
        form.places.try_emplace(Bytes(path), form.records.size());
        form.records.emplace_back(path, RecordText(settings.get()));
    }
    return form;
}

void ZavoExportSettingsDatabase::Refresh()
{
    if (fPath.IsEmpty())
        return;
    // A file damaged or taken away since holds nothing to take up: read as
    // far as it goes, it would empty the lists and defaults kept here.
    ZavoExportSettingsDatabase onFile(fPath.Buffer());
    if (!onFile.LoadWhole())
        return;
    // Must be taken before anything is replaced, as it shows what this database held on its own.
    const StoredForm here = Stored();
    if (here.folders == fBase.folders)
        fExportFolders = onFile.fExportFolders;
    if (here.profiles == fBase.profiles)
        fExportProfiles = onFile.fExportProfiles;
    if (here.defaults == fBase.defaults)
        fDefaultOptions = onFile.fDefaultOptions;
    // Records only here stay: changed here, or left out of the file because
    // their document was missing when it was written.
    Places places = PlacesOfRecords();
    // A record new in the file is empty on both sides of the test and is taken up; one changed
    // here differs from its base and is kept.
    for (auto& [path, settings] : onFile.fExportSettings)
        if (here.RecordFor(path) == fBase.RecordFor(path))
            Store(path, std::move(settings), places);
    // The file's text, not the merged one: what was changed here still differs from the base and
    // survives another Refresh.
    fBase = onFile.fBase;
}

bool ZavoExportSettingsDatabase::Save()
{
    // Code that changes the public members directly has to set fDirty itself, or the change is not
    // written.
    if (fPath.IsEmpty() || !fDirty)
        return true;
    // Has to come before writing, or the file would lose what others saved since.
    Refresh();
    PF_JSONWriter w(true);
    w.startObject();
    WritePathArray(w, "export_folders", fExportFolders);
    WritePathArray(w, "export_profiles", fExportProfiles);
    w.writeKey("default_options");
    w.startObject();
    WriteZavoRenderOptions(w, fDefaultOptions);
    w.endObject();
    w.writeKey("export_settings_list");
    w.startArray();
    for (const auto& [path, settings] : fExportSettings) {
        // Documents deleted or moved since stay in memory but leave the file.
        if (!PF_Path(path).FileExists())
            continue;
        w.startObject();
        w.writeFileName("path", path.Buffer());
        // A record without settings is written with its path alone.
        if (settings) {
            w.writeKey("export_settings");
            w.startObject();
            settings->Write(w);
            w.endObject();
        }
        w.endObject();
    }
    w.endArray();
    w.endObject();
    // fDirty stays set on failure, so the next Save tries again.
    if (w.writeFile(fPath.Buffer()) != 0)
        return false;
    fDirty = false;
    // Includes the records skipped above, so they count as unchanged here from now on.
    fBase = Stored();
    return true;
}
