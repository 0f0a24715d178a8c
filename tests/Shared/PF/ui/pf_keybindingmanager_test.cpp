/*
 * Tests the manager that checks shortcuts and sends key presses to handlers. IsValidBinding and
 * the two clearing functions apply the rules for tools, menus, reserved keys and duplicates.
 * MakeTreeLive installs a tree, RegisterHandler attaches a handler and code to an action,
 * UpdateKeyLists sorts registered actions by whether they have a key, and HandleKeyDown delivers
 * the code of the matching one. Registrations have to survive when another tree goes live.
 */
#include "pf_keybindingmanager.h"

#include "pf_handler.h"
#include "pf_keybinding_fixture.h"
#include "pf_message.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Keys without a character are negative: function key n is -19 - n, so F4 is -23 and F11 is -30.
constexpr int kReturn = -1;
constexpr int kF11 = -30;
constexpr int kF5 = -24;
constexpr int kF4 = -23;

class RecordingHandler : public PF_Handler {
public:
    // Keeps the codes in order of arrival, so a test can compare the whole sequence of presses.
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

class ReservedKeys : public ::testing::Test {
protected:
    // The table is set for the class, not for one manager, so without this reset the mac table
    // would still apply in later tests. Null selects the default table.
    void TearDown() override { PF_KeyBindingManager::SetReservedKeys(nullptr); }
};

TEST_F(ReservedKeys, RefusalsInOrderWithTheirTexts)
{
    PF_KeyBindingManager::SetReservedKeys(&PF_KeyBindingManager::kMacReservedKeys);
    // The first rule that fails supplies the text. Space on a menu action lacks a modifier too,
    // yet gets the text about arrows, tab and space; 3 with mask 3 gets the tool text on a tool
    // and the System text elsewhere. Alt with a needs the exact mask: 4 is refused, 5 is not.
    struct Case {
        int key;
        unsigned modifiers;
        int kind;
        const char* refusal;  // null: valid
    } cases[] = {
        {kReturn, 2, KEYGROUP_NONE, "The arrows, tab, space"},
        {' ', 0, KEYGROUP_MENU, "The arrows, tab, space"},
        {0, 0, KEYGROUP_MENU, nullptr},
        {'b', 1, KEYGROUP_TOOL, nullptr},
        {'b', 2, KEYGROUP_TOOL, "Tool shortcuts may only include the Shift modifier"},
        {'3', 3, KEYGROUP_TOOL, "Tool shortcuts may only include the Shift modifier"},
        {'b', 0, KEYGROUP_MENU, "Menu commands must include a modifier key"},
        {'.', 2, KEYGROUP_NONE, "Command period is reserved"},
        {'.', 3, KEYGROUP_NONE, nullptr},
        {'a', 4, KEYGROUP_NONE, "Alt/Option + A is reserved"},
        {'a', 5, KEYGROUP_NONE, nullptr},
        {'3', 3, KEYGROUP_NONE, "The shortcut you entered is reserved for use by the System"},
        {kF11, 0, KEYGROUP_NONE, "reserved for use by the System"},
        {kF11, 1, KEYGROUP_NONE, nullptr},
        {'q', 8, KEYGROUP_NONE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers << " " << c.kind);
        // The preset text shows that a valid shortcut leaves the message alone.
        PF_String message("untouched");
        const bool valid = PF_KeyBindingManager::IsValidBinding(c.key, c.modifiers, c.kind, &message);
        EXPECT_EQ(valid, c.refusal == nullptr);
        if (c.refusal)
            EXPECT_TRUE(message.Contains(c.refusal)) << message.Buffer();
        else
            EXPECT_STREQ(message, "untouched");
    }
}

TEST_F(ReservedKeys, TheTableIsAParameter)
{
    // The linux column holds the answers of the default table. The mask has to match: t with 6,
    // alt and cmd-ctrl, is reserved there, but on the mac it is t with 3.
    struct Case {
        int key;
        unsigned modifiers;
        bool mac;
        bool linux;
    } cases[] = {
        {kF11, 0, true, false}, {kF5, 2, true, false}, {'?', 2, true, false}, {'d', 6, true, false},
        {'`', 3, true, false}, {'q', 6, true, false}, {'q', 2, false, false}, {kF4, 4, false, true},
        {kF11, 6, false, true}, {'t', 6, false, true}, {'t', 3, true, false}, {'l', 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers);
        PF_KeyBindingManager::SetReservedKeys(&PF_KeyBindingManager::kMacReservedKeys);
        EXPECT_EQ(PF_KeyBindingManager::IsKeyReservedBySystem(c.key, c.modifiers), c.mac);
        PF_KeyBindingManager::SetReservedKeys(nullptr);
        EXPECT_EQ(PF_KeyBindingManager::IsKeyReservedBySystem(c.key, c.modifiers), c.linux);
    }
}

TEST_F(ReservedKeys, SuggestionsSkipTheMenuRuleAndTakenKeys)
{
    PF_KeyBindingManager manager("", 1);
    // The manager takes the tree over, so nothing here deletes it.
    manager.MakeTreeLive(MakeGroup("", {MakeAction("/Windows/K", {"EN k"}, {"EN cmd-ctrl"})}), "/bindings.json");
    // IsValidBinding refuses a menu key without a modifier, but a suggestion passes it with mask
    // 0. The caller owns the returned object.
    std::unique_ptr<PFKeyBindingSuggestion> free(manager.ValidatedSuggestion('b', 0, KEYGROUP_MENU));
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->fKey, 'b');
    EXPECT_EQ(free->fModifiers, 0u);
    // k with cmd-ctrl is taken in the live tree; the next two break rules that still hold for
    // suggestions.
    EXPECT_EQ(manager.ValidatedSuggestion('k', 2, KEYGROUP_NONE), nullptr);
    EXPECT_EQ(manager.ValidatedSuggestion(kReturn, 2, KEYGROUP_NONE), nullptr);
    EXPECT_EQ(manager.ValidatedSuggestion('b', 2, KEYGROUP_TOOL), nullptr);
    // Key 0 yields an object as well, so null stands for a refusal and not for "no key".
    std::unique_ptr<PFKeyBindingSuggestion> none(manager.ValidatedSuggestion(0, 0, KEYGROUP_MENU));
    EXPECT_NE(none, nullptr);
}

