/*
 * Checks how the export-settings database goes from memory to its JSON file and back. A test fills
 * a database through its public members and SetSettings, saves it, and reads the file into a fresh
 * object, so that the values compared came from disk. fDirty links the steps: Save writes nothing
 * while it is clear, clears it on success and keeps it on failure. Other tests change the disk
 * underneath, with vanished paths, damaged text, failed writes, or a second database on the same
 * file that takes up the first one's changes through Refresh.
 */
#include "zavoexportsettingsdatabase.h"

#include "../../../PF/pf_media/media_test_support.h"
#include "../render/rendertestsupport.h"
#include "zavorendermgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The temporary stream closes at the end of the statement, so the text is on disk when the
// function returns. An existing file is replaced, which lets a test put damaged text over a good
// database.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Gives a record with the default options and two marks of its own. The start frame tells records
// apart after a load, such as 5 for walk.zavo and 7 for run.zavo; InitRenderOptions comes first so
// that it cannot overwrite that value.
std::unique_ptr<ZavoExportSettings> Settings(const char* time, int start)
{
    auto settings = std::make_unique<ZavoExportSettings>();
    ZavoRenderMgr::InitRenderOptions(&settings->fRenderOptions);
    settings->fExportTime = time;
    settings->fRenderOptions.startFrame = start;
    return settings;
}

}  // namespace

TEST(ZavoExportSettingsDatabase, RoundTripsInAFileWithItsFourKeysInOrder)
{
    ScratchFolder folder;
    // The folder, the profile and the two documents must exist on disk, since entries that have
    // vanished are dropped and the counts below would be too low.
    mkdir((folder / "exports").c_str(), 0700);
    WriteText(folder / "profile.txt", "p");
    WriteText(folder / "walk.zavo", "d");
    WriteText(folder / "run.zavo", "d");
    const std::string file = folder / "zavo.exporter.settings";
    {
        ZavoExportSettingsDatabase db(file.c_str());
        db.fExportFolders.Add((folder / "exports").c_str());
        db.fExportProfiles.Add((folder / "profile.txt").c_str());
        db.fDefaultOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        db.fDefaultOptions.savePath = "/out/ä \"quoted\".png";
        db.fDefaultOptions.halfFps = true;
        db.fDefaultOptions.animGIF_numColors = 64;
        db.fDefaultOptions.videoCodec = "1635148593";
        db.SetSettings((folder / "walk.zavo").c_str(), Settings("Wed Dec 16 10:00:00 2026", 5));
        db.SetSettings((folder / "run.zavo").c_str(), Settings("Thu Dec 17 11:00:00 2026", 7));
        ASSERT_TRUE(db.fDirty);
        ASSERT_TRUE(db.Save());
        EXPECT_FALSE(db.fDirty);
    }
    bool ok = false;
    // Python's parser reads the file independently of our own reader. Its dictionaries keep the
    // order of the file, so list(d) shows the key order itself. The last nine characters identify
    // the documents: walk.zavo has nine, run.zavo has eight, so its slash comes along.
    const std::string keys = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys\nd = json.load(open(sys.argv[1]))\nprint(list(d))\n"
         "print(len(d['default_options']), list(d['default_options'])[:2], list(d['default_options'])[-1])\n"
         "print([e['path'][-9:] for e in d['export_settings_list']], "
         "list(d['export_settings_list'][0]['export_settings'])[:2])",
         file},
        &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(keys,
              "['export_folders', 'export_profiles', 'default_options', 'export_settings_list']\n"
              "38 ['outputFormat', 'savePath'] renderingForParentMovie\n"
              "['walk.zavo', '/run.zavo'] ['export_time', 'outputFormat']\n");

    ZavoExportSettingsDatabase loaded(file.c_str());
    loaded.Load();
    EXPECT_FALSE(loaded.fDirty);
    ASSERT_EQ(loaded.fExportFolders.Count(), 1);
    EXPECT_EQ(std::string(loaded.fExportFolders[0]), folder / "exports");
    ASSERT_EQ(loaded.fExportProfiles.Count(), 1);
    EXPECT_STREQ(ZavoExportFormat::ToString(loaded.fDefaultOptions.outputFormat).Buffer(), "Image|PNG");
    EXPECT_STREQ(loaded.fDefaultOptions.savePath.Buffer(), "/out/ä \"quoted\".png");
    EXPECT_TRUE(loaded.fDefaultOptions.halfFps);
    EXPECT_EQ(loaded.fDefaultOptions.animGIF_numColors, 64);
    EXPECT_STREQ(loaded.fDefaultOptions.videoCodec.Buffer(), "1635148593");
    ASSERT_EQ(loaded.fExportSettings.size(), 2u);
    const ZavoExportSettings* walk = loaded.SettingsFor((folder / "walk.zavo").c_str());
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->fLoaded);
    EXPECT_STREQ(walk->fExportTime.Buffer(), "Wed Dec 16 10:00:00 2026");
    EXPECT_EQ(walk->fRenderOptions.startFrame, 5);
    EXPECT_EQ(loaded.SettingsFor((folder / "run.zavo").c_str())->fRenderOptions.startFrame, 7);

    // Saved again unchanged: the same bytes.
    const std::string first = ReadBytes(file);
    // Save skips the write while the flag is clear, and the comparison would then hold without a
    // second write. Setting the flag by hand forces one.
    loaded.fDirty = true;
    ASSERT_TRUE(loaded.Save());
    EXPECT_EQ(ReadBytes(file), first);
}

