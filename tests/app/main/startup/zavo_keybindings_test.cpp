// The factory and user shortcut files: found, checked, upgraded when the user
// agrees, applied, watched; and the application's key hooks.
#include "zavoapptest.h"

#include "pf_appdelegate.h"
#include "pf_keybindingmanager.h"
#include "pf_layer.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_processentry.h"
#include "pf_textclipboard_qt.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "scriptmanager.h"
#include "zavocommands.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>
#include <csignal>
#include <iterator>
#include <thread>

#include <sys/resource.h>

namespace {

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
    Listener() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kKeyBindingsChanged); }
    ~Listener() override
    {
        int code = AppNotice::kKeyBindingsChanged;
        PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, &code);
    }
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == AppNotice::kKeyBindingsChanged)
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
        Write(At("resources/Text/KeyBindings.json"), BindingsFile(2, "s"));
        ZavoGlobals::EditableFilesDir = At("content/Zavo").c_str();
        std::filesystem::create_directories(At("content/Zavo/Keyboard Shortcuts"));
        fUserFile = At("content/Zavo/Keyboard Shortcuts/Mine.json");
    }
    void TearDown() override
    {
        delete PF_KeyBindingManager::sSharedMgr;
        PF_KeyBindingManager::sSharedMgr = nullptr;
        ZavoAppTest::TearDown();
    }

    // The application with its factory shortcuts loaded and the user's file set.
    Zavo& Start(const std::string& fileName)
    {
        Zavo& app = MakeApp();
        ZavoGlobals::EditableFilesDir = At("content/Zavo").c_str();
        ZavoGlobals::KeyBindingsFileName = fileName.c_str();
        app.LoadKeyBindings();
        return app;
    }

    // Lets the file notifier report for a while.
    void Settle(const std::function<bool()>& done = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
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
    Answer(PF_ModalAnswer::Button("alert", 1));
    app.LoadCustomKeyBindings();
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(ZavoGlobals::KeyBindingsFileName.IsEmpty());
    EXPECT_EQ(Read(fUserFile), BindingsFile(1, "k"));
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), At("resources/Text/KeyBindings.json").c_str());
    app.LoadCustomKeyBindings();  // the question is not asked again
}

// The desktop ending the program dismisses the question as Escape would: that
// is no "Use Defaults", so the setting and the file stay for the next start.
TEST_F(ZavoKeyBindings, AQuitDuringTheUpdateQuestionKeepsTheFileForTheNextStart)
{
    Write(fUserFile, BindingsFile(1, "k"));
    Zavo& app = Start("Mine.json");
    Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
        PF_SetSystemQuitUnderWay(true);
        run.fDismiss();
    }));
    app.LoadCustomKeyBindings();
    PF_SetSystemQuitUnderWay(false);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, PF_String("Mine.json"));
    EXPECT_EQ(Read(fUserFile), BindingsFile(1, "k"));
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), At("resources/Text/KeyBindings.json").c_str());
}

// A file of the factory version may still hold a key no longer allowed (here
// Save on the space bar). "Update" drops that key, so the question is not
// asked again at the next start; the file's other keys stay.
TEST_F(ZavoKeyBindings, UpdateDropsAKeyNoLongerAllowedSoTheQuestionIsNotAskedAgain)
{
    for (const int version : {2, 1}) {
        SCOPED_TRACE(version);
        Write(fUserFile, BindingsFile(version, " "));
        Zavo& app = Start("Mine.json");
        Answer(PF_ModalAnswer::Button("alert", 0));
        app.LoadCustomKeyBindings();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the question was not asked";
        bool needsUpdate = true;
        EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(fUserFile.c_str(), 2, "Rez RevereVar", needsUpdate,
                                                                   false),
                  0);
        EXPECT_FALSE(needsUpdate) << Read(fUserFile);
        EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), fUserFile.c_str());
        EXPECT_EQ(ZavoGlobals::KeyBindingsFileName, PF_String("Mine.json"));
    }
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
    Settle();
    EXPECT_EQ(listener.fChanges, 1) << "our own write was reported as a change";

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a newer modification time
    Write(fUserFile, BindingsFile(2, "j"));
    Settle([&] { return listener.fChanges >= 2; });
    Settle();
    EXPECT_EQ(listener.fChanges, 2);
    EXPECT_STREQ(app.fWatchedKeyBindingsFile.Buffer(), fUserFile.c_str());
    fApp.reset();
    PF_App::gInputDeviceWnd = nullptr;
}