TEST(PF_KeyBindingManager, InvalidKeysAreClearedWhenATreeGoesLive)
{
    // A tool may add shift only, so cmd-ctrl makes b invalid, while the same mask suits the menu
    // action.
    PF_KeyBinding* tool = MakeAction("[TOOL]Brush", {"EN b"}, {"EN cmd-ctrl"});
    PF_KeyBinding* menu = MakeAction("/Menus/File/Open", {"EN o"}, {"EN cmd-ctrl"});
    std::unique_ptr<PF_KeyBinding> root(MakeGroup("", {MakeGroup("[TOOLGROUP]Draw", {tool}), menu}));
    EXPECT_TRUE(PF_KeyBindingManager::ClearInvalidBindings(root.get(), true));
    EXPECT_EQ(tool->fKey, 0);
    // Clearing takes the key and leaves the modifiers. Without a key the action is valid, so the
    // second pass finds nothing.
    EXPECT_EQ(tool->fModifiers, 2u);
    EXPECT_EQ(menu->fKey, 'o');
    EXPECT_FALSE(PF_KeyBindingManager::ClearInvalidBindings(root.get(), false));
}

TEST(PF_KeyBindingManager, DuplicatesKeepTheShippedDefault)
{
    // The earlier action keeps the key unless it holds a user key and the later one a default, as
    // in the second row. Between two of a kind, tree order decides.
    struct Case {
        bool firstIsUser;
        bool secondIsUser;
        bool firstKeeps;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstIsUser << c.secondIsUser);
        PF_KeyBinding* first = MakeAction("/Windows/First", {c.firstIsUser ? "User k" : "EN k"}, {"EN cmd-ctrl"});
        PF_KeyBinding* second = MakeAction("/Windows/Second", {c.secondIsUser ? "User k" : "EN k"}, {"EN cmd-ctrl"});
        std::unique_ptr<PF_KeyBinding> root(MakeGroup("", {first, MakeGroup("/Windows/Inner", {second})}));
        // With true as the last argument duplicates are reported but not cleared. The probe has
        // its own list, so nothing it gathers can disturb the real run.
        PF_ArrayList probeOnly;
        EXPECT_TRUE(PF_KeyBindingManager::ClearDuplicateBindings(probeOnly, root.get(), true));
        EXPECT_EQ(first->fKey, 'k');
        EXPECT_EQ(second->fKey, 'k');

        PF_ArrayList seen;
        EXPECT_TRUE(PF_KeyBindingManager::ClearDuplicateBindings(seen, root.get(), false));
        PF_KeyBinding* keeper = c.firstKeeps ? first : second;
        PF_KeyBinding* loser = c.firstKeeps ? second : first;
        EXPECT_EQ(keeper->fKey, 'k');
        EXPECT_EQ(loser->fKey, 0);
        // Here the modifiers go as well, unlike when an invalid key is cleared.
        EXPECT_EQ(loser->fModifiers, 0u);
        // The list ends up with the winner alone, even when the loser comes first in the tree.
        ASSERT_EQ(seen.Count(), 1);
        EXPECT_EQ(seen.ItemAt(0), keeper);
    }
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        fManager = std::make_unique<PF_KeyBindingManager>("", 1);
        fPlay = MakeAction("/Windows/Timeline/Play", {"EN p"}, {"EN cmd-ctrl"});
        fStop = MakeAction("/Windows/Timeline/Stop", {"EN s"}, {"EN shift"});
        fNoKey = MakeAction("/Windows/Timeline/Loop", {});
        fMenu = MakeAction("/Menus/File/New", {"EN n"}, {"EN cmd-ctrl"});
        fManager->MakeTreeLive(
            MakeGroup("", {MakeGroup("/Windows/Timeline", {fPlay, fStop, fNoKey}), MakeGroup("/Menus/File", {fMenu})}),
            "/live.json");
        fManager->fDispatchEnabled = true;
    }

    std::unique_ptr<PF_KeyBindingManager> fManager;
    // These point into the live tree and are not owned here.
    PF_KeyBinding* fPlay;
    PF_KeyBinding* fStop;
    PF_KeyBinding* fNoKey;
    PF_KeyBinding* fMenu;
    RecordingHandler fHandler;
};