TEST(ZavoExportSettingsDatabase, VanishedFoldersProfilesAndDocumentsLeaveTheFile)
{
    ScratchFolder folder;
    WriteText(folder / "gone.zavo", "d");
    const std::string file = folder / "db.settings";
    // The lists mix missing paths with paths of the wrong kind: db.settings is a file among the
    // folders, and the scratch folder stands among the profiles. Existing is not enough, the kind
    // must fit too. The two records for one document differ in startFrame, 3 and 9, which shows
    // which of them was kept.
    WriteText(file, "{\"export_folders\": [\"" + folder / "missing" + "\", \"" + folder / "db.settings" +
                        "\"], \"export_profiles\": [\"" + folder.Path() + "\", \"" + folder / "nope.txt" +
                        "\"], \"export_settings_list\": [{\"path\": \"" + folder / "gone.zavo" +
                        "\", \"export_settings\": {\"renderMutedChannels\": false, \"startFrame\": 3}}, "
                        "{\"path\": \"" + folder / "gone.zavo" +
                        "\", \"export_settings\": {\"renderMutedChannels\": true, \"startFrame\": 9}}, "
                        "{\"path\": \"/no/settings.zavo\"}]}");
    ZavoExportSettingsDatabase db(file.c_str());
    db.Load();
    EXPECT_EQ(db.fExportFolders.Count(), 0);
    EXPECT_EQ(db.fExportProfiles.Count(), 0);
    ASSERT_EQ(db.fExportSettings.size(), 1u);  // the later of two records for a path, none without settings
    const ZavoExportSettings* gone = db.SettingsFor((folder / "gone.zavo").c_str());
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->fRenderOptions.startFrame, 9);
    EXPECT_EQ(gone->fRenderOptions.outputFormat.fType, EXPORT_FORMAT_NONE);  // no "outputFormat" given

    // The document was still there during the load and disappears only now. Save must leave its
    // record out of the file without erasing it from memory.
    unlink((folder / "gone.zavo").c_str());
    db.fDirty = true;
    ASSERT_TRUE(db.Save());
    EXPECT_NE(db.SettingsFor((folder / "gone.zavo").c_str()), nullptr);  // still in memory
    EXPECT_EQ(ReadBytes(file).find("gone.zavo"), std::string::npos);
    EXPECT_NE(ReadBytes(file).find("\"export_folders\": []"), std::string::npos);
}