// The upgrade starts from the factory tree with the tools' actions added, and
// the applied file names the tools again.
TEST_F(ZavoKeyBindings, AnUpgradeKeepsTheToolsShortcutsAndApplyingNamesTheTools)
{
    Write(At("scripts/factory/Tool/a.lua"), "ScriptName = 'ToolA'\nToolA = {}\n"
                                           "function ToolA:UILabel() return 'Tool A' end\n");
    Write(fUserFile, BindingsFile(1, "k"));
    Zavo& app = Start("Mine.json");
    app.fScriptManager = std::make_unique<ScriptManager>();
    app.fScriptManager->SetScriptFolders(At("scripts/factory").c_str(), At("scripts/user").c_str());
    app.fScriptManager->ReloadScripts();
    Answer(PF_ModalAnswer::Button("alert", 0));
    app.LoadCustomKeyBindings();
    EXPECT_NE(Read(fUserFile).find("[TOOL]ToolA"), std::string::npos) << Read(fUserFile);
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    ASSERT_STREQ(manager->fBindingsPath.Buffer(), fUserFile.c_str());
    PF_KeyBinding* tool = PF_KeyBindingManager::BindingForAction("[TOOL]ToolA", *manager->fRoot);
    ASSERT_NE(tool, nullptr);
    EXPECT_STREQ(tool->fActionName.Buffer(), "Tool A");
}

TEST_F(ZavoKeyBindings, ADamagedFileIsSetAsideAndTheFactoryShortcutsStay)
{
    Write(fUserFile, "{ not json");
    Zavo& app = Start("Mine.json");
    Answer(PF_ModalAnswer::Button("alert", 0));
    app.LoadCustomKeyBindings();
    EXPECT_FALSE(std::filesystem::exists(fUserFile));
    EXPECT_EQ(Read(fUserFile + ".bad"), "{ not json");
    EXPECT_TRUE(ZavoGlobals::KeyBindingsFileName.IsEmpty());
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), At("resources/Text/KeyBindings.json").c_str());
}

