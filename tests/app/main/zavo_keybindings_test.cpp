// The factory and user shortcut files: found, checked, upgraded when the user
// agrees, applied, watched; and the application's key hooks.
#include "zavoapptest.h"

#include "pf_keybindingmanager.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_processentry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Builds a shortcut file's text in which only the version and Save's key vary, so tests can
// compare whole files byte for byte. The version goes in as a quoted string and the key is pasted
// in unescaped, so it must need no JSON escaping. BindingsFile(1, "k") gives "Version": "1" with
// Save on k, while Copy stays on c.
std::string BindingsFile(int version, const char* saveKey)
{
    return std::string("{\n\t\"Version\": \"") + std::to_string(version) +
           "\",\n\t\"group_platform\": \"\",\n\t\"group_product\": \"\",\n\t\"nodeTypeBranch\": true,\n"
           "\t\"groupNameKey\": \"\",\n\t\"Bindings\": [\n\t\t{\n\t\t\t\"group_platform\": \"All\",\n"
           "\t\t\t\"group_product\": \"\",\n\t\t\t\"nodeTypeBranch\": true,\n\t\t\t\"groupNameKey\": \"/Windows/Main\",\n"
           "\t\t\t\"Bindings\": [\n"
           "\t\t\t\t{\"nodeTypeBranch\": false, \"modifiers\": \"cmd-ctrl\", \"actionDescriptionKey\": \"/Windows/Main/Save\", \"boundKey\": \"" +
           saveKey +
           "\", \"platform\": \"All\", \"product\": \"\", \"readonly\": false},\n"
           "\t\t\t\t{\"nodeTypeBranch\": false, \"modifiers\": \"cmd-ctrl\", \"actionDescriptionKey\": \"/Windows/Main/Copy\", \"boundKey\": \"c\", "
           "\"platform\": \"All\", \"product\": \"\", \"readonly\": false}\n"
           "\t\t\t]\n\t\t}\n\t]\n}\n";
}

// Counts the "key bindings changed" notifications and the commands it receives.
class Listener : public PF_Handler {
public:
    Listener() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, -100975); }
    ~Listener() override
    {
        // Removal names the same code as the registration in the constructor, so no notification
        // goes to a listener that has left its scope.
        int code = -100975;
        PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, &code);
    }
    // One handler serves two sources: the center's notification and the commands of actions
    // registered with this object. Whatever is not -100975 counts as a command.
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == -100975)
            ++fChanges;
        else
            fCommands.push_back(message->fWhat);
    }
    int fChanges = 0;
    std::vector<int> fCommands;
};

class ZavoKeyBindings : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        // The factory version is 2, which makes a user file of version 1 the older one and a file
        // of version 2 current.
        Write(At("resources/Text/KeyBindings.json"), BindingsFile(2, "s"));
        ZavoGlobals::EditableFilesDir = At("content/Zavo").c_str();
        std::filesystem::create_directories(At("content/Zavo/Keyboard Shortcuts"));
        fUserFile = At("content/Zavo/Keyboard Shortcuts/Mine.json");
    }
    void TearDown() override
    {
        // The manager is a static that outlives the test. Without the reset to null the next test
        // would find a dangling pointer; deleting null does nothing when a test made no manager.
        delete PF_KeyBindingManager::sSharedMgr;
        PF_KeyBindingManager::sSharedMgr = nullptr;
        ZavoAppTest::TearDown();
    }

    // The application with its factory shortcuts loaded and the user's file set.
    Zavo& Start(const std::string& fileName)
    {
        Zavo& app = MakeApp();
        // Set after the application exists, so nothing done during its construction can replace
        // the scratch folder or the file name.
        ZavoGlobals::EditableFilesDir = At("content/Zavo").c_str();
        ZavoGlobals::KeyBindingsFileName = fileName.c_str();
        // Loads just the factory file. The test calls LoadCustomKeyBindings itself, once the
        // user's file is written and the answers are queued.
        app.LoadKeyBindings();
        return app;
    }

    // Lets the file notifier report for a while.
    void Settle(const std::function<bool()>& done = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Without a condition this runs the full three seconds, which is how a test shows that no
        // report came. With one it ends as soon as the condition holds. Running out of time is not
        // reported, so the caller must check the result.
        while (std::chrono::steady_clock::now() < end && !(done && done())) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string fUserFile;
};

}  // namespace

