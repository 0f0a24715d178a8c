/*
 * Tests reading, checking and upgrading shortcut files, using small JSON files written to a
 * scratch folder. BindingsFile and Action build the text, RootBindingFromFile turns it into a
 * tree, and BindingsFileRequiresUpdate reports by status and flag whether a file is out of date or
 * damaged. UpdateBindingsFileToCurrentVersion merges the user's keys into a new default set, and
 * UpdateBindings puts a file's tree into use. The version ties these steps together, since a file
 * of another version does not go live.
 */
#include "pf_keybindingmanager.h"

#include "pf_handler.h"
#include "pf_stringlist.h"
#include "pf_ui_fixture.h"

#include <memory>

#include <sys/stat.h>

namespace {

class PF_KeyBindingFiles : public PF_ScratchFolderTest {
protected:
    // The caller owns the tree. A null result means that the file could not be read or had no
    // version.
    std::unique_ptr<PF_KeyBinding> Read(const std::string& path, int& version, const char* product = "")
    {
        return std::unique_ptr<PF_KeyBinding>(PF_KeyBindingManager::RootBindingFromFile(PF_Path(path.c_str()), product, version));
    }
};

// A file in the writer's layout with the given version and actions of /Windows/Main.
std::string BindingsFile(const char* version, const std::string& actions)
{
    // The version is pasted in without quotes of its own, so a caller can pass a JSON string or a
    // bare number. Several actions must already be joined with commas.
    return std::string("{\n\t\"Version\": ") + version + ",\n"
           "\t\"group_platform\": \"\", \"group_product\": \"\", \"nodeTypeBranch\": true, \"groupNameKey\": \"\",\n"
           "\t\"Bindings\": [ { \"group_platform\": \"All\", \"group_product\": \"\", \"nodeTypeBranch\": true,\n"
           "\t\t\"groupNameKey\": \"/Windows/Main\", \"Bindings\": [" + actions + "] } ]\n}\n";
}

// boundKey is raw JSON, so a quote must arrive already escaped. The text in extra follows the last
// member and therefore has to start with a comma.
std::string Action(const char* key, const char* boundKey, const char* modifiers, const std::string& extra = "")
{
    return std::string("{\"nodeTypeBranch\": false, \"actionDescriptionKey\": \"") + key + "\", \"boundKey\": \""
           + boundKey + "\", \"modifiers\": \"" + modifiers + "\", \"platform\": \"\", \"product\": \"\", "
           "\"readonly\": false" + extra + "}";
}

TEST_F(PF_KeyBindingFiles, VersionsByTheFullReaderAndTheQuickTest)
{
    // Both readers take the leading digits of a quoted version, so 7a gives 7. A bare number is
    // understood by the full reader alone; the quick test answers 0.
    struct Case {
        const char* version;
        int full;   // -1: the file cannot be read
        int quick;
    } cases[] = {{"\"12\"", 12, 12}, {"\"7a\"", 7, 7}, {"7", 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string path = WriteFile("v.json", BindingsFile(c.version, Action("/Windows/Main/A", "a", "shift")));
        int version = -1;
        auto root = Read(path, version);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(version, c.full);
        EXPECT_EQ(PF_KeyBindingManager::GetBindingsVersion(path.c_str()), c.quick);
    }
    int version = 0;
    // A file without a version is refused just like an empty, cut-off or missing one.
    EXPECT_EQ(Read(WriteFile("none.json", "{\"nodeTypeBranch\": true, \"Bindings\": []}"), version), nullptr);
    EXPECT_EQ(Read(WriteFile("empty.json", ""), version), nullptr);
    EXPECT_EQ(Read(WriteFile("bad.json", "{\"Version\": \"1\","), version), nullptr);
    EXPECT_EQ(Read(At("missing.json"), version), nullptr);
    EXPECT_EQ(PF_KeyBindingManager::GetBindingsVersion(
                  WriteFile("late.json", "{\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\"V\": \"12\"}").c_str()),
              0);
    EXPECT_EQ(PF_KeyBindingManager::GetBindingsVersion(At("missing.json").c_str()), 0);
}

TEST_F(PF_KeyBindingFiles, MembersBecomeTaggedEntries)
{
    // The first action's English key is empty and leaves no entry, whereas an empty boundKey_User
    // is kept, because it records that the user removed the key. That makes three entries: User,
    // DE and FR.
    const std::string path = WriteFile("k.json", BindingsFile("\"3\"",
        Action("/Windows/Main/A", "", "", ", \"boundKey_User\": \"\", \"boundKey_DE\": \"d\", \"boundKey_FR\": \"f\"") + ","
        "{\"group_platform\": \"\", \"group_product\": \"\", \"nodeTypeBranch\": true, \"groupNameKey\": \"/Windows/Empty\", \"Bindings\": []},"
        + Action("/Windows/Main/Quote", "\\\"", "cmd-ctrl") + ","
        "{\"nodeTypeBranch\": false, \"actionDescriptionKey\": \"/Windows/Main/NoPlatform\", \"boundKey\": \"n\", \"product\": \"\"}"));
    int version = 0;
    auto root = Read(path, version);
    ASSERT_NE(root, nullptr);
    PF_KeyBinding* main = PF_KeyBindingManager::BindingForGroup("/Windows/Main", root.get());
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->ChildCount(), 4);
    PF_KeyBinding* a = main->ChildAt(0);
    ASSERT_EQ(a->fKeyEntries->Count(), 3);
    EXPECT_STREQ((*a->fKeyEntries)[0], "User ");
    EXPECT_STREQ((*a->fKeyEntries)[1], "DE d");
    EXPECT_STREQ((*a->fKeyEntries)[2], "FR f");
    EXPECT_EQ(a->fModifierEntries->Count(), 0);
    EXPECT_TRUE(a->fIsCustom);
    // The action after the empty group still belongs to the enclosing group.
    PF_KeyBinding* quote = main->ChildAt(2);
    EXPECT_STREQ(quote->fActionKey, "/Windows/Main/Quote");
    // The JSON escape is decoded on reading, and the quote is stored in the entry's own escaped
    // form.
    EXPECT_STREQ((*quote->fKeyEntries)[0], "EN \\u0022");
    EXPECT_EQ(quote->fKey, '"');
    EXPECT_EQ(quote->fModifiers, 2u);
    // A missing platform member hides the action, unlike an empty one. It stays in the tree as a
    // child, but the search passes over it.
    EXPECT_FALSE(main->ChildAt(3)->fPlatformAvailable);
    EXPECT_EQ(PF_KeyBindingManager::BindingForAction("/Windows/Main/NoPlatform", *root), nullptr);
}

// The shipped file is laid out as the writer lays files out, each action's
// "nodeTypeBranch" last: members are found by name, so its actions are read.
TEST_F(PF_KeyBindingFiles, TheShippedFileGivesItsActionsTheirKeys)
{
    int version = 0;
    // The path leads into the source tree, so a change to these shipped keys or the version has to
    // be matched here.
    auto root = Read(ZAVO_SOURCE_DIR "/resources/Text/KeyBindings.json", version);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(version, 1);
    const struct {
        const char* action;
        int key;
    } kActions[] = {{"/Menus/File/Open", 'o'}, {"/Menus/Application/Quit", 'q'}};
    for (const auto& expected : kActions) {
        SCOPED_TRACE(expected.action);
        PF_KeyBinding* action = PF_KeyBindingManager::BindingForAction(expected.action, *root);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->fIsGroup);
        EXPECT_EQ(action->fKey, expected.key);
        EXPECT_EQ(action->fModifiers, 2u);
    }
}