// An update that cannot be written (the disk full) says so, leaves the file as
// it was, without the half-written update beside it, and the factory
// shortcuts stay; the setting is emptied, so the question is not asked again.
TEST_F(ZavoKeyBindings, AnUpdateThatCannotBeWrittenKeepsTheFileAndUsesTheDefaults)
{
    Write(fUserFile, BindingsFile(1, "k"));
    Zavo& app = Start("Mine.json");
    static std::vector<std::string> alerts;
    alerts.clear();
    const PF_AlertHook previousHook = PF_SetAlertHook([](PF_AlertInfo& info) {
        alerts.emplace_back(info.fMessage.Buffer());
        return 0;  // "Update", then "OK"
    });
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 16;  // far less than the updated file
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    app.LoadCustomKeyBindings();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousSignal);
    PF_SetAlertHook(previousHook);
    EXPECT_EQ(alerts, (std::vector<std::string>{
                          "Your custom keyboard shortcuts are not in sync with the current application state.",
                          "An error occurred trying to update your keyboard shortcuts."}));
    EXPECT_EQ(Read(fUserFile), BindingsFile(1, "k"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(At("content/Zavo/Keyboard Shortcuts")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(ZavoGlobals::KeyBindingsFileName.IsEmpty());
    EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(), At("resources/Text/KeyBindings.json").c_str());
    EXPECT_TRUE(app.fWatchedKeyBindingsFile.IsEmpty());
}

// A stored name that leads out of the shortcut folders is no set: the file
// there is neither applied nor set aside as damaged.
TEST_F(ZavoKeyBindings, ANameLeadingOutOfTheShortcutFoldersIsNoSet)
{
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {{"../Outside.json", "{ not json"}, {"../../Outside.json", BindingsFile(2, "k")}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string outside = At("content/Zavo/Keyboard Shortcuts/" + std::string(c.name));
        Write(outside, c.text);
        Zavo& app = Start(c.name);
        app.LoadCustomKeyBindings();
        EXPECT_EQ(Read(outside), c.text);
        EXPECT_FALSE(std::filesystem::exists(outside + ".bad"));
        EXPECT_STREQ(PF_KeyBindingManager::sSharedMgr->fBindingsPath.Buffer(),
                     At("resources/Text/KeyBindings.json").c_str());
        fApp.reset();
    }
}

TEST_F(ZavoKeyBindings, TheFileIsLookedForInTheShortcutFolderThenTheFormerBindingsFolder)
{
    const std::string former = At("config/Hollin Works/Zavo/Bindings/Old.json");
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

// Keys typed into a window while a number field there has the focus, and
// while it has not: copy belongs to the field, save still fires.
TEST_F(ZavoKeyBindings, CopyReachesAFocusedTextFieldWhileSaveStillFires)
{
    Start("");
    Listener listener;
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    manager->RegisterHandler("/Windows/Main/Save", &listener, 77);
    manager->RegisterHandler("/Windows/Main/Copy", &listener, 78);
    manager->UpdateKeyLists();
    auto* window = new PF_Wnd("keys", PF_Rect(0, 0, 199, 99), false, 0, nullptr);
    auto* layer = new PF_Layer(15);
    layer->SetShape(200, 100);
    PF_TextControlConfig config;
    config.fFieldType = PF_TextControl::FIELD_INT;
    config.fText = "1234";
    auto* field = new PF_TextControl(config, 0);
    layer->AddChild(field);
    window->AddLayer(layer);
    window->Show();
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    const struct {
        bool focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        std::vector<int> commands;
    } kCases[] = {
        {false, Qt::Key_C, Qt::ControlModifier, "\x03", {78}},
        {false, Qt::Key_S, Qt::ControlModifier, "\x13", {77}},
        {true, Qt::Key_C, Qt::ControlModifier, "\x03", {}},
        {true, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03", {}},
        {true, Qt::Key_S, Qt::ControlModifier, "\x13", {77}},
        {true, Qt::Key_S, Qt::NoModifier, "s", {}},
        {false, Qt::Key_X, Qt::ControlModifier, "\x18", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + (c.focus ? " focused" : ""));
        layer->SetFocus(nullptr);
        if (c.focus)
            Click(content, QPoint(field->Width() - 5, 5));  // number fields take the focus from a click
        ASSERT_EQ(gFocusedTextControl != nullptr, c.focus);
        PFi_SetClipboardText("");
        listener.fCommands.clear();
        Key(content, c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(listener.fCommands, c.commands);
        if (c.focus && c.key == Qt::Key_C) {
            EXPECT_STREQ(PFi_ClipboardText().Buffer(), "1234") << "the field copied its selection";
        }
    }
    layer->SetFocus(nullptr);
    window->CloseWhenIdle();
}

// Insert has no character: it reaches the shortcuts as key 0, which the
// shortcut an outside edit took away must not answer.
TEST_F(ZavoKeyBindings, AShortcutAnOutsideEditRemovesAnswersNoKey)
{
    Write(fUserFile, BindingsFile(2, "s"));
    Zavo& app = Start("Mine.json");
    app.LoadCustomKeyBindings();
    Listener listener;
    PF_KeyBindingManager::sSharedMgr->RegisterHandler("/Windows/Main/Save", &listener, 77);
    Write(fUserFile, BindingsFile(2, ""));
    PF_Message changed(1012);
    app.HandleMessage(&changed);
    auto* window = new PF_Wnd("keys", PF_Rect(0, 0, 199, 99), false, 0, nullptr);
    window->AddLayer(new PF_Layer(15));
    window->Show();
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    Key(content, Qt::Key_Insert, Qt::ControlModifier, QString());
    Key(content, Qt::Key_S, Qt::ControlModifier, QString::fromLatin1("\x13"));
    EXPECT_EQ(listener.fCommands, std::vector<int>{});
    window->CloseWhenIdle();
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
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    char pattern[] = "/tmp/zavo_factory_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const char* previous = getenv("ZAVO_RESOURCES");
    const std::string saved = previous ? previous : "";
    setenv("ZAVO_RESOURCES", folder.c_str(), 1);
    EXPECT_EXIT(
        {
            Zavo app(nullptr);
            app.LoadKeyBindings();
        },
        testing::ExitedWithCode(kPFStartupFailedStatus), "A fatal error occurred loading the application");
    std::filesystem::remove_all(folder);
    previous ? setenv("ZAVO_RESOURCES", saved.c_str(), 1) : unsetenv("ZAVO_RESOURCES");
}
