/*
 * Runs a ZavoDocController against a ScriptedHost, which records the panels and timers asked of
 * it, and a temporary folder that serves as the user's preferences. The settings tests load the
 * built-in sources, add a custom one, save, and load again in a second controller. The remaining
 * tests register document types, collect finished futures and follow a chosen path to the save
 * completion. Messages go straight to HandleMessage, so the tests decide when a poll or a panel
 * answer happens and need no event loop.
 */
#include "zavodoccontroller.h"

#include "controllertestsupport.h"
#include "filesizelimit.h"
#include "pf_message.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Owns a real directory for one scope and removes it with its contents at the end. A copy would
// remove the same directory a second time, so it is passed by reference.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the X characters in place, which needs a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zavo-controller-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// A file that cannot be opened gives an empty string, just like an empty file.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before a controller loads it. An existing file is replaced, not appended to.
    std::ofstream(path, std::ios::binary) << text;
}

using Sources = std::vector<std::tuple<int, std::string, std::string>>;

// Flattens the resolver's sources to sorted tuples, so that a comparison checks kind, folder and
// name of each but not the order in which the resolver keeps them.
Sources SourcesOf(const ZavoDocPathResolver& resolver)
{
    Sources sources;
    for (const auto& source : resolver.fSources)
        sources.emplace_back(source.fKind, source.fFolder.Buffer(), source.fName.Buffer());
    std::sort(sources.begin(), sources.end());
    return sources;
}

// The folders below /opt and /home/u are names to compare and are not created here. The
// preferences folder is real, because the settings file is written there.
ZavoDocControllerHost::Folders SupportFolders(const Folder& prefs)
{
    ZavoDocControllerHost::Folders folders;
    folders.fApplication = "/opt/zavo/bin";
    folders.fFactorySupport = "/opt/zavo/share/Support";
    folders.fUserContent = "/home/u/Zavo Content";
    folders.fLibraries = {PF_Path("/opt/zavo/share/Library"), PF_Path("/opt/zavo/share/Library Variant")};
    folders.fUserLibrary = "/home/u/Zavo Content/Library";
    folders.fPreferences = prefs.Path().c_str();
    return folders;
}

// The sources that loadPathSources must derive from SupportFolders, so the two change together.
// The names follow from the folders: "Library Variant" becomes "Variant", while plain "Library"
// keeps its name. The sort position depends on the values of the kinds, hence the call to Sorted
// before comparing.
const Sources kBuiltIn = {
    {ZavoDocPathResolver::kLibrary, "/home/u/Zavo Content/Library", "User Library"},
    {ZavoDocPathResolver::kLibrary, "/opt/zavo/share/Library", "Library"},
    {ZavoDocPathResolver::kLibrary, "/opt/zavo/share/Library Variant", "Variant"},
    {ZavoDocPathResolver::kContent, "/home/u/Zavo Content", "Content"},
    {ZavoDocPathResolver::kContent, "/opt/zavo/share/Support", "Internal Support"},
    {ZavoDocPathResolver::kApplication, "/opt/zavo/bin", "Application"},
};

Sources Sorted(Sources sources)
{
    std::sort(sources.begin(), sources.end());
    return sources;
}

}  // namespace

TEST(ZavoDocController, SharedControllerIsMadeOnce)
{
    Folder prefs;
    ScriptedHost host;
    host.fFolders = SupportFolders(prefs);
    ZavoDocController* first = ZavoDocController::sharedController();
    // Counted after the first call, so that a second call which loaded further sources into the
    // same object would show.
    const size_t sources = first->fPathResolver.fSources.size();
    EXPECT_EQ(ZavoDocController::sharedController(), first);
    EXPECT_EQ(first->fPathResolver.fSources.size(), sources);
}