// Load keeps what it read before the first damage and takes nothing after it. In the case without
// renderMutedChannels, halfSize becomes true, but animGIF_numColors stays at its default of 256
// although the text says 8, and the well-formed record that follows is not read, leaving 0
// documents.
TEST(ZavoExportSettingsDatabase, ReadingStopsAtTheFirstDamage)
{
    ScratchFolder folder;
    WriteText(folder / "a.zavo", "d");
    // 4294967304 is 2^32 + 8, so a plain cast to 32 bits would yield a plausible 8; the expected
    // 256 shows that the value was refused. The 100000 open brackets would exhaust the stack of a
    // parser that recurses without a limit. The last row is intact and shows that 8 does arrive
    // when nothing is wrong.
    const struct {
        const char* what;
        std::string text;
        int gifColours;     // of the default options afterwards
        bool halfSize;      // a member before the damage
        size_t documents;
    } kCases[] = {
        {"not JSON", "{\"export_folders\": [", 256, false, 0},
        {"no renderMutedChannels",
         "{\"default_options\": {\"outputFormat\": \"Image|PNG\", \"halfSize\": true, \"animGIF_numColors\": 8}, "
         "\"export_settings_list\": [{\"path\": \"" + folder / "a.zavo" +
             "\", \"export_settings\": {\"renderMutedChannels\": true}}]}",
         256, true, 0},
        {"a string for an integer",
         "{\"default_options\": {\"renderMutedChannels\": true, \"halfSize\": true, \"animGIF_numColors\": \"8\"}, "
         "\"export_settings_list\": [{\"path\": \"" + folder / "a.zavo" +
             "\", \"export_settings\": {\"renderMutedChannels\": true}}]}",
         256, true, 0},
        {"a fractional integer", "{\"default_options\": {\"renderMutedChannels\": true, \"animGIF_numColors\": 8.5}}",
         256, false, 0},
        {"an object for the list", "{\"export_settings_list\": {}}", 256, false, 0},
        {"an integer that wraps to 8 past the 32-bit range",
         "{\"default_options\": {\"renderMutedChannels\": true, \"animGIF_numColors\": 4294967304}}", 256, false, 0},
        {"NaN for an integer", "{\"default_options\": {\"renderMutedChannels\": true, \"animGIF_numColors\": NaN}}",
         256, false, 0},
        {"a nesting past any bound", "{\"export_settings_list\": " + std::string(100000, '[') + "}", 256, false, 0},
        {"whole", "{\"default_options\": {\"renderMutedChannels\": true, \"animGIF_numColors\": 8}}", 8, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder / "db.settings";
        WriteText(file, c.text);
        ZavoExportSettingsDatabase db(file.c_str());
        db.Load();
        EXPECT_EQ(db.fDefaultOptions.animGIF_numColors, c.gifColours);
        EXPECT_EQ(db.fDefaultOptions.halfSize, c.halfSize);
        EXPECT_EQ(db.fExportSettings.size(), c.documents);
        // A damaged load does not count as a change, so a Save straight after it would write
        // nothing over the file.
        EXPECT_FALSE(db.fDirty);
    }
}

// The flag stays set when the file could not be written, so the change is
// written at the next save; the old file is left whole.
TEST(ZavoExportSettingsDatabase, AFailedSaveKeepsTheOldFileAndTheDirtyFlag)
{
    ScratchFolder folder;
    const std::string file = folder / "db.settings";
    ZavoExportSettingsDatabase db(file.c_str());
    ASSERT_TRUE(db.Save());  // nothing changed: nothing written
    EXPECT_FALSE(PF_Path(file.c_str()).FileExists());
    db.fDirty = true;
    ASSERT_TRUE(db.Save());
    const std::string good = ReadBytes(file);

    for (int i = 0; i < 200; ++i)
        db.fExportProfiles.Add((folder / ("profile-" + std::to_string(i))).c_str());
    db.fDirty = true;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that Save can report. Just the soft limit is
    // lowered below, so the process may raise it again without special rights.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked after the limit and the signal handler are restored, because a failing
    // check may itself write to a log file that the limit would cut off.
    const bool saved1 = db.Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved1);
    EXPECT_TRUE(db.fDirty);
    EXPECT_EQ(ReadBytes(file), good);

    ZavoExportSettingsDatabase nowhere((folder / "missing/db.settings").c_str());
    nowhere.fDirty = true;
    EXPECT_FALSE(nowhere.Save());
    EXPECT_TRUE(nowhere.fDirty);
    // With the limit lifted, the flag that stayed set makes this call write the pending change.
    ASSERT_TRUE(db.Save());
    EXPECT_FALSE(db.fDirty);
}