TEST_F(Registry, KeyPressesReachTheRegisteredHandler)
{
    // During a batch, registering marks the action but leaves the key lists alone, so presses find
    // nothing until UpdateKeyLists runs.
    fManager->fBatchRegistration = true;
    fManager->RegisterHandler("/Windows/Timeline/Play", &fHandler, 10);
    fManager->RegisterHandler("/Windows/Timeline/Stop", &fHandler, 11);
    fManager->RegisterHandler("/Windows/Timeline/Loop", &fHandler, 12);
    fManager->RegisterHandler("/Menus/File/New", &fHandler, 13);
    fManager->RegisterHandler("/Windows/Missing", &fHandler, 14);
    EXPECT_EQ(fPlay->fWhat, 10);
    EXPECT_EQ(fManager->fKeyDownList.Count(), 0);
    EXPECT_FALSE(fManager->HandleKeyDown('p', 2));
    fManager->fBatchRegistration = false;
    fManager->UpdateKeyLists();

    EXPECT_EQ(fManager->fKeyDownList.Count(), 2);  // menu groups stay out of the lists
    // Loop is registered but has no key, so it waits in the disabled list.
    EXPECT_EQ(fManager->fDisabledKeyDownList.Count(), 1);
    // The upper-case letter matches the stored p, but the mask must be exact, so p with 3 fails
    // below. The key-up finds nothing because these actions were registered for key down.
    EXPECT_TRUE(fManager->HandleKeyDown('P', 2));
    EXPECT_TRUE(fManager->HandleKeyDown('s', 1));
    EXPECT_FALSE(fManager->HandleKeyDown('p', 3));
    EXPECT_FALSE(fManager->HandleKeyDown('n', 2));
    EXPECT_FALSE(fManager->HandleKeyUp('p', 2));
    EXPECT_EQ(fHandler.fCodes, (std::vector<int>{10, 11}));

    fManager->fDispatchEnabled = false;
    EXPECT_FALSE(fManager->HandleKeyDown('p', 2));
}

TEST_F(Registry, UnregisteringClearsOnlyThatHandler)
{
    RecordingHandler other;
    fManager->RegisterHandler("/Windows/Timeline/Play", &fHandler, 10);
    fManager->RegisterHandler("/Windows/Timeline/Stop", &other, 11);
    // A null handler or a null tree makes the call do nothing.
    PF_KeyBindingManager::UnregisterHandler(nullptr, fManager->fRoot);
    PF_KeyBindingManager::UnregisterHandler(&fHandler, nullptr);
    EXPECT_EQ(fPlay->fHandler, &fHandler);

    PF_KeyBindingManager::UnregisterHandler(&fHandler, fManager->fRoot);
    // Unregistering is given only the tree, not the manager, so the key lists are rebuilt before
    // the next press.
    fManager->UpdateKeyLists();
    EXPECT_EQ(fPlay->fHandler, nullptr);
    EXPECT_EQ(fPlay->fWhat, 0);
    EXPECT_FALSE(fPlay->fOnKeyDown);
    EXPECT_EQ(fStop->fHandler, &other);
    EXPECT_FALSE(fManager->HandleKeyDown('p', 2));
    EXPECT_TRUE(fManager->HandleKeyDown('s', 1));
}