TEST(ZavoDocController, PathSourcesAndTheUsersSettingsFile)
{
    Folder prefs;
    ScriptedHost host;
    host.fFolders = SupportFolders(prefs);
    const std::string settings = prefs.File("SourceRoots.json");
    EXPECT_EQ(ZavoDocController::pathResolverPersistentStore(), PF_Path(settings.c_str()));

    // A missing, damaged or incomplete file leaves the built-in sources alone.
    const struct {
        const char* name;
        const char* text;  // null: no file
    } damaged[] = {
        {"missing", nullptr},
        {"not JSON", "{\"source_roots\": {\"custom_roots\": ["},
        {"no source_roots", R"({"other": {"custom_roots": [{"path": "/mine", "name": "Mine"}]}})"},
        {"wrong kind", R"({"source_roots": 3})"},
        {"bad entry after a good one",
         R"({"source_roots": {"custom_roots": [{"path": "/mine", "name": "Mine"}, {"path": 7}]}})"},
    };
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        // Each case starts without a file, and for the null text it stays that way. Removing a
        // file that does not exist is no error for fs::remove.
        fs::remove(settings);
        if (file.text)
            Write(settings, file.text);
        ZavoDocController controller;
        controller.loadPathSources();
        // The last case has a valid first entry, yet "/mine" must not appear: the controller drops
        // a partly read list, whereas ZavoDocPathResolver::loadSourceRoots on its own keeps the
        // entries before the bad one.
        EXPECT_EQ(SourcesOf(controller.fPathResolver), Sorted(kBuiltIn));
    }

    // The user's folders survive a save and the next start.
    ZavoDocController controller;
    // The file still holds the last damaged text at this point, so the save below also shows that
    // such a file can be replaced.
    controller.loadPathSources();
    controller.fPathResolver.addSource("/mine", ZavoDocPathResolver::kCustom, "Mine");
    ASSERT_TRUE(controller.saveSourceRoots());
    ZavoDocController next;
    next.loadPathSources();
    Sources expected = kBuiltIn;
    expected.emplace_back(ZavoDocPathResolver::kCustom, "/mine", "Mine");
    EXPECT_EQ(SourcesOf(next.fPathResolver), Sorted(expected));
    EXPECT_NE(Read(settings).find("\"source_roots\""), std::string::npos);
}

TEST(ZavoDocController, SourceRootsSurviveAFullDisk)
{
    Folder prefs;
    ScriptedHost host;
    host.fFolders = SupportFolders(prefs);
    ZavoDocController controller;
    controller.fPathResolver.addSource("/mine", ZavoDocPathResolver::kCustom, "Mine");
    ASSERT_TRUE(controller.saveSourceRoots());
    const std::string settings = prefs.File("SourceRoots.json");
    const std::string good = Read(settings);
    // The old file's size plus 10 bytes cannot hold these additions: the path "/more/folder0"
    // alone has 13 characters.
    for (int i = 0; i < 40; ++i)
        controller.fPathResolver.addSource(("/more/folder" + std::to_string(i)).c_str(),
                                           ZavoDocPathResolver::kCustom, nullptr);
    {
        // The block ends the limit's lifetime before the file is read back and checked.
        const FileSizeLimit limit(good.size() + 10);
        EXPECT_FALSE(controller.saveSourceRoots());
    }
    EXPECT_EQ(Read(settings), good);
    // One entry in the folder means that the failed save left no partial or temporary file beside
    // the settings.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefs.Path()), {}), 1);
}

TEST(ZavoDocController, DocumentTypes)
{
    ZavoDocController controller;
    const struct {
        const char* description;
        int type;
    } startUp[] = {
        {"/Strings/ZavoCompressed=Zavo (Compressed)", 1},
        {"/Strings/ZavoProject=Zavo (Project)", 3},
        {"/Strings/OrviaStudioCompressed=Orvia Studio (Compressed)", 10},
        {"/Strings/OrviaRevereVarject=Orvia Studio (Project)", 12},
        {"/Strings/OrviaStudioLegacy=Orvia Studio (Legacy)", 20},
    };
    // Types 1 and 10 are both registered as default. The later one wins, so the default is 10
    // afterwards.
    for (const auto& entry : startUp)
        controller.registerDocumentType(entry.description,
                                        PF_DocumentFormat::FileExtensionForType(entry.type, false).Buffer(),
                                        entry.type, entry.type == 1 || entry.type == 10);
    ASSERT_EQ(controller.fDocumentTypes.size(), 5u);
    EXPECT_EQ(controller.fDefaultDocumentType.fType, 10);

    // A second registration adds its extension to the first entry, keeping its description.
    controller.registerDocumentType("other words", "zavoalt", 3, true);
    ASSERT_EQ(controller.fDocumentTypes.size(), 5u);
    const auto& project = controller.fDocumentTypes[1];
    EXPECT_EQ(project.fDescription, "/Strings/ZavoProject=Zavo (Project)");
    ASSERT_EQ(project.fExtensions.size(), 2u);
    EXPECT_EQ(project.fExtensions[1], "zavoalt");
    EXPECT_EQ(controller.fDefaultDocumentType.fType, 3);
    // The default is the merged entry with both extensions, not one made from the second call's
    // arguments alone.
    EXPECT_EQ(controller.fDefaultDocumentType.fExtensions.size(), 2u);

    // The save panel offers each type once, with its first extension.
    ScriptedHost host;
    controller.saveAs(PF_Path("/a/Scene.zavo"), PF_String("Scene.zavo"), true, 3, nullptr,
                      [](const PF_Path&, PF_DocumentFormatType) {});
    ASSERT_EQ(host.fPanels.size(), 1u);
    const auto& panel = host.fPanels[0];
    ASSERT_EQ(panel.fTypes.size(), 5u);
    EXPECT_EQ(panel.fTypes[1].fExtension, project.fExtensions[0]);
    EXPECT_EQ(panel.fDefaultType, 3);
    // The start folder is the parent of the path in the first argument; the proposed name comes
    // from the second.
    EXPECT_EQ(panel.fStartFolder, "/a");
    EXPECT_EQ(panel.fName, "Scene.zavo");
}