TEST_F(PF_KeyBindingFiles, UpdateTestStatuses)
{
    // Starts as true, so the false checked below must have been written by a call.
    bool needs = true;
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(nullptr, 3, "", needs, false), -3);
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(At("missing").c_str(), 3, "", needs, false), -6);
    EXPECT_FALSE(needs);
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // the test. Pipes and devices get the status of a missing file.
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(At("pipe").c_str(), 3, "", needs, false), -6);
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate("/dev/null", 3, "", needs, false), -6);
    // A file that exists but does not parse gives -10 and asks for an update, which a missing file
    // does not.
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(WriteFile("bad", "{").c_str(), 3, "", needs, false), -10);
    EXPECT_TRUE(needs);
    const std::string good = WriteFile("good", BindingsFile("\"3\"", Action("/Windows/Main/A", "a", "shift")));
    // Version 3 is out of date when 4 is wanted and current when 3 is. The status is 0 both times,
    // so callers must look at the flag.
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(good.c_str(), 4, "", needs, false), 0);
    EXPECT_TRUE(needs);
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(good.c_str(), 3, "", needs, false), 0);
    EXPECT_FALSE(needs);
    // Space is refused as a shortcut, so this file needs an update although its version is right.
    const std::string invalid = WriteFile("invalid", BindingsFile("\"3\"", Action("/Windows/Main/A", " ", "shift")));
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(invalid.c_str(), 3, "", needs, false), 0);
    EXPECT_TRUE(needs);
    // Two actions on the same shortcut call for an update only when the last argument is true.
    const std::string twice = WriteFile("twice", BindingsFile("\"3\"", Action("/Windows/Main/A", "a", "shift") + ","
                                                              + Action("/Windows/Main/B", "a", "shift")));
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(twice.c_str(), 3, "", needs, false), 0);
    EXPECT_FALSE(needs);
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(twice.c_str(), 3, "", needs, true), 0);
    EXPECT_TRUE(needs);
    // Groups nested far past any real tree are a damaged file, not a stack overflow.
    const int levels = 100000;
    // Each level opens an object and an array, and the second loop closes them, so the JSON is
    // well formed despite its depth.
    std::string nested = "{\"Version\": \"3\", \"Bindings\": [";
    for (int i = 0; i < levels; ++i)
        nested += "{\"groupNameKey\": \"/G\", \"Bindings\": [";
    for (int i = 0; i < levels; ++i)
        nested += "]}";
    nested += "]}";
    const std::string deep = WriteFile("deep", nested);
    EXPECT_EQ(PF_KeyBindingManager::BindingsFileRequiresUpdate(deep.c_str(), 3, "", needs, false), -10);
    EXPECT_TRUE(needs);
}