// Two databases on one file, as the exporter window and Export Animation keep
// them: what the first saves survives the second's save of another change,
// and a refresh shows it.
TEST(ZavoExportSettingsDatabase, ASaveKeepsWhatAnotherDatabaseSavedMeanwhile)
{
    enum Change { kFolder, kProfile, kDefaults, kWalkRecord, kRunRecord };
    const struct {
        Change first;
        Change second;
    } kCases[] = {{kDefaults, kFolder}, {kWalkRecord, kProfile}, {kRunRecord, kWalkRecord}, {kFolder, kDefaults}};
    ScratchFolder folder;
    mkdir((folder / "exports").c_str(), 0700);
    WriteText(folder / "profile.txt", "p");
    WriteText(folder / "walk.zavo", "d");
    WriteText(folder / "run.zavo", "d");
    const std::string file = folder / "zavo.exporter.settings";
    const auto make = [&](ZavoExportSettingsDatabase& db, Change change) {
        switch (change) {
        case kFolder: db.fExportFolders.Add((folder / "exports").c_str()); break;
        case kProfile: db.fExportProfiles.Add((folder / "profile.txt").c_str()); break;
        case kDefaults: db.fDefaultOptions.halfSize = true; break;
        case kWalkRecord: db.SetSettings((folder / "walk.zavo").c_str(), Settings("Fri Jan  1 09:00 2027", 3)); break;
        case kRunRecord: db.SetSettings((folder / "run.zavo").c_str(), Settings("Fri Jan  1 09:00 2027", 4)); break;
        }
        // The lambda changes some members directly, so it raises the flag itself for every kind of
        // change; without it Save would skip the write.
        db.fDirty = true;
    };
    const auto holds = [&](const ZavoExportSettingsDatabase& db, Change change) {
        switch (change) {
        case kFolder: return db.fExportFolders.Count() == 1;
        case kProfile: return db.fExportProfiles.Count() == 1;
        case kDefaults: return db.fDefaultOptions.halfSize;
        case kWalkRecord: return db.SettingsFor((folder / "walk.zavo").c_str()) != nullptr;
        case kRunRecord: return db.SettingsFor((folder / "run.zavo").c_str()) != nullptr;
        }
        return false;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        // Removing the file lets both databases start from nothing, so a change of the previous
        // row cannot pass for one of this row.
        std::remove(file.c_str());
        ZavoExportSettingsDatabase first(file.c_str()), second(file.c_str());
        // Both load before either changes anything, so the first save makes the second one's state
        // outdated.
        first.Load();
        second.Load();
        make(first, c.first);
        ASSERT_TRUE(first.Save());
        second.Refresh();
        EXPECT_TRUE(holds(second, c.first));
        // The second change must still be absent here, or finding it at the end would prove
        // nothing.
        EXPECT_FALSE(holds(second, c.second));
        make(second, c.second);
        ASSERT_TRUE(second.Save());
        ZavoExportSettingsDatabase loaded(file.c_str());
        loaded.Load();
        EXPECT_TRUE(holds(loaded, c.first));
        EXPECT_TRUE(holds(loaded, c.second));
    }
}