TEST_F(Registry, ANewLiveTreeKeepsTheRegistrations)
{
    fManager->RegisterHandler("/Windows/Timeline/Play", &fHandler, 10);
    fManager->RegisterHandler("/Windows/Timeline/Loop", &fHandler, 12);
    // The user entry gives j while the modifiers still come from the English entry, so the press
    // to expect is j with 2.
    PF_KeyBinding* newPlay = MakeAction("/Windows/Timeline/Play", {"EN p", "User j"}, {"EN cmd-ctrl"});
    PF_KeyBinding* newLoop = MakeAction("/Windows/Timeline/Loop", {"EN l"}, {"EN shift"});
    fManager->MakeTreeLive(MakeGroup("", {MakeGroup("/Windows/Timeline", {newPlay, newLoop})}), "/user.json");
    EXPECT_STREQ(fManager->fBindingsPath, "/user.json");
    EXPECT_EQ(newPlay->fHandler, &fHandler);
    EXPECT_EQ(newPlay->fWhat, 10);
    EXPECT_EQ(newLoop->fHandler, &fHandler);
    // Loop had no key in the old tree and has one now, so it has left the disabled list.
    EXPECT_EQ(fManager->fDisabledKeyDownList.Count(), 0);
    EXPECT_TRUE(fManager->HandleKeyDown('j', 2));
    EXPECT_TRUE(fManager->HandleKeyDown('l', 1));
    EXPECT_EQ(fHandler.fCodes, (std::vector<int>{10, 12}));
}

// A key with no character of its own (Insert, Menu, a media key) arrives as
// key 0: the action that lost its key must not answer it.
TEST_F(Registry, AnActionANewTreeLeavesWithoutAKeyAnswersNoPress)
{
    fManager->RegisterHandler("/Windows/Timeline/Stop", &fHandler, 11);
    // The handler is carried over to an action without a key. Were it put in the active list, key
    // 0 with mask 0 would match it.
    fManager->MakeTreeLive(MakeGroup("", {MakeGroup("/Windows/Timeline", {MakeAction("/Windows/Timeline/Stop", {})})}),
                           "/user.json");
    EXPECT_FALSE(fManager->HandleKeyDown(0, 0));
    EXPECT_FALSE(fManager->HandleKeyDown('s', 1));
    EXPECT_EQ(fManager->fDisabledKeyDownList.Count(), 1);

    // The registration outlives the keyless tree, so x works without registering again. With no
    // modifier entry the mask is 0.
    fManager->MakeTreeLive(
        MakeGroup("", {MakeGroup("/Windows/Timeline", {MakeAction("/Windows/Timeline/Stop", {"EN x"})})}), "/user.json");
    EXPECT_TRUE(fManager->HandleKeyDown('x', 0));
    EXPECT_EQ(fHandler.fCodes, (std::vector<int>{11}));
}

TEST_F(Registry, SearchesAndAddedGroups)
{
    EXPECT_EQ(PF_KeyBindingManager::BindingForAction("/Windows/Timeline/Stop", *fManager->fRoot), fStop);
    EXPECT_EQ(PF_KeyBindingManager::BindingForAction("/Windows/Nope", *fManager->fRoot), nullptr);
    PF_KeyBinding* timeline = PF_KeyBindingManager::BindingForGroup("/Windows/Timeline", fManager->fRoot);
    ASSERT_NE(timeline, nullptr);
    // An unavailable action is passed over as if it did not exist.
    fStop->fPlatformAvailable = false;
    EXPECT_EQ(PF_KeyBindingManager::BindingForAction("/Windows/Timeline/Stop", *fManager->fRoot), nullptr);

    // The group's name is the part of the key after the bracket. An unsupported group is still
    // created and returned, only flagged.
    PF_KeyBinding* tools = PF_KeyBindingManager::AddGroupBinding("[TOOLGROUP]Scripts", "-Pro", 16, fManager->fRoot);
    ASSERT_NE(tools, nullptr);
    EXPECT_STREQ(tools->fGroupName, "Scripts");
    EXPECT_TRUE(tools->fPlatformAvailable);
    EXPECT_FALSE(tools->fProductSupported);
    PF_KeyBinding* macOnly = PF_KeyBindingManager::AddGroupBinding("/Windows/Mac", "", 2, fManager->fRoot);
    EXPECT_FALSE(macOnly->fPlatformAvailable);
    EXPECT_EQ(PF_KeyBindingManager::AddGroupBinding(nullptr, "", 0, fManager->fRoot), nullptr);
}

}  // namespace