TEST_F(PF_KeyBindingFiles, TheUpgradeCarriesFreeUserKeysAndKeepsTheOldFile)
{
    // Three cases meet here: Play's user key is free in the new set, Stop's l with its cmd-ctrl is
    // Loop's default, and Gone has no action left to go to.
    const std::string defaults = WriteFile("KeyBindings.json", BindingsFile("\"5\"",
        Action("/Windows/Main/Play", "p", "cmd-ctrl") + "," + Action("/Windows/Main/Stop", "s", "cmd-ctrl") + ","
        + Action("/Windows/Main/Loop", "l", "cmd-ctrl")));
    const std::string userText = BindingsFile("\"4\"",
        Action("/Windows/Main/Play", "p", "cmd-ctrl", ", \"boundKey_User\": \"\\\"\", \"modifiers_User\": \"shift\"") + ","
        + Action("/Windows/Main/Stop", "s", "cmd-ctrl", ", \"boundKey_User\": \"l\"") + ","
        + Action("/Windows/Main/Gone", "g", "cmd-ctrl", ", \"boundKey_User\": \"x\""));
    const std::string user = WriteFile("Mine.json", userText);
    // The first backup name is already in use, which forces the numbered name checked below.
    WriteFile("Mine.json_Obsolete.txt", "taken");

    ASSERT_TRUE(PF_KeyBindingManager::UpdateBindingsFileToCurrentVersion(user.c_str(), defaults.c_str(), "", nullptr));
    EXPECT_EQ(ReadFile(At("Mine.json_Obsolete.txt 2")), userText);
    EXPECT_FALSE(std::filesystem::exists(At("Mine.json.temp")));
    EXPECT_EQ(PF_KeyBindingManager::GetBindingsVersion(user.c_str()), 5);
    int version = 0;
    auto upgraded = Read(user, version);
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(version, 5);
    PF_KeyBinding* play = PF_KeyBindingManager::BindingForAction("/Windows/Main/Play", *upgraded);
    PF_KeyBinding* stop = PF_KeyBindingManager::BindingForAction("/Windows/Main/Stop", *upgraded);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(play->fKey, '"');
    // The user's own modifiers came along: shift alone, not the default cmd-ctrl.
    EXPECT_EQ(play->fModifiers, 1u);
    EXPECT_TRUE(play->fIsCustom);
    EXPECT_EQ(stop->fKey, 's');  // the user's key is held by Loop in the new set
    EXPECT_FALSE(stop->fIsCustom);
    EXPECT_EQ(PF_KeyBindingManager::BindingForAction("/Windows/Main/Gone", *upgraded), nullptr);

    // Same versions now: nothing is written.
    const std::string before = ReadFile(user);
    // The call still reports success, so true does not mean that a file was written.
    EXPECT_TRUE(PF_KeyBindingManager::UpdateBindingsFileToCurrentVersion(user.c_str(), defaults.c_str(), "", nullptr));
    EXPECT_EQ(ReadFile(user), before);
    EXPECT_FALSE(std::filesystem::exists(At("Mine.json_Obsolete.txt 3")));
}

TEST_F(PF_KeyBindingFiles, OnlyAFileOfTheCurrentVersionGoesLive)
{
    const std::string current = WriteFile("current.json", BindingsFile("\"5\"", Action("/Windows/Main/Play", "p", "cmd-ctrl")));
    const std::string older = WriteFile("older.json", BindingsFile("\"4\"", Action("/Windows/Main/Play", "q", "cmd-ctrl")));
    // The manager is given version 5, taken from the current file, so the older file with version
    // 4 must be turned away.
    PF_KeyBindingManager manager("", PF_KeyBindingManager::GetBindingsVersion(current.c_str()));
    ASSERT_TRUE(manager.UpdateBindings(current.c_str()));
    PF_Handler handler;
    manager.RegisterHandler("/Windows/Main/Play", &handler, 7);
    PF_KeyBinding* live = manager.fRoot;
    EXPECT_FALSE(manager.UpdateBindings(older.c_str()));
    EXPECT_FALSE(manager.UpdateBindings(At("missing.json").c_str()));
    // A refused file must leave the live state alone: the tree, its path and the list that holds
    // the registered action.
    EXPECT_EQ(manager.fRoot, live);
    EXPECT_STREQ(manager.fBindingsPath, current.c_str());
    EXPECT_EQ(manager.fKeyDownList.Count(), 1);
}

}  // namespace