// A file that another hand cut short, filled with other text or took away
// since the last load has nothing to take up: the folders, profiles, defaults
// and records held here stay, and the next save writes them whole again.
TEST(ZavoExportSettingsDatabase, AFileDamagedSinceTheLoadTakesNothingAway)
{
    ScratchFolder folder;
    mkdir((folder / "exports").c_str(), 0700);
    WriteText(folder / "profile.txt", "p");
    WriteText(folder / "walk.zavo", "d");
    WriteText(folder / "run.zavo", "d");
    const std::string file = folder / "zavo.exporter.settings";
    // Each damage is handed the good text, though only the first row uses it, to keep its first
    // half. The row with halfSize as a string is valid JSON with a wrong type, so the failure
    // comes while the defaults are read, not while the text is parsed.
    const struct {
        const char* what;
        std::function<void(const std::string& good)> damage;
    } kCases[] = {
        {"cut short", [&](const std::string& good) { WriteText(file, good.substr(0, good.size() / 2)); }},
        {"not JSON", [&](const std::string&) { WriteText(file, "\x89PNG\r\n"); }},
        {"damaged in the defaults",
         [&](const std::string&) { WriteText(file, "{\"default_options\": {\"halfSize\": \"yes\"}}"); }},
        {"taken away", [&](const std::string&) { std::remove(file.c_str()); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        {
            ZavoExportSettingsDatabase writer(file.c_str());
            writer.fExportFolders.Add((folder / "exports").c_str());
            writer.fExportProfiles.Add((folder / "profile.txt").c_str());
            writer.fDefaultOptions.halfSize = true;
            writer.SetSettings((folder / "walk.zavo").c_str(), Settings("Fri Jan  1 09:00 2027", 3));
            ASSERT_TRUE(writer.Save());
        }
        ZavoExportSettingsDatabase db(file.c_str());
        db.Load();
        // The argument is read in full before the damage runs, so truncating the file cannot
        // shorten the good text.
        c.damage(ReadBytes(file));
        db.Refresh();
        EXPECT_EQ(db.fExportFolders.Count(), 1);
        db.SetSettings((folder / "run.zavo").c_str(), Settings("Fri Jan  1 10:00 2027", 4));
        ASSERT_TRUE(db.Save());
        ZavoExportSettingsDatabase loaded(file.c_str());
        loaded.Load();
        EXPECT_EQ(loaded.fExportFolders.Count(), 1);
        EXPECT_EQ(loaded.fExportProfiles.Count(), 1);
        EXPECT_TRUE(loaded.fDefaultOptions.halfSize);
        ASSERT_NE(loaded.SettingsFor((folder / "walk.zavo").c_str()), nullptr);
        EXPECT_EQ(loaded.SettingsFor((folder / "walk.zavo").c_str())->fRenderOptions.startFrame, 3);
        EXPECT_NE(loaded.SettingsFor((folder / "run.zavo").c_str()), nullptr);
    }
}

// Files are named by bytes: folders, profiles, documents and outputs whose
// names are not UTF-8 are found again after a save and a load.
TEST(ZavoExportSettingsDatabase, NamesThatAreNotUTF8ComeBackAsTheirBytes)
{
    ScratchFolder folder;
    // The bytes 0xff and 0xfe occur nowhere in UTF-8, and 0xe4 would need continuation bytes after
    // it. A decoder that replaced or dropped such bytes would yield a path that does not exist,
    // and the entry would be lost as vanished.
    const std::string odd = "\xff\xfe-renders \xe4";
    mkdir((folder / odd).c_str(), 0700);
    WriteText(folder / (odd + ".profile"), "p");
    WriteText(folder / (odd + ".zavo"), "d");
    const std::string file = folder / "zavo.exporter.settings";
    {
        ZavoExportSettingsDatabase db(file.c_str());
        db.fExportFolders.Add((folder / odd).c_str());
        db.fExportProfiles.Add((folder / (odd + ".profile")).c_str());
        db.fDefaultOptions.savePath = (folder / (odd + ".png")).c_str();
        db.SetSettings((folder / (odd + ".zavo")).c_str(), Settings("Fri Jan  1 09:00 2027", 3));
        ASSERT_TRUE(db.Save());
    }
    ZavoExportSettingsDatabase db(file.c_str());
    db.Load();
    ASSERT_EQ(db.fExportFolders.Count(), 1);
    EXPECT_EQ(std::string(db.fExportFolders[0]), folder / odd);
    ASSERT_EQ(db.fExportProfiles.Count(), 1);
    EXPECT_EQ(std::string(db.fExportProfiles[0]), folder / (odd + ".profile"));
    EXPECT_EQ(std::string(db.fDefaultOptions.savePath.Buffer()), folder / (odd + ".png"));
    EXPECT_NE(db.SettingsFor((folder / (odd + ".zavo")).c_str()), nullptr);
}