TEST_F(ZavoKeyBindings, AFileOfTheFactoryVersionIsAppliedWithoutAQuestion)
{
    Write(fUserFile, BindingsFile(2, "k"));
    // Made before Start, so the single change expected below covers the factory load and the
    // user's file together.
    Listener listener;
    Zavo& app = Start("Mine.json");
    app.LoadCustomKeyBindings();
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), fUserFile.c_str());
    EXPECT_STREQ(app.fWatchedKeyBindingsFile.Buffer(), fUserFile.c_str());
    EXPECT_EQ(listener.fChanges, 1);
}

TEST_F(ZavoKeyBindings, AnOlderFileAsksOnceAndUseDefaultsKeepsItOnDisk)
{
    Write(fUserFile, BindingsFile(1, "k"));
    Zavo& app = Start("Mine.json");
    // Button 1 keeps the defaults and button 0 updates the file. The answer must be queued before
    // the call that shows the alert.
    Answer(PF_ModalAnswer::Button("alert", 1));
    app.LoadCustomKeyBindings();
    // An empty queue proves that the question was asked, since the answer was used up.
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(ZavoGlobals::KeyBindingsFileName.IsEmpty());
    EXPECT_EQ(Read(fUserFile), BindingsFile(1, "k"));
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), At("resources/Text/KeyBindings.json").c_str());
    app.LoadCustomKeyBindings();  // the question is not asked again
}

TEST_F(ZavoKeyBindings, UpdateRewritesTheFileWithoutAReloadAndAnOutsideEditReloadsOnce)
{
    Write(fUserFile, BindingsFile(1, "k"));
    Listener listener;
    Zavo& app = Start("Mine.json");
    // The notifier reports through the input window, and only in the editor.
    PF_App::gInputDeviceWnd = &fWindows.fWindow;
    PF_PathModifiedNotifier::sharedNotifier()->SetEnabled(true);
    Answer(PF_ModalAnswer::Button("alert", 0));
    app.LoadCustomKeyBindings();
    EXPECT_EQ(PF_KeyBindingManager::GetBindingsVersion(fUserFile.c_str()), 2);
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), fUserFile.c_str());
    // Waits the full time, so that a late report of the program's own write would still be
    // counted.
    Settle();
    EXPECT_EQ(listener.fChanges, 1) << "our own write was reported as a change";

    // Just over a second, so the two times differ even where they are kept in whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a newer modification time
    Write(fUserFile, BindingsFile(2, "j"));
    Settle([&] { return listener.fChanges >= 2; });
    // The wait above ends at the second change; this one leaves time for a third, so the check
    // means exactly one reload.
    Settle();
    EXPECT_EQ(listener.fChanges, 2);
    EXPECT_STREQ(app.fWatchedKeyBindingsFile.Buffer(), fUserFile.c_str());
    fApp.reset();
    // The global points at the fixture's window and must not keep that address for the next test.
    PF_App::gInputDeviceWnd = nullptr;
}

TEST_F(ZavoKeyBindings, ADamagedFileIsSetAsideAndTheFactoryShortcutsStay)
{
    Write(fUserFile, "{ not json");
    Zavo& app = Start("Mine.json");
    Answer(PF_ModalAnswer::Button("alert", 0));
    app.LoadCustomKeyBindings();
    EXPECT_FALSE(std::filesystem::exists(fUserFile));
    // The old name is gone and the same text is under ".bad", so the user's content is kept.
    EXPECT_EQ(Read(fUserFile + ".bad"), "{ not json");
    EXPECT_TRUE(ZavoGlobals::KeyBindingsFileName.IsEmpty());
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), At("resources/Text/KeyBindings.json").c_str());
}