TEST(ZavoDocController, PollCollectsFinishedOperations)
{
    ScriptedHost host;
    ZavoDocController controller;
    PF_Message poll(ZavoDocController::kPollMessage);
    controller.HandleMessage(&poll);  // nothing pending: nothing happens
    EXPECT_TRUE(host.fRunningTimers.empty());

    // Each promise plays a running operation. Its record counts as finished once a value is set,
    // whether true or false.
    std::promise<bool> operations[3];
    for (int i = 0; i < 3; ++i) {
        const uint32_t timer = host.StartTimer(nullptr, 1.0, &controller, ZavoDocController::kPollMessage);
        controller.fPendingOperations.push_back({operations[i].get_future(), timer, nullptr});
    }
    controller.HandleMessage(&poll);  // none finished
    EXPECT_EQ(controller.fPendingOperations.size(), 3u);

    // The first and third finish together, so one poll has to remove two records around one that
    // stays. The survivor is operations[1], whose timer has the ID 2.
    operations[0].set_value(true);
    operations[2].set_value(false);
    controller.HandleMessage(&poll);
    ASSERT_EQ(controller.fPendingOperations.size(), 1u);
    EXPECT_EQ(controller.fPendingOperations[0].fTimerID, 2u);
    // Each finished record's timer stops with it; the one still pending polls on.
    EXPECT_EQ(host.fRunningTimers, (std::vector<uint32_t>{2}));

    operations[1].set_value(true);
    controller.HandleMessage(&poll);
    EXPECT_TRUE(controller.fPendingOperations.empty());
    EXPECT_TRUE(host.fRunningTimers.empty());  // no timer outlives the records

    PF_Message other(12345);
    controller.HandleMessage(&other);  // ignored
}

TEST(ZavoDocController, SavePanelChoiceReachesTheCompletion)
{
    ZavoDocController controller;
    std::vector<std::pair<std::string, int>> calls;
    PF_Message choice(ZavoDocController::kSaveAsMessage);
    choice.Set("path", "/a/b.zavo");
    controller.HandleMessage(&choice);  // no completion: ignored
    controller.fSaveAsCompletion = [&](const PF_Path& path, PF_DocumentFormatType type) {
        calls.emplace_back(path.Buffer(), type);
    };
    // The format is a global shared with other tests, so it is put back after use. The first
    // message has no "documentformat" and takes the global 3; the second carries 12, which goes
    // before it.
    const int saved = ZavoGlobals::ZavoDocumentFileFormat;
    ZavoGlobals::ZavoDocumentFileFormat = 3;
    controller.HandleMessage(&choice);
    choice.Set("documentformat", 12);
    controller.HandleMessage(&choice);
    ZavoGlobals::ZavoDocumentFileFormat = saved;
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"/a/b.zavo", 3}, {"/a/b.zavo", 12}}));

    // The panel sends the type only when it offered types.
    ScriptedHost host;
    controller.registerDocumentType("Zavo", "zavo", 1, true);
    // The host answers the panel with this path and type during saveAs, so the calls can be
    // checked right after the loop. Type 10 is not registered here, which shows that the answer is
    // passed on without a look at the offered list.
    host.fPanelPath = "/c/d.zavo";
    host.fPanelType = 10;
    calls.clear();
    for (bool offer : {false, true})
        controller.saveAs(PF_Path(), PF_String("d.zavo"), offer, 1, nullptr,
                          [&](const PF_Path& path, PF_DocumentFormatType type) { calls.emplace_back(path.Buffer(), type); });
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"/c/d.zavo", ZavoGlobals::ZavoDocumentFileFormat},
                                                               {"/c/d.zavo", 10}}));
    // After the panel's answer no completion is left, not even the one set directly above.
    EXPECT_FALSE(controller.fSaveAsCompletion);
}