TEST_F(ZavoKeyBindings, TheFileIsLookedForInTheShortcutFolderThenTheFormerBindingsFolder)
{
    const std::string former = At("config/Hollin Works/Zavo/Bindings/Old.json");
    // With both files present the shortcut folder wins; with neither, the factory path stays
    // applied.
    const struct {
        bool inContentFolder;
        bool inFormerFolder;
        std::string applied;
    } kCases[] = {
        {true, true, At("content/Zavo/Keyboard Shortcuts/Old.json")},
        {false, true, former},
        {false, false, At("resources/Text/KeyBindings.json")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.applied);
        // Each row starts with neither file, as the first row leaves both behind. Removing a
        // missing file is no error.
        std::filesystem::remove(At("content/Zavo/Keyboard Shortcuts/Old.json"));
        std::filesystem::remove(former);
        std::filesystem::create_directories(std::filesystem::path(former).parent_path());
        if (c.inContentFolder)
            Write(At("content/Zavo/Keyboard Shortcuts/Old.json"), BindingsFile(2, "k"));
        if (c.inFormerFolder)
            Write(former, BindingsFile(2, "k"));
        Zavo& app = Start("Old.json");
        app.LoadCustomKeyBindings();
        EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), c.applied.c_str());
        EXPECT_STREQ(ZavoGlobals::KeyBindingsFileName.Buffer(), "Old.json");  // a missing file stays asked for
        fApp.reset();
    }
}

TEST_F(ZavoKeyBindings, CopyReachesAFocusedTextFieldWhileSaveStillFires)
{
    Start("");
    Listener listener;
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    manager->RegisterHandler("/Windows/Main/Save", &listener, 77);
    manager->RegisterHandler("/Windows/Main/Copy", &listener, 78);
    manager->UpdateKeyLists();
    // Static, so the lambda can read it without a capture.
    static bool focused = false;
    Zavo::sTextControlHasFocus = [] { return focused; };
    // Five rows are taken: c, C, s and S without focus, and s with focus. Focus holds back Copy
    // alone, s without modifiers matches nothing, and x has no binding.
    const struct {
        bool focus;
        int key;
        unsigned modifiers;
        bool taken;
    } kCases[] = {
        {false, 'c', 2, true}, {false, 'C', 2, true}, {false, 's', 2, true}, {false, 'S', 2, true},
        {true, 'c', 2, false}, {true, 'C', 2, false}, {true, 's', 2, true},  {true, 's', 0, false},
        {false, 'x', 2, false},
    };
    int fired = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.focus ? " focused" : ""));
        focused = c.focus;
        EXPECT_EQ(fApp->AppKeyDown(c.key, c.modifiers), c.taken);
        fired += c.taken ? 1 : 0;
    }
    Zavo::sTextControlHasFocus = nullptr;
    // A key reported as taken must also have delivered its command, so five are expected.
    EXPECT_EQ(static_cast<int>(listener.fCommands.size()), fired);
}

TEST_F(ZavoKeyBindings, NoKeyIsTakenBeforeTheFactoryShortcutsAreLoaded)
{
    Zavo& app = MakeApp();
    EXPECT_FALSE(app.AppKeyDown('s', 2));
    EXPECT_FALSE(app.AppKeyUp('s', 2));
}

// Without the shipped shortcuts the program stops with the start-up failure
// status after its alert (answered here by the plain alert hook on standard error).
TEST(ZavoFactoryKeyBindings, AMissingFactoryFileStopsTheProgramCleanly)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A writable array, because mkdtemp replaces the X characters in place. The new folder is
    // empty, so it holds no factory file.
    char pattern[] = "/tmp/zavo_factory_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const char* previous = getenv("ZAVO_RESOURCES");
    // Copied, because setenv may invalidate the text that getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("ZAVO_RESOURCES", folder.c_str(), 1);
    // The block runs in a child process, so its exit does not end the test run. Both the status
    // and the text on standard error must match.
    EXPECT_EXIT(
        {
            Zavo app(nullptr);
            app.LoadKeyBindings();
        },
        testing::ExitedWithCode(kPFStartupFailedStatus), "A fatal error occurred loading the application");
    std::filesystem::remove_all(folder);
    // A variable that was not set before is removed again, not left empty.
    previous ? setenv("ZAVO_RESOURCES", saved.c_str(), 1) : unsetenv("ZAVO_RESOURCES");
}
